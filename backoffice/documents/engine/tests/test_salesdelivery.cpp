#include "documentfixture.h"

#include "tavro/database/stock.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

const QString kG1 = QStringLiteral("G1");
const QString kG2 = QStringLiteral("G2");

class SalesDeliveryTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (!IsSkipped())
            stockUp();
    }
    // A delivery (type 1) or return-in (type 2) of the standard lines (amount 270, cost 200);
    // collate: settled at approval with pay received, adjust written off and the order's
    // pre-receipt carried.
    QString save(int type, bool collate = false, double pay = 0, double adjust = 0, double pre = 0, const QString &operatorName = {})
    {
        Document d(session(), salesDeliveryKind());
        fill(d, 0, kLines);
        Dataset &h = d.header();
        h.setValue(QStringLiteral("InOutTypeNo"), type);
        h.setValue(QStringLiteral("CollateType"), collate ? 1 : 0);
        h.setValue(QStringLiteral("PatchAmount"), pay);
        h.setValue(QStringLiteral("ThisPayAmount"), pay + adjust + pre);
        h.setValue(QStringLiteral("ThisAdjAmount"), adjust);
        h.setValue(QStringLiteral("OrderPreAmt"), pre);
        if (!operatorName.isEmpty())
            h.setValue(QStringLiteral("Operator"), operatorName);
        h.post();
        d.save();
        return d.number();
    }
    Document open(const QString &no)
    {
        Document d(session(), salesDeliveryKind());
        d.load(no);
        return d;
    }
    QString field(const QString &table, const QString &column, const QString &no)
    {
        return text(QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=?").arg(column, table), Params{no});
    }
    double client(const QString &column) { return partner(salesDeliveryKind(), column); }
    // A delivery taken over from the order's lines, as the window fills it.
    QString deliverOrder(const QString &order)
    {
        const QString no = save(1);
        conn->exec(QStringLiteral("UPDATE CKXSCheck SET BillOrderNo=? WHERE OrderNo=?"), Params{order, no});
        conn->exec(QStringLiteral("UPDATE CKXSCheckDetail SET RelatedOrderNo=?, OrderSerialNo=SerialNo WHERE OrderNo=?"), Params{order, no});
        return no;
    }
    QString state()
    {
        return QStringLiteral("G1 %1 C1/Z2 %2 G2 %3 recv %4 adv %5 acc %6")
            .arg(stock(kG1))
            .arg(cellStock(kG1, QStringLiteral("C1"), QStringLiteral("Z2")))
            .arg(stock(kG2))
            .arg(client(QStringLiteral("NeedRecive")))
            .arg(client(QStringLiteral("AdvanceAmount")))
            .arg(account());
    }
};

} // namespace

// The header shows the sums of its lines for every amount: goods, tax, total and cost.
TEST_P(SalesDeliveryTest, HeaderTotalsAreTheSumsOfItsLines)
{
    Document d(session(), salesDeliveryKind());
    fill(d, 0, kLines);
    d.lines().setValue(0, QStringLiteral("TaxAmount"), 7.5);
    d.save();
    const Dataset h = conn->query(QStringLiteral("SELECT SaleAmount, TaxAmount, Amount, CKAmount FROM CKXSCheck WHERE OrderNo=?"), Params{d.number()});
    EXPECT_DOUBLE_EQ(h.value(0, QStringLiteral("SaleAmount")).toDouble(), 270);
    EXPECT_DOUBLE_EQ(h.value(0, QStringLiteral("TaxAmount")).toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(h.value(0, QStringLiteral("Amount")).toDouble(), 270);
    EXPECT_DOUBLE_EQ(h.value(0, QStringLiteral("CKAmount")).toDouble(), 200);
}

// Type x settlement x action: stock by goods and by cell, the client's receivable and advance and
// the settlement account after approval; un-approval and red reversal each bring everything back.
TEST_P(SalesDeliveryTest, ApprovalUnapprovalAndRedReversalByTypeAndSettlement)
{
    struct Case {
        const char *name;
        int type;
        bool collate;
        double pay, adjust, pre;
        const char *approved;
        double receipt, receiptAdjust;  // the settlement's receipt: everything settled, of it written off
    };
    const QList<Case> cases = {
        {"delivery", 1, false, 0, 0, 0, "G1 290 C1/Z2 94 G2 95 recv 270 adv 50 acc 0", 0, 0},
        {"delivery settled in part", 1, true, 200, 20, 0, "G1 290 C1/Z2 94 G2 95 recv 50 adv 50 acc 200", 220, 20},
        {"delivery settled with the pre-receipt", 1, true, 200, 20, 50, "G1 290 C1/Z2 94 G2 95 recv 0 adv 0 acc 200", 270, 20},
        {"return-in", 2, false, 0, 0, 0, "G1 310 C1/Z2 106 G2 105 recv -270 adv 50 acc 0", 0, 0},
        {"return-in paid back", 2, true, 270, 0, 0, "G1 310 C1/Z2 106 G2 105 recv 0 adv 50 acc -270", -270, 0},
    };
    approvedMoney(customerReceiptKind(), 2, 50, QStringLiteral("AC2"));
    const QString start = state();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString no = save(c.type, c.collate, c.pay, c.adjust, c.pre);
        Document d = open(no);
        d.approve();
        EXPECT_EQ(state(), QLatin1String(c.approved));
        EXPECT_EQ(field(QStringLiteral("CKXSCheck"), QStringLiteral("CheckFlag"), no), QStringLiteral("1"));
        const QString receipt = field(QStringLiteral("CKXSCheck"), QStringLiteral("XSReceiveOrderNo"), no);
        EXPECT_EQ(!receipt.isEmpty(), c.collate);
        if (c.collate) {
            EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM XSReceive WHERE OrderNo=?"), Params{receipt}), c.receipt);
            EXPECT_EQ(num(QStringLiteral("SELECT AdjustAmount FROM XSReceive WHERE OrderNo=?"), Params{receipt}), c.receiptAdjust);
            EXPECT_EQ(field(QStringLiteral("XSReceive"), QStringLiteral("BillOrderNo"), receipt), no);
            EXPECT_EQ(field(QStringLiteral("XSReceive"), QStringLiteral("CheckFlag"), receipt), QStringLiteral("1"));
            EXPECT_EQ(field(QStringLiteral("XSReceive"), QStringLiteral("Memo"), receipt),
                      QStringLiteral("由销售出库单《") + no + (c.type == 1 ? QStringLiteral("》销售出货") : QStringLiteral("》销售退回"))
                          + QStringLiteral("的<结款>方式生成"));
            EXPECT_EQ(text(QStringLiteral("SELECT PayOrderNo FROM XSReceiveDetail WHERE OrderNo=?"), Params{receipt}), no);
            // settled as its receipt collates it: a return-in's money goes back, so it is negative,
            // as the open-receivables list reads it
            const double sign = c.type == 1 ? 1 : -1;
            EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM CKXSCheck WHERE OrderNo=?"), Params{no}), sign * (c.pay + c.pre));
            EXPECT_EQ(num(QStringLiteral("SELECT AdjustAmount FROM CKXSCheck WHERE OrderNo=?"), Params{no}), sign * c.adjust);
        }
        // un-approval takes it all back and removes the settlement's receipt
        d.unapprove();
        EXPECT_EQ(state(), start);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM XSReceive WHERE BillOrderNo=?"), Params{no}), 0);
        EXPECT_EQ(num(QStringLiteral("SELECT COALESCE(PayAmount,0)+COALESCE(AdjustAmount,0) FROM CKXSCheck WHERE OrderNo=?"), Params{no}), 0);
        EXPECT_EQ(field(QStringLiteral("CKXSCheck"), QStringLiteral("CheckFlag"), no), QStringLiteral("0"));

        // red reversal: the red copy brings stock (goods and cells), balances and money back
        d.approve();
        const QString red = d.redReverse();
        EXPECT_EQ(state(), start);
        EXPECT_EQ(stockTotals(), cellTotals());
        EXPECT_EQ(field(QStringLiteral("CKXSCheck"), QStringLiteral("HasRed"), no), QStringLiteral("1"));
        EXPECT_EQ(field(QStringLiteral("CKXSCheck"), QStringLiteral("RedFlag"), red), QStringLiteral("1"));
        EXPECT_EQ(field(QStringLiteral("CKXSCheck"), QStringLiteral("Memo"), red), QStringLiteral("冲红单据[") + no + QLatin1Char(']'));
        EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM CKXSCheck WHERE OrderNo=?"), Params{red}), -270);
        EXPECT_EQ(num(QStringLiteral("SELECT SUM(Quantity) FROM CKXSCheckDetailCS WHERE OrderNo=?"), Params{red}), -10);
        if (c.collate) {
            const QString redReceipt = field(QStringLiteral("CKXSCheck"), QStringLiteral("XSReceiveOrderNo"), red);
            EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM XSReceive WHERE OrderNo=?"), Params{redReceipt}), -c.receipt);
            EXPECT_EQ(field(QStringLiteral("XSReceive"), QStringLiteral("Memo"), redReceipt),
                      QStringLiteral("由冲红销售出库单《") + red + (c.type == 1 ? QStringLiteral("》销售出货") : QStringLiteral("》销售退回"))
                          + QStringLiteral("的<结款>方式生成"));
            EXPECT_EQ(field(QStringLiteral("XSReceive"), QStringLiteral("HasRed"), field(QStringLiteral("CKXSCheck"), QStringLiteral("XSReceiveOrderNo"), no)),
                      QStringLiteral("1"));
        }
        // neither the reversed document nor its copy is reversed or un-approved again
        EXPECT_EQ(thrownBy([&] { d.redReverse(); }).text(), QStringLiteral("该单已冲红，不能再次冲红。"));
        Document copy = open(red);
        EXPECT_EQ(thrownBy([&] { copy.unapprove(); }).text(), QStringLiteral("该单已冲红，不能反审核。"));
    }
}

// Taken over from a sales order: approval fills the order lines' delivered quantities and
// finishes the order; a finished or stopped source refuses; un-approval releases it.
TEST_P(SalesDeliveryTest, DeliveriesFulfilTheirSalesOrder)
{
    const QString order = saveDocument(salesOrderKind(), 0, kLines);
    Document o(session(), salesOrderKind());
    o.load(order);
    o.approve();
    const QString first = deliverOrder(order);
    Document d = open(first);
    d.approve();
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(OutStoreQty) FROM XSOrderDetail WHERE OrderNo=?"), Params{order}), 15);
    EXPECT_EQ(num(QStringLiteral("SELECT OutStoreQty FROM XSOrderDetailCS WHERE OrderNo=? AND ColorNo='C1' AND SizeNo='Z2'"), Params{order}), 6);
    EXPECT_EQ(field(QStringLiteral("XSOrder"), QStringLiteral("FinishFlag"), order), QStringLiteral("1"));

    const QString second = deliverOrder(order);
    const test::DatabaseSnapshot before = snapshot();
    Document again = open(second);
    EXPECT_EQ(thrownBy([&] { again.approve(); }).text(), QStringLiteral("该单引用的销售订单已完成!，不能再出库！"));
    EXPECT_EQ(snapshot(), before);

    d.unapprove();
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(OutStoreQty) FROM XSOrderDetail WHERE OrderNo=?"), Params{order}), 0);
    EXPECT_EQ(field(QStringLiteral("XSOrder"), QStringLiteral("FinishFlag"), order), QStringLiteral("0"));
    conn->exec(QStringLiteral("UPDATE XSOrder SET StopFlag=1 WHERE OrderNo=?"), Params{order});
    EXPECT_EQ(thrownBy([&] { again.approve(); }).text(), QStringLiteral("该单引用的销售订单已终止!，不能再出库！"));

    // red reversal of a delivery gives the order its quantities back
    conn->exec(QStringLiteral("UPDATE XSOrder SET StopFlag=0 WHERE OrderNo=?"), Params{order});
    d.approve();
    d.redReverse();
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(OutStoreQty) FROM XSOrderDetail WHERE OrderNo=?"), Params{order}), 0);
    EXPECT_EQ(field(QStringLiteral("XSOrder"), QStringLiteral("FinishFlag"), order), QStringLiteral("0"));
}

// The un-approval refusals, in their order, each writing nothing: collated by a customer receipt,
// made by the retail day close, generated by a settling sales order or sales return.
TEST_P(SalesDeliveryTest, UnapprovalRefusals)
{
    // the retail day close's delivery
    const QString retail = save(1, false, 0, 0, 0, QStringLiteral("零售收银员"));
    Document r = open(retail);
    r.approve();
    test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { r.unapprove(); }).text(), QStringLiteral("该单为前台收银单，不能反审核。"));
    EXPECT_EQ(snapshot(), before);

    // collated by a receipt of its own: refused before anything else
    const QString receipt = approvedMoney(customerReceiptKind(), 1, 100, QStringLiteral("AC1"), {{retail, 100}});
    before = snapshot();
    EXPECT_EQ(thrownBy([&] { r.unapprove(); }).text(), QStringLiteral("该单已发生收款单《%1》结款，不能反审核，请先反审核或冲红收款单。").arg(receipt));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(thrownBy([&] { r.approve(); }).text(), QStringLiteral("该单已审核，不能再次审核。"));

    // generated by a "清货" sales order, or by a settling sales return: the order or the return
    // posted it and takes it back itself
    const struct {
        const DocumentKind &kind;
        int mode;
        const char *table;
    } sources[] = {{salesOrderKind(), 1, "XSOrder"}, {salesReturnKind(), 1, "XSReOrder"}, {salesReturnKind(), 3, "XSReOrder"}};
    for (const auto &src : sources) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(src.table)).arg(src.mode).toStdString());
        const QString no = saveDocument(src.kind, src.mode, kLines);
        Document o(session(), src.kind);
        o.load(no);
        o.approve();
        Document generated = open(field(QLatin1String(src.table), QStringLiteral("CKXSCheckOrderNo"), no));
        before = snapshot();
        EXPECT_EQ(thrownBy([&] { generated.unapprove(); }).text(), QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！"));
        EXPECT_EQ(snapshot(), before);
    }

    // a document of neither type is not saved: it would post nothing
    EXPECT_EQ(thrownBy([&] { save(3); }).text(), QStringLiteral("请选择出库类型"));
}

// The memo that marks the retail day close's deliveries, whose sales the till took out of stock,
// is refused on a delivery saved here (a copy of one, or typed): its approval would take the goods
// out, and neither its un-approval nor its red reversal would bring them back.
TEST_P(SalesDeliveryTest, TheDayCloseMemoIsRefusedAtSave)
{
    Document d(session(), salesDeliveryKind());
    fill(d, 0, kLines);
    d.header().setValue(0, QStringLiteral("Memo"), db::tillStockTakenMemo());
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { d.save(); }).text(),
              QStringLiteral("备注“由(零售)单《日结》的方式生成(前台已出库)”只用于零售日结生成的单据，请修改备注！"));
    EXPECT_EQ(snapshot(), before);
}

// Selling below cost with the account option on refuses naming the first such line.
TEST_P(SalesDeliveryTest, BelowCostAndNegativeStockRefuse)
{
    const QString no = save(1);
    conn->exec(QStringLiteral("UPDATE CKXSCheckDetail SET CKPrice=40 WHERE OrderNo=? AND SerialNo=2"), Params{no});
    Session strict = session();
    strict.underCostSale = true;
    Document d(strict, salesDeliveryKind());
    d.load(no);
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { d.approve(); }).text(),
              QStringLiteral("商品[A002]裤子 不允许单价低于成本销售，若允许低于成本价销售，请在帐套选项设置！"));
    EXPECT_EQ(snapshot(), before);
    loseStock({{QStringLiteral("G2"), 98, 0, {}}});
    const test::DatabaseSnapshot held = snapshot();
    Document lenient = open(no);
    EXPECT_TRUE(thrownBy([&] { lenient.approve(); }).text().contains(QStringLiteral("的出库数量可能使库存变为负数！")));
    EXPECT_EQ(snapshot(), held);
}

// Approval and un-approval leave the document showing what is stored: the header as the action
// left it, the lines and cells as saved, including lines another workstation saved with other
// quantities after the document was read.
TEST_P(SalesDeliveryTest, ActionsLeaveTheDocumentAsStored)
{
    const auto rows = datasetRows;
    const auto expectStored = [&](const Document &d, const char *when) { expectShowsStored(d, when); };
    const QString no = save(1, true, 270);
    Document d = open(no);
    const QStringList lines = rows(d.lines()), cells = rows(d.colorSize());
    d.approve();
    EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 1);
    EXPECT_EQ(d.header().value(0, QStringLiteral("PayAmount")).toDouble(), 270);
    EXPECT_FALSE(d.header().value(0, QStringLiteral("XSReceiveOrderNo")).toString().isEmpty());
    EXPECT_EQ(rows(d.lines()), lines);
    EXPECT_EQ(rows(d.colorSize()), cells);
    expectStored(d, "approved");
    d.unapprove();
    EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 0);
    expectStored(d, "un-approved");

    Document other = open(no);
    other.beginEdit();
    other.lines().setValue(1, QStringLiteral("Quantity"), 4);
    other.lines().setValue(1, QStringLiteral("Amount"), 120);
    other.colorSize().setValue(0, QStringLiteral("Quantity"), 3);
    // settled at approval with what it now owes
    other.header().setValue(0, QStringLiteral("PatchAmount"), 240);
    other.header().setValue(0, QStringLiteral("ThisPayAmount"), 240);
    other.save();
    d.approve();
    EXPECT_EQ(d.lines().value(1, QStringLiteral("Quantity")).toDouble(), 4);
    expectStored(d, "approved after another save");
    other.load(no);
    other.unapprove();
    EXPECT_EQ(thrownBy([&] { d.unapprove(); }).text(), QStringLiteral("该单未审核，不能反审核。"));
    expectStored(d, "un-approved elsewhere");
}

// A delivery generated by a "货款结清" order, red-reversed on its own: the goods come back and a
// red receipt takes the order's money back out of the account; the receivable never moved.
TEST_P(SalesDeliveryTest, RedReversalOfADeliverySettledByItsOrder)
{
    const QString order = saveDocument(salesOrderKind(), 3, kLines);
    Document o(session(), salesOrderKind());
    o.load(order);
    o.approve();
    EXPECT_EQ(account(), 270);
    Document d = open(field(QStringLiteral("XSOrder"), QStringLiteral("CKXSCheckOrderNo"), order));
    const QString red = d.redReverse();
    EXPECT_EQ(stock(kG1), 300);
    EXPECT_EQ(cellStock(kG1, QStringLiteral("C1"), QStringLiteral("Z2")), 100);
    EXPECT_EQ(account(), 0);
    EXPECT_EQ(client(QStringLiteral("NeedRecive")), 0);
    const QString redReceipt = field(QStringLiteral("CKXSCheck"), QStringLiteral("XSReceiveOrderNo"), red);
    EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM XSReceive WHERE OrderNo=?"), Params{redReceipt}), -270);
    EXPECT_EQ(field(QStringLiteral("XSReceive"), QStringLiteral("HasRed"), field(QStringLiteral("XSOrder"), QStringLiteral("XSReceiveOrderNo"), order)),
              QStringLiteral("1"));
}

TAVRO_INSTANTIATE_ENGINES(SalesDeliveryTest);

namespace {
using SalesViewsTest = SalesDeliveryTest;
}

// The sales views of the reports: approved delivery lines by goods and store and by colour x size
// (a return-in negative), approved sales order lines by colour x size; unapproved documents none.
TEST_P(SalesViewsTest, ViewsShowApprovedSalesLines)
{
    const QString out = save(1);
    const QString back = save(2);
    const QString pending = save(1);
    for (const QString &no : {out, back}) {
        Document d = open(no);
        d.approve();
    }
    (void)pending;
    const auto sum = [&](const char *sql) { return num(QString::fromUtf8(sql)); };
    // one delivery and one return-in of the same lines cancel out; the pending delivery is not there
    EXPECT_EQ(sum("SELECT COALESCE(SUM(Quantity),0) FROM v_CKXSDetail"), 0);
    EXPECT_EQ(sum("SELECT COUNT(*) FROM v_CKXSDetail"), 4);
    EXPECT_EQ(sum("SELECT SUM(Quantity) FROM v_CKXSDetail WHERE GoodsCode='A001' AND StoreName='总仓' AND OrderNo IN "
                  "(SELECT OrderNo FROM CKXSCheck WHERE InOutTypeNo=1)"),
              10);
    EXPECT_EQ(sum("SELECT SUM(Quantity) FROM v_CKXSDetailCS WHERE ColorName='红' AND SizeName='M' AND ClientName='客户甲' AND Quantity>0"), 6);
    EXPECT_EQ(sum("SELECT SUM(Amount) FROM v_CKXSDetailCS WHERE Quantity>0"), 120);
    const QString order = saveDocument(salesOrderKind(), 0, kLines);
    EXPECT_EQ(sum("SELECT COUNT(*) FROM v_CKXSOrderDetailCS"), 0);
    Document o(session(), salesOrderKind());
    o.load(order);
    o.approve();
    EXPECT_EQ(sum("SELECT SUM(Quantity) FROM v_CKXSOrderDetailCS WHERE GoodsName='衬衫'"), 10);
}

TAVRO_INSTANTIATE_ENGINES(SalesViewsTest);

// A delivery that a receipt collates is not reversed in red, which would leave the receipt naming
// a reversed document and the red copy carrying a settlement no receipt makes; once the receipt is
// un-approved or reversed itself, the red reversal brings the books back.
TEST_P(SalesDeliveryTest, RedReversalWaitsForTheReceiptsCollatingIt)
{
    const QString start = state();
    for (const bool redReceipt : {false, true}) {
        SCOPED_TRACE(redReceipt ? "receipt reversed" : "receipt un-approved");
        const QString no = save(1);
        Document d = open(no);
        d.approve();
        const QString receipt = approvedMoney(customerReceiptKind(), 1, 100, QStringLiteral("AC1"), {{no, 100}});
        const test::DatabaseSnapshot before = snapshot();
        EXPECT_EQ(thrownBy([&] { d.redReverse(); }).text(),
                  QStringLiteral("该单已发生收款单《%1》结款，不能冲红，请先反审核或冲红收款单。").arg(receipt));
        EXPECT_EQ(snapshot(), before);
        Document r(session(), customerReceiptKind());
        r.load(receipt);
        redReceipt ? void(r.redReverse()) : r.unapprove();
        d.load(no);
        d.redReverse();
        EXPECT_EQ(state().section(QStringLiteral(" acc"), 0, 0), start.section(QStringLiteral(" acc"), 0, 0));
    }
}
