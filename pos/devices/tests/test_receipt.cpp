// The plain-text receipt: its layout on both paper widths and what reaches the printer's port.
#include "devicetest.h"

#include "tavro/pos/devices.h"
#include "tavro/pos/receipt.h"
#include "tavro/pos/sale.h"
#include "tavro/platform/inifile.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <functional>
#include <QStringDecoder>

using namespace tavro;
using namespace tavro::test;

namespace {

// A sale with its main row filled and no goods yet. Each case adds its lines and sets the print
// options in info before it lays the receipt out.
class Receipt : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        sale.dtsMain.append();
        sale.dtsMain.setValue(QStringLiteral("OrderNo"), QStringLiteral("XS0120261214-00001"));
        sale.dtsMain.setValue(QStringLiteral("OrderDate"), QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
        // The amount due. What the customer gave is printed as this plus the change: 100 + 0.5 =
        // 100.5.
        sale.dtsMain.setValue(QStringLiteral("RealAmount"), 100.0);
        sale.dtsMain.setValue(QStringLiteral("BackAmount"), 0.5);
        sale.dtsMain.setValue(QStringLiteral("CardCode"), QString());
        sale.dtsMain.post();
        info.cashierName = QStringLiteral("张三");
    }
    void addLine(const QString &name, double qty, double price, double discount)
    {
        sale.dtsDetail.append();
        sale.dtsDetail.setValue(QStringLiteral("GoodsNAme"), name);
        sale.dtsDetail.setValue(QStringLiteral("GoodsCode"), QStringLiteral("G-") + name);
        sale.dtsDetail.setValue(QStringLiteral("Quantity"), qty);
        sale.dtsDetail.setValue(QStringLiteral("Price"), price);
        sale.dtsDetail.setValue(QStringLiteral("Discount"), discount);
        // The discount is the percentage still paid: 2 pieces at 617.28 with 85 come to 1049.376,
        // kept as 1049.38.
        sale.dtsDetail.setValue(QStringLiteral("Amount"), pos::RoundAmount(qty * price * discount / 100, 2));
        sale.dtsDetail.post();
    }
    // Laid out anew on each call, so goods or options changed in the middle of a case show in the
    // next call.
    QStringList lines(int width) { return pos::TextReceiptLines(width, sale.dtsMain, sale.dtsDetail, info); }
    pos::SaleEngine sale;
    pos::ReceiptInfo info;
};

TEST_F(Receipt, FortyCharactersWithoutDiscount)
{
    info.header = QStringLiteral("天河店");
    info.headerExplain = QStringLiteral("   ");   // blanks only: no sub-title
    // The footer is cut into pieces of 20 characters on this paper, so 45 give lines of 20, 20 and
    // 5.
    info.footer = QString(45, QLatin1Char('x'));
    addLine(QStringLiteral("衬衫"), 2, 50, 100);
    const QStringList l = lines(40);
    // The title is centred by characters, not by their printed width: (40 - 3) / 2 gives 18 blanks
    // before a name of three. Two empty lines close the receipt.
    const QStringList expected{
        QString(18, QLatin1Char(' ')) + QStringLiteral("天河店"),
        QStringLiteral("收银员:张三"),
        QStringLiteral("日  期:2026-12-14 时间:09:05:07"),
        QString(40, QLatin1Char('-')),
        QStringLiteral("商品名称") + QString(15, QLatin1Char(' ')) + QStringLiteral("数量  单价 金额"),
        QStringLiteral("衬衫") + QString(21, QLatin1Char(' ')) + QStringLiteral("2       50    100"),
        QString(40, QLatin1Char('-')),
        QStringLiteral("应收额：100"),
        QStringLiteral("客付额：100.5  找零额：0.5"),
        QString(20, QLatin1Char('x')),
        QString(20, QLatin1Char('x')),
        QString(5, QLatin1Char('x')),
        QString(),
        QString(),
    };
    EXPECT_EQ(l, expected);
}

TEST_F(Receipt, ThirtyCharactersWithDiscountWrapLongNames)
{
    info.printDiscount = info.printOrderNo = info.printEmployee = info.printDisAmount = info.printCardNo = true;
    info.employeeName = QStringLiteral("李四");
    info.cardHolder = QStringLiteral("王五");
    info.cardCode = QStringLiteral("V001");
    info.footer = QString(17, QLatin1Char('y'));
    // SetUp has already posted the main row, so these values are written into row 0 by its number.
    sale.dtsMain.setValue(0, QStringLiteral("CardCode"), QStringLiteral("V001"));
    sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), 20.0);
    sale.dtsMain.setValue(0, QStringLiteral("CardAmount"), 80.0);
    addLine(QStringLiteral("九个字的商品名称啊"), 1, 100, 85);   // nine characters: N is 9
    addLine(QStringLiteral("短名"), 1, 15, 100);
    const QStringList l = lines(30);
    EXPECT_EQ(l.at(1), QStringLiteral("收银员:张三  单号:XS0120261214-00001"));
    EXPECT_EQ(l.at(3), QStringLiteral("导购员:李四"));
    EXPECT_EQ(l.at(4), QStringLiteral("持卡人:王五 卡号:V001"));
    EXPECT_EQ(l.at(6), QStringLiteral("商品名称") + QStringLiteral(" 数量  单价 折扣  金额"));
    // The name column is nine characters wide. A name of nine leaves no blank before the quantity,
    // so it gets a line of its own and its figures follow below, after nine blanks.
    EXPECT_EQ(l.at(7), QStringLiteral("九个字的商品名称啊"));
    EXPECT_EQ(l.at(8), QString(9, QLatin1Char(' ')) + QStringLiteral("1      100  85     85"));
    // A discount of 100 takes nothing off, and its column stays empty.
    EXPECT_EQ(l.at(9), QStringLiteral("短名       1       15         15"));
    // At full price the goods come to 100 + 15 = 115. The lines come to 85 + 15 = 100, so 15 was
    // taken off.
    EXPECT_EQ(l.at(11), QStringLiteral("应收额：100  优惠额：15"));
    EXPECT_EQ(l.at(13), QStringLiteral("现金额：20  卡付额：80"));
    // On the narrow paper the footer is cut at 16 characters, so the seventeenth goes on to the
    // next line.
    EXPECT_EQ(l.at(14), QString(16, QLatin1Char('y')));
    EXPECT_EQ(l.at(15), QStringLiteral("y"));
    // A figure that fills its column keeps a blank before it: a 7-character amount after the
    // discount, a 6-character price after a 4-character quantity.
    addLine(QStringLiteral("大件"), 2, 617.28, 85);
    // The amount column holds seven characters and 1049.38 fills it, so the blank kept before it
    // makes this row 31 characters long instead of 30.
    EXPECT_EQ(lines(30).at(10), QStringLiteral("大件       2   617.28  85 1049.38"));
    addLine(QStringLiteral("散件"), 1000, 123.45, 100);
    // Here the blank before the price moves the rest of the row one place to the right, again
    // giving 31 characters.
    EXPECT_EQ(lines(30).at(11), QStringLiteral("散件       1000 123.45     123450"));
    // The goods column by the print content.
    info.printContent = QStringLiteral("代码+数量+单价+金额");
    EXPECT_TRUE(lines(30).at(6).startsWith(QStringLiteral("商品编号")));
    // The code with its "G-" has eleven characters, so it too is put on a line of its own.
    EXPECT_EQ(lines(30).at(7), QStringLiteral("G-九个字的商品名称啊"));
}

TEST_F(Receipt, PrintingWritesThePortInThePrintersCodePage)
{
    const QString port = home + QStringLiteral("/receipt.txt");
    // The port is a plain path in the scratch folder, so the receipt lands in a file that can be
    // read back whole.
    writeHardware(iniFile, {{"HavePrinter", "Y"}, {"PrintModel", "0"}, {"PaperType", "0"}, {"PrintPort", port}});
    addLine(QStringLiteral("衬衫"), 1, 100, 100);
    ASSERT_TRUE(pos::PrintReceipt(sale.dtsMain, sale.dtsDetail));
    QFile f(port);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The goods name must not stand there in UTF-8; decoding as GB18030 below has to bring it
    // back.
    EXPECT_FALSE(bytes.contains(QStringLiteral("衬衫").toUtf8()));
    QStringDecoder gbk("GB18030");
    const QString text = gbk.decode(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("衬衫")));
    // The last printed line ends with its own line end, and the layout's two empty lines add one
    // each.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\n\r\n")));
    EXPECT_EQ(text.split(QStringLiteral("\r\n")).at(4), QStringLiteral("商品名称") + QString(15, QLatin1Char(' ')) + QStringLiteral("数量  单价 金额"));

    // Switched off, an unknown mode, no port, an unwritable port.
    const QList<std::pair<QList<std::pair<const char *, QString>>, QString>> cases{
        {{{"HavePrinter", "N"}}, QString()},
        {{{"HavePrinter", "Y"}, {"PrintModel", "2"}}, QStringLiteral("未知打印方式，不能打印！")},
        {{{"PrintModel", "0"}, {"PrintPort", ""}}, QStringLiteral("未设置票据打印机连接端口！")},
        {{{"PrintPort", home + "/gone/lp"}}, QStringLiteral("打印小票失败！原因：")},
        // A printer of the machine without a device: told, and no file is written in its place.
        {{{"PrintPort", "USB|xprinter"}}, QStringLiteral("打印小票失败！原因：没有找到打印机“xprinter”的设备")},
        {{{"Ports/xprinter", home + "/absent"}}, QStringLiteral("打印小票失败！原因：") + home + QStringLiteral("/absent")},
    };
    // Each case writes only the keys that differ, on top of what the cases before it left in the
    // ini file. Their order therefore matters: the missing port, for one, relies on the printer
    // being switched on again two cases earlier.
    for (const auto &[keys, message] : cases) {
        messages.clear();
        for (const auto &[k, v] : keys)
            writeHardware(iniFile, {{k, v}});
        EXPECT_FALSE(pos::PrintReceipt(sale.dtsMain, sale.dtsDetail));
        // A printer that is switched off is no failure to report: the call returns false without a
        // message.
        if (message.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().startsWith(message)) << messages.first().toStdString();
    }
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/absent")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("USB|xprinter")));

    // Its device named in [Ports]: the receipt goes there.
    PtyPair printer;
    ASSERT_TRUE(printer.ok()) << "pseudo-terminal";
    // PrintPort is still "USB|xprinter" from the table above; only the device behind that name
    // changes.
    writeHardware(iniFile, {{"HavePrinter", "Y"}, {"PrintModel", "0"}, {"Ports/xprinter", printer.device()}});
    messages.clear();
    EXPECT_TRUE(pos::PrintReceipt(sale.dtsMain, sale.dtsDetail)) << messages.join(u'\n').toStdString();
    // The same sale gives the same bytes, so the length of the file tells how many to wait for.
    // Were fewer sent, read() would not return.
    const QString printed = QStringDecoder("GB18030").decode(printer.read(int(bytes.size())));
    EXPECT_TRUE(printed.contains(QStringLiteral("衬衫"))) << printed.toStdString();
}

// A printer that never answers (a pipe nobody reads, a line held by flow control) holds neither
// the receipt nor the drawer's kick through it for longer than the ports' time limit: each gives
// up within it and says so. Should a write wait past ten times the limit, the device answers after
// all, so the case fails instead of hanging.
TEST_F(Receipt, APrinterThatNeverAnswersIsGivenUpWithinThePortsTimeLimit)
{
    addLine(QStringLiteral("衬衫"), 1, 100, 100);
    // The limit is given in seconds and may be a fraction: "0.5" reads back as 500 ms.
    writeHardware(iniFile, {{"PortTimeOut", "0.5"}, {"HavePrinter", "Y"}, {"PrintModel", "0"}, {"HaveCashBox", "Y"}, {"CashBoxPort", "0"},
                            {"CashBoxCommand", "27+112+0+50+250"}});
    const int limit = pos::PortTimeOutMs();
    // The rescue time, the time bounds and the expected text all rest on this value, so the case
    // stops here if it differs.
    ASSERT_EQ(limit, 500);
    // One way to the printer: the port setting that selects it, the call that writes and the start
    // of the message it must give.
    struct Writer {
        const char *what;
        QString printPort;
        std::function<bool()> write;
        QString told;
    };
    // The third entry goes to a printer of the machine by name, and its message carries the
    // system's error number for a timeout as well.
    const Writer writers[] = {
        {"receipt", QStringLiteral("LPT1"), [&] { return pos::PrintReceipt(sale.dtsMain, sale.dtsDetail); }, QStringLiteral("打印小票失败！原因：")},
        {"drawer", QStringLiteral("LPT1"), [] { return pos::OpenCashDrawer(); }, QStringLiteral("打开钱箱失败！原因：")},
        {"drawer on a printer of the machine", QStringLiteral("USB|POS58"), [] { return pos::OpenCashDrawer(); },
         QStringLiteral("打开钱箱错误 ") + QString::number(ETIMEDOUT) + QStringLiteral(" ")},
    };
    for (const SilentDevice::Kind kind : {SilentDevice::UnreadPipe, SilentDevice::HeldLine}) {
        for (const Writer &w : writers) {
            SCOPED_TRACE(std::string(w.what) + " on " + SilentDevice::name(kind));
            // A new device for each pairing, so no wait or leftover output of one carries over to
            // the next. It answers by itself after 10 * 500 = 5000 ms.
            SilentDevice printer(kind, 10 * limit);
            ASSERT_TRUE(printer.ok());
            // Both port names lead to the same device, so PrintPort alone decides which way the
            // write takes.
            writeHardware(iniFile, {{"PrintPort", w.printPort}, {"Ports/LPT1", printer.device()}, {"Ports/POS58", printer.device()}});
            messages.clear();
            QElapsedTimer took;
            took.start();
            EXPECT_FALSE(w.write());
            const qint64 ms = took.elapsed();
            EXPECT_FALSE(printer.rescued());
            // At least 500 ms shows that the printer was given its full time, and that the call
            // did not fail early for some other reason.
            EXPECT_GE(ms, limit);
            EXPECT_LT(ms, 10 * limit);
            ASSERT_EQ(messages.size(), 1);
            // The device is named by its path and the limit appears as it was set, in seconds.
            EXPECT_EQ(messages.first(), w.told + printer.device() + QStringLiteral(" 在0.5秒内没有应答"));
        }
    }
    // Without the setting the limit is five seconds.
    writeHardware(iniFile, {{"PortTimeOut", ""}});
    EXPECT_EQ(pos::PortTimeOutMs(), 5000);
}

// In one round of writes (PortWaits), a printer that did not answer is not tried again, whatever
// name its device is reached by, and not told again; the printer answers from its first failure,
// so a second try would reach it. After the round it is tried anew.
TEST_F(Receipt, APortThatDidNotAnswerIsNotTriedAgainInTheSameRound)
{
    addLine(QStringLiteral("衬衫"), 1, 100, 100);
    writeHardware(iniFile, {{"PortTimeOut", "0.5"}, {"HavePrinter", "Y"}, {"PrintModel", "0"}, {"HaveCashBox", "Y"}, {"CashBoxPort", "0"},
                            {"CashBoxCommand", "27+112+0+50+250"}});
    const auto receipt = [&] { return pos::PrintReceipt(sale.dtsMain, sale.dtsDetail); };
    const auto drawer = [] { return pos::OpenCashDrawer(); };
    // Two writes to one printer, made in the given order. Only the first may give a message, which
    // starts with told.
    const struct {
        const char *what;
        QString printPort;
        std::function<bool()> first, second;
        QString told;
    } rounds[] = {
        {"drawer then receipt on LPT1", QStringLiteral("LPT1"), drawer, receipt, QStringLiteral("打开钱箱失败！原因：")},
        {"receipt then drawer on LPT1", QStringLiteral("LPT1"), receipt, drawer, QStringLiteral("打印小票失败！原因：")},
        {"drawer on a printer of the machine, then its receipt", QStringLiteral("USB|POS58"), drawer, receipt,
         QStringLiteral("打开钱箱错误 ") + QString::number(ETIMEDOUT) + QStringLiteral(" ")},
    };
    for (const auto &r : rounds) {
        SCOPED_TRACE(r.what);
        // Made without a rescue time, so the line is held until the case itself calls answer().
        SilentDevice printer(SilentDevice::HeldLine);
        ASSERT_TRUE(printer.ok());
        writeHardware(iniFile, {{"PrintPort", r.printPort}, {"Ports/LPT1", printer.device()}, {"Ports/POS58", printer.device()}});
        messages.clear();
        {
            // The round lasts as long as this object, so the braces mark its end; the checks after
            // them run outside it.
            const pos::PortWaits round;
            EXPECT_FALSE(r.first());
            printer.answer();
            EXPECT_FALSE(r.second());
            // Only one of the two names was written to, yet both count as given up, because they
            // lead to the same device.
            EXPECT_TRUE(pos::PortWaits::givenUp(QStringLiteral("LPT1")));
            EXPECT_TRUE(pos::PortWaits::givenUp(QStringLiteral("USB|POS58")));
        }
        EXPECT_EQ(messages, QStringList{r.told + printer.device() + QStringLiteral(" 在0.5秒内没有应答")});
        // The line has been let go by now, so this also shows that the write given up does not
        // come out late.
        EXPECT_EQ(printer.arrived().toHex(' ').toStdString(), "");
        EXPECT_FALSE(pos::PortWaits::givenUp(QStringLiteral("LPT1")));
        // The same call that was refused within the round now goes through, with no setting
        // changed.
        EXPECT_TRUE(r.second()) << messages.join(u'\n').toStdString();
        EXPECT_FALSE(printer.arrived().isEmpty());
    }
}

TEST_F(Receipt, TemplateVariablesAreQuotedValues)
{
    IniWriteString(iniFile, QStringLiteral("Options"), QStringLiteral("Header"), QStringLiteral("欢迎光临"));
    // The till and the current sale are shared by the whole process and the fixture resets neither
    // of these fields, so the case puts them back at its end.
    pos::Till().strShopName = QStringLiteral("天河店");
    pos::CurrentSale().fltCardPoints = 12.5;
    const QMap<QString, QString> v = pos::ReceiptVariables();
    // The values come wrapped in single quotes, numbers included.
    EXPECT_EQ(v.value(QStringLiteral("报表标题")), QStringLiteral("'欢迎光临'"));
    EXPECT_EQ(v.value(QStringLiteral("店名称")), QStringLiteral("'天河店'"));
    EXPECT_EQ(v.value(QStringLiteral("积分点")), QStringLiteral("'12.5'"));
    // The number of variables is fixed here, so adding or dropping one has to be matched in this
    // line.
    EXPECT_EQ(v.size(), 14);
    // The card's points as the division left them read at two places.
    pos::CurrentSale().fltCardPoints = 188.0 / 7;
    EXPECT_EQ(pos::ReceiptVariables().value(QStringLiteral("积分点")), QStringLiteral("'26.86'"));
    pos::Till().strShopName.clear();
    pos::ClearCurrentSale();
}

} // namespace
