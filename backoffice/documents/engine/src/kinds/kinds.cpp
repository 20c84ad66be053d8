#include "tavro/documents/document.h"
#include "tavro/documents/purchasing.h"

namespace tavro::documents {

const QList<const DocumentKind *> &allKinds()
{
    static const QList<const DocumentKind *> kinds{&purchaseOrderKind(), &salesOrderKind(), &warehousePurchaseKind(), &salesDeliveryKind(),
                                                   &salesExpenseKind(), &customerReceiptKind()};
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
