#include "tavro/database/accountdb.h"

#include "internal.h"
#include "tavro/platform/sqltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>

namespace tavro::db {

namespace {

const QString kBackupInfo = QStringLiteral("BackupInfo");

void openFile(Connection &c, const QString &path, bool mustExist)
{
    ConnectParams p;
    p.server = QStringLiteral(".");
    p.file = path;
    p.mustExist = mustExist;
    c.open(p);
}

// Opens a backup file and answers its schema version; a missing, unreadable or foreign file is
// refused before anything else happens.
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
    return v.toInt();
}

// Replaces the rows of every table both sides have with those of from, in one transaction of to.
void copyAllTables(Connection &from, Connection &to, const Progress &progress, const QString &cancelText)
{
    QStringList tables;
    for (const QString &t : from.tableNames()) {
        if (t.compare(kBackupInfo, Qt::CaseInsensitive) != 0 && to.tableExists(t))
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
}

// Creates dbName with the backup's schema version and rows; on failure it is removed again.
void restoreInto(Connection &conn, Connection &backup, int version, const QString &dbName, const Progress &progress)
{
    conn.createDatabase(dbName);
    try {
        conn.useDatabase(dbName);
        Transaction t(conn);
        migrate(conn, version);
        copyAllTables(backup, conn, progress, QStringLiteral("恢复已取消！"));
        t.commit();
    } catch (...) {
        detail::dropQuietly(conn, dbName);
        throw;
    }
}

void removeSqliteFile(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

} // namespace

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

    // A connection of its own keeps the caller's database and transaction untouched.
    Connection src;
    ConnectParams params = conn.params();
    params.database = dbName;
    src.open(params);
    const int version = schemaVersion(src);
    if (version <= 0)
        throw DbError(QStringLiteral("数据库“%1”不是帐套数据库！").arg(dbName));
    if (version > latestSchemaVersion())
        throw DbError(QStringLiteral("帐套数据库“%1”的版本（第%2版）高于本程序（第%3版），不能备份！").arg(dbName).arg(version).arg(latestSchemaVersion()));

    // Written beside the target and renamed at the end, so a failed backup never leaves a half
    // file under the target's name.
    QTemporaryFile tmp(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        throw DbError(QStringLiteral("无法创建备份文件%1！").arg(file));
    tmp.close();
    const QString tmpPath = tmp.fileName();
    try {
        Connection dst;
        openFile(dst, tmpPath, true);
        Transaction read(src); // one consistent view of the source
        if (src.transactionDepth() == 1)
            src.useSnapshot();
        Transaction write(dst);
        migrate(dst, version);
        copyAllTables(src, dst, progress, QStringLiteral("备份已取消！"));
        dst.execSchema(QStringLiteral("CREATE TABLE BackupInfo (SourceDBName VARCHAR(60), BackupDate {DATETIME}, SchemaVersion INTEGER)"));
        dst.exec(QStringLiteral("INSERT INTO BackupInfo (SourceDBName, BackupDate, SchemaVersion) VALUES (?, GetDate(), ?)"), Params{dbName, version});
        write.commit();
    } catch (...) {
        removeSqliteFile(tmpPath);
        throw;
    }
    if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        removeSqliteFile(tmpPath);
        throw DbError(QStringLiteral("无法写入备份文件%1！").arg(file));
    }
}

void restoreAccount(Connection &conn, const QString &file, const QString &dbName, bool replace, const Progress &progress)
{
    sql::requireIdentifier(dbName);
    if (conn.inTransaction())
        throw DbError(QStringLiteral("事务进行中，不能恢复帐套！"));
    Connection backup;
    const int version = openBackup(backup, file);
    if (!conn.databaseExists(dbName)) {
        restoreInto(conn, backup, version, dbName, progress);
        return;
    }
    if (!replace)
        throw DbError(QStringLiteral("数据库“%1”已经存在！").arg(dbName), DbError::Kind::DuplicateKey);

    // The set being replaced is saved first, so a failed or cancelled restore can give it back.
    QTemporaryFile safety(QDir::tempPath() + QStringLiteral("/tavro-") + dbName + QStringLiteral("-XXXXXX.bak"));
    if (!safety.open())
        throw DbError(QStringLiteral("无法创建临时备份文件！"));
    safety.close();
    backupAccount(conn, dbName, safety.fileName());
    conn.useDatabase(QString());
    conn.dropDatabase(dbName);
    try {
        restoreInto(conn, backup, version, dbName, progress);
    } catch (const DbError &e) {
        try {
            Connection saved;
            const int savedVersion = openBackup(saved, safety.fileName());
            restoreInto(conn, saved, savedVersion, dbName, {});
            conn.useDatabase(QString());
        } catch (const DbError &) {
            safety.setAutoRemove(false);
            throw DbError(e.text() + QStringLiteral("\n原帐套数据已保存在文件%1中，请用它恢复！").arg(safety.fileName()), e.kind(), e.detail());
        }
        throw;
    }
}

} // namespace tavro::db
