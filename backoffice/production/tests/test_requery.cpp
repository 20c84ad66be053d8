#include "requery.h"

#include <gtest/gtest.h>

using namespace tavro::production;

namespace {

QString periods(const QDate &planDate, WorkCalendar calendar)
{
    QStringList out;
    for (const ProjectionPeriod &p : ProjectionPeriods(planDate, calendar))
        out << p.label + QLatin1Char('=') + p.begin.toString(QStringLiteral("MMdd")) + QLatin1Char('-') + p.end.toString(QStringLiteral("MMdd"));
    return out.join(QLatin1Char(' '));
}

} // namespace

// The periods run from the plan date to the first that reaches the first of the month three
// months on: weeks end on Sunday, months on the first of the next month, each period starting the
// day after the one before.
TEST(ProjectionPeriods, WeeksMonthsAndDaysUpToTheHorizon)
{
    const QDate wednesday(2026, 12, 16), saturday(2026, 12, 19), sunday(2026, 12, 20);
    struct Case {
        QDate plan;
        WorkCalendar calendar;
        int count;
        const char *head;   // the first periods
        const char *last;   // the last period
    };
    const Case cases[] = {
        {wednesday, WorkCalendar::Week, 14, "已经超期=1010-1215 2026-12-16=1216-1216 2026-12-20=1217-1220 2026-12-27=1221-1227",
         "2027-03-07=0301-0307"},
        {saturday, WorkCalendar::Week, 14, "已经超期=1010-1218 2026-12-19=1219-1219 2026-12-20=1220-1220 2026-12-27=1221-1227",
         "2027-03-07=0301-0307"},
        {sunday, WorkCalendar::Week, 13, "已经超期=1010-1219 2026-12-20=1220-1220 2026-12-27=1221-1227", "2027-03-07=0301-0307"},
        {wednesday, WorkCalendar::Month, 5, "已经超期=1010-1215 2026-12-16=1216-1216 2027-01-01=1217-0101 2027-02-01=0102-0201",
         "2027-03-01=0202-0301"},
        {wednesday, WorkCalendar::Day, 76, "已经超期=1010-1215 2026-12-16=1216-1216 2026-12-17=1217-1217", "2027-02-28=0228-0228"},
    };
    for (const Case &c : cases) {
        const QStringList all = periods(c.plan, c.calendar).split(QLatin1Char(' '));
        SCOPED_TRACE(all.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(all.size(), c.count);
        const QStringList head = QString::fromUtf8(c.head).split(QLatin1Char(' '));
        EXPECT_EQ(all.mid(0, head.size()), head);
        EXPECT_EQ(all.last(), QString::fromUtf8(c.last));
    }
    EXPECT_EQ(ProjectionPeriods(QDate(), WorkCalendar::Day).size(), 0);
}
