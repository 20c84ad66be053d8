// The till sales in the back office: by goods, cashier, shop assistant and counter (a total and a
// detail each), card sales and consumption, card points, the cash taken at shift handover and the
// shops' sales by payment type. The details open the till sale in its viewer.
#include "standard/standardreport.h"

namespace tavro::reports {

namespace {

using namespace core::ConditionTag;
using core::PickerCode::Cashier;
using core::PickerCode::Employee;
using core::PickerCode::Goods;
using core::PickerCode::GoodsType;
using core::PickerCode::Store;

// The till-sale viewer arrives with the retail windows; the name is the menu's and the rights'.
const QString kTillSale = QStringLiteral("TfrmQTSaleOrder");

// A total opening its detail by a code: the row's code and name are written into the detail's boxes.
// A sale may lack the code (no shop assistant, hence no counter): its empty-keyed row opens those sales.
StandardReportSettings byCode(StandardReportSettings total, const char *detailClass, const char *key, QList<CarriedValue> rowValues)
{
    total.detailClass = QString::fromLatin1(detailClass);
    total.keyColumn = QString::fromLatin1(key);
    total.keyExpression = QStringLiteral("COALESCE(%1,'')").arg(total.keyColumn);
    total.carriedRowValues = std::move(rowValues);
    return total;
}

StandardReportSettings viewing(StandardReportSettings detail)
{
    detail.documentClass = kTillSale;
    return detail;
}

CarriedValue into(const char *column, const char *box) { return {QString::fromLatin1(column), QString::fromLatin1(box)}; }

} // namespace

QList<StandardReportSettings> TillReports()
{
    const QStringList quantityAmount = Names({"Quantity", "Amount"});
    // Each payment kind in a column of its own, summed beside what the sales took in.
    const QStringList payments = Names({"CashAmount", "CardAmount", "BankCardAmount", "CashCardAmount", "WXAmount", "RealAmount", "AdjustAmount", "Amount"});
    const auto with = [](const char *label, const QStringList &sums) { return QStringList{QString::fromLatin1(label)} + sums; };
    const QList<ReportBox> goodsBoxes = {Box("suiGoodsName", "GoodsName", TextEqual, "商品名称", Goods),
                                         Box("suiStore", "StoreName", TextEqual, "仓库名称", Store),
                                         Box("suiEditGoodsTypeName", "AutoCode", TextEqual, "商品类别名称", GoodsType),
                                         Box("suiedtGoodsCode", "GoodsCode", TextContains, "商品编号")};
    const QList<ReportBox> cashierBoxes = {Box("suiEdtCashierCode", "CashierCode", TextEqual, "收银员编号"),
                                           Box("suiCashierName", "CashierName", TextEqual, "收银员名称", Cashier)};
    const QList<ReportBox> employeeBoxes = {Box("suiEdtEmployeeCode", "EmployeeCode", TextEqual, "导购员编号"),
                                            Box("suiEdtEmployeeName", "EmployeeName", TextEqual, "导购员名称", Employee)};
    // The counter boxes get no picker: no picker lists the counters.
    const ReportBox counterCode = Box("suiEdtShopTemCode", "ShopTemCode", TextEqual, "柜组编号");
    const ReportBox counterName = Box("suiEdtShopTemName", "ShopTemName", TextEqual, "柜组名称");
    const ReportBox cardCode = Box("suiEdtCardsCode", "CardsCode", TextContains, "卡编号");

    StandardReportSettings goodsTotal = byCode(
        DocumentRow("TfrmQryQTXSGoodsTotal", "前台按商品销售汇总表", "SQLQryQTXSGoodsTotal", 1, with("GoodsCode", quantityAmount), goodsBoxes),
        "TfrmQryQTXSGoodsDetail", "GoodsCode", {into("GoodsCode", "suiedtGoodsCode"), into("GoodsName", "suiGoodsName")});
    goodsTotal.chartX = QStringLiteral("GoodsName");
    goodsTotal.chartY = QStringLiteral("Amount");
    StandardReportSettings employeeTotal =
        byCode(DocumentRow("TfrmQryQTXSEmployeeTotal", "前台按导购员销售汇总", "SQLQryQTXSEmployeeTotal", 1, with("EmployeeCode", quantityAmount),
                           employeeBoxes),
               "TfrmQryQTXSEmployeeDetail", "EmployeeCode", {into("EmployeeName", "suiEdtEmployeeName"), into("EmployeeCode", "suiEdtEmployeeCode")});
    employeeTotal.chartX = QStringLiteral("EmployeeName");
    employeeTotal.chartY = QStringLiteral("Amount");

    StandardReportSettings points = DocumentRow("TfrmQryCardsTotal", "卡类积分情况表", "SqlQryQTCardsTotal", 0, Names({"CardsCode", "PointTotal"}),
                                                {cardCode});
    points.periodColumn.clear();
    points.datePairColumn.clear();
    points.hidePeriodMenu = true;
    // The handover report's period is the shift's handover time.
    StandardReportSettings withdrawals = DocumentRow("TfrmQryQTOverTotal", "前台收银员取款汇总表", "SQLQryQTOverTotal", 0,
                                                     Names({"CashierCode", "SaleAmount", "CashAmount", "CardAmount", "BankCardAmount", "CashCardAmount", "WXAmount", "GetAmount"}),
                                                     {cashierBoxes.first()});
    withdrawals.periodColumn = withdrawals.datePairColumn = QStringLiteral("OverTime");
    StandardReportSettings shops = DocumentRow("TfrmQryShopSaleT", "零售店销售汇总表", "SQLQryShopSaleT", 0,
                                               with("ShopCode", payments), {});
    shops.chartX = QStringLiteral("ShopName");
    shops.chartY = QStringLiteral("Amount");

    return {
        goodsTotal,
        viewing(DocumentRow("TfrmQryQTXSGoodsDetail", "前台销售明细表", "SQLQryQTXSGoodsDetail", 2, Names({"OrderNO", "Quantity", "DisAmount", "Amount"}),
                            goodsBoxes)),
        byCode(DocumentRow("TfrmQryQTXSCashierTotal", "前台收银员收银汇总表", "SQLQryQTXSCashierTotal", 1, with("CashierCode", payments), cashierBoxes),
               "TfrmQryQTXSCashierDetail", "CashierCode", {into("CashierName", "suiCashierName"), into("CashierCode", "suiEdtCashierCode")}),
        viewing(DocumentRow("TfrmQryQTXSCashierDetail", "前台收银员收款明细表", "SQLQryQTXSCashierDetail", 2, with("OrderNo", payments), cashierBoxes)),
        employeeTotal,
        viewing(DocumentRow("TfrmQryQTXSEmployeeDetail", "前台导购员销售明细表", "SQLQryQTXSEmployeeDetail", 2, with("OrderNo", quantityAmount),
                            employeeBoxes)),
        byCode(DocumentRow("TfrmQryQTXSShopTemTotal", "前台柜组销售汇总表", "SqlQryQTXSShopTemTotal", 1, with("ShopTemCode", quantityAmount),
                           {counterCode, counterName}),
               "TfrmQryQTXSShopTemDetail", "ShopTemCode", {into("ShopTemName", "suiEdtShopTemName"), into("ShopTemCode", "suiEdtShopTemCode")}),
        viewing(DocumentRow("TfrmQryQTXSShopTemDetail", "前台柜组销售明细表", "SqlQryQTXSShopTemDetail", 2, with("OrderNO", quantityAmount),
                            {counterName, counterCode})),
        byCode(DocumentRow("TfrmQryQTCardTotal", "会员卡/储值卡销售汇总表", "SqlQryQTCardTotal", 1,
                           with("CardsCode", payments), {cardCode}),
               "TfrmQryCardsDetail", "CardsCode", {into("CardsCode", "suiEdtCardsCode")}),
        viewing(DocumentRow("TfrmQryCardsDetail", "会员卡/储值卡消费明细表", "SqlQryQTCarddetail", 2, with("OrderNo", quantityAmount), {cardCode})),
        points,
        withdrawals,
        shops,
    };
}

} // namespace tavro::reports
