#pragma once

// Shared by the report benchmarks: a report's shipped module SQL run with a condition, timed, and
// the condition of a panel whose date pair holds the current month.

#include "tavro/core/condition.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"

#include "benchengines.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <map>
#include <memory>
#include <string>

namespace tavro::bench {

struct Timed {
    Dataset rows;
    double ms = 0;
};

// The text a report window sends: its shipped module SQL with the condition in place of %s,
// optionally wrapped.
inline QString reportText(Connection &c, const QString &moduleSql, const QString &condition, const QString &wrapHead = {},
                          const QString &wrapTail = {})
{
    const QString text = c.scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{moduleSql}).toString();
    QString sql = QString(text).replace(QStringLiteral("%s"), condition);
    if (!wrapHead.isEmpty())
        sql = wrapHead + sql + wrapTail;
    return sql;
}

inline Timed runReport(Connection &c, const QString &moduleSql, const QString &condition, const QString &wrapHead = {},
                       const QString &wrapTail = {})
{
    const QString sql = reportText(c, moduleSql, condition, wrapHead, wrapTail);
    Timed t;
    QElapsedTimer clock;
    clock.start();
    t.rows = c.query(sql);
    t.ms = clock.nsecsElapsed() / 1e6;
    return t;
}

// The server's own time for a text (its plan run without sending rows, EXPLAIN ANALYZE without
// timing each step), to set against the time until the rows are in a Dataset; 0 on the embedded
// engine.
inline double serverMs(Connection &c, const QString &sql)
{
    if (c.driver().qtDriverName() != QLatin1String("QPSQL"))
        return 0;
    const Dataset plan = c.query(QStringLiteral("EXPLAIN (ANALYZE, TIMING OFF) ") + sql);
    for (int r = 0; r < plan.rowCount(); ++r) {
        const QString line = plan.value(r, 0).toString().trimmed();
        if (line.startsWith(QLatin1String("Execution Time:")))
            return line.section(QLatin1Char(' '), 2, 2).toDouble();
    }
    return 0;
}

// The condition of a report's panel with its date pair on a month (the current one by default), as
// the condition builder writes it.
inline QString monthCondition(const QDate &inMonth = QDate::currentDate())
{
    const QDate b(inMonth.year(), inMonth.month(), 1);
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
    bool kept = false;  // in TAVRO_BENCH_SETS: left for the next run
};

// TAVRO_BENCH_SETS=<folder> keeps the generated sets for later runs, which use them again: the
// SQLite files in that folder, the server's databases named <prefix>_<lines>. Generating 2,000,000
// lines takes minutes, so repeated measurement wants them kept. A set whose generation did not
// finish is made again; a kept set is brought to the current schema and module SQL on every run.
// Without it, each run generates its sets in scratch databases and drops them.
inline bool openReportSet(Prepared &p, Engine engine, const QString &prefix, int lines)
{
    const QString folder = qEnvironmentVariable("TAVRO_BENCH_SETS");
    if (folder.isEmpty()) {
        p.db = openScratchDatabase(p.conn, engine, prefix);
        return true;
    }
    if (!engine.params.dataFolder.isEmpty()) {
        QDir().mkpath(folder);
        engine.params.dataFolder = QDir(folder).absolutePath();
    }
    p.conn.open(engine.params);
    p.db = prefix + QStringLiteral("_%1").arg(lines);
    p.kept = true;
    if (p.conn.databaseExists(p.db)) {
        p.conn.useDatabase(p.db);
        bool generated = false;
        try {
            generated = p.conn.scalar(QStringLiteral("SELECT COUNT(*) FROM BenchGenerated")).toInt() == 1;
        } catch (const DbError &) {
        }
        if (generated)
            return false;
        p.conn.useDatabase(QString());
        p.conn.dropDatabase(p.db);
    }
    p.conn.createDatabase(p.db);
    p.conn.useDatabase(p.db);
    return true;
}

// Marks a kept set as completely generated.
inline void markGenerated(Prepared &p)
{
    if (p.kept) {
        p.conn.exec(QStringLiteral("CREATE TABLE BenchGenerated (Done INTEGER)"));
        p.conn.exec(QStringLiteral("INSERT INTO BenchGenerated VALUES (1)"));
    }
}

inline std::map<std::string, std::unique_ptr<Prepared>> &preparedSets()
{
    static std::map<std::string, std::unique_ptr<Prepared>> sets;
    return sets;
}

// Drops the sets of this run, unless kept.
inline void dropReportSets()
{
    for (auto &[name, p] : preparedSets()) {
        if (!p->kept)
            dropScratchDatabase(p->conn, p->db);
        p->conn.close();
    }
}

} // namespace tavro::bench
