#pragma once

#include "tavro/database/accountdb.h"
#include "tavro/platform/procedures.h"
#include "tavro/test/engines.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantList>

namespace tavro::test {

// EngineTest with the account-database procedures registered and helpers for extra account sets,
// which are dropped again in TearDown.
class AccountTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates a full account set under a fresh name; conn is left on it.
    QString createAccount();
    // Remembers a database name for removal at the end of the test.
    QString track(const QString &name);
    // Runs sql once for each list of values.
    void rows(const char *sql, const QList<QVariantList> &values);

    QStringList extraDatabases;
};

// AccountTest whose database has the latest schema and no rows.
class MigratedTest : public AccountTest {
protected:
    void SetUp() override;
};

// A date and time written "yyyy-MM-dd HH:mm:ss".
QDateTime at(const char *text);

// Fills an account set with rows that test copying: quotes, Chinese text, NULLs, binary data.
void populate(Connection &c);

// The rows of a table as sorted text lines ("column=value" joined by '|', binary data in hex),
// so that two databases, of either engine, can be compared.
QStringList tableRows(Connection &c, const QString &table);

} // namespace tavro::test
