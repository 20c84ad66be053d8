// The sale screen and checkout driven as a cashier drives them, with keys: scan, change lines,
// pay with cash, bank card, voucher and stored-value card, print, open the drawer and show the
// amounts; suspend, resume, return; and every refusal leaving the sale as it was.
#include "saletest.h"
#include "keycashier.h"
#include "tavro/test/xvfbchild.h"
#include "tavro/test/forkedchild.h"
#include "tavro/test/programfolder.h"
#include <gmock/gmock.h>
#include "ptypair.h"
#include "paypageserver.h"
#include "tavro/platform/numbertext.h"

#include "tavro/platform/passwordhash.h"
#include "tavro/platform/scrambler.h"
#include "tavro/services/passwords.h"
#include "tavro/pos/checkoutforms.h"
#include "tavro/pos/devices.h"
#include "tavro/pos/doublescreen.h"
#include "tavro/pos/qrpay.h"
#include "tavro/pos/mainwindow.h"
#include "tavro/pos/queryforms.h"
#include "tavro/pos/saleforms.h"
#include "tavro/pos/shiftforms.h"
#include "tavro/pos/shift.h"
#include "tavro/pos/serverwrite.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/pos/checkout.h"
#include "tavro/pos/tillprint.h"
#include "tavro/test/booksbalance.h"
#include "tavro/test/pdftext.h"
#include "tavro/test/screenshot.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/inifile.h"
#include "tavro/test/waits.h"

#include <QFile>
#include <QMediaPlayer>
#include <QVideoWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QLocalSocket>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <QStringDecoder>
#include <QTableView>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

// Answers the till's modal windows in the order they come, by object name, and records them.
class Desk {
public:
    using Step = std::function<void(QDialog *)>;
    Desk()
        : m_runner([this](QDialog *d) {
            shown << d->objectName();
            d->show();
            QList<Step> &queue = steps[d->objectName()];
            if (!queue.isEmpty())
                queue.takeFirst()(d);
            if (d->isVisible())
                d->close();
            return 0;
        })
    {
    }
    void on(const QString &name, Step step) { steps[name] << std::move(step); }
    // The key pad: types text and confirms.
    void pad(const QString &text)
    {
        on(QStringLiteral("frmRootInput"), [text](QDialog *d) {
            auto *pad = static_cast<TfrmRootInput *>(d);
            pad->suiEdtInput->setText(text);
            pad->btnOK->click();
        });
    }
    QMap<QString, QList<Step>> steps;
    QStringList shown;

private:
    ScopedModalRunner m_runner;
};

template <class F> Desk::Step answer(std::function<void(F *)> fn)
{
    return [fn](QDialog *d) { fn(static_cast<F *>(d)); };
}

class SaleScreenTest : public SaleTest {
protected:
    void SetUp() override
    {
        SaleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qputenv("TAVRO_HOME", home.toUtf8());
        installMessageBoxes();
        for (int r = 1; r <= kCashierRightCount; ++r)
            grant(r);
        Options().AmountPoint = 2;
        Till().fltMinDiscount = 100;
        addGoods(QStringLiteral("A"), 33.33);
        addGoods(QStringLiteral("B"), 100);
        addGoods(QStringLiteral("R"), 37.60);
    }
    void TearDown() override
    {
        screen.reset();
        // The customer screen is a window of its own that outlives the sale screen; it takes its
        // own top-level windows (its boxes' lists) with it.
        QList<TfrmDoubelScreen *> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *second = qobject_cast<TfrmDoubelScreen *>(w))
                open << second;
        qDeleteAll(open);
        Options() = TillOptions();
        qunsetenv("TAVRO_HOME");
        SaleTest::TearDown();
    }
    void grant(int right) { server().exec(QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES ('C01', ?)"), Params{right}); }
    void revoke(int right) { server().exec(QStringLiteral("DELETE FROM QTCashierRight WHERE CashierNo='C01' AND RightID=?"), Params{right}); }
    void hardware(std::initializer_list<std::pair<const char *, QString>> keys) { writeHardware(iniFile, keys); }

    TfrmQTSale &open()
    {
        screen = std::make_unique<TfrmQTSale>();
        screen->show();
        // The till opens it from its main window, which hands it the keyboard; without a window
        // manager a window shown alone has none.
        screen->activateWindow();
        tavro::test::waitForActive(screen.get());
        QApplication::processEvents();
        return *screen;
    }
    // A key as the cashier presses it, into the goods box (command keys work from anywhere).
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(screen->suiEdtGoods, Qt::Key(key), mods); }
    // A code typed into the goods box as a scanner types it, ending with its Enter.
    void typeScan(const QString &code)
    {
        QTest::keyClicks(screen->suiEdtGoods, code);
        press(Qt::Key_Return);
    }
    void scan(const QString &code)
    {
        screen->suiEdtGoods->setText(code);
        press(Qt::Key_Return);
    }
    Dataset &lines() { return screen->sale.dtsDetail; }
    double lineValue(int row, const char *field) { return lines().value(row, QString::fromLatin1(field)).toDouble(); }
    QString orderNo() { return screen->sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString(); }
    int serverSales() { return server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")).toInt(); }
    // The checkout step: tendered text typed, then Enter twice (to the button, then confirm).
    static Desk::Step payCash(const QString &tendered)
    {
        return answer<TfrmQTXSPay>([tendered](TfrmQTXSPay *pay) {
            QTest::keyClicks(pay->suiEdtReciveAmount, tendered);
            saveScreenshot(pay, QStringLiteral("till-checkout"));
            QTest::keyClick(pay->suiEdtReciveAmount, Qt::Key_Return);
            QTest::keyClick(pay->btnOK, Qt::Key_Return);
        });
    }

    // The second screen polls the sale ten times as often as on its display pace. The figures'
    // timer stays the shorter: the sale's poll restarts it.
    static void pollSoon(TfrmDoubelScreen *second)
    {
        second->Timer1->setInterval(second->Timer1->interval() / 10);
        second->Timer2->setInterval(second->Timer2->interval() / 10);
    }

    // A stored-value card of the server, and the till's copy of it as the last download brought it.
    void storedValueCard(const QString &code, double amount)
    {
        for (Connection *c : {&server(), &local()}) {
            addCard(code, QStringLiteral("固定折扣"), 100, 0, amount, c);
            c->exec(QStringLiteral("UPDATE QTCards SET CardType='储值卡' WHERE CardsCode=?"), Params{code});
        }
    }

    // Goods L on the server and in the till's file, and the cashier's rights there too: the till
    // can go on selling offline.
    void readyToGoOffline()
    {
        addGoods(QStringLiteral("L"), 50);
        addGoods(QStringLiteral("L"), 50, {}, &local());
        for (int r = 1; r <= kCashierRightCount; ++r)
            local().exec(QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES ('C01', ?)"), Params{r});
    }
    // A backup of the set as it is now, for a restore beside the till.
    QString backupNow(const QString &tag)
    {
        const QString file = scratchFolder() + u'/' + tag + u'-' + dbName + QStringLiteral(".dat");
        db::backupAccount(*conn, dbName, file);
        return file;
    }

    std::unique_ptr<TfrmQTSale> screen;
};

TEST_P(SaleScreenTest, ScanChangeDiscountAndPayReachesTheServerReceiptAndDisplay)
{
    PtyPair display;
    ASSERT_TRUE(display.ok()) << "pseudo-terminal";
    const QString receipt = home + QStringLiteral("/receipt.txt");
    hardware({{"HavePrinter", "Y"}, {"PrintModel", "0"}, {"PaperType", "0"}, {"PrintPort", receipt}, {"HaveScreen", "Y"}, {"ScreenType", "DIY-PDLED8"}, {"ScreenPort", "Com2"}, {"Ports/Com2", display.device()}});
    RecordingScope boxes;
    Desk desk;
    open();
    // Maximised in the space the window manager leaves, so the status bar shows.
    EXPECT_TRUE(screen->isMaximized());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(screen->geometry()));
    InitCustomerDisplay();
    const QString first = orderNo();
    EXPECT_EQ(screen->lblOrderNo->text(), first);

    scan(QStringLiteral("A"));
    ASSERT_EQ(lines().rowCount(), 1);
    EXPECT_EQ(screen->lblAmount->text(), QStringLiteral("33.33"));
    display.read(12);   // the amount due after the scan
    desk.pad(QStringLiteral("3"));
    press(Qt::Key_F6);
    desk.pad(QStringLiteral("85"));
    press(Qt::Key_F8);
    EXPECT_DOUBLE_EQ(lineValue(0, "Quantity"), 3);
    EXPECT_DOUBLE_EQ(lineValue(0, "Amount"), 84.99);   // 33.33 x 3 at 85 %, two decimals
    scan(QStringLiteral("B"));
    press(Qt::Key_Delete);
    ASSERT_EQ(lines().rowCount(), 1);
    saveScreenshot(screen.get(), QStringLiteral("till-sale-lines"));

    desk.on(QStringLiteral("frmQTXSPay"), payCash(QStringLiteral("100")));
    press(Qt::Key_F12);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();

    // Saved once, on the server, with its payment columns.
    ASSERT_EQ(serverSales(), 1);
    const Dataset saved = server().query(QStringLiteral("SELECT * FROM QTSaleOrder WHERE OrderNo=?"), Params{first});
    ASSERT_EQ(saved.rowCount(), 1);
    EXPECT_DOUBLE_EQ(saved.toDouble(QStringLiteral("RealAmount")), 84.99);
    EXPECT_DOUBLE_EQ(saved.toDouble(QStringLiteral("CashAmount")), 84.99);
    EXPECT_DOUBLE_EQ(saved.toDouble(QStringLiteral("BackAmount")), 15.01);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrderDetail WHERE OrderNo=?"), Params{first}).toInt(), 1);

    // The receipt file, the display's tendered and change amounts.
    QFile f(receipt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QStringDecoder("GB18030").decode(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("应收额：84.99"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("客付额：100  找零额：15.01"))) << text.toStdString();
    EXPECT_TRUE(display.read(24).endsWith(QByteArray::fromHex("1B7333") + QByteArray::fromHex("1B5141") + "100.00\r"
                                    + QByteArray::fromHex("1B7334") + QByteArray::fromHex("1B5141") + "15.01\r"));

    // A new sale under a new number; the last sale's figures shown.
    EXPECT_NE(orderNo(), first);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(screen->lblPRealAmount->text(), QStringLiteral("84.99"));
    EXPECT_EQ(screen->lblPClientAmount->text(), QStringLiteral("100"));
    EXPECT_EQ(screen->lblPChangeAmount->text(), QStringLiteral("15.01"));
    saveScreenshot(screen.get(), QStringLiteral("till-sale-after"));
    DisplayDriver().com_rest();
}

// The goods box searches what the cashier typed: % and _ are no wildcards, and a text over
// 1,000 characters is refused with the program's message, the sale unchanged.
TEST_P(SaleScreenTest, TheGoodsSearchTakesPercentAndUnderscoreAsTyped)
{
    addGoods(QStringLiteral("K_1"), 10);
    addGoods(QStringLiteral("KX1"), 12);
    RecordingScope boxes;
    Desk desk;
    open();
    const auto type = [&](const QString &text) {
        screen->suiEdtGoods->clear();
        QTest::keyClicks(screen->suiEdtGoods, text);
        press(Qt::Key_Return);
    };
    type(QStringLiteral("K_"));
    ASSERT_EQ(lines().rowCount(), 1);
    EXPECT_EQ(lines().text(QStringLiteral("GoodsNo")), QStringLiteral("K_1"));
    type(QStringLiteral("1%"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("没有找到该商品！")});
    boxes.clear();
    type(QString(1001, QLatin1Char('K')));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("查询内容不能超过1000个字符！")});
    EXPECT_EQ(lines().rowCount(), 1);
    EXPECT_FALSE(desk.shown.contains(QStringLiteral("frmSelectGoods")));
}

TEST_P(SaleScreenTest, TheDrawerOpensOnItsPortAfterTheSaleAndAFailingPrinterLosesNothing)
{
    PtyPair drawer;
    ASSERT_TRUE(drawer.ok()) << "pseudo-terminal";
    hardware({{"HavePrinter", "Y"}, {"PrintModel", "0"}, {"PaperType", "1"}, {"PrintPort", "LPT1"},
              {"Ports/LPT1", drawer.device()}, {"HaveCashBox", "Y"}, {"CashBoxPort", "0"}, {"CashBoxCommand", "27+112+0+50+250"}});
    RecordingScope boxes;
    Desk desk;
    open();
    scan(QStringLiteral("B"));
    desk.on(QStringLiteral("frmQTXSPay"), [](QDialog *d) {
        auto *pay = static_cast<TfrmQTXSPay *>(d);
        QTest::keyClick(pay, Qt::Key_F12);   // empty tendered: filled with the amount due, nothing saved
        QTest::keyClick(pay, Qt::Key_F12);
    });
    press(Qt::Key_F12);
    EXPECT_EQ(serverSales(), 1);
    // The drawer's command with its line end, then the receipt on the same printer.
    const QByteArray bytes = drawer.read(7);
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("1B700032FA0D0A"))) << bytes.toHex(' ').toStdString();

    // An unplugged printer: the sale is saved once, the cashier is told, the next sale starts.
    hardware({{"Ports/LPT1", home + QStringLiteral("/unplugged/lp0")}});
    scan(QStringLiteral("B"));
    const QString number = orderNo();
    desk.on(QStringLiteral("frmQTXSPay"), payCash(QStringLiteral("100")));
    press(Qt::Key_F12);
    EXPECT_EQ(serverSales(), 2);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE OrderNo=?"), Params{number}).toInt(), 1);
    EXPECT_NE(orderNo(), number);
    const QStringList texts = boxes.texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.startsWith(QStringLiteral("打开钱箱失败！")); }));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.startsWith(QStringLiteral("打印小票失败！")); }));
}

TEST_P(SaleScreenTest, TheTemplateReceiptPrintsThroughTheReportEngineTwiceWhenAsked)
{
    hardware({{"HavePrinter", "Y"}, {"PrintModel", "1"}});
    Options().blnPrintTwo = true;
    QStringList pdfs;
    const TillPrinter before = setTillPrinter([&](const report::RenderedReport &r) {
        pdfs << home + QStringLiteral("/receipt%1.pdf").arg(pdfs.size());
        r.writePdf(pdfs.constLast());
    });
    RecordingScope boxes;
    Desk desk;
    open();
    scan(QStringLiteral("B"));
    desk.on(QStringLiteral("frmQTXSPay"), payCash(QStringLiteral("120")));
    press(Qt::Key_F12);
    setTillPrinter(before);
    ASSERT_EQ(pdfs.size(), 2) << boxes.texts().join(u'\n').toStdString();
    const QString text = pdfText(pdfs.first());
    EXPECT_TRUE(text.contains(QStringLiteral("货B"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("20"))) << text.toStdString();
    EXPECT_EQ(serverSales(), 1);
}

// A template receipt for a printer on a port goes there as the printer's dots (ESC/POS raster, 72
// bytes a row on 80 mm paper), never to the system printer, and within the ports' time limit: a
// printer that never answers leaves the sale saved and the cashier told once.
TEST_P(SaleScreenTest, TheTemplateReceiptGoesToThePrintersPortAsDotsWithinTheLimit)
{
    const QString file = home + QStringLiteral("/receipt.bin");
    hardware({{"PortTimeOut", "1"}, {"HavePrinter", "Y"}, {"PrintModel", "1"}, {"PaperType", "0"}, {"PrintPort", "LPT1"}, {"Ports/LPT1", file}});
    bool systemPrinter = false;
    const TillPrinter before = setTillPrinter([&](const report::RenderedReport &) { systemPrinter = true; });
    KeyCashier k;
    open();
    typeScan(QStringLiteral("B"));
    k.on(QStringLiteral("frmQTXSPay"), KeyCashier::type(QStringLiteral("100"), Qt::Key_F12));
    press(Qt::Key_F12);
    EXPECT_EQ(k.shown, QStringList{QStringLiteral("frmQTXSPay")});
    EXPECT_EQ(serverSales(), 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_GT(bytes.size(), 12);
    EXPECT_EQ(bytes.left(8).toHex(' ').toStdString(), "1b 40 1d 76 30 00 48 00");
    const int rows = uchar(bytes.at(8)) | uchar(bytes.at(9)) << 8;
    EXPECT_GT(rows, 0);
    ASSERT_EQ(bytes.size(), 10 + 72 * rows + 3);
    EXPECT_TRUE(bytes.endsWith("\n\n\n"));
    const QByteArray dots = bytes.mid(10, 72 * rows);
    EXPECT_GT(dots.count('\0'), 0);
    EXPECT_LT(dots.count('\0'), dots.size());
    EXPECT_NE(dots.right(72), QByteArray(72, '\0'));   // no blank foot

    int sales = 1;
    for (const SilentDevice::Kind kind : {SilentDevice::UnreadPipe, SilentDevice::HeldLine}) {
        SCOPED_TRACE(SilentDevice::name(kind));
        SilentDevice printer(kind);
        ASSERT_TRUE(printer.ok());
        hardware({{"Ports/LPT1", printer.device()}});
        typeScan(QStringLiteral("B"));
        const QString told = QStringLiteral("打印小票失败！原因：") + printer.device() + QStringLiteral(" 在1秒内没有应答");
        k.shown.clear();
        k.on(QStringLiteral("frmQTXSPay"), KeyCashier::type(QStringLiteral("100"), Qt::Key_F12));
        k.on(told, KeyCashier::press(Qt::Key_Return));
        press(Qt::Key_F12);
        EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
        EXPECT_EQ(k.shown, (QStringList{QStringLiteral("frmQTXSPay"), told}));
        EXPECT_EQ(serverSales(), ++sales);
        EXPECT_TRUE(lines().isEmpty());
    }
    setTillPrinter(before);
    EXPECT_FALSE(systemPrinter);
}

TEST_P(SaleScreenTest, OfflineTheSaleIsKeptLocallyAndUploadedOnceConnected)
{
    addGoods(QStringLiteral("L"), 50);
    addGoods(QStringLiteral("L"), 50, {}, &local());
    // Offline the rights come from the till's downloaded copy.
    for (int r = 1; r <= kCashierRightCount; ++r)
        local().exec(QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES ('C01', ?)"), Params{r});
    Till().blnNetMode = false;
    RecordingScope boxes;
    Desk desk;
    open();
    EXPECT_EQ(screen->lblConnectSever->text(), QStringLiteral("断网销售"));
    scan(QStringLiteral("L"));
    ASSERT_EQ(lines().rowCount(), 1);
    const QString number = orderNo();
    desk.on(QStringLiteral("frmQTXSPay"), payCash(QStringLiteral("50")));
    press(Qt::Key_F12);
    EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleORder WHERE OrderNo=?"), Params{number}).toInt(), 1);
    EXPECT_EQ(serverSales(), 0);
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("上传只能在连网模式下操作！")});
    Till().blnNetMode = true;
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE OrderNo=?"), Params{number}).toInt(), 1);
    press(Qt::Key_S, Qt::ControlModifier);   // again: nothing doubled
    EXPECT_EQ(serverSales(), 1);
}

// A back office restores a backup over the set while the till sells connected. On the server its
// 是 ends the till's session: the till's next scan meets the restore, tells the cashier (naming the
// program and computer restoring), goes offline and keeps the sale in its file; a till that comes
// back only once the restore is over meets a set replaced since its login and does the same. The
// sale is in no set the restore replaces and goes up once into the restored set. The embedded
// engine cannot end the till's work: its restore is refused, naming the till.
TEST_P(SaleScreenTest, ARestoreBesideTheTillSendsItOfflineAndItsSalesGoUpIntoTheRestoredSet)
{
    readyToGoOffline();
    const QString file = backupNow(QStringLiteral("till-restore"));
    const ConnectParams p = paramsFor(engine());
    RecordingScope boxes;
    Desk desk;
    open();
    const struct Case {
        const char *name;
        bool whileRestoring;   // the till meets the restore while it runs, else after it
        bool paying;           // it meets it at the payment of a sale scanned before, else at a scan
    } cases[] = {{"a scan while the restore runs", true, false}, {"a payment while the restore runs", true, true}, {"a scan after the restore", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Till().blnNetMode);
        if (c.paying) {
            typeScan(QStringLiteral("L"));
            ASSERT_EQ(lines().rowCount(), 1);
        }
        const QString flag = scratchFolder() + QStringLiteral("/restore-go-") + dbName + QString::number(c.whileRestoring) + QString::number(c.paying);
        ForkedChild restore(besideProgram(TAVRO_POS_CHILD));
        restore.start({QStringLiteral("restore"), p.server, p.pgDatabase, p.dataFolder, file, dbName, flag, QStringLiteral("0")});
        ASSERT_EQ(QString::fromUtf8(restore.waitForLine()).trimmed(), QStringLiteral("held"));
        const auto finishRestore = [&] {
            QFile(flag).open(QIODevice::WriteOnly);
            EXPECT_TRUE(restore.waitForFinished());
            return QString::fromUtf8(restore.readAllStandardOutput());
        };
        if (engine() == Engine::SQLite) {
            // The till recorded itself where the restore looks: named, and the set left alone.
            const QString said = finishRestore();
            EXPECT_THAT(said.toStdString(), ::testing::HasSubstr("正被其他程序使用"));
            EXPECT_THAT(said.toStdString(), ::testing::HasSubstr(QStringLiteral("进程 %1）").arg(QCoreApplication::applicationPid()).toStdString()));
            typeScan(QStringLiteral("L"));
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(Till().blnNetMode);
            EXPECT_EQ(lines().rowCount(), 1);
            return;
        }
        if (!c.whileRestoring)
            EXPECT_THAT(finishRestore().toStdString(), ::testing::HasSubstr("restored"));
        boxes.clear();
        QString number = orderNo();
        if (c.paying) {
            desk.on(QStringLiteral("frmQTXSPay"), payCash(QStringLiteral("50")));
            press(Qt::Key_F12);
        } else {
            typeScan(QStringLiteral("L"));
        }
        ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join(QLatin1Char('|')).toStdString();
        const QString told = boxes.texts().first();
        if (c.whileRestoring)
            EXPECT_THAT(told.toStdString(), ::testing::HasSubstr(QStringLiteral("正在被tavro_pos_test_child（计算机 ").toStdString()));
        else
            EXPECT_THAT(told.toStdString(), ::testing::HasSubstr("已被其他程序恢复数据"));
        EXPECT_THAT(told.toStdString(), ::testing::HasSubstr("『断网销售』"));
        EXPECT_FALSE(Till().blnNetMode);
        EXPECT_EQ(screen->lblConnectSever->text(), QStringLiteral("断网销售"));
        if (!c.paying) {
            // The scan the server failed took nothing; the cashier scans again and takes the
            // money: the sale is the till's file's.
            EXPECT_EQ(lines().rowCount(), 0);
            typeScan(QStringLiteral("L"));
            ASSERT_EQ(lines().rowCount(), 1);
            number = orderNo();
            desk.on(QStringLiteral("frmQTXSPay"), payCash(QStringLiteral("50")));
            press(Qt::Key_F12);
        }
        // Done only where it is kept: the screen has moved on to the next sale.
        EXPECT_NE(orderNo(), number);
        EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleORder WHERE OrderNo=?"), Params{number}).toInt(), 1);
        if (c.whileRestoring)
            EXPECT_THAT(finishRestore().toStdString(), ::testing::HasSubstr("restored"));
        conn->open(paramsFor(engine(), dbName));
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE OrderNo=?"), Params{number}).toInt(), 0);
        // Back to 连网 by its key, and up with the sale: once, into the restored set.
        boxes.clear();
        press(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("已切换到【连网销售】模式！")});
        ASSERT_TRUE(Till().blnNetMode);
        press(Qt::Key_S, Qt::ControlModifier);
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE OrderNo=?"), Params{number}).toInt(), 1);
        EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleORder")).toInt(), 0);
    }
}

// Every write the till makes into the server's set meets a restore whose question is on the
// administrator's screen: the set is held, the till's session not yet ended. Each door, by its
// keys, writes nothing into the set, tells the cashier (naming the set as the back office does and
// the program restoring it) and takes the till offline; a sale stays in the till's file and goes
// up once into the restored set when the till is back. The embedded engine refuses the restore
// itself while the till works in the set; the doors are held all the same while it asks.
TEST_P(SaleScreenTest, EveryWriteOfTheTillBesideARestoreKeepsItsSalesAndTellsTheCashier)
{
    readyToGoOffline();
    storedValueCard(QStringLiteral("S9"), 50);
    for (Connection *c : {&server(), &local()}) {
        addCard(QStringLiteral("M9"), QStringLiteral("会员价消费"), 100, 100, 0, c);
        addCard(QStringLiteral("G9"), QStringLiteral("积分兑换礼品"), 100, 100, 0, c);
    }
    const QDate today = GetServerTime().date();
    server().exec(QStringLiteral("INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, BeginDate, EndDate, IsBack) VALUES ('V40', 'V40', 40, ?, ?, '0')"),
                  Params{QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(0, 0))});
    Options().pCanPointVoucher = true;
    // The set as the back office's account list names it.
    const QString account = QStringLiteral("企业版(默认帐套)");
    conn->exec(QStringLiteral("UPDATE msdb.AccountInfo SET AccountName=? WHERE AccountNo=?"), Params{account, accountNo});
    const QString file = backupNow(QStringLiteral("till-doors"));
    const ConnectParams p = paramsFor(engine());
    RecordingScope boxes;
    Desk desk;
    open();
    // Back to 连网 by its key, the set's name read anew.
    const auto toggle = [&](bool connected) {
        boxes.clear();
        press(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(boxes.texts(), QStringList{connected ? QStringLiteral("已切换到【连网销售】模式！") : QStringLiteral("已切换到【断网销售】模式！")});
        ASSERT_EQ(Till().blnNetMode, connected);
    };
    toggle(false);
    toggle(true);
    const auto sellL = [&](bool returned) {
        typeScan(QStringLiteral("L"));
        ASSERT_EQ(lines().rowCount(), 1);
        if (returned)
            press(Qt::Key_T, Qt::ControlModifier);
        desk.on(QStringLiteral("frmQTXSPay"), payCash(returned ? QStringLiteral("-50") : QStringLiteral("50")));
        press(Qt::Key_F12);
    };
    // What the card window shows once its command is done: balance and points.
    QString cardShown;
    const auto cardWindow = [&](const QString &code, Qt::Key command) {
        cardShown.clear();
        desk.on(QStringLiteral("frmSelectCards"), answer<TfrmSelectCards>([code, command, &cardShown](TfrmSelectCards *cards) {
                    QTest::keyClicks(cards->suiEdtCardCode, code);
                    QTest::keyClick(cards->suiEdtCardCode, Qt::Key_Return);
                    QTest::keyClick(cards, command);
                    cardShown = cards->lblAmount2->text() + u'/' + cards->lblPointCount2->text();
                    if (cards->isVisible() && command != Qt::Key_F12)
                        cards->suibtCancel->click();
                }));
    };
    const struct Door {
        const char *name;
        bool offlineSaleFirst;   // a sale made offline waits in the till's file
        bool sells;              // the door itself makes a sale
        const char *asks;        // the question its keys answer first
        std::function<void()> keys;
        QString nothingDone;     // a door that keeps nothing says so first, in its own words
        QString cardShown;       // the card window's balance and points after it: what is stored
    } doors[] = {
        {"a sale (F12)", false, true, nullptr, [&] { sellL(false); }, {}, {}},
        {"a return (Ctrl+T, F12)", false, true, nullptr, [&] { sellL(true); }, {}, {}},
        {"an upload (Ctrl+S)", true, false, nullptr, [&] { press(Qt::Key_S, Qt::ControlModifier); }, {}, {}},
        {"a card top-up (F4, F5)", false, false, nullptr,
         [&] {
             cardWindow(QStringLiteral("S9"), Qt::Key_F5);
             desk.on(QStringLiteral("frmRootInput"), [](QDialog *d) {
                 auto *pad = static_cast<TfrmRootInput *>(d);
                 pad->suiEdtInput->setText(QStringLiteral("100"));
                 pad->suiEdtInput2->setText(QStringLiteral("20"));
                 pad->btnOK->click();
             });
             press(Qt::Key_F4);
         },
         kTopUpNotDone, QStringLiteral("50/0")},
        {"a points adjustment (F4, F4)", false, false, nullptr,
         [&] {
             cardWindow(QStringLiteral("M9"), Qt::Key_F4);
             desk.pad(QStringLiteral("-30"));
             press(Qt::Key_F4);
         },
         kPointsNotDone, QStringLiteral("0/100")},
        {"a voucher for points (Ctrl+L)", false, false, nullptr,
         [&] {
             cardWindow(QStringLiteral("G9"), Qt::Key_F12);
             desk.on(QStringLiteral("frmSelectGoods"), [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
             press(Qt::Key_F4);
             desk.on(QStringLiteral("frmExchangeOptions"), answer<TfrmExchangeOptions>([](TfrmExchangeOptions *o) { o->btnVoucher->click(); }));
             desk.on(QStringLiteral("frmVoucherCode"), answer<TfrmVoucherCode>([](TfrmVoucherCode *v) {
                         QTest::keyClicks(v->suiEdtInput, QStringLiteral("V40"));
                         v->suibtSave->click();
                     }));
             press(Qt::Key_L, Qt::ControlModifier);
         },
         kVoucherNotDone, {}},
        {"the handover (F3)", true, false, "是否要进行交班操作?",
         [&] {
             // From the main window: the summary closes the shift, the upload takes it and the
             // offline sale up, and the next cashier's login is left with Esc.
             screen->hide();
             TfrmMain main;
             main.terminate = [] {};
             main.show();
             QTest::keyClick(&main, Qt::Key_F3);
             EXPECT_EQ(main.windowTitle(), QStringLiteral("Tavro服装鞋业POS收银【断网销售】"));
         },
         {}, {}},
    };
    const auto serverState = [&] {
        QStringList s;
        for (const char *sql : {"SELECT COUNT(*) FROM QTSaleOrder", "SELECT COUNT(*) FROM QTOnOverOrder", "SELECT COUNT(*) FROM QTAddCardAmount",
                                "SELECT COUNT(*) FROM QTAddCardPoint", "SELECT Amount FROM QTCards WHERE CardsCode='S9'",
                                "SELECT PointTotal FROM QTCards WHERE CardsCode='M9'", "SELECT PointTotal FROM QTCards WHERE CardsCode='G9'",
                                "SELECT COALESCE(IsExChange,0) FROM QTVoucher WHERE VoucherCode='V40'"})
            s << conn->scalar(QString::fromLatin1(sql)).toString();
        return s.join(u'/');
    };
    const auto fileCards = [&] {
        const Dataset cards = local().query(QStringLiteral("SELECT CardsCode, Amount, PointTotal FROM QTCards WHERE CardsCode IN ('S9', 'M9', 'G9') ORDER BY CardsCode"));
        QStringList s;
        for (int r = 0; r < cards.rowCount(); ++r)
            s << cards.value(r, 0).toString() + u'=' + cards.value(r, 1).toString() + u',' + cards.value(r, 2).toString();
        return s.join(u'/');
    };
    for (const Door &door : doors) {
        SCOPED_TRACE(door.name);
        ASSERT_TRUE(Till().blnNetMode);
        QStringList kept;
        if (door.offlineSaleFirst) {
            toggle(false);
            kept << orderNo();
            sellL(false);
            toggle(true);
        }
        const QString flag = scratchFolder() + QStringLiteral("/doors-go-") + dbName + QString::number(&door - doors);
        ForkedChild restore(besideProgram(TAVRO_POS_CHILD));
        restore.start({QStringLiteral("ask"), p.server, p.pgDatabase, p.dataFolder, file, dbName, flag, QStringLiteral("0")});
        ASSERT_EQ(QString::fromUtf8(restore.waitForLine()).trimmed(), QStringLiteral("held"));
        const QString before = serverState();
        const QString cardsBefore = fileCards();
        if (door.sells)
            kept << orderNo();
        boxes.clear();
        door.keys();
        // Told once, naming the set and the program restoring it, with no brackets in brackets;
        // the handover asks its question first.
        const QStringList asked = boxes.texts();
        const QStringList questions = door.asks ? QStringList{QString::fromUtf8(door.asks)} : QStringList();
        ASSERT_EQ(asked.size(), questions.size() + 1) << asked.join(u'|').toStdString();
        EXPECT_EQ(asked.mid(0, questions.size()), questions);
        const QString told = asked.last();
        const QString why = QStringLiteral("帐套“%1”正在被tavro_pos_test_child（计算机 ").arg(account);
        // A door that kept nothing says so first and speaks of no sales kept; a sale is kept.
        if (door.nothingDone.isEmpty()) {
            EXPECT_TRUE(told.startsWith(why)) << told.toStdString();
            EXPECT_THAT(told.toStdString(), ::testing::HasSubstr("销售保存在本机"));
        } else {
            EXPECT_TRUE(told.startsWith(door.nothingDone + u'\r' + why)) << told.toStdString();
            EXPECT_THAT(told.toStdString(), ::testing::Not(::testing::HasSubstr("销售保存在本机")));
        }
        if (!door.cardShown.isEmpty())
            EXPECT_EQ(cardShown, door.cardShown);
        EXPECT_EQ(told.count(u'（'), 1) << told.toStdString();
        EXPECT_THAT(told.toStdString(), ::testing::HasSubstr("『断网销售』"));
        EXPECT_FALSE(Till().blnNetMode);
        // Nothing reached the set; what was sold waits in the till's file, the cards as they were.
        EXPECT_EQ(serverState(), before);
        EXPECT_EQ(fileCards(), cardsBefore);
        for (const QString &number : std::as_const(kept))
            EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleORder WHERE OrderNo=?"), Params{number}).toInt(), 1) << number.toStdString();
        const int shiftsWaiting = local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTOnOverOrder WHERE OverFlag=1")).toInt();
        QFile(flag).open(QIODevice::WriteOnly);
        EXPECT_TRUE(restore.waitForFinished());
        const QString said = QString::fromUtf8(restore.readAllStandardOutput());
        if (engine() == Engine::SQLite)
            EXPECT_THAT(said.toStdString(), ::testing::HasSubstr("正被其他程序使用"));
        else
            EXPECT_THAT(said.toStdString(), ::testing::HasSubstr("restored"));
        conn->open(paramsFor(engine(), dbName));
        // Back and up: each kept sale (and the handed-over shift) once in the set, none left here.
        // Shown again after the handover, it takes its keys (offscreen nothing gives it the
        // keyboard back after the main window's login page).
        if (!screen->isVisible())
            screen->show();
        toggle(true);
        press(Qt::Key_S, Qt::ControlModifier);
        press(Qt::Key_S, Qt::ControlModifier);
        for (const QString &number : std::as_const(kept))
            EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE OrderNo=?"), Params{number}).toInt(), 1) << number.toStdString();
        EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleORder")).toInt(), 0);
        EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTOnOverOrder WHERE OverFlag=1")).toInt(), 0);
        if (shiftsWaiting > 0)
            EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM QTOnOverOrder")).toInt(), shiftsWaiting);
    }
}

// A top-up whose server session was lost under it (a server restart, a network drop) is not
// booked: the till connects again and says in the top-up's words that nothing was done, and the
// card window shows the balance the set holds.
TEST_P(SaleScreenTest, ATopUpLostWithItsSessionSaysSoWhenTheTillConnectsAgain)
{
    storedValueCard(QStringLiteral("S9"), 50);
    RecordingScope boxes;
    Desk desk;
    open();
    QString shown;
    desk.on(QStringLiteral("frmSelectCards"), answer<TfrmSelectCards>([&](TfrmSelectCards *cards) {
                QTest::keyClicks(cards->suiEdtCardCode, QStringLiteral("S9"));
                QTest::keyClick(cards->suiEdtCardCode, Qt::Key_Return);
                QTest::keyClick(cards, Qt::Key_F5);
                shown = cards->lblAmount2->text();
                cards->suibtCancel->click();
            }));
    desk.on(QStringLiteral("frmRootInput"), [&](QDialog *d) {
        auto *pad = static_cast<TfrmRootInput *>(d);
        pad->suiEdtInput->setText(QStringLiteral("100"));
        pad->suiEdtInput2->setText(QStringLiteral("20"));
        server().close();   // the session goes while the cashier types
        pad->btnOK->click();
    });
    const int topUps = server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount")).toInt();
    boxes.clear();
    press(Qt::Key_F4);
    EXPECT_EQ(boxes.texts(), QStringList{kTopUpNotDone});
    EXPECT_TRUE(Till().blnNetMode);
    EXPECT_EQ(shown, QStringLiteral("50"));
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount")).toInt(), topUps);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='S9'")).toDouble(), 50);
}

TEST_P(SaleScreenTest, CheckoutTablesOfTheCashier)
{
    RecordingScope boxes;
    Desk desk;
    open();
    // 250 tendered on 100 due is refused; 200 is accepted with 100 change.
    scan(QStringLiteral("B"));
    desk.on(QStringLiteral("frmQTXSPay"), answer<TfrmQTXSPay>([&](TfrmQTXSPay *pay) {
                QTest::keyClicks(pay->suiEdtReciveAmount, QStringLiteral("250"));
                EXPECT_EQ(boxes.texts().value(0), QStringLiteral("找零金额不能大于100"));
                EXPECT_TRUE(pay->suiEdtReciveAmount->text().isEmpty());
                QTest::keyClicks(pay->suiEdtReciveAmount, QStringLiteral("12.345"));
                EXPECT_EQ(boxes.texts().value(1), QStringLiteral("“实收金额”的值“12.345”最多只能有2位小数！"));
                pay->suiEdtReciveAmount->clear();
                QTest::keyClicks(pay->suiEdtReciveAmount, QStringLiteral("50"));
                QTest::keyClick(pay, Qt::Key_F12);
                EXPECT_EQ(boxes.texts().value(2), QStringLiteral("实收款不能小于应收款"));
                EXPECT_FALSE(pay->blnFinish);
                pay->suiEdtReciveAmount->clear();
                QTest::keyClicks(pay->suiEdtReciveAmount, QStringLiteral("200"));
                EXPECT_EQ(pay->suiEdtBackAmount->text().trimmed(), QStringLiteral("100.00"));
                QTest::keyClick(pay, Qt::Key_F9);   // no receipt this time
                EXPECT_EQ(pay->Label5->text(), QStringLiteral("打印小票[F9]"));
                QTest::keyClick(pay, Qt::Key_F12);
            }));
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 1);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT BackAmount FROM QTSaleOrder")).toDouble(), 100);

    // A return sale of -37.60: F6 gives -38.00, F5 with 0.60 gives -37.00 (from the amount again).
    scan(QStringLiteral("R"));
    press(Qt::Key_T, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(lineValue(0, "Quantity"), -1);
    desk.pad(QStringLiteral("0.60"));
    desk.on(QStringLiteral("frmQTXSPay"), answer<TfrmQTXSPay>([&](TfrmQTXSPay *pay) {
                EXPECT_EQ(pay->suiEdtAmount->text().trimmed(), QStringLiteral("-37.60"));
                QTest::keyClick(pay, Qt::Key_F6);
                EXPECT_EQ(pay->suiEdtAmount->text().trimmed(), QStringLiteral("-38.00"));
                QTest::keyClick(pay, Qt::Key_F5);
                EXPECT_EQ(pay->suiEdtAmount->text().trimmed(), QStringLiteral("-37.00"));
                QTest::keyClick(pay, Qt::Key_F12);
                QTest::keyClick(pay, Qt::Key_F12);
            }));
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 2);
    const Dataset back = server().query(QStringLiteral("SELECT * FROM QTSaleOrder WHERE Amount<0"));
    EXPECT_DOUBLE_EQ(back.toDouble(QStringLiteral("RealAmount")), -37);
    EXPECT_DOUBLE_EQ(back.toDouble(QStringLiteral("AdjustAmount")), -0.6);

    // Bank card 60 with cash 39 is refused, with cash 140 accepted; a voucher pays its part.
    scan(QStringLiteral("B"));
    boxes.clear();
    desk.on(QStringLiteral("frmQTXSPay"), answer<TfrmQTXSPay>([&](TfrmQTXSPay *pay) {
                QTest::keyClick(pay, Qt::Key_F4);
                EXPECT_EQ(pay->suiEdtReciveAmount->text().trimmed(), QStringLiteral("200.00"));
                EXPECT_EQ(pay->suiEdtBackAmount->text().trimmed(), QStringLiteral("100.00"));
                QTest::keyClick(pay, Qt::Key_F12);
            }));
    desk.on(QStringLiteral("frmBankCardPay"), answer<TfrmBankCardPay>([&](TfrmBankCardPay *bank) {
                bank->suiEdtCardPay->setText(QStringLiteral("60"));
                QTest::keyClick(bank->suiEdtCardPay, Qt::Key_Return);
                EXPECT_EQ(bank->suiEdtCash->text().trimmed(), QStringLiteral("40.00"));
                // Letters are no number: refused as typed, naming the box, not dropped.
                QTest::keyClicks(bank->suiEdtCash, QStringLiteral("1e20"));
                QTest::keyClick(bank->suiEdtCash, Qt::Key_Return);
                EXPECT_EQ(boxes.texts().value(0), QStringLiteral("“加补现金额”的值“1e20”不是有效的数字！"));
                EXPECT_EQ(bank->suiEdtCash->selectedText(), QStringLiteral("1e20"));
                bank->suiEdtCash->setText(QStringLiteral("39"));
                QTest::keyClick(bank, Qt::Key_F5);
                EXPECT_EQ(boxes.texts().value(1), QStringLiteral("输入金额太小！客付金额不能小于应付金额！"));
                EXPECT_FALSE(bank->blnOK);
                bank->suiEdtCash->setText(QStringLiteral("141"));
                QTest::keyClick(bank, Qt::Key_F5);
                EXPECT_EQ(boxes.texts().value(2), QStringLiteral("输入金额太大！客付总金额减应收总金额不能大于100"));
                bank->suiEdtCash->setText(QStringLiteral("140"));
                QTest::keyClick(bank, Qt::Key_F5);
                EXPECT_TRUE(bank->blnOK);
            }));
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 3);
    const Dataset bank = server().query(QStringLiteral("SELECT * FROM QTSaleOrder WHERE BankCardAmount<>0"));
    EXPECT_DOUBLE_EQ(bank.toDouble(QStringLiteral("BankCardAmount")), 60);
    EXPECT_DOUBLE_EQ(bank.toDouble(QStringLiteral("CashAmount")), 40);
    EXPECT_DOUBLE_EQ(bank.toDouble(QStringLiteral("BackAmount")), 100);
}

TEST_P(SaleScreenTest, AStoredValueCardPaysItsPartAndCashTheRest)
{
    addCard(QStringLiteral("V9"), QStringLiteral("固定折扣"), 0, 0, 80);
    server().exec(QStringLiteral("UPDATE QTCards SET CardType='储值卡' WHERE CardsCode='V9'"));
    RecordingScope boxes;
    Desk desk;
    open();
    scan(QStringLiteral("B"));
    desk.on(QStringLiteral("frmSelectCards"), answer<TfrmSelectCards>([](TfrmSelectCards *cards) {
                QTest::keyClicks(cards->suiEdtCardCode, QStringLiteral("V9"));
                QTest::keyClick(cards->suiEdtCardCode, Qt::Key_Return);
                QTest::keyClick(cards, Qt::Key_F12);
            }));
    press(Qt::Key_F4);
    EXPECT_EQ(screen->lblCardCode->text(), QStringLiteral("V9"));
    EXPECT_EQ(CurrentSale().intCardKind, 2);

    // The card dialog first: balance 80 on 100 due opens as 80 and 20.
    desk.on(QStringLiteral("frmCardPay"), answer<TfrmCardPay>([](TfrmCardPay *card) {
                EXPECT_EQ(card->suiEdtCardPay->text().trimmed(), QStringLiteral("80.00"));
                EXPECT_EQ(card->suiEdtCash->text().trimmed(), QStringLiteral("20.00"));
                card->btnOK->click();
            }));
    desk.on(QStringLiteral("frmQTXSPay"), answer<TfrmQTXSPay>([](TfrmQTXSPay *pay) {
                EXPECT_EQ(pay->lblCardPart->text(), QStringLiteral("储值卡付：80.00  现金：20.00"));
                EXPECT_EQ(pay->suiEdtReciveAmount->text().trimmed(), QStringLiteral("100.00"));
                QTest::keyClick(pay, Qt::Key_F12);
            }));
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 1) << boxes.texts().join(u'\n').toStdString();
    const Dataset saved = server().query(QStringLiteral("SELECT * FROM QTSaleOrder"));
    EXPECT_DOUBLE_EQ(saved.toDouble(QStringLiteral("CardAmount")), 80);
    EXPECT_DOUBLE_EQ(saved.toDouble(QStringLiteral("CashAmount")), 20);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='V9'")).toDouble(), 0);

    // A cancelled card dialog opens no checkout.
    scan(QStringLiteral("B"));
    desk.on(QStringLiteral("frmSelectCards"), answer<TfrmSelectCards>([](TfrmSelectCards *cards) {
                QTest::keyClicks(cards->suiEdtCardCode, QStringLiteral("V9"));
                QTest::keyClick(cards->suiEdtCardCode, Qt::Key_Return);
                QTest::keyClick(cards, Qt::Key_F12);
            }));
    press(Qt::Key_F4);
    desk.shown.clear();
    press(Qt::Key_F12);
    EXPECT_EQ(desk.shown, QStringList{QStringLiteral("frmCardPay")});
    EXPECT_EQ(serverSales(), 1);
}

// The card window as the cashier works it: the card typed, Enter, then F12.
KeyCashier::Keys takeCard(const QString &code)
{
    return [code](QWidget *) {
        QTest::keyClicks(KeyCashier::focus(), code);
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
        QTest::keyClick(KeyCashier::focus(), Qt::Key_F12);
    };
}

// Enter n times; a dialog that refused and stayed is left with Esc, so the test goes on to say
// what went wrong.
KeyCashier::Keys enters(int n)
{
    return [n](QWidget *w) {
        for (int i = 0; i < n && w->isVisible(); ++i)
            QTest::keyClick(KeyCashier::fieldOf(w), Qt::Key_Return);
        if (w->isVisible())
            QTest::keyClick(w, Qt::Key_Escape);
    };
}

// A stored-value card topped up by keys is spent to its last cent by sales paid with it: each
// sale's card window proposes the card's rest (12.30 after 37.70 of 50) and takes it, and the
// card is left with exactly nothing.
TEST_P(SaleScreenTest, ACardToppedUpIsSpentToItsLastCent)
{
    const struct {
        const char *card, *topUp;
        QStringList prices;
    } cases[] = {
        {"R1", "50", {QStringLiteral("37.7"), QStringLiteral("12.3")}},
        {"R2", "0.3", {QStringLiteral("0.1"), QStringLiteral("0.2")}},
        {"R3", "50", {QStringLiteral("4.98"), QStringLiteral("45.02")}},
    };
    for (const auto &c : cases)
        for (const QString &price : c.prices)
            addGoods(QStringLiteral("G") + QString(price).replace(u'.', u'_'), price.toDouble());
    open();
    for (const auto &c : cases) {
        const QString card = QLatin1String(c.card);
        SCOPED_TRACE(card.toStdString());
        storedValueCard(card, 0);
        KeyCashier k;
        k.on(QStringLiteral("frmSelectCards"), [card](QWidget *) {
            QTest::keyClicks(KeyCashier::focus(), card);
            QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
            QTest::keyClick(KeyCashier::focus(), Qt::Key_F5);
        });
        const QString topUp = QLatin1String(c.topUp);
        k.on(QStringLiteral("frmRootInput"), [topUp](QWidget *) {
            QTest::keyClicks(KeyCashier::focus(), topUp);
            QTest::keyClick(KeyCashier::focus(), Qt::Key_Tab);
            QTest::keyClicks(KeyCashier::focus(), QStringLiteral("0"));
            QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
        });
        press(Qt::Key_F4);
        const auto balance = [&] { return server().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode=?"), Params{card}).toDouble(); };
        ASSERT_EQ(balance(), QLatin1String(c.topUp).toDouble()) << k.shown.join(u'|').toStdString();
        for (const QString &price : c.prices) {
            typeScan(QStringLiteral("G") + QString(price).replace(u'.', u'_'));
            k.on(QStringLiteral("frmSelectCards"), takeCard(card));
            press(Qt::Key_F4);
            ASSERT_EQ(screen->lblCardCode->text(), card) << k.shown.join(u'|').toStdString();
            QString proposed;
            k.on(QStringLiteral("frmCardPay"), [&proposed](QWidget *w) {
                proposed = static_cast<TfrmCardPay *>(w)->suiEdtCardPay->text().trimmed();
                enters(3)(w);
            });
            k.on(QStringLiteral("frmQTXSPay"), KeyCashier::press(Qt::Key_F12));
            const int before = serverSales();
            press(Qt::Key_F12);
            ASSERT_EQ(serverSales(), before + 1) << k.shown.join(u'|').toStdString();
            EXPECT_EQ(proposed, QString::number(price.toDouble(), 'f', 2));
            EXPECT_EQ(server().scalar(QStringLiteral("SELECT CardAmount FROM QTSaleOrder WHERE OrderNo=(SELECT MAX(OrderNo) FROM QTSaleOrder)")).toDouble(),
                      price.toDouble());
        }
        EXPECT_EQ(balance(), 0.0);
        EXPECT_FALSE(k.shown.contains(QStringLiteral("卡内余额不够！"))) << k.shown.join(u'|').toStdString();
        EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    }
    EXPECT_BOOKS_BALANCE(server());
}

// A basket scanned to exactly a spend threshold (10.00 + 58.98 + 31.02 under 买满100元) gets its
// promotion, the rebate as the discount: the customer pays 90, not 100.
TEST_P(SaleScreenTest, ABasketOfExactlyTheThresholdGetsThePromotion)
{
    addGoods(QStringLiteral("ZS001"), 0);
    const struct {
        const char *order, *prefix;
        int kind;
        double give;
    } cases[] = {{"CXR", "R", 4, 10}, {"CXD", "D", 5, 90}};
    const std::pair<const char *, double> basket[] = {{"1000", 10.00}, {"5898", 58.98}, {"3102", 31.02}};
    for (const auto &c : cases) {
        QStringList goods;
        for (const auto &[code, price] : basket) {
            goods << QLatin1String(c.prefix) + QLatin1String(code);
            addGoods(goods.last(), price);
        }
        addPromotion(QLatin1String(c.order), c.kind, 100, c.give, 0, goods);
    }
    RecordingScope boxes;
    Desk desk;
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.order);
        for (const auto &[code, price] : basket)
            typeScan(QLatin1String(c.prefix) + QLatin1String(code));
        EXPECT_DOUBLE_EQ(screen->sale.realAmount(), 90);
        const QString number = orderNo();
        desk.on(QStringLiteral("frmQTXSPay"), payCash(QStringLiteral("100")));
        press(Qt::Key_F12);
        EXPECT_EQ(server().scalar(QStringLiteral("SELECT RealAmount FROM QTSaleOrder WHERE OrderNo=?"), Params{number}).toDouble(), 90)
            << boxes.texts().join(u'\n').toStdString();
    }
    EXPECT_BOOKS_BALANCE(server());
}

// Online a card pays part of a sale; offline afterwards the till offers the balance the server
// gave, not the one of the last download.
TEST_P(SaleScreenTest, OfflineTheCardOffersWhatTheServerLastSaid)
{
    storedValueCard(QStringLiteral("C0002"), 330);
    addGoods(QStringLiteral("B"), 100, {}, &local());
    KeyCashier k;
    open();
    typeScan(QStringLiteral("B"));
    k.on(QStringLiteral("frmSelectCards"), takeCard(QStringLiteral("C0002")));
    press(Qt::Key_F4);
    // 50 from the card, the rest in cash.
    k.on(QStringLiteral("frmCardPay"), [](QWidget *) {
        QTest::keyClicks(KeyCashier::focus(), QStringLiteral("50"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
    });
    k.on(QStringLiteral("frmQTXSPay"), KeyCashier::press(Qt::Key_F12));
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 1) << k.shown.join(u'|').toStdString();
    const auto balance = [](Connection &c) { return c.scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='C0002'")).toDouble(); };
    EXPECT_DOUBLE_EQ(balance(server()), 280);
    EXPECT_DOUBLE_EQ(balance(local()), 280);

    k.on(QStringLiteral("已切换到【断网销售】模式！"), KeyCashier::press(Qt::Key_Return));
    press(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_FALSE(Till().blnNetMode);
    typeScan(QStringLiteral("B"));
    k.on(QStringLiteral("frmSelectCards"), takeCard(QStringLiteral("C0002")));
    press(Qt::Key_F4);
    QString offered;
    k.on(QStringLiteral("frmCardPay"), [&](QWidget *w) {
        offered = static_cast<TfrmCardPay *>(w)->lblAmount->text();
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Escape);
    });
    press(Qt::Key_F12);
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(offered, QStringLiteral("280"));
    EXPECT_DOUBLE_EQ(CurrentSale().fltCardBalance, 280);
}

// A card without balance offers nothing and the cashier pays in cash; the card can be taken off
// the sale; a return with the card goes through the card dialog and checkout by Enter alone.
TEST_P(SaleScreenTest, AnOverdrawnCardPaysNothingComesOffTheSaleAndAReturnGoesByEnter)
{
    storedValueCard(QStringLiteral("V8"), -50);
    KeyCashier k;
    open();
    typeScan(QStringLiteral("B"));
    k.on(QStringLiteral("frmSelectCards"), takeCard(QStringLiteral("V8")));
    press(Qt::Key_F4);
    QString opened;
    k.on(QStringLiteral("frmCardPay"), [&](QWidget *w) {
        auto *card = static_cast<TfrmCardPay *>(w);
        opened = card->suiEdtCardPay->text().trimmed() + u'/' + card->suiEdtCash->text().trimmed();
        // What is no number is refused as typed.
        QTest::keyClicks(KeyCashier::fieldOf(w), QStringLiteral("1e20"));
        QTest::keyClick(KeyCashier::fieldOf(w), Qt::Key_Return);
        QTest::keyClicks(KeyCashier::fieldOf(w), QStringLiteral("0"));
        enters(3)(w);
    });
    k.on(QStringLiteral("“本次支付”的值“1e20”不是有效的数字！"), KeyCashier::enterAndBack());
    k.on(QStringLiteral("frmQTXSPay"), KeyCashier::press(Qt::Key_F12));
    press(Qt::Key_F12);
    EXPECT_EQ(opened, QStringLiteral("0.00/100.00"));
    ASSERT_EQ(serverSales(), 1) << k.shown.join(u'|').toStdString();
    Dataset paid = server().query(QStringLiteral("SELECT CardCode, CardAmount, CashAmount FROM QTSaleOrder"));
    EXPECT_EQ(paid.text(QStringLiteral("CardCode")), QStringLiteral("V8"));
    EXPECT_DOUBLE_EQ(paid.toDouble(QStringLiteral("CardAmount")), 0);
    EXPECT_DOUBLE_EQ(paid.toDouble(QStringLiteral("CashAmount")), 100);

    // The card taken off: the sale goes to checkout without it.
    typeScan(QStringLiteral("B"));
    k.on(QStringLiteral("frmSelectCards"), takeCard(QStringLiteral("V8")));
    press(Qt::Key_F4);
    ASSERT_EQ(screen->lblCardCode->text(), QStringLiteral("V8"));
    k.on(QStringLiteral("frmSelectCards"), KeyCashier::press(Qt::Key_F3));
    press(Qt::Key_F4);
    EXPECT_TRUE(screen->lblCardCode->text().isEmpty());
    EXPECT_EQ(CurrentSale().intCardKind, 0);
    k.on(QStringLiteral("frmQTXSPay"), KeyCashier::type(QStringLiteral("100"), Qt::Key_F12));
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 2) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE COALESCE(CardCode,'')=''")).toInt(), 1);

    // A return with the card: nothing back onto the card, the cash out, Enter all the way.
    typeScan(QStringLiteral("B"));
    press(Qt::Key_T, Qt::ControlModifier);
    k.on(QStringLiteral("frmSelectCards"), takeCard(QStringLiteral("V8")));
    press(Qt::Key_F4);
    k.on(QStringLiteral("frmCardPay"), [&](QWidget *w) {
        auto *card = static_cast<TfrmCardPay *>(w);
        opened = card->suiEdtCardPay->text().trimmed() + u'/' + card->suiEdtCash->text().trimmed();
        enters(3)(w);
    });
    k.on(QStringLiteral("frmQTXSPay"), enters(2));
    press(Qt::Key_F12);
    EXPECT_EQ(opened, QStringLiteral("0.00/-100.00"));
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    ASSERT_EQ(serverSales(), 3) << k.shown.join(u'|').toStdString();
    paid = server().query(QStringLiteral("SELECT CardAmount, CashAmount FROM QTSaleOrder WHERE Amount<0"));
    EXPECT_DOUBLE_EQ(paid.toDouble(QStringLiteral("CardAmount")), 0);
    EXPECT_DOUBLE_EQ(paid.toDouble(QStringLiteral("CashAmount")), -100);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='V8'")).toDouble(), -50);
}

// A sale of 69 paid 50 from a stored-value card and 19 in cash, returned: the card dialog opens
// with what goes back onto the card and the cash paid out, checkout says so, and those are the
// figures saved. The drawer opens only where cash moves: a sale and its return wholly on the card
// leave it shut.
TEST_P(SaleScreenTest, AReturnShowsWhatGoesBackOntoTheCardAndTheDrawerOpensOnlyForCash)
{
    storedValueCard(QStringLiteral("V5"), 200);
    addGoods(QStringLiteral("S69"), 69);
    addGoods(QStringLiteral("S50"), 50);
    // The drawer hangs on the printer, whose device is a file here: each kick writes it.
    const QString kicks = home + QStringLiteral("/drawer.bin");
    hardware({{"HavePrinter", "Y"}, {"PrintModel", "0"}, {"PrintPort", "LPT1"}, {"Ports/LPT1", kicks}, {"HaveCashBox", "Y"}, {"CashBoxPort", "0"},
              {"CashBoxCommand", "27+112+0+50+250"}});
    const auto drawerOpened = [&] {
        const bool opened = QFile::exists(kicks);
        QFile::remove(kicks);
        return opened;
    };
    Options().BackFlag = true;
    KeyCashier k;
    open();
    QString cardWindow, checkout;
    // What the card dialog opens with, then Enter through it.
    const auto cardDialog = [&](QWidget *w) {
        auto *card = static_cast<TfrmCardPay *>(w);
        cardWindow = card->suiEdtCardPay->text().trimmed() + u'/' + card->suiEdtCash->text().trimmed()
                     + (card->suiEdtCardPay->isReadOnly() ? QStringLiteral(" fixed") : QString());
        enters(3)(w);
    };
    // What checkout shows; no receipt (the printer's device is the drawer's file), then F12.
    const auto checkoutShown = [&](QWidget *w) {
        auto *pay = static_cast<TfrmQTXSPay *>(w);
        checkout = pay->suiEdtAmount->text().trimmed() + u'/' + pay->suiEdtReciveAmount->text().trimmed() + u'/'
                   + pay->suiEdtBackAmount->text().trimmed() + u' ' + pay->lblCardPart->text();
        QTest::keyClick(KeyCashier::focus(), Qt::Key_F9);
        QTest::keyClick(KeyCashier::focus(), Qt::Key_F12);
    };
    const auto saved = [&](const QString &number) {
        return server().query(QStringLiteral("SELECT CardAmount, CashAmount FROM QTSaleOrder WHERE OrderNo=?"), Params{number});
    };
    const auto balance = [&] { return server().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='V5'")).toDouble(); };

    // 69: 50 from the card, 19 in cash.
    typeScan(QStringLiteral("S69"));
    k.on(QStringLiteral("frmSelectCards"), takeCard(QStringLiteral("V5")));
    press(Qt::Key_F4);
    k.on(QStringLiteral("frmCardPay"), [&](QWidget *w) {
        QTest::keyClicks(KeyCashier::focus(), QStringLiteral("50"));
        enters(3)(w);
    });
    k.on(QStringLiteral("frmQTXSPay"), checkoutShown);
    QString number = orderNo();
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 1) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(checkout, QStringLiteral("69.00/69.00/0.00 储值卡付：50.00  现金：19.00"));
    Dataset row = saved(number);
    EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("CardAmount")), 50);
    EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("CashAmount")), 19);
    EXPECT_DOUBLE_EQ(balance(), 150);
    EXPECT_TRUE(drawerOpened());

    // Its return, picked from the sale: 50 back onto the card, 19 paid out, as shown.
    k.on(QStringLiteral("frmQTback"), KeyCashier::press(Qt::Key_Return));
    press(Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(lines().rowCount(), 1) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(screen->lblCardCode->text(), QStringLiteral("V5"));
    k.on(QStringLiteral("frmCardPay"), cardDialog);
    k.on(QStringLiteral("frmQTXSPay"), checkoutShown);
    number = orderNo();
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 2) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(cardWindow, QStringLiteral("-50.00/-19.00 fixed"));
    EXPECT_EQ(checkout, QStringLiteral("-69.00/-69.00/0.00 退回储值卡：50.00  退现金：19.00"));
    row = saved(number);
    EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("CardAmount")), -50);
    EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("CashAmount")), -19);
    EXPECT_DOUBLE_EQ(balance(), 200);
    EXPECT_TRUE(drawerOpened());

    // 50 wholly from the card, and its return wholly onto it: no cash, the drawer stays shut.
    typeScan(QStringLiteral("S50"));
    k.on(QStringLiteral("frmSelectCards"), takeCard(QStringLiteral("V5")));
    press(Qt::Key_F4);
    k.on(QStringLiteral("frmCardPay"), cardDialog);
    k.on(QStringLiteral("frmQTXSPay"), checkoutShown);
    const QString wholly = orderNo();
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 3) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(cardWindow, QStringLiteral("50.00/0.00"));
    EXPECT_EQ(checkout, QStringLiteral("50.00/50.00/0.00 储值卡付：50.00  现金：0.00"));
    EXPECT_FALSE(drawerOpened());
    k.on(QStringLiteral("frmQTback"), [&](QWidget *w) {
        auto *back = static_cast<TfrmQTback *>(w);
        QTest::keyClicks(back->edtORder, wholly);
        ASSERT_TRUE(back->btnQuery->isVisible() && back->btnQuery->isEnabled());
        back->btnQuery->setFocus();
        QTest::keyClick(back->btnQuery, Qt::Key_Space);
        back->dbgrid->view()->setFocus();
        QTest::keyClick(back->dbgrid->view(), Qt::Key_Return);
    });
    press(Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(lines().rowCount(), 1) << k.shown.join(u'|').toStdString();
    k.on(QStringLiteral("frmCardPay"), cardDialog);
    k.on(QStringLiteral("frmQTXSPay"), checkoutShown);
    number = orderNo();
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 4) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(cardWindow, QStringLiteral("-50.00/0.00 fixed"));
    EXPECT_EQ(checkout, QStringLiteral("-50.00/-50.00/0.00 退回储值卡：50.00  退现金：0.00"));
    row = saved(number);
    EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("CardAmount")), -50);
    EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("CashAmount")), 0);
    EXPECT_DOUBLE_EQ(balance(), 200);
    EXPECT_FALSE(drawerOpened());
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
}

// A card sale's change as the checkout shows it is the change saved and printed: card 50 and 70
// handed against 69 is 1 back in cash, which opens the drawer. A sale wholly on the card takes no
// typed tendered amount (nor the cash typed in the card window): nothing back, the drawer shut.
TEST_P(SaleScreenTest, ACardSalesChangeIsShownSavedAndPrintedAsOneAndOnlyCashOpensTheDrawer)
{
    storedValueCard(QStringLiteral("V5"), 500);
    addGoods(QStringLiteral("S69"), 69);
    addGoods(QStringLiteral("S138"), 138);
    // The receipt printer, which carries the drawer, on a line the test reads.
    PtyPair printer;
    ASSERT_TRUE(printer.ok()) << "pseudo-terminal";
    hardware({{"HavePrinter", "Y"}, {"PrintModel", "0"}, {"PaperType", "0"}, {"PrintPort", "LPT1"}, {"Ports/LPT1", printer.device()},
              {"HaveCashBox", "Y"}, {"CashBoxPort", "0"}, {"CashBoxCommand", "27+112+0+50+250"}});
    const QByteArray kick = QByteArray::fromHex("1B700032FA");
    KeyCashier k;
    open();
    QString checkout;
    // What the checkout shows; the cashier then types 200 as handed over and confirms.
    const auto checkoutShown = [&](QWidget *w) {
        auto *pay = static_cast<TfrmQTXSPay *>(w);
        const auto figures = [pay] {
            return pay->suiEdtAmount->text().trimmed() + u'/' + pay->suiEdtReciveAmount->text().trimmed() + u'/'
                   + pay->suiEdtBackAmount->text().trimmed();
        };
        checkout = figures() + u' ' + pay->lblCardPart->text();
        QTest::keyClicks(KeyCashier::fieldOf(w), QStringLiteral("200"));
        checkout += u' ' + figures();
        QTest::keyClick(KeyCashier::fieldOf(w), Qt::Key_F12);
    };
    const auto saved = [&](const QString &number) {
        const Dataset row = server().query(QStringLiteral("SELECT RealAmount, CardAmount, CashAmount, BackAmount FROM QTSaleOrder WHERE OrderNo=?"),
                                           Params{number});
        QStringList out;
        for (const char *f : {"RealAmount", "CardAmount", "CashAmount", "BackAmount"})
            out << numberToText(row.toDouble(QString::fromLatin1(f)));
        return out.join(u'/');
    };
    struct Printed {
        QString receipt;
        bool drawer = false;
    };
    const auto printed = [&] {
        const QByteArray bytes = printer.read(1);
        return Printed{QStringDecoder("GB18030").decode(bytes), bytes.contains(kick)};
    };
    const auto lastSale = [&] {
        return screen->lblPRealAmount->text() + u'/' + screen->lblPClientAmount->text() + u'/' + screen->lblPChangeAmount->text();
    };

    // 69: 50 from the card and 20 handed over in the card window.
    typeScan(QStringLiteral("S69"));
    k.on(QStringLiteral("frmSelectCards"), takeCard(QStringLiteral("V5")));
    press(Qt::Key_F4);
    k.on(QStringLiteral("frmCardPay"), [](QWidget *w) {
        auto *card = static_cast<TfrmCardPay *>(w);
        QTest::keyClicks(KeyCashier::focusIn(card->suiEdtCardPay), QStringLiteral("50"));
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
        QTest::keyClicks(KeyCashier::focusIn(card->suiEdtCash), QStringLiteral("20"));
        enters(2)(w);
    });
    k.on(QStringLiteral("frmQTXSPay"), [&](QWidget *w) {
        auto *pay = static_cast<TfrmQTXSPay *>(w);
        checkout = pay->suiEdtAmount->text().trimmed() + u'/' + pay->suiEdtReciveAmount->text().trimmed() + u'/'
                   + pay->suiEdtBackAmount->text().trimmed() + u' ' + pay->lblCardPart->text();
        QTest::keyClick(KeyCashier::fieldOf(w), Qt::Key_F12);
    });
    QString number = orderNo();
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 1) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(checkout, QStringLiteral("69.00/70.00/1.00 储值卡付：50.00  现金：19.00"));
    EXPECT_EQ(saved(number), QStringLiteral("69/50/19/1"));
    Printed out = printed();
    EXPECT_TRUE(out.receipt.contains(QStringLiteral("客付额：70  找零额：1"))) << out.receipt.toStdString();
    EXPECT_TRUE(out.receipt.contains(QStringLiteral("现金额：19  卡付额：50"))) << out.receipt.toStdString();
    EXPECT_TRUE(out.drawer);
    EXPECT_EQ(lastSale(), QStringLiteral("69.00/70.00/1.00"));

    // 138 wholly from the card, with 20 typed into the card window's cash: no cash is owed, so
    // the checkout shows the card's part as tendered and takes no 200 typed.
    typeScan(QStringLiteral("S138"));
    k.on(QStringLiteral("frmSelectCards"), takeCard(QStringLiteral("V5")));
    press(Qt::Key_F4);
    k.on(QStringLiteral("frmCardPay"), [](QWidget *w) {
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
        QTest::keyClicks(KeyCashier::focus(), QStringLiteral("20"));
        enters(2)(w);
    });
    k.on(QStringLiteral("frmQTXSPay"), checkoutShown);
    number = orderNo();
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 2) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(checkout, QStringLiteral("138.00/138.00/0.00 储值卡付：138.00  现金：0.00 138.00/138.00/0.00"));
    EXPECT_EQ(saved(number), QStringLiteral("138/138/0/0"));
    out = printed();
    EXPECT_TRUE(out.receipt.contains(QStringLiteral("客付额：138  找零额：0"))) << out.receipt.toStdString();
    EXPECT_FALSE(out.drawer);
    EXPECT_EQ(lastSale(), QStringLiteral("138.00/138.00/0.00"));
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='V5'")).toDouble(), 312);
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
}

// Esc in the card window leaves the sale as it was before the window opened, whatever card it
// looked up meanwhile. A card payment short of the sale goes on to checkout, which takes the rest
// in cash as the cashier types it.
TEST_P(SaleScreenTest, EscInTheCardWindowKeepsTheSaleAndAShortCardPaymentTakesTheRestInCash)
{
    storedValueCard(QStringLiteral("V5"), 200);
    addCard(QStringLiteral("M1"), QStringLiteral("固定折扣"), 90);
    addGoods(QStringLiteral("S69"), 69);
    KeyCashier k;
    open();
    typeScan(QStringLiteral("S69"));
    ASSERT_EQ(lines().rowCount(), 1);
    const auto lookUpThenEsc = [](const QString &code) {
        return [code](QWidget *) {
            QTest::keyClicks(KeyCashier::focus(), code);
            QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
            QTest::keyClick(KeyCashier::focus(), Qt::Key_Escape);
        };
    };
    const auto saleShows = [&] {
        const SaleValues &sv = CurrentSale();
        return screen->lblCardCode->text() + u'/' + screen->lblPriceType->text() + u'/' + sv.strCardCode + u'/' + QString::number(sv.intCardKind)
               + u'/' + screen->sale.dtsMain.value(0, QStringLiteral("CardCode")).toString() + u'/' + numberToText(lineValue(0, "Amount"));
    };
    // No card before: none after.
    k.on(QStringLiteral("frmSelectCards"), lookUpThenEsc(QStringLiteral("V5")));
    press(Qt::Key_F4);
    EXPECT_EQ(saleShows(), QStringLiteral("///0//69"));
    // A member card before: it, its price type and its discount after.
    k.on(QStringLiteral("frmSelectCards"), takeCard(QStringLiteral("M1")));
    press(Qt::Key_F4);
    const QString member = QStringLiteral("M1/固定折扣/M1/1/M1/62.1");
    ASSERT_EQ(saleShows(), member);
    k.on(QStringLiteral("frmSelectCards"), lookUpThenEsc(QStringLiteral("V5")));
    press(Qt::Key_F4);
    EXPECT_EQ(saleShows(), member);
    EXPECT_DOUBLE_EQ(CurrentSale().fltCardDiscount, 90);

    // The stored-value card instead, paying 50 and 0 in cash against 69.
    k.on(QStringLiteral("frmSelectCards"), KeyCashier::press(Qt::Key_F3));
    press(Qt::Key_F4);
    k.on(QStringLiteral("frmSelectCards"), takeCard(QStringLiteral("V5")));
    press(Qt::Key_F4);
    ASSERT_EQ(saleShows(), QStringLiteral("V5/固定折扣/V5/2/V5/69"));
    // The cashier types once the card window's own field has the keyboard.
    k.on(QStringLiteral("frmCardPay"), [](QWidget *w) {
        auto *card = static_cast<TfrmCardPay *>(w);
        QTest::keyClicks(KeyCashier::focusIn(card->suiEdtCardPay), QStringLiteral("50"));
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
        QTest::keyClicks(KeyCashier::focusIn(card->suiEdtCash), QStringLiteral("0"));
        for (int i = 0; i < 2 && w->isVisible(); ++i)
            QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
    });
    // Checkout shows the shortfall; confirming refuses it, and the cash typed then is taken at once.
    QString shown;
    k.on(QStringLiteral("frmQTXSPay"), [&](QWidget *w) {
        auto *pay = static_cast<TfrmQTXSPay *>(w);
        shown = pay->suiEdtReciveAmount->text().trimmed() + u'/' + pay->suiEdtBackAmount->text().trimmed() + u' ' + pay->lblCardPart->text();
        QTest::keyClick(KeyCashier::fieldOf(w), Qt::Key_F12);
        QTest::keyClicks(KeyCashier::fieldOf(w), QStringLiteral("70"));
        shown += u' ' + pay->suiEdtBackAmount->text().trimmed();
        QTest::keyClick(KeyCashier::fieldOf(w), Qt::Key_F12);
    });
    k.on(QStringLiteral("实收款不能小于应收款"), KeyCashier::enterAndBack());
    const QString number = orderNo();
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 1) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(shown, QStringLiteral("50.00/-19.00 储值卡付：50.00  现金：19.00 1.00"));
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    const Dataset row = server().query(QStringLiteral("SELECT CardAmount, CashAmount FROM QTSaleOrder WHERE OrderNo=?"), Params{number});
    EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("CardAmount")), 50);
    EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("CashAmount")), 19);
    EXPECT_EQ(screen->lblPChangeAmount->text(), QStringLiteral("1.00"));
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='V5'")).toDouble(), 150);
}

// A receipt printer that never answers (a pipe nobody reads, a line held by flow control): the
// sale is saved, the cashier told once, and the till back for the next sale. Should it wait past
// ten times the limit, the printer answers after all and the case fails. When the printer also
// carries the drawer, the drawer's kick waits out the limit and the receipt after it does not try
// that printer again: the printer answers from the moment the cashier is told, so a second try
// would reach it. The next sale tries the printer anew and prints there.
TEST_P(SaleScreenTest, APrinterThatNeverAnswersLeavesTheSaleSavedAndTheTillFreeAfterOneWait)
{
    hardware({{"PortTimeOut", "1"}, {"HavePrinter", "Y"}, {"PrintModel", "0"}, {"PaperType", "0"}, {"PrintPort", "LPT1"},
              {"CashBoxPort", "0"}, {"CashBoxCommand", "27+112+0+50+250"}});
    const int limit = PortTimeOutMs();
    ASSERT_EQ(limit, 1000);
    const QByteArray kick = QByteArray::fromHex("1B700032FA0D0A");
    KeyCashier k;
    open();
    int sales = 0;
    for (const bool drawer : {false, true}) {
        hardware({{"HaveCashBox", drawer ? "Y" : "N"}});
        for (const SilentDevice::Kind kind : {SilentDevice::UnreadPipe, SilentDevice::HeldLine}) {
            SCOPED_TRACE(std::string(SilentDevice::name(kind)) + (drawer ? " carrying the drawer" : ""));
            SilentDevice printer(kind, 10 * limit);
            ASSERT_TRUE(printer.ok());
            hardware({{"Ports/LPT1", printer.device()}});
            typeScan(QStringLiteral("B"));
            ASSERT_EQ(lines().rowCount(), 1);
            const QString number = orderNo();
            const QString told = (drawer ? QStringLiteral("打开钱箱失败！原因：") : QStringLiteral("打印小票失败！原因：")) + printer.device()
                                 + QStringLiteral(" 在1秒内没有应答");
            k.shown.clear();
            k.on(QStringLiteral("frmQTXSPay"), KeyCashier::type(QStringLiteral("100"), Qt::Key_F12));
            k.on(told, [&printer](QWidget *) {
                printer.answer();
                QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
            });
            QElapsedTimer took;
            took.start();
            press(Qt::Key_F12);
            const qint64 ms = took.elapsed();
            EXPECT_FALSE(printer.rescued());
            EXPECT_LT(ms, 10 * limit);
            EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
            EXPECT_EQ(k.shown, (QStringList{QStringLiteral("frmQTXSPay"), told}));
            EXPECT_EQ(printer.arrived().toHex(' ').toStdString(), "");
            EXPECT_EQ(serverSales(), ++sales);
            EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE OrderNo=?"), Params{number}).toInt(), 1);
            EXPECT_NE(orderNo(), number);
            EXPECT_TRUE(lines().isEmpty());

            // Back again: the next sale kicks the drawer and prints its receipt there.
            typeScan(QStringLiteral("B"));
            k.shown.clear();
            k.on(QStringLiteral("frmQTXSPay"), KeyCashier::type(QStringLiteral("100"), Qt::Key_F12));
            press(Qt::Key_F12);
            EXPECT_EQ(k.shown, QStringList{QStringLiteral("frmQTXSPay")});
            EXPECT_EQ(serverSales(), ++sales);
            const QByteArray bytes = printer.arrived();
            EXPECT_EQ(bytes.startsWith(kick), drawer) << bytes.toHex(' ').toStdString();
            EXPECT_TRUE(QString(QStringDecoder("GB18030").decode(bytes)).contains(QStringLiteral("货B"))) << bytes.toHex(' ').toStdString();
        }
    }
}

// Every number the sale screen takes is checked where it is typed, naming its field: the pad
// stays (Esc leaves it) and nothing changes.
TEST_P(SaleScreenTest, EveryNumberIsRefusedAtTheKeyNamingItsField)
{
    storedValueCard(QStringLiteral("V9"), 80);
    KeyCashier k;
    open();
    QTest::keyClicks(screen->suiEdtGoods, QStringLiteral("B"));
    press(Qt::Key_Return);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *typed;
        const char *refusal;
    } steps[] = {
        {Qt::Key_F6, Qt::NoModifier, "99999999999", "“数量”的值“99999999999”超出了范围，不能超过99999999！"},
        {Qt::Key_F6, Qt::NoModifier, "1e20", "“数量”的值“1e20”不是有效的数字！"},
        {Qt::Key_F7, Qt::NoModifier, "-1", "“售价”的值“-1”不能小于0！"},
        {Qt::Key_F8, Qt::NoModifier, "0", "“折扣”的值“0”必须大于0！"},
        {Qt::Key_F3, Qt::NoModifier, "101", "“整单折”的值“101”不能大于100！"},
        {Qt::Key_Q, Qt::ControlModifier, "-5", "“取款金额”的值“-5”不能小于0！"},
    };
    for (const auto &step : steps) {
        k.on(QStringLiteral("frmRootInput"), KeyCashier::type(QString::fromLatin1(step.typed)));
        k.on(QString::fromUtf8(step.refusal), KeyCashier::enterAndBack());
        k.on(QStringLiteral("frmRootInput"), KeyCashier::press(Qt::Key_Escape));
        press(step.key, step.mods);
        EXPECT_FALSE(k.pendingSteps()) << step.typed << ": " << k.shown.join(u'|').toStdString();
    }
    EXPECT_DOUBLE_EQ(lineValue(0, "Quantity"), 1);
    EXPECT_DOUBLE_EQ(lineValue(0, "Price"), 100);
    EXPECT_DOUBLE_EQ(lineValue(0, "Discount"), 100);
    EXPECT_EQ(screen->lblAmount->text(), QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(local().scalar(QStringLiteral("SELECT COALESCE(SUM(GetAmount),0) FROM QTOnOverOrder")).toDouble(), 0);

    // A top-up of the card's window: both boxes checked, the second named by its own label.
    const int topUpsBefore = server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount")).toInt();
    k.on(QStringLiteral("frmSelectCards"), [](QWidget *w) {
        QTest::keyClicks(KeyCashier::fieldOf(w), QStringLiteral("V9"));
        QTest::keyClick(KeyCashier::fieldOf(w), Qt::Key_Return);
        QTest::keyClick(KeyCashier::fieldOf(w), Qt::Key_F5);
        QTest::keyClick(KeyCashier::fieldOf(w), Qt::Key_Escape);
    });
    k.on(QStringLiteral("frmRootInput"), [](QWidget *) {
        QTest::keyClicks(KeyCashier::focus(), QStringLiteral("100"));
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Tab);
        QTest::keyClicks(KeyCashier::focus(), QStringLiteral("2O"));
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
    });
    k.on(QStringLiteral("“赠送金额”的值“2O”不是有效的数字！"), KeyCashier::enterAndBack());
    k.on(QStringLiteral("frmRootInput"), KeyCashier::press(Qt::Key_Escape));
    press(Qt::Key_F4);
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='V9'")).toDouble(), 80);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount")).toInt(), topUpsBefore);

    // The stored-value card's part: below zero it is refused at its Enter, naming its box, which
    // keeps the keyboard; nothing is paid.
    k.on(QStringLiteral("frmSelectCards"), takeCard(QStringLiteral("V9")));
    press(Qt::Key_F4);
    ASSERT_EQ(CurrentSale().intCardKind, 2) << k.shown.join(u'|').toStdString();
    QPointer<TfrmCardPay> cardPay;
    k.on(QStringLiteral("frmCardPay"), [&](QWidget *w) {
        cardPay = static_cast<TfrmCardPay *>(w);
        EXPECT_EQ(QApplication::focusWidget(), cardPay->suiEdtCardPay);
        QTest::keyClicks(KeyCashier::focus(), QStringLiteral("-5"));
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
        tavro::test::waitUntil([&] { return QApplication::focusWidget() == cardPay->suiEdtCardPay; });
        EXPECT_EQ(cardPay->suiEdtCash->text().trimmed(), QStringLiteral("20.00"));   // untouched
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Escape);
    });
    k.on(QStringLiteral("“本次支付”的值“-5”不能小于0！"), KeyCashier::enterAndBack());
    press(Qt::Key_F12);
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(serverSales(), 0);

    // The amount received: refused at the key that makes it no number.
    k.on(QStringLiteral("frmSelectCards"), KeyCashier::press(Qt::Key_F3));
    press(Qt::Key_F4);
    k.on(QStringLiteral("frmQTXSPay"), [](QWidget *w) {
        QTest::keyClicks(KeyCashier::fieldOf(w), QStringLiteral("1e"));
        EXPECT_TRUE(static_cast<TfrmQTXSPay *>(w)->suiEdtReciveAmount->text().isEmpty());
        QTest::keyClick(KeyCashier::fieldOf(w), Qt::Key_Escape);
    });
    k.on(QStringLiteral("“实收金额”的值“1e”不是有效的数字！"), KeyCashier::enterAndBack());
    press(Qt::Key_F12);
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(serverSales(), 0);
}

TEST_P(SaleScreenTest, CardPointsBuyGiftsAndAStoredValueCardIsToppedUp)
{
    addCard(QStringLiteral("P1"), QStringLiteral("积分兑换礼品"), 0, 100);
    addGoods(QStringLiteral("GIFT"), 60, {{QStringLiteral("IsGift"), 1}});
    RecordingScope boxes;
    Desk desk;
    open();
    scan(QStringLiteral("B"));
    // A points-for-gift card offers its gift at once.
    desk.on(QStringLiteral("frmSelectCards"), answer<TfrmSelectCards>([](TfrmSelectCards *cards) {
                QTest::keyClicks(cards->suiEdtCardCode, QStringLiteral("P1"));
                QTest::keyClick(cards->suiEdtCardCode, Qt::Key_Return);
                EXPECT_FALSE(cards->suibtAddAmount->isVisible());   // a member card has no stored value
                QTest::keyClick(cards, Qt::Key_F12);
            }));
    desk.on(QStringLiteral("frmSelectGoods"), [](QDialog *d) { QTest::keyClick(d, Qt::Key_Return); });
    press(Qt::Key_F4);
    ASSERT_EQ(lines().rowCount(), 2);
    EXPECT_EQ(lines().value(1, QStringLiteral("Memo")).toString(), QStringLiteral("【礼品】"));
    EXPECT_DOUBLE_EQ(lineValue(1, "Amount"), 0);
    EXPECT_DOUBLE_EQ(CurrentSale().fltGiftPointsUsed, 60);
    // 40 points left: a second gift of 60 is refused.
    desk.on(QStringLiteral("frmSelectGoods"), [](QDialog *d) { QTest::keyClick(d, Qt::Key_Return); });
    press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("积分点不够！")});
    EXPECT_EQ(lines().rowCount(), 2);
    // Saving books the points: 100 earned by the sale at one a yuan, 60 spent on the gift.
    desk.on(QStringLiteral("frmQTXSPay"), payCash(QStringLiteral("100")));
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 1);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT PointTotal FROM QTCards WHERE CardsCode='P1'")).toDouble(), 140);

    // Top-up of 100 with a bonus of 20 on a stored-value card showing 50.
    addCard(QStringLiteral("S1"), QStringLiteral("固定折扣"), 0, 0, 50);
    server().exec(QStringLiteral("UPDATE QTCards SET CardType='储值卡' WHERE CardsCode='S1'"));
    addCard(QStringLiteral("S1"), QStringLiteral("固定折扣"), 0, 0, 50, &local());
    desk.on(QStringLiteral("frmSelectCards"), answer<TfrmSelectCards>([](TfrmSelectCards *cards) {
                QTest::keyClicks(cards->suiEdtCardCode, QStringLiteral("S1"));
                QTest::keyClick(cards->suiEdtCardCode, Qt::Key_Return);
                EXPECT_TRUE(cards->suibtAddAmount->isVisible());
                QTest::keyClick(cards, Qt::Key_F5);
                EXPECT_EQ(cards->lblAmount2->text(), QStringLiteral("170"));
                cards->suibtCancel->click();
            }));
    desk.on(QStringLiteral("frmRootInput"), [](QDialog *d) {
        auto *pad = static_cast<TfrmRootInput *>(d);
        EXPECT_TRUE(pad->suiEdtInput2->isVisible());
        pad->suiEdtInput->setText(QStringLiteral("100"));
        pad->suiEdtInput2->setText(QStringLiteral("20"));
        pad->btnOK->click();
    });
    press(Qt::Key_F4);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='S1'")).toDouble(), 170);
    EXPECT_DOUBLE_EQ(local().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='S1'")).toDouble(), 170);
    const Dataset row = server().query(QStringLiteral("SELECT * FROM QTAddCardAmount WHERE CardsCode='S1' AND AddCardNo<>'TS1'"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("EndAmount")), 50);
    EXPECT_DOUBLE_EQ(row.toDouble(QStringLiteral("Amount")), 120);
    // Cancel leaves the sale as it was before the window (the top-up stays booked), and the
    // top-up needs its right.
    EXPECT_TRUE(screen->lblCardCode->text().isEmpty());
    EXPECT_TRUE(CurrentSale().strCardCode.isEmpty());
    revoke(RightTopUp);
    boxes.clear();
    desk.on(QStringLiteral("frmSelectCards"), answer<TfrmSelectCards>([](TfrmSelectCards *cards) {
                QTest::keyClicks(cards->suiEdtCardCode, QStringLiteral("S1"));
                QTest::keyClick(cards->suiEdtCardCode, Qt::Key_Return);
                QTest::keyClick(cards, Qt::Key_F5);
            }));
    press(Qt::Key_F4);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("对不起，您没有储值卡冲值的权限！")});
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount WHERE AddCardNo<>'TS1'")).toInt(), 1);
}

// The card window reads a card's points at two places; an adjustment starts from the card's own
// figure, so taking the whole points shown leaves nothing, read as 0.
TEST_P(SaleScreenTest, TheCardWindowReadsPointsAtTwoPlaces)
{
    const double held = 72518.9999999998;
    for (Connection *side : {&server(), &local()})
        addCard(QStringLiteral("M3"), QStringLiteral("累计积分折扣"), 100, held, 0, side);
    RecordingScope boxes;
    Desk desk;
    open();
    desk.on(QStringLiteral("frmSelectCards"), answer<TfrmSelectCards>([&](TfrmSelectCards *cards) {
                QTest::keyClicks(KeyCashier::focusIn(cards->suiEdtCardCode), QStringLiteral("M3"));
                QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
                EXPECT_EQ(cards->lblPointCount2->text(), QStringLiteral("72519"));
                QTest::keyClick(KeyCashier::focus(), Qt::Key_F4);
                EXPECT_EQ(cards->lblPointCount2->text(), QStringLiteral("0"));
                cards->suibtCancel->click();
            }));
    desk.on(QStringLiteral("frmRootInput"), [](QDialog *d) {
        auto *pad = static_cast<TfrmRootInput *>(d);
        QTest::keyClicks(KeyCashier::focusIn(pad->suiEdtInput), QStringLiteral("-72519"));
        QTest::mouseClick(pad->btnOK, Qt::LeftButton);
    });
    press(Qt::Key_F4);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT EndPoint FROM QTAddCardPoint WHERE CardsCode='M3'")).toDouble(), held);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT PointTotal FROM QTCards WHERE CardsCode='M3'")).toDouble(), held - 72519);
}

TEST_P(SaleScreenTest, PointsAreAdjustedFromTheCardWindowWithTheirRight)
{
    addCard(QStringLiteral("M2"), QStringLiteral("会员价消费"), 100, 100);
    addCard(QStringLiteral("M2"), QStringLiteral("会员价消费"), 100, 100, 0, &local());
    addCard(QStringLiteral("G2"), QStringLiteral("积分兑换礼品"), 100, 10);
    RecordingScope boxes;
    Desk desk;
    open();
    const auto enterCard = [](TfrmSelectCards *cards, const QString &code) {
        QTest::keyClicks(cards->suiEdtCardCode, code);
        QTest::keyClick(cards->suiEdtCardCode, Qt::Key_Return);
    };
    // Taking 30 of 100 points: the window shows 70, the card holds 70 on the server and here.
    desk.on(QStringLiteral("frmSelectCards"), answer<TfrmSelectCards>([&](TfrmSelectCards *cards) {
                enterCard(cards, QStringLiteral("M2"));
                EXPECT_TRUE(cards->suibtADDPoint->isVisible());
                QTest::keyClick(cards, Qt::Key_F4);
                EXPECT_EQ(cards->lblPointCount2->text(), QStringLiteral("70"));
                cards->suibtCancel->click();
            }));
    desk.on(QStringLiteral("frmRootInput"), [](QDialog *d) {
        auto *pad = static_cast<TfrmRootInput *>(d);
        EXPECT_EQ(pad->windowTitle(), QStringLiteral("冲减积分"));
        EXPECT_EQ(pad->lblMsg->text(), QStringLiteral("积分"));
        pad->suiEdtInput->setText(QStringLiteral("-30"));
        pad->btnOK->click();
    });
    press(Qt::Key_F4);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT PointTotal FROM QTCards WHERE CardsCode='M2'")).toDouble(), 70);
    EXPECT_DOUBLE_EQ(local().scalar(QStringLiteral("SELECT PointTotal FROM QTCards WHERE CardsCode='M2'")).toDouble(), 70);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT Point FROM QTAddCardPoint WHERE CardsCode='M2'")).toDouble(), -30);

    // Without the right: a member card does not offer it; a points-for-gift card does, and the
    // command refuses.
    revoke(RightPoints);
    desk.on(QStringLiteral("frmSelectCards"), answer<TfrmSelectCards>([&](TfrmSelectCards *cards) {
                enterCard(cards, QStringLiteral("M2"));
                EXPECT_FALSE(cards->suibtADDPoint->isVisible());
                QTest::keyClick(cards->suiEdtCardCode, Qt::Key_F2);
                enterCard(cards, QStringLiteral("G2"));
                EXPECT_TRUE(cards->suibtADDPoint->isVisible());
                QTest::keyClick(cards, Qt::Key_F4);
                cards->suibtCancel->click();
            }));
    boxes.clear();
    press(Qt::Key_F4);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("对不起，您没有冲减积分的权限！")});
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTAddCardPoint")).toInt(), 1);
}

// Ctrl+L: gifts, vouchers or the choice between them, by the card's kind and the till's options.
TEST_P(SaleScreenTest, CtrlLExchangesPointsForAVoucherOrAGiftAsTheTillAllows)
{
    addCard(QStringLiteral("G3"), QStringLiteral("积分兑换礼品"), 100, 100);
    addCard(QStringLiteral("M3"), QStringLiteral("会员价消费"), 100, 100);
    addCard(QStringLiteral("Z3"), QStringLiteral("会员价消费"), 100, 0);
    addGoods(QStringLiteral("GIFT"), 60, {{QStringLiteral("IsGift"), 1}});
    const QDate today = GetServerTime().date();
    server().exec(QStringLiteral("INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, BeginDate, EndDate, IsBack) VALUES ('V30', 'V30', 30, ?, ?, '0')"),
                  Params{QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(0, 0))});
    RecordingScope boxes;
    Desk desk;
    open();
    const auto attach = [&](const QString &code) {
        desk.on(QStringLiteral("frmSelectCards"), answer<TfrmSelectCards>([code](TfrmSelectCards *cards) {
                    QTest::keyClicks(cards->suiEdtCardCode, code);
                    QTest::keyClick(cards->suiEdtCardCode, Qt::Key_Return);
                    QTest::keyClick(cards, Qt::Key_F12);
                }));
        desk.on(QStringLiteral("frmSelectGoods"), [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });   // no gift at once
        press(Qt::Key_F4);
        desk.steps.clear();
        desk.shown.clear();
        boxes.clear();
    };
    const auto voucherCode = [](const QString &code) {
        return answer<TfrmVoucherCode>([code](TfrmVoucherCode *v) {
            EXPECT_EQ(v->intFomrType, 2);
            QTest::keyClicks(v->suiEdtInput, code);
            v->suibtSave->click();
        });
    };
    const auto points = [&](const char *card) {
        return server().scalar(QStringLiteral("SELECT PointTotal FROM QTCards WHERE CardsCode=?"), Params{QString::fromLatin1(card)}).toDouble();
    };
    Options().pCanPointVoucher = true;

    // Both allowed: the choice asks; offline its voucher button refuses and the dialog stays.
    attach(QStringLiteral("G3"));
    Till().blnNetMode = false;
    desk.on(QStringLiteral("frmExchangeOptions"), answer<TfrmExchangeOptions>([](TfrmExchangeOptions *o) {
                o->btnVoucher->click();
                EXPECT_TRUE(o->isVisible());
                EXPECT_EQ(o->intEXChangeType, 0);
                o->btnCancel->click();
            }));
    press(Qt::Key_L, Qt::ControlModifier);
    Till().blnNetMode = true;
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("积分兑换现金劵必须在连网模式下进行！")});
    EXPECT_EQ(desk.shown, QStringList{QStringLiteral("frmExchangeOptions")});
    // Connected: a voucher of 30 for 30 of the 100 points.
    boxes.clear();
    desk.on(QStringLiteral("frmExchangeOptions"), answer<TfrmExchangeOptions>([](TfrmExchangeOptions *o) { o->btnVoucher->click(); }));
    desk.on(QStringLiteral("frmVoucherCode"), voucherCode(QStringLiteral("V30")));
    press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("兑换成功！")});
    EXPECT_DOUBLE_EQ(points("G3"), 70);
    EXPECT_DOUBLE_EQ(CurrentSale().fltCardPoints, 70);
    // The same voucher a second time is not found; the points stay.
    boxes.clear();
    desk.on(QStringLiteral("frmExchangeOptions"), answer<TfrmExchangeOptions>([](TfrmExchangeOptions *o) { o->btnVoucher->click(); }));
    desk.on(QStringLiteral("frmVoucherCode"), voucherCode(QStringLiteral("V30")));
    press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("没有找到该礼卷号或该号码已收回或已过期，请检查！")});
    EXPECT_DOUBLE_EQ(points("G3"), 70);
    // The gift button: a gift line for 60 of the 70 points.
    desk.on(QStringLiteral("frmExchangeOptions"), answer<TfrmExchangeOptions>([](TfrmExchangeOptions *o) { o->btnGift->click(); }));
    desk.on(QStringLiteral("frmSelectGoods"), [](QDialog *d) { QTest::keyClick(d, Qt::Key_Return); });
    press(Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(lines().rowCount(), 1);
    EXPECT_EQ(lines().value(0, QStringLiteral("Memo")).toString(), QStringLiteral("【礼品】"));

    // A member card and vouchers allowed: the voucher entry opens at once.
    screen->sale.NewSale();
    ClearCurrentSale();
    attach(QStringLiteral("M3"));
    desk.on(QStringLiteral("frmVoucherCode"), [](QDialog *d) { static_cast<TfrmVoucherCode *>(d)->close(); });
    press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(desk.shown, QStringList{QStringLiteral("frmVoucherCode")});
    EXPECT_DOUBLE_EQ(points("M3"), 100);
    // Neither allowed, or no points: nothing opens.
    Options().pCanPointVoucher = false;
    desk.shown.clear();
    press(Qt::Key_L, Qt::ControlModifier);
    attach(QStringLiteral("Z3"));
    Options().pCanPointVoucher = true;
    press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(desk.shown.isEmpty()) << desk.shown.join(u' ').toStdString();
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// Points are what the divisions give, by keys at the till: three sales of 10 at 3 a point make 10
// and six of 4 make a hair under 8, and Ctrl+L (积分兑换) gives the voucher those points make.
TEST_P(SaleScreenTest, SalesAtThreeAPointBuyTheVoucherTheirPointsMake)
{
    const struct {
        const char *card, *goods;
        double price;
        int sales;
        double voucher;
    } cases[] = {{"J1", "P10", 10, 3, 10}, {"J2", "P4", 4, 6, 8}};
    const QDate today = GetServerTime().date();
    for (const auto &c : cases) {
        addGoods(QLatin1String(c.goods), c.price);
        server().exec(QStringLiteral("INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, BeginDate, EndDate, IsBack) VALUES (?, ?, ?, ?, ?, '0')"),
                      Params{QLatin1String(c.card), QLatin1String(c.card), c.voucher, QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(0, 0))});
        for (Connection *side : {&server(), &local()})
            addCard(QLatin1String(c.card), QStringLiteral("会员价消费"), 100, 0, 0, side);
    }
    Options().PerJFAmount = 3;
    Options().pCanPointVoucher = true;
    open();
    for (const auto &c : cases) {
        const QString card = QLatin1String(c.card);
        SCOPED_TRACE(c.card);
        KeyCashier k;
        double points = 0;
        for (int i = 0; i < c.sales; ++i) {
            k.on(QStringLiteral("frmSelectCards"), takeCard(card));
            press(Qt::Key_F4);
            typeScan(QLatin1String(c.goods));
            k.on(QStringLiteral("frmQTXSPay"), KeyCashier::type(QStringLiteral("100"), Qt::Key_F12));
            press(Qt::Key_F12);
            points += c.price / 3;
        }
        const auto held = [&] { return server().scalar(QStringLiteral("SELECT PointTotal FROM QTCards WHERE CardsCode=?"), Params{card}).toDouble(); };
        EXPECT_EQ(held(), points);
        k.on(QStringLiteral("frmSelectCards"), takeCard(card));
        press(Qt::Key_F4);
        k.on(QStringLiteral("frmVoucherCode"), KeyCashier::type(card, Qt::Key_Return));
        k.on(QStringLiteral("兑换成功！"), KeyCashier::enterAndBack());
        press(Qt::Key_L, Qt::ControlModifier);
        EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
        QStringList expected;
        for (int i = 0; i < c.sales; ++i)
            expected << QStringLiteral("frmSelectCards") << QStringLiteral("frmQTXSPay");
        expected << QStringLiteral("frmSelectCards") << QStringLiteral("frmVoucherCode") << QStringLiteral("兑换成功！");
        EXPECT_EQ(k.shown, expected);
        EXPECT_EQ(held(), points - c.voucher);
        EXPECT_EQ(server().scalar(QStringLiteral("SELECT IsExChange FROM QTVoucher WHERE VoucherCode=?"), Params{card}).toInt(), 1);
        screen->sale.NewSale();
        ClearCurrentSale();
    }
}

TEST_P(SaleScreenTest, PickersForGoodsColourSizeAndTheSalesAssistant)
{
    server().exec(QStringLiteral("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('R1', 'R1', '红'), ('K1', 'K1', '黑')"));
    server().exec(QStringLiteral("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('Z1', 'Z1', 'XL')"));
    server().exec(QStringLiteral("INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('CG', 'R1'), ('CG', 'K1')"));
    server().exec(QStringLiteral("INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('SG', 'Z1')"));
    addGoods(QStringLiteral("T1"), 80, {{QStringLiteral("CSOptions"), 3}, {QStringLiteral("CGroupNo"), QStringLiteral("CG")},
                                        {QStringLiteral("SGroupNo"), QStringLiteral("SG")}, {QStringLiteral("GoodsName"), QStringLiteral("风衣甲")}});
    addGoods(QStringLiteral("T2"), 90, {{QStringLiteral("GoodsName"), QStringLiteral("风衣乙")}});
    server().exec(QStringLiteral("INSERT INTO JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, QTEmployeeFlag, StopFlag) VALUES "
                                 "('E1', 'e1', '导购甲', 1, 0), ('E2', 'e2', '停用', 1, 1)"));
    Options().HasGuid = true;
    RecordingScope boxes;
    Desk desk;
    open();
    // Without an assistant nothing is rung up, and the goods box keeps its text.
    scan(QStringLiteral("T2"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("请选择导购员!")});
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(screen->suiEdtGoods->text(), QStringLiteral("T2"));
    // F2: a stopped assistant is refused, then the right one is taken.
    boxes.clear();
    desk.on(QStringLiteral("frmSelectEmployee"), answer<TfrmSelectEmployee>([&](TfrmSelectEmployee *e) {
                e->suiEdtInput->setText(QStringLiteral("e2"));
                e->btnOK->click();
                EXPECT_EQ(boxes.texts().value(0), QStringLiteral("你输入的导购员不存在！"));
                e->suiEdtInput->setText(QStringLiteral(" e1 "));
                e->btnOK->click();
            }));
    press(Qt::Key_F2);
    EXPECT_EQ(screen->lblEmployee->text(), QStringLiteral("导购甲"));
    EXPECT_EQ(screen->sale.dtsMain.value(0, QStringLiteral("EmployeeNo")).toString(), QStringLiteral("E1"));

    // A part of the name finds both coats: the picker, its exact-name search, then colour and size.
    desk.on(QStringLiteral("frmSelectGoods"), answer<TfrmSelectGoods>([](TfrmSelectGoods *g) {
                g->suiEdit1->setText(QStringLiteral("风衣"));
                g->btnSearch->click();   // not an exact name: the position stays
                g->suiEdit1->setText(QStringLiteral("风衣甲"));
                g->btnSearch->click();
                g->btnSelect->click();
            }));
    // Each list headed by what it lists; the arrow keys and Enter choose.
    const auto heading = [](TfrmSelectColorSize *c) {
        QTableWidgetItem *title = c->grdList->horizontalHeaderItem(0);
        return c->grdList->horizontalHeader()->isVisible() && title ? title->text() : QString();
    };
    desk.on(QStringLiteral("frmSelectColorSize"), answer<TfrmSelectColorSize>([&](TfrmSelectColorSize *c) {
                EXPECT_EQ(c->windowTitle(), QStringLiteral("选颜色［风衣甲］"));
                EXPECT_EQ(heading(c), QStringLiteral("颜色"));
                QTest::keyClick(c, Qt::Key_Escape);   // Esc does not close the list
                EXPECT_TRUE(c->isVisible());
                QTest::keyClick(c->grdList, Qt::Key_Down);
                QTest::keyClick(c->grdList, Qt::Key_Return);
            }));
    desk.on(QStringLiteral("frmSelectColorSize"), answer<TfrmSelectColorSize>([&](TfrmSelectColorSize *c) {
                EXPECT_EQ(heading(c), QStringLiteral("尺码"));
                QTest::keyClick(c->grdList, Qt::Key_Return);
            }));
    scan(QStringLiteral("风衣"));
    ASSERT_EQ(lines().rowCount(), 1);
    EXPECT_EQ(lines().value(0, QStringLiteral("GoodsNo")).toString(), QStringLiteral("T1"));
    EXPECT_EQ(lines().value(0, QStringLiteral("ColorName")).toString(), QStringLiteral("红"));   // the second of K1, R1
    EXPECT_EQ(lines().value(0, QStringLiteral("SizeName")).toString(), QStringLiteral("XL"));
}

// The card window by keys: entering the card box clears what the last card showed; the balance
// shows only for a stored-value card, the discount for the kinds that give one, the points button
// for the points kinds (others need right 12); a found card's texts are not cut off.
TEST_P(SaleScreenTest, TheCardWindowShowsWhatEachKindOfCardHas)
{
    revoke(RightPoints);
    addCard(QStringLiteral("S1"), QStringLiteral("固定折扣"), 90, 0, 500);
    addCard(QStringLiteral("G1"), QStringLiteral("积分兑换礼品"), 100, 80);
    addCard(QStringLiteral("P1"), QStringLiteral("累计积分折扣"), 100, 80);
    addCard(QStringLiteral("M1"), QStringLiteral("会员价消费"), 100);
    server().exec(QStringLiteral("UPDATE QTCards SET CardType='储值卡', HolderNAme='一位名字很长很长很长很长很长很长的持卡人' WHERE CardsCode='S1'"));
    open();
    KeyCashier k;
    k.on(QStringLiteral("frmSelectCards"), [&](QWidget *w) {
        auto *cards = static_cast<TfrmSelectCards *>(w);
        const struct {
            const char *code;
            bool balance, discount, points;
        } cases[] = {{"S1", true, true, false}, {"G1", false, false, true}, {"P1", false, true, true}, {"M1", false, true, false}};
        for (const auto &c : cases) {
            // Back into the card box from the button the last card left the focus on.
            for (int i = 0; i < 12 && QApplication::focusWidget() != cards->suiEdtCardCode; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), cards->suiEdtCardCode);
            EXPECT_TRUE(cards->suiEdtCardCode->text().isEmpty()) << c.code;
            EXPECT_TRUE(cards->lblHoldeNAme->text().isEmpty()) << c.code;
            for (QWidget *hidden : {static_cast<QWidget *>(cards->lblAmount2), static_cast<QWidget *>(cards->lblDiscount2),
                                    static_cast<QWidget *>(cards->suibtADDPoint), static_cast<QWidget *>(cards->suibtAddAmount)})
                EXPECT_FALSE(hidden->isVisible()) << c.code << " " << hidden->objectName().toStdString();
            QTest::keyClicks(cards->suiEdtCardCode, QString::fromLatin1(c.code));
            QTest::keyClick(cards->suiEdtCardCode, Qt::Key_Return);
            ASSERT_TRUE(cards->blnSave) << c.code;
            EXPECT_EQ(cards->lblAmount1->isVisible(), c.balance) << c.code;
            EXPECT_EQ(cards->lblAmount2->isVisible(), c.balance) << c.code;
            EXPECT_EQ(cards->suibtAddAmount->isVisible(), c.balance) << c.code;
            EXPECT_EQ(cards->lblDiscount1->isVisible(), c.discount) << c.code;
            EXPECT_EQ(cards->lblDiscount2->isVisible(), c.discount) << c.code;
            EXPECT_EQ(cards->suibtADDPoint->isVisible(), c.points) << c.code;
            QApplication::processEvents();
            for (QLabel *l : cards->findChildren<QLabel *>())
                if (l->isVisible())
                    EXPECT_GE(l->width(), l->sizeHint().width()) << c.code << " " << l->text().toStdString();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    });
    press(Qt::Key_F4);
    EXPECT_FALSE(k.pendingSteps());
    EXPECT_EQ(screen->lblCardCode->text(), QStringLiteral("M1"));
}

TEST_P(SaleScreenTest, ACardWithAPasswordAndItsChange)
{
    addCard(QStringLiteral("W1"), QStringLiteral("固定折扣"), 90);
    addCard(QStringLiteral("W1"), QStringLiteral("固定折扣"), 90, 0, 0, &local());
    for (Connection *c : {&server(), &local()}) {
        c->exec(QStringLiteral("UPDATE QTCards SET Telephone='139' WHERE CardsCode='W1'"));
        services::SetStoredPassword(*c, QStringLiteral("QTCards"), QStringLiteral("CardsCode"), QStringLiteral("W1"), QStringLiteral("old"));
    }
    RecordingScope boxes;
    Desk desk;
    open();
    desk.on(QStringLiteral("frmSelectCards"), answer<TfrmSelectCards>([](TfrmSelectCards *cards) {
                QTest::keyClicks(cards->suiEdtCardCode, QStringLiteral("139"));   // by telephone
                QTest::keyClick(cards->suiEdtCardCode, Qt::Key_Return);
                EXPECT_TRUE(cards->blnSave);
                QTest::keyClick(cards, Qt::Key_F9);
                QTest::keyClick(cards, Qt::Key_F12);
            }));
    desk.on(QStringLiteral("frmCardPSWInput"), answer<TfrmCardPSWInput>([&](TfrmCardPSWInput *p) {
                p->suiEdtInput->setText(QStringLiteral("' OR '1'='1"));
                p->btnOK->click();
                EXPECT_EQ(boxes.texts().value(0), QStringLiteral("您输入的密码不正确，请重新输入！"));
                p->suiEdtInput->setText(QStringLiteral("old"));
                p->btnOK->click();
            }));
    desk.on(QStringLiteral("frmChangeCardPSW"), answer<TfrmChangeCardPSW>([&](TfrmChangeCardPSW *c) {
                EXPECT_EQ(c->lblCardCode->text(), QStringLiteral("W1"));
                c->suiEdtOldPsw->setText(QStringLiteral("bad"));
                c->suiButton1->click();
                EXPECT_EQ(boxes.texts().value(1), QStringLiteral("您输入旧密码不正确！"));
                c->suiEdtOldPsw->setText(QStringLiteral("old"));
                c->suiEdtNewPsw->setText(QStringLiteral("n1"));
                c->suiEdtNewPswCon->setText(QStringLiteral("n2"));
                c->suiButton1->click();
                EXPECT_EQ(boxes.texts().value(2), QStringLiteral("您输入新密码与新密码确认不一致！"));
                c->suiEdtNewPswCon->setText(QStringLiteral("n1"));
                c->suiButton1->click();
            }));
    press(Qt::Key_F4);
    EXPECT_EQ(screen->lblCardCode->text(), QStringLiteral("W1"));
    EXPECT_DOUBLE_EQ(CurrentSale().fltCardDiscount, 90);
    for (Connection *c : {&server(), &local()}) {
        const QString stored = c->scalar(QStringLiteral("SELECT Password FROM QTCards WHERE CardsCode='W1'")).toString();
        EXPECT_TRUE(IsHashedPassword(stored));
        EXPECT_TRUE(VerifyPassword(stored, QStringLiteral("n1")));
    }
    EXPECT_EQ(boxes.texts().size(), 3);
}

TEST_P(SaleScreenTest, TheHandoverSummaryOpensTheDrawerAndPrintsTheShift)
{
    PtyPair drawer;
    ASSERT_TRUE(drawer.ok()) << "pseudo-terminal";
    const QString printout = home + QStringLiteral("/shift.txt");
    hardware({{"HaveCashBox", "Y"}, {"CashBoxPort", "2"}, {"CashBoxCommand", "2+77"}, {"HaveScreen", "Y"}, {"ScreenPort", "Com1"},
              {"Ports/Com1", drawer.device()}, {"HavePrinter", "Y"}, {"PrintModel", "0"}, {"PrintPort", printout}});
    RecordingScope boxes;
    Desk desk;
    open();
    scan(QStringLiteral("B"));
    desk.on(QStringLiteral("frmQTXSPay"), payCash(QStringLiteral("100")));
    press(Qt::Key_F12);
    screen.reset();
    drawer.read(2);   // the sale's own drawer kick
    TfrmMain main;
    main.terminate = [] {};
    desk.on(QStringLiteral("frmShowOverMsg"), answer<TfrmShowOverMsg>([&](TfrmShowOverMsg *m) {
                EXPECT_EQ(m->lblSaleAmount->text(), QStringLiteral("100"));
                EXPECT_EQ(m->lblCashAmount->text(), QStringLiteral("100"));
                EXPECT_EQ(drawer.read(2).toHex(' '), QByteArray("02 4d"));
                m->suiButton1->click();
            }));
    desk.on(QStringLiteral("frmConnectToServer"), [](QDialog *d) { d->close(); });
    QTest::keyClick(&main, Qt::Key_F3);
    EXPECT_FALSE(Shift().shiftOpen());
    QFile f(printout);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QStringDecoder("GB18030").decode(f.readAll());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(2), QStringLiteral("      收银员：收银C01"));
    EXPECT_EQ(lines.value(6), QStringLiteral("  总计销售额：100"));
    EXPECT_EQ(lines.value(8), QStringLiteral("      现金额：100"));
}

TEST_P(SaleScreenTest, ACardsDiscountGoesOntoTheLinesAndLaterTheBoxDiscountsAWholeSale)
{
    addCard(QStringLiteral("F1"), QStringLiteral("固定折扣"), 90);
    RecordingScope boxes;
    Desk desk;
    open();
    scan(QStringLiteral("B"));
    scan(QStringLiteral("A"));
    desk.on(QStringLiteral("frmSelectCards"), answer<TfrmSelectCards>([](TfrmSelectCards *cards) {
                QTest::keyClicks(cards->suiEdtCardCode, QStringLiteral("F1"));
                QTest::keyClick(cards->suiEdtCardCode, Qt::Key_Return);
                QTest::keyClick(cards, Qt::Key_F12);
            }));
    press(Qt::Key_F4);
    EXPECT_EQ(screen->lblPriceType->text(), QStringLiteral("固定折扣"));
    EXPECT_EQ(screen->suiEdtDiscount->text(), QStringLiteral("90"));
    EXPECT_EQ(screen->discountTag, 1);
    EXPECT_EQ(screen->sale.dtsMain.value(0, QStringLiteral("CardCode")).toString(), QStringLiteral("F1"));
    EXPECT_DOUBLE_EQ(lineValue(0, "Discount"), 90);
    EXPECT_DOUBLE_EQ(lineValue(1, "Discount"), 90);
    EXPECT_DOUBLE_EQ(lineValue(0, "Amount"), 90);
    press(Qt::Key_Delete, Qt::ControlModifier);

    // A later sale without a card: 80 typed in the box goes onto every line and stays for the
    // next scans.
    scan(QStringLiteral("B"));
    scan(QStringLiteral("R"));
    screen->suiEdtDiscount->setText(QStringLiteral("80"));
    QTest::keyClick(screen->suiEdtDiscount, Qt::Key_Return);
    EXPECT_EQ(CurrentSale().intDiscountMode, 1);
    EXPECT_DOUBLE_EQ(lineValue(0, "Discount"), 80);
    EXPECT_DOUBLE_EQ(lineValue(1, "Discount"), 80);
    scan(QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(lineValue(2, "Discount"), 80);
    EXPECT_EQ(screen->suiEdtDiscount->text(), QStringLiteral("80"));
    EXPECT_EQ(screen->lblAmount->text(), numberToText(RoundAmount(100 * 0.8, 2) + RoundAmount(37.6 * 0.8, 2) + RoundAmount(33.33 * 0.8, 2)));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("您真的要删除该单吗？")});
}

// A question that would lose the sale has No as its default: a scanner's code typed into it ends
// with an Enter that keeps the sale, lines and all; only 是 (Y) gives it up.
TEST_P(SaleScreenTest, AScannersEnterNeverDropsTheSale)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString question;
    } questions[] = {{Qt::Key_Escape, Qt::NoModifier, QStringLiteral("确实退出前台销售吗？")},
                     {Qt::Key_Delete, Qt::ControlModifier, QStringLiteral("您真的要删除该单吗？")}};
    open();
    for (const auto &q : questions) {
        SCOPED_TRACE(q.question.toStdString());
        scan(QStringLiteral("B"));
        scan(QStringLiteral("A"));
        const int rung = lines().rowCount();
        KeyCashier k;
        k.on(q.question, [](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            KeyCashier::type(QStringLiteral("B"))(w);   // the next scan and its Enter
        });
        press(q.key, q.mods);
        EXPECT_FALSE(k.pendingSteps());
        EXPECT_TRUE(screen->isVisible());
        EXPECT_EQ(lines().rowCount(), rung);
    }
    // 是 still leaves: the sale is given up and the screen closes.
    KeyCashier k;
    k.on(QStringLiteral("确实退出前台销售吗？"), KeyCashier::yes());
    press(Qt::Key_Escape);
    EXPECT_FALSE(k.pendingSteps());
    EXPECT_FALSE(screen->isVisible());
}

TEST_P(SaleScreenTest, TheDiscountBoxAndTheCashiersLimit)
{
    RecordingScope boxes;
    Desk desk;
    open();
    scan(QStringLiteral("B"));
    struct Case {
        const char *typed;
        const char *message;
        const char *box;
    };
    const Case cases[] = {
        {"0", "折扣必须在1-100之间 ！", "100"},
        {"100.5", "折扣必须在1-100之间 ！", "100"},
        {"abc", "您输入的折扣非数字类型！", "100"},
        {"1", "", "1"},
        {"100", "", "100"},
    };
    for (const Case &c : cases) {
        boxes.clear();
        screen->suiEdtDiscount->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(screen->suiEdtDiscount, Qt::Key_Return);
        EXPECT_EQ(boxes.texts().value(0), QString::fromUtf8(c.message)) << c.typed;
        EXPECT_EQ(screen->suiEdtDiscount->text(), QString::fromLatin1(c.box)) << c.typed;
    }
    // A limit of 90: 85 typed becomes 90 with the message; F8 with 85 changes nothing.
    Till().fltMinDiscount = 90;
    boxes.clear();
    screen->suiEdtDiscount->setText(QStringLiteral("85"));
    QTest::keyClick(screen->suiEdtDiscount, Qt::Key_Return);
    EXPECT_EQ(boxes.texts().value(0), QStringLiteral("对不起，您的折扣率权限不够，最低折扣只能90%！"));
    EXPECT_EQ(screen->suiEdtDiscount->text(), QStringLiteral("90"));
    desk.pad(QStringLiteral("85"));
    press(Qt::Key_F8);
    EXPECT_DOUBLE_EQ(lineValue(0, "Discount"), 100);
    desk.pad(QStringLiteral("90"));
    press(Qt::Key_F8);
    EXPECT_DOUBLE_EQ(lineValue(0, "Discount"), 90);
    EXPECT_DOUBLE_EQ(lineValue(0, "Amount"), 90);
}

TEST_P(SaleScreenTest, RefusedCommandsChangeNothing)
{
    RecordingScope boxes;
    Desk desk;
    open();
    press(Qt::Key_F3);
    EXPECT_EQ(boxes.texts().value(0), QStringLiteral("对不起，促销商品不打折！"));
    press(Qt::Key_F12);
    EXPECT_EQ(boxes.texts().value(1), QStringLiteral("空单不能收款！"));
    // Line keys without a line say nothing, with or without their rights.
    revoke(RightChangePrice);
    for (int key : {Qt::Key_F6, Qt::Key_F7, Qt::Key_F9, Qt::Key_Delete})
        press(key);
    EXPECT_EQ(boxes.texts().size(), 2);
    grant(RightChangePrice);
    scan(QStringLiteral("B"));
    struct Case {
        int right;
        int key;
        Qt::KeyboardModifiers mods;
        const char *message;
    };
    const Case cases[] = {
        {RightChangePrice, Qt::Key_F7, Qt::NoModifier, "对不起，您没有改价的权限！"},
        {RightDiscount, Qt::Key_F8, Qt::NoModifier, "对不起，您没有打折扣的权限！"},
        {RightDiscount, Qt::Key_F3, Qt::NoModifier, "对不起，您没有打折扣的权限！"},
        {RightGift, Qt::Key_F9, Qt::NoModifier, "对不起，您没有赠品的权限"},
        {RightReturn, Qt::Key_T, Qt::ControlModifier, "对不起，您没有退货的权限！"},
        {RightTakeCash, Qt::Key_Q, Qt::ControlModifier, "对不起！，你没有开钱箱的权限！"},
    };
    for (const Case &c : cases) {
        revoke(c.right);
        boxes.clear();
        desk.shown.clear();
        press(c.key, c.mods);
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.message)}) << c.message;
        EXPECT_TRUE(desk.shown.isEmpty());
        EXPECT_DOUBLE_EQ(lineValue(0, "Price"), 100);
        EXPECT_DOUBLE_EQ(lineValue(0, "Quantity"), 1);
        EXPECT_DOUBLE_EQ(lineValue(0, "Discount"), 100);
        grant(c.right);
    }
    // A quantity of 0 without the return right goes back to 1.
    revoke(RightReturn);
    boxes.clear();
    desk.pad(QStringLiteral("0"));
    press(Qt::Key_F6);
    EXPECT_EQ(boxes.texts().value(0), QStringLiteral("对不起，您没有退货的权限！"));
    EXPECT_DOUBLE_EQ(lineValue(0, "Quantity"), 1);
    EXPECT_DOUBLE_EQ(lineValue(0, "Amount"), 100);
    // Typed numbers that are no amount: a message, nothing changed.
    for (const char *typed : {"1.2345", "-5"}) {
        boxes.clear();
        desk.pad(QString::fromLatin1(typed));
        press(Qt::Key_F7);
        EXPECT_EQ(boxes.texts().size(), 1) << typed;
        EXPECT_DOUBLE_EQ(lineValue(0, "Price"), 100) << typed;
    }
    // Round-off without its right, inside checkout.
    revoke(RightRoundOff);
    boxes.clear();
    desk.on(QStringLiteral("frmQTXSPay"), answer<TfrmQTXSPay>([](TfrmQTXSPay *pay) {
                QTest::keyClick(pay, Qt::Key_F5);
                QTest::keyClick(pay, Qt::Key_F6);
                EXPECT_EQ(pay->suiEdtAmount->text().trimmed(), QStringLiteral("100.00"));
            }));
    press(Qt::Key_F12);
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("对不起，您没有抹零的权限！"), QStringLiteral("对不起，您没有抹零的权限！")}));
    EXPECT_EQ(serverSales(), 0);
    EXPECT_EQ(lines().rowCount(), 1);
}

// Each line key (F6 quantity, F7 price, F8 discount, F9 gift, Del) shows the new total and puts
// the amount due on the customer's display at once, with the key pad worked by keys.
TEST_P(SaleScreenTest, EveryLineKeyShowsTheNewTotalAtOnce)
{
    PtyPair display;
    ASSERT_TRUE(display.ok()) << "pseudo-terminal";
    hardware({{"HaveScreen", "Y"}, {"ScreenType", "DIY-PDLED8"}, {"ScreenPort", "Com2"}, {"Ports/Com2", display.device()}});
    open();
    InitCustomerDisplay();
    scan(QStringLiteral("A"));
    scan(QStringLiteral("B"));
    display.read(1);
    KeyCashier k;
    const struct {
        Qt::Key key;
        const char *typed;
        const char *total;
    } steps[] = {
        {Qt::Key_F6, "3", "333.33"}, {Qt::Key_F7, "50", "183.33"}, {Qt::Key_F8, "50", "108.33"}, {Qt::Key_Delete, nullptr, "33.33"},
        {Qt::Key_F9, nullptr, "0"},
    };
    for (const auto &step : steps) {
        if (step.typed)
            k.on(QStringLiteral("frmRootInput"), KeyCashier::type(QString::fromLatin1(step.typed)));
        press(step.key);
        EXPECT_FALSE(k.pendingSteps()) << step.total;
        EXPECT_EQ(screen->lblAmount->text(), QString::fromLatin1(step.total));
        const QByteArray shown = display.read(1);
        EXPECT_TRUE(shown.contains(QByteArray(step.total).append(".")) || shown.contains(QByteArray(step.total).append("\r")))
            << step.total << " / " << shown.toStdString();
    }
    DisplayDriver().com_rest();
}

// The number pad comes over the sale screen within its window, and is modal there: its title and
// prompt shown, the keys go to it (the screen's command keys, Tab and clicks on the screen never
// leave it), Enter confirms, Esc cancels, and the goods box has the keyboard again.
TEST_P(SaleScreenTest, TheQuantityPadKeepsTheKeysWithinTheSaleScreenUntilItCloses)
{
    open();
    scan(QStringLiteral("B"));
    KeyCashier k;
    const auto inPad = [](TfrmRootInput *pad) {
        QWidget *f = QApplication::focusWidget();
        return f && pad->isAncestorOf(f);
    };
    k.on(QStringLiteral("frmRootInput"), [&](QWidget *w) {
        auto *pad = qobject_cast<TfrmRootInput *>(w);
        ASSERT_TRUE(pad);
        EXPECT_FALSE(pad->isWindow());
        EXPECT_EQ(pad->window(), screen.get());
        EXPECT_TRUE(screen->rect().contains(pad->geometry()));
        auto *caption = pad->findChild<QLabel *>(QStringLiteral("lblCaption"));
        ASSERT_TRUE(caption);
        EXPECT_TRUE(caption->isVisible());
        EXPECT_EQ(caption->text(), QStringLiteral("商品数量"));
        EXPECT_EQ(pad->lblMsg->text(), QStringLiteral("数量"));
        EXPECT_EQ(QApplication::focusWidget(), pad->suiEdtInput);
        // The screen's keys and a click on its goods box do nothing while the pad is up.
        for (Qt::Key key : {Qt::Key_F6, Qt::Key_F12, Qt::Key_F3, Qt::Key_Delete})
            QTest::keyClick(KeyCashier::focus(), key);
        QTest::mouseClick(screen->suiEdtGoods, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), pad->suiEdtInput);
        EXPECT_TRUE(pad->isVisible());
        // Tab goes round the pad's own controls, back to its box.
        int tabs = 0;
        do {
            QTest::keyClick(KeyCashier::focus(), Qt::Key_Tab);
            EXPECT_TRUE(inPad(pad)) << tabs << ": " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        } while (QApplication::focusWidget() != pad->suiEdtInput && ++tabs < 10);
        EXPECT_LT(tabs, 10);
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(inPad(pad));
        EXPECT_NE(QApplication::focusWidget(), pad->suiEdtInput);
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Tab);
        QTest::keyClicks(KeyCashier::focus(), QStringLiteral("4"));
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Return);
    });
    press(Qt::Key_F6);
    EXPECT_FALSE(k.pendingSteps());
    EXPECT_EQ(k.shown, QStringList{QStringLiteral("frmRootInput")});
    EXPECT_DOUBLE_EQ(lineValue(0, "Quantity"), 4);
    EXPECT_EQ(lines().rowCount(), 1);
    EXPECT_EQ(serverSales(), 0);
    EXPECT_EQ(QApplication::focusWidget(), screen->suiEdtGoods);
    EXPECT_FALSE(screen->findChild<TfrmRootInput *>(QStringLiteral("frmRootInput"))->isVisible());

    // Esc: nothing changes, the goods box has the keys and a scan lands.
    k.on(QStringLiteral("frmRootInput"), KeyCashier::type(QStringLiteral("7"), Qt::Key_Escape));
    press(Qt::Key_F6);
    EXPECT_FALSE(k.pendingSteps());
    EXPECT_DOUBLE_EQ(lineValue(0, "Quantity"), 4);
    EXPECT_EQ(QApplication::focusWidget(), screen->suiEdtGoods);
    typeScan(QStringLiteral("A"));
    EXPECT_EQ(lines().rowCount(), 2);
}

// The work-mode switch and the upload say what they did; the main window's title follows a switch
// made in the sale screen. All on the real windows, by keys.
TEST_P(SaleScreenTest, ModeSwitchAndUploadSayWhatHappened)
{
    addGoods(QStringLiteral("L"), 50, {}, &local());
    addGoods(QStringLiteral("L"), 50);
    Till().blnNetMode = false;
    sale.NewSale();
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("L"), QString(), false, 100, 0, 1));
    sale.RecalcSaleTotals();
    sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), sale.realAmount());
    ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    Till().blnNetMode = true;

    TfrmMain main;
    main.show();
    EXPECT_TRUE(main.windowTitle().endsWith(QStringLiteral("【连网销售】")));
    KeyCashier k;
    k.on(QStringLiteral("frmQTSale"), [&](QWidget *w) {
        auto *s = static_cast<TfrmQTSale *>(w);
        const auto key = [&](Qt::Key key, Qt::KeyboardModifiers mods) { QTest::keyClick(s->suiEdtGoods, key, mods); };
        const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        key(Qt::Key_Z, ctrlAlt);
        EXPECT_EQ(s->lblConnectSever->text(), QStringLiteral("断网模式"));
        key(Qt::Key_S, Qt::ControlModifier);
        key(Qt::Key_Z, ctrlAlt);
        EXPECT_EQ(s->lblConnectSever->text(), QStringLiteral("连网模式"));
        key(Qt::Key_S, Qt::ControlModifier);
        key(Qt::Key_Z, ctrlAlt);
        key(Qt::Key_Escape, Qt::NoModifier);
    });
    for (const char *box : {"已切换到【断网销售】模式！", "上传只能在连网模式下操作！", "已切换到【连网销售】模式！", "上传完成，共上传1条销售记录！",
                            "已切换到【断网销售】模式！"})
        k.on(QString::fromUtf8(box), KeyCashier::press(Qt::Key_Return));
    k.on(QStringLiteral("确实退出前台销售吗？"), KeyCashier::yes());
    QTest::keyClick(&main, Qt::Key_F6);
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    EXPECT_EQ(serverSales(), 1);
    EXPECT_FALSE(Till().blnNetMode);
    EXPECT_TRUE(main.windowTitle().endsWith(QStringLiteral("【断网销售】"))) << main.windowTitle().toStdString();
}

// The sale screen loses the server and switches the till offline by itself; back at the main
// window every query opened after it, by its key or by its button, reads the till's own file and
// leaves the title at the offline mode, while it is open and after it.
TEST_P(SaleScreenTest, QueriesOpenedAfterTheAutomaticSwitchLeaveTheTitleOffline)
{
    for (int r : {RightSaleQuery, RightBrowseGoods, RightBrowseCards})
        local().exec(QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES ('C01', ?)"), Params{r});
    const QString offline = QStringLiteral("Tavro服装鞋业POS收银【断网销售】");
    TfrmMain main;
    main.show();
    ASSERT_EQ(main.windowTitle(), QStringLiteral("Tavro服装鞋业POS收银【连网销售】"));
    KeyCashier k;
    k.on(QStringLiteral("frmQTSale"), [&](QWidget *w) {
        auto *s = static_cast<TfrmQTSale *>(w);
        loseServer();
        QTest::keyClicks(s->suiEdtGoods, QStringLiteral("B"));
        QTest::keyClick(s->suiEdtGoods, Qt::Key_Return);
        EXPECT_EQ(s->lblConnectSever->text(), QStringLiteral("断网销售"));
        QTest::keyClick(KeyCashier::focus(), Qt::Key_Escape);
    });
    k.on(QStringLiteral("网络故障！系统自动切换到『断网销售』模式。"), KeyCashier::enterAndBack());
    k.on(QStringLiteral("确实退出前台销售吗？"), KeyCashier::yes());
    QTest::keyClick(&main, Qt::Key_F6);
    ASSERT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    ASSERT_FALSE(Till().blnNetMode);
    EXPECT_EQ(main.windowTitle(), offline);

    const struct Case {
        const char *window;
        Qt::Key key;
        QPushButton *TfrmMain::*button;
    } cases[] = {{"frmQrySaleDetail", Qt::Key_F9, &TfrmMain::btnSaleQuery},
                 {"frmQryGoods", Qt::Key_F10, &TfrmMain::btnGoods},
                 {"frmQryCards", Qt::Key_F11, &TfrmMain::btnCards},
                 {"frmQrySPGoods", Qt::Key_F12, &TfrmMain::btnPromotion}};
    for (const Case &c : cases) {
        for (bool byButton : {false, true}) {
            SCOPED_TRACE(std::string(c.window) + (byButton ? " by its button" : " by its key"));
            QString mode, titleWhileOpen;
            k.on(QString::fromLatin1(c.window), [&](QWidget *w) {
                mode = static_cast<TfrmQryBase *>(w)->lblMode->text();
                titleWhileOpen = main.windowTitle();
                QTest::keyClick(KeyCashier::focus(), Qt::Key_Escape);
            });
            QTest::keyClick(&main, Qt::Key_F5);
            if (byButton)
                QTest::mouseClick(main.*(c.button), Qt::LeftButton);
            else
                QTest::keyClick(&main, c.key);
            EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
            EXPECT_EQ(mode, QStringLiteral("当前模式：断网查看前台"));
            EXPECT_EQ(titleWhileOpen, offline);
            EXPECT_EQ(main.windowTitle(), offline);
            EXPECT_FALSE(Till().blnNetMode);
        }
    }
    EXPECT_EQ(k.shown, (QStringList{QStringLiteral("frmQTSale"), QStringLiteral("网络故障！系统自动切换到『断网销售』模式。"),
                                    QStringLiteral("确实退出前台销售吗？"), QStringLiteral("frmQrySaleDetail"), QStringLiteral("frmQrySaleDetail"),
                                    QStringLiteral("frmQryGoods"), QStringLiteral("frmQryGoods"), QStringLiteral("frmQryCards"),
                                    QStringLiteral("frmQryCards"), QStringLiteral("frmQrySPGoods"), QStringLiteral("frmQrySPGoods")}));
}

TEST_P(SaleScreenTest, LineKeysSuspendResumeAndDiscard)
{
    RecordingScope boxes;
    Desk desk;
    open();
    scan(QStringLiteral("A"));
    scan(QStringLiteral("B"));
    ASSERT_EQ(lines().rowCount(), 2);
    // Del while the goods box has the focus deletes the current line, not a character.
    screen->suiEdtGoods->setText(QStringLiteral("xyz"));
    screen->suiEdtGoods->setCursorPosition(0);
    press(Qt::Key_Delete);
    EXPECT_EQ(lines().rowCount(), 1);
    EXPECT_EQ(screen->suiEdtGoods->text(), QStringLiteral("xyz"));
    // Gift: price 0 and the mark.
    press(Qt::Key_F9);
    EXPECT_DOUBLE_EQ(lineValue(0, "Amount"), 0);
    EXPECT_EQ(lines().value(0, QStringLiteral("Memo")).toString(), QStringLiteral("【赠品】"));
    // Memo.
    desk.on(QStringLiteral("frmMemoInPut"), answer<TfrmMemoInPut>([](TfrmMemoInPut *m) {
                m->suiEdtInput->setText(QStringLiteral("改长"));
                m->btnOK->click();
            }));
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(lines().value(0, QStringLiteral("Memo")).toString(), QStringLiteral("改长"));

    // Suspend and resume under the sale's own number.
    const QString held = orderNo();
    press(Qt::Key_F10);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_NE(orderNo(), held);
    const QString next = orderNo();
    desk.on(QStringLiteral("frmHaltSaleOrder"), answer<TfrmHaltSaleOrder>([](TfrmHaltSaleOrder *h) { QTest::keyClick(h, Qt::Key_Return); }));
    press(Qt::Key_F11);
    EXPECT_EQ(orderNo(), held);
    EXPECT_EQ(screen->lblOrderNo->text(), held);
    EXPECT_EQ(lines().rowCount(), 1);
    boxes.clear();
    press(Qt::Key_F11);
    EXPECT_EQ(boxes.texts().value(0), QStringLiteral("现在正在销售，不能取单！"));
    // Discard uses the number up.
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_NE(orderNo(), held);
    EXPECT_NE(orderNo(), next);
    // Quantity in the grid (Ctrl+B): only the quantity column is open.
    scan(QStringLiteral("B"));
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(screen->blnGoodsFocus);
    EXPECT_FALSE(screen->dbgDetail->isReadOnly());
    const int qty = screen->dbgDetail->columnIndex(QStringLiteral("Quantity"));
    screen->dbgDetail->model()->setData(screen->dbgDetail->model()->index(0, qty), 2.0);
    EXPECT_DOUBLE_EQ(lineValue(0, "Amount"), 200);
    EXPECT_FALSE(screen->dbgDetail->model()->flags(screen->dbgDetail->model()->index(0, screen->dbgDetail->columnIndex(QStringLiteral("Price"))))
                     .testFlag(Qt::ItemIsEditable));
}

TEST_P(SaleScreenTest, AReturnIsPickedFromAnEarlierSaleWithinTheReturnPeriod)
{
    RecordingScope boxes;
    Desk desk;
    open();
    scan(QStringLiteral("B"));
    desk.on(QStringLiteral("frmQTXSPay"), payCash(QStringLiteral("100")));
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 1);
    const QString earlier = server().scalar(QStringLiteral("SELECT OrderNo FROM QTSaleOrder")).toString();

    Options().BackFlag = true;
    desk.on(QStringLiteral("frmQTback"), answer<TfrmQTback>([](TfrmQTback *back) { QTest::keyClick(back->dbgrid->view(), Qt::Key_Return); }));
    press(Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(lines().rowCount(), 1);
    EXPECT_DOUBLE_EQ(lineValue(0, "Quantity"), -1);
    EXPECT_EQ(lines().value(0, QStringLiteral("Memo")).toString(), QStringLiteral("退：") + earlier);

    // Eight days old with BackDays 7: refused in the dialog, nothing added.
    server().exec(QStringLiteral("UPDATE QTSaleOrder SET OrderDate=?"), Params{GetServerTime().addDays(-8)});
    boxes.clear();
    desk.on(QStringLiteral("frmQTback"), answer<TfrmQTback>([](TfrmQTback *back) {
                back->dtBeginDate->setText(GetServerTime().addDays(-30).date().toString(QStringLiteral("yyyy-MM-dd")));
                back->btnQuery->click();
                back->btnSelect->click();
            }));
    press(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(boxes.texts().value(0), QStringLiteral("7前的商品不允许退换货！"));
    EXPECT_EQ(lines().rowCount(), 1);

    // A line made negative with nothing picked goes back to 1.
    scan(QStringLiteral("A"));
    boxes.clear();
    desk.pad(QStringLiteral("-1"));
    desk.on(QStringLiteral("frmQTback"), [](QDialog *d) { d->close(); });
    press(Qt::Key_F6);
    EXPECT_EQ(boxes.texts().value(0), QStringLiteral("未选择退货单！"));
    EXPECT_DOUBLE_EQ(lineValue(1, "Quantity"), 1);
}

TEST_P(SaleScreenTest, ALostServerIsTriedOnceThenTheTillGoesOffline)
{
    RecordingScope boxes;
    open();
    // Brought back: the connection is open again and the till stays connected, no message.
    server().close();
    ShowError(DbError(QStringLiteral("连接中断")));
    EXPECT_TRUE(server().isOpen());
    EXPECT_TRUE(Till().blnNetMode);
    EXPECT_TRUE(boxes.texts().isEmpty());
    // Not brought back: the message and the offline mode.
    screen->reconnect = [] { return false; };
    server().close();
    ShowError(DbError(QStringLiteral("连接中断")));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("网络故障！系统自动切换到『断网销售』模式。")});
    EXPECT_FALSE(Till().blnNetMode);
    EXPECT_EQ(screen->lblConnectSever->text(), QStringLiteral("断网销售"));
    // Offline the sale goes on: a scan is looked up in the local file.
    boxes.clear();
    ShowError(UserError(QStringLiteral("别的错误")));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("别的错误")});
}

// A right the lost server cannot read (F8 on a line): the same message, the screen offline, and
// the right read from the till's own copy, so the discount goes on; no "no right".
TEST_P(SaleScreenTest, ARightCheckTheLostServerFailsGoesOnOffline)
{
    RecordingScope boxes;
    Desk desk;
    open();
    scan(QStringLiteral("B"));
    local().exec(QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES ('C01', ?)"), Params{RightDiscount});
    loseServer();
    desk.pad(QStringLiteral("90"));
    press(Qt::Key_F8);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("网络故障！系统自动切换到『断网销售』模式。")});
    EXPECT_FALSE(Till().blnNetMode);
    EXPECT_EQ(screen->lblConnectSever->text(), QStringLiteral("断网销售"));
    EXPECT_DOUBLE_EQ(lineValue(0, "Discount"), 90);
}

TEST_P(SaleScreenTest, TheMainWindowOpensTheSaleScreenForACashierWithTheRight)
{
    RecordingScope boxes;
    Desk desk;
    TfrmMain main;
    desk.on(QStringLiteral("frmQTSale"), answer<TfrmQTSale>([](TfrmQTSale *s) {
                EXPECT_EQ(s->commands().size(), 29);
                int buttons = 0;
                for (const auto &c : s->commands())
                    buttons += c.button ? 1 : 0;
                EXPECT_EQ(buttons, 25);
                saveScreenshot(s, QStringLiteral("till-sale"));
                QTest::keyClick(s->suiEdtGoods, Qt::Key_Escape);   // asks, Yes leaves
            }));
    QTest::keyClick(&main, Qt::Key_F6);
    EXPECT_EQ(desk.shown, QStringList{QStringLiteral("frmQTSale")});
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("确实退出前台销售吗？")});

    // Without right 3 the window tells and closes; its number is used up.
    revoke(RightSale);
    boxes.clear();
    desk.on(QStringLiteral("frmQTSale"), [](QDialog *d) { QApplication::processEvents(); EXPECT_FALSE(d->isVisible()); });
    QTest::keyClick(&main, Qt::Key_F6);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("对不起，您没有权限使用该功能, 请与后台管理员联系！")});
}

TEST_P(SaleScreenTest, AQRPaymentPollsThePaymentDatabaseForThisOrderAndMerchant)
{
    // The middle service's own database, reached through its directory entry.
    const QString payDb = track(uniqueDatabaseName(QStringLiteral("pay")));
    conn->createDatabase(payDb);
    const ConnectParams p = paramsFor(engine());
    Connection pay;
    ASSERT_TRUE(ConnectServer(pay, p.server, p.user, payDb, p.password));
    pay.exec(QStringLiteral("CREATE TABLE WXOffPay (Orderno VARCHAR(50), AppID VARCHAR(100))"));
    pay.exec(QStringLiteral("CREATE TABLE TaobaoOffPay (Orderno VARCHAR(50), Seller_email VARCHAR(100))"));
    const QString directory = home + QStringLiteral("/db.xml");
    QFile xml(directory);
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write(QStringLiteral("<db><wxip2>%1</wxip2><wxip>%1</wxip><wxdbname>%2</wxdbname><wxsa>%3</wxsa><wxpassword>%4</wxpassword></db>")
                  .arg(p.server.isEmpty() ? QStringLiteral(".") : p.server, payDb, p.user, p.password)
                  .toUtf8());
    xml.close();
    IniWriteString(iniFile, QStringLiteral("PayServer"), QStringLiteral("Directory"), directory);
    // The middle service's pay page: a page naming its code picture.
    PayPageServer service;
    const QByteArray png = codePicture();
    service.pages.insert(QStringLiteral("/wx/pay.php"), {"text/html", "<html><img src=\"code.png\"></html>"});
    service.pages.insert(QStringLiteral("/wx/code.png"), {"image/png", png});
    server().exec(QStringLiteral("INSERT INTO WXPaySet (WTType, WXUrl, AppID, MachID, PartnerKey, barW, barH) "
                                 "VALUES (0, ?, 'wxapp', 'm1', ?, '200', '200')"),
                  Params{service.url(QStringLiteral("/wx/pay.php")), ScrambleText(QStringLiteral("k1"))});
    Options().intWXBarShow = 2;   // the code on the till's own screen
    RecordingScope boxes;
    Desk desk;
    open();
    scan(QStringLiteral("B"));
    const QString number = orderNo();
    desk.on(QStringLiteral("frmQTXSPay"), answer<TfrmQTXSPay>([](TfrmQTXSPay *pay) {
                QTest::keyClick(pay, Qt::Key_F3);
                EXPECT_EQ(pay->suiEdtReciveAmount->text().trimmed(), QStringLiteral("100.00"));
                EXPECT_FALSE(pay->suiEdtReciveAmount->isEnabled());
                QTest::keyClick(pay, Qt::Key_F12);
            }));
    desk.on(QStringLiteral("frmWXTBOptions"), answer<TfrmWXTBOptions>([&](TfrmWXTBOptions *kinds) {
                kinds->btnAli->click();   // no Alipay row
                EXPECT_EQ(boxes.texts().value(0), QStringLiteral("请在后台先设置支付宝支付相关支付接口！"));
                kinds->btnWX->click();
            }));
    desk.on(QStringLiteral("frmWXPay"), answer<TfrmWXPay>([&](TfrmWXPay *wx) {
                EXPECT_EQ(wx->lblRealAmount->text(), QStringLiteral("100"));
                EXPECT_TRUE(wx->lblPage->text().contains(QStringLiteral("orderno=") + number)) << wx->lblPage->text().toStdString();
                EXPECT_TRUE(wx->lblPage->text().contains(QStringLiteral("amount=10000")));
                EXPECT_TRUE(wx->lblPage->text().contains(QStringLiteral("KEY=******&"))) << wx->lblPage->text().toStdString();
                EXPECT_FALSE(wx->lblPage->text().contains(QStringLiteral("KEY=k1")));
                // The code the service's page shows, fetched with the key, which went nowhere else.
                EXPECT_FALSE(wx->lblPayCode->pixmap().isNull()) << wx->lblPayCode->text().toStdString();
                EXPECT_TRUE(service.asked.value(0).contains(QStringLiteral("KEY=k1"))) << service.asked.join(u' ').toStdString();
                EXPECT_FALSE(wx->btnPrintCode->isVisible());
                // Another order, another merchant: not this payment.
                pay.exec(QStringLiteral("INSERT INTO WXOffPay (Orderno, AppID) VALUES ('X1', 'wxapp'), (?, 'other')"), Params{number});
                wx->Timer1->setInterval(10);   // polls at once rather than every second
                QSignalSpy polled(wx->Timer1, &QTimer::timeout);
                tavro::test::waitUntil([&] { return polled.count() > 0; });   // a poll that saw those rows
                EXPECT_TRUE(wx->isVisible());
                EXPECT_EQ(wx->lblWXStatus->text(), QStringLiteral("已生成二维码,正等待客户扫描！"));
                pay.exec(QStringLiteral("INSERT INTO WXOffPay (Orderno, AppID) VALUES (?, 'wxapp')"), Params{number});
                tavro::test::waitUntil([&] { return !wx->isVisible(); });
                EXPECT_TRUE(wx->blnWXOK);
            }));
    press(Qt::Key_F12);
    ASSERT_EQ(serverSales(), 1) << boxes.texts().join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT WXAmount FROM QTSaleOrder")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT CashAmount FROM QTSaleOrder")).toDouble(), 0);

    // A cancelled or timed-out payment leaves the checkout as it was.
    scan(QStringLiteral("B"));
    desk.on(QStringLiteral("frmQTXSPay"), answer<TfrmQTXSPay>([](TfrmQTXSPay *pay) {
                QTest::keyClick(pay, Qt::Key_F3);
                EXPECT_TRUE(pay->suiEdtReciveAmount->isEnabled());
                EXPECT_TRUE(pay->suiEdtReciveAmount->text().isEmpty());
                QTest::keyClick(pay, Qt::Key_F3);
                EXPECT_TRUE(pay->suiEdtReciveAmount->text().isEmpty());
            }));
    for (int i = 0; i < 2; ++i)
        desk.on(QStringLiteral("frmWXTBOptions"), answer<TfrmWXTBOptions>([](TfrmWXTBOptions *kinds) { kinds->btnWX->click(); }));
    desk.on(QStringLiteral("frmWXPay"), [](QDialog *d) { d->close(); });
    desk.on(QStringLiteral("frmWXPay"), answer<TfrmWXPay>([](TfrmWXPay *wx) {
                wx->waitSeconds = 1;
                wx->Timer1->setInterval(10);
                tavro::test::waitUntil([&] { return !wx->isVisible(); });
            }));
    boxes.clear();
    press(Qt::Key_F12);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("等待支付超时，本次微信/支付宝支付未完成！")});
    EXPECT_EQ(serverSales(), 1);

    // The code on a printed receipt: nothing is polled, the cashier prints the code.
    Options().intWXBarShow = 1;
    QString pdf;
    const TillPrinter before = setTillPrinter([&](const report::RenderedReport &r) {
        pdf = home + QStringLiteral("/paycode.pdf");
        r.writePdf(pdf);
    });
    desk.on(QStringLiteral("frmQTXSPay"), answer<TfrmQTXSPay>([](TfrmQTXSPay *pay) { QTest::keyClick(pay, Qt::Key_F3); }));
    desk.on(QStringLiteral("frmWXTBOptions"), answer<TfrmWXTBOptions>([](TfrmWXTBOptions *kinds) { kinds->btnWX->click(); }));
    desk.on(QStringLiteral("frmWXPay"), answer<TfrmWXPay>([&](TfrmWXPay *wx) {
                EXPECT_TRUE(wx->btnPrintCode->isVisible());
                EXPECT_FALSE(wx->Timer1->isActive());
                // The page asked for a code to print, then its picture.
                ASSERT_GE(service.asked.size(), 2);
                EXPECT_TRUE(service.asked.at(service.asked.size() - 2).contains(QStringLiteral("bartype=1")))
                    << service.asked.join(u' ').toStdString();
                wx->btnPrintCode->click();
                EXPECT_EQ(wx->lblWXStatus->text(), QStringLiteral("正在打印二维码。。"));
                wx->close();
            }));
    const QString printed = orderNo();
    press(Qt::Key_F12);
    setTillPrinter(before);
    ASSERT_FALSE(pdf.isEmpty()) << boxes.texts().join(u'\n').toStdString();
    const QString receipt = pdfText(pdf);
    EXPECT_TRUE(receipt.contains(QStringLiteral("单号：") + printed)) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains(QStringLiteral("应收款：100"))) << receipt.toStdString();
    EXPECT_EQ(serverSales(), 1);   // closed without a payment: not sold
    Options().intWXBarShow = 2;
    boxes.clear();

    // Offline there is no QR payment.
    Till().blnNetMode = false;
    boxes.clear();
    desk.on(QStringLiteral("frmQTXSPay"), answer<TfrmQTXSPay>([](TfrmQTXSPay *pay) { QTest::keyClick(pay, Qt::Key_F3); }));
    press(Qt::Key_F12);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("断网模式下不允许微信或支付宝支付，请退出系统在登陆界面选择连网销售！")});
    Till().blnNetMode = true;
    PaySet() = PaySettings();
}

// A QR payment in second-screen mode: the screen shows the order, the goods, the amount in yuan
// and the code the pay page shows, and gives way when the payment dialog is done.
TEST_P(SaleScreenTest, TheSecondScreenShowsThePayCodeDuringAQRPayment)
{
    PayPageServer service;
    const QByteArray png = codePicture();
    service.pages.insert(QStringLiteral("/wx/pay.php"), {"image/png", png});
    PaySet().strWXUrl = service.url(QStringLiteral("/wx/pay.php"));
    PaySet().strWXPartnerKey = QStringLiteral("k9");
    Options().intWXBarShow = 0;
    RecordingScope boxes;
    Desk desk;
    open();
    press(Qt::Key_D, Qt::ControlModifier);
    TfrmDoubelScreen *second = TfrmDoubelScreen::current();
    ASSERT_TRUE(second);
    pollSoon(second);
    scan(QStringLiteral("B"));
    PayHandOver &hand = PayValues();
    hand.strPayOrderNo = QStringLiteral("XS9");
    hand.strPayGoods = QStringLiteral("货B(B)  数量:1;");
    hand.strPayAmount = QStringLiteral("4560");
    hand.intScreenPayKind = 1;
    tavro::test::waitUntil([&] { return second->pnlWXPay->isVisibleTo(second); });
    EXPECT_FALSE(second->PanleMain->isVisibleTo(second));
    EXPECT_EQ(second->lblPayOrderNo->text(), QStringLiteral("XS9"));
    EXPECT_EQ(second->lblPayAmount->text().trimmed(), QStringLiteral("45.60"));
    EXPECT_FALSE(second->lblPayPage->pixmap().isNull()) << second->lblPayPage->text().toStdString();
    EXPECT_TRUE(service.asked.value(0).contains(QStringLiteral("KEY=k9")));
    EXPECT_TRUE(hand.strPayOrderNo.isEmpty());   // the page is up: the payment dialog may poll
    hand.intScreenPayKind = 0;
    tavro::test::waitUntil([&] { return !second->pnlWXPay->isVisibleTo(second); });
    EXPECT_TRUE(second->PanleMain->isVisibleTo(second));
    second->close();
    PaySet() = PaySettings();
    PayValues() = PayHandOver();
    Options().intWXBarShow = 0;
}

// Ctrl+D while the sale screen runs modally: the customer's screen comes up above it and takes
// the shop's keys (its settings) while the sale goes on; it stays when the sale screen closes.
// Keys as the window system delivers them: to the window that has the focus.
void typeToFocusWindow(const QString &text, Qt::Key last = Qt::Key_unknown, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWindow *w = QGuiApplication::focusWindow();
    ASSERT_TRUE(w);
    for (const QChar c : text)
        QTest::keyClick(w, c.toLatin1());
    if (last != Qt::Key_unknown)
        QTest::keyClick(w, last, mods);
}

// The customer screen never takes the keyboard from the sale: with one monitor it waits hidden
// (the next scan goes to the sale). Its settings open with a key of their own, take the cashier's
// keys although the sale screen is modal, and Esc hands the keyboard back to the sale. It is a
// window of its own, no transient of the sale screen, and stays when the sale screen closes.
TEST_P(SaleScreenTest, TheCustomerScreenLeavesTheKeyboardToTheSaleAndItsSettingsHaveAKeyOfTheirOwn)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    TfrmMain main;
    KeyCashier k;
    k.leave(QStringLiteral("frmDoubelScreen"));   // its settings are typed into below
    QPointer<TfrmDoubelScreen> second;
    k.on(QStringLiteral("frmQTSale"), [&](QWidget *w) {
        auto *s = static_cast<TfrmQTSale *>(w);
        typeToFocusWindow(QString(), Qt::Key_D, Qt::ControlModifier);
        second = TfrmDoubelScreen::current();
        ASSERT_TRUE(second);
        EXPECT_FALSE(second->isVisible());
        EXPECT_EQ(second->parentWidget(), nullptr);
        tavro::test::waitUntil([&] { return QGuiApplication::focusWindow() == s->windowHandle(); });
        EXPECT_EQ(QApplication::focusWidget(), s->suiEdtGoods);
        // The scanner's next code is a sale line, not the customer screen's title.
        typeToFocusWindow(QStringLiteral("B"), Qt::Key_Return);
        EXPECT_EQ(s->sale.dtsDetail.rowCount(), 1);
        EXPECT_EQ(second->LabelTop2->text(), QStringLiteral("欢迎光临"));

        // The settings: Ctrl+Shift+D, typed into, Esc back to the sale.
        typeToFocusWindow(QString(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(second->isVisible());
        EXPECT_TRUE(second->Panel3->isVisible());
        ASSERT_TRUE(second->windowHandle());
        EXPECT_EQ(second->windowHandle()->transientParent(), nullptr);
        tavro::test::waitUntil([&] { return QGuiApplication::focusWindow() == second->windowHandle(); });
        EXPECT_EQ(QApplication::focusWidget(), second->edtTop);
        typeToFocusWindow(QStringLiteral("X"));
        EXPECT_EQ(second->LabelTop2->text(), QStringLiteral("X"));
        typeToFocusWindow(QString(), Qt::Key_Escape);
        EXPECT_FALSE(second->isVisible());
        EXPECT_FALSE(second->Panel3->isVisibleTo(second));
        EXPECT_TRUE(second->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(second->testAttribute(Qt::WA_ShowWithoutActivating));
        tavro::test::waitUntil([&] { return QGuiApplication::focusWindow() == s->windowHandle(); });
        EXPECT_EQ(QApplication::focusWidget(), s->suiEdtGoods);
        typeToFocusWindow(QString(), Qt::Key_Delete);
        EXPECT_EQ(s->sale.dtsDetail.rowCount(), 0);
        typeToFocusWindow(QString(), Qt::Key_Escape);
    });
    k.on(QStringLiteral("确实退出前台销售吗？"), KeyCashier::yes());
    QTest::keyClick(&main, Qt::Key_F6);
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    ASSERT_TRUE(second);
    EXPECT_EQ(TfrmDoubelScreen::current(), second.data());
    delete second;
}

// Every window that closes hands the keyboard back to the till window below it, whatever was
// shown in between (the customer screen and its settings, a question answered No), so the
// cashier's next keys work without a mouse click. With one monitor the customer screen waits
// hidden and never stays over the sale screen.
TEST_P(SaleScreenTest, KeysReachTheTillWindowBelowEveryWindowThatCloses)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    TfrmMain main;
    main.show();
    main.activateWindow();
    tavro::test::waitForActive(&main);
    KeyCashier k;
    k.leave(QStringLiteral("frmDoubelScreen"));   // its settings are typed into below
    QPointer<TfrmDoubelScreen> second;
    const auto sale = [&](QWidget *w) {
        auto *s = static_cast<TfrmQTSale *>(w);
        const auto saleHasKeys = [&] { tavro::test::waitUntil([&] { return QGuiApplication::focusWindow() == s->windowHandle(); }); };
        typeToFocusWindow(QString(), Qt::Key_D, Qt::ControlModifier);
        second = TfrmDoubelScreen::current();
        ASSERT_TRUE(second);
        EXPECT_FALSE(second->isVisible());
        saleHasKeys();
        typeToFocusWindow(QString(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(second->isVisible());
        tavro::test::waitUntil([&] { return QGuiApplication::focusWindow() == second->windowHandle(); });
        typeToFocusWindow(QString(), Qt::Key_Escape);
        EXPECT_FALSE(second->isVisible());
        saleHasKeys();
        // Esc asks; No keeps the sale screen, which has the keys again; Esc then Yes leaves.
        typeToFocusWindow(QString(), Qt::Key_Escape);
        saleHasKeys();
        typeToFocusWindow(QStringLiteral("B"), Qt::Key_Return);
        EXPECT_EQ(s->sale.dtsDetail.rowCount(), 1);
        typeToFocusWindow(QString(), Qt::Key_Escape);
    };
    k.on(QStringLiteral("frmQTSale"), sale);
    k.on(QStringLiteral("确实退出前台销售吗？"), KeyCashier::press(Qt::Key_Escape));
    k.on(QStringLiteral("确实退出前台销售吗？"), KeyCashier::yes());
    typeToFocusWindow(QString(), Qt::Key_F6);
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    // Back on the main window: its F-keys work at once, and the customer screen that lives on
    // stays out of the way.
    tavro::test::waitUntil([&] { return QGuiApplication::focusWindow() == main.windowHandle(); });
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isVisible());
    typeToFocusWindow(QString(), Qt::Key_F5);
    EXPECT_EQ(main.MainForm1->currentWidget(), main.pageOther);
    // A message box over the main window gives the keys back too.
    k.on(QStringLiteral("当前为连网模式，是否要切换到断网模式？"), KeyCashier::press(Qt::Key_Escape));
    typeToFocusWindow(QString(), Qt::Key_F8);
    EXPECT_FALSE(k.pendingSteps()) << k.shown.join(u'|').toStdString();
    tavro::test::waitUntil([&] { return QGuiApplication::focusWindow() == main.windowHandle(); });
    delete second;
}

TEST_P(SaleScreenTest, TheSecondScreenShowsTheSaleFiguresAndMovesToTheLastMonitor)
{
    RecordingScope boxes;
    Desk desk;
    open();
    press(Qt::Key_D, Qt::ControlModifier);
    auto find = [] { return TfrmDoubelScreen::current(); };
    TfrmDoubelScreen *second = find();
    ASSERT_TRUE(second);
    pollSoon(second);
    scan(QStringLiteral("B"));
    // one poll of the sale and one of the figures
    tavro::test::waitUntil([&] { return second->lblQty->text() == QLatin1String("1") && second->lblAmount->text() == QLatin1String("100"); });
    EXPECT_EQ(second->lblQty->text(), QStringLiteral("1"));
    EXPECT_EQ(second->lblAmount->text(), QStringLiteral("100"));
    saveScreenshot(second, QStringLiteral("till-second-screen"));
    // Ctrl+D again replaces it.
    press(Qt::Key_D, Qt::ControlModifier);
    QApplication::processEvents();
    int open = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        open += qobject_cast<TfrmDoubelScreen *>(w) ? 1 : 0;
    EXPECT_EQ(open, 1);
    second = find();
    // One monitor: the hint; two: the window takes the last one and drops its settings bar.
    EXPECT_FALSE(second->moveToLastScreen({QRect(0, 0, 1024, 768)}));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("您只有一个显示器，无法双屏显示！")});
    EXPECT_TRUE(second->moveToLastScreen({QRect(0, 0, 1024, 768), QRect(1024, 0, 800, 600)}));
    EXPECT_EQ(second->geometry(), QRect(1024, 0, 800, 600));
    EXPECT_FALSE(second->Panel3->isVisibleTo(second));
    // Its texts are kept in the settings file.
    second->edtTop->setText(QStringLiteral("新品上市"));
    second->SaveScreenSettings();
    EXPECT_EQ(IniReadString(iniFile, QStringLiteral("doublescreen"), QStringLiteral("TopMain")), QStringLiteral("新品上市"));
    second->close();
}

// The customer screen's settings by keys: the font, size and colour boxes of the title, the
// sub-title and the four captions change their labels at once; "保存设置" keeps them in
// [doublescreen], and the next customer screen opens with them, its boxes showing them.
TEST_P(SaleScreenTest, TheCustomerScreensSettingsSetTheFontSizeAndColourOfItsTexts)
{
    open();
    press(Qt::Key_D, Qt::ControlModifier);
    QPointer<TfrmDoubelScreen> second = TfrmDoubelScreen::current();
    ASSERT_TRUE(second);
    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(second->Panel3->isVisible());
    using Boxes = TfrmDoubelScreen::FontBoxes;
    // The next font of the list, a size typed over the old one, a colour reached by the arrows.
    const auto setBoxes = [](const Boxes &b, const QString &size, const QString &colour) {
        QTest::keyClick(b.font, Qt::Key_Down);
        QTest::keyClick(b.size, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(b.size, size);
        const int to = b.colour->findText(colour);
        while (b.colour->currentIndex() != to && to >= 0)
            QTest::keyClick(b.colour, b.colour->currentIndex() < to ? Qt::Key_Down : Qt::Key_Up);
        return b.font->currentFont().family();
    };
    const auto shows = [](const QLabel *l) {
        return l->font().family() + u'/' + QString::number(l->font().pointSize()) + u'/' + l->styleSheet();
    };
    const QString title = setBoxes(second->topFont, QStringLiteral("40"), QStringLiteral("红色"));
    const QString sub = setBoxes(second->accFont, QStringLiteral("20"), QStringLiteral("绿色"));
    const QString main = setBoxes(second->mainFont, QStringLiteral("30"), QStringLiteral("紫色"));
    const QString titleShows = title + QStringLiteral("/40/color: #ff0000"), subShows = sub + QStringLiteral("/20/color: #008000"),
                  captionShows = main + QStringLiteral("/30/color: #800080");
    EXPECT_EQ(shows(second->LabelTop2), titleShows);
    EXPECT_EQ(shows(second->Label2), subShows);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shows(second->findChild<QLabel *>(QStringLiteral("lblCaption%1").arg(i))), captionShows) << i;
    // The figures keep their own font.
    EXPECT_EQ(second->lblAmount->font().pointSize(), 28);
    second->btnSave->setFocus();
    QTest::keyClick(second->btnSave, Qt::Key_Space);
    const auto stored = [&](const char *key) { return IniReadString(iniFile, QStringLiteral("doublescreen"), QString::fromLatin1(key)); };
    EXPECT_EQ(stored("TopMainFontName"), title);
    EXPECT_EQ(stored("TopMainFontSize"), QStringLiteral("40"));
    EXPECT_EQ(stored("TopMainFontColor"), QStringLiteral("255"));
    EXPECT_EQ(stored("AccMainFontName"), sub);
    EXPECT_EQ(stored("AccMainFontSize"), QStringLiteral("20"));
    EXPECT_EQ(stored("AccMainFontColor"), QString::number(0x008000));
    EXPECT_EQ(stored("MainFontName"), main);
    EXPECT_EQ(stored("MainFontSize"), QStringLiteral("30"));
    EXPECT_EQ(stored("MainFontColor"), QString::number(0x800080));
    QTest::keyClick(second->edtTop, Qt::Key_Escape);
    EXPECT_FALSE(second->Panel3->isVisibleTo(second));

    // The next customer screen reads them, and its boxes show them.
    press(Qt::Key_D, Qt::ControlModifier);
    QApplication::processEvents();
    TfrmDoubelScreen *next = TfrmDoubelScreen::current();
    ASSERT_TRUE(next);
    EXPECT_EQ(shows(next->LabelTop2), titleShows);
    EXPECT_EQ(shows(next->Label2), subShows);
    EXPECT_EQ(shows(next->findChild<QLabel *>(QStringLiteral("lblCaption3"))), captionShows);
    EXPECT_EQ(next->topFont.font->currentFont().family(), title);
    EXPECT_EQ(next->topFont.size->value(), 40);
    EXPECT_EQ(next->topFont.colour->currentText(), QStringLiteral("红色"));
    EXPECT_EQ(next->mainFont.colour->currentText(), QStringLiteral("紫色"));
    next->close();
}

// A short film in the plain YUV4MPEG2 format: frames grey levels apart, so a decoder has
// something to show.
void writeFilm(const QString &file, int frames)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    constexpr int w = 32, h = 32;
    f.write("YUV4MPEG2 W32 H32 F10:1 Ip A1:1 C420jpeg\n");
    for (int i = 0; i < frames; ++i) {
        f.write("FRAME\n");
        f.write(QByteArray(w * h, char(16 + i * 20)));
        f.write(QByteArray(w * h / 2, char(128)));
    }
}

// The film of the second screen: played while no sale is rung up (ShowType 2), giving way to the
// figures with the first line and coming back when the sale is done; a missing or broken film
// leaves the title up and says what is wrong.
TEST_P(SaleScreenTest, TheSecondScreenPlaysItsFilmBetweenSales)
{
    const QString film = home + QStringLiteral("/film.y4m");
    writeFilm(film, 10);
    const auto setFilm = [&](const QString &file, int showType) {
        IniWriteString(iniFile, QStringLiteral("doublescreen"), QStringLiteral("Moviepath"), file);
        IniWriteString(iniFile, QStringLiteral("doublescreen"), QStringLiteral("ShowType"), QString::number(showType));
    };
    RecordingScope boxes;
    Desk desk;
    open();
    const auto second = [this] {
        press(Qt::Key_D, Qt::ControlModifier);
        return TfrmDoubelScreen::current();
    };

    // No film to play: the title stays and the film area tells why.
    const struct {
        QString file, told;
    } missing[] = {{QString(), QStringLiteral("未选择视频文件，请在“选择视频播放”中选择。")},
                   {home + QStringLiteral("/gone.mp4"), QStringLiteral("视频文件不存在：") + home + QStringLiteral("/gone.mp4")}};
    for (const auto &m : missing) {
        setFilm(m.file, 2);
        TfrmDoubelScreen *screen2 = second();
        ASSERT_TRUE(screen2);
        EXPECT_TRUE(screen2->lblFilm->isVisibleTo(screen2)) << m.file.toStdString();
        EXPECT_EQ(screen2->lblFilm->text(), m.told);
        EXPECT_TRUE(screen2->PanleTop->isVisibleTo(screen2));
        EXPECT_FALSE(screen2->filmArea->isVisibleTo(screen2));
    }

    // A film: it plays round and round over the main panel, the title and figures give way.
    setFilm(film, 2);
    TfrmDoubelScreen *screen2 = second();
    ASSERT_TRUE(screen2);
    EXPECT_TRUE(screen2->filmArea->isVisibleTo(screen2));
    EXPECT_FALSE(screen2->PanleTop->isVisibleTo(screen2));
    EXPECT_FALSE(screen2->lblAmount->isVisibleTo(screen2));
    EXPECT_EQ(screen2->MediaPlayer1->source(), QUrl::fromLocalFile(film));
    EXPECT_EQ(screen2->MediaPlayer1->loops(), int(QMediaPlayer::Infinite));
    tavro::test::waitUntil([&] { return screen2->MediaPlayer1->playbackState() == QMediaPlayer::PlayingState; });
    EXPECT_EQ(screen2->MediaPlayer1->error(), QMediaPlayer::NoError) << screen2->MediaPlayer1->errorString().toStdString();
    tavro::test::waitUntil([&] { return screen2->MediaPlayer1->duration() > 0; });   // the film was read: ten frames, one second
    EXPECT_FALSE(screen2->lblFilm->isVisibleTo(screen2));
    // The first line brings back the title and the figures.
    scan(QStringLiteral("B"));
    tavro::test::waitUntil([&] { return screen2->lblAmount->text() == QStringLiteral("100"); });
    EXPECT_TRUE(screen2->PanleTop->isVisibleTo(screen2));
    EXPECT_TRUE(screen2->lblAmount->isVisibleTo(screen2));
    EXPECT_FALSE(screen2->filmArea->isVisibleTo(screen2));
    EXPECT_NE(screen2->MediaPlayer1->playbackState(), QMediaPlayer::PlayingState);
    // The sale gone, the film comes back.
    press(Qt::Key_Delete);
    tavro::test::waitUntil([&] { return screen2->filmArea->isVisibleTo(screen2); });
    EXPECT_FALSE(screen2->PanleTop->isVisibleTo(screen2));

    // A file that is no film: the player's error shows where the film would be.
    const QString broken = home + QStringLiteral("/broken.mp4");
    QFile bad(broken);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("no film at all");
    bad.close();
    screen2->chooseFilm(broken);
    EXPECT_EQ(IniReadString(iniFile, QStringLiteral("doublescreen"), QStringLiteral("Moviepath")), broken);
    tavro::test::waitUntil([&] { return screen2->lblFilm->isVisibleTo(screen2); });
    EXPECT_TRUE(screen2->lblFilm->text().startsWith(QStringLiteral("视频无法播放："))) << screen2->lblFilm->text().toStdString();
    EXPECT_TRUE(screen2->PanleTop->isVisibleTo(screen2));

    // Film only (ShowType 1): a sale's figures never take the screen.
    setFilm(film, 1);
    screen2 = second();
    ASSERT_TRUE(screen2);
    scan(QStringLiteral("B"));
    QSignalSpy polled(screen2->Timer1, &QTimer::timeout);
    tavro::test::waitUntil([&] { return polled.count() > 0; });   // a poll that saw the sale
    EXPECT_FALSE(screen2->Timer2->isActive());
    EXPECT_TRUE(screen2->filmArea->isVisibleTo(screen2));
    EXPECT_FALSE(screen2->lblAmount->isVisibleTo(screen2));
    screen2->close();
}

TAVRO_INSTANTIATE_ENGINES(SaleScreenTest);

} // namespace
} // namespace tavro::test

namespace tavro::test {
namespace {

// The till on a real X server at a till's 800 x 600, driven by keys as the keyboard types them,
// once under a window manager (openbox) and once without one: what the server shows (mapped,
// minimised, on top, focused) and where the keys go. The cashier's script runs beside the
// program, which stays in its own loops (the sale screen and its questions are modal).
class TillOnXScreen : public SaleScreenTest {
protected:
    void SetUp() override
    {
        if (!inXvfbChild())
            GTEST_SKIP() << "runs inside its Xvfb parent";
        SaleScreenTest::SetUp();
    }
    void TearDown() override
    {
        if (inXvfbChild())
            SaleScreenTest::TearDown();
    }

    // A window the cashier sees and types into: shown, not minimised, on top at its middle, with
    // the keyboard (and the window manager's active window).
    using Works = std::function<bool(XWindowId)>;
    // The main window shown; the script types through the server from a thread of its own while
    // the program's loops run here. Whatever it leaves open is closed, so those loops end.
    void asCashier(const std::function<void(XDisplay &x, const Works &works)> &script)
    {
        const bool wm = underWindowManager();
        TfrmMain main;
        main.terminate = [] {};
        main.show();
        main.activateWindow();
        std::atomic<bool> done{false};
        std::thread cashier([&] {
            XDisplay x;
            const Works works = [&](XWindowId w) {
                return w && x.viewable(w) && !x.minimised(w) && x.focused(w) && x.onTopAt(w, x.rect(w).center())
                       && (!wm || x.activeWindow() == w);
            };
            [&] {
                ASSERT_TRUE(x);
                script(x, works);
            }();
            onMain([] {
                for (int i = 0; i < 10 && ActiveModalForm(); ++i)
                    if (auto *d = qobject_cast<QDialog *>(ActiveModalForm()))
                        d->done(0);
                return 0;
            });
            done = true;
        });
        tavro::test::waitUntil([&] { return done.load(); });
        cashier.join();
    }
};

XWindowId shownWindow(const char *name)
{
    return onMain([name]() -> XWindowId {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible())
                return w->internalWinId();
        return 0;
    });
}

XWindowId customerScreen()
{
    return onMain([]() -> XWindowId {
        TfrmDoubelScreen *c = TfrmDoubelScreen::current();
        return c ? c->internalWinId() : 0;
    });
}

int saleLines()
{
    return onMain([] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<TfrmQTSale *>(w); s && s->isVisible())
                return int(s->sale.dtsDetail.rowCount());
        return -1;
    });
}

QString customerTitle()
{
    return onMain([] {
        TfrmDoubelScreen *c = TfrmDoubelScreen::current();
        return c ? c->LabelTop2->text() : QString();
    });
}

QString openQuestion()
{
    return onMain([] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        return box && box->isVisible() ? box->text() : QString();
    });
}

XWindowId questionWindow()
{
    return onMain([]() -> XWindowId {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        return box ? box->internalWinId() : 0;
    });
}

TEST_P(TillOnXScreen, TheCustomerScreenNeverCoversOrMinimisesTheSaleAndAScanNeverDropsIt)
{
    asCashier([&](XDisplay &x, const Works &works) {
        const auto customerAway = [&] {
            const XWindowId c = customerScreen();
            return !c || !x.viewable(c);
        };
        const XWindowId mainWindow = shownWindow("frmMain");
        ASSERT_TRUE(within([&] { return works(mainWindow); })) << "the main window has not the keyboard";
        x.key("F6");
        XWindowId sale = 0;
        ASSERT_TRUE(within([&] { return works(sale = shownWindow("frmQTSale")); })) << "the sale screen";
        x.type(QStringLiteral("B\nA\n"));
        ASSERT_TRUE(within([] { return saleLines() == 2; })) << saleLines();

        // Ctrl+D on one monitor: the customer screen neither covers the sale nor takes a key.
        x.key("d", {"Control_L"});
        ASSERT_TRUE(within([] { return onMain([] { return TfrmDoubelScreen::current() != nullptr; }); }));
        EXPECT_TRUE(within([&] { return works(sale) && customerAway(); })) << "after Ctrl+D";
        x.type(QStringLiteral("B\n"));
        EXPECT_TRUE(within([] { return saleLines() == 3; })) << saleLines();
        EXPECT_EQ(customerTitle(), QStringLiteral("欢迎光临"));

        // Its settings take the keys while open; Esc leaves them and the sale screen, the
        // main window under it, stay shown with the keyboard back on the sale.
        x.key("d", {"Control_L", "Shift_L"});
        EXPECT_TRUE(within([&] { return works(customerScreen()); })) << "the settings";
        x.type(QStringLiteral("Q"));
        EXPECT_TRUE(within([] { return customerTitle() == QLatin1String("Q"); })) << customerTitle().toStdString();
        x.key("Escape");
        EXPECT_TRUE(within([&] { return works(sale) && customerAway(); })) << "after the settings";
        EXPECT_TRUE(x.viewable(mainWindow));
        EXPECT_FALSE(x.minimised(mainWindow));
        x.type(QStringLiteral("A\n"));   // the last line's goods again would add to that line
        EXPECT_TRUE(within([] { return saleLines() == 4; })) << saleLines();

        // Esc, then the scanner's next code: its Enter answers No and the sale stays.
        const struct {
            const char *key;
            bool ctrl;
            QString question;
        } questions[] = {{"Escape", false, QStringLiteral("确实退出前台销售吗？")}, {"Delete", true, QStringLiteral("您真的要删除该单吗？")}};
        for (const auto &q : questions) {
            const QString question = q.question;
            if (q.ctrl)
                x.key(q.key, {"Control_L"});
            else
                x.key(q.key);
            // The question has the keyboard: what the scanner types now goes to it.
            EXPECT_TRUE(within([&] { return openQuestion() == question && x.focused(questionWindow()); })) << question.toStdString();
            x.type(QStringLiteral("B\n"));
            EXPECT_TRUE(within([&] { return works(sale) && openQuestion().isEmpty(); })) << question.toStdString();
            EXPECT_EQ(saleLines(), 4) << question.toStdString();
        }
        // 是 (Y) leaves: the sale screen goes, the main window has the keys, and nothing
        // typed reaches the customer screen.
        x.key("Escape");
        EXPECT_TRUE(within([&] { return !openQuestion().isEmpty() && x.focused(questionWindow()); }));
        x.type(QStringLiteral("y"));
        EXPECT_TRUE(within([&] { return shownWindow("frmQTSale") == 0 && works(mainWindow) && customerAway(); })) << "back on the main window";
        x.type(QStringLiteral("z"));
        EXPECT_EQ(customerTitle(), QStringLiteral("Q"));
    });
}

// The sale screen's number pad on the server: it comes within the sale screen's window, which
// keeps the server's keyboard; what the keyboard types goes into the pad, Enter or Esc ends it,
// and the next scan lands in the goods box. The same with a window manager and without.
TEST_P(TillOnXScreen, TheQuantityPadTakesTheKeysAndGivesThemBackToTheGoodsBox)
{
    asCashier([&](XDisplay &x, const Works &works) {
        XWindowId sale = 0;
        // The pad's title strip in the sale screen's window while the pad is up and has the
        // keys, else an empty rectangle.
        const auto pad = [] {
            return onMain([] {
                auto *p = qobject_cast<TfrmRootInput *>(ActiveModalForm());
                auto *caption = p ? p->findChild<QLabel *>(QStringLiteral("lblCaption")) : nullptr;
                return caption && caption->isVisible() && p->suiEdtInput->hasFocus() ? QRect(caption->mapTo(p->window(), QPoint()), caption->size())
                                                                                    : QRect();
            });
        };
        // The server shows r of the sale screen as the program paints it now (32-bit pixels).
        const auto asPainted = [&](QRect r) {
            const QByteArray shown = x.pixels(sale, r);
            const QImage painted = onMain([r] {
                auto *s = qobject_cast<TfrmQTSale *>(QApplication::activeWindow());
                return s ? s->grab(r).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
            });
            if (painted.size() != r.size() || shown.size() != qsizetype(r.width()) * r.height() * 4)
                return false;
            for (int y = 0; y < r.height(); ++y)
                for (int col = 0; col < r.width(); ++col) {
                    quint32 server = 0;
                    std::memcpy(&server, shown.constData() + (qsizetype(y) * r.width() + col) * 4, 4);
                    if ((server & 0xffffff) != (painted.pixel(col, y) & 0xffffff))
                        return false;
                }
            return true;
        };
        const auto goodsBoxHasKeys = [] {
            return onMain([] {
                auto *s = qobject_cast<TfrmQTSale *>(QApplication::activeWindow());
                return s && QApplication::focusWidget() == s->suiEdtGoods;
            });
        };
        const auto quantity = [](int row) {
            return onMain([row] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *s = qobject_cast<TfrmQTSale *>(w); s && s->isVisible() && row < s->sale.dtsDetail.rowCount())
                        return s->sale.dtsDetail.value(row, QStringLiteral("Quantity")).toDouble();
                return -1.0;
            });
        };
        ASSERT_TRUE(within([&] { return works(shownWindow("frmMain")); })) << "the main window has not the keyboard";
        x.key("F6");
        ASSERT_TRUE(within([&] { return works(sale = shownWindow("frmQTSale")) && goodsBoxHasKeys(); })) << "the sale screen";
        x.type(QStringLiteral("B\n"));
        ASSERT_TRUE(within([] { return saleLines() == 1; })) << saleLines();
        const QRect screenRect = x.rect(sale);

        // F6: the pad on the sale screen, its title "商品数量" as the server shows it, over the
        // screen's middle; the sale screen's window keeps the server's keyboard and no other
        // window came over it.
        x.key("F6");
        QRect at;
        ASSERT_TRUE(within([&] { return (at = pad()).isValid(); })) << "no pad";
        EXPECT_TRUE(QRect(QPoint(), screenRect.size()).contains(at)) << at.x() << "," << at.y();
        EXPECT_TRUE(works(sale));
        EXPECT_TRUE(x.onTopAt(sale, screenRect.topLeft() + at.center()));
        EXPECT_EQ(onMain([] { return ActiveModalForm()->windowTitle(); }), QStringLiteral("商品数量"));
        EXPECT_TRUE(within([&] { return asPainted(at); })) << "the pad as the server shows it";
        const QImage withPad = onMain([at] { return QApplication::activeWindow()->grab(at).toImage(); });
        x.type(QStringLiteral("3\n"));
        EXPECT_TRUE(within([&] { return !pad().isValid() && quantity(0) == 3; })) << quantity(0);
        EXPECT_TRUE(within([&] { return works(sale) && goodsBoxHasKeys(); })) << "the keyboard after Enter";
        // The screen under it is shown again.
        EXPECT_TRUE(within([&] { return asPainted(at); })) << "the screen after the pad";
        EXPECT_NE(onMain([at] { return QApplication::activeWindow()->grab(at).toImage(); }), withPad);
        x.type(QStringLiteral("A\n"));
        EXPECT_TRUE(within([] { return saleLines() == 2; })) << saleLines();

        // Esc: what was typed is dropped and the goods box has the keys.
        x.key("F6");
        EXPECT_TRUE(within([&] { return pad().isValid(); })) << "no pad the second time";
        x.type(QStringLiteral("9"));
        x.key("Escape");
        EXPECT_TRUE(within([&] { return !pad().isValid() && works(sale) && goodsBoxHasKeys(); })) << "the keyboard after Esc";
        EXPECT_EQ(quantity(1), 1);
        x.type(QStringLiteral("B\n"));
        EXPECT_TRUE(within([] { return saleLines() == 3; })) << saleLines();
        EXPECT_EQ(quantity(0), 3);
    });
}

// The modal form or question that has the program's keyboard now: its object name (a question's
// text) and the server's window it is shown in; empty when none is up or its keys are elsewhere.
struct FormUp {
    QString name;
    XWindowId window = 0;
};
FormUp formWithKeys()
{
    return onMain([] {
        QWidget *form = ActiveModalForm();
        QWidget *f = QApplication::focusWidget();
        if (!form || !form->isVisible() || !f || (f != form && !form->isAncestorOf(f)))
            return FormUp();
        auto *box = qobject_cast<QMessageBox *>(form);
        return FormUp{box ? box->text() : form->objectName(), form->window()->internalWinId()};
    });
}

// A cashier's walk through the till's windows by keys: each step's keys, then the form (or
// question) that must have the keyboard in a window the server shows on top, or, with none
// named, the window the walk comes back to with the keys there; `home` says so and `atHome`
// types what the cashier types next there.
struct KeyStep {
    const char *what;
    std::function<void()> keys;
    QString upNow;
    bool typeAtHome = true;
    bool inHomeWindow = false;   // the form comes within the home window, no window of its own
    std::function<bool()> shows;   // what the program shows after the step, when given
};
class KeyWalk {
public:
    KeyWalk(XDisplay &x, const std::function<bool(XWindowId)> &works) : m_x(x), m_works(works) {}
    // A key, with one modifier held when given.
    std::function<void()> tap(const char *key, const char *modifier = nullptr) const
    {
        return [this, key, modifier] {
            if (modifier)
                m_x.key(key, {modifier});
            else
                m_x.key(key);
        };
    }
    std::function<void()> type(const char *text) const
    {
        return [this, text] { m_x.type(QString::fromUtf8(text)); };
    }
    // A point of the screen inside the named control of the form that has the keys.
    QPoint pointOf(const char *control) const
    {
        const QPoint in = onMain([control] {
            QWidget *form = ActiveModalForm();
            auto *w = form ? form->findChild<QWidget *>(QLatin1String(control)) : nullptr;
            return w ? w->mapTo(w->window(), w->rect().center()) : QPoint(-1, -1);
        });
        return m_x.rect(formWithKeys().window).topLeft() + in;
    }
    // What has the keys, for a failure's message.
    std::string where(XWindowId home) const
    {
        const FormUp up = formWithKeys();
        const QString qt = onMain([] {
            QWidget *a = QApplication::activeWindow(), *f = QApplication::focusWidget(), *m = ActiveModalForm();
            return QStringLiteral("active %1, focus %2, modal %3")
                .arg(a ? a->objectName() : QString(), f ? f->objectName() : QString(), m ? m->objectName() : QString());
        });
        return QStringLiteral("%1; form with keys '%2' %3; home focused %4 active %5 on top %6 minimised %7")
            .arg(qt, up.name)
            .arg(up.window)
            .arg(m_x.focused(home))
            .arg(m_x.activeWindow() == home)
            .arg(m_x.onTopAt(home, m_x.rect(home).center()))
            .arg(m_x.minimised(home))
            .toStdString();
    }
    // Each window named shown and never minimised after every step.
    void walk(const std::vector<KeyStep> &steps, const std::function<XWindowId()> &home, const std::function<bool()> &homeHasKeys,
              const std::function<void()> &atHome, const std::vector<XWindowId> &shown) const
    {
        for (const KeyStep &step : steps) {
            SCOPED_TRACE(step.what);
            step.keys();
            if (step.upNow.isEmpty()) {
                EXPECT_TRUE(within([&] { return m_works(home()) && homeHasKeys(); })) << where(home());
                if (step.typeAtHome)
                    atHome();
            } else {
                // Whole on the screen, none of it off an edge.
                const QRect screen = m_x.rect(m_x.root());
                EXPECT_TRUE(within([&] {
                    const FormUp up = formWithKeys();
                    return up.name == step.upNow && m_works(up.window) && screen.contains(m_x.rect(up.window))
                           && (!step.inHomeWindow || up.window == home());
                })) << where(home());
            }
            if (step.shows)
                EXPECT_TRUE(step.shows()) << where(home());
            for (const XWindowId w : shown)
                EXPECT_TRUE(m_x.viewable(w) && !m_x.minimised(w)) << where(home());
        }
    }

private:
    XDisplay &m_x;
    std::function<bool(XWindowId)> m_works;
};

// The cashier's other windows on the server, each driven by keys as a cashier meets them in a
// sale: the card lookup (left by Esc it leaves no card on the sale), the checkout with its card payment and a field's double-click pad, the
// return picker, suspend and recall. While each is up it has the keyboard in a window the server
// shows on top (the checkout and the card window within the sale screen's own); after each the sale screen has it again in the goods box, never minimised or
// covered, and the scanner's next code is a sale line there.
TEST_P(TillOnXScreen, TheTillsOtherWindowsTakeTheKeysAndGiveThemBackToTheGoodsBox)
{
    storedValueCard(QStringLiteral("V9"), 500);
    for (Connection *c : {&server(), &local()})
        services::SetStoredPassword(*c, QStringLiteral("QTCards"), QStringLiteral("CardsCode"), QStringLiteral("V9"), QStringLiteral("v9pw"));
    Options().BackFlag = true;
    asCashier([&](XDisplay &x, const Works &works) {
        const XWindowId mainWindow = shownWindow("frmMain");
        ASSERT_TRUE(within([&] { return works(mainWindow); })) << "the main window has not the keyboard";
        x.key("F6");
        XWindowId sale = 0;
        ASSERT_TRUE(within([&] { return works(sale = shownWindow("frmQTSale")); })) << "the sale screen";
        const auto goodsBoxHasKeys = [] {
            return onMain([] {
                auto *s = qobject_cast<TfrmQTSale *>(QApplication::activeWindow());
                return s && ActiveModalForm() == s && QApplication::focusWidget() == s->suiEdtGoods;
            });
        };
        // Goods on the sale screen now, returns counted below zero.
        const auto units = [] {
            return onMain([] {
                double sum = 0;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *s = qobject_cast<TfrmQTSale *>(w); s && s->isVisible())
                        for (int r = 0; r < s->sale.dtsDetail.rowCount(); ++r)
                            sum += s->sale.dtsDetail.value(r, QStringLiteral("Quantity")).toDouble();
                return sum;
            });
        };
        const KeyWalk k(x, works);
        // The scanner's next code, Enter and all, is a line of the sale.
        const auto scan = [&] {
            const double before = units();
            x.type(QStringLiteral("B\n"));
            EXPECT_TRUE(within([&] { return units() == before + 1; })) << before << " then " << units();
            EXPECT_TRUE(works(sale) && goodsBoxHasKeys()) << k.where(sale);
        };
        const QString back;   // back on the sale screen, the goods box with the keys
        const bool inSale = true;   // the checkout and its card window come within the sale screen's window

        // The card the sale screen shows, with its price type.
        const auto card = [](const QString &code, const QString &priceType) {
            return [code, priceType] {
                return onMain([&] {
                    auto *s = qobject_cast<TfrmQTSale *>(ActiveModalForm());
                    return s && s->lblCardCode->text() == code && s->lblPriceType->text() == priceType;
                });
            };
        };
        x.type(QStringLiteral("B\n"));
        ASSERT_TRUE(within([&] { return units() == 1; })) << units();
        k.walk(
            {
                {"F4: the card lookup", k.tap("F4"), QStringLiteral("frmSelectCards")},
                {"the card's code and Enter", k.type("V9\n"), QStringLiteral("frmCardPSWInput")},
                {"its password and Enter", k.type("v9pw\n"), QStringLiteral("frmSelectCards")},
                {"Esc: no card on the sale", k.tap("Escape"), back, true, false, card(QString(), QString())},
                {"F4: the card lookup again", k.tap("F4"), QStringLiteral("frmSelectCards")},
                {"the card's code and Enter", k.type("V9\n"), QStringLiteral("frmCardPSWInput")},
                {"its password and Enter", k.type("v9pw\n"), QStringLiteral("frmSelectCards")},
                {"F12 takes the card", k.tap("F12"), back, true, false, card(QStringLiteral("V9"), QStringLiteral("固定折扣"))},
                {"F12: the card's part first", k.tap("F12"), QStringLiteral("frmCardPay"), true, inSale},
                {"Enter, Enter, Enter", k.type("\n\n\n"), QStringLiteral("frmQTXSPay"), true, inSale},
                {"F2 in the checkout: the card window again", k.tap("F2"), QStringLiteral("frmCardPay"), true, inSale},
                {"Esc back to the checkout", k.tap("Escape"), QStringLiteral("frmQTXSPay"), true, inSale},
                {"F12 saves the card sale", k.tap("F12"), back},
                {"F12: the checkout of a cash sale", k.tap("F12"), QStringLiteral("frmQTXSPay"), true, inSale},
                {"a double click on 实收: its key pad", [&] { x.click(k.pointOf("suiEdtReciveAmount"), 2); }, QStringLiteral("frmScreenEdit")},
                {"the amount typed into the pad", k.type("150"), QStringLiteral("frmScreenEdit")},
                {"its 确定 clicked", [&] { x.click(k.pointOf("btnOK")); }, QStringLiteral("frmQTXSPay"), true, inSale},
                {"F12 saves the cash sale", k.tap("F12"), back},
                {"Ctrl+T: the return picker", k.tap("t", "Control_L"), QStringLiteral("frmQTback")},
                {"Enter picks the earlier sale", k.type("\n"), back},
                {"F10: suspend?", k.tap("F10"), QStringLiteral("您真的要挂起该单吗？")},
                {"yes", k.type("y"), back},
                {"F11 while selling", k.tap("F11"), QStringLiteral("现在正在销售，不能取单！")},
                {"Enter", k.type("\n"), back},
                {"Del the line scanned since", k.tap("Delete"), back, false},
                {"F11: the suspended sales", k.tap("F11"), QStringLiteral("frmHaltSaleOrder")},
                {"Enter recalls the sale", k.type("\n"), back},
            },
            [&] { return sale; }, goodsBoxHasKeys, scan, {sale, mainWindow});
        EXPECT_EQ(onMain([this] { return server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")).toInt(); }), 2);
    });
}

// The shift handover by keys: a sale suspended first, the question, Enter at the question whether
// to clear the suspended sales (it keeps them), the summary, the next cashier's login while the
// main window is away, the main window with the keys again, the new shift's cash pad, and a sale.
TEST_P(TillOnXScreen, TheShiftHandoverAndTheNextShiftAreWorkedByKeys)
{
    asCashier([&](XDisplay &x, const Works &works) {
        XWindowId mainWindow = shownWindow("frmMain");
        ASSERT_TRUE(within([&] { return works(mainWindow); })) << "the main window has not the keyboard";
        const auto mainHasKeys = [] {
            return onMain([] {
                QWidget *a = QApplication::activeWindow();
                return a && a->objectName() == QLatin1String("frmMain") && !ActiveModalForm();
            });
        };
        const KeyWalk k(x, works);
        const QString back;   // the main window with the keys
        const auto suspended = [] { return onMain([] { return SuspendedSaleCount(); }); };
        k.walk(
            {
                {"F6: the sale screen", k.tap("F6"), QStringLiteral("frmQTSale")},
                {"a goods scanned", k.type("B\n"), QStringLiteral("frmQTSale")},
                {"F10: suspend?", k.tap("F10"), QStringLiteral("您真的要挂起该单吗？")},
                {"yes", k.type("y"), QStringLiteral("frmQTSale"), true, false, [&] { return suspended() == 1; }},
                {"Esc: leave the sale?", k.tap("Escape"), QStringLiteral("确实退出前台销售吗？")},
                {"yes", k.type("y"), back},
                {"F3: hand over?", k.tap("F3"), QStringLiteral("是否要进行交班操作?")},
                {"yes", k.type("y"), QStringLiteral("有挂单存在，是否要清除?")},
                // A scanner's Enter, or a hurried one, keeps them.
                {"Enter", k.type("\n"), QStringLiteral("frmShowOverMsg"), true, false, [&] { return suspended() == 1; }},
                {"Esc: the next cashier's login", k.tap("Escape"), QStringLiteral("frmConnectToServer")},
                {"the code and the password", k.type("01\npw\n"), back},
                {"F2: the new shift's cash", k.tap("F2"), QStringLiteral("frmGetBoxMoney")},
                {"the amount", k.type("100\n"), QStringLiteral("当班操作完成，您可以开始销售了！")},
                {"Enter", k.type("\n"), back},
            },
            [&] { return mainWindow = shownWindow("frmMain"); }, mainHasKeys, [] {}, {});
        EXPECT_TRUE(onMain([] { return Shift().shiftOpen(); }));
        EXPECT_EQ(suspended(), 1);
        x.key("F6");
        XWindowId sale = 0;
        EXPECT_TRUE(within([&] { return works(sale = shownWindow("frmQTSale")); })) << k.where(sale);
        x.type(QStringLiteral("B\n"));
        EXPECT_TRUE(within([] { return saleLines() == 1; })) << saleLines();
    });
}

// The touch keyboard beside the till, started as scripts/run.sh starts it (Tappora --hidden), stays
// out of sight until the cashier asks for it: Ctrl+J at the sale, the login's 键盘 after a
// handover. Shown, it leaves the keys with the till's window, and what the cashier types lands
// there.
TEST_P(TillOnXScreen, TheKeyboardBesideTheTillShowsWhenTheCashierAsksForIt)
{
    const QString socket = QStringLiteral("tavro-test-tappora-") + dbName;
    qputenv("TAVRO_TAPPORA_SOCKET", socket.toUtf8());
    const QString tappora = QCoreApplication::applicationDirPath() + QStringLiteral("/Tappora");
    QTemporaryDir settings;   // where the keyboard keeps its layout, none of the user's
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    QProcess keyboard;
    keyboard.setProcessEnvironment(env);
    const auto listening = [&] {
        QLocalSocket s;
        s.connectToServer(socket);
        return s.waitForConnected(-1);
    };
    const auto start = [&] {
        keyboard.start(tappora, {QStringLiteral("--hidden")});
        return keyboard.waitForStarted(-1) && within([&] { return listening() || keyboard.state() == QProcess::NotRunning; }) && listening();
    };
    // Ended as run.sh ends it with the till.
    const auto end = [&] {
        QProcess quit;
        quit.setProcessEnvironment(env);
        quit.start(tappora, {QStringLiteral("--quit")});
        return quit.waitForFinished(-1) && keyboard.waitForFinished(-1);
    };
    ASSERT_TRUE(start()) << keyboard.readAll().toStdString();
    asCashier([&](XDisplay &x, const Works &works) {
        XWindowId mainWindow = shownWindow("frmMain");
        ASSERT_TRUE(within([&] { return works(mainWindow); })) << "the main window has not the keyboard";
        XWindowId pad = 0;   // the keyboard's window, made at its start
        const auto hidden = [&] {
            within([&] { return (pad = x.titled(QStringLiteral("屏幕键盘"))) != 0; });
            return !x.viewable(pad);
        };
        const auto shown = [&] { return within([&] { return x.viewable(pad); }); };
        const auto mainHasKeys = [] {
            return onMain([] {
                QWidget *a = QApplication::activeWindow();
                return a && a->objectName() == QLatin1String("frmMain") && !ActiveModalForm();
            });
        };
        const auto focused = [] {
            return onMain([] {
                QWidget *f = QApplication::focusWidget();
                return f ? f->objectName() : QString();
            });
        };
        // Tab until the named control has the keys.
        const auto tabTo = [&](const char *name) {
            return [&, name] {
                for (int tab = 0; tab < 6 && focused() != QLatin1String(name); ++tab) {
                    const QString before = focused();
                    x.key("Tab");
                    within([&] { return focused() != before; });
                }
            };
        };
        const KeyWalk k(x, works);
        const QString back;   // the main window with the keys
        EXPECT_TRUE(hidden()) << "at the till's start";
        k.walk(
            {
                {"F6: the sale screen", k.tap("F6"), QStringLiteral("frmQTSale"), true, false, hidden},
                {"Ctrl+J: the keyboard", k.tap("j", "Control_L"), QStringLiteral("frmQTSale"), true, false, shown},
                {"a goods scanned", k.type("B\n"), QStringLiteral("frmQTSale"), true, false, [] { return within([] { return saleLines() == 1; }); }},
                {"Esc: leave the sale?", k.tap("Escape"), QStringLiteral("确实退出前台销售吗？")},
                {"yes", k.type("y"), back},
            },
            [&] { return mainWindow = shownWindow("frmMain"); }, mainHasKeys, [] {}, {});
        // The till and its keyboard again, for the login's door.
        ASSERT_TRUE(onMain([&] { return end() && start(); })) << keyboard.readAll().toStdString();
        k.walk(
            {
                {"F3: hand over?", k.tap("F3"), QStringLiteral("是否要进行交班操作?")},
                {"yes", k.type("y"), QStringLiteral("frmShowOverMsg")},
                {"Esc: the next cashier's login", k.tap("Escape"), QStringLiteral("frmConnectToServer"), true, false, hidden},
                {"Tab to 键盘", tabTo("btnKeyboard"), QStringLiteral("frmConnectToServer"), true, false, [&] { return focused() == QLatin1String("btnKeyboard"); }},
                {"Space: the keyboard", k.tap("space"), QStringLiteral("frmConnectToServer"), true, false, shown},
                {"Tab round to the code", tabTo("edtCode"), QStringLiteral("frmConnectToServer")},
                {"the code and the password", k.type("01\npw\n"), back},
            },
            [&] { return mainWindow = shownWindow("frmMain"); }, mainHasKeys, [] {}, {});
    });
    EXPECT_TRUE(end());
    qunsetenv("TAVRO_TAPPORA_SOCKET");
}

TAVRO_INSTANTIATE_ENGINES(TillOnXScreen);

// The cases above on a till's two screen sizes, with and without a window manager, on each engine;
// and a card sale's payment and refund and a printer that never answers, as a shop's screen shows
// them. Each screen size's cases and the sale screen's are a suite, each engine an entry, so that no
// entry comes near its time limit on a loaded machine.
class TillOnXScreensRun : public ::testing::TestWithParam<Engine> {
protected:
    void expectPassAt(const char *size, const QString &cases)
    {
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << engineName(GetParam()) << " is not available";
        const QStringList skipped = expectPassOnXvfb({QString::fromLatin1(size)}, cases);
        if (!skipped.isEmpty())
            GTEST_SKIP() << skipped.join(u' ').toStdString();
    }
    QString engine() const { return QString::fromStdString(engineName(GetParam())); }
};

class TillOnXScreensAt800x600 : public TillOnXScreensRun {};
TEST_P(TillOnXScreensAt800x600, WithAndWithoutAWindowManager)
{
    expectPassAt("800x600x24", QStringLiteral("Engines/TillOnXScreen.*/") + engine());
}
TAVRO_INSTANTIATE_ENGINES(TillOnXScreensAt800x600);

class TillOnXScreensAt1024x768 : public TillOnXScreensRun {};
TEST_P(TillOnXScreensAt1024x768, WithAndWithoutAWindowManager)
{
    expectPassAt("1024x768x24", QStringLiteral("Engines/TillOnXScreen.*/") + engine());
}
TAVRO_INSTANTIATE_ENGINES(TillOnXScreensAt1024x768);

class SaleScreenOnXScreens : public TillOnXScreensRun {};
TEST_P(SaleScreenOnXScreens, At800x600WithAndWithoutAWindowManager)
{
    QStringList cases;
    for (const char *name : {"AStoredValueCardPaysItsPartAndCashTheRest", "AReturnShowsWhatGoesBackOntoTheCardAndTheDrawerOpensOnlyForCash",
                             "EscInTheCardWindowKeepsTheSaleAndAShortCardPaymentTakesTheRestInCash",
                             "ACardSalesChangeIsShownSavedAndPrintedAsOneAndOnlyCashOpensTheDrawer",
                             "PickersForGoodsColourSizeAndTheSalesAssistant",
                             "TheCustomerScreensSettingsSetTheFontSizeAndColourOfItsTexts",
                             "APrinterThatNeverAnswersLeavesTheSaleSavedAndTheTillFreeAfterOneWait"})
        cases << QStringLiteral("Engines/SaleScreenTest.%1/%2").arg(QLatin1String(name), engine());
    expectPassAt("800x600x24", cases.join(u':'));
}
TAVRO_INSTANTIATE_ENGINES(SaleScreenOnXScreens);

// On a display with two screens the second screen takes the last one. Run by the test below in a
// child process on a private Xvfb server with two screens.
TEST(SecondMonitorChild, TheCustomerScreenMovesToTheSecondMonitor)
{
    if (!inXvfbChild())
        GTEST_SKIP() << "runs inside its Xvfb parent";
    QTemporaryDir home;
    Till().strIniFile = home.filePath(QStringLiteral("QTSet.ini"));
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    TfrmDoubelScreen screen;
    screen.show();
    QApplication::processEvents();
    screen.btnScreen->click();
    QApplication::processEvents();
    EXPECT_EQ(screen.windowHandle()->screen(), QGuiApplication::screens().constLast());
    EXPECT_EQ(screen.geometry().size(), QGuiApplication::screens().constLast()->geometry().size());
    EXPECT_FALSE(screen.Panel3->isVisible());
    Till().strIniFile.clear();
}

TEST(SecondMonitor, OnAnXvfbServerWithTwoScreens)
{
    const QStringList skipped = expectPassOnXvfb({QStringLiteral("1024x768x24"), QStringLiteral("800x600x24")}, QStringLiteral("SecondMonitorChild.*"));
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(u' ').toStdString();
}

} // namespace
} // namespace tavro::test
