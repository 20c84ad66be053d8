/*
 * Shows three credit figures of the header's client as labels and reads them again after a
 * document opens or the chooser with tag 2 finishes. PlaceCreditLabels has to run first: while the
 * labels are null, RefreshCredit returns at once.
 */
#include "clientcredit.h"

#include "tavro/documents/postings.h"

#include <QLabel>

namespace tavro::trade {

TfrmClientCreditBill::TfrmClientCreditBill(const core::FormCreateArgs &args) : TfrmRootOrderBill(args) {}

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
    TfrmRootOrderBill::dtsMainAfterOpen();
    RefreshCredit();
}

void TfrmClientCreditBill::RefreshCredit()
{
    if (!lblNeedRecive)
        return;
    const QString client = HeaderText(QStringLiteral("ClientNo"));
    const documents::Session s = DocumentSession();
    QLabel *const labels[] = {lblNeedRecive, lblMaxDay, lblMaxAmount};
    // The index picks both the label and the kind passed on, so the array order must match
    // GetClientCreditValue. Without a client the labels show 0. Fifteen digits keep 1234567.5 as
    // it is, where six would give 1.23457e+06.
    for (int kind = 0; kind < 3; ++kind)
        labels[kind]->setText(QString::number(client.isEmpty() ? 0 : documents::GetClientCreditValue(s, client, kind), 'g', 15));
}

void TfrmClientCreditBill::ChooserDone(int tag)
{
    if (tag == 2)
        RefreshCredit();
}

} // namespace tavro::trade
