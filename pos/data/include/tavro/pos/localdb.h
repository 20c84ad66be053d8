#pragma once

// The till's local database: one SQLite file (SysFile/Tavro.mdb) with copies of the base tables,
// the till's own offline records, its number sequences and the download marks. Its tables come
// from the till's numbered migrations, so a file of any earlier version is brought up to date.

#include "tavro/database/accountdb.h"
#include "tavro/platform/connection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavro::pos {

// The local schema's migrations, in version order. A line "-- @account-set migration NNNN" of a
// local migration stands for that migration of the account set's schema, so a change to tables
// the till copies is written once for both databases.
QList<db::Migration> localMigrations();
int latestLocalVersion();
// Opens path on conn (creating the file when missing), switches it to WAL and applies the
// pending local migrations. Throws DbError.
void openLocalFile(Connection &conn, const QString &path);

// The download mark of a table: 0 when it has no row.
int GetDownLogNo(Connection &local, const QString &table);
// Sets the mark; a table without a row keeps none (and so stays at 0).
void SetDownLogNo(Connection &local, const QString &table, qint64 number);

// The tables ClearLocalData empties, in order (JBOrgan, QTBill, FuncKeySet and the work tables
// keep their rows).
QStringList clearedLocalTables();
// Empties the local data in one transaction (marks to 0, the tables above), then resets the
// till's settings file to a new till's. Throws DbError (nothing changed) on failure.
void ClearLocalData(Connection &local, const QString &iniFile);

} // namespace tavro::pos
