/*
 * Three dialogs list open lines, let the user tick some of them and hand the whole list to the
 * documents module, which makes plans, consolidates requirements or records an MRP run. They share
 * a base with the line dataset, its grid and the buttons that tick or clear all rows. Each dialog
 * loads the dataset when shown and posts a pending edit before passing it on. The ticks live in
 * the dataset's btSelect field, so reloading the lines discards them.
 */
#include "planning.h"

#include "productionui.h"
#include "requery.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/documentforms/loginsession.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavro::production {

using namespace tavro::core;

namespace {

// Shared by the two sales order dialogs. The first string of a column names a field of the line
// dataset, so a renamed field has to be changed here too.
const QVector<GridColumn> kSalesLineColumns = {
    ProductionColumn("btSelect", "选择", 40, false), ProductionColumn("OrderDate", "开单日期", 100), ProductionColumn("DeliveryDate", "送货日期", 100),
    ProductionColumn("OrderNo", "单据编号", 110),    ProductionColumn("GoodsCode", "商品编号", 90),  ProductionColumn("GoodsName", "商品名称", 130),
    ProductionColumn("Model", "规格", 70),           ProductionColumn("BaseUnit", "单位", 50),      ProductionColumn("Quantity", "订货量", 70),
};

} // namespace

// ============================================================== TfrmTickedLinesDialog

TfrmTickedLinesDialog::TfrmTickedLinesDialog(const FormCreateArgs &args, const QString &caption) : TfrmRootDialog(args)
{
    setWindowTitle(caption);
}

QPushButton *TfrmTickedLinesDialog::AddButton(QLayout *layout, const char *name, const QString &caption, const std::function<void()> &fn)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    layout->addWidget(b);
    // The callback is copied into the connection, so a temporary lambda may be passed. All buttons
    // made here run under RunGuarded, and the callbacks need no wrapper of their own.
    connect(b, &QPushButton::clicked, this, [fn] { RunGuarded(fn); });
    return b;
}

void TfrmTickedLinesDialog::AddLinesGrid(QVBoxLayout *layout, const QVector<GridColumn> &columns)
{
    // The grid starts as a child of the dialog, but Qt moves it to whichever widget owns the
    // layout; on a stacked page it therefore shows and hides with that page.
    dbgLines = new DataGrid(this);
    dbgLines->setObjectName(QStringLiteral("dbgLines"));
    // Bound by address: derived classes assign new results to dtsLines, and the grid stays
    // attached to the same object.
    dbgLines->setDataset(&dtsLines);
    dbgLines->setColumns(columns);
    layout->addWidget(dbgLines, 1);
    auto *row = new QHBoxLayout;
    btAll = AddButton(row, "btAll", QStringLiteral("全  选"), [this] { TickAll(true); });
    btNone = AddButton(row, "btNone", QStringLiteral("全 清"), [this] { TickAll(false); });
    row->addStretch();
    layout->addLayout(row);
}

void TfrmTickedLinesDialog::TickAll(bool on)
{
    // Rows are addressed by index, so the current row does not move while all of them are ticked
    // or cleared.
    for (int r = 0; r < dtsLines.rowCount(); ++r)
        dtsLines.setValue(r, QStringLiteral("btSelect"), on ? 1 : 0);
}

// ============================================================== TfrmAutoCreatePlan

TfrmAutoCreatePlan::TfrmAutoCreatePlan(const FormCreateArgs &args) : TfrmTickedLinesDialog(args, QStringLiteral("销售订单转主生产计划单"))
{
    setObjectName(QStringLiteral("frmAutoCreatePlan"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto date = [&](const char *name) {
        auto *d = new TDateInput(this);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        return d;
    };
    top->addWidget(new QLabel(QStringLiteral("送货日期"), this));
    top->addWidget(dtBegin = date("dtBegin"));
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(dtEnd = date("dtEnd"));
    top->addWidget(new QLabel(QStringLiteral("单据编号"), this));
    top->addWidget(edtOrderNo = new QLineEdit(this));
    edtOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    top->addWidget(new QLabel(QStringLiteral("商品编号"), this));
    top->addWidget(edtGoodsCode = new QLineEdit(this));
    edtGoodsCode->setObjectName(QStringLiteral("edtGoodsCode"));
    btQuery = AddButton(top, "btQuery", QStringLiteral("查询"), [this] { btQueryClick(); });
    layout->addLayout(top);
    // The shared list is copied before the two planning columns are added, so the consolidation
    // dialog does not get them.
    QVector<GridColumn> columns = kSalesLineColumns;
    columns << ProductionColumn("PQuantity", "计划生产数", 80, false) << ProductionColumn("FinishDate", "完工日期", 100, false);
    AddLinesGrid(layout, columns);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btCreate = AddButton(bottom, "btCreate", QStringLiteral("转成主生产计划单"), [this] { btCreateClick(); });
    AddButton(bottom, "btCancel", QStringLiteral("取 消"), [this] { close(); });
    layout->addLayout(bottom);
}

void TfrmAutoCreatePlan::FormShow()
{
    TfrmTickedLinesDialog::FormShow();
    // The range starts at the server's date, so a wrong clock on the workstation does not shift
    // it. The end is 360 days later, a little short of a year.
    const QDate today = documentforms::loginSession().serverTime().date();
    dtBegin->setDate(today);
    dtEnd->setDate(today.addDays(360));
    // This first load uses the dates alone; the order number and goods code take part only when
    // the query button is pressed.
    dtsLines = documents::OpenSalesOrderLines(sharedConnection(), dtBegin->date(), dtEnd->date());
}

void TfrmAutoCreatePlan::btQueryClick()
{
    // A cleared date gives no usable range, so the query is refused and the current lines stay.
    if (dtBegin->isNull() || dtEnd->isNull()) {
        ShowHintBox(QStringLiteral("请选择送货日期！"));
        return;
    }
    // The new result replaces the dataset, and with it go ticks, planned quantities and finish
    // dates not yet turned into plans.
    dtsLines = documents::OpenSalesOrderLines(sharedConnection(), dtBegin->date(), dtEnd->date(), edtOrderNo->text().trimmed(),
                                              edtGoodsCode->text().trimmed());
}

void TfrmAutoCreatePlan::btCreateClick()
{
    if (dtsLines.isEmpty())
        return;
    // A tick or quantity may still be in edit; posting it puts it among the values the plans are
    // made from.
    if (dtsLines.state() != Dataset::State::Browse)
        dtsLines.post();
    // All ticked lines or none: an error leaves every line as it was.
    documents::CreatePlansFromSalesLines(documentforms::loginSession(), dtsLines);
    ShowHintBox(QStringLiteral("转主计划单完毕！"));
    // Reloads with the current conditions, so the list shows what is open after the new plans. An
    // exception above skips both the message and this reload, leaving the user's entries for
    // another try.
    btQueryClick();
}

// ============================================================== TfrmSCSOmrpBala

TfrmSCSOmrpBala::TfrmSCSOmrpBala(const FormCreateArgs &args) : TfrmTickedLinesDialog(args, QStringLiteral("销售订单需求整合"))
{
    setObjectName(QStringLiteral("frmSCSOmrpBala"));
    auto *layout = new QVBoxLayout(this);
    // The pages form a wizard and are addressed by position: 0 chooses orders, 1 shows
    // suggestions, 2 confirms. The order of the addWidget calls on pgMain must match the indexes
    // used in the button callbacks.
    pgMain = new QStackedWidget(this);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    layout->addWidget(pgMain, 1);

    auto *page1 = new QWidget(pgMain);
    auto *l1 = new QVBoxLayout(page1);
    l1->addWidget(new QLabel(QStringLiteral("选择销售订单"), page1));
    // The base's grid and tick buttons go onto the first page, so the lines can be changed only by
    // stepping back to it.
    AddLinesGrid(l1, kSalesLineColumns);
    chkSafe = new QCheckBox(QStringLiteral("考虑安全库存"), page1);
    chkSafe->setObjectName(QStringLiteral("chkSafe"));
    l1->addWidget(chkSafe);
    auto *b1 = new QHBoxLayout;
    b1->addStretch();
    btNext1 = AddButton(b1, "btNext1", QStringLiteral("下一步"), [this] { btNext1Click(); });
    AddButton(b1, "btCancel1", QStringLiteral("取消"), [this] { close(); });
    l1->addLayout(b1);
    pgMain->addWidget(page1);

    auto *page2 = new QWidget(pgMain);
    auto *l2 = new QVBoxLayout(page2);
    l2->addWidget(new QLabel(QStringLiteral("新增生产建议"), page2));
    dbgSuggest = new DataGrid(page2);
    dbgSuggest->setObjectName(QStringLiteral("dbgSuggest"));
    dbgSuggest->setDataset(&dtsSuggest);
    // The suggestions are a computed result for viewing. Confirmation passes on the ticked order
    // lines, not these rows, so an edit here would have no effect.
    dbgSuggest->setReadOnly(true);
    dbgSuggest->setColumns({ProductionColumn("GoodsCode", "商品编号", 90), ProductionColumn("GoodsName", "商品名称", 130), ProductionColumn("Model", "规格", 70),
                            ProductionColumn("BaseUnit", "单位", 50), ProductionColumn("WorkDate", "需求日期", 100), ProductionColumn("Quantity", "数量", 70)});
    l2->addWidget(dbgSuggest, 1);
    auto *b2 = new QHBoxLayout;
    b2->addStretch();
    btRequery = AddButton(b2, "btRequery", QStringLiteral("整合查询"), [this] { btRequeryClick(); });
    // Stepping back changes only the page. Lines and ticks stay, and a changed choice reaches the
    // suggestions when the first page's next button runs the calculation again.
    btPrev2 = AddButton(b2, "btPrev2", QStringLiteral("上一步"), [this] { pgMain->setCurrentIndex(0); });
    btNext2 = AddButton(b2, "btNext2", QStringLiteral("下一步"), [this] { pgMain->setCurrentIndex(2); });
    AddButton(b2, "btCancel2", QStringLiteral("取消"), [this] { close(); });
    l2->addLayout(b2);
    pgMain->addWidget(page2);

    auto *page3 = new QWidget(pgMain);
    auto *l3 = new QVBoxLayout(page3);
    for (const char *t : {"销售订单整合确认：", "1、整合后自动生成主生产计划单，开始计划生产。", "2、整合后销售订单将标记已整合，并不可以再整合。",
                          "3、整合后的商品可以在“需求整和查询”中查询其推算库存情况与明细数据。"})
        l3->addWidget(new QLabel(QString::fromUtf8(t), page3));
    l3->addStretch();
    auto *b3 = new QHBoxLayout;
    b3->addStretch();
    btConfirm = AddButton(b3, "btConfirm", QStringLiteral("确  认"), [this] { btConfirmClick(); });
    btPrev3 = AddButton(b3, "btPrev3", QStringLiteral("上一步"), [this] { pgMain->setCurrentIndex(1); });
    AddButton(b3, "btCancel3", QStringLiteral("取消"), [this] { close(); });
    l3->addLayout(b3);
    pgMain->addWidget(page3);
}

void TfrmSCSOmrpBala::FormShow()
{
    TfrmTickedLinesDialog::FormShow();
    // A dialog shown again starts at the first page, whatever page it was left on.
    pgMain->setCurrentIndex(0);
    // There are no date boxes here, so a very wide range stands in for all orders: from 1899 to
    // 3650 days ahead, about ten years. Lines due later than that are not listed.
    dtsLines = documents::OpenSalesOrderLines(sharedConnection(), QDate(1899, 1, 1), QDate::currentDate().addDays(3650));
}

void TfrmSCSOmrpBala::btNext1Click()
{
    // The calculation reads the ticks from the dataset, so one still in edit has to be posted
    // first.
    if (dtsLines.state() != Dataset::State::Browse)
        dtsLines.post();
    try {
        // The result is assigned only if the run succeeds; after a failure the suggestions of an
        // earlier run are still in place.
        dtsSuggest = documents::RunRequirementConsolidation(documentforms::loginSession(), dtsLines, chkSafe->isChecked());
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("销售订单整合出错！原因：") + ErrorMessageOf(e), QStringLiteral("错误"), QMessageBox::Critical);
        // Errors are caught here, not left to RunGuarded, so that the message can name the failed
        // step. Returning keeps the first page up, and the second is reached only with fresh
        // suggestions.
        return;
    }
    pgMain->setCurrentIndex(1);
}

void TfrmSCSOmrpBala::btRequeryClick()
{
    // Without a suggestion there is no current row to take a goods code from.
    if (dtsSuggest.isEmpty())
        return;
    // The code of the current suggestion is read before the other window opens and is passed to it
    // as text.
    const QString code = dtsSuggest.text(QStringLiteral("GoodsCode"));
    formRegistry().runModal(QStringLiteral("TfrmQrySCRequery"), this, [&](QWidget *w) {
        // The callback prepares the query window with the goods code and asks it to query by
        // itself, so the user need not type the code again.
        if (auto *q = qobject_cast<TfrmQrySCRequery *>(w)) {
            q->intIsZhengHeFilter = 0;
            q->edtGoodsCode->setText(code);
            q->blnAutoQuery = true;
        }
    });
}

void TfrmSCSOmrpBala::btConfirmClick()
{
    try {
        // Works on the same dtsLines as the calculation, so what is confirmed is the ticked choice
        // behind the suggestions.
        documents::ConfirmRequirementConsolidation(documentforms::loginSession(), dtsLines);
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("整合失败！原因：") + ErrorMessageOf(e), QStringLiteral("错误"), QMessageBox::Critical);
        // On failure the dialog stays on the confirmation page with the ticks intact, so the user
        // can try again or step back.
        return;
    }
    ShowHintBox(QStringLiteral("整合成功！"));
    // Closing after success also keeps the same lines from being confirmed a second time from this
    // dialog.
    close();
}

// ============================================================== TfrmMRPCalculate

TfrmMRPCalculate::TfrmMRPCalculate(const FormCreateArgs &args) : TfrmTickedLinesDialog(args, QStringLiteral("MRP运算"))
{
    setObjectName(QStringLiteral("frmMRPCalculate"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("MRP运算单号："), this));
    edtOrderNo = new QLineEdit(this);
    edtOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    // The number is assigned by the program and only displayed, so the user cannot type one.
    edtOrderNo->setReadOnly(true);
    top->addWidget(edtOrderNo);
    chkSafe = new QCheckBox(QStringLiteral("考虑安全库存"), this);
    chkSafe->setObjectName(QStringLiteral("chkSafe"));
    top->addWidget(chkSafe);
    chkLose = new QCheckBox(QStringLiteral("考虑损耗率"), this);
    chkLose->setObjectName(QStringLiteral("chkLose"));
    top->addWidget(chkLose);
    top->addStretch();
    layout->addLayout(top);
    AddLinesGrid(layout, {ProductionColumn("btSelect", "选择", 40, false), ProductionColumn("PlanDate", "计划日期", 100), ProductionColumn("FinishDate", "需求日期", 100),
                          ProductionColumn("OrderNo", "单据编号", 110), ProductionColumn("GoodsCode", "商品编号", 90), ProductionColumn("GoodsName", "商品名称", 130),
                          ProductionColumn("Model", "规格", 70), ProductionColumn("BaseUnit", "单位", 50), ProductionColumn("Quantity", "数量", 70)});
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btRun = AddButton(bottom, "btRun", QStringLiteral("运  算"), [this] { btRunClick(); });
    AddButton(bottom, "btCancel", QStringLiteral("取  消"), [this] { close(); });
    layout->addLayout(bottom);
}

void TfrmMRPCalculate::FormShow()
{
    TfrmTickedLinesDialog::FormShow();
    dtsLines = documents::MrpPlannedLines(sharedConnection());
    // This number is provisional: it is shown before anything has been calculated, and the run may
    // return another.
    edtOrderNo->setText(documentforms::loginSession().newNumber(QStringLiteral("MrpCal"), false));
}

void TfrmMRPCalculate::btRunClick()
{
    if (dtsLines.state() != Dataset::State::Browse)
        dtsLines.post();
    // The two check boxes are read at the moment of the run, so a change made after opening the
    // dialog counts.
    documents::MrpOptions options;
    options.safetyStock = chkSafe->isChecked();
    options.lossRate = chkLose->isChecked();
    const QString no = documents::RecordMrpRun(documentforms::loginSession(), dtsLines, options);
    // The number returned by the run replaces the provisional one. An empty result leaves the
    // shown number as it is, and the dialog stays open in either case with the same lines and
    // ticks.
    if (!no.isEmpty())
        edtOrderNo->setText(no);
}

} // namespace tavro::production

#include "moc_planning.cpp"
