/*
 * Takes the money for a sale. The checkout window gathers the cash tendered and opens modal
 * dialogs for stored-value card, bank card with voucher, and QR payment; these report success
 * through a flag and leave their amounts in public fields, which the checkout copies into its own.
 * Confirming writes the parts onto the sale's header and saves it, and the display, drawer and
 * printer act after that. CurrentSale() and PayValues() carry state shared between the dialogs, so
 * the hand-over must be filled before the QR window opens and cleared after it.
 */
#include "tavro/pos/checkoutforms.h"

#include "tavro/database/money.h"
#include "tavro/pos/checkout.h"
#include "tavro/pos/devices.h"
#include "tavro/pos/doublescreen.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/qrpay.h"
#include "tavro/pos/receipt.h"
#include "tavro/pos/salelookups.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/pos/tillprint.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"
#include "tavro/platform/numbertext.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QUrl>
#include <QKeyEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace tavro::pos {

using namespace tavro::formbuild;

namespace {

// The number in an amount edit, checked as typed against its range: empty counts as 0; a bad
// text is refused naming the edit, which takes the focus.
bool readAmount(QLineEdit *edit, double &value, const FigureRange &range = kSignedMoneyRange)
{
    // An empty answer means the figure was accepted and value may be used; after a refusal the
    // caller has to stop. The name quoted is the accessible name, so the edit should come from
    // amountEdit.
    const QString refusal = services::TypedFigureFault(edit->accessibleName(), edit->text(), value, range);
    if (refusal.isEmpty())
        return true;
    ShowHintBox(refusal);
    selectAndFocus(edit);
    return false;
}

// Puts the 0 that an empty box counts as on the screen; a box holding just spaces is treated as
// empty too. The setText also fires textChanged, so the dialog's total follows.
void zeroWhenEmpty(QLineEdit *edit)
{
    if (edit->text().trimmed().isEmpty())
        edit->setText(QStringLiteral("0"));
}

// An amount edit named by the caption beside it, which its refusals quote.
QLineEdit *amountEdit(QWidget *parent, const char *name, const char *caption)
{
    auto *e = named<QLineEdit>(parent, name);
    e->setAccessibleName(QString::fromUtf8(caption));
    return e;
}

// Returns nothing so that a void handler can write "return hint(...)", refusing the input and
// leaving in one statement.
void hint(const QString &text, QLineEdit *focus)
{
    ShowHintBox(text);
    selectAndFocus(focus);
}

} // namespace

// ---- stored-value card

TfrmCardPay::TfrmCardPay(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmCardPay"));
    setWindowTitle(QStringLiteral("储值卡支付"));
    auto *g = new QGridLayout(this);
    lblRealAmount = named<QLabel>(this, "lblRealAmount");
    lblCardCode = named<QLabel>(this, "lblCardCode");
    lblDiscount = named<QLabel>(this, "lblDiscount");
    lblAmount = named<QLabel>(this, "lblAmount");
    lblPayToTal = named<QLabel>(this, "lblPayToTal");
    suiEdtCardPay = amountEdit(this, "suiEdtCardPay", "本次支付");
    suiEdtCash = amountEdit(this, "suiEdtCash", "加补现金");
    int row = 0;
    // The caption and its widget share a row because row advances after the second of the two
    // calls. After the seven pairs row is 7, which is where the buttons go.
    for (auto [caption, w] : {std::pair<const char *, QWidget *>{"应收金额：", lblRealAmount}, {"卡号：", lblCardCode}, {"折扣：", lblDiscount},
                              {"卡内余额：", lblAmount}, {"本次支付：", suiEdtCardPay}, {"加补现金：", suiEdtCash}, {"总计客付：", lblPayToTal}}) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        g->addWidget(w, row++, 1);
    }
    btnOK = button(this, "btnOK", QStringLiteral("确 定"), this, &TfrmCardPay::confirm);
    g->addLayout(buttonRow({btnOK, button(this, "btnCancel", QStringLiteral("取 消"), this, [this] { close(); })}), row, 0, 1, 2);
    for (QLineEdit *e : {suiEdtCardPay, suiEdtCash})
        connect(e, &QLineEdit::textChanged, this, [this] {
            lblPayToTal->setText(MoneyText(suiEdtCardPay->text().toDouble() + suiEdtCash->text().toDouble()));
        });
    padOnDoubleClick({suiEdtCardPay, suiEdtCash});
}

// Reads fltRealAmount and fltCardRefund, so the opener must set both before the dialog is shown.
// The results are reset here, which is why leaving by cancel reports blnOK as false.
void TfrmCardPay::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    const SaleValues &sv = CurrentSale();
    blnOK = false;
    fltCardAmount = fltCashAmount = 0;
    lblRealAmount->setText(numberToText(fltRealAmount));
    lblCardCode->setText(sv.strCardCode);
    Dataset card;
    RunGuarded([&] { FindCard(sv.strCardCode, card); });
    // No card record counts as a balance of 0, so the opening split and the Enter check work from
    // nothing on the card.
    m_balance = card.isEmpty() ? 0 : card.toDouble(QStringLiteral("Amount"));
    lblAmount->setText(numberToText(m_balance));
    lblDiscount->setText(numberToText(sv.fltCardDiscount));
    const CardSplit split = OpeningCardSplit(m_balance, fltRealAmount, fltCardRefund);
    suiEdtCardPay->setText(MoneyText(split.card));
    suiEdtCash->setText(MoneyText(split.cash));
    // With a refund due to the card, the card part is fixed by the opening split and can't be
    // typed over; the cash box stays open.
    suiEdtCardPay->setReadOnly(fltCardRefund > 0);
    selectAndFocus(suiEdtCardPay);
}

bool TfrmCardPay::readCard(double &card)
{
    // A return's card part is what goes back onto the card, below zero.
    return readAmount(suiEdtCardPay, card, fltCardRefund > 0 ? kSignedMoneyRange : kPaidRange);
}

// Runs the card dialog and fills card and cash when it was confirmed. On false both are left
// untouched, so a caller keeps the split it had before.
bool AskCardPay(SaleEngine &sale, QWidget *parent, double &card, double &cash)
{
    // Within the window it is asked from (the sale screen's, or the checkout in it), as the
    // checkout itself.
    TfrmCardPay dialog(parent);
    dialog.showWithinParent();
    dialog.fltRealAmount = sale.amount();
    // The refund has to be known before ShowModal, since showEvent splits the amount by it. If
    // working it out fails, the dialog is not run and the payment counts as cancelled.
    if (!RunGuarded([&] { dialog.fltCardRefund = StoredValueRefund(sale.dtsMain, sale.dtsDetail, dialog.fltRealAmount); }))
        return false;
    ShowModal(&dialog);
    if (!dialog.blnOK)
        return false;
    card = dialog.fltCardAmount;
    cash = dialog.fltCashAmount;
    return true;
}

// Enter leads from the card box to the cash box to the OK button, with a check at each step, and
// confirms on the button. Other keys go to the base class.
void TfrmCardPay::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event) && focusWidget() == suiEdtCardPay) {
        zeroWhenEmpty(suiEdtCardPay);
        double card = 0;
        if (!readCard(card))
            return;
        // Nothing from the card always passes on to the cash: the balance may be below zero and
        // a return's amount due is.
        if (card > 0 && !db::MoneyReaches(m_balance, card))
            return hint(QStringLiteral("卡内余额不够！"), suiEdtCardPay);
        if (card > 0 && !db::MoneyReaches(fltRealAmount, card))
            return hint(QStringLiteral("卡支付金额不能大于应收金额！"), suiEdtCardPay);
        // The cash box gets whatever the card leaves: a due of 100 with 80 on the card gives 20.
        // For a return of -50 with -50 going back onto the card, it gives 0.
        suiEdtCash->setText(MoneyText(fltRealAmount - card));
        selectAndFocus(suiEdtCash);
        return;
    }
    if (isEnter(event) && focusWidget() == suiEdtCash) {
        zeroWhenEmpty(suiEdtCash);
        double card = 0, cash = 0;
        if (!readCard(card) || !readAmount(suiEdtCash, cash))
            return;
        // A bound on the difference in either direction: with the limit of 100 that the message
        // quotes, a due of 250 against a total of 100 is off by 150 and refused. The final ruling
        // on the split is left to CheckCardPay in confirm.
        if (fltRealAmount - (card + cash) > kMaxChange)
            return hint(QStringLiteral("输入金额太小！应收金额减客付总金额不能大于100"), suiEdtCash);
        if (card + cash - fltRealAmount > kMaxChange)
            return hint(QStringLiteral("输入金额太大！客付总金额减应收总金额不能大于100"), suiEdtCash);
        btnOK->setFocus();
        return;
    }
    if (isEnter(event) && focusWidget() == btnOK) {
        confirm();
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

void TfrmCardPay::confirm()
{
    // The card never pays a negative part but what a return gives back onto it: refused as its
    // box's figure, at Enter as here.
    double card = 0, cash = 0;
    if (!readCard(card) || !readAmount(suiEdtCash, cash))
        return;
    // Stored before the check has passed. That does no harm because AskCardPay copies these fields
    // out after testing blnOK, which is set further down once nothing was refused.
    fltCardAmount = card;
    fltCashAmount = cash;
    const QString refusal = CheckCardPay(card, cash, fltRealAmount, CurrentSale().fltCardBalance, fltCardRefund);
    if (!refusal.isEmpty()) {
        ShowHintBox(refusal);
        return;
    }
    blnOK = true;
    close();
}

// ---- bank card and voucher

TfrmBankCardPay::TfrmBankCardPay(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmBankCardPay"));
    setWindowTitle(QStringLiteral("银行卡/现金卷支付"));
    auto *g = new QGridLayout(this);
    lblRealAmount = named<QLabel>(this, "lblRealAmount");
    lblPayToTal = named<QLabel>(this, "lblPayToTal");
    suiEdtCardPay = amountEdit(this, "suiEdtCardPay", "银行卡付额");
    suEdtCashCard = amountEdit(this, "suEdtCashCard", "现金劵付额");
    suiEdtCash = amountEdit(this, "suiEdtCash", "加补现金额");
    suiBtNo = button(this, "suiBtNo", QStringLiteral("号码[F6]"), this, &TfrmBankCardPay::pickVoucher);
    int row = 0;
    for (auto [caption, w] : {std::pair<const char *, QWidget *>{"应收金额：", lblRealAmount}, {"银行卡付额：", suiEdtCardPay},
                              {"现金劵付额：", suEdtCashCard}, {"加补现金额：", suiEdtCash}, {"总计客付：", lblPayToTal}}) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        g->addWidget(w, row++, 1);
    }
    // Row 2 is the voucher line, after the due in row 0 and the bank card in row 1. Reordering the
    // list above means moving this button as well.
    g->addWidget(suiBtNo, 2, 2);
    btnOK = button(this, "btnOK", QStringLiteral("确 定[F5]"), this, &TfrmBankCardPay::confirm);
    g->addLayout(buttonRow({btnOK, button(this, "btnCancel", QStringLiteral("取 消[Esc]"), this, [this] {
                               // The voucher number is dropped along with the payment, so a
                               // cancelled dialog holds no voucher code. The Escape key does the
                               // same in keyPressEvent.
                               VoucherNo.clear();
                               close();
                           })}),
                 row, 0, 1, 3);
    for (QLineEdit *e : {suiEdtCardPay, suEdtCashCard, suiEdtCash})
        connect(e, &QLineEdit::textChanged, this, [this] {
            lblPayToTal->setText(
                MoneyText(suiEdtCardPay->text().toDouble() + suEdtCashCard->text().toDouble() + suiEdtCash->text().toDouble()));
        });
    padOnDoubleClick({suiEdtCardPay, suEdtCashCard, suiEdtCash});
}

void TfrmBankCardPay::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    blnOK = false;
    VoucherNo.clear();
    suEdtCashCard->setText(numberToText(fltCardCashAmount));
    suiEdtCardPay->setText(numberToText(fltBankCardAmount));
    suiEdtCash->setText(QStringLiteral("0"));
    lblRealAmount->setText(MoneyText(fltRealAmount));
    // Set after the boxes, because filling them recomputes this label through textChanged. The
    // dialog therefore opens with the due amount here, not the sum of the boxes.
    lblPayToTal->setText(MoneyText(fltRealAmount));
    const bool voucherMode = Options().blnVoucherMode;
    suiBtNo->setVisible(voucherMode);
    // In voucher mode the amount must belong to a voucher that was looked up, so the cashier can't
    // type it. Read-only and disabled block user input but not setText, which pickVoucher uses to
    // fill the box.
    suEdtCashCard->setReadOnly(voucherMode);
    suEdtCashCard->setEnabled(!voucherMode);
    selectAndFocus(suiEdtCardPay);
}

void TfrmBankCardPay::keyPressEvent(QKeyEvent *event)
{
    QWidget *focus = focusWidget();
    // Enter in either box works out the cash from both: a due of 100 with voucher 20 and bank card
    // 50 leaves 30.
    if (isEnter(event) && (focus == suEdtCashCard || focus == suiEdtCardPay)) {
        zeroWhenEmpty(suEdtCashCard);
        zeroWhenEmpty(suiEdtCardPay);
        double voucher = 0, bank = 0;
        if (!readAmount(suEdtCashCard, voucher, kPaidRange) || !readAmount(suiEdtCardPay, bank, kPaidRange))
            return;
        // Just the box being left is compared with the due. Voucher 60 and bank card 60 on a due
        // of 100 both pass and put -20 into the cash box; the sum is judged by CheckBankPay at the
        // next Enter.
        if (focus == suEdtCashCard && voucher > fltRealAmount)
            return hint(QStringLiteral("现金卷支付金额不能大于应收金额！"), suEdtCashCard);
        if (focus == suiEdtCardPay && bank > fltRealAmount)
            return hint(QStringLiteral("卡支付金额不能大于应收金额！"), suiEdtCardPay);
        suiEdtCash->setText(MoneyText(fltRealAmount - voucher - bank));
        selectAndFocus(suiEdtCash);
        return;
    }
    if (isEnter(event) && focus == suiEdtCash) {
        for (QLineEdit *e : {suEdtCashCard, suiEdtCardPay, suiEdtCash})
            zeroWhenEmpty(e);
        double voucher = 0, bank = 0, cash = 0;
        if (!readAmount(suEdtCashCard, voucher, kPaidRange) || !readAmount(suiEdtCardPay, bank, kPaidRange) || !readAmount(suiEdtCash, cash))
            return;
        const QString refusal = CheckBankPay(bank, voucher, cash, fltRealAmount);
        if (!refusal.isEmpty())
            return hint(refusal, suiEdtCash);
        btnOK->setFocus();
        return;
    }
    // F5 confirms from whichever box has the focus, skipping the Enter steps, so confirm has to
    // read and check the three figures again itself.
    if (event->key() == Qt::Key_F5 || (isEnter(event) && focus == btnOK)) {
        confirm();
        return;
    }
    if (event->key() == Qt::Key_F6) {
        pickVoucher();
        return;
    }
    // Clears the number and then lets the key go on to the base class, since there is no return
    // here.
    if (event->key() == Qt::Key_Escape)
        VoucherNo.clear();
    TfrmRootDialog::keyPressEvent(event);
}

void TfrmBankCardPay::confirm()
{
    double voucher = 0, bank = 0, cash = 0;
    if (!readAmount(suiEdtCardPay, bank, kPaidRange) || !readAmount(suEdtCashCard, voucher, kPaidRange) || !readAmount(suiEdtCash, cash))
        return;
    // The amounts are kept even if the check below refuses them; bankPayment reads them after
    // testing blnOK, so a refused set doesn't reach the checkout.
    fltBankCardAmount = bank;
    fltCashAmount = cash;
    fltCardCashAmount = voucher;
    const QString refusal = CheckBankPay(bank, voucher, cash, fltRealAmount);
    if (!refusal.isEmpty())
        return hint(refusal, suiEdtCash);
    blnOK = true;
    close();
}

// Does nothing outside voucher mode, which matters for F6 since that key works even while the
// button is hidden. Leaving the picker without a voucher keeps an earlier pick and its amount.
void TfrmBankCardPay::pickVoucher()
{
    if (!Options().blnVoucherMode)
        return;
    TfrmVoucherCode pick(this);
    ShowModal(&pick);
    if (pick.strVoucherCode.isEmpty())
        return;
    VoucherNo = pick.strVoucherCode;
    // Updates the voucher box and, through textChanged, the total. The cash box is not
    // recalculated until Enter is pressed in the bank card box.
    suEdtCashCard->setText(numberToText(pick.fltVoucherAmount));
}

// ---- voucher number

TfrmVoucherCode::TfrmVoucherCode(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmVoucherCode"));
    setWindowTitle(QStringLiteral("礼卷号输入"));
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("礼劵号码"), this), 0, 0);
    suiEdtInput = named<QLineEdit>(this, "suiEdtInput");
    g->addWidget(suiEdtInput, 0, 1);
    suibtSave = button(this, "suibtSave", QStringLiteral("确 定"), this, &TfrmVoucherCode::confirm);
    g->addLayout(buttonRow({suibtSave, button(this, "suibtCancel", QStringLiteral("取消"), this, [this] {
                               strVoucherCode.clear();
                               close();
                           })}),
                 1, 0, 1, 2);
    padOnDoubleClick({suiEdtInput});
}

void TfrmVoucherCode::confirm()
{
    const QString code = suiEdtInput->text().trimmed();
    if (code.isEmpty()) {
        ShowMessageBox(QStringLiteral("输入的内容不能为空！"), QStringLiteral("提示"), QMessageBox::Information);
        selectAndFocus(suiEdtInput);
        return;
    }
    Dataset voucher;
    bool found = false;
    // A failed lookup and an unknown number both leave found false, so either way the dialog stays
    // open and the number can be typed again.
    RunGuarded([&] { found = FindVoucher(code, voucher, intFomrType == 2); });
    if (!found) {
        hint(QStringLiteral("没有找到该礼卷号或该号码已收回或已过期，请检查！"), suiEdtInput);
        return;
    }
    // The code is taken from the voucher's record, not from the typed text. A non-empty code is
    // also how pickVoucher knows that a voucher was chosen, so it is set after the lookup has
    // succeeded.
    strVoucherCode = voucher.text(QStringLiteral("VoucherCode"));
    fltVoucherAmount = voucher.toDouble(QStringLiteral("Amount"));
    close();
}

void TfrmVoucherCode::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event) && focusWidget() == suiEdtInput) {
        confirm();
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

// ---- QR payment

TfrmWXTBOptions::TfrmWXTBOptions(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmWXTBOptions"));
    setWindowTitle(QStringLiteral("选择支付方式"));
    btnWX = button(this, "btnWX", QStringLiteral("微信支付"), this, [this] {
        // The kind can't be chosen until both the app ID and the merchant ID are set. intWXTBType
        // then tells the caller the result: 1 for WeChat Pay, 2 for Alipay, and 0 is read as
        // nothing chosen.
        if (PaySet().strWXAppID.isEmpty() || PaySet().strWXMchID.isEmpty()) {
            ShowHintBox(QStringLiteral("请在后台先设置微信支付相关支付接口！"));
            return;
        }
        intWXTBType = 1;
        close();
    });
    btnAli = button(this, "btnAli", QStringLiteral("支付宝支付"), this, [this] {
        if (PaySet().strAliAppID.isEmpty() || PaySet().strAliMchID.isEmpty()) {
            ShowHintBox(QStringLiteral("请在后台先设置支付宝支付相关支付接口！"));
            return;
        }
        intWXTBType = 2;
        close();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttonRow({btnWX, btnAli, button(this, "btnCancel", QStringLiteral("取消"), this, [this] { close(); })}));
}

TfrmWXPay::TfrmWXPay(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmWXPay"));
    setWindowTitle(QStringLiteral("微信/支付宝支付"));
    auto *layout = new QVBoxLayout(this);
    lblWXStatus = named<QLabel>(this, "lblWXStatus", QStringLiteral("正在生成二维码，请稍侯........"));
    lblRealAmount = named<QLabel>(this, "lblRealAmount");
    lblPage = named<QLabel>(this, "lblPage");
    lblPage->setWordWrap(true);
    lblPage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblWXStatus);
    auto *amount = new QHBoxLayout;
    amount->addWidget(new QLabel(QStringLiteral("应收款："), this));
    amount->addWidget(lblRealAmount);
    amount->addStretch();
    layout->addLayout(amount);
    layout->addWidget(lblPage);
    lblPayCode = named<QLabel>(this, "lblPayCode");
    lblPayCode->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblPayCode, 1);
    btnRebuild = button(this, "btnRebuild", QStringLiteral("重新生成二维码"), this, [this] {
        // In mode 0 this window shows no code itself, so rebuilding means filling the shared
        // hand-over again. The other modes fetch the page anew.
        if (Options().intWXBarShow == 0) {
            PayValues().strPayOrderNo = strOrderNo;
            PayValues().strPayGoods = strGoods;
            PayValues().strPayAmount = strAmount;
        } else {
            ShowPayPage(Options().intWXBarShow == 1 ? QStringLiteral("1") : QStringLiteral("0"));
        }
    });
    // The page with the code opens in the machine's browser, the stand-in of an embedded one.
    btnOpenPage = button(this, "btnOpenPage", QStringLiteral("打开支付页面"), this, [this] { QDesktopServices::openUrl(QUrl(m_url)); });
    // A code for a printed receipt: the receipt printer takes it.
    btnPrintCode = button(this, "btnPrintCode", QStringLiteral("打印二维码小票"), this, [this] {
        lblWXStatus->setText(QStringLiteral("正在打印二维码。。"));
        if (m_code.isEmpty())
            ShowHintBox(QStringLiteral("没有可打印的二维码！"));
        else
            PrintPayCodeReceipt(m_code, strOrderNo, lblRealAmount->text());
    });
    layout->addLayout(buttonRow({btnRebuild, btnPrintCode, btnOpenPage, button(this, "btnCancel", QStringLiteral("取消"), this, [this] { close(); })}));
    Timer1 = new QTimer(this);
    // One tick a second, so the tick count in m_waited can be compared with waitSeconds. A slow
    // lookup inside poll stretches the real waiting time.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmWXPay::poll);
}

// Defaulted in this file, where Connection is a complete type, as destroying the unique_ptr that
// holds one requires.
TfrmWXPay::~TfrmWXPay() = default;

// Fills the hand-over first, because BuildPayUrl is passed nothing but the bar type and the
// payment kind. Clearing the order number at the end is what makes poll report the code as ready;
// the amount stays in place.
void TfrmWXPay::ShowPayPage(const QString &barType)
{
    PayHandOver &hand = PayValues();
    hand.strPayOrderNo = strOrderNo;
    hand.strPayGoods = strGoods;
    hand.strPayAmount = strAmount;
    m_url = BuildPayUrl(barType, PayWXOrTB != 2);
    lblPage->setText(PayUrlForDisplay(m_url));
    QString why;
    m_code = FetchPayCode(m_url, &why);
    QPixmap picture;
    // Fetched bytes may still not be a picture. In that case why is empty and the general text is
    // shown; otherwise the fetch's own reason is. Setting a pixmap or a text replaces what an
    // earlier attempt left in the label.
    if (!m_code.isEmpty() && picture.loadFromData(m_code))
        lblPayCode->setPixmap(picture.scaled(260, 260, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        lblPayCode->setText(QStringLiteral("未取得二维码：") + (why.isEmpty() ? QStringLiteral("图片无法显示") : why));
    hand.strPayOrderNo.clear();
    hand.strPayGoods.clear();
}

// Tries two ways of reaching the payment server, asking the cashier before the second. Answering
// no ends it without a further message; if the second way fails too, a hint says that payment
// can't go on.
bool TfrmWXPay::connectPayServer()
{
    for (const bool second : {false, true}) {
        if (second && ShowMessageBox(QStringLiteral("与微信/支付宝中间服务器连接失败，是否切换到高级连接？"), QString(), QMessageBox::Question,
                                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return false;
        PayServer server;
        // A fresh connection for each attempt, which also discards the one that failed before.
        m_pay = std::make_unique<Connection>();
        if (ReadPayServerDirectory(server, !second) && ConnectServer(*m_pay, server.address, server.user, server.database, server.password))
            return true;
    }
    ShowHintBox(QStringLiteral("与微信/支付宝中间服务器连接失败,无法完成支付!"));
    return false;
}

void TfrmWXPay::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    blnWXOK = false;
    m_waited = 0;
    // The order is copied into the dialog's own fields because the shared hand-over gets cleared
    // while the window is still waiting; poll and the rebuild button rely on the copies.
    const PayHandOver &hand = PayValues();
    strOrderNo = hand.strPayOrderNo;
    strGoods = hand.strPayGoods;
    strAmount = hand.strPayAmount;
    // WeChat amounts are held in hundredths and Alipay amounts in whole units: "1250" of kind 1
    // means 12.5, while "12.50" of kind 2 is shown as it stands.
    lblRealAmount->setText(numberToText(PayWXOrTB == 1 ? strAmount.toDouble() / 100 : strAmount.toDouble()));
    if (!connectPayServer()) {
        // Queued so that the close runs after the show handling has returned. blnWXOK is still
        // false, so the checkout books nothing.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // The mode decides where the customer finds the code: 0 on the second screen, 1 on a printed
    // receipt, 2 in this window.
    const int shownOn = Options().intWXBarShow;
    btnOpenPage->setVisible(shownOn != 0);
    btnPrintCode->setVisible(shownOn == 1);
    lblPayCode->setVisible(shownOn != 0);
    if (shownOn == 1) {
        // A printed code: no one to wait for here.
        ShowPayPage(QStringLiteral("1"));
        resize(FitOnScreen(500, 300));
        return;
    }
    if (shownOn == 2) {
        ShowPayPage(QStringLiteral("0"));
        resize(FitOnScreen(800, 500));
    } else {
        resize(FitOnScreen(500, 170));
    }
    Timer1->start();
}

// One tick of the wait: looks for the order's payment and closes the window once it is found or
// the time is up. A lookup that fails leaves paid false, so it counts as a tick without payment
// and the next one tries again.
void TfrmWXPay::poll()
{
    if (PayValues().strPayOrderNo.isEmpty())
        lblWXStatus->setText(QStringLiteral("已生成二维码,正等待客户扫描！"));
    bool paid = false;
    RunGuarded([&] { paid = FindPayment(*m_pay, PayWXOrTB, strOrderNo); });
    if (paid) {
        lblWXStatus->setText(QStringLiteral("已完成扫描支付！"));
        // Stopped before blnWXOK is set and the window closes, so no further tick looks for a
        // payment that has been found.
        Timer1->stop();
        blnWXOK = true;
        close();
        return;
    }
    if (++m_waited >= waitSeconds) {
        // The timer stops before the hint, because ticks arriving while a message box is open
        // would run this method again.
        Timer1->stop();
        ShowHintBox(QStringLiteral("等待支付超时，本次微信/支付宝支付未完成！"));
        close();
    }
}

// However the window is closed, the timer ends with it, so no tick polls for a window that is
// gone.
void TfrmWXPay::closeEvent(QCloseEvent *event)
{
    Timer1->stop();
    TfrmRootDialog::closeEvent(event);
}

// ---- checkout

TfrmQTXSPay::TfrmQTXSPay(SaleEngine &sale, QWidget *parent)
    : TfrmRootDialog(parent), m_sale(sale)
{
    setObjectName(QStringLiteral("frmQTXSPay"));
    setWindowTitle(QStringLiteral("前台收款"));
    auto *layout = new QVBoxLayout(this);
    auto *boxes = new QGridLayout;
    suiEdtAmount = named<QLineEdit>(this, "suiEdtAmount");
    suiEdtAmount->setReadOnly(true);
    // The due and change boxes refuse the focus, which keeps it on the tendered box where the
    // cashier types.
    suiEdtAmount->setFocusPolicy(Qt::NoFocus);
    suiEdtReciveAmount = named<QLineEdit>(this, "suiEdtReciveAmount");
    suiEdtBackAmount = named<QLineEdit>(this, "suiEdtBackAmount");
    suiEdtBackAmount->setReadOnly(true);
    suiEdtBackAmount->setFocusPolicy(Qt::NoFocus);
    QFont big = suiEdtAmount->font();
    big.setPointSize(big.pointSize() * 2);
    int row = 0;
    for (auto [caption, edit] : {std::pair{"应收金额：", suiEdtAmount}, {"实收金额：", suiEdtReciveAmount}, {"找零金额：", suiEdtBackAmount}}) {
        auto *l = new QLabel(QString::fromUtf8(caption), this);
        l->setFont(big);
        edit->setFont(big);
        boxes->addWidget(l, row, 0);
        boxes->addWidget(edit, row++, 1);
    }
    layout->addLayout(boxes);
    lblCardPart = named<QLabel>(this, "lblCardPart");
    lblCardPart->setFont(big);
    lblCardPart->hide();
    layout->addWidget(lblCardPart);

    auto *keys = new QGridLayout;
    const QStringList pad{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"),
                          QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("20"),
                          QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("50"),
                          QStringLiteral("0"), QStringLiteral("."), QStringLiteral("Del"), QStringLiteral("100")};
    // Sixteen keys in four columns: index 7, the "20", lands in row 1, column 3. The keys take no
    // focus, so pressing one doesn't pull it away from the tendered box.
    for (int i = 0; i < pad.size(); ++i) {
        auto *b = new QPushButton(pad.at(i), this);
        b->setObjectName(QStringLiteral("btnKey") + pad.at(i));
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(40);
        connect(b, &QPushButton::clicked, this, [this, k = pad.at(i)] { padKey(k); });
        keys->addWidget(b, i / 4, i % 4);
    }
    layout->addLayout(keys);

    auto *labels = new QGridLayout;
    Label4 = named<QLabel>(this, "Label4", QStringLiteral("抹零[F5]"));
    Label7 = named<QLabel>(this, "Label7", QStringLiteral("四舍五入[F6]"));
    Label6 = named<QLabel>(this, "Label6", QStringLiteral("银行卡/现金卷[F4]"));
    Label5 = named<QLabel>(this, "Label5", QStringLiteral("不打印小票[F9]"));
    lblCardPay = named<QLabel>(this, "lblCardPay", QStringLiteral("储值卡支付[F2]"));
    lblCardPay->hide();
    lblWXPay = named<QLabel>(this, "lblWXPay", QStringLiteral("支付宝/微信支付[F3]"));
    int i = 0;
    for (QLabel *l : {Label4, Label7, Label6, lblWXPay, Label5, lblCardPay}) {
        // These labels serve as buttons: eventFilter watches them and runs the same action as the
        // function key in their caption.
        l->installEventFilter(this);
        l->setCursor(Qt::PointingHandCursor);
        labels->addWidget(l, i / 3, i % 3);
        ++i;
    }
    layout->addLayout(labels);
    btnOK = button(this, "btnOK", QStringLiteral("确定[F12]"), this, &TfrmQTXSPay::confirm);
    btnCancel = button(this, "btnCancel", QStringLiteral("取消[Esc]"), this, [this] { close(); });
    // A focused button with auto-default on would take Enter as a click itself. With it off the
    // key reaches keyPressEvent, which decides what Enter does.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    layout->addLayout(buttonRow({btnOK, btnCancel}));
    connect(suiEdtReciveAmount, &QLineEdit::textChanged, this, &TfrmQTXSPay::tenderedChanged);
    padOnDoubleClick({suiEdtReciveAmount});
}

// The text of the due box is where this window keeps the amount due, so a rounding changes it
// there and the later calculations follow.
double TfrmQTXSPay::due() const
{
    return suiEdtAmount->text().trimmed().toDouble();
}

// A snapshot of the parts as they stand now, taken anew whenever one may have changed. The change
// is not included; confirm adds it before saving.
CheckoutPayments TfrmQTXSPay::payments() const
{
    CheckoutPayments p;
    p.due = due();
    p.cardPay = CardPayAmount;
    p.bankCard = BankCardAmount;
    p.voucher = CashCardAmount;
    p.wx = WXPayAmount;
    p.voucherCode = VoucherCode;
    return p;
}

void TfrmQTXSPay::setDue(double amount)
{
    suiEdtAmount->setText(MoneyText(amount));
    showCardPart();
    // A new due may leave no cash owed after the other parts, or some again.
    const CheckoutPayments p = payments();
    // When no cash is owed any more, or the box was locked until now, the tendered figure is
    // rebuilt from CashAmount. Otherwise what the cashier typed stays and the change is
    // recalculated: with 100 typed, a due going from 98.6 to 98 turns 1.4 into 2.
    if (!p.takesCash() || suiEdtReciveAmount->isReadOnly())
        showTendered(CashAmount);
    else
        tenderedChanged();
}

void TfrmQTXSPay::showCardPart()
{
    // isVisibleTo asks whether the label would show once the window does, so this also works
    // before the window is on screen. For sales without a stored-value card the label is hidden
    // and the text is left alone.
    if (lblCardPay->isVisibleTo(this))
        lblCardPart->setText(CardPartsText(payments()));
}

void TfrmQTXSPay::showTendered(double cashHanded)
{
    const CheckoutPayments p = payments();
    suiEdtReciveAmount->setReadOnly(!p.takesCash());
    suiEdtReciveAmount->setText(MoneyText(p.tenderedWith(cashHanded)));
    // Called explicitly because setText sends textChanged just for a different text. If the due
    // changed but the tendered figure came out the same, the change box would otherwise keep its
    // old value.
    tenderedChanged();
}

// Resets the flags and the voucher code for a new round but not the payment amounts, so what was
// set before the window opened still counts in payments().
void TfrmQTXSPay::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    blnFinish = false;
    blnPrint = true;
    Label5->setText(QStringLiteral("不打印小票[F9]"));
    VoucherCode.clear();
    const double real = m_sale.realAmount();
    suiEdtAmount->setText(MoneyText(real));
    // Kind 2 is the stored-value card sale; the card label that this makes visible is also what
    // lets F2 through in cardPayment.
    const bool cardSale = CurrentSale().intCardKind == 2;
    lblCardPay->setVisible(cardSale);
    lblCardPart->setVisible(cardSale);
    showCardPart();
    suiEdtReciveAmount->setReadOnly(false);
    if (cardSale || !payments().takesCash()) {
        // What the card dialog took, card and cash; a cashier who takes more cash types what was
        // handed over, as for any sale, while cash is owed.
        showTendered(CashAmount);
        suiEdtReciveAmount->selectAll();
    } else {
        // An ordinary sale starts with an empty box. confirm treats that as the exact amount being
        // offered.
        suiEdtReciveAmount->clear();
        suiEdtBackAmount->clear();
    }
    suiEdtReciveAmount->setFocus();
}

// Recalculates the change whenever the tendered text changes, by hand or by code. An empty change
// box means there is no usable figure, and confirm relies on that to refuse the sale.
void TfrmQTXSPay::tenderedChanged()
{
    const QString text = suiEdtReciveAmount->text().trimmed();
    // A sign or a point alone is a number still being typed.
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String(".") || text == QLatin1String("-.")) {
        suiEdtBackAmount->clear();
        return;
    }
    double tendered = 0;
    const QString refusal = services::TypedFigureFault(kTenderedCaption, text, tendered, kSignedMoneyRange);
    if (!refusal.isEmpty()) {
        ShowHintBox(refusal);
        // Clearing the box sends textChanged and so enters this method once more, where the empty
        // text clears the change box too. No old change is left beside a refused figure.
        suiEdtReciveAmount->clear();
        suiEdtReciveAmount->setFocus();
        return;
    }
    double change = 0;
    // Catches slips such as 200 typed for a due of 35: the change of 165 is over the limit of 100,
    // so the box is emptied for a new figure.
    if (CheckTendered(text, due(), change) == TenderCheck::TooMuchChange) {
        ShowHintBox(QStringLiteral("找零金额不能大于100"));
        suiEdtReciveAmount->clear();
        suiEdtReciveAmount->setFocus();
        return;
    }
    SaleValues &sv = CurrentSale();
    // The shared sale values follow the typing and are updated after both checks, so a refused
    // figure isn't published.
    sv.fltScreenReceived = tendered;
    sv.fltScreenChange = change;
    suiEdtBackAmount->setText(MoneyText(change));
}

void TfrmQTXSPay::padKey(const QString &key)
{
    // The pad obeys the same locks as typing: nothing goes in once the sale is saved, when no cash
    // is owed (read-only) or after a QR payment (disabled).
    if (blnFinish || !suiEdtReciveAmount->isEnabled() || suiEdtReciveAmount->isReadOnly())
        return;
    QString t = suiEdtReciveAmount->text();
    if (key == QLatin1String("Del"))
        t.chop(1);
    else
        t += key;
    // Keys append their text, so "1" followed by "20" makes "120"; "Del" on an empty box changes
    // nothing. This call runs tenderedChanged, which may empty the box again, and QLineEdit limits
    // the cursor position set next to the text that is left.
    suiEdtReciveAmount->setText(t);
    suiEdtReciveAmount->setCursorPosition(int(t.size()));
    suiEdtReciveAmount->setFocus();
}

void TfrmQTXSPay::cardPayment()
{
    // F2 arrives for any sale, so the label's visibility is what restricts this to stored-value
    // card sales.
    if (!lblCardPay->isVisible())
        return;
    double card = 0, cash = 0;
    if (!AskCardPay(m_sale, this, card, cash))
        return;
    // Reached after a confirmed dialog; cancelling keeps the earlier card and cash parts.
    CardPayAmount = card;
    CashAmount = cash;
    showCardPart();
    showTendered(CashAmount);
}

void TfrmQTXSPay::bankPayment()
{
    TfrmBankCardPay bank(this);
    // The bank dialog is asked to cover what the stored-value card leaves, so the card part has to
    // be settled first.
    bank.fltRealAmount = payments().restAfterCard();
    ShowModal(&bank);
    if (!bank.blnOK)
        return;
    // The code and its amount are replaced together. If no voucher was picked this time, the code
    // becomes empty and an earlier one doesn't linger.
    VoucherCode = bank.VoucherNo;
    CashCardAmount = bank.fltCardCashAmount;
    BankCardAmount = bank.fltBankCardAmount;
    CashAmount = bank.fltCashAmount;
    showCardPart();
    showTendered(CashAmount);
}

void TfrmQTXSPay::qrPayment()
{
    if (!Till().blnNetMode) {
        ShowHintBox(QStringLiteral("断网模式下不允许微信或支付宝支付，请退出系统在登陆界面选择连网销售！"));
        return;
    }
    // Loaded on first need, before the choice of kind, whose buttons test the IDs held in these
    // settings.
    if (!PaySet().loaded)
        RunGuarded([] { LoadPaySettings(); });
    TfrmWXTBOptions kinds(this);
    ShowModal(&kinds);
    const int kind = kinds.intWXTBType;
    if (kind == 0)
        return;
    PayHandOver &hand = PayValues();
    const int shownOn = Options().intWXBarShow;
    const int before = hand.intScreenPayKind;
    if (shownOn == 0) {
        // Mode 0 shows the code on the second screen, so without that window the customer would
        // have nothing to scan.
        if (!TfrmDoubelScreen::current()) {
            ShowHintBox(QStringLiteral("您未启用双屏显示，请在销售界面打开双屏显示！"));
            return;
        }
        hand.intScreenPayKind = kind;
    }
    hand.strPayOrderNo = m_sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    const double rest = payments().restAfterCard();
    hand.strPayAmount = QRPayAmount(kind, rest);
    hand.strPayGoods = QRPayGoods(m_sale.dtsDetail);
    TfrmWXPay pay(this);
    pay.PayWXOrTB = kind;
    ShowModal(&pay);
    // Cleared whether or not the customer paid, so the shared hand-over doesn't keep this order
    // for a later payment.
    hand.strPayOrderNo.clear();
    hand.strPayGoods.clear();
    hand.strPayAmount.clear();
    hand.intScreenPayKind = shownOn == 0 ? before : 0;
    if (!pay.blnWXOK)
        return;
    // Books the rest worked out before the window opened, the same figure the customer was asked
    // to pay.
    WXPayAmount = rest;
    showCardPart();
    showTendered(0);
    // The QR payment covers the whole rest, so the tendered figure is fixed; disabling the box
    // stops the pad as well as the keyboard. With the focus on the OK button, the next Enter
    // confirms.
    suiEdtReciveAmount->setEnabled(false);
    btnOK->setFocus();
}

bool TfrmQTXSPay::roundingAllowed()
{
    return CashierMay(RightRoundOff, QStringLiteral("对不起，您没有抹零的权限！"));
}

void TfrmQTXSPay::roundOff()
{
    if (!roundingAllowed())
        return;
    TfrmRootInput pad(this);
    pad.setWindowTitle(QStringLiteral("抹零金额输入"));
    pad.lblMsg->setText(QStringLiteral("抹零金额"));
    pad.intDataType = 3;
    pad.figureRange = kPaidRange;
    ShowModal(&pad);
    if (!pad.blnSave)
        return;
    const double r = pad.fltResult;
    // Works from the sale's own amount, not from the due box, so a second round-off replaces the
    // first instead of adding to it. Entering 0 leaves the due as it is.
    if (r != 0)
        setDue(RoundOffByAmount(m_sale.amount(), r));
}

void TfrmQTXSPay::roundWhole()
{
    if (!roundingAllowed())
        return;
    const double amount = m_sale.amount();
    // An amount of 48.6 differs from its truncated 48 and gets rounded; 48 is already whole and
    // the due is not touched.
    if (amount != std::trunc(amount))
        setDue(RoundToWhole(amount));
}

void TfrmQTXSPay::toggleReceipt()
{
    blnPrint = !blnPrint;
    // The label names what the next press will do, not the present state: it offers "不打印小票" while
    // a receipt is going to be printed.
    Label5->setText(blnPrint ? QStringLiteral("不打印小票[F9]") : QStringLiteral("打印小票[F9]"));
}

void TfrmQTXSPay::confirm()
{
    // Once the sale is saved, confirming again just closes the window, so the same sale can't be
    // saved twice.
    if (blnFinish) {
        close();
        return;
    }
    // An empty box is filled with the exact due and the method stops there, so the cashier sees
    // the figure and has to confirm again.
    if (suiEdtReciveAmount->text().trimmed().isEmpty()) {
        suiEdtReciveAmount->setText(suiEdtAmount->text());
        selectAndFocus(suiEdtReciveAmount);
        return;
    }
    const double amountDue = due();
    // There may be text without a change figure, for instance a lone "-". After this second try an
    // empty change box still means no usable amount and is refused below, as is negative change.
    if (suiEdtBackAmount->text().trimmed().isEmpty())
        tenderedChanged();
    const double change = suiEdtBackAmount->text().trimmed().toDouble();
    if (suiEdtBackAmount->text().trimmed().isEmpty() || change < 0) {
        ShowHintBox(QStringLiteral("实收款不能小于应收款"));
        selectAndFocus(suiEdtReciveAmount);
        return;
    }
    CheckoutPayments p = payments();
    p.change = change;
    bool saved = false;
    // A server lost during the save (or a set a restore has taken) sends the till offline, and
    // the sale is saved once more there, in the till's file.
    RunOnWorkConnection([&] {
        // The payments and the time are written inside the block that may run twice, so a repeat
        // puts them onto the header anew before saving.
        WriteCheckoutPayments(m_sale.dtsMain, p, CurrentSale().intCardKind, GetServerTime());
        saved = SaveSaleOrder(m_sale.dtsMain, m_sale.dtsDetail, true);
    });
    // blnFinish is still false and the window stays open with its figures, so the cashier can
    // confirm again.
    if (!saved) {
        ShowErrorBox(QStringLiteral("保存单据失败！"));
        return;
    }
    afterSave(amountDue, change);
}

void TfrmQTXSPay::afterSave(double amountDue, double change)
{
    // The sale is saved: from here on nothing may undo or repeat it; each device that fails
    // says so and the next one still acts.
    SaleValues &sv = CurrentSale();
    // What was handed over, rebuilt from the two figures that were confirmed: change 6.5 on a due
    // of 93.5 gives 100.
    sv.fltScreenReceived = change + amountDue;
    sv.fltScreenChange = change;
    // Set before the devices run, so that a later key press or confirmation closes the window
    // instead of saving again.
    blnFinish = true;
    const PortWaits ports;   // a dead printer that carries the drawer is waited for once
    // Each device runs under its own guard, so an error from one doesn't keep the following ones
    // from their turn.
    const auto device = [](const std::function<void()> &fn) { RunGuarded(fn); };
    device([&] { ShowOnCustomerDisplay(2, change + amountDue); });
    // The drawer opens for cash only: a sale or a return wholly on cards leaves it shut.
    if (CashChangesHands(m_sale.dtsMain.value(0, QStringLiteral("CashAmount")).toDouble(), change))
        device([] { OpenCashDrawer(); });
    if (blnPrint) {
        // The second copy depends on the first having printed, so a failed print isn't attempted
        // twice.
        device([&] {
            if (PrintReceipt(m_sale.dtsMain, m_sale.dtsDetail) && Options().blnPrintTwo)
                PrintReceipt(m_sale.dtsMain, m_sale.dtsDetail);
        });
    }
    device([&] { ShowOnCustomerDisplay(3, change); });
    close();
}

// Turns a mouse release on a label into its action. The event still goes on to the base class
// afterwards; nothing is swallowed here.
bool TfrmQTXSPay::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Label4)
            roundOff();
        else if (watched == Label7)
            roundWhole();
        else if (watched == Label6)
            bankPayment();
        else if (watched == Label5)
            toggleReceipt();
        else if (watched == lblCardPay)
            cardPayment();
        else if (watched == lblWXPay)
            qrPayment();
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

void TfrmQTXSPay::keyPressEvent(QKeyEvent *event)
{
    // After the save a key press has one meaning left, closing the window, so no payment key can
    // alter a finished sale.
    if (blnFinish) {
        close();
        return;
    }
    switch (event->key()) {
    case Qt::Key_F2: cardPayment(); return;
    case Qt::Key_F3: qrPayment(); return;
    case Qt::Key_F4: bankPayment(); return;
    case Qt::Key_F5: roundOff(); return;
    case Qt::Key_F6: roundWhole(); return;
    case Qt::Key_F9: toggleReceipt(); return;
    case Qt::Key_F12: confirm(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The first Enter moves to the OK button and the next one confirms. With an empty tendered
        // box that second Enter fills in the due and returns the focus to the box, so exact cash
        // takes four presses.
        if (focusWidget() == btnOK)
            confirm();
        else
            btnOK->setFocus();
        return;
    default: break;
    }
    TfrmRootDialog::keyPressEvent(event);
}

} // namespace tavro::pos

#include "tavro/pos/moc_checkoutforms.cpp"
