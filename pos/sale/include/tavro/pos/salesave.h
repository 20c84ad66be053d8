#pragma once

// Saving a finished sale (server when connected, the local file when offline, each in one
// transaction with its card, voucher and shift effects) and moving offline sales and closed
// shifts to the server exactly once.

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/pos/shift.h"

#include <QString>
#include <functional>

namespace tavro::pos {

// How a sale is booked on its card: the amount that earns no points, the points spent on gift
// lines, and the card kind (1 member card, 2 stored-value card). giftsNeedPoints: the card must
// still hold the gift points when the sale is saved (a sale being rung up; an uploaded sale has
// happened and is booked as it was).
struct CardBooking {
    double noPointAmount = 0;
    double giftPointsUsed = 0;
    int cardKind = 0;
    bool giftsNeedPoints = false;
    // An uploaded sale: the customer paid and left, so the stored value it spent is taken even
    // when another till spent the server's balance meanwhile (the card goes below zero).
    bool uploaded = false;
};

// Saves the current sale (booking from the current-sale values); adds its payments to the open
// shift when addToShift. False after the error "保存单据错误！原因：..." with nothing written.
// A return on a stored-value card that paid the earlier sale is paid back onto the card (up to
// what the card paid there, less what earlier returns put back; StoredValueRefund), the rest in
// cash: the header's card and cash amounts say so. A header that already names another card part
// of the return (what checkout showed) is refused, so what is saved is what was shown.
bool SaveSaleOrder(Dataset &dtsMain, const Dataset &dtsDetail, bool addToShift);
// Same with the booking given, on the server (onServer) or the local file.
bool SaveSaleOrder(const Dataset &dtsMain, const Dataset &dtsDetail, bool addToShift, const CardBooking &booking, bool onServer);

// The first value of a sale that cannot be stored (a number that is none, a text too long, goods
// that conn does not know), named by line and field as the documents name theirs; empty when none.
QString CheckSaleOrder(Connection &conn, const Dataset &dtsMain, const Dataset &dtsDetail);

// The points a saved sale earns (negative for a return), before the gift points it spent.
double SalePoints(const Dataset &dtsMain, const CardBooking &booking);

// The parts of a save, each on conn inside the caller's transaction.
// Returns the points booked (the change of the card's points).
double UpdateCardTotals(Connection &conn, const Dataset &dtsMain, const CardBooking &booking, bool onServer);
void ExecDaySaleTotal(Connection &server, const QString &orderNo);
void TakeBackVoucher(Connection &conn, const Dataset &dtsMain, bool onServer);
double LoadCardBalance(Connection &conn, const QString &cardCode);

// What a return (lines marked "退：" + the earlier sale's number) puts back onto card: what the
// card paid for the earlier sales it names, less what their earlier returns put back, at most
// amount.
double CardRefundOfReturn(Connection &conn, const QString &card, const Dataset &lines, double amount);

// What the current sale's stored-value card gets back of a return of due (below 0): the
// refund of the header's card for the sale's lines, on the work mode's connection; 0 for a sale,
// without a card or with a member card.
double StoredValueRefund(const Dataset &dtsMain, const Dataset &dtsDetail, double due);

// Points spent on gift lines of a stored sale (header and line tables of the local file).
double GetGiftAmountOfOrder(const QString &headerTable, const QString &detailTable, const QString &orderNo);
// The points a stored or suspended sale spent on gifts: its header's GiftPoints, written when it
// was rung up; for a sale of an earlier version, the reference prices of its gift lines.
double GiftPointsOfOrder(const Dataset &header, const QString &headerTable, const QString &detailTable, const QString &orderNo);

// Moves offline sales and closed shifts to the server (connected only). askOldSales is asked
// "存在非当天的销售数据，是否上传？" when the file holds sales of an earlier day; No uploads nothing.
// progress receives the progress text. Returns the number of sales now on the server.
int UploadLocalData(const std::function<bool(const QString &question)> &askOldSales = {},
                    const std::function<void(const QString &text)> &progress = {});

} // namespace tavro::pos

namespace tavro::pos {

// Tops up a stored-value card on the server (connected only): the top-up row and the credit of
// paid + bonus, on the server and the local copy, in one transaction. Nothing when paid is 0.
// The card window shows before + paid + bonus. False after "冲减积分失败！原因：..." (the text the top-up shares with the points adjustment), nothing booked.
bool TopUpCard(const QString &cardCode, double before, double paid, double bonus);

// Adds points (negative: takes them) to a card on the server (connected only): the adjustment
// row, the card's points and its change number on the server, and the till's copy, in one
// transaction. Nothing when points is 0. False after "冲减积分失败！原因：...", nothing booked.
bool AdjustCardPoints(const QString &cardCode, double before, double points);

// Gives the voucher voucherCode (worth amount, one point a unit) for the attached card's points
// (connected only): the card's points and memo and the voucher's exchange count and memo, in one
// server transaction, then the till's copy of the card. The points are taken only while the card
// still holds them and the voucher only while it may be given, so a second till or a second
// press cannot spend them twice. Hints "兑换成功！" or the refusal; false when nothing was booked.
bool ExchangePointsForVoucher(const QString &cardCode, const QString &voucherCode, double amount);
// The server's part of it, inside the caller's transaction: memo (" 兑" + the day) goes onto
// both rows with the other's code. Returns the refusal (kShortOfPoints, or the voucher's
// "没有找到该礼卷号..." when it may not be given), empty when booked.
inline const QString kShortOfPoints = QStringLiteral("积分点不够！");
QString BookPointsForVoucher(Connection &server, const QString &cardCode, const QString &voucherCode, double amount, const QString &memo,
                             bool reusableVouchers);

} // namespace tavro::pos
