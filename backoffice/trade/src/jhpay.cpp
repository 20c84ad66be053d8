#include "jhpay.h"

#include "tavro/core/billno.h"
#include "tavro/core/formregistry.h"
#include "tavro/documents/purchasing.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/messages.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace tavro::trade {

using namespace tavro::core;
using namespace tavro::documentforms;

// ============================================================== TfrmJHPay

TfrmJHPay::TfrmJHPay(const FormCreateArgs &args) : TfrmRootOrderBill(args)
{
    setWindowTitle(QStringLiteral("进货付款单"));
    suidbSupplierName = LookupEdit("suidbSupplierName", QStringLiteral("SupplierName"), 1);
    btSelectSupplier = ChooserButton("btSelectSupplier", 1);
    PlaceHeaderControls(QStringLiteral("供应商"), 1, 0, {suidbSupplierName, btSelectSupplier});
    suicmbPayType = new QComboBox(pnlMain);
    suicmbPayType->setObjectName(QStringLiteral("suicmbPayType"));
    suicmbPayType->addItems({QStringLiteral("应付款"), QStringLiteral("预付款"), QStringLiteral("预付冲应付"), QStringLiteral("应付转预付"),
                             QStringLiteral("直接付款")});
    suicmbPayType->setEnabled(false);
    connect(suicmbPayType, &QComboBox::currentIndexChanged, this, [this] { RunAction([this] { suicmbPayTypeChange(); }); });
    PlaceHeaderControls(QStringLiteral("付款类型"), 1, 1, {suicmbPayType});
    suidbRePayType = LookupEdit("suidbRePayType", QStringLiteral("RePayName"), 4);
    btSelectRePay = ChooserButton("btSelectRePay", 4);
    PlaceHeaderControls(QStringLiteral("结算帐户"), 1, 2, {suidbRePayType, btSelectRePay});

    suidbAmount = HeaderEdit("suidbAmount", QStringLiteral("Amount"));
    spbtAutoPay = new QPushButton(QStringLiteral("自动付款"), pnlMain);
    spbtAutoPay->setObjectName(QStringLiteral("spbtAutoPay"));
    connect(spbtAutoPay, &QPushButton::clicked, this, [this] { RunAction([this] { spbtAutoPayClick(); }); });
    PlaceHeaderControls(QStringLiteral("付款金额"), 2, 0, {suidbAmount, spbtAutoPay});
    suidbDepartmentName = LookupEdit("suidbDepartmentName", QStringLiteral("DepartmentName"), 5);
    btSelectDepartment = ChooserButton("btSelectDepartment", 5);
    PlaceHeaderControls(QStringLiteral("部门"), 2, 1, {suidbDepartmentName, btSelectDepartment});
    suidbEmployeeName = LookupEdit("suidbEmployeeName", QStringLiteral("EmployeeName"), 6);
    btSelectEmployee = ChooserButton("btSelectEmployee", 6);
    PlaceHeaderControls(QStringLiteral("业务员"), 2, 2, {suidbEmployeeName, btSelectEmployee});
    dbMemo = new QPlainTextEdit(pnlMain);
    dbMemo->setObjectName(QStringLiteral("dbMemo"));
    dbMemo->setMaximumHeight(44);
    binder->bind(dbMemo, QStringLiteral("Memo"));
    PlaceHeaderControls(QStringLiteral("备注"), 3, 0, {dbMemo}, 3);

    btBB = new QAction(QStringLiteral("选 单"), this);
    btBB->setObjectName(QStringLiteral("btBB"));
    suitbHead->insertAction(bQuit, btBB);
    connect(btBB, &QAction::triggered, this, [this] { RunAction([this] { btBBClick(); }); });
    // Payment lines have no goods: no barcode bar (the base hides the colour x size menu).
    pnlBarcodeInput->hide();
}

void TfrmJHPay::FormCreate()
{
    TfrmRootOrderBill::FormCreate();
    UseKind(documents::supplierPaymentKind());
}

int TfrmJHPay::PayType() const
{
    return suicmbPayType->currentIndex() + 1;
}

void TfrmJHPay::ClearLines()
{
    dtsDetail.suspendHandlers();
    while (dtsDetail.rowCount() > 0) {
        dtsDetail.moveTo(0);
        dtsDetail.deleteRow();
    }
    dtsDetail.resumeHandlers();
    intSeria = 0;
}

void TfrmJHPay::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    const QSignalBlocker block(suicmbPayType);
    const int type = HeaderText(QStringLiteral("PayType")).toInt();
    suicmbPayType->setCurrentIndex(type >= 1 && type <= 5 ? type - 1 : -1);
    suicmbPayType->setEnabled(bSave->isEnabled());
}

void TfrmJHPay::bAddExecute()
{
    TfrmRootOrderBill::bAddExecute();
    {
        const QSignalBlocker block(suicmbPayType);
        suicmbPayType->setCurrentIndex(0);
    }
    suicmbPayType->setEnabled(true);
    if (!dtsMain.isEmpty())
        dtsMain.setValue(QStringLiteral("PayType"), 1);
}

void TfrmJHPay::suicmbPayTypeChange()
{
    if (!bSave->isEnabled() || dtsMain.isEmpty())
        return;
    const int type = PayType();
    const bool account = type != 3 && type != 4;
    suidbRePayType->setEnabled(account);
    btSelectRePay->setEnabled(account);
    dtsMain.suspendHandlers();
    dtsMain.setValue(QStringLiteral("PayType"), type);
    if (!account) {
        dtsMain.setValue(QStringLiteral("RePayType"), QVariant());
        dtsMain.setValue(QStringLiteral("RePayName"), QVariant());
    }
    dtsMain.resumeHandlers();
    if (type == 2 || type == 4 || type == 5) {
        ClearLines();
        PadLines();
    }
}

void TfrmJHPay::PrepareSave()
{
    // No goods lines here: the bill base's colour x size upkeep does not apply.
    if (dtsMain.isEmpty())
        return;
    const int type = PayType();
    dtsMain.setValue(QStringLiteral("PayType"), type);
    if (type == 3 || type == 4)
        dtsMain.setValue(QStringLiteral("RePayType"), QVariant());
    dtsMain.post();
    // Only payments of payables keep lines.
    if (type != 1 && type != 3)
        ClearLines();
}

void TfrmJHPay::btBBClick()
{
    const int type = PayType();
    if (type != 1 && type != 3)
        return;
    if (dbgDetail->isReadOnly()) {
        ShowErrorBox(QStringLiteral("单据不是在编辑状态，不能选择单！"));
        return;
    }
    const QString supplier = HeaderText(QStringLiteral("SupplierNo"));
    if (supplier.isEmpty()) {
        ShowHintBox(QStringLiteral("请选择供应商！"));
        return;
    }
    dtsDetail.post();
    dtsDetail.suspendHandlers();
    for (int r = dtsDetail.rowCount() - 1; r >= 0; --r) {
        if (dtsDetail.value(r, QStringLiteral("PayOrderNo")).toString().trimmed().isEmpty()) {
            dtsDetail.moveTo(r);
            dtsDetail.deleteRow();
        }
    }
    dtsDetail.resumeHandlers();
    intSeria = int(MaxIntInDataset(dtsDetail, QStringLiteral("SerialNo")));
    const QString where = QStringLiteral(" CheckFlag=1 and COALESCE(RedFlag,0)<>1 and COALESCE(HasRed,0)<>1 And "
                                         "ABS(COALESCE(NeedPayAmount,0))>ABS(COALESCE(PayAmount,0)+COALESCE(AdjustAmount,0)) And SupplierNo=")
                          + sql::quote(supplier) + QLatin1Char(' ');
    Dataset chosen;
    QList<int> rows;
    formRegistry().runModal(
        QStringLiteral("TfrmSelectPayDetail"), this,
        [&where](QWidget *w) {
            if (auto *picker = dynamic_cast<TfrmSelectPayDetail *>(w))
                picker->setWhereStr(where);
        },
        [&](QWidget *w, int result) {
            auto *picker = dynamic_cast<TfrmSelectPayDetail *>(w);
            if (!picker || result != int(QDialog::Accepted))
                return;
            chosen = picker->dtsMain;
            rows = picker->ChosenRows();
        });
    for (int r : rows) {
        const QString no = chosen.value(r, QStringLiteral("PDOrderNo")).toString();
        bool present = false;
        for (int i = 0; i < dtsDetail.rowCount() && !present; ++i)
            present = dtsDetail.value(i, QStringLiteral("PayOrderNo")).toString() == no;
        if (present) {
            ShowHintBox(QStringLiteral("单据《") + no + QStringLiteral("》已选过！"));
            continue;
        }
        const double need = chosen.value(r, QStringLiteral("NeedPayAmount")).toDouble();
        const QVariant real = chosen.value(r, QStringLiteral("RealPayAmount"));
        dtsDetail.append();
        if (dtsDetail.isNull(QStringLiteral("SerialNo")))
            dtsDetail.setValue(QStringLiteral("SerialNo"), ++intSeria);
        const std::pair<const char *, const char *> copied[] = {
            {"PayOrderNo", "PDOrderNo"},   {"PDOrderDate", "OrderDate"},     {"PDRelateOrderNo", "BillOrderNo"}, {"CollateType", "CollateType"},
            {"StoreName", "StoreName"},    {"PDOperator", "Operator"},       {"PDCheckMan", "CheckMan"},          {"PDCheckDate", "CheckDate"},
            {"PDDptNAme", "DepartmentName"}, {"PDEployName", "EmployeeName"}, {"NeedPayAmount", "NeedPayAmount"},  {"RealPayAmount", "RealPayAmount"},
            {"TableType", "TableType"}};
        for (const auto &[target, source] : copied)
            if (dtsDetail.hasField(QLatin1String(target)))
                dtsDetail.setValue(QLatin1String(target), chosen.value(r, QLatin1String(source)));
        dtsDetail.setValue(QStringLiteral("Adjust"), 0);
        dtsDetail.setValue(QStringLiteral("NowCollated"), real.isNull() ? need : need - real.toDouble());
        dtsDetail.post();
    }
    PadLines();
}

void TfrmJHPay::spbtAutoPayClick()
{
    if (PayType() == 2 || dbgDetail->isReadOnly())
        return;
    dbgDetail->setFocus();
    dtsMain.post();
    const double amount = dtsMain.isEmpty() ? 0 : dtsMain.toDouble(QStringLiteral("Amount"));
    if (amount == 0) {
        ShowErrorBox(QStringLiteral("请输入付款金额"));
        suidbAmount->setFocus();
        return;
    }
    dtsDetail.post();
    documents::AllocatePayment(dtsDetail, amount);
    dtsDetail.moveTo(0);
}

// ============================================================== TfrmSelectPayDetail

TfrmSelectPayDetail::TfrmSelectPayDetail(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    setObjectName(QStringLiteral("frmSelectPayDetail"));
    setWindowTitle(QStringLiteral("付款选择进货单"));
    // Several documents chosen at once, approved ones only; below them the goods of a receipt.
    suicmbStatus->hide();
    for (QLabel *l : findChildren<QLabel *>())
        if (l->text() == QStringLiteral("状态"))
            l->hide();
        else if (l->text() == QStringLiteral("单号"))
            l->setText(QStringLiteral("模糊单号"));
    dbgMain->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void TfrmSelectPayDetail::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    strMDataSQL = QStringLiteral("SQLSelectPayDetail");
    strDDataSQL = documents::warehousePurchaseKind().pickerDetailSql;
}

QList<int> TfrmSelectPayDetail::ChosenRows() const
{
    QList<int> rows;
    if (QItemSelectionModel *sel = dbgMain->view()->selectionModel())
        for (const QModelIndex &i : sel->selectedRows())
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && !dtsMain.isEmpty())
        rows << dtsMain.recNo();
    return rows;
}

// ============================================================== TfrmSelectJHPay

TfrmSelectJHPay::TfrmSelectJHPay(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    setObjectName(QStringLiteral("frmSelectJHPay"));
    setWindowTitle(QStringLiteral("选择付款单"));
}

void TfrmSelectJHPay::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    const documents::DocumentKind &kind = documents::supplierPaymentKind();
    strMDataSQL = kind.pickerSql;
    strDDataSQL = kind.pickerDetailSql;
}

} // namespace tavro::trade

#include "moc_jhpay.cpp"
