#include "ptypair.h"

#include "tavro/test/engines.h"
#include "tavro/platform/inifile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <fcntl.h>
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
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < 5000) {
        // A read of the master end takes in what the terminal end was given before it says there
        // is nothing more.
        char buf[512];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, int(n));
            continue;
        }
        if (out.size() >= atLeast)
            break;
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, 100);
    }
    return out;
}

void writeHardware(const QString &iniFile, std::initializer_list<std::pair<const char *, QString>> keys)
{
    for (const auto &[key, value] : keys) {
        const QString k = QString::fromLatin1(key);
        const QString section = k.startsWith(QLatin1String("Ports/")) ? QStringLiteral("Ports") : QStringLiteral("HardWareSet");
        IniWriteString(iniFile, section, k.section(QLatin1Char('/'), -1), value);
    }
}

} // namespace tavro::test
