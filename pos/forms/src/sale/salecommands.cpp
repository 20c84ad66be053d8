// The sale screen's commands: lines, the whole sale and the till.
#include "tavro/pos/saleforms.h"
#include "tavro/platform/numbertext.h"

#include "tavro/database/points.h"
#include "tavro/pos/checkout.h"
#include "tavro/pos/checkoutforms.h"
#include "tavro/pos/devices.h"
#include "tavro/pos/haltsale.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/salelookups.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/startforms.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTableView>
#include <QUrl>

namespace tavro::pos {

namespace {

// Memo text that marks a gift line. The commands below compare the whole memo with it, so a
// changed or extended memo would no longer be recognised.
const QString kGift = QStringLiteral("【礼品】");
const QString kPromotionNoDiscount = QStringLiteral("对不起，促销商品不打折！");

QString limitRefusal(double limit)
{
    return QStringLiteral("对不起，您的折扣率权限不够，最低折扣只能") + numberToText(limit) + QStringLiteral("%！");
}

// The cashier's discount limit: below it a discount is refused. 0 and 100 mean none.
bool belowLimit(double value)
{
    const double limit = Till().fltMinDiscount;
    // With a limit of 80 a discount of 79 is refused and 80 is allowed. Values are percentages of
    // the price that remain to be paid, so a smaller number is a larger reduction.
    return limit != 0 && limit != 100 && value < limit;
}

} // namespace

// Asks for one figure on the shared pad. Returns false and leaves value untouched when the cashier
// cancels or enters nothing, so callers must not use value without checking the result.
bool TfrmQTSale::askNumber(const QString &title, const QString &prompt, double &value, const services::FigureRange &range)
{
    TfrmRootInput &pad = numberPad();
    pad.setWindowTitle(title);
    pad.lblMsg->setText(prompt);
    // The pad is reused from one command to the next, so title, prompt, type and range are all set
    // on each call; one left out would carry over from the previous question.
    pad.intDataType = 3;
    pad.figureRange = range;
    ShowModal(&pad);
    // Blank input counts as a cancel. Otherwise an empty field could pass for a typed 0.
    if (!pad.blnSave || pad.strResult.trimmed().isEmpty())
        return false;
    value = pad.fltResult;
    return true;
}

TfrmRootInput &TfrmQTSale::numberPad()
{
    // One pad for the window's life, built and styled before the first key needs it: F6 and its
    // kind then only show it (built anew, its keys and their styling made it slow to come). It is
    // shown over the screen within its window: a window of its own waited each time for a window
    // manager to frame it.
    if (!m_numberPad) {
        // The sale window is the parent and so deletes the pad with itself.
        m_numberPad = new TfrmRootInput(this);
        m_numberPad->showWithinParent();
        m_numberPad->intDataType = 3;
        m_numberPad->ensurePolished();
    }
    return *m_numberPad;
}

// ---- assistant and card

void TfrmQTSale::chooseAssistant()
{
    TfrmSelectEmployee pick(this);
    pick.intDataType = 2;
    ShowModal(&pick);
    if (!pick.blnSave || pick.strResult.isEmpty())
        return;
    // The choice is looked up again to get number, code and name together. If nothing is found,
    // the sale keeps the assistant it had.
    const Dataset e = OpenSalesAssistant(QStringLiteral("EmployeeNo"), pick.strResult);
    if (e.isEmpty())
        return;
    // The assistant is held twice, in the sale's main row and in CurrentSale(). Both are set here
    // so that they do not drift apart; SelectReturnOrder and resumeSale take the name from the
    // latter.
    sale.dtsMain.setValue(0, QStringLiteral("EmployeeNo"), e.text(QStringLiteral("EmployeeNo")));
    lblEmployee->setText(e.text(QStringLiteral("EmployeeName")));
    SaleValues &sv = CurrentSale();
    sv.strEmployeeNo = e.text(QStringLiteral("EmployeeNo"));
    sv.strEmployeeCode = e.text(QStringLiteral("EmployeeCode"));
    sv.strEmployeeName = e.text(QStringLiteral("EmployeeName"));
}

// Handles both outcomes of the card dialog. A removed card is detached from the sale; a chosen one
// is entered in the main row and its discount is put onto the lines. With neither, the sale stays
// as it was.
void TfrmQTSale::attachCard()
{
    TfrmSelectCards cards(this);
    ShowModal(&cards);
    SaleValues &sv = CurrentSale();
    if (cards.blnRemoved) {
        RunGuarded([&] { withQuietLines([&] { sale.DetachCard(); }); });
        lblCardCode->setText(sv.strCardCode);
        lblPriceType->setText(sv.strCardSalesType);
        // The discount goes back to 100 only if the card is really gone. If the code is still
        // there after the guarded call, the box keeps the card's discount.
        if (sv.strCardCode.isEmpty()) {
            suiEdtDiscount->setText(QStringLiteral("100"));
            discountTag = 0;
        }
        recalc();
        return;
    }
    if (!cards.blnSave || sv.strCardCode.isEmpty())
        return;
    sale.dtsMain.setValue(0, QStringLiteral("CardCode"), sv.strCardCode);
    lblCardCode->setText(sv.strCardCode);
    lblPriceType->setText(sv.strCardSalesType);
    suiEdtDiscount->setText(numberToText(sv.fltCardDiscount));
    discountTag = 1;
    // The card's discount onto the lines of the kinds that take it; each change runs the line rules.
    Dataset &d = sale.dtsDetail;
    for (int r = 0; r < d.rowCount(); ++r) {
        const int kind = d.value(r, QStringLiteral("CXFlag")).toInt();
        // Skips lines without goods and lines whose promotion does not go together with a card
        // discount.
        if (!(kind == kNoPromotion || kind == 2 || kind == 5 || kind == 9) || d.value(r, QStringLiteral("GoodsNo")).toString().isEmpty())
            continue;
        const double current = d.value(r, QStringLiteral("Discount")).toDouble();
        // With DiscountAdd the two discounts multiply: 90 on the line and 80 on the card give 72.
        // Without it the better one wins: 90 falls to 80, 70 stays 70, and a line at 0 is not
        // touched.
        if (Options().DiscountAdd)
            d.setValue(r, QStringLiteral("Discount"), current * sv.fltCardDiscount / 100);
        else if (current != 0 && current > sv.fltCardDiscount)
            d.setValue(r, QStringLiteral("Discount"), sv.fltCardDiscount);
    }
    if (!d.isEmpty())
        d.first();
    recalc();
    // Points a hair above zero are none.
    if (sv.strCardSalesType == QStringLiteral("积分兑换礼品") && !db::PointsAreNone(sv.fltCardPoints))
        giftForPoints();
}

// The flag stays false if the exchange is refused or breaks off inside the guard, and the totals
// are then not worked out again.
void TfrmQTSale::giftForPoints()
{
    bool added = false;
    RunGuarded([&] { withQuietLines([&] { added = sale.ExchangePointsForGift(); }); });
    if (added)
        recalc();
}

// Finds out which exchanges are open to this card and asks only if there are two. One possibility
// is taken without a question, and none leaves choice at 0, which does nothing but return the
// focus.
void TfrmQTSale::exchangePoints()
{
    const SaleValues &sv = CurrentSale();
    if (sv.strCardCode.isEmpty() || db::PointsAreNone(sv.fltCardPoints))
        return;
    const bool gifts = sv.strCardSalesType == QStringLiteral("积分兑换礼品") || Options().AllChangeGF;
    const bool vouchers = Options().pCanPointVoucher;
    int choice = gifts ? 2 : vouchers ? 1 : 0;
    if (gifts && vouchers) {
        TfrmExchangeOptions ask(this);
        ShowModal(&ask);
        // The dialog's answer replaces the preset 2, so leaving it without a choice does not fall
        // back to the gift unless the dialog itself says so.
        choice = ask.intEXChangeType;
    }
    if (choice == 1)
        voucherForPoints();
    else if (choice == 2)
        giftForPoints();
    focusGoods();
}

void TfrmQTSale::voucherForPoints()
{
    // Checked before the voucher dialog opens, so the cashier does not pick a voucher that cannot
    // be booked offline.
    if (!Till().blnNetMode) {
        ShowHintBox(QStringLiteral("积分兑换现金必须在连网模式下进行！"));
        return;
    }
    TfrmVoucherCode pick(this);
    pick.intFomrType = 2;
    ShowModal(&pick);
    if (pick.strVoucherCode.isEmpty())
        return;
    // Runs under the guard because the exchange can fail. The card code is taken from the current
    // sale; exchangePoints has already made sure that there is one.
    RunGuarded([&] { ExchangePointsForVoucher(CurrentSale().strCardCode, pick.strVoucherCode, pick.fltVoucherAmount); });
}

// ---- line commands

void TfrmQTSale::changeQuantity()
{
    // A negative index means that no line is selected. The line commands test it before they read
    // the row.
    const int r = currentLine();
    if (r < 0)
        return;
    // Lines made by a promotion and gift lines keep their quantity, and the key is ignored without
    // a message. Other promotion kinds may change it, unlike price and discount, which are closed
    // to every kind.
    if (sale.dtsDetail.value(r, QStringLiteral("CXFlag")).toInt() == kPromotionLine || sale.dtsDetail.value(r, QStringLiteral("Memo")).toString() == kGift)
        return;
    double q = 0;
    // The totals are worked out only after a figure was entered; the focus goes back to the goods
    // field either way.
    if (askNumber(QStringLiteral("商品数量"), QStringLiteral("数量"), q, kQuantityRange)) {
        setLine(QStringLiteral("Quantity"), q);
        recalc();
    }
    focusGoods();
}

void TfrmQTSale::changePrice()
{
    const int r = currentLine();
    if (r < 0)
        return;
    // Any promotion kind blocks the price. This test comes first, so a gift line that also belongs
    // to a promotion gets the promotion message.
    if (sale.dtsDetail.value(r, QStringLiteral("CXFlag")).toInt() != kNoPromotion) {
        ShowHintBox(QStringLiteral("对不起，促销商品不可改价！"));
        return;
    }
    if (sale.dtsDetail.value(r, QStringLiteral("Memo")).toString() == kGift) {
        ShowHintBox(QStringLiteral("赠送商品不能修改价格！"));
        focusGoods();
        return;
    }
    double price = 0;
    if (askNumber(QStringLiteral("商品售价"), QStringLiteral("售价"), price, kPriceRange)) {
        setLine(QStringLiteral("Price"), price);
        recalc();
    }
    focusGoods();
}

void TfrmQTSale::changeDiscount()
{
    const int r = currentLine();
    if (r < 0)
        return;
    if (sale.dtsDetail.value(r, QStringLiteral("CXFlag")).toInt() != kNoPromotion) {
        ShowHintBox(kPromotionNoDiscount);
        return;
    }
    double discount = 0;
    if (askNumber(QStringLiteral("商品折扣"), QStringLiteral("折扣"), discount, kDiscountRange)) {
        // A refused figure changes nothing on the line. The message names the cashier's limit, so
        // that the next try can be right.
        if (belowLimit(discount))
            ShowHintBox(limitRefusal(Till().fltMinDiscount));
        else {
            setLine(QStringLiteral("Discount"), discount);
            recalc();
        }
    }
    focusGoods();
}

// Puts one discount on all ordinary lines. The selected line decides whether the command is
// allowed, and the loop then tests each line again, so promotion lines elsewhere in the sale are
// left alone.
void TfrmQTSale::wholeDiscount()
{
    const int r = currentLine();
    if (r < 0 || sale.dtsDetail.value(r, QStringLiteral("CXFlag")).toInt() != kNoPromotion) {
        ShowHintBox(kPromotionNoDiscount);
        return;
    }
    double discount = 0;
    if (askNumber(QStringLiteral("整单折"), QStringLiteral("整单折"), discount, kDiscountRange)) {
        if (belowLimit(discount)) {
            ShowHintBox(limitRefusal(Till().fltMinDiscount));
        } else {
            Dataset &d = sale.dtsDetail;
            for (int i = 0; i < d.rowCount(); ++i) {
                // The new discount replaces the old one and does not add to it: with 90 for the
                // whole sale, a line at 70 is set to 90 as well.
                if (!d.value(i, QStringLiteral("GoodsNo")).toString().isEmpty() && d.value(i, QStringLiteral("CXFlag")).toInt() == kNoPromotion)
                    d.setValue(i, QStringLiteral("Discount"), discount);
            }
            // Records in the shared sale values that a whole-sale discount was given, and is
            // reached only after the limit check has passed.
            CurrentSale().intDiscountMode = 1;
            suiEdtDiscount->setText(numberToText(discount));
            recalc();
        }
    }
    focusGoods();
}

// Turns the selected line into a free one: its name and memo get the mark and its price becomes 0.
// The line stays in the sale, so its goods and quantity are kept.
void TfrmQTSale::makeGift()
{
    const int r = currentLine();
    if (r < 0)
        return;
    Dataset &d = sale.dtsDetail;
    // The two texts are changed as quiet edits, while the price goes through setLine below like a
    // price typed by the cashier.
    withQuietLines([&] {
        d.setValue(r, QStringLiteral("GoodsNAme"), d.value(r, QStringLiteral("GoodsNAme")).toString() + QStringLiteral("【赠品】"));
        d.setValue(r, QStringLiteral("Memo"), QStringLiteral("【赠品】"));
    });
    setLine(QStringLiteral("Price"), 0.0);
    // Like every line key, the totals and the customer's display follow at once.
    recalc();
}

// Removes the selected line. Points spent on a gift are given back first, because the row's values
// cannot be read after it is deleted.
void TfrmQTSale::deleteLine()
{
    const int r = currentLine();
    if (r < 0)
        return;
    Dataset &d = sale.dtsDetail;
    // Only a gift paid with points counts here. Two pieces with an OrigPrice of 500 take 2 * 500 =
    // 1000 off the points used, which makes them available to the sale again.
    if (d.value(r, QStringLiteral("Memo")).toString() == kGift && d.value(r, QStringLiteral("PriceFlag")).toInt() == PriceGift)
        CurrentSale().fltGiftPointsUsed -= d.value(r, QStringLiteral("Quantity")).toDouble() * d.value(r, QStringLiteral("OrigPrice")).toDouble();
    withQuietLines([&] {
        // deleteRow takes no index and works on the current row, so the dataset is first moved to
        // the selected line.
        d.moveTo(r);
        d.deleteRow();
    });
    // The totals follow at once, so the customer never sees a deleted line's money.
    recalc();
}

void TfrmQTSale::lineMemo()
{
    const int r = currentLine();
    if (r < 0)
        return;
    const QString column = dbgDetail->columns().value(dbgDetail->view()->currentIndex().column()).fieldName;
    if (column == QLatin1String("Memo") && sale.dtsDetail.value(r, QStringLiteral("Memo")).toString() == kGift) {
        ShowHintBox(QStringLiteral("赠送商品不能修改备注！"));
        return;
    }
    TfrmMemoInPut memo(this);
    memo.intDataType = 2;
    ShowModal(&memo);
    // An empty text counts as no change, so this dialog cannot clear a memo.
    if (memo.blnSave && !memo.strResult.isEmpty())
        withQuietLines([&] { sale.dtsDetail.setValue(r, QStringLiteral("Memo"), memo.strResult); });
}

// Lets the cashier type the quantity straight into the grid. The same lines are excluded as in
// changeQuantity.
void TfrmQTSale::gridQuantity()
{
    const int r = currentLine();
    if (r < 0 || sale.dtsDetail.value(r, QStringLiteral("CXFlag")).toInt() == kPromotionLine
        || sale.dtsDetail.value(r, QStringLiteral("Memo")).toString() == kGift)
        return;
    blnGoodsFocus = false;
    m_columnsLocked = true;
    // Every column except Quantity is locked before the grid as a whole is opened for editing, so
    // there is no moment in which a price or a discount could be typed over.
    for (const GridColumn &c : dbgDetail->columns())
        dbgDetail->setColumnReadOnly(c.fieldName, c.fieldName != QLatin1String("Quantity"));
    dbgDetail->setReadOnly(false);
    const int column = dbgDetail->columnIndex(QStringLiteral("Quantity"));
    dbgDetail->view()->setFocus();
    dbgDetail->view()->setCurrentIndex(dbgDetail->view()->model()->index(r, column));
}

// ---- whole sale

void TfrmQTSale::suspendSale()
{
    // An empty sale is not worth storing, and the key then does nothing.
    if (sale.dtsDetail.isEmpty())
        return;
    if (!AskYesNo(QStringLiteral("您真的要挂起该单吗？"), QStringLiteral("提示"), QMessageBox::Question))
        return;
    // The screen is cleared only after the sale was stored. If saving fails, the sale stays open
    // and nothing is lost.
    if (SaveHaltSale(sale))
        endSale();
}

// Brings a suspended sale back. The lines are loaded first; then the assistant and the card are
// copied from CurrentSale() into the main row and the labels, which still show the state before
// the resume.
void TfrmQTSale::resumeSale()
{
    // The screen holds one sale at a time, so the lines already entered must be finished,
    // suspended or discarded first.
    if (!sale.dtsDetail.isEmpty()) {
        ShowHintBox(QStringLiteral("现在正在销售，不能取单！"));
        return;
    }
    bool resumed = false;
    withQuietLines([&] {
        // ResumeHaltSale supplies the list and calls back for the choice. The callback hands the
        // order number out through its reference, and returning false means that the cashier
        // cancelled.
        resumed = ResumeHaltSale(sale, [this](const Dataset &list, QString &orderNo) {
            TfrmHaltSaleOrder pick(list, this);
            ShowModal(&pick);
            orderNo = pick.strHalOrderNo;
            return pick.blnSave;
        });
    });
    if (!resumed)
        return;
    lblOrderNo->setText(sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString());
    recalc();
    const SaleValues &sv = CurrentSale();
    if (!sv.strEmployeeNo.isEmpty()) {
        sale.dtsMain.setValue(0, QStringLiteral("EmployeeNo"), sv.strEmployeeNo);
        lblEmployee->setText(sv.strEmployeeName);
    } else {
        // A null value, not an empty text, marks a sale without an assistant.
        sale.dtsMain.setValue(0, QStringLiteral("EmployeeNo"), QVariant());
        lblEmployee->clear();
    }
    if (!sv.strCardCode.isEmpty()) {
        sale.dtsMain.setValue(0, QStringLiteral("CardCode"), sv.strCardCode);
        lblCardCode->setText(sv.strCardCode);
        lblPriceType->setText(sv.strCardSalesType);
        // Only these two kinds of card put a discount into the box. Unlike attachCard, the lines
        // are not discounted here; they keep the discounts they were resumed with.
        if (sv.strCardSalesType == QStringLiteral("累计积分折扣") || sv.strCardSalesType == QStringLiteral("固定折扣")) {
            suiEdtDiscount->setText(numberToText(sv.fltCardDiscount));
            discountTag = 1;
        }
    }
}

void TfrmQTSale::discardSale()
{
    if (AskBeforeLosing(QStringLiteral("您真的要删除该单吗？")))
        endSale();
}

// Works in one of two ways. With BackFlag the goods are taken from an earlier order; without it
// the selected line is simply turned into a return.
void TfrmQTSale::returnGoods()
{
    if (Options().BackFlag) {
        SelectReturnOrder({}, {}, {});
    } else {
        const int r = currentLine();
        // The test for a quantity above zero makes the key work once: 3 becomes -3, and a second
        // press leaves it at -3 instead of selling the goods again. The rebate line is never
        // turned round.
        if (r >= 0 && sale.dtsDetail.value(r, QStringLiteral("GoodsCode")).toString() != kRebateGoodsCode
            && sale.dtsDetail.value(r, QStringLiteral("Quantity")).toDouble() > 0)
            setLine(QStringLiteral("Quantity"), -sale.dtsDetail.value(r, QStringLiteral("Quantity")).toDouble());
    }
    // Both ways end here, so the card labels are read afresh from the shared values before the
    // totals are worked out.
    lblCardCode->setText(CurrentSale().strCardCode);
    lblPriceType->setText(CurrentSale().strCardSalesType);
    recalc();
}

// With a goods number it looks for the order that one line came from and notes it in the memo.
// Without one, as returnGoods calls it, the chosen lines of the order are loaded into the sale.
void TfrmQTSale::SelectReturnOrder(const QString &goodsNo, const QString &colorNo, const QString &sizeNo)
{
    TfrmQTback pick(this);
    pick.strGoods = goodsNo;
    pick.strColorNo = colorNo;
    pick.strSizeNo = sizeNo;
    ShowModal(&pick);
    const int r = currentLine();
    if (!pick.strROrderNo.isEmpty() && !pick.strRSerilNo.isEmpty()) {
        if (!sale.CheckReturnOrder(pick.strROrderNo))
            return;
        lblEmployee->setText(CurrentSale().strEmployeeName);
        if (!goodsNo.isEmpty())
            withQuietLines([&] { sale.dtsDetail.setValue(r, QStringLiteral("Memo"), QStringLiteral("退：") + pick.strROrderNo); });
        else
            withQuietLines([&] { sale.LoadReturnLines(pick.strROrderNo, pick.strRSerilNo.toInt()); });
        return;
    }
    if (!goodsNo.isEmpty() && r >= 0) {
        ShowHintBox(QStringLiteral("未选择退货单！"));
        withQuietLines([&] {
            // Without an order the line cannot stay a return, so it becomes an ordinary sale of
            // one piece. The amounts are updated by an explicit call, inside the same quiet block
            // as the changes.
            sale.dtsDetail.setValue(r, QStringLiteral("Quantity"), 1.0);
            sale.dtsDetail.setValue(r, QStringLiteral("Memo"), QString());
            sale.updateLineAmounts(r);
        });
    }
}

// Takes the sale through payment. The screen is cleared only when the payment dialog reports that
// it finished; each earlier way out leaves the sale open for another try.
void TfrmQTSale::checkout()
{
    if (sale.dtsDetail.isEmpty()) {
        ShowHintBox(QStringLiteral("空单不能收款！"));
        return;
    }
    focusGoods();
    // Totals are brought up to date before any dialog reads them from the sale.
    recalc();
    double cardAmount = 0, cashAmount = 0;
    // Only a card of kind 2 is asked about first, and it fills the two amounts; for other sales
    // both stay 0. Cancelling that question ends the checkout.
    if (!CurrentSale().strCardCode.isEmpty() && CurrentSale().intCardKind == 2 && !AskCardPay(sale, this, cardAmount, cashAmount))
        return;
    // Within the sale screen's window, as the number pad: a window of its own waited for a
    // window manager to frame it at each sale.
    TfrmQTXSPay pay(sale, this);
    pay.showWithinParent();
    pay.CardPayAmount = cardAmount;
    pay.CashAmount = cashAmount;
    ShowModal(&pay);
    if (!pay.blnFinish)
        return;
    // The three texts are copied out before endSale and written to the labels after it, so the
    // cashier can still read the change while the next sale is already open.
    const QString due = pay.suiEdtAmount->text().trimmed(), tendered = pay.suiEdtReciveAmount->text().trimmed(),
                  change = pay.suiEdtBackAmount->text().trimmed();
    endSale();
    lblPRealAmount->setText(due);
    lblPClientAmount->setText(tendered);
    lblPChangeAmount->setText(change);
}

void TfrmQTSale::leave()
{
    close();
}

// ---- till commands

void TfrmQTSale::takeCash()
{
    // Cancelling the pad leaves both the shift record and the drawer alone. The amount is booked
    // before the drawer opens, so it does not open first for money that was not yet entered.
    double amount = 0;
    if (!askNumber(QStringLiteral("取款金额输入"), QStringLiteral("取款金额"), amount, kPaidRange))
        return;
    AddShiftAmount(Shift().strOnOverOrderNo, QStringLiteral("GetAmount"), amount, false);
    OpenCashDrawer();
}

void TfrmQTSale::upload()
{
    if (!Till().blnNetMode) {
        ShowHintBox(QStringLiteral("上传只能在连网模式下操作！"));
        return;
    }
    // Set by the question callback and read after the upload. It tells a refusal by the cashier,
    // which needs no message, from an upload that ran and sent 0 records.
    bool declined = false;
    int sent = 0;
    if (!RunGuarded([&] {
            sent = UploadLocalData([&](const QString &q) {
                // The upload asks through this callback and goes on only if it returns true.
                declined = !AskYesNo(q, QStringLiteral("提示"), QMessageBox::Question);
                return !declined;
            });
        }))
        return;
    if (!declined)
        ShowHintBox(QStringLiteral("上传完成，共上传%1条销售记录！").arg(sent));
}

void TfrmQTSale::download()
{
    // Tested before the options open, as in upload, since there is no server to load from in
    // offline mode.
    if (!Till().blnNetMode) {
        ShowHintBox(QStringLiteral("下载只能在连网模式下操作！"));
        return;
    }
    TfrmDownloadOptions options(this);
    ShowModal(&options);
}

void TfrmQTSale::toggleMode()
{
    // A switch that does not take place leaves the label as it is. After one that does, label and
    // message both read the mode from Till(), so they show what is really in force.
    if (!ToggleWorkMode())
        return;
    lblConnectSever->setText(Till().blnNetMode ? QStringLiteral("连网模式") : QStringLiteral("断网模式"));
    ShowHintBox(Till().blnNetMode ? QStringLiteral("已切换到【连网销售】模式！") : QStringLiteral("已切换到【断网销售】模式！"));
}

void TfrmQTSale::lockScreen()
{
    TfrmLockScreen lock(this);
    ShowModal(&lock);
    // The password is read after the first dialog has closed. If it is empty there is nothing to
    // unlock with, so the second dialog, which would ask for it, is left out.
    if (strLockPassword().isEmpty())
        return;
    TfrmOpenLock open(this);
    ShowModal(&open);
}

void TfrmQTSale::showDesktop()
{
    showMinimized();
}

void TfrmQTSale::openKeyboard()
{
    ShowTouchKeyboard();
}

void TfrmQTSale::help()
{
    // The manual is looked for in the till's own folder and opened with the program the desktop
    // has set for it. If it is not there, the key does nothing.
    const QString file = QDir(tillHome()).filePath(QStringLiteral("Tavro前台说明书.chm"));
    if (QFileInfo::exists(file))
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

} // namespace tavro::pos
