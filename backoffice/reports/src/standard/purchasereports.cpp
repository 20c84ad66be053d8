// The purchase-order reports (the order total, its detail and the completion of order lines) and
// the stock alarms.
#include "standard/standardreport.h"
#include "tavro/documents/document.h"

namespace tavro::reports {

namespace {

using namespace core::ConditionTag;
using core::PickerCode::Goods;
using core::PickerCode::Store;
using core::PickerCode::Supplier;

// This is constructed at program start, in no fixed order against the statics of other source
// files. StandardReports() reads it, so it must not be called from another file's static
// initialiser.
const QString kOrderDate = QStringLiteral("OrderDate");

StandardReportSettings orderTotal()
{
    StandardReportSettings s;
    s.className = QStringLiteral("TfrmQryJHOrderTotal");
    s.caption = QStringLiteral("进货订单汇总表");
    s.moduleSql = QStringLiteral("SQLQryJHOrderTotal");
    s.viewType = 1;
    // The columns to total are given by name and must match the columns the stored query returns.
    s.sumFields = {QStringLiteral("SupplierCode"), QStringLiteral("Quantity"), QStringLiteral("InStoreQty"),
                   QStringLiteral("BuyAmount"), QStringLiteral("TaxAmount"), QStringLiteral("Amount")};
    s.periodColumn = s.datePairColumn = kOrderDate;
    s.boxes = {Box("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier),
               Box("suiEdtStore", "StoreName", TextEqual, "订货仓库", Store)};
    // A drill-down opens orderDetail() below on the row's OrderNo.
    s.detailClass = QStringLiteral("TfrmQryJHOrderDetail");
    s.keyColumn = QStringLiteral("OrderNo");
    // The names on the left are boxes of this report, those on the right boxes of the detail. They
    // are the same because both reports name their supplier and store boxes alike; renaming one in
    // either report means changing the pair here.
    s.carriedBoxes = {{QStringLiteral("suiEdtSupplier"), QStringLiteral("suiEdtSupplier")},
                      {QStringLiteral("suiEdtStore"), QStringLiteral("suiEdtStore")}};
    return s;
}

StandardReportSettings orderDetail()
{
    StandardReportSettings s;
    s.className = QStringLiteral("TfrmQryJHOrderDetail");
    s.caption = QStringLiteral("进货订单明细表");
    s.moduleSql = QStringLiteral("SQLQryJHOrderDetail");
    s.viewType = 2;
    s.sumFields = {QStringLiteral("OrderNo"), QStringLiteral("Quantity"), QStringLiteral("InStoreQty"),
                   QStringLiteral("BuyAmount"), QStringLiteral("TaxAmount"), QStringLiteral("Amount")};
    s.periodColumn = s.datePairColumn = kOrderDate;
    s.boxes = {Box("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier),
               Box("suiEdtStore", "StoreName", TextEqual, "订货仓库", Store),
               Box("suiEdtOrderNo", "OrderNo", TextContains, "单据编号"),
               Box("suiEdit1", "GoodsCode", TextContains, "商品编号")};
    // The window class is taken from the document kind and not written out, so the report keeps
    // opening the right window if that class name changes. It is what OpenDrillDown uses here, as
    // no detail class is set.
    s.documentClass = documents::purchaseOrderKind().formClass;
    s.buyPriceFields = {QStringLiteral("OrigPrice"), QStringLiteral("Price"), QStringLiteral("BuyAmount"),
                        QStringLiteral("Amount"), QStringLiteral("TaxAmount")};
    return s;
}

StandardReportSettings orderFinish()
{
    StandardReportSettings s;
    s.className = QStringLiteral("TfrmQryJHOrderFinish");
    s.caption = QStringLiteral("采购订单完成情况表");
    s.moduleSql = QStringLiteral("SQLQryJHOrderFinish");
    s.viewType = 2;
    s.sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("InStoreQty"), QStringLiteral("NotInQty")};
    s.periodColumn = s.datePairColumn = kOrderDate;
    s.boxes = {Box("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier),
               Box("suiGoodsName", "GoodsName", TextEqual, "商品名称", Goods),
               Box("suiStore", "StoreName", TextEqual, "仓库名称", Store),
               Box("suiEdit1", "GoodsCode", TextEqual, "商品编号")};
    s.documentClass = documents::purchaseOrderKind().formClass;
    return s;
}

// The stock alarms: every row at once (no period), the goods, store and name boxes.
StandardReportSettings stockAlarm(const char *className, const char *caption, const char *moduleSql, const char *sumField)
{
    // Both date columns stay empty, so the form applies no default month and buildPanel adds no
    // date boxes.
    StandardReportSettings s;
    s.className = QString::fromLatin1(className);
    s.caption = QString::fromUtf8(caption);
    s.moduleSql = QString::fromLatin1(moduleSql);
    s.viewType = 0;
    // The two alarms differ in their last sum only: the shortage report passes LackQuantity, the
    // overstock report OverQuantity.
    s.sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("NowQuantity"), QString::fromLatin1(sumField)};
    s.boxes = {Box("suiEdtGoodsCode", "GoodsCode", TextContains, "商品编号"),
               Box("suiEdtStoreName", "StoreName", TextEqual, "仓库名称", Store),
               Box("suiEdtGoodsName", "GoodsName", TextContains, "商品名称", Goods)};
    // Stock has no period: "时间段" is not offered.
    s.hidePeriodMenu = true;
    return s;
}

// The stock of every goods and warehouse, all rows at once, with its colour x size view.
StandardReportSettings currentStock()
{
    StandardReportSettings s;
    s.className = QStringLiteral("TfrmQryCKCurrStoreDetail");
    s.caption = QStringLiteral("库存明细表");
    s.moduleSql = QStringLiteral("SQLQryCKCurrStore");
    s.sumFields = Names({"GoodsCode", "Quantity", "LoseQty", "Amount"});
    // The third box is called suiEdtOrderNo but filters on GoodsCode. Code that looks boxes up by
    // object name must use the name as it stands.
    s.boxes = {Box("suiEdtInStore", "StoreName", TextEqual, "仓库名称", Store), Box("suiEdtGoodsName", "GoodsName", TextEqual, "商品名称", Goods),
               Box("suiEdtOrderNo", "GoodsCode", TextContains, "商品编号")};
    s.costPriceFields = Names({"CostPrice", "Amount"});
    s.chartX = QStringLiteral("GoodsName");
    s.chartY = QStringLiteral("Quantity");
    // :GoodsNo and :StoreNo are filled from the current report row when the button is clicked, so
    // the report's own query must return both columns. The left joins keep a stock row whose
    // goods, colour or size record is missing and leave that name null.
    s.csShowSql = QStringLiteral("SELECT a.*, b.GoodsName, c.ColorName, d.SizeName FROM CKCurrStoreCS a "
                                 "LEFT JOIN JBGoods b ON a.GoodsNo = b.GoodsNo LEFT JOIN JBColor c ON a.ColorNo = c.ColorNo "
                                 "LEFT JOIN JBSize d ON a.SizeNo = d.SizeNo WHERE a.GoodsNo = :GoodsNo AND a.StoreNo = :StoreNo");
    // This is the figure shown by the colour x size view. It is handed to the form only because
    // csShowSql is set, which also makes the button visible.
    s.csShowField = QStringLiteral("Quantity");
    s.hidePeriodMenu = true;
    return s;
}

} // namespace

// Returns one list that lives until the program ends. FindStandardReport hands out pointers into
// it, so it must stay constant once built.
const QList<StandardReportSettings> &StandardReports()
{
    // The list is built on the first call. None of the functions called in here may call
    // StandardReports() or FindStandardReport() themselves, since entering a static's initialiser
    // again while it runs is undefined behaviour.
    static const QList<StandardReportSettings> reports = [] {
        QList<StandardReportSettings> all = {
            orderTotal(), orderDetail(), orderFinish(),
            stockAlarm("TfrmQryCKGoodsLack", "库存不足报警", "SQLQryCKGoodsLack", "LackQuantity"),
            stockAlarm("TfrmQryCKOverTotal", "库存积压报警", "SQLQryCKGoodsAlarm", "OverQuantity"), currentStock()};
        // The order of these lines is the order of registration. Class names should be unique
        // across all groups, because a lookup returns the first match and a later row of the same
        // name would never be found.
        all += OrderReports();
        all += SettlementReports();
        all += WarehouseReports();
        all += ProductionReports();
        all += FinanceReports();
        all += TillReports();
        all += AnalysisReports();
        all += ClientReports();
        all += MobileReports();
        all += WebShopReports();
        return all;
    }();
    return reports;
}

} // namespace tavro::reports
