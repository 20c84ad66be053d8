#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/test/engines.h"
#include "tavro/test/readerfaults.h"
#include "tavro/test/sanitizer.h"

#include "../src/pgfunctions.h"
#include "tavro/test/waits.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <sys/resource.h>
#include <QThread>
#include <atomic>
#include <functional>
#include <ctime>
#include <sqlite3.h>
#include <span>
#include <thread>

using namespace tavro;
using namespace tavro::test;

namespace {

qint64 threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// How many times longer than its CPU time a moment of this thread's work takes on the wall clock
// now: 1 on a quiet machine, more when others share the cores. A second of the guard's own work
// past its limit is that many seconds on the wall.
double wallPerCpuNow()
{
    QElapsedTimer wall;
    wall.start();
    const qint64 cpu0 = threadCpuMs();
    volatile unsigned spin = 0;
    while (threadCpuMs() - cpu0 < 100)
        spin = spin + 1;
    return std::max(1.0, double(wall.elapsed()) / double(std::max<qint64>(1, threadCpuMs() - cpu0)));
}

// What a guarded read is told when it stops: one message, in the program's words, naming what was
// refused; and on the embedded engine the limits that hold within a single call.
class GuardLimitsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        conn->execSchema(QStringLiteral("CREATE TABLE Item (Code VARCHAR(20) NOT NULL PRIMARY KEY, Qty {DOUBLE});"
                                        "CREATE TABLE Log (Id {IDENTITY}, Txt VARCHAR(50))"));
        QStringList rows;
        for (int i = 1; i <= 40; ++i)
            rows << QStringLiteral("('%1', %1)").arg(i, 3, 10, QLatin1Char('0'));
        conn->exec(QStringLiteral("INSERT INTO Item (Code, Qty) VALUES ") + rows.join(QLatin1Char(',')));
        if (engine() == Engine::PostgreSQL)
            ASSERT_EQ(conn->prepareGuardedReads(), QString());
    }

    // The process's size limit of guarded reads for a while.
    struct LimitBytes {
        explicit LimitBytes(qint64 bytes) : was(SqlDriver::guardLimitBytes()) { SqlDriver::setGuardLimitBytes(bytes); }
        ~LimitBytes() { SqlDriver::setGuardLimitBytes(was); }
        qint64 was;
    };

    // This process's memory high-water mark, in KB.
    static qint64 peakKb()
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return qint64(u.ru_maxrss);
    }

    static constexpr char kValueOver[] = "查询结果的值超过了";

    // 2^22 a's (and 2^21), built in a few steps on either engine: a replace that makes four of each
    // a, eleven deep
    static QString aPower(int power)
    {
        QString s = power % 2 ? QStringLiteral("'aa'") : QStringLiteral("'a'");
        for (int i = 0; i < power / 2; ++i)
            s = QStringLiteral("replace(%1, 'a', 'aaaa')").arg(s);
        return QStringLiteral("(SELECT CAST(%1 AS TEXT))").arg(s);
    }
    static QString a22() { return aPower(22); }

    // Calls one after another in one row over those a's (s), with no loop between them where the
    // engine would look at the time.
    static QString manyCalls(const QString &call, int count, const QString &source = a22())
    {
        QStringList calls;
        for (int i = 0; i < count; ++i)
            calls << call.arg(i);
        return QStringLiteral("SELECT %1 FROM (SELECT %2 AS s) q").arg(calls.join(QStringLiteral(", ")), source);
    }

    // As many terms as a row may hold (columns of ten added together, past the engine's limit on
    // columns): steps that move or compare whole values one after another, no loop between them.
    static QString manyTerms(const QString &term, int count, const QString &source = a22())
    {
        QStringList columns;
        for (int i = 0; i < count; i += 10) {
            QStringList terms;
            for (int j = i; j < std::min(count, i + 10); ++j)
                terms << QLatin1Char('(') + QString(term).replace(QLatin1String("%1"), QString::number(j)) + QLatin1Char(')');
            columns << terms.join(QStringLiteral(" + ")) + QStringLiteral(" AS v%1").arg(i);
        }
        return QStringLiteral("SELECT %1 FROM (SELECT %2 AS s) q").arg(columns.join(QStringLiteral(", ")), source);
    }

    // a LIKE that searches the long text for a run of a's that is not there
    static QString likeRun(int count, const QString &source = a22())
    {
        return manyCalls(QStringLiteral("s LIKE '%") + QString(47, QLatin1Char('a')) + QStringLiteral("c%' AS v%1"), count, source);
    }

    // Up to 2^22 a's, none of the steps longer than n (the text's shape is the same whatever n is).
    static QString aUpTo(qint64 n)
    {
        QString s = QStringLiteral("'a'");
        for (const int times : {16, 16, 16, 16, 16, 4})
            s = QStringLiteral("substr(replace(substr(%1, 1, %2), 'a', '%3'), 1, %4)")
                    .arg(s)
                    .arg((n + times - 1) / times)
                    .arg(QString(times, QLatin1Char('a')))
                    .arg(n);
        return QStringLiteral("(SELECT CAST(%1 AS TEXT))").arg(s);
    }

    // A text over a long value run with the longest value its limit lets through: 2^22 characters
    // are over the limit, which the message names; the text is run again with a value just under
    // it, under the connection's time limit. Returns what the second run said ("" when it read) and
    // its CPU time. The first run is about the value limit alone: on a loaded machine the time
    // limit would come first, so it gets one that cannot.
    QString atTheTextsLimit(const std::function<QString(qint64)> &text, qint64 *cpuMs)
    {
        const int limitMs = conn->guardTimeoutMs();
        conn->setGuardTimeoutMs(600000);
        QString got;
        try {
            conn->queryGuarded(text(qint64(1) << 22));
        } catch (const DbError &e) {
            got = e.text();
        }
        conn->setGuardTimeoutMs(limitMs);
        EXPECT_TRUE(got.startsWith(QString::fromUtf8(kValueOver))) << got.toStdString();
        const qint64 limit = got.mid(QString::fromUtf8(kValueOver).size()).section(QStringLiteral("字节"), 0, 0).toLongLong();
        EXPECT_GT(limit, 64) << got.toStdString();
        EXPECT_LT(limit, qint64(1) << 22);
        const qint64 cpu0 = threadCpuMs();
        got.clear();
        try {
            conn->queryGuarded(text(limit - 64));
        } catch (const DbError &e) {
            got = e.text();
        }
        *cpuMs = threadCpuMs() - cpu0;
        return got;
    }

    // A value inside records count deep: ROW(ROW(...ROW(value)...)).
    static QString rowsAround(const QString &value, int count)
    {
        QString out = value;
        for (int i = 0; i < count; ++i)
            out = QStringLiteral("ROW(%1, %2)").arg(out).arg(i);
        return out;
    }

    // The reader's sessions of this database the server is still busy with once they have had
    // withinMs to finish.
    int busyReaders(qint64 withinMs)
    {
        QElapsedTimer idle;
        idle.start();
        int busy = 0;
        do {
            busy = conn->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname=current_database() "
                                               "AND application_name LIKE 'tavro-reader:%' AND state='active'"))
                       .toInt();
        } while (busy > 0 && idle.elapsed() < withinMs && (QThread::msleep(20), true));
        return busy;
    }

    DbError thrownBy(const QString &text, const Params &params = {})
    {
        try {
            conn->queryGuarded(text, params);
        } catch (const DbError &e) {
            return e;
        }
        ADD_FAILURE() << "runs: " << text.toStdString();
        return DbError(QString());
    }
};

// Each refusal names what it refused; a text the engine cannot run is the text's fault, in the
// program's words, whatever the engine said; a permission the reader lacks is no syntax error.
TEST_P(GuardLimitsTest, ARefusalNamesWhatWasRefusedInTheProgramsWords)
{
    const bool server = engine() == Engine::PostgreSQL;
    struct Case {
        const char *text;
        DbError::Kind kind;
        const char *sqlite, *postgres;   // the message on each engine
    };
    const Case cases[] = {
        {"SELECT Code FROM Item WHERE Nope = 1", DbError::Kind::General, "SQL语句有语法错!", "SQL语句有语法错!"},
        {"SELECT Code FROM Item WHERE", DbError::Kind::General, "SQL语句有语法错!", "SQL语句有语法错!"},
        // the server takes the literal as the column's type and says why it cannot, before any row
        {"SELECT 1/0 AS x, Code FROM Item WHERE Qty > 'x'", DbError::Kind::Faulted, nullptr,
         "查询执行出错：invalid input syntax for type double precision: \"x\""},
        {"DELETE FROM Log", DbError::Kind::Refused, "只能运行查询语句！", "只能运行查询语句！"},
        {"SELECT load_extension('x')", DbError::Kind::Refused, "查询不能调用函数load_extension！", nullptr},
        {"SELECT pg_read_file('pg_hba.conf')", DbError::Kind::Refused, nullptr, "查询不能调用函数pg_read_file！"},
        {"SELECT count(*) AS n FROM MSDB.sqlite_master", DbError::Kind::Refused, "查询不能读取系统登记库！", nullptr},
        {"SELECT count(*) AS n FROM Msdb.sqlite_master", DbError::Kind::Refused, "查询不能读取系统登记库！", nullptr},
        {"WITH d AS (DELETE FROM Log RETURNING Id) SELECT * FROM d", DbError::Kind::Refused, nullptr, "查询只能读取数据，不能修改！"},
        {"SELECT count(*) AS n FROM pg_catalog.pg_authid", DbError::Kind::Refused, nullptr, "查询无权使用pg_authid！"},
    };
    for (const Case &c : cases) {
        const char *want = server ? c.postgres : c.sqlite;
        if (!want)
            continue;
        const DbError e = thrownBy(QString::fromUtf8(c.text));
        EXPECT_EQ(e.text(), QString::fromUtf8(want)) << c.text;
        EXPECT_EQ(e.kind(), c.kind) << c.text;
    }
    // On the embedded engine a text is refused for what it is however little time its read has:
    // a slow machine's compile of a long first statement may take all of it.
    if (!server) {
        conn->setGuardTimeoutMs(1);
        QStringList columns;
        for (int i = 0; i < 400; ++i)
            columns << QStringLiteral("Code || '%1' AS c%1").arg(i);
        const QString longFirst = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM Item");
        for (const QString &text : {longFirst + QStringLiteral("; DELETE FROM Log"), QStringLiteral("DELETE FROM Log")}) {
            const DbError e = thrownBy(text);
            EXPECT_EQ(e.text(), QStringLiteral("只能运行查询语句！")) << text.left(80).toStdString();
            EXPECT_EQ(e.kind(), DbError::Kind::Refused);
        }
        conn->setGuardTimeoutMs(60000);
    }
    // The connection goes on.
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 40);
}

// A fault met while a text runs (an overflow, malformed data given to a function, a division by
// zero), on the first row or a later one, is told once as what it is, in the program's words with the
// engine's own, neither as a lost connection nor as a syntax error; the connection goes on.
TEST_P(GuardLimitsTest, AFaultWhileTheTextRunsSaysWhatHappened)
{
    const bool server = engine() == Engine::PostgreSQL;
    struct Case {
        const char *text;
        const char *fault;   // in the engine's text
    };
    const Case sqlite[] = {
        {"SELECT abs(-9223372036854775808) AS v", "integer overflow"},
        {"SELECT json('x') AS v", "malformed JSON"},
        {"SELECT CASE WHEN Code = (SELECT max(Code) FROM Item) THEN json('x') ELSE Code END AS v FROM Item", "malformed JSON"},
    };
    const Case postgres[] = {
        {"SELECT 1/0 AS v", "division by zero"},
        {"SELECT CASE WHEN Code = (SELECT max(Code) FROM Item) THEN 1/0 ELSE 1 END AS v FROM Item", "division by zero"},
        {"SELECT 'x'::json AS v FROM Item", "json"},
    };
    for (const Case &c : server ? std::span<const Case>(postgres) : std::span<const Case>(sqlite)) {
        const DbError e = thrownBy(QString::fromUtf8(c.text));
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("查询执行出错："))) << c.text << ": " << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.fault))) << c.text << ": " << e.text().toStdString();
        EXPECT_EQ(e.kind(), DbError::Kind::Faulted) << c.text;
        EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 40) << c.text;
    }
}

// Within one call: a value grown past the guard's length limit stops the read at once, however long
// the time limit, instead of building gigabytes for as long as the call takes, and says so; the
// limit is the read's alone. The limit is 8,000,000 bytes, less where the machine (or the load on
// its cores) works values slower than the guard's measure allows; the message says which.
TEST_P(GuardLimitsTest, OneHugeValuePerRowStopsAtOnce)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server stops a call at its statement timeout";
    if (kHugeValuesTooSlow)
        GTEST_SKIP() << "huge values under the address sanitizer";
    conn->setGuardTimeoutMs(60000);
    const auto limitNamed = [](const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Refused);
        const qint64 limit = e.text().mid(QString::fromUtf8(kValueOver).size()).section(QStringLiteral("字节"), 0, 0).toLongLong();
        EXPECT_GT(limit, 0) << e.text().toStdString();
        EXPECT_LE(limit, 8000000) << e.text().toStdString();
        EXPECT_EQ(e.text(), limit == 8000000 ? QStringLiteral("查询结果的值超过了8000000字节的限制！")
                                             : QStringLiteral("查询结果的值超过了%1字节的限制！查询中的运算越多，每个值允许的字节数越少，请简化查询。").arg(limit));
        return limit;
    };
    // 10 x 2^20 characters: past the limit, with every step below it
    const QString grown = QStringLiteral("WITH RECURSIVE r(s, n) AS (SELECT 'xxxxxxxxxx', 0 UNION ALL SELECT s || s, n + 1 FROM r WHERE n < %1) "
                                         "SELECT max(length(s)) AS n FROM r");
    const qint64 limit = limitNamed(thrownBy(grown.arg(20)));
    limitNamed(thrownBy(QStringLiteral("WITH RECURSIVE r(s, n) AS (SELECT 'xxxxxxxxxx', 0 UNION ALL SELECT s || s, n + 1 FROM r WHERE n < 19) "
                                       "SELECT length(replace(s, 'x', 'xx')) AS n FROM r WHERE n = 19")));
    // Values under the limit read (the same text, so the same limit: 5242880 where nothing shrank
    // it); the program's own reads know no such limit.
    int under = 19;
    while (under > 0 && (qint64(10) << under) > limit)
        --under;
    EXPECT_EQ(conn->queryGuarded(grown.arg(under)).value(0, 0).toInt(), 10 << under);
    EXPECT_EQ(conn->query(grown.arg(20)).value(0, 0).toInt(), 10485760);
}

// instr() and replace() find every match wherever it falls in the long text they search in steps,
// across the steps' edges too, counting characters, not bytes.
TEST_P(GuardLimitsTest, SearchesFindAMatchWhereverItFalls)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the platform's own searches are the embedded engine's";
    const QString pattern = QStringLiteral("éxy");
    QList<int> prefixes;
    for (const int edge : {256, 256 + 512 - 3, 256 + 512 + 1024 - 6})
        for (int p = edge - 6; p <= edge + 2; ++p)
            prefixes << p;
    for (const int p : prefixes) {
        const QString text = QString(p, QLatin1Char('a')) + pattern + QStringLiteral("bb");
        const Dataset row = conn->queryGuarded(QStringLiteral("SELECT instr(?, ?) AS i, replace(?, ?, '-') AS r"), Params{text, pattern, text, pattern});
        EXPECT_EQ(row.value(0, 0).toLongLong(), p + 1) << p;
        EXPECT_EQ(row.value(0, 1).toString(), QString(p, QLatin1Char('a')) + QStringLiteral("-bb")) << p;
    }
    QString many;
    for (int i = 0; i < 400; ++i)
        many += QString(i % 7, QLatin1Char('a')) + pattern;
    const Dataset row = conn->queryGuarded(QStringLiteral("SELECT replace(?, ?, 'Q') AS r, instr(?, 'Q') AS i"), Params{many, pattern, many});
    EXPECT_EQ(row.value(0, 0).toString(), QString(many).replace(pattern, QStringLiteral("Q")));
    EXPECT_EQ(row.value(0, 1).toInt(), 0);
}

// A value read as it is stored is the operator's data: one past the value limit reads, whole, in
// a sort too, while what a text builds from it with the platform's functions keeps the limit.
TEST_P(GuardLimitsTest, AStoredValuePastTheValueLimitReadsWhatATextBuildsDoesNot)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server caps only what its bounded functions build";
    if (kHugeValuesTooSlow)
        GTEST_SKIP() << "huge values under the address sanitizer";
    conn->execSchema(QStringLiteral("CREATE TABLE Pic (Code VARCHAR(20) NOT NULL PRIMARY KEY, Body {BLOB})"));
    const QByteArray large(9'000'000, 'p');
    conn->exec(QStringLiteral("INSERT INTO Pic (Code, Body) VALUES ('a', ?), ('b', ?)"), Params{large, QByteArray("small")});
    const Dataset rows = conn->queryGuarded(QStringLiteral("SELECT Code, Body FROM Pic ORDER BY Code DESC"));
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_TRUE(rows.value(1, 1).toByteArray() == large);
    for (const char *built : {"SELECT hex(Body) AS v FROM Pic", "SELECT replace(CAST(Body AS TEXT), 'p', 'pp') AS v FROM Pic",
                              "SELECT concat(Body, Body) AS v FROM Pic"}) {
        const DbError e = thrownBy(QString::fromUtf8(built));
        EXPECT_EQ(e.kind(), DbError::Kind::Refused) << built;
        EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(kValueOver))) << built << ": " << e.text().toStdString();
    }
}

// Whatever a text calls, a guarded read ends within its time limit and a second: a call that would
// take minutes inside the engine (the repeat count of a conversion, a search of a long pattern in a
// long text, a LIKE pattern over a long value) is refused or bounded, and so is a read of large rows
// the server goes on sending past its limit. Each ends with its own message.
TEST_P(GuardLimitsTest, HostileCallsEndWithinTheTimeLimit)
{
    if (kHugeValuesTooSlow)
        GTEST_SKIP() << "huge values under the address sanitizer";
    const bool server = engine() == Engine::PostgreSQL;
    // Texts that must stop do so at a short limit. Texts that must read or be refused get a limit
    // no loaded machine reaches in their bounded form, and an unbounded form (minutes) still passes.
    constexpr int kLimitMs = 2000;
    constexpr int kReadLimitMs = 30000;
    const QString stopped = QStringLiteral("查询超时，已停止！");
    const QString a22 = GuardLimitsTest::a22();
    // and 2^21
    const QString a21 = aPower(21);
    const QString pattern50 = QString(48, QLatin1Char('a')) + QLatin1Char('b');   // after its wildcard: 50 bytes
    const QString run48 = QString(47, QLatin1Char('a')) + QLatin1Char('c');   // with its two wildcards: 50 bytes
    struct Case {
        QString text;
        const char *sqlite, *postgres;   // the message, "" when it reads; null: not on that engine
    };
    const Case cases[] = {
        {QStringLiteral("SELECT printf('%.*c', 2147483647, 'x') AS v"), "查询不能调用函数printf！", nullptr},
        {QStringLiteral("SELECT format('%.*c%.*c%.*c%.*c', 2147483647, 'x', 2147483647, 'x', 2147483647, 'x', 2147483647, 'x') AS v"),
         "查询不能调用函数format！", "查询不能调用函数format！"},
        {QStringLiteral("SELECT instr(%1, %2 || 'b') AS v").arg(a22, a21), "", nullptr},
        // on the server the 2^22 a's, built in steps, are past the cap on a value such a text gets
        {QStringLiteral("SELECT strpos(%1, %2 || 'b') AS v").arg(a22, a21), nullptr, "查询结果的值超过了640000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(replace(%1, %2 || 'b', 'c')) AS v").arg(a22, a21), "", "查询结果的值超过了615384个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        // the server's searches of a text, trims and translations compare every character of one
        // input with the other's, and look for no cancel meanwhile: over the bound they are
        // refused, however the text calls them
        {QStringLiteral("SELECT strpos(s, 'b' || c) AS v FROM (SELECT repeat('a', 300000) AS s, repeat('a', 150000) AS c) q"), nullptr,
         "查询中的strpos要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT POSITION('b' || c IN s) AS v FROM (SELECT repeat('a', 300000) AS s, repeat('a', 150000) AS c) q"), nullptr,
         "查询中的position要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT \"position\"(s, 'b' || c) AS v FROM (SELECT repeat('a', 300000) AS s, repeat('a', 150000) AS c) q"), nullptr,
         "查询中的position要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT split_part(s, 'b' || c, 2) AS v FROM (SELECT repeat('a', 300000) AS s, repeat('a', 150000) AS c) q"), nullptr,
         "查询中的split_part要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT string_to_array(s, 'b' || c) AS v FROM (SELECT repeat('a', 300000) AS s, repeat('a', 150000) AS c) q"), nullptr,
         "查询中的string_to_array要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT translate(s, c || 'a', 'x') AS v FROM (SELECT repeat('a', 40000) AS s, repeat('b', 40000) AS c) q"), nullptr,
         "查询中的translate要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT ltrim(s, c || 'a') AS v FROM (SELECT repeat('a', 50000) AS s, repeat('b', 50000) AS c) q"), nullptr,
         "查询中的ltrim要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT btrim(decode(s, 'hex'), decode(c, 'hex')) AS v FROM (SELECT repeat('61', 100000) AS s, repeat('62', 100000) || '61' AS c) q"),
         nullptr, "查询中的btrim要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT length(lpad('x', 100000000, 'ab')) AS v"), nullptr, "查询中的lpad要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT ARRAY(SELECT generate_series(1, 200000)) && ARRAY(SELECT -generate_series(1, 200000)) AS v"), nullptr,
         "查询中的&&要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT arraycontains(ARRAY(SELECT generate_series(1, 200000)), ARRAY(SELECT -generate_series(1, 200000))) AS v"), nullptr,
         "查询中的@>要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT pg_catalog.btrim(repeat('a', 50000), repeat('b', 50000) || 'a') AS v"), nullptr, "查询不能调用函数pg_catalog.btrim！"},
        {QStringLiteral("SELECT \"pg_catalog\".\"strpos\"('a', 'b') AS v"), nullptr, "查询不能调用函数pg_catalog.strpos！"},
        {QStringLiteral("SELECT ARRAY[1] OPERATOR(pg_catalog.&&) ARRAY[2] AS v"), nullptr, "查询不能使用OPERATOR(...)写法！"},
        {QStringLiteral("SELECT TRIM(BOTH repeat('b', 50000) || 'a' FROM repeat('a', 50000)) AS v"), nullptr,
         "查询不能用TRIM(... FROM ...)去除指定的字符，请改用btrim、ltrim或rtrim！"},
        {QStringLiteral("SELECT TRIM(LEADING FROM repeat('a', 50000), repeat('b', 50000) || 'a') AS v"), nullptr,
         "查询不能用TRIM(... FROM ...)去除指定的字符，请改用btrim、ltrim或rtrim！"},
        {QStringLiteral("SELECT normalize(repeat(U&'\\0301\\0316', 50000), NFC) AS v"), nullptr, "查询不能调用函数normalize！"},
        {QStringLiteral("SELECT repeat(U&'\\0301\\0316', 50000) IS NFC NORMALIZED AS v"), nullptr, "查询不能调用函数is_normalized！"},
        {QStringLiteral("SELECT count(*) AS v FROM (SELECT %1 AS s) q WHERE s LIKE '%%2'").arg(a22, pattern50), "", nullptr},
        // longer patterns search as long as the read's time allows, up to the longest typed search
        {QStringLiteral("SELECT count(*) AS v FROM (SELECT %1 AS s) q WHERE s LIKE '%%2b'").arg(a22, pattern50), "", nullptr},
        {QStringLiteral("SELECT count(*) AS v FROM (SELECT %1 AS s) q WHERE s GLOB '*%2b'").arg(a22, pattern50), "", nullptr},
        {QStringLiteral("SELECT count(*) AS v FROM (SELECT %1 AS s) q WHERE s LIKE '%%2'").arg(a22, QString(1100, QChar(0x4E2D))), "", nullptr},
        {QStringLiteral("SELECT count(*) AS v FROM (SELECT %1 AS s) q WHERE s LIKE '%%2'").arg(a22, QString(1400, QChar(0x4E2D))),
         "查询的LIKE或GLOB模式超过了4002字节的限制！", nullptr},
        {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) AS v FROM n"), "查询超时，已停止！",
         "查询超时，已停止！"},
        {likeRun(200), "查询超时，已停止！", "查询结果的值超过了74766个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {manyCalls(QStringLiteral("s GLOB '*") + run48 + QStringLiteral("*' AS v%1"), 200), "查询超时，已停止！", nullptr},
        {manyCalls(QStringLiteral("length(upper(s)) AS v%1"), 2000), "查询超时，已停止！", nullptr},
        // the engine's own functions over megabytes, a thousand times in one row
        {manyCalls(QStringLiteral("length(hex(substr(s, %1 + 1, 3000000))) AS v%1"), 1000), "查询超时，已停止！", nullptr},
        {manyCalls(QStringLiteral("length(quote(substr(s, %1 + 1))) AS v%1"), 1000), "查询超时，已停止！", nullptr},
        {manyCalls(QStringLiteral("length(substr(s, -%1 - 1, 1)) AS v%1"), 1000), "查询超时，已停止！", nullptr},
        {manyCalls(QStringLiteral("json_array_length(json_array(s, %1)) AS v%1"), 1000), "查询超时，已停止！", nullptr},
        // a set of characters of 2^21 + 1 to trim the 2^22 a's with, the last one an a
        {QStringLiteral("SELECT length(trim(%1, replace(%2, 'a', 'b') || 'a')) AS v").arg(a22, a21), "", "查询结果的值超过了592592个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        // trims each just under the bound, one after another in a row: each looks for a cancel first
        {QStringLiteral("SELECT %1 FROM (SELECT repeat('a', 4400) AS s, repeat('b', 4400) || 'a' AS c OFFSET 0) q")
             .arg([] {
                 QStringList calls;
                 for (int i = 0; i < 400; ++i)
                     calls << QStringLiteral("length(trim(s, c || '%1')) AS v%1").arg(i);
                 return calls.join(QStringLiteral(", "));
             }()),
         nullptr, "查询超时，已停止！"},
        // functions that go through a large input, or every pair of two inputs' parts, without
        // looking for a cancel: refused over the bound, whatever the version calls them (over
        // values as stored, which no cap on a value a read builds holds)
        {QStringLiteral("SELECT length(encode(decode(s, 'hex'), 'base64')) AS v FROM (SELECT S AS s FROM Big WHERE Id = 2) q"), nullptr,
         "查询中的decode要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT length(encode(b, 'escape')) AS v FROM (SELECT CAST(S AS bytea) AS b FROM Big WHERE Id = 1) q"), nullptr,
         "查询中的encode要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT length(regexp_replace(S, 'b', 'xyz', 'g')) AS v FROM Big WHERE Id = 1"), nullptr,
         "查询中的regexp_replace要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT count(*) AS v FROM (SELECT regexp_matches(S, 'b', 'g') AS m FROM Big WHERE Id = 1) q"), nullptr,
         "查询中的regexp_matches要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT count(*) AS v FROM Big, regexp_split_to_table(Big.S, 'b') p WHERE Id = 1"), nullptr,
         "查询中的regexp_split_to_table要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT cardinality(array_fill(1, ARRAY[13000, 10000])) AS v"), nullptr, "查询中的array_fill要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT length(array_to_string(array_fill(1, ARRAY[1000]), repeat(',', 20000))) AS v"), nullptr,
         "查询中的array_to_string要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT j @> j AS v FROM (SELECT (SELECT jsonb_agg(i) FROM generate_series(1, 200000) i) AS j) q"), nullptr,
         "查询中的jsonb_contains要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT p @> p AS v FROM (SELECT polygon(100000, circle '((0,0),1)') AS p) q"), nullptr,
         "查询中的poly_contain要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT p && polygon(100000, circle '((1,0),1)') AS v FROM (SELECT polygon(100000, circle '((0,0),1)') AS p) q"), nullptr,
         "查询中的poly_overlap要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT p <-> p AS v FROM (SELECT path(polygon(100000, circle '((0,0),1)')) AS p) q"), nullptr,
         "查询中的path_distance要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT path_inter(p, p) AS v FROM (SELECT path(polygon(100000, circle '((0,0),1)')) AS p) q"), nullptr,
         "查询中的path_inter要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT pg_catalog.regexp_replace('a', 'a', 'b') AS v"), nullptr, "查询不能调用函数pg_catalog.regexp_replace！"},
        {QStringLiteral("SELECT \"pg_catalog\".jsonb_contains('[1]', '[1]') AS v"), nullptr, "查询不能调用函数pg_catalog.jsonb_contains！"},
        // XML is parsed and printed whole, deaf to a cancel, and a cast to it has no bounded form
        {QStringLiteral("SELECT length(CAST(('<a>' || repeat('x', 300000000) || '</a>') AS xml)::text) AS v"), nullptr, "查询不能使用xml类型！"},
        {QStringLiteral("SELECT length(('<a>' || repeat('x', 300000000) || '</a>')::pg_catalog.\"xml\"::text) AS v"), nullptr, "查询不能使用xml类型！"},
        {QStringLiteral("SELECT xpath('/a/text()', XMLPARSE(DOCUMENT '<a>x</a>')) AS v"), nullptr, "查询不能调用函数xpath！"},
        {QStringLiteral("SELECT length(XMLELEMENT(NAME a, repeat('x', 300000000))::text) AS v"), nullptr, "查询不能调用函数xmlelement！"},
        {QStringLiteral("SELECT length(table_to_xml('item', true, false, '')::text) AS v"), nullptr, "查询不能调用函数table_to_xml！"},
        // a parenthesis closed that the text never opened would leave rows outside the guard's measure
        {QStringLiteral("SELECT repeat('x', 100000000) AS v) i OFFSET 0) q UNION ALL SELECT * FROM ((SELECT 'x' AS v"), nullptr,
         "查询的括号不成对！"},
        // what looks for a cancel as it goes stops at the limit: a series in the select list, an
        // aggregate growing, bounded calls one after another in a row
        {QStringLiteral("SELECT generate_series(1, 1000000000) AS v"), nullptr, "查询超时，已停止！"},
        {QStringLiteral("SELECT length(string_agg('x', ',')) AS v FROM generate_series(1, 1000000000)"), nullptr, "查询超时，已停止！"},
        {manyCalls(QStringLiteral("length(regexp_replace(s, 'a', '', 'g')) AS v%1"), 400, QStringLiteral("(SELECT S FROM Big WHERE Id = 3)")),
         nullptr, "查询超时，已停止！"},
        // a value a read builds is held to a cap in characters, however built (joined, repeated,
        // replaced, padded): every step over a value of hundreds of megabytes ignores a cancel;
        // the more steps a text has, the smaller the cap
        {QStringLiteral("SELECT repeat('x', 100000000) || CAST(pg_sleep(0.4) AS TEXT) AS v FROM generate_series(1, 100)"), nullptr,
         "查询结果的值超过了3200000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(s || s || s) AS v FROM (SELECT repeat('x', 3000000) AS s) q"), nullptr,
         "查询结果的值超过了3200000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(string_agg(s, '')) AS v FROM (SELECT repeat('x', 1000000) AS s FROM generate_series(1, 20)) q"), nullptr,
         "查询结果的值超过了3200000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(string_agg(CAST(s AS bytea), '' ORDER BY i) FILTER (WHERE i > 0)) AS v "
                        "FROM (SELECT repeat('x', 1000000) AS s, i FROM generate_series(1, 20) i) q"),
         nullptr, "查询结果的值超过了2000000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(concat(s, s, s)) AS v FROM (SELECT repeat('x', 3000000) AS s) q"), nullptr,
         "查询结果的值超过了4000000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(pg_catalog.concat_ws(s, s, s)) AS v FROM (SELECT repeat('x', 3000000) AS s) q"), nullptr,
         "查询结果的值超过了4000000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        // arrays, json and bytes aggregated or joined are held to the same cap, in bytes as held
        {QStringLiteral("SELECT cardinality(array_agg(s)) AS v FROM (SELECT repeat('x', 1000000) AS s FROM generate_series(1, 20)) q"), nullptr, "查询结果的值超过了3200000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT json_array_length(json_agg(s ORDER BY i) FILTER (WHERE i > 0)) AS v FROM (SELECT repeat('x', 1000000) AS s, i FROM generate_series(1, 20) i) q"), nullptr, "查询结果的值超过了2285714个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT jsonb_array_length(pg_catalog.jsonb_agg(s)) AS v FROM (SELECT repeat('x', 1000000) AS s FROM generate_series(1, 20)) q"), nullptr, "查询结果的值超过了3200000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT json_typeof(json_object_agg(i, s)) AS v FROM (SELECT repeat('x', 1000000) AS s, i FROM generate_series(1, 20) i) q"), nullptr, "查询结果的值超过了3200000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT jsonb_typeof(jsonb_object_agg(i, s)) AS v FROM (SELECT repeat('x', 1000000) AS s, i FROM generate_series(1, 20) i) q"), nullptr, "查询结果的值超过了3200000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(b || b || b) AS v FROM (SELECT CAST(repeat('x', 2000000) AS bytea) AS b) q"), nullptr, "查询结果的值超过了2666666个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT cardinality(a || a || a) AS v FROM (SELECT array_agg(i) AS a FROM generate_series(1, 500000) i) q"), nullptr, "查询结果的值超过了2666666个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT cardinality(array_append(a, s)) AS v FROM (SELECT ARRAY[repeat('x', 2500000)] AS a, repeat('y', 2500000) AS s) q"), nullptr, "查询结果的值超过了3200000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT cardinality(s || a) AS v FROM (SELECT ARRAY[repeat('x', 2500000)] AS a, repeat('y', 2500000) AS s) q"), nullptr, "查询结果的值超过了3200000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT jsonb_typeof(j || j || j) AS v FROM (SELECT to_jsonb(repeat('x', 2000000)) AS j) q"), nullptr, "查询结果的值超过了2666666个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT pg_catalog.array_cat(ARRAY[1], ARRAY[2]) AS v"), nullptr, "查询不能调用函数pg_catalog.array_cat！"},
        {QStringLiteral("SELECT pg_catalog.jsonb_concat('[]', '[]') AS v"), nullptr, "查询不能调用函数pg_catalog.jsonb_concat！"},
        {QStringLiteral("SELECT length(replace(replace(s, 'a', 'aaaa'), 'a', 'aaaa')) AS v FROM (SELECT repeat('a', 300000) AS s) q"),
         nullptr, "查询结果的值超过了3200000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(lpad('x', 4000000, '中')) + 1 + 2 + 3 AS v"), nullptr, "查询结果的值超过了3200000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {manyCalls(QStringLiteral("length(upper(s)) AS v%1"), 40, QStringLiteral("repeat('中', 7000000)")), nullptr,
         "查询结果的值超过了195121个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT pg_catalog.repeat('x', 100000000) AS v"), nullptr, "查询不能调用函数pg_catalog.repeat！"},
        {QStringLiteral("SELECT pg_catalog.textcat(s, s) AS v FROM (SELECT 'x' AS s) q"), nullptr, "查询不能调用函数pg_catalog.textcat！"},
        // a value written out as a text is refused before its text is made when that text could
        // pass the cap: an array's NULLs (a bit each, five characters written), a record's quotes
        // (doubled at each record around them), whether cast, joined to a text or concatenated
        {manyCalls(QStringLiteral("length(upper(s)) AS v%1"), 40, QStringLiteral("(SELECT array_fill(NULL::integer, ARRAY[19000000])::text)")), nullptr,
         "查询结果的值超过了188235个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(CAST(%1 AS text)) AS v FROM (SELECT repeat('\"', 1000) AS s) q").arg(rowsAround(QStringLiteral("s"), 22)), nullptr,
         "查询结果的值超过了615384个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(r || 'x') AS v FROM (SELECT %1 AS r FROM (SELECT repeat('\"', 1000) AS s) q) q2").arg(rowsAround(QStringLiteral("s"), 22)), nullptr,
         "查询结果的值超过了592592个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(concat(%1)) AS v FROM (SELECT repeat('\"', 1000) AS s) q").arg(rowsAround(QStringLiteral("s"), 22)), nullptr,
         "查询结果的值超过了615384个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(text(array_fill(NULL::integer, ARRAY[19000000]))) AS v"), nullptr,
         "查询结果的值超过了4000000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(quote_literal(array_fill(NULL::integer, ARRAY[19000000]))) AS v"), nullptr,
         "查询结果的值超过了4000000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        // json and quoted texts are held to the cap as they are made
        {QStringLiteral("SELECT length(CAST(to_json(s) AS text)) AS v FROM (SELECT repeat(chr(1), 1000000) AS s) q"), nullptr,
         "查询结果的值超过了2666666个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(quote_literal(quote_literal(quote_literal(s)))) AS v FROM (SELECT repeat('''', 1000000) AS s) q"), nullptr,
         "查询结果的值超过了2666666个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        // text search vectors and bit strings joined; arrays filled or replaced with large elements
        {QStringLiteral("SELECT length(v || v) + 1 + 2 + 3 AS v FROM (SELECT CAST(S AS tsvector) AS v FROM Big WHERE Id = 5) q"), nullptr,
         "查询结果的值超过了2000000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT length(b || b) AS v FROM (SELECT CAST(S AS varbit) AS b FROM Big WHERE Id = 4) q"), nullptr,
         "查询结果的值超过了3200000个字符的限制！查询中的运算越多，每个值允许的字符数越少，请简化查询。"},
        {QStringLiteral("SELECT cardinality(array_fill(s, ARRAY[2000])) AS v FROM (SELECT repeat('x', 1000000) AS s) q"), nullptr,
         "查询中的array_fill要处理的数据过多，已停止！"},
        {QStringLiteral("SELECT cardinality(array_replace(a, 'a', s)) AS v FROM (SELECT array_fill('a'::text, ARRAY[2000]) AS a, repeat('x', 1000000) AS s) q"), nullptr,
         "查询中的array_replace要处理的数据过多，已停止！"},
        // an array or jsonb as stored counts at its size, not at its compressed size on disk
        {QStringLiteral("SELECT cardinality(A || A) AS v FROM Packed"), nullptr,
         "查询结果的值超过了8000000个字符的限制！"},
        {QStringLiteral("SELECT jsonb_array_length(J || J) AS v FROM Packed"), nullptr,
         "查询结果的值超过了8000000个字符的限制！"},
        // rows of a megabyte the server is still making and sending when the limit passes
        {QStringLiteral("SELECT repeat('x', 1000000) || CAST(pg_sleep(0.01) AS TEXT) AS v FROM generate_series(1, 10000)"), nullptr, "查询超时，已停止！"},
    };
    const LimitBytes limit(qint64(4) << 30);
    if (server) {
        // values as stored, past the bounds of calls over them (2 * 10,000,001 characters), and
        // 2^22 a's for calls under their bound
        conn->execSchema(QStringLiteral("CREATE TABLE Big (Id INTEGER NOT NULL PRIMARY KEY, S TEXT)"));
        conn->exec(QStringLiteral("INSERT INTO Big (Id, S) VALUES (1, repeat('ab', 10000001)), (2, repeat('61', 10000001)), (3, repeat('a', 4194304)), "
                                  "(4, repeat('01', 10000000)), (5, (SELECT string_agg('w' || i, ' ') FROM generate_series(1, 120000) i))"));
        // an array and a jsonb of 12 MB each, stored compressed in a fraction of it
        conn->execSchema(QStringLiteral("CREATE TABLE Packed (Id INTEGER NOT NULL PRIMARY KEY, A INTEGER[], J JSONB)"));
        conn->exec(QStringLiteral("INSERT INTO Packed (Id, A, J) SELECT 1, array_fill(1, ARRAY[3000000]), to_jsonb(array_fill(1, ARRAY[1000000]))"));
        ASSERT_LT(conn->scalar(QStringLiteral("SELECT pg_column_size(A) + pg_column_size(J) FROM Packed")).toLongLong(), 4000000);
    }
    for (const Case &c : cases) {
        const char *want = server ? c.postgres : c.sqlite;
        if (!want)
            continue;
        const bool mustStop = QString::fromUtf8(want) == stopped;
        const int limitMs = mustStop ? kLimitMs : kReadLimitMs;
        conn->setGuardTimeoutMs(limitMs);
        const double before = wallPerCpuNow();
        QElapsedTimer took;
        took.start();
        const qint64 cpu0 = threadCpuMs();
        QString got;
        try {
            conn->queryGuarded(c.text);
        } catch (const DbError &e) {
            got = e.text();
        }
        const qint64 wallMs = took.elapsed();
        const qint64 cpuMs = threadCpuMs() - cpu0;
        // Many calls in a row may also meet the smaller value limit such a text gets, and end there.
        if (!server && mustStop && got.startsWith(QString::fromUtf8(kValueOver)))
            got = stopped;
        EXPECT_EQ(got, QString::fromUtf8(want)) << c.text.left(200).toStdString();
        // The embedded engine works in this thread: its CPU time is the guard's bound whatever the
        // load. The server's work is elsewhere; the workstation's wall time, in this machine's
        // seconds of the moment, is.
        if (!server)
            EXPECT_LE(cpuMs, limitMs + 1000) << c.text.left(200).toStdString();
        const double slower = std::max(before, wallPerCpuNow());
        EXPECT_LE(wallMs, limitMs + qint64(1000 * slower)) << "x" << slower << " " << c.text.left(200).toStdString();
        // and the server works on it no more: no reader's session of this database is still busy
        if (server) {
            EXPECT_EQ(busyReaders(qint64(1000 * slower)), 0) << c.text.left(200).toStdString();
        }
    }
    conn->setGuardTimeoutMs(kLimitMs);
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 40);
}

// The engine looks at the time only where its program loops, not between the steps that work out
// one row: thousands of joins, comparisons, copies and conversions of values of megabytes in one row
// took minutes. Such a text gets a value limit its steps can move within a second, and says so
// naming it; values just under that limit still end within the time limit and a second.
TEST_P(GuardLimitsTest, StepsOverLongValuesEndWithinTheTimeLimit)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server stops a statement at its timeout";
    if (kHugeValuesTooSlow)
        GTEST_SKIP() << "huge values under the address sanitizer";
    constexpr int kLimitMs = 2000;
    conn->setGuardTimeoutMs(kLimitMs);
    struct Case {
        const char *term;   // %1: its place in the row; s: the long value
        int count;          // as many as a text under the length limit holds
        bool digits;        // the long value of digits rather than a's
    };
    const Case cases[] = {
        {"length(s || %1)", 2000, false},
        {"s = s", 8000, false},
        {"s < s || ''", 3000, false},
        {"s = s COLLATE NOCASE", 3000, false},
        {"s + %1", 3000, true},
        {"CAST(s AS INTEGER) = %1", 3000, true},
        {"length(CAST(s AS BLOB) || x'00')", 2500, false},
        {"length(trim(s))", 3000, false},
        {"length(coalesce(NULL, s, %1))", 2500, false},
        {"max(s, s || %1)", 2000, false},
        {"length(replace(substr(s, %1 + 1), 'a', 'b'))", 1000, false},
        {"unicode(s) + length(s)", 3000, false},
        {"length(concat(s, %1))", 2000, false},
        {"length(concat_ws(%1, s, ''))", 2000, false},
        {"length(unhex(s, 'a'))", 3000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.term);
        qint64 cpuMs = 0;
        const QString got = atTheTextsLimit(
            [&](qint64 n) {
                const QString s = aUpTo(n);
                return manyTerms(QString::fromUtf8(c.term), c.count, c.digits ? QStringLiteral("replace(%1, 'a', '1')").arg(s) : s);
            },
            &cpuMs);
        EXPECT_TRUE(got.isEmpty() || got == QStringLiteral("查询超时，已停止！")) << got.toStdString();
        EXPECT_LE(cpuMs, kLimitMs + 1000);
    }
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 40);
}

// Sorting rows of megabytes (an order, a grouping, a window) merges the sort's runs in one step of
// the engine, which looks at the time in no loop there (120 rows of 4 MB: 8 s past a 2 s limit): the read ends within its time
// limit and a second whichever part of the sort the limit meets. The limit is set from how long the
// rows take to make here and now, so that it passes once they are sorted, while they are merged.
TEST_P(GuardLimitsTest, ASortOfLongRowsEndsWithinTheTimeLimit)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server stops a sort at its statement timeout";
    if (kHugeValuesTooSlow)
        GTEST_SKIP() << "huge values under the address sanitizer";
    const QString made = QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 120) "
                                        "SELECT %1 || n AS x, n FROM r")
                             .arg(a22());
    // each sorts the rows made
    const char *const sorts[] = {
        "SELECT length(x) AS v FROM (%1) q ORDER BY x",
        "SELECT length(x) AS v FROM (%1) q GROUP BY x",
        "SELECT length(group_concat(substr(x, 1, 2000000)) OVER (ORDER BY n ROWS BETWEEN 1 PRECEDING AND CURRENT ROW)) AS v FROM (%1) q",
    };
    for (const char *sort : sorts) {
        SCOPED_TRACE(sort);
        conn->setGuardTimeoutMs(600000);
        qint64 cpu0 = threadCpuMs();
        EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT length(x) AS v FROM (%1) q").arg(made)).rowCount(), 120);
        const qint64 madeMs = threadCpuMs() - cpu0;
        const int limitMs = int(std::max<qint64>(2000, madeMs * 4));
        conn->setGuardTimeoutMs(limitMs);
        cpu0 = threadCpuMs();
        QString got;
        try {
            conn->queryGuarded(QString::fromUtf8(sort).arg(made));
        } catch (const DbError &e) {
            got = e.text();
        }
        const qint64 cpuMs = threadCpuMs() - cpu0;
        // A machine that joins and compares values slower than the guard's own measure allows
        // (here: when others load its cores heavily) gives the text a value limit under its rows.
        EXPECT_TRUE(got.isEmpty() || got == QStringLiteral("查询超时，已停止！") || got.startsWith(QString::fromUtf8(kValueOver))) << got.toStdString();
        EXPECT_LE(cpuMs, limitMs + 1000) << "rows made in " << madeMs << " ms";
    }
    conn->setGuardTimeoutMs(2000);
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 40);
}

// A sort small enough to stay in memory (the engine's cache, about 2 MB) orders its rows inside one
// step of the engine, where the time is never looked at: 30,000 rows of fifty keys in the pinyin
// order took 1.2 s there. Whether its rows are ordered, grouped or numbered by a window, the read
// ends within its time limit and a second, and says why.
TEST_P(GuardLimitsTest, ASortHeldInMemoryEndsWithinTheTimeLimit)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server stops a sort at its statement timeout";
    constexpr int kLimitMs = 50;
    conn->setGuardTimeoutMs(kLimitMs);
    QStringList keys;
    for (int i = 0; i < 50; ++i)
        keys << QStringLiteral("x COLLATE PINYIN");
    struct Case {
        const char *sort;   // %1: the rows, %2: the keys
        const char *value;  // of every row's x
    };
    const Case cases[] = {
        {"SELECT count(*) AS v FROM (SELECT 1 FROM (%1) q GROUP BY %2) g", "''"},
        {"SELECT x AS v FROM (%1) q ORDER BY %2", "''"},
        {"SELECT count(*) AS v FROM (SELECT row_number() OVER (ORDER BY %2) AS w FROM (%1) q) g", "''"},
        {"SELECT x AS v FROM (%1) q ORDER BY %2", "char(20013 + n % 7)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sort);
        const QString rows = QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 30000) SELECT %1 AS x, n FROM r")
                                 .arg(QString::fromUtf8(c.value));
        const qint64 cpu0 = threadCpuMs();
        QString got;
        try {
            conn->queryGuarded(QString::fromUtf8(c.sort).arg(rows, keys.join(QStringLiteral(", "))));
        } catch (const DbError &e) {
            got = e.text();
        }
        EXPECT_EQ(got, QStringLiteral("查询超时，已停止！"));
        EXPECT_LE(threadCpuMs() - cpu0, kLimitMs + 1000);
    }
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 40);
}

// Compiling a text is never stopped: sub-queries whose columns the query around them names several
// times, nested, would be copied into it at each name, level by level (ten levels naming four times
// each: 1.5–3 s, four times more for each level, for each time the text is compiled). The read
// keeps its time limit, with the right answer: a compile that long would leave it stopped. Its
// values are numbers, so that no value limit (smaller on a slower engine) stands in the way.
TEST_P(GuardLimitsTest, NestedSubQueriesCompileWithinTheTimeLimit)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server stops planning at its statement timeout";
    conn->setGuardTimeoutMs(2000);
    QString text = QStringLiteral("SELECT 1 AS c0");
    for (int i = 1; i <= 11; ++i)
        text = QStringLiteral("SELECT c%1 + c%1 + c%1 + c%1 AS c%2 FROM (%3) q%2").arg(i - 1).arg(i).arg(text);
    const Dataset rows = conn->queryGuarded(QStringLiteral("SELECT c11 AS n FROM (%1) q").arg(text));
    EXPECT_EQ(rows.value(0, 0).toInt(), 4194304);
}

// Compiling grows with a text's shape beyond its length, and is never stopped: WITH sub-queries
// naming the one before twice are copied twice as often at each level (eighteen levels, 1 KB:
// 1.5 s a compile), the planner weighed the terms that follow from others across many joined
// tables (sixty-four tables of five terms, 6 KB: 4.7 s), window functions grow with their square.
// A text past a bound is refused before it is compiled, naming the bound, under a short time limit;
// what stays within the bounds reads within a read's own time limit, whatever the build and the
// load (the costliest, 49,000 values in a list, compiles in three seconds of CPU under the
// sanitizers alone).
TEST_P(GuardLimitsTest, WhatCompilesLongIsRefusedOrReadsWithinTheTimeLimit)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server stops planning at its statement timeout";
    constexpr int kLimitMs = 2000;
    const int kReadsMs = Connection().guardTimeoutMs();
    conn->execSchema(QStringLiteral("CREATE TABLE Wide (A INTEGER, B INTEGER, C INTEGER, D INTEGER, E INTEGER);"
                                    "CREATE INDEX WideA ON Wide (A); CREATE INDEX WideBC ON Wide (B, C); CREATE INDEX WideCDE ON Wide (C, D, E);"
                                    "CREATE INDEX WideDA ON Wide (D, A); CREATE INDEX WideEB ON Wide (E, B);"
                                    "INSERT INTO Wide (A, B, C, D, E) VALUES (1, 1, 1, 1, 1);"
                                    "CREATE VIEW ItemView AS SELECT Code, Qty FROM Item WHERE Code <> '") +
                     QString(10000, QLatin1Char('x')) + QStringLiteral("'"));
    // sub-queries each naming the one before twice, so many levels deep
    const auto doubling = [](int levels, const char *how) {
        QString text = QStringLiteral("WITH a0(x) AS (SELECT 1)");
        for (int i = 1; i <= levels; ++i)
            text += QStringLiteral(", a%1(x) AS %2 (SELECT p.x FROM a%3 p, a%3 q)").arg(i).arg(QString::fromUtf8(how)).arg(i - 1);
        return text + QStringLiteral(" SELECT count(*) AS v FROM a%1").arg(levels);
    };
    // tables joined each by so many terms to others
    const auto star = [](int tables, int terms = 5) {
        QStringList from, where;
        for (int i = 0; i < tables; ++i)
            from << QStringLiteral("Wide t%1").arg(i);
        for (int i = 1; i < tables; ++i)
            for (int j = 0; j < terms; ++j)
                where << QStringLiteral("(t%1.%2 = t%3.%4)").arg(i).arg(QChar(u'A' + j % 5)).arg((i * 7 + j * 13 + j * j) % tables).arg(QChar(u'A' + (j + 1) % 5));
        return QStringLiteral("SELECT count(*) AS v FROM %1 WHERE %2").arg(from.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    };
    const auto windows = [](int count) {
        QStringList calls;
        for (int i = 0; i < count; ++i)
            calls << QStringLiteral("sum(Qty) OVER (PARTITION BY Code ORDER BY Qty ROWS %1 PRECEDING) AS w%1").arg(i);
        return QStringLiteral("SELECT %1 FROM Item").arg(calls.join(QStringLiteral(", ")));
    };
    // a CASE of so many branches, the costliest to compile for its length
    const auto branches = [](int count) {
        QString text = QStringLiteral("SELECT CASE Qty");
        for (int i = 0; i < count; ++i)
            text += QStringLiteral(" WHEN %1 THEN 'x%1'").arg(i);
        return text + QStringLiteral(" END AS v FROM Item");
    };
    const auto views = [](int count, const QString &view = QStringLiteral("ItemView")) {
        QStringList from;
        for (int i = 1; i < count; ++i)
            from << QStringLiteral("JOIN %1 v%2 ON v%2.Code = v0.Code").arg(view).arg(i);
        return QStringLiteral("SELECT count(*) AS v FROM %1 v0 %2").arg(view, from.join(QLatin1Char(' ')));
    };
    const QString expanded = QStringLiteral("查询中的WITH子查询和视图每引用一次就展开一次，展开后的查询语句超过了400000字节的限制！请少引用几次。");
    const QString terms = QStringLiteral("查询连接表的条件过多：每个连接多个表的查询中比较的个数的平方相加，超过了250000的限制！请减少条件。");
    const QString joins = QStringLiteral("查询连接的表过多：每个FROM中表的个数的平方相加，超过了8192的限制！请减少连接的表。");
    struct Case {
        QString text;
        QString said;   // "" when it reads
    };
    const Case cases[] = {
        {doubling(18, ""), expanded},
        {doubling(18, "NOT MATERIALIZED"), expanded},
        {doubling(18, "MATERIALIZED"), expanded},
        {doubling(8, ""), QString()},
        {star(64), QString()},
        {QStringList(2, star(64)).join(QStringLiteral(" UNION ALL ")), QString()},
        {QStringList(3, star(64)).join(QStringLiteral(" UNION ALL ")), joins},
        {QStringList(32, star(16)).join(QStringLiteral(" UNION ALL ")), QString()},
        {QStringList(33, star(16)).join(QStringLiteral(" UNION ALL ")), joins},
        {star(16, 33), QString()},
        {star(16, 34), terms},
        {QStringList(6, star(16, 30)).join(QStringLiteral(" UNION ALL ")), terms},
        {views(41), expanded},
        {views(39), QString()},
        {windows(101), QStringLiteral("查询中的窗口函数（OVER）超过了100个的限制！")},
        {windows(100), QString()},
        {branches(4000), QString()},
        {QStringLiteral("SELECT 1 AS v WHERE 1 IN (%1)").arg(QStringList(50000, QStringLiteral("0")).join(QLatin1Char(','))),
         QStringLiteral("查询语句超过了100000字节的限制！请简化查询。")},
        {QStringLiteral("SELECT 1 AS v WHERE 1 IN (%1)").arg(QStringList(49000, QStringLiteral("0")).join(QLatin1Char(','))), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.left(200).toStdString());
        conn->setGuardTimeoutMs(c.said.isEmpty() ? kReadsMs : kLimitMs);
        QString got;
        DbError::Kind kind = DbError::Kind::General;
        try {
            conn->queryGuarded(c.text);
        } catch (const DbError &e) {
            got = e.text();
            kind = e.kind();
        }
        EXPECT_EQ(got, c.said);
        if (!c.said.isEmpty())
            EXPECT_EQ(kind, DbError::Kind::Refused);
    }
    // a view made since is counted as it is now
    conn->execSchema(QStringLiteral("CREATE VIEW LaterView AS SELECT Code FROM Item WHERE Code <> '") + QString(10000, QLatin1Char('y')) +
                     QStringLiteral("'"));
    EXPECT_EQ(thrownBy(views(41, QStringLiteral("LaterView"))).text(), expanded);
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 40);
}

// A row's work includes what the views a text reads work out for it, and on the server what the
// set's functions it calls do: a text over a view whose column is a long chain of calls gets the
// smaller cap on a value of a text that long, for every time it names the view, through views
// that name it, and as the views and functions are now, after they have been made again.
TEST_P(GuardLimitsTest, TheStepsOfTheViewsAndFunctionsATextNamesCount)
{
    if (kHugeValuesTooSlow)
        GTEST_SKIP() << "huge values under the address sanitizer";
    const bool server = engine() == Engine::PostgreSQL;
    conn->setGuardTimeoutMs(60000);
    // of, after as many steps over it as a text under the length limit holds
    const auto chain = [](const char *of) {
        const QString value = QString::fromUtf8(of);
        return QStringLiteral("CASE WHEN %1 THEN %2 END").arg(QStringList(300, QStringLiteral("upper(%1) <> ''").arg(value)).join(QStringLiteral(" AND ")), value);
    };
    const QString plainView = QStringLiteral("SELECT Code, CAST(Code AS TEXT) AS V FROM Item");
    const QString chainView = QStringLiteral("SELECT Code, %1 AS V FROM Item").arg(chain("CAST(Code AS TEXT)"));
    // made again in place where the engine can (the server keeps the view's identity)
    const auto replaceView = [&](const char *name, const QString &body) {
        conn->execSchema(server ? QStringLiteral("CREATE OR REPLACE VIEW %1 AS %2").arg(QString::fromUtf8(name), body)
                                : QStringLiteral("DROP VIEW %1; CREATE VIEW %1 AS %2").arg(QString::fromUtf8(name), body));
    };
    conn->execSchema(QStringLiteral("CREATE VIEW PlainView AS %1; CREATE VIEW ChainView AS %2; CREATE VIEW OuterView AS SELECT Code, V FROM ChainView")
                         .arg(plainView, chainView));
    // A value longer than any cap, built from the three characters of V for row 001: the cap the
    // refusal names, and whether it says that the text's work made it smaller.
    struct Cap {
        qint64 chars = 0;
        bool forWork = false;
    };
    const auto capOf = [&](const QString &from, const QString &value = QStringLiteral("a.V || b.V")) {
        const QString text = server ? QStringLiteral("SELECT length(repeat(%1, 3000000)) AS n FROM %2 WHERE a.Code = '001'")
                                    : QStringLiteral("SELECT length(replace(%3, 'a', %1)) AS n FROM %2 WHERE a.Code = '001'");
        const QString said = thrownBy(server ? text.arg(value, from) : text.arg(value, from, a22())).text();
        EXPECT_TRUE(said.startsWith(QString::fromUtf8(kValueOver))) << said.toStdString();
        Cap cap;
        for (const QChar c : said.mid(QString::fromUtf8(kValueOver).size())) {
            if (!c.isDigit())
                break;
            cap.chars = cap.chars * 10 + c.digitValue();
        }
        cap.forWork = said.contains(QStringLiteral("查询中的运算越多"));
        return cap;
    };
    const Cap plain = capOf(QStringLiteral("PlainView a JOIN PlainView b ON b.Code = a.Code"));
    const auto expectSmaller = [&](const char *what, const Cap &cap, double times) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(cap.forWork);
        EXPECT_GT(cap.chars, 0);
        EXPECT_LT(double(cap.chars) * times, double(plain.chars)) << cap.chars << " against " << plain.chars;
    };
    const Cap once = capOf(QStringLiteral("ChainView a JOIN PlainView b ON b.Code = a.Code"));
    expectSmaller("the view named once", once, 5);
    // each time it is named, and named by another view
    const Cap twice = capOf(QStringLiteral("ChainView a JOIN ChainView b ON b.Code = a.Code"));
    expectSmaller("the view named twice", twice, 5);
    EXPECT_LT(double(twice.chars), 0.6 * double(once.chars)) << twice.chars << " against " << once.chars;
    expectSmaller("a view naming the view", capOf(QStringLiteral("OuterView a JOIN PlainView b ON b.Code = a.Code")), 5);
    if (server) {
        // A value the short text's cap holds reads over a short view, and is refused over the long one.
        const QString text = QStringLiteral("SELECT length(repeat(a.V, 1000000)) AS n FROM %1 a WHERE a.Code = '001'");
        EXPECT_EQ(conn->queryGuarded(text.arg(QStringLiteral("PlainView"))).value(0, 0).toInt(), 3000000);
        EXPECT_TRUE(thrownBy(text.arg(QStringLiteral("ChainView"))).text().contains(QStringLiteral("查询中的运算越多")));
    }
    // made short, the view gives the short text's cap again; made long again, the view naming it follows
    replaceView("ChainView", plainView);
    const Cap madeShort = capOf(QStringLiteral("ChainView a JOIN PlainView b ON b.Code = a.Code"));
    EXPECT_EQ(madeShort.chars, plain.chars);
    replaceView("ChainView", chainView);
    if (!server)
        replaceView("OuterView", QStringLiteral("SELECT Code, V FROM ChainView"));
    expectSmaller("a view naming the view made long again", capOf(QStringLiteral("OuterView a JOIN PlainView b ON b.Code = a.Code")), 5);
    // A table read before, made a view under its name (a text naming no view known): counted as a
    // view within a second or so.
    conn->execSchema(QStringLiteral("CREATE TABLE Later (Code VARCHAR(20), V TEXT); INSERT INTO Later (Code, V) VALUES ('001', '001')"));
    const Cap asTable = capOf(QStringLiteral("Later a JOIN Later b ON b.Code = a.Code"));
    EXPECT_GE(asTable.chars, plain.chars);
    conn->execSchema(QStringLiteral("DROP TABLE Later; CREATE VIEW Later AS ") + chainView);
    Cap later = capOf(QStringLiteral("Later a JOIN Later b ON b.Code = a.Code"));
    tavro::test::pollUntil([&] { return (later = capOf(QStringLiteral("Later a JOIN Later b ON b.Code = a.Code"))).chars != asTable.chars; });
    expectSmaller("a view made under a table's name", later, 5);
    if (!server)
        return;
    // The set's functions a text calls, directly or through a view, count as views do, as they are now.
    conn->exec(QStringLiteral("CREATE FUNCTION ChainFn(s TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$ SELECT %1 $$").arg(chain("s")));
    conn->execSchema(QStringLiteral("CREATE VIEW FnView AS SELECT Code, ChainFn(CAST(Code AS TEXT)) AS V FROM Item"));
    expectSmaller("the function called", capOf(QStringLiteral("PlainView a JOIN PlainView b ON b.Code = a.Code"), QStringLiteral("ChainFn(a.V) || b.V")), 5);
    expectSmaller("a view calling the function", capOf(QStringLiteral("FnView a JOIN PlainView b ON b.Code = a.Code")), 5);
    conn->exec(QStringLiteral("CREATE OR REPLACE FUNCTION ChainFn(s TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$ SELECT s $$"));
    const Cap fnShort = capOf(QStringLiteral("FnView a JOIN PlainView b ON b.Code = a.Code"));
    EXPECT_GT(fnShort.chars * 2, plain.chars) << fnShort.chars << " against " << plain.chars;
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT ChainFn(a.V) AS v FROM FnView a WHERE a.Code = '002'")).value(0, 0).toString(), QStringLiteral("002"));
}

// concat, concat_ws and unhex are the platform's on every engine version (this one's engine has
// none, a newer one's are not bounded), answering as a newer engine's do, guarded or not.
TEST_P(GuardLimitsTest, ConcatAndUnhexAnswerAsNewerEnginesDo)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server's own functions";
    struct Case {
        const char *text;
        QVariant want;
    };
    const Case cases[] = {
        {"concat('a', NULL, 1, 2.5, x'6263')", QStringLiteral("a12.5bc")},
        {"concat(NULL, NULL)", QStringLiteral("")},
        {"concat_ws('-', 'a', NULL, 'b', 3)", QStringLiteral("a-b-3")},
        {"concat_ws(NULL, 'a', 'b')", QVariant()},
        {"concat_ws('日', '本', '語')", QStringLiteral("本日語")},
        {"hex(unhex('4a6B'))", QStringLiteral("4A6B")},
        {"hex(unhex('4a 6b-7C', ' -'))", QStringLiteral("4A6B7C")},
        {"unhex('4a6')", QVariant()},
        {"unhex('4 a', ' ')", QVariant()},
        {"unhex('4g')", QVariant()},
        {"unhex(NULL)", QVariant()},
        {"unhex('41', NULL)", QVariant()},
        {"length(unhex(''))", qlonglong(0)},
    };
    for (const Case &c : cases) {
        const QString text = QStringLiteral("SELECT %1 AS v").arg(QString::fromUtf8(c.text));
        for (const bool guarded : {true, false}) {
            const QVariant got = (guarded ? conn->queryGuarded(text) : conn->query(text)).value(0, 0);
            EXPECT_EQ(got.isNull(), c.want.isNull()) << c.text;
            if (!c.want.isNull())
                EXPECT_EQ(got.toString(), c.want.toString()) << c.text << (guarded ? " guarded" : "");
        }
    }
    EXPECT_EQ(thrownBy(QStringLiteral("SELECT concat() AS v")).kind(), DbError::Kind::Faulted);
}

// The embedded engine's LIKE, GLOB and trim of a set of characters, as a guarded read gives them
// (the guard's own, which look at the time as they go), answer as the engine's own do: wildcards,
// escapes, sets and ranges, characters of several bytes, the ends of the texts.
TEST_P(GuardLimitsTest, BoundedPatternsAndTrimsAnswerAsTheEnginesOwn)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server's own functions answer there";
    const char *const values[] = {"", "abc", "aXbXc", "a%b_c", "[x]", "a]b", "a-b", "ABC", "x\\y", "aaaaab", "mississippi", "日本語テキスト",
                                  "ab\xC3\xA9", "\xC3\xA9t\xC3\xA9", "a^b", "*?[", "a\xE6\x97" "b"};
    // (the expression, with @ for the value)
    const char *const calls[] = {
        "@ LIKE '%'", "@ LIKE ''", "@ LIKE 'a%'", "@ LIKE '%c'", "@ LIKE 'a_c'", "@ LIKE '%X%X%'", "@ LIKE '_'", "@ LIKE '___'",
        "@ LIKE '%b_c'", "@ LIKE '日%'", "@ LIKE '%語%'", "@ LIKE 'a%a'", "@ LIKE '%ss%ss%'", "@ LIKE 'm%i'", "@ LIKE 'ABC'", "@ LIKE 'abc'",
        "@ LIKE 'a%%%c'", "@ LIKE '%_%'", "@ LIKE '%_'", "@ LIKE '_%_'", "@ LIKE '%\xC3\xA9'", "@ LIKE '_t_'", "@ LIKE 'a_b'",
        "@ LIKE 'a!%b!_c' ESCAPE '!'", "@ LIKE '%!%%' ESCAPE '!'", "@ LIKE 'a%!' ESCAPE '!'", "@ LIKE 'x\\\\y' ESCAPE '\\'",
        "@ LIKE 'a%b%' ESCAPE '%'", "@ LIKE 'a_%b__c' ESCAPE '_'", "@ LIKE '%t%' ESCAPE '\xC3\xA9'", "@ LIKE 'mi%' ESCAPE ''",
        "@ LIKE 'mi%' ESCAPE 'ab'", "@ LIKE NULL", "NULL LIKE @", "@ LIKE 'a%' ESCAPE NULL", "like('%ss%', @)", "like('a_b', @, '_')",
        "@ GLOB '*'", "@ GLOB ''", "@ GLOB 'a*'", "@ GLOB '*[a-c]'", "@ GLOB '[^a]*'", "@ GLOB '[]]*'", "@ GLOB '*[]x]*'", "@ GLOB 'a?c'",
        "@ GLOB '['", "@ GLOB 'a['", "@ GLOB '*[x-]*'", "@ GLOB '[a-]*'", "@ GLOB '*日*'", "@ GLOB '?" "?'", "@ GLOB '[!a]*'",
        "@ GLOB 'm*ss*i'", "@ GLOB '*[^a-z]*'", "@ GLOB '[-a]*'", "@ GLOB '*[^]]'", "@ GLOB '*[c-a]*'", "@ GLOB '[\xC3\xA9]*'",
        "@ GLOB '*[a-\xC3\xA9]'", "@ GLOB 'a[^-]b'", "@ GLOB '[*][?][[]'", "@ GLOB '*\xC3\xA9'", "@ GLOB '[^'", "@ GLOB NULL",
        "trim(@, 'a')", "trim(@, 'abc')", "ltrim(@, 'cba')", "rtrim(@, 'ics')", "trim(@, '日ト')", "trim(@, '')", "trim(@, NULL)",
        "ltrim(@, '\xC3\xA9')", "rtrim(@, '\xC3')", "trim(@, '\xE6\x97')", "trim(@, 'a\xE6')", "rtrim(@, 'XY')",
        "hex(@)", "quote(@)", "quote(CAST(@ AS BLOB))", "quote(length(@) / 3.0)", "quote(NULL)", "substr(@, 2)", "substr(@, -2, 1)",
        "substring(@, 0, 2)", "hex(substr(CAST(@ AS BLOB), 2, 2))", "length(@)", "length(CAST(@ AS BLOB))", "unicode(@)",
        "char(unicode(@), 26085)", "trim(' ' || @ || ' ')", "ltrim(' ' || @)", "rtrim(@ || '  ')", "abs(-length(@))",
        "CAST(round(length(@) / 7.0, 2) AS TEXT)", "quote(length(@) / 7.0)", "quote(1e999)", "quote(-0.1)", "json(json_array(@))",
        "json_array(@, json('[1, 2]'), json_extract('{\"a\":[1,{\"b\":2}]}', '$.a'), json_object('k', 1))",
        "json_object('k', @, 'j', json_array(@, 2))", "json_array_length(json_array(@, 1))", "json_array_length('[1,[2,3]]', '$[1]')",
        "json_type(json_array(@))", "json_type('{\"a\":1}', '$.a')", "json_valid(@)", "json_extract(json_array(@, 2), '$[0]', '$[1]')",
        "json_extract(json_array(json_array(@)), '$[0]')", "substr(@, 2, 'x')", "json_extract(@, '$')", "hex(1.5)", "hex(NULL)",
        "substr(@, 0)", "substr(@, 3, -2)", "substr(@, -1, -2)", "substr(@, 2, 4294967297)", "substr(CAST(@ AS BLOB), -2)", "substr(@, NULL)",
        "quote(CAST(@ AS BLOB) || x'00')", "json_array()", "json_object()",
    };
    sqlite3 *own = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &own), SQLITE_OK);
    sqlite3_exec(own, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
    for (const char *call : calls) {
        QStringList columns;
        for (const char *v : values)
            columns << QString::fromUtf8(call).replace(QLatin1Char('@'), sql::quote(QString::fromUtf8(v))) + QStringLiteral(" AS c%1").arg(columns.size());
        const QString text = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "));
        sqlite3_stmt *st = nullptr;
        const QByteArray utf8 = text.toUtf8();
        ASSERT_EQ(sqlite3_prepare_v2(own, utf8.constData(), int(utf8.size()), &st, nullptr), SQLITE_OK) << call;
        const int rc = sqlite3_step(st);
        QString ownError;
        if (rc != SQLITE_ROW)
            ownError = QString::fromUtf8(sqlite3_errmsg(own));
        QStringList want;
        for (int i = 0; rc == SQLITE_ROW && i < sqlite3_column_count(st); ++i) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            want << (t ? QString::fromUtf8(t, sqlite3_column_bytes(st, i)) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(st);
        QStringList got;
        QString error;
        try {
            const Dataset rows = conn->queryGuarded(text);
            for (int i = 0; i < rows.fieldCount(); ++i)
                got << (rows.value(0, i).isNull() ? QStringLiteral("<null>") : rows.value(0, i).toString());
        } catch (const DbError &e) {
            error = e.text() + QLatin1Char('\n') + e.detail();
        }
        if (!ownError.isEmpty()) {
            EXPECT_TRUE(error.contains(ownError)) << call << ": " << error.toStdString() << " / " << ownError.toStdString();
            continue;
        }
        EXPECT_EQ(error, QString()) << call;
        EXPECT_EQ(got, want) << call;
    }
    sqlite3_close(own);
}

// A read another session cancels (an administrator, another workstation's program) says what
// happened, not that a time limit passed that did not; the next read runs.
// The server's functions a guarded read finds bounded, and the syntax it rewrites into their calls,
// answer as the server's own do within the bound: every form, values bound anywhere in them,
// empty and null inputs.
TEST_P(GuardLimitsTest, TheServersBoundedCallsAnswerAsItsOwn)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the server's functions";
    const char *const texts[] = {
        "SELECT Code, TRIM(Code, '0') AS a, trim(Code) AS b, TRIM(BOTH FROM '  x ') AS c, TRIM(LEADING FROM ' x') AS d, "
        "TRIM(TRAILING FROM 'x ') AS e, ltrim(Code, '0') AS f, rtrim(Code, '1') AS g, btrim(NULL, 'x') AS h, Trim('xax', NULL) AS i "
        "FROM Item ORDER BY Code",
        "SELECT Code, POSITION('1' IN Code) AS a, POSITION(? IN Code || ?) AS b, strpos(Code, '2') AS c, "
        "POSITION('b' IN CAST(POSITION('a' IN 'ba') AS TEXT) || 'b') AS d, \"position\"(Code, '0') AS e, position('' in '') AS f "
        "FROM Item ORDER BY Code",
        "SELECT Code, replace(Code, '0', 'o') AS a, translate(Code, '01', 'a') AS b, split_part('a,b,c', ',', Qty::integer % 4 + 1) AS c, "
        "array_to_string(string_to_array(Code, '0'), '|') AS d, array_to_string(string_to_array('a,,b', ',', ''), '|', '*') AS e, "
        "lpad(Code, 6, '*') AS f, rpad(Code, 2) AS g, lpad(Code, -1) AS h, ARRAY[1, 2] && ARRAY[Qty::integer] AS i, "
        "ARRAY[1, 2] @> ARRAY[Qty::integer] AS j, ARRAY[Qty::integer] <@ ARRAY[3, 4] AS k, btrim(CAST('xax' AS bytea), 'x'::bytea) AS l "
        "FROM Item ORDER BY Code",
        "SELECT Code, encode(CAST(Code AS bytea), 'base64') AS a, encode(decode(Code, 'escape'), 'hex') AS b, "
        "length(decode(encode(CAST(Code AS bytea), 'base64'), 'base64')) AS c, regexp_replace(Code, '0', 'o') AS d, "
        "regexp_replace(Code, '0', 'o', 'g') AS e, array_to_string(regexp_split_to_array(Code, '0'), '|') AS f, "
        "(SELECT string_agg(x, '|') FROM regexp_split_to_table(Code, '') x) AS g, array_to_string(regexp_matches(Code, '(0)(.)'), ',') AS h, "
        "array_to_string(ARRAY[Code, NULL, ?, ?], ',', '*') AS i, array_to_string(array_fill(Qty::integer % 3, ARRAY[2, 2], ARRAY[0, 1]), ';') AS j, "
        "CAST(array_fill(Code, ARRAY[Qty::integer % 4]) AS text) AS k, "
        "jsonb_build_array(Qty, Code) @> jsonb_build_array(Code) AS l, '{\"a\": 1}'::jsonb <@ jsonb_build_object('a', Qty) AS m, "
        "polygon(4, circle(point(0, 0), Qty)) @> polygon(3, circle(point(1, 1), 1)) AS n, polygon(4, circle(point(0, 0), 2)) <@ polygon(5, circle(point(0, 0), Qty)) AS o, "
        "polygon(4, circle(point(Qty, 0), 1)) && polygon(4, circle(point(0, 0), 2)) AS p, path(polygon(3, circle(point(0, 0), Qty))) <-> path(polygon(3, circle(point(9, 9), 1))) AS q, "
        "path_inter(path(polygon(3, circle(point(0, 0), Qty))), path(polygon(3, circle(point(2, 0), 1)))) AS r, "
        "polygon(4, circle(point(0, 0), 1)) ~= polygon(4, circle(point(0, 0), Qty)) AS s, "
        "polygon(4, circle(point(0, 0), 1)) <-> polygon(4, circle(point(Qty, 0), 1)) AS t "
        "FROM Item ORDER BY Code",
        // joined and repeated under the cap on a value: texts with NULLs, numbers, dates, arrays,
        // parameters, Chinese characters and trailing blanks around them
        "SELECT Code, Code || '-' || Qty AS a, Qty || Code AS b, Code || NULL AS c, NULL || Code AS d, 'x' || CAST(NULL AS integer) AS e, "
        "Code || DATE '2026-12-16' AS f, ARRAY[1] || Qty::integer AS g, ARRAY[Code] || ARRAY['x'] AS h, CAST('ab' AS bytea) || CAST(Code AS bytea) AS i, "
        "repeat(Code, Qty::integer % 3) AS j, repeat('中 ', 3) || 'k' AS k, repeat(NULL, 2) AS l, repeat(Code, NULL) AS m, repeat(Code, -1) AS n, "
        "Code || repeat(' ', 5) AS o, ? || Code || ? AS p, length(repeat('x', 500000) || Code) AS q "
        "FROM Item ORDER BY Code",
        // aggregated texts and bytes held to the cap, with their order, filter and window
        "SELECT Code, string_agg(Code, ',') OVER (ORDER BY Code) AS a, string_agg(Code, '|') OVER w AS b, "
        "(SELECT string_agg(x.Code, ';' ORDER BY x.Code DESC) FILTER (WHERE x.Qty > 2) FROM Item x WHERE x.Qty < 6) AS c, "
        "(SELECT pg_catalog.string_agg(CAST(x.Code AS bytea), '\\x2c'::bytea) FROM Item x WHERE x.Qty < 3) AS d, "
        "(SELECT string_agg(NULL, ',') FROM Item x) AS e, (SELECT POSITION(string_agg(x.Code, '')IN '9001x') FROM Item x WHERE x.Qty < 2) AS f, "
        "concat(Code, NULL, Qty, DATE '2026-12-16') AS g, concat_ws('-', Code, NULL, Qty) AS h, concat(CAST(NULL AS text)) AS i "
        "FROM Item WINDOW w AS (ORDER BY Qty DESC) ORDER BY Code",
        // arrays and json aggregated, and bytes, arrays and jsonb joined, under the cap
        "SELECT Code, CAST(array_agg(Qty) OVER (ORDER BY Code) AS text) AS a, "
        "(SELECT CAST(array_agg(x.Code ORDER BY x.Code DESC) FILTER (WHERE x.Qty > 2) AS text) FROM Item x WHERE x.Qty < 6) AS b, "
        "(SELECT CAST(json_agg(x.Code ORDER BY x.Code) AS text) FROM Item x WHERE x.Qty < 4) AS c, "
        "(SELECT CAST(pg_catalog.jsonb_agg(x.Qty) AS text) FROM Item x WHERE x.Qty < 4) AS d, "
        "(SELECT CAST(json_object_agg(x.Code, x.Qty) AS text) FROM Item x WHERE x.Qty < 3) AS e, "
        "(SELECT CAST(jsonb_object_agg(x.Code, NULL) AS text) FROM Item x WHERE x.Qty < 3) AS f, (SELECT array_agg(x.Qty) IS NULL FROM Item x WHERE x.Qty < 0) AS g, "
        "CAST(ARRAY[Qty] || ARRAY[1, 2] AS text) AS h, CAST(ARRAY[Code] || Code AS text) AS i, CAST(Code || ARRAY[Code, NULL] AS text) AS j, "
        "CAST(array_cat(ARRAY[[1, 2]], ARRAY[Qty::integer, 3]) AS text) AS k, CAST(array_append(NULL, Code) AS text) AS l, "
        "CAST(jsonb_build_object('a', Qty) || '{\"b\": 2}'::jsonb AS text) AS m, CAST(to_jsonb(Code) || '[1]' AS text) AS n, "
        "CAST(Code AS bytea) || NULL AS o, CAST(ARRAY[1] || NULL AS text) AS p, encode(CAST(Code AS bytea) || '\\x00'::bytea || CAST(Code AS bytea), 'hex') AS q "
        "FROM Item ORDER BY Code",
        // values written out as texts, however cast, joined or concatenated: arrays, records,
        // numbers, dates, a CASE, a window's aggregate, a whole row, parameters and NULLs
        "SELECT Code, CAST(ARRAY[Qty, NULL] AS text) AS a, ARRAY[Code]::text AS b, ROW(Code, Qty)::text AS c, "
        "CAST(ROW(Code, ROW(Qty, '\"x')) AS varchar(30)) AS d, (Qty)::text AS e, Qty::numeric::text AS f, Code::varchar(2)::text AS g, "
        "x.Code::character varying(3) AS h, CASE WHEN Qty > 2 THEN Code END::text AS i, string_agg(Code, ',') OVER (ORDER BY Code)::text AS j, "
        "x::text AS k, '{1,NULL}'::int[]::text AS l, ?::text AS m, NULL::text AS n, DATE '2026-12-16'::text AS o, "
        "CAST(jsonb_build_object('a', Code) AS text) AS p, to_json(ARRAY[Code, NULL])::text AS q, CAST(x.Qty AS char(6)) AS r, "
        "DATE '2026-12-16' || Code AS s, 'x' || x.Qty AS t, ARRAY[ARRAY[Qty]]::text AS u, CAST(? AS text) AS v, "
        "array_agg(Qty) OVER w::text AS w, (ARRAY[Code, 'y'])[2]::text AS y, CAST(Qty AS text)::int AS z, text(ARRAY[Qty]) AS z1, pg_catalog.varchar(ARRAY[Code]) AS z2, "
        "CAST(Code AS pg_catalog.varchar(3)) AS z3, Code::pg_catalog.varchar(2) AS z4, x.*::text AS z5 "
        "FROM Item x WINDOW w AS (ORDER BY Code) ORDER BY Code",
        "SELECT Code, concat(ROW(Code, Qty), ARRAY[Qty], CAST(? AS text), ?::text) AS a, concat_ws(',', VARIADIC ARRAY[Code, 'x']) AS b, quote_literal(Code) AS c, "
        "quote_literal(ARRAY[Code, 'o''k']) AS d, quote_nullable(NULL::text) AS e, quote_ident(Code) AS f, array_to_string(ARRAY[Qty, NULL], ',', '*') AS g, "
        "to_json(Code)::text AS h, to_jsonb(ROW(Code, Qty))::text AS i, row_to_json(ROW(Code))::text AS j, array_to_json(ARRAY[Qty])::text AS k, "
        "json_build_object('a', Code)::text AS l, jsonb_build_array(Code, Qty)::text AS m, json_object(ARRAY['a', Code])::text AS n, "
        "jsonb_set('{\"a\": 1}', '{a}', to_jsonb(Code))::text AS o, jsonb_insert('[1]', '{0}', to_jsonb(Qty))::text AS p, "
        "jsonb_pretty(jsonb_build_object('a', Code)) AS q, jsonb_path_query_array('[1, 2]', '$[*]')::text AS r, "
        "overlay(Code PLACING 'xx' FROM 2 FOR 1) AS s, array_replace(ARRAY[Code, 'x'], 'x', Code)::text AS t, encode(convert_to(Code, 'UTF8'), 'hex') AS u, "
        "convert_from(convert_to(Code, 'UTF8'), 'UTF8') AS v, (to_tsvector('simple', Code) || to_tsvector('simple', 'x y'))::text AS w, "
        "array_to_tsvector(ARRAY[Code])::text AS x, ts_headline('simple', Code, to_tsquery('simple', '001')) AS y, "
        "(CAST('101' AS varbit) || B'1')::text AS z, array_fill(Code, ARRAY[2])::text AS z1 "
        "FROM Item ORDER BY Code",
        // arrays and jsonb stored compressed, under the cap
        "SELECT Id, cardinality(A || A) AS a, jsonb_array_length(J || J) AS b, cardinality(array_append(A, 2)) AS c, length(CAST(A AS text)) AS d, "
        "J @> '[1]' AS e FROM Packed ORDER BY Id",
    };
    conn->execSchema(QStringLiteral("CREATE TABLE Packed (Id INTEGER NOT NULL PRIMARY KEY, A INTEGER[], J JSONB)"));
    conn->exec(QStringLiteral("INSERT INTO Packed (Id, A, J) SELECT 1, array_fill(1, ARRAY[50000]), to_jsonb(array_fill(1, ARRAY[50000]))"));
    ASSERT_EQ(conn->scalar(QStringLiteral("SELECT pg_column_compression(A) IS NOT NULL AND pg_column_compression(J) IS NOT NULL FROM Packed")).toBool(), true);
    const Params params{QStringLiteral("2"), QStringLiteral("x")};
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        const Params p = text.contains(QLatin1Char('?')) ? params : Params{};
        const Dataset own = conn->query(text, p);
        const Dataset guarded = conn->queryGuarded(text, p);
        ASSERT_EQ(guarded.rowCount(), own.rowCount()) << t;
        ASSERT_EQ(guarded.fieldNames(), own.fieldNames()) << t;
        for (int r = 0; r < own.rowCount(); ++r)
            for (int c = 0; c < own.fieldNames().size(); ++c)
                EXPECT_EQ(guarded.value(r, c), own.value(r, c)) << t << " row " << r << " " << own.fieldNames().at(c).toStdString();
    }
}

// Every function the guard's schema bounds, named with the server's schema, is refused before the
// server is asked: the list the guard checks and the functions the server holds are one.
TEST_P(GuardLimitsTest, EveryBoundedFunctionNamedWithTheServersSchemaIsRefused)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the server's bounded functions";
    const Dataset bounded = conn->query(QStringLiteral("SELECT DISTINCT p.proname FROM pg_proc p WHERE p.pronamespace = 'tavro_guard'::regnamespace "
                                                       "AND EXISTS (SELECT 1 FROM pg_proc o WHERE o.pronamespace = 'pg_catalog'::regnamespace "
                                                       "AND o.proname = p.proname) ORDER BY 1"));
    ASSERT_GE(bounded.rowCount(), 36);
    for (int r = 0; r < bounded.rowCount(); ++r) {
        const QString name = bounded.value(r, 0).toString();
        const DbError e = thrownBy(QStringLiteral("SELECT pg_catalog.\"%1\"(NULL) AS v").arg(name));
        EXPECT_EQ(e.text(), QStringLiteral("查询不能调用函数pg_catalog.%1！").arg(name));
    }
    // the server's other functions keep their schema
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT pg_catalog.upper('a') || pg_catalog.length('ab') AS v")).value(0, 0).toString(), QStringLiteral("A2"));
}

// Every function of the server's a guarded read's login may call by name is in the function
// table: a function a new server version brings is refused until someone classifies it there.
TEST_P(GuardLimitsTest, EveryServerFunctionAReadCanCallIsClassified)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the server's functions";
    const QString reader = conn->queryGuarded(QStringLiteral("SELECT current_user AS r")).value(0, 0).toString();
    ASSERT_NE(reader, conn->scalar(QStringLiteral("SELECT current_user")).toString());
    const Dataset callable = conn->query(QStringLiteral("SELECT p.proname, oidvectortypes(p.proargtypes) FROM pg_proc p "
                                                        "WHERE p.pronamespace = 'pg_catalog'::regnamespace AND p.prokind IN ('f', 'a', 'w') "
                                                        "AND has_function_privilege(?, p.oid, 'EXECUTE') ORDER BY 1, 2"),
                                         Params{reader});
    ASSERT_GE(callable.rowCount(), 2000);
    QSet<QPair<QString, QString>> listed;
    for (const pgfunctions::Row &row : pgfunctions::rows())
        listed.insert({row.name, row.arguments});
    QStringList missing;
    for (int r = 0; r < callable.rowCount(); ++r) {
        const QString name = callable.value(r, 0).toString().toLower(), arguments = callable.value(r, 1).toString();
        const bool byPattern = pgfunctions::treatmentOf(name) == pgfunctions::Refused;
        if (!listed.contains({name, arguments}) && !listed.contains({name, QStringLiteral("*")}) && !byPattern)
            missing << name + QLatin1Char('(') + arguments + QLatin1Char(')');
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral("\n")).toStdString();
}

// The bounded versions the server DDL makes are exactly the table's bounded rows that this server
// has: none made that the guard would let be named with pg_catalog, none the table counts on missing.
TEST_P(GuardLimitsTest, TheServersBoundedFunctionsAreTheTablesBoundedRows)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the server's bounded functions";
    const auto pairs = [&](const QString &sql) {
        QSet<QString> out;
        const Dataset rows = conn->query(sql);
        for (int r = 0; r < rows.rowCount(); ++r)
            out.insert(rows.value(r, 0).toString() + QLatin1Char('(') + rows.value(r, 1).toString() + QLatin1Char(')'));
        return out;
    };
    const QSet<QString> made = pairs(QStringLiteral("SELECT p.proname, oidvectortypes(p.proargtypes) FROM pg_proc p WHERE p.pronamespace = 'tavro_guard'::regnamespace "
                                                    "AND EXISTS (SELECT 1 FROM pg_proc o WHERE o.pronamespace = 'pg_catalog'::regnamespace AND o.proname = p.proname)"));
    const QSet<QString> server = pairs(QStringLiteral("SELECT p.proname, oidvectortypes(p.proargtypes) FROM pg_proc p WHERE p.pronamespace = 'pg_catalog'::regnamespace"));
    QSet<QString> bounded;
    for (const pgfunctions::Row &row : pgfunctions::rows()) {
        const QString key = row.name + QLatin1Char('(') + row.arguments + QLatin1Char(')');
        if ((row.treat & pgfunctions::Bounded) && server.contains(key))
            bounded.insert(key);
    }
    ASSERT_GE(bounded.size(), 50);
    QStringList onlyMade(made.cbegin(), made.cend()), onlyListed(bounded.cbegin(), bounded.cend());
    onlyMade.removeIf([&](const QString &k) { return bounded.contains(k); });
    onlyListed.removeIf([&](const QString &k) { return made.contains(k); });
    EXPECT_TRUE(onlyMade.isEmpty()) << "made but not in the table: " << onlyMade.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(onlyListed.isEmpty()) << "in the table but not made: " << onlyListed.join(QLatin1Char(' ')).toStdString();
}

TEST_P(GuardLimitsTest, AReadCancelledElsewhereSaysSo)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "nothing else reaches a read on the embedded engine";
    conn->setGuardTimeoutMs(60000);
    // The server shows the text while it parses it, and a cancel landing before the statement runs
    // is lost: the canceller cancels again until the read has ended.
    std::atomic<bool> ended{false};
    std::atomic<int> cancels{0};
    std::thread canceller([&, params = conn->params()] {
        Connection c;
        c.open(params);
        while (!ended) {
            cancels += c.scalar(QStringLiteral("SELECT count(pg_cancel_backend(pid)) FROM pg_stat_activity WHERE datname=current_database() AND application_name LIKE "
                                               "'tavro-reader:%' AND state='active' AND query LIKE '%pg_sleep(30)%'"))
                           .toInt();
            QThread::msleep(10);
        }
    });
    const DbError e = thrownBy(QStringLiteral("SELECT pg_sleep(30) AS x"));
    ended = true;
    canceller.join();
    EXPECT_GT(cancels, 0);
    EXPECT_EQ(e.text(), QStringLiteral("查询被另一个连接取消，已停止！请再运行一次。"));
    EXPECT_EQ(e.kind(), DbError::Kind::Cancelled);
    EXPECT_TRUE(e.saysWhatHappened());
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 40);
}

// A read's own failures carry kinds that say what happened, so that no caller takes them for the
// text's fault; only a text the engine cannot compile is one.
TEST_P(GuardLimitsTest, AReadsOwnFailuresSayWhatHappened)
{
    const bool server = engine() == Engine::PostgreSQL;
    const LimitBytes limit(1 << 20);
    // Only the time limit's case runs against a short limit: on a loaded machine the others
    // would meet it before what they are about.
    constexpr int kShort = 500, kAmple = 120000;
    const struct {
        const char *what;
        QString text;
        DbError::Kind kind;
        int timeoutMs;
    } cases[] = {
        {"time limit", server ? QStringLiteral("SELECT pg_sleep(30) AS x")
                              : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 1000000000) SELECT COUNT(*) AS c FROM n"),
         DbError::Kind::TimedOut, kShort},
        {"size bound",
         QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) SELECT i, '%1' AS t FROM n").arg(QString(1000, QLatin1Char('x'))),
         DbError::Kind::Refused, kAmple},
        {"a fault as it runs", server ? QStringLiteral("SELECT 1/(Qty-Qty) AS v FROM Item") : QStringLiteral("SELECT abs(-9223372036854775808) AS v FROM Item"),
         DbError::Kind::Faulted, kAmple},
        {"no such table", QStringLiteral("SELECT * FROM NoSuchTable"), DbError::Kind::General, kAmple},
    };
    for (const auto &c : cases) {
        conn->setGuardTimeoutMs(c.timeoutMs);
        const DbError e = thrownBy(c.text);
        EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.text().toStdString();
        EXPECT_EQ(e.saysWhatHappened(), c.kind != DbError::Kind::General) << c.what;
    }
    if (!server)
        return;
    // The reader kept out by the server: said in the server's words, as the reader's own failure.
    {
        const tavro::test::ReaderKeptOut keptOut(*conn);
        const DbError e = thrownBy(QStringLiteral("SELECT count(*) AS n FROM Item"));
        EXPECT_EQ(e.kind(), DbError::Kind::Unavailable) << e.text().toStdString();
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("无法以只读角色连接服务器："))) << e.text().toStdString();
    }
    conn->setGuardTimeoutMs(10000);
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 40);
}

// Every read runs under its own time limit and cap on a value's size, whichever its session was
// opened with and whatever the reads before it had: the server stops a read at the limit and
// works on it no more.
TEST_P(GuardLimitsTest, EveryReadRunsUnderItsOwnTimeLimit)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the server's settings";
    const QString settings = QStringLiteral("SELECT current_setting('statement_timeout') AS t, current_setting('tavro.value_limit') AS c");
    // many steps in a row: a smaller cap on each value
    QStringList steps;
    for (int i = 0; i < 40; ++i)
        steps << QStringLiteral("upper(lower(Code)) AS u%1").arg(i);
    const QString manySteps = QStringLiteral("SELECT current_setting('statement_timeout') AS t, current_setting('tavro.value_limit') AS c, ")
        + steps.join(QStringLiteral(", ")) + QStringLiteral(" FROM Item WHERE Code = '001'");
    const struct {
        int ms;
        bool many;
        const char *shown;
    } reads[] = {{10000, false, "10s"}, {12500, false, "12500ms"}, {10000, true, "10s"}, {10000, false, "10s"}, {12500, true, "12500ms"}, {10000, false, "10s"}};
    for (const auto &r : reads) {
        conn->setGuardTimeoutMs(r.ms);
        const Dataset got = conn->queryGuarded(r.many ? manySteps : settings);
        EXPECT_EQ(got.value(0, 0).toString(), QString::fromUtf8(r.shown)) << r.ms << " " << r.many;
        if (r.many)
            EXPECT_LT(got.value(0, 1).toInt(), 8000000) << r.ms;
        else
            EXPECT_EQ(got.value(0, 1).toInt(), 8000000) << r.ms;
    }
    conn->setGuardTimeoutMs(1000);
    const DbError e = thrownBy(QStringLiteral("SELECT pg_sleep(30) AS v"));
    EXPECT_EQ(e.kind(), DbError::Kind::TimedOut) << e.text().toStdString();
    // The workstation gives a read up a little past its limit whatever the server does: the
    // server's own limit shows in its session, no longer busy.
    EXPECT_EQ(busyReaders(5000), 0);
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 40);
}

// The rows of a guarded read stop at a total size (a setting), with a message naming it, however
// fast they come; the workstation goes on.
TEST_P(GuardLimitsTest, ARowsTotalSizeStopsTheRead)
{
    const LimitBytes limit(1 << 20);
    const QString thousand(1000, QLatin1Char('x'));
    const QString many = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) SELECT i, '%2' AS t FROM n");
    const DbError e = thrownBy(many.arg(100000).arg(thousand));
    EXPECT_EQ(e.kind(), DbError::Kind::Refused);
    EXPECT_EQ(e.text(), QStringLiteral("查询结果超过了1MB的上限，已停止！请缩小查询范围，或在ConfigServer.ini的[服务器配置]中调整“查询结果上限MB”。"));
    // Under the limit the rows read, and the limit is the guarded reads' alone.
    EXPECT_EQ(conn->queryGuarded(many.arg(500).arg(thousand)).rowCount(), 500);
    EXPECT_EQ(conn->query(many.arg(5000).arg(thousand)).rowCount(), 5000);
}

// A row with records in it is written out on the server by a loop that looks for no cancel, each
// level doubling the quotes inside: 22 levels around a thousand quotes would be 4 GB of text from
// a row of a kilobyte. Such a row is refused before it is sent, the server's session idle within
// the bound; records whose text fits read as the server writes them.
TEST_P(GuardLimitsTest, ARowOfRecordsIsBoundByItsWrittenText)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the embedded engine has no records";
    const LimitBytes limit(64 << 20);
    conn->setGuardTimeoutMs(2000);
    const QString quotes = QStringLiteral("'") + QString(1000, QLatin1Char('"')) + QStringLiteral("'");
    for (const QString &column : {rowsAround(quotes, 22), QStringLiteral("ARRAY[%1]").arg(rowsAround(quotes, 20))}) {
        const DbError e = thrownBy(QStringLiteral("SELECT %1 AS r FROM Item WHERE Code = '001'").arg(column));
        EXPECT_EQ(e.text(), SqlDriver::resultTooLarge(64 << 20)) << e.text().toStdString();
        EXPECT_EQ(busyReaders(1000), 0);
    }
    const QString fits = QStringLiteral("SELECT ROW(Code, ROW(Qty, '\"x')) AS r, i AS whole, ARRAY[i] AS a FROM Item i WHERE Code = '002'");
    const Dataset got = conn->queryGuarded(fits), own = conn->query(fits);
    ASSERT_EQ(got.rowCount(), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(got.value(0, c).toString(), own.value(0, c).toString()) << c;
    EXPECT_EQ(got.value(0, 1).toString(), QStringLiteral("(002,2)"));
}

// A single row larger than the whole result may be is stopped on the server before it is sent:
// the message names the setting, and the workstation never holds the row (its memory's high-water
// mark grows by far less than the row), however the text ends.
TEST_P(GuardLimitsTest, ARowLargerThanTheLimitIsNeverHeld)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "an embedded read's values stop at their length limit";
    const LimitBytes limit(qint64(8) << 20);
    conn->setGuardTimeoutMs(60000);
    // stored as it is sent, no cap on a value a read builds holding it: 100 MB of digits that
    // hardly compress
    conn->execSchema(QStringLiteral("CREATE TABLE Big (S TEXT)"));
    conn->exec(QStringLiteral("INSERT INTO Big (S) SELECT string_agg(md5(CAST(i AS TEXT)), '') FROM generate_series(1, 3125000) i"));
    const qint64 before = peakKb();
    for (const char *end : {"", ";", " ;\n-- the whole row\n", "/* a /* nested */ comment */ ;;"}) {
        const QString text = QStringLiteral("SELECT 1 AS n, S AS big FROM Big") + QString::fromUtf8(end);
        const DbError e = thrownBy(text);
        EXPECT_EQ(e.kind(), DbError::Kind::Refused) << text.toStdString();
        EXPECT_EQ(e.text(), QStringLiteral("查询结果超过了8MB的上限，已停止！请缩小查询范围，或在ConfigServer.ini的[服务器配置]中调整“查询结果上限MB”。"))
            << text.toStdString();
    }
    EXPECT_LT(peakKb() - before, 40 * 1024) << "a 100 MB row was held";
    // A row under the limit reads, with the text's own columns and order.
    const Dataset rows = conn->queryGuarded(QStringLiteral("SELECT Code, length(repeat(Code, 1000)) AS n, Code AS Code FROM Item "
                                                           "WHERE Qty <= 3 ORDER BY Code DESC; -- newest first"));
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.fieldNames(), (QStringList{QStringLiteral("code"), QStringLiteral("n"), QStringLiteral("code")}));
    EXPECT_EQ(rows.value(0, 0).toString(), QStringLiteral("003"));
    EXPECT_EQ(rows.value(2, 1).toInt(), 3000);
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT length(repeat('x', 5000000)) AS n, repeat('x', 5000000) AS big")).value(0, 0).toInt(),
              5000000);
}

// A row whose values arrive far larger than the server stores them (a compressed text, a
// number's digits, an array of them) is stopped as it arrives, with the same message: the
// workstation never holds it; such values under the limit read.
TEST_P(GuardLimitsTest, ARowSentLargerThanItIsStoredIsNeverHeld)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "an embedded read's values stop at their length limit";
    const LimitBytes limit(qint64(8) << 20);
    conn->setGuardTimeoutMs(60000);
    conn->execSchema(QStringLiteral("CREATE TABLE Packed (Id INTEGER NOT NULL PRIMARY KEY, Txt TEXT)"));
    conn->exec(QStringLiteral("INSERT INTO Packed (Id, Txt) VALUES (1, repeat('0123456789', 10000000)), (2, repeat('0123456789', 100000))"));
    // the fixture's point: 100 MB stored in far less than the limit
    ASSERT_LT(conn->scalar(QStringLiteral("SELECT pg_column_size(Txt) FROM Packed WHERE Id = 1")).toLongLong(), qint64(4) << 20);
    const QString over = QStringLiteral("查询结果超过了8MB的上限，已停止！请缩小查询范围，或在ConfigServer.ini的[服务器配置]中调整“查询结果上限MB”。");
    // the compressed value the server measures as sent, before it sends it; the number's digits
    // and the nulls as they arrive
    const qint64 before = peakKb();
    for (const char *text : {"SELECT Id, Txt FROM Packed ORDER BY Id DESC", "SELECT Txt FROM Packed WHERE Id = 1",
                             "SELECT array_fill(CAST(1e100000 AS numeric), ARRAY[200]) AS v",
                             "SELECT (SELECT array_agg(CAST(NULL AS integer)) FROM generate_series(1, 3000000)) AS v"}) {
        const DbError e = thrownBy(QString::fromUtf8(text));
        EXPECT_EQ(e.kind(), DbError::Kind::Refused) << text;
        EXPECT_EQ(e.text(), over) << text;
        EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 40) << text;
        if (QByteArrayView(text).contains("Packed"))
            EXPECT_LT(peakKb() - before, 40 * 1024) << "a 100 MB row was held: " << text;
    }
    const Dataset rows = conn->queryGuarded(QStringLiteral("SELECT Id, length(Txt) AS n, Txt FROM Packed WHERE Id = 2"));
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, 1).toInt(), 1000000);
    EXPECT_EQ(rows.value(0, 2).toString().size(), 1000000);
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT length(Txt) AS n FROM Packed WHERE Id = 1")).value(0, 0).toInt(), 100000000);
}

// A text read again on the same session is held to its columns as they are now: a column whose
// length bounded every row, made a text since and holding 100 MB, stops the read as a row over
// the limit, never held; the text reads its new columns; its parameters are each read's own.
TEST_P(GuardLimitsTest, AReadAgainIsBoundByItsColumnsAsTheyAreNow)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the server's statements";
    const LimitBytes limit(qint64(8) << 20);
    conn->setGuardTimeoutMs(60000);
    conn->execSchema(QStringLiteral("CREATE TABLE Wide (Id INTEGER NOT NULL PRIMARY KEY, Txt VARCHAR(20))"));
    conn->exec(QStringLiteral("INSERT INTO Wide (Id, Txt) VALUES (1, 'short'), (3, 'third')"));
    const QString text = QStringLiteral("SELECT Id, Txt FROM Wide WHERE Id <> ? ORDER BY Id");
    // more reads than the server plans each one for
    for (int i = 0; i < 8; ++i) {
        const Dataset rows = conn->queryGuarded(text, Params{i % 2 ? 1 : 3});
        ASSERT_EQ(rows.rowCount(), 1) << i;
        EXPECT_EQ(rows.value(0, 1).toString(), QLatin1String(i % 2 ? "third" : "short")) << i;
    }
    conn->exec(QStringLiteral("ALTER TABLE Wide ALTER COLUMN Txt TYPE TEXT"));
    conn->exec(QStringLiteral("INSERT INTO Wide (Id, Txt) SELECT 2, string_agg(md5(CAST(i AS TEXT)), '') FROM generate_series(1, 3125000) i"));
    const qint64 before = peakKb();
    for (const int skipped : {1, 3}) {
        const DbError e = thrownBy(text, Params{skipped});
        EXPECT_EQ(e.kind(), DbError::Kind::Refused);
        EXPECT_EQ(e.text(), QStringLiteral("查询结果超过了8MB的上限，已停止！请缩小查询范围，或在ConfigServer.ini的[服务器配置]中调整“查询结果上限MB”。"));
    }
    EXPECT_LT(peakKb() - before, 40 * 1024) << "a 100 MB row was held";
    conn->exec(QStringLiteral("UPDATE Wide SET Txt = repeat('y', 30) WHERE Id = 2"));
    const Dataset rows = conn->queryGuarded(text, Params{1});
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, 1).toString(), QString(30, QLatin1Char('y')));
    EXPECT_EQ(rows.value(1, 1).toString(), QStringLiteral("third"));
}

// Types that do not bound a value's text keep every row measured on the server: a text cast to a
// type with no length, or to one longer than the limit allows, never reaches the workstation
// whole; and however many texts a session reads, it keeps a bounded number of them prepared.
TEST_P(GuardLimitsTest, OnlyTypesThatBoundARowReadUnmeasured)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the server's statements";
    const LimitBytes limit(qint64(8) << 20);
    conn->setGuardTimeoutMs(60000);
    conn->execSchema(QStringLiteral("CREATE TABLE Big (S TEXT)"));
    conn->exec(QStringLiteral("INSERT INTO Big (S) SELECT string_agg(md5(CAST(i AS TEXT)), '') FROM generate_series(1, 3125000) i"));
    const qint64 before = peakKb();
    for (const char *text : {"SELECT CAST(S AS VARCHAR) AS v FROM Big", "SELECT 1 AS n, CAST(S AS BPCHAR) AS v FROM Big",
                             "SELECT CAST(CAST(S AS VARCHAR(10485760)) AS VARCHAR) || S AS v FROM Big",
                             "SELECT CAST(translate(left(S, 5000000), 'abcdef', '000000') AS NUMERIC) AS v FROM Big"}) {
        for (int again = 0; again < 2; ++again) {
            const DbError e = thrownBy(QString::fromUtf8(text));
            EXPECT_EQ(e.kind(), DbError::Kind::Refused) << text;
        }
    }
    EXPECT_LT(peakKb() - before, 40 * 1024) << "a row over the limit was held";
    // Reads of many texts, the first again among them, each right; the session's statements bounded.
    for (int i = 0; i < 150; ++i) {
        const int n = i % 100 == 99 ? 0 : i;
        EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) + %1 AS n FROM Item").arg(n)).value(0, 0).toInt(), 40 + n) << i;
    }
    EXPECT_LE(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM pg_prepared_statements")).value(0, 0).toInt(), 100);
}

// Without the guard's bounded functions (their schema dropped since the connection made it) no
// read runs unbounded: outside a transaction they are made again first, inside one the read is
// refused, saying why.
TEST_P(GuardLimitsTest, AReadWithoutTheBoundedFunctionsNeverRunsUnbounded)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the server's bounded functions";
    conn->setGuardTimeoutMs(30000);
    const QString hostile = QStringLiteral("SELECT strpos(s, 'b' || c) AS v FROM (SELECT repeat('a', 300000) AS s, repeat('a', 150000) AS c) q");
    const QString bounded = QStringLiteral("查询中的strpos要处理的数据过多，已停止！");
    const auto schemaThere = [&] { return conn->scalar(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = 'tavro_guard'")).toInt() == 1; };
    EXPECT_EQ(thrownBy(hostile).text(), bounded);
    conn->exec(QStringLiteral("DROP SCHEMA tavro_guard CASCADE"));
    {
        Transaction t(*conn);
        const DbError e = thrownBy(hostile);
        EXPECT_EQ(e.kind(), DbError::Kind::Refused);
        EXPECT_EQ(e.text(), QStringLiteral("查询的保护函数（tavro_guard）已被删除，不能运行自己编写的查询！请重新登录本程序，或请管理员重建。"));
        EXPECT_FALSE(schemaThere());
    }
    EXPECT_EQ(thrownBy(hostile).text(), bounded);
    EXPECT_TRUE(schemaThere());
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 40);
}

// The program's own texts are its code: read as its other reads, with none of the guard's limits;
// an operator's text through the guard.
TEST_P(GuardLimitsTest, TheProgramsOwnTextsReadWithoutTheGuard)
{
    if (kHugeValuesTooSlow && engine() == Engine::SQLite)
        GTEST_SKIP() << "huge values under the address sanitizer";
    const QString text = engine() == Engine::SQLite ? QStringLiteral("SELECT length(replace(printf('%.*c', 7000000, 'x'), 'x', 'xx')) AS n")
                                                    : QStringLiteral("SELECT count(*) AS n FROM pg_catalog.pg_authid");
    EXPECT_GT(conn->queryText(SqlSource::Program, text).value(0, 0).toInt(), 0);
    EXPECT_EQ(thrownBy(text).kind(), DbError::Kind::Refused);
    try {
        conn->queryText(SqlSource::Operator, text);
        ADD_FAILURE() << "an operator's text ran unguarded";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Refused);
    }
    EXPECT_EQ(conn->queryText(SqlSource::Program, QStringLiteral("DELETE FROM Log")).rowCount(), 0);
}

// The embedded engine's LIKE is the platform's on every read, marked as the connection's LIKE: the
// program's reads, before and after a guarded read (and one that failed), read a fixed start through
// an index and find what the engine's finds.
TEST_P(GuardLimitsTest, TheProgramsLikeReadsThroughAnIndexAfterAGuardedRead)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server's LIKE is its own throughout";
    const QString plan = QStringLiteral("EXPLAIN QUERY PLAN SELECT Code FROM Item WHERE Code LIKE '01%'");
    const auto planText = [&] {
        QStringList steps;
        QSqlQuery q = conn->run(plan, Params{});
        while (nextRow(q))
            steps << q.value(3).toString();
        return steps.join(QLatin1Char(';'));
    };
    const QString before = planText();
    ASSERT_TRUE(before.contains(QLatin1String("INDEX"))) << before.toStdString();
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item WHERE Code LIKE '01%'")).value(0, 0).toInt(), 10);
    EXPECT_EQ(planText(), before);
    thrownBy(QStringLiteral("SELECT Code LIKE 'x' ESCAPE 'ab' AS v FROM Item"));
    EXPECT_EQ(planText(), before);
    EXPECT_EQ(conn->query(QStringLiteral("SELECT count(*) AS n FROM Item WHERE Code LIKE '01%'")).value(0, 0).toInt(), 10);
    // a read stopped part-way through its rows, its statement still open as the read ends
    {
        const LimitBytes limit(1000);
        EXPECT_EQ(thrownBy(QStringLiteral("SELECT Code, Code LIKE '0%' AS v FROM Item")).kind(), DbError::Kind::Refused);
    }
    for (const char *pattern : {"01%", "0_1", "%1", "01"})
        EXPECT_EQ(conn->query(QStringLiteral("SELECT count(*) AS n FROM Item WHERE Code LIKE ?"), Params{QString::fromLatin1(pattern)}).value(0, 0).toInt(),
                  conn->query(QStringLiteral("SELECT count(*) AS n FROM Item WHERE Code || '' LIKE ?"), Params{QString::fromLatin1(pattern)}).value(0, 0).toInt())
            << pattern;
    EXPECT_EQ(conn->query(QStringLiteral("SELECT count(*) AS n FROM Item WHERE Code LIKE '01%'")).value(0, 0).toInt(), 10);
}

// A guarded read begun while another statement of the connection is still reading its rows (a
// caller going through a query's rows) ends within its limit too, and the other statement reads on.
TEST_P(GuardLimitsTest, AGuardedReadWithAnotherStatementOpenEndsInTime)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server's reads are the reader's own session";
    if (kHugeValuesTooSlow)
        GTEST_SKIP() << "huge values under the address sanitizer";
    constexpr int kLimitMs = 2000;
    conn->setGuardTimeoutMs(kLimitMs);
    QSqlQuery open = conn->run(QStringLiteral("SELECT Code FROM Item ORDER BY Code"), Params{});
    ASSERT_TRUE(nextRow(open));
    EXPECT_EQ(open.value(0).toString(), QStringLiteral("001"));
    // the longest value such a text may have
    qint64 cpuMs = 0;
    EXPECT_EQ(atTheTextsLimit([](qint64 n) { return likeRun(200, aUpTo(n)); }, &cpuMs), QStringLiteral("查询超时，已停止！"));
    EXPECT_LE(cpuMs, kLimitMs + 1000);
    // LIKE answers as before while the statement stays open, and after it
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item WHERE Code LIKE '01%'")).value(0, 0).toInt(), 10);
    int rest = 0;
    while (nextRow(open))
        ++rest;
    EXPECT_EQ(rest, 39);
    EXPECT_EQ(conn->query(QStringLiteral("SELECT count(*) AS n FROM Item WHERE Code LIKE '0_1'")).value(0, 0).toInt(), 4);
}

} // namespace

TAVRO_INSTANTIATE_ENGINES(GuardLimitsTest);
