#include "accounttest.h"

#include "tavro/database/accountdb.h"
#include "tavro/database/goodsdb.h"
#include "tavro/database/inuse.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/dataset.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace tavro;
using namespace tavro::test;

namespace {

class GoodsDbTest : public MigratedTest {
protected:
    void addColorSize()
    {
        conn->exec(QStringLiteral("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('C1', '01', '红'), ('C2', '02', '蓝')"));
        conn->exec(QStringLiteral("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('S1', '38', '38码')"));
    }
    void addGoods(const QString &no, const QVariant &barCode, const QString &code, int options, const QVariant &type)
    {
        conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, BarcodeType) VALUES (?, ?, ?, ?, ?, ?)"),
                   Params{no, code, code, barCode, options, type});
    }
};

// The C++ rule and both SQL functions give the same barcode for every option and order.
TEST_P(GoodsDbTest, SqlFunctionsAgreeWithTheCompositionRule)
{
    addColorSize();
    struct Case {
        const char *barCode;
        const char *code;
        int options;
        QVariant type;
        const char *expected;
    };
    const Case cases[] = {
        {"A1001", "X1", 3, 1, "A10010138"},
        {"A1001", "X2", 3, 2, "A10013801"},
        {"A1001", "X3", 3, QVariant(), "A10010138"},
        {"A1001", "X4", 3, 0, "A10010138"},
        {"A1001", "X5", 2, 1, "A100138"},
        {"A1001", "X6", 1, 2, "A100101"},
        {"A1001", "X7", 0, 1, "A1001"},
        {"", "G77", 3, 2, "G773801"},
        {"", "", 3, 1, ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString no = QStringLiteral("0%1").arg(++n);
        SCOPED_TRACE(no.toStdString());
        const QString barCode = QString::fromUtf8(c.barCode);
        const QString code = QString::fromUtf8(c.code);
        const QString expected = QString::fromUtf8(c.expected);
        addGoods(no, barCode, code, c.options, c.type);
        EXPECT_EQ(db::ComposeSkuBarcode(barCode, code, QStringLiteral("01"), QStringLiteral("38"), c.options, c.type.toInt()), expected);
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT F_ComposeSkuBarcode(?, ?, '01', '38', CAST(? AS INTEGER), CAST(? AS INTEGER))"),
                               Params{barCode, code, c.options, c.type})
                      .toString(),
                  expected);
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT F_CreateBarCode(?, 'C1', 'S1')"), Params{no}).toString(), expected);
    }
    EXPECT_TRUE(conn->scalar(QStringLiteral("SELECT F_CreateBarCode('nosuch', 'C1', 'S1')")).isNull());
}

TEST_P(GoodsDbTest, CheckGoodsInUsingLooksAtStockAndDocumentCells)
{
    addColorSize();
    addGoods(QStringLiteral("0101"), QStringLiteral("B"), QStringLiteral("B"), 3, 1);
    const auto inUse = [&](const char *colour, const char *size) {
        return conn->call(QStringLiteral("P_CheckGoodsInUsing"), Params{QStringLiteral("0101"), QString::fromLatin1(colour), QString::fromLatin1(size)})
            .returnValue.toInt();
    };
    EXPECT_EQ(inUse("C1", ""), 0);
    EXPECT_FALSE(db::GoodsInUse(*conn, QStringLiteral("0101")));
    conn->exec(QStringLiteral("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES ('0101', '01', 'C1', 'S1', 0)"));
    EXPECT_EQ(inUse("C1", ""), 1);
    EXPECT_EQ(inUse("", "S1"), 1);
    EXPECT_EQ(inUse("C2", ""), 0);
    EXPECT_EQ(inUse("", ""), 0);
    EXPECT_TRUE(db::GoodsInUse(*conn, QStringLiteral("0101")));

    // The shipped document tables count: an order's cells name their goods through the line,
    // and an order line names its goods with no stock anywhere.
    conn->exec(QStringLiteral("DELETE FROM CKCurrStoreCS"));
    EXPECT_FALSE(db::GoodsInUse(*conn, QStringLiteral("0101")));
    conn->exec(QStringLiteral("INSERT INTO JHOrderDetail (OrderNo, SerialNo, GoodsNo) VALUES ('D1', 1, '0101'), ('D2', 1, 'other')"));
    conn->exec(QStringLiteral("INSERT INTO JHOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('D1', 1, 'C2', 'S1', 1), ('D2', 1, 'C3', 'S1', 1)"));
    EXPECT_EQ(inUse("C2", ""), 1);
    EXPECT_EQ(inUse("C3", ""), 0);
    EXPECT_EQ(inUse("C1", ""), 0);
    EXPECT_TRUE(db::GoodsInUse(*conn, QStringLiteral("0101")));
    // The goods' own record rows (SKU barcodes, warning levels) are not use.
    conn->exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, ColorNo, SizeNo, BarCode) VALUES ('0101', 'C1', 'S1', 'B0138')"));
    EXPECT_EQ(inUse("C1", ""), 0);
}

// Every table naming a key counts, whatever it is registered as; a shared column name (TypeNo)
// counts only where it names that key; the master table itself never counts.
TEST_P(GoodsDbTest, KeyInUseFindsEveryTableNamingTheKey)
{
    struct Case {
        const char *table, *key, *value;
        const char *use;
        const char *namedBy;   // expected table, empty: not in use
    };
    const Case cases[] = {
        {"JBGoods", "GoodsNo", "G1", "INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo) VALUES ('S1', 1, 'G1')", "xsorderdetail"},
        {"JBGoods", "GoodsNo", "G2", "INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo) VALUES ('G3', 'G2')", "jbgoodscombine"},
        {"JBColor", "ColorNo", "C7", "INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('002', 'C7')", "jbcgroupdetail"},
        {"JBStore", "StoreNo", "W1", "INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, StoreNo) VALUES ('J1', 1, 'W1')", "ckjhcheckdetail"},
        {"JBAccountDetail", "AccSubjectNo", "A1", "INSERT INTO XSReceive (OrderNo, RePayType) VALUES ('R1', 'A1')", "xsreceive"},
        {"JBClientType", "TypeNo", "T1", "INSERT INTO JBClient (ClientNo, TypeNo) VALUES ('K1', 'T1')", "jbclient"},
        {"JBClientType", "TypeNo", "T2", "INSERT INTO JBExpense (ExpenseNo, TypeNo) VALUES ('X1', 'T2')", ""},
        {"JBExpenseType", "TypeNo", "T2", "", "jbexpense"},
        {"JBBrand", "BrandNo", "B1", "INSERT INTO JBBrand (BrandNo, BrandCode) VALUES ('B1', 'B1')", ""},
        {"JBSupplier", "SupplierNo", "P1", "INSERT INTO JHPay (OrderNo, SupplierNo) VALUES ('F1', 'P1')", "jhpay"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.value);
        if (*c.use)
            conn->exec(QString::fromLatin1(c.use));
        const QString found = db::TableNamingKey(*conn, QString::fromLatin1(c.table), QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        EXPECT_EQ(found.toLower(), QString::fromLatin1(c.namedBy));
    }
    EXPECT_THROW(db::RefuseKeyInUse(*conn, QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), QStringLiteral("G1"), QStringLiteral("no")), DbError);
    EXPECT_NO_THROW(db::RefuseKeyInUse(*conn, QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), QStringLiteral("G9"), QStringLiteral("no")));
}

} // namespace

namespace {

// The demo rows load on either engine into a fresh set, and every goods has its SKU barcodes,
// composed by the shipped rule.
// A demo set made any day shows its documents in the last weeks: the latest is dated that day,
// every other date keeps its distance to it, and a set already current stays as it is.
TEST_P(GoodsDbTest, DemoDocumentsAreDatedUpToTheDayTheSetIsMade)
{
    db::loadModuleStore(*conn);
    db::loadDemoData(*conn);
    // The dates a document schedules move with it: a broadcast's send time (header and each
    // recipient), a promotion's and a production order's period, a count's start, a plan's finish;
    // and the customer follow-ups with them.
    struct Dated {
        const char *table;
        const char *order;
        QStringList columns;
    };
    const Dated cases[] = {
        {"JHOrder", "OrderNo", {"OrderDate", "DeliveryDate", "CheckDate"}},
        {"SMOrder", "OrderNo", {"OrderDate", "TimingDate", "CheckDate"}},
        {"SMOrderMember", "OrderNo, SerialNo", {"TimingDate"}},
        {"QTCXOrder", "OrderNo", {"OrderDate", "BeginDate", "EndDate"}},
        {"SCManuOrder", "OrderNo", {"BeginDate", "EndDate"}},
        {"SCMPlan", "OrderNo", {"FinishDate"}},
        {"CKCheck", "OrderNo", {"BeginTime"}},
        {"KHContact", "ContactNo", {"ContactDate", "NextDdate"}},
        {"KHSaleChance", "SaleChanceNo", {"CreateDate", "PreDate"}},
        {"KHInterview", "InteviewNo", {"InterviewDate"}},
        {"QTOnOverOrder", "OnTime", {"OnTime", "OverTime"}},
        {"QTSaleOrder", "OrderDate", {"OrderDate"}},
    };
    // Till sales and shifts are numbered by their day (prefix, yyyyMMdd, five digits); a sale's
    // lines and its shift go by its number.
    const auto tillNumbers = [&] {
        QStringList out;
        Dataset ds = conn->query(QStringLiteral("SELECT h.OrderNo, h.OrderDate AS D, COUNT(d.OrderNo) AS Lines FROM QTSaleOrder h "
                                                "LEFT JOIN QTSaleOrderDetail d ON d.OrderNo=h.OrderNo GROUP BY h.OrderNo, h.OrderDate "
                                                "UNION ALL SELECT OrderNo, OnTime, 0 FROM QTOnOverOrder ORDER BY 2, 1"));
        for (int r = 0; r < ds.rowCount(); ++r) {
            ds.moveTo(r);
            const QString number = ds.text(QStringLiteral("OrderNo"));
            EXPECT_EQ(number.mid(number.size() - 13, 8), ds.toDateTime(QStringLiteral("D")).date().toString(QStringLiteral("yyyyMMdd")))
                << number.toStdString();
            out << number.left(number.size() - 13) + number.right(5) + QLatin1Char('/') + ds.text(QStringLiteral("Lines"));
        }
        return out;
    };
    const QStringList tillBefore = tillNumbers();
    EXPECT_FALSE(tillBefore.isEmpty());
    const auto dates = [&] {
        QList<QDateTime> out;
        for (const Dated &c : cases) {
            Dataset ds = conn->query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(c.columns.join(QLatin1Char(',')), QLatin1String(c.table), QLatin1String(c.order)));
            EXPECT_GT(ds.rowCount(), 0) << c.table;
            for (int r = 0; r < ds.rowCount(); ++r) {
                ds.moveTo(r);
                for (const QString &f : c.columns)
                    out << ds.toDateTime(f);
            }
        }
        return out;
    };
    const QList<QDateTime> before = dates();
    QDateTime latest;
    {
        Dataset jh = conn->query(QStringLiteral("SELECT MAX(OrderDate) AS OrderDate FROM JHOrder"));
        latest = jh.toDateTime(QStringLiteral("OrderDate"));
    }
    // The scheduled broadcast's send time is among the dates that were stale before.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM SMOrder WHERE TimingDate IS NOT NULL")).toInt(), 2);
    // The latest document may be of another kind.
    Dataset sales = conn->query(QStringLiteral("SELECT MAX(OrderDate) AS OrderDate FROM XSOrder"));
    latest = qMax(latest, sales.toDateTime(QStringLiteral("OrderDate")));
    ASSERT_TRUE(latest.isValid());
    const QDate today = latest.date().addDays(200);
    db::dateDocumentsToToday(*conn, today);
    EXPECT_EQ(tillNumbers(), tillBefore);
    const QList<QDateTime> after = dates();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(before[i].isValid(), after[i].isValid());
        if (before[i].isValid())
            EXPECT_EQ(after[i], before[i].addDays(200)) << qPrintable(before[i].toString(Qt::ISODate)) << " -> " << qPrintable(after[i].toString(Qt::ISODate));
    }
    db::dateDocumentsToToday(*conn, today);
    EXPECT_EQ(dates(), after);
}

TEST_P(GoodsDbTest, DemoDataLoadsWithComposedBarcodes)
{
    db::loadModuleStore(*conn);
    db::loadDemoData(*conn);
    EXPECT_GE(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBGoods")).toInt(), 24);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBGoods g WHERE NOT EXISTS "
                                          "(SELECT 1 FROM JBClothBarCode b WHERE b.GoodsNo=g.GoodsNo AND b.BarNo IS NULL)"))
                  .toInt(),
              0);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBClothBarCode WHERE BarNo IS NULL "
                                          "AND BarCode<>F_CreateBarCode(GoodsNo, ColorNo, SizeNo)"))
                  .toInt(),
              0);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM V_CheckUsedFlag WHERE UsedTable='JBGoods'")).toInt(), 1);
    // The partners and purchase orders of the later demo files name these goods, colours and sizes.
    EXPECT_GE(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBSupplier")).toInt(), 3);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JHOrder")).toInt(), 3);
    // The orders of both sides: lines of existing goods whose colour x size rows are cells of those
    // goods and sum to the line; headers holding their lines' sums.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM XSOrder")).toInt(), 3);
    for (const char *order : {"JHOrder", "XSOrder"}) {
        SCOPED_TRACE(order);
        const auto count = [&](const char *sql) { return conn->scalar(QString::fromLatin1(sql).arg(QLatin1String(order))).toInt(); };
        EXPECT_EQ(count("SELECT COUNT(*) FROM %1Detail d WHERE NOT EXISTS (SELECT 1 FROM JBGoods g WHERE g.GoodsNo=d.GoodsNo)"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM %1DetailCS d WHERE NOT EXISTS "
                        "(SELECT 1 FROM %1Detail o JOIN JBClothBarCode b ON b.GoodsNo=o.GoodsNo "
                        "WHERE o.OrderNo=d.OrderNo AND o.SerialNo=d.SerialNo AND b.ColorNo=d.ColorNo AND b.SizeNo=d.SizeNo)"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM %1Detail o WHERE o.Quantity <> "
                        "(SELECT SUM(d.Quantity) FROM %1DetailCS d WHERE d.OrderNo=o.OrderNo AND d.SerialNo=o.SerialNo)"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM %1 h WHERE ABS(h.Amount - (SELECT SUM(o.Amount) FROM %1Detail o WHERE o.OrderNo=h.OrderNo)) > 0.001"),
                  0);
    }
}

// The demo's sales and finance documents agree with the balances and stock they posted: goods
// and colour x size stock, the order's delivered quantities, the client's receivable and the
// settlement accounts.
TEST_P(GoodsDbTest, DemoSalesAndFinanceDocumentsAgreeWithTheirPostings)
{
    db::loadModuleStore(*conn);
    db::loadDemoData(*conn);
    const auto num = [&](const char *sql) { return conn->scalar(QString::fromUtf8(sql)).toDouble(); };
    EXPECT_EQ(num("SELECT COUNT(*) FROM CKCurrStore s WHERE s.Quantity <> (SELECT COALESCE(SUM(c.Quantity),0) FROM CKCurrStoreCS c "
                  "WHERE c.StoreNo=s.StoreNo AND c.GoodsNo=s.GoodsNo) AND EXISTS (SELECT 1 FROM CKCurrStoreCS c WHERE c.GoodsNo=s.GoodsNo)"),
              0);
    EXPECT_EQ(num("SELECT Quantity FROM CKCurrStore WHERE StoreNo='1001000001' AND GoodsNo='1001000006'"), 18 - 1);  // less the one sent back to the supplier
    EXPECT_EQ(num("SELECT SUM(OutStoreQty) FROM XSOrderDetailCS WHERE OrderNo='1001XD0002'"),
              num("SELECT SUM(Quantity) FROM CKXSCheckDetail WHERE RelatedOrderNo='1001XD0002'"));
    EXPECT_EQ(num("SELECT NeedRecive FROM JBClient WHERE ClientNo='1001000003'"), 800 + 1014 - 600);
    EXPECT_EQ(num("SELECT PayAmount FROM CKXSCheck WHERE OrderNo='1001XC0001'"), num("SELECT SUM(NowCollated) FROM XSReceiveDetail WHERE PayOrderNo='1001XC0001'"));
    // The opening balances, then the demo's movements.
    EXPECT_EQ(num("SELECT Amount - BeginAmount FROM JBAccountDetail WHERE AccSubjectNo='001'"), -1000 - 2000 + 150 - 5000);
    EXPECT_EQ(num("SELECT Amount - BeginAmount FROM JBAccountDetail WHERE AccSubjectNo='002'"), 600 + 5000);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBAccountDetail WHERE Amount < 0")).toInt(), 0);
    for (const char *header : {"CWExpense", "CWInCome", "CWBank"})
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 h WHERE h.Amount <> (SELECT SUM(d.Amount) FROM %1Detail d WHERE d.OrderNo=h.OrderNo)")
                                   .arg(QLatin1String(header)))
                      .toInt(),
                  0)
            << header;
}

// The goods list reads the goods in its order of codes through their index in the pinyin
// collation, on both engines and after codes are changed, rather than sorting every code.
TEST_P(GoodsDbTest, TheGoodsListReadsItsCodesThroughTheirPinyinIndex)
{
    db::loadModuleStore(*conn);
    const struct {
        const char *no, *code;
    } goods[] = {{"01", "T1001"}, {"02", "pg001"}, {"03", "P6008"}, {"04", "PG002"}, {"05", "10"}, {"06", "A1"}};
    for (const auto &g : goods)
        addGoods(QString::fromLatin1(g.no), QString(), QString::fromLatin1(g.code), 0, 0);
    conn->exec(QStringLiteral("UPDATE JBGoods SET GoodsCode='Z9' WHERE GoodsNo='01'"));
    conn->exec(QStringLiteral("DELETE FROM JBGoods WHERE GoodsNo='06'"));
    const QString list = conn->scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLGoods'")).toString().replace(
        QLatin1String("%s"), QLatin1String("1=1"));
    ASSERT_FALSE(list.isEmpty());
    QStringList codes;
    const Dataset rows = conn->query(list);
    for (int r = 0; r < rows.rowCount(); ++r)
        codes << rows.value(r, QStringLiteral("GoodsCode")).toString();
    codes.removeAll(QStringLiteral("ZS001"));  // the rebate goods the set ships
    EXPECT_EQ(codes, (QStringList{QStringLiteral("10"), QStringLiteral("P6008"), QStringLiteral("pg001"), QStringLiteral("PG002"), QStringLiteral("Z9")}));

    // A small table is cheaper to sort than to read through an index: the server is told to avoid
    // the plain scan, so that the plan shows whether the index can give the list's order at all.
    const bool embedded = conn->params().isEmbedded();
    if (!embedded)
        conn->exec(QStringLiteral("SET enable_seqscan = off"));
    // Read through the driver itself: the plan's rows are not a result set the kept statements know.
    QSqlQuery plan(conn->db());
    const bool explained = plan.exec((embedded ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + list);
    QString planText;
    while (plan.next())
        planText += plan.value(embedded ? 3 : 0).toString() + QLatin1Char('\n');
    if (!embedded)
        conn->exec(QStringLiteral("RESET enable_seqscan"));
    ASSERT_TRUE(explained) << plan.lastError().text().toStdString();
    SCOPED_TRACE(planText.toStdString());
    EXPECT_TRUE(planText.contains(QLatin1String("IX_JBGoods_GoodsCodePinyin"), Qt::CaseInsensitive));
    EXPECT_FALSE(planText.contains(embedded ? QLatin1String("TEMP B-TREE") : QLatin1String("Sort"), Qt::CaseInsensitive));
}

} // namespace

TAVRO_INSTANTIATE_ENGINES(GoodsDbTest);
