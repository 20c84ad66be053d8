// The back office on a real X server, with and without a window manager: keys typed through the
// server (XTest) go where the server sends them, so a window the program brings forward must
// really hold the keyboard, not only believe it does.
#include "plainoperatorfixture.h"

#include "tavro/core/mainform.h"
#include "tavro/documentforms/rootorderbill.h"
#include "tavro/test/xvfbchild.h"
#include "tavro/widgets/datagrid.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>
#include <QTest>

#include <atomic>
#include <thread>

using namespace tavro;
using documentforms::TfrmRootOrderBill;
using test::onMain;
using test::within;
using test::XDisplay;
using test::XWindowId;

namespace {

class OrderOnXScreen : public apptest::ProgramWindowTest {
protected:
    void SetUp() override
    {
        if (!test::inXvfbChild())
            GTEST_SKIP() << "runs inside its Xvfb parent";
        ProgramWindowTest::SetUp();
    }
    void TearDown() override
    {
        if (test::inXvfbChild())
            ProgramWindowTest::TearDown();
    }

    // The document window in front of the main window's tabs, when it is one.
    TfrmRootOrderBill *frontDocument() const
    {
        QMdiSubWindow *sub = main->MDIClient->activeSubWindow();
        return sub ? qobject_cast<TfrmRootOrderBill *>(sub->widget()) : nullptr;
    }

    // For a failure's message: the window in front, an open menu and where the keys go.
    QString whatIsInFront() const
    {
        QMdiSubWindow *sub = main->MDIClient->activeSubWindow();
        QWidget *popup = QApplication::activePopupWidget();
        QWidget *focus = QApplication::focusWidget();
        return QStringLiteral("front %1, menu %2, focus %3")
            .arg(sub && sub->widget() ? sub->widget()->windowTitle() : QStringLiteral("none"),
                 popup ? popup->objectName() + u' ' + popup->windowTitle() : QStringLiteral("none"),
                 focus ? focus->objectName() + u'<' + (focus->parentWidget() ? focus->parentWidget()->objectName() : QString()) : QStringLiteral("none"));
    }
};

// 采购订单 in edit mode, a price typed into its line, 资料管理 → 商品资料 and 销售管理 → 销售订单 by
// the menu's keys, then 采购管理 → 采购订单 by keys again: the order comes forward with the keyboard
// (the server's input focus in the main window, the program's inside the order), so Ctrl+S typed
// now saves it with the typed price. The same when the window above it is closed by Esc.
TEST_P(OrderOnXScreen, AnOrderBroughtBackByTheMenuSavesOnCtrlS)
{
    logIn();
    if (HasFatalFailure())
        return;
    Connection &conn = core::DMFM().PADOConnetion1;
    conn.exec(QStringLiteral("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) VALUES ('S1','GYS01','东方布业',0)"));
    conn.exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('K1','CK01','总仓',0)"));
    conn.exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CSOptions, CGroupNo, SGroupNo, BRefPrice, "
                             "SRefPrice, CostPrice, StopFlag) VALUES ('G2','SP002','袜子','双',0,'001','001',5,8,3,0)"));

    showMainWindow();
    if (HasFatalFailure())
        return;

    // A stored order, opened again for editing with the price cell of its line current.
    ASSERT_TRUE(main->suiMainMenu1->click(QStringLiteral("NJHORder")));
    coretest::pumpEvents();
    const QPointer<TfrmRootOrderBill> order = frontDocument();
    ASSERT_TRUE(order);
    order->bAdd->trigger();
    order->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
    order->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    order->dtsDetail.moveTo(0);
    order->dtsDetail.setValue(QStringLiteral("GoodsCode"), QStringLiteral("SP002"));
    order->dtsDetail.setValue(QStringLiteral("Quantity"), 10);
    order->dtsDetail.post();
    order->bSave->trigger();
    ASSERT_FALSE(order->bSave->isEnabled()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const QString number = order->HeaderText(QStringLiteral("OrderNo"));
    order->bEdit->trigger();
    coretest::pumpEvents();
    ASSERT_TRUE(order->bSave->isEnabled());
    QTableView *lines = order->dbgDetail->view();
    lines->setCurrentIndex(lines->model()->index(0, order->dbgDetail->columnIndex(QStringLiteral("Price"))));
    lines->setFocus();
    coretest::pumpEvents();

    const auto linePrice = [&] { return order->dtsDetail.value(0, QStringLiteral("Price")).toDouble(); };
    const auto storedPrice = [&conn, number] {
        return conn.scalar(QStringLiteral("SELECT Price FROM JHOrderDetail WHERE OrderNo=?"), Params{number}).toDouble();
    };
    std::atomic<bool> done{false};
    std::thread person([&] {
        XDisplay x;
        const auto script = [&] {
            ASSERT_TRUE(x);
            const XWindowId mainWindow = onMain([&] { return XWindowId(main->internalWinId()); });
            // The server sends the keys to the main window, and the program on to the order.
            const auto orderHasTheKeys = [&] {
                return x.focused(mainWindow) && onMain([&] {
                           QWidget *focus = QApplication::focusWidget();
                           return order && frontDocument() == order.data() && focus && order->isAncestorOf(focus);
                       });
            };
            ASSERT_TRUE(within(orderHasTheKeys)) << "the order in edit mode has not the keyboard";
            // The price is typed and left in its cell's editor, as a person goes straight on to
            // the menu.
            const auto typePrice = [&](const QString &price) {
                x.key("F2");
                x.type(price);
                return within([&] {
                    return onMain([&] {
                        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                        return editor && lines->isAncestorOf(editor) && editor->text() == price;
                    });
                });
            };
            struct Other {
                const char *menu;
                int down;
                QString title;
            };
            const Other goods{"a", 4, QStringLiteral("商品资料")};       // 资料管理 → 商品资料
            const Other salesOrder{"d", 0, QStringLiteral("销售订单")};  // 销售管理 → 销售订单
            const auto openByMenu = [&](const Other &other) {
                x.key(other.menu, {"Alt_L"});
                for (int i = 0; i < other.down; ++i)
                    x.key("Down");
                x.key("Return");
                return within([&] {
                    return onMain([&] {
                        QMdiSubWindow *sub = main->MDIClient->activeSubWindow();
                        return sub && sub->widget() != order.data() && sub->widget()->windowTitle() == other.title;
                    });
                });
            };
            const auto saveByKeys = [&](double price) {
                x.key("s", {"Control_L"});
                EXPECT_TRUE(within([&] { return onMain([&] { return !order->bSave->isEnabled(); }); }))
                    << "Ctrl+S did not save: " << onMain([&] { return messages.texts().join(QLatin1Char('|')); }).toStdString();
                EXPECT_EQ(onMain(linePrice), price);
                EXPECT_EQ(onMain(storedPrice), price);
            };

            ASSERT_TRUE(typePrice(QStringLiteral("140"))) << onMain([&] { return whatIsInFront(); }).toStdString();
            for (const Other &other : {goods, salesOrder})
                ASSERT_TRUE(openByMenu(other)) << other.title.toStdString() << " did not open by the menu's keys: "
                                               << onMain([&] { return whatIsInFront(); }).toStdString();
            x.key("c", {"Alt_L"});  // 采购管理: its first command, 采购订单
            x.key("Return");
            ASSERT_TRUE(within(orderHasTheKeys)) << "the order came back by the menu without the keyboard";
            EXPECT_TRUE(onMain([&] { return order->bSave->isEnabled(); }));
            saveByKeys(140);

            // Edited again, the goods list brought over it by the menu's keys and closed by Esc:
            // the order it covered comes back with the keyboard.
            ASSERT_TRUE(onMain([&] {
                order->bEdit->trigger();
                lines->setCurrentIndex(lines->model()->index(0, order->dbgDetail->columnIndex(QStringLiteral("Price"))));
                lines->setFocus();  // as a click on the price cell
                return order->bSave->isEnabled();
            }));
            ASSERT_TRUE(within(orderHasTheKeys)) << "the order in edit mode again has not the keyboard";
            ASSERT_TRUE(typePrice(QStringLiteral("150"))) << onMain([&] { return whatIsInFront(); }).toStdString();
            ASSERT_TRUE(openByMenu(goods)) << onMain([&] { return whatIsInFront(); }).toStdString();
            x.key("Escape");
            ASSERT_TRUE(within(orderHasTheKeys)) << "the order came back without the keyboard when the window above it closed: "
                                                 << onMain([&] { return whatIsInFront(); }).toStdString();
            saveByKeys(150);
        };
        script();
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 120000));
    person.join();
}

TAVRO_INSTANTIATE_ENGINES(OrderOnXScreen);

// The case above on a private X server, bare and under openbox, on each engine.
TEST(OrderOnXScreens, WithAndWithoutAWindowManager)
{
    QStringList skipped;
    for (const test::Engine e : {test::Engine::SQLite, test::Engine::PostgreSQL})
        if (test::engineAvailable(e))
            skipped << test::expectPassOnXvfb({QStringLiteral("1280x800x24")},
                                              QStringLiteral("Engines/OrderOnXScreen.*/") + QString::fromStdString(test::engineName(e)));
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(u' ').toStdString();
}

} // namespace
