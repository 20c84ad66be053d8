#pragma once

#include "salesbill.h"
#include "tavro/documentforms/rootselectorder.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavro::trade {

// The sales order window ("销售订单"): its header layout over the sales-order kind, whose steps
// the window base runs through the document engine, and the client's credit shown beside it.
class TfrmSaleOrder : public TfrmClientCreditBill {
    Q_OBJECT
public:
    explicit TfrmSaleOrder(const core::FormCreateArgs &args);

    QLineEdit *suidbStoreName = nullptr;
    QPushButton *btSelectStore = nullptr;
    TDateInput *dbDtDeleryDate = nullptr;
    QLineEdit *suidbPreAmount = nullptr;
    QGroupBox *grbSelectType = nullptr;

protected:
    void FormCreate() override;
};

// The picker of sales orders ("选择销售订单").
class TfrmSelectSOrder : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectSOrder(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
};

} // namespace tavro::trade
