#pragma once

// The till's main window and the program's start-up sequence: work mode, server, local file, shop,
// clock, options, cashier login and download, then the F-key pages of the main window with the
// shift commands, the work-mode switch, the notices and the close check.

#include "tavro/pos/posforms.h"

#include <QStackedWidget>
#include <QTreeWidget>
#include <functional>

namespace tavro::pos {

class QTThread;

// "公告信息": one notice of the back office.
class TfrmGG : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmGG(QWidget *parent = nullptr);
    QString strAfficheNo;
    QLabel *lblSubject = nullptr, *lblDate = nullptr, *lblMan = nullptr, *lblContent = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

class TfrmMain : public TfrmRootFullSreen {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The start-up sequence; false ends the program.
    bool IniMain();
    bool InitConnectToServer();
    void InitFZAffiMsg();

    QLabel *PhotoPanel = nullptr;
    QStackedWidget *MainForm1 = nullptr;
    QWidget *pageOther = nullptr, *pageMain = nullptr;
    QTreeWidget *ListView2 = nullptr;
    // main-functions page
    QPushButton *btnOnDuty = nullptr, *btnHandover = nullptr, *btnPassword = nullptr, *btnOther = nullptr, *btnSale = nullptr,
                *btnSettings = nullptr, *btnMode = nullptr, *btnExit = nullptr;
    // other-functions page
    QPushButton *btnDownload = nullptr, *btnMain = nullptr, *btnExit2 = nullptr, *btnSaleQuery = nullptr, *btnStock = nullptr,
                *btnPromotion = nullptr, *btnGoods = nullptr, *btnCards = nullptr;

    // Commands, as the buttons and keys run them.
    void openShift();
    void closeShift();
    void changePassword();
    void toggleMode();
    void openSale();
    void openSettings();
    // The queries of the other-functions page (F9-F12, Ctrl+K).
    void openQuery(int key);
    void downloadData();
    void clearAllData();
    // The background download of a connected start; the main window watches its end.
    void startBackgroundDownload();
    QTThread *backgroundDownload() const { return m_worker; }

    // The program ends (after clear-all-data, or a login refused after a handover).
    std::function<void()> terminate;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool refuseWithoutRight(int rightId);
    void updateModeCaption();
    QTThread *m_worker = nullptr;
};

} // namespace tavro::pos
