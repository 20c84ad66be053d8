#include "tavro/test/booksbalance.h"

#include "tavro/database/quantity.h"
#include "tavro/database/money.h"
#include "tavro/database/stock.h"
#include "tavro/database/stockmovements.h"
#include "tavro/platform/dataset.h"

#include <QSet>
#include <QStringList>

namespace tavro::test {

namespace {

// One invariant: a query returning the rows that break it, each with its key text K, the figure
// stored A and the figure the books give E.
struct Invariant {
    QString what;
    QStringList tables;  // an account set lacking one is a fault of its own
    QString stored, expected;
    QString sql;
};

QString figure(double v)
{
    return QString::number(v, 'g', 12);
}

// Rows whose two figures differ by more than rounding.
QString differing(const QString &select)
{
    return QStringLiteral("SELECT K, A, E FROM (%1) q WHERE ABS(A-E)>0.005 ORDER BY K").arg(select);
}

// The quantity of each warehouse line of an approved document: its colour x size cells when it
// has any, else its own Quantity.
QString approvedLineQuantity(const QString &header, const QString &lines, const QString &cs)
{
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
    QString lines, cs, column;
    QString takerHeader, takerLines, takerCs;
};

// Rows of table whose fulfilled column is beyond their ordered Quantity.
Invariant beyondOrdered(const QString &what, const QString &key, const QString &table, const QString &column)
{
    return {what, {table}, column, QStringLiteral("ordered"),
            QStringLiteral("SELECT %1 AS K, COALESCE(o.%2,0) AS A, COALESCE(o.Quantity,0) AS E FROM %3 o "
                           "WHERE ABS(COALESCE(o.%2,0))>ABS(COALESCE(o.Quantity,0))+0.005 ORDER BY 1")
                .arg(key, column, table)};
}

void addFulfilment(QList<Invariant> &out, const Source &s)
{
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
    QString expense, raising, lowering;  // JHExpense, '对方垫付', '我方垫付'
    int accountSign;                  // money leaves (-1) or enters (+1) with a payment
};

// Every stored sum of quantities lies on the quantity grid: a hair (0.30000000000000004 for 0.3)
// is what binary sums of typed decimals leave where a write forgot the grid.
void addQuantitiesOnGrid(QList<Invariant> &out)
{
    // A row named as the report names it: a stock row by goods and store, an order's line and cell.
    const auto keyOf = [](const QString &table) {
        const QString line = QStringLiteral("OrderNo || ' line ' || CAST(SerialNo AS VARCHAR(10))");
        const QString cell = QStringLiteral(" || ' cell ' || ColorNo || '/' || SizeNo");
        if (table.startsWith(QLatin1String("CKCurrStore")))
            return QStringLiteral("GoodsNo || ' in ' || StoreNo") + (table.endsWith(QLatin1String("CS")) ? cell : QString());
        if (table.endsWith(QLatin1String("DetailCS")))
            return line + cell;
        return table.endsWith(QLatin1String("Detail")) ? line : QStringLiteral("OrderNo");
    };
    for (const auto &[table, column] : db::storedQuantitySums()) {
        const QString grid = db::quantityOnGridSql(column);
        out << Invariant{QStringLiteral("stored quantity is off the quantity grid"),
                         {table},
                         column,
                         QStringLiteral("on the grid"),
                         QStringLiteral("SELECT '%1 ' || %2 AS K, %3 AS A, %4 AS E FROM %1 WHERE %3 IS NOT NULL AND %3<>%4 ORDER BY 1")
                             .arg(table, keyOf(table), column, grid)};
    }
}

// An approved order or return fulfilled to the quantity grid on every line is closed (FinishFlag):
// the picker offers it no more.
void addOrdersDoneClosed(QList<Invariant> &out)
{
    for (int jxFlag = 0; jxFlag < db::kOrderKinds; ++jxFlag) {
        const db::OrderTarget o = db::orderTarget(jxFlag);
        const QString &header = o.header, &lines = o.lines, &column = o.column;
        const QString open = QStringLiteral("NOT (%1)").arg(db::quantityReachesSql(QStringLiteral("ABS(COALESCE(l.%1,0))").arg(column),
                                                                                  QStringLiteral("ABS(COALESCE(l.Quantity,0))")));
        out << Invariant{QStringLiteral("order fulfilled to the quantity grid is left open"),
                         {header, lines},
                         QStringLiteral("FinishFlag"),
                         QStringLiteral("1"),
                         QStringLiteral("SELECT '%1 ' || h.OrderNo AS K, COALESCE(h.FinishFlag,0) AS A, 1 AS E FROM %1 h WHERE h.CheckFlag=1 "
                                        "AND COALESCE(h.FinishFlag,0)=0 AND EXISTS (SELECT 1 FROM %2 l WHERE l.OrderNo=h.OrderNo "
                                        "AND COALESCE(l.%3,0)<>0) AND NOT EXISTS (SELECT 1 FROM %2 l WHERE l.OrderNo=h.OrderNo AND %4) ORDER BY 1")
                             .arg(header, lines, column, open)};
    }
}

// The prepayment an approved payment of type 1 carried from the advance: the order prepayment of
// the warehouse document it is the own settlement of (that document names it, it names that
// document).
QString carried(const PartnerSide &p)
{
    return QStringLiteral("CASE WHEN h.PayType=1 THEN COALESCE((SELECT w.OrderPreAmt FROM %1 w WHERE w.OrderNo=h.BillOrderNo "
                          "AND w.%2=h.OrderNo),0) ELSE 0 END")
        .arg(p.stock, p.payLink);
}

void addPartner(QList<Invariant> &out, const PartnerSide &p)
{
    // Warehouse documents of type 2 are returns (of neither type 1 nor 2 they move nothing); pay
    // types 1, 3 and 5 settle the balance, 4 moves it to the advance; a settlement's generated
    // payment stands for its document's settlement.
    const QString need = QStringLiteral(
                             "COALESCE(p.PreAmount,0)"
                             "+COALESCE((SELECT SUM(CASE h.InOutTypeNo WHEN 2 THEN -COALESCE(h.Amount,0) WHEN 1 THEN COALESCE(h.Amount,0) ELSE 0 END) FROM %1 h "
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
    const QString advance = QStringLiteral("COALESCE((SELECT SUM(CASE h.PayType WHEN 2 THEN COALESCE(h.Amount,0) WHEN 3 THEN -COALESCE(h.Amount,0) "
                                           "WHEN 4 THEN COALESCE(h.Amount,0) ELSE 0 END - (%1)) FROM %2 h WHERE h.CheckFlag=1 AND h.%3=p.%3),0)")
                                .arg(carried(p), p.pay, p.key);
    out << Invariant{QStringLiteral("advance differs from the approved prepayments less what settlements drew"),
                     {p.partner, p.stock, p.pay},
                     QStringLiteral("AdvanceAmount"),
                     QStringLiteral("prepayments"),
                     differing(QStringLiteral("SELECT '%1 ' || p.%2 AS K, COALESCE(p.AdvanceAmount,0) AS A, %3 AS E FROM %1 p").arg(p.partner, p.key, advance))};
}

// What the approved payments (receipts) collated of each settled document, and what it owes:
// the warehouse documents (lines of TableType 1) and the expenses (2). A document's settled
// amounts are what the approved lines naming it collated and wrote off, never more than it owes,
// nor the other way round; and the partner's advance never falls below zero.
void addSettled(QList<Invariant> &out, const PartnerSide &p)
{
    const QString payLines = p.pay + QStringLiteral("Detail");
    const struct {
        QString table;
        int type;
        QString owed;
    } settled[] = {
        {p.stock, 1, QStringLiteral("CASE d.InOutTypeNo WHEN 1 THEN COALESCE(d.Amount,0) WHEN 2 THEN -COALESCE(d.Amount,0) ELSE 0 END")},
        {p.expense, 2,
         QStringLiteral("CASE d.ExpenseType WHEN '%1' THEN COALESCE(d.Amount,0) WHEN '%2' THEN -COALESCE(d.Amount,0) ELSE 0 END").arg(p.raising, p.lowering)},
    };
    for (const auto &t : settled) {
        for (const auto &[column, line] : {std::pair{QStringLiteral("PayAmount"), QStringLiteral("NowCollated")},
                                           std::pair{QStringLiteral("AdjustAmount"), QStringLiteral("Adjust")}})
            out << Invariant{QStringLiteral("settled amount differs from the approved collations naming it"),
                             {t.table, p.pay, payLines},
                             column,
                             QStringLiteral("approved lines' ") + line,
                             differing(QStringLiteral("SELECT '%1 ' || d.OrderNo AS K, COALESCE(d.%2,0) AS A, COALESCE(l.V,0) AS E FROM %1 d "
                                                      "LEFT JOIN (SELECT x.PayOrderNo, SUM(COALESCE(x.%3,0)) AS V FROM %4 x JOIN %5 h ON h.OrderNo=x.OrderNo "
                                                      "WHERE h.CheckFlag=1 AND x.TableType=%6 GROUP BY x.PayOrderNo) l ON l.PayOrderNo=d.OrderNo")
                                           .arg(t.table, column, line, payLines, p.pay, QString::number(t.type)))};
        out << Invariant{QStringLiteral("settled amount exceeds what the document owes"),
                         {t.table},
                         QStringLiteral("PayAmount + AdjustAmount"),
                         QStringLiteral("owed"),
                         QStringLiteral("SELECT K, A, E FROM (SELECT '%1 ' || d.OrderNo AS K, COALESCE(d.PayAmount,0)+COALESCE(d.AdjustAmount,0) AS A, "
                                        "%2 AS E FROM %1 d) q WHERE ABS(A)>ABS(E)+0.005 OR A*E<-0.005 ORDER BY K")
                             .arg(t.table, t.owed)};
    }
    // A standing approved payment's line collates a document of its side that is there: one
    // deleted under it would leave the payment's money settling nothing. A payment reversed in red
    // and its red copy settle nothing together, so the document they name may have gone since
    // (un-approved and deleted, or with the return that generated it): their lines naming it net
    // to nothing.
    const QString missing = QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 d WHERE d.OrderNo=x.PayOrderNo AND COALESCE(x.TableType,1)=1) "
                                           "AND NOT EXISTS (SELECT 1 FROM %2 e WHERE e.OrderNo=x.PayOrderNo AND x.TableType=2)")
                                .arg(p.stock, p.expense);
    const QString reversed = QStringLiteral("(COALESCE(h.RedFlag,0)=1 OR COALESCE(h.HasRed,0)=1)");
    out << Invariant{QStringLiteral("approved collation of a document that is not there"),
                     {p.stock, p.expense, p.pay, payLines},
                     QStringLiteral("document"),
                     QStringLiteral("collated"),
                     QStringLiteral("SELECT '%1 ' || x.OrderNo || ' line ' || x.SerialNo || ' (' || x.PayOrderNo || ')' AS K, 0 AS A, "
                                    "COALESCE(x.NowCollated,0)+COALESCE(x.Adjust,0) AS E FROM %2 x JOIN %1 h ON h.OrderNo=x.OrderNo "
                                    "WHERE h.CheckFlag=1 AND COALESCE(x.PayOrderNo,'')<>'' AND NOT %3 AND %4 ORDER BY 1")
                         .arg(p.pay, payLines, reversed, missing)};
    out << Invariant{QStringLiteral("reversed collations of a document that is not there do not net to nothing"),
                     {p.stock, p.expense, p.pay, payLines},
                     QStringLiteral("collated and written off"),
                     QStringLiteral("nothing"),
                     QStringLiteral("SELECT '%1 (' || x.PayOrderNo || ')' AS K, SUM(COALESCE(x.NowCollated,0)) AS A, 0 AS E FROM %2 x "
                                    "JOIN %1 h ON h.OrderNo=x.OrderNo WHERE h.CheckFlag=1 AND COALESCE(x.PayOrderNo,'')<>'' AND %3 AND %4 "
                                    "GROUP BY x.PayOrderNo, COALESCE(x.TableType,1) "
                                    "HAVING ABS(SUM(COALESCE(x.NowCollated,0)))>0.005 OR ABS(SUM(COALESCE(x.Adjust,0)))>0.005 ORDER BY 1")
                         .arg(p.pay, payLines, reversed, missing)};
    // A standing approved payment (neither a red copy nor reversed) settles only approved
    // documents of its own partner that are neither red copies nor reversed, as its approval
    // demands; what later un-approves or reverses such a document first lets go of the payment.
    const struct {
        const char *what;
        QString fault;
    } collated[] = {
        {"approved collation of another partner's document", QStringLiteral("COALESCE(d.P,'')<>COALESCE(h.%1,'')").arg(p.key)},
        {"approved collation of a document that is not approved", QStringLiteral("COALESCE(d.CheckFlag,0)<>1")},
        {"approved collation of a red copy or a reversed document", QStringLiteral("(COALESCE(d.RedFlag,0)=1 OR COALESCE(d.HasRed,0)=1)")},
    };
    for (const auto &c : collated)
        out << Invariant{QLatin1String(c.what),
                         {p.stock, p.expense, p.pay, payLines},
                         QStringLiteral("document"),
                         QStringLiteral("collated"),
                         QStringLiteral("SELECT '%1 ' || x.OrderNo || ' line ' || x.SerialNo || ' (' || x.PayOrderNo || ')' AS K, 0 AS A, "
                                        "COALESCE(x.NowCollated,0)+COALESCE(x.Adjust,0) AS E FROM %2 x JOIN %1 h ON h.OrderNo=x.OrderNo "
                                        "JOIN (SELECT 1 AS T, OrderNo, %3 AS P, CheckFlag, RedFlag, HasRed FROM %4 UNION ALL "
                                        "SELECT 2, OrderNo, %3, CheckFlag, RedFlag, HasRed FROM %5) d ON d.T=COALESCE(x.TableType,1) AND d.OrderNo=x.PayOrderNo "
                                        "WHERE h.CheckFlag=1 AND COALESCE(h.RedFlag,0)<>1 AND COALESCE(h.HasRed,0)<>1 AND %6 ORDER BY 1")
                             .arg(p.pay, payLines, p.key, p.stock, p.expense, c.fault)};
    out << Invariant{QStringLiteral("advance below zero"),
                     {p.partner},
                     QStringLiteral("AdvanceAmount"),
                     QStringLiteral("at least"),
                     QStringLiteral("SELECT '%1 ' || p.%2 AS K, COALESCE(p.AdvanceAmount,0) AS A, 0 AS E FROM %1 p WHERE COALESCE(p.AdvanceAmount,0)<-0.005 "
                                    "ORDER BY 1")
                         .arg(p.partner, p.key)};
}

// Money each approved document moved into (+) or out of (-) a settlement account.
QString accountMovements(const PartnerSide &buy, const PartnerSide &sell)
{
    auto payments = [](const PartnerSide &p) {
        return QStringLiteral("SELECT h.RePayType AS Acc, %1*(CASE h.PayType WHEN 1 THEN COALESCE(h.Amount,0)-COALESCE(h.AdjustAmount,0)-(%2) "
                              "WHEN 2 THEN COALESCE(h.Amount,0) WHEN 5 THEN COALESCE(h.Amount,0) ELSE 0 END) AS V FROM %3 h WHERE h.CheckFlag=1")
            .arg(QString::number(p.accountSign), carried(p), p.pay);
    };
    return payments(buy) + QStringLiteral(" UNION ALL ") + payments(sell)
           + QStringLiteral(" UNION ALL SELECT RePayType, -COALESCE(Amount,0) FROM CWExpense WHERE CheckFlag=1"
                            " UNION ALL SELECT RePayType, COALESCE(Amount,0) FROM CWInCome WHERE CheckFlag=1"
                            " UNION ALL SELECT d.OutRePayType, -COALESCE(d.Amount,0) FROM CWBankDetail d JOIN CWBank h ON h.OrderNo=d.OrderNo WHERE h.CheckFlag=1"
                            " UNION ALL SELECT d.InRePayType, COALESCE(d.Amount,0) FROM CWBankDetail d JOIN CWBank h ON h.OrderNo=d.OrderNo WHERE h.CheckFlag=1");
}

using db::StockMovement;

// One source of stock movements: the approved lines of a document table, each line's colour x
// size cells, or its generic cell when it has none, as every stock posting books them.
QString movementCells(const StockMovement &m)
{
    return QStringLiteral("SELECT d.GoodsNo, h.%4 AS StoreNo, COALESCE(c.ColorNo,'001') AS ColorNo, COALESCE(c.SizeNo,'001') AS SizeNo, "
                          "(%5)*(CASE WHEN c.SerialNo IS NULL THEN COALESCE(d.Quantity,0) ELSE COALESCE(c.Quantity,0) END) AS Q "
                          "FROM %2 d JOIN %1 h ON h.OrderNo=d.OrderNo LEFT JOIN %3 c ON c.OrderNo=d.OrderNo AND c.SerialNo=d.SerialNo "
                          "WHERE COALESCE(d.GoodsNo,'')<>'' AND %6")
        .arg(m.header, m.lines, m.cs, m.store, m.sign, m.where);
}

// Every cell each movement booked: the documents' lines, the kits themselves (into the store on
// assembly, out of it on disassembly) and the till sales whose stock the till took.
QString stockMovementCells()
{
    QStringList parts;
    for (const StockMovement &m : db::stockMovements())
        parts << movementCells(m);
    for (const auto &[table, sign] : {std::pair{"CKCombine", "1"}, std::pair{"CKDepart", "-1"}})
        parts << QStringLiteral("SELECT h.GoodsNo, h.StoreNo, COALESCE(NULLIF(h.ColorNo,''),'001'), COALESCE(NULLIF(h.SizeNo,''),'001'), "
                                "%2*COALESCE(h.Quantity,0) FROM %1 h WHERE h.CheckFlag=1")
                     .arg(QLatin1String(table), QLatin1String(sign));
    parts << QStringLiteral("SELECT d.GoodsNo, b.StoreNo, COALESCE(d.ColorNo,'001'), COALESCE(d.SizeNo,'001'), -COALESCE(d.Quantity,0) "
                            "FROM QTSaleOrderDetail d JOIN QTSaleOrder b ON b.OrderNo=d.OrderNo JOIN JBGoods g ON g.GoodsNo=d.GoodsNo "
                            "WHERE COALESCE(b.StockFlag,0)=1 AND COALESCE(g.GoodsCode,'')<>'ZS001'");
    return parts.join(QStringLiteral(" UNION ALL "));
}

QStringList movementTables()
{
    QStringList t{QStringLiteral("QTSaleOrder"), QStringLiteral("QTSaleOrderDetail"), QStringLiteral("JBGoods")};
    for (const StockMovement &m : db::stockMovements())
        t << m.header << m.lines << m.cs;
    t.removeDuplicates();
    return t;
}

// Stored figures against what the movements give, both ways: a stored row no movement explains
// and movements without a stored row are both faults.
Invariant stockAgainstMovements(const QString &what, const QString &table, const QStringList &keys, const QString &keyText)
{
    const QString keyList = keys.join(QStringLiteral(", "));
    auto join = [&](const QString &alias) {
        QStringList c;
        for (const QString &k : keys)
            c << QStringLiteral("%1.%2=k.%2").arg(alias, k);
        return c.join(QStringLiteral(" AND "));
    };
    QStringList tables = movementTables();
    tables << table;
    return {what, tables, QStringLiteral("Quantity"), QStringLiteral("opening + approved movements"),
            // The movements are summed once and read twice.
            differing(QStringLiteral("WITH m AS (SELECT %2, SUM(Q) AS Q FROM (%4) x GROUP BY %2) SELECT %1 AS K, COALESCE(s.Quantity,0) AS A, "
                                     "COALESCE(m.Q,0) AS E FROM (SELECT %2 FROM %3 UNION SELECT %2 FROM m) k LEFT JOIN %3 s ON %5 LEFT JOIN m ON %6")
                          .arg(keyText, keyList, table, stockMovementCells(), join(QStringLiteral("s")), join(QStringLiteral("m"))))};
}

// The count entry, the till sale and the opening stock against their lines: the header's totals
// are its lines' sums (the count entry's Amount is the figure its list shows), no line outlives
// its header, and a line with colour x size cells holds their sum, which no cell outlives either
// (the stock is posted from the cells, the cost recomputation reads the lines).
void addHeadersAgainstLines(QList<Invariant> &out)
{
    const struct {
        const char *header, *lines, *cs;
        QList<const char *> totals;  // the header's columns its lines' same columns sum; the others are among the totals already
    } docs[] = {
        {"CKSaveCheck", "CKSaveCheckDetail", "CKSaveCheckDetailCS", {"CKAmount", "Amount"}},
        {"QTSaleOrder", "QTSaleOrderDetail", nullptr, {"Amount"}},
        {"CKInitStore", "CKInitStoreDetail", "CKInitStoreDetailCS", {}},
    };
    for (const auto &d : docs) {
        const QString header = QLatin1String(d.header), lines = QLatin1String(d.lines);
        for (const char *total : d.totals)
            out << Invariant{QStringLiteral("header total differs from the sum of its lines"),
                             {header, lines},
                             QLatin1String(total),
                             QStringLiteral("lines' ") + QLatin1String(total),
                             differing(QStringLiteral("SELECT '%1 ' || h.OrderNo AS K, COALESCE(h.%3,0) AS A, COALESCE(l.S,0) AS E FROM %1 h "
                                                      "LEFT JOIN (SELECT OrderNo, SUM(COALESCE(%3,0)) AS S FROM %2 GROUP BY OrderNo) l ON l.OrderNo=h.OrderNo")
                                           .arg(header, lines, QLatin1String(total)))};
        out << Invariant{QStringLiteral("line without its header"),
                         {header, lines},
                         QStringLiteral("lines"),
                         QStringLiteral("header"),
                         QStringLiteral("SELECT %1 AS K, 1 AS A, 0 AS E FROM %2 o WHERE NOT EXISTS (SELECT 1 FROM %3 h WHERE h.OrderNo=o.OrderNo) ORDER BY 1")
                             .arg(lineKey(lines), lines, header)};
        if (!d.cs)
            continue;
        const QString cs = QLatin1String(d.cs);
        out << Invariant{QStringLiteral("line quantity differs from the sum of its colour x size cells"),
                         {lines, cs},
                         QStringLiteral("Quantity"),
                         QStringLiteral("cells"),
                         differing(QStringLiteral("SELECT %1 AS K, COALESCE(o.Quantity,0) AS A, c.Q AS E FROM %2 o JOIN (SELECT OrderNo, SerialNo, "
                                                  "SUM(COALESCE(Quantity,0)) AS Q FROM %3 GROUP BY OrderNo, SerialNo) c "
                                                  "ON c.OrderNo=o.OrderNo AND c.SerialNo=o.SerialNo")
                                       .arg(lineKey(lines), lines, cs))};
        out << Invariant{QStringLiteral("colour x size cell without its line"),
                         {lines, cs},
                         QStringLiteral("cells"),
                         QStringLiteral("line"),
                         QStringLiteral("SELECT %1 AS K, COALESCE(o.Quantity,0) AS A, 0 AS E FROM %2 o WHERE NOT EXISTS (SELECT 1 FROM %3 l "
                                        "WHERE l.OrderNo=o.OrderNo AND l.SerialNo=o.SerialNo) ORDER BY 1")
                             .arg(cellKey(cs), cs, lines)};
    }
}

// A till sale's takings: RealAmount is its Amount less the round-off (AdjustAmount), and it was
// paid by its cash, card, bank-card, voucher and WeChat parts (a return pays them back).
void addTillTakings(QList<Invariant> &out)
{
    const QString key = QStringLiteral("'QTSaleOrder ' || OrderNo");
    out << Invariant{QStringLiteral("till sale's takings differ from its amount less the round-off"),
                     {QStringLiteral("QTSaleOrder")},
                     QStringLiteral("RealAmount"),
                     QStringLiteral("Amount - AdjustAmount"),
                     differing(QStringLiteral("SELECT %1 AS K, COALESCE(RealAmount,0) AS A, COALESCE(Amount,0)-COALESCE(AdjustAmount,0) AS E FROM QTSaleOrder")
                                   .arg(key))};
    out << Invariant{QStringLiteral("till sale's takings differ from what paid them"),
                     {QStringLiteral("QTSaleOrder")},
                     QStringLiteral("RealAmount"),
                     QStringLiteral("cash + card + bank card + voucher + WeChat"),
                     differing(QStringLiteral("SELECT %1 AS K, COALESCE(RealAmount,0) AS A, COALESCE(CashAmount,0)+COALESCE(CardAmount,0)"
                                              "+COALESCE(BankCardAmount,0)+COALESCE(Card1Amount,0)+COALESCE(WXAmount,0) AS E FROM QTSaleOrder")
                                   .arg(key))};
}

// Production: what a processing order's material lines count as taken (TakeQuantity) is the
// approved takes less the approved returns naming them, never below zero; a workshop never got
// back by typed lines (naming no order) more of a goods than it took by typed lines; an approved
// stock-in names only approved processing orders.
void addProduction(QList<Invariant> &out)
{
    const QStringList material{QStringLiteral("SCManuOrderDetail"), QStringLiteral("SCTakeMaterial"), QStringLiteral("SCTakeMaterialDetail"),
                               QStringLiteral("SCReturnMaterial"), QStringLiteral("SCReturnMaterialDetail")};
    // Each approved material line, signed as it moves what was taken.
    const QString moves = QStringLiteral("SELECT h.DepartmentNo AS D, d.GoodsNo AS G, d.RelatedOrderNo AS K, d.OrderSerialNo AS S, COALESCE(d.Quantity,0) AS Q "
                                         "FROM SCTakeMaterialDetail d JOIN SCTakeMaterial h ON h.OrderNo=d.OrderNo WHERE h.CheckFlag=1 "
                                         "UNION ALL SELECT h.DepartmentNo, d.GoodsNo, d.RelatedOrderNo, d.OrderSerialNo, -COALESCE(d.Quantity,0) "
                                         "FROM SCReturnMaterialDetail d JOIN SCReturnMaterial h ON h.OrderNo=d.OrderNo WHERE h.CheckFlag=1");
    out << Invariant{QStringLiteral("taken material differs from the approved takes less returns"),
                     material,
                     QStringLiteral("TakeQuantity"),
                     QStringLiteral("takes - returns"),
                     differing(QStringLiteral("SELECT %1 AS K, COALESCE(o.TakeQuantity,0) AS A, COALESCE(t.Q,0) AS E FROM SCManuOrderDetail o LEFT JOIN "
                                              "(SELECT K, S, SUM(Q) AS Q FROM (%2) x WHERE COALESCE(K,'')<>'' GROUP BY K, S) t "
                                              "ON t.K=o.OrderNo AND t.S=o.SerialNo")
                                   .arg(lineKey(QStringLiteral("SCManuOrderDetail")), moves))};
    out << Invariant{QStringLiteral("taken material below zero"),
                     {QStringLiteral("SCManuOrderDetail")},
                     QStringLiteral("TakeQuantity"),
                     QStringLiteral("at least"),
                     QStringLiteral("SELECT %1 AS K, COALESCE(o.TakeQuantity,0) AS A, 0 AS E FROM SCManuOrderDetail o WHERE COALESCE(o.TakeQuantity,0)<-0.005 "
                                    "ORDER BY 1")
                         .arg(lineKey(QStringLiteral("SCManuOrderDetail")))};
    out << Invariant{QStringLiteral("workshop returned more material than it took by lines naming no order"),
                     material,
                     QStringLiteral("takes - returns"),
                     QStringLiteral("at least"),
                     QStringLiteral("SELECT 'workshop ' || COALESCE(D,'') || ' goods ' || COALESCE(G,'') AS K, SUM(Q) AS A, 0 AS E FROM (%1) x "
                                    "WHERE COALESCE(K,'')='' GROUP BY D, G HAVING SUM(Q)<-0.005 ORDER BY 1")
                         .arg(moves)};
    // A plan's ManuQuantity is what the approved processing orders cut from it make; an order's
    // InStoreQty what the approved stock-ins naming it brought in (red copies take theirs back).
    out << Invariant{QStringLiteral("plan's ordered quantity differs from the approved processing orders cut from it"),
                     {QStringLiteral("SCMPlan"), QStringLiteral("SCManuOrder")},
                     QStringLiteral("ManuQuantity"),
                     QStringLiteral("approved orders' Quantity"),
                     differing(QStringLiteral("SELECT 'SCMPlan ' || p.OrderNo AS K, COALESCE(p.ManuQuantity,0) AS A, COALESCE((SELECT SUM(COALESCE(o.Quantity,0)) "
                                              "FROM SCManuOrder o WHERE o.MPlanOrderNo=p.OrderNo AND o.CheckFlag=1),0) AS E FROM SCMPlan p"))};
    out << Invariant{QStringLiteral("processing order's received quantity differs from the approved stock-ins naming it"),
                     {QStringLiteral("SCManuOrder"), QStringLiteral("SCInStoreOrder"), QStringLiteral("SCInStoreOrderDetail")},
                     QStringLiteral("InStoreQty"),
                     QStringLiteral("approved stock-ins' Quantity"),
                     differing(QStringLiteral("SELECT 'SCManuOrder ' || o.OrderNo AS K, COALESCE(o.InStoreQty,0) AS A, COALESCE((SELECT SUM(COALESCE(d.Quantity,0)) "
                                              "FROM SCInStoreOrderDetail d JOIN SCInStoreOrder h ON h.OrderNo=d.OrderNo WHERE d.RelatedOrderNo=o.OrderNo "
                                              "AND h.CheckFlag=1 AND COALESCE(d.GoodsNo,'')<>''),0) AS E FROM SCManuOrder o"))};
    out << Invariant{QStringLiteral("approved stock-in names a processing order that is not approved"),
                     {QStringLiteral("SCInStoreOrder"), QStringLiteral("SCInStoreOrderDetail"), QStringLiteral("SCManuOrder")},
                     QStringLiteral("order's CheckFlag"),
                     QStringLiteral("approved"),
                     QStringLiteral("SELECT 'SCInStoreOrder ' || d.OrderNo || ' line ' || CAST(d.SerialNo AS VARCHAR(10)) || ' (' || d.RelatedOrderNo || ')' AS K, "
                                    "COALESCE(o.CheckFlag,0) AS A, 1 AS E FROM SCInStoreOrderDetail d JOIN SCInStoreOrder h ON h.OrderNo=d.OrderNo "
                                    "LEFT JOIN SCManuOrder o ON o.OrderNo=d.RelatedOrderNo WHERE h.CheckFlag=1 AND COALESCE(d.RelatedOrderNo,'')<>'' "
                                    "AND COALESCE(o.CheckFlag,0)<>1 ORDER BY 1")};
}

// A goods' cost within the reach of the prices it was formed from. A moving average is no mean of
// those prices: a return-out at another price, or an un-approval averaging its goods out of a cost
// another document set since, carries the cost beyond them (10 at 10 less 9 returned at 12 leaves 1
// at -8). What bounds it is the divisor: the stock left is at least one quantity step (0.0001), so a
// cost is at most the largest price times the quantity moved over that step. A cost divided by a
// binary hair of nothing (0.1 + 0.2 - 0.3) is 10^12 times and more beyond it. The reach is the
// upgrade's cost mend's (db::costReachSql): the prices of the documents that set or average a cost
// and the quantities of those and of every kind that brings stock in. Goods with no such line are
// held to the figure range (99999999) a cost can be typed in.
void addGoodsCosts(QList<Invariant> &out)
{
    const QString reach = QStringLiteral("CASE WHEN p.GoodsNo IS NULL THEN 99999999 ELSE %1 END").arg(db::costReachSql(QStringLiteral("p")));
    out << Invariant{QStringLiteral("goods cost beyond the reach of the prices it was formed from"),
                     QStringList{QStringLiteral("JBGoods")} + db::costReachTables(),
                     QStringLiteral("CostPrice"),
                     QStringLiteral("reach"),
                     QStringLiteral("SELECT K, A, E FROM (SELECT 'JBGoods ' || g.GoodsNo AS K, COALESCE(g.CostPrice,0) AS A, %1 AS E FROM JBGoods g "
                                    "LEFT JOIN (%2) p ON p.GoodsNo=g.GoodsNo) q WHERE NOT (ABS(A)<=E) ORDER BY K")
                         .arg(reach, db::costReachPricesSql())};
}

// Every stored sum of money lies on the money grid: a binary hair (100.69999999999999 for
// 100.7) is what leaves a document paid whole open and a card's rest unspendable.
void addMoneyOnGrid(QList<Invariant> &out)
{
    const auto keyOf = [](const QString &table) {
        for (const auto &[t, k] : {std::pair{"JBSupplier", "SupplierNo"}, std::pair{"JBClient", "ClientNo"},
                                   std::pair{"JBAccountDetail", "AccSubjectNo"}, std::pair{"QTCards", "CardsCode"}})
            if (table.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(k);
        return QStringLiteral("OrderNo");
    };
    for (const auto &[table, column] : db::storedMoneySums())
        out << Invariant{QStringLiteral("stored sum of money off the money grid"),
                         {table},
                         column,
                         QStringLiteral("on the grid"),
                         QStringLiteral("SELECT K, A, E FROM (SELECT '%1 ' || %3 AS K, %2 AS A, %4 AS E FROM %1 WHERE %2 IS NOT NULL) q "
                                        "WHERE A<>E ORDER BY 1")
                             .arg(table, column, keyOf(table), db::moneyOnGridSql(column))};
}

// No approved, standing document whose settled amount reaches what it owes on the grid is left a
// hair short of it by settled figures off the grid (100.69999999999999 paid of 100.7), where a
// picker comparing exactly would still offer it. Two figures on the grid may add up a hair short
// in binary (33.4 paid and 67.3 written off): the document is closed all the same.
void addPaidWholeClosed(QList<Invariant> &out)
{
    const struct {
        const char *table;
        QString owed;
    } settled[] = {
        {"CKJHCheck", QStringLiteral("CASE d.InOutTypeNo WHEN 2 THEN -COALESCE(d.Amount,0) ELSE COALESCE(d.Amount,0) END")},
        {"CKXSCheck", QStringLiteral("CASE d.InOutTypeNo WHEN 2 THEN -COALESCE(d.Amount,0) ELSE COALESCE(d.Amount,0) END")},
        {"JHExpense", QStringLiteral("COALESCE(d.Amount,0)")},
        {"XSExpense", QStringLiteral("COALESCE(d.Amount,0)")},
    };
    for (const auto &t : settled)
        out << Invariant{QStringLiteral("document paid whole to the money grid left open"),
                         {QLatin1String(t.table)},
                         QStringLiteral("|PayAmount + AdjustAmount|"),
                         QStringLiteral("|owed|"),
                         QStringLiteral("SELECT K, A, E FROM (SELECT '%1 ' || d.OrderNo AS K, ABS(COALESCE(d.PayAmount,0)+COALESCE(d.AdjustAmount,0)) AS A, "
                                        "ABS(%2) AS E, COALESCE(d.PayAmount,0) AS P, COALESCE(d.AdjustAmount,0) AS J FROM %1 d "
                                        "WHERE d.CheckFlag=1 AND COALESCE(d.RedFlag,0)<>1 AND COALESCE(d.HasRed,0)<>1) q "
                                        "WHERE %3 AND A<E AND (P<>%4 OR J<>%5) ORDER BY K")
                             .arg(QLatin1String(t.table), t.owed, db::moneyReachesSql(QStringLiteral("A"), QStringLiteral("E")),
                                  db::moneyOnGridSql(QStringLiteral("P")), db::moneyOnGridSql(QStringLiteral("J")))};
}

QList<Invariant> invariants()
{
    QList<Invariant> out;

    // Goods kept without colours and sizes hold their generic cell: every stock row has cells,
    // and every goods with cells has its stock row.
    out << Invariant{QStringLiteral("goods stock differs from the sum of its colour x size cells"),
                     {QStringLiteral("CKCurrStore"), QStringLiteral("CKCurrStoreCS")},
                     QStringLiteral("Quantity"),
                     QStringLiteral("cells"),
                     differing(QStringLiteral(
                         "SELECT 'CKCurrStore ' || k.GoodsNo || ' in ' || k.StoreNo AS K, COALESCE(s.Quantity,0) AS A, COALESCE(c.Q,0) AS E "
                         "FROM (SELECT GoodsNo, StoreNo FROM CKCurrStore UNION SELECT GoodsNo, StoreNo FROM CKCurrStoreCS) k "
                         "LEFT JOIN CKCurrStore s ON s.GoodsNo=k.GoodsNo AND s.StoreNo=k.StoreNo "
                         "LEFT JOIN (SELECT GoodsNo, StoreNo, SUM(COALESCE(Quantity,0)) AS Q FROM CKCurrStoreCS GROUP BY GoodsNo, StoreNo) c "
                         "ON c.GoodsNo=k.GoodsNo AND c.StoreNo=k.StoreNo"))};
    // A goods has one cost: every stock row carries it and is valued at it.
    auto againstGoodsCost = [](const char *what, const char *column, const char *expected, const char *expression) {
        return Invariant{QLatin1String(what), {QStringLiteral("CKCurrStore"), QStringLiteral("JBGoods")}, QLatin1String(column), QLatin1String(expected),
                         QStringLiteral("SELECT K, A, E FROM (SELECT 'CKCurrStore ' || s.GoodsNo || ' in ' || s.StoreNo AS K, COALESCE(s.%1,0) AS A, "
                                        "%2 AS E FROM CKCurrStore s LEFT JOIN JBGoods g ON g.GoodsNo=s.GoodsNo) q WHERE ABS(A-E)>0.01 ORDER BY K")
                             .arg(QLatin1String(column), QLatin1String(expression))};
    };
    out << againstGoodsCost("stock row's cost differs from its goods' cost", "CostPrice", "JBGoods.CostPrice", "COALESCE(g.CostPrice,0)");
    out << againstGoodsCost("stock value differs from quantity x its goods' cost", "Amount", "Quantity x JBGoods.CostPrice",
                            "COALESCE(s.Quantity,0)*COALESCE(g.CostPrice,0)");

    out << stockAgainstMovements(QStringLiteral("goods stock differs from the opening stock plus the approved movements"), QStringLiteral("CKCurrStore"),
                                 {QStringLiteral("GoodsNo"), QStringLiteral("StoreNo")},
                                 QStringLiteral("'CKCurrStore ' || COALESCE(k.GoodsNo,'?') || ' in ' || COALESCE(k.StoreNo,'?')"));
    out << stockAgainstMovements(QStringLiteral("cell stock differs from the opening stock plus the approved movements"), QStringLiteral("CKCurrStoreCS"),
                                 {QStringLiteral("GoodsNo"), QStringLiteral("StoreNo"), QStringLiteral("ColorNo"), QStringLiteral("SizeNo")},
                                 QStringLiteral("'CKCurrStoreCS ' || COALESCE(k.GoodsNo,'?') || ' in ' || COALESCE(k.StoreNo,'?') || ' cell ' || "
                                                "COALESCE(k.ColorNo,'?') || '/' || COALESCE(k.SizeNo,'?')"));

    // Header totals and the line column they sum: every amount its header shows.
    const struct {
        const char *header, *lines;
        QList<QPair<const char *, const char *>> sums;
    } totals[] = {
        {"JHOrder", "JHOrderDetail", {{"Amount", "Amount"}, {"BuyAmount", "BuyAmount"}, {"TaxAmount", "TaxAmount"}}},
        {"XSOrder", "XSOrderDetail", {{"Amount", "Amount"}, {"SaleAmount", "SaleAmount"}, {"TaxAmount", "TaxAmount"}, {"CKAmount", "CKAmount"}}},
        {"CKJHCheck", "CKJHCheckDetail", {{"Amount", "Amount"}, {"CKAmount", "CKAmount"}, {"BuyAmount", "BuyAmount"}, {"TaxAmount", "TaxAmount"}}},
        {"CKXSCheck", "CKXSCheckDetail", {{"Amount", "Amount"}, {"CKAmount", "CKAmount"}, {"SaleAmount", "SaleAmount"}, {"TaxAmount", "TaxAmount"}}},
        {"JHReOrder", "JHReOrderDetail", {{"Amount", "Amount"}, {"BuyAmount", "BuyAmount"}, {"TaxAmount", "TaxAmount"}}},
        {"XSReOrder", "XSReOrderDetail", {{"Amount", "Amount"}, {"SaleAmount", "SaleAmount"}, {"TaxAmount", "TaxAmount"}, {"CKAmount", "CKAmount"}}},
        {"B2COrder", "B2COrderDetail", {{"Amount", "Amount"}, {"SaleAmount", "SaleAmount"}, {"TaxAmount", "TaxAmount"}, {"CKAmount", "CKAmount"}}},
        {"B2CCKXSCheck", "B2CCKXSCheckDetail", {{"Amount", "Amount"}, {"SaleAmount", "SaleAmount"}, {"TaxAmount", "TaxAmount"}, {"CKAmount", "CKAmount"}}},
        {"CKInitStore", "CKInitStoreDetail", {{"CKAmount", "CKAmount"}, {"Amount", "Amount"}}},
        {"CKOtherInOut", "CKOtherInOutDetail", {{"CKAmount", "CKAmount"}}},
        {"CKLose", "CKLoseDetail", {{"CKAmount", "CKAmount"}}},
        {"CKMove", "CKMoveDetail", {{"Amount", "Amount"}, {"CKAmount", "CKAmount"}}},
        {"CKCombine", "CKCombineDetail", {{"CKAmount", "CKAmount"}}},
        {"CKDepart", "CKDepartDetail", {{"CKAmount", "CKAmount"}}},
        {"CKCheck", "CKCheckDetail", {{"Amount", "CKAmount"}}},
        {"CKWholeCheck", "CKWholeCheckDetail", {{"Amount", "CKAmount"}}},
        {"SCInStoreOrder", "SCInStoreOrderDetail", {{"CKAmount", "CKAmount"}, {"Quantity", "Quantity"}}},
        {"SCTakeMaterial", "SCTakeMaterialDetail", {{"CKAmount", "CKAmount"}}},
        {"SCReturnMaterial", "SCReturnMaterialDetail", {{"CKAmount", "CKAmount"}}},
        {"CKAdjustPc", "CKAdjustPcDetail", {{"Amount", "Amount"}}},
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
        for (const auto &[h, l] : t.sums)
            out << Invariant{QStringLiteral("header total differs from the sum of its lines"),
                             {header, lines},
                             QLatin1String(h),
                             QStringLiteral("lines' ") + QLatin1String(l),
                             differing(QStringLiteral("SELECT '%1 ' || h.OrderNo AS K, COALESCE(h.%3,0) AS A, COALESCE(l.S,0) AS E FROM %1 h "
                                                      "LEFT JOIN (SELECT OrderNo, SUM(COALESCE(%4,0)) AS S FROM %2 GROUP BY OrderNo) l ON l.OrderNo=h.OrderNo")
                                           .arg(header, lines, QLatin1String(h), QLatin1String(l)))};
    }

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
    addFulfilment(out, {QStringLiteral("JHOrderDetail"), QStringLiteral("JHOrderDetailCS"), QStringLiteral("InStoreQty"), jh, jhl, jhc});
    addFulfilment(out, {QStringLiteral("JHReOrderDetail"), QStringLiteral("JHReOrderDetailCS"), QStringLiteral("InStoreQty"), jh, jhl, jhc});
    addFulfilment(out, {QStringLiteral("XSOrderDetail"), QStringLiteral("XSOrderDetailCS"), QStringLiteral("OutStoreQty"), xs, xsl, xsc});
    addFulfilment(out, {QStringLiteral("XSReOrderDetail"), QStringLiteral("XSReOrderDetailCS"), QStringLiteral("InStoreQty"), xs, xsl, xsc});
    addReturned(out, QStringLiteral("JHOrderDetail"), QStringLiteral("InStoreQty"), QStringLiteral("JHReOrderDetail"), jh, jhl, jhc);
    addReturned(out, QStringLiteral("XSOrderDetail"), QStringLiteral("OutStoreQty"), QStringLiteral("XSReOrderDetail"), xs, xsl, xsc);

    const PartnerSide buy{QStringLiteral("JBSupplier"), QStringLiteral("SupplierNo"), QStringLiteral("NeedPay"),
                          jh, QStringLiteral("JHPay"), QStringLiteral("JHPayOrderNO"),
                          QStringLiteral("JHExpense"), QStringLiteral("对方垫付"), QStringLiteral("我方垫付"), -1};
    const PartnerSide sell{QStringLiteral("JBClient"), QStringLiteral("ClientNo"), QStringLiteral("NeedRecive"),
                           xs, QStringLiteral("XSReceive"), QStringLiteral("XSReceiveOrderNO"),
                           QStringLiteral("XSExpense"), QStringLiteral("我方垫付"), QStringLiteral("对方垫付"), 1};
    addPartner(out, buy);
    // A client's web-shop orders and deliveries are not among its documents: the download takes
    // only orders the shop has been paid for (B2COrder.MoneyPaid), so they leave nothing owing.
    addPartner(out, sell);
    addSettled(out, buy);
    addSettled(out, sell);

    out << Invariant{QStringLiteral("account balance differs from its opening plus its movements"),
                     {QStringLiteral("JBAccountDetail"), QStringLiteral("JHPay"), QStringLiteral("XSReceive"), QStringLiteral("CWExpense"),
                      QStringLiteral("CWInCome"), QStringLiteral("CWBank"), QStringLiteral("CWBankDetail"), jh, xs},
                     QStringLiteral("Amount"),
                     QStringLiteral("opening + movements"),
                     differing(QStringLiteral("SELECT 'JBAccountDetail ' || a.AccSubjectNo AS K, COALESCE(a.Amount,0) AS A, COALESCE(a.BeginAmount,0)"
                                              "+COALESCE((SELECT SUM(m.V) FROM (%1) m WHERE m.Acc=a.AccSubjectNo),0) AS E FROM JBAccountDetail a")
                                   .arg(accountMovements(buy, sell)))};

    // A stored-value card holds what it was issued with (SendAmount, typed when a till issues it)
    // plus what its top-ups credited less what sales paid with it, at the back office and at the
    // tills alike.
    const QStringList cardTables{QStringLiteral("QTCards"), QStringLiteral("QTAddCardAmount"), QStringLiteral("QTSaleOrder")};
    out << Invariant{QStringLiteral("card balance differs from its issue and top-ups less its card payments"),
                     cardTables,
                     QStringLiteral("Amount"),
                     QStringLiteral("issued + top-ups - payments"),
                     differing(QStringLiteral("SELECT 'QTCards ' || c.CardsCode AS K, COALESCE(c.Amount,0) AS A, COALESCE(c.SendAmount,0)"
                                              "+COALESCE((SELECT SUM(COALESCE(t.Amount,0)) FROM QTAddCardAmount t WHERE t.CardsCode=c.CardsCode),0)"
                                              "-COALESCE((SELECT SUM(COALESCE(s.CardAmount,0)) FROM QTSaleOrder s WHERE s.CardCode=c.CardsCode),0) AS E "
                                              "FROM QTCards c"))};
    out << Invariant{QStringLiteral("card money booked to no card"),
                     cardTables,
                     QStringLiteral("card"),
                     QStringLiteral("amount"),
                     QStringLiteral("SELECT K, 0 AS A, SUM(V) AS E FROM (SELECT 'QTAddCardAmount ' || COALESCE(t.CardsCode,'') AS K, COALESCE(t.Amount,0) AS V "
                                    "FROM QTAddCardAmount t WHERE NOT EXISTS (SELECT 1 FROM QTCards c WHERE c.CardsCode=t.CardsCode) UNION ALL "
                                    "SELECT 'QTSaleOrder ' || s.CardCode, COALESCE(s.CardAmount,0) FROM QTSaleOrder s WHERE COALESCE(s.CardAmount,0)<>0 "
                                    "AND NOT EXISTS (SELECT 1 FROM QTCards c WHERE c.CardsCode=s.CardCode)) x GROUP BY K ORDER BY K")};
    addMoneyOnGrid(out);
    addPaidWholeClosed(out);
    addHeadersAgainstLines(out);
    addTillTakings(out);
    addProduction(out);
    addGoodsCosts(out);
    addQuantitiesOnGrid(out);
    addOrdersDoneClosed(out);
    return out;
}

} // namespace

std::vector<QString> booksBalanceFaults(Connection &connection)
{
    std::vector<QString> faults;
    QSet<QString> missing;
    for (const Invariant &inv : invariants()) {
        bool present = true;
        for (const QString &t : inv.tables) {
            if (connection.tableExists(t))
                continue;
            present = false;
            if (!missing.contains(t.toLower())) {
                missing.insert(t.toLower());
                faults.push_back(QStringLiteral("%1: table not found, the books cannot be checked").arg(t));
            }
        }
        if (!present)
            continue;
        const Dataset rows = connection.query(inv.sql);
        for (int r = 0; r < rows.rowCount(); ++r)
            faults.push_back(QStringLiteral("%1: %2: %3 %4, %5 %6")
                                 .arg(rows.value(r, QStringLiteral("K")).toString(), inv.what, inv.stored,
                                      figure(rows.value(r, QStringLiteral("A")).toDouble()), inv.expected,
                                      figure(rows.value(r, QStringLiteral("E")).toDouble())));
    }
    return faults;
}

} // namespace tavro::test
