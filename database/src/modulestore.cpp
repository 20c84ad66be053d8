#include "tavro/database/accountdb.h"

#include "internal.h"
#include "tavro/database/quantity.h"
#include "tavro/platform/sqltext.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace tavro::db {

/*
 Module file format (one file per module key, named <DataNo>.msql):

   # caption: 系统日志          header lines before the SQL: caption (Name), type (DataType),
   # type: 报表                 clientuse (0/1, default 1); any other line starting with '#' is a comment
   SELECT a.UserNo, ... FROM XTUserLog a WHERE %s ORDER BY ...
   @columns                     ends the SQL text
   # field | caption | width | flags
   UserNo | 用户登陆名 | 110 | R

 In the SQL, {QuantityHalfPlace} stands for the bound below which a quantity is zero at the
 quantity precision (ABS(a.Quantity) > {QuantityHalfPlace}: a stock held), so a shipped text
 judges zero as the program does.

 Column lines: field name, caption, width in pixels, and optional flags: K key, R read-only,
 H hidden, F fixed, S summed in the footer. Blank lines and '#' lines are skipped. A module has
 at most one "%s", at most one key column and at least one column.
*/

namespace {

[[noreturn]] void failModuleFile(const QString &fileName, int line, const QString &message)
{
    throw DbError(QStringLiteral("模块SQL文件%1第%2行：%3").arg(fileName).arg(line).arg(message));
}

void applyFlags(ModuleField &f, const QString &flags, const QString &fileName, int line)
{
    for (const QChar c : flags) {
        switch (c.toUpper().unicode()) {
        case 'K': f.key = true; break;
        case 'R': f.readOnly = true; break;
        case 'H': f.visible = false; break;
        case 'F': f.fixed = true; break;
        case 'S': f.sum = true; break;
        case ' ': case ',': break;
        default: failModuleFile(fileName, line, QStringLiteral("未知的列标志“%1”").arg(c));
        }
    }
}

ModuleField parseColumn(const QString &text, const QString &fileName, int line)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() < 3 || parts.size() > 4)
        failModuleFile(fileName, line, QStringLiteral("列定义应为“字段 | 标题 | 宽度 | 标志”"));
    ModuleField f;
    f.fieldName = parts.at(0).trimmed();
    if (!sql::isIdentifier(f.fieldName))
        failModuleFile(fileName, line, QStringLiteral("字段名“%1”无效").arg(f.fieldName));
    f.caption = parts.at(1).trimmed();
    bool ok = false;
    f.width = parts.at(2).trimmed().toInt(&ok);
    if (!ok || f.width < 0)
        failModuleFile(fileName, line, QStringLiteral("列宽“%1”无效").arg(parts.at(2).trimmed()));
    if (parts.size() == 4)
        applyFlags(f, parts.at(3), fileName, line);
    return f;
}

// User settings of a column (client caption, width, visibility) that differ from the defaults
// shipped before, so that reloading the store does not undo them.
struct ColumnSettings {
    QVariant caption;
    QVariant width;
    QVariant visible;
};

QString columnKey(const QString &dataNo, const QString &field)
{
    return dataNo.toLower() + QLatin1Char('|') + field.toLower();
}

QHash<QString, ColumnSettings> customisedColumns(Connection &conn, const QSet<QString> &keys)
{
    QHash<QString, ColumnSettings> out;
    QSqlQuery q = conn.run(QStringLiteral("SELECT DataNo, SqFieldName, SqCFieldName, CClientName, FieldWidth, ClientWidth, "
                                          "VisibleFlag, ClientVisibleFlag FROM XTSqlField"),
                           Params{});
    while (nextRow(q)) {
        const QString dataNo = q.value(0).toString();
        if (!keys.contains(dataNo.toLower()))
            continue;
        ColumnSettings c;
        if (q.value(3).toString() != q.value(2).toString())
            c.caption = q.value(3);
        if (q.value(5).toInt() != q.value(4).toInt())
            c.width = q.value(5);
        if (q.value(7).toInt() != q.value(6).toInt())
            c.visible = q.value(7);
        if (c.caption.isValid() || c.width.isValid() || c.visible.isValid())
            out.insert(columnKey(dataNo, q.value(1).toString()), c);
    }
    return out;
}

} // namespace

ModuleSql parseModuleFile(const QString &text, const QString &fileName)
{
    static const QRegularExpression header(QStringLiteral("^#\\s*(caption|type|clientuse)\\s*:\\s*(.*)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    ModuleSql m;
    m.dataNo = QFileInfo(fileName).completeBaseName();
    QStringList sqlLines;
    bool inColumns = false;
    QSet<QString> seen;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.compare(QLatin1String("@columns"), Qt::CaseInsensitive) == 0) {
            if (inColumns)
                failModuleFile(fileName, lineNo, QStringLiteral("重复的@columns"));
            inColumns = true;
            continue;
        }
        if (!inColumns) {
            if (t.startsWith(QLatin1Char('#'))) {
                const auto h = header.match(t);
                if (!h.hasMatch())
                    continue;
                const QString key = h.captured(1).toLower();
                const QString value = h.captured(2).trimmed();
                if (key == QLatin1String("caption"))
                    m.caption = value;
                else if (key == QLatin1String("type"))
                    m.dataType = value;
                else if (value == QLatin1String("0") || value == QLatin1String("1"))
                    m.clientUse = value == QLatin1String("1");
                else
                    failModuleFile(fileName, lineNo, QStringLiteral("clientuse只能为0或1"));
                continue;
            }
            if (!t.isEmpty() || !sqlLines.isEmpty()) {
                while (!line.isEmpty() && line.back().isSpace())
                    line.chop(1);
                sqlLines << line;
            }
            continue;
        }
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        ModuleField f = parseColumn(t, fileName, lineNo);
        if (seen.contains(f.fieldName.toLower()))
            failModuleFile(fileName, lineNo, QStringLiteral("字段“%1”重复").arg(f.fieldName));
        seen.insert(f.fieldName.toLower());
        if (f.key && std::any_of(m.fields.cbegin(), m.fields.cend(), [](const ModuleField &x) { return x.key; }))
            failModuleFile(fileName, lineNo, QStringLiteral("只能有一个主键列"));
        f.serialNo = int(m.fields.size()) + 1;
        m.fields.append(f);
    }
    const int lastLine = int(lines.size());
    m.sql = sqlLines.join(QLatin1Char('\n')).trimmed().replace(QLatin1String("{QuantityHalfPlace}"), quantityHalfPlaceSql());
    if (m.sql.isEmpty())
        failModuleFile(fileName, lastLine, QStringLiteral("没有SQL语句"));
    if (m.sql.count(QLatin1String("%s")) > 1)
        failModuleFile(fileName, lastLine, QStringLiteral("SQL语句只能有一个%s条件"));
    if (!inColumns || m.fields.isEmpty())
        failModuleFile(fileName, lastLine, QStringLiteral("没有列定义（@columns）"));
    return m;
}

QList<ModuleSql> shippedModules()
{
    return detail::parseResources<ModuleSql>(detail::kResourceRoot + QStringLiteral("/modulesql"), QStringLiteral(".msql"), parseModuleFile);
}

bool isShippedModuleSql(const QString &dataNo, const QString &text)
{
    // Parsed once per process: a list or report compares its text each time it opens.
    static const QHash<QString, QString> shipped = [] {
        QHash<QString, QString> out;
        for (const ModuleSql &m : shippedModules())
            out.insert(m.dataNo, m.sql);
        return out;
    }();
    const auto it = shipped.constFind(dataNo);
    return it != shipped.constEnd() && *it == text;
}

void loadModuleStore(Connection &conn)
{
    const QList<ModuleSql> modules = shippedModules();
    if (modules.isEmpty())
        return;
    QSet<QString> keys;
    Params keyParams;
    QStringList marks;
    for (const ModuleSql &m : modules) {
        keys.insert(m.dataNo.toLower());
        keyParams << m.dataNo;
        marks << QStringLiteral("?");
    }
    const QString in = marks.join(QLatin1Char(','));

    Transaction t(conn);
    const QHash<QString, ColumnSettings> custom = customisedColumns(conn, keys);
    conn.exec(QStringLiteral("DELETE FROM XTSqlField WHERE DataNo IN (%1)").arg(in), keyParams);
    conn.exec(QStringLiteral("DELETE FROM XTSqlData WHERE DataNo IN (%1)").arg(in), keyParams);

    // Some thousand rows: one multi-row INSERT per batch rather than a round trip per row.
    detail::RowBatch data(conn, QStringLiteral("XTSqlData (DataNo, DataType, Name, DataSql, ClientUseFlag)"), 5);
    detail::RowBatch fields(conn, QStringLiteral("XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, "
                                         "VisibleFlag, FixFlag, KeyFlag, SumFlag, CClientName, ClientWidth, ClientVisibleFlag)"),
                    13);
    for (const ModuleSql &m : modules) {
        data.add(Params{m.dataNo, m.dataType, m.caption, m.sql, m.clientUse ? 1 : 0});
        for (const ModuleField &f : m.fields) {
            const ColumnSettings c = custom.value(columnKey(m.dataNo, f.fieldName));
            const int visible = f.visible ? 1 : 0;
            fields.add(Params{m.dataNo, f.serialNo, f.fieldName, f.caption, f.width, f.readOnly ? 1 : 0, visible,
                              f.fixed ? 1 : 0, f.key ? 1 : 0, f.sum ? 1 : 0,
                              c.caption.isValid() ? c.caption : QVariant(f.caption),
                              c.width.isValid() ? c.width : QVariant(f.width),
                              c.visible.isValid() ? c.visible : QVariant(visible)});
        }
    }
    data.flush();
    fields.flush();
    t.commit();
}

} // namespace tavro::db
