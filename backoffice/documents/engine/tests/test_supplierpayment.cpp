#include "documentfixture.h"

#include "tavro/documents/purchasing.h"

using namespace tavro;
using namespace tavro::documents;
using namespace tavro::doctest;
using tavro::test::thrownBy;

namespace {

class SupplierPaymentTest : public DocumentTest {
protected:
    // Approved documents to settle: receipt R1 of 300, return-out R2 of 50, expense E9 of 40,
    // dated the 1st, 2nd and 3rd of December 2026; the supplier owes 290.
    void openDocuments()
    {
        const auto approved = [&](const DocumentKind &kind, const QList<TestLine> &lines, int type, int day) {
            Document d(session(), kind);
            fill(d, 0, lines);
            if (d.header().hasField(QStringLiteral("InOutTypeNo")))
                d.header().setValue(0, QStringLiteral("InOutTypeNo"), type);
            d.header().setValue(0, QStringLiteral("OrderDate"), QDateTime(QDate(2026, 12, day), QTime(10, 0)));
            d.save();
            d.approve();
            return d.number();
        };
        r1 = approved(warehousePurchaseKind(), {{QStringLiteral("G2"), 10, 30, {}}}, 1, 1);
        r2 = approved(warehousePurchaseKind(), {{QStringLiteral("G2"), 5, 10, {}}}, 2, 2);
        e9 = approved(purchaseExpenseKind(), {{QStringLiteral("E1"), 1, 40, {}}}, 0, 3);
    }
    QString r1, r2, e9;
    // A payment of type with lines (document, table type, collated, adjust).
    QString savePayment(int type, double amount, const QList<std::tuple<QString, int, double, double>> &lines)
    {
        Document d(session(), supplierPaymentKind());
        fill(d, 0, {});
        d.header().setValue(0, QStringLiteral("PayType"), type);
        d.header().setValue(0, QStringLiteral("Amount"), amount);
        if (type == 3 || type == 4)
            d.header().setValue(0, QStringLiteral("RePayType"), QVariant());
        int serial = 0;
        for (const auto &[doc, table, collated, adjust] : lines) {
            d.lines().append();
            d.lines().setValue(QStringLiteral("SerialNo"), ++serial);
            d.lines().setValue(QStringLiteral("PayOrderNo"), doc);
            d.lines().setValue(QStringLiteral("TableType"), table);
            d.lines().setValue(QStringLiteral("NowCollated"), collated);
            d.lines().setValue(QStringLiteral("Adjust"), adjust);
            d.lines().setValue(QStringLiteral("Amount"), collated + adjust);
            d.lines().post();
        }
        d.save();
        return d.number();
    }
    QString state()
    {
        return QStringLiteral("need=%1 adv=%2 acc=%3 R1=%4/%5 R2=%6 E9=%7")
            .arg(supplier(QStringLiteral("NeedPay")))
            .arg(supplier(QStringLiteral("AdvanceAmount")))
            .arg(account())
            .arg(num(QStringLiteral("SELECT PayAmount FROM CKJHCheck WHERE OrderNo=?"), Params{r1}))
            .arg(num(QStringLiteral("SELECT AdjustAmount FROM CKJHCheck WHERE OrderNo=?"), Params{r1}))
            .arg(num(QStringLiteral("SELECT PayAmount FROM CKJHCheck WHERE OrderNo=?"), Params{r2}))
            .arg(num(QStringLiteral("SELECT PayAmount FROM JHExpense WHERE OrderNo=?"), Params{e9}));
    }
};

} // namespace

// Pay type x action: what approval moves, and that un-approval and red reversal each restore the
// supplier's balances, the account and the settled documents' PayAmount / AdjustAmount.
TEST_P(SupplierPaymentTest, ApprovalUnapprovalAndRedByPayType)
{
    openDocuments();
    using Line = std::tuple<QString, int, double, double>;
    struct Case {
        int type;
        QList<Line> lines;
        double amount;
        QString approved;
    };
    // 100 paid in advance, for type 3 to settle from
    approvedMoney(supplierPaymentKind(), 2, 100, QStringLiteral("AC1"));
    const QList<Case> cases = {
        // 300 less 10 written off on R1, the return-out's 50 back, the expense's 40
        {1, {Line{r1, 1, 290, 10}, Line{r2, 1, -50, 0}, Line{e9, 2, 40, 0}}, 290,
         QStringLiteral("need=0 adv=100 acc=-380 R1=290/10 R2=-50 E9=40")},
        {2, {}, 100, QStringLiteral("need=290 adv=200 acc=-200 R1=0/0 R2=0 E9=0")},
        {3, {Line{r1, 1, 100, 0}}, 100, QStringLiteral("need=190 adv=0 acc=-100 R1=100/0 R2=0 E9=0")},
        {4, {}, 100, QStringLiteral("need=390 adv=200 acc=-100 R1=0/0 R2=0 E9=0")},
        {5, {}, 100, QStringLiteral("need=190 adv=100 acc=-200 R1=0/0 R2=0 E9=0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const QString before = state();
        const QString no = savePayment(c.type, c.amount, c.lines);
        Document d(session(), supplierPaymentKind());
        d.load(no);
        d.approve();
        EXPECT_EQ(state(), c.approved);
        d.unapprove();
        EXPECT_EQ(state(), before);
        d.load(no);
        d.approve();
        const QString red = d.redReverse();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(num(QStringLiteral("SELECT Amount FROM JHPay WHERE OrderNo=?"), Params{red}), -c.amount);
        EXPECT_EQ(text(QStringLiteral("SELECT Memo FROM JHPay WHERE OrderNo=?"), Params{red}), QStringLiteral("冲红单据[") + no + QLatin1Char(']'));
        if (HasFailure())
            return;
    }
    // The advance never goes below zero: a settlement from it beyond what it holds, and taking
    // back a prepayment another payment has drawn on, are refused.
    const QString beyond = savePayment(3, 150, {Line{r1, 1, 150, 0}});
    Document d(session(), supplierPaymentKind());
    d.load(beyond);
    const test::DatabaseSnapshot before = snapshot();
    EXPECT_EQ(thrownBy([&] { d.approve(); }).text(), QStringLiteral("单据审核失败！失败原因：供应商《供应商甲》的预付款余额只有100，不够冲减150！"));
    EXPECT_EQ(snapshot(), before);
    Document prepaid(session(), supplierPaymentKind());
    prepaid.load(approvedMoney(supplierPaymentKind(), 2, 60, QStringLiteral("AC1")));
    const QString offset = approvedMoney(supplierPaymentKind(), 3, 160, QString(), {{r1, 160}});
    const test::DatabaseSnapshot drawn = snapshot();
    // The refusal names the payment that drew on the advance.
    const QString spent = QStringLiteral("失败！失败原因：供应商《供应商甲》的预付款余额只有0，不够冲减60！预付款已被以下单据使用：《%1》").arg(offset);
    EXPECT_EQ(thrownBy([&] { prepaid.unapprove(); }).text(), QStringLiteral("单据反审核") + spent);
    EXPECT_EQ(thrownBy([&] { prepaid.redReverse(); }).text(), QStringLiteral("单据冲红") + spent);
    EXPECT_EQ(snapshot(), drawn);
}

// Automatic allocation in line order: over, under, a negative return-out, blank lines; and the
// save's amount check at four decimals.
TEST_P(SupplierPaymentTest, AutomaticAllocationAndTheAmountCheck)
{
    auto lines = [] {
        Dataset ds;
        for (const char *f : {"PayOrderNo", "NeedPayAmount", "RealPayAmount", "NowCollated", "Adjust", "Amount"})
            ds.addField(QLatin1String(f));
        const QList<std::tuple<QString, double, double>> rows = {
            {QStringLiteral("R1"), 300, 100}, {QString(), 0, 0}, {QStringLiteral("R2"), -50, 0}, {QStringLiteral("E9"), 40, 0}};
        for (const auto &[no, need, real] : rows) {
            ds.append();
            ds.setValue(QStringLiteral("PayOrderNo"), no);
            ds.setValue(QStringLiteral("NeedPayAmount"), need);
            ds.setValue(QStringLiteral("RealPayAmount"), real);
            ds.setValue(QStringLiteral("Adjust"), no == QLatin1String("E9") ? 5 : 0);
            ds.post();
        }
        return ds;
    };
    struct Case {
        double amount;
        QList<double> collated;  // per line, the blank one included
        double rest;
    };
    const QList<Case> cases = {
        {150, {150, 0, 0, 0}, 0},           // below the first remainder: all of it there
        {200, {200, 0, 0, 0}, 0},           // exactly R1's remainder: nothing for the others
        {260, {200, 0, -50, 40}, 70},       // R1 in full, the return-out adds 50, E9 in full, 70 left
        {190, {190, 0, 0, 0}, 0},           // exactly short of R1's remainder
        {500, {200, 0, -50, 40}, 310},      // over: every line full, the rest left unallocated
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        Dataset ds = lines();
        EXPECT_EQ(AllocatePayment(ds, c.amount), c.rest);
        for (int r = 0; r < ds.rowCount(); ++r) {
            EXPECT_EQ(ds.value(r, QStringLiteral("NowCollated")).toDouble(), c.collated[r]) << r;
            if (r != 1)
                EXPECT_EQ(ds.value(r, QStringLiteral("Amount")).toDouble(), c.collated[r] + (r == 3 ? 5 : 0)) << r;
        }
    }

    openDocuments();
    using Line = std::tuple<QString, int, double, double>;
    // equal at four decimals is equal; a difference in the fourth is not
    EXPECT_NO_THROW(savePayment(1, 100.00004, {Line{r1, 1, 100, 0}}));
    EXPECT_EQ(thrownBy([&] { savePayment(1, 100.0002, {Line{r1, 1, 100, 0}}); }).text(),
              QStringLiteral("付款金额必须与付款明细的总金额相等！ "));
    EXPECT_EQ(thrownBy([&] { savePayment(1, 100, {}); }).text(), QStringLiteral("单据明细不能为空！ "));
    // turning payables into advance moves no money: no account needed
    EXPECT_NO_THROW(savePayment(4, 10, {}));
    EXPECT_EQ(thrownBy([&] {
                  Document d(session(), supplierPaymentKind());
                  fill(d, 0, {});
                  d.header().setValue(0, QStringLiteral("PayType"), 5);
                  d.header().setValue(0, QStringLiteral("RePayType"), QVariant());
                  d.save();
              }).text(),
              QStringLiteral("结算帐户不能为空！ "));
}

// The open payables of a supplier; a payment a settling receipt or an order generated is
// un-approved only with it.
TEST_P(SupplierPaymentTest, OpenPayablesAndGeneratedPayments)
{
    openDocuments();
    approvedMoney(supplierPaymentKind(), 1, 300, QStringLiteral("AC1"), {{r1, 300}});
    const Dataset open = OpenPayables(session(), QStringLiteral("SP1"), QDate(2026, 12, 1), QDate(2026, 12, 3), QString());
    QStringList numbers;
    for (int r = 0; r < open.rowCount(); ++r)
        numbers << open.value(r, QStringLiteral("PDOrderNo")).toString() + QLatin1Char(':')
                       + QString::number(open.value(r, QStringLiteral("NeedPayAmount")).toDouble());
    EXPECT_EQ(numbers, (QStringList{r2 + QStringLiteral(":-50"), e9 + QStringLiteral(":40")}));
    EXPECT_EQ(OpenPayables(session(), QStringLiteral("SP1"), QDate(2026, 12, 3), QDate(2026, 12, 3), QString()).rowCount(), 1);
    EXPECT_EQ(OpenPayables(session(), QStringLiteral("SP1"), {}, {}, QStringLiteral("'%")).rowCount(), 0);

    const QString order = saveOrder(2, kLines, 100);
    Document o(session(), purchaseOrderKind());
    o.load(order);
    o.approve();
    Document p(session(), supplierPaymentKind());
    p.load(text(QStringLiteral("SELECT JHPayOrderNO FROM JHOrder WHERE OrderNo=?"), Params{order}));
    EXPECT_EQ(thrownBy([&] { p.unapprove(); }).text(), QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！"));

    Document r(session(), warehousePurchaseKind());
    fill(r, 2, kLines);
    r.save();
    r.approve();
    Document s(session(), supplierPaymentKind());
    s.load(text(QStringLiteral("SELECT JHPayOrderNO FROM CKJHCheck WHERE OrderNo=?"), Params{r.number()}));
    EXPECT_EQ(thrownBy([&] { s.unapprove(); }).text(), QStringLiteral("该单为采购入库单自动生成，不允许反审核，请反审核对应单据！"));
}

// At approval each line must settle an approved, unreversed receipt, return-out or expense of the
// payment's supplier within what it still owes: the first line that does not is named with its
// document, and nothing moves.
TEST_P(SupplierPaymentTest, ApprovalRefusesALineItCannotSettle)
{
    openDocuments();
    conn->exec(QStringLiteral("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName) VALUES ('SP2', '02', '供应商乙')"));
    const auto receipt = [&](const QString &supplier, bool approve) {
        Document d(session(), warehousePurchaseKind());
        fill(d, 0, {{QStringLiteral("G2"), 1, 30, {}}});
        d.header().setValue(0, QStringLiteral("SupplierNo"), supplier);
        d.save();
        if (approve)
            d.approve();
        return d.number();
    };
    const QString other = receipt(QStringLiteral("SP2"), true);
    const QString unapproved = receipt(QStringLiteral("SP1"), false);
    const QString reversed = receipt(QStringLiteral("SP1"), true);
    Document rd(session(), warehousePurchaseKind());
    rd.load(reversed);
    const QString red = rd.redReverse();
    const QString order = saveOrder(0, kLines);
    Document od(session(), purchaseOrderKind());
    od.load(order);
    od.approve();

    using Line = std::tuple<QString, int, double, double>;
    const struct {
        const char *what;
        QList<Line> lines;
        QString refusal;
    } cases[] = {
        {"another supplier's receipt", {Line{other, 1, 30, 0}}, QStringLiteral("第1行的单据《%1》不是该供应商的单据，不能审核！").arg(other)},
        {"an unapproved receipt", {Line{unapproved, 1, 30, 0}}, QStringLiteral("第1行的单据《%1》未审核，不能审核！").arg(unapproved)},
        {"a reversed receipt", {Line{reversed, 1, 30, 0}}, QStringLiteral("第1行的单据《%1》已冲红，不能审核！").arg(reversed)},
        {"its red copy", {Line{red, 1, -30, 0}}, QStringLiteral("第1行的单据《%1》是冲红单据，不能审核！").arg(red)},
        {"an order number", {Line{order, 1, 270, 0}},
         QStringLiteral("第1行的单据《%1》不是可结算的进货入库单或进货费用单，不能审核！").arg(order)},
        {"an expense named as a receipt", {Line{e9, 1, 40, 0}},
         QStringLiteral("第1行的单据《%1》不是可结算的进货入库单或进货费用单，不能审核！").arg(e9)},
        {"beyond the receipt's amount, the write-off counted", {Line{r1, 1, 295, 10}},
         QStringLiteral("第1行的单据《%1》的结算金额超过了未结金额（300.00），不能审核！").arg(r1)},
        {"a return-out paid the wrong way", {Line{r2, 1, 50, 0}},
         QStringLiteral("第1行的单据《%1》的结算金额超过了未结金额（-50.00），不能审核！").arg(r2)},
        {"two lines of one document together beyond it, the first of them named", {Line{e9, 2, 30, 0}, Line{r1, 1, 100, 0}, Line{e9, 2, 20, 0}},
         QStringLiteral("第1行的单据《%1》的结算金额超过了未结金额（40.00），不能审核！").arg(e9)},
        {"a good line before a bad one", {Line{r1, 1, 100, 0}, Line{other, 1, 30, 0}},
         QStringLiteral("第2行的单据《%1》不是该供应商的单据，不能审核！").arg(other)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        double amount = 0;
        for (const auto &[doc, table, collated, adjust] : c.lines)
            amount += collated + adjust;
        Document d(session(), supplierPaymentKind());
        d.load(savePayment(1, amount, c.lines));
        const test::DatabaseSnapshot before = snapshot();
        EXPECT_EQ(thrownBy([&] { d.approve(); }).text(), c.refusal);
        EXPECT_EQ(snapshot(), before);
    }

    // Two payments of the same receipt saved before either is approved: the second finds only
    // what the first left open.
    Document first(session(), supplierPaymentKind()), second(session(), supplierPaymentKind());
    first.load(savePayment(1, 200, {Line{r1, 1, 200, 0}}));
    second.load(savePayment(1, 200, {Line{r1, 1, 200, 0}}));
    first.approve();
    EXPECT_EQ(thrownBy([&] { second.approve(); }).text(),
              QStringLiteral("第1行的单据《%1》的结算金额超过了未结金额（100.00），不能审核！").arg(r1));
    // Pay type 3 settles from the advance under the same rule.
    Document fromAdvance(session(), supplierPaymentKind());
    fromAdvance.load(savePayment(3, 30, {Line{other, 1, 30, 0}}));
    EXPECT_EQ(thrownBy([&] { fromAdvance.approve(); }).text(), QStringLiteral("第1行的单据《%1》不是该供应商的单据，不能审核！").arg(other));
}

TAVRO_INSTANTIATE_ENGINES(SupplierPaymentTest);
