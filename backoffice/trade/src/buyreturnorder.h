#pragma once

#include "buyorder.h"

namespace tavro::trade {

// The purchase return window ("进货退回单"): the purchase order's header without its delivery
// date, naming the order the return was taken from, with all three settlement modes. Its lines
// carry purchase prices, masked as the order's for an operator who may not see them.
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
};

} // namespace tavro::trade
