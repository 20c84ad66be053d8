#pragma once

#include "tavro/core/formregistry.h"
#include "tavro/core/select.h"
#include "tavro/platform/dataset.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace tavro::masterdata {

// ---- pick dialogs of the master-data tables
//
// Every pick dialog is the select-dialog base configured by one row of a descriptor table; the
// class names (TfrmSelectClient, ...) are the rows' names, and each dialog carries the component
// name of its class ("frmSelectClient").

struct PickerDesc {
    enum class Tree {
        None,      // the list only
        All,       // the whole type table by AutoCode levels
        Children,  // level by level from the root with parent number "0"
    };

    QString className;     // "TfrmSelectClient"
    QString caption;       // "选择客户"
    QString dataSql;       // module SQL key of the list, "SQLSelectClient"
    QString addEditSql;    // module SQL key handed to the editor; empty: the list's own SQL
    QString rightModule;   // module whose bAdd/bEdit rights allow adding and editing here
    QString keyField;
    QString codeField;
    QString nameField;
    Tree tree = Tree::None;
    QString typeTable;     // side tree: table and its key, code, name and parent columns
    QString typeKey;
    QString typeCode;
    QString typeName;
    QString typeParent = QStringLiteral("ParentNo");
    QString rootCaption;   // caption of the tree's root node
    QString editorClass;   // the list's editor, created when registered with RegisterPickerEditor
    bool pinyinItem = false;   // offers the search kind "拼音码" while pinyin codes are on
    // Opens on a branch of the tree: the first top-level type when the picker's pickIncome is
    // set, else the second.
    bool incomeBranch = false;
    // Cost price (CostPrice) and purchase reference price (BRefPrice) shown only to operators
    // holding the matching price-view right.
    bool priceViews = false;
};

// The pick dialogs of the back office, and one by class name (nullptr when unknown).
const QList<PickerDesc> &PickerDescs();
const PickerDesc *FindPickerDesc(const QString &className);

// The list's editor of a picker, created with the picker as owner. The master-data lists register
// their editors here (by class name, e.g. "TfrmClientEdit"); a picker whose editor is not
// registered offers no add or edit.
using PickerEditorFactory = std::function<core::TfrmRootSet *(QWidget *owner)>;
void RegisterPickerEditor(const QString &editorClass, PickerEditorFactory factory);
void UnregisterPickerEditor(const QString &editorClass);
// The registered editor of a class, created with owner as parent; nullptr when none is registered.
core::TfrmRootSet *CreatePickerEditor(const QString &editorClass, QWidget *owner);

class TfrmSelectMaster : public core::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectMaster(const PickerDesc &desc, QWidget *parent = nullptr);
    const PickerDesc &desc() const { return m_desc; }
    // Set by the caller before the picker shows: a picker with an income branch opens on the
    // income items instead of the expense items.
    bool pickIncome = false;

    void initDbGrid(tavro::DataGrid *grid, const QString &dataSql) override;

protected:
    void FormCreate() override;
    // The base show, then the side tree; the expense picker then opens on its branch.
    void FormShow() override;
    void dtsSelectAfterOpen() override;

private:
    void applyPriceViews();
    PickerDesc m_desc;
};

// A picker of the table, owned by the caller (the application when owner is null).
std::unique_ptr<TfrmSelectMaster> CreatePicker(const PickerDesc &desc, QWidget *owner = nullptr);
// Registers every picker class with the form registry.
void RegisterPickerForms(core::FormRegistry &registry);

// ---- lookup-or-select
//
// A field that names a master-data row is filled by one of these routines: the typed text finds
// the row directly when it equals the caller's column (FieldName), or, for tables with pinyin
// codes, when exactly one row has it as its pinyin code; otherwise the table's pick dialog opens
// filtered by the text, and the picked row is read again by its key.
//
// FieldName is the caller's column (a plain or "a."-qualified name, checked as an identifier);
// Value, the typed text, is always bound; Where is a composed row condition of the caller without
// a leading "And" (values in it through sql::quote), empty for every row. On return the dataset
// holds exactly the row to use, or no row (with the table's columns) when nothing was found or
// picked. The answer is true when a row was found or picked. Database errors reach the caller;
// the dialog is freed on every path.

struct LookupDesc {
    QString table;         // "JBSupplier"
    // Restriction always added to the condition, e.g. " And a.StopFlag=0 ".
    QString restriction;
    // The table is queried with the alias a (the restriction and the picker's SQL name a.), and an
    // empty value opens the dialog at once instead of looking for an empty code.
    bool aliased = false;
    // Column of the pinyin codes tried when the code finds nothing (pinyin codes on); empty: none.
    QString pinyinField;
    const PickerDesc *picker = nullptr;
    // The row read again after the dialog comes back read-only (stores, cards).
    bool readOnlyAfterPick = false;
    // Handed to the picker (TfrmSelectMaster::pickIncome).
    bool pickIncome = false;
};

bool LookupOrSelect(const LookupDesc &desc, const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet);

bool LookupOrSelectEmployee(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet);
// Employees with CountermanFlag=1 only.
bool LookupOrSelectSalesman(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet);
bool LookupOrSelectSupplier(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet);
bool LookupOrSelectClient(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet);
bool LookupOrSelectStore(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet);
bool LookupOrSelectGoods(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet);
bool LookupOrSelectExpense(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet);
// The same, its picker opened on the income items (income true) or the expense items.
bool LookupOrSelectExpenseItem(bool income, const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet);
// Settlement accounts.
bool LookupOrSelectAccount(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet);
bool LookupOrSelectCard(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet);
bool LookupOrSelectShop(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet);
bool LookupOrSelectCashier(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet);

// ---- picking a node of a type tree
struct TypeLookupDesc {
    QString dialogClass;   // the tree dialog, created through the form registry
    QString table;
    QString keyField;
};

// Shows the tree dialog for picking (owned by the application) and, when it returned a node,
// opens the dataset on that row; otherwise the dataset is left as it was. An unregistered dialog class does nothing. Database errors reach the caller.
void LookupTypeNode(const TypeLookupDesc &desc, Dataset &dataSet);
// The department tree (TfrmDepartMent over JBDepartMent).
void LookupDepartment(Dataset &dataSet);

} // namespace tavro::masterdata
