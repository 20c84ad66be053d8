// User-defined reports: defined by an administrator through the report list and its editor, run
// from the main menu by a plain operator, deleted with everything they own; the administrator's
// text is read under a guard that refuses writes and stops long reads.
#include "coretestsupport.h"
#include "mainwindowfixture.h"

#include "userreports/userreport.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/commandregistry.h"
#include "tavro/core/customreport.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rootreport.h"
#include "tavro/core/textdate.h"
#include "tavro/reports/registerforms.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/test/readerfaults.h"

#include <gtest/gtest.h>
#include <map>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QTest>

using namespace tavro;
using reports::NextUserReportDataNo;
using reports::NextUserReportModuleId;
using reports::RunUserReportSql;
using reports::SaveUserReportModule;
using reports::UserReportDateRange;
using reports::UserReportKeyPrefix;
using tavro::test::thrownBy;
using coretest::pumpEvents;

namespace {

// Each test starts with two users, 09 with SystemFlag 1 and 01 with SystemFlag 0, and three
// orders: JD01 and JD02 in the current month, JD03 in the month before. User 09 is logged in when
// the main window opens. The helpers work the real list and editor forms by object name, so
// renaming a widget breaks them at run time and not at compile time. Several tests count on
// exactly three orders, all with an Amount above zero.
class UserReports : public coretest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before the database and the window are used.
        if (IsSkipped())
            return;
        loadShippedSet();
        core::Login().OrganCode = QStringLiteral("01");
        exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES (?,?,?,'',?)",
             {{"09", "admin", "管理员", 1}, {"01", "op1", "张三", 0}});
        logIn("09", "admin", "管理员");
        const QDateTime now = core::GetServerTime();
        // The dates come from the server's clock and not from fixed days, so a report that opens
        // on 本月 finds JD01 and JD02, and one that opens on 上月 finds only JD03, whatever day the
        // tests run.
        const QDateTime thisMonth(core::FirstDayOfMonthOffset(0, now).date(), QTime(10, 0));
        const QDateTime lastMonth(core::FirstDayOfMonthOffset(-1, now).date().addDays(3), QTime(10, 0));
        exec("INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, Amount, CheckFlag) VALUES (?,?,?,?,0)",
             {{"JD01", thisMonth, "S1", 100.0}, {"JD02", thisMonth, "S2", 250.5}, {"JD03", lastMonth, "S1", 40.0}});
        reports::registerForms(core::formRegistry());
        openMainWindow();
        core::TfrmRootReport::setDrillDownHost(host.get());
    }

    void TearDown() override
    {
        // The drill-down host is static and outlives the fixture object, so it is cleared before
        // the base takes its part down. A skipped test left SetUp before setting it.
        if (!IsSkipped())
            core::TfrmRootReport::setDrillDownHost(nullptr);
        MainWindowTest::TearDown();
    }

    // Changes only the login state in memory: no password is checked and no window is reopened. A
    // test can therefore switch user halfway while the report list opened by the earlier user
    // stays open, as the define-run-delete test does.
    void logIn(const char *no, const char *code, const char *name)
    {
        core::LoginState &l = core::Login();
        l.CurrentUserNo = QString::fromUtf8(no);
        l.CurrentUserCode = QString::fromUtf8(code);
        l.CurrentUserName = QString::fromUtf8(name);
    }

    // Table and condition are joined into the statement and not bound, so they must be literals of
    // the tests. The condition "1=1" counts the whole table.
    int rows(const char *table, const char *condition)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table) + QStringLiteral(" WHERE ") + QString::fromUtf8(condition))
            .toInt();
    }

    // Goes through the menu entry as a user would. The result is null when no such form opened or
    // when it is of another type, so callers check it before use.
    core::TfrmRootBaseInfo *openList()
    {
        EXPECT_TRUE(menu->click(QStringLiteral("N200")));
        pumpEvents();
        return dynamic_cast<core::TfrmRootBaseInfo *>(host->findMdiForm(QStringLiteral("frmUDeReport")));
    }

    // Through the editor the list opens for a new report: name, text, columns from the result,
    // the amount summed.
    void defineReport(core::TfrmRootBaseInfo *list, const QString &name, const QString &text, const QString &summed)
    {
        // The runner has to be in place before the trigger further down, because the editor opens
        // inside that call and the lambda plays the user's part. The references it captures stay
        // valid since the runner ends with this function.
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            pumpEvents();
            form->findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(name);
            form->findChild<QPlainTextEdit *>(QStringLiteral("txtSql"))->setPlainText(text);
            form->findChild<QPushButton *>(QStringLiteral("btColumns"))->click();
            auto *grid = form->findChild<DataGrid *>(QStringLiteral("DBGrid1"));
            Dataset &fields = *grid->dataset();
            // The grid has rows only after the column button was clicked. If no row carries the
            // wanted name, nothing is marked and the report is saved without a sum, so a misspelt
            // name shows up only in a later check of SumFlag or of the footer.
            if (fields.locate(QStringLiteral("SqFieldName"), summed, 1)) {
                fields.edit();
                fields.setValue(QStringLiteral("SumFlag"), 1);
                fields.post();
            }
            return saveAndClose(form);
        });
        list->bAdd->trigger();
        pumpEvents();
    }

    // A simple-query field added through the simple-query list opened from the report list.
    void addSimpleField(core::TfrmRootBaseInfo *list, const QString &reportName, const QString &column, int tagIndex,
                        const QString &caption)
    {
        // The object name misleads: on the report list the button suitbCancel opens the
        // simple-query list, frmJDQueryInfo, and cancels nothing.
        auto *save = list->findChild<QToolButton *>(QStringLiteral("suitbCancel"));
        save->click();
        pumpEvents();
        auto *fields = dynamic_cast<core::TfrmRootBaseInfo *>(host->findMdiForm(QStringLiteral("frmJDQueryInfo")));
        // A failed ASSERT here leaves only this helper. The calling test runs on, so callers check
        // the resulting messages or rows themselves.
        ASSERT_NE(fields, nullptr);
        auto *tree = fields->findChild<QTreeWidget *>(QStringLiteral("suitreeGoodsType"));
        const QList<QTreeWidgetItem *> found = tree->findItems(reportName, Qt::MatchExactly | Qt::MatchRecursive);
        // The selected tree item decides which report the new field belongs to, so the name must
        // match exactly one item at any depth of the tree.
        ASSERT_EQ(found.size(), 1);
        tree->setCurrentItem(found.first());
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            pumpEvents();
            form->findChild<QLineEdit *>(QStringLiteral("edtFileName"))->setText(column);
            // The argument is a position in the combo box, not the tag stored in XTJDQry. Position
            // 12, for example, yields a row with DateFlag 1 and the default period 本月.
            form->findChild<QComboBox *>(QStringLiteral("cmbTag"))->setCurrentIndex(tagIndex);
            form->findChild<QLineEdit *>(QStringLiteral("edtHelpkeyword"))->setText(caption);
            return saveAndClose(form);
        });
        fields->bAdd->trigger();
        pumpEvents();
    }

    // An advanced-query field (a text box) added through the advanced-query list opened from the
    // report list.
    void addAdvancedField(core::TfrmRootBaseInfo *list, const QString &reportName, const QString &column, const QString &caption)
    {
        // As with the other list, the name says little: suitbSave on the report list opens the
        // advanced-query list, frmXTFConditionInfo.
        list->findChild<QToolButton *>(QStringLiteral("suitbSave"))->click();
        pumpEvents();
        auto *fields = dynamic_cast<core::TfrmRootBaseInfo *>(host->findMdiForm(QStringLiteral("frmXTFConditionInfo")));
        ASSERT_NE(fields, nullptr);
        auto *tree = fields->findChild<QTreeWidget *>(QStringLiteral("suitreeGoodsType"));
        tree->setCurrentItem(tree->findItems(reportName, Qt::MatchExactly | Qt::MatchRecursive).value(0));
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            pumpEvents();
            auto *type = form->findChild<QComboBox *>(QStringLiteral("cmbDataType"));
            // The data type is chosen by its stored value and before the value kind, because the
            // type decides which kinds the second box offers; a kind picked first could be
            // replaced when the type changes.
            type->setCurrentIndex(type->findData(1));
            form->findChild<QComboBox *>(QStringLiteral("cmbTypeValue"))->setCurrentIndex(0);
            form->findChild<QLineEdit *>(QStringLiteral("edtFieldsName"))->setText(column);
            form->findChild<QLineEdit *>(QStringLiteral("edtCFieldName"))->setText(caption);
            return saveAndClose(form);
        });
        fields->bAdd->trigger();
        pumpEvents();
    }

    // A report's menu action carries the report's key, such as SQLDE1, as its object name. The
    // tests call BuildCustomReportMenu after defining a report and before looking here; the result
    // is null when there is no such action.
    QAction *reportItem(const QString &key) const { return main->findChild<QAction *>(key); }

    // An editor's "保存[F5]"; the editor closed if the save left it open.
    static int saveAndClose(QWidget *form)
    {
        // A refused save leaves the form visible, and closing it then can add the question about
        // unsaved data to the messages. Tests that expect a refusal therefore look at the first
        // message and not the last.
        form->findChild<QToolButton *>(QStringLiteral("suibtSave"))->click();
        pumpEvents();
        if (form->isVisible())
            core::CloseForm(form);
        return 0;
    }
};

// Numbering must compare numbers and not text. With SQLDE9 and SQLDE10 stored, the largest text is
// SQLDE9, and counting on from it would give SQLDE10 a second time; the right answer is SQLDE11.
// With no report at all the count starts at 1.
TEST_P(UserReports, KeysAndModuleIdsCountOnFromTheLargestNumber)
{
    Connection &c = db();
    const struct {
        QStringList keys;
        QString next;
    } keyCases[] = {{{}, "SQLDE1"}, {{"SQLDE1", "SQLDE2", "SQLDE10"}, "SQLDE11"}, {{"SQLDE10", "SQLDE9"}, "SQLDE11"}};
    // The rows stand for reports an administrator defined earlier (the round trip below makes them
    // through the editor); only their keys matter here.
    for (const auto &k : keyCases) {
        // Each case needs a table without the rows of the case before: the keys left by the second
        // case would otherwise give the third one its answer.
        c.exec(QStringLiteral("DELETE FROM XTSqlData WHERE DataType='自定义报表'"));
        for (const QString &key : k.keys)
            c.exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataType, Name, DataSql) VALUES (?, '自定义报表', ?, 'select 1')"), Params{key, key});
        EXPECT_EQ(NextUserReportDataNo(c), k.next) << k.keys.join(QLatin1Char(',')).toStdString();
    }
    // Module ids as the definitions' save gives them; ten reports on, "20199" is the largest text
    // but not the largest number.
    c.exec(QStringLiteral("DELETE FROM XTModule WHERE GroupNo='2019'"));
    // A module id is the group number 2019 followed by a running number, so the first is 20191,
    // and after ten saves the next is 201911.
    EXPECT_EQ(NextUserReportModuleId(c), QStringLiteral("20191"));
    // Only two points are checked, after the second and the tenth save. The tenth is where the
    // running number gains a digit and text order and number order part.
    const std::map<int, QString> nextAfter{{2, "20193"}, {10, "201911"}};
    for (int n = 1; n <= 10; ++n) {
        // Every round saves under a new key, so every call adds a module row and the id counts on
        // by one.
        SaveUserReportModule(c, UserReportKeyPrefix + QString::number(n), QStringLiteral("r"));
        if (const auto it = nextAfter.find(n); it != nextAfter.end())
            EXPECT_EQ(NextUserReportModuleId(c), it->second) << n;
    }
}

TEST_P(UserReports, DefaultRangesFollowTheServerDate)
{
    const QDateTime now(QDate(2026, 3, 18), QTime(15, 30));  // a Wednesday
    // The ranges run from the first to the last day of the period, and the time of day plays no
    // part. Weeks go from Sunday to Saturday: Wednesday 18 March 2026 gives 15 to 21 March for 本周
    // and 8 to 14 March for 上周. An unlisted period such as 其他 falls back to the current month.
    const struct {
        const char *period;
        QDate from, to;
    } cases[] = {{"今天", {2026, 3, 18}, {2026, 3, 18}},   {"本周", {2026, 3, 15}, {2026, 3, 21}}, {"上周", {2026, 3, 8}, {2026, 3, 14}},
                 {"本月", {2026, 3, 1}, {2026, 3, 31}},    {"上月", {2026, 2, 1}, {2026, 2, 28}},  {"本年", {2026, 1, 1}, {2026, 12, 31}},
                 {"上年", {2025, 1, 1}, {2025, 12, 31}},   {"其他", {2026, 3, 1}, {2026, 3, 31}}};
    for (const auto &c : cases) {
        const QPair<QDate, QDate> r = UserReportDateRange(QString::fromUtf8(c.period), now);
        EXPECT_EQ(r.first, c.from) << c.period;
        EXPECT_EQ(r.second, c.to) << c.period;
    }
}

TEST_P(UserReports, HostileTextsAreRefusedOrStoppedWithNothingChanged)
{
    Connection &c = db();
    const int previous = c.guardTimeoutMs();
    // The short limit lets the recursive count over a thousand million rows end in the time-out
    // message after a fraction of a second. The earlier limit is put back at the end because it
    // belongs to the connection and not to one read.
    c.setGuardTimeoutMs(300);
    // A null message means that the refusal counts but its wording is not compared, since the
    // engines stop these two texts at different stages and say different things. The save test
    // below spells out both wordings for texts of the same shape.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"UPDATE JHOrder SET Amount=0", "只能运行查询语句！"},
        {"DROP TABLE JHOrder", "只能运行查询语句！"},
        {"delete from JHOrder where %s", "只能运行查询语句！"},
        {"SELECT 1; DELETE FROM JHOrder", nullptr},
        {"WITH d AS (DELETE FROM JHOrder RETURNING OrderNo) SELECT * FROM d", nullptr},
        {"SELECT * FROM NoSuchTable", "SQL语句有语法错!"},
        {"SELECT OrderNo FROM JHOrder WHERE", "SQL语句有语法错!"},
        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 1000000000) SELECT COUNT(*) FROM n",
         "查询超时，已停止！"},
    };
    for (const auto &k : cases) {
        try {
            RunUserReportSql(c, QString::fromUtf8(k.text));
            ADD_FAILURE() << "ran: " << k.text;
        } catch (const UserError &e) {
            if (k.message)
                EXPECT_EQ(e.text(), QString::fromUtf8(k.message)) << k.text;
        }
        // Counting the orders with a positive Amount catches an UPDATE to zero as well as a
        // DELETE, and a dropped table would make the count itself fail. No transaction may stay
        // open either, or the next statement on this connection would run inside it.
        EXPECT_EQ(rows("JHOrder", "Amount > 0"), 3) << k.text;
        EXPECT_FALSE(c.inTransaction()) << k.text;
    }
    // A fault met while the text runs says what it was, in the engine's words after the program's.
    const bool server = engine() == test::Engine::PostgreSQL;
    // Both texts compile and fail only while they are carried out, which sets them apart from a
    // syntax error. SQLite answers a division by zero with NULL, so there the text takes the
    // absolute value of the smallest 64-bit integer, whose positive counterpart does not fit.
    try {
        RunUserReportSql(c, server ? QStringLiteral("SELECT 1/(Amount-Amount) AS v FROM JHOrder")
                                   : QStringLiteral("SELECT abs(-9223372036854775808) AS v FROM JHOrder"));
        ADD_FAILURE() << "ran";
    } catch (const UserError &e) {
        EXPECT_EQ(e.text(), server ? QStringLiteral("查询执行出错：division by zero") : QStringLiteral("查询执行出错：integer overflow"));
    }
    // The connection serves writes again afterwards, and a plain SELECT reads.
    c.exec(QStringLiteral("UPDATE JHOrder SET Memo='x' WHERE OrderNo='JD01'"));
    EXPECT_EQ(RunUserReportSql(c, QStringLiteral("SELECT Memo FROM JHOrder WHERE OrderNo='JD01'")).text(QStringLiteral("Memo")),
              QStringLiteral("x"));
    c.setGuardTimeoutMs(previous);
}

// On the server a report text can neither keep a lock past its read nor reach other sessions: the
// functions that would are refused wherever they are named, and a lock taken some other way is let
// go when the read ends, while a lock the session held before stays its own.
TEST_P(UserReports, AReportTextLeavesNoLockBehindAndSignalsNoOtherSession)
{
    if (engine() != test::Engine::PostgreSQL)
        GTEST_SKIP() << "session-level locks and signals are the server's";
    Connection &c = db();
    auto other = openSecond();
    // The question has to come from a second session: PostgreSQL grants an advisory lock again to
    // the session that already holds it, so the first connection would always get a yes. A lock
    // won by the probe is given back at once, so that asking changes nothing.
    const auto freeOnOther = [&](const char *key) {
        const bool got = other->scalar(QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(QLatin1String(key))).toBool();
        if (got)
            other->scalar(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(QLatin1String(key)));
        return got;
    };
    // The same functions in several spellings: with a schema, blanks and quotes, with a comment
    // ahead and in capitals. query_to_xml is refused under its own name because it would run the
    // text in its argument, where the lock call is only a string. The message gives the name in
    // lower case and without its schema.
    const struct {
        const char *text, *refused;
    } refusals[] = {
        {"SELECT pg_advisory_lock(74370777)", "pg_advisory_lock"},
        {"SELECT pg_catalog . \"pg_advisory_lock_shared\" (74370777)", "pg_advisory_lock_shared"},
        {"SELECT /* a (note) */ PG_TRY_ADVISORY_LOCK(7437, 777)", "pg_try_advisory_lock"},
        {"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid<>pg_backend_pid()", "pg_terminate_backend"},
        {"SELECT pg_cancel_backend(pid) FROM pg_stat_activity", "pg_cancel_backend"},
        {"SELECT query_to_xml('select pg_advisory_lock(74370777)', true, false, '')", "query_to_xml"},
    };
    for (const auto &r : refusals) {
        EXPECT_EQ(thrownBy([&] { RunUserReportSql(c, QString::fromUtf8(r.text)); }).text(),
                  QStringLiteral("查询不能调用函数%1！").arg(QLatin1String(r.refused)))
            << r.text;
        EXPECT_FALSE(c.inTransaction());
    }
    // Asked over the second connection itself, so the query could not even be answered if the
    // terminate or cancel text had reached that session.
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid=pg_backend_pid()")).toInt(), 1)
        << "the other session lives";
    // Named only in a literal or a comment, nothing is called.
    EXPECT_EQ(RunUserReportSql(c, QStringLiteral("SELECT 'pg_advisory_lock(1)' AS t -- pg_terminate_backend(1)")).text(QStringLiteral("t")),
              QStringLiteral("pg_advisory_lock(1)"));

    // A lock spelled in escapes is refused as plainly; one the workstation's own session held
    // before a read is kept.
    c.scalar(QStringLiteral("SELECT pg_advisory_lock(74370778)"));
    // In a U& identifier \0061 is the letter a, so both names spell pg_advisory_lock. The refusal
    // has to work on the decoded name; a search of the raw text would find nothing.
    EXPECT_EQ(thrownBy([&] {
                  RunUserReportSql(c, QStringLiteral("SELECT U&\"pg_\\0061dvisory_lock\"(74370777) AS k, U&\"pg_\\0061dvisory_lock\"(-5) AS negative"));
              }).text(),
              QStringLiteral("查询不能调用函数pg_advisory_lock！"));
    RunUserReportSql(c, QStringLiteral("SELECT 1 AS k"));
    // The two keys show both halves of the rule: 74370777, named only in refused texts, is free
    // for the other session, while 74370778 is still held by the first one, even after a read that
    // succeeded.
    EXPECT_TRUE(freeOnOther("74370777"));
    EXPECT_FALSE(freeOnOther("74370778"));
    c.scalar(QStringLiteral("SELECT pg_advisory_unlock_all()"));
}

// A text the guarded read would stop is refused as it is saved, in the guard's words, with the
// focus on the text and nothing written; a text that reads is saved.
TEST_P(UserReports, ATextTheGuardWouldStopIsRefusedAsItIsSaved)
{
    auto *list = openList();
    ASSERT_NE(list, nullptr);
    const bool server = engine() == test::Engine::PostgreSQL;
    const int stored = rows("XTSqlData", "1=1");
    // Where the expected message depends on the engine, the text is stopped at a different stage.
    // PostgreSQL compiles a DELETE inside WITH and refuses it as a write, while SQLite has no such
    // syntax; for two statements in one text it is PostgreSQL that reports the syntax error. %s is
    // the place where a report's query conditions go in.
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("DELETE FROM JHOrder"), QStringLiteral("只能运行查询语句！")},
        {QStringLiteral("WITH d AS (DELETE FROM JHOrder RETURNING OrderNo) SELECT * FROM d WHERE %s"),
         server ? QStringLiteral("查询只能读取数据，不能修改！") : QStringLiteral("SQL语句有语法错!")},
        {QStringLiteral("SELECT OrderNo FROM NoSuchTable WHERE %s"), QStringLiteral("SQL语句有语法错!")},
        {QStringLiteral("SELECT OrderNo FROM JHOrder WHERE %s; DELETE FROM JHOrder"),
         server ? QStringLiteral("SQL语句有语法错!") : QStringLiteral("只能运行查询语句！")},
        {server ? QStringLiteral("SELECT pg_advisory_lock(1) AS l FROM JHOrder WHERE %s") : QStringLiteral("SELECT load_extension('x') AS l FROM JHOrder WHERE %s"),
         server ? QStringLiteral("查询不能调用函数pg_advisory_lock！") : QStringLiteral("查询不能调用函数load_extension！")},
        {server ? QStringLiteral("SELECT UserNo, Password FROM JBUser WHERE %s") : QStringLiteral("SELECT count(*) AS n FROM msdb.sqlite_master WHERE %s"),
         server ? QStringLiteral("查询无权使用jbuser！") : QStringLiteral("查询不能读取系统登记库！")},
    };
    for (const auto &textAndMessage : cases) {
        const QString &text = textAndMessage.first, &message = textAndMessage.second;
        messages.clear();
        bool focused = false;
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            pumpEvents();
            QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("txtName")), QStringLiteral("Hostile"));
            auto *sql = form->findChild<QPlainTextEdit *>(QStringLiteral("txtSql"));
            sql->setFocus();
            QTest::keyClicks(sql, text);
            // The focus is moved away from the text before saving, so finding it there afterwards
            // proves that the refusal put it back.
            form->findChild<QLineEdit *>(QStringLiteral("txtName"))->setFocus();
            form->findChild<QToolButton *>(QStringLiteral("suibtSave"))->click();
            pumpEvents();
            focused = sql->hasFocus();
            if (form->isVisible())
                core::CloseForm(form);
            return 0;
        });
        list->bAdd->trigger();
        pumpEvents();
        // (then the close asks about the unsaved report)
        EXPECT_EQ(messages.texts().value(0), message) << text.toStdString();
        EXPECT_TRUE(focused) << text.toStdString();
        EXPECT_EQ(rows("XTSqlData", "1=1"), stored) << text.toStdString();
        EXPECT_EQ(rows("JHOrder", "1=1"), 3) << text.toStdString();
    }
    messages.clear();
    // The same list then takes a good text, which shows that the refusals above come from the
    // texts and leave the list usable.
    defineReport(list, QStringLiteral("采购订单"), QStringLiteral("SELECT OrderNo, Amount FROM JHOrder WHERE %s"), QStringLiteral("Amount"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    EXPECT_EQ(rows("XTSqlData", "1=1"), stored + 1);
}

// A read's own failure (its time limit, a reader the server keeps out) is told as it is when the
// editor builds a report's columns and when the report runs; only a text the engine cannot compile
// is a syntax error.
TEST_P(UserReports, AReadsOwnFailureIsToldAsItIs)
{
    const bool server = engine() == test::Engine::PostgreSQL;
    auto *list = openList();
    ASSERT_NE(list, nullptr);
    defineReport(list, QStringLiteral("采购订单"), QStringLiteral("SELECT OrderNo, Amount FROM JHOrder WHERE %s"), QStringLiteral("Amount"));
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    core::BuildCustomReportMenu(*menu);
    // With no earlier report of this kind the first one defined gets the key SQLDE1.
    QAction *item = reportItem(QStringLiteral("SQLDE1"));
    ASSERT_NE(item, nullptr);
    // What building the columns of a text said, through the editor.
    const auto columnsOf = [&](const QString &text) {
        QString said;
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            pumpEvents();
            form->findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("试验"));
            form->findChild<QPlainTextEdit *>(QStringLiteral("txtSql"))->setPlainText(text);
            messages.clear();
            form->findChild<QPushButton *>(QStringLiteral("btColumns"))->click();
            pumpEvents();
            said = messages.texts().join(QLatin1Char('|'));
            messages.clear();
            core::CloseForm(form);
            EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("基本资料未保存,是否要退出吗？")});
            return 0;
        });
        list->bAdd->trigger();
        pumpEvents();
        return said;
    };
    // What running the saved report from the menu said.
    const auto reportSaid = [&] {
        // An empty result means that the report opened without a word. The form is closed again
        // each time, so that the next call opens the report anew and reads its text again.
        messages.clear();
        item->trigger();
        pumpEvents();
        const QString said = messages.texts().join(QLatin1Char('|'));
        if (QWidget *report = core::FindFormHandleByHint(QStringLiteral("SQLDE1")))
            core::CloseForm(report);
        pumpEvents();
        return said;
    };
    EXPECT_EQ(columnsOf(QStringLiteral("SELECT NoSuchColumn FROM JHOrder WHERE %s")), QStringLiteral("SQL语句有语法错!"));
    Connection &c = db();
    const int previous = c.guardTimeoutMs();
    c.setGuardTimeoutMs(300);
    // The recursion has no end condition, so only the time limit can stop it. The text itself is
    // valid, and the answer must therefore be the time-out and not a syntax error.
    EXPECT_EQ(columnsOf(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n) "
                                       "SELECT OrderNo FROM JHOrder WHERE %s OR (SELECT count(*) FROM n) > 0")),
              QStringLiteral("查询超时，已停止！"));
    c.setGuardTimeoutMs(previous);
    EXPECT_EQ(reportSaid(), QString());
    if (server) {
        // The reader is kept out only while this object lives. Both ways of reading, through the
        // editor and from the menu, must name the connection failure within the block, and the
        // report must open silently again after it.
        const tavro::test::ReaderKeptOut keptOut(c);
        for (const QString &said : {columnsOf(QStringLiteral("SELECT OrderNo FROM JHOrder WHERE %s")), reportSaid()})
            EXPECT_TRUE(said.startsWith(QStringLiteral("无法以只读角色连接服务器："))) << said.toStdString();
    }
    EXPECT_EQ(reportSaid(), QString());
}

// A save that fails inside its transaction says why, in the report editor's words, writes
// nothing and leaves the editor open on the typed report.
TEST_P(UserReports, AReportThatFailsToSaveSaysWhyAndWritesNothing)
{
    auto *list = openList();
    ASSERT_NE(list, nullptr);
    const int stored = rows("XTSqlData", "1=1");
    const int modules = rows("XTModule", "1=1");
    bool stayedOpen = false;
    core::ScopedModalRunner runner([&](QWidget *form) {
        form->show();
        pumpEvents();
        form->findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("采购订单"));
        form->findChild<QPlainTextEdit *>(QStringLiteral("txtSql"))->setPlainText(QStringLiteral("SELECT OrderNo, Amount FROM JHOrder WHERE %s"));
        // The columns are built before the fault is set up, so that the failure can only come from
        // the save.
        form->findChild<QPushButton *>(QStringLiteral("btColumns"))->click();
        messages.clear();
        // The server fails the first write of the save.
        Connection &c = db();
        // The hook throws only inside a transaction, so whatever the save reads before it opens
        // one still works. It is static and would go on affecting statements after this test,
        // which is why it is removed straight after the click.
        Connection::setStatementHook([&c] {
            if (c.inTransaction())
                throw DbError(QStringLiteral("存取数据库错误！"), DbError::Kind::General, QStringLiteral("the server went away"));
        });
        form->findChild<QToolButton *>(QStringLiteral("suibtSave"))->click();
        Connection::setStatementHook({});
        pumpEvents();
        // Read before the form is closed, since afterwards it would be false whatever the save had
        // done.
        stayedOpen = form->isVisible();
        if (form->isVisible())
            core::CloseForm(form);
        return 0;
    });
    list->bAdd->trigger();
    pumpEvents();
    Connection::setStatementHook({});
    // The user sees the error's own text after the editor's prefix. The third argument given to
    // DbError, the detail in the engine's words, does not appear.
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("保存失败,原因：存取数据库错误！"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(rows("XTSqlData", "1=1"), stored);
    EXPECT_EQ(rows("XTModule", "1=1"), modules);
    EXPECT_EQ(rows("XTSqlField", "DataNo LIKE 'SQLDE%'"), 0);
}

TEST_P(UserReports, DefinedRunByAPlainOperatorFromTheMenuThenDeletedWithAllItOwns)
{
    auto *list = openList();
    ASSERT_NE(list, nullptr);
    defineReport(list, QStringLiteral("本月采购订单"),
                 QStringLiteral("SELECT OrderNo, OrderDate, Amount FROM JHOrder WHERE %s ORDER BY OrderNo"), QStringLiteral("Amount"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Name FROM XTSqlData WHERE DataNo='SQLDE1' AND DataType='自定义报表'")).toString(),
              QStringLiteral("本月采购订单"));
    // Reading in SerialNo order makes row 2 the third column of the SELECT, Amount. The name is
    // compared in lower case because PostgreSQL folds unquoted names.
    const Dataset columns = db().query(QStringLiteral("SELECT SerialNo, SqFieldName, SumFlag, ReadFlag, VisibleFlag, CClientName "
                                                      "FROM XTSqlField WHERE DataNo='SQLDE1' ORDER BY SerialNo"));
    ASSERT_EQ(columns.rowCount(), 3);
    EXPECT_EQ(columns.value(2, QStringLiteral("SqFieldName")).toString().toLower(), QStringLiteral("amount"));
    EXPECT_EQ(columns.value(2, QStringLiteral("SumFlag")).toInt(), 1);
    EXPECT_EQ(columns.value(0, QStringLiteral("ReadFlag")).toInt(), 1);
    // The grant to the plain operator further down names this id literally, so a change in
    // numbering shows here first.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo='SQLDE1' AND GroupNo='2019'")).toString(),
              QStringLiteral("20191"));
    // A date field with its default range makes it a date report.
    messages.clear();
    addSimpleField(list, QStringLiteral("本月采购订单"), QStringLiteral("OrderDate"), 12, QStringLiteral("开始日期"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT dtMemo FROM XTJDQry WHERE ModuleId='SQLDE1' AND DateFlag=1")).toString(),
              QStringLiteral("本月"));
    addAdvancedField(list, QStringLiteral("本月采购订单"), QStringLiteral("OrderNo"), QStringLiteral("单据编号"));
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("保存成功"), QStringLiteral("保存成功")}));
    ASSERT_EQ(rows("XTFCondition", "ModuleNo='SQLDE1'"), 1);

    // A plain operator granted the report opens it from the menu: this month's orders, summed.
    logIn("01", "op1", "张三");
    // The right is tied to the module id 20191 and not to the key SQLDE1. It is granted before the
    // menu is built, with the operator already logged in.
    db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', '20191', '01')"));
    core::BuildCustomReportMenu(*menu);
    QAction *item = reportItem(QStringLiteral("SQLDE1"));
    ASSERT_NE(item, nullptr);
    messages.clear();
    item->trigger();
    pumpEvents();
    auto *report = dynamic_cast<core::TfrmRootReport *>(core::FindFormHandleByHint(QStringLiteral("SQLDE1")));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(report->windowTitle(), QStringLiteral("本月采购订单"));
    // JD01 and JD02: the date field's default range 本月 leaves out JD03 although the text itself
    // has no date condition.
    EXPECT_EQ(report->dtsReport.rowCount(), 2);
    // The footer: the first visible column, then the summed one (the engine may fold the names).
    EXPECT_EQ(report->SumFieldsList().join(QLatin1Char(',')).toLower(), QStringLiteral("orderno,amount"));
    EXPECT_EQ(report->QueryExplain(), QStringLiteral("【 时间段:本月 】"));
    core::CloseForm(report);
    pumpEvents();

    // Changed since into a text the guard stops: opening it says so once, naming what was refused.
    const QString stored = db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLDE1'")).toString();
    const int orders = rows("JHOrder", "1=1");
    // Written straight to the table because the editor would refuse to save such a text. The menu
    // is not rebuilt, so the message shows that the text is read when the report opens and is
    // checked again then.
    db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql='DELETE FROM JHOrder WHERE %s' WHERE DataNo='SQLDE1'"));
    messages.clear();
    item->trigger();
    pumpEvents();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("只能运行查询语句！")});
    EXPECT_EQ(rows("JHOrder", "1=1"), orders);
    if (QWidget *refused = core::FindFormHandleByHint(QStringLiteral("SQLDE1")))
        core::CloseForm(refused);
    pumpEvents();
    // The good text is put back before the deletion, so that the list deletes the report as it was
    // defined.
    db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo='SQLDE1'"), Params{stored});

    // The administrator deletes it: text, columns, module row and both kinds of query fields.
    logIn("09", "admin", "管理员");
    list->dtsBaseData.locate(QStringLiteral("DataNo"), QStringLiteral("SQLDE1"));
    // The deletion works on the current row, hence the locate before it. The confirmation is the
    // last message, so nothing more is said once the rows are gone.
    list->bDeleteOrder->trigger();
    pumpEvents();
    EXPECT_EQ(messages.last().text, QStringLiteral("确实要删除该资料吗？"));
    for (const char *table : {"XTSqlData", "XTSqlField"})
        EXPECT_EQ(rows(table, "DataNo='SQLDE1'"), 0) << table;
    EXPECT_EQ(rows("XTModule", "ModuleNo='SQLDE1'"), 0);
    // The key sits in a differently named column in each table. In XTJDQry the column ModuleId
    // holds the report key SQLDE1 and not the number 20191 that XTModule keeps under the same
    // column name.
    EXPECT_EQ(rows("XTJDQry", "ModuleId='SQLDE1'"), 0);
    EXPECT_EQ(rows("XTFCondition", "ModuleNo='SQLDE1'"), 0);
    EXPECT_TRUE(list->dtsBaseData.isEmpty());
}

TEST_P(UserReports, APlainOperatorCannotOpenTheDefinitions)
{
    logIn("01", "op1", "张三");
    // The click itself succeeds, because the menu entry exists for this user too; the refusal
    // comes when the form would open.
    EXPECT_TRUE(menu->click(QStringLiteral("N200")));
    pumpEvents();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("对不起，只有系统管理员才拥有此权限！")});
    EXPECT_EQ(host->findMdiForm(QStringLiteral("frmUDeReport")), nullptr);
}

TEST_P(UserReports, ANinthSimpleFieldIsRefusedAndLastMonthOpensOnThePreviousMonth)
{
    auto *list = openList();
    ASSERT_NE(list, nullptr);
    defineReport(list, QStringLiteral("上月订单"), QStringLiteral("SELECT OrderNo, OrderDate, Amount FROM JHOrder WHERE %s"),
                 QStringLiteral("Amount"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    // Eight rows are written directly to reach the limit, so that the one added through the list
    // is the ninth. Their DateFlag is 0, which leaves the report without a default period for now.
    for (int i = 1; i <= 8; ++i)
        db().exec(QStringLiteral("INSERT INTO XTJDQry (QryId, ModuleId, Helpkeyword, FileName, tag, DateFlag) VALUES (?, 'SQLDE1', ?, 'OrderNo', 23, 0)"),
                  Params{QStringLiteral("Q%1").arg(i), QStringLiteral("编号%1").arg(i)});
    messages.clear();
    addSimpleField(list, QStringLiteral("上月订单"), QStringLiteral("OrderNo"), 0, QStringLiteral("第九"));
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_EQ(messages.texts().first(), QStringLiteral("每个模块的简单查询不能大于8项！"));
    EXPECT_EQ(rows("XTJDQry", "ModuleId='SQLDE1'"), 8);

    // Seven of the eight boxes fit beside the dates, and the panel is the tall one.
    db().exec(QStringLiteral("INSERT INTO XTJDQry (QryId, ModuleId, Helpkeyword, FileName, tag, DateFlag, dtMemo) "
                             "VALUES ('Q9', 'SQLDE1', '开始日期', 'OrderDate', 31, 1, '上月')"));
    core::BuildCustomReportMenu(*menu);
    reportItem(QStringLiteral("SQLDE1"))->trigger();
    pumpEvents();
    auto *report = dynamic_cast<core::TfrmRootReport *>(core::FindFormHandleByHint(QStringLiteral("SQLDE1")));
    ASSERT_NE(report, nullptr);
    // The default period 上月 leaves only JD03 of the three orders. The date row was written past
    // the limit of eight that the list keeps, so nine rows now belong to the report.
    EXPECT_EQ(report->dtsReport.rowCount(), 1);
    EXPECT_EQ(report->dtsReport.text(QStringLiteral("OrderNo")), QStringLiteral("JD03"));
    EXPECT_NE(report->findChild<QLineEdit *>(QStringLiteral("suiEdt7")), nullptr);
    EXPECT_EQ(report->findChild<QLineEdit *>(QStringLiteral("suiEdt8")), nullptr);
    EXPECT_EQ(report->pnlSimpleQuery->height(), 81);
    // A picker button stands beside a box only when its field asks for one.
    db().exec(QStringLiteral("UPDATE XTJDQry SET HelpContext=2, btFlag=CASE WHEN QryId='Q1' THEN 1 ELSE 0 END WHERE QryId IN ('Q1','Q2')"));
    // The report has to be closed and opened again for the changed rows to show in its boxes and
    // buttons.
    core::CloseForm(report);
    pumpEvents();
    reportItem(QStringLiteral("SQLDE1"))->trigger();
    pumpEvents();
    report = dynamic_cast<core::TfrmRootReport *>(core::FindFormHandleByHint(QStringLiteral("SQLDE1")));
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->findChild<QWidget *>(QStringLiteral("suiEdt1Button"))->isHidden());
    EXPECT_TRUE(report->findChild<QWidget *>(QStringLiteral("suiEdt2Button"))->isHidden());
}

TEST_P(UserReports, AdvancedFieldsOfferTheValueKindsOfTheirDataType)
{
    auto *list = openList();
    ASSERT_NE(list, nullptr);
    defineReport(list, QStringLiteral("订单"), QStringLiteral("SELECT OrderNo, Amount FROM JHOrder WHERE %s"), QStringLiteral("Amount"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    list->findChild<QToolButton *>(QStringLiteral("suitbSave"))->click();
    pumpEvents();
    auto *fields = dynamic_cast<core::TfrmRootBaseInfo *>(host->findMdiForm(QStringLiteral("frmXTFConditionInfo")));
    ASSERT_NE(fields, nullptr);
    auto *tree = fields->findChild<QTreeWidget *>(QStringLiteral("suitreeGoodsType"));
    // Adding with the root chosen is refused.
    tree->setCurrentItem(tree->topLevelItem(0));
    messages.clear();
    fields->bAdd->trigger();
    pumpEvents();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请在右侧中选择新增高级查询的模块！")});

    tree->setCurrentItem(tree->findItems(QStringLiteral("订单"), Qt::MatchExactly | Qt::MatchRecursive).value(0));
    core::ScopedModalRunner runner([&](QWidget *form) {
        form->show();
        pumpEvents();
        auto *type = form->findChild<QComboBox *>(QStringLiteral("cmbDataType"));
        auto *kinds = form->findChild<QComboBox *>(QStringLiteral("cmbTypeValue"));
        auto *module = form->findChild<QLineEdit *>(QStringLiteral("edtModuleNo"));
        EXPECT_EQ(module->text(), QStringLiteral("SQLDE1"));
        EXPECT_FALSE(module->isEnabled());
        // The offered kinds depend on the data type: type 4 has six and type 3 only the date
        // choice. Counting after each change proves that the list is replaced and not added to.
        type->setCurrentIndex(type->findData(4));
        EXPECT_EQ(kinds->count(), 6);
        type->setCurrentIndex(type->findData(3));
        EXPECT_EQ(kinds->count(), 1);
        EXPECT_EQ(kinds->itemText(0), QStringLiteral("日期选择"));
        kinds->setCurrentIndex(0);
        // F12 where the user's keys go: the editor's focused box.
        auto *name = form->findChild<QLineEdit *>(QStringLiteral("edtFieldsName"));
        form->activateWindow();
        name->setFocus();
        pumpEvents();
        QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
        QWidget *focus = QApplication::focusWidget();
        // The key goes to the focused widget when that lies inside the editor and otherwise to the
        // editor itself, so the test also works where the window did not become active and the
        // focus is elsewhere or null.
        QCoreApplication::sendEvent(focus && form->isAncestorOf(focus) ? focus : form, &f12);
        EXPECT_TRUE(module->isEnabled());
        form->findChild<QLineEdit *>(QStringLiteral("edtFieldsName"))->setText(QStringLiteral("OrderDate"));
        form->findChild<QLineEdit *>(QStringLiteral("edtCFieldName"))->setText(QStringLiteral("日期"));
        return saveAndClose(form);
    });
    fields->bAdd->trigger();
    pumpEvents();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("保存成功"));
    const Dataset row = db().query(QStringLiteral("SELECT FieldsName, CFieldName, DataType, TypeValue FROM XTFCondition WHERE ModuleNo='SQLDE1'"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.toInt(QStringLiteral("DataType")), 3);
    // The first entry was chosen, position 0, yet 2 is stored: the column keeps the kind's own
    // value and not its place in the box.
    EXPECT_EQ(row.toInt(QStringLiteral("TypeValue")), 2);
}

// Google Test runs a TEST_P only once its suite is instantiated. The tests ask engine() where the
// engines differ in texts or wording.
TAVRO_INSTANTIATE_ENGINES(UserReports);

} // namespace
