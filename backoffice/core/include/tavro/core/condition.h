#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/numbertext.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <climits>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavro {
class DataGrid;
class TDateInput;
}

namespace tavro::core {

// ---- query conditions of list, picker and report forms
//
// A condition is a list of rows "field, comparison, value" joined by "并且" (and) or "或者" (or),
// kept in a dataset of the shape of XTFilterTemp (FieldsName, CFieldName, DataType, TypeValue,
// Operator, AndOr, CValue1, CValue2, CValue). The fields a module offers are its XTFCondition
// rows. Data types: 1 text, 2 number, 3 date, 4 type-tree code, 5 other value compared as text,
// 6 other value compared as number.

// What a condition takes for a number: digits, optionally a point and digits, a sign only in
// front; no exponent and no bare fraction (".5", "5."); each digit run within the 32-bit range
// and the whole part above -99999999, the old integer reader's answer for unreadable text.
inline const NumberTextRules kConditionNumbers{false, false, false, std::pair<qint64, qint64>{-99999998, INT_MAX}};
// A date written year-month-day ("2024-03-01", also "2024-3-1").
bool IsDateText(const QString &text);

// Turns the visible rows into a SQL condition and its readable explanation. The condition starts
// with " and "; callers strip it (StripLeadingConnector) or put a condition such as " 1=1 " in
// front. A row's connector joins it to the rows before it, so the first row's connector is
// ignored, and when a later row uses "或者" all clauses are put in one pair of parentheses: what
// the caller puts in front always still restricts every row.
//
// Values reach the text only as quoted literals. None of the comparisons is a pattern of the
// user's: 包含, 不包含, 左包含, 右包含 and type codes add their own % and escape a typed % or _
// (and \), which match themselves. Numbers and dates are checked and written in their canonical
// form. A row that cannot be turned into SQL (a value that is no number or no
// date, a comparison or data type the builder does not know, a field that is no plain field or
// expression) raises UserError naming the field, with both texts empty.
void FilterRowsToWhere(const Dataset &rows, QString &condition, QString &explanation);
// FilterRowsToWhere for a form: the refused row's message is shown in a hint; false then.
bool FilterRowsToWhereHinted(const Dataset &rows, QString &condition, QString &explanation);
// An explanation narrowed by one more "caption 等于 value", worded and joined as the rows' are.
QString ExplanationAndEqual(const QString &explanation, const QString &caption, const QString &value);

// The term selecting the rows whose date field lies from `from` to `to`, both days included:
// "F>='from' and F<'day after to' ". It keeps what "DayDiff(F,from)<=0 and DayDiff(F,to)>=0"
// selects, and an index on the field serves it, which a function of the field cannot.
QString DateRangeTerm(const QString &field, const QDate &from, const QDate &to);

// The condition without its leading connector: the text after the first "and " or "or " found
// within its first five characters (letter case ignored); other texts come back unchanged.
QString StripLeadingConnector(const QString &condition);

// The comparisons the dialog offers for a data type, and the one preselected.
QStringList ConditionOperators(int dataType);
QString DefaultConditionOperator(int dataType);

// The fixed lists of value kinds 31 to 36: shown text and key.
struct ConditionListItem {
    QString text;
    QString key;
};
QList<ConditionListItem> ConditionFixedList(int typeValue);  // empty for other value kinds

// Value kinds 10 to 26 are picked, not typed: records (10-19) and type-tree nodes (20-26).
bool IsPickerCode(int typeValue);

// A picked value: the key used in SQL and the text shown (a tree node's auto-code is both).
struct ConditionPick {
    QString key;
    QString text;
};
// Opens the selection of one value kind; nullopt when the user cancelled.
using ConditionPicker = std::function<std::optional<ConditionPick>(QWidget *parent)>;
// Binds the selection of a value kind (the master-data lookups, the type trees register theirs);
// an empty picker unbinds it. Returns the previous one. A picker code without a picker leaves the
// value empty.
ConditionPicker setConditionPicker(int typeValue, ConditionPicker picker);
// Runs the picker bound to a value kind; nullopt when none is bound or the user cancelled.
std::optional<ConditionPick> PickConditionValue(int typeValue, QWidget *parent);

// ---- the condition dialog ("查找条件设置")
class TfrmFilterCondition : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmFilterCondition(QWidget *parent = nullptr);
    ~TfrmFilterCondition() override;

    // Set by the caller before the dialog runs: the module's query fields (XTFCondition rows) and
    // the condition rows, shared with the calling form so that they stay between calls. Neither
    // is owned.
    void setFields(Dataset *fields);
    void setConditionRows(Dataset *rows);
    Dataset *dtsFields = nullptr;
    Dataset *dtsQuery = nullptr;

    // Set by the dialog.
    QString strRealValue;      // key of the last picked record
    QString strFilterString;   // the condition, starting with its connector
    QString strFilterExplain;
    bool blnIsOK = false;      // true after 确定

    QComboBox *cmbFieldName = nullptr;
    QComboBox *cmbOperator = nullptr;
    QLineEdit *edtValue = nullptr;
    QPushButton *btSelectType = nullptr;
    QComboBox *cmbValue = nullptr;
    QWidget *pnlValue = nullptr;
    TDateInput *dteStart = nullptr;
    TDateInput *dteEnd = nullptr;
    QComboBox *suiComboBox1 = nullptr;   // connector
    DataGrid *grdCondition = nullptr;
    QPushButton *suitbAdd = nullptr;
    QPushButton *suitbSave = nullptr;
    QPushButton *suitbCancel = nullptr;
    QPushButton *suibtDelete = nullptr;
    QPushButton *suibtClear = nullptr;

    // The user's operations (the buttons and the field list run them).
    void cmbFieldNameClick();
    void btSelectTypeClick();
    bool suitbAddClick();      // true when a row was added
    void suitbSaveClick();
    void suitbCancelClick();
    void suibtDeleteClick();
    void suibtClearClick();

    // The date range preset: today - 15 days to today.
    static QDate defaultStart();


private:
    enum class Entry { None, Text, List, Dates };
    void buildControls();
    void showEntry(Entry entry, bool picker);
    int fieldRow() const;   // row of the chosen field in dtsFields, -1 when none
    QString fieldValue(const QString &column) const;
    bool refuse(const QString &text, QWidget *focus);

    Entry m_entry = Entry::None;
};

// ---- the base form's condition routine
//
// Runs the condition dialog for the form's module: its query fields are the XTFCondition rows of
// the form's ModuleNo, its rows the form's dtsQuery (given the shape of XTFilterTemp on the first
// call and kept for the next). After 确定 condition is the built condition without its leading
// connector and explanation its readable text; after Cancel both are empty. Raises DbError when
// the fields cannot be read (both are empty then; the calling form's guard shows it).
void ShowFilterDialog(TfrmRoot &form, QString &condition, QString &explanation);

} // namespace tavro::core
