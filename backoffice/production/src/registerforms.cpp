/*
 * Tells the form registry how to build the production windows by name. An entry pairs a class name
 * with a factory that returns a new widget when it is called, so registering builds no window. The
 * fixed windows hand on the full creation arguments, while the order pickers share one class and
 * differ by document kind and caption.
 */
#include "tavro/production/registerforms.h"

#include "bom.h"
#include "planning.h"
#include "productionbills.h"
#include "requery.h"

#include "tavro/core/formregistry.h"
#include "tavro/documents/productionkinds.h"

namespace tavro::production {

using core::FormCreateArgs;

void registerForms(core::FormRegistry &registry)
{
    // The key is plain text that the compiler does not check against the class, so renaming a
    // class means changing its key by hand.
    registry.registerForm(QStringLiteral("TfrmSCMPlan"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmSCMPlan(a); });
    registry.registerForm(QStringLiteral("TfrmSCManuOrder"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmSCManuOrder(a); });
    registry.registerForm(QStringLiteral("TfrmSCTakeMaterial"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmSCTakeMaterial(a); });
    registry.registerForm(QStringLiteral("TfrmReturnMaterial"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmReturnMaterial(a); });
    registry.registerForm(QStringLiteral("TfrmSCInStoreOrder"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmSCInStoreOrder(a); });
    registry.registerForm(QStringLiteral("TfrmSCBom"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmSCBom(a); });
    registry.registerForm(QStringLiteral("TfrmSCCBOM"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmSCCBOM(a); });
    registry.registerForm(QStringLiteral("TfrmSetBom"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmSetBom(a); });
    registry.registerForm(QStringLiteral("TfrmAutoCreatePlan"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmAutoCreatePlan(a); });
    registry.registerForm(QStringLiteral("TfrmSCSOmrpBala"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmSCSOmrpBala(a); });
    registry.registerForm(QStringLiteral("TfrmMRPCalculate"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmMRPCalculate(a); });
    registry.registerForm(QStringLiteral("TfrmQrySCRequery"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmQrySCRequery(a); });
    // The pickers: one class over each kind's module SQL keys, with its own caption.
    const std::pair<const documents::DocumentKind *, const char *> pickers[] = {
        {&documents::masterPlanKind(), "选择主生产计划单"}, {&documents::manuOrderKind(), "选择生产单"},
        {&documents::takeMaterialKind(), "选择领料单"},      {&documents::returnMaterialKind(), "选择退料单"},
        {&documents::inStoreKind(), "选择生产入库单"},
    };
    for (const auto &[kind, caption] : pickers) {
        const QString title = QString::fromUtf8(caption);
        // The factory outlives this function and its local table, so it holds its own copies of
        // the kind pointer and the title. The pointer still refers to the kind object, which must
        // live as long as the entry. From the arguments the picker gets only the owner.
        registry.registerForm(kind->pickerClass, [kind = kind, title](const FormCreateArgs &a) -> QWidget * {
            return new documentforms::TfrmSelectKindOrder(a.owner, *kind, title);
        });
    }
}

} // namespace tavro::production
