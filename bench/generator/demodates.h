#pragma once

#include "tavro/platform/connection.h"

#include <QDateTime>
#include <QSet>

namespace tavro::bench {

// The latest OrderDate of any document in the current account set (invalid when there is none).
QDateTime latestDocumentDate(Connection &c);
// The day of the latest till sale the retail day close has not taken (invalid when none is open).
QDate latestOpenTillDay(Connection &c);
// Moves the documents left unapproved (every date a header holds, and the dates of its rows in
// tables keyed by its number) so that the latest of them falls on `last`: the examples to approve
// are recent business. Nothing moves when none is unapproved.
void moveUnapprovedDocuments(Connection &c, const QDate &last);

// Documents generated on an existing set carry the server's clock, to the second or the day, so a
// whole run would read as one moment. A spreader dates each group of generated documents (an order
// with what its approval made, say) on a day of its own: nextGroup() moves every document date
// stamped today since the last call onto business hours of the next of `groups` days spread over
// the `days` days after `after`, in the order the stamps were made. Dates the set held on the run's
// day before the spreader was made stay where they are.
class DateSpreader {
public:
    DateSpreader(Connection &c, const QDate &after, int days, int groups);
    void nextGroup();
    // The day the next group will be dated on.
    QDate nextGroupDay() const;

private:
    QList<QDateTime> stampedToday() const;

    Connection &m_conn;
    QDate m_after;
    int m_days;
    int m_groups;
    int m_group = 0;
    QDate m_today;
    QSet<QDateTime> m_kept;
};

} // namespace tavro::bench
