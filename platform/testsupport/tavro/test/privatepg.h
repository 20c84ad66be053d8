#pragma once

#include "tavro/platform/connection.h"
#include "tavro/test/engines.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tavro::test {

// A PostgreSQL server of one test's own, started by scripts/pg-server.sh (with its logins) on a
// free loopback port in a folder of its own, and stopped and removed when the object goes: for
// what a test may not do to the shared test server, such as take a function from every login or
// speak another language.
class PrivatePgServer {
public:
    // settings: server options ("-c lc_messages=zh_CN.UTF-8"); environment: added to the server's.
    explicit PrivatePgServer(const QStringList &settings = {}, const QProcessEnvironment &environment = {});
    ~PrivatePgServer();
    PrivatePgServer(const PrivatePgServer &) = delete;
    PrivatePgServer &operator=(const PrivatePgServer &) = delete;

    // Whether it runs; else why not (its script's output).
    bool started() const { return m_started; }
    QString failure() const { return m_failure; }
    // The login on serverDatabase (made by the first open, owned by the login) and the set database.
    ConnectParams params(PgLogin login, const QString &serverDatabase, const QString &database = {}) const;

private:
    QString m_dir;
    int m_port = 0;
    bool m_started = false;
    QString m_failure;
    QProcessEnvironment m_env;
};

// A folder holding the locale name (such as "zh_CN.UTF-8") made by localedef for LOCPATH, kept
// for later runs under the temporary folder; empty when it cannot be made here.
QString madeLocale(const QString &name);

} // namespace tavro::test
