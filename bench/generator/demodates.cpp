/*
 * Finds and rewrites document dates in an account set so that generated business reads as spread
 * over time. The table and column pairs of db::documentDateColumns drive most of the work. The
 * free functions look up latest dates and shift unapproved documents by whole days, while
 * DateSpreader collects the stamps of the server's current day and hands their new values to
 * db::moveDocumentDates. A spreader has to exist before documents are generated, since it tells
 * new stamps from old by what it found at construction.
 */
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

QDate latestOpenTillDay(Connection &c)
{
    const Dataset last = c.query(QStringLiteral("SELECT MAX(OrderDate) AS OrderDate FROM QTSaleOrder WHERE COALESCE(TotalFlag,0)=0"));
    return last.isEmpty() ? QDate() : last.toDateTime(QStringLiteral("OrderDate")).date();
}

void moveUnapprovedDocuments(Connection &c, const QDate &last)
{
    const QList<QPair<QString, QString>> columns = db::documentDateColumns(c);
    // The unapproved headers and their own dates.
    QSet<QString> numbers;
    QDate latest;
    // The first pass only collects: a table counts as a header table when it has both OrderDate
    // and CheckFlag, and a null CheckFlag reads as unapproved.
    for (const auto &[table, column] : columns) {
        if (column.compare(QLatin1String("OrderDate"), Qt::CaseInsensitive) != 0
            || !c.columnNames(table).contains(QStringLiteral("CheckFlag"), Qt::CaseInsensitive))
            continue;
        Dataset rows = c.query(QStringLiteral("SELECT OrderNo, OrderDate FROM %1 WHERE COALESCE(CheckFlag,0)=0 AND OrderDate IS NOT NULL").arg(table));
        for (int r = 0; r < rows.rowCount(); ++r) {
            rows.moveTo(r);
            numbers.insert(rows.text(QStringLiteral("OrderNo")));
            const QDate d = rows.toDateTime(QStringLiteral("OrderDate")).date();
            if (!latest.isValid() || d > latest)
                latest = d;
        }
    }
    if (!latest.isValid() || latest == last)
        return;
    // One offset serves all the documents, so the gaps between them stay: with the latest on 10
    // May and `last` on 15 May, a document of 3 May moves to 8 May.
    const qint64 days = latest.daysTo(last);
    Transaction t(c);
    for (const auto &[table, column] : columns) {
        if (!c.columnNames(table).contains(QStringLiteral("OrderNo"), Qt::CaseInsensitive))
            continue;
        // From the far end first, so that a moved value never meets one still to move.
        Dataset rows = c.query(QStringLiteral("SELECT DISTINCT OrderNo, %1 AS D FROM %2 WHERE %1 IS NOT NULL ORDER BY 2 %3")
                                   .arg(column, table, days > 0 ? QStringLiteral("DESC") : QStringLiteral("ASC")));
        // Rows are matched by their old value. With dates 1 and 4 May moved by 3 days, starting at
        // the 1st would make it a second 4th, and the next update would carry both to the 7th.
        Connection::Statement move(c, QStringLiteral("UPDATE %1 SET %2=? WHERE OrderNo=? AND %2=?").arg(table, column));
        for (int r = 0; r < rows.rowCount(); ++r) {
            rows.moveTo(r);
            if (!numbers.contains(rows.text(QStringLiteral("OrderNo"))))
                continue;
            const QDateTime from = rows.toDateTime(QStringLiteral("D"));
            move.exec(Params{from.addDays(days), rows.value(r, 0), rows.value(r, 1)});
        }
    }
    // A moved web-shop order's number names its new day.
    db::renumberDayNamedDocuments(c, days);
    t.commit();
}

DateSpreader::DateSpreader(Connection &c, const QDate &after, int days, int groups)
    : m_conn(c), m_after(after), m_days(qMax(1, days)), m_groups(qMax(1, groups))
{
    // The day must be known before stampedToday() runs. m_kept is still empty then, so that call
    // returns all of the day's stamps.
    m_today = c.query(QStringLiteral("SELECT GetDate() AS D")).toDateTime(QStringLiteral("D")).date();
    for (const QDateTime &d : stampedToday())
        m_kept.insert(d);
}

QList<QDateTime> DateSpreader::stampedToday() const
{
    // A set, because many rows and tables can share one stamp, which then gets a single new value.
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
        // Stamps 00:00, 10:05:09 and 10:05:07 come out as 10:05:07, 10:05:09, 00:00.
        return dayA != dayB ? dayB : a < b;
    });
    return out;
}

QDate DateSpreader::nextGroupDay() const
{
    // With 28 days and 41 groups, groups 0 and 1 fall on the first day after m_after, group 2 on
    // the second and group 40 on the 28th.
    return m_after.addDays(qint64(m_group) * m_days / m_groups + 1);
}

void DateSpreader::nextGroup()
{
    const QList<QDateTime> stamps = stampedToday();
    // The counter advances even when nothing was stamped, so an empty group still uses up its
    // place.
    const int group = m_group++;
    if (stamps.isEmpty())
        return;
    // Group g opens on day g * days / groups after `after`, at 09:00 or later when the day is
    // shared; its stamps follow one another a minute apart.
    const qint64 day = qint64(group) * m_days / m_groups;
    // Subtracts the first group of that day, day * groups / days rounded up. With 28 days and 41
    // groups, group 1 gives 1 - 0 and starts at 10:00; group 2 gives 2 - 2 and starts at 09:00.
    const int sameDay = group - int((day * m_groups + m_days - 1) / m_days);
    const QDateTime start(m_after.addDays(day + 1), QTime(9, 0).addSecs(qMax(0, sameDay) * 3600));
    QMap<QDateTime, QDateTime> moves;
    for (int i = 0; i < stamps.size(); ++i)
        moves.insert(stamps[i], start.addSecs(i * 60));
    db::moveDocumentDates(m_conn, moves);
}

} // namespace tavro::bench
