/*
 * Copies table rows from the test's database to a second, equally migrated one and checks the
 * result on both sides. The cases cover unchanged values, generated keys, tables whose columns
 * differ, refused names and failures. Each test reads and writes through conn as the source and
 * dst as the destination, so the outcome of copyTableRows can be compared as text lines from the
 * two databases.
 */
#include "accounttest.h"

#include "tavro/platform/dataset.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Copies between the test's database and a second one on the same engine.
class CopyRowsTest : public MigratedTest {
protected:
    void SetUp() override
    {
        MigratedTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before conn is used.
        if (IsSkipped())
            return;
        const QString other = track(uniqueDatabaseName(QStringLiteral("dst")));
        conn->createDatabase(other);
        dst = std::make_unique<Connection>();
        dst->open(paramsFor(engine(), other));
        db::migrate(*dst);
    }
    void TearDown() override
    {
        // dst must close before the base TearDown drops the tracked databases, since PostgreSQL
        // does not drop one with an open session.
        dst.reset();
        MigratedTest::TearDown();
    }
    std::unique_ptr<Connection> dst;
};

TEST_P(CopyRowsTest, CopiesTextsNullsAndBinaryUnchanged)
{
    populate(*conn);
    for (const char *table : {"XTUserLog", "XTReport", "JBUser"}) {
        SCOPED_TRACE(table);
        const QString t = QString::fromLatin1(table);
        // Empties the destination first, so that the rows compared below can only come from the
        // copy.
        dst->exec(QStringLiteral("DELETE FROM ") + t);
        const int n = db::copyTableRows(*conn, *dst, t, t);
        EXPECT_EQ(n, tableRows(*conn, t).size());
        EXPECT_EQ(tableRows(*dst, t), tableRows(*conn, t));
    }
}

// Generated keys are copied as values, and later inserts continue after the largest one.
TEST_P(CopyRowsTest, KeepsGeneratedKeysAndLaterInsertsGoOn)
{
    for (int i = 0; i < 3; ++i)
        conn->exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName) VALUES ('m', ?)"), Params{QStringLiteral("r%1").arg(i)});
    // Leaves a gap in the keys. If the three rows got 1, 2 and 3, the copy must hold 1 and 3
    // rather than renumber them, and the next insert must get more than 3.
    conn->exec(QStringLiteral("DELETE FROM XTReport WHERE ReportName='r1'"));
    const int top = conn->scalar(QStringLiteral("SELECT MAX(ReportNo) FROM XTReport")).toInt();

    EXPECT_EQ(db::copyTableRows(*conn, *dst, QStringLiteral("XTReport"), QStringLiteral("XTReport")), 2);
    EXPECT_EQ(tableRows(*dst, QStringLiteral("XTReport")), tableRows(*conn, QStringLiteral("XTReport")));
    dst->exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName) VALUES ('m', 'new')"));
    EXPECT_GT(dst->scalar(QStringLiteral("SELECT ReportNo FROM XTReport WHERE ReportName='new'")).toInt(), top);
}

TEST_P(CopyRowsTest, CopiesCommonColumnsOfRowsMeetingTheCondition)
{
    conn->exec(QStringLiteral("CREATE TABLE TCopy (Code VARCHAR(10), Name VARCHAR(20), OnlyHere INTEGER)"));
    // The shared columns differ in order and letter case, so they must be matched by name.
    // OnlyHere has no counterpart and is dropped; OnlyThere is not filled by the copy and takes
    // its default of 7.
    dst->exec(QStringLiteral("CREATE TABLE TCopy (NAME VARCHAR(20), code VARCHAR(10), OnlyThere INTEGER DEFAULT 7)"));
    conn->exec(QStringLiteral("INSERT INTO TCopy (Code, Name, OnlyHere) VALUES ('001', 'a''b', 1), ('002', 'c', 2), ('003', NULL, 3)"));

    // The condition excludes 002, leaving 001 and 003.
    EXPECT_EQ(db::copyTableRows(*conn, *dst, QStringLiteral("TCopy"), QStringLiteral("TCopy"), QStringLiteral("Code<>'002'")), 2);
    Dataset ds = dst->query(QStringLiteral("SELECT code, NAME, OnlyThere FROM TCopy ORDER BY code"));
    ASSERT_EQ(ds.rowCount(), 2);
    EXPECT_EQ(ds.text(QStringLiteral("Code")), QStringLiteral("001"));
    EXPECT_EQ(ds.text(QStringLiteral("Name")), QStringLiteral("a'b"));
    EXPECT_EQ(ds.toInt(QStringLiteral("OnlyThere")), 7);
    ds.next();
    EXPECT_EQ(ds.text(QStringLiteral("Code")), QStringLiteral("003"));
    EXPECT_TRUE(ds.isNull(QStringLiteral("Name")));

    // Within one connection the copy is a single INSERT ... SELECT.
    conn->exec(QStringLiteral("CREATE TABLE TCopy2 (Code VARCHAR(10), Name VARCHAR(20))"));
    EXPECT_EQ(db::copyTableRows(*conn, *conn, QStringLiteral("TCopy"), QStringLiteral("TCopy2")), 3);
    EXPECT_EQ(tableRows(*conn, QStringLiteral("TCopy2")).size(), 3);
}

TEST_P(CopyRowsTest, MissingDestinationDoesNothingAndBadNamesAreRefused)
{
    populate(*conn);
    // A missing destination counts as nothing to copy and returns 0, while a missing source is an
    // error.
    EXPECT_EQ(db::copyTableRows(*conn, *dst, QStringLiteral("XTUserLog"), QStringLiteral("TNoSuchTable")), 0);
    EXPECT_THROW(db::copyTableRows(*conn, *dst, QStringLiteral("TNoSuchTable"), QStringLiteral("XTUserLog")), DbError);
    // A table name carrying a second statement must be refused, not run.
    EXPECT_THROW(db::copyTableRows(*conn, *dst, QStringLiteral("XTUserLog; DELETE FROM JBUser"), QStringLiteral("XTUserLog")), DbError);
    EXPECT_EQ(tableRows(*dst, QStringLiteral("XTUserLog")).size(), 0);
}

TEST_P(CopyRowsTest, RollsBackWithTheCallersTransaction)
{
    populate(*conn);
    {
        Transaction t(*dst);
        EXPECT_GT(db::copyTableRows(*conn, *dst, QStringLiteral("XTUserLog"), QStringLiteral("XTUserLog")), 0);
        // The copy may end only its own nested level. Depth 1 shows that the caller's transaction
        // is still open, and leaving the block without a commit undoes the rows.
        EXPECT_EQ(dst->transactionDepth(), 1);
    }
    EXPECT_EQ(tableRows(*dst, QStringLiteral("XTUserLog")).size(), 0);

    // A failing copy leaves no partial rows: the second source row breaks the destination's key.
    conn->exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES ('0001000002', '007b', 'x')"));
    dst->exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES ('0001000002', 'zzz', 'y')"));
    EXPECT_THROW(db::copyTableRows(*conn, *dst, QStringLiteral("JBUser"), QStringLiteral("JBUser")), DbError);
    // Only the destination's own row remains, so the source row copied before the key conflict was
    // undone too.
    EXPECT_EQ(tableRows(*dst, QStringLiteral("JBUser")).size(), 1);
}

TAVRO_INSTANTIATE_ENGINES(CopyRowsTest);

} // namespace
