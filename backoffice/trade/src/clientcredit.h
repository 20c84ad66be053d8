#pragma once

#include "tavro/documentforms/rootorderbill.h"

class QLabel;

namespace tavro::trade {

// A sales-side document window that shows the client's credit beside its header: the receivable
// net of advances, the credit days and the credit limit, for information only. They follow every
// opening of a document and every choice of client.
class TfrmClientCreditBill : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmClientCreditBill(const core::FormCreateArgs &args);

    QLabel *lblNeedRecive = nullptr;   // beside "客户欠款："
    QLabel *lblMaxDay = nullptr;       // beside "信用天数："
    QLabel *lblMaxAmount = nullptr;    // beside "信用额度："

    void RefreshCredit();

protected:
    // The three labels on one row of the header panel.
    void PlaceCreditLabels(int row);
    void dtsMainAfterOpen() override;
    void ChooserDone(int tag) override;
};

} // namespace tavro::trade
