// The back office on a real X server, with and without a window manager: keys typed through the
// server (XTest) go where the server sends them, so a window the program brings forward must
// really hold the keyboard, not only believe it does.
#include "plainoperatorfixture.h"
#include "typing.h"

#include "tavro/core/guidform.h"
#include "tavro/core/maindock.h"
#include "tavro/core/mainform.h"
#include "tavro/core/navframes.h"
#include "tavro/core/rootreport.h"
#include "tavro/core/tiles.h"
#include "tavro/documentforms/rootorderbill.h"
#include "tavro/test/waits.h"
#include "tavro/test/xvfbchild.h"
#include "tavro/test/xwindows.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/messages.h"
#include "tavro/widgets/qttranslations.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace tavro;
using documentforms::TfrmRootOrderBill;
using test::onMain;
using test::within;
using test::XDisplay;
using test::XWindowId;

namespace {

// Mouse releases the program has taken in, counted before they reach their widget: once the
// count rises, a click was delivered, wherever it landed.
class Releases : public QObject {
public:
    std::atomic<int> count{0};
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease)
            ++count;
        return false;
    }
};

class ProgramOnXScreen : public apptest::ProgramWindowTest {
protected:
    void SetUp() override
    {
        if (!test::inXvfbChild())
            GTEST_SKIP() << "runs inside its Xvfb parent";
        ProgramWindowTest::SetUp();
        qApp->installEventFilter(&releases);
    }
    void TearDown() override
    {
        if (test::inXvfbChild()) {
            qApp->removeEventFilter(&releases);
            ProgramWindowTest::TearDown();
        }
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

    // A stored 采购订单 opened again for editing in the program's main window, the price cell of
    // its line current and holding the keyboard.
    void openStoredOrderForEditing()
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
        ASSERT_TRUE(main->suiMainMenu1->click(QStringLiteral("NJHORder")));
        coretest::pumpEvents();
        order = frontDocument();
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
        number = order->HeaderText(QStringLiteral("OrderNo"));
        order->bEdit->trigger();
        coretest::pumpEvents();
        ASSERT_TRUE(order->bSave->isEnabled());
        lines = order->dbgDetail->view();
        lines->setCurrentIndex(priceCell());
        lines->setFocus();
        coretest::pumpEvents();
    }

    QModelIndex priceCell() const { return lines->model()->index(0, order->dbgDetail->columnIndex(QStringLiteral("Price"))); }
    double linePrice() const { return order->dtsDetail.value(0, QStringLiteral("Price")).toDouble(); }
    double storedPrice() const
    {
        return core::DMFM().PADOConnetion1.scalar(QStringLiteral("SELECT Price FROM JHOrderDetail WHERE OrderNo=?"), Params{number}).toDouble();
    }

    // A person at the X server's keyboard and mouse: script runs on a thread of its own while the
    // program's event loop runs here. Whatever the script left open (a failed check ends it early)
    // is ended afterwards, box by box, until the program's events run in this loop again: a modal
    // window left up would keep the wait below from ever returning.
    void asAPerson(const std::function<void(XDisplay &)> &script)
    {
        const int ownLevel = QThread::currentThread()->loopLevel();
        std::atomic<bool> done{false};
        std::thread person([&] {
            {
                XDisplay x;
                if (x)
                    script(x);
                else
                    ADD_FAILURE() << "no connection to the X server";
            }
            test::pollUntil([&] {
                return onMain([&] {
                    if (QThread::currentThread()->loopLevel() <= ownLevel)
                        return true;
                    if (QWidget *modal = QApplication::activeModalWidget()) {
                        // Put away unasked: closing may ask again.
                        if (auto *dialog = qobject_cast<QDialog *>(modal))
                            dialog->done(QDialog::Rejected);
                        else
                            modal->hide();
                    }
                    return false;
                });
            });
            done = true;
        });
        test::waitUntil([&] { return done.load(); });
        person.join();
    }

    // Clicks the widget find gives until shown() holds. A click that a loaded machine delivers
    // while a window is still being brought forward or laid out lands beside the widget; as a
    // person would, the next click follows once the program has taken in the last one.
    bool clickUntil(const XDisplay &x, const std::function<QWidget *()> &find, const std::function<bool()> &shown) const
    {
        while (!onMain(shown)) {
            const int before = releases.count;
            if (!clickOn(x, find))
                return false;
            test::pollUntil([&] { return releases.count > before; });
        }
        return true;
    }

    // The server sends the keys to the main window, and the program on to the order.
    bool orderHasTheKeys(const XDisplay &x) const
    {
        const XWindowId mainWindow = onMain([&] { return XWindowId(main->internalWinId()); });
        return x.focused(mainWindow) && onMain([&] {
                   QWidget *focus = QApplication::focusWidget();
                   return order && frontDocument() == order.data() && focus && order->isAncestorOf(focus);
               });
    }

    // The price typed into the current cell and left in its editor, as a person goes straight on.
    bool typePrice(const XDisplay &x, const QString &price) const
    {
        x.key("F2");
        x.type(price);
        return within([&] {
            return onMain([&] {
                auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                return editor && lines->isAncestorOf(editor) && editor->text() == price;
            });
        });
    }

    struct Other {
        const char *menu;
        int down;
        QString title;
    };
    const Other goods{"a", 4, QStringLiteral("商品资料")};       // 资料管理 → 商品资料
    const Other salesOrder{"d", 0, QStringLiteral("销售订单")};  // 销售管理 → 销售订单

    bool openByMenu(const XDisplay &x, const Other &other) const
    {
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
    }

    // Ctrl+S typed: the order is saved with price.
    void saveByKeys(const XDisplay &x, double price) const
    {
        x.key("s", {"Control_L"});
        EXPECT_TRUE(within([&] { return onMain([&] { return !order->bSave->isEnabled(); }); }))
            << "Ctrl+S did not save: " << onMain([&] { return messages.texts().join(QLatin1Char('|')); }).toStdString();
        EXPECT_EQ(onMain([&] { return linePrice(); }), price);
        EXPECT_EQ(onMain([&] { return storedPrice(); }), price);
    }

    // The widget found on the program's thread, clicked at its middle (or at local) once the
    // server shows it there: a click sent while a window is still being mapped, placed by the
    // window manager or resized goes to whatever lies under the pointer meanwhile, or to a window
    // a modal one blocks, where the program drops it unseen.
    bool clickOn(const XDisplay &x, const std::function<QWidget *()> &find, int times = 1, std::function<QPoint(QWidget *)> local = {}) const
    {
        QPoint at;
        within([&] {
            XWindowId window = 0;
            QPoint inWindow;
            QRect believed;
            const bool shown = onMain([&] {
                QWidget *widget = find();
                if (!widget || !widget->isVisible())
                    return false;
                QWidget *top = widget->window();
                QWidget *modal = QApplication::activeModalWidget();
                if (!top->windowHandle() || !top->windowHandle()->isExposed() || (modal && modal != top))
                    return false;
                window = XWindowId(top->internalWinId());
                inWindow = widget->mapTo(top, local ? local(widget) : widget->rect().center());
                believed = top->geometry();
                return true;
            });
            if (!shown)
                return false;
            // The program has heard of the window's last move and size: nothing is under way.
            const QRect server = x.rect(window);
            at = server.topLeft() + inWindow;
            return x.viewable(window) && server == believed && x.onTopAt(window, at);
        });
        x.click(at, times);
        return true;
    }
    // The tab of form in the main window's tab bar, clicked.
    bool clickTabOf(const XDisplay &x, const std::function<QWidget *()> &form) const
    {
        QTabBar *tabs = onMain([&] { return main->MDIClient->findChild<QTabBar *>(); });
        return tabs && clickOn(x, [tabs] { return tabs; }, 1, [&](QWidget *) {
                   const QList<QMdiSubWindow *> windows = main->MDIClient->subWindowList();
                   for (int i = 0; i < windows.size(); ++i)
                       if (windows.at(i)->widget() == form())
                           return tabs->tabRect(i).center();
                   return QPoint(-1, -1);
               });
    }
    QWidget *openForm(const char *className) const { return core::formRegistry().slot(QString::fromLatin1(className)); }

    Releases releases;
    QPointer<TfrmRootOrderBill> order;
    QTableView *lines = nullptr;
    QString number;
};

// 采购订单 in edit mode, a price typed into its line, 资料管理 → 商品资料 and 销售管理 → 销售订单 by
// the menu's keys, then 采购管理 → 采购订单 by keys again: the order comes forward with the keyboard
// (the server's input focus in the main window, the program's inside the order), so Ctrl+S typed
// now saves it with the typed price. The same when the window above it is closed by Esc.
TEST_P(ProgramOnXScreen, AnOrderBroughtBackByTheMenuSavesOnCtrlS)
{
    openStoredOrderForEditing();
    if (HasFatalFailure())
        return;
    asAPerson([&](XDisplay &x) {
        ASSERT_TRUE(within([&] { return orderHasTheKeys(x); })) << "the order in edit mode has not the keyboard";
        ASSERT_TRUE(typePrice(x, QStringLiteral("140"))) << onMain([&] { return whatIsInFront(); }).toStdString();
        for (const Other &other : {goods, salesOrder})
            ASSERT_TRUE(openByMenu(x, other)) << other.title.toStdString() << " did not open by the menu's keys: "
                                              << onMain([&] { return whatIsInFront(); }).toStdString();
        x.key("c", {"Alt_L"});  // 采购管理: its first command, 采购订单
        x.key("Return");
        ASSERT_TRUE(within([&] { return orderHasTheKeys(x); })) << "the order came back by the menu without the keyboard";
        EXPECT_TRUE(onMain([&] { return order->bSave->isEnabled(); }));
        saveByKeys(x, 140);

        // Edited again, the goods list brought over it by the menu's keys and closed by Esc:
        // the order it covered comes back with the keyboard.
        ASSERT_TRUE(onMain([&] {
            order->bEdit->trigger();
            lines->setCurrentIndex(priceCell());
            lines->setFocus();  // as a click on the price cell
            return order->bSave->isEnabled();
        }));
        ASSERT_TRUE(within([&] { return orderHasTheKeys(x); })) << "the order in edit mode again has not the keyboard";
        ASSERT_TRUE(typePrice(x, QStringLiteral("150"))) << onMain([&] { return whatIsInFront(); }).toStdString();
        ASSERT_TRUE(openByMenu(x, goods)) << onMain([&] { return whatIsInFront(); }).toStdString();
        x.key("Escape");
        ASSERT_TRUE(within([&] { return orderHasTheKeys(x); })) << "the order came back without the keyboard when the window above it closed: "
                                                                << onMain([&] { return whatIsInFront(); }).toStdString();
        saveByKeys(x, 150);
    });
}

// The order in edit mode with a typed price brought forward again by the mouse: by its tab, by
// the home page's tile 采购订单, and from the desktop's 待审核单据 through 单据汇总信息, whose
// drill-down to the open order is refused (否 to the unsaved-data question). Each time the order
// has the keyboard at once: Ctrl+S typed saves the typed price, Ctrl+B cancels it.
TEST_P(ProgramOnXScreen, AnOrderBroughtForwardByTheMouseTakesItsKeys)
{
    openStoredOrderForEditing();
    if (HasFatalFailure())
        return;
    asAPerson([&](XDisplay &x) {
        const auto inFront = [&] { return onMain([&] { return whatIsInFront(); }).toStdString(); };
        ASSERT_TRUE(within([&] { return orderHasTheKeys(x); })) << "the order in edit mode has not the keyboard";
        // Ctrl+E (修改), wherever the keyboard is in the order, and a click on the price cell: the
        // order in edit mode again.
        const auto editAgain = [&] {
            x.key("e", {"Control_L"});
            ASSERT_TRUE(within([&] { return onMain([&] { return order->bSave->isEnabled(); }); })) << "Ctrl+E did not edit: " << inFront();
            ASSERT_TRUE(clickOn(x, [&] { return lines->viewport(); }, 1, [&](QWidget *) { return lines->visualRect(priceCell()).center(); }));
            ASSERT_TRUE(within([&] { return onMain([&] { return lines->currentIndex() == priceCell() && lines->hasFocus(); }); }))
                << "the click did not reach the price cell: " << inFront();
        };

        // By its tab, over the goods list: Ctrl+S saves.
        ASSERT_TRUE(typePrice(x, QStringLiteral("141"))) << inFront();
        ASSERT_TRUE(openByMenu(x, goods)) << inFront();
        ASSERT_TRUE(clickTabOf(x, [&] { return static_cast<QWidget *>(order.data()); }));
        ASSERT_TRUE(within([&] { return orderHasTheKeys(x); })) << "the order came forward by its tab without the keyboard: " << inFront();
        saveByKeys(x, 141);

        // By the home page's tile, the group 采购管理 opened first: Ctrl+B cancels the typed price.
        editAgain();
        ASSERT_TRUE(typePrice(x, QStringLiteral("142"))) << inFront();
        ASSERT_TRUE(clickTabOf(x, [&] { return openForm("TfrmGuidForm"); })) << "no home page";
        const auto purchaseTile = [&]() -> QWidget * {
            auto *home = qobject_cast<core::TfrmGuidForm *>(openForm("TfrmGuidForm"));
            core::TfrmNavFrame *page = home ? home->page(QStringLiteral("frmFramJH1")) : nullptr;
            return page ? page->tile(QStringLiteral("NJHORder")) : nullptr;
        };
        const auto purchaseGroup = [&]() -> QWidget * {
            auto *home = qobject_cast<core::TfrmGuidForm *>(openForm("TfrmGuidForm"));
            if (!home)
                return nullptr;
            for (QAbstractButton *group : home->ZCDHMain->findChildren<QAbstractButton *>())
                if (group->text() == QStringLiteral("采购管理") && group->isVisible())
                    return group;
            return nullptr;
        };
        ASSERT_TRUE(clickUntil(x, purchaseGroup, [&] {
            QWidget *tile = purchaseTile();
            return tile && tile->isVisible();
        })) << "no group 采购管理 on the home page";
        ASSERT_TRUE(clickOn(x, purchaseTile));
        ASSERT_TRUE(within([&] { return orderHasTheKeys(x); })) << "the order came forward by the home page without the keyboard: " << inFront();
        x.key("b", {"Control_L"});
        EXPECT_TRUE(within([&] { return onMain([&] { return !order->bSave->isEnabled(); }); })) << "Ctrl+B did not cancel: " << inFront();
        EXPECT_EQ(onMain([&] { return linePrice(); }), 141);
        EXPECT_EQ(onMain([&] { return storedPrice(); }), 141);

        // From the desktop's 待审核单据: 查询, the row of 进货订单, then a double click on the
        // order's row of 单据汇总信息. The open order is asked to make way, 否 keeps it, and it
        // comes forward: Ctrl+S saves.
        editAgain();
        ASSERT_TRUE(typePrice(x, QStringLiteral("143"))) << inFront();
        ASSERT_TRUE(clickTabOf(x, [&] { return openForm("TfrmMainDock"); })) << "no desktop";
        const auto query = [&]() -> QWidget * {
            auto *desk = qobject_cast<core::TfrmMainDock *>(openForm("TfrmMainDock"));
            return desk ? desk->cxButton5 : nullptr;
        };
        QTreeWidget *pending = onMain([&] { return qobject_cast<core::TfrmMainDock *>(openForm("TfrmMainDock"))->cxListView9; });
        const auto orderRow = [&]() -> QTreeWidgetItem * {
            const QList<QTreeWidgetItem *> rows = pending->findItems(QStringLiteral("进货订单"), Qt::MatchExactly);
            return rows.isEmpty() ? nullptr : rows.first();
        };
        // 查询 only reads: clicked again while a click lands before the desktop is forward.
        ASSERT_TRUE(clickUntil(x, query, [&] { return orderRow() != nullptr; })) << "no 查询 on the desktop";
        ASSERT_TRUE(clickOn(x, [&] { return pending->viewport(); }, 1, [&](QWidget *) { return pending->visualItemRect(orderRow()).center(); }));
        QPointer<core::TfrmRootReport> report;
        ASSERT_TRUE(within([&] {
            return onMain([&] {
                report = qobject_cast<core::TfrmRootReport *>(openForm("TfrmQryAllOrderMsg"));
                return report && report->isVisible() && report->dbgReport->view()->model()->rowCount() > 0;
            });
        })) << "单据汇总信息 did not come with the order: " << inFront();
        QTableView *rows = onMain([&] { return report->dbgReport->view(); });
        const coretest::RealMessageBoxes *boxes = onMain([] { return new coretest::RealMessageBoxes; });
        ASSERT_TRUE(clickOn(x, [&] { return rows->viewport(); }, 2, [&](QWidget *) { return rows->visualRect(rows->model()->index(0, 1)).center(); }));
        QPointer<QMessageBox> question;
        ASSERT_TRUE(within([&] {
            return onMain([&] {
                question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                return question && question->isVisible() && QApplication::activeWindow() == question;
            });
        })) << "no question on the open order: " << inFront();
        ASSERT_TRUE(clickOn(x, [&] { return static_cast<QWidget *>(question->button(QMessageBox::No)); }));
        ASSERT_TRUE(within([&] { return onMain([&] { return !question; }); })) << "否 did not answer the question";
        const QStringList asked = onMain([&] {
            const QStringList texts = boxes->texts;
            delete boxes;
            return texts;
        });
        EXPECT_EQ(asked.size(), 1) << asked.join(u'|').toStdString();
        ASSERT_TRUE(within([&] { return orderHasTheKeys(x); })) << "the order kept by 否 came forward without the keyboard: " << inFront();
        saveByKeys(x, 143);
    });
}

// 导出 of the goods list clicked: Qt's file dialog shows nothing in English. Its captions,
// buttons and column titles, and of a folder and an Excel file of 773 bytes their type, size and
// date, as the program's locale formats them; only the names of files and the filter the program
// itself gives ("Excel Files(*.xls)") may hold Latin letters.
TEST_P(ProgramOnXScreen, TheExportFileDialogSpeaksChinese)
{
    logIn();
    if (HasFatalFailure())
        return;
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("备份")));
    QFile sheet(folder.filePath(QStringLiteral("商品.xls")));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    ASSERT_EQ(sheet.write(QByteArray(773, '\0')), 773);
    ASSERT_TRUE(sheet.flush());
    ASSERT_TRUE(sheet.setFileTime(QDateTime(QDate(2026, 12, 15), QTime(10, 30)), QFileDevice::FileModificationTime));
    sheet.close();
    showMainWindow();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(main->suiMainMenu1->click(QStringLiteral("NJBGoods")));
    coretest::pumpEvents();

    asAPerson([&](XDisplay &x) {
        const auto inFront = [&] { return onMain([&] { return whatIsInFront(); }).toStdString(); };
        ASSERT_TRUE(clickOn(x, [&] {
            QMdiSubWindow *sub = main->MDIClient->activeSubWindow();
            return sub ? sub->widget()->findChild<QWidget *>(QStringLiteral("suitbExcel")) : nullptr;
        })) << "no 导出 in the goods list: " << inFront();
        QPointer<QFileDialog> dialog;
        ASSERT_TRUE(within([&] {
            return onMain([&] {
                dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible();
            });
        })) << "导出 opened no file dialog: " << inFront();
        // The person goes to the folder; its two entries come with their details.
        QTreeView *details = onMain([&] {
            dialog->setDirectory(folder.path());
            return dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        });
        ASSERT_NE(details, nullptr);
        const auto entry = [&](const QString &name, int column) {
            const QModelIndex root = details->rootIndex();
            for (int r = 0; r < details->model()->rowCount(root); ++r)
                if (details->model()->index(r, 0, root).data().toString() == name)
                    return details->model()->index(r, column, root).data().toString();
            return QString();
        };
        ASSERT_TRUE(within([&] {
            return onMain([&] { return details->isVisible() && !entry(QStringLiteral("备份"), 2).isEmpty() && !entry(QStringLiteral("商品.xls"), 2).isEmpty(); });
        })) << "the folder's entries did not show in the detail view";

        QStringList shown;  // every text the dialog shows but names
        onMain([&] {
            for (QWidget *w : dialog->findChildren<QWidget *>()) {
                if (!w->isVisible())
                    continue;
                if (auto *label = qobject_cast<QLabel *>(w))
                    shown << label->text();
                if (auto *button = qobject_cast<QAbstractButton *>(w))
                    shown << button->text() << button->toolTip();
            }
            shown << dialog->windowTitle();
            for (int c = 0; c < details->model()->columnCount(); ++c)
                if (!details->header()->isSectionHidden(c))
                    shown << details->model()->headerData(c, Qt::Horizontal).toString();
            for (const QString &name : {QStringLiteral("备份"), QStringLiteral("商品.xls")})
                for (int c = 1; c < 4; ++c)
                    shown << entry(name, c);
            if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
                for (int i = 0; i < types->count(); ++i)
                    shown << types->itemText(i);
            return 0;
        });
        static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
        for (const QString &text : shown) {
            QString rest = text;
            rest.remove(QStringLiteral("Excel Files(*.xls)")).remove(QStringLiteral("Excel"));
            EXPECT_FALSE(rest.contains(english)) << "English in the file dialog: " << text.toStdString();
        }
        EXPECT_EQ(onMain([&] { return entry(QStringLiteral("备份"), 2); }), QStringLiteral("文件夹"));
        EXPECT_EQ(onMain([&] { return entry(QStringLiteral("商品.xls"), 1); }), QStringLiteral("773 字节"));
        const QString date = onMain([&] { return entry(QStringLiteral("商品.xls"), 3); });
        EXPECT_TRUE(date.startsWith(QStringLiteral("2026/12/15"))) << date.toStdString();

        // The dialog has the keyboard: Esc closes it.
        const XWindowId dialogWindow = onMain([&] { return XWindowId(dialog->internalWinId()); });
        EXPECT_TRUE(within([&] { return x.focused(dialogWindow) && onMain([&] { return QApplication::activeWindow() == dialog; }); }))
            << "the file dialog has not the keyboard";

        x.key("Escape");
        EXPECT_TRUE(within([&] { return onMain([&] { return !dialog || !dialog->isVisible(); }); })) << "Esc did not close the file dialog";
    });
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// SQL语句编辑器 from the menu: 客户资料's text found, a line typed after it through the server, and
// 保 存 clicked once with the mouse. The offer to build the columns that leaving the text makes is
// the one question (否 clicked), and that one click keeps the text; 取 消 then closes the editor
// without a question, nothing being left unsaved.
TEST_P(ProgramOnXScreen, ASqlTextIsSavedByOneClick)
{
    logIn(coretest::AdminName, QString());
    if (HasFatalFailure())
        return;
    showMainWindow();
    if (HasFatalFailure())
        return;
    const coretest::RealMessageBoxes *boxes = new coretest::RealMessageBoxes;
    // The editor is modal: its own event loop runs while the person works it.
    QMetaObject::invokeMethod(main.get(), [&] { main->suiMainMenu1->click(QStringLiteral("SQL1")); }, Qt::QueuedConnection);
    const QString typed = QStringLiteral("-- checked");
    const auto stored = [] {
        return core::DMFM().PADOConnetion1.scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLClient'")).toString();
    };
    asAPerson([&](XDisplay &x) {
        const auto inFront = [&] { return onMain([&] { return whatIsInFront(); }).toStdString(); };
        QPointer<QWidget> editor;
        ASSERT_TRUE(within([&] {
            return onMain([&] {
                editor = QApplication::activeModalWidget();
                return editor && editor->windowTitle() == QStringLiteral("SQL语句编辑器") && editor->isVisible();
            });
        })) << "SQL语句编辑器 did not open: " << inFront();
        const auto child = [&](const char *name) { return [&editor, name] { return editor->findChild<QWidget *>(QString::fromLatin1(name)); }; };
        auto *text = onMain([&] { return editor->findChild<QPlainTextEdit *>(QStringLiteral("txtSql")); });
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(onMain([&] {
            editor->findChild<QComboBox *>(QStringLiteral("cmbType"))->setCurrentText(QStringLiteral("基本资料"));
            editor->findChild<QLineEdit *>(QStringLiteral("suiEdit1"))->setText(QStringLiteral("SQLClient"));
            qobject_cast<QPushButton *>(editor->findChild<QWidget *>(QStringLiteral("suiButton6")))->click();
            return text->toPlainText() == stored();
        })) << "客户资料's text is not shown";
        // The program's events run in the editor's own loop while it is open: a click on it is
        // done with, whatever it did, once a look runs in that loop again after its release.
        const int editorLevel = onMain([] { return QThread::currentThread()->loopLevel(); });
        const auto clickDone = [&](int before) { return releases.count > before && QThread::currentThread()->loopLevel() == editorLevel; };
        int before = releases.count;
        ASSERT_TRUE(clickOn(x, [&] { return text->viewport(); }));
        within([&] { return onMain([&] { return text->hasFocus() || clickDone(before); }); });
        ASSERT_TRUE(onMain([&] { return text->hasFocus(); })) << "the click did not reach the text: " << inFront();
        const XWindowId editorWindow = onMain([&] { return XWindowId(editor->internalWinId()); });
        ASSERT_TRUE(within([&] { return x.focused(editorWindow); })) << "the server sends the keys elsewhere";
        x.key("End", {"Control_L"});
        x.key("Return");
        x.key("minus");  // a comment line: "-- checked"
        x.key("minus");
        x.key("space");
        x.type(QStringLiteral("checked"));
        ASSERT_TRUE(within([&] { return onMain([&] { return text->toPlainText().endsWith(typed); }); })) << "the typed line did not arrive";

        // A box up other than the one answered, or the click done with and none.
        QPointer<QMessageBox> question;
        const auto boxOrDone = [&](int before, const QPointer<QMessageBox> &answered) {
            within([&] {
                return onMain([&] {
                    question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    if (question && question == answered)
                        question = nullptr;
                    return (question && question->isVisible()) || clickDone(before);
                });
            });
        };
        before = releases.count;
        ASSERT_TRUE(clickOn(x, child("suiButton4")));
        boxOrDone(before, {});
        ASSERT_TRUE(question) << "no question after 保 存: " << inFront();
        EXPECT_EQ(onMain([&] { return question->text(); }), QStringLiteral("是否自动生成明细？"));
        EXPECT_GT(releases.count.load(), before) << "the question came before the click was done";
        const QPointer<QMessageBox> offer = question;
        before = releases.count;
        ASSERT_TRUE(clickOn(x, [&] { return offer ? static_cast<QWidget *>(offer->button(QMessageBox::No)) : nullptr; }));
        boxOrDone(before, offer);
        ASSERT_FALSE(question) << "a further box: " << onMain([&] { return boxes->texts.join(u'|'); }).toStdString();
        EXPECT_TRUE(onMain([&] { return stored().endsWith(typed); })) << "one click did not keep the text";

        before = releases.count;
        ASSERT_TRUE(clickOn(x, child("suiButton5")));
        within([&] { return onMain([&] { return !editor || !editor->isVisible() || QApplication::activeModalWidget() != editor || clickDone(before); }); });
        EXPECT_TRUE(onMain([&] { return !editor || !editor->isVisible(); })) << "取 消 did not close the editor: " << inFront();
    });
    EXPECT_EQ(boxes->texts, QStringList{QStringLiteral("是否自动生成明细？")});
    delete boxes;
    EXPECT_TRUE(stored().endsWith(typed));
}

TAVRO_INSTANTIATE_ENGINES(ProgramOnXScreen);

// The program's locale as its start-up sets it, for the children started while it lives; the
// test program's own comes back afterwards.
class ProgramLocale {
public:
    ProgramLocale()
    {
        for (const char *name : kNames)
            m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        UseChineseLocale();
    }
    ~ProgramLocale()
    {
        for (const Saved &s : m_saved)
            s.set ? qputenv(s.name, s.value) : qunsetenv(s.name);
    }
    ProgramLocale(const ProgramLocale &) = delete;
    ProgramLocale &operator=(const ProgramLocale &) = delete;

private:
    static constexpr const char *kNames[] = {"LC_ALL", "LANG", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME"};
    struct Saved {
        const char *name = nullptr;
        bool set = false;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

// The cases above on a private X server, bare and under openbox, each in a child of its own
// started in the program's locale. One parent per case and engine, so that each is an entry of its
// own and none comes near an entry's time limit on a loaded machine.
class ProgramOnXScreensRun : public ::testing::TestWithParam<test::Engine> {
protected:
    void expectPass(const char *name)
    {
        if (!test::engineAvailable(GetParam()))
            GTEST_SKIP() << test::engineName(GetParam()) << " is not available";
        const ProgramLocale locale;
        const QStringList skipped = test::expectPassOnXvfb(
            {QStringLiteral("1280x800x24")},
            QStringLiteral("Engines/ProgramOnXScreen.%1/%2").arg(QLatin1String(name), QString::fromStdString(test::engineName(GetParam()))));
        if (!skipped.isEmpty())
            GTEST_SKIP() << skipped.join(u' ').toStdString();
    }
};

class ProgramOnXScreensByTheMenu : public ProgramOnXScreensRun {};
TEST_P(ProgramOnXScreensByTheMenu, WithAndWithoutAWindowManager)
{
    expectPass("AnOrderBroughtBackByTheMenuSavesOnCtrlS");
}
TAVRO_INSTANTIATE_ENGINES(ProgramOnXScreensByTheMenu);

class ProgramOnXScreensByTheMouse : public ProgramOnXScreensRun {};
TEST_P(ProgramOnXScreensByTheMouse, WithAndWithoutAWindowManager)
{
    expectPass("AnOrderBroughtForwardByTheMouseTakesItsKeys");
}
TAVRO_INSTANTIATE_ENGINES(ProgramOnXScreensByTheMouse);

class ProgramOnXScreensFileDialog : public ProgramOnXScreensRun {};
TEST_P(ProgramOnXScreensFileDialog, WithAndWithoutAWindowManager)
{
    expectPass("TheExportFileDialogSpeaksChinese");
}
TAVRO_INSTANTIATE_ENGINES(ProgramOnXScreensFileDialog);

class ProgramOnXScreensSqlEditor : public ProgramOnXScreensRun {};
TEST_P(ProgramOnXScreensSqlEditor, WithAndWithoutAWindowManager)
{
    expectPass("ASqlTextIsSavedByOneClick");
}
TAVRO_INSTANTIATE_ENGINES(ProgramOnXScreensSqlEditor);

} // namespace
