#pragma once

#include "salesbill.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace tavro::trade {

// The sales return window ("销售退回单"): goods a client sends back, usually taken over from the
// delivered lines of an approved sales order, settled at approval by "清货", "预收" or "货款结清"
// over the sales-return kind. It shows no credit labels.
class TfrmSaleReturnOrder : public TfrmSalesBill {
    Q_OBJECT
public:
    explicit TfrmSaleReturnOrder(const core::FormCreateArgs &args);

    QLineEdit *suidbStoreName = nullptr;
    QPushButton *btSelectStore = nullptr;
    QLineEdit *suidbPreAmount = nullptr;
    QLineEdit *suidbSaleOrder = nullptr;   // ReturnOrderNo, read-only
    QPushButton *bt = nullptr;             // takes a sales order over
    QGroupBox *grbSelectType = nullptr;

    // Chooses an approved sales order of the header's client and store for a new return.
    void btClick();
    // Takes the delivered lines of sales order number over, replacing the lines shown; the
    // header follows the order even when nothing of it was delivered.
    void FillFromSourceOrder(const QString &number);

protected:
    void FormCreate() override;
};

} // namespace tavro::trade
