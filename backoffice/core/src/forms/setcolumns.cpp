/*
 * Lets an administrator set the caption, width, visibility and order of a module's columns.
 * LoadModuleColumns reads the defaults along with what the grids show now, and the dialog puts
 * them into a table with one row per column. Edits live in that table until saveModule reads it
 * back row by row and writes it. Two flags steer this: m_filling marks changes made by the
 * program, and blnChange marks edits not yet saved. EditModuleColumns opens the dialog for one
 * module and learns from blnSave whether it was saved.
 */
#include "forms/setcolumns.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/gridlayout.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rights.h"
#include "tavro/database/layouts.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tavro::core {

namespace {

// The dialog is registered and opened under this same text, so both sides must go on using the
// constant.
const char *const kFormClass = "TfrmSetColumns";
const int kDefaultWidth = 90;  // what the grids take for a width below 1
const int kMaxWidth = 9999;
const QColor kReadOnlyColor(0xFF, 0xFB, 0xF0);  // cream

int shownWidth(int width)
{
    // Widths of 0 and -5 become 90, while 1 and 120 stay as they are.
    return width < 1 ? kDefaultWidth : width;
}

} // namespace

// ---- the settings

QVector<ModuleColumnSetting> LoadModuleColumns(Connection &conn, const QString &dataNo)
{
    // Fixed fields and modules not in client use are left out by the query, so for such a module
    // the result is an empty list and not an error.
    Dataset rows = conn.query(QStringLiteral("select f.* from XTSqlField f join XTSqlData d on d.DataNo=f.DataNo "
                                             "where f.DataNo=:DataNo and d.ClientUseFlag=1 and f.FixFlag=0 order by f.SerialNo"),
                              Params{dataNo});
    // The grid columns are matched to their rows by serial number, not by position, so the result
    // does not depend on columnsFromModuleFields keeping the row order. If a serial number
    // occurred twice, the later row would replace the earlier one.
    QHash<int, int> rowOfSerial;
    for (int r = 0; r < rows.rowCount(); ++r)
        rowOfSerial.insert(rows.value(r, QStringLiteral("SerialNo")).toInt(), r);
    // What the grids show, by the grids' own reading of the rows.
    const QVector<GridColumn> shown = columnsFromModuleFields(rows);
    QVector<ModuleColumnSetting> out;
    out.reserve(shown.size());
    for (const GridColumn &g : shown) {
        const int r = rowOfSerial.value(g.tag, -1);
        // A column whose tag matches no row has no defaults to show and is left out.
        if (r < 0)
            continue;
        ModuleColumnSetting c;
        c.serialNo = g.tag;
        c.fieldName = g.fieldName;
        c.defaultCaption = rows.value(r, QStringLiteral("SqCFieldName")).toString();
        c.defaultWidth = rows.value(r, QStringLiteral("FieldWidth")).toInt();
        const QVariant visible = rows.value(r, QStringLiteral("VisibleFlag"));
        // A missing flag means visible. The null test is needed because toInt() on a null value
        // gives 0, which would hide the column.
        c.defaultVisible = visible.isNull() || visible.toInt() != 0;
        // These three come from the grids' reading and the defaults above from the raw row, so the
        // user can compare what applies now with what a reset would bring.
        c.caption = g.title;
        c.width = g.width;
        c.visible = g.visible;
        out.append(c);
    }
    return out;
}

void SaveModuleColumns(Connection &conn, const QString &dataNo, const QVector<ModuleColumnSetting> &columns)
{
    // Each setting is converted to a db::ClientColumn in list order; the new places of the columns
    // are carried by that order.
    db::saveClientColumns(conn, dataNo, QList<db::ClientColumn>(columns.cbegin(), columns.cend()));
}

// ---- the dialog

TfrmSetColumns::TfrmSetColumns(const FormCreateArgs &args) : TfrmRootDialog(args)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("frmSetColumns"));
    setUp();
}

void TfrmSetColumns::setUp()
{
    setWindowTitle(QStringLiteral("设置列"));
    resize(760, 480);

    using formbuild::named;
    Label1 = named<QLabel>(this, "Label1", QStringLiteral("模块名："));
    suiEdtModlueName = named<QLineEdit>(this, "suiEdtModlueName");
    suiEdtDataNo = named<QLineEdit>(this, "suiEdtDataNo");
    // Although hidden, this input still counts: IniForm puts the caller's key into it, and
    // suiButton1Click searches by it when no name is typed.
    suiEdtDataNo->hide();
    suiButton1 = named<QPushButton>(this, "suiButton1", QStringLiteral("查找"));
    lblModule = named<QLabel>(this, "lblModule");

    dbgColumns = named<QTableWidget>(this, "dbgColumns", 0, int(ColumnCount));
    // The labels must follow the order of the col... constants, which the code uses to address the
    // cells.
    dbgColumns->setHorizontalHeaderLabels({QStringLiteral("默认列名"), QStringLiteral("宽 度"), QStringLiteral("默认可见"),
                                           QStringLiteral("自定义列名"), QStringLiteral("自定义宽度"), QStringLiteral("是否可见")});
    dbgColumns->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgColumns->horizontalHeader()->setStretchLastSection(true);
    dbgColumns->setColumnWidth(colDefaultCaption, 140);
    dbgColumns->setColumnWidth(colCaption, 140);

    spbtUp = named<QPushButton>(this, "spbtUp", QStringLiteral("上移"));
    spbtDown = named<QPushButton>(this, "spbtDown", QStringLiteral("下移"));
    spbtDefault = named<QPushButton>(this, "spbtDefault", QStringLiteral("恢复默认值"));
    spbtSave = named<QPushButton>(this, "spbtSave", QStringLiteral("保   存"));
    spbtCancel = named<QPushButton>(this, "spbtCancel", QStringLiteral("取  消"));
    // In a QDialog, Enter presses an auto-default button. Here Enter starts the search or belongs
    // to the table, as FormKeyDown decides, so the buttons must not react to it.
    for (QPushButton *b : {suiButton1, spbtUp, spbtDown, spbtDefault, spbtSave, spbtCancel})
        b->setAutoDefault(false);

    auto *findRow = new QHBoxLayout;
    findRow->addWidget(Label1);
    findRow->addWidget(suiEdtModlueName);
    findRow->addWidget(suiEdtDataNo);
    findRow->addWidget(suiButton1);
    findRow->addSpacing(16);
    findRow->addWidget(lblModule, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(spbtUp);
    buttons->addWidget(spbtDown);
    buttons->addStretch(1);
    buttons->addWidget(spbtDefault);
    buttons->addWidget(spbtSave);
    buttons->addWidget(spbtCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(findRow);
    layout->addWidget(dbgColumns, 1);
    layout->addLayout(buttons);

    connect(suiButton1, &QPushButton::clicked, this, &TfrmSetColumns::suiButton1Click);
    connect(spbtUp, &QPushButton::clicked, this, [this] { MoveColumn(-1); });
    connect(spbtDown, &QPushButton::clicked, this, [this] { MoveColumn(1); });
    connect(spbtDefault, &QPushButton::clicked, this, &TfrmSetColumns::spbtDefaultClick);
    connect(spbtSave, &QPushButton::clicked, this, &TfrmSetColumns::spbtSaveClick);
    connect(spbtCancel, &QPushButton::clicked, this, &TfrmSetColumns::spbtCancelClick);
    // The signal also comes when the program fills cells, and m_filling keeps that from being
    // taken for an edit.
    connect(dbgColumns, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            blnChange = true;
    });
}

void TfrmSetColumns::IniForm()
{
    TfrmRootDialog::IniForm();
    // Both flags are cleared before LoadModule runs, since it would otherwise ask about saving
    // changes from an earlier use.
    blnChange = false;
    blnSave = false;
    suiEdtDataNo->setText(strIniDataNo);
    // The caller's key is opened as it stands, not searched for: a longer key containing it
    // must not be taken instead.
    if (!strIniDataNo.isEmpty())
        LoadModule(strIniDataNo);
}

bool TfrmSetColumns::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *focus = QApplication::focusWidget();
        if (focus == suiEdtModlueName || focus == suiEdtDataNo) {
            suiButton1Click();
            return true;
        }
        // Enter in the table or in a cell editor inside it is left unhandled and kept from the
        // base class, so that it reaches the table and can finish the cell's input.
        if (focus && (focus == dbgColumns || dbgColumns->isAncestorOf(focus)))
            return false;
    }
    return TfrmRootDialog::FormKeyDown(event);
}

void TfrmSetColumns::setRow(int row, const ModuleColumnSetting &c)
{
    auto readOnly = [](QTableWidgetItem *item) {
        // Leaving out the editable and checkable flags makes the default cells fixed, while they
        // can still be selected.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setBackground(kReadOnlyColor);
        return item;
    };
    auto *defaultCaption = readOnly(new QTableWidgetItem(c.defaultCaption));
    // The serial number and field name are not shown as cells of their own but travel on the first
    // item. They move along when MoveColumn swaps the items, so the row keeps its identity.
    defaultCaption->setData(Qt::UserRole, c.serialNo);
    defaultCaption->setData(Qt::UserRole + 1, c.fieldName);
    defaultCaption->setToolTip(c.fieldName);
    auto *defaultWidth = readOnly(new QTableWidgetItem);
    defaultWidth->setData(Qt::DisplayRole, c.defaultWidth);
    auto *defaultVisible = readOnly(new QTableWidgetItem);
    defaultVisible->setCheckState(c.defaultVisible ? Qt::Checked : Qt::Unchecked);
    auto *caption = new QTableWidgetItem(c.caption);
    auto *width = new QTableWidgetItem;
    // Storing a number and not text gives the cell a spin box as its default editor.
    width->setData(Qt::EditRole, c.width);
    auto *visible = new QTableWidgetItem;
    visible->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    visible->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);

    // The table takes ownership of the items and deletes any it replaces. All six cells are set
    // together, which rowSetting relies on.
    dbgColumns->setItem(row, colDefaultCaption, defaultCaption);
    dbgColumns->setItem(row, colDefaultWidth, defaultWidth);
    dbgColumns->setItem(row, colDefaultVisible, defaultVisible);
    dbgColumns->setItem(row, colCaption, caption);
    dbgColumns->setItem(row, colWidth, width);
    dbgColumns->setItem(row, colVisible, visible);
}

ModuleColumnSetting TfrmSetColumns::rowSetting(int row) const
{
    ModuleColumnSetting c;
    const QTableWidgetItem *first = dbgColumns->item(row, colDefaultCaption);
    // A row without items yields a default setting. One test is enough because setRow fills the
    // whole row.
    if (!first)
        return c;
    c.serialNo = first->data(Qt::UserRole).toInt();
    c.fieldName = first->data(Qt::UserRole + 1).toString();
    c.defaultCaption = first->text();
    c.defaultWidth = dbgColumns->item(row, colDefaultWidth)->data(Qt::DisplayRole).toInt();
    c.defaultVisible = dbgColumns->item(row, colDefaultVisible)->checkState() == Qt::Checked;
    c.caption = dbgColumns->item(row, colCaption)->text().trimmed();
    // The width is held to 0 to 9999: -5 becomes 0 and 12000 becomes 9999. A 0 is kept as it is,
    // and the grids show it as 90.
    c.width = std::clamp(dbgColumns->item(row, colWidth)->data(Qt::EditRole).toInt(), 0, kMaxWidth);
    c.visible = dbgColumns->item(row, colVisible)->checkState() == Qt::Checked;
    return c;
}

QVector<ModuleColumnSetting> TfrmSetColumns::columns() const
{
    QVector<ModuleColumnSetting> out;
    out.reserve(dbgColumns->rowCount());
    // The rows are read from top to bottom, so the order on screen is the order that gets saved.
    for (int r = 0; r < dbgColumns->rowCount(); ++r)
        out.append(rowSetting(r));
    return out;
}

void TfrmSetColumns::fillGrid(const QVector<ModuleColumnSetting> &columns)
{
    // setRow triggers itemChanged for the new cells; without the flag, loading a module would
    // already count as an edit.
    m_filling = true;
    dbgColumns->clearContents();
    dbgColumns->setRowCount(int(columns.size()));
    for (int r = 0; r < columns.size(); ++r)
        setRow(r, columns.at(r));
    m_filling = false;
    if (!columns.isEmpty())
        dbgColumns->setCurrentCell(0, colCaption);
}

bool TfrmSetColumns::LoadModule(const QString &dataNo)
{
    // Answering no drops the edits and goes on; answering yes goes on only if the save succeeds.
    if (blnChange && AskYesNo(QStringLiteral("列设置已改变！要保存设置吗？"), QStringLiteral("提示")) && !saveModule())
        return false;  // the edits stay rather than being lost with a failed save
    blnChange = false;
    QVector<ModuleColumnSetting> loaded;
    QString moduleName;
    // Everything is read into local variables first, so after a failed query m_dataNo, the label
    // and the table still belong together and show the previous module.
    try {
        Connection &conn = DMFM().PADOConnetion1;
        loaded = LoadModuleColumns(conn, dataNo);
        moduleName = conn.scalar(QStringLiteral("select Name from XTSqlData where DataNo=:DataNo"), Params{dataNo}).toString();
    } catch (const DbError &e) {
        ShowError(e);
        return false;
    }
    m_dataNo = dataNo;
    // A module named Orders with key D12 is shown as Orders（D12）; without a name the key stands
    // alone.
    lblModule->setText(moduleName.isEmpty() ? dataNo : moduleName + QStringLiteral("（") + dataNo + QStringLiteral("）"));
    fillGrid(loaded);
    return true;
}

void TfrmSetColumns::suiButton1Click()
{
    const QString name = suiEdtModlueName->text();
    const QString key = suiEdtDataNo->text();
    // With both inputs empty, contains("") would be true for every row and the first module would
    // be opened.
    if (name.isEmpty() && key.isEmpty())
        return;
    Dataset modules;
    try {
        // Category rows (DataType "0") only group modules; they have no columns.
        modules = DMFM().PADOConnetion1.query(QStringLiteral("select DataNo, Name from XTSqlData "
                                                             "where ClientUseFlag=1 and COALESCE(DataType,'')<>'0' order by DataNo"));
    } catch (const DbError &e) {
        ShowError(e);
        return;
    }
    // The first match in key order is opened, even if more follow. A typed name takes precedence,
    // and the key is used just when the name is empty. If nothing matches, the dialog stays as it
    // is.
    for (modules.first(); !modules.eof(); modules.next()) {
        const bool match = !name.isEmpty() ? modules.text(QStringLiteral("Name")).contains(name, Qt::CaseSensitive)
                                           : modules.text(QStringLiteral("DataNo")).contains(key, Qt::CaseSensitive);
        if (match) {
            LoadModule(modules.text(QStringLiteral("DataNo")));
            return;
        }
    }
}

void TfrmSetColumns::MoveColumn(int delta)
{
    const int row = dbgColumns->currentRow();
    const int target = row + delta;
    // The row is tested as well as the target: with no current row, -1 + 1 gives target 0, which
    // would look valid.
    if (row < 0 || target < 0 || target >= dbgColumns->rowCount())
        return;
    const int column = dbgColumns->currentColumn();
    m_filling = true;
    for (int c = 0; c < ColumnCount; ++c) {
        // Both items are taken out before either is put back, because setItem deletes an item
        // still in the cell and refuses one that the table already owns.
        QTableWidgetItem *a = dbgColumns->takeItem(row, c);
        QTableWidgetItem *b = dbgColumns->takeItem(target, c);
        dbgColumns->setItem(row, c, b);
        dbgColumns->setItem(target, c, a);
    }
    m_filling = false;
    // The swap ran with m_filling set, so the edit has to be recorded by hand.
    blnChange = true;
    // The selection follows the moved column, so pressing the button again moves the same one
    // further.
    dbgColumns->setCurrentCell(target, column < 0 ? colCaption : column);
}

void TfrmSetColumns::spbtDefaultClick()
{
    if (m_dataNo.isEmpty() || dbgColumns->rowCount() == 0)
        return;
    if (!AskBeforeLosing(QStringLiteral("确认要恢复默认值吗？"), QStringLiteral("提示"), QMessageBox::Information))
        return;
    // The defaults go into the grid like any edit and are written by the next save.
    QVector<ModuleColumnSetting> restored = columns();
    for (ModuleColumnSetting &c : restored) {
        // Captions, widths and visibility go back to their defaults, but the order of the rows is
        // kept. A column with no default caption takes its field name, and a default width of 0
        // becomes 90.
        c.caption = c.defaultCaption.isEmpty() ? c.fieldName : c.defaultCaption;
        c.width = shownWidth(c.defaultWidth);
        c.visible = c.defaultVisible;
    }
    // The current row is noted first because fillGrid moves the selection to the first row.
    const int row = dbgColumns->currentRow();
    fillGrid(restored);
    // fillGrid keeps its changes from being noticed, so the flag is set here; otherwise the reset
    // would not count as unsaved.
    blnChange = true;
    if (row >= 0)
        dbgColumns->setCurrentCell(row, colCaption);
}

bool TfrmSetColumns::saveModule()
{
    if (m_dataNo.isEmpty())
        return false;
    try {
        // On an error blnChange stays set, so the edits still count as unsaved and LoadModule can
        // ask about them again.
        SaveModuleColumns(DMFM().PADOConnetion1, m_dataNo, columns());
    } catch (const DbError &e) {
        ShowError(e);
        return false;
    }
    blnChange = false;
    return true;
}

void TfrmSetColumns::spbtSaveClick()
{
    // A successful save clears blnChange, so the reload at the end does not ask about saving.
    if (m_dataNo.isEmpty() || !saveModule())
        return;
    // A key from the caller means the dialog was opened for that one module, so it closes after
    // saving. blnSave has to be set before close(), because the caller reads it afterwards.
    if (!strIniDataNo.isEmpty()) {
        strIniDataNo.clear();
        blnSave = true;
        close();
        return;
    }
    // Staying open: the columns are read again, with the places they now hold.
    LoadModule(m_dataNo);
}

void TfrmSetColumns::spbtCancelClick()
{
    close();
}

// ---- callers

void RegisterSetColumnsForm(FormRegistry &registry)
{
    registerFormClass<TfrmSetColumns>(registry, QString::fromLatin1(kFormClass));
}

bool EditModuleColumns(QWidget *owner, const QString &dataNo)
{
    if (dataNo.isEmpty())
        return false;
    if (!IsAdminByCode(Login().CurrentUserCode)) {
        ShowHintBox(QStringLiteral("对不起，只有系统管理才有该权限！"));
        return false;
    }
    bool saved = false;
    // The registry hands over a plain QWidget, so the key and the result pass as properties; their
    // names must match the ones the form uses.
    const auto prepare = [&](QWidget *form) { form->setProperty("strIniDataNo", dataNo); };
    const auto finish = [&](QWidget *form, int) { saved = form->property("blnSave").toBool(); };
    // If the registry cannot run the form, the dialog is created directly and goes through the
    // same two steps.
    if (!formRegistry().runModal(QString::fromLatin1(kFormClass), owner, prepare, finish)) {
        // The pointer turns null if the dialog is destroyed while it is open. The result is then
        // not read, saved stays false, and the delete below does nothing.
        QPointer<TfrmSetColumns> dialog = new TfrmSetColumns(owner);
        prepare(dialog);
        ShowModalForm(dialog);
        if (dialog)
            finish(dialog, 0);
        delete dialog.data();
    }
    if (saved)
        ShowHintBox(QStringLiteral("模块列已保存，重新打开此窗体可改变列设置！"));
    return saved;
}

} // namespace tavro::core

#include "moc_setcolumns.cpp"
