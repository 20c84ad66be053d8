#pragma once

// The failures of a guarded read that are the reader's own and not its text's, made for a test on
// the server: the set's reader kept out (as when the server has too many clients).

#include "tavro/platform/connection.h"

namespace tavro::test {

// While it lives the set's reader may not log in (a connection limit of 0) and its open session is
// ended, so the next guarded read cannot connect. conn is a superuser's connection on the set.
class ReaderKeptOut {
public:
    explicit ReaderKeptOut(Connection &conn) : m_conn(conn)
    {
        m_role = conn.scalar(QStringLiteral("SELECT 'tavro_reader_' || d.oid || '_' || n.oid FROM pg_database d, pg_namespace n "
                                            "WHERE d.datname=current_database() AND n.nspname=?"),
                             Params{conn.currentDatabase().toLower()})
                     .toString();
        conn.exec(QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT 0").arg(m_role));
        conn.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename=?"), Params{m_role});
    }
    ~ReaderKeptOut() { m_conn.exec(QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT -1").arg(m_role)); }
    ReaderKeptOut(const ReaderKeptOut &) = delete;
    ReaderKeptOut &operator=(const ReaderKeptOut &) = delete;

    const QString &role() const { return m_role; }

private:
    Connection &m_conn;
    QString m_role;
};

} // namespace tavro::test
