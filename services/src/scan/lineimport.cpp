/*
 * Turns a goods sheet into import rows and applies them to the database, creating the colours,
 * sizes, groups and goods that are lacking. ReadImportSheet maps headings to columns and yields
 * one row per goods, colour and size; CheckImportRows reports conflicting or empty descriptions as
 * text. ApplyImportedRows runs that check itself, then works inside one transaction: variant names
 * become keys, keys become groups, groups become barcodes, and the barcodes supply the returned
 * lines. The order matters, since each stage reads what the one before it has written.
 */
#include "tavro/services/lineimport.h"
#include "tavro/services/figures.h"

#include "tavro/database/goodsdb.h"
#include "tavro/platform/usererror.h"
#include "tavro/services/numbering.h"
#include "tavro/services/scanentry.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace tavro::services {

namespace {

const QString kGenericColor = QStringLiteral("通用色");
// Serves both as a column heading in the size column layout and as the size name given to the rows
// of that column.
const QString kGenericSize = QStringLiteral("通用码");
// Compared with variant keys as well as with group keys, so the generic colour, the generic size
// and both generic groups all have to carry this one key.
const QString kGeneric = QStringLiteral("001");
// A row with this text in the goods code column is skipped as a sum, so a goods cannot be imported
// under it.
const QString kTotalRow = QStringLiteral("合计");

// A price cell: empty is 0, anything else must be a finite number.
double priceOf(const QString &text, int row, const QString &heading)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // The row number becomes the place named in the error text, so row 5 is reported as 第5行.
    return ParseFigure(t, heading, QStringLiteral("第%1行").arg(row));
}

struct Headings {
    QHash<QString, int> column;   // heading -> column
    // An unknown heading gives -1, which cellText reads as an empty cell.
    int of(const QString &h) const { return column.value(h, -1); }
};

// Data rows may be shorter than the heading row, so a column past the end counts as empty instead
// of being an index error.
QString cellText(const QVariantList &row, int column)
{
    return column >= 0 && column < row.size() ? XlsCellText(row.at(column)).trimmed() : QString();
}

// Looks at all cells, also those under headings the import does not use. A row with just a stray
// note is therefore not empty; it goes on without a goods code and is reported by CheckImportRows.
bool emptyRow(const QVariantList &row)
{
    for (const QVariant &cell : row)
        if (!XlsCellText(cell).trimmed().isEmpty())
            return false;
    return true;
}

// The variant keys of one colour or size table, by name (the first key of a name).
struct NamedKeys {
    // Filled by position in ApplyImportedRows. The members are all strings, so a changed order
    // here would still compile and put the wrong names into the SQL.
    QString table, key, code, name, codePrefix;
    QHash<QString, QString> byName;

    void load(Connection &conn)
    {
        // Table and column names cannot be bound as parameters, so they are put into the text.
        // Ordering by key makes the lowest key win when a name occurs twice.
        const Dataset ds = conn.query(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(key, name, table));
        for (int r = 0; r < ds.rowCount(); ++r) {
            const QString n = ds.value(r, name).toString();
            if (!byName.contains(n))
                byName.insert(n, ds.value(r, key).toString());
        }
    }
    // Creates a name the table lacks: the next key with the organisation prefix, code prefix + key.
    void ensure(Connection &conn, const QString &organCode, const QString &n)
    {
        if (byName.contains(n))
            return;
        // Asks the table afresh for each new name. This works because the row before it is already
        // inserted by then, so the same key does not come up twice.
        const QString k = NextCodeInTable(conn, organCode, table, key, 6);
        // The visible code is derived from the key: a colour with key 010007 gets the code
        // C010007.
        conn.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, SystemFlag) VALUES (?, ?, ?, 0)").arg(table, key, code, name),
                  Params{k, codePrefix + k, n});
        // Later rows with the same name find it here and do not insert it again.
        byName.insert(n, k);
    }
};

// A colour or size group: its tables and the goods column naming it.
struct GroupKind {
    QString group, groupKey, groupName, detail, member, goodsColumn, genericName;
};
// Copies kGenericColor while the program starts. Constants of one source file are initialised in
// the order they are written, so this has to stay below it.
const GroupKind kColourGroups{QStringLiteral("JBCGroup"), QStringLiteral("CGroupNo"), QStringLiteral("CGroupName"),
                              QStringLiteral("JBCGroupDetail"), QStringLiteral("ColorNo"), QStringLiteral("CGroupNo"), kGenericColor};
const GroupKind kSizeGroups{QStringLiteral("JBSGroup"), QStringLiteral("SGroupNo"), QStringLiteral("SGroupName"),
                            QStringLiteral("JBSGroupDetail"), QStringLiteral("SizeNo"), QStringLiteral("SGroupNo"), kGenericSize};

// Keys of one table drawn for new rows in a row: the next key with the organisation prefix once,
// then one up each time, keeping its width.
struct KeySeq {
    // One sequence serves one table during one import. After the first draw it does not look at
    // the table again, so a drawn key need not be inserted before the next draw.
    QString organCode, table, field;
    QString last;
    QString next(Connection &conn)
    {
        if (last.isEmpty()) {
            last = NextCodeInTable(conn, organCode, table, field, 6);
            return last;
        }
        bool ok = false;
        const qint64 n = last.toLongLong(&ok);
        // Leading zeros are lost in the number and put back here: 010009 becomes 10010 and then
        // 010010. After 999999 the result has seven digits, fails the width test below and leaves
        // the decision to NextCodeInTable.
        const QString up = QString::number(n + 1).rightJustified(last.size(), QLatin1Char('0'));
        // Past the width the table's own rule says the codes are used up.
        last = ok && up.size() == last.size() ? up : NextCodeInTable(conn, organCode, table, field, 6);
        return last;
    }
};

// The new group is named after the goods code and starts without members; the caller has to add
// them with addMembers.
QString newGroup(Connection &conn, KeySeq &keys, const GroupKind &g, const QString &goodsCode)
{
    const QString key = keys.next(conn);
    conn.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(g.group, g.groupKey, g.groupName), Params{key, goodsCode});
    return key;
}

// Members the group does not hold yet, in one statement.
void addMembers(Connection &conn, const GroupKind &g, const QString &group, const QStringList &members)
{
    // An INSERT with no value pairs is not valid SQL, so an empty list has to end here.
    if (members.isEmpty())
        return;
    QStringList values;
    Params params;
    for (const QString &m : members) {
        values << QStringLiteral("(?, ?)");
        // Two parameters for each pair of marks, group first as in the column list: three members
        // give three pairs and six parameters.
        params << group << m;
    }
    conn.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES %4").arg(g.detail, g.groupKey, g.member, values.join(QLatin1Char(','))), params);
}

// The group a goods needs for the variant keys the sheet names: a new goods keeps the generic group
// when the sheet names only the generic variant; an existing goods gets the missing members, its
// own group first when it had the generic one (keeping the generic variant where the sheet or its
// business rows name it).
QString groupFor(Connection &conn, KeySeq &keys, const GroupKind &g, const QString &goodsNo, const QString &goodsCode, const QString &current,
                 const QStringList &members, bool isNew)
{
    if (isNew) {
        // All goods without variants share the generic group, so no group of their own is created
        // for them.
        if (members.size() == 1 && members.first() == kGeneric)
            return kGeneric;
        // The goods row does not exist yet at this point. The key is just returned, and the caller
        // writes it with the new goods.
        const QString key = newGroup(conn, keys, g, goodsCode);
        addMembers(conn, g, key, members);
        return key;
    }
    // A goods without a group finds no members here, so all the sheet's variants count as missing
    // and it gets a group below.
    const Dataset have = conn.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(g.member, g.detail, g.groupKey), Params{current});
    QSet<QString> in;
    for (int r = 0; r < have.rowCount(); ++r)
        in.insert(have.value(r, g.member).toString());
    QStringList missing;
    for (const QString &m : members)
        if (!in.contains(m))
            missing << m;
    // Everything is there already, so importing the same sheet again leaves the groups as they
    // are.
    if (missing.isEmpty())
        return current;
    QString key = current;
    // The generic group is shared, so adding members to it would give these variants to other
    // goods too. The goods moves to a group of its own instead.
    if (current.isEmpty() || current == kGeneric) {
        key = newGroup(conn, keys, g, goodsCode);
        // Tells the colour call from the size call, so that the generic key is passed in the
        // matching argument below and the other one stays empty.
        const bool colour = g.member == QLatin1String("ColorNo");
        // The new group starts empty, so the generic variant has to be carried over by hand. If a
        // goods in group 001 gets the colour red while its business rows still name colour 001,
        // the new group holds both 001 and red.
        if (!missing.contains(kGeneric)
            && (members.contains(kGeneric) || db::ColorSizeInUse(conn, goodsNo, colour ? kGeneric : QString(), colour ? QString() : kGeneric)))
            missing.prepend(kGeneric);
        // Has to be written before the caller rebuilds the barcodes, because that statement reads
        // the groups from the goods row.
        conn.exec(QStringLiteral("UPDATE JBGoods SET %1=? WHERE GoodsNo=?").arg(g.goodsColumn), Params{key, goodsNo});
    }
    addMembers(conn, g, key, missing);
    return key;
}

// Colour counts 1 and size counts 2, so the result is their sum: a goods with its own size group
// and the generic colour group gets 2, one with both of its own gets 3.
int csOptionsOf(const QString &colourGroup, const QString &sizeGroup)
{
    const bool c = colourGroup != kGeneric, s = sizeGroup != kGeneric;
    return c && s ? 3 : s ? 2 : c ? 1 : 0;
}

} // namespace

QList<ImportRow> ReadImportSheet(const XlsTable &sheet, ImportLayout layout)
{
    if (sheet.rows.isEmpty())
        throw UserError(QStringLiteral("表格没有数据！"));
    Headings h;
    const QVariantList &head = sheet.rows.first();
    // The first of several equal headings wins. Blank headings are left out, so such a column
    // cannot be found by name.
    for (int c = 0; c < head.size(); ++c) {
        const QString t = XlsCellText(head.at(c)).trimmed();
        if (!t.isEmpty() && !h.column.contains(t))
            h.column.insert(t, c);
    }
    QStringList needed{QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("基本单位"), QStringLiteral("参考进价"),
                       QStringLiteral("参考销价"), QStringLiteral("颜色")};
    // The other layout carries the size names in its headings and the quantities below them, so it
    // must not be asked for these two columns.
    if (layout == ImportLayout::List)
        needed << QStringLiteral("尺码") << QStringLiteral("数量");
    for (const QString &n : needed)
        if (h.of(n) < 0)
            throw UserError(QStringLiteral("表格缺少“%1”列！").arg(n));
    // Size columns: "尺码" + separator + name, or the generic size's own heading.
    QList<QPair<int, QString>> sizeColumns;
    if (layout == ImportLayout::SizeColumns) {
        for (int c = 0; c < head.size(); ++c) {
            const QString t = XlsCellText(head.at(c)).trimmed();
            if (t == kGenericSize)
                sizeColumns.append({c, kGenericSize});
            else if (t.startsWith(QStringLiteral("尺码")) && t.size() > 3)
                sizeColumns.append({c, t.mid(3).trimmed()});
        }
        if (sizeColumns.isEmpty())
            throw UserError(QStringLiteral("表格没有尺码列（“尺码”加尺码名称，或“通用码”）！"));
    }

    QList<ImportRow> rows;
    for (int r = 1; r < sheet.rows.size(); ++r) {
        const QVariantList &cells = sheet.rows.at(r);
        // Counted as the user sees it in the sheet: the heading is row 1, so index 1 is row 2.
        const int sheetRow = r + 1;
        const QString code = cellText(cells, h.of(QStringLiteral("商品编号")));
        // Has to come before the prices and quantities are parsed, so that whatever a sum row
        // holds there cannot stop the import.
        if (code == kTotalRow || emptyRow(cells))
            continue;
        ImportRow row;
        row.sheetRow = sheetRow;
        row.goodsCode = code;
        row.goodsName = cellText(cells, h.of(QStringLiteral("商品名称")));
        row.baseUnit = cellText(cells, h.of(QStringLiteral("基本单位")));
        row.bRefPrice = priceOf(cellText(cells, h.of(QStringLiteral("参考进价"))), sheetRow, QStringLiteral("参考进价"));
        row.sRefPrice = priceOf(cellText(cells, h.of(QStringLiteral("参考销价"))), sheetRow, QStringLiteral("参考销价"));
        row.colorName = cellText(cells, h.of(QStringLiteral("颜色")));
        if (layout == ImportLayout::List) {
            row.sizeName = cellText(cells, h.of(QStringLiteral("尺码")));
            row.quantity = ParseLineQuantity(cellText(cells, h.of(QStringLiteral("数量"))), sheetRow);
            rows.append(row);
            continue;
        }
        // One sheet row becomes as many import rows as there are size columns, all with the same
        // row number. A blank cell still gives a row with quantity 0, so its size is created for
        // the goods although no line results.
        for (const auto &[column, size] : sizeColumns) {
            ImportRow cell = row;
            cell.sizeName = size;
            cell.quantity = ParseLineQuantity(cellText(cells, column), sheetRow);
            rows.append(cell);
        }
    }
    // Reached when the sheet holds nothing but headings, blank rows and sums.
    if (rows.isEmpty())
        throw UserError(QStringLiteral("表格没有数据！"));
    return rows;
}

// Returns an empty text when the rows can be imported, otherwise one message with both kinds of
// problem. It does not throw; ApplyImportedRows turns the text into the error.
QString CheckImportRows(const QList<ImportRow> &rows)
{
    // Goods codes given with different descriptions, in code order.
    QMap<QString, QSet<QString>> described;
    QStringList empties;
    for (const ImportRow &r : rows) {
        // The separator keeps neighbouring fields apart, so AB with C differs from A with BC.
        // Prices are compared by 15 digits, which makes 0.1 + 0.2 equal to 0.3.
        described[r.goodsCode].insert(QStringList{r.goodsName, r.baseUnit, r.model, QString::number(r.bRefPrice, 'g', 15),
                                                  QString::number(r.sRefPrice, 'g', 15)}
                                          .join(QChar(0x1f)));
        if (r.goodsCode.isEmpty() || r.goodsName.isEmpty() || r.colorName.isEmpty() || r.sizeName.isEmpty())
            empties << QStringLiteral("第%1行：").arg(r.sheetRow) + r.goodsCode + r.goodsName;
    }
    QStringList duplicates;
    // A set with more than one entry means the code was described in different ways. Rows without
    // a code are left out here because they are already among the empty ones.
    for (auto it = described.cbegin(); it != described.cend(); ++it)
        if (it.value().size() > 1 && !it.key().isEmpty())
            duplicates << it.key();
    QStringList parts;
    if (!duplicates.isEmpty())
        parts << QStringLiteral("以下款号可能存在重复数据，请认真检查（款号相同名称、单位、价格等不同）\n") + duplicates.join(QLatin1Char('\n'));
    if (!empties.isEmpty())
        parts << QStringLiteral("以下商品可能存在空值，请认真检查（款号名称、颜色、尺码是否为空）\n") + empties.join(QLatin1Char('\n'));
    return parts.join(QLatin1Char('\n'));
}

Dataset ApplyImportedRows(Connection &conn, const QString &organCode, const QList<ImportRow> &rows,
                          const std::function<void(int, int)> &progress)
{
    // Done before the transaction starts. The code below relies on it when it takes the
    // description of a goods from its first row alone.
    const QString problem = CheckImportRows(rows);
    if (!problem.isEmpty())
        throw UserError(problem);

    // The single commit stands at the very end, after the lines are built. An error on the way,
    // such as an SKU without a barcode, leaves before it is reached.
    Transaction tx(conn);
    NamedKeys colours{QStringLiteral("JBColor"), QStringLiteral("ColorNo"), QStringLiteral("ColorCode"), QStringLiteral("ColorName"),
                      QStringLiteral("C"), {}};
    NamedKeys sizes{QStringLiteral("JBSize"), QStringLiteral("SizeNo"), QStringLiteral("SizeCode"), QStringLiteral("SizeName"),
                    QStringLiteral("S"), {}};
    // Must run before the first ensure, which would otherwise take existing names for missing ones
    // and insert them again.
    colours.load(conn);
    sizes.load(conn);
    // Goods in sheet order with the variant keys each names.
    QStringList goodsCodes;
    // Points into the caller's list, which has to stay unchanged until the goods loop is done.
    QHash<QString, const ImportRow *> firstRow;
    QHash<QString, QStringList> goodsColours, goodsSizes;
    for (const ImportRow &r : rows) {
        // Runs for rows with quantity 0 too, so they still create their variants. The key lookups
        // below depend on it, as a name without a key would give an empty string.
        colours.ensure(conn, organCode, r.colorName);
        sizes.ensure(conn, organCode, r.sizeName);
        if (!firstRow.contains(r.goodsCode)) {
            firstRow.insert(r.goodsCode, &r);
            goodsCodes << r.goodsCode;
        }
        const QString c = colours.byName.value(r.colorName), s = sizes.byName.value(r.sizeName);
        if (!goodsColours[r.goodsCode].contains(c))
            goodsColours[r.goodsCode] << c;
        if (!goodsSizes[r.goodsCode].contains(s))
            goodsSizes[r.goodsCode] << s;
    }

    KeySeq goodsKeys{organCode, QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), {}};
    KeySeq colourGroupKeys{organCode, kColourGroups.group, kColourGroups.groupKey, {}};
    KeySeq sizeGroupKeys{organCode, kSizeGroups.group, kSizeGroups.groupKey, {}};
    // 0 means not read yet. The first new goods takes the table's highest number plus one and
    // later ones count on from there: with 57 in the table they get 58, 59 and so on.
    qint64 downLogNo = 0;
    // Prepared once and run for each code. If several goods share a code, the one with the lowest
    // number is taken.
    Connection::Statement findGoods(conn, QStringLiteral("SELECT GoodsNo, CGroupNo, SGroupNo FROM JBGoods WHERE GoodsCode=? ORDER BY GoodsNo LIMIT 1"));
    QHash<QString, QString> goodsNoOf;
    int done = 0;
    for (const QString &code : goodsCodes) {
        const ImportRow &r = *firstRow.value(code);
        const Dataset found = findGoods.query(Params{code});
        const bool isNew = found.isEmpty();
        QString goodsNo = isNew ? goodsKeys.next(conn) : found.value(0, QStringLiteral("GoodsNo")).toString();
        // For an existing goods this may already change its row; for a new one it just prepares
        // the group that the INSERT below refers to.
        const QString cg = groupFor(conn, colourGroupKeys, kColourGroups, goodsNo, code,
                                    isNew ? QString() : found.value(0, QStringLiteral("CGroupNo")).toString(), goodsColours.value(code), isNew);
        const QString sg = groupFor(conn, sizeGroupKeys, kSizeGroups, goodsNo, code,
                                    isNew ? QString() : found.value(0, QStringLiteral("SGroupNo")).toString(), goodsSizes.value(code), isNew);
        if (isNew) {
            downLogNo = downLogNo ? downLogNo + 1 : MaxIntInTable(conn, QStringLiteral("JBGoods"), QStringLiteral("DownLogNo")) + 1;
            conn.exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, BarCode, GoodsName, BaseUnit, BRefPrice, SRefPrice, CSOptions, "
                                     "CGroupNo, SGroupNo, SalesType, StopFlag, DiscountFlag, CombineFlag, StoreFlag, BarcodeType, DownLogNo) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 0, 0, 0, 1, ?)"),
                      Params{goodsNo, code, code, r.goodsName, r.baseUnit, r.bRefPrice, r.sRefPrice, csOptionsOf(cg, sg), cg, sg, downLogNo});
        } else {
            // An existing goods keeps its name, unit and prices. What the sheet says about them is
            // used for new goods alone.
            conn.exec(QStringLiteral("UPDATE JBGoods SET CSOptions=? WHERE GoodsNo=?"), Params{csOptionsOf(cg, sg), goodsNo});
        }
        // The composed barcodes follow the groups; explicit ones (with a BarNo) stay.
        conn.exec(QStringLiteral("DELETE FROM JBClothBarCode WHERE GoodsNo=? AND BarNo IS NULL"), Params{goodsNo});
        // Pairs every colour of the goods with every size and skips pairs that still have an
        // explicit barcode: two colours and three sizes with one explicit code give five new rows.
        // The goods row and its groups must be written by now.
        conn.exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) "
                                 "SELECT g.GoodsNo, F_CreateBarCode(g.GoodsNo, cd.ColorNo, sd.SizeNo), cd.ColorNo, sd.SizeNo "
                                 "FROM JBGoods g JOIN JBCGroupDetail cd ON cd.CGroupNo=g.CGroupNo "
                                 "JOIN JBSGroupDetail sd ON sd.SGroupNo=g.SGroupNo "
                                 "WHERE g.GoodsNo=? AND NOT EXISTS (SELECT 1 FROM JBClothBarCode x WHERE x.GoodsNo=g.GoodsNo "
                                 "AND x.ColorNo=cd.ColorNo AND x.SizeNo=sd.SizeNo)"),
                  Params{goodsNo});
        goodsNoOf.insert(code, goodsNo);
        if (progress)
            progress(++done, int(goodsCodes.size()));
    }

    // One line per SKU with a quantity, in sheet order.
    struct Sku {
        QString goodsNo, colorNo, sizeNo;
        double quantity = 0;
        // The first sheet row that names the SKU, kept for the error text when rows are added
        // together.
        int sheetRow = 0;
        QString goodsCode;
    };
    QList<Sku> skus;
    QHash<QString, qsizetype> at;
    for (const ImportRow &r : rows) {
        // Such rows have done their work by creating the variants. Negative quantities pass.
        if (r.quantity == 0)
            continue;
        const Sku s{goodsNoOf.value(r.goodsCode), colours.byName.value(r.colorName), sizes.byName.value(r.sizeName), r.quantity, r.sheetRow,
                    r.goodsCode};
        const QString key = s.goodsNo + QLatin1Char('\n') + s.colorNo + QLatin1Char('\n') + s.sizeNo;
        const auto it = at.constFind(key);
        if (it == at.cend()) {
            // Taken before the append, when the size is still the index the new entry will get.
            at.insert(key, skus.size());
            skus.append(s);
        } else {
            // Rows of 2 and 3 for the same SKU become one line of 5 at the place of the first.
            skus[*it].quantity += r.quantity;
        }
    }
    // The SKU barcodes of each goods in use, explicit ones first, read once per goods.
    Connection::Statement barcodesOf(conn, QStringLiteral("SELECT a.BarCode AS ClothBarCode, a.ColorNo, a.SizeNo, a.BarNo, g.* "
                                                          "FROM JBClothBarCode a JOIN JBGoods g ON g.GoodsNo=a.GoodsNo "
                                                          "WHERE a.GoodsNo=? AND COALESCE(g.StopFlag,0)=0 "
                                                          "ORDER BY CASE WHEN a.BarNo IS NULL THEN 1 ELSE 0 END, a.ColorNo, a.SizeNo"));
    QHash<QString, Dataset> skusOf;
    QHash<QString, int> rowOf;   // goods, colour, size -> row of its goods' barcodes
    Dataset lines;
    for (const Sku &s : skus) {
        if (!skusOf.contains(s.goodsNo)) {
            const Dataset all = barcodesOf.query(Params{s.goodsNo});
            // Walks backwards so that the earliest row of a variant is written last and stays.
            // With an explicit barcode in row 0 and another for the same variant in row 3, the
            // index ends at 0.
            for (int r = all.rowCount() - 1; r >= 0; --r)
                rowOf.insert(s.goodsNo + QLatin1Char('\n') + all.value(r, QStringLiteral("ColorNo")).toString() + QLatin1Char('\n')
                                 + all.value(r, QStringLiteral("SizeNo")).toString(),
                             r);
            skusOf.insert(s.goodsNo, all);
        }
        const Dataset &one = skusOf[s.goodsNo];
        const auto hit = rowOf.constFind(s.goodsNo + QLatin1Char('\n') + s.colorNo + QLatin1Char('\n') + s.sizeNo);
        // The query leaves out stopped goods, so their SKUs end here too, just like a variant
        // without a barcode.
        if (hit == rowOf.cend())
            throw UserError(QStringLiteral("第%1行商品“%2”已停用或没有条形码，不能导入！").arg(s.sheetRow).arg(s.goodsCode));
        // The fields come from the first goods. The others are read by the same statement, so they
        // fit the same layout.
        if (lines.fieldCount() == 0) {
            lines.addField(QStringLiteral("Quantity"));
            // The SKU columns and the goods columns may share names, so a name that is already
            // there is not added twice.
            for (const QString &f : one.fieldNames())
                if (!lines.hasField(f))
                    lines.addField(f, one.fieldType(one.fieldIndex(f)));
        }
        lines.append();
        for (int f = 0; f < one.fieldCount(); ++f) {
            const QString name = one.fieldName(f);
            // A goods column of this name must not stand in for the imported quantity, which is
            // set after the loop.
            if (name.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) != 0)
                lines.setValue(name, one.value(*hit, f));
        }
        lines.setValue(QStringLiteral("Quantity"), s.quantity);
        lines.post();
    }
    tx.commit();
    return lines;
}

} // namespace tavro::services
