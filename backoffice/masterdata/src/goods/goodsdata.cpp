/*
 * Reads and writes the database rows behind goods that come in colours and sizes: groups with
 * their members, SKU barcodes, and the removal of goods. A colour flag is turned into table and
 * column names by groupTables, so one set of functions serves both dimensions. Imported sheet rows
 * are resolved to goods, colour and size numbers and returned without being stored;
 * SaveSkuBarcodes is what writes numbered barcodes. No function here opens a transaction, and some
 * refuse after they have already deleted rows, so callers must wrap the writing ones and roll back
 * when a DbError comes out.
 */
#include "tavro/masterdata/goods.h"

#include "tavro/core/billno.h"
#include "tavro/core/loginstate.h"
#include "tavro/database/goodsdb.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/xlsreader.h"

#include <QHash>

namespace tavro::masterdata {

namespace {

// These names are placed into the SQL text with arg, because identifiers cannot be bound as
// parameters. They must therefore come from the fixed literals in groupTables, while values go
// through the question marks.
struct GroupTables {
    QString group;     // JBCGroup
    QString detail;    // JBCGroupDetail
    QString key;       // CGroupNo
    QString name;      // CGroupName
    QString member;    // ColorNo
    QString goodsKey;  // CGroupNo in JBGoods
};

GroupTables groupTables(bool colour)
{
    if (colour)
        return {QStringLiteral("JBCGroup"), QStringLiteral("JBCGroupDetail"), QStringLiteral("CGroupNo"), QStringLiteral("CGroupName"),
                QStringLiteral("ColorNo"), QStringLiteral("CGroupNo")};
    return {QStringLiteral("JBSGroup"), QStringLiteral("JBSGroupDetail"), QStringLiteral("SGroupNo"), QStringLiteral("SGroupName"),
            QStringLiteral("SizeNo"), QStringLiteral("SGroupNo")};
}

// Reads the first row only and turns a missing row into an empty string, which lets callers test
// for missing and blank in one go.
QString text(const Dataset &ds, const char *field)
{
    return ds.isEmpty() ? QString() : ds.value(0, QString::fromLatin1(field)).toString();
}

} // namespace

// Rebuilds the composed barcodes, one for each pairing of the goods' colours and sizes: 3 colours
// and 4 sizes give 12 rows. Goods with neither a barcode nor a code have nothing to compose from,
// so the function returns before touching the existing rows.
void GenerateClothBarcodes(Connection &conn, const QString &goodsNo)
{
    const Dataset goods = conn.query(QStringLiteral("SELECT BarCode, GoodsCode FROM JBGoods WHERE GoodsNo=?"), Params{goodsNo});
    if (goods.isEmpty() || (text(goods, "BarCode").isEmpty() && text(goods, "GoodsCode").isEmpty()))
        return;
    // A null BarNo marks a composed barcode. Those numbered by SaveSkuBarcodes do not match and
    // survive the rebuild.
    conn.exec(QStringLiteral("DELETE FROM JBClothBarCode WHERE GoodsNo=? AND BarNo IS NULL"), Params{goodsNo});
    // Colours outer, sizes inner; a member whose colour or size row is gone gives no barcode.
    conn.exec(QStringLiteral(
                  "INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) "
                  "SELECT g.GoodsNo, F_ComposeSkuBarcode(g.BarCode, g.GoodsCode, c.ColorCode, s.SizeCode, g.CSOptions, g.BarcodeType), "
                  "c.ColorNo, s.SizeNo "
                  "FROM JBGoods g "
                  "JOIN JBCGroupDetail cd ON cd.CGroupNo=g.CGroupNo JOIN JBColor c ON c.ColorNo=cd.ColorNo "
                  "JOIN JBSGroupDetail sd ON sd.SGroupNo=g.SGroupNo JOIN JBSize s ON s.SizeNo=sd.SizeNo "
                  "WHERE g.GoodsNo=?"),
              Params{goodsNo});
}

// Works in three passes: delete the old rows and number the new lines, check every barcode, then
// insert. Deleting first lets two lines swap barcodes, because neither old row is there to clash
// any more. Serials are written back into lines, so the caller sees them.
void SaveSkuBarcodes(Connection &conn, QList<SkuBarcodeLine> &lines)
{
    // Serials are numbers: the next one follows the numeric maximum, drawn under the key-draw lock
    // so that two workstations saving at once never take one serial.
    qint64 next = core::MaxIntInTable(conn, QStringLiteral("JBClothBarCode"), QStringLiteral("BarNo")) + 1;
    Connection::Statement remove(conn, QStringLiteral("DELETE FROM JBClothBarCode WHERE BarNo=?"));
    for (SkuBarcodeLine &line : lines) {
        bool ok = false;
        // A line with a numeric serial replaces its stored row; an empty or non-numeric one counts
        // as new.
        const qint64 own = line.barNo.trimmed().toLongLong(&ok);
        if (ok) {
            remove.exec(Params{own});
        } else {
            // With 40 as the highest stored serial, new lines get 41, 42 and so on. The maximum
            // was read before the deletions, so a serial being replaced is not handed out again.
            line.barNo = QString::number(next++);
        }
    }
    // A barcode names one SKU: refused when another colour × size of any goods (an explicit or
    // a composed barcode), or another line of this save, already carries it.
    Connection::Statement taken(conn, QStringLiteral("SELECT b.GoodsCode FROM JBClothBarCode a LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo "
                                                     "WHERE a.BarCode=? AND NOT (a.GoodsNo=? AND a.ColorNo=? AND a.SizeNo=?) LIMIT 1"));
    // Maps each barcode of this save to its SKU, to find clashes between lines that the table
    // cannot show yet.
    QHash<QString, QString> seen;
    for (const SkuBarcodeLine &line : lines) {
        // The separator keeps different triples apart: without it, colour 1 with size 23 would
        // read the same as colour 12 with size 3.
        const QString sku = line.goodsNo + QLatin1Char('\n') + line.colorNo + QLatin1Char('\n') + line.sizeNo;
        const auto it = seen.constFind(line.barCode);
        const Dataset other = taken.query(Params{line.barCode, line.goodsNo, line.colorNo, line.sizeNo});
        // Two lines with the same barcode and the same SKU pass. The goods code is added to the
        // message when the clash is in the table; a clash within the list has none to show.
        if ((it != seen.constEnd() && it.value() != sku) || !other.isEmpty())
            throw DbError(QStringLiteral("条码%1已被其他商品的颜色尺码使用%2！")
                              .arg(line.barCode, other.isEmpty() ? QString() : QStringLiteral("（商品编号：%1）").arg(other.value(0, 0).toString())),
                          DbError::Kind::Refused);
        seen.insert(line.barCode, sku);
    }
    // Inserting waits until the whole list has passed. By now each line has a numeric serial, so
    // the conversion below cannot fail.
    Connection::Statement insert(conn, QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, SizeNo, ColorNo, BarNo) VALUES (?, ?, ?, ?, ?)"));
    for (const SkuBarcodeLine &line : lines)
        insert.exec(Params{line.goodsNo, line.barCode, line.sizeNo, line.colorNo, line.barNo.trimmed().toLongLong()});
}

// Finds the numbers by goods code and by the names of colour and size. If several goods share the
// code, the lowest GoodsNo that has the colour is taken, and the size is looked up in that same
// goods. On false, hit is left unchanged.
bool ResolveImportedSku(Connection &conn, const QString &goodsCode, const QString &colorName, const QString &sizeName, SkuHit &hit)
{
    const Dataset colour = conn.query(QStringLiteral("SELECT a.ColorNo, aa.GoodsNo FROM JBGoods aa JOIN JBCGroupDetail a ON aa.CGroupNo=a.CGroupNo "
                                                     "JOIN JBColor b ON a.ColorNo=b.ColorNo WHERE aa.GoodsCode=? AND b.ColorName=? "
                                                     "ORDER BY aa.GoodsNo LIMIT 1"),
                                      Params{goodsCode, colorName});
    if (colour.isEmpty())
        return false;
    const QString goodsNo = text(colour, "GoodsNo");
    const QVariant size = conn.scalar(QStringLiteral("SELECT a.SizeNo FROM JBGoods aa JOIN JBSGroupDetail a ON aa.SGroupNo=a.SGroupNo "
                                                     "JOIN JBSize b ON a.SizeNo=b.SizeNo WHERE aa.GoodsNo=? AND b.SizeName=? LIMIT 1"),
                                      Params{goodsNo, sizeName});
    if (size.isNull())
        return false;
    hit = {goodsNo, text(colour, "ColorNo"), size.toString()};
    return true;
}

// Finds columns by their title in the first row, so their order is free and the first of two equal
// titles counts. Four columns are required; the other three can be absent. Rows that are
// incomplete or match no SKU are left out without a message.
QList<ImportedSku> ReadSkuBarcodeSheet(Connection &conn, const QString &path)
{
    const XlsTable sheet = ReadXlsSheet(path, 0);
    const QVariantList titles = sheet.rows.isEmpty() ? QVariantList() : sheet.rows.first();
    const auto column = [&](const char *title) {
        for (int c = 0; c < titles.size(); ++c)
            if (XlsCellText(titles.at(c)) == QString::fromUtf8(title))
                return c;
        return -1;
    };
    const int code = column("商品编号"), colorName = column("颜色名称"), sizeName = column("尺码名称"), barCode = column("条形码");
    const int goodsName = column("商品名称"), colorCode = column("颜色编号"), sizeCode = column("尺码编号");
    const std::pair<int, const char *> required[] = {{code, "商品编号"}, {colorName, "颜色名称"}, {sizeName, "尺码名称"}, {barCode, "条形码"}};
    // Reports the first missing column by its title. An empty sheet has no titles at all, so it
    // fails here on 商品编号.
    for (const auto &[at, title] : required)
        if (at < 0)
            throw DbError(QStringLiteral("Excel文件的第一个工作表缺少列[%1]！").arg(QString::fromUtf8(title)));

    QList<ImportedSku> out;
    for (int r = 1; r < sheet.rows.size(); ++r) {
        const QVariantList &row = sheet.rows.at(r);
        // Covers both an absent optional column, at -1, and a row shorter than the title row;
        // either reads as empty.
        const auto cell = [&](int c) { return c >= 0 && c < row.size() ? XlsCellText(row.at(c)) : QString(); };
        ImportedSku sku;
        sku.goodsCode = cell(code);
        sku.colorName = cell(colorName);
        sku.sizeName = cell(sizeName);
        sku.barCode = cell(barCode);
        SkuHit hit;
        // The blank tests come first, so an incomplete row costs no query.
        if (sku.goodsCode.isEmpty() || sku.colorName.isEmpty() || sku.sizeName.isEmpty() || sku.barCode.isEmpty()
            || !ResolveImportedSku(conn, sku.goodsCode, sku.colorName, sku.sizeName, hit))
            continue;
        sku.goodsNo = hit.goodsNo;
        sku.colorNo = hit.colorNo;
        sku.sizeNo = hit.sizeNo;
        sku.goodsName = cell(goodsName);
        sku.colorCode = cell(colorCode);
        sku.sizeCode = cell(sizeCode);
        // Name and codes from the sheet are kept when present; the database fills just the blanks,
        // using the numbers already resolved.
        if (sku.goodsName.isEmpty())
            sku.goodsName = conn.scalar(QStringLiteral("SELECT GoodsName FROM JBGoods WHERE GoodsNo=?"), Params{sku.goodsNo}).toString();
        if (sku.colorCode.isEmpty())
            sku.colorCode = conn.scalar(QStringLiteral("SELECT ColorCode FROM JBColor WHERE ColorNo=?"), Params{sku.colorNo}).toString();
        if (sku.sizeCode.isEmpty())
            sku.sizeCode = conn.scalar(QStringLiteral("SELECT SizeCode FROM JBSize WHERE SizeNo=?"), Params{sku.sizeNo}).toString();
        out << sku;
    }
    return out;
}

// True for no members, or for kGeneric as the single one. kGeneric beside another member gives
// false.
bool IsGenericOnly(const QStringList &members)
{
    return members.isEmpty() || (members.size() == 1 && members.first() == kGeneric);
}

// Replaces the whole membership, so an empty list clears the group. Duplicates in members are not
// filtered. Between the delete and the last insert the group is incomplete, hence the need for a
// transaction around the call.
void WriteGroupMembers(Connection &conn, bool colour, const QString &groupNo, const QStringList &members)
{
    const GroupTables t = groupTables(colour);
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(t.detail, t.key), Params{groupNo});
    Connection::Statement insert(conn, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(t.detail, t.key, t.member));
    for (const QString &m : members)
        insert.exec(Params{groupNo, m});
}

// A private group is a group row that carries the goods' own number. It is reused if found and
// created otherwise, and it takes the goods code as its name on each call, so the name follows a
// changed code. JBGoods is not updated here; the caller gets the group number back for that.
QString WritePrivateGroup(Connection &conn, bool colour, const QString &goodsNo, const QString &goodsCode, const QStringList &members)
{
    const GroupTables t = groupTables(colour);
    QString groupNo = conn.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE GoodsNo=? ORDER BY %1 LIMIT 1").arg(t.key, t.group), Params{goodsNo})
                          .toString();
    if (groupNo.isEmpty()) {
        groupNo = core::NextCodeInTable(conn, core::Login().OrganCode, t.group, t.key, 6);
        if (groupNo.isEmpty())
            throw DbError(QStringLiteral("编号已用完，无法生成新编号"));
        conn.exec(QStringLiteral("INSERT INTO %1 (%2, %3, GoodsNo) VALUES (?, ?, ?)").arg(t.group, t.key, t.name),
                  Params{groupNo, goodsCode, goodsNo});
    } else {
        conn.exec(QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?").arg(t.group, t.name, t.key), Params{goodsCode, groupNo});
    }
    WriteGroupMembers(conn, colour, groupNo, members);
    return groupNo;
}

void DropPrivateGroup(Connection &conn, bool colour, const QString &goodsNo)
{
    const GroupTables t = groupTables(colour);
    // Details go first because they are found through the group rows; the other way round they
    // would be left behind with no group.
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT %2 FROM %3 WHERE GoodsNo=?)").arg(t.detail, t.key, t.group), Params{goodsNo});
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE GoodsNo=?").arg(t.group), Params{goodsNo});
}

// Clears what belongs to the goods, then asks whether anything still uses it, and only then
// deletes the goods row. A refusal therefore comes after the clearing, and the caller must roll
// back to get those rows back.
void DeleteGoods(Connection &conn, const QString &goodsNo)
{
    const Params goods{goodsNo};
    conn.exec(QStringLiteral("DELETE FROM JBGoodsCombine WHERE GoodsNo=?"), goods);
    conn.exec(QStringLiteral("DELETE FROM JBGoodsBarCode WHERE GoodsNo=?"), goods);
    // This table may not exist in every database, so it is tested before the delete.
    if (conn.tableExists(QStringLiteral("JBGoodsPhoto")))
        conn.exec(QStringLiteral("DELETE FROM JBGoodsPhoto WHERE GoodsNo=?"), goods);
    DropPrivateGroup(conn, true, goodsNo);
    DropPrivateGroup(conn, false, goodsNo);
    // Empty stock rows go with the goods; a store row stays while a cell of it holds stock.
    conn.exec(QStringLiteral("DELETE FROM CKCurrStoreCS WHERE GoodsNo=? AND COALESCE(Quantity,0)=0"), goods);
    conn.exec(QStringLiteral("DELETE FROM JBClothBarCode WHERE GoodsNo=?"), goods);
    // Warning levels are settings of the goods, not business: they go with it.
    conn.exec(QStringLiteral("DELETE FROM JBWarnQty WHERE GoodsNo=?"), goods);
    // A total of zero is not enough: cells of +5 and -5 add up to 0, yet the store row stays. A
    // null quantity counts as zero.
    conn.exec(QStringLiteral("DELETE FROM CKCurrStore WHERE GoodsNo=? AND COALESCE(Quantity,0)=0 AND NOT EXISTS "
                             "(SELECT 1 FROM CKCurrStoreCS a WHERE a.GoodsNo=CKCurrStore.GoodsNo AND a.StoreNo=CKCurrStore.StoreNo "
                             "AND COALESCE(a.Quantity,0)<>0)"),
              goods);
    if (db::GoodsInUse(conn, goodsNo))
        throw DbError(QStringLiteral("该记录可能已经发生业务关系！，不能删除"), DbError::Kind::Refused);
    conn.exec(QStringLiteral("DELETE FROM JBGoods WHERE GoodsNo=?"), goods);
}

// Both refusals come before the first delete, so a refused group is untouched. A group named by
// any goods cannot go. The Refused kind makes the list form show the message text itself.
void DeleteGroup(Connection &conn, bool colour, const QString &groupNo)
{
    const GroupTables t = groupTables(colour);
    if (groupNo == kGeneric)
        throw DbError(QStringLiteral("不能删除系统数据！"), DbError::Kind::Refused);
    if (!conn.query(QStringLiteral("SELECT GoodsNo FROM JBGoods WHERE %1=? LIMIT 1").arg(t.goodsKey), Params{groupNo}).isEmpty())
        throw DbError(QStringLiteral("已发生业务，不能删除！"), DbError::Kind::Refused);
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(t.detail, t.key), Params{groupNo});
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(t.group, t.key), Params{groupNo});
}

} // namespace tavro::masterdata
