// The purchase-order reports: the order total, its detail and the completion of order lines.
#include "standard/standardreport.h"

namespace tavro::reports {

namespace {

using namespace core::ConditionTag;
using core::PickerCode::Goods;
using core::PickerCode::Store;
using core::PickerCode::Supplier;

const QString kOrderDate = QStringLiteral("OrderDate");

ReportBox box(const char *name, const char *column, int tag, const char *caption, int picker = 0)
{
    return {QString::fromUtf8(name), QString::fromUtf8(column), tag, QString::fromUtf8(caption), picker};
}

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
    s.boxes = {box("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier),
               box("suiEdtStore", "StoreName", TextEqual, "订货仓库", Store)};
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
    s.boxes = {box("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier),
               box("suiEdtStore", "StoreName", TextEqual, "订货仓库", Store),
               box("suiEdtOrderNo", "OrderNo", TextContains, "单据编号"),
               box("suiEdit1", "GoodsCode", TextContains, "商品编号")};
    s.documentClass = QStringLiteral("TfrmBuyOrder");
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
    s.boxes = {box("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier),
               box("suiGoodsName", "GoodsName", TextEqual, "商品名称", Goods),
               box("suiStore", "StoreName", TextEqual, "仓库名称", Store),
               box("suiEdit1", "GoodsCode", TextEqual, "商品编号")};
    s.documentClass = QStringLiteral("TfrmBuyOrder");
    return s;
}

} // namespace

const QList<StandardReportSettings> &StandardReports()
{
    static const QList<StandardReportSettings> reports = {orderTotal(), orderDetail(), orderFinish()};
    return reports;
}

} // namespace tavro::reports
