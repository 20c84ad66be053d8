#include "tavro/database/accountdb.h"

#include "internal.h"
#include "tavro/database/quantity.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <tuple>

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
 H hidden, F fixed, S summed in the footer, C cost figures, B purchase prices (the two masked
 for operators without the matching view right wherever the module's rows are shown). Blank lines and '#' lines are skipped. A module has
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
        case 'C': f.cost = true; break;
        case 'B': f.buyPrice = true; break;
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
    QString shippedCaption;  // the caption shipped before, beside the user's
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
        c.shippedCaption = q.value(2).toString();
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


// Reports defined by the users live in the module SQL store beside the system modules; neither
// the store's loader nor an upgrade touches them.
const QString kUserReportType = QStringLiteral("自定义报表");

const QString kShippedHash = QStringLiteral("ShippedHash");

// Keys and fingerprints ("key hash", the key in lower case) of the modules builds shipped before
// the set kept a fingerprint of its own (database/modulesql/earlier_texts.txt).
const QSet<QString> &earlierShipped()
{
    static const QSet<QString> texts = [] {
        QSet<QString> out;
        const QString text = detail::readResource(detail::kResourceRoot + QStringLiteral("/modulesql/earlier_texts.txt"));
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const QString t = line.trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
                continue;
            out.insert(t.section(QLatin1Char(' '), 0, 0).toLower() + QLatin1Char(' ') + t.section(QLatin1Char(' '), -1));
        }
        return out;
    }();
    return texts;
}

// A module's fingerprint covers its text and its columns as shipped: field, caption, width and
// flags, in field order (not the order of the grid, nor the users' own captions, widths and
// visibility, which 模块列设置 changes). The same text is written by
// scripts/earlier-module-texts.py for the modules of earlier builds.
QString columnLine(const QString &field, const QString &caption, int width, bool read, bool visible, bool fixed, bool key, bool sum)
{
    return QStringLiteral("%1|%2|%3|%4%5%6%7%8").arg(field, caption).arg(width).arg(int(read)).arg(int(visible)).arg(int(fixed)).arg(int(key)).arg(int(sum));
}

QString fingerprintOf(const QString &sql, QStringList columns)
{
    std::sort(columns.begin(), columns.end(), [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    QString text = sql + QStringLiteral("\n@columns");
    for (const QString &c : std::as_const(columns))
        text += QLatin1Char('\n') + c;
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The fingerprints of the modules a connection holds, by lower-case key; condition picks the
// XTSqlData rows.
QHash<QString, QString> storedFingerprints(Connection &conn, const QString &condition)
{
    QHash<QString, QStringList> columns;
    const Dataset fields = conn.query(QStringLiteral("SELECT DataNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag, KeyFlag, SumFlag "
                                                     "FROM XTSqlField"));
    for (int r = 0; r < fields.rowCount(); ++r) {
        const auto flag = [&](int c) { return fields.value(r, c).toInt() != 0; };
        columns[fields.value(r, 0).toString().toLower()] << columnLine(fields.value(r, 1).toString(), fields.value(r, 2).toString(),
                                                                       fields.value(r, 3).toInt(), flag(4), flag(5), flag(6), flag(7), flag(8));
    }
    QHash<QString, QString> out;
    const Dataset texts = conn.query(QStringLiteral("SELECT DataNo, DataSql FROM XTSqlData WHERE ") + condition);
    for (int r = 0; r < texts.rowCount(); ++r) {
        const QString key = texts.value(r, 0).toString().toLower();
        out.insert(key, fingerprintOf(texts.value(r, 1).toString(), columns.value(key)));
    }
    return out;
}

// Records the fingerprint of each shipped module (key -> fingerprint) where the set keeps them.
void markShipped(Connection &conn, const QHash<QString, QString> &fingerprints)
{
    if (!conn.columnNames(QStringLiteral("XTSqlData")).contains(kShippedHash, Qt::CaseInsensitive))
        return;
    Connection::Statement mark(conn, QStringLiteral("UPDATE XTSqlData SET ShippedHash=? WHERE DataNo=?"));
    for (auto it = fingerprints.cbegin(); it != fingerprints.cend(); ++it)
        mark.exec(Params{it.value(), it.key()});
}

// The package's columns the kept text does not name; none when it selects "*" (every column).
QStringList columnsNotNamed(const QString &text, const QStringList &columns, sql::Dialect dialect)
{
    QSet<QString> named;
    for (const sql::Token &t : sql::tokens(text, dialect)) {
        const QString word = text.mid(t.start, t.end - t.start);
        if (t.kind == sql::Token::Other && word == QLatin1String("*"))
            return {};
        if (t.kind == sql::Token::Word)
            named.insert(word.toLower());
        else if (t.kind == sql::Token::QuotedName)
            named.insert(word.mid(1, word.size() - 2).toLower());
    }
    QStringList out;
    for (const QString &c : columns) {
        if (!named.contains(c.toLower()))
            out << c;
    }
    return out;
}

// "DataNo NOT IN (...)" over keys, quoted; empty without keys.
QString notAmong(const QStringList &keys)
{
    if (keys.isEmpty())
        return {};
    QStringList quoted;
    for (const QString &k : keys)
        quoted << sql::quote(k);
    return QStringLiteral(" AND DataNo NOT IN (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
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

PriceColumns shippedPriceColumns(const QString &dataNo)
{
    // Parsed once per process: every grid laid out from a module asks.
    static const QHash<QString, PriceColumns> shipped = [] {
        QHash<QString, PriceColumns> out;
        for (const ModuleSql &m : shippedModules()) {
            PriceColumns p;
            for (const ModuleField &f : m.fields) {
                if (f.cost)
                    p.cost << f.fieldName;
                if (f.buyPrice)
                    p.buyPrice << f.fieldName;
            }
            if (!p.isEmpty())
                out.insert(m.dataNo.toLower(), p);
        }
        return out;
    }();
    return shipped.value(dataNo.toLower());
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

    // Some thousand rows: one multi-row INSERT per batch rather than a round trip per row. A set
    // of the latest schema keeps each module's fingerprint with it.
    const bool marked = conn.columnNames(QStringLiteral("XTSqlData")).contains(kShippedHash, Qt::CaseInsensitive);
    detail::RowBatch data(conn, marked ? QStringLiteral("XTSqlData (DataNo, DataType, Name, DataSql, ClientUseFlag, ShippedHash)")
                                       : QStringLiteral("XTSqlData (DataNo, DataType, Name, DataSql, ClientUseFlag)"),
                          marked ? 6 : 5);
    detail::RowBatch fields(conn, QStringLiteral("XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, "
                                         "VisibleFlag, FixFlag, KeyFlag, SumFlag, CClientName, ClientWidth, ClientVisibleFlag)"),
                    13);
    for (const ModuleSql &m : modules) {
        Params row{m.dataNo, m.dataType, m.caption, m.sql, m.clientUse ? 1 : 0};
        if (marked)
            row << moduleFingerprint(m);
        data.add(row);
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

QString moduleFingerprint(const ModuleSql &module)
{
    QStringList columns;
    for (const ModuleField &f : module.fields)
        columns << columnLine(f.fieldName, f.caption, f.width, f.readOnly, f.visible, f.fixed, f.key, f.sum);
    return fingerprintOf(module.sql, columns);
}

QString storedModuleFingerprint(Connection &conn, const QString &dataNo)
{
    return storedFingerprints(conn, QStringLiteral("DataNo=") + sql::quote(dataNo)).value(dataNo.toLower());
}

ShippedModules modulesAsShipped(Connection &conn)
{
    ShippedModules out;
    if (!conn.tableExists(QStringLiteral("XTSqlData")))
        return out;
    const QString system = QStringLiteral("COALESCE(DataType,'')<>") + sql::quote(kUserReportType);
    const bool marked = conn.columnNames(QStringLiteral("XTSqlData")).contains(kShippedHash, Qt::CaseInsensitive);
    const QHash<QString, QString> held = storedFingerprints(conn, system);
    const Dataset own = conn.query(QStringLiteral("SELECT DataNo, %1 FROM XTSqlData WHERE ").arg(marked ? kShippedHash : QStringLiteral("NULL")) + system);
    for (int r = 0; r < own.rowCount(); ++r) {
        const QString lower = own.value(r, 0).toString().toLower();
        const QVariant before = own.value(r, 1);
        if (!before.isNull())
            out.fingerprints.insert(lower, before.toString());
        const QString fingerprint = held.value(lower);
        if (before.isNull() ? earlierShipped().contains(lower + QLatin1Char(' ') + fingerprint) : before.toString() == fingerprint)
            out.asShipped.insert(lower);
    }
    return out;
}

QList<KeptModuleText> upgradeModuleStore(Connection &package, Connection &conn, const ShippedModules &before)
{
    const QString system = QStringLiteral("COALESCE(DataType,'')<>") + sql::quote(kUserReportType);
    // The new version's modules, their fingerprints and their columns.
    const QHash<QString, QString> shipped = storedFingerprints(package, system);  // lower-case key -> fingerprint
    QHash<QString, QString> keyCase;                                             // lower-case key -> key
    const Dataset packageModules = package.query(QStringLiteral("SELECT DataNo FROM XTSqlData WHERE ") + system);
    for (int r = 0; r < packageModules.rowCount(); ++r)
        keyCase.insert(packageModules.value(r, 0).toString().toLower(), packageModules.value(r, 0).toString());
    QHash<QString, QStringList> packageFields;  // lower-case key -> fields
    QHash<QString, QString> packageCaptions;    // columnKey -> caption
    const Dataset fieldRows = package.query(QStringLiteral("SELECT DataNo, SqFieldName, SqCFieldName FROM XTSqlField ORDER BY DataNo, SerialNo"));
    for (int r = 0; r < fieldRows.rowCount(); ++r) {
        const QString key = fieldRows.value(r, 0).toString();
        packageFields[key.toLower()] << fieldRows.value(r, 1).toString();
        packageCaptions.insert(columnKey(key, fieldRows.value(r, 1).toString()), fieldRows.value(r, 2).toString());
    }

    // The set's system modules: one that was as shipped before the upgrade began (the schema
    // versions may have mended a shipped text since) or is the new one is replaced; one the
    // operator changed (its text or its columns) stays.
    const QHash<QString, QString> held = storedFingerprints(conn, system);
    const Dataset own = conn.query(QStringLiteral("SELECT DataNo, Name, DataSql FROM XTSqlData WHERE ") + system);
    QList<KeptModuleText> told;
    QStringList keptKeys;
    QSet<QString> replaced;
    QHash<QString, QString> names;  // lower-case key -> the module's caption
    for (int r = 0; r < own.rowCount(); ++r) {
        const QString lower = own.value(r, 0).toString().toLower();
        if (!keyCase.contains(lower)) {
            // Removed below with every module the package lacks: one not as shipped is named.
            if (!before.asShipped.contains(lower))
                told.append({own.value(r, 0).toString(), own.value(r, 1).toString(), {}, {}, {}, {}, true});
            continue;
        }
        names.insert(lower, own.value(r, 1).toString());
        if (before.asShipped.contains(lower) || held.value(lower) == shipped.value(lower)) {
            replaced.insert(lower);
            continue;
        }
        keptKeys << own.value(r, 0).toString();
        // Where the set knows that what was shipped before is what is shipped now, nothing changed beside it.
        const auto known = before.fingerprints.constFind(lower);
        if (known == before.fingerprints.constEnd() || known.value() != shipped.value(lower))
            told.append({keyCase.value(lower), own.value(r, 1).toString(), {}, {}, {},
                         columnsNotNamed(own.value(r, 2).toString(), packageFields.value(lower), conn.driver().dialect())});
    }

    const QHash<QString, ColumnSettings> custom = customisedColumns(conn, replaced);
    QStringList userReports;
    const Dataset reports = conn.query(QStringLiteral("SELECT DataNo FROM XTSqlData WHERE DataType=?"), Params{kUserReportType});
    for (int r = 0; r < reports.rowCount(); ++r)
        userReports << reports.value(r, 0).toString();
    conn.exec(QStringLiteral("DELETE FROM XTSqlField WHERE NOT EXISTS (SELECT 1 FROM XTSqlData d WHERE d.DataNo=XTSqlField.DataNo AND d.DataType=?)")
                  + notAmong(keptKeys),
              Params{kUserReportType});
    conn.exec(QStringLiteral("DELETE FROM XTSqlData WHERE ") + system + notAmong(keptKeys));
    copyTableRows(package, conn, QStringLiteral("XTSqlData"), QStringLiteral("XTSqlData"), system + notAmong(keptKeys + userReports));
    copyTableRows(package, conn, QStringLiteral("XTSqlField"), QStringLiteral("XTSqlField"), QStringLiteral("1=1") + notAmong(keptKeys + userReports));

    // The operator's settings of a replaced module's columns that are still there.
    Connection::Statement settings(conn, QStringLiteral("UPDATE XTSqlField SET CClientName=COALESCE(?, CClientName), ClientWidth=COALESCE(?, ClientWidth), "
                                                        "ClientVisibleFlag=COALESCE(?, ClientVisibleFlag) WHERE DataNo=? AND SqFieldName=?"));
    for (const QString &lower : std::as_const(replaced)) {
        for (const QString &field : packageFields.value(lower)) {
            const auto it = custom.constFind(columnKey(lower, field));
            if (it == custom.constEnd())
                continue;
            settings.exec(Params{it->caption, it->width, it->visible, keyCase.value(lower), field});
            const QString newCaption = packageCaptions.value(columnKey(lower, field));
            if (it->caption.isValid() && newCaption != it->shippedCaption)
                told.append({keyCase.value(lower), names.value(lower), field, it->caption.toString(), newCaption, {}});
        }
    }
    QHash<QString, QString> marks;
    for (auto it = shipped.cbegin(); it != shipped.cend(); ++it)
        marks.insert(keyCase.value(it.key()), it.value());
    markShipped(conn, marks);
    // Kept modules first, then kept captions, then removed modules, each in key order.
    std::sort(told.begin(), told.end(), [](const KeptModuleText &a, const KeptModuleText &b) {
        return std::make_tuple(a.removed, !a.field.isEmpty(), a.dataNo.toLower(), a.field.toLower())
            < std::make_tuple(b.removed, !b.field.isEmpty(), b.dataNo.toLower(), b.field.toLower());
    });
    return told;
}

} // namespace tavro::db
