/*
 * Runs the retail day close from a window or without one, and checks the open till sales
 * beforehand. Both ways into the close meet in one helper, which fills the options from the login
 * state, calls RunRetailDayClose on the shared connection and reports the outcome. The check is a
 * separate button: it looks for sale lines whose master data is gone and, where negative stock is
 * not allowed, for sales larger than the stock. Lines that would go below zero open in a second
 * form, which holds its own copy of the rows and can export them. The check reports but does not
 * block the close.
 */
#include "dayclose.h"

#include "../retailforms.h"
#include "tavro/retail/retailclose.h"

#include "tavro/core/billno.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/useaccount.h"
#include "tavro/database/quantity.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace tavro::retail {

using core::Login;
using formbuild::button;
using formbuild::named;

namespace {

// The close and the check both use this connection, the one the rest of the program shares.
Connection &shared()
{
    return core::DMFM().PADOConnetion1;
}

// Open till sale lines naming a row that no longer exists (the view leaves its code empty).
struct OrphanCheck {
    // column is the number stored on the sale line and code the field the view looks up through
    // it; message is shown when the first is set and the second is empty.
    const char *column = nullptr, *code = nullptr, *message = nullptr;
    // Where the bar stands once this check is done.
    int progress;
};
// The checks run in this order, so the progress values must rise from row to row.
constexpr OrphanCheck kOrphanChecks[] = {
    {"StoreNo", "StoreCode", "系统在检查仓库资料时发生错误！某些仓库可能后台已删除！", 20},
    {"ShopNo", "ShopCode", "系统在检查零售店资料时发生错误！某些零售店可能后台已删除！", 30},
    {"EmployeeNo", "EmployeeCode", "系统在检查导购员资料时发生错误！某些导购员可能后台已删除！", 40},
    {"GoodsNo", "GoodsCode", "系统在检查商品资料时发生错误！某些商品可能后台已删除！", 70},
};

// The close on the shared connection; bar shows progress (none when silent). In silent mode
// only a failure is told.
void CloseTillSales(QProgressBar *bar)
{
    // Silence is decided by the login state and not by the missing bar: a call without a bar still
    // shows its result when SilentRunMode is not 1.
    const bool silent = Login().SilentRunMode == 1;
    DayCloseOptions o;
    // Numbering, checker name and the negative stock setting are read at the moment of the close,
    // so the close itself does not depend on the login state.
    o.numbering = core::LoginBillNumbering();
    o.checkMan = Login().CurrentUserName;
    o.allowNegative = Login().AccMinusStorage;
    if (silent)
        bar = nullptr;
    if (bar) {
        // Without a bar the callback stays empty, which the close accepts.
        o.progress = [bar](int v) {
            bar->setValue(v);
            // Repaints the bar during the long call but holds back user input, so the close cannot
            // be started again from within itself.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        bar->setValue(0);
        bar->show();
    }
    try {
        // The close commits by itself; an exception from it lands in the handler below.
        const DayCloseResult r = RunRetailDayClose(shared(), o);
        if (bar)
            bar->hide();
        if (silent)
            return;
        // Having nothing to close is a normal result and gets a hint, not an error.
        ShowHintBox(r.nothingOpen ? QStringLiteral("没有汇总的零售数据！") : QStringLiteral("零售日结完成！"));
    } catch (const std::exception &e) {
        if (bar)
            bar->hide();
        // DbError is tried first, since a refusal for lack of stock arrives as one, then
        // UserError, and last the plain what() text.
        const auto *db = dynamic_cast<const DbError *>(&e);
        const auto *user = dynamic_cast<const UserError *>(&e);
        ShowErrorBox(QStringLiteral("零售日结失败！失败原因:") + (db ? db->text() : user ? user->text() : QString::fromLocal8Bit(e.what())));
    }
}

} // namespace

// The bar is created last and hidden; the close and the check both show it while they work and
// hide it afterwards.
TfrmQTDaySale_Total::TfrmQTDaySale_Total(const core::FormCreateArgs &args) : TfrmRootDialog(args)
{
    setObjectName(QStringLiteral("frmQTDaySale_Total"));
    setWindowTitle(QStringLiteral("零售日结"));
    auto *layout = new QVBoxLayout(this);
    suiButton1 = button(this, "suiButton1", QStringLiteral("零售数据日结"), this, &TfrmQTDaySale_Total::suiButton1Click);
    suiButton2 = button(this, "suiButton2", QStringLiteral("零售数据检查"), this, &TfrmQTDaySale_Total::suiButton2Click);
    layout->addLayout(formbuild::buttonRow({suiButton1, suiButton2}));
    auto *notes = new QLabel(QStringLiteral("说明：\n1、零售日结将汇总前台零售数据，并减少零售店仓库的库存；\n"
                                            "2、日结可以一天多次，也可以多天一次，建议每天日结一次；\n3、日结前请先进行零售数据检查。"),
                             this);
    layout->addWidget(notes);
    suiProgressBar1 = named<QProgressBar>(this, "suiProgressBar1");
    suiProgressBar1->setRange(0, 100);
    suiProgressBar1->hide();
    layout->addWidget(suiProgressBar1);
}

void TfrmQTDaySale_Total::suiButton1Click()
{
    CloseTillSales(suiProgressBar1);
}

// Has no window and therefore no bar to pass.
void RunSilentRetailDayClose()
{
    CloseTillSales(nullptr);
}

// Reads without writing: first whether there is anything to check, then missing master data, then
// stock. A finding does not end the check, so one run reports the different kinds of problem
// together.
void TfrmQTDaySale_Total::suiButton2Click()
{
    RunGuarded([this] {
        Connection &conn = shared();
        suiProgressBar1->setValue(0);
        suiProgressBar1->show();
        // One row is enough to know that there is something to check.
        if (conn.query(QStringLiteral("SELECT OrderNo FROM V_QTSaleDetail LIMIT 1")).isEmpty()) {
            ShowHintBox(QStringLiteral("没有汇总的零售数据!"));
            suiProgressBar1->hide();
            return;
        }
        for (const OrphanCheck &c : kOrphanChecks) {
            // Column names cannot be bound as parameters, so they are put into the text from the
            // table above. A line with StoreNo set but an empty StoreCode, for example, points to
            // a store that is gone. LIMIT 1 is enough, because the message names no particular
            // line.
            const QString sql = QStringLiteral("SELECT OrderNo FROM V_QTSaleDetail WHERE %1 IS NOT NULL AND COALESCE(%2,'')='' LIMIT 1")
                                    .arg(QLatin1String(c.column), QLatin1String(c.code));
            if (!conn.query(sql).isEmpty())
                ShowHintBox(QString::fromUtf8(c.message));
            suiProgressBar1->setValue(c.progress);
        }
        // Sales whose stock the till took out itself are in the stock already: only the open
        // sales still to be taken out are compared with it.
        if (!Login().AccMinusStorage) {
            // Sums the open sales per store, goods, colour and size and sets them against the
            // stock. With 3 in stock and 5 sold, TQty is -2 and the row is listed. The left join
            // keeps combinations without a stock row, which count as 0, and the last condition
            // drops those whose returns equal or exceed their sales.
            const Dataset rows = conn.query(QStringLiteral(
                "SELECT StoreCode, StoreName, GoodsCode, GoodsName, ColorName, SizeName, a.Quantity AS XSQty, c.Quantity AS CKQty, "
                "COALESCE(c.Quantity,0)-COALESCE(a.Quantity,0) AS TQty FROM (SELECT StoreNo, GoodsNo, ColorNo, SizeNo, SUM(aa.Quantity) AS Quantity "
                "FROM QTSaleOrderDetail aa LEFT JOIN QTSaleOrder bb ON aa.OrderNo=bb.OrderNo WHERE COALESCE(bb.TotalFlag,0)=0 AND COALESCE(bb.StockFlag,0)=0 "
                "GROUP BY StoreNo, GoodsNo, ColorNo, SizeNo) a "
                "LEFT JOIN CKCurrStoreCS c ON a.StoreNo=c.StoreNo AND a.GoodsNo=c.GoodsNo AND a.ColorNo=c.ColorNo AND a.SizeNo=c.SizeNo "
                "LEFT JOIN JBGoods d ON a.GoodsNo=d.GoodsNo LEFT JOIN JBColor e ON a.ColorNo=e.ColorNo LEFT JOIN JBSize f ON a.SizeNo=f.SizeNo "
                "LEFT JOIN JBStore j ON a.StoreNo=j.StoreNo WHERE %1 AND COALESCE(a.Quantity,0)>0 "
                "ORDER BY StoreCode, GoodsCode, ColorName, SizeName").arg(db::belowZeroQuantitySql(QStringLiteral("COALESCE(c.Quantity,0)-COALESCE(a.Quantity,0)"))));
            if (!rows.isEmpty()) {
                ShowHintBox(QStringLiteral("系统在检查库存时发生错误！某些商品可能产生负库存！"));
                auto check = std::make_unique<TfrmQTSaleCheck>(this, rows);
                // The unique_ptr owns the form; if closing deleted it as well, it would be
                // destroyed twice.
                check->setAttribute(Qt::WA_DeleteOnClose, false);
                core::ShowModalForm(check.get());
            }
        }
        suiProgressBar1->setValue(100);
        ShowHintBox(QStringLiteral("数据检查完毕！"));
        suiProgressBar1->hide();
    });
}

// The rows are copied into dtsCheck, so the form does not depend on the caller's dataset.
TfrmQTSaleCheck::TfrmQTSaleCheck(QWidget *owner, const Dataset &rows) : TfrmRootDialog(core::FormCreateArgs{owner}), dtsCheck(rows)
{
    setObjectName(QStringLiteral("frmQTSaleCheck"));
    setWindowTitle(QStringLiteral("零售数据检查"));
    auto *layout = new QVBoxLayout(this);
    dbgMain = named<DataGrid>(this, "dbgMain");
    // The grid is given the address of the member, not of the parameter, which may be gone once
    // the constructor returns.
    dbgMain->setDataset(&dtsCheck);
    // The field names must match the column names and aliases of the stock query in
    // suiButton2Click.
    dbgMain->setColumns({{QStringLiteral("StoreCode"), QStringLiteral("仓库编号"), 80, false, true},
                         {QStringLiteral("StoreName"), QStringLiteral("仓库名称"), 100, true, true},
                         {QStringLiteral("GoodsCode"), QStringLiteral("商品编号"), 90, true, true},
                         {QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 120, true, true},
                         {QStringLiteral("ColorName"), QStringLiteral("颜色"), 60, true, true},
                         {QStringLiteral("SizeName"), QStringLiteral("尺码"), 60, true, true},
                         {QStringLiteral("XSQty"), QStringLiteral("零售数量"), 70, true, true},
                         {QStringLiteral("CKQty"), QStringLiteral("库存数量"), 70, true, true},
                         {QStringLiteral("TQty"), QStringLiteral("合计数量"), 70, true, true}});
    dbgMain->setReadOnly(true);
    layout->addWidget(dbgMain);
    btExport = button(this, "btExport", QStringLiteral("导 出"), this, &TfrmQTSaleCheck::btExportClick);
    btQuit = button(this, "btQuit", QStringLiteral("退 出"), this, &TfrmQTSaleCheck::close);
    layout->addLayout(formbuild::buttonRow({btExport, btQuit}));
    resize(760, 420);
}

// Exports the grid as it is set up on this form; cancelling the file dialog leaves without a
// message.
void TfrmQTSaleCheck::btExportClick()
{
    const QString file = AskSaveFileName(this, QStringLiteral("导出数据"), QStringLiteral("Excel Files(*.xls)"));
    if (file.isEmpty())
        return;
    if (ExportGridToXls(*dbgMain, file))
        ShowExportedFile(file.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) ? file : file + QStringLiteral(".xls"));
}

// Besides the window, this hooks the close into the account services, so it must have run before
// the account wizard starts a new period.
void RegisterDayCloseForms(core::FormRegistry &registry)
{
    registry.registerForm(QStringLiteral("TfrmQTDaySale_Total"),
                          [](const core::FormCreateArgs &args) -> QWidget * { return new TfrmQTDaySale_Total(args); });
    // The account wizard's new period closes the till sales without a window.
    core::useAccountServices().RetailDayClose = RunSilentRetailDayClose;
}

} // namespace tavro::retail

#include "moc_dayclose.cpp"
