#pragma once

#include "tavro/database/accountdb.h"
#include "tavro/platform/connection.h"

#include <QString>
#include <functional>

namespace tavro::core {

// Rewrites the connection settings of a hosted server name before connecting (server, and possibly
// database, user and password). The default leaves them as given. Errors it raises reach the
// caller of ConnectServer / TestServerConnection.
using HostedServerResolver = std::function<void(QString &server, QString &database, QString &user, QString &password)>;
// An empty function restores the default.
void setHostedServerResolver(HostedServerResolver resolver);

// Opens conn on server ("." or empty: the embedded engine in the program's Data folder; otherwise
// PostgreSQL host[:port]) and selects database (empty or "MSDB": the registry only). An open
// connection is closed first. False when it does not open; nothing is shown. A refusal that says
// what to do (a login that may not update the server's functions) is raised as its DbError.
bool ConnectServer(Connection &conn, const QString &server, const QString &user, const QString &password,
                   const QString &database);
// True when a temporary connection with these settings opens; it is closed at once. Clears the
// busy cursor callers set while testing. A refusal that says what to do is raised, as above.
bool TestServerConnection(const QString &server, const QString &user, const QString &password, const QString &database);

// Selects another database of the server; false on any error.
bool UseDatabase(Connection &conn, const QString &database);
// Drops an account database; errors (the database in use by this or another program, missing)
// reach the caller.
bool DropDatabase(Connection &conn, const QString &database);
// True when the connection still answers a query on the account database.
bool ConnectionAlive(Connection &conn);
// Schema version of the current account database (largest XTUpgrade.CurrVersion) as text.
QString GetDatabaseVersion(Connection &conn);

// Writes a backup of database to file; false on any error, nothing shown.
bool BackupDatabase(Connection &conn, const QString &database, const QString &file);
// Restores file over database on the shared connection (replacing it). On failure shows
// "还原数据库失败！原因：" + reason and answers false. dataFolder is the Data folder of the embedded
// engine, where the connection keeps its files anyway; it is accepted for the callers' sake.
bool RestoreDatabase(const QString &file, const QString &database, const QString &dataFolder);
// Told when the question before a restore is answered 否: nothing failed, nothing changed.
inline const QString NothingRestoredMessage = QStringLiteral("没有恢复数据，帐套保持原样。");
// Ends other sessions on database before a restore, asking first (the programs that recorded the
// set named below the question); false when the user declines, who is told nothing was restored.
// Either way it says why it answers false, so the caller adds nothing.
// The set is held for the restore first (db::holdSetForRestore), so that no program comes back
// into it; true leaves it held for the restore that follows, which releases it, false releases it.
// The programs that registered the set as open count on both engines: after 是 those whose
// sessions were ended count no longer; when no session stands for them (the embedded engine has
// no server sessions) they are named without the question and the answer is false.
// Leaves conn on the registry, where the restore that follows expects it.
bool KillDatabaseSessions(Connection &conn, const QString &database);
// Makes a database file an account database named database, on the shared connection. Embedded
// engine: dataFile (an SQLite account file, or one of our backup files) is copied into the Data
// folder as the database's file; logFile is not needed. PostgreSQL: dataFile is restored as a
// backup. An existing database of that name is never overwritten.
bool AttachDatabase(const QString &dataFile, const QString &logFile, const QString &database);
// Records the account set conn works in as open by this program and keeps the record fresh while
// the program runs (every db::kOpenSetBeatSeconds), following conn to whichever set it moves to.
// Called at each login: the set conn works in now is the one the operator logged in to.
void TrackOpenSet(Connection &conn);
// Whether database, which this program works in, is under another program's restore now or was
// replaced by a restore since the login (TrackOpenSet) opened it. Errors reach the caller.
using SetReplacement = db::SetReplacement;
SetReplacement SetReplacedUnderProgram(Connection &conn, const QString &database);
// The embedded engine's data folder, with a trailing "/".
QString GetSqlServerDataDir();
// True when a table or view objectName exists in database ("MSDB" for the registry; empty: the
// current database). Errors reach the caller.
bool DbObjectExists(Connection &conn, const QString &database, const QString &objectName);

} // namespace tavro::core
