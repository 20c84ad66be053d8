// The warehouse document reports: purchase receipts, sales deliveries, transfers, other receipts
// and issues, losses and opening stock, a total and a detail each; the detail opens its document.
#include "standard/standardreport.h"
#include "tavro/documents/document.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/documents/purchasing.h"
#include "tavro/documents/stockkinds.h"

namespace tavro::reports {

namespace {

using namespace core::ConditionTag;
using core::PickerCode::Client;
using core::PickerCode::Department;
using core::PickerCode::Goods;
using core::PickerCode::InStore;
using core::PickerCode::OutStore;
using core::PickerCode::Store;
using core::PickerCode::Supplier;

// What differs between the reports of one document kind; appendPair turns it into two settings
// rows. The entries below fill it by position, so the order of the fields matters: several
// neighbours share a type, and swapped lists would still compile.
struct WarehousePair {
    const char *name = nullptr;           // "CKMove": TfrmQry<name>Total and TfrmQry<name>Detail
    // The captions are read as UTF-8, the name and the SQL keys as Latin-1, so only the captions
    // may hold Chinese text.
    const char *totalCaption = nullptr, *totalSql = nullptr, *detailCaption = nullptr, *detailSql = nullptr;
    QStringList sums;           // after the OrderNo label
    QList<ReportBox> totalBoxes, detailBoxes;
    QStringList carried;        // boxes carried into the detail besides the date pair
    // The cost lists go into costPriceFields of the total and of the detail, detailBuy into
    // buyPriceFields of the detail alone.
    QStringList totalCost, detailCost, detailBuy;
    QString documentClass;
};

// Appends the total and then its detail. The name "CKMove" gives TfrmQryCKMoveTotal and
// TfrmQryCKMoveDetail, and the total's detailClass is taken from the detail's row, so the two
// names cannot drift apart.
void appendPair(QList<StandardReportSettings> &out, const WarehousePair &p)
{
    StandardReportSettings t;
    t.className = QStringLiteral("TfrmQry") + QString::fromLatin1(p.name) + QStringLiteral("Total");
    t.caption = QString::fromUtf8(p.totalCaption);
    t.moduleSql = QString::fromLatin1(p.totalSql);
    t.viewType = 1;
    t.sumFields = QStringList{QStringLiteral("OrderNo")} + p.sums;
    t.periodColumn = t.datePairColumn = QStringLiteral("OrderDate");
    t.boxes = p.totalBoxes;
    t.costPriceFields = p.totalCost;

    // Copied before the total gets its drill-down settings, so the detail does not inherit them.
    // It keeps the total's footer columns and the OrderDate period; what is set below replaces the
    // rest that differs.
    StandardReportSettings d = t;
    d.className = QStringLiteral("TfrmQry") + QString::fromLatin1(p.name) + QStringLiteral("Detail");
    d.caption = QString::fromUtf8(p.detailCaption);
    d.moduleSql = QString::fromLatin1(p.detailSql);
    d.viewType = 2;
    d.boxes = p.detailBoxes;
    d.costPriceFields = p.detailCost;
    d.buyPriceFields = p.detailBuy;
    d.documentClass = p.documentClass;

    // keyExpression stays empty, so the column itself is compared: the detail's condition gains "
    // And OrderNo=" and the row's number as a quoted literal.
    t.detailClass = d.className;
    t.keyColumn = QStringLiteral("OrderNo");
    // The same name serves as source and target, so a carried box must stand in both box lists, as
    // suiEdtSupplier does for the purchase receipts.
    for (const QString &b : p.carried)
        t.carriedBoxes.append({b, b});
    // The detail goes in last; the stocktaking entry relies on this when it changes out.last().
    out << t << d;
}

} // namespace

// The document windows are named through the document kinds' formClass rather than spelled out
// here, so a drill-down follows the kind's own definition.
QList<StandardReportSettings> WarehouseReports()
{
    // Boxes shared by several reports. Some have the same control name: suiEdtStore stands for
    // three store boxes, and suiEdit1 for the goods code here and the colour further down. Boxes
    // are found by name, so one report may take only one of each.
    const ReportBox orderNo = Box("suiEdtOrderNo", "OrderNo", TextContains, "单据编号");
    const ReportBox goodsCode = Box("suiEdit1", "GoodsCode", TextContains, "商品编号");
    const ReportBox supplier = Box("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier);
    const ReportBox inStore = Box("suiEdtStore", "StoreName", TextEqual, "进货仓库名称", Store);
    // The sales-delivery client box keeps its stored caption.
    const ReportBox client = Box("suiEdtClient", "ClientName", TextEqual, "客户称", Client);
    const ReportBox outStore = Box("suiEdtStore", "StoreName", TextEqual, "出货仓库名称", Store);
    const ReportBox moveIn = Box("suiEdtInStore", "InStoreName", TextEqual, "调入仓库名称", InStore);
    const ReportBox moveOut = Box("suiEdtOutStore", "OutStoreName", TextEqual, "调出仓库名称", OutStore);
    const ReportBox inOutStore = Box("suiEdtStore", "StoreName", TextEqual, "出入仓库", Store);
    // The totals mask the cost amount; most details also mask the unit cost, CKPrice.
    const QStringList cost = Names({"CKAmount"});
    const QStringList costAndPrice = Names({"CKAmount", "CKPrice"});

    QList<StandardReportSettings> out;
    // Purchase receipts mask buy prices in the detail instead of costs, hence the two empty lists
    // before the last one.
    appendPair(out, {"CKJHCheck", "采购入库汇总表", "SQLQryCKJHCheckTotal", "采购入库明细表", "SQLQryCKJHCheckDetail",
                     Names({"Quantity", "BuyAmount", "TaxAmount", "Amount"}), {supplier, orderNo, inStore},
                     {orderNo, supplier, inStore, goodsCode}, Names({"suiEdtSupplier"}), {}, {},
                     Names({"Price", "BuyAmount", "Amount", "TaxAmount"}), documents::warehousePurchaseKind().formClass});
    // Only the cost columns are masked here; the sale amounts are not in the lists.
    appendPair(out, {"CKXSCheck", "销售出库汇总表", "SQLQryCKXSCheckTotal", "销售出库明细表", "SQLQryCKXSCheckDetail",
                     Names({"Quantity", "SaleAmount", "CKAmount", "TaxAmount", "Amount"}), {orderNo, client, outStore},
                     {orderNo, client, outStore, goodsCode}, Names({"suiEdtClient"}), cost, costAndPrice, {},
                     documents::salesDeliveryKind().formClass});
    // No box is carried, so besides the date pair the order number alone narrows the detail to the
    // chosen transfer.
    appendPair(out, {"CKMove", "调拨汇总表", "SQLQryCKMoveTotal", "调拨明细表", "SQLQryCKMoveDetail", Names({"Quantity", "CKAmount", "Amount"}),
                     {moveIn, moveOut, orderNo}, {orderNo, moveOut, moveIn}, {}, cost, costAndPrice, {}, documents::transferKind().formClass});
    appendPair(out, {"CKOtherInOut", "其他出入库汇总表", "SQLQryCKOtherInOutTotal", "其他出入库明细表", "SQLQryCKOtherInOutDetail",
                     Names({"Quantity", "CKAmount"}), {inOutStore, orderNo}, {orderNo, inOutStore}, {}, cost, costAndPrice, {},
                     documents::otherInOutKind().formClass});
    // The SQL keys say CKClose where the class names say CKLose. A key has to match its stored
    // spelling, so the two must not be brought into line.
    appendPair(out, {"CKLose", "仓库报损汇总表", "SQLQryCKCloseTotal", "仓库报损明细表", "SQLQryCKCloseDetail", Names({"Quantity", "CKAmount"}),
                     {orderNo, inStore}, {orderNo, inStore}, {}, cost, costAndPrice, {}, documents::lossKind().formClass});
    // The opening stock's reports are named without the CK of the other documents.
    appendPair(out, {"InitStore", "期初库存录入单汇总表", "SQLQryInitStoreTotal", "期初库存录入单明细表", "SQLQryInitStoreDetail",
                     Names({"Quantity", "CKAmount"}), {orderNo, outStore},
                     {orderNo, outStore, goodsCode, Box("suiEdit2", "GoodsName", TextContains, "商品名称")}, {}, cost, costAndPrice, {},
                     documents::openingStockKind().formClass});
    // Stocktaking of either method: a number holding "PD" is method one's, any other method two's.
    appendPair(out, {"CKCheck", "仓库盘点汇总表", "SQLQryCKCheckTotal", "仓库盘点明细表", "SQLQryCKCheckDetail",
                     Names({"RealQuantity", "Quantity", "AccountQuantity", "CKAmount"}), {orderNo, inStore}, {orderNo, inStore}, {}, cost,
                     cost, {}, documents::wholeCheckKind().formClass});
    // Has to follow its appendPair directly, while out.last() is still the stocktaking detail. A
    // number without "PD" falls back to the documentClass given above.
    out.last().documentRule = DocumentRule::NumberContains;
    out.last().documentChoices = {{QStringLiteral("PD"), documents::stockCheckKind().formClass}};
    // Assembly and disassembly: the totals show the made or dismantled goods' cost unmasked.
    const ReportBox madeGoods = Box("suiEdtGoodsName", "GoodsName", TextEqual, "商品名称", Goods);
    // Of the four lists before the form class, the first two are empty: no carried boxes and no
    // masked column in the total. The third masks the detail's cost and unit cost.
    appendPair(out, {"CKCombine", "商品组装汇总表", "SQLQryCKCombineTotal", "商品组装明细表", "SQLQryCKCombineDetail",
                     Names({"Quantity", "CKAmount"}), {orderNo, madeGoods, inStore}, {orderNo, madeGoods, inStore}, {}, {}, costAndPrice, {},
                     documents::assemblyKind().formClass});
    appendPair(out, {"CKDepart", "商品拆卸汇总表", "SQLQryCKDepartTotal", "商品拆卸明细表", "SQLQryCKDepartdetail",
                     Names({"Quantity", "CKAmount"}), {orderNo, madeGoods, inStore}, {orderNo, madeGoods, inStore}, {}, {}, costAndPrice, {},
                     documents::disassemblyKind().formClass});

    // The colour x size details: one row per cell, opening the line's document.
    const ReportBox colour = Box("suiEdit1", "ColorName", TextContains, "颜色");
    const ReportBox size = Box("suiEdit2", "SizeName", TextContains, "尺码");
    // DocumentRow takes the footer's label column as the first name, so OrderNo is written out
    // here, whereas appendPair puts it in front itself.
    StandardReportSettings moveCS = DocumentRow("TfrmQryCKMoveDetailCS", "仓库调拨单明细表（颜色尺码）", "SQLQryCKMoveDetailCS", 2,
                                                Names({"OrderNo", "QuantityCS", "CKAmount", "Amount"}), {orderNo, moveOut, moveIn, size, colour});
    // CKPrice is masked although the footer does not sum it: the masks are set apart from the
    // footer columns.
    moveCS.costPriceFields = costAndPrice;
    moveCS.documentClass = documents::transferKind().formClass;
    StandardReportSettings inStoreCS =
        DocumentRow("TfrmQrySCInStoreDetailCS", "生产入库单明细表（颜色尺码）", "SqlSqySCInStoreDetailCS", 2, Names({"OrderNo", "Quantity"}),
                    {Box("suiEdtStore", "StoreName", TextEqual, "入库仓库名称", Store),
                     Box("suiEdtDepartmentName", "DepartmentName", TextEqual, "部门车间", Department), orderNo, colour, size});
    // documentRule is left at Fixed, so every row opens this one window whatever its number looks
    // like.
    inStoreCS.documentClass = documents::inStoreKind().formClass;
    out << moveCS << inStoreCS;

    // The sales orders' completion and the current stock, one colour x size cell a row.
    // A completion row opens its sales order.
    StandardReportSettings orderCells = DocumentRow("TfrmQryXSOrderFinishCS", "销售订单完成情况表（颜色尺码）", "SQLQryXSOrderFinishCS", 2,
                                                    Names({"GoodsCode", "Quantity", "OutStoreQty", "NotOutQty"}),
                                                    {Box("suiEdtClient", "ClientName", TextEqual, "客户名称", core::PickerCode::Client),
                                                     Box("suiEdit1", "GoodsCode", TextEqual, "商品编号"),
                                                     Box("suiGoodsName", "GoodsName", TextEqual, "商品名称", Goods),
                                                     Box("suiStore", "StoreName", TextEqual, "仓库名称", Store)});
    // View type 2 makes the drill button open a document, and this names its window.
    orderCells.documentClass = documents::salesOrderKind().formClass;
    out << orderCells;
    // The stock cells open empty, valued at cost, the cost masked without its right.
    StandardReportSettings stockCells = DocumentRow("TfrmQryCKCurrStoreDetailZPCS", "库存数量明细表(颜色尺码竖排)", "SQLQryCKCurrStoreZPCS", 0,
                                                    Names({"GoodsCode", "Quantity", "Amount"}),
                                                    {Box("suiStore", "StoreName", TextEqual, "仓库名称", Store),
                                                     Box("suiGoodsName", "GoodsName", TextEqual, "商品名称", Goods),
                                                     Box("suiEdtGoodsCode", "GoodsCode", TextContains, "商品编号"), colour, size});
    // DocumentRow has put both on OrderDate. Current stock is not limited by a period, so the
    // default period and the date pair both go.
    stockCells.periodColumn.clear();
    stockCells.datePairColumn.clear();
    stockCells.openCondition = QStringLiteral(" 1=2 ");
    // Amount is masked along with CostPrice, since dividing it by Quantity would give the unit
    // cost away.
    stockCells.costPriceFields = Names({"CostPrice", "Amount"});
    out << stockCells;
    // Unlike the rows above, this one brings named query parameters and a create function for a
    // window of its own.
    out << StoreMovementCSReport();
    return out;
}

} // namespace tavro::reports
