/*
 * Builds the sales return header and takes a sales order over into a new return. btClick checks
 * that the return can still be filled, lets the operator choose an order under a condition worked
 * out from the current header, and passes the number to FillFromSourceOrder. That method fills the
 * document through the base's FillFromSource and tells the operator when the order had nothing to
 * take over.
 */
#include "salereturnorder.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/goodsquery.h"
#include "tavro/core/modulestore.h"
#include "tavro/documents/document.h"
#include "tavro/documents/returntakeover.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavro::trade {

using namespace tavro::core;
using namespace tavro::documentforms;

TfrmSaleReturnOrder::TfrmSaleReturnOrder(const FormCreateArgs &args) : TfrmSalesBill(args)
{
    setWindowTitle(QStringLiteral("销售退回单"));
    PlaceClient(1, 0);
    suidbStoreName = LookupEdit("suidbStoreName", QStringLiteral("StoreName"), 3);
    btSelectStore = ChooserButton("btSelectStore", 3);
    PlaceHeaderControls(QStringLiteral("退货仓库"), 1, 1, {suidbStoreName, btSelectStore});
    suidbSaleOrder = HeaderEdit("suidbSaleOrder", QStringLiteral("ReturnOrderNo"));
    suidbSaleOrder->setReadOnly(true);
    suidbSaleOrder->setProperty("tavroAlwaysReadOnly", true);
    bt = new QPushButton(QStringLiteral("......."), pnlMain);
    bt->setObjectName(QStringLiteral("bt"));
    connect(bt, &QPushButton::clicked, this, [this] { RunAction([this] { btClick(); }); });
    PlaceHeaderControls(QStringLiteral("订单号"), 1, 2, {suidbSaleOrder, bt});

    PlaceStaff(2, 0);
    suidbPreAmount = HeaderEdit("suidbPreAmount", QStringLiteral("PreAmount"));
    PlaceHeaderControls(QStringLiteral("预收金额"), 2, 2, {suidbPreAmount})->setObjectName(QStringLiteral("lblPreAmount"));

    PlaceAccount(3, 0);
    grbSelectType = AddSettleBoxes(QStringLiteral("预收"));
    // A return offers every settlement mode.
    for (QCheckBox *box : grbSelectType->findChildren<QCheckBox *>())
        box->setVisible(true);
    static_cast<QGridLayout *>(pnlMain->layout())->addWidget(grbSelectType, 3, 2, 1, 3);

    PlaceMemo(4, 3);
}

void TfrmSaleReturnOrder::FormCreate()
{
    TfrmSalesBill::FormCreate();
    UseKind(documents::salesReturnKind());
}

void TfrmSaleReturnOrder::btClick()
{
    // intEdit is 1 for a new document, and an enabled bSave means it is still being entered;
    // otherwise the return keeps its lines.
    if (intEdit != 1 || !bSave->isEnabled()) {
        ShowErrorBox(QStringLiteral("单据不是新增单据，不能选单号"));
        return;
    }
    // Posts the header edit in progress first, so the copy taken below holds the client and store
    // as last entered.
    dtsMain.post();
    documents::Document probe(DocumentSession(), *Kind());
    probe.newDocument();
    // The probe is a scratch document that is never saved; it just carries the entered header to
    // ReturnSourceCondition, which takes a Document.
    probe.header() = dtsMain;
    const QString number = PickDocument(QStringLiteral("TfrmSelectSOrder"), documents::ReturnSourceCondition(probe));
    if (!number.isEmpty())
        FillFromSourceOrder(number);
}

void TfrmSaleReturnOrder::FillFromSourceOrder(const QString &number)
{
    // Starts as NoSuchOrder, so no hint appears if the callback is never run.
    documents::ReturnTakeOver result = documents::ReturnTakeOver::NoSuchOrder;
    FillFromSource([&](documents::Document &doc) {
        result = documents::FillReturnFromOrder(doc, number);
        // NothingReceived still counts as filled; the callback reports failure for an unknown
        // order alone.
        return result != documents::ReturnTakeOver::NoSuchOrder;
    });
    if (result == documents::ReturnTakeOver::NothingReceived)
        ShowHintBox(QStringLiteral("该销售订单商品未出库！"));
}

} // namespace tavro::trade

#include "moc_salereturnorder.cpp"
