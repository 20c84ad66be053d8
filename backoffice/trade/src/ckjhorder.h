#pragma once

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documentforms/rootselectorder.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavro::trade {

// The warehouse purchase document window ("采购入库单"): a receipt from a supplier or a return-out
// to one, its header layout over the warehouse purchase kind, taking over the open lines of an
// approved purchase order or purchase return.
class TfrmCKJHOrder : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmCKJHOrder(const core::FormCreateArgs &args);

    QComboBox *suiCmbInStoreType = nullptr;   // "入库类型": 进货收货, 进货退回
    QLineEdit *suidbSupplierName = nullptr;
    QPushButton *btSelectSupplier = nullptr;
    QLineEdit *suidbStoreName = nullptr;
    QPushButton *btSelectStore = nullptr;
    QLineEdit *suidbBuyOrder = nullptr;       // BillOrderNo, read-only
    QPushButton *bt = nullptr;                // "......." beside it: take over a source document
    QLineEdit *suidbDepartmentName = nullptr;
    QPushButton *btSelectDepartment = nullptr;
    QLineEdit *suidbEmployeeName = nullptr;
    QPushButton *btSelectEmployee = nullptr;
    QCheckBox *chkCollateMoney = nullptr;     // "结款"
    QLineEdit *suidbRePayType = nullptr;
    QPushButton *btSelectRePay = nullptr;
    QLineEdit *suiThisPatchAmount = nullptr;  // PatchAmount "本次付款金额"
    QLineEdit *suiDBAdjAmt = nullptr;         // ThisAdjAmount "抹零金额"
    QLabel *lblThisPayAmount = nullptr;       // "本次结算："
    QLabel *lblPayAmount2 = nullptr;          // "本单合计付款："
    QLabel *lblOrderPreAmt = nullptr;         // "订单预付："
    QLabel *lblOrderPreAmtValue = nullptr;
    QPlainTextEdit *dbMemo = nullptr;
    QAction *N20 = nullptr;                   // "条码打印"

    // Takes over an approved purchase order (receipt) or purchase return (return-out) chosen in
    // the picker of the type shown.
    void btClick();
    // The label dialog over the stored colour x size rows of the document shown.
    void N20Click();

protected:
    void FormCreate() override;
    void ShowRecord() override;
    void PrepareSave() override;
    void bAddExecute() override;
    QWidget *FieldControl(const QString &field) const override;

private:
    void ShowTotals();
    int TypeOfCombo() const;
};

// The picker of warehouse purchase documents ("选择进货入库单").
class TfrmSelectCKJHOrder : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectCKJHOrder(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
    const documents::DocumentKind *PickedKind() const override;
};

// The picker of purchase returns ("选择进货退货单").
class TfrmSelectReBOrder : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectReBOrder(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
    const documents::DocumentKind *PickedKind() const override;
};

} // namespace tavro::trade
