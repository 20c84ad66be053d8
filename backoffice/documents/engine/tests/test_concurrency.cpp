#include "documentfixture.h"

#include "tavro/documents/purchasing.h"
#include "tavro/test/forkedchild.h"
#include "tavro/test/programfolder.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

class ConcurrencyTest : public DocumentTest {
protected:
    // Workstations approving or un-approving their orders at once, each on a connection of its
    // own: on the server in threads of this process, on the embedded engine as processes of their
    // own (programs of other workstations open the set's file side by side). Returns the refusals.
    int workstations(const QList<QStringList> &orders, bool approve)
    {
        std::atomic<int> failures{0};
        if (engine() == tavro::test::Engine::PostgreSQL) {
            std::vector<std::thread> threads;
            for (const QStringList &mine : orders)
                threads.emplace_back([&, mine] { work(mine, approve, &failures); });
            for (std::thread &t : threads)
                t.join();
            return failures.load();
        }
        const ConnectParams p = tavro::test::paramsFor(engine(), dbName);
        std::vector<std::unique_ptr<tavro::test::ForkedChild>> children;
        for (const QStringList &mine : orders) {
            children.push_back(std::make_unique<tavro::test::ForkedChild>(tavro::test::besideProgram(TAVRO_DOCUMENTS_CHILD)));
            children.back()->start(QStringList{p.dataFolder, dbName, approve ? QStringLiteral("approve") : QStringLiteral("unapprove")} + mine);
        }
        for (auto &child : children) {
            EXPECT_TRUE(child->waitForFinished());
            const QByteArray said = child->readAllStandardOutput();
            EXPECT_FALSE(child->killed());
            EXPECT_TRUE(child->exitCode() == 0) << said.toStdString();
            failures += child->killed() ? 1 : child->exitCode();
        }
        return failures.load();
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
    Document da(session(), purchaseOrderKind());
    const auto raised = raceWorkstations(
        [&] {
            da.load(a);
            da.approve();
        },
        [&](Connection &c) {
            Document theirs(session(c), purchaseOrderKind());
            theirs.load(b);
            theirs.approve();
        });
    EXPECT_FALSE(raised) << (raised ? raised->text().toStdString() : std::string());
    EXPECT_EQ(stock(QStringLiteral("G1")), 6);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C2"), QStringLiteral("Z2")), 4);
    EXPECT_EQ(supplier(QStringLiteral("NeedPay")), 2 * 96);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(DISTINCT OrderNo) FROM CKJHCheck")), 2);
}

// Two workstations approving and then un-approving many orders over the same rows at once (on the
// embedded engine two programs on one file).
TEST_P(ConcurrencyTest, TwoWorkstationsLoseNoQuantity)
{
    QStringList mine, theirs;
    for (int i = 0; i < 12; ++i)
        (i % 2 ? theirs : mine) << saveOrder(1 + 2 * (i % 2), lines());
    EXPECT_EQ(workstations({mine, theirs}, true), 0);
    EXPECT_EQ(stock(QStringLiteral("G1")), 36);
    EXPECT_EQ(stock(QStringLiteral("G2")), 24);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C1"), QStringLiteral("Z1")), 12);
    EXPECT_EQ(supplier(QStringLiteral("NeedPay")), 6 * 96);
    EXPECT_EQ(account(), -6 * 96);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(DISTINCT OrderNo) FROM CKJHCheck")), 12);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(DISTINCT OrderNo) FROM JHPay")), 6);

    EXPECT_EQ(workstations({mine, theirs}, false), 0);
    EXPECT_EQ(stock(QStringLiteral("G1")), 0);
    EXPECT_EQ(cellStock(QStringLiteral("G1"), QStringLiteral("C2"), QStringLiteral("Z2")), 0);
    EXPECT_EQ(supplier(QStringLiteral("NeedPay")), 0);
    EXPECT_EQ(account(), 0);
}

// Two payments of one receipt approved by two workstations at once: the second waits for the
// first and finds the receipt settled.
TEST_P(ConcurrencyTest, TwoPaymentsOfOneReceiptSettleItOnce)
{
    const QString receipt = saveDocument(warehousePurchaseKind(), 0, kLines);
    Document r(session(), warehousePurchaseKind());
    r.load(receipt);
    r.approve();
    const auto payment = [&] {
        Document p(session(), supplierPaymentKind());
        p.newDocument();
        p.header().setValue(0, QStringLiteral("SupplierNo"), QStringLiteral("SP1"));
        p.header().setValue(0, QStringLiteral("PayType"), 1);
        p.header().setValue(0, QStringLiteral("RePayType"), QStringLiteral("AC1"));
        p.header().setValue(0, QStringLiteral("Amount"), 270);
        p.lines().append();
        p.lines().setValue(QStringLiteral("SerialNo"), 1);
        p.lines().setValue(QStringLiteral("PayOrderNo"), receipt);
        p.lines().setValue(QStringLiteral("TableType"), 1);
        p.lines().setValue(QStringLiteral("NowCollated"), 270);
        p.lines().setValue(QStringLiteral("Amount"), 270);
        p.lines().post();
        p.save();
        return p.number();
    };
    const QString a = payment(), b = payment();
    Document mine(session(), supplierPaymentKind());
    const auto raised = raceWorkstations(
        [&] {
            mine.load(a);
            mine.approve();
        },
        [&](Connection &c) {
            Document theirs(session(c), supplierPaymentKind());
            theirs.load(b);
            theirs.approve();
        });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->text(), QStringLiteral("第1行的单据《%1》的结算金额超过了未结金额（0.00），不能审核！").arg(receipt));
    EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM CKJHCheck WHERE OrderNo=?"), Params{receipt}), 270);
}

TAVRO_INSTANTIATE_ENGINES(ConcurrencyTest);

namespace {

// Two workstations acting on one document at once, on either engine: one holds its action open
// in a transaction while the other's waits for the document's lock.
class SameDocumentTest : public DocumentTest {
protected:
    // Runs other on a connection of its own while this connection holds mine open, then commits
    // mine; returns what other raised ("" when it went through).
    template <class Mine, class Other> QString race(Mine &&mine, Other &&other)
    {
        const auto raised = raceWorkstations(mine, other);
        return raised ? raised->text() : QString();
    }
    const QList<TestLine> lines{{QStringLiteral("G1"), 3, 12, {{QStringLiteral("C1/Z1"), 1}, {QStringLiteral("C2/Z2"), 2}}}};
};

} // namespace

// Approval, red reversal and un-approval of one document by two workstations take effect once;
// the second gets the refusal of the state the first left.
TEST_P(SameDocumentTest, ActionsTakeEffectOnce)
{
    stockUp();
    for (const DocumentKind *kind : tradeKinds()) {
        SCOPED_TRACE(kind->moduleNo.toStdString());
        const QString stock = stockTotals();
        const QString no = saveDocument(*kind, 1, lines);
        auto act = [&](Connection &c, auto action) {
            Document d(session(c), *kind);
            d.load(no);
            action(d);
        };
        Document mine(session(), *kind);
        mine.load(no);
        EXPECT_EQ(race([&] { mine.approve(); }, [&](Connection &c) { act(c, [](Document &d) { d.approve(); }); }),
                  QStringLiteral("该单已审核，不能再次审核。"));
        // an order's settlement generates its warehouse document once
        const QString stockTable = kind->side == DocumentKind::Side::Sale ? QStringLiteral("CKXSCheck") : QStringLiteral("CKJHCheck");
        if (kind->headerTable != stockTable && goodsKind(*kind))
            EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BillOrderNo=?").arg(stockTable), Params{no}), 1);
        const QString approved = stockTotals();
        EXPECT_EQ(approved != stock, goodsKind(*kind));

        mine.load(no);
        EXPECT_EQ(race([&] { mine.unapprove(); }, [&](Connection &c) { act(c, [](Document &d) { d.unapprove(); }); }),
                  QStringLiteral("该单未审核，不能反审核。"));
        EXPECT_EQ(stockTotals(), stock);

        mine.load(no);
        mine.approve();
        EXPECT_EQ(race([&] { mine.redReverse(); }, [&](Connection &c) { act(c, [](Document &d) { d.redReverse(); }); }),
                  QStringLiteral("该单已冲红，不能再次冲红。"));
        EXPECT_EQ(stockTotals(), stock);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RedFlag=1 AND Memo=?").arg(kind->headerTable),
                      Params{QStringLiteral("冲红单据[") + no + QLatin1Char(']')}),
                  1);
    }
}

// A document opened for editing on one workstation and approved on another meanwhile: the save
// is refused and the approved document and what its approval generated stay.
TEST_P(SameDocumentTest, SaveNeverReplacesAConcurrentApproval)
{
    stockUp();
    for (const DocumentKind *kind : tradeKinds()) {
        SCOPED_TRACE(kind->moduleNo.toStdString());
        const QString no = saveDocument(*kind, 1, lines);
        // goods lines change their quantity, other lines their memo, a receipt without lines its amount
        Document editing(session(), *kind);
        editing.load(no);
        editing.beginEdit();
        const bool lines = !editing.lines().isEmpty();
        const QString field = goodsKind(*kind) ? QStringLiteral("Quantity") : QStringLiteral("Amount");
        const QString table = lines ? kind->lineTable : kind->headerTable;
        const double stored = num(QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=?").arg(field, table), Params{no});
        if (goodsKind(*kind) || !lines)
            (lines ? editing.lines() : editing.header()).setValue(0, field, 30.0);
        else
            editing.lines().setValue(0, QStringLiteral("Memo"), QStringLiteral("改"));  // amounts must still add up
        Document approving(session(), *kind);
        approving.load(no);
        EXPECT_EQ(race([&] { approving.approve(); },
                       [&](Connection &c) {
                           Document d(session(c), *kind);
                           d.load(no);
                           d.beginEdit();
                           d.header() = editing.header();
                           d.lines() = editing.lines();
                           d.colorSize() = editing.colorSize();
                           d.save();
                       }),
                  QStringLiteral("单据保存失败！失败原因：该单已审核，不允许操作！"));
        EXPECT_EQ(num(QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=?").arg(field, table), Params{no}), stored);
        EXPECT_EQ(text(QStringLiteral("SELECT CheckFlag FROM %1 WHERE OrderNo=?").arg(kind->headerTable), Params{no}), QStringLiteral("1"));
        // and a delete on the second workstation is refused the same way
        EXPECT_EQ(thrownBy([&] {
                      Document d(session(), *kind);
                      d.load(no);
                      d.remove();
                  }).text(),
                  QStringLiteral("删除单据失败！，原因：该单已审核，不允许操作！"));
    }
}

TAVRO_INSTANTIATE_ENGINES(SameDocumentTest);
