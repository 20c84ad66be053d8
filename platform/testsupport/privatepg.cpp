/*
 * Runs a throwaway PostgreSQL server for the lifetime of an object and builds system locales on
 * demand for tests. The constructor picks a port and has a bash script start the server in a
 * folder of its own; the destructor has the same script stop it, then deletes the folder. Between
 * the two, params() turns the chosen port and a login kind into connection settings. A failed
 * start does not throw: it leaves m_started false and the script's output in m_failure.
 */
#include "tavro/test/privatepg.h"

#include "tavro/test/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavro::test {

namespace {

// A loopback port no one listens on now.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // The port stays zero, so bind lets the kernel choose a free one and getsockname reads it
    // back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// Blocks without a time limit; ok is true only for a normal exit with code 0, and the text
// returned mixes stdout and stderr.
QString runScript(const QStringList &args, const QProcessEnvironment &env, bool *ok)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), QStringList{besideProgram(TAVRO_PG_SERVER_SCRIPT)} + args);
    *ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAll()).trimmed();
}

} // namespace

PrivatePgServer::PrivatePgServer(const QStringList &settings, const QProcessEnvironment &environment)
{
    m_env = QProcessEnvironment::systemEnvironment();
    // Given variables override inherited ones, and TAVRO_PG_SETTINGS, set last, overrides both.
    for (const QString &k : environment.keys())
        m_env.insert(k, environment.value(k));
    m_env.insert(QStringLiteral("TAVRO_PG_SETTINGS"), settings.join(QLatin1Char(' ')));
    // Under /tmp: the server may run as another user, who must reach the folder.
    static int count = 0;
    // The process id and counter keep servers apart: process 4242 uses /tmp/tavro-pg-4242-1, then
    // -2.
    m_dir = QStringLiteral("/tmp/tavro-pg-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
    QDir(m_dir).removeRecursively();
    // Another process can take the port once freePort has closed it, so each try draws a new one.
    for (int attempt = 0; attempt < 3 && !m_started; ++attempt) {
        m_port = freePort();
        bool ok = false;
        m_failure = runScript({QStringLiteral("start"), m_dir, QString::number(m_port)}, m_env, &ok);
        m_started = ok;
    }
}

PrivatePgServer::~PrivatePgServer()
{
    bool ok = false;
    runScript({QStringLiteral("stop"), m_dir}, m_env, &ok);
    QDir(m_dir).removeRecursively();
}

ConnectParams PrivatePgServer::params(PgLogin login, const QString &serverDatabase, const QString &database) const
{
    ConnectParams p;
    p.server = QStringLiteral("127.0.0.1:%1").arg(m_port);
    // as the script makes them
    p.user = login == PgLogin::Superuser ? QStringLiteral("tavro") : login == PgLogin::Owner ? QStringLiteral("tavro_owner") : QStringLiteral("tavro_roles");
    p.password = QStringLiteral("tavro");
    p.pgDatabase = serverDatabase;
    p.database = database;
    p.connectTimeoutSec = 10;
    return p;
}

// Returns the folder that holds the locale, not the locale's own, or an empty string on failure.
QString madeLocale(const QString &name)
{
    const QString root = QDir::tempPath() + QStringLiteral("/tavro-test-locales");
    if (QFileInfo(root + QLatin1Char('/') + name + QStringLiteral("/LC_MESSAGES")).exists())
        return root;
    QDir().mkpath(root);
    // made beside and renamed, so that a process running at once never sees half a locale
    QTemporaryDir work(root + QStringLiteral("/making-XXXXXX"));
    if (!work.isValid())
        return {};
    const QString made = work.path() + QLatin1Char('/') + name;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // For de_DE.UTF-8 this passes -i de_DE -f UTF-8.
    p.start(QStringLiteral("localedef"), {QStringLiteral("-i"), name.section(QLatin1Char('.'), 0, 0), QStringLiteral("-f"),
                                          name.section(QLatin1Char('.'), 1), made});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || !QFileInfo(made + QStringLiteral("/LC_MESSAGES")).exists())
        return {};
    // The server, another user under root, reads it.
    for (const QString &dir : {root, made})
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                       | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // If another process put the locale there first, the rename fails and the check below accepts
    // that copy; work then removes ours.
    QDir().rename(made, root + QLatin1Char('/') + name);
    return QFileInfo(root + QLatin1Char('/') + name + QStringLiteral("/LC_MESSAGES")).exists() ? root : QString();
}

} // namespace tavro::test
