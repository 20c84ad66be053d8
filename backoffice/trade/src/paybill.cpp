/*
 * Runs a payment document whose lines settle other documents, together with the dialog that picks
 * those documents. PaySide supplies what differs between partners. The pick button passes an empty
 * dataset to the dialog, which fills it with the chosen rows; they are then copied into the detail
 * lines. The pay type decides whether lines and a settlement account are kept. The header amount
 * follows the sum of the lines until the user types another one, which m_followedAmount tracks,
 * and saving tidies the lines before it validates.
 */
#include "paybill.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/billno.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/modulestore.h"
#include "tavro/database/money.h"
#include "tavro/documents/document.h"
#include "tavro/documents/purchasing.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/messages.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolBar>
#include <algorithm>
#include <cmath>

namespace tavro::trade {

using namespace tavro::core;
using namespace tavro::documentforms;

namespace {

// Types 1 and 3 keep lines that name other documents. Any other value, including the 0 PayType
// returns when nothing is selected, counts as having none.
bool withLines(int type)
{
    return type == 1 || type == 3;
}

} // namespace

// ============================================================== TfrmPayBill

TfrmPayBill::TfrmPayBill(const FormCreateArgs &args, const PaySide &side) : TfrmRootOrderBill(args), m_side(side)
{
    setWindowTitle(side.caption);
    suidbPartner = LookupEdit(side.partnerEdit, side.partnerNameField, side.partnerTag);
    btSelectPartner = ChooserButton(side.partnerButton, side.partnerTag);
    PlaceHeaderControls(side.partnerLabel, 1, 0, {suidbPartner, btSelectPartner});
    suicmbPayType = new QComboBox(pnlMain);
    suicmbPayType->setObjectName(QStringLiteral("suicmbPayType"));
    suicmbPayType->addItems(side.payTypes);
    // The combo stays locked until dtsMainAfterOpen or bAddExecute enables it.
    suicmbPayType->setEnabled(false);
    connect(suicmbPayType, &QComboBox::currentIndexChanged, this, [this] { RunAction([this] { suicmbPayTypeChange(); }); });
    PlaceHeaderControls(side.payTypeLabel, 1, 1, {suicmbPayType});
    suidbRePayType = LookupEdit("suidbRePayType", QStringLiteral("RePayName"), 4);
    btSelectRePay = ChooserButton("btSelectRePay", 4);
    PlaceHeaderControls(QStringLiteral("结算帐户"), 1, 2, {suidbRePayType, btSelectRePay})->setObjectName(QStringLiteral("lblRePayType"));

    suidbAmount = HeaderEdit("suidbAmount", QStringLiteral("Amount"));
    spbtAutoPay = new QPushButton(side.autoCaption, pnlMain);
    spbtAutoPay->setObjectName(QStringLiteral("spbtAutoPay"));
    connect(spbtAutoPay, &QPushButton::clicked, this, [this] { RunAction([this] { spbtAutoPayClick(); }); });
    PlaceHeaderControls(side.amountLabel, 2, 0, {suidbAmount, spbtAutoPay});
    suidbDepartmentName = LookupEdit("suidbDepartmentName", QStringLiteral("DepartmentName"), 5);
    btSelectDepartment = ChooserButton("btSelectDepartment", 5);
    PlaceHeaderControls(QStringLiteral("部门"), 2, 1, {suidbDepartmentName, btSelectDepartment});
    suidbEmployeeName = LookupEdit("suidbEmployeeName", QStringLiteral("EmployeeName"), 6);
    btSelectEmployee = ChooserButton("btSelectEmployee", 6);
    PlaceHeaderControls(QStringLiteral("业务员"), 2, 2, {suidbEmployeeName, btSelectEmployee});
    dbMemo = new QPlainTextEdit(pnlMain);
    dbMemo->setObjectName(QStringLiteral("dbMemo"));
    dbMemo->setMaximumHeight(44);
    binder->bind(dbMemo, QStringLiteral("Memo"));
    PlaceHeaderControls(QStringLiteral("备注"), 3, 0, {dbMemo}, 3);

    btBB = new QAction(side.pickCaption, this);
    btBB->setObjectName(QStringLiteral("btBB"));
    suitbHead->insertAction(bQuit, btBB);
    connect(btBB, &QAction::triggered, this, [this] { RunAction([this] { btBBClick(); }); });
    // Payment lines have no goods: no barcode bar (the base hides the colour x size menu).
    pnlBarcodeInput->hide();
}

// The combo counts from 0 and the stored type from 1. With nothing selected the index is -1, so
// the result is 0.
int TfrmPayBill::PayType() const
{
    return suicmbPayType->currentIndex() + 1;
}

// Deletes row 0 until none is left, with the handlers suspended so that the deletions set off no
// line changes, and restarts the line numbering. The header amount is not touched; callers that
// want it recomputed call FollowLines afterwards.
void TfrmPayBill::ClearLines()
{
    dtsDetail.suspendHandlers();
    while (dtsDetail.rowCount() > 0) {
        dtsDetail.moveTo(0);
        dtsDetail.deleteRow();
    }
    dtsDetail.resumeHandlers();
    intSeria = 0;
}

// Tells whether the header amount may be overwritten with the sum of the lines. An empty or zero
// amount may. Otherwise it must still equal the sum last written: after FollowLines wrote 300, a
// header of 300 follows, while a typed 250 does not and is kept.
bool TfrmPayBill::AmountFollowsLines() const
{
    if (dtsMain.isEmpty())
        return false;
    const QVariant amount = dtsMain.value(QStringLiteral("Amount"));
    if (amount.isNull() || amount.toString().trimmed().isEmpty() || amount.toDouble() == 0)
        return true;
    return !m_followedAmount.isNull() && db::MoneyIsZero(amount.toDouble() - m_followedAmount.toDouble());
}

// Adds up the rows that name a document, so blank padding rows do not count, and remembers the
// rounded sum. AmountFollowsLines compares against exactly this value, so the two assignments
// belong together.
void TfrmPayBill::FollowLines()
{
    double total = 0;
    for (int r = 0; r < dtsDetail.rowCount(); ++r)
        if (!dtsDetail.value(r, QStringLiteral("PayOrderNo")).toString().trimmed().isEmpty())
            total += dtsDetail.value(r, QStringLiteral("Amount")).toDouble();
    m_followedAmount = db::OnMoneyGrid(total);
    dtsMain.setValue(QStringLiteral("Amount"), m_followedAmount);
}

void TfrmPayBill::CollateFieldChange(const QString &field)
{
    // Asked before the base handles the change, so that the answer reflects the header as it stood
    // before.
    const bool follows = AmountFollowsLines();
    TfrmRootOrderBill::CollateFieldChange(field);
    if (follows)
        FollowLines();
}

void TfrmPayBill::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    // Forgetting the last sum makes a nonzero amount loaded with the document count as typed, so
    // later line changes leave it alone.
    m_followedAmount.clear();
    m_linesPartner = HeaderText(m_side.partnerField);
    // Without the blocker, setting the index would run suicmbPayTypeChange, which writes PayType
    // and, for types 2, 4 and 5, clears the lines just loaded.
    const QSignalBlocker block(suicmbPayType);
    const int type = HeaderText(QStringLiteral("PayType")).toInt();
    // A stored 3 selects index 2; a missing value or one outside 1 to 5 selects nothing.
    suicmbPayType->setCurrentIndex(type >= 1 && type <= 5 ? type - 1 : -1);
    suicmbPayType->setEnabled(bSave->isEnabled());
}

void TfrmPayBill::bAddExecute()
{
    TfrmRootOrderBill::bAddExecute();
    m_followedAmount.clear();
    {
        // The handler is kept quiet here as well; PayType is written directly below, once a header
        // row is known to exist.
        const QSignalBlocker block(suicmbPayType);
        suicmbPayType->setCurrentIndex(0);
    }
    suicmbPayType->setEnabled(true);
    if (!dtsMain.isEmpty())
        dtsMain.setValue(QStringLiteral("PayType"), 1);
}

// Picked lines belong to one partner, so choosing a different one removes them. m_linesPartner
// remembers whose lines are present; choosing the same partner again changes nothing, and without
// picked lines just the remembered number moves on.
void TfrmPayBill::ChooserDone(int tag)
{
    TfrmRootOrderBill::ChooserDone(tag);
    if (tag != m_side.partnerTag)
        return;
    const QString partner = HeaderText(m_side.partnerField);
    if (partner == m_linesPartner)
        return;
    bool picked = false;
    for (int r = 0; r < dtsDetail.rowCount() && !picked; ++r)
        picked = !dtsDetail.value(r, QStringLiteral("PayOrderNo")).toString().trimmed().isEmpty();
    m_linesPartner = partner;
    if (!picked)
        return;
    // Must be asked before FollowLines changes the header. With the lines gone the sum is 0, so a
    // followed amount drops to 0 while a typed one stays.
    const bool follows = AmountFollowsLines();
    ClearLines();
    if (follows)
        FollowLines();
    PadLines();
    ShowHintBox(QStringLiteral("已更换%1，原%1的单据已从明细中移除！").arg(m_side.partnerLabel));
}

// Stores the chosen type and adapts the form to it. Type 1 keeps both account and lines, 3 keeps
// lines without an account, 2 and 5 keep an account without lines, and 4 keeps neither. If
// PayTypeChosen returns false, PayType is already written but account and lines stay as they were.
void TfrmPayBill::suicmbPayTypeChange()
{
    if (!bSave->isEnabled() || dtsMain.isEmpty())
        return;
    const int type = PayType();
    dtsMain.setValue(QStringLiteral("PayType"), type);
    if (!PayTypeChosen(type))
        return;
    // No money moves through an account when the advance and the balance due trade places.
    const bool account = type != 3 && type != 4;
    suidbRePayType->setEnabled(account);
    btSelectRePay->setEnabled(account);
    if (!account) {
        // The account's fields are emptied together with handlers suspended, so no handler sees
        // the account half cleared.
        dtsMain.suspendHandlers();
        dtsMain.setValue(QStringLiteral("RePayType"), QVariant());
        dtsMain.setValue(QStringLiteral("RePayName"), QVariant());
        if (dtsMain.hasField(QStringLiteral("BankNo")))
            dtsMain.setValue(QStringLiteral("BankNo"), QVariant());
        dtsMain.resumeHandlers();
    }
    if (type == 2 || type == 4 || type == 5) {
        ClearLines();
        PadLines();
    }
}

void TfrmPayBill::PrepareSave()
{
    // No goods lines here: the bill base's colour x size upkeep does not apply.
    if (dtsMain.isEmpty())
        return;
    const int type = PayType();
    dtsMain.setValue(QStringLiteral("PayType"), type);
    // The account is cleared here too, because the combo's handler does not run when opening a
    // document sets the type under a signal blocker.
    if (type == 3 || type == 4)
        dtsMain.setValue(QStringLiteral("RePayType"), QVariant());
    // Pending edits are posted before rows are removed, so that a line still being typed is judged
    // by its new content.
    dtsMain.post();
    dtsDetail.post();
    // Only payments of documents keep lines; blank rows never.
    if (!withLines(type))
        ClearLines();
    else
        DeleteBlankRows(dtsDetail, QStringLiteral("PayOrderNo"));
}

// Prepares, validates, asks for confirmation and then hands over to the base, which is reached
// when the earlier steps pass. PrepareSave has removed the blank rows, so both early exits call
// PadLines to give the user rows to type in again. Without a document object, validation is
// skipped but the confirmation still runs.
void TfrmPayBill::SaveOrderData(int flag, QString &errorText)
{
    errorText.clear();
    dtsMain.post();
    dtsDetail.post();
    PrepareSave();
    // The document's own checks come first: a question is only asked of a document that can be
    // saved.
    if (documents::Document *doc = Doc()) {
        doc->setSession(DocumentSession());
        const documents::Invalid invalid = doc->validate();
        if (invalid.failed()) {
            errorText = documents::InvalidDocument(invalid).text();
            PadLines();
            ShowErrorBox(errorText);
            FocusInvalid(invalid);
            return;
        }
    }
    if (!ConfirmSave(errorText)) {
        PadLines();
        return;
    }
    TfrmRootOrderBill::SaveOrderData(flag, errorText);
}

// Adds documents chosen in the dialog as new lines. It needs a type with lines, an editable
// document and a partner, checked in that order, so the user sees the first obstacle.
void TfrmPayBill::btBBClick()
{
    const int type = PayType();
    // Type 2 ends silently. Other types without lines do so when there is no text to show;
    // otherwise they go on to the hint below.
    if (type == 2 || (!withLines(type) && m_side.nonPickable.isEmpty()))
        return;
    if (dbgDetail->isReadOnly() || !bSave->isEnabled()) {
        if (!m_side.notEditing.isEmpty())
            ShowErrorBox(m_side.notEditing);
        return;
    }
    if (!withLines(type)) {
        ShowHintBox(m_side.nonPickable);
        return;
    }
    const QString partner = HeaderText(m_side.partnerField);
    if (partner.isEmpty()) {
        ShowHintBox(m_side.partnerMissing);
        return;
    }
    dtsDetail.post();
    const bool follows = AmountFollowsLines();
    // Blank rows go first so that new lines follow the filled ones. Numbering continues from the
    // highest SerialNo: after 4 comes 5.
    DeleteBlankRows(dtsDetail, QStringLiteral("PayOrderNo"));
    intSeria = int(MaxIntInDataset(dtsDetail, QStringLiteral("SerialNo")));
    // The condition 1=2 matches no row, so this yields an empty dataset with the detail columns.
    // The dialog gets a pointer to this local, which must not be used after this method returns.
    // If nothing is chosen it stays empty and no line is added.
    Dataset chosen = core::QueryModuleSQL(DocumentSession().db(), Kind()->detailSql, QStringLiteral("1=2"));
    formRegistry().runModal(m_side.dialogClass, this, [&](QWidget *w) {
        if (auto *d = qobject_cast<TfrmSelectOpenDetail *>(w)) {
            d->PartnerNo = partner;
            d->dtsReturn = &chosen;
            d->setWhereStr(documents::UnsettledCondition());
        }
    });
    // Handlers stay off while fields are filled one at a time; the header is brought up to date
    // once, after the loop.
    dtsDetail.suspendHandlers();
    for (int r = 0; r < chosen.rowCount(); ++r) {
        const QString no = chosen.value(r, QStringLiteral("PayOrderNo")).toString();
        bool taken = false;
        // The search includes lines appended in this same loop, so a number chosen twice in the
        // dialog is added once.
        for (int k = 0; k < dtsDetail.rowCount() && !taken; ++k)
            taken = dtsDetail.value(k, QStringLiteral("PayOrderNo")).toString() == no;
        if (taken) {
            ShowHintBox(QStringLiteral("单据《") + no + QStringLiteral("》已选过！"));
            continue;
        }
        dtsDetail.append();
        dtsDetail.setValue(QStringLiteral("SerialNo"), ++intSeria);
        // OrderNo and SerialNo belong to this document and are not copied, whatever their letter
        // case. Nulls are skipped so that they do not overwrite what the new row already holds.
        for (const QString &f : chosen.fieldNames())
            if (dtsDetail.hasField(f) && f.compare(QLatin1String("OrderNo"), Qt::CaseInsensitive) != 0
                && f.compare(QLatin1String("SerialNo"), Qt::CaseInsensitive) != 0 && !chosen.value(r, f).isNull())
                dtsDetail.setValue(f, chosen.value(r, f));
        dtsDetail.setValue(QStringLiteral("Adjust"), 0);
        // The line starts by paying the whole open balance, and the user may lower it.
        dtsDetail.setValue(QStringLiteral("Amount"), chosen.value(r, QStringLiteral("NowCollated")));
        dtsDetail.post();
    }
    dtsDetail.resumeHandlers();
    m_linesPartner = partner;
    if (follows)
        FollowLines();
    PadLines();
}

// Spreads the typed header amount over lines already picked. The amount is checked before the line
// type, so types 4 and 5 also report a missing amount, though they have nothing to allocate.
void TfrmPayBill::spbtAutoPayClick()
{
    const int type = PayType();
    if (type == 2 || dbgDetail->isReadOnly() || !bSave->isEnabled())
        return;
    // Takes the focus out of the amount edit before the header is posted and Amount is read.
    dbgDetail->setFocus();
    dtsMain.post();
    dtsDetail.post();
    const double amount = dtsMain.isEmpty() ? 0 : dtsMain.toDouble(QStringLiteral("Amount"));
    if (amount == 0) {
        ShowErrorBox(m_side.amountMissing);
        suidbAmount->setFocus();
        return;
    }
    if (!withLines(type))
        return;
    bool chosen = false;
    for (int r = 0; r < dtsDetail.rowCount() && !chosen; ++r)
        chosen = !dtsDetail.value(r, QStringLiteral("PayOrderNo")).toString().trimmed().isEmpty();
    if (!chosen) {
        // Nothing to spread the amount over yet.
        ShowHintBox(QStringLiteral("请先选单"));
        return;
    }
    documents::AllocatePayment(dtsDetail, amount);
    dtsDetail.moveTo(0);
}

// ============================================================== TfrmSelectOpenDetail

TfrmSelectOpenDetail::TfrmSelectOpenDetail(QWidget *parent, const char *name, const QString &caption, const QString &moduleSql,
                                           const QString &partnerField, const QString &partnerCaption, const QString &queryCaption,
                                           const QString &columnsCaption)
    : TfrmRootSelectOrder(parent)
    , m_moduleSql(moduleSql)
    , m_partnerField(partnerField)
    , m_partnerCaption(partnerCaption)
{
    lblNoOpen = new QLabel(this);
    lblNoOpen->setObjectName(QStringLiteral("lblNoOpen"));
    lblNoOpen->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblNoOpen->hide();
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->insertWidget(1, lblNoOpen);
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    // Approved documents only: no status choice; several chosen at once.
    HideStatusChoice();
    // The caption is found through its buddy, the order number edit, and reworded for this dialog.
    for (QLabel *l : findChildren<QLabel *>())
        if (l->buddy() == edtOrderNo)
            l->setText(QStringLiteral("模糊单号"));
    btQuery->setText(queryCaption);
    MenuItem2->setText(columnsCaption);
    dbgMain->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void TfrmSelectOpenDetail::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    strMDataSQL = m_moduleSql;
    strDDataSQL.clear();
}

// Restricts the list to one partner before the base initialises. The condition starts with And, so
// a blank strWhere first becomes 1=1: with SupplierNo the text reads 1=1 And SupplierNo= and the
// quoted number. Without a partner nothing is added.
void TfrmSelectOpenDetail::IniForm()
{
    if (!PartnerNo.isEmpty())
        strWhere = (strWhere.trimmed().isEmpty() ? QStringLiteral(" 1=1 ") : strWhere) + QStringLiteral(" And ") + m_partnerField
                   + QLatin1Char('=') + sql::quote(PartnerNo) + QLatin1Char(' ');
    TfrmRootSelectOrder::IniForm();
}

void TfrmSelectOpenDetail::dtsMainAfterOpen()
{
    TfrmRootSelectOrder::dtsMainAfterOpen();
    // The note appears when a statement is present but gave no rows; with an empty strMSQL there
    // is no result to explain.
    if (!dtsMain.isEmpty() || strMSQL.isEmpty()) {
        lblNoOpen->hide();
        return;
    }
    // The advanced query clears the dates.
    const QString begin = dbtBeginDate->text().trimmed(), end = dbtEndDate->text().trimmed();
    lblNoOpen->setText(begin.isEmpty() && end.isEmpty()
                           ? QStringLiteral("没有符合条件的未结清单据。")
                           : QStringLiteral("该%1在%2至%3之间没有未结清的单据，可修改日期后查询。").arg(m_partnerCaption, begin, end));
    lblNoOpen->show();
}

// Returns row numbers from top to bottom, because the selection model promises no order. Rows of
// the view are used directly as rows of dtsMain, so the two must stay in step. With no whole row
// selected, the current record stands in; an empty list is possible when there is none.
QList<int> TfrmSelectOpenDetail::ChosenRows() const
{
    QList<int> rows;
    if (QItemSelectionModel *sel = dbgMain->view()->selectionModel())
        for (const QModelIndex &i : sel->selectedRows())
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && !dtsMain.isEmpty() && dtsMain.recNo() >= 0)
        rows << dtsMain.recNo();
    return rows;
}

// Copies the chosen rows into dtsReturn, if the caller set one, and closes the dialog as accepted.
// strOrderNo takes the number of the current record, even when several rows are chosen.
void TfrmSelectOpenDetail::btSelectClick()
{
    if (dtsReturn) {
        for (int r : ChosenRows()) {
            auto v = [&](const char *f) { return dtsMain.value(r, QLatin1String(f)); };
            const double need = v("NeedPayAmount").toDouble();
            const QVariant real = v("RealPayAmount");
            dtsReturn->append();
            // NowCollated is what remains open: 500 needed and 200 paid give 300, and a null paid
            // amount gives the full 500. btBBClick later takes it as the line's Amount.
            const std::pair<const char *, QVariant> values[] = {
                {"PayOrderNo", v("PDOrderNo")},     {"PDOrderDate", v("OrderDate")},  {"PDRelateOrderNo", v("BillOrderNo")},
                {"CollateType", v("CollateType")},  {"StoreName", v("StoreName")},    {"PDOperator", v("Operator")},
                {"PDCheckMan", v("CheckMan")},      {"PDCheckDate", v("CheckDate")},  {"PDDptNAme", v("DepartmentName")},
                {"PDEployName", v("EmployeeName")}, {"TableType", v("TableType")},    {"NeedPayAmount", need},
                {"RealPayAmount", real},            {"NowCollated", real.isNull() ? need : db::OnMoneyGrid(need - real.toDouble())},
                {"Adjust", 0}};
            // Fields the target lacks are skipped, so one list can serve datasets with different
            // columns.
            for (const auto &[f, value] : values)
                if (dtsReturn->hasField(QLatin1String(f)))
                    dtsReturn->setValue(QLatin1String(f), value);
            dtsReturn->post();
        }
    }
    strOrderNo = dtsMain.isEmpty() ? QString() : dtsMain.text(QStringLiteral("PDOrderNo"));
    accept();
}

// This class name is the dialogClass the supplier side asks for; the partner field given here is
// the one IniForm filters on.
TfrmSelectPayDetail::TfrmSelectPayDetail(QWidget *parent)
    : TfrmSelectOpenDetail(parent, "frmSelectPayDetail", QStringLiteral("付款选择进货单"), QStringLiteral("SQLSelectPayDetail"),
                           QStringLiteral("SupplierNo"), QStringLiteral("供应商"), QStringLiteral("查询"), QStringLiteral("修改模块列"))
{
}

// The same dialog filtered by ClientNo; apart from names, captions and the module SQL nothing
// differs from the supplier variant.
TfrmSelectReciveDetail::TfrmSelectReciveDetail(QWidget *parent)
    : TfrmSelectOpenDetail(parent, "frmSelectReciveDetail", QStringLiteral("收款选择销售单"), QStringLiteral("SQLSelectReciveDetail"),
                           QStringLiteral("ClientNo"), QStringLiteral("客户"), QStringLiteral("查找"), QStringLiteral("修改模块列设置"))
{
}

} // namespace tavro::trade

#include "moc_paybill.cpp"
