// The unit columns of lines that statements make, worked out in SQL on both engines, against the
// rule a window keeps for a line and the number text it shows.

#include "servicestest.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/numbertext.h"
#include "tavro/services/goodsline.h"
#include "tavro/services/lineunitsql.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::services;

namespace {

class LineUnitSqlTest : public servicestest::ServicesTest {};

// Every quantity 1-300 in boxes of 2, 3, 6, 10, 12, 24 and 48 either sign, and figures at the
// edges of the text (rounding noise, the tenth decimal, below it, large, beyond a double's
// digits), read by SQL as
// numberToText writes them.
TEST_P(LineUnitSqlTest, TheSqlNumberTextIsTheProgramsOwn)
{
    std::vector<double> values{0, -0.0, 0.1 + 0.2, 1e-10, -1e-12, 4e-11, 6e-11, 123456.0833333333, 98765432.5, -0.5, 2.0 / 3, 1e-5, 25.0 / 12,
                               3172362.1, -1234567.123456789, 98765432.12345678, 876543210.5, 999999.99999999};
    for (int box : {2, 3, 6, 10, 12, 24, 48})
        for (int q = 1; q <= 300; ++q) {
            values.push_back(q * (1.0 / box));
            values.push_back(-q * (1.0 / box));
            values.push_back(q / double(box));
        }
    conn->exec(QStringLiteral("CREATE TEMP TABLE tNumbers (I INTEGER, V DOUBLE PRECISION)"));
    Connection::Statement insert(*conn, QStringLiteral("INSERT INTO tNumbers (I, V) VALUES (?, ?)"));
    conn->begin();
    for (size_t i = 0; i < values.size(); ++i)
        insert.exec(Params{int(i), values[i]});
    conn->commit();
    const Dataset shown = conn->query(QStringLiteral("SELECT I, %1 AS T FROM tNumbers ORDER BY I").arg(numberToTextSql(QStringLiteral("V"))));
    ASSERT_EQ(shown.rowCount(), int(values.size()));
    for (int r = 0; r < shown.rowCount(); ++r)
        EXPECT_EQ(shown.value(r, QStringLiteral("T")).toString(), numberToText(values[r])) << values[r];
    EXPECT_TRUE(conn->scalar(QStringLiteral("SELECT %1").arg(numberToTextSql(QStringLiteral("NULL")))).isNull());
}

// Lines stored with texts of another quantity: the columns SQL works out for them (their own
// quantity, and that quantity negated as a red copy takes it) are those the window's rule writes;
// a line without a unit keeps what it holds.
TEST_P(LineUnitSqlTest, TheSqlUnitColumnsAreThoseTheWindowKeeps)
{
    conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, SmallUnit, SmallUnitQty, BigUnit, BigUnitQty) "
                              "VALUES ('G1', 'SP001', '袜子', '双', '只', 2, '箱', 12)"));
    const struct {
        double quantity;
        const char *unit;
        double rate;
    } lines[] = {{6, "箱", 1.0 / 12}, {25, "箱", 1.0 / 12}, {7, "只", 2}, {8, "双", 1}, {0, "箱", 1.0 / 12}, {3, "", 1}};
    Connection::Statement insert(*conn, QStringLiteral("INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Unit, UnitRate, "
                                                       "UnitQuantity, MixUnit) VALUES ('X1', ?, 'G1', ?, ?, ?, 99, '99件')"));
    for (size_t i = 0; i < std::size(lines); ++i)
        insert.exec(Params{int(i + 1), lines[i].quantity, QString::fromUtf8(lines[i].unit), lines[i].rate});
    for (const char *quantity : {"d.Quantity", "-d.Quantity"}) {
        SCOPED_TRACE(quantity);
        const QString q = QLatin1String(quantity);
        // The window's rule on each line as a dataset holds it, the quantity set as the copy sets it.
        Dataset window = conn->query(QStringLiteral("SELECT %1 AS Quantity, d.Unit, d.UnitRate, d.UnitQuantity, d.MixUnit, g.BaseUnit, g.SmallUnit, "
                                                    "g.SmallUnitQty, g.BigUnit, g.BigUnitQty, %2 AS SqlQty, %3 AS SqlMix FROM XSOrderDetail d "
                                                    "JOIN JBGoods g ON g.GoodsNo=d.GoodsNo ORDER BY d.SerialNo")
                                         .arg(q, unitQuantitySql(q, QStringLiteral("d")), mixUnitSql(q, QStringLiteral("d"))));
        ASSERT_EQ(window.rowCount(), int(std::size(lines)));
        for (int r = 0; r < window.rowCount(); ++r) {
            SCOPED_TRACE(r);
            window.moveTo(r);
            window.edit();
            SyncUnitQuantity(window);
            window.post();
            EXPECT_EQ(window.text(QStringLiteral("SqlMix")), window.text(QStringLiteral("MixUnit")));
            EXPECT_DOUBLE_EQ(window.toDouble(QStringLiteral("SqlQty")), window.toDouble(QStringLiteral("UnitQuantity")));
        }
        // the line without a unit
        EXPECT_EQ(window.value(5, QStringLiteral("SqlMix")).toString(), QStringLiteral("99件"));
        EXPECT_EQ(window.value(5, QStringLiteral("SqlQty")).toDouble(), 99);
        EXPECT_EQ(window.value(0, QStringLiteral("SqlMix")).toString(), QLatin1String(quantity).startsWith(QLatin1Char('-')) ? QStringLiteral("-0.5箱") : QStringLiteral("0.5箱"));
    }
}

} // namespace

TAVRO_INSTANTIATE_ENGINES(LineUnitSqlTest);
