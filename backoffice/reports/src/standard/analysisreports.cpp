// The purchase, sales and gross-margin analysis: approved purchase receipts and sales deliveries by
// supplier, client, goods, salesman, goods type and warehouse, and the gross margin by goods, line,
// document and client, and the new goods' receipts and deliveries. Totals chart their amount and open their detail; details open the receipt
// or delivery of the row.
#include "standard/standardreport.h"
#include "tavro/documents/document.h"
#include "tavro/documents/purchasing.h"

namespace tavro::reports {

namespace {

using namespace core::ConditionTag;
using core::PickerCode::Client;
using core::PickerCode::Goods;
using core::PickerCode::GoodsType;
using core::PickerCode::Salesman;
using core::PickerCode::Store;
using core::PickerCode::Supplier;

// A total and its detail over the same boxes: the detail selected by the row's name (empty names
// also match missing ones when nullAsEmpty), the boxes of the same names carried over.
void appendPair(QList<StandardReportSettings> &out, StandardReportSettings total, StandardReportSettings detail, const char *key,
                bool nullAsEmpty, std::initializer_list<const char *> carried, const char *chartX)
{
    // Both settings arrive by value, so the caller's copies stay as they were. The class is read
    // from the detail itself, which keeps the link right if the detail is renamed at the call.
    total.detailClass = detail.className;
    total.keyColumn = QString::fromLatin1(key);
    // With the key ClientName this gives COALESCE(ClientName,''), so a row whose name is empty
    // also finds lines whose name is NULL, which a plain comparison with '' would miss. Otherwise
    // keyExpression stays as the total brought it.
    if (nullAsEmpty)
        total.keyExpression = QStringLiteral("COALESCE(%1,'')").arg(total.keyColumn);
    // Source and target box get the same name, so each name in the list has to exist in the boxes
    // of both reports. A pair whose boxes differ in name can't use this helper.
    for (const char *b : carried)
        total.carriedBoxes.append({QString::fromLatin1(b), QString::fromLatin1(b)});
    // A null chartX leaves the chart fields as they came; the margin by goods uses this.
    if (chartX) {
        total.chartX = QString::fromLatin1(chartX);
        total.chartY = QStringLiteral("Amount");
    }
    out << total << detail;
}

// For totals that chart without a detail; appendPair sets the same two fields for the paired ones.
StandardReportSettings charted(StandardReportSettings s, const char *chartX)
{
    s.chartX = QString::fromLatin1(chartX);
    s.chartY = QStringLiteral("Amount");
    return s;
}

} // namespace

QList<StandardReportSettings> AnalysisReports()
{
    const QString receipt = documents::warehousePurchaseKind().formClass;
    const QString delivery = documents::salesDeliveryKind().formClass;
    // The same four columns as purchaseLines in another order: totals put BuyAmount first, details
    // Quantity.
    const QStringList purchaseTotal = Names({"BuyAmount", "Quantity", "TaxAmount", "Amount"});
    const QStringList purchaseLines = Names({"Quantity", "BuyAmount", "TaxAmount", "Amount"});
    // The money columns of a purchase line, without Quantity. They reach a report's buyPriceFields
    // through buyDetail.
    const QStringList buyMasked = Names({"Price", "BuyAmount", "Amount", "TaxAmount"});
    const QStringList salesTotal = Names({"SaleAmount", "Quantity", "TaxAmount", "Amount"});
    const QStringList salesLines = Names({"Quantity", "SaleAmount", "TaxAmount", "Amount"});
    const QStringList margin = Names({"Amount", "CKAmount", "ProfitAmount"});
    // Puts the report's label column ahead of the summed ones: with("SupplierCode", purchaseTotal)
    // gives SupplierCode, BuyAmount, Quantity, TaxAmount, Amount. The shared lists themselves stay
    // unchanged, so several reports can use them.
    const auto with = [](const char *label, const QStringList &sums) { return QStringList{QString::fromLatin1(label)} + sums; };
    const auto buyDetail = [&](StandardReportSettings s) {
        s.buyPriceFields = buyMasked;
        s.documentClass = receipt;
        return s;
    };
    const auto saleDetail = [&](StandardReportSettings s) {
        s.documentClass = delivery;
        return s;
    };

    // These boxes are shared by a total and its detail, so the names given to appendPair match on
    // both sides. The name boxes compare for equality and have a picker; the goods code box below
    // matches part of a code and has none.
    const ReportBox goods = Box("suiGoodsName", "GoodsName", TextEqual, "商品名称", Goods);
    const ReportBox store = Box("suiStore", "StoreName", TextEqual, "仓库名称", Store);
    const ReportBox supplier = Box("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier);
    const ReportBox client = Box("suiEdtClient", "ClientName", TextEqual, "客户名称", Client);
    const ReportBox goodsCode = Box("suiEdit1", "GoodsCode", TextContains, "商品编号");
    const ReportBox salesman = Box("suiEdtEmployee", "EmployeeName", TextEqual, "业务员名称", Salesman);
    // The goods-type and warehouse reports keep their boxes' stored names, whatever they hold.
    const QList<ReportBox> typeBoxes = {Box("suiEdtSupplier", "GoodstypeAutoCode", TextEqual, "商品类别名称", GoodsType),
                                        Box("suiEdit1", "StoreName", TextEqual, "仓库名称", Store)};
    // Filters the same column as store, but under the box name suiEdtStoreName, which the margin
    // pair's carried list uses.
    const ReportBox marginStore = Box("suiEdtStoreName", "StoreName", TextEqual, "仓库名称", Store);
    const ReportBox marginClient = Box("suiEdtClient", "ClientName", TextEqual, "客户名称", Client);

    QList<StandardReportSettings> out;
    const QList<ReportBox> bySupplier = {goods, store, supplier};
    // A row opens TfrmQryCKSupplierDetail with its SupplierName as the key, without the COALESCE
    // form, and the values of the three boxes go along. The chart plots Amount by SupplierName.
    appendPair(out, DocumentRow("TfrmQryCKSupplierTotal", "供应商供货汇总表", "SQLQryCKSupplierTotal", 1, with("SupplierCode", purchaseTotal), bySupplier),
               buyDetail(DocumentRow("TfrmQryCKSupplierDetail", "供应商供货明细表", "SQLQryCKSupplierDetail", 2, with("SupplierCode", purchaseLines),
                                     bySupplier)),
               "SupplierName", false, {"suiEdtSupplier", "suiStore", "suiGoodsName"}, "SupplierName");
    const QList<ReportBox> byGoods = {goods, store, supplier, goodsCode};
    appendPair(out, DocumentRow("TfrmQryCKGoodsTotal", "商品采购汇总表", "SQLQryCKGoodsTotal", 1, with("GoodsCode", purchaseTotal), byGoods),
               buyDetail(DocumentRow("TfrmQryCKGoodsDetail", "商品采购明细表", "SQLQryCKGoodsDetail", 2, with("GoodsCode", purchaseLines), byGoods)),
               "GoodsName", false, {"suiEdtSupplier", "suiStore", "suiGoodsName"}, "GoodsName");
    const QList<ReportBox> byBuyer = {salesman, goods, store};
    // Keyed with COALESCE(EmployeeName,''), so the row of receipts without a salesman name still
    // finds its lines. The detail spells out its own column order instead of using purchaseLines.
    appendPair(out, DocumentRow("TfrmQryCKEmployeeTotal", "业务员采购汇总表", "SQLQryCKEmployeeTotal", 1, with("EmployeeCode", purchaseTotal), byBuyer),
               buyDetail(DocumentRow("TfrmQryCKEmployeeDetail", "业务员采购明细表", "SQLQryCKEmployeeDetail", 2,
                                     with("EmployeeCode", Names({"Quantity", "TaxAmount", "BuyAmount", "Amount"})), byBuyer)),
               "EmployeeName", true, {"suiEdtEmployee", "suiStore", "suiGoodsName"}, "EmployeeName");
    out << charted(DocumentRow("TfrmQryCKGoodsTypeTotal", "商品类别汇总表", "SQLQryCKGoodsTypeTotal", 0, with("GoodsTypeCode", purchaseTotal), typeBoxes),
                   "GoodsTypeName");
    // Box names don't tell the column here: suiEdtSupplier filters GoodsName and suiEdit2 the
    // supplier. The shared goods and supplier boxes can't stand in, as they have other box names.
    out << DocumentRow("TfrmQryCKJHStoreTotal", "仓库采购汇总表", "SQLQryCKJHStoreTotal", 0, with("StoreCode", purchaseTotal),
                       {Box("suiEdtSupplier", "GoodsName", TextEqual, "商品名称", Goods), Box("suiEdit1", "StoreName", TextEqual, "仓库名称", Store),
                        Box("suiEdit2", "SupplierName", TextEqual, "供应商名称", Supplier)});

    const QList<ReportBox> byClient = {client, store, goods};
    appendPair(out, DocumentRow("TfrmQryCKXSClientTotal", "客户销售汇总表", "SQLQryCKXSClientTotal", 1, with("clientCode", salesTotal), byClient),
               saleDetail(DocumentRow("TfrmQryCKXSClientDetail", "客户销售明细表", "SQLQryCKXSClientDetail", 2, with("clientCode", salesLines), byClient)),
               "ClientName", true, {"suiEdtClient", "suiGoodsName", "suiStore"}, "ClientName");
    const QList<ReportBox> bySoldGoods = {client, store, goods, goodsCode};
    appendPair(out, DocumentRow("TfrmQryCKXSGoodsTotal", "商品销售汇总表", "SQLQryCKXSGoodsTotal", 1, with("GoodsCode", salesTotal), bySoldGoods),
               saleDetail(DocumentRow("TfrmQryCKXSGoodsDetail", "商品销售明细表", "SQLQryCKXSGoodsDetail", 2, with("GoodsCode", salesLines), bySoldGoods)),
               "GoodsName", true, {"suiEdtClient", "suiGoodsName", "suiStore"}, "GoodsName");
    // Has its own goods box because this pair calls it suiGoods, not suiGoodsName; the carried
    // list has to use that name too.
    const QList<ReportBox> bySeller = {salesman, store, Box("suiGoods", "GoodsName", TextEqual, "商品名称", Goods)};
    // TSAmount is added after the usual sums, so the total's list runs EmployeeCode, SaleAmount,
    // Quantity, TaxAmount, Amount, TSAmount. The detail is labelled by GoodsCode, though the
    // pair's key is EmployeeName.
    appendPair(out,
               DocumentRow("TfrmQryCKXSEmployeeTotal", "业务员销售汇总表", "SQLQryCKXSEmployeeTotal", 1,
                           with("EmployeeCode", salesTotal + Names({"TSAmount"})), bySeller),
               saleDetail(DocumentRow("TfrmQryCKXSEmployeeDetail", "业务员销售明细表", "SQLQryCKXSEmployeeDetail", 2,
                                      with("GoodsCode", salesLines + Names({"TSAmount"})), bySeller)),
               "EmployeeName", true, {"suiEdtEmployee", "suiStore", "suiGoods"}, "EmployeeName");
    // The SQL name has no Total at its end while the class name has, so one can't be derived from
    // the other.
    out << charted(DocumentRow("TfrmQryCKXSGoodsTypeTotal", "商品类别销售汇总表", "SQLQryCKXSGoodsType", 0, with("GoodsTypeCode", salesTotal), typeBoxes),
                   "GoodsTypeName");
    out << charted(DocumentRow("TfrmQryCKXSStoreTotal", "仓库销售汇总表", "SQLQryCKXSStoreTotal", 0, with("StoreCode", salesTotal),
                               {Box("suiEdit1", "StoreName", TextEqual, "仓库名称", Store), Box("suiEdtSupplier", "GoodsName", TextEqual, "商品名称", Goods),
                                Box("suiEdit2", "ClientName", TextEqual, "客户名称", Client)}),
                   "StoreName");

    // The gross margin by goods has no toolbar button: its rows open their detail on a double click.
    const QList<ReportBox> marginBoxes = {marginStore, Box("suiEdtGoodsCode", "GoodsCode", TextContains, "商品编号"),
                                          Box("suiEdtGoodsName", "GoodsName", TextContains, "商品名称", Goods), marginClient};
    // The only pair in this list keyed by a code rather than a name; all four boxes are carried
    // and there is no chart.
    appendPair(out, DocumentRow("TfrmQryXSMLGoosTotal", "商品销售毛利汇总表", "SQLQryXSGoodsTotal", 0, with("GoodsCode", margin), marginBoxes),
               saleDetail(DocumentRow("TfrmQryXSMLDetail", "销售毛利明细表", "SQLQryXSMLDetail", 2, with("GoodsCode", Names({"Quantity"}) + margin),
                                      marginBoxes)),
               "GoodsCode", false, {"suiEdtStoreName", "suiEdtGoodsCode", "suiEdtGoodsName", "suiEdtClient"}, nullptr);
    // No total in this list opens this report. It still goes through saleDetail, so its rows open
    // the delivery.
    out << saleDetail(DocumentRow("TfrmQryXSMLOrderDetail", "销售按单毛利", "SQLQryXSMLOrderDetail", 2, with("Type", margin), {marginStore, marginClient}));
    out << DocumentRow("TfrmQryXSMLClientTotal", "客户销售毛利汇总表", "SQLQryXSMLClientTotal", 0, with("ClientCode", margin),
                       {marginStore, marginClient, Box("suiEdit1", "ClientCode", TextEqual, "客户编号")});

    // The new goods' receipts and deliveries beside their stock: every date until the pair is filled.
    StandardReportSettings newGoods = DocumentRow("TfrmQryNewGoodsTotal", "新商品进销存统计", "SQLQryNewGoodsTotal", 0,
                                                  Names({"GoodsCode", "InQuantity", "InAmount", "OutQuantity", "OutAmount", "Quantity", "Amount"}),
                                                  {Box("suiEdtGoodsName", "GoodsName", TextContains, "商品名称"),
                                                   Box("suiEdtGoodsCode", "GoodsCode", TextContains, "商品编号")});
    // The period column is dropped, but datePairColumn stays as DocumentRow returned it, so the
    // date pair can still limit the report once it is filled.
    newGoods.periodColumn.clear();
    newGoods.emptyDatePair = true;
    out << newGoods;
    return out;
}

} // namespace tavro::reports
