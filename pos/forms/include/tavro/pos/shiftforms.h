#pragma once

// The handover summary: showing it closes the shift, opens the drawer and lists the shift's
// figures, which "打印信息" prints as text or through the QTOver template.

#include "tavro/pos/posforms.h"
#include "tavro/platform/dataset.h"

namespace tavro::pos {

// "钱箱金额输入": the float of a new shift; the drawer opens and the last handover's amount is offered.
class TfrmGetBoxMoney : public TfrmRootInput {
    Q_OBJECT
public:
    explicit TfrmGetBoxMoney(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

class TfrmShowOverMsg : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmShowOverMsg(QWidget *parent = nullptr);
    bool blnClosed = false;   // the shift was closed
    QLabel *lblCashierName = nullptr, *lblTime = nullptr;
    // Lines 1 to 10 of the summary, in this order.
    QLabel *lblOnAmount = nullptr, *lblSaleAmount = nullptr, *lblGetAmount = nullptr, *lblOverAmount = nullptr, *lblTimeTotal = nullptr,
           *lblCashAmount = nullptr, *lblCardAmount = nullptr, *lblBankAmount = nullptr, *lblVoucherAmount = nullptr, *lblWXPayAmount = nullptr;
    QPushButton *suiButton1 = nullptr, *suiButton2 = nullptr;
    Dataset dtsOVerMsg;
    void printSummary();
    // The text print's lines (30, most of them empty).
    QStringList textLines() const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace tavro::pos
