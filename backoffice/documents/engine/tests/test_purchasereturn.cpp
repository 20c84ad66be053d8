#include "documentfixture.h"

#include "tavro/documents/purchasing.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

class PurchaseReturnTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (IsSkipped())
            return;
        stockUp();
        // A 清货 order: its receipt has brought in the goods that the returns take back.
        order = saveDocument(purchaseOrderKind(), 1, kLines);
        Document o(session(), purchaseOrderKind());
        o.load(order);
        o.approve();
    }
    // A return of kLines in the mode, taken from the order when fromOrder.
    QString saveReturn(int mode, bool fromOrder, double pre = 0)
    {
        Document d(session(), purchaseReturnKind());
        fill(d, mode, kLines, pre);
        if (fromOrder) {
            d.header().setValue(0, QStringLiteral("ReturnOrderNo"), order);
            for (int r = 0; r < d.lines().rowCount(); ++r) {
                d.lines().setValue(r, QStringLiteral("RelateOrderNo"), order);
                d.lines().setValue(r, QStringLiteral("OrderSerialNo"), d.lines().value(r, QStringLiteral("SerialNo")));
            }
        }
        d.save();
        return d.number();
    }
    QString returned() { return text(QStringLiteral("SELECT SUM(ReturnQty) FROM JHOrderDetail WHERE OrderNo=?"), Params{order}); }
    QString state()
    {
        return QStringLiteral("G1=%1 G2=%2 C1Z1=%3 need=%4 adv=%5 acc=%6 ret=%7")
            .arg(stock(QStringLiteral("G1")))
            .arg(stock(QStringLiteral("G2")))
            .arg(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z1")))
            .arg(supplier(QStringLiteral("NeedPay")))
            .arg(supplier(QStringLiteral("AdvanceAmount")))
            .arg(account())
            .arg(num(QStringLiteral("SELECT COALESCE(SUM(ReturnQty),0) FROM JHOrderDetail WHERE OrderNo=?"), Params{order}));
    }
    QString order;
};

} // namespace

// Each settlement mode, from an order and free: approval's stock, balances, generated return-out
// and payment and the order's returned quantities; un-approval and red reversal undo them.
TEST_P(PurchaseReturnTest, ApprovalUnapprovalAndRedByMode)
{
    struct Case {
        int mode;
        bool fromOrder;
        const char *after;  // state after approval
        double payment;     // amount of the generated payment, 0 for none
    };
    const QList<Case> cases = {
        {0, true, "G1=310 G2=105 C1Z1=104 need=270 adv=50 acc=-50 ret=0", 0},
        {1, true, "G1=300 G2=100 C1Z1=100 need=0 adv=50 acc=-50 ret=15", 0},
        {1, false, "G1=300 G2=100 C1Z1=100 need=0 adv=50 acc=-50 ret=0", 0},
        {2, true, "G1=310 G2=105 C1Z1=104 need=270 adv=0 acc=0 ret=0", -50},
        {3, true, "G1=300 G2=100 C1Z1=100 need=270 adv=50 acc=220 ret=15", -270},
    };
    // 50 paid in advance: the prepaid return gives it back
    approvedMoney(supplierPaymentKind(), 2, 50, QStringLiteral("AC1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 %2").arg(c.mode).arg(c.fromOrder).toStdString());
        const QString before = state();
        const QString no = saveReturn(c.mode, c.fromOrder, c.mode == 2 ? 50 : 0);
        Document d(session(), purchaseReturnKind());
        d.load(no);
        d.approve();
        EXPECT_EQ(state(), QString::fromUtf8(c.after));
        const QString out = text(QStringLiteral("SELECT CKJHCheckOrderNO FROM JHReOrder WHERE OrderNo=?"), Params{no});
        const QString pay = text(QStringLiteral("SELECT JHPayOrderNO FROM JHReOrder WHERE OrderNo=?"), Params{no});
        EXPECT_EQ(out.isEmpty(), c.mode != 1 && c.mode != 3);
        EXPECT_EQ(pay.isEmpty(), c.payment == 0);
        if (!out.isEmpty()) {
            EXPECT_EQ(text(QStringLiteral("SELECT InOutTypeNo || '/' || Memo FROM CKJHCheck WHERE OrderNo=?"), Params{out}),
                      QStringLiteral("2/由进货退回单《") + no + (c.mode == 1 ? QStringLiteral("》的<清货>方式生成") : QStringLiteral("》的<货款结清>方式生成")));
            // the return's own prices are the return-out's cost
            EXPECT_EQ(num(QStringLiteral("SELECT CKAmount FROM CKJHCheck WHERE OrderNo=?"), Params{out}), 270);
            EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKJHCheckDetailCS WHERE OrderNo=?"), Params{out}), 2);
            // carried out at once: no longer open for a return-out
            EXPECT_EQ(num(QStringLiteral("SELECT SUM(InStoreQty) FROM JHReOrderDetail WHERE OrderNo=?"), Params{no}), 15);
            // settled by the payment in full: negative as the payment's line collates it, nothing
            // left in the arrears report; unsettled the supplier owes its 270
            EXPECT_EQ(num(QStringLiteral("SELECT COALESCE(PayAmount,0) FROM CKJHCheck WHERE OrderNo=?"), Params{out}), c.mode == 3 ? -270 : 0);
            EXPECT_EQ(arrears(purchaseReturnKind(), out), c.mode == 3 ? 0 : -270);
        }
        if (!pay.isEmpty()) {
            EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM JHPay WHERE OrderNo=?"), Params{pay}), c.payment);
            EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JHPayDetail WHERE OrderNo=? AND PayOrderNo=?"), Params{pay, out}), c.mode == 3 ? 1 : 0);
            if (c.mode == 3)
                EXPECT_EQ(text(QStringLiteral("SELECT JHPayOrderNO FROM CKJHCheck WHERE OrderNo=?"), Params{out}), pay);
        }

        d.unapprove();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKJHCheck WHERE BillOrderNo=?"), Params{no}), 0);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JHPay WHERE BillOrderNo=?"), Params{no}), 0);
        EXPECT_EQ(num(QStringLiteral("SELECT COALESCE(SUM(InStoreQty),0) FROM JHReOrderDetail WHERE OrderNo=?"), Params{no}), 0);

        d.load(no);
        d.approve();
        const QString red = d.redReverse();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM JHReOrder WHERE OrderNo=?"), Params{red}), -270);
        EXPECT_EQ(num(QStringLiteral("SELECT SUM(Quantity) FROM JHReOrderDetailCS WHERE OrderNo=?"), Params{red}), -10);
        if (!out.isEmpty())
            EXPECT_EQ(text(QStringLiteral("SELECT Memo FROM CKJHCheck WHERE BillOrderNo=?"), Params{red}),
                      QStringLiteral("由冲红进货退回单《") + red + QStringLiteral("》的<") + (c.mode == 1 ? QStringLiteral("清货") : QStringLiteral("货款结清"))
                          + QStringLiteral(">方式生成"));
        if (HasFailure())
            return;
    }
}

// A return-out reversed on its own is not reversed again with the return: no second red
// return-out, the goods stay where that reversal put them, and the order's returned quantities,
// which that reversal took down, are not taken down twice.
TEST_P(PurchaseReturnTest, RedAfterItsReturnOutWasReversedOnItsOwn)
{
    const QString no = saveReturn(1, true);
    Document d(session(), purchaseReturnKind());
    d.load(no);
    d.approve();
    Document out(session(), warehousePurchaseKind());
    out.load(text(QStringLiteral("SELECT CKJHCheckOrderNO FROM JHReOrder WHERE OrderNo=?"), Params{no}));
    out.redReverse();
    d.load(no);
    const QString red = d.redReverse();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKJHCheck WHERE BillOrderNo=?"), Params{red}), 0);
    // as received by the order: owed to the supplier again
    EXPECT_EQ(stock(QStringLiteral("G1")), 310);
    EXPECT_EQ(supplier(QStringLiteral("NeedPay")), 270);
    EXPECT_EQ(returned(), QStringLiteral("0"));
}

// An unsettled return that a return-out carried out stays approved; a return-out leaving more
// than the stock refuses the approval whole. The checks of a save name the field.
TEST_P(PurchaseReturnTest, Refusals)
{
    const QString no = saveReturn(0, true);
    Document d(session(), purchaseReturnKind());
    d.load(no);
    d.approve();
    Document out(session(), warehousePurchaseKind());
    out.load(takeOver(warehousePurchaseKind(), no, 2));
    out.approve();
    EXPECT_EQ(thrownBy([&] { d.unapprove(); }).text(), QStringLiteral("该单已入库，不能反审核！"));

    // the pairs but 3 lost meanwhile
    loseStock({{QStringLiteral("G2"), stock(QStringLiteral("G2")) - 3, 0, {}}});
    const test::DatabaseSnapshot before = snapshot();
    const QString big = saveReturn(1, true);
    const test::DatabaseSnapshot saved = snapshot();
    Document b(session(), purchaseReturnKind());
    b.load(big);
    EXPECT_FALSE(thrownBy([&] { b.approve(); }).text().isEmpty());
    EXPECT_EQ(snapshot(), saved);
    EXPECT_NE(before, saved);

    expectSaveRefusals(purchaseReturnKind(), {{"SupplierNo", QString(), "供应商不能为空！ "},
                                              {"SettleTypeFlag", 3, "货款结清或预付时,请选择结算帐户！ "}},
                       QStringLiteral("单据明细不能为空！ "));
}

TAVRO_INSTANTIATE_ENGINES(PurchaseReturnTest);

// A 清货 return whose return-out a payment collates keeps it: neither un-approved (which would
// delete the return-out under the payment) nor reversed, until the payment lets go of it,
// un-approved or reversed in red (it and its red copy settle nothing together); then the return
// is reversed, or un-approved with its return-out, the pair's lines staying as they were.
TEST_P(PurchaseReturnTest, ReturnOutCollatedByAPaymentHoldsTheReturn)
{
    const struct {
        const char *name;
        bool payReversed, returnReversed;
    } cases[] = {{"payment un-approved, return reversed", false, true}, {"payment reversed, return un-approved", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString start = state();
        const QString no = saveReturn(1, false);
        Document d(session(), purchaseReturnKind());
        d.load(no);
        d.approve();
        const QString out = text(QStringLiteral("SELECT CKJHCheckOrderNO FROM JHReOrder WHERE OrderNo=?"), Params{no});
        const QString pay = approvedMoney(supplierPaymentKind(), 1, -50, QStringLiteral("AC1"), {{out, -50}});
        d.load(no);
        const test::DatabaseSnapshot before = snapshot();
        EXPECT_EQ(thrownBy([&] { d.unapprove(); }).text(), QStringLiteral("该单已发生付款单《%1》结款，不能反审核，请先反审核或冲红付款单。").arg(pay));
        EXPECT_EQ(thrownBy([&] { d.redReverse(); }).text(), QStringLiteral("该单已发生付款单《%1》结款，不能冲红，请先反审核或冲红付款单。").arg(pay));
        EXPECT_EQ(snapshot(), before);
        Document p(session(), supplierPaymentKind());
        p.load(pay);
        if (c.payReversed)
            p.redReverse();
        else
            p.unapprove();
        d.load(no);
        if (c.returnReversed) {
            d.redReverse();
            EXPECT_EQ(state().section(QStringLiteral(" acc"), 0, 0), start.section(QStringLiteral(" acc"), 0, 0));
        } else {
            d.unapprove();
            EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKJHCheck WHERE OrderNo=?"), Params{out}), 0);
            EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JHPayDetail WHERE PayOrderNo=?"), Params{out}), 2);
        }
        EXPECT_BOOKS_BALANCE(*conn);
    }
}
