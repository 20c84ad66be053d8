// Tappora, the touch keyboard of the till. One keyboard per user: a second start shows the
// running one and ends; "Tappora --quit" ends the running one (scripts/run.sh, when its till ends).
// "Tappora --hidden" starts it (or leaves a running one) out of sight until the cashier asks for it
// (scripts/run.sh starts it so beside the till).
#include "keyboardform.h"

#include <QApplication>
#include <QLocalSocket>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QString env = qEnvironmentVariable("TAVRO_TAPPORA_SOCKET");
    const QString name = env.isEmpty() ? QStringLiteral("Tappora-%1").arg(::getuid()) : env;
    const bool quit = app.arguments().contains(QStringLiteral("--quit"));
    const bool hidden = app.arguments().contains(QStringLiteral("--hidden"));
    const auto tellRunning = [&name](const QByteArray &command) {
        QLocalSocket running;
        running.connectToServer(name);
        if (running.waitForConnected(1000)) {
            running.write(command);
            running.waitForBytesWritten(1000);
        }
    };
    if (quit) {
        tellRunning("quit\n");
        return 0;
    }
    tavro::keyboard::TForm1 form;
    if (!form.listen(name)) {
        if (!hidden)
            tellRunning("show\n");
        return 0;
    }
    if (!hidden)
        form.show();
    return app.exec();
}
