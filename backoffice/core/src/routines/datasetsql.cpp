/*
 * Builds and runs SQL from datasets, statement lists and script files, and copies base data and
 * report templates from one account set to another. A template names dataset fields as
 * placeholders; the inserting functions resolve those names to field positions once, then bind the
 * values row by row to one prepared statement. Work that spans several rows or statements runs
 * under a Transaction that is committed only after the last of them, so an exception leaves before
 * the commit. Overloads without a connection use the shared one of DMFM().
 */
#include "tavro/core/datasetsql.h"

#include "tavro/core/dmfm.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/sqltext.h"
#include "tavro/platform/usererror.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <optional>

namespace tavro::core {

namespace {

using sql::Placeholder;

// Templates name their fields; a "?" has no field to take its value from. Read as the engine of
// the connection they run on reads them.
QList<Placeholder> placeholders(const Connection &conn, const QString &text)
{
    const QList<Placeholder> out = sql::placeholders(text, conn.driver().dialect());
    for (const Placeholder &p : out)
        if (p.name.isEmpty())
            throw DbError(QStringLiteral("SQL语句模板只能使用命名参数！"), DbError::Kind::General, text);
    return out;
}

QString literal(const QVariant &v, const QString &field)
{
    // A null of binary type still goes on to sql::quote; only a binary value that is not null is
    // refused.
    if (v.typeId() == QMetaType::QByteArray && !v.isNull())
        throw DbError(QStringLiteral("二进制字段%1不能写成SQL文本！").arg(field));
    return sql::quote(v);
}

// For table T with columns A and B the result is "insert into T(A,B) values(:A,:B)", so each
// placeholder carries the name of the column it fills. No columns gives an empty string, which
// callers must take as "nothing to insert".
QString insertTemplate(const QString &table, const QStringList &columns)
{
    if (columns.isEmpty())
        return QString();
    QStringList values;
    for (const QString &c : columns)
        values << QLatin1Char(':') + c;
    return QStringLiteral("insert into %1(%2) values(%3)")
        .arg(sql::requireIdentifier(table), columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

// Runs the template for the visible rows that take accepts, binding the placeholders' fields.
int insertRows(Connection &conn, const QString &sqlTemplate, const Dataset &ds, const std::function<bool(int row)> &take)
{
    // Names are resolved before the transaction opens, so a placeholder without a matching field
    // fails before any row is written. The positions keep the placeholders' order, because the
    // values are bound by order further down.
    const QList<Placeholder> ph = placeholders(conn, sqlTemplate);
    QList<int> columns;
    for (const Placeholder &p : ph) {
        const int c = ds.fieldIndex(p.name);
        if (c < 0)
            throw DbError(QStringLiteral("数据集中没有字段%1！").arg(p.name), DbError::Kind::General, sqlTemplate);
        columns << c;
    }
    const int rows = ds.rowCount();
    int done = 0;
    // The statement outlives the transaction: PostgreSQL cannot free it inside an aborted one.
    std::optional<Connection::Statement> statement;
    // Locals are destroyed in reverse order, so this must stay below the statement's declaration
    // for the transaction to end first when exec throws.
    Transaction t(conn);
    for (int row = 0; row < rows; ++row) {
        if (take && !take(row))
            continue;
        // Prepared at the first accepted row and reused afterwards; when take refuses every row
        // the template is never prepared.
        if (!statement)
            statement.emplace(conn, sqlTemplate);
        Params values;
        values.reserve(columns.size());
        for (int c : columns)
            values << ds.value(row, c);
        statement->exec(values);
        ++done;
    }
    t.commit();
    return done;
}

// Tables whose rows are replaced when an account set takes over another one's base data.
const char *const kBaseTables[] = {
    "JBUser",        "JBOrgan",       "JBAccountDetail", "JBSTInOutType",    "JBExpenseType",  "JBClientLevel",
    "KHBChanceLevel", "KHBClientKind", "KHBCreditLevel",  "KHBIndustry",      "KHBInterviewType", "KHBSourece",
    "KHBStatus",     "KHContactKind", "KHContactMeans",  "XTUserLog",        "JBSgroupDetail", "JBSgroup",
    "JBCgroupDetail", "JBCgroup",     "JBSize",          "JBColor",          "JBCardtype",
};

} // namespace

// Takes the table's columns that the dataset also has, in the table's order. Dataset fields
// unknown to the table are dropped, and with no column in common the result is empty.
QString BuildInsertSQL(Connection &conn, const QString &table, const Dataset &ds)
{
    QStringList columns;
    for (const QString &c : conn.columnNames(sql::requireIdentifier(table))) {
        if (ds.hasField(c))
            columns << c;
    }
    return insertTemplate(table, columns);
}

QString BuildInsertSQL(const QString &table, const Dataset &ds)
{
    return BuildInsertSQL(DMFM().PADOConnetion1, table, ds);
}

QString SubstituteFieldParams(const QString &sqlTemplate, const Dataset &ds)
{
    QString out;
    out.reserve(sqlTemplate.size() * 2);
    // Start of the template text not yet copied. For "values(:A)" the placeholder sits at 7 with
    // length 2: "values(" is copied, the literal follows, from becomes 9, and the ")" is added
    // after the loop.
    int from = 0;
    for (const Placeholder &p : placeholders(DMFM().PADOConnetion1, sqlTemplate)) {
        out += QStringView(sqlTemplate).mid(from, p.pos - from);
        out += literal(ds.value(p.name), p.name);
        from = p.pos + p.len;
    }
    out += QStringView(sqlTemplate).mid(from);
    return out;
}

// Returns the number of rows inserted. An empty dataset returns 0 before the template is read, so
// a mistake in the template shows only once there are rows.
int ExecInsertForAllRows(Connection &conn, const QString &sqlTemplate, const Dataset &ds)
{
    if (ds.isEmpty())
        return 0;
    return insertRows(conn, sqlTemplate, ds, {});
}

int ExecInsertForAllRows(const QString &sqlTemplate, const Dataset &ds)
{
    return ExecInsertForAllRows(DMFM().PADOConnetion1, sqlTemplate, ds);
}

// Runs the statements as one transaction and empties the caller's list only after the commit;
// after an exception the list is still complete. A list that is empty or holds only blank texts is
// left as it is.
void ExecSQLBatch(QStringList &statements)
{
    if (statements.join(QLatin1Char('\n')).trimmed().isEmpty())
        return;
    Connection &conn = DMFM().PADOConnetion1;
    Transaction t(conn);
    for (const QString &s : std::as_const(statements))
        conn.execBatch(s);
    t.commit();
    statements.clear();
}

void ExecSqlScriptFile(Connection &conn, const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        throw UserError(QStringLiteral("文件%1不存在!").arg(fileName));
    const QString failure = QStringLiteral("执行SQL脚本文件错误！原因：");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(failure + file.errorString());
    const QString script = QString::fromUtf8(file.readAll());
    file.close();
    try {
        // One transaction spans all batches of the script. It lives inside the try block, so it
        // has already ended when the handler raises the error again.
        Transaction t(conn);
        for (const QString &batch : sql::splitGoBatches(script)) {
            if (!batch.trimmed().isEmpty())
                conn.execBatch(batch);
        }
        t.commit();
    } catch (const DbError &e) {
        // The kind stays, so that a lost connection is still recognised.
        throw DbError(failure + e.text(), e.kind(), e.detail());
    }
}

// The condition is SQL text without the word "where" and goes in exactly as given, so values in it
// must already be quoted. A blank condition deletes every row of the table.
int DeleteFromTable(Connection &conn, const QString &table, const QString &condition)
{
    QString sql = QStringLiteral("delete from ") + sql::requireIdentifier(table);
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + condition;
    return conn.exec(sql);
}

bool TableExists(Connection &conn, const QString &table)
{
    return conn.tableNames().contains(table, Qt::CaseInsensitive);
}

int CopyTableRows(Connection &src, Connection &dst, const QString &srcTable, const QString &dstTable, const QString &condition)
{
    return db::copyTableRows(src, dst, srcTable, dstTable, condition);
}

// Clears the base tables in the destination, copies the tables registered in the source, then
// merges the report templates, all before one commit on the destination. The deletes come first so
// that the copied rows do not meet the old ones.
void CopyAccountBaseData(Connection &src, Connection &dst)
{
    Transaction t(dst);
    // Tables an older schema does not have yet are passed over.
    const QStringList dstTables = dst.tableNames();
    for (const char *table : kBaseTables) {
        const QString name = QString::fromLatin1(table);
        if (dstTables.contains(name, Qt::CaseInsensitive))
            DeleteFromTable(dst, name);
    }
    const QStringList srcTables = src.tableNames();
    // Prepared once on the source and run again for each level. A null SysDefault counts as 0, so
    // such tables are copied as well.
    Connection::Statement registry(src, QStringLiteral("Select * From XTTables Where TLevel=:TLevel And COALESCE(SysDefault,0)=0"));
    // Tables are copied in ascending TLevel, from -3 to 8; a table registered with a level outside
    // this range is not copied.
    for (int level = -3; level <= 8; ++level) {
        const Dataset listed = registry.query(Params{level});
        for (int row = 0; row < listed.rowCount(); ++row) {
            const QString table = listed.value(row, QStringLiteral("TableName")).toString().trimmed();
            // A registered table may be absent from the source database; it is skipped instead of
            // failing the whole copy.
            if (table.compare(QLatin1String("XTUpgrade"), Qt::CaseInsensitive) == 0 || !srcTables.contains(table, Qt::CaseInsensitive))
                continue;
            CopyTableRows(src, dst, table, table);
        }
    }
    MergeReportTemplates(src, dst);
    t.commit();
}

// Adds the source templates whose pair of ModuleNo and ReportName the destination does not have
// yet; templates already there are not overwritten. Without an XTReport table in the destination
// nothing happens.
void MergeReportTemplates(Connection &src, Connection &dst)
{
    const QString table = QStringLiteral("XTReport");
    if (!TableExists(dst, table))
        return;
    Transaction t(dst);
    QSet<QString> own;
    // The zero character keeps the two parts apart: module "1" with name "23" and module "12" with
    // name "3" would otherwise both give "123".
    const auto key = [](const QVariant &module, const QVariant &name) { return module.toString() + QChar(0) + name.toString(); };
    const Dataset mine = dst.query(QStringLiteral("select ModuleNo, ReportName from XTReport"));
    for (int row = 0; row < mine.rowCount(); ++row)
        own.insert(key(mine.value(row, 0), mine.value(row, 1)));
    const Dataset theirs = src.query(QStringLiteral("select * from XTReport"));
    // The destination numbers the templates it receives; the source's numbers would collide.
    QStringList columns;
    for (const QString &c : dst.columnNames(table)) {
        if (theirs.hasField(c) && c.compare(QLatin1String("ReportNo"), Qt::CaseInsensitive) != 0)
            columns << c;
    }
    if (!columns.isEmpty()) {
        insertRows(dst, insertTemplate(table, columns), theirs, [&](int row) {
            return !own.contains(key(theirs.value(row, QStringLiteral("ModuleNo")), theirs.value(row, QStringLiteral("ReportName"))));
        });
    }
    t.commit();
}

// Returns the name after the first "from" that a name can follow, in lower case: "Select * From
// JBUser, JBOrgan" gives "jbuser". A bracket cannot start a name, so "from (select b from t)"
// gives "t". Without a match the result is empty.
QString TableNameFromSQL(const QString &sql)
{
    // "from" as a word of its own, so that a column such as FromDate does not count.
    static const QRegularExpression re(QStringLiteral("(?<![a-z0-9_])from\\s+([^\\s,;()]+)"));
    const QRegularExpressionMatch m = re.match(sql.toLower());
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace tavro::core
