// The master-data forms and the condition dialog's value pickers.

#include "areas.h"
#include "masterforms.h"

#include "tavro/core/condition.h"
#include "tavro/core/rootreport.h"
#include "tavro/masterdata/goodsforms.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/masterdata/pinyin.h"
#include "tavro/masterdata/registerforms.h"

namespace tavro::masterdata {

namespace {

using Lookup = bool (*)(const QString &, const QString &, const QString &, Dataset &);

// A record picker: the lookup with an empty value and the condition "1=1" opens its dialog.
void recordPicker(int typeValue, Lookup lookup, const char *field, const char *keyField, const char *textField)
{
    // The lambda runs long after this function has returned and copies only the pointers, not the
    // characters, so the names passed in must live as long as the registration. String literals
    // do.
    setConditionPicker(typeValue, [=](QWidget *) -> std::optional<ConditionPick> {
        Dataset picked;
        lookup(QString::fromLatin1(field), QString(), QStringLiteral("1=1"), picked);
        // An empty result means that no record was chosen. It becomes nullopt, so the caller can
        // tell a cancelled pick from a record with blank texts.
        if (picked.isEmpty())
            return std::nullopt;
        // The key comes first and the shown text second: for type 10 the condition works with
        // GoodsNo while the user reads GoodsName.
        return ConditionPick{picked.text(QString::fromLatin1(keyField)), picked.text(QString::fromLatin1(textField))};
    });
}

// A type-tree picker: the node's path code is both used and shown.
void treePicker(int typeValue, const char *treeClass)
{
    setConditionPicker(typeValue, [=](QWidget *parent) -> std::optional<ConditionPick> {
        PickedNode node;
        // When no node is picked, the fields of node must not be used, so the check comes before
        // the return below.
        if (!PickTypeNode(QString::fromLatin1(treeClass), parent, node))
            return std::nullopt;
        return ConditionPick{node.autoCode, node.autoCode};
    });
}

// A picker of the report panels: the lookup with an empty value opens its dialog; the picked row's
// text field goes into the panel's edits.
void reportRecordPicker(int code, Lookup lookup, const char *field, const char *textField, const char *where = "")
{
    core::setReportPicker(code, [=](QWidget *) -> std::optional<core::ReportPick> {
        Dataset picked;
        // The search value is always empty here. The condition is empty too, unless the caller
        // passes its own, as the Expense registration does with "1=1".
        lookup(QString::fromLatin1(field), QString(), QString::fromLatin1(where), picked);
        if (picked.isEmpty())
            return std::nullopt;
        return core::ReportPick{picked.text(QString::fromLatin1(textField)), {}};
    });
}

void reportTreePicker(int code, const char *treeClass)
{
    core::setReportPicker(code, [=](QWidget *owner) -> std::optional<core::ReportPick> {
        PickedNode node;
        // Stricter than treePicker: a node without a key also counts as no choice.
        if (!PickTypeNode(QString::fromLatin1(treeClass), owner, node) || node.key.isEmpty())
            return std::nullopt;
        // Trees hand over two values, the name and the path code; the record pickers leave the
        // second one empty.
        return core::ReportPick{node.name, node.autoCode};
    });
}

} // namespace

void RegisterReportPickers()
{
    using namespace core::PickerCode;
    // The name is given twice because the first is the field to search by and the second the field
    // copied into the panel.
    reportRecordPicker(Supplier, LookupOrSelectSupplier, "SupplierName", "SupplierName");
    reportRecordPicker(Client, LookupOrSelectClient, "ClientName", "ClientName");
    // The three store codes differ only in which panel entry they serve, so they share one lookup.
    for (int code : {Store, OutStore, InStore})
        reportRecordPicker(code, LookupOrSelectStore, "StoreName", "StoreName");
    reportRecordPicker(Account, LookupOrSelectAccount, "AccSubjectName", "AccSubjectName");
    reportRecordPicker(Salesman, LookupOrSelectSalesman, "EmployeeName", "EmployeeName");
    reportRecordPicker(Employee, LookupOrSelectEmployee, "EmployeeName", "EmployeeName");
    reportRecordPicker(Goods, LookupOrSelectGoods, "GoodsName", "GoodsName");
    reportRecordPicker(Expense, LookupOrSelectExpense, "ExpenseName", "ExpenseName", "1=1");
    reportRecordPicker(Shop, LookupOrSelectShop, "ShopNAme", "ShopNAme");
    reportRecordPicker(Cashier, LookupOrSelectCashier, "CashierName", "CashierName");
    // LookupDepartment takes only the result dataset and does not fit the Lookup signature, so
    // this picker is written out by hand with the same empty check.
    core::setReportPicker(Department, [](QWidget *) -> std::optional<core::ReportPick> {
        Dataset picked;
        LookupDepartment(picked);
        if (picked.isEmpty())
            return std::nullopt;
        return core::ReportPick{picked.text(QStringLiteral("DepartmentName")), {}};
    });
    reportTreePicker(SupplierType, "TfrmSupplierType");
    reportTreePicker(ClientType, "TfrmClientTpye");
    reportTreePicker(GoodsType, "TfrmGoodsType");
}

void RegisterConditionPickers()
{
    // The numbers are the type values under which the pickers are registered, so a changed number
    // detaches its picker from the conditions using that type.
    recordPicker(10, LookupOrSelectGoods, "GoodsName", "GoodsNo", "GoodsName");
    recordPicker(11, LookupOrSelectClient, "ClientName", "ClientNo", "ClientName");
    recordPicker(12, LookupOrSelectSupplier, "SupplierName", "SupplierNo", "SupplierName");
    recordPicker(13, LookupOrSelectStore, "StoreName", "StoreNo", "StoreName");
    recordPicker(14, LookupOrSelectSalesman, "EmployeeName", "EmployeeNo", "EmployeeName");
    recordPicker(15, LookupOrSelectEmployee, "EmployeeName", "EmployeeNo", "EmployeeName");
    recordPicker(16, LookupOrSelectExpense, "ExpenseName", "ExpenseNo", "ExpenseCode");
    recordPicker(17, LookupOrSelectAccount, "AccSubjectName", "AccSubjectNo", "AccSubjectName");
    recordPicker(18, LookupOrSelectShop, "ShopNAme", "ShopNo", "ShopNAme");
    recordPicker(19, LookupOrSelectCashier, "CashierName", "CashierNo", "CashierName");
    // Tree classes are named by string and must match the registered form name letter for letter:
    // TfrmGoodsType and TfrmDepartMent come from RegisterCompanyForms, TfrmExpenseType from
    // RegisterFinanceForms.
    treePicker(20, "TfrmSupplierType");
    treePicker(21, "TfrmGoodsType");
    treePicker(22, "TfrmClientTpye");
    treePicker(25, "TfrmExpenseType");
    treePicker(26, "TfrmDepartMent");
}

void registerForms(core::FormRegistry &registry)
{
    RegisterPartnerForms(registry);
    RegisterCompanyForms(registry);
    RegisterFinanceForms(registry);
    RegisterRetailForms(registry);
    RegisterLabelForms(registry);
    RegisterPickerForms(registry);
    registerPinyinForms(registry);
    // The pickers only store lambdas here; the tree classes they name are looked up when a picker
    // runs, not during registration.
    RegisterConditionPickers();
    RegisterReportPickers();
    RegisterGoodsForms(registry);
}

} // namespace tavro::masterdata
