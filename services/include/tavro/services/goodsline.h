#pragma once

#include "tavro/services/pricepolicy.h"

#include <QString>
#include <optional>

namespace tavro::services {

// ---- goods lines of documents: what a line takes from its goods, its price and its units.
// The functions write the current row of the line dataset, only the columns it has, with its
// change handlers suspended; the document's line arithmetic runs after them.

// What filling a line needs to know beyond the goods row: the facts of the document's kind and
// the account set's options, passed in by the caller.
struct GoodsLineContext {
    TradeSide side = TradeSide::None;  // the price policy that prices the line
    PriceOptions prices;
    QString partnerNo;                 // the header's SupplierNo or ClientNo
    bool referenceSalePrice = false;   // Price := the goods' SRefPrice, no list price (transfers)
    bool clientLevelDiscount = false;  // sale policy 4: the client's level becomes the discount
};

// The price of a new line: on a trade side the policy price as OrigPrice and Price with
// LastPrice 0; with referenceSalePrice the goods' SRefPrice as Price; then UnitPrice := Price.
void ApplyGoodsPrice(Connection &conn, Dataset &lines, const Dataset &goods, const GoodsLineContext &ctx);

// Fills the current line from the goods (the current row of goods): the goods' columns, the
// barcode (the goods' own when empty), CKPrice from the cost price, the base unit at rate 1,
// UnitQuantity 1, Discount 100 and the price. Returns the discount the line is to take once
// its quantity is set (the client's level; 0 = none), for the arithmetic to apply.
double FillGoodsLine(Connection &conn, Dataset &lines, const Dataset &goods, const QString &barcode, const GoodsLineContext &ctx);

// The units of goods as a line or a goods row carries them.
struct GoodsUnits {
    QString base, small, big;
    double smallQty = 0, bigQty = 0;
    // BaseUnit, SmallUnit, SmallUnitQty, BigUnit, BigUnitQty of the current row (absent: empty, 0).
    static GoodsUnits of(const Dataset &row);
    // Chosen units per base unit: 1 for the base unit, SmallUnitQty for the small unit,
    // 1 / BigUnitQty for the big unit (when BigUnitQty is not 0); none for an empty or unknown unit.
    std::optional<double> rateOf(const QString &unit) const;
};

// ---- the one arithmetic of a quantity and a price in a unit of the goods, rate being the unit's
// count per base unit (GoodsUnits::rateOf, a line's UnitRate).
// The quantity in the unit of a base quantity: what UnitQuantity and MixUnit show of it.
double UnitQuantityOf(double quantity, double rate);
// The base quantity of a quantity given in the unit, held to the quantity precision
// (RoundQuantity, figures.h): 2.0833333333 boxes of 12 are 25; none for a rate of 0.
std::optional<double> QuantityOfUnits(double unitQuantity, double rate);
// The price of one unit from the price per base unit; none for a rate of 0 (no price in it).
std::optional<double> UnitPriceOf(double price, double rate);
// MixUnit: the unit quantity as the texts show numbers, followed by the unit's name ("2.5箱").
QString MixUnitText(double unitQuantity, const QString &unit);

// Keeps the unit columns of the current line in step with its Quantity: UnitRate, UnitQuantity
// (Quantity x UnitRate) and MixUnit (the unit quantity followed by the unit). Nothing for a line
// without Unit or with a unit that is none of its goods' units.
void SyncUnitQuantity(Dataset &lines);

// The unit columns of a line the program makes from another row (a taken-over line, a line from a
// bill of materials, an order or a kit), as the SQL of a generated line makes them
// (lineunitsql.h): UnitQuantity (Quantity x the line's own UnitRate, a unit without a rate at
// rate 1) and MixUnit, so that the box figure agreed on the source stays whatever the goods' box
// size is now. Nothing for a line without Unit. row: the current line unless given.
void UnitQuantityAtLineRate(Dataset &lines, int row = -1);

// A line the program fills with goods and a quantity, in the goods' base unit at rate 1, its unit
// quantity and text following the quantity: what a line typed in carries before a unit is chosen.
void FillBaseUnit(Dataset &lines);

// Converts the current line to the unit its Unit names, as a change of unit does: UnitRate,
// UnitQuantity (quantityField x UnitRate) and MixUnit follow; the quantity itself (quantityField)
// stays exactly as it was, so a quantity typed is the one stored and posted whatever unit the
// line shows. Where the goods (a row with the unit columns and the reference prices of one unit)
// has a reference price of that unit on the side, it becomes UnitPrice and the line's handlers
// make Price follow; otherwise the line keeps its price per base unit, its discount and its
// amounts, and UnitPrice is that price in the unit. The big unit converts only with the line's
// own BigUnitQty; nothing for a unit that is none of the goods'.
void ChangeLineUnit(Dataset &lines, const Dataset &goods, TradeSide side, const QString &quantityField);

} // namespace tavro::services
