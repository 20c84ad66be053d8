#pragma once

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace tavro::core {

// Date and time of the database server ("Select GetDate() As ServerTime" on the shared
// connection). Document dates and the numbering day come from here. Errors reach the caller.
QDateTime GetServerTime();

// The computer's name as written into the user log.
QString GetLocalComputerName();
// The fallbacks of GetLocalComputerName: no name could be read (nullopt) gives "127.0.0.1", an
// empty name "未知计算机".
QString computerNameOrFallback(const std::optional<QString> &name);

// True when a form whose objectName equals formName exactly (letter case counts) exists: a
// top-level window of the application or a form inside an MDI subwindow. A form counts until its
// object is destroyed.
bool IsFormOpen(const QString &formName);

// ---- module SQL store (XTSqlData, XTSqlField) on the shared connection
// Each read raises what the user is shown: no row "该模块没有SQL语句！", a database error
// "存取数据库错误！" (a DbError of the engine's kind). Inside a transaction a failed read leaves the
// transaction usable.
// The SQL text of a module.
QString GetModuleSQL(const QString &moduleNo);
// The SQL text of a module and where it comes from: the program's own when it is the text the
// program ships for that key, unchanged (db::isShippedModuleSql); read it with
// Connection::queryText(source, ...).
struct ModuleText {
    QString sql;
    SqlSource source = SqlSource::Operator;
};
ModuleText ReadModuleSQL(const QString &moduleNo);
// The module's grid columns in SerialNo order.
Dataset OpenModuleFields(const QString &moduleNo);
// SqFieldName of the first column row flagged KeyFlag; none flagged raises "该模块的SQL语句没有设置主键！".
QString GetModuleKeyField(const QString &moduleNo);

// ---- single values on the shared connection (table and field names must be plain identifiers;
// values are bound). Errors reach the caller.
// resultField of the first row of table whose keyField equals keyValue, as text; empty when none.
QString LookupField(const QString &table, const QString &keyField, const QString &resultField, const QVariant &keyValue);
// True when table has a row whose field equals value.
bool RecordExists(const QString &table, const QString &field, const QVariant &value);

} // namespace tavro::core
