/*
 * Tests the exchange with a web shop on a MySQL database: filling insert templates, numbering rows
 * in a batch, finding the shop through the central service, sending goods up, and bringing
 * members, orders and deliveries down. Data flows between two connections, db() for the account
 * set and shop for the shop, and the tests count rows on either side after a run. Runs are
 * repeated to show that nothing is taken twice, and broken on purpose to show that a failed run
 * leaves neither data nor an open transaction. Upload progress is remembered in marks, which later
 * runs start from.
 */
#include "webshopfixture.h"

#include "tavro/core/dmfm.h"
#include "tavro/platform/dberror.h"

#include <QElapsedTimer>
#include <QTcpServer>

using namespace tavro;
using namespace tavro::links;
using tavro::linkstest::WebShopTest;

namespace {

Dataset rowsOf(const QStringList &fields, const QList<QVariantList> &values)
{
    // Fields are added before the first append(). A row shorter than the field list gives invalid
    // variants for the rest, because QList::value() returns a default instead of failing.
    Dataset d;
    for (const QString &f : fields)
        d.addField(f);
    for (const QVariantList &row : values) {
        d.append();
        for (int i = 0; i < fields.size(); ++i)
            d.setValue(fields.at(i), row.value(i));
        d.post();
    }
    return d;
}

} // namespace

TEST(WebShopTemplates, FillBindsEveryPlaceholderAndRefusesUnknownFields)
{
    // The field is called b while the template asks for :B, so the lookup has to ignore case.
    const Dataset rows = rowsOf({QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("Key")},
                                {{QStringLiteral("O'Brien"), QVariant(), QStringLiteral("x")}, {QStringLiteral("2"), 3.5, QStringLiteral("y")}});
    const QString text = QStringLiteral("Insert Into T(c1, c2,k) Values(:A,:B,:Key)");
    struct Case {
        int row;
        QString key;
        QVariantList values;
    };
    // The last two arguments work as a pair: with the key field Key, row 0 gives 000123 instead of
    // x; with an empty key field the offered number is ignored and x stays.
    const Case cases[] = {
        {0, QString(), {QStringLiteral("O'Brien"), QVariant(), QStringLiteral("x")}},
        {1, QString(), {QStringLiteral("2"), 3.5, QStringLiteral("y")}},
        {0, QStringLiteral("Key"), {QStringLiteral("O'Brien"), QVariant(), QStringLiteral("000123")}},
    };
    for (const Case &c : cases) {
        const FilledStatement s = FillSqlTemplate(text, rows, c.row, c.key, QStringLiteral("000123"));
        EXPECT_EQ(s.sql, QStringLiteral("Insert Into T(c1,c2,k) Values(?,?,?)"));
        ASSERT_EQ(s.values.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s.values.at(i).isNull(), c.values.at(i).isNull()) << c.row << i;
            EXPECT_EQ(s.values.at(i).toString(), c.values.at(i).toString()) << c.row << i;
        }
    }
    EXPECT_THROW(FillSqlTemplate(QStringLiteral("Insert Into T(c1) Values(:Missing)"), rows, 0), DbError);
    // In turn: no insert at all, two columns for one value, a value that is no placeholder, and a
    // second statement after the insert.
    for (const char *bad : {"Delete From T", "Insert Into T(a,b) Values(:a)", "Insert Into T(a) Values(a)",
                            "Insert Into T(a) Values(:a); Drop Table T"})
        EXPECT_THROW(ParseInsertTemplate(QString::fromLatin1(bad)), DbError) << bad;
}

TEST_P(WebShopTest, ServerBatchNumbersNewClientsAndRefusesOverlongTexts)
{
    db().exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientCode, ClientName) VALUES ('000041','c41','老客户')"));
    const QString offered = services::NextCodeInTable(db(), QString(), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), 6);
    const QString tmpl = QStringLiteral("Insert Into JBclient(ClientNo,ClientCode,ClientName,B2CUserId) Values(:ClientNo,:ClientCode,:ClientName,:B2CUserId)");
    // ClientNo is left blank for the batch to fill; the null name in the second row must arrive as
    // null, not as empty text.
    const Dataset rows = rowsOf({QStringLiteral("ClientNo"), QStringLiteral("ClientCode"), QStringLiteral("ClientName"), QStringLiteral("B2CUserId")},
                                {{QString(), QStringLiteral("u1"), QStringLiteral("x'); DROP TABLE JBClient;--"), 7},
                                 {QString(), QStringLiteral("u2"), QVariant(), 8},
                                 {QString(), QStringLiteral("u3"), QStringLiteral("丙"), 9}});
    ExecSqlServerBatch(db(), tmpl, rows, QStringLiteral("ClientNo"));
    // The client inserted beforehand has no shop user and drops out; sorting by B2CUserId restores
    // the order of the rows given.
    const Dataset got = db().query(QStringLiteral("SELECT ClientNo, ClientName FROM JBClient WHERE B2CUserId>0 ORDER BY B2CUserId"));
    ASSERT_EQ(got.rowCount(), 3);
    // If 000042 was offered, the rows must carry 000043, 000044 and 000045: the first new number
    // is one above the offer, and padding keeps its width.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got.value(i, QStringLiteral("ClientNo")).toString(),
                  QString::number(offered.toInt() + 1 + i).rightJustified(offered.size(), QLatin1Char('0')));
    EXPECT_EQ(got.value(0, QStringLiteral("ClientName")).toString(), QStringLiteral("x'); DROP TABLE JBClient;--"));
    EXPECT_TRUE(got.value(1, QStringLiteral("ClientName")).isNull());

    // The name has 10 * 1024 * 1024 = 10485760 characters. The refusal must come as a UserError
    // that names the field, and the row may not be stored.
    const Dataset huge = rowsOf({QStringLiteral("ClientNo"), QStringLiteral("ClientCode"), QStringLiteral("ClientName"), QStringLiteral("B2CUserId")},
                                {{QString(), QStringLiteral("u4"), QString(10 * 1024 * 1024, QLatin1Char('x')), 10}});
    try {
        ExecSqlServerBatch(db(), tmpl, huge, QStringLiteral("ClientNo"));
        ADD_FAILURE() << "a 10 MB name was taken";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("ClientName"))) << qPrintable(e.text());
        EXPECT_TRUE(e.text().contains(QStringLiteral("过长"))) << qPrintable(e.text());
    }
    EXPECT_EQ(accountCount(QStringLiteral("JBClient"), QStringLiteral("B2CUserId=10")), 0);
}

TEST_P(WebShopTest, ShopAccountAndServerAreFoundThroughTheCentralService)
{
    // The password holds a quote, so it works only if passed on as data. A wrong login gives an
    // empty name rather than an exception, and text that looks like an SQL condition counts as a
    // wrong login too.
    EXPECT_EQ(GetB2CMySqlDbName(QStringLiteral("shop1"), QStringLiteral("pw'1"), false), shopDb);
    EXPECT_EQ(GetB2CMySqlDbName(QStringLiteral("shop1"), QStringLiteral("wrong"), false), QString());
    EXPECT_EQ(GetB2CMySqlDbName(QStringLiteral("shop1' OR '1'='1"), QStringLiteral("x' OR '1'='1"), false), QString());

    WebShopConnection conn;
    ASSERT_TRUE(ConnectB2CMySql(conn, shopDb));
    EXPECT_EQ(conn.query(QStringLiteral("SELECT DATABASE() AS d")).value(0, 0).toString(), shopDb);

    // Nothing listens at the port the central file names: a refusal within the timeout.
    QTcpServer probe;
    // Port 0 lets the system pick a free one. It is read before close(), since a server that no
    // longer listens reports 0.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int deadPort = probe.serverPort();
    probe.close();
    serveCentral(deadPort);
    QElapsedTimer t;
    t.start();
    // conn is still open from the first connect; the failed one must leave it closed rather than
    // on the old shop.
    EXPECT_FALSE(ConnectB2CMySql(conn, shopDb));
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_FALSE(conn.isOpen());

    // A dead shop server gives false, but a central service that answers with an error throws, so
    // callers have to handle both.
    site.status = 500;
    EXPECT_THROW(ConnectB2CMySql(conn, shopDb), DbError);
}

TEST_P(WebShopTest, GoodsUploadSendsChangesOnceAndASecondRunChangesNothing)
{
    addGoods(QStringLiteral("G1"), QStringLiteral("A100"), QStringLiteral("002"), QStringLiteral("002"), 5);  // 3 x 2
    addGoods(QStringLiteral("G2"), QStringLiteral("A200"), QStringLiteral("001"), QStringLiteral("001"), 7);  // generic
    QList<int> steps;
    const WebShopReport r = UploadWebShopGoods(db(), shop, {}, [&](int p) { steps << p; });
    EXPECT_EQ(r.categories, 2);
    EXPECT_EQ(r.brands, 2);
    // The 3 x 2 variants of A100 give 6 rows and A200 adds 1, yet the shop ends up with 2 goods.
    EXPECT_EQ(r.goodsRows, 7);
    EXPECT_EQ(shopCount(QStringLiteral("GoodsTemp"), QStringLiteral("GoodsCode='A100'")), 6);
    EXPECT_EQ(shopCount(QStringLiteral("ecs_goods")), 2);
    // The tree is checked by the shop's own cat_id: type 002 must hang below whatever id type 001
    // received.
    EXPECT_EQ(shopCount(QStringLiteral("ecs_category"), QStringLiteral("GoodsTypeNo='002' AND parent_id=(SELECT cat_id FROM "
                                                                        "(SELECT cat_id FROM ecs_category WHERE GoodsTypeNo='001') x)")), 1);
    EXPECT_EQ(shopCount(QStringLiteral("ecs_brand"), QStringLiteral("BrandNo='001' AND brand_desc='说明' AND site_url='http://a'")), 1);
    EXPECT_EQ(mark(QStringLiteral("JBGoodsType")), 2);
    EXPECT_EQ(mark(QStringLiteral("JBBrand")), 2);
    // The two goods were added with 5 and 7, and the mark ends on the higher one, so the next run
    // finds nothing above it.
    EXPECT_EQ(mark(QStringLiteral("JBGoods")), 7);
    EXPECT_EQ(steps.front(), 10);
    EXPECT_EQ(steps.back(), 100);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("商品 A100 商品A100")));

    const WebShopReport again = UploadWebShopGoods(db(), shop, {});
    EXPECT_EQ(again.categories + again.brands + again.goodsRows, 0);
    EXPECT_TRUE(again.lines.isEmpty());
    EXPECT_EQ(shopCount(QStringLiteral("ecs_category")), 2);
    EXPECT_EQ(shopCount(QStringLiteral("ecs_brand")), 2);
    EXPECT_EQ(shopCount(QStringLiteral("ecs_goods")), 2);

    // A changed goods item goes up alone, from the mark on.
    db().exec(QStringLiteral("UPDATE JBGoods SET GoodsName='改名', DownLogNo=9 WHERE GoodsNo='G2'"));
    const WebShopReport changed = UploadWebShopGoods(db(), shop, {});
    EXPECT_EQ(changed.goodsRows, 1);
    EXPECT_EQ(shopCount(QStringLiteral("ecs_goods"), QStringLiteral("goods_sn='A200' AND goods_name='改名'")), 1);
    EXPECT_EQ(mark(QStringLiteral("JBGoods")), 9);
}

TEST_P(WebShopTest, ModifySwitchResendsOwnCategoriesAndBrandsAndKeepsTheShops)
{
    // The first run moves the marks, so a plain second run would send no categories or brands;
    // with modify set they go again.
    UploadWebShopGoods(db(), shop, {});
    shop.exec(QStringLiteral("INSERT INTO ecs_category (cat_name) VALUES ('网店自建')"));
    shop.exec(QStringLiteral("INSERT INTO ecs_brand (brand_name) VALUES ('网店品牌')"));
    db().exec(QStringLiteral("UPDATE JBBrand SET BrandName='海洋' WHERE BrandNo='001'"));
    WebShopSwitches s;
    s.modify = true;
    const WebShopReport r = UploadWebShopGoods(db(), shop, s);
    EXPECT_EQ(r.categories, 2);
    EXPECT_EQ(r.brands, 2);
    // Two own categories plus the one made in the shop: the resend neither doubles the own ones
    // nor removes the other. For brands, 3 rows also show that the renamed one did not become an
    // extra row.
    EXPECT_EQ(shopCount(QStringLiteral("ecs_category")), 3);
    EXPECT_EQ(shopCount(QStringLiteral("ecs_category"), QStringLiteral("cat_name='网店自建'")), 1);
    EXPECT_EQ(shopCount(QStringLiteral("ecs_brand")), 3);
    EXPECT_EQ(shopCount(QStringLiteral("ecs_brand"), QStringLiteral("brand_name='海洋'")), 1);
}

TEST_P(WebShopTest, AFailingUploadRollsBothSidesBackAndTheNextRunResumes)
{
    addGoods(QStringLiteral("G1"), QStringLiteral("A100"), QStringLiteral("002"), QStringLiteral("002"), 5);
    shop.exec(QStringLiteral("DROP PROCEDURE P_UploadGoods"));
    // This procedure takes the place of the working one and raises an error, whose text has to
    // reach the caller inside the DbError.
    shop.exec(QStringLiteral("CREATE PROCEDURE P_UploadGoods() BEGIN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='shop is full'; END"));
    try {
        UploadWebShopGoods(db(), shop, {});
        ADD_FAILURE() << "the upload succeeded";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("shop is full"))) << qPrintable(e.text());
    }
    // Zero on both sides matters: a mark kept after the shop rolled back would make the next run
    // skip those rows.
    EXPECT_EQ(shopCount(QStringLiteral("ecs_category")), 0);
    EXPECT_EQ(shopCount(QStringLiteral("ecs_brand")), 0);
    EXPECT_EQ(mark(QStringLiteral("JBGoodsType")), 0);
    EXPECT_EQ(mark(QStringLiteral("JBBrand")), 0);
    EXPECT_EQ(mark(QStringLiteral("JBGoods")), 0);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_FALSE(shop.inTransaction());

    // The same account set and shop, mended: everything goes up in the next run.
    shop.exec(QStringLiteral("DROP PROCEDURE P_UploadGoods"));
    for (const QString &sql : linkstest::standInStatements())
        if (sql.startsWith(QStringLiteral("CREATE PROCEDURE P_UploadGoods")))
            shop.exec(sql);
    const WebShopReport r = UploadWebShopGoods(db(), shop, {});
    EXPECT_EQ(r.categories, 2);
    EXPECT_EQ(shopCount(QStringLiteral("ecs_goods")), 1);
    EXPECT_EQ(mark(QStringLiteral("JBGoods")), 5);

    // A shop that went away: the run fails and the account transaction is not left open.
    shop.close();
    // Here the shop connection itself is gone, so the account side must end its transaction
    // without any help from it.
    EXPECT_THROW(UploadWebShopGoods(db(), shop, {}), DbError);
    EXPECT_FALSE(db().inTransaction());
}

TEST_P(WebShopTest, ShopGoodsComeDownAsGoodsOnceWithTheUpload)
{
    addGoods(QStringLiteral("G1"), QStringLiteral("A100"), QStringLiteral("001"), QStringLiteral("001"), 5);
    // W9 exists in the shop alone, with colour and size given as two attribute rows. Its goods_id
    // is assigned by the shop, so those rows look it up by goods_sn.
    shop.exec(QStringLiteral("INSERT INTO ecs_goods (goods_sn, goods_name, market_price, shop_price) VALUES ('W9','网店货',120,99)"));
    shop.exec(QStringLiteral("INSERT INTO ecs_goods_attr (goods_id, attr_id, attr_value) SELECT goods_id, 1, '红' FROM ecs_goods WHERE goods_sn='W9'"));
    shop.exec(QStringLiteral("INSERT INTO ecs_goods_attr (goods_id, attr_id, attr_value) SELECT goods_id, 2, 'XL' FROM ecs_goods WHERE goods_sn='W9'"));
    WebShopSwitches s;
    s.goodsToSoft = true;
    const WebShopReport r = UploadWebShopGoods(db(), shop, s);
    EXPECT_EQ(r.shopGoods, 2);  // the uploaded goods learns its shop id, the shop's own becomes goods
    const Dataset w9 = db().query(QStringLiteral("SELECT GoodsName, NetShopPrice, SRefPrice, B2CGoodsId FROM JBGoods WHERE GoodsCode='W9'"));
    ASSERT_EQ(w9.rowCount(), 1);
    EXPECT_EQ(w9.text(QStringLiteral("GoodsName")), QStringLiteral("网店货"));
    // The shop_price of 99 is taken, not the market_price of 120.
    EXPECT_DOUBLE_EQ(w9.toDouble(QStringLiteral("NetShopPrice")), 99);
    EXPECT_GT(w9.toInt(QStringLiteral("B2CGoodsId")), 0);
    EXPECT_GT(db().scalar(QStringLiteral("SELECT B2CGoodsId FROM JBGoods WHERE GoodsCode='A100'")).toInt(), 0);
    EXPECT_EQ(accountCount(QStringLiteral("JBClothBarCode"), QStringLiteral("GoodsNo IN (SELECT GoodsNo FROM JBGoods WHERE GoodsCode='W9')")), 1);

    const int goods = accountCount(QStringLiteral("JBGoods"));
    const WebShopReport again = UploadWebShopGoods(db(), shop, s);
    // Both goods carry their shop id by now, so nothing is due and no second W9 appears.
    EXPECT_EQ(again.shopGoods, 0);
    EXPECT_EQ(accountCount(QStringLiteral("JBGoods")), goods);
}

// ---------------------------------------------------------------- download

class WebShopDownloadTest : public WebShopTest {
protected:
    void SetUp() override
    {
        WebShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addGoods(QStringLiteral("G1"), QStringLiteral("A100"), QStringLiteral("002"), QStringLiteral("002"), 5, 50);
        addGoods(QStringLiteral("G2"), QStringLiteral("A200"), QStringLiteral("001"), QStringLiteral("001"), 6, 30);
        // Only carol has a filled ClientNo. Both the NULL for alice and the empty text for bob and
        // dave count as not linked, which makes 3 new members.
        shop.exec(QStringLiteral("INSERT INTO ecs_users (user_id, email, user_name, password, mobile_phone, ClientNo) VALUES "
                                 "(1,'a@x.cn','alice','h1','139',NULL),(2,'b@x.cn','bob','h2','',''),(3,'c@x.cn','carol','h3','','C9'),"
                                 "(4,'d@x.cn','dave','h4','','')"));
        // Order 11 is paid and belongs to alice, 12 is paid with user 0, which matches no member,
        // and 13 is unpaid.
        shop.exec(QStringLiteral("INSERT INTO ecs_order_info (order_id, order_sn, user_id, order_status, pay_status, consignee, add_time, pay_time, "
                                 "money_paid) VALUES (11,'SN011',1,1,2,'甲',1700000000,1700000100,130),(12,'SN012',0,1,2,'乙',1700000200,1700000300,30),"
                                 "(13,'SN013',2,0,0,'丙',1700000400,0,0)"));
        // Order 11 comes to 2 * 50 + 1 * 45 = 145 and order 13 to 5 * 30 = 150, the amounts
        // expected later.
        shop.exec(QStringLiteral("INSERT INTO ecs_order_goods (rec_id, order_id, goods_id, goods_sn, goods_name, goods_number, goods_price, ColorName, SizeName) VALUES "
                                 "(101,11,1,'A100','x',2,50,'红','S'),(102,11,1,'A100','x',1,45,'蓝','M'),(103,12,2,'A200','y',1,30,'',''),"
                                 "(104,13,2,'A200','y',5,30,'','')"));
        shop.exec(QStringLiteral("INSERT INTO ecs_delivery_order (delivery_id, delivery_sn, order_sn, order_id, user_id, add_time, consignee, invoice_no) "
                                 "VALUES (21,'DV021','SN012',12,0,1700000500,'乙','INV1')"));
        shop.exec(QStringLiteral("INSERT INTO ecs_delivery_goods (rec_id, delivery_id, goods_id, goods_sn, send_number) VALUES (201,21,2,'A200',1)"));
    }

    // Everything the download writes, to compare before and after a run.
    QString snapshot()
    {
        // Row counts alone would miss a second booking on a stock row that exists already, so the
        // sum of quantities is added; COALESCE gives 0 for an empty table.
        QString s;
        for (const char *t : {"JBClient", "B2COrder", "B2COrderDetail", "B2COrderDetailCS", "B2CCKXSCheck", "B2CCKXSCheckDetail",
                              "B2CCKXSCheckDetailCS", "CKCurrStore", "CKCurrStoreCS"})
            s += QStringLiteral("%1=%2;").arg(QLatin1String(t)).arg(accountCount(QLatin1String(t)));
        s += db().scalar(QStringLiteral("SELECT COALESCE(SUM(Quantity),0) FROM CKCurrStoreCS")).toString();
        return s;
    }
};

TEST_P(WebShopDownloadTest, MembersPaidOrdersAndDeliveriesComeDownOnceWithStock)
{
    const QString offered = services::NextCodeInTable(db(), QString(), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), 6);
    QList<int> steps;
    const WebShopReport r = DownloadWebShopOrders(db(), shop, QString(), [&](int p) { steps << p; });
    EXPECT_EQ(r.members, 3);  // carol is linked already
    EXPECT_EQ(r.orders, 2);   // the unpaid order stays in the shop
    EXPECT_EQ(r.deliveries, 1);
    EXPECT_EQ(steps.back(), 100);

    const Dataset clients = db().query(QStringLiteral("SELECT ClientNo, ClientCode, ClientName, EMail, MobilePhone, B2CUserPSW FROM JBClient "
                                                      "WHERE B2CUserId>0 ORDER BY B2CUserId"));
    ASSERT_EQ(clients.rowCount(), 3);
    EXPECT_EQ(clients.text(QStringLiteral("ClientNo")), QString::number(offered.toInt() + 1).rightJustified(offered.size(), QLatin1Char('0')));
    EXPECT_EQ(clients.text(QStringLiteral("ClientCode")), QStringLiteral("alice"));
    EXPECT_EQ(clients.text(QStringLiteral("ClientName")), QStringLiteral("a@x.cn"));
    EXPECT_EQ(clients.text(QStringLiteral("MobilePhone")), QStringLiteral("139"));
    EXPECT_EQ(clients.text(QStringLiteral("B2CUserPSW")), QStringLiteral("h1"));

    const Dataset order = db().query(QStringLiteral("SELECT o.ClientNo, o.StoreNo, o.Amount, o.RecordCount, o.Pay_time, c.ClientCode "
                                                    "FROM B2COrder o LEFT JOIN JBClient c ON c.ClientNo=o.ClientNo WHERE o.OrderNo='SN011'"));
    ASSERT_EQ(order.rowCount(), 1);
    EXPECT_EQ(order.text(QStringLiteral("ClientCode")), QStringLiteral("alice"));
    EXPECT_EQ(order.text(QStringLiteral("StoreNo")), QStringLiteral("W01"));
    // The amount follows the order lines, 145, not the money_paid of 130.
    EXPECT_DOUBLE_EQ(order.toDouble(QStringLiteral("Amount")), 145);
    EXPECT_EQ(order.toInt(QStringLiteral("RecordCount")), 2);
    EXPECT_FALSE(order.isNull(QStringLiteral("Pay_time")));
    // An order without a member is booked on the fixed client 000.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ClientNo FROM B2COrder WHERE OrderNo='SN012'")).toString(), QStringLiteral("000"));
    // Colour and size names of the shop are turned into account numbers: 红 and S give 002 and 002,
    // 蓝 and M give 003 and 003.
    const Dataset cs = db().query(QStringLiteral("SELECT ColorNo, SizeNo, Quantity FROM B2COrderDetailCS WHERE OrderNo='SN011' ORDER BY SerialNo"));
    ASSERT_EQ(cs.rowCount(), 2);
    EXPECT_EQ(cs.value(0, QStringLiteral("ColorNo")).toString() + cs.value(0, QStringLiteral("SizeNo")).toString(), QStringLiteral("002002"));
    EXPECT_EQ(cs.value(1, QStringLiteral("ColorNo")).toString() + cs.value(1, QStringLiteral("SizeNo")).toString(), QStringLiteral("003003"));

    const Dataset delivery = db().query(QStringLiteral("SELECT B2COrdeNo, StoreNo, Amount FROM B2CCKXSCheck WHERE OrderNo='DV021'"));
    ASSERT_EQ(delivery.rowCount(), 1);
    EXPECT_EQ(delivery.text(QStringLiteral("B2COrdeNo")), QStringLiteral("SN012"));
    EXPECT_DOUBLE_EQ(delivery.toDouble(QStringLiteral("Amount")), 30);
    // Sending one piece leaves -1: a delivery is booked even when it drives stock below zero, in
    // the total and in the colour and size table alike.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo='G2' AND StoreNo='W01'")).toDouble(), -1);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G2' AND StoreNo='W01'")).toDouble(), -1);

    // A second run takes nothing twice; a newly paid order comes down alone.
    const QString before = snapshot();
    const WebShopReport again = DownloadWebShopOrders(db(), shop, QString());
    EXPECT_EQ(again.members + again.orders + again.deliveries, 0);
    EXPECT_EQ(snapshot(), before);
    // The order also moves to id 14, with its lines, so here it looks like a newer order; the late
    // payment of an unchanged id has its own test.
    shop.exec(QStringLiteral("UPDATE ecs_order_info SET pay_status=2, order_id=14 WHERE order_id=13"));
    shop.exec(QStringLiteral("UPDATE ecs_order_goods SET order_id=14 WHERE order_id=13"));
    EXPECT_EQ(DownloadWebShopOrders(db(), shop, QString()).orders, 1);
    EXPECT_EQ(accountCount(QStringLiteral("B2COrder")), 3);
}

// An order paid after a newer one was taken comes down at the next run, once.
TEST_P(WebShopDownloadTest, AnOrderPaidLateComesDownOnce)
{
    shop.exec(QStringLiteral("INSERT INTO ecs_order_info (order_id, order_sn, user_id, order_status, pay_status, consignee, add_time, pay_time, "
                             "money_paid) VALUES (14,'SN014',0,1,2,'丁',1700000600,1700000700,30)"));
    shop.exec(QStringLiteral("INSERT INTO ecs_order_goods (rec_id, order_id, goods_id, goods_sn, goods_name, goods_number, goods_price, ColorName, SizeName) "
                             "VALUES (105,14,2,'A200','y',1,30,'','')"));
    // Orders 11, 12 and 14 come down and 13 stays behind, with a higher id already taken.
    EXPECT_EQ(DownloadWebShopOrders(db(), shop, QString()).orders, 3);
    // Only the payment changes and the id stays 13, below 14. A download that asked just for ids
    // above the last one taken would lose this order.
    shop.exec(QStringLiteral("UPDATE ecs_order_info SET pay_status=2, pay_time=1700000800 WHERE order_id=13"));
    const WebShopReport late = DownloadWebShopOrders(db(), shop, QString());
    EXPECT_EQ(late.orders, 1);
    EXPECT_TRUE(late.lines.contains(QStringLiteral("订单 13 → SN013"))) << qPrintable(late.lines.join(u'|'));
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT Amount FROM B2COrder WHERE OrderNo='SN013'")).toDouble(), 150);
    const QString before = snapshot();
    EXPECT_EQ(DownloadWebShopOrders(db(), shop, QString()).orders, 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(accountCount(QStringLiteral("B2COrder")), 4);
}

TEST_P(WebShopDownloadTest, AFailingStepLeavesTheWholeRunUntakenAndTheNextRunTakesIt)
{
    // breakShop and mendShop are a pair, the second undoing the first, and message is a piece of
    // text the error must contain, so a case cannot pass through some other failure.
    struct Case {
        const char *why;
        const char *breakShop;
        const char *mendShop;
        const char *message;
    };
    const Case cases[] = {
        {"delivery of goods the account set lacks", "UPDATE ecs_delivery_goods SET goods_sn='NOPE'",
         "UPDATE ecs_delivery_goods SET goods_sn='A200'", "NOPE"},
        {"order line of a colour the goods lacks", "UPDATE ecs_order_goods SET ColorName='紫' WHERE rec_id=101",
         "UPDATE ecs_order_goods SET ColorName='红' WHERE rec_id=101", "紫"},
        {"10 MB consignee", "UPDATE ecs_delivery_order SET consignee=REPEAT('x', 10485760)",
         "UPDATE ecs_delivery_order SET consignee='乙'", "过长"},
    };
    // The column has to hold 10485760 characters, so that the text is refused on its way into the
    // account set and not already by the shop.
    shop.exec(QStringLiteral("ALTER TABLE ecs_delivery_order MODIFY consignee LONGTEXT"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString before = snapshot();
        shop.exec(QString::fromUtf8(c.breakShop));
        try {
            DownloadWebShopOrders(db(), shop, QString());
            ADD_FAILURE() << "the download succeeded";
        } catch (const UserError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << qPrintable(e.text().left(200));
        }
        EXPECT_FALSE(db().inTransaction());
        // The snapshot counts JBClient too, so not even the new members may stay when an order or
        // a delivery fails.
        EXPECT_EQ(snapshot(), before);
        // Mended before the next case, which could otherwise stop on the old error and report the
        // wrong text.
        shop.exec(QString::fromUtf8(c.mendShop));
    }
    const WebShopReport r = DownloadWebShopOrders(db(), shop, QString());
    EXPECT_EQ(r.members, 3);
    EXPECT_EQ(r.orders, 2);
    EXPECT_EQ(r.deliveries, 1);
}

TEST_P(WebShopDownloadTest, HostileShopTextsAreStoredAsData)
{
    const QString evil = QStringLiteral("'); DELETE FROM JBClient; --");
    shop.exec(QStringLiteral("UPDATE ecs_users SET user_name=? WHERE user_id=1"), {evil});
    // MySQL reads a backslash in a literal as an escape by default and SQL Server does not, so the
    // address shows whether the text travels unchanged.
    shop.exec(QStringLiteral("UPDATE ecs_order_info SET consignee=?, address=? WHERE order_id=11"), {evil, QStringLiteral("a\\b'c\"d")});
    DownloadWebShopOrders(db(), shop, QString());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ClientCode FROM JBClient WHERE B2CUserId=1")).toString(), evil);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Consignee FROM B2COrder WHERE OrderNo='SN011'")).toString(), evil);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Address FROM B2COrder WHERE OrderNo='SN011'")).toString(), QStringLiteral("a\\b'c\"d"));
    EXPECT_EQ(accountCount(QStringLiteral("JBClient"), QStringLiteral("B2CUserId>0")), 3);
}

// Each fixture class forms a suite of its own, so the derived one needs its own line; without it
// the download tests would have no engine to run on.
TAVRO_INSTANTIATE_ENGINES(WebShopTest);
TAVRO_INSTANTIATE_ENGINES(WebShopDownloadTest);
