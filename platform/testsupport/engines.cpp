#include "tavro/test/engines.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlQuery>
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

namespace {
bool g_pgUsed = false;

QString processPgDatabase()
{
    return QStringLiteral("%1_%2").arg(qEnvironmentVariable("TAVRO_TEST_PG_DATABASE", QStringLiteral("tavro_test")))
        .arg(QCoreApplication::applicationPid());
}

void configureAdmin(QSqlDatabase &db)
{
    const ConnectParams p = paramsFor(Engine::PostgreSQL);
    const QString server = p.server;
    const int colon = server.lastIndexOf(QLatin1Char(':'));
    db.setHostName(colon > 0 ? server.left(colon) : server);
    db.setPort(colon > 0 ? server.mid(colon + 1).toInt() : 5432);
    db.setUserName(p.user);
    db.setPassword(p.password);
    db.setDatabaseName(QStringLiteral("postgres"));
}
} // namespace

void dropProcessDatabase()
{
    if (!g_pgUsed)
        return;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("tavro_test_cleanup"));
        configureAdmin(db);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + processPgDatabase() + QStringLiteral(" WITH (FORCE)"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tavro_test_cleanup"));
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
        p.pgDatabase = processPgDatabase();
        g_pgUsed = true;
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
