/*
 * Takes the user from server settings through the choice of an account set to the operator login,
 * and also creates, deletes, hides and carries forward account sets. Every page works on the one
 * shared connection, which FormShow captures together with the login state so that finishRun can
 * put both back when nobody logs in. Choosing a set moves the connection into it but builds its
 * login state in m_pending; suibtLoginClick copies that into Login() only after the password
 * matches. Administrative actions first ask for an operator of the set concerned and then return
 * the connection to the database the wizard was opened from.
 */
#include "tavro/core/useaccount.h"

#include "tavro/core/accountdialogs.h"
#include "tavro/core/config.h"
#include "tavro/core/createaccount.h"
#include "tavro/core/dbadmin.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/operatorpassword.h"
#include "tavro/core/rights.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/inifile.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

namespace tavro::core {

using formbuild::button;
using formbuild::buttonRow;
using formbuild::named;

namespace {

const QString kDeleteFailed = QStringLiteral("删除帐套失败！可能有人正在使用该帐套");

// The database name is left out of the comparison on purpose: RestoreSession handles a different
// database on the same server by switching to it, and reconnects only when one of these fields
// differs.
bool sameServer(const ConnectParams &a, const ConnectParams &b)
{
    return a.server == b.server && a.user == b.user && a.password == b.password && a.dataFolder == b.dataFolder
        && a.pgDatabase == b.pgDatabase && a.file == b.file;
}

// Sets a SilentRunMode for its lifetime.
class SilentRun {
public:
    // Stores the old mode and sets the new one in one step. The destructor puts the old one back
    // when the scope is left by an exception too, so a failed step cannot leave the program in
    // silent mode.
    explicit SilentRun(int mode) : m_previous(std::exchange(Login().SilentRunMode, mode)) {}
    ~SilentRun() { Login().SilentRunMode = m_previous; }
    SilentRun(const SilentRun &) = delete;
    SilentRun &operator=(const SilentRun &) = delete;

private:
    int m_previous;
};

void startRemoteAssistance()
{
    const QString tool = programHome() + QStringLiteral("/tavroread/TeamViewer/TeamViewer");
    // Without an executable tool at this path the click has no effect. The tool is started
    // detached, so it goes on running after this program ends.
    if (QFileInfo(tool).isExecutable())
        QProcess::startDetached(tool, {});
}

} // namespace

UseAccountServices &useAccountServices()
{
    // One instance for the whole program, handed out by reference, so an entry assigned later is
    // seen by each caller after that. The entries left empty are skipped, because the callers here
    // test a service before they call it.
    static UseAccountServices services{
        [] { db::ensureRegistry(sharedConnection()); },
        {},
        {},
        startRemoteAssistance,
    };
    return services;
}

// ---- session

SessionSnapshot CaptureSession()
{
    Connection &conn = sharedConnection();
    SessionSnapshot s;
    s.login = Login();
    s.open = conn.isOpen();
    s.params = conn.params();
    // Kept apart from the parameters, since the connection can be moved to another database after
    // it was opened. RestoreSession writes this name into the parameters when it has to reconnect.
    s.database = conn.currentDatabase();
    return s;
}

void RestoreSession(const SessionSnapshot &snapshot)
{
    // The login state goes back first, so it is restored even when the server can no longer be
    // reached. The connection then takes one of three ways: closed if it was closed before,
    // reopened if it is down or on another server, or only switched to the old database.
    Login() = snapshot.login;
    Connection &conn = sharedConnection();
    if (!snapshot.open) {
        conn.close();
        return;
    }
    try {
        if (!conn.isOpen() || !sameServer(conn.params(), snapshot.params)) {
            conn.close();
            ConnectParams p = snapshot.params;
            p.database = snapshot.database;
            conn.open(p);
        } else if (conn.currentDatabase().compare(snapshot.database, Qt::CaseInsensitive) != 0) {
            conn.useDatabase(snapshot.database);
        }
    } catch (const DbError &) {
        // A failed return ends in a closed connection instead of an error, so callers have to
        // check isOpen() afterwards, as finishRun does.
        conn.close();
    }
}

// ---- the wizard

TfrmUseAccount::TfrmUseAccount(const FormCreateArgs &args) : TfrmRootSui(args)
{
    build();
}

void TfrmUseAccount::build()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("frmUseAccount"));
    setWindowTitle(QStringLiteral("系统配置"));
    pageControl = named<QTabWidget>(this, "pageControl");
    tbsConnect = buildConnectPage();
    tbsSelectAccount = buildSelectPage();
    tbsLogin = buildLoginPage();
    // The order of these three calls fixes the page numbers 0, 1 and 2 that IniForm and the button
    // handlers use. A page inserted between them would need those numbers changed as well.
    pageControl->addTab(tbsConnect, QStringLiteral("服务器"));
    pageControl->addTab(tbsSelectAccount, QStringLiteral("帐套"));
    pageControl->addTab(tbsLogin, QStringLiteral("登录"));
    // Only the buttons move between the pages.
    pageControl->tabBar()->hide();
    // The login page opens on the password: the Enter that chose the set must leave no button
    // holding the keyboard that a second Enter would press.
    connect(pageControl, &QTabWidget::currentChanged, this, [this] { focusLoginPassword(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pageControl);
    resize(520, 380);
}

QWidget *TfrmUseAccount::buildConnectPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbsConnect"));
    suiSerName = named<QLineEdit>(page, "suiSerName", QStringLiteral("."));
    suiSaName = named<QLineEdit>(page, "suiSaName", QStringLiteral("sa"));
    suiSAPasssword = formbuild::passwordEdit(page, "suiSAPasssword");
    suibtCheckSave = button(page, "suibtCheckSave", QStringLiteral("测试连接"), this, &TfrmUseAccount::suibtCheckSaveClick);
    suiButton5 = button(page, "suiButton5", QStringLiteral("下一步"), this, &TfrmUseAccount::suiButton5Click);
    suiButton6 = button(page, "suiButton6", QStringLiteral("取消"), this, &TfrmUseAccount::suiButton6Click);

    auto *info = named<QLabel>(page, "Label5",
                               QStringLiteral("服务器名为“.”时使用本机内置的数据库，无需另外安装；使用数据库服务器时请填写“主机名:端口”"
                                              "以及数据库服务器的管理员名和密码。"));
    info->setWordWrap(true);
    auto *support = named<QLabel>(page, "Label8", QStringLiteral("技术支持：请与您的软件供应商联系。"));
    Label9 = named<QLabel>(page, "Label9", QStringLiteral("<a href=\"assist\">远程协助解决问题</a>"));
    connect(Label9, &QLabel::linkActivated, this, &TfrmUseAccount::Label9Click);
    Image7 = named<QLabel>(page, "Image7");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("服务器名"), suiSerName);
    form->addRow(QStringLiteral("管理员名"), suiSaName);
    form->addRow(QStringLiteral("管理员密码"), suiSAPasssword);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(info);
    auto *help = new QHBoxLayout;
    help->addWidget(support);
    help->addWidget(Label9);
    help->addWidget(Image7);
    layout->addLayout(help);
    layout->addStretch();
    layout->addLayout(buttonRow({suibtCheckSave, suiButton5, suiButton6}));
    return page;
}

QWidget *TfrmUseAccount::buildSelectPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbsSelectAccount"));
    dbgAccount = named<DataGrid>(page, "dbgAccount");
    dbgAccount->setRowNumbersVisible(false);
    dbgAccount->setReadOnly(true);
    dbgAccount->setRowSelect(true);
    dbgAccount->setAutoSort(false);
    dbgAccount->setColumns({
        {QStringLiteral("AccountNo"), QStringLiteral("序号"), 50},
        {QStringLiteral("AccountName"), QStringLiteral("帐套名称"), 180},
        {QStringLiteral("DBName"), QStringLiteral("数据库名称"), 140},
        {QStringLiteral("POSFlag"), QStringLiteral("Pos帐套"), 60},
    });
    // The grid is given the address of the member, and listAccounts assigns each new result to
    // that same member, so this binding is made only once.
    dbgAccount->setDataset(&dtsAccount);
    connect(dbgAccount, &DataGrid::cellDoubleClicked, this, [this] { suibtNextClick(); });

    suibtCreateAccount = button(page, "suibtCreateAccount", QStringLiteral("创建帐套"), this, &TfrmUseAccount::suibtCreateAccountClick);
    suibtDeleteAccount = button(page, "suibtDeleteAccount", QStringLiteral("删除帐套"), this, &TfrmUseAccount::suibtDeleteAccountClick);
    suibtLast = button(page, "suibtLast", QStringLiteral("上一步"), this, &TfrmUseAccount::suibtLastClick);
    suibtNext = button(page, "suibtNext", QStringLiteral("下一步"), this, &TfrmUseAccount::suibtNextClick);
    suibtCancel = button(page, "suibtCancel", QStringLiteral("取消"), this, &TfrmUseAccount::suibtCancelClick);
    suibtNew = button(page, "suibtNew", QStringLiteral("数据处理"), this, &TfrmUseAccount::suibtNewClick);
    // Hidden but still enabled: FormKeyDown triggers it through click(), which works on a button
    // that is not visible. Disabling it would make that shortcut do nothing.
    suibtNew->hide();

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(dbgAccount);
    layout->addLayout(buttonRow({suibtNew, suibtCreateAccount, suibtDeleteAccount, suibtLast, suibtNext, suibtCancel}));
    return page;
}

QWidget *TfrmUseAccount::buildLoginPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbsLogin"));
    suicmbName = named<QComboBox>(page, "suicmbName");
    suidbPassWord = formbuild::passwordEdit(page, "suidbPassWord");
    suiLgLast = button(page, "suiLgLast", QStringLiteral("上一步"), this, &TfrmUseAccount::suiLgLastClick);
    suibtLogin = button(page, "suibtLogin", QStringLiteral("确定"), this, &TfrmUseAccount::suibtLoginClick);
    suiLgCancel = button(page, "suiLgCancel", QStringLiteral("取消"), this, &TfrmUseAccount::suiLgCancelClick);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户帐号"), suicmbName);
    form->addRow(QStringLiteral("密   码"), suidbPassWord);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(named<QLabel>(page, "Label12", QStringLiteral("提示：系统管理员初始密码默认为空")));
    layout->addStretch();
    layout->addLayout(buttonRow({suiLgLast, suibtLogin, suiLgCancel}));
    return page;
}

// ---- running

// Routines that work on the login state see the prepared one while fn runs.
template <class Fn> void TfrmUseAccount::withPending(Fn &&fn)
{
    // The swap makes Login() hold the prepared state while fn runs, and the destructor swaps back
    // even if fn throws. A field fn sets in Login() therefore ends up in m_pending, and the real
    // login state is unchanged. Calls must not be nested, because the inner one would swap the
    // real state back in.
    struct Swap {
        LoginState &a;
        LoginState &b;
        Swap(LoginState &x, LoginState &y) : a(x), b(y) { std::swap(a, b); }
        ~Swap() { std::swap(a, b); }
    } swap(Login(), m_pending);
    fn();
}

void TfrmUseAccount::FormShow()
{
    // Taken before the wizard moves the connection, because this is the state that finishRun and
    // goHome return to. Taking it after a set was entered would make cancelling stay in that set.
    m_entry = CaptureSession();
    m_hasPending = false;
    m_running = true;
    TfrmRootSui::FormShow();
    Loginflag = false;
    SelectAccountFlag = false;
    suicmbName->setEnabled(true);
    dbgAccount->setColumnVisible(dbgAccount->columnIndex(QStringLiteral("POSFlag")), true);
    focusLoginPassword();
}

void TfrmUseAccount::focusLoginPassword()
{
    // currentChanged fires for each page change, so the test keeps the focus from being sent to a
    // field on a page that is not showing.
    if (pageControl->currentWidget() == tbsLogin)
        suidbPassWord->setFocus();
}

void TfrmUseAccount::done(int result)
{
    // Runs before the base class ends the dialog, so whoever opened the wizard already finds the
    // restored session when it returns.
    finishRun();
    TfrmRootSui::done(result);
}

void TfrmUseAccount::FormClose()
{
    finishRun();
    TfrmRootSui::FormClose();
}

void TfrmUseAccount::finishRun()
{
    // Both done() and FormClose() come here, and one closing may pass through both. The flag set
    // in FormShow lets only the first call act, so the session is not restored twice.
    if (!m_running)
        return;
    m_running = false;
    m_hasPending = false;
    // After a successful login the connection and Login() already belong to the new set, so
    // nothing is put back.
    if (Loginflag)
        return;
    // No login: the program stays where it was, and no longer holds the set it entered.
    SelectAccountFlag = false;
    RestoreSession(m_entry);
    Connection &conn = sharedConnection();
    try {
        // RestoreSession may have left the connection closed, or open without a database, so both
        // are checked before the set is announced again.
        if (conn.isOpen()) {
            db::leaveOtherOpenSets(conn);
            if (!conn.currentDatabase().isEmpty())
                db::announceOpenSet(conn, conn.currentDatabase());
        }
    } catch (const DbError &) {
        // The next beat of the record leaves it.
    }
}

void TfrmUseAccount::IniForm()
{
    TfrmRootSui::IniForm();
    // Loads what the current page shows, so callers must switch the page before calling this. The
    // server page has nothing to load from the database.
    if (pageControl->currentIndex() == 1)
        listAccounts();
    else if (pageControl->currentIndex() == 2)
        IniOperator();
}

void TfrmUseAccount::listAccounts()
{
    Connection &conn = sharedConnection();
    // The registry table has to exist before it is queried below.
    db::ensureRegistry(conn);
    // With a hosted database name the list is narrowed to that one set, and the buttons that
    // create and delete sets are hidden.
    const QString hosted = Login().HostedDBName;
    suibtCreateAccount->setVisible(hosted.isEmpty());
    suibtDeleteAccount->setVisible(hosted.isEmpty());
    // COALESCE makes a missing HideFlag count as visible: a row with Null gives 0 and is listed, a
    // row with 1 is left out. A plain HideFlag=0 would drop the Null rows.
    QString sql = QStringLiteral("SELECT * FROM msdb.AccountInfo WHERE VersionFlag=12 AND COALESCE(HideFlag,0)=0");
    Params params;
    if (!hosted.isEmpty()) {
        sql += QStringLiteral(" AND DBName=?");
        params << hosted;
    }
    dtsAccount = conn.query(sql + QStringLiteral(" ORDER BY AccountNo"), params);
    dtsAccount.first();
    if (!dtsAccount.isEmpty() && dbgAccount->view()) {
        // Row 0, column 1 is the name of the first set. Giving the grid the focus as well lets
        // Enter choose this set at once, since FormKeyDown looks for the focus inside the grid.
        const QModelIndex cell = dbgAccount->model()->index(0, 1);
        dbgAccount->view()->setCurrentIndex(cell);
        dbgAccount->view()->setFocus();
    }
}

void TfrmUseAccount::IniOperator()
{
    // Emptied first, because the user can go back and choose another set, whose operators must not
    // be added to those of the previous one. The query reads the current database, so the set must
    // have been entered before.
    suicmbName->clear();
    Dataset users = sharedConnection().query(QStringLiteral("SELECT UserName FROM JBUser ORDER BY UserNo"));
    for (users.first(); !users.eof(); users.next())
        suicmbName->addItem(users.text(QStringLiteral("UserName")));
    suicmbName->setCurrentIndex(suicmbName->count() > 0 ? 0 : -1);
}

void TfrmUseAccount::GetAccountSet()
{
    // Starts from a copy of the current state and lays the chosen row over it, so whatever the row
    // does not set keeps its present value. Login() itself stays as it is until the password has
    // been checked.
    m_pending = Login();
    CopyAccountRow(dtsAccount, m_pending);
    m_pending.AccountDataPath = GetSqlServerDataDir();
    if (!m_pending.HostedDBName.isEmpty())
        m_pending.AccPosFlag = true;
    withPending([] { LoadDocumentDefaults(configIniPath()); });
}

void TfrmUseAccount::DeleteMSDBRecord(int accountNo)
{
    // Removes only the registry entry; the caller drops the database itself.
    db::unregisterAccountSet(sharedConnection(), accountNo);
}

// ---- page 0: server settings

void TfrmUseAccount::suibtCheckSaveClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    // A hosted name whose directory cannot be read says why.
    QString why = QStringLiteral("请确认输入是否正确");
    try {
        // Only tests the typed values. They are written to the configuration by suiButton5Click,
        // not here.
        ok = TestServerConnection(suiSerName->text().trimmed(), suiSaName->text().trimmed(), suiSAPasssword->text(), QString());
    } catch (const DbError &e) {
        why = e.text();
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    if (ok)
        ShowHintBox(QStringLiteral("连接成功，你可以进行下一步操作"));
    else
        ShowErrorBox(QStringLiteral("连接失败！") + why);
}

void TfrmUseAccount::suiButton5Click()
{
    // The two names are trimmed, but the password is taken as typed, since a space can be part of
    // it.
    const ServerSettings settings{suiSerName->text().trimmed(), suiSaName->text().trimmed(), suiSAPasssword->text()};
    bool ok = false;
    QString why = QStringLiteral("请确认输入是否正确");
    try {
        ok = TestServerConnection(settings.server, settings.admin, settings.password, QString());
    } catch (const DbError &e) {
        why = e.text();
    }
    if (!ok) {
        ShowErrorBox(QStringLiteral("连接失败！") + why);
        return;
    }
    try {
        // Written only after the test succeeded, so a mistyped server does not replace settings
        // that work. It must also come before the next page, because ReopenEndedSession and
        // EnterSetForLogin read the settings back from this configuration.
        WriteServerSettings(settings, configIniPath());
    } catch (const IniFileError &e) {
        ShowErrorBox(e.text());
        return;
    }
    bool connected = false;
    QString failed = QStringLiteral("与服务器建立连接失败,请重试");
    try {
        connected = ConnectServer(sharedConnection(), settings.server, settings.admin, settings.password, QString());
    } catch (const DbError &e) {
        failed = e.text();
    }
    if (!connected) {
        ShowErrorBox(failed);
        return;
    }
    // Done before the list is filled, so that a set made here already appears in it.
    RunGuarded([] {
        if (const auto &demo = useAccountServices().CreateDemoAccount)
            demo();
    });
    pageControl->setCurrentIndex(1);
    RunGuarded([this] { IniForm(); });
}

void TfrmUseAccount::suiButton6Click()
{
    // Unlike the cancel buttons of the other two pages, this one does not use CloseForm and so
    // does not count on finishRun to put the session back.
    KillOwnProcess();
}

void TfrmUseAccount::Label9Click()
{
    if (!AskYesNo(QStringLiteral("远程协助由我们的技术人员通过网络查看和操作您的电脑，帮助您解决问题。\n是否现在启动远程协助工具？"),
                  QStringLiteral("提示"), QMessageBox::Question))
        return;
    if (const auto &start = useAccountServices().StartRemoteAssistance)
        start();
}

// ---- page 1: account sets

void TfrmUseAccount::suibtNextClick()
{
    if (dtsAccount.isEmpty())
        return;
    // A failed choice returns to the state just before this click, which need not be the one the
    // wizard opened with.
    const SessionSnapshot before = CaptureSession();
    // GetAccountSet overwrites m_pending, so the flag is cleared first and set again only when
    // every step has succeeded. Otherwise a failure halfway would leave suibtLoginClick with a
    // partly filled state.
    m_hasPending = false;
    try {
        GetAccountSet();
        if (!EnterSetForLogin(m_pending.CurrentDBName, m_pending.CurrentAccountName)) {
            RestoreSession(before);
            return;
        }
        // Comes after the set was entered, because the connection must stand in it, and inside
        // withPending, so that what it loads goes to the prepared state.
        withPending([] { LoadOrganSettings(); });
        IniOperator();
    } catch (const DbError &e) {
        RestoreSession(before);
        ShowErrorBox(e.text());
        return;
    } catch (const IniFileError &e) {
        RestoreSession(before);
        ShowErrorBox(e.text());
        return;
    }
    m_hasPending = true;
    SelectAccountFlag = true;
    pageControl->setCurrentIndex(2);
}

bool TfrmUseAccount::ReopenEndedSession()
{
    Connection &conn = sharedConnection();
    // An open connection object does not prove that the server still holds the session, so it is
    // also pinged.
    if (conn.isOpen() && conn.ping())
        return true;
    const ServerSettings settings = ReadServerSettings(configIniPath());
    // Reconnects without naming a database. EnterSetForLogin then sees that the current database
    // is not the wanted one and connects to the set itself.
    if (ConnectServer(conn, settings.server, settings.admin, settings.password, QString()))
        return true;
    ShowErrorBox(QStringLiteral("无法连接到服务器！"));
    return false;
}

bool TfrmUseAccount::EnterSetForLogin(const QString &dbName, const QString &accountName)
{
    if (!ReopenEndedSession())
        return false;
    const ServerSettings settings = ReadServerSettings(configIniPath());
    Connection &conn = sharedConnection();
    // A set another program is restoring is not entered until it is done.
    if (const db::SetRestoreState state = db::setRestoreState(conn, dbName); state.restoring) {
        ShowErrorBox(QStringLiteral("帐套“%1”正在被%2恢复数据，请在恢复完成后再登陆！").arg(accountName, state.holder));
        return false;
    }
    // A set that does not open leaves the wizard where it is, without a word.
    const bool entered = conn.currentDatabase().compare(dbName, Qt::CaseInsensitive) == 0
                         || ConnectServer(conn, settings.server, settings.admin, settings.password, dbName);
    // Waiting at its password page, the wizard is named where a restore looks for the programs
    // that have the set open.
    if (entered) {
        db::announceOpenSet(conn, dbName);
        db::leaveOtherOpenSets(conn);
    }
    return entered;
}

void TfrmUseAccount::suibtLastClick()
{
    pageControl->setCurrentIndex(0);
}

void TfrmUseAccount::suibtCancelClick()
{
    CloseForm(this);
}

void TfrmUseAccount::goHome()
{
    Connection &conn = sharedConnection();
    // Empty if the connection was closed when the wizard opened. When the home database cannot be
    // entered, the connection falls back to no particular database, so it does not stay in the set
    // just visited.
    const QString home = m_entry.open ? m_entry.database : QString();
    if (!UseDatabase(conn, home))
        UseDatabase(conn, QString());
}

bool TfrmUseAccount::confirmAdministrator(const QString &dbName)
{
    bool ok = false;
    // The connection is moved into the set while the operator dialog runs, so that the operators
    // of this set are asked. It is taken out again below whatever the answer, which a deletion
    // needs, since a database in use by its own connection may refuse to be dropped.
    if (UseDatabase(sharedConnection(), dbName)) {
        TfrmOpertorLogin login(this);
        ShowModalForm(&login);
        ok = login.Loginflag;
    } else {
        ShowErrorBox(QStringLiteral("帐套数据库“%1”无法打开！").arg(dbName));
    }
    goHome();
    return ok;
}

void TfrmUseAccount::suibtCreateAccountClick()
{
    RunGuarded([this] {
        // Created and registered from the wizard's home database; the dialog returns there.
        goHome();
        TfrmCreateAccount create(this);
        create.PageControl1->setCurrentIndex(0);
        ShowModalForm(&create);
        listAccounts();
    });
}

void TfrmUseAccount::suibtDeleteAccountClick()
{
    if (dtsAccount.isEmpty())
        return;
    if (!AskBeforeLosing(QStringLiteral("警告：删除后该帐套的数据将全部丢失\n      确实要删除该帐套吗？"), QStringLiteral("提示"), QMessageBox::Information))
        return;
    // Read before the dialog opens and the list is loaded again, so the number and the name stay
    // those of the row the user confirmed.
    const int accountNo = dtsAccount.toInt(QStringLiteral("AccountNo"));
    const QString dbName = dtsAccount.text(QStringLiteral("DBName"));
    // The account set the program works in stays.
    if (dbName.compare(m_entry.login.CurrentDBName, Qt::CaseInsensitive) == 0) {
        ShowErrorBox(kDeleteFailed);
        return;
    }
    if (!confirmAdministrator(dbName))
        return;
    Connection &conn = sharedConnection();
    try {
        // The commit is reached only when both the registry entry and the database are gone; an
        // error in either step skips it and shows the message. The list is reloaded in both cases.
        Transaction t(conn);
        DeleteMSDBRecord(accountNo);
        DropDatabase(conn, dbName);
        t.commit();
    } catch (const DbError &) {
        ShowErrorBox(kDeleteFailed);
    }
    RunGuarded([this] { listAccounts(); });
}

void TfrmUseAccount::HideSelectedAccount()
{
    if (dtsAccount.isEmpty() || !confirmAdministrator(dtsAccount.text(QStringLiteral("DBName"))))
        return;
    if (!AskYesNo(QStringLiteral("您真的要设置〖") + dtsAccount.text(QStringLiteral("AccountName")) + QStringLiteral("〗为隐藏状态吗？")))
        return;
    db::hideAccountSet(sharedConnection(), dtsAccount.toInt(QStringLiteral("AccountNo")));
    listAccounts();
}

void TfrmUseAccount::ShowAllAccounts()
{
    // With every set hidden the list is empty: the administrators of the first set of this
    // edition are asked then.
    QString dbName;
    if (!dtsAccount.isEmpty()) {
        dbName = dtsAccount.text(QStringLiteral("DBName"));
    } else {
        // Has no condition on HideFlag, so hidden sets are found too. With sets 3 and 5 both
        // hidden, an operator of set 3 has to confirm.
        const Dataset first = sharedConnection().query(QStringLiteral("SELECT DBName FROM msdb.AccountInfo WHERE VersionFlag=12 ORDER BY AccountNo LIMIT 1"));
        if (first.isEmpty())
            return;
        dbName = first.text(QStringLiteral("DBName"));
    }
    if (!confirmAdministrator(dbName))
        return;
    if (!AskYesNo(QStringLiteral("您真的要设置所有帐套为可见状态吗？")))
        return;
    db::showAllAccountSets(sharedConnection());
    listAccounts();
}

void TfrmUseAccount::suibtNewClick()
{
    if (dtsAccount.isEmpty())
        return;
    // Both values are copied now, because newPeriod reloads the list and the current row may then
    // be another one.
    const QString sourceDb = dtsAccount.text(QStringLiteral("DBName"));
    const bool tillSet = dtsAccount.toBool(QStringLiteral("PosFlag"));
    if (!confirmAdministrator(sourceDb))
        return;
    RunGuarded([&] { newPeriod(sourceDb, tillSet); });
}

void TfrmUseAccount::discardNewPeriodSet(const QString &dbName)
{
    Connection &conn = sharedConnection();
    try {
        // A transaction left open by the failed step is ended first, since the deletion below
        // begins its own. The connection then leaves the set that is about to be dropped.
        if (conn.inTransaction())
            conn.rollback();
        conn.useDatabase(QString());
        Transaction t(conn);
        // Both sides are lowercased, so a row holding "NewSet" is found for the name "newset" as
        // well.
        conn.exec(QStringLiteral("DELETE FROM msdb.AccountInfo WHERE LOWER(DBName)=?"), Params{dbName.toLower()});
        DropDatabase(conn, dbName);
        t.commit();
    } catch (const std::exception &) {
        // Reported by the caller's error; a set that cannot go stays registered and visible.
    }
    goHome();
}

void TfrmUseAccount::newPeriod(const QString &sourceDb, bool tillSet)
{
    Connection &conn = sharedConnection();
    if (!BackupDatabase(conn, sourceDb, NewPeriodBackupPath())) {
        ShowHintBox(QStringLiteral("备份数据库失败!"));
        return;
    }
    TfrmSelectDateNDisc dates(this);
    ShowModalForm(&dates);
    if (!dates.blnOK)
        return;

    // The creation dialog builds the new set from the backup just written.
    QString newDb;
    {
        // The block ends this mode together with the dialog, before the later steps run.
        const SilentRun silent(2);
        TfrmCreateAccount create(this);
        create.PageControl1->setCurrentIndex(0);
        ShowModalForm(&create);
        newDb = create.DBName;
    }
    listAccounts();
    repaint();
    if (const auto &stopTimer = useAccountServices().StopOfficeMessageTimer)
        stopTimer();
    if (newDb.isEmpty())
        return;   // nothing was created: nothing to carry forward

    try {
        // The procedure has to run inside the new set, so the connection is moved before the
        // transaction begins.
        conn.useDatabase(newDb);
        Transaction t(conn);
        conn.exec(QStringLiteral("Exec CreateNewAccount :BeginDatetime,:EndDatetime,:DisCount"),
                  NamedParams{{QStringLiteral("BeginDatetime"), dates.dtBeginDAte},
                              {QStringLiteral("EndDatetime"), dates.dtEndDate},
                              {QStringLiteral("DisCount"), dates.fltDisc}});
        t.commit();
        if (tillSet) {
            const SilentRun silent(1);
            // Switched on only for the day close. Both the normal path and the catch below restore
            // the old value, so the setting does not carry over into the user's session.
            const bool minus = std::exchange(Login().AccMinusStorage, true);
            try {
                if (const auto &dayClose = useAccountServices().RetailDayClose)
                    dayClose();
            } catch (...) {
                Login().AccMinusStorage = minus;
                throw;
            }
            Login().AccMinusStorage = minus;
        }
    } catch (...) {
        // The half-made set goes again, registry row and all: a new period is made whole or not
        // at all.
        goHome();
        discardNewPeriodSet(newDb);
        listAccounts();
        // Thrown on after the cleanup, so that the caller still learns the original reason.
        throw;
    }
    goHome();
    // The set is complete by now, and this stands outside the try block above, so an error while
    // marking it does not discard it.
    Transaction t(conn);
    db::markNewPeriod(conn, newDb);
    t.commit();
    ShowHintBox(QStringLiteral("数据处理完成！"));
    listAccounts();
}

// ---- page 2: login

bool TfrmUseAccount::CheckOPerator(const QString &name, const QString &password)
{
    Dataset rows = OperatorsNamed(name, OperatorScope::Active);
    if (rows.isEmpty()) {
        ShowErrorBox(QStringLiteral("用户名错误！"));
        return false;
    }
    // Several operators may share a name, and the password decides which one is meant. The search
    // leaves the dataset on the matching row, so the three fields below must be read after it.
    if (!LocateOperatorByPassword(rows, password)) {
        ShowErrorBox(QStringLiteral("密码错误！"));
        return false;
    }
    strUseNo = rows.text(QStringLiteral("UserNo"));
    strUseCode = rows.text(QStringLiteral("UserCode"));
    strUseName = rows.text(QStringLiteral("UserName"));
    return true;
}

void TfrmUseAccount::suibtLoginClick()
{
    // Cleared so that a failed attempt does not leave the operator of an earlier one behind.
    strUseNo.clear();
    strUseCode.clear();
    strUseName.clear();
    const QString password = TypedPassword(suidbPassWord->text());
    const QString name = suicmbName->currentText().trimmed();
    // The set chosen on the previous page if there is one, otherwise the set the program is
    // already logged in to.
    const LoginState &target = m_hasPending ? m_pending : Login();
    bool ok = false;
    RunGuarded([&] {
        // The set chosen may have come under a restore since the list: read here, before the
        // operators are.
        if (!target.CurrentDBName.isEmpty() && !EnterSetForLogin(target.CurrentDBName, target.CurrentAccountName))
            return;
        if (!CheckOPerator(name, password))
            return;
        // Worked out before Login() is touched, so an error here leaves the running login state as
        // it was.
        const QString clientWhere = ClientVisibilityFilter(strUseNo, strUseCode, false);
        LoginState &login = Login();
        if (m_hasPending)
            login = m_pending;
        login.CurrentUserNo = strUseNo;
        login.CurrentUserCode = strUseCode;
        login.CurrentUserName = strUseName;
        login.UserClientWhere = clientWhere;
        // Tells finishRun to keep the new session when the form closes.
        Loginflag = true;
        ok = true;
    });
    if (!ok)
        return;
    if (!Login().OrganCode.isEmpty())
        WriteModuleLog(Login().CurrentUserName, QStringLiteral("登陆系统"));
    CloseForm(this);
}

void TfrmUseAccount::suiLgLastClick()
{
    // The page changes first because IniForm decides by the current page what to load. The session
    // may have ended while the password page was waiting, so it is checked before the list is
    // read.
    pageControl->setCurrentIndex(1);
    RunGuarded([this] {
        if (ReopenEndedSession())
            IniForm();
    });
}

void TfrmUseAccount::suiLgCancelClick()
{
    CloseForm(this);
}

// ---- keys

bool TfrmUseAccount::FormKeyDown(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget *focus = QApplication::focusWidget();
    if (enter && focus && dbgAccount->isAncestorOf(focus)) {
        suibtNext->setFocus();
        suibtNext->click();
        return true;
    }
    if (formbuild::clickOnEnter(event, suidbPassWord, suibtLogin) || TfrmRootSui::FormKeyDown(event))
        return true;

    // The keypad modifier is masked out and the rest must match exactly: Ctrl+Alt+Shift+Y passes,
    // but the same keys with Meta held do not. The field test keeps these shortcuts idle until the
    // account list has been loaded, and a hosted set has none of them.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (mods != (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier) || !dtsAccount.hasField(QStringLiteral("AccountName"))
        || !Login().HostedDBName.isEmpty())
        return false;
    switch (event->key()) {
    case Qt::Key_Y:
        RunGuarded([this] { HideSelectedAccount(); });
        return true;
    case Qt::Key_Z:
        suibtNew->click();
        return true;
    case Qt::Key_X:
        RunGuarded([this] { ShowAllAccounts(); });
        return true;
    default:
        return false;
    }
}

} // namespace tavro::core

#include "tavro/core/moc_useaccount.cpp"
