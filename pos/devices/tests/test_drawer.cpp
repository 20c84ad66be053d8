// The cash drawer's command and the three ways it reaches the drawer.
#include "devicetest.h"

#include "tavro/pos/devices.h"
#include "tavro/test/waits.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace tavro;
using namespace tavro::test;

namespace {

TEST(DrawerCommand, BytesFromTheCommandText)
{
    const QList<std::pair<const char *, QByteArray>> cases{
        {"27+112+0+50+250", hex("1B 70 00 32 FA")},
        {"27+112+07", hex("1B 70 07")},
        {"2+77", hex("02 4D")},
        {"27+p+0", hex("1B 70 00")},
        {"27++112", hex("1B 70")},
        {"300", hex("2C")},   // the low eight bits
    };
    for (const auto &[text, bytes] : cases)
        EXPECT_EQ(pos::DrawerCommandBytes(QString::fromLatin1(text)).toHex(' '), bytes.toHex(' ')) << text;
}

class Drawer : public DeviceTest {};

TEST_F(Drawer, OnThePrinterPortTheCommandGoesWithALineEnd)
{
    PtyPair printer;
    ASSERT_TRUE(printer.ok()) << "pseudo-terminal";
    writeHardware(iniFile, {{"HaveCashBox", "Y"}, {"CashBoxPort", "0"}, {"CashBoxCommand", "27+112+0+50+250"}, {"HavePrinter", "Y"},
                            {"PrintPort", "LPT1"}, {"Ports/LPT1", printer.device()}});
    EXPECT_TRUE(pos::OpenCashDrawer());
    EXPECT_EQ(printer.read(7).toHex(' '), hex("1B 70 00 32 FA 0D 0A").toHex(' '));

    // A USB printer gets the five bytes as one job, nothing added.
    writeHardware(iniFile, {{"PrintPort", "USB|POS58"}, {"Ports/POS58", printer.device()}});
    EXPECT_TRUE(pos::OpenCashDrawer());
    EXPECT_EQ(printer.read(5).toHex(' '), hex("1B 70 00 32 FA").toHex(' '));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(Drawer, OnTheDisplayPortAtItsLineSettings)
{
    PtyPair display;
    ASSERT_TRUE(display.ok()) << "pseudo-terminal";
    writeHardware(iniFile, {{"HaveCashBox", "Y"}, {"CashBoxPort", "2"}, {"CashBoxCommand", "2+77"}, {"HaveScreen", "Y"},
                            {"ScreenPort", "Com3"}, {"Ports/Com3", display.device()}});
    EXPECT_TRUE(pos::OpenCashDrawer());
    EXPECT_EQ(display.read(2).toHex(' '), hex("02 4D").toHex(' '));

    // With the display fitted it holds the port open: the drawer sends through it, at every
    // checkout, and the display goes on showing amounts.
    writeHardware(iniFile, {{"ScreenType", "DIY-PDLED8"}});
    pos::InitCustomerDisplay();
    ASSERT_TRUE(pos::DisplayDriver().isOpen());
    for (int checkout = 0; checkout < 2; ++checkout) {
        EXPECT_TRUE(pos::OpenCashDrawer()) << messages.join(u'\n').toStdString();
        EXPECT_EQ(display.read(2).toHex(' '), hex("02 4D").toHex(' '));
    }
    EXPECT_TRUE(pos::ShowOnCustomerDisplay(2, 12.5));
    EXPECT_EQ(display.read(12).toHex(' '), hex("1B 73 33 1B 51 41 31 32 2E 35 30 0D").toHex(' '));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    pos::DisplayDriver().com_rest();
}

TEST_F(Drawer, SettingsThatCannotWorkAreToldAndNothingIsSent)
{
    const QString missing = home + QStringLiteral("/unplugged/lp0");
    const QList<std::pair<QList<std::pair<const char *, QString>>, QString>> cases{
        {{{"HaveCashBox", "Y"}, {"CashBoxCommand", ""}}, QStringLiteral("没有打开钱箱的指令，请设置！")},
        {{{"CashBoxCommand", "27+112"}, {"CashBoxPort", "0"}, {"HavePrinter", "N"}, {"PrintPort", "LPT1"}},
         QStringLiteral("没有设置打印机连接端口,打开钱箱失败！")},
        {{{"CashBoxPort", "2"}, {"HaveScreen", "N"}, {"ScreenPort", "Com1"}}, QStringLiteral("没有设置顾客显示屏连接端口，打开钱箱失败！")},
        {{{"CashBoxPort", "0"}, {"HavePrinter", "Y"}, {"Ports/LPT1", missing}}, QStringLiteral("打开钱箱失败！原因：") + missing},
        // A printer of the machine that names no device is told, and no file takes its place.
        {{{"PrintPort", "USB|xprinter"}}, QStringLiteral("打开钱箱错误 ")},
        {{{"Ports/xprinter", home + "/absent"}}, QStringLiteral("打开钱箱错误 ")},
    };
    for (const auto &[keys, message] : cases) {
        messages.clear();
        for (const auto &[k, v] : keys)
            writeHardware(iniFile, {{k, v}});
        EXPECT_FALSE(pos::OpenCashDrawer());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().startsWith(message)) << messages.first().toStdString();
    }
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/absent")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("xprinter")));
    // Switched off: nothing at all.
    messages.clear();
    writeHardware(iniFile, {{"HaveCashBox", "N"}});
    EXPECT_FALSE(pos::OpenCashDrawer());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Drawer, ADrawerCardRunsItsProgramFromTheTillFolder)
{
    const QString flag = home + QStringLiteral("/opened");
    QFile script(home + QStringLiteral("/Open1.com"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\ntouch '" + flag + "'\n").toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeHardware(iniFile, {{"HaveCashBox", "Y"}, {"CashBoxPort", "1"}, {"CashBoxCommand", "Open1.com"}});
    EXPECT_TRUE(pos::OpenCashDrawer());
    // The command runs in a process of its own: waited for until it has touched its file.
    tavro::test::pollUntil([&] { return QFileInfo::exists(flag); });
    // A missing file does nothing and says nothing; a path never leaves the till's folder.
    for (const char *name : {"Open2.com", "../Open1.com"}) {
        writeHardware(iniFile, {{"CashBoxCommand", QString::fromLatin1(name)}});
        QFile::remove(flag);
        const bool started = pos::OpenCashDrawer();
        EXPECT_EQ(started, QString::fromLatin1(name).startsWith(QLatin1String("..")));   // ../Open1.com is Open1.com of the folder
    }
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
