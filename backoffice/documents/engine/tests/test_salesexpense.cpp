/*
 * Drives sales expense documents through save, approval, un-approval and red reversal and checks
 * what the database then holds. The fixture writes a document of 120, reloads it by number and
 * condenses the client's receivable and the account balance into one text, so a test can tell
 * whether an action brought both back. One test walks a table of expense types with and without
 * settlement; the other collects refusals and a reversal whose receipt is already reversed.
 */
#include "documentfixture.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

class SalesExpenseTest : public DocumentTest {
protected:
    // An expense of 120 (two lines of 100 and 20) of that type, settled at approval with collate.
    QString save(const QString &type, bool collate)
    {
        Document d(session(), salesExpenseKind());
        d.newDocument();
        Dataset &h = d.header();
        h.setValue(QStringLiteral("ClientNo"), QStringLiteral("CL1"));
        h.setValue(QStringLiteral("ExpenseType"), type);
        h.setValue(QStringLiteral("CollateType"), collate ? 1 : 0);
        h.setValue(QStringLiteral("RePayType"), QStringLiteral("AC1"));
        h.post();
        int serial = 0;
        // Zero marks the row that gets a null ExpenseNo. Saving drops that row, so two lines are
        // stored, and the header Amount, which is not set here, ends up at 100 + 20 = 120.
        for (double amount : {100.0, 20.0, 0.0}) {
            Dataset &l = d.lines();
            l.append();
            l.setValue(QStringLiteral("SerialNo"), ++serial);
            // the third line is a blank row of the grid
            l.setValue(QStringLiteral("ExpenseNo"), amount == 0 ? QVariant() : QVariant(QStringLiteral("E1")));
            l.setValue(QStringLiteral("Amount"), amount);
            l.post();
        }
        d.save();
        return d.number();
    }
    Document open(const QString &no)
    {
        Document d(session(), salesExpenseKind());
        d.load(no);
        return d;
    }
    // Table and column go into the SQL text because placeholders can bind values only.
    QString field(const QString &table, const QString &column, const QString &no)
    {
        return text(QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=?").arg(column, table), Params{no});
    }
    QString state()
    {
        return QStringLiteral("recv %1 acc %2").arg(partner(salesExpenseKind(), QStringLiteral("NeedRecive"))).arg(account());
    }
};

} // namespace

// Expense type x settlement: the receivable without "结款", a receipt of the expense's own and
// the account with it; un-approval and red reversal take everything back.
TEST_P(SalesExpenseTest, ApprovalByTypeAndSettlement)
{
    struct Case {
        const char *type;
        bool collate;
        const char *approved;
        double receipt;   // amount of the receipt made, 0: none
    };
    // Without settlement the receivable takes the sign of who paid: -120 for the partner's outlay,
    // 120 for ours. With settlement the same signed amount goes to the account and the receivable
    // stays at 0. The third type moves neither and gets no receipt even when collate is set.
    const QList<Case> cases = {
        {"对方垫付", false, "recv -120 acc 0", 0},
        {"我方垫付", false, "recv 120 acc 0", 0},
        {"自营费用", false, "recv 0 acc 0", 0},
        {"对方垫付", true, "recv 0 acc -120", -120},
        {"我方垫付", true, "recv 0 acc 120", 120},
        {"自营费用", true, "recv 0 acc 0", 0},
    };
    const QString start = state();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.collate ? " 结款" : ""));
        // Counted anew for each case because red reversals leave rows behind: the fourth case ends
        // with its receipt and the red one, so the fifth starts from 2. Un-approval must come back
        // to this number.
        const double receipts = num(QStringLiteral("SELECT COUNT(*) FROM XSReceive"));
        const QString no = save(QString::fromUtf8(c.type), c.collate);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM XSExpenseDetail WHERE OrderNo=?"), Params{no}), 2);
        EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM XSExpense WHERE OrderNo=?"), Params{no}), 120);
        Document d = open(no);
        d.approve();
        EXPECT_EQ(state(), QLatin1String(c.approved));
        const QString receipt = field(QStringLiteral("XSExpense"), QStringLiteral("XSReceiveOrderNo"), no);
        EXPECT_EQ(receipt.isEmpty(), c.receipt == 0);
        if (c.receipt != 0) {
            EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM XSReceive WHERE OrderNo=?"), Params{receipt}), c.receipt);
            EXPECT_EQ(field(QStringLiteral("XSReceive"), QStringLiteral("Memo"), receipt),
                      QStringLiteral("由销售费用单《") + no
                          + (c.receipt > 0 ? QStringLiteral("》我方付垫付<结款>方式生成") : QStringLiteral("》对方垫付的<结款>方式生成")));
            EXPECT_EQ(num(QStringLiteral("SELECT TableType FROM XSReceiveDetail WHERE OrderNo=?"), Params{receipt}), 2);
            // settled with the sign of what it owes, as its receipt's line collates it
            EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM XSExpense WHERE OrderNo=?"), Params{no}), c.receipt);
        }
        d.unapprove();
        EXPECT_EQ(state(), start);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM XSReceive")), receipts);
        EXPECT_EQ(num(QStringLiteral("SELECT COALESCE(PayAmount,0) FROM XSExpense WHERE OrderNo=?"), Params{no}), 0);

        // Un-approval left nothing to reverse, so the same document is approved again, which gives
        // a settled case a new receipt.
        d.approve();
        const QString red = d.redReverse();
        EXPECT_EQ(state(), start);
        EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM XSExpense WHERE OrderNo=?"), Params{red}), -120);
        EXPECT_EQ(num(QStringLiteral("SELECT SUM(Amount) FROM XSExpenseDetail WHERE OrderNo=?"), Params{red}), -120);
        if (c.receipt != 0) {
            const QString redReceipt = field(QStringLiteral("XSExpense"), QStringLiteral("XSReceiveOrderNo"), red);
            EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM XSReceive WHERE OrderNo=?"), Params{redReceipt}), -c.receipt);
            // The original's receipt number is read again, since the one held in receipt belonged
            // to the row un-approval deleted.
            EXPECT_EQ(field(QStringLiteral("XSReceive"), QStringLiteral("HasRed"), field(QStringLiteral("XSExpense"), QStringLiteral("XSReceiveOrderNo"), no)),
                      QStringLiteral("1"));
        }
        EXPECT_EQ(thrownBy([&] { d.redReverse(); }).text(), QStringLiteral("该单已冲红，不能再次冲红。"));
    }
}

// An expense a customer receipt has settled in part cannot be un-approved; a collated one whose
// receipt was reversed on its own moves only the receivable at red reversal; the checks name
// their field and an amount that is no number is refused.
TEST_P(SalesExpenseTest, RefusalsAndChecks)
{
    const QString no = save(QStringLiteral("我方垫付"), false);
    Document d = open(no);
    d.approve();
    checkBooksThenOwnRows("a settlement written by hand");
    // Writes a part settlement with no receipt behind it. The document was loaded and approved
    // earlier, so the refusal shows that un-approval looks at the stored PayAmount and that 50 of
    // 120 is enough to block it.
    conn->exec(QStringLiteral("UPDATE XSExpense SET PayAmount=50 WHERE OrderNo=?"), Params{no});
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { d.unapprove(); }).text(), QStringLiteral("该单已结款，不能反审核。"));
    EXPECT_EQ(snapshot(), before);

    const QString collated = save(QStringLiteral("对方垫付"), true);
    Document c = open(collated);
    c.approve();
    conn->exec(QStringLiteral("UPDATE XSReceive SET HasRed=1 WHERE BillOrderNo=?"), Params{collated});
    // The first expense is still approved and accounts for 120 here. The collated one moved only
    // the account, so its reversal, finding the receipt already reversed, puts 120 on the
    // receivable instead: 120 becomes 240.
    const double recv = partner(salesExpenseKind(), QStringLiteral("NeedRecive"));
    c.redReverse();
    EXPECT_EQ(partner(salesExpenseKind(), QStringLiteral("NeedRecive")), recv + 120);
    // Just the original receipt: the reversal made no red one, and the first expense never had
    // any.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM XSReceive")), 1);

    // One document is repaired step by step, because each fault must be cured before save can
    // reach the next check.
    Document bad(session(), salesExpenseKind());
    fill(bad, 0, kLines);
    bad.header().setValue(0, QStringLiteral("ExpenseType"), QString());
    EXPECT_EQ(thrownBy([&] { bad.save(); }).text(), QStringLiteral("费用类型不能为空！ "));
    bad.header().setValue(0, QStringLiteral("ExpenseType"), QStringLiteral("对方垫付"));
    bad.header().setValue(0, QStringLiteral("CollateType"), 1);
    bad.header().setValue(0, QStringLiteral("RePayType"), QVariant());
    EXPECT_EQ(thrownBy([&] { bad.save(); }).text(), QStringLiteral("结款时,请选择结算帐户！ "));
    bad.header().setValue(0, QStringLiteral("CollateType"), 0);
    bad.lines().setValue(1, QStringLiteral("Amount"), QStringLiteral("12元"));
    EXPECT_EQ(thrownBy([&] { bad.save(); }).text(), QStringLiteral("第2行“金额”的值“12元”不是有效的数字！"));
    bad.lines().setValue(1, QStringLiteral("Amount"), 12);
    bad.lines().setValue(1, QStringLiteral("ExpenseNo"), QStringLiteral("EX"));
    EXPECT_EQ(thrownBy([&] { bad.save(); }).text(), QStringLiteral("第2行的费用项目“EX”不存在！"));
}

// TEST_P bodies run only through an instantiation, so both tests depend on this line.
TAVRO_INSTANTIATE_ENGINES(SalesExpenseTest);
