#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavro::services {

// ---- what the back office sets up for the tills and the tills execute: change numbers, card
// balances, the promotion pseudo goods and the goods' promotion fields. Every routine writes on the
// connection given, inside the caller's transaction when one is open; database errors reach the
// caller.

// The change number a write of a row the tills download gives that row: the table's largest
// DownLogNo + 1, read just before the write.
qint64 NextDownLogNo(Connection &conn, const QString &table);

// Moves the balance of the card numbered cardsCode by delta, relative to what the row holds then
// (a till's sale written meanwhile is kept), and gives it a new change number so that the tills
// download the new balance. A zero delta still renews the change number. Raises UserError
// "卡号不存在！" when no card carries the number.
void AddCardBalance(Connection &conn, const QString &cardsCode, double delta);

// A stored top-up record changes: the card it credited before (oldCard, oldAmount; empty for a new
// record) and the card and amount it credits now. The same card moves by the difference; a record
// moved to another card takes its whole amount off the first card and credits the second.
void ApplyTopUpChange(Connection &conn, const QString &oldCard, double oldAmount, const QString &newCard, double newAmount);

// A stored top-up record (key addCardNo) is about to be deleted: its amount comes off the card it
// credited, with a new change number, in the caller's transaction, so that no balance stays on
// the card without the top-up that explains it. Nothing for a record that is not there.
void TakeBackTopUp(Connection &conn, const QString &addCardNo);

// What changing a stored top-up (as ApplyTopUpChange takes it) would leave the card it credited
// owing: the part of what comes off that card (the amount cut, or all of it when the record moves
// to another card) the card has spent since, by which its balance would go below zero; 0 when the
// balance still covers it or nothing comes off.
struct TopUpShortfall {
    QString card;
    double owed = 0;
};
TopUpShortfall TopUpChangeShortfall(Connection &conn, const QString &oldCard, double oldAmount, const QString &newCard, double newAmount);
// The same for deleting the stored top-up addCardNo (nothing when the record is not there).
TopUpShortfall TopUpDeletionShortfall(Connection &conn, const QString &addCardNo);
// The questions asked before such a change or deletion; empty when the card owes nothing after it.
QString TopUpChangeQuestion(const TopUpShortfall &s);
QString TopUpDeletionQuestion(const TopUpShortfall &s);

// Discount in percent of the band holding points (DownAmount <= points <= UpAmount, the first band
// by lower bound when bands overlap); 100 when no band holds it.
double PointsDiscount(Connection &conn, double points);

// The pseudo goods "ZS001" ("优惠返利(买送)") that carries the money rebates of the spend-and-get
// promotions on the tills' receipts: created once, with the next six-digit goods number after
// organCode. Returns its GoodsNo (the existing one when it is there).
QString EnsurePromotionGiftGoods(Connection &conn, const QString &organCode);

// The promotion-price kinds (6 timed, 7 limited quantity, 8 both) live in the goods master: approval
// writes each line's promotion price and limit with the kind's SalesType and the scheme's period
// into its goods; un-approval restores the values the lines took from the goods and clears type and
// period. Either resets the quantity sold at the promotion price and gives every goods a new change
// number. Other kinds change nothing. One statement per step for all lines.
// period. Approving refuses (a refusal carrying PromotionPriceFault's text) a scheme with a line
// unpriced.
void WritePromotionToGoods(Connection &conn, const QString &orderNo, bool approving);

// The promotion-price kinds sell each goods at its line's SalesPrice, so every goods line of such a
// scheme needs a price above zero: a line without one would ring its goods up at nothing. The
// refusal for the first such line of lines (rows with GoodsNo, GoodsCode and SalesPrice, in line
// order; rows without goods are skipped), empty when every line is priced or kind sets no price.
QString PromotionPriceFault(int kind, const Dataset &lines);

// Whether now lies in a goods' promotion window [begin, end]. A scheme's period is whole days and
// approval writes its end date at midnight: such an end holds through the end of that day, as the
// tills treat the scheme kinds; an end with a time of day holds to that moment.
bool PromotionWindowOpen(const QDateTime &begin, const QDateTime &end, const QDateTime &now);

// Every sales line takes its goods' current cost price: the till sale lines and the warehouse
// sales lines (CKPrice, CKAmount = CKPrice x Quantity) and the warehouse sales documents' cost
// totals, whatever their date or state. One statement per table; advance, when given, hears the
// share of the work each statement did (20 till lines, 30 warehouse lines, 20 warehouse totals).
void RecostSales(Connection &conn, const std::function<void(int)> &advance = {});

// ---- vouchers
// The printed numbers of a batch of count vouchers from first: the longest tail of digits is the
// counter, the text before it the prefix, and every number keeps first's length by zeros between
// prefix and counter (none once the counter has grown longer): A0999 x 2 gives A0999, A1000.
// Text without a digit tail counts from 0 behind it.
QStringList VoucherBatchCodes(const QString &first, int count);

struct VoucherBatch {
    QString organCode;   // prefix of the new keys
    QString firstCode;
    int count = 0;
    double amount = 0;
    QDate beginDate, endDate;
};

// Writes the batch's vouchers, not taken back, each with the next six-digit key and the next change
// number. A number that exists already fails with the database's error; the caller's transaction
// then writes none of the batch.
void IssueVoucherBatch(Connection &conn, const VoucherBatch &batch);

} // namespace tavro::services
