#pragma once

#include "tavro/database/grid.h"

#include <utility>
#include <vector>

namespace tavro::db {

// Decimal places of a quantity worked out from others (a line's base quantity from a quantity in
// another unit, a sum of cells, what a take-over or an approval proposes): the places a header's
// sums keep, and the precision stock is judged at. A quantity a person typed is kept as typed.
constexpr int kQuantityDecimals = 4;

// 10^kQuantityDecimals: a quantity times this is a whole number at the quantity precision.
constexpr double kQuantityScale = grid::Scale(kQuantityDecimals);

// Half the last place of a quantity (0.00005): a figure nearer zero than this is zero at the
// quantity precision.
constexpr double kQuantityHalfPlace = 0.5 / kQuantityScale;

// A stock figure below zero at the quantity precision. Typed decimals add up in binary with a
// hair left over (0.3 - 0.1 - 0.2 is -2.8e-17, a set may hold 24.999999999999996 for 25): such a
// hair is no shortfall, while 0.0001 short is. Every negative-stock check asks this.
// kLeastZeroQuantity is the lowest figure still zero.
constexpr double kLeastZeroQuantity = -kQuantityHalfPlace;
constexpr bool BelowZeroQuantity(double quantity)
{
    return quantity < kLeastZeroQuantity;
}

// Zero at the quantity precision: neither below zero nor above it. "Nothing left", "fully done",
// "empty" and every divisor test of a quantity or a sum of quantities asks this.
constexpr bool QuantityIsZero(double quantity)
{
    return quantity >= kLeastZeroQuantity && quantity <= kQuantityHalfPlace;
}

// done reaches target at the quantity precision (an order line received in parts, a return
// taken back whole): what is left is no more than a hair.
constexpr bool QuantityReaches(double done, double target)
{
    return !BelowZeroQuantity(done - target);
}

// A sum or difference of quantities as it is stored: the nearest figure of kQuantityDecimals
// places, so 0.1 + 0.2 is kept as 0.3 and 2 - 1.7 as 0.3.
inline double OnQuantityGrid(double quantity)
{
    return grid::Nearest(quantity, kQuantityScale);
}

// The bound of the SQL forms below, as text.
inline QString quantityHalfPlaceSql()
{
    return grid::halfPlaceSql(kQuantityHalfPlace, kQuantityDecimals);
}

// The same tests in SQL, of the quantity the expression expr gives.
inline QString belowZeroQuantitySql(const QString &expr)
{
    return QStringLiteral("%1 < -%2").arg(expr, quantityHalfPlaceSql());
}

inline QString quantityIsZeroSql(const QString &expr)
{
    return grid::isZeroSql(expr, quantityHalfPlaceSql());
}

inline QString quantityReachesSql(const QString &done, const QString &target)
{
    return grid::reachesSql(done, target, quantityHalfPlaceSql());
}

// OnQuantityGrid in SQL.
inline QString quantityOnGridSql(const QString &expr)
{
    return grid::nearestSql(expr, kQuantityDecimals);
}

// A stored quantity column moved by delta, as the SET of a relative update writes it: the sum on
// the grid, so a column moved by typed decimals (stock, fulfilled, returned, taken quantities)
// never holds a hair.
inline QString quantityAddedSql(const QString &column, const QString &delta)
{
    return quantityOnGridSql(QStringLiteral("COALESCE(%1,0)+%2").arg(column, delta));
}

// Every stored sum of quantities the program moves by relative updates of typed quantities, as
// (table, column): stock and its cells, lost, fulfilled, returned, taken and produced quantities.
// Each lies on the quantity grid.
inline const std::vector<std::pair<QString, QString>> &storedQuantitySums()
{
    static const std::vector<std::pair<QString, QString>> sums = [] {
        std::vector<std::pair<QString, QString>> out;
        for (const auto &[t, c] : {std::pair{"CKCurrStore", "Quantity"},         std::pair{"CKCurrStore", "LoseQty"},
                                   std::pair{"CKCurrStoreCS", "Quantity"},       std::pair{"JHOrderDetail", "InStoreQty"},
                                   std::pair{"JHOrderDetail", "ReturnQty"},      std::pair{"JHOrderDetailCS", "InStoreQty"},
                                   std::pair{"JHReOrderDetail", "InStoreQty"},   std::pair{"JHReOrderDetailCS", "InStoreQty"},
                                   std::pair{"XSOrderDetail", "OutStoreQty"},    std::pair{"XSOrderDetail", "ReturnQty"},
                                   std::pair{"XSOrderDetailCS", "OutStoreQty"},  std::pair{"XSReOrderDetail", "InStoreQty"},
                                   std::pair{"XSReOrderDetailCS", "InStoreQty"}, std::pair{"SCManuOrder", "InStoreQty"},
                                   std::pair{"SCManuOrderDetail", "TakeQuantity"}, std::pair{"SCMPlan", "ManuQuantity"}})
            out.emplace_back(QLatin1String(t), QLatin1String(c));
        return out;
    }();
    return sums;
}

} // namespace tavro::db
