#include "tavro/services/numbering.h"

namespace tavro::services {

namespace {

// Daily numbers with a line of five or more digits are held to this many characters.
constexpr int kLongDailyNumberLength = 17;

QString zeroPadded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString formatSequentialBillNumber(const QString &organCode, const QString &preNo, qint64 counter, int length)
{
    return organCode + preNo + zeroPadded(counter, qMax(length, 0));
}

QString formatDailyBillNumber(const QString &preNo, const QDate &day, qint64 line)
{
    const QString date = day.toString(QStringLiteral("yyyyMMdd"));
    if (line <= 9999)
        return preNo + date + QLatin1Char('-') + zeroPadded(line, 4);
    // Only the prefix gives way: the date, "-" and the full line keep the number unique per kind.
    const QString tail = date + QLatin1Char('-') + QString::number(line);
    return preNo.left(qMax(0, kLongDailyNumberLength - int(tail.size()))) + tail;
}

} // namespace tavro::services
