#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/packedrow.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "pgfunctions.h"
#include "pgnamedsteps.h"
#include "pgservertext.h"
#include "postgresreader.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QTimeZone>
#include <libpq-fe.h>
#include <algorithm>
#include <limits>

namespace tavro {

namespace {

// What the server refused a guarded read, in the program's words: the object a permission error
// names ("permission denied for table jbuser"), a write in the read-only transaction.
QString guardRefusalText(const QString &sqlstate, const QString &message)
{
    if (sqlstate == QLatin1String("25006"))
        return QStringLiteral("查询只能读取数据，不能修改！");
    // program_limit_exceeded: the reader's own limit on the rows (said in its words), or the server's on a value
    if (sqlstate == QLatin1String("54000"))
        return message.startsWith(QStringLiteral("查询")) ? message : QStringLiteral("查询结果的值超过了服务器的限制！");
    static const QRegularExpression denied(QStringLiteral("permission denied for (\\w+) ([^\\s]+)"));
    const QRegularExpressionMatch m = denied.match(message);
    if (!m.hasMatch())
        return QStringLiteral("查询只能读取本帐套的数据！");
    const QString what = m.captured(1), name = m.captured(2);
    if (what == QLatin1String("function") || what == QLatin1String("procedure"))
        return QStringLiteral("查询不能调用函数%1！").arg(name);
    // The server says the same whether the reader read or wrote the table.
    return QStringLiteral("查询无权使用%1！").arg(name);
}

using pgtext::arrayLiteral;
using pgtext::GuardToken;
using pgtext::guardTokens;
using pgtext::NamedSteps;
using pgtext::stepsOf;


} // namespace

namespace {

// The server's functions the portable dialect relies on and the guard's bounded ones
// (sql/pgfunctions.sql). Bump the version when that file changes.
const int kFunctionsVersion = 11;

// The server lets no more sessions in: its own limit (the slots left kept for superusers among
// it), or one set on the login or the database.
bool atSessionLimit(const QString &serverText)
{
    for (const char *said : {"too many clients", "too many connections", "remaining connection slots are reserved"})
        if (serverText.contains(QLatin1String(said), Qt::CaseInsensitive))
            return true;
    return false;
}

// Why a login failed as a person is told: a full server is no wrong setting, and each program
// keeps two sessions there.
DbError connectFailure(const ConnectParams &params, const QString &serverText)
{
    if (atSessionLimit(serverText))
        return DbError(QStringLiteral("服务器%1的连接数已满，拒绝了这次登录（每个后台和收银台程序各占两个连接）。"
                                      "请关闭不用的程序后再登录，或请服务器管理员调大最大连接数。")
                           .arg(params.server),
                       DbError::Kind::Refused, serverText);
    return DbError(QStringLiteral("无法连接到服务器%1！").arg(params.server), DbError::Kind::Connection, serverText);
}


// The columns of one table (schema, name) as information_schema.columns lists them: relations
// and their columns this role may use, in column order. Queried from the catalog directly, since
// the view costs the server ten times as much per call.
const QString kColumnsOfTable = QStringLiteral(
    "pg_attribute a JOIN pg_class c ON c.oid=a.attrelid JOIN pg_namespace n ON n.oid=c.relnamespace JOIN pg_type t ON t.oid=a.atttypid");
const QString kColumnsOfTableWhere = QStringLiteral(
    "n.nspname=? AND c.relname=? AND c.relkind IN ('r', 'v', 'f', 'p') AND a.attnum>0 AND NOT a.attisdropped "
    "AND (pg_has_role(c.relowner, 'USAGE') OR has_column_privilege(c.oid, a.attnum, 'SELECT, INSERT, UPDATE, REFERENCES')) "
    "ORDER BY a.attnum");

class PostgresDriver final : public SqlDriver {
public:
    QString engineName() const override { return QStringLiteral("postgresql"); }
    QString qtDriverName() const override { return QStringLiteral("QPSQL"); }
    sql::Dialect dialect() const override { return sql::Dialect::PostgreSQL; }

    void open(Connection &conn, QSqlDatabase &db, const ConnectParams &params) override
    {
        sql::requireIdentifier(params.pgDatabase);
        // A session handed over by the connection's session source is open already.
        if (!db.isOpen()) {
            configure(db, params, params.pgDatabase);
            if (!db.open()) {
                const QString err = db.lastError().text();
                if (!err.contains(QLatin1String("does not exist")))
                    throw connectFailure(params, err);
                createServerDatabase(params);
                if (!db.open())
                    throw connectFailure(params, db.lastError().text());
            }
        }
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
        // sql::quote doubles quotes and leaves backslashes alone, which is only safe while the
        // server reads backslashes literally: pinned here, whatever the server's default.
        if (!q.exec(QStringLiteral("SET standard_conforming_strings TO on"))) {
            const QString err = q.lastError().text();
            db.close();
            throw DbError(QStringLiteral("无法设置服务器%1的连接参数！").arg(params.server), DbError::Kind::Connection, err);
        }
        // Report queries with correlated sums look expensive to the planner, which then spends
        // longer compiling them than running them; short queries gain nothing from compiling.
        q.exec(QStringLiteral("SET jit TO off"));
        const QString tz = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        if (!tz.isEmpty())
            q.exec(QStringLiteral("SET TimeZone TO ") + sql::quote(tz));
        Q_UNUSED(conn);
    }

    void registerFunctions(Connection &conn) override
    {
        QSqlQuery probe(conn.db());
        if (probe.exec(QStringLiteral("SELECT public.tavro_functions_version()")) && probe.next() && probe.value(0).toInt() >= kFunctionsVersion
            && schemaExists(conn, QStringLiteral("msdb")) && schemaExists(conn, QStringLiteral("tavro_guard")))
            return;
        // Several processes may start at once: serialise the creation.
        conn.run(QStringLiteral("SELECT pg_advisory_lock(74370001)"), Params{});
        try {
            conn.execBatch(pgfunctions::serverSql().arg(kFunctionsVersion).arg(PgReader::kValueLimitChars));
        } catch (const DbError &) {
            conn.run(QStringLiteral("SELECT pg_advisory_unlock(74370001)"), Params{});
            refuseWithoutOwnership(conn);
            throw;
        } catch (...) {
            conn.run(QStringLiteral("SELECT pg_advisory_unlock(74370001)"), Params{});
            throw;
        }
        conn.run(QStringLiteral("SELECT pg_advisory_unlock(74370001)"), Params{});
    }

    // The functions of a database are replaced by the login that owns them (or the database, the
    // first time): a new build's functions cannot be put in by another login, which is told whom
    // to connect as once. Statements run outside a transaction here, so nothing was half put in:
    // the first statement a login may not run is its first.
    static void refuseWithoutOwnership(Connection &conn)
    {
        const Dataset r = conn.query(QStringLiteral(
            "SELECT current_user, current_database(), COALESCE((SELECT pg_get_userbyid(proowner) FROM pg_proc "
            "WHERE oid=to_regprocedure('public.tavro_functions_version()')), (SELECT pg_get_userbyid(datdba) FROM pg_database "
            "WHERE datname=current_database())), CASE WHEN has_database_privilege(current_database(), 'CREATE') "
            "AND has_schema_privilege('public', 'CREATE') AND NOT EXISTS (SELECT 1 FROM pg_proc p WHERE p.pronamespace IN "
            "(SELECT oid FROM pg_namespace WHERE nspname IN ('public', 'tavro_guard', 'msdb')) AND NOT pg_has_role(p.proowner, 'USAGE')) THEN 1 ELSE 0 END"));
        if (r.isEmpty() || r.value(0, 3).toInt() == 1)
            return;
        throw DbError(QStringLiteral("本程序要更新服务器数据库“%1”中的程序函数，登录名“%2”无权更新它们。"
                                     "请先用拥有该数据库的登录名“%3”连接一次，之后即可用“%2”连接。")
                          .arg(r.value(0, 1).toString(), r.value(0, 0).toString(), r.value(0, 2).toString()),
                      DbError::Kind::Refused);
    }

    QString mapTypes(const QString &ddl) const override
    {
        QString s = ddl;
        s.replace(QLatin1String("{IDENTITY}"), QLatin1String("SERIAL PRIMARY KEY"));
        s.replace(QLatin1String("{DATETIME}"), QLatin1String("TIMESTAMP"));
        s.replace(QLatin1String("{BLOB}"), QLatin1String("BYTEA"));
        s.replace(QLatin1String("{DOUBLE}"), QLatin1String("DOUBLE PRECISION"));
        return s;
    }

    void closing() override { m_reader.close(); }

    void useDatabase(Connection &conn, const QString &name) override
    {
        m_reader.close();
        if (name.isEmpty()) {
            conn.run(QStringLiteral("SET search_path TO public"), Params{});
            conn.run(QStringLiteral("SET application_name TO 'tavro'"), Params{});
            return;
        }
        if (!schemaExists(conn, name.toLower()))
            throw DbError(QStringLiteral("帐套数据库“%1”不存在！").arg(name), DbError::Kind::Connection);
        // The application name tells other sessions which account set this one works in.
        conn.run(QStringLiteral("SET search_path TO %1, public").arg(sql::requireIdentifier(name.toLower())), Params{});
        conn.run(QStringLiteral("SET application_name TO ") + sql::quote(sessionTag(name)), Params{});
    }

    bool databaseExists(Connection &conn, const QString &name) override { return schemaExists(conn, name.toLower()); }

    void createDatabase(Connection &conn, const QString &name) override
    {
        if (schemaExists(conn, name.toLower()))
            throw DbError(QStringLiteral("数据库“%1”已经存在！").arg(name), DbError::Kind::DuplicateKey);
        conn.exec(QStringLiteral("CREATE SCHEMA ") + name.toLower());
    }

    void dropDatabase(Connection &conn, const QString &name) override
    {
        if (!schemaExists(conn, name.toLower()))
            throw DbError(QStringLiteral("数据库“%1”不存在！").arg(name));
        const QString reader = PgReader::roleOf(conn, name);
        conn.exec(QStringLiteral("DROP SCHEMA ") + name.toLower() + QStringLiteral(" CASCADE"));
        PgReader::dropRole(conn, reader);
    }

    // The program's own schemas (msdb, the bounded functions of tavro_guard) are no account sets.
    QStringList databaseNames(Connection &conn) override
    {
        QSqlQuery q = conn.run(QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname NOT LIKE 'pg!_%' ESCAPE '!' "
                                              "AND nspname NOT IN ('information_schema','public','msdb','tavro_guard') ORDER BY nspname"),
                               Params{});
        QStringList out;
        while (nextRow(q))
            out << q.value(0).toString();
        return out;
    }

    QStringList tableNames(Connection &conn) override
    {
        // The catalog read as information_schema.tables reads it ('BASE TABLE', the tables this
        // role may use), without the view's cost of a dozen joins per call.
        QSqlQuery q = conn.run(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace "
                                              "WHERE n.nspname=? AND c.relkind IN ('r', 'p') AND c.relname<>'tavro_reader_key' AND (pg_has_role(c.relowner, 'USAGE') "
                                              "OR has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') "
                                              "OR has_any_column_privilege(c.oid, 'SELECT, INSERT, UPDATE, REFERENCES')) ORDER BY c.relname"),
                               Params{currentSchema(conn)});
        QStringList out;
        while (nextRow(q))
            out << q.value(0).toString();
        return out;
    }

    QStringList columnNames(Connection &conn, const QString &table) override
    {
        QString schema = currentSchema(conn);
        QString name = table.toLower();
        if (name.contains(QLatin1Char('.'))) {
            schema = name.section(QLatin1Char('.'), 0, 0);
            name = name.section(QLatin1Char('.'), 1);
        }
        // Temporary tables of the session shadow the account tables, as they do in queries.
        QSqlQuery q = conn.run(QStringLiteral("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid=a.attrelid "
                                              "JOIN pg_namespace n ON n.oid=c.relnamespace "
                                              "WHERE c.relname=? AND (n.nspname=? OR n.oid=pg_my_temp_schema()) "
                                              "AND a.attnum>0 AND NOT a.attisdropped "
                                              "ORDER BY (n.oid=pg_my_temp_schema()) DESC, a.attnum"),
                               Params{name, schema});
        QStringList out;
        QSet<QString> seen;
        while (nextRow(q)) {
            const QString col = q.value(0).toString();
            if (!seen.contains(col)) {
                seen.insert(col);
                out << col;
            }
        }
        return out;
    }

    QStringList columnTypes(Connection &conn, const QString &table) override
    {
        // information_schema.columns' data_type, read from the catalog.
        QSqlQuery q = conn.run(QStringLiteral("SELECT CASE WHEN t.typtype='d' THEN CASE WHEN bt.typelem<>0 AND bt.typlen=-1 THEN 'ARRAY' "
                                              "WHEN nbt.nspname='pg_catalog' THEN format_type(t.typbasetype, NULL) ELSE 'USER-DEFINED' END "
                                              "ELSE CASE WHEN t.typelem<>0 AND t.typlen=-1 THEN 'ARRAY' "
                                              "WHEN nt.nspname='pg_catalog' THEN format_type(a.atttypid, NULL) ELSE 'USER-DEFINED' END END "
                                              "FROM ") + kColumnsOfTable
                                   + QStringLiteral(" JOIN pg_namespace nt ON nt.oid=t.typnamespace "
                                                    "LEFT JOIN (pg_type bt JOIN pg_namespace nbt ON nbt.oid=bt.typnamespace) ON t.typtype='d' AND bt.oid=t.typbasetype "
                                                    "WHERE ") + kColumnsOfTableWhere,
                               Params{currentSchema(conn), table.toLower()});
        QStringList out;
        while (nextRow(q))
            out << q.value(0).toString();
        return out;
    }

    QList<int> columnSizes(Connection &conn, const QString &table) override
    {
        // information_schema.columns' character_maximum_length, read from the catalog.
        QSqlQuery q = conn.run(QStringLiteral("SELECT COALESCE(information_schema._pg_char_max_length(information_schema._pg_truetypid(a.*, t.*), "
                                              "information_schema._pg_truetypmod(a.*, t.*)), 0) FROM ") + kColumnsOfTable
                                   + QStringLiteral(" WHERE ") + kColumnsOfTableWhere,
                               Params{currentSchema(conn), table.toLower()});
        QList<int> out;
        while (nextRow(q))
            out << q.value(0).toInt();
        return out;
    }

    // Schema renames are transactional: the swap commits whole or not at all.
    void replaceDatabase(Connection &conn, const QString &from, const QString &to) override
    {
        const QString source = from.toLower();
        const QString target = to.toLower();
        const QString old = (QStringLiteral("tavro_old_") + target).left(63);
        Transaction t(conn);
        const bool replacing = schemaExists(conn, target);
        if (replacing)
            conn.exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(target, old));
        conn.exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(source, target));
        const QString reader = replacing ? PgReader::roleOf(conn, old) : QString();
        if (replacing)
            conn.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(old));
        t.commit();
        PgReader::dropRole(conn, reader);
    }

    void syncIdentity(Connection &conn, const QString &table) override
    {
        const QString schema = sql::requireIdentifier(currentSchema(conn));
        const QString name = sql::requireIdentifier(table).toLower();
        QSqlQuery q = conn.run(QStringLiteral("SELECT a.attname, pg_get_serial_sequence(quote_ident(n.nspname) || '.' || quote_ident(c.relname), a.attname) "
                                              "FROM pg_attribute a JOIN pg_class c ON c.oid=a.attrelid JOIN pg_namespace n ON n.oid=c.relnamespace "
                                              "WHERE c.relname=? AND n.nspname=? AND a.attnum>0 AND NOT a.attisdropped"),
                               Params{name, schema});
        QList<QPair<QString, QString>> serials;
        while (nextRow(q)) {
            if (!q.value(1).isNull())
                serials.append({q.value(0).toString(), q.value(1).toString()});
        }
        for (const auto &[column, sequence] : serials) {
            conn.run(QStringLiteral("SELECT setval(?, COALESCE((SELECT MAX(%1) FROM %2.%3), 0) + 1, false)")
                         .arg(sql::requireIdentifier(column), schema, name),
                     Params{sequence});
        }
    }

    QVariantList otherSessions(Connection &conn, const QString &name) override
    {
        QSqlQuery q = conn.run(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname=current_database() AND application_name=? "
                                              "AND pid<>pg_backend_pid() ORDER BY pid"),
                               Params{sessionTag(name)});
        QVariantList out;
        while (nextRow(q))
            out << q.value(0);
        return out;
    }

    void endSession(Connection &conn, const QVariant &id) override
    {
        conn.run(QStringLiteral("SELECT pg_terminate_backend(?)"), Params{id.toInt()});
    }

    // Session-level advisory locks of the program's own class: the pair's first half names them.
    static constexpr int kSessionLockClass = 74370002;

    bool takeSessionLock(Connection &conn, int key) override
    {
        if (sessionLockHeldHere(conn, key))
            return true;
        // The lock lasts as long as the session: the server's idle and statement limits (for the
        // server, the role or the database) must not end it while its program lives.
        // Only the limits this server knows (idle_session_timeout is newer), and by SET rather than
        // set_config, whose EXECUTE an administrator may have taken from the login.
        static const QStringList limits{QStringLiteral("idle_session_timeout"), QStringLiteral("idle_in_transaction_session_timeout"),
                                        QStringLiteral("statement_timeout")};
        QSqlQuery known = conn.run(QStringLiteral("SELECT name FROM pg_settings WHERE name IN "
                                                  "('idle_session_timeout', 'idle_in_transaction_session_timeout', 'statement_timeout')"),
                                   Params{});
        QStringList names;
        while (nextRow(known))
            names << known.value(0).toString();
        for (const QString &limit : limits)
            if (names.contains(limit))
                conn.run(QStringLiteral("SET %1 TO 0").arg(limit), Params{});
        QSqlQuery q = conn.run(QStringLiteral("SELECT pg_try_advisory_lock(CAST(? AS INTEGER), CAST(? AS INTEGER))"), Params{kSessionLockClass, key});
        return nextRow(q) && q.value(0).toBool();
    }

    void releaseSessionLock(Connection &conn, int key) override
    {
        if (sessionLockHeldHere(conn, key))
            conn.run(QStringLiteral("SELECT pg_advisory_unlock(CAST(? AS INTEGER), CAST(? AS INTEGER))"), Params{kSessionLockClass, key});
    }

    std::optional<bool> sessionLockHeld(Connection &conn, int key) override
    {
        return sessionLockCount(conn, key, false) > 0;
    }

    bool sessionLockHeldHere(Connection &conn, int key) { return sessionLockCount(conn, key, true) > 0; }

    int sessionLockCount(Connection &conn, int key, bool ownOnly)
    {
        // A two-key advisory lock shows its halves as classid and objid, objsubid 2.
        QSqlQuery q = conn.run(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype='advisory' AND objsubid=2 AND granted "
                                              "AND classid::bigint=? AND objid::bigint=?")
                                   + (ownOnly ? QStringLiteral(" AND pid=pg_backend_pid()") : QString()),
                               Params{qint64(kSessionLockClass), qint64(quint32(key))});
        return nextRow(q) ? q.value(0).toInt() : 0;
    }

    void lockKeyDraw(Connection &conn, const QString &table) override
    {
        QString name = table.toLower();
        if (!name.contains(QLatin1Char('.')))
            name = currentSchema(conn) + QLatin1Char('.') + name;
        // A lock that only the table's writers may take (a guarded read may not: it can only read
        // the table), that conflicts with itself and with no write or read of the rows.
        conn.run(QStringLiteral("LOCK TABLE %1 IN SHARE UPDATE EXCLUSIVE MODE").arg(sql::requireIdentifier(name.section(QLatin1Char('.'), 0, 0)) + QLatin1Char('.')
                                                                                    + sql::requireIdentifier(name.section(QLatin1Char('.'), 1))),
                 Params{});
    }

    QString lockRowsClause(const QString &of) const override
    {
        return of.isEmpty() ? QStringLiteral(" FOR UPDATE") : QStringLiteral(" FOR UPDATE OF ") + of;
    }
    QString materializedClause() const override { return QStringLiteral("MATERIALIZED "); }
    bool writesInWith() const override { return true; }
    void refreshStatistics(Connection &conn, const QStringList &tables) const override
    {
        for (const QString &t : tables)
            conn.exec(QStringLiteral("ANALYZE ") + sql::requireIdentifier(t));
    }

    TextRows textRows(const QList<QStringList> &columns) const override
    {
        TextRows rows;
        QStringList arrays, names;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            arrays << QStringLiteral("CAST(? AS TEXT[])");
            names << QStringLiteral("c%1").arg(c + 1);
            rows.params << arrayLiteral(columns.at(c));
        }
        rows.sql = QStringLiteral("unnest(%1) v (%2)").arg(arrays.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
        return rows;
    }
    QString snapshotStatement() const override { return QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"); }

    bool beginSnapshot(Connection &conn) override
    {
        QSqlQuery q(conn.db());
        if (!q.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")))
            conn.raise(q.lastError(), QStringLiteral("BEGIN"));
        return true;
    }

    // Reads each row in place from the result the Qt driver fetched for it, typed as that driver
    // types them: booleans, integers, floating and numeric values (as doubles, the queries'
    // precision), texts and dates directly; values of other kinds through the query itself.
    RowReader rowReader(QSqlQuery &query, int columns) const override
    {
        if (!query.isForwardOnly() || !query.isSelect() || !query.result() || query.at() != QSql::BeforeFirstRow)
            return {};
        if (query.numericalPrecisionPolicy() != QSql::LowPrecisionDouble)
            return {};
        std::vector<Kind> kinds;
        return [&query, columns, kinds](PackedRowWriter &w) mutable {
            if (!nextRow(query))
                return false;
            PGresult *res = currentResult(query);
            if (kinds.empty()) {
                kinds.assign(size_t(columns), Kind::Other);
                for (int i = 0; res && i < columns && i < PQnfields(res); ++i)
                    kinds[size_t(i)] = pgvalue::kindOf(PQftype(res, i));
            }
            // The row this result holds: the only one in a result per row, else the query's place.
            const int row = res && PQntuples(res) == 1 ? 0 : query.at();
            for (int i = 0; i < columns; ++i) {
                const Kind k = kinds[size_t(i)];
                if (k == Kind::Other || !res || row < 0 || row >= PQntuples(res)) {
                    w.variant(query.value(i));
                    continue;
                }
                if (PQgetisnull(res, row, i)) {
                    w.null(pgvalue::metaTypeOf(k));
                    continue;
                }
                pgvalue::write(w, k, PQgetvalue(res, row, i), PQgetlength(res, row, i));
            }
            return true;
        };
    }

    // Operator texts run on the set's reader's connection (PgReader): the connection's own
    // session is never in their reach.
    void beginGuardedRead(Connection &, const QString &, int) override {}
    void endGuardedRead(Connection &) override {}
    bool readGuarded(Connection &conn, const QString &sql, const QVariantList &params, int timeoutMs, Dataset *rows, QSqlError *error) override
    {
        // Numbered already (enginePlaceholders): a call rewritten may change the order of its arguments.
        QString refused;
        const QString &numbered = sql;
        const QList<GuardToken> tokens = guardTokens(numbered);
        int recordDepth = 1;
        if (m_serverFunctions.isEmpty()) {
            // the server's own functions, any of which a text may call unqualified: read once
            const Dataset names = conn.query(QStringLiteral("SELECT DISTINCT p.proname FROM pg_proc p WHERE p.pronamespace = 'pg_catalog'::regnamespace"));
            for (int r = 0; r < names.rowCount(); ++r)
                m_serverFunctions.insert(names.value(r, 0).toString().toLower());
        }
        const QString text = pgtext::guardedServerText(numbered, tokens, m_serverFunctions, &refused, &recordDepth);
        if (!refused.isEmpty())
            throw DbError(refused, DbError::Kind::Refused, sql);
        const qint64 steps = stepsOf(tokens) + m_named.of(conn, numbered, tokens);
        m_reader.read(conn, text, params, timeoutMs, PgReader::valueLimitFor(steps), recordDepth,
                      rows, error);
        return true;
    }

    // query_canceled: the statement time limit.
    bool guardTimedOut(const QSqlError &err) const override { return err.nativeErrorCode() == QLatin1String("57014"); }
    // insufficient_privilege (what the role may not) and read_only_sql_transaction.
    bool guardRefused(const QSqlError &err) const override
    {
        const QString code = err.nativeErrorCode();
        return code == QLatin1String("42501") || code == QLatin1String("25006") || code == QLatin1String("54000");
    }
    QString refusalText(const QSqlError &err) const override { return guardRefusalText(err.nativeErrorCode(), err.databaseText()); }

    QString prepareGuardedReads(Connection &conn) override { return m_reader.prepare(conn); }

    QString sharedRightsNotice(Connection &conn) override
    {
        if (conn.scalar(QStringLiteral("SELECT has_function_privilege('public', 'pg_catalog.set_config(text, text, boolean)', 'EXECUTE')")).toBool())
            return {};
        return QStringLiteral("服务器上的函数set_config已被本程序的早期版本从所有登录收回，当前登录无权交还，其他程序和其他登录的备份（pg_dump）会因此出错。"
                              "请管理员在服务器上执行：\nGRANT EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) TO PUBLIC;");
    }

    bool isDuplicateKey(const QSqlError &err) const override { return err.nativeErrorCode() == QLatin1String("23505"); }

    bool isStalePrepared(const QSqlError &err) const override
    {
        // 0A000 "cached plan must not change result type"; 26000 no such prepared statement.
        const QString code = err.nativeErrorCode();
        return (code == QLatin1String("0A000") && err.databaseText().contains(QLatin1String("cached plan"))) || code == QLatin1String("26000");
    }

    bool isConnectionLost(const QSqlError &err) const override
    {
        const QString code = err.nativeErrorCode();
        // 08: connection exceptions; 57P0x: the server ended the session (shut down, restarted,
        // or the session terminated by an administrator).
        // A statement's own fault carries its SQLSTATE: only the connection classes above are a loss.
        if (!code.isEmpty())
            return code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0"));
        return err.type() == QSqlError::ConnectionError || err.databaseText().contains(QLatin1String("server closed the connection"))
            || err.driverText().contains(QLatin1String("connection"), Qt::CaseInsensitive);
    }

    // 42: syntax error or access rule violation (unknown names, mismatched types).
    bool isSyntaxFault(const QSqlError &err) const override { return err.nativeErrorCode().startsWith(QLatin1String("42")); }

private:
    PgReader m_reader;
    NamedSteps m_named;
    QSet<QString> m_serverFunctions;  // the names of pg_catalog's functions, lower case

    using Kind = pgvalue::Kind;

    static PGresult *currentResult(QSqlQuery &query)
    {
        const QVariant h = query.result()->handle();
        if (!h.isValid() || (qstrcmp(h.typeName(), "PGresult*") != 0 && qstrcmp(h.typeName(), "pg_result*") != 0))
            return nullptr;
        PGresult *res = *static_cast<PGresult *const *>(h.constData());
        if (!res)
            return nullptr;
        const ExecStatusType status = PQresultStatus(res);
        return status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK ? res : nullptr;
    }

    static void configure(QSqlDatabase &db, const ConnectParams &params, const QString &database)
    {
        QString host = params.server.trimmed();
        int port = 5432;
        const int colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon > 0) {
            bool ok = false;
            const int p = host.mid(colon + 1).toInt(&ok);
            if (ok) {
                port = p;
                host = host.left(colon);
            }
        }
        db.setHostName(host);
        db.setPort(port);
        db.setUserName(params.user);
        db.setPassword(params.password);
        db.setDatabaseName(database);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qMax(1, params.connectTimeoutSec)));
    }

    static void createServerDatabase(const ConnectParams &params)
    {
        const QString name = QStringLiteral("tavro_admin_%1").arg(quintptr(&params));
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            configure(admin, params, QStringLiteral("postgres"));
            if (admin.open()) {
                QSqlQuery q(admin);
                // A concurrent creator may win; the reopen that follows tells.
                q.exec(QStringLiteral("CREATE DATABASE ") + params.pgDatabase + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
                admin.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    static QString sessionTag(const QString &name) { return QStringLiteral("tavro:") + name.toLower(); }

    static bool schemaExists(Connection &conn, const QString &schema)
    {
        QSqlQuery q = conn.run(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname=?"), Params{schema});
        return nextRow(q);
    }

    static QString currentSchema(Connection &conn)
    {
        const QString db = conn.currentDatabase();
        return db.isEmpty() ? QStringLiteral("public") : db.toLower();
    }
};

} // namespace

std::unique_ptr<SqlDriver> makePostgresDriver()
{
    return std::make_unique<PostgresDriver>();
}

} // namespace tavro
