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

const QString kOrderDate = QStringLiteral("OrderDate");

StandardReportSettings orderTotal()
{
    StandardReportSettings s;
    s.className = QStringLiteral("TfrmQryJHOrderTotal");
    s.caption = QStringLiteral("进货订单汇总表");
    s.moduleSql = QStringLiteral("SQLQryJHOrderTotal");
    s.viewType = 1;
    s.sumFields = {QStringLiteral("SupplierCode"), QStringLiteral("Quantity"), QStringLiteral("InStoreQty"),
                   QStringLiteral("BuyAmount"), QStringLiteral("TaxAmount"), QStringLiteral("Amount")};
    s.periodColumn = s.datePairColumn = kOrderDate;
    s.boxes = {MakeBox("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier),
               MakeBox("suiEdtStore", "StoreName", TextEqual, "订货仓库", Store)};
    s.detailClass = QStringLiteral("TfrmQryJHOrderDetail");
    s.keyColumn = QStringLiteral("OrderNo");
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
    s.boxes = {MakeBox("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier),
               MakeBox("suiEdtStore", "StoreName", TextEqual, "订货仓库", Store),
               MakeBox("suiEdtOrderNo", "OrderNo", TextContains, "单据编号"),
               MakeBox("suiEdit1", "GoodsCode", TextContains, "商品编号")};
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
    s.boxes = {MakeBox("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier),
               MakeBox("suiGoodsName", "GoodsName", TextEqual, "商品名称", Goods),
               MakeBox("suiStore", "StoreName", TextEqual, "仓库名称", Store),
               MakeBox("suiEdit1", "GoodsCode", TextEqual, "商品编号")};
    s.documentClass = documents::purchaseOrderKind().formClass;
    return s;
}

// The stock alarms: every row at once (no period), the goods, store and name boxes.
StandardReportSettings stockAlarm(const char *className, const char *caption, const char *moduleSql, const char *sumField)
{
    StandardReportSettings s;
    s.className = QString::fromLatin1(className);
    s.caption = QString::fromUtf8(caption);
    s.moduleSql = QString::fromLatin1(moduleSql);
    s.viewType = 0;
    s.sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("NowQuantity"), QString::fromLatin1(sumField)};
    s.boxes = {MakeBox("suiEdtGoodsCode", "GoodsCode", TextContains, "商品编号"),
               MakeBox("suiEdtStoreName", "StoreName", TextEqual, "仓库名称", Store),
               MakeBox("suiEdtGoodsName", "GoodsName", TextContains, "商品名称", Goods)};
    return s;
}

} // namespace

const QList<StandardReportSettings> &StandardReports()
{
    static const QList<StandardReportSettings> reports = QList<StandardReportSettings>{
        orderTotal(), orderDetail(), orderFinish(),
        stockAlarm("TfrmQryCKGoodsLack", "库存不足报警", "SQLQryCKGoodsLack", "LackQuantity"),
        stockAlarm("TfrmQryCKOverTotal", "库存积压报警", "SQLQryCKGoodsAlarm", "OverQuantity")}
        + ProductionReports();
    return reports;
}

} // namespace tavro::reports
