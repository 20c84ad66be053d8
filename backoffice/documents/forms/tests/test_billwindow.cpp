// The behaviours of the document window bases, tested once over the test kind: toolbar states,
// line arithmetic through the line handlers, goods typed, scanned and picked, prices, matrix and
// one-hand entry, the colour x size displays and the line choosers.
#include "testbill.h"

#include "tavro/core/select.h"
#include "tavro/documentforms/csentry.h"
#include "tavro/masterdata/goodsforms.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/messages.h"

#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include "tavro/test/xvfbchild.h"
#include "tavro/test/waits.h"

using namespace tavro;
using namespace tavro::documentformstest;
using documentforms::TfrmCSShowForm;
using documentforms::TfrmOneQuantity;
using documentforms::TfrmRootOrderBill;
using tavro::EllipsisDelegate;

namespace {

using coretest::pumpEvents;

class BillWindow : public BillWindowFixture {
protected:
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
};

TEST_P(BillWindow, OpensForAPlainOperatorWithTheKindsFacts)
{
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Kind(), &testBillKind());
    EXPECT_FALSE(w->OpNoViewRight);
    EXPECT_TRUE(w->bAdd->isEnabled());
    EXPECT_EQ(w->dtsDetail.rowCount(), documentforms::kDocumentGridRows);
}

// The window's datasets are its document's: a refused save names the line as the grid shows it
// (a blank row between lines does not shift it), the grid keeps its blank rows for the typing to
// go on, and the corrected document saves.
TEST_P(BillWindow, TheWindowSavesItsOwnDocument)
{
    TfrmRootOrderBill *w = newBill();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Doc(), nullptr);
    EXPECT_EQ(&w->Doc()->header(), &w->dtsMain);
    EXPECT_EQ(&w->Doc()->lines(), &w->dtsDetail);
    EXPECT_EQ(&w->Doc()->colorSize(), &w->dtsDetailCS);
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 2);
    w->dtsDetail.post();
    typeGoods(*w, 2, QStringLiteral("SP001"));
    w->dtsDetail.setValue(QStringLiteral("Memo"), QString(201, QLatin1Char('x')));
    w->dtsDetail.post();
    messages.clear();
    w->bSave->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("第2行“备注”超过了200个字符！")});
    EXPECT_TRUE(w->bSave->isEnabled());
    EXPECT_EQ(w->dtsDetail.rowCount(), documentforms::kDocumentGridRows);
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("GoodsNo")), QStringLiteral("G1"));
    EXPECT_EQ(w->dbgDetail->view()->currentIndex().column(), w->dbgDetail->columnIndex(QStringLiteral("Memo")));

    w->dtsDetail.setValue(QStringLiteral("Memo"), QStringLiteral("短"));
    w->dtsDetail.post();
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(w->Doc()->number(), no);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JHOrderDetail WHERE OrderNo=?"), Params{no}).toInt(), 2);
    EXPECT_TRUE(w->bEdit->isEnabled());
}

TEST_P(BillWindow, LineArithmeticRunsThroughTheLineHandlers)
{
    TfrmRootOrderBill *w = newBill();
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
}

// The barcode bar (Ctrl+Alt+B) as a scanner or a typist uses it: Enter adds the line, an unknown
// code says so, and the box keeps the focus for the next scan.
TEST_P(BillWindow, EnterInTheBarcodeBarAddsTheScannedLine)
{
    TfrmRootOrderBill *w = newBill();
    ASSERT_NE(w, nullptr);
    // Keys reach the form as they do on screen: through its active window and focused input.
    w->window()->show();
    w->window()->activateWindow();
    tavro::test::waitForActive(w->window());
    ASSERT_EQ(w->N18->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+B")));
    w->N18->trigger();
    pumpEvents();
    auto *bar = w->findChild<QLineEdit *>(QStringLiteral("suiEdtBarcode"));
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

TEST_P(BillWindow, ToolbarStatesFollowTheStateTable)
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
    TfrmRootOrderBill *w = newBill();
    ASSERT_NE(w, nullptr);
    for (const Row &r : table)
        EXPECT_EQ(w->findChild<QAction *>(QLatin1String(r.action))->isEnabled(), r.inNew) << "new: " << r.action;
    w->bCancel->trigger();
    for (const Row &r : table) {
        EXPECT_EQ(w->findChild<QAction *>(QLatin1String(r.action))->isEnabled(), r.inBrowse) << "browse: " << r.action;
    }
}

// A code that finds no goods opens the goods pick dialog with the text as its preset and the
// stopped goods left out; every selected goods becomes a line, in order, with its cost price.
TEST_P(BillWindow, UnknownCodeOpensTheGoodsPickDialogAndEveryPickBecomesALine)
{
    TfrmRootOrderBill *w = newBill();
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

// Enter on a goods code that finds nothing opens the picker; a goods chosen there with the
// button or a double-click fills the line and the cursor moves on by one cell, as after any Enter.
TEST_P(BillWindow, EnterThroughTheGoodsPickerMovesOneCell)
{
    TfrmRootOrderBill *w = newBill();
    ASSERT_NE(w, nullptr);
    w->window()->show();
    bool doubleClick = false;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *picker = qobject_cast<masterdata::TfrmSelectGoods *>(form);
        if (!picker)
            return 0;
        form->show();
        pumpEvents();
        picker->suiCodeWhere->setText(QStringLiteral("SP002"));
        QTest::mouseClick(picker->siobtQuery, Qt::LeftButton);
        QTableView *v = picker->dbgSelect->view();
        int first = 0;
        while (v->isColumnHidden(first))
            ++first;
        const QPoint row = v->visualRect(v->model()->index(0, first)).center();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, row);
        if (doubleClick)
            QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, row);
        else
            QTest::mouseClick(picker->suibtSelect, Qt::LeftButton);
        return picker->result();
    });
    QTableView *grid = w->dbgDetail->view();
    const int code = w->dbgDetail->columnIndex(QStringLiteral("GoodsCode"));
    ASSERT_GE(code, 0);
    int next = grid->horizontalHeader()->visualIndex(code) + 1;
    while (grid->isColumnHidden(grid->horizontalHeader()->logicalIndex(next)))
        ++next;
    for (const int line : {0, 1}) {
        doubleClick = line == 1;
        SCOPED_TRACE(doubleClick ? "double-click" : "button");
        EXPECT_EQ(typeIntoCell(*w, line, QStringLiteral("GoodsCode"), QStringLiteral("NOSUCH")), QStringList{});
        pumpEvents();
        EXPECT_EQ(w->dtsDetail.value(line, QStringLiteral("GoodsCode")).toString(), QStringLiteral("SP002"));
        const QModelIndex now = grid->currentIndex();
        EXPECT_EQ(now.row(), line);
        EXPECT_EQ(grid->horizontalHeader()->visualIndex(now.column()), next);
    }
}

// The policy price reaches a new line through the services, for the side the kind names.
TEST_P(BillWindow, PricePoliciesOfPurchases)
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

TEST_P(BillWindow, GoodsOfOneColourAndSizeKeepOneGenericRow)
{
    TfrmRootOrderBill *w = newBill();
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

TEST_P(BillWindow, MatrixEntryWritesRowsAndAClearedCellDropsItsRow)
{
    TfrmRootOrderBill *w = newBill();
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

// Cells of tenths add up to the line's quantity held to the quantity places: 0.1 and 0.2 make a
// line of 0.3, not 0.30000000000000004, and the cells keep what was typed.
TEST_P(BillWindow, CellsOfTenthsMakeTheirLineExactly)
{
    TfrmRootOrderBill *w = newBill();
    ASSERT_NE(w, nullptr);
    typeGoods(*w, 0, QStringLiteral("SP001"));
    const int serial = w->dtsDetail.toInt(QStringLiteral("SerialNo"));
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *f = qobject_cast<TfrmCSShowForm *>(form);
        if (!f)
            return 0;
        f->show();
        pumpEvents();
        cell(*f, QStringLiteral("红"), QStringLiteral("S"))->setText(QStringLiteral("0.1"));
        cell(*f, QStringLiteral("黑"), QStringLiteral("M"))->setText(QStringLiteral("0.2"));
        f->btnOKClick();
        return int(QDialog::Accepted);
    });
    w->EditLineColorSize(QStringLiteral("Quantity"), w->ColorSizeEditMode());
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 0.3);
    QList<double> cells;
    for (int r = 0; r < w->dtsDetailCS.rowCount(); ++r)
        if (w->dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() == serial)
            cells << w->dtsDetailCS.value(r, QStringLiteral("Quantity")).toDouble();
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (QList<double>{0.1, 0.2}));
}

// What the matrix and the whole-order discount cannot hold is refused with a message, not turned
// into something else: "1e20" or a fifth decimal place typed in a matrix cell, a discount of
// 1e20 %. (Letters in a grid cell are refused by the grid itself, tested with it.)
TEST_P(BillWindow, TypedNumbersAreRefusedRatherThanChanged)
{
    TfrmRootOrderBill *w = newBill();
    ASSERT_NE(w, nullptr);
    typeGoods(*w, 0, QStringLiteral("SP001"));
    const struct {
        const char *typed, *said;
    } refused[] = {
        {"1e20", "“1e20”不是有效的数量！"},
        {"0.00004", "“数量”的值“0.00004”最多只能有4位小数！"},
    };
    QStringList matrixSaid;
    QString matrixCell;
    core::ScopedModalRunner runner([&](QWidget *form) {
        if (auto *f = qobject_cast<TfrmCSShowForm *>(form)) {
            f->show();
            pumpEvents();
            QTableWidgetItem *it = cell(*f, QStringLiteral("黑"), QStringLiteral("M"));
            it->setText(QStringLiteral("3"));
            for (const auto &r : refused) {
                // A refused edit keeps its editor open for typing again.
                if (!qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
                    f->grdEditQty->setCurrentItem(it);
                    f->grdEditQty->editItem(it);
                    pumpEvents();
                }
                auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                EXPECT_NE(editor, nullptr);
                if (editor) {
                    editor->selectAll();
                    QTest::keyClicks(editor, QLatin1String(r.typed));
                    messages.clear();
                    QTest::keyClick(editor, Qt::Key_Return);
                    pumpEvents();
                }
                matrixSaid << messages.texts().join(QLatin1Char('|'));
            }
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
    QStringList said;
    for (const auto &r : refused)
        said << QString::fromUtf8(r.said);
    EXPECT_EQ(matrixSaid, said);
    EXPECT_EQ(matrixCell, QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 3);

    // A whole-order discount of 1e20 % is no discount.
    const double discount = w->dtsDetail.toDouble(QStringLiteral("Discount"));
    messages.clear();
    w->NAllDiscount->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("折扣必须在0到100之间！")});
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Discount")), discount);
}

// The window bases' grid: figures typed into a price cell are refused or taken without the
// window ever losing its cell editor, and an edit that fails to be written keeps its cell.
TEST_P(BillWindow, FiguresTypedIntoTheGridAreCheckedWithoutLosingTheEditor)
{
    TfrmRootOrderBill *w = newBill();
    ASSERT_NE(w, nullptr);
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 3);
    w->dtsDetail.post();
    checkFigureCellTyping(*w, 0, QStringLiteral("Price"), QStringLiteral("单价"));
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("BuyAmount")).toDouble(), 240);
}

// Whatever reads the window's data first ends the open cell edit: a price typed and left in its
// editor is what Ctrl+S, the 保存 button, and closing (its question answered No, then Ctrl+S) save.
// A price the grid refuses stops the save with its message.
TEST_P(BillWindow, SavingByKeysOrButtonsTakesWhatIsBeingTyped)
{
    const auto typeLeavingTheEditorOpen = [](TfrmRootOrderBill &w, const QString &field, const QString &text) {
        w.window()->activateWindow();
        tavro::test::waitForActive(w.window());
        QTableView *view = w.dbgDetail->view();
        const QModelIndex cell = view->model()->index(0, w.dbgDetail->columnIndex(field));
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::keyClick(view, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "no cell editor on " << field.toStdString();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    };
    const auto ctrlS = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier); };
    const struct {
        const char *what;
        std::function<void(TfrmRootOrderBill &)> save;
    } saves[] = {
        {"Ctrl+S", [&](TfrmRootOrderBill &) { ctrlS(); }},
        {"保存", [](TfrmRootOrderBill &w) { QTest::mouseClick(w.findChild<QToolButton *>(QStringLiteral("suitbSave")), Qt::LeftButton); }},
        {"closing",
         [&](TfrmRootOrderBill &w) {
             messages.answers << QMessageBox::No;
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             pumpEvents();
             EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据没有保存，确实要退出吗？")});
             EXPECT_TRUE(w.isVisible());
             messages.clear();
             ctrlS();
         }},
    };
    int price = 60;
    for (const auto &c : saves) {
        SCOPED_TRACE(c.what);
        TfrmRootOrderBill *w = newBill();
        ASSERT_NE(w, nullptr);
        typeGoods(*w, 0, QStringLiteral("SP002"));
        w->dtsDetail.setValue(QStringLiteral("Quantity"), 3);
        w->dtsDetail.post();
        messages.clear();
        typeLeavingTheEditorOpen(*w, QStringLiteral("Price"), QString::number(++price));
        c.save(*w);
        pumpEvents();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_FALSE(w->bSave->isEnabled()) << "not saved";
        const QString number = w->dtsMain.text(QStringLiteral("OrderNo"));
        EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT Price FROM JHOrderDetail WHERE OrderNo=?"), Params{number}).toDouble(), price);
        EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT BuyAmount FROM JHOrderDetail WHERE OrderNo=?"), Params{number}).toDouble(),
                         3 * price);
    }

    TfrmRootOrderBill *w = newBill();
    ASSERT_NE(w, nullptr);
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 3);
    w->dtsDetail.post();
    const double before = w->dtsDetail.value(0, QStringLiteral("Price")).toDouble();
    messages.clear();
    typeLeavingTheEditorOpen(*w, QStringLiteral("Price"), QStringLiteral("6x"));
    ctrlS();
    pumpEvents();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("单价：“6x”不是有效的数值！")});
    EXPECT_TRUE(w->bSave->isEnabled()) << "saved without the typed price";
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("Price")).toDouble(), before);
}

// The colour x size window opens with its first quantity cell current and ready to type: the
// quantities typed straight after Enter on the line's quantity, and the one being typed when F5
// or 确定 takes the matrix, all count.
TEST_P(BillWindow, TheMatrixTakesTheKeysTypedAsItOpens)
{
    TfrmRootOrderBill *w = newBill();
    ASSERT_NE(w, nullptr);
    typeGoods(*w, 0, QStringLiteral("SP001"));
    w->dtsDetail.post();
    const int serial = w->dtsDetail.toInt(QStringLiteral("SerialNo"));
    QTableView *grid = w->dbgDetail->view();
    const struct {
        const char *what;
        std::function<void(TfrmCSShowForm &)> take;
    } takes[] = {
        {"F5", [](TfrmCSShowForm &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5); }},
        {"确定", [](TfrmCSShowForm &f) { QTest::mouseClick(f.btnOK, Qt::LeftButton); }},
    };
    for (const auto &t : takes) {
        SCOPED_TRACE(t.what);
        w->window()->activateWindow();
        tavro::test::waitForActive(w->window());
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, w->dbgDetail->columnIndex(QStringLiteral("Quantity"))));
        const bool came = coretest::workModal<TfrmCSShowForm>([&] { QTest::keyClick(grid, Qt::Key_Return); }, [&](TfrmCSShowForm &f) {
            EXPECT_EQ(QApplication::activeWindow(), &f);
            QWidget *focus = QApplication::focusWidget();
            EXPECT_TRUE(focus && (focus == f.grdEditQty || f.grdEditQty->isAncestorOf(focus))) << "the keys go elsewhere";
            EXPECT_EQ(f.grdEditQty->currentIndex(), f.grdEditQty->model()->index(1, 1));
            // Every column shows whole, the last size and the totals too.
            QTableWidget *g = f.grdEditQty;
            for (int c = 0; c < g->columnCount(); ++c) {
                EXPECT_GE(g->columnWidth(c), static_cast<QAbstractItemView *>(g)->sizeHintForColumn(c)) << c;
                EXPECT_LE(g->columnViewportPosition(c) + g->columnWidth(c), g->viewport()->width()) << c;
            }
            // Red S, Enter, red M, Down, and black M left in its editor.
            coretest::typeKeys(QStringLiteral("12"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            coretest::typeKeys(QStringLiteral("3"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            coretest::typeKeys(QStringLiteral("45"));
            ASSERT_NE(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr) << "no cell editor open";
            t.take(f);
        });
        ASSERT_TRUE(came);
        EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), 60);
        EXPECT_EQ(csRows(*w, serial), 3);
        // Again from nothing: the matrix is cleared through its own cells.
        for (int r = w->dtsDetailCS.rowCount() - 1; r >= 0; --r)
            if (w->dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() == serial) {
                w->dtsDetailCS.moveTo(r);
                w->dtsDetailCS.deleteRow();
            }
    }
}

// Enter moves to the next cell of the line grid, and "查找商品" moves to the line of a goods.
TEST_P(BillWindow, EnterMovesToTheNextCellAndFindGoodsFindsTheLine)
{
    TfrmRootOrderBill *w = newBill();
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

TEST_P(BillWindow, OneHandPatternFillsEveryColourAndSize)
{
    TfrmRootOrderBill *w = newBill();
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

// The colour x size displays paint line rows sky blue and their colour or size rows white; the
// summary display paints nothing.
TEST_P(BillWindow, ColourSizeDisplayColoursItsLineRows)
{
    TfrmRootOrderBill *w = savedTwoLineBill();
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
TEST_P(BillWindow, PickerColumnsOfTheLinesHaveTheirButtons)
{
    TfrmRootOrderBill *w = newBill();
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
TEST_P(BillWindow, LineChoosersFillExpenseItemsAndTransferAccounts)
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

TAVRO_INSTANTIATE_ENGINES(BillWindow);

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
