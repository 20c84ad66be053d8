#pragma once

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documentforms/rootselectorder.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavro::trade {

// The purchase expense window ("进货费用单"): expense items of a supplier, its header layout over
// the purchase expense kind.
class TfrmJHExpense : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmJHExpense(const core::FormCreateArgs &args);

    QLineEdit *suidbSupplierName = nullptr;
    QPushButton *btSelectSupplier = nullptr;
    QComboBox *suidbExpenseType = nullptr;    // "费用类型": 对方垫付, 我方垫付, 自营费用
    QLineEdit *suidbDepartmentName = nullptr;
    QPushButton *btSelectDepartment = nullptr;
    QLineEdit *suidbEmployeeName = nullptr;
    QPushButton *btSelectEmployee = nullptr;
    QCheckBox *chkCollateMoney = nullptr;     // "结款"
    QLineEdit *suidbRePayType = nullptr;
    QPushButton *btSelectRePay = nullptr;
    QPlainTextEdit *dbMemo = nullptr;

    // Expense lines carry only an amount: no quantity or price arithmetic.
    void BindLineFieldEvents() override {}

protected:
    void FormCreate() override;
    void bAddExecute() override;
    // No goods, so no colour x size rows to keep.
    void PrepareSave() override {}
};

// The picker of purchase expenses ("选择进货费用单").
class TfrmSelectJHExpense : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectJHExpense(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
};

} // namespace tavro::trade
