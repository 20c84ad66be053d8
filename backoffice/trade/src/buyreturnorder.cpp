#include "buyreturnorder.h"

#include "tavro/documents/purchasing.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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
    bt = new QPushButton(QStringLiteral("......."), this);
    bt->setObjectName(QStringLiteral("bt"));
    bt->setMaximumWidth(40);
    PlaceHeaderControls(QStringLiteral("订单号"), 1, 2, {suidbBuyOrder, bt});
    connect(bt, &QPushButton::clicked, this, [this] { RunAction([this] { btClick(); }); });
    // A return offers every settlement mode: goods out at once, the prepayment refunded, or both.
    for (QCheckBox *box : {chkSelectStore, chkSelectPay, chkSelectPayNStore})
        box->setVisible(true);
}

void TfrmBuyReturnOrder::btClick()
{
    if (intEdit != 1 || !Editing()) {
        ShowErrorBox(QStringLiteral("单据不是新增单据，不能选单号"));
        return;
    }
    dtsMain.post();
    documents::Document probe(DocumentSession(), *Kind());
    probe.newDocument();
    probe.header() = dtsMain;
    const QString number = PickDocument(QStringLiteral("TfrmSelectBOrder"), documents::ReturnSourceCondition(probe));
    if (number.isEmpty())
        return;
    documents::ReturnTakeOver result = documents::ReturnTakeOver::NoSuchOrder;
    FillFromSource([&](documents::Document &doc) {
        result = documents::FillReturnFromOrder(doc, number);
        return result != documents::ReturnTakeOver::NoSuchOrder;
    });
    if (result == documents::ReturnTakeOver::NothingReceived)
        ShowHintBox(QStringLiteral("该进货订单商品未入库！"));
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

#include "moc_buyreturnorder.cpp"
