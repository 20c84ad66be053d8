#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"
#include "tavro/retail/ownership.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace tavro {
class DataGrid;
}

namespace tavro::retail {

// "共享客户资料" and "转移客户资料": page 1 finds and ticks customers among those the operator
// sees, page 2 chooses the operators they go to; finishing changes the owners in one transaction.
// An administrator's transfer takes the customers from the operator chosen in "选择所属用户".
class TfrmOwnerWizard : public core::TfrmRootMDI {
    Q_OBJECT
public:
    TfrmOwnerWizard(OwnerChangeKind kind, const core::FormCreateArgs &args);

    OwnerChangeKind kind() const { return m_kind; }

    QStackedWidget *pgcMain = nullptr;
    // page 1
    QLineEdit *edtClientCode = nullptr, *edtClientName = nullptr, *edtClientType = nullptr;
    QPushButton *btClientType = nullptr;
    QComboBox *cmbLevel = nullptr, *cmbSource = nullptr, *cmbStatus = nullptr;
    QPushButton *btQuery = nullptr, *btSelectAll = nullptr, *btClearAll = nullptr, *btNext = nullptr, *btCancel1 = nullptr;
    DataGrid *dbgClient = nullptr;
    Dataset dtsClient;
    // page 2
    DataGrid *dbgUsers = nullptr, *dbgChosen = nullptr;
    Dataset dtsUsers, dtsChosen;
    QPushButton *btAdd = nullptr, *btAddAll = nullptr, *btRemove = nullptr, *btRemoveAll = nullptr;
    QPlainTextEdit *memReasons = nullptr;
    QPushButton *btPrior = nullptr, *btFinish = nullptr, *btCancel2 = nullptr;
    QGroupBox *grpOwner = nullptr;    // "选择所属用户" (transfer, administrators)
    QComboBox *cmbOwner = nullptr;

    void btQueryClick();
    void btNextClick();
    void btFinishClick();
    // The customer code typed into the query (the customer window's share and transfer commands).
    void queryCode(const QString &clientCode);

protected:
    void IniForm() override;

private:
    void openClients(const QString &condition);
    QString m_fixedCondition;
    OwnerChangeKind m_kind;
};

} // namespace tavro::retail
