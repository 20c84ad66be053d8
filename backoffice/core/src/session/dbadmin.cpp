#include "tavro/core/dbadmin.h"

#include "tavro/core/dmfm.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"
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
        return conn.tryOpen(p);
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
        ok = probe.tryOpen(p);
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
    const QString prefix = QStringLiteral("还原数据库失败！原因：");
    try {
        db::restoreAccount(DMFM().PADOConnetion1, file, database, true);
        return true;
    } catch (const DbError &e) {
        return failWith(prefix, e.text());
    } catch (const std::exception &e) {
        return failWith(prefix, QString::fromUtf8(e.what()));
    }
}

bool KillDatabaseSessions(Connection &conn, const QString &database)
{
    // The restore that follows works from the registry, never from the set it replaces.
    conn.useDatabase(QString());
    const QVariantList sessions = conn.otherSessions(database);
    if (sessions.isEmpty())
        return true;
    if (ShowMessageBox(QStringLiteral("有其他用户正在使用该帐套，要还原数据库必须断开，连接确实要断开吗？"), QStringLiteral("提示"),
                       QMessageBox::Information, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    for (const QVariant &id : sessions)
        DMFM().PADOConnetion1.endSession(id);
    return true;
}

bool AttachDatabase(const QString &dataFile, const QString &logFile, const QString &database)
{
    Q_UNUSED(logFile);
    const QString prefix = QStringLiteral("附加数据库失败！原因：");
    Connection &conn = DMFM().PADOConnetion1;
    try {
        sql::requireIdentifier(database);
        if (conn.databaseExists(database))
            return failWith(prefix, QStringLiteral("数据库“%1”已经存在！").arg(database));
        if (!conn.params().isEmbedded()) {
            db::restoreAccount(conn, dataFile, database, false);
            return true;
        }
        // The embedded engine keeps each account set as "<name>.db" in its data folder.
        const QString target = conn.params().dataFolder + QLatin1Char('/') + database.toLower() + QStringLiteral(".db");
        if (!QFile::copy(dataFile, target))
            return false;
        ConnectParams p = conn.params();
        p.database = database;
        Connection probe;
        QString error;
        if (!probe.tryOpen(p, &error)) {
            QFile::remove(target);
            return failWith(prefix, error);
        }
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
