/*
 * Windows that bring a till into use: work mode, server connection and cashier login, shop choice,
 * password change and base data download, plus starting and ending the on-screen keyboard. The
 * mode, connection, login and shop windows clear a result field when shown and set it just before
 * they close, so a caller reads it after closing and a cancelled window leaves the cleared value.
 * Work that can fail runs inside RunGuarded, RunOnWorkConnection or RunServerWrite, whose result
 * or captured values decide whether the window stays open. The connection and shop windows write
 * their settings to the till's ini file only after the server has accepted them.
 */
#include "tavro/pos/startforms.h"

#include "tavro/pos/download.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/serverwrite.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/platform/dataset.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/widgets/progress.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLocalSocket>
#include <QProcess>
#include <QVBoxLayout>
#include <csignal>
#include <unistd.h>

namespace tavro::pos {

using namespace tavro::formbuild;

namespace {

QLabel *label(QWidget *parent, const QString &text)
{
    return new QLabel(text, parent);
}

// A refusal that says what to do is shown as it is; any other failure asks to check the settings.
QString connectFailedText(const QString &refusal)
{
    return QStringLiteral("连接失败！") + (refusal.isEmpty() ? QStringLiteral("请确认输入是否正确") : refusal);
}

} // namespace

// ---- work mode choice

TfrmLoginOptions::TfrmLoginOptions(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmLoginOptions"));
    setWindowTitle(QStringLiteral("登陆模式选择"));
    auto *layout = new QGridLayout(this);
    LoginPhoto = named<QLabel>(this, "LoginPhoto");
    layout->addWidget(LoginPhoto, 0, 0, 2, 1);
    auto *net = new QVBoxLayout;
    for (const char *t : {"连网模式下，在后台可以实时看到", "前台的销售情况，后台修改的资料能", "在前台及时反映出来。", "（注：首次使用系统时必须是连网模式）"})
        net->addWidget(label(this, QString::fromUtf8(t)));
    auto *off = new QVBoxLayout;
    for (const char *t : {"断网模式下，在后台不能及时看到", "前台的销售情况，前台必须上传后台", "的基本资料必须下载到本地后才能", "才能看到前台的销售情况。后台修改",
                          "反映出来。"})
        off->addWidget(label(this, QString::fromUtf8(t)));
    btnNet = button(this, "btnNet", QStringLiteral("连网模式[F4]"), this, [this] {
        intOptions = 1;
        close();
    });
    btnOffline = button(this, "btnOffline", QStringLiteral("断网模式[F5]"), this, [this] {
        intOptions = 2;
        close();
    });
    net->addWidget(btnNet);
    off->addWidget(btnOffline);
    layout->addLayout(net, 0, 1);
    layout->addLayout(off, 1, 1);
}

void TfrmLoginOptions::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    // 0 means no choice was made; the buttons store 1 for networked and 2 for offline work.
    // Clearing it here keeps an earlier choice from being read again after the window is
    // dismissed.
    intOptions = 0;
    LoadSysFilePhoto(LoginPhoto, QStringLiteral("LoginPhoto"));
}

void TfrmLoginOptions::keyPressEvent(QKeyEvent *event)
{
    // The keys click the buttons instead of setting intOptions themselves, so key and mouse share
    // one path.
    if (event->key() == Qt::Key_F4) {
        btnNet->click();
        return;
    }
    if (event->key() == Qt::Key_F5) {
        btnOffline->click();
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

// ---- server and login

TfrmConnectToServer::TfrmConnectToServer(QWidget *parent)
    : TfrmRootSui(parent)
{
    setObjectName(QStringLiteral("frmConnectToServer"));
    setWindowTitle(QStringLiteral("登陆配置"));
    auto *outer = new QVBoxLayout(this);
    // Page 0 is the connection, page 1 the login. showEvent() tests for index 1, so the pages must
    // be added in this order and the wanted page selected before the window is shown.
    PageControl1 = named<QStackedWidget>(this, "PageControl1");
    outer->addWidget(PageControl1);

    auto *conPage = new QWidget;
    auto *cg = new QGridLayout(conPage);
    ConPhoto = named<QLabel>(conPage, "ConPhoto");
    cg->addWidget(ConPhoto, 0, 0, 6, 1);
    auto *help = label(conPage, QStringLiteral("联机信息：请先在服务器上安装数据库服务器（PostgreSQL；单机使用时服务器名填“.”，"
                                               "使用本机内置数据库）和后台管理程序Tavrox，并在后台设置一个POS帐套。"
                                               "服务器名填写“主机[:端口]”。如有疑问请联系您的软件服务商。"));
    help->setWordWrap(true);
    cg->addWidget(help, 0, 1, 1, 2);
    // The prefilled "." is the name the help text gives for a single machine using its built-in
    // database.
    edtServer = named<QLineEdit>(conPage, "edtServer", QStringLiteral("."));
    edtUser = named<QLineEdit>(conPage, "edtUser", QStringLiteral("sa"));
    edtPassword = passwordEdit(conPage, "edtPassword");
    cg->addWidget(label(conPage, QStringLiteral("服务器名：")), 1, 1);
    cg->addWidget(edtServer, 1, 2);
    cg->addWidget(label(conPage, QStringLiteral("管理员名：")), 2, 1);
    cg->addWidget(edtUser, 2, 2);
    cg->addWidget(label(conPage, QStringLiteral("管理员密码：")), 3, 1);
    cg->addWidget(edtPassword, 3, 2);
    btnTest = button(conPage, "btnTest", QStringLiteral("测试连接"), this, &TfrmConnectToServer::testConnection);
    btnConnect = button(conPage, "btnConnect", QStringLiteral("确定"), this, &TfrmConnectToServer::confirmConnection);
    btnConnectCancel = button(conPage, "btnConnectCancel", QStringLiteral("取消"), this, [this] { close(); });
    cg->addLayout(buttonRow({btnTest, btnConnect, btnConnectCancel}), 4, 1, 1, 2);
    PageControl1->addWidget(conPage);

    auto *loginPage = new QWidget;
    auto *lg = new QGridLayout(loginPage);
    LeftPhoto = named<QLabel>(loginPage, "LeftPhoto");
    lg->addWidget(LeftPhoto, 0, 0, 5, 1);
    lblShopName = named<QLabel>(loginPage, "lblShopName");
    lg->addWidget(label(loginPage, QStringLiteral("商店名称：")), 0, 1);
    lg->addWidget(lblShopName, 0, 2);
    edtCode = named<QLineEdit>(loginPage, "edtCode");
    edtCashierPassword = passwordEdit(loginPage, "edtCashierPassword");
    lg->addWidget(label(loginPage, QStringLiteral("用户")), 1, 1);
    lg->addWidget(edtCode, 1, 2);
    lg->addWidget(label(loginPage, QStringLiteral("密码")), 2, 1);
    lg->addWidget(edtCashierPassword, 2, 2);
    btnLogin = button(loginPage, "btnLogin", QStringLiteral("确定"), this, &TfrmConnectToServer::login);
    btnLoginCancel = button(loginPage, "btnLoginCancel", QStringLiteral("取消"), this, [this] { close(); });
    btnKeyboard = button(loginPage, "btnKeyboard", QStringLiteral("键盘"), this, [] { ShowTouchKeyboard(); });
    lg->addLayout(buttonRow({btnLogin, btnLoginCancel, btnKeyboard}), 3, 1, 1, 2);
    PageControl1->addWidget(loginPage);

    padOnDoubleClick({edtServer, edtUser, edtPassword, edtCode, edtCashierPassword});
}

void TfrmConnectToServer::showEvent(QShowEvent *event)
{
    TfrmRootSui::showEvent(event);
    // Both results are cleared whichever page is in front, so success on one page never carries
    // over to a later showing.
    blnIsConnected = false;
    blnIsLogin = false;
    // Only the login page needs the shop name and the cursor in the user box; the connection page
    // skips this.
    if (PageControl1->currentIndex() == 1) {
        lblShopName->setText(Till().strShopName);
        edtCode->setFocus();
    }
    LoadSysFilePhoto(ConPhoto, QStringLiteral("ConPhoto"));
    LoadSysFilePhoto(LeftPhoto, QStringLiteral("LeftPhoto"));
}

void TfrmConnectToServer::keyPressEvent(QKeyEvent *event)
{
    // 确定 is each page's default: Enter presses it from the page's last box or on the button
    // itself, and moves on from the boxes before (a server, a login, then its password).
    if (isEnter(event)) {
        QWidget *focus = focusWidget();
        QPushButton *ok = focus == edtPassword || focus == btnConnect ? btnConnect
            : focus == edtCashierPassword || focus == btnLogin      ? btnLogin
                                                                    : nullptr;
        // Returning after the click keeps the same Enter from reaching the base class too. With
        // the focus on 取消, 键盘 or an earlier box, ok is null and the base class handles the key.
        if (ok) {
            ok->click();
            return;
        }
    }
    TfrmRootSui::keyPressEvent(event);
}

// Tries the typed values without storing them and leaves blnIsConnected alone, so a successful
// test still has to be followed by 确定.
void TfrmConnectToServer::testConnection()
{
    QString refusal;
    if (TestServerConnection(edtServer->text().trimmed(), edtUser->text().trimmed(), edtPassword->text().trimmed(), &refusal))
        ShowHintBox(QStringLiteral("连接成功，你可以进行下一步操作"));
    else
        ShowErrorBox(connectFailedText(refusal));
}

// Tests the connection again, so 确定 works without a test beforehand, then stores the settings,
// sets the result and closes. A failure at either step leaves the window open with blnIsConnected
// false.
void TfrmConnectToServer::confirmConnection()
{
    blnIsConnected = false;
    QString refusal;
    if (!TestServerConnection(edtServer->text(), edtUser->text(), edtPassword->text(), &refusal)) {
        ShowErrorBox(connectFailedText(refusal));
        edtServer->setFocus();
        return;
    }
    // The ini file is written only after the server accepted the values, so a refused entry does
    // not replace working settings.
    if (!RunGuarded([&] { writeConnectSettings(Till().strIniFile, {edtServer->text(), edtUser->text(), edtPassword->text()}); }))
        return;
    blnIsConnected = true;
    close();
}

void TfrmConnectToServer::login()
{
    bool ok = false;
    // Two failures are kept apart: a false return means the check could not be carried out, so
    // nothing is said here about the password; ok being false means it ran and turned the cashier
    // down.
    if (!RunOnWorkConnection([&] { ok = CheckCashierLogin(edtCode->text(), edtCashierPassword->text()); }))
        return;
    if (!ok) {
        // One message covers a wrong code, a wrong password and a cashier of another shop, so it
        // does not tell which applied.
        ShowHintBox(QStringLiteral("您输入的密码或代码不正确，或您不是该店的操作员！"));
        edtCode->setFocus();
        return;
    }
    blnIsLogin = true;
    close();
}

// ---- shop selection

TfrmSelectShop::TfrmSelectShop(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectShop"));
    setWindowTitle(QStringLiteral("选择零售店"));
    auto *layout = new QGridLayout(this);
    cmbShop = named<QComboBox>(this, "cmbShop");
    layout->addWidget(label(this, QStringLiteral("零售店名：")), 0, 0);
    layout->addWidget(cmbShop, 0, 1);
    btnOK = button(this, "btnOK", QStringLiteral("确定"), this, &TfrmSelectShop::confirm);
    btnCancel = button(this, "btnCancel", QStringLiteral("取消"), this, [this] { close(); });
    layout->addLayout(buttonRow({btnOK, btnCancel}), 1, 0, 1, 2);
}

void TfrmSelectShop::loadShops()
{
    // Cleared before the query, so a failed load leaves an empty list and not the shops of an
    // earlier showing.
    cmbShop->clear();
    // Only shops no till has taken are listed; COALESCE makes a null IsRegist count as 0, which is
    // free. The visible text is the name, but ShopNo travels as item data, so two shops with the
    // same name remain distinct.
    const Dataset shops = DMFM().conServer.query(
        QStringLiteral("SELECT ShopNo, ShopName FROM QTShop WHERE COALESCE(IsRegist,0)=0 ORDER BY ShopCode"));
    for (int r = 0; r < shops.rowCount(); ++r)
        cmbShop->addItem(shops.value(r, QStringLiteral("ShopName")).toString(), shops.value(r, QStringLiteral("ShopNo")));
    if (shops.isEmpty())
        ShowHintBox(QStringLiteral("没有找到零售店，请在后台的零售店资料中设置零售店！"));
    // With index -1 currentData() is invalid and turns into an empty string, which confirm()
    // answers by asking for a shop.
    cmbShop->setCurrentIndex(shops.isEmpty() ? -1 : 0);
}

void TfrmSelectShop::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    cmbShop->setFocus();
    blnSelect = false;
    // A failed load ends inside the guard, and the window stays up with nothing to choose.
    RunGuarded([&] { loadShops(); });
}

void TfrmSelectShop::keyPressEvent(QKeyEvent *event)
{
    // Enter on the shop list confirms straight away, without a move to the button first; elsewhere
    // the base class decides.
    if (isEnter(event) && focusWidget() == cmbShop) {
        confirm();
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

// Takes the chosen shop for this till in a fixed order: read it afresh, ask the user, mark it on
// the server, commit, then write the ini file and set blnSelect. Each early return leaves
// blnSelect false and the window open.
void TfrmSelectShop::confirm()
{
    const QString shopNo = cmbShop->currentData().toString();
    if (shopNo.isEmpty()) {
        ShowHintBox(QStringLiteral("请选择零售店"));
        cmbShop->setFocus();
        return;
    }
    RunGuarded([&] {
        Connection &server = DMFM().conServer;
        // The LEFT JOIN keeps a shop whose store has no JBStore row; its store name is then null,
        // and the question shows an empty name.
        const Dataset shop = server.query(QStringLiteral("SELECT a.ShopNo, a.StoreNo, a.ShopCode, a.ShopName, b.StoreCode, b.StoreName "
                                                         "FROM QTShop a LEFT JOIN JBStore b ON a.StoreNo=b.StoreNo WHERE a.ShopNo=?"),
                                          Params{shopNo});
        // A shop deleted after the list was loaded gives no row here.
        if (shop.isEmpty())
            return;
        // The question comes before ServerWrite is opened, so no write on the server is held open
        // while the user thinks.
        if (!AskYesNo(QStringLiteral("您选择了零售店【") + shop.text(QStringLiteral("ShopName")) + QStringLiteral("】,") + QStringLiteral("所属仓库为【")
                      + shop.text(QStringLiteral("StoreName")) + QStringLiteral("】\r\n是否确认？"),
                      QStringLiteral("提示"), QMessageBox::Question))
            return;
        // Two tills choosing at once: only the first takes the shop.
        try {
            ServerWrite write;
            // The update repeats the test for a free shop, so checking and taking are one
            // statement. If tills A and B both chose shop 5, A's update changes 1 row and B's
            // changes 0, which sends B back to the list.
            if (server.exec(QStringLiteral("UPDATE QTShop SET IsRegist=1 WHERE ShopNo=? AND COALESCE(IsRegist,0)=0"), Params{shopNo}) == 0) {
                ShowHintBox(QStringLiteral("该零售店已被其他收银机选用，请重新选择！"));
                // The list on screen is out of date at this point, so it is read again; the return
                // then leaves the write uncommitted.
                loadShops();
                return;
            }
            write.commit();
        } catch (const UserError &e) {
            // The error is thrown on to RunGuarded afterwards, which skips the ini write and
            // blnSelect below.
            PassServerLoss(e.text(), kShopNotChosen);
            throw;
        }
        // Written only after the commit, so the till does not record a shop that the server did
        // not give it.
        writeShop(Till().strIniFile, shopNo, shop.text(QStringLiteral("StoreNo")));
        blnSelect = true;
        close();
    });
}

// ---- password change

TfrmChangePasswor::TfrmChangePasswor(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmChangePasswor"));
    setWindowTitle(QStringLiteral("修改密码"));
    auto *layout = new QGridLayout(this);
    edtOld = passwordEdit(this, "edtOld");
    edtNew = passwordEdit(this, "edtNew");
    edtConfirm = passwordEdit(this, "edtConfirm");
    layout->addWidget(label(this, QStringLiteral("旧密码：")), 0, 0);
    layout->addWidget(edtOld, 0, 1);
    layout->addWidget(label(this, QStringLiteral("新密码：")), 1, 0);
    layout->addWidget(edtNew, 1, 1);
    layout->addWidget(label(this, QStringLiteral("新密码确认：")), 2, 0);
    layout->addWidget(edtConfirm, 2, 1);
    btnOK = button(this, "btnOK", QStringLiteral("确 定"), this, &TfrmChangePasswor::confirm);
    btnCancel = button(this, "btnCancel", QStringLiteral("取 消"), this, [this] { close(); });
    layout->addLayout(buttonRow({btnOK, btnCancel}), 3, 0, 1, 2);
    padOnDoubleClick({edtOld, edtNew, edtConfirm});
}

void TfrmChangePasswor::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    if (!CashierMay(RightChangePassword, QStringLiteral("对不起，您没有权限使用该功能, 请与后台管理员联系！"))) {
        // Queued because the show event is still running: the close happens once control is back
        // in the event loop, when the window is fully shown.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TfrmChangePasswor::keyPressEvent(QKeyEvent *event)
{
    // Enter confirms only from the button; in the three password boxes it goes to the base class.
    if (isEnter(event) && focusWidget() == btnOK) {
        confirm();
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

void TfrmChangePasswor::confirm()
{
    bool changed = false;
    QString refused;
    // While the change runs, messages land in refused instead of on screen, the last one winning.
    // That lets the window close quietly when the till has gone offline and pick the right box
    // when the password was refused.
    const MessageSink previous = setMessageSink([&](MessageKind, const QString &, const QString &text) { refused = text; });
    // A server lost or a set under a restore takes the till offline, where no password changes:
    // the window has done what it could.
    RunServerWrite([&] { changed = ChangeCashierPassword(edtOld->text(), edtNew->text(), edtConfirm->text()); });
    // The sink holds references to locals of this method, so it must be replaced before returning,
    // and before ShowHintBox() below so that the refusal really reaches the user.
    setMessageSink(previous);
    if (changed || !Till().blnNetMode) {
        close();
        return;
    }
    // No change and no message leaves nothing to tell, so the window just stays open.
    if (refused.isEmpty())
        return;
    ShowHintBox(refused);
    // The refusal is recognised by its exact text. If the wording of the wrong old password
    // message changes where it is raised, it must change here too, or the cursor goes to the new
    // password instead.
    if (refused == QStringLiteral("您输入的旧密码不正确！")) {
        selectAndFocus(edtOld);
    } else {
        edtNew->setFocus();
        edtConfirm->selectAll();
    }
}

// ---- downloads

void DownloadWithProgress(int mode, bool withPromotions)
{
    // A local, so the progress window goes away on return and also when the download throws.
    TfrmShowMessage progress;
    progress.setMessage(QStringLiteral("正在从服务器下载更新的基本资料,请稍候.........."));
    // Only mode 2 downloads everything; any other value counts as incremental.
    DownloadBaseData(mode == 2 ? DownloadMode::Whole : DownloadMode::Incremental, withPromotions,
                     [&](const QString &message) { progress.setMessage(message); });
}

TfrmDownloadOptions::TfrmDownloadOptions(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmDownloadOptions"));
    setWindowTitle(QStringLiteral("选择下载方式"));
    auto *layout = new QGridLayout(this);
    btnIncremental = button(this, "btnIncremental", QStringLiteral("增量下载 [F4]"), this, [this] { download(1); });
    btnWhole = button(this, "btnWhole", QStringLiteral("全部下载 [F5]"), this, [this] { download(2); });
    layout->addWidget(btnIncremental, 0, 0);
    layout->addWidget(label(this, QStringLiteral("增量下载即只下载\n后台新增或修改过的\n基本资料")), 0, 1);
    layout->addWidget(btnWhole, 1, 0);
    layout->addWidget(label(this, QStringLiteral("全部下载即重新下载\n后台的基本资料")), 1, 1);
}

void TfrmDownloadOptions::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    // blnDown marks a running download, not a finished one, so it tells a caller nothing about
    // success.
    blnDown = false;
}

void TfrmDownloadOptions::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4) {
        download(1);
        return;
    }
    if (event->key() == Qt::Key_F5) {
        download(2);
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

void TfrmDownloadOptions::closeEvent(QCloseEvent *event)
{
    // The window cannot be closed under a running download, whose code is still on the stack and
    // will use this object when it returns.
    if (blnDown) {
        event->ignore();
        return;
    }
    TfrmRootDialog::closeEvent(event);
}

void TfrmDownloadOptions::download(int mode)
{
    // A second F4, F5 or click arriving while events are processed during a download is dropped
    // here, so two downloads never overlap in this window.
    if (blnDown)
        return;
    blnDown = true;
    RunGuarded([&] { DownloadWithProgress(mode, true); });
    // Must come before close(): with the flag still set, closeEvent() would refuse and the window
    // would stay. It is reached after a failed download as well, since RunGuarded returns in both
    // cases.
    blnDown = false;
    close();
}

// ---- touch keyboard

QString touchKeyboardSocketName()
{
    // The environment variable takes precedence when set and not empty. Otherwise the name carries
    // the user id, for example Tappora-1000, so tills of different users on one machine do not
    // reach each other's keyboard.
    const QString name = qEnvironmentVariable("TAVRO_TAPPORA_SOCKET");
    return name.isEmpty() ? QStringLiteral("Tappora-%1").arg(::getuid()) : name;
}

namespace {

// The keyboard this till started (its process), ended with the till.
qint64 g_startedKeyboard = 0;

// True means that a listener was there and the command was handed over, not that it was carried
// out, as no answer is read. Both waits block the calling thread for up to half a second each.
bool tellTouchKeyboard(const QByteArray &command)
{
    QLocalSocket socket;
    socket.connectToServer(touchKeyboardSocketName());
    if (!socket.waitForConnected(500))
        return false;
    socket.write(command);
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return true;
}

} // namespace

bool ShowTouchKeyboard()
{
    // A keyboard that is already listening is simply told to show itself; a process is started
    // only when none answers.
    if (tellTouchKeyboard("show\n"))
        return true;
    const QString program = tillHome() + QStringLiteral("/Tappora");
    // Also false when the file does not exist, so a missing program and one without execute
    // permission give the same message.
    if (!QFileInfo(program).isExecutable()) {
        ShowHintBox(QStringLiteral("找不到屏幕键盘程序Tappora！"));
        return false;
    }
    qint64 pid = 0;
    if (!QProcess::startDetached(program, {}, tillHome(), &pid))
        return false;
    // Only a process started here is remembered. A keyboard that was already running leaves this
    // value alone, and EndTouchKeyboard() does not touch it on its own account.
    g_startedKeyboard = pid;
    return true;
}

void EndTouchKeyboard()
{
    if (g_startedKeyboard == 0)
        return;
    // The id is cleared as it is taken, so a second call returns at once and cannot signal an old
    // process number.
    const pid_t pid = pid_t(std::exchange(g_startedKeyboard, 0));
    // Asked over its socket, the keyboard lets go of the keys it holds down; one that is not
    // listening yet (the till ended at once) is stopped, when that process is still the keyboard.
    if (tellTouchKeyboard("quit\n"))
        return;
    // Process numbers are reused, so the name is checked before the signal. The kernel ends comm
    // with a newline, hence trimmed(); if the process is gone, the file does not open and nothing
    // is signalled.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Tappora")
        ::kill(pid, SIGTERM);
}

} // namespace tavro::pos

#include "tavro/pos/moc_startforms.cpp"
