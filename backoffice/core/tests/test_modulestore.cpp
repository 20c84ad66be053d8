/*
 * Exercises the module store and the helpers beside it against a live database: reading a module's
 * text and field rows, finding its key field, probing records, and running a text by the program's
 * or the operator's route. Both fixtures build on SessionTest and seed rows through db(), the
 * first only once the base set-up has run without skipping. Errors are observed from two sides:
 * test::raisedText gives the text of what was raised, and messages.shown has to stay empty where
 * it is checked, because these functions raise and leave the showing to their caller. The last two
 * tests need no database.
 */
#include "coretestsupport.h"
#include "tavro/core/baseinfo.h"
#include "tavro/core/modulestore.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/secretcolumns.h"
#include "tavro/test/errors.h"

#include <gtest/gtest.h>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

using namespace tavro;
using namespace tavro::core;

namespace {

// Two modules are set up by hand. SQLJHOrder has a text and three field rows, two of them flagged
// as key; SQLNoKey gets a field row but no text here, so the key lookup can fail for want of a
// flag alone.
class ModuleStoreTest : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A skip inside the base SetUp only returns from that function. Without this check the
        // inserts would still run for a test that has been given up.
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataSql) VALUES ('SQLJHOrder', 'Select * From JHOrder a Where %s')"));
        // The rows go in as serial 2, 1, 3 on purpose. A read that returned them in insertion
        // order would put GoodsNo first and fail the field test.
        addField(QStringLiteral("SQLJHOrder"), 2, QStringLiteral("GoodsNo"), 1);
        addField(QStringLiteral("SQLJHOrder"), 1, QStringLiteral("OrderNo"), 0);
        addField(QStringLiteral("SQLJHOrder"), 3, QStringLiteral("StoreNo"), 1);
        addField(QStringLiteral("SQLNoKey"), 1, QStringLiteral("Name"), 0);
    }
    void addField(const QString &module, int serial, const QString &name, int key)
    {
        db().exec(QStringLiteral("INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, KeyFlag) VALUES (?, ?, ?, ?)"),
                  Params{module, serial, name, key});
    }
};

TEST_P(ModuleStoreTest, GetModuleSqlReadsTheTextOrRaisesTheUsersMessage)
{
    // The %s comes back unreplaced: this read returns the stored text as it is, and a condition is
    // only given to QueryModuleSQL.
    EXPECT_EQ(GetModuleSQL(QStringLiteral("SQLJHOrder")), QStringLiteral("Select * From JHOrder a Where %s"));
    // The key is bound: a quote in it is just a key that has no row.
    for (const QString &key : {QStringLiteral("SQLNone"), QStringLiteral("SQL' or '1'='1")})
        EXPECT_EQ(test::raisedText([&] { GetModuleSQL(key); }), QStringLiteral("该模块没有SQL语句！")) << key.toStdString();
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(ModuleStoreTest, ReadErrorsRaiseTheStoresMessageAndLeaveTheCallersTransactionUsable)
{
    // Dropping the tables makes the reads fail in the database itself, not merely find no row. It
    // happens inside a transaction because PostgreSQL normally refuses every further statement in
    // one after an error, so the count further down only works if the store shields its caller
    // from that.
    db().begin();
    db().exec(QStringLiteral("DROP TABLE XTSqlField"));
    db().exec(QStringLiteral("DROP TABLE XTSqlData"));
    try {
        GetModuleSQL(QStringLiteral("SQLJHOrder"));
        // Without this line a call that raised nothing would pass unnoticed. The try block is used
        // instead of raisedText because the kind of the error is checked too.
        ADD_FAILURE() << "no error raised";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("存取数据库错误！"));
        EXPECT_EQ(e.kind(), DbError::Kind::General);
    }
    // A field table that cannot be read gives the database message, not the one for a module
    // without a key, so the two causes stay apart.
    EXPECT_EQ(test::raisedText([] { GetModuleKeyField(QStringLiteral("SQLJHOrder")); }), QStringLiteral("存取数据库错误！"));
    EXPECT_TRUE(messages.shown.isEmpty());
    // The failed reads did not abort the transaction they ran in.
    EXPECT_GT(count(db(), QStringLiteral("XTUpgrade")), 0);
    // Both engines can undo a DROP TABLE, so this brings the two tables back.
    db().rollback();
}

TEST_P(ModuleStoreTest, ModuleFieldsAndKeyField)
{
    const Dataset fields = OpenModuleFields(QStringLiteral("SQLJHOrder"));
    // An assertion that stops the test, since the reads of rows 0 and 2 below rely on three rows
    // being there.
    ASSERT_EQ(fields.rowCount(), 3);
    EXPECT_EQ(fields.value(0, QStringLiteral("SqFieldName")).toString(), QStringLiteral("OrderNo"));
    EXPECT_EQ(fields.value(2, QStringLiteral("SqFieldName")).toString(), QStringLiteral("StoreNo"));
    EXPECT_EQ(test::raisedText([] { OpenModuleFields(QStringLiteral("SQLMissing")); }), QStringLiteral("该模块没有SQL语句！"));

    const struct {
        const char *module;
        const char *key;
        const char *message;  // what is raised, or null
    } cases[] = {
        {"SQLJHOrder", "GoodsNo", nullptr},  // first flagged row in SerialNo order
        {"SQLNoKey", "", "该模块的SQL语句没有设置主键！"},
        {"SQLMissing", "", "该模块没有SQL语句！"},  // from the reading
    };
    // The key is assigned only if the call returns, so a case that raises leaves it empty.
    // Checking both values shows that a result and an error never come together.
    for (const auto &c : cases) {
        QString key;
        const QString raised = test::raisedText([&] { key = GetModuleKeyField(QString::fromLatin1(c.module)); });
        EXPECT_EQ(key, QString::fromLatin1(c.key)) << c.module;
        EXPECT_EQ(raised, c.message ? QString::fromUtf8(c.message) : QString()) << c.module;
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(ModuleStoreTest, LookupFieldAndRecordExistBindTheirValues)
{
    // Doubled quotes are SQL's way to write one: the row holds o'b and O'Brien.
    db().exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES ('007', 'o''b', 'O''Brien')"));
    // The arguments are the table, the column to match, the column to return and the value sought.
    EXPECT_EQ(LookupField(QStringLiteral("JBUser"), QStringLiteral("UserCode"), QStringLiteral("UserName"), QStringLiteral("o'b")),
              QStringLiteral("O'Brien"));
    // UserNo is text, so 7 must not match the stored 007 as an equal number would. A miss gives an
    // empty string and raises nothing.
    EXPECT_EQ(LookupField(QStringLiteral("JBUser"), QStringLiteral("UserNo"), QStringLiteral("UserName"), QStringLiteral("7")), QString());
    EXPECT_EQ(LookupField(QStringLiteral("JBUser"), QStringLiteral("UserNo"), QStringLiteral("UserName"), QStringLiteral("x' or '1'='1")),
              QString());
    EXPECT_TRUE(RecordExists(QStringLiteral("JBUser"), QStringLiteral("UserName"), QStringLiteral("O'Brien")));
    EXPECT_FALSE(RecordExists(QStringLiteral("JBUser"), QStringLiteral("UserNo"), QStringLiteral("7")));
    // Names cannot carry SQL.
    EXPECT_THROW(LookupField(QStringLiteral("JBUser;drop"), QStringLiteral("UserNo"), QStringLiteral("UserName"), 1), DbError);
    // Pasted into a statement, this name would turn the condition into one that is true for every
    // row. The expected error shows that it does not get that far.
    EXPECT_THROW(RecordExists(QStringLiteral("JBUser"), QStringLiteral("1=1 or UserNo"), 1), DbError);
    // Database errors reach the caller.
    EXPECT_THROW(RecordExists(QStringLiteral("NoSuchTable"), QStringLiteral("UserNo"), 1), DbError);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(ModuleStoreTest, ServerTimeIsTodaysDateTime)
{
    const QDateTime t = GetServerTime();
    ASSERT_TRUE(t.isValid());
    // The hour leaves room for two clocks that disagree a little, in either direction, while a
    // time shifted by several hours fails.
    EXPECT_LT(qAbs(t.secsTo(QDateTime::currentDateTime())), 3600);
}

TAVRO_INSTANTIATE_ENGINES(ModuleStoreTest);

// The program's own texts are its code: a shipped module text, unchanged, reads as the program's
// other reads do; a text an operator changed reads through the guard, and one that writes is
// refused; changed back, it is the program's again.
class ShippedModuleTextTest : public coretest::SessionTest {
protected:
    // Starts with the shipped module texts already in XTSqlData, since the tests update and query
    // those rows instead of adding their own.
    StartSet startSet() const override { return StartSet::Modules; }
};

TEST_P(ShippedModuleTextTest, OnlyAChangedTextGoesThroughTheGuard)
{
    const QString key = QStringLiteral("SQLColor");
    QString shipped;
    for (const db::ModuleSql &m : db::shippedModules())
        if (m.dataNo == key)
            shipped = m.sql;
    // If the key were not among the shipped modules, the cases below would have no program text to
    // compare with.
    ASSERT_FALSE(shipped.isEmpty());
    db().exec(QStringLiteral("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('C1', '01', 'red')"));
    // Counted after the insert and compared after each case, so a DELETE that got through would
    // show as a lower number.
    const int colours = count(db(), QStringLiteral("JBColor"));
    // Writes straight to the table, so the next ReadModuleSQL has to notice the change by itself;
    // a remembered text or source would fail the cases.
    const auto setText = [&](const QString &text) {
        db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo=?"), Params{text, key});
    };
    // The order matters, as each case overwrites the one before. A single trailing space is enough
    // to make a text the operator's, so the comparison is exact, and the last case returns to the
    // first text to show that the verdict is not kept.
    const struct {
        QString text;
        SqlSource source;
    } cases[] = {
        {shipped, SqlSource::Program},
        {shipped + QLatin1Char(' '), SqlSource::Operator},
        {QString(shipped).replace(QStringLiteral("a.Memo"), QStringLiteral("a.Memo AS Note")), SqlSource::Operator},
        {QStringLiteral("DELETE FROM JBColor WHERE %s"), SqlSource::Operator},
        {shipped, SqlSource::Program},
    };
    for (const auto &c : cases) {
        setText(c.text);
        const ModuleText read = ReadModuleSQL(key);
        EXPECT_EQ(read.sql, c.text);
        EXPECT_EQ(read.source, c.source) << c.text.toStdString();
        // The condition 1=1 would empty the table if the text ran, which the count at the end of
        // the loop would reveal.
        if (c.text.startsWith(QLatin1String("DELETE"))) {
            const QString refused = test::raisedText([&] { QueryModuleSQL(db(), key, QStringLiteral("1=1")); });
            EXPECT_EQ(refused, QStringLiteral("只能运行查询语句！"));
        } else {
            // The condition takes the place of %s and uses the alias a from the shipped text. The
            // result is the same whether the text ran as the program's or through the guard.
            EXPECT_EQ(QueryModuleSQL(db(), key, QStringLiteral("a.ColorNo='C1'")).text(QStringLiteral("ColorName")), QStringLiteral("red"));
        }
        EXPECT_EQ(count(db(), QStringLiteral("JBColor")), colours);
    }
    // The same text under a key the program does not ship is an operator's.
    db().exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataSql) VALUES ('SQLColorCopy', ?)"), Params{shipped});
    EXPECT_EQ(ReadModuleSQL(QStringLiteral("SQLColorCopy")).source, SqlSource::Operator);
}

// Password hashes are out of an operator's texts' reach; the program's own reads keep them.
TEST_P(ShippedModuleTextTest, PasswordColumnsAreOutOfAnOperatorsTextsReach)
{
    // The engines word a refusal differently: SQLite names table and column, PostgreSQL only the
    // table in lower case. Each case therefore carries both texts.
    const bool server = engine() == test::Engine::PostgreSQL;
    db().exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password) VALUES ('U9', 'u9', 'nine', 'hash')"));
    // The server names the table whose column the reader may not read.
    const struct {
        // The refused texts reach the column by name, through a star, only in a condition, and in
        // other letter case. The last two read the same tables without it and must succeed, which
        // shows that the column is barred and not the table.
        const char *text;
        const char *sqlite, *postgres;   // the refusal; null: it reads
    } cases[] = {
        {"SELECT Password FROM JBUser", "查询不能读取密码列JBUser.Password！", "查询无权使用jbuser！"},
        {"SELECT * FROM jbuser u WHERE u.UserNo='U9'", "查询不能读取密码列JBUser.Password！", "查询无权使用jbuser！"},
        {"SELECT c.CardNo FROM QTCards c WHERE c.Password <> ''", "查询不能读取密码列QTCards.Password！", "查询无权使用qtcards！"},
        {"SELECT count(*) AS n FROM QTCashier WHERE PASSWORD IS NULL", "查询不能读取密码列QTCashier.Password！", "查询无权使用qtcashier！"},
        {"SELECT CmpPassword FROM SMSet", "查询不能读取密码列SMSet.CmpPassword！", "查询无权使用smset！"},
        {"SELECT UserName FROM JBUser WHERE UserNo='U9'", nullptr, nullptr},
        {"SELECT count(*) AS n FROM QTCards", nullptr, nullptr},
    };
    // An empty answer means the preparation worked, so the refusals below cannot come from a
    // failed set-up.
    if (server)
        ASSERT_EQ(db().prepareGuardedReads(), QString());
    for (const auto &c : cases) {
        const char *want = server ? c.postgres : c.sqlite;
        const QString refused = test::raisedText([&] { db().queryGuarded(QString::fromUtf8(c.text)); });
        EXPECT_EQ(refused, want ? QString::fromUtf8(want) : QString()) << c.text;
    }
    // Every credential column of the set, the third parties' the program keeps scrambled among
    // them: a read of it is refused on either engine, and on the server no function of a report
    // (translate() undoing the scrambler) sees its value.
    db().exec(QStringLiteral("INSERT INTO WXPaySet (WTType, PartnerKey) VALUES (0, ?)"),
              Params{ScrambledSecret(QStringLiteral("WXPaySet"), QStringLiteral("PartnerKey"), QStringLiteral("merchant-key"))});
    // Going through the list itself means that a column added to it is tested at once. Entries
    // have the form wxpayset.partnerkey, which splits at the dot into table and column; the
    // comparison below relies on their being lower case.
    for (const QString &column : secretColumns()) {
        const QString table = column.section(QLatin1Char('.'), 0, 0), name = column.section(QLatin1Char('.'), 1);
        const QString refused = test::raisedText([&] { db().queryGuarded(QStringLiteral("SELECT %1 FROM %2").arg(name, table)); });
        // the engine names them as the schema spells them
        EXPECT_EQ(refused.toLower(), server ? QStringLiteral("查询无权使用%1！").arg(table) : QStringLiteral("查询不能读取密码列%1.%2！").arg(table, name))
            << column.toStdString();
    }
    // The column is now an argument of a function and returned as k, so the refusal cannot depend
    // on the name of the result. SQLite has no translate(), so a replace() that changes nothing
    // reads the column there.
    const QString decode = server ? QStringLiteral("SELECT translate(PartnerKey, '%1', '%2') AS k FROM WXPaySet")
                                        .arg(QStringLiteral("Ij%iyCOo*Z0JBs4Y-@kTEGWvNeFgKX7rLq6SPx$nz!12paumb8lf9_.+wAd3h#5MDcQVUtHR"),
                                             QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%*+-.@_"))
                                  : QStringLiteral("SELECT replace(PartnerKey, 'x', 'x') AS k FROM WXPaySet");
    EXPECT_EQ(test::raisedText([&] { db().queryGuarded(decode); }),
              server ? QStringLiteral("查询无权使用wxpayset！") : QStringLiteral("查询不能读取密码列WXPaySet.PartnerKey！"));
    // The row is present and the table's other columns can be read, so the refusals above were
    // about the column.
    EXPECT_EQ(db().queryGuarded(QStringLiteral("SELECT count(*) AS n FROM WXPaySet WHERE WTType=0")).value(0, 0).toInt(), 1);
    // The same column under SqlSource::Program is read without the guard and gives the stored
    // value.
    EXPECT_EQ(db().queryText(SqlSource::Program, QStringLiteral("SELECT Password FROM JBUser WHERE UserNo='U9'")).text(QStringLiteral("Password")),
              QStringLiteral("hash"));
}

TAVRO_INSTANTIATE_ENGINES(ShippedModuleTextTest);

} // namespace

// No value at all and an empty value are different cases: the first gives the loopback address,
// the second the text for an unknown computer. A name of blanks counts as empty, and a real one
// passes unchanged.
TEST(ComputerName, FallbacksForUnreadableAndEmptyNames)
{
    EXPECT_EQ(computerNameOrFallback(std::nullopt), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(computerNameOrFallback(QString()), QStringLiteral("未知计算机"));
    EXPECT_EQ(computerNameOrFallback(QStringLiteral("  ")), QStringLiteral("未知计算机"));
    EXPECT_EQ(computerNameOrFallback(QStringLiteral("SHOP-01")), QStringLiteral("SHOP-01"));
    // The name of the machine running the test is not known here, so only its not being empty can
    // be checked.
    EXPECT_FALSE(GetLocalComputerName().isEmpty());
}

// None of these widgets is ever shown, so being open means that the form exists, not that it is
// visible.
TEST(IsFormOpen, MatchesWindowsAndMdiFormsByExactName)
{
    QMainWindow main;
    main.setObjectName(QStringLiteral("frmMain"));
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("frmBuyOrder"));
    // The area wraps the form in a QMdiSubWindow, which becomes its parent. The form is then no
    // longer a top-level window and has to be found through the area.
    area->addSubWindow(form);
    auto *label = new QWidget(&main);
    label->setObjectName(QStringLiteral("pnlTop"));  // a control, not a form

    EXPECT_TRUE(IsFormOpen(QStringLiteral("frmMain")));
    EXPECT_TRUE(IsFormOpen(QStringLiteral("frmBuyOrder")));
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmbuyorder")));
    EXPECT_FALSE(IsFormOpen(QStringLiteral("FRMBUYORDER")));
    EXPECT_FALSE(IsFormOpen(QStringLiteral("pnlTop")));
    // A widget that was given no object name has an empty one, so an empty query must not match
    // such widgets.
    EXPECT_FALSE(IsFormOpen(QString()));

    // Without a parent this is a top-level window of its own, found outside the main window and
    // its area.
    auto dialog = std::make_unique<QWidget>();
    dialog->setObjectName(QStringLiteral("frmSelect"));
    EXPECT_TRUE(IsFormOpen(QStringLiteral("frmSelect")));
    dialog.reset();
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmSelect")));

    // Deleting the subwindow also deletes the form inside it, and the answer has to follow at
    // once.
    delete area->subWindowList().first();
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmBuyOrder")));
}
