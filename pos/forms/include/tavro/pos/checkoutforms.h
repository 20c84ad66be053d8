#pragma once

// Checkout and its payment dialogs: the amount due, tendered and change, round-offs, the split
// between stored-value card, bank card, cash voucher and cash, the receipt switch; confirming
// saves the sale before the display, drawer and receipt are driven.

#include "tavro/pos/checkout.h"
#include "tavro/pos/posforms.h"
#include "tavro/pos/sale.h"

#include "tavro/platform/connection.h"

#include <QTimer>
#include <memory>

namespace tavro::pos {

// "储值卡支付": the amount due split between the sale's stored-value card and cash. A return
// opens with what its save gives back onto the card (fltCardRefund), which the cashier cannot
// change, and the rest in cash.
class TfrmCardPay : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmCardPay(QWidget *parent = nullptr);
    double fltRealAmount = 0;
    double fltCardRefund = 0;
    bool blnOK = false;
    double fltCardAmount = 0, fltCashAmount = 0;
    QLabel *lblRealAmount = nullptr, *lblCardCode = nullptr, *lblDiscount = nullptr, *lblAmount = nullptr, *lblPayToTal = nullptr;
    QLineEdit *suiEdtCardPay = nullptr, *suiEdtCash = nullptr;
    QPushButton *btnOK = nullptr;
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool readCard(double &card);
    double m_balance = 0;
};

// The card dialog over the open sale (its amount and what a return gives back onto the card);
// false when it was not confirmed, else the card and cash parts.
bool AskCardPay(SaleEngine &sale, QWidget *parent, double &card, double &cash);

// "银行卡/现金卷支付": the amount due split between bank card, cash voucher and cash.
class TfrmBankCardPay : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmBankCardPay(QWidget *parent = nullptr);
    double fltRealAmount = 0;
    bool blnOK = false;
    QString VoucherNo;
    double fltCardCashAmount = 0, fltBankCardAmount = 0, fltCashAmount = 0;
    QLabel *lblRealAmount = nullptr, *lblPayToTal = nullptr;
    QLineEdit *suiEdtCardPay = nullptr, *suEdtCashCard = nullptr, *suiEdtCash = nullptr;
    QPushButton *btnOK = nullptr, *suiBtNo = nullptr;
    void confirm();
    void pickVoucher();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// "礼卷号输入": a voucher valid today, to pay with or (intFomrType 2) to give for card points.
class TfrmVoucherCode : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmVoucherCode(QWidget *parent = nullptr);
    int intFomrType = 0;
    QString strVoucherCode;
    double fltVoucherAmount = 0;
    QLineEdit *suiEdtInput = nullptr;
    QPushButton *suibtSave = nullptr;
    void confirm();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// "选择支付方式": WeChat Pay (1) or Alipay (2), each only with its merchant settings; 0 cancelled.
class TfrmWXTBOptions : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmWXTBOptions(QWidget *parent = nullptr);
    int intWXTBType = 0;
    QPushButton *btnWX = nullptr, *btnAli = nullptr;
};

// "微信/支付宝支付": shows where the code is and polls the middle service's database every second
// until the payment of this order arrives, the cashier cancels or the wait runs out.
class TfrmWXPay : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmWXPay(QWidget *parent = nullptr);
    ~TfrmWXPay() override;
    int PayWXOrTB = 1;
    QString strOrderNo, strGoods, strAmount;
    bool blnWXOK = false;
    QLabel *lblWXStatus = nullptr, *lblRealAmount = nullptr, *lblPage = nullptr, *lblPayCode = nullptr;
    QPushButton *btnRebuild = nullptr, *btnOpenPage = nullptr, *btnPrintCode = nullptr;
    QTimer *Timer1 = nullptr;
    // The longest wait for a payment; the poll then stops with a message.
    int waitSeconds = 300;
    void poll();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowPayPage(const QString &barType);
    bool connectPayServer();
    std::unique_ptr<Connection> m_pay;
    int m_waited = 0;
    QString m_url;
    QByteArray m_code;
};

// "前台收款".
class TfrmQTXSPay : public TfrmRootDialog {
    Q_OBJECT
public:
    TfrmQTXSPay(SaleEngine &sale, QWidget *parent = nullptr);

    double CardPayAmount = 0, CashAmount = 0, BankCardAmount = 0, CashCardAmount = 0, WXPayAmount = 0;
    QString VoucherCode;
    bool blnPrint = true;
    bool blnFinish = false;

    QLineEdit *suiEdtAmount = nullptr, *suiEdtReciveAmount = nullptr, *suiEdtBackAmount = nullptr;
    QLabel *Label4 = nullptr, *Label7 = nullptr, *Label6 = nullptr, *Label5 = nullptr, *lblCardPay = nullptr, *lblWXPay = nullptr;
    // A stored-value card sale: the card's part and the cash part as they are saved.
    QLabel *lblCardPart = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    void tenderedChanged();
    void cardPayment();      // F2
    void bankPayment();      // F4
    void qrPayment();        // F3
    void roundOff();         // F5
    void roundWhole();       // F6
    void toggleReceipt();    // F9
    void confirm();          // F12
    void padKey(const QString &key);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double due() const;
    CheckoutPayments payments() const;
    void setDue(double amount);
    void showCardPart();
    // The tendered box after a payment: typed into only while cash is owed.
    void showTendered(double cashHanded);
    bool roundingAllowed();
    void afterSave(double due, double change);
    SaleEngine &m_sale;
};

} // namespace tavro::pos
