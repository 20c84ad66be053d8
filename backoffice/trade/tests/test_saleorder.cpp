#include "tavro/test/screenshot.h"
#include "documentwindowfixture.h"

#include "tavro/widgets/datagrid.h"

#include <QApplication>
#include <QMenu>
#include "tavro/documentforms/rootselectorder.h"
#include "tavro/trade/registerforms.h"

#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTableView>
#include "tavro/test/xvfbchild.h"
#include "tavro/test/waits.h"

using namespace tavro;
using documentforms::TfrmRootOrderBill;

namespace {

using coretest::pumpEvents;

class SaleOrderWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }
    TfrmRootOrderBill *openWindow() { return openDocumentWindow(QStringLiteral("NXSOrder"), documents::salesOrderKind()); }

    // A new order of client KH01 from store CK01 with SP002 x 10.
    TfrmRootOrderBill *newOrder()
    {
        TfrmRootOrderBill *w = openWindow();
        if (!w)
            return nullptr;
        w->bAdd->trigger();
        w->dtsMain.setValue(QStringLiteral("ClientName"), QStringLiteral("KH01"));
        w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
        typeGoods(*w, 0, QStringLiteral("SP002"));
        w->dtsDetail.setValue(QStringLiteral("Quantity"), 10);
        w->dtsDetail.post();
        return w;
    }
    QString label(QWidget *w, const char *name) { return w->findChild<QLabel *>(QLatin1String(name))->text(); }
};

} // namespace

// The window opens through its menu command for a plain operator with the module's rights, from
// the shipped module rows, module SQL and print template; an order is entered, saved, approved,
// un-approved, found again through the picker and copied, each action logged once.
TEST_P(SaleOrderWindow, AnOrderIsEnteredSavedApprovedAndFoundThroughTheWindow)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ModuleCName(), QStringLiteral("销售订单"));
    EXPECT_EQ(w->HeaderText(QStringLiteral("ClientNo")), QStringLiteral("KH1"));
    EXPECT_EQ(label(w, "lblMaxDay"), QStringLiteral("30"));
    EXPECT_EQ(label(w, "lblMaxAmount"), QStringLiteral("5000"));
    // the sale price of the goods and its cost
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("Price")), 8);
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("CKPrice")), 3);
    EXPECT_FALSE(w->findChild<QWidget *>(QStringLiteral("chkSelectStore"))->isVisibleTo(w));
    EXPECT_TRUE(w->findChild<QWidget *>(QStringLiteral("chkSelectPay"))->isVisibleTo(w));
    tavro::test::saveScreenshot(w, QStringLiteral("sales-order"));
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Amount FROM XSOrder WHERE OrderNo=?"), Params{no}).toDouble(), 80);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CKAmount FROM XSOrder WHERE OrderNo=?"), Params{no}).toDouble(), 30);
    EXPECT_TRUE(w->bCheck->isEnabled());
    EXPECT_FALSE(w->bUnCheck->isEnabled());

    w->bCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM XSOrder WHERE OrderNo=?"), Params{no}).toInt(), 1);
    EXPECT_TRUE(w->bUnCheck->isEnabled() && w->bRed->isEnabled());
    EXPECT_FALSE(w->bEdit->isEnabled() || w->bDeleteOrder->isEnabled());
    w->bUnCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM XSOrder WHERE OrderNo=?"), Params{no}).toInt(), 0);

    const Dataset log = db().query(QStringLiteral("SELECT ActionContent FROM XTUserLog WHERE ModuleNo='frmSaleOrder'"));
    QStringList lines;
    for (int r = 0; r < log.rowCount(); ++r)
        lines << log.value(r, 0).toString();
    EXPECT_EQ(lines.count(QStringLiteral("审核[销售订单 ]完毕,单据编号为(") + no + QLatin1Char(')')), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("反审核[销售订单 ]完毕,单据编号为(") + no + QLatin1Char(')')), 1);

    // the picker of sales orders finds it
    w->bAdd->trigger();
    w->bCancel->trigger();
    const QString picked = pickWith([&] { w->bQuery->trigger(); }, QStringLiteral("选择销售订单"), no);
    EXPECT_EQ(picked, no);
    EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), no);

    // a copy made while editing carries the edit and saves as a new order
    w->bEdit->trigger();
    w->dtsDetail.moveTo(0);
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 4);
    w->bCopy->trigger();
    EXPECT_NE(w->HeaderText(QStringLiteral("OrderNo")), no);
    typeGoods(*w, 1, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 1);
    w->dtsDetail.post();
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString copy = w->HeaderText(QStringLiteral("OrderNo"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XSOrderDetail WHERE OrderNo=?"), Params{copy}).toInt(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM XSOrderDetail WHERE OrderNo=? AND SerialNo=1"), Params{copy}).toDouble(), 4);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM XSOrderDetail WHERE OrderNo=? AND SerialNo=1"), Params{no}).toDouble(), 10);

    // the shipped default template prints it for an operator without the design right
    QStringList items;
    for (QAction *a : w->suiPrintMenu->actions())
        items << a->text();
    EXPECT_TRUE(items.contains(QStringLiteral("销售订单"))) << items.join(QLatin1Char(',')).toStdString();
}

// A failed check names its field: the window shows the message and focuses the field's control
// or the line's cell; nothing is saved.
TEST_P(SaleOrderWindow, ValidationFocusesTheNamedField)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    w->show();
    pumpEvents();
    w->dtsMain.setValue(QStringLiteral("ClientNo"), QVariant());
    w->dtsMain.setValue(QStringLiteral("ClientName"), QString());
    w->bSave->trigger();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("客户不能为空！ "));
    EXPECT_EQ(QApplication::focusWidget(), w->findChild<QLineEdit *>(QStringLiteral("suidbClient")));
    EXPECT_TRUE(w->bSave->isEnabled());

    w->dtsMain.setValue(QStringLiteral("ClientName"), QStringLiteral("KH01"));
    w->dtsDetail.moveTo(0);
    w->dtsDetail.setValue(QStringLiteral("Quantity"), QStringLiteral("NaN"));
    w->dtsDetail.post();
    w->bSave->trigger();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("第1行“数量”的值“NaN”不是有效的数字！"));
    auto *grid = w->findChild<DataGrid *>(QStringLiteral("dbgDetail"));
    EXPECT_EQ(grid->view()->currentIndex().row(), 0);
    EXPECT_EQ(grid->view()->currentIndex().column(), grid->columnIndex(QStringLiteral("Quantity")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XSOrder")).toInt(), 0);
}

// A refused approval (below cost with the account option on) is shown once, logged once, and
// leaves the window usable: the lines' controls are back and the document is shown again.
TEST_P(SaleOrderWindow, ARefusedApprovalLeavesTheWindowUsable)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    w->dtsDetail.setValue(QStringLiteral("Price"), 2);
    w->dtsDetail.post();
    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    core::Login().AccUnderCostSale = true;
    const int shown = int(messages.texts().size());
    w->bCheck->trigger();
    core::Login().AccUnderCostSale = false;
    const QString refusal = QStringLiteral("商品[SP002]袜子 不允许单价低于成本销售，若允许低于成本价销售，请在帐套选项设置！");
    ASSERT_EQ(messages.texts().size(), shown + 1);
    EXPECT_EQ(messages.texts().last(), refusal);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XTUserLog WHERE ActionContent=?"),
                          Params{QStringLiteral("审核[销售订单]发生错误,单据编号为(") + no + QStringLiteral(",原因:") + refusal})
                  .toInt(),
              1);
    EXPECT_FALSE(w->dtsDetail.controlsDisabled());
    EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), no);
    EXPECT_TRUE(w->bCheck->isEnabled());
    w->bCheck->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM XSOrder WHERE OrderNo=?"), Params{no}).toInt(), 1);
}

// Sale prices by discount level: the client's level (2: 85 %) becomes the line's discount over
// the reference price, and the line arithmetic prices it; a goods the client's level does not
// discount keeps its reference price.
TEST_P(SaleOrderWindow, ClientLevelDiscountPricesTheLine)
{
    core::Login().AccSGetPriceType = 4;
    TfrmRootOrderBill *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("ClientName"), QStringLiteral("KH01"));
    typeGoods(*w, 0, QStringLiteral("SP001"));
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("OrigPrice")), 100);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Discount")), 85);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Price")), 85);
    w->dtsDetail.setValue(QStringLiteral("Quantity"), 2);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("SaleAmount")), 170);
    w->dtsDetail.post();
    typeGoods(*w, 1, QStringLiteral("SP002"));
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Discount")), 100);
    EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(QStringLiteral("Price")), 8);
}

// The sales windows' base: figures typed into the price cell are checked as every document
// window checks them, and the line's price follows a new list price.
TEST_P(SaleOrderWindow, FiguresTypedIntoThePriceCellAreChecked)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    w->dtsDetail.moveTo(0);
    checkFigureCellTyping(*w, 0, QStringLiteral("OrigPrice"), QStringLiteral("原价"));
    EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("Price")).toDouble(), 80 * w->dtsDetail.value(0, QStringLiteral("Discount")).toDouble() / 100);
}

// A discount typed with more digits than a percentage shows is shown rounded in its cell, and the
// price and amounts it makes in theirs, while the line keeps and saves every digit typed and the
// cell's editor offers them again.
TEST_P(SaleOrderWindow, FiguresShowInTheDecimalsOfTheirKind)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    QTableView *view = w->dbgDetail->view();
    const auto shown = [&](const char *field) {
        return view->model()->index(0, w->dbgDetail->columnIndex(QLatin1String(field))).data().toString();
    };
    const struct {
        const char *typed;
        double kept;
        const char *discount, *price, *amount, *footer;
    } cases[] = {
        {"96.6666", 96.6666, "96.67", "7.733", "77.33", "77.33"},
        {"88.604651", 88.604651, "88.6", "7.088", "70.88", "70.88"},
        {"50", 50, "50", "4", "40", "40"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("Discount"), QLatin1String(c.typed)), QStringList{});
        EXPECT_DOUBLE_EQ(w->dtsDetail.value(0, QStringLiteral("Discount")).toDouble(), c.kept);
        EXPECT_EQ(shown("Discount"), QLatin1String(c.discount));
        EXPECT_EQ(shown("Price"), QLatin1String(c.price));
        EXPECT_EQ(shown("SaleAmount"), QLatin1String(c.amount));
        EXPECT_EQ(shown("Amount"), QLatin1String(c.amount));
        EXPECT_EQ(shown("Quantity"), QStringLiteral("10"));
        EXPECT_EQ(w->dbgDetail->footerText(w->dbgDetail->columnIndex(QStringLiteral("Amount"))), QLatin1String(c.footer));
    }

    EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("Discount"), QStringLiteral("96.6666")), QStringList{});
    w->window()->activateWindow();
    tavro::test::waitForActive(w->window());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    pumpEvents();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    const QString no = w->HeaderText(QStringLiteral("OrderNo"));
    const Dataset line = db().query(QStringLiteral("SELECT Discount, Price, Amount FROM XSOrderDetail WHERE OrderNo=?"), Params{no});
    ASSERT_EQ(line.rowCount(), 1);
    EXPECT_DOUBLE_EQ(line.value(0, 0).toDouble(), 96.6666);
    EXPECT_NEAR(line.value(0, 1).toDouble(), 7.733328, 1e-9);
    EXPECT_EQ(shown("Discount"), QStringLiteral("96.67"));

    // Editing the cell again starts from the figure as kept, not as shown.
    w->bEdit->trigger();
    pumpEvents();
    const QModelIndex cell = view->model()->index(0, w->dbgDetail->columnIndex(QStringLiteral("Discount")));
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::keyClick(view, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("96.6666"));
    // Esc closes the window, asking first about the edit left open.
    QTest::keyClick(editor, Qt::Key_Escape);
    pumpEvents();
    EXPECT_EQ(messages.last().text, QStringLiteral("数据没有保存，确实要退出吗？"));
}

// A 10,000-character memo typed into a line's 备注 cell: the grid stays usable (its column widens
// only to a share of the grid, the other columns stay in view, the cell shows a bounded part and
// its tooltip the whole, the keys go on moving between cells), the save refuses it by name
// without dropping it, and a memo of the stored length saves whole.
TEST_P(SaleOrderWindow, ATenThousandCharacterMemoLeavesTheLinesUsable)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    w->window()->show();
    w->window()->activateWindow();
    tavro::test::waitForActive(w->window());
    DataGrid *grid = w->dbgDetail;
    QTableView *view = grid->view();
    const auto index = [&](const char *field) { return view->model()->index(0, grid->columnIndex(QLatin1String(field))); };
    const auto clickCell = [&](const char *field) {
        view->scrollTo(index(field));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index(field)).center());
        pumpEvents();
    };

    const int headerBefore = view->horizontalHeader()->length();
    const auto positionsOfOthers = [&] {
        QList<int> at;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (c != grid->columnIndex(QStringLiteral("Memo")))
                at << view->columnViewportPosition(c) + view->horizontalScrollBar()->value();
        return at;
    };
    view->horizontalScrollBar()->setValue(0);
    pumpEvents();
    const QList<int> othersBefore = positionsOfOthers();

    // Entered as an input method commits Chinese: a phrase at a time, 10,000 characters in all.
    QString memo;
    for (int i = 0; memo.size() < 10000; ++i)
        memo += QStringLiteral("第%1句备注：客户要求加急发货，").arg(i, 4, 10, QLatin1Char('0'));
    memo.truncate(10000);
    clickCell("Memo");
    QTest::keyClick(view, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    for (qsizetype at = 0; at < memo.size(); at += 50) {
        QInputMethodEvent commit;
        commit.setCommitString(memo.mid(at, 50));
        QApplication::sendEvent(editor, &commit);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    pumpEvents();
    ASSERT_EQ(w->dtsDetail.value(0, QStringLiteral("Memo")).toString(), memo);

    const auto checkUsable = [&] {
        // The memo's column widens to a share of the grid at most: the others stay where they
        // were, the lines a few screens wide at most rather than tens of thousands of pixels.
        const int memoWidth = view->columnWidth(grid->columnIndex(QStringLiteral("Memo")));
        EXPECT_LE(memoWidth, qMax(DataGrid::kMinWidestColumn, grid->width() * 2 / 5));
        EXPECT_LE(view->horizontalHeader()->length(), headerBefore + qMax(DataGrid::kMinWidestColumn, grid->width() * 2 / 5));
        view->horizontalScrollBar()->setValue(0);
        pumpEvents();
        const int width = view->viewport()->width();
        for (const char *other : {"GoodsCode", "GoodsName", "Quantity"}) {
            const int c = grid->columnIndex(QLatin1String(other));
            EXPECT_LE(view->columnViewportPosition(c) + view->columnWidth(c), width) << other << " is off screen";
        }
        // Scrolled to the memo, other columns still share the screen with it.
        view->scrollTo(index("Memo"));
        pumpEvents();
        EXPECT_GE(width - memoWidth, width / 2) << "the memo fills the screen";
        view->horizontalScrollBar()->setValue(0);
        pumpEvents();
        EXPECT_EQ(positionsOfOthers(), othersBefore);
        EXPECT_LE(index("Memo").data().toString().size(), DatasetModel::kShownTextLength + 1);
        EXPECT_TRUE(memo.startsWith(index("Memo").data().toString().chopped(1)));
        EXPECT_EQ(index("Memo").data(Qt::ToolTipRole).toString(), memo);
        // The lines paint, and the keys walk the cells: Right then Left come back to where they left.
        EXPECT_FALSE(view->viewport()->grab().isNull());
        clickCell("Quantity");
        ASSERT_EQ(view->currentIndex(), index("Quantity"));
        QTest::keyClick(view, Qt::Key_Right);
        EXPECT_NE(view->currentIndex(), index("Quantity"));
        EXPECT_EQ(view->currentIndex().row(), 0);
        QTest::keyClick(view, Qt::Key_Left);
        EXPECT_EQ(view->currentIndex(), index("Quantity"));
    };
    checkUsable();

    messages.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    pumpEvents();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("第1行“备注”超过了200个字符！")});
    EXPECT_TRUE(w->bSave->isEnabled());
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Memo")).toString(), memo) << "the refused memo was dropped";
    EXPECT_EQ(view->currentIndex().column(), grid->columnIndex(QStringLiteral("Memo")));
    checkUsable();

    // Cut to the stored length by keys, it saves whole.
    const QString kept = memo.left(200);
    w->window()->activateWindow();
    tavro::test::waitForActive(w->window());
    clickCell("Memo");
    QTest::keyClick(view, Qt::Key_F2);
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    coretest::typeText(editor, kept);
    QTest::keyClick(editor, Qt::Key_Return);
    pumpEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    pumpEvents();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Memo FROM XSOrderDetail WHERE OrderNo=?"), Params{w->HeaderText(QStringLiteral("OrderNo"))}).toString(),
              kept);
}

TAVRO_INSTANTIATE_ENGINES(SaleOrderWindow);
