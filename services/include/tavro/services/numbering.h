#pragma once

#include <QDate>
#include <QString>

namespace tavro::services {

// Number formats, without any database.
// Sequential: OrganCode + PreNo + counter zero-padded to length (a longer counter is used unpadded).
QString formatSequentialBillNumber(const QString &organCode, const QString &preNo, qint64 counter, int length);
// Daily: PreNo + "YYYYMMDD" + "-" + line in four digits. Past 9999 lines the line is written in
// full and PreNo is cut so that the number stays within 17 characters (the date, "-" and line are
// never cut, so numbers stay unique per kind and within the 20 characters of document numbers).
QString formatDailyBillNumber(const QString &preNo, const QDate &day, qint64 line);

} // namespace tavro::services
