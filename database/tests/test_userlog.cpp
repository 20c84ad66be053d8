/*
 * Exercises the P_InsertUserLog procedure through the connection and reads XTUserLog back to see
 * what was stored. The tests cover the equivalent ways of invoking it, its behaviour inside a
 * caller's transaction, and the cutting of overlong values. They share the fixture's conn, and the
 * first test empties the table before each invocation so that row counts stay exact.
 */
#include "accounttest.h"

#include "tavro/platform/dataset.h"

#include <functional>

using namespace tavro;
using namespace tavro::test;

namespace {

class UserLogTest : public MigratedTest {
protected:
    int logRows() { return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM XTUserLog")).toInt(); }
};

TEST_P(UserLogTest, WritesOneRowHoweverCalled)
{
    // The apostrophe and the Chinese text would expose a value spliced unquoted into the SQL or
    // narrowed to a smaller character set.
    const QString caption = QStringLiteral("商品'资料");
    const Params args{caption, QStringLiteral("frmGoods"), QStringLiteral("张三"), QStringLiteral("PC-01")};
    const NamedParams named{{QStringLiteral("Caption"), args.at(0)},
                            {QStringLiteral("ModuleNo"), args.at(1)},
                            {QStringLiteral("UserNo"), args.at(2)},
                            {QStringLiteral("Computer"), args.at(3)}};
    const QString text = QStringLiteral("Exec P_InsertUserLog :Caption,:ModuleNo,:UserNo,:Computer");
    // The lower-case name here, against the mixed case in text, also checks that the procedure is
    // found regardless of case.
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"call", [&] { conn->call(QStringLiteral("p_insertuserlog"), args); }},
        {"exec positional", [&] { conn->exec(text, args); }},
        {"exec named", [&] { conn->exec(text, named); }},
    };
    for (const auto &[name, run] : ways) {
        SCOPED_TRACE(name);
        conn->exec(QStringLiteral("DELETE FROM XTUserLog"));
        run();
        Dataset ds = conn->query(QStringLiteral("SELECT * FROM XTUserLog"));
        ASSERT_EQ(ds.rowCount(), 1);
        EXPECT_EQ(ds.text(QStringLiteral("UserNo")), QStringLiteral("张三"));
        EXPECT_EQ(ds.text(QStringLiteral("Computer")), QStringLiteral("PC-01"));
        EXPECT_EQ(ds.text(QStringLiteral("ModuleNo")), QStringLiteral("frmGoods"));
        EXPECT_EQ(ds.text(QStringLiteral("ActionContent")), QStringLiteral(" 进入商品'资料 模块"));
        EXPECT_TRUE(ds.toDateTime(QStringLiteral("ActionDate")).isValid());
    }
}

TEST_P(UserLogTest, RunsInsideTheCallersTransaction)
{
    {
        // Never committed, so leaving the block must roll the row back: one row inside, none
        // after.
        Transaction t(*conn);
        conn->call(QStringLiteral("P_InsertUserLog"), Params{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        EXPECT_EQ(logRows(), 1);
        // Still 1, so the procedure neither ended the caller's transaction nor left one of its own
        // open.
        EXPECT_EQ(conn->transactionDepth(), 1);
    }
    EXPECT_EQ(logRows(), 0);
}

TEST_P(UserLogTest, CutsValuesToTheParameterSizes)
{
    conn->call(QStringLiteral("P_InsertUserLog"), Params{QString(300, QLatin1Char('c')), QString(80, QLatin1Char('m')),
                                                          QString(80, QLatin1Char('u')), QString(150, QLatin1Char('p'))});
    Dataset ds = conn->query(QStringLiteral("SELECT * FROM XTUserLog"));
    ASSERT_EQ(ds.rowCount(), 1);
    // Counts the c characters, not the size, because the stored text also holds the fixed words
    // around the caption: 300 passed, 200 kept.
    EXPECT_EQ(ds.text(QStringLiteral("ActionContent")).count(QLatin1Char('c')), 200);
    EXPECT_EQ(ds.text(QStringLiteral("ModuleNo")).size(), 50);
    EXPECT_EQ(ds.text(QStringLiteral("UserNo")).size(), 50);
    EXPECT_EQ(ds.text(QStringLiteral("Computer")).size(), 100);
}

TAVRO_INSTANTIATE_ENGINES(UserLogTest);

} // namespace
