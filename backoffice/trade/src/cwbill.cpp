/*
 * Builds the window and the finder of a finance document from a DocumentKind handed in by the
 * caller. The constructor lays out the header, FormCreate applies the kind, and a query runs the
 * picker the kind names and opens the number it returns. Both classes keep the kind by reference,
 * so it has to outlive them.
 */
#include "cwbill.h"

#include "tavro/documents/document.h"
#include "tavro/widgets/dbcontrols.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tavro::trade {

using namespace tavro::core;
using namespace tavro::documentforms;

TfrmCWBill::TfrmCWBill(const FormCreateArgs &args, const documents::DocumentKind &kind) : TfrmRootOrderBill(args), m_kind(kind)
{
    setWindowTitle(kind.caption);
    suidbDepartment = LookupEdit("suidbDepartment", QStringLiteral("DepartmentName"), 5);
    btSelectDepartment = ChooserButton("btSelectDepartment", 5);
    PlaceHeaderControls(QStringLiteral("部门"), 1, 0, {suidbDepartment, btSelectDepartment});
    suidbCounterMan = LookupEdit("suidbCounterMan", QStringLiteral("EmployeeName"), 6);
    btSelectEmployee = ChooserButton("btSelectEmployee", 6);
    PlaceHeaderControls(QStringLiteral("经办人"), 1, 1, {suidbCounterMan, btSelectEmployee});
    // A kind without header references shows a read-only amount in this place; other kinds show
    // the settlement account. The pointers of the branch not taken stay null.
    if (kind.headerRefs.isEmpty()) {
        suidbAmount = HeaderEdit("suidbAmount", QStringLiteral("Amount"));
        suidbAmount->setReadOnly(true);
        suidbAmount->setProperty("tavroAlwaysReadOnly", true);
        PlaceHeaderControls(QStringLiteral("金额"), 1, 2, {suidbAmount});
    } else {
        suidbRePayType = LookupEdit("suidbRePayType", QStringLiteral("RePayName"), 4);
        btSelectRePay = ChooserButton("btSelectRePay", 4);
        PlaceHeaderControls(QStringLiteral("结算帐户"), 1, 2, {suidbRePayType, btSelectRePay})->setObjectName(QStringLiteral("lblRePayType"));
    }
    suidbMemo = new QPlainTextEdit(pnlMain);
    suidbMemo->setObjectName(QStringLiteral("suidbMemo"));
    suidbMemo->setMaximumHeight(44);
    binder->bind(suidbMemo, QStringLiteral("Memo"));
    PlaceHeaderControls(QStringLiteral("备注"), 2, 0, {suidbMemo}, 3);
}

void TfrmCWBill::FormCreate()
{
    TfrmRootOrderBill::FormCreate();
    UseKind(m_kind);
}

void TfrmCWBill::bQueryExecute()
{
    // The condition 1=1 holds for every row, so it narrows nothing. An empty return leaves the
    // current document as it is.
    const QString number = PickDocument(m_kind.pickerClass, QStringLiteral(" 1=1 "));
    if (number.isEmpty())
        return;
    strMTableIDValue = number;
    OpenDocument(number);
}

// ============================================================== TfrmSelectCWBill

TfrmSelectCWBill::TfrmSelectCWBill(QWidget *parent, const documents::DocumentKind &kind, const QString &caption)
    : TfrmRootSelectOrder(parent), m_kind(kind)
{
    // mid(1) drops the leading letter: a class name TfrmSelectCWBill would give frmSelectCWBill.
    setObjectName(kind.pickerClass.mid(1));
    setWindowTitle(caption);
}

void TfrmSelectCWBill::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    // These follow the base call so that they replace whatever it has put into the same members.
    strOrderNo.clear();
    strMDataSQL = m_kind.pickerSql;
    strDDataSQL = m_kind.pickerDetailSql;
}

} // namespace tavro::trade

#include "moc_cwbill.cpp"
