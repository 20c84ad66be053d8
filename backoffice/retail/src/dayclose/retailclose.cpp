/*
 * Turns the open till sales into approved deliveries and receipts, takes the goods out of stock
 * and books the money to the retail account. The open sales are first marked as a batch, then
 * grouped in scratch tables by sale or return, day, store, assistant and whether the till already
 * took the stock. Each group gets one delivery and one receipt, and its numbers are written back
 * to the scratch table so that later statements can work on whole sets. Everything from the
 * marking to the closing flag runs in one transaction, so a refusal for lack of stock undoes the
 * lot. The order matters: marks and defaults before grouping, numbers before documents, lines
 * before stock.
 */
#include "tavro/retail/retailclose.h"

#include "tavro/database/money.h"
#include "tavro/database/stock.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/dberror.h"

#include <QDateTime>

namespace tavro::retail {

namespace {

// Written on the receipts and on those deliveries whose stock is taken here.
const QString kMemo = QStringLiteral("由(零售)单《日结》的方式生成");
const QString kOperator = db::dayCloseOperator();
// Selects the batch by its mark and expects QTSaleOrder under the alias b. The statements that
// read the sales share it, so they see the same set.
const QString kOpen = QStringLiteral("COALESCE(b.TotalFlag,0)=0 AND b.Memo='1'");

// Leaves by exception, so the caller's transaction is abandoned before its commit.
[[noreturn]] void refuse(const QString &text)
{
    throw DbError(text, DbError::Kind::Refused);
}

// The callback is optional; calling an empty std::function would throw.
void progress(const DayCloseOptions &o, int value)
{
    if (o.progress)
        o.progress(value);
}

// Sign 1 sales (quantity >= 0), 0 returns; the day as "yyyy-MM-dd"; the assistant NULL when none;
// Taken 1 when the till already took the sale's stock, so such sales get a delivery of their own.
QString groupingColumns()
{
    // Used as the GROUP BY of both queries in buildScratch, so it must stay equal to the
    // expressions they select. The sign is taken per line: a sale with one line of 2 and one of -1
    // feeds a sales group and a return group. NULLIF puts an empty assistant and a NULL one into
    // the same group.
    return QStringLiteral("CASE WHEN COALESCE(a.Quantity,0)>=0 THEN 1 ELSE 0 END, SUBSTR(CAST(b.OrderDate AS VARCHAR(30)),1,10), "
                          "b.StoreNo, NULLIF(b.EmployeeNo,''), COALESCE(b.StockFlag,0)");
}

// Builds the close's scratch tables from the marked sales: the groups, their lines (numbered 1..n
// per group in goods, price, discount, memo order) and their colour x size rows.
void buildScratch(Connection &conn)
{
    // Tables left on this connection by an earlier close would make the CREATE statements fail.
    for (const char *t : {"tmpDCCS", "tmpDCLine", "tmpDCGroup"})
        conn.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t)));
    const QString keys = groupingColumns();
    // Quantities are stored without their sign, which the group's Sign carries: a returned -2
    // becomes 2 in a return group.
    const QString signedQty = QStringLiteral("CASE WHEN COALESCE(a.Quantity,0)>=0 THEN COALESCE(a.Quantity,0) ELSE -a.Quantity END");
    // Turns the amounts of return lines the same way, so a returned amount of -50 adds 50 to its
    // return group.
    const QString sign = QStringLiteral("CASE WHEN COALESCE(a.Quantity,0)>=0 THEN 1 ELSE -1 END");
    // Merges lines of the same goods, price, discount and memo within a group: two sales of 1 and
    // 3 pieces become one line of 4. GroupID stays NULL here, because the groups are built from
    // this table afterwards.
    conn.exec(QStringLiteral(
                  "CREATE TEMP TABLE tmpDCLine AS SELECT x.*, CAST(NULL AS INTEGER) AS GroupID, ROW_NUMBER() OVER (PARTITION BY Sign, Day, "
                  "StoreNo, EmployeeNo, Taken ORDER BY COALESCE(GoodsNo,''), Price, Discount, Memo) AS SerialNo FROM (SELECT %1 AS Sign, %2 AS Day, "
                  "%3 AS StoreNo, %4 AS EmployeeNo, COALESCE(b.StockFlag,0) AS Taken, a.GoodsNo AS GoodsNo, a.Price AS Price, "
                  "a.Discount AS Discount, COALESCE(a.Memo,'') AS Memo, SUM(%5) AS Quantity, SUM(%6*COALESCE(a.Amount,0)) AS Amount, SUM(%6*COALESCE(a.CKAmount,0)) AS CKAmount "
                  "FROM QTSaleOrderDetail a JOIN QTSaleOrder b ON a.OrderNo=b.OrderNo WHERE %7 "
                  "GROUP BY %8, a.GoodsNo, a.Price, a.Discount, COALESCE(a.Memo,'')) x")
                  .arg(QStringLiteral("CASE WHEN COALESCE(a.Quantity,0)>=0 THEN 1 ELSE 0 END"),
                       QStringLiteral("SUBSTR(CAST(b.OrderDate AS VARCHAR(30)),1,10)"), QStringLiteral("b.StoreNo"),
                       QStringLiteral("NULLIF(b.EmployeeNo,'')"), signedQty, sign, kOpen, keys));
    conn.exec(QStringLiteral("CREATE INDEX tmpDCLine_Goods ON tmpDCLine (GoodsNo, Day)"));
    // Same keys as the lines plus colour and size, so the rows of one line add up to its quantity.
    // A missing colour or size is counted under '001'.
    conn.exec(QStringLiteral(
                  "CREATE TEMP TABLE tmpDCCS AS SELECT %1 AS Sign, %2 AS Day, %3 AS StoreNo, %4 AS EmployeeNo, COALESCE(b.StockFlag,0) AS Taken, a.GoodsNo AS GoodsNo, "
                  "a.Price AS Price, a.Discount AS Discount, COALESCE(a.Memo,'') AS Memo, COALESCE(a.ColorNo,'001') AS ColorNo, "
                  "COALESCE(a.SizeNo,'001') AS SizeNo, SUM(%5) AS Quantity FROM QTSaleOrderDetail a JOIN QTSaleOrder b ON a.OrderNo=b.OrderNo "
                  "WHERE %6 GROUP BY %7, a.GoodsNo, a.Price, a.Discount, COALESCE(a.Memo,''), COALESCE(a.ColorNo,'001'), COALESCE(a.SizeNo,'001')")
                  .arg(QStringLiteral("CASE WHEN COALESCE(a.Quantity,0)>=0 THEN 1 ELSE 0 END"),
                       QStringLiteral("SUBSTR(CAST(b.OrderDate AS VARCHAR(30)),1,10)"), QStringLiteral("b.StoreNo"),
                       QStringLiteral("NULLIF(b.EmployeeNo,'')"), signedQty, kOpen, keys));
    // Sales groups first, each sign by day, store and assistant.
    conn.exec(QStringLiteral(
        "CREATE TEMP TABLE tmpDCGroup AS SELECT ROW_NUMBER() OVER (ORDER BY Sign DESC, Day, COALESCE(StoreNo,''), COALESCE(EmployeeNo,''), Taken) "
        "AS GroupID, Sign, Day, StoreNo, EmployeeNo, Taken, SUM(Amount) AS Amount, SUM(CKAmount) AS CKAmount, CAST(0 AS DOUBLE PRECISION) AS AdjAmount, "
        "CAST(NULL AS VARCHAR(20)) AS DeliveryNo, CAST(NULL AS VARCHAR(20)) AS ReceiveNo "
        "FROM tmpDCLine GROUP BY Sign, Day, StoreNo, EmployeeNo, Taken"));
    // Store and assistant can be NULL, and NULL = NULL is not true in SQL, so both sides go
    // through COALESCE; otherwise such lines would get no group.
    conn.exec(QStringLiteral("UPDATE tmpDCLine SET GroupID=(SELECT g.GroupID FROM tmpDCGroup g WHERE g.Sign=tmpDCLine.Sign AND g.Day=tmpDCLine.Day "
                             "AND COALESCE(g.StoreNo,'')=COALESCE(tmpDCLine.StoreNo,'') AND COALESCE(g.EmployeeNo,'')=COALESCE(tmpDCLine.EmployeeNo,'') "
                             "AND g.Taken=tmpDCLine.Taken)"));
}

} // namespace

// Closes the marked sales and returns the number of deliveries, or nothingOpen when no sale is
// open. Failures come out as exceptions, and nothing is kept unless the commit near the end is
// reached.
DayCloseResult RunRetailDayClose(Connection &conn, const DayCloseOptions &o)
{
    DayCloseResult result;
    // Asked before the transaction starts, so an empty close writes nothing and uses up no
    // numbers.
    if (conn.query(QStringLiteral("SELECT OrderNo FROM QTSaleOrder WHERE COALESCE(TotalFlag,0)=0 LIMIT 1")).isEmpty()) {
        result.nothingOpen = true;
        return result;
    }
    // Covers marks, document numbers, documents, stock and account together; a sale must not be
    // flagged as closed without its delivery, or the other way round.
    Transaction t(conn);
    // The batch: what is open and unmarked now; a later upload keeps an empty mark.
    conn.exec(QStringLiteral("UPDATE QTSaleOrder SET Memo='1' WHERE COALESCE(TotalFlag,0)=0 AND COALESCE(Memo,'')=''"));
    // The inner alias b is needed because kOpen refers to it.
    const QString marked = QStringLiteral("OrderNo IN (SELECT OrderNo FROM QTSaleOrder b WHERE %1)").arg(kOpen);
    // Must run before buildScratch: the colour and size rows later find their line by plain
    // equality on Discount and Price, which a NULL would never meet. 100 means full price in the
    // line insert below, where OrigPrice is Price*100/Discount: 80 at discount 80 gives 100, and
    // 80 at discount 100 stays 80.
    conn.exec(QStringLiteral("UPDATE QTSaleOrderDetail SET Discount=100 WHERE Discount IS NULL AND ") + marked);
    conn.exec(QStringLiteral("UPDATE QTSaleOrderDetail SET Price=0 WHERE Price IS NULL AND ") + marked);
    buildScratch(conn);
    progress(o, 10);

    // The rounding write-off of a day, store, assistant and stock state belongs to the money taken
    // once: to its sales group, or to its return group when it sold nothing. It is the tills'
    // signed AdjustAmount (amount - money taken), so a group's money is its signed amount - J.
    conn.exec(QStringLiteral(
        "UPDATE tmpDCGroup SET AdjAmount=COALESCE((SELECT SUM(COALESCE(b.AdjustAmount,0)) FROM QTSaleOrder b WHERE %1 "
        "AND SUBSTR(CAST(b.OrderDate AS VARCHAR(30)),1,10)=tmpDCGroup.Day AND COALESCE(b.StoreNo,'')=COALESCE(tmpDCGroup.StoreNo,'') "
        "AND COALESCE(b.EmployeeNo,'')=COALESCE(tmpDCGroup.EmployeeNo,'') AND COALESCE(b.StockFlag,0)=tmpDCGroup.Taken),0) "
        "WHERE Sign=1 OR NOT EXISTS (SELECT 1 FROM tmpDCGroup s WHERE s.Sign=1 AND s.Day=tmpDCGroup.Day "
        "AND COALESCE(s.StoreNo,'')=COALESCE(tmpDCGroup.StoreNo,'') AND COALESCE(s.EmployeeNo,'')=COALESCE(tmpDCGroup.EmployeeNo,'') "
        "AND s.Taken=tmpDCGroup.Taken)")
                  .arg(kOpen));

    // The deliveries and receipts below are written for client '0', so it is created if it does
    // not exist yet; an existing one is left as it is.
    conn.exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, PriceLevel, AccounType, PreAmount, AdvanceAmount, NeedRecive, "
                             "StopFlag, NewFlag) SELECT '0', 'RetailClient-999', ?, 0, 0, 0, 0, 0, 0, 0 WHERE NOT EXISTS "
                             "(SELECT 1 FROM JBClient WHERE ClientNo='0')"),
              Params{QStringLiteral("零售顾客")});
    // Account '003' is the one named on the documents and credited at the end. The final UPDATE
    // would change no row if it were missing.
    conn.exec(QStringLiteral("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, TypeNo) SELECT '003', '003', ?, '21120015' "
                             "WHERE NOT EXISTS (SELECT 1 FROM JBAccountDetail WHERE AccSubjectNo='003')"),
              Params{QStringLiteral("零售帐户")});

    // Numbers, in the order the groups were built; each group consumes one of its sales or return
    // counter, one delivery and one receipt number (given back with the transaction on failure).
    services::BillNumberer numbers(conn, o.numbering);
    // Read before the numbers are stored, so DeliveryNo and ReceiveNo are still NULL in this copy.
    // That is why the numbers are kept in the two lists, at the same index as the group's row.
    const Dataset groups = conn.query(QStringLiteral("SELECT * FROM tmpDCGroup ORDER BY GroupID"));
    Connection::Statement setNumbers(conn, QStringLiteral("UPDATE tmpDCGroup SET DeliveryNo=?, ReceiveNo=? WHERE GroupID=?"));
    QStringList deliveries, receipts;
    for (int r = 0; r < groups.rowCount(); ++r) {
        const bool sales = groups.value(r, QStringLiteral("Sign")).toInt() == 1;
        // The number itself is dropped, since no separate sales or return order is written; the
        // call just moves the counter on.
        numbers.next(sales ? QStringLiteral("XSOrder") : QStringLiteral("XSReOrder"), true);
        deliveries << numbers.next(QStringLiteral("CKXSCheck"), true);
        receipts << numbers.next(QStringLiteral("XSReceive"), true);
        // Stores the numbers with the group, so that the set-based statements below can join on
        // them.
        setNumbers.exec(Params{deliveries.last(), receipts.last(), groups.value(r, QStringLiteral("GroupID"))});
    }
    progress(o, 30);

    // The day comes from the database, not from this computer's clock. The first ten characters
    // are the date, and the time is set to midnight.
    const QDateTime checkDate(QDate::fromString(conn.scalar(QStringLiteral("SELECT GetDate()")).toString().left(10), QStringLiteral("yyyy-MM-dd")),
                              QTime(0, 0));
    // The headers go in already approved, with CheckFlag 1. SaleAmount and TaxAmount are not set
    // here but filled from the lines further down.
    Connection::Statement header(conn, QStringLiteral(
        "INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, BillOrderNo, DepartmentNo, CollateType, EmployeeNo, Operator, "
        "PayAmount, Amount, AdjustAmount, CKAmount, PatchAmount, CheckFlag, CheckDate, CheckMan, RePayType, RecordCount, Memo) "
        "VALUES (?, ?, '0', ?, ?, '', NULL, 1, ?, ?, ?, ?, ?, ?, 0, 1, ?, ?, '003', NULL, ?)"));
    // The receipts settle each delivery into the retail account.
    Connection::Statement receipt(conn, QStringLiteral(
        "INSERT INTO XSReceive (OrderNo, OrderDate, ClientNo, DepartmentNo, EmployeeNo, Operator, PayType, RePayType, CheckFlag, CheckMan, CheckDate, "
        "LastAmount, Amount, AdjustAmount, RecordCount, Memo) VALUES (?, ?, '0', NULL, ?, ?, 1, '003', 1, ?, ?, 0, ?, ?, 1, ?)"));
    for (int r = 0; r < groups.rowCount(); ++r) {
        const bool sales = groups.value(r, QStringLiteral("Sign")).toInt() == 1;
        // The amount has its sign turned for returns, so a return group of 40 normally reads 40
        // here, not -40.
        const double a = groups.value(r, QStringLiteral("Amount")).toDouble();
        const double j = groups.value(r, QStringLiteral("AdjAmount")).toDouble();
        // The documents carry the day of the sales, not the day of the close, which goes into
        // CheckDate.
        const QDateTime day(QDate::fromString(groups.value(r, QStringLiteral("Day")).toString(), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        const QVariant employee = groups.value(r, QStringLiteral("EmployeeNo"));
        const bool taken = groups.value(r, QStringLiteral("Taken")).toInt() == 1;
        // Settled as its receipt line collates it: a return delivery's PayAmount is negative, as
        // every return-in settled by a receipt stores it, so the arrears find nothing owed.
        const double signedAmount = sales ? a : -a;
        // PayAmount is the signed amount less the write-off: sales of 100 with a write-off of 2
        // give 98, a return of 40 without one gives -40. Amount stays unsigned, and InOutTypeNo
        // tells a sale (1) from a return (2). A delivery whose stock the till took gets a
        // different memo.
        header.exec(Params{deliveries[r], day, groups.value(r, QStringLiteral("StoreNo")), sales ? 1 : 2, employee, kOperator, db::OnMoneyGrid(signedAmount - j), a, j,
                           groups.value(r, QStringLiteral("CKAmount")), checkDate, o.checkMan, taken ? db::tillStockTakenMemo() : kMemo});
        // Unlike the delivery, the receipt stores its Amount with the sign, so a return of 40 is a
        // receipt of -40.
        receipt.exec(Params{receipts[r], day, employee, kOperator, o.checkMan, checkDate, sales ? a : -a, j, kMemo});
    }
    // Every group's lines and colour x size rows, one statement each; the cost is the goods' own
    // now.
    conn.exec(QStringLiteral(
        "INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, OrigPrice, Price, Discount, SaleAmount, TaxRate, TaxAmount, Amount, "
        "CKPrice, CKAmount, PatchPrice, PatchAmount, Unit, MixUnit, UnitRate, RelatedOrderNo, OrderSerialNo, Memo) "
        "SELECT g.DeliveryNo, l.SerialNo, l.GoodsNo, l.Quantity, "
        "ROUND(l.Price*100/(CASE COALESCE(l.Discount,0) WHEN 0 THEN 100 ELSE l.Discount END),3), l.Price, l.Discount, l.Amount, NULL, 0, "
        "l.Amount, COALESCE(j.CostPrice,0), l.Quantity*COALESCE(j.CostPrice,0), 0, 0, NULL, NULL, 1, '', l.SerialNo, l.Memo "
        "FROM tmpDCLine l JOIN tmpDCGroup g ON g.GroupID=l.GroupID LEFT JOIN JBGoods j ON j.GoodsNo=l.GoodsNo"));
    // Finds the line of each colour and size row by the full grouping key and takes over its
    // SerialNo. Columns that may be NULL are compared through COALESCE; Price and Discount are
    // not, because their NULLs were replaced before grouping.
    conn.exec(QStringLiteral(
        "INSERT INTO CKXSCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) SELECT g.DeliveryNo, l.SerialNo, c.ColorNo, c.SizeNo, c.Quantity "
        "FROM tmpDCCS c JOIN tmpDCLine l ON l.Sign=c.Sign AND l.Day=c.Day AND COALESCE(l.StoreNo,'')=COALESCE(c.StoreNo,'') "
        "AND COALESCE(l.EmployeeNo,'')=COALESCE(c.EmployeeNo,'') AND l.Taken=c.Taken AND COALESCE(l.GoodsNo,'')=COALESCE(c.GoodsNo,'') AND l.Price=c.Price "
        "AND l.Discount=c.Discount AND l.Memo=c.Memo JOIN tmpDCGroup g ON g.GroupID=l.GroupID"));
    // Replaces the totals written with the header by sums of the lines just inserted, so header
    // and lines agree. CKAmount changes its basis here, from the tills' cost to the goods' present
    // cost.
    conn.exec(QStringLiteral(
        "UPDATE CKXSCheck SET CKAmount=(SELECT SUM(COALESCE(d.CKAmount,0)) FROM CKXSCheckDetail d WHERE d.OrderNo=CKXSCheck.OrderNo), "
        "Amount=(SELECT %1 FROM CKXSCheckDetail d WHERE d.OrderNo=CKXSCheck.OrderNo), "
        "SaleAmount=(SELECT %2 FROM CKXSCheckDetail d WHERE d.OrderNo=CKXSCheck.OrderNo), "
        "TaxAmount=(SELECT %3 FROM CKXSCheckDetail d WHERE d.OrderNo=CKXSCheck.OrderNo) "
        "WHERE OrderNo IN (SELECT DeliveryNo FROM tmpDCGroup)")
                  .arg(db::moneyOnGridSql(QStringLiteral("SUM(d.Amount)")), db::moneyOnGridSql(QStringLiteral("SUM(COALESCE(d.SaleAmount,0))")),
                       db::moneyOnGridSql(QStringLiteral("SUM(COALESCE(d.TaxAmount,0))"))));
    progress(o, 50);

    // Stock: each delivery set-based, its colour x size cells and its goods totals; with negative
    // stock not allowed the first offending line refuses the whole close. Sales whose stock the
    // till took already are not taken again.
    for (int r = 0; r < groups.rowCount(); ++r) {
        // Their delivery exists like the others; only the stock posting is left out.
        if (groups.value(r, QStringLiteral("Taken")).toInt() == 1)
            continue;
        db::StockPosting p;
        p.lines = QStringLiteral("CKXSCheckDetail");
        p.cs = QStringLiteral("CKXSCheckDetailCS");
        p.orderNo = deliveries[r];
        p.storeNo = groups.value(r, QStringLiteral("StoreNo")).toString();
        // Line quantities are unsigned, so the direction comes from the group: a sale takes stock
        // out, a return puts it back.
        p.sign = groups.value(r, QStringLiteral("Sign")).toInt() == 1 ? -1 : 1;
        // When negative stock is allowed, the posting is not asked to refuse.
        p.refuseNegative = !o.allowNegative;
        const db::StockRefusal refusal = db::postStock(conn, p);
        // The message names the goods. A refusal at colour and size level leaves out the stock
        // figure, the other one adds it.
        if (refusal.refused) {
            const QString goods = QStringLiteral("商品\"") + refusal.goodsName + QStringLiteral("\"");
            const QString tail = QStringLiteral("\r\n\r\n如果允许负库存，请在帐套参数中设置。");
            // Throws, so the documents already written for other groups are given up as well.
            refuse(refusal.atColorSize ? goods + QStringLiteral(" 的出库数量可能使库存变为负数！") + tail
                                       : goods + QStringLiteral(" 的出库数量可能使库存变为负数！，该商品当前库存为") + QString::number(refusal.stock)
                                             + tail);
        }
        // Spreads the postings over 50 to 85: with two groups the integer division gives 67 after
        // the first and 85 after the second.
        progress(o, 50 + 35 * (r + 1) / qMax(1, int(groups.rowCount())));
    }

    // One line per receipt, pointing to its delivery. NowCollated + Adjust = Amount: 98 + 2 = 100
    // for a sale, and the NowCollated of 98 equals the delivery's PayAmount.
    conn.exec(QStringLiteral(
        "INSERT INTO XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, NowCollated, Adjust, Amount, Memo) "
        "SELECT ReceiveNo, 1, DeliveryNo, CASE Sign WHEN 1 THEN Amount ELSE -Amount END - AdjAmount, AdjAmount, "
        "CASE Sign WHEN 1 THEN Amount ELSE -Amount END, '' FROM tmpDCGroup"));
    // Adds the net money of the whole batch in one step: a sales group of 98 and a return group of
    // -40 raise the balance by 58. The COALESCE calls cover an account without a balance and a
    // batch without groups.
    conn.exec(QStringLiteral("UPDATE JBAccountDetail SET Amount=%1 WHERE AccSubjectNo='003'")
                  .arg(db::moneyOnGridSql(QStringLiteral("COALESCE(Amount,0)+COALESCE((SELECT SUM(CASE Sign WHEN 1 THEN Amount ELSE -Amount END "
                                                         "- AdjAmount) FROM tmpDCGroup),0)"))));

    // Closes by the mark, so sales that arrived without it stay open for the next close. A marked
    // sale without lines formed no group but is closed here too. The mark is cleared, since it has
    // done its work.
    conn.exec(QStringLiteral("UPDATE QTSaleOrder SET TotalFlag=1, Memo='' WHERE COALESCE(TotalFlag,0)=0 AND Memo='1'"));
    for (const char *tb : {"tmpDCCS", "tmpDCLine", "tmpDCGroup"})
        conn.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(tb)));
    // Until here nothing is final; 100 is reported only after the commit has succeeded.
    t.commit();
    progress(o, 100);
    // Counts the groups, so return deliveries and those without a stock posting are included.
    result.deliveries = int(groups.rowCount());
    return result;
}

} // namespace tavro::retail
