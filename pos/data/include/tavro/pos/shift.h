#pragma once

// The till's shift: opened with the cash float, closed at handover. The record lives in the local
// database (QTOnOverOrder), which is the truth about the open shift; QTSet.ini mirrors it and is
// brought back in line at start, so a till stopped at any point restarts in one state.

#include <QString>
#include <QStringList>

namespace tavro::pos {

// Opens a shift for the logged-in cashier; false with the hint "取单号失败！" when the till's shift
// sequence gives no number.
bool OpenShift(double boxAmount);
// Closes the open shift; returns its ten summary figures (float, sales, withdrawals, drawer,
// duration, cash, card, bank card, voucher, WeChat pay).
QStringList CloseShift();
// A shift's length as the summary writes it, "h小时 m分", from the seconds between its start and
// its end; whole minutes, counted exactly.
QString ShiftDurationText(qint64 seconds);
// The shift state from the till's file (its shift row not handed over, if any), written back to
// QTSet.ini where that differs; nothing while the file is not open.
void LoadShiftState();
// Adds amount to one payment figure of a shift (and to its sales when alsoSales) and recomputes
// the drawer amount; on the local file.
void AddShiftAmount(const QString &shiftNo, const QString &field, double amount, bool alsoSales);
// Connected only: the payments of connected sales whose shift booking was cut off after the
// server's commit are added to their shifts now, for the sales the server has; the notes of
// sales it does not have are dropped. One local transaction.
void SettleShiftPending();
// Suspended sales waiting in the local database.
int SuspendedSaleCount();
void ClearSuspendedSales();

} // namespace tavro::pos
