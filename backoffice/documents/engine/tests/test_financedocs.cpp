#include "documentfixture.h"

#include "tavro/documents/finance.h"

#include <atomic>
#include <thread>

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

class FinanceDocTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (IsSkipped())
            return;
        conn->exec(QStringLiteral("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName) VALUES ('AC3', '03', '备用金')"));
    }
    // A line: an expense or income item (or the account money leaves) and the account it enters.
    struct Line {
        const char *first;
        const char *second;
        double amount;
    };
    // A new document of kind on account AC1 (expense, income) with the lines, not yet saved.
    void enter(Document &d, const QList<Line> &lines)
    {
        d.newDocument();
        if (d.header().hasField(QStringLiteral("RePayType")))
            d.header().setValue(0, QStringLiteral("RePayType"), QStringLiteral("AC1"));
        d.header().post();
        int serial = 0;
        for (const Line &l : lines) {
            Dataset &ds = d.lines();
            ds.append();
            ds.setValue(QStringLiteral("SerialNo"), ++serial);
            ds.setValue(d.kind().lineRef.field, QString::fromLatin1(l.first));
            for (const DocumentKind::Reference &more : d.kind().moreLineRefs)
                ds.setValue(more.field, QString::fromLatin1(l.second));
            ds.setValue(QStringLiteral("Amount"), l.amount);
            ds.post();
        }
    }
    QString accounts()
    {
        return QStringLiteral("AC1=%1 AC2=%2 AC3=%3")
            .arg(num(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='AC1'")))
            .arg(num(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='AC2'")))
            .arg(num(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='AC3'")));
    }
};

} // namespace

// Approval moves the accounts of each family member, un-approval and red reversal restore every
// one; blank rows and lines without their item or both accounts are neither saved, counted nor
// posted; bank lines sharing an account move it once per line.
TEST_P(FinanceDocTest, AccountMovesOfEachDocument)
{
    struct Case {
        const DocumentKind &kind;
        QList<Line> lines;
        int saved;            // lines stored
        double amount;        // header Amount
        const char *after;    // accounts after approval
    };
    const QList<Case> cases = {
        {otherExpenseKind(), {{"E1", "", 100}, {"", "", 40}, {"E1", "", 25.5}}, 2, 125.5, "AC1=-125.5 AC2=0 AC3=0"},
        {otherIncomeKind(), {{"E1", "", 80}, {"", "", 9}}, 1, 80, "AC1=80 AC2=0 AC3=0"},
        {bankTransferKind(),
         {{"AC1", "AC2", 100}, {"AC1", "AC3", 30}, {"AC3", "AC2", 5}, {"AC1", "", 7}, {"", "AC2", 9}},
         3, 135, "AC1=-130 AC2=105 AC3=25"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.moduleNo.toStdString());
        const QString start = accounts();
        Document d(session(), c.kind);
        enter(d, c.lines);
        d.save();
        const QString no = d.number();
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OrderNo=?").arg(c.kind.lineTable), Params{no}), c.saved);
        EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM %1 WHERE OrderNo=?").arg(c.kind.headerTable), Params{no}), c.amount);
        EXPECT_EQ(accounts(), start);  // saving moves nothing

        d.approve();
        EXPECT_EQ(accounts(), QString::fromUtf8(c.after));
        d.unapprove();
        EXPECT_EQ(accounts(), start);
        d.approve();
        const QString red = d.redReverse();
        EXPECT_EQ(accounts(), start);
        EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM %1 WHERE OrderNo=?").arg(c.kind.headerTable), Params{red}), -c.amount);
        EXPECT_EQ(num(QStringLiteral("SELECT SUM(Amount) FROM %1 WHERE OrderNo=?").arg(c.kind.lineTable), Params{red}), -c.amount);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OrderNo=? AND Amount<0").arg(c.kind.lineTable), Params{red}), c.saved);
        EXPECT_EQ(text(QStringLiteral("SELECT CheckFlag || '/' || RedFlag || '/' || Memo FROM %1 WHERE OrderNo=?").arg(c.kind.headerTable),
                       Params{red}),
                  QStringLiteral("1/1/冲红单据[") + no + QLatin1Char(']'));
        EXPECT_EQ(d.headerFlag(QStringLiteral("RedFlag")), 1);
        if (HasFailure())
            return;
    }
}

// The checks of a save, in order, naming the field; an account that does not exist is refused at
// save; a transfer from an account to itself is refused on its line.
TEST_P(FinanceDocTest, Refusals)
{
    struct Case {
        const DocumentKind &kind;
        QList<Line> lines;
        const char *clearField;  // header field emptied before save
        const char *message;
        const char *field;
    };
    const QList<Case> cases = {
        {otherExpenseKind(), {{"E1", "", 10}}, "OrderDate", "开单日期不能为空！", "OrderDate"},
        {otherExpenseKind(), {{"E1", "", 10}}, "RePayType", "结算帐户不能为空！ ", "RePayType"},
        {otherIncomeKind(), {{"E1", "", 10}}, "RePayType", "结算帐户不能为空！ ", "RePayType"},
        {otherIncomeKind(), {{"", "", 10}}, nullptr, "单据明细不能为空！ ", ""},
        {bankTransferKind(), {{"AC1", "", 10}}, nullptr, "单据明细不能为空！ ", ""},
        {bankTransferKind(), {{"AC1", "AC2", 10}, {"AC2", "AC2", 5}}, nullptr, "转出帐户与转入帐户不能相同！", "InRePayType"},
        {bankTransferKind(), {{"AC1", "AX", 10}}, nullptr, "第1行的转入帐户“AX”不存在！", "InRePayType"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const test::DatabaseSnapshot before = snapshot({QStringLiteral("JBBill")});
        Document d(session(), c.kind);
        enter(d, c.lines);
        if (c.clearField)
            d.header().setValue(0, QLatin1String(c.clearField), QVariant());
        try {
            d.save();
            ADD_FAILURE() << "saved";
        } catch (const InvalidDocument &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
            EXPECT_EQ(e.invalid().field, QLatin1String(c.field));
        }
        EXPECT_EQ(snapshot({QStringLiteral("JBBill")}), before);
    }
    // a settlement account nothing names updates no row and refuses nothing once stored
    Document d(session(), otherExpenseKind());
    enter(d, {{"E1", "", 10}});
    d.save();
    conn->exec(QStringLiteral("UPDATE CWExpense SET RePayType='GONE' WHERE OrderNo=?"), Params{d.number()});
    d.load(d.number());
    const QString start = accounts();
    d.approve();
    EXPECT_EQ(accounts(), start);
    EXPECT_EQ(d.headerFlag(QStringLiteral("CheckFlag")), 1);
}

// Two workstations approving, then un-approving, transfers between the same accounts in opposite
// directions at once: the accounts are taken in one order, so each waits for the other instead
// of deadlocking, and no amount is lost.
TEST_P(FinanceDocTest, OppositeTransfersAtOnceLoseNothing)
{
    if (engine() != tavro::test::Engine::PostgreSQL)
        GTEST_SKIP() << "two workstations meet on the server engine";
    QStringList there, back;
    for (int i = 0; i < 8; ++i) {
        for (const bool out : {true, false}) {
            Document d(session(), bankTransferKind());
            enter(d, {out ? Line{"AC1", "AC2", 10} : Line{"AC2", "AC1", 3}, out ? Line{"AC3", "AC2", 1} : Line{"AC2", "AC3", 1}});
            d.save();
            (out ? there : back) << d.number();
        }
    }
    std::atomic<int> failures{0};
    const auto work = [&](const QStringList &numbers, bool approve) {
        Connection c;
        c.open(tavro::test::paramsFor(engine(), dbName));
        for (const QString &no : numbers) {
            try {
                Document d(session(c), bankTransferKind());
                d.load(no);
                approve ? d.approve() : d.unapprove();
            } catch (const DbError &) {
                ++failures;
            }
        }
    };
    for (const bool approve : {true, false}) {
        std::thread a([&] { work(there, approve); });
        std::thread b([&] { work(back, approve); });
        a.join();
        b.join();
        EXPECT_EQ(failures.load(), 0);
        EXPECT_EQ(accounts(), approve ? QStringLiteral("AC1=-56 AC2=56 AC3=0") : QStringLiteral("AC1=0 AC2=0 AC3=0"));
    }
}

TAVRO_INSTANTIATE_ENGINES(FinanceDocTest);
