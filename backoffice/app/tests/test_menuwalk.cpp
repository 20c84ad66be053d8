// A plain operator logs in through the account wizard to an account set made as the program makes
// it, granted every right the shipped modules offer, and opens every enabled form command of the
// menu: each opens its window and stays open, none refuses him, none shows a box.
#include "mainwindowfixture.h"
#include "plainoperatorfixture.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/createaccount.h"
#include "tavro/core/mainform.h"
#include "tavro/core/tiles.h"
#include "tavro/core/rootform.h"
#include "tavro/documentforms/rootorder.h"
#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documents/document.h"
#include "tavro/test/screenshot.h"
#include "tavro/test/waits.h"

#include <gtest/gtest.h>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolButton>
#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace tavro;

namespace {

// Commands the account set's administrator alone may use: a plain operator is told so, and the
// window closes again.
const QHash<QString, QString> kAdministratorOnly = {
    {QStringLiteral("NXTAccountOptions"), QStringLiteral("对不起，只有系统管理员才有该权限！")},
    {QStringLiteral("N200"), QStringLiteral("对不起，只有系统管理员才拥有此权限！")},
    {QStringLiteral("SQL1"), QStringLiteral("对不起，只有系统管理员才拥有此权限！")},
};

// Windows that open and say what they still need on a fresh set.
const QHash<QString, QString> kOpeningHints = {
    {QStringLiteral("PDA1"), QStringLiteral("请设置IP和端口！")},
    // The online-marketing list reads the central service database, which a fresh set does not name.
    {QStringLiteral("N141"), QStringLiteral("打开数据失败！原因：读取中心参数失败：未设置中心参数地址（中心参数/站点B地址）")},
};

class MenuWalk : public apptest::PlainOperatorTest {
protected:
    void TearDown() override
    {
        host.reset();
        main.reset();
        coretest::pumpEvents();
        PlainOperatorTest::TearDown();
    }

    void openMainWindow() { coretest::openMainWindow(main, area, host, menu); }

    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<core::MdiAreaHost> host;
    core::CommandMenu *menu = nullptr;
};

TEST_P(MenuWalk, APlainOperatorOpensEveryEnabledFormCommand)
{
    logIn();
    if (HasFatalFailure())
        return;
    openMainWindow();

    int opened = 0;
    int documentWindows = 0;
    QStringList refusedAsExpected;
    for (const core::MenuEntry &e : core::menuEntries()) {
        if (!e.isCommand() || !e.formClass || !menu->isAvailable(e.keyText()))
            continue;
        const core::CommandMode mode = core::handlerEntry(e).mode;
        if (mode != core::CommandMode::SingleMdi && mode != core::CommandMode::NewMdi && mode != core::CommandMode::Modal)
            continue;
        SCOPED_TRACE(e.keyText().toStdString() + " " + e.formClass);
        // A modal form counts when it is still open once its show handling has run.
        QString openModal;
        core::ScopedModalRunner runner([&](QWidget *form) {
            QPointer<QWidget> guard(form);
            form->show();
            coretest::pumpEvents();
            if (guard && guard->isVisible()) {
                openModal = guard->objectName();
                test::saveScreenshot(guard, QStringLiteral("menu-") + e.keyText());
            }
            return 0;
        });
        messages.clear();
        const qsizetype before = area->subWindowList().size();
        if (!menu->click(e.keyText()))
            continue; // hidden by the set's options: nothing to open
        coretest::pumpEvents();
        const bool inWindow = area->subWindowList().size() > before;
        if (inWindow)
            test::saveScreenshot(area->subWindowList().constLast()->widget(), QStringLiteral("menu-") + e.keyText());
        if (kAdministratorOnly.contains(e.keyText())) {
            EXPECT_FALSE(inWindow || !openModal.isEmpty()) << "stayed open for a plain operator";
            EXPECT_EQ(messages.texts(), QStringList{kAdministratorOnly.value(e.keyText())});
            refusedAsExpected << e.keyText();
        } else {
            EXPECT_TRUE(inWindow || !openModal.isEmpty()) << "nothing opened";
            if (kOpeningHints.contains(e.keyText()))
                EXPECT_EQ(messages.texts(), QStringList{kOpeningHints.value(e.keyText())});
            else
                EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
            opened += inWindow || !openModal.isEmpty();
        }
        // A document window offers red reversal, copying and the approval panel as its kind says.
        for (QMdiSubWindow *w : area->subWindowList())
            if (auto *bill = qobject_cast<documentforms::TfrmRootOrder *>(w->widget()); bill && bill->Kind()) {
                EXPECT_EQ(bill->bRed->isVisible(), bill->Kind()->canRed);
                EXPECT_EQ(bill->bCopy->isVisible(), bill->Kind()->offersCopy);
                EXPECT_EQ(!bill->pnlBottom->isHidden(), bill->Kind()->approvalPanel);
                // The colour x size views only where the lines are goods.
                if (auto *cs = bill->findChild<QWidget *>(QStringLiteral("btColorSize"));
                    cs && bill->Kind()->lineRef.field.compare(QLatin1String("GoodsNo"), Qt::CaseInsensitive) != 0)
                    EXPECT_FALSE(cs->isVisible()) << "颜色尺码 on a document without goods lines";
                ++documentWindows;
            }
        for (QMdiSubWindow *w : area->subWindowList())
            core::CloseForm(w->widget());
        coretest::pumpEvents();
    }
    EXPECT_GT(opened, 40);
    EXPECT_GE(documentWindows, 20);
    EXPECT_EQ(refusedAsExpected.size(), kAdministratorOnly.size()) << refusedAsExpected.join(QLatin1Char(',')).toStdString();
}

// What the plain operator is refused opens for the administrator, on the set he logged in to.
TEST_P(MenuWalk, TheAdministratorOpensTheAccountOptionsOfHisSet)
{
    logIn(coretest::AdminName, QString());
    if (HasFatalFailure())
        return;
    openMainWindow();
    bool open = false;
    int page = -1;
    QString shownSet;
    core::ScopedModalRunner runner([&](QWidget *form) {
        form->show();
        coretest::pumpEvents();
        auto *options = qobject_cast<core::TfrmCreateAccount *>(form);
        open = options && options->isVisible();
        if (options) {
            page = options->PageControl1->currentIndex();
            shownSet = options->dtsAccountInfo.text(QStringLiteral("DBName"));
        }
        return 0;
    });
    ASSERT_TRUE(menu->click(QStringLiteral("NXTAccountOptions")));
    EXPECT_TRUE(open);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(shownSet, set);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TAVRO_INSTANTIATE_ENGINES(MenuWalk);

// The program's own main window, its forms as tabs, as the README's first start leaves it.
class MainWindowTabs : public apptest::ProgramWindowTest {
protected:
    // The operator logged in and the main window shown.
    void openMainWindow()
    {
        logIn();
        if (!HasFatalFailure())
            showMainWindow();
    }
};

// A sales order opened from the home page, then the goods list, then 销售管理 → 销售订单 twice: each
// time the order's own tab comes to the front as it stood (the same window, its typed memo, no
// question), and no other tab does.
TEST_P(MainWindowTabs, AMenuCommandBringsItsOpenDocumentForward)
{
    logIn();
    if (HasFatalFailure())
        return;
    showMainWindow();
    ASSERT_TRUE(main);
    ASSERT_TRUE(main->tabbedView());
    QMdiArea *area = main->MDIClient;
    const auto activeForm = [area] { return area->activeSubWindow() ? area->activeSubWindow()->widget() : nullptr; };

    ASSERT_TRUE(core::ClickMainMenuItem(QStringLiteral("NXSOrder")));  // as the home page's tile does
    coretest::pumpEvents();
    const QPointer<documentforms::TfrmRootOrderBill> order = qobject_cast<documentforms::TfrmRootOrderBill *>(activeForm());
    ASSERT_TRUE(order);
    QTest::keyClick(order, Qt::Key_A, Qt::ControlModifier);  // 新增
    coretest::pumpEvents();
    ASSERT_TRUE(order->bSave->isEnabled());
    const QString number = order->dtsMain.text(QStringLiteral("OrderNo"));
    ASSERT_FALSE(number.isEmpty());
    order->dtsMain.setValue(QStringLiteral("Memo"), QStringLiteral("加急"));

    ASSERT_TRUE(main->suiMainMenu1->click(QStringLiteral("NJBGoods")));
    coretest::pumpEvents();
    QWidget *goods = activeForm();
    ASSERT_NE(goods, nullptr);
    ASSERT_NE(goods, order.data());

    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        messages.clear();
        const qsizetype windows = area->subWindowList().size();
        ASSERT_TRUE(main->suiMainMenu1->click(QStringLiteral("NXSOrder")));
        coretest::pumpEvents();
        ASSERT_TRUE(order) << "the open order was closed";
        EXPECT_EQ(activeForm(), order.data());
        EXPECT_TRUE(order->isVisible());
        EXPECT_TRUE(area->activeSubWindow()->isMaximized());
        EXPECT_EQ(area->subWindowList().size(), windows);
        EXPECT_EQ(order->dtsMain.text(QStringLiteral("OrderNo")), number);
        EXPECT_EQ(order->dtsMain.text(QStringLiteral("Memo")), QStringLiteral("加急"));
        EXPECT_TRUE(order->bSave->isEnabled());
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        // The goods list to the front again for the next time.
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(goods->parentWidget()));
        coretest::pumpEvents();
        ASSERT_EQ(activeForm(), goods);
    }
}

// A menu command chosen with the mouse: the menu's title in the menu bar, then the item.
void chooseFromMenu(QMainWindow *main, const char *menuKey, const char *commandKey)
{
    QMenuBar *bar = main->menuBar();
    auto *menu = bar->findChild<QMenu *>(QLatin1String(menuKey));
    ASSERT_NE(menu, nullptr) << menuKey;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    tavro::test::waitUntil([menu] { return menu->isVisible(); });
    auto *item = menu->findChild<QAction *>(QLatin1String(commandKey));
    ASSERT_NE(item, nullptr) << commandKey;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    coretest::pumpEvents();
}

// However a document window comes forward again (its menu command, its tab, the window above it
// closing), its keys work at once, from the control that last had the keyboard: Ctrl+B (取消)
// cancels the entry without a click inside it first.
TEST_P(MainWindowTabs, AWindowBroughtForwardHasTheKeyboard)
{
    openMainWindow();
    if (HasFatalFailure())
        return;
    QMdiArea *area = main->MDIClient;
    const auto activeForm = [area] { return area->activeSubWindow() ? area->activeSubWindow()->widget() : nullptr; };

    chooseFromMenu(main.get(), "NJH", "NJHORder");
    const QPointer<documentforms::TfrmRootOrderBill> order = qobject_cast<documentforms::TfrmRootOrderBill *>(activeForm());
    ASSERT_TRUE(order);
    enum class Way { Menu, Tab, WindowAboveCloses };
    for (const Way way : {Way::Menu, Way::Tab, Way::WindowAboveCloses}) {
        SCOPED_TRACE(int(way));
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && order->isAncestorOf(focus)) << "the new order window has no keyboard";
        auto *add = order->findChild<QToolButton *>(QStringLiteral("suitbAdd"));
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);  // 新增
        coretest::pumpEvents();
        ASSERT_TRUE(order->bSave->isEnabled());
        // The person moves on to the next box: that one is where the keys come back to.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        coretest::pumpEvents();
        const QPointer<QWidget> lastBox = QApplication::focusWidget();
        ASSERT_TRUE(lastBox && order->isAncestorOf(lastBox));

        chooseFromMenu(main.get(), "NJB", "NJBGoods");
        QWidget *goods = activeForm();
        ASSERT_NE(goods, nullptr);
        ASSERT_NE(goods, order.data());
        switch (way) {
        case Way::Menu:
            chooseFromMenu(main.get(), "NJH", "NJHORder");
            break;
        case Way::Tab: {
            auto *tabs = area->findChild<QTabBar *>();
            ASSERT_NE(tabs, nullptr);
            int tab = -1;
            for (int i = 0; i < tabs->count(); ++i)
                if (area->subWindowList().value(i) && area->subWindowList().value(i)->widget() == order.data())
                    tab = i;
            ASSERT_GE(tab, 0);
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
            coretest::pumpEvents();
            break;
        }
        case Way::WindowAboveCloses:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // the goods list closes
            coretest::pumpEvents();
            break;
        }
        ASSERT_EQ(activeForm(), order.data());
        const auto nameOf = [](QWidget *w) {
            return w ? (w->objectName() + QLatin1Char('<') + (w->parentWidget() ? w->parentWidget()->objectName() : QString())).toStdString()
                     : std::string("nothing");
        };
        EXPECT_EQ(QApplication::focusWidget(), lastBox.data()) << nameOf(QApplication::focusWidget()) << " instead of " << nameOf(lastBox);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_B, Qt::ControlModifier);
        coretest::pumpEvents();
        EXPECT_FALSE(order->bSave->isEnabled()) << "Ctrl+B did nothing";
        if (way != Way::WindowAboveCloses) {
            core::CloseForm(goods);
            coretest::pumpEvents();
        }
        ASSERT_EQ(activeForm(), order.data());
    }
}

// A window's command key typed into one of its boxes acts when the command is enabled, though the
// box has a use of its own for the key (Ctrl+A selects a box's text, Ctrl+E moves to its end on
// this desktop); a disabled command leaves the key to the box.
TEST_P(MainWindowTabs, AnEnabledCommandsKeyWinsOverTheBoxHoldingTheKeyboard)
{
    openMainWindow();
    if (HasFatalFailure())
        return;
    chooseFromMenu(main.get(), "NJH", "NJHORder");
    QMdiSubWindow *sub = main->MDIClient->activeSubWindow();
    const QPointer<documentforms::TfrmRootOrderBill> order = sub ? qobject_cast<documentforms::TfrmRootOrderBill *>(sub->widget()) : nullptr;
    ASSERT_TRUE(order);
    // A box of the header that takes the keyboard itself (not through a combo box holding it).
    QLineEdit *box = nullptr;
    for (QLineEdit *e : order->pnlMain->findChildren<QLineEdit *>()) {
        if (box || !e->isVisible() || !e->isEnabled())
            continue;
        e->setFocus();
        coretest::pumpEvents();
        if (QApplication::focusWidget() == e)
            box = e;
    }
    ASSERT_NE(box, nullptr);

    // No entry open: 新增 is enabled and Ctrl+A starts one.
    ASSERT_TRUE(order->bAdd->isEnabled());
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    coretest::pumpEvents();
    EXPECT_TRUE(order->bSave->isEnabled()) << "Ctrl+A in a box did not start an entry";

    // The entry open: 新增 is disabled, so Ctrl+A selects the box's text.
    ASSERT_FALSE(order->bAdd->isEnabled());
    box->setFocus();
    box->setText(QStringLiteral("加急"));
    box->deselect();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    coretest::pumpEvents();
    EXPECT_EQ(box->selectedText(), QStringLiteral("加急"));
    EXPECT_TRUE(order->bSave->isEnabled());
}

TAVRO_INSTANTIATE_ENGINES(MainWindowTabs);

} // namespace
