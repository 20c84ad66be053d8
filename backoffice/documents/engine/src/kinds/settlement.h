#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents::kinds {

// What a warehouse document of the purchase side (receipt, return-out) and of the sales side
// (delivery, return-in) differ in when "结款" settles it with the money entered on it; one
// settlement serves both. direction below is +1 for a receipt or delivery, -1 for a return.
struct MoneySide {
    QString doc;                                  // CKJHCheck
    QString pay, payLines;                        // JHPay, JHPayDetail
    QString partnerTable, partnerKey, needColumn; // JBSupplier, SupplierNo, NeedPay
    QString link;                                 // JHPayOrderNO: the payment that settled the document
    int accountSign = -1;                         // what the account does when a receipt or delivery is paid
    QString caption;                              // 进货入库单
    QString typeNames[2];                         // 进货收货, 进货退回
    QString payCaption;                           // 付款单
};
const MoneySide &purchaseMoney();
const MoneySide &salesMoney();

// "由进货入库单《no》进货收货的<结款>方式生成" and its red form.
QString settlementMemo(const MoneySide &m, bool red, const QString &no, int type);

// Settles the stored document no at approval: a payment born approved collates it with what was
// paid now (PatchAmount) and the source order's prepayment it carries (OrderPreAmt), and writes
// off ThisAdjAmount; the partner's balance falls by all of it, the advance by the prepayment, and
// the account moves by the money. Returns the payment's number.
QString settleWithMoney(const Session &s, const MoneySide &m, const QString &no, int direction, const QString &memo);

// The payment that settled the document itself (the link names it and it names the document as
// its source); empty for none or one made by the document's order.
QString ownSettlement(const Session &s, const MoneySide &m, const QString &no);

// Takes the document's own settlement back at un-approval: collation, balances, account, and the
// payment itself. Nothing when it has none of its own.
void takeBackSettlement(const Session &s, const MoneySide &m, const QString &no, int direction);

// The payment that settled the document was reversed already: its own one, or when it has none,
// the one of its source.
bool settlementIsRed(const Session &s, const MoneySide &m, const QString &no, const QString &billOrderNo);

// The settlement of no taken back by its red copy red, whose own posting has put its negated amount
// into the partner's balance: a red payment of what the settling payment (its own or its order's)
// collated of no names red, the partner gets back what was settled, the advance the prepayment
// used, the account the money; the settling payment is marked reversed.
void reverseSettlement(const Session &s, const MoneySide &m, const QString &no, const QString &red, int direction, const QString &memo);

// The first standing approved payment, other than the document's own settlement, that collates
// it; empty for none. A payment reversed in red and its red copy together settle nothing.
QString collatedByOthers(const Session &s, const MoneySide &m, const QString &no);

// Refuses the un-approval of no while collatedByOthers names a payment, naming it.
void refuseUnapprovalWhileCollated(const Session &s, const MoneySide &m, const QString &no);

// The receipt or delivery gen that an order's or return's settlement generated goes with it: the
// order is neither un-approved (red true: reversed) while a payment other than gen's own
// settlement collates gen. Nothing for an empty gen or, at reversal, one reversed already.
void refuseWhileGeneratedCollated(const Session &s, const MoneySide &m, const QString &gen, bool red);

// The payment whose settlement the document's red copy gives back: the one its link names, or
// for a document the retail day close made, the close's receipt; empty for none.
QString settlingPayment(const Session &s, const MoneySide &m, const QString &no);

// Refuses the red reversal of no while an approved payment (of the table pay, whose lines are
// payLines, shown as payCaption) other than its settlement own collates it.
void refuseRedWhileCollated(const Session &s, const QString &pay, const QString &payLines, const QString &no, const QString &own,
                            const QString &payCaption);
void refuseRedWhileCollated(const Session &s, const MoneySide &m, const QString &no);

} // namespace tavro::documents::kinds
