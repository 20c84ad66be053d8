#include "documentfixture.h"

#include "tavro/documents/purchasing.h"
#include "tavro/documents/retailkinds.h"

#include <cmath>

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;

namespace {

class PromotionTest : public DocumentTest {
protected:
    // A scheme of kind with the goods G1 (promotion price 40, limit 10; taken from the goods at
    // 50 and 3) and a blank grid row.
    Document scheme(int kind, double cxQty = 100, double giftQty = 20)
    {
        Document d(session(), promotionKind());
        d.newDocument();
        Dataset &h = d.header();
        h.setValue(QStringLiteral("Memo"), QStringLiteral("双十二"));
        h.setValue(QStringLiteral("BeginDate"), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        h.setValue(QStringLiteral("EndDate"), QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
        h.setValue(QStringLiteral("CXFlag"), kind);
        h.setValue(QStringLiteral("CXQty"), cxQty);
        h.setValue(QStringLiteral("GiftQty"), giftQty);
        h.post();
        Dataset &l = d.lines();
        for (int serial : {1, 2}) {
            l.append();
            l.setValue(QStringLiteral("SerialNo"), serial);
            if (serial == 1) {
                l.setValue(QStringLiteral("GoodsNo"), QStringLiteral("G1"));
                l.setValue(QStringLiteral("GoodsCode"), QStringLiteral("A001"));
                l.setValue(QStringLiteral("SalesPrice"), 40);
                l.setValue(QStringLiteral("SalesQty"), 10);
                l.setValue(QStringLiteral("OldSalesPrice"), 50);
                l.setValue(QStringLiteral("OldSalesQty"), 3);
            }
            l.post();
        }
        return d;
    }
    QVariant goods(const char *column) { return conn->scalar(QStringLiteral("SELECT %1 FROM JBGoods WHERE GoodsNo='G1'").arg(QLatin1String(column))); }
};

} // namespace

// The checks in order; the threshold kinds read their parameters as whole numbers.
TEST_P(PromotionTest, SaveRefusesWhatTheTillsCannotApply)
{
    struct Case {
        int kind;
        double cx, gift;
        const char *blank;
        const char *message;
    };
    const Case cases[] = {
        {1, 0, 0, "BeginDate", "开始日期不能为空！"}, {1, 0, 0, "EndDate", "结束日期不能为空！"},
        {0, 0, 0, "", "促销方式不能空！"},             {3, 0.5, 1, "", "买赠促销时，买赠方式不能空！"},
        {10, 100, 0, "", "买赠促销时，买赠方式不能空！"}, {9, 0, 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Document d = scheme(c.kind, c.cx, c.gift);
        if (*c.blank) {
            d.header().edit();
            d.header().setValue(QLatin1String(c.blank), QVariant());
            d.header().post();
        }
        if (!*c.message) {
            EXPECT_NO_THROW(d.save());
            continue;
        }
        try {
            d.save();
            ADD_FAILURE() << "saved";
        } catch (const InvalidDocument &e) {
            EXPECT_EQ(e.invalid().message, QString::fromUtf8(c.message));
        }
    }
}

// The price kinds (6 timed, 7 limited, 8 both) sell at the line's promotion price: a goods line
// without one, or at 0, is refused at save; the other kinds need none.
TEST_P(PromotionTest, APriceKindIsRefusedAGoodsLineWithoutItsPrice)
{
    const QString refused = QStringLiteral("商品“A001”没有促销价，请输入促销价！");
    const struct {
        int kind;
        QVariant price;
        bool saved;
    } cases[] = {
        {6, QVariant(), false}, {7, QVariant(), false}, {7, 0.0, false}, {8, -1.0, false},
        {7, 0.5, true},         {6, 40.0, true},       {1, QVariant(), true}, {9, 0.0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " price " << c.price.toString().toStdString());
        Document d = scheme(c.kind);
        d.lines().moveTo(0);
        d.lines().edit();
        d.lines().setValue(QStringLiteral("SalesPrice"), c.price);
        d.lines().post();
        try {
            d.save();
            EXPECT_TRUE(c.saved);
        } catch (const InvalidDocument &e) {
            EXPECT_FALSE(c.saved);
            EXPECT_EQ(e.invalid().message, refused);
            EXPECT_EQ(e.invalid().field, QStringLiteral("SalesPrice"));
        }
    }
}

// A stored scheme with a line unpriced (written before prices were required, or by an import) is
// refused at approval with the same message and changes neither the goods nor the scheme.
TEST_P(PromotionTest, ApprovalRefusesAStoredSchemeWithALineUnpriced)
{
    conn->exec(QStringLiteral("UPDATE JBGoods SET SalesPrice=50, SalesQty=3 WHERE GoodsNo='G1'"));
    const QVariant type = goods("SalesType");
    Document limited = scheme(7);
    limited.save();
    conn->exec(QStringLiteral("UPDATE QTCXOrderDetail SET SalesPrice=NULL WHERE OrderNo=?"), Params{limited.number()});
    Document stored(session(), promotionKind());
    stored.load(limited.number());
    try {
        stored.approve();
        ADD_FAILURE() << "approved";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("单据审核失败！失败原因：商品“A001”没有促销价，请输入促销价！"));
    }
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COALESCE(CheckFlag,0) FROM QTCXOrder WHERE OrderNo=?"), Params{limited.number()}).toInt(), 0);
    EXPECT_DOUBLE_EQ(goods("SalesPrice").toDouble(), 50);
    EXPECT_DOUBLE_EQ(goods("SalesQty").toDouble(), 3);
    EXPECT_EQ(goods("SalesType"), type);
}

// Kind 7 writes its limit without period into the goods and un-approval restores the goods'
// own values; approving two spend-and-get schemes makes the gift goods once; an approved scheme
// cannot be changed or deleted.
TEST_P(PromotionTest, ApprovalWritesTheGoodsAndMakesTheGiftGoodsOnce)
{
    conn->exec(QStringLiteral("UPDATE JBGoods SET SalesPrice=50, SalesQty=3, FinishSaleQty=2 WHERE GoodsNo='G1'"));
    Document limited = scheme(7);
    limited.save();
    limited.approve();
    EXPECT_EQ(goods("SalesType").toInt(), 2);
    EXPECT_DOUBLE_EQ(goods("SalesQty").toDouble(), 10);
    EXPECT_DOUBLE_EQ(goods("SalesPrice").toDouble(), 40);
    EXPECT_TRUE(goods("SBeginDate").isNull());
    EXPECT_DOUBLE_EQ(goods("FinishSaleQty").toDouble(), 0);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT CheckFlag FROM QTCXOrder WHERE OrderNo=?"), Params{limited.number()}).toInt(), 1);
    EXPECT_THROW(limited.remove(), DbError);
    limited.unapprove();
    EXPECT_DOUBLE_EQ(goods("SalesPrice").toDouble(), 50);
    EXPECT_DOUBLE_EQ(goods("SalesQty").toDouble(), 3);
    EXPECT_TRUE(goods("SalesType").isNull());

    for (int i = 0; i < 2; ++i) {
        Document rebate = scheme(4);
        rebate.save();
        rebate.approve();
    }
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBGoods WHERE GoodsCode='ZS001'")).toInt(), 1);
    EXPECT_DOUBLE_EQ(goods("SalesPrice").toDouble(), 50);  // kind 4 leaves the goods alone
}

// Saving, approving and un-approving a scheme with a failure at each statement in turn leaves the
// whole database as it was.
TEST_P(PromotionTest, EveryActionLeavesNothingBehindOnFailure)
{
    failAtEveryStatement([&] { scheme(7).save(); }, {QStringLiteral("JBBill")});
    Document d(session(), promotionKind());
    failEveryAction(d, text(QStringLiteral("SELECT MAX(OrderNo) FROM QTCXOrder")));
}

TAVRO_INSTANTIATE_ENGINES(PromotionTest);

namespace {

class CostAdjustmentTest : public DocumentTest {
protected:
    // A saved adjustment of goods to newCost, its line as the window fills it when the goods are
    // entered: the cost before (原成本) the goods' cost now, the quantity its stock over all stores.
    Document enteredAdjustment(const QString &goods, double newCost)
    {
        const double was = num(QStringLiteral("SELECT COALESCE(CostPrice,0) FROM JBGoods WHERE GoodsNo=?"), Params{goods});
        const double quantity = num(QStringLiteral("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore WHERE GoodsNo=?"), Params{goods});
        Document d(session(), costAdjustmentKind());
        d.newDocument();
        d.header().post();
        d.lines().append();
        for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"SerialNo", 1}, {"GoodsNo", goods}, {"CKOPrice", was}, {"CkNPrice", newCost}, {"Price", newCost - was},
                 {"Quantity", quantity}, {"Amount", (newCost - was) * quantity}})
            d.lines().setValue(QLatin1String(f), v);
        d.lines().post();
        d.save();
        return d;
    }
    // A saved purchase receipt of G2.
    Document savedReceipt(double quantity, double price)
    {
        Document d(session(), warehousePurchaseKind());
        fill(d, 0, {{QStringLiteral("G2"), quantity, price, {}}});
        d.save();
        return d;
    }
    double cost(const char *goods) { return num(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo=?"), Params{QLatin1String(goods)}); }
    double value(const char *goods) { return num(QStringLiteral("SELECT SUM(Amount) FROM CKCurrStore WHERE GoodsNo=?"), Params{QLatin1String(goods)}); }
};

} // namespace

// Approval gives the goods its new cost on every stock row and re-costs every sales line;
// un-approval puts the old cost back; goods whose stock rows disagree do not stop it.
TEST_P(CostAdjustmentTest, ApprovalRecostsStockGoodsAndSales)
{
    booksNeedNotBalance("the case writes stock rows of its own whose costs disagree");
    conn->execBatch(QStringLiteral(
        "INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity, CostPrice, Amount) VALUES ('G1','S1',4,10,40), ('G1','S2',6,10,60), ('G2','S1',1,20,20), "
        "('G2','S2',1,21,21);"
        "INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) VALUES ('T1',1,'G1',2,10,20);"
        "INSERT INTO CKXSCheck (OrderNo, CKAmount) VALUES ('D1',0);"
        "INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) VALUES ('D1',1,'G1',3,10,30), ('D1',2,'G2',1,20,20)"));
    Document d(session(), costAdjustmentKind());
    d.newDocument();
    d.header().post();
    d.lines().append();
    for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
             {"SerialNo", 1}, {"GoodsNo", QStringLiteral("G1")}, {"CKOPrice", 10}, {"CkNPrice", 12}, {"Price", 2}, {"Quantity", 10}, {"Amount", 20}})
        d.lines().setValue(QLatin1String(f), v);
    d.lines().post();
    d.save();
    EXPECT_DOUBLE_EQ(conn->scalar(QStringLiteral("SELECT Amount FROM CKAdjustPc WHERE OrderNo=?"), Params{d.number()}).toDouble(), 20);
    const auto v = [&](const char *sql) { return conn->scalar(QString::fromLatin1(sql)).toDouble(); };
    d.approve();
    EXPECT_DOUBLE_EQ(v("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G1'"), 12);
    EXPECT_DOUBLE_EQ(v("SELECT Amount FROM CKCurrStore WHERE GoodsNo='G1' AND StoreNo='S2'"), 72);
    EXPECT_DOUBLE_EQ(v("SELECT CKAmount FROM QTSaleOrderDetail WHERE OrderNo='T1'"), 24);
    EXPECT_DOUBLE_EQ(v("SELECT CKAmount FROM CKXSCheck WHERE OrderNo='D1'"), 36 + 20);
    EXPECT_DOUBLE_EQ(v("SELECT CostPrice FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='S2'"), 21);
    d.unapprove();
    EXPECT_DOUBLE_EQ(v("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G1'"), 10);
    EXPECT_DOUBLE_EQ(v("SELECT CKAmount FROM CKXSCheckDetail WHERE OrderNo='D1' AND SerialNo=1"), 30);
    EXPECT_THROW(d.redReverse(), DbError);
}

// Saving, approving and un-approving a cost adjustment with a failure at each statement in turn
// leaves the whole database as it was.
TEST_P(CostAdjustmentTest, EveryActionLeavesNothingBehindOnFailure)
{
    openingStock({{QStringLiteral("G1"), 4, 0, {{QStringLiteral("C1/Z1"), 4}}}});
    conn->execBatch(QStringLiteral("INSERT INTO CKXSCheck (OrderNo, CKAmount) VALUES ('D1',30);"
                                   "INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) VALUES ('D1',1,'G1',3,10,30)"));
    failAtEveryStatement(
        [&] {
            Document d(session(), costAdjustmentKind());
            d.newDocument();
            d.header().post();
            d.lines().append();
            for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"SerialNo", 1}, {"GoodsNo", QStringLiteral("G1")}, {"CKOPrice", 10}, {"CkNPrice", 12}, {"Quantity", 4}})
                d.lines().setValue(QLatin1String(f), v);
            d.lines().post();
            d.save();
        },
        {QStringLiteral("JBBill")});
    Document d(session(), costAdjustmentKind());
    failEveryAction(d, text(QStringLiteral("SELECT MAX(OrderNo) FROM CKAdjustPc")));
}

// A receipt, a cost adjustment and a delivery of goods at 20, un-approved in the reverse order of
// their approvals, bring its cost back to 20; un-approved in another order, each meets a cost
// another has changed since and the goods end elsewhere (docs/development.md says so).
TEST_P(CostAdjustmentTest, UnapprovingInTheReverseOrderOfApprovalRestoresTheCost)
{
    openingStock({{QStringLiteral("G2"), 10, 0, {}}});
    // Entered at the cost of then (20), before the receipt moved it.
    Document adjustment = enteredAdjustment(QStringLiteral("G2"), 15);
    Document receipt = savedReceipt(10, 30);
    Document delivery(session(), salesDeliveryKind());
    fill(delivery, 0, {{QStringLiteral("G2"), 5, 40, {}}});
    delivery.save();
    Document *docs[] = {&receipt, &adjustment, &delivery};
    const struct {
        const char *name;
        int order[3];  // 0 the receipt, 1 the adjustment, 2 the delivery
        bool restored;
    } cases[] = {{"delivery, adjustment, receipt", {2, 1, 0}, true}, {"receipt, adjustment, delivery", {0, 1, 2}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_DOUBLE_EQ(cost("G2"), 20);
        receipt.approve();
        EXPECT_DOUBLE_EQ(cost("G2"), 25);
        adjustment.approve();
        EXPECT_DOUBLE_EQ(cost("G2"), 15);
        delivery.approve();
        EXPECT_DOUBLE_EQ(cost("G2"), 15);
        for (const int i : c.order)
            docs[i]->unapprove();
        EXPECT_EQ(std::abs(cost("G2") - 20) < 0.005, c.restored) << cost("G2");
        if (!c.restored)
            break;
    }
}

// An adjustment entered while the goods cost 20 (its 原成本) and approved after a receipt moved the
// cost to 25 keeps the 25 it found and puts it back when un-approved; the receipt's un-approval
// then meets the cost it left and brings the goods back to 100 at 20. The line keeps the cost
// it was entered at.
TEST_P(CostAdjustmentTest, UnapprovalPutsBackTheCostItsApprovalFound)
{
    openingStock({{QStringLiteral("G2"), 100, 0, {}}});
    Document adjustment = enteredAdjustment(QStringLiteral("G2"), 28);
    Document receipt = savedReceipt(100, 30);
    const struct {
        const char *step;
        Document *d = nullptr;
        bool approve;
        double cost, value;
    } steps[] = {
        {"the receipt approved", &receipt, true, 25, 5000},
        {"the adjustment approved", &adjustment, true, 28, 5600},
        {"the adjustment un-approved", &adjustment, false, 25, 5000},
        {"the receipt un-approved", &receipt, false, 20, 2000},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.approve ? s.d->approve() : s.d->unapprove();
        EXPECT_DOUBLE_EQ(cost("G2"), s.cost);
        EXPECT_DOUBLE_EQ(value("G2"), s.value);
    }
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT CKOPrice FROM CKAdjustPcDetail WHERE OrderNo=?"), Params{adjustment.number()}), 20);
}

// Stock sold out and restocked, or restocked and returned whole: un-approved in the reverse order
// of their approvals, the documents bring the goods back to 100 at 20 (value 2000), whichever of
// them moved the cost on the way through zero, a receipt a purchase order generated among them.
TEST_P(CostAdjustmentTest, UnapprovingInTheReverseOrderRestoresTheCostThroughZero)
{
    openingStock({{QStringLiteral("G2"), 100, 0, {}}});
    enum Step { Deliver, Receive, ReturnOut, PurchaseReturn, Opening, OrderCleared, OrderSettled };
    struct Move {
        Step step;
        double quantity, price;
    };
    const struct {
        const char *name;
        QList<Move> moves;
    } cases[] = {
        {"all delivered, 10 received at 30", {{Deliver, 100, 40}, {Receive, 10, 30}}},
        {"50 received at 26, all returned out", {{Receive, 50, 26}, {ReturnOut, 150, 26}}},
        {"50 received at 26, all returned by a purchase return", {{Receive, 50, 26}, {PurchaseReturn, 150, 26}}},
        {"all delivered, 10 opened at 30", {{Deliver, 100, 40}, {Opening, 10, 30}}},
        {"all delivered, restocked, sold out, restocked", {{Deliver, 100, 40}, {Receive, 10, 30}, {Deliver, 10, 40}, {Receive, 5, 50}}},
        {"received at 26, half delivered, all returned out, 10 received at 30",
         {{Receive, 50, 26}, {Deliver, 75, 40}, {ReturnOut, 75, 26}, {Receive, 10, 30}}},
        {"all delivered, 10 received by a 清货 order at 30", {{Deliver, 100, 40}, {OrderCleared, 10, 30}}},
        {"all delivered, 10 received by a 货款结清 order at 30, sold out, 5 received at 50",
         {{Deliver, 100, 40}, {OrderSettled, 10, 30}, {Deliver, 10, 40}, {Receive, 5, 50}}},
        {"50 received by a 清货 order at 26, all returned out", {{OrderCleared, 50, 26}, {ReturnOut, 150, 26}}},
    };
    const auto kindOf = [](Step step) -> const DocumentKind & {
        switch (step) {
        case Deliver: return salesDeliveryKind();
        case PurchaseReturn: return purchaseReturnKind();
        case Opening: return openingStockKind();
        case OrderCleared:
        case OrderSettled: return purchaseOrderKind();
        default: return warehousePurchaseKind();
        }
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList approved;
        for (const Move &m : c.moves) {
            Document d(session(), kindOf(m.step));
            if (m.step == Opening) {
                // Opening stock at its own cost price.
                d.newDocument();
                d.header().setValue(QStringLiteral("StoreNo"), QStringLiteral("S1"));
                d.header().post();
                d.lines().append();
                for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                         {"SerialNo", 1}, {"GoodsNo", QStringLiteral("G2")}, {"Quantity", m.quantity}, {"CKPrice", m.price}, {"CKAmount", m.quantity * m.price}})
                    d.lines().setValue(QLatin1String(f), v);
                d.lines().post();
            } else {
                // A purchase return 清货 takes its goods out by the return-out it generates, a
                // purchase order 清货 or 货款结清 brings them in by the receipt it generates.
                const int mode = m.step == PurchaseReturn || m.step == OrderCleared ? 1 : m.step == OrderSettled ? 3 : 0;
                fill(d, mode, {{QStringLiteral("G2"), m.quantity, m.price, {}}});
                if (m.step == ReturnOut)
                    d.header().setValue(0, QStringLiteral("InOutTypeNo"), 2);
            }
            d.save();
            d.approve();
            approved.prepend(d.number());
        }
        for (int i = 0; i < approved.size(); ++i) {
            Document d(session(), kindOf(c.moves.at(c.moves.size() - 1 - i).step));
            d.load(approved.at(i));
            d.unapprove();
        }
        EXPECT_DOUBLE_EQ(stock(QStringLiteral("G2")), 100);
        EXPECT_DOUBLE_EQ(cost("G2"), 20);
        EXPECT_DOUBLE_EQ(value("G2"), 2000);
    }
}

TAVRO_INSTANTIATE_ENGINES(CostAdjustmentTest);
