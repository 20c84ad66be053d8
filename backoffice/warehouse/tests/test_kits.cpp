#include "openingstock.h"
#include "warehousefixture.h"

#include "kits.h"

#include "tavro/core/loginstate.h"
#include "tavro/test/booksbalance.h"

#include <QComboBox>
#include <QLineEdit>

using namespace tavro;

namespace {

class KitWindows : public warehousetest::WarehouseFixture {
protected:
    warehouse::TfrmKitBill *openKit(const char *command, const documents::DocumentKind &kind)
    {
        return qobject_cast<warehouse::TfrmKitBill *>(open(command, kind));
    }
    // A new document of store CK01 with the kit T1 chosen by its name.
    void chooseKit(warehouse::TfrmKitBill &w)
    {
        w.bAdd->trigger();
        w.dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
        w.suidbGoodsName->setText(QStringLiteral("礼盒套装"));
        w.ChooseKitGoods();
    }
};

} // namespace

// Choosing a kit fills its components for one unit at their cost; the kit's quantity scales
// them; approving an assembly of 4 puts 4 kits in (goods and the first colour and size) and
// takes the components out.
TEST_P(KitWindows, AssemblyFromTheBillOfMaterials)
{
    warehouse::TfrmKitBill *w = openKit("NCKCombine", documents::assemblyKind());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("组装单"));
    w->bAdd->trigger();
    w->suidbGoodsName->setText(QStringLiteral("礼盒套装"));
    w->ChooseKitGoods();
    EXPECT_EQ(messages.last().text, QStringLiteral("请先选择组装仓库！"));
    w->bCancel->trigger();

    chooseKit(*w);
    EXPECT_EQ(w->HeaderText(QStringLiteral("GoodsNo")), QStringLiteral("T1"));
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("GoodsNo")).toString(), QStringLiteral("G1"));
    EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("Quantity")).toDouble(), 2);
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("CKAmount")), 21);
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("CKPrice")), 21);
    EXPECT_EQ(w->HeaderText(QStringLiteral("ColorNo")), QStringLiteral("C01"));
    EXPECT_EQ(w->cmbSize->count(), 4);
    w->dtsMain.setValue(QStringLiteral("Quantity"), 4.0);
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 4);
    EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("Quantity")).toDouble(), 8);
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("CKAmount")), 84);
    w->dtsMain.setValue(QStringLiteral("Quantity"), 2.0);
    EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("Quantity")).toDouble(), 4);
    w->dtsMain.setValue(QStringLiteral("Quantity"), 4.0);
    save(*w);
    // The component lines carry their base unit, the unit quantity following the kit's scaling.
    EXPECT_EQ(storedLineUnits(QStringLiteral("CKCombineDetail"), w->HeaderText(QStringLiteral("OrderNo"))),
              (QStringList{QStringLiteral("G1 件 1 4 4件"), QStringLiteral("G2 双 1 8 8双")}));
    w->bCheck->trigger();
    EXPECT_EQ(stock("T1"), 4);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo='T1' AND StoreNo='K1' AND ColorNo='C01' "
                                         "AND SizeNo='Z01'")).toDouble(),
              4);
    EXPECT_EQ(stock("G1"), -4);
    EXPECT_EQ(stock("G2"), -8);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='T1'")).toDouble(), 21);
}

// The components follow a kit quantity typed by keys, each on the quantity grid: with the shirt
// typed down to 0.7, a kit of 1.3 takes 0.91 shirts (1.3 x 0.7 is 0.9099999999999999 in binary)
// and 2.6 pairs of socks, and the approval moves exactly those.
TEST_P(KitWindows, ComponentsFollowADecimalKitQuantityOnTheGrid)
{
    warehouse::TfrmKitBill *w = openKit("NCKCombine", documents::assemblyKind());
    ASSERT_NE(w, nullptr);
    chooseKit(*w);
    EXPECT_TRUE(typeIntoCell(*w, 0, QStringLiteral("Quantity"), QStringLiteral("0.7")).isEmpty());
    ASSERT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 0.7);
    w->suidbQuantity->setFocus();
    QTest::keyClick(w->suidbQuantity, Qt::Key_A, Qt::ControlModifier);
    coretest::typeText(w->suidbQuantity, QStringLiteral("1.3"));
    QTest::keyClick(w->suidbQuantity, Qt::Key_Tab);
    coretest::pumpEvents();
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 0.91);
    EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("Quantity")).toDouble(), 2.6);
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("CKAmount")), 21.45);
    save(*w);
    w->bCheck->trigger();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString orderNo = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM CKCombineDetail WHERE OrderNo=? AND GoodsNo='G1'"), Params{orderNo}).toDouble(), 0.91);
    EXPECT_EQ(stock("G1"), -0.91);
    EXPECT_EQ(stock("G2"), -2.6);
    EXPECT_EQ(stock("T1"), 1.3);
    EXPECT_BOOKS_BALANCE(db());
}

// A kit quantity typed by keys over the one shown and taken with Enter: the figures passed on the
// way ("" and "0" before "0.5", "0.000" before "0.0001") neither warn nor touch the components,
// which follow each quantity taken exactly, on the quantity grid, back up from a ten-thousandth.
TEST_P(KitWindows, ComponentsFollowEachKitQuantityTypedOverAnother)
{
    warehouse::TfrmKitBill *w = openKit("NCKCombine", documents::assemblyKind());
    ASSERT_NE(w, nullptr);
    chooseKit(*w);
    const struct {
        const char *typed;
        double shirts, socks;
    } steps[] = {{"0.5", 0.5, 1}, {"2.5", 2.5, 5}, {"10", 10, 20}, {"0.0001", 0.0001, 0.0002}, {"3", 3, 6}, {"0.05", 0.05, 0.1}, {"4", 4, 8}};
    for (const auto &s : steps) {
        coretest::keysInto(w->suidbQuantity, QLatin1String(s.typed));
        QTest::keyClick(w->suidbQuantity, Qt::Key_Return);
        EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), s.shirts) << s.typed;
        EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("Quantity")).toDouble(), s.socks) << s.typed;
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w->dtsMain.toDouble(QStringLiteral("CKAmount")), 84);
    save(*w);
    w->bCheck->trigger();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stock("T1"), 4);
    EXPECT_EQ(stock("G1"), -4);
    EXPECT_EQ(stock("G2"), -8);
    EXPECT_BOOKS_BALANCE(db());
}

// Taking apart more kits than the store holds, with negative stock forbidden, is refused naming
// the kit and its stock, and changes nothing.
TEST_P(KitWindows, DisassemblyBeyondStockIsRefused)
{
    coretest::approveOpeningStock(db(), QStringLiteral("K1"), {{QStringLiteral("T1"), QStringLiteral("C01"), QStringLiteral("Z01"), 1}});
    core::Login().AccMinusStorage = false;
    warehouse::TfrmKitBill *w = openKit("NCKDepart", documents::disassemblyKind());
    ASSERT_NE(w, nullptr);
    chooseKit(*w);
    w->dtsMain.setValue(QStringLiteral("Quantity"), 3.0);
    save(*w);
    w->bCheck->trigger();
    EXPECT_TRUE(messages.texts().join(QLatin1Char('\n')).contains(QStringLiteral("商品\"礼盒套装\" 的出库数量可能使库存变为负数！，该商品当前库存为1")))
        << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stock("T1"), 1);
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("CheckFlag")), 0);
}

TAVRO_INSTANTIATE_ENGINES(KitWindows);
