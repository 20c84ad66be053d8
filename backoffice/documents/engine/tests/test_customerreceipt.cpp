/*
 * Checks receipts of money from a client through saving, approval, un-approval and red reversal.
 * The fixture's SetUp leaves an approved delivery, an approved expense and an advance behind, and
 * the tests raise receipts against them. One test compares a one-line text of balances before and
 * after the actions; the others expect exact refusal texts, in two places with a database snapshot
 * to show that the refused approval or un-approval changed nothing.
 */
#include "documentfixture.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

class CustomerReceiptTest : public DocumentTest {
protected:
    // The order matters: the delivery and the expense must be saved before their numbers can be
    // kept, and approved before they count as owed. The result is the starting state of 390
    // receivable (270 + 120) and 500 in advance.
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A skip raised inside the base SetUp only leaves that function, so it has to be tested
        // again here before the session is used.
        if (IsSkipped())
            return;
        stockUp();
        // what the client owes: a delivery of 270 and an expense of 120 the business paid
        delivery = saveDocument(salesDeliveryKind(), 0, kLines);
        Document d(session(), salesDeliveryKind());
        d.load(delivery);
        d.approve();
        Document e(session(), salesExpenseKind());
        fill(e, 0, {{QStringLiteral("E1"), 1, 120, {}}});
        e.header().setValue(0, QStringLiteral("ExpenseType"), QStringLiteral("我方垫付"));
        e.save();
        expense = e.number();
        e.approve();
        // and 500 paid in advance, into the second account
        approvedMoney(customerReceiptKind(), 2, 500, QStringLiteral("AC2"));
    }
    // A receipt of that type; types 1 and 3 settle the delivery (200, 10 written off) and the
    // expense (100).
    QString save(int type, double amount)
    {
        // The amount has to fit the fixed lines for types 1 and 3: 200 + 10 and 100 + 0 make 310,
        // and a save with any other header amount is refused.
        Document r(session(), customerReceiptKind());
        r.newDocument();
        Dataset &h = r.header();
        h.setValue(QStringLiteral("ClientNo"), QStringLiteral("CL1"));
        h.setValue(QStringLiteral("PayType"), type);
        // Types 3 and 4 move no money through an account, so the account stays null; the expected
        // states for both keep the account at 0.
        h.setValue(QStringLiteral("RePayType"), type == 3 || type == 4 ? QVariant() : QVariant(QStringLiteral("AC1")));
        h.setValue(QStringLiteral("Amount"), amount);
        h.post();
        if (type == 1 || type == 3) {
            const struct {
                QString no;
                // Selects the table of the settled document: 1 goes with the delivery in
                // CKXSCheck, 2 with the expense in XSExpense.
                int tableType;
                double now, adjust;
            } lines[] = {{delivery, 1, 200, 10}, {expense, 2, 100, 0}};
            int serial = 0;
            for (const auto &l : lines) {
                Dataset &ds = r.lines();
                ds.append();
                ds.setValue(QStringLiteral("SerialNo"), ++serial);
                ds.setValue(QStringLiteral("PayOrderNo"), l.no);
                ds.setValue(QStringLiteral("TableType"), l.tableType);
                ds.setValue(QStringLiteral("NowCollated"), l.now);
                ds.setValue(QStringLiteral("Adjust"), l.adjust);
                ds.setValue(QStringLiteral("Amount"), l.now + l.adjust);
                ds.post();
            }
        }
        r.save();
        return r.number();
    }
    // Puts the balances into one string, so that a single comparison covers them and a failure
    // shows them together. The settled documents read as paid/written off, for example 200/10.
    QString state()
    {
        // COALESCE makes a document that was never settled read 0/0 whether its columns hold null
        // or zero.
        const auto paid = [&](const QString &table, const QString &no) {
            return QStringLiteral("%1/%2")
                .arg(num(QStringLiteral("SELECT COALESCE(PayAmount,0) FROM %1 WHERE OrderNo=?").arg(table), Params{no}))
                .arg(num(QStringLiteral("SELECT COALESCE(AdjustAmount,0) FROM %1 WHERE OrderNo=?").arg(table), Params{no}));
        };
        return QStringLiteral("recv %1 adv %2 acc %3 delivery %4 expense %5")
            .arg(partner(customerReceiptKind(), QStringLiteral("NeedRecive")))
            .arg(partner(customerReceiptKind(), QStringLiteral("AdvanceAmount")))
            .arg(account())
            .arg(paid(QStringLiteral("CKXSCheck"), delivery), paid(QStringLiteral("XSExpense"), expense));
    }
    // Order numbers set by SetUp; save() settles these two documents and state() reads them back.
    QString delivery, expense;
};

} // namespace

// Pay type x action: the receivable, the advance, the account and the settled documents after
// approval; un-approval and red reversal bring every one of them back.
TEST_P(CustomerReceiptTest, EveryPayTypeApprovesAndComesBack)
{
    struct Case {
        int type;
        double amount;
        const char *approved;
    };
    // From 390 receivable and 500 advance: type 1 takes 310 off the receivable but brings only 300
    // into the account, since 10 is written off. Type 3 takes the same 310 from the advance
    // instead (500 - 310 = 190). Type 2 adds 50 to advance and account, type 4 adds 50 to
    // receivable and advance without money, and type 5 lowers the receivable by 50 without naming
    // a document.
    const QList<Case> cases = {
        {1, 310, "recv 80 adv 500 acc 300 delivery 200/10 expense 100/0"},
        {2, 50, "recv 390 adv 550 acc 50 delivery 0/0 expense 0/0"},
        {3, 310, "recv 80 adv 190 acc 0 delivery 200/10 expense 100/0"},
        {4, 50, "recv 440 adv 550 acc 0 delivery 0/0 expense 0/0"},
        {5, 50, "recv 340 adv 500 acc 50 delivery 0/0 expense 0/0"},
    };
    // The cases run on the same data, so a case that failed to return to this state would also
    // spoil the ones after it.
    const QString start = state();
    EXPECT_EQ(start, QStringLiteral("recv 390 adv 500 acc 0 delivery 0/0 expense 0/0"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const QString no = save(c.type, c.amount);
        Document r(session(), customerReceiptKind());
        r.load(no);
        r.approve();
        EXPECT_EQ(state(), QLatin1String(c.approved));
        r.unapprove();
        EXPECT_EQ(state(), start);
        // Approved a second time so that the same receipt can also go through the red reversal.
        r.approve();
        const QString red = r.redReverse();
        EXPECT_EQ(state(), start);
        // The reversal is a receipt of its own, whose number redReverse() returns, carrying the
        // negated amount.
        EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM XSReceive WHERE OrderNo=?"), Params{red}), -c.amount);
        EXPECT_EQ(thrownBy([&] { r.unapprove(); }).text(), QStringLiteral("该单已冲红，不能反审核。"));
    }
}

// The checks of a save: the lines must carry the whole amount (at four decimals); the receipt a
// delivery settled itself with cannot be un-approved on its own.
TEST_P(CustomerReceiptTest, ChecksAndRefusals)
{
    // One document is completed step by step, so the refusals appear in the order of the checks:
    // pay type first, then missing lines, then the total.
    Document r(session(), customerReceiptKind());
    r.newDocument();
    r.header().setValue(0, QStringLiteral("ClientNo"), QStringLiteral("CL1"));
    r.header().setValue(0, QStringLiteral("RePayType"), QStringLiteral("AC1"));
    r.header().setValue(0, QStringLiteral("Amount"), 100);
    EXPECT_EQ(thrownBy([&] { r.save(); }).text(), QStringLiteral("收款类型不能为空！ "));
    r.header().setValue(0, QStringLiteral("PayType"), 1);
    EXPECT_EQ(thrownBy([&] { r.save(); }).text(), QStringLiteral("单据明细不能为空！ "));
    r.lines().append();
    r.lines().setValue(QStringLiteral("SerialNo"), 1);
    r.lines().setValue(QStringLiteral("PayOrderNo"), delivery);
    r.lines().setValue(QStringLiteral("TableType"), 1);
    // 99.9999 differs from 100 in the fourth decimal and is refused; 100.00001 below rounds to
    // 100.0000 and passes. Only the line's Amount is corrected there, so the total is not taken
    // from NowCollated.
    r.lines().setValue(QStringLiteral("NowCollated"), 99.9999);
    r.lines().setValue(QStringLiteral("Amount"), 99.9999);
    r.lines().post();
    EXPECT_EQ(thrownBy([&] { r.save(); }).text(), QStringLiteral("收款金额必须与收款明细的总金额相等！ "));
    r.lines().setValue(0, QStringLiteral("Amount"), 100.00001);
    r.save();
    EXPECT_FALSE(r.number().isEmpty());
    r.beginEdit();
    // The dataset accepts the text; it is the save that refuses it, naming field and value.
    r.header().setValue(0, QStringLiteral("Amount"), QStringLiteral("一百"));
    EXPECT_EQ(thrownBy([&] { r.save(); }).text(), QStringLiteral("“收款金额”的值“一百”不是有效的数字！"));

    // a delivery settled with money at approval: its receipt goes with the delivery only
    Document paid(session(), salesDeliveryKind());
    fill(paid, 3, kLines, 270);
    paid.save();
    paid.approve();
    Document own(session(), customerReceiptKind());
    // Approving the delivery created this receipt and stored its number in the delivery's own row.
    own.load(text(QStringLiteral("SELECT XSReceiveOrderNo FROM CKXSCheck WHERE OrderNo=?"), Params{paid.number()}));
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { own.unapprove(); }).text(), QStringLiteral("该单为销售出库单自动生成，不允许反审核，请反审核对应单据！"));
    EXPECT_EQ(snapshot(), before);
}

// The sales side of the approval's line checks: another client's delivery, and two receipts of the
// same delivery saved before either is approved (a 270 delivery never shows more received).
TEST_P(CustomerReceiptTest, ApprovalRefusesALineItCannotSettle)
{
    conn->exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientCode, ClientName) VALUES ('CL2', 'KH02', '客户乙')"));
    Document o(session(), salesDeliveryKind());
    fill(o, 0, {{QStringLiteral("G2"), 1, 30, {}}});
    o.header().setValue(0, QStringLiteral("ClientNo"), QStringLiteral("CL2"));
    o.save();
    o.approve();
    const auto receipt = [&](const QString &no, double amount) {
        Document r(session(), customerReceiptKind());
        r.newDocument();
        r.header().setValue(0, QStringLiteral("ClientNo"), QStringLiteral("CL1"));
        r.header().setValue(0, QStringLiteral("PayType"), 1);
        r.header().setValue(0, QStringLiteral("RePayType"), QStringLiteral("AC1"));
        r.header().setValue(0, QStringLiteral("Amount"), amount);
        r.lines().append();
        r.lines().setValue(QStringLiteral("SerialNo"), 1);
        r.lines().setValue(QStringLiteral("PayOrderNo"), no);
        r.lines().setValue(QStringLiteral("TableType"), 1);
        r.lines().setValue(QStringLiteral("NowCollated"), amount);
        r.lines().setValue(QStringLiteral("Amount"), amount);
        r.lines().post();
        r.save();
        return r.number();
    };
    Document other(session(), customerReceiptKind());
    // Saving a receipt for CL1 against the delivery of CL2 succeeds; the client is compared at
    // approval.
    other.load(receipt(o.number(), 30));
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { other.approve(); }).text(), QStringLiteral("第1行的单据《%1》不是该客户的单据，不能审核！").arg(o.number()));
    EXPECT_EQ(snapshot(), before);

    Document first(session(), customerReceiptKind()), second(session(), customerReceiptKind());
    // A saved receipt reserves nothing, so both can claim the full 270. Approving the first leaves
    // 0.00 open, which the second is then refused against.
    first.load(receipt(delivery, 270));
    second.load(receipt(delivery, 270));
    first.approve();
    EXPECT_EQ(thrownBy([&] { second.approve(); }).text(),
              QStringLiteral("第1行的单据《%1》的结算金额超过了未结金额（0.00），不能审核！").arg(delivery));
    EXPECT_EQ(num(QStringLiteral("SELECT PayAmount FROM CKXSCheck WHERE OrderNo=?"), Params{delivery}), 270);
}

// TEST_P bodies run only for a suite that is instantiated, so the tests above depend on this line.
TAVRO_INSTANTIATE_ENGINES(CustomerReceiptTest);
