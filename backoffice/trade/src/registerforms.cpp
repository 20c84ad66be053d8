/*
 * Fills the form registry with the purchasing, sales and finance windows, each as a class name
 * paired with a factory that builds it on request; no window is constructed here. Document windows
 * receive the whole creation arguments, while pickers and detail dialogs receive the owner widget,
 * some with a document kind and a caption as well. Callers reach a window through its name string,
 * so these strings are a contract that the compiler does not check. Purchasing and sales entries
 * are written out one by one; the finance entries come from a loop over their kinds.
 */
#include "tavro/trade/registerforms.h"

#include "buyorder.h"
#include "cwbill.h"
#include "salereturnorder.h"
#include "buyreturnorder.h"
#include "ckjhorder.h"
#include "ckxsorder.h"
#include "jhexpense.h"
#include "jhpay.h"
#include "saleorder.h"
#include "xsexpense.h"
#include "xspay.h"

#include "tavro/core/formregistry.h"
#include "tavro/documents/finance.h"
#include "tavro/documents/purchasing.h"

namespace tavro::trade {

using core::FormCreateArgs;

void registerForms(core::FormRegistry &registry)
{
    registry.registerForm(QStringLiteral("TfrmBuyOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmBuyOrder(args); });
    registry.registerForm(QStringLiteral("TfrmSelectBOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectBOrder(args.owner); });
    registry.registerForm(QStringLiteral("TfrmBuyReturnOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmBuyReturnOrder(args); });
    registry.registerForm(QStringLiteral("TfrmCKJHOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmCKJHOrder(args); });
    registry.registerForm(QStringLiteral("TfrmSelectCKJHOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectCKJHOrder(args.owner); });
    registry.registerForm(QStringLiteral("TfrmSelectReBOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectReBOrder(args.owner); });
    registry.registerForm(QStringLiteral("TfrmJHExpense"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmJHExpense(args); });
    registry.registerForm(QStringLiteral("TfrmSelectJHExpense"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectJHExpense(args.owner); });
    registry.registerForm(QStringLiteral("TfrmJHPay"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmJHPay(args); });
    registry.registerForm(QStringLiteral("TfrmSelectPayDetail"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectPayDetail(args.owner); });
    // There is no class of this name here: the general finder is given the supplier payment kind,
    // and the registered name stands for that pairing, not for a C++ type.
    registry.registerForm(QStringLiteral("TfrmSelectJHPay"), [](const FormCreateArgs &args) -> QWidget * {
        return new documentforms::TfrmSelectKindOrder(args.owner, documents::supplierPaymentKind(), QStringLiteral("选择付款单"));
    });
    registry.registerForm(QStringLiteral("TfrmSaleOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSaleOrder(args); });
    registry.registerForm(QStringLiteral("TfrmSelectSOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectSOrder(args.owner); });
    registry.registerForm(QStringLiteral("TfrmCKXSOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmCKXSOrder(args); });
    registry.registerForm(QStringLiteral("TfrmSelectCKXSOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectCKXSOrder(args.owner); });
    registry.registerForm(QStringLiteral("TfrmXSExpense"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmXSExpense(args); });
    registry.registerForm(QStringLiteral("TfrmSelectXSExpense"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectXSExpense(args.owner); });
    registry.registerForm(QStringLiteral("TfrmXSPay"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmXSPay(args); });
    registry.registerForm(QStringLiteral("TfrmSelectXSPay"), [](const FormCreateArgs &args) -> QWidget * {
        return new documentforms::TfrmSelectKindOrder(args.owner, documents::customerReceiptKind(), QStringLiteral("选择销售收款单"));
    });
    // The customer receipt asks for this dialog by the same string, in the dialogClass of its
    // PaySide, so the two spellings must change together.
    registry.registerForm(QStringLiteral("TfrmSelectReciveDetail"),
                          [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectReciveDetail(args.owner); });
    registry.registerForm(QStringLiteral("TfrmSelectReSOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectReSOrder(args.owner); });
    registry.registerForm(QStringLiteral("TfrmSaleReturnOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSaleReturnOrder(args); });
    // The finance documents: one window class and one finder class over their kinds.
    struct Finance {
        const documents::DocumentKind &kind;
        const char *finderCaption = nullptr;
    };
    // The entries are temporaries that last just as long as the loop, so nothing a factory keeps
    // may refer to f.
    for (const Finance &f : {Finance{documents::otherExpenseKind(), "选择其他费用单"}, Finance{documents::otherIncomeKind(), "frmSelectCWInCome"},
                             Finance{documents::bankTransferKind(), "选择银行存取款单"}}) {
        // Takes the address of the kind behind the reference, not of f. The factories run after
        // the loop has ended, so the kind objects must outlive the registry's use of them.
        const documents::DocumentKind *kind = &f.kind;
        const QString caption = QString::fromUtf8(f.finderCaption);
        // Both registered names come from the kind, so a further finance document needs just
        // another entry in the list above.
        registry.registerForm(kind->formClass, [kind](const FormCreateArgs &args) -> QWidget * { return new TfrmCWBill(args, *kind); });
        // The caption is captured by value, which gives each finder its own copy after the loop
        // variable is gone.
        registry.registerForm(kind->pickerClass,
                              [kind, caption](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectCWBill(args.owner, *kind, caption); });
    }
}

} // namespace tavro::trade
