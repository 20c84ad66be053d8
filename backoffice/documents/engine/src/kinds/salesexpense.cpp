/*
 * Builds the description of the sales expense document on the first call and returns the same
 * constant object from then on. Table names, messages and the account sign are collected in an
 * ExpenseSide, makeExpenseKind turns them into a DocumentKind, and the form, picker, query and
 * reference names are then set on that result.
 */
#include "expenses.h"

namespace tavro::documents {

const DocumentKind &salesExpenseKind()
{
    static const DocumentKind kind = [] {
        ExpenseSide o;
        o.side = DocumentKind::Side::Sale;
        o.header = QStringLiteral("XSExpense");
        o.lines = QStringLiteral("XSExpenseDetail");
        o.pay = QStringLiteral("XSReceive");
        o.payLines = QStringLiteral("XSReceiveDetail");
        o.link = QStringLiteral("XSReceiveOrderNo");
        o.partnerField = QStringLiteral("ClientNo");
        o.partnerMissing = QStringLiteral("客户不能为空！ ");
        o.raising = QStringLiteral("我方垫付");  // the business paid it for the client: the client owes more
        o.accountSign = 1;
        o.caption = QStringLiteral("销售费用单");
        o.otherPaidMemo = QStringLiteral("对方垫付的<结款>方式生成");
        o.wePaidMemo = QStringLiteral("我方付垫付<结款>方式生成");
        o.redMemoNamesCopy = true;
        DocumentKind k = makeExpenseKind(o);
        k.moduleNo = QStringLiteral("frmXSExpense");
        k.formClass = QStringLiteral("TfrmXSExpense");
        k.pickerClass = QStringLiteral("TfrmSelectXSExpense");
        k.pickerSql = QStringLiteral("SQLSelectXSExpense");
        k.pickerDetailSql = QStringLiteral("SQLSelectXSExpenseDetail");
        k.lineRef = {QStringLiteral("ExpenseNo"), QStringLiteral("JBExpense"), QStringLiteral("ExpenseNo"), QStringLiteral("费用项目")};
        k.mainSql = QStringLiteral("SQLXSExpense");
        k.detailSql = QStringLiteral("SQLXSExpenseDetail");
        // The column on the document and the key it points to need not share a name: RePayType
        // holds an AccSubjectNo of JBAccountDetail, the same pair moveBalances joins on when it
        // changes an account's balance.
        k.headerRefs = {{QStringLiteral("ClientNo"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), QStringLiteral("客户")},
                        {QStringLiteral("RePayType"), QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"), QStringLiteral("结算帐户")}};
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
