// The operator list, its editor, the rights editor and the password change, opened through their
// menu commands.
#include "adminfixture.h"
#include "operators/userrights.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/operatorpassword.h"
#include "tavro/core/rights.h"
#include "tavro/widgets/datagrid.h"
#include "typing.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QApplication>
#include <QTest>

using namespace tavro;
using namespace tavro::admintest;

namespace {

// Two ways to work the windows. editAndSave fills the operator editor's boxes directly, for tests
// about what gets stored or refused; inRightsEditorOf and the ...ByKeys helpers send real key
// presses, so those tests also depend on focus and tab order. Either way the list is opened by its
// menu command, under whichever operator is logged in at that moment.
class Operators : public AdminFixture {
protected:
    // Null when the window did not come up or is of another type, so callers assert on it before
    // use. The grant comes first, as the command needs it for a plain operator.
    core::TfrmRootBaseInfo *openList()
    {
        grantAll("920001");
        EXPECT_TRUE(menu->click(QStringLiteral("NXTUser")));
        pumpEvents();
        return dynamic_cast<core::TfrmRootBaseInfo *>(host->findMdiForm(QStringLiteral("frmUserInfo")));
    }

    // The operator list through its menu command (a plain operator is granted it; an administrator
    // needs no grant), the row of userNo chosen by keys, 权限 pressed by keys; keys work the rights
    // editor while it is open. True when the editor came up.
    bool inRightsEditorOf(const QString &userNo, const std::function<void(admin::TfrmUserRightEdit &)> &keys)
    {
        if (!core::IsAdminByCode(core::Login().CurrentUserCode))
            grantAll("920001");
        EXPECT_TRUE(menu->click(QStringLiteral("NXTUser")));
        pumpEvents();
        auto *list = dynamic_cast<core::TfrmRootBaseInfo *>(host->findMdiForm(QStringLiteral("frmUserInfo")));
        // EXPECT with a return of its own, because ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_NE(list, nullptr);
        if (!list)
            return false;
        // Stays at -1 when no row has this number; otherwise the loop stops at the first match.
        int row = -1;
        for (int r = 0; r < list->dtsBaseData.rowCount() && row < 0; ++r)
            if (list->dtsBaseData.value(r, QStringLiteral("UserNo")).toString() == userNo)
                row = r;
        EXPECT_GE(row, 0) << userNo.toStdString();
        rowByKeys(list->dbgBaseInfo, row);
        // text() without a row reads the current record, so this shows that the keys moved the
        // dataset along with the grid, before the button is pressed for that operator.
        EXPECT_EQ(list->dtsBaseData.text(QStringLiteral("UserNo")), userNo);
        return coretest::workModal<admin::TfrmUserRightEdit>([&] { coretest::pressByKeys(list->bbtAA); }, keys);
    }

    // The grid's current row moved by the arrow keys.
    static void rowByKeys(DataGrid *grid, int row)
    {
        if (!coretest::tabTo(grid->view()))
            return;
        const Dataset *ds = grid->dataset();
        // The direction is chosen anew before each press: from row 0 to row 3 it sends Down three
        // times and stops. The cap of 100 makes a grid that ignores the keys fail the check below
        // instead of hanging the test.
        for (int i = 0; i < 100 && ds->recNo() != row; ++i)
            QTest::keyClick(QApplication::focusWidget(), ds->recNo() < row ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(ds->recNo(), row) << grid->objectName().toStdString();
    }

    // A row's 选择 mark of the rights editor's grids toggled by Space on the row.
    static void markByKeys(DataGrid *grid, int row)
    {
        // The row must be current first, since Space goes to whatever holds the focus. It toggles,
        // so a second call on the same row takes the mark away again.
        rowByKeys(grid, row);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        pumpEvents();
    }

    // A module group chosen in the tree by the arrow keys.
    static void groupByKeys(admin::TfrmUserRightEdit &editor, const QString &name)
    {
        QTreeWidget *tree = editor.suiTreeGroup;
        if (!coretest::tabTo(tree))
            return;
        // Home puts the search at the top, so going down alone is enough wherever the tree stood
        // before. The loop ends at the first item with this name, or after 100 presses.
        QTest::keyClick(tree, Qt::Key_Home);
        for (int i = 0; i < 100 && !(tree->currentItem() && tree->currentItem()->text(0) == name); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        pumpEvents();
        // A failure here returns from this helper only; the caller's keys go on.
        ASSERT_TRUE(tree->currentItem());
        EXPECT_EQ(tree->currentItem()->text(0), name);
    }

    // The column just as stored, hash included, so tests can compare it before and after an
    // action.
    QString storedPassword(const QString &code)
    {
        return db().scalar(QStringLiteral("SELECT Password FROM JBUser WHERE UserCode=?"), Params{code}).toString();
    }

    // Types into the editor the list opens with action, then saves.
    void editAndSave(core::TfrmRootBaseInfo *list, QAction *action, const QString &code, const QString &name,
                     const QString &password, const QString &confirm)
    {
        // The runner must be in place before the action is triggered, because the action opens the
        // editor and this lambda then works it.
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            pumpEvents();
            auto *codeBox = form->findChild<QLineEdit *>(QStringLiteral("suidbCode"));
            EXPECT_TRUE(form->findChild<QLineEdit *>(QStringLiteral("suiedtPassword"))->text().isEmpty()) << "a stored password is shown";
            // A null string leaves the box as the editor filled it; an empty one that is not null
            // clears it. QString() therefore means keep, while fromUtf8("") in the cases below
            // really enters an empty code. The password boxes are set every time, and null empties
            // them.
            if (!code.isNull())
                codeBox->setText(code);
            if (!name.isNull())
                form->findChild<QLineEdit *>(QStringLiteral("suidbName"))->setText(name);
            form->findChild<QLineEdit *>(QStringLiteral("suiedtPassword"))->setText(password);
            form->findChild<QLineEdit *>(QStringLiteral("suiedtConfirm"))->setText(confirm);
            form->findChild<QToolButton *>(QStringLiteral("suibtSave"))->click();
            pumpEvents();
            // A refused save leaves the editor open, so it is closed here for the next step to
            // start from the list.
            if (form->isVisible())
                core::CloseForm(form);
            return 0;
        });
        list->activateWindow();
        action->trigger();
        pumpEvents();
    }
};

TEST_P(Operators, TheEditorStoresPasswordsHashedAndKeepsThemWhenLeftEmpty)
{
    core::Login().OrganCode = QStringLiteral("01");
    auto *list = openList();
    ASSERT_NE(list, nullptr);
    // The quote in the password has to survive both the statement and the hashing.
    editAndSave(list, list->bAdd, QStringLiteral("op9"), QStringLiteral("赵六"), QStringLiteral("pa'ss"), QStringLiteral("pa'ss"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    const QString hash = storedPassword(QStringLiteral("op9"));
    EXPECT_TRUE(core::IsHashedOperatorPassword(hash)) << hash.toStdString();
    EXPECT_TRUE(core::VerifyOperatorPassword(hash, QStringLiteral("pa'ss")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT StopFlag FROM JBUser WHERE UserCode='op9'")).toInt(), 0);

    // Renamed with both boxes empty: the password stays.
    ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("UserCode"), QStringLiteral("op9")));
    messages.clear();
    editAndSave(list, list->bEdit, QString(), QStringLiteral("赵六六"), QString(), QString());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    // The stored text itself must be the same, not merely still match the password.
    EXPECT_EQ(storedPassword(QStringLiteral("op9")), hash);

    // The checks, in their order; nothing is written.
    struct Case {
        const char *code, *name, *password, *confirm, *message;
    };
    // Each row passes the checks of the rows before it and fails the next: the first has no code,
    // the second has a code but no name, the third has both and two passwords that differ.
    const Case cases[] = {
        {"", "某", "", "", "操作员编号不能为空"},
        {"op8", "", "", "", "操作员称不能为空"},
        {"op8", "某", "a", "b", "密码不一致"},
    };
    for (const Case &c : cases) {
        messages.clear();
        editAndSave(list, list->bAdd, QString::fromUtf8(c.code), QString::fromUtf8(c.name), QString::fromUtf8(c.password),
                    QString::fromUtf8(c.confirm));
        // value(0) gives an empty string when no box came, so a missing message fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(messages.texts().value(0), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(count(db(), QStringLiteral("JBUser WHERE UserCode='op8'")), 0);
}

// An operator who may keep operators cannot change an administrator (a password of his own would
// make him one); an administrator can.
TEST_P(Operators, OnlyAnAdministratorChangesAnAdministrator)
{
    // The administrator gets a known password first, so that there is a hash for the refused
    // change to leave alone.
    exec("UPDATE JBUser SET Password=? WHERE UserNo='900'", {{core::HashOperatorPassword(core::TypedPassword(QStringLiteral("old")))}});
    exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('02','op2','李四','',0)");
    const QString before = storedPassword(QStringLiteral("admin"));
    auto *list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("UserNo"), QStringLiteral("900")));
    // Name and password are changed in one go, so the two checks after the message show that
    // neither part was written.
    editAndSave(list, list->bEdit, QString(), QStringLiteral("改名"), QStringLiteral("mine"), QStringLiteral("mine"));
    EXPECT_EQ(messages.texts().value(0), QStringLiteral("对不起，只有系统管理员才能修改系统管理员！"));
    EXPECT_EQ(storedPassword(QStringLiteral("admin")), before);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT UserName FROM JBUser WHERE UserNo='900'")).toString(), QStringLiteral("管理员"));

    // The operator still keeps plain operators, and the administrator keeps himself.
    ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("UserNo"), QStringLiteral("02")));
    messages.clear();
    editAndSave(list, list->bEdit, QString(), QStringLiteral("李四四"), QString(), QString());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    // The login changes while the same list stays open, and the edit refused before now goes
    // through: the right is judged by who is logged in at the time of the edit, not by who opened
    // the list.
    logInAdministrator();
    ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("UserNo"), QStringLiteral("900")));
    messages.clear();
    // The name is left as the editor shows it; only the password is new.
    editAndSave(list, list->bEdit, QString(), QString(), QStringLiteral("new"), QStringLiteral("new"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    EXPECT_TRUE(core::VerifyOperatorPassword(storedPassword(QStringLiteral("admin")), QStringLiteral("new")));
}

TEST_P(Operators, DeletingRefusesAdministratorsAndTakesTheRights)
{
    exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('02','op2','李四','',0)");
    exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('02','920004','01')");
    auto *list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("UserNo"), QStringLiteral("900")));
    list->bDeleteOrder->trigger();
    // The refusal is the only box: the question whether to delete is not even asked for an
    // administrator.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("系统默认，不能删除")});
    EXPECT_EQ(count(db(), QStringLiteral("JBUser WHERE UserNo='900'")), 1);

    messages.clear();
    ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("UserNo"), QStringLiteral("02")));
    list->bDeleteOrder->trigger();
    // No answer is queued for this question, and the delete goes ahead.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("确实要删除该资料吗？")});
    EXPECT_EQ(count(db(), QStringLiteral("JBUser WHERE UserNo='02'")), 0);
    // Rights are kept by operator number, so rows left behind would pass to the next operator
    // given 02.
    EXPECT_EQ(count(db(), QStringLiteral("XTOPRight WHERE UserNo='02'")), 0);
}

// A plain operator who keeps operators opens the list by its menu command; 权限 pressed by keys on
// his own row is refused, and the editor closes.
TEST_P(Operators, ARightsEditorForAdministratorsOnly)
{
    coretest::BoxesAnsweredByEnter boxes;
    // Set inside the editor's callback, because the editor is gone once the helper returns.
    // CloseForm ends the window should it have stayed open, so that a failure does not leave the
    // test waiting in it.
    bool stayedOpen = false;
    inRightsEditorOf(QStringLiteral("01"), [&](admin::TfrmUserRightEdit &editor) {
        stayedOpen = editor.isVisible();
        core::CloseForm(&editor);
    });
    EXPECT_FALSE(stayedOpen);
    // The flag alone would also be false if no editor had ever come up; the message shows that it
    // was refused.
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("对不起，只有系统管理员有该权限！")});
}

// The administrator grants op2 through the editor, by keys: marking edit marks the use right, the
// set is saved for the three marked modules, and the fourth keeps its rows.
TEST_P(Operators, TheAdministratorGrantsOneSetToTheMarkedModules)
{
    exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('02','op2','李四','',0)");
    // A right on a module that will not be marked, to show that the save leaves it alone.
    exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('02','920007','05')");
    logInAdministrator();
    coretest::BoxesAnsweredByEnter boxes;
    const bool came = inRightsEditorOf(QStringLiteral("02"), [&](admin::TfrmUserRightEdit &editor) {
        // The editor opens in view mode, with the save button hidden until the mode is changed.
        EXPECT_EQ(editor.lblState->text(), QStringLiteral("当前状态为查看状态"));
        EXPECT_FALSE(editor.spbtSave->isVisible());
        EXPECT_EQ(editor.suiTreeGroup->topLevelItem(0)->text(0), QStringLiteral("系统模块组"));
        groupByKeys(editor, QStringLiteral("系统维护"));
        EXPECT_EQ(editor.dtsModule.rowCount(), 9);
        // A mark in view mode changes nothing.
        markByKeys(editor.dbgGroupRight, 2);
        // blnChange is the editor's flag for unsaved marks, and a mark made while viewing must not
        // raise it.
        EXPECT_FALSE(editor.blnChange);
        // The same button that AnAdministratorNeedsNoGrant presses; for a plain operator it
        // switches the editor to granting.
        coretest::pressByKeys(editor.spbtView);
        EXPECT_EQ(editor.lblState->text(), QStringLiteral("当前状态为授权状态"));
        // No module marked yet.
        markByKeys(editor.dbgGroupRight, 2);
        // Refused for want of a module, so the mark has to be made again below once three are
        // chosen.
        EXPECT_EQ(boxes.texts.value(0), QStringLiteral("请选择授权模块名"));
        for (int r : {0, 1, 2})
            markByKeys(editor.dbgModule, r);
        // Back to the first marked module. The three marks stay, and the right marked next counts
        // for all of them, not only for the current row.
        rowByKeys(editor.dbgModule, 0);
        markByKeys(editor.dbgGroupRight, 2);
        EXPECT_TRUE(editor.blnChange);
        // Row 0 was never marked by a key; it follows from the mark on row 2. Those two rows are
        // the rights 01 and 03 counted after the save.
        EXPECT_EQ(editor.dtsGroupRight.value(0, QStringLiteral("SelectStr")).toString(), QStringLiteral("Y"));
        coretest::pressByKeys(editor.spbtSave);
        // With the flag down again, quitting asks nothing, which is why the only box in the whole
        // run is the one about the missing module.
        EXPECT_FALSE(editor.blnChange);
        coretest::pressByKeys(editor.spbtQuit);
    });
    EXPECT_TRUE(came);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("请选择授权模块名")});
    for (const char *m : {"920001", "920002", "920003"})
        EXPECT_EQ(count(db(), QStringLiteral("XTOPRight WHERE UserNo='02' AND ModuleId='%1' AND RightTypeNo IN ('01','03')").arg(QLatin1String(m))), 2) << m;
    // Counted without naming the rights, so the two rows found above are all there are: nothing
    // else was written for this module.
    EXPECT_EQ(count(db(), QStringLiteral("XTOPRight WHERE UserNo='02' AND ModuleId='920002'")), 2);
    EXPECT_EQ(count(db(), QStringLiteral("XTOPRight WHERE UserNo='02' AND ModuleId='920007'")), 1);
}

// Enter typed in the module-name box finds the module, as 查找 does; it does not move on.
TEST_P(Operators, EnterInTheModuleNameBoxFinds)
{
    logInAdministrator();
    coretest::BoxesAnsweredByEnter boxes;
    QString wanted, found;
    bool gridFocused = false;
    const bool came = inRightsEditorOf(QStringLiteral("01"), [&](admin::TfrmUserRightEdit &editor) {
        groupByKeys(editor, QStringLiteral("系统维护"));
        // More than three rows, so that row 3 exists and differs from the row the editor starts
        // on; finding it must then move the current record.
        EXPECT_GT(editor.dtsModule.rowCount(), 3);
        EXPECT_EQ(editor.dtsModule.recNo(), 0);
        wanted = editor.dtsModule.value(3, QStringLiteral("ModuleName")).toString();
        ASSERT_TRUE(coretest::tabTo(editor.suiEdtModlueName));
        coretest::typeKeys(wanted);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        pumpEvents();
        // Copied out while the editor lives, as the checks follow after it has closed.
        found = editor.dtsModule.text(QStringLiteral("ModuleName"));
        // The focus lands on a child of the grid, not on the grid itself, hence the test for an
        // ancestor.
        gridFocused = editor.dbgModule->isAncestorOf(QApplication::focusWidget());
        coretest::pressByKeys(editor.spbtQuit);
    });
    EXPECT_TRUE(came);
    // Were the lambda to stop early, both strings could be empty and compare equal; this rules
    // that out.
    EXPECT_FALSE(wanted.isEmpty());
    EXPECT_EQ(found, wanted);
    EXPECT_TRUE(gridFocused);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();
}

TEST_P(Operators, AnAdministratorNeedsNoGrant)
{
    logInAdministrator();
    coretest::BoxesAnsweredByEnter boxes;
    const bool came = inRightsEditorOf(QStringLiteral("900"), [&](admin::TfrmUserRightEdit &editor) {
        QTreeWidgetItem *root = editor.suiTreeGroup->topLevelItem(0);
        // The group is taken from the tree itself instead of being named, so there has to be at
        // least one.
        ASSERT_GT(root->childCount(), 0);
        groupByKeys(editor, root->child(0)->text(0));
        // Without this the loop below could pass over no rows at all.
        EXPECT_GT(editor.dtsGroupRight.rowCount(), 0);
        for (int r = 0; r < editor.dtsGroupRight.rowCount(); ++r)
            EXPECT_EQ(editor.dtsGroupRight.value(r, QStringLiteral("SelectStr")).toString(), QStringLiteral("Y"));
        coretest::pressByKeys(editor.spbtView);
        // The button is answered with a message and the flag stays at 1, so the editor is still
        // viewing and the save button remains hidden.
        EXPECT_EQ(editor.intViewFlag, 1);
        EXPECT_FALSE(editor.spbtSave->isVisible());
        coretest::pressByKeys(editor.spbtQuit);
    });
    EXPECT_TRUE(came);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("系统管理员拥有全部权限，不需要授权")});
}

TEST_P(Operators, EveryOperatorChangesHisOwnPassword)
{
    // The starting password the cases share. The first two must leave it in force, or the third,
    // which gives it as the old one, would fail.
    core::SetOperatorPassword(QStringLiteral("01"), QStringLiteral("old"));
    struct Case {
        const char *oldPw, *newPw, *confirm, *message;
        bool changed;
    };
    const Case cases[] = {
        {"wrong", "n1", "n1", "旧密码输入有误！", false},
        {"old", "n1", "n2", "确认密码和新密码不一致！", false},
        {"old", "n'1", "n'1", "修改成功！", true},
    };
    for (const Case &c : cases) {
        messages.clear();
        runModal(QStringLiteral("NXTChangePSW"), [&](QWidget *form) {
            form->findChild<QLineEdit *>(QStringLiteral("edtOld"))->setText(QString::fromUtf8(c.oldPw));
            form->findChild<QLineEdit *>(QStringLiteral("edtNew"))->setText(QString::fromUtf8(c.newPw));
            form->findChild<QLineEdit *>(QStringLiteral("edtConfirm"))->setText(QString::fromUtf8(c.confirm));
            form->findChild<QPushButton *>(QStringLiteral("suibtSAve"))->click();
            pumpEvents();
        });
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.message)});
        // After each case the last case's new password is tried: it must be refused twice and
        // accepted only once the third case has changed it.
        EXPECT_EQ(core::CheckOperatorPassword(QStringLiteral("01"), QStringLiteral("n'1")), c.changed);
    }
    // Operator 01 has the code op1; the dialog, like the editor, stores a hash and not the typed
    // text.
    EXPECT_TRUE(core::IsHashedOperatorPassword(storedPassword(QStringLiteral("op1"))));
}

TAVRO_INSTANTIATE_ENGINES(Operators);

} // namespace
