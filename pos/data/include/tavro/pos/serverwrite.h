#pragma once

// The one writer of the till into the server's set. Every write (a sale and its return, an
// upload's batch, a closed shift, a card's top-up, points, password or issue, a voucher given for
// points, the till's and its shop's registration, a cashier's password) runs in a ServerWrite.

#include "tavro/platform/connection.h"

#include <QString>
#include <optional>

namespace tavro::pos {

// One transaction on the server and, withFile, one on the till's file, committed after the
// server's. commit() reads the set's restore hold and count in one statement just before the
// server's commit: a set another program restores now, or replaced since the login, takes nothing,
// everything is rolled back and a DbError of kind Connection carrying the cashier's message
// (ServerSetRefusal) goes on to the till's recovery, which takes the till offline. The till's file
// lets go of what it sent only after the server's commit, so nothing is lost either way. Nested in
// another ServerWrite it is a savepoint, and the outermost one checks.
class ServerWrite {
public:
    explicit ServerWrite(bool withFile = false);
    // On a server connection of its own (the till's registration at its start).
    explicit ServerWrite(Connection &server, bool withFile = false);
    ServerWrite(const ServerWrite &) = delete;
    ServerWrite &operator=(const ServerWrite &) = delete;
    Connection &server() { return m_server; }
    bool hasFile() const { return m_file.has_value(); }
    void commit();

private:
    Connection &m_server;
    Transaction m_serverTx;
    std::optional<Transaction> m_file;
};

// A write that failed on the server with text: where the server no longer answers, or a restore
// has the set, that is no fault of the write and goes on to the till's recovery (DbError of kind
// Connection carrying text); otherwise it returns and the caller tells its own message.
void PassServerLoss(const QString &text);

} // namespace tavro::pos
