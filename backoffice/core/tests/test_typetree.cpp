/*
 * Drives the type tree dialog TfrmTypeBase and its node editor TfrmTypeEdit over a small table,
 * from loading and editing to picking and exporting. openTree names the table and columns and
 * shows the dialog; a test then selects a node and calls the command under test. For commands that
 * open the editor, typeNode installs a modal runner first, which types and saves in place of a
 * user. Results are compared in the tree items' NodeData and in the stored row. The name of the
 * dialog's owner decides whether it manages the types or picks one for another form.
 */
#include "baseinfofixture.h"

#include "tavro/core/typetree.h"
#include "tavro/widgets/gridexport.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>

using namespace tavro;
using namespace tavro::core;
using coretest::pumpEvents;

namespace {

class TypeTreeTest : public coretest::BaseInfoFixture {
protected:
    void SetUp() override
    {
        BaseInfoFixture::SetUp();
        // The base may have skipped the test, and control still returns here; the table must not
        // be created then.
        if (IsSkipped())
            return;
        // AutoCode holds a node's path: the AutoCode of its parent followed by its own TypeNo.
        db().exec(QStringLiteral("CREATE TABLE TTypeTest (TypeNo VARCHAR(20) NOT NULL PRIMARY KEY, ParentNo VARCHAR(20), "
                                 "TypeCode VARCHAR(10), TypeName VARCHAR(50), AutoCode VARCHAR(200))"));
    }

    void addType(const char *no, const char *parent, const char *code, const char *name, const char *autoCode)
    {
        // Writes straight to the table, so a tree that is already open does not show the row.
        // Tests use this to play another workstation.
        db().exec(QStringLiteral("INSERT INTO TTypeTest (TypeNo, ParentNo, TypeCode, TypeName, AutoCode) VALUES (?,?,?,?,?)"),
                  Params{QString::fromUtf8(no), QString::fromUtf8(parent), QString::fromUtf8(code), QString::fromUtf8(name),
                         QString::fromUtf8(autoCode)});
    }
    // A parent, its child and a second top-level node.
    void addSampleTree()
    {
        addType("11110001", "0", "001", "服装", "11110001");
        // The path is 11110001 followed by 11110002. The spaces around the name are deliberate:
        // the tree keeps them, and the picker returns the name without them.
        addType("11110002", "11110001", "002", " 上衣 ", "1111000111110002");
        addType("11110003", "0", "003", "鞋", "11110003");
    }

    // The tree dialog opened by a form of the given name (the main window is "frmMain").
    TfrmTypeBase *openTree(const QString &ownerName, const QString &module = QStringLiteral("frmGoodsType"))
    {
        auto *owner = new QWidget;
        owner->setObjectName(ownerName);
        // The tree is a child of its owner, and the owner lives in m_owners until TearDown.
        // Returned pointers therefore stay valid for the whole test.
        m_owners.emplace_back(owner);
        auto *tree = new TfrmTypeBase(owner);
        // The object name also selects the way of loading: frmExpenseType goes from parent to
        // child, frmGoodsType by path codes.
        tree->setObjectName(module);
        // The table and column names have to be set before show(), because the nodes are read from
        // them by the time openTree returns.
        tree->strTableName = QStringLiteral("TTypeTest");
        tree->strParaID = QStringLiteral("ParentNo");
        tree->strSelfID = QStringLiteral("TypeNo");
        tree->strName = QStringLiteral("TypeName");
        tree->frmTypeEdit = new TfrmTypeEdit(tree);
        tree->frmTypeEdit->strFieldCode = QStringLiteral("TypeCode");
        tree->frmTypeEdit->strFieldName = QStringLiteral("TypeName");
        tree->show();
        pumpEvents();
        return tree;
    }

    void TearDown() override
    {
        // Deleting the owners deletes the dialogs too, and this has to happen before the base
        // fixture takes down what it set up.
        m_owners.clear();
        BaseInfoFixture::TearDown();
    }

    static QTreeWidgetItem *nodeNamed(TfrmTypeBase *tree, const QString &name)
    {
        // Searches all levels for the exact name, spaces included. The result is null if there is
        // no such node, which tests use to prove that one is gone.
        const QList<QTreeWidgetItem *> found = tree->suitreeBase->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static void select(TfrmTypeBase *tree, QTreeWidgetItem *node) { tree->suitreeBase->setCurrentItem(node); }

    // Runs the node editor with the code and name typed; then runs after (the editor still open).
    static core::ScopedModalRunner typeNode(const QString &code, const QString &name, std::function<void(TfrmTypeEdit *)> after = {})
    {
        // The caller must keep the returned runner in a variable until the command has run. Code,
        // name and the after callback are captured by value, because the editor opens only after
        // typeNode has returned.
        return runModal([=](QWidget *w) {
            auto *editor = static_cast<TfrmTypeEdit *>(w);
            editor->suidbCode->setText(code);
            editor->suidnName->setText(name);
            // A refused save leaves the editor open, so the after callback can look at the
            // message, correct the input and save again.
            editor->suibtSaveClick();
            if (after)
                after(editor);
        });
    }

    QString column(const QString &key, const char *field)
    {
        // The column name is put into the statement because only values can be bound. A missing
        // row gives an empty text, just as a null does.
        return db().scalar(QStringLiteral("SELECT %1 FROM TTypeTest WHERE TypeNo=?").arg(QString::fromLatin1(field)), Params{key}).toString();
    }

private:
    std::vector<std::unique_ptr<QWidget>> m_owners;
};

TEST_P(TypeTreeTest, NewNodesGetKeysCodesAndPathCodesAndKeepTheKeyTheyWereStoredWith)
{
    TfrmTypeBase *tree = openTree(QStringLiteral("frmMain"));
    select(tree, tree->RootNode());
    {
        // The empty code asks for a generated one, which is 001 in an empty table.
        auto modal = typeNode(QString(), QStringLiteral("服装"));
        tree->bAddExecute();
    }
    QTreeWidgetItem *top = nodeNamed(tree, QStringLiteral("服装"));
    ASSERT_TRUE(top);
    EXPECT_EQ(NodeData(top).SonID, QStringLiteral("11110001"));
    EXPECT_EQ(NodeData(top).ParentID, QStringLiteral("0"));
    EXPECT_EQ(NodeData(top).AutoValue, QStringLiteral("11110001"));
    EXPECT_EQ(column(QStringLiteral("11110001"), "TypeCode"), QStringLiteral("001"));
    EXPECT_EQ(column(QStringLiteral("11110001"), "ParentNo"), QStringLiteral("0"));
    EXPECT_EQ(column(QStringLiteral("11110001"), "AutoCode"), QStringLiteral("11110001"));

    // Another workstation adds a node right after ours is stored: ours keeps its own key.
    select(tree, top);
    {
        // The callback runs once our row is stored as 11110002 and adds the higher key 11110003.
        // If the dialog looked up the highest key after saving, it would take the foreign one for
        // its own.
        auto modal = typeNode(QString(), QStringLiteral("上衣"), [&](TfrmTypeEdit *) {
            db().exec(QStringLiteral("INSERT INTO TTypeTest (TypeNo, ParentNo, TypeCode, TypeName, AutoCode) "
                                     "VALUES ('11110003', '0', '009', '别处', '11110003')"));
        });
        tree->bAddExecute();
    }
    QTreeWidgetItem *child = nodeNamed(tree, QStringLiteral("上衣"));
    ASSERT_TRUE(child);
    EXPECT_EQ(child->parent(), top);
    EXPECT_EQ(NodeData(child).SonID, QStringLiteral("11110002"));
    EXPECT_EQ(NodeData(child).ParentID, QStringLiteral("11110001"));
    // The path code is the parent's 11110001 followed by the node's own 11110002.
    EXPECT_EQ(NodeData(child).AutoValue, QStringLiteral("1111000111110002"));
    EXPECT_EQ(column(QStringLiteral("11110002"), "AutoCode"), QStringLiteral("1111000111110002"));
    // The node is the first child of its parent and still gets 002, so the numbering does not
    // start again under each parent.
    EXPECT_EQ(column(QStringLiteral("11110002"), "TypeCode"), QStringLiteral("002"));
    EXPECT_EQ(tree->strPAutoVaue, QStringLiteral("11110001"));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(TypeTreeTest, KeysOfAFlagWithALeadingZeroStayText)
{
    // The new key starts with this code. Passed through a number, 01110001 would become 1110001
    // and no longer match its row.
    Login().OrganCode = QStringLiteral("0111");
    TfrmTypeBase *tree = openTree(QStringLiteral("frmGoodsInfo"));
    select(tree, tree->RootNode());
    auto modal = typeNode(QStringLiteral("A"), QStringLiteral("零"));
    tree->bAddExecute();
    QTreeWidgetItem *node = nodeNamed(tree, QStringLiteral("零"));
    ASSERT_TRUE(node);
    select(tree, node);
    tree->PickTypeNode();
    EXPECT_EQ(tree->strReturnTypeNo, QStringLiteral("01110001"));
}

TEST_P(TypeTreeTest, CodesAreUniqueOnAddAndEditAndQuotesAreText)
{
    addSampleTree();
    TfrmTypeBase *tree = openTree(QStringLiteral("frmMain"));
    select(tree, tree->RootNode());
    {
        // The first save is refused because 001 belongs to 服装. The callback then corrects the code
        // in the same editor run, so a single bAddExecute covers both the refusal and the success.
        auto modal = typeNode(QStringLiteral("001"), QStringLiteral("重复"), [&](TfrmTypeEdit *editor) {
            EXPECT_TRUE(editor->isVisible());
            EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("已存在该编号！")});
            messages.clear();
            // The apostrophe would end a text literal if the code were pasted into a statement, so
            // it must arrive in the table unchanged.
            editor->suidbCode->setText(QStringLiteral("0'1"));
            editor->suibtSaveClick();
            EXPECT_FALSE(editor->isVisible());
        });
        tree->bAddExecute();
    }
    EXPECT_EQ(column(QStringLiteral("11110004"), "TypeCode"), QStringLiteral("0'1"));
    EXPECT_TRUE(messages.shown.isEmpty());

    // An edited node may not take another node's code; its own code it may keep.
    select(tree, nodeNamed(tree, QStringLiteral("鞋")));
    {
        // 0'1 now belongs to the node added above, so the edit of 鞋 is refused and the row keeps
        // 003.
        auto modal = typeNode(QStringLiteral("0'1"), QStringLiteral("鞋"));
        tree->bEditExecute();
    }
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("已存在该编号！")});
    EXPECT_EQ(column(QStringLiteral("11110003"), "TypeCode"), QStringLiteral("003"));
    messages.clear();
    {
        // The check for duplicates has to leave out the edited row itself, or a node could not be
        // renamed without a new code.
        auto modal = typeNode(QStringLiteral("003"), QStringLiteral("鞋类"));
        tree->bEditExecute();
    }
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(column(QStringLiteral("11110003"), "TypeName"), QStringLiteral("鞋类"));
    QTreeWidgetItem *renamed = nodeNamed(tree, QStringLiteral("鞋类"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(NodeData(renamed).Soncaption, QStringLiteral("鞋类"));
    // Renaming must not touch the path code, which is built from keys and not from names.
    EXPECT_EQ(column(QStringLiteral("11110003"), "AutoCode"), QStringLiteral("11110003"));
}

TEST_P(TypeTreeTest, EmptyCodesTakeTheNextThreeDigitsAndNamesAreRequired)
{
    addSampleTree();
    TfrmTypeBase *tree = openTree(QStringLiteral("frmMain"));
    select(tree, tree->RootNode());
    {
        // Both fields are empty, but only the name is complained about, and no row is written.
        auto modal = typeNode(QString(), QString());
        tree->bAddExecute();
    }
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("名称不能为空！")});
    EXPECT_EQ(count(db(), QStringLiteral("TTypeTest")), 3);
    messages.clear();
    {
        auto modal = typeNode(QString(), QStringLiteral("帽"));
        tree->bAddExecute();
    }
    // The highest code so far is 003, so the next is 004, padded to three digits.
    EXPECT_EQ(column(QStringLiteral("11110004"), "TypeCode"), QStringLiteral("004"));
}

TEST_P(TypeTreeTest, OnlyLeavesAreDeleted)
{
    addSampleTree();
    TfrmTypeBase *tree = openTree(QStringLiteral("frmMain"));
    const QString hasChildren = QStringLiteral("该结点包含下级子结点,不能删除！ ");

    select(tree, nodeNamed(tree, QStringLiteral("服装")));
    tree->bDeleteOrderExecute();
    EXPECT_EQ(messages.texts(), QStringList{hasChildren});

    // A child another workstation added meanwhile counts too.
    messages.clear();
    // Added after the tree was loaded, so the node 鞋 has no child on screen. The refusal can only
    // come from asking the table.
    addType("11110009", "11110003", "009", "靴", "1111000311110009");
    select(tree, nodeNamed(tree, QStringLiteral("鞋")));
    tree->bDeleteOrderExecute();
    EXPECT_EQ(messages.texts(), QStringList{hasChildren});

    messages.clear();
    select(tree, nodeNamed(tree, QStringLiteral(" 上衣 ")));
    tree->bDeleteOrderExecute();
    // A leaf raises just the question, and the deletion then goes through in the tree and in the
    // table.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("确实要删除该节点吗？")});
    EXPECT_FALSE(nodeNamed(tree, QStringLiteral(" 上衣 ")));
    EXPECT_TRUE(column(QStringLiteral("11110002"), "TypeName").isEmpty());

    // The root is never deleted.
    messages.clear();
    select(tree, tree->RootNode());
    tree->bDeleteOrderExecute();
    // The root is passed over silently, without even a question.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(TypeTreeTest, ALeafTheDatabaseKeepsStaysInTheTree)
{
    addSampleTree();
    // Makes the database refuse deletions from the table, so the question is still asked and the
    // failure comes after it. The node must stay, because its row does.
    refuseDeletes(QStringLiteral("TTypeTest"));
    TfrmTypeBase *tree = openTree(QStringLiteral("frmMain"));
    select(tree, nodeNamed(tree, QStringLiteral("鞋")));
    tree->bDeleteOrderExecute();
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("确实要删除该节点吗？"), QStringLiteral("该结点已产生业务关系,不能删除！ ")}));
    EXPECT_TRUE(nodeNamed(tree, QStringLiteral("鞋")));
}

TEST_P(TypeTreeTest, PickerReturnsTheNodeAndTheManagerDoesNot)
{
    addSampleTree();
    TfrmTypeBase *picker = openTree(QStringLiteral("frmGoodsInfo"));
    EXPECT_TRUE(picker->strReturnTypeNo.isEmpty());
    EXPECT_TRUE(picker->IsPicker());

    // The root, or no node at all, picks nothing.
    picker->suitreeBase->setCurrentItem(nullptr);
    // Neither a missing node nor the root may fill the return fields or close the picker.
    picker->suitreeBaseDblClick();
    select(picker, picker->RootNode());
    picker->suitreeBaseDblClick();
    EXPECT_TRUE(picker->strReturnTypeNo.isEmpty());
    EXPECT_TRUE(picker->isVisible());

    select(picker, nodeNamed(picker, QStringLiteral(" 上衣 ")));
    // Picking fills in key, path code and trimmed name and closes the dialog. In the manager
    // further down a double click does none of this.
    picker->suitreeBaseDblClick();
    EXPECT_EQ(picker->strReturnTypeNo, QStringLiteral("11110002"));
    EXPECT_EQ(picker->strReturnAutoCode, QStringLiteral("1111000111110002"));
    EXPECT_EQ(picker->strReturnTypeName, QStringLiteral("上衣"));
    EXPECT_FALSE(picker->isVisible());

    TfrmTypeBase *manager = openTree(QStringLiteral("frmMain"));
    EXPECT_FALSE(manager->IsPicker());
    select(manager, nodeNamed(manager, QStringLiteral("鞋")));
    manager->suitreeBaseDblClick();
    EXPECT_TRUE(manager->strReturnTypeNo.isEmpty());
    EXPECT_TRUE(manager->isVisible());

    // A node added in the picker and picked at once returns its whole path.
    TfrmTypeBase *again = openTree(QStringLiteral("frmGoodsInfo"));
    select(again, nodeNamed(again, QStringLiteral(" 上衣 ")));
    {
        auto modal = typeNode(QStringLiteral("T1"), QStringLiteral("T恤"));
        again->bAddExecute();
    }
    // No node is selected between adding and picking, so the new node must have become the current
    // one. Its path joins three keys: 11110001, 11110002 and 11110004.
    again->suitreeBaseDblClick();
    EXPECT_EQ(again->strReturnAutoCode, QStringLiteral("111100011111000211110004"));
}

TEST_P(TypeTreeTest, LoadingLeavesBrokenRowsOut)
{
    addSampleTree();
    // Without its own last eight characters the path is 11110004, and no row has that key.
    addType("11110005", "11110004", "005", "无父", "1111000411110005");   // its parent path has no node
    addType("11110006", "11110006", "006", "自环", "1111009911110006");   // its own parent
    TfrmTypeBase *byPath = openTree(QStringLiteral("frmMain"));
    // Only 服装 and 鞋 sit directly below the root; 上衣 hangs under 服装.
    EXPECT_EQ(byPath->RootNode()->childCount(), 2);
    EXPECT_TRUE(nodeNamed(byPath, QStringLiteral(" 上衣 ")));
    EXPECT_FALSE(nodeNamed(byPath, QStringLiteral("无父")));
    EXPECT_FALSE(nodeNamed(byPath, QStringLiteral("自环")));

    // Level by level from "0" (the expense types): the same nodes, the self-parented row ignored.
    TfrmTypeBase *byParent = openTree(QStringLiteral("frmMain"), QStringLiteral("frmExpenseType"));
    // Loading by parent starts from "0" and never reaches 11110004 or 11110006 as a parent, so
    // both broken rows drop out here as well.
    EXPECT_EQ(byParent->RootNode()->childCount(), 2);
    QTreeWidgetItem *child = nodeNamed(byParent, QStringLiteral(" 上衣 "));
    ASSERT_TRUE(child);
    EXPECT_EQ(NodeData(child->parent()).SonID, QStringLiteral("11110001"));
    EXPECT_FALSE(nodeNamed(byParent, QStringLiteral("自环")));
    // Starts the load at the self-parented row itself, the one case in which it is found as its
    // own child. Without a guard the descent would go on forever.
    QTreeWidget loose;
    LoadTypeTreeChildren(&loose, TypeTreeRoot(&loose), {QStringLiteral("TTypeTest"), QStringLiteral("TypeNo"), QStringLiteral("TypeName")},
                         QStringLiteral("11110006"));
    EXPECT_EQ(TypeTreeRoot(&loose)->childCount(), 0);   // not itself again, and the load ends
}

TEST_P(TypeTreeTest, ExportWritesTheTable)
{
    addSampleTree();
    TfrmTypeBase *tree = openTree(QStringLiteral("frmMain"));
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/types.xls");
    // Answers the save dialog with a path in the scratch folder, so the export runs without a
    // user. The test then checks only that the file is not empty.
    ScopedSaveFileDialog dialog([&](QWidget *, const QString &title, const QString &) {
        EXPECT_EQ(title, QStringLiteral("导出文件"));
        return file;
    });
    tree->bExportExecute();
    EXPECT_GT(QFileInfo(file).size(), 0);
}

TAVRO_INSTANTIATE_ENGINES(TypeTreeTest);

} // namespace
