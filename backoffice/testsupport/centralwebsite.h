#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace tavro::coretest {

// How long a test's settings let the program wait for a site that answers: the site is served by
// the test's own event loop, which a loaded machine (and the sanitizer build) can keep waiting for
// seconds. A case about a site that never answers sets a short wait of its own.
constexpr int kCentralAnswerMs = 30000;

// A web site on 127.0.0.1 that serves the central-parameter file, or redirects, or never answers.
class CentralWebSite : public QObject {
public:
    enum class Mode { Answer, Silent };
    CentralWebSite()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection())
                serve(s);
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/central.xml").arg(server.serverPort()); }

    Mode mode = Mode::Answer;
    int status = 200;
    QByteArray extraHeaders;
    QByteArray body;
    int requests = 0;
    QByteArray lastRequest;

private:
    void serve(QTcpSocket *s)
    {
        s->setParent(this);
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
            QByteArray &buf = pending[s];
            buf += s->readAll();
            if (!buf.contains("\r\n\r\n"))
                return;
            ++requests;
            lastRequest = buf;
            if (mode == Mode::Silent)
                return;
            s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/xml\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body);
            s->disconnectFromHost();
        });
    }

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> pending;
};

} // namespace tavro::coretest
