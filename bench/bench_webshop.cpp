// The web-shop exchange against the private MariaDB server (TAVRO_TEST_MYSQL): the goods upload
// of 10,000 goods with 60,000 SKUs (3 colours x 2 sizes each) and the download of 10,000 paid
// orders (2 lines each, 1,000 new members), on each account engine. Prints the mean times and the
// progress steps seen.
#include "benchengines.h"

#include "tavro/database/accountdb.h"
#include "tavro/links/webshop.h"
#include "webshopstandin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace tavro;
using namespace tavro::bench;
using namespace tavro::links;

namespace {

// With 3 colours and 2 sizes for each goods this makes 60,000 SKUs, the kGoods * 6 that the upload
// is checked against.
constexpr int kGoods = 10000;
constexpr int kOrders = 10000;
constexpr int kMembers = 1000;

WebShopParams mariaDb()
{
    return linkstest::mariaDbFromEnvironment();
}

// Fills an account once per benchmark run. All goods share one colour group and one size group, so
// each comes to 3 x 2 = 6 SKUs. The colour and size names matter as well: the order lines in
// fillShopOrders carry the names, not the keys.
void fillAccount(Connection &c)
{
    c.execBatch(QStringLiteral(
        "INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('W01', 'W01', '网店仓');"
        "INSERT INTO B2CSysSet (B2CAccountNo, StoreNo) VALUES ('bench', 'W01');"
        "INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('C1', '01', '黑'), ('C2', '02', '白'), ('C3', '03', '红');"
        "INSERT INTO JBCGroup (CGroupNo, CGroupName) VALUES ('CG', '三色');"
        "INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('CG', 'C1'), ('CG', 'C2'), ('CG', 'C3');"
        "INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('Z1', '01', 'S'), ('Z2', '02', 'M');"
        "INSERT INTO JBSGroup (SGroupNo, SGroupName) VALUES ('SG', '两码');"
        "INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('SG', 'Z1'), ('SG', 'Z2');"
        "INSERT INTO JBGoodsType (GoodsTypeNo, GoodsTypeName, ParentNo) VALUES ('001', '服装', '0'), ('002', '鞋', '0');"
        "INSERT INTO JBBrand (BrandNo, BrandCode, BrandName) VALUES ('001', 'B1', '海'), ('002', 'B2', '山')"));
    Transaction t(c);
    // The space in "i % 2" keeps QString::arg from reading it as a place to fill; only %1 is
    // replaced. DownLogNo is set to i, so the goods carry the numbers 1 to 10000.
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                          "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, GoodsTypeNo, BrandNo, CGroupNo, SGroupNo, CSOptions, "
                          "SRefPrice, NetShopPrice, CostPrice, DownLogNo) "
                          "SELECT 'G' || CAST(i AS VARCHAR(10)), 'C' || CAST(i AS VARCHAR(10)), '商品' || CAST(i AS VARCHAR(10)), "
                          "CASE WHEN i % 2 = 0 THEN '001' ELSE '002' END, '001', 'CG', 'SG', 3, 120, 99, 40, i FROM n")
               .arg(kGoods));
    t.commit();
}

// Builds the orders inside the server from MariaDB's sequence tables, where seq_1_to_N yields the
// rows 1 to N, so no rows are sent from here.
void fillShopOrders(WebShopConnection &shop)
{
    shop.exec(QStringLiteral("INSERT INTO ecs_users (user_id, email, user_name, password) "
                             "SELECT seq, CONCAT('u', seq, '@x.cn'), CONCAT('user', seq), MD5(seq) FROM seq_1_to_%1")
                  .arg(kMembers));
    // %1 is the number of orders and %2 the number of members, in the order of the two arg calls.
    // The lone percent sign before %2 is the SQL remainder, which spreads the orders over the
    // members.
    shop.exec(QStringLiteral("INSERT INTO ecs_order_info (order_id, order_sn, user_id, order_status, pay_status, consignee, address, "
                             "add_time, pay_time, money_paid) SELECT seq, CONCAT('SN', LPAD(seq, 8, '0')), seq % %2, 1, 2, "
                             "CONCAT('收货人', seq), '某路1号', 1700000000 + seq, 1700000100 + seq, 198 FROM seq_1_to_%1")
                  .arg(kOrders)
                  .arg(kMembers));
    // The remainder plus 1 stays within 1 to 10000: order 1 takes goods 2, order 10000 goods 1.
    // The goods_sn is built like GoodsCode in fillAccount, 'C' and the number, so it names a goods
    // of the account.
    shop.exec(QStringLiteral("INSERT INTO ecs_order_goods (order_id, goods_id, goods_sn, goods_name, goods_number, goods_price, ColorName, SizeName) "
                             "SELECT seq, seq % %2 + 1, CONCAT('C', seq % %2 + 1), 'x', 1, 99, '黑', 'S' FROM seq_1_to_%1")
                  .arg(kOrders)
                  .arg(kGoods));
    // The shift by 7 gives the second line another goods than the first: order 1 has goods 2 and
    // goods 9, and order 9993 wraps round to goods 1 here.
    shop.exec(QStringLiteral("INSERT INTO ecs_order_goods (order_id, goods_id, goods_sn, goods_name, goods_number, goods_price, ColorName, SizeName) "
                             "SELECT seq, (seq + 7) % %2 + 1, CONCAT('C', (seq + 7) % %2 + 1), 'y', 2, 99, '红', 'M' FROM seq_1_to_%1")
                  .arg(kOrders)
                  .arg(kGoods));
}

double timedMs(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

// Frame shared by both benchmarks: sets up a scratch account and a shop database, then for each
// round runs prepare untimed and step timed. The databases live through all rounds, so prepare has
// to undo whatever the last step left behind. It gets the round number, counted from 0, for work
// needed only once.
template <class Prepare, class Step>
void rounds(benchmark::State &state, const Engine &engine, const char *prefix, const QString &what, Prepare prepare, Step step)
{
    // Checked before anything is created, so a run without a server leaves no database to drop. An
    // empty variable counts as unset.
    if (qEnvironmentVariable("TAVRO_TEST_MYSQL").isEmpty()) {
        state.SkipWithError("no MariaDB server named in TAVRO_TEST_MYSQL (scripts/mariadb-server.sh start DIR PORT)");
        return;
    }
    Connection c;
    const QString db = openScratchDatabase(c, engine, QString::fromLatin1(prefix));
    db::init();
    db::migrate(c);
    fillAccount(c);
    // createShop returns the name of the database it made; the name goes into a copy of the
    // parameters to open the shop, and is kept for dropShop at the end.
    const QString shopDb = linkstest::createShop(mariaDb(), QStringLiteral("benchshop_"));
    WebShopParams shopParams = mariaDb();
    shopParams.database = shopDb;
    WebShopConnection shop;
    shop.open(shopParams);
    double total = 0;
    int n = 0;
    int steps = 0;
    for (auto _ : state) {
        prepare(c, shop, n);
        const double ms = timedMs([&] { steps = step(c, shop); });
        // The library expects seconds here, while ms holds milliseconds: 2500 ms is passed as 2.5.
        state.SetIterationTime(ms / 1000);
        total += ms;
        ++n;
    }
    // The time is the mean of all rounds, but the step count is that of the last round, because
    // steps is overwritten each time.
    std::printf("%s: %s %.0f ms (%d progress steps)\n", engine.name, qPrintable(what), total / n, steps);
    shop.close();
    linkstest::dropShop(mariaDb(), shopDb);
    dropScratchDatabase(c, db);
}

// Each round must send all goods again, so prepare empties the shop's goods tables and sets the
// shop's DownLogNo back to 0, below the lowest number that fillAccount gives a goods.
void BM_GoodsUpload(benchmark::State &state, const Engine &engine)
{
    rounds(
        state, engine, "webshopup", QStringLiteral("upload of %1 goods with %2 SKUs").arg(kGoods).arg(kGoods * 6),
        [](Connection &, WebShopConnection &shop, int) {
            shop.exec(QStringLiteral("DELETE FROM ecs_goods_attr"));
            shop.exec(QStringLiteral("DELETE FROM ecs_goods"));
            shop.exec(QStringLiteral("DELETE FROM ecs_category"));
            shop.exec(QStringLiteral("DELETE FROM ecs_brand"));
            shop.exec(QStringLiteral("UPDATE downlog SET DownLogNo=0"));
        },
        [](Connection &c, WebShopConnection &shop) {
            int steps = 0;
            const WebShopReport r = UploadWebShopGoods(c, shop, {}, [&](int) { ++steps; });
            // A wrong row count is only printed. The round's time still goes into the mean, so a
            // figure with this message beside it doesn't stand for the full upload.
            if (r.goodsRows != kGoods * 6)
                std::printf("unexpected: %d rows sent\n", r.goodsRows);
            return steps;
        });
}

void BM_OrderDownload(benchmark::State &state, const Engine &engine)
{
    rounds(
        state, engine, "webshopdown", QStringLiteral("download of %1 orders (%2 lines, %3 members)").arg(kOrders).arg(kOrders * 2).arg(kMembers),
        [](Connection &c, WebShopConnection &shop, int round) {
            // The shop's orders are inserted in the first round only and stay for the later ones;
            // what is cleared each round is the account's side.
            if (round == 0)
                fillShopOrders(shop);
            Transaction t(c);
            // Details go before their orders. Clients with a B2CUserId are deleted too, so that
            // the members are new to the account in every round and the rounds do the same work.
            c.execBatch(QStringLiteral("DELETE FROM B2COrderDetailCS; DELETE FROM B2COrderDetail; DELETE FROM B2COrder; "
                                       "DELETE FROM JBClient WHERE B2CUserId>0"));
            t.commit();
        },
        [](Connection &c, WebShopConnection &shop) {
            int steps = 0;
            const WebShopReport r = DownloadWebShopOrders(c, shop, QString(), [&](int) { ++steps; });
            if (r.orders != kOrders)
                std::printf("unexpected: %d orders taken\n", r.orders);
            return steps;
        });
}

} // namespace

// Registers upload and download for each engine, two rounds apiece. The engine is captured by
// value because the bodies run only in runBenchmarks, after the loop's list has been destroyed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const Engine &e : engines()) {
        registerManual(std::string("WebShopGoodsUpload/") + e.name, 2, [e](benchmark::State &state) { BM_GoodsUpload(state, e); });
        registerManual(std::string("WebShopOrderDownload/") + e.name, 2, [e](benchmark::State &state) { BM_OrderDownload(state, e); });
    }
    return runBenchmarks(argc, argv);
}
