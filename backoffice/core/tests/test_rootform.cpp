/*
 * Drives TfrmRoot and its dialog and MDI variants through showing, the rights gate, logging,
 * printing, grid layout, keyboard handling and closing. Recorder overrides the virtual steps, so a
 * test can see which of them ran and what state they met, while RightsFixture brings the database,
 * the operators and the recorded messages. A rights test logs an operator in, names the form,
 * shows it and pumps events before it checks, because the gate works from the object name when the
 * form is shown. The later suites build a form under a start-up name, or never show it, and look
 * at keys and controls.
 */
#include "rightsfixture.h"
#include "typing.h"

#include "tavro/core/formregistry.h"
#include "tavro/core/gridlayout.h"
#include "tavro/core/recovery.h"
#include "tavro/core/rootform.h"
#include "tavro/widgets/datagrid.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSpinBox>
#include <QTableView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include "tavro/test/xvfbchild.h"
#include "tavro/test/waits.h"

using namespace tavro;
using namespace tavro::core;
using coretest::pumpEvents;

namespace {

// A form that records the virtual steps it is asked to run and what it saw while running them.
template <class Base> class Recorder : public Base {
public:
    using Base::Base;

    // Steps in the order they ran; a step missing from the list was never reached.
    QStringList calls;
    // Stays at -1 until IniForm runs, so a count of 0 proves that the step ran and found an empty
    // log.
    int logRowsAtIniForm = -1;
    QString imeAtGate;
    // Answer given to the form when it asks whether printing may go ahead; a test sets it to false
    // to stand for a form that declines.
    bool canPrint = true;
    QList<PrintTemplate> printed;
    // Runs while the designer counts as open, which lets a test change the templates in the middle
    // of the call.
    std::function<void()> onDesigner;

    void ApplyUserRights() override
    {
        calls << QStringLiteral("ApplyUserRights");
        // Taken before the base class runs, so a filled value shows that the input method was
        // already set on the controls when the gate began.
        if (auto *edit = this->template findChild<QLineEdit *>())
            imeAtGate = edit->property("ImeName").toString();
        Base::ApplyUserRights();
    }
    void IniForm() override
    {
        calls << QStringLiteral("IniForm");
        // Counted before the base class runs, so a log line written earlier in the show would be
        // seen here.
        logRowsAtIniForm = DMFM().PADOConnetion1.scalar(QStringLiteral("SELECT count(*) FROM XTUserLog")).toInt();
        Base::IniForm();
    }
    bool CanPrint() override { return canPrint; }

protected:
    // Does not call the base class: the template is kept for inspection and nothing is printed.
    void PrintReport(const PrintTemplate &report) override { printed << report; }
    void OpenReportDesigner() override
    {
        calls << QStringLiteral("Designer");
        if (onDesigner)
            onDesigner();
    }
};

using RecordingForm = Recorder<TfrmRoot>;

// The object name must be set before the first show, since the rights and the log go by it. The
// line edit is there for Recorder to read its ImeName, and the title differs from the registered
// module name so that the log checks can tell the two apart.
std::unique_ptr<RecordingForm> makeForm(const QString &name, QWidget *parent = nullptr)
{
    auto form = std::make_unique<RecordingForm>(parent);
    form->setObjectName(name);
    form->setWindowTitle(QStringLiteral("采购订单窗口"));
    new QLineEdit(form.get());
    return form;
}

// Besides collecting names it checks that tag and enabled state agree, 1 for enabled and 0 for
// disabled. That holds only after the gate has run for a logged-in operator; without a login the
// actions are enabled with tag 0.
QStringList enabledManaged(const TfrmRoot &form)
{
    QStringList names;
    for (QAction *a : form.ManagedActions()) {
        EXPECT_EQ(ActionTag(a), a->isEnabled() ? 1 : 0) << a->objectName().toStdString();
        if (a->isEnabled())
            names << a->objectName();
    }
    return names;
}

// Compared as a list, so the order here has to be the order in which ManagedActions returns them.
const QStringList kAllManaged{QStringLiteral("bAdd"),  QStringLiteral("bEdit"),  QStringLiteral("bDeleteOrder"),
                              QStringLiteral("bPrint"), QStringLiteral("bExcel"), QStringLiteral("bCheck"),
                              QStringLiteral("bRed"),   QStringLiteral("bUnCheck")};

class RootFormTest : public coretest::RightsFixture {
protected:
    struct LogRow {
        QString user, content, module;
    };
    // Sorted by LogID, so an index into the result is the position in writing order and log[1] is
    // the second line written.
    QList<LogRow> logRows()
    {
        Dataset rows = db().query(QStringLiteral("SELECT UserNo, ActionContent, ModuleNo FROM XTUserLog ORDER BY LogID"));
        QList<LogRow> out;
        for (rows.first(); !rows.eof(); rows.next())
            out << LogRow{rows.text(QStringLiteral("UserNo")), rows.text(QStringLiteral("ActionContent")), rows.text(QStringLiteral("ModuleNo"))};
        return out;
    }
    int reportNo(const QString &name)
    {
        return db().scalar(QStringLiteral("SELECT ReportNo FROM XTReport WHERE ReportName=?"), Params{name}).toInt();
    }
};

TEST_P(RootFormTest, ShowRunsImeGateIniFormThenTheOpeningLog)
{
    // Set before the form is shown, because the form hands the name to its controls on the way to
    // the gate.
    Login().ImeName = QStringLiteral("拼音");
    loginOp1();
    auto form = makeForm(QStringLiteral("frmBuyOrder"));
    form->show();
    pumpEvents();

    EXPECT_EQ(form->calls, (QStringList{QStringLiteral("ApplyUserRights"), QStringLiteral("IniForm")}));
    EXPECT_EQ(form->imeAtGate, QStringLiteral("拼音"));
    // IniForm found no row although one exists after the show, so the opening line is written
    // after the set-up.
    EXPECT_EQ(form->logRowsAtIniForm, 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->OpNoViewRight);
    EXPECT_EQ(form->ModuleNo(), QStringLiteral("frmBuyOrder"));
    EXPECT_EQ(form->MDataSQL(), QStringLiteral("frmBuyOrder"));
    EXPECT_EQ(form->ModuleCName(), QStringLiteral("采购订单"));
    EXPECT_EQ(enabledManaged(*form), QStringList{QStringLiteral("bAdd")});
    // bCollate is a right without a managed action of its own, so HasRight has to answer from the
    // operator's rights and not from the action states.
    EXPECT_TRUE(form->HasRight(QStringLiteral("bCollate")));
    EXPECT_FALSE(form->HasRight(QStringLiteral("bEdit")));

    QList<LogRow> log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].user, QStringLiteral("张三"));
    EXPECT_EQ(log[0].module, QStringLiteral("frmBuyOrder"));
    EXPECT_TRUE(log[0].content.contains(QStringLiteral("采购订单窗口")));

    form->close();
    log = logRows();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1].content, QStringLiteral(" 退出采购订单 模块"));

    // Shown again: gate and set-up run again, and each show is logged once.
    form->show();
    pumpEvents();
    EXPECT_EQ(form->calls.count(QStringLiteral("IniForm")), 2);
    // Opening, closing and the second opening make three rows.
    EXPECT_EQ(logRows().size(), 3);

    // Ended by a button rather than the close box, the closing is logged all the same, once.
    form->accept();
    pumpEvents();
    log = logRows();
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[3].content, QStringLiteral(" 退出采购订单 模块"));
    // accept() has already ended the form and logged it, so closing the hidden form must not add a
    // fifth row.
    form->close();
    EXPECT_EQ(logRows().size(), 4);
}

TEST_P(RootFormTest, GateDecidesActionsPerOperatorAndModule)
{
    struct Case {
        const char *what;
        void (*login)();
        const char *module;
        bool forbidden;
        QStringList enabled;
    };
    // The expected values cover both sources of a refusal, a registered module without a view
    // right and a form nobody has registered. The last case depends on the key being cut at the
    // number: frmBuyOrder_1 is looked up as frmBuyOrder and gets the same bAdd.
    const QList<Case> cases{
        {"administrator", &RightsFixture::loginAdmin, "frmBuyOrder", false, kAllManaged},
        {"administrator, unregistered", &RightsFixture::loginAdmin, "frmLoose", false, kAllManaged},
        {"view and add", &RightsFixture::loginOp1, "frmBuyOrder", false, {QStringLiteral("bAdd")}},
        {"view right without operation rows", &RightsFixture::loginOp11, "frmBuyOrder", false, {}},
        {"no view right", &RightsFixture::loginOp2, "frmBuyOrder", true, {}},
        {"registered without main row, no rights", &RightsFixture::loginOp1, "frmNoMain", true, {}},
        {"unregistered and opened by nobody", &RightsFixture::loginOp1, "frmLoose", true, {}},
        {"second instance of a registered form", &RightsFixture::loginOp1, "frmBuyOrder_1", false, {QStringLiteral("bAdd")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder lives as long as the test, so a refusal from the case before would
        // otherwise be counted again.
        messages.clear();
        c.login();
        auto form = makeForm(QString::fromLatin1(c.module));
        form->show();
        pumpEvents();
        EXPECT_EQ(form->OpNoViewRight, c.forbidden);
        EXPECT_EQ(enabledManaged(*form), c.enabled);
        // A refused form must skip its set-up altogether; being hidden afterwards is not enough,
        // as IniForm may already touch data.
        EXPECT_EQ(form->calls.contains(QStringLiteral("IniForm")), !c.forbidden);
        EXPECT_EQ(form->isVisible(), !c.forbidden);
        EXPECT_EQ(messages.texts(), c.forbidden ? QStringList{TfrmRoot::NoRightMessage} : QStringList{});
        if (c.forbidden)
            EXPECT_EQ(messages.last().caption, QStringLiteral("提示！"));
    }
}

TEST_P(RootFormTest, UnreadableRightsKeepTheFormShut)
{
    loginOp1();
    // Makes the rights query fail with an error, which is a different path from a query that finds
    // no rows. The form must treat it as a refusal, yet show the error caption and not the
    // no-right message.
    db().exec(QStringLiteral("DROP TABLE XTOPRight"));
    auto form = makeForm(QStringLiteral("frmBuyOrder"));
    form->show();
    pumpEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->OpNoViewRight);
    EXPECT_FALSE(form->calls.contains(QStringLiteral("IniForm")));
    EXPECT_TRUE(enabledManaged(*form).isEmpty());
    // shown by the one guard
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("错误！"));
}

TEST_P(RootFormTest, ForbiddenFormLogsTheAttemptButNoClosing)
{
    loginOp2();
    auto form = makeForm(QStringLiteral("frmBuyOrder"));
    form->show();
    pumpEvents();
    ASSERT_FALSE(form->isVisible());
    const QList<LogRow> log = logRows();
    // One row means the attempt was logged and the refusal added no closing line, although the
    // form was told to show.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].content.startsWith(QStringLiteral(" 进入")));
}

TEST_P(RootFormTest, NobodyLoggedInKeepsTheDesignTimeActions)
{
    auto form = makeForm(QStringLiteral("frmBuyOrder"));
    form->show();
    pumpEvents();
    EXPECT_FALSE(form->OpNoViewRight);
    for (QAction *a : form->ManagedActions()) {
        // enabledManaged cannot be used here, since it expects tag 1 on an enabled action and the
        // gate leaves the tags at 0 when nobody is logged in.
        EXPECT_TRUE(a->isEnabled());
        EXPECT_EQ(ActionTag(a), 0);
    }
}

TEST_P(RootFormTest, UnregisteredFormFollowsItsMainModule)
{
    loginOp1();
    // A dialog inside the list form it was opened from.
    auto owner = makeForm(QStringLiteral("frmBuyOrder"));
    owner->show();
    pumpEvents();
    // The owner is passed as parent, which is where the dialog finds the main module, and the
    // parent also deletes it.
    auto *dialog = new RecordingForm(owner.get());
    dialog->setObjectName(QStringLiteral("frmBuyOrderEdit"));
    dialog->show();
    pumpEvents();
    EXPECT_FALSE(dialog->OpNoViewRight);
    EXPECT_EQ(dialog->RightsModuleNo(), QStringLiteral("frmBuyOrder"));
    EXPECT_EQ(enabledManaged(*dialog), QStringList{QStringLiteral("bAdd")});

    // Named main module, and the owner a registry creation passes.
    auto named = makeForm(QStringLiteral("frmPicker"));
    // This form has no owner to fall back on, so the main module has to be named before the show.
    named->MainModuleNo = QStringLiteral("frmBuyOrder");
    named->show();
    pumpEvents();
    EXPECT_FALSE(named->OpNoViewRight);

    FormCreateArgs args;
    args.owner = owner.get();
    args.objectName = QStringLiteral("frmDrillDown");
    // Takes its object name and owner from the arguments, so no setObjectName call follows; the
    // rights then come from the owner's module.
    RecordingForm opened(args);
    opened.show();
    pumpEvents();
    EXPECT_EQ(opened.RightsModuleNo(), QStringLiteral("frmBuyOrder"));

    // The same dialog under an operator without the main module's view right stays shut.
    loginOp2();
    messages.clear();
    // The owner was opened by operator 01 and is still open. The refusal shows that the gate asks
    // about the operator logged in now and does not inherit the owner's earlier result.
    auto refused = new RecordingForm(owner.get());
    refused->setObjectName(QStringLiteral("frmBuyOrderEdit"));
    refused->show();
    pumpEvents();
    EXPECT_TRUE(refused->OpNoViewRight);
    EXPECT_FALSE(refused->calls.contains(QStringLiteral("IniForm")));
}

TEST_P(RootFormTest, StartupFormsAreExemptAndWriteNoLog)
{
    loginOp2();
    for (const QString &name : TfrmRoot::StartupForms()) {
        auto form = makeForm(name);
        form->show();
        pumpEvents();
        EXPECT_TRUE(form->isVisible()) << name.toStdString();
        form->close();
    }
    // The login dialog passes the gate but its opening and closing are logged.
    auto login = makeForm(QStringLiteral("frmOpertorLogin"));
    login->show();
    pumpEvents();
    EXPECT_TRUE(login->isVisible());
    login->close();
    // The two rows are the login dialog's opening and closing. The same count also proves that the
    // start-up forms in the loop above wrote nothing, as the log is not cleared in between.
    EXPECT_EQ(logRows().size(), 2);
}

TEST_P(RootFormTest, ClosingLogTakesTheCaptionWithoutDisplayName)
{
    loginAdmin();
    auto form = makeForm(QStringLiteral("frmLoose"));
    form->setWindowTitle(QStringLiteral("散件"));
    form->show();
    pumpEvents();
    form->close();
    const QList<LogRow> log = logRows();
    ASSERT_EQ(log.size(), 2);
    // frmLoose has no registered display name, so the window title fills that place in the text.
    // With a registered name, as for frmBuyOrder, the name is used and the title is not.
    EXPECT_EQ(log[1].content, QStringLiteral(" 退出散件 模块"));
}

TEST_P(RootFormTest, FailedDeleteWritesNoLogLine)
{
    loginAdmin();
    auto form = makeForm(QStringLiteral("frmBuyOrder"));
    db().exec(QStringLiteral("INSERT INTO XTTables (TableName, TableCName) VALUES ('T1', 'a'), ('T2', 'b')"));

    QString error;
    // The first statement succeeds and the second fails on a missing table. T1 must still be there
    // afterwards, so both statements and the log line have to stand or fall in one transaction.
    const bool deleted = form->DeleteAndLog(QStringLiteral("删除T1"), [](Connection &c) {
        c.exec(QStringLiteral("DELETE FROM XTTables WHERE TableName='T1'"));
        c.exec(QStringLiteral("DELETE FROM NoSuchTable"));
    }, &error);
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM XTTables WHERE TableName='T1'")).toInt(), 1);

    // The error argument is left out here, so it has to be optional.
    EXPECT_TRUE(form->DeleteAndLog(QStringLiteral("删除T2"), [](Connection &c) {
        c.exec(QStringLiteral("DELETE FROM XTTables WHERE TableName='T2'"));
    }));
    const QList<LogRow> log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].content, QStringLiteral("删除T2"));
    EXPECT_EQ(log[0].user, QStringLiteral("管理员"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM XTTables WHERE TableName='T2'")).toInt(), 0);
}

TEST_P(RootFormTest, ModuleLogFailureIsShownNotThrown)
{
    auto form = makeForm(QStringLiteral("frmBuyOrder"));
    // The connection stays usable and only the insert fails, which must end in the log message
    // below and not in an exception. The next test covers the other cause, a connection that is
    // gone.
    db().exec(QStringLiteral("DROP TABLE XTUserLog"));
    form->WriteModuleLog(QStringLiteral("张三"), QStringLiteral("x"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("日志写入错误，连接服务器失败或日志已满！"));
    EXPECT_EQ(messages.last().caption, QStringLiteral("错误！"));
}

// A connection lost under the log write goes to the recovery, which opens it again.
TEST_P(RootFormTest, ModuleLogOnALostConnectionReachesTheRecovery)
{
    auto form = makeForm(QStringLiteral("frmBuyOrder"));
    // Replaces the call that would end the program, so that a recovery that gives up fails this
    // test and does not stop the whole run. The previous quitter is put back before the checks.
    const ApplicationQuitter previous = setApplicationQuitter([] { ADD_FAILURE() << "the program ended"; });
    db().close();
    form->WriteModuleLog(QStringLiteral("张三"), QStringLiteral("x"));
    setApplicationQuitter(previous);
    ASSERT_EQ(messages.shown.size(), 1);
    // The plain log failure text would mean the error was handled on the spot and never passed on
    // to the recovery.
    EXPECT_NE(messages.last().text, QStringLiteral("日志写入错误，连接服务器失败或日志已满！"));
    EXPECT_TRUE(db().ping());
    // A reopened connection must be back on the test's own database, not on the server's default
    // one.
    EXPECT_EQ(db().currentDatabase(), dbName);
}

TEST_P(RootFormTest, PrintMenuOffersTheModuleTemplatesToThoseWhoMayPrint)
{
    insert("INSERT INTO XTReport (ModuleNo, ReportName, Report) VALUES (?,?,?)",
           {{"frmBuyOrder", "订单A", QByteArray("<report a/>")}, {"frmBuyOrder", "订单B", QByteArray("<report b/>")},
            {"frmOther", "别的", QByteArray()}});
    const int a = reportNo(QStringLiteral("订单A"));
    const int b = reportNo(QStringLiteral("订单B"));
    Login().AccPrintPreview = true;
    loginOp1();   // no print right yet
    auto form = makeForm(QStringLiteral("frmBuyOrder"));
    form->show();
    pumpEvents();
    form->BuildPrintMenu();

    QStringList names, captions;
    for (QAction *item : form->suiPrintMenu->actions()) {
        names << item->objectName();
        captions << item->text();
    }
    // The item names carry the report number, which is how a click finds its template. The
    // separator has an empty name and the text "-", and the designer entry comes last.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Pm%1").arg(a), QStringLiteral("Pm%1").arg(b), QString(), QStringLiteral("Designer")}));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("订单A"), QStringLiteral("订单B"), QStringLiteral("-"), QStringLiteral("报表设计器")}));
    QAction *itemB = form->suiPrintMenu->findChild<QAction *>(QStringLiteral("Pm%1").arg(b));
    ASSERT_TRUE(itemB);
    EXPECT_FALSE(itemB->isEnabled());
    // Called directly because a disabled action would not fire on trigger(). The handler has to
    // check the right itself and print nothing.
    form->PrintMenuClick(itemB);
    EXPECT_TRUE(form->printed.isEmpty());

    // The new right takes effect only when the gate runs again, hence the hide and show before the
    // menu is rebuilt.
    grant(QStringLiteral("01"), QStringLiteral("M1"), {QStringLiteral("05")});
    form->hide();
    form->show();
    pumpEvents();
    form->BuildPrintMenu();
    // Looked up again because the menu has been built anew; the pointer from before the rebuild
    // must not be used.
    itemB = form->suiPrintMenu->findChild<QAction *>(QStringLiteral("Pm%1").arg(b));
    ASSERT_TRUE(itemB && itemB->isEnabled());
    // The item is enabled now, so CanPrint is the one thing left that can stop the report.
    form->canPrint = false;
    itemB->trigger();
    EXPECT_TRUE(form->printed.isEmpty());
    form->canPrint = true;
    itemB->trigger();
    ASSERT_EQ(form->printed.size(), 1);
    EXPECT_EQ(form->printed[0].reportNo, b);
    EXPECT_EQ(form->printed[0].reportName, QStringLiteral("订单B"));
    EXPECT_EQ(form->printed[0].report, QByteArray("<report b/>"));
    EXPECT_TRUE(form->printed[0].preview);
    // The value arrives with single quotes around it, as a text literal for the report's
    // variables.
    EXPECT_EQ(form->printed[0].variables.value(QStringLiteral("操作员")), QStringLiteral("'张三'"));

    // The designer may add templates; the menu is rebuilt once it has closed.
    form->onDesigner = [&] { insert("INSERT INTO XTReport (ModuleNo, ReportName) VALUES (?,?)", {{"frmBuyOrder", "订单C"}}); };
    form->suiPrintMenu->findChild<QAction *>(QStringLiteral("Designer"))->trigger();
    pumpEvents();
    EXPECT_TRUE(form->calls.contains(QStringLiteral("Designer")));
    EXPECT_TRUE(form->suiPrintMenu->findChild<QAction *>(QStringLiteral("Pm%1").arg(reportNo(QStringLiteral("订单C")))));
}

TEST_P(RootFormTest, GridSetUpAndLayoutSavingForAdministratorsOnly)
{
    // The first field has width 0 and the second 120, so the check below on column 0 shows what a
    // missing width turns into: 90.
    insert("INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, CClientName, ClientWidth, ClientVisibleFlag) VALUES (?,?,?,?,?,?)",
           {{"SQLBuy", 1, "OrderNo", "单号", 0, 1}, {"SQLBuy", 2, "Amount", "金额", 120, 1}});
    loginOp1();
    auto form = makeForm(QStringLiteral("frmBuyOrder"));
    auto *grid = new DataGrid(form.get());
    form->initDbGrid(grid, QStringLiteral("SQLBuy"));
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->columns()[0].title, QStringLiteral("单号"));
    EXPECT_EQ(grid->columns()[0].width, 90);

    // Puts Amount in front of OrderNo in the grid. The stored SerialNo of Amount must stay 2 after
    // the refused save and become 1 after the administrator's save.
    grid->moveColumn(1, 0);
    form->SaveGridLayout(grid, QStringLiteral("SQLBuy"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("对不起，只有系统管理员才拥有这个权限！")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SerialNo FROM XTSqlField WHERE DataNo='SQLBuy' AND SqFieldName='Amount'")).toInt(), 2);

    loginAdmin();
    form->SaveGridLayout(grid, QStringLiteral("SQLBuy"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SerialNo FROM XTSqlField WHERE DataNo='SQLBuy' AND SqFieldName='Amount'")).toInt(), 1);
}

TEST_P(RootFormTest, ForbiddenModalDialogReturnsWithoutSetUp)
{
    loginOp2();
    // Has no parent and is not a registry form; the object name alone ties it to a module that
    // operator 02 may not view.
    Recorder<TfrmRootDialog> dialog;
    dialog.setObjectName(QStringLiteral("frmBuyOrder"));
    // The dialog closes itself: one that stayed would hang the case until ctest's limit.
    const int result = ShowModalForm(&dialog);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(dialog.calls.contains(QStringLiteral("IniForm")));
}

TEST_P(RootFormTest, DialogBorderFollowsTheSystemAndHasNoSizeButtons)
{
    loginAdmin();
    // The flag is set before the dialog is built, so a new dialog is needed for each value: border
    // 0 with it and 2 without.
    for (const bool xp : {true, false}) {
        Login().WindowsXPFlag = xp;
        Recorder<TfrmRootDialog> dialog;
        dialog.setObjectName(QStringLiteral("frmBuyOrderEdit"));
        dialog.show();
        pumpEvents();
        EXPECT_EQ(dialog.suiForm1->BorderWidth(), xp ? 0 : 2);
        EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
        EXPECT_GE(dialog.minimumWidth(), 130);
        dialog.close();
    }
}

TEST_P(RootFormTest, MdiChildTitleBarFollowsTabsAndClosingDestroysIt)
{
    loginOp1();
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    MdiAreaHost host(&area);
    int created = 0;
    // The factory passes the arguments on, so the registry decides owner and name. Its counter
    // shows how many forms were really built.
    formRegistry().registerForm(QStringLiteral("TfrmBuyOrder"), [&](const FormCreateArgs &args) -> QWidget * {
        ++created;
        return new Recorder<TfrmRootMDI>(args);
    });

    for (const bool tabbed : {false, true}) {
        host.setTabbedView(tabbed);
        // A QPointer turns null when the widget is destroyed, which is how the test tells a
        // destroyed form from one that was merely hidden.
        QPointer<QWidget> opened = formRegistry().openSingle(QStringLiteral("TfrmBuyOrder"), host).form;
        pumpEvents();
        auto *form = dynamic_cast<Recorder<TfrmRootMDI> *>(opened.data());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->suiForm1->TitleBarVisible(), !tabbed);
        EXPECT_EQ(form->calls.count(QStringLiteral("IniForm")), 1);
        EXPECT_EQ(formRegistry().openSingle(QStringLiteral("TfrmBuyOrder"), host).form, form);   // single instance
        CloseForm(form);
        // Events must run before the checks, as the destruction of the form and its frame may be
        // deferred to the event loop.
        pumpEvents();
        EXPECT_TRUE(opened.isNull());
        EXPECT_TRUE(area.subWindowList().isEmpty());
    }
    // Two forms for the two view modes; the second openSingle in each pass returned the existing
    // form without calling the factory.
    EXPECT_EQ(created, 2);

    // A forbidden MDI form takes its frame with it.
    loginOp2();
    QPointer<QWidget> refused = formRegistry().openSingle(QStringLiteral("TfrmBuyOrder"), host).form;
    pumpEvents();
    EXPECT_TRUE(refused.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
    // The factory holds a reference to the local counter, so it must not stay in the registry
    // after this test returns.
    formRegistry().unregisterForm(QStringLiteral("TfrmBuyOrder"));
}

TEST_P(RootFormTest, KillOwnProcessRollsBackAndExitsWith100)
{
    int code = -1;
    // The replacement only notes the exit code, so KillOwnProcess returns here and its effect on
    // the open transaction can be examined.
    const ProcessTerminator previous = setProcessTerminator([&](int c) { code = c; });
    db().begin();
    db().exec(QStringLiteral("INSERT INTO XTTables (TableName) VALUES ('Half')"));
    KillOwnProcess();
    setProcessTerminator(previous);
    EXPECT_EQ(code, 100);
    EXPECT_FALSE(db().isOpen());
    // db() is closed by now, so the count goes through the fixture's other connection. Zero rows
    // means the uncommitted insert was rolled back.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM XTTables WHERE TableName='Half'")).toInt(), 0);
}

TAVRO_INSTANTIATE_ENGINES(RootFormTest);

// ---- controls and keys: a start-up form, so that no database is involved

class RootFormKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // frmMain is a start-up name, which lets the form show without a login or a rights lookup.
        form.setObjectName(QStringLiteral("frmMain"));
        e1 = new QLineEdit(&form);
        e2 = new QLineEdit(&form);
        memo = new QTextEdit(&form);
        combo = new QComboBox(&form);
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        lines = coretest::datasetOf({QStringLiteral("No")}, {{1}, {2}, {3}}, true);
        grid = new DataGrid(&form);
        grid->setDataset(&lines);
        e3 = new QLineEdit(&form);
        // Stacks the controls in creation order without overlap, so that clicks reach the right
        // one. Five take 50 pixels each and the grid 160, which leaves y at 410 as the form's
        // height.
        int y = 0;
        for (QWidget *w : {static_cast<QWidget *>(e1), static_cast<QWidget *>(e2), static_cast<QWidget *>(memo),
                           static_cast<QWidget *>(combo), static_cast<QWidget *>(grid), static_cast<QWidget *>(e3)}) {
            w->setGeometry(0, y, 300, w == grid ? 150 : 40);
            y += w == grid ? 160 : 50;
        }
        form.resize(320, y);
        form.show();
        form.activateWindow();
        // Focus changes and key events depend on an active window, so the tests must not start
        // before it is one.
        tavro::test::waitForActive(&form);
    }

    // Sends the key to the widget itself and returns whatever holds the focus afterwards; getting
    // start back means the key was kept.
    QWidget *focusAfter(QWidget *start, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        start->setFocus();
        QTest::keyClick(start, key, mods);
        return QApplication::focusWidget();
    }

    tavro::RecordingScope messages;
    // Declared before the form on purpose of lifetime: members are destroyed in reverse order, so
    // the form and its grid go first and the grid never points to a dead dataset.
    Dataset lines;
    TfrmRoot form;
    QLineEdit *e1, *e2, *e3;
    QTextEdit *memo;
    QComboBox *combo;
    DataGrid *grid;
};

TEST_F(RootFormKeysTest, EnterAndArrowsMoveTheFocus)
{
    EXPECT_EQ(focusAfter(e1, Qt::Key_Return), e2);
    // UpKey tells the direction of the last move: false after Enter or Down, true after Up.
    EXPECT_FALSE(form.UpKey);
    EXPECT_EQ(focusAfter(e2, Qt::Key_Up), e1);
    EXPECT_TRUE(form.UpKey);
    EXPECT_EQ(focusAfter(e1, Qt::Key_Down), e2);
    EXPECT_FALSE(form.UpKey);
    // Memos keep Enter and the arrows.
    EXPECT_EQ(focusAfter(memo, Qt::Key_Return), memo);
    EXPECT_EQ(focusAfter(memo, Qt::Key_Up), memo);
    // A closed combo box gives the arrows away unless Alt is held.
    EXPECT_EQ(focusAfter(combo, Qt::Key_Down), grid->view());
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(combo->view()->isVisible());
    combo->hidePopup();
}

TEST_F(RootFormKeysTest, DataGridKeepsArrowsExceptUpOnItsFirstRow)
{
    lines.first();
    EXPECT_EQ(focusAfter(grid->view(), Qt::Key_Up), combo);
    // Back to the first row, where Up leaves the grid but Down must not.
    lines.first();
    EXPECT_EQ(focusAfter(grid->view(), Qt::Key_Down), grid->view());
    // Row 1 is the second row, so Up has a row to go to and stays in the grid.
    lines.moveTo(1);
    EXPECT_EQ(focusAfter(grid->view(), Qt::Key_Up), grid->view());
    // Enter stays in the grid too.
    EXPECT_EQ(focusAfter(grid->view(), Qt::Key_Return), grid->view());
}

TEST_F(RootFormKeysTest, EscapeClosesTheForm)
{
    QTest::keyClick(e1, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

// Whatever acts on the form's data first ends the open cell edit, in a data grid and in a string
// grid: a toolbar key, a tool button, a push button, an action key and closing all see what is
// being typed. A text the grid refuses shows its message and stops the action.
TEST_F(RootFormKeysTest, ActionsFirstEndTheOpenCellEdit)
{
    auto *table = new QTableWidget(1, 1, &form);
    // Any key opens the editor, so typing after a click is enough for the table, as it is for the
    // data grid.
    table->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("1")));
    auto *save = new QAction(QStringLiteral("保存"), &form);
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    auto *bar = new QToolBar(&form);
    bar->addAction(save);
    auto *ok = new QPushButton(QStringLiteral("确定"), &form);
    // The new controls go below the fixture's, starting at the old form height, and the form is
    // then enlarged to hold them.
    const int y = form.height();
    table->setGeometry(0, y, 300, 60);
    bar->setGeometry(0, y + 70, 150, 30);
    ok->setGeometry(160, y + 70, 100, 30);
    form.resize(320, y + 110);
    // Children added to a form that is already visible stay hidden until they are shown.
    for (QWidget *w : {static_cast<QWidget *>(table), static_cast<QWidget *>(bar), static_cast<QWidget *>(ok)})
        w->show();
    QStringList seen;  // what the action found: the grid's value and the string grid's
    // Joins both grids' values, so 11 in the data grid and 12 in the table read as "11/12".
    const auto look = [&] { seen << lines.value(0, 0).toString() + QLatin1Char('/') + table->item(0, 0)->text(); };
    QObject::connect(save, &QAction::triggered, look);
    QObject::connect(ok, &QPushButton::clicked, look);

    // Types text into the first cell of the grid's view as a user does, and leaves its editor open.
    const auto typeInto = [&](QAbstractItemView *view, const QString &text) {
        // The closing case leaves the form hidden, so each round shows and activates it again
        // before clicking.
        form.show();
        form.activateWindow();
        tavro::test::waitForActive(&form);
        const QModelIndex cell = view->model()->index(0, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        coretest::typeKeys(text);
        // Without an open editor the later checks would pass for the wrong reason. The assertion
        // leaves this lambda only; the test itself goes on.
        ASSERT_NE(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr) << "no cell editor open";
    };
    const struct {
        const char *what;
        std::function<void()> act;
        // False for F5 and Escape, which do not call look, so seen has to stay empty for them.
        bool looks;  // the action reads the data
    } actions[] = {
        {"its key", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier); }, true},
        {"a tool button", [&] { QTest::mouseClick(bar->widgetForAction(save), Qt::LeftButton); }, true},
        {"a push button", [&] { QTest::mouseClick(ok, Qt::LeftButton); }, true},
        {"an action key", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5); }, false},
        {"closing", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, false},
    };
    // Raised before each use, so the ten rounds type 11 to 20 and a value left from an earlier
    // round cannot pass for the new one.
    int typed = 10;
    for (const auto &a : actions) {
        SCOPED_TRACE(a.what);
        for (const bool stringGrid : {false, true}) {
            seen.clear();
            ++typed;
            typeInto(stringGrid ? static_cast<QAbstractItemView *>(table) : grid->view(), QString::number(typed));
            a.act();
            // The grid that was typed into must hold the typed number; the other is read as it
            // stands. This name hides the fixture's grid for the rest of the loop body.
            const QString grid = stringGrid ? lines.value(0, 0).toString() : QString::number(typed);
            const QString string = stringGrid ? QString::number(typed) : table->item(0, 0)->text();
            EXPECT_EQ(lines.value(0, 0).toString(), grid);
            EXPECT_EQ(table->item(0, 0)->text(), string);
            EXPECT_EQ(seen, a.looks ? QStringList{grid + QLatin1Char('/') + string} : QStringList{});
            EXPECT_FALSE(qobject_cast<QLineEdit *>(QApplication::focusWidget())) << "the editor stayed open";
        }
    }

    // Refused: the message, and neither the action nor the close happens.
    grid->model()->setValueCheck([](const GridColumn &, double v, const QString &) { return v > 100 ? QStringLiteral("不能超过100！") : QString(); });
    // The data grid got every second number, so this is 19, the last one typed there, and it must
    // survive all the refusals.
    const QString before = lines.value(0, 0).toString();
    for (const auto &a : actions) {
        SCOPED_TRACE(a.what);
        seen.clear();
        messages.clear();
        typeInto(grid->view(), QStringLiteral("500"));
        a.act();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("不能超过100！")});
        EXPECT_EQ(lines.value(0, 0).toString(), before);
        EXPECT_TRUE(seen.isEmpty());
        // Matters most for the Escape case, where the refused text has to stop the close as well.
        EXPECT_TRUE(form.isVisible());
        pumpEvents();
    }
}

TEST(RootFormControlsTest, ClearAndInputMethod)
{
    TfrmRoot form;
    form.setObjectName(QStringLiteral("frmMain"));
    auto *edit = new QLineEdit(QStringLiteral("x"), &form);
    auto *memo = new QTextEdit(QStringLiteral("y"), &form);
    auto *combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    auto *list = new QListWidget(&form);
    list->addItems({QStringLiteral("1"), QStringLiteral("2")});
    auto *spin = new QSpinBox(&form);
    spin->setValue(5);

    // Called directly on a form that was never shown, so neither the gate nor a login takes part.
    form.ApplyImeToControls(QStringLiteral("五笔"));
    for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(memo), static_cast<QWidget *>(combo),
                       static_cast<QWidget *>(list), static_cast<QWidget *>(spin)})
        EXPECT_EQ(w->property("ImeName").toString(), QStringLiteral("五笔"));

    form.ClearInputControls();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    // Clearing removes the entries themselves, not just the selection.
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(list->count(), 0);
    // The spin box is checked by its text, since a number field has no empty value.
    EXPECT_TRUE(spin->text().isEmpty());
}

TEST(RootFormControlsTest, StandardActionsAndModuleKeys)
{
    TfrmRoot form;
    const QList<QAction *> actions = form.misAction->actions();
    ASSERT_EQ(actions.size(), 23);
    EXPECT_EQ(actions.first()->objectName(), QStringLiteral("bAdd"));
    EXPECT_EQ(actions.last()->objectName(), QStringLiteral("bUnCheck"));
    EXPECT_EQ(form.findChild<QAction *>(QStringLiteral("bUnCheck"))->text(), QStringLiteral("反审核"));
    EXPECT_TRUE(form.bOtherA->text().isEmpty());
    EXPECT_EQ(form.bPreOrder->property("ImageIndex").toInt(), 11);
    EXPECT_EQ(form.ManagedActions().size(), 8);
    // bDelete and bDeleteOrder lead to the same action, so a right stored under either name
    // reaches it.
    EXPECT_EQ(form.managedAction(QStringLiteral("bDelete")), form.bDeleteOrder);
    // A standard action outside the managed eight yields null, so callers have to check the
    // result.
    EXPECT_EQ(form.managedAction(QStringLiteral("bCollate")), nullptr);

    // Without a name the form takes its class's component name.
    EXPECT_EQ(form.ModuleNo(), QStringLiteral("frmRoot"));
    // Only the part before the number is kept, so frmBuyOrder_12 shares its rights with
    // frmBuyOrder; a name without a number comes back unchanged.
    EXPECT_EQ(TfrmRoot::moduleKeyOf(QStringLiteral("frmBuyOrder_12")), QStringLiteral("frmBuyOrder"));
    EXPECT_EQ(TfrmRoot::moduleKeyOf(QStringLiteral("frmBuyOrder")), QStringLiteral("frmBuyOrder"));
}

} // namespace
