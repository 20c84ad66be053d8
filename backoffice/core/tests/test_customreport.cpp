/*
 * Checks how reports stored in XTSqlData become items of the report menu and how choosing an item
 * opens a window in the MDI area. The fixture seeds three reports and their query fields, then
 * each database test builds the menu with BuildCustomReportMenu and triggers items by their key.
 * Factories put into the form registry stand in for the real forms and log each creation in a
 * shared list, so a test can tell a new window from a reused one. The closing test covers the
 * lookup of forms by hint, using widgets alone.
 */
#include "coretestsupport.h"

#include "mainwindowfixture.h"
#include "tavro/core/commandregistry.h"
#include "tavro/core/customreport.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/database/accountdb.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

using namespace tavro;
using namespace tavro::core;

namespace {

// A run-time report form as the report forms behave: it takes the report's key it is created
// with as its hint.
class FakeReportForm : public QWidget {
public:
    // The hint is what FindFormHandleByHint later compares with a report's key, so without it an
    // open report could not be found again. The owner is kept just for comparison with the main
    // window.
    explicit FakeReportForm(const FormCreateArgs &args) : owner(args.owner) { SetHint(this, args.customReportNo); }
    QWidget *owner;
};

// One entry per factory call: it shows which of the two form classes was picked and with which
// key.
struct Created {
    QString formClass;
    QString customReportDataNo;  // as seen while being created
};

// The raw pointers area and menu are filled in by openMainWindow and not deleted by the fixture;
// main and host are owned here and released in TearDown in a fixed order.
class CustomReportTest : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A skip in the base SetUp ends only that function, so it has to be asked for here before
        // the database and the window are used.
        if (IsSkipped())
            return;
        // Reset here and once more in TearDown, so that no login state passes from one test to the
        // next.
        Login() = LoginState();
        coretest::openMainWindow(main, area, host, menu);

        // Inserted out of order and with numbers of different length: compared as text, SQLDE10
        // would come before SQLDE2, so the menu's order shows whether the numbers are compared as
        // numbers.
        addReport("SQLDE10", "库存月报");
        addReport("SQLDE2", "销售日报");
        addReport("SQLDE3", "客户报表");
        db::loadModuleStore(db());  // the shipped module SQL, such as the operator list's "SQLUser"
        addQueryField("Q1", "SQLDE10", 1);  // date range: TfrmText
        addQueryField("Q2", "SQLDE3", 0);   // a plain condition box only: TfrmText1
    }

    void TearDown() override
    {
        // The factories from registerRuntimeForms capture this fixture, so they must leave the
        // registry before it is destroyed.
        for (const QString &cls : {DateReportFormClass, PlainReportFormClass})
            formRegistry().unregisterForm(cls);
        // gtest runs TearDown after a skipped SetUp too; resetting an empty unique_ptr does
        // nothing then. Events still queued are handled before the session itself is taken down.
        main.reset();
        host.reset();
        coretest::pumpEvents();
        Login() = LoginState();
        SessionTest::TearDown();
    }

    void addReport(const char *key, const char *name)
    {
        db().exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataType, Name, DataSql) VALUES (?, ?, ?, 'select 1')"),
                  Params{QString::fromUtf8(key), CustomReportDataType, QString::fromUtf8(name)});
    }
    void addQueryField(const char *id, const char *report, int dateFlag)
    {
        // ModuleId carries the report's DataNo, which ties the field to its report. DateFlag
        // decides the form class: 1 leads to TfrmText, 0 to TfrmText1.
        db().exec(QStringLiteral("INSERT INTO XTJDQry (QryId, ModuleId, DateFlag, dtMemo) VALUES (?, ?, ?, '本月')"),
                  Params{QString::fromLatin1(id), QString::fromLatin1(report), dateFlag});
    }

    // The callback runs after the call has been logged and before a form exists, so one that
    // throws leaves an entry in the list but no widget. Without a callback the form is simply
    // created.
    void registerRuntimeForms(std::function<void()> duringCreation = {})
    {
        for (const QString &cls : {DateReportFormClass, PlainReportFormClass})
            formRegistry().registerForm(cls, [this, cls, duringCreation](const FormCreateArgs &args) -> QWidget * {
                created << Created{cls, args.customReportNo};
                if (duringCreation)
                    duringCreation();
                return new FakeReportForm(args);
            });
    }

    // An item's object name is its report's key. The result is null once the item is gone, which
    // the tests use to check removal.
    QAction *item(const QString &key) const { return main->findChild<QAction *>(key); }
    QStringList itemKeys() const
    {
        // No submenu gives an empty list, the same as a submenu without items.
        QStringList keys;
        if (QMenu *sub = CustomReportSubmenu(*menu))
            for (QAction *a : sub->actions())
                keys << a->objectName();
        return keys;
    }
    QMdiSubWindow *frameOf(const QString &key) const
    {
        // Null in two cases: no open form carries the key, or the form found does not sit in an
        // MDI window.
        QWidget *form = FindFormHandleByHint(key);
        return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
    }

    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<MdiAreaHost> host;
    CommandMenu *menu = nullptr;
    QList<Created> created;
};

TEST_P(CustomReportTest, WithoutReportsTheMenuEndsWithASeparator)
{
    // This removes the module SQL loaded by SetUp as well, so the table is completely empty here.
    db().exec(QStringLiteral("DELETE FROM XTSqlData"));
    BuildCustomReportMenu(*menu);
    QAction *anchor = menu->action(QStringLiteral("NUDeRpt"));
    ASSERT_NE(anchor, nullptr);
    EXPECT_TRUE(anchor->isSeparator());
    EXPECT_EQ(CustomReportSubmenu(*menu), nullptr);
    // the separator closes the report menu
    EXPECT_EQ(menu->menu(QStringLiteral("NReport"))->actions().constLast(), anchor);
}

TEST_P(CustomReportTest, EveryReportBecomesAnItemOfTheSubmenu)
{
    BuildCustomReportMenu(*menu);
    QAction *anchor = menu->action(QStringLiteral("NUDeRpt"));
    EXPECT_FALSE(anchor->isSeparator());
    EXPECT_EQ(anchor->text(), QStringLiteral("自定义报表"));
    ASSERT_NE(CustomReportSubmenu(*menu), nullptr);
    EXPECT_EQ(anchor->menu(), CustomReportSubmenu(*menu));

    // reports only, numbers in the keys in numeric order
    EXPECT_EQ(itemKeys(), (QStringList{"SQLDE2", "SQLDE3", "SQLDE10"}));
    QAction *daily = item(QStringLiteral("SQLDE2"));
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->parent(), main.get());
    EXPECT_EQ(daily->text(), QStringLiteral("销售日报"));
    EXPECT_EQ(HintOf(daily), QStringLiteral("SQLDE2"));
    // SQLUser lies in the same table but is no report, so it must get no item.
    EXPECT_EQ(item(QStringLiteral("SQLUser")), nullptr);

    // built again it shows the reports of now, each once
    addReport("SQLDE4", "新报表");
    db().exec(QStringLiteral("DELETE FROM XTSqlData WHERE DataNo='SQLDE3'"));
    BuildCustomReportMenu(*menu);
    EXPECT_EQ(itemKeys(), (QStringList{"SQLDE2", "SQLDE4", "SQLDE10"}));
    // The search covers all actions below the main window, so an old action left behind by the
    // rebuild would make this 2.
    EXPECT_EQ(main->findChildren<QAction *>(QStringLiteral("SQLDE2")).size(), 1);
    EXPECT_EQ(item(QStringLiteral("SQLDE3")), nullptr);

    // Here the module SQL stays in the table, and still the menu must fall back to a separator.
    // The anchor was fetched before the rebuilds, so the same action has to be changed, not
    // replaced.
    db().exec(QStringLiteral("DELETE FROM XTSqlData WHERE DataType=?"), Params{CustomReportDataType});
    BuildCustomReportMenu(*menu);
    EXPECT_TRUE(anchor->isSeparator());
    EXPECT_EQ(item(QStringLiteral("SQLDE2")), nullptr);
}

TEST_P(CustomReportTest, ItemsAreEnabledOnlyWhileTheRuntimeFormsAreRegistered)
{
    BuildCustomReportMenu(*menu);
    QAction *daily = item(QStringLiteral("SQLDE2"));
    EXPECT_FALSE(daily->isEnabled());
    // Even a direct trigger must open nothing while the item is disabled.
    daily->trigger();
    EXPECT_TRUE(area->subWindowList().isEmpty());

    registerRuntimeForms();
    // The menu is not rebuilt in between: existing items have to follow the registry by
    // themselves.
    EXPECT_TRUE(daily->isEnabled());
    EXPECT_TRUE(item(QStringLiteral("SQLDE10"))->isEnabled());

    // One missing class is enough. SQLDE2 has no query fields and would open the plain form, yet
    // it is disabled while the date form is not registered.
    formRegistry().unregisterForm(DateReportFormClass);
    EXPECT_FALSE(daily->isEnabled());
    formRegistry().registerForm(DateReportFormClass, [](const FormCreateArgs &a) -> QWidget * { return new FakeReportForm(a); });
    EXPECT_TRUE(daily->isEnabled());

    // built after the registration, the items start enabled
    BuildCustomReportMenu(*menu);
    EXPECT_TRUE(item(QStringLiteral("SQLDE2"))->isEnabled());
}

struct OpenCase {
    const char *key;
    const char *formClass;
    const char *title;
};

TEST_P(CustomReportTest, ChoosingAReportOpensItsRuntimeFormWithTheKeyForThatCreationOnly)
{
    registerRuntimeForms();
    BuildCustomReportMenu(*menu);
    const OpenCase cases[] = {
        {"SQLDE10", "TfrmText", "库存月报"},   // a date-range field
        {"SQLDE3", "TfrmText1", "客户报表"},   // condition boxes, none of them a date range
        {"SQLDE2", "TfrmText1", "销售日报"},   // no query fields at all
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        // Cleared for each case, so a size of 1 means that this trigger created exactly one form.
        created.clear();
        item(key)->trigger();
        ASSERT_EQ(created.size(), 1);
        EXPECT_EQ(created.at(0).formClass, QString::fromLatin1(c.formClass));
        EXPECT_EQ(created.at(0).customReportDataNo, key);

        QWidget *form = FindFormHandleByHint(key);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.title));
        // The cast holds because the registered factories create nothing but FakeReportForm.
        EXPECT_EQ(static_cast<FakeReportForm *>(form)->owner, main.get());
        ASSERT_NE(frameOf(key), nullptr);
        EXPECT_FALSE(frameOf(key)->isMinimized());
        EXPECT_EQ(area->activeSubWindow(), frameOf(key));
    }
    // every report in a window of its own, though two share a form class
    EXPECT_EQ(area->subWindowList().size(), 3);
}

TEST_P(CustomReportTest, ChoosingAnOpenReportAgainBringsItsWindowToTheFrontWhereItWas)
{
    registerRuntimeForms();
    BuildCustomReportMenu(*menu);
    item(QStringLiteral("SQLDE2"))->trigger();
    QMdiSubWindow *daily = frameOf(QStringLiteral("SQLDE2"));
    ASSERT_NE(daily, nullptr);
    // A position set by hand, so that a window merely brought forward can be told from one placed
    // anew.
    daily->setGeometry(20, 30, 400, 250);
    item(QStringLiteral("SQLDE3"))->trigger();
    ASSERT_EQ(area->activeSubWindow(), frameOf(QStringLiteral("SQLDE3")));

    created.clear();
    item(QStringLiteral("SQLDE2"))->trigger();
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(area->subWindowList().size(), 2);
    EXPECT_EQ(area->activeSubWindow(), daily);
    EXPECT_EQ(daily->geometry(), QRect(20, 30, 400, 250));

    // a closed report window no longer counts as open
    daily->close();
    // The window's end may be finished by queued events, so the lookup waits for them; from here
    // on the window is found by key and the old pointer is not used.
    coretest::pumpEvents();
    EXPECT_EQ(FindFormHandleByHint(QStringLiteral("SQLDE2")), nullptr);
    item(QStringLiteral("SQLDE2"))->trigger();
    EXPECT_EQ(created.size(), 1);
    // SQLDE3's window plus the new one for SQLDE2.
    EXPECT_EQ(area->subWindowList().size(), 2);
}

TEST_P(CustomReportTest, AReportDeletedSinceTheStartOpensNothing)
{
    registerRuntimeForms();
    BuildCustomReportMenu(*menu);
    // The menu is not built again, so the item outlives its row and the missing statement is
    // noticed only when the item is chosen.
    db().exec(QStringLiteral("DELETE FROM XTSqlData WHERE DataNo='SQLDE2'"));
    messages.clear();
    item(QStringLiteral("SQLDE2"))->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("该模块没有SQL语句！")});
    EXPECT_TRUE(created.isEmpty());
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

TEST_P(CustomReportTest, AFailingCreationIsReportedAndLeavesNoKeyBehind)
{
    // The exception starts inside the factory and must be caught before it leaves the slot, since
    // Qt does not support exceptions passing through a signal. The user gets its text as a
    // message.
    registerRuntimeForms([] { throw DbError(QStringLiteral("报表语句错误")); });
    BuildCustomReportMenu(*menu);
    messages.clear();
    item(QStringLiteral("SQLDE2"))->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("报表语句错误")});
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

TAVRO_INSTANTIATE_ENGINES(CustomReportTest);

// ---------------------------------------------------------------- hints without a database

TEST(FormHint, FoundOnOpenFormsOnlyAndNeverForAnEmptyKey)
{
    QWidget top;
    top.setObjectName(QStringLiteral("frmText"));
    SetHint(&top, QStringLiteral("SQLDE1"));
    // Declared after its parent, the child is destroyed first and detaches itself, so the parent
    // never tries to delete a widget on the stack.
    QWidget child(&top);  // a control inside a form is no form
    child.setObjectName(QStringLiteral("Panel1"));
    SetHint(&child, QStringLiteral("SQLDE2"));
    QWidget unnamed;      // no form without a component name
    SetHint(&unnamed, QStringLiteral("SQLDE3"));

    EXPECT_EQ(FindFormHandleByHint(QStringLiteral("SQLDE1")), &top);
    EXPECT_EQ(FindFormHandleByHint(QStringLiteral("SQLDE2")), nullptr);
    EXPECT_EQ(FindFormHandleByHint(QStringLiteral("SQLDE3")), nullptr);
    // The comparison of keys is case-sensitive.
    EXPECT_EQ(FindFormHandleByHint(QStringLiteral("sqlde1")), nullptr);
    // forms without a hint do not answer for an empty key
    EXPECT_EQ(FindFormHandleByHint(QString()), nullptr);
}

} // namespace
