/*
 * Accepts short text requests from handhelds over TCP and turns each into a document type and
 * number for the print window. A connection carries one request: accept registers the socket in
 * m_pending, readFrom gathers bytes up to CR LF, and finish removes the socket, parses the line
 * and emits requestReceived or requestRefused. Presence in m_pending means that a request is still
 * open, and the paths that end one take the entry out first, so late signals find nothing to do.
 * The table of document types and the default print template built from the shipped modules are
 * also here.
 */
#include "tavro/links/pdaprint.h"

#include "tavro/database/accountdb.h"
#include "tavro/database/layouts.h"
#include "tavro/report/listtemplate.h"

#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tavro::links {

// The list is built on first use and then stays unchanged, so references and pointers into it
// remain valid for the life of the program. Its order is also the order of the window's template
// combo.
const QList<PdaDocType> &pdaDocTypes()
{
    static const QList<PdaDocType> types = {
        {QLatin1Char('1'), QStringLiteral("销售出库单"), QStringLiteral("CKXSCheck"), QStringLiteral("SQLCKXSCheck"),
         QStringLiteral("SQLCKXSCheckeDetail"), QStringLiteral("SQLCKXSCheckeDetailCS"), QStringLiteral("frmCKXSOrder"),
         QStringLiteral("PDAPrint/CKXSCheck.frf")},
        {QLatin1Char('2'), QStringLiteral("调拨单"), QStringLiteral("CKMove"), QStringLiteral("SQLCKMove"), QStringLiteral("SQLCKMoveDetail"),
         QStringLiteral("SQLCKMoveDetailCS"), QStringLiteral("frmCKMove"), QStringLiteral("PDAPrint/CKMove.frf")},
        {QLatin1Char('3'), QStringLiteral("盘点单"), QStringLiteral("CKCheck"), QStringLiteral("SQLCKCheck"), QStringLiteral("SQLCKCheckeDetail"),
         QStringLiteral("SQLCKCheckeDetailCS"), QStringLiteral("frmCKCheck"), QStringLiteral("PDAPrint/CKCheck.frf")},
    };
    return types;
}

// Returns a pointer into the static list, which the caller must not delete, or null for an unknown
// type.
const PdaDocType *pdaDocType(QChar type)
{
    for (const PdaDocType &t : pdaDocTypes())
        if (t.type == type)
            return &t;
    return nullptr;
}

// Builds a template from the shipped field definitions: visible fields of the header module become
// header columns, those of the line module line columns, with their captions, widths and sums.
QByteArray DefaultPdaTemplate(const PdaDocType &type)
{
    QList<report::ListColumn> header, lines;
    bool hasAmount = false;
    for (const db::ModuleSql &m : db::shippedModules()) {
        const bool isHeader = m.dataNo.compare(type.headerSql, Qt::CaseInsensitive) == 0;
        if (!isHeader && m.dataNo.compare(type.lineSql, Qt::CaseInsensitive) != 0)
            continue;
        for (const db::ModuleField &f : m.fields) {
            // Tested before visibility, so an Amount field hidden from the columns is still passed
            // on as the document's amount.
            if (isHeader && f.fieldName.compare(QLatin1String("Amount"), Qt::CaseInsensitive) == 0)
                hasAmount = true;
            if (f.visible)
                (isHeader ? header : lines).append({f.fieldName, f.caption, f.width, f.sum, db::figureFormat(f.fieldName)});
        }
    }
    // The two dataset names must be those PrintPdaDocument gives its sources.
    return report::makeDocumentTemplate(type.caption, header, lines, hasAmount ? QStringLiteral("Amount") : QString(), QStringLiteral("dtsMain"),
                                        QStringLiteral("frDBDataSet1"))
        .toXml();
}

// The first character is the type and the rest the number: "1CK0001" becomes type 1 with number
// CK0001. A refusal returns nullopt and, if why is given, its reason.
std::optional<PdaRequest> ParsePdaRequest(const QByteArray &line, QString *why)
{
    const auto refuse = [why](const QString &text) -> std::optional<PdaRequest> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    // Has to come before text.at(0) below, which needs at least one character.
    if (line.isEmpty())
        return refuse(QStringLiteral("空请求"));
    // Whether GB18030 is available depends on how Qt was built. Without it the bytes are read as
    // Latin-1, which still gives plain ASCII numbers correctly.
    QStringDecoder decode("GB18030");
    const QString text = decode.isValid() ? decode.decode(line) : QString::fromLatin1(line);
    if (decode.isValid() && decode.hasError())
        return refuse(QStringLiteral("请求不是有效的文字"));
    PdaRequest r;
    r.type = text.at(0);
    r.number = text.mid(1);
    if (!pdaDocType(r.type))
        return refuse(QStringLiteral("未知的单据类型"));
    constexpr int kMaxNumber = 30;
    // The limit counts decoded characters, not bytes: ten Chinese characters count as 10, though
    // they take 20 bytes or more on the wire.
    if (r.number.isEmpty() || r.number.size() > kMaxNumber)
        return refuse(QStringLiteral("单据编号无效"));
    // Control and format characters, such as a tab or a zero-width space, would be invisible in
    // the log and in a document number.
    for (QChar c : r.number)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return refuse(QStringLiteral("单据编号无效"));
    return r;
}

PdaPrintServer::PdaPrintServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    // Lets a PdaRequest travel through queued signal connections, which need a registered type to
    // copy it.
    qRegisterMetaType<tavro::links::PdaRequest>();
    m_server->setMaxPendingConnections(kMaxConnections);
    // A burst of handhelds fills a short backlog, and the ones turned away retry a second later.
    m_server->setListenBacklogSize(kMaxConnections);
    connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
}

PdaPrintServer::~PdaPrintServer()
{
    close();
}

bool PdaPrintServer::listen(const QString &address, quint16 port, QString *error)
{
    close();
    // Any accepts IPv4 and IPv6 alike, so an empty address and the all-zero one are both mapped to
    // it; other text must parse as an address.
    QHostAddress host = QHostAddress::Any;
    if (!address.trimmed().isEmpty() && address.trimmed() != QLatin1String("0.0.0.0") && !host.setAddress(address.trimmed())) {
        if (error)
            *error = QStringLiteral("IP地址无效：") + address;
        return false;
    }
    if (!m_server->listen(host, port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    return true;
}

void PdaPrintServer::close()
{
    m_server->close();
    // keys() returns a copy, so the loop does not depend on the map staying unchanged.
    for (QTcpSocket *s : m_pending.keys()) {
        // Must precede abort(), which emits disconnected and would otherwise call finish in the
        // middle of closing, possibly from the destructor.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    m_pending.clear();
}

bool PdaPrintServer::isListening() const
{
    return m_server->isListening();
}

quint16 PdaPrintServer::serverPort() const
{
    return m_server->serverPort();
}

void PdaPrintServer::setAllowedPeers(const QStringList &addresses)
{
    m_allowed.clear();
    for (const QString &a : addresses) {
        QHostAddress h;
        if (h.setAddress(a.trimmed()))
            m_allowed << h;
    }
}

void PdaPrintServer::accept()
{
    // One newConnection signal may stand for several waiting sockets, so they are taken until none
    // is left.
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        const QString peer = s->peerAddress().toString();
        bool allowed = m_allowed.isEmpty();
        // An IPv4 peer can show up as an IPv4-mapped IPv6 address when listening on Any; the
        // tolerant comparison still matches it to the plain IPv4 entry.
        for (const QHostAddress &a : m_allowed)
            allowed = allowed || a.isEqual(s->peerAddress(), QHostAddress::TolerantConversion);
        if (!allowed || m_pending.size() >= kMaxConnections) {
            emit requestRefused(allowed ? QStringLiteral("连接过多") : QStringLiteral("地址未获允许"), peer);
            s->abort();
            s->deleteLater();
            continue;
        }
        m_pending.insert(s, {});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] { finish(s, true); });
        connect(s, &QTcpSocket::errorOccurred, this, [this, s] { finish(s, true); });
        // A terminal that goes silent mid-request is let go.
        QTimer::singleShot(m_timeoutMs, s, [this, s] {
            // The time runs from acceptance and is not extended by arriving data. If the entry is
            // gone, the request has already ended and nothing is reported.
            if (m_pending.contains(s)) {
                emit requestRefused(QStringLiteral("请求超时"), s->peerAddress().toString());
                m_pending.remove(s);
                s->abort();
                s->deleteLater();
            }
        });
        // Bytes may have arrived before readyRead was connected, and no further signal would come
        // for them.
        readFrom(s);
    }
}

void PdaPrintServer::readFrom(QTcpSocket *s)
{
    auto it = m_pending.find(s);
    if (it == m_pending.end())
        return;
    // At most kMaxLine bytes plus CR LF are held per socket. An entry that stays open holds no
    // more than kMaxLine bytes, so the amount to read is at least 2.
    it->append(s->read(kMaxLine + 2 - it->size()));
    const qsizetype end = it->indexOf("\r\n");
    if (end >= 0) {
        // For "1CK0001" followed by CR LF, end is 7 and the seven bytes before it are kept;
        // whatever follows the first CR LF is dropped.
        it->truncate(end);
        finish(s, false);
        return;
    }
    if (it->size() > kMaxLine) {
        emit requestRefused(QStringLiteral("请求过长"), s->peerAddress().toString());
        m_pending.remove(s);
        s->abort();
        s->deleteLater();
    }
}

void PdaPrintServer::finish(QTcpSocket *s, bool closedByPeer)
{
    auto it = m_pending.find(s);
    // An error and the disconnect after it may both lead here; the second call finds no entry and
    // leaves, so a request is reported once.
    if (it == m_pending.end())
        return;
    // A terminal may end its request by closing the connection instead of sending CR LF; the bytes
    // not yet read then complete the line.
    if (closedByPeer)
        it->append(s->readAll().left(kMaxLine + 2 - it->size()));
    // Copied before the erase, which invalidates the iterator.
    QByteArray line = *it;
    m_pending.erase(it);
    const QString peer = s->peerAddress().toString();
    // Our own slots are cut before disconnectFromHost, which may emit disconnected at once. The
    // peer address was read before that, as a closed socket no longer has one.
    s->disconnect(this);
    s->disconnectFromHost();
    s->deleteLater();
    if (const qsizetype end = line.indexOf("\r\n"); end >= 0)
        line.truncate(end);
    // Such a connection is dropped without a report, whereas an empty line ended by CR LF goes on
    // to be refused as an empty request.
    if (line.isEmpty() && closedByPeer)
        return;  // a connection that sent nothing
    if (line.size() > kMaxLine) {
        emit requestRefused(QStringLiteral("请求过长"), peer);
        return;
    }
    QString why;
    if (const std::optional<PdaRequest> r = ParsePdaRequest(line, &why))
        emit requestReceived(*r, peer);
    else
        emit requestRefused(why, peer);
}

} // namespace tavro::links

#include "tavro/links/moc_pdaprint.cpp"
