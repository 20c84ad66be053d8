#pragma once

#include <cmath>

namespace tavro {

// A figure rounded to a number of decimal places, halves away from zero, by one arithmetic that C++
// and SQL's GridRound(x, n) share on both engines, so each gives the very same double: v × 10^n
// rounded to a whole number (the half added and cut back to zero, as SQLite's own ROUND(x) does),
// then divided by 10^n, which gives the double nearest that decimal. Only IEEE operations, so the
// server works it out without numeric (ROUND(x, n) there goes through a 15-digit text).
// Below 2^44 the scaled value is first moved away from zero by four units of its last binary place:
// a decimal half such as 2.675 is held as 2.67499999999999982, and is to round as written. Higher
// up those units are no longer small beside the half, and a figure there rounds as its double
// stands. A figure whose scaled value reaches 2^50 (or is not finite) is left as it is: its double
// keeps too few places below the grid to round by. So is one that reaches 2^50 itself, tested before
// it is scaled, as the server must (it refuses a product that overflows). Zero comes back as +0.
constexpr double kGridRoundNudge = 1.0000000000000009; // 1 + 2^-50
constexpr double kGridRoundNudgeBelow = 17592186044416.0; // 2^44
constexpr double kGridRoundBelow = 1125899906842624.0; // 2^50

inline double RoundToScale(double v, double scale)
{
    if (!(std::fabs(v) < kGridRoundBelow))
        return v;
    const double s = v * scale;
    if (!(std::fabs(s) < kGridRoundBelow))
        return v;
    const double r = std::fabs(s) < kGridRoundNudgeBelow ? s * kGridRoundNudge : s;
    const double k = std::trunc(r + (s < 0 ? -0.5 : 0.5));
    return k == 0 ? 0.0 : k / scale;
}

inline double RoundToPlaces(double v, int decimals)
{
    return RoundToScale(v, std::pow(10.0, decimals));
}

} // namespace tavro
