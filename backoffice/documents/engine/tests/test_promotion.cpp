#include "documentfixture.h"

#include "tavro/documents/retailkinds.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;

namespace {

class PromotionTest : public DocumentTest {
protected:
    // A scheme of kind with the goods G1 (promotion price 40, limit 10; taken from the goods at
    // 50 and 3) and a blank grid row.
    Document scheme(int kind, double cxQty = 100, double giftQty = 20)
    {
        Document d(session(), promotionKind());
        d.newDocument();
        Dataset &h = d.header();
        h.setValue(QStringLiteral("Memo"), QStringLiteral("双十二"));
        h.setValue(QStringLiteral("BeginDate"), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        h.setValue(QStringLiteral("EndDate"), QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
        h.setValue(QStringLiteral("CXFlag"), kind);
        h.setValue(QStringLiteral("CXQty"), cxQty);
        h.setValue(QStringLiteral("GiftQty"), giftQty);
        h.post();
        Dataset &l = d.lines();
        for (int serial : {1, 2}) {
            l.append();
            l.setValue(QStringLiteral("SerialNo"), serial);
            if (serial == 1) {
                l.setValue(QStringLiteral("GoodsNo"), QStringLiteral("G1"));
                l.setValue(QStringLiteral("SalesPrice"), 40);
                l.setValue(QStringLiteral("SalesQty"), 10);
                l.setValue(QStringLiteral("OldSalesPrice"), 50);
                l.setValue(QStringLiteral("OldSalesQty"), 3);
            }
            l.post();
        }
        return d;
    }
    QVariant goods(const char *column) { return conn->scalar(QStringLiteral("SELECT %1 FROM JBGoods WHERE GoodsNo='G1'").arg(QLatin1String(column))); }
};

} // namespace

// The checks in order; the threshold kinds read their parameters as whole numbers.
TEST_P(PromotionTest, SaveRefusesWhatTheTillsCannotApply)
{
    struct Case {
        int kind;
        double cx, gift;
        const char *blank;
        const char *message;
    };
    const Case cases[] = {
        {1, 0, 0, "BeginDate", "开始日期不能为空！"}, {1, 0, 0, "EndDate", "结束日期不能为空！"},
        {0, 0, 0, "", "促销方式不能空！"},             {3, 0.5, 1, "", "买赠促销时，买赠方式不能空！"},
        {10, 100, 0, "", "买赠促销时，买赠方式不能空！"}, {9, 0, 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Document d = scheme(c.kind, c.cx, c.gift);
        if (*c.blank) {
            d.header().edit();
            d.header().setValue(QLatin1String(c.blank), QVariant());
            d.header().post();
        }
        if (!*c.message) {
            EXPECT_NO_THROW(d.save());
            continue;
        }
        try {
            d.save();
            ADD_FAILURE() << "saved";
        } catch (const InvalidDocument &e) {
            EXPECT_EQ(e.invalid().message, QString::fromUtf8(c.message));
        }
    }
}

// Kind 7 writes its limit without period into the goods and un-approval restores the goods'
// own values; approving two spend-and-get schemes makes the gift goods once; an approved scheme
// cannot be changed or deleted.
TEST_P(PromotionTest, ApprovalWritesTheGoodsAndMakesTheGiftGoodsOnce)
{
    conn->exec(QStringLiteral("UPDATE JBGoods SET SalesPrice=50, SalesQty=3, FinishSaleQty=2 WHERE GoodsNo='G1'"));
    Document limited = scheme(7);
    limited.save();
    limited.approve();
    EXPECT_EQ(goods("SalesType").toInt(), 2);
    EXPECT_DOUBLE_EQ(goods("SalesQty").toDouble(), 10);
    EXPECT_DOUBLE_EQ(goods("SalesPrice").toDouble(), 40);
    EXPECT_TRUE(goods("SBeginDate").isNull());
    EXPECT_DOUBLE_EQ(goods("FinishSaleQty").toDouble(), 0);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT CheckFlag FROM QTCXOrder WHERE OrderNo=?"), Params{limited.number()}).toInt(), 1);
    EXPECT_THROW(limited.remove(), DbError);
    limited.unapprove();
    EXPECT_DOUBLE_EQ(goods("SalesPrice").toDouble(), 50);
    EXPECT_DOUBLE_EQ(goods("SalesQty").toDouble(), 3);
    EXPECT_TRUE(goods("SalesType").isNull());

    for (int i = 0; i < 2; ++i) {
        Document rebate = scheme(4);
        rebate.save();
        rebate.approve();
    }
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBGoods WHERE GoodsCode='ZS001'")).toInt(), 1);
    EXPECT_DOUBLE_EQ(goods("SalesPrice").toDouble(), 50);  // kind 4 leaves the goods alone
}

TAVRO_INSTANTIATE_ENGINES(PromotionTest);
