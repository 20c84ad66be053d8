/*
 * Loads category trees from a table, and offers a dialog that shows such a tree, changes it or
 * lets the user pick a node, with another that edits one node. A tree item keeps its row as
 * TNodeData, while the root item carries none, which is how the code tells the two apart. For an
 * add or edit, TfrmTypeBase fills the fields of frmTypeEdit, shows it, and reads back its name,
 * key and path; an empty strName means nothing was saved. AutoCode holds the path of keys from the
 * top, so a node's path starts with its parent's.
 */
#include "tavro/core/typetree.h"

#include "tavro/core/billno.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/recovery.h"
#include "tavro/database/inuse.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/formparts.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavro::core {

namespace {

constexpr int kNodeDataRole = Qt::UserRole + 1;

QString selectAllFrom(const QString &table)
{
    return QStringLiteral("SELECT * FROM ") + sql::requireIdentifier(table);
}

TNodeData nodeFromRow(const Dataset &rows, const TypeTreeTable &t)
{
    return TNodeData{rows.text(t.parentField), rows.text(t.keyField), rows.text(t.nameField),
                     rows.text(QStringLiteral("AutoCode"))};
}

QToolButton *textButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = formbuild::named<QToolButton>(parent, name);
    button->setText(caption);
    return button;
}

// The plain message dialog of the node editor's checks.
void showPlainMessage(const QString &text)
{
    ShowMessageBox(text, QString(), QMessageBox::NoIcon);
}

} // namespace

// ---- nodes

bool HasNodeData(const QTreeWidgetItem *item)
{
    // False for a null item and for the root, to which TypeTreeRoot attaches no data; selectedNode
    // relies on this to keep the root from being edited, deleted or picked.
    return item && item->data(0, kNodeDataRole).canConvert<TNodeData>();
}

TNodeData NodeData(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kNodeDataRole).value<TNodeData>() : TNodeData{};
}

void SetNodeData(QTreeWidgetItem *item, const TNodeData &data)
{
    // Data and visible caption are set together, so the text shown cannot drift from the
    // Soncaption a pick returns.
    item->setData(0, kNodeDataRole, QVariant::fromValue(data));
    item->setText(0, data.Soncaption);
}

QTreeWidgetItem *AddTypeNode(QTreeWidgetItem *parent, const TNodeData &data)
{
    auto *item = new QTreeWidgetItem(parent);
    SetNodeData(item, data);
    return item;
}

// Creates the root on first use and afterwards returns the same item, so it can be called wherever
// the root is needed. LoadTypeTreeAll clears the root's children, not the root itself.
QTreeWidgetItem *TypeTreeRoot(QTreeWidget *tree)
{
    if (tree->topLevelItemCount() == 0)
        tree->addTopLevelItem(new QTreeWidgetItem(tree));
    return tree->topLevelItem(0);
}

// ---- loading

void LoadTypeTreeAll(QTreeWidget *tree, const TypeTreeTable &t)
{
    QTreeWidgetItem *root = TypeTreeRoot(tree);
    // Sorting by AutoCode brings a parent before its children, because its path is a prefix of
    // theirs; the single pass below relies on that. The query also runs before the old nodes are
    // removed, so a failure there leaves the tree as it was.
    Dataset rows = sharedConnection().query(selectAllFrom(t.table) + QStringLiteral(" ORDER BY AutoCode"));
    tree->setUpdatesEnabled(false);
    qDeleteAll(root->takeChildren());
    // Nodes by AutoCode; the root stands for the empty path.
    QHash<QString, QTreeWidgetItem *> byPath{{QString(), root}};
    for (rows.first(); !rows.eof(); rows.next()) {
        const TNodeData data = nodeFromRow(rows, t);
        // A path must end in the row's own key, as the parent's path is found by cutting that key
        // off: 00010002 with key 0002 belongs under 0001, and 0001 with key 0001 leaves the empty
        // path, the root. Other rows are left out.
        if (data.AutoValue.isEmpty() || data.SonID.isEmpty() || !data.AutoValue.endsWith(data.SonID))
            continue;
        QTreeWidgetItem *parent = byPath.value(data.AutoValue.chopped(data.SonID.size()));
        // Without a parent in the tree the row is skipped, and so are the rows below it, since its
        // path is not entered.
        if (!parent)
            continue;
        byPath.insert(data.AutoValue, AddTypeNode(parent, data));
    }
    tree->setUpdatesEnabled(true);
    tree->expandAll();
}

namespace {

// Follows the parent column downwards with one query for each node, so nesting does not depend on
// AutoCode. The set seen holds the keys placed during the whole load: a key met again, as when two
// rows name each other as parent, is skipped and the recursion ends.
void loadChildren(QTreeWidgetItem *node, const TypeTreeTable &t, const QString &parentKey, QSet<QString> &seen)
{
    Dataset rows = sharedConnection().query(selectAllFrom(t.table) + QStringLiteral(" WHERE ") + sql::requireIdentifier(t.parentField)
                                      + QStringLiteral("=? ORDER BY ") + sql::requireIdentifier(t.keyField),
                                  Params{parentKey});
    for (rows.first(); !rows.eof(); rows.next()) {
        const TNodeData data = nodeFromRow(rows, t);
        if (seen.contains(data.SonID))
            continue;
        seen.insert(data.SonID);
        loadChildren(AddTypeNode(node, data), t, data.SonID, seen);
    }
}

} // namespace

void LoadTypeTreeChildren(QTreeWidget *tree, QTreeWidgetItem *node, const TypeTreeTable &t, const QString &parentKey)
{
    // The start key counts as seen, so a row with that very key is not hung below itself. Children
    // already under node are kept, unlike in LoadTypeTreeAll, so node should be empty when this is
    // called.
    QSet<QString> seen{parentKey};
    loadChildren(node, t, parentKey, seen);
    tree->expandAll();
}

QString GetNodeAutoCode(const QString &table, const QString &keyField, const QString &key)
{
    return LookupField(table, keyField, QStringLiteral("AutoCode"), key);
}

// ---- node editor

TfrmTypeEdit::TfrmTypeEdit(const FormCreateArgs &args) : TfrmRootDialog(args)
{
    setUp();
}

void TfrmTypeEdit::setUp()
{
    auto *grid = new QGridLayout(this);
    m_codeLabel = new QLabel(QStringLiteral("类别编号"), this);
    grid->addWidget(m_codeLabel, 0, 0);
    suidbCode = formbuild::named<QLineEdit>(this, "suidbCode");
    grid->addWidget(suidbCode, 0, 1);
    m_nameLabel = new QLabel(QStringLiteral("类别名称"), this);
    grid->addWidget(m_nameLabel, 1, 0);
    suidnName = formbuild::named<QLineEdit>(this, "suidnName");
    grid->addWidget(suidnName, 1, 1);
    auto *buttons = new QHBoxLayout;
    suibtSave = textButton(this, "suibtSave", QStringLiteral("保存"));
    suibtQuit = textButton(this, "suibtQuit", QStringLiteral("退出"));
    buttons->addStretch();
    buttons->addWidget(suibtSave);
    buttons->addWidget(suibtQuit);
    grid->addLayout(buttons, 3, 0, 1, 2);   // row 2: the note, where there is one
    connect(suibtSave, &QToolButton::clicked, this, [this] { suibtSaveClick(); });
    connect(suibtQuit, &QToolButton::clicked, this, [this] { suibtQuitClick(); });
    m_binder = new DataBinder(this);
    m_binder->setDataset(&dtsDialog);
}

void TfrmTypeEdit::SetInputLabels(const QString &code, const QString &name)
{
    m_codeLabel->setText(code);
    m_nameLabel->setText(name);
}

// Optional third input, added once at most. It must come before the first FormShow, which binds
// the controls only while the binder has none.
void TfrmTypeEdit::AddMemoInput(const QString &label, const QString &field)
{
    if (suidbMemo)
        return;
    auto *grid = static_cast<QGridLayout *>(layout());
    grid->addWidget(new QLabel(label, this), 2, 0);
    suidbMemo = formbuild::named<QLineEdit>(this, "suidbMemo");
    grid->addWidget(suidbMemo, 2, 1);
    m_memoField = field;
}

void TfrmTypeEdit::FormShow()
{
    TfrmRootDialog::FormShow();
    strName.clear();
    strKeyValue.clear();
    strAutoValue.clear();
    if (OpNoViewRight)
        return;
    RunGuarded([this] {
        // The binder follows the reopened rows; fields are bound once their names are known.
        dtsDialog = sharedConnection().query(strSql.isEmpty() ? selectAllFrom(strTableName) : strSql);
        // strFieldCode and strFieldName have to be set before the first show, as the binding is
        // made once; later shows only refresh it.
        if (m_binder->controls().isEmpty()) {
            m_binder->bind(suidbCode, strFieldCode);
            m_binder->bind(suidnName, strFieldName);
            if (suidbMemo)
                m_binder->bind(suidbMemo, m_memoField);
        }
        m_binder->refresh();
    });
    suidbCode->setFocus();
}

void TfrmTypeEdit::FormClose()
{
    TfrmRootDialog::FormClose();
    // First the edit in progress is dropped, then changes that were posted but not applied, such
    // as those left by a failed save.
    if (dtsDialog.state() != Dataset::State::Browse)
        dtsDialog.cancel();
    dtsDialog.cancelChanges();
}

void TfrmTypeEdit::suibtQuitClick()
{
    CloseForm(this);
}

void TfrmTypeEdit::suibtSaveClick()
{
    // A blank code is filled in for the user. If that fails the box stays blank and the check
    // below reports it.
    if (suidbCode->text().trimmed().isEmpty())
        RunGuarded([this] { suidbCode->setText(NextNumericCode(strTableName, strFieldCode, 3)); });
    const QString code = suidbCode->text().trimmed();
    if (code.isEmpty()) {
        showPlainMessage(QStringLiteral("编号不能为空！"));
        suidbCode->setFocus();
        return;
    }
    if (suidnName->text().trimmed().isEmpty()) {
        showPlainMessage(QStringLiteral("名称不能为空！"));
        suidnName->setFocus();
        return;
    }
    bool saved = false;
    RunGuarded([&] { saved = saveRow(code); });
    if (!saved) {
        // saveRow may have posted the row before failing, which puts the dataset back in Browse;
        // edit() reopens it so the user can correct the input and save again.
        if (dtsDialog.state() == Dataset::State::Browse && !dtsDialog.isEmpty())
            dtsDialog.edit();
        return;
    }
    strName = suidnName->text().trimmed();
    CloseForm(this);
}

// Writes the row in one transaction. A new node's code is checked, and its key drawn, inside it,
// so the key the row is stored with is the one handed back. An edited node may not take another
// node's code either.
bool TfrmTypeEdit::saveRow(const QString &code)
{
    Connection &conn = sharedConnection();
    if (dtsDialog.isEmpty())
        dtsDialog.append();
    else if (dtsDialog.state() == Dataset::State::Browse)
        dtsDialog.edit();
    // The row status matters on a second try: after a failed save the new row may have been posted
    // and reopened, so its state is no longer Insert although it is not in the table yet.
    const bool isNew = dtsDialog.state() == Dataset::State::Insert || dtsDialog.rowStatus(dtsDialog.recNo()) == Dataset::RowStatus::Inserted;
    Transaction t(conn);
    QString key = dtsDialog.text(KeyNo);
    // The edited row's own key is left out of the count, or saving it with its code unchanged
    // would be refused.
    const bool taken = isNew ? RecordExists(strTableName, strFieldCode, code)
                             : conn.scalar(QStringLiteral("SELECT count(*) FROM ") + sql::requireIdentifier(strTableName)
                                               + QStringLiteral(" WHERE ") + sql::requireIdentifier(strFieldCode)
                                               + QStringLiteral("=? AND ") + sql::requireIdentifier(KeyNo) + QStringLiteral("<>?"),
                                           Params{code, key})
                                       .toInt()
                                   > 0;
    if (taken) {
        showPlainMessage(QStringLiteral("已存在该编号！"));
        return false;
    }
    if (isNew) {
        key = NextCodeInTable(strTableName, KeyNo, 4);
        // Parent, key and path are written for new rows only, so an edit does not move a node.
        // With parent path 0001 and new key 0007 the path is 00010007, the form LoadTypeTreeAll
        // takes apart; a node at the top gets parent 0 and its own key as path.
        dtsDialog.setValue(strFieldPID, intPIDValue.isEmpty() ? QStringLiteral("0") : intPIDValue);
        dtsDialog.setValue(KeyNo, key);
        dtsDialog.setValue(QStringLiteral("AutoCode"), strPAutoValue + key);
    }
    dtsDialog.post();
    dtsDialog.applyChanges(conn, strTableName, {KeyNo});
    t.commit();
    // Set after the commit, so a failed save hands back no key or path.
    strKeyValue = key;
    strAutoValue = dtsDialog.text(QStringLiteral("AutoCode"));
    return true;
}

// ---- tree

TfrmTypeBase::TfrmTypeBase(const FormCreateArgs &args) : TfrmRootDialog(args), m_owner(args.owner ? args.owner : args.parent)
{
    setUp();
}

void TfrmTypeBase::setUp()
{
    auto *layout = new QVBoxLayout(this);
    suitreeBase = new QTreeWidget(this);
    suitreeBase->setObjectName(QStringLiteral("suitreeBase"));
    suitreeBase->setHeaderHidden(true);
    suitreeBase->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TypeTreeRoot(suitreeBase);
    layout->addWidget(suitreeBase);
    auto *buttons = new QHBoxLayout;
    suibtAdd = ActionButton(this, "suibtAdd", bAdd, QStringLiteral("新 增"));
    suibtEdit = ActionButton(this, "suibtEdit", bEdit, QStringLiteral("修  改"));
    suibtDelete = ActionButton(this, "suibtDelete", bDeleteOrder, QStringLiteral("删   除"));
    suiButton1 = ActionButton(this, "suiButton1", bExport, QStringLiteral("导   出"));
    suibtQuit = ActionButton(this, "suibtQuit", bQuit, QStringLiteral("退   出"));
    for (QToolButton *b : {suibtAdd, suibtEdit, suibtDelete, suiButton1, suibtQuit})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    OnAction(bAdd, this, [this] { bAddExecute(); });
    OnAction(bEdit, this, [this] { bEditExecute(); });
    OnAction(bDeleteOrder, this, [this] { bDeleteOrderExecute(); });
    OnAction(bExport, this, [this] { bExportExecute(); });
    OnAction(bQuit, this, [this] { bQuitExecute(); });
    connect(suitreeBase, &QTreeWidget::itemDoubleClicked, this, [this] { suitreeBaseDblClick(); });
}

QTreeWidgetItem *TfrmTypeBase::RootNode() const
{
    return TypeTreeRoot(suitreeBase);
}

// A tree opened by some other form serves that form as a pick list; with frmMain as owner, or
// none, double-clicking a node picks nothing.
bool TfrmTypeBase::IsPicker() const
{
    return m_owner && m_owner->objectName() != QLatin1String("frmMain");
}

TypeTreeTable TfrmTypeBase::typeTable() const
{
    return TypeTreeTable{strTableName, strSelfID, strName, strParaID};
}

QTreeWidgetItem *TfrmTypeBase::selectedNode() const
{
    QTreeWidgetItem *item = suitreeBase->currentItem();
    return HasNodeData(item) ? item : nullptr;
}

void TfrmTypeBase::FormCreate()
{
    TfrmRootDialog::FormCreate();
    RunGuarded([this] {
        // This one module is nested by its parent column from key 0 down, the others by AutoCode.
        if (strModuleNo == QLatin1String("frmExpenseType"))
            LoadTypeBaseChildren(RootNode(), QStringLiteral("0"));
        else
            LoadTypeBaseAll();
    });
    // Stays empty unless PickTypeNode fills it, so the opener can tell whether a node was picked.
    strReturnTypeNo.clear();
}

void TfrmTypeBase::FormShow()
{
    TfrmRootDialog::FormShow();
    suitreeBase->setFocus();
}

void TfrmTypeBase::LoadTypeBaseChildren(QTreeWidgetItem *node, const QString &parentKey)
{
    LoadTypeTreeChildren(suitreeBase, node, typeTable(), parentKey);
}

void TfrmTypeBase::LoadTypeBaseAll()
{
    LoadTypeTreeAll(suitreeBase, typeTable());
}

void TfrmTypeBase::bAddExecute()
{
    if (Login().OrganCode.isEmpty()) {
        ShowHintBox(QStringLiteral("请在本单位信息中设置机构标志"));
        return;
    }
    QTreeWidgetItem *node = suitreeBase->currentItem();
    if (!node || !frmTypeEdit)
        return;
    const bool atRoot = !HasNodeData(node);
    const TNodeData parent = NodeData(node);
    frmTypeEdit->intPIDValue = atRoot ? QStringLiteral("0") : parent.SonID;
    // Read from the table and not from the node, in case the stored path has changed since the
    // tree was loaded.
    frmTypeEdit->strPAutoValue = atRoot ? QString() : GetNodeAutoCode(strTableName, strSelfID, parent.SonID);
    // The condition matches no row, which makes saveRow append one.
    if (!runNodeEditor(selectAllFrom(strTableName) + QStringLiteral(" WHERE 1=2")))
        return;
    strPAutoVaue = frmTypeEdit->strPAutoValue;
    QTreeWidgetItem *added = AddTypeNode(node, TNodeData{frmTypeEdit->intPIDValue, frmTypeEdit->strKeyValue, strCaption,
                                                         frmTypeEdit->strAutoValue});
    node->setExpanded(true);
    suitreeBase->setCurrentItem(added);
}

// Runs the editor on the rows of rowSql and reports whether a node was saved: FormShow empties
// strName and only a successful save fills it. Callers test frmTypeEdit beforehand; it is tested
// again here because the form may be gone after it was shown.
bool TfrmTypeBase::runNodeEditor(const QString &rowSql)
{
    frmTypeEdit->strSql = rowSql;
    frmTypeEdit->strTableName = strTableName;
    frmTypeEdit->KeyNo = strSelfID;
    frmTypeEdit->strFieldPID = strParaID;
    ShowModalForm(frmTypeEdit);
    if (!frmTypeEdit)
        return false;
    strCaption = frmTypeEdit->strName;
    return !strCaption.isEmpty();
}

void TfrmTypeBase::bEditExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || !frmTypeEdit)
        return;
    // NodeData gives a copy, so the change has to be written back with SetNodeData. Key and path
    // stay valid, as an edit does not alter them.
    TNodeData data = NodeData(node);
    // The editor takes its query as plain text without parameters, so the key is put in as a
    // quoted literal.
    if (!runNodeEditor(selectAllFrom(strTableName) + QStringLiteral(" WHERE ") + sql::requireIdentifier(strSelfID)
                       + QLatin1Char('=') + sql::quote(data.SonID)))
        return;
    // The node's data follows its caption, so that a pick returns the new name.
    data.Soncaption = strCaption;
    SetNodeData(node, data);
}

void TfrmTypeBase::bDeleteOrderExecute()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    const TNodeData data = NodeData(node);
    Connection &conn = sharedConnection();
    // Children another workstation added since the tree was loaded count as well.
    const bool hasChildren = node->childCount() > 0
        || conn.scalar(QStringLiteral("SELECT count(*) FROM ") + sql::requireIdentifier(strTableName) + QStringLiteral(" WHERE ")
                           + sql::requireIdentifier(strParaID) + QStringLiteral("=?"),
                       Params{data.SonID})
                   .toInt()
               > 0;
    if (hasChildren) {
        ShowMessageBox(QStringLiteral("该结点包含下级子结点,不能删除！ "), QStringLiteral("提示"), QMessageBox::Information);
        return;
    }
    if (!AskBeforeLosing(QStringLiteral("确实要删除该节点吗？"), QStringLiteral("确认")))
        return;
    try {
        // The in-use check comes before the DELETE in the same guarded block, so a key it refuses
        // does not reach the DELETE.
        conn.guarded([&] {
            db::RefuseKeyInUse(conn, strTableName, strSelfID, data.SonID, QStringLiteral("该结点已产生业务关系,不能删除！ "));
            conn.exec(QStringLiteral("DELETE FROM ") + sql::requireIdentifier(strTableName) + QStringLiteral(" WHERE ")
                          + sql::requireIdentifier(strSelfID) + QStringLiteral("=?"),
                      Params{data.SonID});
        });
    } catch (const DbError &e) {
        // Unless PassConnectionLoss takes the error, it is reported as the node being in use,
        // whichever statement raised it.
        if (!PassConnectionLoss(e))
            ShowMessageBox(QStringLiteral("该结点已产生业务关系,不能删除！ "), QStringLiteral("提示"), QMessageBox::Information);
        return;
    }
    // Deleting the item also takes it out of the tree. It comes last, so the node stays visible
    // when the database refuses.
    delete node;
}

void TfrmTypeBase::bExportExecute()
{
    // The whole table is exported, including rows the tree leaves out; the rows are read before
    // the file name is asked.
    Dataset rows = sharedConnection().query(selectAllFrom(strTableName));
    const QString file = AskXlsFileName(this, QStringLiteral("导出文件"));
    if (file.isEmpty())
        return;
    try {
        ExportDatasetToXls(file, true, rows);
        ShowExportedFile(file);
    } catch (const XlsFileError &e) {
        ShowErrorBox(e.text());
    }
}

void TfrmTypeBase::bQuitExecute()
{
    CloseForm(this);
}

void TfrmTypeBase::suitreeBaseDblClick()
{
    PickTypeNode();
}

void TfrmTypeBase::PickTypeNode()
{
    // Copies the choice into the return fields and closes; the caption is trimmed, key and path
    // are passed on as they are.
    QTreeWidgetItem *node = selectedNode();
    if (!IsPicker() || !node)
        return;
    const TNodeData data = NodeData(node);
    strReturnTypeNo = data.SonID;
    strReturnAutoCode = data.AutoValue;
    strReturnTypeName = data.Soncaption.trimmed();
    CloseForm(this);
}

} // namespace tavro::core

#include "tavro/core/moc_typetree.cpp"
