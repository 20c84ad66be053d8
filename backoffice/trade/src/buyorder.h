/*
 * Declares the purchase order window and its picker. The window's control pointers are public and
 * are filled by its constructor; TfrmBuyReturnOrder derives from it and reuses them, hiding the
 * delivery date and showing the three settlement boxes. That subclass also replaces both overrides
 * with calls straight to the root base, so changes to them affect purchase orders alone.
 */
#pragma once

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documentforms/rootselectorder.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavro::trade {

// The purchase order window ("进货订单"): its header layout over the purchase-order kind, whose
// steps the window base runs through the document engine.
class TfrmBuyOrder : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmBuyOrder(const core::FormCreateArgs &args);

    QLineEdit *suidbSupplierName = nullptr;
    QPushButton *btSelectSupplier = nullptr;
    QLineEdit *suidbStoreName = nullptr;
    QPushButton *btSelectStore = nullptr;
    TDateInput *dbDeliveryDate = nullptr;
    QLineEdit *suidbDepartmentName = nullptr;
    QPushButton *btSelectDepartment = nullptr;
    QLineEdit *suidbEmployeeName = nullptr;
    QPushButton *btSelectEmployee = nullptr;
    QLabel *lblPreAmount = nullptr;
    QLineEdit *suidbPreAmount = nullptr;
    QLabel *lblRePayType = nullptr;
    QLineEdit *suidbRePayType = nullptr;
    QPushButton *btSelectRePay = nullptr;
    QGroupBox *grbSelectType = nullptr;
    // This box and the two after it are looked up by name within grbSelectType, and stay null if a
    // name is not found there.
    QCheckBox *chkSelectStore = nullptr;
    QCheckBox *chkSelectPay = nullptr;
    QCheckBox *chkSelectPayNStore = nullptr;
    QPlainTextEdit *dbMemo = nullptr;

    void LineAmountChange(const QString &field) override;

protected:
    void FormCreate() override;
};

// The picker of purchase orders ("选择进货订单").
class TfrmSelectBOrder : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectBOrder(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
    const documents::DocumentKind *PickedKind() const override;
};

} // namespace tavro::trade
