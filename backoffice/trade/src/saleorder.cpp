/*
 * Lays out the sales order header row by row and ties the window and its picker to the sales order
 * kind. The constructor builds and binds the controls, mostly with helpers inherited from the
 * sales window classes; the kind follows in FormCreate, after the base has done its own setup. The
 * credit figures need no code here beyond placing their labels, since the base class refreshes
 * them.
 */
#include "saleorder.h"

#include "tavro/core/formregistry.h"
#include "tavro/documents/document.h"
#include "tavro/documents/postings.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tavro::trade {

using namespace tavro::core;
using namespace tavro::documentforms;

TfrmSaleOrder::TfrmSaleOrder(const FormCreateArgs &args) : TfrmClientCreditBill(args)
{
    setWindowTitle(QStringLiteral("销售订单"));
    PlaceClient(1, 0);
    suidbStoreName = LookupEdit("suidbStoreName", QStringLiteral("StoreName"), 3);
    btSelectStore = ChooserButton("btSelectStore", 3);
    PlaceHeaderControls(QStringLiteral("订货仓库"), 1, 1, {suidbStoreName, btSelectStore});
    dbDtDeleryDate = new TDateInput(pnlMain);
    dbDtDeleryDate->setObjectName(QStringLiteral("dbDtDeleryDate"));
    dbDtDeleryDate->setCalendarPopup(true);
    binder->bindDateTime(dbDtDeleryDate, nullptr, QStringLiteral("DeliveryDate"));
    PlaceHeaderControls(QStringLiteral("发货日期"), 1, 2, {dbDtDeleryDate});

    PlaceStaff(2, 0);
    suidbPreAmount = HeaderEdit("suidbPreAmount", QStringLiteral("PreAmount"));
    PlaceHeaderControls(QStringLiteral("预收金额"), 2, 2, {suidbPreAmount})->setObjectName(QStringLiteral("lblPreAmount"));

    PlaceAccount(3, 0);
    grbSelectType = AddSettleBoxes(QStringLiteral("预收"));
    // A header position is two grid columns wide, as in PlaceCollateBox, so grid column 2 is
    // position 1, right beside the account at position 0.
    static_cast<QGridLayout *>(pnlMain->layout())->addWidget(grbSelectType, 3, 2, 1, 3);

    // Without this call the credit labels stay null and RefreshCredit returns at once.
    PlaceCreditLabels(4);

    PlaceMemo(5, 3);
}

void TfrmSaleOrder::FormCreate()
{
    TfrmClientCreditBill::FormCreate();
    UseKind(documents::salesOrderKind());
}

// ============================================================== TfrmSelectSOrder

TfrmSelectSOrder::TfrmSelectSOrder(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    setObjectName(QStringLiteral("frmSelectSOrder"));
    setWindowTitle(QStringLiteral("选择销售订单"));
}

void TfrmSelectSOrder::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    const documents::DocumentKind &kind = documents::salesOrderKind();
    // Both queries come from the kind the window uses, so picker and window stay on the same
    // document type.
    strMDataSQL = kind.pickerSql;
    strDDataSQL = kind.pickerDetailSql;
}

} // namespace tavro::trade

#include "moc_saleorder.cpp"
