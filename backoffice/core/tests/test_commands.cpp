/*
 * Checks the command table behind the main menu, then drives a real main window from it. The table
 * tests just read menuEntries() and its lookup helpers. The MenuTest cases click commands by key:
 * a click goes through the form registry to a factory that builds a fake form, and the outcome is
 * read back from the registry slot, the MDI frames and a log of creations per class. Message
 * boxes, modal runs and shell requests go to recorders. Login() and formRegistry() outlive a
 * single test, so the fixture resets the one and unregisters its classes from the other. A closed
 * form can linger until its deferred deletion runs, so flushEvents() comes before checks that it
 * is gone.
 */
#include "mainwindowfixture.h"
#include "tavro/core/commandregistry.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/platform/dberror.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/test/waits.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <map>
#include <memory>

using namespace tavro;
using namespace tavro::core;
using tavro::DbError;

namespace {

// ---------------------------------------------------------------- the table

TEST(CommandTable, CountsOfCommandsAndModes)
{
    // operator[] starts a missing mode at zero, so a mode that vanished from the table shows up
    // below as 0 against its expected number.
    std::map<CommandMode, int> modes;
    int commands = 0;
    for (const MenuEntry &e : menuEntries()) {
        if (!e.isCommand())
            continue;
        ++commands;
        ++modes[e.mode];
    }
    // The six mode counts add up to the total: 242 + 40 + 2 + 5 + 1 + 1 = 291. Adding a command to
    // the table therefore means raising the total, the count of its mode, the commandKeys() size
    // and the count of its top-level menu in the next test.
    EXPECT_EQ(commands, 291);
    EXPECT_EQ(modes[CommandMode::SingleMdi], 242);
    EXPECT_EQ(modes[CommandMode::Modal], 40);
    EXPECT_EQ(modes[CommandMode::NewMdi], 2);
    EXPECT_EQ(modes[CommandMode::Launcher], 5);
    EXPECT_EQ(modes[CommandMode::WindowMode], 1);
    EXPECT_EQ(modes[CommandMode::CloseMain], 1);
    EXPECT_EQ(commandKeys().size(), 291);
}

// Compares the order of the top-level menus as well as the number of commands under them, nested
// submenus included. The fifteen counts sum to 291, the total checked above.
TEST(CommandTable, TopLevelMenusInOrderWithTheirCommandCounts)
{
    const std::vector<std::pair<QString, int>> expected = {
        {"NJB", 32}, {"NQT", 19}, {"NJH", 15},    {"NXS", 16},     {"NCK", 35}, {"NSC", 12}, {"NKH", 14},  {"NCW", 19},
        {"NReport", 79}, {"N204", 8}, {"NWL", 4}, {"NMobile", 8}, {"NFZ", 6}, {"NXT", 17}, {"NHelp", 7},
    };
    // Built in table order: an entry without a parent opens a new pair at 0, and a command raises
    // the pair named by the first element of its menu path. NJBEmployee, with path NJB, N39, N25,
    // counts for NJB. The lookup relies on a top-level menu preceding its commands in the table.
    std::vector<std::pair<QString, int>> actual;
    for (const MenuEntry &e : menuEntries()) {
        if (!e.parent)
            actual.emplace_back(e.keyText(), 0);
        else if (e.isCommand())
            ++std::find_if(actual.begin(), actual.end(), [&](const auto &p) {
                  return p.first == menuPath(e.keyText()).value(0);
              })->second;
    }
    EXPECT_EQ(actual, expected);
}

TEST(CommandTable, EntriesAreConsistent)
{
    // Serves two checks: a key already in the set is a duplicate, and a parent not yet in it would
    // mean the submenu is listed before the menu that holds it.
    QSet<QString> seen;
    for (const MenuEntry &e : menuEntries()) {
        const QString key = e.keyText();
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(seen.contains(key)) << "duplicate key";
        seen.insert(key);
        if (e.parent) {
            // the enclosing menu exists and comes first
            EXPECT_TRUE(seen.contains(QString::fromLatin1(e.parent)));
            const MenuEntry *parent = findMenuEntry(QLatin1String(e.parent));
            ASSERT_NE(parent, nullptr);
            EXPECT_EQ(parent->kind, MenuEntryKind::Menu);
        } else {
            // An entry at the top level has to be a menu; commands must sit inside one.
            EXPECT_EQ(e.kind, MenuEntryKind::Menu);
        }
        // Entries that are not commands have no mode or form to check, so the remaining rules skip
        // them.
        if (!e.isCommand())
            continue;
        // A form class is present exactly for the three modes that open a form. Launcher,
        // WindowMode and CloseMain commands must have a null formClass.
        const bool opensForm = e.mode == CommandMode::SingleMdi || e.mode == CommandMode::NewMdi || e.mode == CommandMode::Modal;
        EXPECT_EQ(e.formClass != nullptr, opensForm);
        if (e.formClass) {
            EXPECT_TRUE(e.formClassText().startsWith(QLatin1String("Tfrm")));
        }
        if (e.handlerOf) {
            // a shared handler opens the same form in the same way
            const MenuEntry &h = handlerEntry(e);
            // Compares addresses: an entry that names a handler must resolve to a different row of
            // the table, not to itself.
            EXPECT_NE(&h, &e);
            EXPECT_TRUE(h.isCommand());
            EXPECT_EQ(h.formClassText(), e.formClassText());
            EXPECT_EQ(h.mode, e.mode);
        }
        // The subsystem is derived from the entry by formSubsystem() and has to fall in 1 to 9.
        const int subsystem = formSubsystem(e);
        EXPECT_TRUE(subsystem >= 1 && subsystem <= 9);
    }
}

// Expected values for one table row. formClass is null for a command that opens no form, and path
// lists the enclosing menus from the outermost inwards, without the entry's own key.
struct EntryCase {
    const char *key;
    const char *formClass;
    CommandMode mode;
    bool hidden;
    int subsystem;
    QStringList path;
};

// Pins rows that differ in mode, nesting depth, visibility and subsystem, so that a shifted column
// or a wrong parent in the table is caught by concrete values and not just by the consistency
// rules.
TEST(CommandTable, SampleEntries)
{
    const EntryCase cases[] = {
        {"NJBCompany", "TfrmOrgan", CommandMode::Modal, false, 1, {"NJB"}},
        {"NJBPayType", "TfrmRePayTypeInfo", CommandMode::NewMdi, false, 2, {"NJB", "N39"}},
        {"NJBEmployee", "TfrmEmployeeInfo", CommandMode::SingleMdi, false, 2, {"NJB", "N39", "N25"}},
        {"NJHReORder", "TfrmBuyReturnOrder", CommandMode::SingleMdi, false, 4, {"NJH"}},
        {"NCKInputCheck", "TfrmCKInputCheck", CommandMode::SingleMdi, false, 5, {"NCK", "N72"}},
        {"N14", "TfrmQrySCTakeDepGoodsTotal", CommandMode::SingleMdi, true, 5, {"NReport", "NReportCK"}},
        {"N118", "TfrmWXPaySysSet", CommandMode::Modal, false, 6, {"NQT"}},
        {"NXTUser", "TfrmUserInfo", CommandMode::NewMdi, false, 9, {"NXT"}},
        {"SQL1", "TfrmSQLMade", CommandMode::Modal, false, 8, {"NXT", "NDesign"}},
        {"N62", "TfrmGuidForm", CommandMode::SingleMdi, false, 1, {"NHelp", "NWindow"}},
        {"N228", nullptr, CommandMode::WindowMode, false, 1, {"NHelp", "NWindow"}},
        {"N58", nullptr, CommandMode::Launcher, false, 1, {"NHelp"}},
    };
    for (const EntryCase &c : cases) {
        SCOPED_TRACE(c.key);
        const MenuEntry *e = findMenuEntry(QLatin1String(c.key));
        ASSERT_NE(e, nullptr);
        // A null formClass is expected to read back as an empty string, which is why the null
        // pointer is handled before the Latin-1 conversion.
        EXPECT_EQ(e->formClassText(), c.formClass ? QString::fromLatin1(c.formClass) : QString());
        EXPECT_EQ(e->mode, c.mode);
        EXPECT_EQ(e->hidden, c.hidden);
        EXPECT_EQ(formSubsystem(*e), c.subsystem);
        EXPECT_EQ(menuPath(e->keyText()), c.path);
    }
    // N148 shares the handler of N103, so resolving it yields the row of N103. An unknown key
    // gives a null pointer, not a default entry.
    EXPECT_EQ(handlerEntry(*findMenuEntry(QStringLiteral("N148"))).keyText(), QStringLiteral("N103"));
    EXPECT_EQ(findMenuEntry(QStringLiteral("nosuchitem")), nullptr);
}

// The component name is what IsFormOpen() and findMdiForm() are asked for in the tests below,
// while the registry is keyed by class name. Just one leading T goes: TfrmQrySCManuDetail_TT keeps
// its last two letters. Putting the T back must restore the class name for each form in the table.
TEST(FormContract, ComponentNameIsClassNameWithoutLeadingT)
{
    EXPECT_EQ(formComponentName("TfrmBuyOrder"), QStringLiteral("frmBuyOrder"));
    EXPECT_EQ(formComponentName("TfrmQTDaySale_Total"), QStringLiteral("frmQTDaySale_Total"));
    EXPECT_EQ(formComponentName("TfrmQrySCManuDetail_TT"), QStringLiteral("frmQrySCManuDetail_TT"));
    for (const MenuEntry &e : menuEntries()) {
        if (e.formClass) {
            EXPECT_EQ(QStringLiteral("T") + formComponentName(e.formClassText()), e.formClassText());
        }
    }
}

// ---------------------------------------------------------------- forms on a main window

class FakeForm : public QWidget {
public:
    // The owner is kept in args but not passed to QWidget, so the form starts without a parent;
    // once in the MDI area its parent is the frame, which frameOf() relies on.
    explicit FakeForm(const FormCreateArgs &a) : args(a) {}
    FormCreateArgs args;
    bool refuseClose = false;
    int closeEvents = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Counted before the decision, so refused attempts count too. Tests use this to show that
        // one close request asks the form once.
        ++closeEvents;
        if (refuseClose)
            event->ignore();
        else
            event->accept();
    }
};

class FakeDialog : public QDialog {
public:
    explicit FakeDialog(const FormCreateArgs &a) : QDialog(a.owner), args(a) {}
    FormCreateArgs args;
};

// Login state values a form saw while it was being created.
struct Seen {
    // Copied from the creation arguments by the factories below, so the values can still be
    // checked after the form itself has been deleted.
    QString documentNo;
    QString pendingFilterWhere;
    bool weChatCardsMode = false;
};

// Runs pending events, then deferred deletions. The second call is needed because processEvents()
// does not by itself carry out deleteLater() when no event loop is running, as in a test body;
// without it QPointer checks would still see closed forms.
void flushEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives each test a fresh login state, main window, MDI host and command menu, plus helpers that
// register fake form classes and look up what the menu opened.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before the window is opened, so that the menu is built without options left by an
        // earlier test.
        Login() = LoginState();
        tavro::coretest::openMainWindow(main, area, host, menu);
    }

    void TearDown() override
    {
        // The factories registered here capture the fixture, and the registry lives on after it,
        // so they have to go before the fixture does.
        for (const QString &cls : registered)
            formRegistry().unregisterForm(cls);
        // The window goes before the host, and the flush afterwards lets deletions that are still
        // pending finish inside this test and not in the next one.
        main.reset();
        host.reset();
        flushEvents();
        Login() = LoginState();
    }

    // Registers an MDI form class whose instances are FakeForms.
    void registerMdi(const QString &cls, std::function<void(FakeForm *)> setUp = {})
    {
        // Noted for TearDown, which unregisters each class in this list. A test that registers a
        // factory directly has to add its class here as well.
        registered << cls;
        formRegistry().registerForm(cls, [this, cls, setUp](const FormCreateArgs &args) -> QWidget * {
            // Logged before the form is built, one entry per factory call. The length of the list
            // is thus the number of windows created for the class, and a click that reuses a
            // window leaves it unchanged.
            seen[cls] << Seen{args.documentNo, args.filterWhere, args.weChatCards};
            auto *form = new FakeForm(args);
            // Runs before the registry receives the form, so whatever it sets, such as an object
            // name, can still be overridden by the registry.
            if (setUp)
                setUp(form);
            return form;
        });
    }

    void registerDialog(const QString &cls)
    {
        registered << cls;
        formRegistry().registerForm(cls, [this, cls](const FormCreateArgs &args) -> QWidget * {
            // Just the document number is taken over; the filter and card flag of a dialog's log
            // entry stay at their defaults whatever the arguments hold.
            seen[cls] << Seen{args.documentNo, {}, false};
            return new FakeDialog(args);
        });
    }

    // Null when the slot is empty or holds something other than a FakeForm. The cast is
    // dynamic_cast because FakeForm has no Q_OBJECT macro, which qobject_cast would need.
    FakeForm *slotOf(const QString &cls) { return dynamic_cast<FakeForm *>(formRegistry().slot(cls)); }
    QList<QMdiSubWindow *> frames() const { return area->subWindowList(); }
    // The frame is the direct parent of a form in the MDI area. The result is null for a widget
    // with another parent; w itself must not be null.
    QMdiSubWindow *frameOf(QWidget *w) const { return qobject_cast<QMdiSubWindow *>(w->parentWidget()); }

    // Captures message boxes: shown holds those recorded so far, last() the newest, and answers
    // the replies to give. Declared first, so it is destroyed after the window and host.
    RecordingScope messages;
    std::unique_ptr<QMainWindow> main;
    // Filled in by openMainWindow() together with menu. Both are borrowed pointers that the
    // fixture does not delete.
    QMdiArea *area = nullptr;
    std::unique_ptr<MdiAreaHost> host;
    CommandMenu *menu = nullptr;
    QStringList registered;
    // Creation log by form class, filled by the factories.
    QHash<QString, QList<Seen>> seen;
};

// The keys of the table become object names of the actions, which is how FindMenuItem() and
// findChild() reach them. The captions are separate text.
TEST_F(MenuTest, MenuItemsCarryTheirKeysAndCaptions)
{
    EXPECT_EQ(main->menuBar()->objectName(), QStringLiteral("suiMainMenu1"));
    QStringList tops;
    for (QAction *a : main->menuBar()->actions())
        tops << a->objectName();
    EXPECT_EQ(tops, (QStringList{"NJB", "NQT", "NJH", "NXS", "NCK", "NSC", "NKH", "NCW", "NReport", "N204", "NWL", "NMobile",
                                 "NFZ", "NXT", "NHelp"}));

    QAction *goods = main->findChild<QAction *>(QStringLiteral("NJBGoods"));
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->text(), QStringLiteral("商品资料"));
    EXPECT_EQ(FindMenuItem(main.get(), QStringLiteral("NJBGoods")), goods);
    EXPECT_TRUE(main->findChild<QMenu *>(QStringLiteral("NJB"))->actions().contains(goods));

    // a submenu is found as a menu and as an item (tiles mirror submenus too)
    QMenu *groups = main->findChild<QMenu *>(QStringLiteral("N26"));
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(main->findChild<QAction *>(QStringLiteral("N26")), groups->menuAction());
    EXPECT_TRUE(groups->actions().contains(main->findChild<QAction *>(QStringLiteral("NCGroup"))));

    QMenu *reports = menu->menu(QStringLiteral("NReport"));
    ASSERT_NE(reports, nullptr);
    // A separator carries a key as well, so the end of the report menu can be located by name.
    EXPECT_EQ(reports->actions().constLast()->objectName(), QStringLiteral("NUDeRpt"));
    EXPECT_TRUE(reports->actions().constLast()->isSeparator());

    EXPECT_EQ(menu->action(QStringLiteral("NHelpDocunment"))->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(menu->action(QStringLiteral("NJHReORder"))->isVisible());
    EXPECT_FALSE(menu->action(QStringLiteral("NDesign"))->isVisible());
    EXPECT_FALSE(menu->action(QStringLiteral("N162"))->isVisible());
}

// Follows a SingleMdi command through its first click, which creates the window, and a later one,
// which has to reuse it.
TEST_F(MenuTest, SingleWindowCommandShowsOneWindowRestoredAndInFront)
{
    // whatever name the form gives itself, it carries its class's component name
    registerMdi("TfrmSupplierInfo", [](FakeForm *f) { f->setObjectName(QStringLiteral("SupplierForm")); });
    registerMdi("TfrmClientInfo");
    ASSERT_TRUE(menu->click("NJBSupplier"));
    FakeForm *supplier = slotOf("TfrmSupplierInfo");
    ASSERT_NE(supplier, nullptr);
    EXPECT_EQ(supplier->objectName(), QStringLiteral("frmSupplierInfo"));
    EXPECT_EQ(supplier->args.owner, main.get());
    EXPECT_TRUE(IsFormOpen(QStringLiteral("frmSupplierInfo")));

    // Minimized and then covered by a second window, so the next click on the supplier command has
    // both to restore the frame and to activate it.
    frameOf(supplier)->showMinimized();
    ASSERT_TRUE(menu->click("NJBClient"));
    EXPECT_EQ(area->activeSubWindow(), frameOf(slotOf("TfrmClientInfo")));

    ASSERT_TRUE(menu->click("NJBSupplier"));
    // One creation for two clicks: the second found the open window and called no factory.
    EXPECT_EQ(seen["TfrmSupplierInfo"].size(), 1);
    EXPECT_EQ(frames().size(), 2);
    EXPECT_EQ(slotOf("TfrmSupplierInfo"), supplier);
    EXPECT_FALSE(frameOf(supplier)->isMinimized());
    EXPECT_EQ(area->activeSubWindow(), frameOf(supplier));
}

// For a NewMdi command the registry slot moves on to the newest window, while the component name
// stays with the first. Two clicks on NJBPayType give frmRePayTypeInfo and frmRePayTypeInfo_1.
TEST_F(MenuTest, NewWindowCommandsOpenAnotherWindowEachClick)
{
    for (const char *key : {"NJBPayType", "NXTUser"}) {
        SCOPED_TRACE(key);
        const QString cls = findMenuEntry(QLatin1String(key))->formClassText();
        const QString name = formComponentName(cls);
        registerMdi(cls);
        ASSERT_TRUE(menu->click(key));
        QWidget *first = slotOf(cls);
        ASSERT_TRUE(menu->click(key));
        QWidget *second = slotOf(cls);
        ASSERT_NE(first, second);
        EXPECT_EQ(first->objectName(), name);
        EXPECT_EQ(second->objectName(), name + QStringLiteral("_1"));
        EXPECT_EQ(area->activeSubWindow(), frameOf(second));
        // the open check finds the first only
        EXPECT_EQ(host->findMdiForm(name), first);
    }
    // Two commands clicked twice each leave four windows side by side.
    EXPECT_EQ(frames().size(), 4);
}

// The runner stands in for the blocking run of the dialog and returns the result at once. Name and
// parent are copied inside it because the dialog no longer exists when click() returns; the
// QPointer turning null proves that.
TEST_F(MenuTest, ModalCommandRunsThroughTheModalRunnerAndFreesTheDialog)
{
    registerDialog("TfrmOrgan");
    QPointer<QWidget> shown;
    QString shownName;
    QWidget *shownParent = nullptr;
    ScopedModalRunner runner([&](QWidget *form) {
        shown = form;
        shownName = form->objectName();
        shownParent = form->parentWidget();
        return int(QDialog::Accepted);
    });
    QString prepared;
    int result = -1;
    // The three hooks are, in order, a handler that replaces opening the form, a function given
    // the new form, and one given the form and the dialog's result. An empty one is left out.
    menu->setHooks("NJBCompany", {{}, [&](QWidget *f) { prepared = f->objectName(); }, [&](QWidget *, int r) { result = r; }});

    ASSERT_TRUE(menu->click("NJBCompany"));
    EXPECT_EQ(shownName, QStringLiteral("frmOrgan"));
    EXPECT_EQ(shownParent, main.get());
    EXPECT_EQ(prepared, QStringLiteral("frmOrgan"));
    EXPECT_EQ(result, int(QDialog::Accepted));
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(frames().isEmpty());
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmOrgan")));
}

// The two items share one handler, so the second click finds the window the first one opened.
TEST_F(MenuTest, SharedHandlerOpensTheSameWindow)
{
    registerMdi("TfrmJHExpense");
    int hooked = 0;
    menu->setHooks("NJHExpense", {{}, [&](QWidget *) { ++hooked; }, {}});
    ASSERT_TRUE(menu->click("NCWJHExpense"));
    ASSERT_TRUE(menu->click("NJHExpense"));
    EXPECT_EQ(seen["TfrmJHExpense"].size(), 1);
    EXPECT_EQ(frames().size(), 1);
    EXPECT_EQ(hooked, 1);  // the hook of the shared handler ran for the other item
}

// Visibility and availability are separate: a hidden item still runs as long as its form is
// registered.
TEST_F(MenuTest, HiddenItemsCanBeClickedProgrammatically)
{
    registerMdi("TfrmQrySCTakeDepGoodsTotal");
    menu->VersionPrc();
    ASSERT_FALSE(menu->action("N14")->isVisible());
    ASSERT_TRUE(menu->click("N14"));
    EXPECT_NE(slotOf("TfrmQrySCTakeDepGoodsTotal"), nullptr);
}

// The enabled state follows the registry at once, in both directions, with no refresh call. While
// disabled, click() returns false and trigger() does nothing.
TEST_F(MenuTest, CommandOfUnregisteredFormIsDisabledUntilItsFormRegisters)
{
    QAction *goods = menu->action("NJBGoods");
    EXPECT_FALSE(goods->isEnabled());
    EXPECT_FALSE(menu->click("NJBGoods"));
    goods->trigger();
    EXPECT_TRUE(frames().isEmpty());

    registerMdi("TfrmGoodsInfo");
    EXPECT_TRUE(goods->isEnabled());
    goods->trigger();
    EXPECT_EQ(frames().size(), 1);

    // Only the registry entry goes here; the window opened above stays. TearDown unregisters the
    // class a second time, as it is still in the list.
    formRegistry().unregisterForm("TfrmGoodsInfo");
    EXPECT_FALSE(goods->isEnabled());

    // commands that open no form, and commands given their own handler, need no registration
    for (const char *key : {"N55", "NHelpDocunment", "N57", "QQ1", "N58", "N228", "N45"})
        EXPECT_TRUE(menu->action(key)->isEnabled()) << key;
    // This command is disabled without a form, and a handler of its own is enough to enable it.
    // click() then runs the handler and no registration is needed.
    EXPECT_FALSE(menu->action("NXTChangeUeser")->isEnabled());
    int ran = 0;
    menu->setHooks("NXTChangeUeser", {[&] { ++ran; }, {}, {}});
    EXPECT_TRUE(menu->click("NXTChangeUeser"));
    EXPECT_EQ(ran, 1);
}

// The number is an argument of a single creation and must not stick: a window opened later from
// the menu would otherwise load the previous document.
TEST_F(MenuTest, DocumentNumberTravelsInTheCreationArguments)
{
    registerMdi("TfrmBuyOrder");
    ASSERT_TRUE(formRegistry().openSingle("TfrmBuyOrder", *host, nullptr, QStringLiteral("JH20240001")).created);
    EXPECT_EQ(slotOf("TfrmBuyOrder")->args.documentNo, QStringLiteral("JH20240001"));

    // the next window created through the menu gets an empty number
    CloseForm(slotOf("TfrmBuyOrder"));
    ASSERT_TRUE(menu->click("NJHORder"));
    EXPECT_EQ(seen["TfrmBuyOrder"].size(), 2);
    EXPECT_TRUE(seen["TfrmBuyOrder"].last().documentNo.isEmpty());
}

TEST_F(MenuTest, FailedCreationReportsTheErrorAndLeavesNothingBehind)
{
    bool fail = true;
    // Registered by hand because the factory has to throw on demand, so the class is added to the
    // list for TearDown here.
    registered << "TfrmSaleOrder";
    formRegistry().registerForm("TfrmSaleOrder", [&](const FormCreateArgs &args) -> QWidget * {
        if (fail)
            throw DbError(QStringLiteral("查询失败"));
        return new FakeForm(args);
    });
    // click() returns true although creation failed: the command did run, and the failure is
    // reported through the message box.
    ASSERT_TRUE(menu->click("NXSOrder"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("查询失败"));
    EXPECT_EQ(messages.last().caption, QStringLiteral("错误！"));
    EXPECT_EQ(formRegistry().slot("TfrmSaleOrder"), nullptr);
    EXPECT_TRUE(frames().isEmpty());

    // A second attempt must work, which shows that the failed one left no slot or frame that would
    // pass for an open window.
    fail = false;
    ASSERT_TRUE(menu->click("NXSOrder"));
    EXPECT_EQ(frames().size(), 1);

    // the application's handler replaces the message box
    fail = true;
    // With the window still open, the click would just bring it forward and the throwing factory
    // would not be called.
    CloseForm(formRegistry().slot("TfrmSaleOrder"));
    QString handled;
    // The handler captures a local variable, so the previous one is put back before the checks
    // that follow.
    const ErrorHandler previous = setErrorHandler([&](const std::exception &e) { handled = QString::fromUtf8(e.what()); });
    menu->click("NXSOrder");
    setErrorHandler(previous);
    EXPECT_FALSE(handled.isEmpty());
    // Still the one message from the first failure; the second went to the handler alone.
    EXPECT_EQ(messages.shown.size(), 1);
}

// reopen() closes the open window of the class and creates a new one for the given document, while
// openSingle() would have kept the old one.
TEST_F(MenuTest, DrillDownReplacesTheOpenDocumentWindow)
{
    registerMdi("TfrmBuyOrder");
    QWidget *report = new QWidget;  // a report window as owner
    report->setObjectName(QStringLiteral("frmQryJHOrderTotal"));
    host->addMdiForm(report);
    QPointer<FakeForm> first =
        dynamic_cast<FakeForm *>(formRegistry().openSingle("TfrmBuyOrder", *host, nullptr, QStringLiteral("A")).form);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->args.documentNo, QStringLiteral("A"));

    auto *second = dynamic_cast<FakeForm *>(formRegistry().reopen("TfrmBuyOrder", *host, report, QStringLiteral("B")));
    ASSERT_NE(second, nullptr);
    // Read before flushEvents(), while the closed form still exists. For the same reason the name
    // check below matters: the replacement gets the plain name, without a _1 suffix, although the
    // old form is not yet deleted.
    EXPECT_EQ(first->closeEvents, 1);
    EXPECT_EQ(second->objectName(), QStringLiteral("frmBuyOrder"));
    EXPECT_EQ(second->args.documentNo, QStringLiteral("B"));
    EXPECT_EQ(second->args.owner, report);
    EXPECT_EQ(host->findMdiForm("frmBuyOrder"), second);
    EXPECT_EQ(slotOf("TfrmBuyOrder"), second);
    flushEvents();
    EXPECT_TRUE(first.isNull());
    // The report and the new order window; the frame of the replaced order is gone.
    EXPECT_EQ(frames().size(), 2);
}

// When the open form ignores the close event, reopen() gives up and returns null. The log stays at
// one entry, so the factory was not called for document B.
TEST_F(MenuTest, DrillDownKeepsAWindowThatRefusesToClose)
{
    registerMdi("TfrmBuyOrder", [](FakeForm *f) { f->refuseClose = true; });
    QWidget *open = formRegistry().openSingle("TfrmBuyOrder", *host).form;
    EXPECT_EQ(formRegistry().reopen("TfrmBuyOrder", *host, nullptr, QStringLiteral("B")), nullptr);
    EXPECT_EQ(frames().size(), 1);
    EXPECT_EQ(host->findMdiForm("frmBuyOrder"), open);
    EXPECT_EQ(seen["TfrmBuyOrder"].size(), 1);
}

// Covers three ways for a form to go: CloseForm(), its own close() and plain deletion. In each
// case the frame must not stay behind empty.
TEST_F(MenuTest, ClosedFormIsNoLongerOpenAndClosesWithItsFrame)
{
    registerMdi("TfrmStoreInfo");
    ASSERT_TRUE(menu->click("NJBStore"));
    QPointer<FakeForm> form = slotOf("TfrmStoreInfo");

    // closed through its frame: at once no longer open, though deletion is pending
    ASSERT_TRUE(CloseForm(form));
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmStoreInfo")));
    // Opened again while the first form still awaits deletion. The new one must be a fresh form
    // with the plain name, not the dying one brought forward.
    ASSERT_TRUE(menu->click("NJBStore"));
    QPointer<FakeForm> again = slotOf("TfrmStoreInfo");
    EXPECT_EQ(again->objectName(), QStringLiteral("frmStoreInfo"));
    flushEvents();
    EXPECT_TRUE(form.isNull());

    // a form closing itself takes its frame along, and is asked once
    again->close();
    flushEvents();
    EXPECT_TRUE(again.isNull());
    EXPECT_TRUE(frames().isEmpty());
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmStoreInfo")));

    // a form deleted from outside too
    ASSERT_TRUE(menu->click("NJBStore"));
    delete slotOf("TfrmStoreInfo");
    flushEvents();
    EXPECT_TRUE(frames().isEmpty());
}

// A form that closes itself involves its frame too, and neither a refusal nor an acceptance may
// send the form a second close event or destroy it twice.
TEST_F(MenuTest, FormClosingItselfIsAskedOnce)
{
    registerMdi("TfrmStoreInfo");
    ASSERT_TRUE(menu->click("NJBStore"));
    FakeForm *form = slotOf("TfrmStoreInfo");
    int closes = 0;
    // Counts destructions, not close events. After the second close() the form is gone, so its own
    // counter can no longer be read.
    QObject::connect(form, &QObject::destroyed, [&] { ++closes; });
    form->refuseClose = true;
    form->close();
    flushEvents();
    EXPECT_EQ(form->closeEvents, 1);
    EXPECT_EQ(frames().size(), 1);
    form->refuseClose = false;
    form->close();
    flushEvents();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(frames().isEmpty());
}

// where is UTF-8 text, since one condition contains Chinese characters; it is therefore converted
// with fromUtf8() and not as Latin-1 like the keys.
struct PresetCase {
    const char *key;
    const char *formClass;
    const char *where;
    bool weChatCards;
};

// The condition travels in the creation arguments, so it takes effect just when the click creates
// the list.
TEST_F(MenuTest, CommandsHandTheirListAConditionWhenTheyCreateIt)
{
    const PresetCase cases[] = {
        {"N170", "TfrmCardsInfo", "SendOperator='微信'", true},
        {"N166", "TfrmVoucherInfo", "COALESCE(IsWXTake,0)=1", false},
    };
    for (const PresetCase &c : cases) {
        SCOPED_TRACE(c.key);
        registerMdi(c.formClass);
        ASSERT_TRUE(menu->click(c.key));
        ASSERT_EQ(seen[c.formClass].size(), 1);
        EXPECT_EQ(seen[c.formClass][0].pendingFilterWhere, QString::fromUtf8(c.where));
        EXPECT_EQ(seen[c.formClass][0].weChatCardsMode, c.weChatCards);

        // an open list comes forward as it is
        ASSERT_TRUE(menu->click(c.key));
        EXPECT_EQ(seen[c.formClass].size(), 1);
    }
    // the plain member-card command sets nothing
    ASSERT_TRUE(CloseForm(slotOf("TfrmCardsInfo")));
    ASSERT_TRUE(menu->click("NQTCards"));
    EXPECT_TRUE(seen["TfrmCardsInfo"].last().pendingFilterWhere.isEmpty());
    EXPECT_FALSE(seen["TfrmCardsInfo"].last().weChatCardsMode);
}

struct LaunchCase {
    const char *key;
    QString target;
    QString verb;
};

TEST_F(MenuTest, LaunchersAskTheShell)
{
    // A home of its own: the files the cases make must not land among those the program ships.
    const QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    struct HomeFor {
        // The old value is read in the initializer, before the body overwrites the variable.
        // Restoring in the destructor covers the early returns of the ASSERT macros too. An unset
        // variable and an empty one both read as empty, and both end up unset.
        explicit HomeFor(const QString &home) : was(qgetenv("TAVRO_HOME")) { qputenv("TAVRO_HOME", home.toUtf8()); }
        ~HomeFor() { was.isEmpty() ? qunsetenv("TAVRO_HOME") : qputenv("TAVRO_HOME", was); }
        QByteArray was;
    } homeFor(scratch.path());
    QList<ShellRequest> requests;
    // Requests are collected and not carried out, so no program or browser starts during the test.
    const ShellRunner previous = setShellRunner([&](const ShellRequest &r) { requests << r; });
    // Read after TAVRO_HOME has been pointed at the scratch directory, so the paths below lie
    // inside it.
    const QString home = programHome();
    // A calculator of our own on the search path, made once the missing case has been seen.
    const QString bin = home + QStringLiteral("/fakebin");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);
    // Creates a small file along with its directories. The executable bit matters for a program
    // looked up on PATH. An ASSERT in here leaves just the lambda, not the test.
    const auto touch = [](const QString &file, bool executable) {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    };
    const struct {
        const char *key;
        QString target;
        QString verb;
        QString made;
    } cases[] = {
        {"N55", QStringLiteral("gnome-calculator"), "open", bin + QStringLiteral("/gnome-calculator")},
        {"NHelpDocunment", home + QStringLiteral("/Help/index.html"), "open", home + QStringLiteral("/Help/index.html")},
        {"N57", home + QStringLiteral("/Help/index.html"), "open", home + QStringLiteral("/Help/index.html")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        // Needed because two cases use the same Help/index.html: the file made for NHelpDocunment
        // would still be there for N57, whose missing case would then find it.
        QFile::remove(c.made);
        if (QString::fromLatin1(c.key) == QLatin1String("N55") && calculatorProgram() != c.target)
            continue; // a desktop calculator of this machine answers first
        // Missing: the user is told what, and nothing starts.
        requests.clear();
        messages.clear();
        ASSERT_TRUE(menu->click(c.key));
        EXPECT_TRUE(requests.isEmpty());
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.last().text.contains(QFileInfo(c.target).fileName())) << messages.last().text.toStdString();

        // With the file in place, the same click must now produce exactly one request.
        touch(c.made, true);
        requests.clear();
        ASSERT_TRUE(menu->click(c.key));
        ASSERT_EQ(requests.size(), 1);
        // Just the file names are compared, so the target may be a bare program name or a full
        // path.
        EXPECT_EQ(QFileInfo(requests[0].target).fileName(), QFileInfo(c.target).fileName());
        EXPECT_EQ(requests[0].verb, c.verb);
        EXPECT_TRUE(requests[0].parameters.isEmpty());
    }
    qputenv("PATH", path);

    requests.clear();
    menu->click("QQ1");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].target.startsWith(QLatin1String("https://")));

    // remote support starts only when the user accepts, and only when it is there
    const QString teamViewer = home + QStringLiteral("/tavroread/TeamViewer/TeamViewer.exe");
    QFile::remove(teamViewer);
    requests.clear();
    // The first reply declines and the others accept. After the first click, whether a request is
    // made depends only on the program being there.
    messages.answers = {QMessageBox::No, QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    menu->click("N58");
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(messages.last().caption, QStringLiteral("提示"));
    EXPECT_EQ(messages.last().icon, QMessageBox::Question);
    EXPECT_EQ(messages.last().buttons, QMessageBox::Yes | QMessageBox::No);
    menu->click("N58");
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("TeamViewer.exe")));
    // Made without the executable bit: the file being present is enough for this launcher.
    touch(teamViewer, false);
    menu->click("N58");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].target, teamViewer);
    // The runner refers to the local request list, so it must not stay installed after the test.
    setShellRunner(previous);
    EXPECT_TRUE(frames().isEmpty());
}

// 安装必读, chosen by keys in the 帮助 menu, opens the help index the program ships, and says so
// when the program home has none.
TEST_F(MenuTest, InstallNotesOpenTheShippedHelpIndex)
{
    // An empty home of its own, so the help index is missing until the test creates it.
    const QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QByteArray was = qgetenv("TAVRO_HOME");
    qputenv("TAVRO_HOME", scratch.path().toUtf8());
    QList<ShellRequest> requests;
    const ShellRunner previous = setShellRunner([&](const ShellRequest &r) { requests << r; });
    const QString index = programHome() + QStringLiteral("/Help/index.html");
    const auto chooseByKeys = [&] {
        // Menu shortcuts reach a window only when it is active, so activation is awaited before
        // the first key.
        main->activateWindow();
        tavro::test::waitForActive(main.get());
        // Alt+M opens the first menu of that letter (移动互联网办公); Right walks on to 帮助.
        QTest::keyClick(main.get(), Qt::Key_M, Qt::AltModifier);
        flushEvents();
        // Looked up again after each Right, because every step closes one popup and opens the
        // next. The limits of 20 and 10 steps end the loops if the wanted menu or item does not
        // turn up; the ASSERTs then report it, leaving the lambda alone.
        auto *help = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        for (int i = 0; i < 20 && help && help->title() != QStringLiteral("帮助(&M)"); ++i) {
            QTest::keyClick(help, Qt::Key_Right);
            flushEvents();
            help = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        }
        ASSERT_NE(help, nullptr);
        ASSERT_EQ(help->title(), QStringLiteral("帮助(&M)"));
        for (int i = 0; i < 10 && help->activeAction() != menu->action("N57"); ++i)
            QTest::keyClick(help, Qt::Key_Down);
        ASSERT_EQ(help->activeAction(), menu->action("N57"));
        QTest::keyClick(help, Qt::Key_Return);
        flushEvents();
    };
    // First pass, with no index in the home: a message naming the full path, and no request.
    chooseByKeys();
    EXPECT_TRUE(requests.isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.last().text.contains(QDir::toNativeSeparators(index))) << messages.last().text.toStdString();

    QDir().mkpath(QFileInfo(index).path());
    // An empty page will do, since the check is for the file's presence and nothing reads its
    // content.
    QFile page(index);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    messages.clear();
    chooseByKeys();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].target, index);
    EXPECT_EQ(requests[0].verb, QStringLiteral("open"));
    EXPECT_TRUE(messages.shown.isEmpty());
    setShellRunner(previous);
    was.isEmpty() ? qunsetenv("TAVRO_HOME") : qputenv("TAVRO_HOME", was);
}

// Switching the window mode, either way, closes the home page and leaves ordinary windows open.
// The dashboard is checked for the switch to tabs.
TEST_F(MenuTest, WindowModeSwitchesTabsAndClosesHomePageAndDashboard)
{
    registerMdi("TfrmGuidForm");
    registerMdi("TfrmMainDock");
    registerMdi("TfrmSupplierInfo");
    ASSERT_TRUE(menu->click("N62"));
    ASSERT_TRUE(menu->click("N227"));
    ASSERT_TRUE(menu->click("NJBSupplier"));
    ASSERT_TRUE(menu->click("N228"));
    EXPECT_EQ(area->viewMode(), QMdiArea::TabbedView);
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmGuidForm")));
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmMainDock")));
    EXPECT_TRUE(IsFormOpen(QStringLiteral("frmSupplierInfo")));

    // The home page is opened again so that the switch back has something to close; the one frame
    // left at the end is the supplier window.
    ASSERT_TRUE(menu->click("N62"));
    menu->splitWindows();
    EXPECT_EQ(area->viewMode(), QMdiArea::SubWindowView);
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmGuidForm")));
    EXPECT_EQ(frames().size(), 1);
}

// The window is closed but not destroyed: the fixture still owns it, so its visibility can be
// queried afterwards.
TEST_F(MenuTest, ExitCommandClosesTheMainWindow)
{
    ASSERT_TRUE(main->isVisible());
    ASSERT_TRUE(menu->click("N45"));
    EXPECT_FALSE(main->isVisible());
}

TEST_F(MenuTest, WindowActionsArrangeTheMdiWindows)
{
    // Without an MDI window there is nothing to arrange: the action is disabled and click()
    // returns false. Opening windows enables it.
    EXPECT_FALSE(menu->action("C1")->isEnabled());
    EXPECT_FALSE(menu->click("T1"));
    registerMdi("TfrmSupplierInfo");
    registerMdi("TfrmClientInfo");
    menu->click("NJBSupplier");
    menu->click("NJBClient");
    EXPECT_TRUE(menu->action("C1")->isEnabled());
    QMdiSubWindow *a = frameOf(slotOf("TfrmSupplierInfo"));
    QMdiSubWindow *b = frameOf(slotOf("TfrmClientInfo"));

    ASSERT_TRUE(menu->click("T1"));  // side by side
    // Equal y, different x and the full viewport height mean two columns. The next block expects
    // the same with the axes swapped, which means two rows.
    EXPECT_EQ(a->y(), b->y());
    EXPECT_NE(a->x(), b->x());
    EXPECT_EQ(a->height(), area->viewport()->height());
    ASSERT_TRUE(menu->click("H2"));  // one above the other
    EXPECT_EQ(a->x(), b->x());
    EXPECT_NE(a->y(), b->y());
    EXPECT_EQ(a->width(), area->viewport()->width());

    ASSERT_TRUE(menu->click("C2"));
    EXPECT_TRUE(a->isMinimized());
    EXPECT_TRUE(b->isMinimized());
    ASSERT_TRUE(menu->click("Arrange1"));
    // The windows are still minimized here, and arranging puts them in one row: same y, different
    // x.
    EXPECT_EQ(a->y(), b->y());
    EXPECT_NE(a->x(), b->x());

    // Made active explicitly, since the command closes the active window and minimizing both
    // leaves open which one that is.
    area->setActiveSubWindow(b);
    ASSERT_TRUE(menu->click("l1"));
    EXPECT_FALSE(IsFormOpen(QStringLiteral("frmClientInfo")));
    EXPECT_TRUE(IsFormOpen(QStringLiteral("frmSupplierInfo")));
}

// ---------------------------------------------------------------- visibility rules

struct VisibilityCase {
    // setUp changes a default LoginState, and expected pairs an item's key with whether it should
    // be visible under those options.
    const char *name;
    std::function<void(LoginState &)> setUp;
    std::vector<std::pair<const char *, bool>> expected;
};

// Checks VersionPrc() against several option sets. A rule that reaches too far is caught by the
// list of items whose visibility must be the same in each case.
TEST_F(MenuTest, VisibilityRulesFollowTheAccountSetOptions)
{
    const std::vector<std::pair<const char *, bool>> always = {
        // hidden in the form and not touched by the rules
        {"NJBAccount", false}, {"NJHReORder", true}, {"NDesign", false}, {"N162", false},
        // production, whatever the options
        {"NSC", false}, {"NReportSC", false}, {"NSCTakeOrder", false}, {"N295", false}, {"NCKTakeMaterial", false},
        // shown in the form, untouched
        {"NJBGoods", true}, {"N118", true}, {"NOASend", true}, {"OA3", true},
    };
    // The first case fixes the starting point: front-desk items, office messages and pinyin are
    // hidden and the colour and size groups shown. Each later case changes one option. With the
    // till option on, NQTShopTem and N268 stay hidden although the rest of the front desk appears.
    const VisibilityCase cases[] = {
        {"defaults",
         [](LoginState &) {},
         {{"NQT", false}, {"NReportQT", false}, {"NQTShop", false}, {"N164", false}, {"NQTCards", false}, {"N52", false},
          {"N273", false}, {"NFZOA", false}, {"NCGroup", true}, {"NSGroup", true}, {"NPinyin", false}}},
        {"tills",
         [](LoginState &s) { s.AccPosFlag = true; },
         {{"NQT", true}, {"NReportQT", true}, {"NQTShop", true}, {"N164", true}, {"N52", true}, {"NQTShopTem", false},
          {"N268", false}}},
        {"office messages", [](LoginState &s) { s.AccUseOA = true; }, {{"NFZOA", true}}},
        {"no colour and size groups",
         [](LoginState &s) { s.AccHideColorSizeGroups = true; },
         {{"NCGroup", false}, {"NSGroup", false}, {"N27", true}}},
        {"pinyin initials", [](LoginState &s) { s.OrganPinyinFlag = 2; }, {{"NPinyin", true}}},
    };
    for (const VisibilityCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window and menu per case, so the outcome depends on the options of that case
        // alone. The state is passed in directly and not set through Login().
        QMainWindow window;
        CommandMenu fresh(&window, *host);
        LoginState state;
        c.setUp(state);
        fresh.VersionPrc(state);
        for (const auto &[key, visible] : always)
            EXPECT_EQ(fresh.action(key)->isVisible(), visible) << key;
        for (const auto &[key, visible] : c.expected)
            EXPECT_EQ(fresh.action(key)->isVisible(), visible) << key;
    }
}

// Switching from an office set to a till set and back on one menu shows the front-desk items
// the till set offers, and hides them again.
TEST_F(MenuTest, SwitchingAccountSetsRebuildsTheMenuItems)
{
    // Unlike the cases above, one menu is kept through all the steps, so a rule that could only
    // hide items, or only show them, would fail. This local menu takes the place of the fixture's.
    QMainWindow window;
    CommandMenu menu(&window, *host);
    LoginState office, tills;
    tills.AccPosFlag = true;
    // The office and till sets alternate twice: the third step shows that items are hidden again,
    // the fourth that they can still come back.
    const struct {
        const LoginState *state;
        bool shown;
    } steps[] = {{&office, false}, {&tills, true}, {&office, false}, {&tills, true}};
    for (const auto &step : steps) {
        menu.VersionPrc(*step.state);
        for (const char *key : {"NQT", "NQTShop", "N164", "NQTCards", "N52"})
            EXPECT_EQ(menu.action(QString::fromLatin1(key))->isVisible(), step.shown) << key;
        // Stays hidden in each step, so turning the front desk on must not simply show everything
        // beneath it.
        EXPECT_FALSE(menu.action(QStringLiteral("NQTShopTem"))->isVisible());
    }
}

} // namespace
