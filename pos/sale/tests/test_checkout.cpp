// The money rules of checkout and its payment dialogs, as tables of the cashier's cases.
#include "tavro/pos/checkout.h"
#include "tavro/pos/sale.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace {

TEST(CheckoutRules, TenderedAgainstDue)
{
    struct Case {
        const char *tendered;
        double due;
        TenderCheck result;
        double change;
    };
    const Case cases[] = {
        {"", 100, TenderCheck::Empty, 0},
        {"  ", 100, TenderCheck::Empty, 0},
        {"abc", 100, TenderCheck::NotNumber, 0},
        {"12.345", 100, TenderCheck::NotNumber, 0},   // beyond two decimals
        {"250", 100, TenderCheck::TooMuchChange, 0},
        {"200.01", 100, TenderCheck::TooMuchChange, 0},
        {"200", 100, TenderCheck::Ok, 100},           // exactly 100 change passes
        {"200.00", 100, TenderCheck::Ok, 100},
        {"100", 100, TenderCheck::Ok, 0},
        {"50", 100, TenderCheck::Ok, -50},            // refused later by confirm
        {"-38", -38, TenderCheck::Ok, 0},             // a return pays out
        {"100.3", 100.1, TenderCheck::Ok, 0.2},
    };
    for (const Case &c : cases) {
        double change = 0;
        EXPECT_EQ(CheckTendered(QString::fromLatin1(c.tendered), c.due, change), c.result) << c.tendered;
        if (c.result == TenderCheck::Ok)
            EXPECT_DOUBLE_EQ(change, c.change) << c.tendered;
    }
}

TEST(CheckoutRules, RoundOffs)
{
    EXPECT_DOUBLE_EQ(RoundToWhole(-37.60), -38.00);
    EXPECT_DOUBLE_EQ(RoundOffByAmount(-37.60, 0.60), -37.00);
    EXPECT_DOUBLE_EQ(RoundToWhole(37.50), 38.00);
    EXPECT_DOUBLE_EQ(RoundToWhole(37.49), 37.00);
    EXPECT_DOUBLE_EQ(RoundToWhole(-0.5), -1.00);
    EXPECT_DOUBLE_EQ(RoundOffByAmount(123.45, 0.45), 123.00);
    // Each round-off starts again from the sale's amount: 1, then 2, is the amount less 2.
    const double amount = 123.45;
    RoundOffByAmount(amount, 1);
    EXPECT_DOUBLE_EQ(RoundOffByAmount(amount, 2), 121.45);
}

TEST(CheckoutRules, CardAndBankSplits)
{
    // Balance, due, what a return gives back onto the card, and the card and cash parts offered:
    // an overdrawn card offers nothing, a return goes back onto the card as far as it paid, the
    // rest in cash.
    const double splits[][5] = {{80, 100, 0, 80, 20},  {150, 100, 0, 100, 0}, {-50, 69, 0, 0, 69},
                                {0, 69, 0, 0, 69},     {150, -69, 0, 0, -69}, {150, -69, 50, -50, -19},
                                {0, -69, 69, -69, 0}};
    for (const auto &c : splits) {
        const CardSplit split = OpeningCardSplit(c[0], c[1], c[2]);
        EXPECT_DOUBLE_EQ(split.card, c[3]) << c[0] << " on " << c[1];
        EXPECT_DOUBLE_EQ(split.cash, c[4]) << c[0] << " on " << c[1];
        // Shown as the saved figures are: no "-0.00".
        EXPECT_FALSE(MoneyText(split.card).startsWith(QStringLiteral("-0.00"))) << c[0] << " on " << c[1];
    }

    struct Card {
        double card, cash, due, balance, refund;
        const char *refusal;
    };
    const Card cards[] = {
        {80, 20, 100, 80, 0, ""},
        {0, 0, 100, 150, 0, ""},   // a shortfall of exactly 100 passes here
        {0, 0, 100.01, 150, 0, "应收金额与客付总金额不等！"},
        {160, 0, 100, 150, 0, "卡内余额不足，不能支付！"},
        {-10, 0, -10, 150, 0, "储值卡支付不能为负数，退货请退现金！"},
        {0, 69, 69, -50, 0, ""},
        {1, 68, 69, -50, 0, "卡内余额不足，不能支付！"},
        {0, -69, -69, 150, 0, ""},
        {100, 100.01, 100, 150, 0, "输入金额太大！客付总金额减应收总金额不能大于100"},
        // A return onto the card that paid: exactly what its save puts back there.
        {-50, -19, -69, 0, 50, ""},
        {0, -69, -69, 0, 50, "退货应退回储值卡50！"},
        {-60, -9, -69, 0, 50, "退货应退回储值卡50！"},
    };
    for (const Card &c : cards)
        EXPECT_EQ(CheckCardPay(c.card, c.cash, c.due, c.balance, c.refund), QString::fromUtf8(c.refusal)) << c.card << "+" << c.cash;

    // What checkout shows of a card sale, and whether the drawer has cash to take or give.
    const auto cardParts = [](double due, double card) {
        CheckoutPayments p;
        p.due = due;
        p.cardPay = card;
        return CardPartsText(p);
    };
    EXPECT_EQ(cardParts(69, 50), QStringLiteral("储值卡付：50.00  现金：19.00"));
    EXPECT_EQ(cardParts(-69, -50), QStringLiteral("退回储值卡：50.00  退现金：19.00"));
    EXPECT_EQ(cardParts(-69, 0), QStringLiteral("退回储值卡：0.00  退现金：69.00"));
    EXPECT_EQ(cardParts(-50, -50), QStringLiteral("退回储值卡：50.00  退现金：0.00"));
    EXPECT_EQ(cardParts(138, 138.4), QStringLiteral("储值卡付：138.00  现金：0.00"));
    EXPECT_FALSE(CashChangesHands(0, 0));
    EXPECT_FALSE(CashChangesHands(0.001, -0.004));
    EXPECT_TRUE(CashChangesHands(-19, 0));
    EXPECT_TRUE(CashChangesHands(0, 1));

    struct Bank {
        double bank, voucher, cash, due;
        const char *refusal;
    };
    const Bank banks[] = {
        {60, 0, 40, 100, ""},
        {60, 0, 39, 100, "输入金额太小！客付金额不能小于应付金额！"},
        {60, 0, 140, 100, ""},
        {60, 0, 141, 100, "输入金额太大！客付总金额减应收总金额不能大于100"},
        {0, 50, 50, 100, ""},
    };
    for (const Bank &b : banks)
        EXPECT_EQ(CheckBankPay(b.bank, b.voucher, b.cash, b.due), QString::fromUtf8(b.refusal)) << b.bank << "+" << b.cash;
}

TEST(CheckoutRules, TypedNumbersAndTexts)
{
    // The till's fields through the one figure check: as typed, within the figure range, and
    // within the field's own range and places.
    struct Case {
        const char *text;
        FigureRange range;
        const char *message;
    };
    const Case cases[] = {
        {"12.5", kPaidRange, ""},
        {"x1", kPaidRange, "“金额”的值“x1”不是有效的数字！"},
        {"-1", kPaidRange, "“金额”的值“-1”不能小于0！"},
        {"-1", kQuantityRange, ""},
        {"-1", kSignedMoneyRange, ""},
        {"1.234", kPaidRange, "“金额”的值“1.234”最多只能有2位小数！"},
        {"1.234", kQuantityRange, ""},
        {"1e3", kQuantityRange, "“金额”的值“1e3”不是有效的数字！"},
        {".5", kPaidRange, ""},
        {"99999999999", kPriceRange, "“金额”的值“99999999999”超出了范围，不能超过99999999！"},
        {"-0.5", kPriceRange, "“金额”的值“-0.5”不能小于0！"},
        {"0", kDiscountRange, "“金额”的值“0”必须大于0！"},
        {"120", kDiscountRange, "“金额”的值“120”不能大于100！"},
    };
    for (const Case &c : cases) {
        double v = 0;
        EXPECT_EQ(services::TypedFigureFault(QStringLiteral("金额"), QString::fromLatin1(c.text), v, c.range), QString::fromUtf8(c.message)) << c.text;
    }
    EXPECT_EQ(MoneyText(12.5), QStringLiteral("12.50  "));
    EXPECT_EQ(MoneyText(1234.5), QStringLiteral("1234.50"));
    EXPECT_EQ(QRPayAmount(1, 123.45), QStringLiteral("12345"));
    EXPECT_EQ(QRPayAmount(2, 123.45), QStringLiteral("123.45"));
    EXPECT_EQ(QRPayAmount(1, 10), QStringLiteral("1000"));
    EXPECT_EQ(QRPayAmount(2, 10), QStringLiteral("10"));
}

TEST(CheckoutRules, PaymentsIntoTheHeader)
{
    SaleEngine sale;   // no sale started: only the record shapes are used
    sale.dtsMain.append();
    sale.dtsMain.setValue(QStringLiteral("Amount"), 100.4);
    sale.dtsMain.setValue(QStringLiteral("AdjustAmount"), 0.0);
    sale.dtsMain.setValue(QStringLiteral("BackAmount"), 0.0);
    sale.dtsMain.post();
    const QDateTime when(QDate(2026, 12, 14), QTime(9, 0));
    CheckoutPayments p;
    p.due = 100;
    p.change = 40;
    p.bankCard = 60;
    p.voucher = 10;
    p.voucherCode = QStringLiteral("Q1");
    WriteCheckoutPayments(sale.dtsMain, p, 1, when);
    const Dataset &h = sale.dtsMain;
    EXPECT_DOUBLE_EQ(h.toDouble(QStringLiteral("RealAmount")), 100);
    EXPECT_DOUBLE_EQ(h.toDouble(QStringLiteral("CashAmount")), 30);
    EXPECT_DOUBLE_EQ(h.toDouble(QStringLiteral("BankCardAmount")), 60);
    EXPECT_DOUBLE_EQ(h.toDouble(QStringLiteral("Card1Amount")), 10);
    EXPECT_DOUBLE_EQ(h.toDouble(QStringLiteral("AdjustAmount")), 0.4);
    EXPECT_DOUBLE_EQ(h.toDouble(QStringLiteral("BackAmount")), 40);
    EXPECT_EQ(h.text(QStringLiteral("CardNo1")), QStringLiteral("Q1"));
    EXPECT_EQ(h.toDateTime(QStringLiteral("OrderDate")), when);

    // A stored-value card sale: its card part beside the others, the change it showed, the
    // round-off made after the card window.
    CheckoutPayments card;
    card.due = 100;
    card.cardPay = 80;
    card.change = 5;
    WriteCheckoutPayments(sale.dtsMain, card, 2, when);
    EXPECT_DOUBLE_EQ(h.toDouble(QStringLiteral("CardAmount")), 80);
    EXPECT_DOUBLE_EQ(h.toDouble(QStringLiteral("CashAmount")), 20);
    EXPECT_DOUBLE_EQ(h.toDouble(QStringLiteral("BankCardAmount")), 0);
    EXPECT_DOUBLE_EQ(h.toDouble(QStringLiteral("AdjustAmount")), 0.4);
    EXPECT_DOUBLE_EQ(h.toDouble(QStringLiteral("BackAmount")), 5);
    EXPECT_EQ(h.text(QStringLiteral("CardNo1")), QString());
}

// One reckoning of a checkout's parts: the card capped at what is owed, the cash still owed, the
// tendered figure after a payment window and whether the tendered box takes typed cash.
TEST(CheckoutRules, WhatTheCardAndTheOtherPartsLeaveInCash)
{
    struct Case {
        double due, card, bank, voucher, wx, handed;
        double cardPart, cashOwed, tendered, rest;
        bool takesCash;
    };
    const Case cases[] = {
        {69, 50, 0, 0, 0, 20, 50, 19, 70, 19, true},          // 1 back in cash
        {69, 50, 0, 0, 0, 0, 50, 19, 50, 19, true},           // short: the cashier types the cash
        {138, 138, 0, 0, 0, 20, 138, 0, 138, 0, false},       // wholly on the card: no cash taken
        {138, 138.4, 0, 0, 0, 0, 138, 0, 138, 0, false},      // a round-off below the card's part
        {100, 80, 15, 5, 0, 0, 80, 0, 100, 20, false},        // the rest by bank card and voucher
        {100, 80, 10, 0, 0, 20, 80, 10, 110, 20, true},
        {100, 0, 0, 0, 100, 0, 0, 0, 100, 100, false},        // a QR payment
        {-69, -50, 0, 0, 0, -19, -50, -19, -69, -19, true},   // a return: 19 paid out
        {-50, -50, 0, 0, 0, 0, -50, 0, -50, 0, false},        // a return wholly onto the card
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        CheckoutPayments p;
        p.due = c.due;
        p.cardPay = c.card;
        p.bankCard = c.bank;
        p.voucher = c.voucher;
        p.wx = c.wx;
        EXPECT_DOUBLE_EQ(p.cardPart(), c.cardPart) << c.due << " card " << c.card;
        EXPECT_DOUBLE_EQ(p.cashOwed(), c.cashOwed) << c.due << " card " << c.card;
        EXPECT_DOUBLE_EQ(p.tenderedWith(c.handed), c.tendered) << c.due << " card " << c.card;
        EXPECT_DOUBLE_EQ(p.restAfterCard(), c.rest) << c.due << " card " << c.card;
        EXPECT_EQ(p.takesCash(), c.takesCash) << c.due << " card " << c.card;
    }
}

} // namespace

#include "tavro/pos/posdata.h"
#include "tavro/pos/qrpay.h"
#include "tavro/platform/inifile.h"

#include "paypageserver.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(QRPayment, PayPageAddressDirectoryAndPaymentLookUp)
{
    QTemporaryDir dir;
    Till().strIniFile = dir.filePath(QStringLiteral("QTSet.ini"));
    Till().strShopName = QStringLiteral("天河店");
    PaySettings &s = PaySet();
    s.strWXUrl = QStringLiteral("http://pay.example:808/wx/native.php");
    s.strWXAppID = QStringLiteral("wxapp");
    s.strWXMchID = QStringLiteral("m1");
    s.strWXPartnerKey = QStringLiteral("k1");
    s.strWXBarW = s.strWXBarH = QStringLiteral("200");
    s.strAliUrl = QStringLiteral("http://pay.example:808/wx/ali.php");
    s.strAliAppID = QStringLiteral("2088");
    s.strAliMchID = QStringLiteral("shop@example.com");
    PayHandOver &v = PayValues();
    v.strPayOrderNo = QStringLiteral("XS01");
    v.strPayGoods = QStringLiteral("衬衫(A) 红 M 数量:1;");
    for (const auto &[wechat, amount, expected] :
         {std::tuple{true, 123.45, "http://pay.example:808/wx/native.php?APPID=wxapp&MCHID=m1&KEY=k1&bartype=0&barw=200&barh=200&shopname="},
          std::tuple{false, 123.45, "http://pay.example:808/wx/ali.php?APPID=2088&MCHID=shop%40example.com&KEY=&bartype=0&shopname="}}) {
        v.strPayAmount = QRPayAmount(wechat ? 1 : 2, amount);
        const QString url = BuildPayUrl(QStringLiteral("0"), wechat);
        EXPECT_TRUE(url.startsWith(QString::fromLatin1(expected))) << url.toStdString();
        EXPECT_TRUE(url.endsWith(wechat ? QStringLiteral("&amount=12345") : QStringLiteral("&amount=123.45"))) << url.toStdString();
        EXPECT_TRUE(url.contains(QStringLiteral("shopname=%E5%A4%A9%E6%B2%B3%E5%BA%97"))) << url.toStdString();
        // The key travels to the service only; whatever is shown has it masked.
        const QString shown = PayUrlForDisplay(url);
        EXPECT_TRUE(shown.contains(QStringLiteral("&KEY=******&bartype=0"))) << shown.toStdString();
        EXPECT_EQ(shown.size() - url.size(), wechat ? 4 : 6);
    }

    // The directory: the first address, then the alternative one.
    PayServer server;
    EXPECT_FALSE(ReadPayServerDirectory(server, true));
    QFile xml(dir.filePath(QStringLiteral("db.xml")));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write("<db><wxip>10.0.0.1</wxip><wxip2>10.0.0.2</wxip2><wxdbname>wxpay</wxdbname><wxsa>pay</wxsa><wxpassword>p</wxpassword></db>");
    xml.close();
    IniWriteString(Till().strIniFile, QStringLiteral("PayServer"), QStringLiteral("Directory"), xml.fileName());
    ASSERT_TRUE(ReadPayServerDirectory(server, true));
    EXPECT_EQ(server.address, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(server.database, QStringLiteral("wxpay"));
    ASSERT_TRUE(ReadPayServerDirectory(server, false));
    EXPECT_EQ(server.address, QStringLiteral("10.0.0.1"));

    // Only this order of this merchant counts as paid.
    Connection pay;
    ConnectParams p;
    p.file = dir.filePath(QStringLiteral("wxpay.db"));
    pay.open(p);
    pay.exec(QStringLiteral("CREATE TABLE WXOffPay (Orderno VARCHAR(50), AppID VARCHAR(100))"));
    pay.exec(QStringLiteral("CREATE TABLE TaobaoOffPay (Orderno VARCHAR(50), Seller_email VARCHAR(100))"));
    pay.exec(QStringLiteral("INSERT INTO WXOffPay VALUES ('XS01', 'other'), ('XS02', 'wxapp')"));
    pay.exec(QStringLiteral("INSERT INTO TaobaoOffPay VALUES ('XS01', 'shop@example.com')"));
    EXPECT_FALSE(FindPayment(pay, 1, QStringLiteral("XS01")));
    EXPECT_TRUE(FindPayment(pay, 1, QStringLiteral("XS02")));
    EXPECT_TRUE(FindPayment(pay, 2, QStringLiteral("XS01")));
    EXPECT_FALSE(FindPayment(pay, 2, QStringLiteral("XS02")));
    PaySet() = PaySettings();
    PayValues() = PayHandOver();
    Till().strIniFile.clear();
    Till().strShopName.clear();
}

} // namespace

namespace tavro::test {
namespace {

// The code of the pay page as a browser would show it: the page's own picture, or the picture
// the page names (relative address or inline data); a page without one, or an error, gives none.
TEST(QRPayment, ThePayCodeIsThePicturePayPageShows)
{
    const QByteArray png("\x89PNG\r\n\x1a\nfake-code");
    PayPageServer service;
    service.pages.insert(QStringLiteral("/wx/direct.php"), {"image/png", png});
    service.pages.insert(QStringLiteral("/wx/page.php"), {"text/html", "<html><body><p>扫码</p><IMG class=\"c\" src='code.png?o=1'></body></html>"});
    service.pages.insert(QStringLiteral("/wx/code.png"), {"image/png", png});
    service.pages.insert(QStringLiteral("/wx/inline.php"), {"text/html", "<img src=\"data:image/png;base64," + png.toBase64() + "\">"});
    service.pages.insert(QStringLiteral("/wx/none.php"), {"text/html", "<p>error</p>"});
    const struct {
        const char *page;
        bool found;
        const char *error;
    } cases[] = {
        {"/wx/direct.php", true, ""},
        {"/wx/page.php", true, ""},
        {"/wx/inline.php", true, ""},
        {"/wx/none.php", false, "支付页面没有二维码图片"},
        {"/wx/missing.php", false, "支付页面返回错误"},
    };
    for (const auto &c : cases) {
        QString error;
        const QString url = service.url(QString::fromLatin1(c.page)) + QStringLiteral("?APPID=a&KEY=secret&amount=1");
        const QByteArray code = FetchPayCode(url, &error);
        EXPECT_EQ(code, c.found ? png : QByteArray()) << c.page;
        EXPECT_EQ(error.left(QString::fromUtf8(c.error).size()), QString::fromUtf8(c.error)) << c.page;
        EXPECT_EQ(error.isEmpty(), c.found) << c.page;
        EXPECT_FALSE(error.contains(QStringLiteral("secret"))) << c.page;
    }
    // The key went to the service with the page's address, and only there.
    EXPECT_TRUE(service.asked.contains(QStringLiteral("/wx/page.php?APPID=a&KEY=secret&amount=1")));
    EXPECT_TRUE(service.asked.contains(QStringLiteral("/wx/code.png?o=1")));
}

} // namespace
} // namespace tavro::test
