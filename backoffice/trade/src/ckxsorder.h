#pragma once

#include "salesbill.h"
#include "tavro/documentforms/rootselectorder.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavro::trade {

// The warehouse sales document window ("销售出库单"): a delivery ("销售出货") or a return-in
// ("销售退回") over the sales-delivery kind, usually filled from the open lines of an approved
// sales order or sales return, settled with money at approval with "结款".
class TfrmCKXSOrder : public TfrmClientCreditBill {
    Q_OBJECT
public:
    explicit TfrmCKXSOrder(const core::FormCreateArgs &args);

    QComboBox *suiCmbInStoreType = nullptr;   // "出库类型": "销售出货", "销售退回"
    QLineEdit *suidbStoreName = nullptr;
    QPushButton *btSelectStore = nullptr;
    QLineEdit *suidbBuyOrder = nullptr;       // the source document, read-only
    QPushButton *bt = nullptr;                // chooses the source document
    QLineEdit *suiThisPatchAmount = nullptr;  // PatchAmount, the money received
    QLineEdit *suiDBAdjAmt = nullptr;         // ThisAdjAmount, written off
    QLineEdit *lblThisPayAmount = nullptr;    // ThisPayAmount, settled this time
    QLineEdit *lblDBPayAmount = nullptr;      // PayAmount, settled so far
    QLabel *lblOrderPr = nullptr;             // "订单预收："
    QLineEdit *lblOrderPreAmount = nullptr;   // OrderPreAmt

    // Chooses the source document of a new document ("选单").
    void btClick();
    // Takes over the open lines of an approved sales order (fromReturn false) or sales return.
    void FillFromSourceOrder(const QString &number, bool fromReturn);

protected:
    void FormCreate() override;
    void ShowRecord() override;
    void bAddExecute() override;
    void PrepareSave() override;
    QWidget *FieldControl(const QString &field) const override;

private:
    void showPreReceipt(bool shown);
};

// The finder of warehouse sales documents ("选择销售出库单").
class TfrmSelectCKXSOrder : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectCKXSOrder(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
};

// The picker of sales returns ("选择销售退回单").
class TfrmSelectReSOrder : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectReSOrder(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
};

} // namespace tavro::trade
