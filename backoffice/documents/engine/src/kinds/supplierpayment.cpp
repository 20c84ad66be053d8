#include "tavro/documents/purchasing.h"

#include "kindsupport.h"
#include "tavro/documents/postings.h"
#include "tavro/platform/sqltext.h"

#include <cmath>

namespace tavro::documents {

namespace {

using kinds::isBlank;
using kinds::newNumber;
using kinds::refuse;

const QString kHeader = QStringLiteral("JHPay");
const QString kLines = QStringLiteral("JHPayDetail");

double round4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

Invalid validate(const Document &d)
{
    const Dataset &h = d.header();
    Invalid i = kinds::purchaseHeaderBlank(h);
    if (!i.failed())
        i = kinds::firstBlank(h, {{"PayType", "付款类型不能为空！ "}});
    if (i.failed())
        return i;
    const int type = h.value(0, QStringLiteral("PayType")).toInt();
    if (type != 3 && type != 4 && isBlank(h, QStringLiteral("RePayType")))
        return {QStringLiteral("结算帐户不能为空！ "), QStringLiteral("RePayType")};
    if (isBlank(h, QStringLiteral("Amount")))
        return {QStringLiteral("未输入付款金额！ "), QStringLiteral("Amount")};
    if (type == 1 || type == 3) {
        if (d.lines().isEmpty())
            return {QStringLiteral("单据明细不能为空！ "), QString(), Invalid::Part::Lines};
        // Compared as the footer shows them: fixed point with four decimals.
        double sum = 0;
        for (int r = 0; r < d.lines().rowCount(); ++r)
            sum += d.lines().value(r, QStringLiteral("Amount")).toDouble();
        if (round4(sum) != round4(h.value(0, QStringLiteral("Amount")).toDouble()))
            return {QStringLiteral("付款金额必须与付款明细的总金额相等！ "), QStringLiteral("Amount")};
    }
    return {};
}

// The balances of one stored payment, by its pay type; sign -1 takes them back.
void post(const Session &s, const QString &no, int sign)
{
    const Dataset h = s.db().query(QStringLiteral("SELECT SupplierNo, RePayType, PayType, COALESCE(Amount,0) AS A, COALESCE(AdjustAmount,0) AS J "
                                                  "FROM JHPay WHERE OrderNo=?"),
                                   Params{no});
    if (h.isEmpty())
        return;
    const QString supplier = h.text(QStringLiteral("SupplierNo"));
    const QString account = h.text(QStringLiteral("RePayType"));
    const double a = sign * h.toDouble(QStringLiteral("A"));
    const double j = sign * h.toDouble(QStringLiteral("J"));
    switch (h.toInt(QStringLiteral("PayType"))) {
    case 1:  // payables: the documents settled, the whole amount off the payable, the money off the account
        ApplyJHPayCollation(s, no, sign > 0);
        UpdateSupplierBalance(s, supplier, false, a, false);
        UpdateAccountBalance(s, account, false, a - j);
        break;
    case 2:  // prepayment
        UpdateSupplierBalance(s, supplier, true, a, true);
        UpdateAccountBalance(s, account, false, a);
        break;
    case 3:  // advance set against payables
        ApplyJHPayCollation(s, no, sign > 0);
        UpdateSupplierBalance(s, supplier, false, a, false);
        UpdateSupplierBalance(s, supplier, true, a, false);
        break;
    case 4:  // payables turned into advance
        UpdateSupplierBalance(s, supplier, true, a, true);
        UpdateSupplierBalance(s, supplier, false, a, true);
        break;
    case 5:  // paid without documents
        UpdateSupplierBalance(s, supplier, false, a, false);
        UpdateAccountBalance(s, account, false, a);
        break;
    default:
        break;
    }
}

void approve(Document &d)
{
    post(d.session(), d.number(), 1);
}

void unapprove(Document &d)
{
    post(d.session(), d.number(), -1);
}

// A payment another document's approval generated goes with that document: a settling receipt
// (its own text), or an order, return or expense that still names it.
void refuseGenerated(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    if (FindCollatedSource(s, kHeader, QStringLiteral("CKJHCheck"), QStringLiteral("JHPayOrderNo"), no))
        refuse(QStringLiteral("该单为采购入库单自动生成，不允许反审核，请反审核对应单据！"));
    if (GetOrderFieldValue(s, kHeader, QStringLiteral("BillOrderNo"), no).isEmpty())
        return;
    for (const char *source : {"JHOrder", "JHReOrder", "JHExpense"})
        if (!s.db().query(QStringLiteral("SELECT OrderNo FROM %1 WHERE JHPayOrderNO=? AND COALESCE(CheckFlag,0)=1 LIMIT 1").arg(QLatin1String(source)),
                          Params{no})
                 .isEmpty())
            refuse(QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！"));
}

QString redReverse(Document &d)
{
    const Session &s = d.session();
    const QString no = d.number();
    const QString red = newNumber(s, kHeader);
    kinds::copyRed(s, kHeader, kLines, QStringLiteral("PayOrderNo"), no, red, {QStringLiteral("Amount"), QStringLiteral("AdjustAmount")},
                   {QStringLiteral("NowCollated"), QStringLiteral("Adjust"), QStringLiteral("Amount")});
    // The copy posted as an approval undoes the reversed payment.
    post(s, red, 1);
    return red;
}

} // namespace

const DocumentKind &supplierPaymentKind()
{
    static const DocumentKind kind = [] {
        DocumentKind k;
        k.moduleNo = QStringLiteral("frmJHPay");
        k.caption = QStringLiteral("进货付款单");
        k.formClass = QStringLiteral("TfrmJHPay");
        k.pickerClass = QStringLiteral("TfrmSelectJHPay");
        k.pickerSql = QStringLiteral("SQLSelectJHPay");
        k.pickerDetailSql = QStringLiteral("SQLSelectJHPayDetail");
        k.side = DocumentKind::Side::Purchase;
        k.headerTable = kHeader;
        k.lineTable = kLines;
        k.lineRef = {QStringLiteral("PayOrderNo"), QString(), QString(), QString()};
        k.billName = kHeader;
        k.mainSql = QStringLiteral("SQLJHPay");
        k.detailSql = QStringLiteral("SQLJHPayDetail");
        k.footerFields = {QStringLiteral("PayOrderNo"), QStringLiteral("NeedPayAmount"), QStringLiteral("Amount"), QStringLiteral("RealPayAmount"),
                          QStringLiteral("NowCollated"), QStringLiteral("Adjust")};
        k.headerRefs = {{QStringLiteral("SupplierNo"), QStringLiteral("JBSupplier"), QStringLiteral("SupplierNo"), QStringLiteral("供应商")},
                        {QStringLiteral("RePayType"), QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"), QStringLiteral("结算帐户")}};
        k.headerSums = {{QStringLiteral("AdjustAmount"), QStringLiteral("Adjust")}};
        k.validate = validate;
        k.approve = approve;
        k.redReverse = redReverse;
        k.beforeUnapprove = refuseGenerated;
        k.unapprove = unapprove;
        return k;
    }();
    return kind;
}

double AllocatePayment(Dataset &lines, double amount)
{
    double rest = amount;
    for (int r = 0; r < lines.rowCount(); ++r) {
        if (lines.value(r, QStringLiteral("PayOrderNo")).toString().trimmed().isEmpty())
            continue;
        double now = 0;
        if (rest != 0) {
            const double need = lines.value(r, QStringLiteral("NeedPayAmount")).toDouble();
            const double real = lines.value(r, QStringLiteral("RealPayAmount")).toDouble();
            if (std::abs(need) - std::abs(real) > std::abs(rest)) {
                now = rest;
                rest = 0;
            } else {
                now = need - real;
                rest = round4(rest - now);
            }
        }
        lines.setValue(r, QStringLiteral("NowCollated"), now);
        lines.setValue(r, QStringLiteral("Amount"), now + lines.value(r, QStringLiteral("Adjust")).toDouble());
    }
    return rest;
}

Dataset OpenPayables(const Session &s, const QString &supplierNo, const QDate &from, const QDate &to, const QString &numberLike)
{
    const Dataset sqlRow = s.db().query(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{QStringLiteral("SQLSelectPayDetail")});
    QString where = QStringLiteral(" CheckFlag=1 AND COALESCE(RedFlag,0)<>1 AND COALESCE(HasRed,0)<>1 "
                                   "AND ABS(COALESCE(NeedPayAmount,0))>ABS(COALESCE(PayAmount,0)+COALESCE(AdjustAmount,0)) ");
    Params p;
    if (!supplierNo.isEmpty()) {
        where += QStringLiteral(" AND SupplierNo=? ");
        p << supplierNo;
    }
    if (from.isValid()) {
        where += QStringLiteral(" AND OrderDate>=? ");
        p << from.startOfDay();
    }
    if (to.isValid()) {
        where += QStringLiteral(" AND OrderDate<? ");
        p << to.addDays(1).startOfDay();
    }
    if (!numberLike.isEmpty()) {
        where += QStringLiteral(" AND PDOrderNo LIKE ? ESCAPE '\\' ");
        p << QLatin1Char('%') + sql::escapeLike(numberLike) + QLatin1Char('%');
    }
    const QString text = sqlRow.isEmpty() ? QString() : sqlRow.text(QStringLiteral("DataSql"));
    if (text.isEmpty())
        return {};
    return s.db().query(QString(text).replace(QStringLiteral("%s"), where), p);
}

} // namespace tavro::documents
