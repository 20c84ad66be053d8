// The goods pick dialog of many goods, the barcode input dialog and the colour-size in-use check.

#include "goodsforms.h"
#include "setbarcode.h"

#include "tavro/masterdata/colorsize.h"
#include "tavro/masterdata/goodsforms.h"
#include "tavro/platform/procedures.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace tavro::masterdata {

using namespace tavro::core;

// Tells whether goods in this colour and size are already used, as judged by the stored procedure.
// The database is not asked, and the answer is false, when there is no goods number, when both
// colour and size are empty, or in view mode; one of colour and size alone is enough to ask.
bool IsColorSizeInUse(const QString &goodsNo, const QString &colorNo, const QString &sizeNo, bool viewMode)
{
    if (goodsNo.isEmpty() || (colorNo.isEmpty() && sizeNo.isEmpty()) || viewMode)
        return false;
    return sharedDb().call(QStringLiteral("P_CheckGoodsInUsing"), Params{goodsNo, colorNo, sizeNo}).returnValue.toInt() == 1;
}

// ============================================================================ goods pick dialog

const PickerDesc &SelectGoodsDesc()
{
    // Built once, on the first call, as a copy of the single-goods picker with three entries
    // changed. TfrmSelectGoodsOne must be known to FindPickerDesc by then, because its result is
    // dereferenced at once.
    static const PickerDesc desc = [] {
        PickerDesc p = *FindPickerDesc(QStringLiteral("TfrmSelectGoodsOne"));
        p.className = QStringLiteral("TfrmSelectGoods");
        p.rightModule = QStringLiteral("frmGoodsInfo");
        p.editorClass = QStringLiteral("TfrmGoodsEdit");
        return p;
    }();
    return desc;
}

// Runs the picker modally and calls onPicked for each goods while the dialog is still open, so the
// lines are already handled when this returns. The result is 0 unless Enter in the grid set 1 or a
// pick by button or double-click set 2.
int PickGoods(QWidget *owner, const QString &text, const QString &where, const std::function<void(const QString &goodsNo, int last)> &onPicked)
{
    TfrmSelectGoods dialog(owner);
    dialog.strCodeFieldValue = text;
    dialog.strNameFieldValue = text;
    dialog.strWhereSelect = where;
    QObject::connect(&dialog, &TfrmSelectGoods::goodsPicked, &dialog, [&onPicked](const QString &goodsNo, int last) { onPicked(goodsNo, last); });
    core::ShowModalForm(&dialog);
    return dialog.intChangeTap;
}

TfrmSelectGoods::TfrmSelectGoods(QWidget *parent) : TfrmSelectMaster(SelectGoodsDesc(), parent)
{
    dbgSelect->setRowSelect(true);
    dbgSelect->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The button and the double-click pick every selected row, not only the current one.
    disconnect(dbgSelect, &DataGrid::cellDoubleClicked, this, nullptr);
    // Drops the connections the base constructor made to this same object; without this one click
    // would run both the base pick and pickSelected. It has to come before the connects below, or
    // it would cut them too.
    disconnect(suibtSelect, &QPushButton::clicked, this, nullptr);
    connect(dbgSelect, &DataGrid::cellDoubleClicked, this, [this] { suibtSelect->click(); });
    connect(suibtSelect, &QPushButton::clicked, this, [this] { RunGuarded([this] { pickSelected(); }); });
}

// The mark is cleared on every showing, so a value left by an earlier pick does not count as the
// result of this one.
void TfrmSelectGoods::FormShow()
{
    TfrmSelectMaster::FormShow();
    intChangeTap = 0;
}

// Sends goodsPicked for each selected row from top to bottom, then closes the dialog. With an
// empty list it returns and leaves the dialog open.
void TfrmSelectGoods::pickSelected()
{
    if (dtsSelect.isEmpty())
        return;
    // The loop below moves the cursor, so the current row is kept for the return values.
    const int current = dtsSelect.recNo();
    QList<int> rows;
    if (QItemSelectionModel *sel = dbgSelect->view()->selectionModel()) {
        for (const QModelIndex &i : sel->selectedRows())
            rows << i.row();
    }
    // The selection model gives no promise of row order. The row numbers serve directly as dataset
    // positions, so the grid has to show the rows in dataset order.
    std::sort(rows.begin(), rows.end());
    // Base pick on the row under the cursor: the return values, blnSelect.
    dtsSelect.moveTo(current);
    returnKeyValue = dtsSelect.text(strTableKey);
    returnCodeValue = dtsSelect.text(strCodeFieldName);
    returnNameValue = dtsSelect.text(strNameFieldName);
    blnSelect = true;
    // The second argument tells the receiver whether more goods follow: rows 9, 2 and 5 are sent
    // as 2, 5, 9 with the marks 1, 1, 2.
    for (int i = 0; i < rows.size(); ++i) {
        // Enter has already set 1 in FormKeyDown, and that value must survive; only a pick by
        // button or double-click arrives here with 0.
        if (intChangeTap == 0)
            intChangeTap = 2;
        if (!dtsSelect.moveTo(rows.at(i)))
            continue;
        const QString goodsNo = dtsSelect.text(QStringLiteral("GoodsNo"));
        if (!goodsNo.isEmpty())
            emit goodsPicked(goodsNo, i == rows.size() - 1 ? 2 : 1);
    }
    accept();
}

// Enter picks only while the focus is inside the grid; elsewhere, as in a search box, the base
// class handles the key.
bool TfrmSelectGoods::FormKeyDown(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && dbgSelect->isAncestorOf(QApplication::focusWidget())) {
        // Set before the click, because pickSelected puts 2 wherever it still finds 0.
        intChangeTap = 1;
        // The row under the cursor joins the selection.
        const QModelIndex at = dbgSelect->view()->currentIndex();
        // Select without Clear keeps the rows already chosen, and Rows takes the whole row, since
        // selectedRows() leaves out rows that are only partly selected.
        if (at.isValid())
            dbgSelect->view()->selectionModel()->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        suibtSelect->click();
        return true;
    }
    return TfrmSelectMaster::FormKeyDown(event);
}

// ============================================================================ barcode input

TfrmBarCodeInPut::TfrmBarCodeInPut(QWidget *parent) : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmBarCodeInPut"));
    setWindowTitle(u8("条形码"));
    // A dialog of the goods editor: it follows the goods list's rights.
    MainModuleNo = QStringLiteral("frmGoodsInfo");
    auto *box = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    suidbBarCode = new QLineEdit(this);
    suidbBarCode->setObjectName(QStringLiteral("suidbBarCode"));
    form->addRow(u8("条形码"), suidbBarCode);
    box->addLayout(form);
    auto *units = new QHBoxLayout;
    suiRadioButton1 = new QRadioButton(u8("基本单位"), this);
    suiRadioButton2 = new QRadioButton(u8("小件单位"), this);
    suiRadioButton3 = new QRadioButton(u8("大件单位"), this);
    suiRadioButton1->setObjectName(QStringLiteral("suiRadioButton1"));
    suiRadioButton2->setObjectName(QStringLiteral("suiRadioButton2"));
    suiRadioButton3->setObjectName(QStringLiteral("suiRadioButton3"));
    for (QRadioButton *r : {suiRadioButton1, suiRadioButton2, suiRadioButton3}) {
        // Qt refuses to uncheck the checked button of an auto-exclusive group, while FormShow must
        // be able to clear all three. The toggled handlers below keep the choice single instead.
        r->setAutoExclusive(false);
        units->addWidget(r);
    }
    box->addLayout(units);
    auto *buttons = new QHBoxLayout;
    suibtOK = new QPushButton(u8("确定[F5]"), this);
    suibtOK->setObjectName(QStringLiteral("suibtOK"));
    suibtCancel = new QPushButton(u8("取消[Esc]"), this);
    suibtCancel->setObjectName(QStringLiteral("suibtCancel"));
    buttons->addStretch();
    buttons->addWidget(suibtOK);
    buttons->addWidget(suibtCancel);
    box->addLayout(buttons);
    connect(suibtOK, &QPushButton::clicked, this, [this] { suibtOKClick(); });
    connect(suibtCancel, &QPushButton::clicked, this, [this] { suibtCancelClick(); });
    for (QRadioButton *r : {suiRadioButton1, suiRadioButton2, suiRadioButton3}) {
        // Unchecking the others raises toggled(false) on them, which returns at once, so the
        // handlers do not call each other in a circle.
        connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
            if (!on)
                return;
            for (QRadioButton *other : {suiRadioButton1, suiRadioButton2, suiRadioButton3})
                if (other != r)
                    other->setChecked(false);
        });
    }
}

// Copies strBarCode, intBarType and blnEdit into the controls, so the caller sets them before
// showing the form. Without blnEdit the text is read-only and only cancelling remains.
void TfrmBarCodeInPut::FormShow()
{
    TfrmRootDialog::FormShow();
    suidbBarCode->setText(strBarCode);
    suidbBarCode->setReadOnly(!blnEdit);
    for (QWidget *w : std::initializer_list<QWidget *>{suibtOK, suiRadioButton1, suiRadioButton2, suiRadioButton3})
        w->setEnabled(blnEdit);
    QRadioButton *radios[] = {suiRadioButton1, suiRadioButton2, suiRadioButton3};
    // The index is the unit type: 0 checks the first button, 1 the second, 2 the third. Another
    // value leaves all three unchecked.
    for (int i = 0; i < 3; ++i)
        radios[i]->setChecked(i == intBarType);
    suidbBarCode->setFocus();
}

// Hands the input back through strBarCode and intBarType. Since an empty code is refused here and
// cancelling clears strBarCode, a caller can tell the two apart by whether strBarCode is empty.
void TfrmBarCodeInPut::suibtOKClick()
{
    if (!suibtOK->isEnabled())
        return;
    if (suidbBarCode->text().isEmpty()) {
        ShowErrorBox(u8("条形码不能为空！"));
        return;
    }
    QRadioButton *radios[] = {suiRadioButton1, suiRadioButton2, suiRadioButton3};
    // With no button checked, intBarType keeps the value it came with.
    for (int i = 0; i < 3; ++i)
        if (radios[i]->isChecked())
            intBarType = i;
    strBarCode = suidbBarCode->text();
    CloseForm(this);
}

void TfrmBarCodeInPut::suibtCancelClick()
{
    strBarCode.clear();
    CloseForm(this);
}

// F5 and Esc go through the same methods as the buttons, so Esc also clears strBarCode. F5 with
// the OK button disabled is passed on to the base class.
bool TfrmBarCodeInPut::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && suibtOK->isEnabled()) {
        suibtOKClick();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        suibtCancelClick();
        return true;
    }
    return TfrmRootDialog::FormKeyDown(event);
}

void RegisterGoodsForms(FormRegistry &registry)
{
    RegisterColorSizeForms(registry);
    RegisterGoodsListForms(registry);
    RegisterSetBarCodeForm(registry);
    registry.registerForm(QStringLiteral("TfrmSelectGoods"), [](const FormCreateArgs &args) -> QWidget * {
        auto *form = new TfrmSelectGoods(args.owner);
        // The flag makes an owned picker a window of its own instead of a child drawn inside its
        // owner.
        if (args.owner)
            form->setWindowFlags(form->windowFlags() | Qt::Dialog);
        return form;
    });
    registry.registerForm(QStringLiteral("TfrmBarCodeInPut"),
                                [](const FormCreateArgs &args) -> QWidget * { return new TfrmBarCodeInPut(args.owner); });
}

} // namespace tavro::masterdata

#include "tavro/masterdata/moc_goodsforms.cpp"
