#pragma once

#include "paybill.h"

namespace tavro::trade {

// The customer receipt window ("销售收款单"): money received from a client by pay type, the open
// deliveries and expenses it settles picked in the open-receivables dialog. Settling from the
// advance starts from the client's whole advance and asks before going beyond it.
class TfrmXSPay : public TfrmPayBill {
    Q_OBJECT
public:
    explicit TfrmXSPay(const core::FormCreateArgs &args);

protected:
    void FormCreate() override;
    bool PayTypeChosen(int type) override;
    bool ConfirmSave(QString &errorText) override;
};

} // namespace tavro::trade
