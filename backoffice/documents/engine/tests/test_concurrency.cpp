#include "documentfixture.h"

#include <QThread>
#include <atomic>
#include <thread>

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;

namespace {

class ConcurrencyTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (!IsSkipped() && engine() != tavro::test::Engine::PostgreSQL)
            GTEST_SKIP() << "two workstations meet on the server engine";
    }

    // Approves or un-approves orders on a connection of its own, opened in the calling thread.
    void work(const QStringList &orders, bool approve, std::atomic<int> *failures)
    {
        Connection c;
        c.open(tavro::test::paramsFor(engine(), dbName));
        for (const QString &no : orders) {
            try {
                Document d(session(c), purchaseOrderKind());
                d.load(no);
                if (approve)
                    d.approve();
                else
                    d.unapprove();
            } catch (const DbError &) {
                ++*failures;
            }
        }
    }

    QList<TestLine> lines() const
    {
        return {{QStringLiteral("G1"), 3, 12, {{QStringLiteral("C1/Z1"), 1}, {QStringLiteral("C2/Z2"), 2}}}, {QStringLiteral("G2"), 2, 30, {}}};
    }
};

} // namespace

// One workstation holds its approval open while another approves an order on the same stock
// rows: the second waits, and both quantities and both numbers arrive.
TEST_P(ConcurrencyTest, InterleavedApprovalsWait)
{
    const QString a = saveOrder(1, lines());
    const QString b = saveOrder(1, lines());
    conn->begin();
    Document da(session(), purchaseOrderKind());
    da.load(a);
    da.approve();
    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    std::thread other([&] {
        work({b}, true, &failures);
        done = true;
    });
    QThread::msleep(300);
    EXPECT_FALSE(done.load()) << "the second approval must wait for the first";
    conn->commit();
    other.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(stock(QStringLiteral("G1")), 6);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C2"), QStringLiteral("Z2")), 4);
    EXPECT_EQ(supplier(QStringLiteral("NeedPay")), 2 * 96);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(DISTINCT OrderNo) FROM CKJHCheck")), 2);
}

// Two workstations approving and then un-approving many orders over the same rows at once.
TEST_P(ConcurrencyTest, ThreadsLoseNoQuantity)
{
    QStringList mine, theirs;
    for (int i = 0; i < 12; ++i)
        (i % 2 ? theirs : mine) << saveOrder(1 + 2 * (i % 2), lines());
    std::atomic<int> failures{0};
    std::thread t1([&] { work(mine, true, &failures); });
    std::thread t2([&] { work(theirs, true, &failures); });
    t1.join();
    t2.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(stock(QStringLiteral("G1")), 36);
    EXPECT_EQ(stock(QStringLiteral("G2")), 24);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z1")), 12);
    EXPECT_EQ(supplier(QStringLiteral("NeedPay")), 6 * 96);
    EXPECT_EQ(account(), -6 * 96);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(DISTINCT OrderNo) FROM CKJHCheck")), 12);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(DISTINCT OrderNo) FROM JHPay")), 6);

    std::thread u1([&] { work(mine, false, &failures); });
    std::thread u2([&] { work(theirs, false, &failures); });
    u1.join();
    u2.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(stock(QStringLiteral("G1")), 0);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C2"), QStringLiteral("Z2")), 0);
    EXPECT_EQ(supplier(QStringLiteral("NeedPay")), 0);
    EXPECT_EQ(account(), 0);
}

TAVRO_INSTANTIATE_ENGINES(ConcurrencyTest);
