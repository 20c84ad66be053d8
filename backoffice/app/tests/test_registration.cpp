#include "registerall.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/rootreport.h"
#include "tavro/documents/document.h"
#include "tavro/masterdata/lookup.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

using namespace tavro;

namespace {

// Registered forms that no menu command opens (editors, dialogs opened from other forms). A class
// goes here only when it is opened by name from somewhere else.
const QStringList kNonMenuForms = {
    QStringLiteral("TfrmSelectBOrder"), // the purchase-order picker, opened from documents that draw on orders
    QStringLiteral("TfrmSelectSOrder"), // the sales-order picker, likewise
    QStringLiteral("TfrmSelectCKJHOrder"), // the warehouse purchase picker, opened by its window's query
    QStringLiteral("TfrmSelectReBOrder"),  // the purchase-return picker, opened from return-outs
    QStringLiteral("TfrmSelectCKXSOrder"), // the warehouse sales picker, opened by its window's query
    QStringLiteral("TfrmSelectReSOrder"),  // the sales-return picker, opened from return-ins
    QStringLiteral("TfrmSelectXSExpense"), // the sales-expense picker, opened by its window's query
    QStringLiteral("TfrmSelectXSPay"),     // the customer-receipt picker, opened by its window's query
    QStringLiteral("TfrmSelectReciveDetail"), // the open-receivables dialog of the customer receipt
    QStringLiteral("TfrmSelectJHExpense"), // the purchase-expense picker, opened by its window's query
    QStringLiteral("TfrmSelectJHPay"),     // the supplier-payment picker, likewise
    QStringLiteral("TfrmSelectPayDetail"), // the open-payables dialog of the supplier payment
    QStringLiteral("TfrmSelectGoods"),  // the pick dialog of many goods, opened from documents and barcode lists
    QStringLiteral("TfrmSelectColorSize"), // the colour-size picker, opened from the goods editor and barcode lines
    QStringLiteral("TfrmBarCodeInPut"), // one unit barcode, opened from the goods editor
    QStringLiteral("TfrmSelectQTSaleORder"), // the till-sale picker, opened by the till sales browser's query
    QStringLiteral("TfrmSetBom"),       // the components of one goods, opened from the bill-of-materials browser
    QStringLiteral("TfrmText"),         // a user-defined report with a date range, opened from the custom-report menu
    QStringLiteral("TfrmText1"),        // a user-defined report without one, likewise
    QStringLiteral("TfrmJDQueryInfo"),  // the simple-query fields, opened from the user-defined report list
    QStringLiteral("TfrmXTFConditionInfo"), // the advanced-query fields, likewise
};

// The menu's form classes and the pickers, which their lookups open by their own class names.
QSet<QString> formsOpenedByName()
{
    QSet<QString> known;
    for (const core::MenuEntry &e : core::menuEntries()) {
        if (e.formClass)
            known.insert(e.formClassText());
    }
    for (const masterdata::PickerDesc &desc : masterdata::PickerDescs())
        known.insert(desc.className);
    // Every document window opens its kind's picker by name.
    for (const documents::DocumentKind *kind : documents::allKinds())
        known.insert(kind->pickerClass);
    for (const QString &name : kNonMenuForms)
        known.insert(name);
    return known;
}

// A mistyped class name would leave its menu command disabled without any other sign.
TEST(FormRegistration, EveryRegisteredClassIsOpenedByTheMenuOrListedAsANonMenuForm)
{
    core::FormRegistry registry;
    app::registerAllForms(registry);
    const QStringList registered = registry.registeredForms();
    ASSERT_FALSE(registered.isEmpty());

    const QSet<QString> known = formsOpenedByName();
    for (const QString &className : registered)
        EXPECT_TRUE(known.contains(className)) << className.toStdString() << " is registered but no menu command opens it";
}

// The menu rows and the all-documents view's type table name document windows by class, as the
// kinds do: each kind's window is a menu command, and each type of the view opens a kind's window.
TEST(FormRegistration, MenuAndAllDocumentsViewNameTheKindsWindows)
{
    QSet<QString> menuForms, kindForms;
    for (const core::MenuEntry &e : core::menuEntries())
        if (e.formClass)
            menuForms.insert(e.formClassText());
    for (const documents::DocumentKind *kind : documents::allKinds()) {
        kindForms.insert(kind->formClass);
        EXPECT_TRUE(menuForms.contains(kind->formClass)) << kind->formClass.toStdString() << " has no menu command";
    }
    for (const QString &type : core::TfrmRootReport::DocumentTypeCaptions())
        EXPECT_TRUE(kindForms.contains(core::TfrmRootReport::DocumentClassOfType(type))) << type.toStdString();
}

TEST(FormRegistration, TheNonMenuListNamesOnlyRegisteredClasses)
{
    core::FormRegistry registry;
    app::registerAllForms(registry);
    for (const QString &name : kNonMenuForms)
        EXPECT_TRUE(registry.isRegistered(name)) << name.toStdString();
}

} // namespace
