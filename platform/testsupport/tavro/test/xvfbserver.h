#pragma once

// A private Xvfb server with the screens given (each "WIDTHxHEIGHTxDEPTH"), bare or under a
// window manager, for the till's window tests and benchmarks: what the offscreen platform cannot
// show (several monitors, a till's screen size, what a window manager does to the windows, the
// time a window takes to come on a real X server). Stopped with the object.

#include "tavro/test/waits.h"
#include "tavro/test/xwindows.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

namespace tavro::test {

// The window manager: none, or Debian's openbox as on a shop's desktop.
enum class WindowManager { Bare, Openbox };

inline QString wmName(WindowManager wm)
{
    return wm == WindowManager::Openbox ? QStringLiteral("openbox") : QStringLiteral("none");
}

class XvfbServer {
public:
    XvfbServer(const QStringList &screens, WindowManager wm)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            skipped = QStringLiteral("no Xvfb");
            return;
        }
        const QString wmProgram = wm == WindowManager::Bare ? QString() : QStandardPaths::findExecutable(wmName(wm));
        if (wm != WindowManager::Bare && wmProgram.isEmpty()) {
            skipped = QStringLiteral("no ") + wmName(wm);
            return;
        }
        // The server picks a free display itself and writes its number on its standard output.
        QStringList args{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp")};
        for (int i = 0; i < screens.size(); ++i)
            args << QStringLiteral("-screen") << QString::number(i) << screens.at(i);
        m_server.start(xvfb, args);
        if (!m_server.waitForStarted(-1)) {
            failure = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
            return;
        }
        // Its display number, or its end.
        QByteArray number;
        while (!number.contains('\n') && m_server.state() == QProcess::Running) {
            m_server.waitForReadyRead(-1);
            number += m_server.readAllStandardOutput();
        }
        if (!number.contains('\n')) {
            failure = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
            return;
        }
        display = u':' + QString::fromLatin1(number.trimmed());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), display);
        if (!wmProgram.isEmpty()) {
            m_manager.setProcessEnvironment(m_env);
            m_manager.setProcessChannelMode(QProcess::MergedChannels);
            m_manager.start(wmProgram, {QStringLiteral("--sm-disable")});
            if (!m_manager.waitForStarted(-1)) {
                failure = wmName(wm) + QStringLiteral(" did not start: ") + m_manager.errorString();
                return;
            }
            XDisplay x(display);
            // Until it manages the screen, or ends without.
            while (!(x && x.windowManagerRuns()) && m_manager.state() == QProcess::Running)
                m_manager.waitForFinished(int(kLookAgainMs));
            if (!(x && x.windowManagerRuns())) {
                failure = wmName(wm) + QStringLiteral(" did not take the screen: ") + QString::fromLocal8Bit(m_manager.readAll());
                return;
            }
            m_env.insert(QStringLiteral("TAVRO_XVFB_WM"), wmName(wm));
        }
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    ~XvfbServer()
    {
        stop(m_manager);
        stop(m_server);
    }
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    bool running() const { return skipped.isEmpty() && failure.isEmpty(); }
    // For a program on the server: DISPLAY, TAVRO_XVFB_WM with the window manager's name, the
    // xcb platform.
    QProcessEnvironment environment() const { return m_env; }

    QString skipped;   // not on this machine: no Xvfb, or no window manager asked for
    QString failure;   // it is there but did not start
    QString display;

private:
    static void stop(QProcess &p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        p.waitForFinished(-1);
    }
    QProcess m_server, m_manager;
    QProcessEnvironment m_env;
};

} // namespace tavro::test
