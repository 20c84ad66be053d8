// Approving and un-approving, through the document engine and through hand-written set-based SQL doing the
// same writes and the checks an action must make (its status under the row lock, an issue refused below zero
// stock), alternately in one run, on each engine: a sales order of 200 lines x 6 sizes that generates a
// delivery and a receipt (settlement "goods and payment"), and a warehouse sales delivery of as many lines
// paid at approval with a receipt of its own. The stock they draw on is received first by approved purchase
// orders of the same lines. Prints the median times of the rounds and their ratios.
#include "approvalbench.h"
#include "generator/accountgen.h"

#include "tavro/database/accountdb.h"
#include "tavro/documents/document.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"

#include <functional>


using namespace tavro;
using namespace tavro::bench;

namespace {

// Also the stride between rounds: each round takes a window of this many goods, so the windows
// start at 1, 201, 401 and so on and do not overlap until the start wraps round.
constexpr int kLines = 200;
constexpr int kColors = 2;
// With kColors this gives 2 x 3 = 6 cells a line, so 200 x 6 = 1,200 cell rows for a document of
// kLines lines.
constexpr int kSizes = 3;

// A saved sales order of client KH1 with the lines of a generated purchase order, priced above
// cost, settled by goods and payment.
QString salesOrderLike(const documents::Session &s, const QString &purchase)
{
    // The purchase order is only read as a template; it is neither changed nor saved here, so the
    // same one can serve several calls.
    documents::Document p(s, documents::purchaseOrderKind());
    p.load(purchase);
    documents::Document d(s, documents::salesOrderKind());
    d.newDocument();
    Dataset &h = d.header();
    h.setValue(QStringLiteral("ClientNo"), QStringLiteral("KH1"));
    h.setValue(QStringLiteral("StoreNo"), p.header().value(0, QStringLiteral("StoreNo")));
    h.setValue(QStringLiteral("SettleTypeFlag"), 3);
    // The approval books the money on the JBAccountDetail row whose AccSubjectNo equals this
    // value. Taking it from the purchase order keeps both on one account; a value without such a
    // row would make that UPDATE change nothing.
    h.setValue(QStringLiteral("RePayType"), p.header().value(0, QStringLiteral("RePayType")));
    h.post();
    for (int r = 0; r < p.lines().rowCount(); ++r) {
        const double q = p.lines().value(r, QStringLiteral("Quantity")).toDouble();
        // A cost of 40 becomes a price of 60; with a quantity of 6 the line then has a SaleAmount
        // and Amount of 360 against a CKAmount of 240.
        const double price = p.lines().value(r, QStringLiteral("Price")).toDouble() * 1.5;
        Dataset &l = d.lines();
        l.append();
        // SerialNo has to be carried over unchanged, because the colour and size rows copied
        // further down find their line by it.
        for (const char *f : {"SerialNo", "GoodsNo", "Quantity"})
            l.setValue(QLatin1String(f), p.lines().value(r, QLatin1String(f)));
        l.setValue(QStringLiteral("Price"), price);
        l.setValue(QStringLiteral("OrigPrice"), price);
        l.setValue(QStringLiteral("SaleAmount"), q * price);
        l.setValue(QStringLiteral("Amount"), q * price);
        l.setValue(QStringLiteral("CKPrice"), p.lines().value(r, QStringLiteral("Price")));
        l.setValue(QStringLiteral("CKAmount"), q * p.lines().value(r, QStringLiteral("Price")).toDouble());
        l.post();
    }
    // The cells are taken over whole rather than rebuilt, which works only because the lines above
    // kept their SerialNo and Quantity.
    d.colorSize() = p.colorSize();
    d.save();
    // The order is returned saved but not approved, the state in which handApprove accepts it.
    return d.number();
}

// What an action must do besides its writes, by hand as well: the document's status tested under
// its row lock (two workstations acting at once take effect once)...
void lockInState(Connection &c, const QString &table, const QString &no, int checkFlag)
{
    // The driver supplies the locking clause in its own dialect, and it has to come last in the
    // statement. The lock lasts until the transaction ends, so the caller must have opened one
    // first. A second workstation then waits here and reads the CheckFlag the first one left.
    const Dataset h = c.query(QStringLiteral("SELECT CheckFlag FROM %1 WHERE OrderNo=?").arg(table) + c.driver().lockRowsClause(), Params{no});
    // A missing document is treated like one in the wrong state. The exception leaves the caller
    // before its commit, so none of its writes are committed.
    if (h.isEmpty() || h.toInt(QStringLiteral("CheckFlag")) != checkFlag)
        throw DbError(QStringLiteral("not in the state the action needs"));
}

// ... and, negative stock not being allowed, an issue refused when it leaves a cell or a goods
// total of the document below zero: one query over its cells and lines.
void refuseNegativeStock(Connection &c, const QString &header, const QString &no)
{
    // Call this after the stock has been reduced: it looks at the resulting quantities, not at
    // what is about to be issued. Stock of 5 less an issue of 6 stands at -1 and is refused. Cells
    // and goods totals are tested apart, since one colour at -1 and another at 10 still give a
    // total of 9. The header name fills each %1, so the table names must follow the pattern X,
    // XDetail, XDetailCS.
    const NamedParams np{{QStringLiteral("no"), no}};
    const bool negative = c.scalar(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM %1DetailCS c JOIN %1Detail d ON d.OrderNo=c.OrderNo "
                                                  "AND d.SerialNo=c.SerialNo JOIN %1 h ON h.OrderNo=d.OrderNo JOIN CKCurrStoreCS s ON s.StoreNo=h.StoreNo "
                                                  "AND s.GoodsNo=d.GoodsNo AND s.ColorNo=c.ColorNo AND s.SizeNo=c.SizeNo WHERE c.OrderNo=:no AND s.Quantity<0) "
                                                  "OR EXISTS (SELECT 1 FROM %1Detail d JOIN %1 h ON h.OrderNo=d.OrderNo JOIN CKCurrStore s "
                                                  "ON s.StoreNo=h.StoreNo AND s.GoodsNo=d.GoodsNo WHERE d.OrderNo=:no AND s.Quantity<0) THEN 1 ELSE 0 END")
                                       .arg(header),
                                   np)
                              .toInt()
        == 1;
    // By now the stock is already reduced inside the caller's transaction; throwing before the
    // commit is what keeps the negative figures from being committed.
    if (negative)
        throw DbError(QStringLiteral("negative stock"));
}

// The approval's writes, written by hand: the delivery and its lines and cells copied from the
// order, stock out by cell and by goods, the order's delivered quantities and links, the receipt
// with its collation, the account, the stamp.
void handApprove(Connection &c, const QString &no)
{
    // One transaction spans the order, delivery, receipt, stock and account, so they change
    // together or not at all. The state test comes first, before numbers are drawn or rows
    // written.
    Transaction t(c);
    lockInState(c, QStringLiteral("XSOrder"), no, 0);
    // Both numbers are drawn before the first insert because the two documents refer to each
    // other: the delivery's header stores the receipt number, and the receipt's detail line stores
    // the delivery number.
    const QString d = drawNumber(c, QStringLiteral("CKXSCheck"), QStringLiteral("HD"));
    const QString r = drawNumber(c, QStringLiteral("XSReceive"), QStringLiteral("HR"));
    // One set of names serves the statements below, though many of them use only one or two of the
    // three.
    const NamedParams np{{QStringLiteral("no"), no}, {QStringLiteral("d"), d}, {QStringLiteral("r"), r}};
    // The delivery is inserted already approved and fully paid: PayAmount takes the order's
    // Amount, since the receipt written below settles the whole of it. BillOrderNo leads back to
    // the order.
    c.exec(QStringLiteral("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, BillOrderNo, Operator, PayAmount, Amount, "
                          "CKAmount, CheckFlag, CheckDate, CheckMan, RePayType, Memo, CollateType, XSReceiveOrderNo) "
                          "SELECT :d, OrderDate, ClientNo, StoreNo, 1, OrderNo, Operator, Amount, Amount, CKAmount, 1, GetDate(), 'x', RePayType, "
                          "'memo', 1, :r FROM XSOrder WHERE OrderNo=:no"),
           np);
    // The lines' cost comes from the goods' current CostPrice, not from the CKPrice saved in the
    // order. RelatedOrderNo and OrderSerialNo tie each delivery line to the order line it fulfils.
    c.exec(QStringLiteral("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, OrigPrice, Price, Discount, SaleAmount, TaxRate, "
                          "TaxAmount, Amount, CKPrice, CKAmount, RelatedOrderNo, OrderSerialNo) SELECT :d, d.SerialNo, d.GoodsNo, d.Quantity, "
                          "d.OrigPrice, d.Price, d.Discount, d.SaleAmount, d.TaxRate, d.TaxAmount, d.Amount, g.CostPrice, g.CostPrice*d.Quantity, "
                          "d.OrderNo, d.SerialNo FROM XSOrderDetail d JOIN JBGoods g ON g.GoodsNo=d.GoodsNo WHERE d.OrderNo=:no"),
           np);
    c.exec(QStringLiteral("INSERT INTO CKXSCheckDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) "
                          "SELECT :d, SerialNo, ColorNo, SizeNo, Quantity FROM XSOrderDetailCS WHERE OrderNo=:no"),
           np);
    // The cells are summed before the update because a row matched several times in an UPDATE with
    // FROM is not changed once per match. Two lines issuing 2 and 3 of the same cell become one
    // row with Q = 5, taken off once.
    c.exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=GridRound(CKCurrStoreCS.Quantity-x.Q, 4) FROM (SELECT h.StoreNo, d.GoodsNo, c.ColorNo, c.SizeNo, "
                          "SUM(c.Quantity) AS Q FROM XSOrderDetailCS c JOIN XSOrderDetail d ON d.OrderNo=c.OrderNo AND d.SerialNo=c.SerialNo "
                          "JOIN XSOrder h ON h.OrderNo=d.OrderNo WHERE c.OrderNo=:no GROUP BY h.StoreNo, d.GoodsNo, c.ColorNo, c.SizeNo) x "
                          "WHERE CKCurrStoreCS.StoreNo=x.StoreNo AND CKCurrStoreCS.GoodsNo=x.GoodsNo AND CKCurrStoreCS.ColorNo=x.ColorNo "
                          "AND CKCurrStoreCS.SizeNo=x.SizeNo"),
           np);
    postGoodsTotals(c, QStringLiteral("-"), QStringLiteral("XSOrderDetail"), QStringLiteral("XSOrder"), QStringLiteral(":no"), np, false);
    // The check reads the delivery, not the order, so it needs the delivery's header, lines and
    // cells inserted and both stock levels, cell and goods, already reduced.
    refuseNegativeStock(c, QStringLiteral("CKXSCheck"), d);
    // The order is delivered in full, so the quantity is assigned rather than added; that is why
    // handUnapprove can simply set it back to 0.
    c.exec(QStringLiteral("UPDATE XSOrderDetail SET OutStoreQty=Quantity WHERE OrderNo=:no"), np);
    c.exec(QStringLiteral("UPDATE XSOrderDetailCS SET OutStoreQty=Quantity WHERE OrderNo=:no"), np);
    // The receipt is created approved as well, and its RecordCount of 1 has to agree with the
    // single detail row inserted next.
    c.exec(QStringLiteral("INSERT INTO XSReceive (OrderNo, OrderDate, ClientNo, Operator, PayType, RePayType, CheckFlag, CheckMan, CheckDate, Amount, "
                          "RecordCount, Memo, BillOrderNo) SELECT :r, OrderDate, ClientNo, Operator, 1, RePayType, 1, 'x', GetDate(), Amount, 1, "
                          "'memo', OrderNo FROM XSOrder WHERE OrderNo=:no"),
           np);
    // This row settles the delivery: its number goes into PayOrderNo, and the full order amount is
    // collated with no adjustment.
    c.exec(QStringLiteral("INSERT INTO XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount) "
                          "SELECT :r, 1, :d, 1, Amount, 0, Amount FROM XSOrder WHERE OrderNo=:no"),
           np);
    // The balance is changed relative to its present value. An order of 1,000 takes 500 to 1,500,
    // and the un-approval takes the same 1,000 off again.
    c.exec(QStringLiteral("UPDATE JBAccountDetail SET Amount=Amount+(SELECT Amount FROM XSOrder WHERE OrderNo=:no) "
                          "WHERE AccSubjectNo=(SELECT RePayType FROM XSOrder WHERE OrderNo=:no)"),
           np);
    // The two numbers stored here are the only way handUnapprove finds the delivery and the
    // receipt it has to take back, and CheckFlag 1 is the state it asks for.
    c.exec(QStringLiteral("UPDATE XSOrder SET FinishFlag=1, CKXSCheckOrderNo=:d, XSReceiveOrderNo=:r, CheckFlag=1, CheckMan='x', CheckDate=GetDate() "
                          "WHERE OrderNo=:no"),
           np);
    t.commit();
}

// The un-approval's writes, by hand.
void handUnapprove(Connection &c, const QString &no)
{
    Transaction t(c);
    lockInState(c, QStringLiteral("XSOrder"), no, 1);
    // The links are read before anything else because the last update of this function clears
    // them.
    const QString d = c.scalar(QStringLiteral("SELECT CKXSCheckOrderNo FROM XSOrder WHERE OrderNo=?"), Params{no}).toString();
    const QString r = c.scalar(QStringLiteral("SELECT XSReceiveOrderNo FROM XSOrder WHERE OrderNo=?"), Params{no}).toString();
    const NamedParams np{{QStringLiteral("no"), no}, {QStringLiteral("d"), d}, {QStringLiteral("r"), r}};
    // The quantities going back are those of the delivery, what actually left the stock, so this
    // and the goods totals must be posted while the delivery's rows still exist.
    c.exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=GridRound(CKCurrStoreCS.Quantity+x.Q, 4) FROM (SELECT h.StoreNo, d.GoodsNo, c.ColorNo, c.SizeNo, "
                          "SUM(c.Quantity) AS Q FROM CKXSCheckDetailCS c JOIN CKXSCheckDetail d ON d.OrderNo=c.OrderNo AND d.SerialNo=c.SerialNo "
                          "JOIN CKXSCheck h ON h.OrderNo=d.OrderNo WHERE c.OrderNo=:d GROUP BY h.StoreNo, d.GoodsNo, c.ColorNo, c.SizeNo) x "
                          "WHERE CKCurrStoreCS.StoreNo=x.StoreNo AND CKCurrStoreCS.GoodsNo=x.GoodsNo AND CKCurrStoreCS.ColorNo=x.ColorNo "
                          "AND CKCurrStoreCS.SizeNo=x.SizeNo"),
           np);
    postGoodsTotals(c, QStringLiteral("+"), QStringLiteral("CKXSCheckDetail"), QStringLiteral("CKXSCheck"), QStringLiteral(":d"), np, false);
    c.exec(QStringLiteral("UPDATE XSOrderDetail SET OutStoreQty=0 WHERE OrderNo=:no"), np);
    c.exec(QStringLiteral("UPDATE XSOrderDetailCS SET OutStoreQty=0 WHERE OrderNo=:no"), np);
    // The amount and the account are both read from the receipt, so this has to run before the
    // receipt is deleted. Afterwards the subqueries would find no row and the account would stay
    // unchanged.
    c.exec(QStringLiteral("UPDATE JBAccountDetail SET Amount=Amount-(SELECT Amount FROM XSReceive WHERE OrderNo=:r) "
                          "WHERE AccSubjectNo=(SELECT RePayType FROM XSReceive WHERE OrderNo=:r)"),
           np);
    // The generated documents are removed from the inside out, cells, then lines, then header, so
    // that no detail row is left without its parent at any step.
    c.exec(QStringLiteral("DELETE FROM CKXSCheckDetailCS WHERE OrderNo=:d"), np);
    c.exec(QStringLiteral("DELETE FROM CKXSCheckDetail WHERE OrderNo=:d"), np);
    c.exec(QStringLiteral("DELETE FROM CKXSCheck WHERE OrderNo=:d"), np);
    c.exec(QStringLiteral("DELETE FROM XSReceiveDetail WHERE OrderNo=:r"), np);
    c.exec(QStringLiteral("DELETE FROM XSReceive WHERE OrderNo=:r"), np);
    // With CheckFlag back at 0 and the links emptied, the order can be approved again by the same
    // statements.
    c.exec(QStringLiteral("UPDATE XSOrder SET FinishFlag=0, CKXSCheckOrderNo='', XSReceiveOrderNo='', CheckFlag=0, CheckMan='', CheckDate=NULL "
                          "WHERE OrderNo=:no"),
           np);
    t.commit();
}

// A saved delivery to client KH1 of the lines of a generated purchase order, priced above cost,
// paid in full at approval.
QString deliveryLike(const documents::Session &s, const QString &purchase)
{
    documents::Document p(s, documents::purchaseOrderKind());
    p.load(purchase);
    documents::Document d(s, documents::salesDeliveryKind());
    d.newDocument();
    // Summed over the lines for the header's payment fields: lines of 360 and 240 make a payment
    // of 600.
    double total = 0;
    for (int r = 0; r < p.lines().rowCount(); ++r) {
        const double q = p.lines().value(r, QStringLiteral("Quantity")).toDouble();
        const double cost = p.lines().value(r, QStringLiteral("Price")).toDouble();
        const double price = cost * 1.5;
        Dataset &l = d.lines();
        l.append();
        for (const char *f : {"SerialNo", "GoodsNo", "Quantity"})
            l.setValue(QLatin1String(f), p.lines().value(r, QLatin1String(f)));
        l.setValue(QStringLiteral("Price"), price);
        l.setValue(QStringLiteral("OrigPrice"), price);
        l.setValue(QStringLiteral("SaleAmount"), q * price);
        l.setValue(QStringLiteral("Amount"), q * price);
        l.setValue(QStringLiteral("CKPrice"), cost);
        l.setValue(QStringLiteral("CKAmount"), q * cost);
        l.post();
        total += q * price;
    }
    // The header is filled after the lines because the payment is not known until they have been
    // added up.
    Dataset &h = d.header();
    h.setValue(QStringLiteral("InOutTypeNo"), 1);
    h.setValue(QStringLiteral("ClientNo"), QStringLiteral("KH1"));
    h.setValue(QStringLiteral("StoreNo"), p.header().value(0, QStringLiteral("StoreNo")));
    h.setValue(QStringLiteral("CollateType"), 1);
    h.setValue(QStringLiteral("RePayType"), p.header().value(0, QStringLiteral("RePayType")));
    // PatchAmount is the figure the hand-written approval treats as the money received: it becomes
    // the receipt's amount, the account's increase and the delivery's PayAmount.
    h.setValue(QStringLiteral("PatchAmount"), total);
    h.setValue(QStringLiteral("ThisPayAmount"), total);
    h.post();
    d.colorSize() = p.colorSize();
    d.save();
    return d.number();
}

// The delivery's approval writes, by hand: stock out by cell and by goods, the receivable raised and
// settled, the receipt with its collation, the account, the paid amount, link and stamp.
void handApproveDelivery(Connection &c, const QString &no)
{
    Transaction t(c);
    // Here the delivery is itself the document being approved, so the row locked and tested is its
    // own, and only a receipt number needs drawing.
    lockInState(c, QStringLiteral("CKXSCheck"), no, 0);
    const QString r = drawNumber(c, QStringLiteral("XSReceive"), QStringLiteral("HR"));
    const NamedParams np{{QStringLiteral("no"), no}, {QStringLiteral("r"), r}};
    c.exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=GridRound(CKCurrStoreCS.Quantity-x.Q, 4) FROM (SELECT h.StoreNo, d.GoodsNo, c.ColorNo, c.SizeNo, "
                          "SUM(c.Quantity) AS Q FROM CKXSCheckDetailCS c JOIN CKXSCheckDetail d ON d.OrderNo=c.OrderNo AND d.SerialNo=c.SerialNo "
                          "JOIN CKXSCheck h ON h.OrderNo=d.OrderNo WHERE c.OrderNo=:no GROUP BY h.StoreNo, d.GoodsNo, c.ColorNo, c.SizeNo) x "
                          "WHERE CKCurrStoreCS.StoreNo=x.StoreNo AND CKCurrStoreCS.GoodsNo=x.GoodsNo AND CKCurrStoreCS.ColorNo=x.ColorNo "
                          "AND CKCurrStoreCS.SizeNo=x.SizeNo"),
           np);
    postGoodsTotals(c, QStringLiteral("-"), QStringLiteral("CKXSCheckDetail"), QStringLiteral("CKXSCheck"), QStringLiteral(":no"), np, false);
    // The document's own rows were saved beforehand, so only the two stock updates have to come
    // before this check.
    refuseNegativeStock(c, QStringLiteral("CKXSCheck"), no);
    // Raising the receivable and settling it are merged into one net change: an Amount of 1,000
    // with 1,000 paid adds 0, with 600 paid it would add 400. COALESCE is needed because adding to
    // a NULL balance would give NULL.
    c.exec(QStringLiteral("UPDATE JBClient SET NeedRecive=COALESCE(NeedRecive,0)+(SELECT Amount-PatchAmount FROM CKXSCheck WHERE OrderNo=:no) "
                          "WHERE ClientNo=(SELECT ClientNo FROM CKXSCheck WHERE OrderNo=:no)"),
           np);
    // The receipt is for PatchAmount, what was paid, not for the delivery's Amount; the two differ
    // when a delivery is paid in part.
    c.exec(QStringLiteral("INSERT INTO XSReceive (OrderNo, OrderDate, ClientNo, Operator, PayType, RePayType, CheckFlag, CheckMan, CheckDate, Amount, "
                          "AdjustAmount, RecordCount, Memo, BillOrderNo) SELECT :r, OrderDate, ClientNo, Operator, 1, RePayType, 1, 'x', GetDate(), "
                          "PatchAmount, 0, 1, 'memo', OrderNo FROM CKXSCheck WHERE OrderNo=:no"),
           np);
    c.exec(QStringLiteral("INSERT INTO XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount) "
                          "SELECT :r, 1, OrderNo, 1, PatchAmount, 0, PatchAmount FROM CKXSCheck WHERE OrderNo=:no"),
           np);
    c.exec(QStringLiteral("UPDATE JBAccountDetail SET Amount=Amount+(SELECT PatchAmount FROM CKXSCheck WHERE OrderNo=:no) "
                          "WHERE AccSubjectNo=(SELECT RePayType FROM CKXSCheck WHERE OrderNo=:no)"),
           np);
    // PayAmount now shows the delivery as paid, and the stored receipt number is what
    // handUnapproveDelivery later looks up.
    c.exec(QStringLiteral("UPDATE CKXSCheck SET PayAmount=PatchAmount, XSReceiveOrderNo=:r, CheckFlag=1, CheckMan='x', CheckDate=GetDate() "
                          "WHERE OrderNo=:no"),
           np);
    t.commit();
}

// The delivery's un-approval writes, by hand.
void handUnapproveDelivery(Connection &c, const QString &no)
{
    Transaction t(c);
    lockInState(c, QStringLiteral("CKXSCheck"), no, 1);
    // Needed for the deletes below and read first, since the final update sets the column to NULL.
    const QString r = c.scalar(QStringLiteral("SELECT XSReceiveOrderNo FROM CKXSCheck WHERE OrderNo=?"), Params{no}).toString();
    const NamedParams np{{QStringLiteral("no"), no}, {QStringLiteral("r"), r}};
    c.exec(QStringLiteral("UPDATE CKCurrStoreCS SET Quantity=GridRound(CKCurrStoreCS.Quantity+x.Q, 4) FROM (SELECT h.StoreNo, d.GoodsNo, c.ColorNo, c.SizeNo, "
                          "SUM(c.Quantity) AS Q FROM CKXSCheckDetailCS c JOIN CKXSCheckDetail d ON d.OrderNo=c.OrderNo AND d.SerialNo=c.SerialNo "
                          "JOIN CKXSCheck h ON h.OrderNo=d.OrderNo WHERE c.OrderNo=:no GROUP BY h.StoreNo, d.GoodsNo, c.ColorNo, c.SizeNo) x "
                          "WHERE CKCurrStoreCS.StoreNo=x.StoreNo AND CKCurrStoreCS.GoodsNo=x.GoodsNo AND CKCurrStoreCS.ColorNo=x.ColorNo "
                          "AND CKCurrStoreCS.SizeNo=x.SizeNo"),
           np);
    postGoodsTotals(c, QStringLiteral("+"), QStringLiteral("CKXSCheckDetail"), QStringLiteral("CKXSCheck"), QStringLiteral(":no"), np, false);
    // The same difference is computed again from the delivery and subtracted, which cancels the
    // approval exactly as long as Amount and PatchAmount have not changed in between.
    c.exec(QStringLiteral("UPDATE JBClient SET NeedRecive=COALESCE(NeedRecive,0)-(SELECT Amount-PatchAmount FROM CKXSCheck WHERE OrderNo=:no) "
                          "WHERE ClientNo=(SELECT ClientNo FROM CKXSCheck WHERE OrderNo=:no)"),
           np);
    // Unlike in handUnapprove, the amount comes from the delivery, which stays, so this does not
    // depend on the receipt still being there.
    c.exec(QStringLiteral("UPDATE JBAccountDetail SET Amount=Amount-(SELECT PatchAmount FROM CKXSCheck WHERE OrderNo=:no) "
                          "WHERE AccSubjectNo=(SELECT RePayType FROM CKXSCheck WHERE OrderNo=:no)"),
           np);
    // Only the receipt is deleted. The delivery existed before its approval, so its header, lines
    // and cells remain.
    c.exec(QStringLiteral("DELETE FROM XSReceiveDetail WHERE OrderNo=:r"), np);
    c.exec(QStringLiteral("DELETE FROM XSReceive WHERE OrderNo=:r"), np);
    // PatchAmount is deliberately not among the columns reset: it belongs to the saved document,
    // and a new approval reads the payment from it.
    c.exec(QStringLiteral("UPDATE CKXSCheck SET PayAmount=0, XSReceiveOrderNo=NULL, CheckFlag=0, CheckMan='', CheckDate=NULL WHERE OrderNo=:no"), np);
    t.commit();
}

// One document of each pair approved through the engine, the other by hand, on stock received
// by approved purchase orders of the same lines.
struct SalesCase {
    // Held by reference, so the kind must outlive the case and the copies of it kept by the
    // registered benchmarks.
    const documents::DocumentKind &kind;
    // Must save a new, unapproved document on each call and return its number; it is called twice
    // a round with the same purchase order to get an equal pair.
    std::function<QString(const documents::Session &, const QString &purchase)> make;
    // The second must undo what the first wrote and leave the document at CheckFlag 0, or the
    // stock, account and client balances would drift from round to round.
    std::function<void(Connection &, const QString &)> handApprove, handUnapprove;
    QString what;
};

// Each run works on a generated set of its own and drops it at the end. Making the documents and
// receiving their stock happens outside the actions handed to timeRound.
void BM_SalesApproval(benchmark::State &state, Engine engine, const SalesCase &sc)
{
    Connection c;
    const QString db = openGeneratedSet(c, engine, QStringLiteral("sapprove"), kColors, kSizes);
    // The documents made below name this client, and the delivery's approval updates its
    // NeedRecive, which is not given a value here.
    c.exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientCode, ClientName) VALUES ('KH1', 'KH1', '客户')"));
    const documents::Session s = generatorSession(c);
    ApprovalTimes times;
    int round = 0;
    const auto settle = [&] { settleLog(c, engine); };
    for (auto _ : state) {
        // Rounds 0, 1 and 8 start at goods 1, 201 and 1601, and round 9 is back at 1, so the
        // generated set must hold goods up to number 1,800.
        const int first = 1 + (round++ % 9) * kLines;
        // the stock both documents draw on, received by an approved purchase order of the lines
        const QString purchase = generatePurchaseOrder(s, 1, first, kLines, kColors, kSizes);
        documents::Document p(s, documents::purchaseOrderKind());
        p.load(purchase);
        p.approve();
        // A second receipt of the same lines is needed because two documents issue them: with q
        // received once, approving both would leave a cell at q - 2q = -q and the second would be
        // refused.
        documents::Document more(s, documents::purchaseOrderKind());
        more.load(generatePurchaseOrder(s, 1, first, kLines, kColors, kSizes));
        more.approve();
        // Document a goes through the engine and b through the hand-written SQL; coming from one
        // purchase order, they have the same lines, cells and amounts.
        const QString a = sc.make(s, purchase);
        const QString b = sc.make(s, purchase);
        documents::Document d(s, sc.kind);
        d.load(a);
        // The four actions are two pairs, each approval with its own reversal. The engine's pair
        // shares the loaded document d, while the hand-written pair goes by the number b alone,
        // and each reversal needs its approval to have been done.
        times.timeRound(state, settle, [&] { d.approve(); }, [&] { sc.handApprove(c, b); }, [&] { sc.handUnapprove(c, b); },
                        [&] { d.unapprove(); });
    }
    times.report(state, engine.name, sc.what);
    dropScratchDatabase(c, db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString cells = QString::number(kColors * kSizes);
    // The chained arg calls fill the lowest placeholder first, giving "sales order of 200 lines x
    // 6 cells, goods and payment" as the label of the report.
    const SalesCase order{documents::salesOrderKind(), salesOrderLike, handApprove, handUnapprove,
                          QStringLiteral("sales order of %1 lines x %2 cells, goods and payment").arg(kLines).arg(cells)};
    const SalesCase delivery{documents::salesDeliveryKind(), deliveryLike, handApproveDelivery, handUnapproveDelivery,
                             QStringLiteral("sales delivery of %1 lines x %2 cells, paid at approval").arg(kLines).arg(cells)};
    for (const Engine &e : engines()) {
        // Engine and case are captured by value because the function is kept beyond this pass of
        // the loop and called only once runBenchmarks starts.
        registerManual(std::string("SalesOrderApproval/") + e.name, 10, [e, order](benchmark::State &state) { BM_SalesApproval(state, e, order); });
        registerManual(std::string("DeliveryApproval/") + e.name, 10,
                       [e, delivery](benchmark::State &state) { BM_SalesApproval(state, e, delivery); });
    }
    return runBenchmarks(argc, argv);
}
