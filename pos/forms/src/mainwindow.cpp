/*
 * Runs the till's main window: a two-page menu of commands with a notice list, the start-up
 * sequence, and the path that ends the program. Buttons and keys lead to the same methods, which
 * check the shared state in Till() and Shift() (connected or not, download running, shift open)
 * and then show a modal window. IniMain() has to succeed first, because it sets the settings file,
 * the work mode, the local database, the shop and the cashier that the commands rely on. Work that
 * may throw goes through RunGuarded(), whose false result means it failed.
 */
#include "tavro/pos/mainwindow.h"

#include "tavro/pos/devices.h"
#include "tavro/pos/download.h"
#include "tavro/pos/localdb.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/queryforms.h"
#include "tavro/pos/saleforms.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/settingsforms.h"
#include "tavro/pos/shiftforms.h"
#include "tavro/platform/inifile.h"
#include "tavro/pos/shift.h"
#include "tavro/pos/startforms.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/platform/dataset.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/widgets/qttranslations.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace tavro::pos {

using namespace tavro::formbuild;

namespace {

const QString kNoRight = QStringLiteral("对不起，您没有权限使用该功能，请与后台管理员联系！");
const QString kOnlyConnected = QStringLiteral("该功能只在连网模式下有效！");

// The demo cashier of an account set whose name begins with "Demo".
const char *const kDemoCashierName = "演示收银员";

} // namespace

// ---- notice

TfrmGG::TfrmGG(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmGG"));
    setWindowTitle(QStringLiteral("公告信息"));
    auto *layout = new QGridLayout(this);
    lblSubject = named<QLabel>(this, "lblSubject");
    lblDate = named<QLabel>(this, "lblDate");
    lblMan = named<QLabel>(this, "lblMan");
    lblContent = named<QLabel>(this, "lblContent");
    lblContent->setWordWrap(true);
    int row = 0;
    // Each pass fills one grid row, caption in column 0 and field in column 1. The caption call
    // uses row before the field call increments it, so after four captions row is 4, and the close
    // button goes there across both columns.
    for (auto [caption, field] : {std::pair{"公告主题", lblSubject}, {"公告日期", lblDate}, {"公告人", lblMan}, {"公告内容", lblContent}}) {
        layout->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        layout->addWidget(field, row++, 1);
    }
    layout->addLayout(buttonRow({button(this, "btnClose", QStringLiteral("关闭"), this, [this] { close(); })}), row, 0, 1, 2);
}

void TfrmGG::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    // strAfficheNo must be set before the dialog is shown, because the notice is read here and not
    // in the constructor. Offline, or with no number, the fields stay blank.
    if (!Till().blnNetMode || strAfficheNo.isEmpty())
        return;
    RunGuarded([&] {
        const Dataset d = DMFM().conServer.query(QStringLiteral("SELECT * FROM FZAffiche WHERE AfficheNo=?"), Params{strAfficheNo});
        // A notice deleted since the list was filled gives no row; the dialog then opens with
        // blank fields.
        if (d.isEmpty())
            return;
        lblSubject->setText(d.text(QStringLiteral("AfficheSubject")));
        lblDate->setText(d.text(QStringLiteral("AfficheDate")));
        lblMan->setText(d.text(QStringLiteral("AfficheMan")));
        lblContent->setText(d.text(QStringLiteral("AfficheContent")));
    });
}

// ---- main window

TfrmMain::TfrmMain(QWidget *parent)
    : TfrmRootFullSreen(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tavro服装鞋业POS收银"));
    // closeShift(), clearAllData() and closeEvent() all end the program through this one callable.
    // It leaves the event loop directly, so the question in closeEvent() is not asked again.
    terminate = [] { QApplication::exit(0); };
    // Qt's own words (the Yes and No of every question, an edit's menu) in Chinese, before the
    // first window of the start-up asks anything.
    InstallQtTranslations();
    auto *outer = new QGridLayout(this);
    PhotoPanel = named<QLabel>(this, "PhotoPanel");
    PhotoPanel->setAlignment(Qt::AlignCenter);
    // The photo covers all nine cells, and the stack of pages, created after it and so drawn above
    // it, sits in the middle cell. The stretch on the outer rows and columns keeps the pages
    // centred when the window grows.
    outer->addWidget(PhotoPanel, 0, 0, 3, 3);
    MainForm1 = named<QStackedWidget>(this, "MainForm1");
    MainForm1->setMaximumSize(720, 520);
    outer->addWidget(MainForm1, 1, 1);
    outer->setRowStretch(0, 1);
    outer->setRowStretch(2, 1);
    outer->setColumnStretch(0, 1);
    outer->setColumnStretch(2, 1);

    pageOther = new QWidget;
    pageOther->setObjectName(QStringLiteral("pageOther"));
    auto *og = new QGridLayout(pageOther);
    btnDownload = button(pageOther, "btnDownload", QStringLiteral("下载资料"), this, &TfrmMain::downloadData);
    // pageMain does not exist yet at this point. The lambda captures this and reads the member
    // when the button is clicked, by which time the constructor has set it.
    btnMain = button(pageOther, "btnMain", QStringLiteral("主要功能(Ctrl+F1)"), this, [this] { MainForm1->setCurrentWidget(pageMain); });
    btnExit2 = button(pageOther, "btnExit2", QStringLiteral("退出系统(Esc)"), this, [this] { close(); });
    btnSaleQuery = button(pageOther, "btnSaleQuery", QStringLiteral("销售明细(F9)"), this, [this] { openQuery(Qt::Key_F9); });
    btnStock = button(pageOther, "btnStock", QStringLiteral("库存明细(Ctrl+K)"), this, [this] { openQuery(Qt::Key_K); });
    btnPromotion = button(pageOther, "btnPromotion", QStringLiteral("促销商品(F12)"), this, [this] { openQuery(Qt::Key_F12); });
    btnGoods = button(pageOther, "btnGoods", QStringLiteral("商品资料(F10)"), this, [this] { openQuery(Qt::Key_F10); });
    btnCards = button(pageOther, "btnCards", QStringLiteral("会员资料(F11)"), this, [this] { openQuery(Qt::Key_F11); });
    int at = 0;
    for (QPushButton *b : {btnSaleQuery, btnStock, btnPromotion, btnMain, btnGoods, btnCards, btnDownload, btnExit2}) {
        // Fills two columns row by row: at = 3, the button btnMain, gives row 1, column 1.
        og->addWidget(b, at / 2, at % 2);
        ++at;
    }
    MainForm1->addWidget(pageOther);

    pageMain = new QWidget;
    pageMain->setObjectName(QStringLiteral("pageMain"));
    auto *mg = new QGridLayout(pageMain);
    mg->addWidget(new QLabel(QStringLiteral("公告栏"), pageMain), 0, 0);
    ListView2 = named<QTreeWidget>(pageMain, "ListView2");
    ListView2->setColumnCount(2);
    ListView2->setHeaderHidden(true);
    // The hidden column carries the notice number next to the visible subject; the click handler
    // below reads it to tell the dialog which notice to load.
    ListView2->setColumnHidden(1, true);
    connect(ListView2, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (!item || item->text(1).isEmpty())
            return;
        // The dialog lives on the stack until ShowModal() returns, and its number has to be set
        // before that call, since the dialog queries in its showEvent().
        TfrmGG gg(this);
        gg.strAfficheNo = item->text(1);
        ShowModal(&gg);
    });
    mg->addWidget(ListView2, 1, 0, 4, 1);
    btnOnDuty = button(pageMain, "btnOnDuty", QStringLiteral("前台当班(F2)"), this, &TfrmMain::openShift);
    btnHandover = button(pageMain, "btnHandover", QStringLiteral("前台交班(F3)"), this, &TfrmMain::closeShift);
    btnPassword = button(pageMain, "btnPassword", QStringLiteral("修改密码(F4)"), this, &TfrmMain::changePassword);
    btnOther = button(pageMain, "btnOther", QStringLiteral("其他功能(F5)"), this, [this] { MainForm1->setCurrentWidget(pageOther); });
    btnSale = button(pageMain, "btnSale", QStringLiteral("前台销售(F6)"), this, &TfrmMain::openSale);
    btnSettings = button(pageMain, "btnSettings", QStringLiteral("参数设置(F7)"), this, &TfrmMain::openSettings);
    btnMode = button(pageMain, "btnMode", QStringLiteral("切换模式(F8)"), this, &TfrmMain::toggleMode);
    btnExit = button(pageMain, "btnExit", QStringLiteral("退出系统(Esc)"), this, [this] { close(); });
    // Buttons big enough for a finger on a touch screen.
    for (QPushButton *b : {btnOnDuty, btnHandover, btnPassword, btnOther, btnSale, btnSettings, btnMode, btnExit, btnDownload, btnMain, btnExit2,
                           btnSaleQuery, btnStock, btnPromotion, btnGoods, btnCards}) {
        b->setMinimumSize(180, 64);
        QFont f = b->font();
        f.setPointSize(f.pointSize() + 4);
        b->setFont(f);
    }
    // After each command, the title follows the work mode it may have changed.
    for (QPushButton *b : {btnOnDuty, btnHandover, btnPassword, btnSale, btnSettings, btnMode, btnDownload, btnSaleQuery, btnStock, btnPromotion,
                           btnGoods, btnCards})
        connect(b, &QPushButton::clicked, this, &TfrmMain::updateModeCaption);
    int i = 0;
    for (QPushButton *b : {btnOnDuty, btnHandover, btnPassword, btnOther, btnSale, btnSettings, btnMode, btnExit}) {
        // Column 0 and rows 1 to 4 belong to the notice list, so the buttons start at row 1,
        // column 1. For example i = 5, btnSettings, gives row 3, column 2; eight buttons fill
        // exactly the four rows beside the list.
        mg->addWidget(b, 1 + i / 2, 1 + i % 2);
        ++i;
    }
    MainForm1->addWidget(pageMain);
}

TfrmMain::~TfrmMain()
{
    // Destroying a QThread that is still running aborts the program, and the worker is a child of
    // this window, so its end is awaited before the base destructors delete it. The pointer is
    // null once the finished handler has run.
    if (m_worker)
        m_worker->wait();
    EndTouchKeyboard();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    // This runs at each showing, not just the first: closeShift() hides and shows the window, so
    // the next cashier starts on the main page with a freshly read notice list.
    TfrmRootFullSreen::showEvent(event);
    // The display and the notices are guarded separately, so a failure of one does not keep the
    // other, or the rest of the window, from being set up.
    RunGuarded([] { InitCustomerDisplay(); });
    RunGuarded([&] { InitFZAffiMsg(); });
    MainForm1->setCurrentWidget(pageMain);
    LoadSysFilePhoto(PhotoPanel, QStringLiteral("MainPhoto"));
    updateModeCaption();
}

void TfrmMain::updateModeCaption()
{
    setWindowTitle(QStringLiteral("Tavro服装鞋业POS收银") + (Till().blnNetMode ? QStringLiteral("【连网销售】") : QStringLiteral("【断网销售】")));
}

void TfrmMain::InitFZAffiMsg()
{
    // Clearing comes before the mode check, so a till that has gone offline shows an empty list
    // and not old notices whose text could no longer be fetched.
    ListView2->clear();
    if (!Till().blnNetMode)
        return;
    const Dataset d = DMFM().conServer.query(
        QStringLiteral("SELECT AfficheNo, AfficheMan, AfficheSubject FROM FZAffiche WHERE DayDiff(AfficheDate, GetDate())<=15 ORDER BY AfficheDate DESC"));
    for (int r = 0; r < d.rowCount(); ++r) {
        auto *item = new QTreeWidgetItem(ListView2);
        item->setText(0, d.value(r, QStringLiteral("AfficheSubject")).toString().trimmed());
        item->setText(1, d.value(r, QStringLiteral("AfficheNo")).toString());
    }
}

bool TfrmMain::refuseWithoutRight(int rightId)
{
    // True means refused, the reverse of CashierMay(), so callers return at once when this yields
    // true.
    return !CashierMay(rightId, kNoRight);
}

void TfrmMain::openShift()
{
    // The order is right, then no shift already open, then the opening cash amount. Nothing is
    // booked until the amount dialog reports blnSave, so cancelling it leaves the shift state as
    // it was.
    if (refuseWithoutRight(RightOpenShift))
        return;
    if (Shift().shiftOpen()) {
        // The name starts empty and the lookup is guarded, so the refusal is still shown, without
        // a name, when the lookup fails.
        QString name;
        RunGuarded([&] { LookupField(QStringLiteral("QTCashier"), QStringLiteral("CashierNo"), Shift().strOnOperatorNo, name, false, QStringLiteral("CashierName")); });
        ShowHintBox(QStringLiteral("还没有交班，不能当班,\r\n当班收银员是: ") + name + QStringLiteral(" ！"));
        return;
    }
    TfrmGetBoxMoney box(this);
    ShowModal(&box);
    if (!box.blnSave)
        return;
    const double amount = box.fltResult;
    // Stays false both when OpenShift() returns false and when it throws, so success is announced
    // just for a shift that really opened.
    bool opened = false;
    RunGuarded([&] { opened = OpenShift(amount); });
    if (opened)
        ShowHintBox(QStringLiteral("当班操作完成，您可以开始销售了！"));
}

void TfrmMain::closeShift()
{
    if (refuseWithoutRight(RightCloseShift))
        return;
    if (!Shift().shiftOpen()) {
        ShowHintBox(QStringLiteral("还没有当班，不能交班！"));
        return;
    }
    if (!AskYesNo(QStringLiteral("是否要进行交班操作?"), QStringLiteral("询问"), QMessageBox::Question))
        return;
    // Checked after the question, so the answer reflects the moment the handover would begin and
    // not the moment the button was pressed.
    if (Till().blnDownloading) {
        ShowHintBox(QStringLiteral("有线程正在下载，请稍侯再交班！"));
        return;
    }
    if (!RunGuarded([&] {
            // With no suspended sales the question is skipped. Answering no keeps them and the
            // handover goes on; just an error while counting or clearing stops it.
            if (SuspendedSaleCount() > 0 && AskBeforeLosing(QStringLiteral("有挂单存在，是否要清除?"), QStringLiteral("提示")))
                ClearSuspendedSales();
        }))
        return;
    // Showing the summary closes the shift.
    TfrmShowOverMsg summary(this);
    ShowModal(&summary);
    // If the summary did not close the shift, the cashier stays logged in, and neither the upload
    // nor the new login takes place.
    if (!summary.blnClosed)
        return;
    // The closed shift and the sales saved offline go to the server now, so the back office's
    // handover and day reports have them.
    if (Till().blnNetMode)
        RunServerWrite([] { UploadLocalData([](const QString &q) { return AskYesNo(q, QString(), QMessageBox::Question); }); });
    // The next cashier logs in; until then the till shows no window.
    hide();
    // The old cashier's login is dropped before the dialog opens, so a cancelled login cannot
    // leave the till running under the previous name.
    Till().resetLogin();
    TfrmConnectToServer login(nullptr);
    // The same dialog serves two purposes: page 0 holds the server connection, as used in
    // InitConnectToServer(), and page 1 the cashier login.
    login.PageControl1->setCurrentIndex(1);
    ShowModal(&login);
    if (!login.blnIsLogin) {
        terminate();
        return;
    }
    // Shown again, it takes the keyboard: without a window manager nothing else gives it.
    show();
    raise();
    activateWindow();
}

void TfrmMain::openSale()
{
    // A sale needs an open shift to be booked in, so the sale screen is not even created without
    // one.
    if (!Shift().shiftOpen()) {
        ShowHintBox(QStringLiteral("当前还没有当班，不能销售！"));
        return;
    }
    TfrmQTSale sale(this);
    ShowModal(&sale);
    // The sale screen may have switched the work mode.
    updateModeCaption();
}

void TfrmMain::openSettings()
{
    TfrmQTSystemSet settings(this);
    ShowModal(&settings);
}

void TfrmMain::openQuery(int key)
{
    // The key code serves as the selector for buttons and keyboard alike. The pointer owns the
    // window and deletes it when the method returns, before this parent window could.
    std::unique_ptr<TfrmQryBase> window;
    switch (key) {
    case Qt::Key_F9: window = std::make_unique<TfrmQrySaleDetail>(this); break;
    case Qt::Key_F10: window = std::make_unique<TfrmQryGoods>(this); break;
    case Qt::Key_F11: window = std::make_unique<TfrmQryCards>(this); break;
    case Qt::Key_F12: window = std::make_unique<TfrmQrySPGoods>(this); break;
    case Qt::Key_K:
        // Current stock is the one query here that is refused offline; the other four open in both
        // modes. Key_K stands for Ctrl+K, and keyPressEvent() has checked the modifier already.
        if (!Till().blnNetMode) {
            ShowHintBox(kOnlyConnected);
            return;
        }
        window = std::make_unique<TfrmQryCKCurrStore>(this);
        break;
    // An unknown key leaves before ShowModal(), which would otherwise be handed a null window.
    default: return;
    }
    ShowModal(window.get());
}

void TfrmMain::changePassword()
{
    // The password can be changed just while connected; offline the dialog is never opened.
    if (!Till().blnNetMode) {
        ShowHintBox(kOnlyConnected);
        return;
    }
    TfrmChangePasswor dialog(this);
    ShowModal(&dialog);
}

void TfrmMain::toggleMode()
{
    const QString question = Till().blnNetMode ? QStringLiteral("当前为连网模式，是否要切换到断网模式？")
                                               : QStringLiteral("当前为断网模式，是否要切换到连网模式？");
    if (!AskYesNo(question, QString(), QMessageBox::Question))
        return;
    ToggleWorkMode();
    updateModeCaption();
    // Reads the list for the new mode: going offline empties it, going online fills it from the
    // server. The title is updated first, so it is right even if the query fails.
    RunGuarded([&] { InitFZAffiMsg(); });
}

void TfrmMain::downloadData()
{
    if (!Till().blnNetMode) {
        ShowHintBox(kOnlyConnected);
        return;
    }
    // One download at a time: the flag is also raised by the background download begun at
    // start-up, so this refuses until that one has ended.
    if (Till().blnDownloading) {
        ShowHintBox(QStringLiteral("有线程正在下载，请稍侯！"));
        return;
    }
    TfrmDownloadOptions dialog(this);
    ShowModal(&dialog);
}

void TfrmMain::clearAllData()
{
    if (!AskBeforeLosing(QStringLiteral("您确实要清空数据吗 ？"), QString()))
        return;
    // Clearing the local tables while a download writes to them would leave a mix of old and new
    // data, so it is refused until the download is over.
    if (Till().blnDownloading) {
        ShowHintBox(QStringLiteral("有线程正在下载，请稍侯！"));
        return;
    }
    try {
        ClearLocalData(DMFM().conClient, Till().strIniFile);
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("清空数据错误，错误原因：") + ErrorMessageOf(e), QString(), QMessageBox::Information);
    }
    // The program ends whether or not the clearing succeeded, because the state in memory may no
    // longer match the local data. The next start goes through the set-up again.
    terminate();
}

void TfrmMain::startBackgroundDownload()
{
    // Raised before the thread starts, so there is no gap in which a handover, an exit, a clearing
    // or a second download could slip past the checks on this flag.
    Till().blnDownloading = true;
    // The worker is given connection parameters and not the window's open connections, which the
    // main thread goes on using meanwhile.
    m_worker = new QTThread(DMFM().serverParams, DMFM().clientParams, this);
    // With this window as the receiver, a signal sent from the worker thread is queued to the main
    // thread, the one place where Qt allows message boxes.
    connect(m_worker, &QTThread::tableFailed, this, [](const QString &text) { ShowMessageBox(text, QString(), QMessageBox::Critical); });
    connect(m_worker, &QTThread::failed, this, [](const QString &text) { ShowMessageBox(text, QString(), QMessageBox::Critical); });
    connect(m_worker, &QThread::finished, this, [this] {
        // deleteLater() leaves the deletion to the event loop, after this signal has been
        // delivered. Clearing the pointer keeps the destructor from waiting on a deleted thread.
        m_worker->deleteLater();
        m_worker = nullptr;
    });
    m_worker->start();
}

void TfrmMain::keyPressEvent(QKeyEvent *event)
{
    // A command may have taken the till offline (a lost server met on the way): the title says so
    // at once.
    const auto followMode = qScopeGuard([this] { updateModeCaption(); });
    // Other flags, such as the one Qt sets for keypad keys, are masked out, so the exact
    // comparisons below depend on Ctrl, Alt and Shift alone.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (event->key() == Qt::Key_C && mods == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        clearAllData();
        return;
    }
    if (mods == Qt::ControlModifier && event->key() == Qt::Key_F1) {
        MainForm1->setCurrentWidget(pageMain);
        return;
    }
    if (mods == Qt::ControlModifier && event->key() == Qt::Key_K) {
        openQuery(Qt::Key_K);
        return;
    }
    // Plain function keys only: Shift+F6, for instance, matches nothing here and goes to the base
    // class, as does any key not listed.
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_F2: openShift(); return;
        case Qt::Key_F3: closeShift(); return;
        case Qt::Key_F4: changePassword(); return;
        case Qt::Key_F6: openSale(); return;
        case Qt::Key_F7: openSettings(); return;
        case Qt::Key_F5: MainForm1->setCurrentWidget(pageOther); return;
        case Qt::Key_F8: toggleMode(); return;
        case Qt::Key_F9:
        case Qt::Key_F10:
        case Qt::Key_F11:
        case Qt::Key_F12: openQuery(event->key()); return;
        default: break;
        }
    }
    TfrmRootFullSreen::keyPressEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // A running download refuses the exit outright, before any question. Ignoring the event is
    // what keeps a Qt window open.
    if (Till().blnDownloading) {
        ShowHintBox(QStringLiteral("有线程正在下载，请稍侯再退出系统！"));
        event->ignore();
        return;
    }
    const QString question = Shift().shiftOpen()
                                 ? QStringLiteral("您还没有【交班】，退出系统可能给您的财务结算带来问题 \r\n你真的要退出系统吗？")
                                 : QStringLiteral("你真的要退出系统吗？");
    // Leaving is no routine step: a scanner's Enter after an Esc keeps the till open.
    if (!AskBeforeLosing(question, QString())) {
        event->ignore();
        return;
    }
    // Reached after a confirmed question. The base class handles the event first, and terminate()
    // then ends the event loop.
    event->accept();
    TfrmRootFullSreen::closeEvent(event);
    terminate();
}

// ---- start-up

bool TfrmMain::InitConnectToServer()
{
    TillState &t = Till();
    // Returns true for two outcomes: connected, or offline with the cashier's consent. The caller
    // tells them apart by blnNetMode.
    ConnectSettings s = readConnectSettings(t.strIniFile);
    if (s.serverName.isEmpty() || s.dbaName.isEmpty()) {
        TfrmConnectToServer page(this);
        page.PageControl1->setCurrentIndex(0);
        ShowModal(&page);
        if (!page.blnIsConnected)
            return false;
        // The copy in s dates from before the page was shown, so the settings are read again to
        // pick up what was entered there.
        s = readConnectSettings(t.strIniFile);
    }
    ConnectPosAccount(s.serverName, s.dbaName, s.password);
    if (t.blnNetMode)
        return true;
    return ShowMessageBox(QStringLiteral("连接服务器失败,不能进行【连网销售】！系统进入【断网销售】模式。 \r\n是否进入【断网销售】吗？"),
                          QStringLiteral("提示"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

bool TfrmMain::IniMain()
{
    // Two programs on one home would share its file, its numbers and its uploads.
    if (!LockTillHome()) {
        ShowMessageBox(QStringLiteral("收银程序已经在运行，同一目录下不能再次启动！"), QStringLiteral("错误"), QMessageBox::Critical);
        return false;
    }
    TillState &t = Till();
    // The flags start from a known state, since the later steps branch on them; the offline choice
    // in particular relies on blnNetMode already being false.
    t.blnDownloading = false;
    t.blnNetMode = false;
    t.blnDemoAccount = false;

    int choice = 0;
    {
        // The inner block destroys the options dialog before the next window opens; just its
        // choice is kept.
        TfrmLoginOptions options(this);
        ShowModal(&options);
        choice = options.intOptions;
    }
    // Must be set before InitConnectToServer(), which reads the connection settings from this
    // file.
    t.strIniFile = defaultIniFile();
    if (choice == 0)
        return false;
    // Choice 0 has ended the start above. Choice 1 connects to the server; any other value skips
    // that call, so the till goes on offline.
    if (choice == 1 && !InitConnectToServer())
        return false;
    if (!OpenLocalDatabase(defaultLocalDatabase()))
        return false;

    bool shopSet = false;
    // Two kinds of false are kept apart: a failed check ends the start, while a check that worked
    // and found no shop set leads to the selection below.
    if (!RunGuarded([&] { shopSet = CheckShopSetting(); }))
        return false;
    if (!shopSet) {
        // A shop can be chosen only while connected, so a till without one cannot have its first
        // start offline.
        if (!t.blnNetMode) {
            ShowMessageBox(QStringLiteral("连接服务器失败,无法选择零售店! \r\n请以连网模式登陆选择零售店."), QStringLiteral("错误"), QMessageBox::Critical);
            return false;
        }
        TfrmSelectShop select(this);
        ShowModal(&select);
        if (!select.blnSelect)
            return false;
    }
    if (t.blnNetMode) {
        QDateTime server;
        if (!RunGuarded([&] { server = GetServerTime(); }))
            return false;
        // Just the calendar date is compared: 10:00 against 15:00 on one day passes, while 23:59
        // against 00:01 of the next day brings the notice. The notice does not stop the start, but
        // failing to read the server's time does.
        if (server.date().toString(QStringLiteral("yyyy-MM-dd")) != QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
            ShowMessageBox(QStringLiteral("该收银机的日期与服务器的日期不一致！，请校对时间。"), QString(), QMessageBox::Information);
    }
    if (!RunGuarded([&] { InitShopInfo(); }))
        return false;
    // Sales a stopped till had saved on the server before booking them in its shift.
    RunGuarded([] { SettleShiftPending(); });

    // The demo account skips the login page and works under a fixed cashier; otherwise a cancelled
    // login ends the start.
    if (t.blnDemoAccount) {
        ShowHintBox(QStringLiteral("您现在使用的是演示数据，当正式使用时可以进入前台主界面，\r\n按下Ctrl+Alt+Shift+C 清空数据 重新配置您的正式数据！"));
        t.strCashierNo = QStringLiteral("1111000001");
        t.strCashierCode = QStringLiteral("001");
        t.strCashierName = QString::fromUtf8(kDemoCashierName);
    } else {
        TfrmConnectToServer login(this);
        login.PageControl1->setCurrentIndex(1);
        ShowModal(&login);
        if (!login.blnIsLogin)
            return false;
    }

    if (t.blnNetMode) {
        if (!RunGuarded([&] { InitShopSysSet(); }))
            return false;
        t.blnDownloading = false;
        if (ShowMessageBox(QStringLiteral("是否需要快速登陆？快速登陆将使用线程隐藏下载"), QString(), QMessageBox::Question,
                           QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes) {
            // Returns at once, so the till can be used while the tables still arrive, with the
            // commands that check blnDownloading refused meanwhile. Answering no downloads here
            // with progress shown, and a failure there ends the start.
            startBackgroundDownload();
        } else if (!RunGuarded([&] { DownloadWithProgress(1, !Options().ManuDownCX); })) {
            return false;
        }
    }
    return true;
}

} // namespace tavro::pos

#include "tavro/pos/moc_mainwindow.cpp"
