#include "tavro/test/engines.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>
#include <QSqlDatabase>
#include <QSqlError>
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

namespace {

// A prepared database belongs to one build of one test program: the program's file, its size
// and time name it, so a rebuilt program prepares afresh and never meets an older schema.
QByteArray preparedKey(const QString &kind)
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(exe.absoluteFilePath().toUtf8() + '\n' + kind.toUtf8());
    const QByteArray program = h.result().toHex().left(10);
    h.addData(QByteArray::number(exe.size()) + '\n' + QByteArray::number(exe.lastModified().toMSecsSinceEpoch()));
    return program + '_' + h.result().toHex().left(10);
}

// The schema of a template database that becomes the first prepared database of a process.
const QString kTemplateSchema = QStringLiteral("tavro_prepared");

// SQLite: the prepared file, made under a lock by the first process that needs it.
QString preparedSqliteFile(const QString &kind, const std::function<void(Connection &)> &prepare)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/tavro-test-prepared");
    QDir().mkpath(folder);
    const QByteArray key = preparedKey(kind);
    const QString file = folder + QStringLiteral("/") + QString::fromLatin1(key) + QStringLiteral(".db");
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    lock.lock();
    if (QFileInfo::exists(file))
        return file;
    const QString work = scratchFolder() + QStringLiteral("/prepare");
    {
        ConnectParams p = paramsFor(Engine::SQLite);
        p.dataFolder = work;
        Connection c;
        c.open(p);
        c.createDatabase(QStringLiteral("prepared"));
        c.useDatabase(QStringLiteral("prepared"));
        prepare(c);
        c.close();
    }
    // The last connection's close folds the log into the file; a log left behind goes along.
    const QString made = work + QStringLiteral("/prepared.db");
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-wal"));
    if (QFileInfo::exists(made + QStringLiteral("-wal")))
        QFile::copy(made + QStringLiteral("-wal"), file + QStringLiteral("-wal"));
    if (!QFile::copy(made, part) || !QFile::rename(part, file))
        throw DbError(QStringLiteral("cannot keep the prepared database ") + file);
    // Older builds' files of this program go.
    const QString program = QString::fromLatin1(key.left(key.indexOf('_') + 1));
    for (const QString &old : QDir(folder).entryList({program + QStringLiteral("*")}, QDir::Files))
        if (!old.startsWith(QString::fromLatin1(key)))
            QFile::remove(folder + QLatin1Char('/') + old);
    return file;
}

class AdminSession {
public:
    AdminSession()
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        configureAdmin(m_db);
        if (!m_db.open())
            throw DbError(QStringLiteral("cannot reach the test server: ") + m_db.lastError().text());
    }
    ~AdminSession()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlQuery run(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(m_db);
        // Statements without values run as they are: the server cannot prepare database commands.
        bool ok = false;
        if (values.isEmpty()) {
            ok = q.exec(sql);
        } else {
            q.prepare(sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
        if (!ok)
            throw DbError(sql + QStringLiteral(": ") + q.lastError().text());
        return q;
    }
    bool databaseExists(const QString &name)
    {
        QSqlQuery q = run(QStringLiteral("SELECT 1 FROM pg_database WHERE datname=?"), {name});
        return q.next();
    }

private:
    const QString m_name = QStringLiteral("tavro_test_admin");
    QSqlDatabase m_db;
};

// PostgreSQL: the process's server database is made as a copy of a template database whose
// schema kTemplateSchema holds the prepared set. Returns false when the process database
// already exists (an earlier case made it), so that the template is not used.
bool processDatabaseFromTemplate(const QString &kind, const std::function<void(Connection &)> &prepare)
{
    const ConnectParams params = paramsFor(Engine::PostgreSQL);
    AdminSession admin;
    if (admin.databaseExists(params.pgDatabase))
        return false;
    const QByteArray key = preparedKey(kind);
    const QString name = QStringLiteral("tavro_prepared_") + QString::fromLatin1(key);
    admin.run(QStringLiteral("SELECT pg_advisory_lock(hashtext(?))"), {name});
    try {
        if (!admin.databaseExists(name)) {
            const QString work = name + QStringLiteral("_") + QString::number(QCoreApplication::applicationPid());
            admin.run(QStringLiteral("DROP DATABASE IF EXISTS ") + work);
            admin.run(QStringLiteral("CREATE DATABASE ") + work + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
            {
                ConnectParams p = params;
                p.pgDatabase = work;
                Connection c;
                c.open(p);
                c.createDatabase(kTemplateSchema);
                c.useDatabase(kTemplateSchema);
                prepare(c);
                c.close();
            }
            // The rename waits for the closed session to leave the server.
            for (int attempt = 0;; ++attempt) {
                try {
                    admin.run(QStringLiteral("ALTER DATABASE ") + work + QStringLiteral(" RENAME TO ") + name);
                    break;
                } catch (const DbError &) {
                    if (attempt == 50)
                        throw;
                    QThread::msleep(20);
                }
            }
            // Older builds' templates of this program go.
            const QString program = QStringLiteral("tavro_prepared_") + QString::fromLatin1(key.left(key.indexOf('_') + 1));
            QSqlQuery old = admin.run(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ? AND datname<>?"),
                                      {program + QStringLiteral("%"), name});
            QStringList stale;
            while (old.next())
                stale << old.value(0).toString();
            for (const QString &s : stale)
                admin.run(QStringLiteral("DROP DATABASE IF EXISTS ") + s + QStringLiteral(" WITH (FORCE)"));
        }
    } catch (...) {
        admin.run(QStringLiteral("SELECT pg_advisory_unlock(hashtext(?))"), {name});
        throw;
    }
    admin.run(QStringLiteral("SELECT pg_advisory_unlock(hashtext(?))"), {name});
    admin.run(QStringLiteral("CREATE DATABASE ") + params.pgDatabase + QStringLiteral(" TEMPLATE ") + name);
    return true;
}

} // namespace

void EngineTest::SetUp()
{
    SetUpPrepared(QString(), {});
}

void EngineTest::SetUpPrepared(const QString &kind, const std::function<void(Connection &)> &prepare)
{
    if (!engineAvailable(engine()))
        GTEST_SKIP() << "no PostgreSQL server named in TAVRO_TEST_PG";
    dbName = uniqueDatabaseName();
    conn = std::make_unique<Connection>();
    // TAVRO_TEST_PREPARED=0 prepares every case's database afresh (to compare, or to rule the
    // copies out when hunting a fault).
    const bool copy = qEnvironmentVariable("TAVRO_TEST_PREPARED") != QLatin1String("0");
    if (!prepare || !copy) {
        conn->open(paramsFor(engine()));
        conn->createDatabase(dbName);
        conn->useDatabase(dbName);
        if (prepare)
            prepare(*conn);
        return;
    }
    if (engine() == Engine::SQLite) {
        const QString file = preparedSqliteFile(kind, prepare);
        const QString target = paramsFor(engine()).dataFolder + QLatin1Char('/') + dbName.toLower() + QStringLiteral(".db");
        if (QFileInfo::exists(file + QStringLiteral("-wal")))
            QFile::copy(file + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
        if (!QFile::copy(file, target))
            throw DbError(QStringLiteral("cannot copy the prepared database to ") + target);
        conn->open(paramsFor(engine()));
        conn->useDatabase(dbName);
        return;
    }
    processDatabaseFromTemplate(kind, prepare);
    conn->open(paramsFor(engine()));
    if (conn->databaseExists(kTemplateSchema)) {
        conn->exec(QStringLiteral("ALTER SCHEMA ") + kTemplateSchema + QStringLiteral(" RENAME TO ") + dbName.toLower());
        conn->useDatabase(dbName);
        return;
    }
    // Later cases of one process prepare their own.
    conn->createDatabase(dbName);
    conn->useDatabase(dbName);
    prepare(*conn);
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
