// The finance reports: purchase and sales expenses, the arrears of suppliers and clients, the
// client receipts summary, other expenses and other income by document, and expenses and income
// by item.
#include "standard/standardreport.h"
#include "tavro/documents/document.h"
#include "tavro/documents/finance.h"
#include "tavro/documents/purchasing.h"

namespace tavro::reports {

namespace {

using namespace core::ConditionTag;
using core::PickerCode::Account;
using core::PickerCode::Client;
using core::PickerCode::Department;
using core::PickerCode::Expense;
using core::PickerCode::Salesman;
using core::PickerCode::Supplier;

// Key of the totals that open their detail by document number: the row's number selects the lines
// of that one document.
const QString kOrderNo = QStringLiteral("OrderNo");

// The boxes go from a box of the total to a box of the detail, the rowValues from a column of the
// chosen row to a box of the detail. keyExpression and the chart fields are left as they came.
StandardReportSettings detailOf(StandardReportSettings total, const char *detailClass, const QString &key,
                                QList<CarriedValue> boxes, QList<CarriedValue> rowValues = {})
{
    total.detailClass = QString::fromLatin1(detailClass);
    total.keyColumn = key;
    total.carriedBoxes = std::move(boxes);
    total.carriedRowValues = std::move(rowValues);
    return total;
}

// For details whose rows all belong to one kind of document; rows of mixed kinds go through
// byPrefix.
StandardReportSettings opening(StandardReportSettings detail, const QString &documentClass)
{
    detail.documentClass = documentClass;
    return detail;
}

// A row whose number's first two characters choose the window; the row's kind decides for numbers
// of other prefixes.
StandardReportSettings byPrefix(StandardReportSettings s, QList<DocumentChoice> choices)
{
    // A number starting with PK, say, takes the choice listed under PK, so each prefix given has
    // to be two characters long. OrderType is the column consulted when none matches.
    // documentClass isn't set here.
    s.documentRule = DocumentRule::NumberPrefix;
    s.documentChoices = std::move(choices);
    s.documentTypeColumn = QStringLiteral("OrderType");
    return s;
}

// The first name is the source, the second the box in the detail. Both are plain strings, so
// swapping them still compiles.
CarriedValue carried(const char *from, const char *to) { return {QString::fromLatin1(from), QString::fromLatin1(to)}; }

} // namespace

QList<StandardReportSettings> FinanceReports()
{
    // Held in variables because each expense class serves twice or more: for its own detail and as
    // a prefix choice in the reports that mix documents. The income class serves both income
    // details.
    const QString purchaseExpense = documents::purchaseExpenseKind().formClass;
    const QString salesExpense = documents::salesExpenseKind().formClass;
    const QString otherExpense = documents::otherExpenseKind().formClass;
    const QString otherIncome = documents::otherIncomeKind().formClass;
    const QStringList amount = Names({"Amount"});
    // with("OrderNo", amount) gives OrderNo, Amount: the label column comes first, the summed one
    // after it.
    const auto with = [](const char *label, const QStringList &sums) { return QStringList{QString::fromLatin1(label)} + sums; };

    const ReportBox orderNo = Box("suiEdtOrderNo", "OrderNo", TextContains, "单据编号");
    const ReportBox supplier = Box("suiEdtSupplier", "SupplierName", TextEqual, "供应商名称", Supplier);
    const ReportBox client = Box("suiEdtClient", "ClientName", TextEqual, "客户名称", Client);
    // Matches part of the item name, so a short entry can find several items. The lower-case e in
    // suiedtExpense matters, since the carried pairs name the box with the same spelling.
    const ReportBox expenseItem = Box("suiedtExpense", "ExpenseName", TextContains, "费用项目");
    // The same filter as employee below under another box name: the arrears reports use this one,
    // the expense and income reports by item the other.
    const ReportBox salesman = Box("suiEdtEmployeeName", "EmployeeName", TextEqual, "业务员名称", Salesman);
    // The arrears' age in days on the server clock: documents at least that old remain.
    const ReportBox overDays = Box("suiEdtDay", "OverDays", NumAtLeast, "欠款天数");
    // The same column, comparison and picker as client, under the box name used by the client
    // arrears and the client receipts summary.
    const ReportBox clientName = Box("suiEdtClientName", "ClientName", TextEqual, "客户名称", Client);
    // Compares the whole code, not a part of it, and has no picker.
    const ReportBox clientCode = Box("suiEdtClientCode", "ClientCode", TextEqual, "客户编号");
    // The other expense and income reports name their settlement-account box suiEdtStore.
    const ReportBox account = Box("suiEdtStore", "AccSubjectName", TextEqual, "结算帐户名称", Account);
    const ReportBox employee = Box("suiEdtEmployee", "EmployeeName", TextEqual, "业务员名称", Salesman);
    // Only the totals by item use this box. Their details build a department box under another
    // name, and the carried pairs map one to the other.
    const ReportBox department = Box("suiEdtDepartment", "DepartmentName", TextEqual, "部门名称", Department);

    // Built ahead of the list because it needs a type rule and a fallback class together, which
    // neither opening nor byPrefix gives.
    StandardReportSettings clientPay = DocumentRow("TfrmQryClientPayTotalALl", "客户收款情况汇总明细表", "SQLQryClientPayTotalALl", 2,
                                                   Names({"ClientName", "PatchAmount", "ThisPayAmount", "ThisAdjAmount"}),
                                                   {clientName, clientCode});
    // Money taken with a delivery opens the delivery; every other row the customer receipt.
    clientPay.documentRule = DocumentRule::TypeValue;
    // A row whose CWType is 销售出库直接收款 takes the delivery form; with only one choice listed, other
    // values fall to documentClass below. That text is matched as data, so it can't be reworded
    // like a caption.
    clientPay.documentTypeColumn = QStringLiteral("CWType");
    clientPay.documentChoices = {{QStringLiteral("销售出库直接收款"), documents::salesDeliveryKind().formClass}};
    clientPay.documentClass = documents::customerReceiptKind().formClass;

    // Each total names a detail that is in this same list. Where the two call a box differently,
    // the carried pair maps it: the client goes from suiEdtClient to suiEditClient, the department
    // from suiEdtDepartment to frmQryExpenseDetail for expenses and to suiEdit1 for income. In the
    // totals by item, ExpenseCode is the key while the row's ExpenseName fills suiedtExpense. In
    // the supplier arrears, a number beginning with PK opens the purchase receipt and one
    // beginning with CY the purchase expense.
    return {
        detailOf(DocumentRow("TfrmQryJHExpenseTotal", "采购费用汇总表", "SQLQryJHExpenseTotal", 1, with("SupplierCode", amount),
                             {orderNo, supplier, expenseItem}),
                 "TfrmQryJHExpenseDetail", kOrderNo, {carried("suiEdtSupplier", "suiEdtSupplier"), carried("suiedtExpense", "suiedtExpense")}),
        opening(DocumentRow("TfrmQryJHExpenseDetail", "采购费用明细表", "SQLQryJHExpenseDetail", 2, with("OrderNo", amount),
                            {orderNo, supplier, expenseItem}),
                purchaseExpense),
        detailOf(DocumentRow("TfrmQryXSExpenseTotal", "销售费用汇总表", "SQLQryXSExpenseTotal", 1, with("ClientCode", amount),
                             {client, orderNo, expenseItem}),
                 "TfrmQryXSExpenseDetail", kOrderNo, {carried("suiEdtClient", "suiEditClient")}),
        opening(DocumentRow("TfrmQryXSExpenseDetail", "销售费用明细表", "SQLQryXSExpenseDetail", 2, with("OrderNo", amount),
                            {Box("suiEditClient", "ClientName", TextEqual, "客户名称", Client), expenseItem, orderNo}),
                salesExpense),
        byPrefix(DocumentRow("TfrmQrySupplierTotal", "供应商欠款统计", "SqlQrySupplierTotal", 2,
                             Names({"OrderNO", "Amount", "PayAmount", "FKAmount", "AdjustAmount"}),
                             {salesman, Box("suiEdtSupplierCode", "SupplierCode", TextEqual, "供应商编号"),
                              Box("suiEdtSupplierName", "SupplierName", TextEqual, "供应商名称", Supplier), overDays}),
                 {{QStringLiteral("PK"), documents::warehousePurchaseKind().formClass}, {QStringLiteral("CY"), purchaseExpense}}),
        byPrefix(DocumentRow("TfrmQryClientTotal", "客户催款统计表", "SqlQryClientQKTotal", 2,
                             Names({"OrderNO", "Amount", "PayAmount", "QKAmount", "AdjustAmount"}),
                             {clientName, clientCode, salesman, overDays}),
                 {{QStringLiteral("XJ"), documents::salesDeliveryKind().formClass}, {QStringLiteral("XS"), salesExpense}}),
        clientPay,
        detailOf(DocumentRow("TfrmQryCWExpenseTotal", "其他费用汇总表", "SQLQryCWExpenseTotal", 1, with("OrderNo", amount), {orderNo, account}),
                 "TfrmQryCWExpenseDetail", kOrderNo, {}),
        opening(DocumentRow("TfrmQryCWExpenseDetail", "其他费用明细表", "SQLQryCWExpenseDetail", 2, with("OrderNo", amount), {orderNo, account}),
                otherExpense),
        detailOf(DocumentRow("TfrmQryCWInComeTotal", "其他收入单汇总表", "SQLQryCWInComeTotal", 1, with("OrderNo", amount), {orderNo, account}),
                 "TfrmQryCWInComeDetail", kOrderNo, {}),
        opening(DocumentRow("TfrmQryCWInComeDetail", "其他收入明细表", "SQLQryCWInComeDetail", 2, with("OrderNo", amount), {orderNo, account}),
                otherIncome),
        // By item: the detail's rows are the item's by its code; its item box shows the name.
        detailOf(DocumentRow("TfrmQryExpenseTotal", "费用汇总表", "SQLExpenseTotal", 1, with("ExpenseCode", amount),
                             {expenseItem, employee, department}),
                 "TfrmQryExpenseDetail", QStringLiteral("ExpenseCode"),
                 {carried("suiEdtDepartment", "frmQryExpenseDetail"), carried("suiEdtEmployee", "suiEdtEmployee")},
                 {carried("ExpenseName", "suiedtExpense")}),
        byPrefix(DocumentRow("TfrmQryExpenseDetail", "费用明细", "SQLExpenseDetail", 2, with("OrderNo", amount),
                             {Box("frmQryExpenseDetail", "DepartmentName", TextEqual, "部门名称", Department), expenseItem, employee}),
                 {{QStringLiteral("XF"), salesExpense}, {QStringLiteral("FY"), otherExpense}, {QStringLiteral("CY"), purchaseExpense}}),
        detailOf(DocumentRow("TfrmQryInComeTotal", "其他收入汇总", "SQLCWIncomeTotal", 1, with("ExpenseCode", amount),
                             {employee, department, expenseItem}),
                 "TfrmQryInComeDetail", QStringLiteral("ExpenseCode"),
                 {carried("suiEdtDepartment", "suiEdit1"), carried("suiEdtEmployee", "suiEdtEmployee")}, {carried("ExpenseName", "suiedtExpense")}),
        opening(DocumentRow("TfrmQryInComeDetail", "其他收入单明细", "SQLIncomeDetail", 2, with("OrderNo", amount),
                            {Box("suiEdit1", "DepartmentName", TextEqual, "部门名称", Department),
                             Box("suiedtExpense", "ExpenseName", TextContains, "费用项目", Expense), employee}),
                otherIncome),
    };
}

} // namespace tavro::reports
