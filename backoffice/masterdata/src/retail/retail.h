#pragma once

// Routines of the card and cashier editors that need no window.

#include "tavro/platform/connection.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tavro::masterdata {

// The till rights of a cashier: RightID 1 to 18, the numbering the till grants its functions by,
// with the check box and caption of the cashier editor.
struct CashierRight {
    int id;
    const char *boxName = nullptr;
    const char *caption = nullptr;
};
const QList<CashierRight> &CashierRights();

// Replaces every right of the cashier by rightIds (identifiers outside 1-18 and repeats are left
// out), in one transaction of the caller's.
void WriteCashierRights(Connection &conn, const QString &cashierNo, const QList<int> &rightIds);
// The rights the cashier holds, 1-18 only, in order.
QList<int> ReadCashierRights(Connection &conn, const QString &cashierNo);

// The card editor's checks, in their order; the refusal's message, empty when the card may be saved.
struct CardValues {
    QString code, cardType, salesType;
    QString discount;   // as typed
    QDate issued, validUntil;
};
QString CheckCard(const CardValues &card);

} // namespace tavro::masterdata
