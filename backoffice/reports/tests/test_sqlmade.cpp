// The module SQL store editor, opened from its menu command by the administrator: listing and
// search by category, columns built from a text, save resetting users' column settings, delete.
#include "coretestsupport.h"
#include "mainwindowfixture.h"
#include "sqleditorkeys.h"
#include "typing.h"

#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootreport.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/reports/registerforms.h"
#include "tavro/widgets/datagrid.h"

#include "tavro/test/readerfaults.h"
#include "userreports/userreport.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace tavro;
using coretest::pumpEvents;

namespace {

class SqlMade : public coretest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (IsSkipped())
            return;
        loadShippedSet();
        exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES (?,?,?,'',?)",
             {{"09", "admin", "管理员", 1}, {"01", "op1", "张三", 0}});
        logIn("09", "admin", "管理员");
        reports::registerForms(core::formRegistry());
        openMainWindow();
    }

    void logIn(const char *no, const char *code, const char *name)
    {
        core::LoginState &l = core::Login();
        l.CurrentUserNo = QString::fromUtf8(no);
        l.CurrentUserCode = QString::fromUtf8(code);
        l.CurrentUserName = QString::fromUtf8(name);
    }

    // Opens the editor from the menu and runs work on it while it is shown.
    void withEditor(const std::function<void(QWidget *)> &work)
    {
        bool shown = false;
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            pumpEvents();
            if (form->isVisible()) {
                shown = true;
                work(form);
            }
            if (form->isVisible())
                core::CloseForm(form);
            return 0;
        });
        EXPECT_TRUE(menu->click(QStringLiteral("SQL1")));
        pumpEvents();
        if (!shown)
            work(nullptr);
    }

    static QStringList keys(QWidget *form) { return coretest::SqlEditorKeys(form).keys(); }

    template <class W> static W *child(QWidget *form, const char *name) { return form->findChild<W *>(QString::fromLatin1(name)); }
};

TEST_P(SqlMade, ListsSearchesBuildsColumnsSavesAndDeletes)
{
    withEditor([&](QWidget *form) {
        ASSERT_NE(form, nullptr);
        child<QComboBox>(form, "cmbType")->setCurrentText(QStringLiteral("基本资料"));
        EXPECT_TRUE(keys(form).contains(QStringLiteral("SQLUser")));
        child<QLineEdit>(form, "suiEdit1")->setText(QStringLiteral("UDeRe"));
        child<QPushButton>(form, "suiButton6")->click();
        EXPECT_EQ(keys(form), QStringList{QStringLiteral("SQLUDeReport")});
        // % and _ are searched as typed; an over-long text gets the program's message.
        child<QLineEdit>(form, "suiEdit1")->setText(QStringLiteral("SQLU_eReport"));
        child<QPushButton>(form, "suiButton6")->click();
        EXPECT_EQ(keys(form), QStringList{});
        messages.clear();
        child<QLineEdit>(form, "suiEdit1")->setText(QString(50000, QLatin1Char('x')));
        child<QPushButton>(form, "suiButton6")->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("查询内容不能超过1000个字符！")});
        messages.clear();

        // A new text: its columns come from its result.
        child<QPushButton>(form, "suiButton1")->click();
        child<QLineEdit>(form, "txtViewID")->setText(QStringLiteral("SQLMyList"));
        child<QLineEdit>(form, "txtName")->setText(QStringLiteral("我的列表"));
        auto *sql = child<QPlainTextEdit>(form, "txtSql");
        const auto leaveWith = [&](const QString &text) {
            sql->setFocus();
            pumpEvents();
            sql->setPlainText(text);
            child<QLineEdit>(form, "txtName")->setFocus();
            pumpEvents();
        };
        leaveWith(QStringLiteral("SELECT UserCode, UserName FROM JBUser"));
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("是否自动生成明细？")});
        const Dataset &columns = *child<DataGrid>(form, "dbgDetail")->dataset();
        ASSERT_EQ(columns.rowCount(), 2);
        // A text with its own condition cannot be analysed: nothing changes.
        messages.clear();
        leaveWith(QStringLiteral("SELECT UserCode FROM JBUser WHERE %s"));
        EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("是否自动生成明细？"), QStringLiteral("SQL语句有语法错!")}));
        EXPECT_EQ(columns.rowCount(), 2);
        // A text that writes is no SELECT to analyse either: the guard says so in its words.
        messages.clear();
        leaveWith(QStringLiteral("DELETE FROM JBUser"));
        EXPECT_EQ(messages.texts().last(), QStringLiteral("只能运行查询语句！"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBUser")).toInt(), 2);
        // A read that fails for a reason of its own says what happened, not that the text is faulty.
        if (engine() == test::Engine::PostgreSQL) {
            const tavro::test::ReaderKeptOut keptOut(db());
            messages.clear();
            leaveWith(QStringLiteral("SELECT UserCode, UserName, UserNo FROM JBUser"));
            EXPECT_TRUE(messages.texts().last().startsWith(QStringLiteral("无法以只读角色连接服务器："))) << messages.texts().last().toStdString();
            EXPECT_EQ(columns.rowCount(), 2);
        }
        messages.clear();
        leaveWith(QStringLiteral("DELETE FROM JBUser"));
        EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("是否自动生成明细？"), QStringLiteral("只能运行查询语句！")}));

        // Nor is it kept: every window runs the text under the read-only guard, and the save
        // refuses what the guard would, in its words, writing nothing.
        messages.clear();
        child<QPushButton>(form, "suiButton4")->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("只能运行查询语句！")});
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XTSqlData WHERE DataNo='SQLMyList'")).toInt(), 0);
        EXPECT_TRUE(sql->hasFocus());
        const bool server = engine() == test::Engine::PostgreSQL;
        const QList<QPair<QString, QString>> refused{
            {QStringLiteral("SELECT UserCode FROM NoSuchTable WHERE %s"), QStringLiteral("SQL语句有语法错!")},
            {QStringLiteral("WITH d AS (DELETE FROM JBUser RETURNING UserNo) SELECT * FROM d"),
             server ? QStringLiteral("查询只能读取数据，不能修改！") : QStringLiteral("SQL语句有语法错!")},
            {server ? QStringLiteral("SELECT pg_advisory_lock(7) AS l") : QStringLiteral("SELECT load_extension('x') AS l"),
             server ? QStringLiteral("查询不能调用函数pg_advisory_lock！") : QStringLiteral("查询不能调用函数load_extension！")},
        };
        for (const auto &textAndMessage : refused) {
            const QString &text = textAndMessage.first, &message = textAndMessage.second;
            sql->setPlainText(text);
            messages.clear();
            child<QPushButton>(form, "suiButton4")->click();
            EXPECT_EQ(messages.texts(), QStringList{message}) << text.toStdString();
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XTSqlData WHERE DataNo='SQLMyList'")).toInt(), 0) << text.toStdString();
        }
        sql->setPlainText(QStringLiteral("SELECT UserCode, UserName FROM JBUser WHERE %s"));
        messages.clear();
        child<QPushButton>(form, "suiButton4")->click();
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLMyList'")).toString(),
                  QStringLiteral("SELECT UserCode, UserName FROM JBUser WHERE %s"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XTSqlField WHERE DataNo='SQLMyList' AND CClientName=SqCFieldName "
                                             "AND ClientVisibleFlag=1")).toInt(),
                  2);

        // Deleted at once, with its columns.
        ASSERT_TRUE(const_cast<Dataset &>(*child<DataGrid>(form, "dbgList")->dataset()).locate(QStringLiteral("DataNo"), QStringLiteral("SQLMyList")));
        child<QPushButton>(form, "suiButton2")->click();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XTSqlData WHERE DataNo='SQLMyList'")).toInt(), 0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XTSqlField WHERE DataNo='SQLMyList'")).toInt(), 0);
    });
}

TEST_P(SqlMade, APlainOperatorIsRefused)
{
    logIn("01", "op1", "张三");
    withEditor([&](QWidget *form) { EXPECT_EQ(form, nullptr); });
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("对不起，只有系统管理员才拥有此权限！")});
}

// What people type after a text: a note, a ';' and a note after it on the same line or the next,
// a block comment, a doubled ';'; each note with and without a colon (a colon before a digit once
// made the embedded engine read the note as a value and pass the text by accident).
const char *const kEndings[] = {"\n-- 2026-12-17 14:30 改：加条码", "\n/* 改：加条码 */", ";", ";;", "; -- 改：加条码", "; -- 14:30 改",
                                ";\n-- 改：加条码\n", ";\n-- 2026-12-17 14:30 改：加条码\n", "; /* 改 */", "; /* 14:30 改 */", ";; -- 14:30"};

// A change note, a ';', both or a block comment at the end of a text is kept as typed: every
// window that wraps the text reads it alike. A text that runs alone but not as its users wrap it
// (the goods editor reads its row by the key column GoodsNo) is refused as it is saved, and a
// comment left open is what the engine makes of it.
TEST_P(SqlMade, AClosingNoteIsKeptAndATextItsUsersCannotWrapIsRefused)
{
    const QString shipped = db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLGoodsEdit'")).toString();
    ASSERT_FALSE(shipped.isEmpty());
    const auto stored = [&] { return db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLGoodsEdit'")).toString(); };
    withEditor([&](QWidget *form) {
        ASSERT_NE(form, nullptr);
        coretest::SqlEditorKeys editor(form);
        ASSERT_EQ(editor.search(QStringLiteral("基本资料"), QStringLiteral("SQLGoodsEdit")), QStringList{QStringLiteral("SQLGoodsEdit")});
        auto *sql = editor.text();
        const auto save = [&](const QString &text) {
            sql->setPlainText(text);
            messages.clear();
            child<QPushButton>(form, "suiButton4")->click();
            pumpEvents();
            return messages.texts();
        };
        // The ending typed after the text, then 保 存; the offer to build the columns is declined.
        for (const char *ending : kEndings) {
            sql->setPlainText(shipped);
            editor.typeAtEnd(QString::fromUtf8(ending));
            messages.clear();
            editor.save(messages);
            EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("是否自动生成明细？")}) << ending;
            EXPECT_EQ(stored(), shipped + QString::fromUtf8(ending)) << ending;
        }
        const QString before = stored();
        EXPECT_EQ(save(QStringLiteral("SELECT a.GoodsCode, a.GoodsName FROM JBGoods a WHERE %s -- 不要GoodsNo")),
                  QStringList{QStringLiteral("SQL语句不能作为子查询使用，修改、新增资料或统计数量时会出错！")});
        EXPECT_EQ(stored(), before);
        const bool server = engine() == test::Engine::PostgreSQL;
        const QString open = shipped + QStringLiteral("\n/* 改：加条码");
        EXPECT_EQ(save(open), server ? QStringList{QStringLiteral("SQL语句有语法错!")} : QStringList{});
        EXPECT_EQ(stored(), server ? before : open);
        messages.clear();
        if (server)
            messages.answers << QMessageBox::Yes;
    });
    // The editor closed with the text still in hand offers no columns (the text was not left); a
    // text left unsaved (refused on the server) is dropped only by 是 to the closing's question.
    EXPECT_EQ(messages.texts(), engine() == test::Engine::PostgreSQL ? QStringList{QStringLiteral("数据没有保存，确实要退出吗？")} : QStringList{});
}

// A text changed and left for another row of the list is saved by the next 保 存 with the row
// shown, so it passes the same guard with its own key column: refused, it is shown again and
// nothing is stored; mended, it is stored.
TEST_P(SqlMade, ATextLeftForAnotherRowPassesTheGuardWhenSaved)
{
    const QString shipped = db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLGoodsEdit'")).toString();
    const auto stored = [&] { return db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLGoodsEdit'")).toString(); };
    withEditor([&](QWidget *form) {
        ASSERT_NE(form, nullptr);
        coretest::SqlEditorKeys editor(form);
        const QStringList listed = editor.search(QStringLiteral("基本资料"), QStringLiteral("SQLGoods"));
        const qsizetype at = listed.indexOf(QStringLiteral("SQLGoodsEdit"));
        ASSERT_GE(at, 0);
        ASSERT_GT(listed.size(), 1);
        const int other = at == 0 ? 1 : 0;
        auto *list = child<DataGrid>(form, "dbgList");
        const auto clickRow = [&](int row) {
            QAbstractItemView *view = list->view();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
            pumpEvents();
        };
        clickRow(int(at));
        ASSERT_EQ(editor.text()->toPlainText(), shipped);
        editor.typeInstead(QStringLiteral("SELECT a.GoodsCode, a.GoodsName FROM JBGoods a WHERE %s"));
        messages.clear();
        messages.answers << QMessageBox::No;
        clickRow(other);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("是否自动生成明细？")});
        messages.clear();
        QTest::mouseClick(child<QPushButton>(form, "suiButton4"), Qt::LeftButton);
        pumpEvents();
        EXPECT_EQ(messages.texts(), QStringList{reports::kSubQueryFault});
        EXPECT_EQ(stored(), shipped);
        EXPECT_EQ(list->dataset()->recNo(), at);
        EXPECT_EQ(editor.text()->toPlainText(), QStringLiteral("SELECT a.GoodsCode, a.GoodsName FROM JBGoods a WHERE %s"));

        const QString mended = shipped + QStringLiteral("\n-- 改");
        editor.typeInstead(mended);
        messages.clear();
        editor.save(messages);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("是否自动生成明细？")});
        EXPECT_EQ(stored(), mended);
        messages.clear();
    });
    // Nothing is left unsaved to ask about as the editor closes.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

// No editor reads a report's row by its key column, so a report text whose key column stands twice
// or is named in quotes is kept (on the server a derived table cannot be read by such a column),
// and its report reads it through its menu command.
TEST_P(SqlMade, AReportTextIsNotCheckedByItsKeyColumn)
{
    const auto stored = [&] { return db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLExpenseTotal'")).toString(); };
    const QString shipped = stored();
    const QString firstLine = QStringLiteral("SELECT ExpenseCode, ExpenseName, SUM(Amount) AS Amount, COUNT(*) AS LineCount");
    ASSERT_TRUE(shipped.startsWith(firstLine));
    for (const char *line : {"SELECT ExpenseCode, ExpenseCode AS ExpenseCode, ExpenseName, SUM(Amount) AS Amount, COUNT(*) AS LineCount",
                             "SELECT ExpenseCode AS \"ExpenseCode\", ExpenseName, SUM(Amount) AS Amount, COUNT(*) AS LineCount"}) {
        SCOPED_TRACE(line);
        withEditor([&](QWidget *form) {
            ASSERT_NE(form, nullptr);
            coretest::SqlEditorKeys editor(form);
            ASSERT_EQ(editor.search(QStringLiteral("报表"), QStringLiteral("SQLExpenseTotal")), QStringList{QStringLiteral("SQLExpenseTotal")});
            editor.typeInstead(QString::fromUtf8(line) + shipped.mid(firstLine.size()));
            messages.clear();
            editor.save(messages);
            EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("是否自动生成明细？")});
        });
        EXPECT_EQ(stored(), QString::fromUtf8(line) + shipped.mid(firstLine.size()));
        messages.clear();
        const qsizetype before = area->subWindowList().size();
        ASSERT_TRUE(menu->click(QStringLiteral("N4")));
        pumpEvents();
        ASSERT_EQ(area->subWindowList().size(), before + 1);
        auto *report = qobject_cast<core::TfrmRootReport *>(area->subWindowList().constLast()->widget());
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(report->dtsReport.fieldNames().contains(QStringLiteral("ExpenseName"), Qt::CaseInsensitive));
        core::CloseForm(report);
        pumpEvents();
    }
}

// Every text the program ships, with each ending after it, passes the check its save makes with
// its key column (the check refuses only what the text's users could not read), and reads as a
// document window or a picker reads it (" where " added to a text without "%s") just as the text
// does without the ending. A report text is checked without a key column: no editor reads it.
TEST_P(SqlMade, EveryShippedTextWithAnyEndingPassesTheSaveCheckAndReadsAsShipped)
{
    const Dataset texts = db().query(QStringLiteral(
        "SELECT d.DataNo, d.DataSql, CASE WHEN d.DataType='报表' THEN NULL ELSE "
        "(SELECT MIN(f.SqFieldName) FROM XTSqlField f WHERE f.DataNo=d.DataNo AND f.KeyFlag=1) END AS KeyColumn "
        "FROM XTSqlData d ORDER BY d.DataNo"));
    ASSERT_GT(texts.rowCount(), 300);
    const sql::Dialect dialect = db().driver().dialect();
    // The columns of a read, or the fault that stopped it.
    const auto read = [&](const QString &text) {
        try {
            return db().queryGuarded(sql::underCondition(text, QStringLiteral("1=2"), sql::NoSlot::AddWhere, dialect).text).fieldNames().join(QLatin1Char(','));
        } catch (const DbError &) {
            return QStringLiteral("(fault)");
        }
    };
    for (int r = 0; r < texts.rowCount(); ++r) {
        const QString key = texts.value(r, 0).toString(), shipped = texts.value(r, 1).toString();
        const QString asShipped = read(shipped);
        for (const char *ending : kEndings) {
            const QString text = shipped + QString::fromUtf8(ending);
            const std::string where = key.toStdString() + " + " + ending;
            const QString fault = reports::StoredSqlTextFault(db(), text, texts.value(r, 2).toString());
            EXPECT_TRUE(fault.isEmpty()) << where << ": " << fault.toStdString();
            EXPECT_EQ(read(text), asShipped) << where;
        }
    }
}

TAVRO_INSTANTIATE_ENGINES(SqlMade);

} // namespace
