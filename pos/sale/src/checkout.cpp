/*
 * Works out how an amount due is split between stored-value card, bank card, voucher, QR payment
 * and cash, and checks what the cashier typed. The check functions return an empty string when the
 * payment is accepted, otherwise the message to show. CheckoutPayments derives its figures from
 * one another, with cashOwed as whatever the other means leave open, and WriteCheckoutPayments
 * puts the result into the sale header. Comparisons are made after rounding to cents.
 */
#include "tavro/pos/checkout.h"

#include "tavro/database/money.h"
#include "tavro/documents/linecalc.h"
#include "tavro/platform/numbertext.h"

#include <cmath>

namespace tavro::pos {

namespace {

// Money compared in cents, so 200 tendered on 100 due is exactly 100 change.
double cents(double v)
{
    return std::round(v * 100) / 100;
}

} // namespace

// Left-aligned to at least seven characters, so 12.5 becomes "12.50" plus two spaces;
// CardPartsText trims that padding.
QString MoneyText(double value)
{
    return QString::asprintf("%-7.2f", value);
}

// The change is written only once the text proves to be a number. Ok does not mean the due is
// covered: 80 on 100 gives -20 and Ok.
TenderCheck CheckTendered(const QString &text, double due, double &change)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return TenderCheck::Empty;
    double tendered = 0;
    if (!services::TypedFigureFault(kTenderedCaption, t, tendered, kSignedMoneyRange).isEmpty())
        return TenderCheck::NotNumber;
    change = cents(tendered - due);
    if (change > kMaxChange)
        return TenderCheck::TooMuchChange;
    return TenderCheck::Ok;
}

double RoundOffByAmount(double amount, double r)
{
    return cents(amount > 0 ? amount - r : amount + r);
}

double RoundToWhole(double amount)
{
    return std::trunc(amount >= 0 ? cents(amount) + 0.5 : cents(amount) - 0.5);
}

// For a return of -100 with 60 refundable to the card this gives card -60 and cash -40. For a sale
// of 100 with a balance of 30 it gives 30 and 70.
CardSplit OpeningCardSplit(double balance, double due, double refund)
{
    // A card without balance offers nothing; a return goes back onto the card as far as its save
    // puts it there, the rest in cash.
    if (due <= 0)
        return {cents(0.0 - refund), cents(due + refund)};
    const double usable = qMax(balance, 0.0);
    if (db::MoneyReaches(usable, due))
        return {due, 0};
    return {usable, cents(due - usable)};
}

QString CheckCardPay(double card, double cash, double due, double balance, double refund)
{
    if (card > 0 && cents(card) > cents(balance))
        return QStringLiteral("卡内余额不足，不能支付！");
    if (refund > 0 && cents(card) != cents(0.0 - refund))
        return QStringLiteral("退货应退回储值卡%1！").arg(numberToText(cents(refund)));
    if (refund <= 0 && card < 0)
        return QStringLiteral("储值卡支付不能为负数，退货请退现金！");
    if (cents(due - (card + cash)) > kMaxChange)
        return QStringLiteral("应收金额与客付总金额不等！");
    if (cents(card + cash - due) > kMaxChange)
        return QStringLiteral("输入金额太大！客付总金额减应收总金额不能大于100");
    return {};
}

bool CashChangesHands(double cashKept, double change)
{
    return cents(cashKept) != 0 || cents(change) != 0;
}

// The sum is rounded before it is compared, so three parts that add up to the due are not refused
// for a binary remainder.
QString CheckBankPay(double bank, double voucher, double cash, double due)
{
    const double sum = cents(bank + voucher + cash);
    if (sum < cents(due))
        return QStringLiteral("输入金额太小！客付金额不能小于应付金额！");
    if (cents(sum - due) > kMaxChange)
        return QStringLiteral("输入金额太大！客付总金额减应收总金额不能大于100");
    return {};
}

QString QRPayAmount(int kind, double due)
{
    // Kind 1 is sent in whole hundredths. It is rounded, not cut, because 19.99 * 100 lies just
    // below 1999.
    if (kind == 1)
        return QString::number(std::llround(due * 100));
    return numberToText(cents(due));
}

QString QRPayGoods(const Dataset &lines)
{
    QString out;
    for (int r = 0; r < lines.rowCount(); ++r)
        out += lines.value(r, QStringLiteral("GoodsNAme")).toString() + QStringLiteral("(") + lines.value(r, QStringLiteral("GoodsCode")).toString()
               + QStringLiteral(")") + QStringLiteral(" ") + lines.value(r, QStringLiteral("ColorName")).toString() + QStringLiteral(" ")
               + lines.value(r, QStringLiteral("SizeName")).toString() + QStringLiteral(" 数量:")
               + numberToText(lines.value(r, QStringLiteral("Quantity")).toDouble()) + QStringLiteral(";");
    return out;
}

// A sale caps the card at the due, so 120 on 100 counts as 100; a return's negative figure passes
// unchanged.
double CheckoutPayments::cardPart() const
{
    return due > 0 && cardPay > due ? due : cardPay;
}

double CheckoutPayments::nonCash() const
{
    return cents(cardPart() + bankCard + voucher + wx);
}

double CheckoutPayments::cashOwed() const
{
    return cents(due - nonCash());
}

bool CheckoutPayments::takesCash() const
{
    // The exact comparison works because cashOwed is already rounded to cents; cash to be paid out
    // counts too.
    return cashOwed() != 0;
}

double CheckoutPayments::tenderedWith(double cashHanded) const
{
    return takesCash() ? cents(nonCash() + cashHanded) : nonCash();
}

double CheckoutPayments::restAfterCard() const
{
    return cents(due - cardPart());
}

QString CardPartsText(const CheckoutPayments &p)
{
    const double card = p.cardPart(), cash = p.cashOwed();
    // Subtracting from 0.0 turns the sign for display without producing a negative zero.
    if (p.due < 0)
        return QStringLiteral("退回储值卡：") + MoneyText(0.0 - card).trimmed() + QStringLiteral("  退现金：")
               + MoneyText(0.0 - cash).trimmed();
    return QStringLiteral("储值卡付：") + MoneyText(card).trimmed() + QStringLiteral("  现金：") + MoneyText(cash).trimmed();
}

void WriteCheckoutPayments(Dataset &dtsMain, const CheckoutPayments &p, int cardKind, const QDateTime &when)
{
    dtsMain.first();
    const double amount = dtsMain.toDouble(QStringLiteral("Amount"));
    dtsMain.setValue(QStringLiteral("RealAmount"), p.due);
    dtsMain.setValue(QStringLiteral("OrderDate"), when);
    if (cardKind == 2)
        dtsMain.setValue(QStringLiteral("CardAmount"), p.cardPart());
    // The sale tables keep no bank card number (the dialog collects none).
    dtsMain.setValue(QStringLiteral("CardNo1"), p.voucherCode);
    dtsMain.setValue(QStringLiteral("BankCardAmount"), p.bankCard);
    dtsMain.setValue(QStringLiteral("Card1Amount"), p.voucher);
    dtsMain.setValue(QStringLiteral("WXAmount"), p.wx);
    dtsMain.setValue(QStringLiteral("CashAmount"), p.cashOwed());
    // The round-off given at checkout: lines of 100.30 settled at 100 store 0.30.
    dtsMain.setValue(QStringLiteral("AdjustAmount"), cents(amount - p.due));
    dtsMain.setValue(QStringLiteral("BackAmount"), p.change);
    dtsMain.post();
}

} // namespace tavro::pos
