#pragma once

// The print server of the handheld terminals: one request line per TCP connection, "<type><number>"
// ended by CR LF, type "1" sales delivery, "2" transfer, "3" stocktaking. The server answers
// nothing; what it makes of a request goes to its owner.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace tavro::links {

// One document type of the handhelds.
struct PdaDocType {
    QChar type;
    QString caption;        // "销售出库单"
    QString table;          // "CKXSCheck"
    QString headerSql, lineSql, csSql;  // module SQL keys
    QString templateKey;    // "frmCKXSOrder"
    QString templateFile;   // "PDAPrint/CKXSCheck.frf", relative to the program's folder
};
const QList<PdaDocType> &pdaDocTypes();
const PdaDocType *pdaDocType(QChar type);
// The template a type prints with while no one has designed its file: the document's title, its
// header fields and its lines as the shipped module SQL shows them, over the window's datasets
// "dtsMain" and "frDBDataSet1", with the amount in capitals when the header has one.
QByteArray DefaultPdaTemplate(const PdaDocType &type);

struct PdaRequest {
    QChar type;
    QString number;  // every character after the type, blanks kept
};

// A request line (CR LF already taken off), in the system's code page (GB18030). Refused, with
// the reason: an empty line, an unknown type, a number that is empty, longer than a document
// number or holds control characters.
std::optional<PdaRequest> ParsePdaRequest(const QByteArray &line, QString *why = nullptr);

// The listener. Each connection may send at most kMaxLine bytes and must finish within the
// timeout; connections from addresses outside the allowed list (when it is not empty) are closed
// at once. Everything runs on the owner's thread, so requests reach it one at a time.
class PdaPrintServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLine = 256;
    static constexpr int kMaxConnections = 512;

    explicit PdaPrintServer(QObject *parent = nullptr);
    ~PdaPrintServer() override;

    // Starts listening on address:port (an empty or "0.0.0.0" address: every local address).
    bool listen(const QString &address, quint16 port, QString *error = nullptr);
    void close();
    bool isListening() const;
    quint16 serverPort() const;

    void setAllowedPeers(const QStringList &addresses);
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

signals:
    // A well-formed request.
    void requestReceived(const tavro::links::PdaRequest &request, const QString &peer);
    // A connection or line refused, and why.
    void requestRefused(const QString &why, const QString &peer);

private:
    void accept();
    void readFrom(QTcpSocket *s);
    void finish(QTcpSocket *s, bool closedByPeer);

    QTcpServer *m_server = nullptr;
    QList<QHostAddress> m_allowed;
    QHash<QTcpSocket *, QByteArray> m_pending;
    int m_timeoutMs = 10000;
};

} // namespace tavro::links

Q_DECLARE_METATYPE(tavro::links::PdaRequest)
