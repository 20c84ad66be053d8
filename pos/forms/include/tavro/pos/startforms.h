#pragma once

// The till's start-up dialogs: the choice of work mode, the server and cashier login window, the
// shop selection, the cashier's password change and the download options; and the touch keyboard.

#include "tavro/pos/posforms.h"

#include <QComboBox>
#include <QStackedWidget>

namespace tavro::pos {

// "登陆模式选择": 1 connected, 2 offline, 0 nothing chosen.
class TfrmLoginOptions : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmLoginOptions(QWidget *parent = nullptr);
    int intOptions = 0;
    QPushButton *btnNet = nullptr, *btnOffline = nullptr;
    QLabel *LoginPhoto = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// "登陆配置": page 0 the server connection, page 1 the cashier login.
class TfrmConnectToServer : public TfrmRootSui {
    Q_OBJECT
public:
    explicit TfrmConnectToServer(QWidget *parent = nullptr);
    bool blnIsConnected = false;
    bool blnIsLogin = false;
    QStackedWidget *PageControl1 = nullptr;
    // connection page
    QLineEdit *edtServer = nullptr, *edtUser = nullptr, *edtPassword = nullptr;
    QPushButton *btnTest = nullptr, *btnConnect = nullptr, *btnConnectCancel = nullptr;
    // login page
    QLabel *lblShopName = nullptr, *LeftPhoto = nullptr, *ConPhoto = nullptr;
    QLineEdit *edtCode = nullptr, *edtCashierPassword = nullptr;
    QPushButton *btnLogin = nullptr, *btnLoginCancel = nullptr, *btnKeyboard = nullptr;

    void testConnection();
    void confirmConnection();
    void login();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// "选择零售店": the shops no till has taken yet.
class TfrmSelectShop : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelectShop(QWidget *parent = nullptr);
    bool blnSelect = false;
    QComboBox *cmbShop = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void loadShops();
};

// "修改密码": the logged-in cashier's own password.
class TfrmChangePasswor : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmChangePasswor(QWidget *parent = nullptr);
    QLineEdit *edtOld = nullptr, *edtNew = nullptr, *edtConfirm = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// "选择下载方式": incremental (F4) or whole (F5) download with its progress window.
class TfrmDownloadOptions : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmDownloadOptions(QWidget *parent = nullptr);
    bool blnDown = false;
    QPushButton *btnIncremental = nullptr, *btnWhole = nullptr;
    void download(int mode);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

// The download on the main thread with its progress window; errors reach the caller.
void DownloadWithProgress(int mode, bool withPromotions);

// Shows the running touch keyboard, or starts Tappora from the till's folder. True when one was
// shown or started.
bool ShowTouchKeyboard();
// Ends the touch keyboard this till started, when the till ends; one started beside the till
// (scripts/run.sh) is ended by whoever started it.
void EndTouchKeyboard();
// The local socket a running Tappora listens on (one per user).
QString touchKeyboardSocketName();

} // namespace tavro::pos
