#include "ptypair.h"

#include "tavro/test/engines.h"
#include "tavro/platform/inifile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavro::test {

PtyPair::PtyPair()
{
    m_folder = QDir(scratchFolder()).filePath(QStringLiteral("pty-") + QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(m_folder);
    m_device = m_folder + QStringLiteral("/till");
    m_peer = m_folder + QStringLiteral("/peer");
    const QByteArray a = "pty,raw,echo=0,link=" + m_device.toLocal8Bit();
    const QByteArray b = "pty,raw,echo=0,link=" + m_peer.toLocal8Bit();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("socat", "socat", a.constData(), b.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    m_pid = pid;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && !(QFileInfo::exists(m_device) && QFileInfo::exists(m_peer)))
        QThread::msleep(20);
    if (QFileInfo::exists(m_peer))
        m_fd = ::open(m_peer.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_pid > 0) {
        ::kill(pid_t(m_pid), SIGTERM);
        ::waitpid(pid_t(m_pid), nullptr, 0);
    }
    QDir(m_folder).removeRecursively();
}

QByteArray PtyPair::read(int atLeast, int quietMs)
{
    QByteArray out;
    if (m_fd < 0)
        return out;
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < 5000) {
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, out.size() >= atLeast ? quietMs : 100);
        if (ready > 0 && (p.revents & POLLIN)) {
            char buf[512];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) {
                out.append(buf, int(n));
                continue;
            }
        }
        if (out.size() >= atLeast)
            break;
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
