/*
 * Builds the warehouse purchase window, which records either a receipt or a return-out, and two
 * pickers. The type box steers the flow: a new document starts as a receipt, btClick picks a
 * purchase order or a purchase return to suit the type, and PrepareSave writes the type back to
 * the header. The settlement labels are not bound to fields, so ShowTotals must run whenever the
 * header changes, as ShowRecord and btClick see to. FormCreate has to bind the kind before a
 * source can be picked.
 */
#include "ckjhorder.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/rights.h"
#include "tavro/documents/purchasing.h"
#include "tavro/masterdata/printbarcode.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QMenu>

namespace tavro::trade {

using namespace tavro::core;
using namespace tavro::documentforms;

namespace {

// These texts are both the items of the type box and the keys TypeOfCombo compares with, so the
// box and the test cannot drift apart.
const QString kReceipt = QStringLiteral("进货收货");
const QString kReturnOut = QStringLiteral("进货退回");

QString amountText(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

// ============================================================== TfrmCKJHOrder

TfrmCKJHOrder::TfrmCKJHOrder(const FormCreateArgs &args) : TfrmRootOrderBill(args)
{
    setWindowTitle(QStringLiteral("采购入库单"));
    auto place = [this](const QString &label, int row, int col, std::initializer_list<QWidget *> widgets, int span = 1) {
        return PlaceHeaderControls(label, row, col, widgets, span);
    };
    suiCmbInStoreType = new QComboBox(pnlMain);
    suiCmbInStoreType->setObjectName(QStringLiteral("suiCmbInStoreType"));
    suiCmbInStoreType->addItems({kReceipt, kReturnOut});
    // Values pair with items by position: the receipt text stands for 1 and the return-out text
    // for 2. TypeOfCombo repeats this mapping, so reordering the items means changing both.
    binder->bind(suiCmbInStoreType, QStringLiteral("InOutTypeNo"), {1, 2});
    suiCmbInStoreType->setEnabled(false);
    place(QStringLiteral("入库类型"), 1, 0, {suiCmbInStoreType});
    suidbSupplierName = LookupEdit("suidbSupplierName", QStringLiteral("SupplierName"), 1);
    btSelectSupplier = ChooserButton("btSelectSupplier", 1);
    place(QStringLiteral("供应商"), 1, 1, {suidbSupplierName, btSelectSupplier});
    suidbStoreName = LookupEdit("suidbStoreName", QStringLiteral("StoreName"), 3);
    btSelectStore = ChooserButton("btSelectStore", 3);
    place(QStringLiteral("仓库"), 1, 2, {suidbStoreName, btSelectStore});

    suidbBuyOrder = HeaderEdit("suidbBuyOrder", QStringLiteral("BillOrderNo"));
    // A dynamic property, found only by its exact name, so the spelling must be the same wherever
    // it is set or read. The value labels below carry it too.
    suidbBuyOrder->setProperty("tavroAlwaysReadOnly", true);
    suidbBuyOrder->setReadOnly(true);
    bt = new QPushButton(QStringLiteral("......."), pnlMain);
    bt->setObjectName(QStringLiteral("bt"));
    connect(bt, &QPushButton::clicked, this, [this] { RunAction([this] { btClick(); }); });
    place(QStringLiteral("订 单 号"), 2, 0, {suidbBuyOrder, bt});
    suidbDepartmentName = LookupEdit("suidbDepartmentName", QStringLiteral("DepartmentName"), 5);
    btSelectDepartment = ChooserButton("btSelectDepartment", 5);
    place(QStringLiteral("部门"), 2, 1, {suidbDepartmentName, btSelectDepartment});
    suidbEmployeeName = LookupEdit("suidbEmployeeName", QStringLiteral("EmployeeName"), 6);
    btSelectEmployee = ChooserButton("btSelectEmployee", 6);
    place(QStringLiteral("业务员"), 2, 2, {suidbEmployeeName, btSelectEmployee});

    chkCollateMoney = new QCheckBox(QStringLiteral("结款"), pnlMain);
    chkCollateMoney->setObjectName(QStringLiteral("chkCollateMoney"));
    suidbRePayType = LookupEdit("suidbRePayType", QStringLiteral("RePayName"), 4);
    btSelectRePay = ChooserButton("btSelectRePay", 4);
    place(QStringLiteral("结算帐户"), 3, 0, {chkCollateMoney, suidbRePayType, btSelectRePay})->setObjectName(QStringLiteral("lblRePayType"));
    suiThisPatchAmount = HeaderEdit("suiThisPatchAmount", QStringLiteral("PatchAmount"));
    place(QStringLiteral("本次付款金额"), 3, 1, {suiThisPatchAmount})->setObjectName(QStringLiteral("lblPayAmount"));
    suiDBAdjAmt = HeaderEdit("suiDBAdjAmt", QStringLiteral("ThisAdjAmount"));
    place(QStringLiteral("抹零金额"), 3, 2, {suiDBAdjAmt})->setObjectName(QStringLiteral("lblAdjAmount"));

    // Makes a plain label showing 0.00. It has no binding to a field, so its text changes only
    // when ShowTotals sets it.
    auto value = [this](const char *name) {
        auto *l = new QLabel(QStringLiteral("0.00"), pnlMain);
        l->setObjectName(QLatin1String(name));
        l->setProperty("tavroAlwaysReadOnly", true);
        return l;
    };
    lblThisPayAmount = value("lblThisPayAmount");
    place(QStringLiteral("本次结算："), 4, 0, {lblThisPayAmount});
    lblPayAmount2 = value("lblPayAmount2");
    place(QStringLiteral("本单合计付款："), 4, 1, {lblPayAmount2});
    lblOrderPreAmtValue = value("lblOrderPreAmtValue");
    lblOrderPreAmt = place(QStringLiteral("订单预付："), 4, 2, {lblOrderPreAmtValue});
    lblOrderPreAmt->setObjectName(QStringLiteral("lblOrderPreAmt"));
    // Hidden until ShowTotals finds a source order with a prepayment.
    lblOrderPreAmt->setVisible(false);
    lblOrderPreAmtValue->setVisible(false);

    dbMemo = new QPlainTextEdit(pnlMain);
    dbMemo->setObjectName(QStringLiteral("dbMemo"));
    dbMemo->setMaximumHeight(44);
    binder->bind(dbMemo, QStringLiteral("Memo"));
    place(QStringLiteral("备注"), 5, 0, {dbMemo}, 3);
    for (QWidget *w : std::initializer_list<QWidget *>{suidbRePayType, btSelectRePay, suiThisPatchAmount, suiDBAdjAmt})
        w->setEnabled(false);
    N20 = new QAction(QStringLiteral("条码打印"), this);
    N20->setObjectName(QStringLiteral("N20"));
    connect(N20, &QAction::triggered, this, [this] { RunAction([this] { N20Click(); }); });
    // insertAction puts the entry before bQuit, or at the end if bQuit is not on the toolbar.
    // Toolbar and menu share this one action, so disabling it affects both.
    suitbHead->insertAction(bQuit, N20);
    suiHeadMenu->addAction(N20);
}

void TfrmCKJHOrder::N20Click()
{
    // The flag tells whether the document shown has rows in dtsDetailCS; both detail names are
    // passed either way.
    masterdata::PrintDocumentBarcodes(this, !dtsDetailCS.isEmpty(), QStringLiteral("CKJHCheckDetail"), QStringLiteral("CKJHCheckDetailCS"),
                                      HeaderText(QStringLiteral("OrderNo")));
}

void TfrmCKJHOrder::FormCreate()
{
    TfrmRootOrderBill::FormCreate();
    // btClick dereferences Kind(), so a kind has to be bound before the source button is used.
    UseKind(documents::warehousePurchaseKind());
}

// Reads the type from the box and not from the header, so a choice not yet written to the dataset
// counts. Gives 0 when the text is neither of the two, such as the empty text of a box with no
// selection.
int TfrmCKJHOrder::TypeOfCombo() const
{
    const QString t = suiCmbInStoreType->currentText().trimmed();
    return t == kReceipt ? 1 : t == kReturnOut ? 2 : 0;
}

void TfrmCKJHOrder::ShowTotals()
{
    // A header that is empty or lacks the field counts as no prepayment.
    const double pre = dtsMain.isEmpty() || !dtsMain.hasField(QStringLiteral("OrderPreAmt")) ? 0 : dtsMain.toDouble(QStringLiteral("OrderPreAmt"));
    // Both conditions are needed: a source number with a prepayment of 200 shows the pair, while
    // the same number with 0, or 200 without a number, hides it.
    const bool showPre = !HeaderText(QStringLiteral("BillOrderNo")).isEmpty() && pre != 0;
    lblOrderPreAmt->setVisible(showPre);
    lblOrderPreAmtValue->setVisible(showPre);
    lblOrderPreAmtValue->setText(amountText(pre));
    // The labels read the header as the operator may read it: a purchase amount withheld shows the mask.
    const Dataset shown = ShownCopy(dtsMain);
    // Falls back to 0.00 when there is no record or no such field, so a label never keeps the
    // figure of the document shown before.
    auto text = [&shown](const char *f) {
        return shown.isEmpty() || !shown.hasField(QLatin1String(f)) ? amountText(0) : displayText(shown.value(QLatin1String(f)), QStringLiteral("0.00"));
    };
    lblThisPayAmount->setText(text("ThisPayAmount"));
    lblPayAmount2->setText(text("PayAmount"));
}

void TfrmCKJHOrder::ShowRecord()
{
    TfrmRootOrderBill::ShowRecord();
    // The labels are created late in the constructor; calling ShowTotals before that would follow
    // null pointers.
    if (lblThisPayAmount)
        ShowTotals();
}

void TfrmCKJHOrder::bAddExecute()
{
    // The base runs first so that the type is set on the new header row; a header still empty
    // afterwards is left alone.
    TfrmRootOrderBill::bAddExecute();
    // A new document receives unless its type is changed.
    if (!dtsMain.isEmpty())
        dtsMain.setValue(QStringLiteral("InOutTypeNo"), 1);
}

void TfrmCKJHOrder::PrepareSave()
{
    TfrmRootOrderBill::PrepareSave();
    if (dtsMain.isEmpty())
        return;
    const int type = TypeOfCombo();
    // An unrecognised type is stored as null, not as 0, so the header never carries a number
    // outside 1 and 2 from here.
    dtsMain.setValue(QStringLiteral("InOutTypeNo"), type == 0 ? QVariant() : QVariant(type));
    // Posted so that the type just set belongs to the row and is not left as a pending edit.
    dtsMain.post();
}

QWidget *TfrmCKJHOrder::FieldControl(const QString &field) const
{
    // The type is entered in its box.
    if (field.compare(QLatin1String("InOutTypeNo"), Qt::CaseInsensitive) == 0)
        return suiCmbInStoreType;
    return TfrmRootOrderBill::FieldControl(field);
}

void TfrmCKJHOrder::btClick()
{
    // Both must hold: intEdit is 1 and the window is in edit. Otherwise the message is shown and
    // nothing has been touched yet.
    if (intEdit != 1 || !Editing()) {
        ShowErrorBox(QStringLiteral("单据不是新增单据，不能选单号"));
        return;
    }
    const int type = TypeOfCombo();
    if (type == 0) {
        ShowErrorBox(QStringLiteral("请选择入库类型"));
        suiCmbInStoreType->setFocus();
        return;
    }
    // Posting comes first so that edits still pending in the header are in the row when it is
    // handed to the probe.
    dtsMain.post();
    // The probe is a scratch document that serves only to build the picker's condition from the
    // current header. The header is assigned after newDocument, so the values on screen win over
    // whatever newDocument put there.
    documents::Document probe(DocumentSession(), *Kind());
    probe.newDocument();
    probe.header() = dtsMain;
    // Type 1 opens the purchase orders and type 2 the purchase returns; the fill below must branch
    // the same way, or the number would be looked up among the wrong documents.
    const QString number = PickDocument(type == 1 ? QStringLiteral("TfrmSelectBOrder") : QStringLiteral("TfrmSelectReBOrder"),
                                        documents::SourcePickerCondition(probe));
    // An empty number means nothing was picked, and the document stays as it was.
    if (number.isEmpty())
        return;
    FillFromSource([&](documents::Document &doc) {
        // The outcome of the take-over is handed back to FillFromSource as its success flag.
        return type == 1 ? documents::FillFromSourceOrder(doc, number) : documents::FillFromReturnOrder(doc, number);
    });
    // The fill may change the amounts and the source number, and the unbound labels do not follow
    // by themselves.
    ShowTotals();
}

// ============================================================== TfrmSelectCKJHOrder

TfrmSelectCKJHOrder::TfrmSelectCKJHOrder(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    setObjectName(QStringLiteral("frmSelectCKJHOrder"));
    setWindowTitle(QStringLiteral("选择进货入库单"));
}

void TfrmSelectCKJHOrder::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    const documents::DocumentKind &kind = documents::warehousePurchaseKind();
    // Both statements come from the kind, so a change there reaches this picker without an edit
    // here.
    strMDataSQL = kind.pickerSql;
    strDDataSQL = kind.pickerDetailSql;
}

const documents::DocumentKind *TfrmSelectCKJHOrder::PickedKind() const
{
    return &documents::warehousePurchaseKind();
}

// ============================================================== TfrmSelectReBOrder

TfrmSelectReBOrder::TfrmSelectReBOrder(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    // btClick opens this picker for a return-out, by the string "TfrmSelectReBOrder".
    setObjectName(QStringLiteral("frmSelectReBOrder"));
    setWindowTitle(QStringLiteral("选择进货退货单"));
}

void TfrmSelectReBOrder::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    // Statement names, not SQL text. They are written "BReOrder" while the class says "ReBOrder",
    // which matters when searching for them.
    strMDataSQL = QStringLiteral("SQLSelectBReOrder");
    strDDataSQL = QStringLiteral("SQLSelectBReOrderDetail");
}

const documents::DocumentKind *TfrmSelectReBOrder::PickedKind() const
{
    // The kind TfrmBuyReturnOrder binds, so what that window stores is what can be picked here.
    return &documents::purchaseReturnKind();
}

} // namespace tavro::trade

#include "moc_ckjhorder.cpp"
