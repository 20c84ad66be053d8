#include "tavro/test/engines.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

namespace tavro::test {

std::string engineName(Engine e)
{
    return e == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

bool engineAvailable(Engine e)
{
    if (e == Engine::SQLite)
        return true;
    return !qEnvironmentVariable("TAVRO_TEST_PG").isEmpty();
}

QString scratchFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tavro-test-XXXXXX"));
    return dir.path();
}

ConnectParams paramsFor(Engine e, const QString &database)
{
    ConnectParams p;
    p.database = database;
    if (e == Engine::SQLite) {
        p.server = QStringLiteral(".");
        p.dataFolder = scratchFolder() + QStringLiteral("/data");
        QDir().mkpath(p.dataFolder);
    } else {
        p.server = qEnvironmentVariable("TAVRO_TEST_PG");
        p.user = qEnvironmentVariable("TAVRO_TEST_PG_USER", QStringLiteral("postgres"));
        p.password = qEnvironmentVariable("TAVRO_TEST_PG_PASSWORD");
        p.pgDatabase = qEnvironmentVariable("TAVRO_TEST_PG_DATABASE", QStringLiteral("tavro_test"));
        p.connectTimeoutSec = 10;
    }
    return p;
}

QString uniqueDatabaseName(const QString &prefix)
{
    static QAtomicInt counter;
    // The process id keeps parallel test processes apart on the shared PostgreSQL database.
    return QStringLiteral("%1_%2_%3")
        .arg(prefix)
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1));
}

void EngineTest::SetUp()
{
    if (!engineAvailable(engine()))
        GTEST_SKIP() << "no PostgreSQL server named in TAVRO_TEST_PG";
    dbName = uniqueDatabaseName();
    conn = std::make_unique<Connection>();
    conn->open(paramsFor(engine()));
    conn->createDatabase(dbName);
    conn->useDatabase(dbName);
}

void EngineTest::TearDown()
{
    if (!conn)
        return;
    try {
        if (conn->inTransaction())
            conn->rollback();
        conn->useDatabase(QString());
        conn->dropDatabase(dbName);
    } catch (const DbError &) {
    }
    conn.reset();
}

std::unique_ptr<Connection> EngineTest::openSecond()
{
    auto c = std::make_unique<Connection>();
    c->open(paramsFor(engine(), dbName));
    return c;
}

} // namespace tavro::test
