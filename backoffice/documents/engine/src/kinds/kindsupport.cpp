/*
 * Steps that several document kinds share around approval, reversal and taking over a source
 * document. makeRedCopy and settleItself store new documents and return their numbers, while the
 * refuse functions stop an action that would break the link between documents. fillWarehouseFrom
 * proposes the open rest of a source and writes the source number and line into each new line.
 * refuseBeyondSource later follows that pair back to the source to check that no more is taken
 * than is open.
 */
#include "kindsupport.h"

#include "tavro/database/quantity.h"
#include "tavro/database/stock.h"
#include "tavro/documents/postings.h"
#include "tavro/documents/purchasing.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/services/goodsline.h"

namespace tavro::documents::kinds {

// Stores the reversing copy of document no and returns its new number. It sets no flag on the
// reversed document and moves no balance or stock, which is left to the caller.
QString makeRedCopy(const Session &s, const RedCopy &rc, const QString &no)
{
    const QString red = newNumber(s, rc.billName.isEmpty() ? rc.header : rc.billName);
    const QStringList headerCols = s.db().columnNames(rc.header);
    // Maps a column to the SQL expression that the copy gets for it. The copy is itself red
    // (RedFlag 1) but not reversed (HasRed 0), and its RedDate stays NULL until the update below.
    QMap<QString, QString> header{{QStringLiteral("OrderNo"), QStringLiteral(":to")},   {QStringLiteral("RedFlag"), QStringLiteral("1")},
                                  {QStringLiteral("RedMan"), QStringLiteral(":man")},   {QStringLiteral("RedDate"), QStringLiteral("NULL")},
                                  {QStringLiteral("Memo"), QStringLiteral(":memo")},    {QStringLiteral("HasRed"), QStringLiteral("0")}};
    for (const QString &f : rc.clearedHeader)
        header.insert(f, QStringLiteral("NULL"));
    // A column that the table lacks is skipped, so one list can serve tables that differ. A field
    // that is both cleared and negated ends up negated, because this insert comes later and
    // replaces the NULL.
    for (const QString &f : rc.negatedHeader)
        if (headerCols.contains(f, Qt::CaseInsensitive))
            header.insert(f, QStringLiteral("-d.") + f);
    CopyDocumentRows(s, rc.header, no, red, header,
                     {{QStringLiteral("man"), s.userName}, {QStringLiteral("memo"), QStringLiteral("冲红单据[") + no + QLatin1Char(']')}});
    // The date is bound where the column's type decides: a cast in the copy would turn the text
    // into a number on the embedded engine.
    s.db().exec(QStringLiteral("UPDATE %1 SET RedDate=:day WHERE OrderNo=:no").arg(rc.header),
                NamedParams{{QStringLiteral("day"), s.serverTime().date().toString(QStringLiteral("yyyy-MM-dd 00:00:00"))},
                            {QStringLiteral("no"), red}});
    const QStringList lineCols = s.db().columnNames(rc.lines);
    QMap<QString, QString> lines{{QStringLiteral("OrderNo"), QStringLiteral(":to")}};
    for (const QString &f : rc.negatedLines)
        if (lineCols.contains(f, Qt::CaseInsensitive))
            lines.insert(f, QStringLiteral("-d.") + f);
    // Lines with a NULL or empty key field are left out of the copy.
    CopyDocumentRows(s, rc.lines, no, red, lines, {}, QStringLiteral("COALESCE(d.%1,'')<>''").arg(rc.lineKey));
    // Only documents with colour and size rows name this table. A cell of 3 becomes -3, in step
    // with negated line quantities.
    if (!rc.cs.isEmpty())
        CopyDocumentRows(s, rc.cs, no, red, {{QStringLiteral("OrderNo"), QStringLiteral(":to")}, {QStringLiteral("Quantity"), QStringLiteral("-d.Quantity")}});
    return red;
}

// Stops un-approval when the stock document that this one generated, whose number is in the link
// field, has already been reversed. The way back is then to reverse this document.
void refuseUnapprovalAfterGeneratedRed(const Document &d, const QString &stockTable, const QString &link, const QString &caption)
{
    // A document reversed itself, or a red copy, gets the frame's own refusal.
    if (d.header().value(0, QStringLiteral("HasRed")).toInt() == 1 || d.header().value(0, QStringLiteral("RedFlag")).toInt() == 1)
        return;
    // The header was read under the action's lock.
    const QString generated = d.header().hasField(link) ? d.header().value(0, link).toString()
                                                        : GetOrderFieldValue(d.session(), d.kind().headerTable, link, d.number());
    // An empty link means that nothing was generated, so there is nothing to refuse.
    if (!generated.isEmpty() && IsOrderFlagSet(d.session(), stockTable, QStringLiteral("HasRed"), generated))
        refuse(QStringLiteral("该单生成的%1《%2》已冲红，不能反审核，请冲红本单！").arg(caption, generated));
}

// Tells whether an order or a return order that counts as settled generated this document, trying
// the order table first and the return table only if that finds nothing.
bool generatedBySettledSource(const Document &d, const QString &order, const QString &returnOrder, const QString &link)
{
    // A header that has the field but leaves it empty names no source, which saves both lookups.
    // If the field was not loaded, the lookups decide.
    if (d.header().hasField(QStringLiteral("BillOrderNo")) && d.header().value(0, QStringLiteral("BillOrderNo")).toString().isEmpty())
        return false;
    const QString &table = d.kind().headerTable;
    return FindSettledSource(d.session(), table, order, link, d.number()) || FindSettledSource(d.session(), table, returnOrder, link, d.number());
}

void deleteRedCopyOfGenerated(const Session &s, const QString &payTable, const QString &payLines, const QString &no, const QString &pay)
{
    // Looks for a red payment of document no other than pay itself. MIN over no rows gives NULL,
    // which becomes an empty string, so nothing is deleted. If there were several, only the one
    // with the lowest number would go.
    const QString copy = s.db()
                             .scalar(QStringLiteral("SELECT MIN(OrderNo) FROM %1 WHERE BillOrderNo=? AND RedFlag=1 AND OrderNo<>?").arg(payTable),
                                     Params{no, pay})
                             .toString();
    if (!copy.isEmpty())
        DeleteOrderRows(s, payTable, payLines, QStringLiteral("OrderNo"), copy, true);
}

// Stores a payment or receipt with a single detail line for document no, moves the account and
// returns the new number. The flag positive goes to the stored rows and accountAdd to the account,
// so the caller must pass two that agree.
QString settleItself(const Session &s, DocumentKind::Side side, const QString &header, const QString &no, const QString &memo, bool positive,
                     const QString &account, bool accountAdd, double amount)
{
    const bool sale = side == DocumentKind::Side::Sale;
    // The number is drawn first because the header row and its detail row must both carry it.
    const QString pay = newNumber(s, sale ? QStringLiteral("XSReceive") : QStringLiteral("JHPay"));
    if (sale) {
        InsertXSReceive(s, header, no, pay, memo, 1, positive);
        InsertXSReceiveDetail(s, header, no, pay, no, memo, positive);
    } else {
        InsertJHPay(s, header, no, pay, memo, 1, positive);
        InsertJHPayDetail(s, header, no, pay, no, memo, positive);
    }
    UpdateAccountBalance(s, account, accountAdd, amount);
    return pay;
}

namespace {
namespace kindsupport_private {

// Lets one list of fields serve datasets with different columns. Fields written with setValue
// directly are those that the code expects to be there.
void setIfPresent(Dataset &ds, const QString &field, const QVariant &v)
{
    if (ds.hasField(field))
        ds.setValue(field, v);
}

} // namespace kindsupport_private
} // namespace

// Copies the partner, store, department and employee, plus the extra fields, from row 0 of the
// source, so the source must hold a row.
void takeOverHeader(Document &d, const Dataset &source, const QStringList &extra, const char *memo, const QString &number)
{
    using namespace kindsupport_private;
    const QString partner = d.kind().side == DocumentKind::Side::Sale ? QStringLiteral("Client") : QStringLiteral("Supplier");
    Dataset &head = d.header();
    // A new document may have no header row yet, and the values below need one to go into.
    if (head.isEmpty())
        head.append();
    QStringList fields{partner + QStringLiteral("No"), partner + QStringLiteral("Name"), QStringLiteral("StoreNo"),   QStringLiteral("StoreName"),
                       QStringLiteral("DepartmentNo"), QStringLiteral("DepartmentName"), QStringLiteral("EmployeeNo"), QStringLiteral("EmployeeName")};
    fields << extra;
    // A field is taken over only if both sides have it. Otherwise the header keeps what it had.
    for (const QString &f : fields)
        if (source.hasField(f))
            setIfPresent(head, f, source.value(0, f));
    // Only the closing mark is added here, so the memo text passed in must end with the opening 《.
    setIfPresent(head, QStringLiteral("Memo"), QString::fromUtf8(memo) + number + QStringLiteral("》生成"));
}

// Adds one open cell under the serial of the new line, not that of the source line, since stored
// cells are matched to their line by order number and serial.
void appendTakenOverCell(Dataset &cs, const QString &no, int serial, const QVariant &goodsNo, const Dataset &cells, int cell)
{
    using namespace kindsupport_private;
    cs.append();
    setIfPresent(cs, QStringLiteral("OrderNo"), no);
    cs.setValue(QStringLiteral("SerialNo"), serial);
    for (const char *f : {"ColorNo", "ColorName", "SizeNo", "SizeName"})
        setIfPresent(cs, QLatin1String(f), cells.value(cell, QLatin1String(f)));
    setIfPresent(cs, QStringLiteral("GoodsNo"), goodsNo);
    cs.setValue(QStringLiteral("Quantity"), cells.value(cell, QStringLiteral("OpenQty")).toDouble());
    cs.post();
}

// Adds a line for quantity q at the source's price and leaves it unposted, so that the caller can
// still set cost and source fields before calling post.
void appendTakenOverLine(Dataset &lines, const QString &no, int serial, const Dataset &src, int r, double q, const QString &amountField)
{
    using namespace kindsupport_private;
    // TaxRate is a percentage. A quantity of 3 at price 10 and rate 13 gives goods 30, tax 3.9 and
    // an Amount of 33.9. No rounding is done here.
    const double goods = q * src.value(r, QStringLiteral("Price")).toDouble();
    const double tax = goods * src.value(r, QStringLiteral("TaxRate")).toDouble() / 100.0;
    lines.append();
    setIfPresent(lines, QStringLiteral("OrderNo"), no);
    lines.setValue(QStringLiteral("SerialNo"), serial);
    for (const char *f : {"GoodsNo", "GoodsCode", "GoodsName", "CSOptions", "BarCode", "Model", "BaseUnit", "SmallUnit", "BigUnit", "BigUnitQty",
                          "SmallUnitQty", "ProduceArea", "ProduceName", "OrigPrice", "Price", "Discount", "TaxRate", "Unit", "UnitRate", "UnitPrice"})
        setIfPresent(lines, QLatin1String(f), src.value(r, QLatin1String(f)));
    lines.setValue(QStringLiteral("Quantity"), q);
    // The unit quantity and its text are those of the quantity taken over, at the source line's
    // rate, as the approval's generated lines have them.
    setIfPresent(lines, QStringLiteral("UnitQuantity"), QVariant());
    setIfPresent(lines, QStringLiteral("MixUnit"), QVariant());
    services::UnitQuantityAtLineRate(lines);
    setIfPresent(lines, amountField, goods);
    setIfPresent(lines, QStringLiteral("TaxAmount"), tax);
    setIfPresent(lines, QStringLiteral("Amount"), goods + tax);
}

// Fills a new document with what is still open of sourceNo. It returns false if the source does
// not exist, with lines and cells already emptied but the header untouched. It returns true even
// if the source has nothing left open, and then there are no lines.
bool fillWarehouseFrom(Document &d, const QString &sourceNo, const WarehouseSource &src)
{
    using namespace kindsupport_private;
    const bool sale = d.kind().side == DocumentKind::Side::Sale;
    const QString partner = sale ? QStringLiteral("Client") : QStringLiteral("Supplier");
    const QString header = QLatin1String(src.source), done = QLatin1String(src.done);
    // Filling replaces the lines and cells, so it is allowed only while the document is new. The
    // code below relies on refuse not returning.
    if (d.editState() != Document::EditState::New)
        refuse(QStringLiteral("单据不是新增单据，不能选单号"));
    Connection &c = d.db();
    // Sources without a prepayment select a literal 0 as PreAmount, so the code below reads the
    // same field for both. The left joins keep the source row even when its partner, store,
    // department or employee is not found.
    const Dataset h = c.query(QStringLiteral("SELECT a.%3No, b.%3Name, a.StoreNo, st.StoreName, a.DepartmentNo, dp.DepartmentName, "
                                             "a.EmployeeNo, e.EmployeeName, %1 AS PreAmount FROM %2 a "
                                             "LEFT JOIN JB%3 b ON b.%3No=a.%3No LEFT JOIN JBStore st ON st.StoreNo=a.StoreNo "
                                             "LEFT JOIN JBDepartMent dp ON dp.DepartmentNo=a.DepartmentNo "
                                             "LEFT JOIN JBEmployee e ON e.EmployeeNo=a.EmployeeNo WHERE a.OrderNo=?")
                                  .arg(src.prepay ? QStringLiteral("a.PreAmount") : QStringLiteral("0"), header, partner),
                              Params{sourceNo});
    Dataset &lines = d.lines();
    Dataset &cs = d.colorSize();
    // Clearing and filling would otherwise run the field handlers on half-filled rows. Both
    // returns below must resume them.
    lines.suspendHandlers();
    cs.suspendHandlers();
    lines.clear();
    cs.clear();
    if (h.isEmpty()) {
        lines.resumeHandlers();
        cs.resumeHandlers();
        return false;
    }
    takeOverHeader(d, h, {}, src.memo, sourceNo);
    Dataset &head = d.header();
    const double pre = h.toDouble(QStringLiteral("PreAmount"));
    // The prepayment is proposed only while no other document has claimed it. With 500 prepaid and
    // already claimed, the field gets 0, so the amount is not offered twice.
    setIfPresent(head, QStringLiteral("OrderPreAmt"),
          pre != 0 && IsPrepayUnclaimed(d.session(), d.kind().headerTable, sourceNo, d.number()) ? QVariant(pre) : QVariant(0.0));
    setIfPresent(head, QStringLiteral("BillOrderNo"), sourceNo);
    head.post();

    // What is left of a line or cell, on the quantity grid: 0.9 less 0.2 proposes 0.7, and a
    // line carried out to the grid is not offered again.
    const QString openQty = db::quantityOnGridSql(QStringLiteral("COALESCE(a.Quantity,0)-COALESCE(a.%1,0)").arg(done));
    // Absolute values let negative sources work the same way. With -5 ordered and -3 done, 3 does
    // not reach 5, so the row is open and openQty gives -2.
    const QString isOpen =
        QStringLiteral("NOT (%1)").arg(db::quantityReachesSql(QStringLiteral("ABS(COALESCE(a.%1,0))").arg(done), QStringLiteral("ABS(COALESCE(a.Quantity,0))")));
    // The order by SerialNo matters, because the loop below walks these lines and the cells side
    // by side.
    const Dataset open = c.query(QStringLiteral("SELECT a.SerialNo, a.GoodsNo, g.GoodsCode, g.GoodsName, g.CSOptions, g.BarCode, g.Model, g.BaseUnit, "
                                                "g.SmallUnit, g.BigUnit, g.BigUnitQty, g.SmallUnitQty, g.ProduceArea, g.ProduceName, "
                                                "%2 AS OpenQty, a.OrigPrice, a.Price, a.Discount, a.TaxRate, "
                                                "a.Unit, a.MixUnit, a.UnitRate, a.UnitPrice, COALESCE(g.CostPrice,0) AS CostPrice "
                                                "FROM %1Detail a LEFT JOIN JBGoods g ON g.GoodsNo=a.GoodsNo WHERE a.OrderNo=? "
                                                "AND %3 ORDER BY a.SerialNo")
                                     .arg(header, openQty, isOpen),
                                 Params{sourceNo});
    // Sorted by SerialNo first, like the lines, so that the cell index only ever has to move
    // forward.
    const Dataset cells = c.query(QStringLiteral("SELECT a.SerialNo, a.ColorNo, b.ColorName, a.SizeNo, z.SizeName, "
                                                 "%2 AS OpenQty FROM %1DetailCS a "
                                                 "LEFT JOIN JBColor b ON b.ColorNo=a.ColorNo LEFT JOIN JBSize z ON z.SizeNo=a.SizeNo "
                                                 "WHERE a.OrderNo=? AND %3 "
                                                 "ORDER BY a.SerialNo, a.ColorNo, a.SizeNo")
                                      .arg(header, openQty, isOpen),
                                  Params{sourceNo});
    int serial = 0;
    int cell = 0;
    for (int r = 0; r < open.rowCount(); ++r) {
        ++serial;
        const int sourceSerial = open.value(r, QStringLiteral("SerialNo")).toInt();
        double q = open.value(r, QStringLiteral("OpenQty")).toDouble();
        // The open cells of the line follow it under the new line's number.
        while (cell < cells.rowCount() && cells.value(cell, QStringLiteral("SerialNo")).toInt() < sourceSerial)
            ++cell;
        // Skipped cells belong to source lines that are not open themselves. They must be passed
        // over, or the next line would never reach its own cells.
        double cellSum = 0;
        bool hasCells = false;
        // Goods kept without colours and sizes carry their generic cell, as the windows enter it,
        // so that the stock posting moves it with the goods.
        for (; cell < cells.rowCount() && cells.value(cell, QStringLiteral("SerialNo")).toInt() == sourceSerial; ++cell) {
            hasCells = true;
            appendTakenOverCell(cs, d.number(), serial, open.value(r, QStringLiteral("GoodsNo")), cells, cell);
            cellSum += cells.value(cell, QStringLiteral("OpenQty")).toDouble();
        }
        // Where a line has open cells, their sum replaces the line's own open quantity, so that
        // line and cells agree: cells of 3 and 1 give 4. The grid removes the binary tail that
        // adding fractions leaves.
        if (hasCells)
            q = db::OnQuantityGrid(cellSum);
        const double price = open.value(r, QStringLiteral("Price")).toDouble();
        // The cost is either the source line's price or the goods' current cost price, which the
        // query gives as 0 if there is none.
        const double ckPrice = src.costFromPrice ? price : open.value(r, QStringLiteral("CostPrice")).toDouble();
        appendTakenOverLine(lines, d.number(), serial, open, r, q, sale ? QStringLiteral("SaleAmount") : QStringLiteral("BuyAmount"));
        lines.setValue(QStringLiteral("CKPrice"), ckPrice);
        lines.setValue(QStringLiteral("CKAmount"), q * ckPrice);
        // This number and the serial below are the pair by which fulfilledByOthers and
        // refuseBeyondSource find the source line again. A line without them would escape both.
        lines.setValue(QStringLiteral("RelatedOrderNo"), sourceNo);
        lines.setValue(QStringLiteral("OrderSerialNo"), sourceSerial);
        lines.post();
    }
    lines.resumeHandlers();
    cs.resumeHandlers();
    return true;
}


// Tells whether the done quantity of some order line differs from what the generated document took
// of it. With 10 done and 6 generated, 4 remain and the answer is true. With 6 and 6, the sum is
// zero and the line does not count. N is 1 only for the order's own rows, so HAVING drops
// generated lines whose order line does not exist.
bool fulfilledByOthers(const Session &s, const QString &lines, const QString &done, const QString &no, const QString &stockLines,
                       const QString &generated)
{
    // The order's lines and the generated document's lines naming them summed per order line in
    // one pass: joined, a server without statistics of the fresh lines pairs them up the slow way
    // round (every generated line read again for every order line).
    return !s.db()
                .query(QStringLiteral("SELECT x.K FROM (SELECT OrderNo AS K, SerialNo AS S, COALESCE(%2,0) AS X, 1 AS N FROM %1 WHERE OrderNo=:no "
                                      "UNION ALL SELECT RelatedOrderNo, OrderSerialNo, -COALESCE(Quantity,0), 0 FROM %3 WHERE OrderNo=:gen "
                                      "AND RelatedOrderNo=:no) x GROUP BY x.K, x.S HAVING MAX(x.N)=1 AND NOT (%4) LIMIT 1")
                           .arg(lines, done, stockLines, db::quantityIsZeroSql(QStringLiteral("SUM(x.X)"))),
                       NamedParams{{QStringLiteral("no"), no}, {QStringLiteral("gen"), generated}})
                .isEmpty();
}

// Locks the header rows of the source documents named by the lines, in number order, so that two
// documents drawing on the same sources wait for each other rather than deadlock. The rows read
// are not used, and an engine without a lock clause does nothing here. The lineCondition goes into
// the SQL as it stands.
void lockSourcesOfLines(Connection &c, const QString &source, const QString &lines, const QString &no, const QString &column,
                        const QString &lineCondition)
{
    const QString lock = c.driver().lockRowsClause();
    if (!lock.isEmpty())
        c.query(QStringLiteral("SELECT OrderNo FROM %1 WHERE OrderNo IN (SELECT %3 FROM %2 WHERE OrderNo=?%4) ORDER BY OrderNo")
                        .arg(source, lines, column, lineCondition.isEmpty() ? QString() : QStringLiteral(" AND ") + lineCondition)
                    + lock,
                Params{no});
}

// Refuses approval if the document takes more of a source line or cell than is open. It returns
// quietly if all fits. It must run before this document's quantities are added to the done column,
// or they would count twice.
void refuseBeyondSource(const Session &s, const QString &lines, const QString &cs, const QString &no, const QString &source, const QString &done)
{
    Connection &c = s.db();
    const NamedParams p{{QStringLiteral("no"), no}};
    // The locks come before the done quantities are read, so that another approval that takes the
    // same locks cannot use up the same rest between the check and the posting.
    lockSourcesOfLines(c, source, lines, no);
    // Taken beyond the source at the quantity precision: a hair over is no excess.
    const auto beyond = [&](const QString &taken) {
        // Compares sizes without sign. With 10 ordered, 7 done and 4 taken, 10 - 11 is below zero
        // and goes beyond. With -10, -7 and -3, 10 - 10 is zero and fits.
        return db::belowZeroQuantitySql(QStringLiteral("ABS(COALESCE(o.Quantity,0))-ABS(COALESCE(o.%1,0)+%2)").arg(done, taken));
    };
    // Where no two lines share a source line (the usual document), each line and each cell is what
    // the document takes of its source row: one look at each through the keys tells that none
    // goes beyond, with nothing summed or sorted. Only otherwise are the takings summed below,
    // which also names the first line that goes beyond. The lines and cells are read on their own
    // first: joined to the source's rows in one plan, a server without statistics of fresh rows
    // may pair them up the slow way round.
    const QString m = c.driver().materializedClause();
    // A 1 here is only a suspicion, since lines that share a source line also give it. In y, a
    // line counts by the sum of its cells, or by its own quantity if it has none. A cell whose
    // colour and size the source lacks joins no row in x, so only its line's total limits it.
    const bool maybeBeyond =
        c.scalar(QStringLiteral("WITH x AS %1(SELECT d.RelatedOrderNo AS K, d.OrderSerialNo AS S, c.ColorNo, c.SizeNo, COALESCE(c.Quantity,0) AS Q "
                                "FROM %2 d CROSS JOIN %3 c WHERE d.OrderNo=:no AND c.OrderNo=d.OrderNo AND c.SerialNo=d.SerialNo), "
                                "y AS %1(SELECT d.RelatedOrderNo AS K, d.OrderSerialNo AS S, COALESCE((SELECT SUM(COALESCE(c.Quantity,0)) FROM %3 c "
                                "WHERE c.OrderNo=d.OrderNo AND c.SerialNo=d.SerialNo), d.Quantity, 0) AS Q FROM %2 d WHERE d.OrderNo=:no) "
                                "SELECT CASE WHEN %4 OR EXISTS (SELECT 1 FROM y JOIN %5Detail o ON o.OrderNo=y.K AND o.SerialNo=y.S WHERE %6) "
                                "OR EXISTS (SELECT 1 FROM x JOIN %5DetailCS o ON o.OrderNo=x.K AND o.SerialNo=x.S AND o.ColorNo=x.ColorNo "
                                "AND o.SizeNo=x.SizeNo WHERE %7) THEN 1 ELSE 0 END")
                     .arg(m, lines, cs, db::sharedOrderLinesSql(lines), source, beyond(QStringLiteral("y.Q")), beyond(QStringLiteral("x.Q"))),
                 p)
            .toInt()
        == 1;
    if (!maybeBeyond)
        return;
    // What this document takes of each source line (a row per cell of a line with cells, else
    // the line) and of each source cell, summed first and then matched with the source rows by
    // their keys, so that no plan probes the document's rows once per source row.
    const Dataset first = c.query(
        QStringLiteral("WITH a AS %5(SELECT d.RelatedOrderNo AS K, d.OrderSerialNo AS S, MIN(d.SerialNo) AS SN, MIN(d.GoodsNo) AS G, "
                       "SUM(CASE WHEN c.SerialNo IS NULL THEN COALESCE(d.Quantity,0) ELSE COALESCE(c.Quantity,0) END) AS Q FROM %1 d "
                       "LEFT JOIN %2 c ON c.OrderNo=d.OrderNo AND c.SerialNo=d.SerialNo WHERE d.OrderNo=:no GROUP BY d.RelatedOrderNo, d.OrderSerialNo), "
                       "b AS %5(SELECT d.RelatedOrderNo AS K, d.OrderSerialNo AS S, c.ColorNo, c.SizeNo, MIN(d.SerialNo) AS SN, MIN(d.GoodsNo) AS G, "
                       "SUM(COALESCE(c.Quantity,0)) AS Q FROM %2 c JOIN %1 d ON d.OrderNo=c.OrderNo AND d.SerialNo=c.SerialNo WHERE c.OrderNo=:no "
                       "GROUP BY d.RelatedOrderNo, d.OrderSerialNo, c.ColorNo, c.SizeNo) "
                       "SELECT q.SN, g.GoodsCode, g.GoodsName, q.OpenQty FROM ("
                       "SELECT a.SN, a.G, COALESCE(o.Quantity,0)-COALESCE(o.%3,0) AS OpenQty FROM a JOIN %4Detail o ON o.OrderNo=a.K AND o.SerialNo=a.S "
                       "WHERE %6 "
                       "UNION ALL "
                       "SELECT b.SN, b.G, COALESCE(o.Quantity,0)-COALESCE(o.%3,0) FROM b JOIN %4DetailCS o ON o.OrderNo=b.K AND o.SerialNo=b.S "
                       "AND o.ColorNo=b.ColorNo AND o.SizeNo=b.SizeNo WHERE %7) q "
                       "LEFT JOIN JBGoods g ON g.GoodsNo=q.G ORDER BY q.SN LIMIT 1")
            .arg(lines, cs, done, source, m, beyond(QStringLiteral("a.Q")), beyond(QStringLiteral("b.Q"))),
        p);
    // Shared lines can still fit: 3 and 4 against an open 10 make 7 and pass. Lines of 6 and 5
    // make 11 and are refused.
    if (first.isEmpty())
        return;
    // The message names the goods of the lowest line serial that goes beyond. An open quantity
    // below zero is shown as 0, and the 'g' format leaves off trailing zeros, so 0.7 reads as 0.7.
    refuse(QStringLiteral("商品\"[%1]%2\" 的数量超过了源单的未完成数量（%3），不能审核！")
               .arg(first.text(QStringLiteral("GoodsCode")), first.text(QStringLiteral("GoodsName")),
                    QString::number(qMax(0.0, db::OnQuantityGrid(first.toDouble(QStringLiteral("OpenQty")))), 'g', 12)));
}

} // namespace tavro::documents::kinds
