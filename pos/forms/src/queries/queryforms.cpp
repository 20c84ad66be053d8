/*
 * Runs the till's lookup windows for sales, goods, cards, promotions and stock on one shared base.
 * When a window is shown, the base checks the cashier's right and then either queues its own
 * closing or calls firstOpen(); the query button calls query(). Each window builds its SQL and
 * parameters side by side, so the question marks and values must stay in the same order, and hands
 * both to open(), which fills dtsMain and points dbgMain at it. Derived constructors have to
 * create dbgMain, because open() and the export rely on it. The stock window reads the server
 * connection directly, while the others read through workConnection().
 */
#include "tavro/pos/queryforms.h"

#include "tavro/pos/devices.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/receipt.h"
#include "tavro/pos/tillprint.h"
#include "tavro/database/layouts.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QDate>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace tavro::pos {

using namespace tavro::formbuild;

namespace {

const QString kNoQueryRight = QStringLiteral("对不起，您没有权限使用该功能, 请与后台管理员联系！");

// The columns are taken by value because missing display formats are filled in on the copy; a
// format given by the caller is kept.
DataGrid *listGrid(QWidget *parent, const char *name, Dataset *data, QVector<GridColumn> columns)
{
    auto *g = named<DataGrid>(parent, name);
    g->setDataset(data);
    // Each figure reads at the places of its kind, as the back office's grids show it.
    for (GridColumn &c : columns)
        if (c.displayFormat.isEmpty())
            c.displayFormat = db::figureFormat(c.fieldName);
    g->setColumns(columns);
    g->setReadOnly(true);
    g->setRowSelect(true);
    g->setRowNumbersVisible(false);
    return g;
}

// Left joins keep a sale line on the list even if its goods, colour or size has no matching
// record. The GoodsNAme alias is the field name the detail grid asks for.
const QString kSaleLines = QStringLiteral(
    "SELECT a.*, b.GoodsCode, b.BarCode, b.ProduceArea, b.GoodsName AS GoodsNAme, b.Model, b.BaseUnit, b.MinSPrice, "
    "c.ColorCode, c.ColorName, d.SizeCode, d.SizeName FROM QTSaleOrderDetail a LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo "
    "LEFT JOIN JBColor c ON a.ColorNo=c.ColorNo LEFT JOIN JBSize d ON a.SizeNo=d.SizeNo WHERE a.OrderNo=? ORDER BY a.SerialNo");

// Ends inside the WHERE clause: callers append further conditions with AND, and the shop number
// must be the first parameter. Quantities are summed per order before the join, so a sale with
// lines of 2 and 3 pieces stays one row with Qty 5 instead of appearing twice.
const QString kSales = QStringLiteral(
    "SELECT a.*, b.CashierName, c.EmployeeName, d.Qty FROM QTSaleOrder a LEFT JOIN QTCashier b ON a.CashierNo=b.CashierNo "
    "LEFT JOIN JBEmployee c ON a.EmployeeNo=c.EmployeeNo "
    "LEFT JOIN (SELECT OrderNo, SUM(Quantity) AS Qty FROM QTSaleOrderDetail GROUP BY OrderNo) d ON a.OrderNo=d.OrderNo "
    "WHERE a.ShopNo=?");

} // namespace

// ---- base

TfrmQryBase::TfrmQryBase(const char *name, const QString &caption, int right, const QString &refusal, QWidget *parent)
    : TfrmRootDialog(parent), m_right(right), m_refusal(refusal)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    body = new QVBoxLayout(this);
    lblMode = named<QLabel>(this, "lblMode");
    body->addWidget(lblMode);
    filters = new QHBoxLayout;
    body->addLayout(filters);
    // The derived constructor runs after this one, so query() and dbgMain are reached inside the
    // lambdas, at the click, and not here. The buttons are not laid out yet either; showEvent()
    // does that.
    btnQuery = button(this, "btnQuery", QStringLiteral("查 询"), this, [this] { RunGuarded([this] { query(); }); });
    btnExport = button(this, "SpeedButton1", QStringLiteral("导出"), this, [this] { exportGrid(dbgMain); });
    resize(FitOnScreen(980, 560));
}

// Filters stand from left to right in the order of these calls, each caption before its box.
QLineEdit *TfrmQryBase::addFilter(const char *name, const QString &caption)
{
    filters->addWidget(new QLabel(caption, this));
    auto *edit = named<QLineEdit>(this, name);
    filters->addWidget(edit);
    padOnDoubleClick({edit});
    return edit;
}

QLineEdit *TfrmQryBase::addDateFilter(const char *name, const QString &caption)
{
    QLineEdit *edit = addFilter(name, caption);
    // The filter row shares what a small screen leaves; a date keeps its room, with the box's
    // frame and margins either side of its text.
    constexpr int kFrameAndMargins = 16;
    // The sample text has the width of a full date. If the font draws it 70 pixels wide, the box
    // keeps at least 86.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + kFrameAndMargins);
    return edit;
}

void TfrmQryBase::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    // Added now, when the derived constructors have placed their filters, so that the buttons
    // stand to the right of them.
    filters->addWidget(btnQuery);
    filters->addWidget(btnExport);
    filters->addStretch();
    // Read as every right of the till is: a lost server takes the till offline, where the right
    // is read again; an unanswered read is no refusal.
    const bool allowed = CashierMay(m_right, m_refusal);
    // Written after the right is read, because that read can itself take the till offline and
    // change the mode to be shown.
    lblMode->setText(QStringLiteral("当前模式：") + (Till().blnNetMode ? QStringLiteral("连网查看后台") : QStringLiteral("断网查看前台")));
    if (!allowed) {
        refused = true;
        // The close is queued so that it runs once this show event has finished, instead of
        // closing the window in the middle of being shown.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    RunGuarded([this] { firstOpen(); });
}

// If the query throws, dtsMain is not assigned and the earlier list remains. The grid is given the
// dataset again after each read so that it takes up the new rows.
void TfrmQryBase::open(Connection &conn, const QString &sql, const Params &params)
{
    dtsMain = conn.query(sql, params);
    dtsMain.first();
    dbgMain->setDataset(&dtsMain);
}

// Adds a condition and its value together, or neither when the box is blank, which keeps question
// marks and parameters in step. Typing A1 for b.GoodsCode adds one LIKE condition and the value
// %A1%, matching the text anywhere in the column. The column name goes into the SQL as it stands,
// so it must come from code, not from input.
void TfrmQryBase::like(QString &sql, Params &params, const QString &column, QLineEdit *box)
{
    const QString text = box->text().trimmed();
    if (text.isEmpty())
        return;
    sql += QStringLiteral(" AND ") + column + QStringLiteral(" LIKE ? ESCAPE '\\'");
    params << QStringLiteral("%") + sql::escapeLike(text) + QStringLiteral("%");
}

// The condition 1=1 lets every filter begin with AND and keeps the statement valid when all boxes
// are blank. The result has no ORDER BY, so callers can add conditions first and the order last.
QString TfrmQryBase::filtered(const QString &table, std::initializer_list<std::pair<const char *, QLineEdit *>> boxes, Params &params)
{
    QString sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=1");
    for (const auto &[column, box] : boxes)
        like(sql, params, QLatin1String(column), box);
    return sql;
}

void TfrmQryBase::exportGrid(DataGrid *grid)
{
    // An empty name means no file was chosen, and nothing is written.
    const QString file = AskXlsFileName(this);
    if (file.isEmpty())
        return;
    if (ExportGridToXls(*grid, file))
        ShowExportedFile(file);
}

// ---- sales

TfrmQrySaleDetail::TfrmQrySaleDetail(QWidget *parent)
    : TfrmQryBase("frmQrySaleDetail", QStringLiteral("前台销售明细表"), RightSaleQuery, kNoQueryRight, parent)
{
    dtBeginDate = addDateFilter("dtBeginDate", QStringLiteral("开始日期"));
    dtEndDate = addDateFilter("dtEndDate", QStringLiteral("结束日期"));
    edtOrderNo = addFilter("edtOrderNo", QStringLiteral("单号"));
    edtCashier = addFilter("edtCashier", QStringLiteral("收银员"));
    edtEmployee = addFilter("edtEmployee", QStringLiteral("导购员"));
    btnExport->setText(QStringLiteral("导出主表"));
    dbgMain = listGrid(this, "dbgMain", &dtsMain,
                       {{QStringLiteral("OrderNo"), QStringLiteral("单据编号"), 150},
                        {QStringLiteral("OrderDate"), QStringLiteral("单据日期"), 140},
                        {QStringLiteral("CashierName"), QStringLiteral("收银员"), 70},
                        {QStringLiteral("EmployeeName"), QStringLiteral("导购员"), 70},
                        {QStringLiteral("CardCode"), QStringLiteral("卡号"), 80},
                        {QStringLiteral("Qty"), QStringLiteral("数量"), 50},
                        {QStringLiteral("Amount"), QStringLiteral("金额"), 70},
                        {QStringLiteral("AdjustAmount"), QStringLiteral("抹零"), 50},
                        {QStringLiteral("Card1Amount"), QStringLiteral("现金卷"), 60},
                        {QStringLiteral("CashAmount"), QStringLiteral("现金"), 60},
                        {QStringLiteral("BankCardAmount"), QStringLiteral("银行卡"), 60},
                        {QStringLiteral("WXAmount"), QStringLiteral("微信付"), 60},
                        {QStringLiteral("CardAmount"), QStringLiteral("储值卡"), 60},
                        {QStringLiteral("RealAmount"), QStringLiteral("实收金额"), 70},
                        {QStringLiteral("Memo"), QStringLiteral("备注"), 80}});
    dbgMain->setFooterSums({QStringLiteral("OrderNo"), QStringLiteral("Qty"), QStringLiteral("Amount"), QStringLiteral("AdjustAmount"),
                            QStringLiteral("Card1Amount"), QStringLiteral("BankCardAmount"), QStringLiteral("WXAmount"),
                            QStringLiteral("CardAmount"), QStringLiteral("RealAmount")});
    body->addWidget(dbgMain, 3);
    dbgDetail = listGrid(this, "dbgDetail", &dtsDetail,
                         {{QStringLiteral("GoodsCode"), QStringLiteral("商品编号")},
                          {QStringLiteral("BarCode"), QStringLiteral("条形码"), 110, false},
                          {QStringLiteral("GoodsNAme"), QStringLiteral("商品名称"), 140},
                          {QStringLiteral("ColorName"), QStringLiteral("颜色"), 60},
                          {QStringLiteral("SizeName"), QStringLiteral("尺码"), 60},
                          {QStringLiteral("Model"), QStringLiteral("规格"), 60, false},
                          {QStringLiteral("BaseUnit"), QStringLiteral("单位"), 40},
                          {QStringLiteral("Quantity"), QStringLiteral("数量"), 50},
                          {QStringLiteral("OrigPrice"), QStringLiteral("参考价"), 60, false},
                          {QStringLiteral("Price"), QStringLiteral("价格"), 60},
                          {QStringLiteral("Discount"), QStringLiteral("折扣"), 50},
                          {QStringLiteral("Amount"), QStringLiteral("金额"), 70},
                          {QStringLiteral("Memo"), QStringLiteral("备注"), 80}});
    dbgDetail->setFooterSums({QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount")});
    body->addWidget(dbgDetail, 2);
    btnExportDetail = button(this, "SpeedButton2", QStringLiteral("导出明细"), this, [this] { exportGrid(dbgDetail); });
    btnPrint = button(this, "SpeedButton3", QStringLiteral("打 印"), this, &TfrmQrySaleDetail::reprint);
    body->addLayout(buttonRow({btnExportDetail, btnPrint, button(this, "btnClose", QStringLiteral("退 出"), this, [this] { close(); })}));
}

// Opens on two days of sales, yesterday and today, by filling the boxes and then running the same
// query as the button.
void TfrmQrySaleDetail::firstOpen()
{
    const QDate today = QDate::currentDate();
    dtBeginDate->setText(today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")));
    dtEndDate->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
    query();
}

void TfrmQrySaleDetail::query()
{
    const QDate begin = QDate::fromString(dtBeginDate->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    const QDate end = QDate::fromString(dtEndDate->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    // Text that is not a full date in this form, a blank box included, gives an invalid QDate. The
    // hint is shown and the list on screen stays.
    if (!begin.isValid() || !end.isValid()) {
        ShowHintBox(QStringLiteral("请选择开始日期和结束日期"));
        return;
    }
    // Both ends are included. The signs rely on DayDiff counting from its first argument to its
    // second: for a sale on the 3rd, a begin date of the 2nd gives -1 and an end date of the 4th
    // gives 1, so both conditions hold.
    QString sql = kSales + QStringLiteral(" AND DayDiff(a.OrderDate, ?)<=0 AND DayDiff(a.OrderDate, ?)>=0");
    // Shop, begin and end follow the question marks of kSales and the two date conditions. The
    // LIKE values come after them, in the order of the calls below.
    Params params{Till().strShopNo, QDateTime(begin, QTime(0, 0)), QDateTime(end, QTime(0, 0))};
    like(sql, params, QStringLiteral("a.OrderNo"), edtOrderNo);
    like(sql, params, QStringLiteral("b.CashierName"), edtCashier);
    like(sql, params, QStringLiteral("c.EmployeeName"), edtEmployee);
    sql += QStringLiteral(" ORDER BY a.OrderNo");
    // Loading the list can move the grid's current row; the flag makes showLines() ignore such
    // moves while the list is being exchanged.
    m_opening = true;
    open(workConnection(), sql, params);
    // Needed when the new list is empty: showLines() then returns early, and the lines of an
    // earlier sale would stay on screen.
    dtsDetail.clear();
    // Connected after open(), as the view may have another selection model by then. The unique
    // connection keeps repeated queries from reading the lines several times for one change of
    // row.
    connect(dbgMain->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmQrySaleDetail::showLines,
            Qt::UniqueConnection);
    m_opening = false;
    // A sale number is read whole, however long the shop's numbers are.
    QAbstractItemView *list = dbgMain->view();
    // The view is held as QAbstractItemView because QTableView makes its own sizeHintForColumn()
    // protected, while the base class leaves it public.
    const int number = dbgMain->columnIndex(QStringLiteral("OrderNo"));
    // The column only grows: from a width of 150, a hint of 190 widens it to 190, and a hint of
    // 120 changes nothing.
    dbgMain->setColumnWidth(number, qMax(dbgMain->columnWidth(number), list->sizeHintForColumn(number)));
    // The first sale's lines show at once, beside its marked row.
    showLines();
}

// Runs on each change of the current row, and also directly from query() and reprint(). It takes
// the sale number from the current row of dtsMain and replaces the lower grid's lines.
void TfrmQrySaleDetail::showLines()
{
    if (m_opening || dtsMain.isEmpty())
        return;
    const QString number = dtsMain.text(QStringLiteral("OrderNo"));
    if (number.isEmpty())
        return;
    RunGuarded([&] {
        dtsDetail = workConnection().query(kSaleLines, Params{number});
        dbgDetail->setDataset(&dtsDetail);
    });
}

void TfrmQrySaleDetail::reprint()
{
    if (dtsMain.isEmpty())
        return;
    // Rereads the lines first, so that the header fetched below and the lines printed with it
    // belong to the same sale.
    showLines();
    Dataset header;
    // Fetches the chosen sale alone, through the same joins as the list, since the printing calls
    // take a header dataset of their own and not the whole list.
    RunGuarded([&] { header = workConnection().query(kSales + QStringLiteral(" AND a.OrderNo=?"), Params{Till().strShopNo, dtsMain.text(QStringLiteral("OrderNo"))}); });
    // Through the receipt printer the checkout prints on: a port written with the text receipt,
    // else the template.
    if (HardwareSetting("PrintModel") == QLatin1String("0")) {
        RunGuarded([&] {
            // Row 0 may be read only if the header came back with a row, so the empty check has to
            // stand first. A sale without a card skips the holder lookup.
            if (!header.isEmpty() && !header.value(0, QStringLiteral("CardCode")).toString().isEmpty()) {
                // Several rows may carry the same card code; ordering by CardNo makes the choice
                // the same each time.
                const QVariant holder = workConnection().scalar(QStringLiteral("SELECT HolderNAme FROM QTCards WHERE CardsCode=? ORDER BY CardNo LIMIT 1"),
                                                                Params{header.value(0, QStringLiteral("CardCode"))});
                // The sales query does not ask for this field by name, so it is added when absent,
                // before the value is set. If no card matches, the name becomes an empty string.
                if (!header.hasField(QStringLiteral("HolderNAme")))
                    header.addField(QStringLiteral("HolderNAme"));
                header.setValue(0, QStringLiteral("HolderNAme"), holder.toString());
            }
            PrintTextReceiptOfSale(header, dtsDetail);
        });
        // Leaves here whatever the outcome of the text receipt, so the same sale is not sent to
        // the template as well.
        return;
    }
    PrintTillTemplate(QStringLiteral("QTSalePrint.frf"), header, dtsDetail);
}

void TfrmQrySaleDetail::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Alt+Y opens the designer on the template that reprint() uses. The modifiers are
    // compared exactly, so holding Shift as well does not count. The design data are the list and
    // lines now on screen.
    if (event->key() == Qt::Key_Y && event->modifiers() == (Qt::ControlModifier | Qt::AltModifier)) {
        DesignTillTemplate(QStringLiteral("QTSalePrint.frf"), dtsMain, dtsDetail, this);
        return;
    }
    TfrmQryBase::keyPressEvent(event);
}

// ---- goods

TfrmQryGoods::TfrmQryGoods(QWidget *parent)
    : TfrmQryBase("frmQryGoods", QStringLiteral("浏览商品资料"), RightBrowseGoods, kNoQueryRight, parent)
{
    edtCode = addFilter("edtCode", QStringLiteral("商品编号"));
    edtBarCode = addFilter("edtBarCode", QStringLiteral("商品条码"));
    edtName = addFilter("edtName", QStringLiteral("商品名称"));
    dbgMain = listGrid(this, "dbgMain", &dtsMain,
                       {{QStringLiteral("GoodsCode"), QStringLiteral("商品编号")},
                        {QStringLiteral("BarCode"), QStringLiteral("条形码"), 120},
                        {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 160},
                        {QStringLiteral("Model"), QStringLiteral("规格")},
                        {QStringLiteral("BaseUnit"), QStringLiteral("单位"), 50},
                        {QStringLiteral("ProduceArea"), QStringLiteral("产地")},
                        {QStringLiteral("ProduceName"), QStringLiteral("厂家")},
                        {QStringLiteral("MinSPrice"), QStringLiteral("最低售价")},
                        {QStringLiteral("SRefPrice"), QStringLiteral("参考价")},
                        {QStringLiteral("MemberPrice"), QStringLiteral("会员价")}});
    body->addWidget(dbgMain);
}

void TfrmQryGoods::query()
{
    // All columns: the till's local copy of the goods keeps fewer of them than the server.
    Params params;
    // The pairs tie each column to its box, and blank boxes drop out; with all three blank, the
    // whole goods table is listed.
    const QString sql = filtered(QStringLiteral("JBGoods"), {{"GoodsCode", edtCode}, {"BarCode", edtBarCode}, {"GoodsName", edtName}}, params);
    open(workConnection(), sql + QStringLiteral(" ORDER BY GoodsCode"), params);
}

// ---- cards

TfrmQryCards::TfrmQryCards(QWidget *parent)
    : TfrmQryBase("frmQryCards", QStringLiteral("浏览会员卡/储值卡资料"), RightBrowseCards, kNoQueryRight, parent)
{
    edtCode = addFilter("edtCode", QStringLiteral("卡号"));
    edtHolder = addFilter("edtHolder", QStringLiteral("持卡人"));
    edtPhone = addFilter("edtPhone", QStringLiteral("电话"));
    // Hidden explicitly, so the button stays hidden when the base later adds it to the filter row.
    btnExport->hide();
    btnAddCard = button(this, "SpeedButton2", QStringLiteral("新增会员"), this, &TfrmQryCards::addCard);
    // Placed during construction, which puts it left of the query button that the base adds when
    // the window is shown.
    filters->addWidget(btnAddCard);
    dbgMain = listGrid(this, "dbgMain", &dtsMain,
                       {{QStringLiteral("CardsCode"), QStringLiteral("卡号")},
                        {QStringLiteral("HolderNAme"), QStringLiteral("持卡人")},
                        {QStringLiteral("CardType"), QStringLiteral("卡类型")},
                        {QStringLiteral("SalesType"), QStringLiteral("优惠类型"), 100},
                        {QStringLiteral("Sex"), QStringLiteral("性别"), 40},
                        {QStringLiteral("BirhtDate"), QStringLiteral("生日")},
                        {QStringLiteral("Telephone"), QStringLiteral("电话")},
                        {QStringLiteral("Address"), QStringLiteral("地址"), 140},
                        {QStringLiteral("SendDate"), QStringLiteral("发卡日期")},
                        {QStringLiteral("SendOperator"), QStringLiteral("发卡人")},
                        {QStringLiteral("Amount"), QStringLiteral("卡内余额")},
                        {QStringLiteral("TotalSaleAmount"), QStringLiteral("消费金额")},
                        {QStringLiteral("PointTotal"), QStringLiteral("累计积分")}});
    body->addWidget(dbgMain);
}

// Replaces the base's opening step for this window. Cards without any type are left out too, since
// comparing null with <> is not true in SQL. Pressing the query button drops this restriction and
// lists stored-value cards as well.
void TfrmQryCards::firstOpen()
{
    // The first list shows member cards only.
    open(workConnection(), QStringLiteral("SELECT * FROM QTCards WHERE CardType<>? ORDER BY CardsCode"), Params{QStringLiteral("储值卡")});
}

void TfrmQryCards::addCard()
{
    // Checked before the window opens, so the cashier does not fill in a whole card that cannot be
    // issued offline.
    if (!Till().blnNetMode) {
        ShowHintBox(QStringLiteral("新增会员必须在连网下进行！"));
        return;
    }
    // The form lives on the stack and outlasts ShowModal(), which is why blnSave can still be read
    // after it has closed.
    TfrmQTAddCards form(this);
    ShowModal(&form);
    // Uses query() and not firstOpen(), so the filters in the boxes apply and a new stored-value
    // card can appear too.
    if (form.blnSave)
        RunGuarded([this] { query(); });
}

void TfrmQryCards::query()
{
    Params params;
    const QString sql = filtered(QStringLiteral("QTCards"), {{"CardsCode", edtCode}, {"HolderNAme", edtHolder}, {"Telephone", edtPhone}}, params);
    open(workConnection(), sql + QStringLiteral(" ORDER BY CardsCode"), params);
}

// ---- promotion goods

TfrmQrySPGoods::TfrmQrySPGoods(QWidget *parent)
    : TfrmQryBase("frmQrySPGoods", QStringLiteral("促销商品清单"), RightBrowseGoods,
                  QStringLiteral("对不起，您没有浏览商品的权限, 请与后台管理员联系！"), parent)
{
    edtCode = addFilter("edtCode", QStringLiteral("商品编号"));
    edtBarCode = addFilter("edtBarCode", QStringLiteral("商品条码"));
    edtName = addFilter("edtName", QStringLiteral("商品名称"));
    filters->addWidget(new QLabel(QStringLiteral("促销方式"), this));
    suiCmbSaleType = named<QComboBox>(this, "suiCmbSaleType");
    // The order of these entries carries meaning: showColumns() and query() work from the index,
    // and the stored SalesType is the index plus one. A new kind has to be fitted into both
    // methods.
    suiCmbSaleType->addItems({QStringLiteral("按促销时间"), QStringLiteral("按促销量"), QStringLiteral("按限时限量")});
    filters->addWidget(suiCmbSaleType);
    // Connected after the entries are added, because the first entry changes the index while
    // dbgMain does not exist yet. The constructor calls showColumns() itself at the end.
    connect(suiCmbSaleType, &QComboBox::currentIndexChanged, this, &TfrmQrySPGoods::showColumns);
    dbgMain = listGrid(this, "dbgMain", &dtsMain,
                       {{QStringLiteral("GoodsCode"), QStringLiteral("商品编号")},
                        {QStringLiteral("BarCode"), QStringLiteral("条形码"), 120},
                        {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 160},
                        {QStringLiteral("Model"), QStringLiteral("规格")},
                        {QStringLiteral("BaseUnit"), QStringLiteral("单位"), 50},
                        {QStringLiteral("SRefPrice"), QStringLiteral("参考价")},
                        {QStringLiteral("SalesPrice"), QStringLiteral("促销价")},
                        {QStringLiteral("SBeginDate"), QStringLiteral("促销开始时间"), 120},
                        {QStringLiteral("SEndDate"), QStringLiteral("促销售结束时间"), 120},
                        {QStringLiteral("SalesQty"), QStringLiteral("促销售量")},
                        {QStringLiteral("FinishSaleQty"), QStringLiteral("已促销量")}});
    body->addWidget(dbgMain);
    showColumns();
}

void TfrmQrySPGoods::showColumns()
{
    // Index 0 hides the quantity columns, index 1 hides the dates, and index 2 shows both pairs.
    const int kind = suiCmbSaleType->currentIndex();
    for (const char *f : {"SBeginDate", "SEndDate"})
        dbgMain->setColumnVisible(dbgMain->columnIndex(QString::fromLatin1(f)), kind != 1);
    for (const char *f : {"SalesQty", "FinishSaleQty"})
        dbgMain->setColumnVisible(dbgMain->columnIndex(QString::fromLatin1(f)), kind != 0);
}

void TfrmQrySPGoods::query()
{
    // The goods whose promotion fields are set, whatever today's date.
    static const QString dates = QStringLiteral(" AND SBeginDate IS NOT NULL AND SEndDate IS NOT NULL");
    // A null quantity counts as 0, so goods without a promotion quantity drop out either way.
    static const QString quantity = QStringLiteral(" AND COALESCE(SalesQty,0)<>0");
    Params params;
    QString sql = filtered(QStringLiteral("JBGoods"), {{"GoodsCode", edtCode}, {"BarCode", edtBarCode}, {"GoodsName", edtName}}, params);
    const int kind = suiCmbSaleType->currentIndex();
    // Index 2 asks for quantity and dates together, with SalesType 3. The condition follows the
    // filters in the text, so its value is added after theirs.
    sql += QStringLiteral(" AND SalesType=?") + (kind == 0 ? dates : kind == 1 ? quantity : quantity + dates);
    params << kind + 1;
    open(workConnection(), sql + QStringLiteral(" ORDER BY GoodsCode"), params);
}

// ---- stock

TfrmQryCKCurrStore::TfrmQryCKCurrStore(QWidget *parent)
    : TfrmQryBase("frmQryCKCurrStore", QStringLiteral("库存明细"), RightStock,
                  QStringLiteral("对不起，您没有权限查看零售数据, 请与后台管理员联系！"), parent)
{
    edtCode = addFilter("edtCode", QStringLiteral("商品编号"));
    edtName = addFilter("edtName", QStringLiteral("商品名称"));
    btnQuery->setText(QStringLiteral("查询"));
    dbgMain = listGrid(this, "dbgReport", &dtsMain,
                       {{QStringLiteral("GoodsCode"), QStringLiteral("商品编号")},
                        {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 160},
                        {QStringLiteral("baseUnit"), QStringLiteral("基本单位"), 60},
                        {QStringLiteral("Model"), QStringLiteral("规格"), 60, false},
                        {QStringLiteral("ColorName"), QStringLiteral("颜色名称")},
                        {QStringLiteral("SizeName"), QStringLiteral("尺码名称")},
                        {QStringLiteral("Quantity"), QStringLiteral("数量")},
                        {QStringLiteral("PosQty"), QStringLiteral("未日结数量")}});
    dbgMain->setFooterSums({QStringLiteral("GoodsCode"), QStringLiteral("Quantity")});
    body->addWidget(dbgMain);
}

void TfrmQryCKCurrStore::query()
{
    // Replaces the mode text the base wrote, naming the store whose stock is listed.
    lblMode->setText(QStringLiteral("本地仓库：") + Till().strStoreName);
    // Kept apart from the statement because grouping and ordering follow the WHERE clause; the
    // conditions are put in at the %1 mark. They use b, the goods table of the outer query.
    QString where;
    // The store number is needed twice, once for the stock rows and once for the sales. Both marks
    // stand in the inner query, ahead of the filters, so these values must come first.
    Params params{Till().strStoreNo, Till().strStoreNo};
    like(where, params, QStringLiteral("b.GoodsCode"), edtCode);
    like(where, params, QStringLiteral("b.GoodsName"), edtName);
    // Joins two sources under the same columns: stock rows carry 0 as PosQty, and lines of sales
    // whose TotalFlag is 0 or null carry 0 as Quantity. The outer sums then merge them per goods,
    // colour and size. With 10 in stock and 3 in such sales, one row shows Quantity 10 and PosQty
    // 3; the 3 is not taken off the 10. Goods with sales but no stock row still appear, with
    // Quantity 0. Inside the inner query, a and b mean the sale tables, not the outer ones.
    const QString sql = QStringLiteral(
        "SELECT b.GoodsCode, b.GoodsName, b.BaseUnit, b.Model, e.ColorName, f.SizeName, "
        "SUM(COALESCE(a.Quantity,0)) AS Quantity, SUM(COALESCE(a.PosQty,0)) AS PosQty FROM ("
        "SELECT GoodsNo, ColorNo, SizeNo, Quantity, 0 AS PosQty FROM CKCurrStoreCS WHERE Quantity<>0 AND StoreNo=? "
        "UNION ALL SELECT a.GoodsNo, a.ColorNo, a.SizeNo, 0, SUM(COALESCE(a.Quantity,0)) FROM QTSaleOrderDetail a "
        "LEFT JOIN QTSaleOrder b ON a.OrderNo=b.OrderNo WHERE COALESCE(b.TotalFlag,0)=0 AND b.StoreNo=? "
        "GROUP BY a.GoodsNo, a.ColorNo, a.SizeNo) a "
        "LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo LEFT JOIN JBColor e ON a.ColorNo=e.ColorNo LEFT JOIN JBSize f ON a.SizeNo=f.SizeNo "
        "WHERE 1=1%1 GROUP BY b.GoodsCode, b.GoodsName, b.BaseUnit, b.Model, e.ColorName, f.SizeName ORDER BY b.GoodsCode");
    // The LIKE wildcards travel in the parameters, so %1 is the only percent mark that arg() meets
    // in the statement.
    open(DMFM().conServer, sql.arg(where), params);
}

} // namespace tavro::pos

#include "tavro/pos/moc_queryforms.cpp"
