#include "buyorder.h"

#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/core/rights.h"
#include "tavro/documents/document.h"
#include "tavro/documents/postings.h"
#include "tavro/trade/registerforms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tavro::trade {

using namespace tavro::core;
using namespace tavro::documentforms;

namespace {

const QString kOrder = QStringLiteral("JHOrder");
const QString kOrderLines = QStringLiteral("JHOrderDetail");
const QString kOrderCs = QStringLiteral("JHOrderDetailCS");

QPushButton *chooserButton(QWidget *parent, const char *name, int tag)
{
    auto *b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(QLatin1String(name));
    b->setProperty("Tag", tag);
    b->setMaximumWidth(28);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// ============================================================== TfrmBuyOrder

TfrmBuyOrder::TfrmBuyOrder(const FormCreateArgs &args) : TfrmRootOrderBill(args)
{
    setWindowTitle(QStringLiteral("进货订单"));
    auto *grid = static_cast<QGridLayout *>(pnlMain->layout());
    auto place = [this, grid](const QString &label, int row, int col, std::initializer_list<QWidget *> widgets, int span = 1) {
        auto *l = new QLabel(label, pnlMain);
        l->setObjectName(QStringLiteral("lbl") + (*widgets.begin())->objectName());
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, row, col * 2);
        auto *box = new QHBoxLayout;
        box->setSpacing(1);
        for (QWidget *w : widgets)
            box->addWidget(w);
        grid->addLayout(box, row, col * 2 + 1, 1, span * 2 - 1);
        return l;
    };
    suidbSupplierName = LookupEdit("suidbSupplierName", QStringLiteral("SupplierName"), 1);
    btSelectSupplier = chooserButton(pnlMain, "btSelectSupplier", 1);
    place(QStringLiteral("供应商"), 1, 0, {suidbSupplierName, btSelectSupplier});
    suidbStoreName = LookupEdit("suidbStoreName", QStringLiteral("StoreName"), 3);
    btSelectStore = chooserButton(pnlMain, "btSelectStore", 3);
    place(QStringLiteral("订货仓库"), 1, 1, {suidbStoreName, btSelectStore});
    dbDeliveryDate = new TDateInput(pnlMain);
    dbDeliveryDate->setObjectName(QStringLiteral("dbDeliveryDate"));
    dbDeliveryDate->setCalendarPopup(true);
    binder->bindDateTime(dbDeliveryDate, nullptr, QStringLiteral("DeliveryDate"));
    place(QStringLiteral("收货日期"), 1, 2, {dbDeliveryDate});

    suidbDepartmentName = LookupEdit("suidbDepartmentName", QStringLiteral("DepartmentName"), 5);
    btSelectDepartment = chooserButton(pnlMain, "btSelectDepartment", 5);
    place(QStringLiteral("部门"), 2, 0, {suidbDepartmentName, btSelectDepartment});
    suidbEmployeeName = LookupEdit("suidbEmployeeName", QStringLiteral("EmployeeName"), 6);
    btSelectEmployee = chooserButton(pnlMain, "btSelectEmployee", 6);
    place(QStringLiteral("业务员"), 2, 1, {suidbEmployeeName, btSelectEmployee});
    suidbPreAmount = HeaderEdit("suidbPreAmount", QStringLiteral("PreAmount"));
    lblPreAmount = place(QStringLiteral("预付金额"), 2, 2, {suidbPreAmount});
    lblPreAmount->setObjectName(QStringLiteral("lblPreAmount"));

    suidbRePayType = LookupEdit("suidbRePayType", QStringLiteral("RePayName"), 4);
    btSelectRePay = chooserButton(pnlMain, "btSelectRePay", 4);
    lblRePayType = place(QStringLiteral("结算帐户"), 3, 0, {suidbRePayType, btSelectRePay});
    lblRePayType->setObjectName(QStringLiteral("lblRePayType"));
    grbSelectType = new QGroupBox(QStringLiteral("结算方式"), pnlMain);
    grbSelectType->setObjectName(QStringLiteral("grbSelectType"));
    auto *modes = new QHBoxLayout(grbSelectType);
    modes->setContentsMargins(4, 0, 4, 0);
    chkSelectStore = new QCheckBox(QStringLiteral("清货"), grbSelectType);
    chkSelectStore->setObjectName(QStringLiteral("chkSelectStore"));
    chkSelectPay = new QCheckBox(QStringLiteral("预付"), grbSelectType);
    chkSelectPay->setObjectName(QStringLiteral("chkSelectPay"));
    chkSelectPayNStore = new QCheckBox(QStringLiteral("货款结清"), grbSelectType);
    chkSelectPayNStore->setObjectName(QStringLiteral("chkSelectPayNStore"));
    for (QCheckBox *b : {chkSelectStore, chkSelectPay, chkSelectPayNStore})
        modes->addWidget(b);
    // Only the prepayment mode is offered in this window.
    chkSelectStore->hide();
    chkSelectPayNStore->hide();
    grid->addWidget(grbSelectType, 3, 2, 1, 3);
    dbMemo = new QPlainTextEdit(pnlMain);
    dbMemo->setObjectName(QStringLiteral("dbMemo"));
    dbMemo->setMaximumHeight(44);
    binder->bind(dbMemo, QStringLiteral("Memo"));
    place(QStringLiteral("备注"), 4, 0, {dbMemo}, 3);
    for (QWidget *w : {static_cast<QWidget *>(lblPreAmount), static_cast<QWidget *>(suidbPreAmount),
                       static_cast<QWidget *>(lblRePayType), static_cast<QWidget *>(suidbRePayType),
                       static_cast<QWidget *>(btSelectRePay)})
        w->setEnabled(false);
    // Red reversal, copying and the approval panel belong to this window.
    bRed->setVisible(true);
    bCopy->setVisible(true);
    pnlBottom->show();
}

void TfrmBuyOrder::FormCreate()
{
    TfrmRootOrderBill::FormCreate();
    strMDataSQL = QStringLiteral("SQLJHOrder");
    strDDataSQL = QStringLiteral("SQLJHOrderDetail");
    strDCSDataSQL = QStringLiteral("SQLJHOrderDetailCS");
    strMTableName = kOrder;
    strDTableName = kOrderLines;
    strDCSTableName = kOrderCs;
    strMTableID = QStringLiteral("OrderNo");
    strDTableID = QStringLiteral("OrderNo");
    strDCSTableID = QStringLiteral("a.OrderNo");
    strJBBillName = QStringLiteral("JHOrder");
    slstFieldNames = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("BuyAmount"), QStringLiteral("TaxAmount"),
                      QStringLiteral("Amount")};
}

documents::Session TfrmBuyOrder::session() const
{
    documents::Session s = documents::loginSession();
    s.writeLog = nullptr;
    return s;
}

void TfrmBuyOrder::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    if (dtsMain.hasField(QStringLiteral("SettleTypeFlag"))) {
        dtsMain.setFieldHandler(QStringLiteral("SettleTypeFlag"), [this](Dataset &, const QString &) { SettleTypeFlagChange(); });
        SettleTypeFlagChange();
        if (dtsMain.isEmpty())
            for (QCheckBox *b : {chkSelectStore, chkSelectPay, chkSelectPayNStore}) {
                const QSignalBlocker block(b);
                b->setChecked(false);
            }
    }
    const bool prepay = !dtsMain.isEmpty() && dtsMain.toInt(QStringLiteral("SettleTypeFlag")) == 2;
    const bool account = !dtsMain.isEmpty() && dtsMain.toInt(QStringLiteral("SettleTypeFlag")) >= 2;
    lblPreAmount->setEnabled(prepay);
    suidbPreAmount->setEnabled(prepay);
    for (QWidget *w : {static_cast<QWidget *>(lblRePayType), static_cast<QWidget *>(suidbRePayType), static_cast<QWidget *>(btSelectRePay)})
        w->setEnabled(account);
}

void TfrmBuyOrder::MaskLineColumns()
{
    ApplyBuyPriceView(*dbgDetail, QStringLiteral("OrigPrice"), QStringLiteral("Price"), QStringLiteral("BuyAmount"));
    ApplyBuyPriceView(*dbgDetail, QStringLiteral("Amount"), QStringLiteral("TaxAmount"));
}

void TfrmBuyOrder::LineAmountChange(const QString &field)
{
    TfrmRootOrderBill::LineAmountChange(field);
    if (field.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) != 0 || !dtsDetail.hasField(QStringLiteral("InStoreQty")))
        return;
    const double received = dtsDetail.toDouble(QStringLiteral("InStoreQty"));
    if (received > dtsDetail.toDouble(QStringLiteral("Quantity"))) {
        ShowHintBox(QStringLiteral("订货数量不能小于入库数量!"));
        dtsDetail.setValue(QStringLiteral("Quantity"), received);
    }
}

bool TfrmBuyOrder::HasReceivedLines(const QString &orderNo)
{
    return !DMFM().PADOConnetion1.query(QStringLiteral("Select OrderNo from JHOrderDetail Where OrderNo=? And COALESCE(InStoreQty,0)<>0 LIMIT 1"),
                                        Params{orderNo})
                .isEmpty();
}

void TfrmBuyOrder::ValidateOrder(Dataset &header, Dataset &lines, QString &message)
{
    documents::Document doc(session(), documents::purchaseOrderKind());
    doc.header() = header;
    doc.lines() = lines;
    for (int r = doc.lines().rowCount() - 1; r >= 0; --r) {
        if (doc.lines().value(r, QStringLiteral("GoodsNo")).toString().trimmed().isEmpty()) {
            doc.lines().moveTo(r);
            doc.lines().deleteRow();
        }
    }
    message = doc.validate();
    if (message.isEmpty())
        return;
    ShowErrorBox(message);
    QWidget *focus = nullptr;
    if (message.startsWith(QStringLiteral("单据编号")))
        focus = dbOrderNo;
    else if (message.startsWith(QStringLiteral("开单日期")))
        focus = dbOrderDate;
    else if (message.startsWith(QStringLiteral("供应商")))
        focus = suidbSupplierName;
    else if (message.startsWith(QStringLiteral("清货")))
        focus = suidbStoreName;
    else if (message.startsWith(QStringLiteral("预付")) || message.startsWith(QStringLiteral("货款结清")))
        focus = suidbRePayType;
    if (focus)
        focus->setFocus();
}

void TfrmBuyOrder::SaveOrderData(int, QString &errorText)
{
    errorText.clear();
    dtsMain.post();
    dtsDetail.post();
    dtsDetailCS.post();
    // Lines of goods without colours and sizes keep their one generic row.
    const int current = dtsDetail.recNo();
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        if (dtsDetail.value(r, QStringLiteral("GoodsNo")).toString().isEmpty())
            continue;
        dtsDetail.moveTo(r);
        SyncGenericColorSizeRow();
    }
    dtsDetail.moveTo(current);
    if (dtsMain.hasField(QStringLiteral("PreAmount")) && !dtsMain.isEmpty() && !dtsMain.isNull(QStringLiteral("PreAmount"))) {
        const QString pre = dtsMain.text(QStringLiteral("PreAmount")).trimmed();
        dtsMain.suspendHandlers();
        dtsMain.setValue(0, QStringLiteral("PreAmount"), pre.isEmpty() ? QVariant() : QVariant(pre.toDouble()));
        dtsMain.resumeHandlers();
    }
    ValidateOrder(dtsMain, dtsDetail, errorText);
    if (!errorText.isEmpty())
        return;
    documents::Document doc(session(), documents::purchaseOrderKind());
    try {
        if (intEdit == 1) {
            doc.newDocument();
        } else {
            doc.load(HeaderText(QStringLiteral("OrderNo")));
            doc.beginEdit();
        }
        doc.header() = dtsMain;
        doc.lines() = dtsDetail;
        doc.colorSize() = dtsDetailCS;
        doc.save();
    } catch (const DbError &e) {
        errorText = e.text();
        ShowError(e);
        return;
    }
    strMTableIDValue = doc.number();
    SetsuiToolar(BrowseState);
    ReloadOrder();
}

void TfrmBuyOrder::DeleteOrderData(const QString &number, int)
{
    documents::DeleteOrderRowsCS(session(), kOrder, kOrderLines, kOrderCs, QStringLiteral("OrderNo"), number, true);
}

void TfrmBuyOrder::showActionError(const DbError &e, QString &errorText)
{
    errorText = e.text();
    if (e.kind() == DbError::Kind::Refused && !e.text().startsWith(QStringLiteral("单据保存失败")))
        ShowMessageBox(e.text(), QString(), QMessageBox::Information);
    else
        ShowError(e);
}

void TfrmBuyOrder::ApproveOrder(Dataset &, Dataset &, QString &errorText)
{
    errorText.clear();
    const QString number = HeaderText(QStringLiteral("OrderNo"));
    documents::Document doc(session(), documents::purchaseOrderKind());
    dtsDetail.disableControls();
    try {
        if (!number.isEmpty())
            doc.load(number);
        doc.approve();
    } catch (const DbError &e) {
        showActionError(e, errorText);
    }
    dtsDetail.enableControls();
    strMTableIDValue = number;
    ReloadOrder();
}

void TfrmBuyOrder::RedReverseOrder(Dataset &, Dataset &, QString &errorText)
{
    errorText.clear();
    const QString number = HeaderText(QStringLiteral("OrderNo"));
    documents::Document doc(session(), documents::purchaseOrderKind());
    QString red;
    try {
        if (!number.isEmpty())
            doc.load(number);
        red = doc.redReverse();
    } catch (const DbError &e) {
        showActionError(e, errorText);
    }
    // After a failure the reversed order stays in the window; after success its red copy.
    strMTableIDValue = red.isEmpty() ? number : red;
    ReloadOrder();
}

void TfrmBuyOrder::UnapproveOrder(Dataset &, Dataset &, QString &errorText)
{
    errorText.clear();
    const QString number = HeaderText(QStringLiteral("OrderNo"));
    documents::Document doc(session(), documents::purchaseOrderKind());
    try {
        if (!number.isEmpty())
            doc.load(number);
        doc.unapprove();
    } catch (const DbError &e) {
        showActionError(e, errorText);
    }
    strMTableIDValue = number;
    ReloadOrder();
}

void TfrmBuyOrder::bQueryExecute()
{
    TfrmRootOrderBill::bQueryExecute();
    TfrmSelectBOrder picker(this);
    picker.setWhereStr(QStringLiteral(" COALESCE(a.StopFlag,0)=0 "));
    picker.setExplainWhere(QString());
    // The picker exports what the window's own export right allows.
    picker.suiButton5->setVisible(ActionTag(bExcel) == 1);
    ShowModalForm(&picker);
    const QString number = picker.OrderNo();
    picker.setOrderNo(QString());
    if (number.isEmpty())
        return;
    strMTableIDValue = number;
    OpenDocument(number);
}

// ============================================================== TfrmSelectBOrder

TfrmSelectBOrder::TfrmSelectBOrder(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    setObjectName(QStringLiteral("frmSelectBOrder"));
    setWindowTitle(QStringLiteral("选择进货订单"));
}

void TfrmSelectBOrder::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    strMDataSQL = QStringLiteral("SQLSelectBOrder");
    strDDataSQL = QStringLiteral("SQLSelectBOrderDetail");
}

void TfrmSelectBOrder::initDbGrid(DataGrid *grid, const QString &dataSql)
{
    TfrmRootSelectOrder::initDbGrid(grid, dataSql);
    if (grid == dbgDetail) {
        ApplyBuyPriceView(*grid, QStringLiteral("OrigPrice"), QStringLiteral("Price"), QStringLiteral("BuyAmount"));
        ApplyBuyPriceView(*grid, QStringLiteral("Amount"), QStringLiteral("TaxAmount"));
    } else if (grid == dbgMain) {
        // The orders' totals are purchase amounts too.
        ApplyBuyPriceView(*grid, QStringLiteral("Amount"), QStringLiteral("BuyAmount"), QStringLiteral("TaxAmount"));
    }
}

// ============================================================== registration

void registerForms(FormRegistry &registry)
{
    registry.registerForm(QStringLiteral("TfrmBuyOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmBuyOrder(args); });
    registry.registerForm(QStringLiteral("TfrmSelectBOrder"), [](const FormCreateArgs &args) -> QWidget * {
        auto *picker = new TfrmSelectBOrder(args.owner);
        return picker;
    });
}

} // namespace tavro::trade
