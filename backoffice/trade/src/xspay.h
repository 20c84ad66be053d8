#pragma once

#include "salesbill.h"
#include "tavro/core/rootform.h"
#include "tavro/documentforms/rootselectorder.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tavro {
class DataGrid;
}

namespace tavro::trade {

// The customer receipt window ("销售收款单"): money received from a client by pay type, the open
// deliveries and expenses it settles picked in the open-receivables dialog.
class TfrmXSPay : public TfrmSalesBill {
    Q_OBJECT
public:
    explicit TfrmXSPay(const core::FormCreateArgs &args);

    QComboBox *suicmbPayType = nullptr;   // "应收款", "预收款", "预收冲应收", "应收转预收", "直接收款"
    QLineEdit *suidbAmount = nullptr;
    QToolButton *btBB = nullptr;          // "选  单"
    QToolButton *spbtAutoPay = nullptr;   // "自动收款"

    void suicmbPayTypeChange();
    void btBBClick();
    void spbtAutoPayClick();
    void bAddExecute() override;
    void SaveOrderData(int flag, QString &errorText) override;
    // Receipt lines carry only the collation arithmetic.
    void BindLineFieldEvents() override {}

protected:
    void FormCreate() override;
    void dtsMainAfterOpen() override;
    void PrepareSave() override {}

private:
    int payType() const;
};

// The open-receivables dialog ("收款选择销售单"): approved deliveries and expenses of the client
// still open, in a date range; the chosen ones are appended to dtsReturn.
class TfrmSelectReciveDetail : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelectReciveDetail(QWidget *parent = nullptr);

    QString ClientNo, strWhere, strBeginDate, strEndDate, MainSQL;
    Dataset *dtsReturn = nullptr;
    Dataset dtsMain;
    QLineEdit *dbtBeginDate = nullptr, *dbtEndDate = nullptr, *edtOrderNo = nullptr;
    QPushButton *btQuery = nullptr, *btSelect = nullptr, *btExit = nullptr;
    DataGrid *dbgMain = nullptr;

    void btQueryClick();
    void btSelectClick();

protected:
    void IniForm() override;
};

// The finder of customer receipts ("选择销售收款单").
class TfrmSelectXSPay : public documentforms::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectXSPay(QWidget *parent = nullptr);

protected:
    void FormCreate() override;
};

} // namespace tavro::trade
