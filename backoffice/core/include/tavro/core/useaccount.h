#pragma once

#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"
#include "tavro/platform/connection.h"

#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tavro {
class DataGrid;
}

namespace tavro::core {

// ---- what the account wizard asks of other parts of the program. Each member may be replaced
// (the main window, the retail library, tests); an empty member does nothing.
struct UseAccountServices {
    // Run after new server settings connected: makes sure the registry exists and, on a server
    // without account sets, sets up the default one. Default: the registry is made sure of.
    std::function<void()> CreateDemoAccount;
    // The till's account set after a new period: the retail day close, without dialogs
    // (SilentRunMode is 1 while it runs). Default: nothing.
    std::function<void()> RetailDayClose;
    // Switches the main window's office-message timer off. Default: nothing.
    std::function<void()> StopOfficeMessageTimer;
    // Starts the remote-assistance tool. Default: "tavroread/TeamViewer/TeamViewer" under the
    // program's home, when it is there.
    std::function<void()> StartRemoteAssistance;
};
UseAccountServices &useAccountServices();

// ---- where the program stands: the login state and the shared connection (server, database)
struct SessionSnapshot {
    LoginState login;
    bool open = false;
    ConnectParams params;
    QString database;
};
SessionSnapshot CaptureSession();
// Puts the login state back and the shared connection on the snapshot's server and database
// (reopened when it was closed or moved to another server). A connection that cannot be
// restored is left closed, for the reconnect handling to take over.
void RestoreSession(const SessionSnapshot &snapshot);

// ---- the account wizard: server settings (page 0), the account sets of the server (page 1) and
// the operator login (page 2). The caller sets pageControl's page, shows the wizard through
// ShowModalForm and reads Loginflag (start-up, operator switch) or SelectAccountFlag (account-set
// switch).
//
// The program's state changes only with a successful login: the account set chosen on page 1 is
// prepared aside and becomes the login state together with the operator. A wizard that ends
// without a login leaves the login state as it found it and puts the shared connection back on
// the account set it was on (SelectAccountFlag is then false).
//
// Deleting an account set and the hidden keys of the list (Ctrl+Alt+Shift+Y hide the selected
// set, X show all, Z start a new period) first ask an administrator of that account set to log
// in again; afterwards the connection is back on the wizard's home database (the one it was on
// when the wizard was shown, else the registry). The account set the program works in cannot be
// deleted. With a hosted account set (HostedDBName) the list shows only that set and the
// creation, deletion and hidden keys are not offered.
class TfrmUseAccount : public TfrmRootSui {
    Q_OBJECT
public:
    explicit TfrmUseAccount(const FormCreateArgs &args = {});

    QTabWidget *pageControl = nullptr;
    QWidget *tbsConnect = nullptr;
    QWidget *tbsSelectAccount = nullptr;
    QWidget *tbsLogin = nullptr;

    // page 0
    QLineEdit *suiSerName = nullptr;
    QLineEdit *suiSaName = nullptr;
    QLineEdit *suiSAPasssword = nullptr;
    QPushButton *suibtCheckSave = nullptr;
    QPushButton *suiButton5 = nullptr;
    QPushButton *suiButton6 = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Image7 = nullptr;

    // page 1
    Dataset dtsAccount;
    DataGrid *dbgAccount = nullptr;
    QPushButton *suibtCreateAccount = nullptr;
    QPushButton *suibtDeleteAccount = nullptr;
    QPushButton *suibtLast = nullptr;
    QPushButton *suibtNext = nullptr;
    QPushButton *suibtCancel = nullptr;
    QPushButton *suibtNew = nullptr;   // hidden: new-period processing

    // page 2
    QComboBox *suicmbName = nullptr;
    QLineEdit *suidbPassWord = nullptr;
    QPushButton *suiLgLast = nullptr;
    QPushButton *suibtLogin = nullptr;
    QPushButton *suiLgCancel = nullptr;

    QString strUseNo;
    QString strUseCode;
    QString strUseName;
    bool Loginflag = false;
    bool SelectAccountFlag = false;

    // Page 1: the visible account sets of this edition; page 2: the operators.
    void IniForm() override;
    // Prepares the login state of the selected registry row (kept aside until the login).
    void GetAccountSet();
    // Active operator name whose password is password; fills strUse*. Shows why not otherwise.
    bool CheckOPerator(const QString &name, const QString &password);
    void IniOperator();
    // A session ended under the wizard (a restore's 是 elsewhere) is opened again on the
    // registry, so what the wizard reads next is an answer, not the server's word for the ended
    // session. False, and said, when the server does not answer.
    bool ReopenEndedSession();
    // Whether the set may be entered for a login now: a connection a restore's 是 ended is
    // opened again first; a set another program restores is refused, naming it and that program,
    // and the wizard stays open. True when the set is free (the connection then works in it).
    bool EnterSetForLogin(const QString &dbName, const QString &accountName);
    void DeleteMSDBRecord(int accountNo);
    bool CheckSelectAccount() { return true; }
    // The hidden keys' operations (after the re-login).
    void HideSelectedAccount();
    void ShowAllAccounts();

public slots:
    void suibtCheckSaveClick();
    void suiButton5Click();
    void suiButton6Click();
    void suibtNextClick();
    void suibtLastClick();
    void suibtCancelClick();
    void suibtCreateAccountClick();
    void suibtDeleteAccountClick();
    void suibtNewClick();
    void suiLgLastClick();
    void suibtLoginClick();
    void suiLgCancelClick();
    void Label9Click();

protected:
    void FormShow() override;
    void FormClose() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void done(int result) override;

private:
    void build();
    QWidget *buildConnectPage();
    QWidget *buildSelectPage();
    QWidget *buildLoginPage();
    void focusLoginPassword();
    void listAccounts();
    // Re-login of an administrator of dbName; the connection is back home afterwards.
    bool confirmAdministrator(const QString &dbName);
    void goHome();
    void newPeriod(const QString &sourceDb, bool tillSet);
    void discardNewPeriodSet(const QString &dbName);
    template <class Fn> void withPending(Fn &&fn);
    void finishRun();

    SessionSnapshot m_entry;
    LoginState m_pending;
    bool m_hasPending = false;
    bool m_running = false;
};

} // namespace tavro::core
