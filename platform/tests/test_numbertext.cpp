#include "tavro/platform/numbertext.h"

#include <gtest/gtest.h>
#include <climits>
#include <cmath>

using namespace tavro;

namespace {

TEST(NumberText, TheDefaultRulesAreThoseOfSqlIsNumeric)
{
    const struct {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        {"12", 12},         {" 12.5 ", 12.5},   {"-3", -3},       {"+3", 3},        {".5", 0.5},
        {"5.", 5},          {"-.5e-3", -0.0005}, {"2E3", 2000},   {"\t7\n", 7},     {"0009", 9},
        {"", {}},           {" ", {}},          {"+", {}},        {".", {}},        {"-.", {}},
        {"1e", {}},         {"e5", {}},         {"1.2.3", {}},    {"1 2", {}},      {"12a", {}},
        {"inf", {}},        {"nan", {}},        {"0x10", {}},     {"$10", {}},      {"1,5", {}},
        {"１２", {}},        {"1'--", {}},
    };
    for (const auto &c : cases) {
        const std::optional<double> n = numberFromText(QString::fromUtf8(c.text));
        ASSERT_EQ(n.has_value(), c.value.has_value()) << c.text;
        if (n)
            EXPECT_DOUBLE_EQ(*n, *c.value) << c.text;
    }
    // Beyond a double's range it is still a number.
    EXPECT_TRUE(std::isinf(*numberFromText(QStringLiteral("1e400"))));
    EXPECT_EQ(*numberFromText(QStringLiteral("1e-400")), 0.0);
}

TEST(NumberText, StricterRulesAreOptions)
{
    NumberTextRules plain;
    plain.exponent = false;
    plain.bareFraction = false;
    const struct {
        const char *text;
        bool number;
    } cases[] = {{"12.5", true}, {"1e5", false}, {".5", false}, {"5.", false}, {"-0.5", true}};
    for (const auto &c : cases)
        EXPECT_EQ(isNumberText(QString::fromUtf8(c.text), plain), c.number) << c.text;

    NumberTextRules ranged = plain;
    ranged.partRange = std::pair<qint64, qint64>{-99, INT_MAX};
    EXPECT_TRUE(isNumberText(QStringLiteral("-99.2147483647"), ranged));
    EXPECT_FALSE(isNumberText(QStringLiteral("-100"), ranged));
    EXPECT_FALSE(isNumberText(QStringLiteral("1.2147483648"), ranged));
}

} // namespace

// A number is shown to ten decimals, never past the digits a double holds: no binary noise at
// any size, every digit of a typed figure.
TEST(NumberText, ShowsNoMoreDigitsThanADoubleHolds)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0.1 + 0.2, "0.3"},           {-0.0, "0"},
        {1e-10, "0.0000000001"},      {4e-11, "0"},
        {123456.0833333333, "123456.0833333333"},
        {3172362.1, "3172362.1"},     {10414.1 + 3172362.1 - 10414.1, "3172362.1"},
        {1234567.123456789, "1234567.123456789"},
        {-98765432.12345678, "-98765432.12345678"},
        {123456789012345678.0, "123456789012345680"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(numberToText(c.value), QString::fromLatin1(c.text)) << c.text;
}

// A figure shown at fewer places reads as written: its decimal digits round half away from zero,
// not the binary double (395.325 is held a hair below, 10.625 exactly), and what rounds to nothing
// has no sign.
TEST(NumberText, RoundedTextRoundsTheDigitsAsWritten)
{
    const struct {
        double value;
        int decimals;
        const char *text;
    } cases[] = {
        {395.325, 2, "395.33"},   {150 + 122.2 + 10.625 + 75 + 37.5, 2, "395.33"}, {10.625, 2, "10.63"},
        {14.25495, 2, "14.25"},   {14.255, 2, "14.26"},    {1.23499999, 2, "1.23"},   {-2.675, 2, "-2.68"},
        {99.995, 2, "100.00"},    {-0.004, 2, "0.00"},     {0.1 + 0.2, 4, "0.3000"},  {72518.99999999983, 2, "72519.00"},
        {1e-10, 2, "0.00"},       {7, 0, "7"},             {2.5, 0, "3"},            {41.84955, 2, "41.85"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(roundedNumberText(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value << " at " << c.decimals;
}
