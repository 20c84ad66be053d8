#pragma once

// User-defined reports: an administrator's SELECT stored in the module SQL store under "SQLDE" + a
// number, its column rows, a module row of group "2019" for the rights, and its query fields. The
// routines here write and read those rows; the windows bind them.

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QDate>
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavro::reports {

inline const QString UserReportKeyPrefix = QStringLiteral("SQLDE");
inline const QString UserReportGroup = QStringLiteral("2019");
inline constexpr int MaxSimpleQueryFields = 8;

// The key of a new report: "SQLDE" + (the largest number among the existing keys + 1), counted as
// numbers whatever order the keys come in; "SQLDE1" for the first.
QString NextUserReportDataNo(Connection &conn);
// The module id of a new report: "2019" + (the largest number after "2019" among the group's
// module ids + 1), counted as numbers; "20191" for the first.
QString NextUserReportModuleId(Connection &conn);
// The report's module row: its name rewritten when it has one, else a new row of group "2019".
void SaveUserReportModule(Connection &conn, const QString &dataNo, const QString &name);
// Everything a report owns besides its text row: advanced and simple query fields, columns and the
// module row (the caller deletes the text row in the same transaction).
void DeleteUserReportRows(Connection &conn, const QString &dataNo);

// The default range of a date report by its remembered period ("今天", "本周", "上周", "本月",
// "上月", "本年", "上年"; anything else as "本月"), relative to the server's clock.
QPair<QDate, QDate> UserReportDateRange(const QString &period, const QDateTime &now);
// The period word shown in the explanation: the known words as they are, else "本月".
QString UserReportPeriodWord(const QString &period);

// The footer list: the first visible column ("合计") then the summed columns in column order;
// empty when nothing is summed or no column is visible.
QStringList UserReportSumFields(Connection &conn, const QString &dataNo);

// Reads an administrator's SELECT (the condition already in its "%s") through the connection's
// guarded path: it cannot change or lock anything and stops after the connection's time limit.
// A text the engine cannot compile says "SQL语句有语法错!"; one that is no single SELECT, reaches
// for more than reading, runs too long, is cancelled, or whose reader cannot connect, says so.
Dataset RunUserReportSql(Connection &conn, const QString &sql);

// The result columns of a report's text, read with no row ("1=2" in its "%s"), under the guard.
QStringList UserReportResultColumns(Connection &conn, const QString &sql);

// Why a stored SQL text (a report's, a window's) could not be run as the guarded reads that will
// run it, told as it is saved rather than first when a window opens: the guard's refusal in its
// own words, "SQL语句有语法错!" for a text the engine cannot compile. Checked as its users meet
// it ("1=2" in its "%s"): alone, as a list or a report reads it, and as a derived table with a
// condition after it, as a record editor (by keyColumn, when given) and a count read it; a text
// that runs alone and not so is refused with kSubQueryFault. Empty when it would run.
QString StoredSqlTextFault(Connection &conn, const QString &sql, const QString &keyColumn = {});
inline const QString kSubQueryFault = QStringLiteral("SQL语句不能作为子查询使用，修改、新增资料或统计数量时会出错！");

} // namespace tavro::reports
