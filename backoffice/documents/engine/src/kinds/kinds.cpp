#include "tavro/documents/document.h"
#include "tavro/documents/purchasing.h"
#include "tavro/documents/stockkinds.h"
#include "tavro/documents/retailkinds.h"

namespace tavro::documents {

const QList<const DocumentKind *> &allKinds()
{
    static const QList<const DocumentKind *> kinds{&purchaseOrderKind(), &salesOrderKind(), &warehousePurchaseKind(),
                                                   &purchaseReturnKind(), &purchaseExpenseKind(), &supplierPaymentKind(), &salesDeliveryKind(),
                                                   &salesExpenseKind(), &customerReceiptKind(),
                                                   &openingStockKind(), &transferKind(), &otherInOutKind(), &assemblyKind(),
                                                   &disassemblyKind(), &lossKind(), &stockCheckKind(), &wholeCheckKind(),
                                                   &countEntryKind(),
                                                   &promotionKind(), &costAdjustmentKind()};
    return kinds;
}

const DocumentKind *findKind(const QString &moduleNoOrClass)
{
    for (const DocumentKind *k : allKinds())
        if (k->moduleNo.compare(moduleNoOrClass, Qt::CaseInsensitive) == 0 || k->formClass.compare(moduleNoOrClass, Qt::CaseInsensitive) == 0)
            return k;
    return nullptr;
}

} // namespace tavro::documents
