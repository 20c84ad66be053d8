#include "tavro/core/dbadmin.h"

#include "tavro/core/config.h"
#include "tavro/core/dmfm.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/messages.h"

#include <QApplication>
#include <QFile>

namespace tavro::core {

namespace {

HostedServerResolver g_resolver;

// The timeouts of the connection the program works on and of a settings test.
constexpr int kConnectTimeoutSec = 53;
constexpr int kTestTimeoutSec = 35;

ConnectParams serverParams(QString server, QString user, QString password, QString database, int timeoutSec)
{
    if (g_resolver)
        g_resolver(server, database, user, password);
    ConnectParams p;
    p.server = server;
    p.user = user;
    p.password = password;
    p.database = database;
    p.dataFolder = dataDir();
    p.pgDatabase = DMFM().ServerDatabase;
    p.connectTimeoutSec = timeoutSec;
    p.readTimeoutSec = IniFile(configIniPath()).ReadInteger(ini::ServerSection, ini::QueryTimeoutKey, p.readTimeoutSec);
    if (p.readTimeoutSec <= 0)
        p.readTimeoutSec = ConnectParams().readTimeoutSec;
    // Megabytes of values an operator-written query's rows may hold before it is stopped: one
    // setting for every connection of the program, 256 when missing.
    constexpr int kDefaultQueryLimitMB = 256;
    const int limitMB = IniFile(configIniPath()).ReadInteger(ini::ServerSection, QStringLiteral("查询结果上限MB"), kDefaultQueryLimitMB);
    SqlDriver::setGuardLimitBytes(qint64(limitMB > 0 ? limitMB : kDefaultQueryLimitMB) << 20);
    return p;
}

bool failWith(const QString &prefix, const QString &reason)
{
    ShowMessageBox(prefix + reason, QStringLiteral("错误"), QMessageBox::Critical);
    return false;
}

bool isRegistry(const QString &database)
{
    return database.compare(QLatin1String("msdb"), Qt::CaseInsensitive) == 0;
}

} // namespace

void setHostedServerResolver(HostedServerResolver resolver)
{
    g_resolver = std::move(resolver);
}

bool ConnectServer(Connection &conn, const QString &server, const QString &user, const QString &password,
                   const QString &database)
{
    const QString name = server.isEmpty() ? QStringLiteral(".") : server;
    const ConnectParams p = serverParams(name, user, password, database, kConnectTimeoutSec);
    try {
        conn.open(p);
        return true;
    } catch (const DbError &e) {
        // A refusal says what to do (a login that may not update the server's functions).
        if (e.kind() == DbError::Kind::Refused)
            throw;
        return false;
    } catch (...) {
        return false;
    }
}

bool TestServerConnection(const QString &server, const QString &user, const QString &password, const QString &database)
{
    bool ok = false;
    const ConnectParams p = serverParams(server, user, password, database, kTestTimeoutSec);
    try {
        Connection probe;
        probe.open(p);
        ok = true;
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::Refused) {
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            throw;
        }
        ok = false;
    } catch (...) {
        ok = false;
    }
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    return ok;
}

bool UseDatabase(Connection &conn, const QString &database)
{
    try {
        conn.useDatabase(database);
        return true;
    } catch (...) {
        return false;
    }
}

bool DropDatabase(Connection &conn, const QString &database)
{
    db::refuseWhileInUse(conn, database);
    conn.dropDatabase(database);
    return true;
}

bool ConnectionAlive(Connection &conn)
{
    if (!conn.isOpen())
        return false;
    try {
        conn.guarded([&] { conn.query(QStringLiteral("Select UserNo From JBUser Where 1<>1")); });
        return true;
    } catch (...) {
        return false;
    }
}

QString GetDatabaseVersion(Connection &conn)
{
    return conn.scalar(QStringLiteral("Select Max(CurrVersion) As CurrVersion From XTUpgrade")).toString();
}

bool BackupDatabase(Connection &conn, const QString &database, const QString &file)
{
    try {
        db::backupAccount(conn, database, file);
        return true;
    } catch (...) {
        return false;
    }
}

bool RestoreDatabase(const QString &file, const QString &database, const QString &dataFolder)
{
    Q_UNUSED(dataFolder);
    Connection &conn = DMFM().PADOConnetion1;
    QString notice, failure;
    try {
        notice = db::restoreAccount(conn, file, database, true);
    } catch (const DbError &e) {
        failure = e.text();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // The hold the question before kept ends with the restore, also where the restore never took
    // it over (its work session lost), and before any box.
    db::releaseSetFromRestore(conn, database);
    if (!failure.isEmpty())
        return failWith(QStringLiteral("还原数据库失败！原因："), failure);
    if (!notice.isEmpty())
        ShowHintBox(notice);
    return true;
}

bool KillDatabaseSessions(Connection &conn, const QString &database)
{
    // The restore that follows works from the registry, never from the set it replaces. The set
    // is held before anyone is looked for, so that nobody comes back into it from then on; the
    // restore releases it, a refusal here at once.
    conn.useDatabase(QString());
    db::SetRestoreHold hold(conn, database);
    const QVariantList sessions = conn.otherSessions(database);
    const QList<db::OpenSetUser> programs = db::otherOpenSetUsers(conn, database);
    if (sessions.isEmpty() && programs.isEmpty()) {
        hold.keep();
        return true;
    }
    // Programs that no session of the server stands for (a program on the embedded engine works
    // in the file itself) cannot be cut off from here: they are named, and nothing asks a
    // question whose 是 could not do what it says.
    // No box is shown while the set is held: its holder may leave it there (or lose its session)
    // for as long as it likes, and every till and login would wait on it.
    if (sessions.isEmpty()) {
        hold.release();
        ShowErrorBox(QStringLiteral("以下程序正在使用该帐套，请先关闭它们后再还原：\n") + db::describeOpenSetUsers(programs));
        return false;
    }
    // The programs that recorded the set are named; a session no program recorded stands for
    // something else working in it (a report tool, an older program).
    QString question = QStringLiteral("有其他用户正在使用该帐套，要还原数据库必须断开，连接确实要断开吗？");
    if (!programs.isEmpty())
        question += QStringLiteral("\n") + db::describeOpenSetUsers(programs);
    if (!AskBeforeLosing(question, QStringLiteral("提示"), QMessageBox::Information)) {
        hold.release();
        ShowHintBox(NothingRestoredMessage);
        return false;
    }
    for (const QVariant &id : sessions)
        DMFM().PADOConnetion1.endSession(id);
    // Their programs lost their sessions in the set with that, and none comes back while it is
    // held: what they recorded counts no longer.
    db::forgetOtherOpenSets(conn, database);
    hold.keep();
    return true;
}

void TrackOpenSet(Connection &conn)
{
    db::trackOpenSet(conn);
}

SetReplacement SetReplacedUnderProgram(Connection &conn, const QString &database)
{
    return db::setReplacedSinceLogin(conn, database).replaced;
}

bool AttachDatabase(const QString &dataFile, const QString &logFile, const QString &database)
{
    Q_UNUSED(logFile);
    const QString prefix = QStringLiteral("附加数据库失败！原因：");
    Connection &conn = DMFM().PADOConnetion1;
    try {
        sql::requireIdentifier(database);
        if (conn.databaseExists(database) && !db::isUnfinishedLeftover(conn, database))
            return failWith(prefix, QStringLiteral("数据库“%1”已经存在！").arg(database));
        if (!conn.params().isEmbedded()) {
            if (const QString notice = db::restoreAccount(conn, dataFile, database, false); !notice.isEmpty())
                ShowHintBox(notice);
            return true;
        }
        // Only an account set of a version this program knows, whole, is taken; it is copied
        // under a name of its own, marked unfinished until registered, and moved to its name.
        {
            Connection probe;
            ConnectParams fp;
            fp.server = QStringLiteral(".");
            fp.file = dataFile;
            fp.mustExist = true;
            if (!probe.tryOpen(fp))
                return failWith(prefix, QStringLiteral("文件%1不是帐套数据库文件！").arg(dataFile));
            const Dataset check = probe.query(QStringLiteral("PRAGMA quick_check"));
            if (check.rowCount() != 1 || check.value(0, 0).toString() != QLatin1String("ok"))
                return failWith(prefix, QStringLiteral("文件%1已损坏！").arg(dataFile));
            const int version = db::schemaVersion(probe);
            if (version <= 0 || !probe.tableExists(QStringLiteral("JBUser")))
                return failWith(prefix, QStringLiteral("文件%1不是帐套数据库文件！").arg(dataFile));
            if (version > db::latestSchemaVersion())
                return failWith(prefix, QStringLiteral("帐套数据库文件%1的版本（第%2版）高于本程序（第%3版），请先升级程序！").arg(dataFile).arg(version).arg(db::latestSchemaVersion()));
        }
        const QString staging = (QStringLiteral("tavro_attach_") + database.toLower()).left(63);
        const QString stagingFile = conn.params().dataFolder + QLatin1Char('/') + staging + QStringLiteral(".db");
        const QString home = conn.currentDatabase();
        conn.useDatabase(QString());
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(stagingFile + suffix);
        if (!QFile::copy(dataFile, stagingFile))
            return failWith(prefix, QStringLiteral("无法复制文件%1！").arg(dataFile));
        try {
            conn.useDatabase(staging);
            // A backup file brings its bookkeeping tables; the set does not keep them.
            for (const QString &t : {QStringLiteral("BackupInfo"), QStringLiteral("BackupTables")}) {
                if (conn.tableExists(t))
                    conn.exec(QStringLiteral("DROP TABLE ") + t);
            }
            db::markUnfinished(conn);
            conn.useDatabase(QString());
            conn.replaceDatabase(staging, database);
        } catch (const DbError &) {
            UseDatabase(conn, QString());
            QFile::remove(stagingFile);
            UseDatabase(conn, home);
            throw;
        }
        UseDatabase(conn, home);
        return true;
    } catch (const DbError &e) {
        return failWith(prefix, e.text());
    }
}

QString GetSqlServerDataDir()
{
    return dataDir() + QLatin1Char('/');
}

bool DbObjectExists(Connection &conn, const QString &database, const QString &objectName)
{
    if (!sql::isIdentifier(objectName))
        return false;
    // Asked of the driver itself: the connection's column cache would still know dropped tables.
    const QString db = database.trimmed();
    if (db.isEmpty() || db.compare(conn.currentDatabase(), Qt::CaseInsensitive) == 0)
        return !conn.driver().columnNames(conn, objectName).isEmpty();
    sql::requireIdentifier(db);
    if (isRegistry(db))
        return !conn.driver().columnNames(conn, conn.driver().registrySchema() + QLatin1Char('.') + objectName).isEmpty();
    if (!conn.databaseExists(db))
        return false;
    ConnectParams p = conn.params();
    p.database = db;
    Connection other;
    other.open(p);
    return !other.driver().columnNames(other, objectName).isEmpty();
}

} // namespace tavro::core
