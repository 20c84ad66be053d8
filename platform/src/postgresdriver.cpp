#include "tavro/platform/connection.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/packedrow.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <QDate>
#include <QSet>
#include <QSqlQuery>
#include <QSqlResult>
#include <QTimeZone>
#include <libpq-fe.h>
#include <limits>

namespace tavro {

namespace {

// A text array's literal: every element quoted, so that no text reads as NULL or splits.
QString arrayLiteral(const QStringList &values)
{
    QString out;
    out.reserve(values.size() * 12 + 2);
    out += QLatin1Char('{');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += QLatin1Char('"');
        for (const QChar ch : values.at(i)) {
            if (ch == QLatin1Char('"') || ch == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += ch;
        }
        out += QLatin1Char('"');
    }
    out += QLatin1Char('}');
    return out;
}

// The server functions a person's query may not call: session-level locks outlive the read's
// roll-back and hold up every other workstation; signals reach other sessions; the others run a
// text of their own, out of sight of this check.
bool forbiddenInGuardedRead(const QString &name)
{
    static const char *const prefixes[] = {"pg_advisory", "pg_try_advisory", "dblink"};
    static const char *const names[] = {"pg_terminate_backend", "pg_cancel_backend", "pg_signal_backend", "pg_reload_conf",
                                        "pg_rotate_logfile", "pg_promote", "pg_log_backend_memory_contexts", "query_to_xml",
                                        "query_to_xmlschema", "query_to_xml_and_xmlschema", "cursor_to_xml", "cursor_to_xmlschema",
                                        "ts_stat"};
    for (const char *p : prefixes)
        if (name.startsWith(QLatin1String(p)))
            return true;
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// The first function a query calls that forbiddenInGuardedRead names, empty when none: every
// name followed by "(" outside literals and comments, quoted or not, with or without its schema.
QString forbiddenCall(const QString &sql)
{
    const qsizetype n = sql.size();
    QString last;  // the name just read, waiting to see whether "(" follows
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (sql.mid(i, 2) == QLatin1String("/*")) {
            // comments nest on this server
            int depth = 0;
            while (i < n) {
                if (sql.mid(i, 2) == QLatin1String("/*")) {
                    ++depth;
                    i += 2;
                } else if (sql.mid(i, 2) == QLatin1String("*/")) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            continue;
        }
        if (c == QLatin1Char('\'')) {
            // a literal, with doubled quotes (an E'' literal's backslashes escape too)
            const bool escapes = i > 0 && (sql.at(i - 1) == QLatin1Char('E') || sql.at(i - 1) == QLatin1Char('e'));
            ++i;
            while (i < n) {
                if (escapes && sql.at(i) == QLatin1Char('\\')) {
                    i += 2;
                } else if (sql.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && sql.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    ++i;
                }
            }
            last.clear();
            continue;
        }
        if (c == QLatin1Char('$')) {
            // a dollar-quoted literal: $tag$ ... $tag$
            qsizetype j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            if (j < n && sql.at(j) == QLatin1Char('$')) {
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype end = sql.indexOf(tag, j + 1);
                i = end < 0 ? n : end + tag.size();
                last.clear();
                continue;
            }
            i = j;
            last.clear();
            continue;
        }
        if (c == QLatin1Char('"')) {
            QString name;
            ++i;
            while (i < n) {
                if (sql.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && sql.at(i + 1) == QLatin1Char('"')) {
                        name += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += sql.at(i++);
            }
            last = name.toLower();
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') || sql.at(j) == QLatin1Char('$')))
                ++j;
            last = sql.mid(i, j - i).toLower();
            i = j;
            continue;
        }
        if (c == QLatin1Char('(') && forbiddenInGuardedRead(last))
            return last;
        // a schema's dot keeps the name that follows it as the one called
        last.clear();
        ++i;
    }
    return {};
}

// Functions the portable dialect relies on, created once per server database under a lock.
// Bump the version when the list changes.
const int kFunctionsVersion = 2;
const char *const kFunctionsSql = R"SQL(
CREATE SCHEMA IF NOT EXISTS msdb;
CREATE OR REPLACE FUNCTION public.getdate() RETURNS timestamp LANGUAGE sql VOLATILE AS $$ SELECT date_trunc('second', clock_timestamp())::timestamp $$;
CREATE OR REPLACE FUNCTION public.daydiff(a timestamp, b timestamp) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT (b::date - a::date) $$;
CREATE OR REPLACE FUNCTION public.isnumeric(v text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN v ~ '^\s*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?\s*$' THEN 1 ELSE 0 END $$;
CREATE OR REPLACE FUNCTION public.isnumeric(v double precision) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN v IS NULL THEN 0 ELSE 1 END $$;
CREATE OR REPLACE FUNCTION public.round(v double precision, n integer) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$ SELECT round(v::numeric, n)::double precision $$;
DO $$ BEGIN
  -- Pinyin order for Chinese texts: ICU's Chinese collation; a server built without ICU falls
  -- back to the system's zh_CN locale, else to plain order, so the SQL runs everywhere.
  IF NOT EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'pinyin' AND collnamespace = 'public'::regnamespace) THEN
    BEGIN
      CREATE COLLATION public.pinyin (provider = icu, locale = 'zh-u-co-pinyin');
    EXCEPTION WHEN OTHERS THEN
      BEGIN
        CREATE COLLATION public.pinyin (provider = libc, locale = 'zh_CN.utf8');
      EXCEPTION WHEN OTHERS THEN
        CREATE COLLATION public.pinyin FROM "C";
      END;
    END;
  END IF;
END $$;
CREATE OR REPLACE FUNCTION public.tavro_functions_version() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT %1 $$;
)SQL";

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

    void open(Connection &conn, QSqlDatabase &db, const ConnectParams &params) override
    {
        sql::requireIdentifier(params.pgDatabase);
        // A session handed over by the connection's session source is open already.
        if (!db.isOpen()) {
            configure(db, params, params.pgDatabase);
            if (!db.open()) {
                const QString err = db.lastError().text();
                if (!err.contains(QLatin1String("does not exist")))
                    throw DbError(QStringLiteral("无法连接到服务器%1！").arg(params.server), DbError::Kind::Connection, err);
                createServerDatabase(params);
                if (!db.open())
                    throw DbError(QStringLiteral("无法连接到服务器%1！").arg(params.server), DbError::Kind::Connection, db.lastError().text());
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
        if (!tz.isEmpty()) {
            q.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"));
            q.addBindValue(tz);
            q.exec();
        }
        Q_UNUSED(conn);
    }

    void registerFunctions(Connection &conn) override
    {
        QSqlQuery probe(conn.db());
        if (probe.exec(QStringLiteral("SELECT public.tavro_functions_version()")) && probe.next() && probe.value(0).toInt() >= kFunctionsVersion
            && schemaExists(conn, QStringLiteral("msdb")))
            return;
        // Several processes may start at once: serialise the creation.
        conn.run(QStringLiteral("SELECT pg_advisory_lock(74370001)"), Params{});
        try {
            conn.execBatch(QString::fromUtf8(kFunctionsSql).arg(kFunctionsVersion));
        } catch (...) {
            conn.run(QStringLiteral("SELECT pg_advisory_unlock(74370001)"), Params{});
            throw;
        }
        conn.run(QStringLiteral("SELECT pg_advisory_unlock(74370001)"), Params{});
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

    void useDatabase(Connection &conn, const QString &name) override
    {
        if (name.isEmpty()) {
            conn.run(QStringLiteral("SELECT set_config('search_path', 'public', false), set_config('application_name', 'tavro', false)"), Params{});
            return;
        }
        if (!schemaExists(conn, name.toLower()))
            throw DbError(QStringLiteral("帐套数据库“%1”不存在！").arg(name), DbError::Kind::Connection);
        // The application name tells other sessions which account set this one works in.
        conn.run(QStringLiteral("SELECT set_config('search_path', ?, false), set_config('application_name', ?, false)"),
                 Params{name.toLower() + QStringLiteral(", public"), sessionTag(name)});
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
        conn.exec(QStringLiteral("DROP SCHEMA ") + name.toLower() + QStringLiteral(" CASCADE"));
    }

    QStringList databaseNames(Connection &conn) override
    {
        QSqlQuery q = conn.run(QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname NOT LIKE 'pg!_%' ESCAPE '!' "
                                              "AND nspname NOT IN ('information_schema','public','msdb') ORDER BY nspname"),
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
                                              "WHERE n.nspname=? AND c.relkind IN ('r', 'p') AND (pg_has_role(c.relowner, 'USAGE') "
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
        if (replacing)
            conn.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(old));
        t.commit();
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

    void lockKeyDraw(Connection &conn, const QString &table) override
    {
        QString name = table.toLower();
        if (!name.contains(QLatin1Char('.')))
            name = currentSchema(conn) + QLatin1Char('.') + name;
        conn.run(QStringLiteral("SELECT pg_advisory_xact_lock(74370002, hashtext(?))"), Params{name});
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
                    kinds[size_t(i)] = kindOf(PQftype(res, i));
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
                    w.null(metaTypeOf(k));
                    continue;
                }
                const char *v = PQgetvalue(res, row, i);
                const int len = PQgetlength(res, row, i);
                switch (k) {
                case Kind::Bool:
                    w.boolean(v[0] == 't');
                    break;
                case Kind::Int:
                    w.int32(QByteArrayView(v, len).toInt());
                    break;
                case Kind::Int64:
                    // The Qt driver gives big integers as unsigned unless negative.
                    if (v[0] == '-')
                        w.int64(QByteArrayView(v, len).toLongLong());
                    else
                        w.uint64(QByteArrayView(v, len).toULongLong());
                    break;
                case Kind::Double:
                    writeDouble(w, QByteArrayView(v, len));
                    break;
                case Kind::Text:
                    w.utf8(v, len);
                    break;
                case Kind::Date:
                    w.variant(QVariant(QDate::fromString(QString::fromLatin1(v, len), Qt::ISODate)));
                    break;
                case Kind::Other:
                    break;
                }
            }
            return true;
        };
    }

    // The read runs in a read-only transaction of its own under a statement time limit; the
    // statement is prepared by the caller, so the server takes only one.
    void beginGuardedRead(Connection &conn, const QString &sql, int timeoutMs) override
    {
        if (const QString f = forbiddenCall(sql); !f.isEmpty())
            throw DbError(QStringLiteral("查询不能调用函数%1！").arg(f), DbError::Kind::Refused, sql);
        QSqlQuery q(conn.db());
        // What the session holds before the read, so that afterwards only what the read took
        // is let go.
        m_heldBeforeRead = heldAdvisoryLocks(q);
        if (!q.exec(QStringLiteral("BEGIN READ ONLY")))
            conn.raise(q.lastError(), sql);
        if (!q.exec(QStringLiteral("SET LOCAL statement_timeout = %1").arg(qMax(1, timeoutMs)))) {
            const QSqlError err = q.lastError();
            q.exec(QStringLiteral("ROLLBACK"));
            conn.raise(err, sql);
        }
    }

    void endGuardedRead(Connection &conn) override
    {
        QSqlQuery q(conn.db());
        q.exec(QStringLiteral("ROLLBACK"));
        // A session-level lock survives the roll-back: whatever the read took is released
        // before the connection serves anything else.
        for (const QString &lock : heldAdvisoryLocks(q)) {
            if (m_heldBeforeRead.contains(lock))
                continue;
            const QStringList part = lock.split(QLatin1Char(' '));
            const QString unlock = part.value(3) == QLatin1String("ShareLock") ? QStringLiteral("pg_advisory_unlock_shared")
                                                                                : QStringLiteral("pg_advisory_unlock");
            // One bigint key is split over classid (high half) and objid; two integer keys are
            // kept there as unsigned numbers.
            const qint64 hi = part.value(0).toLongLong(), lo = part.value(1).toLongLong();
            const auto signed32 = [](qint64 v) { return QString::number(qint32(quint32(v))); };
            const QString call = part.value(2) == QLatin1String("1")
                ? QStringLiteral("SELECT %1(CAST(%2 AS BIGINT))").arg(unlock, QString::number(qint64((quint64(hi) << 32) | quint64(lo))))
                : QStringLiteral("SELECT %1(%2, %3)").arg(unlock, signed32(hi), signed32(lo));
            // A lock taken more than once is held until released as often.
            for (int guard = 0; guard < 1000 && q.exec(call) && q.next() && q.value(0).toBool(); ++guard) {
            }
        }
        m_heldBeforeRead.clear();
    }

    // query_canceled: the statement time limit.
    bool guardTimedOut(const QSqlError &err) const override { return err.nativeErrorCode() == QLatin1String("57014"); }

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
        return err.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0"))
            || err.databaseText().contains(QLatin1String("server closed the connection"))
            || err.driverText().contains(QLatin1String("connection"), Qt::CaseInsensitive);
    }

private:
    // The session's advisory locks as "classid objid objsubid mode".
    static QSet<QString> heldAdvisoryLocks(QSqlQuery &q)
    {
        QSet<QString> out;
        if (!q.exec(QStringLiteral("SELECT classid, objid, objsubid, mode FROM pg_locks WHERE locktype='advisory' AND pid=pg_backend_pid() AND granted")))
            return out;
        while (q.next())
            out.insert(QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()));
        return out;
    }

    QSet<QString> m_heldBeforeRead;

    enum class Kind { Bool, Int, Int64, Double, Text, Date, Other };

    // Column kinds by type oid, as the Qt driver maps them; anything else is read through it.
    static Kind kindOf(Oid type)
    {
        switch (type) {
        case 16: return Kind::Bool;                               // bool
        case 21: case 23: return Kind::Int;                       // int2, int4
        case 20: return Kind::Int64;                              // int8
        case 700: case 701: case 1700: return Kind::Double;       // float4, float8, numeric
        case 25: case 1042: case 1043: case 19: return Kind::Text; // text, bpchar, varchar, name
        case 1082: return Kind::Date;                             // date
        default: return Kind::Other;
        }
    }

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

    static QMetaType metaTypeOf(Kind k)
    {
        switch (k) {
        case Kind::Bool: return QMetaType::fromType<bool>();
        case Kind::Int: return QMetaType::fromType<int>();
        case Kind::Int64: return QMetaType::fromType<qlonglong>();
        case Kind::Double: return QMetaType::fromType<double>();
        case Kind::Text: return QMetaType::fromType<QString>();
        case Kind::Date: return QMetaType::fromType<QDate>();
        case Kind::Other: break;
        }
        return QMetaType();
    }

    // As the Qt driver reads a floating or numeric value: a text that is no number is no value.
    static void writeDouble(PackedRowWriter &w, QByteArrayView text)
    {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (ok)
            w.real(d);
        else if (text.compare("NaN", Qt::CaseInsensitive) == 0)
            w.real(std::numeric_limits<double>::quiet_NaN());
        else if (text.compare("Infinity", Qt::CaseInsensitive) == 0)
            w.real(std::numeric_limits<double>::infinity());
        else if (text.compare("-Infinity", Qt::CaseInsensitive) == 0)
            w.real(-std::numeric_limits<double>::infinity());
        else
            w.variant(QVariant());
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
