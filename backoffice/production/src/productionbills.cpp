/*
 * Builds the entry windows for production documents: the master plan, the processing order,
 * material take and return, and production stock-in. A shared base lays out bound header rows, and
 * each window's constructor places them and adds its commands. Header values live in dtsMain and
 * lines in dtsDetail; choosing goods or a source order writes both with field handlers suspended,
 * so half-filled rows trigger no recalculation. In the processing order, a later change of
 * Quantity goes through a handler that rescales the materials, which relies on dblMasterOldQty
 * matching the quantity the lines currently stand for.
 */
#include "productionbills.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/rights.h"
#include "tavro/database/quantity.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/platform/sqltext.h"
#include "tavro/services/goodsline.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>

namespace tavro::production {

using namespace tavro::core;
using namespace tavro::documentforms;

// ============================================================== TfrmProductionBill

TfrmProductionBill::TfrmProductionBill(const FormCreateArgs &args, const documents::DocumentKind &kind, const QString &title)
    : TfrmRootOrderBill(args)
    , m_productionKind(kind)
{
    setWindowTitle(title);
}

void TfrmProductionBill::FormCreate()
{
    TfrmRootOrderBill::FormCreate();
    // m_productionKind is a reference, so the kind object given to the constructor must outlive
    // the window.
    UseKind(m_productionKind);
}

// Uses two grid rows: department and person share row, and the memo takes row + 1 across three
// columns. A caller must leave both free; the processing order passes 4, so its memo lands on row
// 5.
void TfrmProductionBill::PlaceWorkshopRows(int row, const QString &personLabel)
{
    suidbDepartment = LookupEdit("suidbDepartment", QStringLiteral("DepartmentName"), 5);
    btSelectDepartment = ChooserButton("btSelectDepartment", 5);
    PlaceHeaderControls(QStringLiteral("部门车间"), row, 0, {suidbDepartment, btSelectDepartment});
    suidbCounterMan = LookupEdit("suidbCounterMan", QStringLiteral("EmployeeName"), 60);
    btSelectEmployee = ChooserButton("btSelectEmployee", 60);
    PlaceHeaderControls(personLabel, row, 1, {suidbCounterMan, btSelectEmployee});
    PlaceMemo(row + 1, 3);
}

// The memo starts in column 0, and span decides what else fits on its row. The plan passes 2 to
// keep column 2 for its stop check box.
void TfrmProductionBill::PlaceMemo(int row, int span)
{
    suidbMemo = new QPlainTextEdit(pnlMain);
    suidbMemo->setObjectName(QStringLiteral("suidbMemo"));
    suidbMemo->setMaximumHeight(44);
    binder->bind(suidbMemo, QStringLiteral("Memo"));
    PlaceHeaderControls(QStringLiteral("备注"), row, 0, {suidbMemo}, span);
}

QAction *TfrmProductionBill::AddCommand(const char *name, const QString &caption, const std::function<void()> &slot)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    // The lambda keeps its own copy of slot, because the caller's function object may be a
    // temporary that is gone by the time the command is triggered.
    connect(a, &QAction::triggered, this, [slot] { RunGuarded(slot); });
    // One action serves both toolbar and menu, so enabling, disabling or renaming it changes both
    // places at once.
    suitbHead->addAction(a);
    suiHeadMenu->addAction(a);
    return a;
}

QLineEdit *TfrmProductionBill::ShownEdit(const char *name, const QString &field)
{
    QLineEdit *e = HeaderEdit(name, field);
    // The property stays on the widget as a lasting mark, while setReadOnly sets only the present
    // state.
    e->setProperty("tavroAlwaysReadOnly", true);
    e->setReadOnly(true);
    return e;
}

TDateInput *TfrmProductionBill::DateEdit(const char *name, const QString &field)
{
    auto *d = new TDateInput(pnlMain);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    binder->bindDateTime(d, nullptr, field);
    return d;
}

// Fills all three columns of row but only column 0 of row + 1. Both callers put their own fields
// beside the quantity, in columns 1 and 2 of that second row.
void TfrmProductionBill::PlaceGoodsRows(int row, const QString &quantityLabel, const std::function<void()> &choose)
{
    suidbGoodsName = LookupEdit("suidbGoodsName", QStringLiteral("GoodsName"), 0);
    suitbGoodsName = new QPushButton(QStringLiteral("......."), pnlMain);
    suitbGoodsName->setObjectName(QStringLiteral("suitbGoodsName"));
    suitbGoodsName->setMaximumWidth(40);
    PlaceHeaderControls(QStringLiteral("商品名称"), row, 0, {suidbGoodsName, suitbGoodsName});
    suidbModel = ShownEdit("suidbModel", QStringLiteral("Model"));
    PlaceHeaderControls(QStringLiteral("规格"), row, 1, {suidbModel});
    suidbUnit = ShownEdit("suidbUnit", QStringLiteral("BaseUnit"));
    PlaceHeaderControls(QStringLiteral("单位"), row, 2, {suidbUnit});
    // The quantity counts once it is typed: the processing order's materials follow it, and
    // figures passed on the way ("0" before "0.5") would scale them to nothing.
    suidbQuantity = LookupEdit("suidbQuantity", QStringLiteral("Quantity"), 0);
    PlaceHeaderControls(quantityLabel, row + 1, 0, {suidbQuantity});
    // The editing state is tested at each click or Enter, not when the window is built, so the
    // same connections serve a document as it moves in and out of editing. Outside editing, or
    // with the name read-only, nothing happens. choose is captured by value because the parameter
    // ends with this method.
    auto run = [this, choose] {
        if (Editing() && !suidbGoodsName->isReadOnly())
            RunGuarded(choose);
    };
    connect(suitbGoodsName, &QPushButton::clicked, this, run);
    connect(suidbGoodsName, &QLineEdit::returnPressed, this, run);
}

// Looks the typed name up and overwrites the header's goods fields with the result. With no match
// the goods number and cost become null and the texts empty, yet Quantity is still set to 1; the
// caller learns of it from the return value.
bool TfrmProductionBill::ChooseProducedGoods(const QString &typed)
{
    // Only goods made by a bill of materials can be planned or produced.
    Dataset goods;
    masterdata::LookupOrSelectGoods(QStringLiteral("GoodsName"), typed, QStringLiteral("COALESCE(a.CombineFlag,0)=1"), goods);
    // Handlers stay off while the fields are written. Otherwise setting Quantity to 1 would make
    // the processing order rescale lines that still belong to the previous goods.
    dtsMain.suspendHandlers();
    const bool found = !goods.isEmpty();
    dtsMain.setValue(QStringLiteral("GoodsNo"), found ? goods.value(QStringLiteral("GoodsNo")) : QVariant());
    // These texts are copied only if the header has the field; GoodsNo, CKPrice and Quantity are
    // written without such a check.
    for (const char *f : {"GoodsCode", "GoodsName", "BaseUnit", "Model"})
        if (dtsMain.hasField(QLatin1String(f)))
            dtsMain.setValue(QLatin1String(f), found ? goods.value(QLatin1String(f)) : QVariant(QString()));
    dtsMain.setValue(QStringLiteral("CKPrice"), found ? goods.value(QStringLiteral("CostPrice")) : QVariant());
    dtsMain.setValue(QStringLiteral("Quantity"), 1.0);
    dtsMain.resumeHandlers();
    return found;
}

// ============================================================== TfrmSCMPlan

TfrmSCMPlan::TfrmSCMPlan(const FormCreateArgs &args) : TfrmProductionBill(args, documents::masterPlanKind(), QStringLiteral("主生产计划单"))
{
    PlaceGoodsRows(1, QStringLiteral("计划数量"), [this] { ChoosePlanGoods(); });
    dtDBFinshDate = DateEdit("dtDBFinshDate", QStringLiteral("FinishDate"));
    PlaceHeaderControls(QStringLiteral("计划完工日期"), 2, 1, {dtDBFinshDate});
    suiDbSaleORder = ShownEdit("suiDbSaleORder", QStringLiteral("SaleORder"));
    PlaceHeaderControls(QStringLiteral("销售订单"), 2, 2, {suiDbSaleORder});
    suidbCHKStop = new QCheckBox(QStringLiteral("终止计划"), pnlMain);
    suidbCHKStop->setObjectName(QStringLiteral("suidbCHKStop"));
    binder->bind(suidbCHKStop, QStringLiteral("StopFlag"));
    PlaceHeaderControls(QString(), 3, 2, {suidbCHKStop});
    PlaceMemo(3, 2);
    // A plan has no lines.
    dbgDetail->hide();
    pnlBarcodeInput->hide();
}

// The result can be ignored here, since a plan has no material lines to rebuild after the goods
// change.
void TfrmSCMPlan::ChoosePlanGoods()
{
    ChooseProducedGoods(suidbGoodsName->text().trimmed());
}

// ============================================================== TfrmSCManuOrder

TfrmSCManuOrder::TfrmSCManuOrder(const FormCreateArgs &args) : TfrmProductionBill(args, documents::manuOrderKind(), QStringLiteral("生产单"))
{
    PlaceGoodsRows(1, QStringLiteral("生产数量"), [this] { ChooseManuGoods(); });
    dbBeginDate = DateEdit("dbBeginDate", QStringLiteral("BeginDate"));
    PlaceHeaderControls(QStringLiteral("开工日期"), 2, 1, {dbBeginDate});
    dbEndDate = DateEdit("dbEndDate", QStringLiteral("EndDate"));
    PlaceHeaderControls(QStringLiteral("完工日期"), 2, 2, {dbEndDate});
    suiDBMplanOrder = ShownEdit("suiDBMplanOrder", QStringLiteral("MPlanOrderNo"));
    PlaceHeaderControls(QStringLiteral("主生产计划"), 3, 0, {suiDBMplanOrder});
    suiDBInStoreQty = ShownEdit("suiDBInStoreQty", QStringLiteral("InStoreQty"));
    PlaceHeaderControls(QStringLiteral("已入库数"), 3, 1, {suiDBInStoreQty});
    suiDBInAll = new QCheckBox(QStringLiteral("生产完工"), pnlMain);
    suiDBInAll->setObjectName(QStringLiteral("suiDBInAll"));
    suiDBInAll->setProperty("tavroAlwaysReadOnly", true);
    // QCheckBox has no read-only mode, so the box is disabled instead; it shows InAllFlag, which
    // the user cannot tick by hand.
    suiDBInAll->setEnabled(false);
    binder->bind(suiDBInAll, QStringLiteral("InAllFlag"));
    PlaceHeaderControls(QString(), 3, 2, {suiDBInAll});
    PlaceWorkshopRows(4, QStringLiteral("生产工人"));
    pnlBarcodeInput->hide();
    btAA = AddCommand("btAA", QStringLiteral("完工"), [this] { btAAClick(); });
    btBB = AddCommand("btBB", QStringLiteral("主生产计划"), [this] { btBBClick(); });
}

// Sets the starting point for scaling each time a header is opened: the loaded lines belong to the
// loaded Quantity. An order opened with 10 and changed to 15 is scaled from 10 to 15. Without a
// row or the field the starting point is 0.
void TfrmSCManuOrder::dtsMainAfterOpen()
{
    TfrmProductionBill::dtsMainAfterOpen();
    if (dtsMain.hasField(QStringLiteral("Quantity")))
        dtsMain.setFieldHandler(QStringLiteral("Quantity"), [this](Dataset &, const QString &) { quantityChanged(); });
    dblMasterOldQty = dtsMain.isEmpty() || !dtsMain.hasField(QStringLiteral("Quantity")) ? 0 : dtsMain.toDouble(QStringLiteral("Quantity"));
}

void TfrmSCManuOrder::quantityChanged()
{
    const double qty = dtsMain.isEmpty() ? 0 : dtsMain.toDouble(QStringLiteral("Quantity"));
    if (db::QuantityIsZero(qty)) {
        ShowHintBox(QStringLiteral("成品数量不能为0！"));
        suidbQuantity->setFocus();
    }
    // Scaling goes from the last quantity, not from the bill of materials, so manual changes to
    // the lines are carried along. After 10, typing 15 and then 30 gives the steps 10 to 15 and 15
    // to 30, which is why the old value must be updated after each one.
    documents::ScaleMaterialLines(dtsDetail, dblMasterOldQty, qty);
    dblMasterOldQty = qty;
}

void TfrmSCManuOrder::ChooseManuGoods()
{
    if (!ChooseProducedGoods(suidbGoodsName->text().trimmed())) {
        dblMasterOldQty = 1;
        return;
    }
    // ChooseProducedGoods wrote Quantity 1 with handlers off, so quantityChanged did not run and
    // the old quantity has to be set by hand. The lines filled next are for one unit.
    dblMasterOldQty = 1;
    // The goods number is read back from the header, so this must follow ChooseProducedGoods.
    FillMaterialLines(documents::BomComponents(sharedConnection(), HeaderText(QStringLiteral("GoodsNo"))));
}

void TfrmSCManuOrder::FillMaterialLines(const Dataset &bom)
{
    dtsDetail.disableControls();
    dtsDetail.suspendHandlers();
    // Row 0 is deleted until none is left, so entered lines and blank padding both go.
    while (dtsDetail.rowCount() > 0) {
        dtsDetail.moveTo(0);
        dtsDetail.deleteRow();
    }
    for (int r = 0; r < bom.rowCount(); ++r) {
        dtsDetail.append();
        dtsDetail.setValue(QStringLiteral("SerialNo"), r + 1);
        for (const char *f : {"GoodsNo", "GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit", "Quantity"})
            if (dtsDetail.hasField(QLatin1String(f)))
                dtsDetail.setValue(QLatin1String(f), bom.value(r, QLatin1String(f)));
        dtsDetail.setValue(QStringLiteral("CKPrice"), bom.value(r, QStringLiteral("CostPrice")));
        services::FillBaseUnit(dtsDetail);
        dtsDetail.post();
    }
    // intSeria holds the last serial number used. Four components get 1 to 4 and leave it at 4; an
    // empty bill leaves 0.
    intSeria = bom.rowCount();
    dtsDetail.resumeHandlers();
    PadLines();
    dtsDetail.enableControls();
}

void TfrmSCManuOrder::PrepareSave()
{
    // The order keeps no money total.
    if (!dtsMain.isEmpty())
        dtsMain.setValue(QStringLiteral("CKAmount"), 0.0);
}

// Cuts the order from a plan. The state of the save button serves as the test for editing, and
// cancelling the pick or getting a proposal without goods leaves the document untouched.
void TfrmSCManuOrder::btBBClick()
{
    if (!bSave->isEnabled()) {
        ShowHintBox(QStringLiteral("单据不在编辑状态，不能选主生产计划单!"));
        return;
    }
    // Offers approved plans that are not stopped and whose ManuQuantity has not reached the
    // planned Quantity, with null counting as 0. A plan for 100 with 60 already ordered is listed;
    // one with 100 ordered is not.
    const QString plan =
        PickDocument(QStringLiteral("TfrmSelectSCMPlan"),
                     QStringLiteral(" NOT (%1) And a.CheckFlag=1 And COALESCE(a.StopFlag,0)=0")
                         .arg(db::quantityReachesSql(QStringLiteral("COALESCE(a.ManuQuantity,0)"), QStringLiteral("a.Quantity"))));
    if (plan.isEmpty())
        return;
    const documents::PlanProposal p = documents::ProposeFromPlan(sharedConnection(), plan);
    if (p.goodsNo.isEmpty())
        return;
    // ChooseManuGoods takes the name from this edit, so the text must be in place before the call.
    suidbGoodsName->setText(p.goodsName);
    ChooseManuGoods();
    // The plan's values come after ChooseManuGoods because that call resets Quantity to 1. With
    // handlers active again, a proposal of 40 then runs quantityChanged and scales the lines from
    // 1 to 40; set earlier, the 40 would be overwritten.
    dtsMain.setValue(QStringLiteral("EndDate"), p.finishDate);
    // The materials follow from one unit to what the plan still needs.
    dtsMain.setValue(QStringLiteral("Quantity"), p.quantity);
    dtsMain.setValue(QStringLiteral("MPlanOrderNo"), plan);
}

// Finishes an approved order that is not yet finished, after the user confirms. The checks read
// the header as shown in the window.
void TfrmSCManuOrder::btAAClick()
{
    if (dtsMain.isEmpty())
        return;
    if (HeaderText(QStringLiteral("CheckFlag")) != QLatin1String("1")) {
        ShowHintBox(QStringLiteral("该单未审核，不能完工！"));
        return;
    }
    if (HeaderText(QStringLiteral("InAllFlag")) == QLatin1String("1")) {
        ShowHintBox(QStringLiteral("该单已完工，不需再完工！"));
        return;
    }
    if (!AskYesNo(QStringLiteral("确实要做完工处理吗？"), QStringLiteral("提示"), QMessageBox::Question))
        return;
    const QString no = HeaderText(QStringLiteral("OrderNo"));
    try {
        documents::FinishManuOrder(DocumentSession(), no);
    } catch (const DbError &e) {
        ShowHintBox(e.text());
    }
    // The order is reopened after success and after a database error alike, so the window shows
    // what is stored. Any other exception leaves the method before this point.
    OpenDocument(no);
}

// ============================================================== TfrmMaterialBill

TfrmMaterialBill::TfrmMaterialBill(const FormCreateArgs &args, bool take)
    : TfrmProductionBill(args, take ? documents::takeMaterialKind() : documents::returnMaterialKind(),
                         take ? QStringLiteral("领料单") : QStringLiteral("退料单"))
    , m_take(take)
{
    suidbStoreName = LookupEdit("suidbStoreName", QStringLiteral("StoreName"), 3);
    btSelectStore = ChooserButton("btSelectStore", 3);
    PlaceHeaderControls(QStringLiteral("仓库"), 1, 0, {suidbStoreName, btSelectStore});
    PlaceWorkshopRows(2, take ? QStringLiteral("领料人") : QStringLiteral("退料人"));
    // Only a return is filled from a processing order; a take's lines are entered.
    if (!take)
        btBB = AddCommand("btBB", QStringLiteral("选生产单"), [this] { btBBClick(); });
}

// Adds the materials of one processing order to the return. The department must be set first,
// because it limits which orders can be picked.
void TfrmMaterialBill::btBBClick()
{
    if (!bSave->isEnabled()) {
        ShowHintBox(QStringLiteral("单据不在编辑状态，不能选生产单！"));
        return;
    }
    const QString department = HeaderText(QStringLiteral("DepartmentNo"));
    if (department.isEmpty()) {
        ShowHintBox(QStringLiteral("请选择部门车间！"));
        return;
    }
    // Approved, unfinished orders of the workshop.
    const QString no = PickDocument(QStringLiteral("TfrmSelectSCManu"), QStringLiteral(" COALESCE(a.InAllFlag,0)=0 And a.CheckFlag=1 And a.DepartmentNo=")
                                                                          + sql::quote(department) + QLatin1Char(' '));
    if (no.isEmpty())
        return;
    // FillLinesFromManuOrder stamps each line with its order number, so one matching line is
    // enough to refuse the whole order and keep its materials from being added twice. Different
    // orders can be combined in one return.
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        if (dtsDetail.value(r, QStringLiteral("RelatedOrderNo")).toString().compare(no, Qt::CaseInsensitive) == 0) {
            ShowHintBox(QStringLiteral("该单已选过！"));
            return;
        }
    }
    const Dataset rows = documents::ManuOrderMaterialLines(sharedConnection(), no, !m_take);
    if (!rows.isEmpty())
        FillLinesFromManuOrder(rows);
}

void TfrmMaterialBill::FillLinesFromManuOrder(const Dataset &rows)
{
    dtsDetail.disableControls();
    dtsDetail.suspendHandlers();
    // Lines without goods are removed so that the new ones follow directly on the entered ones.
    // Going from the end keeps the remaining indexes valid: with rows 2 and 4 blank, deleting 4
    // first does not move 2.
    for (int r = dtsDetail.rowCount() - 1; r >= 0; --r) {
        if (!dtsDetail.value(r, QStringLiteral("GoodsNo")).toString().isEmpty())
            continue;
        dtsDetail.moveTo(r);
        dtsDetail.deleteRow();
    }
    for (int r = 0; r < rows.rowCount(); ++r) {
        dtsDetail.append();
        // Numbering continues from the last serial used: with intSeria at 3, two new rows get 4
        // and 5.
        dtsDetail.setValue(QStringLiteral("SerialNo"), ++intSeria);
        for (const char *f : {"GoodsNo", "GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit", "Quantity"})
            if (dtsDetail.hasField(QLatin1String(f)))
                dtsDetail.setValue(QLatin1String(f), rows.value(r, QLatin1String(f)));
        const double price = rows.value(r, QStringLiteral("CostPrice")).toDouble();
        const double qty = rows.value(r, QStringLiteral("Quantity")).toDouble();
        dtsDetail.setValue(QStringLiteral("CKPrice"), price);
        // Handlers are suspended, so the amount is worked out here instead of by a field handler;
        // 4 at a price of 2.5 gives 10.
        dtsDetail.setValue(QStringLiteral("CKAmount"), price * qty);
        // Order number and serial together tie the line to the exact material line it came from.
        dtsDetail.setValue(QStringLiteral("RelatedOrderNo"), rows.value(r, QStringLiteral("OrderNo")));
        dtsDetail.setValue(QStringLiteral("OrderSerialNo"), rows.value(r, QStringLiteral("SerialNo")));
        services::FillBaseUnit(dtsDetail);
        dtsDetail.post();
    }
    dtsDetail.resumeHandlers();
    // Padding comes last because the blank lines were removed above, and it runs with handlers
    // active again.
    PadLines();
    dtsDetail.enableControls();
}

// ============================================================== TfrmSCInStoreOrder

TfrmSCInStoreOrder::TfrmSCInStoreOrder(const FormCreateArgs &args)
    : TfrmProductionBill(args, documents::inStoreKind(), QStringLiteral("生产入库单"))
{
    suidbStoreName = LookupEdit("suidbStoreName", QStringLiteral("StoreName"), 3);
    btSelectStore = ChooserButton("btSelectStore", 3);
    PlaceHeaderControls(QStringLiteral("入库仓库"), 1, 0, {suidbStoreName, btSelectStore});
    PlaceWorkshopRows(2, QStringLiteral("经手人"));
}

// Adds a handler for CKPrice on top of what the base sets up, so a changed price recalculates the
// line amount too.
void TfrmSCInStoreOrder::dtsDetailAfterOpen()
{
    TfrmProductionBill::dtsDetailAfterOpen();
    if (dtsDetail.hasField(QStringLiteral("CKPrice")))
        dtsDetail.setFieldHandler(QStringLiteral("CKPrice"), [this](Dataset &, const QString &f) { LineAmountChange(f); });
}

void TfrmSCInStoreOrder::LineAmountChange(const QString &field)
{
    TfrmProductionBill::LineAmountChange(field);
    // A line without goods, such as blank padding, gets no amount.
    if (dtsDetail.isEmpty() || dtsDetail.isNull(QStringLiteral("GoodsNo")))
        return;
    // Writing CKAmount with handlers active could set off another round of field handling. Since
    // this follows the base's arithmetic, its result is the one that stays: 12 at 3.5 gives 42.
    dtsDetail.suspendHandlers();
    dtsDetail.setValue(QStringLiteral("CKAmount"), dtsDetail.toDouble(QStringLiteral("Quantity")) * dtsDetail.toDouble(QStringLiteral("CKPrice")));
    dtsDetail.resumeHandlers();
}

} // namespace tavro::production

#include "moc_productionbills.cpp"
