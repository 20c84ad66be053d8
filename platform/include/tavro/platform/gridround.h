#pragma once

#include <cmath>

namespace tavro {

// A figure rounded to a number of decimal places, halves away from zero, by one arithmetic that C++
// and SQL's GridRound(x, n) share on both engines, so each gives the very same double: v × 10^n
// rounded to a whole number (the half added and cut back to zero, as SQLite's own ROUND(x) does),
// then divided by 10^n, which gives the double nearest that decimal. Only IEEE operations, so the
// server works it out without numeric (ROUND(x, n) there goes through a 15-digit text).
// The scaled value is first moved away from zero by a few units of its last binary place: a
// decimal half such as 2.675 is held as 2.67499999999999982, and is to round as written.
// A figure whose scaled value is beyond a double's whole numbers (or not finite) is left as it is;
// zero comes back as +0.
constexpr double kGridRoundNudge = 1.0000000000000009; // 1 + 2^-50

inline double RoundToScale(double v, double scale)
{
    const double r = (v * scale) * kGridRoundNudge;
    if (!(std::fabs(r) < 4503599627370496.0))
        return v;
    const double k = std::trunc(r + (r < 0 ? -0.5 : 0.5));
    return k == 0 ? 0.0 : k / scale;
}

inline double RoundToPlaces(double v, int decimals)
{
    return RoundToScale(v, std::pow(10.0, decimals));
}

} // namespace tavro
