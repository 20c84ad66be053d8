// Tappora, the touch keyboard of the till. One keyboard per user: a second start shows the
// running one and ends.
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
    tavro::keyboard::TForm1 form;
    if (!form.listen(name)) {
        QLocalSocket running;
        running.connectToServer(name);
        if (running.waitForConnected(1000)) {
            running.write("show\n");
            running.waitForBytesWritten(1000);
        }
        return 0;
    }
    form.show();
    return app.exec();
}
