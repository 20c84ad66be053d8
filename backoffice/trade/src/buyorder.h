#pragma once

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/session.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavro::trade {

// The purchase order window ("进货订单"): a bill window over JHOrder whose save, approval in each
// settlement mode, red reversal and un-approval run through the document engine.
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
    QCheckBox *chkSelectStore = nullptr;
    QCheckBox *chkSelectPay = nullptr;
    QCheckBox *chkSelectPayNStore = nullptr;
    QPlainTextEdit *dbMemo = nullptr;

    void ValidateOrder(Dataset &header, Dataset &lines, QString &message) override;
    void SaveOrderData(int flag, QString &errorText) override;
    void DeleteOrderData(const QString &number, int flag) override;
    void ApproveOrder(Dataset &header, Dataset &lines, QString &errorText) override;
    void RedReverseOrder(Dataset &header, Dataset &lines, QString &errorText) override;
    void UnapproveOrder(Dataset &header, Dataset &lines, QString &errorText) override;
    void LineAmountChange(const QString &field) override;
    void bQueryExecute() override;

    // Lines of the order that have been received (InStoreQty not 0).
    static bool HasReceivedLines(const QString &orderNo);

protected:
    void FormCreate() override;
    void dtsMainAfterOpen() override;
    void MaskLineColumns() override;

private:
    // The engine's session of the logged-in operator; the window writes the user log itself.
    documents::Session session() const;
    void showActionError(const DbError &e, QString &errorText);
};

// The picker of purchase orders ("选择进货订单").
class TfrmSelectBOrder : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectBOrder(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
    void initDbGrid(DataGrid *grid, const QString &dataSql) override;
};

} // namespace tavro::trade
