// The customer display's byte protocols, model by model, and what reaches a serial line.
#include "devicetest.h"

#include "tavro/pos/devices.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// One expected exchange: the byte blocks DisplayCommands() gives for a model, a kind and an
// amount, in sending order. An empty list means the model sends nothing.
struct DisplayCase {
    const char *model;
    // Picks the label on the display. On the DIY-PDLED8 kinds 1, 2 and 3 send the digits 2, 3 and
    // 4 after 1B 73, and the unknown kind 7 sends 0.
    int kind;
    double amount;
    QList<QByteArray> sends;
};

TEST(DisplayProtocol, EachModelSendsItsBytes)
{
    // The LED11 gets eleven blanks first, then the amount padded to eight characters: 12.5 goes as
    // three blanks and "12.50".
    const QByteArray blanks(11, ' ');
    const QList<DisplayCase> cases{
        {"DIY-PDLED8", 2, 12.5, {hex("1B 73 33"), hex("1B 51 41 31 32 2E 35 30 0D")}},
        {"DIY-PDLED8", 1, 8, {hex("1B 73 32"), hex("1B 51 41") + "8.00" + hex("0D")}},
        {"DIY-PDLED8", 3, 0.5, {hex("1B 73 34"), hex("1B 51 41") + "0.50" + hex("0D")}},
        {"DIY-PDLED8", 7, 1, {hex("1B 73 30"), hex("1B 51 41") + "1.00" + hex("0D")}},
        {"LED11", 2, 12.5, {blanks, hex("1B 51 41 20 20 20 31 32 2E 35 30 0D")}},
        // Nine characters and more are sent uncut.
        {"LED11", 1, 123456.78, {blanks, hex("1B 51 41") + "123456.78" + hex("0D")}},
        {"DIY-PDVFD8CV", 3, 2, {hex("1B 73 34"), hex("1F 5F 32 32"), hex("1F 73 32"), hex("1F 50 31"), hex("1B 51 41") + "2.00" + hex("0D")}},
        {"LCD-DSP440", 1, 99.9, {hex("1B 51 41") + "99.90" + hex("0D")}},
        {"IC-851A", 2, 5, {hex("1B 0C"), hex("1B 73 04 01"), hex("1B 51 41") + "5.00" + hex("0D")}},
        {"IC-851A", 9, 5, {hex("1B 0C"), hex("1B 73 02 01"), hex("1B 51 41") + "5.00" + hex("0D")}},
        {"IC-851B", 3, 1.2, {"CHANGE: ", "CHANGE: 1.20"}},
        {"IC-851B", 4, 1.2, {"", "1.20"}},
        {"MBI-1828单行", 3, 12.5, {"~B~", hex("7E 53 BA CF BC C6 20") + "   12.50~"}},
        {"LED12", 1, 12.5, {}},
        {"LCD-DSP430", 1, 12.5, {}},
        {"NoSuchModel", 1, 12.5, {}},
    };
    // Read as UTF-8 because one model name has Chinese characters in it.
    for (const DisplayCase &c : cases)
        EXPECT_EQ(pos::DisplayCommands(QString::fromUtf8(c.model), c.kind, c.amount), c.sends) << c.model << " kind " << c.kind;
    EXPECT_EQ(pos::DisplayBaudRate(QStringLiteral("DIY-PDLED8")), 2400);
    EXPECT_EQ(pos::DisplayBaudRate(QStringLiteral("LED11")), 9600);
    EXPECT_EQ(pos::DisplayBaudRate(QStringLiteral("LCD-DSP430")), 0);
    // The match is by exact case: "COM3" gives port 1, as do an empty name and one that is no
    // serial port.
    for (auto [name, port] : {std::pair{"Com1", 1}, {"Com2", 2}, {"Com4", 4}, {"", 1}, {"COM3", 1}, {"LPT1", 1}})
        EXPECT_EQ(pos::ComPortNumber(QString::fromLatin1(name)), port) << name;
}

class DisplayLine : public DeviceTest {};

TEST_F(DisplayLine, TheAmountArrivesByteExactOnTheConfiguredPort)
{
    PtyPair line;
    ASSERT_TRUE(line.ok()) << "pseudo-terminal";
    writeHardware(iniFile, {{"HaveScreen", "Y"}, {"ScreenType", "DIY-PDLED8"}, {"ScreenPort", "Com2"}, {"Ports/Com2", line.device()}});
    pos::InitCustomerDisplay();
    ASSERT_TRUE(pos::DisplayDriver().isOpen());
    EXPECT_TRUE(pos::ShowOnCustomerDisplay(2, 12.5));
    // Three bytes for the label and nine for the amount make twelve; read() waits until they are
    // there.
    EXPECT_EQ(line.read(12).toHex(' '), hex("1B 73 33 1B 51 41 31 32 2E 35 30 0D").toHex(' '));

    // Switched off, also by a lower-case "y": nothing is sent.
    for (const char *off : {"N", "y"}) {
        // Only the switch changes and the port stays open, so the setting has to be looked at on
        // each call, not just when the display is set up.
        writeHardware(iniFile, {{"HaveScreen", QString::fromLatin1(off)}});
        EXPECT_FALSE(pos::ShowOnCustomerDisplay(1, 3));
        EXPECT_TRUE(line.read(0).isEmpty()) << off;
    }
    pos::DisplayDriver().com_rest();
}

TEST_F(DisplayLine, AMissingPortLeavesTheTillWithoutADisplay)
{
    // The empty ScreenPort falls back to port 1, which is why the path under Ports/Com1 is the one
    // named in the message.
    writeHardware(iniFile, {{"HaveScreen", "Y"}, {"ScreenType", "LED11"}, {"ScreenPort", ""}, {"Ports/Com1", home + "/no/such/tty"}});
    pos::InitCustomerDisplay();
    EXPECT_FALSE(pos::DisplayDriver().isOpen());
    EXPECT_EQ(messages, QStringList{QStringLiteral("顾客显示屏端口打开失败：") + home + QStringLiteral("/no/such/tty")});
    messages.clear();
    // Each amount afterwards goes nowhere without a further message.
    EXPECT_FALSE(pos::ShowOnCustomerDisplay(1, 10));
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
