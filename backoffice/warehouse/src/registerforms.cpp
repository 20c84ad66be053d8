/*
 * Tells the form registry how to build the stock document windows and the pickers that go with
 * them. Each window gets a factory under its class name, so callers can open it by name without
 * knowing its type. The pickers share a single class and are registered in a loop over a table of
 * document kinds and captions.
 */
#include "tavro/warehouse/registerforms.h"

#include "kits.h"
#include "stockbills.h"
#include "stockcounts.h"

#include "tavro/core/formregistry.h"
#include "tavro/documents/stockkinds.h"

namespace tavro::warehouse {

using core::FormCreateArgs;

void registerForms(core::FormRegistry &registry)
{
    // The name has to match the string by which callers ask for the window; the compiler can't
    // check it against the class.
    registry.registerForm(QStringLiteral("TfrmInitStoreGoods"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmInitStoreGoods(a); });
    registry.registerForm(QStringLiteral("TfrmCKMove"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmCKMove(a); });
    registry.registerForm(QStringLiteral("TfrmCKOtherInOut"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmCKOtherInOut(a); });
    registry.registerForm(QStringLiteral("TfrmCKLose"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmCKLose(a); });
    registry.registerForm(QStringLiteral("TfrmCKCombine"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmCKCombine(a); });
    registry.registerForm(QStringLiteral("TfrmCKDepart"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmCKDepart(a); });
    registry.registerForm(QStringLiteral("TfrmCKCheck"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmCKCheck(a); });
    registry.registerForm(QStringLiteral("TfrmCKAllCheck"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmCKAllCheck(a); });
    registry.registerForm(QStringLiteral("TfrmCKInputCheck"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmCKInputCheck(a); });
    // The pickers: one class over each kind's module SQL keys, with its own caption.
    const std::pair<const documents::DocumentKind *, const char *> pickers[] = {
        {&documents::openingStockKind(), "选择期初库存录入单"}, {&documents::transferKind(), "选择调拨单"},
        {&documents::otherInOutKind(), "选择其他收发货单"},      {&documents::lossKind(), "选择报损单"},
        {&documents::assemblyKind(), "选择组装单"},            {&documents::disassemblyKind(), "选择拆卸单"},
        {&documents::stockCheckKind(), "选择盘点单(方法1)"},     {&documents::wholeCheckKind(), "选择盘点单（方法2）"},
        {&documents::countEntryKind(), "选择盘点录入单（方法2）"},
    };
    // A further kind needs just a row in the table, since its registration name comes from the
    // kind itself.
    for (const auto &[kind, caption] : pickers) {
        const QString title = QString::fromUtf8(caption);
        // The factory can run after this function has returned, so it holds its own copies of the
        // pointer and the title. The kind pointed to has to outlive the registration.
        registry.registerForm(kind->pickerClass, [kind = kind, title](const FormCreateArgs &a) -> QWidget * {
            return new TfrmSelectStockOrder(a.owner, *kind, title);
        });
    }
}

} // namespace tavro::warehouse
