#include "tavro/documents/purchasing.h"

#include "kindsupport.h"
#include "tavro/documents/postings.h"

namespace tavro::documents {

namespace {

using kinds::isBlank;
using kinds::newNumber;
using kinds::refuse;

const QString kHeader = QStringLiteral("JHExpense");
const QString kLines = QStringLiteral("JHExpenseDetail");
const QString kPay = QStringLiteral("JHPay");
const QString kPayLines = QStringLiteral("JHPayDetail");

// Whom the cost concerns: +1 the supplier paid it ("对方垫付", the payable grows), -1 the business
// paid it for the supplier ("我方垫付"), 0 the business's own cost.
int direction(const QString &expenseType)
{
    const QString t = expenseType.trimmed();
    return t == QStringLiteral("对方垫付") ? 1 : t == QStringLiteral("我方垫付") ? -1 : 0;
}

struct Stored {
    QString supplier, account, payNo, type;
    bool collate = false;
    double amount = 0;
};

Stored readStored(const Session &s, const QString &no)
{
    const Dataset d = s.db().query(QStringLiteral("SELECT SupplierNo, RePayType, JHPayOrderNO, ExpenseType, CollateType, COALESCE(Amount,0) AS Amount "
                                                  "FROM JHExpense WHERE OrderNo=?"),
                                   Params{no});
    Stored st;
    if (d.isEmpty())
        return st;
    st.supplier = d.text(QStringLiteral("SupplierNo"));
    st.account = d.text(QStringLiteral("RePayType"));
    st.payNo = d.text(QStringLiteral("JHPayOrderNO"));
    st.type = d.text(QStringLiteral("ExpenseType")).trimmed();
    st.collate = d.toInt(QStringLiteral("CollateType")) != 0;
    st.amount = d.toDouble(QStringLiteral("Amount"));
    return st;
}

QString memo(bool red, const QString &no, const QString &type)
{
    return (red ? QStringLiteral("由冲红进货费用单《") : QStringLiteral("由进货费用单《")) + no + QStringLiteral("》") + type
        + QStringLiteral("的<结款>方式生成");
}

Invalid validate(const Document &d)
{
    const Dataset &h = d.header();
    Invalid i = kinds::purchaseHeaderBlank(h);
    if (!i.failed())
        i = kinds::firstBlank(h, {{"ExpenseType", "费用类型不能为空！ "}});
    if (i.failed())
        return i;
    if (d.lines().isEmpty())
        return {QStringLiteral("单据明细不能为空！ "), QString(), Invalid::Part::Lines};
    if (kinds::collateWithoutAccount(h))
        return {QStringLiteral("结款时,请选择结算帐户！ "), QStringLiteral("RePayType")};
    return {};
}

void approve(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const Stored st = readStored(s, no);
    const int g = direction(st.type);
    if (!st.collate) {
        if (g != 0)
            UpdateSupplierBalance(s, st.supplier, false, g * st.amount, true);
        return;
    }
    QString pay;
    if (g != 0) {
        // Settled at once: a payment of the supplier collating this expense, money out of the
        // account for a cost the supplier advanced, into it for one the business advanced.
        pay = kinds::settleItself(s, DocumentKind::Side::Purchase, kHeader, no, memo(false, no, st.type), g > 0, st.account, g < 0, st.amount);
        SetOrderPayAmount(s, kHeader, no, st.amount, true);
    }
    UpdateOrderField(s, kHeader, no, QStringLiteral("JHPayOrderNO"), pay);
}

// Once a supplier payment has settled part of an unsettled expense, it stays approved.
void refuseSettled(Document &d)
{
    const Dataset h = d.db().query(QStringLiteral("SELECT CollateType FROM JHExpense WHERE OrderNo=? AND (COALESCE(PayAmount,0)<>0 OR COALESCE(AdjustAmount,0)<>0)"),
                                   Params{d.number()});
    if (!h.isEmpty() && h.toInt(QStringLiteral("CollateType")) == 0)
        refuse(QStringLiteral("该单已结款，不能反审核。"));
}

void unapprove(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const Stored st = readStored(s, no);
    const int g = direction(st.type);
    if (!st.collate) {
        if (g != 0)
            UpdateSupplierBalance(s, st.supplier, false, g * st.amount, false);
        return;
    }
    if (g != 0) {
        if (!st.payNo.isEmpty())
            DeleteOrderRows(s, kPay, kPayLines, QStringLiteral("OrderNo"), st.payNo, true);
        s.db().exec(QStringLiteral("UPDATE JHExpense SET PayAmount=0, AdjustAmount=0 WHERE OrderNo=?"), Params{no});
        UpdateAccountBalance(s, st.account, g > 0, st.amount);
    }
    UpdateOrderField(s, kHeader, no, QStringLiteral("JHPayOrderNO"), QString());
}

QString redReverse(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const Stored st = readStored(s, no);
    const int g = direction(st.type);
    const QString red = newNumber(s, kHeader);
    kinds::copyRed(s, kHeader, kLines, QStringLiteral("ExpenseNo"), no, red,
                   {QStringLiteral("Amount"), QStringLiteral("PayAmount"), QStringLiteral("AdjustAmount")}, {QStringLiteral("Amount")});
    const double a = -st.amount;
    if (!st.collate) {
        if (g != 0)
            UpdateSupplierBalance(s, st.supplier, false, g * a, true);
        return red;
    }
    if (g != 0) {
        if (IsBillOrderFlagSet(s, kPay, QStringLiteral("HasRed"), no)) {
            UpdateSupplierBalance(s, st.supplier, false, g * a, true);
        } else {
            kinds::settleItself(s, DocumentKind::Side::Purchase, kHeader, red, memo(true, no, st.type), g > 0, st.account, g < 0, a);
        }
    }
    if (!st.payNo.isEmpty())
        SetOrderHasRed(s, kPay, st.payNo);
    return red;
}

} // namespace

const DocumentKind &purchaseExpenseKind()
{
    static const DocumentKind kind = [] {
        DocumentKind k;
        k.moduleNo = QStringLiteral("frmJHExpense");
        k.caption = QStringLiteral("进货费用单");
        k.formClass = QStringLiteral("TfrmJHExpense");
        k.pickerClass = QStringLiteral("TfrmSelectJHExpense");
        k.pickerSql = QStringLiteral("SQLSelectJHExpense");
        k.pickerDetailSql = QStringLiteral("SQLSelectJHExpenseDetail");
        k.side = DocumentKind::Side::Purchase;
        k.headerTable = kHeader;
        k.lineTable = kLines;
        k.lineRef = {QStringLiteral("ExpenseNo"), QString(), QString(), QString()};
        k.billName = kHeader;
        k.mainSql = QStringLiteral("SQLJHExpense");
        k.detailSql = QStringLiteral("SQLJHExpenseDetail");
        k.footerFields = {QStringLiteral("ExpenseName"), QStringLiteral("Amount")};
        k.headerRefs = {{QStringLiteral("SupplierNo"), QStringLiteral("JBSupplier"), QStringLiteral("SupplierNo"), QStringLiteral("供应商")},
                        {QStringLiteral("RePayType"), QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"), QStringLiteral("结算帐户")}};
        k.linkFields = {QStringLiteral("JHPayOrderNO")};
        k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")}};
        k.validate = validate;
        k.approve = approve;
        k.redReverse = redReverse;
        k.beforeUnapprove = refuseSettled;
        k.unapprove = unapprove;
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
