// The order reports beside the purchase order's: purchase return, sales order and sales return
// (total, detail and completion), and the sales orders by client and by goods.
#include "standard/standardreport.h"
#include "tavro/documents/document.h"
#include "tavro/documents/purchasing.h"

namespace tavro::reports {

namespace {

using namespace core::ConditionTag;
using core::PickerCode::Client;
using core::PickerCode::Goods;
using core::PickerCode::Store;
using core::PickerCode::Supplier;

// Key of the totals that open their detail by order number; the totals by client and by goods use
// a name instead.
const QString kOrdersKey = QStringLiteral("OrderNo");
// The sales return window arrives with its document kind; the name is the menu's and the rights'.
const QString kSaleReturnOrder = QStringLiteral("TfrmSaleReturnOrder");

// A total opening its detail by a key, carrying the boxes of the same name and the pairs given.
StandardReportSettings total(StandardReportSettings s, const char *detailClass, const QString &keyColumn,
                             const QString &keyExpression, QList<CarriedValue> carried)
{
    s.detailClass = QString::fromLatin1(detailClass);
    s.keyColumn = keyColumn;
    // Empty for the totals keyed by OrderNo; the client and goods totals pass a COALESCE
    // expression over their key column.
    s.keyExpression = keyExpression;
    s.carriedBoxes = std::move(carried);
    return s;
}

// Used for details and completion reports alike: each row opens the one form class given, whatever
// the row holds.
StandardReportSettings opens(StandardReportSettings s, const QString &documentClass)
{
    s.documentClass = documentClass;
    return s;
}

// same({"suiEdtSupplier", "suiEdtStore"}) pairs suiEdtSupplier with suiEdtSupplier and suiEdtStore
// with suiEdtStore. It fits only where the total and its detail give a box the same name.
QList<CarriedValue> same(std::initializer_list<const char *> names)
{
    QList<CarriedValue> out;
    for (const char *n : names)
        out.append({QString::fromLatin1(n), QString::fromLatin1(n)});
    return out;
}

// The completion reports compare the goods code with "等于".
QList<ReportBox> supplierFinishBoxes()
{
    // Only the purchase return completion uses these. Here suiEdtSupplier does filter the
    // supplier, unlike in the sales reports below.
    return {Box("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier),
            Box("suiGoodsName", "GoodsName", TextEqual, "商品名称", Goods), Box("suiStore", "StoreName", TextEqual, "仓库名称", Store),
            Box("suiEdit1", "GoodsCode", TextEqual, "商品编号")};
}

// Shared by the completion of sales orders and of sales returns, so a change here reaches both.
QList<ReportBox> clientFinishBoxes()
{
    return {Box("suiEdit1", "GoodsCode", TextEqual, "商品编号"), Box("suiGoodsName", "GoodsName", TextEqual, "商品名称", Goods),
            Box("suiEdtClient", "ClientName", TextEqual, "客户名称", Client), Box("suiStore", "StoreName", TextEqual, "仓库名称", Store)};
}

// A total and its detail both take their boxes from here, so the names that same() carries exist
// on both sides.
QList<ReportBox> clientGoodsStoreBoxes(bool goodsCode)
{
    QList<ReportBox> b = {Box("suiEdtClient", "ClientName", TextEqual, "客户名称", Client),
                          Box("suiGoodsName", "GoodsName", TextEqual, "商品名称", Goods),
                          Box("suiStore", "StoreName", TextEqual, "仓库名称", Store)};
    // Only the goods pair asks for the code box. It matches part of a code, and it isn't among the
    // boxes carried to the detail.
    if (goodsCode)
        b << Box("suiEdit1", "GoodsCode", TextContains, "商品编号");
    return b;
}

} // namespace

QList<StandardReportSettings> OrderReports()
{
    const QString buyReturn = documents::purchaseReturnKind().formClass;
    const QString saleOrder = documents::salesOrderKind().formClass;
    // Beside the ordered Quantity, the purchase side sums InStoreQty and the sales side
    // OutStoreQty; pairSums has neither.
    const QStringList jhSums = Names({"Quantity", "InStoreQty", "BuyAmount", "TaxAmount", "Amount"});
    const QStringList xsSums = Names({"Quantity", "OutStoreQty", "SaleAmount", "TaxAmount", "Amount"});
    const QStringList pairSums = Names({"Quantity", "SaleAmount", "TaxAmount", "Amount"});
    const auto with = [](const char *label, const QStringList &sums) { return QStringList{QString::fromLatin1(label)} + sums; };
    // The totals and details by order number all use this one box, so the warehouse is carried
    // under the same name each time.
    const ReportBox store = Box("suiEdtStore", "StoreName", TextEqual, "订货仓库", Store);
    const ReportBox supplier = Box("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier);
    // Only the details have this box; the totals pass the order number as the key instead.
    const ReportBox orderNo = Box("suiEdtOrderNo", "OrderNo", TextContains, "单据编号");
    // The sales details name their client box suiEdtSupplier, its caption with a leading blank.
    const ReportBox detailClient = Box("suiEdtSupplier", "ClientName", TextEqual, " 客户名称", Client);
    // NULL and empty names share one key: the row without a client also finds orders whose
    // ClientName is NULL, which a comparison of the bare column with '' would not. The column
    // inside has to match the key column passed beside it.
    const QString clientKey = QStringLiteral("COALESCE(ClientName,'')");
    const QString goodsKey = QStringLiteral("COALESCE(GoodsName,'')");

    // The sales order total names its client box suiEdtClient and its detail suiEdtSupplier, so
    // that pair is written out; the sales return total already uses suiEdtSupplier for the client
    // and can rely on same(). A sales order row thus opens TfrmQryXSOrderDetail by its OrderNo,
    // with client and warehouse carried over, and a row there opens the sales order. The three
    // completion reports at the end have no total leading to them; their rows open the document
    // directly.
    return {
        total(DocumentRow("TfrmQryJHReOederTatol", "采购退回总表", "SQLQryJHReOrderTotal", 1, with("SupplierCode", jhSums), {store, supplier}),
              "TfrmQryJHReturnOrderDetail", kOrdersKey, {}, same({"suiEdtSupplier", "suiEdtStore"})),
        opens(DocumentRow("TfrmQryJHReturnOrderDetail", "采购退回单明细表", "SQLQryJHReturnOrderDetail", 2, with("OrderNo", jhSums),
                  {store, supplier, orderNo}),
              buyReturn),
        total(DocumentRow("TfrmQryXSOrderTatol", "销售订单汇总", "SQLXSOrderTotal", 1, with("ClientCode", xsSums),
                  {store, Box("suiEdtClient", "ClientName", TextEqual, "客户名称", Client)}),
              "TfrmQryXSOrderDetail", kOrdersKey, {},
              {{QStringLiteral("suiEdtClient"), QStringLiteral("suiEdtSupplier")}, {QStringLiteral("suiEdtStore"), QStringLiteral("suiEdtStore")}}),
        opens(DocumentRow("TfrmQryXSOrderDetail", "销售订单明细表", "SQLQryXSOrderDetail", 2, with("OrderNo", xsSums), {store, detailClient, orderNo}),
              saleOrder),
        total(DocumentRow("TfrmQryXSReOrderTotal", "销售退回汇总表", "SQLQryXSReOrderTotal", 1, with("ClientCode", xsSums),
                  {store, Box("suiEdtSupplier", "ClientName", TextEqual, "客户名称", Client)}),
              "TfrmQryXSReOrderDetail", kOrdersKey, {}, same({"suiEdtSupplier", "suiEdtStore"})),
        opens(DocumentRow("TfrmQryXSReOrderDetail", "销售退回明细表", "SQLQryXSReOrderDetail", 2, with("OrderNo", xsSums), {store, detailClient, orderNo}),
              kSaleReturnOrder),
        total(DocumentRow("TfrmQryCKXSOrderClientTotal", "客户订单汇总表", "SQLQryCKXSOrderClientTotal", 1, with("ClientCode", pairSums),
                  clientGoodsStoreBoxes(false)),
              "TfrmQryCKXSOrderClientDetail", QStringLiteral("ClientName"), clientKey, same({"suiEdtClient", "suiGoodsName", "suiStore"})),
        opens(DocumentRow("TfrmQryCKXSOrderClientDetail", "客户订单明细表", "SQLQryCKXSOrderClientDetail", 2, with("ClientCode", pairSums),
                  clientGoodsStoreBoxes(false)),
              saleOrder),
        total(DocumentRow("TfrmQryCKXSOrderGoodsTotal", "商品订单汇总表", "SQLQryCKXSOrderGoodsTotal", 1, with("GoodsCode", pairSums),
                  clientGoodsStoreBoxes(true)),
              "TfrmQryCKXSOrderGoodsDetail", QStringLiteral("GoodsName"), goodsKey, same({"suiEdtClient", "suiGoodsName", "suiStore"})),
        opens(DocumentRow("TfrmQryCKXSOrderGoodsDetail", "商品订单明细表", "SQLQryCKXSOrderGoodsDetail", 2, with("GoodsCode", pairSums),
                  clientGoodsStoreBoxes(true)),
              saleOrder),
        opens(DocumentRow("TfrmQryJHReOrderFinish", "采购退货订单完成情况", "SqyQryJHReOrderFinish", 2,
                  Names({"GoodsCode", "Quantity", "InStoreQty", "NotInQty"}), supplierFinishBoxes()),
              buyReturn),
        opens(DocumentRow("TfrmQryXSOrderFinish", "销售订单完成情况表", "SQLQryXSOrderFinish", 2,
                  Names({"GoodsCode", "Quantity", "OutStoreQty", "NotOutQty"}), clientFinishBoxes()),
              saleOrder),
        opens(DocumentRow("TfrmQryXSReOrderFinish", "销售退回订单完成情况", "SQLQryXSReOrderFinish", 2,
                  Names({"GoodsCode", "Quantity", "OutStoreQty", "NotOutQty"}), clientFinishBoxes()),
              kSaleReturnOrder),
    };
}

} // namespace tavro::reports
