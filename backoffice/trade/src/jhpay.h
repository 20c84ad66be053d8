#pragma once

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documentforms/rootselectorder.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavro::trade {

// The supplier payment window ("进货付款单"): its header layout over the supplier payment kind,
// the pay type, the picking of open payables and their automatic allocation.
class TfrmJHPay : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmJHPay(const core::FormCreateArgs &args);

    QLineEdit *suidbSupplierName = nullptr;
    QPushButton *btSelectSupplier = nullptr;
    QComboBox *suicmbPayType = nullptr;       // 应付款, 预付款, 预付冲应付, 应付转预付, 直接付款
    QLineEdit *suidbRePayType = nullptr;
    QPushButton *btSelectRePay = nullptr;
    QLineEdit *suidbAmount = nullptr;
    QLineEdit *suidbDepartmentName = nullptr;
    QPushButton *btSelectDepartment = nullptr;
    QLineEdit *suidbEmployeeName = nullptr;
    QPushButton *btSelectEmployee = nullptr;
    QPlainTextEdit *dbMemo = nullptr;
    QAction *btBB = nullptr;                  // "选 单"
    QPushButton *spbtAutoPay = nullptr;       // "自动付款"

    // Payment lines have no quantity or price; only the settled amounts are kept in step.
    void BindLineFieldEvents() override {}
    void suicmbPayTypeChange();
    // Adds the open payables chosen in the dialog as lines.
    void btBBClick();
    // Spreads the amount over the lines in their order.
    void spbtAutoPayClick();

protected:
    void FormCreate() override;
    void dtsMainAfterOpen() override;
    void bAddExecute() override;
    void PrepareSave() override;

private:
    int PayType() const;
    void ClearLines();
};

// The open-payables dialog ("付款选择进货单"): approved receipts, return-outs and expenses of the
// supplier with something left to settle; several may be chosen.
class TfrmSelectPayDetail : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectPayDetail(QWidget *parent = nullptr);
    // The rows chosen: the selected ones, else the current one.
    QList<int> ChosenRows() const;

protected:
    void FormCreate() override;
};

// The picker of supplier payments ("选择付款单").
class TfrmSelectJHPay : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectJHPay(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
};

} // namespace tavro::trade
