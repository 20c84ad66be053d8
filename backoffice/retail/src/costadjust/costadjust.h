#pragma once

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documentforms/rootselectorder.h"

namespace tavro::retail {

// "成本调价单": goods lines with their new cost price over the cost-price adjustment kind. A new
// line starts at the goods' cost and its stock over all stores; the new cost and the change per
// unit follow each other, the amount is the change in stock value.
class TfrmCKAdjPrice : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmCKAdjPrice(const core::FormCreateArgs &args);

    void LineAmountChange(const QString &field) override;
    void AfterGoodsLineAdded() override;
    void bQueryExecute() override;

protected:
    void FormCreate() override;
    void dtsDetailAfterOpen() override;
    // Approval re-costs every sales line of the database: asked first, after the refusals.
    void ApproveOrder(Dataset &header, Dataset &lines, QString &errorText) override;
};

class TfrmSelectCKAdjPrice : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectCKAdjPrice(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
};

} // namespace tavro::retail
