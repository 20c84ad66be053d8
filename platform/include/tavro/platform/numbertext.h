#pragma once

// The one reading of numbers typed as text: SQL's IsNumeric on both engines, the query
// conditions and the grid's inputs ask here, each with its own rules.

#include <QString>
#include <optional>
#include <utility>

namespace tavro {

struct NumberTextRules {
    bool exponent = true;       // "1e5", "2.5E-3"
    bool bareFraction = true;   // ".5" and "5."
    bool systemLocale = false;  // also the system's own notation (its decimal and group separators)
    // Each run of digits (the whole part with its sign, then the fraction's digits) read as a
    // whole number lies within [first, second]; no limit when empty.
    std::optional<std::pair<qint64, qint64>> partRange;
};

// Blanks around the number are allowed; a sign may lead; digits are ASCII. Without systemLocale
// the text is what PostgreSQL's isnumeric() accepts: ^\s*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?\s*$
// (no "inf", "nan" or hexadecimal). The value, or nothing when the text is no number.
std::optional<double> numberFromText(const QString &text, const NumberTextRules &rules = {});
inline bool isNumberText(const QString &text, const NumberTextRules &rules = {})
{
    return numberFromText(text, rules).has_value();
}

// The shortest plain text of a number: no exponent, no trailing zeros, rounding noise of binary
// fractions (0.1 + 0.2) gone, "-0" as "0". At most ten decimals and 16 significant digits, the
// most a double holds. Grids, prints, messages and unit texts show numbers so.
QString numberToText(double v);

// The text of v with exactly `decimals` decimals: numberToText's digits rounded half away from
// zero, so a figure reads as written and not as its binary double (395.325 is held as
// 395.32499999999998863 and reads "395.33", 10.625 "10.63", 14.25495 "14.25"); a value that
// rounds to nothing has no sign. Every figure shown at fewer places than it holds takes its
// digits from here: grid cells and footers, printed fields, the capital form of an amount.
QString roundedNumberText(double v, int decimals);

// The same text worked out by SQL on both engines for the value of the expression expr (NULL
// for NULL), for rows a statement makes without passing through C++. The value is rounded once
// to numberToText's decimals as a whole number of 1e-10 (|value| below 9e8), so it agrees with
// numberToText but where the last decimal's next digit is a tie.
QString numberToTextSql(const QString &expr);

} // namespace tavro
