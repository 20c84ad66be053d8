#pragma once

// The money rules of checkout and of its payment dialogs, without widgets: typed amounts, the
// change, the two round-offs, the splits between card, bank card, voucher and cash, the QR
// payment's order texts, and the payment columns written into the sale header.

#include "tavro/platform/dataset.h"
#include "tavro/services/figures.h"

#include <QDateTime>
#include <QString>

namespace tavro::pos {

// "%-7.2f": two decimals, left-aligned in seven characters (callers trim where they show it).
QString MoneyText(double value);

// The ranges of the figures a cashier types (checked with services::TypedFigureFault).
using services::FigureRange;
using services::kMaxFigure;
// Money taken in or out by itself: the shift's float, a withdrawal, a top-up, a round-off.
inline constexpr FigureRange kPaidRange{0, kMaxFigure, false, 2};
// Money of a sale's payment, negative for a return, and card points.
inline constexpr FigureRange kSignedMoneyRange{-kMaxFigure, kMaxFigure, false, 2};
// The line keys: a quantity (negative for a return), a price, a discount percentage.
inline constexpr FigureRange kQuantityRange{-kMaxFigure, kMaxFigure, false, 3};
inline constexpr FigureRange kPriceRange{0, kMaxFigure, false, 3};
inline constexpr FigureRange kDiscountRange{0, 100, true, 2};

// The biggest change or overpayment the till hands out.
constexpr double kMaxChange = 100;

// Tendered text against the amount due (the box "实收金额"): the change, or why it is refused.
inline const QString kTenderedCaption = QStringLiteral("实收金额");
enum class TenderCheck { Empty, NotNumber, TooMuchChange, Ok };
TenderCheck CheckTendered(const QString &text, double due, double &change);

// F5: the round-off r always brings the amount nearer to zero; F6: to a whole unit, half away
// from zero. Both start from the sale's own Amount.
double RoundOffByAmount(double amount, double r);
double RoundToWhole(double amount);

// The stored-value card dialog: its opening split and the refusal of its confirm (empty: OK).
// Nothing from the card is always a split from a card without balance. A return (due below 0)
// gives back onto the card what refund says (what its save books there, StoredValueRefund) as a
// card part of -refund, and the rest in cash; the card part of a return is that or nothing else.
struct CardSplit {
    double card = 0;
    double cash = 0;
};
CardSplit OpeningCardSplit(double balance, double due, double refund);
QString CheckCardPay(double card, double cash, double due, double balance, double refund);

// Cash goes into or out of the drawer: cash kept or change handed back.
bool CashChangesHands(double cashKept, double change);

// The bank card and voucher dialog: the refusal of its confirm (empty: OK).
QString CheckBankPay(double bank, double voucher, double cash, double due);

// QR payment: the amount in fen for WeChat Pay (kind 1), in yuan for Alipay (kind 2), and the
// goods text of the order.
QString QRPayAmount(int kind, double due);
QString QRPayGoods(const Dataset &lines);

// What checkout collected. One reckoning for what the checkout shows, the header saves and the
// receipt prints: the parts paid otherwise than in cash, the cash still owed after them, the
// tendered figure (those parts and the cash handed over) and the change, tendered less due.
struct CheckoutPayments {
    double due = 0;           // the amount due after round-off
    double change = 0;
    double cardPay = 0;       // stored-value card, as its window took it
    double bankCard = 0;
    double voucher = 0;
    double wx = 0;            // QR payment
    QString voucherCode;

    // The card pays no more than a sale owes (a round-off after the card window lowers the
    // due); a return's part is what its save gives back onto the card.
    double cardPart() const;
    double nonCash() const;
    // Cash still owed after the other parts (below zero: paid out); the cash the drawer keeps.
    double cashOwed() const;
    // Only while cash is owed does the tendered box take a typed amount; otherwise it shows the
    // other parts and nothing is handed back.
    bool takesCash() const;
    // The tendered figure once a payment window handed over cashHanded with its parts.
    double tenderedWith(double cashHanded) const;
    // What the card pays before the bank card, a voucher or a QR payment take the rest.
    double restAfterCard() const;
};
// The card's and the cash part of a stored-value card sale as checkout saves them ("储值卡付：",
// for a return "退回储值卡：" and the cash paid out).
QString CardPartsText(const CheckoutPayments &p);
// Written into the header's payment columns: the same parts for every sale, the card's part
// with a stored-value card (cardKind 2), the round-off and the change shown.
void WriteCheckoutPayments(Dataset &dtsMain, const CheckoutPayments &p, int cardKind, const QDateTime &when);

} // namespace tavro::pos
