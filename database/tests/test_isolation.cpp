#include "accounttest.h"

// Cases share a test process and, on the server, its database: what one case writes must be gone
// when the next starts, whichever way each of them made its set (a copy of the prepared set or an
// empty one). The cases run in their declared order and each leaves its rows and a table of its own
// behind for the next to look for.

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

TAVRO_INSTANTIATE_ENGINES(CaseIsolationTest);

} // namespace
} // namespace tavro::test
