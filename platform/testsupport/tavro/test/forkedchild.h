#pragma once

// Second programs of the kill and multi-process tests, started without paying a program start
// each. Loading the child programs' eighty shared libraries costs far more than most kill points'
// work, so the test starts each program once as a fork server ("<program> --serve-forks"): it
// loads once, then forks a fresh process per run, which runs the program's main with the given
// arguments and environment, writes its output to a file of the run, and is killed dead or ends
// like any other process. Nothing is opened before the fork: every run makes its own application
// object and its own connections, so a kill drops them as it would drop a program started anew.
// TAVRO_TEST_FORK_CHILDREN=0 starts every run as a program of its own instead.
//
// Header-only and free of gtest, so that the child programs include it too.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QDir>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace tavro::test {

// The environment variable that runs a child as another computer: its value is the host name the
// child's process sees (a host-name namespace of its own), so what it records names that
// computer and what it does cannot be asked of this one's processes.
inline constexpr char kChildHostVariable[] = "TAVRO_TEST_CHILD_HOST";

// Takes the host name the environment gives; false (and the child ends) where it cannot.
inline bool takeChildHostName()
{
    const char *host = std::getenv(kChildHostVariable);
    if (!host || !*host)
        return true;
    // Root may make the namespace at once; anyone else within a user namespace of its own.
    if (::unshare(CLONE_NEWUTS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0)
        return false;
    return ::sethostname(host, std::strlen(host)) == 0;
}

namespace forked {

// Requests and answers are lines of space-separated fields, each field hex-encoded UTF-8.
inline QByteArray field(const QByteArray &bytes) { return bytes.toHex(); }

inline void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

inline int &chldPipeWrite()
{
    static int fd = -1;
    return fd;
}

inline void onChild(int)
{
    const int saved = errno;
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(chldPipeWrite(), &c, 1);
    errno = saved;
}

// The run inside the forked process: output to its file, the given environment, then main.
[[noreturn]] inline void runForked(const QList<QByteArray> &f, int (*realMain)(int, char **), int chldRead)
{
    ::signal(SIGCHLD, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::close(chldRead);
    ::close(chldPipeWrite());
    // fields: id, output file, working folder, argument count, arguments..., environment...
    const int out = ::open(QByteArray::fromHex(f.at(1)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0)
        ::_exit(126);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(in, STDIN_FILENO);
    ::close(out);
    ::close(in);
    if (::chdir(QByteArray::fromHex(f.at(2)).constData()) != 0)
        ::_exit(126);
    const int argc = f.at(3).toInt();
    // The strings live as long as the process.
    auto *argv = new char *[size_t(argc) + 1];
    for (int i = 0; i < argc; ++i)
        argv[i] = ::strdup(QByteArray::fromHex(f.at(4 + i)).constData());
    argv[argc] = nullptr;
    ::clearenv();
    for (qsizetype i = 4 + argc; i < f.size(); ++i)
        ::putenv(::strdup(QByteArray::fromHex(f.at(i)).constData()));
    if (!takeChildHostName())
        ::_exit(125);
    const int rc = realMain(argc, argv);
    std::fflush(stdout);
    std::exit(rc);
}

// The fork server's loop: forks a run per request line on stdin; answers "started <id> <pid>"
// and, once the run has ended, "ended <id> exit <code>" or "ended <id> signal <number>".
// End of input (the test gone) kills what still runs.
inline int serve(int (*realMain)(int, char **))
{
    // Nothing of the test's own (its connections' sockets, its files) reaches the runs.
    ::close_range(3, ~0U, 0);
    int chld[2];
    if (::pipe2(chld, O_CLOEXEC | O_NONBLOCK) != 0)
        return 3;
    chldPipeWrite() = chld[1];
    struct sigaction sa {};
    sa.sa_handler = onChild;
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    ::sigaction(SIGCHLD, &sa, nullptr);
    // A test gone mid-run must not take the server down before it has killed the runs.
    ::signal(SIGPIPE, SIG_IGN);
    std::map<pid_t, QByteArray> running;
    QByteArray input;
    bool open = true;
    const auto reap = [&] {
        int status = 0;
        pid_t pid;
        while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
            const auto it = running.find(pid);
            if (it == running.end())
                continue;
            const QByteArray how = WIFSIGNALED(status) ? QByteArray("signal ") + QByteArray::number(WTERMSIG(status))
                                                       : QByteArray("exit ") + QByteArray::number(WEXITSTATUS(status));
            writeAll(STDOUT_FILENO, "ended " + it->second + ' ' + how + '\n');
            running.erase(it);
        }
    };
    while (open || !running.empty()) {
        pollfd fds[2] = {{chld[0], POLLIN, 0}, {STDIN_FILENO, short(open ? POLLIN : 0), 0}};
        if (::poll(fds, open ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents) {
            char drain[64];
            while (::read(chld[0], drain, sizeof drain) > 0) {
            }
            reap();
        }
        if (!open || !fds[1].revents)
            continue;
        char buf[65536];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            open = false;
            for (const auto &[pid, id] : running)
                ::kill(pid, SIGKILL);
            continue;
        }
        input.append(buf, n);
        qsizetype eol;
        while ((eol = input.indexOf('\n')) >= 0) {
            const QList<QByteArray> f = input.left(eol).split(' ');
            input.remove(0, eol + 1);
            if (f.size() < 4)
                continue;
            const pid_t pid = ::fork();
            if (pid == 0)
                runForked(f, realMain, chld[0]);
            if (pid < 0) {
                writeAll(STDOUT_FILENO, "ended " + f.at(0) + " exit 127\n");
                continue;
            }
            running[pid] = f.at(0);
            writeAll(STDOUT_FILENO, "started " + f.at(0) + ' ' + QByteArray::number(pid) + '\n');
        }
    }
    return 0;
}

} // namespace forked

// The child program's main: serves forks when the test asks for it, else runs realMain.
inline int childMain(int argc, char **argv, int (*realMain)(int, char **))
{
    if (argc == 2 && std::strcmp(argv[1], "--serve-forks") == 0)
        return forked::serve(realMain);
    if (!takeChildHostName())
        return 125;
    return realMain(argc, argv);
}

// The test's side: one run of a child program, with the parts of QProcess the tests use.
class ForkedChild {
public:
    explicit ForkedChild(QString program) : m_program(std::move(program)) {}
    ~ForkedChild()
    {
        kill();
        waitForFinished();
        if (!m_outFile.isEmpty())
            QFile::remove(m_outFile);
    }
    ForkedChild(const ForkedChild &) = delete;
    ForkedChild &operator=(const ForkedChild &) = delete;

    void start(const QStringList &args)
    {
        if (!forking()) {
            m_process = std::make_unique<QProcess>();
            m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_process->start(m_program, args);
            m_process->waitForStarted(-1);
            return;
        }
        Server &s = server(m_program);
        m_id = QByteArray::number(++s.next);
        m_outFile = s.folder->filePath(QString::fromLatin1(m_id) + QStringLiteral(".out"));
        QByteArray line = m_id + ' ' + forked::field(QFile::encodeName(m_outFile)) + ' '
                          + forked::field(QFile::encodeName(QDir::currentPath())) + ' ' + QByteArray::number(args.size() + 1) + ' '
                          + forked::field(QFile::encodeName(m_program));
        for (const QString &a : args)
            line += ' ' + forked::field(a.toUtf8());
        for (char **e = environ; *e; ++e)
            line += ' ' + forked::field(QByteArray(*e));
        forked::writeAll(s.toServer, line + '\n');
        while (!s.runs[m_id].started && s.read(-1)) {
        }
        m_pid = s.runs[m_id].pid;
    }

    qint64 processId() const { return m_process ? m_process->processId() : m_pid; }

    // Until the run ends: by default however long it takes (a hang meets ctest's limit); 0 only
    // looks whether it has.
    bool waitForFinished(int msecs = -1)
    {
        if (m_process)
            return m_process->state() == QProcess::NotRunning || m_process->waitForFinished(msecs);
        if (m_id.isEmpty())
            return true;
        Server &s = server(m_program);
        QDeadlineTimer deadline(msecs);
        while (!s.runs[m_id].ended) {
            if (!s.read(int(deadline.remainingTime())))
                return false;
        }
        return true;
    }

    // Whether the run was killed (by a signal) rather than ending by itself.
    bool killed() const
    {
        if (m_process)
            return m_process->exitStatus() == QProcess::CrashExit;
        return !m_id.isEmpty() && server(m_program).runs[m_id].signal;
    }
    int exitCode() const
    {
        if (m_process)
            return m_process->exitCode();
        return m_id.isEmpty() ? -1 : server(m_program).runs[m_id].code;
    }

    // What the run wrote, from where the last read stopped.
    QByteArray readAllStandardOutput()
    {
        if (m_process)
            return m_process->readAllStandardOutput();
        QFile f(m_outFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(m_read);
        const QByteArray bytes = f.readAll();
        m_read += bytes.size();
        return bytes;
    }

    // Waits for a whole line of output and answers it (empty when the run ended without one).
    QByteArray waitForLine(int msecs = -1)
    {
        QDeadlineTimer deadline(msecs);
        for (;;) {
            if (m_process) {
                if (m_process->canReadLine() || m_process->waitForReadyRead(int(deadline.remainingTime()))) {
                    if (m_process->canReadLine())
                        return m_process->readLine();
                    continue;
                }
                return {};
            }
            // Ended before the look at the file: what it holds then is all there will be.
            const bool ended = waitForFinished(0);
            QFile f(m_outFile);
            if (f.open(QIODevice::ReadOnly)) {
                f.seek(m_read);
                const QByteArray line = f.readLine();
                if (line.endsWith('\n')) {
                    m_read += line.size();
                    return line;
                }
            }
            if (ended || deadline.hasExpired())
                return {};
            QThread::msleep(5);
        }
    }

    void kill()
    {
        if (m_process) {
            if (m_process->state() != QProcess::NotRunning)
                m_process->kill();
            return;
        }
        if (!m_id.isEmpty() && m_pid > 0 && !server(m_program).runs[m_id].ended)
            ::kill(pid_t(m_pid), SIGKILL);
    }

private:
    static bool forking() { return qEnvironmentVariable("TAVRO_TEST_FORK_CHILDREN") != QLatin1String("0"); }

    struct Run {
        bool started = false;
        bool ended = false;
        bool signal = false;
        int code = -1;
        qint64 pid = 0;
    };
    // One fork server per child program and test process; it goes when the test process does.
    struct Server {
        int toServer = -1;
        int fromServer = -1;
        pid_t pid = 0;
        int next = 0;
        QByteArray pending;
        std::map<QByteArray, Run> runs;
        std::unique_ptr<QTemporaryDir> folder;

        // Reads the server's answers for up to msecs; false when none came.
        bool read(int msecs)
        {
            pollfd p{fromServer, POLLIN, 0};
            // A negative figure waits for the server's next line however long it takes.
            const int r = ::poll(&p, 1, msecs);
            if (r <= 0)
                return false;
            char buf[4096];
            const ssize_t n = ::read(fromServer, buf, sizeof buf);
            if (n <= 0)
                return false;
            pending.append(buf, n);
            qsizetype eol;
            while ((eol = pending.indexOf('\n')) >= 0) {
                const QList<QByteArray> f = pending.left(eol).split(' ');
                pending.remove(0, eol + 1);
                if (f.size() >= 3 && f.at(0) == "started") {
                    runs[f.at(1)].started = true;
                    runs[f.at(1)].pid = f.at(2).toLongLong();
                } else if (f.size() >= 4 && f.at(0) == "ended") {
                    Run &run = runs[f.at(1)];
                    run.started = run.ended = true;
                    run.signal = f.at(2) == "signal";
                    run.code = run.signal ? -1 : f.at(3).toInt();
                }
            }
            return true;
        }
    };
    static Server &server(const QString &program)
    {
        static std::map<QString, Server> servers;
        Server &s = servers[program];
        if (s.pid > 0)
            return s;
        s.folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavro-children-XXXXXX"));
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return s;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // The server waits on its runs' SIGCHLD: nothing the test's thread blocks or ignores goes along.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGCHLD);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const QByteArray path = QFile::encodeName(program);
        char *argv[] = {const_cast<char *>(path.constData()), const_cast<char *>("--serve-forks"), nullptr};
        if (posix_spawn(&s.pid, path.constData(), &actions, &attr, argv, environ) != 0)
            s.pid = 0;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        s.toServer = in[1];
        s.fromServer = out[0];
        return s;
    }

    QString m_program;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_id;
    qint64 m_pid = 0;
    QString m_outFile;
    qint64 m_read = 0;
};

} // namespace tavro::test
