#include "tavro/platform/connection.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/packedrow.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "sqlitebuiltins.h"
#include "sqliteguard.h"
#include "sqlitetempfiles.h"

#include <QDir>
#include <QHash>
#include <fcntl.h>
#include <unistd.h>
#include <QRegularExpression>
#include <algorithm>
#include <vector>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <atomic>
#include <memory>
#include <cstdio>
#include <sqlite3.h>

namespace tavro {

namespace {

class SqliteDriver final : public SqlDriver {
public:
    QString engineName() const override { return QStringLiteral("sqlite"); }
    QString qtDriverName() const override { return QStringLiteral("QSQLITE"); }
    sql::Dialect dialect() const override { return sql::Dialect::SQLite; }

    void open(Connection &conn, QSqlDatabase &db, const ConnectParams &params) override
    {
        sqlitetempfiles::install();
        if (!params.file.isEmpty()) {
            m_singleFile = params.file;
            if (params.mustExist && !QFileInfo::exists(params.file))
                throw DbError(QStringLiteral("文件%1不存在！").arg(params.file), DbError::Kind::Connection, params.file);
            openFile(conn, db, params.file);
            return;
        }
        m_folder = params.dataFolder;
        if (m_folder.isEmpty())
            throw DbError(QStringLiteral("没有设置数据目录！"), DbError::Kind::Connection);
        if (!QDir().mkpath(m_folder))
            throw DbError(QStringLiteral("无法创建数据目录%1！").arg(m_folder), DbError::Kind::Connection);
        openFile(conn, db, QStringLiteral(":memory:"));
    }

    void registerFunctions(Connection &conn) override
    {
        sqlite3 *h = handle(conn.db());
        if (!h)
            throw DbError(QStringLiteral("无法取得数据库句柄！"), DbError::Kind::Connection);
        m_functions.install(h);
    }

    QString mapTypes(const QString &ddl) const override
    {
        QString s = ddl;
        s.replace(QLatin1String("{IDENTITY}"), QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT"));
        s.replace(QLatin1String("{DATETIME}"), QLatin1String("DATETIME"));
        s.replace(QLatin1String("{BLOB}"), QLatin1String("BLOB"));
        s.replace(QLatin1String("{DOUBLE}"), QLatin1String("DOUBLE"));
        return s;
    }

    // The embedded engine has no server sessions: a lock of the process on a file of the data
    // folder stands for one, which the system drops when the process ends, however it ends.
    bool takeSessionLock(Connection &conn, int key) override
    {
        if (m_sessionLocks.contains(key))
            return true;
        const QByteArray path = QFile::encodeName(sessionLockFile(conn, key));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return true;   // an unwritable folder leaves the hold to its record alone
        struct flock l = {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        if (::fcntl(fd, F_SETLK, &l) != 0) {
            ::close(fd);
            return false;
        }
        m_sessionLocks.insert(key, fd);
        return true;
    }

    void releaseSessionLock(Connection &, int key) override
    {
        if (const int fd = m_sessionLocks.take(key); fd > 0)
            ::close(fd);
    }

    std::optional<bool> sessionLockHeld(Connection &conn, int key) override
    {
        if (m_sessionLocks.contains(key))
            return true;
        const int fd = ::open(QFile::encodeName(sessionLockFile(conn, key)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct flock l = {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        const bool asked = ::fcntl(fd, F_GETLK, &l) == 0;
        ::close(fd);
        if (!asked)
            return std::nullopt;
        return l.l_type != F_UNLCK;
    }

    // Process-wide: closing any descriptor of a locked file drops the process's lock on it.
    static inline QHash<int, int> m_sessionLocks;

    static QString sessionLockFile(Connection &conn, int key)
    {
        return conn.params().dataFolder + QStringLiteral("/.session-%1.lock").arg(key);
    }

    void useDatabase(Connection &conn, const QString &name) override
    {
        if (!m_singleFile.isEmpty()) {
            if (!name.isEmpty())
                throw DbError(QStringLiteral("单文件数据库不能切换数据库！"));
            return;
        }
        if (name.isEmpty()) {
            openFile(conn, conn.db(), QStringLiteral(":memory:"));
        } else {
            const QString path = fileOf(name);
            if (!QFileInfo::exists(path))
                throw DbError(QStringLiteral("帐套数据库“%1”不存在！").arg(name), DbError::Kind::Connection, path);
            openFile(conn, conn.db(), path);
        }
        registerFunctions(conn);
    }

    bool databaseExists(Connection &, const QString &name) override { return m_singleFile.isEmpty() && QFileInfo::exists(fileOf(name)); }

    void createDatabase(Connection &, const QString &name) override
    {
        const QString path = fileOf(name);
        if (QFileInfo::exists(path))
            throw DbError(QStringLiteral("数据库“%1”已经存在！").arg(name), DbError::Kind::DuplicateKey, path);
        sqlite3 *h = nullptr;
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA user_version=1;", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        if (rc != SQLITE_OK)
            throw DbError(QStringLiteral("无法创建数据库文件%1！").arg(path), DbError::Kind::General);
    }

    void dropDatabase(Connection &, const QString &name) override
    {
        const QString path = fileOf(name);
        if (!QFileInfo::exists(path))
            throw DbError(QStringLiteral("数据库“%1”不存在！").arg(name));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(path + suffix);
        if (QFileInfo::exists(path))
            throw DbError(QStringLiteral("无法删除数据库文件%1！").arg(path));
    }

    QStringList databaseNames(Connection &) override
    {
        QStringList out;
        const QStringList files = QDir(m_folder).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
        for (const QString &f : files) {
            const QString n = f.chopped(3);
            if (n.compare(QLatin1String("msdb"), Qt::CaseInsensitive) != 0 && sql::isIdentifier(n))
                out << n;
        }
        return out;
    }

    QStringList tableNames(Connection &conn) override
    {
        QSqlQuery q = conn.run(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name"), Params{});
        QStringList out;
        while (nextRow(q))
            out << q.value(0).toString();
        return out;
    }

    QStringList columnNames(Connection &conn, const QString &table) override
    {
        // Registry tables are reached as msdb.Table; others live in the account file or are temporary.
        QString schema = QStringLiteral("main");
        QString name = table;
        if (table.contains(QLatin1Char('.'))) {
            schema = table.section(QLatin1Char('.'), 0, 0);
            name = table.section(QLatin1Char('.'), 1);
        }
        QStringList out;
        for (const QString &s : {schema, QStringLiteral("temp")}) {
            QSqlQuery q = conn.run(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), Params{name, s});
            while (nextRow(q))
                out << q.value(0).toString();
            if (!out.isEmpty() || table.contains(QLatin1Char('.')))
                break;
        }
        return out;
    }

    QStringList columnTypes(Connection &conn, const QString &table) override
    {
        QSqlQuery q = conn.run(QStringLiteral("SELECT type FROM pragma_table_info(?, 'main') ORDER BY cid"), Params{table});
        QStringList out;
        while (nextRow(q))
            out << q.value(0).toString();
        return out;
    }

    // SQLite keeps the declared "VARCHAR(n)" without enforcing it; the limit is read from it.
    QList<int> columnSizes(Connection &conn, const QString &table) override
    {
        static const QRegularExpression sized(QStringLiteral("^\\s*(?:VAR)?CHAR\\w*\\s*\\(\\s*(\\d+)\\s*\\)"),
                                              QRegularExpression::CaseInsensitiveOption);
        QList<int> out;
        for (const QString &type : columnTypes(conn, table)) {
            const QRegularExpressionMatch m = sized.match(type);
            out << (m.hasMatch() ? m.captured(1).toInt() : 0);
        }
        return out;
    }

    void replaceDatabase(Connection &conn, const QString &from, const QString &to) override
    {
        if (conn.currentDatabase().compare(from, Qt::CaseInsensitive) == 0 || conn.currentDatabase().compare(to, Qt::CaseInsensitive) == 0)
            throw DbError(QStringLiteral("数据库“%1”正在使用，不能替换！").arg(to));
        const QString source = fileOf(from);
        const QString target = fileOf(to);
        if (!QFileInfo::exists(source))
            throw DbError(QStringLiteral("数据库“%1”不存在！").arg(from));
        // Each file is folded into itself with no log beside it, so that the rename moves the
        // whole database and the new file never meets the old one's log.
        settle(source, from);
        if (QFileInfo::exists(target))
            settle(target, to);
        if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
            throw DbError(QStringLiteral("无法替换数据库文件%1！").arg(target));
    }

    // Its upsert takes the rows one at a time.
    bool upsertMeetsRowTwice() const override { return true; }

    TextRows textRows(const QList<QStringList> &columns) const override
    {
        QJsonArray rows;
        const qsizetype n = columns.isEmpty() ? 0 : columns.first().size();
        for (qsizetype r = 0; r < n; ++r) {
            QJsonArray row;
            for (const QStringList &column : columns)
                row.append(column.at(r));
            rows.append(row);
        }
        QStringList values;
        for (qsizetype c = 0; c < columns.size(); ++c)
            values << QStringLiteral("value ->> %1 AS c%2").arg(c).arg(c + 1);
        return {QStringLiteral("(SELECT %1 FROM json_each(?)) v").arg(values.join(QStringLiteral(", "))),
                {QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))}};
    }

    qint64 schemaVersion(Connection &conn) override
    {
        sqlite3 *h = handle(conn.db());
        if (!h)
            return 0;
        sqlite3_stmt *st = nullptr;
        qint64 version = 0;
        if (sqlite3_prepare_v2(h, "PRAGMA schema_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        // The connection prepares from its own copy of the tables' shape, which only a statement
        // reading a table brings up to date: without it a statement prepared now would still be
        // shaped after the old tables.
        if (version != m_schemaSeen) {
            sqlite3_exec(h, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
            m_schemaSeen = version;
        }
        return version;
    }

    // Values as the Qt driver gives them (integers as qlonglong, reals as double, NULL as a null
    // text, text as QString, blobs as QByteArray), read from the query's statement without the
    // driver's copy of every value. Qt steps a statement once when it executes it; a statement
    // that ran is positioned on its first row while it is busy, and one that never ran is stepped
    // here first.
    // The statement of an executed query with this many columns, or null.
    static sqlite3_stmt *statementOf(QSqlQuery &query, int columns)
    {
        if (!query.isSelect() || !query.result())
            return nullptr;
        const QVariant h = query.result()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
            return nullptr;
        sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(h.constData());
        return stmt && sqlite3_column_count(stmt) == columns ? stmt : nullptr;
    }

    QList<bool> declaredColumns(QSqlQuery &query, int columns) const override
    {
        sqlite3_stmt *stmt = statementOf(query, columns);
        if (!stmt)
            return {};
        QList<bool> declared;
        for (int i = 0; i < columns; ++i)
            declared << (sqlite3_column_decltype(stmt, i) != nullptr);
        return declared;
    }

    RowReader rowReader(QSqlQuery &query, int columns) const override
    {
        if (!query.isForwardOnly())
            return {};
        if (query.numericalPrecisionPolicy() != QSql::LowPrecisionDouble && query.numericalPrecisionPolicy() != QSql::HighPrecision)
            return {};
        sqlite3_stmt *stmt = statementOf(query, columns);
        if (!stmt)
            return {};
        const bool ran = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0) > 0;
        enum class At { Row, BeforeRow, End };
        At at = !ran ? At::BeforeRow : sqlite3_stmt_busy(stmt) ? At::Row : At::End;
        const QString text = query.lastQuery();
        auto *self = const_cast<SqliteDriver *>(this);
        // Each value is asked of the engine once (type, then text or bytes and length), before
        // the guarded read's size count: every call takes the connection's lock.
        struct Kind {
            int type = SQLITE_NULL;
            const char *data = nullptr;
            int bytes = 0;
        };
        return [self, stmt, columns, at, text, kinds = std::vector<Kind>(size_t(columns))](PackedRowWriter &w) mutable {
            if (at == At::End)
                return false;
            if (at == At::BeforeRow) {
                const int rc = sqlite3_step(stmt);
                if (rc == SQLITE_DONE) {
                    at = At::End;
                    return false;
                }
                if (rc != SQLITE_ROW)
                    throw DbError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))),
                                  fileFailed(rc) ? DbError::Kind::Connection : DbError::Kind::General, text);
            }
            at = At::BeforeRow;
            // A guarded read's rows count against its size limit before they are kept.
            // (asking a number's length would turn it into text)
            qint64 size = 16;
            for (int i = 0; i < columns; ++i) {
                Kind &k = kinds[size_t(i)];
                k.type = sqlite3_column_type(stmt, i);
                // the text first: its length is then that of its UTF-8 form
                k.data = k.type == SQLITE_TEXT ? reinterpret_cast<const char *>(sqlite3_column_text(stmt, i))
                    : k.type == SQLITE_BLOB    ? static_cast<const char *>(sqlite3_column_blob(stmt, i))
                                               : nullptr;
                k.bytes = k.type == SQLITE_TEXT || k.type == SQLITE_BLOB ? sqlite3_column_bytes(stmt, i) : 0;
                size += 8 + k.bytes;
            }
            self->m_guard.countRow(size, text);
            for (int i = 0; i < columns; ++i) {
                const Kind &k = kinds[size_t(i)];
                switch (k.type) {
                case SQLITE_INTEGER:
                    w.int64(sqlite3_column_int64(stmt, i));
                    break;
                case SQLITE_FLOAT:
                    w.real(sqlite3_column_double(stmt, i));
                    break;
                case SQLITE_NULL:
                    w.null(QMetaType::fromType<QString>());
                    break;
                case SQLITE_BLOB:
                    w.variant(QByteArray(k.data, k.bytes));
                    break;
                default:
                    w.utf8(k.data, k.bytes);
                    break;
                }
            }
            return true;
        };
    }

    void beginGuardedRead(Connection &conn, const QString &sql, int timeoutMs) override
    {
        sqlite3 *h = handle(conn.db());
        if (!h)
            throw DbError(QStringLiteral("无法取得数据库句柄！"), DbError::Kind::Connection);
        m_guard.begin(h, sql, timeoutMs);
    }
    void guardedReadPrepared(Connection &conn) override { m_guard.prepared(handle(conn.db())); }
    void endGuardedRead(Connection &conn) override { m_guard.end(handle(conn.db())); }
    bool guardTimedOut(const QSqlError &) const override { return m_guard.timedOut(); }
    bool guardRefused(const QSqlError &err) const override { return m_guard.refused(err); }
    QString refusalText(const QSqlError &err) const override
    {
        const QString text = m_guard.refusalText(err);
        return text.isEmpty() ? SqlDriver::refusalText(err) : text;
    }

    // Under write-ahead logging a read transaction sees the state at its first read and keeps
    // no writer out; under a rollback journal it would hold the file's read lock throughout.
    bool beginSnapshot(Connection &conn) override
    {
        QSqlQuery q(conn.db());
        if (!q.exec(QStringLiteral("PRAGMA journal_mode")) || !q.next())
            conn.raise(q.lastError(), QStringLiteral("PRAGMA journal_mode"));
        if (q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return false;
        q.finish();
        if (!q.exec(QStringLiteral("BEGIN")))
            conn.raise(q.lastError(), QStringLiteral("BEGIN"));
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) || !q.next()) {
            const QSqlError err = q.lastError();
            QSqlQuery(conn.db()).exec(QStringLiteral("ROLLBACK"));
            conn.raise(err, QStringLiteral("BEGIN"));
        }
        return true;
    }

    void copyInSteps(Connection &conn, const QString &path) override
    {
        sqlite3 *src = handle(conn.db());
        if (!src)
            throw DbError(QStringLiteral("无法取得数据库句柄！"), DbError::Kind::Connection);
        if (QFileInfo::exists(path))
            throw DbError(QStringLiteral("文件%1已经存在！").arg(path));
        sqlite3 *dst = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_backup *b = rc == SQLITE_OK ? sqlite3_backup_init(dst, "main", src, "main") : nullptr;
        if (!b) {
            const QString err = QString::fromUtf8(sqlite3_errmsg(dst));
            sqlite3_close(dst);
            QFile::remove(path);
            throw DbError(QStringLiteral("无法创建文件%1！").arg(path), DbError::Kind::General, err);
        }
        // A copy that writers keep starting again ends, after that many restarts, in one step
        // that holds the read lock for the rest.
        constexpr int kPagesPerStep = 256;
        constexpr int kRestarts = 20;
        int restarts = 0;
        int left = -1;
        do {
            rc = sqlite3_backup_step(b, restarts < kRestarts ? kPagesPerStep : -1);
            const int now = sqlite3_backup_remaining(b);
            if (left >= 0 && now > left)
                ++restarts;
            left = now;
            if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(rc == SQLITE_OK ? 1 : 10);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(b);
        const QString err = QString::fromUtf8(sqlite3_errmsg(dst));
        sqlite3_close(dst);
        if (rc != SQLITE_DONE) {
            QFile::remove(path);
            throw DbError(QStringLiteral("复制数据库失败！"), DbError::Kind::General, err);
        }
    }


    bool isDuplicateKey(const QSqlError &err) const override
    {
        const QString t = err.databaseText();
        return t.contains(QLatin1String("UNIQUE constraint failed")) || t.contains(QLatin1String("PRIMARY KEY must be unique"));
    }

    bool isConnectionLost(const QSqlError &err) const override
    {
        // Qt tells any failure while stepping rows as a connection error; only a failing file is one.
        bool coded = false;
        const int code = err.nativeErrorCode().toInt(&coded);
        return coded ? fileFailed(code) : err.type() == QSqlError::ConnectionError;
    }

    // The engine's codes that mean the file itself failed, not the statement.
    static bool fileFailed(int rc)
    {
        const int code = rc & 0xff;
        return code == SQLITE_IOERR || code == SQLITE_CORRUPT || code == SQLITE_FULL || code == SQLITE_CANTOPEN || code == SQLITE_NOTADB
            || code == SQLITE_PROTOCOL || code == SQLITE_NOLFS;
    }

    // A statement the engine could not compile fails as Qt prepares it; one that fails while it
    // runs fails as its rows are stepped.
    bool isSyntaxFault(const QSqlError &err) const override { return err.type() == QSqlError::StatementError; }

private:
    QString fileOf(const QString &name) const { return m_folder + QLatin1Char('/') + name.toLower() + QStringLiteral(".db"); }

    // Leaves the file without a write-ahead log; refused while another connection has it open.
    static void settle(const QString &path, const QString &name)
    {
        sqlite3 *h = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        QString mode;
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(h, 2000);
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(h, "PRAGMA journal_mode=DELETE", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(h);
        if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            throw DbError(QStringLiteral("帐套数据库“%1”正被其他程序使用，不能替换！").arg(name), DbError::Kind::General, path);
        for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
    }

    SqliteGuard m_guard;
    sqlitebuiltins::Functions m_functions{&m_guard.clock()};
    qint64 m_schemaSeen = 0;   // the schema version the connection's copy of the shape was last brought to

    static sqlite3 *handle(QSqlDatabase &db)
    {
        QVariant v = db.driver()->handle();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
            return *static_cast<sqlite3 **>(v.data());
        return nullptr;
    }

    void openFile(Connection &conn, QSqlDatabase &db, const QString &path)
    {
        if (db.isOpen())
            db.close();
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open())
            throw DbError(QStringLiteral("无法打开数据库文件%1！").arg(path), DbError::Kind::Connection, db.lastError().text());
        QSqlQuery q(db);
        // A file that is not a database only shows itself on the first read.
        if (path != QLatin1String(":memory:")) {
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next()) {
                const QString err = q.lastError().text();
                db.close();
                throw DbError(QStringLiteral("帐套数据库文件%1已损坏或不是数据库文件！").arg(path), DbError::Kind::Connection, err);
            }
            if (m_singleFile.isEmpty())
                q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        }
        q.exec(QStringLiteral("PRAGMA case_sensitive_like=ON"));
        if (!m_singleFile.isEmpty())
            return;
        const QString registry = m_folder + QStringLiteral("/msdb.db");
        QSqlQuery a(db);
        a.prepare(QStringLiteral("ATTACH DATABASE ? AS msdb"));
        a.addBindValue(registry);
        if (!a.exec()) {
            const QString err = a.lastError().text();
            db.close();
            throw DbError(QStringLiteral("无法打开帐套登记文件%1！").arg(registry), DbError::Kind::Connection, err);
        }
        if (!q.exec(QStringLiteral("SELECT count(*) FROM msdb.sqlite_master")) || !q.next()) {
            const QString err = q.lastError().text();
            db.close();
            throw DbError(QStringLiteral("帐套登记文件%1已损坏！").arg(registry), DbError::Kind::Connection, err);
        }
        q.exec(QStringLiteral("PRAGMA msdb.journal_mode=WAL"));
        Q_UNUSED(conn);
    }

    QString m_folder;
    QString m_singleFile;
};

} // namespace

std::unique_ptr<SqlDriver> makePostgresDriver();

namespace {
std::atomic<qint64> guardLimit{qint64(256) << 20};
}

qint64 SqlDriver::guardLimitBytes()
{
    return guardLimit;
}

void SqlDriver::setGuardLimitBytes(qint64 bytes)
{
    guardLimit = qMax<qint64>(1, bytes);
}

QString SqlDriver::resultTooLarge(qint64 limitBytes)
{
    return QStringLiteral("查询结果超过了%1MB的上限，已停止！请缩小查询范围，或在ConfigServer.ini的[服务器配置]中调整“查询结果上限MB”。")
        .arg((limitBytes + (1 << 20) - 1) >> 20);
}

void SqlDriver::copyInSteps(Connection &, const QString &)
{
    throw DbError(QStringLiteral("此数据库不支持分步复制！"));
}

std::unique_ptr<SqlDriver> SqlDriver::create(const ConnectParams &params)
{
    if (params.isEmbedded())
        return std::make_unique<SqliteDriver>();
    return makePostgresDriver();
}

} // namespace tavro
