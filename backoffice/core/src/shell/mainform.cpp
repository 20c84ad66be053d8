#include "tavro/core/mainform.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/config.h"
#include "tavro/core/createaccount.h"
#include "tavro/core/customreport.h"
#include "tavro/core/dbadmin.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/oapoll.h"
#include "tavro/core/recovery.h"
#include "tavro/core/rootform.h"
#include "tavro/core/tiles.h"
#include "tavro/core/upgrade.h"
#include "tavro/core/useaccount.h"
#include "tavro/core/wechatinfo.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/inifile.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/widgets/progress.h"
#include "tavro/widgets/qttranslations.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tavro::core {

namespace {

TfrmMain *g_main = nullptr;

UseAccountServices &savedServices()
{
    static UseAccountServices services;
    return services;
}

const char *const kHomePage = "TfrmGuidForm";
const char *const kDashboard = "TfrmMainDock";

// Where the "yes, download" answer of a failed first connection leads: the database server's
// installation page.
const char *const kDatabaseDownloadLink = "https://www.postgresql.org/download/";

const QString kMainFormSection = QStringLiteral("MainForm");
const QString kMainShowFlagKey = QStringLiteral("MainShowFlag");

QString connectFailedQuestion()
{
    return QStringList{
        QStringLiteral("与服务器建立连接失败，是否需要下载Sql Server数据库..........."),
        QStringLiteral("       "),
        QStringLiteral(" 1、请确认您或您的服务器端是否已经安装SQL SERVER 2000数据库服务器."),
        QStringLiteral(" 2、如果您没有安装SQL SERVER 2000数据库请下载本公司提供的SQL Server"),
        QStringLiteral("     2000桌面数据库MSDE(点击[是]按扭将自动下载Sql Server桌面数据库)."),
        QStringLiteral(" 3、下载并安装完MSDE后请重启计算机再次登陆本系统。"),
    }
        .join(QLatin1Char('\n'));
}

// Shows the texts an upgrade step reports in a busy window of the given kind while it runs.
template <class Window> class UpgradeProgressScope {
public:
    explicit UpgradeProgressScope(QWidget *owner) : m_owner(owner)
    {
        setUpgradeProgress([this](const QString &text) {
            if (text.isEmpty()) {
                m_window.reset();
                return;
            }
            if (!m_window) {
                m_window = std::make_unique<Window>(m_owner);
                m_window->Animate1->setActive(true);
            }
            m_window->setMessage(text);
        });
    }
    ~UpgradeProgressScope() { setUpgradeProgress({}); }
    UpgradeProgressScope(const UpgradeProgressScope &) = delete;
    UpgradeProgressScope &operator=(const UpgradeProgressScope &) = delete;

private:
    QWidget *m_owner = nullptr;
    std::unique_ptr<Window> m_window;
};

} // namespace

// ---- splash

TfrmSplash::TfrmSplash(QWidget *parent) : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(460, 280);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Image1 = new QLabel(QStringLiteral("Tavro服装鞋业软件"), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 26px; font-weight: bold;"
                                         " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1f4e8c, stop:1 #3f8fd2); }"));
    layout->addWidget(Image1, 1);

    auto *bottom = new QWidget(this);
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(8, 6, 8, 6);
    Animate1 = new TAnimate(bottom);
    Animate1->StopFrame = 8;
    lblMsg = new QLabel(bottom);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblTime = new QLabel(bottom);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->hide();
    row->addWidget(Animate1);
    row->addWidget(lblMsg, 1);
    row->addWidget(lblTime);
    layout->addWidget(bottom);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmSplash::Timer1Timer);
    Timer1->start();
}

void TfrmSplash::FormShow()
{
    TfrmRootDialog::FormShow();
    lblMsg->setText(QStringLiteral("正在与服务器建立连接，请稍候..................."));
}

void TfrmSplash::Timer1Timer()
{
    Timer1->stop();
    lblTime->setText(QStringLiteral("当前时间：") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    Timer1->start();
}

// ---- the wizard

AccountWizardResult RunAccountWizard(QWidget *owner, int page)
{
    TfrmUseAccount wizard(owner);
    wizard.pageControl->setCurrentIndex(page);
    ShowModalForm(&wizard);
    return {wizard.Loginflag, wizard.SelectAccountFlag};
}

// ---- main window

TfrmMain *frmMain()
{
    return g_main;
}

void SetOfficeMessagePoll(bool on)
{
    if (!g_main)
        return;
    if (on)
        g_main->Timer1->start();
    else
        g_main->Timer1->stop();
}

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    createComponents();
    // The services the wizard found before the first main window are put back after the last.
    if (!g_main)
        savedServices() = useAccountServices();
    g_main = this;
    // Errors of the menu's commands go to the same handler as every other unhandled error.
    setErrorHandler([](const std::exception &error) { ApplicationEvents1Exception(error); });
    // What the wizard asks of the main window when it runs on its own pages.
    UseAccountServices &services = useAccountServices();
    services.CreateDemoAccount = [] {
        if (g_main)
            g_main->CreateDemoAccount();
    };
    services.StopOfficeMessageTimer = [] { SetOfficeMessagePoll(false); };
}

TfrmMain::~TfrmMain()
{
    Timer1->stop();
    // The MDI area and its forms go first, while this window can still take their signals.
    disconnect(MDIClient, nullptr, this, nullptr);
    delete MDIClient;
    MDIClient = nullptr;
    if (g_main == this) {
        g_main = nullptr;
        setErrorHandler({});
        useAccountServices() = savedServices();
    }
}

void TfrmMain::createComponents()
{
    m_title = ApplicationTitle;
    setWindowTitle(m_title);

    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    QLinearGradient background(0, 0, 0, 900);
    background.setColorAt(0, QColor(0xe8, 0xf0, 0xfa));
    background.setColorAt(1, QColor(0xb8, 0xcc, 0xe4));
    MDIClient->setBackground(background);
    InstallMdiBackground(MDIClient);
    setCentralWidget(MDIClient);
    m_host = std::make_unique<MdiAreaHost>(MDIClient, this);
    connect(MDIClient, &QMdiArea::subWindowActivated, this, &TfrmMain::updateCaption);

    suiStatusBar1 = statusBar();
    suiStatusBar1->setObjectName(QStringLiteral("suiStatusBar1"));
    const int widths[4] = {180, 200, 150, 50};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(suiStatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("suiStatusBar1Panel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        // The last panel takes the rest of the bar, so the version is never cut off.
        suiStatusBar1->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(PollInterval);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

    suiMainMenu1 = new CommandMenu(this, *this);
    suiMainMenu1->setHooks(QStringLiteral("NXTChangeUeser"), {[this] { NXTChangeUeserClick(); }, {}, {}});
    suiMainMenu1->setHooks(QStringLiteral("NXTChangeAccount"), {[this] { NXTChangeAccountClick(); }, {}, {}});

    btnSplitWindows = new QToolButton(this);
    btnSplitWindows->setObjectName(QStringLiteral("btnSplitWindows"));
    btnSplitWindows->setToolTip(QStringLiteral("拆分窗体"));
    btnSplitWindows->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    btnSplitWindows->setAutoRaise(true);
    btnSplitWindows->hide();
    connect(btnSplitWindows, &QToolButton::clicked, this, [this] { suiMainMenu1->splitWindows(); });
    menuBar()->setCornerWidget(btnSplitWindows, Qt::TopRightCorner);
}

QString TfrmMain::panelText(int index) const
{
    return index >= 0 && index < 4 ? m_panels[index]->text() : QString();
}

void TfrmMain::setPanel(int index, const QString &text)
{
    m_panels[index]->setText(text);
}

// ---- start-up

bool TfrmMain::connectAtStartup(TfrmSplash *splash)
{
    LoginState &state = Login();
    const ServerSettings server = ReadServerSettings(state.ConfigIniPath);
    splash->Animate1->setActive(true);
    splash->show();
    splash->repaint();
    try {
        return ConnectServer(DMFM().PADOConnetion1, server.server, server.admin, server.password, QStringLiteral("MSDB"));
    } catch (const DbError &e) {
        // A hosted server whose directory cannot be read: why, then the server settings as for
        // any server that does not answer.
        splash->hide();
        ShowErrorBox(e.text());
        return false;
    }
}

bool TfrmMain::IniMain()
{
    try {
        LoginState &state = Login();
        state.ConfigIniPath = programHome() + QLatin1Char('/') + ini::ConfigFileName;
        QString system;
        GetWindowsVersionName(system);
        state.WindowsXPFlag = system == QLatin1String("Windows Xp");
        setHostedServerResolver(hostedServerResolver());
        db::init();

        auto splash = std::make_unique<TfrmSplash>();
        AccountWizardResult result;
        if (connectAtStartup(splash.get())) {
            if (Steps.wait)
                Steps.wait(2000);
            else
                QThread::msleep(2000);
            splash->Animate1->setActive(false);
            splash.reset();
            CreateDemoAccount();
            result = runWizard(1);
        } else {
            // The splash stays on top: it goes before the question, which it would cover.
            splash.reset();
            OpenHelpIndex();
            if (ShowMessageBox(connectFailedQuestion(), QStringLiteral("提示"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
                == QMessageBox::Yes) {
                RunShell({QString::fromLatin1(kDatabaseDownloadLink), QStringLiteral("open"), QString()});
                KillOwnProcess();
                return false;
            }
            result = runWizard(0);
        }
        if (!result.Loginflag)
            return false;

        switch (UpdateOldAccount()) {
        case UpgradeFailed:
            ShowHintBox(QStringLiteral("系统升级失败，请重新登陆！"));
            return false;
        case UpgradeCompleted:
            ShowHintBox(QStringLiteral("系统升级完毕,系统将退出，请重新登陆！"));
            return false;
        default:
            break;
        }
        GetSystemWXInfo();
        TrackOpenSet(DMFM().PADOConnetion1);
        return true;
    } catch (const std::exception &error) {
        ShowErrorBox(ErrorMessageOf(error));
    }
    return false;
}

AccountWizardResult TfrmMain::runWizard(int page)
{
    return Steps.accountWizard ? Steps.accountWizard(this, page) : RunAccountWizard(this, page);
}

int TfrmMain::UpdateOldAccount()
{
    if (Steps.updateOldAccount)
        return Steps.updateOldAccount();
    UpgradeProgressScope<TfrmMsg> progress(this);
    return tavro::core::UpdateOldAccount(CreateUpgradeAccountInDialog);
}

void TfrmMain::CreateDemoAccount()
{
    if (Steps.createDemoAccount) {
        Steps.createDemoAccount();
        return;
    }
    UpgradeProgressScope<TfrmShowMessage> progress(this);
    tavro::core::CreateDemoAccount();
}

// ---- showing

void TfrmMain::VersionPrc()
{
    suiMainMenu1->VersionPrc(Login());
}

void TfrmMain::IniForm()
{
    const QString flag = IniReadString(configIniPath(), kMainFormSection, kMainShowFlagKey);
    setTabbedView(flag.isEmpty() || flag == QLatin1String("True"));
    setUpForAccountSet();
}

void TfrmMain::setUpForAccountSet()
{
    // Each step on its own: one that fails is shown and the others still run.
    RunGuarded([this] { VersionPrc(); });
    RunGuarded([this] { BuildCustomReportMenu(*suiMainMenu1); });
    RunGuarded([this] { refreshStatusBar(); });
}

void TfrmMain::refreshStatusBar()
{
    LoginState &state = Login();
    state.ServerName = IniReadString(configIniPath(), ini::ServerSection, ini::ServerNameKey);
    setPanel(0, QStringLiteral("服务器名：") + state.ServerName);
    setPanel(1, QStringLiteral("帐套名：") + state.CurrentAccountName);
    setPanel(2, QStringLiteral("当前用户：") + state.CurrentUserName);
    QString edition;
    GetEditionName(ProgramEdition, edition);
    // The edition stays even when the version cannot be read (the error goes on to the caller).
    setPanel(3, QStringLiteral("版本：") + edition);
    setPanel(3, QStringLiteral("版本：") + edition + QStringLiteral(" V") + GetDatabaseVersion(DMFM().PADOConnetion1));
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown || event->spontaneous())
        return;
    m_shown = true;
    RunGuarded([this] { FormShow(); });
}

void TfrmMain::FormShow()
{
    loadLocalizer();
    IniForm();
    RunGuarded([this] { startSession(); });
}

void TfrmMain::startSession()
{
    formRegistry().openSingle(QString::fromLatin1(kHomePage), *this);
    formRegistry().openSingle(QString::fromLatin1(kDashboard), *this);
    m_pollFailures = 0;
    Timer1->setInterval(PollInterval);
    if (Login().AccUseOA)
        Timer1->start();
    else
        Timer1->stop();
}

void TfrmMain::loadLocalizer()
{
    // The standard texts of Qt's own dialogs and widgets (buttons of message boxes, context
    // menus of edits) in Chinese, when the translations are installed. The program's start-up
    // has normally loaded them already, before the account-set wizard.
    InstallQtTranslations();
}

// ---- closing

bool TfrmMain::closeWorkForms()
{
    // Every window holding unsaved work asks before any window closes: one answer that keeps
    // its work keeps every window, and the work of those already answered.
    QList<QPointer<TfrmRoot>> agreed;
    for (QMdiSubWindow *sub : MDIClient->subWindowList()) {
        auto *form = qobject_cast<TfrmRoot *>(sub->widget());
        if (!form || sub->isHidden())
            continue;
        const QPointer<QMdiSubWindow> frame(sub);
        if (!form->ConfirmClose([this, frame] {
                if (frame)
                    MDIClient->setActiveSubWindow(frame);
            }))
            return false;
        agreed << form;
    }
    for (const QPointer<TfrmRoot> &form : agreed)
        if (form)
            form->AgreeToClose();
    MDIClient->closeAllSubWindows();
    const QList<QMdiSubWindow *> left = MDIClient->subWindowList();
    return std::none_of(left.begin(), left.end(), [](QMdiSubWindow *sub) { return !sub->isHidden(); });
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // No pop-up may come up behind the question; the poll goes on when the user stays.
    const bool polling = Timer1->isActive();
    Timer1->stop();
    if (!AskYesNo(QStringLiteral("确实要退出系统吗？"), QStringLiteral("提示"), QMessageBox::Information) || !closeWorkForms()) {
        if (polling)
            Timer1->start();
        event->ignore();
        return;
    }
    WriteModuleLog(objectName(), Login().CurrentUserName, QStringLiteral("退出系统"));
    event->accept();
}

// ---- switching operator and account set

// A cancelled switch changes nothing: the program goes on where it was (the previous account set
// and operator, never a new set under the previous operator's name) with its forms open. Only a
// completed switch closes the forms opened under the old login, which hold its rights and its
// account set's data; when one of them will not close, the switch is undone.
void TfrmMain::switchLogin(int page)
{
    const bool polling = Timer1->isActive();
    Timer1->stop();
    const SessionSnapshot before = CaptureSession();
    const AccountWizardResult result = runWizard(page);
    if (!result.Loginflag || !closeWorkForms()) {
        RestoreSession(before);
        if (polling)
            Timer1->start();
        return;
    }
    TrackOpenSet(DMFM().PADOConnetion1);
    setUpForAccountSet();
    RunGuarded([this] { startSession(); });
}

void TfrmMain::loginAfterRestore(bool dialogsEnded)
{
    Timer1->stop();
    // What the forms and dialogs read and hold typed belongs to the set that was replaced: none of
    // it is written into the restored one, and none asks to keep it.
    const bool modal = QApplication::activeModalWidget() != nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *form = qobject_cast<TfrmRoot *>(w);
        if (form && form->isVisible()) {
            form->AgreeToClose();
            form->reject();
        }
    }
    for (QMdiSubWindow *sub : MDIClient->subWindowList())
        if (auto *form = qobject_cast<TfrmRoot *>(sub->widget()))
            form->AgreeToClose();
    MDIClient->closeAllSubWindows();
    // The login comes once the modal dialogs' own loops have ended, not inside them.
    if (modal && !dialogsEnded) {
        QTimer::singleShot(0, this, [this] { loginAfterRestore(true); });
        return;
    }
    const AccountWizardResult result = runWizard(1);
    if (!result.Loginflag) {
        RequestApplicationQuit(0);
        return;
    }
    TrackOpenSet(DMFM().PADOConnetion1);
    setUpForAccountSet();
    RunGuarded([this] { startSession(); });
}

void LogInAgainAfterRestore()
{
    if (!g_main) {
        RequestApplicationQuit(0);
        return;
    }
    QTimer::singleShot(0, g_main, [] {
        if (g_main)
            g_main->loginAfterRestore();
    });
}

void TfrmMain::NXTChangeUeserClick()
{
    switchLogin(2);
}

void TfrmMain::NXTChangeAccountClick()
{
    switchLogin(1);
}

// ---- office-message poll

void TfrmMain::Timer1Timer()
{
    Connection &conn = DMFM().PADOConnetion1;
    // The poll never writes into another operation's open transaction (a question box of a
    // document action runs the event loop while it waits); it tries again on the next tick.
    if (!conn.isOpen() || conn.inTransaction())
        return;
    try {
        PollOfficeMessages(this, conn, Login().CurrentUserNo);
        m_pollFailures = 0;
        Timer1->setInterval(PollInterval);
    } catch (const DbError &) {
        // A failed poll shows nothing; the next one comes later, so that a server that has gone
        // away is not asked every second.
        ++m_pollFailures;
        Timer1->setInterval(std::min(MaxPollInterval, PollInterval << std::min(m_pollFailures, 6)));
    }
}

// ---- MDI

QWidget *TfrmMain::ownerWindow() const
{
    return const_cast<TfrmMain *>(this);
}

void TfrmMain::addMdiForm(QWidget *form)
{
    m_host->addMdiForm(form);
    fitFormsToTabs();
}

QWidget *TfrmMain::findMdiForm(const QString &name) const
{
    return m_host->findMdiForm(name);
}

void TfrmMain::bringToFront(QWidget *form)
{
    m_host->bringToFront(form);
    fitFormsToTabs();
}

void TfrmMain::fitFormsToTabs()
{
    // As tabs every form fills the MDI area, whatever its own window state. Maximising a window
    // brings it forward: the tab in front stays the one that was.
    if (!tabbedView())
        return;
    QMdiSubWindow *front = MDIClient->activeSubWindow();
    for (QMdiSubWindow *sub : MDIClient->subWindowList())
        if (!sub->isHidden() && !sub->isMaximized())
            sub->showMaximized();
    if (front && MDIClient->activeSubWindow() != front)
        MDIClient->setActiveSubWindow(front);
}

bool TfrmMain::hasMdiForms() const
{
    return m_host->hasMdiForms();
}

void TfrmMain::runWindowCommand(WindowCommand command)
{
    m_host->runWindowCommand(command);
}

bool TfrmMain::tabbedView() const
{
    return MDIClient->viewMode() == QMdiArea::TabbedView;
}

void TfrmMain::setTabbedView(bool on)
{
    m_host->setTabbedView(on);
    if (on) {
        if (QTabBar *tabs = MDIClient->findChild<QTabBar *>()) {
            tabs->setStyleSheet(QStringLiteral("QTabBar::tab { width: 100px; }"));
            tabs->setElideMode(Qt::ElideRight);
            tabs->setExpanding(false);
            tabs->installEventFilter(this);
        }
        fitFormsToTabs();
    } else {
        for (QMdiSubWindow *sub : MDIClient->subWindowList())
            if (!sub->isHidden())
                sub->showNormal();
    }
    btnSplitWindows->setVisible(on);
    updateCaption();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // A middle click closes the tab under the mouse.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *tabs = qobject_cast<QTabBar *>(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (tabs && mouse->button() == Qt::MiddleButton) {
            const int index = tabs->tabAt(mouse->position().toPoint());
            if (index >= 0) {
                tabs->setCurrentIndex(index);
                MDIClient->closeActiveSubWindow();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::updateCaption()
{
    const QMdiSubWindow *active = MDIClient->activeSubWindow();
    if (tabbedView() && active && active->widget())
        setWindowTitle(QStringLiteral(" %1-%2").arg(m_title, active->widget()->windowTitle()));
    else
        setWindowTitle(m_title);
}

} // namespace tavro::core

#include "tavro/core/moc_mainform.cpp"
