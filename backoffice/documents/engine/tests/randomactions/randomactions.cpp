/*
 * Plays lists of encoded user actions against an account set through the document engine and the
 * till, and checks after each one that a refusal changed no row outside the number counters, or
 * that an accepted action did its work and left the books balanced. A seed goes through draw,
 * which mixes set tours of a kind's life with weighted random actions, then through play, and on a
 * failure through shrink, which replays shorter lists on rebuilt sets. Actions name stored records
 * by position from the newest, so the order kept in m_made ties the steps together. The set must
 * be built before play, and the till closed while the connection still stands.
 */
#include "randomactions.h"

#include "tavro/documents/finance.h"
#include "tavro/documents/linecalc.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/documents/purchasing.h"
#include "tavro/documents/retailkinds.h"
#include "tavro/documents/returntakeover.h"
#include "tavro/documents/salestakeover.h"
#include "tavro/documents/stockkinds.h"
#include "tavro/documents/webshopkinds.h"
#include "tavro/test/booksbalance.h"

#include "postest.h"
#include "tavro/database/accountdb.h"
#include "tavro/database/webshop.h"
#include "tavro/pos/cardissue.h"
#include "tavro/pos/download.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/sale.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/shift.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/retail/retailclose.h"
#include "tavro/services/figures.h"
#include "tavro/services/goodsline.h"
#include "tavro/services/retail.h"

#include <QSet>
#include <QDir>
#include <QUuid>

#include <QDate>
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <set>
#include <sstream>

namespace tavro::randomtest {

using namespace documents;

namespace {

// Chinese literals are UTF-8 in the source, so they come through here; a QLatin1String would turn
// each of their bytes into a character of its own.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// A line drawn for a new document: goods, price and its quantity per colour x size cell (the
// generic cell 001/001 for goods kept without them, as the document windows add it).
struct DrawLine {
    // The goods and cell names point at string literals, so a DrawLine owns no text and can be
    // copied freely.
    const char *goods;
    double price;
    // Each cell is named colour, slash, size; addDrawnCells splits the name at the slash, so a
    // name without one would leave the size empty.
    QList<QPair<const char *, double>> cells;
};

// The three line sets a variant chooses among: tenths and hundredths, whose binary sums miss the
// decimal (1.9 + 2.9, 2.9 less 0.96 and the rest).
const QList<DrawLine> &lineSet(int n)
{
    // Built at the first call and handed out by reference, so callers may keep the reference for
    // as long as they like.
    static const QList<DrawLine> sets[3] = {
        {{"G1", 12.35, {{"C1/Z1", 1.9}, {"C1/Z2", 2.9}}}, {"G2", 30, {{"001/001", 1.7}}}},
        {{"G1", 15.47, {{"C2/Z2", 3.47}}}},
        {{"G2", 24.99, {{"001/001", 2.9}}}},
    };
    // The remainder lets callers pass a plain quotient of the variant: variant 23 gives 23 / 4 =
    // 5, and 5 % 3 = 2 picks the third set. n must not be negative.
    return sets[n % 3];
}

bool sale(K k)
{
    switch (k) {
    case K::SalesOrder: case K::Delivery: case K::SalesReturn: case K::CustomerReceipt: case K::SalesExpense:
        return true;
    default:
        return false;
    }
}

// Maps a kind to the engine's description of it. Cards, top-ups and till sales have no such
// description and give nullptr, so a caller that may meet them has to test the result; the ones
// that dereference it straight away rely on being given a document kind.
const DocumentKind *kindOf(K k)
{
    switch (k) {
    case K::PurchaseOrder: return &purchaseOrderKind();
    case K::SalesOrder: return &salesOrderKind();
    case K::Receipt: return &warehousePurchaseKind();
    case K::Delivery: return &salesDeliveryKind();
    case K::PurchaseReturn: return &purchaseReturnKind();
    case K::SalesReturn: return &salesReturnKind();
    case K::SupplierPayment: return &supplierPaymentKind();
    case K::CustomerReceipt: return &customerReceiptKind();
    case K::PurchaseExpense: return &purchaseExpenseKind();
    case K::SalesExpense: return &salesExpenseKind();
    case K::OtherExpense: return &otherExpenseKind();
    case K::OtherIncome: return &otherIncomeKind();
    case K::Bank: return &bankTransferKind();
    case K::OpeningStock: return &openingStockKind();
    case K::Transfer: return &transferKind();
    case K::OtherInOut: return &otherInOutKind();
    case K::Loss: return &lossKind();
    case K::Assembly: return &assemblyKind();
    case K::Disassembly: return &disassemblyKind();
    case K::StockCheck: return &stockCheckKind();
    case K::WholeCheck: return &wholeCheckKind();
    case K::CountEntry: return &countEntryKind();
    case K::CostAdjustment: return &costAdjustmentKind();
    case K::Promotion: return &promotionKind();
    case K::MasterPlan: return &masterPlanKind();
    case K::ManuOrder: return &manuOrderKind();
    case K::TakeMaterial: return &takeMaterialKind();
    case K::ReturnMaterial: return &returnMaterialKind();
    case K::InStore: return &inStoreKind();
    case K::WebOrder: return &webShopOrderKind();
    case K::WebDelivery: return &webShopDeliveryKind();
    default: return nullptr;
    }
}

// Writes to the current row, and only where the table has the column. That lets one filling
// routine serve kinds with different columns; a column that a kind must have is written with
// setValue directly instead.
void set(Dataset &ds, const char *field, const QVariant &v)
{
    if (ds.hasField(QLatin1String(field)))
        ds.setValue(QLatin1String(field), v);
}

// Sets one row's quantity and its value columns from its price and tax rate: the goods amount
// (BuyAmount, SaleAmount) quantity x price, the tax on it, Amount both.
void setQuantity(Dataset &lines, int row, double q)
{
    // No amount is rounded here. For 4.8 pieces at 12.35 with a tax rate of 13 the goods amount is
    // 59.28, the tax 7.7064 and Amount 66.9864.
    lines.setValue(row, QStringLiteral("Quantity"), q);
    // Lines without a selling or buying price are valued at their cost price, so stock documents
    // get an amount as well.
    const double price = lines.value(row, lines.hasField(QStringLiteral("Price")) ? QStringLiteral("Price") : QStringLiteral("CKPrice")).toDouble();
    // The column holds a percentage, so 13 becomes 0.13; lines without the column count as
    // untaxed.
    const double rate = lines.hasField(QStringLiteral("TaxRate")) ? lines.value(row, QStringLiteral("TaxRate")).toDouble() / 100 : 0;
    const double goods = q * price;
    for (const char *f : {"BuyAmount", "SaleAmount"})
        if (lines.hasField(QLatin1String(f)))
            lines.setValue(row, QLatin1String(f), goods);
    // The goods amount above stays without tax; the tax goes into its own column.
    if (lines.hasField(QStringLiteral("TaxAmount")))
        lines.setValue(row, QStringLiteral("TaxAmount"), goods * rate);
    // Tax is added to Amount only where the line can also show it in TaxAmount, so that Amount
    // stays the sum of the columns beside it.
    if (lines.hasField(QStringLiteral("Amount")))
        lines.setValue(row, QStringLiteral("Amount"), lines.hasField(QStringLiteral("TaxAmount")) ? goods * (1 + rate) : goods);
    // The cost value follows the cost price alone; neither the trade price nor the tax enters it.
    if (lines.hasField(QStringLiteral("CKAmount")))
        lines.setValue(row, QStringLiteral("CKAmount"), q * lines.value(row, QStringLiteral("CKPrice")).toDouble());
}

// A taken-over document's quantities: whole (as proposed), partial (a third of each cell and line,
// typed in hundredths, so that the rest is carried out by a later document) or beyond (one more on
// the first line and its first cell). A line's quantity is the sum of its cells, as the windows
// hold it.
void scaleTakeOver(Document &d, int how)
{
    // The cells are scaled first and each line's quantity is built from them, so that line and
    // cells agree again at the end. how is 0 for whole, 1 for a third and 2 for one more; only the
    // first line and its first cell get the extra piece.
    Dataset &lines = d.lines();
    Dataset &cs = d.colorSize();
    for (int r = 0; r < lines.rowCount(); ++r) {
        const int serial = lines.value(r, QStringLiteral("SerialNo")).toInt();
        // The sum starts anew for each line, and cells of other lines are passed over by their
        // SerialNo, since all lines share one cell table.
        double sum = 0;
        bool cells = false, first = true;
        for (int c = 0; c < cs.rowCount(); ++c) {
            if (cs.value(c, QStringLiteral("SerialNo")).toInt() != serial)
                continue;
            cells = true;
            double q = cs.value(c, QStringLiteral("Quantity")).toDouble();
            // Cut down to hundredths rather than rounded: 1.9 gives 190 / 3 = 63.3, so 0.63, and
            // 2.9 gives 0.96. Three such parts of a positive quantity therefore stay within the
            // source.
            if (how == 1)
                q = std::floor(q * 100 / 3) / 100;
            else if (how == 2 && r == 0 && first)
                q += 1;
            // Cleared after the line's first cell, so that of cells 1.9 and 2.9 only the first
            // becomes 2.9 when one more is asked for.
            first = false;
            cs.setValue(c, QStringLiteral("Quantity"), q);
            sum += q;
        }
        // Lines without any cell row carry their quantity themselves and are scaled by the same
        // rules.
        if (!cells) {
            sum = lines.value(r, QStringLiteral("Quantity")).toDouble();
            if (how == 1)
                sum = std::floor(sum * 100 / 3) / 100;
            else if (how == 2 && r == 0)
                sum += 1;
        }
        // The sum of binary fractions is rounded before it is stored, and setQuantity then brings
        // the amounts in line with the new quantity, which settleWithMoney reads afterwards.
        setQuantity(lines, r, services::RoundQuantity(sum));
    }
}

// Sums what the lines show as Amount, tax included where they have it. A null amount counts as 0,
// and a document without lines gives 0.
double linesAmount(const Dataset &lines)
{
    double total = 0;
    for (int r = 0; r < lines.rowCount(); ++r)
        total += lines.value(r, QStringLiteral("Amount")).toDouble();
    return total;
}

// A warehouse document settled with money at approval ("结款"): the whole amount, less the
// order's prepayment it carries.
void settleWithMoney(Document &d, const QString &account)
{
    // Has to run after the lines have their final amounts, because it sums them; takeOver
    // therefore scales first. Only the header is changed, and saving is left to the caller.
    Dataset &h = d.header();
    const double total = linesAmount(d.lines());
    h.setValue(0, QStringLiteral("CollateType"), 1);
    h.setValue(0, QStringLiteral("RePayType"), account);
    // With lines of 270 and a carried prepayment of 50 the money still to come is 220, while
    // ThisPayAmount keeps the full 270.
    h.setValue(0, QStringLiteral("PatchAmount"), total - h.value(0, QStringLiteral("OrderPreAmt")).toDouble());
    h.setValue(0, QStringLiteral("ThisPayAmount"), total);
    h.setValue(0, QStringLiteral("ThisAdjAmount"), 0.0);
}

// Appends a drawn line's colour x size cells (a count finds each as entered) and returns the line's
// quantity.
double addDrawnCells(Dataset &cs, int serial, const QList<QPair<const char *, double>> &cells)
{
    // The rows are tied to their line by serial alone, so the caller must give the line the same
    // SerialNo. The cells 1.9 and 2.9 come back as a line quantity of 4.8 after rounding, instead
    // of the binary sum beside it.
    double q = 0;
    for (const auto &[cell, n] : cells) {
        q += n;
        cs.append();
        cs.setValue(QStringLiteral("SerialNo"), serial);
        // The part before the slash is the colour number and the part after it the size number;
        // 001/001 gives 001 for both.
        cs.setValue(QStringLiteral("ColorNo"), QString::fromLatin1(cell).section(QLatin1Char('/'), 0, 0));
        cs.setValue(QStringLiteral("SizeNo"), QString::fromLatin1(cell).section(QLatin1Char('/'), 1, 1));
        cs.setValue(QStringLiteral("Quantity"), n);
        set(cs, "AccountQuantity", 0.0);
        set(cs, "RealQuantity", n);
        // Each row is posted before the next append, so that no row is left in editing when the
        // document is saved.
        cs.post();
    }
    return services::RoundQuantity(q);
}

// Appends a goods line of quantity q, valued at price (Price, Amount) and at cost (CKPrice,
// CKAmount) where the lines have them.
void appendValuedLine(Dataset &ds, int serial, const QString &goods, double q, double price, double cost)
{
    // Goods, quantity and serial are written without asking, so the lines must have these columns;
    // the four value columns are optional. Callers that value a line at cost pass the same figure
    // as price and as cost.
    ds.append();
    ds.setValue(QStringLiteral("SerialNo"), serial);
    ds.setValue(QStringLiteral("GoodsNo"), goods);
    ds.setValue(QStringLiteral("Quantity"), q);
    set(ds, "Price", price);
    set(ds, "Amount", q * price);
    set(ds, "CKPrice", cost);
    set(ds, "CKAmount", q * cost);
    ds.post();
}

// The last line (pairs of G2) in a second unit, as the windows' unit rules leave it: changed to
// singles (只, two to the pair), or its boxes of ten (箱) typed, the pairs worked out from them.
void inSecondUnit(Connection &conn, Dataset &ds, const DocumentKind &kind, double pairs, bool boxes)
{
    // Works on the line appended last, which the caller makes sure is one of G2; the unit sizes
    // used here are those buildSet gives that goods.
    ds.moveTo(ds.rowCount() - 1);
    ds.edit();
    if (boxes) {
        // The document's own lines carry no BigUnitQty: the unit columns as a change to boxes
        // leaves them, then the boxes typed.
        ds.setValue(QStringLiteral("Unit"), u("箱"));
        // One pair is a tenth of a box, so 1.7 pairs are typed as 0.17 boxes.
        ds.setValue(QStringLiteral("UnitRate"), 1.0 / 10);
        ds.setValue(QStringLiteral("UnitQuantity"), pairs / 10);
        // The recalculation is told that UnitQuantity was the column typed, so the pairs and the
        // amounts are worked out from the boxes and not the other way round. The context carries
        // the kind's own rule for price and amount.
        LineCalcContext ctx;
        ctx.priceAmount = kind.priceAmount;
        DatasetLine line(ds);
        LineAmountChange(line, QStringLiteral("UnitQuantity"), ctx);
    } else {
        // The unit change needs the goods' own record, which holds the small unit and its size;
        // the cursor is put on its one row first.
        Dataset goods = conn.query(QStringLiteral("SELECT * FROM JBGoods WHERE GoodsNo='G2'"));
        goods.first();
        ds.setValue(QStringLiteral("Unit"), u("只"));
        services::ChangeLineUnit(ds, goods, kind.side, QStringLiteral("Quantity"));
    }
    ds.post();
}

} // namespace

// The table is indexed by the enumerator's value, so its order has to be that of the enum: a new
// verb needs its name at the same place, or later verbs print under a wrong name.
const char *name(V v)
{
    static const char *const names[] = {"New", "Edit", "TakeOver", "ReturnOf", "Collate", "Approve", "Unapprove", "Red", "Delete", "DayClose", "Finish"};
    return names[int(v)];
}

// Indexed by the enumerator's value like the verbs. The printed names must also be the
// enumerators' spelling, since code() builds source text from them that is meant to compile.
const char *name(K k)
{
    static const char *const names[] = {
        "PurchaseOrder", "SalesOrder", "Receipt", "Delivery", "PurchaseReturn", "SalesReturn", "SupplierPayment", "CustomerReceipt",
        "PurchaseExpense", "SalesExpense", "OtherExpense", "OtherIncome", "Bank", "OpeningStock", "Transfer", "OtherInOut", "Loss",
        "Assembly", "Disassembly", "StockCheck", "WholeCheck", "CountEntry", "CostAdjustment", "Promotion", "MasterPlan", "ManuOrder",
        "TakeMaterial", "ReturnMaterial", "InStore", "WebOrder", "WebDelivery", "Card", "TopUp", "TillSale"};
    return names[int(k)];
}

// Gives an action as a C++ initialiser that can be pasted into an expectPlays list, such as
// {V::Approve, K::Receipt, 1, 5}. The workstation is added as a fifth value only when it is not 0.
std::string code(const Action &a)
{
    return std::string("{V::") + name(a.verb) + ", K::" + name(a.kind) + ", " + std::to_string(a.pick) + ", " + std::to_string(a.variant)
        + (a.who ? ", " + std::to_string(a.who) : std::string()) + "}";
}

void RandomActions::SetUp()
{
    // A skip raised in the base set-up only returns from that function, so it has to be asked for
    // here; otherwise the set would be built although the test is skipped.
    DocumentTest::SetUp();
    if (IsSkipped())
        return;
    buildSet();
}

void RandomActions::TearDown()
{
    // Each step was checked as it went; a failing run leaves its books as they broke.
    booksNeedNotBalance("every accepted action was checked");
    // The till goes first because closeTill still uses the connection to take the set out of the
    // register; the second connection is released next, before the base takes the account set
    // down.
    closeTill();
    m_second.reset();
    DocumentTest::TearDown();
}

// Gives the next replay a new account set within the same test. m_negativeStock stays as it is, so
// a shortened list is played under the same stock rule as the one that failed.
void RandomActions::restart()
{
    closeTill();
    m_second.reset();
    // Calls the tear-down below DocumentTest, because the one of DocumentTest ends with the books
    // check, and a run that failed may have left its books unbalanced.
    EngineTest::TearDown();
    log.clear();
    DocumentTest::SetUp();
    buildSet();
}

// The session an action runs under. m_who, set at the start of act, chooses the workstation: 1
// uses the second connection and another user name. Without a second connection the name still
// changes, but the work runs on the first.
Session RandomActions::user()
{
    Session s = m_who == 1 && m_second ? session(*m_second) : session();
    if (m_who == 1)
        s.userName = QStringLiteral("李四");
    // Set on each session anew, so that both workstations follow the same rule on negative stock.
    s.minusStorage = m_negativeStock;
    return s;
}

// The order counts: master data first, then opening stock that refers to it, then the till, whose
// shop sells from S2, then the second connection. The set is built the same way each time, which a
// replay of a failing list depends on.
void RandomActions::buildSet()
{
    // Master data as the operator enters it: a second store, supplier and client, opening
    // balances and money, the in/out types and a kit of one G1 and two G2.
    conn->execBatch(QStringLiteral(
        "INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S2', '02', '门店');"
        "INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName) VALUES ('SP2', '02', '供应商乙');"
        "INSERT INTO JBClient (ClientNo, ClientCode, ClientName) VALUES ('CL2', 'KH02', '客户乙');"
        "UPDATE JBSupplier SET PreAmount=100, NeedPay=100 WHERE SupplierNo='SP1';"
        "UPDATE JBSupplier SET PreAmount=40, NeedPay=40 WHERE SupplierNo='SP2';"
        "UPDATE JBClient SET PreAmount=80, NeedRecive=80 WHERE ClientNo='CL1';"
        "UPDATE JBClient SET PreAmount=25, NeedRecive=25 WHERE ClientNo='CL2';"
        // G2 is kept by the pair (双), two singles (只) to the pair, ten pairs to the box (箱).
        "UPDATE JBGoods SET BaseUnit='双', SmallUnit='只', SmallUnitQty=2, BigUnit='箱', BigUnitQty=10 WHERE GoodsNo='G2';"
        "UPDATE JBAccountDetail SET BeginAmount=1000, Amount=1000 WHERE AccSubjectNo='AC1';"
        "UPDATE JBAccountDetail SET BeginAmount=500, Amount=500 WHERE AccSubjectNo='AC2';"
        "INSERT INTO JBSTInOutType (STInOutTypeNo, Name, InOutFlag) VALUES (1, '赠品入库', 0);"
        "INSERT INTO JBSTInOutType (STInOutTypeNo, Name, InOutFlag) VALUES (2, '样品出库', 1);"
        "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions, CombineFlag) VALUES ('K1', 'T001', '套装', 50, 3, 1);"
        "INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('K1', 'G1', 1);"
        "INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('K1', 'G2', 2);"
        // Production: the workshop, the product P1 of two M1 and three G2 by its bill of materials.
        "INSERT INTO JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) VALUES ('D1', '01', '裁剪车间');"
        "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions, CombineFlag) VALUES ('P1', 'C001', '夹克', 60, 0, 1);"
        "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions) VALUES ('M1', 'B001', '布料', 5, 0);"
        "INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('P1', 'M1', 2);"
        "INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('P1', 'G2', 3);"
        // G1's colour and size groups, by which the web shop's lines name its cells; CL1 and CL2
        // are web-shop members 7 and 8; the web shop sells from S1.
        "INSERT INTO JBCGroup (CGroupNo, CGroupName) VALUES ('CG1', '衬衫色');"
        "INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('CG1', 'C1');"
        "INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('CG1', 'C2');"
        "INSERT INTO JBSGroup (SGroupNo, SGroupName) VALUES ('SG1', '衬衫码');"
        "INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('SG1', 'Z1');"
        "INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('SG1', 'Z2');"
        "INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('SG1', 'Z3');"
        "UPDATE JBGoods SET CGroupNo='CG1', SGroupNo='SG1' WHERE GoodsNo='G1';"
        "UPDATE JBClient SET B2CUserId=7 WHERE ClientNo='CL1';"
        "UPDATE JBClient SET B2CUserId=8 WHERE ClientNo='CL2';"
        "INSERT INTO B2CSysSet (StoreNo) VALUES ('S1')"));
    // Opening stock of both stores through its document.
    const struct {
        const char *store;
        QList<DrawLine> lines;
    } opening[] = {
        {"S1", {{"G1", 10, {{"C1/Z1", 10}, {"C1/Z2", 10}, {"C2/Z2", 10}}}, {"G2", 20, {{"001/001", 20}}}, {"K1", 50, {{"C1/Z1", 2}}},
                {"M1", 5, {{"001/001", 60}}}}},
        {"S2", {{"G1", 10, {{"C1/Z1", 5}}}, {"G2", 20, {{"001/001", 10}}}}},
    };
    // The stock goes in through approved documents and not by INSERT, so the stock rows have
    // movements behind them and the books check finds both sides.
    for (const auto &o : opening) {
        Document d(session(), openingStockKind());
        d.newDocument();
        d.header().setValue(0, QStringLiteral("StoreNo"), QLatin1String(o.store));
        int serial = 0;
        for (const DrawLine &l : o.lines) {
            ++serial;
            const double q = addDrawnCells(d.colorSize(), serial, l.cells);
            // Price and cost are the same figure, as opening stock comes in at the goods' cost:
            // ten pieces of G1 per cell at 10 in S1, five in S2.
            appendValuedLine(d.lines(), serial, QLatin1String(l.goods), q, l.price, l.price);
        }
        d.save();
        d.approve();
    }
    openTill();
    m_second = openSecond();
    // A fault already present here would otherwise be put down to the first action played, so the
    // set is checked before any action runs. The failure is reported without stopping the set-up.
    const std::vector<QString> faults = test::booksBalanceFaults(*conn);
    for (const QString &f : faults)
        ADD_FAILURE() << "the set itself: " << f.toStdString();
}

// Counts the lines of approved documents that are kept in singles or boxes, over the document
// kinds whose lines have a unit. It reads what is stored now, so it has to be called before the
// set is rebuilt.
int RandomActions::approvedSecondUnitLines()
{
    int n = 0;
    // WebDelivery is the last document kind; the kinds after it have no line table to look at.
    for (int k = 0; k <= int(K::WebDelivery); ++k) {
        const DocumentKind *kind = kindOf(K(k));
        if (!kind || kind->lineTable.isEmpty())
            continue;
        // Asks the database for the table's columns and compares the names without regard to case,
        // as the schema does not spell them in one way.
        const auto has = [&](const QString &table, const char *column) {
            const QList<ColumnShape> shapes = conn->columnShapes(table);
            return std::any_of(shapes.cbegin(), shapes.cend(),
                               [&](const ColumnShape &c) { return c.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0; });
        };
        // Kinds without a unit column or without an approval flag are left out, because the query
        // below names both columns and would fail on them.
        if (!has(kind->lineTable, "Unit") || !has(kind->headerTable, "CheckFlag"))
            continue;
        // Table and column names cannot be bound as parameters, so they are put into the text from
        // the kind's description; the unit names are bound.
        n += int(num(QStringLiteral("SELECT COUNT(*) FROM %1 l JOIN %2 h ON h.%3=l.%3 WHERE h.CheckFlag=1 AND l.Unit IN (?, ?)")
                         .arg(kind->lineTable, kind->headerTable, kind->keyField),
                     Params{u("只"), u("箱")}));
    }
    return n;
}

// Sets up a till on a local file of its own, connected to this account set, with shop, cashier,
// open shift and two cards. Each ASSERT returns from this function only, with the test marked as
// failed.
void RandomActions::openTill()
{
    test::resetTill();
    // The number under which the set is registered is kept, because closeTill needs it and takes a
    // number other than 0 as the sign that there is something to undo.
    m_accountNo = test::registerTillsSet(*conn, dbName);
    // A folder with a fresh unique name for each till, so that a restart never meets the sales and
    // cards in the local file of the run before.
    m_tillHome = test::scratchFolder() + QStringLiteral("/till-") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(m_tillHome + QStringLiteral("/SysFile"));
    test::pointTillAt(engine(), m_tillHome + QStringLiteral("/SysFile/QTSet.ini"));
    ASSERT_TRUE(test::connectTillTo(engine()));
    ASSERT_TRUE(pos::OpenLocalDatabase(m_tillHome + QStringLiteral("/SysFile/Tavro.mdb")));
    // The shop, its cashier and the goods' shop prices, as the operator enters them.
    conn->execBatch(QStringLiteral(
        "INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo, IsRegist) VALUES ('01', '01', '门店01', 'S2', 0);"
        "INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, Password, ShopNo, PremiumRate) VALUES ('C01', '01', '收银01', '', '01', 0);"
        "UPDATE JBGoods SET SRefPrice=30 WHERE GoodsNo IN ('G1', 'G2')"));
    // The shift is opened after the shop and the cashier are stored, since it is opened in their
    // name.
    ASSERT_TRUE(test::openTillShift(QStringLiteral("01"), QStringLiteral("S2"), QStringLiteral("C01"), QStringLiteral("收银01")));
    // Messages of the till code are collected in m_hints. The till reports many refusals by
    // returning false, and these texts then become the message of the UserError that is thrown for
    // it.
    pos::setMessageSink([this](pos::MessageKind, const QString &, const QString &text) { m_hints << text; });
    // Two stored-value cards, one of them topped up.
    issueCard(1);
    // Variants 1 and 2 give cards V1 and V2, both empty, as (1 / 3) % 2 and (2 / 3) % 2 are 0.
    issueCard(2);
    // Pick 1 is the second newest card, V1, and variant 3 pays in 0.3, so one card starts with
    // less than any sale costs.
    topUp(1, 3);
}

void RandomActions::closeTill()
{
    // 0 means that no till was registered or that it is closed already, so a second call does
    // nothing.
    if (!m_accountNo)
        return;
    pos::ClearCurrentSale();
    test::resetTill();
    // A database error here is dropped so that the rest of the tear-down still runs.
    try {
        db::unregisterAccountSet(*conn, m_accountNo);
    } catch (const DbError &) {
    }
    m_accountNo = 0;
}

// Variant 4 issues V4 with 30, variant 7 issues V1 with nothing. Codes repeat after six variants,
// so a list can come upon a code that is already in use.
void RandomActions::issueCard(int variant)
{
    // A stored-value card issued at the till, empty or with a value paid in.
    Dataset card = pos::DMFM().conServer.query(QStringLiteral("SELECT * FROM QTCards WHERE 1=2"));
    // The query above matches no row and only brings the table's columns, so that a new card can
    // be filled in like a record.
    card.append();
    card.setValue(QStringLiteral("CardsCode"), QStringLiteral("V%1").arg(variant % 6));
    card.setValue(QStringLiteral("HolderNAme"), u("持卡人"));
    card.setValue(QStringLiteral("CardType"), u("储值卡"));
    card.setValue(QStringLiteral("SalesType"), u("固定折扣"));
    card.setValue(QStringLiteral("Discount"), 100);
    card.setValue(QStringLiteral("Amount"), (variant / 3) % 2 ? 30.0 : 0.0);
    pos::IssueCard(card);
}

// Pays into a stored card chosen by pick. Every way it can fail ends in an exception, since play
// reads a normal return as an accepted action.
void RandomActions::topUp(int pick, int variant)
{
    const QString card = picked(K::Card, pick);
    if (card.isEmpty())
        throw UserError(QStringLiteral("no card"));
    // The balance is read right before the call and handed over with the amount, as the top-up
    // window would hold it.
    const double before = num(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode=?"), Params{card});
    // Emptied first, so that the refusal carries only the messages of this call and not those of
    // an earlier step.
    m_hints.clear();
    // Amounts with cents, whose rests a card must be able to pay to the cent.
    const double amounts[] = {50.0, 37.7, 12.3, 0.3, 4.98};
    // Variant 3 pays in 0.3 and passes 5.1 as the last figure; even variants pass 0 there.
    if (!pos::TopUpCard(card, before, amounts[variant % 5], variant % 2 ? 5.1 : 0.0))
        throw UserError(m_hints.join(QLatin1Char('\n')));
}

void RandomActions::moveTopUp(int pick)
{
    // The top-up window's save of a record moved to the other card: the record and both cards in
    // one transaction.
    const QString no = picked(K::TopUp, pick);
    if (no.isEmpty())
        throw UserError(QStringLiteral("nothing stored"));
    const Dataset row = conn->query(QStringLiteral("SELECT CardsCode, Amount FROM QTAddCardAmount WHERE AddCardNo=?"), Params{no});
    const QString from = row.text(QStringLiteral("CardsCode"));
    QString to;
    // Takes the first card in code order that is not the present one, which makes the choice the
    // same in each replay.
    for (const QString &card : numbers(K::Card))
        if (card != from && to.isEmpty())
            to = card;
    // With a single card there is nowhere to move the record, which counts as a refusal.
    if (to.isEmpty())
        throw UserError(QStringLiteral("no other card"));
    const double amount = row.value(0, QStringLiteral("Amount")).toDouble();
    Transaction t(*conn);
    conn->exec(QStringLiteral("UPDATE QTAddCardAmount SET CardsCode=? WHERE AddCardNo=?"), Params{to, no});
    // The same amount is taken from the old card and given to the new one. With 37.7 on the record
    // both balances change by 37.7 and the total over the cards stays.
    services::ApplyTopUpChange(*conn, from, amount, to, amount);
    t.commit();
}

void RandomActions::deleteTopUp(int pick)
{
    // The top-up list's delete: the record and its credit go in one transaction.
    const QString no = picked(K::TopUp, pick);
    if (no.isEmpty())
        throw UserError(QStringLiteral("nothing stored"));
    Transaction t(*conn);
    // Runs while the record is still stored, as it is handed nothing but the record's number to
    // find the amount and the card by.
    services::TakeBackTopUp(*conn, no);
    conn->exec(QStringLiteral("DELETE FROM QTAddCardAmount WHERE AddCardNo=?"), Params{no});
    t.commit();
}

// The variant is read in parts: variant / 24 even means offline, variant / 12 odd means a colour
// and size cell, variant % 3 gives card use and quantity. Variant 13 is an offline sale of two
// pieces of A001 in C1/Z1, partly paid by card; variant 37 is the same sale rung up connected.
void RandomActions::tillSale(int pick, int variant)
{
    // Rung up offline on what the till downloaded and uploaded, or connected; of goods kept
    // without colours and sizes or of a colour x size cell the cashier picks; paid partly from a
    // stored-value card.
    const bool offline = (variant / 24) % 2 == 0;
    const bool cells = (variant / 12) % 2;
    if (offline)
        pos::Till().blnNetMode = false;
    // Puts the till back to connected mode when the function is left, also by an exception.
    // Without it a refused offline sale would leave the following steps offline.
    struct Connected {
        ~Connected() { pos::Till().blnNetMode = true; }
    } connectedAgain;
    pos::ClearCurrentSale();
    pos::SaleEngine sale;
    // Stands in for the window in which the cashier picks a cell: it is asked once with type 1 for
    // the colour and otherwise for the size, and returning true means that something was picked.
    sale.pickColorSize = [variant](int type, const QString &, const QString &, QString &no, QString &label) {
        const bool second = (variant / 2) % 2;
        no = type == 1 ? (second ? QStringLiteral("C2") : QStringLiteral("C1")) : (second ? QStringLiteral("Z2") : QStringLiteral("Z1"));
        label = type == 1 ? (second ? u("蓝") : u("红")) : (second ? QStringLiteral("M") : QStringLiteral("S"));
        return true;
    };
    m_hints.clear();
    sale.NewSale();
    // One variant in three pays without a card; the others do so too when no card is stored.
    const QString card = variant % 3 ? picked(K::Card, pick) : QString();
    if (!card.isEmpty()) {
        pos::SaleValues &sv = pos::CurrentSale();
        sv.strCardCode = card;
        sv.strCardSalesType = u("固定折扣");
        sv.fltCardDiscount = 100;
        sv.intCardKind = 2;
        // The card is entered both in the current sale's values above and in the row that is
        // saved, so that the two agree.
        sale.dtsMain.setValue(0, QStringLiteral("CardCode"), card);
    }
    if (!sale.AddGoods(cells ? QStringLiteral("A001") : QStringLiteral("A002"), QString(), false, 100, 0, 1 + variant % 3))
        throw UserError(m_hints.join(QLatin1Char('\n')));
    sale.RecalcSaleTotals();
    const double total = sale.realAmount();
    // The card dialog offers what the card holds, at most what is due.
    const double parts[] = {12.3, 37.7, 0.1, 4.98};
    // The part paid by card is the smallest of the total, the drawn part and the balance, and
    // never below 0. With a total of 30, a part of 12.3 and 0.3 on the card, the card pays 0.3 and
    // cash 29.7. The balance comes from the local file when offline, since that is all an offline
    // till can see.
    const double byCard = card.isEmpty() ? 0 : std::max(0.0, std::min({total, parts[variant % 4], pos::LoadCardBalance(offline ? pos::DMFM().conClient : pos::DMFM().conServer, card)}));
    sale.dtsMain.setValue(0, QStringLiteral("CardAmount"), byCard);
    // Cash covers the rest, so that the two means of payment add up to the total.
    sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), total - byCard);
    if (!pos::SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true))
        throw UserError(m_hints.join(QLatin1Char('\n')));
    // The offline sale is in the local file only; it reaches the account set by this upload, for
    // which the till has to be connected again. The checks in play read the account set after it.
    if (offline) {
        pos::Till().blnNetMode = true;
        pos::UploadLocalData([](const QString &) { return true; });
    }
}

void RandomActions::tillReturn(int pick, int variant)
{
    // The connected till takes back the first line of an earlier sale, whole or one piece, the
    // money going back in cash.
    const Dataset sold = conn->query(QStringLiteral("SELECT OrderNo FROM QTSaleOrder WHERE COALESCE(Amount,0)>0 ORDER BY OrderNo"));
    // Only sales with a positive amount are listed, so a return is not taken back a second time.
    if (sold.isEmpty())
        throw UserError(QStringLiteral("nothing sold"));
    // Counted from the end of the numbers in order: with five sales, pick 1 gives index 3. The
    // remainder keeps any pick that is not negative within the list.
    const QString earlier = sold.value(sold.rowCount() - 1 - pick % sold.rowCount(), 0).toString();
    pos::Till().blnNetMode = true;
    pos::ClearCurrentSale();
    pos::SaleEngine sale;
    m_hints.clear();
    sale.NewSale();
    // The till decides whether the sale may be returned at all before any line is loaded.
    if (!sale.CheckReturnOrder(earlier))
        throw UserError(m_hints.join(QLatin1Char('\n')));
    sale.LoadReturnLines(earlier, 1);
    if (sale.dtsDetail.isEmpty())
        throw UserError(QStringLiteral("nothing to take back"));
    // Odd variants bring the loaded line down to one piece; the quantity is negative because the
    // goods come back.
    if (variant % 2)
        sale.SetQuantity(0, -1);
    // The totals are worked out after the quantity is final, since the cash below is taken from
    // them.
    sale.RecalcSaleTotals();
    sale.dtsMain.setValue(0, QStringLiteral("CardAmount"), 0.0);
    sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), sale.realAmount());
    if (!pos::SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true))
        throw UserError(m_hints.join(QLatin1Char('\n')));
}

void RandomActions::dayClose()
{
    retail::DayCloseOptions o;
    o.checkMan = QStringLiteral("张三");
    // The day close follows the same rule on negative stock as the documents of this run.
    o.allowNegative = user().minusStorage;
    // A close that finds no open sale counts as refused, so play then demands that no row has
    // changed.
    if (retail::RunRetailDayClose(*conn, o).nothingOpen)
        throw UserError(QStringLiteral("nothing open"));
}

// Read from the goods' record at each call and not remembered, because approvals move the cost
// while a list is played.
double RandomActions::cost(const QString &goods)
{
    return num(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo=?"), Params{goods});
}

// The stored numbers of a kind in number order. Till sales give an empty list, so picked never
// names one; tillReturn looks its sale up itself, and records lists them for the checks.
QStringList RandomActions::numbers(K k)
{
    QString sql;
    if (const DocumentKind *kind = kindOf(k))
        sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(kind->keyField, kind->headerTable);
    else if (k == K::Card)
        sql = QStringLiteral("SELECT CardsCode FROM QTCards WHERE CardType='储值卡' ORDER BY CardsCode");
    else if (k == K::TopUp)
        sql = QStringLiteral("SELECT AddCardNo FROM QTAddCardAmount ORDER BY AddCardNo");
    if (sql.isEmpty())
        return {};
    const Dataset d = conn->query(sql);
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.value(r, 0).toString();
    return out;
}

// Adds the till's sales to what numbers knows, so that brokenPromise can see a new sale as a new
// record.
QStringList RandomActions::records(K k)
{
    if (k != K::TillSale)
        return numbers(k);
    const Dataset d = conn->query(QStringLiteral("SELECT OrderNo FROM QTSaleOrder ORDER BY OrderNo"));
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.value(r, 0).toString();
    return out;
}

// Takes down what brokenPromise compares with later, so it has to run before the action. The
// target is chosen by the same pick as in act, and since nothing is stored in between both name
// the same record.
RandomActions::Before RandomActions::beforeAction(const Action &a)
{
    Before b;
    b.records = records(a.kind);
    switch (a.verb) {
    case V::Edit: case V::Approve: case V::Unapprove: case V::Red: case V::Delete:
        b.target = picked(a.kind, a.pick);
        break;
    case V::Finish:
        b.target = picked(K::ManuOrder, a.pick);
        break;
    default:
        break;
    }
    // The card a top-up stands on is noted because an edit moves it to another one, which cannot
    // be seen afterwards.
    if (a.kind == K::TopUp && !b.target.isEmpty())
        b.card = conn->scalar(QStringLiteral("SELECT CardsCode FROM QTAddCardAmount WHERE AddCardNo=?"), Params{b.target}).toString();
    // Only approval and un-approval are held to what they do to the cost, so the costs are read
    // for these two alone.
    if (a.verb == V::Approve || a.verb == V::Unapprove)
        b.costs = keptCosts(a.kind, b.target);
    return b;
}

// For each goods of a document gives its cost now and the cost its approval found and left. The
// last two stay null where none was kept. Kinds without cost columns give an empty map, for which
// brokenPromise then has nothing to compare.
std::map<QString, RandomActions::KeptCost> RandomActions::keptCosts(K k, const QString &no)
{
    std::map<QString, KeptCost> out;
    const DocumentKind *kind = kindOf(k);
    if (!kind || no.isEmpty())
        return out;
    // The engine compares the goods' cost as it reads it, a missing one as 0.
    const auto read = [&](const QString &sql, const Params &params) {
        const Dataset d = conn->query(sql, params);
        // The three values go in the order cost now, found, left. A goods that appears in a second
        // read takes the later figures.
        for (int r = 0; r < d.rowCount(); ++r)
            out[d.value(r, 0).toString()] = {d.value(r, 1).toDouble(), d.value(r, 2), d.value(r, 3)};
    };
    // A purchase order moves the cost through the receipt its approval generates (清货, 货款结清),
    // whose lines keep it; its own lines name the goods while there is none.
    if (k == K::PurchaseOrder) {
        // The outer join keeps the order's goods in the result before there is a receipt; found
        // and left are then null, which is how a comparison tells that no cost was kept.
        read(QStringLiteral("SELECT t.GoodsNo, MIN(COALESCE(g.CostPrice,0)) AS C, MIN(r.CostFound) AS F, MIN(r.CostLeft) AS L "
                            "FROM JHOrderDetail t JOIN JBGoods g ON g.GoodsNo=t.GoodsNo LEFT JOIN CKJHCheckDetail r ON r.GoodsNo=t.GoodsNo "
                            "AND r.OrderNo=(SELECT h.CKJHCheckOrderNO FROM JHOrder h WHERE h.OrderNo=?) WHERE t.OrderNo=? GROUP BY t.GoodsNo"),
             Params{no, no});
        return out;
    }
    // Header first, for kits that keep the cost there, then the lines. The header is searched by
    // the kind's own key column and the lines by OrderNo.
    for (const auto &[table, key] : {std::pair(kind->headerTable, kind->keyField), std::pair(kind->lineTable, QStringLiteral("OrderNo"))}) {
        if (table.isEmpty())
            continue;
        // Whether a table has the cost columns is asked of the database once and then remembered,
        // as this runs before and after each approval.
        const auto known = m_keepsCost.find(table);
        const bool keeps = known != m_keepsCost.end()
            ? known->second
            : (m_keepsCost[table] = conn->columnNames(table).contains(QStringLiteral("CostFound"), Qt::CaseInsensitive));
        if (!keeps)
            continue;
        // Grouped so that a goods on several lines gives one entry, whose figures are the smallest
        // of its lines.
        read(QStringLiteral("SELECT t.GoodsNo, MIN(COALESCE(g.CostPrice,0)) AS C, MIN(t.CostFound) AS F, MIN(t.CostLeft) AS L "
                            "FROM %1 t JOIN JBGoods g ON g.GoodsNo=t.GoodsNo WHERE t.%2=? GROUP BY t.GoodsNo")
                 .arg(table, key),
             Params{no});
    }
    return out;
}

// Names the approvals that must leave a kept cost. A kind answered with false is not asked for
// one, yet a cost it did keep is compared all the same.
bool RandomActions::approvalKeepsCost(K k, const QString &no)
{
    switch (k) {
    case K::Receipt: case K::OpeningStock: case K::InStore: case K::Assembly: case K::CostAdjustment:
        return true;
    // Orders and returns post goods in 清货 and 货款结清 only.
    case K::PurchaseOrder: case K::PurchaseReturn: {
        // Orders and returns are judged by their stored settlement mode, which is read after the
        // action; a missing mode counts as 0 and so promises nothing.
        const int mode = int(num(QStringLiteral("SELECT COALESCE(SettleTypeFlag,0) FROM %1 WHERE OrderNo=?").arg(kindOf(k)->headerTable), Params{no}));
        return mode == 1 || mode == 3;
    }
    default:
        return false;
    }
}

// Returns an empty text when the adjustment did what it stands for, otherwise the first thing
// found wrong. After approval the goods must cost what the line says, after un-approval what the
// approval had found; stock values and sales lines have to follow in both cases.
std::string RandomActions::adjustedCostBroken(const QString &no, const std::map<QString, KeptCost> &before, bool approved)
{
    // A goods on more than one line takes the first line's cost.
    const Dataset lines = conn->query(QStringLiteral("SELECT l.GoodsNo, l.CkNPrice, COALESCE(g.CostPrice,0) AS C FROM CKAdjustPcDetail l "
                                                     "JOIN JBGoods g ON g.GoodsNo=l.GoodsNo WHERE l.OrderNo=? AND l.SerialNo=(SELECT MIN(f.SerialNo) "
                                                     "FROM CKAdjustPcDetail f WHERE f.OrderNo=l.OrderNo AND f.GoodsNo=l.GoodsNo)"),
                                      Params{no});
    // Seventeen significant digits show a double in full, so two figures that differ in their last
    // bits do not look the same in a message.
    const auto fig = [](double v) { return QString::number(v, 'g', 17).toStdString(); };
    const std::string target = no.toStdString();
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QString goods = lines.value(r, QStringLiteral("GoodsNo")).toString();
        const std::string g = goods.toStdString();
        const double now = lines.value(r, QStringLiteral("C")).toDouble();
        const auto was = before.find(goods);
        // Without a kept cost there would be nothing to compare the present one with, so this is
        // reported before the figure is used.
        if (!approved && (was == before.end() || was->second.found.isNull()))
            return target + " is un-approved, but its approval had kept no cost of " + g;
        // The promised cost comes from the stored line after approval, but from the state read
        // before the action after un-approval.
        const double promised = approved ? lines.value(r, QStringLiteral("CkNPrice")).toDouble() : was->second.found.toDouble();
        if (std::abs(now - promised) > 1e-9)
            return target + (approved ? " is approved, but " : " is un-approved, but ") + g + "'s cost is " + fig(now) + ", not the "
                + fig(promised) + (approved ? " of its line" : " its approval found");
        // The goods, then the cost twice: once for the row's cost price and once for its quantity
        // times cost.
        const Params at{goods, now, now};
        // Half a cent is allowed on stock values: at a cost of 12 a row of 30 pieces must show 360
        // to within 0.005.
        const double rows = num(QStringLiteral("SELECT COUNT(*) FROM CKCurrStore WHERE GoodsNo=? AND (ABS(COALESCE(CostPrice,0)-?)>0.005 "
                                               "OR ABS(COALESCE(Amount,0)-COALESCE(Quantity,0)*?)>0.005)"),
                                at);
        if (rows > 0)
            return target + " left " + std::to_string(int(rows)) + " stock rows of " + g + " off its cost " + fig(now) + " or their value";
        // Sales at the till and by delivery carry the cost on their own lines, so both tables have
        // to show the new one.
        for (const char *sales : {"QTSaleOrderDetail", "CKXSCheckDetail"})
            if (num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GoodsNo=? AND ABS(COALESCE(CKPrice,0)-?)>0.005").arg(QLatin1String(sales)),
                    Params{goods, now})
                > 0)
                return target + " left sales lines of " + g + " in " + sales + " off its cost " + fig(now);
    }
    return {};
}

// Flips the approval flag for a moment and asks whether the books check notices. Nothing remains
// of it, as the transaction is rolled back. The answer says something about the posting only while
// the books balance with the flag as stored, which play checks right after.
bool RandomActions::booksSeeApproval(const DocumentKind &kind, const QString &no, int flag)
{
    Transaction t(*conn);
    conn->exec(QStringLiteral("UPDATE %1 SET CheckFlag=? WHERE %2=?").arg(kind.headerTable, kind.keyField), Params{flag, no});
    // Read on the same connection, so the check sees the flag although it is not committed.
    const bool seen = !test::booksBalanceFaults(*conn).empty();
    t.rollback();
    return seen;
}

namespace {

// Declared ahead of its definition further down, because movesNothing needs it first.
bool moneyOnly(K k);

// The kinds whose approval the books-balance check follows through CheckFlag: their stock,
// balances, accounts, taken material, received or planned quantities. (Orders, returns, plans,
// count entries, cost adjustments and promotions post what the check reads elsewhere, or nothing.)
bool postingFollowsFlag(K k)
{
    switch (k) {
    case K::Receipt: case K::Delivery: case K::SupplierPayment: case K::CustomerReceipt: case K::PurchaseExpense: case K::SalesExpense:
    case K::OtherExpense: case K::OtherIncome: case K::Bank: case K::OpeningStock: case K::Transfer: case K::OtherInOut: case K::Loss:
    case K::Assembly: case K::Disassembly: case K::StockCheck: case K::WholeCheck: case K::TakeMaterial: case K::ReturnMaterial: case K::InStore:
        return true;
    default:
        return false;
    }
}

} // namespace

// Tells the documents for which a flipped flag cannot show in the books, so brokenPromise does not
// ask for a posting that is not there. It must be given a document kind, as the description is
// used untested.
bool RandomActions::movesNothing(K k, const QString &no)
{
    const DocumentKind &kind = *kindOf(k);
    // An expense of the shop's own cost moves no partner's balance.
    if (k == K::PurchaseExpense || k == K::SalesExpense) {
        const QString type = conn->scalar(QStringLiteral("SELECT ExpenseType FROM %1 WHERE OrderNo=?").arg(kind.headerTable), Params{no}).toString().trimmed();
        // Expenses advanced by either side do move a balance and go on to the amount test below;
        // other types end here.
        if (type != u("对方垫付") && type != u("我方垫付"))
            return true;
    }
    // Money of 0; lines of nothing (a count that found the book).
    if (moneyOnly(k))
        return std::abs(num(QStringLiteral("SELECT COALESCE(Amount,0) FROM %1 WHERE OrderNo=?").arg(kind.headerTable), Params{no})) < 0.005;
    // Absolute values are summed so that one piece more on one line and one less on another count
    // as 2 and not as nothing.
    return num(QStringLiteral("SELECT COALESCE(SUM(ABS(COALESCE(Quantity,0))),0) FROM %1 WHERE OrderNo=?").arg(kind.lineTable), Params{no}) < 0.005;
}

// Compares the stored state with what the verb stands for and returns the first difference as the
// end of a sentence, or an empty text. It expects to be called after an accepted action, with the
// state beforeAction took for the same action.
std::string RandomActions::brokenPromise(const Action &a, const Before &was)
{
    const QStringList now = records(a.kind);
    QStringList made;
    // New records are those whose numbers were not there before; it counts the action's own kind
    // only, so documents that an approval generates in other kinds do not disturb it.
    for (const QString &r : now)
        if (!was.records.contains(r))
            made << r;
    const DocumentKind *kind = kindOf(a.kind);
    // The whole header row is read, since the flags wanted differ by verb. It may only be called
    // for document kinds.
    auto flags = [&](const QString &no) {
        return conn->query(QStringLiteral("SELECT * FROM %1 WHERE %2=?").arg(kind->headerTable, kind->keyField), Params{no});
    };
    // A kind without red copies keeps no red flags.
    auto flag = [](const Dataset &row, const char *f) { return row.hasField(QLatin1String(f)) ? row.value(0, QLatin1String(f)).toInt() : 0; };
    const std::string target = was.target.toStdString();
    switch (a.verb) {
    case V::New: case V::TakeOver: case V::ReturnOf: case V::Collate:
        if (made.size() != 1)
            return "made " + std::to_string(made.size()) + " records of its kind, not one";
        return {};
    case V::Edit:
        // Moving a top-up is judged by its card alone, as the amount does not change.
        if (a.kind == K::TopUp) {
            const QString card = conn->scalar(QStringLiteral("SELECT CardsCode FROM QTAddCardAmount WHERE AddCardNo=?"), Params{was.target}).toString();
            return card == was.card ? "top-up " + target + " stayed on card " + card.toStdString() : std::string();
        }
        // An edit must neither lose the document nor store it under a second number.
        if (!now.contains(was.target) || !made.isEmpty())
            return "the edit of " + target + " did not keep it as the one record it is";
        return flag(flags(was.target), "CheckFlag") == 1 ? target + " is approved after an edit" : std::string();
    case V::Approve: case V::Unapprove: {
        // Approved, its posting shows (cleared for a moment, the books break); un-approved, it is
        // gone (set for a moment, the books break).
        const int approved = a.verb == V::Approve ? 1 : 0;
        // The flag is looked at first; a document that is gone would otherwise be taken as
        // un-approved.
        const Dataset f = flags(was.target);
        if (f.isEmpty() || flag(f, "CheckFlag") != approved)
            return target + (approved ? " is not approved" : " is still approved or gone");
        // The flag is flipped away from its new state: cleared after an approval, set after an
        // un-approval. Either way the books have to break, or the posting does not agree with the
        // flag.
        if (postingFollowsFlag(a.kind) && !movesNothing(a.kind, was.target) && !booksSeeApproval(*kind, was.target, 1 - approved))
            return target + (approved ? " is approved, but the books do not show its posting" : " is un-approved, but the books still show its posting");
        // The goods' cost: an approval keeps the one it found and the one it left; an un-approval
        // that finds the cost its approval left puts back the one it found, also where the stock
        // went through zero in between.
        const std::map<QString, KeptCost> now = keptCosts(a.kind, was.target);
        const auto fig = [](double v) { return QString::number(v, 'g', 17).toStdString(); };
        for (const auto &[goods, before] : was.costs) {
            const auto it = now.find(goods);
            // Goods that the document no longer names after the action have no figure to compare.
            if (it == now.end())
                continue;
            const KeptCost &after = it->second;
            const std::string g = goods.toStdString();
            if (approved && after.found.isNull() && approvalKeepsCost(a.kind, was.target))
                return target + " is approved, but kept no cost of " + g;
            // Compared without tolerance: the cost kept has to be the same stored number, or a
            // later un-approval could not tell whether the cost is still the one it left.
            if (approved && !after.found.isNull() && (after.found.toDouble() != before.now || after.left.toDouble() != after.now))
                return target + " kept " + g + "'s cost as found " + fig(after.found.toDouble()) + ", left " + fig(after.left.toDouble())
                    + ", but it was " + fig(before.now) + " before and is " + fig(after.now) + " after";
            // Holds only while the cost is still what the approval left. Found 10, left 11.5 and
            // now 11.5 must go back to 10; if a later receipt has moved it to 11.8, nothing is
            // demanded here.
            if (!approved && !before.found.isNull() && before.left.toDouble() == before.now && after.now != before.found.toDouble())
                return target + " is un-approved with " + g + "'s cost at the " + fig(before.now) + " its approval left, but the cost is "
                    + fig(after.now) + ", not the " + fig(before.found.toDouble()) + " it found";
        }
        // An adjustment sets the cost outright, so it also has to be right in the stock and sales
        // rows, which the comparison above does not read.
        return a.kind == K::CostAdjustment ? adjustedCostBroken(was.target, was.costs, approved == 1) : std::string();
    }
    case V::Red: {
        // The original stays approved when it is reversed and only gains a mark; the effect is
        // undone by a second, approved document.
        const Dataset f = flags(was.target);
        if (f.isEmpty() || flag(f, "HasRed") != 1 || flag(f, "CheckFlag") != 1)
            return target + " is not marked reversed";
        if (made.size() != 1)
            return "made " + std::to_string(made.size()) + " records of its kind, not one red copy";
        const Dataset r = flags(made.first());
        if (flag(r, "RedFlag") != 1 || flag(r, "CheckFlag") != 1)
            return "the red copy " + made.first().toStdString() + " is not an approved red copy";
        // The copy's flag is cleared for the test, as for an approval, to see that the copy itself
        // has moved something.
        if (postingFollowsFlag(a.kind) && !movesNothing(a.kind, made.first()) && !booksSeeApproval(*kind, made.first(), 0))
            return "the red copy " + made.first().toStdString() + " stands, but the books do not show its posting";
        return {};
    }
    case V::Delete:
        if (now.contains(was.target))
            return target + " is still there";
        // Top-ups have no description and so no lines; for documents, lines left without a header
        // would belong to nothing.
        if (kind && !kind->lineTable.isEmpty()
            && num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OrderNo=?").arg(kind->lineTable), Params{was.target}) != 0)
            return "the lines of " + target + " stayed";
        return {};
    case V::DayClose:
        // A sale without a flag counts as open, and none may be left after the close.
        return num(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE COALESCE(TotalFlag,0)=0")) == 0 ? std::string()
                                                                                                          : "till sales are left open";
    case V::Finish:
        return num(QStringLiteral("SELECT COALESCE(InAllFlag,0) FROM SCManuOrder WHERE OrderNo=?"), Params{was.target}) == 1
                   ? std::string()
                   : target + " is not finished";
    }
    return {};
}

// Turns a position into a number, or an empty text when nothing is stored. With three records,
// pick 0 is the newest and pick 4 the middle one, as 4 % 3 = 1 steps back from the end.
QString RandomActions::picked(K k, int pick)
{
    // Brought up to date first, so that a record deleted by the step before cannot be named.
    noteMade(k);
    const QStringList &all = m_made[int(k)];
    // Counted from the newest, where a document's life goes on.
    return all.isEmpty() ? QString() : all.at(all.size() - 1 - pick % all.size());
}

// Keeps the order in which records were made, which their numbers do not always give: card V0
// issued after V4 sorts first, yet it is the newest and stands last here.
void RandomActions::noteMade(K k)
{
    const QStringList stored = numbers(k);
    QStringList &order = m_made[int(k)];
    const QSet<QString> now(stored.cbegin(), stored.cend());
    // Deleted records go out first; the others keep their places, and new ones are added behind
    // them.
    order.removeIf([&](const QString &no) { return !now.contains(no); });
    const QSet<QString> known(order.cbegin(), order.cend());
    for (const QString &no : stored)
        if (!known.contains(no))
            order << no;
}

void RandomActions::noteMade()
{
    // Goes over all kinds and not just the one acted on, because an approval or a reversal can
    // store documents elsewhere. Called after each accepted step, it keeps the records of
    // different steps in the order they were made.
    for (int k = int(K::PurchaseOrder); k <= int(K::TillSale); ++k)
        noteMade(K(k));
}

// The variant is read in digits: settlement mode % 4, line set / 4 % 3, store / 12 % 2, partner
// and account / 24 % 2, tax / 48 % 2. These make 96 combinations, the range draw takes its
// variants from. Variant 53 is mode 1, the second line set, S1, the first partner and taxed.
void RandomActions::newDocument(K k, int variant)
{
    const DocumentKind &kind = *kindOf(k);
    const int mode = variant % 4;
    const QList<DrawLine> &lines = lineSet(variant / 4);
    const QString store = (variant / 12) % 2 ? QStringLiteral("S2") : QStringLiteral("S1");
    // The store not chosen above, so that a transfer always goes between two different ones.
    const QString other = (variant / 12) % 2 ? QStringLiteral("S1") : QStringLiteral("S2");
    const bool second = (variant / 24) % 2;
    const QString account = second ? QStringLiteral("AC2") : QStringLiteral("AC1");
    Document d(user(), kind);
    d.newDocument();
    Dataset &h = d.header();
    set(h, "SupplierNo", second ? QStringLiteral("SP2") : QStringLiteral("SP1"));
    set(h, "ClientNo", second ? QStringLiteral("CL2") : QStringLiteral("CL1"));
    set(h, "StoreNo", store);
    set(h, "OutStoreNo", store);
    set(h, "InStoreNo", other);
    set(h, "RePayType", account);
    // Posts the header before the branches below, which address it by row.
    h.post();

    // Money-only documents.
    switch (k) {
    // Variants from 48 to 95 move the balance to the advance; below that, odd modes give type 5
    // and even ones type 2. The amounts run from 40 to 100.
    case K::SupplierPayment:
    case K::CustomerReceipt:
        // In advance or paid straight, without documents to settle, or the balance moved to the
        // advance (type 4).
        h.setValue(0, QStringLiteral("PayType"), (variant / 48) % 2 ? 4 : mode % 2 ? 5 : 2);
        h.setValue(0, QStringLiteral("Amount"), 40.0 + 20 * mode);
        d.save();
        return;
    case K::PurchaseExpense:
    case K::SalesExpense:
    case K::OtherExpense:
    case K::OtherIncome:
    case K::Bank: {
        static const char *const types[] = {"对方垫付", "我方垫付", "自营费用"};
        set(h, "ExpenseType", u(types[mode % 3]));
        // Settled at once only where the header has the column for it, so the kinds without one
        // keep their plain form.
        const bool collate = (variant / 4) % 2 && h.hasField(QStringLiteral("CollateType"));
        const double amount = 30.0 + 5 * (variant % 7);
        Dataset &ds = d.lines();
        ds.append();
        ds.setValue(QStringLiteral("SerialNo"), 1);
        const bool bank = k == K::Bank;
        // The one line names an account for a bank document and the expense item for the others,
        // each through the column that the kind's description gives.
        ds.setValue(kind.lineRef.field, bank ? account : QStringLiteral("E1"));
        // A kind with a second reference gets the account not used on the line, so the money moves
        // between two accounts.
        for (const DocumentKind::Reference &more : kind.moreLineRefs)
            ds.setValue(more.field, second ? QStringLiteral("AC1") : QStringLiteral("AC2"));
        ds.setValue(QStringLiteral("Amount"), amount);
        ds.post();
        if (collate) {
            h.setValue(0, QStringLiteral("CollateType"), 1);
            set(h, "PatchAmount", amount);
            set(h, "ThisPayAmount", amount);
        }
        d.save();
        return;
    }
    default:
        break;
    }

    // Header fields that only some kinds have; they are set directly, so a kind listed here
    // without the column would fail instead of being passed over.
    switch (k) {
    case K::PurchaseOrder:
    case K::SalesOrder:
    case K::PurchaseReturn:
    case K::SalesReturn:
        h.setValue(0, QStringLiteral("SettleTypeFlag"), mode);
        // Only mode 2 carries a prepayment, of 50.
        h.setValue(0, QStringLiteral("PreAmount"), mode == 2 ? 50.0 : 0.0);
        break;
    case K::Receipt:
    case K::Delivery:
        h.setValue(0, QStringLiteral("InOutTypeNo"), 1 + mode % 2);
        break;
    case K::OtherInOut:
        // Flag and type go together as buildSet stored them: type 1 with flag 0 for goods coming
        // in, type 2 with flag 1 for goods going out.
        h.setValue(0, QStringLiteral("InOutFlag"), mode % 2);
        h.setValue(0, QStringLiteral("InOutTypeNo"), 1 + mode % 2);
        break;
    case K::Assembly:
    case K::Disassembly:
        // One kit in the cell C1/Z1, in which the opening stock has two, at the cost it has now.
        h.setValue(0, QStringLiteral("GoodsNo"), QStringLiteral("K1"));
        h.setValue(0, QStringLiteral("ColorNo"), QStringLiteral("C1"));
        h.setValue(0, QStringLiteral("SizeNo"), QStringLiteral("Z1"));
        h.setValue(0, QStringLiteral("Quantity"), 1.0);
        h.setValue(0, QStringLiteral("CKPrice"), cost(QStringLiteral("K1")));
        break;
    case K::Promotion:
        h.setValue(0, QStringLiteral("Memo"), u("促销"));
        // Fixed dates, so that a list replayed on another day stores the same document.
        h.setValue(0, QStringLiteral("BeginDate"), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        h.setValue(0, QStringLiteral("EndDate"), QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
        h.setValue(0, QStringLiteral("CXFlag"), mode % 2 ? 6 : 1);
        h.setValue(0, QStringLiteral("CXQty"), 100.0);
        h.setValue(0, QStringLiteral("GiftQty"), 20.0);
        break;
    default:
        break;
    }

    // The engine fills in the lines of a whole-store count from the stock, so no line set is
    // drawn.
    if (k == K::WholeCheck) {
        LoadWholeCheckLines(d);
        d.save();
        return;
    }
    if (k == K::Assembly || k == K::Disassembly) {
        // The kit's parts as entered.
        static const QList<DrawLine> parts = {{"G1", 10, {{"C1/Z1", 1}}}, {"G2", 20, {{"001/001", 2}}}};
        int serial = 0;
        for (const DrawLine &l : parts) {
            const double q = addDrawnCells(d.colorSize(), ++serial, l.cells);
            const double c = cost(QLatin1String(l.goods));
            appendValuedLine(d.lines(), serial, QLatin1String(l.goods), q, c, c);
        }
        d.save();
        return;
    }

    int serial = 0;
    for (const DrawLine &l : lines) {
        ++serial;
        const QString goods = QLatin1String(l.goods);
        const double c = cost(goods);
        Dataset &ds = d.lines();
        // Even modes lower the cost by 1 and odd ones raise it by 2, so a cost of 10 becomes 9 or
        // 12. The line has no quantity or amount, and the old cost is noted as it is at entry.
        if (k == K::CostAdjustment) {
            const double delta = (mode % 2 ? 2.0 : -1.0);
            ds.append();
            ds.setValue(QStringLiteral("SerialNo"), serial);
            ds.setValue(QStringLiteral("GoodsNo"), goods);
            ds.setValue(QStringLiteral("CKOPrice"), c);
            ds.setValue(QStringLiteral("CkNPrice"), c + delta);
            ds.setValue(QStringLiteral("Price"), delta);
            ds.setValue(QStringLiteral("Quantity"), 0.0);
            ds.setValue(QStringLiteral("Amount"), 0.0);
            ds.post();
            continue;
        }
        // A fifth off the drawn price: 12.35 is offered at 9.88. Like the adjustment above, these
        // lines have no cells, so the loop goes on before any are added.
        if (k == K::Promotion) {
            ds.append();
            ds.setValue(QStringLiteral("SerialNo"), serial);
            ds.setValue(QStringLiteral("GoodsNo"), goods);
            ds.setValue(QStringLiteral("SalesPrice"), l.price * 0.8);
            ds.setValue(QStringLiteral("SalesQty"), 10);
            ds.post();
            continue;
        }
        if (k == K::StockCheck) {
            // Counted: the book of each cell (or the goods) moved by the variant.
            const double delta = mode == 0 ? -1 : mode == 1 ? 1 : 0;
            Dataset &cs = d.colorSize();
            // Remembers where this line's cells begin, since all lines share the table and only
            // the new rows may be counted.
            const int before = cs.rowCount();
            const double book = AppendBookQuantity(*conn, store, goods, d.number(), serial, cs);
            double counted = 0;
            for (int c2 = before; c2 < cs.rowCount(); ++c2) {
                // A count cannot be below nothing, so a cell with a book of 0 stays at 0 when one
                // less is drawn.
                const double real = std::max(0.0, cs.value(c2, QStringLiteral("AccountQuantity")).toDouble() + delta);
                cs.setValue(c2, QStringLiteral("RealQuantity"), real);
                // The quantity of a count is the difference, not the number found: a book of 10
                // counted as 9 gives -1. In modes 2 and 3 the count agrees with the book and the
                // difference is 0.
                cs.setValue(c2, QStringLiteral("Quantity"), real - cs.value(c2, QStringLiteral("AccountQuantity")).toDouble());
                counted += real;
            }
            // No rows were added, so the goods have no cells and the count is taken from the book
            // of the goods as a whole.
            if (cs.rowCount() == before)
                counted = std::max(0.0, book + delta);
            ds.append();
            ds.setValue(QStringLiteral("SerialNo"), serial);
            ds.setValue(QStringLiteral("GoodsNo"), goods);
            ds.setValue(QStringLiteral("AccountQuantity"), book);
            ds.setValue(QStringLiteral("RealQuantity"), counted);
            ds.setValue(QStringLiteral("Quantity"), counted - book);
            set(ds, "Price", c);
            set(ds, "Amount", (counted - book) * c);
            ds.post();
            continue;
        }
        const double q = addDrawnCells(d.colorSize(), serial, l.cells);
        // Kinds that move stock without trade are valued at the goods' cost; the others keep the
        // drawn price and carry the cost beside it.
        const bool atCost = k == K::OpeningStock || k == K::Transfer || k == K::OtherInOut || k == K::Loss || k == K::CountEntry;
        const double price = atCost ? c : l.price;
        ds.append();
        ds.setValue(QStringLiteral("SerialNo"), serial);
        ds.setValue(QStringLiteral("GoodsNo"), goods);
        ds.setValue(QStringLiteral("Quantity"), q);
        set(ds, "Price", price);
        set(ds, "OrigPrice", price);
        set(ds, "BuyAmount", q * price);
        set(ds, "SaleAmount", q * price);
        set(ds, "TaxAmount", 0.0);
        set(ds, "Amount", q * price);
        set(ds, "CKPrice", c);
        set(ds, "CKAmount", q * c);
        set(ds, "AccountQuantity", 0.0);
        set(ds, "RealQuantity", q);
        ds.post();
        // Half the trade documents are taxed.
        if ((variant / 48) % 2 && ds.hasField(QStringLiteral("TaxRate")) && ds.hasField(QStringLiteral("TaxAmount"))) {
            // Set after the line is posted, so the amounts written above without tax are worked
            // out again. A line of 100 then has a tax of 13 and an Amount of 113.
            ds.setValue(ds.rowCount() - 1, QStringLiteral("TaxRate"), 13.0);
            setQuantity(ds, ds.rowCount() - 1, q);
        }
        // Two variants in three have G2's pairs in a second unit.
        if (goods == QLatin1String("G2") && ds.hasField(QStringLiteral("Unit")) && variant % 3 != 0)
            inSecondUnit(*conn, ds, kind, q, variant % 3 == 2);
    }
    // Half the receipts and deliveries are settled at approval. This stands after the loop because
    // the amount is the sum of the finished lines, and the prepayment is 0 as there is no order
    // behind them.
    if ((k == K::Receipt || k == K::Delivery) && mode >= 2) {
        h.setValue(0, QStringLiteral("OrderPreAmt"), 0.0);
        settleWithMoney(d, account);
    }
    d.save();
}

void RandomActions::countEntry(int variant)
{
    // The counted goods of a whole-store count, as the counters enter them: every cell the store
    // holds, counted as the book has it or one off on the first cell (variant). Most entries are
    // for the newest count not yet approved; some for the oldest count, approved or not.
    const Dataset open = conn->query(QStringLiteral("SELECT OrderNo, StoreNo FROM CKWholeCheck WHERE COALESCE(CheckFlag,0)=0 ORDER BY OrderNo"));
    const Dataset all = conn->query(QStringLiteral("SELECT OrderNo, StoreNo FROM CKWholeCheck ORDER BY OrderNo"));
    // The oldest count is taken when variant / 2 leaves 3 on division by 4, as for variants 6 and
    // 7, so one entry in four can meet a count that is approved already.
    const bool oldest = (variant / 2) % 4 == 3;
    // With no open count the newest of all is used, so the entry still has a count to name.
    const Dataset &w = oldest || open.isEmpty() ? all : open;
    if (w.isEmpty())
        throw UserError(QStringLiteral("no count"));
    const int row = oldest ? 0 : w.rowCount() - 1;
    const QString store = w.value(row, QStringLiteral("StoreNo")).toString();
    Document d(user(), countEntryKind());
    d.newDocument();
    Dataset &h = d.header();
    h.setValue(0, QStringLiteral("WholeOrderNo"), w.value(row, QStringLiteral("OrderNo")));
    h.setValue(0, QStringLiteral("StoreNo"), store);
    // One less, one more or as booked. It is added to the first cell of the whole entry only, so
    // that at most one cell differs.
    const double delta = variant % 3 == 1 ? -1 : variant % 3 == 2 ? 1 : 0;
    const Dataset cells = conn->query(QStringLiteral("SELECT GoodsNo, ColorNo, SizeNo, Quantity FROM CKCurrStoreCS WHERE StoreNo=? "
                                                     "AND COALESCE(Quantity,0)<>0 ORDER BY GoodsNo, ColorNo, SizeNo"),
                                      Params{store});
    Dataset &l = d.lines();
    Dataset &cs = d.colorSize();
    int serial = 0;
    bool first = true;
    // The loop has no step of its own: the inner loop moves r to the next goods. That needs the
    // rows sorted by goods, as the query does, or a goods would get more than one line.
    for (int r = 0; r < cells.rowCount();) {
        const QString goods = cells.value(r, QStringLiteral("GoodsNo")).toString();
        ++serial;
        double q = 0;
        for (; r < cells.rowCount() && cells.value(r, QStringLiteral("GoodsNo")).toString() == goods; ++r) {
            // Kept from going below 0, as negative stock may be on the books in runs that allow
            // it.
            const double counted = std::max(0.0, cells.value(r, QStringLiteral("Quantity")).toDouble() + (first ? delta : 0));
            first = false;
            cs.append();
            cs.setValue(QStringLiteral("SerialNo"), serial);
            cs.setValue(QStringLiteral("ColorNo"), cells.value(r, QStringLiteral("ColorNo")));
            cs.setValue(QStringLiteral("SizeNo"), cells.value(r, QStringLiteral("SizeNo")));
            cs.setValue(QStringLiteral("Quantity"), counted);
            cs.post();
            q += counted;
        }
        const double c = cost(goods);
        // The line is added after its cells, once their sum is known; the serial, counted up at
        // the start of the goods, ties them together.
        appendValuedLine(l, serial, goods, q, c, c);
    }
    d.save();
}

// The variant's parts are how much (variant / 2 % 3), the store (variant / 12 % 2) and, for a
// processing order, whether it comes from a plan (variant % 2). Sources are picked by position and
// have to exist, else the step counts as refused.
void RandomActions::productionDocument(K k, int pick, int variant)
{
    const int how = (variant / 2) % 3;  // whole, half, one more on each line
    // Halves are cut down to whole pieces: 5 gives 2 as a half and 6 as one more.
    auto scaled = [how](double q) { return how == 1 ? std::floor(q / 2) : how == 2 ? q + 1 : q; };
    const QDateTime begin(QDate(2026, 12, 1), QTime(0, 0)), end(QDate(2026, 12, 20), QTime(0, 0));
    Document d(user(), *kindOf(k));
    d.newDocument();
    Dataset &h = d.header();
    const QString store = (variant / 12) % 2 ? QStringLiteral("S2") : QStringLiteral("S1");
    set(h, "DepartmentNo", QStringLiteral("D1"));
    set(h, "StoreNo", store);
    Dataset &l = d.lines();
    switch (k) {
    case K::MasterPlan:
        h.setValue(0, QStringLiteral("GoodsNo"), QStringLiteral("P1"));
        // Plans of 4, 6 or 8 pieces.
        h.setValue(0, QStringLiteral("Quantity"), 4.0 + 2 * (variant % 3));
        h.setValue(0, QStringLiteral("FinishDate"), end);
        break;
    case K::ManuOrder: {
        // Cut from a plan (odd variants: what the plan still has, half of it or one more), or
        // made by itself; its materials by the bill of materials.
        double qty = 2.0 + variant % 3;
        if (variant % 2) {
            const QString plan = picked(K::MasterPlan, pick);
            const PlanProposal p = ProposeFromPlan(*conn, plan);
            h.setValue(0, QStringLiteral("MPlanOrderNo"), plan);
            // Replaces the quantity drawn above by what the plan proposes, scaled, so the order
            // may also ask for one more than the plan has.
            qty = scaled(p.quantity);
        }
        h.setValue(0, QStringLiteral("GoodsNo"), QStringLiteral("P1"));
        h.setValue(0, QStringLiteral("Quantity"), qty);
        h.setValue(0, QStringLiteral("BeginDate"), begin);
        h.setValue(0, QStringLiteral("EndDate"), end);
        const Dataset bom = BomComponents(*conn, QStringLiteral("P1"));
        for (int r = 0; r < bom.rowCount(); ++r) {
            // The bill is for one piece: an order of 4 needs 8 of M1 and 12 of G2.
            const double q = bom.value(r, QStringLiteral("Quantity")).toDouble() * qty;
            const double c = bom.value(r, QStringLiteral("CostPrice")).toDouble();
            appendValuedLine(l, r + 1, bom.value(r, QStringLiteral("GoodsNo")).toString(), q, c, c);
        }
        break;
    }
    case K::TakeMaterial:
    case K::ReturnMaterial: {
        // The processing order's lines: what is still to take, or what was taken, scaled.
        const QString order = picked(K::ManuOrder, pick);
        if (order.isEmpty())
            throw UserError(QStringLiteral("no processing order"));
        // The last argument chooses between what is still to be taken and, for a return, what was
        // taken.
        const Dataset m = ManuOrderMaterialLines(*conn, order, k == K::ReturnMaterial);
        for (int r = 0; r < m.rowCount(); ++r) {
            const double q = scaled(m.value(r, QStringLiteral("Quantity")).toDouble());
            const double c = m.value(r, QStringLiteral("CostPrice")).toDouble();
            appendValuedLine(l, r + 1, m.value(r, QStringLiteral("GoodsNo")).toString(), q, c, c);
            if (l.hasField(QStringLiteral("OrderSerialNo")))
                l.setValue(r, QStringLiteral("OrderSerialNo"), m.value(r, QStringLiteral("SerialNo")));
            // The line names the order it belongs to, so that taken material can be counted
            // against it. r is also the row number here, because the lines start out empty.
            l.setValue(r, QStringLiteral("RelatedOrderNo"), order);
        }
        break;
    }
    case K::InStore: {
        // What the processing order still has to bring in, scaled (more than ordered is allowed).
        const QString order = picked(K::ManuOrder, pick);
        if (order.isEmpty())
            throw UserError(QStringLiteral("no processing order"));
        // Ordered less brought in already. An order that is complete gives 0, which is raised to 1
        // before scaling so that a receipt beyond the order can be tried too.
        const double open = num(QStringLiteral("SELECT COALESCE(Quantity,0)-COALESCE(InStoreQty,0) FROM SCManuOrder WHERE OrderNo=?"), Params{order});
        // 60 is the cost that buildSet stores for P1.
        appendValuedLine(l, 1, QStringLiteral("P1"), scaled(std::max(1.0, open)), 60, 60);
        l.setValue(0, QStringLiteral("RelatedOrderNo"), order);
        break;
    }
    default:
        break;
    }
    d.save();
}

void RandomActions::webShopDocument(K k, int pick, int variant)
{
    // Two deliveries in three come by way of the shop's download; this one is typed in like any
    // other document and has no web order behind it.
    if (k == K::WebDelivery && variant % 3 == 2) {
        // A delivery entered by hand: it moves nothing.
        Document d(user(), webShopDeliveryKind());
        d.newDocument();
        Dataset &h = d.header();
        h.setValue(0, QStringLiteral("ClientNo"), QStringLiteral("CL1"));
        h.setValue(0, QStringLiteral("StoreNo"), QStringLiteral("S1"));
        Dataset &l = d.lines();
        l.append();
        l.setValue(QStringLiteral("SerialNo"), 1);
        l.setValue(QStringLiteral("GoodsNo"), QStringLiteral("G2"));
        l.setValue(QStringLiteral("Quantity"), 1.0);
        set(l, "Price", 30.0);
        set(l, "SaleAmount", 30.0);
        set(l, "Amount", 30.0);
        set(l, "CKPrice", cost(QStringLiteral("G2")));
        set(l, "CKAmount", cost(QStringLiteral("G2")));
        l.post();
        addDrawnCells(d.colorSize(), 1, {{"001/001", 1}});
        d.save();
        return;
    }
    // What the shop sent, into the download's work table, taken over by the account set's
    // procedures in one transaction, as the order download does.
    struct Row {
        QString goodsCode, color, size;
        double quantity, price;
    };
    QList<Row> rows;
    // The member numbers that buildSet gives CL1 and CL2, by which the download finds the client.
    const int member = (variant / 24) % 2 ? 8 : 7;
    QString orderSn;
    if (k == K::WebOrder) {
        // One to three pieces of goods without colours and sizes; odd variants add two pieces of a
        // cell, named by colour and size name as the shop does.
        rows << Row{QStringLiteral("A002"), QString(), QString(), 1.0 + variant % 3, 30};
        if (variant % 2)
            rows << Row{QStringLiteral("A001"), (variant / 4) % 2 ? u("蓝") : u("红"), (variant / 4) % 2 ? QStringLiteral("M") : QStringLiteral("S"), 2, 25};
    } else {
        // The shop's delivery of an order taken over: all of it, or one piece of each line.
        orderSn = picked(K::WebOrder, pick);
        if (orderSn.isEmpty())
            throw UserError(QStringLiteral("no web-shop order"));
        // The joins leave colour and size names empty for the generic cell 001, so that goods
        // without cells come back as the order's rows had them.
        const Dataset lines = conn->query(QStringLiteral("SELECT g.GoodsCode, c.ColorName, s.SizeName, cs.Quantity, d.Price FROM B2COrderDetail d "
                                                         "JOIN JBGoods g ON g.GoodsNo=d.GoodsNo JOIN B2COrderDetailCS cs ON cs.OrderNo=d.OrderNo "
                                                         "AND cs.SerialNo=d.SerialNo LEFT JOIN JBColor c ON c.ColorNo=cs.ColorNo AND cs.ColorNo<>'001' "
                                                         "LEFT JOIN JBSize s ON s.SizeNo=cs.SizeNo AND cs.SizeNo<>'001' WHERE d.OrderNo=? ORDER BY d.SerialNo"),
                                          Params{orderSn});
        for (int r = 0; r < lines.rowCount(); ++r)
            rows << Row{lines.value(r, QStringLiteral("GoodsCode")).toString(), lines.value(r, QStringLiteral("ColorName")).toString(), lines.value(r, QStringLiteral("SizeName")).toString(),
                        (variant / 2) % 2 ? 1.0 : lines.value(r, QStringLiteral("Quantity")).toDouble(), lines.value(r, QStringLiteral("Price")).toDouble()};
    }
    const bool order = k == K::WebOrder;
    const QString idColumn = order ? QStringLiteral("B2COrderId") : QStringLiteral("B2CDeliveryid");
    // One past the highest id stored, starting at 101 for orders and 501 for deliveries. This
    // gives WS101 and FH501, and no number is used twice while its document is stored.
    const int id = int(num(QStringLiteral("SELECT COALESCE(MAX(%1),%2) FROM %3").arg(idColumn, order ? QStringLiteral("100") : QStringLiteral("500"),
                                                                                         kindOf(k)->headerTable))) + 1;
    const QString number = (order ? QStringLiteral("WS") : QStringLiteral("FH")) + QString::number(id);
    double total = 0;
    for (const Row &r : rows)
        total += r.quantity * r.price;
    // The work table is made ready before the transaction begins, so that it remains when the
    // takeover fails.
    db::ensureWebShopWorkTables(*conn);
    Transaction t(*conn);
    // Cleared first, so that rows of an earlier takeover do not stand beside these.
    conn->exec(QStringLiteral("DELETE FROM B2CTempOrder"));
    int serial = 0;
    // A fixed time, so that a replay stores the same rows.
    const QDateTime now = QDateTime(QDate(2026, 12, 10), QTime(10, 0));
    for (const Row &r : rows) {
        ++serial;
        // Both kinds share the work table but fill different columns: an order gives ordered
        // quantities, prices and payment, a delivery gives sent quantities and the number of its
        // order.
        if (order)
            conn->exec(QStringLiteral("INSERT INTO B2CTempOrder (ORderNo, SerialNo, ClientNo, order_status, pay_status, consignee, shipping_fee, "
                                      "money_paid, add_time, pay_time, goods_sn, goods_id, order_id, goods_number, goods_price, ColorName, SizeName) "
                                      "VALUES (?,?,?,1,2,?,0,?,?,?,?,?,?,?,?,?,?)"),
                       Params{number, serial, member, u("刘一"), total, now, now, r.goodsCode, serial, id, r.quantity, r.price, r.color, r.size});
        else
            conn->exec(QStringLiteral("INSERT INTO B2CTempOrder (ORderNo, SerialNo, ClientNo, consignee, add_time, goods_sn, goods_id, order_id, "
                                      "send_number, order_sn, invoice_no, shipping_fee, shipping_name, action_user, ColorName, SizeName) "
                                      "VALUES (?,?,?,?,?,?,?,?,?,?,'SF1',0,?,'admin',?,?)"),
                       Params{number, serial, member, u("刘一"), now, r.goodsCode, serial, id, r.quantity, orderSn, u("顺丰"), r.color, r.size});
    }
    conn->exec(order ? QStringLiteral("Exec P_B2CDownOrder") : QStringLiteral("Exec P_B2CDownCKXS"));
    // Rows and procedure are committed together; when the procedure raises an error, nothing of
    // the download remains.
    t.commit();
}

// Even variants take over an order and odd ones a return. Then follow the quantity (variant / 2 %
// 3), money at approval (variant / 6 % 2) and its account. Variant 15 takes a third of a return
// without money.
void RandomActions::takeOver(K k, int pick, int variant)
{
    const bool fromReturn = variant % 2;
    const int how = (variant / 2) % 3;
    const bool money = (variant / 6) % 2;
    const K source = k == K::Receipt ? (fromReturn ? K::PurchaseReturn : K::PurchaseOrder) : (fromReturn ? K::SalesReturn : K::SalesOrder);
    const QString no = picked(source, pick);
    Document d(user(), *kindOf(k));
    d.newDocument();
    const bool filled = k == K::Receipt ? (fromReturn ? FillFromReturnOrder(d, no) : FillFromSourceOrder(d, no))
                                        : (fromReturn ? FillDeliveryFromReturn(d, no) : FillDeliveryFromOrder(d, no));
    // Also reached when nothing was there to pick, as the number is then empty.
    if (!filled)
        throw UserError(QStringLiteral("no source ") + no);
    d.header().setValue(0, QStringLiteral("InOutTypeNo"), fromReturn ? 2 : 1);
    // Must come before the settlement, which reads the amounts this leaves on the lines.
    scaleTakeOver(d, how);
    if (money)
        settleWithMoney(d, (variant / 12) % 2 ? QStringLiteral("AC2") : QStringLiteral("AC1"));
    d.save();
}

void RandomActions::returnOf(K k, int pick, int variant)
{
    // A return goes back to an order of the same side, whether or not anything of it was
    // delivered; the filling below decides if there is something to return.
    const QString order = picked(k == K::PurchaseReturn ? K::PurchaseOrder : K::SalesOrder, pick);
    const int mode = variant % 4;
    Document d(user(), *kindOf(k));
    d.newDocument();
    if (FillReturnFromOrder(d, order) != ReturnTakeOver::Filled)
        throw UserError(QStringLiteral("nothing to return of ") + order);
    Dataset &h = d.header();
    h.setValue(0, QStringLiteral("SettleTypeFlag"), mode);
    h.setValue(0, QStringLiteral("PreAmount"), mode == 2 ? 20.0 : 0.0);
    // An account the order brought along is kept; AC1 only fills an empty one.
    if (h.value(0, QStringLiteral("RePayType")).toString().isEmpty())
        h.setValue(0, QStringLiteral("RePayType"), QStringLiteral("AC1"));
    scaleTakeOver(d, (variant / 4) % 3);
    d.save();
}

// Settles all open documents of a partner in one payment or receipt. The variant gives the account
// (% 2), the partner (/ 2 % 2), the way of paying (/ 4 % 3), parts (/ 12 % 2) and, from 48 on,
// something the picker would not offer.
void RandomActions::collate(K k, int variant)
{
    const bool sale = k == K::CustomerReceipt;
    const QString partner = (variant / 2) % 2 ? (sale ? QStringLiteral("CL2") : QStringLiteral("SP2")) : (sale ? QStringLiteral("CL1") : QStringLiteral("SP1"));
    const QString other = (variant / 2) % 2 ? (sale ? QStringLiteral("CL1") : QStringLiteral("SP1")) : (sale ? QStringLiteral("CL2") : QStringLiteral("SP2"));
    const QString field = sale ? QStringLiteral("ClientNo") : QStringLiteral("SupplierNo");
    // The documents as the payment's picker lists them, on a condition of the listed rows.
    const QString sql = conn->scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"),
                                     Params{sale ? QStringLiteral("SQLSelectReciveDetail") : QStringLiteral("SQLSelectPayDetail")})
                            .toString();
    // The stored query has a gap for its condition; the partner is appended to it as a bound
    // value. Using the application's own query keeps the columns and the open amounts the same as
    // in the window.
    auto listed = [&](const QString &condition, const QString &who) {
        return conn->query(QString(sql).replace(QStringLiteral("%s"), condition + QStringLiteral(" AND ") + field + QStringLiteral("=? ")), Params{who});
    };
    const QString openOnes = UnsettledCondition();
    Dataset open = listed(openOnes, partner);
    // Some payments name what the picker would not offer: another partner's open document, a
    // reversed document or its red copy, or more than a document has open.
    const int offPicker = (variant / 48) % 2 ? 1 + (variant / 12) % 3 : 0;
    double beyond = 0;
    if (offPicker == 1)
        open = listed(openOnes, other);
    else if (offPicker == 2)
        open = listed(QStringLiteral(" (COALESCE(RedFlag,0)=1 OR COALESCE(HasRed,0)=1)"), partner);
    else if (offPicker == 3)
        beyond = 10;
    Document d(user(), *kindOf(k));
    d.newDocument();
    Dataset &h = d.header();
    h.setValue(0, field, partner);
    h.setValue(0, QStringLiteral("RePayType"), variant % 2 ? QStringLiteral("AC2") : QStringLiteral("AC1"));
    // 应付款 (收款) from the account, or from the advance.
    h.setValue(0, QStringLiteral("PayType"), (variant / 4) % 3 == 2 ? 3 : 1);
    // Not combined with the cases above, so that a refusal there has one reason.
    const bool half = (variant / 12) % 2 && !offPicker;
    // Paid from the account, a part may be written off.
    const bool writeOff = (variant / 4) % 3 == 1;
    double total = 0;
    Dataset &l = d.lines();
    for (int r = 0; r < open.rowCount(); ++r) {
        const double need = open.value(r, QStringLiteral("NeedPayAmount")).toDouble();
        const double real = open.value(r, QStringLiteral("RealPayAmount")).toDouble();
        // In parts with cents: a third of what is open, so the payments after it pay the rest.
        const double amount = (half ? std::round((need - real) * 100 / 3) / 100 : need - real) + (r == 0 ? beyond : 0);
        // One unit is written off, with the sign of the amount, and only from 2 upwards so that
        // money is left to pay. An amount of 100 is settled by 99 paid and 1 adjusted.
        const double adjust = writeOff && std::abs(amount) >= 2 ? (amount > 0 ? 1.0 : -1.0) : 0.0;
        l.append();
        l.setValue(QStringLiteral("SerialNo"), r + 1);
        l.setValue(QStringLiteral("PayOrderNo"), open.value(r, QStringLiteral("PDOrderNo")));
        l.setValue(QStringLiteral("TableType"), open.value(r, QStringLiteral("TableType")));
        set(l, "CollateType", open.value(r, QStringLiteral("CollateType")));
        set(l, "NeedPayAmount", need);
        set(l, "RealPayAmount", real);
        l.setValue(QStringLiteral("NowCollated"), amount - adjust);
        l.setValue(QStringLiteral("Adjust"), adjust);
        l.setValue(QStringLiteral("Amount"), amount);
        l.post();
        total += amount;
    }
    // The header carries the sum of the line amounts, written-off parts included.
    h.setValue(0, QStringLiteral("Amount"), total);
    d.save();
}

void RandomActions::edit(K k, int pick, int variant)
{
    const QString no = picked(k, pick);
    Document d(user(), *kindOf(k));
    if (!d.load(no))
        throw UserError(QStringLiteral("nothing stored"));
    d.beginEdit();
    Dataset &lines = d.lines();
    // Money documents and kinds without quantities are saved again unchanged, which still goes
    // through the engine's edit path.
    if (lines.isEmpty() || !lines.hasField(QStringLiteral("Quantity"))) {
        d.save();
        return;
    }
    // A tenth or a whole piece more or less, typed into the first cell.
    const double step = (variant % 2 ? 1 : -1) * (variant % 4 < 2 ? 1 : 0.1);
    const int serial = lines.value(0, QStringLiteral("SerialNo")).toInt();
    Dataset &cs = d.colorSize();
    double q = lines.value(0, QStringLiteral("Quantity")).toDouble();
    // Only the first cell of the first line moves, and the line below moves by the same step, so
    // that the line remains the sum of its cells.
    for (int c = 0; c < cs.rowCount(); ++c) {
        if (cs.value(c, QStringLiteral("SerialNo")).toInt() != serial)
            continue;
        cs.setValue(c, QStringLiteral("Quantity"), services::RoundQuantity(cs.value(c, QStringLiteral("Quantity")).toDouble() + step));
        break;
    }
    setQuantity(lines, 0, services::RoundQuantity(q + step));
    d.save();
}

// Carries out one action and returns normally only when it was accepted; refusals come out as
// UserError or DbError. The special kinds are sorted out first, and what remains is a stored
// document that is loaded and acted on.
void RandomActions::act(const Action &a)
{
    // Set before anything else, as user() reads it for each session opened below.
    m_who = a.who;
    switch (a.verb) {
    case V::New:
        if (a.kind == K::Card)
            issueCard(a.variant);
        else if (a.kind == K::TopUp)
            topUp(a.pick, a.variant);
        else if (a.kind == K::TillSale)
            tillSale(a.pick, a.variant);
        else if (a.kind == K::CountEntry)
            countEntry(a.variant);
        else if (a.kind >= K::MasterPlan && a.kind <= K::InStore)
            productionDocument(a.kind, a.pick, a.variant);
        else if (a.kind == K::WebOrder || a.kind == K::WebDelivery)
            webShopDocument(a.kind, a.pick, a.variant);
        else
            newDocument(a.kind, a.variant);
        return;
    case V::Edit:
        if (a.kind == K::TopUp)
            moveTopUp(a.pick);
        else
            edit(a.kind, a.pick, a.variant);
        return;
    case V::TakeOver:
        takeOver(a.kind, a.pick, a.variant);
        return;
    case V::ReturnOf:
        if (a.kind == K::TillSale)
            tillReturn(a.pick, a.variant);
        else
            returnOf(a.kind, a.pick, a.variant);
        return;
    case V::Finish: {
        const QString no = picked(K::ManuOrder, a.pick);
        if (no.isEmpty())
            throw UserError(QStringLiteral("nothing stored"));
        FinishManuOrder(user(), no);
        return;
    }
    case V::Collate:
        collate(a.kind, a.variant);
        return;
    case V::DayClose:
        dayClose();
        return;
    default:
        break;
    }
    if (a.kind == K::TopUp && a.verb == V::Delete) {
        deleteTopUp(a.pick);
        return;
    }
    // Cards and till sales have no document to load, so a verb that needs one is refused here
    // before the description is used.
    if (!kindOf(a.kind))
        throw UserError(QStringLiteral("no document"));
    const QString no = picked(a.kind, a.pick);
    Document d(user(), *kindOf(a.kind));
    if (no.isEmpty() || !d.load(no))
        throw UserError(QStringLiteral("nothing stored"));
    // Set before the action and read by it; odd variants turn it on.
    d.setActionOption(kFullCountOption, a.variant % 2 == 1);
    switch (a.verb) {
    case V::Approve:
        d.approve();
        break;
    case V::Unapprove:
        d.unapprove();
        break;
    case V::Red:
        d.redReverse();
        break;
    case V::Delete:
        d.remove();
        break;
    default:
        break;
    }
}

// Returns the first failure with its step, or nothing when all steps held. Each step runs in the
// same order: snapshot, state before, action, then the checks for a refusal or for an accepted
// action. A refusal is a regular result and not a failure, as long as it has a message and changed
// nothing.
std::optional<Failure> RandomActions::play(const std::vector<Action> &actions, QStringList *trace)
{
    // The number counters move with a refused save (its number is drawn before the transaction).
    const QStringList ignored{QStringLiteral("JBBill")};
    // Positions from an earlier list would name records of a set that is gone. What buildSet
    // stored is noted right after, as the oldest.
    m_made.clear();
    noteMade();
    for (int i = 0; i < int(actions.size()); ++i) {
        const Action &a = actions[size_t(i)];
        // An offline till works on what it downloaded last (its own step, before the sale).
        if (a.verb == V::New && a.kind == K::TillSale && (a.variant / 24) % 2 == 0)
            pos::Downloader(pos::DMFM().conServer, pos::DMFM().conClient).DownloadBaseData(pos::DownloadMode::Whole, false);
        // Taken after the till's download above, which may write to the local file and is not part
        // of the action.
        const test::DatabaseSnapshot before(*conn, ignored);
        const Before was = beforeAction(a);
        // The till's local file holds its sales and cards between uploads (its sale counter moves
        // as a sale starts, before the sale is refused or kept).
        Connection &local = pos::DMFM().conClient;
        // Only when the local file is open; without it the comparison further down is skipped.
        const std::optional<test::DatabaseSnapshot> localBefore =
            local.isOpen() ? std::optional(test::DatabaseSnapshot(local, {QStringLiteral("QTBill")})) : std::nullopt;
        QString refusal;
        bool refused = false;
        try {
            act(a);
        } catch (const DbError &e) {
            // A database error counts as a refusal only when the engine raised it as one or it has
            // no detail. One with a detail from the database is a failure, even if the transaction
            // undid everything.
            refused = true;
            refusal = e.text();
            if (e.kind() != DbError::Kind::Refused && !e.detail().isEmpty())
                return Failure{i, code(a) + " failed in the database: " + e.text().toStdString() + " | " + e.detail().toStdString()};
        } catch (const UserError &e) {
            refused = true;
            refusal = e.text();
        } catch (const std::exception &e) {
            return Failure{i, code(a) + " threw " + e.what()};
        }
        if (trace)
            *trace << QString::fromStdString(code(a)) + (refused ? QStringLiteral(" refused: ") + refusal : QString());
        // Only counted while runSeed plays the drawn list, so the replays of shrink do not swell
        // the figures.
        if (m_counting)
            tally.add(a, !refused);
        if (refused) {
            if (refusal.trimmed().isEmpty())
                return Failure{i, code(a) + " refused without a message"};
            // Compares the whole account set with the snapshot, because a refusal halfway must not
            // leave a part of its work behind.
            const ::testing::AssertionResult same = test::sameRows(before, *conn);
            if (!same)
                return Failure{i, code(a) + " refused (" + refusal.toStdString() + ") but changed rows: " + same.message()};
            if (localBefore) {
                const ::testing::AssertionResult sameLocal = test::sameRows(*localBefore, local);
                if (!sameLocal)
                    return Failure{i, code(a) + " refused (" + refusal.toStdString() + ") but changed the till's local file: " + sameLocal.message()};
            }
            // Nothing changed, so the checks for accepted actions have nothing to look at.
            continue;
        }
        // Notes the new records at once, so that a step making several kinds leaves them in order
        // before the next one picks.
        noteMade();
        if (const std::string broken = brokenPromise(a, was); !broken.empty())
            return Failure{i, code(a) + " was accepted, but " + broken};
        // Checked after each accepted step and not at the end, so that the step reported is the
        // one that broke the balance.
        const std::vector<QString> faults = test::booksBalanceFaults(*conn);
        if (!faults.empty()) {
            QStringList text;
            for (const QString &f : faults)
                text << f;
            return Failure{i, code(a) + " unbalanced the books: " + text.join(QStringLiteral("; ")).toStdString()};
        }
    }
    return std::nullopt;
}

// For lists written out in a test, such as the ones runSeed prints; a failure also shows the steps
// that led to it, with their refusals.
void RandomActions::expectPlays(const std::vector<Action> &actions)
{
    QStringList trace;
    if (const std::optional<Failure> f = play(actions, &trace))
        ADD_FAILURE() << "step " << f->step << ": " << f->what << "\n" << trace.join(QLatin1Char('\n')).toStdString();
}

namespace {

// The kinds that carry an amount and no goods. draw leaves them out of random edits, and
// movesNothing judges them by their header amount.
bool moneyOnly(K k)
{
    switch (k) {
    case K::SupplierPayment: case K::CustomerReceipt: case K::PurchaseExpense: case K::SalesExpense: case K::OtherExpense:
    case K::OtherIncome: case K::Bank:
        return true;
    default:
        return false;
    }
}

bool isDocument(K k)
{
    // Relies on the enum having cards, top-ups and till sales after all document kinds.
    return int(k) < int(K::Card);
}

// One group of actions played one after the other (a tour's step; a count's day close, entry and
// approval are one).
using Group = std::vector<Action>;

// The tour of a kind: a document of it from its making, with what it needs made first. A full
// life is approved, un-approved, edited, approved again and reversed (a processing order
// finished); the other is edited, approved, un-approved and deleted. variant: the making's.
std::vector<Group> tour(K k, bool full, int variant)
{
    // Each entry is a group that draw puts out without anything in between; between groups random
    // actions may come.
    std::vector<Group> out;
    // Pick 0 means the newest record, so a tour acts on what it made last. This holds only while
    // no other action makes a record of that kind, which is what touched is for.
    auto one = [&](V v, K kind, int var = 0) { out.push_back({Action{v, kind, 0, var}}); };
    Action make{V::New, k, 0, variant};
    switch (k) {
    case K::PurchaseOrder:
    case K::SalesOrder:
        // Of mode 0: approval makes nothing that would hold the order.
        make.variant = variant / 4 * 4;
        break;
    case K::Receipt:
    // Drops mode 2 and 3 but keeps the rest of the variant: 55 becomes 53, which is mode 1 with
    // the same lines and store.
    case K::Delivery:
        // Without money at approval, which would make a payment holding the document.
        make.variant = variant / 4 * 4 + variant % 2;
        if (full) {
            // Taken over whole from an approved order of mode 0 (no money at approval).
            const K order = k == K::Receipt ? K::PurchaseOrder : K::SalesOrder;
            // Multiples of 4 are mode 0 with a different line set each: 0, 4 and 8.
            one(V::New, order, 4 * (variant % 3));
            one(V::Approve, order);
            make = {V::TakeOver, k, 0, 6 * (variant % 2)};
        }
        break;
    case K::PurchaseReturn:
    case K::SalesReturn:
        make.variant = variant / 4 * 4;
        if (full) {
            // A return of an order of mode 1, whose approval made its receipt or delivery.
            const K order = k == K::PurchaseReturn ? K::PurchaseOrder : K::SalesOrder;
            one(V::New, order, 1);
            one(V::Approve, order);
            // Variant 0 returns the whole order in mode 0, variant 5 a third of it in mode 1.
            make = {V::ReturnOf, k, 0, 4 * (variant % 2) + (variant % 2 ? 1 : 0)};
        }
        break;
    case K::SupplierPayment:
    case K::CustomerReceipt:
        // Paid in advance or straight (not the balance to the advance, which may leave it owing).
        make.variant = variant % 48;
        if (full) {
            // Settling an approved receipt or delivery of the first partner.
            const K stock = k == K::SupplierPayment ? K::Receipt : K::Delivery;
            one(V::New, stock, 0);
            one(V::Approve, stock);
            // Both variants settle for the first partner from AC1; 4 also writes a part off.
            make = {V::Collate, k, 0, 4 * (variant % 2)};
        }
        break;
    case K::TakeMaterial:
    case K::InStore:
        one(V::New, K::ManuOrder, 0);
        one(V::Approve, K::ManuOrder);
        // Whole (a take from S1, where the cloth is).
        make.variant = k == K::TakeMaterial ? 0 : variant - variant / 2 % 3 * 2;
        // For goods brought in, the term taken away removes the part that halves or adds one and
        // leaves the store: 11 becomes 7, and 7 / 2 % 3 is 0, which is whole.
        break;
    case K::ReturnMaterial:
        one(V::New, K::ManuOrder, 0);
        one(V::Approve, K::ManuOrder);
        one(V::New, K::TakeMaterial, 0);
        one(V::Approve, K::TakeMaterial);
        make.variant = 2;  // half of what was taken
        break;
    case K::ManuOrder:
        if (full) {
            one(V::New, K::MasterPlan, 0);
            one(V::Approve, K::MasterPlan);
        }
        // Variant 1 is odd and so cut from the plan, for the whole of it; even numbers make the
        // order by itself.
        make.variant = full ? 1 : variant / 2 * 2;  // cut from the plan, or by itself
        break;
    case K::WebDelivery:
        one(V::New, K::WebOrder, variant);
        one(V::Approve, K::WebOrder);
        // Rounding down to a multiple of 3 gives a downloaded delivery, and adding 2 the one
        // entered by hand.
        make.variant = variant / 3 * 3 + (full ? 0 : 2);  // downloaded, or entered by hand
        break;
    case K::WholeCheck: {
        // The day closed, the count made, its entry entered and approved, the count approved.
        Group count{{V::DayClose, K::TillSale}, {V::New, K::WholeCheck, 0, variant}, {V::New, K::CountEntry, 0, variant % 3}};
        if (full) {
            count.push_back({V::Approve, K::CountEntry});
            count.push_back({V::Approve, K::WholeCheck});
            out.push_back(count);
            one(V::Unapprove, K::WholeCheck);
            one(V::Edit, K::WholeCheck, variant);
            // The day is closed once more, as random till sales may have come since the count was
            // made.
            out.push_back({{V::DayClose, K::TillSale}, {V::Approve, K::WholeCheck}});
        } else {
            out.push_back(count);
            one(V::Edit, K::WholeCheck, variant);
            one(V::Delete, K::WholeCheck);
        }
        return out;
    }
    case K::CountEntry:
        // An entry needs a count that is open, so one is made right before it.
        out.push_back({{V::DayClose, K::TillSale}, {V::New, K::WholeCheck, 0, variant}});
        make.variant = variant % 3;
        break;
    case K::Card:
        // A card is only issued; none of the other verbs apply to it.
        one(V::New, K::Card, variant);
        return out;
    case K::TopUp:
        one(V::New, K::TopUp, variant);
        one(V::Edit, K::TopUp);
        one(V::Delete, K::TopUp);
        return out;
    case K::TillSale:
        // A colour x size sale by card, taken back at the till, and the day closed.
        one(V::New, K::TillSale, full ? 12 + 1 + variant % 2 * 24 : variant % 12);
        if (full)
            one(V::ReturnOf, K::TillSale, variant);
        one(V::DayClose, K::TillSale);
        return out;
    default:
        break;
    }
    out.push_back({make});
    if (k == K::CostAdjustment && full) {
        // Approved after a receipt has moved the cost its lines were entered at.
        one(V::New, K::Receipt, 0);
        one(V::Approve, K::Receipt);
    }
    std::vector<V> life = full ? std::vector<V>{V::Approve, V::Unapprove, V::Edit, V::Approve} : std::vector<V>{V::Edit, V::Approve, V::Unapprove, V::Delete};
    // A reversal comes last, as a reversed document is not meant to be un-approved or edited any
    // more, and only for kinds whose description allows it.
    if (full && kindOf(k)->canRed)
        life.push_back(V::Red);
    // Edited one less, so that a take-over stays within its source.
    for (V v : life)
        one(v, k, 0);
    if (k == K::ManuOrder && full)
        one(V::Finish, k);
    if ((k == K::SupplierPayment || k == K::CustomerReceipt) && full) {
        // What the picker would not offer, each of a new document of the first partner: more
        // than it has open, it on a payment of the second partner.
        const K stock = k == K::SupplierPayment ? K::Receipt : K::Delivery;
        // Read by collate, 60 is the first partner with 10 more than is open, and 74 is the second
        // partner with the documents of the first. A new stock document is made for each, so that
        // there is something open to name.
        for (int offPicker : {60, 74}) {
            one(V::New, stock, 0);
            one(V::Approve, stock);
            one(V::Collate, k, offPicker);
            one(V::Approve, k);
        }
    }
    // The count the entry belongs to is approved as well, so that the entry is seen to reach the
    // stock.
    if (k == K::CountEntry && full)
        out.push_back({{V::DayClose, K::TillSale}, {V::Approve, K::WholeCheck}});
    return out;
}

// The kinds whose documents a tour of k names by position: random actions leave them alone
// while it goes on.
std::set<K> touched(const std::vector<Group> &groups)
{
    // Also holds kinds the tour never acts on: an order approved at random could make a receipt
    // newer than the tour's own, and the tour's next step would then act on the wrong one.
    std::set<K> out;
    for (const Group &g : groups)
        for (const Action &a : g) {
            out.insert(a.kind);
            // Documents that approvals of others generate.
            switch (a.kind) {
            case K::Receipt: out.insert({K::PurchaseOrder, K::PurchaseReturn}); break;
            case K::Delivery: out.insert({K::SalesOrder, K::SalesReturn}); break;
            case K::SupplierPayment: out.insert({K::PurchaseOrder, K::PurchaseReturn, K::Receipt, K::PurchaseExpense}); break;
            case K::CustomerReceipt: out.insert({K::SalesOrder, K::SalesReturn, K::Delivery, K::SalesExpense}); break;
            default: break;
            }
        }
    return out;
}

// The tours of one seed: every kind has its turn at two seeds of each sixteen, a full life the
// first time.
std::vector<std::vector<Group>> tours(unsigned seed, std::mt19937 &rng)
{
    std::vector<std::vector<Group>> out;
    // Eight seeds in a row cover each kind once: seed 1 takes the kinds 7, 15, 23 and 31. Seeds 1
    // to 8 give full lives, 9 to 16 the short ones.
    for (int k = 0; k <= int(K::TillSale); ++k)
        if ((unsigned(k) + seed) % 8 == 0)
            out.push_back(tour(K(k), (seed - 1) / 8 % 2 == 0, int(rng() % 96)));
    return out;
}

} // namespace

int Tally::accepted(K k, V v) const
{
    // Entry 0 of a count is accepted and entry 1 refused, the order in which the table prints
    // them. A pair that was never played gives 0.
    const auto it = counts.find({int(k), int(v)});
    return it == counts.end() ? 0 : it->second[0];
}

std::string Tally::table() const
{
    std::ostringstream out;
    out << "kind x verb: accepted/refused\n";
    int kind = -1;
    // Relies on the counts being sorted by kind first, so that each kind gets one line in the
    // table.
    for (const auto &[key, n] : counts) {
        if (key.first != kind) {
            if (kind >= 0)
                out << '\n';
            kind = key.first;
            out << "  " << name(K(kind)) << ':';
        }
        out << ' ' << name(V(key.second)) << ' ' << n[0] << '/' << n[1];
    }
    out << '\n';
    return out.str();
}

std::vector<std::pair<K, V>> touredPairs()
{
    std::set<std::pair<int, int>> seen;
    // Variant 0 is enough, since the variant changes only the figures of a tour's actions and not
    // their kinds and verbs. Both lives are needed, as each has verbs the other lacks.
    for (int k = 0; k <= int(K::TillSale); ++k)
        for (bool full : {true, false})
            for (const Group &g : tour(K(k), full, 0))
                for (const Action &a : g)
                    seen.insert({int(a.kind), int(a.verb)});
    std::vector<std::pair<K, V>> out;
    for (const auto &[k, v] : seen)
        out.emplace_back(K(k), V(v));
    return out;
}

// Gives the same list for the same seed: each choice, also one thrown away by a continue, uses up
// numbers from the one generator, so any added or moved draw changes all lists that follow. The
// result can be longer than count, because tours are finished.
std::vector<Action> RandomActions::draw(unsigned seed, int count)
{
    // mt19937's sequence is the same everywhere; the choices use plain remainders of it so that
    // a seed draws the same actions on every platform.
    std::mt19937 rng(seed);
    struct Weighted {
        V verb;
        int weight;
        std::vector<K> kinds;
    };
    std::vector<K> documents, goods, fresh;
    for (int k = 0; k < int(K::Card); ++k)
        documents.push_back(K(k));
    for (K k : documents)
        if (!moneyOnly(k))
            goods.push_back(k);
    // New documents: the trade chains more often than the rest.
    for (K k : documents) {
        // Orders are entered six times and so come up six times as often as a kind entered once;
        // the other trade kinds and the processing order are entered twice.
        const int n = k == K::PurchaseOrder || k == K::SalesOrder ? 6 : k <= K::CustomerReceipt || k == K::ManuOrder ? 2 : 1;
        fresh.insert(fresh.end(), size_t(n), k);
    }
    // The weights add up to 120, so a take-over is drawn 14 times in 120. A verb may stand in
    // several rows, each with kinds of its own.
    const std::vector<Weighted> verbs = {
        {V::New, 30, fresh},
        {V::Edit, 4, goods},
        {V::TakeOver, 14, {K::Receipt, K::Delivery}},
        {V::ReturnOf, 8, {K::PurchaseReturn, K::SalesReturn}},
        {V::Collate, 6, {K::SupplierPayment, K::CustomerReceipt}},
        {V::Approve, 12, documents},
        {V::Unapprove, 12, documents},
        {V::Red, 12, documents},
        {V::Delete, 6, documents},
        {V::New, 8, {K::Card, K::Card, K::TopUp, K::TopUp, K::TillSale, K::TillSale}},
        {V::Edit, 1, {K::TopUp}},
        {V::Delete, 1, {K::TopUp}},
        {V::ReturnOf, 2, {K::TillSale}},
        {V::DayClose, 3, {K::TillSale}},
        {V::Finish, 1, {K::ManuOrder}},
    };
    int total = 0;
    for (const Weighted &w : verbs)
        total += w.weight;
    // The life of a document goes on where documents were made: actions on stored documents
    // mostly reach the kinds the list made so far (and those their approval generates).
    std::vector<K> made;
    // An approved order or return of settlement mode 1 or 3 generates its receipt or delivery,
    // of mode 2 or 3 its payment.
    auto generates = [&](K k, int variant) {
        // Reads the mode from the variant just as newDocument and returnOf do; the two have to
        // stay in step.
        const int mode = variant % 4;
        const bool buy = k == K::PurchaseOrder || k == K::PurchaseReturn;
        if (!(buy || k == K::SalesOrder || k == K::SalesReturn))
            return;
        if (mode == 1 || mode == 3)
            made.push_back(buy ? K::Receipt : K::Delivery);
        if (mode >= 2)
            made.push_back(buy ? K::SupplierPayment : K::CustomerReceipt);
    };
    // The seed's tours one after the other, their steps interleaved with random actions that
    // leave the kinds of the tour under way alone.
    std::vector<std::vector<Group>> pending = tours(seed, rng);
    size_t pendingSteps = 0;
    for (const std::vector<Group> &t : pending)
        for (const Group &g : t)
            pendingSteps += g.size();
    size_t current = 0, next = 0;
    std::set<K> busy = pending.empty() ? std::set<K>() : touched(pending.front());
    std::vector<Action> out;
    // The tours end within the count, or just after it.
    while (int(out.size()) < count || pendingSteps > 0) {
        const size_t left = size_t(std::max(0, count - int(out.size())));
        // A tour's step is taken by the toss of a coin, or without one as soon as the steps left
        // would hardly fit into the rest of the list. Without that the list could end far beyond
        // count.
        if (pendingSteps > 0 && (pendingSteps + 2 >= left || rng() % 2 == 0)) {
            const size_t t = current;
            // Moves on to the next group, and after the last one to the next tour, whose kinds
            // then become the ones to leave alone.
            if (++next == pending[t].size()) {
                ++current;
                next = 0;
                busy = current < pending.size() ? touched(pending[current]) : std::set<K>();
            }
            // next has been moved already, so the group to play is the one before it, or the last
            // of the tour when next went back to 0.
            for (Action a : pending[t][next == 0 ? pending[t].size() - 1 : next - 1]) {
                // One document action in four comes from the second workstation; cards and sales
                // stay with the first.
                a.who = rng() % 4 == 0 && isDocument(a.kind) ? 1 : 0;
                out.push_back(a);
                --pendingSteps;
                if (a.verb != V::Approve && isDocument(a.kind))
                    made.push_back(a.kind);
                if (a.verb == V::Approve)
                    generates(a.kind, 0);
            }
            continue;
        }
        // Walks down the rows taking off their weights: 33 passes the first row of 30 and falls
        // with 3 into the second, an edit.
        int r = int(rng() % unsigned(total));
        const Weighted *w = &verbs.front();
        for (const Weighted &x : verbs) {
            if (r < x.weight) {
                w = &x;
                break;
            }
            r -= x.weight;
        }
        Action a;
        a.verb = w->verb;
        a.kind = w->kinds[rng() % w->kinds.size()];
        a.pick = int(rng() % 3);
        a.variant = int(rng() % 96);
        a.who = rng() % 4 == 0 && isDocument(a.kind) ? 1 : 0;
        // Thrown away and drawn anew; the list does not grow by it, so the loop goes on until
        // enough actions are found.
        if (busy.count(a.kind))
            continue;
        // The range from Approve to Delete depends on the order of the verbs in the enum. Seven
        // times in eight the kind drawn gives way to one made lately, as most picks among all
        // kinds would find nothing stored.
        if ((a.verb == V::Edit || (a.verb >= V::Approve && a.verb <= V::Delete)) && isDocument(a.kind) && !made.empty() && rng() % 8 != 0) {
            // Mostly among the kinds made lately.
            const size_t recent = std::min<size_t>(made.size(), 8);
            const K k = made[made.size() - 1 - rng() % recent];
            // An edit keeps its drawn kind when the recent one is not among those edited at
            // random.
            if (a.verb != V::Edit || std::find(w->kinds.begin(), w->kinds.end(), k) != w->kinds.end())
                a.kind = k;
            // Asked a second time, because the kind may have changed to one of the tour under way.
            if (busy.count(a.kind))
                continue;
        }
        // A take-over or return needs a source the list has made.
        const bool buy = a.kind == K::Receipt || a.kind == K::PurchaseReturn;
        auto madeAny = [&](std::initializer_list<K> ks) {
            for (K k : ks)
                if (std::find(made.begin(), made.end(), k) != made.end())
                    return true;
            return false;
        };
        if (a.verb == V::TakeOver) {
            // From a return (odd variants) only where one was made, else from an order.
            const bool orders = buy ? madeAny({K::PurchaseOrder}) : madeAny({K::SalesOrder});
            const bool returns = buy ? madeAny({K::PurchaseReturn}) : madeAny({K::SalesReturn});
            if (!orders && !returns)
                continue;
            // Flips only the lowest bit, which chooses between order and return: 15 becomes 14 and
            // still asks for a third.
            if (a.variant % 2 ? !returns : !orders)
                a.variant ^= 1;
        }
        if (a.verb == V::ReturnOf && a.kind != K::TillSale && !(buy ? madeAny({K::PurchaseOrder}) : madeAny({K::SalesOrder})))
            continue;
        out.push_back(a);
        if ((a.verb == V::New || a.verb == V::TakeOver || a.verb == V::ReturnOf || a.verb == V::Collate) && isDocument(a.kind)) {
            made.push_back(a.kind);
            // Most new documents are approved straight away.
            if (rng() % 3 != 0 && int(out.size()) < count) {
                // Pick 0 is the document just made, and the same workstation approves it.
                out.push_back({V::Approve, a.kind, 0, int(rng() % 96), a.who});
                // Only new documents and returns read their mode from the variant; for a take-over
                // 0 is passed, which generates nothing.
                generates(a.kind, a.verb == V::ReturnOf || a.verb == V::New ? a.variant : 0);
            }
        }
    }
    return out;
}

// Looks for a short list that still fails, by leaving out runs of actions and playing the rest on
// a new set each time. Leaving one out can shift which records later picks name, so each candidate
// is a run of its own and any failure counts, also another than the first.
std::vector<Action> RandomActions::shrink(const std::vector<Action> &actions, const Failure &first)
{
    // Starts with the actions up to the failing step, as the ones after it were never played.
    std::vector<Action> best(actions.begin(), actions.begin() + first.step + 1);
    // Drops ever smaller runs of actions while the rest still fails.
    for (size_t chunk = std::max<size_t>(1, best.size() / 2);; chunk = std::max<size_t>(1, chunk / 2)) {
        // The upper bound is read anew on each turn, since the list gets shorter while the loop
        // runs.
        for (size_t i = 0; i + chunk <= best.size();) {
            std::vector<Action> candidate = best;
            candidate.erase(candidate.begin() + long(i), candidate.begin() + long(i + chunk));
            restart();
            if (const std::optional<Failure> f = play(candidate)) {
                // The shorter list may fail earlier than before, so what follows its failing step
                // is cut off as well.
                candidate.resize(size_t(f->step) + 1);
                best = candidate;
            } else {
                // The place moves on only when the run was needed; after a successful cut the next
                // actions have moved up to the same place.
                i += chunk;
            }
        }
        // Twelve actions are tried in runs of 6, 3 and 1. A pass of single actions is the last, so
        // the result is short but need not be the shortest there is.
        if (chunk == 1)
            break;
    }
    return best;
}

// Draws, plays and, on a failure, shortens a list and reports it as code that can be pasted into a
// test. Without a failure the set is left as the list made it.
void RandomActions::runSeed(unsigned seed, int count)
{
    const std::vector<Action> actions = draw(seed, count);
    // Even seeds run with negative stock allowed, where issues go through that odd ones refuse.
    m_negativeStock = seed % 2 == 0;
    // TAVRO_RANDOM_TRACE=1 prints every seed's steps and refusals.
    const bool traced = qEnvironmentVariableIntValue("TAVRO_RANDOM_TRACE") > 0;
    QStringList steps;
    // Switched on for this one play, so that the tally shows what the drawn lists did.
    m_counting = true;
    const std::optional<Failure> f = play(actions, traced ? &steps : nullptr);
    m_counting = false;
    // Counted here because the set is built anew as soon as a failing list is shortened.
    secondUnitLines += approvedSecondUnitLines();
    if (traced)
        std::cout << "seed " << seed << ":\n" << steps.join(QLatin1Char('\n')).toStdString() << "\ntill sales "
                  << num(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder")) << " (by card "
                  << num(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE CardAmount<>0")) << ", closed "
                  << num(QStringLiteral("SELECT COUNT(*) FROM QTSaleOrder WHERE TotalFlag=1")) << "), top-ups "
                  << num(QStringLiteral("SELECT COUNT(*) FROM QTAddCardAmount")) << std::endl;
    if (!f)
        return;
    const std::vector<Action> shortest = shrink(actions, *f);
    // The shortened list is played once more on a new set to get its steps, which shrink does not
    // record.
    restart();
    QStringList trace;
    const std::optional<Failure> again = play(shortest, &trace);
    std::string listing;
    for (const Action &a : shortest)
        listing += "        " + code(a) + ",\n";
    // The printed text includes allowNegativeStock() when the run had it, as the list might
    // otherwise be refused at an issue and not reach its failing step.
    ADD_FAILURE() << "seed " << seed << " fails at step " << f->step << ": " << f->what << "\nshortest failing list ("
                  << (again ? again->what : std::string("no longer fails")) << "):\n"
                  << (m_negativeStock ? "    allowNegativeStock();\n" : "") << "    expectPlays({\n"
                  << listing << "    });\nits steps:\n" << trace.join(QLatin1Char('\n')).toStdString();
}

} // namespace tavro::randomtest
