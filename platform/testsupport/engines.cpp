#include "tavro/test/engines.h"

#include "tavro/platform/sqltext.h"

#include <atomic>
#include <thread>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <sqlite3.h>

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
    explicit AdminSession(const QString &name = QStringLiteral("tavro_test_admin"), const QString &database = {})
        : m_name(name)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        configureAdmin(m_db);
        if (!database.isEmpty())
            m_db.setDatabaseName(database);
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
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = run(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }
    int pid() { return scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt(); }
    QSqlDatabase &db() { return m_db; }

private:
    const QString m_name;
    QSqlDatabase m_db;
};

// Sets' readers are named for their server database and schema ("tavro_reader_<database
// oid>_<schema oid>"): those of databases dropped since, and of this database's schemas dropped
// since, go with them.
void dropStaleReaders(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT quote_ident(rolname) FROM pg_roles WHERE rolname ~ '^tavro_reader_[0-9]+_[0-9]+$' "
                               "AND (split_part(rolname, '_', 3)::oid NOT IN (SELECT oid FROM pg_database) "
                               "OR (split_part(rolname, '_', 3)::oid=(SELECT oid FROM pg_database WHERE datname=current_database()) "
                               "AND split_part(rolname, '_', 4)::oid NOT IN (SELECT oid FROM pg_namespace)))")))
        return;
    QStringList stale;
    while (q.next())
        stale << q.value(0).toString();
    // Another process may drop one at the same moment.
    for (const QString &role : std::as_const(stale))
        q.exec(QStringLiteral("DROP ROLE IF EXISTS ") + role);
}

QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// A prepared set made from its template stays in the process's database from case to case and is
// put back as the template made it before the next case, which costs the server far less than
// making the database again and lets the server keep its caches. A session of the process keeps
// a copy of every table's rows (temporary tables, out of the cases' sight) and, before the next
// case, finds exactly the tables the last one changed: a row written since the last reset carries
// a newer transaction id, and deleted rows change the count; sequences are compared by value.
// Any change of shape (a table, column, index, view, function or schema made, altered, renamed or
// dropped, all of them rows of the system catalogs) is seen the same way in the catalogs and makes
// the database afresh instead.
class PristineKeeper {
public:
    PristineKeeper(const QString &database, const QByteArray &key, const QString &preparedSchema)
        : m_key(key), m_session(QStringLiteral("tavro_test_keeper"), database)
    {
        m_session.run(QStringLiteral("SET client_min_messages TO warning"));
        // Its statements span every table: in parallel, each would start workers that load the
        // tables' descriptions afresh, costing the server far more than the scans themselves.
        m_session.run(QStringLiteral("SET max_parallel_workers_per_gather TO 0"));
        m_session.run(QStringLiteral("SET jit TO off"));
        m_pid = m_session.pid();
        QSqlQuery tables = m_session.run(QStringLiteral(
            "SELECT n.nspname, c.relname, c.relkind, (SELECT string_agg(quote_ident(a.attname), ',' ORDER BY a.attnum) FROM pg_attribute a "
            "  WHERE a.attrelid=c.oid AND a.attnum>0 AND NOT a.attisdropped AND a.attgenerated='') "
            "FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace "
            "WHERE c.relkind IN ('r', 'S') AND n.nspname NOT LIKE 'pg\\_%' AND n.nspname<>'information_schema' "
            "ORDER BY c.relkind, n.nspname, c.relname"));
        while (tables.next()) {
            Relation r;
            r.prepared = tables.value(0).toString() == preparedSchema;
            r.schema = tables.value(0).toString();
            r.name = tables.value(1).toString();
            r.columns = tables.value(3).toString();
            if (tables.value(2).toString() == QLatin1String("S"))
                m_sequences << r;
            else
                m_tables << r;
        }
        // What the tables hold, then copies of those that hold rows (most are empty), in as few
        // round trips as the server allows.
        QStringList counts, copies;
        for (int i = 0; i < m_tables.size(); ++i)
            counts << QStringLiteral("SELECT %1, count(*) FROM %2").arg(i).arg(where(m_tables[i], preparedSchema));
        if (!counts.isEmpty()) {
            QSqlQuery q = m_session.run(counts.join(QStringLiteral(" UNION ALL ")));
            while (q.next())
                m_tables[q.value(0).toInt()].rows = q.value(1).toLongLong();
        }
        for (int i = 0; i < m_tables.size(); ++i)
            if (m_tables[i].rows > 0)
                copies << QStringLiteral("CREATE TEMP TABLE tavro_keep_%1 AS SELECT %2 FROM %3").arg(i).arg(m_tables[i].columns, where(m_tables[i], preparedSchema));
        if (!copies.isEmpty())
            m_session.run(copies.join(QStringLiteral(";\n")));
        QStringList values;
        for (int j = 0; j < m_sequences.size(); ++j)
            values << QStringLiteral("SELECT %1, last_value, is_called FROM %2").arg(j).arg(where(m_sequences[j], preparedSchema));
        if (!values.isEmpty()) {
            QSqlQuery q = m_session.run(values.join(QStringLiteral(" UNION ALL ")));
            while (q.next()) {
                m_sequences[q.value(0).toInt()].last = q.value(1).toLongLong();
                m_sequences[q.value(0).toInt()].called = q.value(2).toBool();
            }
        }
        // Every catalog of this database but the planner's statistics, which ANALYZE rewrites;
        // the temporary schemas of sessions come and go with the sessions.
        QSqlQuery catalogs = m_session.run(QStringLiteral(
            "SELECT relname FROM pg_class WHERE relnamespace='pg_catalog'::regnamespace AND relkind='r' AND NOT relisshared "
            "AND relname NOT IN ('pg_statistic', 'pg_statistic_ext_data') ORDER BY relname"));
        QStringList parts;
        while (catalogs.next()) {
            const QString name = catalogs.value(0).toString();
            QString filter;
            if (name == QLatin1String("pg_namespace"))
                filter = QStringLiteral(" WHERE nspname NOT LIKE 'pg\\_temp\\_%' AND nspname NOT LIKE 'pg\\_toast\\_temp\\_%'");
            parts << QStringLiteral("SELECT '%1' AS catalog, count(*) AS n, COALESCE(max(xmin::text::bigint), 0) AS newest FROM pg_catalog.%1%2").arg(name, filter);
        }
        // Settings given to this database (ALTER DATABASE ... SET) live in a catalog shared by all.
        parts << QStringLiteral("SELECT 'pg_db_role_setting', count(*), COALESCE(max(xmin::text::bigint), 0) FROM pg_catalog.pg_db_role_setting "
                                "WHERE setdatabase=(SELECT oid FROM pg_database WHERE datname=current_database())");
        m_catalogSql = parts.join(QStringLiteral(" UNION ALL "));
        QSqlQuery q = m_session.run(m_catalogSql);
        while (q.next())
            m_catalogRows.insert(q.value(0).toString(), q.value(1).toLongLong());
    }

    const QByteArray &key() const { return m_key; }
    int pid() const { return m_pid; }

    // The set's schema takes the next case's name, and changes count from here.
    void start(const QString &from, const QString &to)
    {
        if (from != to)
            m_session.run(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(quotedName(from), quotedName(to)));
        m_watermark = m_session.scalar(QStringLiteral("SELECT txid_snapshot_xmax(txid_current_snapshot())")).toLongLong();
    }

    // Puts back what the last case changed and names the set's schema to; false when the database
    // must be made afresh (its shape changed).
    bool reset(const QString &from, const QString &to)
    {
        try {
            dropNewRegistryTables();
            if (catalogsChanged())
                return false;
            const QString mark = QString::number(m_watermark);
            QStringList checks;
            for (int i = 0; i < m_tables.size(); ++i)
                checks << QStringLiteral("SELECT %1 FROM %2 HAVING count(*)<>%3 OR bool_or(xmin::text::bigint>=%4)")
                              .arg(i).arg(where(m_tables[i], from)).arg(m_tables[i].rows).arg(mark);
            for (int j = 0; j < m_sequences.size(); ++j)
                checks << QStringLiteral("SELECT %1 FROM %2 WHERE last_value<>%3 OR is_called<>%4")
                              .arg(-1 - j).arg(where(m_sequences[j], from)).arg(m_sequences[j].last).arg(m_sequences[j].called ? QStringLiteral("true") : QStringLiteral("false"));
            QStringList restore;
            if (!checks.isEmpty()) {
                QSqlQuery q = m_session.run(checks.join(QStringLiteral(" UNION ALL ")));
                while (q.next()) {
                    const int i = q.value(0).toInt();
                    if (i >= 0) {
                        const Relation &t = m_tables[i];
                        restore << QStringLiteral("DELETE FROM ") + where(t, from);
                        if (t.rows > 0)
                            restore << QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM pg_temp.tavro_keep_%3").arg(where(t, from), t.columns).arg(i);
                    } else {
                        const Relation &sq = m_sequences[-1 - i];
                        restore << QStringLiteral("SELECT setval('%1', %2, %3)")
                                       .arg(QString(where(sq, from)).replace(QLatin1Char('\''), QStringLiteral("''")))
                                       .arg(sq.last)
                                       .arg(sq.called ? QStringLiteral("true") : QStringLiteral("false"));
                    }
                }
            }
            if (from != to)
                restore << QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(quotedName(from), quotedName(to));
            // Foreign keys and triggers stay out of the way while the rows go back as they were.
            if (!restore.isEmpty()) {
                m_session.run(QStringLiteral("BEGIN;\nSET LOCAL session_replication_role = replica;\n") + restore.join(QStringLiteral(";\n"))
                              + QStringLiteral(";\nCOMMIT"));
            }
            start(to, to);
            return true;
        } catch (const DbError &) {
            return false;
        }
    }

private:
    struct Relation {
        bool prepared = false;
        QString schema;
        QString name;
        QString columns;
        qint64 rows = 0;
        qint64 last = 0;
        bool called = false;
    };
    // The relation's name, in the prepared set's schema as it is named now.
    static QString where(const Relation &r, const QString &preparedSchema)
    {
        return quotedName(r.prepared ? preparedSchema : r.schema) + QLatin1Char('.') + quotedName(r.name);
    }
    // The account-set registry (schema msdb, shared by the database's sets) is made by the first
    // program that needs it, so most cases make it. Its tables that the template did not have go
    // again, with their rows, which leaves the catalogs as they were: the next case finds the
    // registry as a new database has it and makes it itself, rather than the database being made
    // afresh.
    void dropNewRegistryTables()
    {
        QStringList kept;
        for (const QList<Relation> *list : {&m_tables, &m_sequences})
            for (const Relation &r : *list)
                if (r.schema == QLatin1String("msdb"))
                    kept << sql::quote(r.name);
        m_session.run(QStringLiteral(
            "DO $$ DECLARE r record; BEGIN\n"
            "  FOR r IN SELECT c.relname, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace\n"
            "    WHERE n.nspname='msdb' AND c.relkind IN ('r', 'v', 'm', 'S') AND c.relname<>ALL(ARRAY[%1]::name[]) LOOP\n"
            "    EXECUTE format('DROP %s IF EXISTS msdb.%I CASCADE', CASE r.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW' "
            "WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, r.relname);\n"
            "  END LOOP;\n"
            "END $$").arg(kept.join(QLatin1Char(','))));
    }
    bool catalogsChanged()
    {
        QSqlQuery q = m_session.run(m_catalogSql);
        int seen = 0;
        while (q.next()) {
            ++seen;
            const auto it = m_catalogRows.constFind(q.value(0).toString());
            if (it == m_catalogRows.cend() || it.value() != q.value(1).toLongLong() || q.value(2).toLongLong() >= m_watermark)
                return true;
        }
        return seen != m_catalogRows.size();
    }

    QByteArray m_key;
    AdminSession m_session;
    int m_pid = 0;
    QList<Relation> m_tables;
    QList<Relation> m_sequences;
    QString m_catalogSql;
    QHash<QString, qint64> m_catalogRows;
    qint64 m_watermark = 0;
};

// Sessions of this process on its database, kept open from case to case while the database stays
// (a new server session costs the server a process to start and caches to fill). A session comes
// back as a new one would be: DISCARD ALL ends whatever it held (temporary tables, prepared
// statements, locks, settings) and the settings the driver makes at connect are made again.
// Sessions of other threads and other users always connect anew.
class SessionPool {
public:
    // The database whose sessions are kept; empty: none (the kept ones close).
    void keep(const QString &database)
    {
        if (database == m_database)
            return;
        for (const Idle &idle : std::as_const(m_idle)) {
            QSqlDatabase::database(idle.name, false).close();
            QSqlDatabase::removeDatabase(idle.name);
        }
        m_idle.clear();
        m_database = database;
    }
    QString take(const ConnectParams &p)
    {
        if (m_idle.isEmpty() || !mainThread() || p.pgDatabase != m_database || p.server != qEnvironmentVariable("TAVRO_TEST_PG")
            || p.user != qEnvironmentVariable("TAVRO_TEST_PG_USER", QStringLiteral("postgres")) || p.password != qEnvironmentVariable("TAVRO_TEST_PG_PASSWORD"))
            return QString();
        return m_idle.takeLast().name;
    }
    bool give(const QString &name)
    {
        if (m_database.isEmpty() || !mainThread() || m_idle.size() >= kIdleMax)
            return false;
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.driverName() != QLatin1String("QPSQL") || db.databaseName() != m_database
            || db.userName() != qEnvironmentVariable("TAVRO_TEST_PG_USER", QStringLiteral("postgres"))
            || db.password() != qEnvironmentVariable("TAVRO_TEST_PG_PASSWORD"))
            return false;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("DISCARD ALL"))) {
            // It cannot run inside a transaction block.
            if (!q.exec(QStringLiteral("ROLLBACK")) || !q.exec(QStringLiteral("DISCARD ALL")))
                return false;
        }
        if (m_restoreSettings.isEmpty() && !learnSettings(name))
            return false;
        if (!q.exec(m_restoreSettings) || !q.next())
            return false;
        m_idle.append({name, q.value(0).toInt()});
        return true;
    }
    QVariantList pids() const
    {
        QVariantList out;
        for (const Idle &idle : m_idle)
            out << idle.pid;
        return out;
    }

private:
    static constexpr int kIdleMax = 4;
    struct Idle {
        QString name;
        int pid = 0;
    };
    static bool mainThread() { return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread(); }
    // What the driver sets on a new session, read from a new session of the same settings.
    bool learnSettings(const QString &name)
    {
        const QString probe = QStringLiteral("tavro_test_pool_probe");
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(name, probe);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT name, setting FROM pg_settings WHERE source='session' ORDER BY name"))) {
                    QStringList calls;
                    while (q.next())
                        calls << QStringLiteral("set_config('%1', '%2', false)")
                                     .arg(q.value(0).toString().replace(QLatin1Char('\''), QStringLiteral("''")),
                                          q.value(1).toString().replace(QLatin1Char('\''), QStringLiteral("''")));
                    m_restoreSettings = QStringLiteral("SELECT pg_backend_pid()");
                    for (const QString &call : std::as_const(calls))
                        m_restoreSettings += QStringLiteral(", ") + call;
                    ok = true;
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(probe);
        return ok;
    }

    QString m_database;
    QList<Idle> m_idle;
    QString m_restoreSettings;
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
    // The prepared set kept in the database between cases, and its schema's name now.
    std::unique_ptr<PristineKeeper> keeper;
    QString keptSchema;
    SessionPool sessions;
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

// What an earlier process left in the slot goes: every schema but public and tavro_guard (the
// program's functions, which a connection makes once per database) (msdb, the registry, comes
// back empty, as the first connection of a new database makes it) and public's tables.
const char *const kEmptySlotSql = R"SQL(
DO $$ DECLARE r record; BEGIN
  FOR r IN SELECT nspname FROM pg_namespace WHERE nspname NOT IN ('public', 'tavro_guard', 'information_schema') AND nspname NOT LIKE 'pg\_%' LOOP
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
        dropStaleReaders(db);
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
        // The keeper's session and the kept idle ones stay.
        QStringList own{QString::number(s.keeper ? s.keeper->pid() : 0)};
        for (const QVariant &pid : s.sessions.pids())
            own << pid.toString();
        QSqlQuery q = s.lock->run(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname=? AND pid<>ALL(?::int[])"),
                                  {s.database, QStringLiteral("{%1}").arg(own.join(QLatin1Char(',')))});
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
    slot().sessions.keep(QString());
    slot().keeper.reset();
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

namespace {
const char *loginVariable(PgLogin login)
{
    switch (login) {
    case PgLogin::Superuser: return "TAVRO_TEST_PG_USER";
    case PgLogin::Owner: return "TAVRO_TEST_PG_OWNER_USER";
    case PgLogin::Roles: return "TAVRO_TEST_PG_ROLES_USER";
    }
    return "";
}
} // namespace

bool pgLoginGiven(PgLogin login)
{
    return engineAvailable(Engine::PostgreSQL) && (login == PgLogin::Superuser || qEnvironmentVariableIsSet(loginVariable(login)));
}

ConnectParams pgLoginParams(PgLogin login, const QString &serverDatabase, const QString &database)
{
    ConnectParams p = paramsFor(Engine::PostgreSQL, database);
    if (login != PgLogin::Superuser) {
        const QByteArray user = loginVariable(login);
        p.user = qEnvironmentVariable(user.constData());
        p.password = qEnvironmentVariable(QByteArray(user).replace("_USER", "_PASSWORD").constData());
    }
    p.pgDatabase = serverDatabase;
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
    dropStaleReaders(admin.db());
    admin.run(QStringLiteral("CREATE DATABASE ") + database + QStringLiteral(" TEMPLATE ") + name
              + (fileCopy ? QStringLiteral(" STRATEGY FILE_COPY") : QString()));
    s.emptied = true;
    // The template's reader is named for the template's database and refused in a copy: the
    // copy's set gets its own before anything reads it.
    Connection c;
    c.open(pgParams(database));
    c.useDatabase(kTemplateSchema);
    c.prepareGuardedReads();
    c.close();
    return true;
}

} // namespace

void EngineTest::SetUp()
{
    SetUpPrepared(QString(), {});
}

void EngineTest::SetUpPrepared(const QString &kind, const std::function<void(Connection &)> &prepareSet)
{
    // A prepared set carries what account-set creation makes beside the schema: the role guarded
    // reads run under. Made by the first such read instead, it would change the catalogs and the
    // next case's database would be made afresh.
    std::function<void(Connection &)> prepare;
    if (prepareSet)
        prepare = [&prepareSet](Connection &c) {
            prepareSet(c);
            c.prepareGuardedReads();
        };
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
    const bool idle = engine() == Engine::PostgreSQL ? slotIdle(left) : true;
    ProcessSlot &s = slot();
    // The set the last case worked in, put back as the template made it (TAVRO_TEST_PG_RESET=0: the
    // database is made afresh from the template for every case instead).
    const bool keep = qEnvironmentVariable("TAVRO_TEST_PG_RESET") != QLatin1String("0");
    if (engine() == Engine::PostgreSQL) {
        if (prepare && copy && keep && idle && s.keeper && s.keeper->key() == preparedKey(kind)
            && s.keeper->reset(s.keptSchema, dbName.toLower())) {
            s.keptSchema = dbName.toLower();
            conn->open(paramsFor(engine()));
            conn->useDatabase(dbName);
            s.madeFromTemplate = dbName;
            return;
        }
        s.sessions.keep(QString());
        s.keeper.reset();
        s.keptSchema.clear();
    }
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
    if (processDatabaseFromTemplate(kind, prepare)) {
        if (!keep) {
            conn->open(paramsFor(engine()));
            conn->exec(QStringLiteral("ALTER SCHEMA ") + kTemplateSchema + QStringLiteral(" RENAME TO ") + dbName.toLower());
            conn->useDatabase(dbName);
            s.madeFromTemplate = dbName;
            return;
        }
        // The keeper copies the set before anything works in it.
        s.keeper = std::make_unique<PristineKeeper>(processPgDatabase(), preparedKey(kind), kTemplateSchema);
        s.keeper->start(kTemplateSchema, dbName.toLower());
        s.keptSchema = dbName.toLower();
        if (qEnvironmentVariable("TAVRO_TEST_PG_SESSIONS") != QLatin1String("0")) {
            static const bool sourceSet = [] {
                Connection::setSessionSource({[](const ConnectParams &p) { return slot().sessions.take(p); },
                                              [](const QString &name) { return slot().sessions.give(name); }});
                return true;
            }();
            Q_UNUSED(sourceSet);
            s.sessions.keep(processPgDatabase());
        }
        conn->open(paramsFor(engine()));
        conn->useDatabase(dbName);
        s.madeFromTemplate = dbName;
        return;
    }
    // A connection of an earlier case of this process is open on the database: prepare in place.
    conn->open(paramsFor(engine()));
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

// SQLite keeps no view of who waits for a lock: the other workstation's connection tells itself.
// Its busy handler raises the flag and then waits as the connection's own time-out would, retrying
// every millisecond rather than on sqlite's back-off, so that the other goes on as soon as mine
// commits.
struct LockWaitWatch::Busy {
    std::atomic<bool> seen{false};
    int timeoutMs = 0;
    QElapsedTimer waited;
};

namespace {

sqlite3 *sqliteHandle(Connection &c)
{
    const QVariant h = c.db().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.data());
}

int watchBusy(void *p, int count)
{
    auto *w = static_cast<LockWaitWatch::Busy *>(p);
    if (count == 0)
        w->waited.start();
    w->seen = true;
    if (w->waited.elapsed() >= w->timeoutMs)
        return 0;
    QThread::msleep(1);
    return 1;
}

int serverPid(Connection &c)
{
    return c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
}

bool serverPidWaits(Connection &observer, int pid)
{
    return pid != 0 && observer.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE pid=? AND NOT granted"), Params{pid}).toInt() > 0;
}

// Polls until seen or done, however long a loaded machine takes to bring the other side there.
bool pollUntil(Engine e, const std::function<bool()> &seen, const std::atomic<bool> &done)
{
    for (;;) {
        if (seen())
            return true;
        if (done.load())
            return seen();
        QThread::msleep(e == Engine::PostgreSQL ? 5 : 1);
    }
}

} // namespace

LockWaitWatch::LockWaitWatch(Engine e) : m_engine(e) {}
LockWaitWatch::~LockWaitWatch() = default;

void LockWaitWatch::watch(Connection &c)
{
    if (m_engine == Engine::PostgreSQL) {
        m_pid = serverPid(c);
        return;
    }
    m_busy = std::make_unique<Busy>();
    m_busy->timeoutMs = c.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt();
    sqlite3 *h = sqliteHandle(c);
    ASSERT_NE(h, nullptr);
    sqlite3_busy_handler(h, watchBusy, m_busy.get());
}

bool LockWaitWatch::waiting(Connection &observer) const
{
    if (m_engine == Engine::PostgreSQL)
        return serverPidWaits(observer, m_pid.load());
    return m_busy && m_busy->seen.load();
}

bool LockWaitWatch::awaitWaiting(Connection &observer, const std::atomic<bool> &done) const
{
    return pollUntil(m_engine, [&] { return waiting(observer); }, done);
}

namespace {

constexpr int kCommitGateLock = 73951;

} // namespace

int CommitGate::holdSqliteCommit(void *p)
{
    auto *gate = static_cast<CommitGate *>(p);
    if (gate->m_shut.load()) {
        gate->m_reached = true;
        while (gate->m_shut.load())
            QThread::msleep(1);
    }
    return 0;
}

CommitGate::CommitGate(Engine e, Connection &keeper, const QString &table) : m_engine(e), m_keeper(keeper)
{
    if (m_engine != Engine::PostgreSQL)
        return;
    keeper.execBatch(QStringLiteral("CREATE OR REPLACE FUNCTION tavro_test_commit_gate() RETURNS trigger AS $$ BEGIN "
                                    "PERFORM pg_advisory_xact_lock(%1); RETURN NULL; END $$ LANGUAGE plpgsql;")
                         .arg(kCommitGateLock));
    keeper.execBatch(QStringLiteral("DROP TRIGGER IF EXISTS tavro_test_commit_gate ON %1; CREATE CONSTRAINT TRIGGER tavro_test_commit_gate "
                                    "AFTER INSERT OR UPDATE OR DELETE ON %1 DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
                                    "EXECUTE FUNCTION tavro_test_commit_gate();")
                         .arg(table));
}

CommitGate::~CommitGate()
{
    open();
}

void CommitGate::hold(Connection &c)
{
    if (m_engine == Engine::PostgreSQL) {
        m_pid = serverPid(c);
        return;
    }
    sqlite3 *h = sqliteHandle(c);
    ASSERT_NE(h, nullptr);
    sqlite3_commit_hook(h, holdSqliteCommit, this);
}

void CommitGate::shut()
{
    if (m_shut.exchange(true))
        return;
    if (m_engine == Engine::PostgreSQL)
        m_keeper.scalar(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kCommitGateLock));
}

void CommitGate::open()
{
    if (!m_shut.exchange(false))
        return;
    if (m_engine == Engine::PostgreSQL)
        m_keeper.scalar(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kCommitGateLock));
}

bool CommitGate::reached() const
{
    if (m_engine == Engine::PostgreSQL)
        return serverPidWaits(m_keeper, m_pid.load());
    return m_reached.load();
}

bool CommitGate::awaitReached(const std::atomic<bool> &done) const
{
    return pollUntil(m_engine, [&] { return reached(); }, done);
}

std::optional<DbError> EngineTest::raceWorkstations(Connection &first, const std::function<void()> &mine,
                                                    const std::function<void(Connection &)> &other)
{
    first.begin();
    mine();
    std::optional<DbError> raised;
    std::atomic<bool> done{false};
    LockWaitWatch watch(engine());
    std::thread second([&] {
        Connection c;
        c.open(paramsFor(engine(), dbName));
        watch.watch(c);
        try {
            other(c);
        } catch (const DbError &e) {
            raised = e;
        }
        done = true;
    });
    // The race is real once the other workstation is seen waiting for a lock mine holds.
    const bool seen = watch.awaitWaiting(*conn, done);
    EXPECT_TRUE(seen) << "the other workstation must wait for the lock";
    EXPECT_FALSE(done.load()) << "the other workstation must wait";
    first.commit();
    second.join();
    return raised;
}

} // namespace tavro::test
