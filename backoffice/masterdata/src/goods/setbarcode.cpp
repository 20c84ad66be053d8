/*
 * An editable grid in which SKU barcodes are typed, picked or imported, and then saved together.
 * Each opening of the report attaches field handlers and tops the grid up with blank lines. A
 * change of goods text leads to a lookup or the goods picker, FillSkuLine copies the goods into
 * the line, and clearing colour and size there starts their own handlers. The busy flags stop
 * handlers from reacting to their own writes, and bulk changes suspend the handlers altogether.
 * Saving strips the blank lines, checks the rest and writes them in one transaction.
 */
#include "setbarcode.h"

#include "goodsforms.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/recovery.h"
#include "tavro/masterdata/colorsize.h"
#include "tavro/masterdata/goods.h"
#include "tavro/masterdata/goodsforms.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formparts.h"
#include "tavro/widgets/messages.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace tavro::masterdata {

using core::FormCreateArgs;

namespace {

// A cell editor with a "..." button at its right end; the button runs the column's command.
class EllipsisDelegate : public QStyledItemDelegate {
public:
    EllipsisDelegate(std::function<void()> command, QObject *parent) : QStyledItemDelegate(parent), m_command(std::move(command)) {}

    // Builds a frame holding the line edit and the button. The view knows only the frame, so
    // setEditorData and setModelData find the edit by its object name.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *frame = new QFrame(parent);
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *edit = new QLineEdit(frame);
        edit->setObjectName(QStringLiteral("edit"));
        edit->setFrame(false);
        auto *button = new QToolButton(frame);
        button->setText(QStringLiteral("..."));
        row->addWidget(edit, 1);
        row->addWidget(button);
        // Focus given to the frame by the view goes on to the edit, so typing works as soon as the
        // cell opens.
        frame->setFocusProxy(edit);
        const std::function<void()> command = m_command;
        QObject::connect(button, &QToolButton::clicked, frame, [this, frame, command] {
            // The typed text is dropped: the command clears the cell and picks anew.
            auto *self = const_cast<EllipsisDelegate *>(this);
            // Closing comes before the command, so no editor is open over the cell while the
            // command writes to it and a modal picker runs. No commitData is sent, so setModelData
            // is not called. The cast is needed because createEditor is const and the signal is
            // not.
            emit self->closeEditor(frame, QAbstractItemDelegate::RevertModelCache);
            command();
        });
        return frame;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *edit = editor->findChild<QLineEdit *>(QStringLiteral("edit")))
            edit->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *edit = editor->findChild<QLineEdit *>(QStringLiteral("edit")))
            model->setData(index, edit->text(), Qt::EditRole);
    }

private:
    std::function<void()> m_command;
};

// Sets a handler's flag while it writes, so that its own writes do not call it again.
class Busy {
public:
    // The old value is put back rather than false, so scopes can nest: GoodsTextChange holds
    // m_goodsBusy, FillSkuLine sets it again, and the flag is still true when the inner scope
    // ends.
    explicit Busy(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Busy() { m_flag = m_was; }

private:
    bool &m_flag;
    bool m_was;
};

// The default for chooseImportFile, which can be replaced to supply a path without a dialog. A
// cancelled dialog gives an empty name, which tbWordClick takes as nothing to do.
QString askImportFile(QWidget *owner)
{
    const QString file = QFileDialog::getOpenFileName(owner, QStringLiteral("导入"), QString(),
                                                      QStringLiteral("EXCEL文件(*.xls);;所有文件(*.*)"));
    return file;
}

} // namespace

TfrmSetBarCode::TfrmSetBarCode(const FormCreateArgs &args) : TfrmRootReport(args), chooseImportFile(askImportFile)
{
    setWindowTitle(QStringLiteral("自定义条码"));
    setModuleCName(QStringLiteral("自定义条码"));
    setMDataSQL(QStringLiteral("SqlSetBarCode"));
    resize(960, 600);

    edtGoodsCode = AddEditBox(QStringLiteral("edtGoodsCode"), QStringLiteral("GoodsCode"), core::ConditionTag::TextContains, QStringLiteral("商品编号"));
    edtGoodsName = AddEditBox(QStringLiteral("edtGoodsName"), QStringLiteral("GoodsName"), core::ConditionTag::TextContains, QStringLiteral("商品名称"));
    edtBarCode = AddEditBox(QStringLiteral("edtBarCode"), QStringLiteral("a.BarCode"), core::ConditionTag::TextContains, QStringLiteral("条形码"));

    // The cast is unchecked: the head bar's layout has to be a QHBoxLayout for insertWidget to
    // place the two new buttons at its left end.
    auto *head = static_cast<QHBoxLayout *>(suitbHead->layout());
    tbSave = new QToolButton(suitbHead);
    tbSave->setObjectName(QStringLiteral("tbSave"));
    UseSaveButton(tbSave, bOtherA, QStringLiteral("保存"));
    tbD = new QToolButton(suitbHead);
    tbD->setObjectName(QStringLiteral("tbD"));
    tbD->setText(QStringLiteral("删除行"));
    head->insertWidget(0, tbSave);
    head->insertWidget(1, tbD);
    // The barcodes have no dates: no period menu.
    bbtCC->hide();
    // The print button deletes a saved barcode and the chart button imports a sheet.
    for (QToolButton *b : {suitbPrint, tbWord}) {
        b->setMenu(nullptr);
        b->setPopupMode(QToolButton::DelayedPopup);
        // actions() returns a list by value, so removing actions from the button does not disturb
        // the loop.
        for (QAction *a : b->actions())
            b->removeAction(a);
    }
    suitbPrint->setText(QStringLiteral("删除条码"));
    tbWord->setText(QStringLiteral("导入"));
    tbWord->show();

    // Saving hangs on the action and not on the button, as tbSave was tied to bOtherA above.
    OnAction(bOtherA, this, [this] { bOtherAExecute(); });
    connect(tbD, &QToolButton::clicked, this, [this] { RunGuarded([this] { tbDClick(); }); });
    connect(suitbPrint, &QToolButton::clicked, this, [this] { RunGuarded([this] { suitbPrintClick(); }); });
    connect(tbWord, &QToolButton::clicked, this, [this] { RunGuarded([this] { tbWordClick(); }); });
}

// The count is read by dtsReportAfterOpen: a list opened while the base method runs is filled up
// to 20 lines, later ones up to 50.
void TfrmSetBarCode::IniForm()
{
    m_blankLines = 20;
    TfrmRootReport::IniForm();
    m_blankLines = 50;
}

// The handlers can only be set once the dataset is open, because attachHandlers skips fields that
// do not exist. The blank lines come last and are added with the handlers suspended.
void TfrmSetBarCode::dtsReportAfterOpen()
{
    TfrmRootReport::dtsReportAfterOpen();
    attachHandlers(true);
    fillBlankLines(m_blankLines);
}

// Makes the report grid editable cell by cell and gives the goods code, colour and size columns
// the "..." editor. A column absent from the grid is skipped, and the grid owns the delegates as
// their parent.
void TfrmSetBarCode::initDbGrid(DataGrid *grid, const QString &dataSql)
{
    TfrmRootReport::initDbGrid(grid, dataSql);
    grid->setReadOnly(false);
    grid->setRowSelect(false);
    for (const char *field : {"GoodsCode", "ColorName", "SizeName"}) {
        const QString name = QLatin1String(field);
        const int column = grid->columnIndex(name);
        if (column >= 0)
            grid->setColumnDelegate(column, new EllipsisDelegate([this, name] { RunGuarded([&] { CellEllipsis(name); }); }, grid));
    }
}

// Blank lines are added and removed with the grid told once at the end: told of each row as it
// came and went, the grid scrolled after the moving current row and painted rows of both states.
void TfrmSetBarCode::fillBlankLines(int count)
{
    dtsReport.suspendHandlers();
    dtsReport.disableControls();
    // Appending moves the current row, so the position is kept and restored below; a negative one,
    // from a list without a current row, becomes 0.
    const int keep = dtsReport.recNo();
    // The count is the total to reach, not the number to add: 12 lines with a count of 50 get 38
    // more, and 60 lines get none.
    while (dtsReport.rowCount() < count) {
        dtsReport.append();
        dtsReport.post();
    }
    dtsReport.moveTo(keep < 0 ? 0 : keep);
    dtsReport.enableControls();
    dtsReport.resumeHandlers();
}

// Deletes every line whose field is empty or holds only blanks.
void TfrmSetBarCode::removeLinesWithout(const QString &field)
{
    dtsReport.suspendHandlers();
    dtsReport.disableControls();
    // Runs from the last row up, because a deletion shifts the rows below it; going down, the row
    // after each deleted one would be missed.
    for (int r = dtsReport.rowCount() - 1; r >= 0; --r) {
        if (dtsReport.value(r, field).toString().trimmed().isEmpty()) {
            dtsReport.moveTo(r);
            dtsReport.deleteRow();
        }
    }
    dtsReport.enableControls();
    dtsReport.resumeHandlers();
}

// Sets the four handlers, or with on false replaces them by empty ones. Each is tied to a field by
// name, and a field the query did not return is passed over.
void TfrmSetBarCode::attachHandlers(bool on)
{
    const auto set = [&](const char *field, Dataset::FieldHandler handler) {
        if (dtsReport.hasField(QLatin1String(field)))
            dtsReport.setFieldHandler(QLatin1String(field), on ? std::move(handler) : Dataset::FieldHandler());
    };
    set("GoodsCode", [this](Dataset &, const QString &f) { GoodsTextChange(f); });
    set("GoodsName", [this](Dataset &, const QString &f) {
        // Changes of the goods name are ignored until FillSkuLine has filled a line from a goods.
        if (m_lineFilled)
            GoodsTextChange(f);
    });
    set("ColorName", [this](Dataset &, const QString &) { ColorNameChange(); });
    set("SizeName", [this](Dataset &, const QString &) { SizeNameChange(); });
}

// ---------------------------------------------------------------- line entry

void TfrmSetBarCode::GoodsTextChange(const QString &field)
{
    if (m_goodsBusy)
        return;
    // Held until the method ends, and so for as long as the picker is open: the goods fields
    // written by FillSkuLine do not start another lookup.
    Busy busy(m_goodsBusy);
    const QString text = dtsReport.text(field).trimmed();
    if (!text.isEmpty()) {
        // The typed text must equal the name, the code or the barcode of goods not stopped; a part
        // of it does not match. If several goods fit, the lowest GoodsNo wins without asking.
        Dataset goods = sharedDb().query(QStringLiteral("SELECT * FROM JBGoods WHERE StopFlag=0 AND (GoodsName=? OR GoodsCode=? OR BarCode=?) "
                                                        "ORDER BY GoodsNo LIMIT 1"),
                                         Params{text, text, text});
        if (!goods.isEmpty()) {
            goods.first();
            FillSkuLine(goods);
            return;
        }
    }
    // Reached with empty text, as after the "..." button clears the code, or when nothing matched;
    // the text then goes to the picker as its starting value.
    openGoodsPicker(text);
}

void TfrmSetBarCode::openGoodsPicker(const QString &text)
{
    // The condition is written for the picker's own query, where the goods table has the alias a.
    // The count mark PickGoods returns is not needed, as the lines are filled in the callback.
    PickGoods(this, text, QStringLiteral(" a.StopFlag=0"), [this](const QString &goodsNo, int last) { WMSelectGoods(goodsNo, last); });
}

void TfrmSetBarCode::WMSelectGoods(const QString &goodsNo, int last)
{
    Dataset goods = sharedDb().query(QStringLiteral("SELECT * FROM JBGoods WHERE GoodsNo=?"), Params{goodsNo});
    goods.first();
    {
        Busy busy(m_goodsBusy);
        FillSkuLine(goods);
    }
    if (last == 1) {
        dtsReport.post();
        // Row numbers start at 0, so in a list of 50 the last line is 49. There a fresh line is
        // appended, with handlers suspended, to take the next goods.
        if (dtsReport.recNo() >= dtsReport.rowCount() - 1) {
            dtsReport.suspendHandlers();
            dtsReport.append();
            dtsReport.post();
            dtsReport.resumeHandlers();
        } else {
            dtsReport.next();
        }
    } else if (last == 2) {
        dtsReport.post();
        // After the last goods the line stays in edit state, so the user can go on typing in it.
        dtsReport.edit();
    }
}

// Writes a goods into the current line and then lets colour and size be settled. It can open up to
// two modal pickers before it returns.
void TfrmSetBarCode::FillSkuLine(const Dataset &goods)
{
    Busy busy(m_goodsBusy);
    if (dtsReport.isEmpty()) {
        dtsReport.append();
    }
    // Goods that were not found clear the line's number, code and name; its colour and size are
    // left alone and no picker opens.
    if (goods.isEmpty()) {
        for (const char *f : {"GoodsNo", "GoodsCode", "GoodsName"})
            dtsReport.setValue(QLatin1String(f), QVariant());
        dtsReport.post();
        return;
    }
    // The options and the group numbers are copied before the names are cleared below, because the
    // colour and size handlers read them from the line.
    for (const char *f : {"GoodsNo", "GoodsCode", "GoodsName", "CSOptions", "CGroupNo", "SGroupNo"})
        dtsReport.setValue(QLatin1String(f), goods.value(QLatin1String(f)));
    m_lineFilled = true;
    // The previous goods' colour and size go first, so that a pick cancelled below leaves the
    // line without them rather than with a colour or size of another goods.
    for (const char *f : {"ColorNo", "ColorCode", "SizeNo", "SizeCode"})
        dtsReport.setValue(QLatin1String(f), QVariant());
    // Clearing colour and size runs their handlers: pickers, or the generic member.
    dtsReport.setValue(QStringLiteral("ColorName"), QVariant());
    dtsReport.setValue(QStringLiteral("SizeName"), QVariant());
    dtsReport.post();
}

// Settles the colour of the current line from CSOptions. With 3 or 1 the user picks from the
// goods' colour group; with other values the generic colour with code 00 is used. So goods with 1
// ask for a colour and get the generic size, goods with 2 the reverse, and goods with 3 ask for
// both.
void TfrmSetBarCode::ColorNameChange()
{
    if (m_colorBusy)
        return;
    // The write to ColorName at the end would call this handler again and open the picker a second
    // time.
    Busy busy(m_colorBusy);
    const int options = dtsReport.toInt(QStringLiteral("CSOptions"));
    QString no = kGeneric, code = QStringLiteral("00"), name = QStringLiteral("通用色");
    if (options == 3 || options == 1) {
        if (!PickColorSize(this, 1, dtsReport.text(QStringLiteral("CGroupNo")), dtsReport.text(QStringLiteral("GoodsName")), no, code, name)) {
            // No colour chosen: the line keeps none, not the one of the goods it named before.
            dtsReport.setValue(QStringLiteral("ColorNo"), QVariant());
            dtsReport.setValue(QStringLiteral("ColorCode"), QVariant());
            ShowMessageBox(QStringLiteral("没有选择颜色！"), QStringLiteral("提示"), QMessageBox::Information);
            dtsReport.setValue(QStringLiteral("ColorNo"), QVariant());
            dtsReport.setValue(QStringLiteral("ColorCode"), QVariant());
            return;
        }
    }
    dtsReport.setValue(QStringLiteral("ColorNo"), no);
    dtsReport.setValue(QStringLiteral("ColorCode"), code);
    dtsReport.setValue(QStringLiteral("ColorName"), name);
}

// The counterpart of ColorNameChange: options 3 and 2 ask for a size from the goods' size group,
// others take the generic one. Without any line no picker is opened.
void TfrmSetBarCode::SizeNameChange()
{
    if (m_sizeBusy)
        return;
    Busy busy(m_sizeBusy);
    const int options = dtsReport.toInt(QStringLiteral("CSOptions"));
    QString no = kGeneric, code = QStringLiteral("00"), name = QStringLiteral("通用码");
    if (!dtsReport.isEmpty() && (options == 3 || options == 2)) {
        if (!PickColorSize(this, 2, dtsReport.text(QStringLiteral("SGroupNo")), dtsReport.text(QStringLiteral("GoodsName")), no, code, name)) {
            // No size chosen: the line keeps none, not the one of the goods it named before.
            dtsReport.setValue(QStringLiteral("SizeNo"), QVariant());
            dtsReport.setValue(QStringLiteral("SizeCode"), QVariant());
            ShowMessageBox(QStringLiteral("没有选择尺码！"), QStringLiteral("提示"), QMessageBox::Information);
            dtsReport.setValue(QStringLiteral("SizeNo"), QVariant());
            dtsReport.setValue(QStringLiteral("SizeCode"), QVariant());
            return;
        }
    }
    dtsReport.setValue(QStringLiteral("SizeNo"), no);
    dtsReport.setValue(QStringLiteral("SizeCode"), code);
    dtsReport.setValue(QStringLiteral("SizeName"), name);
}

void TfrmSetBarCode::CellEllipsis(const QString &field)
{
    // Clearing the cell runs its handler, which opens the picker.
    if (dtsReport.isEmpty())
        fillBlankLines(1);
    // For the goods code this means GoodsTextChange finds empty text and goes straight to the
    // picker; for colour and size the outcome depends on the line's CSOptions.
    dtsReport.setValue(field, QVariant());
}

// ---------------------------------------------------------------- commands

void TfrmSetBarCode::bOtherAExecute()
{
    // A cell still being edited is posted first, so that its value is checked and saved with the
    // rest.
    if (dtsReport.state() != Dataset::State::Browse)
        dtsReport.post();
    // Drops the unused blank lines, and also lines where a goods was never settled. What remains
    // has both a number and a code, so the checks below need not look at them.
    removeLinesWithout(QStringLiteral("GoodsNo"));
    removeLinesWithout(QStringLiteral("GoodsCode"));
    // All lines are checked before any is written. The first one lacking a barcode, a colour or a
    // size becomes the current row, is named in a hint, and ends the save.
    for (int r = 0; r < dtsReport.rowCount(); ++r) {
        const QString code = dtsReport.value(r, QStringLiteral("GoodsCode")).toString();
        if (dtsReport.value(r, QStringLiteral("BarCode")).toString().trimmed().isEmpty()) {
            dtsReport.moveTo(r);
            ShowHintBox(code + QStringLiteral(" 条码为空！"));
            return;
        }
        if (dtsReport.value(r, QStringLiteral("ColorNo")).toString().isEmpty() || dtsReport.value(r, QStringLiteral("SizeNo")).toString().isEmpty()) {
            dtsReport.moveTo(r);
            ShowHintBox(code + QStringLiteral(" 颜色尺码为空！"));
            return;
        }
    }
    QList<SkuBarcodeLine> lines;
    for (int r = 0; r < dtsReport.rowCount(); ++r) {
        const auto v = [&](const char *f) { return dtsReport.value(r, QLatin1String(f)).toString(); };
        // The values follow the member order of SkuBarcodeLine. A line not saved before has an
        // empty BarNo.
        lines << SkuBarcodeLine{v("BarNo"), v("GoodsNo"), v("BarCode").trimmed(), v("ColorNo"), v("SizeNo")};
    }
    Connection &conn = sharedDb();
    try {
        // One transaction covers the whole list: commit is reached only if SaveSkuBarcodes got
        // through every line without throwing.
        Transaction tx(conn);
        SaveSkuBarcodes(conn, lines);
        tx.commit();
    } catch (const DbError &e) {
        // If the error is a lost connection and has been passed on, no second message is shown
        // here.
        if (core::PassConnectionLoss(e))
            return;
        const QString barcode = dtsReport.isEmpty() ? QString() : dtsReport.text(QStringLiteral("BarCode"));
        ShowMessageBox(QStringLiteral("保存条码[") + barcode + QStringLiteral("]失败！原因：") + e.text(), QStringLiteral("错误"),
                       QMessageBox::Critical);
        fillBlankLines(50);
        return;
    }
    // The saved lines keep their serials, so a second save rewrites the same rows.
    dtsReport.suspendHandlers();
    // Entry r belongs to row r, since the list was built from the rows in order and none has moved
    // since. The serials are written before mergeChanges, so these writes do not count as unsaved
    // work either.
    for (int r = 0; r < lines.size() && r < dtsReport.rowCount(); ++r)
        dtsReport.setValue(r, QStringLiteral("BarNo"), lines.at(r).barNo.toLongLong());
    // What is saved is no longer work that closing would drop.
    dtsReport.mergeChanges();
    dtsReport.first();
    dtsReport.resumeHandlers();
    ShowHintBox(QStringLiteral("保存成功！"));
    // The blank lines removed before the save come back, ready for further entry.
    fillBlankLines(50);
}

// Takes the current line out of the grid only; no statement is sent to the database here. Deleting
// a saved barcode is the task of suitbPrintClick.
void TfrmSetBarCode::tbDClick()
{
    if (dtsReport.isEmpty())
        return;
    dtsReport.suspendHandlers();
    dtsReport.deleteRow();
    dtsReport.resumeHandlers();
}

// Deletes the current line's barcode from the table after two questions. A line without BarNo has
// not been saved, so there is nothing to delete and the click does nothing.
void TfrmSetBarCode::suitbPrintClick()
{
    if (dtsReport.isEmpty() || dtsReport.isNull(QStringLiteral("BarNo")) || dtsReport.text(QStringLiteral("BarNo")).isEmpty())
        return;
    if (!AskBeforeLosing(QStringLiteral("删除后不能恢复，确实要删除该条吗？"), QStringLiteral("询问"), QMessageBox::Information))
        return;
    // The list is read again after the delete, which drops the other lines typed and not saved:
    // asked as 查 询 asks, before anything is deleted, so that 否 leaves the window as it was.
    if (!ConfirmReadAgain())
        return;
    // Deleting by the serial touches this one record, even if other lines name the same goods,
    // colour and size.
    sharedDb().exec(QStringLiteral("DELETE FROM JBClothBarCode WHERE BarNo=?"), Params{dtsReport.value(QStringLiteral("BarNo")).toLongLong()});
    suiBtQueryClick();
}

void TfrmSetBarCode::tbWordClick()
{
    const QString file = chooseImportFile ? chooseImportFile(this) : QString();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    ImportSheet(file);
}

// Replaces the lines of the grid by those of the sheet. Nothing is written to the database; the
// imported lines carry no BarNo and wait for the save command.
void TfrmSetBarCode::ImportSheet(const QString &path)
{
    // The whole sheet is read and resolved first: an unreadable workbook leaves the grid as it was.
    const QList<ImportedSku> rows = ReadSkuBarcodeSheet(sharedDb(), path);
    // The sheet's rows are already resolved. With the handlers running, writing GoodsCode would
    // start a lookup and writing ColorName could open a picker for every row.
    dtsReport.suspendHandlers();
    dtsReport.disableControls();
    while (!dtsReport.isEmpty()) {
        dtsReport.last();
        dtsReport.deleteRow();
    }
    for (const ImportedSku &sku : rows) {
        dtsReport.append();
        // The table pairs each field with a pointer into sku, which avoids copying the strings and
        // is valid because both live only for this turn of the loop.
        const std::pair<const char *, const QString *> values[] = {
            {"GoodsNo", &sku.goodsNo},     {"GoodsCode", &sku.goodsCode}, {"GoodsName", &sku.goodsName}, {"ColorNo", &sku.colorNo},
            {"ColorCode", &sku.colorCode}, {"ColorName", &sku.colorName}, {"SizeNo", &sku.sizeNo},       {"SizeCode", &sku.sizeCode},
            {"SizeName", &sku.sizeName},   {"BarCode", &sku.barCode}};
        for (const auto &[field, value] : values)
            dtsReport.setValue(QLatin1String(field), *value);
        dtsReport.post();
    }
    dtsReport.first();
    dtsReport.enableControls();
    dtsReport.resumeHandlers();
}

void RegisterSetBarCodeForm(core::FormRegistry &registry)
{
    registry.registerForm(QStringLiteral("TfrmSetBarCode"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSetBarCode(args); });
}

} // namespace tavro::masterdata

#include "moc_setbarcode.cpp"
