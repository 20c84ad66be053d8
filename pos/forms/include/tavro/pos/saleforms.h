#pragma once

// The sale screen and the dialogs it opens: goods, colour and size pickers, the sales assistant,
// member cards, suspended sales and returns against earlier sales. Thin forms over the sale
// engine: they bind its header and lines and hand it what the cashier typed.

#include "tavro/pos/posforms.h"
#include "tavro/pos/sale.h"
#include "tavro/widgets/guard.h"

#include <QKeySequence>
#include <QTableWidget>
#include <QTimer>
#include <functional>

namespace tavro {
class DataGrid;
}

namespace tavro::pos {

// ---- pickers and dialogs

// "选择导购员": an assistant's code, looked up among the active sales assistants.
class TfrmSelectEmployee : public TfrmRootInput {
    Q_OBJECT
public:
    explicit TfrmSelectEmployee(QWidget *parent = nullptr);
    void confirm() override;
};

// "兑换积分选项": how card points are exchanged: 1 for a cash voucher (connected only), 2 for a
// gift, 0 nothing.
class TfrmExchangeOptions : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmExchangeOptions(QWidget *parent = nullptr);
    int intEXChangeType = 0;
    QPushButton *btnVoucher = nullptr, *btnGift = nullptr, *btnCancel = nullptr;
};

// "选择商品": one of several goods rows (the caller's dataset, positioned on the choice).
class TfrmSelectGoods : public TfrmRootDialog {
    Q_OBJECT
public:
    TfrmSelectGoods(Dataset &goods, QWidget *parent = nullptr);
    bool blnSelectGoods = false;
    DataGrid *DBGridEh1 = nullptr;
    QLineEdit *suiEdit1 = nullptr;
    QPushButton *btnSelect = nullptr, *btnSearch = nullptr;
    void search();
    void choose();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Dataset &m_goods;
};

// "选择颜色尺码": the colours (type 1) or sizes of a goods' group.
class TfrmSelectColorSize : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelectColorSize(QWidget *parent = nullptr);
    int intType = 1;
    QString strGroupNo, strGoodsName;
    QString strCSNo, strColorSizeName;
    // One column headed "颜色" or "尺码"; each row's number in its item's data.
    QTableWidget *grdList = nullptr;
    // False when the group has no entries (nothing to show).
    bool load();
    void choose(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// "选择挂单": the suspended sales and the lines of the current one.
class TfrmHaltSaleOrder : public TfrmRootDialog {
    Q_OBJECT
public:
    TfrmHaltSaleOrder(const Dataset &list, QWidget *parent = nullptr);
    bool blnSave = false;
    QString strHalOrderNo;
    DataGrid *dbgMain = nullptr, *dbgDetail = nullptr;
    void choose();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showLines();
    Dataset m_list, m_lines;
};

// "会员/储值卡密码输入".
class TfrmCardPSWInput : public TfrmRootInput {
    Q_OBJECT
public:
    explicit TfrmCardPSWInput(QWidget *parent = nullptr);
    QString CardCode;
    void confirm() override;
};

// "修改卡密码".
class TfrmChangeCardPSW : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmChangeCardPSW(QWidget *parent = nullptr);
    QString CarCode;
    QLabel *lblCardCode = nullptr;
    QLineEdit *suiEdtOldPsw = nullptr, *suiEdtNewPsw = nullptr, *suiEdtNewPswCon = nullptr;
    QPushButton *suiButton1 = nullptr;
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;
};

// "选择会员卡/储值卡": a card by number or telephone, checked and attached to the open sale.
class TfrmSelectCards : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelectCards(QWidget *parent = nullptr);
    bool blnSave = false;
    // "撤 卡[F3]" (offered while the sale has a card): the cashier takes the card off the sale.
    bool blnRemoved = false;
    QLineEdit *suiEdtCardCode = nullptr;
    QPushButton *suibtSave = nullptr, *suibtCancel = nullptr, *suibtAddAmount = nullptr, *suibtChangePSW = nullptr, *suibtADDPoint = nullptr,
                *suibtNoCard = nullptr;
    void changePassword();   // "修改密码[F9]"
    void topUp();   // "储值卡冲值[F5]"
    void adjustPoints();   // "冲减积分[F4]"
    QLabel *lblCardType = nullptr, *lblCardDiscountType = nullptr, *lblHoldeNAme = nullptr, *lblSendName = nullptr, *lblSendDate = nullptr,
           *lblValidate = nullptr, *lblDiscount2 = nullptr, *lblAmount2 = nullptr, *lblPointCount2 = nullptr, *lblDiscount1 = nullptr,
           *lblAmount1 = nullptr;
    void accept() override;   // Enter in the card box: looks the card up
    void save();     // "确 定[F12]"

protected:
    void showEvent(QShowEvent *event) override;
    // Closed without "确 定" or "撤 卡": the sale's card values go back to what they were before
    // the window opened, whatever card it looked up meanwhile.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The card box emptied, the discount and balance labels and the two card buttons hidden,
    // every value label emptied.
    void clearCardShown();
    // The card's points as read (or adjusted) and shown in lblPointCount2 at two places.
    void showPoints(double points);
    double m_points = 0;
    SaleValues m_before;
    bool m_confirmed = false;
    // A card command may run: its button is offered, the cashier has its right (else noRight),
    // a card is accepted and the till is connected; each refusal told.
    bool cardCommandReady(QPushButton *command, int right, const QString &noRight, const QString &card);
    // The card's balance and points as stored where the till works now.
    void showStoredCard(const QString &card);
};

// "选择退货单": a line of an earlier sale of this store within the return period.
class TfrmQTback : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQTback(QWidget *parent = nullptr);
    QString strGoods, strColorNo, strSizeNo;
    QString strROrderNo, strRSerilNo;
    QLineEdit *dtBeginDate = nullptr, *dtEndDate = nullptr, *edtORder = nullptr, *suiEdtGoods = nullptr;
    DataGrid *dbgrid = nullptr;
    QPushButton *btnQuery = nullptr, *btnSelect = nullptr;
    void query();
    void pick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Dataset m_list;
};

// ---- the sale screen

class TfrmQTSale : public TfrmRootFullSreen {
    Q_OBJECT
public:
    explicit TfrmQTSale(QWidget *parent = nullptr);
    ~TfrmQTSale() override;

    SaleEngine sale;
    bool blnGoodsFocus = true;
    // The discount box's marker: 1 once a card brought its discount in this window.
    int discountTag = 0;

    QLabel *lblOrderNo = nullptr, *lblEmployee = nullptr, *lblCardCode = nullptr, *lblPriceType = nullptr, *lblPRealAmount = nullptr,
           *lblPClientAmount = nullptr, *lblPChangeAmount = nullptr, *lblTotalQty = nullptr, *lblAmount = nullptr, *lblConnectSever = nullptr,
           *lblShopName = nullptr, *lblCashierName = nullptr, *lblClock = nullptr;
    DataGrid *dbgDetail = nullptr;
    QLineEdit *suiEdtGoods = nullptr, *suiEdtDiscount = nullptr;
    QPushButton *btnEnter = nullptr;
    QWidget *sidePanel = nullptr;

    // One command of the window: its key, action name, button caption and right.
    struct Command {
        QKeyCombination key;
        QString name;
        QString caption;   // empty: no button
        int right = 0;
        std::function<void()> run;
        QPushButton *button = nullptr;
    };
    const QList<Command> &commands() const { return m_commands; }
    // Runs the command of a key; false when no command has it.
    bool runKey(QKeyCombination key);

    // Steps of the sale, as the keys run them.
    bool SetdtsMainValue();
    void ClearLblEdtValue();
    void enterGoods();
    bool discountBoxDone(bool byEnter);
    void showTotals(double amount);
    void recalc();
    // The line rules after Quantity, Price or Discount of the current line changed.
    void DbgridEvents(const QString &field);
    // Ties a line (goods given) or a picked line (none given) to an earlier sale.
    void SelectReturnOrder(const QString &goodsNo, const QString &colorNo, const QString &sizeNo);

    // A lost server connection: one reconnection, else the offline mode. Replaceable in tests.
    std::function<bool()> reconnect;
    void connectionError(const std::exception &error);
    // A read the lost server failed took the till offline under the screen: its label says so.
    void showOfflineAfterLoss();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildCommands();
    void layoutSidePanel();
    int currentLine() const;
    bool refuse(int right, const QString &text);
    // Asks a number on the key pad; false when cancelled or refused.
    // The number key pad; the entry is checked there against the field's range.
    bool askNumber(const QString &title, const QString &prompt, double &value, const services::FigureRange &range);
    TfrmRootInput &numberPad();
    void withQuietLines(const std::function<void()> &fn);
    void setLine(const QString &field, const QVariant &value);
    void endSale();
    void focusGoods();
    void gridEditDone();

    // commands
    void chooseAssistant();
    void wholeDiscount();
    void attachCard();
    void changeQuantity();
    void changePrice();
    void changeDiscount();
    void makeGift();
    void suspendSale();
    void resumeSale();
    void discardSale();
    void deleteLine();
    void lineMemo();
    void upload();
    void download();
    void toggleMode();
    void lockScreen();
    void showDesktop();
    void openKeyboard();
    void takeCash();
    void returnGoods();
    void leave();
    void checkout();
    void help();
    void gridQuantity();
    void openSecondScreen();
    // Ctrl+Shift+D: the customer screen's settings (the screen opened first when there is none).
    void secondScreenSettings();
    void exchangePoints();
    void giftForPoints();
    void voucherForPoints();

    QList<Command> m_commands;
    QTimer *m_clock = nullptr;
    TfrmRootInput *m_numberPad = nullptr;
    bool m_leaving = false;
    bool m_columnsLocked = false;
    bool m_handlingError = false;
    bool m_checkingDiscount = false;
    ErrorHandler m_previousErrors;
};

} // namespace tavro::pos
