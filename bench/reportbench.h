#pragma once

// Shared by the report benchmarks: a report's shipped module SQL run with a condition, timed, and
// the condition of a panel whose date pair holds the current month.

#include "tavro/core/condition.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QDate>
#include <QElapsedTimer>
#include <map>
#include <memory>
#include <string>

namespace tavro::bench {

struct Timed {
    Dataset rows;
    double ms = 0;
};

inline Timed runReport(Connection &c, const QString &moduleSql, const QString &condition, const QString &wrapHead = {},
                       const QString &wrapTail = {})
{
    const QString text = c.scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{moduleSql}).toString();
    QString sql = QString(text).replace(QStringLiteral("%s"), condition);
    if (!wrapHead.isEmpty())
        sql = wrapHead + sql + wrapTail;
    Timed t;
    QElapsedTimer clock;
    clock.start();
    t.rows = c.query(sql);
    t.ms = clock.nsecsElapsed() / 1e6;
    return t;
}

// The condition of a report's panel with its date pair on the current month, as the condition
// builder writes it.
inline QString monthCondition()
{
    const QDate today = QDate::currentDate();
    const QDate b(today.year(), today.month(), 1);
    return QStringLiteral(" 1=1 and ") + core::DateRangeTerm(QStringLiteral("OrderDate"), b, b.addMonths(1).addDays(-1));
}

// The number of generated lines: TAVRO_BENCH_LINES, 2,000,000 by default.
inline int benchLines()
{
    const int n = qEnvironmentVariableIntValue("TAVRO_BENCH_LINES");
    return n > 0 ? n : 2000000;
}

// One generated account set per engine, made on first use and kept for the process.
struct Prepared {
    Connection conn;
    QString db;
};

inline std::map<std::string, std::unique_ptr<Prepared>> &preparedSets()
{
    static std::map<std::string, std::unique_ptr<Prepared>> sets;
    return sets;
}

} // namespace tavro::bench
