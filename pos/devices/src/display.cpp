/*
 * Turns an amount into the byte sequences a given pole display model understands and sends them
 * over the display's serial line. InitCustomerDisplay must run first, since it opens the shared
 * DisplayDriver() that ShowOnCustomerDisplay then writes to without opening it itself. Both read
 * HaveScreen and ScreenType from the settings on every call, so a model changed later gets new
 * commands while the line keeps its old rate until the next init.
 */
#include "tavro/pos/devices.h"

#include "tavro/pos/posdata.h"
#include "tavro/platform/inifile.h"

namespace tavro::pos {

namespace {

QByteArray bytes(std::initializer_list<unsigned char> b)
{
    QByteArray out;
    for (unsigned char c : b)
        out.append(char(c));
    return out;
}

QByteArray lamp(int kind)
{
    switch (kind) {
    case 1: return bytes({0x1B, 0x73, 0x32});
    case 2: return bytes({0x1B, 0x73, 0x33});
    case 3: return bytes({0x1B, 0x73, 0x34});
    default: return bytes({0x1B, 0x73, 0x30});
    }
}

QByteArray showAmount(const QByteArray &amount)
{
    return bytes({0x1B, 0x51, 0x41}) + amount + bytes({0x0D});
}

} // namespace

int DisplayBaudRate(const QString &model)
{
    static const QMap<QString, int> rates{
        {QStringLiteral("LED11"), 9600},       {QStringLiteral("LED12"), 2400},        {QStringLiteral("MBI-1828单行"), 9600},
        {QStringLiteral("DIY-PDLED8"), 2400},  {QStringLiteral("DIY-PDVFD8CV"), 2400}, {QStringLiteral("LCD-DSP440"), 9600},
        {QStringLiteral("IC-851A"), 9600},     {QStringLiteral("IC-851B"), 9600},
    };
    return rates.value(model, 0);
}

QList<QByteArray> DisplayCommands(const QString &model, int kind, double amount)
{
    // F is padded to 8 characters and T is the bare figure: 12.5 gives "   12.50" and "12.50". A
    // longer amount is not cut, so 1234567.89 takes 10.
    const QByteArray F = QString::asprintf("%8.2f", amount).toLatin1();
    const QByteArray T = F.trimmed();
    if (model == QLatin1String("LED11"))
        return {QByteArray(11, ' '), showAmount(F)};
    if (model == QStringLiteral("MBI-1828单行"))
        return {QByteArrayLiteral("~B~"), AnsiBytes(QStringLiteral("~S合计 ")) + F + QByteArrayLiteral("~")};
    if (model == QLatin1String("DIY-PDLED8"))
        return {lamp(kind), showAmount(T)};
    if (model == QLatin1String("DIY-PDVFD8CV"))
        return {lamp(kind), bytes({0x1F, 0x5F, 0x32, 0x32}), bytes({0x1F, 0x73, 0x32}), bytes({0x1F, 0x50, 0x31}), showAmount(T)};
    if (model == QLatin1String("LCD-DSP440"))
        return {showAmount(T)};
    if (model == QLatin1String("IC-851A")) {
        // Kind 2 selects 0x04 and kind 3 selects 0x05; kind 1 and any other value fall to 0x02.
        const unsigned char k = kind == 2 ? 0x04 : kind == 3 ? 0x05 : 0x02;
        return {bytes({0x1B, 0x0C}), bytes({0x1B, 0x73, k, 0x01}), showAmount(T)};
    }
    if (model == QLatin1String("IC-851B")) {
        // The label goes out alone first, then again with the figure: kind 1 with 12.5 sends
        // "TOTAL: " and then "TOTAL: 12.50".
        const QByteArray label = kind == 1 ? QByteArrayLiteral("TOTAL: ") : kind == 2 ? QByteArrayLiteral("Gathering: ")
                               : kind == 3 ? QByteArrayLiteral("CHANGE: ") : QByteArray();
        return {label, label + T};
    }
    // "LED12" opens its port and shows nothing; unknown models show nothing.
    return {};
}

void InitCustomerDisplay()
{
    if (HardwareSetting("HaveScreen") != QLatin1String("Y"))
        return;
    ComDriver &driver = DisplayDriver();
    // Closing first means a model with rate 0 leaves no line open from an earlier setting, so
    // later sends return false.
    driver.com_rest();
    const int baud = DisplayBaudRate(HardwareSetting("ScreenType"));
    const int port = ComPortNumber(HardwareSetting("ScreenPort"));
    // A display that cannot be reached is told once here; the sale then goes on without it.
    if (baud > 0 && !driver.com_init(port, baud))
        tellHint(QStringLiteral("顾客显示屏端口打开失败：") + PortDevicePath(QStringLiteral("Com%1").arg(port)));
}

bool ShowOnCustomerDisplay(int kind, double amount)
{
    if (HardwareSetting("HaveScreen") != QLatin1String("Y"))
        return false;
    bool sent = false;
    // com_send stands left of the || so that each command is still sent after one has succeeded;
    // the result is true when at least one got through.
    for (const QByteArray &b : DisplayCommands(HardwareSetting("ScreenType"), kind, amount))
        sent = DisplayDriver().com_send(b) || sent;
    return sent;
}

} // namespace tavro::pos
