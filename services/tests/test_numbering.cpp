#include "tavro/services/numbering.h"

#include <gtest/gtest.h>
#include <QSet>

using namespace tavro::services;

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(BillNumberFormat, SequentialPadsToTheLengthAndNeverTruncates)
{
    const struct {
        const char *organ;
        const char *preNo;
        qint64 counter;
        int length;
        const char *number;
    } cases[] = {
        {"1111", "XS", 42, 5, "1111XS00042"},
        {"1111", "JH", 1, 4, "1111JH0001"},
        {"1111", "JH", 12346, 4, "1111JH12346"},  // longer than the length: used unpadded
        {"", "", 7, 0, "7"},
        {"0111", "", 9, 3, "0111009"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatSequentialBillNumber(qs(c.organ), qs(c.preNo), c.counter, c.length), qs(c.number)) << c.number;
}

TEST(BillNumberFormat, DailyLinesPastFourDigitsStayUniqueAndShort)
{
    const QDate day(2024, 3, 15);
    const struct {
        const char *preNo;
        qint64 line;
        const char *number;
    } cases[] = {
        {"XS", 7, "XS20240315-0007"},
        {"XS", 9999, "XS20240315-9999"},
        {"XS", 10000, "XS20240315-10000"},      // 16 characters: the prefix fits
        {"XSD", 10000, "XSD20240315-10000"},    // exactly 17
        {"XSDD", 10000, "XSD20240315-10000"},   // the prefix gives way
        {"XS", 1234567, "X20240315-1234567"},
        {"XS", 12345678, "20240315-12345678"},
        {"XS", 2147483647, "20240315-2147483647"},  // never cut below the date and line
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatDailyBillNumber(qs(c.preNo), day, c.line), qs(c.number)) << c.number;
    // The same kind never repeats a number within a day, however long the line gets.
    QSet<QString> seen;
    for (qint64 line : {1LL, 999LL, 1000LL, 9999LL, 10000LL, 10001LL, 99999LL, 100000LL, 1000000LL}) {
        const QString n = formatDailyBillNumber(QStringLiteral("XSDD"), day, line);
        EXPECT_FALSE(seen.contains(n)) << line;
        EXPECT_LE(n.size(), 20) << line;
        seen.insert(n);
    }
}

} // namespace
