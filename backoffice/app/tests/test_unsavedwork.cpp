// Typed work is not dropped without a question: every list window with its own 保存, found from
// the menu, asks before its 退出, its tab's close, its 查 询, 刷新, 时间段 or 高级查询 drops what was typed
// into it, and closing the program asks every window holding unsaved work before it closes any.
#include "plainoperatorfixture.h"
#include "typing.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/condition.h"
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
#include <QTimer>
#include <QToolButton>

using namespace tavro;

namespace {

const QString kQuestion = QStringLiteral("数据没有保存，确实要退出吗？");
const QString kReadAgainQuestion = QStringLiteral("数据没有保存，确实要重新查询吗？");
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

// The menu's commands whose window is a list with its own save the operator may use; each is
// typed into and then closed (退出, its tab) or read again (查 询, 刷新, the period menu's 今 天,
// 高级查询; by keys from its first filter box): 否, which Enter gives, keeps the window, its rows and
// the typed value; 是 drops the value unsaved (高级查询's 是 opens its condition dialog, which Esc
// leaves without reading).
TEST_P(UnsavedWork, EveryListWithItsOwnSaveAsksBeforeClosingOrReadingAgainDropsTypedValues)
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
    // 设置商品价格, 自定义条码 and 设置库存上下限, whose typed values went without a word, are among them.
    for (const char *key : {"NJBSetGoodsPrice", "N70", "N71"})
        EXPECT_TRUE(lists.contains(QLatin1String(key))) << key << " not in " << lists.join(QLatin1Char(',')).toStdString();

    QMdiArea *area = main->MDIClient;
    enum class Way { Quit, TabClose, Query, Refresh, Period, Advanced };
    const std::pair<Way, const char *> ways[] = {{Way::Quit, "退出"},     {Way::TabClose, "tab"},   {Way::Query, "查 询"},
                                                 {Way::Refresh, "刷新"},  {Way::Period, "时间段"}, {Way::Advanced, "高级查询"}};
    for (const QString &key : lists) {
        for (const auto &[way, name] : ways) {
            SCOPED_TRACE((key + QLatin1Char(' ') + QString::fromUtf8(name)).toStdString());
            const bool readsAgain = way != Way::Quit && way != Way::TabClose;
            const QString question = readsAgain ? kReadAgainQuestion : kQuestion;
            QPointer<core::TfrmRootReport> list = qobject_cast<core::TfrmRootReport *>(openCommand(key));
            ASSERT_TRUE(list);
            if ((way == Way::Period && list->bbtCC->isHidden()) || (way == Way::Advanced && list->suitbAdd->isHidden())) {
                core::CloseForm(list);  // a list without dates has no period menu
                coretest::pumpEvents();
                continue;
            }
            const Typed typed = typeInto(list);
            ASSERT_FALSE(typed.field.isEmpty());
            const int rows = list->dtsReport.rowCount();
            const auto press = [&, way = way] {
                switch (way) {
                case Way::Quit:
                    QTest::mouseClick(list->suitbQuit, Qt::LeftButton);
                    break;
                case Way::TabClose: {
                    auto *tabs = area->findChild<QTabBar *>();
                    ASSERT_NE(tabs, nullptr);
                    QWidget *button = tabs->tabButton(tabs->currentIndex(), QTabBar::RightSide);
                    ASSERT_NE(button, nullptr);
                    QTest::mouseClick(button, Qt::LeftButton);
                    break;
                }
                case Way::Query:
                case Way::Refresh:
                case Way::Period:
                case Way::Advanced: {
                    // Into the first filter box, then Tab on to the button and Space; the period
                    // menu that opens takes Down and Enter: 今 天.
                    auto *filter = list->pnlSimpleQuery->findChild<QLineEdit *>();
                    ASSERT_NE(filter, nullptr);
                    QTest::mouseClick(filter, Qt::LeftButton);
                    QTimer chooser;  // waits for the menu: it holds the keyboard in a loop of its own
                    chooser.setInterval(15);
                    QObject::connect(&chooser, &QTimer::timeout, [&chooser] {
                        if (QWidget *menu = QApplication::activePopupWidget()) {
                            chooser.stop();
                            QTest::keyClick(menu, Qt::Key_Down);
                            QTest::keyClick(menu, Qt::Key_Return);
                        }
                    });
                    if (way == Way::Period)
                        chooser.start();
                    coretest::pressByKeys(way == Way::Query      ? static_cast<QAbstractButton *>(list->suiBtQuery)
                                          : way == Way::Refresh  ? list->bbtBB
                                          : way == Way::Period   ? list->bbtCC
                                                                 : list->suitbAdd);
                    break;
                }
                }
                coretest::pumpEvents();
            };

            // The advanced query's condition dialog, left by Esc; whether it came.
            const auto pressLeavingTheConditions = [&] {
                return coretest::workModal<core::TfrmFilterCondition>(press, [](core::TfrmFilterCondition &d) { QTest::keyClick(&d, Qt::Key_Escape); });
            };

            // 否, which a scanner's Enter gives: the window, its rows and the typed value stay.
            {
                coretest::BoxesAnsweredByEnter boxes;
                EXPECT_FALSE(pressLeavingTheConditions()) << "the conditions were asked for before the question";
                ASSERT_EQ(boxes.texts, QStringList{question});
            }
            ASSERT_TRUE(list) << "否 closed the window";
            EXPECT_TRUE(list->isVisible());
            EXPECT_EQ(list->dtsReport.rowCount(), rows);
            EXPECT_TRUE(holds(list, typed));

            // 是 drops it: the window goes, or shows the rows read again.
            if (way == Way::Advanced) {
                // 是 leads on to the conditions; left by Esc nothing is read, and 退出 asks again.
                {
                    coretest::BoxesAnsweredYes boxes;
                    EXPECT_TRUE(pressLeavingTheConditions()) << "是 did not lead on to the conditions";
                    EXPECT_EQ(boxes.texts, QStringList{question});
                }
                coretest::BoxesAnsweredYes boxes;
                QTest::mouseClick(list->suitbQuit, Qt::LeftButton);
                coretest::pumpEvents();
                EXPECT_EQ(boxes.texts, QStringList{kQuestion});
                EXPECT_TRUE(!list || !list->isVisible()) << "是 kept the window";
                continue;
            }
            {
                coretest::BoxesAnsweredYes boxes;
                press();
                EXPECT_EQ(boxes.texts, QStringList{question});
            }
            coretest::pumpEvents();
            if (readsAgain) {
                ASSERT_TRUE(list) << "是 closed the window";
                EXPECT_TRUE(list->isVisible());
            } else {
                EXPECT_TRUE(!list || !list->isVisible()) << "是 kept the window";
            }

            // The set's rows, read again in the window or in a new one, hold no such value; with
            // nothing typed the door asks nothing.
            QPointer<core::TfrmRootReport> again = list;
            if (!readsAgain) {
                again = qobject_cast<core::TfrmRootReport *>(openCommand(key));
                ASSERT_TRUE(again);
                ASSERT_NE(again.data(), list.data());
                if (again->dtsReport.isEmpty()) {
                    coretest::pressByKeys(again->suiBtQuery);
                    coretest::pumpEvents();
                }
            }
            EXPECT_FALSE(holds(again, typed)) << "the dropped value was saved";
            if (readsAgain) {
                coretest::BoxesAnsweredByEnter boxes;
                press();
                EXPECT_TRUE(boxes.texts.isEmpty()) << "asked with nothing typed: " << boxes.texts.join(QLatin1Char('|')).toStdString();
                ASSERT_TRUE(again);
            }
            coretest::BoxesAnsweredByEnter boxes;
            QTest::mouseClick(again->suitbQuit, Qt::LeftButton);
            coretest::pumpEvents();
            EXPECT_TRUE(boxes.texts.isEmpty()) << "asked with nothing typed: " << boxes.texts.join(QLatin1Char('|')).toStdString();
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
