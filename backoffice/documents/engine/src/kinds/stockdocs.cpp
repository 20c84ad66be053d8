/*
 * Builds the document kinds for opening stock, transfer, other receipt and issue, and loss, and
 * holds the helpers that the stock count kinds share. describe derives names from the table,
 * makeStockKind turns them into a DocumentKind, and each kind function adds its checks and
 * postings as lambdas. Approval and un-approval post through ExecUpdateCKStock; a red reversal
 * writes a negated copy with makeRedCopy, posts that copy with postLines and then marks the
 * original. For an opening stock import, MakeGoodsAtSave leaves goods for new barcodes as entries
 * in an action option, and makeGoodsOfLines turns them into real goods just before the save.
 */
#include "stockdocs.h"

#include <cmath>
#include "tavro/platform/numbertext.h"

#include "tavro/database/stock.h"
#include "tavro/documents/linecalc.h"
#include "tavro/documents/postings.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"
#include "tavro/services/numbering.h"

namespace tavro::documents {

// The text of the refusal postLines raises; stock is the quantity the refused posting reported for
// the goods, not the quantity asked for.
QString negativeIssueText(const QString &goodsName, double stock)
{
    return QStringLiteral("商品\"") + goodsName + QStringLiteral("\" 的出库数量可能使库存变为负数！，该商品当前库存为") + numberToText(stock)
        + QStringLiteral("\r\n\r\n如果允许负库存，请在帐套参数中设置。");
}

// Reads one line per row as barcode, quantity, price, name. The row "690123,5,12.5,Shirt, blue"
// gives barcode 690123, quantity 5, price 12.5 and the name "Shirt, blue", since commas after the
// third belong to the name. With "690123,5,Shirt" the price is empty and the name is still Shirt.
QList<OpeningStockLine> ParseOpeningStockText(const QString &text)
{
    QList<OpeningStockLine> out;
    const QStringList rows = text.split(QLatin1Char('\n'));
    for (int i = 0; i < rows.size(); ++i) {
        QString rest = rows.at(i);
        if (rest.endsWith(QLatin1Char('\r')))
            rest.chop(1);
        // Barcode, quantity and price are cut off at the first comma of what is left; without a
        // comma the field is empty and the rest stays whole; the name is what remains.
        auto cut = [&rest]() {
            // rest is captured by reference, so each call shortens it and the calls below must
            // stay in the order of the columns.
            const int comma = rest.indexOf(QLatin1Char(','));
            if (comma < 0)
                return QString();
            const QString field = rest.left(comma);
            rest = rest.mid(comma + 1);
            return field;
        };
        OpeningStockLine l;
        // Counted from 1 over all rows, skipped ones included, so that a message names the row the
        // user sees in the file.
        l.fileLine = i + 1;
        l.barcode = cut().trimmed();
        const QString qty = cut().trimmed();
        l.price = cut().trimmed();
        l.name = rest.trimmed();
        // A row without a name is dropped before its quantity is looked at, so blank rows and the
        // empty piece after a final newline raise no error.
        if (l.name.isEmpty())
            continue;
        bool ok = false;
        l.quantity = qty.toDouble(&ok);
        if (!ok || !std::isfinite(l.quantity))
            throw DbError(QStringLiteral("第%1行数量“%2”不是有效的数字！").arg(l.fileLine).arg(qty), DbError::Kind::Refused);
        out << l;
    }
    return out;
}

// Returns the barcodes that JBClothBarCode lacks, each once, for the caller to make goods of. A
// barcode that is there, but on no goods still in use, ends the run with an exception at its first
// line instead of being returned.
QSet<QString> UnknownBarcodes(Connection &conn, const QList<OpeningStockLine> &lines, const std::function<void(int, int)> &progress)
{
    // Prepared once and run per line. The aggregates give one row even for no match, so N is 0
    // then. The left join keeps a barcode whose goods row is gone: it counts in N but not as
    // Usable. One usable goods among several is enough.
    QSet<QString> unknown;
    // Whether the barcode is there, and whether a goods that may be entered carries it.
    Connection::Statement known(conn, QStringLiteral("SELECT COUNT(*) AS N, MAX(CASE WHEN g.GoodsNo IS NOT NULL AND COALESCE(g.StopFlag,0)=0 "
                                                     "THEN 1 ELSE 0 END) AS Usable FROM JBClothBarCode a LEFT JOIN JBGoods g ON g.GoodsNo=a.GoodsNo "
                                                     "WHERE a.BarCode=?"));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &barcode = lines.at(i).barcode;
        // A barcode already found unknown is not queried again; its later lines only advance the
        // progress.
        if (!unknown.contains(barcode)) {
            const Dataset k = known.query(Params{barcode});
            if (k.toInt(QStringLiteral("N")) == 0)
                unknown.insert(barcode);
            else if (k.toInt(QStringLiteral("Usable")) == 0)
                throw DbError(QStringLiteral("第%1行条形码“%2”的商品已停用！").arg(lines.at(i).fileLine).arg(barcode), DbError::Kind::Refused);
        }
        // Called after each line with the number done, from 1 up to the total; an empty function
        // is allowed.
        if (progress)
            progress(i + 1, int(lines.size()));
    }
    return unknown;
}

// Writes nothing to the database: it notes the goods in the document's action option and returns a
// placeholder key for the line's GoodsNo. Lines with the same barcode share one entry, which keeps
// the name and price of the first of them.
QString MakeGoodsAtSave(Document &d, const OpeningStockLine &line, const QString &organCode)
{
    QVariantMap made = d.actionOption(kLineRefsMadeAtSave).toMap();
    for (auto it = made.constBegin(); it != made.constEnd(); ++it)
        if (it.value().toMap().value(QStringLiteral("BarCode")).toString() == line.barcode)
            return it.key();
    // A placeholder no goods key can be: keys are digits.
    QString key;
    // Starts one past the number of entries and goes on while the key is taken, because
    // makeGoodsOfLines can remove entries and leave gaps. With *2 and *3 left, the size gives *3,
    // which is in use, so the new key is *4.
    for (int n = int(made.size()) + 1; key.isEmpty() || made.contains(key); ++n)
        key = QStringLiteral("*%1").arg(n);
    // A line without a name takes its barcode as the goods name, and an empty price becomes 0.
    made.insert(key, QVariantMap{{QStringLiteral("BarCode"), line.barcode},
                                 {QStringLiteral("GoodsName"), line.name.isEmpty() ? line.barcode : line.name},
                                 {QStringLiteral("SRefPrice"), line.price.isEmpty() ? 0.0 : line.price.toDouble()},
                                 {QStringLiteral("OrganCode"), organCode}});
    d.setActionOption(kLineRefsMadeAtSave, made);
    return key;
}

namespace {
namespace stockdocs_private {

// The goods the lines name by a key made at save: each created (or found, when its barcode was
// made meanwhile), its key put on the lines and its entry done with. A failed save puts the lines
// and the entries back as they were.
void makeGoodsOfLines(Document &d)
{
    // Works on a local copy of the entries; the option itself is only written at the end, so an
    // exception on the way leaves it untouched.
    QVariantMap made = d.actionOption(kLineRefsMadeAtSave).toMap();
    if (made.isEmpty())
        return;
    Connection &conn = d.db();
    Dataset &lines = d.lines();
    Dataset &cs = d.colorSize();
    // The loop walks this second copy because finished entries are removed from made while it
    // runs.
    const QVariantMap entries = made;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        QList<int> rows;
        for (int r = 0; r < lines.rowCount(); ++r)
            if (lines.value(r, QStringLiteral("GoodsNo")).toString() == it.key())
                rows << r;
        // An entry no line uses any more, for example because its line was deleted before the
        // save, creates no goods and stays in the option.
        if (rows.isEmpty())
            continue;
        const QVariantMap g = it.value().toMap();
        const QString barcode = g.value(QStringLiteral("BarCode")).toString();
        QString goodsNo = conn.scalar(QStringLiteral("SELECT GoodsNo FROM JBClothBarCode WHERE BarCode=?"), Params{barcode}).toString();
        if (goodsNo.isEmpty()) {
            // Both numbers are read inside the loop, after the goods before it were inserted, so
            // that the next one takes those into account.
            goodsNo = services::NextCodeInTable(conn, g.value(QStringLiteral("OrganCode")).toString(), QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), 6);
            const qint64 downLog = services::MaxIntInTable(conn, QStringLiteral("JBGoods"), QStringLiteral("DownLogNo")) + 1;
            conn.exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo,GoodsCode,BarCode,GoodsName,SRefPrice,DownLogNo,CSOptions,BarcodeType,CGroupNo,SGroupNo) "
                                     "VALUES (:GoodsNo,:GoodsCode,:BarCode,:GoodsName,:SRefPrice,:DownLogNo,0,1,'001','001')"),
                      NamedParams{{QStringLiteral("GoodsNo"), goodsNo}, {QStringLiteral("GoodsCode"), barcode}, {QStringLiteral("BarCode"), barcode},
                                  {QStringLiteral("GoodsName"), g.value(QStringLiteral("GoodsName"))},
                                  {QStringLiteral("SRefPrice"), g.value(QStringLiteral("SRefPrice")).toDouble()}, {QStringLiteral("DownLogNo"), downLog}});
            // This row is what the lookup above and UnknownBarcodes search. Without it the new
            // goods would not be found by its barcode, and the next import would take the barcode
            // as unknown again. Colour and size 001 are the generic cell of goods without colours
            // and sizes.
            conn.exec(QStringLiteral("INSERT INTO JBClothBarCode(GoodsNo,BarCode,SizeNo,ColorNo) VALUES(:GoodsNo,:BarCode,:SizeNo,:ColorNo)"),
                      NamedParams{{QStringLiteral("GoodsNo"), goodsNo}, {QStringLiteral("BarCode"), barcode},
                                  {QStringLiteral("SizeNo"), QStringLiteral("001")}, {QStringLiteral("ColorNo"), QStringLiteral("001")}});
        }
        // The real key replaces the placeholder with the handlers off, so that the exchange does
        // not set off the reactions to a user changing the goods.
        lines.suspendHandlers();
        for (int r : rows)
            lines.setValue(r, QStringLiteral("GoodsNo"), goodsNo);
        lines.resumeHandlers();
        // The cells can name the goods too; where they do, the placeholder has to go there as well
        // or they would be saved under a key that no goods has.
        if (cs.hasField(QStringLiteral("GoodsNo"))) {
            cs.suspendHandlers();
            for (int r = 0; r < cs.rowCount(); ++r)
                if (cs.value(r, QStringLiteral("GoodsNo")).toString() == it.key())
                    cs.setValue(r, QStringLiteral("GoodsNo"), goodsNo);
            cs.resumeHandlers();
        }
        made.remove(it.key());
    }
    // Stores what is left: the entries no line used.
    d.setActionOption(kLineRefsMadeAtSave, made);
}

} // namespace stockdocs_private
} // namespace

namespace stock {

// Empty both for a header without a row and for a field the header does not have, so callers need
// not test either first.
QString headerText(const Document &d, const QString &field)
{
    const Dataset &h = d.header();
    return h.isEmpty() || !h.hasField(field) ? QString() : h.value(0, field).toString();
}

// Fills in what the stock kinds have in common. The checks and postings stay unset for the caller
// to add, and the caller may override what is set here.
DocumentKind makeStockKind(const StockDoc &doc)
{
    DocumentKind k;
    k.moduleNo = doc.moduleNo;
    k.caption = doc.caption;
    k.formClass = doc.formClass;
    k.pickerClass = doc.pickerClass;
    k.pickerSql = doc.pickerSql;
    k.pickerDetailSql = doc.pickerDetailSql;
    // The tables follow from one name: CKMove has its lines in CKMoveDetail and its colour and
    // size cells in CKMoveDetailCS.
    k.headerTable = doc.table;
    k.lineTable = doc.table + QStringLiteral("Detail");
    k.csTable = doc.table + QStringLiteral("DetailCS");
    k.billName = doc.table;
    k.offersCopy = false;
    k.mainSql = doc.mainSql;
    k.detailSql = doc.detailSql;
    k.detailCsSql = doc.detailCsSql;
    k.footerFields = doc.footer;
    k.headerSums = doc.sums;
    // The lines' cost price and cost amount, and every header total of them.
    k.costFields = {QStringLiteral("CKPrice"), QStringLiteral("CKAmount")};
    // A header total of a cost field is itself a cost. The stock counts sum CKAmount into Amount,
    // so Amount joins the list; a transfer's Amount sums the lines' Amount and stays out. CKAmount
    // summed into itself is in the list already and is not added twice.
    for (const auto &[header, line] : doc.sums)
        if (k.costFields.contains(line) && !k.costFields.contains(header))
            k.costFields << header;
    // transferKind replaces the first entry by its index, so the store has to stay first.
    k.headerRefs = {{QStringLiteral("StoreNo"), QStringLiteral("JBStore"), QStringLiteral("StoreNo"), QStringLiteral("仓库")},
                    {QStringLiteral("DepartmentNo"), QStringLiteral("JBDepartMent"), QStringLiteral("DepartmentNo"), QStringLiteral("部门")},
                    {QStringLiteral("EmployeeNo"), QStringLiteral("JBEmployee"), QStringLiteral("EmployeeNo"), QStringLiteral("业务员")}};
    // The count entry kind, which sets no approve of its own, turns this on for itself.
    k.frameStamps = false;
    return k;
}

// Writes the reversing document under a new number and returns that number. It copies header,
// lines and cells with the given fields negated, so a quantity of 5 becomes -5. It neither moves
// stock nor marks the original: the caller posts the copy and then calls SetOrderHasRed.
QString makeRedCopy(const Document &d, const QStringList &negHeader, const QStringList &negLines)
{
    const Session &s = d.session();
    const DocumentKind &k = d.kind();
    const QString no = d.number();
    const QString red = s.newNumber(k.billName, true);
    // Without a number there is nothing to copy to, so this stops before the first row is written.
    if (red.isEmpty())
        refuse(QStringLiteral("取单号失败！"));
    // The columns that differ from the original, each with the SQL expression that fills it: :to
    // is the new number and d the row copied from. RedDate is left NULL here and set by the update
    // after the copy.
    QMap<QString, QString> header{{QStringLiteral("OrderNo"), QStringLiteral(":to")},
                                  {QStringLiteral("RedFlag"), QStringLiteral("1")},
                                  {QStringLiteral("RedMan"), QStringLiteral(":man")},
                                  {QStringLiteral("RedDate"), QStringLiteral("NULL")},
                                  {QStringLiteral("Memo"), QStringLiteral(":memo")},
                                  {QStringLiteral("HasRed"), QStringLiteral("0")}};
    for (const QString &f : negHeader)
        header.insert(f, QStringLiteral("-d.") + f);
    CopyDocumentRows(s, k.headerTable, no, red, header,
                     {{QStringLiteral("man"), s.userName}, {QStringLiteral("memo"), QStringLiteral("冲红单据[") + no + QLatin1Char(']')}});
    // Bound where the column's type decides: a cast in the copy would turn the text into a number
    // on the embedded engine.
    UpdateOrderField(s, k.headerTable, red, QStringLiteral("RedDate"), s.serverTime().date().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    QMap<QString, QString> lines{{QStringLiteral("OrderNo"), QStringLiteral(":to")}};
    for (const QString &f : negLines)
        lines.insert(f, QStringLiteral("-d.") + f);
    // Lines without goods are not copied. The cells below are filtered by the same condition
    // through their line, so no cell arrives without its line.
    CopyDocumentRows(s, k.lineTable, no, red, lines, {}, QStringLiteral("COALESCE(d.GoodsNo,'')<>''"));
    QMap<QString, QString> cells{{QStringLiteral("OrderNo"), QStringLiteral(":to")}, {QStringLiteral("Quantity"), QStringLiteral("-d.Quantity")}};
    // Not every cell table has the book and counted quantities, and naming a column the table
    // lacks would make the copy fail.
    for (const QString &f : {QStringLiteral("AccountQuantity"), QStringLiteral("RealQuantity")})
        if (d.db().columnNames(k.csTable).contains(f, Qt::CaseInsensitive))
            cells.insert(f, QStringLiteral("-d.") + f);
    CopyDocumentRows(s, k.csTable, no, red, cells, {},
                     QStringLiteral("EXISTS (SELECT 1 FROM %1 l WHERE l.OrderNo=d.OrderNo AND l.SerialNo=d.SerialNo AND COALESCE(l.GoodsNo,'')<>'')")
                         .arg(k.lineTable));
    return red;
}

// Moves the stock of a document's stored lines and turns a shortage into a refusal naming the
// goods. The sign applies to the quantities as stored: on a red copy holding -5, sign 1 takes 5
// out of the store and -1 puts 5 in.
void postLines(const Session &s, const DocumentKind &kind, const QString &orderNo, const QString &storeNo, int sign, bool updateCost,
               const QString &priceColumn, bool shapeFromWrites)
{
    db::StockPosting p;
    p.lines = kind.lineTable;
    p.cs = kind.csTable;
    p.orderNo = orderNo;
    p.storeNo = storeNo;
    p.sign = sign;
    // Stock may go below zero only where the session's settings permit it.
    p.refuseNegative = !s.minusStorage;
    p.updateCost = updateCost;
    p.priceColumn = priceColumn;
    p.shapeFromWrites = shapeFromWrites;
    p.refusalEndsAction = true;
    const db::StockRefusal r = db::postStock(s.db(), p);
    if (r.refused)
        refuse(negativeIssueText(r.goodsName, r.stock));
}

// Derives the usual names from the table: CKMove gives SQLCKMove, SQLCKMoveDetail and
// SQLCKMoveDetailCS. A kind whose names or totals differ changes the result before handing it to
// makeStockKind.
StockDoc describe(const char *table, const char *moduleNo, const char *caption, const char *formClass, const char *pickerClass,
             const char *pickerSql, const char *pickerDetailSql)
{
    StockDoc d;
    d.table = QLatin1String(table);
    d.moduleNo = QLatin1String(moduleNo);
    // The caption holds Chinese text and has to be decoded as UTF-8; the other arguments are plain
    // ASCII names.
    d.caption = QString::fromUtf8(caption);
    d.formClass = QLatin1String(formClass);
    d.pickerClass = QLatin1String(pickerClass);
    d.pickerSql = QLatin1String(pickerSql);
    d.pickerDetailSql = QLatin1String(pickerDetailSql);
    d.mainSql = QStringLiteral("SQL") + d.table;
    d.detailSql = d.mainSql + QStringLiteral("Detail");
    d.detailCsSql = d.mainSql + QStringLiteral("DetailCS");
    d.footer = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("CKAmount")};
    d.sums = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
    d.negHeader = {QStringLiteral("CKAmount")};
    d.negLines = {QStringLiteral("Quantity"), QStringLiteral("CKAmount")};
    return d;
}

// The checks every plain stock document makes, in order; storeText empty: no store test.
Invalid validatePlain(const Document &d, const QString &storeText, bool numberRequired)
{
    const Dataset &h = d.header();
    if (numberRequired && isBlank(h, QStringLiteral("OrderNo")))
        return {QStringLiteral("单据编号不能为空！"), QStringLiteral("OrderNo")};
    if (isBlank(h, QStringLiteral("OrderDate")))
        return {QStringLiteral("开单日期不能为空！"), QStringLiteral("OrderDate")};
    if (!storeText.isEmpty() && isBlank(h, QStringLiteral("StoreNo")))
        return {storeText, QStringLiteral("StoreNo")};
    // A default Invalid means passed; callers ask failed() and then go on to their own checks.
    return {};
}

// The kinds call this last, so faults in the header are reported before missing lines. It names
// the lines part instead of a field.
Invalid noLines(const Document &d)
{
    if (d.lines().isEmpty())
        return {QStringLiteral("单据明细不能为空！ "), QString(), Invalid::Part::Lines};
    return {};
}

} // namespace stock

using namespace stock;

namespace {
namespace stockdocs_private {

const QStringList kCostFooter{QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("CKAmount")};
const QList<QPair<QString, QString>> kCostSum{{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
// What a red copy negates in the header and, in the next list, on the lines. The cost price is
// left alone, as a negative quantity at a positive price already gives the negative amount.
const QStringList kCostHeader{QStringLiteral("CKAmount")};
const QStringList kCostLines{QStringLiteral("Quantity"), QStringLiteral("CKAmount")};

} // namespace stockdocs_private
} // namespace

// ---- opening stock: into the store at its cost prices.
const DocumentKind &openingStockKind()
{
    using namespace stockdocs_private;
    // Built at the first call and kept for the life of the program, so the returned reference
    // stays valid. The lambdas must therefore hold no state of a single document.
    static const DocumentKind kind = [] {
        StockDoc sd = describe("CKInitStore", "frmInitStoreGoods", "期初库存录入单", "TfrmInitStoreGoods", "TfrmSelectCKInitStore",
                               "SelectSQLInitStore", "SelectSQLInitStoreDetail");
        // Its list shows Amount: the header carries its lines' sum, and a red copy negates it.
        sd.sums << qMakePair(QStringLiteral("Amount"), QStringLiteral("Amount"));
        DocumentKind k = makeStockKind(sd);
        k.validate = [](const Document &d) {
            const Invalid i = validatePlain(d, QStringLiteral("仓库不能为空！ "));
            return i.failed() ? i : noLines(d);
        };
        // The goods its import made for unknown barcodes exist from this save on, not before.
        k.beforeSave = makeGoodsOfLines;
        k.costPriceAmount = true;
        k.approve = [](Document &d) {
            // Opening stock brings cost as well as quantity into the store, so it names a cost
            // step, which the other kinds here do not. Un-approval names the opposite step.
            ExecUpdateCKStock(d.session(), d.number(), QStringLiteral("CKInitStore"), 0, 1, 4, 0, d.session().userName, db::CostStep::Approval);
        };
        k.unapprove = [](Document &d) {
            ExecUpdateCKStock(d.session(), d.number(), QStringLiteral("CKInitStore"), 1, 1, 4, 1, d.session().userName, db::CostStep::Unapproval);
        };
        k.redReverse = [](Document &d) {
            // A line of 10 at cost 8 is copied as -10 and -80 with the cost price still 8, so
            // receiving the copy removes 10 pieces and 80 of cost.
            const QString red = makeRedCopy(d, kCostHeader + QStringList{QStringLiteral("Amount")}, kCostLines + QStringList{QStringLiteral("Amount")});
            // The negative quantities received at their cost take the goods and their cost out.
            postLines(d.session(), d.kind(), red, headerText(d, QStringLiteral("StoreNo")), 1, true, QStringLiteral("CKPrice"));
            // Marked last: a posting refused for lack of stock never gets here.
            SetOrderHasRed(d.session(), d.kind().headerTable, d.number());
            return red;
        };
        return k;
    }();
    return kind;
}

// ---- transfer: both legs in the action's one transaction, the out-store first.
const DocumentKind &transferKind()
{
    static const DocumentKind kind = [] {
        StockDoc sd = describe("CKMove", "frmCKMove", "仓库调拨单", "TfrmCKMove", "TfrmSelectCKMove", "SQLSelectCKMove", "SQLSelectCKMoveDetail");
        sd.footer = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("CKAmount"), QStringLiteral("Amount")};
        sd.sums = {{QStringLiteral("Amount"), QStringLiteral("Amount")}, {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
        sd.negHeader = {QStringLiteral("CKAmount"), QStringLiteral("Amount")};
        sd.negLines = {QStringLiteral("Quantity"), QStringLiteral("CKAmount"), QStringLiteral("Amount")};
        DocumentKind k = makeStockKind(sd);
        // A transfer's lines are valued at the goods' reference sale price.
        k.referenceSalePrice = true;
        k.priceAmount = true;
        // A transfer has two stores instead of StoreNo, so the common store reference is replaced
        // by the out-store and the in-store is added; both are looked up in JBStore.
        k.headerRefs[0] = {QStringLiteral("OutStoreNo"), QStringLiteral("JBStore"), QStringLiteral("StoreNo"), QStringLiteral("调出仓库")};
        k.headerRefs << DocumentKind::Reference{QStringLiteral("InStoreNo"), QStringLiteral("JBStore"), QStringLiteral("StoreNo"), QStringLiteral("调入仓库")};
        k.validate = [](const Document &d) -> Invalid {
            const Invalid i = validatePlain(d, QString(), false);
            if (i.failed())
                return i;
            const Dataset &h = d.header();
            if (isBlank(h, QStringLiteral("OutStoreNo")))
                return {QStringLiteral("调出仓库不能为空！ "), QStringLiteral("OutStoreNo")};
            if (isBlank(h, QStringLiteral("InStoreNo")))
                return {QStringLiteral("调入仓库不能为空！ "), QStringLiteral("InStoreNo")};
            // Compared only once both are known to be filled, so two empty stores get the message
            // about the missing one.
            if (headerText(d, QStringLiteral("InStoreNo")) == headerText(d, QStringLiteral("OutStoreNo")))
                return {QStringLiteral("调入仓库与调出仓库不能相同！ "), QStringLiteral("InStoreNo")};
            return noLines(d);
        };
        k.approve = [](Document &d) {
            const Session &s = d.session();
            // The fourth argument is the direction: 1 issues and 0 receives.
            ExecUpdateCKStock(s, d.number(), QStringLiteral("CKMove"), 1, 0, 12, 0, s.userName);
            ExecUpdateCKStock(s, d.number(), QStringLiteral("CKMove"), 0, 0, 13, 0, s.userName);
        };
        k.unapprove = [](Document &d) {
            const Session &s = d.session();
            // The same two legs in the same order with each direction turned round: the out-store
            // gets its goods back, then the in-store gives them up.
            ExecUpdateCKStock(s, d.number(), QStringLiteral("CKMove"), 0, 0, 12, 1, s.userName);
            ExecUpdateCKStock(s, d.number(), QStringLiteral("CKMove"), 1, 0, 13, 1, s.userName);
        };
        k.redReverse = [](Document &d) {
            const Session &s = d.session();
            const QString red = makeRedCopy(d, {QStringLiteral("CKAmount"), QStringLiteral("Amount")},
                                            {QStringLiteral("Quantity"), QStringLiteral("CKAmount"), QStringLiteral("Amount")});
            // Out of the in-store first (it may have issued them meanwhile), back into the out-store.
            postLines(s, d.kind(), red, headerText(d, QStringLiteral("InStoreNo")), 1, false);
            // Where 5 were moved the copy holds -5: sign 1 took 5 out of the in-store, and sign -1
            // here returns 5 to the out-store.
            postLines(s, d.kind(), red, headerText(d, QStringLiteral("OutStoreNo")), -1, false);
            SetOrderHasRed(s, d.kind().headerTable, d.number());
            return red;
        };
        return k;
    }();
    return kind;
}

// ---- other receipt and issue, by the header's direction.
const DocumentKind &otherInOutKind()
{
    using namespace stockdocs_private;
    static const DocumentKind kind = [] {
        DocumentKind k = makeStockKind(describe("CKOtherInOut", "frmCKOtherInOut", "其他收发货单", "TfrmCKOtherInOut", "TfrmSelecCKOtherInOut",
                                           "SQLSelectCKOther", "SQLSelectCKOtherDetail"));
        k.validate = [](const Document &d) -> Invalid {
            // No store text is passed, because the store is tested further down, after the
            // direction and the type, and the first failure is the one shown.
            Invalid i = validatePlain(d, QString());
            if (i.failed())
                return i;
            const Dataset &h = d.header();
            const QString flag = headerText(d, QStringLiteral("InOutFlag")).trimmed();
            // Tested as text, since an empty flag read as a number would be 0 and pass for a
            // receipt.
            if (flag != QLatin1String("0") && flag != QLatin1String("1"))
                return {QStringLiteral("出入库类型不能为空！ "), QStringLiteral("InOutFlag")};
            if (isBlank(h, QStringLiteral("InOutTypeNo")))
                return {QStringLiteral("收发货类型不能为空！ "), QStringLiteral("InOutTypeNo")};
            if (isBlank(h, QStringLiteral("StoreNo")))
                return {QStringLiteral("仓库不能为空！ "), QStringLiteral("StoreNo")};
            return noLines(d);
        };
        // The direction of a stored document; what is neither receipt nor issue posts nothing.
        auto post = [](Document &d, bool undo) {
            const int flag = d.header().value(0, QStringLiteral("InOutFlag")).toInt();
            if (flag != 0 && flag != 1)
                return;
            const Session &s = d.session();
            // 1 - flag turns the direction round: a receipt (0) is undone by an issue (1), an
            // issue by a receipt.
            ExecUpdateCKStock(s, d.number(), QStringLiteral("CKOtherInOut"), undo ? 1 - flag : flag, 0, 4, undo ? 1 : 0, s.userName);
        };
        // post is captured by value because these lambdas outlive the initialiser it is local to.
        k.approve = [post](Document &d) { post(d, false); };
        k.unapprove = [post](Document &d) { post(d, true); };
        k.redReverse = [](Document &d) {
            const QString red = makeRedCopy(d, kCostHeader, kCostLines);
            const int flag = d.header().value(0, QStringLiteral("InOutFlag")).toInt();
            // A receipt of 5 is copied as -5 and sign 1 takes 5 out; an issue of 5 is copied as -5
            // too, and sign -1 brings 5 back. With any other flag the copy and the mark are still
            // made, but no stock moves.
            if (flag == 0 || flag == 1)
                postLines(d.session(), d.kind(), red, headerText(d, QStringLiteral("StoreNo")), flag == 0 ? 1 : -1, false);
            SetOrderHasRed(d.session(), d.kind().headerTable, d.number());
            return red;
        };
        return k;
    }();
    return kind;
}

// ---- loss: out of the store, and into CKCurrStore.LoseQty in the same transaction.
const DocumentKind &lossKind()
{
    using namespace stockdocs_private;
    static const DocumentKind kind = [] {
        DocumentKind k = makeStockKind(describe("CKLose", "frmCKLose", "报损单", "TfrmCKLose", "TfrmSelectCKLose", "SelectSQLCKLose", "SelectSQLCKLoseDetail"));
        k.validate = [](const Document &d) {
            const Invalid i = validatePlain(d, QStringLiteral("仓库不能为空！"));
            return i.failed() ? i : noLines(d);
        };
        // add 1 adds the document's quantities to the store's LoseQty, 0 takes them off again.
        auto lose = [](const Session &s, const QString &store, const QString &no, int add) {
            s.db().call(QStringLiteral("P_UpdateCKLose"), Params{store, no, add});
        };
        k.approve = [lose](Document &d) {
            const Session &s = d.session();
            // Stock and LoseQty have to move together: each path below that changes one also
            // changes the other.
            ExecUpdateCKStock(s, d.number(), QStringLiteral("CKLose"), 1, 0, 4, 0, s.userName);
            lose(s, headerText(d, QStringLiteral("StoreNo")), d.number(), 1);
        };
        k.unapprove = [lose](Document &d) {
            const Session &s = d.session();
            ExecUpdateCKStock(s, d.number(), QStringLiteral("CKLose"), 0, 0, 4, 1, s.userName);
            lose(s, headerText(d, QStringLiteral("StoreNo")), d.number(), 0);
        };
        k.redReverse = [lose](Document &d) {
            const Session &s = d.session();
            const QString store = headerText(d, QStringLiteral("StoreNo"));
            const QString red = makeRedCopy(d, kCostHeader, kCostLines);
            // The copy's negative quantities issued with sign -1 put the lost goods back into the
            // store.
            postLines(s, d.kind(), red, store, -1, false);
            // The red copy's negative quantities take the reversed loss off LoseQty.
            lose(s, store, red, 1);
            SetOrderHasRed(s, d.kind().headerTable, d.number());
            return red;
        };
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
