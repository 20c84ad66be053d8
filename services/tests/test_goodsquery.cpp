// Goods price and stock lookups on both engines.

#include "servicestest.h"

#include "tavro/services/goodsquery.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::services;

namespace {

// Gives each case two goods with opposite flags and a few stock rows; the expected figures below
// are worked out from these.
class GoodsQueryTest : public servicestest::ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // A skip in the base SetUp just returns from that function, so this one has to stop by
        // itself before it uses the connection.
        if (IsSkipped())
            return;
        // The second goods has no cost price at all, which lets the price test check that NULL is
        // read as 0.
        conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, CostPrice, MaxBPrice, MinSPrice, StopFlag, DiscountFlag, StoreFlag, "
                                 "CombineFlag, NewFlag) VALUES ('0101', 'A', 12.5, 20, 30, 1, 0, 1, 0, 1), ('0102', 'B', NULL, 0, 0, 0, 1, 0, 1, 0)"));
        conn->exec(QStringLiteral("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity) VALUES ('0101', '01', 3), ('0101', '02', 4), ('0102', '01', 10)"));
        conn->exec(QStringLiteral("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES ('0101', '01', 'C', 'S', 2.5)"));
    }
};

TEST_P(GoodsQueryTest, StockSumsNarrowByWhatIsGiven)
{
    EXPECT_EQ(GetStockQty(*conn, QStringLiteral("01"), QStringLiteral("0101")), 3);
    // An empty argument drops its condition: store 01 holds 3 and 10, goods 0101 has 3 and 4, and
    // all rows together make 17.
    EXPECT_EQ(GetStockQty(*conn, QStringLiteral("01"), QString()), 13);
    EXPECT_EQ(GetStockQty(*conn, QString(), QStringLiteral("0101")), 7);
    EXPECT_EQ(GetStockQty(*conn, QString(), QString()), 17);
    // The quote and the percent sign must be taken as plain text, so they match no row and the sum
    // is 0.
    EXPECT_EQ(GetStockQty(*conn, QStringLiteral("0'1"), QStringLiteral("%")), 0);
    EXPECT_EQ(GetStockQtyColorSize(*conn, QStringLiteral("01"), QStringLiteral("0101"), QStringLiteral("C"), QStringLiteral("S")), 2.5);
    EXPECT_EQ(GetStockQtyColorSize(*conn, QStringLiteral("01"), QStringLiteral("0101"), QStringLiteral("C"), QStringLiteral("X")), 0);
}

TEST_P(GoodsQueryTest, FlagsByKind)
{
    // The two rows are opposites, so every kind is seen both set and clear.
    const bool expected[2][5] = {{true, false, true, false, true}, {false, true, false, true, false}};
    for (int kind = 1; kind <= 5; ++kind) {
        EXPECT_EQ(GoodsHasFlag(*conn, QStringLiteral("0101"), kind), expected[0][kind - 1]) << kind;
        EXPECT_EQ(GoodsHasFlag(*conn, QStringLiteral("0102"), kind), expected[1][kind - 1]) << kind;
    }
    EXPECT_FALSE(GoodsHasFlag(*conn, QStringLiteral("none"), 1));
    // An unknown kind is an error, while an unknown goods simply has no flag.
    EXPECT_THROW(GoodsHasFlag(*conn, QStringLiteral("0101"), 6), DbError);
}

// Every mode as one table: partner filter, the tie on "latest", a missing goods, prices of 0.
TEST_P(GoodsQueryTest, PriceModes)
{
    // Without these tables the inserts below would fail, so the case is skipped instead.
    if (!conn->tableExists(QStringLiteral("CKJHCheck")) || !conn->tableExists(QStringLiteral("CKXSCheck")))
        GTEST_SKIP() << "the document tables are not in this schema yet";
    // Receipts: R1 (S1, day 1), R2 and R3 (S1 and S2, day 3: a tie), R4 not approved, R5 with price 0.
    conn->exec(QStringLiteral("INSERT INTO CKJHCheck (OrderNo, SupplierNo, OrderDate, CheckFlag) VALUES "
                             "('R1', 'S1', '2026-01-01 10:00:00', 1), ('R2', 'S1', '2026-01-03 00:00:00', 1), "
                             "('R3', 'S2', '2026-01-03 00:00:00', 1), ('R4', 'S1', '2026-02-01 00:00:00', 0), ('R5', 'S2', '2026-01-02 00:00:00', 1)"));
    // R4 has the latest date and the highest price but is not approved, so 99 must not turn up in
    // any result. The 0 in R5 must not win as the lowest price, and R2 holds the goods twice to
    // make the choice within one receipt visible.
    conn->exec(QStringLiteral("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Price) VALUES "
                             "('R1', 1, '0101', 9), ('R2', 1, '0101', 11), ('R2', 2, '0101', 10.5), ('R3', 1, '0101', 8), "
                             "('R4', 1, '0101', 99), ('R5', 1, '0101', 0)"));
    conn->exec(QStringLiteral("INSERT INTO CKXSCheck (OrderNo, ClientNo, OrderDate, CheckFlag) VALUES "
                             "('D1', 'K1', '2026-01-05 00:00:00', 1), ('D2', 'K2', '2026-01-04 00:00:00', 1)"));
    conn->exec(QStringLiteral("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Price) VALUES "
                             "('D1', 1, '0101', 30), ('D2', 1, '0101', 35)"));
    struct Case {
        const char *partner;
        const char *goods;
        int mode;
        double expected;
    };
    // Modes 2 to 4 expect the latest, highest and lowest receipt price, modes 5 to 7 the same for
    // sales. For supplier S1 that is 11, 11 and 9. Without a supplier, mode 2 expects 8 from R3,
    // although R2 has the same date. An unknown mode, partner or goods gives 0.
    const Case cases[] = {
        {"", "0101", 1, 12.5}, {"", "0102", 1, 0},    {"", "none", 1, 0},   {"", "0101", 8, 20},   {"", "0101", 9, 30},
        {"", "0101", 2, 8},    {"S1", "0101", 2, 11}, {"S2", "0101", 2, 8}, {"S9", "0101", 2, 0},  {"", "none", 2, 0},
        {"", "0101", 3, 11},   {"S2", "0101", 3, 8},  {"", "0101", 4, 8},   {"S1", "0101", 4, 9},  {"S2", "0101", 4, 8},
        {"", "0101", 5, 30},   {"K2", "0101", 5, 35}, {"", "0101", 6, 35},  {"K1", "0101", 6, 30}, {"", "0101", 7, 30},
        {"", "0101", 0, 0},    {"'", "0101", 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetGoodsPrice(*conn, QString::fromLatin1(c.partner), QString::fromLatin1(c.goods), c.mode), c.expected)
            << c.partner << "/" << c.goods << "/" << c.mode;
}

// An explicit barcode (with a BarNo) wins over a composed one of the same text; values are bound,
// so LIKE wildcards and quotes match only themselves.
TEST_P(GoodsQueryTest, SkuBarcodeLeadsToItsVariant)
{
    // The doubled quote is SQL for a single one, so the stored barcode is X'%. B1 exists once
    // composed and twice explicit, which tests both the preference and the choice between explicit
    // ones.
    conn->exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo, BarNo) VALUES "
                              "('0101', 'B1', 'C1', 'S1', NULL), ('0102', 'B1', 'C2', 'S2', 7), ('0102', 'B1', 'C3', 'S3', 9), "
                              "('0101', 'X''%', 'C1', 'S2', NULL)"));
    SkuHit hit;
    ASSERT_TRUE(FindSkuBarcode(*conn, QStringLiteral("B1"), hit));
    // BarNo 7 is expected to win over 9, and both over the composed row of goods 0101.
    EXPECT_EQ(hit.goodsNo + hit.colorNo + hit.sizeNo, QStringLiteral("0102C2S2"));
    ASSERT_TRUE(FindSkuBarcode(*conn, QStringLiteral("X'%"), hit));
    EXPECT_EQ(hit.goodsNo + hit.colorNo + hit.sizeNo, QStringLiteral("0101C1S2"));
    // Cleared because the lookups above have filled it; the last check can then show that a failed
    // lookup writes nothing into it.
    hit = {};
    EXPECT_FALSE(FindSkuBarcode(*conn, QStringLiteral("B%"), hit));
    EXPECT_FALSE(FindSkuBarcode(*conn, QStringLiteral("X' OR '1'='1"), hit));
    EXPECT_TRUE(hit.goodsNo.isEmpty());
}

// Parameterised tests do not run until they are instantiated, so without this line the cases above
// would not be executed.
TAVRO_INSTANTIATE_ENGINES(GoodsQueryTest);

} // namespace
