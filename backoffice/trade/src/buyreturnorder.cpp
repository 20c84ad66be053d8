#include "buyreturnorder.h"

#include "tavro/documents/purchasing.h"
#include "tavro/widgets/dateinput.h"

#include <QLabel>
#include <QLineEdit>

namespace tavro::trade {

TfrmBuyReturnOrder::TfrmBuyReturnOrder(const core::FormCreateArgs &args) : TfrmBuyOrder(args)
{
    setWindowTitle(QStringLiteral("进货退回单"));
    // A return has no delivery date; its place shows the source order.
    dbDeliveryDate->hide();
    if (auto *l = findChild<QLabel *>(QStringLiteral("lbldbDeliveryDate")))
        l->hide();
    if (auto *l = findChild<QLabel *>(QStringLiteral("lblsuidbStoreName")))
        l->setText(QStringLiteral("仓库"));
    suidbBuyOrder = HeaderEdit("suidbBuyOrder", QStringLiteral("ReturnOrderNo"));
    suidbBuyOrder->setReadOnly(true);
    PlaceHeaderControls(QStringLiteral("订单号"), 1, 2, {suidbBuyOrder});
}

void TfrmBuyReturnOrder::FormCreate()
{
    // The order's own set-up would bind the order kind.
    documentforms::TfrmRootOrderBill::FormCreate();
    UseKind(documents::purchaseReturnKind());
}

void TfrmBuyReturnOrder::LineAmountChange(const QString &field)
{
    // Received quantities bound an order's lines, not a return's.
    documentforms::TfrmRootOrderBill::LineAmountChange(field);
}

} // namespace tavro::trade
