#pragma once

#include "salesbill.h"
#include "tavro/documentforms/rootselectorder.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavro::trade {

// The sales expense window ("销售费用单"): expense lines for a client over the sales-expense kind;
// the expense type says whom the cost concerns, "结款" settles it at approval.
class TfrmXSExpense : public TfrmSalesBill {
    Q_OBJECT
public:
    explicit TfrmXSExpense(const core::FormCreateArgs &args);

    QComboBox *suidbExpenseType = nullptr;   // "对方垫付", "我方垫付", "自营费用"

    void bAddExecute() override;
    // Expense lines carry no line arithmetic.
    void BindLineFieldEvents() override {}

protected:
    void FormCreate() override;
    // Expense lines have no colour x size rows to prepare.
    void PrepareSave() override {}
};

// The finder of sales expenses ("选择销售费用单").
class TfrmSelectXSExpense : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectXSExpense(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
};

} // namespace tavro::trade
