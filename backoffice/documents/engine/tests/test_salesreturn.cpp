#include "documentfixture.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

class SalesReturnTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (IsSkipped())
            return;
        stockUp();
        // A 清货 order: its delivery has taken the goods out that the returns bring back.
        order = saveDocument(salesOrderKind(), 1, kLines);
        Document o(session(), salesOrderKind());
        o.load(order);
        o.approve();
    }
    // A return of kLines in the mode, taken from the order when fromOrder.
    QString saveReturn(int mode, bool fromOrder, double pre = 0)
    {
        Document d(session(), salesReturnKind());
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
    QString state()
    {
        return QStringLiteral("G1=%1 G2=%2 C1Z1=%3 need=%4 adv=%5 acc=%6 ret=%7")
            .arg(stock(QStringLiteral("G1")))
            .arg(stock(QStringLiteral("G2")))
            .arg(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z1")))
            .arg(partner(salesReturnKind(), QStringLiteral("NeedRecive")))
            .arg(partner(salesReturnKind(), QStringLiteral("AdvanceAmount")))
            .arg(account())
            .arg(num(QStringLiteral("SELECT COALESCE(SUM(ReturnQty),0) FROM XSOrderDetail WHERE OrderNo=?"), Params{order}));
    }
    QString order;
};

} // namespace

// Each settlement mode, from an order and free: approval's stock, balances, generated return-in
// and receipt and the order's returned quantities; un-approval and red reversal undo them.
TEST_P(SalesReturnTest, ApprovalUnapprovalAndRedByMode)
{
    struct Case {
        int mode;
        bool fromOrder;
        const char *after;  // state after approval
        double receipt;     // amount of the generated receipt, 0 for none
    };
    const QList<Case> cases = {
        {0, true, "G1=290 G2=95 C1Z1=96 need=270 adv=50 acc=50 ret=0", 0},
        {1, true, "G1=300 G2=100 C1Z1=100 need=0 adv=50 acc=50 ret=15", 0},
        {1, false, "G1=300 G2=100 C1Z1=100 need=0 adv=50 acc=50 ret=0", 0},
        {2, true, "G1=290 G2=95 C1Z1=96 need=270 adv=0 acc=0 ret=0", -50},
        {3, true, "G1=300 G2=100 C1Z1=100 need=270 adv=50 acc=-220 ret=15", -270},
    };
    // 50 paid in advance: the prepaid return gives it back
    approvedMoney(customerReceiptKind(), 2, 50, QStringLiteral("AC1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 %2").arg(c.mode).arg(c.fromOrder).toStdString());
        const QString before = state();
        const QString no = saveReturn(c.mode, c.fromOrder, c.mode == 2 ? 50 : 0);
        Document d(session(), salesReturnKind());
        d.load(no);
        d.approve();
        EXPECT_EQ(state(), QString::fromUtf8(c.after));
        EXPECT_EQ(stockTotals(), cellTotals());
        const QString in = text(QStringLiteral("SELECT CKXSCheckOrderNo FROM XSReOrder WHERE OrderNo=?"), Params{no});
        const QString receipt = text(QStringLiteral("SELECT XSReceiveOrderNo FROM XSReOrder WHERE OrderNo=?"), Params{no});
        EXPECT_EQ(in.isEmpty(), c.mode != 1 && c.mode != 3);
        EXPECT_EQ(receipt.isEmpty(), c.receipt == 0);
        const QString how = c.mode == 1 ? QStringLiteral("清货") : c.mode == 2 ? QStringLiteral("预收") : QStringLiteral("货款结清");
        if (!in.isEmpty()) {
            EXPECT_EQ(text(QStringLiteral("SELECT InOutTypeNo || '/' || CollateType || '/' || Memo FROM CKXSCheck WHERE OrderNo=?"), Params{in}),
                      QStringLiteral("2/%1/由销售退回单《").arg(c.mode == 3 ? 1 : 0) + no + QStringLiteral("》的<") + how + QStringLiteral(">方式生成"));
            // lines at the goods' cost: 10 x 10 + 5 x 20
            EXPECT_EQ(num(QStringLiteral("SELECT CKAmount FROM CKXSCheck WHERE OrderNo=?"), Params{in}), 200);
            EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKXSCheckDetailCS WHERE OrderNo=?"), Params{in}), 2);
            // settled as its receipt's line collates it (negative, money going back to the
            // client), so the arrears report finds nothing owed on it; unsettled it is owed 270
            EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM CKXSCheck WHERE OrderNo=?"), Params{in}), c.mode == 3 ? -270 : 0);
            EXPECT_EQ(arrears(salesReturnKind(), in), c.mode == 3 ? 0 : -270);
            // taken back at once: no longer open for a return-in
            EXPECT_EQ(num(QStringLiteral("SELECT SUM(InStoreQty) FROM XSReOrderDetail WHERE OrderNo=?"), Params{no}), 15);
        }
        if (!receipt.isEmpty()) {
            EXPECT_EQ(text(QStringLiteral("SELECT PayType || '/' || CheckFlag || '/' || Memo FROM XSReceive WHERE OrderNo=?"), Params{receipt}),
                      QStringLiteral("%1/1/由销售退回单《").arg(c.mode == 2 ? 2 : 1) + no + QStringLiteral("》的<") + how + QStringLiteral(">方式生成"));
            EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM XSReceive WHERE OrderNo=?"), Params{receipt}), c.receipt);
            EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM XSReceiveDetail WHERE OrderNo=? AND PayOrderNo=? AND NowCollated=-270"),
                          Params{receipt, in}),
                      c.mode == 3 ? 1 : 0);
            if (c.mode == 3)
                EXPECT_EQ(text(QStringLiteral("SELECT XSReceiveOrderNo FROM CKXSCheck WHERE OrderNo=?"), Params{in}), receipt);
        }

        d.unapprove();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKXSCheck WHERE BillOrderNo=?"), Params{no}), 0);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM XSReceive WHERE BillOrderNo=?"), Params{no}), 0);
        EXPECT_EQ(num(QStringLiteral("SELECT COALESCE(SUM(InStoreQty),0) FROM XSReOrderDetail WHERE OrderNo=?"), Params{no}), 0);
        EXPECT_EQ(text(QStringLiteral("SELECT COALESCE(CKXSCheckOrderNo,'') || COALESCE(XSReceiveOrderNo,'') FROM XSReOrder WHERE OrderNo=?"), Params{no}),
                  QString());

        d.load(no);
        d.approve();
        const QString red = d.redReverse();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(stockTotals(), cellTotals());
        EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM XSReOrder WHERE OrderNo=?"), Params{red}), -270);
        EXPECT_EQ(text(QStringLiteral("SELECT RedFlag || '/' || Memo FROM XSReOrder WHERE OrderNo=?"), Params{red}),
                  QStringLiteral("1/冲红单据[") + no + QLatin1Char(']'));
        EXPECT_EQ(num(QStringLiteral("SELECT SUM(Quantity) FROM XSReOrderDetailCS WHERE OrderNo=?"), Params{red}), -10);
        if (!in.isEmpty()) {
            EXPECT_EQ(text(QStringLiteral("SELECT Memo FROM CKXSCheck WHERE BillOrderNo=?"), Params{red}),
                      QStringLiteral("由冲红销售退回单《") + red + QStringLiteral("》的<") + how + QStringLiteral(">方式生成"));
            EXPECT_EQ(text(QStringLiteral("SELECT HasRed FROM CKXSCheck WHERE BillOrderNo=?"), Params{no}), QStringLiteral("1"));
        }
        if (!receipt.isEmpty())
            EXPECT_EQ(text(QStringLiteral("SELECT HasRed FROM XSReceive WHERE BillOrderNo=?"), Params{no}), QStringLiteral("1"));
        if (HasFailure())
            return;
    }
}

// A return-in reversed on its own is not reversed again with the return: no second red return-in,
// the goods stay where that reversal put them, and the order's returned quantities, which that
// reversal took down, are not taken down twice.
TEST_P(SalesReturnTest, RedAfterItsReturnInWasReversedOnItsOwn)
{
    const QString no = saveReturn(1, true);
    Document d(session(), salesReturnKind());
    d.load(no);
    d.approve();
    Document in(session(), salesDeliveryKind());
    in.load(text(QStringLiteral("SELECT CKXSCheckOrderNo FROM XSReOrder WHERE OrderNo=?"), Params{no}));
    in.redReverse();
    d.load(no);
    const QString red = d.redReverse();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM CKXSCheck WHERE BillOrderNo=?"), Params{red}), 0);
    // as delivered by the order: the client owes it again
    EXPECT_EQ(stock(QStringLiteral("G1")), 290);
    EXPECT_EQ(partner(salesReturnKind(), QStringLiteral("NeedRecive")), 270);
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(ReturnQty) FROM XSOrderDetail WHERE OrderNo=?"), Params{order}), 0);
}

// An unsettled return that a return-in took back stays approved; the checks of a save name the
// field with the sales texts.
TEST_P(SalesReturnTest, Refusals)
{
    const QString no = saveReturn(0, true);
    Document d(session(), salesReturnKind());
    d.load(no);
    d.approve();
    Document in(session(), salesDeliveryKind());
    in.load(takeOver(salesDeliveryKind(), no, 2));
    in.approve();
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { d.unapprove(); }).text(), QStringLiteral("该单已出库，不能反审核！"));
    EXPECT_EQ(snapshot(), before);

    expectSaveRefusals(salesReturnKind(), {{"ClientNo", QString(), "客户不能为空！ "},
                                           {"SettleTypeFlag", 3, "货款结清或预收时,请选择结算帐户！ "}},
                       QStringLiteral("单据明细不能为空！ "));
}

TAVRO_INSTANTIATE_ENGINES(SalesReturnTest);
