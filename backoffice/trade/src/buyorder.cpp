/*
 * Builds the purchase order window and the picker that lists purchase orders. The window's
 * constructor lays out the header controls and ties them to named header fields, and FormCreate
 * then attaches the purchase-order kind. While lines are edited, LineAmountChange keeps an ordered
 * quantity from dropping below what has already been received. The picker supplies its two
 * statement names and the kind it picks from, and leaves the rest to its base.
 */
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

// ============================================================== TfrmBuyOrder

TfrmBuyOrder::TfrmBuyOrder(const FormCreateArgs &args) : TfrmRootOrderBill(args)
{
    setWindowTitle(QStringLiteral("进货订单"));
    // The cast is unchecked, so pnlMain must already carry a QGridLayout when the base constructor
    // returns.
    auto *grid = static_cast<QGridLayout *>(pnlMain->layout());
    auto place = [this](const QString &label, int row, int col, std::initializer_list<QWidget *> widgets, int span = 1) {
        return PlaceHeaderControls(label, row, col, widgets, span);
    };
    // An edit and its chooser button share one number: 1 supplier, 3 store, 4 settlement account,
    // 5 department, 6 employee. The warehouse purchase window uses the same pairs, so a changed
    // number has to change on both controls.
    suidbSupplierName = LookupEdit("suidbSupplierName", QStringLiteral("SupplierName"), 1);
    btSelectSupplier = ChooserButton("btSelectSupplier", 1);
    place(QStringLiteral("供应商"), 1, 0, {suidbSupplierName, btSelectSupplier});
    suidbStoreName = LookupEdit("suidbStoreName", QStringLiteral("StoreName"), 3);
    btSelectStore = ChooserButton("btSelectStore", 3);
    place(QStringLiteral("订货仓库"), 1, 1, {suidbStoreName, btSelectStore});
    dbDeliveryDate = new TDateInput(pnlMain);
    dbDeliveryDate->setObjectName(QStringLiteral("dbDeliveryDate"));
    dbDeliveryDate->setCalendarPopup(true);
    binder->bindDateTime(dbDeliveryDate, nullptr, QStringLiteral("DeliveryDate"));
    place(QStringLiteral("收货日期"), 1, 2, {dbDeliveryDate});

    suidbDepartmentName = LookupEdit("suidbDepartmentName", QStringLiteral("DepartmentName"), 5);
    btSelectDepartment = ChooserButton("btSelectDepartment", 5);
    place(QStringLiteral("部门"), 2, 0, {suidbDepartmentName, btSelectDepartment});
    suidbEmployeeName = LookupEdit("suidbEmployeeName", QStringLiteral("EmployeeName"), 6);
    btSelectEmployee = ChooserButton("btSelectEmployee", 6);
    place(QStringLiteral("业务员"), 2, 1, {suidbEmployeeName, btSelectEmployee});
    suidbPreAmount = HeaderEdit("suidbPreAmount", QStringLiteral("PreAmount"));
    lblPreAmount = place(QStringLiteral("预付金额"), 2, 2, {suidbPreAmount});
    lblPreAmount->setObjectName(QStringLiteral("lblPreAmount"));

    suidbRePayType = LookupEdit("suidbRePayType", QStringLiteral("RePayName"), 4);
    btSelectRePay = ChooserButton("btSelectRePay", 4);
    lblRePayType = place(QStringLiteral("结算帐户"), 3, 0, {suidbRePayType, btSelectRePay});
    lblRePayType->setObjectName(QStringLiteral("lblRePayType"));
    grbSelectType = AddSettleBoxes(QStringLiteral("预付"));
    // The boxes are found by object name inside the group. findChild gives null when no name
    // matches, so these strings must equal the names AddSettleBoxes sets.
    chkSelectStore = grbSelectType->findChild<QCheckBox *>(QStringLiteral("chkSelectStore"));
    chkSelectPay = grbSelectType->findChild<QCheckBox *>(QStringLiteral("chkSelectPay"));
    chkSelectPayNStore = grbSelectType->findChild<QCheckBox *>(QStringLiteral("chkSelectPayNStore"));
    // Placed with raw grid cells, not through place: row 3, columns 2 to 4.
    grid->addWidget(grbSelectType, 3, 2, 1, 3);
    dbMemo = new QPlainTextEdit(pnlMain);
    dbMemo->setObjectName(QStringLiteral("dbMemo"));
    dbMemo->setMaximumHeight(44);
    binder->bind(dbMemo, QStringLiteral("Memo"));
    place(QStringLiteral("备注"), 4, 0, {dbMemo}, 3);
    // The prepayment amount and its account start disabled together, labels included. The casts
    // give the braced list a single element type, which the loop needs.
    for (QWidget *w : {static_cast<QWidget *>(lblPreAmount), static_cast<QWidget *>(suidbPreAmount),
                       static_cast<QWidget *>(lblRePayType), static_cast<QWidget *>(suidbRePayType),
                       static_cast<QWidget *>(btSelectRePay)})
        w->setEnabled(false);
}

void TfrmBuyOrder::FormCreate()
{
    TfrmRootOrderBill::FormCreate();
    // TfrmBuyReturnOrder calls the root base's FormCreate instead of this one, so set-up added
    // here does not reach the return window.
    UseKind(documents::purchaseOrderKind());
}

void TfrmBuyOrder::LineAmountChange(const QString &field)
{
    TfrmRootOrderBill::LineAmountChange(field);
    // Only a change of Quantity is checked, and only where the lines have an InStoreQty field.
    if (field.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) != 0 || !dtsDetail.hasField(QStringLiteral("InStoreQty")))
        return;
    const double received = dtsDetail.toDouble(QStringLiteral("InStoreQty"));
    // With 6 received, entering 4 shows the hint and puts 6 back, while 6 itself passes because
    // the test is strict.
    if (received > dtsDetail.toDouble(QStringLiteral("Quantity"))) {
        ShowHintBox(QStringLiteral("订货数量不能小于入库数量!"));
        dtsDetail.setValue(QStringLiteral("Quantity"), received);
    }
}

// ============================================================== TfrmSelectBOrder

TfrmSelectBOrder::TfrmSelectBOrder(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    // Callers open this picker by the string "TfrmSelectBOrder" given to PickDocument, in the
    // return window and the warehouse purchase window. Renaming the class means following those
    // strings too.
    setObjectName(QStringLiteral("frmSelectBOrder"));
    setWindowTitle(QStringLiteral("选择进货订单"));
}

void TfrmSelectBOrder::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    // Emptied after the base set-up, so no earlier number remains whatever the base left there.
    strOrderNo.clear();
    strMDataSQL = QStringLiteral("SQLSelectBOrder");
    strDDataSQL = QStringLiteral("SQLSelectBOrderDetail");
}

const documents::DocumentKind *TfrmSelectBOrder::PickedKind() const
{
    // The same kind that TfrmBuyOrder binds, so the picker and the window work on the same
    // documents.
    return &documents::purchaseOrderKind();
}

} // namespace tavro::trade

#include "moc_buyorder.cpp"
