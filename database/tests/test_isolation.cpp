#include "accounttest.h"

// Cases share a test process and, on the server, its database: what one case writes must be gone
// when the next starts, whichever way each of them made its set (a copy of the prepared set or an
// empty one). The cases run in their declared order and each leaves its rows behind for the next to
// look for, most of them a table of their own as well; a case that changes rows only is followed by
// one that must find the whole set as it started (on the server that set is put back in place in
// the same database rather than made afresh).

namespace tavro::test {
namespace {

class CaseIsolationTest : public AccountTest {
protected:
    // Each case chooses its start itself.
    void SetUp() override { db::init(); }

    // Nothing an earlier case left: its goods row, its own table, its account set.
    void expectNothingLeft(bool prepared)
    {
        const QStringList tables = conn->tableNames();
        EXPECT_FALSE(tables.contains(QStringLiteral("isoleft"), Qt::CaseInsensitive)) << tables.join(u' ').toStdString();
        if (prepared)
            EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBGoods")).toInt(), 0);
        else
            EXPECT_TRUE(tables.isEmpty()) << tables.join(u' ').toStdString();
        for (const QString &earlier : earlierSets())
            EXPECT_FALSE(conn->databaseExists(earlier)) << earlier.toStdString();
    }

    // Rows and a table left behind on purpose.
    void leaveRows(bool prepared)
    {
        if (prepared)
            conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName) VALUES ('ISO1', 'ISO1', '留下的商品')"));
        conn->exec(QStringLiteral("CREATE TABLE IsoLeft (Name VARCHAR(20))"));
        conn->exec(QStringLiteral("INSERT INTO IsoLeft (Name) VALUES ('left')"));
        earlierSets() << dbName;
    }

    // A case starting from a copy of the prepared set or from an empty one: it finds nothing of the
    // earlier cases and leaves its own rows.
    void runCase(bool prepared)
    {
        if (prepared)
            SetUpPrepared(QStringLiteral("migrated"), [](Connection &c) { db::migrate(c); });
        else
            EngineTest::SetUp();
        if (IsSkipped())
            return;
        expectNothingLeft(prepared);
        leaveRows(prepared);
    }

    static QStringList &earlierSets()
    {
        static QStringList names;
        return names;
    }

    // Every row of every table of the case's set, and the key the next log line draws.
    QStringList wholeSet()
    {
        QStringList rows;
        for (const QString &table : conn->tableNames())
            for (const QString &row : tableRows(*conn, table))
                rows << table.toLower() + QLatin1Char(':') + row;
        return rows;
    }
    int nextLogId()
    {
        conn->exec(QStringLiteral("INSERT INTO XTUserLog (UserNo, ActionContent) VALUES ('iso', 'iso')"));
        const int id = conn->scalar(QStringLiteral("SELECT MAX(LogID) FROM XTUserLog")).toInt();
        conn->exec(QStringLiteral("DELETE FROM XTUserLog WHERE UserNo='iso'"));
        return id;
    }
    // What a prepared case found when it started, per engine.
    QStringList &startingSet()
    {
        static QStringList rows[2];
        return rows[int(engine())];
    }
    int &startingLogId()
    {
        static int ids[2] = {0, 0};
        return ids[int(engine())];
    }
    // On the server: the database the case works in (one made afresh has another id), the session
    // its connection got and a setting of that session.
    struct ServerSide {
        QString database;
        int session = 0;
        QString workMem;
    };
    ServerSide serverSide()
    {
        return {conn->scalar(QStringLiteral("SELECT oid::text FROM pg_database WHERE datname=current_database()")).toString(),
                conn->scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt(),
                conn->scalar(QStringLiteral("SELECT current_setting('work_mem')")).toString()};
    }
    static ServerSide &earlierServerSide()
    {
        static ServerSide side;
        return side;
    }
    // The set stays in its database and the sessions stay open unless switched off for comparison.
    static bool keptInPlace()
    {
        return qEnvironmentVariable("TAVRO_TEST_PG_RESET") != QLatin1String("0") && qEnvironmentVariable("TAVRO_TEST_PG_SESSIONS") != QLatin1String("0");
    }
};

TEST_P(CaseIsolationTest, APreparedCaseLeavesRows)
{
    runCase(true);
}

TEST_P(CaseIsolationTest, BTheNextPreparedCaseSeesNoneOfThem)
{
    runCase(true);
}

TEST_P(CaseIsolationTest, CAnEmptyCaseAfterAPreparedOneSeesNoneOfThem)
{
    runCase(false);
}

TEST_P(CaseIsolationTest, DAPreparedCaseAfterAnEmptyOneSeesNoneOfThem)
{
    runCase(true);
}

TEST_P(CaseIsolationTest, EAnotherEmptyCaseSeesNoneOfThem)
{
    runCase(false);
}

// A case that changes rows only, each kind of change in a table of its own: a row added, a setting
// row changed, seeded rows deleted, and log keys drawn and their rows deleted again (the key
// counter advanced with no row to show for it); its session makes a temporary table and, on the
// server, changes a setting and takes a lock.
TEST_P(CaseIsolationTest, FAPreparedCaseChangesRowsOnly)
{
    SetUpPrepared(QStringLiteral("migrated"), [](Connection &c) { db::migrate(c); });
    if (IsSkipped())
        return;
    expectNothingLeft(true);
    startingSet() = wholeSet();
    ASSERT_GT(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBBill")).toInt(), 0);
    ASSERT_GT(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBExpenseType")).toInt(), 0);
    startingLogId() = nextLogId();
    conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName) VALUES ('ISO2', 'ISO2', '改过的')"));
    conn->exec(QStringLiteral("UPDATE JBBill SET PreNo='ISO'"));
    conn->exec(QStringLiteral("DELETE FROM JBExpenseType"));
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(nextLogId(), startingLogId());
    conn->exec(QStringLiteral("CREATE TEMP TABLE IsoTemp (Name VARCHAR(20))"));
    if (engine() == Engine::PostgreSQL) {
        earlierServerSide() = serverSide();
        conn->scalar(QStringLiteral("SELECT set_config('work_mem', '7MB', false)"));
        conn->scalar(QStringLiteral("SELECT pg_advisory_lock(74379999)"));
        ASSERT_NE(serverSide().workMem, earlierServerSide().workMem);
    }
    earlierSets() << dbName;
    EXPECT_NE(wholeSet(), startingSet());
}

TEST_P(CaseIsolationTest, GTheNextPreparedCaseStartsFromTheSameSet)
{
    SetUpPrepared(QStringLiteral("migrated"), [](Connection &c) { db::migrate(c); });
    if (IsSkipped())
        return;
    expectNothingLeft(true);
    ASSERT_FALSE(startingSet().isEmpty());
    EXPECT_EQ(wholeSet(), startingSet());
    EXPECT_EQ(nextLogId(), startingLogId());
    EXPECT_TRUE(conn->columnNames(QStringLiteral("IsoTemp")).isEmpty());
    if (engine() == Engine::PostgreSQL) {
        const ServerSide now = serverSide();
        EXPECT_EQ(now.workMem, earlierServerSide().workMem);
        auto other = openSecond();
        EXPECT_TRUE(other->scalar(QStringLiteral("SELECT pg_try_advisory_lock(74379999)")).toBool()) << "a lock of the earlier case is still held";
        other->scalar(QStringLiteral("SELECT pg_advisory_unlock_all()"));
        // The set was put back in the same database and the case works in the earlier case's
        // session, so the checks above are made on what was reused.
        if (keptInPlace()) {
            EXPECT_EQ(now.database, earlierServerSide().database);
            EXPECT_EQ(now.session, earlierServerSide().session);
        }
    }
}

TAVRO_INSTANTIATE_ENGINES(CaseIsolationTest);

} // namespace
} // namespace tavro::test
