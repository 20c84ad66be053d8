#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QString>
#include <QStringList>

namespace tavro::core {

// ---- datasets written as INSERT statements
// "insert into T(A,B) values(:A,:B)" over the columns of table (in table order) that the dataset
// also has; empty when they share none. The table's columns come from the shared connection, or
// from conn.
QString BuildInsertSQL(const QString &table, const Dataset &ds);
QString BuildInsertSQL(Connection &conn, const QString &table, const Dataset &ds);
// The template with every ":Name" placeholder replaced by the literal of that field in the current
// row (sql::quote: Null, numbers plainly, texts and dates quoted with inner quotes doubled).
// Binary values have no literal and raise DbError. For callers that need the text; statements
// that run should bind (ExecInsertForAllRows).
QString SubstituteFieldParams(const QString &sqlTemplate, const Dataset &ds);
// Runs the template once per visible row of the dataset, from the first, as one prepared
// statement with the row's values bound, in one transaction (a savepoint inside the caller's):
// a failing row leaves none of them. Returns the number of rows run.
int ExecInsertForAllRows(const QString &sqlTemplate, const Dataset &ds);
int ExecInsertForAllRows(Connection &conn, const QString &sqlTemplate, const Dataset &ds);

// ---- statement lists and script files
// Runs the list's statements in order on the shared connection, in one transaction (a savepoint
// inside the caller's), and clears the list. Each entry holds whole statements (several are
// separated by ';'). On failure nothing of the list stays and the list is kept; the error reaches
// the caller.
void ExecSQLBatch(QStringList &statements);
// Runs an SQL script file whose batches are ended by lines reading "GO", all in one transaction:
// a failing batch leaves nothing of the script. A missing file raises "文件%s不存在!"; a failure
// raises "执行SQL脚本文件错误！原因：" + reason (a DbError when the engine refused).
void ExecSqlScriptFile(Connection &conn, const QString &fileName);

// ---- tables
// "delete from table [where condition]". The condition is composed SQL text of the caller (values
// through sql::quote). Returns the rows deleted.
int DeleteFromTable(Connection &conn, const QString &table, const QString &condition = {});
// True when table is one of the connection's own tables (letter case ignored).
bool TableExists(Connection &conn, const QString &table);
// Appends the source rows meeting condition (composed text; all rows when empty) to the
// destination table over the columns both have. Nothing happens when the destination table does
// not exist. Returns the rows copied.
int CopyTableRows(Connection &src, Connection &dst, const QString &srcTable, const QString &dstTable,
                  const QString &condition = {});
// Replaces the base data of a new account database (dst) with that of src, in one transaction of
// dst: empties the base tables, copies every table src's registry XTTables lists (levels -3 to 8,
// not SysDefault, not XTUpgrade), then merges the print templates.
void CopyAccountBaseData(Connection &src, Connection &dst);
// Adds src's print templates (XTReport) to dst, except those whose module and name dst already
// has: dst's own templates win. dst numbers the added templates itself (ReportNo).
void MergeReportTemplates(Connection &src, Connection &dst);
// The main table of a SELECT text: the word after the first "from", lower-cased; empty when none.
QString TableNameFromSQL(const QString &sql);

// ---- dataset helpers for grids
// Switches the filter off, sets the text, switches it on.
void SetDatasetFilter(Dataset &ds, const QString &filter);
// Deletes every row whose field is Null or empty text (also rows hidden by a filter before),
// then removes the filter and goes to the first row.
void DeleteBlankRows(Dataset &ds, const QString &field);
// Appends blank rows until the dataset holds rows rows, then goes to the first row.
void PadDatasetRows(Dataset &ds, int rows);
// Deletes every visible row (pending deletes for applyChanges), the grid detached meanwhile.
void ClearDataset(Dataset &ds);
// Sets field to 1 (on) or 0 on every visible row, the grid detached meanwhile.
void SetFlagOnAllRows(Dataset &ds, bool on, const QString &field);
// Only while dst is editing or inserting: copies the same-named fields of every source row, from
// the first, into dst's current record (the last source row's values remain).
void CopyRowsIntoCurrent(const Dataset &src, Dataset &dst);
// Appends one dst row per source row with the same-named fields copied; the last one is left in
// insert state for the caller.
void AppendRowsFrom(const Dataset &src, Dataset &dst);
// Puts dst into edit (insert when empty) unless already editing or inserting, then copies the
// same-named fields of src's current row.
void CopyCurrentRow(const Dataset &src, Dataset &dst);

} // namespace tavro::core
