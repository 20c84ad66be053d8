// The till from its start to the main window, as a cashier goes through it, on both server
// engines: connected and offline starts, shop selection, login, download, the main window's shift
// commands, handover, the work-mode switch, the close check and clearing a till's data.
#include "keycashier.h"
#include "postest.h"

#include "tavro/pos/download.h"
#include "tavro/pos/localdb.h"
#include "tavro/pos/mainwindow.h"
#include "tavro/pos/sale.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/shift.h"
#include "tavro/pos/startforms.h"
#include "tavro/database/accountdb.h"
#include "tavro/pos/serverwrite.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/test/privatepg.h"
#include "tavro/test/waits.h"
#include "tavro/test/screenshot.h"
#include "tavro/widgets/messages.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

// Answers the till's modal windows by object name, as a cashier would, and records which came.
class Cashier {
public:
    using Step = std::function<void(QDialog *)>;
    Cashier()
        : m_runner([this](QDialog *d) {
            shown << d->objectName();
            d->show();
            if (auto it = steps.find(d->objectName()); it != steps.end())
                it.value()(d);
            if (d->isVisible())
                d->close();
            return 0;
        })
    {
    }
    QMap<QString, Step> steps;
    QStringList shown;

private:
    ScopedModalRunner m_runner;
};

template <class F> Cashier::Step as(std::function<void(F *)> fn)
{
    return [fn](QDialog *d) { fn(qobject_cast<F *>(d)); };
}

class StartupTest : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        if (IsSkipped())
            return;
        qputenv("TAVRO_HOME", home.toUtf8());
        addShop(QStringLiteral("S1"), QStringLiteral("01"), QStringLiteral("ST1"));
        addShop(QStringLiteral("S2"), QStringLiteral("02"), QStringLiteral("ST2"));
        QList<int> all;
        for (int r = 1; r <= kCashierRightCount; ++r)
            all << r;
        addCashier(QStringLiteral("C1"), QStringLiteral("01"), QStringLiteral("S1"), QStringLiteral("1"), 0, all);
        addCashier(QStringLiteral("C2"), QStringLiteral("02"), QStringLiteral("S1"), QStringLiteral("2"), 0, {3});
        conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, DownLogNo) VALUES ('G1', 'G1', '衬衫', 1)"));
        const ConnectParams p = paramsFor(engine());
        writeConnectSettings(iniFile, {p.server.isEmpty() ? QStringLiteral(".") : p.server, p.user.isEmpty() ? QStringLiteral("sa") : p.user, p.password});
    }
    void TearDown() override
    {
        qunsetenv("TAVRO_HOME");
        PosTest::TearDown();
    }
    // The cashier's usual answers: connected mode, the first shop, login as code/password.
    void usual(Cashier &c, int mode, const QString &code, const QString &password)
    {
        c.steps[QStringLiteral("frmLoginOptions")] = as<TfrmLoginOptions>([mode](TfrmLoginOptions *f) {
            (mode == 1 ? f->btnNet : f->btnOffline)->click();
        });
        c.steps[QStringLiteral("frmSelectShop")] = as<TfrmSelectShop>([](TfrmSelectShop *f) { f->btnOK->click(); });
        c.steps[QStringLiteral("frmConnectToServer")] = as<TfrmConnectToServer>([code, password](TfrmConnectToServer *f) {
            f->edtCode->setText(code);
            f->edtCashierPassword->setText(password);
            f->edtCashierPassword->setFocus();
            QTest::keyClick(f->edtCashierPassword, Qt::Key_Return);
        });
    }
    int localCount(const QString &table) { return local().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
    // The till started connected, the cashier code/password logged in, its main window shown.
    void startMain(TfrmMain &main, Cashier &c, const QString &code, const QString &password)
    {
        usual(c, 1, code, password);
        main.terminate = [] {};
        ASSERT_TRUE(main.IniMain());
        main.show();
    }
    // A back office on the computer "office-2" holds the set for its restore, its question on
    // screen (the till's session not yet ended): this process holds the restore's lock for it.
    void holdForRestore()
    {
        db::holdSetForRestore(*conn, dbName);
        conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName='office-2', ProcessId=1 WHERE DBName=?"), Params{dbName.toLower()});
    }
    void releaseRestore()
    {
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName=?, ProcessId=? WHERE DBName=?"),
                   Params{QString::fromLocal8Bit(host).left(100), QCoreApplication::applicationPid(), dbName.toLower()});
        db::releaseSetFromRestore(*conn, dbName);
    }
    QString restoring() const { return QStringLiteral("帐套“%1”正在被%2（计算机 office-2，进程 1）恢复数据，与它的连接已断开。").arg(dbName, QCoreApplication::applicationName()); }
};

TEST_P(StartupTest, AConnectedFirstStartChoosesTheShopLogsInAndDownloads)
{
    RecordingScope boxes;
    boxes.answers = {QMessageBox::Yes, QMessageBox::No};   // confirm the shop; no quick login
    Cashier c;
    usual(c, 1, QStringLiteral("01"), QStringLiteral("1"));
    TfrmMain main;
    ASSERT_TRUE(main.IniMain()) << boxes.texts().join(QLatin1Char('\n')).toStdString() << c.shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(c.shown, (QStringList{QStringLiteral("frmLoginOptions"), QStringLiteral("frmSelectShop"), QStringLiteral("frmConnectToServer")}));
    EXPECT_TRUE(Till().blnNetMode);
    EXPECT_EQ(Till().strShopName, QStringLiteral("门店01"));
    EXPECT_EQ(Till().strCashierNo, QStringLiteral("C1"));
    EXPECT_EQ(IniReadString(iniFile, QStringLiteral("SysSet"), QStringLiteral("ShopNo")), QStringLiteral("S1"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT IsRegist FROM QTShop WHERE ShopNo='S1'")).toInt(), 1);
    EXPECT_EQ(localCount(QStringLiteral("JBGoods")), 1);
    EXPECT_EQ(localCount(QStringLiteral("QTCashier")), 2);
    EXPECT_TRUE(boxes.texts().contains(QStringLiteral("您选择了零售店【门店01】,所属仓库为【店仓ST1】\r\n是否确认？")));

    // A second till is offered only the shop still free.
    resetTill();
    Till().strIniFile = iniFile;
    IniWriteString(iniFile, QStringLiteral("SysSet"), QStringLiteral("ShopNo"), QString());
    ASSERT_TRUE(connectTill());
    TfrmSelectShop select;
    select.show();
    ASSERT_EQ(select.cmbShop->count(), 1);
    EXPECT_EQ(select.cmbShop->currentData().toString(), QStringLiteral("S2"));
}

// A first start whose shop is chosen while a restore holds the set registers nothing and says why
// it stops: the shop stays free for it, or for another till.
TEST_P(StartupTest, AFirstStartBesideARestoreSaysWhyItStops)
{
    RecordingScope boxes;
    boxes.answers = {QMessageBox::Yes};   // the shop confirmed
    Cashier c;
    usual(c, 1, QStringLiteral("01"), QStringLiteral("1"));
    c.steps[QStringLiteral("frmSelectShop")] = as<TfrmSelectShop>([&](TfrmSelectShop *f) {
        holdForRestore();
        f->btnOK->click();
        EXPECT_FALSE(f->blnSelect);
    });
    TfrmMain main;
    EXPECT_FALSE(main.IniMain());
    releaseRestore();
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(boxes.texts().last(), kShopNotChosen + u'\r' + restoring());
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COALESCE(IsRegist,0) FROM QTShop WHERE ShopNo='S1'")).toInt(), 0);
    EXPECT_TRUE(IniReadString(iniFile, QStringLiteral("SysSet"), QStringLiteral("ShopNo")).isEmpty());
}

// The cashier's password change while a restore holds the set changes nothing, says so in its own
// words and why, takes the till offline and closes its window: pressed again it would only find no
// server. Enter on 确定 presses it.
TEST_P(StartupTest, APasswordChangeBesideARestoreSaysNothingWasDoneAndCloses)
{
    RecordingScope boxes;
    boxes.answers = {QMessageBox::Yes, QMessageBox::No};
    Cashier c;
    TfrmMain main;
    startMain(main, c, QStringLiteral("01"), QStringLiteral("1"));
    if (HasFatalFailure())
        return;
    const QString stored = conn->scalar(QStringLiteral("SELECT Password FROM QTCashier WHERE CashierNo='C1'")).toString();
    bool closed = false;
    c.steps[QStringLiteral("frmChangePasswor")] = as<TfrmChangePasswor>([&](TfrmChangePasswor *f) {
        // Typed where the focus is once the window has the keyboard, Enter after each field.
        f->activateWindow();
        tavro::test::waitForActive(f);
        for (const auto &[field, text] : {std::pair{f->edtOld, "1"}, {f->edtNew, "9"}, {f->edtConfirm, "9"}}) {
            ASSERT_EQ(f->focusWidget(), field);
            QTest::keyClicks(field, QString::fromLatin1(text));
            QTest::keyClick(field, Qt::Key_Return);
        }
        ASSERT_EQ(f->focusWidget(), f->btnOK);
        holdForRestore();
        QTest::keyClick(f->btnOK, Qt::Key_Return);
        closed = !f->isVisible();
    });
    boxes.clear();
    QTest::keyClick(&main, Qt::Key_F4);
    releaseRestore();
    EXPECT_TRUE(closed);
    EXPECT_EQ(boxes.texts(), QStringList{kCashierPasswordNotDone + u'\r' + restoring() + QStringLiteral("\r系统自动切换到『断网销售』模式。")});
    EXPECT_FALSE(Till().blnNetMode);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Password FROM QTCashier WHERE CashierNo='C1'")).toString(), stored);
}

TEST_P(StartupTest, AnOfflineFirstStartEndsForWantOfAShop)
{
    RecordingScope boxes;
    Cashier c;
    usual(c, 2, QStringLiteral("01"), QStringLiteral("1"));
    TfrmMain main;
    EXPECT_FALSE(main.IniMain());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("连接服务器失败,无法选择零售店! \r\n请以连网模式登陆选择零售店.")});
}

TEST_P(StartupTest, WithTheServerGoneTheTillOffersAndWorksOffline)
{
    // A first connected start brings the data down.
    {
        RecordingScope boxes;
        boxes.answers = {QMessageBox::Yes, QMessageBox::No};
        Cashier c;
        usual(c, 1, QStringLiteral("01"), QStringLiteral("1"));
        TfrmMain main;
        ASSERT_TRUE(main.IniMain());
    }
    resetTill();
    // The server no longer answers at the next start.
    IniWriteString(iniFile, QStringLiteral("ConnectSet"), QStringLiteral("ServerName"), QStringLiteral("127.0.0.1:1"));
    RecordingScope boxes;
    boxes.answers = {QMessageBox::Yes};   // continue offline
    Cashier c;
    usual(c, 1, QStringLiteral("02"), QStringLiteral("2"));
    TfrmMain main;
    ASSERT_TRUE(main.IniMain()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Till().blnNetMode);
    EXPECT_TRUE(boxes.texts().contains(QStringLiteral("连接服务器失败,不能进行【连网销售】！系统进入【断网销售】模式。 \r\n是否进入【断网销售】吗？")));
    EXPECT_EQ(Till().strCashierNo, QStringLiteral("C2"));   // from the local copy
    EXPECT_EQ(Till().strShopName, QStringLiteral("门店01"));

    // The server is back: the switch reconnects.
    const ConnectParams p = paramsFor(engine());
    IniWriteString(iniFile, QStringLiteral("ConnectSet"), QStringLiteral("ServerName"), p.server.isEmpty() ? QStringLiteral(".") : p.server);
    boxes.answers = {QMessageBox::Yes};
    QTest::keyClick(&main, Qt::Key_F8);
    EXPECT_TRUE(Till().blnNetMode);
    EXPECT_EQ(boxes.last().text, QStringLiteral("当前为断网模式，是否要切换到连网模式？"));
}

// The server goes away while the connected till is outside the sale screen: the till's session ends
// and the set can no longer be opened (on SQLite its file is gone, on PostgreSQL its schema). A
// right check (F3) and a login each read where the till works: the first read that fails says the
// server is lost and takes the till offline, as the sale screen does, and the read goes on from the
// local copy; no "no right" and no raw server error.
TEST_P(StartupTest, WithTheServerLostARightCheckOrALoginTakesTheTillOffline)
{
    const QString kLost = QStringLiteral("网络故障！系统自动切换到『断网销售』模式。");
    struct Case {
        const char *what;
        bool login;
        QStringList after;  // what the till says after the loss
    };
    const Case cases[] = {{"F3's right check", false, {QStringLiteral("还没有当班，不能交班！")}}, {"the login", true, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        resetTill();
        RecordingScope boxes;
        // The shop confirmed at the first start; no quick login, so that no download runs beside.
        if (IniReadString(iniFile, QStringLiteral("SysSet"), QStringLiteral("ShopNo")).isEmpty())
            boxes.answers = {QMessageBox::Yes, QMessageBox::No};
        else
            boxes.answers = {QMessageBox::No};
        Cashier cashier;
        usual(cashier, 1, QStringLiteral("01"), QStringLiteral("1"));
        TfrmMain main;
        ASSERT_TRUE(main.IniMain()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(Till().blnNetMode);
        ASSERT_EQ(main.backgroundDownload(), nullptr);
        main.show();
        boxes.clear();
        loseServer();
        if (c.login) {
            Till().resetLogin();
            TfrmConnectToServer login(&main);
            login.PageControl1->setCurrentIndex(1);
            cashier.shown.clear();
            ShowModal(&login);
            EXPECT_TRUE(login.blnIsLogin);
            EXPECT_EQ(Till().strCashierNo, QStringLiteral("C1"));
        } else {
            QTest::keyClick(&main, Qt::Key_F3);
        }
        EXPECT_EQ(boxes.texts(), QStringList{kLost} + c.after);
        EXPECT_FALSE(Till().blnNetMode);
        serverBack();
    }
}

TEST_P(StartupTest, ShiftsHandoverAndTheCloseCheck)
{
    RecordingScope boxes;
    boxes.answers = {QMessageBox::Yes, QMessageBox::No};
    Cashier c;
    usual(c, 1, QStringLiteral("02"), QStringLiteral("2"));
    TfrmMain main;
    int ended = 0;
    main.terminate = [&] { ++ended; };
    ASSERT_TRUE(main.IniMain());
    main.show();
    saveScreenshot(&main, QStringLiteral("till-main"));

    // Cashier 02 may sell but not open a shift.
    boxes.clear();
    QTest::keyClick(&main, Qt::Key_F2);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("对不起，您没有权限使用该功能，请与后台管理员联系！")});

    Till().resetLogin();
    ASSERT_TRUE(CheckCashierLogin(QStringLiteral("01"), QStringLiteral("1")));
    c.steps[QStringLiteral("frmGetBoxMoney")] = as<TfrmRootInput>([](TfrmRootInput *f) {
        f->suiEdtInput->setText(QStringLiteral("200"));
        f->btnOK->click();
    });
    boxes.clear();
    QTest::keyClick(&main, Qt::Key_F2);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("当班操作完成，您可以开始销售了！")});
    EXPECT_TRUE(Shift().shiftOpen());
    EXPECT_EQ(IniReadString(iniFile, QStringLiteral("SysSet"), QStringLiteral("OverFlag")), QStringLiteral("0"));
    // The shift sequence's prefix carries the till's number (the account set's first till), then the shop code.
    EXPECT_TRUE(Shift().strOnOverOrderNo.startsWith(QStringLiteral("JB0101") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))))
        << Shift().strOnOverOrderNo.toStdString();
    boxes.clear();
    QTest::keyClick(&main, Qt::Key_F2);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("还没有交班，不能当班,\r\n当班收银员是: 收银C1 ！")});

    // Leaving with an open shift warns; No keeps the window.
    boxes.clear();
    boxes.answers = {QMessageBox::No};
    main.close();
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("您还没有【交班】，退出系统可能给您的财务结算带来问题 \r\n你真的要退出系统吗？")});

    // While the background download runs, neither handover nor leaving is possible.
    Till().blnDownloading = true;
    boxes.clear();
    boxes.answers = {QMessageBox::Yes};
    QTest::keyClick(&main, Qt::Key_F3);
    main.close();
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("是否要进行交班操作?"), QStringLiteral("有线程正在下载，请稍侯再交班！"),
                                          QStringLiteral("有线程正在下载，请稍侯再退出系统！")}));
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(Shift().shiftOpen());
    Till().blnDownloading = false;

    // Handover: the window hides until the next cashier logs in; a cancelled login ends the program.
    bool hiddenDuringLogin = false;
    c.steps[QStringLiteral("frmConnectToServer")] = as<TfrmConnectToServer>([&](TfrmConnectToServer *f) {
        hiddenDuringLogin = !main.isVisible();
        EXPECT_EQ(f->PageControl1->currentIndex(), 1);
        f->btnLoginCancel->click();
    });
    boxes.answers = {QMessageBox::Yes};
    QTest::keyClick(&main, Qt::Key_F3);
    EXPECT_TRUE(hiddenDuringLogin);
    EXPECT_FALSE(Shift().shiftOpen());
    // Connected: the closed shift went to the server.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT OverFlag FROM QTOnOverOrder")).toInt(), 1);
    EXPECT_EQ(localCount(QStringLiteral("QTOnOverOrder")), 0);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(main.isVisible());

    // A new login after the handover shows the window again.
    usual(c, 1, QStringLiteral("01"), QStringLiteral("1"));
    Till().resetLogin();
    ASSERT_TRUE(CheckCashierLogin(QStringLiteral("01"), QStringLiteral("1")));
    boxes.answers = {QMessageBox::No};
    QTest::keyClick(&main, Qt::Key_F2);   // no shift to hand over: opens one
    boxes.answers = {QMessageBox::Yes};
    QTest::keyClick(&main, Qt::Key_F3);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(main.isVisible());
}

// A connected till's handover takes the closed shift and the sales made offline in it to the
// server, with the cashier at the keyboard on the real windows.
TEST_P(StartupTest, AConnectedHandoverUploadsTheShiftAndTheOfflineSales)
{
    TfrmMain main;
    int ended = 0;
    main.terminate = [&] { ++ended; };
    {
        // The start-up is not what this test is about.
        RecordingScope boxes;
        Cashier c;
        usual(c, 1, QStringLiteral("01"), QStringLiteral("1"));
        ASSERT_TRUE(main.IniMain());
    }
    main.show();
    // The start's download runs in the background.
    tavro::test::waitUntil([] { return !Till().blnDownloading; });
    KeyCashier k;
    // The float is a figure of money: refused where it is typed, naming its field.
    const std::pair<const char *, const char *> refused[] = {{"1e20", "“钱箱金额”的值“1e20”不是有效的数字！"}, {"-5", "“钱箱金额”的值“-5”不能小于0！"}};
    for (const auto &[typed, told] : refused) {
        k.on(QStringLiteral("frmGetBoxMoney"), KeyCashier::type(QString::fromLatin1(typed)));
        k.on(QString::fromUtf8(told), KeyCashier::enterAndBack());
    }
    k.on(QStringLiteral("frmGetBoxMoney"), KeyCashier::type(QStringLiteral("200")));
    k.on(QStringLiteral("当班操作完成，您可以开始销售了！"), KeyCashier::press(Qt::Key_Return));
    QTest::keyClick(&main, Qt::Key_F2);
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    ASSERT_TRUE(Shift().shiftOpen());

    k.on(QStringLiteral("当前为连网模式，是否要切换到断网模式？"), KeyCashier::press(Qt::Key_Return));
    QTest::keyClick(&main, Qt::Key_F8);
    ASSERT_FALSE(Till().blnNetMode);
    SaleEngine sale;
    sale.NewSale();
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("G1"), QString(), false, 100, 30, 1))
        << k.shown.join(u'|').toStdString() << localCount(QStringLiteral("JBGoods"));
    sale.RecalcSaleTotals();
    sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), sale.realAmount());
    ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    k.on(QStringLiteral("当前为断网模式，是否要切换到连网模式？"), KeyCashier::press(Qt::Key_Return));
    QTest::keyClick(&main, Qt::Key_F8);
    ASSERT_TRUE(Till().blnNetMode);

    k.on(QStringLiteral("是否要进行交班操作?"), KeyCashier::press(Qt::Key_Return));
    k.on(QStringLiteral("frmShowOverMsg"), KeyCashier::press(Qt::Key_Escape));
    k.on(QStringLiteral("frmConnectToServer"), KeyCashier::press(Qt::Key_Escape));
    QTest::keyClick(&main, Qt::Key_F3);
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM QTOnOverOrder")).toInt(), 1);
    EXPECT_DOUBLE_EQ(conn->scalar(QStringLiteral("SELECT OnBoxAmount FROM QTOnOverOrder")).toDouble(), 200);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")).toInt(), 1);
    EXPECT_DOUBLE_EQ(conn->scalar(QStringLiteral("SELECT RealAmount FROM QTSaleOrder")).toDouble(), 30);
    EXPECT_EQ(localCount(QStringLiteral("QTSaleORder")), 0);
    EXPECT_EQ(localCount(QStringLiteral("QTOnOverOrder")), 0);
}

// While the server connection opens, the splash window says so; it is gone afterwards.
TEST_P(StartupTest, TheSplashShowsWhileTheServerConnectionOpens)
{
    installMessageBoxes();
    const ConnectNotice splash = setConnectNotice({});
    QStringList seen;
    setConnectNotice([&](bool opening, const QString &text) {
        splash(opening, text);
        QString shown = QStringLiteral("none");
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmSplash") && w->isVisible())
                shown = w->findChild<QLabel *>(QStringLiteral("lblMessage"))->text();
        seen << QStringLiteral("%1 %2").arg(opening ? QStringLiteral("opening") : QStringLiteral("done"), shown);
    });
    const ConnectSettings s = readConnectSettings(iniFile);
    EXPECT_TRUE(TestServerConnection(s.serverName, s.dbaName, s.password));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("opening 正在与服务器建立连接，请稍后........."), QStringLiteral("done none")}));
}

TEST_P(StartupTest, PasswordChangeAndDownloadFromTheMainWindow)
{
    RecordingScope boxes;
    boxes.answers = {QMessageBox::Yes, QMessageBox::No};
    Cashier c;
    TfrmMain main;
    startMain(main, c, QStringLiteral("02"), QStringLiteral("2"));
    if (HasFatalFailure())
        return;

    // Cashier 02 has no right 5: the dialog says so and closes itself.
    boxes.clear();
    QTest::keyClick(&main, Qt::Key_F4);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("对不起，您没有权限使用该功能, 请与后台管理员联系！")});

    Till().resetLogin();
    ASSERT_TRUE(CheckCashierLogin(QStringLiteral("01"), QStringLiteral("1")));
    c.steps[QStringLiteral("frmChangePasswor")] = as<TfrmChangePasswor>([](TfrmChangePasswor *f) {
        f->edtOld->setText(QStringLiteral("x"));
        f->btnOK->click();
        EXPECT_TRUE(f->isVisible());
        f->edtOld->setText(QStringLiteral("1"));
        f->edtNew->setText(QStringLiteral("9"));
        f->edtConfirm->setText(QStringLiteral("9"));
        f->btnOK->click();
        EXPECT_FALSE(f->isVisible());
    });
    boxes.clear();
    QTest::keyClick(&main, Qt::Key_F4);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("您输入的旧密码不正确！")});
    Till().resetLogin();
    EXPECT_TRUE(CheckCashierLogin(QStringLiteral("01"), QStringLiteral("9")));

    // Other functions, then the download options: a whole download brings a goods added meanwhile
    // and drops one deleted on the server.
    conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, DownLogNo) VALUES ('G2', 'G2', '长裤', 0)"));
    conn->exec(QStringLiteral("DELETE FROM JBGoods WHERE GoodsNo='G1'"));
    c.steps[QStringLiteral("frmDownloadOptions")] = as<TfrmDownloadOptions>([](TfrmDownloadOptions *f) {
        QTest::keyClick(f, Qt::Key_F5);
        EXPECT_FALSE(f->blnDown);
    });
    QTest::keyClick(&main, Qt::Key_F5);
    EXPECT_EQ(main.MainForm1->currentWidget(), main.pageOther);
    main.btnDownload->click();
    EXPECT_EQ(c.shown.last(), QStringLiteral("frmDownloadOptions"));
    const Dataset goods = local().query(QStringLiteral("SELECT GoodsNo FROM JBGoods ORDER BY GoodsNo"));
    ASSERT_EQ(goods.rowCount(), 1);
    EXPECT_EQ(goods.text(QStringLiteral("GoodsNo")), QStringLiteral("G2"));
    QTest::keyClick(&main, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(main.MainForm1->currentWidget(), main.pageMain);
}

TEST_P(StartupTest, QuickLoginDownloadsOnTheWorkerAndClearAllDataEndsTheProgram)
{
    RecordingScope boxes;
    boxes.answers = {QMessageBox::Yes, QMessageBox::Yes};   // confirm the shop; quick login
    Cashier c;
    usual(c, 1, QStringLiteral("01"), QStringLiteral("1"));
    TfrmMain main;
    int ended = 0;
    main.terminate = [&] { ++ended; };
    ASSERT_TRUE(main.IniMain());
    ASSERT_NE(main.backgroundDownload(), nullptr);
    EXPECT_TRUE(Till().blnDownloading);
    main.backgroundDownload()->wait();
    EXPECT_FALSE(Till().blnDownloading);
    EXPECT_EQ(localCount(QStringLiteral("JBGoods")), 1);

    main.show();
    boxes.clear();
    boxes.answers = {QMessageBox::Yes};
    QTest::keyClick(&main, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("您确实要清空数据吗 ？")});
    EXPECT_EQ(localCount(QStringLiteral("JBGoods")), 0);
    EXPECT_EQ(IniReadString(iniFile, QStringLiteral("SysSet"), QStringLiteral("ShopNo")), QString());
    EXPECT_EQ(ended, 1);
}

// The till's server settings with a login that may not put a new build's server functions in
// (another login owns them): 测试连接 and 确定 say whom to connect as, and nothing is saved. On a
// server of the test's own: the shared test server's functions are every other test's.
TEST_P(StartupTest, ALoginThatMayNotUpdateTheServersFunctionsIsToldWhomToConnectAs)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the server's functions";
    PrivatePgServer server;
    ASSERT_TRUE(server.started()) << server.failure().toStdString();
    {
        Connection owner;
        owner.open(server.params(PgLogin::Superuser, QStringLiteral("shopdb")));
        // as an earlier build left them
        owner.exec(QStringLiteral("CREATE OR REPLACE FUNCTION public.tavro_functions_version() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT 1 $$"));
    }
    const ConnectParams other = server.params(PgLogin::Owner, QStringLiteral("shopdb"));
    setServerDefaults(paramsFor(engine()).dataFolder, QStringLiteral("shopdb"));
    const auto back = qScopeGuard([&] { pointTillAt(engine(), Till().strIniFile); });
    const ConnectSettings before = readConnectSettings(Till().strIniFile);
    RecordingScope boxes;
    TfrmConnectToServer page;
    page.PageControl1->setCurrentIndex(0);
    page.show();
    page.edtServer->setText(other.server);
    page.edtUser->setText(other.user);
    page.edtPassword->setText(other.password);
    const QString told = QStringLiteral("连接失败！本程序要更新服务器数据库“shopdb”中的程序函数，登录名“tavro_owner”无权更新它们。"
                                        "请先用拥有该数据库的登录名“tavro”连接一次，之后即可用“tavro_owner”连接。");
    for (QPushButton *button : {page.btnTest, page.btnConnect}) {
        boxes.clear();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(boxes.texts(), QStringList{told}) << button->text().toStdString();
    }
    EXPECT_FALSE(page.blnIsConnected);
    EXPECT_EQ(readConnectSettings(Till().strIniFile).serverName, before.serverName);
}

// 确定 is the window's default on both pages: typed as a person types, Enter goes from box to box
// and presses 确定 from the page's last box or on 确定 itself; a refusal keeps the page open.
TEST_P(StartupTest, EnterPressesOKOnBothPagesOfTheLoginWindow)
{
    ASSERT_TRUE(connectTill());
    Till().strShopNo = QStringLiteral("S1");
    const ConnectParams p = paramsFor(engine());
    const QString server = p.server.isEmpty() ? QStringLiteral(".") : p.server;
    const QString user = p.user.isEmpty() ? QStringLiteral("sa") : p.user;
    const QString kNoServer = QStringLiteral("连接失败！请确认输入是否正确");
    const QString kNoCashier = QStringLiteral("您输入的密码或代码不正确，或您不是该店的操作员！");
    struct Case {
        const char *what;
        int page;
        QStringList typed;   // into each box in turn, Enter after each but the last
        bool tabToOK;        // after the last box Tab to 确定 and Enter there, else Enter in the box
        bool done;           // connected or logged in, the window closed
        QString told;
    };
    const Case cases[] = {
        {"the server, Enter on to the password, Enter", 0, {server, user, p.password}, false, true, {}},
        {"the server, Tab to 确定, Enter", 0, {server, user, p.password}, true, true, {}},
        {"no server there", 0, {QStringLiteral("127.0.0.1:1"), user, p.password}, false, false, kNoServer},
        {"the cashier, Enter on to the password, Enter", 1, {QStringLiteral("01"), QStringLiteral("1")}, false, true, {}},
        {"the cashier, Tab to 确定, Enter", 1, {QStringLiteral("01"), QStringLiteral("1")}, true, true, {}},
        {"a wrong password", 1, {QStringLiteral("01"), QStringLiteral("9")}, false, false, kNoCashier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeConnectSettings(iniFile, {});
        Till().resetLogin();
        RecordingScope boxes;
        TfrmConnectToServer login;
        login.PageControl1->setCurrentIndex(c.page);
        login.show();
        login.activateWindow();
        tavro::test::waitUntil([&] { return login.isActiveWindow(); });
        QLineEdit *first = c.page == 0 ? login.edtServer : login.edtCode;
        QPushButton *ok = c.page == 0 ? login.btnConnect : login.btnLogin;
        ASSERT_EQ(QApplication::focusWidget(), first);
        for (qsizetype i = 0; i < c.typed.size(); ++i) {
            QWidget *box = QApplication::focusWidget();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, c.typed[i]);
            if (i + 1 < c.typed.size() || !c.tabToOK) {
                QTest::keyClick(box, Qt::Key_Return);
                continue;
            }
            for (int tab = 0; tab < 5 && QApplication::focusWidget() != ok; ++tab)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), ok);
            QTest::keyClick(ok, Qt::Key_Return);
        }
        EXPECT_EQ(boxes.texts(), c.told.isEmpty() ? QStringList() : QStringList{c.told});
        EXPECT_EQ(login.isVisible(), !c.done);
        if (c.page == 0) {
            EXPECT_EQ(login.blnIsConnected, c.done);
            EXPECT_EQ(readConnectSettings(iniFile).serverName, c.done ? server : QString());
        } else {
            EXPECT_EQ(login.blnIsLogin, c.done);
            EXPECT_EQ(Till().strCashierNo, c.done ? QStringLiteral("C1") : QString());
        }
        if (!c.done)
            EXPECT_EQ(QApplication::focusWidget(), first);
    }
}

TEST_P(StartupTest, TheKeyboardButtonShowsTheRunningKeyboard)
{
    const QString name = QStringLiteral("tavro-test-tappora-") + dbName;
    qputenv("TAVRO_TAPPORA_SOCKET", name.toUtf8());
    QLocalServer keyboard;
    ASSERT_TRUE(keyboard.listen(name));
    RecordingScope boxes;
    TfrmConnectToServer login;
    login.PageControl1->setCurrentIndex(1);
    login.show();
    saveScreenshot(&login, QStringLiteral("till-login"));
    login.btnKeyboard->click();
    ASSERT_TRUE(keyboard.waitForNewConnection(-1));
    QLocalSocket *s = keyboard.nextPendingConnection();
    ASSERT_TRUE(s->waitForReadyRead(-1) || s->bytesAvailable() > 0);
    EXPECT_EQ(s->readAll(), QByteArray("show\n"));
    keyboard.close();

    // No keyboard running and none beside the till: the cashier is told.
    login.btnKeyboard->click();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("找不到屏幕键盘程序Tappora！")});
    qunsetenv("TAVRO_TAPPORA_SOCKET");
}

// The keyboard the login's 键盘 starts from the till's folder ends with the till; pressed again,
// the running one is shown rather than a second started.
TEST_P(StartupTest, TheKeyboardTheTillStartedEndsWithTheTill)
{
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Tappora"), home + QStringLiteral("/Tappora")));
    const QString name = QStringLiteral("tavro-test-tappora-") + dbName;
    qputenv("TAVRO_TAPPORA_SOCKET", name.toUtf8());
    const auto running = [&] {
        QLocalSocket s;
        s.connectToServer(name);
        return s.waitForConnected(-1);
    };
    const auto becomes = [&](bool up) { tavro::test::waitUntil([&] { return running() == up; }); };
    RecordingScope boxes;
    {
        TfrmMain main;
        main.terminate = [] {};
        TfrmConnectToServer login;
        login.PageControl1->setCurrentIndex(1);
        login.show();
        login.activateWindow();
        tavro::test::waitUntil([&] { return login.isActiveWindow(); });
        for (int i = 0; i < 10 && QApplication::focusWidget() != login.btnKeyboard; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), login.btnKeyboard);
        QTest::keyClick(login.btnKeyboard, Qt::Key_Space);
        becomes(true);
        QTest::keyClick(login.btnKeyboard, Qt::Key_Space);
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
    }
    becomes(false);
    qunsetenv("TAVRO_TAPPORA_SOCKET");
}

TAVRO_INSTANTIATE_ENGINES(StartupTest);

} // namespace
} // namespace tavro::test
