#include "tavro/test/engines.h"

#include <atomic>
#include <thread>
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

void configureAdmin(QSqlDatabase &db)
{
    const QString server = qEnvironmentVariable("TAVRO_TEST_PG");
    const int colon = server.lastIndexOf(QLatin1Char(':'));
    db.setHostName(colon > 0 ? server.left(colon) : server);
    db.setPort(colon > 0 ? server.mid(colon + 1).toInt() : 5432);
    db.setUserName(qEnvironmentVariable("TAVRO_TEST_PG_USER", QStringLiteral("postgres")));
    db.setPassword(qEnvironmentVariable("TAVRO_TEST_PG_PASSWORD"));
    db.setDatabaseName(QStringLiteral("postgres"));
}

// A session on the server's maintenance database for creating, dropping and locking databases.
class AdminSession {
public:
    explicit AdminSession(const QString &name = QStringLiteral("tavro_test_admin"))
        : m_name(name)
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
    const QString m_name;
    QSqlDatabase m_db;
};

// Each test process works in a server database of its own: a slot <base>_<n> of a pool, held
// under an advisory lock by a session that lives as long as the process (a process that dies
// frees its slot with its session). Slots outlive their processes, so a database is created once
// per slot rather than once per process; the next process to take a slot empties it first.
struct ProcessSlot {
    std::unique_ptr<AdminSession> lock;
    QString database;
    bool used = false; // a connection of this process may be open on it
    bool emptied = false;
    // The account set of the current case when the database was made for it from a template: the
    // next case makes the database afresh or empties it, so the set is left there at the end.
    QString madeFromTemplate;
};

ProcessSlot &slot()
{
    static ProcessSlot s;
    return s;
}

QString slotBase()
{
    return qEnvironmentVariable("TAVRO_TEST_PG_DATABASE", QStringLiteral("tavro_test"));
}

const QString &processPgDatabase()
{
    ProcessSlot &s = slot();
    if (!s.lock) {
        s.lock = std::make_unique<AdminSession>(QStringLiteral("tavro_test_slot"));
        for (int n = 1;; ++n) {
            QSqlQuery q = s.lock->run(QStringLiteral("SELECT pg_try_advisory_lock(hashtext(?), ?)"), {slotBase(), n});
            if (q.next() && q.value(0).toBool()) {
                s.database = QStringLiteral("%1_%2").arg(slotBase()).arg(n);
                break;
            }
        }
    }
    return s.database;
}

// What an earlier process left in the slot goes: every schema but public (msdb, the registry,
// comes back empty, as the first connection of a new database makes it) and public's tables.
const char *const kEmptySlotSql = R"SQL(
DO $$ DECLARE r record; BEGIN
  FOR r IN SELECT nspname FROM pg_namespace WHERE nspname NOT IN ('public', 'information_schema') AND nspname NOT LIKE 'pg\_%' LOOP
    EXECUTE format('DROP SCHEMA %I CASCADE', r.nspname);
  END LOOP;
  FOR r IN SELECT relname, relkind FROM pg_class WHERE relnamespace = 'public'::regnamespace AND relkind IN ('r', 'p', 'v', 'm', 'f', 'S') LOOP
    EXECUTE format('DROP %s IF EXISTS public.%I CASCADE',
      CASE r.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'f' THEN 'FOREIGN TABLE' WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END,
      r.relname);
  END LOOP;
  CREATE SCHEMA IF NOT EXISTS msdb;
END $$
)SQL";

void emptySlot()
{
    ProcessSlot &s = slot();
    const QString database = processPgDatabase();
    if (s.emptied || s.used)
        return;
    s.emptied = true;
    if (!s.lock->databaseExists(database))
        return;
    const QString name = QStringLiteral("tavro_test_empty");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        configureAdmin(db);
        db.setDatabaseName(database);
        if (!db.open())
            throw DbError(QStringLiteral("cannot reach the test server: ") + db.lastError().text());
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
        if (!q.exec(QString::fromLatin1(kEmptySlotSql)))
            throw DbError(QStringLiteral("cannot empty the test database ") + database + QStringLiteral(": ") + q.lastError().text());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Whether a case may start the slot afresh, as the first case of a process does: true when no
// connection of an earlier case is open on it any more (sessions closed a moment ago may take a
// few milliseconds to leave); left is then set when an earlier case worked in it.
bool slotIdle(bool &left)
{
    ProcessSlot &s = slot();
    left = false;
    if (!s.used)
        return true;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QSqlQuery q = s.lock->run(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname=?"), {s.database});
        if (q.next() && q.value(0).toInt() == 0) {
            s.used = false;
            left = true;
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

// Empties the slot through the case's own connection on it, which saves a session.
void emptyThrough(Connection &c)
{
    QSqlQuery q(c.db());
    if (!q.exec(QString::fromLatin1(kEmptySlotSql)))
        throw DbError(QStringLiteral("cannot empty the test database: ") + q.lastError().text());
}

} // namespace

void releaseProcessDatabase()
{
    slot().lock.reset();
}

namespace {
// Settings of a connection to one server database, without taking this process's slot.
ConnectParams pgParams(const QString &serverDatabase, const QString &database = {})
{
    ConnectParams p;
    p.database = database;
    p.server = qEnvironmentVariable("TAVRO_TEST_PG");
    p.user = qEnvironmentVariable("TAVRO_TEST_PG_USER", QStringLiteral("postgres"));
    p.password = qEnvironmentVariable("TAVRO_TEST_PG_PASSWORD");
    p.pgDatabase = serverDatabase;
    p.connectTimeoutSec = 10;
    return p;
}
} // namespace

ConnectParams paramsFor(Engine e, const QString &database)
{
    if (e == Engine::PostgreSQL) {
        emptySlot();
        slot().used = true;
        return pgParams(processPgDatabase(), database);
    }
    ConnectParams p;
    p.database = database;
    p.server = QStringLiteral(".");
    p.dataFolder = scratchFolder() + QStringLiteral("/data");
    QDir().mkpath(p.dataFolder);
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
    // A folder per kind: one process may prepare several kinds.
    const QString work = scratchFolder() + QStringLiteral("/prepare-") + QString::fromLatin1(key);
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

// PostgreSQL: the slot's database is made afresh as a copy of a template database whose schema
// kTemplateSchema holds the prepared set. Returns false when a connection of this process may be
// open on the slot (an earlier case worked in it), so that the template is not used.
bool processDatabaseFromTemplate(const QString &kind, const std::function<void(Connection &)> &prepare)
{
    ProcessSlot &s = slot();
    const QString database = processPgDatabase();
    if (s.used)
        return false;
    AdminSession &admin = *s.lock;
    const QByteArray key = preparedKey(kind);
    const QString name = QStringLiteral("tavro_prepared_") + QString::fromLatin1(key);
    admin.run(QStringLiteral("SELECT pg_advisory_lock(hashtext(?))"), {name});
    try {
        if (!admin.databaseExists(name)) {
            const QString work = name + QStringLiteral("_") + QString::number(QCoreApplication::applicationPid());
            admin.run(QStringLiteral("DROP DATABASE IF EXISTS ") + work);
            admin.run(QStringLiteral("CREATE DATABASE ") + work + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
            {
                Connection c;
                c.open(pgParams(work));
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
            for (const QString &st : stale)
                admin.run(QStringLiteral("DROP DATABASE IF EXISTS ") + st + QStringLiteral(" WITH (FORCE)"));
        }
    } catch (...) {
        admin.run(QStringLiteral("SELECT pg_advisory_unlock(hashtext(?))"), {name});
        throw;
    }
    admin.run(QStringLiteral("SELECT pg_advisory_unlock(hashtext(?))"), {name});
    // A plain file copy of the small template costs a fraction of the logged copy that
    // PostgreSQL 15 makes by default.
    QSqlQuery version = admin.run(QStringLiteral("SELECT current_setting('server_version_num')::int >= 150000"));
    const bool fileCopy = version.next() && version.value(0).toBool();
    admin.run(QStringLiteral("DROP DATABASE IF EXISTS ") + database + QStringLiteral(" WITH (FORCE)"));
    admin.run(QStringLiteral("CREATE DATABASE ") + database + QStringLiteral(" TEMPLATE ") + name
              + (fileCopy ? QStringLiteral(" STRATEGY FILE_COPY") : QString()));
    s.emptied = true;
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
    // A case of a process that ran earlier cases starts afresh too, unless a connection of
    // theirs is still open.
    bool left = false;
    if (engine() == Engine::PostgreSQL)
        slotIdle(left);
    if (!prepare || !copy) {
        conn->open(paramsFor(engine()));
        if (left)
            emptyThrough(*conn);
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
        slot().madeFromTemplate = dbName;
        return;
    }
    // A connection of an earlier case of this process is open on the database: prepare in place.
    conn->createDatabase(dbName);
    conn->useDatabase(dbName);
    prepare(*conn);
}

void EngineTest::TearDown()
{
    if (!conn)
        return;
    // Dropping a whole account set costs the server more than making the database afresh from the
    // template: a set in a database made for this case stays until the next case replaces it.
    const bool leave = engine() == Engine::PostgreSQL && !dbName.isEmpty() && slot().madeFromTemplate == dbName;
    slot().madeFromTemplate.clear();
    try {
        if (conn->inTransaction())
            conn->rollback();
        if (!leave) {
            conn->useDatabase(QString());
            conn->dropDatabase(dbName);
        }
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

std::optional<DbError> EngineTest::raceWorkstations(Connection &first, const std::function<void()> &mine,
                                                    const std::function<void(Connection &)> &other)
{
    first.begin();
    mine();
    std::optional<DbError> raised;
    std::atomic<bool> done{false}, connected{false};
    std::atomic<int> pid{0};
    std::thread second([&] {
        Connection c;
        c.open(paramsFor(engine(), dbName));
        if (engine() == Engine::PostgreSQL)
            pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        connected = true;
        try {
            other(c);
        } catch (const DbError &e) {
            raised = e;
        }
        done = true;
    });
    // The other workstation's session first (slow on a busy machine), then time for it to reach
    // the rows.
    for (int i = 0; i < 3000 && !connected; ++i)
        QThread::msleep(10);
    QThread::msleep(300);
    // A loaded machine may take longer than that to bring the other workstation to the lock: on the
    // server, wait until it is seen waiting.
    if (engine() == Engine::PostgreSQL) {
        for (int i = 0; i < 200 && !done.load(); ++i) {
            if (pid.load() && conn->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE pid=? AND NOT granted"), Params{pid.load()}).toInt() > 0)
                break;
            QThread::msleep(100);
        }
    }
    EXPECT_FALSE(done.load()) << "the other workstation must wait";
    first.commit();
    second.join();
    return raised;
}

} // namespace tavro::test
