#pragma once

// The administrator grants every menu command bound to a module to a plain operator through the
// rights editor, by keys, one top-level menu after another; the operator, switched to through
// 切换操作员, opens each command, and once the administrator has taken the right away again each
// is refused.

#include "plainoperatorfixture.h"
#include "tavro/test/waits.h"
#include "typing.h"

#include "operators/userrights.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/commandregistry.h"
#include "tavro/core/rights.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/widgets/datagrid.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTableView>
#include <QTreeWidget>

namespace tavro::apptest {

class RightsWalkTest : public ProgramWindowTest {
protected:
    // A command of the menu whose form passes the rights gate of a registered module.
    struct Command {
        QString key, caption, moduleId, moduleName, group;  // group: the editor's top-level group
    };

    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        if (IsSkipped())
            return;
        addOperator(set, QStringLiteral("02"), kOperator, core::HashOperatorPassword(kPassword), 0);
        // A shop's set: the front-desk menus are shown.
        conn->exec(QStringLiteral("UPDATE msdb.AccountInfo SET POSFlag=1 WHERE DBName=?"), Params{set});
    }

    // The set taken back to the version before the one that showed the groups, and to the groups
    // that version hid from the rights editor, then upgraded as every upgrade does.
    void upgradeFromBeforeTheGroupsShowed(const QStringList &groupsHiddenBefore)
    {
        const std::unique_ptr<Connection> c = openSet(set);
        int version = 0;
        for (const db::Migration &m : db::shippedMigrations(c->driver().engineName()))
            if (m.name.contains(QLatin1String("rights_groups_shown")))
                version = m.version;
        ASSERT_GT(version, 0);
        c->exec(QStringLiteral("DELETE FROM XTUpgrade WHERE UpgradeID=?"), Params{version});
        for (const QString &g : groupsHiddenBefore)
            c->exec(QStringLiteral("UPDATE XTModuleGroup SET VisableFlag=1 WHERE GroupNo=?"), Params{g});
        db::migrate(*c);
        ASSERT_EQ(db::schemaVersion(*c), db::latestSchemaVersion());
    }

    // The commands of the given top-level menus as the main window shows them to the
    // administrator, in menu order.
    QList<Command> reachableCommands(const QStringList &topMenus)
    {
        QList<Command> out;
        for (QAction *top : main->menuBar()->actions())
            if (top->isVisible() && top->menu() && topMenus.contains(top->menu()->objectName()))
                collect(top->menu(), out, false);
        return out;
    }

    // Every command of the menu bound to a module, those the set or the program keeps out of
    // sight too (a form another window opens, or a drill-down reaches).
    QList<Command> everyCommand()
    {
        QList<Command> out;
        for (QAction *top : main->menuBar()->actions())
            if (top->menu())
                collect(top->menu(), out, true);
        return out;
    }

    // Grants the commands' modules (their use right) to the operator and takes those of the
    // previous round away, in one visit to the rights editor; then the operator opens each granted
    // command and is refused each taken one. The administrator is logged in again at the end.
    void grantAndTakeBack(const QList<Command> &grant, QList<Command> takeBack)
    {
        // A module the next menu shares stays granted.
        takeBack.removeIf([&grant](const Command &t) {
            return std::any_of(grant.begin(), grant.end(), [&t](const Command &g) { return g.moduleId == t.moduleId; });
        });
        inRightsEditor([&](admin::TfrmUserRightEdit &editor) {
            coretest::pressByKeys(editor.spbtView);
            for (const auto &[commands, rights] : {std::pair{takeBack, Rights::None}, std::pair{grant, Rights::Use}})
                for (const QString &group : groupsOf(commands))
                    markModules(editor, group, modulesOf(commands, group), rights);
            coretest::pressByKeys(editor.spbtQuit);
        });
        switchTo(kOperator, kPassword);
        for (const Command &c : grant)
            expectOpens(c, true);
        for (const Command &c : takeBack)
            expectOpens(c, false);
        switchTo(coretest::AdminName, QString());
    }

    // Every command of the menus granted and taken back, one top-level menu at a time.
    void walk(const QStringList &topMenus)
    {
        logIn(coretest::AdminName, QString());
        if (HasFatalFailure())
            return;
        showMainWindow();
        QList<Command> previous;
        for (const QString &top : topMenus) {
            const QList<Command> commands = reachableCommands({top});
            SCOPED_TRACE(top.toStdString());
            EXPECT_FALSE(commands.isEmpty()) << "no command bound to a module";
            grantAndTakeBack(commands, previous);
            if (HasFatalFailure())
                return;
            previous = commands;
        }
        grantAndTakeBack({}, previous);
    }

    static inline const QString kOperator = QStringLiteral("李四");
    static inline const QString kPassword = QStringLiteral("pw2");

    // What the administrator gives the marked modules: the use right alone, every right type the
    // group offers, or nothing (taking away what they had).
    enum class Rights { Use, Every, None };

    // The group's modules given rights through the operator's rights editor.
    void grantInEditor(const QString &group, const QStringList &moduleIds, Rights rights)
    {
        inRightsEditor([&](admin::TfrmUserRightEdit &editor) {
            coretest::pressByKeys(editor.spbtView);
            markModules(editor, group, moduleIds, rights);
            coretest::pressByKeys(editor.spbtQuit);
        });
    }

    void collect(QMenu *menu, QList<Command> &out, bool hiddenToo)
    {
        for (QAction *a : menu->actions()) {
            if ((!a->isVisible() && !hiddenToo) || a->isSeparator())
                continue;
            if (a->menu()) {
                collect(a->menu(), out, hiddenToo);
                continue;
            }
            const core::MenuEntry *e = core::findMenuEntry(a->objectName());
            if (!e || !e->isCommand() || !e->formClass || !main->suiMainMenu1->isAvailable(e->keyText()))
                continue;
            const core::CommandMode mode = core::handlerEntry(*e).mode;
            if (mode != core::CommandMode::SingleMdi && mode != core::CommandMode::NewMdi && mode != core::CommandMode::Modal)
                continue;
            const QString moduleNo = core::formComponentName(e->formClassText());
            if (core::TfrmRoot::GateExemptForms().contains(moduleNo) || kAdministratorOnly.contains(e->keyText()))
                continue;
            Command c{e->keyText(), a->text(), {}, {}, {}};
            const Dataset m = db().query(QStringLiteral("SELECT m.ModuleId, m.ModuleName, g.AutoCode FROM XTModule m "
                                                        "LEFT JOIN XTModuleGroup g ON g.GroupNo = m.GroupNo WHERE m.IsMain=1 AND m.ModuleNo=?"),
                                         Params{moduleNo});
            if (m.isEmpty())
                continue;  // no module: the gate lets everybody in
            c.moduleId = m.text(QStringLiteral("ModuleId"));
            c.moduleName = m.text(QStringLiteral("ModuleName"));
            c.group = db().scalar(QStringLiteral("SELECT GropName FROM XTModuleGroup WHERE GroupNo=?"),
                                  Params{m.text(QStringLiteral("AutoCode")).left(4)}).toString();
            EXPECT_FALSE(c.group.isEmpty()) << c.key.toStdString() << " in no group";
            out << c;
        }
    }

    static QStringList modulesOf(const QList<Command> &commands, const QString &group)
    {
        QStringList ids;
        for (const Command &c : commands)
            if (c.group == group && !ids.contains(c.moduleId))
                ids << c.moduleId;
        return ids;
    }

    static QStringList groupsOf(const QList<Command> &commands)
    {
        QStringList groups;
        for (const Command &c : commands)
            if (!groups.contains(c.group))
                groups << c.group;
        return groups;
    }

    // 系统管理 → 操作员及权限, the operator's row by keys, 权限 by keys; keys work the editor.
    void inRightsEditor(const std::function<void(admin::TfrmUserRightEdit &)> &keys)
    {
        const qsizetype before = main->MDIClient->subWindowList().size();
        ASSERT_TRUE(main->suiMainMenu1->click(QStringLiteral("NXTUser")));
        coretest::pumpEvents();
        ASSERT_GT(main->MDIClient->subWindowList().size(), before);
        auto *list = qobject_cast<core::TfrmRootBaseInfo *>(main->MDIClient->subWindowList().constLast()->widget());
        ASSERT_NE(list, nullptr);
        int row = -1;
        for (int r = 0; r < list->dtsBaseData.rowCount() && row < 0; ++r)
            if (list->dtsBaseData.value(r, QStringLiteral("UserName")).toString() == kOperator)
                row = r;
        ASSERT_GE(row, 0);
        rowByKeys(list->dbgBaseInfo, row);
        EXPECT_TRUE(coretest::workModal<admin::TfrmUserRightEdit>([&] { coretest::pressByKeys(list->bbtAA); }, keys));
        core::CloseForm(list);
        coretest::pumpEvents();
    }

    // In the group's module list each module marked (to take rights away, marked with its rights
    // shown granted), then the right marks clicked as rights asks; saved.
    void markModules(admin::TfrmUserRightEdit &editor, const QString &group, const QStringList &moduleIds, Rights rights)
    {
        SCOPED_TRACE(group.toStdString());
        groupByKeys(editor, group);
        for (const QString &id : moduleIds) {
            const int row = rowOf(editor.dtsModule, QStringLiteral("ModuleId"), id);
            ASSERT_GE(row, 0) << id.toStdString() << " not in the group's list";
            markByKeys(editor.dbgModule, row);
            EXPECT_NE(editor.dtsModule.value(row, QStringLiteral("SelectFlag")).toInt(), 0) << id.toStdString();
        }
        const int useRight = rowOf(editor.dtsGroupRight, QStringLiteral("SysFlag"), QStringLiteral("1"));
        ASSERT_GE(useRight, 0);
        const QString held = editor.dtsGroupRight.value(useRight, QStringLiteral("SelectStr")).toString();
        EXPECT_EQ(held, rights == Rights::None ? QStringLiteral("Y") : QStringLiteral("N"));
        if (rights == Rights::Every) {
            for (int r = 0; r < editor.dtsGroupRight.rowCount(); ++r)
                if (r != useRight)
                    markByKeys(editor.dbgGroupRight, r);
        } else {
            markByKeys(editor.dbgGroupRight, useRight);
        }
        for (int r = 0; r < editor.dtsGroupRight.rowCount(); ++r)
            EXPECT_EQ(editor.dtsGroupRight.value(r, QStringLiteral("SelectStr")).toString(),
                      rights == Rights::None || (rights == Rights::Use && r != useRight) ? QStringLiteral("N") : QStringLiteral("Y"))
                << editor.dtsGroupRight.value(r, QStringLiteral("RightTypeName")).toString().toStdString();
        coretest::pressByKeys(editor.spbtSave);
        EXPECT_FALSE(editor.blnChange);
    }

    // 系统管理 → 切换操作员: the login page, the operator chosen and the password typed by keys.
    void switchTo(const QString &name, const QString &password)
    {
        const bool came = coretest::workModal<core::TfrmUseAccount>(
            [&] { ASSERT_TRUE(main->suiMainMenu1->click(QStringLiteral("NXTChangeUeser"))); },
            [&](core::TfrmUseAccount &w) {
                // The page opens on the password; the operator's name is one Shift+Tab above it.
                if (!w.isActiveWindow()) {
                    w.activateWindow();
                    tavro::test::waitForActive(&w);
                }
                ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(w.suidbPassWord))
                    << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
                QTest::keyClick(w.suidbPassWord, Qt::Key_Backtab);
                ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(w.suicmbName));
                QTest::keyClick(w.suicmbName, Qt::Key_Home);
                for (int i = 0; i < w.suicmbName->count() && w.suicmbName->currentText() != name; ++i)
                    QTest::keyClick(w.suicmbName, Qt::Key_Down);
                ASSERT_EQ(w.suicmbName->currentText(), name);
                ASSERT_TRUE(coretest::tabTo(w.suidbPassWord));
                coretest::typeKeys(password);
                QTest::keyClick(w.suidbPassWord, Qt::Key_Return);
            });
        coretest::pumpEvents();
        ASSERT_TRUE(came);
        ASSERT_EQ(core::Login().CurrentUserName, name) << messages.texts().join(QLatin1Char('|')).toStdString();
        messages.clear();
    }

    // The command from the menu: it opens (a window or a dialog that stays up) or it is refused
    // with the gate's message and nothing stays open.
    void expectOpens(const Command &c, bool granted)
    {
        SCOPED_TRACE(c.key.toStdString() + " " + c.caption.toStdString() + (granted ? " granted" : " taken away"));
        QString openModal;
        {
            core::ScopedModalRunner runner([&](QWidget *form) {
                QPointer<QWidget> guard(form);
                form->show();
                coretest::pumpEvents();
                if (guard && guard->isVisible())
                    openModal = guard->objectName();
                return 0;
            });
            messages.clear();
            const qsizetype before = main->MDIClient->subWindowList().size();
            ASSERT_TRUE(main->suiMainMenu1->click(c.key));
            coretest::pumpEvents();
            const bool open = main->MDIClient->subWindowList().size() > before || !openModal.isEmpty();
            const bool refused = messages.texts().contains(core::TfrmRoot::NoRightMessage);
            EXPECT_EQ(open, granted);
            EXPECT_EQ(refused, !granted) << messages.texts().join(QLatin1Char('|')).toStdString();
        }
        for (QMdiSubWindow *w : main->MDIClient->subWindowList())
            if (auto *f = qobject_cast<core::TfrmRoot *>(w->widget()); f && !core::TfrmRoot::GateExemptForms().contains(f->ModuleNo())) {
                if (f->bSave)
                    f->bSave->setEnabled(false);
                core::CloseForm(f);
            }
        coretest::pumpEvents();
    }

    static int rowOf(const Dataset &ds, const QString &field, const QString &value)
    {
        for (int r = 0; r < ds.rowCount(); ++r)
            if (ds.value(r, field).toString() == value)
                return r;
        return -1;
    }

    static void rowByKeys(DataGrid *grid, int row)
    {
        ASSERT_TRUE(coretest::tabTo(grid->view()));
        const Dataset *ds = grid->dataset();
        for (int i = 0; i <= ds->rowCount() && ds->recNo() != row; ++i)
            QTest::keyClick(QApplication::focusWidget(), ds->recNo() < row ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(ds->recNo(), row) << grid->objectName().toStdString();
    }

    static void markByKeys(DataGrid *grid, int row)
    {
        rowByKeys(grid, row);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        coretest::pumpEvents();
    }

    // A top-level group of the tree reached by the arrow keys: it must be there.
    static void groupByKeys(admin::TfrmUserRightEdit &editor, const QString &name)
    {
        QTreeWidget *tree = editor.suiTreeGroup;
        ASSERT_TRUE(coretest::tabTo(tree));
        QTest::keyClick(tree, Qt::Key_Home);
        const int groups = tree->topLevelItem(0)->childCount();
        for (int i = 0; i <= groups && !(tree->currentItem() && tree->currentItem()->text(0) == name); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        coretest::pumpEvents();
        ASSERT_TRUE(tree->currentItem());
        ASSERT_EQ(tree->currentItem()->text(0), name) << "the group is not in the rights editor";
    }

    // Commands the set's administrator alone may use, whatever he grants.
    static inline const QStringList kAdministratorOnly = {QStringLiteral("NXTAccountOptions"), QStringLiteral("N200"), QStringLiteral("SQL1")};
};

} // namespace tavro::apptest
