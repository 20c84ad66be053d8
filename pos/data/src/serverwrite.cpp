/*
 * Pairs a server transaction with an optional one on the till's local file, commits the server
 * first, and turns a lost or refusing server into a DbError of kind Connection.
 */
#include "tavro/pos/serverwrite.h"

#include "tavro/platform/dberror.h"
#include "tavro/pos/posdata.h"

namespace tavro::pos {

ServerWrite::ServerWrite(bool withFile) : ServerWrite(DMFM().conServer, withFile)
{
}

ServerWrite::ServerWrite(Connection &server, bool withFile) : m_server(server), m_serverTx(m_server)
{
    if (withFile)
        m_file.emplace(DMFM().conClient);
}

void ServerWrite::commit()
{
    // The outermost write decides what the set takes; a nested one is a savepoint inside it.
    if (m_server.transactionDepth() == 1) {
        if (const QString refusal = ServerSetRefusal(m_server); !refusal.isEmpty())
            throw DbError(refusal, DbError::Kind::Connection);
    }
    // Server first: if this commit throws, the file's transaction has not been committed yet.
    m_serverTx.commit();
    if (m_file)
        m_file->commit();
}

WriteRefused::WriteRefused(const QString &nothingDone, const QString &reason)
    : DbError(nothingDone + QLatin1Char('\r') + reason, DbError::Kind::Connection), m_nothingDone(nothingDone)
{
}

QString NothingDoneOf(const std::exception &error)
{
    const auto *refused = dynamic_cast<const WriteRefused *>(&error);
    return refused ? refused->nothingDone() : QString();
}

void PassServerLoss(const QString &text, const QString &nothingDone)
{
    // Without nothingDone the caller's text is thrown, and only when ServerSetLost() says so; with
    // it, the loss reason decides and text goes unused.
    if (nothingDone.isEmpty()) {
        if (ServerSetLost())
            throw DbError(text, DbError::Kind::Connection);
        return;
    }
    if (const QString reason = ServerLossReason(); !reason.isEmpty())
        throw WriteRefused(nothingDone, reason);
}

} // namespace tavro::pos
