#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <vector>

struct sqlite3;

namespace tavro::test {

// Every row of every table of the current database (but the ignored tables), for "nothing
// changed" checks after a failed or killed action. Tables are matched by name (case ignored)
// and compared as multisets of rows; an empty table counts, so a table made or dropped is a
// change. Each table is fingerprinted from its rows as the engine hands them over (SQLite: the
// stored values; PostgreSQL: each row as the record text the server writes, every value as it
// sends it), without a QVariant: its row count and a hash of the sorted 64-bit row hashes.
class DatabaseSnapshot {
public:
    DatabaseSnapshot() = default;
    explicit DatabaseSnapshot(Connection &c, const QStringList &ignoredTables = {});

    int tableCount() const { return int(m_names.size()); }
    const QStringList &ignoredTables() const { return m_ignored; }
    // The rows as sorted text, one line "table:value|value|..." per row, tables in name order.
    QStringList lines() const;
    // Tables made, dropped or changed from this snapshot to other, each with the rows only one
    // side holds ("-" this one, "+" other).
    QString differencesTo(const DatabaseSnapshot &other) const;
    // Whether the database holds what it held, reading only the fingerprints (SQLite), or proving
    // it from the rows' transaction ids without reading them (PostgreSQL); false may also mean
    // "not proven": the caller reads the rows then.
    bool fingerprintsMatch(Connection &c) const;

    friend bool operator==(const DatabaseSnapshot &a, const DatabaseSnapshot &b) { return a.m_fingerprints == b.m_fingerprints; }
    friend void PrintTo(const DatabaseSnapshot &s, std::ostream *os);

private:
    // Per table (in the order of m_names) its rows' texts, sorted.
    std::vector<QStringList> rowTexts() const;
    // PostgreSQL: no table of m_names has gained, lost or changed a row or a column since the read.
    bool postgresUnchanged(Connection &c) const;

    QStringList m_names;  // the table names as the engine gives them, by lower-case name
    QStringList m_ignored;
    // Per table of m_names, then the names themselves: equal exactly when the rows are.
    std::vector<QByteArray> m_fingerprints;
    // The rows for the text of a difference. SQLite: a page copy of the database, read only
    // when asked; PostgreSQL: per table its rows' record texts.
    std::shared_ptr<sqlite3> m_copy;
    std::vector<QByteArrayList> m_records;
    // PostgreSQL: the transactions the read could see ("xmin:xmax:in progress,..."), the database
    // and per table its object id, for proving nothing changed since.
    QByteArray m_seen;
    QString m_database;
    std::vector<quint32> m_oids;
};

// Passes when actual holds exactly the tables and rows of expected; the message lists the
// differences.
::testing::AssertionResult sameRows(const DatabaseSnapshot &expected, const DatabaseSnapshot &actual);
// The same against the database as it is now: the rows are read only when a fingerprint differs.
::testing::AssertionResult sameRows(const DatabaseSnapshot &expected, Connection &c);

} // namespace tavro::test
