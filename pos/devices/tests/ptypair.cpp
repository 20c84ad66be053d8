/*
 * Stands in for serial and printer devices with pseudo-terminals and named pipes in scratch
 * folders. A SilentDevice blocks the writer with a held PtyPair or an unread pipe, and its thread
 * waits for a stop or for the rescue time. Rescue and answer() both end in letGo(), with m_mutex
 * guarding what the two threads share. The settings that lead the till to such a device are
 * written by writeHardware().
 */
#include "ptypair.h"

#include "tavro/test/engines.h"
#include "tavro/platform/inifile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace tavro::test {

PtyPair::PtyPair()
{
    m_folder = QDir(scratchFolder()).filePath(QStringLiteral("pty-") + QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(m_folder);
    m_device = m_folder + QStringLiteral("/till");
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // An early return leaves m_terminal at -1, so ok() is false and the test can stop there.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return;
    const char *terminal = ::ptsname(m_master);
    if (!terminal || ::symlink(terminal, QFile::encodeName(m_device).constData()) != 0)
        return;
    m_terminal = ::open(terminal, O_RDWR | O_NOCTTY);
    termios raw{};
    if (m_terminal >= 0 && ::tcgetattr(m_terminal, &raw) == 0) {
        ::cfmakeraw(&raw);   // bytes pass as written: no line ends added
        ::tcsetattr(m_terminal, TCSANOW, &raw);
    }
}

PtyPair::~PtyPair()
{
    if (m_terminal >= 0)
        ::close(m_terminal);
    if (m_master >= 0)
        ::close(m_master);
    QDir(m_folder).removeRecursively();
}

QByteArray PtyPair::read(int atLeast)
{
    QByteArray out;
    if (m_master < 0)
        return out;
    for (;;) {
        // A read of the master end takes in what the terminal end was given before it says there
        // is nothing more.
        char buf[512];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, int(n));
            continue;
        }
        // With atLeast 0 this ends after one drain, so read(0) shows that nothing came without
        // waiting. Otherwise poll() waits with no time limit: a test that asks for more bytes than
        // the till sends hangs here.
        if (out.size() >= atLeast)
            break;
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, -1);
    }
    return out;
}

void PtyPair::holdOutput(bool held)
{
    if (m_terminal >= 0)
        ::tcflow(m_terminal, held ? TCOOFF : TCOON);
}

SilentDevice::SilentDevice(Kind kind, int rescueAfterMs)
{
    if (kind == HeldLine) {
        m_line = std::make_unique<PtyPair>();
        m_line->holdOutput(true);
    } else {
        m_folder = QDir(scratchFolder()).filePath(QStringLiteral("fifo-") + QUuid::createUuid().toString(QUuid::Id128));
        QDir().mkpath(m_folder);
        m_pipe = m_folder + QStringLiteral("/printer");
        if (::mkfifo(QFile::encodeName(m_pipe).constData(), 0600) != 0)
            m_pipe.clear();
    }
    // Started last, because the thread may call letGo(), which uses the line or pipe set up above.
    m_rescuer = std::thread([this, rescueAfterMs] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A negative time means no rescue: the thread only waits for the destructor. wait_for()
        // gives false only when the time ran out with m_stop still unset.
        if (rescueAfterMs < 0)
            m_wake.wait(lock, [this] { return m_stop; });
        else if (!m_wake.wait_for(lock, std::chrono::milliseconds(rescueAfterMs), [this] { return m_stop; }))
            rescue();
    });
}

void SilentDevice::rescue()
{
    // The rescuer already holds m_mutex here, so this calls letGo() directly; answer() would lock
    // the same mutex twice.
    m_rescued = true;
    letGo();
}

void SilentDevice::answer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    letGo();
}

// Under m_mutex: from the rescuer thread or the test's.
void SilentDevice::letGo()
{
    if (m_line)
        m_line->holdOutput(false);
    else if (!m_pipe.isEmpty() && m_reader < 0)
        m_reader = ::open(QFile::encodeName(m_pipe).constData(), O_RDONLY | O_NONBLOCK);   // kept open: the writer may go on
}

QByteArray SilentDevice::arrived()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_line)
        return m_line->read(0);
    QByteArray out;
    char buf[512];
    // Ends when nothing more is there to read, and at once when the pipe was never opened for
    // reading.
    for (ssize_t n = 0; m_reader >= 0 && (n = ::read(m_reader, buf, sizeof buf)) > 0;)
        out.append(buf, int(n));
    return out;
}

SilentDevice::~SilentDevice()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // Joined before m_reader is closed, as a rescue under way may still be opening it.
    m_rescuer.join();
    if (m_reader >= 0)
        ::close(m_reader);
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

bool SilentDevice::ok() const
{
    return m_line ? m_line->ok() : !m_pipe.isEmpty();
}

QString SilentDevice::device() const
{
    return m_line ? m_line->device() : m_pipe;
}

void writeHardware(const QString &iniFile, std::initializer_list<std::pair<const char *, QString>> keys)
{
    for (const auto &[key, value] : keys) {
        const QString k = QString::fromLatin1(key);
        // "Ports/Com2" becomes Com2 in [Ports], while "HaveScreen" has no slash and goes whole
        // into [HardWareSet]. Keys not passed keep their earlier values.
        const QString section = k.startsWith(QLatin1String("Ports/")) ? QStringLiteral("Ports") : QStringLiteral("HardWareSet");
        IniWriteString(iniFile, section, k.section(QLatin1Char('/'), -1), value);
    }
}

} // namespace tavro::test
