#pragma once

// Runs cases of this test program in a child process on a private Xvfb server with the screens
// given (each "WIDTHxHEIGHTxDEPTH"), for what the offscreen platform cannot show: several
// monitors, the sizes of a till's screen. The child sees TAVRO_XVFB_CHILD; its cases skip without.

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace tavro::test {

inline bool inXvfbChild()
{
    return !qEnvironmentVariableIsEmpty("TAVRO_XVFB_CHILD");
}

struct XvfbRun {
    bool ran = false;      // false: no Xvfb on this machine
    bool passed = false;   // the child ended well and ran at least one case
    QString output;
};

inline XvfbRun runOnXvfb(const QStringList &screens, const QString &gtestFilter)
{
    XvfbRun run;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return run;
    int display = 80;
    while (display < 200 && QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
        ++display;
    QStringList args{QStringLiteral(":%1").arg(display)};
    for (int i = 0; i < screens.size(); ++i)
        args << QStringLiteral("-screen") << QString::number(i) << screens.at(i);
    QProcess server;
    server.start(xvfb, args);
    if (!server.waitForStarted())
        return run;
    for (int i = 0; i < 100 && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); ++i)
        QTest::qWait(50);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    env.insert(QStringLiteral("TAVRO_XVFB_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    run.ran = child.waitForFinished(300000);
    run.output = QString::fromLocal8Bit(child.readAll());
    run.passed = run.ran && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                 && run.output.contains(QStringLiteral("[  PASSED  ]")) && !run.output.contains(QStringLiteral("[  SKIPPED ]"));
    if (!run.ran)
        child.kill();
    server.terminate();
    server.waitForFinished();
    return run;
}

} // namespace tavro::test
