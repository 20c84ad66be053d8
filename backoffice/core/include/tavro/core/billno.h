#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/services/numbering.h"

#include <QString>

namespace tavro::core {

// Document numbers, record keys and codes: the services library's routines (tavro/services/
// numbering.h), here on the shared connection DMFM().PADOConnetion1 with the login state's options.

using services::BillNumbering;
using services::formatDailyBillNumber;
using services::formatSequentialBillNumber;
using services::kMaxBillNumberAttempts;
using services::MaxIntInDataset;
using services::MaxIntInTable;
using services::NextCodeInTable;
using services::NextNumericCode;
using services::ValueOccursTwice;

// The numbering options of the open account set (login state).
BillNumbering LoginBillNumbering();

// A numberer whose options default to the open account set's.
class BillNumberer : public services::BillNumberer {
public:
    explicit BillNumberer(Connection &conn, BillNumbering numbering = LoginBillNumbering())
        : services::BillNumberer(conn, std::move(numbering))
    {
    }
};

QString NewBillNumber(const QString &billName, bool commit);
QString NewBillNumberSequential(const QString &billName, bool commit);
QString NewBillNumberDaily(const QString &billName, bool commit);

// With the login state's OrganCode as prefix.
QString NextCodeInTable(const QString &table, const QString &keyField, int width);
QString NextNumericCode(const QString &table, const QString &codeField, int width);
qint64 MaxIntInTable(const QString &table, const QString &field);
// The change number a writer of a till-downloaded row gives it: the table's largest DownLogNo + 1.
qint64 NextDownLogNo(const QString &table);

} // namespace tavro::core
