#include "stockdocs.h"

#include "tavro/documents/postings.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqldriver.h"

namespace tavro::documents {

using namespace stock;

bool HasOpenTillSales(Connection &conn)
{
    return !conn.scalar(QStringLiteral("SELECT OrderNo FROM QTSaleOrder WHERE COALESCE(TotalFlag,0)=0 LIMIT 1")).toString().isEmpty();
}

bool HasUnapprovedStoreDocuments(Connection &conn, const QString &storeNo, bool withCounts)
{
    return !conn.scalar(QStringLiteral("SELECT OrderNo FROM V_JXCAllOrder WHERE COALESCE(StoreNo,'')=? AND COALESCE(CheckFlag,0)=0%1 LIMIT 1")
                            .arg(withCounts ? QString() : QStringLiteral(" AND OrderType NOT LIKE '%盘点%'")),
                        Params{storeNo})
                .toString()
                .isEmpty();
}

namespace {
namespace stockcheck_private {

// One count row per stocked cell (rows [from, to) of cells: ColorNo, SizeNo, Quantity) of the
// line serialNo, counted 0; returns their book total.
double appendBookCells(Dataset &cs, const Dataset &cells, int from, int to, const QString &orderNo, int serialNo)
{
    double sum = 0;
    for (int r = from; r < to; ++r) {
        const double q = cells.value(r, QStringLiteral("Quantity")).toDouble();
        cs.append();
        cs.setValue(QStringLiteral("OrderNo"), orderNo);
        cs.setValue(QStringLiteral("SerialNo"), serialNo);
        cs.setValue(QStringLiteral("ColorNo"), cells.value(r, QStringLiteral("ColorNo")));
        cs.setValue(QStringLiteral("SizeNo"), cells.value(r, QStringLiteral("SizeNo")));
        cs.setValue(QStringLiteral("AccountQuantity"), q);
        cs.setValue(QStringLiteral("RealQuantity"), 0.0);
        cs.setValue(QStringLiteral("Quantity"), -q);
        cs.post();
        sum += q;
    }
    return sum;
}

} // namespace stockcheck_private
} // namespace

double AppendBookQuantity(Connection &conn, const QString &storeNo, const QString &goodsNo, const QString &orderNo, int serialNo, Dataset &cs)
{
    using namespace stockcheck_private;
    const Dataset cells = conn.query(QStringLiteral("SELECT ColorNo, SizeNo, Quantity FROM CKCurrStoreCS WHERE StoreNo=? AND GoodsNo=? "
                                                    "ORDER BY ColorNo, SizeNo"),
                                     Params{storeNo, goodsNo});
    if (cells.isEmpty())
        return conn.scalar(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE StoreNo=? AND GoodsNo=?"), Params{storeNo, goodsNo}).toDouble();
    return appendBookCells(cs, cells, 0, cells.rowCount(), orderNo, serialNo);
}

void LoadWholeCheckLines(Connection &c, const QString &store, const QString &no, Dataset &lines, Dataset &cs)
{
    using namespace stockcheck_private;
    lines.suspendHandlers();
    cs.suspendHandlers();
    while (lines.rowCount() > 0) {
        lines.moveTo(0);
        lines.deleteRow();
    }
    while (cs.rowCount() > 0) {
        cs.moveTo(0);
        cs.deleteRow();
    }
    // One read of the goods rows and one of the cells; the cells of each goods are a range.
    const Dataset goods = c.query(QStringLiteral("SELECT a.GoodsNo, a.Quantity, a.CostPrice, b.GoodsCode, b.GoodsName, b.BarCode, b.Model, "
                                                 "b.BaseUnit, b.SmallUnit, b.BigUnit, b.BigUnitQty, b.ProduceArea, b.ProduceName, b.CSOptions, "
                                                 "b.CostPrice AS GoodsCost FROM CKCurrStore a LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo "
                                                 "WHERE a.StoreNo=? ORDER BY a.GoodsNo"),
                                  Params{store});
    const Dataset cells = c.query(QStringLiteral("SELECT GoodsNo, ColorNo, SizeNo, Quantity FROM CKCurrStoreCS WHERE StoreNo=? "
                                                 "ORDER BY GoodsNo, ColorNo, SizeNo"),
                                  Params{store});
    const QStringList copied{QStringLiteral("GoodsNo"), QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("BarCode"),
                             QStringLiteral("Model"), QStringLiteral("BaseUnit"), QStringLiteral("SmallUnit"), QStringLiteral("BigUnit"),
                             QStringLiteral("BigUnitQty"), QStringLiteral("ProduceArea"), QStringLiteral("ProduceName"), QStringLiteral("CSOptions")};
    int cell = 0;
    for (int r = 0; r < goods.rowCount(); ++r) {
        const QString goodsNo = goods.value(r, QStringLiteral("GoodsNo")).toString();
        const int serial = r + 1;
        while (cell < cells.rowCount() && cells.value(cell, QStringLiteral("GoodsNo")).toString() < goodsNo)
            ++cell;
        const int from = cell;
        while (cell < cells.rowCount() && cells.value(cell, QStringLiteral("GoodsNo")).toString() == goodsNo)
            ++cell;
        const double book = cell > from ? appendBookCells(cs, cells, from, cell, no, serial) : goods.value(r, QStringLiteral("Quantity")).toDouble();
        // The store's cost, else the goods' own.
        const double price = goods.value(r, QStringLiteral("CostPrice")).isNull() || goods.value(r, QStringLiteral("CostPrice")).toDouble() == 0
            ? goods.value(r, QStringLiteral("GoodsCost")).toDouble()
            : goods.value(r, QStringLiteral("CostPrice")).toDouble();
        lines.append();
        lines.setValue(QStringLiteral("OrderNo"), no);
        lines.setValue(QStringLiteral("SerialNo"), serial);
        for (const QString &f : copied)
            if (lines.hasField(f))
                lines.setValue(f, goods.value(r, f));
        lines.setValue(QStringLiteral("AccountQuantity"), book);
        lines.setValue(QStringLiteral("RealQuantity"), 0.0);
        lines.setValue(QStringLiteral("Quantity"), -book);
        lines.setValue(QStringLiteral("CKPrice"), price);
        // The amount follows the difference at once, so the saved total is right before counting.
        lines.setValue(QStringLiteral("CKAmount"), -book * price);
        lines.post();
    }
    lines.resumeHandlers();
    cs.resumeHandlers();
}

QString checkAllHint(int code)
{
    switch (code) {
    case 1: return QStringLiteral("没有找到该单的盘点数据录入单(方法2),请先录入盘点数据！");
    case 2: return QStringLiteral("该单的盘点数据录入单(方法2)有单据未审核,请先审核！");
    default: return {};
    }
}

namespace {
namespace stockcheck_private {

const QString kTillSalesOpen = QStringLiteral("盘点前请先日结算您的零售数据,并且盘点时请盘确认您已停止任何业务！");

// No count starts or posts while till sales wait for the retail day close: their goods have left
// the store but not its book.
void refuseWhileTillSalesOpen(const Document &d)
{
    if (HasOpenTillSales(d.db()))
        refuse(kTillSalesOpen);
}

// A new count is refused while till sales are open; a count being edited has started already.
void refuseNewWhileTillSalesOpen(const Document &d)
{
    if (d.editState() == Document::EditState::New)
        refuseWhileTillSalesOpen(d);
}

// The count's start: the server time of its last save.
void stampBeginTime(Document &d)
{
    if (!d.header().isEmpty() && d.header().hasField(QStringLiteral("BeginTime")))
        d.header().setValue(0, QStringLiteral("BeginTime"), d.session().serverTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

double num(const Dataset &ds, int row, const QString &field)
{
    return ds.value(row, field).toDouble();
}

// One line per goods on a method-one sheet: a goods on several lines (a sheet imported into one
// that holds it already) keeps its first line, with the later counts added to it line by line
// and cell by cell and the first line's book; a cell only a later line holds joins the first
// line with no book, as its book is already the first line's. Each line then holds its
// difference and amount, and the generic cell of a goods without colours and sizes mirrors its
// line, so that the stock posting moves what was counted.
void countEachGoodsOnce(Document &d)
{
    Dataset &lines = d.lines();
    Dataset &cs = d.colorSize();
    const QString goodsF = QStringLiteral("GoodsNo"), serialF = QStringLiteral("SerialNo"), realF = QStringLiteral("RealQuantity"),
                  bookF = QStringLiteral("AccountQuantity"), diffF = QStringLiteral("Quantity"), colorF = QStringLiteral("ColorNo"),
                  sizeF = QStringLiteral("SizeNo");
    const bool cells = cs.hasField(serialF) && cs.hasField(realF);
    lines.suspendHandlers();
    cs.suspendHandlers();
    // Each goods' first row; only later rows are deleted, so a kept row's index stays valid.
    QHash<QString, int> firstRow;
    for (int r = 0; r < lines.rowCount();) {
        const QString goods = lines.value(r, goodsF).toString();
        const int serial = lines.value(r, serialF).toInt();
        const auto first = firstRow.constFind(goods);
        if (first == firstRow.constEnd()) {
            firstRow.insert(goods, r);
            ++r;
            continue;
        }
        const int keepRow = first.value();
        const int keep = lines.value(keepRow, serialF).toInt();
        lines.setValue(keepRow, realF, num(lines, keepRow, realF) + num(lines, r, realF));
        for (int c = cells ? cs.rowCount() - 1 : -1; c >= 0; --c) {
            if (cs.value(c, serialF).toInt() != serial)
                continue;
            int into = -1;
            for (int k = 0; k < cs.rowCount() && into < 0; ++k)
                if (cs.value(k, serialF).toInt() == keep && cs.value(k, colorF) == cs.value(c, colorF) && cs.value(k, sizeF) == cs.value(c, sizeF))
                    into = k;
            if (into >= 0) {
                cs.setValue(into, realF, num(cs, into, realF) + num(cs, c, realF));
                cs.moveTo(c);
                cs.deleteRow();
            } else {
                cs.setValue(c, serialF, keep);
                if (cs.hasField(bookF))
                    cs.setValue(c, bookF, 0.0);
            }
        }
        lines.moveTo(r);
        lines.deleteRow();
    }
    // The cells of each line, found once rather than by a scan of every cell per line.
    QHash<int, QList<int>> cellsOf;
    for (int c = cells ? 0 : cs.rowCount(); c < cs.rowCount(); ++c)
        cellsOf[cs.value(c, serialF).toInt()] << c;
    const bool priced = lines.hasField(QStringLiteral("CKPrice")) && lines.hasField(QStringLiteral("CKAmount"));
    for (int r = 0; r < lines.rowCount(); ++r) {
        const double diff = num(lines, r, realF) - num(lines, r, bookF);
        lines.setValue(r, diffF, diff);
        if (priced)
            lines.setValue(r, QStringLiteral("CKAmount"), diff * num(lines, r, QStringLiteral("CKPrice")));
        if (!cells)
            continue;
        const QList<int> own = cellsOf.value(lines.value(r, serialF).toInt());
        if (own.size() == 1 && cs.value(own.first(), colorF).toString() == QLatin1String("001")
            && cs.value(own.first(), sizeF).toString() == QLatin1String("001")) {
            cs.setValue(own.first(), realF, num(lines, r, realF));
            if (cs.hasField(bookF))
                cs.setValue(own.first(), bookF, num(lines, r, bookF));
        }
        for (int c : own)
            cs.setValue(c, diffF, num(cs, c, realF) - (cs.hasField(bookF) ? num(cs, c, bookF) : 0));
    }
    cs.resumeHandlers();
    lines.resumeHandlers();
}

const QStringList kCheckFooter{QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("AccountQuantity"),
                               QStringLiteral("RealQuantity"), QStringLiteral("CKAmount")};

} // namespace stockcheck_private
} // namespace

// One summary serves "盘点数据汇总" and the approval, which runs it again inside its own
// transaction (here a savepoint of it).
int SummariseWholeCheck(const Session &s, const QString &orderNo, const QString &storeNo)
{
    Transaction t(s.db());
    const ProcedureCall r = s.db().call(QStringLiteral("P_CheckAll"), Params{orderNo, storeNo, 0});
    t.commit();
    return r.outputs.isEmpty() ? 0 : r.outputs.at(0).toInt();
}

// ---- method one: the sheet's differences into the store; a full count first adds the goods
// the sheet lacks.
const DocumentKind &stockCheckKind()
{
    using namespace stockcheck_private;
    static const DocumentKind kind = [] {
        StockDoc sd = describe("CKCheck", "frmCKCheck", "盘点单(方法一)", "TfrmCKCheck", "TfrmSelectCKCheck", "SQLSelectCKCheck",
                               "SQLSelectCKCheckDetail");
        sd.detailSql = QStringLiteral("SQLCKCheckeDetail");
        sd.detailCsSql = QStringLiteral("SQLCKCheckeDetailCS");
        sd.footer = kCheckFooter;
        sd.sums = {{QStringLiteral("Amount"), QStringLiteral("CKAmount")}};
        DocumentKind k = makeStockKind(sd);
        k.canRed = false;
        k.countsStock = true;
        k.validate = [](const Document &d) {
            const Invalid i = validatePlain(d, QStringLiteral("盘点仓库不能为空！"));
            return i.failed() ? i : noLines(d);
        };
        k.prepareSave = [](Document &d) {
            stampBeginTime(d);
            countEachGoodsOnce(d);
        };
        k.beforeSave = refuseNewWhileTillSalesOpen;
        k.beforeApprove = refuseWhileTillSalesOpen;
        k.approve = [](Document &d) {
            const Session &s = d.session();
            if (d.actionOption(kFullCountOption).toBool())
                s.db().call(QStringLiteral("P_CreateNoCheckGoods"), Params{d.number(), headerText(d, QStringLiteral("StoreNo"))});
            ExecUpdateCKStock(s, d.number(), QStringLiteral("CKCheck"), 0, 0, 4, 0, s.userName);
        };
        k.unapprove = [](Document &d) {
            ExecUpdateCKStock(d.session(), d.number(), QStringLiteral("CKCheck"), 1, 0, 4, 1, d.session().userName);
        };
        return k;
    }();
    return kind;
}

namespace {
namespace stockcheck_private {

// An un-approved whole-store count shows no count: what the summary wrote goes back to the loaded
// state (nothing counted, the whole book the difference), so the count shows what is posted.
void uncountWholeCheck(Connection &c, const QString &no)
{
    const NamedParams p{{QStringLiteral("no"), no}};
    c.exec(QStringLiteral("UPDATE CKWholeCheckDetail SET RealQuantity=0, Quantity=-COALESCE(AccountQuantity,0), "
                          "CKAmount=-COALESCE(AccountQuantity,0)*COALESCE(CKPrice,0) WHERE OrderNo=:no"),
           p);
    c.exec(QStringLiteral("UPDATE CKWholeCheckDetailCS SET RealQuantity=0, Quantity=-COALESCE(AccountQuantity,0) WHERE OrderNo=:no"), p);
    c.exec(QStringLiteral("UPDATE CKWholeCheck SET Amount=(SELECT COALESCE(SUM(COALESCE(CKAmount,0)),0) FROM CKWholeCheckDetail "
                          "WHERE OrderNo=:no) WHERE OrderNo=:no"),
           p);
}

// A count entry is saved for an unapproved whole-store count only: read under the count's lock,
// so that the count's approval and the entry's save wait for each other.
void refuseApprovedWholeCheck(const Document &d)
{
    const QString whole = headerText(d, QStringLiteral("WholeOrderNo"));
    Connection &c = d.db();
    const Dataset w = c.query(QStringLiteral("SELECT CheckFlag FROM CKWholeCheck WHERE OrderNo=?") + c.driver().lockRowsClause(), Params{whole});
    if (!w.isEmpty() && w.value(0, 0).toInt() == 1)
        refuse(QStringLiteral("盘点单“%1”已审核，不能再录入盘点数！").arg(whole));
}

} // namespace stockcheck_private
} // namespace

// ---- method two: the whole-store count, summarised from its count entries inside its approval.
const DocumentKind &wholeCheckKind()
{
    using namespace stockcheck_private;
    static const DocumentKind kind = [] {
        StockDoc sd = describe("CKWholeCheck", "frmCKAllCheck", "盘点单(方法二)", "TfrmCKAllCheck", "TfrmSelectCKAllCheck",
                               "SQLSelectCKWholeCheck", "SQLSelectCKWholeCheckDetail");
        sd.footer = kCheckFooter;
        sd.sums = {{QStringLiteral("Amount"), QStringLiteral("CKAmount")}};
        DocumentKind k = makeStockKind(sd);
        k.canRed = false;
        k.numberAlways = true;
        k.validate = [](const Document &d) {
            const Invalid i = validatePlain(d, QString(), false);
            return i.failed() ? i : noLines(d);
        };
        // Summarised under the approval's lock, with the entries locked, so that what posts is
        // what they hold now; a refusal reaches the user as it is, its hint in detail().
        k.prepareSave = stampBeginTime;
        k.beforeSave = refuseNewWhileTillSalesOpen;
        k.beforeApprove = [](Document &d) {
            refuseWhileTillSalesOpen(d);
            const int code = SummariseWholeCheck(d.session(), d.number(), headerText(d, QStringLiteral("StoreNo")));
            if (code == 1 || code == 2)
                throw DbError(QStringLiteral("检查有错,停止审核."), DbError::Kind::Refused, checkAllHint(code));
        };
        k.approve = [](Document &d) {
            ExecUpdateCKStock(d.session(), d.number(), QStringLiteral("CKWholeCheck"), 0, 0, 4, 0, d.session().userName);
        };
        k.unapprove = [](Document &d) {
            ExecUpdateCKStock(d.session(), d.number(), QStringLiteral("CKWholeCheck"), 1, 0, 4, 1, d.session().userName);
            uncountWholeCheck(d.db(), d.number());
        };
        return k;
    }();
    return kind;
}

// ---- method two: a count entry; approval only stamps it.
const DocumentKind &countEntryKind()
{
    using namespace stockcheck_private;
    static const DocumentKind kind = [] {
        StockDoc sd = describe("CKSaveCheck", "frmCKInputCheck", "盘点数录入单(方法二)", "TfrmCKInputCheck", "TfrmSelectInputCheck",
                               "SQLSelectCKSaveCheck", "SQLSelectCKSaveCheckDetail");
        sd.footer = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity")};
        // Its list shows Amount: the header carries its lines' sum, as it does CKAmount.
        sd.sums << qMakePair(QStringLiteral("Amount"), QStringLiteral("Amount"));
        DocumentKind k = makeStockKind(sd);
        k.canRed = false;
        k.frameStamps = true;
        k.headerRefs << DocumentKind::Reference{QStringLiteral("WholeOrderNo"), QStringLiteral("CKWholeCheck"), QStringLiteral("OrderNo"),
                                                QStringLiteral("盘点单号")};
        k.validate = [](const Document &d) -> Invalid {
            const Invalid i = validatePlain(d, QString());
            if (i.failed())
                return i;
            if (isBlank(d.header(), QStringLiteral("WholeOrderNo")))
                return {QStringLiteral("盘点单号不能为空！"), QStringLiteral("WholeOrderNo")};
            return noLines(d);
        };
        // Its approval only stamps it, also after its count's (which un-approving it may follow).
        k.beforeSave = refuseApprovedWholeCheck;
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
