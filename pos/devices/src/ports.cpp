#include "tavro/pos/devices.h"

#include "tavro/pos/posdata.h"
#include "tavro/platform/inifile.h"

#include <QSerialPort>
#include <QStringEncoder>

namespace tavro::pos {

QString HardwareSetting(const char *key)
{
    return IniReadString(Till().strIniFile, QStringLiteral("HardWareSet"), QString::fromLatin1(key));
}

int ComPortNumber(const QString &name)
{
    static const QStringList names{QStringLiteral("Com1"), QStringLiteral("Com2"), QStringLiteral("Com3"), QStringLiteral("Com4")};
    const int at = int(names.indexOf(name));
    return at < 0 ? 1 : at + 1;
}

QString PortDevicePath(const QString &name)
{
    // A printer of the machine ("USB|" + its name) is its [Ports] entry, or no device at all.
    if (name.startsWith(QLatin1String("USB|")))
        return IniReadString(Till().strIniFile, QStringLiteral("Ports"), name.mid(4)).trimmed();
    const QString configured = IniReadString(Till().strIniFile, QStringLiteral("Ports"), name).trimmed();
    if (!configured.isEmpty())
        return configured;
    const QString upper = name.toUpper();
    if (upper.startsWith(QLatin1String("COM")) && upper.size() == 4 && upper.at(3).isDigit())
        return QStringLiteral("/dev/ttyS%1").arg(upper.at(3).digitValue() - 1);
    if (upper.startsWith(QLatin1String("LPT")) && upper.size() == 4 && upper.at(3).isDigit())
        return QStringLiteral("/dev/lp%1").arg(upper.at(3).digitValue() - 1);
    // Anything else is a device or file name of its own.
    return name;
}

bool OpenPortFile(QFile &file, const QString &port, QIODevice::OpenMode mode, QString *error)
{
    const bool printer = port.startsWith(QLatin1String("USB|"));
    const QString device = PortDevicePath(port);
    if (device.isEmpty()) {
        *error = QStringLiteral("没有找到打印机“%1”的设备，请在[Ports]中设置").arg(port.mid(4));
        return false;
    }
    file.setFileName(device);
    if (printer)
        mode |= QIODevice::ExistingOnly;
    if (!file.open(mode)) {
        *error = device + QStringLiteral(" ") + file.errorString();
        return false;
    }
    return true;
}

QByteArray AnsiBytes(const QString &text)
{
    QStringEncoder encoder("GB18030");
    if (!encoder.isValid())
        return text.toLocal8Bit();
    return encoder.encode(text);
}

// ---- the display's line

struct ComDriver::Impl {
    QSerialPort port;
    QString device;   // as the port was named, not as the serial port shortens it
};

ComDriver::~ComDriver()
{
    delete d;
}

void ComDriver::com_rest()
{
    if (d && d->port.isOpen())
        d->port.close();
}

bool ComDriver::com_init(int port, int baud)
{
    com_rest();
    if (!d)
        d = new Impl;
    d->device = PortDevicePath(QStringLiteral("Com%1").arg(port));
    d->port.setPortName(d->device);
    if (!d->port.open(QIODevice::WriteOnly))
        return false;
    d->port.setBaudRate(baud);
    d->port.setDataBits(QSerialPort::Data8);
    d->port.setParity(QSerialPort::NoParity);
    d->port.setStopBits(QSerialPort::OneStop);
    return true;
}

bool ComDriver::com_send(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    if (d->port.write(bytes) != bytes.size())
        return false;
    // The display is slow and the till waits for nothing else: a short wait keeps the writes in
    // order without blocking a dead line for long.
    return d->port.waitForBytesWritten(500) || d->port.bytesToWrite() == 0;
}

bool ComDriver::isOpen() const
{
    return d && d->port.isOpen();
}

QString ComDriver::portName() const
{
    return isOpen() ? d->device : QString();
}

ComDriver &DisplayDriver()
{
    static ComDriver driver;
    return driver;
}

} // namespace tavro::pos
