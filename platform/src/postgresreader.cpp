#include "postgresreader.h"

#include "pgconnect.h"

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/packedrow.h"
#include "tavro/platform/secretcolumns.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <QTime>
#include <QTimeZone>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <limits>
#include <poll.h>
#include <utility>
#include <vector>

namespace tavro {

namespace pgvalue {

Kind kindOf(Oid type)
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

QMetaType metaTypeOf(Kind k)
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

void writeDouble(PackedRowWriter &w, QByteArrayView text)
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

void write(PackedRowWriter &w, Kind k, const char *v, int len)
{
    switch (k) {
    case Kind::Bool: w.boolean(v[0] == 't'); break;
    case Kind::Int: w.int32(QByteArrayView(v, len).toInt()); break;
    case Kind::Int64:
        // The Qt driver gives big integers as unsigned unless negative.
        if (v[0] == '-')
            w.int64(QByteArrayView(v, len).toLongLong());
        else
            w.uint64(QByteArrayView(v, len).toULongLong());
        break;
    case Kind::Double: writeDouble(w, QByteArrayView(v, len)); break;
    case Kind::Text: w.utf8(v, len); break;
    case Kind::Date: w.variant(QVariant(QDate::fromString(QString::fromLatin1(v, len), Qt::ISODate))); break;
    case Kind::Other: break;
    }
}

} // namespace pgvalue

namespace pgconnect {

namespace {

// A message of the server as libpq words it verbosely: the severity, two blanks, the SQLSTATE.
const QRegularExpression &sqlState()
{
    static const QRegularExpression re(QStringLiteral(":  ([0-9A-Z]{5}): "));
    return re;
}

} // namespace

bool passwordRefused(const QString &verboseMessage)
{
    // invalid_password; a message per address tried, any of them
    for (auto it = sqlState().globalMatch(verboseMessage); it.hasNext();)
        if (it.next().captured(1) == QLatin1String("28P01"))
            return true;
    return false;
}

QString shownText(const QString &verboseMessage)
{
    // "LOCATION:  auth_failed, auth.c:334", its label in the workstation's language
    static const QRegularExpression location(QStringLiteral("\\s\\w+, [\\w./-]+\\.c:\\d+\\s*$"));
    QStringList lines = verboseMessage.trimmed().split(QLatin1Char('\n'));
    lines.removeIf([](const QString &l) { return location.match(l).hasMatch(); });
    return lines.join(QLatin1Char('\n'));
}

} // namespace pgconnect

namespace {

using pgvalue::Kind;

// The operators' secrets, out of the reader's reach, as an SQL list of "table.column" texts.
QString passwordColumnList()
{
    QStringList out;
    for (const QString &c : secretColumns())
        out << QLatin1Char('\'') + c + QLatin1Char('\'');
    return out.join(QStringLiteral(", "));
}

PGconn *mainConnection(Connection &conn)
{
    const QVariant h = conn.db().driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(h.constData());
}

QString currentSchema(Connection &conn)
{
    const QString db = conn.currentDatabase();
    return db.isEmpty() ? QStringLiteral("public") : db.toLower();
}

// Types the Qt driver reads as something other than text, beyond pgvalue's kinds.
QMetaType otherMetaType(Oid type)
{
    switch (type) {
    case 1114: case 1184: return QMetaType::fromType<QDateTime>();  // timestamp, timestamptz
    case 1083: case 1266: return QMetaType::fromType<QTime>();      // time, timetz
    case 17: return QMetaType::fromType<QByteArray>();              // bytea
    default: return QMetaType::fromType<QString>();
    }
}

QVariant otherValue(Oid type, const char *v, int len)
{
    switch (type) {
    case 1114: case 1184: {
        // "+08" offsets as ISO's "+08:00"
        QString text = QString::fromLatin1(v, len);
        if (text.size() < 10)
            return QVariant(QDateTime());
        const QChar sign = text.at(text.size() - 3);
        if (sign == QLatin1Char('+') || sign == QLatin1Char('-'))
            text += QStringLiteral(":00");
        return QVariant(QDateTime::fromString(text, Qt::ISODate).toLocalTime());
    }
    case 1083: case 1266:
        return QVariant(QTime::fromString(QString::fromLatin1(v, len).left(12), Qt::ISODate));
    case 17: {
        size_t n = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &n);
        const QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(n));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(v, len));
    }
}

// The rows of a result read row by row (single-row mode), typed as the Qt driver types them:
// first is the first row's result, next gives each following one; *last gets the result that
// ends them (all rows, or an error met part-way, whose rows are then no result), null when next
// gave none or the rows grew past *bytesLeft (then below zero).
Dataset datasetOf(const std::function<PGresult *()> &next, PGresult *first, PGresult **last, qint64 *bytesLeft)
{
    const int columns = PQnfields(first);
    QStringList names;
    QList<QMetaType> types;
    std::vector<Kind> kinds;
    std::vector<Oid> oids;
    for (int i = 0; i < columns; ++i) {
        names << QString::fromUtf8(PQfname(first, i));
        oids.push_back(PQftype(first, i));
        kinds.push_back(pgvalue::kindOf(oids.back()));
        types << (kinds.back() == Kind::Other ? otherMetaType(oids.back()) : pgvalue::metaTypeOf(kinds.back()));
    }
    PGresult *res = first;
    Dataset rows = Dataset::fromRows(names, types, [&](PackedRowWriter &w) {
        if (!res || PQresultStatus(res) != PGRES_SINGLE_TUPLE)
            return false;
        // counted before the row is kept
        qint64 size = 16;
        for (int i = 0; i < columns; ++i)
            size += 8 + PQgetlength(res, 0, i);
        *bytesLeft -= size;
        if (*bytesLeft < 0) {
            PQclear(res);
            res = nullptr;
            return false;
        }
        for (int i = 0; i < columns; ++i) {
            const Kind k = kinds[size_t(i)];
            if (PQgetisnull(res, 0, i)) {
                w.null(types.at(i));
                continue;
            }
            const char *v = PQgetvalue(res, 0, i);
            const int len = PQgetlength(res, 0, i);
            if (k == Kind::Other)
                w.variant(otherValue(oids[size_t(i)], v, len));
            else
                pgvalue::write(w, k, v, len);
        }
        PQclear(res);
        res = next();
        return true;
    });
    *last = res;
    return rows;
}

QSqlError errorOf(const PGresult *res, const QString &fallback)
{
    QString text = res ? QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (text.isEmpty())
        text = fallback;
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    return QSqlError(QString(), text, QSqlError::StatementError, state ? QString::fromLatin1(state) : QString());
}

// What the size bound raises on the server, in the value that fails to read as a number: the
// value is quoted in the message whatever its language.
const QString kRowOverLimit = QStringLiteral("tavro-row-over-limit");


// The read as a sub-query whose every row the server measures before it sends it: a row larger
// than the whole result may be fails there, never held here. The measure is the row as stored
// (once for a row of usual size); a row stored in over a 256th of the limit (as far as a
// compressed value expands) and at most 4 MB is measured as text too, as it is sent: the text of
// every row would cost the server its output twice, and of a larger one time it would not look
// for a cancel in. What stays unseen (a number's digits, an array of nulls, a larger compressed
// row) the workstation counts as it arrives (bytesReceived). OFFSET 0 keeps the text's own
// columns from being worked out twice. The limit goes through the guard's schema, so that no read
// runs while its bounded functions are missing.
// What a session's prepared statements are kept by: the result's limit and the text.
QString statementKey(const QString &text, qint64 limitBytes)
{
    return QString::number(limitBytes) + QLatin1Char('\n') + text;
}

QString rowBounded(const QString &text, qint64 limitBytes, int recordShift = 0)
{
    // A row with records in it is written out in a loop that looks for no cancel, each level
    // of records doubling its quotes: a row whose text could pass the limit is refused unsent.
    const QString records = recordShift > 0 ? QStringLiteral("(pg_catalog.pg_column_size(q.*)::bigint << %1) > %2 OR ").arg(recordShift).arg(limitBytes)
                                            : QString();
    return sql::enclose(QStringLiteral("SELECT q.* FROM (SELECT * FROM (\n"), text, QStringLiteral(") i OFFSET 0) q WHERE CAST(CASE WHEN %4pg_catalog.pg_column_size(q.*) > tavro_guard.row_limit(%2) "
                         "AND (pg_catalog.pg_column_size(q.*) > %1 OR (pg_catalog.pg_column_size(q.*) <= 4194304 "
                         "AND pg_catalog.octet_length(CAST(q.* AS text)) > %1)) THEN '%3' END AS integer) IS NULL")
              .arg(QString::number(limitBytes), QString::number(limitBytes / 256), kRowOverLimit, records),
        sql::Dialect::PostgreSQL);
}

// Whether a described column holds records: anonymous ones, their arrays, or a type of the set
// (a table's rows, an array of them).
bool holdsRecords(const PGresult *description)
{
    for (int i = 0; i < PQnfields(description); ++i) {
        const Oid type = PQftype(description, i);
        if (type == 2249 || type == 2287 || type >= 16384)
            return true;
    }
    return false;
}

// The text as a sub-query and nothing more: what a read runs when its columns' types bound a row.
// The guard's schema is named through row_limit, a term folded away when the read is planned: the
// server compiles a prepared read again when its functions are made anew (an upgrade replaces
// them all, row_limit among them, so that a function the guard gains is found), and without them
// the read fails rather than find the engine's own.
QByteArray narrowed(const QString &text)
{
    return sql::enclose(QStringLiteral("SELECT * FROM (\n"), text, QStringLiteral(") i WHERE tavro_guard.row_limit(0) IS NOT NULL"),
                        sql::Dialect::PostgreSQL)
        .toUtf8();
}

// The most a row of the described columns can take as the workstation counts it (a value's text
// and 8 bytes, 16 a row), or -1 where a column's type does not bound its text. Bounded are only a
// length the server holds every value of the column to (char(n), varchar(n): n characters of at
// most 4 bytes; numeric(p, s)) and types of a fixed width whose text is short.
qint64 rowBytesBound(const PGresult *description)
{
    qint64 total = 16;
    for (int i = 0; i < PQnfields(description); ++i) {
        const int mod = PQfmod(description, i);
        qint64 bound = -1;
        switch (PQftype(description, i)) {
        case 1042: case 1043:  // bpchar, varchar
            if (mod > 4)
                bound = qint64(mod - 4) * 4;
            break;
        case 1700:  // numeric: its digits and a scale of up to a thousand places either way
            if (mod >= 4)
                bound = qint64(((mod - 4) >> 16) & 0xffff) + 1003;
            break;
        // bool, "char", int8, int2, int4, oid, float4, float8, date, time, timestamp, timestamptz,
        // interval, timetz, uuid
        case 16: case 18: case 20: case 21: case 23: case 26: case 700: case 701:
        case 1082: case 1083: case 1114: case 1184: case 1186: case 1266: case 2950:
            bound = 128;
            break;
        default:
            break;
        }
        if (bound < 0)
            return -1;
        total += 8 + bound;
    }
    return total;
}

// A read given up at its deadline, as the server words its own time limit.
QSqlError lateAnswerError()
{
    return QSqlError(QStringLiteral("no answer within the time limit"), QStringLiteral("canceling statement due to statement timeout"),
                     QSqlError::StatementError, QStringLiteral("57014"));
}

// What the session's socket has received since it was opened; -1 where the kernel does not say
// (not a TCP connection).
qint64 bytesReceived(PGconn *pg)
{
    tcp_info info{};
    socklen_t len = sizeof info;
    if (getsockopt(PQsocket(pg), IPPROTO_TCP, TCP_INFO, &info, &len) != 0 || len < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return -1;
    return qint64(info.tcpi_bytes_received);
}

// The guard's schema or its limit is missing (dropped since the connection made them).
bool guardSchemaMissing(const QSqlError &err)
{
    const QString code = err.nativeErrorCode();
    return (code == QLatin1String("3F000") || code == QLatin1String("42883")) && err.databaseText().contains(QLatin1String("tavro_guard"));
}

// A password of 256 random bits.
QString newSecret()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()), reinterpret_cast<quint32 *>(bytes.data() + bytes.size()));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

const QString PgReader::kKeyTable = QStringLiteral("tavro_reader_key");

struct PgReader::Identity {
    QString schema;      // as the server stores it
    QString nsp;         // quoted
    QString role;
    QString login;       // quoted
    bool keyTable = false;
    bool exists = false;
    bool plain = false;      // may log in, no power beyond that
    bool member = false;     // belongs to a role, or a role to it
    bool elsewhere = false;  // named by any object but the set's schema, its relations and the database
    bool uses = false;       // USAGE on the set's schema
    bool writes = false;     // any right on the set's relations beyond reading
    bool secrets = false;    // reads a password column or the key table
    QString secret;
};

PgReader::~PgReader()
{
    close();
}

void PgReader::close()
{
    if (m_pg)
        PQfinish(m_pg);
    m_pg = nullptr;
    m_schema.clear();
    // the session's prepared statements went with it
    m_prepared.clear();
    m_unused.clear();
    m_statementCount = 0;
}

QString PgReader::roleOf(Connection &conn, const QString &schema)
{
    return conn.scalar(QStringLiteral("SELECT 'tavro_reader_' || d.oid || '_' || n.oid FROM pg_database d, pg_namespace n "
                                      "WHERE d.datname=current_database() AND n.nspname=?"),
                       Params{schema.toLower()})
        .toString();
}

void PgReader::dropRole(Connection &conn, const QString &role)
{
    if (role.isEmpty())
        return;
    // A login that may not drop roles leaves it: without its set it may read nothing of this database.
    try {
        conn.guarded([&] { conn.exec(QStringLiteral("DROP ROLE IF EXISTS ") + sql::requireIdentifier(role)); });
    } catch (const DbError &) {
    }
}

PgReader::Identity PgReader::identity(Connection &conn)
{
    Identity id;
    id.schema = currentSchema(conn);
    // The role named for this database and set, and whatever reaches past them.
    QSqlQuery q = conn.run(QStringLiteral(
        "SELECT quote_ident(n.nspname), 'tavro_reader_' || d.oid || '_' || n.oid, quote_ident(session_user), "
        "to_regclass(quote_ident(n.nspname) || '.%1') IS NOT NULL, r.oid IS NOT NULL, "
        "COALESCE(r.rolcanlogin AND NOT (r.rolsuper OR r.rolcreaterole OR r.rolcreatedb OR r.rolreplication OR r.rolbypassrls), false), "
        // A member may become or act as the reader; from version 16 the login that made it holds it
        // with neither right, only to administer it.
        "EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member=r.oid OR (m.roleid=r.oid "
        "  AND (COALESCE((to_jsonb(m)->>'set_option')::boolean, true) OR COALESCE((to_jsonb(m)->>'inherit_option')::boolean, true)))), "
        "EXISTS (SELECT 1 FROM pg_shdepend s WHERE s.refclassid='pg_authid'::regclass AND s.refobjid=r.oid "
        "  AND NOT (s.dbid=d.oid AND ((s.classid='pg_namespace'::regclass AND s.objid=n.oid) "
        "    OR (s.classid='pg_class'::regclass AND s.objid IN (SELECT c.oid FROM pg_class c WHERE c.relnamespace=n.oid)) "
        "    OR (s.classid='pg_default_acl'::regclass AND s.objid IN (SELECT a.oid FROM pg_default_acl a WHERE a.defaclnamespace=n.oid)))) "
        "  AND NOT (s.dbid=0 AND s.classid='pg_database'::regclass AND s.objid=d.oid)), "
        "COALESCE(has_schema_privilege(r.oid, n.oid, 'USAGE'), false), "
        "EXISTS (SELECT 1 FROM pg_class c WHERE c.relnamespace=n.oid AND (c.relkind IN ('r', 'v', 'm', 'p', 'f') "
        "  AND has_table_privilege(r.oid, c.oid, 'INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') "
        "  OR c.relkind='S' AND has_sequence_privilege(r.oid, c.oid, 'USAGE, UPDATE'))), "
        "EXISTS (SELECT 1 FROM pg_class c JOIN pg_attribute a ON a.attrelid=c.oid WHERE c.relnamespace=n.oid AND a.attnum>0 "
        "  AND NOT a.attisdropped AND (lower(c.relname) || '.' || lower(a.attname) IN (%2) OR c.relname='%1') "
        "  AND has_column_privilege(r.oid, c.oid, a.attnum, 'SELECT')) "
        "FROM pg_database d CROSS JOIN pg_namespace n LEFT JOIN pg_roles r ON r.rolname='tavro_reader_' || d.oid || '_' || n.oid "
        "WHERE d.datname=current_database() AND n.nspname=?")
                               .arg(kKeyTable, passwordColumnList()),
                           Params{id.schema});
    if (!nextRow(q))
        throw DbError(QStringLiteral("帐套数据库“%1”不存在！").arg(id.schema), DbError::Kind::Connection);
    id.nsp = q.value(0).toString();
    id.role = q.value(1).toString();
    id.login = q.value(2).toString();
    id.keyTable = q.value(3).toBool();
    id.exists = q.value(4).toBool();
    id.plain = q.value(5).toBool();
    id.member = q.value(6).toBool();
    id.elsewhere = q.value(7).toBool();
    id.uses = q.value(8).toBool();
    id.writes = q.value(9).toBool();
    id.secrets = q.value(10).toBool();
    if (id.keyTable) {
        QSqlQuery k = conn.run(QStringLiteral("SELECT Secret FROM %1.%2 WHERE RoleName=?").arg(id.nsp, kKeyTable), Params{id.role});
        if (nextRow(k))
            id.secret = k.value(0).toString();
    }
    return id;
}

QString PgReader::prepare(Connection &conn, bool newPassword)
{
    close();
    if (currentSchema(conn) == QLatin1String("public"))
        return {};
    PGconn *pg = mainConnection(conn);
    if (!pg)
        throw DbError(QStringLiteral("无法取得数据库句柄！"), DbError::Kind::Connection);
    // Two workstations may come here at once: the second may fail to make the key table the first
    // just made, and tries again.
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(conn.db());
        const auto exec = [&](const QString &s) {
            if (!q.exec(s))
                conn.raise(q.lastError(), s);
        };
        // What this login may not do is left to the administrator.
        const auto attempted = [&](const QString &s) {
            exec(QStringLiteral("SAVEPOINT tavro_reader"));
            const bool ok = q.exec(s);
            exec(ok ? QStringLiteral("RELEASE SAVEPOINT tavro_reader") : QStringLiteral("ROLLBACK TO SAVEPOINT tavro_reader"));
            return ok;
        };
        exec(QStringLiteral("BEGIN"));
        try {
            Identity id = identity(conn);
            const QString key = id.nsp + QLatin1Char('.') + kKeyTable;
            exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (RoleName VARCHAR(63) NOT NULL PRIMARY KEY, Secret VARCHAR(100) NOT NULL)").arg(key));
            // The lock is the key table's: out of the reader's reach, which may not even read it.
            exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(key));
            id = identity(conn);
            QStringList admin;
            QString secret = id.secret;
            if (secret.isEmpty() || newPassword)
                secret = newSecret();
            // The server is given the password's verifier only, never the password itself.
            const auto verifierOf = [&](const QString &password) {
                char *verifier = PQencryptPasswordConn(pg, password.toUtf8().constData(), id.role.toUtf8().constData(), "scram-sha-256");
                if (!verifier)
                    throw DbError(QStringLiteral("无法生成只读角色的密码！"), DbError::Kind::General, QString::fromUtf8(PQerrorMessage(pg)));
                const QString quoted = sql::quote(QString::fromLatin1(verifier));
                PQfreemem(verifier);
                return quoted;
            };
            bool made = id.exists;
            if (!id.exists) {
                const QString create = QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT NOREPLICATION NOBYPASSRLS "
                                                      "PASSWORD %2")
                                           .arg(id.role, verifierOf(secret));
                if (attempted(create))
                    made = true;
                else
                    admin << create;
            } else if (secret != id.secret && !attempted(QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(id.role, verifierOf(secret)))) {
                // A login that may not give the role a new password keeps the one stored, which
                // the administrator's statement gives it: drawing another at every failed login
                // would leave every statement shown before stale.
                if (!id.secret.isEmpty())
                    secret = id.secret;
                admin << QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(id.role, verifierOf(secret));
            }
            if (secret != id.secret) {
                conn.run(QStringLiteral("DELETE FROM %1").arg(key), Params{});
                conn.run(QStringLiteral("INSERT INTO %1 (RoleName, Secret) VALUES (?, ?)").arg(key), Params{id.role, secret});
            }
            QStringList grants{QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(id.nsp, id.role),
                               QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(id.nsp, id.role),
                               QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(key, id.role)};
            // The password columns' tables: every other column.
            QSqlQuery cols = conn.run(QStringLiteral(
                "SELECT quote_ident(c.relname), string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) "
                "FILTER (WHERE lower(c.relname) || '.' || lower(a.attname) NOT IN (%1)) "
                "FROM pg_class c JOIN pg_attribute a ON a.attrelid=c.oid WHERE c.relnamespace=?::regnamespace AND a.attnum>0 "
                "AND NOT a.attisdropped AND c.relkind IN ('r', 'p') GROUP BY c.relname "
                "HAVING bool_or(lower(c.relname) || '.' || lower(a.attname) IN (%1)) ORDER BY c.relname")
                                          .arg(passwordColumnList()),
                                      Params{id.nsp});
            while (nextRow(cols)) {
                const QString table = id.nsp + QLatin1Char('.') + cols.value(0).toString();
                grants << QStringLiteral("REVOKE SELECT ON %1 FROM %2").arg(table, id.role);
                if (!cols.value(1).toString().isEmpty())
                    grants << QStringLiteral("GRANT SELECT (%1) ON %2 TO %3").arg(cols.value(1).toString(), table, id.role);
            }
            grants << QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA %2 GRANT SELECT ON TABLES TO %3").arg(id.login, id.nsp, id.role);
            for (const QString &g : std::as_const(grants))
                if (!made || !attempted(g))
                    admin << g;
            exec(QStringLiteral("COMMIT"));
            return admin.isEmpty() ? QString() : admin.join(QStringLiteral(";\n")) + QLatin1Char(';');
        } catch (const DbError &) {
            q.exec(QStringLiteral("ROLLBACK"));
            if (attempt > 0)
                throw;
        }
    }
}

void PgReader::refuseMissing(const QString &statements)
{
    QString text = QStringLiteral("服务器上还没有本帐套的只读角色，不能运行自己编写的查询。");
    // The statements are shown once; later refusals only say why.
    if (!statements.isEmpty() && !m_shown) {
        m_shown = true;
        text += QStringLiteral("请管理员在服务器上执行：\n") + statements;
    } else {
        text += QStringLiteral("请管理员建立。");
    }
    throw DbError(text, DbError::Kind::Refused, statements);
}

bool PgReader::openSession(Connection &conn, const Identity &id, const QString &secret, int timeoutMs, QString *failure, bool *passwordRefused)
{
    *passwordRefused = false;
    const ConnectParams &p = conn.params();
    QString host = p.server.trimmed();
    QString port = QStringLiteral("5432");
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        port = host.mid(colon + 1);
        host = host.left(colon);
    }
    const QByteArray values[] = {host.toUtf8(), port.toUtf8(), p.pgDatabase.toUtf8(), id.role.toUtf8(), secret.toUtf8(),
                                 QByteArray::number(qMax(1, p.connectTimeoutSec)), QByteArray("tavro-reader:") + id.schema.toUtf8(),
                                 QByteArray("UTF8")};
    const char *const keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", "application_name", "client_encoding", nullptr};
    const char *vals[9] = {};
    for (int i = 0; i < 8; ++i)
        vals[i] = values[i].constData();
    m_pg = PQconnectStartParams(keys, vals, 0);
    // A refused login leaves no result to ask for its SQLSTATE: the verbose message carries it,
    // whatever language the server's messages are in. Set before the server is reached.
    PQsetErrorVerbosity(m_pg, PQERRORS_VERBOSE);
    // connect_timeout is libpq's blocking connect's own: here the deadline is kept by hand.
    const QDeadlineTimer deadline(qint64(qMax(1, p.connectTimeoutSec)) * 1000);
    bool timedOut = false;
    for (PostgresPollingStatusType st = PGRES_POLLING_WRITING; m_pg && st != PGRES_POLLING_OK && st != PGRES_POLLING_FAILED;) {
        pollfd fd{PQsocket(m_pg), short(st == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const qint64 left = deadline.remainingTime();
        if (left == 0 || fd.fd < 0) {
            timedOut = left == 0;
            break;
        }
        if (::poll(&fd, 1, int(qBound(qint64(1), left, qint64(1000)))) < 0 && errno != EINTR)
            break;
        if (fd.revents != 0 || st == PGRES_POLLING_ACTIVE)
            st = PQconnectPoll(m_pg);
    }
    if (!m_pg || PQstatus(m_pg) != CONNECTION_OK) {
        const QString message = m_pg ? QString::fromUtf8(PQerrorMessage(m_pg)) : QString();
        *failure = timedOut ? QStringLiteral("连接超时（%1秒）").arg(qMax(1, p.connectTimeoutSec)) : pgconnect::shownText(message);
        // a password the server asked for and did not take
        *passwordRefused = m_pg && PQconnectionUsedPassword(m_pg) && pgconnect::passwordRefused(message);
        close();
        return false;
    }
    PQsetErrorVerbosity(m_pg, PQERRORS_DEFAULT);
    // The session's settings, the program's own text; a read sets its own time limit and cap on a
    // value where they differ from these, and is rolled back, so nothing a read sets outlives it.
    const QString tz = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    const QString setup = QStringLiteral("SET client_min_messages TO warning; SET standard_conforming_strings TO on; SET DateStyle TO 'ISO'; "
                                         "SET jit TO off; SET default_transaction_read_only TO on; SET statement_timeout TO %1; "
                                         "SET tavro.value_limit TO %3; SET search_path TO tavro_guard, pg_catalog, %2, public")
                              .arg(qMax(1, timeoutMs))
                              .arg(id.nsp)
                              .arg(kValueLimitChars)
        + (tz.isEmpty() ? QString() : QStringLiteral("; SET TimeZone TO ") + sql::quote(tz));
    PGresult *res = PQexec(m_pg, setup.toUtf8().constData());
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    if (!ok)
        *failure = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    PQclear(res);
    if (!ok || !PQenterPipelineMode(m_pg)) {
        close();
        return false;
    }
    m_schema = id.schema;
    m_sessionTimeoutMs = qMax(1, timeoutMs);
    m_sessionValueLimit = kValueLimitChars;
    return true;
}

void PgReader::connect(Connection &conn, int timeoutMs)
{
    Identity id = identity(conn);
    const auto incomplete = [](const Identity &i) { return !i.exists || i.secret.isEmpty() || !i.uses || i.secrets; };
    // Made or completed here at most once per set and connection (a set older than this program,
    // or one whose administrator has made the role since), never inside the caller's transaction.
    if (incomplete(id) && !conn.inTransaction() && m_preparedSchema != id.schema) {
        m_preparedSchema = id.schema;
        m_statements = prepare(conn, false);
        id = identity(conn);
    }
    if (incomplete(id))
        refuseMissing(m_statements);
    if (!id.plain || id.member || id.elsewhere || id.writes)
        throw DbError(QStringLiteral("只读角色%1另有权限或能进入本帐套以外的数据，不能用来运行自己编写的查询！").arg(id.role), DbError::Kind::Refused);
    QString failure;
    bool refused = false;
    // A busy server ("too many clients", the role's connection limit, a fail-over) is asked again
    // a few times and its answer reported as it is; only the server's refusal of the password
    // itself gets the role a new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            QThread::msleep(200 * attempt);
        if (openSession(conn, id, id.secret, timeoutMs, &failure, &refused))
            return;
        if (refused)
            break;
    }
    if (refused && !conn.inTransaction()) {
        const QString statements = prepare(conn, true);
        if (statements.isEmpty()) {
            id = identity(conn);
            if (openSession(conn, id, id.secret, timeoutMs, &failure, &refused))
                return;
        } else {
            m_statements = statements;
            m_shown = false;
            refuseMissing(statements);
        }
    }
    throw DbError(QStringLiteral("无法以只读角色连接服务器：%1").arg(failure), DbError::Kind::Unavailable, failure);
}

void PgReader::read(Connection &conn, const QString &sql, const QVariantList &params, int timeoutMs, int valueLimit, int recordDepth, Dataset *rows,
                    QSqlError *error)
{
    if (m_pg && m_schema != currentSchema(conn))
        close();
    // Inside the caller's transaction the reader sees what is saved: the rows the caller has locked
    // stay as saved while it holds them, and its own unsaved rows are not read.
    const QString &text = sql;  // its placeholders numbered by the driver
    QElapsedTimer whole;
    whole.start();
    int readMs = timeoutMs;
    bool staleRetried = false;
    // A session that ended while idle (a restarted server, an administrator) is made again once.
    for (int attempt = 0;; ++attempt) {
        if (!m_pg)
            connect(conn, timeoutMs);
        bool answered = false;
        QElapsedTimer took;
        took.start();
        const qint64 limit = SqlDriver::guardLimitBytes();
        m_readDeadline = QDeadlineTimer(qint64(qMax(1, readMs)) + kAnswerGraceMs);
        const QString key = statementKey(text, limit);
        QSqlError err;
        Statement *st = statementFor(text, limit, recordDepth, &err);
        if (!m_pg) {
            // given up at its deadline: not to be run again
            answered = m_lateAnswer;
        } else if (err.isValid()) {
            answered = true;
        } else if (st) {
            const bool wasReady = st->ready;
            err = runRead(QByteArray(), st, params, readMs, valueLimit, limit, rows, &answered);
            if (m_pg && !st->ready)
                forget(key);
            // The server refuses a prepared read whose columns' types have changed since it was
            // prepared (feature_not_supported): prepared again from its new description, in the time left.
            if (m_pg && wasReady && err.nativeErrorCode() == QLatin1String("0A000") && !staleRetried && whole.elapsed() < timeoutMs) {
                forget(key);
                staleRetried = true;
                readMs = int(timeoutMs - whole.elapsed());
                continue;
            }
        } else {
            err = runRead(rowBounded(text, limit).toUtf8(), nullptr, params, readMs, valueLimit, limit, rows, &answered);
        }
        if (!m_pg && !answered && attempt == 0)
            continue;
        // The bounded functions were dropped: made again where the login may, else the read is
        // refused; never run without them.
        if (guardSchemaMissing(err)) {
            if (attempt == 0 && !conn.inTransaction()) {
                try {
                    conn.driver().registerFunctions(conn);
                    continue;
                } catch (const DbError &) {
                }
            }
            *error = QSqlError(err.databaseText(), QStringLiteral("查询的保护函数（tavro_guard）已被删除，不能运行自己编写的查询！请重新登录本程序，或请管理员重建。"),
                               QSqlError::StatementError, QStringLiteral("54000"));
            return;
        }
        // What may not stand as a sub-query (a data-modifying WITH, SELECT ... INTO) is run as it
        // stands, for the server's own answer, in what is left of the time.
        const QString code = err.nativeErrorCode();
        if (m_pg && (code == QLatin1String("0A000") || code == QLatin1String("42601")) && took.elapsed() < readMs)
            err = runRead(text.toUtf8(), nullptr, params, int(readMs - took.elapsed()), valueLimit, limit, rows, &answered);
        if (err.nativeErrorCode() == QLatin1String("22P02") && err.databaseText().contains(kRowOverLimit))
            err = QSqlError(QString(), SqlDriver::resultTooLarge(limit), QSqlError::StatementError, QStringLiteral("54000"));
        // string_data_right_truncation: in a read only the guard's cap on a value raises it
        if (err.nativeErrorCode() == QLatin1String("22001"))
            err = QSqlError(err.databaseText(),
                            QStringLiteral("查询结果的值超过了%1个字符的限制！").arg(valueLimit)
                                + (valueLimit < kValueLimitChars ? QStringLiteral("查询中的运算越多，每个值允许的字符数越少，请简化查询。") : QString()),
                            QSqlError::StatementError, QStringLiteral("54000"));
        // The server says the same when another session cancelled the read (the reader may
        // signal its own role's sessions: another workstation's reads): what happened, not a
        // time limit that did not pass.
        if (err.nativeErrorCode() == QLatin1String("57014") && took.elapsed() < timeoutMs)
            throw DbError(QStringLiteral("查询被另一个连接取消，已停止！请再运行一次。"), DbError::Kind::Cancelled, err.databaseText());
        if (err.isValid())
            *error = err;
        return;
    }
}

PgReader::Statement *PgReader::statementFor(const QString &text, qint64 limitBytes, int recordDepth, QSqlError *error)
{
    const QString key = statementKey(text, limitBytes);
    if (const auto it = m_prepared.find(key); it != m_prepared.end())
        return &*it;
    if (m_prepared.size() >= kMaxStatements) {
        for (const Statement &s : std::as_const(m_prepared))
            if (s.ready)
                m_unused << s.name;
        m_prepared.clear();
    }
    Statement st;
    st.name = nextStatementName();
    // Prepared and described before the read: its types decide the form it runs in, and the
    // server holds the statement to them.
    m_deadline = m_readDeadline;
    m_lateAnswer = false;
    m_overSize = false;
    m_wireFrom = -1;
    const QByteArray narrow = narrowed(text);
    bool healthy = PQsendPrepare(m_pg, st.name.constData(), narrow.constData(), 0, nullptr) == 1 && PQsendDescribePrepared(m_pg, st.name.constData()) == 1
        && PQpipelineSync(m_pg) == 1;
    bool prepared = false;
    QSqlError compileError;
    qint64 bound = -1;
    bool records = false;
    for (int i = 0; i < 2 && healthy; ++i) {
        PGresult *res = nextResult();
        if (!res) {
            healthy = false;
            break;
        }
        if (i == 0) {
            prepared = PQresultStatus(res) == PGRES_COMMAND_OK;
            if (!prepared)
                compileError = errorOf(res, QString::fromUtf8(PQerrorMessage(m_pg)).trimmed());
        } else if (PQresultStatus(res) == PGRES_COMMAND_OK) {
            bound = rowBytesBound(res);
            records = holdsRecords(res);
        }
        PQclear(res);
        if (PGresult *end = nextResult()) {
            PQclear(end);
            healthy = false;
        }
    }
    if (healthy) {
        PGresult *sync = nextResult();
        healthy = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
        PQclear(sync);
    }
    if (!healthy || PQstatus(m_pg) != CONNECTION_OK) {
        *error = m_lateAnswer ? lateAnswerError()
                              : QSqlError(QString::fromUtf8(PQerrorMessage(m_pg)).trimmed(), QStringLiteral("查询的连接已中断，请再运行一次！"),
                                          QSqlError::StatementError, QString());
        close();
        return nullptr;
    }
    // Not a sub-query: read as it stands, for the server's own answer; any other failure (a name
    // unknown, a cancel) is the read's.
    if (!prepared) {
        const QString code = compileError.nativeErrorCode();
        if (code != QLatin1String("0A000") && code != QLatin1String("42601"))
            *error = compileError;
        return nullptr;
    }
    if (bound < 0 || bound > limitBytes) {
        // Rows its types do not bound are measured on the server before each is sent.
        m_unused << st.name;
        st.name = nextStatementName();
        // an array of records adds one more level of quoting to the records' own
        st.text = rowBounded(text, limitBytes, records ? std::max(recordDepth, 2) : 0).toUtf8();
    } else {
        st.ready = true;
    }
    return &*m_prepared.insert(key, st);
}

void PgReader::forget(const QString &key)
{
    const auto it = m_prepared.find(key);
    if (it == m_prepared.end())
        return;
    if (it->ready)
        m_unused << it->name;
    m_prepared.erase(it);
}

PGresult *PgReader::nextResult()
{
    // The server stops the statement at its time limit, but not while it is sending a row, nor
    // can it stop what this side does with rows already sent: past the limit (and a little
    // time for the server's own answer) the session is given up.
    // Rows already here count too: reading them is what takes the time.
    for (;;) {
        const qint64 left = m_deadline.remainingTime();
        if (left == 0) {
            m_lateAnswer = true;
            return nullptr;
        }
        if (!PQisBusy(m_pg))
            break;
        pollfd p{PQsocket(m_pg), POLLIN, 0};
        if (::poll(&p, 1, int(qBound(qint64(1), left, qint64(1000)))) < 0 && errno != EINTR)
            break;
        if (!PQconsumeInput(m_pg))
            break;
        // A row's values may arrive far larger than the server measured them: what has come
        // counts, before the row is whole.
        if (m_wireFrom >= 0 && bytesReceived(m_pg) - m_wireFrom > m_wireAllowance) {
            m_overSize = true;
            return nullptr;
        }
    }
    return PQgetResult(m_pg);
}

QSqlError PgReader::runRead(const QByteArray &statement, Statement *prepared, const QVariantList &params, int timeoutMs, int valueLimit, qint64 limitBytes,
                            Dataset *rows, bool *answered)
{
    m_deadline = qMin(QDeadlineTimer(qint64(qMax(1, timeoutMs)) + kAnswerGraceMs), m_readDeadline);
    m_lateAnswer = false;
    m_overSize = false;
    // the rows' values and what the protocol adds to them
    m_wireFrom = bytesReceived(m_pg);
    m_wireAllowance = limitBytes + (qint64(1) << 20);
    const auto send = [this](const QByteArray &s) { return PQsendQueryParams(m_pg, s.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1; };
    // One round trip: the read in a read-only transaction of its own with its time limit and its cap
    // on a value's size, then the roll-back and the release of any lock of the session the read took.
    // The session's own limit and cap serve while they are the read's (what a read sets is rolled
    // back with it): a statement less for the server to compile and run on a read for each.
    const bool ownLimit = qMax(1, timeoutMs) != m_sessionTimeoutMs;
    const bool ownCap = qMax(1, valueLimit) != m_sessionValueLimit;
    bool sent = send("BEGIN READ ONLY") && (!ownLimit || send(QByteArray("SET LOCAL statement_timeout = ") + QByteArray::number(qMax(1, timeoutMs))))
        && (!ownCap || send(QByteArray("SET LOCAL tavro.value_limit = ") + QByteArray::number(qMax(1, valueLimit))));
    {
        std::vector<QByteArray> values;
        std::vector<const char *> pointers;
        std::vector<int> lengths, formats;
        values.reserve(size_t(params.size()));
        for (const QVariant &v : params) {
            const bool binary = v.typeId() == QMetaType::QByteArray;
            values.push_back(binary ? v.toByteArray() : v.toString().toUtf8());
            pointers.push_back(v.isNull() ? nullptr : values.back().constData());
            lengths.push_back(int(values.back().size()));
            formats.push_back(binary ? 1 : 0);
        }
        if (!prepared)
            sent = sent
                && PQsendQueryParams(m_pg, statement.constData(), int(params.size()), nullptr, pointers.data(), lengths.data(), formats.data(), 0) == 1;
        else
            sent = sent && (prepared->ready || PQsendPrepare(m_pg, prepared->name.constData(), prepared->text.constData(), 0, nullptr) == 1)
                && PQsendQueryPrepared(m_pg, prepared->name.constData(), int(params.size()), pointers.data(), lengths.data(), formats.data(), 0) == 1;
    }
    const bool preparing = prepared && !prepared->ready;
    // Statements no longer wanted go after the read's own, out of its transaction.
    const QList<QByteArray> unused = std::exchange(m_unused, {});
    sent = sent && PQpipelineSync(m_pg) == 1 && send("ROLLBACK") && send("SELECT pg_advisory_unlock_all()");
    for (const QByteArray &name : unused)
        sent = sent && send("DEALLOCATE " + name);
    sent = sent && PQpipelineSync(m_pg) == 1;

    // Every result is checked: the read's, and each step of the guard around it.
    bool healthy = sent;
    qint64 bytesLeft = limitBytes;
    QSqlError readError;
    const auto failure = [this](const PGresult *res) { return errorOf(res, QString::fromUtf8(PQerrorMessage(m_pg)).trimmed()); };
    // One query's result, checked against what it must be, and the empty result that ends it.
    const auto step = [&](ExecStatusType want, bool isRead) {
        // Rows come one result each, so that a large read is not held twice.
        if (isRead && healthy)
            PQsetSingleRowMode(m_pg);
        PGresult *res = healthy ? nextResult() : nullptr;
        if (!res) {
            healthy = false;
            return;
        }
        if (isRead && (PQresultStatus(res) == PGRES_SINGLE_TUPLE || PQresultStatus(res) == PGRES_TUPLES_OK)) {
            Dataset read = datasetOf([this] { return nextResult(); }, res, &res, &bytesLeft);
            if (res && PQresultStatus(res) == PGRES_TUPLES_OK)
                *rows = std::move(read);
            if (!res) {
                healthy = false;
                return;
            }
        }
        const ExecStatusType got = PQresultStatus(res);
        if (isRead && got != PGRES_PIPELINE_ABORTED)
            *answered = true;
        if (isRead && (got == PGRES_TUPLES_OK || got == PGRES_COMMAND_OK)) {
        } else if (got == PGRES_FATAL_ERROR && !readError.isValid()) {
            // the read's own error, or a step before it that kept it from running
            readError = failure(res);
            if (want == PGRES_COMMAND_OK && !isRead && readError.nativeErrorCode().isEmpty())
                healthy = false;
        } else if (got != want && got != PGRES_PIPELINE_ABORTED) {
            healthy = false;
        }
        PQclear(res);
        if (healthy && want != PGRES_PIPELINE_SYNC) {
            if (PGresult *end = nextResult()) {
                PQclear(end);
                healthy = false;
            }
        }
    };
    const auto guardStep = [&](ExecStatusType want) {
        PGresult *res = healthy ? nextResult() : nullptr;
        healthy = res && PQresultStatus(res) == want;
        PQclear(res);
        if (healthy && want != PGRES_PIPELINE_SYNC) {
            if (PGresult *end = nextResult()) {
                PQclear(end);
                healthy = false;
            }
        }
    };
    step(PGRES_COMMAND_OK, false);
    if (ownLimit)
        step(PGRES_COMMAND_OK, false);
    if (ownCap)
        step(PGRES_COMMAND_OK, false);
    if (preparing) {
        step(PGRES_COMMAND_OK, false);
        prepared->ready = healthy && !readError.isValid();
    }
    step(PGRES_TUPLES_OK, true);
    guardStep(PGRES_PIPELINE_SYNC);
    guardStep(PGRES_COMMAND_OK);
    guardStep(PGRES_TUPLES_OK);
    for (qsizetype i = 0; i < unused.size(); ++i)
        guardStep(PGRES_COMMAND_OK);
    guardStep(PGRES_PIPELINE_SYNC);
    // Given up at the deadline or at the size limit, the read ran: not to be run again.
    if (m_lateAnswer || bytesLeft < 0 || m_overSize)
        *answered = true;
    if (m_overSize)
        readError = QSqlError(QString(), SqlDriver::resultTooLarge(limitBytes), QSqlError::StatementError, QStringLiteral("54000"));
    else if (m_lateAnswer)
        readError = lateAnswerError();
    else if (bytesLeft < 0)
        readError = QSqlError(QString(), SqlDriver::resultTooLarge(limitBytes), QSqlError::StatementError, QStringLiteral("54000"));
    if (!healthy || PQstatus(m_pg) != CONNECTION_OK) {
        // A roll-back that failed, or a session gone: the next read starts a new one.
        // Not the workstation's connection that broke: the read failed, the workstation goes on.
        const QString why = readError.isValid() ? readError.databaseText() : QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
        close();
        if (!readError.isValid() || readError.nativeErrorCode().startsWith(QLatin1String("57P")) || readError.nativeErrorCode().startsWith(QLatin1String("08")))
            readError = QSqlError(why, QStringLiteral("查询的连接已中断，请再运行一次！"), QSqlError::StatementError, QString());
    }
    return readError;
}

} // namespace tavro
