#pragma once

// Runs cases of this test program in a child process on a private Xvfb server with the screens
// given (each "WIDTHxHEIGHTxDEPTH"), for what the offscreen platform cannot show: several
// monitors, the sizes of a till's screen, what a window manager does to the till's windows. The
// child sees TAVRO_XVFB_CHILD (and TAVRO_XVFB_WM with the window manager's name); its cases skip
// without. Only a machine without Xvfb (or without the window manager asked for) skips; a server
// that does not start, a child that cannot start, fails or hangs is a failure.

#include "tavro/test/waits.h"
#include "tavro/test/xvfbserver.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace tavro::test {

inline bool inXvfbChild()
{
    return !qEnvironmentVariableIsEmpty("TAVRO_XVFB_CHILD");
}

// In the child: whether a window manager acts on its windows.
inline bool underWindowManager()
{
    return !qEnvironmentVariableIsEmpty("TAVRO_XVFB_WM");
}

// A child's script types through the X server from a thread of its own while the program's event
// loop runs: f() on the program's thread, also while a modal window's loop runs there.
template <class F> auto onMain(F f)
{
    decltype(f()) result{};
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

// Waits for done(), however long a loaded machine's window manager takes; polls from the
// script's thread.
inline bool within(const std::function<bool()> &done)
{
    pollUntil(done);
    return true;
}

struct XvfbRun {
    bool ran = false;      // false: no Xvfb (or no window manager asked for) on this machine
    bool passed = false;   // the child ended well and ran at least one case
    QString skipped;       // why it did not run
    QString output;
};

inline XvfbRun runOnXvfb(const QStringList &screens, const QString &gtestFilter, WindowManager wm = WindowManager::Bare)
{
    XvfbRun run;
    const XvfbServer server(screens, wm);
    run.ran = server.skipped.isEmpty();
    run.skipped = server.skipped;
    if (!run.ran)
        return run;
    if (!server.failure.isEmpty()) {
        run.output = server.failure + u'\n';
        return run;
    }
    const auto fail = [&run](const QString &why) {
        run.output += why + u'\n';
        return run;
    };
    QProcessEnvironment env = server.environment();
    QProcess child;
    env.insert(QStringLiteral("TAVRO_XVFB_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    if (!child.waitForStarted(-1))
        return fail(QStringLiteral("the test child did not start: ") + child.errorString());
    // A hung child hangs this case until ctest's limit, which ends both.
    child.waitForFinished(-1);
    run.output = QString::fromLocal8Bit(child.readAll());
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && run.output.contains(QStringLiteral("[  PASSED  ]"))
                 && !run.output.contains(QStringLiteral("[  SKIPPED ]"));
    return run;
}

// Runs the cases once without a window manager and once under one, each on a server of its own:
// each run must pass. Returns why a run could not be made (no Xvfb, no window manager).
inline QStringList expectPassOnXvfb(const QStringList &screens, const QString &gtestFilter)
{
    QStringList skipped;
    for (const WindowManager wm : {WindowManager::Bare, WindowManager::Openbox}) {
        SCOPED_TRACE(screens.join(u' ').toStdString() + " " + wmName(wm).toStdString() + " " + gtestFilter.toStdString());
        const XvfbRun run = runOnXvfb(screens, gtestFilter, wm);
        if (!run.ran)
            skipped << run.skipped;
        else
            EXPECT_TRUE(run.passed) << run.output.toStdString();
    }
    return skipped;
}

} // namespace tavro::test
