#include "tavro/test/screenshot.h"
#include "buyorderfixture.h"
#include "typing.h"
#include "tavro/test/pdftext.h"
#include "tavro/test/xlsreadback.h"

#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/messages.h"
#include "tavro/platform/xlsreader.h"
#include "tavro/platform/xlswriter.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/documentforms/csentry.h"
#include "tavro/documentforms/rootselectorder.h"
#include "tavro/masterdata/goodsforms.h"
#include "tavro/core/printing.h"
#include "tavro/core/select.h"
#include "tavro/core/textdate.h"
#include "tavro/report/template.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QToolButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QTableView>
#include <QTableWidget>
#include <QInputMethodEvent>
#include <QTest>

using namespace tavro;
using namespace tavro::tradetest;
using documentforms::TfrmCSShowForm;
using documentforms::TfrmOneQuantity;
using documentforms::TfrmRootOrderBill;
using documentforms::TfrmRootSelectOrder;
using tavro::EllipsisDelegate;

namespace {

using tavro::coretest::typeText;

class BuyOrderWindow : public BuyOrderFixture {
protected:
    // A new order of supplier GYS01 into store CK01.
    TfrmRootOrderBill *newOrder()
    {
        TfrmRootOrderBill *w = openWindow();
        if (!w)
            return nullptr;
        w->bAdd->trigger();
        w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
        w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
        return w;
    }

    QStringList logLines()
    {
        QStringList out;
        const Dataset ds = db().query(QStringLiteral("SELECT ActionContent FROM XTUserLog ORDER BY ActionDate, ActionContent"));
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.value(r, 0).toString();
        return out;
    }

    // An order of two lines saved through the window: SP002 10 x 5 and SP001 (red, S) 3 x 20.
    TfrmRootOrderBill *savedTwoLineOrder()
    {
        TfrmRootOrderBill *w = newOrder();
        if (!w)
            return nullptr;
        typeGoods(*w, 0, QStringLiteral("SP002"));
        w->dtsDetail.setValue(QStringLiteral("Quantity"), 10);
        w->dtsDetail.setValue(QStringLiteral("Price"), 5);
        w->dtsDetail.post();
        EXPECT_TRUE(w->InputBarcodeLine(QStringLiteral("690001C01Z02"), 3));
        w->bSave->trigger();
        EXPECT_FALSE(w->bSave->isEnabled());
        return w;
    }

    // Cell (colour, size) of the matrix by their names.
    static QTableWidgetItem *cell(TfrmCSShowForm &f, const QString &color, const QString &size)
    {
        for (int r = 1; r < f.grdEditQty->rowCount(); ++r)
            for (int c = 1; c < f.grdEditQty->columnCount(); ++c) {
                QString sizeName, colorName, sizeNo, colorNo;
                f.GetColorSizeId(f.grdEditQty, c, r, sizeName, colorName, sizeNo, colorNo);
                if (f.IsQuantityCell(c, r) && colorName == color && sizeName == size)
                    return f.grdEditQty->item(r, c);
            }
        return nullptr;
    }

    int csRows(TfrmRootOrderBill &w, int serial)
    {
        int n = 0;
        for (int r = 0; r < w.dtsDetailCS.rowCount(); ++r)
            if (w.dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() == serial)
                ++n;
        return n;
    }
};

TEST_P(BuyOrderWindow, OpensThroughItsMenuForAPlainOperatorWithRights)
{
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->OpNoViewRight);
    EXPECT_TRUE(w->bAdd->isEnabled());
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("采购订单"));
    EXPECT_EQ(w->dtsDetail.rowCount(), documentforms::kDocumentGridRows);  // an empty order, padded

    // Viewing only: nothing to add.
    w->bSave->setEnabled(false);
    core::CloseForm(w);
    pumpEvents();
    core::Login().CurrentUserNo = QStringLiteral("02");
    core::Login().CurrentUserCode = QStringLiteral("op2");
    TfrmRootOrderBill *viewer = openWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(viewer->bAdd->isEnabled());
    EXPECT_FALSE(viewer->bCheck->isEnabled());
}

// The barcode bar (Ctrl+Alt+B) as a scanner or a typist uses it: Enter adds the line, an unknown
// code says so, and the box keeps the focus for the next scan.
TEST_P(BuyOrderWindow, EnterInTheBarcodeBarAddsTheScannedLine)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    // Keys reach the form as they do on screen: through its active window and focused input.
    w->window()->show();
    w->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
    ASSERT_EQ(w->N18->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+B")));
    w->N18->trigger();
    pumpEvents();
    auto *bar = w->findChild<QLineEdit *>(QStringLiteral("edtBarCode"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), bar);
    const auto lines = [&] {
        int n = 0;
        for (int r = 0; r < w->dtsDetail.rowCount(); ++r)
            n += w->dtsDetail.value(r, QStringLiteral("GoodsNo")).toString().isEmpty() ? 0 : 1;
        return n;
    };
    QTest::keyClicks(bar, QStringLiteral("690001C01Z02"));
    QTest::keyClick(bar, Qt::Key_Return);
    pumpEvents();
    EXPECT_EQ(lines(), 1);
    EXPECT_TRUE(bar->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), bar);
    messages.clear();
    QTest::keyClicks(bar, QStringLiteral("nothing"));
    QTest::keyClick(bar, Qt::Key_Enter);
    pumpEvents();
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("没有找到该条形码！")});
}

TEST_P(BuyOrderWindow, ToolbarStatesFollowTheStateTable)
{
    struct Row {
        const char *action;
        bool inNew;
        bool inBrowse;
    };
    const Row table[] = {
        {"bAdd", false, true},       {"bEdit", false, false},      {"bCancel", true, false},   {"bSave", true, false},
        {"bDeleteLine", true, false}, {"bDeleteOrder", false, false}, {"bPrint", false, true},   {"bQuery", false, true},
        {"bFirOrder", false, true},  {"bNextOrder", false, true},    {"bQuit", true, true},      {"bCheck", false, false},
        {"bRed", false, false},      {"bUnCheck", false, false},
    };
    // With no document shown, browsing offers no action on a document.
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    for (const Row &r : table)
        EXPECT_EQ(w->findChild<QAction *>(QLatin1String(r.action))->isEnabled(), r.inNew) << "new: " << r.action;
    w->bCancel->trigger();
    for (const Row &r : table) {
        EXPECT_EQ(w->findChild<QAction *>(QLatin1String(r.action))->isEnabled(), r.inBrowse) << "browse: " << r.action;
    }
}

TEST_P(BuyOrderWindow, ApprovedAndReversedOrdersLockTheirActions)
{
    exec("INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, CheckFlag, HasRed, RedFlag) VALUES (?,?,?,?,?,?)",
         {{"JD9001", "2026-01-05", "S1", 1, 0, 0}, {"JD9002", "2026-01-06", "S1", 1, 1, 0}, {"JD9003", "2026-01-07", "S1", 0, 0, 0}});
    struct Row {
        const char *number;
        bool edit, remove, check, red, uncheck;
    };
    const Row table[] = {{"JD9001", false, false, false, true, true},
                         {"JD9002", false, false, false, false, false},
                         {"JD9003", true, true, true, false, false}};
    for (const Row &r : table) {
        core::Login().DocumentNoToOpen = QString::fromLatin1(r.number);
        TfrmRootOrderBill *w = openWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QLatin1String(r.number));
        EXPECT_TRUE(core::Login().DocumentNoToOpen.isEmpty());
        EXPECT_EQ(w->bEdit->isEnabled(), r.edit) << r.number;
        EXPECT_EQ(w->bDeleteOrder->isEnabled(), r.remove) << r.number;
        EXPECT_EQ(w->bCheck->isEnabled(), r.check) << r.number;
        EXPECT_EQ(w->bRed->isEnabled(), r.red) << r.number;
        EXPECT_EQ(w->bUnCheck->isEnabled(), r.uncheck) << r.number;
        core::CloseForm(w);
        pumpEvents();
    }
    // Navigation follows the numbers as text.
    core::Login().DocumentNoToOpen = QStringLiteral("JD9002");
    TfrmRootOrderBill *w = openWindow();
    w->bNextOrder->trigger();
    EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QStringLiteral("JD9003"));
    w->bNextOrder->trigger();
    EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QStringLiteral("JD9003"));
    EXPECT_FALSE(w->bNextOrder->isEnabled());
    w->bFirOrder->trigger();
    EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QStringLiteral("JD9001"));
    EXPECT_FALSE(w->bPreOrder->isEnabled());
}

TEST_P(BuyOrderWindow, LineArithmeticRunsThroughTheLineHandlers)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->HeaderText(QStringLiteral("SupplierNo")), QStringLiteral("S1"));
    EXPECT_EQ(w->HeaderText(QStringLiteral("StoreNo")), QStringLiteral("K1"));
    typeGoods(*w, 0, QStringLiteral("SP002"));
    Dataset &l = w->dtsDetail;
    EXPECT_EQ(l.text(QStringLiteral("GoodsNo")), QStringLiteral("G2"));
    EXPECT_EQ(l.text(QStringLiteral("StoreNo")), QStringLiteral("K1"));
    EXPECT_EQ(l.toDouble(QStringLiteral("Quantity")), 0);
    EXPECT_EQ(l.text(QStringLiteral("MixUnit")), QStringLiteral("0双"));

    l.setValue(QStringLiteral("Quantity"), 3);
    l.setValue(QStringLiteral("Price"), 20);
    l.setValue(QStringLiteral("TaxRate"), 25);
    EXPECT_DOUBLE_EQ(l.toDouble(QStringLiteral("BuyAmount")), 60);
    EXPECT_DOUBLE_EQ(l.toDouble(QStringLiteral("TaxAmount")), 15);
    EXPECT_DOUBLE_EQ(l.toDouble(QStringLiteral("Amount")), 75);
    const double discount = l.toDouble(QStringLiteral("Discount"));

    l.setValue(QStringLiteral("Quantity"), 4);
    l.setValue(QStringLiteral("Amount"), 125);
    EXPECT_DOUBLE_EQ(l.toDouble(QStringLiteral("BuyAmount")), 100);
    EXPECT_DOUBLE_EQ(l.toDouble(QStringLiteral("TaxAmount")), 25);
    EXPECT_DOUBLE_EQ(l.toDouble(QStringLiteral("Price")), 25);
    EXPECT_DOUBLE_EQ(l.toDouble(QStringLiteral("Discount")), discount);
    EXPECT_EQ(l.text(QStringLiteral("MixUnit")), QStringLiteral("4双"));

    // A received quantity is a floor.
    l.setValue(QStringLiteral("InStoreQty"), 6);
    l.setValue(QStringLiteral("Quantity"), 2);
    EXPECT_DOUBLE_EQ(l.toDouble(QStringLiteral("Quantity")), 6);
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("订货数量不能小于入库数量!")));
}

// A code that finds no goods opens the goods pick dialog with the text as its preset and the
// stopped goods left out; every selected goods becomes a line, in order, with its cost price.
TEST_P(BuyOrderWindow, UnknownCodeOpensTheGoodsPickDialogAndEveryPickBecomesALine)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    QString preset;
    QStringList listed;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *picker = qobject_cast<masterdata::TfrmSelectGoods *>(form);
        if (!picker)
            return 0;
        form->show();
        pumpEvents();
        preset = picker->suiCodeWhere->text();
        picker->suiCodeWhere->setText(QString());
        picker->siobtQueryClick();
        QTableView *v = picker->dbgSelect->view();
        for (int r = 0; r < picker->dtsSelect.rowCount(); ++r) {
            listed << picker->dtsSelect.value(r, QStringLiteral("GoodsCode")).toString();
            v->selectionModel()->select(v->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        picker->suibtSelect->click();
        return int(QDialog::Accepted);
    });
    typeGoods(*w, 0, QStringLiteral("无此'%"));
    EXPECT_EQ(preset, QStringLiteral("无此'%"));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("SP001"), QStringLiteral("SP002")}));
    QStringList lines;
    for (int r = 0; r < w->dtsDetail.rowCount(); ++r)
        if (!w->dtsDetail.value(r, QStringLiteral("GoodsNo")).toString().isEmpty())
            lines << w->dtsDetail.value(r, QStringLiteral("GoodsCode")).toString() + QLatin1Char('@')
                         + QString::number(w->dtsDetail.value(r, QStringLiteral("CKPrice")).toDouble());
    EXPECT_EQ(lines, (QStringList{QStringLiteral("SP001@15"), QStringLiteral("SP002@3")}));
}

TEST_P(BuyOrderWindow, PricePoliciesOfPurchases)
{
    // Receipts of S1: G1 at 11 and then 12.5; G4 (no reference price) at 12.5.
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CSOptions, CGroupNo, SGroupNo, BRefPrice, CostPrice, StopFlag) "
         "VALUES ('G4', 'SP004', '围巾', '条', 0, '001', '001', 0, 2, 0)");
    exec("INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo) VALUES (?,?,?)",
         {{"JR0001", "2026-01-01", "S1"}, {"JR0002", "2026-02-01", "S1"}});
    exec("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Price) VALUES (?,?,?,?)",
         {{"JR0001", 1, "G1", 11}, {"JR0002", 1, "G1", 12.5}, {"JR0002", 2, "G4", 12.5}});
    db::ensureRegistry(db());
    const int accountNo = 700000 + int(QCoreApplication::applicationPid() % 100000);
    db().exec(QStringLiteral("INSERT INTO msdb.AccountInfo (AccountNo, AccountName, DBName, CPriceX) VALUES (?,?,?,1.2)"),
              Params{accountNo, QStringLiteral("价格测试%1").arg(accountNo), QStringLiteral("pricetest%1").arg(accountNo)});
    core::Login().CurrentAccountNo = accountNo;
    struct Row {
        int policy;
        const char *supplier;
        const char *goods;
        double price;
    };
    const Row table[] = {
        {0, "GYS01", "SP001", 20},    // reference price
        {1, "GYS01", "SP001", 12.5},  // the latest receipt
        {1, "GYS02", "SP001", 0},     // no receipt from that supplier
        {2, "GYS01", "SP002", 4},     // level 3 price
        {2, "GYS01", "SP001", 20},    // level price 0: reference price
        {2, "GYS01", "SP004", 12.5},  // both 0: the latest receipt
        {3, "GYS01", "SP001", 18},    // cost price x CPriceX
    };
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    for (const Row &r : table) {
        core::Login().AccBuyPriceType = r.policy;
        w->bAdd->trigger();
        w->dtsMain.setValue(QStringLiteral("SupplierName"), QLatin1String(r.supplier));
        typeGoods(*w, 0, QLatin1String(r.goods));
        EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("OrigPrice")), r.price) << r.policy << " " << r.goods;
        EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Price")), r.price) << r.policy << " " << r.goods;
        w->bCancel->trigger();
    }
    db().exec(QStringLiteral("DELETE FROM msdb.AccountInfo WHERE AccountNo=?"), Params{accountNo});
}

TEST_P(BuyOrderWindow, GoodsOfOneColourAndSizeKeepOneGenericRow)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    typeGoods(*w, 0, QStringLiteral("SP002"));
    const int serial = w->dtsDetail.toInt(QStringLiteral("SerialNo"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 5);
    w->dtsDetail.post();
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 7);
    w->dtsDetail.post();
    ASSERT_EQ(csRows(*w, serial), 1);
    ASSERT_TRUE(w->dtsDetailCS.locate(QStringLiteral("SerialNo"), serial));
    EXPECT_EQ(w->dtsDetailCS.text(QStringLiteral("ColorNo")), QStringLiteral("001"));
    EXPECT_EQ(w->dtsDetailCS.text(QStringLiteral("SizeNo")), QStringLiteral("001"));
    EXPECT_DOUBLE_EQ(w->dtsDetailCS.toDouble(QStringLiteral("Quantity")), 7);
}

TEST_P(BuyOrderWindow, MatrixEntryWritesRowsAndAClearedCellDropsItsRow)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    typeGoods(*w, 0, QStringLiteral("SP001"));
    const int serial = w->dtsDetail.toInt(QStringLiteral("SerialNo"));
    std::function<void(TfrmCSShowForm &)> fill;
    int shown = 0;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *f = qobject_cast<TfrmCSShowForm *>(form);
        if (!f)
            return 0;
        f->show();
        pumpEvents();
        ++shown;
        EXPECT_EQ(f->RowCount, 5);   // three colours and the total row
        EXPECT_EQ(f->ColCount, 6);   // four sizes and the total column
        fill(*f);
        f->btnOKClick();
        return int(QDialog::Accepted);
    });
    fill = [&](TfrmCSShowForm &f) {
        cell(f, QStringLiteral("红"), QStringLiteral("S"))->setText(QStringLiteral("2"));
        cell(f, QStringLiteral("黑"), QStringLiteral("M"))->setText(QStringLiteral("3"));
        tavro::test::saveScreenshot(&f, QStringLiteral("buyorder-matrix"));
        // The options show their whole captions.
        for (QAbstractButton *option : {static_cast<QAbstractButton *>(f.chkSizeHor), static_cast<QAbstractButton *>(f.CheckBox1),
                                        static_cast<QAbstractButton *>(f.CheckBox2)})
            if (option->isVisible())
                EXPECT_GE(option->width(), option->sizeHint().width()) << option->text().toStdString();
        EXPECT_DOUBLE_EQ(f.dblTotalQty, 5);
        EXPECT_EQ(f.grdEditQty->item(f.RowCount - 1, f.ColCount - 1)->text(), QStringLiteral("5"));
    };
    w->EditLineColorSize(QStringLiteral("Quantity"), w->ColorSizeEditMode());
    EXPECT_EQ(csRows(*w, serial), 2);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 5);

    fill = [&](TfrmCSShowForm &f) {
        EXPECT_EQ(cell(f, QStringLiteral("黑"), QStringLiteral("M"))->text(), QStringLiteral("3"));
        cell(f, QStringLiteral("红"), QStringLiteral("S"))->setText(QString());
    };
    w->EditLineColorSize(QStringLiteral("Quantity"), w->ColorSizeEditMode());
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(csRows(*w, serial), 1);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 3);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("BuyAmount")), 60);
}

// What the matrix and the whole-order discount cannot hold is refused with a message, not turned
// into something else: "1e20" typed in a matrix cell, a discount of 1e20 %. (Letters in a grid
// cell are refused by the grid itself, tested with it.)
TEST_P(BuyOrderWindow, TypedNumbersAreRefusedRatherThanChanged)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    typeGoods(*w, 0, QStringLiteral("SP001"));
    QString matrixSaid, matrixCell;
    core::ScopedModalRunner runner([&](QWidget *form) {
        if (auto *f = qobject_cast<TfrmCSShowForm *>(form)) {
            f->show();
            pumpEvents();
            QTableWidgetItem *it = cell(*f, QStringLiteral("黑"), QStringLiteral("M"));
            it->setText(QStringLiteral("3"));
            f->grdEditQty->setCurrentItem(it);
            f->grdEditQty->editItem(it);
            pumpEvents();
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            EXPECT_NE(editor, nullptr);
            if (editor) {
                editor->selectAll();
                QTest::keyClicks(editor, QStringLiteral("1e20"));
                messages.clear();
                QTest::keyClick(editor, Qt::Key_Return);
                pumpEvents();
            }
            matrixSaid = messages.texts().join(QLatin1Char('|'));
            matrixCell = it->text();
            f->btnOKClick();
            return int(QDialog::Accepted);
        }
        if (auto *ask = qobject_cast<QInputDialog *>(form)) {
            ask->setTextValue(QStringLiteral("1e20"));
            return int(QDialog::Accepted);
        }
        return 0;
    });
    w->EditLineColorSize(QStringLiteral("Quantity"), w->ColorSizeEditMode());
    EXPECT_EQ(matrixSaid, QStringLiteral("“1e20”不是有效的数量！"));
    EXPECT_EQ(matrixCell, QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 3);

    // A whole-order discount of 1e20 % is no discount.
    const double discount = w->dtsDetail.toDouble(QStringLiteral("Discount"));
    messages.clear();
    w->NAllDiscount->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("折扣必须在0到100之间！")});
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Discount")), discount);
}

// Enter moves to the next cell of the line grid, and "查找商品" moves to the line of a goods.
TEST_P(BuyOrderWindow, EnterMovesToTheNextCellAndFindGoodsFindsTheLine)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.post();
    typeGoods(*w, 1, QStringLiteral("SP001"));
    w->dtsDetail.post();
    QTableView *grid = w->dbgDetail->view();
    const int code = w->dbgDetail->columnIndex(QStringLiteral("GoodsCode"));
    ASSERT_GE(code, 0);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, code));
    const QModelIndex before = grid->currentIndex();
    QTest::keyClick(grid, Qt::Key_Return);
    const QModelIndex after = grid->currentIndex();
    EXPECT_EQ(after.row(), 0);
    EXPECT_GT(grid->horizontalHeader()->visualIndex(after.column()), grid->horizontalHeader()->visualIndex(before.column()));

    ASSERT_TRUE(w->NFindGoods->isVisible());
    QString asked;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *ask = qobject_cast<QInputDialog *>(form);
        if (!ask)
            return 0;
        asked = ask->windowTitle() + QLatin1Char('|') + ask->labelText();
        ask->setTextValue(QStringLiteral("袜子"));
        return int(QDialog::Accepted);
    });
    w->dtsDetail.moveTo(1);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(asked, QStringLiteral("查询商品|请输入要查询的商品编号或名称"));
    EXPECT_EQ(w->dtsDetail.recNo(), 0);
}

TEST_P(BuyOrderWindow, OneHandPatternFillsEveryColourAndSize)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *f = qobject_cast<TfrmOneQuantity *>(form);
        if (!f)
            return 0;
        f->show();
        pumpEvents();
        f->suichkOnequantyClick();  // by size
        EXPECT_EQ(f->suichkOnequanty->text(), TfrmOneQuantity::ToColorCaption);
        for (int r = 0; r < f->dtsOneQuery.rowCount(); ++r) {
            const QString size = f->dtsOneQuery.value(r, QStringLiteral("CSName")).toString();
            if (size == QLatin1String("S"))
                f->dtsOneQuery.setValue(r, QStringLiteral("Quantity"), 1);
            else if (size == QLatin1String("M"))
                f->dtsOneQuery.setValue(r, QStringLiteral("Quantity"), 2);
        }
        f->suiButton1Click();
        return int(QDialog::Accepted);
    });
    w->NOneClick();
    ASSERT_TRUE(w->BillBlnOneQty);
    typeGoods(*w, 0, QStringLiteral("SP001"));
    const int serial = w->dtsDetail.toInt(QStringLiteral("SerialNo"));
    EXPECT_EQ(csRows(*w, serial), 12);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 9);
    EXPECT_DOUBLE_EQ(TfrmRootOrderBill::GetOneHandQuantity(w->dtsBillOneQty, QStringLiteral("C02"), QStringLiteral("Z02")), 2);
    EXPECT_DOUBLE_EQ(TfrmRootOrderBill::GetOneHandQuantity(w->dtsBillOneQty, QStringLiteral("C02"), QStringLiteral("Z04")), 0);

    // Outside editing the pattern cannot be armed.
    w->bCancel->trigger();
    messages.clear();
    w->NOneClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("单据在非编辑装不可用！")});
}

TEST_P(BuyOrderWindow, PickerFixesTheStatusForApprovedSources)
{
    struct Row {
        const char *where;
        bool locked;
    };
    const Row table[] = {{" a.SupplierNo='S1' And CheckFlag=1 ", true},
                         {" checkflag=1 ", true},
                         {" CheckFlag = 1 ", false},
                         {" COALESCE(a.StopFlag,0)=0 ", false}};
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    // The modal runner shows and inspects each picker.
    int checked = 0;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *p = qobject_cast<TfrmRootSelectOrder *>(form);
        p->show();
        pumpEvents();
        const Row &r = table[checked++];
        EXPECT_EQ(p->suicmbStatus->currentIndex(), r.locked ? 1 : 0) << r.where;
        EXPECT_EQ(p->suicmbStatus->isEnabled(), !r.locked) << r.where;
        p->suiButton6Click();
        return 0;
    });
    for (const Row &r : table)
        core::formRegistry().runModal(QStringLiteral("TfrmSelectBOrder"), w,
                                      [&](QWidget *f) { static_cast<TfrmRootSelectOrder *>(f)->setWhereStr(QLatin1String(r.where)); });
    EXPECT_EQ(checked, 4);
}

// The maker of a document is the operator logged in: neither typing nor pasting changes it.
TEST_P(BuyOrderWindow, TheMakerIsTheOperatorAndCannotBeTyped)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    auto *maker = w->findChild<QLineEdit *>(QStringLiteral("suidbOperator"));
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(maker->text(), QStringLiteral("张三"));
    maker->setFocus();
    QTest::keyClick(maker, Qt::Key_End);
    QTest::keyClick(maker, Qt::Key_Backspace);
    typeText(maker, QStringLiteral("李四"));
    QApplication::clipboard()->setText(QStringLiteral("王五"));
    QTest::keyClick(maker, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(maker->text(), QStringLiteral("张三"));
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 1);
    w->dtsDetail.post();
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Operator FROM JHOrder")).toString(), QStringLiteral("张三"));
}

TEST_P(BuyOrderWindow, AnOrderIsEnteredSavedApprovedAndUnapprovedThroughTheWindow)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    const QString preview = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(preview, QStringLiteral("JD0001"));
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 10);
    w->dtsDetail.setValue(QStringLiteral("Price"), 5);
    w->dtsDetail.post();
    // A scanned colour x size barcode fills the next line.
    ASSERT_TRUE(w->InputBarcodeLine(QStringLiteral("690001C01Z02"), 2));
    ASSERT_TRUE(w->InputBarcodeLine(QStringLiteral("690001C01Z02"), 1));
    EXPECT_FALSE(w->InputBarcodeLine(QStringLiteral("nothing"), 1));
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("没有找到该条形码！")));
    // A delivery date still being typed counts: one that is no date is refused, one with a short
    // day is saved as shown.
    auto *delivery = w->findChild<TDateInput *>(QStringLiteral("dbDeliveryDate"));
    ASSERT_NE(delivery, nullptr);
    auto typeDelivery = [&](const QString &text) {
        delivery->setFocus();
        delivery->findChild<QLineEdit *>()->selectAll();
        QTest::keyClicks(delivery, text);
    };
    typeDelivery(QStringLiteral("2027-02-30"));
    w->bSave->trigger();
    EXPECT_EQ(messages.texts().last(), DataBinder::unfinishedDateHint());
    EXPECT_TRUE(w->bSave->isEnabled());
    EXPECT_EQ(count(db(), QStringLiteral("JHOrder")), 0);
    typeDelivery(QStringLiteral("2027-1-5"));
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db().query(QStringLiteral("SELECT DeliveryDate FROM JHOrder")).toDateTime(QStringLiteral("DeliveryDate")).date(), QDate(2027, 1, 5));

    const Dataset header = db().query(QStringLiteral("SELECT OrderNo, SupplierNo, StoreNo, Amount, CheckFlag FROM JHOrder"));
    ASSERT_EQ(header.rowCount(), 1);
    EXPECT_EQ(header.text(QStringLiteral("OrderNo")), QStringLiteral("JD0001"));
    EXPECT_EQ(header.text(QStringLiteral("SupplierNo")), QStringLiteral("S1"));
    EXPECT_DOUBLE_EQ(header.toDouble(QStringLiteral("Amount")), 50 + 3 * 20);
    EXPECT_EQ(count(db(), QStringLiteral("JHOrderDetail")), 2);
    EXPECT_EQ(count(db(), QStringLiteral("JHOrderDetailCS")), 2);  // the generic row and one colour x size row
    EXPECT_EQ(w->dtsDetail.rowCount(), documentforms::kDocumentGridRows);

    w->bCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo='JD0001'")).toInt(), 1);
    EXPECT_EQ(w->HeaderText(QStringLiteral("CheckMan")), QStringLiteral("张三"));
    EXPECT_FALSE(w->bCheck->isEnabled());
    EXPECT_TRUE(w->bUnCheck->isEnabled());
    w->bCheck->trigger();  // disabled: nothing happens

    w->bUnCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo='JD0001'")).toInt(), 0);
    EXPECT_TRUE(w->bCheck->isEnabled());

    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("新增[采购订单]完毕,单据编号为(JD0001)"))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("审核[采购订单 ]完毕,单据编号为(JD0001)")));
    EXPECT_TRUE(log.contains(QStringLiteral("反审核[采购订单 ]完毕,单据编号为(JD0001)")));

    // The picker finds it again by a number fragment; typed "%" matches nothing.
    QString picked;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *p = qobject_cast<TfrmRootSelectOrder *>(form);
        if (!p)
            return 0;
        p->show();
        pumpEvents();
        p->edtOrderNo->setText(QStringLiteral("%"));
        p->btQueryClick();
        EXPECT_TRUE(p->dtsMain.isEmpty());
        p->edtOrderNo->setText(QStringLiteral("0001"));
        p->btQueryClick();
        EXPECT_EQ(p->dtsMain.rowCount(), 1);
        EXPECT_EQ(p->dtsDetail.rowCount(), 2);
        p->btSelectClick();
        picked = p->OrderNo();
        return int(QDialog::Accepted);
    });
    w->bAdd->trigger();
    w->bCancel->trigger();
    w->bQuery->trigger();
    EXPECT_EQ(picked, QStringLiteral("JD0001"));
    EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QStringLiteral("JD0001"));

    // A copy is a new order with the same lines; deleting the original leaves the copy.
    w->bCopy->trigger();
    EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QStringLiteral("JD0002"));
    EXPECT_EQ(w->HeaderText(QStringLiteral("CheckFlag")), QStringLiteral("0"));
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(db(), QStringLiteral("JHOrderDetail")), 4);
    w->bFirOrder->trigger();
    ASSERT_EQ(w->HeaderText(QStringLiteral("OrderNo")), QStringLiteral("JD0001"));
    w->bDeleteOrder->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM JHOrder WHERE OrderNo='JD0001'")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM JHOrderDetailCS WHERE OrderNo='JD0002'")).toInt(), 2);
    EXPECT_TRUE(logLines().contains(QStringLiteral("删除[采购订单]完毕,单据编号为(JD0001)")));
}

// The text printed by the window's print-menu item of that name (one copy, no preview).
QString printedText(TfrmRootOrderBill &w, const QString &item, const QString &file)
{
    QAction *action = nullptr;
    for (QAction *a : w.suiPrintMenu->actions())
        if (a->text() == item)
            action = a;
    if (!action) {
        ADD_FAILURE() << "no print item " << item.toStdString();
        return {};
    }
    QFile::remove(file);
    auto previous = core::setDirectPrinter([&](const report::RenderedReport &r) { r.writePdf(file); });
    action->trigger();
    core::setDirectPrinter(previous);
    return QFile::exists(file) ? tavro::test::pdfText(file) : QString();
}

// Un-approving an order of which goods were already received is refused in the refusal's own
// words, shown as a refusal (information box, no caption), not as a failed save.
TEST_P(BuyOrderWindow, UnapprovalRefusalSpeaksOfTheReceivedGoods)
{
    TfrmRootOrderBill *w = savedTwoLineOrder();
    ASSERT_NE(w, nullptr);
    w->bCheck->trigger();
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo='JD0001'")).toInt(), 1);
    tavro::test::saveScreenshot(w->window(), QStringLiteral("buyorder-approved"));
    // The approval time shows whole.
    auto *checkDate = w->findChild<QLineEdit *>(QStringLiteral("dbCheckDate"));
    ASSERT_NE(checkDate, nullptr);
    ASSERT_FALSE(checkDate->text().isEmpty());
    EXPECT_GE(checkDate->width(), checkDate->fontMetrics().horizontalAdvance(checkDate->text()) + 8) << checkDate->text().toStdString();
    db().exec(QStringLiteral("UPDATE JHOrderDetail SET InStoreQty=1 WHERE OrderNo='JD0001' AND GoodsNo IS NOT NULL"));
    messages.clear();
    w->bUnCheck->trigger();
    ASSERT_EQ(messages.shown.size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages.last().text, QStringLiteral("该单已入库，不能反审核！"));
    EXPECT_TRUE(messages.last().caption.isEmpty());
    EXPECT_EQ(messages.last().icon, QMessageBox::Information);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo='JD0001'")).toInt(), 1);
}

// The shipped template prints the header and the lines; a template naming "StortStr" orders the
// lines; the lines grid is padded again afterwards.
TEST_P(BuyOrderWindow, PrintsTheOrderThroughItsShippedTemplate)
{
    db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', '90002', '01')"));
    report::ReportTemplate sorted = report::ReportTemplate::fromXml(
        db().scalar(QStringLiteral("SELECT Report FROM XTReport WHERE ModuleNo='frmBuyOrder' AND IsDefault=1")).toByteArray());
    sorted.setVariable(QStringLiteral("StortStr"), QStringLiteral("GoodsCode"));
    db().exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report, IsDefault) VALUES ('frmBuyOrder', '按编号排序', ?, 0)"),
              Params{sorted.toXml()});
    TfrmRootOrderBill *w = savedTwoLineOrder();
    ASSERT_NE(w, nullptr);
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/buyorder_%1.pdf").arg(int(GetParam()));

    const QString text = printedText(*w, QStringLiteral("进货订单"), file);
    for (const QString &expected : {QStringLiteral("进货订单"), QStringLiteral("单据编号：JD0001"), QStringLiteral("供应商：东方布业"),
                                    QStringLiteral("订货仓库：总仓"), QStringLiteral("制单人：张三"), QStringLiteral("袜子"),
                                    QStringLiteral("男装衬衫"), QStringLiteral("合计"), QStringLiteral("110"),
                                    QStringLiteral("金额大写：") + core::AmountToChinese(110), QStringLiteral("操作员：张三")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("SP002")), text.indexOf(QStringLiteral("SP001")));
    EXPECT_EQ(tavro::test::pdfPages(file), 1);
    EXPECT_EQ(w->dtsDetail.rowCount(), documentforms::kDocumentGridRows);

    const QString reversed = printedText(*w, QStringLiteral("按编号排序"), file);
    EXPECT_GT(reversed.indexOf(QStringLiteral("SP002")), reversed.indexOf(QStringLiteral("SP001"))) << reversed.toStdString();
    EXPECT_EQ(w->dtsDetail.rowCount(), documentforms::kDocumentGridRows);
}

// The colour x size displays paint line rows sky blue and their colour or size rows white; the
// summary display paints nothing.
TEST_P(BuyOrderWindow, ColourSizeDisplayColoursItsLineRows)
{
    TfrmRootOrderBill *w = savedTwoLineOrder();
    ASSERT_NE(w, nullptr);
    const auto background = [&](int row) {
        return w->dbgDetail->model()->data(w->dbgDetail->model()->index(row, 0), Qt::BackgroundRole);
    };
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        mode == 1 ? w->ShowSizesAcross() : w->ShowColorsAcross();
        ASSERT_EQ(w->dbgDetail->dataset(), &w->dtsDetailShow);
        int lines = 0, others = 0;
        for (int r = 0; r < w->dtsDetailShow.rowCount(); ++r) {
            const bool line = !w->dtsDetailShow.value(r, QStringLiteral("GoodsCode")).toString().isEmpty();
            EXPECT_EQ(background(r).value<QColor>(), line ? documentforms::PivotLineColor : QColor(Qt::white)) << r;
            ++(line ? lines : others);
        }
        EXPECT_EQ(lines, 2);
        EXPECT_GE(others, 4);   // a colour or size row and a separator per line
    }
    w->ShowLineSummary();
    EXPECT_FALSE(background(0).isValid());
}

// The "..." buttons of the lines' picker columns: the goods code and unit columns carry them, a
// plain column none; the button of the goods code clears it, which opens the goods picker.
TEST_P(BuyOrderWindow, PickerColumnsOfTheLinesHaveTheirButtons)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    const auto delegateOf = [&](const char *field) {
        return qobject_cast<EllipsisDelegate *>(w->dbgDetail->view()->itemDelegateForColumn(w->dbgDetail->columnIndex(QLatin1String(field))));
    };
    ASSERT_NE(delegateOf("GoodsCode"), nullptr);
    EXPECT_NE(delegateOf("Unit"), nullptr);
    EXPECT_EQ(delegateOf("Quantity"), nullptr);

    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.post();
    const QModelIndex cell = w->dbgDetail->model()->index(0, w->dbgDetail->columnIndex(QStringLiteral("GoodsCode")));
    std::unique_ptr<QWidget> editor(delegateOf("GoodsCode")->createEditor(w->dbgDetail->view()->viewport(), {}, cell));
    delegateOf("GoodsCode")->setEditorData(editor.get(), cell);
    EXPECT_EQ(editor->findChild<QLineEdit *>()->text(), QStringLiteral("SP002"));
    QStringList opened;
    {
        core::ScopedModalRunner runner([&](QWidget *form) {
            opened << form->objectName();
            return 0;
        });
        editor->findChild<QToolButton *>(QStringLiteral("btEllipsis"))->click();
        pumpEvents();
    }
    EXPECT_EQ(opened.size(), 1) << opened.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(w->dtsDetail.value(0, QStringLiteral("GoodsCode")).toString().isEmpty());
}

// A bill whose lines carry an expense item and the two accounts of a transfer.
class LineChooserBill : public TfrmRootOrderBill {
public:
    LineChooserBill() : TfrmRootOrderBill(core::FormCreateArgs{}) {}
    void open()
    {
        Dataset lines;
        for (const char *f : {"SerialNo", "ExpenseNo", "ExpenseCode", "ExpenseName", "OutRePayType", "OutRePayName", "InRePayType",
                              "InRePayName", "Amount"})
            lines.addField(QLatin1String(f));
        dtsDetail = lines;
        dtsDetailAfterOpen();
        dtsDetail.moveTo(0);
    }
};

// Picks the row of key in the next pick dialog (closes it without a pick for an empty key).
class PickInDialog {
public:
    explicit PickInDialog(const QString &key)
        : m_runner([key, this](QWidget *form) {
              auto *dialog = qobject_cast<core::TfrmSelect *>(form);
              if (!dialog)
                  return 0;
              ++shown;
              dialog->show();
              pumpEvents();
              if (!key.isEmpty() && dialog->dtsSelect.locate(dialog->strTableKey, key))
                  dialog->dbgSelectDblClick();
              else
                  dialog->suibtQuitClick();
              return dialog->result();
          })
    {
    }
    int shown = 0;

private:
    core::ScopedModalRunner m_runner;
};

// The line's expense item by its typed name or through its picker; the transfer accounts through
// the account picker, never the same account on both sides.
TEST_P(BuyOrderWindow, LineChoosersFillExpenseItemsAndTransferAccounts)
{
    exec("INSERT INTO JBExpense (ExpenseNo, ExpenseCode, ExpenseName, TypeNo) VALUES (?,?,?,?)",
         {{"E1", "F01", "运费", "10002"}, {"E2", "F02", "装卸费", "10002"}});
    exec("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, Amount) VALUES (?,?,?,0)", {{"A2", "ZH02", "银行"}});
    LineChooserBill bill;
    bill.open();
    Dataset &line = bill.dtsDetail;
    const auto value = [&](const char *f) { return line.text(QLatin1String(f)); };

    {
        PickInDialog none{QString()};
        line.setValue(QStringLiteral("ExpenseName"), QStringLiteral("运费"));
        EXPECT_EQ(none.shown, 0);
    }
    EXPECT_EQ(value("ExpenseNo"), QStringLiteral("E1"));
    EXPECT_EQ(value("ExpenseCode"), QStringLiteral("F01"));
    {
        PickInDialog cancel{QString()};
        line.setValue(QStringLiteral("ExpenseName"), QStringLiteral("没有的项目"));
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_EQ(value("ExpenseNo"), QStringLiteral("E1"));   // a miss changes nothing
    {
        PickInDialog pick(QStringLiteral("E2"));
        bill.LineExpenseButtonClick();
        EXPECT_EQ(pick.shown, 1);
    }
    EXPECT_EQ(value("ExpenseNo"), QStringLiteral("E2"));
    EXPECT_EQ(value("ExpenseName"), QStringLiteral("装卸费"));

    struct Case {
        const char *label, *field, *pick;
        const char *outNo, *inNo, *hint;
    };
    const Case cases[] = {
        {"out account", "OutRePayName", "A1", "A1", "", ""},
        {"in account the same", "InRePayName", "A1", "A1", "", "转出帐户与转入帐户不能相同！"},
        {"in account", "InRePayName", "A2", "A1", "A2", ""},
        {"out account cancelled", "OutRePayName", "", "", "A2", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        messages.clear();
        {
            PickInDialog pick(QString::fromLatin1(c.pick));
            line.setValue(QLatin1String(c.field), QStringLiteral("x"));
            EXPECT_EQ(pick.shown, 1);
        }
        EXPECT_EQ(value("OutRePayType"), QString::fromLatin1(c.outNo));
        EXPECT_EQ(value("InRePayType"), QString::fromLatin1(c.inNo));
        EXPECT_EQ(value("OutRePayName"), *c.outNo ? QStringLiteral("现金") : QString());
        EXPECT_EQ(messages.texts(), *c.hint ? QStringList{QString::fromUtf8(c.hint)} : QStringList{});
    }
}

// Prices the operator may not see print masked, in the lines and in the header's totals.
TEST_P(BuyOrderWindow, PrintMasksPricesTheOperatorMayNotSee)
{
    TfrmRootOrderBill *w = savedTwoLineOrder();
    ASSERT_NE(w, nullptr);
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/buyorder_masked_%1.pdf").arg(int(GetParam()));
    const QString text = printedText(*w, QStringLiteral("进货订单"), file);
    EXPECT_TRUE(text.contains(QStringLiteral("金额大写：******"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("袜子")));
    EXPECT_FALSE(text.contains(QStringLiteral("110"))) << text.toStdString();
    EXPECT_GE(text.count(QStringLiteral("******")), 10);   // five price columns of two lines
}

// A masked price stays masked in the cell editor, and the order picker masks the orders'
// purchase amounts and offers no export without the export right.
TEST_P(BuyOrderWindow, MaskedPricesStayHiddenInTheCellEditorAndTheOrderPicker)
{
    TfrmRootOrderBill *w = savedTwoLineOrder();
    ASSERT_NE(w, nullptr);
    w->bEdit->trigger();
    QTableView *grid = w->dbgDetail->view();
    const int origPrice = w->dbgDetail->columnIndex(QStringLiteral("OrigPrice"));
    ASSERT_GE(origPrice, 0);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, origPrice));
    grid->edit(grid->currentIndex());
    pumpEvents();
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("******"));
    QTest::keyClick(editor, Qt::Key_Escape);
    w->bCancel->trigger();

    db().exec(QStringLiteral("DELETE FROM XTOPRight WHERE UserNo='01' AND ModuleId='410001' AND RightTypeNo='06'"));
    core::CloseForm(w);
    pumpEvents();
    w = openWindow();
    ASSERT_NE(w, nullptr);
    QStringList shown;
    bool exportShown = true;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *picker = qobject_cast<documentforms::TfrmRootSelectOrder *>(form);
        if (!picker)
            return 0;
        picker->show();
        pumpEvents();
        exportShown = picker->suiButton5->isVisible();
        const QAbstractItemModel *model = picker->dbgMain->view()->model();
        for (const char *field : {"Amount", "BuyAmount", "TaxAmount"}) {
            const int c = picker->dbgMain->columnIndex(QString::fromLatin1(field));
            shown << (c < 0 || model->rowCount() == 0 ? QStringLiteral("?") : model->data(model->index(0, c)).toString());
        }
        picker->suiButton6Click();
        return 0;
    });
    w->bQuery->trigger();
    EXPECT_FALSE(exportShown);
    EXPECT_EQ(shown, QStringList(3, QStringLiteral("******")));
}

// Prices the operator may not see stay out of the exported sheet too.
TEST_P(BuyOrderWindow, ExportLeavesMaskedPricesOut)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 4);
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled());
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/order_%1").arg(int(GetParam()));
    tavro::ScopedSaveFileDialog dialog([&](QWidget *, const QString &, const QString &) { return file; });
    w->bExcel->setEnabled(true);
    w->bExcelExecute();
    const tavro::test::XlsCells cells = tavro::test::readXlsBack(file + QStringLiteral(".xls"));
    ASSERT_FALSE(cells.isEmpty());
    QStringList titles;
    for (const QVariant &v : cells.first())
        titles << v.toString();
    EXPECT_TRUE(titles.contains(QStringLiteral("数量"))) << titles.join(QLatin1Char(',')).toStdString();
    for (const char *masked : {"原价", "单价", "货款", "税额", "金额"})
        EXPECT_FALSE(titles.contains(QString::fromUtf8(masked))) << masked;
    // The title row, the one line and the totals row: no padding lines. The program's own import
    // reads the file as it is.
    EXPECT_EQ(cells.size(), 3);
    EXPECT_EQ(ReadXlsSheet(file + QStringLiteral(".xls")).rows.size(), cells.size());
}

// The prepayment box under its right: ticked, it sets the mode and opens the account; unticked,
// it clears them; without the right nothing changes.
TEST_P(BuyOrderWindow, SettlementBoxFollowsItsRight)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    auto *pay = w->findChild<QCheckBox *>(QStringLiteral("chkSelectPay"));
    auto *account = w->findChild<QLineEdit *>(QStringLiteral("suidbRePayType"));
    ASSERT_TRUE(pay && account);
    EXPECT_TRUE(w->findChild<QWidget *>(QStringLiteral("grbSelectType"))->isEnabled());
    pay->click();
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("SettleTypeFlag")), 2);
    EXPECT_TRUE(account->isEnabled());
    w->dtsMain.setValue(QStringLiteral("RePayName"), QStringLiteral("ZH01"));
    EXPECT_EQ(w->HeaderText(QStringLiteral("RePayType")), QStringLiteral("A1"));
    pay->click();
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("SettleTypeFlag")), 0);
    EXPECT_TRUE(w->dtsMain.isNull(QStringLiteral("RePayType")));
    EXPECT_FALSE(account->isEnabled());

    db().exec(QStringLiteral("DELETE FROM XTOPRight WHERE UserNo='01' AND RightTypeNo='11'"));
    messages.clear();
    pay->click();
    EXPECT_FALSE(pay->isChecked());
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("SettleTypeFlag")), 0);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("对不起，你没有权限使用改功能!")});
}

TAVRO_INSTANTIATE_ENGINES(BuyOrderWindow);

} // namespace

namespace {

// A bill window whose lines are payment lines, to drive the collation rule through its handlers.
class CollationBill : public TfrmRootOrderBill {
public:
    CollationBill() : TfrmRootOrderBill(core::FormCreateArgs{}) {}
    void open(const Dataset &lines)
    {
        dtsDetail = lines;
        dtsDetailAfterOpen();
    }
};

TEST(BillLines, CollationLinesSumSettledAndAdjusted)
{
    CollationBill bill;
    Dataset lines;
    for (const char *f : {"SerialNo", "PayOrderNo", "NowCollated", "Adjust", "Amount"})
        lines.addField(QLatin1String(f));
    bill.open(lines);
    EXPECT_EQ(bill.dtsDetail.rowCount(), documentforms::kDocumentGridRows);
    bill.dtsDetail.moveTo(0);
    bill.dtsDetail.setValue(QStringLiteral("NowCollated"), 500);
    bill.dtsDetail.setValue(QStringLiteral("Adjust"), -20);
    EXPECT_DOUBLE_EQ(bill.dtsDetail.toDouble(QStringLiteral("Amount")), 480);
    EXPECT_EQ(bill.dtsDetail.toInt(QStringLiteral("SerialNo")), 1);
}

} // namespace
