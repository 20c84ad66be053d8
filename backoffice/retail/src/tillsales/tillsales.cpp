// The till sales browser and the cashiers' shift log.

#include "tillsales.h"

#include "../retailforms.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/proandfunc.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro::retail {

using namespace tavro::core;
using formbuild::button;
using formbuild::named;

namespace {

// The checks, the deletes and the shift log all go through this one connection. DeleteSale relies
// on that: its transaction covers the statements in DeleteOrderData only because both use it.
Connection &saleConnection()
{
    return DMFM().PADOConnetion1;
}

} // namespace

// Builds a display of one sale from a table of fields, then replaces the inherited delete action
// with DeleteSale.
TfrmQTSaleOrder::TfrmQTSaleOrder(const FormCreateArgs &args) : TfrmRootOrder(args)
{
    setWindowTitle(QStringLiteral("前台零售单"));
    struct Field {
        const char *name = nullptr, *field = nullptr, *caption = nullptr;
        int row, column;
    };
    // Each entry holds object name, bound field, caption and grid position. Row 5, column 1 is
    // left free for the day close check box placed after the loop.
    const Field fields[] = {{"suidbShopName", "ShopName", "零售店", 1, 0},       {"suidbStoreName", "StoreName", "仓  库", 1, 1},
                            {"suidbCashierName", "CashierName", "收银员", 2, 0}, {"suidbEmployeeName", "EmployeeName", "导购员", 2, 1},
                            {"suidbAmount", "Amount", "总金额", 3, 0},           {"suidbRealAmount", "RealAmount", "应收金额", 3, 1},
                            {"suidbAdjustAmount", "AdjustAmount", "抹零金额", 4, 0}, {"suidbCardCode", "CardCode", "卡  号", 4, 1},
                            {"suidbMemo", "Memo", "备  注", 5, 0}};
    for (const Field &f : fields) {
        QLineEdit *e = HeaderEdit(f.name, QString::fromLatin1(f.field));
        e->setReadOnly(true);
        PlaceHeaderControl(QString::fromUtf8(f.caption), e, f.row, f.column);
    }
    suidbTotalFlag = named<QCheckBox>(pnlMain, "suidbTotalFlag", QStringLiteral("是否日结"));
    // A check box has no read-only mode as a line edit has, so it is disabled instead.
    suidbTotalFlag->setEnabled(false);
    binder->bind(suidbTotalFlag, QStringLiteral("TotalFlag"), 1, 0);
    PlaceHeaderControl(QString(), suidbTotalFlag, 5, 1);
    // The window only shows what the tills wrote; a sale is deleted by its own rules.
    disconnect(bDeleteOrder, &QAction::triggered, this, nullptr);
    // The disconnect above removes every link from this action to this window, so it must run
    // first: the other way round it would drop this connection too. Without it, a click could also
    // run the handler the base class attached.
    connect(bDeleteOrder, &QAction::triggered, this, [this] { RunGuarded([this] { DeleteSale(); }); });
}

// The query and table names are set after the base call, so nothing the base assigns to them can
// replace these values.
void TfrmQTSaleOrder::FormCreate()
{
    TfrmRootOrder::FormCreate();
    strMDataSQL = QStringLiteral("SQLQTSaleOrder");
    strDDataSQL = QStringLiteral("SQLQTSaleOrderDetail");
    strMTableName = QStringLiteral("QTSaleORder");
    strDTableName = QStringLiteral("QTSaleORderDetail");
    strMTableID = QStringLiteral("OrderNo");
    strDTableID = QStringLiteral("OrderNo");
    slstFieldNames = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount")};
}

// Hides the editing actions after the base has shown the form, so a visibility set there does not
// win. The null test lets an action that was not created be passed over; bDeleteOrder is left out
// of the list and stays as it is.
void TfrmQTSaleOrder::FormShow()
{
    TfrmRootOrder::FormShow();
    for (QAction *a : {bAdd, bEdit, bDeleteLine, bCancel, bSave, bRed, bCheck, bUnCheck, bCopy})
        if (a)
            a->setVisible(false);
}

void TfrmQTSaleOrder::bQueryExecute()
{
    // The picker is named by its registered class name, so this text must match the one in
    // RegisterTillSaleForms. An empty result means nothing was picked, and the sale on screen
    // stays.
    const QString number = PickDocument(QStringLiteral("TfrmSelectQTSaleORder"), QString());
    if (number.isEmpty())
        return;
    strMTableIDValue = number;
    OpenDocument(number);
}

// Opens no transaction of its own; DeleteSale wraps it in one. The detail lines go before the
// header, so at no point do lines exist whose sale is gone.
void TfrmQTSaleOrder::DeleteOrderData(const QString &number, int flag)
{
    TfrmRootOrder::DeleteOrderData(number, flag);
    saleConnection().exec(QStringLiteral("DELETE FROM QTSaleOrderDetail WHERE OrderNo=?"), Params{number});
    saleConnection().exec(QStringLiteral("DELETE FROM QTSaleOrder WHERE OrderNo=?"), Params{number});
}

// Checks the sale twice: once before asking, so the user is not asked about a sale that will be
// refused anyway, and once inside the transaction, because a till or the day close may have
// changed it while the question was open.
void TfrmQTSaleOrder::DeleteSale()
{
    const QString number = HeaderText(QStringLiteral("OrderNo"));
    if (number.isEmpty())
        return;
    // A closed sale is named by the close's documents; one whose stock the till already took out
    // has a stock movement that nothing but the sale explains.
    const auto refusal = [&](const QString &lock) {
        // Gives the reason against deleting, or an empty text when there is none. The lock
        // argument is appended to the query, so the same test serves with and without a row lock.
        // COALESCE makes a flag that was never set count as 0.
        const Dataset head = saleConnection().query(
            QStringLiteral("SELECT COALESCE(TotalFlag,0) AS TotalFlag, COALESCE(StockFlag,0) AS StockFlag FROM QTSaleOrder WHERE OrderNo=?") + lock,
            Params{number});
        // A sale that is no longer there raises no objection; the deletes then match no rows and
        // the reload below refreshes the window.
        if (head.isEmpty())
            return QString();
        if (head.toInt(QStringLiteral("TotalFlag")) == 1)
            return QStringLiteral("该单已日结，不允许删除！");
        if (head.toInt(QStringLiteral("StockFlag")) == 1)
            return QStringLiteral("该单已扣减库存，不允许删除！");
        return QString();
    };
    // Runs without a lock, since the question that follows may stay open for a long time and no
    // row should be held meanwhile.
    if (const QString why = refusal(QString()); !why.isEmpty()) {
        ShowErrorBox(why);
        return;
    }
    if (!AskBeforeLosing(QStringLiteral("删除该单后不能恢复，确认要删除该单吗？"), QStringLiteral("提示"), QMessageBox::Information))
        return;
    try {
        // Opened only after the user has agreed, so no transaction waits on a dialog.
        Transaction t(saleConnection());
        // Closed or posted by a till meanwhile.
        if (const QString why = refusal(saleConnection().driver().lockRowsClause()); !why.isEmpty())
            throw DbError(why, DbError::Kind::Refused);
        DeleteOrderData(number, 1);
        WriteModuleLog(Login().CurrentUserName, QStringLiteral("删除[") + strModuleCName + QStringLiteral("]完毕,单据编号为(") + number + QStringLiteral(")"));
        t.commit();
    } catch (const DbError &e) {
        // Leaving the try block has already destroyed the transaction, so the message box holds
        // nothing open and the failure entry is logged after the abandoned delete.
        ShowErrorBox(QStringLiteral("删除单据失败！，原因：") + e.text());
        WriteModuleLog(Login().CurrentUserName,
                       QStringLiteral("删除[") + strModuleCName + QStringLiteral("]失败！,单据编号为(") + number + QStringLiteral(")  原因:") + e.text());
    }
    // Runs after success and failure alike, so the window shows what the database now holds.
    ReloadOrder();
}

// ============================================================== TfrmSelectQTSaleORder

TfrmSelectQTSaleORder::TfrmSelectQTSaleORder(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    setObjectName(QStringLiteral("frmSelectQTSaleORder"));
    setWindowTitle(QStringLiteral("选择前台零售单"));
    // A till sale carries no approval stamp: the sales are listed whatever their state.
    HideStatusChoice();
}

// As in TfrmQTSaleOrder, the base call comes first and the names of this picker's queries are set
// after it.
void TfrmSelectQTSaleORder::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    strMDataSQL = QStringLiteral("SQLSelectQTSaleOrder");
    strDDataSQL = QStringLiteral("SQLSelectQTSaleOrderDetail");
}

// ============================================================== shift log

Dataset QueryShiftLog(Connection &conn, const ShiftLogFilter &f)
{
    // The left joins keep a shift whose shop or cashier record is missing, with empty names. A
    // name filter does drop such a shift, since a null name matches no LIKE. The condition 1=1
    // lets each filter start with AND.
    QString sql = QStringLiteral("SELECT a.*, b.ShopName, c.CashierCode, c.CashierName FROM QTOnOverOrder a LEFT JOIN QTShop b ON a.ShopNo=b.ShopNo "
                                 "LEFT JOIN QTCashier c ON a.CashierNo=c.CashierNo WHERE 1=1");
    Params p;
    // Compares whole days, so the time of a shift does not matter. With a range of 3 to 5 March, a
    // shift on 5 March at 22:00 gives -2 days to the start and 0 to the end, and is kept.
    const auto range = [&](const char *column, const QDate &from, const QDate &to) {
        if (!from.isValid() || !to.isValid())
            return;
        // One arg call fills both places marked %1. The column is one of the two literals passed
        // below, while the dates travel as parameters.
        sql += QStringLiteral(" AND DayDiff(%1, ?)<=0 AND DayDiff(%1, ?)>=0").arg(QLatin1String(column));
        // Parameters are matched by position, so they have to be added in the order in which their
        // question marks enter the text; the name filters below keep to the same rule.
        p << QDateTime(from, QTime(0, 0)) << QDateTime(to, QTime(0, 0));
    };
    range("a.OnTime", f.onFrom, f.onTo);
    range("a.OverTime", f.overFrom, f.overTo);
    // A filter of blanks only counts as none. Wildcards typed by the user are escaped, so 50%
    // finds names containing exactly that text; the doubled backslash reaches the database as a
    // single one.
    if (!f.shop.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND b.ShopName LIKE ? ESCAPE '\\'");
        p << QLatin1Char('%') + sql::escapeLike(f.shop.trimmed()) + QLatin1Char('%');
    }
    if (!f.cashier.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND c.CashierName LIKE ? ESCAPE '\\'");
        p << QLatin1Char('%') + sql::escapeLike(f.cashier.trimmed()) + QLatin1Char('%');
    }
    // The order number settles the order of shifts that began at the same moment.
    return conn.query(sql + QStringLiteral(" ORDER BY a.OnTime, a.OrderNo"), p);
}

TfrmQTOnOverLog::TfrmQTOnOverLog(const FormCreateArgs &args) : TfrmRootMDI(args)
{
    setWindowTitle(QStringLiteral("前台收银员交接班日志"));
    auto *layout = new QVBoxLayout(this);
    auto *filters = new QGridLayout;
    const auto date = [&](const char *name) { return named<TDateInput>(this, name); };
    edtOnFrom = date("edtOnFrom");
    edtOnTo = date("edtOnTo");
    edtOverFrom = date("edtOverFrom");
    edtOverTo = date("edtOverTo");
    edtShop = named<QLineEdit>(this, "edtShop");
    edtCashier = named<QLineEdit>(this, "edtCashier");
    btQuery = button(this, "btQuery", QStringLiteral("查 询"), this, &TfrmQTOnOverLog::btQueryClick);
    filters->addWidget(new QLabel(QStringLiteral("当班日期"), this), 0, 0);
    filters->addWidget(edtOnFrom, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("至"), this), 0, 2);
    filters->addWidget(edtOnTo, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("交班日期"), this), 1, 0);
    filters->addWidget(edtOverFrom, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("至"), this), 1, 2);
    filters->addWidget(edtOverTo, 1, 3);
    filters->addWidget(new QLabel(QStringLiteral("零售店"), this), 0, 4);
    filters->addWidget(edtShop, 0, 5);
    filters->addWidget(new QLabel(QStringLiteral("收银员"), this), 1, 4);
    filters->addWidget(edtCashier, 1, 5);
    // Spans both filter rows, so one button serves all the filters.
    filters->addWidget(btQuery, 0, 6, 2, 1);
    layout->addLayout(filters);
    dbgMain = named<DataGrid>(this, "dbgMain");
    // The grid is given the member's address while it is still empty; later queries assign into
    // dtsMain instead of creating another dataset.
    dbgMain->setDataset(&dtsMain);
    dbgMain->setReadOnly(true);
    layout->addWidget(dbgMain, 1);
}

void TfrmQTOnOverLog::IniForm()
{
    TfrmRootMDI::IniForm();
    RunGuarded([this] {
        // A default filter has invalid dates and empty names, so no condition is added and the
        // whole log is listed at first.
        dtsMain = QueryShiftLog(saleConnection(), {});
        struct Col {
            const char *field = nullptr, *title = nullptr;
            int width;
        };
        const Col cols[] = {{"OrderNo", "编号", 120},          {"ShopName", "零售店", 100},         {"CashierCode", "收银员代码", 80},
                            {"CashierName", "收银员名称", 90},  {"OnTime", "当班时间", 135},         {"OnBoxAmount", "当班钱箱金额", 90},
                            {"SaleAmount", "销售金额", 90},     {"GetAmount", "钱箱提款金额", 90},   {"OverTime", "交班时间", 135},
                            {"OverAmount", "交班时钱箱金额", 100}, {"CashAmount", "现金", 80},       {"CardAmount", "储值卡", 80},
                            {"BankCardAmount", "银行卡", 80},   {"Card1Amount", "现金券", 80},     {"WXAmount", "微信支付", 80}};
        QVector<GridColumn> columns;
        for (const Col &c : cols) {
            GridColumn g;
            g.fieldName = QString::fromLatin1(c.field);
            g.title = QString::fromUtf8(c.title);
            g.width = c.width;
            g.readOnly = true;
            columns << g;
        }
        dbgMain->setColumns(columns);
        // Order number and shop, the first two columns, stay in view while the rest scrolls
        // sideways.
        dbgMain->setFrozenColumns(2);
    });
}

// Turns the inputs into a filter and runs the query again. The dates are passed on as they are,
// because QueryShiftLog itself ignores a range with a missing end.
void TfrmQTOnOverLog::btQueryClick()
{
    RunGuarded([this] {
        ShiftLogFilter f;
        f.onFrom = edtOnFrom->date();
        f.onTo = edtOnTo->date();
        f.overFrom = edtOverFrom->date();
        f.overTo = edtOverTo->date();
        f.shop = edtShop->text();
        f.cashier = edtCashier->text();
        // Read before the new result replaces the old one, then applied to it, so the user's
        // sorting survives a query. Without one, the order by shift start remains.
        const QString sort = dbgMain->sortText();
        dtsMain = QueryShiftLog(saleConnection(), f);
        if (!sort.isEmpty())
            dtsMain.setSort(sort);
        // Handed over again after the assignment and the sort, so the grid takes up the new rows.
        dbgMain->setDataset(&dtsMain);
    });
}

void RegisterTillSaleForms(core::FormRegistry &registry)
{
    registry.registerForm(QStringLiteral("TfrmQTSaleOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmQTSaleOrder(args); });
    // This class takes only a parent widget, so just the owner is passed on from the creation
    // arguments.
    registry.registerForm(QStringLiteral("TfrmSelectQTSaleORder"),
                          [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectQTSaleORder(args.owner); });
    registry.registerForm(QStringLiteral("TfrmQTOnOverLog"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmQTOnOverLog(args); });
}

} // namespace tavro::retail

#include "moc_tillsales.cpp"
