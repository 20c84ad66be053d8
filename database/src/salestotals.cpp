// The monthly sales totals: one month of till sales (P_QryQTSaleTotal) or of the back office's
// sales deliveries (P_QryHTSaleTotal) as a cross-table by store, goods, brand or goods type. The
// plain procedures put the days across the columns, the _2 ones down the rows.
//
// Arguments: the month's first day as text ("2024-05-1"), the grouping 1 store, 2 goods, 3 brand,
// 4 goods type, then the store name, the goods type's automatic code (its subtree), a goods code
// (contained) and a brand name; an empty text filters nothing.
#include "internal.h"
#include "tavro/database/money.h"
#include "tavro/database/quantity.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqltext.h"

#include <QDate>
#include <QHash>
#include <QMap>

namespace tavro::db {

// Named apart: the library builds its sources together.
namespace salestotals {
namespace {

// The sales lines of a source as OrderDate, GoodsNo, StoreNo, Quantity, Amount.
const QString kTillLines = QStringLiteral(
    "SELECT s.OrderDate, d.GoodsNo, s.StoreNo, d.Quantity, d.Amount FROM QTSaleOrderDetail d JOIN QTSaleOrder s ON s.OrderNo = d.OrderNo");
// Approved deliveries; a return-in counts against the month.
const QString kDeliveryLines = QStringLiteral(
    "SELECT a.OrderDate, d.GoodsNo, a.StoreNo, CASE a.InOutTypeNo WHEN 2 THEN -d.Quantity ELSE d.Quantity END AS Quantity, "
    "CASE a.InOutTypeNo WHEN 2 THEN -d.Amount ELSE d.Amount END AS Amount "
    "FROM CKXSCheckDetail d JOIN CKXSCheck a ON a.OrderNo = d.OrderNo WHERE a.CheckFlag = 1");

struct Grouping {
    const char *code = nullptr;
    const char *name = nullptr;
};
const Grouping kGroupings[] = {{"st.StoreCode", "st.StoreName"},
                               {"g.GoodsCode", "g.GoodsName"},
                               {"b.BrandCode", "b.BrandName"},
                               {"t.GoodsTypeCode", "t.GoodsTypeName"}};

struct MonthCells {
    QDate first;
    int days = 0;
    QStringList groups;               // group captions, in code order
    QHash<QString, int> groupIndex;   // by code
    // (group, day) -> quantity and amount
    QHash<QPair<int, int>, QPair<double, double>> cells;
};

QDate firstDayOf(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    const QDate d = parts.size() >= 2 ? QDate(parts.at(0).toInt(), parts.at(1).toInt(), 1) : QDate();
    if (!d.isValid())
        throw DbError(QStringLiteral("请选择月份！"));
    return d;
}

MonthCells readMonth(Connection &conn, const ProcedureCall &call, const QString &lines)
{
    MonthCells m;
    m.first = firstDayOf(call.argText(0));
    m.days = m.first.daysInMonth();
    const int grouping = call.argInt(1);
    if (grouping < 1 || grouping > 4)
        throw DbError(QStringLiteral("汇总方式无效！"));
    const Grouping &g = kGroupings[grouping - 1];

    QString where = QStringLiteral(" WHERE x.OrderDate >= ? AND x.OrderDate < ?");
    Params p{m.first.startOfDay(), m.first.addMonths(1).startOfDay()};
    const struct {
        int arg;
        const char *condition = nullptr;
        bool contains;
        bool prefix;
    } filters[] = {{2, " AND st.StoreName = ?", false, false},
                   {3, " AND t.AutoCode LIKE ? ESCAPE '\\'", false, true},
                   {4, " AND g.GoodsCode LIKE ? ESCAPE '\\'", true, false},
                   {5, " AND b.BrandName = ?", false, false}};
    for (const auto &f : filters) {
        const QString v = call.argText(f.arg).trimmed();
        if (v.isEmpty())
            continue;
        where += QLatin1String(f.condition);
        p << (f.contains ? QLatin1Char('%') + sql::escapeLike(v) + QLatin1Char('%') : f.prefix ? sql::escapeLike(v) + QLatin1Char('%') : v);
    }
    const QString code = QStringLiteral("COALESCE(%1,'')").arg(QLatin1String(g.code));
    const QString name = QStringLiteral("COALESCE(%1,'')").arg(QLatin1String(g.name));
    const Dataset rows = conn.query(
        QStringLiteral("SELECT DayDiff(?, x.OrderDate) AS DayNo, %1 AS GroupCode, %2 AS GroupName, SUM(x.Quantity) AS Quantity, "
                       "SUM(x.Amount) AS Amount FROM (%3) x "
                       "LEFT JOIN JBGoods g ON g.GoodsNo = x.GoodsNo LEFT JOIN JBStore st ON st.StoreNo = x.StoreNo "
                       "LEFT JOIN JBBrand b ON b.BrandNo = g.BrandNo LEFT JOIN JBGoodsType t ON t.GoodsTypeNo = g.GoodsTypeNo")
                .arg(code, name, lines)
            + where + QStringLiteral(" GROUP BY 1, 2, 3 ORDER BY 2, 1"),
        Params{m.first.startOfDay()} + p);

    QSet<QString> captions;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QString groupCode = rows.value(i, QStringLiteral("GroupCode")).toString();
        auto it = m.groupIndex.find(groupCode);
        if (it == m.groupIndex.end()) {
            QString caption = rows.value(i, QStringLiteral("GroupName")).toString();
            if (caption.isEmpty())
                caption = groupCode.isEmpty() ? QStringLiteral("(无)") : groupCode;
            // Two groups of one name keep apart by their codes.
            if (captions.contains(caption))
                caption += QLatin1Char('[') + groupCode + QLatin1Char(']');
            captions.insert(caption);
            it = m.groupIndex.insert(groupCode, int(m.groups.size()));
            m.groups << caption;
        }
        auto &cell = m.cells[{*it, rows.value(i, QStringLiteral("DayNo")).toInt()}];
        cell.first += rows.value(i, QStringLiteral("Quantity")).toDouble();
        cell.second += rows.value(i, QStringLiteral("Amount")).toDouble();
    }
    // Each cell a sum on its grid: a day whose sales came back is 0, not a binary hair.
    for (auto &cell : m.cells)
        cell = {OnQuantityGrid(cell.first), OnMoneyGrid(cell.second)};
    return m;
}

const QMetaType kDouble = QMetaType::fromType<double>();
const QMetaType kText = QMetaType::fromType<QString>();

// The totals of one row of the cross-table: its last two columns.
struct RowTotal {
    double quantity = 0, amount = 0;
    void add(const QPair<double, double> &cell)
    {
        quantity += cell.first;
        amount += cell.second;
    }
    void post(Dataset &out) const
    {
        out.setValue(QStringLiteral("合计数量"), OnQuantityGrid(quantity));
        out.setValue(QStringLiteral("合计金额"), OnMoneyGrid(amount));
        out.post();
    }
};

void addTotalFields(Dataset &out)
{
    out.addField(QStringLiteral("合计数量"), kDouble);
    out.addField(QStringLiteral("合计金额"), kDouble);
}

// Days down: one row per day of the month (days without sales show 0), a quantity and an amount
// column per group, then the day's totals.
Dataset daysDown(const MonthCells &m)
{
    Dataset out;
    out.addField(QStringLiteral("日期"), kText);
    for (const QString &g : m.groups) {
        out.addField(g + QStringLiteral("数量"), kDouble);
        out.addField(g + QStringLiteral("金额"), kDouble);
    }
    addTotalFields(out);
    for (int day = 0; day < m.days; ++day) {
        out.append();
        out.setValue(QStringLiteral("日期"), m.first.addDays(day).toString(QStringLiteral("yyyy-MM-dd")));
        RowTotal total;
        for (int gi = 0; gi < m.groups.size(); ++gi) {
            const auto cell = m.cells.value({gi, day});
            out.setValue(m.groups.at(gi) + QStringLiteral("数量"), cell.first);
            out.setValue(m.groups.at(gi) + QStringLiteral("金额"), cell.second);
            total.add(cell);
        }
        total.post(out);
    }
    out.mergeChanges();
    out.first();
    return out;
}

// Days across: one row per group, labelled by its code and name, the amount of each day of the
// month in its own column, then the month's quantity and amount.
Dataset daysAcross(const MonthCells &m)
{
    Dataset out;
    out.addField(QStringLiteral("编号"), kText);
    out.addField(QStringLiteral("名称"), kText);
    for (int day = 1; day <= m.days; ++day)
        out.addField(QStringLiteral("%1日").arg(day), kDouble);
    addTotalFields(out);
    QMap<int, QString> codes;
    for (auto it = m.groupIndex.begin(); it != m.groupIndex.end(); ++it)
        codes.insert(it.value(), it.key());
    for (int gi = 0; gi < m.groups.size(); ++gi) {
        out.append();
        out.setValue(QStringLiteral("编号"), codes.value(gi));
        out.setValue(QStringLiteral("名称"), m.groups.at(gi));
        RowTotal total;
        for (int day = 0; day < m.days; ++day) {
            const auto cell = m.cells.value({gi, day});
            out.setValue(QStringLiteral("%1日").arg(day + 1), cell.second);
            total.add(cell);
        }
        total.post(out);
    }
    out.mergeChanges();
    out.first();
    return out;
}

ProcedureFn monthTotal(const QString &lines, bool down)
{
    return [lines, down](Connection &conn, ProcedureCall &call) {
        const MonthCells m = readMonth(conn, call, lines);
        call.rows = std::make_shared<Dataset>(down ? daysDown(m) : daysAcross(m));
    };
}

} // namespace
} // namespace salestotals

void registerSalesTotalProcedures()
{
    procedures::add(QStringLiteral("P_QryQTSaleTotal"), salestotals::monthTotal(salestotals::kTillLines, false));
    procedures::add(QStringLiteral("P_QryQTSaleTotal_2"), salestotals::monthTotal(salestotals::kTillLines, true));
    procedures::add(QStringLiteral("P_QryHTSaleTotal"), salestotals::monthTotal(salestotals::kDeliveryLines, false));
    procedures::add(QStringLiteral("P_QryHTSaleTotal_2"), salestotals::monthTotal(salestotals::kDeliveryLines, true));
}

} // namespace tavro::db
