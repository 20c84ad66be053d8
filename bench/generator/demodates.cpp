#include "demodates.h"

#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"

#include <algorithm>

namespace tavro::bench {

QDateTime latestDocumentDate(Connection &c)
{
    QDateTime latest;
    for (const auto &[table, column] : db::documentDateColumns(c)) {
        if (column.compare(QLatin1String("OrderDate"), Qt::CaseInsensitive) != 0)
            continue;
        const Dataset last = c.query(QStringLiteral("SELECT MAX(OrderDate) AS OrderDate FROM %1").arg(table));
        const QDateTime d = last.isEmpty() ? QDateTime() : last.toDateTime(QStringLiteral("OrderDate"));
        if (d.isValid() && (!latest.isValid() || d > latest))
            latest = d;
    }
    return latest;
}

DateSpreader::DateSpreader(Connection &c, const QDate &after, int days, int groups)
    : m_conn(c), m_after(after), m_days(qMax(1, days)), m_groups(qMax(1, groups))
{
    m_today = c.query(QStringLiteral("SELECT GetDate() AS D")).toDateTime(QStringLiteral("D")).date();
    for (const QDateTime &d : stampedToday())
        m_kept.insert(d);
}

QList<QDateTime> DateSpreader::stampedToday() const
{
    QSet<QDateTime> found;
    for (const auto &[table, column] : db::documentDateColumns(m_conn)) {
        // Compared here, not in SQL: the engines keep date texts and timestamps differently.
        Dataset values = m_conn.query(QStringLiteral("SELECT DISTINCT %1 AS D FROM %2 WHERE %1 IS NOT NULL").arg(column, table));
        for (int r = 0; r < values.rowCount(); ++r) {
            values.moveTo(r);
            const QDateTime d = values.toDateTime(QStringLiteral("D"));
            if (d.isValid() && d.date() == m_today && !m_kept.contains(d))
                found.insert(d);
        }
    }
    // Stamps to the day (approvals' dates) come after those to the second (the documents' own).
    QList<QDateTime> out(found.cbegin(), found.cend());
    std::sort(out.begin(), out.end(), [](const QDateTime &a, const QDateTime &b) {
        const bool dayA = a.time() == QTime(0, 0), dayB = b.time() == QTime(0, 0);
        return dayA != dayB ? dayB : a < b;
    });
    return out;
}

void DateSpreader::nextGroup()
{
    const QList<QDateTime> stamps = stampedToday();
    const int group = m_group++;
    if (stamps.isEmpty())
        return;
    // Group g opens on day g * days / groups after `after`, at 09:00 or later when the day is
    // shared; its stamps follow one another a minute apart.
    const qint64 day = qint64(group) * m_days / m_groups;
    const int sameDay = group - int((day * m_groups + m_days - 1) / m_days);
    const QDateTime start(m_after.addDays(day + 1), QTime(9, 0).addSecs(qMax(0, sameDay) * 3600));
    QMap<QDateTime, QDateTime> moves;
    for (int i = 0; i < stamps.size(); ++i)
        moves.insert(stamps[i], start.addSecs(i * 60));
    db::moveDocumentDates(m_conn, moves);
}

} // namespace tavro::bench
