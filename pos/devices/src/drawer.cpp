/*
 * Opens the cash drawer by the route CashBoxPort names: "0" through the receipt printer's port,
 * "2" through the customer display's serial line, "1" by starting a program from the till's
 * folder. CashBoxCommand is read first for all three; it holds the bytes to send for the first two
 * and the program's file name for the last. The display route shares DisplayDriver() with the pole
 * display, so it depends on whether that line is open at the moment.
 */
#include "tavro/pos/devices.h"

#include "tavro/pos/posdata.h"
#include "tavro/platform/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>

namespace tavro::pos {

QByteArray DrawerCommandBytes(const QString &command)
{
    QByteArray out;
    // The added "+" gives the split an empty last part, which the loop leaves out: "27+112"
    // becomes "27", "112", "" and yields two bytes. An empty part inside the command adds nothing.
    const QStringList parts = (command + QLatin1Char('+')).split(QLatin1Char('+'));
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const QString &part = parts.at(i);
        bool isNumber = false;
        const int v = part.toInt(&isNumber);
        if (isNumber)
            out.append(char(v & 0xFF));
        else
            out.append(AnsiBytes(part));
    }
    return out;
}

bool SendRawToPrinter(const QString &printer, const QByteArray &bytes)
{
    // A printer is reached through its device file ([Ports] by the printer's name); the job is
    // the bytes in one write, with nothing added.
    return WritePort(QStringLiteral("USB|") + printer, bytes, [](const QString &reason, int number) {
        return QStringLiteral("打开钱箱错误 ") + QString::number(number) + QStringLiteral(" ") + reason;
    });
}

bool OpenCashDrawer()
{
    if (HardwareSetting("HaveCashBox") != QLatin1String("Y"))
        return false;
    const QString text = HardwareSetting("CashBoxCommand");
    if (text.isEmpty()) {
        tellError(QStringLiteral("没有打开钱箱的指令，请设置！"));
        return false;
    }
    const QByteArray command = DrawerCommandBytes(text);
    const QString where = HardwareSetting("CashBoxPort");
    if (where == QLatin1String("0")) {
        const QString port = HardwareSetting("PrintPort");
        if (port.isEmpty() || HardwareSetting("HavePrinter") != QLatin1String("Y")) {
            tellHint(QStringLiteral("没有设置打印机连接端口,打开钱箱失败！"), QStringLiteral("提示"));
            return false;
        }
        // SendRawToPrinter puts the "USB|" prefix back on, so it is cut here. This route sends the
        // command unchanged, while other printer ports get CR LF after it.
        if (port.startsWith(QLatin1String("USB|")))
            return SendRawToPrinter(port.mid(4), command);
        return WritePort(port, command + QByteArrayLiteral("\r\n"), QStringLiteral("打开钱箱失败！"));
    }
    if (where == QLatin1String("2")) {
        const QString port = HardwareSetting("ScreenPort");
        if (port.isEmpty() || HardwareSetting("HaveScreen") != QLatin1String("Y")) {
            tellHint(QStringLiteral("没有设置顾客显示屏连接端口，打开钱箱失败！"), QStringLiteral("提示"));
            return false;
        }
        const QString device = PortDevicePath(QStringLiteral("Com%1").arg(ComPortNumber(port)));
        // The display holds its port open: the drawer's command goes through it.
        ComDriver &display = DisplayDriver();
        // Device paths are compared, not port names, because a [Ports] entry may lead a name to
        // another device.
        if (display.isOpen() && display.portName() == device) {
            if (display.com_send(command))
                return true;
            tellError(QStringLiteral("打开钱箱失败！原因：") + device + QStringLiteral(" 写入失败"));
            return false;
        }
        QSerialPort serial;
        serial.setPortName(device);
        if (!serial.open(QIODevice::WriteOnly)) {
            tellError(QStringLiteral("打开钱箱失败！原因：") + serial.portName() + QStringLiteral(" ") + serial.errorString());
            return false;
        }
        serial.setBaudRate(2400);
        serial.setDataBits(QSerialPort::Data8);
        serial.setParity(QSerialPort::NoParity);
        serial.setStopBits(QSerialPort::OneStop);
        // Clearing the output needs an open port, so it comes after open().
        serial.clear(QSerialPort::Output);
        serial.write(command);
        // QSerialPort buffers what is written; this gives the bytes up to 500 ms to leave before
        // the port is closed.
        serial.waitForBytesWritten(500);
        serial.close();
        return true;
    }
    if (where == QLatin1String("1")) {
        // The drawer card's own program in the till's folder, started without a window; only a
        // plain file name of that folder is taken.
        const QFileInfo file(QDir(tillHome()).filePath(QFileInfo(text).fileName()));
        // A folder in the setting has been dropped by now: "tools/kick" is looked up as "kick" in
        // the till's folder. A missing program returns false without a message.
        if (!file.exists())
            return false;
        return QProcess::startDetached(file.absoluteFilePath(), {});
    }
    // Any other CashBoxPort value, an empty one included, opens nothing and tells nothing.
    return false;
}

} // namespace tavro::pos
