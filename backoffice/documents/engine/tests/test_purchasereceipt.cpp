#include "documentfixture.h"

#include "tavro/documents/purchasing.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

class PurchaseReceiptTest : public DocumentTest {
protected:
    Document open(const QString &no)
    {
        Document d(session(), warehousePurchaseKind());
        d.load(no);
        return d;
    }
    // A receipt (type 1) or return-out (2) of kLines; collated with patch paid, adjust written off
    // and the order's prepayment pre carried.
    QString saveReceipt(int type, bool collate = false, double patch = 0, double adjust = 0, double pre = 0)
    {
        Document d(session(), warehousePurchaseKind());
        fill(d, 0, kLines);
        Dataset &h = d.header();
        h.setValue(QStringLiteral("InOutTypeNo"), type);
        h.setValue(QStringLiteral("CollateType"), collate ? 1 : 0);
        h.setValue(QStringLiteral("PatchAmount"), patch);
        h.setValue(QStringLiteral("ThisAdjAmount"), adjust);
        h.setValue(QStringLiteral("OrderPreAmt"), pre);
        h.setValue(QStringLiteral("ThisPayAmount"), patch + adjust + pre);
        h.post();
        d.save();
        return d.number();
    }
    QString field(const QString &table, const QString &column, const QString &no)
    {
        return text(QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=?").arg(column, table), Params{no});
    }
    double amount(const QString &table, const QString &column, const QString &no)
    {
        return num(QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=?").arg(column, table), Params{no});
    }
    // Balances and stock as one comparable text.
    QString state()
    {
        return QStringLiteral("G1=%1 G2=%2 cell=%3 cells=%4 need=%5 adv=%6 acc=%7")
            .arg(stock(QStringLiteral("G1")))
            .arg(stock(QStringLiteral("G2")))
            .arg(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z2")))
            .arg(cellTotals())
            .arg(supplier(QStringLiteral("NeedPay")))
            .arg(supplier(QStringLiteral("AdvanceAmount")))
            .arg(account());
    }
};

} // namespace

// Receipt and return-out, with and without "结款", partly paid and written off, or settled with the
// order's prepayment it carries: what approval posts, and that un-approval and red reversal each
// bring stock (goods and cells alike), payable, advance, account and the document's settlement back.
TEST_P(PurchaseReceiptTest, ApprovalUnapprovalAndRedByTypeAndSettlement)
{
    struct Case {
        int type;
        bool collate;
        double patch, pre;
        double g1, cell, need, adv, acc, pay, adjust;
    };
    // kLines: G1 10 (C1/Z1 4, C1/Z2 6), G2 5, amount 270; settled: patch paid, 10 written off;
    // the supplier holds an advance of 60.
    const QList<Case> cases = {
        {1, false, 0, 0, 310, 106, 270, 60, 0, 0, 0},
        {1, true, 200, 0, 310, 106, 60, 60, -200, 200, 10},
        {1, true, 200, 60, 310, 106, 0, 0, -200, 260, 10},
        {2, false, 0, 0, 290, 94, -270, 60, 0, 0, 0},
        {2, true, 200, 0, 290, 94, -60, 60, 200, -200, -10},
    };
    stockUp();
    approvedMoney(supplierPaymentKind(), 2, 60, QStringLiteral("AC2"));
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 collate %2 pre %3").arg(c.type).arg(c.collate).arg(c.pre).toStdString());
        const QString before = state();
        const QString no = saveReceipt(c.type, c.collate, c.patch, c.collate ? 10 : 0, c.pre);
        Document d = open(no);
        d.approve();
        EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("CheckFlag"), no), QStringLiteral("1"));
        EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("CheckMan"), no), QStringLiteral("张三"));
        EXPECT_EQ(stock(QStringLiteral("G1")), c.g1);
        EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z2")), c.cell);
        EXPECT_EQ(stockTotals(), QStringLiteral("S1:") + QString::number(c.g1));
        EXPECT_EQ(cellTotals(), QStringLiteral("S1:") + QString::number(c.g1));
        EXPECT_EQ(supplier(QStringLiteral("NeedPay")), c.need);
        EXPECT_EQ(supplier(QStringLiteral("AdvanceAmount")), c.adv);
        EXPECT_EQ(account(), c.acc);
        EXPECT_EQ(amount(QStringLiteral("CKJHCheck"), QStringLiteral("PayAmount"), no), c.pay);
        EXPECT_EQ(amount(QStringLiteral("CKJHCheck"), QStringLiteral("AdjustAmount"), no), c.adjust);
        const QString pay = field(QStringLiteral("CKJHCheck"), QStringLiteral("JHPayOrderNO"), no);
        EXPECT_EQ(pay.isEmpty(), !c.collate);
        if (c.collate) {
            EXPECT_EQ(field(QStringLiteral("JHPay"), QStringLiteral("BillOrderNo"), pay), no);
            EXPECT_EQ(field(QStringLiteral("JHPay"), QStringLiteral("Memo"), pay),
                      QStringLiteral("由进货入库单《") + no + (c.type == 1 ? QStringLiteral("》进货收货的<结款>方式生成") : QStringLiteral("》进货退回的<结款>方式生成")));
            EXPECT_EQ(amount(QStringLiteral("JHPay"), QStringLiteral("Amount"), pay), c.pay + c.adjust);
            EXPECT_EQ(amount(QStringLiteral("JHPay"), QStringLiteral("AdjustAmount"), pay), c.adjust);
        }

        d.unapprove();
        EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("CheckFlag"), no), QStringLiteral("0"));
        EXPECT_EQ(state(), before);
        EXPECT_EQ(amount(QStringLiteral("CKJHCheck"), QStringLiteral("PayAmount"), no), 0);
        EXPECT_EQ(amount(QStringLiteral("CKJHCheck"), QStringLiteral("AdjustAmount"), no), 0);
        EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("JHPayOrderNO"), no), QString());
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JHPay WHERE BillOrderNo=?"), Params{no}), 0);

        d.load(no);
        d.approve();
        const QString pay2 = field(QStringLiteral("CKJHCheck"), QStringLiteral("JHPayOrderNO"), no);
        const QString red = d.redReverse();
        EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("HasRed"), no), QStringLiteral("1"));
        EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("RedFlag"), red), QStringLiteral("1"));
        EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("Memo"), red), QStringLiteral("冲红单据[") + no + QLatin1Char(']'));
        EXPECT_EQ(amount(QStringLiteral("CKJHCheck"), QStringLiteral("Amount"), red), -270);
        EXPECT_EQ(state(), before);
        if (c.collate) {
            const QString redPay = text(QStringLiteral("SELECT OrderNo FROM JHPay WHERE BillOrderNo=?"), Params{red});
            EXPECT_EQ(amount(QStringLiteral("JHPay"), QStringLiteral("Amount"), redPay), -c.pay - c.adjust);
            EXPECT_EQ(field(QStringLiteral("JHPay"), QStringLiteral("HasRed"), pay2), QStringLiteral("1"));
        }
        // neither the copy nor the reversed document goes further
        EXPECT_EQ(thrownBy([&] { d.redReverse(); }).text(), QStringLiteral("该单已冲红，不能再次冲红。"));
        if (HasFailure())
            return;
    }
}

// Take-over from a partly received order: only the open remainder per line and per cell, the
// prepayment with the first receipt only, the order finished by the second.
TEST_P(PurchaseReceiptTest, TakeOverProposesTheOpenRemainderAndThePrepaymentOnce)
{
    const QString order = saveOrder(2, kLines, 100);
    Document o(session(), purchaseOrderKind());
    o.load(order);
    o.approve();

    Document d(session(), warehousePurchaseKind());
    d.newDocument();
    ASSERT_TRUE(FillFromSourceOrder(d, order));
    EXPECT_EQ(d.header().value(0, QStringLiteral("SupplierNo")).toString(), QStringLiteral("SP1"));
    EXPECT_EQ(d.header().value(0, QStringLiteral("BillOrderNo")).toString(), order);
    EXPECT_EQ(d.header().value(0, QStringLiteral("OrderPreAmt")).toDouble(), 100);
    EXPECT_EQ(d.header().value(0, QStringLiteral("Memo")).toString(), QStringLiteral("由进货订单《") + order + QStringLiteral("》生成"));
    ASSERT_EQ(d.lines().rowCount(), 2);
    EXPECT_EQ(d.lines().value(0, QStringLiteral("Quantity")).toDouble(), 10);
    EXPECT_EQ(d.lines().value(0, QStringLiteral("CKPrice")).toDouble(), 12);
    EXPECT_EQ(d.lines().value(0, QStringLiteral("Amount")).toDouble(), 120);
    EXPECT_EQ(d.lines().value(1, QStringLiteral("OrderSerialNo")).toInt(), 2);
    ASSERT_EQ(d.colorSize().rowCount(), 2);
    // receive 4 of C1/Z1 and 2 of C1/Z2, and all of G2
    d.colorSize().setValue(1, QStringLiteral("Quantity"), 2);
    d.lines().setValue(0, QStringLiteral("Quantity"), 6);
    d.header().setValue(0, QStringLiteral("InOutTypeNo"), 1);
    d.header().setValue(0, QStringLiteral("StoreNo"), QStringLiteral("S1"));
    d.save();
    const QString first = d.number();
    d.approve();
    EXPECT_EQ(num(QStringLiteral("SELECT InStoreQty FROM JHOrderDetailCS WHERE OrderNo=? AND ColorNo='C1' AND SizeNo='Z2'"), Params{order}), 2);
    EXPECT_EQ(field(QStringLiteral("JHOrder"), QStringLiteral("FinishFlag"), order), QStringLiteral("0"));

    Document second(session(), warehousePurchaseKind());
    second.newDocument();
    ASSERT_TRUE(FillFromSourceOrder(second, order));
    // The first receipt, not settled at approval, did not keep the prepayment: it is still free.
    EXPECT_EQ(num(QStringLiteral("SELECT OrderPreAmt FROM CKJHCheck WHERE OrderNo=?"), Params{first}), 0);
    EXPECT_EQ(second.header().value(0, QStringLiteral("OrderPreAmt")).toDouble(), 100);
    ASSERT_EQ(second.lines().rowCount(), 1);
    EXPECT_EQ(second.lines().value(0, QStringLiteral("GoodsNo")).toString(), QStringLiteral("G1"));
    EXPECT_EQ(second.lines().value(0, QStringLiteral("Quantity")).toDouble(), 4);
    ASSERT_EQ(second.colorSize().rowCount(), 1);
    EXPECT_EQ(second.colorSize().value(0, QStringLiteral("SizeNo")).toString(), QStringLiteral("Z2"));
    EXPECT_EQ(second.colorSize().value(0, QStringLiteral("SerialNo")).toInt(), 1);
    second.header().setValue(0, QStringLiteral("InOutTypeNo"), 1);
    second.save();
    // a third receipt of the same order, entered before the second is approved
    Document third(session(), warehousePurchaseKind());
    third.newDocument();
    ASSERT_TRUE(FillFromSourceOrder(third, order));
    third.header().setValue(0, QStringLiteral("InOutTypeNo"), 1);
    third.save();
    second.approve();
    EXPECT_EQ(field(QStringLiteral("JHOrder"), QStringLiteral("FinishFlag"), order), QStringLiteral("1"));
    EXPECT_EQ(thrownBy([&] { third.approve(); }).text(), QStringLiteral("该单引用的进货订单已完成!，不能再入库！"));
    // a finished order is offered no more
    EXPECT_TRUE(SourcePickerCondition(third).contains(QStringLiteral("a.SupplierNo='SP1'")));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JHOrder a WHERE") + SourcePickerCondition(third)), 0);

    // a stopped order refuses its receipts
    const QString other = saveOrder(0, kLines);
    Document o2(session(), purchaseOrderKind());
    o2.load(other);
    o2.approve();
    Document fourth(session(), warehousePurchaseKind());
    fourth.newDocument();
    ASSERT_TRUE(FillFromSourceOrder(fourth, other));
    fourth.header().setValue(0, QStringLiteral("InOutTypeNo"), 1);
    fourth.save();
    conn->exec(QStringLiteral("UPDATE JHOrder SET StopFlag=1 WHERE OrderNo=?"), Params{other});
    EXPECT_EQ(thrownBy([&] { fourth.approve(); }).text(), QStringLiteral("该单引用的进货订单已终止!，不能再入库！"));
    EXPECT_EQ(amount(QStringLiteral("CKJHCheck"), QStringLiteral("CheckFlag"), fourth.number()), 0);

    // only a new document takes a source over; an unknown source changes nothing
    EXPECT_EQ(thrownBy([&] { FillFromSourceOrder(fourth, other); }).text(), QStringLiteral("单据不是新增单据，不能选单号"));
    Document fifth(session(), warehousePurchaseKind());
    fifth.newDocument();
    EXPECT_FALSE(FillFromSourceOrder(fifth, QStringLiteral("NONE")));
    // the first receipt's un-approval gives the order's quantities back
    Document f(session(), warehousePurchaseKind());
    f.load(first);
    f.unapprove();
    EXPECT_EQ(num(QStringLiteral("SELECT SUM(InStoreQty) FROM JHOrderDetail WHERE OrderNo=?"), Params{order}), 4);
}

// Refusals of un-approval and the checks of a save, each with the text the user sees.
TEST_P(PurchaseReceiptTest, RefusalsOfUnapprovalAndSave)
{
    // a return-out beyond the stock is refused when negative stock is not allowed
    const QString out = saveReceipt(2);
    Document r = open(out);
    EXPECT_TRUE(thrownBy([&] { r.approve(); }).text().contains(QStringLiteral("的出库数量可能使库存变为负数！")));
    EXPECT_EQ(amount(QStringLiteral("CKJHCheck"), QStringLiteral("CheckFlag"), out), 0);

    // a payment collating the receipt binds it; its own settlement does not
    const QString collated = saveReceipt(1, true, 270);
    Document c = open(collated);
    c.approve();
    const QString plain = saveReceipt(1);
    Document p = open(plain);
    p.approve();
    const QString pay = approvedMoney(supplierPaymentKind(), 1, 50, QStringLiteral("AC1"), {{plain, 50}});
    EXPECT_EQ(thrownBy([&] { p.unapprove(); }).text(), QStringLiteral("该单已发生付款单《%1》结款，不能反审核，请先反审核或冲红付款单。").arg(pay));
    c.unapprove();
    EXPECT_EQ(field(QStringLiteral("CKJHCheck"), QStringLiteral("CheckFlag"), collated), QStringLiteral("0"));
    EXPECT_EQ(thrownBy([&] { c.unapprove(); }).text(), QStringLiteral("该单未审核，不能反审核。"));

    // a receipt an order's settlement generated goes with the order
    const QString order = saveOrder(1, kLines);
    Document o(session(), purchaseOrderKind());
    o.load(order);
    o.approve();
    Document g = open(field(QStringLiteral("JHOrder"), QStringLiteral("CKJHCheckOrderNO"), order));
    EXPECT_EQ(thrownBy([&] { g.unapprove(); }).text(), QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！"));


    expectSaveRefusals(warehousePurchaseKind(), {{"SupplierNo", QVariant(), "供应商不能为空！ "},
                                                        {"StoreNo", QVariant(), "仓库不能为空！"},
                                                        {"CollateType", 1, "结款时,请选择结算帐户！"}}, QStringLiteral("单据明细不能为空！"));
}

// Settled at approval ("结款"), a receipt never settles more than it owes: paid now with the
// order's prepayment it carries and the write-off beyond its amount is refused, nothing moves.
TEST_P(PurchaseReceiptTest, ASettlementAtApprovalStaysWithinTheAmount)
{
    Document d = open(saveReceipt(1, true, 250, 30));
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { d.approve(); }).text(), QStringLiteral("单据审核失败！失败原因：本单结算金额（280）超过了单据金额（270），不能审核！"));
    EXPECT_EQ(snapshot(), before);
}

// A receipt settled by 结款 with the order's prepayment it carries and the rest typed (33.4 +
// 67.3 of 100.7) is paid whole: its paid amount is what it owes and no payment offers it again.
TEST_P(PurchaseReceiptTest, APrepaymentAndTheTypedRestPayTheReceiptWhole)
{
    const struct {
        double owed, pre, rest;
    } cases[] = {{100.7, 33.4, 67.3}, {0.9, 0.2, 0.7}, {1.8, 0.4, 1.4}};
    // the supplier's advance the prepayments are drawn from
    approvedMoney(supplierPaymentKind(), 2, 60, QStringLiteral("AC2"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.owed);
        Document d(session(), warehousePurchaseKind());
        fill(d, 0, {{QStringLiteral("G2"), 1, c.owed, {}}});
        Dataset &h = d.header();
        h.setValue(QStringLiteral("InOutTypeNo"), 1);
        h.setValue(QStringLiteral("CollateType"), 1);
        h.setValue(QStringLiteral("PatchAmount"), c.rest);
        h.setValue(QStringLiteral("ThisAdjAmount"), 0.0);
        h.setValue(QStringLiteral("OrderPreAmt"), c.pre);
        h.setValue(QStringLiteral("ThisPayAmount"), c.pre + c.rest);
        h.post();
        d.save();
        d.approve();
        EXPECT_EQ(amount(QStringLiteral("CKJHCheck"), QStringLiteral("PayAmount"), d.number()), c.owed);
        const Dataset open = OpenPayables(session(), QStringLiteral("SP1"), {}, {}, d.number());
        EXPECT_EQ(open.rowCount(), 0);
        EXPECT_BOOKS_BALANCE(*conn);
    }
}

// A receipt or delivery is one of its two types or nothing: without a type its save is refused
// naming the type, and one stored without it (another writer) is refused at approval instead of
// being reported approved while it posts nothing.
TEST_P(PurchaseReceiptTest, AWarehouseDocumentWithoutATypeIsRefused)
{
    stockUp();
    const struct {
        const DocumentKind &kind;
        const char *refusal;
    } cases[] = {{warehousePurchaseKind(), "请选择入库类型"}, {salesDeliveryKind(), "请选择出库类型"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind.caption.toStdString());
        Document d(session(), c.kind);
        fill(d, 0, kLines);
        d.header().setValue(0, QStringLiteral("InOutTypeNo"), QVariant());
        try {
            d.save();
            ADD_FAILURE() << "saved without a type";
        } catch (const InvalidDocument &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.refusal));
            EXPECT_EQ(e.invalid().field, QStringLiteral("InOutTypeNo"));
        }
        d.header().setValue(0, QStringLiteral("InOutTypeNo"), 1);
        d.save();
        conn->exec(QStringLiteral("UPDATE %1 SET InOutTypeNo=NULL WHERE OrderNo=?").arg(c.kind.headerTable), Params{d.number()});
        d.load(d.number());
        const test::DatabaseSnapshot before = snapshot();
        EXPECT_EQ(thrownBy([&] { d.approve(); }).text(), QString::fromUtf8(c.refusal));
        EXPECT_EQ(snapshot(), before);
    }
}

TAVRO_INSTANTIATE_ENGINES(PurchaseReceiptTest);

// A receipt settled at approval whose own payment was reversed alone, then un-approved and
// deleted: the payment and its red copy, which net to nothing, name no document that is gone.
TEST_P(PurchaseReceiptTest, ASettledReceiptWhosePaymentWasReversedAloneIsDeleted)
{
    const QString no = saveReceipt(1, true, 100, 10);
    Document d(session(), warehousePurchaseKind());
    d.load(no);
    d.approve();
    Document p(session(), supplierPaymentKind());
    p.load(field(QStringLiteral("CKJHCheck"), QStringLiteral("JHPayOrderNO"), no));
    p.redReverse();
    d.load(no);
    d.unapprove();
    d.load(no);
    d.remove();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JHPayDetail WHERE PayOrderNo=?"), Params{no}), 0);
}
