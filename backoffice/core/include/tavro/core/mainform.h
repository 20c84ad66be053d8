#pragma once

#include "tavro/core/formregistry.h"
#include "tavro/core/rootform.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QStatusBar;
class QToolButton;

namespace tavro {
class TAnimate;
}

namespace tavro::core {

class CommandMenu;

// The program's title: the application name and the main window's caption.
inline const QString ApplicationTitle = QStringLiteral("Tavro服装鞋业软件");

// ---- splash window of the start-up

class TfrmSplash : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;   // the picture panel
    QLabel *lblMsg = nullptr;
    QLabel *lblTime = nullptr;  // hidden clock
    TAnimate *Animate1 = nullptr;
    QTimer *Timer1 = nullptr;   // the clock, 1 second

    // One tick of the clock: "当前时间：" + date and time into lblTime.
    void Timer1Timer();

protected:
    void FormShow() override;
};

// ---- the account-set and login wizard as the main window uses it

// The wizard's results: an operator logged in (Loginflag); an account set was opened, whether
// or not a login followed (SelectAccountFlag).
struct AccountWizardResult {
    bool Loginflag = false;
    bool SelectAccountFlag = false;
};
// Shows the wizard modally on a page (0 server settings, 1 account sets, 2 login) with owner as
// its owner and returns its results.
using AccountWizardRunner = std::function<AccountWizardResult(QWidget *owner, int page)>;
// The wizard of the back office (TfrmUseAccount).
AccountWizardResult RunAccountWizard(QWidget *owner, int page);

// ---- main window

// The MDI frame of the back office: its menu is the command registry, its status bar shows
// server, account set, operator and version, and it hosts every MDI form (as tabs unless the
// ini file says otherwise). The one instance is frmMain().
class TfrmMain : public QMainWindow, public MdiHost {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // ---- start-up steps, replaceable (tests; later parts of the program)
    struct StartupSteps {
        // The splash's pause after the connection was made (2000 ms); sleeps by default.
        std::function<void(int ms)> wait;
        AccountWizardRunner accountWizard;   // RunAccountWizard when empty
        // Makes sure the registry exists and creates the demo account set on a new server.
        std::function<void()> createDemoAccount;
        // Brings the open account set's schema up to date: 0 failed, 1 nothing done, 2 upgraded.
        std::function<int()> updateOldAccount;
    };
    StartupSteps Steps;

    // ---- components
    QMdiArea *MDIClient = nullptr;
    QStatusBar *suiStatusBar1 = nullptr;
    CommandMenu *suiMainMenu1 = nullptr;
    QTimer *Timer1 = nullptr;             // the office-message poll, 1 second, off until shown
    QToolButton *btnSplitWindows = nullptr;  // tab button "拆分窗体"

    static constexpr int PollInterval = 1000;
    static constexpr int MaxPollInterval = 60000;

    // Text of a status-bar panel (0 server, 1 account set, 2 operator, 3 version).
    QString panelText(int index) const;

    // ---- operations
    // The start-up: configuration, server connection with the splash, demo account set, the
    // wizard, the schema upgrade and the WeChat settings. False: the program ends (every
    // message has been shown).
    bool IniMain();
    // Window mode, menu visibility, the user-defined report menu and the status bar; runs when
    // the window is first shown.
    void IniForm();
    void VersionPrc();
    int UpdateOldAccount();
    void CreateDemoAccount();

    // ---- handlers
    // Switching operator ("切换操作员", the wizard's login page) or account set ("切换帐套", its
    // account-set page). Open MDI forms are closed first (a form that refuses cancels the
    // switch): they hold the rights of the previous operator and the data of the previous
    // account set. Afterwards menu visibility, user-defined reports, status bar, home page,
    // dashboard and office-message poll follow the login state. An account-set switch that ends
    // without a login puts the previous login state and connection back.
    void NXTChangeUeserClick();
    void NXTChangeAccountClick();
    // The login after another program's restore replaced the set (LogInAgainAfterRestore).
    void loginAfterRestore(bool dialogsEnded = false);
    // One office-message poll. A failed poll keeps the poll on and waits longer before the next
    // one (doubling up to MaxPollInterval); the next good poll restores the interval.
    void Timer1Timer();

    // ---- MdiHost
    QWidget *ownerWindow() const override;
    void addMdiForm(QWidget *form) override;
    QWidget *findMdiForm(const QString &name) const override;
    void bringToFront(QWidget *form) override;
    bool hasMdiForms() const override;
    void setTabbedView(bool on) override;
    void runWindowCommand(WindowCommand command) override;
    bool tabbedView() const;

protected:
    // First showing: IniForm, then home page, dashboard and, when the account set uses office
    // messages, the poll.
    void showEvent(QShowEvent *event) override;
    // Asks "确实要退出系统吗？"; Yes asks each MDI form holding unsaved work its question, then
    // closes the forms (an answer that keeps work, or a form that refuses, keeps the program
    // open) and writes "退出系统" to the user log; No leaves everything as it was.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual void FormShow();

private:
    void createComponents();
    void setPanel(int index, const QString &text);
    // Menu visibility, user-defined reports and status bar for the open account set.
    void setUpForAccountSet();
    // Server name read again from the ini file, the four panels from the login state.
    void refreshStatusBar();
    // Runs a step of the window's set-up; its error goes to the unhandled-error handling.
    // Home page, dashboard and the office-message poll for the operator now logged in.
    void startSession();
    // Asks every MDI form holding unsaved work first, then closes them all; false, with every
    // form and its work kept, when an answer keeps work, and false when a form refused.
    bool closeWorkForms();
    void switchLogin(int page);
    AccountWizardResult runWizard(int page);
    void updateCaption();
    void fitFormsToTabs();
    void loadLocalizer();
    bool connectAtStartup(TfrmSplash *splash);

    std::unique_ptr<MdiAreaHost> m_host;
    QLabel *m_panels[4] = {};
    QString m_title;
    bool m_shown = false;
    int m_pollFailures = 0;
};

// The main window of the program (null before it is created and after it is gone).
TfrmMain *frmMain();

// The office-message poll of the main window, for the forms that pause it (database restore,
// new-period processing). No effect without a main window.
void SetOfficeMessagePoll(bool on);
// After another program's restore replaced the account set under this one: the main window's
// forms close without writing anything into the restored set, and the operator logs in again
// (the wizard's account-set page, once the failed operation has unwound); a login given up
// ends the program. Without a main window the program ends.
void LogInAgainAfterRestore();

} // namespace tavro::core
