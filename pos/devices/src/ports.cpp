#include "tavro/pos/devices.h"

#include "tavro/pos/posdata.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/numbertext.h"

#include "tavro/documents/linecalc.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>
#include <QStringEncoder>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <csignal>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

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

int PortTimeOutMs()
{
    bool ok = false;
    const double seconds = HardwareSetting("PortTimeOut").trimmed().toDouble(&ok);
    return ok && seconds > 0 ? int(qMin(seconds, 600.0) * 1000) : 5000;
}

namespace {

QString systemText(int number)
{
    return QString::fromLocal8Bit(::strerror(number));
}

// A pipe whose reader went away answers a write with SIGPIPE, which would end the till: the signal
// is held while this lives and one it raised is taken back, so the write fails with EPIPE instead.
class QuietPipe {
public:
    QuietPipe()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        m_wasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~QuietPipe()
    {
        if (!m_wasPending) {
            const timespec zero{};
            while (::sigtimedwait(&m_pipe, nullptr, &zero) > 0) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    QuietPipe(const QuietPipe &) = delete;
    QuietPipe &operator=(const QuietPipe &) = delete;

private:
    sigset_t m_pipe{}, m_old{};
    bool m_wasPending = false;
};

// Waits until fd takes more bytes or the deadline passes; false when it passed.
bool waitWritable(int fd, const QDeadlineTimer &deadline)
{
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, int(qMin<qint64>(left, 1000)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return true;   // the write that follows says what is wrong
    }
}

PortWaits *&currentWaits()
{
    static PortWaits *current = nullptr;
    return current;
}

} // namespace

PortWaits::PortWaits()
    : m_outer(std::exchange(currentWaits(), this))
{
}

PortWaits::~PortWaits()
{
    currentWaits() = m_outer;
}

bool PortWaits::givenUp(const QString &port)
{
    const PortWaits *waits = currentWaits();
    return waits && waits->m_dead.contains(PortDevicePath(port));
}

bool WritePort(const QString &port, const QByteArray &bytes, QString *error, int *systemError)
{
    const auto fail = [&](const QString &reason, int number) {
        *error = reason;
        if (systemError)
            *systemError = number;
        return false;
    };
    const bool printer = port.startsWith(QLatin1String("USB|"));
    const QString device = PortDevicePath(port);
    if (device.isEmpty())
        return fail(QStringLiteral("没有找到打印机“%1”的设备，请在[Ports]中设置").arg(port.mid(4)), ENODEV);
    const int limit = PortTimeOutMs();
    const QString noAnswer = device + QStringLiteral(" 在%1秒内没有应答").arg(numberToText(limit / 1000.0));
    PortWaits *waits = currentWaits();
    if (waits && waits->m_dead.contains(device))
        return fail(noAnswer, ETIMEDOUT);
    const auto noAnswerInTime = [&] {
        if (waits)
            waits->m_dead << device;
        return fail(noAnswer, ETIMEDOUT);
    };
    const QDeadlineTimer deadline(limit);
    const QByteArray path = QFile::encodeName(device);
    // Never a blocking open: a pipe without its reader or a line waiting for its carrier would
    // hold the till for good. A printer's device is never made in its place.
    const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (printer ? 0 : O_CREAT | O_TRUNC);
    int fd = -1;
    for (;;) {
        fd = ::open(path.constData(), flags, 0666);
        if (fd >= 0)
            break;
        const int number = errno;
        if (number == EINTR)
            continue;
        // A pipe whose reader is not there yet may still get one within the limit.
        struct stat st {};
        if (number == ENXIO && ::stat(path.constData(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            if (deadline.hasExpired())
                return noAnswerInTime();
            QThread::msleep(quint64(qMin<qint64>(deadline.remainingTime(), 50)));
            continue;
        }
        return fail(device + QStringLiteral(" ") + systemText(number), number);
    }
    const bool terminal = ::isatty(fd);
    const auto drop = [&] {
        // What a line did not send is dropped, so that closing it does not wait for it either.
        if (terminal)
            ::tcflush(fd, TCOFLUSH);
        ::close(fd);
    };
    const auto giveUp = [&](const QString &reason, int number) {
        drop();
        return fail(reason, number);
    };
    const auto outOfTime = [&] {
        drop();
        return noAnswerInTime();
    };
    const QuietPipe quiet;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        const int number = n < 0 ? errno : EAGAIN;
        if (number == EINTR)
            continue;
        if (number != EAGAIN && number != EWOULDBLOCK)
            return giveUp(device + QStringLiteral(" ") + systemText(number), number);
        if (!waitWritable(fd, deadline))
            return outOfTime();
    }
    // A line holds what it took until the device has it: closing waits for that, so the wait is
    // bounded here.
    if (terminal) {
        for (;;) {
            int pending = 0;
            if (::ioctl(fd, TIOCOUTQ, &pending) != 0 || pending <= 0)
                break;
            if (deadline.hasExpired())
                return outOfTime();
            QThread::msleep(quint64(qMin<qint64>(deadline.remainingTime(), 20)));
        }
    }
    ::close(fd);
    return true;
}

bool WritePort(const QString &port, const QByteArray &bytes, const std::function<QString(const QString &reason, int number)> &told)
{
    const bool toldBefore = PortWaits::givenUp(port);
    QString error;
    int number = 0;
    if (WritePort(port, bytes, &error, &number))
        return true;
    if (!toldBefore)
        tellError(told(error, number));
    return false;
}

bool WritePort(const QString &port, const QByteArray &bytes, const QString &failure)
{
    return WritePort(port, bytes, [&failure](const QString &reason, int) { return failure + QStringLiteral("原因：") + reason; });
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
