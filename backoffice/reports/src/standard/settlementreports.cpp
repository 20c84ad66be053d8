// The settlement reports: supplier payments and customer receipts, a total and a detail each.
#include "standard/standardreport.h"
#include "tavro/documents/document.h"
#include "tavro/documents/purchasing.h"

namespace tavro::reports {

namespace {

using namespace core::ConditionTag;
using core::PickerCode::Account;
using core::PickerCode::Client;
using core::PickerCode::Supplier;

StandardReportSettings settlement(const char *className, const char *caption, const char *moduleSql, int viewType,
                                  const char *label, QStringList sums, QList<ReportBox> boxes)
{
    // The label column goes in front of the sums, so "SupplierCode" with the amount list gives
    // SupplierCode, Amount. DocumentRow also sets both date columns to OrderDate, which makes all
    // four reports open on the default month.
    return DocumentRow(className, caption, moduleSql, viewType, QStringList{QString::fromLatin1(label)} + sums, std::move(boxes));
}

} // namespace

QList<StandardReportSettings> SettlementReports()
{
    // The boxes are shared by value among the reports below. The order in which each report lists
    // them is the order in which buildPanel adds them.
    const ReportBox orderNo = Box("suiEdtOrderNo", "OrderNo", TextContains, "单据编号");
    const ReportBox account = Box("suiEdtAccSubjectName", "AccSubjectName", TextEqual, "帐户名称", Account);
    const ReportBox supplier = Box("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier);
    const ReportBox client = Box("suiEdtClient", "ClientName", TextEqual, "客户名称", Client);
    const QStringList amount = {QStringLiteral("Amount")};
    // The details total these three columns, the totals only Amount.
    const QStringList collated = {QStringLiteral("Amount"), QStringLiteral("Adjust"), QStringLiteral("NowCollated")};
    const QString byOrder = QStringLiteral("OrderNo");

    StandardReportSettings payTotal =
        settlement("TfrmQryJHPayTotal", "采购付款汇总表", "SQLQryJHPayTotal", 1, "SupplierCode", amount, {supplier, orderNo, account});
    payTotal.detailClass = QStringLiteral("TfrmQryJHPayDetail");
    payTotal.keyColumn = byOrder;
    // Of the three boxes only the supplier is carried over. The detail's first query is limited by
    // the row's OrderNo, so the carried supplier matters for later queries.
    payTotal.carriedBoxes = {{QStringLiteral("suiEdtSupplier"), QStringLiteral("suiEdtSupplier")}};
    StandardReportSettings payDetail =
        settlement("TfrmQryJHPayDetail", "采购付款明细表", "SQLQryJHPayDetail", 2, "OrderNo", collated, {orderNo, supplier, account});
    // Only the details name a document class, taken from the document kind. Drilling therefore
    // goes from total to detail to the payment or receipt itself.
    payDetail.documentClass = documents::supplierPaymentKind().formClass;

    StandardReportSettings receiveTotal =
        settlement("TfrmQryXSReceiveTotal", "销售收款汇总表", "SQLQryXSReceiveTotal", 1, "OrderNo", amount, {client, orderNo, account});
    receiveTotal.detailClass = QStringLiteral("TfrmQryXSReceiveDetail");
    receiveTotal.keyColumn = byOrder;
    // The box name must exist under the same spelling in receiveDetail, which uses the same client
    // box.
    receiveTotal.carriedBoxes = {{QStringLiteral("suiEdtClient"), QStringLiteral("suiEdtClient")}};
    StandardReportSettings receiveDetail =
        settlement("TfrmQryXSReceiveDetail", "销售收款明细表", "SQLQryXSReceiveDetail", 2, "OrderNo", collated, {orderNo, client, account});
    receiveDetail.documentClass = documents::customerReceiptKind().formClass;

    return {payTotal, payDetail, receiveTotal, receiveDetail};
}

} // namespace tavro::reports
