/*
 * Takes purchase orders through saving, approval, un-approval and red reversal in the four
 * settlement modes, and checks the receipts, payments, stock and balances that result. Orders
 * mostly come from a fixture helper and are opened by number; the tests then act on the Document
 * and read the tables directly. The mode decides what approval generates: nothing, a receipt, a
 * prepayment, or a receipt with the payment that settles it. Undoing must take all of that back,
 * either by removing the generated rows or by posting negative copies. Refused actions are checked
 * for their exact message, and in the stock test also for leaving the database unchanged.
 */
#include "documentfixture.h"

#include "tavro/documents/purchasing.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

class PurchaseOrderTest : public DocumentTest {
protected:
    // Loads a separate object from the stored rows. Two of them opened on one number do not share
    // edits, which lets a test play a second workstation.
    Document open(const QString &no)
    {
        Document d(session(), purchaseOrderKind());
        d.load(no);
        return d;
    }
    int count(const QString &table, const QString &where = QStringLiteral("1=1"), const Params &p = {})
    {
        // The condition is pasted into the statement and its values are bound through p, so their
        // order must follow the question marks. Without a condition, 1=1 counts the whole table.
        return int(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), p));
    }
    QString field(const QString &table, const QString &column, const QString &no)
    {
        // Comparing the result with QString() accepts an empty string as well as a null one, since
        // Qt treats them as equal. Checks that must tell NULL from empty read the scalar instead.
        return text(QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=?").arg(column, table), Params{no});
    }
};

} // namespace

// Approval by settlement mode: what is generated, posted and linked; un-approval undoes it.
TEST_P(PurchaseOrderTest, ApprovalAndUnapprovalInEverySettlementMode)
{
    struct Expect {
        int mode;
        bool receipt, payment;
        double stockG1, stockG2, needPay, advance, account;
    };
    // Mode 1 receives 10 + 5 pieces and owes 270. Mode 2 receives nothing and pays the 500 in
    // advance. Mode 3 receives the goods and pays the 270 at once, so the payable ends at 0 and
    // the account at -270. The 500 is passed to all four orders but shows up only in mode 2.
    const QList<Expect> cases = {
        {0, false, false, 0, 0, 0, 0, 0},
        {1, true, false, 10, 5, 270, 0, 0},
        {2, false, true, 0, 0, 0, 500, -500},
        {3, true, true, 10, 5, 0, 0, -270},
    };
    for (const Expect &e : cases) {
        SCOPED_TRACE(e.mode);
        const QString no = saveOrder(e.mode, kLines, 500);
        EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM JHOrder WHERE OrderNo=?"), Params{no}), 270);
        // the receipt's cost is the goods' cost price before it: 10 x cost(G1) + 5 x cost(G2)
        const double cost = num(QStringLiteral("SELECT SUM(CostPrice * CASE GoodsNo WHEN 'G1' THEN 10 ELSE 5 END) FROM JBGoods"));
        // The cost sum above must be read before this approval, because the receipt is valued at
        // the prices that held until then. Its ELSE 5 would give any other goods a weight of 5
        // too, so it fits only while JBGoods holds just G1 and G2.
        Document d = open(no);
        d.approve();
        EXPECT_EQ(field(QStringLiteral("JHOrder"), QStringLiteral("CheckFlag"), no), QStringLiteral("1"));
        EXPECT_EQ(field(QStringLiteral("JHOrder"), QStringLiteral("CheckMan"), no), QStringLiteral("张三"));
        EXPECT_EQ(stock(QStringLiteral("G1")), e.stockG1);
        EXPECT_EQ(stock(QStringLiteral("G2")), e.stockG2);
        // G1's 10 pieces are split over two colour and size cells; this one holds 6 and leaves 4
        // for the other.
        EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z2")), e.stockG1 ? 6 : 0);
        EXPECT_EQ(supplier(QStringLiteral("NeedPay")), e.needPay);
        EXPECT_EQ(supplier(QStringLiteral("AdvanceAmount")), e.advance);
        EXPECT_EQ(account(), e.account);

        // Both numbers are kept here because un-approval clears the links in the order, and the
        // later checks still need them to show that the generated detail rows are gone.
        const QString r = field(QStringLiteral("JHOrder"), QStringLiteral("CKJHCheckOrderNO"), no);
        const QString p = field(QStringLiteral("JHOrder"), QStringLiteral("JHPayOrderNO"), no);
        EXPECT_EQ(!r.isEmpty(), e.receipt);
        EXPECT_EQ(!p.isEmpty(), e.payment);
        if (e.receipt) {
            // Only modes 1 and 3 create a receipt, so two wordings cover the cases that get here.
            const QString memo = QStringLiteral("由进货订单《") + no + (e.mode == 1 ? QStringLiteral("》的<清货>方式生成") : QStringLiteral("》的<货款结清>方式生成"));
            EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("Memo"), r), memo);
            EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("BillOrderNo"), r), no);
            EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("CheckFlag"), r), QStringLiteral("1"));
            EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("InOutTypeNo"), r), QStringLiteral("1"));
            // The approval date is a date on both engines (a cast once stored the year alone).
            EXPECT_EQ(conn->query(QStringLiteral("SELECT CheckDate FROM CKJHCheck WHERE OrderNo=?"), Params{r}).toDateTime(QStringLiteral("CheckDate")),
                      QDateTime(QDate::currentDate(), QTime(0, 0)));
            EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("CollateType"), r), e.mode == 3 ? QStringLiteral("1") : QStringLiteral("0"));
            EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM CKJHCheck WHERE OrderNo=?"), Params{r}), 270);
            EXPECT_EQ(num(QStringLiteral("SELECT CKAmount FROM CKJHCheck WHERE OrderNo=?"), Params{r}), cost);
            EXPECT_EQ(count(QStringLiteral("CKJHCheckDetailCS"), QStringLiteral("OrderNo=? AND SerialNo=1"), Params{r}), 2);
            // The receipt writes back to the order: 10 + 5 = 15 received equals the quantity
            // ordered, which also sets the finish flag.
            EXPECT_EQ(num(QStringLiteral("SELECT SUM(InStoreQty) FROM JHOrderDetail WHERE OrderNo=?"), Params{no}), 15);
            EXPECT_EQ(field(QStringLiteral("JHOrder"), QStringLiteral("FinishFlag"), no), QStringLiteral("1"));
            EXPECT_EQ(num(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G1'")), 12);
        }
        if (e.payment) {
            // A prepayment has PayType 2 and the order's 500; the payment that settles the receipt
            // has PayType 1 and the 270 of the goods.
            EXPECT_EQ(field(QStringLiteral("JHPay"), QStringLiteral("PayType"), p), e.mode == 2 ? QStringLiteral("2") : QStringLiteral("1"));
            EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM JHPay WHERE OrderNo=?"), Params{p}), e.mode == 2 ? 500 : 270);
            EXPECT_EQ(field(QStringLiteral("JHPay"), QStringLiteral("BillOrderNo"), p), no);
            EXPECT_EQ(conn->query(QStringLiteral("SELECT CheckDate FROM JHPay WHERE OrderNo=?"), Params{p}).toDateTime(QStringLiteral("CheckDate")),
                      QDateTime(QDate::currentDate(), QTime(0, 0)));
        }
        // In mode 3 the payment's line points to the receipt, not to the order, and the receipt
        // points back to the payment. The order holds links to both, so un-approval has three
        // documents to bring back into step.
        if (e.mode == 3) {
            EXPECT_EQ(text(QStringLiteral("SELECT PayOrderNo FROM JHPayDetail WHERE OrderNo=?"), Params{p}), r);
            EXPECT_EQ(num(QStringLiteral("SELECT NowCollated FROM JHPayDetail WHERE OrderNo=?"), Params{p}), 270);
            EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM CKJHCheck WHERE OrderNo=?"), Params{r}), 270);
            EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("JHPayOrderNO"), r), p);
        }
        // The text is compared exactly; the space before the closing bracket belongs to the
        // success message of an approval.
        EXPECT_EQ(log.last(), QStringLiteral("审核[进货订单 ]完毕,单据编号为(") + no + QLatin1Char(')'));

        d.unapprove();
        EXPECT_EQ(field(QStringLiteral("JHOrder"), QStringLiteral("CheckFlag"), no), QStringLiteral("0"));
        EXPECT_EQ(field(QStringLiteral("JHOrder"), QStringLiteral("CheckMan"), no), QString());
        // The date must be NULL again, which a comparison of texts could not tell from an empty
        // value.
        EXPECT_TRUE(conn->scalar(QStringLiteral("SELECT CheckDate FROM JHOrder WHERE OrderNo=?"), Params{no}).isNull());
        EXPECT_EQ(stock(QStringLiteral("G1")), 0);
        EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z2")), 0);
        EXPECT_EQ(supplier(QStringLiteral("NeedPay")), 0);
        EXPECT_EQ(supplier(QStringLiteral("AdvanceAmount")), 0);
        EXPECT_EQ(account(), 0);
        EXPECT_EQ(count(QStringLiteral("CKJHCheck"), QStringLiteral("BillOrderNo=?"), Params{no}), 0);
        EXPECT_EQ(count(QStringLiteral("CKJHCheckDetailCS"), QStringLiteral("OrderNo=?"), Params{r}), 0);
        EXPECT_EQ(count(QStringLiteral("JHPay"), QStringLiteral("BillOrderNo=?"), Params{no}), 0);
        EXPECT_EQ(count(QStringLiteral("JHPayDetail"), QStringLiteral("OrderNo=?"), Params{p}), 0);
        EXPECT_EQ(num(QStringLiteral("SELECT SUM(InStoreQty) FROM JHOrderDetail WHERE OrderNo=?"), Params{no}), 0);
        // emptied, not nulled
        if (e.receipt)
            EXPECT_FALSE(conn->scalar(QStringLiteral("SELECT CKJHCheckOrderNO FROM JHOrder WHERE OrderNo=?"), Params{no}).isNull());
        EXPECT_EQ(field(QStringLiteral("JHOrder"), QStringLiteral("JHPayOrderNO"), no), QString());
    }
}

// An order's approval and un-approval leave it showing what is stored: the quantities its receipt
// fulfilled in its lines and cells, and lines another workstation saved after it was read.
TEST_P(PurchaseOrderTest, ActionsLeaveTheOrderAsStored)
{
    // Mode 3 is used because it generates both a receipt and a payment, so the order has the most
    // to show after approval.
    const QString no = saveOrder(3, kLines, 500);
    Document d = open(no);
    d.approve();
    // This reads the document in memory, without loading it again: approval itself must bring in
    // the received quantities that the receipt wrote to the order's rows.
    EXPECT_EQ(d.lines().value(0, QStringLiteral("InStoreQty")).toDouble(), d.lines().value(0, QStringLiteral("Quantity")).toDouble());
    expectShowsStored(d, "approved");
    d.unapprove();
    EXPECT_EQ(d.lines().value(0, QStringLiteral("InStoreQty")).toDouble(), 0);
    expectShowsStored(d, "un-approved");

    Document other = open(no);
    other.beginEdit();
    // The second line goes from 5 to 4 through another object, while d still holds the 5 it read
    // earlier.
    other.lines().setValue(1, QStringLiteral("Quantity"), 4);
    other.colorSize().setValue(0, QStringLiteral("Quantity"), 3);
    other.save();
    d.approve();
    // A 4 here means that approval took the stored line and not the stale one held by d. Posting
    // the old copy would have received 5 against a stored order of 4.
    EXPECT_EQ(d.lines().value(1, QStringLiteral("Quantity")).toDouble(), 4);
    expectShowsStored(d, "approved after another save");
    d.unapprove();
    expectShowsStored(d, "un-approved after another save");
}

// The refusals build on one another: the order is un-approved too early, approved twice, then
// blocked by a receipt made from it. The last one uses a document that was never loaded.
TEST_P(PurchaseOrderTest, RefusalsBeforePosting)
{
    const QString no = saveOrder(0, kLines);
    Document d = open(no);
    EXPECT_EQ(thrownBy([&] { d.unapprove(); }).text(), QStringLiteral("该单未审核，不能反审核。"));
    d.approve();
    EXPECT_EQ(thrownBy([&] { d.approve(); }).text(), QStringLiteral("该单已审核，不能再次审核。"));
    // A refused action is logged too, with the reason in the entry, so the log tells failed
    // attempts from completed ones.
    EXPECT_EQ(log.last(), QStringLiteral("审核[进货订单]发生错误,单据编号为(") + no + QStringLiteral(",原因:该单已审核，不能再次审核。"));
    // mode 0: lines received by a warehouse receipt block the un-approval
    Document received(session(), warehousePurchaseKind());
    // Approving a mode 0 order generates no receipt, so this one is taken over from the order and
    // approved as a document of its own. Un-approving the order would leave that receipt with
    // nothing behind it.
    received.load(takeOver(warehousePurchaseKind(), no, 1));
    received.approve();
    EXPECT_EQ(thrownBy([&] { d.unapprove(); }).text(), QStringLiteral("该单已入库，不能反审核！"));

    Document empty(session(), purchaseOrderKind());
    EXPECT_EQ(thrownBy([&] { empty.approve(); }).text(), QStringLiteral("空单不能审核！"));
}

// An un-approval whose issue would make stock negative is refused as a whole; with negative stock
// allowed it goes through.
TEST_P(PurchaseOrderTest, NegativeStockRollsBackTheWholeAction)
{
    const QString no = saveOrder(3, kLines);
    Document d = open(no);
    d.approve();
    // 2 of the 5 received pairs lost meanwhile
    loseStock({{QStringLiteral("G2"), 2, 0, {}}});
    // G2 stands at 5 - 2 = 3 and un-approval would issue 5. The snapshot is taken after the loss,
    // so comparing with it shows that not even G1's line, which has enough stock, is left half
    // undone.
    const test::DatabaseSnapshot before = snapshot();
    const DbError e = thrownBy([&] { d.unapprove(); });
    EXPECT_EQ(e.text(), QStringLiteral("单据反审核失败！失败原因：商品\"裤子\" 的出库数量可能使库存变为负数！\r\n\r\n如果允许负库存，请在帐套参数中设置。"));
    EXPECT_EQ(snapshot(), before);

    // the first offending cell, in line order, names the goods
    loseStock({{QStringLiteral("G1"), 5, 0, {{QStringLiteral("C1/Z2"), 5}}}});
    // G1's cell is down to 6 - 5 = 1 against an issue of 6. G2 is still short as well, but G1's
    // line comes first and so the message now names G1.
    EXPECT_EQ(thrownBy([&] { d.unapprove(); }).text(),
              QStringLiteral("单据反审核失败！失败原因：商品\"衬衫\" 的出库数量可能使库存变为负数！\r\n\r\n如果允许负库存，请在帐套参数中设置。"));

    // The setting is changed on a copy of the session and reaches only the document built from it;
    // d would go on refusing.
    Session allow = session();
    allow.minusStorage = true;
    Document lenient(allow, purchaseOrderKind());
    lenient.load(no);
    lenient.unapprove();
    // The same shortages now go through as negative stock: 3 - 5 = -2 for G2 and 1 - 6 = -5 for
    // the cell of G1.
    EXPECT_EQ(stock(QStringLiteral("G2")), -2);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z2")), -5);
}

// A red reversal deletes nothing. It adds an approved copy with negative figures and does the same
// for the generated receipt and payment, so that the pairs add up to zero and the originals stay,
// marked as reversed.
TEST_P(PurchaseOrderTest, RedReversalInEverySettlementMode)
{
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        // The checks below expect balances of exactly 0, so stock, supplier and account are
        // cleared before each mode and a failure in one does not carry over to the next.
        conn->execBatch(QStringLiteral("UPDATE CKCurrStore SET Quantity=0; UPDATE CKCurrStoreCS SET Quantity=0;"
                                       "UPDATE JBSupplier SET NeedPay=0, AdvanceAmount=0; UPDATE JBAccountDetail SET Amount=0"));
        const QString no = saveOrder(mode, kLines, 500);
        Document d = open(no);
        d.approve();
        const QString receipt = field(QStringLiteral("JHOrder"), QStringLiteral("CKJHCheckOrderNO"), no);
        const QString payment = field(QStringLiteral("JHOrder"), QStringLiteral("JHPayOrderNO"), no);
        const QString red = d.redReverse();
        // After the reversal d stands on the red copy, not on the order it was opened with. The
        // original has to be read by its own number from here on.
        EXPECT_EQ(d.number(), red);
        EXPECT_EQ(field(QStringLiteral("JHOrder"), QStringLiteral("HasRed"), no), QStringLiteral("1"));
        EXPECT_EQ(field(QStringLiteral("JHOrder"), QStringLiteral("RedFlag"), red), QStringLiteral("1"));
        // The copy is approved from the start; no separate approval follows.
        EXPECT_EQ(field(QStringLiteral("JHOrder"), QStringLiteral("CheckFlag"), red), QStringLiteral("1"));
        EXPECT_EQ(field(QStringLiteral("JHOrder"), QStringLiteral("RedMan"), red), QStringLiteral("张三"));
        EXPECT_EQ(conn->query(QStringLiteral("SELECT RedDate FROM JHOrder WHERE OrderNo=?"), Params{red}).toDateTime(QStringLiteral("RedDate")),
                  QDateTime(QDate::currentDate(), QTime(0, 0)));
        EXPECT_EQ(field(QStringLiteral("JHOrder"), QStringLiteral("Memo"), red), QStringLiteral("冲红单据[") + no + QLatin1Char(']'));
        EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM JHOrder WHERE OrderNo=?"), Params{red}), -270);
        // The colour and size rows are negated along with the lines: the 10 pieces of G1 become
        // -10.
        EXPECT_EQ(num(QStringLiteral("SELECT SUM(Quantity) FROM JHOrderDetailCS WHERE OrderNo=?"), Params{red}), -10);
        EXPECT_EQ(num(QStringLiteral("SELECT SUM(ReturnQty) FROM JHOrderDetail WHERE OrderNo=?"), Params{red}), 0);
        // the red lines are fulfilled by the reversal of what was received, else they start at 0
        EXPECT_EQ(num(QStringLiteral("SELECT SUM(InStoreQty) FROM JHOrderDetail WHERE OrderNo=?"), Params{red}),
                  mode == 1 || mode == 3 ? -15 : 0);
        // stock and balances back, goods and colour x size stock alike
        EXPECT_EQ(stock(QStringLiteral("G1")), 0);
        EXPECT_EQ(stock(QStringLiteral("G2")), 0);
        EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z2")), 0);
        EXPECT_EQ(supplier(QStringLiteral("NeedPay")), 0);
        EXPECT_EQ(supplier(QStringLiteral("AdvanceAmount")), 0);
        EXPECT_EQ(account(), 0);
        if (!receipt.isEmpty()) {
            EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("HasRed"), receipt), QStringLiteral("1"));
            // The order's own links lead to the first receipt. The reversing one is found through
            // its BillOrderNo, which holds the number of the red copy.
            const QString redReceipt = text(QStringLiteral("SELECT OrderNo FROM CKJHCheck WHERE BillOrderNo=?"), Params{red});
            EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM CKJHCheck WHERE OrderNo=?"), Params{redReceipt}), -270);
            // This memo names the red order, not the one that was reversed.
            EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("Memo"), redReceipt),
                      QStringLiteral("由冲红进货订单《") + red + (mode == 1 ? QStringLiteral("》的<清货>方式生成") : QStringLiteral("》的<货款结清>方式生成")));
            // The red payment settles the red receipt in full, so its paid amount is -270 just as
            // its amount is, and nothing stays open between them.
            if (mode == 3)
                EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM CKJHCheck WHERE OrderNo=?"), Params{redReceipt}), -270);
        }
        if (!payment.isEmpty()) {
            EXPECT_EQ(field(QStringLiteral("JHPay"), QStringLiteral("HasRed"), payment), QStringLiteral("1"));
            // In mode 2 the whole prepayment of 500 comes back; in mode 3 it is the 270 paid for
            // the goods.
            EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM JHPay WHERE BillOrderNo=?"), Params{red}), mode == 2 ? -500 : -270);
        }
        // neither the copy nor the reversed order can be reversed or un-approved again
        EXPECT_EQ(thrownBy([&] { d.redReverse(); }).text(), QStringLiteral("该单已冲红，不能再次冲红。"));
        // d is on the red copy, so the refusals for the reversed order itself need a document
        // opened on the old number.
        Document original = open(no);
        EXPECT_EQ(thrownBy([&] { original.redReverse(); }).text(), QStringLiteral("该单已冲红，不能再次冲红。"));
        EXPECT_EQ(thrownBy([&] { original.unapprove(); }).text(), QStringLiteral("该单已冲红，不能反审核。"));
    }
}

// The red copy's quantity in the line's unit, and its text, take the quantity's sign.
TEST_P(PurchaseOrderTest, RedCopyNegatesTheQuantityInTheLinesUnit)
{
    const QString no = saveOrder(0, kLines);
    // Only G1's line gets a unit quantity and its text; G2's stays without, to show that the copy
    // does not make up a value where there was none. The update comes before the order is opened,
    // so that the document loads these values.
    conn->exec(QStringLiteral("UPDATE JHOrderDetail SET Unit='件', UnitQuantity=10, MixUnit='10件' WHERE OrderNo=? AND GoodsNo='G1'"), Params{no});
    Document d = open(no);
    d.approve();
    const QString red = d.redReverse();
    const Dataset lines = conn->query(QStringLiteral("SELECT Quantity, UnitQuantity, MixUnit FROM JHOrderDetail WHERE OrderNo=? ORDER BY GoodsNo"),
                                      Params{red});
    // The rows are sorted by goods number, so row 0 is G1 and row 1 is G2. ASSERT ends the test
    // here if a row is missing, before the code below reads it.
    ASSERT_EQ(lines.rowCount(), 2);
    EXPECT_EQ(lines.value(0, 0).toDouble(), -10);
    EXPECT_EQ(lines.value(0, 1).toDouble(), -10);
    EXPECT_EQ(lines.value(0, 2).toString(), QStringLiteral("-10件"));
    EXPECT_TRUE(lines.value(1, 1).isNull());
    EXPECT_TRUE(lines.value(1, 2).toString().isEmpty());
}

// A receipt already reversed on its own is skipped: no second red receipt, no stock or payable
// change beyond that reversal's, and the red lines, of which nothing is taken, are not fulfilled.
TEST_P(PurchaseOrderTest, RedReversalSkipsAReceiptAlreadyRed)
{
    // Mode 1 gives a receipt without a payment, so the receipt can be reversed alone with no
    // settlement in the way.
    const QString no = saveOrder(1, kLines);
    Document d = open(no);
    d.approve();
    Document receipt(session(), warehousePurchaseKind());
    receipt.load(text(QStringLiteral("SELECT CKJHCheckOrderNO FROM JHOrder WHERE OrderNo=?"), Params{no}));
    receipt.redReverse();
    // The receipts' number counter is read after the receipt's own reversal. If it has not moved
    // once the order is reversed, no further receipt number was even drawn.
    const double bills = num(QStringLiteral("SELECT OrderNo FROM JBBill WHERE BillName='CKJHCheck'"));
    // The order is opened afresh because d was loaded before the receipt was reversed.
    Document again = open(no);
    const QString red = again.redReverse();
    // The two rows are the first receipt and the red copy from its own reversal.
    EXPECT_EQ(count(QStringLiteral("CKJHCheck")), 2);
    EXPECT_EQ(num(QStringLiteral("SELECT OrderNo FROM JBBill WHERE BillName='CKJHCheck'")), bills);
    EXPECT_EQ(stock(QStringLiteral("G1")), 0);
    EXPECT_EQ(supplier(QStringLiteral("NeedPay")), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(InStoreQty) FROM JHOrderDetail WHERE OrderNo=?"), Params{red}), 0);
}

// The save protocol: blank lines dropped, sums into the header, validation, the number committed
// before the transaction, delete-and-insert when editing, typed numbers bound.
TEST_P(PurchaseOrderTest, SaveProtocol)
{
    // The document is saved again after each correction, so the messages also fix the order of the
    // checks: supplier, lines, prepaid amount, account.
    Document d(session(), purchaseOrderKind());
    d.newDocument();
    const QString preview = d.number();
    EXPECT_FALSE(preview.isEmpty());
    EXPECT_EQ(d.header().text(QStringLiteral("Operator")), QStringLiteral("张三"));
    d.header().setValue(QStringLiteral("SupplierNo"), QString());
    EXPECT_EQ(thrownBy([&] { d.save(); }).text(), QStringLiteral("供应商不能为空！ "));
    d.header().setValue(QStringLiteral("SupplierNo"), QStringLiteral("SP1"));
    EXPECT_EQ(thrownBy([&] { d.save(); }).text(), QStringLiteral("单据明细不能为空！"));
    // Mode 2 is what makes the prepaid amount and the account compulsory.
    d.header().setValue(QStringLiteral("SettleTypeFlag"), 2);
    d.lines().append();
    d.lines().setValue(QStringLiteral("SerialNo"), 1);
    d.lines().setValue(QStringLiteral("GoodsNo"), QStringLiteral("G2"));
    d.lines().setValue(QStringLiteral("Quantity"), 2.0);
    // The odd fraction is there for the header: its stored Amount must come out as exactly 40.
    d.lines().setValue(QStringLiteral("Amount"), 40.00004);
    d.lines().setValue(QStringLiteral("BuyAmount"), 40.0);
    d.lines().append();  // a blank grid row
    d.lines().post();
    EXPECT_EQ(thrownBy([&] { d.save(); }).text(), QStringLiteral("预付时,请选输入预收额！"));
    // Zero satisfies the check for a prepaid amount, since only a missing one is refused; the next
    // refusal is already about the account.
    d.header().setValue(QStringLiteral("PreAmount"), 0.0);
    EXPECT_EQ(thrownBy([&] { d.save(); }).text(), QStringLiteral("货款结清或预收时,请选择结算帐户！"));
    d.header().setValue(QStringLiteral("RePayType"), QStringLiteral("AC1"));
    d.save();
    const QString no = d.number();
    // A successful save ends editing, so the change below has to start with beginEdit.
    EXPECT_EQ(d.editState(), Document::EditState::Browse);
    EXPECT_EQ(count(QStringLiteral("JHOrderDetail"), QStringLiteral("OrderNo=?"), Params{no}), 1);
    EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM JHOrder WHERE OrderNo=?"), Params{no}), 40.0);

    // editing replaces the stored rows
    d.beginEdit();
    d.lines().setValue(0, QStringLiteral("Quantity"), 3.0);
    d.save();
    EXPECT_EQ(num(QStringLiteral("SELECT Quantity FROM JHOrderDetail WHERE OrderNo=?"), Params{no}), 3.0);
    // Saving the edited order again keeps its number and leaves one header; it does not add a
    // second order.
    EXPECT_EQ(count(QStringLiteral("JHOrder")), 1);

    // a failed save keeps the number it drew
    Document failing(session(), purchaseOrderKind());
    failing.newDocument();
    failing.header().setValue(QStringLiteral("SupplierNo"), QStringLiteral("SP1"));
    failing.lines().append();
    failing.lines().setValue(QStringLiteral("SerialNo"), 1);
    failing.lines().setValue(QStringLiteral("GoodsNo"), QStringLiteral("G1"));
    failing.lines().append();
    failing.lines().setValue(QStringLiteral("SerialNo"), 1);  // duplicate line key
    failing.lines().setValue(QStringLiteral("GoodsNo"), QStringLiteral("G2"));
    failing.lines().post();
    // The counter is read just before the save. It must be one higher afterwards although the rows
    // were rolled back, so a failed save leaves a gap in the numbers and no later document gets
    // the same one.
    const double counter = num(QStringLiteral("SELECT OrderNo FROM JBBill WHERE BillName='JHOrder'"));
    EXPECT_TRUE(thrownBy([&] { failing.save(); }).text().startsWith(QStringLiteral("单据保存失败！失败原因：")));
    EXPECT_EQ(num(QStringLiteral("SELECT OrderNo FROM JBBill WHERE BillName='JHOrder'")), counter + 1);
    // The one order and its single line are those saved earlier in this test; nothing of the
    // failing document remains.
    EXPECT_EQ(count(QStringLiteral("JHOrder")), 1);
    EXPECT_EQ(count(QStringLiteral("JHOrderDetail")), 1);

    // numbers typed by the user reach SQL bound; a duplicate is named as such
    Session manual = session();
    // With this setting the save uses the number entered in the header and does not draw one from
    // the counter.
    manual.getBillType = 2;
    // The same text comes twice on purpose: the first pass saves it and the second meets the
    // duplicate. Its quote would end a string literal early if the number were pasted into SQL;
    // bound, it is stored and found again character by character.
    for (const QString &typed : {QStringLiteral("P'1 OR 1=1"), QStringLiteral("P'1 OR 1=1")}) {
        Document m(manual, purchaseOrderKind());
        m.newDocument();
        m.header().setValue(QStringLiteral("OrderNo"), typed);
        m.header().setValue(QStringLiteral("SupplierNo"), QStringLiteral("SP1"));
        m.lines().append();
        m.lines().setValue(QStringLiteral("SerialNo"), 1);
        m.lines().setValue(QStringLiteral("GoodsNo"), QStringLiteral("G1"));
        m.lines().post();
        // The count picks the branch, so the loop needs no flag for the pass it is in.
        if (count(QStringLiteral("JHOrder"), QStringLiteral("OrderNo=?"), Params{typed}) == 0) {
            m.save();
            EXPECT_EQ(m.number(), typed);
        } else {
            EXPECT_EQ(thrownBy([&] { m.save(); }).text(), QStringLiteral("单据保存失败！失败原因：单号不允许重复，而您输入的单号已经存在。"));
        }
    }
    // One order from the start of the test and one with the typed number; the refused duplicate
    // added none.
    EXPECT_EQ(count(QStringLiteral("JHOrder")), 2);

    // delete: the order's own deletion also takes approved rows
    Document del = open(no);
    del.remove();
    EXPECT_EQ(count(QStringLiteral("JHOrderDetail"), QStringLiteral("OrderNo=?"), Params{no}), 0);
    EXPECT_EQ(log.last(), QStringLiteral("删除[进货订单]完毕,单据编号为(") + no + QLatin1Char(')'));
}

TAVRO_INSTANTIATE_ENGINES(PurchaseOrderTest);
