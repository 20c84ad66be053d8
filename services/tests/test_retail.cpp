/*
 * Writes a few rows of cards, goods, promotions and vouchers, calls the retail services on them
 * and reads the tables back. The cases lean on DownLogNo, the change number: a service that writes
 * a row gives it a number above the highest in the table, so the seeded numbers decide the
 * expected ones. Steps within a test often build on the rows the step before left, so their order
 * matters. The promotion window and the voucher codes are plain calculations and need no rows.
 */
#include "servicestest.h"

#include "tavro/platform/usererror.h"
#include "tavro/services/retail.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::services;

namespace {

// Reads a card back by its code, so that the tests compare what is stored and not what a service
// returned.
class RetailRulesTest : public servicestest::ServicesTest {
protected:
    double balance(const char *card) { return conn->scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode=?"), Params{card}).toDouble(); }
    // The number is read as 64 bits, the width in which the tests go on counting.
    qint64 logNo(const char *card)
    {
        return conn->scalar(QStringLiteral("SELECT DownLogNo FROM QTCards WHERE CardsCode=?"), Params{card}).toLongLong();
    }
};

// Top-ups move balances relative to what the card holds, each write a new change number; a record
// moved to another card takes its whole amount along.
TEST_P(RetailRulesTest, TopUpChangesMoveTheRightCardsByTheRightAmounts)
{
    // C2 holds the highest change number, 7, which is where the counting below starts. C1 begins
    // with 10, so a service that set the balance instead of adding to it would be caught.
    conn->exec(QStringLiteral("INSERT INTO QTCards (CardNo, CardsCode, CardType, Amount, DownLogNo) VALUES "
                              "('1','C1','储值卡',10,5),('2','C2','储值卡',0,7)"));
    // The amounts are those of the top-up record before and after the change, while c1 and c2 are
    // the balances both cards must then show.
    struct Step {
        const char *oldCard;
        double oldAmount;
        const char *newCard;
        double newAmount;
        double c1, c2;
    };
    // The steps run on one another's balances. C1 goes 10 + 120 = 130, then 130 - 120 + 170 = 180,
    // and the move takes the whole 170 off it and puts it on C2. An empty old card stands for a
    // record that did not exist before.
    const Step steps[] = {
        {"", 0, "C1", 120, 130, 0},       // a new top-up of 100 + 20
        {"C1", 120, "C1", 170, 180, 0},   // edited to 150 paid in: 50 more
        {"C1", 170, "C2", 170, 10, 170},  // moved to another card
        {"C2", 170, "C2", 170, 10, 170},  // saved unchanged
    };
    qint64 lastLog = 7;
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.oldCard) + "->" + s.newCard);
        ApplyTopUpChange(*conn, QString::fromLatin1(s.oldCard), s.oldAmount, QString::fromLatin1(s.newCard), s.newAmount);
        EXPECT_DOUBLE_EQ(balance("C1"), s.c1);
        EXPECT_DOUBLE_EQ(balance("C2"), s.c2);
        // A change on one card takes one new number, even when the amount stays the same. A move
        // writes two cards, the old one first, so the new card ends up two above the last number.
        EXPECT_EQ(logNo(s.newCard), lastLog + (QLatin1String(s.oldCard) == QLatin1String(s.newCard) || !*s.oldCard ? 1 : 2));
        // The highest number may sit on either card after a move.
        lastLog = std::max(logNo("C1"), logNo("C2"));
    }
    // A card that does not exist must raise an error, or the money paid in would vanish without a
    // trace.
    EXPECT_THROW(AddCardBalance(*conn, QStringLiteral("NONE"), 5), UserError);
}

// Covers the edges, the overlap and the range beyond the last band, where the discount is 100,
// meaning full price.
TEST_P(RetailRulesTest, PointsFallInTheirBand)
{
    // The bands are inserted out of order and overlap between 4000 and 5000, so the result must
    // not depend on the order of the rows. 4500 fits two bands and takes 95, that of the one
    // starting lower.
    conn->exec(QStringLiteral("INSERT INTO QTCardDiscount (IntegralNo, DownAmount, UpAmount, Discount) VALUES "
                              "('2',1000,5000,95),('1',0,1000,98),('3',4000,9000,90)"));
    // A binary hair past a band's edge (points worked out by a division) is still the edge.
    const std::pair<double, double> cases[] = {{0, 98},    {999.5, 98}, {1000, 98},   {1000.0000000000001, 98}, {1000.5, 95},
                                               {4500, 95}, {8000, 90},  {9000.000000000002, 90}, {9000.5, 100}};
    // An upper edge belongs to the lower band: 1000 gives 98 and 1000.5 gives 95. The odd values
    // are the doubles next to 1000 and 9000, and without a tolerance the second would fall out of
    // the last band and lose its 90.
    for (const auto &[points, discount] : cases)
        EXPECT_DOUBLE_EQ(PointsDiscount(*conn, points), discount) << points;
}

// The goods that stand for a promotion's gift are made on first use and found again afterwards, so
// a second call must return the same number and add no row.
TEST_P(RetailRulesTest, GiftGoodsIsCreatedOnce)
{
    // Gives the next key and change number something to follow: 0001000004 leads to 0001000005,
    // and 9 leads to 10.
    conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, DownLogNo) VALUES ('0001000004','A1','甲',9)"));
    const QString no = EnsurePromotionGiftGoods(*conn, QStringLiteral("0001"));
    EXPECT_EQ(no, QStringLiteral("0001000005"));
    EXPECT_EQ(EnsurePromotionGiftGoods(*conn, QStringLiteral("0001")), no);
    const Dataset g = conn->query(QStringLiteral("SELECT * FROM JBGoods WHERE GoodsCode='ZS001'"));
    // An assertion that ends the test, since the checks below read row 0.
    ASSERT_EQ(g.rowCount(), 1);
    EXPECT_EQ(g.text(QStringLiteral("GoodsName")), QStringLiteral("优惠返利(买送)"));
    EXPECT_EQ(g.text(QStringLiteral("BarCode")), QStringLiteral("ZS001"));
    EXPECT_EQ(g.value(0, QStringLiteral("DownLogNo")).toInt(), 10);
    EXPECT_EQ(g.value(0, QStringLiteral("StoreFlag")).toInt(), 1);
    // The goods need a barcode row for colour 001 and size 001 as well, exactly one after both
    // calls.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBClothBarCode WHERE GoodsNo=? AND ColorNo='001' AND SizeNo='001'"), Params{no}).toInt(), 1);
}

// Approval writes the kind's promotion into the goods, un-approval restores what the lines took;
// goods of no line stay as they are.
TEST_P(RetailRulesTest, PromotionPriceKindsRoundTripTheGoods)
{
    // G1 carries earlier promotion values that must come back later, G2 has none, and G3 appears
    // in no line of the orders.
    conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, SalesType, SalesPrice, SalesQty, FinishSaleQty, DownLogNo) VALUES "
                              "('G1','A1',0,50,3,2,4),('G2','A2',0,0,0,1,1),('G3','A3',0,9,9,9,2)"));
    // salesType 0 marks a kind that writes nothing into the goods, and dated tells whether the
    // period is copied too.
    struct Case {
        int kind;
        int salesType;
        bool dated;
    };
    // Kind 3 has to come last or find the goods reset: it expects the FinishSaleQty of 2 that the
    // end of each earlier round puts back.
    for (const Case &c : {Case{6, 1, true}, Case{7, 2, false}, Case{8, 3, true}, Case{3, 0, false}}) {
        SCOPED_TRACE(c.kind);
        const QString no = QStringLiteral("CX%1").arg(c.kind);
        conn->exec(QStringLiteral("INSERT INTO QTCXOrder (OrderNo, CXFlag, BeginDate, EndDate) VALUES (?,?,'2026-12-01 00:00:00','2026-12-31 00:00:00')"),
                   Params{no, c.kind});
        // The old values of the G1 line, 50 and 3, equal what the goods hold, as un-approval reads
        // them from the line. The third line has no goods number and must be passed over.
        conn->exec(QStringLiteral("INSERT INTO QTCXOrderDetail (OrderNo, SerialNo, GoodsNo, SalesPrice, SalesQty, OldSalesPrice, OldSalesQty) "
                                  "VALUES (?,1,'G1',40,10,50,3),(?,2,'G2',20,5,0,0),(?,3,NULL,1,1,1,1)"),
                   Params{no, no, no});
        // Taken after the order is written and before approval, so the checks can count from it
        // whatever the earlier rounds have used.
        const qint64 before = conn->scalar(QStringLiteral("SELECT MAX(DownLogNo) FROM JBGoods")).toLongLong();
        WritePromotionToGoods(*conn, no, true);
        Dataset g = conn->query(QStringLiteral("SELECT * FROM JBGoods ORDER BY GoodsNo"));
        if (c.salesType == 0) {
            EXPECT_EQ(g.value(0, QStringLiteral("SalesType")).toInt(), 0);
            EXPECT_DOUBLE_EQ(g.value(0, QStringLiteral("FinishSaleQty")).toDouble(), 2);
            // Nothing was written for this kind, so there is nothing to take back.
            continue;
        }
        EXPECT_EQ(g.value(0, QStringLiteral("SalesType")).toInt(), c.salesType);
        EXPECT_DOUBLE_EQ(g.value(0, QStringLiteral("SalesPrice")).toDouble(), 40);
        EXPECT_DOUBLE_EQ(g.value(1, QStringLiteral("SalesQty")).toDouble(), 5);
        // Approval starts the sold quantity anew, from 2 to 0.
        EXPECT_DOUBLE_EQ(g.value(0, QStringLiteral("FinishSaleQty")).toDouble(), 0);
        EXPECT_EQ(g.value(0, QStringLiteral("SBeginDate")).isNull(), !c.dated);
        EXPECT_EQ(g.value(0, QStringLiteral("DownLogNo")).toLongLong(), before + 1);
        EXPECT_DOUBLE_EQ(g.value(2, QStringLiteral("SalesPrice")).toDouble(), 9);
        WritePromotionToGoods(*conn, no, false);
        g = conn->query(QStringLiteral("SELECT * FROM JBGoods ORDER BY GoodsNo"));
        EXPECT_DOUBLE_EQ(g.value(0, QStringLiteral("SalesPrice")).toDouble(), 50);
        EXPECT_DOUBLE_EQ(g.value(0, QStringLiteral("SalesQty")).toDouble(), 3);
        // Un-approval empties the type and the dates instead of setting the type to 0.
        EXPECT_TRUE(g.value(0, QStringLiteral("SalesType")).isNull());
        EXPECT_TRUE(g.value(0, QStringLiteral("SEndDate")).isNull());
        // One approval gives its goods a single shared number, before + 1, and un-approval the
        // next one. Were each line to take its own, G2 would stand higher here.
        EXPECT_EQ(g.value(1, QStringLiteral("DownLogNo")).toLongLong(), before + 2);
        // Puts back the sold quantity so that the next round can again show it being cleared, or
        // left alone in the case of kind 3.
        conn->exec(QStringLiteral("UPDATE JBGoods SET FinishSaleQty=2 WHERE GoodsNo='G1'"));
    }
}

// A scheme's period is whole days: the end date approval writes (midnight) holds to the last
// moment of that day; an end with a time of day holds to that moment.
TEST(PromotionWindow, TheLastDayRunsToItsEnd)
{
    const QDateTime begin(QDate(2026, 12, 1), QTime(0, 0)), end(QDate(2026, 12, 31), QTime(0, 0));
    const QDateTime noon(QDate(2026, 12, 31), QTime(12, 0));
    // Both ends of the window belong to it. A midnight end counts as the whole day, so
    // 23:59:59.999 is still open and the next midnight is not, while an end at noon closes one
    // second later. A missing begin keeps the window shut.
    const struct {
        QDateTime begin, end, now;
        bool open;
    } cases[] = {
        {begin, end, QDateTime(QDate(2026, 12, 31), QTime(23, 59)), true},
        {begin, end, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), true},
        {begin, end, QDateTime(QDate(2027, 1, 1), QTime(0, 0)), false},
        {begin, end, begin, true},
        {begin, end, begin.addMSecs(-1), false},
        {begin, noon, noon, true},
        {begin, noon, noon.addSecs(1), false},
        {QDateTime(), end, noon, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PromotionWindowOpen(c.begin, c.end, c.now), c.open) << c.end.toString(Qt::ISODate).toStdString() << " at "
                                                                      << c.now.toString(Qt::ISODateWithMs).toStdString();
}

// A batch's numbers keep the first number's length while the counter fits, and grow beyond it.
TEST_P(RetailRulesTest, VoucherBatchNumbersKeepTheirLength)
{
    struct Case {
        const char *first;
        int count;
        QStringList codes;
    };
    // The counter is the run of digits at the end. A0098 keeps its four places up to A0100,
    // whereas A9 has one place and must grow to A10. A text without digits at the end gets a
    // counter from 0, and a batch of one returns the number just as it was typed.
    const Case cases[] = {
        {"A0098", 3, {"A0098", "A0099", "A0100"}},
        {"A0999", 2, {"A0999", "A1000"}},
        {"A9", 2, {"A9", "A10"}},
        {"50001", 2, {"50001", "50002"}},
        {"QX-007B12", 1, {"QX-007B12"}},
        {"GIFT", 2, {"GIFT0", "GIFT1"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VoucherBatchCodes(QString::fromLatin1(c.first), c.count), c.codes) << c.first;
}

// Each voucher of a batch takes the next key and change number; a batch meeting an existing number
// fails and, rolled back, leaves no voucher of it behind.
TEST_P(RetailRulesTest, VoucherBatchWritesAllOrNone)
{
    // Sets the key ending in 7 and change number 4, so the batch must go on with 8 and 9, and with
    // 5 and 6.
    conn->exec(QStringLiteral("INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, IsBack, DownLogNo) VALUES ('0001000007','A1001',50,'0',4)"));
    VoucherBatch batch{QStringLiteral("0001"), QStringLiteral("A0999"), 2, 100, QDate(2026, 12, 1), QDate(2027, 1, 31)};
    {
        // The caller owns the transaction: the batch is kept only by the commit that follows the
        // call.
        Transaction t(*conn);
        IssueVoucherBatch(*conn, batch);
        t.commit();
    }
    const Dataset rows = conn->query(QStringLiteral("SELECT * FROM QTVoucher WHERE VoucherCode<>'A1001' ORDER BY VoucherCode"));
    ASSERT_EQ(rows.rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(rows.value(r, QStringLiteral("VoucherCode")).toString(), r ? QStringLiteral("A1000") : QStringLiteral("A0999"));
        // The key is put together as text with one digit at the end, which holds for the two rows
        // 8 and 9.
        EXPECT_EQ(rows.value(r, QStringLiteral("VoucherNo")).toString(), QStringLiteral("000100000") + QString::number(8 + r));
        EXPECT_EQ(rows.value(r, QStringLiteral("DownLogNo")).toInt(), 5 + r);
        EXPECT_EQ(rows.value(r, QStringLiteral("IsBack")).toString(), QStringLiteral("0"));
        EXPECT_DOUBLE_EQ(rows.value(r, QStringLiteral("Amount")).toDouble(), 100);
        EXPECT_EQ(rows.value(r, QStringLiteral("EndDate")).toDate(), QDate(2027, 1, 31));
    }
    // A1000 was written by the first batch, so this one meets a number that is already there.
    batch.firstCode = QStringLiteral("A1000");
    // The exception passes the commit by, and the transaction is undone when t goes out of scope.
    EXPECT_ANY_THROW({
        Transaction t(*conn);
        IssueVoucherBatch(*conn, batch);
        t.commit();
    });
    // The seeded voucher and the two of the first batch.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM QTVoucher")).toInt(), 3);
}

// Runs the parameterised tests on each engine; the plain TEST of the promotion window stands
// outside this.
TAVRO_INSTANTIATE_ENGINES(RetailRulesTest);

} // namespace
