/*
 * Keeps the database rows of user-defined reports and runs their SQL. New keys and module ids come
 * from the largest number in use, and a report's module row and dependent rows are written or
 * removed on the caller's connection, with no transaction opened here. Report texts go through the
 * connection's guarded calls, and engine errors that explain nothing become one plain message.
 * Column lookup and the check of a stored text share a variant of the SQL that returns no rows.
 */
#include "userreports/userreport.h"

#include "tavro/core/textdate.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/platform/usererror.h"

#include <algorithm>

namespace tavro::reports {

namespace {

// The number after a key's prefix; 0 when what follows is no number.
qint64 numberAfter(const QString &key, int prefixLength)
{
    // The prefix is skipped by length and not compared. With length 5, "SQLDE12" gives 12;
    // letters, a negative number or one too large for qint64 give 0, so such keys do not affect
    // the maximum.
    bool ok = false;
    const qint64 n = key.mid(prefixLength).trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

QString NextUserReportDataNo(Connection &conn)
{
    // Takes the maximum in code because text order would rank SQLDE9 above SQLDE10; with these two
    // the next key is SQLDE11. The key is not reserved until the caller inserts its row.
    const Dataset keys = conn.query(QStringLiteral("SELECT DataNo FROM XTSqlData WHERE DataType=?"), Params{QStringLiteral("自定义报表")});
    qint64 largest = 0;
    for (int r = 0; r < keys.rowCount(); ++r)
        largest = std::max(largest, numberAfter(keys.value(r, QStringLiteral("DataNo")).toString(), int(UserReportKeyPrefix.size())));
    return UserReportKeyPrefix + QString::number(largest + 1);
}

// Ids are compared as numbers: the largest text ("20199" > "201910") would hand out an id that
// is already taken once the group has ten reports.
QString NextUserReportModuleId(Connection &conn)
{
    const Dataset ids = conn.query(QStringLiteral("SELECT ModuleId FROM XTModule WHERE GroupNo=?"), Params{UserReportGroup});
    qint64 largest = 0;
    for (int r = 0; r < ids.rowCount(); ++r)
        largest = std::max(largest, numberAfter(ids.value(r, QStringLiteral("ModuleId")).toString(), int(UserReportGroup.size())));
    // With the ids 20199 and 201910 the numbers are 9 and 10, so the next id is 201911.
    return UserReportGroup + QString::number(largest + 1);
}

void SaveUserReportModule(Connection &conn, const QString &dataNo, const QString &name)
{
    // The row is found by the report's key in ModuleNo. An existing row keeps its ModuleId, so
    // whatever refers to that id still holds after a rename.
    const QVariant id = conn.scalar(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo=?"), Params{dataNo});
    if (!id.isNull()) {
        conn.exec(QStringLiteral("UPDATE XTModule SET GroupNo=?, ModuleNo=?, ModuleName=? WHERE ModuleId=?"),
                  Params{UserReportGroup, dataNo, name, id});
        return;
    }
    conn.exec(QStringLiteral("INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES (?,?,?,?,1)"),
              Params{NextUserReportModuleId(conn), UserReportGroup, dataNo, name});
}

void DeleteUserReportRows(Connection &conn, const QString &dataNo)
{
    // The report's key sits in differently named columns: ModuleNo, ModuleId and DataNo. In
    // XTModule it is ModuleNo, since ModuleId there holds the "2019" id.
    conn.exec(QStringLiteral("DELETE FROM XTFCondition WHERE ModuleNo=?"), Params{dataNo});
    conn.exec(QStringLiteral("DELETE FROM XTJDQry WHERE ModuleId=?"), Params{dataNo});
    conn.exec(QStringLiteral("DELETE FROM XTSqlField WHERE DataNo=?"), Params{dataNo});
    conn.exec(QStringLiteral("DELETE FROM XTModule WHERE ModuleNo=?"), Params{dataNo});
}

QString UserReportPeriodWord(const QString &period)
{
    static const QStringList known = {QStringLiteral("今天"), QStringLiteral("本周"), QStringLiteral("上周"), QStringLiteral("本月"),
                                      QStringLiteral("上月"), QStringLiteral("本年"), QStringLiteral("上年")};
    const QString word = period.trimmed();
    return known.contains(word) ? word : QStringLiteral("本月");
}

QPair<QDate, QDate> UserReportDateRange(const QString &period, const QDateTime &now)
{
    using namespace core;
    // Reducing the word first means that only 本月 can reach the last return. Offset 0 is the
    // current period and -1 the one before; both dates belong to the range.
    const QString word = UserReportPeriodWord(period);
    if (word == QStringLiteral("今天"))
        return {now.date(), now.date()};
    if (word == QStringLiteral("本周"))
        return {FirstDayOfWeekOffset(0, now).date(), LastDayOfWeekOffset(0, now).date()};
    if (word == QStringLiteral("上周"))
        return {FirstDayOfWeekOffset(-1, now).date(), LastDayOfWeekOffset(-1, now).date()};
    if (word == QStringLiteral("上月"))
        return {FirstDayOfMonthOffset(-1, now).date(), LastDayOfMonthOffset(-1, now).date()};
    if (word == QStringLiteral("本年"))
        return {FirstDayOfYearOffset(0, now).date(), LastDayOfYearOffset(0, now).date()};
    if (word == QStringLiteral("上年"))
        return {FirstDayOfYearOffset(-1, now).date(), LastDayOfYearOffset(-1, now).date()};
    return {FirstDayOfMonthOffset(0, now).date(), LastDayOfMonthOffset(0, now).date()};
}

QStringList UserReportSumFields(Connection &conn, const QString &dataNo)
{
    const Dataset sums =
        conn.query(QStringLiteral("SELECT SqFieldName FROM XTSqlField WHERE SumFlag=1 AND DataNo=? ORDER BY SerialNo"), Params{dataNo});
    if (sums.isEmpty())
        return {};
    // The lowest SerialNo among the visible columns supplies the label. A visible Name with summed
    // Qty and Amount gives Name, Qty, Amount; callers rely on the label being first.
    const QVariant label = conn.scalar(
        QStringLiteral("SELECT SqFieldName FROM XTSqlField WHERE ClientVisibleFlag=1 AND DataNo=? ORDER BY SerialNo LIMIT 1"), Params{dataNo});
    if (label.isNull())
        return {};
    QStringList fields{label.toString()};
    for (int r = 0; r < sums.rowCount(); ++r)
        fields << sums.value(r, QStringLiteral("SqFieldName")).toString();
    return fields;
}

Dataset RunUserReportSql(Connection &conn, const QString &sql)
{
    try {
        return conn.queryGuarded(sql);
    } catch (const DbError &e) {
        // An error that already explains itself passes unchanged, so the guard's reasons reach the
        // user.
        if (e.saysWhatHappened())
            throw;
        // The engine's own wording means nothing to the person who wrote the report.
        throw UserError(QStringLiteral("SQL语句有语法错!"));
    }
}

namespace {

// The condition is never true, so the columns can be learned without fetching data.
QString withoutRows(const QString &sql, sql::Dialect dialect)
{
    return sql::withCondition(sql, QStringLiteral("1=2"), dialect);
}

// What a check found: empty when the text ran; a lost connection is no fault of the text.
QString checkFault(Connection &conn, const QString &sql)
{
    // Unlike RunUserReportSql this returns the message instead of throwing it, with an empty
    // result for success. A connection failure is still thrown, so that it is not taken for a
    // verdict on the text.
    try {
        conn.checkGuarded(sql);
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::Connection)
            throw;
        return e.saysWhatHappened() ? e.text() : QStringLiteral("SQL语句有语法错!");
    }
    return {};
}

} // namespace

QStringList UserReportResultColumns(Connection &conn, const QString &sql)
{
    return RunUserReportSql(conn, withoutRows(sql, conn.driver().dialect())).fieldNames();
}

QString StoredSqlTextFault(Connection &conn, const QString &sql, const QString &keyColumn)
{
    const sql::Dialect dialect = conn.driver().dialect();
    // The text is tested alone first, so that a failure of the wrapped form can be put down to the
    // wrapping.
    const QString alone = withoutRows(sql, dialect);
    if (QString fault = checkFault(conn, alone); !fault.isEmpty())
        return fault;
    // The column name is joined into the SQL, so only a plain identifier is accepted; any other
    // value falls back to a condition that matches nothing. GoodsId gives WHERE q.GoodsId=?.
    const QString condition = sql::isIdentifier(keyColumn) ? QStringLiteral(" WHERE q.") + keyColumn + QStringLiteral("=?") : QStringLiteral(" WHERE 1=2");
    const QString wrapped = sql::enclose(QStringLiteral("SELECT * FROM ("), alone, QStringLiteral(") q") + condition, dialect);
    // The general message is recognised by its exact wording, so it must stay identical to the one
    // in checkFault. Other reasons are passed on as they are.
    if (const QString fault = checkFault(conn, wrapped); !fault.isEmpty())
        return fault == QStringLiteral("SQL语句有语法错!") ? kSubQueryFault : fault;
    return {};
}

} // namespace tavro::reports
