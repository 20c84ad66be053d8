/*
 * Checks the stored totals of an account set against figures recomputed from its documents and
 * returns one text for each row that disagrees. The list of checks is built first, purely as SQL
 * text filled in from table and column names; the connection is used afterwards, to look up tables
 * and run the queries one by one. Each query yields the columns K, A and E, and each row it
 * returns is a fault. All of them are SELECTs, so the check changes no data.
 */
#include "tavro/test/booksbalance.h"

#include "tavro/platform/dataset.h"

#include <QStringList>

namespace tavro::test {

namespace {

// One invariant: a query returning the rows that break it, each with its key text K, the figure
// stored A and the figure the books give E.
struct Invariant {
    QString what;
    QStringList tables;  // skipped when an account set lacks one
    // Labels for the two figures in the message. They are not used in the comparison, which lies
    // wholly in sql.
    QString stored, expected;
    // Must name its result columns K, A and E, as they are read by name, and must return nothing
    // when the invariant holds.
    QString sql;
};

QString figure(double v)
{
    // Twelve significant digits hide the noise of binary fractions: 0.1+0.2 is shown as 0.3, not
    // 0.30000000000000004.
    return QString::number(v, 'g', 12);
}

// Rows whose two figures differ by more than rounding.
QString differing(const QString &select)
{
    // The inner select must name K, A and E and turn nulls into 0 itself: with a null figure the
    // condition is not true and the row would pass unnoticed. 10 against 10.004 passes, 10 against
    // 10.01 is returned.
    return QStringLiteral("SELECT K, A, E FROM (%1) q WHERE ABS(A-E)>0.005 ORDER BY K").arg(select);
}

// The quantity of each warehouse line of an approved document: its colour x size cells when it
// has any, else its own Quantity.
QString approvedLineQuantity(const QString &header, const QString &lines, const QString &cs)
{
    // The cells are summed per line before the join, so each line still appears once; joining the
    // raw cells would repeat it. The LEFT JOIN leaves c.Q null for a line without cells, and only
    // then does COALESCE fall back to d.Quantity: cells adding up to 0 count as 0, whatever the
    // line says. The inner join on the header keeps unapproved documents out.
    return QStringLiteral("SELECT d.OrderNo, d.SerialNo, d.RelatedOrderNo, d.OrderSerialNo, COALESCE(c.Q,d.Quantity,0) AS Q FROM %2 d "
                          "JOIN %1 h ON h.OrderNo=d.OrderNo LEFT JOIN (SELECT OrderNo, SerialNo, SUM(COALESCE(Quantity,0)) AS Q FROM %3 "
                          "GROUP BY OrderNo, SerialNo) c ON c.OrderNo=d.OrderNo AND c.SerialNo=d.SerialNo "
                          "WHERE h.CheckFlag=1 AND COALESCE(d.RelatedOrderNo,'')<>''")
        .arg(header, lines, cs);
}

QString lineKey(const QString &table)
{
    return QStringLiteral("'%1 ' || o.OrderNo || ' line ' || CAST(o.SerialNo AS VARCHAR(10)) || ' (' || COALESCE(o.GoodsNo,'') || ')'").arg(table);
}

QString cellKey(const QString &table)
{
    return QStringLiteral("'%1 ' || o.OrderNo || ' line ' || CAST(o.SerialNo AS VARCHAR(10)) || ' cell ' || o.ColorNo || '/' || o.SizeNo").arg(table);
}

// A source of take-overs: order or return lines and the warehouse documents taken from them.
struct Source {
    // The column is looked up in both lines and cs, so the two tables must share its name. An
    // empty cs leaves out the checks by cell.
    QString lines, cs, column;
    // The header carries the approval in CheckFlag; the lines point back to their source through
    // RelatedOrderNo and OrderSerialNo.
    QString takerHeader, takerLines, takerCs;
};

// Rows of table whose fulfilled column is beyond their ordered Quantity.
Invariant beyondOrdered(const QString &what, const QString &key, const QString &table, const QString &column)
{
    // One-sided, so it can't go through differing: with 10 ordered, 8 fulfilled is an open order
    // and passes, 12 is returned. Magnitudes are compared so that negative lines are covered too:
    // -6 against an ordered -5 is returned.
    return {what, {table}, column, QStringLiteral("ordered"),
            QStringLiteral("SELECT %1 AS K, COALESCE(o.%2,0) AS A, COALESCE(o.Quantity,0) AS E FROM %3 o "
                           "WHERE ABS(COALESCE(o.%2,0))>ABS(COALESCE(o.Quantity,0))+0.005 ORDER BY 1")
                .arg(key, column, table)};
}

void addFulfilment(QList<Invariant> &out, const Source &s)
{
    // Several warehouse lines may take from one source line, so their quantities are summed by
    // source before comparing: deliveries of 4 and 6 make 10. The LEFT JOIN keeps source lines
    // nothing was taken from and expects 0 there, which catches a fulfilled figure left behind
    // without an approved document.
    const QString taken = approvedLineQuantity(s.takerHeader, s.takerLines, s.takerCs);
    out << Invariant{QStringLiteral("fulfilled quantity differs from the approved documents taken from the line"),
                     {s.lines, s.takerHeader, s.takerLines, s.takerCs},
                     s.column,
                     QStringLiteral("approved take-overs"),
                     differing(QStringLiteral("SELECT %1 AS K, COALESCE(o.%2,0) AS A, COALESCE(t.Q,0) AS E FROM %3 o LEFT JOIN (SELECT RelatedOrderNo, "
                                              "OrderSerialNo, SUM(Q) AS Q FROM (%4) x GROUP BY RelatedOrderNo, OrderSerialNo) t "
                                              "ON t.RelatedOrderNo=o.OrderNo AND t.OrderSerialNo=o.SerialNo")
                                   .arg(lineKey(s.lines), s.column, s.lines, taken))};
    out << beyondOrdered(QStringLiteral("fulfilled quantity exceeds what was ordered"), lineKey(s.lines), s.lines, s.column);
    if (s.cs.isEmpty())
        return;
    // The line check can't see a mix-up between cells: red 3 and blue 2 stored against red 2 and
    // blue 3 delivered both make 5. Here colour and size are part of the match. The taker's cells
    // are read directly, without the fallback to the line's Quantity, so a warehouse line without
    // cells adds nothing.
    out << Invariant{QStringLiteral("fulfilled colour x size quantity differs from the approved documents taken from the line"),
                     {s.cs, s.takerHeader, s.takerLines, s.takerCs},
                     s.column,
                     QStringLiteral("approved take-overs"),
                     differing(QStringLiteral("SELECT %1 AS K, COALESCE(o.%2,0) AS A, COALESCE(t.Q,0) AS E FROM %3 o LEFT JOIN ("
                                              "SELECT d.RelatedOrderNo, d.OrderSerialNo, c.ColorNo, c.SizeNo, SUM(COALESCE(c.Quantity,0)) AS Q "
                                              "FROM %6 c JOIN %5 d ON d.OrderNo=c.OrderNo AND d.SerialNo=c.SerialNo JOIN %4 h ON h.OrderNo=d.OrderNo "
                                              "WHERE h.CheckFlag=1 AND COALESCE(d.RelatedOrderNo,'')<>'' "
                                              "GROUP BY d.RelatedOrderNo, d.OrderSerialNo, c.ColorNo, c.SizeNo) t "
                                              "ON t.RelatedOrderNo=o.OrderNo AND t.OrderSerialNo=o.SerialNo AND t.ColorNo=o.ColorNo AND t.SizeNo=o.SizeNo")
                                   .arg(cellKey(s.cs), s.column, s.cs, s.takerHeader, s.takerLines, s.takerCs))};
    out << beyondOrdered(QStringLiteral("fulfilled colour x size quantity exceeds what was ordered"), cellKey(s.cs), s.cs, s.column);
}

// An order's ReturnQty: what the approved warehouse documents taken from its returns carried
// back, never above what was delivered.
void addReturned(QList<Invariant> &out, const QString &orderLines, const QString &delivered, const QString &returnLines, const QString &takerHeader,
                 const QString &takerLines, const QString &takerCs)
{
    // The quantity goes back over two links: the warehouse line names a return line, and the
    // return line names the order line. Mind the spelling, RelatedOrderNo on the warehouse line
    // but RelateOrderNo on the return line. Summing after the second link gathers all returns of
    // one order line.
    const QString taken = approvedLineQuantity(takerHeader, takerLines, takerCs);
    out << Invariant{QStringLiteral("returned quantity differs from the approved documents taken from its returns"),
                     {orderLines, returnLines, takerHeader, takerLines, takerCs},
                     QStringLiteral("ReturnQty"),
                     QStringLiteral("approved returns"),
                     differing(QStringLiteral("SELECT %1 AS K, COALESCE(o.ReturnQty,0) AS A, COALESCE(t.Q,0) AS E FROM %2 o LEFT JOIN ("
                                              "SELECT r.RelateOrderNo, r.OrderSerialNo, SUM(x.Q) AS Q FROM (%3) x JOIN %4 r "
                                              "ON r.OrderNo=x.RelatedOrderNo AND r.SerialNo=x.OrderSerialNo GROUP BY r.RelateOrderNo, r.OrderSerialNo) t "
                                              "ON t.RelateOrderNo=o.OrderNo AND t.OrderSerialNo=o.SerialNo")
                                   .arg(lineKey(orderLines), orderLines, taken, returnLines))};
    // The limit is the delivered column, not the ordered Quantity: with 10 ordered, 6 delivered
    // and 7 returned the row is reported.
    out << Invariant{QStringLiteral("returned quantity exceeds what was delivered"),
                     {orderLines},
                     QStringLiteral("ReturnQty"),
                     delivered,
                     QStringLiteral("SELECT %1 AS K, COALESCE(o.ReturnQty,0) AS A, COALESCE(o.%2,0) AS E FROM %3 o "
                                    "WHERE ABS(COALESCE(o.ReturnQty,0))>ABS(COALESCE(o.%2,0))+0.005 ORDER BY 1")
                         .arg(lineKey(orderLines), delivered, orderLines)};
}

// The money side of one partner kind.
struct PartnerSide {
    QString partner, key, need;       // JBSupplier, SupplierNo, NeedPay
    QString stock, pay, payLink;      // CKJHCheck, JHPay, JHPayOrderNO
    // The last two are the ExpenseType values that add to and take from the balance; an expense of
    // another type counts as 0. They are put between quotes in the SQL as they stand, so they must
    // hold no quote themselves.
    QString expense, raising, lowering;  // JHExpense, '对方垫付', '我方垫付'
    int accountSign;                  // money leaves (-1) or enters (+1) with a payment
};

// The prepayment an approved payment of type 1 carried from the advance: the order prepayment of
// the warehouse document it is the own settlement of (that document names it, it names that
// document).
QString carried(const PartnerSide &p)
{
    // An expression for use inside a query where h is the payment. Both links have to agree; a
    // payment that names a document settled by a different payment gets 0, so one prepayment isn't
    // drawn twice. COALESCE also gives 0 when there is no such document.
    return QStringLiteral("CASE WHEN h.PayType=1 THEN COALESCE((SELECT w.OrderPreAmt FROM %1 w WHERE w.OrderNo=h.BillOrderNo "
                          "AND w.%2=h.OrderNo),0) ELSE 0 END")
        .arg(p.stock, p.payLink);
}

void addPartner(QList<Invariant> &out, const PartnerSide &p)
{
    // Warehouse documents of type 2 are returns; pay types 1, 3 and 5 settle the balance, 4 moves
    // it to the advance; a settlement's generated payment stands for its document's settlement.
    const QString need = QStringLiteral(
                             "COALESCE(p.PreAmount,0)"
                             "+COALESCE((SELECT SUM(CASE WHEN h.InOutTypeNo=2 THEN -COALESCE(h.Amount,0) ELSE COALESCE(h.Amount,0) END) FROM %1 h "
                             "WHERE h.CheckFlag=1 AND h.%2=p.%2),0)"
                             "+COALESCE((SELECT SUM(CASE h.ExpenseType WHEN '%3' THEN COALESCE(h.Amount,0) WHEN '%4' THEN -COALESCE(h.Amount,0) "
                             "ELSE 0 END) FROM %5 h WHERE h.CheckFlag=1 AND h.%2=p.%2),0)"
                             "-COALESCE((SELECT SUM(CASE WHEN h.PayType IN (1,3,5) THEN COALESCE(h.Amount,0) WHEN h.PayType=4 THEN -COALESCE(h.Amount,0) "
                             "ELSE 0 END) FROM %6 h WHERE h.CheckFlag=1 AND h.%2=p.%2),0)")
                             .arg(p.stock, p.key, p.raising, p.lowering, p.expense, p.pay);
    out << Invariant{QStringLiteral("balance differs from the opening balance plus the approved documents"),
                     {p.partner, p.stock, p.pay, p.expense},
                     p.need,
                     QStringLiteral("opening + documents"),
                     differing(QStringLiteral("SELECT '%1 ' || p.%2 AS K, COALESCE(p.%3,0) AS A, %4 AS E FROM %1 p").arg(p.partner, p.key, p.need, need))};
    // Type 2 pays into the advance, 3 draws on it, 4 moves balance into it, and a type 1
    // settlement takes out what it carried. With 200 prepaid, 50 drawn by type 3 and 80 carried,
    // 70 must be left. There is no opening term, so the advance has to be explained by documents
    // alone.
    const QString advance = QStringLiteral("COALESCE((SELECT SUM(CASE h.PayType WHEN 2 THEN COALESCE(h.Amount,0) WHEN 3 THEN -COALESCE(h.Amount,0) "
                                           "WHEN 4 THEN COALESCE(h.Amount,0) ELSE 0 END - (%1)) FROM %2 h WHERE h.CheckFlag=1 AND h.%3=p.%3),0)")
                                .arg(carried(p), p.pay, p.key);
    out << Invariant{QStringLiteral("advance differs from the approved prepayments less what settlements drew"),
                     {p.partner, p.stock, p.pay},
                     QStringLiteral("AdvanceAmount"),
                     QStringLiteral("prepayments"),
                     differing(QStringLiteral("SELECT '%1 ' || p.%2 AS K, COALESCE(p.AdvanceAmount,0) AS A, %3 AS E FROM %1 p").arg(p.partner, p.key, advance))};
}

// Money each approved document moved into (+) or out of (-) a settlement account.
QString accountMovements(const PartnerSide &buy, const PartnerSide &sell)
{
    // Type 1 moves only real money: an Amount of 500 with 20 adjusted and 100 carried from the
    // advance moves 380, as -380 for a purchase. Types 3 and 4 shift between balance and advance
    // and so touch no account.
    auto payments = [](const PartnerSide &p) {
        return QStringLiteral("SELECT h.RePayType AS Acc, %1*(CASE h.PayType WHEN 1 THEN COALESCE(h.Amount,0)-COALESCE(h.AdjustAmount,0)-(%2) "
                              "WHEN 2 THEN COALESCE(h.Amount,0) WHEN 5 THEN COALESCE(h.Amount,0) ELSE 0 END) AS V FROM %3 h WHERE h.CheckFlag=1")
            .arg(QString::number(p.accountSign), carried(p), p.pay);
    };
    // The first SELECT gives the columns their names Acc and V; the others must keep the same
    // order. UNION ALL is needed because a plain UNION would merge two equal movements into one. A
    // bank transfer line is read twice, once out of one account and once into the other.
    return payments(buy) + QStringLiteral(" UNION ALL ") + payments(sell)
           + QStringLiteral(" UNION ALL SELECT RePayType, -COALESCE(Amount,0) FROM CWExpense WHERE CheckFlag=1"
                            " UNION ALL SELECT RePayType, COALESCE(Amount,0) FROM CWInCome WHERE CheckFlag=1"
                            " UNION ALL SELECT d.OutRePayType, -COALESCE(d.Amount,0) FROM CWBankDetail d JOIN CWBank h ON h.OrderNo=d.OrderNo WHERE h.CheckFlag=1"
                            " UNION ALL SELECT d.InRePayType, COALESCE(d.Amount,0) FROM CWBankDetail d JOIN CWBank h ON h.OrderNo=d.OrderNo WHERE h.CheckFlag=1");
}

QList<Invariant> invariants(const BooksBalanceOptions &options)
{
    // The order of this list is the order in which the faults are reported.
    QList<Invariant> out;

    // Starts from the cells, so goods without any cell are not compared, while cells without a
    // stock row are compared with 0.
    out << Invariant{QStringLiteral("goods stock differs from the sum of its colour x size cells"),
                     {QStringLiteral("CKCurrStore"), QStringLiteral("CKCurrStoreCS")},
                     QStringLiteral("Quantity"),
                     QStringLiteral("cells"),
                     differing(QStringLiteral(
                         "SELECT 'CKCurrStore ' || c.GoodsNo || ' in ' || c.StoreNo AS K, COALESCE(s.Quantity,0) AS A, c.Q AS E "
                         "FROM (SELECT GoodsNo, StoreNo, SUM(COALESCE(Quantity,0)) AS Q FROM CKCurrStoreCS GROUP BY GoodsNo, StoreNo) c "
                         "LEFT JOIN CKCurrStore s ON s.GoodsNo=c.GoodsNo AND s.StoreNo=c.StoreNo"))};
    // Checked only on request, and with a tolerance of 0.01 instead of the 0.005 used elsewhere,
    // since a rounded cost price is multiplied up. Quantity 3 at 3.331 gives 9.993; a stored 10.00
    // passes here but would not pass differing.
    if (options.stockValue)
        out << Invariant{QStringLiteral("stock value differs from quantity x cost price"),
                         {QStringLiteral("CKCurrStore")},
                         QStringLiteral("Amount"),
                         QStringLiteral("Quantity x CostPrice"),
                         QStringLiteral("SELECT K, A, E FROM (SELECT 'CKCurrStore ' || GoodsNo || ' in ' || StoreNo AS K, COALESCE(Amount,0) AS A, "
                                        "COALESCE(Quantity,0)*COALESCE(CostPrice,0) AS E FROM CKCurrStore) q WHERE ABS(A-E)>0.01 ORDER BY K")};

    // Header totals and the line column they sum.
    const struct {
        const char *header, *lines;
        // Each pair is the header column first, then the line column. The names differ for the two
        // payment tables, where AdjustAmount sums Adjust.
        QList<QPair<const char *, const char *>> sums;
    } totals[] = {
        {"JHOrder", "JHOrderDetail", {{"Amount", "Amount"}, {"BuyAmount", "BuyAmount"}, {"TaxAmount", "TaxAmount"}}},
        {"XSOrder", "XSOrderDetail", {{"Amount", "Amount"}, {"SaleAmount", "SaleAmount"}, {"TaxAmount", "TaxAmount"}, {"CKAmount", "CKAmount"}}},
        {"CKJHCheck", "CKJHCheckDetail", {{"Amount", "Amount"}, {"CKAmount", "CKAmount"}, {"BuyAmount", "BuyAmount"}, {"TaxAmount", "TaxAmount"}}},
        {"CKXSCheck", "CKXSCheckDetail", {{"Amount", "Amount"}, {"CKAmount", "CKAmount"}}},
        {"JHReOrder", "JHReOrderDetail", {{"Amount", "Amount"}, {"BuyAmount", "BuyAmount"}, {"TaxAmount", "TaxAmount"}}},
        {"XSReOrder", "XSReOrderDetail", {{"Amount", "Amount"}, {"SaleAmount", "SaleAmount"}, {"TaxAmount", "TaxAmount"}, {"CKAmount", "CKAmount"}}},
        {"JHExpense", "JHExpenseDetail", {{"Amount", "Amount"}}},
        {"XSExpense", "XSExpenseDetail", {{"Amount", "Amount"}}},
        {"CWExpense", "CWExpenseDetail", {{"Amount", "Amount"}}},
        {"CWInCome", "CWInComeDetail", {{"Amount", "Amount"}}},
        {"CWBank", "CWBankDetail", {{"Amount", "Amount"}}},
        {"JHPay", "JHPayDetail", {{"AdjustAmount", "Adjust"}}},
        {"XSReceive", "XSReceiveDetail", {{"AdjustAmount", "Adjust"}}},
    };
    for (const auto &t : totals) {
        const QString header = QLatin1String(t.header), lines = QLatin1String(t.lines);
        // One invariant for each pair, so the message names the column that is off. A header
        // without lines is expected to hold 0.
        for (const auto &[h, l] : t.sums)
            out << Invariant{QStringLiteral("header total differs from the sum of its lines"),
                             {header, lines},
                             QLatin1String(h),
                             QStringLiteral("lines' ") + QLatin1String(l),
                             differing(QStringLiteral("SELECT '%1 ' || h.OrderNo AS K, COALESCE(h.%3,0) AS A, COALESCE(l.S,0) AS E FROM %1 h "
                                                      "LEFT JOIN (SELECT OrderNo, SUM(COALESCE(%4,0)) AS S FROM %2 GROUP BY OrderNo) l ON l.OrderNo=h.OrderNo")
                                           .arg(header, lines, QLatin1String(h), QLatin1String(l)))};
    }

    // Both figures come from the same row: with NowCollated 100 and Adjust 20 the Amount must be
    // 120.
    for (const char *t : {"JHPayDetail", "XSReceiveDetail"})
        out << Invariant{QStringLiteral("collation line's Amount differs from NowCollated + Adjust"),
                         {QLatin1String(t)},
                         QStringLiteral("Amount"),
                         QStringLiteral("NowCollated + Adjust"),
                         differing(QStringLiteral("SELECT '%1 ' || OrderNo || ' line ' || CAST(SerialNo AS VARCHAR(10)) || ' (' || COALESCE(PayOrderNo,'') "
                                                  "|| ')' AS K, COALESCE(Amount,0) AS A, COALESCE(NowCollated,0)+COALESCE(Adjust,0) AS E FROM %1")
                                       .arg(QLatin1String(t)))};

    const QString jh = QStringLiteral("CKJHCheck"), jhl = QStringLiteral("CKJHCheckDetail"), jhc = QStringLiteral("CKJHCheckDetailCS");
    const QString xs = QStringLiteral("CKXSCheck"), xsl = QStringLiteral("CKXSCheckDetail"), xsc = QStringLiteral("CKXSCheckDetailCS");
    // The values fill Source by position: lines, cells, fulfilled column, then the taker's header,
    // lines and cells. Swapping two would still compile, as all are strings.
    addFulfilment(out, {QStringLiteral("JHOrderDetail"), QStringLiteral("JHOrderDetailCS"), QStringLiteral("InStoreQty"), jh, jhl, jhc});
    // Purchase returns are taken over by the same warehouse tables as purchase orders. The two
    // don't mix, because each source line is matched by its own order number and serial number.
    addFulfilment(out, {QStringLiteral("JHReOrderDetail"), QStringLiteral("JHReOrderDetailCS"), QStringLiteral("InStoreQty"), jh, jhl, jhc});
    addFulfilment(out, {QStringLiteral("XSOrderDetail"), QStringLiteral("XSOrderDetailCS"), QStringLiteral("OutStoreQty"), xs, xsl, xsc});
    // Sales returns count in InStoreQty, unlike sales orders with OutStoreQty, though the same
    // warehouse tables take them over.
    addFulfilment(out, {QStringLiteral("XSReOrderDetail"), QStringLiteral("XSReOrderDetailCS"), QStringLiteral("InStoreQty"), xs, xsl, xsc});
    // The second argument is the order's delivered column, which caps ReturnQty: InStoreQty for
    // purchases, OutStoreQty for sales.
    addReturned(out, QStringLiteral("JHOrderDetail"), QStringLiteral("InStoreQty"), QStringLiteral("JHReOrderDetail"), jh, jhl, jhc);
    addReturned(out, QStringLiteral("XSOrderDetail"), QStringLiteral("OutStoreQty"), QStringLiteral("XSReOrderDetail"), xs, xsl, xsc);

    const PartnerSide buy{QStringLiteral("JBSupplier"), QStringLiteral("SupplierNo"), QStringLiteral("NeedPay"),
                          jh, QStringLiteral("JHPay"), QStringLiteral("JHPayOrderNO"),
                          QStringLiteral("JHExpense"), QStringLiteral("对方垫付"), QStringLiteral("我方垫付"), -1};
    // The two expense types change places against the purchase side: the one that raises a
    // supplier's balance lowers a client's. The sign is turned as well, since a receipt brings
    // money in.
    const PartnerSide sell{QStringLiteral("JBClient"), QStringLiteral("ClientNo"), QStringLiteral("NeedRecive"),
                           xs, QStringLiteral("XSReceive"), QStringLiteral("XSReceiveOrderNO"),
                           QStringLiteral("XSExpense"), QStringLiteral("我方垫付"), QStringLiteral("对方垫付"), 1};
    addPartner(out, buy);
    addPartner(out, sell);

    // The list must hold every table the query reads, or it would run against an account set that
    // lacks one. The two warehouse headers belong to it because the carried prepayment is looked
    // up there.
    out << Invariant{QStringLiteral("account balance differs from its opening plus its movements"),
                     {QStringLiteral("JBAccountDetail"), QStringLiteral("JHPay"), QStringLiteral("XSReceive"), QStringLiteral("CWExpense"),
                      QStringLiteral("CWInCome"), QStringLiteral("CWBank"), QStringLiteral("CWBankDetail"), jh, xs},
                     QStringLiteral("Amount"),
                     QStringLiteral("opening + movements"),
                     differing(QStringLiteral("SELECT 'JBAccountDetail ' || a.AccSubjectNo AS K, COALESCE(a.Amount,0) AS A, COALESCE(a.BeginAmount,0)"
                                              "+COALESCE((SELECT SUM(m.V) FROM (%1) m WHERE m.Acc=a.AccSubjectNo),0) AS E FROM JBAccountDetail a")
                                   .arg(accountMovements(buy, sell)))};
    return out;
}

} // namespace

std::vector<QString> booksBalanceFaults(Connection &connection, const BooksBalanceOptions &options)
{
    // An empty result means that no check that ran found a fault; checks passed over for a missing
    // table leave no trace in it.
    std::vector<QString> faults;
    for (const Invariant &inv : invariants(options)) {
        // Once one table is missing the && keeps tableExists from being called for the rest.
        bool present = true;
        for (const QString &t : inv.tables)
            present = present && connection.tableExists(t);
        if (!present)
            continue;
        const Dataset rows = connection.query(inv.sql);
        // Gives texts such as "JHOrder A1: header total differs from the sum of its lines: Amount
        // 120, lines' Amount 100". The six parts go into one arg call, which fills them all at
        // once; chained calls would also replace a %2 that happened to stand in a key.
        for (int r = 0; r < rows.rowCount(); ++r)
            faults.push_back(QStringLiteral("%1: %2: %3 %4, %5 %6")
                                 .arg(rows.value(r, QStringLiteral("K")).toString(), inv.what, inv.stored,
                                      figure(rows.value(r, QStringLiteral("A")).toDouble()), inv.expected,
                                      figure(rows.value(r, QStringLiteral("E")).toDouble())));
    }
    return faults;
}

} // namespace tavro::test
