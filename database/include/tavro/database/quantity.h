#pragma once

#include <QString>

namespace tavro::db {

// Decimal places of a quantity worked out from others (a line's base quantity from a quantity in
// another unit, a sum of cells, what a take-over or an approval proposes): the places a header's
// sums keep, and the precision stock is judged at. A quantity a person typed is kept as typed.
constexpr int kQuantityDecimals = 4;

// 10^kQuantityDecimals: a quantity times this is a whole number at the quantity precision.
constexpr double kQuantityScale = [] {
    double s = 1;
    for (int i = 0; i < kQuantityDecimals; ++i)
        s *= 10;
    return s;
}();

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

// The same test in SQL, of the quantity the expression expr gives.
inline QString belowZeroQuantitySql(const QString &expr)
{
    return QStringLiteral("%1 < %2").arg(expr, QString::number(kLeastZeroQuantity, 'f', kQuantityDecimals + 1));
}

} // namespace tavro::db
