/*
 * Drives the notice and memo lists and their editors as an operator would, then checks the tables
 * FZAffiche and FZMemory, the messages shown and the rows of the open list. A typical test logs
 * in, opens a list, hands runModal a handler and only then starts the command that opens the
 * editor; the handler does its typing and saving while that command is still running, so it has to
 * be in place first. Login, database and messages are shared by all steps of a test, and messages
 * pile up until they are cleared.
 */
#include "baseinfofixture.h"
#include "mainwindowfixture.h"
#include "typing.h"

#include "forms/notices.h"
#include "tavro/core/condition.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/recovery.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/guard.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace tavro;
using namespace tavro::core;
using coretest::pumpEvents;

namespace {

// Seeds rows directly in the tables, past the forms, so a test can choose the number and the name
// of an author independently of who is logged in.
class NoticesTest : public coretest::BaseInfoFixture {
protected:
    void SetUp() override
    {
        BaseInfoFixture::SetUp();
        // After a skip in the base set-up the inserts and grants below must not run.
        if (IsSkipped())
            return;
        // A second operator named like op1 (张三), and both may use the two lists (shipped modules).
        insert("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES (?,?,?,?,?)",
               {{"03", "op3", "张三", "", 0}});
        // The operators get the same rights on both lists, so a refusal in the author test comes
        // from authorship and not from a missing right.
        for (const char *user : {"01", "03", "011"}) {
            grant(QString::fromLatin1(user), QStringLiteral("190001"), {"01", "02", "03", "04"});
            grant(QString::fromLatin1(user), QStringLiteral("190002"), {"01", "02", "03", "04"});
        }
    }
    // Static, so that its address fits the plain function pointer in the cases of the author test.
    static void loginOp3() { loginAs(QStringLiteral("03"), QStringLiteral("op3"), QStringLiteral("张三")); }

    // Callers give the author's number before the name, while the column list has the name first;
    // Params puts them in the order of the columns.
    void addNotice(const QString &no, const QString &manNo, const QString &man, const QString &subject)
    {
        db().exec(QStringLiteral("INSERT INTO FZAffiche (AfficheNo, AfficheDate, AfficheMan, AfficheManNo, AfficheSubject, AfficheContent) "
                                 "VALUES (?, GetDate(), ?, ?, ?, '内容')"),
                  Params{no, man, manNo, subject});
    }
    // As with notices, the number comes before the name here and after it in the table. A flag of
    // 1 marks the memo as done, 0 as still to do.
    void addMemo(const QString &no, const QString &operatorNo, const QString &name, const QString &flag)
    {
        db().exec(QStringLiteral("INSERT INTO FZMemory (FZMemoryNo, Operator, OperatorNo, MemoryDate, ExcutDate, MemoryContent, ExcuteFlag) "
                                 "VALUES (?, ?, ?, GetDate(), GetDate(), '备忘', ?)"),
                  Params{no, name, operatorNo, flag});
    }
    // Reads the key column that the list itself names, so it serves notices and memos alike. The
    // result is sorted, so the tests compare which rows are shown and not their order.
    static QStringList keys(const TfrmRootBaseInfo *list)
    {
        QStringList out;
        for (int r = 0; r < list->dtsBaseData.rowCount(); ++r)
            out << list->dtsBaseData.value(r, list->strBTableKey).toString();
        out.sort();
        return out;
    }
    // Gives an empty dataset if the notice is gone, which the author test takes as proof of a
    // deletion. The result is a snapshot, so a test has to call it again after a change.
    Dataset notice(const QString &no)
    {
        return db().query(QStringLiteral("SELECT * FROM FZAffiche WHERE AfficheNo=?"), Params{no});
    }
};

TEST_P(NoticesTest, NewNoticeIsDatedAndSignedAndEditingKeepsBoth)
{
    loginOp1();
    auto *list = openForm<TfrmAfficheInfo>();
    ASSERT_TRUE(list->isVisible());
    // Both limits come from the server's clock, so a local clock that differs does not matter. Two
    // seconds either way leave room for rounding of the stored time.
    const QDateTime before = GetServerTime().addSecs(-2);
    {
        // Only subject and text are filled in; date, name and number have to come from the
        // program. The braces end this handler before the one for the edit is made.
        auto modal = runModal([&](QWidget *w) {
            auto *editor = static_cast<TfrmAfficheEdit *>(w);
            editor->suidbAfficheSubject->setText(QStringLiteral("盘点通知"));
            editor->suidbAfficheContent->setPlainText(QStringLiteral("周五盘点"));
            editor->suibtSaveClick();
        });
        list->bAddExecute();
    }
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    // The first record saved gets this number; the memo test expects the same for its own table.
    Dataset row = notice(QStringLiteral("1111000001"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.text(QStringLiteral("AfficheMan")), QStringLiteral("张三"));
    EXPECT_EQ(row.text(QStringLiteral("AfficheManNo")), QStringLiteral("01"));
    const QDateTime posted = row.toDateTime(QStringLiteral("AfficheDate"));
    EXPECT_GE(posted, before);
    EXPECT_LE(posted, GetServerTime().addSecs(2));
    // The list follows, and its detail panel shows the current notice.
    ASSERT_EQ(list->dtsBaseData.rowCount(), 1);
    EXPECT_EQ(list->suidbAfficheSubject->text(), QStringLiteral("盘点通知"));
    EXPECT_EQ(list->suidbeAfficheMan->text(), QStringLiteral("张三"));

    // Edited by an administrator: subject changed, date and author as they were.
    loginAdmin();
    {
        // The administrator is not the author, so a save that signed the notice again would put
        // another name and number in the row.
        auto modal = runModal([&](QWidget *w) {
            auto *editor = static_cast<TfrmAfficheEdit *>(w);
            editor->suidbAfficheSubject->setText(QStringLiteral("盘点改期"));
            editor->suibtSaveClick();
        });
        list->bEditExecute();
    }
    row = notice(QStringLiteral("1111000001"));
    EXPECT_EQ(row.text(QStringLiteral("AfficheSubject")), QStringLiteral("盘点改期"));
    EXPECT_EQ(row.text(QStringLiteral("AfficheMan")), QStringLiteral("张三"));
    EXPECT_EQ(row.text(QStringLiteral("AfficheManNo")), QStringLiteral("01"));
    // Compared with the value read before the edit and not with a clock, so the stored date has to
    // be untouched.
    EXPECT_EQ(row.toDateTime(QStringLiteral("AfficheDate")), posted);
}

TEST_P(NoticesTest, OnlyTheAuthorByNumberOrAnAdministratorChangesANotice)
{
    struct Case {
        const char *who;
        void (*login)();
        bool allowed;
    };
    const Case cases[] = {
        {"the author", &RightsFixture::loginOp1, true},
        {"another operator of the same name", &NoticesTest::loginOp3, false},
        {"another operator", &RightsFixture::loginOp11, false},
        {"an administrator", &RightsFixture::loginAdmin, true},
    };
    // This one list stays open through all the logins, so the check has to look at the operator of
    // the moment and not at the one it was opened under.
    auto *list = openForm<TfrmAfficheInfo>();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        // Each case gets a notice of its own, N1 to N4, since an allowed case deletes the one it
        // worked on.
        const QString no = QStringLiteral("N%1").arg(++n);
        addNotice(no, QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("通知"));
        // The row was inserted behind the list's back, so the list has to reload before it can be
        // found. Edit and delete act on the current row, which locate sets.
        list->DataChangedMessage();
        ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("AfficheNo"), no));
        c.login();
        messages.clear();
        int editorsShown = 0;
        {
            // The handler only counts and saves nothing, so the notice is still as inserted when
            // the delete follows.
            auto modal = runModal([&](QWidget *) { ++editorsShown; });
            list->bEditExecute();
        }
        EXPECT_EQ(editorsShown, c.allowed ? 1 : 0);
        list->bDeleteOrderExecute();
        EXPECT_EQ(notice(no).isEmpty(), c.allowed);
        // An allowed operator sees just the delete question, answered with yes as the missing row
        // shows. A refused one gets one message for each command and never reaches the question.
        const QStringList expected = c.allowed ? QStringList{QStringLiteral("确实要删除该资料吗？")}
                                               : QStringList{QStringLiteral("只有公告人本人才可以修改！"),
                                                             QStringLiteral("只有公告人本人才可以删除！")};
        EXPECT_EQ(messages.texts(), expected);
    }
}

TEST_P(NoticesTest, NoticeNeedsSubjectAndTextAndAFailedSaveKeepsTheEditorOpen)
{
    auto *list = openForm<TfrmAfficheInfo>();
    auto modal = runModal([&](QWidget *w) {
        auto *editor = static_cast<TfrmAfficheEdit *>(w);
        // Saving the empty editor reports the subject alone: the checks stop at the first one that
        // fails, and the text is reported only once a subject is there.
        editor->suibtSaveClick();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("公告主题不能为空")});
        editor->suidbAfficheSubject->setText(QStringLiteral("主题"));
        editor->suibtSaveClick();
        // The message about the subject is still in the list, so only the last one is looked at.
        EXPECT_EQ(messages.texts().last(), QStringLiteral("公告内容不能为空"));
        editor->suidbAfficheContent->setPlainText(QStringLiteral("内容"));
        messages.clear();
        // With the table gone, a record that passes the checks fails in the database, which is the
        // only way here to reach the failure message.
        db().exec(QStringLiteral("DROP TABLE FZAffiche"));
        editor->suibtSaveClick();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存失败")});
        EXPECT_EQ(messages.last().caption, QStringLiteral("错误！"));
        EXPECT_TRUE(editor->isVisible());
        // The record is still being edited and not back in Browse, so what was typed is not lost
        // with the failed save.
        EXPECT_NE(editor->dtsBaseInfo.state(), Dataset::State::Browse);
    });
    list->bAddExecute();
}

TEST_P(NoticesTest, MemoListShowsTheOperatorsOwnMemosByNumber)
{
    // The three memos carry the same name, so a filter by name would show all of them to both
    // operators. M1 is done and M3 is not, and both belong in the list of operator 01.
    addMemo(QStringLiteral("M1"), QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("1"));
    addMemo(QStringLiteral("M2"), QStringLiteral("03"), QStringLiteral("张三"), QStringLiteral("0"));
    addMemo(QStringLiteral("M3"), QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("0"));
    loginOp1();
    auto *mine = openForm<TfrmFZMemory>();
    EXPECT_EQ(keys(mine), (QStringList{QStringLiteral("M1"), QStringLiteral("M3")}));
    // Asks whether the button would show if the form did, so the answer does not depend on the
    // form being on screen.
    EXPECT_FALSE(mine->suitbQuery->isVisibleTo(mine));
    loginOp3();
    auto *theirs = openForm<TfrmFZMemory>();
    EXPECT_EQ(keys(theirs), QStringList{QStringLiteral("M2")});
}

TEST_P(NoticesTest, MemoNeedsADueTimeAndBelongsToItsWriter)
{
    loginOp1();
    auto *list = openForm<TfrmFZMemory>();
    // Whole seconds, so the value can be compared for equality after its way through the database.
    const QDateTime due(QDate(2024, 6, 1), QTime(9, 30, 0));
    auto modal = runModal([&](QWidget *w) {
        auto *editor = static_cast<TfrmFZMemoryEdit *>(w);
        EXPECT_FALSE(editor->suichkContinue->isVisibleTo(editor));
        // The memo's own date is filled in from the server, while the due time starts empty and
        // has to be entered.
        EXPECT_EQ(editor->dtMemoryDate->date(), GetServerTime().date());
        editor->suibtSaveClick();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请输入执行时间！")});
        // The refused save wrote nothing, not even a row without a due time.
        EXPECT_EQ(count(db(), QStringLiteral("FZMemory")), 0);
        messages.clear();
        // Date and time are separate inputs but are saved together in ExcutDate, as 2024-06-01
        // 09:30:00 here.
        editor->dtExcutDate->setDate(due.date());
        editor->dtExcutTime->setTime(due.time());
        editor->suidbchkExcut->setChecked(true);
        editor->suibtSaveClick();   // an empty text is allowed
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    });
    list->bAddExecute();
    Dataset memo = db().query(QStringLiteral("SELECT * FROM FZMemory"));
    ASSERT_EQ(memo.rowCount(), 1);
    EXPECT_EQ(memo.text(QStringLiteral("FZMemoryNo")), QStringLiteral("1111000001"));
    EXPECT_EQ(memo.text(QStringLiteral("Operator")), QStringLiteral("张三"));
    EXPECT_EQ(memo.text(QStringLiteral("OperatorNo")), QStringLiteral("01"));
    EXPECT_EQ(memo.toDateTime(QStringLiteral("ExcutDate")), due);
    EXPECT_EQ(memo.text(QStringLiteral("ExcuteFlag")), QStringLiteral("1"));
    EXPECT_EQ(memo.toDateTime(QStringLiteral("MemoryDate")).date(), GetServerTime().date());
    EXPECT_EQ(keys(list), QStringList{QStringLiteral("1111000001")});

    // Unticking the box marks it not done.
    auto edit = runModal([&](QWidget *w) {
        auto *editor = static_cast<TfrmFZMemoryEdit *>(w);
        // The time part of the stored value is split off again when the memo is loaded into the
        // editor.
        EXPECT_EQ(editor->dtExcutTime->time(), due.time());
        editor->suidbchkExcut->setChecked(false);
        editor->suibtSaveClick();
    });
    list->bEditExecute();
    // Needs no condition because the edit changed the one existing memo and added none.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ExcuteFlag FROM FZMemory")).toString(), QStringLiteral("0"));
}

// The due date is typed (with or without dashes) or stepped from today, and what is shown is
// what is saved and read back.
TEST_P(NoticesTest, MemoDueDateIsTypedOrSteppedAndSurvivesSaveAndReload)
{
    loginOp1();
    auto *list = openForm<TfrmFZMemory>();
    // Sends real keys instead of calling setDate, since a date set by code could never be half
    // typed. Backspace removes the selected old text, so an empty argument just leaves the field
    // empty.
    auto typeDue = [](TfrmFZMemoryEdit *editor, const QString &text) {
        editor->dtExcutDate->setFocus();
        editor->dtExcutDate->findChild<QLineEdit *>()->selectAll();
        QTest::keyClick(editor->dtExcutDate, Qt::Key_Backspace);
        QTest::keyClicks(editor->dtExcutDate, text);
    };
    // Reads the text on screen and not the date, because an unfinished entry shows something that
    // is not a date.
    auto dueShown = [](TfrmFZMemoryEdit *editor) { return editor->dtExcutDate->findChild<QLineEdit *>()->text(); };
    {
        auto modal = runModal([&](QWidget *w) {
            auto *editor = static_cast<TfrmFZMemoryEdit *>(w);
            EXPECT_TRUE(dueShown(editor).isEmpty());
            // From an empty field one step up gives today itself, not the day after.
            QTest::keyClick(editor->dtExcutDate, Qt::Key_Up);
            EXPECT_EQ(editor->dtExcutDate->date(), QDate::currentDate());
            typeDue(editor, QStringLiteral("2026-12-31"));
            editor->dtExcutTime->setTime(QTime(14, 0));
            // Any other date input left half typed is refused too.
            editor->dtMemoryDate->findChild<QLineEdit *>()->setText(QStringLiteral("2026-13"));
            // There is no month 13, so the save stops with the binder's hint although the due date
            // and time are complete.
            editor->suibtSaveClick();
            EXPECT_EQ(messages.texts(), QStringList{DataBinder::unfinishedDateHint()});
            EXPECT_EQ(count(db(), QStringLiteral("FZMemory")), 0);
            messages.clear();
            editor->dtMemoryDate->setDate(QDate::currentDate());
            // Typing again takes the focus back to the due date. The save then has to accept the
            // text without the field being left first.
            typeDue(editor, QStringLiteral("2026-12-31"));
            editor->suibtSaveClick();   // the cursor is still in the date
            EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
        });
        list->bAddExecute();
    }
    // The typed date and the time set beside it come back as one value, 2026-12-31 14:00.
    EXPECT_EQ(db().query(QStringLiteral("SELECT ExcutDate FROM FZMemory")).toDateTime(QStringLiteral("ExcutDate")),
              QDateTime(QDate(2026, 12, 31), QTime(14, 0)));

    messages.clear();
    auto edit = runModal([&](QWidget *w) {
        auto *editor = static_cast<TfrmFZMemoryEdit *>(w);
        EXPECT_EQ(dueShown(editor), QStringLiteral("2026-12-31"));
        // Emptied, or left half typed, it is refused and nothing is saved.
        typeDue(editor, QString());
        EXPECT_TRUE(editor->dtExcutDate->isNull());
        editor->suibtSaveClick();
        // This has all its digits but February has no 30th day, so it counts as no date and gives
        // the same message as an empty field. The text stays on screen for correction.
        typeDue(editor, QStringLiteral("2027-02-30"));
        editor->suibtSaveClick();
        EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("请输入执行时间！"), QStringLiteral("请输入执行时间！")}));
        EXPECT_EQ(dueShown(editor), QStringLiteral("2027-02-30"));
        EXPECT_TRUE(editor->isVisible());
        // Month and day are accepted without leading zeros; the next opening shows the same date
        // as 2027-01-05.
        typeDue(editor, QStringLiteral("2027-1-5"));
        editor->suibtSaveClick();
        EXPECT_EQ(messages.texts().last(), QStringLiteral("保存成功"));
    });
    list->bEditExecute();
    // Only the date was retyped, so the 14:00 from the first save has to survive the edit.
    EXPECT_EQ(db().query(QStringLiteral("SELECT ExcutDate FROM FZMemory")).toDateTime(QStringLiteral("ExcutDate")),
              QDateTime(QDate(2027, 1, 5), QTime(14, 0)));
    auto reread = runModal([&](QWidget *w) {
        auto *editor = static_cast<TfrmFZMemoryEdit *>(w);
        EXPECT_EQ(dueShown(editor), QStringLiteral("2027-01-05"));
        EXPECT_EQ(editor->dtExcutTime->time(), QTime(14, 0));
        // Leaves by cancel, since this last opening is only there to read the values.
        editor->suibtCancelClick();
    });
    list->bEditExecute();
}

// The due time is typed as it reads, after Tab from the due date, into a new memo of the list the
// menu opens for the operator, and F5 saves it as typed, a last section still being typed too.
TEST_P(NoticesTest, MemoDueTimeIsTypedAsItReads)
{
    // The menu finds its forms through this registry, so they have to be registered before the
    // command runs.
    registerCoreListForms(formRegistry());
    loginOp1();
    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<MdiAreaHost> host;
    CommandMenu *menu = nullptr;
    coretest::openMainWindow(main, area, host, menu);
    const struct {
        // The entries mix one and two digit sections and one without colons: 235959 is 23:59:59.
        // In 7:5:3 the last section has a single digit and could still take another when F5
        // arrives.
        const char *typed;
        QTime saved;
    } cases[] = {
        {"15:30:00", QTime(15, 30, 0)}, {"9:05:30", QTime(9, 5, 30)}, {"1:30:45", QTime(1, 30, 45)},
        {"09:30:05", QTime(9, 30, 5)},  {"235959", QTime(23, 59, 59)}, {"7:5:3", QTime(7, 5, 3)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Each round starts with an empty table, so the query below can only find the memo just
        // saved.
        db().exec(QStringLiteral("DELETE FROM FZMemory"));
        messages.clear();
        coretest::inEditorOf(*menu, *host, "NFZMemory", "frmFZMemory", "FZMemoryNo", QString(), [&](TfrmRootSet &form) {
            auto &editor = static_cast<TfrmFZMemoryEdit &>(form);
            coretest::keysInto(editor.dtExcutDate->findChild<QLineEdit *>(), QStringLiteral("2027-03-01"));
            // Keys go to whatever has the focus, not to a chosen widget, so a wrong tab order
            // would send the time elsewhere and fail.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // The focus may be on the time input itself or on a widget inside it; either will do.
            EXPECT_TRUE(editor.dtExcutTime->hasFocus() || editor.dtExcutTime->isAncestorOf(QApplication::focusWidget()));
            coretest::typeKeys(QString::fromLatin1(c.typed));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);   // 保存[F5]
        });
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
        const QDateTime due = db().query(QStringLiteral("SELECT ExcutDate FROM FZMemory")).toDateTime(QStringLiteral("ExcutDate"));
        // Compared as text to the second, so a failure prints both times readably.
        EXPECT_EQ(due.toString(Qt::ISODate), QDateTime(QDate(2027, 3, 1), c.saved).toString(Qt::ISODate));
    }
    // The window goes first and its pending events are handled, so that the forms opened in it are
    // finished with before their registrations are removed.
    main.reset();
    pumpEvents();
    // The registry is shared beyond this test, so entries left behind would be met by later ones.
    formRegistry().unregisterForm(QStringLiteral("TfrmAfficheInfo"));
    formRegistry().unregisterForm(QStringLiteral("TfrmFZMemory"));
}

TEST_P(NoticesTest, DashboardRowLimitsTheWindowAndItsQueriesForGood)
{
    addNotice(QStringLiteral("N1"), QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("O'Brien's 通知"));
    addNotice(QStringLiteral("N2"), QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("其他"));
    FormCreateArgs given;
    // The limit is a piece of SQL, so the value is quoted here before it is joined on.
    given.filterWhere = QStringLiteral(" AfficheNo=") + sql::quote(QStringLiteral("N2"));
    auto *list = openFormWith<TfrmAfficheInfo>(given);
    EXPECT_EQ(keys(list), QStringList{QStringLiteral("N2")});

    // Subject conditions with the quote typed in, joined by "or".
    auto querySubject = [&](TfrmAfficheInfo *form, const QStringList &operators) {
        // Adds one condition for each operator given, all with the same subject, and saves the
        // dialog. Any message afterwards fails the test, as a quote that broke the statement would
        // cause one.
        auto modal = runModal([&](QWidget *w) {
            auto *dialog = static_cast<TfrmFilterCondition *>(w);
            for (const QString &op : operators)
                addConditionRow(*dialog->dtsQuery, QStringLiteral("a.AfficheSubject"), op, QStringLiteral("O'Brien's"));
            dialog->suitbSaveClick();
        });
        form->bQueryExecute();
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    };
    // Asking for the other notice, or for anything at all: still only N2.
    querySubject(list, {QStringLiteral("包含"), QStringLiteral("不等于")});
    // N1 meets both conditions and N2 the second. Were the limit joined without brackets, as limit
    // AND first OR second, the second would let N1 in; only N2 showing proves that the limit holds
    // for the whole condition.
    EXPECT_EQ(keys(list), QStringList{QStringLiteral("N2")});

    // Without the dashboard's limit the quoted subject is found.
    auto *all = openForm<TfrmAfficheInfo>();
    // Both notices show here, so what hid N1 before was the limit given to the other window.
    EXPECT_EQ(keys(all), (QStringList{QStringLiteral("N1"), QStringLiteral("N2")}));
    querySubject(all, {QStringLiteral("包含")});
    EXPECT_EQ(keys(all), QStringList{QStringLiteral("N1")});
}

// The connection is lost under an open list (closed under the program, or its server session
// ended as by a server restart): the next action reconnects once through the program's recovery,
// and the action after it works again.
TEST_P(NoticesTest, ALostConnectionIsRecoveredUnderAnOpenForm)
{
    addNotice(QStringLiteral("N1"), QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("通知"));
    addNotice(QStringLiteral("N2"), QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("其他"));
    loginOp1();
    auto *list = openForm<TfrmAfficheInfo>();
    // the main window's handler behind the forms' one guard
    const ErrorHandler previous = setErrorHandler([](const std::exception &e) { ApplicationEvents1Exception(e); });
    // On PostgreSQL a second connection ends the program's session from the server's side, so db()
    // learns of it only at its next use. The conditions spare the connection that asks and pick
    // sessions by database and application name. SQLite has no server session, so there the
    // connection is simply closed.
    if (engine() == tavro::test::Engine::PostgreSQL)
        conn->scalar(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname=current_database() "
                                    "AND pid<>pg_backend_pid() AND application_name=?"),
                     Params{QStringLiteral("tavro:") + dbName.toLower()});
    else
        db().close();
    messages.clear();
    // A click on the button, not a direct call of the command, so that the error passes through
    // the forms' guard to the handler set above.
    list->suitbQuery->click();
    EXPECT_TRUE(db().ping());
    // The new connection has to be to the same database, not just to any that answers. Lower case
    // on both sides keeps the spelling of the name out of it.
    EXPECT_EQ(db().currentDatabase().toLower(), dbName.toLower());

    // What the recovery showed is dropped here, so the check after the second click sees only that
    // click's messages.
    messages.clear();
    auto modal = runModal([&](QWidget *w) {
        auto *dialog = static_cast<TfrmFilterCondition *>(w);
        addConditionRow(*dialog->dtsQuery, QStringLiteral("a.AfficheSubject"), QStringLiteral("包含"), QStringLiteral("其他"));
        dialog->suitbSaveClick();
    });
    list->suitbQuery->click();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(keys(list), QStringList{QStringLiteral("N2")});
    // The handler outlives the test unless it is put back.
    setErrorHandler(previous);
}

TEST_P(NoticesTest, MenuCommandsOpenTheRegisteredLists)
{
    registerCoreListForms(formRegistry());
    EXPECT_TRUE(formRegistry().isRegistered(QStringLiteral("TfrmAfficheInfo")));
    EXPECT_TRUE(formRegistry().isRegistered(QStringLiteral("TfrmFZMemory")));
    addNotice(QStringLiteral("N1"), QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("通知"));
    // An area alone is enough for the host; no main window is needed to open a registered form.
    QMdiArea area;
    area.show();
    MdiAreaHost host(&area);
    const FormRegistry::Opened opened = formRegistry().openSingle(QStringLiteral("TfrmAfficheInfo"), host);
    pumpEvents();
    // Stops the test here if no form was opened, since the lines below use the pointer.
    ASSERT_TRUE(opened.form);
    EXPECT_EQ(opened.form->objectName(), QStringLiteral("frmAfficheInfo"));
    EXPECT_EQ(keys(static_cast<TfrmAfficheInfo *>(opened.form)), QStringList{QStringLiteral("N1")});
    // Takes both entries out again, as the shared registry would otherwise carry them into other
    // tests.
    formRegistry().unregisterForm(QStringLiteral("TfrmAfficheInfo"));
    formRegistry().unregisterForm(QStringLiteral("TfrmFZMemory"));
}

TAVRO_INSTANTIATE_ENGINES(NoticesTest);

} // namespace
