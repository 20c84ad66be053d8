/*
 * Checks helpers that write numbers in Chinese capital numerals, find the first and last day of a
 * week, month or year, recognise integer texts and make pinyin codes. The first three groups are
 * driven by tables: a row holds input and expected result, a loop runs it, and the failure text
 * names the row. The pinyin tests use a fixture instead, because they change the login state and
 * the installed converter and must put both back.
 */
#include "tavro/core/loginstate.h"
#include "tavro/core/textdate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavro;
using namespace tavro::core;

namespace {

// ---------------------------------------------------------------------------- capitals

struct CapitalsCase {
    // 0 selects the money form with 元, 角 and 分, and 1 the plain form, which reads the decimals
    // digit by digit after 点.
    int mode;
    double value;
    const char *expected;
};

// A run of zeros inside a number is read as one 零, so 1005 gives 壹仟零伍元整. A leading ten drops its
// one, as in 拾元整, but 115 keeps it as 壹佰壹拾伍. 整 appears only when no 角 or 分 follows. The money form
// rounds first, so 9.999 becomes 拾元整 and -0.004 loses its sign, while the plain form keeps the
// sign of -0.001 and all its decimals.
const CapitalsCase kCapitals[] = {
    // money form
    {0, 1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
    {0, 0.5, "伍角"},
    {0, 0.05, "伍分"},
    {0, 0, "零元整"},
    {0, -12, "负拾贰元整"},
    {0, -100.05, "负壹佰元零伍分"},
    {0, 1.5, "壹元伍角"},
    {0, 20.4, "贰拾元肆角"},
    {0, 100.05, "壹佰元零伍分"},
    {0, 10, "拾元整"},
    {0, 100, "壹佰元整"},
    {0, 115, "壹佰壹拾伍元整"},
    {0, 1000, "壹仟元整"},
    {0, 1005, "壹仟零伍元整"},
    {0, 1010, "壹仟零壹拾元整"},
    {0, 11000, "壹万壹仟元整"},
    {0, 10500, "壹万零伍佰元整"},
    {0, 100000000, "壹亿元整"},
    {0, 110000000, "壹亿壹仟万元整"},
    {0, 100001234, "壹亿零壹仟贰佰叁拾肆元整"},
    {0, 100000999, "壹亿零玖佰玖拾玖元整"},
    {0, 100050000, "壹亿零伍万元整"},
    {0, 1200000000, "拾贰亿元整"},
    {0, 123456789, "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元整"},
    {0, 1e12, "壹万亿元整"},
    {0, 1e15, "壹仟万亿元整"},
    // rounded to cents, half up on the decimal text (12.345 is 12.3449999... in binary)
    {0, 12.346, "拾贰元叁角伍分"},
    {0, 12.345, "拾贰元叁角伍分"},
    {0, 9.999, "拾元整"},
    {0, 0.1 + 0.2, "叁角"},
    // cents as the amount's field shows them: the digits as written, halves away from zero
    {0, 395.325, "叁佰玖拾伍元叁角叁分"},
    {0, 14.25495, "拾肆元贰角伍分"},
    {0, 150 + 122.2 + 10.625 + 75 + 37.5, "叁佰玖拾伍元叁角叁分"},
    {0, -0.004, "零元整"},
    // plain-number form
    {1, 3.14, "叁点壹肆"},
    {1, 0, "零"},
    {1, 10, "拾"},
    {1, 100.5, "壹佰点伍"},
    {1, 12.346, "拾贰点叁肆陆"},
    {1, -0.001, "负零点零零壹"},
    {1, 0.00001, "零点零零零零壹"},
    {1, 10500, "壹万零伍佰"},
};

TEST(ChineseCapitals, CaseTable)
{
    for (const CapitalsCase &c : kCapitals) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
        EXPECT_EQ(NumberToChineseCapitals(c.mode, c.value), QString::fromUtf8(c.expected));
        // AmountToChinese must agree with mode 0 on each money row, so a change to either function
        // shows up here.
        if (c.mode == 0)
            EXPECT_EQ(AmountToChinese(c.value), QString::fromUtf8(c.expected));
    }
}

TEST(ChineseCapitals, NonFiniteValuesGiveNoText)
{
    // QString equality treats null and empty alike, so either result passes.
    EXPECT_EQ(AmountToChinese(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(NumberToChineseCapitals(1, std::numeric_limits<double>::infinity()), QString());
}

// ---------------------------------------------------------------------------- period bounds

using PeriodFn = QDateTime (*)(int, const QDateTime &);

// The six period functions share one signature, so a row can hold a pointer to the one it tests
// together with the offset n.
struct PeriodCase {
    const char *name;
    PeriodFn fn;
    int n;
    const char *date;
    const char *expected;
};

// Weeks run from Sunday to Saturday: the Wednesday 2024-04-17 lies between the 14th and the 20th,
// and offset -1 moves the first day seven days back to the 7th. Month offsets count calendar
// months whatever the day, so March 31 with -1 lands in February, and January 2024 with -14 in
// November 2022.
const PeriodCase kPeriods[] = {
    // 2024-04-17 is a Wednesday; week bounds keep the time of day
    {"week first", FirstDayOfWeekOffset, 0, "2024-04-17 10:30:15", "2024-04-14 10:30:15"},
    {"week last", LastDayOfWeekOffset, 0, "2024-04-17 10:30:15", "2024-04-20 10:30:15"},
    {"week first -1", FirstDayOfWeekOffset, -1, "2024-04-17 10:30:15", "2024-04-07 10:30:15"},
    {"week last +1", LastDayOfWeekOffset, 1, "2024-04-17 10:30:15", "2024-04-27 10:30:15"},
    {"week first of a Sunday", FirstDayOfWeekOffset, 0, "2024-04-14 08:00:00", "2024-04-14 08:00:00"},
    {"week last of a Sunday", LastDayOfWeekOffset, 0, "2024-04-14 08:00:00", "2024-04-20 08:00:00"},
    {"week first of a Saturday", FirstDayOfWeekOffset, 0, "2024-04-20 23:59:59", "2024-04-14 23:59:59"},
    {"week over the new year", FirstDayOfWeekOffset, 0, "2025-01-01 00:00:00", "2024-12-29 00:00:00"},
    // month and year bounds are at midnight
    {"month first -1", FirstDayOfMonthOffset, -1, "2024-03-31 15:00:00", "2024-02-01 00:00:00"},
    {"month last -1 (leap February)", LastDayOfMonthOffset, -1, "2024-03-31 15:00:00", "2024-02-29 00:00:00"},
    {"month last", LastDayOfMonthOffset, 0, "2023-02-10 09:00:00", "2023-02-28 00:00:00"},
    {"month first +1 over the year", FirstDayOfMonthOffset, 1, "2024-12-15 09:00:00", "2025-01-01 00:00:00"},
    {"month first -13", FirstDayOfMonthOffset, -13, "2024-01-10 09:00:00", "2022-12-01 00:00:00"},
    {"month last -14", LastDayOfMonthOffset, -14, "2024-01-10 09:00:00", "2022-11-30 00:00:00"},
    {"year last -1", LastDayOfYearOffset, -1, "2024-04-15 12:00:00", "2023-12-31 00:00:00"},
    {"year first", FirstDayOfYearOffset, 0, "2024-04-15 12:00:00", "2024-01-01 00:00:00"},
    {"year first +1", FirstDayOfYearOffset, 1, "2024-04-15 12:00:00", "2025-01-01 00:00:00"},
};

// Input and expected text both pass through here, so the comparison is between local times of the
// same format.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TEST(PeriodBounds, CaseTable)
{
    for (const PeriodCase &c : kPeriods) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fn(c.n, at(c.date)), at(c.expected));
    }
}

TEST(PeriodBounds, InvalidDateGivesInvalidResult)
{
    // An invalid date has to stay invalid through all six functions instead of turning into some
    // real day.
    for (PeriodFn fn : {FirstDayOfMonthOffset, LastDayOfMonthOffset, FirstDayOfWeekOffset, LastDayOfWeekOffset,
                        FirstDayOfYearOffset, LastDayOfYearOffset})
        EXPECT_FALSE(fn(0, QDateTime()).isValid());
}

// ---------------------------------------------------------------------------- integer check

TEST(IsIntegerCheck, CaseTable)
{
    // The accepted range is that of a signed 32-bit int, for hexadecimal too: 0x7fffffff is
    // 2147483647 and passes, 0x80000000 is one more and fails. Leading spaces are allowed and
    // trailing ones are not; a bare sign or prefix and full-width digits are refused.
    const struct {
        const char *text;
        bool expected;
    } cases[] = {
        {"123", true},         {"-2147483648", true}, {"2147483647", true}, {"2147483648", false},
        {"-2147483649", false}, {"+5", true},          {"  12", true},       {"12 ", false},
        {"", false},            {"-", false},          {"12a", false},       {"1.0", false},
        {"1e3", false},         {"$1F", true},         {"0x7fffffff", true}, {"0x80000000", false},
        {"0x", false},          {"１２", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsInteger(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// ---------------------------------------------------------------------------- pinyin switch

class PinyinSwitch : public testing::Test {
protected:
    void SetUp() override
    {
        m_flag = Login().OrganPinyinFlag;
        // Setting a converter returns the one it replaces, which is kept for TearDown. The lambda
        // captures this fixture, so it must not stay installed after the fixture is gone.
        m_previous = setPinyinConverter([this](const QString &text, int flags, int maxLength) {
            // The arguments are recorded as one text, so a test can check the call and also that
            // no call was made.
            calls.append(QStringLiteral("%1|%2|%3").arg(text).arg(flags).arg(maxLength));
            return QStringLiteral("FZ");
        });
    }
    void TearDown() override
    {
        Login().OrganPinyinFlag = m_flag;
        setPinyinConverter(std::move(m_previous));
    }

    QStringList calls;

private:
    int m_flag = 0;
    PinyinConverter m_previous;
};

TEST_F(PinyinSwitch, ConvertsOnlyWhenTheOrganisationSwitchedCodesOn)
{
    // With the flag at 0 the caller's code stays and the converter is not even called.
    Login().OrganPinyinFlag = 0;
    QString code = QStringLiteral("OLD");
    MakePinyinCode(QStringLiteral("服装"), 2, code);
    EXPECT_EQ(code, QStringLiteral("OLD"));
    EXPECT_TRUE(calls.isEmpty());

    Login().OrganPinyinFlag = 2;
    MakePinyinCode(QStringLiteral("服装"), 2, code);
    EXPECT_EQ(code, QStringLiteral("FZ"));
    // The 255 is a maximum length that MakePinyinCode adds itself; the caller does not pass one.
    EXPECT_EQ(calls, QStringList{QStringLiteral("服装|2|255")});
}

TEST_F(PinyinSwitch, WithoutConverterTheCodeStays)
{
    // Removes the fixture's converter while the flag is on, so only the missing converter can keep
    // the old code. TearDown still restores the one that was installed before.
    setPinyinConverter({});
    Login().OrganPinyinFlag = 1;
    QString code = QStringLiteral("OLD");
    MakePinyinCode(QStringLiteral("服装"), 1, code);
    EXPECT_EQ(code, QStringLiteral("OLD"));
}

} // namespace
