#include "payments.h"

#include "kindsupport.h"

#include "tavro/documents/postings.h"

#include <cmath>

namespace tavro::documents {

namespace {
namespace payments_private {

using namespace kinds;

struct Payment {
    PaymentSide o;
    bool sale() const { return o.side == DocumentKind::Side::Sale; }

    static bool withLines(int type) { return type == 1 || type == 3; }

    Invalid validate(const Document &d) const
    {
        using P = Invalid::Part;
        const Dataset &h = d.header();
        if (h.isEmpty() || isBlank(h, QStringLiteral("OrderNo")))
            return {QStringLiteral("单据编号不能为空！"), QStringLiteral("OrderNo")};
        if (isBlank(h, QStringLiteral("OrderDate")))
            return {QStringLiteral("开单日期不能为空！"), QStringLiteral("OrderDate")};
        if (isBlank(h, o.partnerField))
            return {o.partnerMissing, o.partnerField};
        const int type = h.value(0, QStringLiteral("PayType")).toInt();
        if (type < 1 || type > 5)
            return {o.typeMissing, QStringLiteral("PayType")};
        if (isBlank(h, QStringLiteral("RePayType")) && type != 3 && type != 4)
            return {QStringLiteral("结算帐户不能为空！ "), QStringLiteral("RePayType")};
        if (isBlank(h, QStringLiteral("Amount")))
            return {o.amountMissing, QStringLiteral("Amount")};
        if (withLines(type)) {
            if (d.lines().isEmpty())
                return {QStringLiteral("单据明细不能为空！ "), QString(), P::Lines};
            double sum = 0;
            for (int r = 0; r < d.lines().rowCount(); ++r)
                sum += d.lines().value(r, QStringLiteral("Amount")).toDouble();
            // Compared at four decimals, as the amounts are kept.
            if (std::llround(sum * 10000) != std::llround(h.value(0, QStringLiteral("Amount")).toDouble() * 10000))
                return {o.amountDiffers, QStringLiteral("Amount")};
        }
        return {};
    }

    // The moves of one stored payment by its type; sign -1 takes them back.
    void post(const Session &s, const QString &no, const Dataset &h, int sign) const
    {
        const int type = h.value(0, QStringLiteral("PayType")).toInt();
        const QString partner = h.value(0, o.partnerField).toString();
        const QString account = h.value(0, QStringLiteral("RePayType")).toString();
        const double a = sign * h.value(0, QStringLiteral("Amount")).toDouble();
        const double j = sign * h.value(0, QStringLiteral("AdjustAmount")).toDouble();
        auto partnerAdd = [&](bool advance, double v) {
            sale() ? UpdateClientBalance(s, partner, advance, v, true) : UpdateSupplierBalance(s, partner, advance, v, true);
        };
        // Money received raises the account, money paid lowers it.
        auto accountAdd = [&](double v) { UpdateAccountBalance(s, account, sale(), v); };
        switch (type) {
        case 1:
            o.applyCollation(s, no, sign > 0);
            partnerAdd(false, -a);
            accountAdd(a - j);
            break;
        case 2:
            partnerAdd(true, a);
            accountAdd(a);
            break;
        case 3:
            o.applyCollation(s, no, sign > 0);
            partnerAdd(false, -a);
            partnerAdd(true, -a);
            break;
        case 4:
            partnerAdd(false, a);
            partnerAdd(true, a);
            break;
        case 5:
            partnerAdd(false, -a);
            accountAdd(a);
            break;
        default:
            break;
        }
    }

    // A warehouse document's own settlement that drew its order's prepayment from the advance
    // moved the account by the money paid only, while its amount holds both: a negated copy
    // cannot take back what it moved, so it is reversed with its document.
    void refuseCarriedPrepayment(const Session &s, const QString &no) const
    {
        const Dataset src = s.db().query(QStringLiteral("SELECT w.OrderNo FROM %1 p JOIN %2 w ON w.OrderNo=p.BillOrderNo AND w.%3=p.OrderNo "
                                                        "WHERE p.OrderNo=? AND p.PayType=1 AND ABS(COALESCE(w.OrderPreAmt,0))>0.00001")
                                             .arg(o.pay, o.stock, o.stockLink),
                                         Params{no});
        if (!src.isEmpty())
            refuse(QStringLiteral("该单由%1《%2》结款生成，含订单%3款，不能单独冲红，请冲红对应单据！")
                       .arg(o.stockCaption, src.text(QStringLiteral("OrderNo")), o.prepayName));
    }

    QString redReverse(Document &d) const
    {
        const Session &s = d.session();
        const QString red = kinds::makeRedCopy(
            s, {o.pay, o.payLines, QString(), QStringLiteral("PayOrderNo"), {QStringLiteral("Amount"), QStringLiteral("AdjustAmount")},
                {QStringLiteral("NowCollated"), QStringLiteral("Adjust"), QStringLiteral("Amount")}, {}},
            d.number());
        // The copy posts as an approval with its negated values.
        const Dataset copy = s.db().query(QStringLiteral("SELECT * FROM %1 WHERE OrderNo=?").arg(o.pay), Params{red});
        post(s, red, copy, 1);
        return red;
    }

    void beforeUnapprove(Document &d) const
    {
        if (d.headerFlag(QStringLiteral("CheckFlag")) != 1)
            refuse(QStringLiteral("该单未审核，不能反审核。"));
        const Session &s = d.session();
        const QString no = d.number();
        if (FindCollatedSource(s, o.pay, o.stock, o.stockLink, no))
            refuse(o.generatedRefusal);
        if (GetOrderFieldValue(s, o.pay, QStringLiteral("BillOrderNo"), no).isEmpty())
            return;
        for (const QString &source : o.generatingSources)
            if (!s.db().query(QStringLiteral("SELECT OrderNo FROM %1 WHERE %2=? AND COALESCE(CheckFlag,0)=1 LIMIT 1").arg(source, o.payLink), Params{no})
                     .isEmpty())
                refuse(QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！"));
    }
};

} // namespace payments_private
} // namespace

DocumentKind makePaymentKind(const PaymentSide &side)
{
    using namespace payments_private;
    const auto p = std::make_shared<Payment>(Payment{side});
    DocumentKind k;
    k.side = side.side;
    k.headerTable = side.pay;
    k.lineTable = side.payLines;
    k.billName = side.pay;
    k.offersCopy = false;
    k.headerRefs = {{side.partnerField, side.partnerTable, side.partnerField, side.partnerCaption},
                    {QStringLiteral("RePayType"), QStringLiteral("JBAccountDetail"), QStringLiteral("AccSubjectNo"), QStringLiteral("结算帐户")}};
    // The settled documents live in two tables; the line names one by its number.
    k.lineRef = {QStringLiteral("PayOrderNo"), QString(), QString(), QString()};
    k.headerSums = {{QStringLiteral("AdjustAmount"), QStringLiteral("Adjust")}};
    k.footerFields = {QStringLiteral("PayOrderNo"), QStringLiteral("NeedPayAmount"), QStringLiteral("Amount"), QStringLiteral("RealPayAmount"),
                      QStringLiteral("NowCollated"), QStringLiteral("Adjust")};
    k.validate = [p](const Document &d) { return p->validate(d); };
    k.approve = [p](Document &d) { p->post(d.session(), d.number(), d.header(), 1); };
    k.beforeRed = [p](Document &d) { p->refuseCarriedPrepayment(d.session(), d.number()); };
    k.redReverse = [p](Document &d) { return p->redReverse(d); };
    k.beforeUnapprove = [p](Document &d) { p->beforeUnapprove(d); };
    k.unapprove = [p](Document &d) { p->post(d.session(), d.number(), d.header(), -1); };
    return k;
}

const DocumentKind &customerReceiptKind()
{
    static const DocumentKind kind = [] {
        PaymentSide o;
        o.side = DocumentKind::Side::Sale;
        o.pay = QStringLiteral("XSReceive");
        o.payLines = QStringLiteral("XSReceiveDetail");
        o.partnerField = QStringLiteral("ClientNo");
        o.partnerTable = QStringLiteral("JBClient");
        o.partnerCaption = QStringLiteral("客户");
        o.needColumn = QStringLiteral("NeedRecive");
        o.stock = QStringLiteral("CKXSCheck");
        o.stockLink = QStringLiteral("XSReceiveOrderNo");
        o.partnerMissing = QStringLiteral("客户不能为空！ ");
        o.typeMissing = QStringLiteral("收款类型不能为空！ ");
        o.amountMissing = QStringLiteral("未输入收款款金额！ ");
        o.amountDiffers = QStringLiteral("收款金额必须与收款明细的总金额相等！ ");
        o.generatedRefusal = QStringLiteral("该单为销售出库单自动生成，不允许反审核，请反审核对应单据！");
        o.stockCaption = QStringLiteral("销售出库单");
        o.prepayName = QStringLiteral("预收");
        o.applyCollation = ApplyXSReceiveCollation;
        o.generatingSources = {QStringLiteral("XSOrder"), QStringLiteral("XSReOrder"), QStringLiteral("XSExpense")};
        o.payLink = QStringLiteral("XSReceiveOrderNo");
        DocumentKind k = makePaymentKind(o);
        k.moduleNo = QStringLiteral("frmXSPay");
        k.caption = QStringLiteral("销售收款单");
        k.formClass = QStringLiteral("TfrmXSPay");
        k.pickerClass = QStringLiteral("TfrmSelectXSPay");
        k.pickerSql = QStringLiteral("SQLSelectXSPay");
        k.pickerDetailSql = QStringLiteral("SQLSelectXSPayDetail");
        k.mainSql = QStringLiteral("SQLXSPay");
        k.detailSql = QStringLiteral("SQLXSPayDetail");
        return k;
    }();
    return kind;
}

} // namespace tavro::documents
