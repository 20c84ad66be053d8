#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/dberror.h"

#include <gtest/gtest.h>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <memory>
#include <ostream>
#include <string>

// Readable QString values in assertion messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tavro::test {

enum class Engine { SQLite, PostgreSQL };

std::string engineName(Engine e);
// SQLite always; PostgreSQL when TAVRO_TEST_PG names a server ("host:port"), with
// TAVRO_TEST_PG_USER / TAVRO_TEST_PG_PASSWORD / TAVRO_TEST_PG_DATABASE.
bool engineAvailable(Engine e);
// Connection settings for the engine; the SQLite data folder is a private temporary folder of
// this test process.
ConnectParams paramsFor(Engine e, const QString &database = {});
// The test server's logins: the superuser of TAVRO_TEST_PG_USER, and those scripts/pg-server.sh
// makes beside it, as hosted servers give them: TAVRO_TEST_PG_OWNER_USER may only create databases
// (and owns those it creates), TAVRO_TEST_PG_ROLES_USER may also create roles; each with its
// _PASSWORD.
enum class PgLogin { Superuser, Owner, Roles };
bool pgLoginGiven(PgLogin login);
// Settings for the login on the server database serverDatabase (the first open makes it when
// missing, owned by the login) and the account set database.
ConnectParams pgLoginParams(PgLogin login, const QString &serverDatabase, const QString &database = {});
// A database (account-set) name no other test of this run uses.
QString uniqueDatabaseName(const QString &prefix = QStringLiteral("t"));
// Folder for scratch files of this test process (removed at exit).
QString scratchFolder();
// Each test process works in a PostgreSQL database of its own (the account-set registry lives in
// it, so processes running side by side never see each other's sets): one of a pool of databases
// that later processes take over and empty, so that few are created. Called at exit, it hands
// the database back to the pool.
void releaseProcessDatabase();

// Parameterised on the engine: SetUp creates a fresh empty database and opens conn on it;
// TearDown drops it. Skips when the engine is not available.
class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    // SetUp for cases that start from a prepared database (an account set with the schema, say)
    // rather than an empty one: dbName is a copy of what prepare made of an empty database. The
    // first test process of a program build that asks for the kind prepares it once and keeps it
    // (a file on SQLite, a template database on PostgreSQL); later cases copy it instead of
    // preparing their own (TAVRO_TEST_PREPARED=0: each case prepares afresh). Tests of the
    // preparation itself use SetUp and run it.
    void SetUpPrepared(const QString &kind, const std::function<void(Connection &)> &prepare);
    void TearDown() override;
    Engine engine() const { return GetParam(); }
    // Opens another connection on the same database (for concurrency tests).
    std::unique_ptr<Connection> openSecond();
    // Two workstations at once: mine runs in a transaction begun on first and held open while other
    // runs on a second connection in a thread of its own, which must be seen waiting for a lock
    // (in the server's lock view; on SQLite in its busy handler); then first commits and other
    // finishes. Returns what other raised (nullopt when it went through).
    std::optional<DbError> raceWorkstations(Connection &first, const std::function<void()> &mine, const std::function<void(Connection &)> &other);

    std::unique_ptr<Connection> conn;
    QString dbName;
};

// Whether a connection working in another thread waits for a lock: on the server in its lock
// view, on SQLite through the connection's busy handler (which then waits as the connection's own
// time-out would, retrying every millisecond). watch is called in that thread once the connection
// is open; waiting from the watching thread, which asks the server on a connection of its own.
class LockWaitWatch {
public:
    explicit LockWaitWatch(Engine e);
    ~LockWaitWatch();
    void watch(Connection &c);
    bool waiting(Connection &observer) const;
    // Waits (up to two minutes) until it waits or done turns true; whether it was seen waiting.
    bool awaitWaiting(Connection &observer, const std::atomic<bool> &done) const;

    struct Busy;

private:
    Engine m_engine;
    std::atomic<int> m_pid{0};
    std::unique_ptr<Busy> m_busy;
};

// A commit slowed down at will, for races between workstations: while the gate is shut, a COMMIT
// of a connection the gate holds stops before it takes effect. On SQLite the connection's commit
// hook waits; on the server a deferred trigger of table, which the transaction writes, waits for an
// advisory lock the gate's keeper (a connection on that table's database) holds while it is shut.
// hold is called in the connection's thread once it is open; the rest from the keeper's thread.
class CommitGate {
public:
    CommitGate(Engine e, Connection &keeper, const QString &table);
    ~CommitGate();
    void hold(Connection &c);
    void shut();
    void open();
    bool reached() const;
    bool awaitReached(const std::atomic<bool> &done) const;

private:
    static int holdSqliteCommit(void *gate);
    Engine m_engine;
    Connection &m_keeper;
    std::atomic<int> m_pid{0};
    std::atomic<bool> m_shut{false}, m_reached{false};
};

// Runs fn, which must throw DbError, and returns the error (an empty one after recording a failure).
template <class Fn> DbError thrownBy(Fn &&fn)
{
    try {
        fn();
    } catch (const DbError &e) {
        return e;
    }
    ADD_FAILURE() << "no DbError thrown";
    return DbError(QString());
}

} // namespace tavro::test

#define TAVRO_INSTANTIATE_ENGINES(Suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                    \
                             ::testing::Values(::tavro::test::Engine::SQLite,                   \
                                               ::tavro::test::Engine::PostgreSQL),              \
                             [](const ::testing::TestParamInfo<::tavro::test::Engine> &info) {  \
                                 return ::tavro::test::engineName(info.param);                  \
                             })
