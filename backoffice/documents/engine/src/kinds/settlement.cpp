#include "settlement.h"

#include "kindsupport.h"
#include "tavro/documents/postings.h"
#include "tavro/documents/linecalc.h"
#include "tavro/database/money.h"
#include "tavro/database/stock.h"
#include "tavro/platform/numbertext.h"

#include <cmath>

namespace tavro::documents::kinds {

namespace {
namespace settlement_private {

// The money entered on a settled document: paid now plus the order's prepayment it carries, and
// written off; the account moves by what is paid now only.
const QString kPaid = QStringLiteral("(COALESCE(PatchAmount,0)+COALESCE(OrderPreAmt,0))");
const QString kAdjust = QStringLiteral("COALESCE(ThisAdjAmount,0)");

QString serverDay(const Session &s)
{
    return s.serverTime().date().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

// A payment born approved from the document src (its partner, people, account and red marks),
// whose one line collates paid with n and writes off a, t being their sum (expressions over the
// document's row); as every payment of payables its amount is what it settles and its
// AdjustAmount what of that it wrote off.
void insertPayment(const Session &s, const MoneySide &m, const QString &pay, const QString &src, const QString &paid, const QString &n,
                   const QString &a, const QString &t, const NamedParams &values)
{
    NamedParams p = values;
    p.insert(QStringLiteral("pay"), pay);
    p.insert(QStringLiteral("src"), src);
    p.insert(QStringLiteral("paid"), paid);
    p.insert(QStringLiteral("man"), s.userName);
    p.insert(QStringLiteral("day"), serverDay(s));
    Connection &db = s.db();
    db.exec(QStringLiteral("INSERT INTO %1 (OrderNo, OrderDate, %2, DepartmentNo, EmployeeNo, Operator, PayType, RePayType, CheckFlag, CheckMan, "
                           "CheckDate, LastAmount, Amount, AdjustAmount, RecordCount, Memo, RedFlag, RedDate, RedMan, HasRed, BillOrderNo) "
                           "SELECT :pay, OrderDate, %2, DepartmentNo, EmployeeNo, Operator, 1, RePayType, 1, :man, :day, 0, %3, %4, 1, "
                           ":memo, RedFlag, RedDate, RedMan, 0, OrderNo FROM %5 WHERE OrderNo=:src")
                .arg(m.pay, m.partnerKey, t, a, m.doc),
            p);
    db.exec(QStringLiteral("INSERT INTO %1 (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount, Memo) "
                           "SELECT :pay, 1, :paid, 1, %2, %3, %4, :memo FROM %5 WHERE OrderNo=:src")
                .arg(m.payLines, n, a, t, m.doc),
            p);
}

// The partner's balance, advance and the settlement account of the stored document no move by
// expressions over x: P what it settled (paid with the prepayment), J written off, E the
// prepayment, M the money paid now.
void moveBalances(const Session &s, const MoneySide &m, const QString &no, const QString &need, const QString &advance, const QString &account,
                  const NamedParams &values)
{
    NamedParams p = values;
    p.insert(QStringLiteral("no"), no);
    const QString x = QStringLiteral("(SELECT %1, RePayType, %2 AS P, %3 AS J, COALESCE(OrderPreAmt,0) AS E, COALESCE(PatchAmount,0) AS M "
                                     "FROM %4 WHERE OrderNo=:no) x")
                          .arg(m.partnerKey, kPaid, kAdjust, m.doc);
    s.db().exec(QStringLiteral("UPDATE %1 SET %2=%3, AdvanceAmount=%4 FROM %5 WHERE %1.%6=x.%6")
                    .arg(m.partnerTable, m.needColumn, db::moneyOnGridSql(QStringLiteral("COALESCE(%1,0)+(%2)").arg(m.needColumn, need)),
                         db::moneyOnGridSql(QStringLiteral("COALESCE(AdvanceAmount,0)+(%1)").arg(advance)), x, m.partnerKey),
                p);
    s.db().exec(QStringLiteral("UPDATE JBAccountDetail SET Amount=%1 FROM %2 WHERE JBAccountDetail.AccSubjectNo=x.RePayType")
                    .arg(db::moneyOnGridSql(QStringLiteral("COALESCE(Amount,0)+(%1)").arg(account)), x),
                p);
}

// The document's settled amounts grow by what its settlement collates (direction -1 takes them
// back) and its link names the payment (none when pay is empty).
void markSettled(const Session &s, const MoneySide &m, const QString &no, const QString &pay, int direction)
{
    s.db().exec(QStringLiteral("UPDATE %1 SET PayAmount=%2, AdjustAmount=%3, %4=:pay WHERE OrderNo=:no")
                    .arg(m.doc, db::moneyOnGridSql(QStringLiteral("COALESCE(PayAmount,0)+:d*") + kPaid),
                         db::moneyOnGridSql(QStringLiteral("COALESCE(AdjustAmount,0)+:d*") + kAdjust), m.link),
                NamedParams{{QStringLiteral("d"), direction}, {QStringLiteral("pay"), pay.isEmpty() ? QVariant() : QVariant(pay)},
                            {QStringLiteral("no"), no}});
}

} // namespace settlement_private
} // namespace

const MoneySide &purchaseMoney()
{
    static const MoneySide m{QStringLiteral("CKJHCheck"),
                             QStringLiteral("JHPay"),
                             QStringLiteral("JHPayDetail"),
                             QStringLiteral("JBSupplier"),
                             QStringLiteral("SupplierNo"),
                             QStringLiteral("NeedPay"),
                             QStringLiteral("JHPayOrderNO"),
                             -1,
                             QStringLiteral("进货入库单"),
                             {QStringLiteral("进货收货"), QStringLiteral("进货退回")},
                             QStringLiteral("付款单")};
    return m;
}

const MoneySide &salesMoney()
{
    static const MoneySide m{QStringLiteral("CKXSCheck"),
                             QStringLiteral("XSReceive"),
                             QStringLiteral("XSReceiveDetail"),
                             QStringLiteral("JBClient"),
                             QStringLiteral("ClientNo"),
                             QStringLiteral("NeedRecive"),
                             QStringLiteral("XSReceiveOrderNo"),
                             1,
                             QStringLiteral("销售出库单"),
                             {QStringLiteral("销售出货"), QStringLiteral("销售退回")},
                             QStringLiteral("收款单")};
    return m;
}

QString settlementMemo(const MoneySide &m, bool red, const QString &no, int type)
{
    return (red ? QStringLiteral("由冲红") : QStringLiteral("由")) + m.caption + QStringLiteral("《") + no + QStringLiteral("》")
        + m.typeNames[type == 2 ? 1 : 0] + QStringLiteral("的<结款>方式生成");
}

QString settleWithMoney(const Session &s, const MoneySide &m, const QString &no, int direction, const QString &memo)
{
    using namespace settlement_private;
    // What it settles (paid now, the prepayment it carries, written off) never goes beyond what it
    // owes, nor the other way.
    const Dataset owed = s.db().query(QStringLiteral("SELECT COALESCE(Amount,0) AS A, %1+%2 AS S FROM %3 WHERE OrderNo=?").arg(kPaid, kAdjust, m.doc),
                                      Params{no});
    if (!owed.isEmpty()) {
        const double a = owed.toDouble(QStringLiteral("A")), settled = owed.toDouble(QStringLiteral("S"));
        if (!db::MoneyReaches(std::abs(a), std::abs(settled)) || settled * a < -db::kMoneyHalfPlace)
            refuse(QStringLiteral("本单结算金额（%1）超过了单据金额（%2），不能审核！").arg(numberToText(settled), numberToText(a)));
    }
    const QString pay = newNumber(s, m.pay);
    const NamedParams p{{QStringLiteral("d"), direction}, {QStringLiteral("nd"), -direction}, {QStringLiteral("sg"), m.accountSign * direction},
                        {QStringLiteral("memo"), memo}};
    insertPayment(s, m, pay, no, no, QStringLiteral(":d*") + kPaid, QStringLiteral(":d*") + kAdjust,
                  QStringLiteral(":d*(%1+%2)").arg(kPaid, kAdjust), p);
    moveBalances(s, m, no, QStringLiteral(":nd*(x.P+x.J)"), QStringLiteral(":nd*x.E"), QStringLiteral(":sg*x.M"), p);
    // The order's prepayment it carries is drawn from the advance, which must still hold it.
    const Dataset carried = s.db().query(QStringLiteral("SELECT %1 AS P, COALESCE(OrderPreAmt,0) AS E FROM %2 WHERE OrderNo=?").arg(m.partnerKey, m.doc),
                                         Params{no});
    if (!carried.isEmpty() && direction * carried.toDouble(QStringLiteral("E")) > 0)
        RefuseAdvanceBelowZero(s, m.partnerTable == QLatin1String("JBClient"), carried.text(QStringLiteral("P")),
                               direction * carried.toDouble(QStringLiteral("E")), no);
    // What the payment's line collates, and the link to it, in one statement.
    markSettled(s, m, no, pay, direction);
    return pay;
}

QString ownSettlement(const Session &s, const MoneySide &m, const QString &no)
{
    const QString pay = GetOrderFieldValue(s, m.doc, m.link, no);
    if (pay.isEmpty())
        return {};
    return GetOrderFieldValue(s, m.pay, QStringLiteral("BillOrderNo"), pay) == no ? pay : QString();
}

void takeBackSettlement(const Session &s, const MoneySide &m, const QString &no, int direction)
{
    using namespace settlement_private;
    // The document's own settlement (the payment its link names, made from it) and whether it was
    // reversed, in one look.
    const Dataset own = s.db().query(QStringLiteral("SELECT p.OrderNo, p.HasRed FROM %1 p WHERE p.OrderNo=(SELECT %2 FROM %3 WHERE OrderNo=:no) "
                                                    "AND p.BillOrderNo=:no")
                                         .arg(m.pay, m.link, m.doc),
                                     NamedParams{{QStringLiteral("no"), no}});
    const QString pay = own.isEmpty() ? QString() : own.text(QStringLiteral("OrderNo"));
    if (pay.isEmpty())
        return;
    // Reversed on its own, it and its red copy have given back everything and net to nothing:
    // they go with the settlement, so that none names the document once it is edited or deleted.
    if (own.toInt(QStringLiteral("HasRed")) == 1) {
        deleteRedCopyOfGenerated(s, m.pay, m.payLines, no, pay);
        DeleteOrderRows(s, m.pay, m.payLines, QStringLiteral("OrderNo"), pay, true);
        UpdateOrderField(s, m.doc, no, m.link, QString());
        return;
    }
    const NamedParams p{{QStringLiteral("d"), direction}, {QStringLiteral("nsg"), -m.accountSign * direction}};
    moveBalances(s, m, no, QStringLiteral(":d*(x.P+x.J)"), QStringLiteral(":d*x.E"), QStringLiteral(":nsg*x.M"), p);
    DeleteOrderRows(s, m.pay, m.payLines, QStringLiteral("OrderNo"), pay, true);
    markSettled(s, m, no, QString(), -direction);
}

bool settlementIsRed(const Session &s, const MoneySide &m, const QString &no, const QString &billOrderNo)
{
    const Dataset own = s.db().query(QStringLiteral("SELECT HasRed FROM %1 WHERE BillOrderNo=? ORDER BY OrderNo LIMIT 1").arg(m.pay), Params{no});
    if (!own.isEmpty())
        return own.toInt(QStringLiteral("HasRed")) == 1;
    return !billOrderNo.isEmpty() && IsBillOrderFlagSet(s, m.pay, QStringLiteral("HasRed"), billOrderNo);
}

QString settlingPayment(const Session &s, const MoneySide &m, const QString &no)
{
    // The payment the link names; a document the retail day close made names none, the close's
    // receipt collates it (not that receipt's red copy, nor a receipt typed by hand).
    const QString linked = GetOrderFieldValue(s, m.doc, m.link, no);
    if (!linked.isEmpty())
        return linked;
    return s.db()
        .scalar(QStringLiteral("SELECT MIN(d.OrderNo) FROM %1 d JOIN %2 h ON h.OrderNo=d.OrderNo JOIN %3 w ON w.OrderNo=d.PayOrderNo "
                               "WHERE d.PayOrderNo=:no AND COALESCE(h.RedFlag,0)<>1 AND h.Operator=:close AND w.Operator=:close")
                    .arg(m.payLines, m.pay, m.doc),
                NamedParams{{QStringLiteral("no"), no}, {QStringLiteral("close"), db::dayCloseOperator()}})
        .toString();
}

void reverseSettlement(const Session &s, const MoneySide &m, const QString &no, const QString &red, int direction, const QString &memo)
{
    using namespace settlement_private;
    const QString settling = settlingPayment(s, m, no);
    // A payment reversed on its own, or un-approved, already gave its money back.
    if (settling.isEmpty() || IsOrderFlagSet(s, m.pay, QStringLiteral("HasRed"), settling)
        || !IsOrderFlagSet(s, m.pay, QStringLiteral("CheckFlag"), settling))
        return;
    // What the settling payment collated and wrote off of the document; of it the document's own
    // settlement drew its order's prepayment from the advance, the rest is money paid.
    const Dataset c = s.db().query(QStringLiteral("SELECT COALESCE(SUM(NowCollated),0) AS N, COALESCE(SUM(Adjust),0) AS A FROM %1 "
                                                  "WHERE OrderNo=? AND PayOrderNo=?")
                                       .arg(m.payLines),
                                   Params{settling, no});
    const int pre = settling == ownSettlement(s, m, no) ? direction : 0;
    const double n = c.toDouble(QStringLiteral("N")), a = c.toDouble(QStringLiteral("A"));
    const NamedParams p{{QStringLiteral("n"), -n},
                        {QStringLiteral("a"), -a},
                        {QStringLiteral("t"), -n - a},
                        {QStringLiteral("memo"), memo},
                        {QStringLiteral("back"), n + a},
                        {QStringLiteral("e"), pre},
                        {QStringLiteral("money"), -m.accountSign * n},
                        {QStringLiteral("sgpre"), m.accountSign * pre}};
    const QString pay = newNumber(s, m.pay);
    insertPayment(s, m, pay, red, red, QStringLiteral(":n"), QStringLiteral(":a"), QStringLiteral(":t"), p);
    SetOrderHasRed(s, m.pay, settling);
    moveBalances(s, m, no, QStringLiteral(":back"), QStringLiteral(":e*x.E"), QStringLiteral(":money+:sgpre*x.E"), p);
    UpdateOrderField(s, m.doc, red, m.link, pay);
}

QString collatedByOthers(const Session &s, const MoneySide &m, const QString &no)
{
    // The payment that settled the document at its approval, its own or its order's, does not bind
    // it; nor does a payment reversed in red, as it and its red copy collate nothing together; nor
    // one not approved, which settled nothing (its approval checks its lines again).
    return s.db()
        .scalar(QStringLiteral("SELECT MIN(p.OrderNo) FROM %1 p JOIN %4 h ON h.OrderNo=p.OrderNo WHERE p.PayOrderNo=? "
                               "AND p.OrderNo<>COALESCE((SELECT %2 FROM %3 WHERE OrderNo=?),'') "
                               "AND h.CheckFlag=1 AND COALESCE(h.HasRed,0)<>1 AND COALESCE(h.RedFlag,0)<>1")
                    .arg(m.payLines, m.link, m.doc, m.pay),
                Params{no, no})
        .toString();
}

void refuseUnapprovalWhileCollated(const Session &s, const MoneySide &m, const QString &no)
{
    const QString other = collatedByOthers(s, m, no);
    if (!other.isEmpty())
        refuse(QStringLiteral("该单已发生%1《%2》结款，不能反审核，请先反审核或冲红%1。").arg(m.payCaption, other));
}

void refuseRedWhileCollated(const Session &s, const QString &pay, const QString &payLines, const QString &no, const QString &own,
                            const QString &payCaption)
{
    // Its red copy could give back only its own settlement; a standing payment that collates the
    // document would go on naming a reversed one.
    Params p{no};
    if (!own.isEmpty())
        p << own;
    const QString other = s.db()
                              .scalar(QStringLiteral("SELECT MIN(d.OrderNo) FROM %1 d JOIN %2 h ON h.OrderNo=d.OrderNo WHERE d.PayOrderNo=? %3"
                                                     "AND h.CheckFlag=1 AND COALESCE(h.HasRed,0)<>1 AND COALESCE(h.RedFlag,0)<>1")
                                          .arg(payLines, pay, own.isEmpty() ? QString() : QStringLiteral("AND d.OrderNo<>? ")),
                                      p)
                              .toString();
    if (!other.isEmpty())
        refuse(QStringLiteral("该单已发生%1《%2》结款，不能冲红，请先反审核或冲红%1。").arg(payCaption, other));
}

void refuseRedWhileCollated(const Session &s, const MoneySide &m, const QString &no)
{
    refuseRedWhileCollated(s, m.pay, m.payLines, no, settlingPayment(s, m, no), m.payCaption);
}

void refuseWhileGeneratedCollated(const Session &s, const MoneySide &m, const QString &gen, bool red)
{
    if (gen.isEmpty())
        return;
    if (!red) {
        refuseUnapprovalWhileCollated(s, m, gen);
        return;
    }
    if (!IsOrderFlagSet(s, m.doc, QStringLiteral("HasRed"), gen))
        refuseRedWhileCollated(s, m, gen);
}

} // namespace tavro::documents::kinds
