// Typed work is not dropped without a question: every list window with its own 保存, found from
// the menu, asks before its 退出 or its tab's close drops what was typed into it, and closing the
// program asks every window holding unsaved work before it closes any.
#include "plainoperatorfixture.h"
#include "typing.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/rootreport.h"
#include "tavro/documentforms/rootorderbill.h"
#include "tavro/platform/connection.h"
#include "tavro/widgets/datagrid.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tavro;

namespace {

const QString kQuestion = QStringLiteral("数据没有保存，确实要退出吗？");
const QString kExitQuestion = QStringLiteral("确实要退出系统吗？");

// Where a value was typed into a list and what.
struct Typed {
    int row = -1;
    QString field;
    QString text;
};

class UnsavedWork : public apptest::ProgramWindowTest {
protected:
    // The operator logged in to a set with a store and a goods item for the lists to show, and
    // the program's main window in front.
    void openMainWindow()
    {
        logIn();
        if (HasFatalFailure())
            return;
        Connection &conn = core::DMFM().PADOConnetion1;
        conn.exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('K1','CK01','总仓',0)"));
        conn.exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CSOptions, CGroupNo, SGroupNo, BRefPrice, "
                                 "SRefPrice, CostPrice, StopFlag) VALUES ('G2','SP002','袜子','双',0,'001','001',5,8,3,0)"));
        showMainWindow();
    }

    QWidget *activeForm() const
    {
        QMdiSubWindow *sub = main->MDIClient->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }

    // The window a menu command opens, in front.
    QWidget *openCommand(const QString &key)
    {
        if (!main->suiMainMenu1->click(key))
            return nullptr;
        coretest::pumpEvents();
        return activeForm();
    }

    // Types a number into the first plain cell the operator may type into (no picker behind it),
    // on the first row; the list's query runs first when it opens empty. The cell's editor stays
    // open, as when the window is closed in the middle of typing.
    Typed typeInto(core::TfrmRootReport *list)
    {
        Typed typed;
        if (list->dtsReport.isEmpty()) {
            list->suiBtQuery->click();
            coretest::pumpEvents();
        }
        if (list->dtsReport.isEmpty()) {
            ADD_FAILURE() << "no row to type into";
            return typed;
        }
        QTableView *view = list->dbgReport->view();
        QHeaderView *header = view->horizontalHeader();
        QModelIndex cell;
        for (int visual = 0; visual < header->count() && !cell.isValid(); ++visual) {
            const int column = header->logicalIndex(visual);
            const QModelIndex index = view->model()->index(0, column);
            if (!view->isColumnHidden(column) && header->sectionSize(column) > 0 && (index.flags() & Qt::ItemIsEditable)
                && !view->itemDelegateForColumn(column))
                cell = index;
        }
        if (!cell.isValid()) {
            ADD_FAILURE() << "no cell to type into";
            return typed;
        }
        list->window()->activateWindow();
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        coretest::pumpEvents();
        view->setCurrentIndex(cell);
        QTest::keyClick(view, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!editor) {
            ADD_FAILURE() << "no editor for the cell";
            return typed;
        }
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        typed.text = QStringLiteral("7315");
        coretest::typeText(editor, typed.text);
        coretest::pumpEvents();
        typed.row = cell.row();
        typed.field = list->dtsReport.fieldName(list->dbgReport->model()->fieldOf(cell.column()));
        return typed;
    }

    // Whether the list's row holds the typed value (as text, or as the number it reads as).
    static bool holds(core::TfrmRootReport *list, const Typed &typed)
    {
        if (typed.row >= list->dtsReport.rowCount())
            return false;
        const QVariant v = list->dtsReport.value(typed.row, typed.field);
        return !v.isNull() && (v.toString() == typed.text || v.toDouble() == typed.text.toDouble());
    }

    int logLines(const QString &content)
    {
        return core::DMFM().PADOConnetion1.query(QStringLiteral("SELECT COUNT(*) AS n FROM XTUserLog WHERE ActionContent = ?"), Params{content})
            .toInt(QStringLiteral("n"));
    }
};

// The menu's commands whose window is a list with its own save the operator may use.
TEST_P(UnsavedWork, EveryListWithItsOwnSaveAsksBeforeClosingDropsTypedValues)
{
    openMainWindow();
    if (HasFatalFailure())
        return;
    QStringList lists;
    for (const core::MenuEntry &e : core::menuEntries()) {
        if (!e.isCommand() || !e.formClass || !main->suiMainMenu1->isAvailable(e.keyText()))
            continue;
        const core::CommandMode mode = core::handlerEntry(e).mode;
        if (mode != core::CommandMode::SingleMdi && mode != core::CommandMode::NewMdi)
            continue;
        const qsizetype before = main->MDIClient->subWindowList().size();
        QWidget *form = openCommand(e.keyText());
        if (main->MDIClient->subWindowList().size() == before)
            continue;  // refused, or the open window came forward
        if (auto *list = qobject_cast<core::TfrmRootReport *>(form); list && list->SaveButton() && list->SaveButton()->isVisible())
            lists << e.keyText();
        core::CloseForm(form);
        coretest::pumpEvents();
    }
    messages.clear();
    // 自定义条码, whose typed barcodes went without a word, is among them.
    EXPECT_TRUE(lists.contains(QStringLiteral("N70"))) << lists.join(QLatin1Char(',')).toStdString();
    EXPECT_GE(lists.size(), 3) << lists.join(QLatin1Char(',')).toStdString();

    QMdiArea *area = main->MDIClient;
    enum class Way { Quit, TabClose };
    for (const QString &key : lists) {
        for (const Way way : {Way::Quit, Way::TabClose}) {
            SCOPED_TRACE((key + (way == Way::Quit ? QStringLiteral(" 退出") : QStringLiteral(" tab"))).toStdString());
            QPointer<core::TfrmRootReport> list = qobject_cast<core::TfrmRootReport *>(openCommand(key));
            ASSERT_TRUE(list);
            const Typed typed = typeInto(list);
            ASSERT_FALSE(typed.field.isEmpty());
            const auto close = [&] {
                if (way == Way::Quit) {
                    QTest::mouseClick(list->suitbQuit, Qt::LeftButton);
                } else {
                    auto *tabs = area->findChild<QTabBar *>();
                    ASSERT_NE(tabs, nullptr);
                    QWidget *button = tabs->tabButton(tabs->currentIndex(), QTabBar::RightSide);
                    ASSERT_NE(button, nullptr);
                    QTest::mouseClick(button, Qt::LeftButton);
                }
                coretest::pumpEvents();
            };

            // 否, which a scanner's Enter gives: the window and the typed value stay.
            messages.clear();
            messages.answers = {QMessageBox::No};
            close();
            ASSERT_EQ(messages.texts(), QStringList{kQuestion});
            EXPECT_EQ(messages.last().defaultButton, QMessageBox::No);
            EXPECT_EQ(messages.last().buttons, QMessageBox::Yes | QMessageBox::No);
            ASSERT_TRUE(list) << "否 closed the window";
            EXPECT_TRUE(list->isVisible());
            EXPECT_TRUE(holds(list, typed));

            // 是 drops it: the window goes, and opened again it shows no such value.
            messages.clear();
            messages.answers = {QMessageBox::Yes};
            close();
            EXPECT_EQ(messages.texts(), QStringList{kQuestion});
            EXPECT_TRUE(!list || !list->isVisible()) << "是 kept the window";
            coretest::pumpEvents();
            messages.clear();
            QPointer<core::TfrmRootReport> again = qobject_cast<core::TfrmRootReport *>(openCommand(key));
            ASSERT_TRUE(again);
            ASSERT_NE(again.data(), list.data());
            if (again->dtsReport.isEmpty()) {
                again->suiBtQuery->click();
                coretest::pumpEvents();
            }
            EXPECT_FALSE(holds(again, typed)) << "the dropped value was saved";
            messages.clear();
            QTest::mouseClick(again->suitbQuit, Qt::LeftButton);
            coretest::pumpEvents();
            EXPECT_TRUE(messages.shown.isEmpty()) << "asked with nothing typed: " << messages.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(!again || !again->isVisible());
        }
    }
}

// 是 to leaving the program and then 否 to one window's unsaved work keeps the program, every
// window and all their work: the windows are all asked before any closes.
TEST_P(UnsavedWork, ClosingTheProgramAsksEveryWindowWithUnsavedWorkBeforeClosingAny)
{
    openMainWindow();
    if (HasFatalFailure())
        return;
    QMdiArea *area = main->MDIClient;
    // 自定义条码 with a typed barcode, the goods list (nothing to lose), a new sales order.
    QPointer<core::TfrmRootReport> list = qobject_cast<core::TfrmRootReport *>(openCommand(QStringLiteral("N70")));
    ASSERT_TRUE(list);
    const Typed typed = typeInto(list);
    ASSERT_FALSE(typed.field.isEmpty());
    const QPointer<QWidget> goods = openCommand(QStringLiteral("NJBGoods"));
    ASSERT_TRUE(goods);
    QPointer<documentforms::TfrmRootOrderBill> order = qobject_cast<documentforms::TfrmRootOrderBill *>(openCommand(QStringLiteral("NXSOrder")));
    ASSERT_TRUE(order);
    order->bAdd->trigger();
    ASSERT_TRUE(order->bSave->isEnabled());
    order->dtsMain.setValue(QStringLiteral("Memo"), QStringLiteral("加急"));
    const qsizetype windows = area->subWindowList().size();
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(goods->parentWidget()));
    coretest::pumpEvents();

    const auto everythingKept = [&] {
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(area->subWindowList().size(), windows);
        ASSERT_TRUE(list && goods && order) << "a window was closed";
        EXPECT_TRUE(list->isVisible() && goods->isVisible() && order->isVisible());
        EXPECT_TRUE(holds(list, typed));
        EXPECT_TRUE(order->bSave->isEnabled());
        EXPECT_EQ(order->dtsMain.text(QStringLiteral("Memo")), QStringLiteral("加急"));
        EXPECT_EQ(logLines(QStringLiteral("退出系统")), 0);
    };

    // 是, 是 for the barcode, 否 for the order: nothing closes, the order is in front.
    messages.clear();
    messages.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No};
    EXPECT_FALSE(main->close());
    EXPECT_EQ(messages.texts(), (QStringList{kExitQuestion, kQuestion, kQuestion}));
    for (const MessageBoxRequest &asked : messages.shown.mid(1))
        EXPECT_EQ(asked.defaultButton, QMessageBox::No);
    everythingKept();
    EXPECT_EQ(activeForm(), order.data());

    // 否 at the first window: the next is not asked.
    messages.clear();
    messages.answers = {QMessageBox::Yes, QMessageBox::No};
    EXPECT_FALSE(main->close());
    EXPECT_EQ(messages.texts(), (QStringList{kExitQuestion, kQuestion}));
    everythingKept();
    EXPECT_EQ(activeForm(), list.data());

    // 是 throughout: every window closes once, without a second question, and the program ends.
    messages.clear();
    messages.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    EXPECT_TRUE(main->close());
    coretest::pumpEvents();
    EXPECT_EQ(messages.texts(), (QStringList{kExitQuestion, kQuestion, kQuestion}));
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(!list || !list->isVisible());
    EXPECT_TRUE(!order || !order->isVisible());
    EXPECT_EQ(logLines(QStringLiteral("退出系统")), 1);
}

TAVRO_INSTANTIATE_ENGINES(UnsavedWork);

} // namespace
