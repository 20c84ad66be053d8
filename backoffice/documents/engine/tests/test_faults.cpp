#include "documentfixture.h"

#include "tavro/documents/purchasing.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;

namespace {

class FaultTest : public DocumentTest {
protected:
    void failEveryActionOfKinds(DocumentKind::Side side);

    // Runs action with a failure injected at its 1st, 2nd, ... statement until it succeeds;
    // every failed run must leave the whole database as it was. Returns the statements of a
    // successful run.
    template <class Fn> int failEveryStatement(Fn &&action, const QStringList &ignored = {})
    {
        // A failed attempt leaves the state as it was (checked below), so one snapshot of it serves
        // every attempt.
        const test::DatabaseSnapshot before = snapshot(ignored);
        for (int n = 1; n < 500; ++n) {
            const int start = conn->statementCount();
            conn->failStatementAt(n);
            try {
                action();
                conn->failStatementAt(0);
                return conn->statementCount() - start;
            } catch (const DbError &e) {
                conn->failStatementAt(0);
                EXPECT_TRUE(test::sameRows(before, *conn)) << "failure at statement " << n;
                if (HasFailure())
                    return -1;
            }
        }
        ADD_FAILURE() << "the action never succeeded";
        return -1;
    }
};

} // namespace

// Every action of every kind, in every settlement mode, with a failure at each statement in turn:
// a failed save, approval, un-approval or red reversal leaves the whole database as it was.
// The kinds of each side are a suite of their own, so that the sides run side by side.
void FaultTest::failEveryActionOfKinds(DocumentKind::Side side)
{
    stockUp();
    // An advance for the prepaid returns to give back.
    if (side != DocumentKind::Side::None)
        approvedMoney(side == DocumentKind::Side::Sale ? customerReceiptKind() : supplierPaymentKind(), 2, 1000, QStringLiteral("AC1"));
    // A save draws its number before its transaction: a failed save consumes it.
    const QStringList counters{QStringLiteral("JBBill")};
    for (const DocumentKind *kind : tradeKinds()) {
        if (kind->side != side)
            continue;
        for (int mode : {0, 1, 2, 3}) {
            SCOPED_TRACE(kind->moduleNo.toStdString() + " mode " + std::to_string(mode));
            Document d(session(), *kind);
            const QList<TestLine> lines{{QStringLiteral("G1"), 10, 12, {{QStringLiteral("C1/Z1"), 4}, {QStringLiteral("C2/Z2"), 6}}},
                                        {QStringLiteral("G2"), 5, 30, {}}};
            const int saveStatements = failEveryStatement([&] {
                fill(d, mode, lines, 100);
                d.save();
            }, counters);
            ASSERT_GT(saveStatements, 3);
            // a failure in the re-read after the commit leaves the datasets empty
            const QString no = text(QStringLiteral("SELECT MAX(OrderNo) FROM %1").arg(kind->headerTable));
            // editing saves again in one transaction
            failEveryStatement([&] {
                d.load(no);
                d.beginEdit();
                // a document without lines (a receipt paid straight) changes its header
                (d.lines().isEmpty() ? d.header() : d.lines()).setValue(0, QStringLiteral("Memo"), QStringLiteral("改"));
                d.save();
            });
            d.load(no);
            const int approveStatements = failEveryStatement([&] { d.approve(); });
            // more than the frame's own: the header locked and read, the stamp at the server's time, the re-read
            EXPECT_GT(approveStatements, mode == 0 ? 1 : 3);
            d.load(no);  // a failure in the re-read after the commit leaves the datasets empty
            EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 1);
            failEveryStatement([&] { d.unapprove(); });
            d.load(no);
            EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 0);
            d.approve();
            failEveryStatement([&] { d.redReverse(); });
            EXPECT_EQ(text(QStringLiteral("SELECT HasRed FROM %1 WHERE OrderNo=?").arg(kind->headerTable), Params{no}), QStringLiteral("1"));
            if (HasFailure())
                return;
        }
    }
}

class PurchaseFaultTest : public FaultTest {};
class SaleFaultTest : public FaultTest {};
class OtherFaultTest : public FaultTest {};

TEST_P(PurchaseFaultTest, EveryActionOfEveryKindLeavesNothingBehind)
{
    failEveryActionOfKinds(DocumentKind::Side::Purchase);
}
TEST_P(SaleFaultTest, EveryActionOfEveryKindLeavesNothingBehind)
{
    failEveryActionOfKinds(DocumentKind::Side::Sale);
}
TEST_P(OtherFaultTest, EveryActionOfEveryKindLeavesNothingBehind) { failEveryActionOfKinds(DocumentKind::Side::None); }

TAVRO_INSTANTIATE_ENGINES(PurchaseFaultTest);
TAVRO_INSTANTIATE_ENGINES(SaleFaultTest);
TAVRO_INSTANTIATE_ENGINES(OtherFaultTest);
