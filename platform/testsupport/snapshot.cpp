#include "tavro/test/snapshot.h"

#include "tavro/platform/sqltext.h"

#include <QCryptographicHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QLocale>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tavro::test {

namespace {

quint64 mix(quint64 h)
{
    // splitmix64's finaliser: spreads a type, a length or a chained hash over all bits.
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
}

// Eight bytes a step, the length mixed in first; for telling states apart, not against an adversary.
quint64 hashBytes(const void *data, size_t n, quint64 h)
{
    const auto *p = static_cast<const unsigned char *>(data);
    h = mix(h ^ (quint64(n) + 1) * 0x9e3779b97f4a7c15ULL);
    for (; n >= 8; p += 8, n -= 8) {
        quint64 v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * 0xff51afd7ed558ccdULL;
        h ^= h >> 32;
    }
    if (n) {
        quint64 v = 0;
        std::memcpy(&v, p, n);
        h = (h ^ v) * 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 29;
    }
    return h;
}

// The tables to compare, in the order of their lower-case names.
QStringList keptTables(Connection &c, const QStringList &ignored)
{
    std::vector<std::pair<QString, QString>> kept;  // lower case, as stored
    for (const QString &t : c.tableNames()) {
        if (!ignored.contains(t, Qt::CaseInsensitive))
            kept.emplace_back(t.toLower(), t);
    }
    std::sort(kept.begin(), kept.end());
    QStringList out;
    out.reserve(qsizetype(kept.size()));
    for (const auto &k : kept)
        out << k.second;
    return out;
}

// A table's rows, order aside: their count and a hash of their sorted hashes.
QByteArray digestOf(std::vector<quint64> &rows)
{
    std::sort(rows.begin(), rows.end());
    const quint64 digest = hashBytes(rows.data(), rows.size() * sizeof(quint64), 0x3c6ef372fe94f82bULL);
    return QByteArray::number(qulonglong(rows.size())) + ':' + QByteArray::number(digest, 16);
}

QByteArray nameList(const QStringList &names)
{
    return names.join(QLatin1Char(',')).toLower().toUtf8();
}

// Each row hashed from the values as stored: type, then the integer or real's bits or the text or
// blob's bytes. The table's digest is the row count and a hash of the sorted row hashes.
// Preparing "SELECT * FROM t" for every table is most of a snapshot's cost, so the statements
// are kept per open handle and finalised when it closes: the close trace comes before SQLite's
// check for unfinalised statements, so the close goes through as if none had been kept.
std::mutex cacheMutex;
std::unordered_map<sqlite3 *, std::unordered_map<QString, sqlite3_stmt *>> statementCache;

int finaliseOnClose(unsigned type, void *, void *p, void *)
{
    if (type != SQLITE_TRACE_CLOSE)
        return 0;
    std::unordered_map<QString, sqlite3_stmt *> kept;
    {
        const std::lock_guard<std::mutex> lock(cacheMutex);
        const auto it = statementCache.find(static_cast<sqlite3 *>(p));
        if (it == statementCache.end())
            return 0;
        kept.swap(it->second);
        statementCache.erase(it);
    }
    for (const auto &[table, stmt] : kept)
        sqlite3_finalize(stmt);
    return 0;
}

// A reset statement reading every row of table, prepared once per handle.
sqlite3_stmt *tableStatement(sqlite3 *db, const QString &table)
{
    const std::lock_guard<std::mutex> lock(cacheMutex);
    auto handle = statementCache.find(db);
    if (handle == statementCache.end()) {
        sqlite3_trace_v2(db, SQLITE_TRACE_CLOSE, finaliseOnClose, nullptr);
        handle = statementCache.emplace(db, std::unordered_map<QString, sqlite3_stmt *>()).first;
    }
    sqlite3_stmt *&stmt = handle->second[table];
    if (!stmt) {
        const QByteArray sql = "SELECT * FROM \"" + table.toUtf8().replace('"', "\"\"") + '"';
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            handle->second.erase(table);
            throw std::runtime_error(std::string("snapshot: ") + sqlite3_errmsg(db));
        }
    }
    return stmt;
}

QByteArray sqliteTableDigest(sqlite3 *db, const QString &table)
{
    sqlite3_stmt *stmt = tableStatement(db, table);
    std::vector<quint64> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // Counted after the step: a kept statement is prepared again there when a column was
        // added or dropped since, and "*" then names the columns as they are now.
        const int columns = sqlite3_column_count(stmt);
        quint64 h = 0x6a09e667f3bcc909ULL;
        for (int i = 0; i < columns; ++i) {
            const int type = sqlite3_column_type(stmt, i);
            h = mix(h ^ quint64(type));
            switch (type) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 v = sqlite3_column_int64(stmt, i);
                h = hashBytes(&v, sizeof v, h);
                break;
            }
            case SQLITE_FLOAT: {
                const double v = sqlite3_column_double(stmt, i);
                h = hashBytes(&v, sizeof v, h);
                break;
            }
            case SQLITE_NULL:
                break;
            case SQLITE_BLOB: {
                const void *b = sqlite3_column_blob(stmt, i);
                h = hashBytes(b, size_t(sqlite3_column_bytes(stmt, i)), h);
                break;
            }
            default: {
                const unsigned char *t = sqlite3_column_text(stmt, i);
                h = hashBytes(t, size_t(sqlite3_column_bytes(stmt, i)), h);
            }
            }
        }
        rows.push_back(mix(h));
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("snapshot: ") + sqlite3_errmsg(db));
    return digestOf(rows);
}

// A statement's whole result as the server sent it (a scrollable query keeps it in one piece);
// sql empty: of the statement q has run already.
const PGresult *postgresResult(QSqlQuery &q, const QString &sql)
{
    if (!sql.isEmpty()) {
        q.setForwardOnly(false);
        if (!q.exec(sql))
            throw std::runtime_error("snapshot: " + q.lastError().text().toStdString());
    }
    const QVariant h = q.result()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGresult*") != 0 && qstrcmp(h.typeName(), "pg_result*") != 0))
        throw std::runtime_error("snapshot: no PostgreSQL result");
    return *static_cast<PGresult *const *>(h.constData());
}

// A record's text as the server writes it, "(a,,\"b,c\")", back to its values joined by "|" (NULL
// empty), as the rows of a Dataset read.
QString postgresRowText(const QByteArray &record)
{
    const QString r = QString::fromUtf8(record);
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 1; i + 1 < r.size(); ++i) {
        const QChar ch = r.at(i);
        if (quoted) {
            if ((ch == QLatin1Char('"') || ch == QLatin1Char('\\')) && i + 2 < r.size() && r.at(i + 1) == ch) {
                cell += ch;
                ++i;
            } else if (ch == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char(',')) {
            cells << cell;
            cell.clear();
        } else {
            cell += ch;
        }
    }
    cells << cell;
    return cells.join(QLatin1Char('|'));
}

// A statement kept prepared in the session under a name drawn from its text, run with values
// given as literals: planning one statement over every table costs the server many times what
// running it does, and a snapshot is checked again and again over the same tables.
const PGresult *postgresKept(QSqlQuery &q, Connection &c, const QString &text, const QString &types, const QStringList &values)
{
    const QString name = QStringLiteral("tavro_snapshot_")
                         + QString::fromLatin1(QCryptographicHash::hash((types + text).toUtf8(), QCryptographicHash::Md5).toHex());
    const QString execute = QStringLiteral("EXECUTE ") + name
                            + (values.isEmpty() ? QString() : QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')'));
    auto prepare = [&] {
        QSqlQuery p(c.db());
        if (!p.exec(QStringLiteral("PREPARE ") + name + types + QStringLiteral(" AS ") + text))
            throw std::runtime_error("snapshot: " + p.lastError().text().toStdString());
    };
    // Outside a transaction a statement the session no longer keeps (a session handed on is
    // cleared) fails harmlessly and is prepared again; inside one, a failure would end it, so
    // the session is asked first.
    const QVariant h = c.db().driver()->handle();
    PGconn *pg = h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0)
                     ? *static_cast<PGconn *const *>(h.constData())
                     : nullptr;
    if (pg && PQtransactionStatus(pg) == PQTRANS_IDLE) {
        q.setForwardOnly(false);
        if (!q.exec(execute)) {
            if (q.lastError().nativeErrorCode() != QLatin1String("26000"))  // no such prepared statement
                throw std::runtime_error("snapshot: " + q.lastError().text().toStdString());
            prepare();
        } else {
            return postgresResult(q, QString());
        }
    } else {
        QSqlQuery kept(c.db());
        if (!kept.exec(QStringLiteral("SELECT 1 FROM pg_prepared_statements WHERE name='") + name + QLatin1Char('\'')))
            throw std::runtime_error("snapshot: " + kept.lastError().text().toStdString());
        if (!kept.next())
            prepare();
    }
    return postgresResult(q, execute);
}

// Whether a transaction id (a row's xmin) was not yet seen by a read, given its xmax ($2) and
// the ids in progress then ($3): it is that xmax or newer (by age, as the server compares ids
// across their wrap; the bootstrap's and frozen rows' are the oldest) or was in progress.
QString postgresUnseen(const QString &xid)
{
    return QStringLiteral("(age(") + xid + QStringLiteral(")<=age($2) OR ") + xid + QStringLiteral("=ANY($3))");
}

QString postgresArray(const QStringList &items)
{
    return QStringLiteral("'{") + items.join(QLatin1Char(',')) + QStringLiteral("}'");
}

// Per table its digest, then the list of names.
std::vector<QByteArray> fingerprints(Connection &c, const QStringList &names)
{
    std::vector<QByteArray> out;
    out.reserve(size_t(names.size()) + 1);
    if (c.params().isEmbedded()) {
        const QVariant h = c.db().driver()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
            throw std::runtime_error("snapshot: no SQLite handle");
        sqlite3 *db = *static_cast<sqlite3 *const *>(h.constData());
        // One read transaction for all tables rather than a file lock taken and dropped per table.
        const bool own = sqlite3_get_autocommit(db) != 0 && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        try {
            for (const QString &t : names)
                out.push_back(sqliteTableDigest(db, t));
        } catch (...) {
            if (own)
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        if (own)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    } else {
        throw std::logic_error("snapshot: PostgreSQL fingerprints come from the rows read");
    }
    out.push_back(nameList(names));
    return out;
}

// The values as a Dataset would turn them into text (numbers shortest, NULL empty).
QString sqliteRowText(sqlite3_stmt *stmt)
{
    QStringList cells;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            cells << QString::number(sqlite3_column_int64(stmt, i));
            break;
        case SQLITE_FLOAT:
            cells << QString::number(sqlite3_column_double(stmt, i), 'g', QLocale::FloatingPointShortest);
            break;
        case SQLITE_NULL:
            cells << QString();
            break;
        default:
            cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i));
        }
    }
    return cells.join(QLatin1Char('|'));
}

} // namespace

DatabaseSnapshot::DatabaseSnapshot(Connection &c, const QStringList &ignoredTables)
    : m_names(keptTables(c, ignoredTables)), m_ignored(ignoredTables)
{
    if (c.params().isEmbedded()) {
        m_fingerprints = fingerprints(c, m_names);
        // A page copy costs far less than reading every table, and most snapshots are never shown.
        sqlite3 *db = *static_cast<sqlite3 *const *>(c.db().driver()->handle().constData());
        sqlite3 *copy = nullptr;
        if (sqlite3_open(":memory:", &copy) != SQLITE_OK) {
            sqlite3_close(copy);
            throw std::runtime_error("snapshot: no memory database");
        }
        m_copy.reset(copy, sqlite3_close);
        sqlite3_backup *b = sqlite3_backup_init(copy, "main", db, "main");
        if (!b || sqlite3_backup_step(b, -1) != SQLITE_DONE || sqlite3_backup_finish(b) != SQLITE_OK)
            throw std::runtime_error(std::string("snapshot: ") + sqlite3_errmsg(copy));
        return;
    }
    // Every table's rows as the server writes each as a record (every value as the server sends
    // it, NULL empty, a value that could be taken for another quoted) with its table's object id,
    // the database and the transactions the read could see: one statement, one view of the
    // database.
    // A read by a transaction that has written already proves nothing later: its own ids are
    // not among those in progress, and it may write again under them.
    QStringList branches{QStringLiteral("SELECT -1, 0::oid, CASE WHEN txid_current_if_assigned() IS NULL THEN txid_current_snapshot()::text END"),
                         QStringLiteral("SELECT -2, 0::oid, current_database()::text")};
    for (qsizetype i = 0; i < m_names.size(); ++i)
        branches << QStringLiteral("SELECT ") + QString::number(i) + QStringLiteral(", r.tableoid, ROW(r.*)::text FROM ") + c.db().driver()->escapeIdentifier(m_names.at(i), QSqlDriver::TableName)
                        + QStringLiteral(" r");
    QSqlQuery q(c.db());
    const PGresult *res = postgresKept(q, c, branches.join(QStringLiteral(" UNION ALL ")), QString(), {});
    m_records.resize(size_t(m_names.size()));
    m_oids.resize(size_t(m_names.size()));  // 0 for a table without rows: any rows there now are news
    std::vector<std::vector<quint64>> hashes(size_t(m_names.size()));
    for (int r = 0, n = res ? PQntuples(res) : 0; r < n; ++r) {
        const int table = std::atoi(PQgetvalue(res, r, 0));
        const QByteArray value(PQgetvalue(res, r, 2), PQgetlength(res, r, 2));
        if (table == -1) {
            m_seen = value;
        } else if (table == -2) {
            m_database = QString::fromUtf8(value);
        } else if (table < 0 || table >= m_names.size()) {
            throw std::runtime_error("snapshot: a row of no table");
        } else {
            m_records[size_t(table)] << value;
            m_oids[size_t(table)] = quint32(std::strtoul(PQgetvalue(res, r, 1), nullptr, 10));
            hashes[size_t(table)].push_back(mix(hashBytes(value.constData(), size_t(value.size()), 0x6a09e667f3bcc909ULL)));
        }
    }
    for (std::vector<quint64> &h : hashes)
        m_fingerprints.push_back(digestOf(h));
    m_fingerprints.push_back(nameList(m_names));
}

bool DatabaseSnapshot::postgresUnchanged(Connection &c) const
{
    // A row now visible whose writer the read could see was visible to the read too; all of a
    // table's rows being so and as many as it held, they are the rows it held (a row is never
    // rewritten in place: every change writes a new version under its writer's id). A column
    // added, dropped or retyped writes its catalog row anew; the rows' table ids tell another
    // table under the name (an empty one reads as the empty table did).
    const QList<QByteArray> seen = m_seen.split(':');  // xmin:xmax:in progress,..., 64 bits: the rows' xmin are the low 32
    if (seen.size() != 3)
        throw std::runtime_error("snapshot: no transaction snapshot");
    QStringList counts, running, ids;
    for (const QByteArrayList &records : m_records)
        counts << QString::number(records.size());
    for (const QByteArray &id : seen[2].split(','))
        if (!id.isEmpty())
            running << QString::number(id.toLongLong() % 4294967296LL);
    for (const quint32 oid : m_oids)
        ids << QString::number(oid);
    // The statement depends on the tables' names alone; what the read saw comes as values.
    QStringList branches{QStringLiteral("SELECT -1 WHERE current_database()<>$5"),
                         QStringLiteral("SELECT -2 FROM pg_attribute a WHERE a.attrelid=ANY($4) AND ") + postgresUnseen(QStringLiteral("a.xmin"))};
    const QString unseen = postgresUnseen(QStringLiteral("r.xmin"));
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        const QString t = c.db().driver()->escapeIdentifier(m_names.at(i), QSqlDriver::TableName);
        branches << QStringLiteral("SELECT ") + QString::number(i) + QStringLiteral(" FROM ") + t + QStringLiteral(" r HAVING count(*)<>$1[")
                        + QString::number(i + 1) + QStringLiteral("] OR bool_or(") + unseen + QStringLiteral(" OR r.tableoid<>$4[")
                        + QString::number(i + 1) + QStringLiteral("])");
    }
    QSqlQuery q(c.db());
    const PGresult *res = postgresKept(q, c, branches.join(QStringLiteral(" UNION ALL ")), QStringLiteral("(bigint[], xid, xid[], oid[], text)"),
                                       {postgresArray(counts), sql::quote(QString::number(seen[1].toLongLong() % 4294967296LL)), postgresArray(running),
                                        postgresArray(ids), sql::quote(m_database)});
    return res && PQntuples(res) == 0;
}

std::vector<QStringList> DatabaseSnapshot::rowTexts() const
{
    if (!m_copy) {
        std::vector<QStringList> out;
        for (const QByteArrayList &records : m_records) {
            QStringList texts;
            for (const QByteArray &record : records)
                texts << postgresRowText(record);
            texts.sort();
            out.push_back(texts);
        }
        return out;
    }
    std::vector<QStringList> out;
    for (const QString &name : m_names) {
        const QByteArray sql = "SELECT * FROM \"" + name.toUtf8().replace('"', "\"\"") + '"';
        sqlite3_stmt *stmt = nullptr;
        QStringList texts;
        if (sqlite3_prepare_v2(m_copy.get(), sql.constData(), int(sql.size()), &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                texts << sqliteRowText(stmt);
        }
        sqlite3_finalize(stmt);
        texts.sort();
        out.push_back(texts);
    }
    return out;
}

bool DatabaseSnapshot::fingerprintsMatch(Connection &c) const
{
    // The list first: a table made or dropped is a change, and the digests follow the list.
    const QStringList now = keptTables(c, m_ignored);
    if (nameList(now) != nameList(m_names))
        return false;
    // PostgreSQL: proven unchanged without reading a row, or read again by the caller.
    if (!c.params().isEmbedded())
        return !m_seen.isEmpty() && postgresUnchanged(c);
    return fingerprints(c, now) == m_fingerprints;
}

QStringList DatabaseSnapshot::lines() const
{
    QStringList out;
    const std::vector<QStringList> texts = rowTexts();
    for (qsizetype t = 0; t < m_names.size(); ++t)
        for (const QString &row : texts[size_t(t)])
            out << m_names.at(t).toLower() + QLatin1Char(':') + row;
    return out;
}

QString DatabaseSnapshot::differencesTo(const DatabaseSnapshot &other) const
{
    const std::vector<QStringList> mine = rowTexts();
    const std::vector<QStringList> theirs = other.rowTexts();
    QStringList out;
    qsizetype i = 0, j = 0;
    while (i < m_names.size() || j < other.m_names.size()) {
        const QString a = i < m_names.size() ? m_names.at(i).toLower() : QString();
        const QString b = j < other.m_names.size() ? other.m_names.at(j).toLower() : QString();
        if (j == other.m_names.size() || (i < m_names.size() && a < b)) {
            out << QStringLiteral("table %1 dropped (%2 rows)").arg(a).arg(mine[size_t(i)].size());
            ++i;
        } else if (i == m_names.size() || b < a) {
            out << QStringLiteral("table %1 made (%2 rows)").arg(b).arg(theirs[size_t(j)].size());
            ++j;
        } else {
            if (m_fingerprints[size_t(i)] != other.m_fingerprints[size_t(j)]) {
                const QStringList &x = mine[size_t(i)];
                const QStringList &y = theirs[size_t(j)];
                QStringList lost, gained;
                std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(lost));
                std::set_difference(y.begin(), y.end(), x.begin(), x.end(), std::back_inserter(gained));
                out << QStringLiteral("table %1:").arg(a);
                for (const QString &r : lost)
                    out << QStringLiteral("  - ") + r;
                for (const QString &r : gained)
                    out << QStringLiteral("  + ") + r;
                if (lost.isEmpty() && gained.isEmpty())
                    out << QStringLiteral("  the same texts, stored otherwise");
            }
            ++i, ++j;
        }
    }
    return out.join(QLatin1Char('\n'));
}

void PrintTo(const DatabaseSnapshot &s, std::ostream *os)
{
    *os << s.tableCount() << " tables\n" << s.lines().join(QLatin1Char('\n')).toStdString();
}

::testing::AssertionResult sameRows(const DatabaseSnapshot &expected, const DatabaseSnapshot &actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the database changed:\n" << expected.differencesTo(actual).toStdString();
}

::testing::AssertionResult sameRows(const DatabaseSnapshot &expected, Connection &c)
{
    if (expected.fingerprintsMatch(c))
        return ::testing::AssertionSuccess();
    return sameRows(expected, DatabaseSnapshot(c, expected.ignoredTables()));
}

} // namespace tavro::test
