#include "accounttest.h"

#include "tavro/platform/dataset.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// The monthly sales cross-tables over a small March: two stores, two goods of two brands and types,
// till sales and back-office deliveries with a return-in, an unapproved delivery and sales of the
// months around it.
class SalesTotalsTest : public MigratedTest {
protected:
    void SetUp() override
    {
        MigratedTest::SetUp();
        if (IsSkipped())
            return;
        rows("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES (?,?,?)", {{"K1", "01", "总仓"}, {"K2", "02", "门店"}});
        rows("INSERT INTO JBBrand (BrandNo, BrandCode, BrandName) VALUES (?,?,?)", {{"B1", "B1", "海风"}, {"B2", "B2", "山野"}});
        rows("INSERT INTO JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, AutoCode) VALUES (?,?,?,?)",
             {{"T1", "01", "上装", "0001"}, {"T2", "02", "衬衫", "00010001"}, {"T3", "03", "鞋", "0002"}});
        rows("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BrandNo, GoodsTypeNo) VALUES (?,?,?,?,?)",
             {{"G1", "SP001", "衬衫", "B1", "T2"}, {"G2", "SP002", "跑鞋", "B2", "T3"}});
        rows("INSERT INTO QTSaleOrder (OrderNo, OrderDate, StoreNo, Amount) VALUES (?,?,?,?)",
             {{"Q1", at("2026-03-01 10:00:00"), "K2", 0.0}, {"Q2", at("2026-03-31 23:59:59"), "K2", 0.0},
              {"Q3", at("2026-03-05 12:00:00"), "K1", 0.0}, {"Q0", at("2026-02-28 23:59:59"), "K2", 0.0},
              {"Q4", at("2026-04-01 00:00:00"), "K2", 0.0}});
        rows("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Amount) VALUES (?,?,?,?,?)",
             {{"Q1", 1, "G1", 2.0, 200.0}, {"Q1", 2, "G2", 1.0, 300.0}, {"Q2", 1, "G1", 1.0, 100.0}, {"Q3", 1, "G2", -1.0, -300.0},
              {"Q0", 1, "G1", 5.0, 500.0}, {"Q4", 1, "G1", 5.0, 500.0}});
        rows("INSERT INTO CKXSCheck (OrderNo, OrderDate, StoreNo, InOutTypeNo, CheckFlag) VALUES (?,?,?,?,?)",
             {{"X1", at("2026-03-02 08:00:00"), "K1", 1, 1}, {"X2", at("2026-03-02 09:00:00"), "K1", 2, 1},
              {"X3", at("2026-03-02 10:00:00"), "K1", 1, 0}});
        rows("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Amount) VALUES (?,?,?,?,?)",
             {{"X1", 1, "G1", 10.0, 1000.0}, {"X1", 2, "G2", 4.0, 1200.0}, {"X2", 1, "G1", 1.0, 100.0}, {"X3", 1, "G1", 7.0, 700.0}});
    }

    Dataset run(const char *procedure, int grouping, const char *store = "", const char *type = "", const char *goods = "",
                const char *brand = "")
    {
        return conn->query(QStringLiteral("exec %1 :Month, :Total, :Store, :Type, :Goods, :Brand").arg(QLatin1String(procedure)),
                           Params{QStringLiteral("2026-03-1"), grouping, QString::fromUtf8(store), QString::fromUtf8(type),
                                  QString::fromUtf8(goods), QString::fromUtf8(brand)});
    }

    // The value of a cell: the row whose first column is label, the named column.
    static double cell(const Dataset &ds, const QString &label, const char *field)
    {
        for (int i = 0; i < ds.rowCount(); ++i)
            if (ds.value(i, 0).toString() == label || (ds.fieldCount() > 1 && ds.value(i, 1).toString() == label))
                return ds.value(i, QString::fromUtf8(field)).toDouble();
        ADD_FAILURE() << "no row " << label.toStdString();
        return 0;
    }
};

// Days down: every day of the month is a row, a quantity and an amount column per group and the
// day's totals last; sales outside the month and unapproved deliveries are left out.
TEST_P(SalesTotalsTest, DaysDownByGrouping)
{
    struct Case {
        const char *procedure;
        int grouping;
        const char *day;
        const char *field;
        double value;
    } cases[] = {
        {"P_QryQTSaleTotal_2", 1, "2026-03-01", "门店金额", 500},
        {"P_QryQTSaleTotal_2", 1, "2026-03-31", "门店数量", 1},
        {"P_QryQTSaleTotal_2", 1, "2026-03-05", "总仓金额", -300},
        {"P_QryQTSaleTotal_2", 1, "2026-03-02", "合计金额", 0},
        {"P_QryQTSaleTotal_2", 2, "2026-03-01", "衬衫金额", 200},
        {"P_QryQTSaleTotal_2", 3, "2026-03-01", "山野数量", 1},
        {"P_QryQTSaleTotal_2", 4, "2026-03-31", "衬衫金额", 100},
        {"P_QryHTSaleTotal_2", 1, "2026-03-02", "总仓金额", 2100},
        {"P_QryHTSaleTotal_2", 2, "2026-03-02", "衬衫数量", 9},
        {"P_QryHTSaleTotal_2", 3, "2026-03-02", "合计数量", 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.procedure) + " " + c.field);
        const Dataset ds = run(c.procedure, c.grouping);
        ASSERT_EQ(ds.rowCount(), 31);
        EXPECT_EQ(ds.fieldName(0), QStringLiteral("日期"));
        EXPECT_EQ(ds.fieldName(ds.fieldCount() - 1), QStringLiteral("合计金额"));
        EXPECT_DOUBLE_EQ(cell(ds, QString::fromLatin1(c.day), c.field), c.value);
    }
    // The third column holds the first group's amounts, the chart's first series.
    const Dataset byStore = run("P_QryQTSaleTotal_2", 1);
    EXPECT_EQ(byStore.fieldNames(), (QStringList{QStringLiteral("日期"), QStringLiteral("总仓数量"), QStringLiteral("总仓金额"),
                                                 QStringLiteral("门店数量"), QStringLiteral("门店金额"), QStringLiteral("合计数量"),
                                                 QStringLiteral("合计金额")}));
}

// Days across: a row per group labelled by code and name, each day's amount, the month's totals;
// the filters narrow the lines before they are grouped.
TEST_P(SalesTotalsTest, DaysAcrossAndFilters)
{
    const Dataset byGoods = run("P_QryQTSaleTotal", 2);
    ASSERT_EQ(byGoods.rowCount(), 2);
    EXPECT_EQ(byGoods.fieldCount(), 2 + 31 + 2);
    EXPECT_EQ(byGoods.value(0, QStringLiteral("编号")).toString(), QStringLiteral("SP001"));
    EXPECT_DOUBLE_EQ(cell(byGoods, QStringLiteral("SP001"), "1日"), 200);
    EXPECT_DOUBLE_EQ(cell(byGoods, QStringLiteral("SP001"), "31日"), 100);
    EXPECT_DOUBLE_EQ(cell(byGoods, QStringLiteral("SP001"), "合计数量"), 3);
    EXPECT_DOUBLE_EQ(cell(byGoods, QStringLiteral("SP002"), "合计金额"), 0);

    struct Case {
        const char *store, *type, *goods, *brand;
        double amount;
    } cases[] = {
        {"门店", "", "", "", 600},      // the store's two sales
        {"", "0001", "", "", 300},      // a type's subtree: shirts under 上装
        {"", "", "002", "", 0},         // goods code contained: the shoes, sold and returned
        {"", "", "", "海风", 300},
        {"O'Neil", "", "", "", 0},      // a quote in a filter is a value, not SQL
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.store) + c.type + c.goods + c.brand);
        const Dataset ds = run("P_QryQTSaleTotal", 1, c.store, c.type, c.goods, c.brand);
        double total = 0;
        for (int i = 0; i < ds.rowCount(); ++i)
            total += ds.value(i, QStringLiteral("合计金额")).toDouble();
        EXPECT_DOUBLE_EQ(total, c.amount);
    }
    EXPECT_THROW(conn->query(QStringLiteral("exec P_QryHTSaleTotal '',1,'','','',''")), DbError);
}

TAVRO_INSTANTIATE_ENGINES(SalesTotalsTest);

} // namespace
