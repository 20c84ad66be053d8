#include "xspay.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/billno.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/modulestore.h"
#include "tavro/documents/document.h"
#include "tavro/documents/postings.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro::trade {

using namespace tavro::core;
using namespace tavro::documentforms;

namespace {

enum PayType { Receivable = 1, Advance = 2, AdvanceToReceivable = 3, ReceivableToAdvance = 4, Direct = 5 };

} // namespace

TfrmXSPay::TfrmXSPay(const FormCreateArgs &args) : TfrmSalesBill(args)
{
    setWindowTitle(QStringLiteral("销售收款单"));
    PlaceClient(1, 0);
    suicmbPayType = new QComboBox(pnlMain);
    suicmbPayType->setObjectName(QStringLiteral("suicmbPayType"));
    suicmbPayType->addItems({QStringLiteral("应收款"), QStringLiteral("预收款"), QStringLiteral("预收冲应收"), QStringLiteral("应收转预收"),
                             QStringLiteral("直接收款")});
    connect(suicmbPayType, &QComboBox::currentIndexChanged, this, [this] { RunAction([this] { suicmbPayTypeChange(); }); });
    PlaceHeaderControls(QStringLiteral("收款类型"), 1, 1, {suicmbPayType});
    suidbAmount = HeaderEdit("suidbAmount", QStringLiteral("Amount"));
    PlaceHeaderControls(QStringLiteral("收款金额"), 1, 2, {suidbAmount});
    PlaceAccount(2, 0);
    PlaceStaff(2, 1);
    PlaceMemo(3, 3);

    btBB = new QToolButton(this);
    btBB->setObjectName(QStringLiteral("btBB"));
    btBB->setText(QStringLiteral("选  单"));
    connect(btBB, &QToolButton::clicked, this, [this] { RunAction([this] { btBBClick(); }); });
    suitbHead->insertWidget(bQuit, btBB);
    spbtAutoPay = new QToolButton(this);
    spbtAutoPay->setObjectName(QStringLiteral("spbtAutoPay"));
    spbtAutoPay->setText(QStringLiteral("自动收款"));
    connect(spbtAutoPay, &QToolButton::clicked, this, [this] { RunAction([this] { spbtAutoPayClick(); }); });
    suitbHead->insertWidget(bQuit, spbtAutoPay);
}

void TfrmXSPay::FormCreate()
{
    TfrmSalesBill::FormCreate();
    UseKind(documents::customerReceiptKind());
}

int TfrmXSPay::payType() const
{
    return suicmbPayType->currentIndex() + 1;
}

void TfrmXSPay::bAddExecute()
{
    TfrmSalesBill::bAddExecute();
    suicmbPayType->setCurrentIndex(0);
    if (!dtsMain.isEmpty())
        dtsMain.setValue(QStringLiteral("PayType"), 1);
}

void TfrmXSPay::dtsMainAfterOpen()
{
    TfrmSalesBill::dtsMainAfterOpen();
    const QSignalBlocker block(suicmbPayType);
    suicmbPayType->setCurrentIndex(dtsMain.isEmpty() || dtsMain.isNull(QStringLiteral("PayType")) ? 0 : dtsMain.toInt(QStringLiteral("PayType")) - 1);
}

void TfrmXSPay::suicmbPayTypeChange()
{
    if (!bSave->isEnabled() || dtsMain.isEmpty())
        return;
    const int type = payType();
    dtsMain.setValue(QStringLiteral("PayType"), type);
    if (type == AdvanceToReceivable) {
        const QString client = HeaderText(QStringLiteral("ClientNo"));
        if (client.isEmpty()) {
            ShowHintBox(QStringLiteral("请选择客户！"));
            return;
        }
        dtsMain.setValue(QStringLiteral("Amount"), documents::GetClientCreditValue(DocumentSession(), client, 3));
    }
    // No money moves through an account when the advance and the receivable trade places.
    const bool account = type != AdvanceToReceivable && type != ReceivableToAdvance;
    suidbRePayType->setEnabled(account);
    btSelectRePay->setEnabled(account);
    if (!account) {
        dtsMain.suspendHandlers();
        dtsMain.setValue(QStringLiteral("RePayType"), QVariant());
        dtsMain.setValue(QStringLiteral("RePayName"), QVariant());
        dtsMain.resumeHandlers();
    }
    if (type == Advance || type == ReceivableToAdvance || type == Direct) {
        dtsDetail.disableControls();
        ClearDataset(dtsDetail);
        intSeria = 0;
        dtsDetail.enableControls();
        PadLines();
    }
}

void TfrmXSPay::btBBClick()
{
    const int type = payType();
    if (type == Advance || dbgDetail->isReadOnly() || !bSave->isEnabled())
        return;
    if (type == ReceivableToAdvance || type == Direct) {
        ShowHintBox(QStringLiteral("非应收款不能选单！"));
        return;
    }
    const QString client = HeaderText(QStringLiteral("ClientNo"));
    if (client.isEmpty()) {
        ShowHintBox(QStringLiteral("请选择客户！"));
        return;
    }
    dtsDetail.post();
    DeleteBlankRows(dtsDetail, QStringLiteral("PayOrderNo"));
    intSeria = int(MaxIntInDataset(dtsDetail, QStringLiteral("SerialNo")));
    Dataset chosen = DocumentSession().db().query(FillModuleSQL(GetModuleSQL(QStringLiteral("SQLXSPayDetail")), QStringLiteral("1=2")));
    formRegistry().runModal(QStringLiteral("TfrmSelectReciveDetail"), this, [&](QWidget *w) {
        if (auto *d = qobject_cast<TfrmSelectReciveDetail *>(w)) {
            d->ClientNo = client;
            d->dtsReturn = &chosen;
            d->strWhere = QStringLiteral(" CheckFlag=1  And COALESCE(RedFlag,0)<>1 and COALESCE(HasRed,0)<>1 "
                                         "And ABS(COALESCE(NeedPayAmount,0))>ABS(COALESCE(PayAmount,0)+COALESCE(AdjustAmount,0)) ");
        }
    });
    dtsDetail.suspendHandlers();
    for (int r = 0; r < chosen.rowCount(); ++r) {
        const QString no = chosen.value(r, QStringLiteral("PayOrderNo")).toString();
        bool taken = false;
        for (int k = 0; k < dtsDetail.rowCount() && !taken; ++k)
            taken = dtsDetail.value(k, QStringLiteral("PayOrderNo")).toString() == no;
        if (taken) {
            ShowHintBox(QStringLiteral("单据《") + no + QStringLiteral("》已选过！"));
            continue;
        }
        dtsDetail.append();
        dtsDetail.setValue(QStringLiteral("SerialNo"), ++intSeria);
        for (const QString &f : chosen.fieldNames())
            if (dtsDetail.hasField(f) && f.compare(QLatin1String("OrderNo"), Qt::CaseInsensitive) != 0
                && f.compare(QLatin1String("SerialNo"), Qt::CaseInsensitive) != 0)
                dtsDetail.setValue(f, chosen.value(r, f));
        dtsDetail.setValue(QStringLiteral("Adjust"), 0);
        dtsDetail.setValue(QStringLiteral("Amount"), chosen.value(r, QStringLiteral("NowCollated")));
        dtsDetail.post();
    }
    dtsDetail.resumeHandlers();
    PadLines();
}

void TfrmXSPay::spbtAutoPayClick()
{
    if (payType() == Advance || dbgDetail->isReadOnly() || !bSave->isEnabled())
        return;
    double rest = dtsMain.toDouble(QStringLiteral("Amount"));
    if (rest == 0) {
        ShowErrorBox(QStringLiteral("请输入收款金额"));
        suidbAmount->setFocus();
        return;
    }
    dtsDetail.suspendHandlers();
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        if (dtsDetail.value(r, QStringLiteral("PayOrderNo")).toString().isEmpty())
            continue;
        const double need = dtsDetail.value(r, QStringLiteral("NeedPayAmount")).toDouble();
        const double real = dtsDetail.value(r, QStringLiteral("RealPayAmount")).toDouble();
        double now = 0;
        if (rest != 0) {
            if (std::abs(need) - std::abs(real) > std::abs(rest)) {
                now = rest;
                rest = 0;
            } else {
                now = need - real;
                rest -= now;
            }
        }
        dtsDetail.setValue(r, QStringLiteral("NowCollated"), now);
        dtsDetail.setValue(r, QStringLiteral("Amount"), now + dtsDetail.value(r, QStringLiteral("Adjust")).toDouble());
    }
    dtsDetail.resumeHandlers();
    dtsDetail.first();
}

void TfrmXSPay::SaveOrderData(int flag, QString &errorText)
{
    dtsMain.post();
    if (!dtsMain.isEmpty())
        dtsMain.setValue(QStringLiteral("PayType"), payType());
    DeleteBlankRows(dtsDetail, QStringLiteral("PayOrderNo"));
    // Settling receivables from the advance beyond what the client has paid in advance asks first.
    if (payType() == AdvanceToReceivable && !HeaderText(QStringLiteral("ClientNo")).isEmpty()) {
        const double advance = documents::GetClientCreditValue(DocumentSession(), HeaderText(QStringLiteral("ClientNo")), 3);
        if (dtsMain.toDouble(QStringLiteral("Amount")) > advance
            && !AskYesNo(QStringLiteral("您输的收款金额大于客户的预收金额，是否需要保存？"), QStringLiteral("提示"))) {
            errorText = QStringLiteral("收收款金额大于客户的预收金额！ ");
            PadLines();
            return;
        }
    }
    TfrmSalesBill::SaveOrderData(flag, errorText);
    if (!errorText.isEmpty())
        PadLines();
}

// ============================================================== TfrmSelectReciveDetail

TfrmSelectReciveDetail::TfrmSelectReciveDetail(QWidget *parent) : core::TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectReciveDetail"));
    setWindowTitle(QStringLiteral("收款选择销售单"));
    auto *top = new QHBoxLayout;
    auto edit = [this, top](const char *name, const QString &label) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        top->addWidget(new QLabel(label, this));
        top->addWidget(e);
        return e;
    };
    dbtBeginDate = edit("dbtBeginDate", QStringLiteral("开始日期"));
    dbtEndDate = edit("dbtEndDate", QStringLiteral("结束日期"));
    edtOrderNo = edit("edtOrderNo", QStringLiteral("模糊单号"));
    auto button = [this, top](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        top->addWidget(b);
        return b;
    };
    btQuery = button("btQuery", QStringLiteral("查找"));
    btSelect = button("btSelect", QStringLiteral("选择"));
    btExit = button("btExit", QStringLiteral("退出"));
    dbgMain = new DataGrid(this);
    dbgMain->setObjectName(QStringLiteral("dbgMain"));
    dbgMain->setDataset(&dtsMain);
    dbgMain->setRowSelect(true);
    dbgMain->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(dbgMain);
    connect(btQuery, &QPushButton::clicked, this, [this] { RunGuarded([this] { btQueryClick(); }); });
    connect(btSelect, &QPushButton::clicked, this, [this] { RunGuarded([this] { btSelectClick(); }); });
    connect(dbgMain->view(), &QTableView::doubleClicked, this, [this] { RunGuarded([this] { btSelectClick(); }); });
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmSelectReciveDetail::IniForm()
{
    core::TfrmRootDialog::IniForm();
    MainSQL = GetModuleSQL(QStringLiteral("SQLSelectReciveDetail"));
    if (MainSQL.isEmpty())
        return;
    const QDate today = QDate::currentDate();
    dbtBeginDate->setText(today.addDays(-15).toString(QStringLiteral("yyyy-MM-dd")));
    dbtEndDate->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
    if (strWhere.trimmed().isEmpty())
        strWhere = QStringLiteral(" 1=1 ");
    if (!ClientNo.isEmpty())
        strWhere += QStringLiteral(" And ClientNo= ") + sql::quote(ClientNo);
    initDbGrid(dbgMain, QStringLiteral("SQLSelectReciveDetail"));
    btQueryClick();
}

void TfrmSelectReciveDetail::btQueryClick()
{
    const QDate begin = QDate::fromString(dbtBeginDate->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    const QDate end = QDate::fromString(dbtEndDate->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!begin.isValid() || !end.isValid()) {
        ShowHintBox(QStringLiteral("请选择开始日期和结束日期！"));
        return;
    }
    strBeginDate = dbtBeginDate->text().trimmed();
    strEndDate = dbtEndDate->text().trimmed();
    QString where = strWhere + QStringLiteral(" And DayDiff(OrderDate,?)<=0 and DayDiff(OrderDate,?)>=0 ");
    Params params{strBeginDate, strEndDate};
    if (!edtOrderNo->text().trimmed().isEmpty()) {
        where += QStringLiteral(" And PDOrderNo LIKE ? ESCAPE '\\' ");
        params << QLatin1Char('%') + sql::escapeLike(edtOrderNo->text().trimmed()) + QLatin1Char('%');
    }
    try {
        dtsMain = DMFM().PADOConnetion1.query(FillModuleSQL(MainSQL, where), params);
    } catch (const DbError &) {
        ShowErrorBox(QStringLiteral("SQL语句存在语法错误！"));
    }
}

void TfrmSelectReciveDetail::btSelectClick()
{
    if (!dtsReturn)
        return;
    QList<int> rows;
    for (const QModelIndex &i : dbgMain->view()->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty() && dtsMain.recNo() >= 0 && !dtsMain.isEmpty())
        rows << dtsMain.recNo();
    std::sort(rows.begin(), rows.end());
    for (int r : rows) {
        auto v = [&](const char *f) { return dtsMain.value(r, QLatin1String(f)); };
        const double need = v("NeedPayAmount").toDouble();
        const QVariant real = v("RealPayAmount");
        dtsReturn->append();
        const std::pair<const char *, QVariant> values[] = {
            {"PayOrderNo", v("PDOrderNo")},      {"PDOrderDate", v("OrderDate")},     {"PDRelateOrderNo", v("BillOrderNo")},
            {"CollateType", v("CollateType")},   {"StoreName", v("StoreName")},       {"PDOperator", v("Operator")},
            {"PDCheckMan", v("CheckMan")},       {"PDCheckDate", v("CheckDate")},     {"PDDptNAme", v("DepartmentName")},
            {"PDEployName", v("EmployeeName")},  {"TableType", v("TableType")},       {"NeedPayAmount", need},
            {"RealPayAmount", real},             {"NowCollated", real.isNull() ? need : need - real.toDouble()}, {"Adjust", 0}};
        for (const auto &[f, value] : values)
            if (dtsReturn->hasField(QLatin1String(f)))
                dtsReturn->setValue(QLatin1String(f), value);
        dtsReturn->post();
    }
    close();
}

// ============================================================== TfrmSelectXSPay

TfrmSelectXSPay::TfrmSelectXSPay(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    setObjectName(QStringLiteral("frmSelectXSPay"));
    setWindowTitle(QStringLiteral("选择销售收款单"));
}

void TfrmSelectXSPay::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    strMDataSQL = documents::customerReceiptKind().pickerSql;
    strDDataSQL = documents::customerReceiptKind().pickerDetailSql;
}

} // namespace tavro::trade

#include "moc_xspay.cpp"
