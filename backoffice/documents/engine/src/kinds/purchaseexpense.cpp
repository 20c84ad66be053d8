/*
 * Describes the purchase side of the expense document. An ExpenseSide is filled with the purchase
 * tables, the supplier field and the memo texts, makeExpenseKind() turns it into a DocumentKind,
 * and the window, picker and query names are then set on the result. The finished kind is built
 * once and shared by reference.
 */
#include "expenses.h"
#include "tavro/documents/purchasing.h"

namespace tavro::documents {

const DocumentKind &purchaseExpenseKind()
{
    // A function-local static runs the lambda at the first call only, so later changes to o or k
    // have no way in.
    static const DocumentKind kind = [] {
        ExpenseSide o;
        o.side = DocumentKind::Side::Purchase;
        o.header = QStringLiteral("JHExpense");
        o.lines = QStringLiteral("JHExpenseDetail");
        o.pay = QStringLiteral("JHPay");
        o.payLines = QStringLiteral("JHPayDetail");
        o.link = QStringLiteral("JHPayOrderNO");
        o.partnerField = QStringLiteral("SupplierNo");
        o.partnerMissing = QStringLiteral("供应商不能为空！ ");
        o.raising = QStringLiteral("对方垫付");  // the supplier paid it: the business owes more
        o.accountSign = -1;
        o.caption = QStringLiteral("进货费用单");
        o.otherPaidMemo = QStringLiteral("对方垫付的<结款>方式生成");
        o.wePaidMemo = QStringLiteral("我方垫付的<结款>方式生成");
        o.redMemoNamesCopy = false;
        // o has to be complete here, as k is made from it; the assignments below replace whatever
        // the shared builder put in the same fields.
        DocumentKind k = makeExpenseKind(o);
        k.moduleNo = QStringLiteral("frmJHExpense");
        k.formClass = QStringLiteral("TfrmJHExpense");
        k.pickerClass = QStringLiteral("TfrmSelectJHExpense");
        k.pickerSql = QStringLiteral("SQLSelectJHExpense");
        k.pickerDetailSql = QStringLiteral("SQLSelectJHExpenseDetail");
        k.lineRef = {QStringLiteral("ExpenseNo"), QString(), QString(), QString()};
        k.mainSql = QStringLiteral("SQLJHExpense");
        k.detailSql = QStringLiteral("SQLJHExpenseDetail");
        k.headerRefs = {{QStringLiteral("SupplierNo"), QStringLiteral("JBSupplier"), QStringLiteral("SupplierNo"), QStringLiteral("供应商")},
                        {QStringLiteral("RePayType"), QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"), QStringLiteral("结算帐户")}};
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
