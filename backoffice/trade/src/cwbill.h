#pragma once

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documentforms/rootselectorder.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavro::trade {

// The window of the finance documents ("其他费用单", "其他收入单", "银行存取款"): one class over
// the kind it is given. Expense and income lines name items and take the header's settlement
// account; bank lines name the account money leaves and the one it enters.
class TfrmCWBill : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmCWBill(const core::FormCreateArgs &args, const documents::DocumentKind &kind);

    QLineEdit *suidbDepartment = nullptr;
    QPushButton *btSelectDepartment = nullptr;
    QLineEdit *suidbCounterMan = nullptr;
    QPushButton *btSelectEmployee = nullptr;
    QLineEdit *suidbRePayType = nullptr;     // expense and income
    QPushButton *btSelectRePay = nullptr;
    QLineEdit *suidbAmount = nullptr;        // bank: the lines' total, read-only
    QPlainTextEdit *suidbMemo = nullptr;

    // The lines have no quantity or price arithmetic: Amount is typed.
    void BindLineFieldEvents() override {}
    // Every stored document of the kind.
    void bQueryExecute() override;

protected:
    void FormCreate() override;
    // Finance lines have no colour x size rows to prepare.
    void PrepareSave() override {}

private:
    const documents::DocumentKind &m_kind;
};

// The finder of one finance document kind.
class TfrmSelectCWBill : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    TfrmSelectCWBill(QWidget *parent, const documents::DocumentKind &kind, const QString &caption);

protected:
    void FormCreate() override;

private:
    const documents::DocumentKind &m_kind;
};

} // namespace tavro::trade
