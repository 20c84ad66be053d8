#include "documentwindowfixture.h"

#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/purchasing.h"
#include "tavro/test/booksbalance.h"
#include "tavro/trade/registerforms.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <QCheckBox>
#include <QLineEdit>

using namespace tavro;
using coretest::pumpEvents;
using documentforms::TfrmRootOrderBill;

namespace {

class BuyReturnWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }
};

} // namespace

// Through its menu command a plain operator enters a return settled by 清货, saves and approves
// it (a return-out takes the goods out of the store) and un-approves it again.
TEST_P(BuyReturnWindow, AReturnIsEnteredApprovedAndUnapproved)
{
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NJHReORder"), documents::purchaseReturnKind());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("采购退回单"));
    auto *source = w->findChild<QLineEdit *>(QStringLiteral("suidbBuyOrder"));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isReadOnly());
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    // all three settlement modes are offered, each ticked with the space key
    for (const char *name : {"chkSelectStore", "chkSelectPay", "chkSelectPayNStore"}) {
        auto *box = w->findChild<QCheckBox *>(QLatin1String(name));
        ASSERT_NE(box, nullptr) << name;
        EXPECT_TRUE(box->isVisible() && box->isEnabled()) << name;
        EXPECT_TRUE(box->focusPolicy() & Qt::TabFocus) << name;
    }
    auto *goods = w->findChild<QCheckBox *>(QStringLiteral("chkSelectPayNStore"));
    goods->setFocus();
    QTest::keyClick(goods, Qt::Key_Space);
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("SettleTypeFlag")), 3);
    QTest::keyClick(goods, Qt::Key_Space);
    auto *store = w->findChild<QCheckBox *>(QStringLiteral("chkSelectStore"));
    store->setFocus();
    QTest::keyClick(store, Qt::Key_Space);
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("SettleTypeFlag")), 1);
    enterAndSaveTwoLines(*w);
    // the operator may not see purchase prices: the lines show them masked, as the order's
    const int price = w->dbgDetail->columnIndex(QStringLiteral("Price"));
    ASSERT_GE(price, 0);
    EXPECT_EQ(w->dbgDetail->model()->data(w->dbgDetail->model()->index(0, price), Qt::DisplayRole).toString(), QStringLiteral("******"));
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    ASSERT_FALSE(no.isEmpty());
    auto g2 = [&] { return db().scalar(QStringLiteral("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'")).toDouble(); };
    w->bCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHReOrder WHERE OrderNo=?"), Params{no}).toInt(), 1)
        << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT InOutTypeNo FROM CKJHCheck WHERE BillOrderNo=?"), Params{no}).toInt(), 2);
    EXPECT_EQ(g2(), -10);
    w->bUnCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHReOrder WHERE OrderNo=?"), Params{no}).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CKJHCheck WHERE BillOrderNo=?"), Params{no}).toInt(), 0);
    EXPECT_EQ(g2(), 0);
}

// "......." takes an approved order over: only lines with received goods, each proposing what was
// received and not yet returned (per colour x size what was received); an order with nothing
// received leaves the return empty with a hint. The approved return raises the order's returned
// quantities.
TEST_P(BuyReturnWindow, AReturnTakesTheReceivedLinesOfAnOrderOver)
{
    booksNeedNotBalance("the case writes a received order of its own without its receipts");
    exec("INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, StoreNo, CheckFlag, FinishFlag, StopFlag, RedFlag, HasRed) "
         "VALUES (?,?,?,?,1,?,0,0,0)",
         {{"JO1", "2026-12-01", "S1", "K1", 1}, {"JO2", "2026-12-02", "S1", "K1", 0}});
    exec("INSERT INTO JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, InStoreQty, ReturnQty, Price, TaxRate, UnitRate) VALUES (?,?,?,?,?,?,?,?,?)",
         {{"JO1", 1, "G2", 40, 30, 5, 5, 10, 1}, {"JO1", 2, "G1", 10, 4, 0, 20, 0, 1}, {"JO1", 3, "G2", 8, 0, 0, 5, 0, 1},
          {"JO2", 1, "G2", 10, 0, 0, 5, 0, 1}});
    exec("INSERT INTO JHOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity, InStoreQty) VALUES (?,?,?,?,?,?)",
         {{"JO1", 2, "C01", "Z01", 6, 4}, {"JO1", 2, "C02", "Z02", 4, 0}, {"JO1", 1, "001", "001", 40, 30}});
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NJHReORder"), documents::purchaseReturnKind());
    ASSERT_NE(w, nullptr);
    auto *bt = w->findChild<QPushButton *>(QStringLiteral("bt"));
    ASSERT_NE(bt, nullptr);
    messages.clear();
    bt->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("单据不是新增单据，不能选单号")});

    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
    QString pick, where;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *p = qobject_cast<documentforms::TfrmRootSelectOrder *>(form);
        if (!p)
            return 0;
        where = p->WhereStr();
        p->show();
        pumpEvents();
        p->btQueryClick();
        EXPECT_EQ(p->dtsMain.rowCount(), 2);   // finished orders are offered too
        for (int r = 0; r < p->dtsMain.rowCount(); ++r)
            if (p->dtsMain.value(r, QStringLiteral("OrderNo")).toString() == pick)
                p->dtsMain.moveTo(r);
        p->btSelectClick();
        return int(QDialog::Accepted);
    });
    // nothing received: a hint and no lines
    pick = QStringLiteral("JO2");
    messages.clear();
    bt->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("该进货订单商品未入库！")});
    EXPECT_TRUE(where.contains(QStringLiteral("a.SupplierNo='S1'"))) << where.toStdString();
    EXPECT_TRUE(w->dtsDetail.value(0, QStringLiteral("GoodsNo")).toString().isEmpty());

    pick = QStringLiteral("JO1");
    bt->click();
    EXPECT_EQ(w->HeaderText(QStringLiteral("ReturnOrderNo")), QStringLiteral("JO1"));
    EXPECT_EQ(w->HeaderText(QStringLiteral("Memo")), QStringLiteral("由进货订单《JO1》生成"));
    EXPECT_EQ(w->HeaderText(QStringLiteral("StoreNo")), QStringLiteral("K1"));
    ASSERT_EQ(w->dtsDetail.value(1, QStringLiteral("GoodsNo")).toString(), QStringLiteral("G1"));
    EXPECT_TRUE(w->dtsDetail.value(2, QStringLiteral("GoodsNo")).toString().isEmpty());
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), 25);
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("Amount")).toDouble(), 137.5);
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("OrderSerialNo")).toInt(), 1);
    EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("Quantity")).toDouble(), 4);
    EXPECT_EQ(w->dtsDetail.value(1, QStringLiteral("OrderSerialNo")).toInt(), 2);
    int cells = 0;
    for (int r = 0; r < w->dtsDetailCS.rowCount(); ++r) {
        if (w->dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() != 2)
            continue;
        ++cells;
        EXPECT_EQ(w->dtsDetailCS.value(r, QStringLiteral("ColorNo")).toString(), QStringLiteral("C01"));
        EXPECT_EQ(w->dtsDetailCS.value(r, QStringLiteral("Quantity")).toDouble(), 4);
    }
    EXPECT_EQ(cells, 1);

    // settled by 清货: the order's returned quantities follow
    w->findChild<QCheckBox *>(QStringLiteral("chkSelectStore"))->click();
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    w->bCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ReturnQty FROM JHOrderDetail WHERE OrderNo='JO1' AND SerialNo=1")).toDouble(), 30)
        << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ReturnQty FROM JHOrderDetail WHERE OrderNo='JO1' AND SerialNo=2")).toDouble(), 4);
}

TAVRO_INSTANTIATE_ENGINES(BuyReturnWindow);
