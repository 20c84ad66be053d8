// The sale's pickers and dialogs: assistant, goods, colour and size, suspended sales, member
// cards and the earlier sale of a return.
#include "tavro/pos/saleforms.h"
#include "tavro/platform/numbertext.h"
#include "tavro/database/layouts.h"

#include "tavro/pos/checkout.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/salelookups.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace tavro::pos {

using namespace tavro::formbuild;

namespace {

// Shows the hint first and then puts the cursor back in the box with its text selected, so the
// next keystroke replaces the refused entry.
void refuseInBox(const QString &text, QLineEdit *box)
{
    ShowHintBox(text);
    selectAndFocus(box);
}

} // namespace

// ---- sales assistant

TfrmSelectEmployee::TfrmSelectEmployee(QWidget *parent)
    : TfrmRootInput(parent)
{
    setObjectName(QStringLiteral("frmSelectEmployee"));
    setWindowTitle(QStringLiteral("选择导购员"));
    lblMsg->setText(QStringLiteral("导购员代码"));
}

// Turns the typed code into the assistant's stored number. An entry that finds no row keeps the
// window open for another try; blnSave is set on success only, which lets the caller tell a choice
// from a cancelled window.
void TfrmSelectEmployee::confirm()
{
    if (!validate())
        return;
    Dataset e;
    RunGuarded([&] { e = OpenSalesAssistant(QStringLiteral("EmployeeCode"), suiEdtInput->text().trimmed()); });
    if (e.isEmpty()) {
        // A number left from an earlier confirmation must not survive a refused entry, so the
        // result is emptied before the hint appears.
        strResult.clear();
        refuseInBox(QStringLiteral("你输入的导购员不存在！"), suiEdtInput);
        return;
    }
    // The cashier types EmployeeCode, but the result handed back is EmployeeNo; the two columns
    // are not interchangeable.
    strResult = e.text(QStringLiteral("EmployeeNo"));
    blnSave = true;
    close();
}

// ---- points exchange choice

TfrmExchangeOptions::TfrmExchangeOptions(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmExchangeOptions"));
    setWindowTitle(QStringLiteral("兑换积分选项"));
    auto *box = new QVBoxLayout(this);
    btnVoucher = button(this, "btnVoucher", QStringLiteral("积分换现金劵"), this, [this] {
        // Vouchers need the network mode. The hint leaves the window open with intEXChangeType
        // untouched, so the cashier can still take the gift or cancel.
        if (!Till().blnNetMode) {
            ShowHintBox(QStringLiteral("积分兑换现金劵必须在连网模式下进行！"));
            return;
        }
        // The result is 1 for a voucher and 2 for a gift. Cancel closes without writing the field,
        // so the caller then finds the value it had before.
        intEXChangeType = 1;
        close();
    });
    btnGift = button(this, "btnGift", QStringLiteral("积分换礼品"), this, [this] {
        intEXChangeType = 2;
        close();
    });
    btnCancel = button(this, "btnCancel", QStringLiteral("取消"), this, [this] { close(); });
    box->addLayout(buttonRow({btnVoucher, btnGift, btnCancel}));
}

// ---- goods picker

TfrmSelectGoods::TfrmSelectGoods(Dataset &goods, QWidget *parent)
    : TfrmRootDialog(parent), m_goods(goods)
{
    setObjectName(QStringLiteral("frmSelectGoods"));
    setWindowTitle(QStringLiteral("选择商品"));
    auto *layout = new QVBoxLayout(this);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("请输入款号或名称查询"), this));
    suiEdit1 = named<QLineEdit>(this, "suiEdit1");
    search->addWidget(suiEdit1);
    btnSearch = button(this, "btnSearch", QStringLiteral("查询"), this, &TfrmSelectGoods::search);
    search->addWidget(btnSearch);
    layout->addLayout(search);
    DBGridEh1 = named<DataGrid>(this, "DBGridEh1");
    // The grid works on m_goods itself, so the picked goods are its current row. No separate
    // result is copied out; see choose().
    DBGridEh1->setDataset(&m_goods);
    DBGridEh1->setColumns({{QStringLiteral("GoodsCode"), QStringLiteral("商品编号")},
                           {QStringLiteral("BarCode"), QStringLiteral("商品条码"), 120},
                           {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 160},
                           {QStringLiteral("Model"), QStringLiteral("规格")},
                           {QStringLiteral("BaseUnit"), QStringLiteral("单位"), 50},
                           {QStringLiteral("SRefPrice"), QStringLiteral("参考价")}});
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    connect(DBGridEh1, &DataGrid::cellDoubleClicked, this, [this] { choose(); });
    layout->addWidget(DBGridEh1);
    btnSelect = button(this, "btnSelect", QStringLiteral("选 择(Enter)"), this, &TfrmSelectGoods::choose);
    layout->addLayout(buttonRow({btnSelect, button(this, "btnExit", QStringLiteral("退出(Esc)"), this, [this] { close(); })}));
    padOnDoubleClick({suiEdit1});
    resize(FitOnScreen(720, 420));
}

void TfrmSelectGoods::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    // Cleared at each showing, so that closing by the exit button reads as no choice even when the
    // window was used before. The focus goes to the grid, where Enter takes the current row at
    // once.
    blnSelectGoods = false;
    DBGridEh1->view()->setFocus();
}

// Moves the current row rather than filtering the list. The goods code is tried first, and the
// name only when no code matches; an empty box leaves the row where it is.
void TfrmSelectGoods::search()
{
    const QString text = suiEdit1->text();
    if (text.isEmpty())
        return;
    if (!m_goods.locate(QStringLiteral("GoodsCode"), text))
        m_goods.locate(QStringLiteral("GoodsName"), text);
}

// Records only that a choice was made. Which goods it was follows from the current row of m_goods,
// so that row must not be moved between closing and reading it.
void TfrmSelectGoods::choose()
{
    blnSelectGoods = true;
    close();
}

void TfrmSelectGoods::keyPressEvent(QKeyEvent *event)
{
    // Enter has two meanings here, and the test for the search box has to come first: inside it
    // Enter looks up, elsewhere it chooses. In the other order a search would close the window.
    if (isEnter(event) && focusWidget() == suiEdit1) {
        search();
        return;
    }
    if (isEnter(event)) {
        choose();
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

// ---- colour or size

TfrmSelectColorSize::TfrmSelectColorSize(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectColorSize"));
    setWindowTitle(QStringLiteral("选择颜色尺码"));
    auto *layout = new QVBoxLayout(this);
    grdList = named<QTableWidget>(this, "grdList");
    grdList->setColumnCount(1);
    grdList->verticalHeader()->hide();
    grdList->horizontalHeader()->setStretchLastSection(true);
    grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdList->setSelectionMode(QAbstractItemView::SingleSelection);
    grdList->setShowGrid(false);
    QFont f = grdList->font();
    f.setPointSize(f.pointSize() + 6);
    grdList->setFont(f);
    // A single click is already a choice, which suits a touch screen; the keyboard reaches the
    // same choose() through Enter.
    connect(grdList, &QTableWidget::itemClicked, this, [this](QTableWidgetItem *item) { choose(item->row()); });
    layout->addWidget(grdList);
}

// Fills the list for one goods and returns whether there is anything to choose. The caller sets
// intType, strGroupNo and strGoodsName beforehand, and should look at the result before showing
// the window: with no rows, neither Enter nor Esc would end it.
bool TfrmSelectColorSize::load()
{
    // Both results are reset so that the previous goods' colour or size cannot pass for a new
    // choice. strCSNo keeps this marker until choose() replaces it with a real number.
    strCSNo = QStringLiteral("aaaa");
    strColorSizeName.clear();
    // Type 1 lists colours and any other value lists sizes. The same flag picks the title, the
    // query and the column heading, so the three stay in step.
    const bool colour = intType == 1;
    setWindowTitle((colour ? QStringLiteral("选颜色［") : QStringLiteral("选尺码［")) + strGoodsName + QStringLiteral("］"));
    Dataset rows;
    RunGuarded([&] {
        // Both queries return the number in column 0 and the name in column 1, under a shared
        // alias, and the loop below reads them by position. Keep that order when changing either.
        // The LEFT JOIN keeps a number whose name row is missing; it then shows an empty name.
        rows = workConnection().query(colour ? QStringLiteral("SELECT a.ColorNo, b.ColorName AS ColorSizeName FROM JBCGroupDetail a "
                                                              "LEFT JOIN JBColor b ON a.ColorNo=b.ColorNo WHERE CGroupNo=? ORDER BY a.ColorNo")
                                             : QStringLiteral("SELECT a.SizeNo, b.SizeName AS ColorSizeName FROM JBSGroupDetail a "
                                                              "LEFT JOIN JBSize b ON a.SizeNo=b.SizeNo WHERE SGroupNo=? ORDER BY a.SizeNo"),
                                      Params{strGroupNo});
    });
    grdList->setHorizontalHeaderLabels({colour ? QStringLiteral("颜色") : QStringLiteral("尺码")});
    grdList->setRowCount(int(rows.rowCount()));
    for (int r = 0; r < rows.rowCount(); ++r) {
        // The cell shows the name and carries the number in its user data, from where choose()
        // takes it back. The table takes ownership of the item in setItem, so nothing is deleted
        // here.
        auto *item = new QTableWidgetItem(rows.value(r, 1).toString());
        item->setData(Qt::UserRole, rows.value(r, 0));
        grdList->setItem(r, 0, item);
    }
    grdList->resizeRowsToContents();
    // The first row is made current so that Enter works without moving first. On an empty table
    // there is no current row, and currentRow() gives -1, which choose() turns away.
    if (grdList->rowCount() > 0)
        grdList->setCurrentCell(0, 0);
    return grdList->rowCount() > 0;
}

// Takes number and name from the one row, so the pair always belongs together. The range test is
// needed because Enter passes currentRow(), which is -1 without a current cell.
void TfrmSelectColorSize::choose(int row)
{
    if (row < 0 || row >= grdList->rowCount())
        return;
    strCSNo = grdList->item(row, 0)->data(Qt::UserRole).toString();
    strColorSizeName = grdList->item(row, 0)->text();
    close();
}

void TfrmSelectColorSize::keyPressEvent(QKeyEvent *event)
{
    // Only a choice ends this list; Esc does not.
    if (isEnter(event))
        choose(grdList->currentRow());
    else if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}

// ---- suspended sales

TfrmHaltSaleOrder::TfrmHaltSaleOrder(const Dataset &list, QWidget *parent)
    : TfrmRootDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("frmHaltSaleOrder"));
    setWindowTitle(QStringLiteral("选择挂单"));
    auto *layout = new QVBoxLayout(this);
    dbgMain = named<DataGrid>(this, "dbgMain");
    dbgMain->setDataset(&m_list);
    // The list with the cashier's and the assistant's names.
    RunGuarded([&] {
        // Replaces the list handed in, since the grid also shows names that come from the joins.
        // LEFT JOIN keeps a suspended sale whose cashier or assistant has no row. Should the query
        // throw, the assignment does not happen and m_list remains the list from the caller.
        m_list = DMFM().conClient.query(QStringLiteral("SELECT a.*, b.CashierName, c.EmployeeName FROM QTHalSaleORder a "
                                                       "LEFT JOIN QTCashier b ON a.CashierNo=b.CashierNo "
                                                       "LEFT JOIN JBEmployee c ON a.EmployeeNo=c.EmployeeNo ORDER BY a.OrderNo"));
    });
    dbgMain->setDataset(&m_list);
    dbgMain->setColumns({{QStringLiteral("OrderNo"), QStringLiteral("单据编号"), 160},
                         {QStringLiteral("OrderDate"), QStringLiteral("单据时间"), 140},
                         {QStringLiteral("CashierName"), QStringLiteral("收银员"), 80},
                         {QStringLiteral("EmployeeName"), QStringLiteral("导购员"), 80},
                         {QStringLiteral("Amount"), QStringLiteral("金额")}});
    dbgMain->setReadOnly(true);
    dbgMain->setRowSelect(true);
    connect(dbgMain, &DataGrid::cellDoubleClicked, this, [this] { choose(); });
    layout->addWidget(dbgMain);
    dbgDetail = named<DataGrid>(this, "dbgDetail");
    dbgDetail->setDataset(&m_lines);
    dbgDetail->setColumns({{QStringLiteral("SerialNo"), QStringLiteral("序号"), 40},
                           {QStringLiteral("BarCode"), QStringLiteral("条码"), 120},
                           {QStringLiteral("GoodsNAme"), QStringLiteral("商品名称"), 140},
                           {QStringLiteral("ColorName"), QStringLiteral("颜色"), 60},
                           {QStringLiteral("SizeName"), QStringLiteral("尺码"), 60},
                           {QStringLiteral("Discount"), QStringLiteral("折扣"), 50},
                           {QStringLiteral("Price"), QStringLiteral("价格"), 60},
                           {QStringLiteral("Quantity"), QStringLiteral("数量"), 50},
                           {QStringLiteral("Amount"), QStringLiteral("金额"), 70},
                           {QStringLiteral("Memo"), QStringLiteral("备注")}});
    dbgDetail->setReadOnly(true);
    layout->addWidget(dbgDetail);
    // Connected after the dataset is set, because a Qt view that receives a new model also
    // receives a new selection model, and a connection to the old one would stay silent.
    connect(dbgMain->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showLines(); });
    // Moving to the first row need not raise a row change, so the lines of that first sale are
    // loaded by an explicit call.
    m_list.first();
    showLines();
    resize(FitOnScreen(760, 480));
}

// Loads the lines of the suspended sale on the current row of m_list. It runs once from the
// constructor and then at each change of row in the upper grid. Without a number there is nothing
// to ask for, and the lower grid is left as it is.
void TfrmHaltSaleOrder::showLines()
{
    const QString number = m_list.isEmpty() ? QString() : m_list.text(QStringLiteral("OrderNo"));
    if (number.isEmpty())
        return;
    RunGuarded([&] {
        m_lines = DMFM().conClient.query(
            QStringLiteral("SELECT a.*, b.GoodsCode, b.BarCode, b.GoodsName AS GoodsNAme, c.ColorName, d.SizeName FROM QTHalSaleOrderDetail a "
                           "LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo LEFT JOIN JBColor c ON a.ColorNo=c.ColorNo "
                           "LEFT JOIN JBSize d ON a.SizeNo=d.SizeNo WHERE a.OrderNo=? ORDER BY a.SerialNo"),
            Params{number});
        dbgDetail->setDataset(&m_lines);
    });
}

// Hands back the order number alone; the lines shown below it are for viewing. With an empty list
// the window stays open and blnSave is not set.
void TfrmHaltSaleOrder::choose()
{
    strHalOrderNo = m_list.isEmpty() ? QString() : m_list.text(QStringLiteral("OrderNo"));
    if (strHalOrderNo.isEmpty())
        return;
    blnSave = true;
    close();
}

void TfrmHaltSaleOrder::keyPressEvent(QKeyEvent *event)
{
    // Enter is taken before the base class sees it, because QDialog uses the key to press a
    // default button.
    if (isEnter(event)) {
        choose();
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

// ---- cards

TfrmCardPSWInput::TfrmCardPSWInput(QWidget *parent)
    : TfrmRootInput(parent)
{
    setObjectName(QStringLiteral("frmCardPSWInput"));
    setWindowTitle(QStringLiteral("会员/储值卡密码输入"));
    lblMsg->setText(QStringLiteral("密码"));
    suiEdtInput->setEchoMode(QLineEdit::Password);
}

// CardCode has to be set before the window is shown, as the check is made against it. blnSave is
// what tells accept() that the password was right.
void TfrmCardPSWInput::confirm()
{
    // Starts as false, so a check that breaks off with an error counts as a wrong password and
    // does not let the card through.
    bool match = false;
    RunGuarded([&] { match = CheckCardPassword(CardCode, suiEdtInput->text()); });
    if (!match) {
        refuseInBox(QStringLiteral("您输入的密码不正确，请重新输入！"), suiEdtInput);
        return;
    }
    blnSave = true;
    close();
}

TfrmSelectCards::TfrmSelectCards(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectCards"));
    setWindowTitle(QStringLiteral("选择会员卡/储值卡"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("卡号/电话"), this), 0, 0);
    suiEdtCardCode = named<QLineEdit>(this, "suiEdtCardCode");
    layout->addWidget(suiEdtCardCode, 0, 1, 1, 3);
    // The window grows to what it shows: nothing of a found card is cut off.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    int row = 1;
    const auto pair = [&](const char *caption, QLabel *&value, const char *name) {
        value = named<QLabel>(this, name);
        auto *label = new QLabel(QString::fromUtf8(caption), this);
        layout->addWidget(label, row / 2 + 1, (row % 2) * 2);
        layout->addWidget(value, row / 2 + 1, (row % 2) * 2 + 1);
        ++row;
        return label;
    };
    pair("卡类型：", lblCardType, "lblCardType");
    pair("优惠类型：", lblCardDiscountType, "lblCardDiscountType");
    pair("持卡人：", lblHoldeNAme, "lblHoldeNAme");
    pair("发卡人：", lblSendName, "lblSendName");
    pair("发卡日期：", lblSendDate, "lblSendDate");
    pair("有效日期：", lblValidate, "lblValidate");
    lblDiscount1 = pair("折扣率：", lblDiscount2, "lblDiscount2");
    lblDiscount1->setObjectName(QStringLiteral("lblDiscount1"));
    lblAmount1 = pair("卡内余额：", lblAmount2, "lblAmount2");
    lblAmount1->setObjectName(QStringLiteral("lblAmount1"));
    pair("积分点：", lblPointCount2, "lblPointCount2");
    suibtSave = button(this, "suibtSave", QStringLiteral("确 定[F12]"), this, &TfrmSelectCards::save);
    suibtCancel = button(this, "suibtCancel", QStringLiteral("取 消[Esc]"), this, [this] { close(); });
    suibtAddAmount = button(this, "suibtAddAmount", QStringLiteral("储值卡冲值[F5]"), this, &TfrmSelectCards::topUp);
    suibtAddAmount->hide();
    suibtADDPoint = button(this, "suibtADDPoint", QStringLiteral("冲减积分[F4]"), this, &TfrmSelectCards::adjustPoints);
    suibtADDPoint->hide();
    suibtChangePSW = button(this, "suibtChangePSW", QStringLiteral("修改密码[F9]"), this, &TfrmSelectCards::changePassword);
    suibtNoCard = button(this, "suibtNoCard", QStringLiteral("撤 卡[F3]"), this, [this] {
        // F3 arrives through click(), which Qt also carries out on a hidden button. The test keeps
        // the key from removing a card when the sale had none at opening.
        if (!suibtNoCard->isVisible())
            return;
        // Set before close(), since closeEvent() would otherwise treat the closing as a cancel and
        // put the old sale values back.
        blnRemoved = true;
        close();
    });
    layout->addLayout(buttonRow({suibtChangePSW, suibtADDPoint, suibtAddAmount, suibtNoCard, suibtSave, suibtCancel}), row / 2 + 2, 0, 1, 4);
    padOnDoubleClick({suiEdtCardCode});
    suiEdtCardCode->installEventFilter(this);
    clearCardShown();
}

// Begins a fresh look-up each time the window appears. The three flags are reset and the sale's
// values are kept in m_before, because accept() writes a found card into the current sale before
// the cashier has confirmed it.
void TfrmSelectCards::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    blnSave = false;
    blnRemoved = false;
    m_confirmed = false;
    m_before = CurrentSale();
    // Removing a card makes sense only when the sale already carries one at this moment; a card
    // found later in the same showing does not bring the button up.
    suibtNoCard->setVisible(!CurrentSale().strCardCode.isEmpty());
    clearCardShown();
    suiEdtCardCode->setFocus();
}

// Closing without confirmation is a cancel: the sale gets back the values it had at opening, and
// blnSave is withdrawn. A confirmed card and a removal leave the sale's values alone. The
// isVisible() test keeps a close of an already hidden window from writing an outdated copy over
// the sale.
void TfrmSelectCards::closeEvent(QCloseEvent *event)
{
    if (!m_confirmed && !blnRemoved && isVisible()) {
        CurrentSale() = m_before;
        blnSave = false;
    }
    TfrmRootDialog::closeEvent(event);
}

// Empties the display and hides what depends on the kind of card, until accept() finds one and
// decides again. It touches the window alone: a card already attached to the current sale stays
// there.
void TfrmSelectCards::clearCardShown()
{
    suiEdtCardCode->clear();
    for (QWidget *w : {static_cast<QWidget *>(lblDiscount1), static_cast<QWidget *>(lblDiscount2), static_cast<QWidget *>(lblAmount1),
                       static_cast<QWidget *>(lblAmount2), static_cast<QWidget *>(suibtADDPoint), static_cast<QWidget *>(suibtAddAmount)})
        w->hide();
    for (QLabel *l : {lblCardType, lblCardDiscountType, lblHoldeNAme, lblSendName, lblSendDate, lblValidate, lblDiscount2, lblAmount2, lblPointCount2})
        l->clear();
    m_points = 0;
}

// Keeps the exact figure in m_points beside the formatted label, as adjustPoints() calculates from
// the former. Writing the label directly would let the two drift apart.
void TfrmSelectCards::showPoints(double points)
{
    m_points = points;
    lblPointCount2->setText(db::pointsText(points));
}

bool TfrmSelectCards::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the card box from another field starts a new look-up; coming back from a message
    // or the password window keeps what was typed.
    if (watched == suiEdtCardCode && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            clearCardShown();
    }
    // The event is only observed and then passed on, so the box still handles its focus in the
    // usual way.
    return TfrmRootDialog::eventFilter(watched, event);
}

// Works on the card attached to the current sale, not on the text in the box. Typing a number is
// therefore not enough; it has to be looked up first, unless the sale came with a card.
void TfrmSelectCards::changePassword()
{
    if (!CashierMay(RightCardPassword, QStringLiteral("对不起，您没有修改卡密码的权限！")))
        return;
    if (CurrentSale().strCardCode.isEmpty()) {
        refuseInBox(QStringLiteral("请输入卡号！"), suiEdtCardCode);
        return;
    }
    if (!Till().blnNetMode) {
        ShowHintBox(QStringLiteral("该功能必须在连网状态下进行！"));
        return;
    }
    TfrmChangeCardPSW change(this);
    // Must be set before ShowModal(), because the window copies it to its label when shown and
    // uses it again for the update.
    change.CarCode = CurrentSale().strCardCode;
    ShowModal(&change);
}

TfrmChangeCardPSW::TfrmChangeCardPSW(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmChangeCardPSW"));
    setWindowTitle(QStringLiteral("修改卡密码"));
    auto *g = new QGridLayout(this);
    lblCardCode = named<QLabel>(this, "lblCardCode");
    suiEdtOldPsw = passwordEdit(this, "suiEdtOldPsw");
    suiEdtNewPsw = passwordEdit(this, "suiEdtNewPsw");
    suiEdtNewPswCon = passwordEdit(this, "suiEdtNewPswCon");
    int row = 0;
    for (auto [caption, w] : {std::pair<const char *, QWidget *>{"卡号", lblCardCode}, {"旧密码", suiEdtOldPsw}, {"新密码", suiEdtNewPsw},
                              {"新密码确认", suiEdtNewPswCon}}) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        // The caption above uses row before this increment, so both land on one line. After the
        // four entries row is 4, which is where the buttons go.
        g->addWidget(w, row++, 1);
    }
    suiButton1 = button(this, "suiButton1", QStringLiteral("确定"), this, &TfrmChangeCardPSW::confirm);
    g->addLayout(buttonRow({suiButton1, button(this, "suiButton2", QStringLiteral("取消"), this, [this] { close(); })}), row, 0, 1, 2);
    padOnDoubleClick({suiEdtOldPsw, suiEdtNewPsw, suiEdtNewPswCon});
}

// The three boxes are emptied at each showing, so no password typed earlier is still there when
// the window is used again.
void TfrmChangeCardPSW::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    lblCardCode->setText(CarCode);
    for (QLineEdit *e : {suiEdtOldPsw, suiEdtNewPsw, suiEdtNewPswCon})
        e->clear();
    suiEdtOldPsw->setFocus();
}

void TfrmChangeCardPSW::confirm()
{
    // The window stays for a wrong entry and closes after the update, also after a failed one.
    PasswordChange result = PasswordChange::Refused;
    // An error would otherwise leave the starting value Refused, and the window would stay open as
    // if the entry were wrong. Failed makes it close.
    if (!RunGuarded([&] { result = ChangeCardPassword(CarCode, suiEdtOldPsw->text(), suiEdtNewPsw->text(), suiEdtNewPswCon->text()); }))
        result = PasswordChange::Failed;
    if (result != PasswordChange::Refused)
        close();
}

// Shared gate of topUp() and adjustPoints(). The order decides which message appears: the right,
// then the card, then the network mode. A hidden button refuses silently, which matters because F4
// and F5 call the commands directly and do not pass through the button.
bool TfrmSelectCards::cardCommandReady(QPushButton *command, int right, const QString &noRight, const QString &card)
{
    if (!command->isVisible())
        return false;
    if (!CashierMay(right, noRight))
        return false;
    // A card number alone is not enough, as the sale may have brought one in from before. blnSave
    // shows that a card was looked up during this showing, so the figures on display have been
    // filled.
    if (card.isEmpty() || !blnSave) {
        refuseInBox(QStringLiteral("请输入卡号！"), suiEdtCardCode);
        return false;
    }
    if (!Till().blnNetMode) {
        ShowHintBox(QStringLiteral("该功能必须在连网状态下进行！"));
        return false;
    }
    return true;
}

// Reads the balance from the label, asks for the paid and bonus amounts and lets TopUpCard() do
// the booking. With 100 on the card, 200 paid and 20 as bonus, the label shows 320 after a
// successful booking.
void TfrmSelectCards::topUp()
{
    const QString card = CurrentSale().strCardCode;
    if (!cardCommandReady(suibtAddAmount, RightTopUp, QStringLiteral("对不起，您没有储值卡冲值的权限！"), card))
        return;
    bool ok = false;
    const double before = lblAmount2->text().toDouble(&ok);
    TfrmRootInput pad(this);
    pad.setWindowTitle(QStringLiteral("储值卡冲值"));
    pad.lblMsg->setText(QStringLiteral("冲值金额"));
    pad.lblMsg2->setText(QStringLiteral("赠送金额"));
    pad.intDataType = 3;
    pad.figureRange = kPaidRange;
    ShowModal(&pad);
    if (!pad.blnSave)
        return;
    const double paid = pad.fltResult, bonus = pad.fltResult2;
    bool booked = false;
    RunGuarded([&] { booked = TopUpCard(card, ok ? before : 0, paid, bonus); });
    // The window shows what the card holds now; nothing is booked without an amount paid.
    if (booked)
        lblAmount2->setText(numberToText((ok ? before : 0) + paid + bonus));
    else
        showStoredCard(card);
}

void TfrmSelectCards::adjustPoints()
{
    const QString card = CurrentSale().strCardCode;
    if (!cardCommandReady(suibtADDPoint, RightPoints, QStringLiteral("对不起，您没有冲减积分的权限！"), card))
        return;
    // The points before are the card's as read, not their two places shown.
    const double before = m_points;
    TfrmRootInput pad(this);
    pad.setWindowTitle(QStringLiteral("冲减积分"));
    pad.lblMsg->setText(QStringLiteral("积分"));
    pad.intDataType = 3;
    pad.figureRange = kSignedMoneyRange;
    ShowModal(&pad);
    if (!pad.blnSave)
        return;
    const double points = pad.fltResult;
    bool booked = false;
    RunGuarded([&] { booked = AdjustCardPoints(card, before, points); });
    if (booked)
        showPoints(before + points);
    else
        showStoredCard(card);
}

// Reads balance and points afresh and puts them on display, the points through showPoints() so
// that m_points follows. A card without a row leaves the display unchanged, and COALESCE turns a
// missing figure into 0.
void TfrmSelectCards::showStoredCard(const QString &card)
{
    // A write not done shows what is stored where the till works now: the set's figures or, the
    // till gone offline, its copy's, which the refused write left as they were.
    RunGuarded([&] {
        const Dataset stored = workConnection().query(
            QStringLiteral("SELECT COALESCE(Amount,0) AS Amount, COALESCE(PointTotal,0) AS PointTotal FROM QTCards WHERE CardsCode=?"), Params{card});
        if (stored.isEmpty())
            return;
        lblAmount2->setText(numberToText(stored.toDouble(QStringLiteral("Amount"))));
        showPoints(stored.toDouble(QStringLiteral("PointTotal")));
    });
}

// Looks up the typed card, checks it, asks for its password and then fills the sale and the
// window. The checks return before the sale is touched, so a refused card changes nothing in it.
// The window stays open afterwards; save() confirms.
void TfrmSelectCards::accept()
{
    const QString text = suiEdtCardCode->text().trimmed();
    if (text.isEmpty()) {
        ShowHintBox(QStringLiteral("请输入会员卡号！"));
        suiEdtCardCode->setFocus();
        return;
    }
    Dataset card;
    if (!RunGuarded([&] { FindCard(text, card); }))
        return;
    // CardRefusal() gives the reason as text, and an empty text means the card may be used. A card
    // not found is handled the same way, with its own message, before the fields of the row are
    // read.
    QString refusal = card.isEmpty() ? QStringLiteral("你输入的会员卡号不存在！") : CardRefusal(card, GetServerTime().date());
    if (!refusal.isEmpty()) {
        refuseInBox(refusal, suiEdtCardCode);
        return;
    }
    // Cards stored without a password skip this window. Leaving it without a correct password ends
    // the look-up here, ahead of AttachCardValues().
    if (!card.text(QStringLiteral("Password")).isEmpty()) {
        TfrmCardPSWInput password(this);
        password.intDataType = 2;
        password.CardCode = text;
        ShowModal(&password);
        if (!password.blnSave)
            return;
    }
    RunGuarded([&] { AttachCardValues(card); });
    SaleValues &sv = CurrentSale();
    sv.fltCardBalance = card.toDouble(QStringLiteral("Amount"));
    // Gift points counted for a card used earlier in the sale must not carry over to the one just
    // attached.
    sv.fltGiftPointsUsed = 0;
    lblCardType->setText(card.text(QStringLiteral("CardType")));
    lblCardDiscountType->setText(sv.strCardSalesType);
    lblHoldeNAme->setText(sv.strCardHolder);
    lblSendName->setText(card.text(QStringLiteral("SendOperator")));
    lblSendDate->setText(card.isNull(QStringLiteral("SendDate")) ? QString() : card.toDateTime(QStringLiteral("SendDate")).toString(QStringLiteral("yyyy-MM-dd")));
    lblValidate->setText(card.isNull(QStringLiteral("BeginDate")) ? QString() : card.toDateTime(QStringLiteral("BeginDate")).toString(QStringLiteral("yyyy-MM-dd")));
    lblDiscount2->setText(numberToText(sv.fltCardDiscount));
    lblAmount2->setText(numberToText(sv.fltCardBalance));
    showPoints(sv.fltCardPoints);
    // The balance only for a stored-value card; the discount for the kinds that give one.
    const bool storedValue = sv.intCardKind == 2;
    for (QWidget *w : {static_cast<QWidget *>(lblAmount1), static_cast<QWidget *>(lblAmount2), static_cast<QWidget *>(suibtAddAmount)})
        w->setVisible(storedValue);
    const bool giftCard = sv.strCardSalesType == QStringLiteral("积分兑换礼品");
    lblDiscount1->setVisible(!giftCard);
    lblDiscount2->setVisible(!giftCard);
    // Points cards always offer the adjustment (the command asks the right itself); other cards
    // only to a cashier with the right.
    const bool pointsRight = ReadCashierRight(RightPoints).value_or(false);
    suibtADDPoint->setVisible(giftCard || sv.strCardSalesType == QStringLiteral("累计积分折扣") || pointsRight);
    // Marks the card as looked up, which opens the way for save() and the card commands. With the
    // focus on the save button, a second Enter confirms the card.
    blnSave = true;
    suibtSave->setFocus();
}

// One command for two steps. With a card looked up in this showing it confirms and closes;
// otherwise it starts the look-up. So F12 after typing a number finds the card, and F12 again
// takes it. The sale's card code alone is not enough, since it may be there from before the window
// opened.
void TfrmSelectCards::save()
{
    if (!CurrentSale().strCardCode.isEmpty() && blnSave) {
        // Has to be set before close(), because closeEvent() reads it to decide whether the sale's
        // old values come back.
        m_confirmed = true;
        close();
    } else
        accept();
}

void TfrmSelectCards::keyPressEvent(QKeyEvent *event)
{
    // Enter depends on the focus: in the card box it looks the card up, on the save button it
    // saves, and elsewhere it goes to the base class.
    if (isEnter(event) && focusWidget() == suiEdtCardCode) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_F12 || (isEnter(event) && focusWidget() == suibtSave)) {
        save();
        return;
    }
    if (event->key() == Qt::Key_F5) {
        topUp();
        return;
    }
    if (event->key() == Qt::Key_F4) {
        adjustPoints();
        return;
    }
    if (event->key() == Qt::Key_F3) {
        suibtNoCard->click();
        return;
    }
    if (event->key() == Qt::Key_F9) {
        changePassword();
        return;
    }
    if (event->key() == Qt::Key_F2) {
        // The text is cleared here because setFocus() raises no focus event when the cursor is
        // already in the box. Coming from another field, the event filter empties the whole
        // display as well.
        suiEdtCardCode->clear();
        suiEdtCardCode->setFocus();
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

// ---- return against an earlier sale

TfrmQTback::TfrmQTback(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmQTback"));
    setWindowTitle(QStringLiteral("选择退货单"));
    auto *layout = new QVBoxLayout(this);
    auto *filter = new QHBoxLayout;
    dtBeginDate = named<QLineEdit>(this, "dtBeginDate");
    dtEndDate = named<QLineEdit>(this, "dtEndDate");
    edtORder = named<QLineEdit>(this, "edtORder");
    suiEdtGoods = named<QLineEdit>(this, "suiEdtGoods");
    for (auto [caption, edit] : {std::pair{"开始日期", dtBeginDate}, {"结束日期", dtEndDate}, {"单号", edtORder}, {"款号", suiEdtGoods}}) {
        filter->addWidget(new QLabel(QString::fromUtf8(caption), this));
        filter->addWidget(edit);
    }
    btnQuery = button(this, "btnQuery", QStringLiteral("查 询"), this, &TfrmQTback::query);
    filter->addWidget(btnQuery);
    layout->addLayout(filter);
    dbgrid = named<DataGrid>(this, "dbgrid");
    dbgrid->setDataset(&m_list);
    // A sale's number and date shown whole: lines of one goods from different sales differ there.
    GridColumn orderNo{QStringLiteral("OrderNo"), QStringLiteral("销售单号"), 160};
    GridColumn orderDate{QStringLiteral("OrderDate"), QStringLiteral("单据日期"), 140};
    // Both columns are set up apart from the list below because this flag is not part of the short
    // form used for the others.
    orderNo.whole = orderDate.whole = true;
    dbgrid->setColumns({orderNo,
                        orderDate,
                        {QStringLiteral("EmployeeName"), QStringLiteral("导购员")},
                        {QStringLiteral("GoodsCode"), QStringLiteral("商品编号")},
                        {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 140},
                        {QStringLiteral("ColorName"), QStringLiteral("颜色"), 60},
                        {QStringLiteral("SizeName"), QStringLiteral("尺码"), 60},
                        {QStringLiteral("Price"), QStringLiteral("单价"), 60},
                        {QStringLiteral("Discount"), QStringLiteral("折扣"), 50},
                        {QStringLiteral("Quantity"), QStringLiteral("数量"), 50},
                        {QStringLiteral("Amount"), QStringLiteral("金额"), 70}});
    dbgrid->setReadOnly(true);
    dbgrid->setRowSelect(true);
    dbgrid->setRowNumbersVisible(false);
    dbgrid->setFitColumnsToWidth(true);
    connect(dbgrid, &DataGrid::cellDoubleClicked, this, [this] { pick(); });
    layout->addWidget(dbgrid);
    btnSelect = button(this, "btnSelect", QStringLiteral("选 择"), this, &TfrmQTback::pick);
    layout->addLayout(buttonRow({btnSelect, button(this, "btnExit", QStringLiteral("退 出"), this, [this] { close(); })}));
    padOnDoubleClick({edtORder, suiEdtGoods});
    resize(FitOnScreen(900, 480));
}

// Offers the return period as the date range and runs the query at once. With 7 days allowed and
// the 10th as today, the list runs from the 3rd to the 10th.
void TfrmQTback::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    const QDate today = GetServerTime().date();
    dtBeginDate->setText(today.addDays(-Options().BackDays).toString(QStringLiteral("yyyy-MM-dd")));
    dtEndDate->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
    // An empty order number after closing means that no line was picked. The line number is not
    // reset with it, so read strRSerilNo only when strROrderNo is filled.
    strROrderNo.clear();
    query();
    dbgrid->view()->setFocus();
}

// Gathers the filter from the boxes and from the goods, colour and size the caller has set, then
// reloads the list. A date that does not fit the pattern gives an invalid QDate; the hint appears
// and the earlier list stays.
void TfrmQTback::query()
{
    ReturnFilter f;
    f.begin = QDate::fromString(dtBeginDate->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    f.end = QDate::fromString(dtEndDate->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!f.begin.isValid() || !f.end.isValid()) {
        ShowHintBox(QStringLiteral("请选择开始日期和结束日期"));
        return;
    }
    f.orderNo = edtORder->text().trimmed();
    f.goodsCode = suiEdtGoods->text().trimmed();
    f.goodsNo = strGoods;
    f.colorNo = strColorNo;
    f.sizeNo = strSizeNo;
    RunGuarded([&] {
        m_list = ReturnCandidates(f);
        // The current row is set before the grid gets the dataset, so pick() has a line to read as
        // soon as the list is shown.
        m_list.first();
        dbgrid->setDataset(&m_list);
    });
}

// Returns the order number and the line number together, because one sale can hold several lines.
// A line outside the return period is refused and the window stays open for another.
void TfrmQTback::pick()
{
    if (m_list.isEmpty())
        return;
    const QDateTime sold = m_list.toDateTime(QStringLiteral("OrderDate"));
    const int days = Options().BackDays;
    // The period is tested again here because the begin date is a free entry: the cashier can list
    // older sales than the return period allows.
    if (!WithinReturnPeriod(sold, GetServerTime(), days)) {
        ShowHintBox(QString::number(days) + QStringLiteral("前的商品不允许退换货！"));
        return;
    }
    strROrderNo = m_list.text(QStringLiteral("OrderNo"));
    strRSerilNo = m_list.text(QStringLiteral("SerialNo"));
    close();
}

void TfrmQTback::keyPressEvent(QKeyEvent *event)
{
    // Enter picks only while the grid has the focus. In the filter boxes it goes on to the base
    // class, so finishing a date or a number does not take whichever line happens to be current.
    if (isEnter(event) && focusWidget() == dbgrid->view()) {
        pick();
        return;
    }
    // The dialog has no window-wide keys of its own beyond closing.
    TfrmRootDialog::keyPressEvent(event);
}

} // namespace tavro::pos

#include "tavro/pos/moc_saleforms.cpp"
