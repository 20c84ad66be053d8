#pragma once

// The money rules of checkout and of its payment dialogs, without widgets: typed amounts, the
// change, the two round-offs, the splits between card, bank card, voucher and cash, the QR
// payment's order texts, and the payment columns written into the sale header.

#include "tavro/platform/dataset.h"

#include <QDateTime>
#include <QString>

namespace tavro::pos {

// "%-7.2f": two decimals, left-aligned in seven characters (callers trim where they show it).
QString MoneyText(double value);
// The shortest decimal form of a number ("12.5", "100").
QString ShortNumber(double value);

// A number typed by the cashier: at most `decimals` places, negative only when allowed. Returns
// the message to show, empty when the text is good.
QString CheckTypedNumber(const QString &text, double &value, int decimals, bool allowNegative);

// The biggest change or overpayment the till hands out.
constexpr double kMaxChange = 100;

// Tendered text against the amount due: the change, or why it is refused.
enum class TenderCheck { Empty, NotNumber, TooMuchChange, Ok };
TenderCheck CheckTendered(const QString &text, double due, double &change);

// F5: the round-off r always brings the amount nearer to zero; F6: to a whole unit, half away
// from zero. Both start from the sale's own Amount.
double RoundOffByAmount(double amount, double r);
double RoundToWhole(double amount);

// The stored-value card dialog: its opening split and the refusal of its confirm (empty: OK).
struct CardSplit {
    double card = 0;
    double cash = 0;
};
CardSplit OpeningCardSplit(double balance, double due);
QString CheckCardPay(double card, double cash, double due, double balance);

// The bank card and voucher dialog: the refusal of its confirm (empty: OK).
QString CheckBankPay(double bank, double voucher, double cash, double due);

// QR payment: the amount in fen for WeChat Pay (kind 1), in yuan for Alipay (kind 2), and the
// goods text of the order.
QString QRPayAmount(int kind, double due);
QString QRPayGoods(const Dataset &lines);

// What checkout collected, written into the header's payment columns.
struct CheckoutPayments {
    double due = 0;           // the amount due after round-off
    double change = 0;
    double cardPay = 0;       // stored-value card
    double bankCard = 0;
    double voucher = 0;
    double wx = 0;            // QR payment
    QString voucherCode;
};
void WriteCheckoutPayments(Dataset &dtsMain, const CheckoutPayments &p, int cardKind, const QDateTime &when);

} // namespace tavro::pos
