/*
 * Builds the warehouse sales window, used for deliveries and return-ins, and two pickers. The
 * window sits on the client credit bill, which places the client, staff, account and credit
 * controls, and adds the type box, source document and settlement fields. For a new document,
 * btClick turns the header into a picker condition, lets the operator choose a sales order or
 * sales return, has FillFromSourceOrder take it over, and then refreshes the credit display.
 * Unlike the purchase window, amounts here sit in bound read-only edits, so only the visibility of
 * the pre-receipt is managed by hand.
 */
#include "ckxsorder.h"

#include "tavro/documents/salestakeover.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/goodsquery.h"
#include "tavro/core/modulestore.h"
#include "tavro/documents/document.h"
#include "tavro/documents/postings.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tavro::trade {

using namespace tavro::core;
using namespace tavro::documentforms;

namespace {

// Used as box items and again as the texts PrepareSave and btClick compare with, so all of them
// follow a change made here.
const QString kDelivery = QStringLiteral("销售出货");
const QString kReturnIn = QStringLiteral("销售退回");

// Returns the edit it was given, so that it can wrap the call that creates one.
QLineEdit *readOnly(QLineEdit *e)
{
    e->setReadOnly(true);
    e->setProperty("tavroAlwaysReadOnly", true);
    return e;
}

} // namespace

TfrmCKXSOrder::TfrmCKXSOrder(const FormCreateArgs &args) : TfrmClientCreditBill(args)
{
    setWindowTitle(QStringLiteral("销售出库单"));
    suiCmbInStoreType = new QComboBox(pnlMain);
    suiCmbInStoreType->setObjectName(QStringLiteral("suiCmbInStoreType"));
    suiCmbInStoreType->addItems({kDelivery, kReturnIn});
    // Paired by position: a delivery is 1, a return-in is 2. PrepareSave writes the same numbers,
    // so the two must stay in step.
    binder->bind(suiCmbInStoreType, QStringLiteral("InOutTypeNo"), {1, 2});
    PlaceHeaderControls(QStringLiteral("出库类型"), 1, 0, {suiCmbInStoreType});
    PlaceClient(1, 1);
    suidbStoreName = LookupEdit("suidbStoreName", QStringLiteral("StoreName"), 3);
    btSelectStore = ChooserButton("btSelectStore", 3);
    PlaceHeaderControls(QStringLiteral("仓库"), 1, 2, {suidbStoreName, btSelectStore});

    suidbBuyOrder = readOnly(HeaderEdit("suidbBuyOrder", QStringLiteral("BillOrderNo")));
    bt = new QPushButton(QStringLiteral("选单"), pnlMain);
    bt->setObjectName(QStringLiteral("bt"));
    connect(bt, &QPushButton::clicked, this, [this] { RunAction([this] { btClick(); }); });
    PlaceHeaderControls(QStringLiteral("订 单 号"), 2, 0, {suidbBuyOrder, bt});
    PlaceStaff(2, 1);

    // Settlement with money at approval.
    PlaceCollateBox(3, 0);
    PlaceAccount(3, 1);
    lblDBPayAmount = readOnly(HeaderEdit("lblDBPayAmount", QStringLiteral("PayAmount")));
    PlaceHeaderControls(QStringLiteral("本单合计收款"), 3, 2, {lblDBPayAmount});
    suiThisPatchAmount = HeaderEdit("suiThisPatchAmount", QStringLiteral("PatchAmount"));
    PlaceHeaderControls(QStringLiteral("本次收款"), 4, 0, {suiThisPatchAmount})->setObjectName(QStringLiteral("lblPayAmount"));
    suiDBAdjAmt = HeaderEdit("suiDBAdjAmt", QStringLiteral("ThisAdjAmount"));
    PlaceHeaderControls(QStringLiteral("抹零金额"), 4, 1, {suiDBAdjAmt})->setObjectName(QStringLiteral("lblAdjAmount"));
    lblThisPayAmount = readOnly(HeaderEdit("lblThisPayAmount", QStringLiteral("ThisPayAmount")));
    PlaceHeaderControls(QStringLiteral("本次结算"), 4, 2, {lblThisPayAmount});
    lblOrderPreAmount = readOnly(HeaderEdit("lblOrderPreAmount", QStringLiteral("OrderPreAmt")));
    lblOrderPr = PlaceHeaderControls(QStringLiteral("订单预收："), 5, 2, {lblOrderPreAmount});
    lblOrderPr->setObjectName(QStringLiteral("lblOrderPr"));

    PlaceCreditLabels(6);
    PlaceMemo(5, 2);
    // Must come after both pre-receipt controls exist, since showPreReceipt uses them without a
    // null test.
    showPreReceipt(false);
}

void TfrmCKXSOrder::FormCreate()
{
    TfrmClientCreditBill::FormCreate();
    UseKind(documents::salesDeliveryKind());
}

// Label and amount are switched together, so a caption never stands without its figure.
void TfrmCKXSOrder::showPreReceipt(bool shown)
{
    lblOrderPr->setVisible(shown);
    lblOrderPreAmount->setVisible(shown);
}

void TfrmCKXSOrder::ShowRecord()
{
    TfrmClientCreditBill::ShowRecord();
    // lblOrderPr is created after lblOrderPreAmount, so testing it covers both. The pair shows
    // only with a source number and a nonzero amount: "150.00" shows it, while text that does not
    // parse as a number counts as 0 and hides it.
    if (lblOrderPr)
        showPreReceipt(!HeaderText(QStringLiteral("BillOrderNo")).isEmpty() && HeaderText(QStringLiteral("OrderPreAmt")).toDouble() != 0);
}

void TfrmCKXSOrder::bAddExecute()
{
    // Runs before the type is set, so the 1 lands on the row the base has opened; if there is
    // none, nothing is written.
    TfrmClientCreditBill::bAddExecute();
    // A new document delivers unless its type is changed.
    if (!dtsMain.isEmpty())
        dtsMain.setValue(QStringLiteral("InOutTypeNo"), 1);
}

QWidget *TfrmCKXSOrder::FieldControl(const QString &field) const
{
    // The type is entered in its box.
    if (field.compare(QLatin1String("InOutTypeNo"), Qt::CaseInsensitive) == 0)
        return suiCmbInStoreType;
    return TfrmClientCreditBill::FieldControl(field);
}

void TfrmCKXSOrder::PrepareSave()
{
    TfrmClientCreditBill::PrepareSave();
    const QString type = suiCmbInStoreType->currentText().trimmed();
    // Any other text leaves the stored type as it is, whereas the purchase window would set it to
    // null.
    if (type == kDelivery || type == kReturnIn)
        dtsMain.setValue(QStringLiteral("InOutTypeNo"), type == kDelivery ? 1 : 2);
    // Runs even when the type was not rewritten, so pending header edits are posted too.
    dtsMain.post();
}

void TfrmCKXSOrder::btClick()
{
    // Whether the document can be edited is judged here by the save action being enabled, so code
    // that switches bSave also decides whether a source can be chosen.
    if (intEdit != 1 || !bSave->isEnabled()) {
        ShowErrorBox(QStringLiteral("单据不是新增单据，不能选单号"));
        return;
    }
    const QString type = suiCmbInStoreType->currentText().trimmed();
    if (type.isEmpty()) {
        ShowErrorBox(QStringLiteral("请选择出库类型"));
        suiCmbInStoreType->setFocus();
        return;
    }
    // Anything but the return-in text counts as a delivery; only an empty type has been refused
    // above.
    const bool fromReturn = type == kReturnIn;
    // Pending edits must be in the row before the probe takes the header, as the picker's
    // condition is built from it.
    dtsMain.post();
    documents::Document probe(DocumentSession(), *Kind());
    probe.newDocument();
    // Assigned after newDocument, so the operator's entries replace its starting values. The probe
    // is not saved here.
    probe.header() = dtsMain;
    const QString number = PickDocument(fromReturn ? QStringLiteral("TfrmSelectReSOrder") : QStringLiteral("TfrmSelectSOrder"),
                                        documents::DeliverySourcePickerCondition(probe));
    if (number.isEmpty())
        return;
    FillFromSourceOrder(number, fromReturn);
    // Done after the fill, so the credit shown belongs to the header as taken over and not to the
    // one before it.
    RefreshCredit();
}

// Does not test whether the document is new or in edit, nor refresh the credit; btClick does the
// first before calling and the second after. The number must come from the list that fromReturn
// names, as it alone selects which take-over runs.
void TfrmCKXSOrder::FillFromSourceOrder(const QString &number, bool fromReturn)
{
    FillFromSource([&](documents::Document &doc) {
        return fromReturn ? documents::FillDeliveryFromReturn(doc, number) : documents::FillDeliveryFromOrder(doc, number);
    });
}

// ============================================================== pickers

TfrmSelectCKXSOrder::TfrmSelectCKXSOrder(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    setObjectName(QStringLiteral("frmSelectCKXSOrder"));
    setWindowTitle(QStringLiteral("选择销售出库单"));
}

void TfrmSelectCKXSOrder::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    // Taken from the kind the window binds, so list and window change together.
    strMDataSQL = documents::salesDeliveryKind().pickerSql;
    strDDataSQL = documents::salesDeliveryKind().pickerDetailSql;
}

TfrmSelectReSOrder::TfrmSelectReSOrder(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    // btClick opens this picker by the string "TfrmSelectReSOrder" when the type is a return-in.
    setObjectName(QStringLiteral("frmSelectReSOrder"));
    setWindowTitle(QStringLiteral("选择销售退回单"));
}

void TfrmSelectReSOrder::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    // Fixed statement names here, unlike the picker above, so renaming the statements means
    // editing these lines.
    strMDataSQL = QStringLiteral("SQLSelectSReOrder");
    strDDataSQL = QStringLiteral("SQLSelectSReOrderDetail");
}

} // namespace tavro::trade

#include "moc_ckxsorder.cpp"
