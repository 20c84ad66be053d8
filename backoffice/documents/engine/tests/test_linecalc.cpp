/*
 * Checks the arithmetic that keeps a document line's quantity, prices, discount, tax and amounts
 * in step when one column is edited. Each test puts the columns in a map with the edited value
 * already in place, calls the calculation with that column's name, and reads the results back from
 * the same map. Options and goods lookups reach the calculation through a context object, so no
 * database or session is needed. The returned hint or error is checked apart from the columns.
 */
#include "tavro/documents/linecalc.h"

#include <gtest/gtest.h>
#include <QMap>

using namespace tavro::documents;

namespace {

// A line as a map of the columns it has.
class MapLine : public LineFields {
public:
    // Takes its own copy, so a calculation never alters the case or fixture the line was built
    // from.
    explicit MapLine(QMap<QString, QVariant> v) : values(std::move(v)) {}
    // The map's keys decide which columns the line has: a column left out is absent, which differs
    // from one holding 0.
    bool has(const QString &f) const override { return values.contains(f); }
    QVariant get(const QString &f) const override { return values.value(f); }
    // Writing an absent column adds it to the map instead of failing, so a test does not notice
    // such a write unless it looks for that column.
    void set(const QString &f, const QVariant &v) override { values[f] = v; }
    QMap<QString, QVariant> values;
};

// The expected map is partial: only the columns it names are compared. Empty hint and error texts
// are expectations too, so a case that leaves them out demands that no message comes back.
struct Case {
    const char *name;
    QMap<QString, QVariant> line;      // columns before the change, the changed one already typed
    const char *changed;
    QMap<QString, QVariant> expected;  // columns after
    const char *hint = "";
    const char *error = "";
    bool maxBuyPriceHint = false;
};

// The goods amount, tax and total start at 0, so a nonzero figure found afterwards was either
// worked out by the call or set by the case through with().
const QMap<QString, QVariant> buyLine(double q, double price, double tax, double orig = 0)
{
    return {{"Quantity", q}, {"Price", price}, {"TaxRate", tax}, {"OrigPrice", orig}, {"Discount", 100.0},
            {"BuyAmount", 0.0}, {"TaxAmount", 0.0}, {"Amount", 0.0}, {"UnitRate", 1.0}, {"UnitPrice", 0.0}};
}

// Values in more replace those of the same column and add columns the line lacked, such as CKPrice
// or GoodsNo.
QMap<QString, QVariant> with(QMap<QString, QVariant> m, const QMap<QString, QVariant> &more)
{
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        m[it.key()] = it.value();
    return m;
}

} // namespace

TEST(LineCalc, AmountCases)
{
    // A typed Amount is split backwards: 125 at 25% tax gives goods 100 and tax 25, and 100 / 4
    // gives price 25, while the discount stays 50. A typed SaleAmount does move the discount: 90 /
    // 3 = 30, which is 75% of the list price 40. Unit quantities are divided by UnitRate (24 / 12
    // = 2), and so is the unit price (25 / (1/12) = 300). Where the divisor would be 0, as with no
    // quantity, no rate or a tax of -100%, the old figures stay.
    const QList<Case> cases = {
        {"quantity", buyLine(3, 20, 25), "Quantity", {{"BuyAmount", 60.0}, {"TaxAmount", 15.0}, {"Amount", 75.0}}},
        {"amount typed", with(buyLine(4, 20, 25, 40), {{"Amount", 125.0}, {"Discount", 50.0}}), "Amount",
         {{"BuyAmount", 100.0}, {"TaxAmount", 25.0}, {"Price", 25.0}, {"Discount", 50.0}}},
        {"discount", with(buyLine(2, 0, 0, 50), {{"Discount", 50.0}}), "Discount", {{"Price", 25.0}, {"BuyAmount", 50.0}}},
        {"discount zero", with(buyLine(2, 30, 0, 50), {{"Discount", 0.0}}), "Discount", {{"Discount", 100.0}, {"Price", 30.0}}},
        {"price with list", buyLine(1, 25, 0, 50), "Price", {{"Discount", 50.0}, {"BuyAmount", 25.0}}},
        {"price without list", buyLine(1, 25, 0, 0), "Price", {{"Discount", 100.0}}},
        {"sale amount", {{"Quantity", 3.0}, {"OrigPrice", 40.0}, {"Discount", 100.0}, {"Price", 0.0}, {"SaleAmount", 90.0},
                         {"TaxRate", 0.0}, {"TaxAmount", 0.0}, {"Amount", 0.0}}, "SaleAmount",
         {{"Price", 30.0}, {"Discount", 75.0}, {"Amount", 90.0}}},
        {"goods amount without quantity", with(buyLine(0, 7, 0), {{"BuyAmount", 50.0}}), "BuyAmount", {{"Price", 7.0}, {"BuyAmount", 50.0}}},
        {"unit quantity", {{"Quantity", 0.0}, {"UnitQuantity", 24.0}, {"UnitRate", 12.0}, {"Unit", "打"}, {"MixUnit", ""}, {"Price", 1.0},
                           {"BuyAmount", 0.0}}, "UnitQuantity", {{"Quantity", 2.0}, {"MixUnit", "24打"}, {"BuyAmount", 2.0}}},
        // A quantity worked out from boxes is held to the quantity places, not a hair off.
        {"tenths of a box", {{"Quantity", 0.0}, {"UnitQuantity", 0.3}, {"UnitRate", 1.0 / 10}, {"Unit", "箱"}, {"MixUnit", ""}, {"Price", 2.0},
                             {"BuyAmount", 0.0}}, "UnitQuantity", {{"Quantity", 3.0}, {"MixUnit", "0.3箱"}, {"BuyAmount", 6.0}}},
        {"the boxes a line shows", {{"Quantity", 0.0}, {"UnitQuantity", 25 * (1.0 / 12)}, {"UnitRate", 1.0 / 12}, {"Unit", "箱"}, {"MixUnit", ""},
                                    {"Price", 1.0}, {"BuyAmount", 0.0}}, "UnitQuantity",
         {{"Quantity", 25.0}, {"MixUnit", "2.0833333333箱"}, {"BuyAmount", 25.0}}},
        {"a box typed to four places", {{"Quantity", 0.0}, {"UnitQuantity", 2.0833}, {"UnitRate", 1.0 / 12}, {"Unit", "箱"}, {"MixUnit", ""}},
         "UnitQuantity", {{"Quantity", 24.9996}, {"MixUnit", "2.0833箱"}}},
        {"unit price without a rate", with(buyLine(1, 25, 0), {{"UnitRate", 0.0}, {"UnitPrice", 7.0}}), "Price", {{"UnitPrice", 7.0}}},
        {"unit price of a box", with(buyLine(1, 25, 0), {{"UnitRate", 1.0 / 12}}), "Price", {{"UnitPrice", 300.0}}},
        {"negative tax", with(buyLine(1, 10, -100), {{"Amount", 99.0}}), "Amount", {{"Amount", 99.0}, {"Price", 10.0}}, "", "税率不能为负数"},
        // Amounts worked out lie on the money grid and add up: 12.615 + 1.64 is the 14.255 stored,
        // not 14.25495; a price stays as it is.
        {"tax on the money grid", buyLine(3, 20, 13), "Quantity", {{"TaxAmount", 7.8}, {"Amount", 67.8}}},
        {"half a cent taxed", buyLine(1.5, 8.41, 13), "Quantity", {{"BuyAmount", 12.615}, {"TaxAmount", 1.64}, {"Amount", 14.255}, {"Price", 8.41}}},
        {"amount typed splits on the grid", with(buyLine(3, 0, 13), {{"Amount", 100.0}}), "Amount",
         {{"Amount", 100.0}, {"BuyAmount", 88.4956}, {"TaxAmount", 11.5044}}},
        {"goods amount typed", with(buyLine(2, 0, 13), {{"BuyAmount", 12.615}}), "BuyAmount", {{"TaxAmount", 1.64}, {"Amount", 14.255}}},
        {"max price hint", with(buyLine(1, 30, 0), {{"GoodsNo", "G1"}}), "Price", {{"Price", 30.0}}, "价格大于最高进价,最高进价为：25.5", "",
         true},
        {"max price without the hint", with(buyLine(1, 30, 0), {{"GoodsNo", "G1"}}), "Price", {{"Price", 30.0}}},
        {"cost amount", with(buyLine(4, 1, 0), {{"CKPrice", 2.5}, {"CKAmount", 0.0}}), "Quantity", {{"CKAmount", 10.0}}},
        {"cost price", {{"Quantity", 4.0}, {"CKPrice", 4.5}, {"CKAmount", 10.0}}, "CKPrice", {{"CKAmount", 18.0}, {"CKPrice", 4.5}}},
        {"list price keeps the discount", with(buyLine(2, 40, 25, 50), {{"Discount", 80.0}, {"OrigPrice", 60.0}}), "OrigPrice",
         {{"Price", 48.0}, {"Discount", 80.0}, {"BuyAmount", 96.0}, {"TaxAmount", 24.0}, {"Amount", 120.0}, {"UnitPrice", 48.0}}},
        {"list price with discount 0", with(buyLine(2, 40, 0, 50), {{"Discount", 0.0}, {"OrigPrice", 60.0}}), "OrigPrice",
         {{"Price", 40.0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MapLine line(c.line);
        // A fresh context for each case keeps the hint switch of one from reaching the next.
        LineCalcContext ctx;
        ctx.maxBuyPriceHint = c.maxBuyPriceHint;
        // The ceiling of 25.5 is there for every case, so the flag alone decides whether a price
        // of 30 brings the hint.
        ctx.maxBuyPrice = [](const QString &) { return 25.5; };
        const LineCalcResult r = LineAmountChange(line, QString::fromUtf8(c.changed), ctx);
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
            EXPECT_EQ(line.values.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(r.hint, QString::fromUtf8(c.hint));
        EXPECT_EQ(r.error, QString::fromUtf8(c.error));
    }
}

// Stocktaking counts in the chosen unit: the counted quantity follows, the book quantity stays.
TEST(LineCalc, StocktakingUnitQuantitySetsTheCountedQuantity)
{
    MapLine line({{"Quantity", 7.0}, {"RealQuantity", 0.0}, {"UnitQuantity", 24.0}, {"UnitRate", 12.0}, {"Unit", "打"}, {"Price", 1.0}});
    LineCalcContext ctx;
    // Sends 24 / 12 = 2 to RealQuantity; without this flag the same entry sets Quantity, as the
    // "unit quantity" case shows.
    ctx.unitQuantityIsRealQuantity = true;
    LineAmountChange(line, QStringLiteral("UnitQuantity"), ctx);
    EXPECT_EQ(line.values["RealQuantity"], 2.0);
    EXPECT_EQ(line.values["Quantity"], 7.0);
}

// A transfer's line is valued at its price: Amount and CKAmount follow the quantity, whether it
// is typed or comes from a unit quantity, and the price.
TEST(LineCalc, TransferAmountFollowsQuantityAndPrice)
{
    struct Step {
        const char *field;
        QVariant value;
        double amount, ckAmount;
    };
    MapLine line({{"Quantity", 0.0}, {"Price", 8.0}, {"Amount", 0.0}, {"CKPrice", 3.0}, {"CKAmount", 0.0}, {"UnitQuantity", 0.0},
                  {"UnitRate", 12.0}, {"Unit", "打"}, {"MixUnit", ""}});
    LineCalcContext ctx;
    ctx.priceAmount = true;
    // The steps share one line, so each builds on the last: 5 x 8 = 40 and 5 x 3 = 15; then 24 /
    // 12 = 2 pieces give 16 and 6; then price 10 gives 2 x 10 = 20, while CKAmount stays 6 because
    // it follows CKPrice.
    for (const Step &s : {Step{"Quantity", 5.0, 40, 15}, Step{"UnitQuantity", 24.0, 16, 6}, Step{"Price", 10.0, 20, 6}}) {
        line.values[QLatin1String(s.field)] = s.value;
        LineAmountChange(line, QLatin1String(s.field), ctx);
        EXPECT_EQ(line.values["Amount"], s.amount) << s.field;
        EXPECT_EQ(line.values["CKAmount"], s.ckAmount) << s.field;
    }
    // other kinds' lines keep their amount to the goods amounts
    MapLine other({{"Quantity", 5.0}, {"Price", 8.0}, {"Amount", 1.0}});
    // With the default context priceAmount is off, so Amount keeps its 1 instead of becoming 5 x 8
    // = 40.
    LineAmountChange(other, QStringLiteral("Quantity"));
    EXPECT_EQ(other.values["Amount"], 1.0);
}

// A refused discount is a hint, not an error, and the line is still recalculated: the typed 80
// goes back to 100, the price becomes the list price 50 instead of 40, and the goods amount is 2 x
// 50 = 100.
TEST(LineCalc, NonDiscountGoodsKeepTheListPrice)
{
    MapLine line(with(buyLine(2, 40, 0, 50), {{"Discount", 80.0}}));
    LineCalcContext ctx;
    ctx.isNonDiscount = [](const QString &) { return true; };
    const LineCalcResult r = LineAmountChange(line, QStringLiteral("Discount"), ctx);
    EXPECT_EQ(r.hint, QStringLiteral("该商品为非折扣商品，不能打折扣！"));
    EXPECT_EQ(line.values["Discount"], 100.0);
    EXPECT_EQ(line.values["Price"], 50.0);
    EXPECT_EQ(line.values["BuyAmount"], 100.0);
}

TEST(LineCalc, TaxAndCollation)
{
    // A typed tax amount sets the rate: 15 on goods of 60 is 25%, and the total becomes 75.
    MapLine line(with(buyLine(3, 20, 0), {{"BuyAmount", 60.0}, {"TaxAmount", 15.0}}));
    LineTaxChange(line, QStringLiteral("TaxAmount"));
    EXPECT_EQ(line.values["TaxRate"], 25.0);
    EXPECT_EQ(line.values["Amount"], 75.0);

    // With a goods amount of 0 no rate can be divided out, so both the rate and the total stay as
    // they were.
    MapLine zero(with(buyLine(0, 20, 10), {{"BuyAmount", 0.0}, {"TaxAmount", 15.0}, {"Amount", 1.0}}));
    LineTaxChange(zero, QStringLiteral("TaxAmount"));
    EXPECT_EQ(zero.values["TaxRate"], 10.0);
    EXPECT_EQ(zero.values["Amount"], 1.0);

    // The other direction: a typed rate of 10% on 60 gives tax 6 and total 66.
    MapLine rate(with(buyLine(3, 20, 10), {{"BuyAmount", 60.0}}));
    LineTaxChange(rate, QStringLiteral("TaxRate"));
    EXPECT_EQ(rate.values["Amount"], 66.0);
    EXPECT_EQ(rate.values["TaxAmount"], 6.0);

    // The adjustment is added with its sign, so -20 lowers the 500 being settled to 480.
    MapLine pay({{"NowCollated", 500.0}, {"Adjust", -20.0}, {"Amount", 0.0}});
    CollateFieldChange(pay, QStringLiteral("Adjust"));
    EXPECT_EQ(pay.values["Amount"], 480.0);
}
