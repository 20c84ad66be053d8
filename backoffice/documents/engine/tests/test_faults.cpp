#include "documentfixture.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;

namespace {

class FaultTest : public DocumentTest {
protected:
    // Runs action with a failure injected at its 1st, 2nd, ... statement until it succeeds;
    // every failed run must leave the whole database as it was. Returns the statements of a
    // successful run.
    template <class Fn> int failEveryStatement(Fn &&action)
    {
        for (int n = 1; n < 500; ++n) {
            const QStringList before = snapshot();
            const int start = conn->statementCount();
            conn->failStatementAt(n);
            try {
                action();
                conn->failStatementAt(0);
                return conn->statementCount() - start;
            } catch (const DbError &e) {
                conn->failStatementAt(0);
                EXPECT_EQ(snapshot(), before) << "failure at statement " << n;
                if (HasFailure())
                    return -1;
            }
        }
        ADD_FAILURE() << "the action never succeeded";
        return -1;
    }
};

} // namespace

TEST_P(FaultTest, ApprovalAndUnapprovalLeaveNothingBehind)
{
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        const QString no = saveOrder(mode, {{QStringLiteral("G1"), 10, 12, {{QStringLiteral("C1/Z1"), 4}, {QStringLiteral("C2/Z2"), 6}}},
                                            {QStringLiteral("G2"), 5, 30, {}}},
                                     100);
        Document d(session(), purchaseOrderKind());
        d.load(no);
        const int approveStatements = failEveryStatement([&] { d.approve(); });
        EXPECT_GT(approveStatements, 5);
        d.load(no);  // a failure in the re-read after the commit leaves the datasets empty
        EXPECT_EQ(text(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo=?"), Params{no}), QStringLiteral("1"));
        const int unapproveStatements = failEveryStatement([&] { d.unapprove(); });
        EXPECT_GT(unapproveStatements, 3);
        d.load(no);
        EXPECT_EQ(text(QStringLiteral("SELECT CheckFlag FROM JHOrder WHERE OrderNo=?"), Params{no}), QStringLiteral("0"));
        d.approve();
        failEveryStatement([&] { d.redReverse(); });
        EXPECT_EQ(text(QStringLiteral("SELECT HasRed FROM JHOrder WHERE OrderNo=?"), Params{no}), QStringLiteral("1"));
    }
}

TAVRO_INSTANTIATE_ENGINES(FaultTest);
