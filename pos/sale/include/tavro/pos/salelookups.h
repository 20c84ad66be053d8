#pragma once

// The look-ups of the sale's pickers and dialogs, on the work-mode connection: member cards and
// their passwords, sales assistants, vouchers, and the earlier sales a return can be tied to.
// Every typed value is bound.

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tavro::pos {

// A card by its number, else the first by telephone; false when none. Connected, the card found
// on the server replaces the till's copy of it.
bool FindCard(const QString &text, Dataset &card);
// The till's copy of a card takes the server's row, so that offline the till offers the balance
// and points the server last said: after a connected sale, top-up, points booking or look-up.
// Runs in the callers' transactions on both connections; errors are raised.
void RefreshLocalCard(Connection &server, Connection &local, const QString &cardCode);
void KeepLocalCard(Connection &local, const Dataset &serverCard);
// Why a found card cannot be used today (stopped, expired); empty when it can.
QString CardRefusal(const Dataset &card, const QDate &today);
// The password of the card typed as code (number or telephone); true when it matches.
bool CheckCardPassword(const QString &code, const QString &password);

// Changes a card's password (connected): on the server, then in the till's copy. Refused after
// the hint (wrong old password, new ones differ), Failed after the error "修改卡密码失败！原因：...".
enum class PasswordChange { Refused, Failed, Changed };
PasswordChange ChangeCardPassword(const QString &cardCode, const QString &oldPassword, const QString &newPassword, const QString &confirm);

// An active sales assistant by a field of JBEmployee ("EmployeeNo" or "EmployeeCode").
Dataset OpenSalesAssistant(const QString &field, const QString &value);

// A voucher valid today (from its first to its last day) for payment, or forExchange to be given
// for card points; one already taken in, or for an exchange one already given for points, only
// when vouchers may be used again (pCanExChangeVoucher).
bool FindVoucher(const QString &code, Dataset &voucher, bool forExchange = false);

// Lines of earlier sales of the till's store that may be returned: positive quantities and the
// rebate lines, dated between the two days, filtered by the parts of order and goods code typed
// and by the goods, colour and size given.
struct ReturnFilter {
    QDate begin, end;
    QString orderNo, goodsCode;
    QString goodsNo, colorNo, sizeNo;
};
Dataset ReturnCandidates(const ReturnFilter &filter);
// A line dated `sold` may still be returned at `now` within BackDays days (fractions counted).
bool WithinReturnPeriod(const QDateTime &sold, const QDateTime &now, int backDays);

} // namespace tavro::pos
