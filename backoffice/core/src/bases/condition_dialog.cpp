/*
 * Lets the user build a list of query conditions and turns that list into an SQL filter with a
 * readable explanation. setFields supplies the selectable fields and setConditionRows the dataset
 * that collects conditions; the dialog edits that dataset in place. Choosing a field resets the
 * operators and picks one of several value editors, recorded in m_entry, which suitbAddClick later
 * uses to read the value. A new row must first pass FilterRowsToWhere on its own, and
 * suitbSaveClick runs the same conversion over the whole list after checking that the mandatory
 * fields are present.
 */
#include "tavro/core/condition.h"

#include "tavro/platform/usererror.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace tavro::core {

namespace {

// The columns of a condition row (the shape of XTFilterTemp).
const char *const kRowColumns[] = {"FieldsName", "CFieldName", "DataType", "TypeValue", "Operator",
                                   "AndOr",      "CValue1",    "CValue2",  "CValue"};

// The connector column is shown in bold.
class BoldDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option from the model, font included, so bold must be set after
        // it or it would be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setBold(true);
    }
};

// Adds only the columns that are missing, so it can be called on a dataset that already has some
// or all of them.
void addRowColumns(Dataset &rows)
{
    for (const char *column : kRowColumns)
        if (!rows.hasField(QString::fromLatin1(column)))
            rows.addField(QString::fromLatin1(column));
}

// The values are matched to kRowColumns by position: values[0] goes to FieldsName and values[8] to
// CValue. The list must not be longer than kRowColumns, and the columns must exist already, so
// addRowColumns comes first.
void appendRow(Dataset &rows, const QVariantList &values)
{
    rows.append();
    for (int i = 0; i < values.size(); ++i)
        rows.setValue(QString::fromLatin1(kRowColumns[i]), values.at(i));
    rows.post();
}

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Without this, Enter pressed in an input of the dialog could click one of the buttons,
    // because push buttons in a QDialog are auto-default.
    b->setAutoDefault(false);
    return b;
}

// Returns the pointer it was given, so a widget can be created, named and assigned in one
// expression with its own type kept.
template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

// Turns the UserError that FilterRowsToWhere throws for unusable rows into a hint box and a false
// result. Other exception types pass through to the caller.
bool FilterRowsToWhereHinted(const Dataset &rows, QString &condition, QString &explanation)
{
    try {
        FilterRowsToWhere(rows, condition, explanation);
        return true;
    } catch (const UserError &e) {
        ShowHintBox(e.text());
        return false;
    }
}

TfrmFilterCondition::TfrmFilterCondition(QWidget *parent) : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmFilterCondition"));
    setWindowTitle(QStringLiteral("查找条件设置"));
    buildControls();
    showEntry(Entry::None, false);
}

TfrmFilterCondition::~TfrmFilterCondition()
{
    // The grid lets go of the rows before they outlive the dialog.
    grdCondition->setDataset(nullptr);
}

// Creates every control first, then the layouts, then the connections, so no handler can run while
// a control pointer is still unset.
void TfrmFilterCondition::buildControls()
{
    cmbFieldName = named(new QComboBox(this), "cmbFieldName");
    cmbOperator = named(new QComboBox(this), "cmbOperator");
    edtValue = named(new QLineEdit(this), "edtValue");
    btSelectType = button(this, "btSelectType", ".......");
    cmbValue = named(new QComboBox(this), "cmbValue");
    pnlValue = named(new QWidget(this), "pnlValue");
    dteStart = named(new QDateEdit(pnlValue), "dteStart");
    dteEnd = named(new QDateEdit(pnlValue), "dteEnd");
    // The format matters beyond display: suitbAddClick stores the text of these two editors as the
    // condition values.
    for (QDateEdit *d : {dteStart, dteEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    suiComboBox1 = named(new QComboBox(this), "suiComboBox1");
    suiComboBox1->addItems({QStringLiteral("并且"), QStringLiteral("或者")});
    suiComboBox1->setCurrentIndex(0);

    grdCondition = named(new DataGrid(this), "grdCondition");
    grdCondition->setColumns({
        {QStringLiteral("CFieldName"), QStringLiteral("条件项目"), 120},
        {QStringLiteral("Operator"), QStringLiteral("比较符"), 70},
        {QStringLiteral("CValue"), QStringLiteral("条件值"), 180},
        {QStringLiteral("AndOr"), QStringLiteral("连接符号"), 70},
    });
    // Index 3 is the position of AndOr in the column list just above, counted from 0, so moving
    // that column means changing this number too.
    grdCondition->setColumnDelegate(3, new BoldDelegate(this));
    grdCondition->setReadOnly(true);
    grdCondition->setRowSelect(true);

    suitbAdd = button(this, "suitbAdd", "添  加");
    suitbSave = button(this, "suitbSave", "确  定");
    suitbCancel = button(this, "suitbCancel", "取  消");
    suibtDelete = button(this, "suibtDelete", "删  除");
    suibtClear = button(this, "suibtClear", "清  空");

    // The two dates and the label between them live in pnlValue, so showEntry can show or hide all
    // of them through one widget.
    auto *dates = new QHBoxLayout(pnlValue);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->addWidget(dteStart);
    dates->addWidget(new QLabel(QStringLiteral("至"), pnlValue));
    dates->addWidget(dteEnd);

    // The value editors share one cell of the grid. Hidden widgets take no room in a Qt layout, so
    // the ones showEntry leaves visible fill the space.
    auto *value = new QHBoxLayout;
    value->addWidget(edtValue, 1);
    value->addWidget(btSelectType);
    value->addWidget(cmbValue, 1);
    value->addWidget(pnlValue, 1);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("条件项目"), this), 0, 0);
    grid->addWidget(cmbFieldName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("比较符"), this), 0, 2);
    grid->addWidget(cmbOperator, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("条件值"), this), 1, 0);
    grid->addLayout(value, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("连接符号"), this), 1, 2);
    grid->addWidget(suiComboBox1, 1, 3);
    auto *edit = new QHBoxLayout;
    edit->addStretch();
    edit->addWidget(suitbAdd);
    edit->addWidget(suibtDelete);
    edit->addWidget(suibtClear);
    grid->addLayout(edit, 2, 0, 1, 4);
    grid->addWidget(grdCondition, 3, 0, 1, 4);
    auto *close = new QHBoxLayout;
    close->addStretch();
    close->addWidget(suitbSave);
    close->addWidget(suitbCancel);
    grid->addLayout(close, 4, 0, 1, 4);
    resize(560, 380);

    // This signal also fires when code changes the index, which is why setFields blocks it while
    // it fills the box.
    connect(cmbFieldName, &QComboBox::currentIndexChanged, this, [this] { cmbFieldNameClick(); });
    connect(btSelectType, &QPushButton::clicked, this, [this] { btSelectTypeClick(); });
    connect(suitbAdd, &QPushButton::clicked, this, [this] { suitbAddClick(); });
    connect(suitbSave, &QPushButton::clicked, this, [this] { suitbSaveClick(); });
    connect(suitbCancel, &QPushButton::clicked, this, [this] { suitbCancelClick(); });
    connect(suibtDelete, &QPushButton::clicked, this, [this] { suibtDeleteClick(); });
    connect(suibtClear, &QPushButton::clicked, this, [this] { suibtClearClick(); });
    // The delete handler works on the dataset's current row, so the double-clicked row has to be
    // made current first.
    connect(grdCondition, &DataGrid::cellDoubleClicked, this, [this](int row, int) {
        if (dtsQuery)
            dtsQuery->moveTo(row);
        suibtDeleteClick();
    });
}

// Gives the start of the preset date range, 15 days before today: on 20 March it is 5 March.
QDate TfrmFilterCondition::defaultStart()
{
    return QDate::currentDate().addDays(-15);
}

// Keeps a pointer to the caller's dataset, which must therefore stay alive while the dialog uses
// it. A null pointer leaves the field list empty.
void TfrmFilterCondition::setFields(Dataset *fields)
{
    dtsFields = fields;
    // Adding the first item to an empty combo box selects it and would fire the click handler in
    // the middle of filling. With signals blocked, the handler runs just once, through the direct
    // call at the end.
    const QSignalBlocker block(cmbFieldName);
    cmbFieldName->clear();
    // Each item carries its row number as data, and fieldRow uses that number to get back to the
    // field's record.
    for (int r = 0; fields && r < fields->rowCount(); ++r)
        cmbFieldName->addItem(fields->value(r, QStringLiteral("CFieldName")).toString(), r);
    cmbFieldName->setCurrentIndex(-1);
    cmbFieldNameClick();
}

// The rows stay the caller's: additions and deletions go straight into this dataset, not into a
// copy. With null, nothing can be added and suitbAddClick returns false.
void TfrmFilterCondition::setConditionRows(Dataset *rows)
{
    dtsQuery = rows;
    if (rows)
        addRowColumns(*rows);
    grdCondition->setDataset(rows);
}

// Gives the row of the selected field in dtsFields, or -1 when there is no dataset, no selection,
// or the stored number is beyond the present row count.
int TfrmFilterCondition::fieldRow() const
{
    if (!dtsFields || cmbFieldName->currentIndex() < 0)
        return -1;
    const int row = cmbFieldName->currentData().toInt();
    return row < dtsFields->rowCount() ? row : -1;
}

// Yields an empty string when no field is selected or the column is absent. Callers that convert
// the result with toInt then get 0.
QString TfrmFilterCondition::fieldValue(const QString &column) const
{
    const int row = fieldRow();
    if (row < 0 || !dtsFields->hasField(column))
        return {};
    return dtsFields->value(row, column).toString();
}

// Switches the value area to one kind of input and records it for suitbAddClick. With no field
// chosen, the text box stays visible but read-only. With a picker it is read-only too, so its text
// can come only from the selection button.
void TfrmFilterCondition::showEntry(Entry entry, bool picker)
{
    m_entry = entry;
    edtValue->setVisible(entry == Entry::Text || entry == Entry::None);
    edtValue->setReadOnly(picker || entry == Entry::None);
    btSelectType->setVisible(entry == Entry::Text && picker);
    cmbValue->setVisible(entry == Entry::List);
    pnlValue->setVisible(entry == Entry::Dates);
}

void TfrmFilterCondition::cmbFieldNameClick()
{
    cmbOperator->clear();
    cmbValue->clear();
    edtValue->clear();
    // The picked key belongs to the previous field and must not be stored under the new one.
    strRealValue.clear();
    if (fieldRow() < 0) {
        showEntry(Entry::None, false);
        return;
    }
    const int dataType = fieldValue(QStringLiteral("DataType")).toInt();
    const int typeValue = fieldValue(QStringLiteral("TypeValue")).toInt();
    cmbOperator->addItems(ConditionOperators(dataType));
    // findText gives -1 if the default is not among the operators. The box then shows no choice,
    // and suitbAddClick asks for one.
    cmbOperator->setCurrentIndex(cmbOperator->findText(DefaultConditionOperator(dataType)));

    // The kinds of input are tried in order: type 2 gets the date range, a type with a fixed list
    // gets the combo box, and everything else gets the text box, with a picker button if
    // IsPickerCode says so.
    if (typeValue == 2) {
        dteStart->setDate(defaultStart());
        dteEnd->setDate(QDate::currentDate());
        showEntry(Entry::Dates, false);
        return;
    }
    const QList<ConditionListItem> items = ConditionFixedList(typeValue);
    if (!items.isEmpty()) {
        for (const ConditionListItem &item : items)
            cmbValue->addItem(item.text, item.key);
        // Nothing is preselected, so the user has to choose a value before the condition can be
        // added.
        cmbValue->setCurrentIndex(-1);
        showEntry(Entry::List, false);
        return;
    }
    showEntry(Entry::Text, IsPickerCode(typeValue));
}

void TfrmFilterCondition::btSelectTypeClick()
{
    const int typeValue = fieldValue(QStringLiteral("TypeValue")).toInt();
    if (!IsPickerCode(typeValue))
        return;
    // A pick has a key for the query and a text for the reader. Closing the picker without a
    // choice empties both, so they cannot drift apart.
    const std::optional<ConditionPick> pick = PickConditionValue(typeValue, this);
    strRealValue = pick ? pick->key : QString();
    edtValue->setText(pick ? pick->text : QString());
}

// The result is always false, which lets suitbAddClick show the message, move the focus and leave
// in a single return.
bool TfrmFilterCondition::refuse(const QString &text, QWidget *focus)
{
    ShowMessageBox(text, QStringLiteral("提示"), QMessageBox::Information);
    focus->setFocus();
    return false;
}

// Checks the input, builds one condition row and appends it. True means the row was added; on each
// refusal the dataset is left as it was.
bool TfrmFilterCondition::suitbAddClick()
{
    if (fieldRow() < 0)
        return refuse(QStringLiteral("请选择条件项目！ "), cmbFieldName);
    if (cmbOperator->currentText().trimmed().isEmpty())
        return refuse(QStringLiteral("请选择比较符！ "), cmbOperator);
    const int dataType = fieldValue(QStringLiteral("DataType")).toInt();
    const int typeValue = fieldValue(QStringLiteral("TypeValue")).toInt();
    QString key, end, shown;
    switch (m_entry) {
    case Entry::None:
    case Entry::Text:
        if (edtValue->text().trimmed().isEmpty())
            return refuse(QStringLiteral("请输入条件值！ "), edtValue);
        if (suiComboBox1->currentText().trimmed().isEmpty())
            return refuse(QStringLiteral("请选择连接符号！ "), cmbFieldName);
        // Values compared as numbers are checked here as well, not only number fields.
        if ((dataType == 2 || dataType == 6) && !isNumberText(edtValue->text(), kConditionNumbers))
            return refuse(QStringLiteral("你输入的不是数字类型,请输入数字！ "), edtValue);
        shown = edtValue->text();
        // For a picker field the stored value is the key behind the selection, while the row still
        // displays the picked text.
        key = IsPickerCode(typeValue) ? strRealValue : shown;
        break;
    case Entry::List:
        if (cmbValue->currentText().trimmed().isEmpty())
            return refuse(QStringLiteral("请输入条件值！ "), cmbValue);
        key = cmbValue->currentData().toString();
        shown = cmbValue->currentText();
        break;
    case Entry::Dates:
        if (!IsDateText(dteStart->text()) || !IsDateText(dteEnd->text()))
            return refuse(QStringLiteral("请输入起止日期！ "), dteStart);
        // A range from 5 to 20 March 2024 gives key 2024-03-05, end 2024-03-20 and the shown text
        // 2024-03-05至2024-03-20.
        key = dteStart->text();
        end = dteEnd->text();
        shown = key + QStringLiteral("至") + end;
        break;
    }
    // The order must follow kRowColumns, since appendRow assigns by position. Only a date range
    // fills CValue2; for other inputs it stays a null variant.
    const QVariantList values{fieldValue(QStringLiteral("FieldsName")),
                              fieldValue(QStringLiteral("CFieldName")),
                              dataType,
                              typeValue,
                              cmbOperator->currentText(),
                              suiComboBox1->currentText(),
                              key,
                              end.isEmpty() ? QVariant() : QVariant(end),
                              shown};
    // A row is taken only when the builder can turn it into SQL; its hint says why not.
    Dataset probe;
    addRowColumns(probe);
    appendRow(probe, values);
    QString condition, explanation;
    // The check runs before the dtsQuery test, so the user gets the hint for a bad condition even
    // when there is no dataset to add to.
    if (!FilterRowsToWhereHinted(probe, condition, explanation) || !dtsQuery)
        return false;
    appendRow(*dtsQuery, values);
    return true;
}

// Each field whose DemandFlag is 1 must occur in at least one condition row. The first one missing
// is reported and the dialog stays open, so the user can add it and confirm again.
void TfrmFilterCondition::suitbSaveClick()
{
    // With no condition dataset, an empty one is used, so the mandatory check and the conversion
    // need no separate null handling.
    Dataset none;
    const Dataset &rows = dtsQuery ? *dtsQuery : none;
    for (int r = 0; dtsFields && r < dtsFields->rowCount(); ++r) {
        if (dtsFields->value(r, QStringLiteral("DemandFlag")).toInt() != 1)
            continue;
        const QString field = dtsFields->value(r, QStringLiteral("FieldsName")).toString();
        bool present = false;
        // Field names are compared without regard to case, so a row for billdate satisfies a
        // mandatory BillDate.
        for (int q = 0; q < rows.rowCount() && !present; ++q)
            present = rows.value(q, QStringLiteral("FieldsName")).toString().compare(field, Qt::CaseInsensitive) == 0;
        if (!present) {
            ShowHintBox(QStringLiteral("查询条件 [%1] 为必须添加的条件！%2请将它添加到查询条件中。").arg(field, QStringLiteral("\r")));
            return;
        }
    }
    // The results go directly into the members the caller reads. If the conversion fails, blnIsOK
    // is not set and the dialog remains open.
    if (!FilterRowsToWhereHinted(rows, strFilterString, strFilterExplain))
        return;
    blnIsOK = true;
    accept();
}

void TfrmFilterCondition::suitbCancelClick()
{
    blnIsOK = false;
    reject();
}

// Removes the current row of the dataset; with no dataset or no rows it does nothing.
void TfrmFilterCondition::suibtDeleteClick()
{
    if (dtsQuery && !dtsQuery->isEmpty())
        dtsQuery->deleteRow();
}

void TfrmFilterCondition::suibtClearClick()
{
    if (dtsQuery)
        dtsQuery->clear();
}

} // namespace tavro::core
