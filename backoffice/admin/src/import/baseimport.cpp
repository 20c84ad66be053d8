/*
 * Copies master records such as goods, clients and member cards from a spreadsheet, a database
 * file or a server database into the account set behind a connection. The source classes bring
 * these origins to one shape, column names plus rows of cells; DestinationFields and
 * MatchFieldCaptions pair the columns with fields of the chosen target, and ImportBaseRows writes
 * the rows by that pairing. One transaction spans the import: a row failing with a DbError is
 * reported and the loop goes on, while a cancel throws before the commit.
 */
#include "import/baseimport.h"

#include "common/adminforms.h"

#include "tavro/core/dbadmin.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/sqltext.h"
#include "tavro/platform/xlsreader.h"
#include "tavro/services/figures.h"
#include "tavro/services/numbering.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace tavro::admin {

namespace {

// A name column of the source that stands for a key of a lookup table.
struct Translation {
    // The name in the mapped nameField is searched as lookupName in lookupTable, and the lookupKey
    // found goes into keyField of the target. For goods, a BrandName is searched in JBBrand and
    // its BrandNo is stored in JBGoods.BrandNo.
    QString target, nameField, lookupTable, lookupKey, lookupName, keyField;
    int width;
    QStringList extraColumns;   // of a created row, besides key and name: code (= key), parent, path code
};

// The table and column names listed here are put straight into SQL text, so they must stay
// constants and never come from a source or from input.
const QList<Translation> &translations()
{
    static const QList<Translation> list = {
        {QStringLiteral("JBGoods"), QStringLiteral("BrandName"), QStringLiteral("JBBrand"), QStringLiteral("BrandNo"), QStringLiteral("BrandName"),
         QStringLiteral("BrandNo"), 6, {QStringLiteral("BrandCode")}},
        {QStringLiteral("JBGoods"), QStringLiteral("GoodsTypeName"), QStringLiteral("JBGoodsType"), QStringLiteral("GoodsTypeNo"),
         QStringLiteral("GoodsTypeName"), QStringLiteral("GoodsTypeNo"), 4, {QStringLiteral("GoodsTypeCode"), QStringLiteral("ParentNo"), QStringLiteral("AutoCode")}},
        {QStringLiteral("JBSupplier"), QStringLiteral("SupplierTypeName"), QStringLiteral("JBSupplierType"), QStringLiteral("SupplierTypeNo"),
         QStringLiteral("SupplierTypeName"), QStringLiteral("SupplierTypeNo"), 4,
         {QStringLiteral("SupplierTypeCode"), QStringLiteral("ParentNo"), QStringLiteral("AutoCode")}},
        {QStringLiteral("JBClient"), QStringLiteral("TypeName"), QStringLiteral("JBClientType"), QStringLiteral("TypeNo"), QStringLiteral("TypeName"),
         QStringLiteral("TypeNo"), 4, {QStringLiteral("TypeCode"), QStringLiteral("ParentNo"), QStringLiteral("AutoCode")}},
        {QStringLiteral("JBEmployee"), QStringLiteral("DepartmentName"), QStringLiteral("JBDepartMent"), QStringLiteral("DepartmentNo"),
         QStringLiteral("DepartmentName"), QStringLiteral("DepartmentNo"), 4,
         {QStringLiteral("DepartmentCode"), QStringLiteral("ParentNo"), QStringLiteral("AutoCode")}},
    };
    return list;
}

QString cellText(const QVariant &v)
{
    // A null cell and a blank one both give empty text, so later code needs a single test for
    // "nothing given". Headers lose their outer blanks too, which the match by caption relies on.
    return v.isNull() ? QString() : XlsCellText(v).trimmed();
}

class SpreadsheetSource : public ImportSource {
public:
    explicit SpreadsheetSource(QString path) : m_path(std::move(path)) { m_sheets = XlsSheetNames(m_path); }
    QStringList tables() override { return m_sheets; }
    SourceTable read(const QString &table) override
    {
        // The position in the list read by the constructor doubles as the sheet number for
        // ReadXlsSheet, so m_sheets must keep the order of the file and must not be sorted or
        // filtered.
        const int index = m_sheets.indexOf(table);
        if (index < 0)
            throw DbError(u("工作表“%1”不存在！").arg(table));
        const XlsTable sheet = ReadXlsSheet(m_path, index);
        SourceTable out;
        // A sheet without rows gives no columns either; an import from it then maps nothing and
        // ends with an empty report.
        if (sheet.rows.isEmpty())
            return out;
        // The first row is taken as the header, and the data starts at the second.
        for (const QVariant &c : sheet.rows.first())
            out.columns << cellText(c);
        for (int r = 1; r < sheet.rows.size(); ++r) {
            QVariantList row = sheet.rows.at(r);
            bool empty = true;
            for (const QVariant &c : row)
                empty = empty && cellText(c).isEmpty();
            // Rows blank in every cell are dropped, or they would each count as a record to
            // import. Kept rows may be shorter than the header: the import reads cells with
            // value(), which gives a null past the end.
            if (!empty)
                out.rows << row;
        }
        return out;
    }

private:
    QString m_path;
    QStringList m_sheets;
};

// A source on a connection: a table is read whole, its name checked against the tables there.
class ConnectionSource : public ImportSource {
public:
    QStringList tables() override
    {
        QStringList out;
        // SQLite keeps its own bookkeeping in tables with this prefix; they hold nothing to
        // import.
        for (const QString &t : m_conn.tableNames())
            if (!t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                out << t;
        return out;
    }
    SourceTable read(const QString &table) override
    {
        // A table name cannot be a bound parameter and is joined to the SELECT below, so it must
        // both be listed by this connection and pass the identifier test. The list is compared by
        // exact letter case.
        if (!tables().contains(table) || !sql::isIdentifier(table))
            throw DbError(u("数据表“%1”不存在！").arg(table));
        SourceTable out;
        const Dataset rows = m_conn.query(QStringLiteral("SELECT * FROM ") + table);
        out.columns = rows.fieldNames();
        for (int r = 0; r < rows.rowCount(); ++r) {
            QVariantList row;
            for (int f = 0; f < rows.fieldCount(); ++f)
                row << rows.value(r, f);
            out.rows << row;
        }
        return out;
    }
    // The source owns its connection. It is public within this file so that the two open functions
    // can connect it before they hand the source out; reading before that has no database behind
    // it.
    Connection m_conn;
};

QVariantList rowValues(const SourceTable &t, int row)
{
    return t.rows.at(row);
}

// The figures of the books a new partner or card starts from: its opening figure, the balance
// the program keeps from it, and the advance only receipts and payments bring.
struct StartingFigures {
    QString table, opening, balance, advance;
};

// The pointer refers to a static entry and stays valid; null means the table has no such figures.
// Cards have an empty advance, which callers must test before using it as a column name.
const StartingFigures *startingFigures(const QString &table)
{
    static const QList<StartingFigures> figures{
        {QStringLiteral("JBClient"), QStringLiteral("PreAmount"), QStringLiteral("NeedRecive"), QStringLiteral("AdvanceAmount")},
        {QStringLiteral("JBSupplier"), QStringLiteral("PreAmount"), QStringLiteral("NeedPay"), QStringLiteral("AdvanceAmount")},
        {QStringLiteral("QTCards"), QStringLiteral("SendAmount"), QStringLiteral("Amount"), QString()}};
    for (const StartingFigures &f : figures)
        if (f.table.compare(table, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

} // namespace

// Colours and sizes leave their code and name fields empty, which switches off the required-field
// checks in DestinationFields and ImportBaseRows. The hint field is still set for them, as it
// labels each row in the report.
const QList<ImportTarget> &ImportTargets()
{
    static const QList<ImportTarget> targets = {
        {u("商品资料"), QStringLiteral("SQLGoods"), QStringLiteral("JBGoods"), QStringLiteral("GoodsName"), QStringLiteral("GoodsNo"), 6,
         QStringLiteral("GoodsCode"), u("商品代码"), QStringLiteral("GoodsName"), u("商品名称")},
        {u("客户资料"), QStringLiteral("SQLClient"), QStringLiteral("JBClient"), QStringLiteral("ClientName"), QStringLiteral("ClientNo"), 6,
         QStringLiteral("ClientCode"), u("客户代码"), QStringLiteral("ClientName"), u("客户名称")},
        {u("供应商资料"), QStringLiteral("SQLSupplier"), QStringLiteral("JBSupplier"), QStringLiteral("SupplierName"), QStringLiteral("SupplierNo"), 6,
         QStringLiteral("SupplierCode"), u("供应商代码"), QStringLiteral("SupplierName"), u("供应商名称")},
        {u("员工资料"), QStringLiteral("SQLEmployee"), QStringLiteral("JBEmployee"), QStringLiteral("EmployeeName"), QStringLiteral("EmployeeNo"), 6,
         QStringLiteral("EmployeeCode"), u("员工代码"), QStringLiteral("EmployeeName"), u("员工名称")},
        {u("商品类别资料"), QStringLiteral("SQLGoodsType"), QStringLiteral("JBGoodsType"), QStringLiteral("GoodsTypeName"), QStringLiteral("GoodsTypeNo"), 4,
         QStringLiteral("GoodsTypeCode"), u("类别代码"), QStringLiteral("GoodsTypeName"), u("类别名称")},
        {u("客户类别资料"), QStringLiteral("SQLClientType"), QStringLiteral("JBClientType"), QStringLiteral("TypeName"), QStringLiteral("TypeNo"), 4,
         QStringLiteral("TypeCode"), u("类别代码"), QStringLiteral("TypeName"), u("类别名称")},
        {u("供应商类别资料"), QStringLiteral("SQLSupplierType"), QStringLiteral("JBSupplierType"), QStringLiteral("SupplierTypeName"),
         QStringLiteral("SupplierTypeNo"), 4, QStringLiteral("SupplierTypeCode"), u("类别代码"), QStringLiteral("SupplierTypeName"), u("类别名称")},
        {u("会员资料"), QStringLiteral("SQLCards"), QStringLiteral("QTCards"), QStringLiteral("HolderNAme"), QStringLiteral("CardNo"), 6,
         QStringLiteral("CardsCode"), u("卡号"), QStringLiteral("HolderNAme"), u("姓名")},
        {u("颜色资料"), QStringLiteral("SQLColor"), QStringLiteral("JBColor"), QStringLiteral("ColorName"), QStringLiteral("ColorNo"), 6, {}, {}, {}, {}},
        {u("尺码资料"), QStringLiteral("SQLSize"), QStringLiteral("JBSize"), QStringLiteral("SizeName"), QStringLiteral("SizeNo"), 6, {}, {}, {}, {}},
    };
    return targets;
}

QList<FieldChoice> DestinationFields(Connection &conn, const ImportTarget &target)
{
    QList<FieldChoice> out;
    QSet<QString> fields;
    // A null visible flag counts as visible; only an explicit 0 hides a field.
    const Dataset rows = conn.query(QStringLiteral("SELECT CClientName, SqFieldName FROM XTSqlField WHERE DataNo=? AND COALESCE(ClientVisibleFlag,1)<>0 "
                                                   "ORDER BY SerialNo"),
                                    Params{target.moduleSql});
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString field = rows.value(r, QStringLiteral("SqFieldName")).toString();
        // A field listed twice, in whatever letter case, is offered once under the caption with
        // the lower SerialNo. The password is never offered as a destination.
        if (field.isEmpty() || field.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 || fields.contains(field.toLower()))
            continue;
        fields.insert(field.toLower());
        out << FieldChoice{rows.value(r, QStringLiteral("CClientName")).toString(), field};
    }
    for (const FieldChoice &required : {FieldChoice{target.codeCaption, target.codeField}, FieldChoice{target.nameCaption, target.nameField}}) {
        if (required.second.isEmpty())
            continue;
        // The test goes by caption, not by field, because MatchFieldCaptions pairs by caption. If
        // the module shows GoodsCode under another caption, the field is offered under both, and a
        // column headed with either one is matched.
        bool captioned = false;
        for (const FieldChoice &c : out)
            captioned = captioned || c.first == required.first;
        if (!captioned)
            out << required;
    }
    return out;
}

// The answer has one entry for each column, at the same index, and an empty one where no caption
// fits. Leaving out the empty entries would shift the later fields onto the wrong columns. Among
// equal captions the first choice wins.
QStringList MatchFieldCaptions(const QStringList &columns, const QList<FieldChoice> &choices)
{
    QStringList out;
    for (const QString &column : columns) {
        QString field;
        for (const FieldChoice &c : choices)
            if (c.first == column.trimmed()) {
                field = c.second;
                break;
            }
        out << field;
    }
    return out;
}

std::unique_ptr<ImportSource> OpenSpreadsheetSource(const QString &path)
{
    return std::make_unique<SpreadsheetSource>(path);
}

std::unique_ptr<ImportSource> OpenDatabaseFileSource(const QString &path)
{
    // A folder is refused here as well as a missing file, before any connection is tried.
    if (!QFileInfo(path).isFile())
        throw DbError(u("文件'") + path + u("'并不存在！请检查。"));
    auto source = std::make_unique<ConnectionSource>();
    ConnectParams p;
    p.server = QStringLiteral(".");
    p.file = path;
    p.mustExist = true;
    source->m_conn.open(p);
    return source;
}

std::unique_ptr<ImportSource> OpenServerSource(const QString &server, const QString &user, const QString &password, const QString &database)
{
    // The database name is trimmed for the test, the connection and the message alike, so a name
    // of blanks counts as missing. The server, user and password are passed on as given.
    if (database.trimmed().isEmpty())
        throw DbError(u("请输入数据库名称！"));
    auto source = std::make_unique<ConnectionSource>();
    if (!core::ConnectServer(source->m_conn, server, user, password, database.trimmed()))
        throw DbError(u("无法连接到数据库“%1”！").arg(database.trimmed()));
    return source;
}

// Works in three stages. First the mapping is checked and turned into a fixed list of insert
// columns, before the transaction starts, so a missing required field throws with nothing written.
// Then each row is inserted with its translated and generated values. Last, blank columns of goods
// and cards get their defaults, and everything is committed together.
ImportReport ImportBaseRows(Connection &conn, const ImportTarget &target, const SourceTable &source,
                            const QList<QPair<QString, QString>> &mapping, const QString &organCode, const db::Progress &progress)
{
    ImportReport report;
    // Destination field -> source column index, in mapping order; a field mapped twice takes its
    // first column.
    QList<QPair<QString, int>> fields;
    QSet<QString> mapped;
    for (const auto &m : mapping) {
        // Pairs with an empty side or an unknown source column are passed over without a line in
        // the report. Should two source columns share a name, indexOf takes the first.
        const int column = source.columns.indexOf(m.first);
        if (m.first.isEmpty() || m.second.isEmpty() || column < 0 || mapped.contains(m.second.toLower()))
            continue;
        mapped.insert(m.second.toLower());
        fields << qMakePair(m.second, column);
    }
    // This comes before the required-field check, so a mapping with nothing usable answers an
    // empty report instead of an error.
    if (fields.isEmpty())
        return report;
    report.lines << u("------------系统开始检查数据--------------");
    for (const FieldChoice &required : {FieldChoice{target.codeCaption, target.codeField}, FieldChoice{target.nameCaption, target.nameField}}) {
        if (!required.second.isEmpty() && !mapped.contains(required.second.toLower()))
            throw DbError(u("导入初始化失败！原因：在目的字段中没有") + required.first + u("字段。"));
    }
    report.lines << u("------------检查数据完毕！--------------");

    const QList<ColumnShape> shapes = conn.columnShapes(target.table);
    // Keyed by lower-case name, it gives the table's own spelling of a column and whether it holds
    // numbers.
    QHash<QString, ColumnShape> real;
    for (const ColumnShape &s : shapes)
        real.insert(s.name.toLower(), s);
    // Answers the position in a source row, not in the insert columns, and -1 for a field that is
    // not mapped.
    const auto columnOf = [&](const QString &field) {
        for (const auto &f : fields)
            if (f.first.compare(field, Qt::CaseInsensitive) == 0)
                return f.second;
        return -1;
    };
    // A translation applies only when its name column is mapped. Without BrandName, a mapped
    // BrandNo is imported as it stands.
    QList<Translation> used;
    for (const Translation &t : translations())
        if (t.target.compare(target.table, Qt::CaseInsensitive) == 0 && columnOf(t.nameField) >= 0)
            used << t;

    // Insert columns: the mapped real columns (never a password, nor the key or what the import
    // sets itself), the translated keys, the sync mark, the tree columns of a type, and the key.
    QStringList own = {target.keyField, QStringLiteral("Password"), QStringLiteral("DownLogNo"), QStringLiteral("ParentNo"), QStringLiteral("AutoCode")};
    // With BrandName and BrandNo both mapped, the translated key wins; keeping the mapped one as
    // well would name the column twice in the INSERT.
    for (const Translation &t : used)
        own << t.keyField;
    // A partner or card starts from its opening figure, and the balance kept from it is that
    // figure: more comes only from approved documents, top-ups and sales, an advance only from a
    // receipt or payment. A sheet giving the balance alone gives it as the opening figure.
    const StartingFigures *start = startingFigures(target.table);
    if (start) {
        own << start->balance;
        if (!start->advance.isEmpty())
            own << start->advance;
    }
    // The two lists run in parallel: columns[i] is filled from the source cell at sources[i], so
    // they must grow together.
    QStringList columns;
    QList<int> sources;
    for (const auto &f : fields) {
        // A mapped field that the table lacks is no error. It is left out of the insert, yet a
        // translation can still read it through columnOf.
        bool skip = !real.contains(f.first.toLower());
        for (const QString &o : own)
            skip = skip || o.compare(f.first, Qt::CaseInsensitive) == 0;
        if (skip)
            continue;
        columns << real.value(f.first.toLower()).name;
        sources << f.second;
    }
    // Index of the opening figure in columns, and so also in each row's values. A client sheet
    // with only NeedRecive 500 gets PreAmount added from that column, and both end as 500. With
    // PreAmount 300 and NeedRecive 500 the opening figure wins, and both end as 300.
    int openingAt = -1;
    if (start) {
        for (int i = 0; i < columns.size() && openingAt < 0; ++i)
            if (columns.at(i).compare(start->opening, Qt::CaseInsensitive) == 0)
                openingAt = i;
        if (openingAt < 0 && columnOf(start->balance) >= 0) {
            openingAt = int(columns.size());
            columns << start->opening;
            sources << columnOf(start->balance);
        }
    }
    // The type tables are told by the end of their name, such as JBGoodsType; a new target ending
    // in "Type" must have ParentNo and AutoCode columns.
    const bool typeTarget = target.table.endsWith(QLatin1String("Type"), Qt::CaseInsensitive);
    const bool syncMark = real.contains(QStringLiteral("downlogno"));

    Transaction t(conn);
    report.lines << u("--------------系统开始导入数据------------");
    for (int r = 0; r < source.rows.size(); ++r) {
        // Called before each row with the rows done so far and the total. It stands outside the
        // try, so a cancel ends the whole import instead of counting as one failed row.
        if (progress && !progress(r, int(source.rows.size())))
            throw DbError(u("导入已取消！"));
        const QVariantList row = rowValues(source, r);
        const int hintColumn = columnOf(target.hintField);
        const QString label = hintColumn >= 0 ? cellText(row.value(hintColumn)) : QString();
        try {
            // Lookup rows created for a record are written in the same guarded step as the record
            // itself.
            conn.guarded([&] {
                QStringList names = columns;
                Params values;
                for (int i = 0; i < columns.size(); ++i) {
                    const QString text = cellText(row.value(sources.at(i)));
                    // The table decides what is a number, not the source cell. The fault text
                    // names the source column, which is the name the operator knows, and reaches
                    // the report through the catch below.
                    const bool number = real.value(columns.at(i).toLower()).number;
                    if (number) {
                        const QString fault = services::FigureFault(source.columns.value(sources.at(i)), text);
                        if (!fault.isEmpty())
                            throw DbError(fault);
                    }
                    // A blank cell becomes 0 in a number column and null in the others. Whatever
                    // is given is bound as text, numbers included.
                    values << (text.isEmpty() ? (number ? QVariant(0) : QVariant()) : QVariant(text));
                }
                for (const Translation &tr : used) {
                    const QString name = cellText(row.value(columnOf(tr.nameField)));
                    QVariant key = conn.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(tr.lookupKey, tr.lookupTable, tr.lookupName),
                                               Params{name});
                    // An unknown name gets a lookup row at once. Of two goods rows with the same
                    // new brand, the first creates it and the second finds it, so it is not
                    // created twice.
                    if (key.isNull()) {
                        const QString k = services::NextCodeInTable(conn, organCode, tr.lookupTable, tr.lookupKey, tr.width);
                        QStringList cols{tr.lookupKey, tr.lookupName};
                        Params vals{k, name};
                        for (const QString &extra : tr.extraColumns) {
                            cols << extra;
                            // A created type gets parent "0", and its code and path code both
                            // equal its new key.
                            vals << (extra == QLatin1String("ParentNo") ? QVariant(QStringLiteral("0")) : QVariant(k));
                        }
                        conn.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tr.lookupTable, cols.join(QLatin1Char(',')),
                                                                                         QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                                  vals);
                        key = k;
                    }
                    names << tr.keyField;
                    values << key;
                }
                // The key is asked for again on every row, because the insert before it has
                // changed what the table holds.
                const QString key = services::NextCodeInTable(conn, organCode, target.table, target.keyField, target.keyWidth);
                if (syncMark) {
                    names << QStringLiteral("DownLogNo");
                    // Each imported row gets a mark of its own: if the highest is 41, this row
                    // takes 42 and the next one 43.
                    values << services::MaxIntInTable(conn, target.table, QStringLiteral("DownLogNo")) + 1;
                }
                if (typeTarget) {
                    names << QStringLiteral("ParentNo") << QStringLiteral("AutoCode");
                    values << QStringLiteral("0") << key;
                }
                if (start) {
                    names << start->balance;
                    // openingAt is valid here because the mapped values were appended first, in
                    // the order of columns; putting another value ahead of them would copy the
                    // wrong figure. With neither figure given, the balance starts at 0.
                    values << (openingAt >= 0 ? values.at(openingAt) : QVariant(0));
                }
                names << target.keyField;
                values << key;
                // The placeholders are counted from names, so each name added above needs exactly
                // one value at the same position.
                conn.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(target.table, names.join(QLatin1Char(',')), QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                          values);
            });
            report.lines << u("【") + label + u("】导入成功！");
            ++report.imported;
        } catch (const DbError &e) {
            report.lines << u("【") + label + u("】导入失败！\r\n      原因：") + e.text();
            ++report.failed;
        }
    }
    // These updates cover the whole table, not just the new rows, but touch only blank columns.
    // They must run before the barcode insert, which picks goods of colour and size group 001 and
    // copies BarCode. Goods with code A100 and no barcode get BarCode A100, then a JBClothBarCode
    // row with A100 for colour 001 and size 001.
    if (target.table == QLatin1String("JBGoods")) {
        conn.exec(QStringLiteral("UPDATE JBGoods SET CGroupNo='001' WHERE COALESCE(CGroupNo,'')=''"));
        conn.exec(QStringLiteral("UPDATE JBGoods SET SGroupNo='001' WHERE COALESCE(SGroupNo,'')=''"));
        conn.exec(QStringLiteral("UPDATE JBGoods SET CSOptions=0 WHERE CSOptions IS NULL"));
        conn.exec(QStringLiteral("UPDATE JBGoods SET BarcodeType=1 WHERE BarcodeType IS NULL"));
        conn.exec(QStringLiteral("UPDATE JBGoods SET BarCode=GoodsCode WHERE COALESCE(BarCode,'')=''"));
        // Goods that already have a barcode row are left out, so a repeated import adds no second
        // one.
        conn.exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) SELECT g.GoodsNo, g.BarCode, '001', '001' "
                                 "FROM JBGoods g WHERE NOT EXISTS (SELECT 1 FROM JBClothBarCode b WHERE b.GoodsNo=g.GoodsNo) "
                                 "AND g.CGroupNo='001' AND g.SGroupNo='001'"));
    } else if (target.table == QLatin1String("QTCards")) {
        conn.exec(QStringLiteral("UPDATE QTCards SET CardType=? WHERE COALESCE(CardType,'')=''"), Params{u("普通会员卡")});
        conn.exec(QStringLiteral("UPDATE QTCards SET SalesType=? WHERE COALESCE(SalesType,'')=''"), Params{u("固定折扣")});
        // A discount of 0 is treated like a missing one and becomes 100.
        conn.exec(QStringLiteral("UPDATE QTCards SET Discount=100 WHERE COALESCE(Discount,0)=0"));
    }
    // Failed rows do not prevent the commit: with 3 of 10 failed, the other 7 are kept and the
    // report counts both.
    t.commit();
    report.lines << u("--------------系统开始导入数据完毕！------------");
    return report;
}

} // namespace tavro::admin
