#include "tavro/platform/numbertext.h"

#include <QLocale>
#include <algorithm>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace tavro {

namespace {

// A run of digits (a sign may lead) read as a whole number within range.
bool partWithin(const QString &digits, const std::pair<qint64, qint64> &range)
{
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    return ok && v >= range.first && v <= range.second;
}

} // namespace

std::optional<double> numberFromText(const QString &text, const NumberTextRules &rules)
{
    // Captures: 1 sign and whole digits, 2 fraction digits (after a point), 3 exponent.
    static const QRegularExpression full(QStringLiteral("^\\s*([-+]?[0-9]*)(?:\\.([0-9]*))?([eE][-+]?[0-9]+)?\\s*$"));
    const QRegularExpressionMatch m = full.match(text);
    if (!m.hasMatch()) {
        if (!rules.systemLocale)
            return std::nullopt;
        bool ok = false;
        const double v = QLocale::system().toDouble(text.trimmed(), &ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    const QString whole = m.captured(1);
    const bool hasPoint = m.capturedStart(2) >= 0;
    const QString fraction = m.captured(2);
    const bool wholeDigits = whole.size() > (whole.startsWith(QLatin1Char('+')) || whole.startsWith(QLatin1Char('-')) ? 1 : 0);
    if (!wholeDigits && fraction.isEmpty())
        return std::nullopt;  // a sign or a point alone
    if (!rules.bareFraction && (!wholeDigits || (hasPoint && fraction.isEmpty())))
        return std::nullopt;
    if (!rules.exponent && m.capturedStart(3) >= 0)
        return std::nullopt;
    if (rules.partRange && (!partWithin(whole, *rules.partRange) || (hasPoint && !partWithin(fraction, *rules.partRange))))
        return std::nullopt;
    // The value in the C notation, whatever the program's locale.
    const bool negative = whole.startsWith(QLatin1Char('-'));
    const QString digits = wholeDigits ? whole.mid(whole.startsWith(QLatin1Char('+')) || negative ? 1 : 0) : QStringLiteral("0");
    const QByteArray plain = ((negative ? QStringLiteral("-") : QString()) + digits + QLatin1Char('.')
                              + (fraction.isEmpty() ? QStringLiteral("0") : fraction) + m.captured(3))
                                 .toLatin1();
    double v = 0;
    const auto [end, error] = std::from_chars(plain.constData(), plain.constData() + plain.size(), v);
    if (error == std::errc::result_out_of_range) {
        // Still a number: too large reads as infinite, too small as zero.
        const bool tiny = m.captured(3).contains(QLatin1Char('-'));
        v = tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    } else if (error != std::errc() || end != plain.constData() + plain.size()) {
        return std::nullopt;
    }
    return v;
}

QString numberToText(double v)
{
    if (!std::isfinite(v))
        return QString::number(v);
    // Ten decimals, but no more digits than a double holds (16 significant): 3172362.1 is not
    // shown as 3172362.1000000001.
    const double magnitude = std::fabs(v);
    const int whole = magnitude < 1 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    QString s = QString::number(v, 'f', std::clamp(16 - whole, 0, 10));
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString roundedNumberText(double v, int decimals)
{
    if (!std::isfinite(v))
        return QString::number(v);
    decimals = std::max(decimals, 0);
    const QString text = numberToText(std::fabs(v));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString digits = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    digits += fraction.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    if (fraction.size() > decimals && fraction.at(decimals) >= QLatin1Char('5')) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits.at(i) == QLatin1Char('9'); --i)
            digits[i] = QLatin1Char('0');
        if (i >= 0)
            digits[i] = QChar(digits.at(i).unicode() + 1);
        else
            digits.prepend(QLatin1Char('1'));
    }
    const qsizetype wholeDigits = digits.size() - decimals;
    QString out = digits.left(wholeDigits);
    if (decimals > 0)
        out += QLatin1Char('.') + digits.mid(wholeDigits);
    const bool nothing = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    return v < 0 && !nothing ? QLatin1Char('-') + out : out;
}

QString numberToTextSql(const QString &expr)
{
    // n: the magnitude in units of 1e-10, at the decimals numberToText keeps (fewer from a
    // million up). Integer division and modulo, SUBSTR and RTRIM read the same on both engines;
    // ROUND with one argument rounds the double itself on both.
    const QString n = QStringLiteral("(CASE WHEN ABS(%1)>=100000000 THEN CAST(ROUND(ABS(%1)*10000000) AS BIGINT)*1000 "
                                     "WHEN ABS(%1)>=10000000 THEN CAST(ROUND(ABS(%1)*100000000) AS BIGINT)*100 "
                                     "WHEN ABS(%1)>=1000000 THEN CAST(ROUND(ABS(%1)*1000000000) AS BIGINT)*10 "
                                     "ELSE CAST(ROUND(ABS(%1)*10000000000) AS BIGINT) END)")
                          .arg(expr);
    return QStringLiteral("CASE WHEN (%1) IS NULL THEN NULL ELSE CASE WHEN (%1)<0 AND %2<>0 THEN '-' ELSE '' END "
                          "|| CAST(%2/10000000000 AS TEXT) || CASE WHEN %2 % 10000000000=0 THEN '' "
                          "ELSE '.' || RTRIM(SUBSTR(CAST(10000000000+%2 % 10000000000 AS TEXT),2),'0') END END")
        .arg(expr, n);
}

} // namespace tavro
