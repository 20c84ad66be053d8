#include "kindsupport.h"

#include "tavro/documents/postings.h"

namespace tavro::documents {

namespace {

const QString kHeader = QStringLiteral("XSExpense");
const QString kLines = QStringLiteral("XSExpenseDetail");
const QString kReceipt = QStringLiteral("XSReceive");
const QString kOtherPaid = QStringLiteral("对方垫付");   // the client paid: the receivable falls
const QString kWePaid = QStringLiteral("我方垫付");      // the business paid: the receivable rises

using namespace kinds;

// +1 when the expense raises what the client owes, -1 when it lowers it, 0 for an own cost.
int direction(const Dataset &h)
{
    const QString type = h.value(0, QStringLiteral("ExpenseType")).toString().trimmed();
    return type == kWePaid ? 1 : type == kOtherPaid ? -1 : 0;
}

QString memo(bool red, const QString &no, int dir)
{
    return (red ? QStringLiteral("由冲红销售费用单《") : QStringLiteral("由销售费用单《")) + no
           + (dir > 0 ? QStringLiteral("》我方付垫付<结款>方式生成") : QStringLiteral("》对方垫付的<结款>方式生成"));
}

Invalid validate(const Document &d)
{
    using P = Invalid::Part;
    const Dataset &h = d.header();
    if (h.isEmpty() || isBlank(h, QStringLiteral("OrderNo")))
        return {QStringLiteral("单据编号不能为空！"), QStringLiteral("OrderNo")};
    if (isBlank(h, QStringLiteral("OrderDate")))
        return {QStringLiteral("开单日期不能为空！"), QStringLiteral("OrderDate")};
    if (isBlank(h, QStringLiteral("ClientNo")))
        return {QStringLiteral("客户不能为空！ "), QStringLiteral("ClientNo")};
    if (isBlank(h, QStringLiteral("ExpenseType")))
        return {QStringLiteral("费用类型不能为空！ "), QStringLiteral("ExpenseType")};
    if (d.lines().isEmpty())
        return {QStringLiteral("单据明细不能为空！ "), QString(), P::Lines};
    if (h.value(0, QStringLiteral("CollateType")).toInt() == 1 && isBlank(h, QStringLiteral("RePayType")))
        return {QStringLiteral("结款时,请选择结算帐户！ "), QStringLiteral("RePayType")};
    return {};
}

// The receipt that settles a collated expense at once (negative when the client paid) and the
// settlement account it moves; the receivable does not move.
QString settle(const Session &s, const QString &no, const QString &account, double amount, int dir, const QString &text)
{
    return settleItself(s, DocumentKind::Side::Sale, kHeader, no, text, dir > 0, account, dir > 0, amount);
}

void approve(Document &d)
{
    const Session &s = d.session();
    const Dataset &h = d.header();
    const QString no = d.number();
    const int dir = direction(h);
    const double amount = h.value(0, QStringLiteral("Amount")).toDouble();
    const QString client = h.value(0, QStringLiteral("ClientNo")).toString();
    if (h.value(0, QStringLiteral("CollateType")).toInt() == 0) {
        if (dir != 0)
            UpdateClientBalance(s, client, false, amount, dir > 0);
        return;
    }
    QString r;
    if (dir != 0) {
        r = settle(s, no, h.value(0, QStringLiteral("RePayType")).toString(), amount, dir, memo(false, no, dir));
        SetOrderPayAmount(s, kHeader, no, amount, true);
    }
    UpdateOrderField(s, kHeader, no, QStringLiteral("XSReceiveOrderNo"), r);
}

void beforeUnapprove(Document &d)
{
    // A customer receipt has settled or written off part of it.
    if (d.header().value(0, QStringLiteral("CollateType")).toInt() == 0
        && (d.header().value(0, QStringLiteral("PayAmount")).toDouble() != 0 || d.header().value(0, QStringLiteral("AdjustAmount")).toDouble() != 0))
        refuse(QStringLiteral("该单已结款，不能反审核。"));
}

void unapprove(Document &d)
{
    const Session &s = d.session();
    const Dataset &h = d.header();
    const QString no = d.number();
    const int dir = direction(h);
    const double amount = h.value(0, QStringLiteral("Amount")).toDouble();
    if (h.value(0, QStringLiteral("CollateType")).toInt() == 0) {
        if (dir != 0)
            UpdateClientBalance(s, h.value(0, QStringLiteral("ClientNo")).toString(), false, amount, dir < 0);
        return;
    }
    if (dir != 0) {
        const QString r = h.value(0, QStringLiteral("XSReceiveOrderNo")).toString();
        if (!r.isEmpty())
            DeleteOrderRows(s, kReceipt, QStringLiteral("XSReceiveDetail"), QStringLiteral("OrderNo"), r, true);
        // The receipt's settlement is taken back; what was written off before stays its own.
        SetOrderPayAmount(s, kHeader, no, amount, false);
        UpdateAccountBalance(s, h.value(0, QStringLiteral("RePayType")).toString(), dir < 0, amount);
    }
    UpdateOrderField(s, kHeader, no, QStringLiteral("XSReceiveOrderNo"), QString());
}

QString redReverse(Document &d)
{
    const Session &s = d.session();
    const Dataset &h = d.header();
    const QString no = d.number();
    const QString red = kinds::makeRedCopy(s,
                                                 {kHeader, kLines, QString(), QStringLiteral("ExpenseNo"),
                                                  {QStringLiteral("Amount"), QStringLiteral("PayAmount"), QStringLiteral("AdjustAmount")},
                                                  {QStringLiteral("Amount")},
                                                  {QStringLiteral("XSReceiveOrderNo")}},
                                                 no);

    const int dir = direction(h);
    const double redAmount = -h.value(0, QStringLiteral("Amount")).toDouble();
    const QString client = h.value(0, QStringLiteral("ClientNo")).toString();
    if (dir == 0)
        return red;
    const bool collate = h.value(0, QStringLiteral("CollateType")).toInt() != 0;
    if (!collate || IsBillOrderFlagSet(s, kReceipt, QStringLiteral("HasRed"), no)) {
        // The red amount moves the receivable with the sign of the type.
        UpdateClientBalance(s, client, false, redAmount, dir > 0);
    } else {
        // The red copy's own receipt, of the negated amount; its paid amount is negated already.
        const QString r = settle(s, red, h.value(0, QStringLiteral("RePayType")).toString(), redAmount, dir, memo(true, red, dir));
        UpdateOrderField(s, kHeader, red, QStringLiteral("XSReceiveOrderNo"), r);
    }
    if (collate) {
        const QString old = h.value(0, QStringLiteral("XSReceiveOrderNo")).toString();
        if (!old.isEmpty())
            SetOrderHasRed(s, kReceipt, old);
    }
    return red;
}

} // namespace

const DocumentKind &salesExpenseKind()
{
    static const DocumentKind kind = [] {
        DocumentKind k;
        k.side = DocumentKind::Side::Sale;
        k.moduleNo = QStringLiteral("frmXSExpense");
        k.caption = QStringLiteral("销售费用单");
        k.formClass = QStringLiteral("TfrmXSExpense");
        k.pickerClass = QStringLiteral("TfrmSelectXSExpense");
        k.pickerSql = QStringLiteral("SQLSelectXSExpense");
        k.pickerDetailSql = QStringLiteral("SQLSelectXSExpenseDetail");
        k.headerTable = kHeader;
        k.lineTable = kLines;
        k.billName = kHeader;
        k.mainSql = QStringLiteral("SQLXSExpense");
        k.detailSql = QStringLiteral("SQLXSExpenseDetail");
        k.footerFields = {QStringLiteral("ExpenseName"), QStringLiteral("Amount")};
        k.headerRefs = {{QStringLiteral("ClientNo"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), QStringLiteral("客户")},
                        {QStringLiteral("RePayType"), QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"), QStringLiteral("结算帐户")}};
        k.lineRef = {QStringLiteral("ExpenseNo"), QStringLiteral("JBExpense"), QStringLiteral("ExpenseNo"), QStringLiteral("费用项目")};
        k.linkFields = {QStringLiteral("XSReceiveOrderNo")};
        k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")}};
        k.validate = validate;
        k.approve = approve;
        k.beforeUnapprove = beforeUnapprove;
        k.unapprove = unapprove;
        k.redReverse = redReverse;
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
