/*
 * Lets an administrator mark right types for one operator and save them for several modules at
 * once. A click on a tree group loads dtsGroupRight and dtsModule; a move to another module row
 * then refills the marks through MarkUserRights. In grant mode cell clicks change only the
 * datasets, and spbtSaveClick writes the result. Two flags tie this together: blnChange says that
 * a right mark awaits saving and must be asked about before the datasets change, and
 * m_scrollAttached is off while code fills or moves dtsModule itself, so that the marks are not
 * reloaded midway.
 */
#include "operators/userrights.h"

#include "common/adminforms.h"
#include "operators/rightsdata.h"

#include "tavro/core/rights.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavro::admin {

namespace {

constexpr int GroupNoRole = Qt::UserRole;
// Read back by suiTreeGroupClick to load both lists. Each role needs a number of its own, or one
// value would overwrite the other in the item.
constexpr int AutoCodeRole = Qt::UserRole + 1;

// Clicks on a grid's cells reach handler with the row and the field of the column.
void onCellClick(DataGrid *grid, QObject *context, std::function<void(int, const QString &)> handler)
{
    // The connection ends with context, so the handler, which captures the form, is not called
    // after the form has gone.
    QObject::connect(grid->view(), &QTableView::clicked, context, [grid, handler](const QModelIndex &index) {
        // Grid columns need not follow the dataset's field order, so the column is mapped to its
        // field first; a negative result means there is no field to report.
        const int field = grid->model()->fieldOf(index.column());
        Dataset *ds = grid->dataset();
        if (!ds || field < 0)
            return;
        RunGuarded([&] { handler(index.row(), ds->fieldName(field)); });
    });
}

// Adds the nodes in list order and calls itself for their children, so the tree may have any
// depth; an empty list ends the descent. Each item belongs to its parent, and clearing the tree
// frees them all.
void addGroupNodes(QTreeWidgetItem *parent, const QList<ModuleGroupNode> &nodes)
{
    for (const ModuleGroupNode &n : nodes) {
        auto *item = new QTreeWidgetItem(parent, {n.name});
        item->setData(0, GroupNoRole, n.groupNo);
        item->setData(0, AutoCodeRole, n.autoCode);
        addGroupNodes(item, n.children);
    }
}

} // namespace

TfrmUserRightEdit::TfrmUserRightEdit(const core::FormCreateArgs &args) : TfrmRootDialog(args)
{
    setObjectName(QStringLiteral("frmUserRightEdit"));
    setWindowTitle(u("权限设置"));
    resize(860, 560);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lblUser = new QLabel(this);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    lblState = new QLabel(this);
    lblState->setObjectName(QStringLiteral("lblState"));
    top->addWidget(lblUser);
    top->addStretch();
    top->addWidget(lblState);
    layout->addLayout(top);

    auto *splitter = new QSplitter(this);
    suiTreeGroup = new QTreeWidget(splitter);
    suiTreeGroup->setObjectName(QStringLiteral("suiTreeGroup"));
    suiTreeGroup->setHeaderHidden(true);
    auto *middle = new QWidget(splitter);
    auto *mid = new QVBoxLayout(middle);
    auto *find = new QHBoxLayout;
    suiEdtModlueName = new QLineEdit(middle);
    suiEdtModlueName->setObjectName(QStringLiteral("suiEdtModlueName"));
    suiButton1 = NamedButton(middle, "suiButton1", u("查找"));
    find->addWidget(new QLabel(u("模块名称"), middle));
    find->addWidget(suiEdtModlueName);
    find->addWidget(suiButton1);
    mid->addLayout(find);
    dbgModule = new DataGrid(middle);
    dbgModule->setObjectName(QStringLiteral("dbgModule"));
    dbgModule->setReadOnly(true);
    dbgModule->setRowSelect(true);
    dbgModule->setDataset(&dtsModule);
    dbgModule->setColumns({GridColumn{QStringLiteral("SelectFlag"), u("选择"), 50}, GridColumn{QStringLiteral("ModuleName"), u("模块名称"), 180}});
    mid->addWidget(dbgModule, 1);
    dbgGroupRight = new DataGrid(splitter);
    dbgGroupRight->setObjectName(QStringLiteral("dbgGroupRight"));
    dbgGroupRight->setReadOnly(true);
    dbgGroupRight->setRowSelect(true);
    dbgGroupRight->setDataset(&dtsGroupRight);
    dbgGroupRight->setColumns({GridColumn{QStringLiteral("SelectStr"), u("选择"), 50}, GridColumn{QStringLiteral("RightTypeName"), u("权限名称"), 120}});
    layout->addWidget(splitter, 1);

    auto *bottom = new QHBoxLayout;
    spbtView = NamedButton(this, "spbtView", u("授 权"));
    spbtSelectAll = NamedButton(this, "spbtSelectAll", u("全  选"));
    spbtClear = NamedButton(this, "spbtClear", u("全 清"));
    spbtSave = NamedButton(this, "spbtSave", u("保  存"));
    spbtQuit = NamedButton(this, "spbtQuit", u("取  消"));
    bottom->addWidget(spbtView);
    bottom->addStretch();
    for (QPushButton *b : {spbtSelectAll, spbtClear, spbtSave, spbtQuit})
        bottom->addWidget(b);
    layout->addLayout(bottom);

    connect(suiTreeGroup, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { RunGuarded([&] { suiTreeGroupClick(node); }); });
    // A group reached by the keys opens as a click opens it; a mouse press waits for its click.
    connect(suiTreeGroup, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        if (node && QApplication::mouseButtons() == Qt::NoButton)
            RunGuarded([&] { suiTreeGroupClick(node); });
    });
    connect(dbgModule->model(), &DatasetModel::datasetCurrentChanged, this, [this](int row) {
        // The row is stored before the handler runs, so a second signal for the same row, even one
        // raised inside the handler, does not reload the marks.
        if (m_scrollAttached && row != m_lastModuleRow) {
            m_lastModuleRow = row;
            RunGuarded([this] { dtsModuleAfterScroll(); });
        }
    });
    onCellClick(dbgModule, this, [this](int row, const QString &field) { dbgModuleCellClick(row, field); });
    onCellClick(dbgGroupRight, this, [this](int row, const QString &field) { dbgGroupRightCellClick(row, field); });
    connect(spbtView, &QPushButton::clicked, this, [this] { RunGuarded([this] { spbtViewClick(); }); });
    connect(spbtSelectAll, &QPushButton::clicked, this, [this] { RunGuarded([this] { spbtSelectAllClick(); }); });
    connect(spbtClear, &QPushButton::clicked, this, [this] { RunGuarded([this] { spbtClearClick(); }); });
    connect(spbtSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { spbtSaveClick(); }); });
    connect(spbtQuit, &QPushButton::clicked, this, [this] { RunGuarded([this] { spbtQuitClick(); }); });
    connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
    core::PressOnEnter(suiEdtModlueName, suiButton1);
}

// The datasets go before the grids that show them, and the tree's going opens no group: nothing
// may react to their going.
TfrmUserRightEdit::~TfrmUserRightEdit()
{
    suiTreeGroup->disconnect(this);
    m_scrollAttached = false;
    dbgModule->setDataset(nullptr);
    dbgGroupRight->setDataset(nullptr);
}

// strOPN0, strOPCode and strOPName must be set before the form shows: the name is read here, the
// other two by later clicks. For anyone but an administrator it returns before the tree is loaded,
// so there is no group to open while the form closes.
void TfrmUserRightEdit::FormShow()
{
    TfrmRootDialog::FormShow();
    if (!LoggedInAdministrator()) {
        ShowHintBox(u("对不起，只有系统管理员有该权限！"));
        RequestClose();
        return;
    }
    lblUser->setText(u("当前编辑用户：") + strOPName);
    intViewFlag = 1;
    blnChange = false;
    setMarksEditable(false);
    lblState->setText(u("当前状态为查看状态"));
    loadTree();
}

// Space on a row of either grid marks it as a click on its 选择 cell does.
bool TfrmUserRightEdit::FormKeyDown(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && focus) {
        // Focus may sit on a widget inside the grid, so ancestry is tested, not equality. The key
        // counts as handled even in view mode, where the click handler changes nothing; with an
        // empty grid it goes on to the base form.
        if (dbgModule->isAncestorOf(focus) && !dtsModule.isEmpty()) {
            RunGuarded([this] { dbgModuleCellClick(dtsModule.recNo(), QStringLiteral("SelectFlag")); });
            return true;
        }
        if (dbgGroupRight->isAncestorOf(focus) && !dtsGroupRight.isEmpty()) {
            RunGuarded([this] { dbgGroupRightCellClick(dtsGroupRight.recNo(), QStringLiteral("SelectStr")); });
            return true;
        }
    }
    return TfrmRootDialog::FormKeyDown(event);
}

void TfrmUserRightEdit::loadTree()
{
    suiTreeGroup->clear();
    // The root carries no code and has no parent, which is how suiTreeGroupClick tells it from a
    // real group.
    auto *root = new QTreeWidgetItem(suiTreeGroup, {u("系统模块组")});
    addGroupNodes(root, ModuleGroupTree(SharedConnection()));
    root->setExpanded(true);
}

// Shows or hides the buttons only. Cell clicks are held back by intViewFlag, so the flag and this
// call must change together.
void TfrmUserRightEdit::setMarksEditable(bool on)
{
    for (QPushButton *b : {spbtSelectAll, spbtClear, spbtSave})
        b->setVisible(on);
}

// Must run while the datasets still hold the old group or module, since the save reads its marks
// from them. A no leaves blnChange set; the callers drop it through clearModuleChecks.
void TfrmUserRightEdit::askPendingChange()
{
    if (blnChange && AskYesNo(u("权限设置已改变！要保存设置吗？"), u("提示"), QMessageBox::Question))
        spbtSaveClick();
}

void TfrmUserRightEdit::clearModuleChecks()
{
    blnChange = false;
    for (int r = 0; r < dtsModule.rowCount(); ++r)
        if (dtsModule.value(r, QStringLiteral("SelectFlag")).toInt() != 0)
            dtsModule.setValue(r, QStringLiteral("SelectFlag"), 0);
}

void TfrmUserRightEdit::suiTreeGroupClick(QTreeWidgetItem *node)
{
    // The order matters: a pending change is saved from the old lists, then the marks go, and only
    // then are the lists replaced. A click on the root stops after the marks are cleared and
    // leaves the former group's lists in place.
    askPendingChange();
    clearModuleChecks();
    if (!node || !node->parent())
        return;
    const QString autoCode = node->data(0, AutoCodeRole).toString();
    dtsGroupRight = GroupRightTypes(SharedConnection(), autoCode);
    m_scrollAttached = false;
    dtsModule = ModuleList(SharedConnection(), autoCode);
    // Filling dtsModule can report a new current row. That is ignored while detached, and the row
    // is remembered here, so the first module's rights are marked once, by the direct call below.
    m_lastModuleRow = dtsModule.recNo();
    m_scrollAttached = true;
    dtsModuleAfterScroll();
}

// Moving to a module shows its rights. The module marks go only with a right change that was
// pending, so that several modules can be marked one after the other.
void TfrmUserRightEdit::dtsModuleAfterScroll()
{
    // With A and B marked and no right touched, a move to C keeps both marks. After a right was
    // toggled, the same move asks, saves to A and B on a yes, and clears both.
    if (blnChange) {
        askPendingChange();
        clearModuleChecks();
    }
    if (dtsModule.isEmpty() || dtsModule.isNull(QStringLiteral("ModuleId")))
        return;
    MarkUserRights(SharedConnection(), dtsGroupRight, strOPN0, dtsModule.text(QStringLiteral("ModuleId")));
}

void TfrmUserRightEdit::spbtViewClick()
{
    if (intViewFlag == 1) {
        // This tests the operator being edited, not the one logged in, whom FormShow has checked.
        if (core::IsAdminByCode(strOPCode)) {
            ShowHintBox(u("系统管理员拥有全部权限，不需要授权"));
            return;
        }
        intViewFlag = 2;
        // The caption names the mode the next click leads to, the label the mode now in force.
        // Going back to view keeps blnChange, so an unsaved change is still asked about later.
        spbtView->setText(u("查 看"));
        lblState->setText(u("当前状态为授权状态"));
        setMarksEditable(true);
    } else {
        intViewFlag = 1;
        spbtView->setText(u("授 权"));
        lblState->setText(u("当前状态为查看状态"));
        setMarksEditable(false);
    }
}

void TfrmUserRightEdit::dbgModuleCellClick(int row, const QString &field)
{
    if (intViewFlag != 2 || field.compare(QLatin1String("SelectFlag"), Qt::CaseInsensitive) != 0)
        return;
    // Detached so that marking another module neither asks about a pending right change nor
    // reloads the right marks; the same set can then be saved for this module too.
    m_scrollAttached = false;
    dtsModule.setValue(row, QStringLiteral("SelectFlag"), dtsModule.value(row, QStringLiteral("SelectFlag")).toInt() == 0 ? 1 : 0);
    dtsModule.moveTo(row);
    m_lastModuleRow = row;
    m_scrollAttached = true;
}

void TfrmUserRightEdit::dbgGroupRightCellClick(int row, const QString &field)
{
    if (intViewFlag != 2 || field.compare(QLatin1String("SelectStr"), Qt::CaseInsensitive) != 0)
        return;
    // The current module's own mark counts: with A and B marked but C current, the click is
    // refused.
    if (dtsModule.isEmpty() || dtsModule.toInt(QStringLiteral("SelectFlag")) == 0) {
        ShowWarningBox(u("请选择授权模块名"));
        return;
    }
    ToggleRightMark(dtsGroupRight, row);
    blnChange = true;
}

// Marks every module and returns to the row that was current. blnChange stays as it was, because
// only a toggled right makes a pending change.
void TfrmUserRightEdit::spbtSelectAllClick()
{
    if (intViewFlag != 2)
        return;
    m_scrollAttached = false;
    const int row = dtsModule.recNo();
    for (int r = 0; r < dtsModule.rowCount(); ++r)
        dtsModule.setValue(r, QStringLiteral("SelectFlag"), 1);
    dtsModule.moveTo(row);
    m_scrollAttached = true;
}

void TfrmUserRightEdit::spbtClearClick()
{
    if (intViewFlag != 2)
        return;
    m_scrollAttached = false;
    const int row = dtsModule.recNo();
    for (int r = 0; r < dtsModule.rowCount(); ++r)
        dtsModule.setValue(r, QStringLiteral("SelectFlag"), 0);
    dtsModule.moveTo(row);
    m_scrollAttached = true;
}

void TfrmUserRightEdit::spbtSaveClick()
{
    if (dtsModule.isEmpty())
        return;
    // Every marked module gets the same right set: with three modules marked and two rights
    // ticked, each of the three is saved with those two.
    QStringList modules;
    for (int r = 0; r < dtsModule.rowCount(); ++r)
        if (dtsModule.value(r, QStringLiteral("SelectFlag")).toInt() != 0)
            modules << dtsModule.value(r, QStringLiteral("ModuleId")).toString();
    blnChange = false;
    try {
        SaveModuleRights(SharedConnection(), strOPN0, modules, MarkedRightTypes(dtsGroupRight));
    } catch (const std::exception &) {
        ShowErrorBox(u("保存数据失败！ "));
    }
}

void TfrmUserRightEdit::spbtQuitClick()
{
    if (blnChange && AskYesNo(u("权限设置已改变！要保存设置吗？"), u("提示"), QMessageBox::Question)) {
        spbtSaveClick();
        return;
    }
    core::CloseForm(this);
}

void TfrmUserRightEdit::suiButton1Click()
{
    if (dtsModule.isEmpty()) {
        ShowHintBox(u("请选择模块组！"));
        return;
    }
    // Focus goes to the grid so that Space can mark the row found.
    dbgModule->setFocus();
    const QString text = suiEdtModlueName->text();
    // Starts at the first row on each click, so repeating a search finds the same module again.
    // The match is case-sensitive and may lie anywhere in the name; an empty text matches the
    // first row.
    for (int r = 0; r < dtsModule.rowCount(); ++r) {
        dtsModule.moveTo(r);
        if (dtsModule.text(QStringLiteral("ModuleName")).contains(text))
            return;
    }
}

} // namespace tavro::admin

#include "moc_userrights.cpp"
