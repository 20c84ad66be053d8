/*
 * Parses the system data files compiled into the library and brings the account set's system
 * tables into line with them. Text becomes sections of rows, one section per header, each checked
 * against a fixed list of rules that says which tables may be filled and how. Loading walks that
 * list rather than the files: for each table it gathers the sections, types and checks their rows,
 * compares them with the stored ones and writes only the differences. Updates and deletes run at
 * once while inserts wait in a batch, so a table is complete only after its last flush. One
 * transaction spans all the tables.
 */
#include "tavro/database/accountdb.h"

#include "internal.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <optional>

namespace tavro::db {

/*
 Metadata file format (database/metadata/<feature>.meta; docs/development.md "System metadata"):

   # the purchase order window          '#' lines and blank lines are skipped
   [XTModule] ModuleId, GroupNo, ModuleNo, ModuleName, IsMain
   410001, 4100, frmBuyOrder, 采购订单, 1

 A line "[Table] columns" opens a section; each following line is one row, its values separated
 by commas and trimmed. A value in double quotes is taken as written ("" for a quote), for values
 with a comma, a quote or outer blanks; an unquoted NULL is SQL NULL.
*/

namespace {

// Being noreturn, it lets callers carry on after a failed check without a return of their own.
[[noreturn]] void fail(const QString &fileName, int line, const QString &message)
{
    throw DbError(QStringLiteral("系统数据文件%1第%2行：%3").arg(fileName).arg(line).arg(message));
}

// How the loader treats a table. Replace: the shipped rows are the table's rows (missing ones
// added, changed ones updated, rows of keys no file ships removed). List: the same, per group,
// keeping the shipped order in the table's identity column; a group that differs in any way is
// written again whole. Keep: missing rows are added, existing ones are the account set's own
// (the document counters).
enum class Policy { Replace, List, Keep };
// group and order are set for List tables only; an empty order also tells storedRows to read
// without sorting.
struct TableRule {
    QString table;
    QStringList key;
    Policy policy;
    QString group;  // List: the column grouping the rows
    QString order;  // List: the identity column giving their order
};

// The list serves both as the whitelist for file headers and as the order in which tables are
// loaded.
const QList<TableRule> &rules()
{
    // Static, because ruleFor hands out pointers into the list and TableLoader keeps a reference
    // to its rule.
    static const QList<TableRule> list = {
        {QStringLiteral("XTTables"), {QStringLiteral("TableName")}, Policy::Replace, {}, {}},
        {QStringLiteral("XTSysRight"), {QStringLiteral("RightTypeNo")}, Policy::Replace, {}, {}},
        {QStringLiteral("XTModuleGroup"), {QStringLiteral("GroupNo")}, Policy::Replace, {}, {}},
        {QStringLiteral("XTGroupRight"), {QStringLiteral("GroupNo"), QStringLiteral("RightTypeNo")}, Policy::Replace, {}, {}},
        {QStringLiteral("XTModule"), {QStringLiteral("ModuleId")}, Policy::Replace, {}, {}},
        {QStringLiteral("XTFCondition"), {QStringLiteral("ModuleNo"), QStringLiteral("FieldsName")}, Policy::List,
         QStringLiteral("ModuleNo"), QStringLiteral("FilterID")},
        {QStringLiteral("JBBill"), {QStringLiteral("BillName")}, Policy::Keep, {}, {}},
    };
    return list;
}

// Ignores case, and gives nullptr for a table that files may not fill.
const TableRule *ruleFor(const QString &table)
{
    for (const TableRule &r : rules()) {
        if (r.table.compare(table, Qt::CaseInsensitive) == 0)
            return &r;
    }
    return nullptr;
}

// Each pass of the loop reads one value and stops at the comma after it or at the end of the line.
// For example, 12, "a, ""b""", NULL gives the text 12, the text a, "b" and a null. A comma at the
// very end of the line yields one more, empty value, which then counts against the header's
// columns.
QVariantList parseRow(const QString &line, const QString &fileName, int lineNo)
{
    QVariantList values;
    int i = 0;
    const int n = int(line.size());
    while (true) {
        while (i < n && line.at(i).isSpace())
            ++i;
        if (i < n && line.at(i) == QLatin1Char('"')) {
            QString v;
            ++i;
            while (true) {
                if (i >= n)
                    fail(fileName, lineNo, QStringLiteral("引号没有结束"));
                if (line.at(i) == QLatin1Char('"')) {
                    // A doubled quote stands for one quote inside the value; a single one closes
                    // it.
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                        v += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += line.at(i++);
            }
            while (i < n && line.at(i).isSpace())
                ++i;
            if (i < n && line.at(i) != QLatin1Char(','))
                fail(fileName, lineNo, QStringLiteral("引号后应为逗号"));
            values << v;
        } else {
            const int comma = int(line.indexOf(QLatin1Char(','), i));
            const QString v = line.mid(i, comma < 0 ? -1 : comma - i).trimmed();
            // A quote may only open a value, so text such as 5"x is refused rather than read with
            // the quote in it.
            if (v.contains(QLatin1Char('"')))
                fail(fileName, lineNo, QStringLiteral("含引号的值须整个用引号括起"));
            // Only the unquoted, upper-case word becomes a null; "NULL" in quotes went through the
            // branch above and stays text.
            values << (v == QLatin1String("NULL") ? QVariant() : QVariant(v));
            i = comma < 0 ? n : comma;
        }
        if (i >= n)
            return values;
        ++i; // the comma
    }
}

// Shipped rows of one table from every file, in file and line order.
struct TableRows {
    const TableRule *rule = nullptr;
    QList<const MetadataSection *> sections;
};

// Looks for a part of the type's name, so BIGINT and DECIMAL(18,2) both count as numeric. An empty
// type counts as text.
bool isNumericType(const QString &type)
{
    const QString t = type.toUpper();
    return t.contains(QLatin1String("INT")) || t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("REAL"))
           || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL"));
}

// One row as the loader writes it: column names and values bound in the table's types.
struct Row {
    QStringList columns;
    QVariantList values;
    QString where;  // file and line, for messages
};

// Null equals only null, not an empty text or 0. Numbers are compared by value, so a shipped 1
// matches a stored 1.0 and causes no update.
bool sameValue(const QVariant &shipped, const QVariant &stored, bool numeric)
{
    if (shipped.isNull() || stored.isNull())
        return shipped.isNull() == stored.isNull();
    if (numeric)
        return shipped.toDouble() == stored.toDouble();
    return shipped.toString() == stored.toString();
}

// The constructor types and checks every shipped row before load writes any of this table. The
// caller holds the transaction, since load issues many separate statements.
class TableLoader {
public:
    TableLoader(Connection &conn, const TableRule &rule, const QList<const MetadataSection *> &sections)
        : m_conn(conn), m_rule(rule)
    {
        const QStringList names = conn.columnNames(rule.table);
        const QStringList types = conn.driver().columnTypes(conn, rule.table);
        if (names.isEmpty())
            throw DbError(QStringLiteral("帐套中没有系统数据表%1！").arg(rule.table));
        // Names and types are paired by position; a column without a type is treated as text. This
        // map must be filled before typed is called below.
        for (int i = 0; i < names.size(); ++i)
            m_numeric.insert(names.at(i).toLower(), isNumericType(types.value(i)));
        // Key to place of the first row that has it, over all sections of the table, so a key
        // shipped by two files is refused with both places named. Keys are built from typed
        // values: in a numeric key, 7 and 07 are duplicates.
        QHash<QString, QString> seen;
        for (const MetadataSection *s : sections) {
            for (const QString &c : s->columns) {
                if (!m_numeric.contains(c.toLower()))
                    fail(s->fileName, s->line, QStringLiteral("表%1没有字段“%2”").arg(rule.table, c));
            }
            for (const QString &k : rule.key) {
                if (!s->columns.contains(k, Qt::CaseInsensitive))
                    fail(s->fileName, s->line, QStringLiteral("表%1的行须给出主键字段%2").arg(rule.table, rule.key.join(QStringLiteral(", "))));
            }
            for (int r = 0; r < s->rows.size(); ++r) {
                Row row;
                row.columns = s->columns;
                row.where = QStringLiteral("%1第%2行").arg(s->fileName).arg(s->rowLines.value(r));
                // Indexing by the header's columns relies on each row having as many values as its
                // header, which parseMetadataFile enforces.
                for (int c = 0; c < s->columns.size(); ++c)
                    row.values << typed(s->columns.at(c), s->rows.at(r).at(c));
                const QString key = keyOf(row);
                if (seen.contains(key))
                    fail(s->fileName, s->rowLines.value(r), QStringLiteral("表%1的这一行与%2重复").arg(rule.table, seen.value(key)));
                seen.insert(key, row.where);
                m_rows.append(row);
            }
        }
        // Sections of one table may give different columns; their union is what storedRows has to
        // read for the comparison.
        for (const Row &row : std::as_const(m_rows)) {
            for (const QString &c : row.columns) {
                if (!m_columns.contains(c, Qt::CaseInsensitive))
                    m_columns << c;
            }
        }
    }

    void load()
    {
        // The stored rows are read once, before any write, and all comparisons work on this
        // snapshot.
        const QList<Row> stored = storedRows();
        switch (m_rule.policy) {
        case Policy::List: loadLists(stored); break;
        case Policy::Replace: loadRows(stored, true); break;
        case Policy::Keep: loadRows(stored, false); break;
        }
        // Without this last flush, the rows still waiting in the batch would be lost.
        flushInserts();
    }

private:
    // Whole numbers are tried first, so that long ones are not rounded by passing through a
    // double: 410001 is bound as an integer, 0.5 as a double. An empty text in a numeric column is
    // an error; no value has to be written as NULL there.
    QVariant typed(const QString &column, const QVariant &text) const
    {
        if (text.isNull() || !m_numeric.value(column.toLower()))
            return text;
        bool ok = false;
        const QString t = text.toString();
        const qlonglong whole = t.toLongLong(&ok);
        if (ok)
            return whole;
        const double d = t.toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("系统数据表%1字段%2的值“%3”不是数字！").arg(m_rule.table, column, t));
        return d;
    }

    // A column the row does not hold gives a null, the same as a stored NULL.
    static QVariant valueOf(const Row &row, const QString &column)
    {
        for (int i = 0; i < row.columns.size(); ++i) {
            if (row.columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
                return row.values.at(i);
        }
        return {};
    }

    // The separator keeps composite keys apart: the parts 1 and 23 would otherwise join to the
    // same text as 12 and 3.
    QString keyOf(const Row &row) const
    {
        QStringList parts;
        for (const QString &k : m_rule.key)
            parts << valueOf(row, k).toString();
        return parts.join(QChar(0x1f));
    }

    QString groupOf(const Row &row) const { return valueOf(row, m_rule.group).toString(); }

    // The account set's rows over the key and every column a file gives, in the List order.
    QList<Row> storedRows()
    {
        // Starting from the key columns means stored rows can be identified, and deleted, even
        // when no file ships a row for the table.
        QStringList columns = m_rule.key;
        for (const QString &c : std::as_const(m_columns)) {
            if (!columns.contains(c, Qt::CaseInsensitive))
                columns << c;
        }
        QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), m_rule.table);
        // loadLists compares rows by position, so the stored rows must come in the order of the
        // identity column.
        if (!m_rule.order.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + m_rule.order;
        Dataset ds = m_conn.query(sql);
        QList<Row> out;
        for (int r = 0; r < ds.rowCount(); ++r) {
            Row row;
            row.columns = columns;
            for (const QString &c : columns)
                row.values << ds.value(r, c);
            out.append(row);
        }
        return out;
    }

    // True when the stored row holds the shipped row's values (columns the file leaves out are
    // the account set's).
    bool matches(const Row &shipped, const Row &stored) const
    {
        for (int i = 0; i < shipped.columns.size(); ++i) {
            if (!sameValue(shipped.values.at(i), valueOf(stored, shipped.columns.at(i)), m_numeric.value(shipped.columns.at(i).toLower())))
                return false;
        }
        return true;
    }

    // Appends the key values to params. As the marks are bound in order, a caller with other
    // values in the statement must add those first when they stand before the WHERE.
    QString keyCondition(Params &params, const Row &row) const
    {
        QStringList parts;
        for (const QString &k : m_rule.key) {
            parts << k + QStringLiteral("=?");
            params << valueOf(row, k);
        }
        return parts.join(QStringLiteral(" AND "));
    }

    // With replace false, only rows of missing keys are added, and existing rows are neither
    // compared nor changed.
    void loadRows(const QList<Row> &stored, bool replace)
    {
        // Points into stored, which outlives the map.
        QHash<QString, const Row *> byKey;
        for (const Row &r : stored)
            byKey.insert(keyOf(r), &r);
        QSet<QString> shipped;
        for (const Row &row : std::as_const(m_rows)) {
            const QString key = keyOf(row);
            shipped.insert(key);
            const Row *have = byKey.value(key);
            if (!have) {
                queueInsert(row);
            } else if (replace && !matches(row, *have)) {
                // Only the columns given by the row's section are set; the others keep the account
                // set's values.
                QStringList sets;
                Params params;
                for (int i = 0; i < row.columns.size(); ++i) {
                    sets << row.columns.at(i) + QStringLiteral("=?");
                    params << row.values.at(i);
                }
                const QString where = keyCondition(params, row);
                m_conn.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_rule.table, sets.join(QStringLiteral(", ")), where), params);
            }
        }
        if (!replace)
            return;
        // Goes through the snapshot, so rows inserted above are not considered for removal.
        for (const Row &r : stored) {
            if (shipped.contains(keyOf(r)))
                continue;
            Params params;
            const QString where = keyCondition(params, r);
            m_conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_rule.table, where), params);
        }
    }

    // Groups are compared row by row in order. If a file ships the fields A, B, C and the table
    // holds A, C, B, the sizes agree but the second row differs, so the group is deleted and its
    // three rows are inserted anew. Updating in place would leave the identity column giving the
    // old order.
    void loadLists(const QList<Row> &stored)
    {
        QStringList order;  // groups in shipped order
        QHash<QString, QList<const Row *>> shipped;
        for (const Row &row : std::as_const(m_rows)) {
            const QString g = groupOf(row);
            if (!shipped.contains(g))
                order << g;
            shipped[g].append(&row);
        }
        QHash<QString, QList<const Row *>> have;
        for (const Row &r : stored)
            have[groupOf(r)].append(&r);
        // Runs at once, while inserts may still be queued. That is harmless to the queued rows
        // because a group is removed before its own rows are queued, and other groups are not
        // touched.
        const auto removeGroup = [&](const QString &g) {
            m_conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(m_rule.table, m_rule.group), Params{g});
        };
        for (auto it = have.cbegin(); it != have.cend(); ++it) {
            if (!shipped.contains(it.key()))
                removeGroup(it.key());
        }
        for (const QString &g : std::as_const(order)) {
            const QList<const Row *> &want = shipped[g];
            // Adds an empty list for a group the table lacks, which is why the loop over have must
            // be finished by now.
            const QList<const Row *> &now = have[g];
            bool same = want.size() == now.size();
            for (int i = 0; same && i < want.size(); ++i)
                same = matches(*want.at(i), *now.at(i));
            if (same)
                continue;
            if (!now.isEmpty())
                removeGroup(g);
            // Queued inserts keep file order, so the identity column gives the shipped order.
            for (const Row *r : want)
                queueInsert(*r);
        }
    }

    // Rows are written in batches of one multi-row INSERT per run of rows with the same columns.
    void queueInsert(const Row &row)
    {
        // The column lists must agree in order and spelling, as values are bound by position.
        // Writing the old batch first also keeps the rows in file order.
        if (m_batch && m_batchColumns != row.columns)
            flushInserts();
        if (!m_batch) {
            m_batchColumns = row.columns;
            m_batch.emplace(m_conn, QStringLiteral("%1 (%2)").arg(m_rule.table, row.columns.join(QStringLiteral(", "))), int(row.columns.size()));
        }
        // The batch may write itself here: with five columns it does so at 180 rows, as one more
        // would need 905 bound values against the limit of 900.
        m_batch->add(row.values);
    }

    void flushInserts()
    {
        if (m_batch)
            m_batch->flush();
        // The batch is fixed to one column list, so it is dropped for queueInsert to create the
        // next.
        m_batch.reset();
    }

    Connection &m_conn;
    const TableRule &m_rule;
    QHash<QString, bool> m_numeric;  // lower-case column name -> numeric type
    // Not changed after the constructor, as loadLists keeps pointers to its rows.
    QList<Row> m_rows;
    QStringList m_columns;
    std::optional<detail::RowBatch> m_batch;
    // Meaningful only while m_batch is set.
    QStringList m_batchColumns;
};

} // namespace

// A header opens a section and the rows below go to the latest one; a table may have several
// sections. The first error throws, so no partial result is returned.
QList<MetadataSection> parseMetadataFile(const QString &text, const QString &fileName)
{
    static const QRegularExpression header(QStringLiteral("^\\[\\s*(\\w+)\\s*\\]\\s*(.*)$"));
    QList<MetadataSection> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        // A row whose first value begins with # or [ needs that value in quotes, or it is taken as
        // a comment or a header.
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1Char('['))) {
            const auto m = header.match(t);
            if (!m.hasMatch())
                fail(fileName, lineNo, QStringLiteral("表头应为“[表名] 字段, 字段, ...”"));
            const TableRule *rule = ruleFor(m.captured(1));
            if (!rule)
                fail(fileName, lineNo, QStringLiteral("表%1不是可由系统数据文件填写的表").arg(m.captured(1)));
            MetadataSection s;
            s.fileName = fileName;
            s.line = lineNo;
            // Takes the rule's spelling, not the file's, so that loadSystemMetadata can match the
            // names exactly.
            s.table = rule->table;
            QSet<QString> seen;
            for (const QString &c : m.captured(2).split(QLatin1Char(','))) {
                const QString name = c.trimmed();
                if (!sql::isIdentifier(name))
                    fail(fileName, lineNo, QStringLiteral("字段名“%1”无效").arg(name));
                if (seen.contains(name.toLower()))
                    fail(fileName, lineNo, QStringLiteral("字段“%1”重复").arg(name));
                seen.insert(name.toLower());
                s.columns << name;
            }
            out.append(s);
            continue;
        }
        if (out.isEmpty())
            fail(fileName, lineNo, QStringLiteral("数据行之前应有表头“[表名] 字段, ...”"));
        MetadataSection &s = out.last();
        const QVariantList values = parseRow(line, fileName, lineNo);
        if (values.size() != s.columns.size())
            fail(fileName, lineNo, QStringLiteral("有%1个值，表头有%2个字段").arg(values.size()).arg(s.columns.size()));
        s.rows.append(values);
        s.rowLines.append(lineNo);
    }
    return out;
}

// Files are read in name order, which therefore decides the order of a List group's rows when
// several files contribute to it.
QList<MetadataSection> shippedMetadata()
{
    return detail::parseResources<MetadataSection>(detail::kResourceRoot + QStringLiteral("/metadata"), QStringLiteral(".meta"), parseMetadataFile);
}

QStringList metadataTables()
{
    QStringList out;
    for (const TableRule &r : rules())
        out << r.table;
    return out;
}

// The sections must stay alive during the call, as the loaders work on pointers to them.
void loadSystemMetadata(Connection &conn, const QList<MetadataSection> &sections)
{
    Transaction t(conn);
    // A table without any section is loaded too: under Replace or List it ends up empty, under
    // Keep it stays as it is.
    for (const TableRule &rule : rules()) {
        QList<const MetadataSection *> mine;
        for (const MetadataSection &s : sections) {
            if (s.table == rule.table)
                mine.append(&s);
        }
        // A bad value in a later table is found only after earlier tables have been written, hence
        // the single commit after the loop.
        TableLoader(conn, rule, mine).load();
    }
    t.commit();
}

void loadSystemMetadata(Connection &conn)
{
    loadSystemMetadata(conn, shippedMetadata());
}

} // namespace tavro::db
