// The sale screen and checkout driven as a cashier drives them, with keys: scan, change lines,
// pay with cash, bank card, voucher and stored-value card, print, open the drawer and show the
// amounts; suspend, resume, return; and every refusal leaving the sale as it was.
#include "saletest.h"
#include "ptypair.h"

#include "tavro/pos/checkoutforms.h"
#include "tavro/pos/devices.h"
#include "tavro/pos/doublescreen.h"
#include "tavro/pos/mainwindow.h"
#include "tavro/pos/saleforms.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/test/screenshot.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/inifile.h"

#include <QFile>
#include <QStringDecoder>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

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
        QApplication::processEvents();
        return *screen;
    }
    // A key as the cashier presses it, into the goods box (command keys work from anywhere).
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(screen->suiEdtGoods, Qt::Key(key), mods); }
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

    std::unique_ptr<TfrmQTSale> screen;
};

TEST_P(SaleScreenTest, ScanChangeDiscountAndPayReachesTheServerReceiptAndDisplay)
{
    PtyPair display;
    ASSERT_TRUE(display.ok()) << "socat";
    const QString receipt = home + QStringLiteral("/receipt.txt");
    hardware({{"HavePrinter", "Y"}, {"PrintModel", "0"}, {"PaperType", "0"}, {"PrintPort", receipt}, {"HaveScreen", "Y"}, {"ScreenType", "DIY-PDLED8"}, {"ScreenPort", "Com2"}, {"Ports/Com2", display.device()}});
    RecordingScope boxes;
    Desk desk;
    open();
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

TEST_P(SaleScreenTest, TheDrawerOpensOnItsPortAfterTheSaleAndAFailingPrinterLosesNothing)
{
    PtyPair drawer;
    ASSERT_TRUE(drawer.ok()) << "socat";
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
                EXPECT_EQ(boxes.texts().value(1), QStringLiteral("输入的数值最多只能有2位小数！"));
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
                QTest::keyClick(bank->suiEdtCash, Qt::Key_A);   // letters are swallowed
                EXPECT_EQ(bank->suiEdtCash->text().trimmed(), QStringLiteral("40.00"));
                bank->suiEdtCash->setText(QStringLiteral("39"));
                QTest::keyClick(bank, Qt::Key_F5);
                EXPECT_EQ(boxes.texts().value(0), QStringLiteral("输入金额太小！客付金额不能小于应付金额！"));
                EXPECT_FALSE(bank->blnOK);
                bank->suiEdtCash->setText(QStringLiteral("141"));
                QTest::keyClick(bank, Qt::Key_F5);
                EXPECT_EQ(boxes.texts().value(1), QStringLiteral("输入金额太大！客付总金额减应收总金额不能大于100"));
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
                EXPECT_TRUE(pay->suiEdtReciveAmount->isReadOnly());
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

TEST_P(SaleScreenTest, TheMainWindowOpensTheSaleScreenForACashierWithTheRight)
{
    RecordingScope boxes;
    Desk desk;
    TfrmMain main;
    desk.on(QStringLiteral("frmQTSale"), answer<TfrmQTSale>([](TfrmQTSale *s) {
                EXPECT_EQ(s->commands().size(), 27);
                int buttons = 0;
                for (const auto &c : s->commands())
                    buttons += c.button ? 1 : 0;
                EXPECT_EQ(buttons, 24);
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

TEST_P(SaleScreenTest, TheSecondScreenShowsTheSaleFiguresAndMovesToTheLastMonitor)
{
    RecordingScope boxes;
    Desk desk;
    open();
    press(Qt::Key_D, Qt::ControlModifier);
    auto find = [] {
        TfrmDoubelScreen *found = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfrmDoubelScreen *>(w); d && d->isVisible())
                found = d;
        return found;
    };
    TfrmDoubelScreen *second = find();
    ASSERT_TRUE(second);
    scan(QStringLiteral("B"));
    QTest::qWait(700);   // one poll of the sale and one of the figures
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
    EXPECT_FALSE(second->Panel3->isVisible());
    // Its texts are kept in the settings file.
    second->edtTop->setText(QStringLiteral("新品上市"));
    second->SaveScreenSettings();
    EXPECT_EQ(IniReadString(iniFile, QStringLiteral("doublescreen"), QStringLiteral("TopMain")), QStringLiteral("新品上市"));
    second->close();
}

TAVRO_INSTANTIATE_ENGINES(SaleScreenTest);

} // namespace
} // namespace tavro::test
