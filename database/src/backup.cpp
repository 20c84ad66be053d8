#include "tavro/database/accountdb.h"

#include "internal.h"
#include "tavro/platform/sqltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include <cstdio>

namespace tavro::db {

namespace {

const QString kBackupInfo = QStringLiteral("BackupInfo");
// What a backup holds: every table's row count and a digest of its rows, checked before a
// restore touches anything.
const QString kBackupTables = QStringLiteral("BackupTables");
// Half-written backup files carry this beside the target's name until they are complete.
const QString kPartSuffix = QStringLiteral(".tavro-part-");

bool isBackupBookkeeping(const QString &table)
{
    return isUnfinishedMarker(table) || table.compare(kBackupInfo, Qt::CaseInsensitive) == 0 || table.compare(kBackupTables, Qt::CaseInsensitive) == 0;
}

void openFile(Connection &c, const QString &path, bool mustExist)
{
    ConnectParams p;
    p.server = QStringLiteral(".");
    p.file = path;
    p.mustExist = mustExist;
    c.open(p);
}

struct TableSummary {
    qint64 rows = 0;
    QString digest;
};

// Rows and digest of a table of a backup file, read in the file's own row order.
TableSummary summarise(Connection &c, const QString &table)
{
    QSqlQuery q = c.run(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(sql::requireIdentifier(table)), Params{});
    QCryptographicHash hash(QCryptographicHash::Sha256);
    TableSummary s;
    const int n = q.record().count();
    while (nextRow(q)) {
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            QByteArray item;
            if (v.isNull())
                item = QByteArrayLiteral("\x01N");
            else if (v.typeId() == QMetaType::QByteArray)
                item = QByteArrayLiteral("\x01X") + v.toByteArray().toHex();
            else if (v.typeId() == QMetaType::Double)
                item = QByteArrayLiteral("\x01D") + QByteArray::number(v.toDouble(), 'g', 17);
            else
                item = QByteArrayLiteral("\x01T") + v.toString().toUtf8();
            hash.addData(item);
        }
        hash.addData(QByteArrayLiteral("\x1e"));
        ++s.rows;
    }
    s.digest = QString::fromLatin1(hash.result().toHex());
    return s;
}

DbError damaged(const QString &file, const QString &detail)
{
    return DbError(QStringLiteral("备份文件%1已损坏或不完整，不能恢复！").arg(file), DbError::Kind::Connection, detail);
}

// Checks the file's pages and that every table holds the rows it held when it was written.
void verifyBackup(Connection &c, const QString &file)
{
    QSqlQuery check = c.run(QStringLiteral("PRAGMA quick_check"), Params{});
    QStringList problems;
    while (nextRow(check))
        problems << check.value(0).toString();
    if (problems != QStringList{QStringLiteral("ok")})
        throw damaged(file, problems.join(QLatin1Char('\n')));
    if (!c.tableExists(kBackupTables))
        throw damaged(file, QStringLiteral("no table list"));
    const Dataset recorded = c.query(QStringLiteral("SELECT TableName, RowCount, Digest FROM BackupTables"));
    QStringList listed;
    for (int r = 0; r < recorded.rowCount(); ++r) {
        const QString table = recorded.value(r, QStringLiteral("TableName")).toString();
        listed << table.toLower();
        if (!sql::isIdentifier(table) || !c.tableExists(table))
            throw damaged(file, QStringLiteral("table %1 missing").arg(table));
        const TableSummary s = summarise(c, table);
        if (s.rows != recorded.value(r, QStringLiteral("RowCount")).toLongLong() || s.digest != recorded.value(r, QStringLiteral("Digest")).toString())
            throw damaged(file, QStringLiteral("table %1 holds %2 rows, recorded %3").arg(table).arg(s.rows).arg(recorded.value(r, QStringLiteral("RowCount")).toLongLong()));
    }
    for (const QString &t : c.tableNames()) {
        if (!isBackupBookkeeping(t) && !listed.contains(t.toLower()))
            throw damaged(file, QStringLiteral("table %1 not listed").arg(t));
    }
}

// Opens a backup file, checks it whole and answers its schema version; a missing, damaged,
// unreadable or foreign file is refused before anything else happens.
int openBackup(Connection &c, const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw DbError(QStringLiteral("备份文件%1不存在！").arg(file), DbError::Kind::Connection);
    try {
        openFile(c, file, true);
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("备份文件%1已损坏或不是帐套备份文件！").arg(file), DbError::Kind::Connection, e.detail());
    }
    QVariant v;
    try {
        if (c.tableExists(kBackupInfo))
            v = c.scalar(QStringLiteral("SELECT MAX(SchemaVersion) FROM BackupInfo"));
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("备份文件%1已损坏或不是帐套备份文件！").arg(file), DbError::Kind::Connection, e.detail());
    }
    if (v.isNull() || v.toInt() <= 0)
        throw DbError(QStringLiteral("文件%1不是帐套备份文件！").arg(file), DbError::Kind::Connection);
    if (v.toInt() > latestSchemaVersion())
        throw DbError(QStringLiteral("备份文件%1的数据库版本（第%2版）高于本程序（第%3版），请先升级程序！").arg(file).arg(v.toInt()).arg(latestSchemaVersion()));
    try {
        verifyBackup(c, file);
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::Connection)
            throw;
        throw damaged(file, e.text());
    }
    return v.toInt();
}

// A column type the engine declared, as a type of the portable schema dialect.
QString portableType(const QString &declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return QStringLiteral("BIGINT");
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("NUMERIC"))
        || t.contains(QLatin1String("DECIMAL")))
        return QStringLiteral("{DOUBLE}");
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return QStringLiteral("{DATETIME}");
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BYTEA")))
        return QStringLiteral("{BLOB}");
    return QStringLiteral("TEXT");
}

// Tables of from that the schema of to lacks (added to the set by hand or by another tool) are
// created in to with the same columns, so that they travel with the set.
void createMissingTables(Connection &from, Connection &to)
{
    for (const QString &t : from.tableNames()) {
        if (isBackupBookkeeping(t) || !sql::isIdentifier(t) || to.tableExists(t))
            continue;
        const QStringList names = from.columnNames(t);
        const QStringList types = from.driver().columnTypes(from, t);
        QStringList columns;
        for (int i = 0; i < names.size(); ++i)
            columns << sql::requireIdentifier(names.at(i)) + QLatin1Char(' ') + portableType(types.value(i));
        to.execSchema(QStringLiteral("CREATE TABLE %1 (%2)").arg(t, columns.join(QStringLiteral(", "))));
    }
}

// Replaces the rows of every table both sides have with those of from, in one transaction of to.
QStringList copyAllTables(Connection &from, Connection &to, const Progress &progress, const QString &cancelText)
{
    QStringList tables;
    for (const QString &t : from.tableNames()) {
        if (!isBackupBookkeeping(t) && to.tableExists(t))
            tables << sql::requireIdentifier(t);
    }
    const auto step = [&](int done) {
        if (progress && !progress(done, int(tables.size())))
            throw DbError(cancelText);
    };
    Transaction t(to);
    step(0);
    for (int i = 0; i < tables.size(); ++i) {
        to.exec(QStringLiteral("DELETE FROM ") + tables.at(i));
        copyTableRows(from, to, tables.at(i), tables.at(i));
        step(i + 1);
    }
    t.commit();
    return tables;
}

// The name a set is restored under before it takes the place of dbName.
QString stagingName(const QString &dbName)
{
    return (QStringLiteral("tavro_restore_") + dbName.toLower()).left(63);
}

void removeSqliteFile(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

// Half-written files a killed backup to the same target left behind.
void removeLeftoverParts(const QFileInfo &target)
{
    QDir dir = target.absoluteDir();
    const QStringList parts = dir.entryList({target.fileName() + kPartSuffix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &p : parts)
        QFile::remove(dir.filePath(p));
}

} // namespace

QDateTime backupDate(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return {};
    try {
        Connection c;
        openFile(c, file, true);
        if (!c.tableExists(kBackupInfo))
            return {};
        return c.scalar(QStringLiteral("SELECT MAX(BackupDate) FROM BackupInfo")).toDateTime();
    } catch (const DbError &) {
        return {};
    }
}

int backupSchemaVersion(const QString &file)
{
    Connection c;
    return openBackup(c, file);
}

void backupAccount(Connection &conn, const QString &dbName, const QString &file, const Progress &progress)
{
    sql::requireIdentifier(dbName);
    const QFileInfo target(file);
    if (file.trimmed().isEmpty() || !target.absoluteDir().exists())
        throw DbError(QStringLiteral("备份文件的目录%1不存在！").arg(target.absolutePath()));

    // Written beside the target and renamed at the end, so a failed backup never leaves a half
    // file under the target's name; what a killed one left is removed first.
    removeLeftoverParts(target);
    QTemporaryFile tmp(target.absoluteFilePath() + kPartSuffix + QStringLiteral("XXXXXX"));
    if (!tmp.open())
        throw DbError(QStringLiteral("无法创建备份文件%1！").arg(file));
    tmp.close();
    const QString tmpPath = tmp.fileName();
    const QString copyPath = tmpPath + QStringLiteral("-source");
    try {
        // A connection of its own keeps the caller's database and transaction untouched. It reads
        // one consistent state while the shop goes on writing; where the engine cannot give that
        // view without keeping writers out, a copy made in short steps is read instead.
        Connection src;
        ConnectParams params = conn.params();
        params.database = dbName;
        src.open(params);
        std::unique_ptr<Transaction> read = Transaction::snapshot(src);
        if (!read) {
            src.copyInSteps(copyPath);
            openFile(src, copyPath, true);
            read = std::make_unique<Transaction>(src);
        }
        const int version = schemaVersion(src);
        if (version <= 0)
            throw DbError(QStringLiteral("数据库“%1”不是帐套数据库！").arg(dbName));
        if (version > latestSchemaVersion())
            throw DbError(QStringLiteral("帐套数据库“%1”的版本（第%2版）高于本程序（第%3版），不能备份！").arg(dbName).arg(version).arg(latestSchemaVersion()));
        Connection dst;
        openFile(dst, tmpPath, true);
        Transaction write(dst);
        migrate(dst, version);
        createMissingTables(src, dst);
        const QStringList tables = copyAllTables(src, dst, progress, QStringLiteral("备份已取消！"));
        dst.execSchema(QStringLiteral("CREATE TABLE BackupInfo (SourceDBName VARCHAR(60), BackupDate {DATETIME}, SchemaVersion INTEGER);"
                                      "CREATE TABLE BackupTables (TableName VARCHAR(128), RowCount BIGINT, Digest VARCHAR(64))"));
        dst.exec(QStringLiteral("INSERT INTO BackupInfo (SourceDBName, BackupDate, SchemaVersion) VALUES (?, GetDate(), ?)"), Params{dbName, version});
        for (const QString &t : dst.tableNames()) {
            if (isBackupBookkeeping(t))
                continue;
            const TableSummary s = summarise(dst, t);
            dst.exec(QStringLiteral("INSERT INTO BackupTables (TableName, RowCount, Digest) VALUES (?, ?, ?)"), Params{t, s.rows, s.digest});
        }
        write.commit();
    } catch (...) {
        removeSqliteFile(tmpPath);
        removeSqliteFile(copyPath);
        throw;
    }
    removeSqliteFile(copyPath);
    if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        removeSqliteFile(tmpPath);
        throw DbError(QStringLiteral("无法写入备份文件%1！").arg(file));
    }
}

QString restoreAccount(Connection &conn, const QString &file, const QString &dbName, bool replace, const Progress &progress)
{
    sql::requireDatabaseName(dbName);
    if (conn.inTransaction())
        throw DbError(QStringLiteral("事务进行中，不能恢复帐套！"));
    // Held from here (or from the question that cut the others off) to the end, whatever the end.
    conn.useDatabase(QString());
    const SetRestoreHold hold(conn, dbName);
    Connection backup;
    const int version = openBackup(backup, file);
    const bool leftover = isUnfinishedLeftover(conn, dbName);
    const bool exists = conn.databaseExists(dbName) && !leftover;
    if (exists && !replace)
        throw DbError(QStringLiteral("数据库“%1”已经存在！").arg(dbName), DbError::Kind::DuplicateKey);
    if (exists)
        refuseWhileInUse(conn, dbName);

    // Built whole under a name of its own, then swapped in: at every instant dbName is either the
    // old set or the new one. A staging set a killed restore left behind goes first.
    const QString staging = stagingName(dbName);
    conn.useDatabase(QString());
    if (conn.databaseExists(staging))
        conn.dropDatabase(staging);
    conn.createDatabase(staging);
    try {
        conn.useDatabase(staging);
        markUnfinished(conn);
        {
            Transaction t(conn);
            migrate(conn, version);
            createMissingTables(backup, conn);
            copyAllTables(backup, conn, progress, QStringLiteral("恢复已取消！"));
            t.commit();
        }
        // A new set stays marked unfinished until it is registered; a replaced one is registered.
        if (exists)
            clearUnfinished(conn);
        conn.useDatabase(QString());
        if (exists)
            noteSetReplaced(conn, dbName);
        conn.replaceDatabase(staging, dbName);
    } catch (...) {
        detail::dropQuietly(conn, staging);
        throw;
    }
    conn.useDatabase(dbName);
    return prepareReadOnlyRole(conn);
}

} // namespace tavro::db
