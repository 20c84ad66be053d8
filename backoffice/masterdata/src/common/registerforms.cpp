// The master-data forms and the condition dialog's value pickers.

#include "areas.h"
#include "masterforms.h"

#include "tavro/core/condition.h"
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
    setConditionPicker(typeValue, [=](QWidget *) -> std::optional<ConditionPick> {
        Dataset picked;
        lookup(QString::fromLatin1(field), QString(), QStringLiteral("1=1"), picked);
        if (picked.isEmpty())
            return std::nullopt;
        return ConditionPick{picked.text(QString::fromLatin1(keyField)), picked.text(QString::fromLatin1(textField))};
    });
}

// A type-tree picker: the node's path code is both used and shown.
void treePicker(int typeValue, const char *treeClass)
{
    setConditionPicker(typeValue, [=](QWidget *parent) -> std::optional<ConditionPick> {
        PickedNode node;
        if (!PickTypeNode(QString::fromLatin1(treeClass), parent, node))
            return std::nullopt;
        return ConditionPick{node.autoCode, node.autoCode};
    });
}

} // namespace

void RegisterConditionPickers()
{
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
    RegisterConditionPickers();
    RegisterGoodsForms(registry);
}

} // namespace tavro::masterdata
