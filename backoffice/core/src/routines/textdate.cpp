/*
 * Works out period bounds, writes numbers in Chinese capitals, tests whether text is a 32-bit
 * integer and makes pinyin codes. For capitals the value first becomes decimal text; its integer
 * part is then spelled in groups of four digits and the fraction digit by digit. The date
 * functions move a given date by n periods and return an invalid date for an invalid one. Pinyin
 * codes need a converter installed beforehand through setPinyinConverter.
 */
#include "tavro/core/textdate.h"

#include "tavro/core/loginstate.h"
#include "tavro/platform/numbertext.h"

#include <cmath>
#include <utility>

namespace tavro::core {

// ============================================================================ period bounds

namespace {

QDateTime atMidnight(const QDateTime &date, QDate day)
{
    if (!date.isValid())
        return {};
    // Changing a copy keeps the time zone setting of the given date.
    QDateTime r = date;
    r.setDate(day);
    r.setTime(QTime(0, 0));
    return r;
}

QDate firstOfMonth(int n, const QDateTime &date)
{
    const QDate d = date.date();
    // The move starts from day 1, which every month has: 31 January 2024 with n = 1 becomes 1
    // January and then 1 February.
    return QDate(d.year(), d.month(), 1).addMonths(n);
}

// The Sunday on or before the date, moved by n weeks (Qt numbers Monday 1 .. Sunday 7).
QDateTime weekStart(int n, const QDateTime &date)
{
    if (!date.isValid())
        return {};
    QDateTime r = date;
    // The remainder by 7 turns Sunday's 7 into 0, so a Sunday stays where it is and a Wednesday
    // goes back 3 days. The time of day is kept, unlike in the month and year functions.
    r.setDate(date.date().addDays(-(date.date().dayOfWeek() % 7) + 7 * qint64(n)));
    return r;
}

} // namespace

QDateTime FirstDayOfMonthOffset(int n, const QDateTime &date)
{
    return atMidnight(date, firstOfMonth(n, date));
}

QDateTime LastDayOfMonthOffset(int n, const QDateTime &date)
{
    const QDate first = firstOfMonth(n, date);
    // For 31 January 2024 and n = 1, first is 1 February, whose month has 29 days, giving 29
    // February.
    return atMidnight(date, QDate(first.year(), first.month(), first.daysInMonth()));
}

QDateTime FirstDayOfWeekOffset(int n, const QDateTime &date)
{
    return weekStart(n, date);
}

// The Saturday that ends the week begun by weekStart.
QDateTime LastDayOfWeekOffset(int n, const QDateTime &date)
{
    const QDateTime start = weekStart(n, date);
    return start.isValid() ? start.addDays(6) : start;
}

QDateTime FirstDayOfYearOffset(int n, const QDateTime &date)
{
    return atMidnight(date, QDate(date.date().year() + n, 1, 1));
}

QDateTime LastDayOfYearOffset(int n, const QDateTime &date)
{
    return atMidnight(date, QDate(date.date().year() + n, 12, 31));
}

// ============================================================================ capitals

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

QString digitCapital(QChar c)
{
    // The character must be one of '0' to '9', as it is turned directly into an index.
    return kDigits.at(c.unicode() - '0');
}

bool allZero(QStringView digits)
{
    for (QChar c : digits)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// The digits without leading zeros ("0" when nothing else is left).
QStringView withoutLeadingZeros(QStringView digits)
{
    // The last digit is never removed: "0050" gives "50" and "0000" gives "0".
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits.at(i) == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

// The value's decimal text at 15 significant digits, without exponent and trailing zeros.
QString decimalText(double v)
{
    // The value must not be negative, since the first character is taken as a digit. For 1234.5
    // the text is 1.23450000000000e+03: digits is 123450000000000 and intLen 4, giving "1234.5"
    // once the zeros are cut. For 0.05 intLen is -1, so one zero goes between "0." and the digits.
    const QString e = QString::number(v, 'e', 14);  // d.dddddddddddddde±XX
    const qsizetype at = e.indexOf(QLatin1Char('e'));
    const QString digits = e.left(1) + e.mid(2, at - 2);
    const int intLen = e.mid(at + 1).toInt() + 1;
    QString text;
    if (intLen <= 0)
        text = QStringLiteral("0.") + QString(-intLen, QLatin1Char('0')) + digits;
    else if (intLen >= digits.size())
        text = digits + QString(intLen - digits.size(), QLatin1Char('0'));
    else
        text = digits.left(intLen) + QLatin1Char('.') + digits.mid(intLen);
    // Zeros are cut only behind a decimal point; otherwise 100 would become 1.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// One group of 1 to 4 digits (not all zero).
QString smallGroup(QStringView digits)
{
    // Padding to four places gives each digit a fixed unit. "1005" becomes 壹仟零伍 with a single 零,
    // because the tens place adds one only after hundreds that are not zero.
    const QString padded = QString(4 - digits.size(), QLatin1Char('0')) + digits.toString();
    const QChar d1 = padded.at(0), d2 = padded.at(1), d3 = padded.at(2), d4 = padded.at(3);
    const QChar zero = QLatin1Char('0');
    const QString z = QStringLiteral("零");
    const QString thousands = d1 != zero ? digitCapital(d1) + QStringLiteral("仟") : QString();
    const QString hundreds = d2 != zero ? digitCapital(d2) + QStringLiteral("佰") : (d1 != zero ? z : QString());
    QString tens;
    // A leading ten drops its 壹: "15" is 拾伍, but "115" is 壹佰壹拾伍.
    if (d3 != zero)
        tens = (d1 == zero && d2 == zero && d3 == QLatin1Char('1')) ? QStringLiteral("拾") : digitCapital(d3) + QStringLiteral("拾");
    else if (d2 != zero)
        tens = z;
    const QString units = d4 != zero ? digitCapital(d4) : QString();
    if (d2 == zero && d3 == zero && d4 == zero)
        return thousands;
    if (d3 == zero && d4 == zero)
        return thousands + hundreds;
    return thousands + hundreds + tens + units;
}

// The plain form of an integer given by its digits (no leading zeros, or "0").
QString plainInteger(QStringView digits)
{
    // Splits the digits from the right into the last four (c), the four of 万 before them (b) and
    // the rest, which is spelled by recursion. "100050" gives 拾万零伍拾: the last group "0050" starts
    // with a zero, so 零 goes in front of 伍拾.
    if (allZero(digits))
        return QStringLiteral("零");
    const qsizetype n = digits.size();
    if (n <= 4)
        return smallGroup(digits);
    const QStringView c = digits.right(4);
    QString h;
    if (n > 8) {
        const QStringView b = digits.mid(n - 8, 4);
        h = plainInteger(digits.left(n - 8)) + QStringLiteral("亿");
        // When the 万 group is empty, 零 is added here only if the last group does not start with a
        // zero itself: 100005000 is 壹亿零伍仟. For 100000005 the last step adds it, giving 壹亿零伍, so it
        // never appears twice.
        if (!allZero(b))
            h += (b.at(0) == QLatin1Char('0') ? QStringLiteral("零") : QString()) + plainInteger(withoutLeadingZeros(b))
                 + QStringLiteral("万");
        else if (c.at(0) != QLatin1Char('0'))
            h += QStringLiteral("零");
    } else {
        h = plainInteger(digits.left(n - 4)) + QStringLiteral("万");
    }
    if (!allZero(c))
        h += (c.at(0) == QLatin1Char('0') ? QStringLiteral("零") : QString()) + plainInteger(withoutLeadingZeros(c));
    return h;
}

} // namespace

// Mode 0 writes money in 元, 角 and 分; any other mode writes a plain number with 点, so 12.05 becomes
// 拾贰点零伍. Infinite values and NaN give an empty string.
QString NumberToChineseCapitals(int mode, double value)
{
    if (!std::isfinite(value))
        return {};
    const bool money = mode == 0;
    const bool negative = value < 0;
    // Money in cents as every figure reads (roundedNumberText), so the capital line says what the
    // amount's field shows.
    const QString text = money ? roundedNumberText(std::fabs(value), 2) : decimalText(std::fabs(value));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString integer = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    if (allZero(fraction))
        fraction.clear();
    // A value that rounds to nothing has no sign: -0.001 is 零元整, not 负零元整.
    const QString sign = negative && !(allZero(integer) && fraction.isEmpty()) ? QStringLiteral("负") : QString();

    const QString h = plainInteger(integer);
    const QString zero = QStringLiteral("零");
    if (!money) {
        if (fraction.isEmpty())
            return sign + h;
        QString l;
        for (QChar c : fraction)
            l += digitCapital(c);
        return sign + h + QStringLiteral("点") + l;
    }
    if (fraction.isEmpty())
        return sign + h + QStringLiteral("元整");
    if (fraction.size() == 1)
        fraction += QLatin1Char('0');
    // At least one of the two digits is not zero here, as a fraction of zeros was cleared above.
    // 1.05 gives 壹元零伍分; for 0.05 both the 元 part and the 零 are left out, giving 伍分.
    const QChar tenth = fraction.at(0), hundredth = fraction.at(1);
    QString l;
    if (tenth != QLatin1Char('0'))
        l = digitCapital(tenth) + QStringLiteral("角");
    else if (h != zero)
        l = zero;
    if (hundredth != QLatin1Char('0'))
        l += digitCapital(hundredth) + QStringLiteral("分");
    return h == zero ? sign + l : sign + h + QStringLiteral("元") + l;
}

QString AmountToChinese(double amount)
{
    return NumberToChineseCapitals(0, amount);
}

// ============================================================================ text checks

namespace {

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

// Accepts leading blanks or tabs, one sign, an optional "$" or "0x" for hexadecimal, then digits
// up to the end of the text. Blanks after the digits, or a prefix with no digits, make it false.
bool IsInteger(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    int base = 10;
    if (i < n && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return false;
    // The negative range reaches one further: "-2147483648" is accepted and "2147483648" is not.
    // The same limits hold for hexadecimal, so "$80000000" is refused.
    const qint64 limit = negative ? qint64(1) << 31 : (qint64(1) << 31) - 1;
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(text.at(i), base);
        if (digit < 0)
            return false;
        magnitude = magnitude * base + digit;
        // Testing after each digit keeps the magnitude small enough that the next multiplication
        // cannot overflow, however long the text is.
        if (magnitude > limit)
            return false;
    }
    return true;
}

// ============================================================================ pinyin codes

namespace {

PinyinConverter &currentConverter()
{
    // Starts out empty; until a converter is installed MakePinyinCode does nothing.
    static PinyinConverter converter;
    return converter;
}

} // namespace

PinyinConverter setPinyinConverter(PinyinConverter converter)
{
    return std::exchange(currentConverter(), std::move(converter));
}

void MakePinyinCode(const QString &text, int flags, QString &code)
{
    // On this path the caller's code keeps its old value; it is not cleared.
    if (Login().OrganPinyinFlag == 0 || !currentConverter())
        return;
    code = currentConverter()(text, flags, 255);
}

} // namespace tavro::core
