/*
 * Fills a document line from a goods record and keeps its unit figures in step with its quantity.
 * A rate is the number of units in one base unit, so quantities are multiplied by it and prices
 * divided by it. Columns the line lacks are skipped, which lets lines of different layouts share
 * these rules. Writes are made with the line's change handlers held back, except for a unit's
 * reference price, which is written last so that the handlers react to it.
 */
#include "tavro/services/goodsline.h"

#include "tavro/platform/numbertext.h"
#include "tavro/services/figures.h"

namespace tavro::services {

namespace {

// Writes the value when the line has the column.
void put(Dataset &lines, const QString &field, const QVariant &v)
{
    if (lines.hasField(field))
        lines.setValue(field, v);
}

// A missing column or an empty goods set gives a null value, which callers turn into 0 or an empty
// text.
QVariant goodsValue(const Dataset &goods, const QString &field)
{
    return goods.hasField(field) && !goods.isEmpty() ? goods.value(field) : QVariant();
}

// Holds the line's change handlers back while the rules write; the arithmetic runs afterwards.
struct HandlersHeld {
    Dataset &ds;
    // The destructor resumes the handlers even when a price lookup throws. Scopes nest, since
    // FillGoodsLine holds one while ApplyGoodsPrice opens another, so suspend and resume calls
    // must stay paired.
    explicit HandlersHeld(Dataset &d) : ds(d) { ds.suspendHandlers(); }
    ~HandlersHeld() { ds.resumeHandlers(); }
};

} // namespace

void ApplyGoodsPrice(Connection &conn, Dataset &lines, const Dataset &goods, const GoodsLineContext &ctx)
{
    const HandlersHeld held(lines);
    // With a trade side the policy price overwrites OrigPrice and Price and clears LastPrice.
    // Without one, Price changes only if the context asks for the reference sale price.
    if (ctx.side != TradeSide::None) {
        const double p = PolicyPrice(conn, ctx.side, ctx.prices, goods, ctx.partnerNo);
        put(lines, QStringLiteral("OrigPrice"), p);
        put(lines, QStringLiteral("Price"), p);
        put(lines, QStringLiteral("LastPrice"), 0);
    } else if (ctx.referenceSalePrice) {
        put(lines, QStringLiteral("Price"), goodsValue(goods, QStringLiteral("SRefPrice")).toDouble());
    }
    // Read back from the line, so UnitPrice also follows a Price that neither branch touched. In
    // FillGoodsLine a line with units is at rate 1 by now, where both prices are equal.
    if (lines.hasField(QStringLiteral("Price")))
        put(lines, QStringLiteral("UnitPrice"), lines.value(QStringLiteral("Price")));
}

// The returned client level discount is not written to the line, whose Discount is set to 100;
// applying it is left to the caller. The result is 0 unless the context asks for it on a sale.
double FillGoodsLine(Connection &conn, Dataset &lines, const Dataset &goods, const QString &barcode, const GoodsLineContext &ctx)
{
    {
        const HandlersHeld held(lines);
        lines.edit();
        for (const char *f : {"GoodsNo", "GoodsCode", "GoodsName", "CSOptions", "Model", "BaseUnit", "SmallUnit", "SmallUnitQty",
                              "BigUnit", "BigUnitQty", "ProduceArea", "ProduceName"})
            put(lines, QLatin1String(f), goodsValue(goods, QLatin1String(f)));
        // A barcode passed in takes precedence over the one in the goods record.
        put(lines, QStringLiteral("BarCode"), barcode.isEmpty() ? goodsValue(goods, QStringLiteral("BarCode")) : QVariant(barcode));
        put(lines, QStringLiteral("CKPrice"), goodsValue(goods, QStringLiteral("CostPrice")).toDouble());
        // A new line starts in its base unit at rate 1, so a base unit "pcs" gives the MixUnit
        // text "1pcs".
        if (lines.hasField(QStringLiteral("Unit"))) {
            const QString base = goodsValue(goods, QStringLiteral("BaseUnit")).toString();
            put(lines, QStringLiteral("Unit"), base);
            put(lines, QStringLiteral("UnitRate"), 1);
            put(lines, QStringLiteral("MixUnit"), QStringLiteral("1") + base);
        }
        put(lines, QStringLiteral("UnitQuantity"), 1);
        put(lines, QStringLiteral("Discount"), 100);
        ApplyGoodsPrice(conn, lines, goods, ctx);
    }
    if (!ctx.clientLevelDiscount || ctx.side != TradeSide::Sale)
        return 0;
    return ClientLevelDiscount(conn, ctx.prices, goods, ctx.partnerNo);
}

GoodsUnits GoodsUnits::of(const Dataset &row)
{
    auto text = [&](const char *f) { return row.hasField(QLatin1String(f)) && !row.isEmpty() ? row.text(QLatin1String(f)) : QString(); };
    auto num = [&](const char *f) { return row.hasField(QLatin1String(f)) && !row.isEmpty() ? row.toDouble(QLatin1String(f)) : 0.0; };
    GoodsUnits u;
    u.base = text("BaseUnit");
    u.small = text("SmallUnit");
    u.big = text("BigUnit");
    u.smallQty = num("SmallUnitQty");
    u.bigQty = num("BigUnitQty");
    return u;
}

// With 12 small units to a base unit the rate is 12; with 24 base units to a big one it is 1/24.
// The base unit is tested first and wins when names coincide. A small unit without a quantity
// yields rate 0, which the dividing functions refuse, while a big unit without one has no rate.
std::optional<double> GoodsUnits::rateOf(const QString &unit) const
{
    if (unit.isEmpty())
        return std::nullopt;
    if (unit == base)
        return 1;
    if (unit == small)
        return smallQty;
    if (unit == big && bigQty != 0)
        return 1.0 / bigQty;
    return std::nullopt;
}

// 5 base units at rate 12 make 60 small ones; 48 at rate 1/24 make 2 big ones.
double UnitQuantityOf(double quantity, double rate)
{
    return quantity * rate;
}

// The inverse of UnitQuantityOf: 60 units at rate 12 give 5. Rate 0 has no inverse and gives no
// value.
std::optional<double> QuantityOfUnits(double unitQuantity, double rate)
{
    if (rate == 0)
        return std::nullopt;
    return RoundQuantity(unitQuantity / rate);
}

// A base price of 24 at rate 12 is 2 per small unit. The quotient is not rounded here.
std::optional<double> UnitPriceOf(double price, double rate)
{
    if (rate == 0)
        return std::nullopt;
    return price / rate;
}

QString MixUnitText(double unitQuantity, const QString &unit)
{
    return numberToText(unitQuantity) + unit;
}

void SyncUnitQuantity(Dataset &lines)
{
    if (!lines.hasField(QStringLiteral("Unit")) || lines.isEmpty())
        return;
    const QString unit = lines.text(QStringLiteral("Unit"));
    // The rate is worked out afresh from the unit columns of the current line. A unit they do not
    // know leaves the line unchanged.
    const std::optional<double> rate = GoodsUnits::of(lines).rateOf(unit);
    if (!rate)
        return;
    const double unitQty = UnitQuantityOf(lines.toDouble(QStringLiteral("Quantity")), *rate);
    const HandlersHeld held(lines);
    put(lines, QStringLiteral("UnitRate"), *rate);
    put(lines, QStringLiteral("UnitQuantity"), unitQty);
    put(lines, QStringLiteral("MixUnit"), MixUnitText(unitQty, unit));
}

// Uses the rate stored on the line instead of deriving it from unit names, and can work on a row
// other than the current one. A negative row means the current row.
void UnitQuantityAtLineRate(Dataset &lines, int row)
{
    if (row < 0)
        row = lines.recNo();
    // Tested after the substitution, because the current record number may itself be out of range.
    if (!lines.hasField(QStringLiteral("Unit")) || row < 0 || row >= lines.rowCount())
        return;
    const QString unit = lines.value(row, QStringLiteral("Unit")).toString();
    if (unit.isEmpty())
        return;
    const QVariant stored = lines.hasField(QStringLiteral("UnitRate")) ? lines.value(row, QStringLiteral("UnitRate")) : QVariant();
    // A missing or NULL rate counts as 1, but a stored 0 is kept and makes the unit quantity 0.
    const double rate = stored.isNull() ? 1.0 : stored.toDouble();
    const double unitQty = UnitQuantityOf(lines.value(row, QStringLiteral("Quantity")).toDouble(), rate);
    const HandlersHeld held(lines);
    const bool current = row == lines.recNo();
    for (const auto &[field, v] : {std::pair{QStringLiteral("UnitQuantity"), QVariant(unitQty)},
                                   std::pair{QStringLiteral("MixUnit"), QVariant(MixUnitText(unitQty, unit))}})
        if (lines.hasField(field)) {
            if (current)
                lines.setValue(field, v);
            else
                lines.setValue(row, field, v);
        }
}

void FillBaseUnit(Dataset &lines)
{
    if (!lines.hasField(QStringLiteral("Unit")) || !lines.hasField(QStringLiteral("BaseUnit")) || lines.isEmpty())
        return;
    {
        // Unit and rate must be written first, because UnitQuantityAtLineRate reads both back from
        // the line.
        const HandlersHeld held(lines);
        put(lines, QStringLiteral("Unit"), lines.text(QStringLiteral("BaseUnit")));
        put(lines, QStringLiteral("UnitRate"), 1);
    }
    UnitQuantityAtLineRate(lines);
}

void ChangeLineUnit(Dataset &lines, const Dataset &goods, TradeSide side, const QString &quantityField)
{
    const QString unit = lines.text(QStringLiteral("Unit"));
    GoodsUnits units = GoodsUnits::of(goods);
    // The big unit's size comes from the line, not from the goods record. If the line lacks the
    // column, the size is 0 and changing to the big unit does nothing.
    units.bigQty = lines.hasField(QStringLiteral("BigUnitQty")) ? lines.toDouble(QStringLiteral("BigUnitQty")) : 0;
    const std::optional<double> rate = units.rateOf(unit);
    if (!rate)
        return;
    // The quantity stays as it is: only what the line shows of it in the unit follows.
    const double unitQty = UnitQuantityOf(lines.toDouble(quantityField), *rate);
    const std::optional<double> reference = UnitReferencePrice(side, goods, unit);
    {
        // This scope must close before the reference price is written, or the handlers would miss
        // it. By then the new rate is already on the line for them to use.
        const HandlersHeld held(lines);
        put(lines, QStringLiteral("UnitRate"), *rate);
        put(lines, QStringLiteral("UnitQuantity"), unitQty);
        put(lines, QStringLiteral("MixUnit"), MixUnitText(unitQty, unit));
        // A rate of 0 (no small-unit quantity) has no price in the unit: it stays as it was.
        const std::optional<double> unitPrice = lines.hasField(QStringLiteral("Price"))
            ? UnitPriceOf(lines.toDouble(QStringLiteral("Price")), *rate)
            : std::nullopt;
        // The converted price is only the fallback for a unit without a reference price.
        if (!reference && unitPrice)
            put(lines, QStringLiteral("UnitPrice"), *unitPrice);
    }
    // The unit's own price: the line's handlers make its price per base unit and amounts follow.
    if (reference)
        put(lines, QStringLiteral("UnitPrice"), *reference);
}

} // namespace tavro::services
