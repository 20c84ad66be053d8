#pragma once

// The payment middle service's pages for the tests: a local HTTP server that answers each GET
// with the page stored for its path (404 for any other) and keeps the addresses asked for.

#include <QBuffer>
#include <QHash>
#ifdef QT_GUI_LIB
#include <QImage>
#endif
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace tavro::test {

class PayPageServer : public QTcpServer {
public:
    struct Page {
        QByteArray type, body;
    };
    QHash<QString, Page> pages;   // by path
    QStringList asked;            // path and query of every request

    PayPageServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray target = s->readAll().split(' ').value(1);
                    asked << QString::fromLatin1(target);
                    const auto it = pages.constFind(QUrl(QString::fromLatin1(target)).path());
                    const QByteArray body = it == pages.constEnd() ? QByteArray("not here") : it->body;
                    s->write((it == pages.constEnd() ? QByteArray("HTTP/1.1 404 Not Found\r\n") : QByteArray("HTTP/1.1 200 OK\r\n"))
                             + "Content-Type: " + (it == pages.constEnd() ? QByteArray("text/plain") : it->type) + "\r\nContent-Length: "
                             + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }
};

#ifdef QT_GUI_LIB
// A picture as a pay page would show its code (PNG).
inline QByteArray codePicture()
{
    QByteArray png;
    QImage code(64, 64, QImage::Format_RGB32);
    code.fill(Qt::black);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    code.save(&buffer, "PNG");
    return png;
}
#endif

} // namespace tavro::test
