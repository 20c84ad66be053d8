/*
 * Projects the stock of one goods period by period from its rows in SCMrpPlanBala and lists the
 * single flows behind the figures. The constructor binds two grids to two member datasets, which
 * btQueryClick refills whenever the button, the calendar box or FormShow calls it. The latest
 * opening row gives both the plan date, from which ProjectionPeriods cuts adjoining periods, and
 * the first balance, which the sums of each period then move. intIsZhengHeFilter picks the
 * projection to read, so it has to be set before a query runs.
 */
#include "requery.h"

#include "productionui.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/textdate.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavro::production {

using namespace tavro::core;

namespace {

// The OrderName that marks an opening row. One query looks for it to get the starting balance and
// the other leaves it out of the flows, so it must match the stored text exactly.
const QString kOpening = QStringLiteral("期初库存");

QString dayText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Declares the columns before any query has run, so that btQueryClick can append rows and set
// their fields by name.
Dataset emptyTable(std::initializer_list<std::pair<const char *, QMetaType>> fields)
{
    Dataset d;
    for (const auto &[name, type] : fields)
        d.addField(QLatin1String(name), type);
    return d;
}

} // namespace

// An invalid plan date gives an empty list. Otherwise the periods adjoin without gap or overlap,
// so no movement is summed twice. By month from 2026-12-15 there are five: overdue, the day
// itself, then those ending on 2027-01-01, 2027-02-01 and 2027-03-01.
QList<ProjectionPeriod> ProjectionPeriods(const QDate &planDate, WorkCalendar calendar)
{
    QList<ProjectionPeriod> out;
    if (!planDate.isValid())
        return out;
    const QDateTime start(planDate, QTime(0, 0));
    const QDate horizon = FirstDayOfMonthOffset(3, start).date();
    // The early begin date is a lower bound for overdue rows. The end is the day before the plan
    // date, because that day has a period of its own.
    out << ProjectionPeriod{QStringLiteral("已经超期"), QDate(1888, 10, 10), planDate.addDays(-1)};
    out << ProjectionPeriod{dayText(planDate), planDate, planDate};
    if (calendar == WorkCalendar::Day) {
        // Stops before the horizon: for a plan date of 2026-12-15 the last daily period is
        // 2027-02-28.
        for (QDate day = planDate.addDays(1); day < horizon; day = day.addDays(1))
            out << ProjectionPeriod{dayText(day), day, day};
        return out;
    }
    // A week ends on the next Sunday, a month on the first of the next month; the end is the label.
    const auto nextEnd = [calendar](const QDate &d) {
        const QDateTime at(d, QTime(0, 0));
        return (calendar == WorkCalendar::Week ? FirstDayOfWeekOffset(1, at) : FirstDayOfMonthOffset(1, at)).date();
    };
    // The loop ends only because nextEnd returns a day later than the one it is given. The last
    // period may run past the horizon: by week from 2026-12-15 the Sunday 2027-02-28 is still
    // before 2027-03-01, so one more week follows, ending on 2027-03-07.
    for (QDate d = planDate; d < horizon;) {
        const QDate end = nextEnd(d);
        out << ProjectionPeriod{dayText(end), d.addDays(1), end};
        d = end;
    }
    return out;
}

// The grids get the addresses of the member datasets, so the empty tables assigned further down
// and the rows of later queries go into the objects the grids already know.
TfrmQrySCRequery::TfrmQrySCRequery(const FormCreateArgs &args) : TfrmRootDialog(args)
{
    setObjectName(QStringLiteral("frmQrySCRequery"));
    setWindowTitle(QStringLiteral("需求整合查询"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    const auto label = [this](const char *name, const char *text) {
        auto *l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    top->addWidget(new QLabel(QStringLiteral("商品编号"), this), 0, 0);
    top->addWidget(edtGoodsCode = edit("edtGoodsCode"), 0, 1);
    top->addWidget(new QLabel(QStringLiteral("商品名称"), this), 0, 2);
    top->addWidget(edtGoodsName = edit("edtGoodsName"), 0, 3);
    btSelectGoods = new QPushButton(QStringLiteral("......."), this);
    btSelectGoods->setObjectName(QStringLiteral("btSelectGoods"));
    top->addWidget(btSelectGoods, 0, 4);
    top->addWidget(lblModel = label("lblModel", "规格："), 1, 0);
    top->addWidget(lblUnit = label("lblUnit", "单位："), 1, 1);
    top->addWidget(lblOpening = label("lblOpening", "期初库存："), 1, 2);
    top->addWidget(lblSafety = label("lblSafety", "安全库存："), 1, 3);
    top->addWidget(lblPlanDate = label("lblPlanDate", "计划日期："), 1, 4);
    chkSafe = new QCheckBox(QStringLiteral("考虑安全库存"), this);
    chkSafe->setObjectName(QStringLiteral("chkSafe"));
    // Shows what the run did; the user does not change it here.
    chkSafe->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Ignoring the mouse still leaves the keyboard; without focus the space bar cannot toggle the
    // box either.
    chkSafe->setFocusPolicy(Qt::NoFocus);
    top->addWidget(chkSafe, 2, 0);
    top->addWidget(new QLabel(QStringLiteral("工作历："), this), 2, 1);
    cmbCalendar = new QComboBox(this);
    cmbCalendar->setObjectName(QStringLiteral("cmbCalendar"));
    // The order of the items must follow the values of WorkCalendar, because btQueryClick casts
    // the current index straight to it.
    cmbCalendar->addItems({QStringLiteral("日"), QStringLiteral("周"), QStringLiteral("月")});
    top->addWidget(cmbCalendar, 2, 2);
    btQuery = new QPushButton(QStringLiteral("查 询"), this);
    btQuery->setObjectName(QStringLiteral("btQuery"));
    top->addWidget(btQuery, 2, 3);
    layout->addLayout(top);

    pgData = new QTabWidget(this);
    pgData->setObjectName(QStringLiteral("pgData"));
    dbgPeriods = new DataGrid(pgData);
    dbgPeriods->setObjectName(QStringLiteral("dbgPeriods"));
    dbgPeriods->setReadOnly(true);
    dbgPeriods->setDataset(&dtsPeriods);
    dbgFlows = new DataGrid(pgData);
    dbgFlows->setObjectName(QStringLiteral("dbgFlows"));
    dbgFlows->setReadOnly(true);
    dbgFlows->setDataset(&dtsFlows);
    pgData->addTab(dbgPeriods, QStringLiteral("库存推算"));
    pgData->addTab(dbgFlows, QStringLiteral("明细数据"));
    layout->addWidget(pgData, 1);
    dtsPeriods = emptyTable({{"WorkDate", QMetaType::fromType<QString>()},
                             {"OrderNeedQty", QMetaType::fromType<double>()},
                             {"OtherNeedQty", QMetaType::fromType<double>()},
                             {"PlanReciveQty", QMetaType::fromType<double>()},
                             {"SCQty", QMetaType::fromType<double>()},
                             {"TuiSuanQty", QMetaType::fromType<double>()}});
    dbgPeriods->setColumns({ProductionColumn("WorkDate", "期间起算日", 100), ProductionColumn("OrderNeedQty", "订单需求", 80),
                            ProductionColumn("OtherNeedQty", "其他需求", 80), ProductionColumn("PlanReciveQty", "计划收到", 80),
                            ProductionColumn("SCQty", "建议生产数", 80), ProductionColumn("TuiSuanQty", "推算库存", 80)});
    dtsFlows = emptyTable({{"WorkDate", QMetaType::fromType<QString>()},
                           {"OrderName", QMetaType::fromType<QString>()},
                           {"OrderNo", QMetaType::fromType<QString>()},
                           {"InQuantity", QMetaType::fromType<double>()},
                           {"OutQuantity", QMetaType::fromType<double>()}});
    dbgFlows->setColumns({ProductionColumn("WorkDate", "日期", 100), ProductionColumn("OrderName", "单据类型", 110), ProductionColumn("OrderNo", "单号", 120),
                          ProductionColumn("InQuantity", "收入", 80), ProductionColumn("OutQuantity", "发出", 80)});

    connect(btQuery, &QPushButton::clicked, this, [this] { RunGuarded([this] { btQueryClick(); }); });
    connect(btSelectGoods, &QPushButton::clicked, this, [this] { RunGuarded([this] { btSelectGoodsClick(); }); });
    // Connected after the items are added: the first item added to an empty box changes its index,
    // which would otherwise start a query inside the constructor.
    connect(cmbCalendar, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { btQueryClick(); }); });
}

// The automatic query waits until the dialog shows, because a caller can set blnAutoQuery, the
// filter and the goods code only after the constructor has returned.
void TfrmQrySCRequery::FormShow()
{
    TfrmRootDialog::FormShow();
    if (blnAutoQuery)
        RunGuarded([this] { btQueryClick(); });
}

// Puts back the bare captions, so that a goods without a projection does not stand beside the
// figures of the one queried before. The captions repeat those of the constructor and of
// btQueryClick and have to change together with them.
void TfrmQrySCRequery::clearLabels()
{
    lblModel->setText(QStringLiteral("规格："));
    lblUnit->setText(QStringLiteral("单位："));
    lblOpening->setText(QStringLiteral("期初库存："));
    lblSafety->setText(QStringLiteral("安全库存："));
    lblPlanDate->setText(QStringLiteral("计划日期："));
    chkSafe->setChecked(false);
}

// Searches by the typed name among goods whose CombineFlag is 1; a null flag counts as 0. With
// nothing chosen the name stays as typed. Only the name box is filled, and the query is left to
// the user.
void TfrmQrySCRequery::btSelectGoodsClick()
{
    Dataset goods;
    masterdata::LookupOrSelectGoods(QStringLiteral("GoodsName"), edtGoodsName->text(), QStringLiteral("COALESCE(a.CombineFlag,0)=1"), goods);
    if (goods.isEmpty())
        return;
    edtGoodsName->setText(goods.text(QStringLiteral("GoodsName")));
}

// The first two refusals return before anything is cleared, so the previous result stays on
// screen. A goods that is found but has no opening row leaves both tables and the labels empty.
void TfrmQrySCRequery::btQueryClick()
{
    const QString code = edtGoodsCode->text().trimmed();
    const QString name = edtGoodsName->text().trimmed();
    if (code.isEmpty() && name.isEmpty()) {
        ShowHintBox(QStringLiteral("请选择您要查询的商品！"));
        return;
    }
    Connection &conn = DMFM().PADOConnetion1;
    // The always-true condition lets each filled box add its own AND clause. The parameters are
    // added in the same order as the question marks. With both boxes filled, code and name must
    // both match.
    QString sql = QStringLiteral("SELECT GoodsNo FROM JBGoods WHERE 1=1");
    Params params;
    if (!code.isEmpty()) {
        sql += QStringLiteral(" AND GoodsCode=?");
        params << code;
    }
    if (!name.isEmpty()) {
        sql += QStringLiteral(" AND GoodsName=?");
        params << name;
    }
    // Matches are exact, and where several goods share a name the lowest GoodsNo is taken.
    const Dataset goods = conn.query(sql + QStringLiteral(" ORDER BY GoodsNo LIMIT 1"), params);
    if (goods.isEmpty()) {
        ShowHintBox(QStringLiteral("没有找到该商品！"));
        return;
    }
    const QString goodsNo = goods.value(0, 0).toString();

    dtsPeriods.clear();
    dtsFlows.clear();
    clearLabels();
    // The newest opening row wins. A null IsZhengHe counts as 0, and the left join keeps the row
    // even when the goods record is gone, with model, unit and safety stock then null.
    const Dataset opening = conn.query(QStringLiteral("SELECT a.WorkDate, a.Quantity, a.IsSafe, b.Model, b.BaseUnit, b.MinStorage FROM SCMrpPlanBala a "
                                                      "LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo WHERE a.OrderName=? AND a.GoodsNo=? "
                                                      "AND COALESCE(a.IsZhengHe,0)=? ORDER BY a.WorkDate DESC LIMIT 1"),
                                       Params{kOpening, goodsNo, intIsZhengHeFilter});
    if (opening.isEmpty()) {
        // The periods start from the run's plan date; without a run there is nothing to project.
        ShowHintBox(QStringLiteral("该商品没有需求整合数据！"));
        return;
    }
    const QDate planDate = opening.value(0, QStringLiteral("WorkDate")).toDateTime().date();
    double balance = opening.value(0, QStringLiteral("Quantity")).toDouble();
    lblModel->setText(QStringLiteral("规格：") + opening.text(QStringLiteral("Model")));
    lblUnit->setText(QStringLiteral("单位：") + opening.text(QStringLiteral("BaseUnit")));
    lblPlanDate->setText(QStringLiteral("计划日期：") + dayText(planDate));
    lblOpening->setText(QStringLiteral("期初库存：") + QuantityText(balance));
    lblSafety->setText(QStringLiteral("安全库存：") + QuantityText(opening.value(0, QStringLiteral("MinStorage")).toDouble()));
    chkSafe->setChecked(opening.value(0, QStringLiteral("IsSafe")).toInt() == 1);

    for (const ProjectionPeriod &p : ProjectionPeriods(planDate, WorkCalendar(cmbCalendar->currentIndex()))) {
        const documents::ProjectionSums s = documents::ProjectionPeriodSums(conn, goodsNo, p.begin, p.end, intIsZhengHeFilter);
        // The balance carries over from period to period, and suggested production counts as a
        // receipt. From an opening stock of 10, a suggestion of 5 gives 15, and an order of 15 in
        // the next period brings it to 0.
        balance = balance - s.orderNeed - s.otherNeed + s.planReceive + s.suggested;
        dtsPeriods.append();
        dtsPeriods.setValue(QStringLiteral("WorkDate"), p.label);
        dtsPeriods.setValue(QStringLiteral("OrderNeedQty"), s.orderNeed);
        dtsPeriods.setValue(QStringLiteral("OtherNeedQty"), s.otherNeed);
        dtsPeriods.setValue(QStringLiteral("PlanReciveQty"), s.planReceive);
        dtsPeriods.setValue(QStringLiteral("SCQty"), s.suggested);
        dtsPeriods.setValue(QStringLiteral("TuiSuanQty"), balance);
        dtsPeriods.post();
    }
    dtsPeriods.mergeChanges();
    dtsPeriods.first();

    // InOutFlag 0 puts the quantity in the inflow column and 1 in the outflow column. Opening rows
    // are left out, since they are the starting balance and not a movement. Rows of the same date
    // have no fixed order among themselves.
    const Dataset flows = conn.query(QStringLiteral("SELECT WorkDate, OrderName, OrderNo, CASE InOutFlag WHEN 0 THEN Quantity ELSE 0 END AS InQuantity, "
                                                    "CASE InOutFlag WHEN 1 THEN Quantity ELSE 0 END AS OutQuantity FROM SCMrpPlanBala "
                                                    "WHERE OrderName<>? AND COALESCE(IsZhengHe,0)=? AND GoodsNo=? ORDER BY WorkDate"),
                                     Params{kOpening, intIsZhengHeFilter, goodsNo});
    for (int r = 0; r < flows.rowCount(); ++r) {
        dtsFlows.append();
        // The date is read by position, so WorkDate must stay the first column of the SELECT; the
        // other fields are copied by name.
        dtsFlows.setValue(QStringLiteral("WorkDate"), dayText(flows.value(r, 0).toDateTime().date()));
        for (const char *f : {"OrderName", "OrderNo", "InQuantity", "OutQuantity"})
            dtsFlows.setValue(QLatin1String(f), flows.value(r, QLatin1String(f)));
        dtsFlows.post();
    }
    dtsFlows.mergeChanges();
    dtsFlows.first();
}

} // namespace tavro::production

#include "moc_requery.cpp"
