#pragma once

#include "buyorder.h"

namespace tavro::trade {

// The purchase return window ("进货退回单"): the purchase order's header without its delivery
// date, naming the order the return was taken from; lines shown with their purchase prices.
class TfrmBuyReturnOrder : public TfrmBuyOrder {
    Q_OBJECT
public:
    explicit TfrmBuyReturnOrder(const core::FormCreateArgs &args);

    QLineEdit *suidbBuyOrder = nullptr;
    QPushButton *bt = nullptr;   // "......." beside it: take the received lines of an order over

    void LineAmountChange(const QString &field) override;
    void btClick();

protected:
    void FormCreate() override;
    void MaskLineColumns() override {}
};

} // namespace tavro::trade
