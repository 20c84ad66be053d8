/*
 * Builds and runs the till's selling window: the grid of the sale's lines, the entry boxes, the
 * totals and a panel of command buttons. One table of commands serves both keyboard and panel,
 * since the application-wide event filter and the buttons' clicks end alike in runKey, which reads
 * the cashier's right before it runs the command. Goods go from the entry box to the sale engine,
 * which writes the lines and is then asked to total them for the labels. Engine writes run with
 * the line rules suspended, so DbgridEvents answers the cashier's edits alone. The constructor
 * hooks the window into the engine, the error handler and the event filter, and the destructor
 * must undo this.
 */
#include "tavro/pos/saleforms.h"
#include "tavro/database/quantity.h"
#include "tavro/pos/checkoutforms.h"
#include "tavro/pos/checkout.h"
#include "tavro/pos/devices.h"
#include "tavro/pos/doublescreen.h"
#include "tavro/pos/haltsale.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/serverwrite.h"
#include "tavro/pos/salelookups.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/startforms.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/pos/tillprint.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/messages.h"
#include "tavro/platform/numbertext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace tavro::pos {

using namespace tavro::formbuild;

namespace {

const QString kNoSaleRight = QStringLiteral("对不起，您没有权限使用该功能, 请与后台管理员联系！");
// The memo that marks a line as a gift. eventFilter compares the whole memo with it, so a memo
// with anything added no longer counts as one.
const QString kGiftMemo = QStringLiteral("【礼品】");

// The minimum width keeps a label's place in its row while it is still empty.
QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *l = named<QLabel>(parent, name);
    l->setMinimumWidth(80);
    return l;
}

// A command button of the side panel: its caption on one line when the panel's column has room
// for it, else on two, the key ("[F12]") under the command, so that every caption shows whole on
// a till's narrow panel.
class SideButton : public QPushButton {
public:
    SideButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent) {}
    // The width the panel gives each button of a column.
    void setColumnWidth(int width)
    {
        // The size hint depends on this width, so the layout has to be told to ask for it again.
        m_width = width;
        updateGeometry();
    }
    // A width of 0 means none has been set yet; the caption then stays on one line however long it
    // is.
    QString shownText() const { return m_width > 0 && sizeFor(text()).width() > m_width ? twoLines() : text(); }
    QSize sizeHint() const override { return sizeFor(shownText()); }
    // The same as the hint, so a layout does not squeeze the button below its caption.
    // layoutSidePanel also measures this value to decide whether the letters must shrink.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Draws an ordinary push button but swaps the caption in the style option. text() itself keeps
    // the one-line caption, from which the break is worked out anew each time.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = shownText();
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    QString twoLines() const
    {
        // Splits before the last '[': "删单[Ctrl+Del]" becomes "删单" over "[Ctrl+Del]". Without a
        // bracket (-1), or with one as the first character (0), there is nothing to put on the
        // upper line and the caption stays whole. Both halves are trimmed because the captions are
        // padded with spaces.
        const qsizetype at = text().lastIndexOf(QLatin1Char('['));
        return at <= 0 ? text() : text().left(at).trimmed() + QLatin1Char('\n') + text().mid(at).trimmed();
    }
    // The caption's room: its text within the button's margins and frame. The style's least
    // width for a push button (a dialog's OK) is no need of a panel's command.
    QSize sizeFor(const QString &caption) const
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = caption;
        const QSize text = fontMetrics().size(Qt::TextShowMnemonic, caption);
        // Only the height is taken from the style's answer; the width is worked out below from the
        // text, free of the style's least width.
        const int height = style()->sizeFromContents(QStyle::CT_PushButton, &option, text, this).height();
        const int margins = 2 * (style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) + style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this));
        return {text.width() + margins, height};
    }
    // The room for the caption in pixels, 0 until setColumnWidth is called.
    int m_width = 0;
};

// Runs fn with the line rules quiet: the engine's own writes are not the cashier's edits.
struct QuietLines {
    // The destructor resumes the handlers on every way out of the scope, also when an engine call
    // throws, so an error cannot leave the line rules switched off.
    explicit QuietLines(Dataset &d) : lines(d) { lines.suspendHandlers(); }
    ~QuietLines() { lines.resumeHandlers(); }
    Dataset &lines;
};

} // namespace

// The order of the steps matters. The side panel must exist before buildCommands parents its
// buttons to it, the buttons before layoutSidePanel arranges them, and the labels before the new
// sale writes to them. The error handler is in place before the first sale number is fetched.
TfrmQTSale::TfrmQTSale(QWidget *parent)
    : TfrmRootFullSreen(parent)
{
    setObjectName(QStringLiteral("frmQTSale"));
    setWindowTitle(QStringLiteral("前台销售"));
    auto *outer = new QGridLayout(this);

    // Top strip.
    auto *top = new QHBoxLayout;
    lblOrderNo = valueLabel(this, "lblOrderNo");
    lblEmployee = valueLabel(this, "lblEmployee");
    lblCardCode = valueLabel(this, "lblCardCode");
    // The first entry names std::pair so that the braces after it take the same type. The captions
    // are narrow literals, hence fromUtf8.
    for (auto [caption, value] : {std::pair{"单据编号：", lblOrderNo}, {"导购员：", lblEmployee}, {"会员卡号：", lblCardCode}}) {
        top->addWidget(new QLabel(QString::fromUtf8(caption), this));
        top->addWidget(value);
    }
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("网络模式："), this));
    lblConnectSever = valueLabel(this, "lblConnectSever");
    top->addWidget(lblConnectSever);
    outer->addLayout(top, 0, 0, 1, 2);

    // Lines.
    dbgDetail = named<DataGrid>(this, "dbgDetail");
    dbgDetail->setDataset(&sale.dtsDetail);
    // The field names are used again outside the grid: eventFilter looks up the current column's
    // name and compares it, case included, with "Quantity", "Price" and "Memo" to protect gift
    // lines.
    dbgDetail->setColumns({
        {QStringLiteral("SerialNo"), QStringLiteral("序号"), 40},
        {QStringLiteral("BarCode"), QStringLiteral("条形码"), 110},
        {QStringLiteral("GoodsCode"), QStringLiteral("商品编号"), 90, false},
        {QStringLiteral("GoodsNAme"), QStringLiteral("商品名称"), 140},
        {QStringLiteral("ColorName"), QStringLiteral("颜色"), 56},
        {QStringLiteral("SizeName"), QStringLiteral("尺码"), 56},
        {QStringLiteral("BaseUnit"), QStringLiteral("单位"), 40},
        {QStringLiteral("OrigPrice"), QStringLiteral("参考价"), 70, false},
        {QStringLiteral("Price"), QStringLiteral("价格"), 64},
        {QStringLiteral("Quantity"), QStringLiteral("数量"), 50},
        {QStringLiteral("Discount"), QStringLiteral("折扣(%)"), 70},
        {QStringLiteral("Amount"), QStringLiteral("金额"), 72},
        {QStringLiteral("Model"), QStringLiteral("规格"), 60, false},
        {QStringLiteral("Memo"), QStringLiteral("备注"), 90},
    });
    dbgDetail->setRowNumbersVisible(false);
    // The grid starts locked, and focusGoods locks it again each time the cursor goes back to the
    // entry box.
    dbgDetail->setReadOnly(true);
    dbgDetail->setRowSelect(true);
    // Every column, the amount above all, shows on a till's small screen.
    dbgDetail->setFitColumnsToWidth(true);
    // By position, not by content: row 0 is white, row 1 cream, row 2 white again.
    dbgDetail->setRowColor([](const Dataset &, int row) { return row % 2 ? QColor(0xFF, 0xF8, 0xDC) : QColor(Qt::white); });
    outer->addWidget(dbgDetail, 1, 0);

    // Entry box, and under it the last sale and the totals: two rows, so the lines and the side
    // panel keep their room on a till's 800 x 600 screen.
    auto *bottom = new QHBoxLayout;
    auto *entry = new QGroupBox(QStringLiteral("输入框"), this);
    auto *eg = new QGridLayout(entry);
    suiEdtGoods = named<QLineEdit>(entry, "suiEdtGoods");
    suiEdtGoods->setMinimumWidth(220);
    suiEdtGoods->setToolTip(QStringLiteral("输入商品代码或名称或条形码，按回车(可以在这里扫描输入)"));
    suiEdtDiscount = named<QLineEdit>(entry, "suiEdtDiscount");
    suiEdtDiscount->setToolTip(QStringLiteral("在这里输入现售价的折扣率"));
    btnEnter = button(entry, "btnEnter", QStringLiteral("确定"), this, &TfrmQTSale::enterGoods);
    // A click leaves the focus where it was, so confirming from the discount box does not set off
    // the check that box makes when it loses the focus.
    btnEnter->setFocusPolicy(Qt::NoFocus);
    eg->addWidget(new QLabel(QStringLiteral("商  品[F5]:"), entry), 0, 0);
    eg->addWidget(suiEdtGoods, 0, 1, 1, 2);
    eg->addWidget(new QLabel(QStringLiteral("折  扣[F3]:"), entry), 1, 0);
    eg->addWidget(suiEdtDiscount, 1, 1);
    eg->addWidget(new QLabel(QStringLiteral("(%)"), entry), 1, 2);
    eg->addWidget(btnEnter, 0, 3, 2, 1);
    outer->addWidget(entry, 2, 0);
    auto *last = new QGroupBox(QStringLiteral("上单信息"), this);
    auto *lg = new QGridLayout(last);
    lblPriceType = valueLabel(last, "lblPriceType");
    lblPRealAmount = valueLabel(last, "lblPRealAmount");
    lblPClientAmount = valueLabel(last, "lblPClientAmount");
    lblPChangeAmount = valueLabel(last, "lblPChangeAmount");
    int row = 0;
    for (auto [caption, value] : {std::pair{"计价方式:", lblPriceType}, {"上单应收:", lblPRealAmount}, {"上单实收:", lblPClientAmount},
                                  {"上单找零:", lblPChangeAmount}}) {
        lg->addWidget(new QLabel(QString::fromUtf8(caption), last), row, 0);
        lg->addWidget(value, row++, 1);
    }
    bottom->addWidget(last, 1);
    auto *money = new QGroupBox(QStringLiteral("金额信息"), this);
    auto *mg = new QGridLayout(money);
    lblTotalQty = valueLabel(money, "lblTotalQty");
    lblAmount = valueLabel(money, "lblAmount");
    QFont big = lblAmount->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    lblTotalQty->setFont(big);
    lblAmount->setFont(big);
    lblAmount->setMinimumWidth(160);
    mg->addWidget(new QLabel(QStringLiteral("总数量:"), money), 0, 0);
    mg->addWidget(lblTotalQty, 0, 1);
    mg->addWidget(new QLabel(QStringLiteral("总金额:"), money), 1, 0);
    mg->addWidget(lblAmount, 1, 1);
    bottom->addWidget(money, 2);
    outer->addLayout(bottom, 3, 0);

    // Side panel of command buttons.
    auto *side = new QGroupBox(QStringLiteral("快捷按钮"), this);
    sidePanel = side;
    sidePanel->setObjectName(QStringLiteral("sidePanel"));
    // Column 1, spanning rows 1 to 3: the panel stands beside the lines, the entry box and the
    // totals together.
    outer->addWidget(side, 1, 1, 3, 1);

    // Status bar.
    auto *status = new QHBoxLayout;
    lblShopName = valueLabel(this, "lblShopName");
    lblCashierName = valueLabel(this, "lblCashierName");
    lblClock = valueLabel(this, "lblClock");
    for (auto [caption, value] : {std::pair{"商店名称：", lblShopName}, {"当班收银员：", lblCashierName}, {"本地时间：", lblClock}}) {
        status->addWidget(new QLabel(QString::fromUtf8(caption), this));
        status->addWidget(value);
    }
    status->addStretch();
    outer->addLayout(status, 4, 0, 1, 2);
    // The lines' row and the left column take all the spare room; the other rows keep the height
    // they need.
    outer->setRowStretch(1, 1);
    outer->setColumnStretch(0, 1);
    // Close margins: on a screen of 800 x 600 every pixel goes to the lines and the buttons.
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    buildCommands();
    layoutSidePanel();

    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    const auto tick = [this] { lblClock->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss"))); };
    connect(m_clock, &QTimer::timeout, this, tick);
    // Called once by hand, or the clock would stay blank until the timer first fires a second
    // later.
    tick();
    m_clock->start();

    // The line rules follow the cashier's edits of quantity, price and discount.
    for (const char *field : {"Quantity", "Price", "Discount"})
        sale.dtsDetail.setFieldHandler(QString::fromLatin1(field), [this](Dataset &, const QString &f) { DbgridEvents(f); });
    // This hook and those below let the sale engine show an amount or ask the cashier something
    // through this window without knowing its widgets.
    sale.showDue = [](double amount) { ShowOnCustomerDisplay(1, amount); };
    // The picker works on the engine's own rows, passed by reference; the result tells whether the
    // cashier chose one.
    sale.pickGoods = [this](Dataset &rows) {
        TfrmSelectGoods picker(rows, this);
        ShowModal(&picker);
        return picker.blnSelectGoods;
    };
    // Hands back number and name through the last two parameters. The window is shown only if
    // load() succeeds, and the answer is judged by the name alone: an empty one means nothing was
    // picked.
    sale.pickColorSize = [this](int type, const QString &group, const QString &goodsName, QString &no, QString &name) {
        TfrmSelectColorSize picker(this);
        picker.intType = type;
        picker.strGroupNo = group;
        picker.strGoodsName = goodsName;
        if (picker.load())
            ShowModal(&picker);
        no = picker.strCSNo;
        name = picker.strColorSizeName;
        return !name.isEmpty();
    };
    sale.ask = [](const QString &question) { return AskYesNo(question, QStringLiteral("提示"), QMessageBox::Question); };

    // Kept as a member because connectionError passes it to RecoverLostServer.
    reconnect = ReconnectServer;
    // The handler that was in force is kept so that the destructor can put it back.
    m_previousErrors = setErrorHandler([this](const std::exception &e) { connectionError(e); });

    installTemplateReceipts();
    // Installed on the application, not on this window, so command keys work whichever child has
    // the focus. The price is that the filter sees the events of all other windows too and has to
    // sort them out first.
    qApp->installEventFilter(this);

    // The window's sale: a new number, then the set-up of the boxes.
    SetdtsMainValue();
    // Runs even when no sale number was obtained, so the discount box holds 100 from the start.
    ClearLblEdtValue();
    // Both captions matter beyond display: showOfflineAfterLoss recognises the connected one by
    // its first two characters.
    lblConnectSever->setText(Till().blnNetMode ? QStringLiteral("连网销售") : QStringLiteral("断网销售"));
    // Mode 0 means the sale has had no discount promotion from the box yet. discountBoxDone moves
    // it to 1, and enterGoods then leaves the typed discount standing from one item to the next.
    CurrentSale().intDiscountMode = 0;
}

// Takes back what the constructor hooked up outside the window. The event filter and the error
// handler both refer to this object, so neither may outlive it.
TfrmQTSale::~TfrmQTSale()
{
    qApp->removeEventFilter(this);
    setErrorHandler(std::move(m_previousErrors));
    sale.showDue = {};
    ClearCurrentSale();
}

// Each entry holds a key, a name, a caption, the right it needs (0 for none) and the action. An
// empty caption makes a command that has a key but no button. The order of entries is the order on
// the panel, and the last one with a caption gets the full-width button, so a new command goes
// before "btGet" unless it is to take that place.
void TfrmQTSale::buildCommands()
{
    // The modifiers are part of the key, which is how Del and Ctrl+Del can be two commands.
    const auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) { return QKeyCombination(m, Qt::Key(k)); };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    m_commands = {
        {key(Qt::Key_F2), QStringLiteral("btDGY"), QStringLiteral("导购员  [F2]"), 0, [this] { chooseAssistant(); }},
        {key(Qt::Key_F3), QStringLiteral("btZDZK"), QStringLiteral("整单折 [F3]"), RightDiscount, [this] { wholeDiscount(); }},
        {key(Qt::Key_F4), QStringLiteral("btVip"), QStringLiteral("会员卡  [F4]"), 0, [this] { attachCard(); }},
        {key(Qt::Key_F5), QStringLiteral("btGoods"), QStringLiteral("商 品  [F5]"), 0, [this] { focusGoods(); }},
        {key(Qt::Key_F6), QStringLiteral("btQty"), QStringLiteral("数  量  [F6]"), 0, [this] { changeQuantity(); }},
        {key(Qt::Key_F7), QStringLiteral("btPrice"), QStringLiteral("单 价  [F7]"), RightChangePrice, [this] { changePrice(); }},
        {key(Qt::Key_F8), QStringLiteral("btdiscount"), QStringLiteral("折  扣  [F8]"), RightDiscount, [this] { changeDiscount(); }},
        {key(Qt::Key_F9), QStringLiteral("btGift"), QStringLiteral("赠 品  [F9]"), RightGift, [this] { makeGift(); }},
        {key(Qt::Key_F10), QStringLiteral("btHome"), QStringLiteral("挂 单  [F10]"), 0, [this] { suspendSale(); }},
        {key(Qt::Key_F11), QStringLiteral("btend"), QStringLiteral("取 单  [F11]"), 0, [this] { resumeSale(); }},
        {key(Qt::Key_Delete, ctrl), QStringLiteral("btdeleteForm"), QStringLiteral("删单[Ctrl+Del]"), 0, [this] { discardSale(); }},
        {key(Qt::Key_Delete), QStringLiteral("btdeleteLine"), QStringLiteral("删行[Del]"), 0, [this] { deleteLine(); }},
        {key(Qt::Key_N, ctrl), QStringLiteral("btMemo"), QStringLiteral("备 注  [Ctr+N]"), 0, [this] { lineMemo(); }},
        {key(Qt::Key_L, ctrl), QStringLiteral("btPoint"), QStringLiteral("积分兑换 [Ctrl+L]"), 0, [this] { exchangePoints(); }},
        {key(Qt::Key_S, ctrl), QStringLiteral("btSave"), QStringLiteral(" 上传[Ctrl+S]"), 0, [this] { upload(); }},
        {key(Qt::Key_X, ctrl), QStringLiteral("btdowlond"), QStringLiteral("下载[Ctrl+X]"), 0, [this] { download(); }},
        {key(Qt::Key_Z, ctrlAlt), QStringLiteral("btworkFlag"), QStringLiteral("切换模式[Ctril+Alt+Z]"), 0, [this] { toggleMode(); }},
        {key(Qt::Key_K, ctrl), QStringLiteral("btScreen"), QStringLiteral("锁屏[Ctrl+K]"), 0, [this] { lockScreen(); }},
        {key(Qt::Key_F1, Qt::ShiftModifier), QStringLiteral("btMinMain"), QStringLiteral("最小化[Shift+F1]"), 0, [this] { showDesktop(); }},
        {key(Qt::Key_J, ctrl), QStringLiteral("btOpenKeyBox"), QStringLiteral("小键盘[Ctrl+J]"), 0, [this] { openKeyboard(); }},
        {key(Qt::Key_Q, ctrl), QStringLiteral("btgetMoney"), QStringLiteral("取款[Ctrl+Q]"), RightTakeCash, [this] { takeCash(); }},
        {key(Qt::Key_D, ctrl), QStringLiteral("btDuScreen"), QStringLiteral("双 屏 [Ctrl+D]"), 0, [this] { openSecondScreen(); }},
        {key(Qt::Key_D, ctrl | Qt::ShiftModifier), QStringLiteral("btDuScreenSet"), QString(), 0, [this] { secondScreenSettings(); }},
        {key(Qt::Key_T, ctrl), QStringLiteral("btback"), QStringLiteral("退货[Ctrl+T]"), RightReturn, [this] { returnGoods(); }},
        {key(Qt::Key_Escape), QStringLiteral("btclose"), QStringLiteral("退出[Esc]"), 0, [this] { leave(); }},
        {key(Qt::Key_F12), QStringLiteral("btGet"), QStringLiteral("收 款  [F12]"), 0, [this] { checkout(); }},
        {key(Qt::Key_F1), QStringLiteral("bthelp"), QString(), 0, [this] { help(); }},
        {key(Qt::Key_B, ctrl), QStringLiteral("btForm"), QString(), 0, [this] { gridQuantity(); }},
        {key(Qt::Key_Y, ctrlAlt), QStringLiteral("btDesign"), QString(), 0,
         [this] { DesignTillTemplate(QStringLiteral("QTPrint.frf"), sale.dtsMain, sale.dtsDetail, this); }},
    };
    // By reference, because the button made here is stored in the table for layoutSidePanel.
    for (Command &c : m_commands) {
        if (c.caption.isEmpty())
            continue;
        c.button = new SideButton(c.caption, sidePanel);
        // The name is more than a label for the widget: runKey looks for some of these names to
        // pick out the commands that act on a line.
        c.button->setObjectName(c.name);
        // The focus stays in the entry box or the grid when a button is clicked, so the next scan
        // still lands where the cashier left the cursor.
        c.button->setFocusPolicy(Qt::NoFocus);
        // The click holds a copy of the key, not a reference into the table, and goes through
        // runKey, so a button is subject to the same check of rights as its key.
        const QKeyCombination k = c.key;
        connect(c.button, &QPushButton::clicked, this, [this, k] { runKey(k); });
    }
}

void TfrmQTSale::layoutSidePanel()
{
    // Two columns in tab order; the last button (checkout) spans the panel.
    auto *grid = new QGridLayout(sidePanel);
    grid->setSpacing(2);
    int i = 0;
    QList<QPushButton *> buttons;
    // Commands without a button are left out first, so that the last of the list really is the
    // last button to be placed.
    for (const Command &c : m_commands) {
        if (c.button)
            buttons << c.button;
    }
    // 180 pixels on an 800 x 600 screen; elsewhere a fifth of the screen's width or so, the
    // captions that do not fit a column then on two lines.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
    const bool small = screen == QSize(800, 600);
    // In whole pixels: a screen 1024 wide gives 1024 * 22 / 100 = 225, one of 1920 would give 422
    // and is held to 260, and one of 800 x 480 gives 176 and is raised to 180.
    const int width = small ? 180 : qBound(180, screen.width() * 22 / 100, 260);
    sidePanel->setFixedWidth(width);
    // A column's width: the panel's less its frame (its own margins and the group box's border,
    // a few pixels the margins do not count) and the gap between the columns.
    constexpr int kBorder = 4;
    const QMargins frame = sidePanel->contentsMargins() + grid->contentsMargins();
    // With a panel of 180, left and right margins adding up to 18 and the gap of 2, this is (180 -
    // 18 - 8 - 2) / 2 = 76 pixels. The spacing has to be set before this line, since it is read
    // back here.
    const int column = (width - frame.left() - frame.right() - 2 * kBorder - grid->spacing()) / 2;
    for (QPushButton *b : buttons) {
        QFont f = small ? QFont(QStringLiteral("Arial"), 8) : b->font();
        f.setPointSize(small ? 8 : 9);
        b->setFont(f);
        // Expanding in height as well, so the rows share out the full height of the panel.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The cast holds because buildCommands puts nothing but SideButtons in the table. A plain
        // QPushButton there would break it.
        auto *side = static_cast<SideButton *>(b);
        const int room = b == buttons.constLast() ? 2 * column : column;
        // Comes before the measuring below: only with its width set does the button break its
        // caption, and so report its true least width.
        side->setColumnWidth(room);
        // A key too long even on a line of its own ("[Ctril+Alt+Z]") takes a smaller letter.
        for (int points = f.pointSize() - 1; side->minimumSizeHint().width() > room && points >= 6; --points) {
            // Each new font changes the measure the loop tests next. From 9 points it tries 8, 7
            // and 6, on the small screen 7 and 6, and stops at 6 even if the caption is still too
            // wide.
            f.setPointSize(points);
            b->setFont(f);
        }
        if (b == buttons.constLast()) {
            // i counts the buttons already placed, and (i + 1) / 2 is the first row with none of
            // them: 24 fill rows 0 to 11 and give row 12, while 23 leave row 11 half full and also
            // give row 12.
            grid->addWidget(b, (i + 1) / 2, 0, 1, 2);
            break;
        }
        grid->addWidget(b, i / 2, i % 2);
        ++i;
    }
}

void TfrmQTSale::openSecondScreen()
{
    // One customer screen at a time: an open one is replaced. Found first, deleted after: a
    // screen takes its own top-level windows (its boxes' lists) with it.
    QList<TfrmDoubelScreen *> open;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *screen = qobject_cast<TfrmDoubelScreen *>(w))
            open << screen;
    }
    // Deleted at once, not closed, so the old screen is gone before the new one is made.
    qDeleteAll(open);
    // A top-level window of its own that lives on beside the main window when the sale screen
    // closes. With a customer's monitor it opens there; with one monitor it waits hidden.
    auto *screen = new TfrmDoubelScreen;
    // The screen has no parent to delete it, so closing it must free it.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    // With this window as the context object the connection ends when the window is destroyed,
    // though the customer screen may live longer.
    connect(screen, &TfrmDoubelScreen::settingsLeft, this, [this] {
        raise();
        activateWindow();
        focusGoods();
    });
    if (QGuiApplication::screens().size() >= 2)
        screen->showOnCustomerMonitor();
    screen->showForCustomer();
    // The next scan belongs to the sale, also under a window manager that activates whatever is
    // shown.
    activateWindow();
    focusGoods();
}

void TfrmQTSale::secondScreenSettings()
{
    // Settings belong to an open screen, so one is opened first if need be; current() is then
    // asked again instead of assuming that it worked.
    if (!TfrmDoubelScreen::current())
        openSecondScreen();
    if (TfrmDoubelScreen *screen = TfrmDoubelScreen::current())
        screen->openSettings();
}

// Runs at every show, so the right to sell is read again whenever the window comes back.
void TfrmQTSale::showEvent(QShowEvent *event)
{
    TfrmRootFullSreen::showEvent(event);
    const bool allowed = CashierMay(RightSale, kNoSaleRight);
    // Reading the right may have met a lost server and put the till offline; the caption must
    // follow.
    showOfflineAfterLoss();
    if (!allowed) {
        // Set first, or closeEvent would ask a cashier who may not sell whether he really wants to
        // leave.
        m_leaving = true;
        // Queued, so the window closes from the event loop once the show event has been dealt
        // with, not in the middle of it.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
    focusGoods();
    // The number pad is made while the cashier looks at the new sale, not at the first F6.
    QTimer::singleShot(0, this, [this] { numberPad(); });
}

// Runs the command that belongs to the key. True means that the key was a command's, also when the
// right was refused or could not be read, so the caller lets the key go no further; false leaves
// it to the focused widget.
bool TfrmQTSale::runKey(QKeyCombination key)
{
    for (const Command &c : m_commands) {
        if (c.key != key)
            continue;
        if (c.right != 0) {
            // Three outcomes: no value when the right could not be read, false when it is refused,
            // true when it is granted. Only a real refusal gets one of the texts below.
            const std::optional<bool> allowed = ReadCashierRight(c.right);
            showOfflineAfterLoss();
            if (!allowed)
                return true;  // unread: the reason is shown
            if (!*allowed) {
                // Has a text for each right named in the command table. A command with a new right
                // needs an entry here too, or its refusal is an empty hint.
                static const QMap<int, QString> refusals{
                    {RightDiscount, QStringLiteral("对不起，您没有打折扣的权限！")},
                    {RightChangePrice, QStringLiteral("对不起，您没有改价的权限！")},
                    {RightGift, QStringLiteral("对不起，您没有赠品的权限")},
                    {RightTakeCash, QStringLiteral("对不起！，你没有开钱箱的权限！")},
                    {RightReturn, QStringLiteral("对不起，您没有退货的权限！")},
                };
                // The line commands need a line before anything else: without one they say nothing.
                static const QStringList lineCommands{QStringLiteral("btPrice"), QStringLiteral("btdiscount"), QStringLiteral("btGift")};
                // With no lines in the sale a refused F7 passes in silence, while a refused F3,
                // which concerns the whole sale, still shows its text.
                if (!lineCommands.contains(c.name) || currentLine() >= 0)
                    ShowHintBox(refusals.value(c.right));
                return true;
            }
        }
        RunGuarded(c.run);
        // A command's own window (the checkout's save) may have met a lost server.
        showOfflineAfterLoss();
        return true;
    }
    return false;
}

bool TfrmQTSale::eventFilter(QObject *watched, QEvent *event)
{
    // The application also reports events of objects that are no widgets; those, and widgets of
    // other windows, go straight to the base class.
    auto *w = qobject_cast<QWidget *>(watched);
    // The number pad shown over the screen has its keys to itself.
    if (!w || w->window() != this || inFormWithinWindow(w))
        return TfrmRootFullSreen::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Command keys belong to the window, not to the entry box or the grid's editor.
        auto *k = static_cast<QKeyEvent *>(event);
        for (const Command &c : m_commands) {
            if (c.key == k->keyCombination()) {
                // Accepting makes Qt deliver the key as an ordinary key press instead of using it
                // as a shortcut. Nothing is run yet: the press that follows reaches runKey below.
                event->accept();
                return true;
            }
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // In the grid's own editor the command keys wait until the edit is done, except Esc.
        if (runKey(k->keyCombination()))
            return true;
        const int key = k->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (w == suiEdtGoods) {
                enterGoods();
                return true;
            }
            if (w == suiEdtDiscount) {
                // Enter asks for the full step: a good discount also sends the cursor on to the
                // goods box.
                discountBoxDone(true);
                return true;
            }
        }
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && (w == suiEdtGoods || w == suiEdtDiscount)) {
            // Up and Down leave the boxes for the grid, so the cashier can reach a line without
            // the mouse.
            blnGoodsFocus = false;
            dbgDetail->view()->setFocus();
            return true;
        }
        // Tab out of the grid (its editor first commits the value by itself).
        if (key == Qt::Key_Tab && w == dbgDetail->view()) {
            gridEditDone();
            return true;
        }
        if (key == Qt::Key_Right && w == suiEdtGoods)
            return false;
        // Typing into the quantity, price or memo of a gift line.
        if (w == dbgDetail->view() && !k->text().isEmpty() && currentLine() >= 0) {
            // Only keys that carry text come this far; arrow keys have none, so moving about on a
            // gift line stays possible.
            const int r = currentLine();
            // With no current cell the column is -1, value() returns an empty description and none
            // of the refusals applies.
            const QString column = dbgDetail->columns().value(dbgDetail->view()->currentIndex().column()).fieldName;
            // Two kinds of gift: the one marked by its memo is closed to changes of quantity, memo
            // and price, the one marked by its promotion flag to changes of quantity only.
            const bool gift = sale.dtsDetail.value(r, QStringLiteral("Memo")).toString() == kGiftMemo;
            const bool promoGift = sale.dtsDetail.value(r, QStringLiteral("CXFlag")).toInt() == kPromotionLine;
            QString refusal;
            if (column == QLatin1String("Quantity") && (gift || promoGift))
                refusal = QStringLiteral("赠送商品不能修改数量！");
            else if (column == QLatin1String("Memo") && gift)
                refusal = QStringLiteral("赠送商品不能修改备注！");
            else if (column == QLatin1String("Price") && gift)
                refusal = QStringLiteral("赠送商品不能修改价格！");
            if (!refusal.isEmpty()) {
                // The key is swallowed after the hint, before it can open an editor on the cell,
                // and the cursor goes back to the goods box.
                ShowHintBox(refusal);
                focusGoods();
                return true;
            }
        }
    }
    if (event->type() == QEvent::FocusOut && w == suiEdtDiscount && !m_checkingDiscount) {
        // Leaving the box for another control checks it; a box of its own (a message) does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !inFormWithinWindow(QApplication::focusWidget())) {
            // discountBoxDone may show a message and set the focus anew, which brings further
            // focus events; the flag keeps those from starting a second check inside the first.
            m_checkingDiscount = true;
            // False, since the cashier has already chosen where to go: a good value must not pull
            // the cursor to the goods box. The event itself is still passed on.
            discountBoxDone(false);
            m_checkingDiscount = false;
        }
    }
    if (event->type() == QEvent::FocusIn && (w == dbgDetail->view())) {
        blnGoodsFocus = false;
    }
    if (event->type() == QEvent::MouseButtonPress && w == suiEdtGoods)
        blnGoodsFocus = true;
    return TfrmRootFullSreen::eventFilter(watched, event);
}

void TfrmQTSale::closeEvent(QCloseEvent *event)
{
    // A refusal keeps the window open. m_leaving skips the question where the decision to close
    // has already been made, as in showEvent.
    if (!m_leaving && !AskBeforeLosing(QStringLiteral("确实退出前台销售吗？"), QString())) {
        event->ignore();
        return;
    }
    m_leaving = true;
    TfrmRootFullSreen::closeEvent(event);
}

int TfrmQTSale::currentLine() const
{
    // Gives -1 for a sale without lines, which callers test before they touch a row.
    return sale.dtsDetail.isEmpty() ? -1 : sale.dtsDetail.recNo();
}

void TfrmQTSale::withQuietLines(const std::function<void()> &fn)
{
    QuietLines quiet(sale.dtsDetail);
    fn();
}

void TfrmQTSale::setLine(const QString &field, const QVariant &value)
{
    // Needs a sale with at least one line, since the row would otherwise be -1. The line rules are
    // not suspended here; a caller that wants them quiet uses withQuietLines.
    sale.dtsDetail.setValue(currentLine(), field, value);
}

void TfrmQTSale::focusGoods()
{
    blnGoodsFocus = true;
    // Locks the grid again, ending any time in which its cells could be edited.
    dbgDetail->setReadOnly(true);
    suiEdtGoods->setFocus();
    // Selected, so the next scan replaces the old text instead of being added to it.
    suiEdtGoods->selectAll();
}

// ---- starting a sale

bool TfrmQTSale::SetdtsMainValue()
{
    QString number;
    // If fetching throws, the number stays empty, so the one test below covers an error as well as
    // an empty answer.
    RunGuarded([&] { NewQTBillNumber(QStringLiteral("SaleOrder"), number); });
    if (number.isEmpty()) {
        // Leaves before anything is changed: the lines, the number and the names on the screen are
        // still those of the sale before, and endSale deals with that case.
        ShowHintBox(QStringLiteral("取单号失败！"));
        return false;
    }
    // Quiet, because setting up the new sale writes to the datasets and is no edit of the
    // cashier's.
    withQuietLines([&] { sale.NewSale(number); });
    lblOrderNo->setText(number);
    lblShopName->setText(Till().strShopName);
    lblCashierName->setText(Till().strCashierName);
    lblEmployee->clear();
    return true;
}

void TfrmQTSale::ClearLblEdtValue()
{
    // 100 per cent is the full price, that is, no discount. The amounts due, paid and given back
    // of the last sale are not cleared here and stay readable during the next one.
    suiEdtDiscount->setText(QStringLiteral("100"));
    sale.intSerialNo = 1;
    suiEdtGoods->clear();
    lblCardCode->clear();
    lblPriceType->clear();
    lblTotalQty->setText(QStringLiteral("0"));
    lblAmount->setText(QStringLiteral("0"));
}

void TfrmQTSale::endSale()
{
    // The boxes are reset only for a sale that has its number. Without one just the lines are
    // emptied, so the goods of the finished sale do not stay in the grid.
    if (SetdtsMainValue())
        ClearLblEdtValue();
    else
        withQuietLines([&] { sale.dtsDetail.clear(); });
}

void TfrmQTSale::showTotals(double amount)
{
    // The quantity comes from the engine, so its totals must be recalculated before this call; the
    // amount is the caller's choice, amount() in recalc and realAmount() in enterGoods.
    lblTotalQty->setText(numberToText(sale.fltTotalQty));
    lblAmount->setText(numberToText(amount));
}

void TfrmQTSale::recalc()
{
    // An exception goes on to the caller; discountBoxDone, for one, makes the call inside
    // RunGuarded.
    withQuietLines([&] { sale.RecalcSaleTotals(); });
    showTotals(sale.amount());
}

// ---- goods entry

void TfrmQTSale::enterGoods()
{
    const QString text = suiEdtGoods->text().trimmed();
    if (text.isEmpty())
        return;
    // The typed text stays in the box, so once an assistant is chosen Enter is enough to go on.
    if (Options().HasGuid && CurrentSale().strEmployeeNo.isEmpty()) {
        ShowHintBox(QStringLiteral("请选择导购员!"));
        return;
    }
    double discount = 100;
    // A discount that does not read as a figure in range, or is 0, counts as 100: "85" sells at 85
    // per cent, "abc" at full price. No message appears here, as the box has its own check in
    // discountBoxDone.
    if (!services::TypedFigureFault(QStringLiteral("折扣"), suiEdtDiscount->text(), discount, kDiscountRange).isEmpty() || discount == 0)
        discount = 100;
    // The guard is outside and the quiet part inside, so if adding the goods throws, the line
    // rules are back on before the exception reaches RunGuarded.
    RunGuarded([&] { withQuietLines([&] { sale.AddGoods(text, QString(), false, discount, 0, 1); }); });
    suiEdtGoods->setFocus();
    suiEdtGoods->selectAll();
    // A typed discount is good for one entry and then falls back to 100, unless it has become the
    // discount of the whole sale (mode 1).
    if (CurrentSale().intDiscountMode != 1)
        suiEdtDiscount->setText(QStringLiteral("100"));
    // Guarded apart from the adding, so the totals are brought up to date even when no goods could
    // be added.
    RunGuarded([&] { withQuietLines([&] { sale.RecalcSaleTotals(); }); });
    showTotals(sale.realAmount());
}

// Checks the discount box in the order number, range, cashier's limit. False means that the typed
// value was not taken: it has been replaced by 100 or by the limit.
bool TfrmQTSale::discountBoxDone(bool byEnter)
{
    // Resets the box and puts the cursor back in it. It returns false so that a check can refuse
    // and leave in one statement.
    const auto refuse = [this](const QString &text, QMessageBox::Icon icon) {
        ShowMessageBox(text, QStringLiteral("提示"), icon);
        suiEdtDiscount->setText(QStringLiteral("100"));
        suiEdtDiscount->setFocus();
        suiEdtDiscount->selectAll();
        blnGoodsFocus = false;
        return false;
    };
    const QString text = suiEdtDiscount->text().trimmed();
    double value = 0;
    // As typed: "1e1" is no discount of 10.
    const bool ok = !text.isEmpty() && services::TypedFigureFault(QStringLiteral("折扣"), text, value).isEmpty();
    if (!ok)
        return refuse(QStringLiteral("您输入的折扣非数字类型！"), QMessageBox::Question);
    // Both ends are allowed: 1 and 100 pass, 0.5 and 101 do not.
    if (value > 100 || value < 1)
        return refuse(QStringLiteral("折扣必须在1-100之间 ！"), QMessageBox::Information);
    const double limit = Till().fltMinDiscount;
    // A limit of 0 or 100 stands for no limit. With 80, a typed 75 is refused and the box set to
    // 80, while 80 itself passes.
    if (limit != 0 && limit != 100 && value < limit) {
        ShowHintBox(QStringLiteral("对不起，您的折扣率权限不够，最低折扣只能") + numberToText(limit) + QStringLiteral("%！"));
        suiEdtDiscount->setText(numberToText(limit));
        return false;
    }
    if (byEnter) {
        suiEdtGoods->clear();
        focusGoods();
    }
    SaleValues &sv = CurrentSale();
    // Turns the discount into one for the whole sale, at most once per sale, because the mode
    // leaves 0 here. A value of 100 changes no price and so does not use up the chance.
    if (sv.intDiscountMode == 0 && discountTag == 1 && value < 100) {
        RunGuarded([&] {
            withQuietLines([&] { sale.ApplyDiscountPromotion(QString(), value); });
            recalc();
        });
        sv.intDiscountMode = 1;
    }
    return true;
}

// ---- line rules

void TfrmQTSale::DbgridEvents(const QString &field)
{
    // Called after the cashier has changed a quantity, price or discount. It checks the new value,
    // puts back what is not allowed and then works out the line's amounts; the totals of the sale
    // are left to recalc.
    const int r = currentLine();
    if (r < 0)
        return;
    // The corrections below write to the same fields that brought us here; without this they would
    // call the rules again.
    QuietLines quiet(sale.dtsDetail);
    Dataset &d = sale.dtsDetail;
    // Lowered so that the comparisons hold whatever case the dataset reports the field name in.
    const QString f = field.toLower();
    bool skipLimit = false;
    if (f == QLatin1String("quantity")) {
        const double q = d.value(r, QStringLiteral("Quantity")).toDouble();
        // A warning only, the quantity stands. With 3 in stock and 5 entered the difference is -2
        // and the hint appears. Offline there is no question of stock.
        if (Till().blnNetMode && Options().LowMinStock) {
            double stock = 0;
            RunGuarded([&] {
                stock = GetStockQtyColorSize(d.value(r, QStringLiteral("GoodsNo")).toString(), d.value(r, QStringLiteral("ColorNo")).toString(),
                                             d.value(r, QStringLiteral("SizeNo")).toString());
            });
            if (db::BelowZeroQuantity(stock - q))
                ShowHintBox(QStringLiteral("销售该商品可能导致库存为负！"));
        }
        // Zero counts as a return here as well as a negative quantity, except on the rebate line.
        // Without the right to take goods back the quantity returns to 1.
        if (q <= 0 && d.value(r, QStringLiteral("GoodsCode")).toString() != kRebateGoodsCode) {
            if (!HasCashierRight(RightReturn)) {
                ShowHintBox(QStringLiteral("对不起，您没有退货的权限！"));
                d.setValue(r, QStringLiteral("Quantity"), 1.0);
            } else if (Options().BackFlag && q < 0 && !d.value(r, QStringLiteral("Memo")).toString().contains(QStringLiteral("退："))) {
                // Reached for negative quantities only, and not when the memo already contains
                // "退：", so a line that carries this mark is not asked about again.
                SelectReturnOrder(d.value(r, QStringLiteral("GoodsNo")).toString(), d.value(r, QStringLiteral("ColorNo")).toString(),
                                  d.value(r, QStringLiteral("SizeNo")).toString());
            }
        }
    }
    if (f == QLatin1String("discount") && d.value(r, QStringLiteral("Memo")).toString().trimmed() == QStringLiteral("【特价】")) {
        ShowHintBox(QStringLiteral("特价商品不允许打折！"));
        d.setValue(r, QStringLiteral("Discount"), 100.0);
        // The discount was just set back to 100, so the limit below has nothing left to check.
        skipLimit = true;
    }
    if (f == QLatin1String("discount") && !skipLimit && !m_columnsLocked) {
        const double limit = Till().fltMinDiscount;
        // With a limit of 80, an entered 70 becomes 80 after the hint; 0 and 100 again mean no
        // limit.
        if (limit != 0 && limit != 100 && d.value(r, QStringLiteral("Discount")).toDouble() < limit) {
            ShowHintBox(QStringLiteral("对不起，您的折扣率权限不够，最低折扣只能") + numberToText(limit) + QStringLiteral("%！"));
            d.setValue(r, QStringLiteral("Discount"), limit);
        }
    }
    // Last, so that the amounts come from the corrected quantity and discount, not from what was
    // typed.
    sale.updateLineAmounts(r);
}

void TfrmQTSale::gridEditDone()
{
    // Locks the grid and returns to the goods box; the line's own amounts are already up to date
    // from DbgridEvents, and the sale's totals follow now.
    focusGoods();
    recalc();
}

// ---- errors while the window is open

void TfrmQTSale::showOfflineAfterLoss()
{
    // Either of the connected mode's captions (the opening one, or the mode key's).
    if (!Till().blnNetMode && lblConnectSever->text().startsWith(QStringLiteral("连网")))
        lblConnectSever->setText(QStringLiteral("断网销售"));
}

void TfrmQTSale::connectionError(const std::exception &error)
{
    // Recovery shows windows and talks to the server, so another error can arrive while it runs;
    // that one is dropped instead of starting a second recovery on top.
    if (m_handlingError)
        return;
    m_handlingError = true;
    // Takes this handler out for the time of the recovery and keeps it, to be put back at the end.
    const ErrorHandler self = setErrorHandler({});
    const QString nothingDone = NothingDoneOf(error);
    const bool lost = RecoverLostServer(reconnect, nothingDone);
    // Before the messages below, so the caption already tells the true mode while the cashier
    // reads them.
    showOfflineAfterLoss();
    // For a lost connection the message above (or the connection brought back) is all, but for a
    // write that kept nothing, which says so also when the till is connected again; any other
    // failure is the cashier's to know, in either mode.
    if (!lost)
        ShowErrorBox(ErrorMessageOf(error));
    else if (Till().blnNetMode && !nothingDone.isEmpty())
        ShowHintBox(nothingDone);
    setErrorHandler(self);
    m_handlingError = false;
}

} // namespace tavro::pos
