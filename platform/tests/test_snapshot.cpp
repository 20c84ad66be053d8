#include "tavro/test/snapshot.h"

#include "tavro/test/engines.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class SnapshotTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        conn->execSchema(QStringLiteral("CREATE TABLE Item (Code VARCHAR(20), Name VARCHAR(50), Qty {DOUBLE});"
                                        "CREATE TABLE Counter (Name VARCHAR(20), Last INT);"
                                        "CREATE TABLE Spare (Code VARCHAR(20))"));
        conn->exec(QStringLiteral("INSERT INTO Item VALUES ('A', 'a|', 1), ('B', NULL, 2.5), ('B', NULL, 2.5)"));
        conn->exec(QStringLiteral("INSERT INTO Counter VALUES ('Item', 7)"));
    }
};

// Each kind of change is seen, and the message names the table and the rows it lost and gained;
// undone, the database equals the snapshot again (row order does not count).
TEST_P(SnapshotTest, SeesEveryKindOfChangeAndNamesIt)
{
    const DatabaseSnapshot before(*conn);
    ASSERT_EQ(before.tableCount(), 3);
    struct Case {
        const char *change;
        const char *undo;
        QStringList mentions;
    };
    const Case cases[] = {
        // first, while no row has been written since the snapshot: a column added with a default
        // writes no row again, yet every row reads otherwise
        {"ALTER TABLE Counter ADD Extra INT DEFAULT 0", "ALTER TABLE Counter DROP COLUMN Extra", {"table counter:", "- Item|7", "+ Item|7|0"}},
        {"UPDATE Item SET Qty=3 WHERE Code='A'", "UPDATE Item SET Qty=1 WHERE Code='A'", {"table item:", "- A|a||1", "+ A|a||3"}},
        // one of two equal rows gone: rows are counted, not only told apart
        {"DELETE FROM Item WHERE Code='B'; INSERT INTO Item VALUES ('B', NULL, 2.5)", "INSERT INTO Item VALUES ('B', NULL, 2.5)",
         {"table item:", "- B||2.5"}},
        {"INSERT INTO Spare VALUES ('X')", "DELETE FROM Spare", {"table spare:", "+ X"}},
        {"UPDATE Counter SET Last=8", "UPDATE Counter SET Last=7", {"table counter:", "- Item|7", "+ Item|8"}},
        {"CREATE TABLE Fresh (Code VARCHAR(20))", "DROP TABLE Fresh", {"table fresh made (0 rows)"}},
        {"DROP TABLE Spare", "CREATE TABLE Spare (Code VARCHAR(20))", {"table spare dropped (0 rows)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        conn->execSchema(QString::fromUtf8(c.change));
        // snapshot against snapshot, and snapshot against the database by its fingerprints
        for (const ::testing::AssertionResult &same : {sameRows(before, DatabaseSnapshot(*conn)), sameRows(before, *conn)}) {
            EXPECT_FALSE(same);
            for (const QString &m : c.mentions)
                EXPECT_TRUE(QString::fromUtf8(same.message()).contains(m)) << same.message() << "\nlacks: " << m.toStdString();
        }
        EXPECT_NE(DatabaseSnapshot(*conn), before);
        conn->execSchema(QString::fromUtf8(c.undo));
        EXPECT_TRUE(sameRows(before, DatabaseSnapshot(*conn)));
        EXPECT_TRUE(sameRows(before, *conn));
    }
    // Rows written again in another order are the same rows.
    conn->execSchema(QStringLiteral("DELETE FROM Item; INSERT INTO Item VALUES ('B', NULL, 2.5), ('B', NULL, 2.5), ('A', 'a|', 1)"));
    EXPECT_TRUE(sameRows(before, DatabaseSnapshot(*conn)));
    EXPECT_TRUE(sameRows(before, *conn));
    EXPECT_EQ(DatabaseSnapshot(*conn), before);
}

// PostgreSQL proves a database unchanged from the ids of the transactions that wrote its rows: a
// snapshot taken inside a transaction that has written still sees what that transaction writes
// after it, also when another workstation's later transaction ended in between.
TEST_P(SnapshotTest, SeesLaterWritesOfTheTransactionItWasTakenIn)
{
    if (engine() == Engine::SQLite)
        GTEST_SKIP() << "an SQLite snapshot copies the file's pages, which a writing transaction holds";
    conn->begin();
    conn->exec(QStringLiteral("UPDATE Counter SET Last=8"));
    {
        const std::unique_ptr<Connection> other = openSecond();
        other->exec(QStringLiteral("INSERT INTO Spare VALUES ('X')"));
    }
    const DatabaseSnapshot before(*conn);
    conn->exec(QStringLiteral("UPDATE Item SET Qty=3 WHERE Code='A'"));
    const ::testing::AssertionResult same = sameRows(before, *conn);
    EXPECT_FALSE(same);
    EXPECT_TRUE(QString::fromUtf8(same.message()).contains(QStringLiteral("+ A|a||3"))) << same.message();
    conn->rollback();
}

// A change to an ignored table (name in any letter case) is no change; to any other it is.
TEST_P(SnapshotTest, IgnoredTablesAreLeftOut)
{
    const DatabaseSnapshot before(*conn, {QStringLiteral("COUNTER")});
    EXPECT_EQ(before.tableCount(), 2);
    conn->exec(QStringLiteral("UPDATE Counter SET Last=8"));
    EXPECT_TRUE(sameRows(before, DatabaseSnapshot(*conn, {QStringLiteral("counter")})));
    EXPECT_TRUE(sameRows(before, *conn));
    EXPECT_FALSE(sameRows(before, DatabaseSnapshot(*conn)));
    conn->exec(QStringLiteral("UPDATE Item SET Qty=4 WHERE Code='A'"));
    EXPECT_FALSE(sameRows(before, DatabaseSnapshot(*conn, {QStringLiteral("counter")})));
    EXPECT_FALSE(sameRows(before, *conn));
}

TAVRO_INSTANTIATE_ENGINES(SnapshotTest);

} // namespace
