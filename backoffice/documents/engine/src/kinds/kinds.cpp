/*
 * Gathers the document kinds in one list and finds a kind by its module number or form class. The
 * kinds live in static objects behind their own functions, so the list holds only pointers, which
 * stay valid while the program runs. A new kind must be added to the list before findKind can
 * return it.
 */
#include "tavro/documents/document.h"
#include "tavro/documents/finance.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/documents/purchasing.h"
#include "tavro/documents/stockkinds.h"
#include "tavro/documents/retailkinds.h"
#include "tavro/documents/webshopkinds.h"

namespace tavro::documents {

const QList<const DocumentKind *> &allKinds()
{
    // Built on the first call, which also builds each kind named here.
    static const QList<const DocumentKind *> kinds{&purchaseOrderKind(), &salesOrderKind(), &warehousePurchaseKind(),
                                                   &purchaseReturnKind(), &purchaseExpenseKind(), &supplierPaymentKind(), &salesDeliveryKind(),
                                                   &salesExpenseKind(), &customerReceiptKind(),
                                                   &openingStockKind(), &transferKind(), &otherInOutKind(), &assemblyKind(),
                                                   &disassemblyKind(), &lossKind(), &stockCheckKind(), &wholeCheckKind(),
                                                   &countEntryKind(),
                                                   &salesReturnKind(), &otherExpenseKind(), &otherIncomeKind(), &bankTransferKind(),
                                                   &masterPlanKind(), &manuOrderKind(), &takeMaterialKind(), &returnMaterialKind(),
                                                   &inStoreKind(),
                                                   &promotionKind(), &costAdjustmentKind(),
                                                   &webShopOrderKind(), &webShopDeliveryKind()};
    return kinds;
}

const DocumentKind *findKind(const QString &moduleNoOrClass)
{
    // Either name may match, in any letter case, and the first match in list order wins. A name
    // that matches nothing gives nullptr, which the caller must check.
    for (const DocumentKind *k : allKinds())
        if (k->moduleNo.compare(moduleNoOrClass, Qt::CaseInsensitive) == 0 || k->formClass.compare(moduleNoOrClass, Qt::CaseInsensitive) == 0)
            return k;
    return nullptr;
}

} // namespace tavro::documents
