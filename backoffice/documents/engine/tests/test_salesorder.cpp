/*
 * Runs sales orders through approval, un-approval and red reversal, and checks the effect in the
 * database rather than in the document object. Each test saves an order over freshly stocked
 * goods, loads it by its number, acts on it, then reads stock, client balances, the account and
 * the generated documents with SQL. The order is the starting point: its approval may create a
 * delivery and a receipt, whose numbers it keeps and which point back to it through BillOrderNo.
 * The loops compare absolute figures, so each pass has to bring stock and balances back to the
 * start before the next.
 */
#include "documentfixture.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

class SalesOrderTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this override still runs on
        // and must not touch a database that was not set up.
        if (!IsSkipped())
            stockUp();
    }
    // The lines are the same for every order, which is why 270 (sale) and 200 (cost) recur as
    // expected values.
    QString save(int mode, double pre = 0) { return saveDocument(salesOrderKind(), mode, kLines, pre); }
    Document open(const QString &no)
    {
        Document d(session(), salesOrderKind());
        d.load(no);
        return d;
    }
    QString field(const QString &table, const QString &column, const QString &no)
    {
        // Table and column names cannot be bound as parameters, so they are put into the SQL text;
        // only the order number is bound. The table must have an OrderNo column.
        return text(QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=?").arg(column, table), Params{no});
    }
    double client(const QString &column) { return partner(salesOrderKind(), column); }
};

} // namespace

// Approval by settlement mode: the delivery leaves stock and raises the receivable, the receipt
// brings money in; un-approval takes everything back.
TEST_P(SalesOrderTest, ApprovalAndUnapprovalInEverySettlementMode)
{
    struct Expect {
        int mode;
        bool delivery, receipt;
        double needRecive, advance, account;
    };
    // In mode 3 the delivery raises the receivable by 270 and the receipt settles the same 270, so
    // the client ends at 0 and the account at 270. The 500 paid in advance is passed in every mode
    // but shows only in mode 2.
    const QList<Expect> cases = {
        {0, false, false, 0, 0, 0},
        {1, true, false, 270, 0, 0},
        {2, false, true, 0, 500, 500},
        {3, true, true, 0, 0, 270},
    };
    for (const Expect &e : cases) {
        SCOPED_TRACE(e.mode);
        const QString no = save(e.mode, 500);
        // Valued at cost from the save on, before any approval: 10 x 10 for G1 plus 5 x 20 for G2.
        EXPECT_EQ(num(QStringLiteral("SELECT CKAmount FROM XSOrder WHERE OrderNo=?"), Params{no}), 200);
        Document d = open(no);
        d.approve();
        EXPECT_EQ(field(QStringLiteral("XSOrder"), QStringLiteral("CheckFlag"), no), QStringLiteral("1"));
        EXPECT_EQ(stock(QStringLiteral("G1")), e.delivery ? 290 : 300);
        EXPECT_EQ(stock(QStringLiteral("G2")), e.delivery ? 95 : 100);
        // This cell holds 6 of the 10 G1 ordered, so 100 becomes 94 while the goods total falls
        // from 300 to 290.
        EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z2")), e.delivery ? 94 : 100);
        EXPECT_EQ(client(QStringLiteral("NeedRecive")), e.needRecive);
        EXPECT_EQ(client(QStringLiteral("AdvanceAmount")), e.advance);
        EXPECT_EQ(account(), e.account);
        const QString dl = field(QStringLiteral("XSOrder"), QStringLiteral("CKXSCheckOrderNo"), no);
        const QString rc = field(QStringLiteral("XSOrder"), QStringLiteral("XSReceiveOrderNo"), no);
        EXPECT_EQ(!dl.isEmpty(), e.delivery);
        EXPECT_EQ(!rc.isEmpty(), e.receipt);
        if (e.delivery) {
            EXPECT_EQ(field(QStringLiteral("CKXSCheck"), QStringLiteral("Memo"), dl),
                      QStringLiteral("由销售订单《") + no + (e.mode == 1 ? QStringLiteral("》的<清货>方式生成") : QStringLiteral("》的<货款结清>方式生成")));
            EXPECT_EQ(field(QStringLiteral("CKXSCheck"), QStringLiteral("BillOrderNo"), dl), no);
            EXPECT_EQ(field(QStringLiteral("CKXSCheck"), QStringLiteral("InOutTypeNo"), dl), QStringLiteral("1"));
            EXPECT_EQ(field(QStringLiteral("CKXSCheck"), QStringLiteral("CollateType"), dl), e.mode == 3 ? QStringLiteral("1") : QStringLiteral("0"));
            EXPECT_EQ(num(QStringLiteral("SELECT SUM(CKAmount) FROM CKXSCheckDetail WHERE OrderNo=?"), Params{dl}), 200);
            EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKXSCheckDetailCS WHERE OrderNo=?"), Params{dl}), 2);
            // The generated delivery also marks the order's lines as delivered: 10 + 5.
            EXPECT_EQ(num(QStringLiteral("SELECT SUM(OutStoreQty) FROM XSOrderDetail WHERE OrderNo=?"), Params{no}), 15);
        }
        if (e.receipt) {
            EXPECT_EQ(field(QStringLiteral("XSReceive"), QStringLiteral("PayType"), rc), e.mode == 2 ? QStringLiteral("2") : QStringLiteral("1"));
            EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM XSReceive WHERE OrderNo=?"), Params{rc}), e.mode == 2 ? 500 : 270);
            EXPECT_EQ(field(QStringLiteral("XSReceive"), QStringLiteral("Memo"), rc),
                      QStringLiteral("由销售订单《") + no + (e.mode == 2 ? QStringLiteral("》的<预收>方式生成") : QStringLiteral("》的<货款结清>方式生成")));
        }
        // Immediate settlement links the pair both ways: the receipt's line names the delivery,
        // and the delivery carries the paid 270 and the receipt's number.
        if (e.mode == 3) {
            EXPECT_EQ(text(QStringLiteral("SELECT PayOrderNo FROM XSReceiveDetail WHERE OrderNo=?"), Params{rc}), dl);
            EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM CKXSCheck WHERE OrderNo=?"), Params{dl}), 270);
            EXPECT_EQ(field(QStringLiteral("CKXSCheck"), QStringLiteral("XSReceiveOrderNo"), dl), rc);
        }
        // Called on the same object without a reload, so approval has to leave the document's own
        // state current.
        d.unapprove();
        EXPECT_EQ(field(QStringLiteral("XSOrder"), QStringLiteral("CheckFlag"), no), QStringLiteral("0"));
        EXPECT_EQ(stock(QStringLiteral("G1")), 300);
        EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z2")), 100);
        EXPECT_EQ(client(QStringLiteral("NeedRecive")), 0);
        EXPECT_EQ(client(QStringLiteral("AdvanceAmount")), 0);
        EXPECT_EQ(account(), 0);
        // Un-approval removes the generated documents altogether; counting by BillOrderNo would
        // also find one that the order no longer refers to.
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKXSCheck WHERE BillOrderNo=?"), Params{no}), 0);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM XSReceive WHERE BillOrderNo=?"), Params{no}), 0);
        EXPECT_EQ(num(QStringLiteral("SELECT SUM(OutStoreQty) FROM XSOrderDetail WHERE OrderNo=?"), Params{no}), 0);
    }
}

// The account option against selling below cost, the delivered order's un-approval and the
// negative-stock refusal: each refuses with its text and writes nothing.
TEST_P(SalesOrderTest, Refusals)
{
    const QString no = save(1);
    // Raises the stored cost of the G2 line above its sale price after the save, so that only the
    // approval can notice it.
    conn->exec(QStringLiteral("UPDATE XSOrderDetail SET CKPrice=40 WHERE OrderNo=? AND SerialNo=2"), Params{no});
    // The option is set on a copy, so documents opened later through the fixture's session are not
    // bound by it.
    Session strict = session();
    strict.underCostSale = true;
    const test::DatabaseSnapshot before = snapshot();
    Document d(strict, salesOrderKind());
    d.load(no);
    EXPECT_EQ(thrownBy([&] { d.approve(); }).text(),
              QStringLiteral("商品[A002]裤子 不允许单价低于成本销售，若允许低于成本价销售，请在帐套选项设置！"));
    EXPECT_EQ(snapshot(), before);
    // without the option the line passes
    Document lenient = open(no);
    lenient.approve();
    EXPECT_EQ(stock(QStringLiteral("G2")), 95);
    // Puts the goods back and leaves the order unapproved, as it is approved once more at the end
    // of this test.
    lenient.unapprove();

    // a mode-0 order with a delivered line cannot be un-approved
    const QString plain = save(0);
    Document p = open(plain);
    p.approve();
    // Mode 0 generates no delivery, so one is taken over from the order and approved separately.
    Document delivered(session(), salesDeliveryKind());
    delivered.load(takeOver(salesDeliveryKind(), plain, 1));
    delivered.approve();
    EXPECT_EQ(thrownBy([&] { p.unapprove(); }).text(), QStringLiteral("该单已出库，不能反审核！"));

    // more than the store holds
    // the pairs but 2 lost meanwhile
    loseStock({{QStringLiteral("G2"), stock(QStringLiteral("G2")) - 2, 0, {}}});
    // Taken after the loss, so that the comparison covers the refused approval alone. The order
    // needs 5 of G2 and 2 are left.
    const test::DatabaseSnapshot held = snapshot();
    Document short_ = open(no);
    EXPECT_TRUE(thrownBy([&] { short_.approve(); }).text().startsWith(QStringLiteral("单据审核失败！失败原因：商品")));
    EXPECT_EQ(snapshot(), held);
}

// Red reversal in every mode: the red copy (with its colour x size rows) and its generated
// documents bring stock, receivable and money back; the memo texts name the red copy.
TEST_P(SalesOrderTest, RedReversalInEverySettlementMode)
{
    // Original and red copy both stay approved here, so the zero balances below hold only if the
    // two cancel out in each mode.
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        const QString no = save(mode, 500);
        Document d = open(no);
        d.approve();
        const QString red = d.redReverse();
        EXPECT_EQ(field(QStringLiteral("XSOrder"), QStringLiteral("HasRed"), no), QStringLiteral("1"));
        EXPECT_EQ(field(QStringLiteral("XSOrder"), QStringLiteral("Memo"), red), QStringLiteral("冲红单据[") + no + QLatin1Char(']'));
        EXPECT_EQ(num(QStringLiteral("SELECT SaleAmount FROM XSOrder WHERE OrderNo=?"), Params{red}), -270);
        EXPECT_EQ(num(QStringLiteral("SELECT CKAmount FROM XSOrder WHERE OrderNo=?"), Params{red}), -200);
        EXPECT_EQ(stock(QStringLiteral("G1")), 300);
        EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z2")), 100);
        EXPECT_EQ(client(QStringLiteral("NeedRecive")), 0);
        EXPECT_EQ(client(QStringLiteral("AdvanceAmount")), 0);
        EXPECT_EQ(account(), 0);
        // The red copy's delivery is looked up by its source order, and its memo must name the red
        // number, not the original's.
        if (mode == 1 || mode == 3)
            EXPECT_EQ(field(QStringLiteral("CKXSCheck"), QStringLiteral("Memo"), text(QStringLiteral("SELECT OrderNo FROM CKXSCheck WHERE BillOrderNo=?"), Params{red})),
                      QStringLiteral("由冲红销售订单《") + red + (mode == 1 ? QStringLiteral("》的<清货>方式生成") : QStringLiteral("》的<货款结清>方式生成")));
        // Unlike the delivery's memo, the advance receipt's text has no red-reversal wording; only
        // the order number tells the two receipts apart.
        if (mode == 2)
            EXPECT_EQ(field(QStringLiteral("XSReceive"), QStringLiteral("Memo"), text(QStringLiteral("SELECT OrderNo FROM XSReceive WHERE BillOrderNo=?"), Params{red})),
                      QStringLiteral("由销售订单《") + red + QStringLiteral("》的<预收>方式生成"));
    }
}

TAVRO_INSTANTIATE_ENGINES(SalesOrderTest);
