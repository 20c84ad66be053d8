#include "warehousefixture.h"
#include "openingstock.h"

#include "stockcounts.h"

#include "tavro/documentforms/csentry.h"
#include "tavro/masterdata/goodsforms.h"
#include "tavro/test/booksbalance.h"
#include "tavro/test/waits.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QPushButton>
#include <QRadioButton>

using namespace tavro;
using documentforms::TfrmRootOrderBill;
using coretest::pumpEvents;

namespace {

class CountWindows : public warehousetest::WarehouseFixture {
protected:
    void SetUp() override
    {
        WarehouseFixture::SetUp();
        if (IsSkipped())
            return;
        // socks 20 (generic colour and size), shirts 5 in C01/Z01 and 7 in C02/Z02, 3 kits, in CK01
        coretest::approveOpeningStock(db(), QStringLiteral("K1"),
                                      {{QStringLiteral("G2"), QStringLiteral("001"), QStringLiteral("001"), 20},
                                       {QStringLiteral("G1"), QStringLiteral("C01"), QStringLiteral("Z01"), 5},
                                       {QStringLiteral("G1"), QStringLiteral("C02"), QStringLiteral("Z02"), 7},
                                       {QStringLiteral("T1"), QStringLiteral("001"), QStringLiteral("001"), 3}});
    }
    // Answers the next choice dialogs with these items in turn (-1: cancel).
    std::unique_ptr<core::ScopedModalRunner> answer(QList<int> items)
    {
        return std::make_unique<core::ScopedModalRunner>([items](QWidget *form) mutable {
            auto *c = qobject_cast<warehouse::TfrmCountChoice *>(form);
            if (!c || items.isEmpty())
                return 0;
            const int item = items.takeFirst();
            if (item < 0) {
                c->suiButton2->click();
                return int(QDialog::Rejected);
            }
            (item == 1 ? c->item1 : c->item0)->setChecked(true);
            c->suiButton1->click();
            return int(QDialog::Accepted);
        });
    }
    // Types text into a line's cell as a user does: the cell's editor, the keys, Enter.
    static void typeCell(TfrmRootOrderBill &w, int row, const char *field, const QString &text)
    {
        const int column = w.dbgDetail->columnIndex(QLatin1String(field));
        ASSERT_GE(column, 0) << field;
        QTableView *view = w.dbgDetail->frozenColumns() > column ? w.dbgDetail->frozenView() : w.dbgDetail->view();
        const QModelIndex cell = view->model()->index(row, column);
        view->setFocus();
        view->setCurrentIndex(cell);
        view->edit(cell);
        pumpEvents();
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << field;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        pumpEvents();
    }
    // The counted quantities of the lines of goods, in line order.
    static QList<double> counted(const TfrmRootOrderBill &w, const char *goods)
    {
        QList<double> out;
        for (int r = 0; r < w.dtsDetail.rowCount(); ++r)
            if (w.dtsDetail.value(r, QStringLiteral("GoodsNo")).toString() == QLatin1String(goods))
                out << w.dtsDetail.value(r, QStringLiteral("RealQuantity")).toDouble();
        return out;
    }
};

} // namespace

// Goods picked in the picker for the first line are counted while the picker stays; the notice of
// the store's unapproved documents (the hint, then their list) comes once the picker has closed.
// (The list is the reports library's window, which this program does not register.)
TEST_P(CountWindows, TheUnapprovedNoticeWaitsUntilTheGoodsPickerHasClosed)
{
    auto *w = qobject_cast<warehouse::TfrmCKCheck *>(open("NCKCheck", documents::stockCheckKind()));
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    exec("INSERT INTO CKMove (OrderNo, OrderDate, OutStoreNo, InStoreNo, CheckFlag) VALUES (?,?,?,?,0)", {{"DB9", "2026-12-01", "K1", "K2"}});
    messages.clear();
    QStringList saidWhilePicking;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *picker = qobject_cast<masterdata::TfrmSelectGoods *>(form);
        if (!picker)
            return 0;
        form->show();
        pumpEvents();
        EXPECT_TRUE(picker->dtsSelect.locate(QStringLiteral("GoodsCode"), QStringLiteral("SP002")));
        QTableView *v = picker->dbgSelect->view();
        v->selectionModel()->select(v->model()->index(picker->dtsSelect.recNo(), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        picker->suibtSelect->click();
        pumpEvents();
        saidWhilePicking = messages.texts();
        return int(QDialog::Accepted);
    });
    typeGoods(*w, 0, QStringLiteral("SP00"));
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("GoodsNo")).toString(), QStringLiteral("G2"));
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("AccountQuantity")).toDouble(), 20);
    EXPECT_TRUE(saidWhilePicking.isEmpty()) << saidWhilePicking.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("有对应的仓库单据未审核，建议先审核未审核单据再盘点！")});
}

// Method one: no sheet while till sales are open; a goods before the store is refused; a line takes
// its book quantity per stocked cell; the same goods again with "累加" merges into one line; a
// full count then clears the goods the sheet lacks.
TEST_P(CountWindows, MethodOneSheet)
{
    exec("INSERT INTO QTSaleOrder (OrderNo, StoreNo, Amount, RealAmount, CashAmount, TotalFlag) VALUES (?,?,?,?,?,?)", {{"T01-1", "K1", 10, 10, 10, 0}});
    exec("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, Quantity, Price, Amount) VALUES (?,1,1,?,?)", {{"T01-1", 10, 10}});
    auto *w = qobject_cast<warehouse::TfrmCKCheck *>(open("NCKCheck", documents::stockCheckKind()));
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("盘点前请先日结算您的零售数据,并且盘点时请盘确认您已停止任何业务！"));
    EXPECT_FALSE(w->bSave->isEnabled());
    db().exec(QStringLiteral("UPDATE QTSaleOrder SET TotalFlag=1"));

    w->bAdd->trigger();
    typeGoods(*w, 0, QStringLiteral("SP002"));
    EXPECT_EQ(messages.last().text, QStringLiteral("请选择盘点仓库！"));
    EXPECT_TRUE(w->dtsDetail.value(0, QStringLiteral("GoodsNo")).toString().isEmpty());
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    // an unapproved transfer out of the store: the hint comes once per window
    exec("INSERT INTO CKMove (OrderNo, OrderDate, OutStoreNo, InStoreNo, CheckFlag) VALUES (?,?,?,?,0)", {{"DB9", "2026-12-01", "K1", "K2"}});
    w->show();
    pumpEvents();
    typeCell(*w, 0, "GoodsCode", QStringLiteral("SP002"));
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("AccountQuantity")).toDouble(), 20);
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), -20);
    typeCell(*w, 0, "RealQuantity", QStringLiteral("8"));
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("Quantity")).toDouble(), -12);
    // the socks again on the next line: nothing asked until the line is counted; then "累加"
    // adds the earlier count of 8 to the 10 typed
    typeCell(*w, 1, "GoodsCode", QStringLiteral("SP002"));
    EXPECT_EQ(counted(*w, "G2"), (QList<double>{8, 0}));
    {
        auto runner = answer({0});
        typeCell(*w, 1, "RealQuantity", QStringLiteral("10"));
    }
    EXPECT_EQ(counted(*w, "G2"), QList<double>{18});
    // "覆盖" keeps the count just typed, cancel drops the line just counted
    typeCell(*w, 1, "GoodsCode", QStringLiteral("SP002"));
    {
        auto runner = answer({-1});
        typeCell(*w, 1, "RealQuantity", QStringLiteral("5"));
    }
    EXPECT_EQ(counted(*w, "G2"), QList<double>{18});
    typeCell(*w, 1, "GoodsCode", QStringLiteral("SP002"));
    {
        auto runner = answer({1});
        typeCell(*w, 1, "RealQuantity", QStringLiteral("17"));
    }
    EXPECT_EQ(counted(*w, "G2"), QList<double>{17});
    typeCell(*w, 1, "GoodsCode", QStringLiteral("SP002"));
    {
        auto runner = answer({0});
        typeCell(*w, 1, "RealQuantity", QStringLiteral("1"));
    }
    EXPECT_EQ(counted(*w, "G2"), QList<double>{18});
    EXPECT_EQ(messages.texts().count(QStringLiteral("有对应的仓库单据未审核，建议先审核未审核单据再盘点！")), 1);

    // shirts: 2 counted in C01/Z01 on one line, 3 in C02/Z02 on another, added up per cell
    auto countCell = [&](int row, const char *color, double q) {
        w->dtsDetail.moveTo(row);
        const int serial = w->dtsDetail.toInt(QStringLiteral("SerialNo"));
        for (int r = 0; r < w->dtsDetailCS.rowCount(); ++r)
            if (w->dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() == serial
                && w->dtsDetailCS.value(r, QStringLiteral("ColorNo")).toString() == QLatin1String(color))
                w->dtsDetailCS.setValue(r, QStringLiteral("RealQuantity"), q);
        w->dtsDetail.setValue(QStringLiteral("RealQuantity"), q);
        w->dtsDetail.post();
    };
    typeGoods(*w, 2, QStringLiteral("SP001"));
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("AccountQuantity")), 12);
    // a colour x size line is counted per cell: typing on the line is refused, Enter opens the
    // matrix of the counted quantities
    const int realColumn = w->dbgDetail->columnIndex(QStringLiteral("RealQuantity"));
    ASSERT_GE(realColumn, 0);
    w->dbgDetail->view()->setCurrentIndex(w->dbgDetail->view()->model()->index(2, realColumn));
    QTest::keyClick(w->dbgDetail->view(), Qt::Key_5);
    EXPECT_EQ(messages.last().text, QStringLiteral("请双击或按回车录入颜色尺码数量！"));
    QString matrixField;
    {
        core::ScopedModalRunner runner([&](QWidget *form) {
            if (auto *m = qobject_cast<documentforms::TfrmCSShowForm *>(form))
                matrixField = m->strFieldName + QLatin1Char('/') + QString::number(m->intState);
            return 0;
        });
        QTest::keyClick(w->dbgDetail->view(), Qt::Key_Return);
    }
    EXPECT_EQ(matrixField, QStringLiteral("RealQuantity/1"));
    countCell(2, "C01", 2);
    typeGoods(*w, 3, QStringLiteral("SP001"));
    {
        auto runner = answer({0});
        countCell(3, "C02", 3);
    }
    EXPECT_EQ(counted(*w, "G1"), QList<double>{5});
    save(*w);
    {
        auto runner = answer({1});
        w->bCheck->trigger();
    }
    EXPECT_EQ(stock("G2"), 18);
    EXPECT_EQ(cells("G2"), 18);
    EXPECT_EQ(stock("G1"), 5);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo='G1' AND StoreNo='K1' AND ColorNo='C01'")).toDouble(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo='G1' AND StoreNo='K1' AND ColorNo='C02'")).toDouble(), 3);
    // the kit the sheet does not hold is cleared by the full count
    EXPECT_EQ(stock("T1"), 0);
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("CheckFlag")), 1);

    // the approved sheet exported and imported into a new one reproduces its lines and rows
    const QString first = w->HeaderText(QStringLiteral("OrderNo"));
    w->suitbRed->trigger();
    w->bAdd->trigger();
    w->suitbCopyOrder->trigger();
    EXPECT_EQ(w->HeaderText(QStringLiteral("StoreNo")), QStringLiteral("K1"));
    save(*w);
    const QString copy = w->HeaderText(QStringLiteral("OrderNo"));
    ASSERT_NE(copy, first);
    // the copy is a new sheet: stored unapproved, its stock not yet moved
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COALESCE(CheckFlag,0) || '/' || COALESCE(CheckMan,'') FROM CKCheck WHERE OrderNo=?"), Params{copy}).toString(),
              QStringLiteral("0/"));
    for (const char *table : {"CKCheckDetail", "CKCheckDetailCS"}) {
        SCOPED_TRACE(table);
        const QString sum = QStringLiteral("SELECT COUNT(*) || '/' || SUM(AccountQuantity) || '/' || SUM(RealQuantity) FROM %1 WHERE OrderNo=?")
                                .arg(QLatin1String(table));
        EXPECT_EQ(db().scalar(sum, Params{copy}).toString(), db().scalar(sum, Params{first}).toString());
    }
}

// The count matrix, opened by Enter on a colour x size line's count, is typed into as a user does:
// what is typed into a cell's editor replaces what it shows (a prefilled 0 too, after a click into
// it), "-0" shows as 0, Enter and Down move on, and F5 takes the count while a cell is still being
// typed in.
TEST_P(CountWindows, TheCountMatrixTakesTypedCellsAndF5FromAnOpenCell)
{
    auto *w = qobject_cast<warehouse::TfrmCKCheck *>(open("NCKCheck", documents::stockCheckKind()));
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    typeGoods(*w, 0, QStringLiteral("SP001"));
    ASSERT_EQ(w->dtsDetail.value(0, QStringLiteral("GoodsNo")).toString(), QStringLiteral("G1"));
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    const auto typeKeys = [](const QString &text) {
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    };
    QStringList shown;
    bool taken = false;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *m = qobject_cast<documentforms::TfrmCSShowForm *>(form);
        if (!m)
            return 0;
        m->show();
        m->activateWindow();
        tavro::test::waitUntil([m] { return QApplication::activeWindow() == m; });
        // The matrix opens on red S, the first quantity cell, its editor open on the counted 0.
        QTableWidget *grid = m->grdEditQty;
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        if (grid->currentRow() != 1 || grid->currentColumn() != 1 || !editor) {
            ADD_FAILURE() << "the matrix opened without an editor on its first cell";
            return 0;
        }
        const auto text = [m](int r, int c) { return m->grdEditQty->item(r, c)->text(); };
        shown << editor->text();
        // A click into it, then 14: the 0 gives way.
        QTest::mouseClick(editor, Qt::LeftButton, {}, editor->rect().center());
        pumpEvents();
        typeKeys(QStringLiteral("14"));
        auto *typedInto = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        shown << (typedInto ? typedInto->text() : QStringLiteral("(no editor)"));
        press(Qt::Key_Return);
        shown << text(1, 1);
        typeKeys(QStringLiteral("-0"));
        press(Qt::Key_Return);
        shown << text(1, 2);
        press(Qt::Key_Down);
        typeKeys(QStringLiteral("3"));
        press(Qt::Key_F5);            // the cell's editor still open
        pumpEvents();
        taken = m->blnOK;
        return m->result();
    });
    const int realColumn = w->dbgDetail->columnIndex(QStringLiteral("RealQuantity"));
    ASSERT_GE(realColumn, 0);
    QTableView *view = w->dbgDetail->view();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, realColumn));
    QTest::keyClick(view, Qt::Key_Return);
    pumpEvents();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("0"), QStringLiteral("14"), QStringLiteral("14"), QStringLiteral("0")}));
    EXPECT_TRUE(taken);
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("RealQuantity")).toDouble(), 17);
}

// A sheet imported into one that already counts its goods: the file's lines follow the sheet's
// own, and the save counts each goods once against one book, so 40 and 50 socks counted leave 90.
// The header shows when the sheet was last saved.
TEST_P(CountWindows, ImportedSheetCountsEachGoodsOnce)
{
    auto *w = qobject_cast<warehouse::TfrmCKCheck *>(open("NCKCheck", documents::stockCheckKind()));
    ASSERT_NE(w, nullptr);
    w->show();
    pumpEvents();
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    typeCell(*w, 0, "GoodsCode", QStringLiteral("SP002"));
    typeCell(*w, 0, "RealQuantity", QStringLiteral("40"));
    save(*w);
    EXPECT_EQ(w->suidbBeginTime->text(), w->HeaderText(QStringLiteral("BeginTime")));
    EXPECT_TRUE(QDateTime::fromString(w->suidbBeginTime->text(), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid()) << w->suidbBeginTime->text().toStdString();
    w->suitbRed->trigger();

    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    typeCell(*w, 0, "GoodsCode", QStringLiteral("SP002"));
    typeCell(*w, 0, "RealQuantity", QStringLiteral("50"));
    w->suitbCopyOrder->trigger();
    EXPECT_EQ(counted(*w, "G2"), (QList<double>{50, 40}));
    save(*w);
    EXPECT_EQ(counted(*w, "G2"), QList<double>{90});
    {
        auto runner = answer({0});
        w->bCheck->trigger();
    }
    ASSERT_EQ(w->dtsMain.toInt(QStringLiteral("CheckFlag")), 1) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stock("G2"), 90);
    EXPECT_EQ(cells("G2"), 90);
}

// A counted line's unit, chosen in the unit picker, measures what was counted: the unit quantity
// follows the counted quantity at the goods' rate, and the difference stays in the base unit.
TEST_P(CountWindows, MethodOneUnitMeasuresTheCount)
{
    exec("UPDATE JBGoods SET BaseUnit=?, SmallUnit=?, SmallUnitQty=? WHERE GoodsNo=?", {{"双", "只", 2, "G2"}});
    auto *w = qobject_cast<warehouse::TfrmCKCheck *>(open("NCKCheck", documents::stockCheckKind()));
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    typeGoods(*w, 0, QStringLiteral("SP002"));
    w->dtsDetail.setValue(QStringLiteral("RealQuantity"), 8.0);
    w->dtsDetail.post();
    QStringList offered;
    {
        core::ScopedModalRunner runner([&](QWidget *form) {
            auto *u = qobject_cast<documentforms::TfrmSelectUnit *>(form);
            if (!u)
                return 0;
            for (int r = 0; r < u->dtsSelectUnit.rowCount(); ++r)
                offered << u->dtsSelectUnit.value(r, QStringLiteral("UnitName")).toString();
            u->dtsSelectUnit.moveTo(1);
            u->dbgSelectUnitDblClick();
            return int(QDialog::Accepted);
        });
        w->UnitButtonClick();
    }
    EXPECT_EQ(offered, (QStringList{QStringLiteral("双"), QStringLiteral("只")}));
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("Unit")), QStringLiteral("只"));
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("UnitRate")), 2);
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("UnitQuantity")), 16);
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("MixUnit")), QStringLiteral("16只"));
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("RealQuantity")), 8);
    EXPECT_EQ(w->dtsDetail.toDouble(QStringLiteral("Quantity")), -12);
    // a count as small as the figures go shows as the other lines' texts do, without an exponent
    w->dtsDetail.setValue(QStringLiteral("RealQuantity"), 0.00001);
    w->dtsDetail.post();
    EXPECT_EQ(w->dtsDetail.text(QStringLiteral("MixUnit")), QStringLiteral("0.00002只"));
}

// Method two: "开始盘点" loads the store; the approval refuses without count entries, showing
// the summary's hint; a count entry of the count, approved, is summed in and its difference posted.
TEST_P(CountWindows, MethodTwoWholeStoreCount)
{
    auto *w = qobject_cast<warehouse::TfrmCKAllCheck *>(open("NCKWholeCheck", documents::wholeCheckKind()));
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->suibtCreateGoods->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("盘点仓库不能为空！"));
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    w->suibtCreateGoods->click();
    ASSERT_EQ(w->dtsDetail.value(1, QStringLiteral("GoodsNo")).toString(), QStringLiteral("G2"));
    EXPECT_EQ(w->dtsDetail.value(2, QStringLiteral("AccountQuantity")).toDouble(), 3);
    EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("AccountQuantity")).toDouble(), 12);
    // the book and counted quantities of a colour x size line are read in its matrix
    QStringList matrices;
    {
        core::ScopedModalRunner runner([&](QWidget *form) {
            if (auto *m = qobject_cast<documentforms::TfrmCSShowForm *>(form))
                matrices << m->strFieldName + QLatin1Char('/') + QString::number(m->intState);
            return 0;
        });
        for (const char *field : {"AccountQuantity", "RealQuantity", "GoodsName"})
            emit w->dbgDetail->cellDoubleClicked(0, w->dbgDetail->columnIndex(QLatin1String(field)));
        emit w->dbgDetail->cellDoubleClicked(1, w->dbgDetail->columnIndex(QStringLiteral("AccountQuantity")));
    }
    EXPECT_EQ(matrices, (QStringList{QStringLiteral("AccountQuantity/0"), QStringLiteral("RealQuantity/0")}));
    save(*w);
    const QString whole = w->HeaderText(QStringLiteral("OrderNo"));
    w->suibtDistrCheck->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("没有找到该单的盘点数据录入单(方法2),请先录入盘点数据！"));
    w->bCheck->trigger();
    EXPECT_EQ(messages.last().text, QStringLiteral("没有找到该单的盘点数据录入单(方法2),请先录入盘点数据！"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XTUserLog WHERE ModuleNo='frmCKAllCheck' AND ActionContent LIKE ?"),
                          Params{QStringLiteral("%检查有错,停止审核.%")})
                  .toInt(),
              1);

    auto *e = qobject_cast<warehouse::TfrmCKInputCheck *>(open("NCKInputCheck", documents::countEntryKind()));
    ASSERT_NE(e, nullptr);
    e->bAdd->trigger();
    ASSERT_TRUE(coretest::chooseItem(e->suidbCheckOrderNo, whole));
    EXPECT_EQ(e->HeaderText(QStringLiteral("StoreNo")), QStringLiteral("K1"));
    typeGoods(*e, 0, QStringLiteral("SP002"));
    e->dtsDetail.setValue(QStringLiteral("Quantity"), 15);
    e->dtsDetail.post();
    save(*e);
    e->bCheck->trigger();
    EXPECT_EQ(e->dtsMain.toInt(QStringLiteral("CheckFlag")), 1);

    w->OpenDocument(whole);
    w->bCheck->trigger();
    EXPECT_EQ(w->dtsMain.toInt(QStringLiteral("CheckFlag")), 1) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stock("G2"), 15);
    EXPECT_EQ(cells("G2"), 15);
    // the shirts and kits were not counted: none left
    EXPECT_EQ(stock("G1"), 0);
    EXPECT_EQ(cells("G1"), 0);
    EXPECT_EQ(stock("T1"), 0);
}

// Several people count parts of one store: two count entries in a row for one count, the count
// chosen by keys each time (the second time the very count the box showed before 新增), both
// saved with the count and its store; 新增 shows the new record's empty count and store.
TEST_P(CountWindows, TwoCountEntriesInARowForOneCountBothSave)
{
    auto *w = qobject_cast<warehouse::TfrmCKAllCheck *>(open("NCKWholeCheck", documents::wholeCheckKind()));
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    w->suibtCreateGoods->click();
    save(*w);
    const QString whole = w->HeaderText(QStringLiteral("OrderNo"));

    auto *e = qobject_cast<warehouse::TfrmCKInputCheck *>(open("NCKInputCheck", documents::countEntryKind()));
    ASSERT_NE(e, nullptr);
    e->show();
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m) { typeCommandKey(*e, k, m); };
    QStringList entries;
    for (const char *goods : {"SP002", "SP001"}) {
        SCOPED_TRACE(goods);
        key(Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(e->bSave->isEnabled());
        EXPECT_EQ(e->suidbCheckOrderNo->currentText(), QString());
        EXPECT_EQ(e->suidbeditStore->text(), QString());
        EXPECT_EQ(e->HeaderText(QStringLiteral("WholeOrderNo")), QString());
        ASSERT_TRUE(coretest::chooseItem(e->suidbCheckOrderNo, whole));
        EXPECT_EQ(e->HeaderText(QStringLiteral("WholeOrderNo")), whole);
        EXPECT_EQ(e->HeaderText(QStringLiteral("StoreNo")), QStringLiteral("K1"));
        EXPECT_EQ(e->suidbeditStore->text(), QStringLiteral("总仓"));
        // The same count chosen again keeps it.
        ASSERT_TRUE(coretest::chooseItem(e->suidbCheckOrderNo, whole));
        EXPECT_EQ(e->HeaderText(QStringLiteral("WholeOrderNo")), whole);
        EXPECT_EQ(typeIntoCell(*e, 0, QStringLiteral("GoodsCode"), QLatin1String(goods)), QStringList{});
        messages.clear();
        key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(e->bSave->isEnabled()) << messages.texts().join(QLatin1Char('|')).toStdString();
        entries << e->HeaderText(QStringLiteral("OrderNo"));
    }
    const Dataset stored = db().query(QStringLiteral("SELECT OrderNo, WholeOrderNo, StoreNo FROM CKSaveCheck ORDER BY OrderNo"));
    ASSERT_EQ(stored.rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(stored.value(r, QStringLiteral("OrderNo")).toString(), entries.value(r));
        EXPECT_EQ(stored.value(r, QStringLiteral("WholeOrderNo")).toString(), whole);
        EXPECT_EQ(stored.value(r, QStringLiteral("StoreNo")).toString(), QStringLiteral("K1"));
    }
}

TAVRO_INSTANTIATE_ENGINES(CountWindows);
