/*
 * Saves purchase expenses, takes them through approval, un-approval and red reversal, and reads
 * the supplier's payable, the account and the payment rows back with SQL. A helper saves the
 * expense; the tests then load it by number into a second Document, so the actions work from
 * stored rows. To prove that an action was undone, the tests compare a string holding both
 * balances with one taken before the expense was saved. Two tests also work on the supplier
 * payment itself, because what may be done to an expense depends on the payment that settles it.
 */
#include "documentfixture.h"

#include "tavro/documents/purchasing.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

class PurchaseExpenseTest : public DocumentTest {
protected:
    // An expense of 270 (two lines; a blank third) of the type, settled at once or not.
    QString saveExpense(const QString &type, bool collate)
    {
        Document d(session(), purchaseExpenseKind());
        fill(d, 0, kLines);
        d.header().setValue(0, QStringLiteral("ExpenseType"), type);
        d.header().setValue(0, QStringLiteral("CollateType"), collate ? 1 : 0);
        // This line has a serial number and an amount but nothing else, which is enough to make it
        // count as blank. If the save kept it, the expense would total 270 + 99 = 369 and the
        // checks for 270 and for two rows would fail.
        d.lines().append();
        d.lines().setValue(QStringLiteral("SerialNo"), 3);
        d.lines().setValue(QStringLiteral("Amount"), 99);
        d.lines().post();
        d.save();
        return d.number();
    }
    double amount(const QString &table, const QString &column, const QString &no)
    {
        // Table and column names cannot be bound, so they are put into the text; the order number
        // is bound. The column fills %1 and the table %2, the reverse of the parameter order.
        return num(QStringLiteral("SELECT %1 FROM %2 WHERE OrderNo=?").arg(column, table), Params{no});
    }
    QString state()
    {
        // Both balances go into one string, so a single comparison covers them and a failure
        // prints the two together.
        return QStringLiteral("need=%1 acc=%2").arg(supplier(QStringLiteral("NeedPay"))).arg(account());
    }
};

} // namespace

// Expense type x settlement: approval's payable, account, payment and the expense's settled
// amount; un-approval and red reversal bring everything back.
TEST_P(PurchaseExpenseTest, ApprovalUnapprovalAndRedByTypeAndSettlement)
{
    struct Case {
        const char *type;
        bool collate;
        double need, acc, payment, paid;
    };
    // An expense of the first type raises the payable by 270 and one of the second lowers it by
    // 270. Settled at once, the payment cancels that and the account moves instead: paying 270
    // leaves the payable at 0 and the account at -270. The third type moves neither balance and
    // gets no payment even when settled.
    const QList<Case> cases = {
        {"对方垫付", false, 270, 0, 0, 0},   {"我方垫付", false, -270, 0, 0, 0},  {"自营费用", false, 0, 0, 0, 0},
        {"对方垫付", true, 0, -270, 270, 270}, {"我方垫付", true, 0, 270, -270, -270}, {"自营费用", true, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const QString type = QString::fromUtf8(c.type);
        SCOPED_TRACE((type + (c.collate ? QStringLiteral(" 结款") : QString())).toStdString());
        const QString before = state();
        const QString no = saveExpense(type, c.collate);
        // the blank line is not saved
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JHExpenseDetail WHERE OrderNo=?"), Params{no}), 2);
        EXPECT_EQ(amount(QStringLiteral("JHExpense"), QStringLiteral("Amount"), no), 270);
        Document d(session(), purchaseExpenseKind());
        d.load(no);
        d.approve();
        // These are absolute balances, not changes, so a case holds only if the one before it
        // brought the payable and the account back to 0.
        EXPECT_EQ(supplier(QStringLiteral("NeedPay")), c.need);
        EXPECT_EQ(account(), c.acc);
        EXPECT_EQ(amount(QStringLiteral("JHExpense"), QStringLiteral("PayAmount"), no), c.paid);
        const QString pay = text(QStringLiteral("SELECT JHPayOrderNO FROM JHExpense WHERE OrderNo=?"), Params{no});
        EXPECT_EQ(pay.isEmpty(), c.payment == 0);
        if (!pay.isEmpty()) {
            EXPECT_EQ(amount(QStringLiteral("JHPay"), QStringLiteral("Amount"), pay), c.payment);
            EXPECT_EQ(text(QStringLiteral("SELECT Memo FROM JHPay WHERE OrderNo=?"), Params{pay}),
                      QStringLiteral("由进货费用单《") + no + QStringLiteral("》") + type + QStringLiteral("的<结款>方式生成"));
            // The hand-built payment in the collating test below uses the same TableType for a
            // line that refers to an expense.
            EXPECT_EQ(num(QStringLiteral("SELECT TableType FROM JHPayDetail WHERE OrderNo=?"), Params{pay}), 2);
            EXPECT_EQ(num(QStringLiteral("SELECT NowCollated FROM JHPayDetail WHERE OrderNo=?"), Params{pay}), c.payment);
        }
        d.unapprove();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(amount(QStringLiteral("JHExpense"), QStringLiteral("PayAmount"), no), 0);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JHPay WHERE BillOrderNo=?"), Params{no}), 0);

        // Approving the same expense a second time also shows that un-approval left it fit for
        // approval.
        d.load(no);
        d.approve();
        const QString red = d.redReverse();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(amount(QStringLiteral("JHExpense"), QStringLiteral("Amount"), red), -270);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JHExpenseDetail WHERE OrderNo=?"), Params{red}), 2);
        if (c.collate && c.payment != 0) {
            const QString own = text(QStringLiteral("SELECT JHPayOrderNO FROM JHExpense WHERE OrderNo=?"), Params{no});
            EXPECT_EQ(text(QStringLiteral("SELECT HasRed FROM JHPay WHERE OrderNo=?"), Params{own}), QStringLiteral("1"));
            // The reversing payment is found by the red copy's number, while its memo names the
            // original expense.
            EXPECT_EQ(text(QStringLiteral("SELECT Memo FROM JHPay WHERE BillOrderNo=?"), Params{red}),
                      QStringLiteral("由冲红进货费用单《") + no + QStringLiteral("》") + type + QStringLiteral("的<结款>方式生成"));
        }
        // Later cases start from the balances this one leaves, so going on after a failure would
        // only report the same fault again.
        if (HasFailure())
            return;
    }
}

// An unsettled expense a supplier payment has touched stays approved; a settled one is undone
// with its own payment. The checks of a save name the field.
TEST_P(PurchaseExpenseTest, RefusalsOfUnapprovalAndSave)
{
    const QString no = saveExpense(QStringLiteral("对方垫付"), false);
    Document d(session(), purchaseExpenseKind());
    d.load(no);
    d.approve();
    checkBooksThenOwnRows("a settlement written by hand");
    // The row is changed behind the loaded document, so the refusal shows that un-approval looks
    // at the stored settlement and not at what d read earlier.
    conn->exec(QStringLiteral("UPDATE JHExpense SET AdjustAmount=5 WHERE OrderNo=?"), Params{no});
    EXPECT_EQ(thrownBy([&] { d.unapprove(); }).text(), QStringLiteral("该单已结款，不能反审核。"));

    // Each entry gives a header field, the value that spoils it and the message expected; the last
    // argument is the message for a document without lines.
    expectSaveRefusals(purchaseExpenseKind(), {{"SupplierNo", QVariant(), "供应商不能为空！ "},
                                                      {"ExpenseType", QString(), "费用类型不能为空！ "},
                                                      {"CollateType", 1, "结款时,请选择结算帐户！ "}}, QStringLiteral("单据明细不能为空！ "));
}

// GoogleTest instantiates a whole suite, so the tests defined below this point run as well.
TAVRO_INSTANTIATE_ENGINES(PurchaseExpenseTest);

// An expense a payment has collated is not reversed in red until that payment lets go of it.
TEST_P(PurchaseExpenseTest, RedReversalWaitsForThePaymentCollatingIt)
{
    const QString start = state();
    const QString no = saveExpense(QStringLiteral("对方垫付"), false);
    Document d(session(), purchaseExpenseKind());
    d.load(no);
    d.approve();
    Document p(session(), supplierPaymentKind());
    p.newDocument();
    Dataset &h = p.header();
    h.setValue(QStringLiteral("SupplierNo"), QStringLiteral("SP1"));
    h.setValue(QStringLiteral("PayType"), 1);
    h.setValue(QStringLiteral("RePayType"), QStringLiteral("AC1"));
    h.setValue(QStringLiteral("Amount"), 100);
    h.post();
    Dataset &l = p.lines();
    l.append();
    l.setValue(QStringLiteral("SerialNo"), 1);
    l.setValue(QStringLiteral("PayOrderNo"), no);
    l.setValue(QStringLiteral("TableType"), 2);
    // Only 100 of the expense's 270 is collated; a part payment is already enough to block the red
    // reversal.
    l.setValue(QStringLiteral("NowCollated"), 100);
    l.setValue(QStringLiteral("Adjust"), 0.0);
    l.setValue(QStringLiteral("Amount"), 100);
    l.post();
    p.save();
    p.approve();
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { d.redReverse(); }).text(),
              QStringLiteral("该单已发生付款单《%1》结款，不能冲红，请先反审核或冲红付款单。").arg(p.number()));
    EXPECT_EQ(snapshot(), before);
    // The payment has to let go first. The expense is then loaded again and the same reversal goes
    // through.
    p.unapprove();
    d.load(no);
    d.redReverse();
    EXPECT_EQ(state(), start);
}

// An expense settled at once whose own payment was reversed alone stands unsettled: un-approved it
// takes back its payable, and the payment and its red copy, which net to nothing, go; approved
// again it is settled by a new payment, which its red reversal then reverses.
TEST_P(PurchaseExpenseTest, SettledExpenseWhosePaymentWasReversedAlone)
{
    // The third expense type is left out because it never gets a payment that could be reversed.
    for (const char *type : {"对方垫付", "我方垫付"}) {
        SCOPED_TRACE(type);
        const QString start = state();
        const QString no = saveExpense(QString::fromUtf8(type), true);
        Document d(session(), purchaseExpenseKind());
        d.load(no);
        d.approve();
        const QString first = text(QStringLiteral("SELECT JHPayOrderNO FROM JHExpense WHERE OrderNo=?"), Params{no});
        Document p(session(), supplierPaymentKind());
        p.load(first);
        p.redReverse();
        EXPECT_EQ(amount(QStringLiteral("JHExpense"), QStringLiteral("PayAmount"), no), 0);
        d.load(no);
        d.unapprove();
        EXPECT_EQ(state(), start);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JHPay WHERE BillOrderNo=?"), Params{no}), 0);
        d.load(no);
        d.approve();
        const QString second = text(QStringLiteral("SELECT JHPayOrderNO FROM JHExpense WHERE OrderNo=?"), Params{no});
        // The second approval must draw a new payment number and not take up the deleted one
        // again.
        EXPECT_NE(second, first);
        d.redReverse();
        EXPECT_EQ(state(), start);
        EXPECT_EQ(text(QStringLiteral("SELECT HasRed FROM JHPay WHERE OrderNo=?"), Params{second}), QStringLiteral("1"));
    }
}
