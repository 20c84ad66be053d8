#pragma once

#include "tavro/platform/connection.h"

#include <QString>

namespace tavro::db {

// What a cost-changing posting does with the cost it finds. An approval keeps on each line of a
// goods (CostFound, CostLeft) the goods' cost before and after it; its un-approval puts back the
// cost found wherever the approval moved it, where no document moved it since exactly, else by
// taking its goods out of the average while stock stays above zero; where the approval left the
// cost as it was, so does the un-approval. A line without CostFound (approved before the lines
// kept it) and every other posting (red copies) average as they always did.
enum class CostStep { Average, Approval, Unapproval };

// Set-based stock posting of one stored document, shared by the stock procedures and the
// documents' line posting. For all lines at once: missing stock rows are created, the rows
// touched are locked in one order (goods, store, colour, size) where the engine locks rows, and
// cost price, colour x size stock and goods stock change by relative updates. A posting that
// lowers stock while negative stock is refused learns from its own writes whether it left stock
// negative, finds the first line whose outflow did, and on refusal takes back its own writes
// (under a savepoint), unless its caller refuses at once and rolls the whole action back.
struct StockPosting {
    QString lines;              // line table of the document ("CKJHCheckDetail")
    QString cs;                 // its colour x size table; empty: goods stock only
    QString orderNo;
    QString storeNo;
    int sign = 1;               // +1 into the store, -1 out of it (applied to the stored quantities)
    bool refuseNegative = false;
    bool updateCost = false;
    QString priceColumn = QStringLiteral("Price");  // price a receipt values its goods at
    CostStep costStep = CostStep::Average;          // with updateCost; lines then hold CostFound and CostLeft
    // The posting reads nothing of the lines before it writes (its caller has just read them; it
    // leaves the cost): one that may refuse learns from its writes whether it left stock below
    // zero, and goods on more than one line are summed first only where the engine's upsert
    // cannot meet a row twice.
    bool shapeFromWrites = false;
    // The caller refuses the action at once on a refusal and its transaction is rolled back: the
    // posting needs no savepoint of its own to take its writes back.
    bool refusalEndsAction = false;
    // The posting takes back an approval's (an un-approval): that approval made every stock row
    // the document names, so a row the posting leaves as it is is not looked for.
    bool takesBack = false;
};

struct StockRefusal {
    bool refused = false;
    bool atColorSize = false;   // a colour x size cell, else the goods' total
    int serialNo = 0;           // first offending line
    QString goodsNo, goodsCode, goodsName;
    double stock = 0;           // stock on hand of the refused goods (goods total)
};

// Posts and returns an empty refusal, or refuses (writing nothing) when refuseNegative is set.
StockRefusal postStock(Connection &conn, const StockPosting &p);

// Runs write, an UPDATE or upsert of table, and tells whether a row it wrote holds column below
// zero at the quantity precision (BelowZeroQuantity): counted in the statement where the engine
// hands on what a write wrote, else read from the rows the write returns as they come; nothing is
// read again afterwards. written, when given, receives how many rows the write wrote.
bool writeLeavesBelow(Connection &conn, const QString &write, const QString &table, const QString &column, const NamedParams &params,
                      int *written = nullptr);
// As writeLeavesBelow, counting too the rows written that hold unsetColumn empty (NULL).
struct WriteCounts {
    int rows = 0;
    int below = 0;
    int unset = 0;
};
WriteCounts countWrite(Connection &conn, const QString &write, const QString &table, const QString &column, const NamedParams &params,
                       const QString &unsetColumn);

// Memo of a retail day close's delivery whose sales the till already took out of stock: the
// delivery books their money, and neither its approval nor its reversal moves stock again.
inline QString tillStockTakenMemo()
{
    return QStringLiteral("由(零售)单《日结》的方式生成(前台已出库)");
}

// Operator of the documents the retail day close makes: its deliveries and their receipts.
inline QString dayCloseOperator()
{
    return QStringLiteral("零售收银员");
}

// SQL for the cost price of the goods goodsExpr names, 0 when it has none: what a stock row made
// now starts at, its Amount being Quantity x CostPrice.
QString goodsCost(const QString &goodsExpr);

// Every stock row of the goods goodsSelect names (all goods when empty) takes the goods' cost
// price, and its Amount becomes Quantity x CostPrice: a goods has one cost, on its card and on
// each of its stock rows.
void restateStockValue(Connection &conn, const QString &goodsSelect = {}, const NamedParams &params = {});

// Keeps on every goods line of the document :no in table (params) its goods' cost as it is now, 0
// where it has none, in column: an approval keeps the cost it found (CostFound) before it moves
// the cost and the one it left (CostLeft) after.
void keepGoodsCost(Connection &conn, const QString &table, const QString &column, const NamedParams &params);

// The cost of the kit an assembly (header, with its GoodsNo, Quantity and CKPrice) brings into
// stock (sign +1) or takes out (-1), kept in and put back from the header's CostFound and
// CostLeft as postStock does on lines (step); the goods' stock rows are restated.
void postKitCost(Connection &conn, const QString &header, const QString &orderNo, int sign, CostStep step);

// Moving-average cost of one goods after qty (signed by inOut: 0 in, 1 out) at price.
void updateCostPrice(Connection &conn, const QString &goodsNo, double qty, double price, int inOutFlag);

// Registers the document procedures (P_UpdateCKStock, P_InOutCurrStock, P_InOutCurrStockCS,
// P_UpdateCostPrice, P_UpdateJHPay, P_UpdateXSPay, P_UpdateJXOrderFinishi, P_UpdateJXOrderCS,
// P_UpdateManuFinishi); called by init().
void registerDocumentProcedures();

// Registers the warehouse documents' procedures (P_UpdateCKLose, P_CreateNoCheckGoods,
// P_CheckAll); called by init().
void registerWarehouseProcedures();

// Registers the planning procedures (P_AutoCreatePlan, P_MrpCalSCPlan, P_GetTSStoreQty,
// P_MrpPlanORder); called by init().
void registerProductionProcedures();

} // namespace tavro::db

namespace tavro::db {

// Fulfilled quantities of order lines (JXFlag 0 purchase order InStoreQty, 1 purchase return
// InStoreQty, 2 sales order OutStoreQty, 3 sales return InStoreQty) from the stored lines and
// colour x size rows of one document, each order line and cell changed by sign x its quantity,
// then the FinishFlag of the orders touched. keyKind 1: the lines name their source line
// (RelatedOrderNo, OrderSerialNo); 2: the lines are the order's own. An order table that does
// not exist in the account set is skipped.
void addOrderFulfilment(Connection &conn, int jxFlag, const QString &lines, const QString &cs, const QString &orderNo,
                        int keyKind, int sign);

// SQL true when lines of the document :no name one source line together (orderCol, serialCol):
// then what they take of it is their sum, not each line's own.
QString sharedOrderLinesSql(const QString &lines, const QString &orderCol = QStringLiteral("RelatedOrderNo"),
                            const QString &serialCol = QStringLiteral("OrderSerialNo"));

// Fulfilled quantities of one order's own lines naming goods and of their colour x size rows, each
// changed by sign x its own quantity, then the order's FinishFlag: what a warehouse document
// generated whole from the order fulfils (its lines and cells are the order's, copied), without
// matching the document's rows to the order's.
void addWholeOrderFulfilment(Connection &conn, int jxFlag, const QString &orderNo, int sign);

// An order kind's tables and fulfilled column, by jxFlag (as above, 0 to kOrderKinds - 1).
struct OrderTarget {
    QString header, lines, cs, column;
};
constexpr int kOrderKinds = 4;
inline OrderTarget orderTarget(int jxFlag)
{
    switch (jxFlag) {
    case 0: return {QStringLiteral("JHOrder"), QStringLiteral("JHOrderDetail"), QStringLiteral("JHOrderDetailCS"), QStringLiteral("InStoreQty")};
    case 1: return {QStringLiteral("JHReOrder"), QStringLiteral("JHReOrderDetail"), QStringLiteral("JHReOrderDetailCS"), QStringLiteral("InStoreQty")};
    case 2: return {QStringLiteral("XSOrder"), QStringLiteral("XSOrderDetail"), QStringLiteral("XSOrderDetailCS"), QStringLiteral("OutStoreQty")};
    case 3: return {QStringLiteral("XSReOrder"), QStringLiteral("XSReOrderDetail"), QStringLiteral("XSReOrderDetailCS"), QStringLiteral("InStoreQty")};
    default: return {};
    }
}

// The FinishFlag of the orders of kind jxFlag (as above) that orderFilter (a SELECT of order
// numbers) names: 1 when every line's fulfilled quantity reaches its ordered one at the quantity
// precision, else 0.
void updateOrderFinishFlags(Connection &conn, int jxFlag, const QString &orderFilter, const NamedParams &params = {});

// Puts every stored sum of quantities (stock and its cells, lost, fulfilled, returned, taken and
// produced quantities) on the quantity grid, revalues a stock row so moved at its cost, and closes
// the approved orders and returns fulfilled to the grid that were left open: what a set kept by an
// earlier build's binary sums is mended to. Rows already on the grid are not written.
void putQuantitiesOnGrid(Connection &conn);

} // namespace tavro::db
