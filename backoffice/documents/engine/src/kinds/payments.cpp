/*
 * Builds the document kind that customer receipts and supplier payments share, and fills in the
 * customer side. A PaymentSide holds the tables, fields and messages of one side; Payment wraps it
 * and supplies the hooks that makePaymentKind puts on the DocumentKind. Approval checks the lines
 * against the documents they settle and then posts to the partner's balances and the account.
 * Un-approval posts the same moves with the sign turned, while a red reversal posts a negated
 * copy. The header's PayType decides which checks and moves apply, so validate, beforeApprove and
 * post must agree on its meaning.
 */
#include "payments.h"

#include "kindsupport.h"

#include "tavro/database/money.h"
#include "tavro/documents/postings.h"

#include <cmath>

namespace tavro::documents {

namespace {
namespace payments_private {

using namespace kinds;

// Holds a copy of one side's settings and no other state, so one instance serves document after
// document; what belongs to a single payment comes in as arguments.
struct Payment {
    PaymentSide o;
    bool sale() const { return o.side == DocumentKind::Side::Sale; }

    // Types 1 and 3 settle documents through their lines. validate and beforeApprove ask here, but
    // post has its own switch, so a new settling type must be added in both places.
    static bool withLines(int type) { return type == 1 || type == 3; }

    // Returns the first failure with the field it concerns, or an empty Invalid when nothing is
    // wrong. The order matters: an empty header is caught before row 0 is read, and the type is
    // checked before the tests that depend on it.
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
        // A blank or non-numeric PayType converts to 0 and so falls to the same range check as a
        // 6.
        const int type = h.value(0, QStringLiteral("PayType")).toInt();
        if (type < 1 || type > 5)
            return {o.typeMissing, QStringLiteral("PayType")};
        // Types 3 and 4 move value between the balance due and the advance, and post leaves the
        // account alone for them, so they may go without one.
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
            // Both totals go onto the money grid first, because doubles such as 0.1 + 0.2 do not
            // add up to exactly 0.3. Lines of 60 and 40 need a header Amount of 100.
            if (!db::MoneyIsZero(db::OnMoneyGrid(sum) - db::OnMoneyGrid(h.value(0, QStringLiteral("Amount")).toDouble())))
                return {o.amountDiffers, QStringLiteral("Amount")};
        }
        return {};
    }

    // The lines of a stored payment of documents, each against the document it names: the first
    // in line order that names none of this side's documents to settle (an order, a number of
    // the wrong table), another partner's, an unapproved one, a red copy or a reversed one, or
    // that takes the document's settled amount beyond what it owes (with every other line of
    // the payment naming it, and the approved collations it already holds), is refused by its
    // line and document. The documents named are locked first, in key order, so that of two
    // payments approved at once the second reads what the first settled.
    void refuseBadCollation(const Session &s, const QString &no, const QString &partner) const
    {
        Connection &c = s.db();
        // The warehouse table is locked before the expense table for every payment of a side, so
        // two payments that name both sorts of document do not take these locks crosswise.
        for (const auto &[type, table] : {std::pair{1, o.stock}, std::pair{2, o.expense}})
            lockSourcesOfLines(c, table, o.payLines, no, QStringLiteral("PayOrderNo"), QStringLiteral("TableType=") + QString::number(type));
        // In the query l holds the payment's lines that name a document, V being NowCollated plus
        // Adjust. d holds the documents named, with a signed Need and the Paid so far; Need stays
        // null for a type that cannot be settled. t adds up V per document. The CASE stops at its
        // first match, so an unapproved document of another partner is reported for the partner.
        const QString m = c.driver().materializedClause();
        // With Need 100, Paid 60 and two lines of 30 and 20 on one document, the total is 110:
        // fault 6, reported on the line with the lowest SerialNo, with Remains 40. For a Need of
        // -100 the absolute values are compared, and the product test refuses a total of the
        // opposite sign: +10 times -100 is below zero.
        const Dataset first = c.query(
            QStringLiteral("WITH l AS %1(SELECT SerialNo, PayOrderNo, TableType, COALESCE(NowCollated,0)+COALESCE(Adjust,0) AS V FROM %2 "
                           "WHERE OrderNo=:no AND COALESCE(PayOrderNo,'')<>''), "
                           "d AS %1(SELECT 1 AS T, OrderNo, %3 AS P, CheckFlag, RedFlag, HasRed, "
                           "CASE InOutTypeNo WHEN 1 THEN COALESCE(Amount,0) WHEN 2 THEN -COALESCE(Amount,0) END AS Need, "
                           "COALESCE(PayAmount,0)+COALESCE(AdjustAmount,0) AS Paid FROM %4 WHERE OrderNo IN (SELECT PayOrderNo FROM l WHERE TableType=1) "
                           "UNION ALL SELECT 2, OrderNo, %3, CheckFlag, RedFlag, HasRed, "
                           "CASE ExpenseType WHEN :raising THEN COALESCE(Amount,0) WHEN :lowering THEN -COALESCE(Amount,0) END, "
                           "COALESCE(PayAmount,0)+COALESCE(AdjustAmount,0) FROM %5 WHERE OrderNo IN (SELECT PayOrderNo FROM l WHERE TableType=2)), "
                           "t AS %1(SELECT TableType, PayOrderNo, MIN(SerialNo) AS SN, SUM(V) AS V FROM l GROUP BY TableType, PayOrderNo) "
                           "SELECT * FROM (SELECT l.SerialNo, l.PayOrderNo, (SELECT COUNT(*) FROM l k WHERE k.SerialNo<=l.SerialNo) AS Pos, "
                           "COALESCE(d.Need,0)-COALESCE(d.Paid,0) AS Remains, "
                           "CASE WHEN d.OrderNo IS NULL OR d.Need IS NULL THEN 1 WHEN COALESCE(d.P,'')<>:partner THEN 2 "
                           "WHEN COALESCE(d.CheckFlag,0)<>1 THEN 3 WHEN COALESCE(d.RedFlag,0)=1 THEN 4 WHEN COALESCE(d.HasRed,0)=1 THEN 5 "
                           "WHEN t.SN=l.SerialNo AND (NOT (%6) OR (d.Paid+t.V)*d.Need<-%7) THEN 6 ELSE 0 END AS Fault "
                           "FROM l LEFT JOIN d ON d.T=l.TableType AND d.OrderNo=l.PayOrderNo "
                           "LEFT JOIN t ON t.TableType=l.TableType AND t.PayOrderNo=l.PayOrderNo) q "
                           "WHERE Fault<>0 ORDER BY SerialNo LIMIT 1")
                .arg(m, o.payLines, o.partnerField, o.stock, o.expense,
                     db::moneyReachesSql(QStringLiteral("ABS(d.Need)"), QStringLiteral("ABS(d.Paid+t.V)")), db::moneyHalfPlaceSql()),
            NamedParams{{QStringLiteral("no"), no},
                        {QStringLiteral("raising"), o.expenseRaising},
                        {QStringLiteral("lowering"), o.expenseLowering},
                        {QStringLiteral("partner"), partner}});
        // No row means no fault. A payment whose lines name no document at all also ends here.
        if (first.isEmpty())
            return;
        // Pos counts the lines that name a document, since l leaves the others out.
        const QString line = QStringLiteral("第%1行的单据《%2》").arg(first.toInt(QStringLiteral("Pos"))).arg(first.text(QStringLiteral("PayOrderNo")));
        // refuse does not return, so the cases need no break. The numbers are those of the Fault
        // column above and must change together with it; 0 is filtered out there, which leaves 6
        // for the default.
        switch (first.toInt(QStringLiteral("Fault"))) {
        case 1: refuse(line + QStringLiteral("不是可结算的") + o.settledCaption + QStringLiteral("，不能审核！"));
        case 2: refuse(line + QStringLiteral("不是该") + o.partnerCaption + QStringLiteral("的单据，不能审核！"));
        case 3: refuse(line + QStringLiteral("未审核，不能审核！"));
        case 4: refuse(line + QStringLiteral("是冲红单据，不能审核！"));
        case 5: refuse(line + QStringLiteral("已冲红，不能审核！"));
        default:
            refuse(line + QStringLiteral("的结算金额超过了未结金额（%1），不能审核！").arg(QString::number(first.toDouble(QStringLiteral("Remains")), 'f', 2)));
        }
    }

    void beforeApprove(Document &d) const
    {
        // Types 2, 4 and 5 settle no documents, so there is nothing to lock or compare. The lines
        // are read from the table by number, while type and partner come from the document's
        // header.
        if (withLines(d.header().value(0, QStringLiteral("PayType")).toInt()))
            refuseBadCollation(d.session(), d.number(), d.header().value(0, o.partnerField).toString());
    }

    // The moves of one stored payment by its type; sign -1 takes them back.
    void post(const Session &s, const QString &no, const Dataset &h, int sign) const
    {
        const int type = h.value(0, QStringLiteral("PayType")).toInt();
        const QString partner = h.value(0, o.partnerField).toString();
        const QString account = h.value(0, QStringLiteral("RePayType")).toString();
        // With the sign applied here, each case below states just the approving direction. An
        // Amount of 100 becomes -100 on un-approval, so type 2 then takes 100 off the advance.
        const double a = sign * h.value(0, QStringLiteral("Amount")).toDouble();
        const double j = sign * h.value(0, QStringLiteral("AdjustAmount")).toDouble();
        // The advance flag chooses between the partner's advance and the balance due; v carries
        // its own sign.
        auto partnerAdd = [&](bool advance, double v) {
            sale() ? UpdateClientBalance(s, partner, advance, v, true) : UpdateSupplierBalance(s, partner, advance, v, true);
        };
        // Money received raises the account, money paid lowers it.
        auto accountAdd = [&](double v) { UpdateAccountBalance(s, account, sale(), v); };
        switch (type) {
        // The adjusted part settles debt without money. Amount 100 with AdjustAmount 5 lowers the
        // balance due by 100 but passes 95 to the account.
        case 1:
            o.applyCollation(s, no, sign > 0);
            partnerAdd(false, -a);
            accountAdd(a - j);
            break;
        case 2:
            partnerAdd(true, a);
            accountAdd(a);
            break;
        // No money moves, so the account is not called: an Amount of 100 comes off the balance due
        // and off the advance.
        case 3:
            o.applyCollation(s, no, sign > 0);
            partnerAdd(false, -a);
            partnerAdd(true, -a);
            break;
        // The moves of type 3 with the sign turned and without collation: both balances rise by
        // the amount.
        case 4:
            partnerAdd(false, a);
            partnerAdd(true, a);
            break;
        // Like type 1 without collation or adjustment, so the whole Amount reaches the account.
        case 5:
            partnerAdd(false, -a);
            accountAdd(a);
            break;
        default:
            break;
        }
    }

    // A payment that goes with the document that made it is reversed with that document. A
    // warehouse document's own settlement that drew its order's prepayment from the advance
    // moved the account by the money paid only, while its amount holds both: a negated copy
    // cannot take back what it moved.
    void beforeRed(const Session &s, const QString &no) const
    {
        // The links must agree both ways: the payment names the warehouse document in BillOrderNo
        // and that document names the payment back. A generated payment whose document drew no
        // prepayment gives no row and passes.
        const Dataset src = s.db().query(QStringLiteral("SELECT w.OrderNo FROM %1 p JOIN %2 w ON w.OrderNo=p.BillOrderNo AND w.%3=p.OrderNo "
                                                        "WHERE p.OrderNo=? AND p.PayType=1 AND NOT %4")
                                             .arg(o.pay, o.stock, o.stockLink, db::moneyIsZeroSql(QStringLiteral("COALESCE(w.OrderPreAmt,0)"))),
                                         Params{no});
        if (!src.isEmpty())
            refuseRedAlone(QStringLiteral("%1《%2》结款").arg(o.stockCaption, src.text(QStringLiteral("OrderNo"))),
                           QStringLiteral("含订单%1款，").arg(o.prepayName));
        // An order's prepayment travels with the documents taken over from the order: while the
        // order stands, the prepayment goes with it.
        const Dataset order = s.db().query(QStringLiteral("SELECT o.OrderNo FROM %1 p JOIN %2 o ON o.OrderNo=p.BillOrderNo AND o.%3=p.OrderNo "
                                                          "WHERE p.OrderNo=? AND p.PayType=2 AND o.CheckFlag=1 AND COALESCE(o.HasRed,0)<>1 "
                                                          "AND COALESCE(o.RedFlag,0)<>1")
                                               .arg(o.pay, o.order, o.payLink),
                                           Params{no});
        if (!order.isEmpty())
            refuseRedAlone(QStringLiteral("%1《%2》的<%3>方式").arg(o.orderCaption, order.text(QStringLiteral("OrderNo")), o.prepayName), QString());
    }

    // Common wording for both refusals of beforeRed; why is a clause placed before the ban and may
    // be empty.
    [[noreturn]] static void refuseRedAlone(const QString &madeBy, const QString &why)
    {
        refuse(QStringLiteral("该单由%1生成，%2不能单独冲红，请冲红对应单据！").arg(madeBy, why));
    }

    QString redReverse(Document &d) const
    {
        const Session &s = d.session();
        // The lists name the fields to negate, first in the header, then in the lines. An amount
        // that post or the collation starts to use must be added here too, or the copy would take
        // back less than was posted.
        const QString red = kinds::makeRedCopy(
            s, {o.pay, o.payLines, QString(), QStringLiteral("PayOrderNo"), {QStringLiteral("Amount"), QStringLiteral("AdjustAmount")},
                {QStringLiteral("NowCollated"), QStringLiteral("Adjust"), QStringLiteral("Amount")}, {}},
            d.number());
        // The copy posts as an approval with its negated values.
        const Dataset copy = s.db().query(QStringLiteral("SELECT * FROM %1 WHERE OrderNo=?").arg(o.pay), Params{red});
        // An original of 100 has a copy of -100, so with sign 1 a type 5 payment raises the
        // balance due by 100 again. Sign -1 would negate twice and repeat the original posting.
        post(s, red, copy, 1);
        return red;
    }

    void beforeUnapprove(Document &d) const
    {
        // This comes first because unapprove posts with sign -1, which on an unapproved payment
        // would take back moves that were not made.
        if (d.headerFlag(QStringLiteral("CheckFlag")) != 1)
            refuse(QStringLiteral("该单未审核，不能反审核。"));
        const Session &s = d.session();
        const QString no = d.number();
        // A settlement that a warehouse document names as its own is un-approved through that
        // document.
        if (FindCollatedSource(s, o.pay, o.stock, o.stockLink, no))
            refuse(o.generatedRefusal);
        // A payment without a BillOrderNo names no document it came from, so the source tables
        // need no search.
        if (GetOrderFieldValue(s, o.pay, QStringLiteral("BillOrderNo"), no).isEmpty())
            return;
        // The source tables share the column name in payLink, so one statement serves them all. A
        // source that names the payment but is not approved does not block.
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
    // The hooks capture this pointer by value, so copies of the DocumentKind share one Payment and
    // keep it alive. The caller's side is copied and may be a local.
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
    // Amount is left out of these pairs: it is entered on its own, and validate compares it with
    // the lines.
    k.headerSums = {{QStringLiteral("AdjustAmount"), QStringLiteral("Adjust")}};
    k.footerFields = {QStringLiteral("PayOrderNo"), QStringLiteral("NeedPayAmount"), QStringLiteral("Amount"), QStringLiteral("RealPayAmount"),
                      QStringLiteral("NowCollated"), QStringLiteral("Adjust")};
    k.validate = [p](const Document &d) { return p->validate(d); };
    k.beforeApprove = [p](Document &d) { p->beforeApprove(d); };
    // approve and unapprove run the same post with opposite signs, so a move added there is also
    // taken back. post does not check the collation itself and relies on beforeApprove having run.
    k.approve = [p](Document &d) { p->post(d.session(), d.number(), d.header(), 1); };
    k.beforeRed = [p](Document &d) { p->beforeRed(d.session(), d.number()); };
    k.redReverse = [p](Document &d) { return p->redReverse(d); };
    k.beforeUnapprove = [p](Document &d) { p->beforeUnapprove(d); };
    k.unapprove = [p](Document &d) { p->post(d.session(), d.number(), d.header(), -1); };
    return k;
}

// The kind is built on the first call and kept until the program ends, so the reference stays
// valid. C++ runs the initialisation of a local static once, even with several threads calling.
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
        // post calls this pointer without a null test for types 1 and 3, so a side must set it.
        o.applyCollation = ApplyXSReceiveCollation;
        // XSExpense is listed here and again as expense: an expense can generate its own payment,
        // and it can also be settled by a line of another one.
        o.generatingSources = {QStringLiteral("XSOrder"), QStringLiteral("XSReOrder"), QStringLiteral("XSExpense")};
        o.payLink = QStringLiteral("XSReceiveOrderNo");
        o.expense = QStringLiteral("XSExpense");
        // Both texts are compared with ExpenseType in the collation query and must match the
        // stored values exactly. An expense of 80 gets a Need of 80 with the first and -80 with
        // the second.
        o.expenseRaising = QStringLiteral("我方垫付");
        o.expenseLowering = QStringLiteral("对方垫付");
        o.settledCaption = QStringLiteral("销售出库单或销售费用单");
        o.order = QStringLiteral("XSOrder");
        o.orderCaption = QStringLiteral("销售订单");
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
