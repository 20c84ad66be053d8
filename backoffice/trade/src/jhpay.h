#pragma once

#include "paybill.h"

namespace tavro::trade {

// The supplier payment window ("进货付款单"): money paid to a supplier by pay type, the open
// receipts, return-outs and expenses it settles picked in the open-payables dialog.
class TfrmJHPay : public TfrmPayBill {
    Q_OBJECT
public:
    explicit TfrmJHPay(const core::FormCreateArgs &args);

protected:
    void FormCreate() override;
};

} // namespace tavro::trade
