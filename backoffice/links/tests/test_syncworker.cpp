/*
 * Runs the background shop sync on its own thread and checks what it leaves in the shop, the
 * account database, the ini file and the shared login state. The fixture prepares one goods item
 * and one shop member, so each direction has something to carry. Tests start a run through
 * runWorker, which waits for both the thread object to go and the busy flag to fall, and then read
 * the results through the fixture's own connections.
 */
#include "webshopfixture.h"

#include "tavro/core/dmfm.h"
#include "tavro/links/syncworker.h"
#include "tavro/test/waits.h"

#include <QPointer>

using namespace tavro;
using namespace tavro::links;
using tavro::linkstest::WebShopTest;

namespace {

class SyncWorkerTest : public WebShopTest {
protected:
    void SetUp() override
    {
        WebShopTest::SetUp();
        // A return inside the base SetUp does not stop this one, so the state is asked before db()
        // and shop are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(QStringLiteral("UPDATE B2CSysSet SET B2CDBName=?"), {shopDb});
        addGoods(QStringLiteral("G1"), QStringLiteral("A100"), QStringLiteral("002"), QStringLiteral("002"), 5);
        shop.exec(QStringLiteral("INSERT INTO ecs_users (user_id, email, user_name) VALUES (1,'a@x.cn','alice')"));
    }

    // Starts the worker for the due jobs and waits until it has ended and reported back.
    void runWorker(int goods, int orders, const std::optional<ConnectParams> &account = std::nullopt)
    {
        core::Login().B2CGoodsDownDue = goods;
        core::Login().B2COrderDownDue = orders;
        // The QPointer turns null when the thread object is destroyed, so the wait can watch it
        // without touching a dead pointer.
        QPointer<QTThread> t = RunB2CSyncThread(false, goods, orders, account);
        EXPECT_TRUE(core::Login().B2CSyncBusy);
        tavro::test::waitUntil([&] { return !t && !core::Login().B2CSyncBusy; });
    }

    QString iniValue(const QString &key) { return IniFile(iniPath).ReadString(b2cini::Section, key); }
};

TEST_P(SyncWorkerTest, RunsTheDueJobsSilentlyOnItsOwnConnections)
{
    struct Case {
        int goods, orders;
        bool uploaded, downloaded;
    };
    // The order counts: the second case still finds the goods and the goods time of the first, so
    // those checks hold for both.
    const Case cases[] = {{1, 0, true, false}, {0, 1, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.goods << c.orders);
        runWorker(c.goods, c.orders);
        EXPECT_EQ(shopCount(QStringLiteral("ecs_goods")), 1);
        EXPECT_EQ(!iniValue(b2cini::GoodsDowntime).isEmpty(), true);
        EXPECT_EQ(accountCount(QStringLiteral("JBClient"), QStringLiteral("B2CUserId=1")), c.downloaded ? 1 : 0);
        EXPECT_EQ(iniValue(b2cini::OrderDowntime).isEmpty(), !c.downloaded);
        EXPECT_EQ(core::Login().B2CGoodsDownDue, 0);
        EXPECT_EQ(core::Login().B2COrderDownDue, 0);
        EXPECT_TRUE(messages.shown.isEmpty());
    }
}

TEST_P(SyncWorkerTest, AFailingShopLeavesTheRunTimeAndAFailingAccountDatabaseIsReported)
{
    db().exec(QStringLiteral("UPDATE B2CSysSet SET B2CDBName='no_such_shop'"));
    runWorker(1, 0);
    EXPECT_TRUE(iniValue(b2cini::GoodsDowntime).isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(shopCount(QStringLiteral("ecs_goods")), 0);

    ConnectParams dead = tavro::test::paramsFor(engine(), dbName);
    dead.server = QStringLiteral("127.0.0.1:1");
    dead.connectTimeoutSec = 2;
    runWorker(1, 1, dead);
    // ASSERT ends the test here, since first() needs a filled list.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("线程下载表'出错！！原因："))) << qPrintable(messages.texts().first());
    EXPECT_TRUE(messages.last().caption.isEmpty());
}

TAVRO_INSTANTIATE_ENGINES(SyncWorkerTest);

} // namespace
