/*
 * Drives the purchase return window the way an operator would and checks the result in the
 * database. The first test fills in a return by hand and follows its approval and un-approval into
 * the stock tables. The second builds orders, a receipt and an earlier return through the document
 * layer, then has the window take an order over through its selection dialog. Both rely on the
 * same sequence: a new document is started, filled and saved, and approved after that, since
 * approval is what moves stock and the order's returned quantities.
 */
#include "documentwindowfixture.h"

#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/purchasing.h"
#include "tavro/documents/returntakeover.h"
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

// Adds the trade forms to the shared document window fixture, so that both tests can open the
// return window by its registered name.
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
    // Fatal check, because every later step dereferences the window.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("采购退回单"));
    auto *source = w->findChild<QLineEdit *>(QStringLiteral("suidbBuyOrder"));
    ASSERT_NE(source, nullptr);
    // The source order number cannot be typed in; the second test fills it through the selection
    // dialog.
    EXPECT_TRUE(source->isReadOnly());
    w->bAdd->trigger();
    // Supplier and store are entered by code in the name fields. The second test shows the
    // supplier code resolving to the number S1 that the tables use.
    w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    // all three settlement modes are offered, each ticked with the space key
    for (const char *name : {"chkSelectStore", "chkSelectPay", "chkSelectPayNStore"}) {
        auto *box = w->findChild<QCheckBox *>(QLatin1String(name));
        ASSERT_NE(box, nullptr) << name;
        EXPECT_TRUE(box->isVisible() && box->isEnabled()) << name;
        // TabFocus is one bit of the focus policy, so the mask also accepts StrongFocus. Without
        // that bit the keyboard could not reach the box.
        EXPECT_TRUE(box->focusPolicy() & Qt::TabFocus) << name;
    }
    auto *goods = w->findChild<QCheckBox *>(QStringLiteral("chkSelectPayNStore"));
    goods->setFocus();
    QTest::keyClick(goods, Qt::Key_Space);
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("SettleTypeFlag")), 3);
    // Pressed again so that the next box starts from a form where this mode is no longer chosen;
    // the flag then has to go from 3 to 1.
    QTest::keyClick(goods, Qt::Key_Space);
    auto *store = w->findChild<QCheckBox *>(QStringLiteral("chkSelectStore"));
    store->setFocus();
    QTest::keyClick(store, Qt::Key_Space);
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("SettleTypeFlag")), 1);
    enterAndSaveTwoLines(*w);
    // the operator may not see purchase prices: the lines show them masked, as the order's
    const int price = w->dbgDetail->columnIndex(QStringLiteral("Price"));
    // A negative column would give an invalid model index, and the masking check would then
    // compare against an empty value.
    ASSERT_GE(price, 0);
    EXPECT_EQ(w->dbgDetail->model()->data(w->dbgDetail->model()->index(0, price), Qt::DisplayRole).toString(), QStringLiteral("******"));
    // Read after saving, as the queries below look the document up by this number. With an empty
    // number they would find no row, and the checks for 0 after un-approval would pass without
    // proving anything.
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    ASSERT_FALSE(no.isEmpty());
    // Queries the stock afresh on each call. SUM over no rows is NULL, so COALESCE makes a store
    // without a stock row count as 0.
    auto g2 = [&] { return db().scalar(QStringLiteral("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='K1'")).toDouble(); };
    w->bCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHReOrder WHERE OrderNo=?"), Params{no}).toInt(), 1)
        << messages.texts().join(QLatin1Char('\n')).toStdString();
    // Approval also writes a stock slip, linked to the return by BillOrderNo and carrying type 2.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT InOutTypeNo FROM CKJHCheck WHERE BillOrderNo=?"), Params{no}).toInt(), 2);
    // No goods were received beforehand, so taking 10 out leaves the balance at -10; approval does
    // not insist on stock being there.
    EXPECT_EQ(g2(), -10);
    w->bUnCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHReOrder WHERE OrderNo=?"), Params{no}).toInt(), 0);
    // Un-approval removes the slip itself, and the stock returns to 0 with it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CKJHCheck WHERE BillOrderNo=?"), Params{no}).toInt(), 0);
    EXPECT_EQ(g2(), 0);
}

// "......." takes an approved order over: only lines with received goods, each proposing what was
// received and not yet returned (per colour x size what was received); an order with nothing
// received leaves the return empty with a hint. The approved return raises the order's returned
// quantities.
TEST_P(BuyReturnWindow, AReturnTakesTheReceivedLinesOfAnOrderOver)
{
    // JO1: 40 pairs at 5 plus 10 % tax, 30 of them received and 5 of those returned; 10 shirts
    // at 20, 6 red S and 4 black M, of which 4 red S received; 8 pairs more, none received. JO2:
    // nothing received. JO1 is marked finished.
    const documents::Session s = documents::counterSession(db(), QStringLiteral("张三"));
    struct Line {
        const char *goods;
        // The tax is a percentage, so 10 means 10 %.
        double quantity, price, tax;
        // Quantities per "colour/size" key; left empty for goods entered without colours and
        // sizes.
        QList<std::pair<const char *, double>> cells;
    };
    // Creates, saves and approves a purchase order for supplier S1 and store K1, and returns its
    // number. Lines get the serials 1, 2, 3 in the order given, which the callbacks and queries
    // below use to name them.
    const auto order = [&](const QList<Line> &lines) {
        documents::Document d(s, documents::purchaseOrderKind());
        d.newDocument();
        for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"SupplierNo", "S1"}, {"StoreNo", "K1"}, {"SettleTypeFlag", 0}})
            d.header().setValue(0, QLatin1String(f), v);
        int serial = 0;
        for (const Line &l : lines) {
            Dataset &ds = d.lines();
            ds.append();
            // For the first line of JO1: 40 x 5 = 200 before tax, 200 x 10 / 100 = 20 tax, so
            // Amount becomes 220.
            const double buy = l.quantity * l.price, tax = buy * l.tax / 100;
            for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"SerialNo", ++serial}, {"GoodsNo", l.goods}, {"Quantity", l.quantity}, {"OrigPrice", l.price}, {"Price", l.price},
                     {"TaxRate", l.tax}, {"BuyAmount", buy}, {"TaxAmount", tax}, {"Amount", buy + tax}, {"UnitRate", 1}})
                ds.setValue(QLatin1String(f), v);
            ds.post();
            // Each cell carries its line's serial, which ties it to that line. The cells should
            // add up to the line's quantity, as 6 + 4 = 10 for the shirts.
            for (const auto &[cell, q] : l.cells) {
                Dataset &cs = d.colorSize();
                cs.append();
                cs.setValue(QStringLiteral("SerialNo"), serial);
                cs.setValue(QStringLiteral("ColorNo"), QString::fromLatin1(cell).section(QLatin1Char('/'), 0, 0));
                cs.setValue(QStringLiteral("SizeNo"), QString::fromLatin1(cell).section(QLatin1Char('/'), 1, 1));
                cs.setValue(QStringLiteral("Quantity"), q);
                cs.post();
            }
        }
        d.save();
        d.approve();
        return d.number();
    };
    // What a document taken over from JO1 keeps of each order line (by its serial) and colour:
    // 0 drops the line or the cell.
    const auto keep = [](documents::Document &d, const std::function<double(int, const QString &)> &quantity) {
        Dataset &l = d.lines();
        Dataset &cs = d.colorSize();
        // Maps the document's own line serial to the order's serial, because cells know just the
        // former. It has to be built before any line is deleted.
        QHash<int, int> source;
        for (int r = 0; r < l.rowCount(); ++r)
            source.insert(l.value(r, QStringLiteral("SerialNo")).toInt(), l.value(r, QStringLiteral("OrderSerialNo")).toInt());
        // Runs backwards so that deleting a row does not shift the rows still to be visited.
        for (int k = cs.rowCount() - 1; k >= 0; --k) {
            const double q = quantity(source.value(cs.value(k, QStringLiteral("SerialNo")).toInt()), cs.value(k, QStringLiteral("ColorNo")).toString());
            // deleteRow works on the current row, hence the move first.
            cs.moveTo(k);
            if (q == 0)
                cs.deleteRow();
            else
                cs.setValue(k, QStringLiteral("Quantity"), q);
        }
        for (int r = l.rowCount() - 1; r >= 0; --r) {
            // A null colour asks for the quantity of the whole line, so the callback must answer
            // for that as well as for single colours.
            const double q = quantity(l.value(r, QStringLiteral("OrderSerialNo")).toInt(), QString());
            l.moveTo(r);
            if (q == 0) {
                l.deleteRow();
                continue;
            }
            l.setValue(r, QStringLiteral("Quantity"), q);
            l.setValue(r, QStringLiteral("Amount"), q * l.value(r, QStringLiteral("Price")).toDouble());
        }
    };
    const QString jo1 = order({{"G2", 40, 5, 10, {}}, {"G1", 10, 20, 0, {{"C01/Z01", 6}, {"C02/Z02", 4}}}, {"G2", 8, 5, 0, {}}});
    const QString jo2 = order({{"G2", 10, 5, 0, {}}});
    {
        documents::Document received(s, documents::warehousePurchaseKind());
        received.newDocument();
        ASSERT_TRUE(documents::FillFromSourceOrder(received, jo1));
        received.header().setValue(0, QStringLiteral("InOutTypeNo"), 1);
        keep(received, [](int line, const QString &colour) {
            return line == 1 ? 30.0 : line == 2 && colour != QLatin1String("C02") ? 4.0 : 0.0;
        });
        received.save();
        // The receipt must be approved before the return is filled, since the take-over proposes
        // received quantities.
        received.approve();
        documents::Document back(s, documents::purchaseReturnKind());
        back.newDocument();
        ASSERT_EQ(documents::FillReturnFromOrder(back, jo1), documents::ReturnTakeOver::Filled);
        back.header().setValue(0, QStringLiteral("SettleTypeFlag"), 1);
        keep(back, [](int line, const QString &) { return line == 1 ? 5.0 : 0.0; });
        back.save();
        back.approve();
    }
    exec("UPDATE JHOrder SET FinishFlag=1 WHERE OrderNo=?", {{jo1}});
    // Confirms the starting point for the 25 expected below: 30 received, 5 already returned.
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT ReturnQty FROM JHOrderDetail WHERE OrderNo=? AND SerialNo=1"), Params{jo1}).toDouble(), 5);
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NJHReORder"), documents::purchaseReturnKind());
    ASSERT_NE(w, nullptr);
    auto *bt = w->findChild<QPushButton *>(QStringLiteral("bt"));
    ASSERT_NE(bt, nullptr);
    messages.clear();
    // No new document has been started yet, so the button refuses with a message.
    bt->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("单据不是新增单据，不能选单号")});

    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
    // Both are captured by reference: pick is set before each click to choose the order, and where
    // brings the dialog's filter back out.
    QString pick, where;
    // Stands in for the operator whenever a modal form opens, and serves both clicks below. Forms
    // other than the order selection get 0, which equals QDialog::Rejected.
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *p = qobject_cast<documentforms::TfrmRootSelectOrder *>(form);
        if (!p)
            return 0;
        where = p->WhereStr();
        p->show();
        pumpEvents();
        p->btQueryClick();
        EXPECT_EQ(p->dtsMain.rowCount(), 2);   // finished orders are offered too
        // The selection takes the current row, so the cursor is put on the wanted order first.
        for (int r = 0; r < p->dtsMain.rowCount(); ++r)
            if (p->dtsMain.value(r, QStringLiteral("OrderNo")).toString() == pick)
                p->dtsMain.moveTo(r);
        p->btSelectClick();
        return int(QDialog::Accepted);
    });
    // nothing received: a hint and no lines
    pick = jo2;
    messages.clear();
    bt->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("该进货订单商品未入库！")});
    EXPECT_TRUE(where.contains(QStringLiteral("a.SupplierNo='S1'"))) << where.toStdString();
    // Looks at the goods number instead of the row count, so a blank entry row does not matter.
    EXPECT_TRUE(w->dtsDetail.value(0, QStringLiteral("GoodsNo")).toString().isEmpty());

    pick = jo1;
    bt->click();
    EXPECT_EQ(w->HeaderText(QStringLiteral("ReturnOrderNo")), jo1);
    EXPECT_EQ(w->HeaderText(QStringLiteral("Memo")), QStringLiteral("由进货订单《") + jo1 + QStringLiteral("》生成"));
    // The store was not entered in this test; it comes from the order.
    EXPECT_EQ(w->HeaderText(QStringLiteral("StoreNo")), QStringLiteral("K1"));
    ASSERT_EQ(w->dtsDetail.value(1, QStringLiteral("GoodsNo")).toString(), QStringLiteral("G1"));
    // The third order line had nothing received, so no third line appears.
    EXPECT_TRUE(w->dtsDetail.value(2, QStringLiteral("GoodsNo")).toString().isEmpty());
    // 30 received less 5 returned leaves 25. The amount is 25 x 5 = 125 plus 10 % tax of 12.5,
    // which makes 137.5.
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
    // A disabled save button is the sign that saving went through; approval makes no sense
    // otherwise, so the test stops here and prints the messages.
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    w->bCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ReturnQty FROM JHOrderDetail WHERE OrderNo=? AND SerialNo=1"), Params{jo1}).toDouble(), 30)
        << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ReturnQty FROM JHOrderDetail WHERE OrderNo=? AND SerialNo=2"), Params{jo1}).toDouble(), 4);
}

// TEST_P bodies run only for an instantiated suite, so both tests depend on this line.
TAVRO_INSTANTIATE_ENGINES(BuyReturnWindow);
