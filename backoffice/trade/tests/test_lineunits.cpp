// A goods line changed to another unit of its goods, typed into the purchase and sales order,
// receipt and delivery windows opened by menu command as a plain operator, on both engines.
#include "documentwindowfixture.h"

#include "tavro/documentforms/csentry.h"
#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/purchasing.h"
#include "tavro/platform/numbertext.h"
#include "tavro/trade/registerforms.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace tavro;
using documentforms::TfrmRootOrderBill;
using documentforms::TfrmSelectUnit;

namespace {

// The two sides: the window's command and kind, its partner, its goods amount and the goods'
// reference prices of one small and one big unit on that side.
struct OrderWindowSide {
    const char *name;
    const char *command;
    const documents::DocumentKind &(*kind)();
    const char *partnerField, *partner, *amount, *lineTable, *smallRef, *bigRef;
};

const OrderWindowSide kOrderWindowSides[] = {
    {"purchase", "NJHORder", &documents::purchaseOrderKind, "SupplierName", "GYS01", "BuyAmount", "JHOrderDetail", "SUBRefPRice", "BUBRefPRice"},
    {"sale", "NXSOrder", &documents::salesOrderKind, "ClientName", "KH01", "SaleAmount", "XSOrderDetail", "SUSRefPrice", "BUSRefPrice"},
};

// What the books hold of G2 in CK01: the goods' stock and its generic cell.
struct HeldStock {
    double goods, cell;
};

class LineUnitWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }

    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        if (IsSkipped())
            return;
        // 袜子 (G2) by the pair at 30 either side, 2 singles (只) to the pair, boxes (箱) of 10 pairs.
        exec("UPDATE JBGoods SET BaseUnit=?, SmallUnit=?, SmallUnitQty=?, BigUnit=?, BigUnitQty=?, BRefPrice=?, SRefPrice=? WHERE GoodsNo=?",
             {{"双", "只", 2, "箱", 10, 30, 30, "G2"}});
    }

    TfrmRootOrderBill *newOrder(const OrderWindowSide &side)
    {
        TfrmRootOrderBill *w = openDocumentWindow(QLatin1String(side.command), side.kind());
        if (!w)
            return nullptr;
        w->bAdd->trigger();
        w->dtsMain.setValue(QLatin1String(side.partnerField), QLatin1String(side.partner));
        w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
        return w;
    }

    // A line typed as an operator does: the goods code and the quantity into their cells.
    static void typeLine(TfrmRootOrderBill &w, int row, const QString &code, const QString &quantity)
    {
        EXPECT_EQ(typeIntoCell(w, row, QStringLiteral("GoodsCode"), code), QStringList{});
        EXPECT_EQ(typeIntoCell(w, row, QStringLiteral("Quantity"), quantity), QStringList{});
    }

    // The unit typed into the line's 单位 cell brings the unit picker up (base, small and big
    // unit, the first current); Down to the unit's row and Enter take it.
    static void chooseUnit(TfrmRootOrderBill &w, int row, const QString &unit, int pickerRow)
    {
        const bool came = coretest::workModal<TfrmSelectUnit>(
            [&] { EXPECT_EQ(typeIntoCell(w, row, QStringLiteral("Unit"), unit), QStringList{}); },
            [&](TfrmSelectUnit &picker) {
                EXPECT_EQ(picker.windowTitle(), QStringLiteral("单位选择"));
                for (int i = 0; i < pickerRow; ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
        EXPECT_TRUE(came) << "no unit picker came";
    }

    // A new receipt (采购入库单) or delivery (销售出库单) of G2 with one line of pieces typed,
    // changed to boxes when inBoxes; saved and approved. Returns the approval's messages (none when
    // it went through); the window stays open for the test to read.
    TfrmRootOrderBill *warehouseDocument(bool delivery, const QString &pieces, bool inBoxes, QStringList &said)
    {
        TfrmRootOrderBill *w = delivery ? openDocumentWindow(QStringLiteral("NCKSaleORder"), documents::salesDeliveryKind())
                                         : openDocumentWindow(QStringLiteral("NCKBuyOrder"), documents::warehousePurchaseKind());
        if (!w)
            return nullptr;
        w->bAdd->trigger();
        w->dtsMain.setValue(delivery ? QStringLiteral("ClientName") : QStringLiteral("SupplierName"),
                            delivery ? QStringLiteral("KH01") : QStringLiteral("GYS01"));
        w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
        typeLine(*w, 0, QStringLiteral("SP002"), pieces);
        if (inBoxes)
            chooseUnit(*w, 0, QStringLiteral("箱"), 2);
        messages.clear();
        w->bSave->trigger();
        EXPECT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
        w->bCheck->trigger();
        said = messages.texts();
        return w;
    }

    HeldStock heldStock()
    {
        return {db().scalar(QStringLiteral("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'")).toDouble(),
                db().scalar(QStringLiteral("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStoreCS WHERE GoodsNo='G2' AND StoreNo='K1'")).toDouble()};
    }
};

// What a line shows after its unit changed.
struct ShownLine {
    QString unit, mixUnit;
    double rate, unitQuantity, unitPrice, price, discount, amount;
    friend bool operator==(const ShownLine &, const ShownLine &) = default;
};

std::ostream &operator<<(std::ostream &os, const ShownLine &l)
{
    return os << l.unit.toStdString() << ' ' << l.mixUnit.toStdString() << " rate " << l.rate << " unit qty " << l.unitQuantity
              << " unit price " << l.unitPrice << " price " << l.price << " discount " << l.discount << " amount " << l.amount;
}

ShownLine shownLine(const Dataset &lines, int row, const char *amount)
{
    auto num = [&](const char *f) { return lines.value(row, QLatin1String(f)).toDouble(); };
    return {lines.value(row, QStringLiteral("Unit")).toString(),
            lines.hasField(QStringLiteral("MixUnit")) ? lines.value(row, QStringLiteral("MixUnit")).toString() : QString(),
            num("UnitRate"),
            num("UnitQuantity"),
            num("UnitPrice"),
            num("Price"),
            lines.hasField(QStringLiteral("Discount")) ? num("Discount") : 0.0,
            num(amount)};
}

} // namespace

// 20 pairs at 30 (600) changed to boxes or singles: where the goods has no reference price of the
// unit (empty or 0) the line keeps its price per pair, its discount and its amount, and only the
// unit's price follows (300 a box, 15 a single); where it has one, the line takes it as the unit's
// price and the pair's price follows. The saved lines are what the window showed.
TEST_P(LineUnitWindow, AChangedUnitKeepsThePriceUnlessTheGoodsHasOneForIt)
{
    for (const OrderWindowSide &side : kOrderWindowSides) {
        SCOPED_TRACE(side.name);
        // No reference price of either unit to begin with: one empty, one 0, as the goods editor
        // leaves them.
        exec("UPDATE JBGoods SET SUBRefPRice=NULL, SUSRefPrice=NULL, BUBRefPRice=0, BUSRefPrice=0 WHERE GoodsNo='G2'");
        TfrmRootOrderBill *w = newOrder(side);
        ASSERT_NE(w, nullptr);
        const struct {
            const char *unit;
            int pickerRow;
            double reference;  // of one such unit on the side; 0: none
            ShownLine shown;
        } cases[] = {
            {"箱", 2, 0, {"箱", "2箱", 0.1, 2, 300, 30, 100, 600}},
            {"只", 1, 0, {"只", "40只", 2, 40, 15, 30, 100, 600}},
            {"箱", 2, 240, {"箱", "2箱", 0.1, 2, 240, 24, 80, 480}},
            {"只", 1, 12, {"只", "40只", 2, 40, 12, 24, 80, 480}},
        };
        int row = 0;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.unit) + " at " + QString::number(c.reference).toStdString());
            if (c.reference != 0)
                db().exec(QStringLiteral("UPDATE JBGoods SET %1=? WHERE GoodsNo='G2'")
                              .arg(QLatin1String(QString::fromUtf8(c.unit) == QStringLiteral("箱") ? side.bigRef : side.smallRef)),
                          Params{c.reference});
            typeLine(*w, row, QStringLiteral("SP002"), QStringLiteral("20"));
            EXPECT_DOUBLE_EQ(w->dtsDetail.value(row, QLatin1String(side.amount)).toDouble(), 600);
            chooseUnit(*w, row, QString::fromUtf8(c.unit), c.pickerRow);
            EXPECT_EQ(shownLine(w->dtsDetail, row, side.amount), c.shown);
            ++row;
        }
        w->bSave->trigger();
        ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
        const Dataset saved = db().query(QStringLiteral("SELECT * FROM %1 WHERE OrderNo=? ORDER BY SerialNo").arg(QLatin1String(side.lineTable)),
                                         Params{w->HeaderText(QStringLiteral("OrderNo"))});
        ASSERT_EQ(saved.rowCount(), int(std::size(cases)));
        for (int r = 0; r < saved.rowCount(); ++r)
            EXPECT_EQ(shownLine(saved, r, side.amount), cases[r].shown) << r;
        core::CloseForm(w);
        pumpEvents();
    }
}

// A pair (双) of socks kept by the box: quantities that were a hair off once changed to boxes (25
// in boxes of 12, 3 in boxes of 10, 7 in boxes of 3, 100 in boxes of 48) and one that never was,
// received in boxes and delivered by the piece, and the other way round, with negative stock off.
// Each line keeps the pairs typed and shows them in boxes; each receipt leaves exactly the pairs
// shown as stock, goods and cell; each delivery takes them all and leaves exactly none.
TEST_P(LineUnitWindow, PairsInBoxesAreStockThatLeavesExactly)
{
    core::Login().AccMinusStorage = false;
    const struct {
        int box;
        const char *pairs, *boxes;  // typed; shown in 数量(单位)
    } cases[] = {
        {12, "25", "2.0833333333箱"}, {10, "3", "0.3箱"}, {3, "7", "2.3333333333箱"}, {48, "100", "2.0833333333箱"}, {2, "13", "6.5箱"},
    };
    for (const auto &c : cases) {
        exec("UPDATE JBGoods SET BigUnitQty=? WHERE GoodsNo='G2'", {{c.box}});
        const double pairs = QString::fromLatin1(c.pairs).toDouble();
        for (const bool receivedInBoxes : {true, false}) {
            SCOPED_TRACE(std::string(c.pairs) + (receivedInBoxes ? " received in boxes of " : " delivered in boxes of ") + std::to_string(c.box));
            QStringList said;
            TfrmRootOrderBill *in = warehouseDocument(false, QLatin1String(c.pairs), receivedInBoxes, said);
            ASSERT_NE(in, nullptr);
            EXPECT_EQ(said, QStringList{});
            EXPECT_EQ(in->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), pairs);
            EXPECT_EQ(in->dtsDetail.value(0, QStringLiteral("MixUnit")).toString(),
                      receivedInBoxes ? QString::fromUtf8(c.boxes) : QLatin1String(c.pairs) + QStringLiteral("双"));
            const QString receipt = in->HeaderText(QStringLiteral("OrderNo"));
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM CKJHCheckDetail WHERE OrderNo=?"), Params{receipt}).toDouble(), pairs);
            core::CloseForm(in);
            pumpEvents();
            const HeldStock received = heldStock();
            EXPECT_EQ(received.goods, pairs);
            EXPECT_EQ(received.cell, pairs);

            TfrmRootOrderBill *out = warehouseDocument(true, QLatin1String(c.pairs), !receivedInBoxes, said);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(said, QStringList{});
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM CKXSCheck WHERE OrderNo=?"), Params{out->HeaderText(QStringLiteral("OrderNo"))}).toInt(), 1);
            EXPECT_EQ(out->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), pairs);
            core::CloseForm(out);
            pumpEvents();
            const HeldStock left = heldStock();
            EXPECT_EQ(left.goods, 0.0);
            EXPECT_EQ(left.cell, 0.0);
        }
    }
}

// A purchase order of 25 pairs, typed in the order window and approved, taken over into a receipt
// whose line is changed to boxes of 12: the receipt keeps the 25 pairs, its approval receives the
// order whole, so the order closes and the next receipt's picker no longer offers it.
TEST_P(LineUnitWindow, AnOrderTakenOverInBoxesClosesAndLeavesThePicker)
{
    exec("UPDATE JBGoods SET BigUnitQty=12 WHERE GoodsNo='G2'");
    TfrmRootOrderBill *o = newOrder(kOrderWindowSides[0]);
    ASSERT_NE(o, nullptr);
    typeLine(*o, 0, QStringLiteral("SP002"), QStringLiteral("25"));
    o->bSave->trigger();
    ASSERT_FALSE(o->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    o->bCheck->trigger();
    const QString order = o->HeaderText(QStringLiteral("OrderNo"));
    core::CloseForm(o);
    pumpEvents();
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo=?"), Params{order}).toInt(), 1);

    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NCKBuyOrder"), documents::warehousePurchaseKind());
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    EXPECT_EQ(pickSource(*w, QStringLiteral("选择进货订单"), order), order);
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 25);
    chooseUnit(*w, 0, QStringLiteral("箱"), 2);
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 25);
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("MixUnit")).toString(), QStringLiteral("2.0833333333箱"));
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    w->bCheck->trigger();
    const QString receipt = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM CKJHCheck WHERE OrderNo=?"), Params{receipt}).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM CKJHCheckDetail WHERE OrderNo=?"), Params{receipt}).toDouble(), 25);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT InStoreQty FROM JHOrderDetail WHERE OrderNo=?"), Params{order}).toDouble(), 25);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT FinishFlag FROM JHOrder WHERE OrderNo=?"), Params{order}).toInt(), 1);

    // The next receipt's picker lists no order left to receive.
    w->bAdd->trigger();
    auto *bt = w->findChild<QPushButton *>(QStringLiteral("bt"));
    ASSERT_TRUE(bt && bt->isVisible() && bt->isEnabled());
    const bool came = coretest::workModal<documentforms::TfrmRootSelectOrder>([bt] { QTest::mouseClick(bt, Qt::LeftButton); },
                                                                             [&](documentforms::TfrmRootSelectOrder &p) {
                                                                                 EXPECT_EQ(p.windowTitle(), QStringLiteral("选择进货订单"));
                                                                                 QTest::mouseClick(p.edtOrderNo, Qt::LeftButton);
                                                                                 QTest::keyClick(p.edtOrderNo, Qt::Key_Return);
                                                                                 EXPECT_EQ(p.dtsMain.rowCount(), 0);
                                                                                 QTest::keyClick(&p, Qt::Key_Escape);
                                                                             });
    EXPECT_TRUE(came) << "no picker came";
    core::CloseForm(w);
    pumpEvents();
    EXPECT_EQ(messages.last().text, QStringLiteral("数据没有保存，确实要退出吗？"));
}

// Pairs typed as decimals by the pair, with negative stock off: 0.3 received, then 0.1 and 0.2
// delivered in the delivery window leave a stock that shows 0, though the binary sums leave a
// hair below it; 0.2001 out of the 0.2 left is still refused with its message and moves nothing.
TEST_P(LineUnitWindow, DecimalPairsDeliveredByKeysEmptyTheStock)
{
    core::Login().AccMinusStorage = false;
    const auto shown = [&] {
        const HeldStock h = heldStock();
        return numberToText(h.goods) + QLatin1Char('/') + numberToText(h.cell);
    };
    const auto approved = [&](bool delivery, const char *pairs) {
        QStringList said;
        TfrmRootOrderBill *w = warehouseDocument(delivery, QLatin1String(pairs), false, said);
        if (!w)
            return QStringList{QStringLiteral("no window")};
        core::CloseForm(w);
        pumpEvents();
        return said;
    };
    EXPECT_EQ(approved(false, "0.3"), QStringList{});
    EXPECT_EQ(approved(true, "0.1"), QStringList{});
    EXPECT_EQ(shown(), QStringLiteral("0.2/0.2"));
    EXPECT_EQ(approved(true, "0.2"), QStringList{});
    EXPECT_EQ(shown(), QStringLiteral("0/0"));

    EXPECT_EQ(approved(false, "0.3"), QStringList{});
    EXPECT_EQ(approved(true, "0.1"), QStringList{});
    const QStringList said = approved(true, "0.2001");
    EXPECT_EQ(said.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said.value(0).contains(QStringLiteral("商品\"袜子\" 的出库数量可能使库存变为负数！"))) << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shown(), QStringLiteral("0.2/0.2"));
}

TAVRO_INSTANTIATE_ENGINES(LineUnitWindow);
