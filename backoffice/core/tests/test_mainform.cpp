/*
 * Drives the real main window from start-up to exit and checks what it leaves behind: recorded
 * message boxes, status panels, login state, menu entries and database rows. The main fixture
 * writes server settings, then makeMain swaps the window's outward steps for recorders and
 * startMain runs IniMain before showing it. Tests steer the run by setting the wizard, the upgrade
 * result and the queued message answers before they click a menu item by its name. Login state and
 * the connection are shared by the whole process, so the fixtures reset the former around each
 * test. A second fixture starts the window against a server that cannot be reached.
 */
#include "coretestsupport.h"
#include "rightsfixture.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/config.h"
#include "tavro/core/customreport.h"
#include "tavro/core/guidform.h"
#include "tavro/core/mainform.h"
#include "tavro/core/oapoll.h"
#include "tavro/core/rootform.h"
#include "tavro/core/wechatinfo.h"
#include "tavro/platform/inifile.h"
#include "tavro/widgets/progress.h"

#include "tavro/platform/scrambler.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace tavro;
using namespace tavro::core;
using coretest::pumpEvents;

namespace {

// An MDI form that refuses to close (unsaved work), until told otherwise.
class StubbornForm : public QWidget {
public:
    using QWidget::QWidget;
    // Public so that a test can lift the refusal between two attempts to close the same window.
    bool refuse = true;

protected:
    // An ignored close event makes QWidget::close() return false and leaves the widget open, which
    // is how unsaved work holds up whoever asked for the close.
    void closeEvent(QCloseEvent *event) override
    {
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

// Registers a form class for the test's lifetime.
class ScopedForm {
public:
    // Must be created before the window opens the form. Forms that come up with the main window
    // therefore need it ahead of startMain.
    ScopedForm(const QString &className, FormCreator creator) : m_class(className)
    {
        formRegistry().registerForm(className, std::move(creator));
    }
    // Runs when the test body ends, so a creator that captures the test's locals by reference is
    // gone from the registry before those locals are.
    ~ScopedForm() { formRegistry().unregisterForm(m_class); }

private:
    QString m_class;
};

// Sets neither title nor object name. Tests still find the form under names such as
// frmSupplierInfo, so that name does not come from the widget.
QWidget *plainForm(const FormCreateArgs &)
{
    return new QWidget;
}

// The main window over a real account set. The start-up's neighbours are stand-ins: the wizard
// logs an operator into the test's account set (or does what a test tells it), the demo set and
// the upgrade only record that they ran, and the splash does not wait.
class MainFormTest : public coretest::SessionTest {
protected:
    // The base class comes first because the settings written here describe the engine and account
    // set it prepares.
    void SetUp() override
    {
        coretest::SessionTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so without this check
        // the rest would run with no session behind it.
        if (IsSkipped())
            return;
        // The login state outlives a single test. A fresh value keeps one test's operator or
        // WeChat settings out of the next.
        Login() = LoginState{};
        iniPath = programHome() + QStringLiteral("/ConfigServer.ini");
        // Keys such as MainShowFlag, written by another test, would otherwise decide how this
        // test's window looks.
        QFile::remove(iniPath);
        const ConnectParams p = test::paramsFor(engine());
        // SQLite has no server to name, so "." takes its place. The same text is expected later in
        // the first status panel.
        serverName = engine() == test::Engine::SQLite ? QStringLiteral(".") : p.server;
        WriteServerSettings({serverName, p.user, p.password}, iniPath);
        Login().ConfigIniPath = iniPath;
        // By default every login succeeds. Tests assign another function before the click that
        // opens the wizard, and dbName is read only when the call is made.
        wizard = [this](int page) { return logIn(page, dbName, QStringLiteral("测试帐套"), QStringLiteral("001"), QStringLiteral("系统管理员")); };
    }

    // The window goes first, while the session it uses is still there, and the pumped events let
    // pending deletions finish before the base class ends that session. After a skipped SetUp
    // there is no window and the reset does nothing.
    void TearDown() override
    {
        main.reset();
        pumpEvents();
        Login() = LoginState{};
        coretest::SessionTest::TearDown();
    }

    // What the wizard does when an operator logs in to an account set.
    AccountWizardResult logIn(int page, const QString &database, const QString &account, const QString &userNo, const QString &user)
    {
        // The page needs no handling here, since the step installed by makeMain has already
        // recorded it.
        Q_UNUSED(page);
        LoginState &s = Login();
        s.CurrentAccountName = account;
        s.CurrentDBName = database;
        s.CurrentUserNo = userNo;
        s.CurrentUserName = user;
        // Taken over at login, so useOA has to be set before startMain for the poll to see it.
        s.AccUseOA = useOA;
        // Moves the shared connection to the chosen set. On failure both result flags are false,
        // though the login state above has already been overwritten.
        if (!UseDatabase(DMFM().PADOConnetion1, database))
            return {};
        // The first flag says that an operator logged in, the second that an account set was
        // opened. A set opened with the login cancelled is {false, true}.
        return {true, true};
    }

    // Builds the window without starting it, so a test can call IniMain or IniForm itself and look
    // at the result. The steps have to be replaced before either call, or the real wizard and
    // waits would run.
    TfrmMain &makeMain()
    {
        // The new window is constructed before the assignment destroys the previous one, so in
        // tests that loop over cases two windows exist for a moment.
        main = std::make_unique<TfrmMain>();
        // The requested time is noted instead of spent, which keeps the tests fast and lets them
        // check the length asked for.
        main->Steps.wait = [this](int ms) { waits << ms; };
        main->Steps.createDemoAccount = [this] { steps << QStringLiteral("demo"); };
        main->Steps.updateOldAccount = [this] {
            steps << QStringLiteral("upgrade");
            // Read when the step runs, so a test can change the result between starts. 1 lets
            // start-up go on; 0 and 2 end it with a message.
            return upgradeResult;
        };
        // Looks up the wizard member on each call, so a function assigned after the start takes
        // effect at the next click. A call for page 2 is recorded as "wizard2".
        main->Steps.accountWizard = [this](QWidget *owner, int page) {
            EXPECT_EQ(owner, main.get());
            steps << QStringLiteral("wizard%1").arg(page);
            return wizard(page);
        };
        return *main;
    }

    // Started and shown, as the program entry does it.
    TfrmMain &startMain()
    {
        // An EXPECT because the ASSERT macros return without a value and so cannot be used in a
        // function that returns a reference.
        TfrmMain &m = makeMain();
        EXPECT_TRUE(m.IniMain());
        m.show();
        // Drops the start-up entries, so a test's later check on steps sees only the wizard calls
        // it caused itself. The recorded waits are kept.
        steps.clear();
        return m;
    }

    // The order is server, account set, operator, version. Needs a window, so makeMain or
    // startMain has to come first.
    QStringList panels() const
    {
        QStringList texts;
        for (int i = 0; i < 4; ++i)
            texts << main->panelText(i);
        return texts;
    }

    // Built from the newest schema version the program knows, so the expected text follows when a
    // migration is added.
    QString versionPanel() const
    {
        // As a double the number is printed in general format without trailing zeros: a version of
        // 12 reads "V12", not "V12.000000".
        return QStringLiteral("版本：企业版 V") + QString::number(double(db::latestSchemaVersion()));
    }

    // Counts rows whose text matches exactly, over the whole log, so a second exit in the same
    // test adds to the first.
    int logLines(const QString &content)
    {
        return db().scalar(QStringLiteral("SELECT count(*) FROM XTUserLog WHERE ActionContent = ?"), {content}).toInt();
    }

    // A second account set with the schema, dropped at the end.
    QString secondAccountSet()
    {
        // The schema is created over a connection of its own, so migrating does not need the
        // shared connection to leave the test's account set.
        const QString name = scratchDatabaseName();
        conn->createDatabase(name);
        Connection c;
        c.open(test::paramsFor(engine(), name));
        db::migrate(c);
        return name;
    }

    // Written in SetUp and handed to the login state; a test that edits this file changes what the
    // next window reads.
    QString iniPath;
    QString serverName;
    // Empty until makeMain runs. TearDown destroys the window explicitly instead of leaving it to
    // the fixture's destructor, which would run after the session has ended.
    std::unique_ptr<TfrmMain> main;
    std::function<AccountWizardResult(int page)> wizard;
    // Names of the steps in the order they were called, which is what lets one comparison check
    // both order and completeness.
    QStringList steps;
    QList<int> waits;
    int upgradeResult = 1;
    bool useOA = false;
};

// ---------------------------------------------------------------- start-up

TEST_P(MainFormTest, StartUpRunsItsStepsInOrderAndLoadsTheWeChatSettings)
{
    // The password is stored scrambled and expected back as plain "pw", so the check covers the
    // unscrambling too. The row must exist before IniMain, which loads it.
    db().exec(QStringLiteral("INSERT INTO WXSysSet (WXNo, ClientServer, ClientSAPSW, Use2) VALUES ('gh_01', 'srv', ?, 1)"), {ScrambleText(QStringLiteral("pw"))});
    TfrmMain &m = makeMain();
    ASSERT_TRUE(m.IniMain());
    EXPECT_EQ(steps, (QStringList{QStringLiteral("demo"), QStringLiteral("wizard1"), QStringLiteral("upgrade")}));
    // Exactly one wait of 2000 ms is requested in the whole start-up; a further one would lengthen
    // this list.
    EXPECT_EQ(waits, QList<int>{2000});
    EXPECT_EQ(Login().ConfigIniPath, iniPath);
    EXPECT_FALSE(Login().WindowsXPFlag);
    EXPECT_EQ(Login().WeChatPublicId, QStringLiteral("gh_01"));
    EXPECT_EQ(Login().WeChatClientServer, QStringLiteral("srv"));
    EXPECT_EQ(Login().WeChatClientSAPSW, QStringLiteral("pw"));
    EXPECT_TRUE(Login().UseSecondCentralServer);
    EXPECT_EQ(db().currentDatabase(), dbName);
    EXPECT_TRUE(messages.shown.isEmpty());
    // The splash is gone once the wizard opens.
    pumpEvents();
    // The list of top-level widgets includes hidden ones, so this proves that the splash was
    // destroyed and not merely hidden.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmSplash *>(w), nullptr);
}

// Start-up goes on only with a login and an upgrade result of 1. Each row runs a full start with a
// new window and compares the answer, the message and the steps taken.
TEST_P(MainFormTest, StartUpEndsOnUpgradeResultOrWithoutLogin)
{
    struct Case {
        int upgrade;
        bool login;
        bool runs;
        QString message;
    };
    const Case cases[] = {
        {1, true, true, {}},
        {0, true, false, QStringLiteral("系统升级失败，请重新登陆！")},
        {2, true, false, QStringLiteral("系统升级完毕,系统将退出，请重新登陆！")},
        // the wizard closed without a login: the program ends without a message
        {1, false, false, {}},
    };
    for (const Case &c : cases) {
        // Packs both inputs into one number for the failure output: upgrade 2 with a login shows
        // as 21, upgrade 1 without one as 10.
        SCOPED_TRACE(c.upgrade * 10 + c.login);
        messages.clear();
        steps.clear();
        upgradeResult = c.upgrade;
        // Refers to the current row, so it is assigned anew in each round before IniMain calls it.
        wizard = [&](int page) {
            return c.login ? logIn(page, dbName, QStringLiteral("测试帐套"), QStringLiteral("001"), QStringLiteral("系统管理员"))
                           : AccountWizardResult{};
        };
        EXPECT_EQ(makeMain().IniMain(), c.runs);
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        // Without a login no account set has been chosen, so the upgrade step must not be reached.
        EXPECT_EQ(steps.contains(QStringLiteral("upgrade")), c.login);
    }
}

TEST_P(MainFormTest, StartUpShowsAnErrorThatEscapesItsSteps)
{
    // Start-up reads its WeChat settings from this table, so dropping it raises a database error
    // inside IniMain. The error must end in one message and a false result, not in an exception
    // for the caller.
    db().exec(QStringLiteral("DROP TABLE WXSysSet"));
    EXPECT_FALSE(makeMain().IniMain());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("错误！"));
}

TEST_P(MainFormTest, WeChatSettingsWithoutARowAreEmpty)
{
    // Values left by an earlier account set. An empty table has to clear them, or the old set's
    // WeChat account would stay in use.
    Login().WeChatPublicId = QStringLiteral("old");
    Login().UseSecondCentralServer = true;
    GetSystemWXInfo();
    EXPECT_TRUE(Login().WeChatPublicId.isEmpty());
    EXPECT_TRUE(Login().WeChatClientServer.isEmpty());
    EXPECT_FALSE(Login().UseSecondCentralServer);
    // The server and password columns are left out, so this row also covers settings that are only
    // partly filled.
    db().exec(QStringLiteral("INSERT INTO WXSysSet (WXNo, Use2) VALUES ('gh_02', 0)"));
    GetSystemWXInfo();
    EXPECT_EQ(Login().WeChatPublicId, QStringLiteral("gh_02"));
    EXPECT_FALSE(Login().UseSecondCentralServer);
}

// Nothing is inserted here: the rows have to come with the account set's schema. They give goods
// without a real colour or size something to refer to.
TEST_P(MainFormTest, GenericColourAndSizeAreSystemRows)
{
    // Joining the columns checks three values in one query: code 00, the name and the system flag
    // 1. A NULL in any of them would make the whole result NULL and fail the comparison.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ColorCode || '|' || ColorName || '|' || SystemFlag FROM JBColor WHERE ColorNo = '001'")).toString(),
              QStringLiteral("00|通用色|1"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SizeCode || '|' || SizeName || '|' || SystemFlag FROM JBSize WHERE SizeNo = '001'")).toString(),
              QStringLiteral("00|通用码|1"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CGroupName FROM JBCGroup WHERE CGroupNo = '001'")).toString(), QStringLiteral("通用色组"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SGroupName FROM JBSGroup WHERE SGroupNo = '001'")).toString(), QStringLiteral("通用码组"));
    // The groups must also contain the generic entries; a group without its detail row would offer
    // nothing to choose.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ColorNo FROM JBCGroupDetail WHERE CGroupNo = '001'")).toString(), QStringLiteral("001"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SizeNo FROM JBSGroupDetail WHERE SGroupNo = '001'")).toString(), QStringLiteral("001"));
}

// ---------------------------------------------------------------- the window

TEST_P(MainFormTest, StatusBarAfterStartShowsServerAccountOperatorAndVersion)
{
    // The wizard function fills in the account and operator but not the server name, so the
    // ServerName checked below must have been set by the start-up itself.
    TfrmMain &m = startMain();
    EXPECT_EQ(panels(), (QStringList{QStringLiteral("服务器名：") + serverName, QStringLiteral("帐套名：测试帐套"),
                                     QStringLiteral("当前用户：系统管理员"), versionPanel()}));
    EXPECT_EQ(Login().ServerName, serverName);
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Tavro服装鞋业软件"));
    // The menu is the command registry.
    EXPECT_NE(FindMenuItem(&m, QStringLiteral("NJBSupplier")), nullptr);
    EXPECT_EQ(m.menuBar()->objectName(), QStringLiteral("suiMainMenu1"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(MainFormTest, MainShowFlagDecidesTabs)
{
    struct Case {
        const char *flag;   // nullptr: key missing
        bool tabs;
    };
    // A missing or empty value counts as "True". The comparison is case-sensitive, so "true" turns
    // tabs off just as "False" and "0" do.
    const Case cases[] = {{nullptr, true}, {"", true}, {"True", true}, {"true", false}, {"False", false}, {"0", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flag ? c.flag : "(missing)");
        IniFile ini(iniPath);
        if (c.flag)
            ini.WriteString(QStringLiteral("MainForm"), QStringLiteral("MainShowFlag"), QString::fromUtf8(c.flag));
        else
            ini.DeleteKey(QStringLiteral("MainForm"), QStringLiteral("MainShowFlag"));
        // IniForm is called without IniMain, so the outcome depends on the ini file alone and no
        // wizard runs. It reads the file named in the login state.
        TfrmMain &m = makeMain();
        m.IniForm();
        EXPECT_EQ(m.tabbedView(), c.tabs);
        EXPECT_EQ(m.MDIClient->viewMode() == QMdiArea::TabbedView, c.tabs);
        // Asks isHidden because this window is never shown: isVisible would be false for the
        // button in every case.
        EXPECT_EQ(!m.btnSplitWindows->isHidden(), c.tabs);
    }
}

TEST_P(MainFormTest, TabbedCaptionFollowsTheActiveForm)
{
    // The form needs a title of its own, because the tabbed main window appends the active form's
    // title to its caption.
    ScopedForm form(QStringLiteral("TfrmSupplierInfo"), [](const FormCreateArgs &) {
        auto *w = new QWidget;
        w->setWindowTitle(QStringLiteral("供应商资料"));
        return w;
    });
    TfrmMain &m = startMain();
    ASSERT_TRUE(m.tabbedView());
    ASSERT_TRUE(m.suiMainMenu1->click(QStringLiteral("NJBSupplier")));
    pumpEvents();
    // The tabbed caption starts with a space and the plain one does not. Both are compared
    // exactly, so a change to either text shows up here.
    EXPECT_EQ(m.windowTitle(), QStringLiteral(" Tavro服装鞋业软件-供应商资料"));
    QWidget *supplier = m.findMdiForm(QStringLiteral("frmSupplierInfo"));
    ASSERT_NE(supplier, nullptr);
    // The MDI area wraps each form in a sub-window that becomes its parent. Whether the form is
    // maximised is a property of that frame, not of the form.
    auto *frame = qobject_cast<QMdiSubWindow *>(supplier->parentWidget());
    ASSERT_NE(frame, nullptr);
    // as a tab the form fills the MDI area
    EXPECT_TRUE(frame->isMaximized());
    // Leaving the tabs has to undo three things together: the maximised frame, the form title in
    // the caption and the button itself, which has no use without tabs.
    m.btnSplitWindows->click();
    EXPECT_FALSE(m.tabbedView());
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_TRUE(m.btnSplitWindows->isHidden());
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Tavro服装鞋业软件"));
    // "组合窗体" brings the tabs back
    ASSERT_TRUE(m.suiMainMenu1->click(QStringLiteral("N228")));
    EXPECT_TRUE(m.tabbedView());
    EXPECT_FALSE(m.btnSplitWindows->isHidden());
}

TEST_P(MainFormTest, ShowOpensHomePageAndDashboardWhenTheyExist)
{
    // Only the home page's class is registered, and before startMain, because the window opens it
    // while being shown. Searching for the dashboard then covers a class the registry does not
    // know.
    ScopedForm home(QStringLiteral("TfrmGuidForm"), plainForm);
    TfrmMain &m = startMain();
    EXPECT_NE(m.findMdiForm(QStringLiteral("frmGuidForm")), nullptr);
    // the dashboard is not there yet: nothing happens for it
    EXPECT_EQ(m.findMdiForm(QStringLiteral("frmMainDock")), nullptr);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(MainFormTest, CommandErrorsAreShown)
{
    // The exception leaves the form's creator in the middle of a menu command. Its own text must
    // reach the user, and the click must still return normally.
    ScopedForm broken(QStringLiteral("TfrmSupplierInfo"), [](const FormCreateArgs &) -> QWidget * {
        throw std::runtime_error("供应商资料打不开");
    });
    TfrmMain &m = startMain();
    ASSERT_TRUE(m.suiMainMenu1->click(QStringLiteral("NJBSupplier")));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("供应商资料打不开")});
}

// ---------------------------------------------------------------- closing

TEST_P(MainFormTest, ExitQuestionNoKeepsTheWindowAndThePoll)
{
    // Set before the start so that the poll is running; otherwise the check that answering No
    // leaves it running would prove nothing.
    useOA = true;
    TfrmMain &m = startMain();
    ASSERT_TRUE(m.Timer1->isActive());
    // Queued answers are handed out to message boxes in the order they open. This one goes to the
    // exit question.
    messages.answers = {QMessageBox::No};
    EXPECT_FALSE(m.close());
    EXPECT_TRUE(m.isVisible());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("确实要退出系统吗？"));
    EXPECT_EQ(messages.last().caption, QStringLiteral("提示"));
    EXPECT_EQ(messages.last().icon, QMessageBox::Information);
    EXPECT_EQ(messages.last().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(m.Timer1->isActive());
    // The exit is logged only once it really takes place, so a declined question leaves no row.
    EXPECT_EQ(logLines(QStringLiteral("退出系统")), 0);
}

TEST_P(MainFormTest, ExitQuestionYesLogsAndCloses)
{
    TfrmMain &m = startMain();
    messages.answers = {QMessageBox::Yes};
    // the menu command closes the window, through the same question
    ASSERT_TRUE(m.suiMainMenu1->click(QStringLiteral("N45")));
    EXPECT_FALSE(m.isVisible());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("确实要退出系统吗？")});
    // The log's UserNo is expected to hold the operator's name from the login, not the number 001.
    Dataset log = db().query(QStringLiteral("SELECT UserNo, ModuleNo, ActionDate FROM XTUserLog WHERE ActionContent = '退出系统'"));
    ASSERT_EQ(log.rowCount(), 1);
    EXPECT_EQ(log.text(QStringLiteral("UserNo")), QStringLiteral("系统管理员"));
    EXPECT_EQ(log.text(QStringLiteral("ModuleNo")), QStringLiteral("frmMain"));
    EXPECT_FALSE(log.isNull(QStringLiteral("ActionDate")));
}

TEST_P(MainFormTest, FormThatRefusesToCloseCancelsTheExit)
{
    // The main window holds the form once it is created. The guarded pointer lets the test reach
    // it and turns null if the form is deleted.
    QPointer<StubbornForm> stubborn;
    ScopedForm form(QStringLiteral("TfrmSupplierInfo"), [&](const FormCreateArgs &) { return stubborn = new StubbornForm; });
    TfrmMain &m = startMain();
    ASSERT_TRUE(m.suiMainMenu1->click(QStringLiteral("NJBSupplier")));
    messages.answers = {QMessageBox::Yes};
    // The question was answered Yes, yet one open form refuses. The exit is called off without a
    // log row, so the row must be written after the forms have agreed to close.
    EXPECT_FALSE(m.close());
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(logLines(QStringLiteral("退出系统")), 0);
    stubborn->refuse = false;
    // The first Yes was used up by the cancelled attempt. Each attempt asks again and needs its
    // own answer.
    messages.answers = {QMessageBox::Yes};
    EXPECT_TRUE(m.close());
    EXPECT_EQ(logLines(QStringLiteral("退出系统")), 1);
}

// ---------------------------------------------------------------- switching

TEST_P(MainFormTest, SwitchingOperatorRewritesTheOperatorPanel)
{
    // Keeps one form open across the switch: it must survive a cancelled login and be gone after a
    // successful one.
    ScopedForm form(QStringLiteral("TfrmSupplierInfo"), plainForm);
    TfrmMain &m = startMain();
    const QStringList before = panels();
    ASSERT_TRUE(m.suiMainMenu1->click(QStringLiteral("NJBSupplier")));

    // cancelled: nothing changes, the open form included
    wizard = [](int) { return AccountWizardResult{}; };
    // Changing the operator opens the wizard on page 2, while changing the account set opens it on
    // page 1.
    ASSERT_TRUE(m.suiMainMenu1->click(QStringLiteral("NXTChangeUeser")));
    EXPECT_EQ(steps, QStringList{QStringLiteral("wizard2")});
    EXPECT_EQ(panels(), before);
    EXPECT_NE(m.findMdiForm(QStringLiteral("frmSupplierInfo")), nullptr);

    ASSERT_TRUE(m.suiMainMenu1->click(QStringLiteral("NJBSupplier")));
    wizard = [this](int page) { return logIn(page, dbName, QStringLiteral("测试帐套"), QStringLiteral("002"), QStringLiteral("李四")); };
    ASSERT_TRUE(m.suiMainMenu1->click(QStringLiteral("NXTChangeUeser")));
    pumpEvents();
    // The account set stays the same, so only the third panel may differ from the earlier
    // snapshot.
    EXPECT_EQ(panels(), (QStringList{before[0], before[1], QStringLiteral("当前用户：李四"), before[3]}));
    // what the previous operator had open does not stay open for the next one
    EXPECT_EQ(m.findMdiForm(QStringLiteral("frmSupplierInfo")), nullptr);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(MainFormTest, SwitchingAccountSetRewritesServerAccountAndOperator)
{
    const QString second = secondAccountSet();
    // Goes into the first set only and before the start, so the window builds its report menu from
    // it and the second set has none to offer.
    db().exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataType, Name, DataSql) VALUES ('SQLDE1', '自定义报表', '我的报表', 'select 1')"));
    TfrmMain &m = startMain();
    // the first account set's own report
    ASSERT_NE(CustomReportSubmenu(*m.suiMainMenu1), nullptr);
    EXPECT_NE(m.findChild<QAction *>(QStringLiteral("SQLDE1")), nullptr);
    // Logs in to the other set, which moves the shared connection as well. The window then has to
    // rebuild whatever it read from the old set.
    wizard = [&](int page) { return logIn(page, second, QStringLiteral("二号帐套"), QStringLiteral("001"), QStringLiteral("王五")); };
    ASSERT_TRUE(m.suiMainMenu1->click(QStringLiteral("NXTChangeAccount")));
    EXPECT_EQ(steps, QStringList{QStringLiteral("wizard1")});
    EXPECT_EQ(panels(), (QStringList{QStringLiteral("服务器名：") + serverName, QStringLiteral("帐套名：二号帐套"),
                                     QStringLiteral("当前用户：王五"), versionPanel()}));
    EXPECT_EQ(db().currentDatabase(), second);
    EXPECT_EQ(Login().CurrentDBName, second);
    // reports of the previous account set are not offered in the new one
    EXPECT_EQ(CustomReportSubmenu(*m.suiMainMenu1), nullptr);
    EXPECT_EQ(m.findChild<QAction *>(QStringLiteral("SQLDE1")), nullptr);
}

// The home page hides the menu's separators as it mirrors the menu, NUDeRpt among them while the
// set has no reports; the set switched to brings its reports into 报表统计 and the home page's tree,
// and a set without them turns the entry back into a hidden separator.
TEST_P(MainFormTest, SwitchingToASetWithReportsShowsThemUnderTheReportMenu)
{
    // Uses the real home page instead of a plain widget, because its tree mirrors the menu and
    // hides separators there.
    ScopedForm home(QStringLiteral("TfrmGuidForm"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmGuidForm(a); });
    const QString second = secondAccountSet();
    {
        // A short-lived connection adds the report, leaving the shared one on the first set. It is
        // closed at the end of this block, before the window starts.
        Connection c;
        c.open(test::paramsFor(engine(), second));
        c.exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataType, Name, DataSql) VALUES ('SQLDE1', '自定义报表', '我的报表', 'select 1')"));
    }
    TfrmMain &m = startMain();
    pumpEvents();
    // The same action is followed through both switches: it has to change between separator and
    // submenu in place, since the pointer is not fetched again.
    QAction *anchor = m.suiMainMenu1->action(QStringLiteral("NUDeRpt"));
    ASSERT_NE(anchor, nullptr);
    ASSERT_NE(m.findMdiForm(QStringLiteral("frmGuidForm")), nullptr);
    EXPECT_TRUE(anchor->isSeparator());
    EXPECT_FALSE(anchor->isVisible());

    // Fetches the home page anew on each call, because a switch may replace it. It finds the
    // branch whose stored name is NReport and looks for the caption among that branch's children;
    // without a page the answer is false.
    const auto homeTreeHas = [&](const QString &caption) {
        auto *page = qobject_cast<TfrmGuidForm *>(m.findMdiForm(QStringLiteral("frmGuidForm")));
        if (!page)
            return false;
        const QTreeWidgetItem *root = page->suiMunuTree->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->data(0, Qt::UserRole).toString() == QLatin1String("NReport"))
                for (int j = 0; j < root->child(i)->childCount(); ++j)
                    if (root->child(i)->child(j)->text(0) == caption)
                        return true;
        return false;
    };
    const QString first = dbName;
    struct Case {
        const char *what;
        QString set;
        bool reports;
    };
    // Goes there and back, so the entry is checked both when it gains its submenu and when it
    // loses it again.
    for (const Case &c : {Case{"to the set with a report", second, true}, Case{"back to the set without", first, false}}) {
        SCOPED_TRACE(c.what);
        wizard = [&](int page) { return logIn(page, c.set, QStringLiteral("帐套"), QStringLiteral("001"), QStringLiteral("王五")); };
        ASSERT_TRUE(m.suiMainMenu1->click(QStringLiteral("NXTChangeAccount")));
        pumpEvents();
        ASSERT_EQ(db().currentDatabase(), c.set);
        ASSERT_NE(m.findMdiForm(QStringLiteral("frmGuidForm")), nullptr);
        EXPECT_EQ(anchor->isVisible(), c.reports);
        // The entry is a separator exactly when the set has no reports. Visibility is checked
        // separately because the home page hid the separator, and turning it into a submenu must
        // show it again.
        EXPECT_EQ(anchor->isSeparator(), !c.reports);
        QMenu *reports = CustomReportSubmenu(*m.suiMainMenu1);
        EXPECT_EQ(reports != nullptr, c.reports);
        if (reports) {
            EXPECT_EQ(anchor->text(), QStringLiteral("自定义报表"));
            ASSERT_EQ(reports->actions().size(), 1);
            EXPECT_EQ(reports->actions().constFirst()->text(), QStringLiteral("我的报表"));
            EXPECT_TRUE(reports->actions().constFirst()->isVisible());
        }
        // The menu alone is not enough: the home page's tree has to follow the switch too.
        EXPECT_EQ(homeTreeHas(QStringLiteral("自定义报表")), c.reports);
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(MainFormTest, AccountSetOpenedWithoutLoginGoesBackToThePreviousOne)
{
    const QString second = secondAccountSet();
    TfrmMain &m = startMain();
    const QStringList before = panels();
    // A copy, not a reference, since the wizard below overwrites the shared login state before the
    // comparison.
    const LoginState state = Login();
    struct Case {
        const char *what;
        bool closeConnection;
    };
    for (const Case c : {Case{"set opened, login cancelled", false}, Case{"connection lost in the wizard", true}}) {
        SCOPED_TRACE(c.what);
        // Leaves everything changed, login state and connection alike, and then reports that
        // nobody logged in. The window has to restore both from what it held before the wizard
        // opened.
        wizard = [&](int page) {
            logIn(page, second, QStringLiteral("二号帐套"), QStringLiteral("009"), QStringLiteral("王五"));
            // In this case going back takes more than choosing the old database: the connection
            // has to be opened again first.
            if (c.closeConnection)
                DMFM().PADOConnetion1.close();
            return AccountWizardResult{false, true};
        };
        ASSERT_TRUE(m.suiMainMenu1->click(QStringLiteral("NXTChangeAccount")));
        EXPECT_EQ(panels(), before);
        EXPECT_EQ(Login().CurrentAccountName, state.CurrentAccountName);
        EXPECT_EQ(Login().CurrentUserNo, state.CurrentUserNo);
        EXPECT_EQ(Login().CurrentDBName, dbName);
        // Asserted because asking a closed connection for its database would only add a second,
        // misleading failure.
        ASSERT_TRUE(db().isOpen());
        EXPECT_EQ(db().currentDatabase(), dbName);
        EXPECT_TRUE(messages.shown.isEmpty());
    }
}

// ---------------------------------------------------------------- office-message poll

TEST_P(MainFormTest, PollRunsOnlyWhenTheAccountSetUsesOfficeMessages)
{
    // In the second round a new window replaces the first. SetOfficeMessagePoll takes no window,
    // so the checks also show that it reaches the current one.
    for (const bool oa : {false, true}) {
        SCOPED_TRACE(oa);
        useOA = oa;
        TfrmMain &m = startMain();
        EXPECT_EQ(m.Timer1->isActive(), oa);
        EXPECT_EQ(m.Timer1->interval(), TfrmMain::PollInterval);
        SetOfficeMessagePoll(false);
        EXPECT_FALSE(m.Timer1->isActive());
        SetOfficeMessagePoll(true);
        EXPECT_TRUE(m.Timer1->isActive());
    }
}

TEST_P(MainFormTest, PollShowsMessagesAndGoesOnAfterAFailedPoll)
{
    useOA = true;
    TfrmMain &m = startMain();
    // Sends from operator 001 to 001, the number the default wizard logs in with, so the poll
    // finds the message addressed to the current operator.
    const auto send = [this](const QString &subject) {
        db().exec(QStringLiteral("INSERT INTO FZOAInfo (SendOperaterID, ReceiveOperaterID, SendTime, SendSubject, SendMsg, Flag) "
                                 "VALUES ('001', '001', GetDate(), ?, 'x', 0)"),
                  {subject});
    };
    send(QStringLiteral("一"));
    // The handler is called directly, so the test does not have to wait for the timer.
    m.Timer1Timer();
    EXPECT_EQ(m.findChildren<TfrmOARec *>().size(), 1);

    // Renaming the table makes the poll's query fail without losing the messages stored in it.
    db().exec(QStringLiteral("ALTER TABLE FZOAInfo RENAME TO FZOAInfoX"));
    m.Timer1Timer();
    m.Timer1Timer();
    EXPECT_TRUE(m.Timer1->isActive());
    // Two failures in a row stretch the interval to four times the normal one, so a lasting fault
    // is asked about less often. No message is shown, as nobody started the poll.
    EXPECT_EQ(m.Timer1->interval(), 4 * TfrmMain::PollInterval);
    EXPECT_TRUE(messages.shown.isEmpty());

    db().exec(QStringLiteral("ALTER TABLE FZOAInfoX RENAME TO FZOAInfo"));
    send(QStringLiteral("二"));
    m.Timer1Timer();
    const QList<TfrmOARec *> popups = m.findChildren<TfrmOARec *>();
    // One popup more than before: the first message, already shown, does not come up again.
    ASSERT_EQ(popups.size(), 2);
    EXPECT_EQ(popups.last()->lblSubject->text(), QStringLiteral("二"));
    // A single successful poll brings the normal interval back.
    EXPECT_EQ(m.Timer1->interval(), TfrmMain::PollInterval);

    // Inside another operation's transaction the poll waits for its next turn.
    send(QStringLiteral("三"));
    // The message was stored before the transaction began, so the rollback does not remove it and
    // the next poll can still show it.
    db().begin();
    m.Timer1Timer();
    EXPECT_EQ(m.findChildren<TfrmOARec *>().size(), 2);
    db().rollback();
    m.Timer1Timer();
    EXPECT_EQ(m.findChildren<TfrmOARec *>().size(), 3);
}

// Parameterised tests run only for the engines they are instantiated with; engine() returns the
// current one.
TAVRO_INSTANTIATE_ENGINES(MainFormTest);

// ---------------------------------------------------------------- no server at start-up

class StartWithoutServerTest : public ::testing::Test {
protected:
    // The window is a member and so already exists when this runs. The home folder set here
    // therefore has to be looked up when IniMain runs, not when the window is built.
    void SetUp() override
    {
        home = test::scratchFolder() + QStringLiteral("/noserver");
        // The home holds the help index the build ships.
        QDir().mkpath(home + QStringLiteral("/Help"));
        QFile index(home + QStringLiteral("/Help/index.html"));
        // Opening for writing is enough to create the file; it stays empty, since only its
        // presence and path matter.
        index.open(QIODevice::WriteOnly);
        m_home = qgetenv("TAVRO_HOME");
        qputenv("TAVRO_HOME", home.toUtf8());
        Login() = LoginState{};
        // A server that refuses at once.
        WriteServerSettings({QStringLiteral("127.0.0.1:1"), QStringLiteral("sa"), QString()}, home + QStringLiteral("/ConfigServer.ini"));
        // Each setter returns the function it replaces, kept for TearDown. Targets are noted
        // instead of opened, so no browser starts during the test.
        m_shell = setShellRunner([this](const ShellRequest &r) { shell << r.target; });
        // Unlike a real termination this returns to the caller, so IniMain carries on after it and
        // must still come back with false.
        m_terminator = setProcessTerminator([this](int code) { exitCodes << code; });
        main.Steps.wait = [](int) {};
        // Recorded so that the tests can show it does not run without a connection.
        main.Steps.createDemoAccount = [this] { steps << QStringLiteral("demo"); };
        main.Steps.updateOldAccount = [] { return 1; };
        main.Steps.accountWizard = [this](QWidget *, int page) {
            steps << QStringLiteral("wizard%1").arg(page);
            return AccountWizardResult{};
        };
    }
    // The recorders refer to this fixture, so the previous functions have to be back before it is
    // destroyed.
    void TearDown() override
    {
        setShellRunner(m_shell);
        setProcessTerminator(m_terminator);
        qputenv("TAVRO_HOME", m_home);
        Login() = LoginState{};
    }

    QString home;
    // Declared before the window, so it is constructed earlier and destroyed later: a message box
    // raised at either end is still recorded.
    RecordingScope messages;
    TfrmMain main;
    QStringList shell;
    QStringList steps;
    QList<int> exitCodes;

private:
    QByteArray m_home;
    ShellRunner m_shell;
    ProcessTerminator m_terminator;
};

// After a failed connection the help index is opened and the user is asked about a download. No
// leads to the wizard's page 0, where the server can be set, and closing that ends the start.
TEST_F(StartWithoutServerTest, NoOpensTheServerPageOfTheWizard)
{
    messages.answers = {QMessageBox::No};
    EXPECT_FALSE(main.IniMain());   // the wizard closed without a login
    EXPECT_EQ(shell, QStringList{home + QStringLiteral("/Help/index.html")});
    EXPECT_EQ(steps, QStringList{QStringLiteral("wizard0")});
    ASSERT_EQ(messages.shown.size(), 1);
    const MessageBoxRequest &q = messages.last();
    EXPECT_EQ(q.caption, QStringLiteral("提示"));
    EXPECT_EQ(q.icon, QMessageBox::Question);
    EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No);
    const QStringList lines = q.text.split(QLatin1Char('\n'));
    // Asserted first because the lines are then read by index, up to the sixth.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("与服务器建立连接失败，是否需要下载Sql Server数据库..........."));
    EXPECT_EQ(lines[1], QStringLiteral("       "));
    EXPECT_EQ(lines[5], QStringLiteral(" 3、下载并安装完MSDE后请重启计算机再次登陆本系统。"));
    EXPECT_TRUE(exitCodes.isEmpty());
}

// A home without the help index says so before it asks, and opens nothing.
TEST_F(StartWithoutServerTest, AHomeWithoutTheHelpIndexSaysSo)
{
    ASSERT_TRUE(QFile::remove(home + QStringLiteral("/Help/index.html")));
    // Answers are used in order: Ok for the note about the absent file, No for the question that
    // follows.
    messages.answers = {QMessageBox::Ok, QMessageBox::No};
    EXPECT_FALSE(main.IniMain());
    EXPECT_TRUE(shell.isEmpty());
    ASSERT_EQ(messages.shown.size(), 2);
    // The message shows the path with the platform's own separators, so the expected path is
    // converted the same way.
    EXPECT_TRUE(messages.shown[0].text.contains(QDir::toNativeSeparators(home + QStringLiteral("/Help/index.html"))))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.shown[1].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(steps, QStringList{QStringLiteral("wizard0")});
}

TEST_F(StartWithoutServerTest, YesOpensTheDownloadAndEndsTheProcess)
{
    messages.answers = {QMessageBox::Yes};
    EXPECT_FALSE(main.IniMain());
    // The help index comes first and the download second, hence the look at index 1 below. Only
    // the scheme is compared, so the address may change without touching this test.
    ASSERT_EQ(shell.size(), 2);
    EXPECT_TRUE(shell[1].startsWith(QLatin1String("https://")));
    EXPECT_EQ(exitCodes, QList<int>{100});
    // Neither the demo set nor the wizard may run once the process is due to end.
    EXPECT_TRUE(steps.isEmpty());
}

// ---------------------------------------------------------------- splash

TEST(SplashTest, ConnectingMessageAndHiddenClock)
{
    // In place before the splash exists, so a message box would be recorded and not block the run.
    RecordingScope messages;
    TfrmSplash splash;
    EXPECT_EQ(splash.objectName(), QStringLiteral("frmSplash"));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash.Timer1->isActive());
    EXPECT_EQ(splash.Timer1->interval(), 1000);
    EXPECT_EQ(splash.Animate1->StopFrame, 8);
    splash.show();
    EXPECT_EQ(splash.lblMsg->text(), QStringLiteral("正在与服务器建立连接，请稍候..................."));
    // Called directly instead of waiting a second for the timer. The label gets its text although
    // it stays hidden, and the prefix "20" fits any year of this century.
    splash.Timer1Timer();
    EXPECT_TRUE(splash.lblTime->text().startsWith(QStringLiteral("当前时间：20")));
    EXPECT_TRUE(splash.lblTime->isHidden());
    EXPECT_TRUE(splash.Timer1->isActive());
    EXPECT_TRUE(messages.shown.isEmpty());
}

} // namespace
