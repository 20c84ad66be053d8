#pragma once

#include <QString>

#include <cmath>

namespace tavro::db {

// A card's points are a quotient, an amount over the amount that earns a point (每一积分金额),
// kept as the division gives it: no grid of places, so three sales of 10 at 3 a point make 10,
// and six of 4 make 7.999999999999999, which the binary division leaves a hair short of 8. That
// hair is a ten-billionth of the points total (of one point below one point): a total that reaches a
// gift, a voucher or a band's bound to within its hair reaches it. Points are compared only
// through these routines, in C++ and in SQL alike.
constexpr double kPointsHairPerPoint = 1e-10;

// The hair of a points total.
inline double PointsHair(double points)
{
    const double a = std::fabs(points);
    return kPointsHairPerPoint * (a > 1 ? a : 1);
}

// points reaches target (what a gift or a voucher costs, a band's lower bound).
inline bool PointsReach(double points, double target)
{
    return points - target >= -PointsHair(points);
}

// points stays within bound (a band's upper bound).
inline bool PointsAtMost(double points, double bound)
{
    return bound - points >= -PointsHair(points);
}

// Nothing to spend: no more than a hair above zero.
inline bool PointsAreNone(double points)
{
    return PointsAtMost(points, 0);
}

// The same in SQL, of the points total and the figure the expressions give. The points
// expression is written three times: pass a column or an expression of columns, not a parameter.
inline QString pointsHairSql(const QString &points)
{
    return QStringLiteral("%1*(CASE WHEN ABS(%2)>1 THEN ABS(%2) ELSE 1 END)").arg(QString::number(kPointsHairPerPoint, 'f', 10), points);
}

inline QString pointsReachSql(const QString &points, const QString &target)
{
    return QStringLiteral("(%1)-(%2) >= -%3").arg(points, target, pointsHairSql(points));
}

inline QString pointsAtMostSql(const QString &points, const QString &bound)
{
    return QStringLiteral("(%2)-(%1) >= -%3").arg(points, bound, pointsHairSql(points));
}

} // namespace tavro::db
