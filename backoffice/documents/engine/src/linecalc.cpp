#include "tavro/documents/linecalc.h"

#include "tavro/database/money.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/numbertext.h"

#include <QStringList>
#include <cmath>
#include <optional>

namespace tavro::documents {

namespace {

const QString kQuantity = QStringLiteral("Quantity");
const QString kUnitQuantity = QStringLiteral("UnitQuantity");
const QString kUnitPrice = QStringLiteral("UnitPrice");
const QString kUnitRate = QStringLiteral("UnitRate");
const QString kOrigPrice = QStringLiteral("OrigPrice");
const QString kPrice = QStringLiteral("Price");
const QString kDiscount = QStringLiteral("Discount");
const QString kBuyAmount = QStringLiteral("BuyAmount");
const QString kSaleAmount = QStringLiteral("SaleAmount");
const QString kAmount = QStringLiteral("Amount");
const QString kTaxRate = QStringLiteral("TaxRate");
const QString kTaxAmount = QStringLiteral("TaxAmount");
const QString kCKPrice = QStringLiteral("CKPrice");
const QString kCKAmount = QStringLiteral("CKAmount");

bool is(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void setIfPresent(LineFields &l, const QString &f, double v)
{
    if (l.has(f))
        l.set(f, v);
}

double taxFactor(const LineFields &l)
{
    return l.has(kTaxRate) ? l.num(kTaxRate) / 100.0 : 0.0;
}

// An amount the line works out is kept on the money grid, as its document's sum is.
double money(double v)
{
    return db::OnMoneyGrid(v);
}

// TaxAmount := x x t and Amount := x + TaxAmount from the goods amount x (on the grid), so that a
// line's goods amount and tax add up to its amount to the last place kept.
void taxAndAmountFrom(LineFields &l, double x, double t)
{
    const double tax = money(x * t);
    setIfPresent(l, kTaxAmount, tax);
    setIfPresent(l, kAmount, money(x + tax));
}

// X := Quantity x Price, then tax and amount, for each goods amount present.
void amountsFromPrice(LineFields &l)
{
    const double t = taxFactor(l);
    for (const QString &x : {kBuyAmount, kSaleAmount}) {
        if (!l.has(x))
            continue;
        const double v = money(l.num(kQuantity) * l.num(kPrice));
        l.set(x, v);
        taxAndAmountFrom(l, v, t);
    }
}

void unitPriceFromPrice(LineFields &l)
{
    if (!l.has(kUnitPrice) || !l.has(kUnitRate))
        return;
    // A unit rate of 0 (goods without a small-unit quantity) has no price: it stays as it was.
    if (const std::optional<double> p = services::UnitPriceOf(l.num(kPrice), l.num(kUnitRate)))
        l.set(kUnitPrice, *p);
}

void discountFromPrice(LineFields &l)
{
    if (!l.has(kDiscount))
        return;
    const double orig = l.has(kOrigPrice) ? l.num(kOrigPrice) : 0;
    l.set(kDiscount, orig != 0 ? l.num(kPrice) / orig * 100 : 100.0);
}

void costAmount(LineFields &l)
{
    if (l.has(kCKAmount) && l.has(kCKPrice))
        l.set(kCKAmount, money(l.num(kQuantity) * l.num(kCKPrice)));
}

QString goodsNo(const LineFields &l)
{
    return l.has(QStringLiteral("GoodsNo")) ? l.get(QStringLiteral("GoodsNo")).toString() : QString();
}

} // namespace

bool DatasetLine::has(const QString &field) const
{
    return m_ds.hasField(field);
}

QVariant DatasetLine::get(const QString &field) const
{
    return m_ds.value(field);
}

void DatasetLine::set(const QString &field, const QVariant &value)
{
    m_ds.suspendHandlers();
    try {
        m_ds.setValue(field, value);
    } catch (...) {
        m_ds.resumeHandlers();
        throw;
    }
    m_ds.resumeHandlers();
}

QStringList lineAmountFields()
{
    return {kQuantity, kOrigPrice, kUnitQuantity, kUnitPrice, kPrice, kDiscount, kBuyAmount, kSaleAmount, kAmount};
}

QStringList lineTaxFields()
{
    return {kTaxRate, kTaxAmount};
}

LineCalcResult LineAmountChange(LineFields &l, const QString &f, const LineCalcContext &ctx)
{
    LineCalcResult r;
    if (is(f, kQuantity)) {
        amountsFromPrice(l);
        costAmount(l);
        if (l.has(QStringLiteral("Unit")) && ctx.syncUnitQuantity)
            ctx.syncUnitQuantity(l);
    } else if (is(f, kCKPrice)) {
        costAmount(l);
    } else if (is(f, kPrice)) {
        discountFromPrice(l);
        amountsFromPrice(l);
        unitPriceFromPrice(l);
    } else if (is(f, kUnitQuantity)) {
        // The quantity typed in the unit is kept; the base quantity worked out from it is held to
        // the quantity precision, so that 2.0833333333 boxes of 12 post 25 pieces.
        const std::optional<double> q = services::QuantityOfUnits(l.num(kUnitQuantity), l.num(kUnitRate));
        if (!q)
            return r;
        if (ctx.unitQuantityIsRealQuantity)
            setIfPresent(l, QStringLiteral("RealQuantity"), *q);
        else
            l.set(kQuantity, *q);
        if (l.has(QStringLiteral("MixUnit")))
            l.set(QStringLiteral("MixUnit"), services::MixUnitText(l.num(kUnitQuantity), l.get(QStringLiteral("Unit")).toString()));
        amountsFromPrice(l);
        costAmount(l);
    } else if (is(f, kUnitPrice)) {
        l.set(kPrice, l.num(kUnitPrice) * l.num(kUnitRate));
        discountFromPrice(l);
        amountsFromPrice(l);
    } else if (is(f, kDiscount)) {
        if (ctx.isNonDiscount && l.num(kDiscount) != 100 && ctx.isNonDiscount(goodsNo(l))) {
            r.hint = QStringLiteral("该商品为非折扣商品，不能打折扣！");
            l.set(kDiscount, 100.0);
        }
        if (l.num(kDiscount) == 0)
            l.set(kDiscount, 100.0);
        else
            l.set(kPrice, l.num(kOrigPrice) * l.num(kDiscount) / 100);
        amountsFromPrice(l);
        unitPriceFromPrice(l);
    } else if (is(f, kBuyAmount) || is(f, kSaleAmount)) {
        const double q = l.num(kQuantity);
        if (q == 0)
            return r;
        const double x = l.num(f);
        const double t = taxFactor(l);
        l.set(kPrice, x / q);
        if (l.has(kOrigPrice) && l.num(kOrigPrice) != 0)
            setIfPresent(l, kDiscount, l.num(kPrice) / l.num(kOrigPrice) * 100);
        taxAndAmountFrom(l, x, t);
        unitPriceFromPrice(l);
    } else if (is(f, kAmount)) {
        const double t = taxFactor(l);
        if (1 + t <= 0) {
            r.error = QStringLiteral("税率不能为负数");
            return r;
        }
        const double b = l.num(kAmount) / (1 + t);
        // Without a quantity there is no price to derive; the goods amounts still follow.
        if (l.num(kQuantity) != 0)
            l.set(kPrice, b / l.num(kQuantity));
        // The typed amount stays; goods amount and tax split it on the grid.
        const double goods = money(b);
        for (const QString &x : {kBuyAmount, kSaleAmount}) {
            if (!l.has(x))
                continue;
            l.set(x, goods);
            setIfPresent(l, kTaxAmount, money(l.num(kAmount) - goods));
        }
        unitPriceFromPrice(l);
    } else if (is(f, kOrigPrice)) {
        // A new list price keeps the line's discount: the net price and the amounts follow, so
        // the line never holds a price its list price and discount do not give.
        if (l.has(kDiscount) && l.num(kDiscount) != 0) {
            l.set(kPrice, l.num(kOrigPrice) * l.num(kDiscount) / 100);
            amountsFromPrice(l);
            unitPriceFromPrice(l);
        }
    }
    if (ctx.priceAmount && l.has(kAmount) && !is(f, kAmount))
        l.set(kAmount, money(l.num(kQuantity) * l.num(kPrice)));
    if (ctx.maxBuyPriceHint && ctx.maxBuyPrice) {
        const double m = ctx.maxBuyPrice(goodsNo(l));
        if (m != 0 && l.num(kPrice) > m) {
            const QString hint = QStringLiteral("价格大于最高进价,最高进价为：") + numberToText(m);
            r.hint = r.hint.isEmpty() ? hint : r.hint + QLatin1Char('\n') + hint;
        }
    }
    return r;
}

LineCalcResult LineTaxChange(LineFields &l, const QString &f)
{
    const double t = taxFactor(l);
    for (const QString &x : {kBuyAmount, kSaleAmount}) {
        if (!l.has(x))
            continue;
        const double v = l.num(x);
        if (is(f, kTaxRate)) {
            taxAndAmountFrom(l, v, t);
        } else if (is(f, kTaxAmount) && v != 0) {
            l.set(kTaxRate, l.num(kTaxAmount) / v * 100);
            l.set(kAmount, money(v + l.num(kTaxAmount)));
        }
    }
    return {};
}

void CollateFieldChange(LineFields &l, const QString &f)
{
    if (is(f, QStringLiteral("NowCollated")) || is(f, QStringLiteral("Adjust")))
        l.set(kAmount, money(l.num(QStringLiteral("NowCollated")) + l.num(QStringLiteral("Adjust"))));
}

} // namespace tavro::documents
