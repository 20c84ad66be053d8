/*
 * Supplies the header blocks that the sales windows arrange in their constructors, and keeps the
 * client's credit figures current in the windows that show them. Each Place method creates its
 * controls and puts them at the given row and column, so a window has just the blocks it asked
 * for. Credit figures are reread when the main dataset opens and when the record shown belongs to
 * another client; m_creditClient remembers whose figures are on screen.
 */
#include "salesbill.h"

#include "tavro/documents/postings.h"
#include "tavro/widgets/dbcontrols.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tavro::trade {

TfrmSalesBill::TfrmSalesBill(const core::FormCreateArgs &args) : TfrmRootOrderBill(args) {}

void TfrmSalesBill::PlaceClient(int row, int column)
{
    // The number 2 ties the edit and its button to the same chooser; the account uses 4, the
    // department 5 and the employee 6.
    suidbClient = LookupEdit("suidbClient", QStringLiteral("ClientName"), 2);
    btClient = ChooserButton("btClient", 2);
    PlaceHeaderControls(QStringLiteral("客户"), row, column, {suidbClient, btClient});
}

void TfrmSalesBill::PlaceStaff(int row, int column)
{
    // Fills two header positions, column and column + 1, so the caller must leave the next one
    // free.
    suidbDepartment = LookupEdit("suidbDepartment", QStringLiteral("DepartmentName"), 5);
    btSelectDepartment = ChooserButton("btSelectDepartment", 5);
    PlaceHeaderControls(QStringLiteral("部门"), row, column, {suidbDepartment, btSelectDepartment});
    suidbCounterMan = LookupEdit("suidbCounterMan", QStringLiteral("EmployeeName"), 6);
    btSelectEmployee = ChooserButton("btSelectEmployee", 6);
    PlaceHeaderControls(QStringLiteral("业务员"), row, column + 1, {suidbCounterMan, btSelectEmployee});
}

void TfrmSalesBill::PlaceAccount(int row, int column)
{
    suidbRePayType = LookupEdit("suidbRePayType", QStringLiteral("RePayName"), 4);
    btSelectRePay = ChooserButton("btSelectRePay", 4);
    PlaceHeaderControls(QStringLiteral("结算帐户"), row, column, {suidbRePayType, btSelectRePay})->setObjectName(QStringLiteral("lblRePayType"));
}

void TfrmSalesBill::PlaceCollateBox(int row, int column)
{
    chkCollateMoney = new QCheckBox(QStringLiteral("结款"), pnlMain);
    chkCollateMoney->setObjectName(QStringLiteral("chkCollateMoney"));
    // Converts a header position to a grid column: position 1 would land in grid column 2.
    static_cast<QGridLayout *>(pnlMain->layout())->addWidget(chkCollateMoney, row, column * 2);
}

void TfrmSalesBill::PlaceMemo(int row, int span)
{
    suidbMemo = new QPlainTextEdit(pnlMain);
    suidbMemo->setObjectName(QStringLiteral("suidbMemo"));
    suidbMemo->setMaximumHeight(44);
    binder->bind(suidbMemo, QStringLiteral("Memo"));
    PlaceHeaderControls(QStringLiteral("备注"), row, 0, {suidbMemo}, span);
}

TfrmClientCreditBill::TfrmClientCreditBill(const core::FormCreateArgs &args) : TfrmSalesBill(args) {}

void TfrmClientCreditBill::PlaceCreditLabels(int row)
{
    auto credit = [this, row](const char *name, const QString &caption, int column) {
        auto *value = new QLabel(QStringLiteral("0"), pnlMain);
        value->setObjectName(QLatin1String(name));
        value->setProperty("tavroAlwaysReadOnly", true);
        PlaceHeaderControls(caption, row, column, {value});
        return value;
    };
    lblNeedRecive = credit("lblNeedRecive", QStringLiteral("客户欠款："), 0);
    lblMaxDay = credit("lblMaxDay", QStringLiteral("信用天数："), 1);
    lblMaxAmount = credit("lblMaxAmount", QStringLiteral("信用额度："), 2);
}

void TfrmClientCreditBill::dtsMainAfterOpen()
{
    TfrmSalesBill::dtsMainAfterOpen();
    // An approval or a settlement may have moved the balance of the same client.
    RefreshCredit();
}

void TfrmClientCreditBill::ShowRecord()
{
    TfrmSalesBill::ShowRecord();
    // Rereads just on a change of client, which spares the queries while the operator moves among
    // one client's documents.
    if (lblNeedRecive && HeaderText(QStringLiteral("ClientNo")) != m_creditClient)
        RefreshCredit();
}

void TfrmClientCreditBill::RefreshCredit()
{
    if (!lblNeedRecive)
        return;
    const QString client = HeaderText(QStringLiteral("ClientNo"));
    // Stored for an empty client too, so ShowRecord does not refresh again until the client
    // differs.
    m_creditClient = client;
    const documents::Session s = DocumentSession();
    QLabel *const labels[] = {lblNeedRecive, lblMaxDay, lblMaxAmount};
    // The label order must match kinds 0, 1 and 2 of GetClientCreditValue: debt, credit days,
    // credit limit. No client shows 0 without a query, and 'g' with 15 digits drops trailing
    // zeros, so 1500.50 reads 1500.5.
    for (int kind = 0; kind < 3; ++kind)
        labels[kind]->setText(QString::number(client.isEmpty() ? 0 : documents::GetClientCreditValue(s, client, kind), 'g', 15));
}

} // namespace tavro::trade

#include "tavro/trade/moc_salesbill.cpp"
