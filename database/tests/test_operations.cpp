/*
 * Checks the figures returned by the Operations statement against a small set of rows whose totals
 * can be worked out by hand. createSales() inserts the rows, overview() runs the statement for a
 * date range and an optional shop, and figures() turns the single result row into a map by column
 * name. The first test needs createSales() to run before it queries; the second leaves it out on
 * purpose, to see the result without those sales.
 */
#include "accounttest.h"

#include "tavro/platform/dataset.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// The business overview of the dashboard over the shipped shop, till sale, delivery, receipt and
// account tables.
class OperationsTest : public MigratedTest {
protected:
    Dataset overview(const QString &begin, const QString &end, const QString &shop = {})
    {
        return conn->query(QStringLiteral("Exec Operations :b,:e,:s"),
                           NamedParams{{QStringLiteral("b"), begin}, {QStringLiteral("e"), end}, {QStringLiteral("s"), shop}});
    }

    void createSales()
    {
        rows("INSERT INTO QTShop (ShopNo, ShopCode) VALUES (?,?)", {{"S1", "S1"}, {"S2", "S2"}});
        // Q2 falls in the last second of 2 March and Q3 on the first instant of 3 March, so a
        // range ending on 2 March must take in the one and leave out the other.
        rows("INSERT INTO QTSaleOrder (OrderNo, OrderDate, ShopNo, Amount, RealAmount, CashAmount, CardAmount, BankCardAmount, Card1Amount, WXAmount)"
             " VALUES (?,?,?,?,?,?,?,?,?,?)",
             {{"Q1", at("2026-03-01 10:00:00"), "S1", 100.0, 95.0, 50.0, 20.0, 25.0, 0.0, 0.0},
              {"Q2", at("2026-03-02 23:59:59"), "S2", 40.0, 40.0, 0.0, 0.0, 0.0, 10.0, 30.0},
              {"Q3", at("2026-03-03 00:00:00"), "S1", 999.0, 999.0, 999.0, 0.0, 0.0, 0.0, 0.0}});
        // Q1's negative line is a return: sold quantity is 3 + 2 = 5 and returned quantity 1, not
        // a net 4.
        rows("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, Quantity, Amount) VALUES (?,?,?,?)",
             {{"Q1", 1, 3.0, 120.0}, {"Q1", 2, -1.0, -20.0}, {"Q2", 1, 2.0, 40.0}, {"Q3", 1, 9.0, 999.0}});
        // X1 less the type 2 order X2 gives 500 - 80 = 420; X3 has CheckFlag 0 and must not count.
        rows("INSERT INTO CKXSCheck (OrderNo, OrderDate, InOutTypeNo, Amount, CheckFlag) VALUES (?,?,?,?,?)",
             {{"X1", at("2026-03-01 08:00:00"), 1, 500.0, 1}, {"X2", at("2026-03-02 08:00:00"), 2, 80.0, 1}, {"X3", at("2026-03-02 09:00:00"), 1, 700.0, 0}});
        rows("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, Quantity) VALUES (?,1,?)", {{"X1", 10.0}, {"X2", 2.0}, {"X3", 7.0}});
        // Settlement accounts 001 现金 and 002 工商银行 are the seeds every account set starts with.
        // Receipts count the money they took in: a settlement less what it wrote off, a prepayment
        // whole, an offset against the advance (type 3) nothing.
        rows("INSERT INTO XSReceive (OrderNo, OrderDate, PayType, Amount, AdjustAmount, CheckFlag, RePayType) VALUES (?,?,?,?,?,?,?)",
             {{"R1", at("2026-03-01 09:00:00"), 1, 310.0, 10.0, 1, "001"}, {"R2", at("2026-03-01 09:00:00"), 2, 150.0, 0.0, 1, "002"},
              {"R3", at("2026-03-01 09:00:00"), 1, 1.0, 0.0, 0, "001"}, {"R4", at("2026-03-01 09:00:00"), 3, 70.0, 0.0, 1, "001"}});
    }

    static QMap<QString, double> figures(const Dataset &ds)
    {
        QMap<QString, double> out;
        for (const QString &f : ds.fieldNames())
            out.insert(f, ds.value(0, f).toDouble());
        return out;
    }
};

TEST_P(OperationsTest, SumsTheApprovedBusinessOfWholeDays)
{
    createSales();
    const QMap<QString, double> all = figures(overview(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-02")));
    // QSaleAmount adds RealAmount, 95 + 40 = 135, not Amount, which would give 140. QOrtherAmount
    // joins Card1Amount and WXAmount, 10 + 30 = 40.
    const QMap<QString, double> expected{
        {QStringLiteral("ShopQty"), 2},        {QStringLiteral("QSaleQty"), 5},        {QStringLiteral("QSaleAmount"), 135},
        {QStringLiteral("QSaleOutQty"), 1},    {QStringLiteral("QCashAmount"), 50},    {QStringLiteral("QCardAmount"), 20},
        {QStringLiteral("QBankCardAmount"), 25}, {QStringLiteral("QOrtherAmount"), 40}, {QStringLiteral("HSaleQty"), 10},
        {QStringLiteral("HSaleOutQty"), 2},    {QStringLiteral("HSaleAmount"), 420},   {QStringLiteral("HCashAmount"), 300},
        {QStringLiteral("HBankCardAmount"), 150}};
    // Comparing whole maps also fails on a missing or additional column.
    EXPECT_EQ(all, expected);
    // One shop; a period without business.
    const QMap<QString, double> s2 = figures(overview(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-02"), QStringLiteral("S2")));
    EXPECT_EQ(s2.value(QStringLiteral("QSaleAmount")), 40);
    EXPECT_EQ(s2.value(QStringLiteral("QSaleQty")), 2);
    const QMap<QString, double> none = figures(overview(QStringLiteral("2025-01-01"), QStringLiteral("2025-01-31")));
    EXPECT_EQ(none.value(QStringLiteral("HSaleAmount")), 0);
    // Shops are counted whether or not they sold anything in the period.
    EXPECT_EQ(none.value(QStringLiteral("ShopQty")), 2);
}

TEST_P(OperationsTest, AnAccountSetWithoutSalesHasAnEmptyOverview)
{
    const Dataset ds = overview(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"));
    ASSERT_EQ(ds.rowCount(), 1);
    EXPECT_EQ(ds.fieldCount(), 13);
    // ShopQty must be 0 only where there is no QTShop table; with the table present its value is
    // left unchecked.
    for (const QString &f : ds.fieldNames())
        if (!conn->tableExists(QStringLiteral("QTShop")) || f != QLatin1String("ShopQty"))
            EXPECT_EQ(ds.value(0, f).toDouble(), 0) << qPrintable(f);
    // A begin that is no date must raise an error rather than return an empty overview.
    EXPECT_THROW(overview(QStringLiteral("昨天"), QStringLiteral("2026-03-31")), DbError);
}

TAVRO_INSTANTIATE_ENGINES(OperationsTest);

} // namespace
