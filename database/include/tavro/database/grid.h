#pragma once

#include "tavro/platform/gridround.h"

#include <QString>


namespace tavro::db::grid {

// What a grid of decimal places is made of, once for every kind of figure kept on one (quantities
// in quantity.h, money in money.h): its scale, its half place, the nearest figure on it, and the
// same in SQL.

// 10^decimals: a figure times this is a whole number on the grid.
constexpr double Scale(int decimals)
{
    double s = 1;
    for (int i = 0; i < decimals; ++i)
        s *= 10;
    return s;
}

// The nearest figure of the grid: scaled, a whole number well inside a double's exact range; the
// division gives the double nearest that decimal, as typing it would. Halves round away from
// zero, the very arithmetic of the SQL form on both engines.
inline double Nearest(double v, double scale)
{
    return RoundToScale(v, scale);
}

// The half place as SQL text.
inline QString halfPlaceSql(double half, int decimals)
{
    return QString::number(half, 'f', decimals + 1);
}

inline QString isZeroSql(const QString &expr, const QString &half)
{
    return QStringLiteral("ABS(%1) <= %2").arg(expr, half);
}

inline QString reachesSql(const QString &done, const QString &target, const QString &half)
{
    return QStringLiteral("(%1)-(%2) >= -%3").arg(done, target, half);
}

// Nearest in SQL: GridRound, registered by the platform on both engines, works out the same
// double as Nearest (ROUND(x, n) rounds the decimal text of the double instead, and through
// numeric on the server, which costs a posting of many rows dearly).
inline QString nearestSql(const QString &expr, int decimals)
{
    return QStringLiteral("GridRound(%1, %2)").arg(expr).arg(decimals);
}

} // namespace tavro::db::grid
