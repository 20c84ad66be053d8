#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/test/engines.h"

using namespace tavro;
using namespace tavro::test;

namespace {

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

    DbError thrownBy(const QString &text)
    {
        try {
            conn->queryGuarded(text);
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
        {"SELECT 1/0 AS x, Code FROM Item WHERE Qty > 'x'", DbError::Kind::General, nullptr, "SQL语句有语法错!"},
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
    // The connection goes on.
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT count(*) AS n FROM Item")).value(0, 0).toInt(), 40);
}

// Under the address sanitizer its allocator moves every multi-megabyte value the system SQLite
// grows, which takes minutes; the plain build runs the huge-value cases.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHugeValuesTooSlow = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHugeValuesTooSlow = true;
#else
constexpr bool kHugeValuesTooSlow = false;
#endif
#else
constexpr bool kHugeValuesTooSlow = false;
#endif

// Within one call: a value grown past the guard's length limit stops the read at once, however long
// the time limit, instead of building gigabytes for as long as the call takes; the limit is the
// read's alone.
TEST_P(GuardLimitsTest, OneHugeValuePerRowStopsAtOnce)
{
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the server stops a call at its statement timeout";
    if (kHugeValuesTooSlow)
        GTEST_SKIP() << "huge values under the address sanitizer";
    conn->setGuardTimeoutMs(500);
    // printf gives up at the limit and yields nothing; a text grown past it is refused. A few rows
    // show it: each row builds up to the limit before it gives up.
    const Dataset rows = conn->queryGuarded(QStringLiteral("SELECT printf('%.*c', 100000000, 'x') AS big FROM Item LIMIT 3"));
    ASSERT_EQ(rows.rowCount(), 3);
    for (int r = 0; r < rows.rowCount(); ++r)
        EXPECT_LE(rows.value(r, 0).toString().size(), 8000000);
    const DbError e = thrownBy(QStringLiteral("SELECT replace(printf('%.*c', 7000000, 'x'), 'x', 'xx') AS big FROM Item"));
    EXPECT_EQ(e.kind(), DbError::Kind::Refused);
    EXPECT_EQ(e.text(), QStringLiteral("查询结果的值超过了8000000字节的限制！"));
    // Values under the limit read; the program's own reads know no such limit.
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT length(printf('%.*c', 1000000, 'x')) AS n")).value(0, 0).toInt(), 1000000);
    EXPECT_EQ(conn->query(QStringLiteral("SELECT length(replace(printf('%.*c', 7000000, 'x'), 'x', 'xx')) AS n")).value(0, 0).toInt(), 14000000);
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

} // namespace

TAVRO_INSTANTIATE_ENGINES(GuardLimitsTest);
