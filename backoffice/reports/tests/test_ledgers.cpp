// The payable and receivable ledgers: the running balance after each line, the ledger of one
// partner opened from its total row, and the documents behind the lines.
#include "coretestsupport.h"
#include "mainwindowfixture.h"

#include "ownquery/ownquery.h"

#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootreport.h"
#include "tavro/core/textdate.h"
#include "tavro/database/webshop.h"
#include "tavro/documents/document.h"
#include "tavro/documents/purchasing.h"
#include "tavro/documents/stockkinds.h"
#include "tavro/documents/webshopkinds.h"
#include "tavro/core/modulestore.h"
#include "tavro/production/registerforms.h"
#include "tavro/reports/registerforms.h"
#include "tavro/trade/registerforms.h"
#include "tavro/warehouse/registerforms.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/test/booksbalance.h"
#include "tavro/test/pdftext.h"
#include "tavro/core/printing.h"
#include "tavro/report/engine.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <tuple>

using namespace tavro;
using reports::ApplyRunningBalance;
using reports::LedgerRule;
using reports::TfrmOwnQueryReport;
using coretest::pumpEvents;

namespace {

// Builds ledger lines from plain lists. Values are positional: each goes to the field of the same
// index, in the order partner, type, the five amounts and the balance, so a row may hold at most
// eight values.
Dataset ledgerRows(const QList<QVariantList> &rows)
{
    Dataset d;
    for (const char *f : {"SupplierNo", "Type", "HKAmount", "FYAmount", "YFAmount", "FKAmount", "AdjustAmount", "EnAmount"})
        d.addField(QString::fromLatin1(f));
    for (const QVariantList &r : rows) {
        d.append();
        for (int i = 0; i < r.size(); ++i)
            d.setValue(d.fieldName(i), r.at(i));
        d.post();
    }
    // Merging leaves the rows with no pending changes, so the test can tell whether working out
    // the balance marks them as edited.
    d.mergeChanges();
    return d;
}

// The rule names, in order, the column that separates the partners, the type text of an opening
// line, the balance column, the columns that raise the balance and those that lower it. For a line
// with 30 in FYAmount after a balance of 70 the result is 100; 10, 40 and 5 in the lowering
// columns then bring it to 45.
const LedgerRule kPayables{QStringLiteral("SupplierNo"), QStringLiteral("期初应付"), QStringLiteral("EnAmount"),
                           {QStringLiteral("HKAmount"), QStringLiteral("FYAmount")},
                           {QStringLiteral("YFAmount"), QStringLiteral("FKAmount"), QStringLiteral("AdjustAmount")}};

// Reads one numeric column in row order. The default is the partner ledgers' balance; the cash
// ledger and the slow-selling report pass their own column.
QList<double> balances(const Dataset &d, const char *column = "EnAmount")
{
    QList<double> out;
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.value(r, QString::fromLatin1(column)).toDouble();
    return out;
}

// Checks the balance arithmetic on datasets built in memory, without a database or a window, so a
// failure here points at the rule and not at a report's query.
TEST(RunningBalance, EachLineShowsTheBalanceAfterItAndEveryPartnerRestarts)
{
    // Only an opening line keeps the balance it came with. In the first case 1000 stands, 1000 +
    // 500 gives 1500 and 1500 - 300 gives 1200. In the last case the 999 already in the balance
    // column is overwritten, because its line is no opening: 0 + 500 = 500, then -100 leaves 400.
    const struct {
        const char *name;
        QList<QVariantList> rows;
        QList<double> expected;
    } cases[] = {
        {"opening, receipt, payment",
         {{"S1", "期初应付", 0, 0, 0, 0, 0, 1000}, {"S1", "进货收货", 500, 0, 0, 0, 0, 0}, {"S1", "应付款", 0, 0, 0, 300, 0, 0}},
         {1000, 1500, 1200}},
        {"the second supplier starts from its own first line",
         {{"S1", "期初应付", 0, 0, 0, 0, 0, 1000}, {"S1", "进货收货", 500, 0, 0, 0, 0, 0}, {"S2", "期初应付", 0, 0, 0, 0, 0, 70},
          {"S2", "对方垫付", 0, 30, 0, 0, 0, 0}, {"S2", "应付款", 0, 0, 10, 40, 5, 0}},
         {1000, 1500, 70, 100, 45}},
        {"a first line that is no opening line counts from zero",
         {{"S1", "进货收货", 500, 0, 0, 0, 0, 999}, {"S1", "进货退回", -100, 0, 0, 0, 0, 0}},
         {500, 400}},
    };
    for (const auto &c : cases) {
        Dataset d = ledgerRows(c.rows);
        ApplyRunningBalance(d, kPayables);
        EXPECT_EQ(balances(d), c.expected) << c.name;
        // The balance is a display figure: writing it must not leave the dataset looking edited.
        EXPECT_FALSE(d.hasPendingChanges()) << c.name;
    }
    // The cash ledger's rule: in minus out.
    Dataset cash;
    // The same function serves a ledger with other column names, since it takes them all from the
    // rule.
    for (const char *f : {"AccSubjectNo", "Type", "NowInAmount", "NowOutAmount", "EndAmount"})
        cash.addField(QString::fromLatin1(f));
    for (const QVariantList &r : QList<QVariantList>{{"A1", "期初结存", 0, 0, 0}, {"A1", "销售收款", 200, 50, 0}}) {
        cash.append();
        for (int i = 0; i < r.size(); ++i)
            cash.setValue(cash.fieldName(i), r.at(i));
        cash.post();
    }
    ApplyRunningBalance(cash, {QStringLiteral("AccSubjectNo"), QStringLiteral("期初结存"), QStringLiteral("EndAmount"),
                               {QStringLiteral("NowInAmount")}, {QStringLiteral("NowOutAmount")}});
    // The opening line holds 0, so the second line shows 0 + 200 - 50 = 150.
    EXPECT_EQ(cash.value(1, QStringLiteral("EndAmount")).toDouble(), 150);
}

// Runs the ledger windows inside a real main window over a small set of hand-written documents.
// SetUp fills the tables, registers the forms and opens the window; the tests then go through
// open, which presses a menu command, and query, which runs a report over the current month. Some
// tests delete the prepared documents first, because those were inserted directly and moved no
// card balance or stock.
class Ledgers : public coretest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The base SetUp may have skipped the test; a skip ends only that function, so without
        // this check the inserts would still run.
        if (IsSkipped())
            return;
        loadShippedSet();
        logInOperator("01", "op1", "张三");
        // The payable total and its ledger are opened by most of the shared cases, so their rights
        // are granted here; tests of other reports grant their own.
        for (const char *module : {"846001", "846002"})
            for (const char *type : {"01", "05", "06"})
                grant(module, type);
        grant("410005", "01");  // the payment window a line opens
        exec("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) VALUES (?,?,?,0)",
             {{"S1", "GYS01", "东方布业"}, {"S2", "GYS02", "南方制衣"}});
        // The month is taken from the server's time, the clock the reports open on, and not from
        // the local one, so the expected dates agree with theirs.
        const QDateTime now = core::GetServerTime();
        monthStart = core::FirstDayOfMonthOffset(0, now).date();
        monthEnd = core::LastDayOfMonthOffset(0, now).date();
        // The times within the first day matter: the receipt at 10:00 must come before the payment
        // at 15:00 for the balance to run 1500, then 1200. The first of the month is used because
        // it lies within the month on whatever day the test runs. JR03 is unapproved, and its 9999
        // would stand out at once in a balance that counted it.
        const QDateTime before(monthStart.addDays(-5), QTime(9, 0)), inMonth(monthStart, QTime(10, 0)), later(monthStart, QTime(15, 0));
        // S1: 1000 received before the period; 500 received and 300 paid in it. S2: 80 received in it.
        exec("INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo, InOutTypeNo, Amount, CheckFlag) VALUES (?,?,?,?,?,?)",
             {{"JR00", before, "S1", 1, 1000.0, 1}, {"JR01", inMonth, "S1", 1, 500.0, 1}, {"JR02", inMonth, "S2", 1, 80.0, 1},
              {"JR03", inMonth, "S1", 1, 9999.0, 0}});
        exec("INSERT INTO JHPay (OrderNo, OrderDate, SupplierNo, PayType, Amount, AdjustAmount, CheckFlag) VALUES (?,?,?,?,?,?,1)",
             {{"FK01", later, "S1", 1, 300.0, 0.0}});
        // The forms are registered before the main window opens, so that its menu commands and the
        // drill-downs can create them by name.
        reports::registerForms(core::formRegistry());
        trade::registerForms(core::formRegistry());
        warehouse::registerForms(core::formRegistry());
        openMainWindow();
        // The host exists only once the main window is open, so this must follow openMainWindow.
        // The setting is static and outlives the test, which is why TearDown clears it.
        core::TfrmRootReport::setDrillDownHost(host.get());
    }

    void TearDown() override
    {
        // Cleared before the base TearDown, so that the static pointer does not outlive the window
        // it points to. After a skip it was not set by this fixture.
        if (!IsSkipped())
            core::TfrmRootReport::setDrillDownHost(nullptr);
        MainWindowTest::TearDown();
    }

    // Presses a menu command and returns the window it opened. The result is null when no window
    // of that name is open or when it is not an own-query report, so callers assert it before use.
    TfrmOwnQueryReport *open(const char *command, const char *form)
    {
        EXPECT_TRUE(menu->click(QString::fromLatin1(command)));
        pumpEvents();
        return dynamic_cast<TfrmOwnQueryReport *>(host->findMdiForm(QString::fromLatin1(form)));
    }

    // Runs a report over the whole current month. It needs a report with both date boxes; the
    // monthly sales report has a month picker instead and is queried by hand.
    void query(TfrmOwnQueryReport *r)
    {
        r->dtBeginDate->setDate(monthStart);
        r->dtEndDate->setDate(monthEnd);
        r->suiBtQuery->click();
        pumpEvents();
    }

    // Reads one column as text in row order, so comparing two such lists compares the order of the
    // rows as well as their values.
    static QStringList column(const Dataset &d, const char *field)
    {
        QStringList out;
        for (int r = 0; r < d.rowCount(); ++r)
            out << d.value(r, QString::fromLatin1(field)).toString();
        return out;
    }

    // First and last day of the server's current month, set in SetUp and used both to date
    // documents and to query.
    QDate monthStart, monthEnd;
};

// Follows one ledger from opening through a refused query and a full one to the drill-down from
// its lines.
TEST_P(Ledgers, ThePayableLedgerRunsItsBalanceFromEachSuppliersOpening)
{
    TfrmOwnQueryReport *ledger = open("N207", "frmQryPayDetail");
    ASSERT_NE(ledger, nullptr);
    // It opens on the current month, as the document reports do; without a date it reads nothing.
    EXPECT_EQ(ledger->dtBeginDate->date(), monthStart);
    // Only the begin date is cleared below; one missing date is enough to stop the query with the
    // message.
    EXPECT_EQ(ledger->dtEndDate->date(), monthEnd);
    ledger->dtBeginDate->clear();
    ledger->suiBtQuery->click();
    pumpEvents();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择开始日期和结束日期！")});

    // The query gives S1's opening, receipt and payment and then S2's opening and receipt. S2 had
    // nothing before the month and still gets an opening line of 0, from which its 80 runs. The
    // unapproved JR03 is not among the lines.
    query(ledger);
    EXPECT_EQ(column(ledger->dtsReport, "Type"),
              (QStringList{QStringLiteral("期初应付"), QStringLiteral("进货收货"), QStringLiteral("应付款"), QStringLiteral("期初应付"),
                           QStringLiteral("进货收货")}));
    EXPECT_EQ(balances(ledger->dtsReport), (QList<double>{1000, 1500, 1200, 0, 80}));

    // An opening line opens nothing; a payment line opens its payment.
    ledger->dtsReport.moveTo(0);
    ledger->OpenDrillDown(0);
    pumpEvents();
    EXPECT_EQ(host->findMdiForm(QStringLiteral("frmJHPay")), nullptr);
    // Row 2 is the payment FK01, the third line of S1.
    ledger->dtsReport.moveTo(2);
    ledger->OpenDrillDown(0);
    pumpEvents();
    EXPECT_NE(host->findMdiForm(QStringLiteral("frmJHPay")), nullptr);
}

// The payable ledger prints the totals its window shows, and no total of 货款, which runs on from
// each supplier's opening line (1000 brought forward, 500 and 80 received in the month).
TEST_P(Ledgers, ThePayableLedgersPrintTotalsWhatItsWindowTotals)
{
    // Compares the window's footer with the printed total line. The report is printed to a PDF
    // file, its text is read back, and the figures after 合计 are taken apart.
    TfrmOwnQueryReport *ledger = open("N207", "frmQryPayDetail");
    ASSERT_NE(ledger, nullptr);
    query(ledger);
    EXPECT_EQ(ledger->dbgReport->footerValue(QStringLiteral("FKAmount")).toDouble(), 300);
    // An invalid value means that the column has no footer at all, which differs from a footer of
    // 0.
    EXPECT_FALSE(ledger->dbgReport->footerValue(QStringLiteral("HKAmount")).isValid());
    // The print item is found by its text in the report's own print menu and triggered below as an
    // operator would do it.
    QAction *item = nullptr;
    for (QAction *a : ledger->suiPrintMenu->actions())
        if (a->text() == QStringLiteral("应付款明细"))
            item = a;
    ASSERT_NE(item, nullptr);
    // The test parameter is part of the file name, so runs with different parameters do not
    // overwrite each other's file.
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/payableledger_%1.pdf").arg(int(GetParam()));
    // A file left by an earlier run must not be read as this run's output.
    QFile::remove(file);
    // The replaced printer is handed back by the call and put back right after printing. The
    // lambda holds the file name by reference and therefore must not stay installed after this
    // test.
    auto previous = core::setDirectPrinter([&](const report::RenderedReport &rendered) { rendered.writePdf(file); });
    item->trigger();
    core::setDirectPrinter(previous);
    const QString text = tavro::test::pdfText(file);
    // The last line starting with 合计 wins. Splitting on single blanks works because simplified has
    // first reduced each run of spaces to one.
    QStringList totals;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(QStringLiteral("合计")))
            totals = line.simplified().split(QLatin1Char(' '));
    // 对方垫付, 我方垫付, 付款, 优惠 under their titles; 货款 and the balance without a total.
    EXPECT_EQ(totals, (QStringList{QStringLiteral("合计"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("300"), QStringLiteral("0")}))
        << text.toStdString();
}

// The payable ledger and the stock movement ledger keep their lines in order when a column title
// is clicked: the running balance follows the lines. The receivable ledger sorts.
TEST_P(Ledgers, ATitleClickLeavesTheRunningLedgersInOrder)
{
    // These two reports are not covered by the rights of SetUp.
    db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', ModuleId, '01' FROM XTModule WHERE ModuleNo IN "
                             "('frmQryCKDetail', 'frmQryRecDetail')"));
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) VALUES ('G1', 'SP001', '衬衫', 0)");
    // SetUp writes only the headers of JR01 and JR02. The stock ledger reads goods lines, so they
    // are added here to give it two lines to keep in order.
    exec("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES (?,1,'G1',?,?)", {{"JR01", 10.0, 100.0}, {"JR02", 8.0, 80.0}});
    exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES ('C1', 'KH01', '城南店', 0)");
    exec("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, InOutTypeNo, Amount, CheckFlag) VALUES (?,?,'C1',1,?,1)",
         {{"XC01", QDateTime(monthStart, QTime(9, 0)), 500.0}, {"XC02", QDateTime(monthStart, QTime(10, 0)), 70.0}});
    // title is the column whose header is clicked and key the column whose order is compared.
    // keeps tells whether the order has to survive the click.
    const struct {
        const char *command, *form, *title, *key;
        bool keeps;
    } cases[] = {{"N207", "frmQryPayDetail", "HKAmount", "Type", true},
                 {"N202", "frmQryCKDetail", "InQuantity", "OrderNO", true},
                 {"N209", "frmQryRecDetail", "HKAmount", "OrderNO", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        TfrmOwnQueryReport *r = open(c.command, c.form);
        ASSERT_NE(r, nullptr);
        query(r);
        const QStringList lines = column(r->dtsReport, c.key);
        // With fewer than two lines any order would look right.
        ASSERT_GE(lines.size(), 2);
        QHeaderView *h = r->dbgReport->view()->horizontalHeader();
        // The column is looked up by its field name, so the click finds it wherever the grid
        // places it.
        const int at = r->dbgReport->columnIndex(QString::fromLatin1(c.title));
        ASSERT_GE(at, 0);
        // Both directions are tried, as a second click on the same title reverses the sort. A
        // ledger that keeps its order is checked after each click, the sorting one only after the
        // second.
        for (int click = 0; click < 2; ++click) {
            // The press goes to the header's viewport, at the middle of the section, away from its
            // edges where a press would resize the column.
            QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(h->sectionViewportPosition(at) + h->sectionSize(at) / 2, h->height() / 2));
            pumpEvents();
            if (c.keeps)
                EXPECT_EQ(column(r->dtsReport, c.key), lines);
        }
        if (!c.keeps)
            EXPECT_NE(column(r->dtsReport, c.key), lines) << "sorted by the title, descending after the second click";
    }
}

// Checks the path from a total row to the ledger behind it: the period and the supplier travel
// along, and the ledger is already read when it appears.
TEST_P(Ledgers, ATotalRowOpensTheLedgerOfExactlyThatSupplier)
{
    TfrmOwnQueryReport *total = open("N206", "frmQryPayTotal");
    ASSERT_NE(total, nullptr);
    // The month it opens on is queried as it stands.
    EXPECT_EQ(total->dtBeginDate->date(), monthStart);
    EXPECT_EQ(total->dtEndDate->date(), monthEnd);
    // The button is pressed without touching the dates, unlike in query, which would hide a report
    // that opens on empty ones.
    total->suiBtQuery->click();
    pumpEvents();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(column(total->dtsReport, "SupplierCode"), (QStringList{QStringLiteral("GYS01"), QStringLiteral("GYS02")}));
    // For S1, 1000 was received before the month; 500 more came in and 300 was paid, so it ends on
    // 1000 + 500 - 300 = 1200.
    EXPECT_EQ(total->dtsReport.value(0, QStringLiteral("BeAmount")).toDouble(), 1000);
    EXPECT_EQ(total->dtsReport.value(0, QStringLiteral("EnAmount")).toDouble(), 1200);
    // Row 1 is GYS02. Taking the second supplier shows that the current row is used, not simply
    // the first one.
    total->dtsReport.moveTo(1);
    total->OpenDrillDown(1);
    pumpEvents();
    auto *ledger = dynamic_cast<TfrmOwnQueryReport *>(host->findMdiForm(QStringLiteral("frmQryPayDetail")));
    ASSERT_NE(ledger, nullptr);
    EXPECT_EQ(ledger->dtBeginDate->date(), monthStart);
    // Both lines belong to GYS02, its opening of 0 and its receipt of 80. The test does not query
    // the ledger itself, so the drill-down has done it.
    EXPECT_EQ(column(ledger->dtsReport, "SupplierCode"), (QStringList{QStringLiteral("GYS02"), QStringLiteral("GYS02")}));
    EXPECT_EQ(balances(ledger->dtsReport), (QList<double>{0, 80}));
}

// The client side uses the figures of the payable test, with deliveries in place of receipts and a
// customer's receipt in place of the payment, and expects the same balances.
TEST_P(Ledgers, TheReceivableLedgerMirrorsThePayableOne)
{
    for (const char *module : {"846003", "846004"})
        for (const char *type : {"01", "05", "06"})
            grant(module, type);
    exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES ('C1', 'KH01', '城南店', 0)");
    // As on the payable side, the money is dated later on the same day than the delivery, so that
    // it is the last line.
    const QDateTime before(monthStart.addDays(-3), QTime(9, 0)), inMonth(monthStart, QTime(11, 0)), later(monthStart, QTime(16, 0));
    exec("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, InOutTypeNo, Amount, CheckFlag) VALUES (?,?,?,?,?,1)",
         {{"XC00", before, "C1", 1, 1000.0}, {"XC01", inMonth, "C1", 1, 500.0}});
    exec("INSERT INTO XSReceive (OrderNo, OrderDate, ClientNo, PayType, Amount, AdjustAmount, CheckFlag) VALUES (?,?,?,?,?,?,1)",
         {{"SK01", later, "C1", 1, 300.0, 0.0}});
    TfrmOwnQueryReport *total = open("N208", "frmQryRecTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->dtBeginDate->date(), monthStart);
    EXPECT_EQ(total->dtEndDate->date(), monthEnd);
    // The ledger is opened from the menu here, not from a total row; C1 is the only client with
    // documents in this test.
    TfrmOwnQueryReport *ledger = open("N209", "frmQryRecDetail");
    ASSERT_NE(ledger, nullptr);
    query(ledger);
    EXPECT_EQ(column(ledger->dtsReport, "Type"),
              (QStringList{QStringLiteral("期初应收"), QStringLiteral("销售出货"), QStringLiteral("应收款")}));
    // 1000 brought forward, 1000 + 500 = 1500 after the delivery, 1500 - 300 = 1200 after the
    // receipt.
    EXPECT_EQ(balances(ledger->dtsReport), (QList<double>{1000, 1500, 1200}));
}

// An account's opening is its begin amount plus what moved before the period; the receipts then
// raise the balance and the expenses lower it.
TEST_P(Ledgers, TheCashLedgerRunsEachAccountFromItsOpeningBalance)
{
    for (const char *module : {"846006", "846007"})
        grant(module, "01");
    exec("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, BeginAmount) VALUES (?,?,?,?)",
         {{"A1", "1001", "现金", 100.0}, {"A2", "1002", "银行", 0.0}});
    // The receipt at 10:00 and the expense at 11:00 fix the order of the two lines in the ledger.
    const QDateTime before(monthStart.addDays(-2), QTime(9, 0)), inMonth(monthStart, QTime(10, 0)), later(monthStart, QTime(11, 0));
    // SK00 lies before the month and must not become a line of its own: its 20 goes into the
    // opening, 100 + 20 = 120.
    exec("INSERT INTO XSReceive (OrderNo, OrderDate, ClientNo, PayType, Amount, AdjustAmount, RePayType, CheckFlag) VALUES (?,?,?,?,?,?,?,1)",
         {{"SK00", before, "C1", 1, 20.0, 0.0, "A1"}, {"SK01", inMonth, "C1", 1, 200.0, 0.0, "A1"}});
    // The expense takes 50 out of the same account.
    exec("INSERT INTO CWExpense (OrderNo, OrderDate, RePayType, Amount, CheckFlag) VALUES ('FY01', ?, 'A1', 50, 1)", {{later}});
    TfrmOwnQueryReport *total = open("NReportBankTotal", "frmQryAccountTotal");
    ASSERT_NE(total, nullptr);
    query(total);
    // The shipped accounts are listed beside the test's own.
    ASSERT_TRUE(total->dtsReport.locate(QStringLiteral("AccSubjectCode"), QStringLiteral("1001")));
    EXPECT_EQ(total->dtsReport.toDouble(QStringLiteral("BeginAmount")), 120);
    // 120 at the start, 200 received and 50 spent: 120 + 200 - 50 = 270.
    EXPECT_EQ(total->dtsReport.toDouble(QStringLiteral("EndAmount")), 270);
    // The row found by locate above is the current one, so the ledger opens for account 1001.
    total->OpenDrillDown(1);
    pumpEvents();
    auto *ledger = dynamic_cast<TfrmOwnQueryReport *>(host->findMdiForm(QStringLiteral("frmQryAccountDetail")));
    ASSERT_NE(ledger, nullptr);
    EXPECT_EQ(column(ledger->dtsReport, "Type"),
              (QStringList{QStringLiteral("期初结存"), QStringLiteral("销售收款"), QStringLiteral("其他费用")}));
    // The ledger ends on the 270 that the total row shows.
    EXPECT_EQ(balances(ledger->dtsReport, "EndAmount"), (QList<double>{120, 320, 270}));
}

// The cash and bank reports open on the current month, as the document reports do, and 查询
// pressed at once runs on it.
TEST_P(Ledgers, TheCashReportsOpenOnTheCurrentMonth)
{
    for (const char *module : {"846006", "846007"})
        grant(module, "01");
    exec("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, BeginAmount) VALUES ('A1','1001','现金',100)");
    exec("INSERT INTO CWExpense (OrderNo, OrderDate, RePayType, Amount, CheckFlag) VALUES ('FY01', ?, 'A1', 30, 1)",
         {{QDateTime(monthStart, QTime(10, 0))}});
    // The total and the detail have to behave alike, so both go through the same steps.
    for (const auto &[command, form] : {std::pair{"NReportBankTotal", "frmQryAccountTotal"}, {"NReportBankDetail", "frmQryAccountDetail"}}) {
        SCOPED_TRACE(command);
        TfrmOwnQueryReport *r = open(command, form);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->dtBeginDate->date(), monthStart);
        EXPECT_EQ(r->dtEndDate->date(), monthEnd);
        EXPECT_EQ(r->lblExplain->text(), QStringLiteral("【 时间段:本月 】"));
        // Messages of the previous report would otherwise be counted against this one.
        messages.clear();
        // Space on the focused button presses it from the keyboard. No date is entered before, so
        // the query can only use the month the report opened on.
        r->suiBtQuery->setFocus();
        QTest::keyClick(r->suiBtQuery, Qt::Key_Space);
        pumpEvents();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(r->dtsReport.locate(QStringLiteral("AccSubjectCode"), QStringLiteral("1001")));
        // The only money out in the month is the expense of 30, so both reports show it as their
        // footer.
        EXPECT_DOUBLE_EQ(r->dbgReport->footerValue(QStringLiteral("NowOutAmount")).toDouble(), 30);
        core::CloseForm(r);
        pumpEvents();
    }
}

// An order's prepayment moves the account when the order is approved; the delivery (receipt)
// settled with money that carries it moves only what is paid then. The cash ledger closes on the
// account's balance on either side, the receipts summary and the dashboard count the money once,
// and the partner's ledger settles the document whole, prepayment included, as the card does.
TEST_P(Ledgers, TheMoneyReportsCountACarriedPrepaymentOnce)
{
    // The total and the ledger of the accounts first, then those of the clients; the supplier side
    // has its rights from SetUp.
    for (const char *module : {"846006", "846007"})
        grant(module, "01");
    for (const char *module : {"846003", "846004"})
        grant(module, "01");
    db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', ModuleId, '01' FROM XTModule "
                             "WHERE ModuleNo='frmQryClientPayTotalALl'"));
    // The books start from the approved documents of this case only.
    exec("DELETE FROM CKJHCheck");
    // The prepared receipts and payments of S1 were inserted directly and moved no card. Left in
    // place, they would set the supplier's ledger apart from the card it is compared with.
    exec("DELETE FROM JHPay");
    // The reports start from BeginAmount, while the approvals move Amount, so both begin at 100
    // for the two to agree at the end.
    exec("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, BeginAmount, Amount) VALUES ('A9', '1009', '预收户', 100, 100)");
    exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('K9', 'CK09', '东仓', 0)");
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions, StopFlag) VALUES ('G9', 'SP099', '长裤', 3, 0, 0)");
    exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES ('C9', 'KH09', '河西店', 0)");

    documents::Session session = documents::counterSession(db(), QStringLiteral("张三"));
    // The sales case delivers 6 from a store that has received nothing yet, so the stock goes
    // below zero.
    session.minusStorage = true;
    // One row per side of the trade. The order of the rows matters, because both use account A9:
    // sales takes it from 100 to 100 + 30 + 18 = 148, and purchase starts there and ends on 148 -
    // 30 - 18 = 100. The last fields name the partner's report, the card's table and code, the
    // report's settled column and the card's balance column.
    struct Case {
        const char *side, *partnerKey, *partner;
        const documents::DocumentKind &order, &stock;
        double balance;  // the account after the order (30 in advance) and the settlement (18 paid now)
        const char *totalCommand, *totalForm, *partnerTable, *partnerCode, *settled, *need;
    } cases[] = {
        {"sales", "ClientNo", "C9", documents::salesOrderKind(), documents::salesDeliveryKind(), 148, "N208", "frmQryRecTotal", "JBClient",
         "ClientCode", "SKAmount", "NeedRecive"},
        {"purchase", "SupplierNo", "S1", documents::purchaseOrderKind(), documents::warehousePurchaseKind(), 100, "N206", "frmQryPayTotal",
         "JBSupplier", "SupplierCode", "FKAmount", "NeedPay"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        // Creates a document of the given kind with one goods line, saves it, approves it and
        // returns its number. The header fields are written without asking whether the kind has
        // them, so callers pass only fields that exist.
        const auto post = [&](const documents::DocumentKind &kind, const QList<QPair<const char *, QVariant>> &header, double quantity,
                              const QString &order) {
            documents::Document d(session, kind);
            d.newDocument();
            Dataset &h = d.header();
            h.setValue(QLatin1String(c.partnerKey), QString::fromLatin1(c.partner));
            h.setValue(QStringLiteral("StoreNo"), QStringLiteral("K9"));
            for (const auto &[field, value] : header)
                h.setValue(QLatin1String(field), value);
            h.post();
            Dataset &l = d.lines();
            l.append();
            // One list of line fields serves orders, deliveries and receipts, and fields that a
            // kind lacks are passed over. The order reference is left unset when there is no
            // order. The price is 8, so the 10 ordered come to 80 and the 6 delivered to 48.
            for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"SerialNo", 1}, {"GoodsNo", "G9"}, {"Quantity", quantity}, {"Price", 8}, {"Amount", quantity * 8},
                     {"SaleAmount", quantity * 8}, {"BuyAmount", quantity * 8}, {"CKPrice", 3}, {"RelatedOrderNo", order}})
                if (l.hasField(QLatin1String(f)) && !(QLatin1String(f) == QLatin1String("RelatedOrderNo") && order.isEmpty()))
                    l.setValue(QLatin1String(f), v);
            l.post();
            // The document is saved before it is approved; it is the approval that moves the
            // account and the stock.
            d.save();
            d.approve();
            return d.number();
        };
        // The order takes 30 in advance on account A9, and its number links the delivery or
        // receipt that follows.
        const QString order = post(c.order, {{"SettleTypeFlag", 2}, {"PreAmount", 30.0}, {"RePayType", "A9"}}, 10, {});
        // The document of 6 x 8 = 48 is settled whole: 30 carried over from the order and 18 paid
        // now. ThisPayAmount holds the sum of 48, of which only PatchAmount is new money.
        post(c.stock,
             {{"InOutTypeNo", 1}, {"BillOrderNo", order}, {"OrderPreAmt", 30.0}, {"CollateType", 1}, {"RePayType", "A9"},
              {"PatchAmount", 18.0}, {"ThisPayAmount", 48.0}},
             6, order);
        // The account itself is checked before the reports. Had the settlement moved the full 48
        // in the sales case, it would stand at 178 and not 148.
        ASSERT_EQ(db().scalar(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='A9'")).toDouble(), c.balance);

        TfrmOwnQueryReport *total = open("NReportBankTotal", "frmQryAccountTotal");
        ASSERT_NE(total, nullptr);
        query(total);
        ASSERT_TRUE(total->dtsReport.locate(QStringLiteral("AccSubjectCode"), QStringLiteral("1009")));
        EXPECT_EQ(total->dtsReport.toDouble(QStringLiteral("EndAmount")), c.balance);
        // Opened from the located row, so the ledger shows account 1009 alone.
        total->OpenDrillDown(1);
        pumpEvents();
        auto *ledger = dynamic_cast<TfrmOwnQueryReport *>(host->findMdiForm(QStringLiteral("frmQryAccountDetail")));
        ASSERT_NE(ledger, nullptr);
        const Dataset &lines = ledger->dtsReport;
        ASSERT_GT(lines.rowCount(), 0);
        // The closing balance is added up again from the opening line and the money in and out of
        // the others. This checks the movements themselves, which a wrong line would upset even if
        // the balance column looked right.
        double closing = lines.value(0, QStringLiteral("EndAmount")).toDouble();
        for (int r = 1; r < lines.rowCount(); ++r)
            closing += lines.value(r, QStringLiteral("NowInAmount")).toDouble() - lines.value(r, QStringLiteral("NowOutAmount")).toDouble();
        EXPECT_EQ(closing, c.balance);
        // Both windows are closed, so that the second case opens and reads them anew.
        ledger->close();
        total->close();
        pumpEvents();

        // The partner's ledger: the delivery (receipt) of 48 is settled whole, 30 of it by the
        // advance; it closes on the card's balance.
        TfrmOwnQueryReport *partnerTotal = open(c.totalCommand, c.totalForm);
        ASSERT_NE(partnerTotal, nullptr);
        query(partnerTotal);
        // The report shows partner codes, while the case holds the partner's key, so the code is
        // read from the card. Table and column names come from the case table above; the key is
        // bound as a parameter.
        const QString code = db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(QLatin1String(c.partnerCode), QLatin1String(c.partnerTable),
                                                                                             QLatin1String(c.partnerKey)),
                                          Params{QString::fromLatin1(c.partner)})
                                 .toString();
        ASSERT_TRUE(partnerTotal->dtsReport.locate(QLatin1String(c.partnerCode), code));
        // The settled column counts the advance with the later payment, 30 + 18, unlike the
        // account, where the two moved on separate documents.
        EXPECT_EQ(partnerTotal->dtsReport.toDouble(QLatin1String(c.settled)), 48);
        // The ledger works its end balance out from the documents, and the card's balance is kept
        // by the approvals, so the two figures are reached by different ways.
        EXPECT_EQ(partnerTotal->dtsReport.toDouble(QStringLiteral("EnAmount")),
                  db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(QLatin1String(c.need), QLatin1String(c.partnerTable),
                                                                                  QLatin1String(c.partnerKey)),
                              Params{QString::fromLatin1(c.partner)})
                      .toDouble());
        partnerTotal->close();
        pumpEvents();
    }

    // The client's receipts: the order's prepayment of 30 and the delivery's own settlement of 18,
    // each once; the receipt the delivery's settlement generated is the delivery's row.
    ASSERT_TRUE(menu->click(QStringLiteral("N197")));
    pumpEvents();
    // The receipts summary is handled as a plain root report, so the own-query helpers open and
    // query are not used and the same steps are written out.
    auto *receipts = dynamic_cast<core::TfrmRootReport *>(host->findMdiForm(QStringLiteral("frmQryClientPayTotalALl")));
    ASSERT_NE(receipts, nullptr);
    receipts->dtBeginDate->setDate(monthStart);
    receipts->dtEndDate->setDate(monthEnd);
    receipts->suiBtQuery->click();
    pumpEvents();
    // Sorted on both sides, since the order of the two rows is not what is checked. Exactly two
    // rows means that the settlement does not appear a second time as a receipt of its own.
    QStringList types = column(receipts->dtsReport, "CWType");
    types.sort();
    QStringList once{QStringLiteral("销售收款单"), QStringLiteral("销售出库直接收款")};
    once.sort();
    EXPECT_EQ(types, once);
    // Counting the delivery at its full ThisPayAmount would give 30 + 48 = 78.
    EXPECT_EQ(receipts->dbgReport->footerValue(QStringLiteral("ThisPayAmount")).toDouble(), 30 + 18);

    // The dashboard's receipts in cash: the money that came in, as the account shows.
    const Dataset overview = db().query(QStringLiteral("Exec Operations :b,:e,''"),
                                        NamedParams{{QStringLiteral("b"), monthStart.toString(Qt::ISODate)},
                                                    {QStringLiteral("e"), monthEnd.toString(Qt::ISODate)}});
    // Only the sales side brought money in. The purchase payments of the second case are not part
    // of the receipts.
    EXPECT_EQ(overview.toDouble(QStringLiteral("HCashAmount")), 48);
    EXPECT_EQ(overview.toDouble(QStringLiteral("HBankCardAmount")), 0);
    EXPECT_BOOKS_BALANCE(db());
}

// The purchase prices of the period per goods and supplier, masked without the purchase-price right.
TEST_P(Ledgers, ThePurchasePriceAnalysisSpansThePeriodsPrices)
{
    // The right to open the report comes without the right to see purchase prices, which is
    // granted only later in the test.
    for (const char *type : {"01", "05", "06"})
        grant("846008", type);
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) VALUES ('G1', 'SP001', '衬衫', 0)");
    // JR00 lies before the month. Its price of 99 would be the highest for the first supplier if
    // the period were ignored.
    exec("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount) VALUES (?,?,?,?,?,?)",
         {{"JR00", 1, "G1", 1.0, 99.0, 99.0}, {"JR01", 1, "G1", 10.0, 40.0, 400.0}, {"JR02", 1, "G1", 10.0, 50.0, 500.0}});
    TfrmOwnQueryReport *analysis = open("N255", "frmQryCKJHCheckAlas");
    ASSERT_NE(analysis, nullptr);
    query(analysis);
    ASSERT_EQ(column(analysis->dtsReport, "SupplierName"), (QStringList{QStringLiteral("东方布业"), QStringLiteral("南方制衣")}));
    // The row itself is shown; only the price in it is held back.
    EXPECT_TRUE(isWithheld(analysis->dtsReport.value(0, QStringLiteral("MaxPrice"))));
    // The same window is queried again after the grant, so the right has to take effect on the
    // next query and not only when the window is opened.
    grantPriceViews();
    query(analysis);
    EXPECT_EQ(analysis->dtsReport.value(0, QStringLiteral("MaxPrice")).toDouble(), 40);
    // One receipt of 10 for 500 averages to 50.
    EXPECT_EQ(analysis->dtsReport.value(1, QStringLiteral("AvgPrice")).toDouble(), 50);
    // The price columns are listed in BuyPriceFields; the average must be among them to fall under
    // the same right.
    EXPECT_TRUE(analysis->BuyPriceFields.contains(QStringLiteral("AvgPrice")));
}

// An average price is worked out over a quantity above nothing only: 0.1 and 0.2 taken in and the
// 0.3 reversed in red add up in binary to a hair (5.55e-17), over which the amounts' -0.6 would
// average -1.08e16. One ten-thousandth, the least quantity, still averages its price.
TEST_P(Ledgers, ThePriceAnalysesAverageNoPriceOverAQuantityOfNothing)
{
    grantPriceViews();  // the figures are read whole
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) VALUES ('G1', 'SP001', '衬衫', 0)");
    exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES (?,?,?,0)", {{"C1", "KH01", "城南店"}, {"C2", "KH02", "城北店"}});
    exec("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, InOutTypeNo, CheckFlag) VALUES (?,?,?,1,1)",
         {{"XC01", QDateTime(monthStart, QTime(11, 0)), "C1"}, {"XC02", QDateTime(monthStart, QTime(11, 0)), "C2"}});
    // The purchase and the sales analysis are held to the same figures. In each, the first partner
    // gets the lines that cancel out and the second the one with the least quantity.
    const struct {
        const char *module, *command, *form, *lines, *partner;
        const char *nothing[2], *least[2];  // order and partner of each
    } reports[] = {{"846008", "N255", "frmQryCKJHCheckAlas", "CKJHCheckDetail", "SupplierName", {"JR01", "东方布业"}, {"JR02", "南方制衣"}},
                   {"846009", "N256", "frmQryCKXSCheckAlas", "CKXSCheckDetail", "ClientName", {"XC01", "城南店"}, {"XC02", "城北店"}}};
    for (const auto &r : reports) {
        grant(r.module, "01");
        // Only the table name differs between the two reports, so the statement is put together
        // here. It is kept in a variable because exec reads it through a plain pointer.
        const QByteArray insert =
            QStringLiteral("INSERT INTO %1 (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount) VALUES (?,?,'G1',?,?,?)").arg(QLatin1String(r.lines)).toUtf8();
        // The first partner gets 0.1 and 0.2 at 10 and a reversal of 0.3 at 12; the second gets
        // 0.0001 at 12, which makes an amount of 0.0012.
        exec(insert.constData(), {{r.nothing[0], 1, 0.1, 10.0, 1.0}, {r.nothing[0], 2, 0.2, 10.0, 2.0}, {r.nothing[0], 3, -0.3, 12.0, -3.6},
                                  {r.least[0], 1, 0.0001, 12.0, 0.0012}});
        TfrmOwnQueryReport *analysis = open(r.command, r.form);
        ASSERT_NE(analysis, nullptr) << r.form;
        messages.clear();
        query(analysis);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        // The partner whose quantity comes to nothing keeps its row; only its average is 0.
        ASSERT_EQ(analysis->dtsReport.rowCount(), 2) << r.form;
        ASSERT_TRUE(analysis->dtsReport.locate(QLatin1String(r.partner), QString::fromUtf8(r.nothing[1]))) << r.form;
        EXPECT_EQ(analysis->dtsReport.toDouble(QStringLiteral("AvgPrice")), 0) << r.form;
        // The highest price is taken over the single lines, so it is still 12 from the reversal,
        // where the average has nothing to divide by.
        EXPECT_EQ(analysis->dtsReport.toDouble(QStringLiteral("MaxPrice")), 12) << r.form;
        ASSERT_TRUE(analysis->dtsReport.locate(QLatin1String(r.partner), QString::fromUtf8(r.least[1]))) << r.form;
        // 0.0012 / 0.0001 = 12, so a limit set too high to catch the rounding remainder would fail
        // here.
        EXPECT_DOUBLE_EQ(analysis->dtsReport.toDouble(QStringLiteral("AvgPrice")), 12) << r.form;
        analysis->close();
        pumpEvents();
    }
}

// Checks the report's two optional conditions, the period and the thresholds, alone and together.
// Empty boxes mean no condition.
TEST_P(Ledgers, SlowSellingGoodsRunWithOrWithoutDatesAndThresholds)
{
    grant("846010", "01");
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) VALUES (?,?,?,0)", {{"G1", "SP001", "衬衫"}, {"G2", "SP002", "袜子"}});
    // The stock on hand is written directly: 10 of G1 and 5 of G2. The stock threshold is compared
    // with these figures.
    exec("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity, Amount) VALUES (?, 'K1', ?, ?)", {{"G1", 10.0, 100.0}, {"G2", 5.0, 25.0}});
    exec("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, CheckFlag) VALUES (?,?,'C1','K1',1,1)",
         {{"XC01", QDateTime(monthStart, QTime(9, 0))}, {"XC00", QDateTime(monthStart.addDays(-40), QTime(9, 0))}});
    // G1 sold 2 within the month and G2 sold 3 forty days before it, so choosing the month turns
    // G2's sales from 3 to 0.
    exec("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES (?,1,?,?,?)",
         {{"XC01", "G1", 2.0, 20.0}, {"XC00", "G2", 3.0, 15.0}});
    TfrmOwnQueryReport *report = open("NReportStopXS", "frmQryXSZSTotal");
    ASSERT_NE(report, nullptr);
    // It opens on the current month, as the document reports do, not on empty dates.
    EXPECT_EQ(report->dtBeginDate->date(), monthStart);
    EXPECT_FALSE(report->dtEndDate->isNull());
    auto *out = report->findChild<QLineEdit *>(QStringLiteral("suiEditOutQuantity"));
    auto *stock = report->findChild<QLineEdit *>(QStringLiteral("suiEditQuantity"));
    // outBelow keeps goods that sold less than the number and stockAbove those with more stock
    // than it. Within the month, a limit of 1 leaves SP002, which sold 0, and a stock limit of 6
    // leaves SP001 with its 10.
    const struct {
        bool dated;
        const char *outBelow, *stockAbove;
        QStringList goods;
        QList<double> sold;
    } cases[] = {{false, "", "", {"SP001", "SP002"}, {2, 3}},
                 {true, "", "", {"SP001", "SP002"}, {2, 0}},
                 {true, "1", "", {"SP002"}, {0}},
                 {true, "", "6", {"SP001"}, {2}}};
    for (const auto &c : cases) {
        // The dates are emptied for each case, so that an undated one does not run on the dates of
        // the case before.
        report->dtBeginDate->clear();
        report->dtEndDate->clear();
        if (c.dated) {
            report->dtBeginDate->setDate(monthStart);
            report->dtEndDate->setDate(monthEnd);
        }
        out->setText(QString::fromLatin1(c.outBelow));
        stock->setText(QString::fromLatin1(c.stockAbove));
        messages.clear();
        report->suiBtQuery->click();
        pumpEvents();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(column(report->dtsReport, "GoodsCode"), c.goods) << c.dated << c.outBelow << c.stockAbove;
        EXPECT_EQ(balances(report->dtsReport, "OutQuantity"), c.sold) << c.dated << c.outBelow << c.stockAbove;
        // The report may treat empty dates as no limit, but it must not fill them in for the
        // operator.
        EXPECT_EQ(report->dtBeginDate->isNull(), !c.dated) << "the dates stay as chosen";
    }
    // A threshold that is no number stops the query.
    stock->setText(QStringLiteral("六"));
    report->suiBtQuery->click();
    pumpEvents();
    // The messages were cleared in the last pass of the loop and stayed empty, so this list holds
    // the refused threshold alone.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("“六”不是有效的数字！")});
    // The rows of the last good query, SP001 with a stock above 6, are still in the grid.
    EXPECT_EQ(column(report->dtsReport, "GoodsCode"), QStringList{QStringLiteral("SP001")});
}

// Every approved stock document line of the goods, and the window its Type opens.
TEST_P(Ledgers, TheStockLedgerListsEachKindOfDocumentAndOpensItsWindow)
{
    // The ledger's own right is granted together with those of the document windows, as each line
    // is opened below.
    db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', ModuleId, '01' FROM XTModule WHERE ModuleNo IN "
                             "('frmQryCKDetail', 'frmCKJHOrder', 'frmCKXSOrder', 'frmCKMove', 'frmCKCheck', 'frmCKAllCheck', 'frmCKLose', 'frmCKOtherInOut')"));
    exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)", {{"K1", "CK01", "总仓"}, {"K2", "CK02", "门店仓"}});
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) VALUES (?,?,?,0)", {{"G1", "SP001", "衬衫"}, {"G2", "SP002", "袜子"}});
    const QDateTime day(monthStart, QTime(9, 0));
    // The prepared receipts carry no store; the stock documents of this test all name one.
    db().exec(QStringLiteral("UPDATE CKJHCheck SET StoreNo='K1'"));
    // JR02 moves other goods and has to be kept out by the goods code. JR00 and JR03 have no lines
    // and so do not appear.
    exec("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES (?,?,?,?,?)",
         {{"JR01", 1, "G1", 10.0, 500.0}, {"JR02", 1, "G2", 8.0, 80.0}});
    // InOutTypeNo 2 is a return from the client, so its quantity of 1 is expected as stock coming
    // in.
    exec("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, CheckFlag) VALUES ('XC01', ?, 'C1', 'K1', 2, 1)", {{day}});
    exec("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES ('XC01', 1, 'G1', 1, 50)");
    // One transfer makes two ledger lines, out of K1 and into K2, both under the number DB01.
    exec("INSERT INTO CKMove (OrderNo, OrderDate, OutStoreNo, InStoreNo, CheckFlag) VALUES ('DB01', ?, 'K1', 'K2', 1)", {{day}});
    exec("INSERT INTO CKMoveDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES ('DB01', 1, 'G1', 3, 150)");
    exec("INSERT INTO CKCheck (OrderNo, OrderDate, StoreNo, CheckFlag) VALUES ('PD01', ?, 'K1', 1)", {{day}});
    exec("INSERT INTO CKCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES ('PD01', 1, 'G1', 2, 100)");
    exec("INSERT INTO CKWholeCheck (OrderNo, OrderDate, StoreNo, CheckFlag) VALUES ('QP01', ?, 'K2', 1)", {{day}});
    // A counted difference below zero is a loss: -1 is expected as 1 going out, not as a negative
    // receipt.
    exec("INSERT INTO CKWholeCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES ('QP01', 1, 'G1', -1, -50)");
    // BS01 is not approved and must stay out of the ledger.
    exec("INSERT INTO CKLose (OrderNo, OrderDate, StoreNo, CheckFlag) VALUES ('BS01', ?, 'K1', 0)", {{day}});
    exec("INSERT INTO CKLoseDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES ('BS01', 1, 'G1', 4, 200)");
    // InOutFlag 0 is another receipt, 1 another issue; any other flag posts nothing.
    exec("INSERT INTO CKOtherInOut (OrderNo, OrderDate, StoreNo, InOutFlag, CheckFlag) VALUES (?, ?, 'K1', ?, 1)",
         {{"QT01", day, 0}, {"QT02", day, 1}, {"QT03", day, 2}});
    exec("INSERT INTO CKOtherInOutDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES (?, 1, 'G1', ?, ?)",
         {{"QT01", 5.0, 250.0}, {"QT02", 2.0, 100.0}, {"QT03", 7.0, 350.0}});

    TfrmOwnQueryReport *ledger = open("N202", "frmQryCKDetail");
    ASSERT_NE(ledger, nullptr);
    // The blanks around the code are put in on purpose; the box has to find the goods without
    // them.
    ledger->findChild<QLineEdit *>(QStringLiteral("suiEdtGoodsCode"))->setText(QStringLiteral(" SP001 "));
    query(ledger);
    const struct {
        const char *number, *type;
        double in, out;
        const char *window;
    } lines[] = {{"DB01", "调拨入库", 3, 0, "frmCKMove"},   {"DB01", "调拨出库", 0, 3, "frmCKMove"},      {"JR01", "进货收货", 10, 0, "frmCKJHOrder"},
                 {"PD01", "盘盈入库", 2, 0, "frmCKCheck"},  {"QP01", "盘亏出库", 0, 1, "frmCKAllCheck"}, {"XC01", "销售退货", 1, 0, "frmCKXSOrder"},
                 {"QT01", "其他入库", 5, 0, "frmCKOtherInOut"}, {"QT02", "其他出库", 0, 2, "frmCKOtherInOut"}};
    // The exact count shows that nothing else slipped in, such as JR02 of other goods, the
    // unapproved BS01 or QT03 with its flag of 2.
    ASSERT_EQ(ledger->dtsReport.rowCount(), int(std::size(lines))) << column(ledger->dtsReport, "OrderNO").join(QLatin1Char(',')).toStdString();
    for (const auto &l : lines) {
        SCOPED_TRACE(std::string(l.number) + " " + l.type);
        // Number and type are searched together, because DB01 stands on two lines that differ only
        // in type and direction.
        ASSERT_TRUE(ledger->dtsReport.locate(QStringList{QStringLiteral("OrderNO"), QStringLiteral("Type")},
                                             {QString::fromLatin1(l.number), QString::fromUtf8(l.type)}));
        EXPECT_EQ(ledger->dtsReport.toDouble(QStringLiteral("InQuantity")), l.in);
        EXPECT_EQ(ledger->dtsReport.toDouble(QStringLiteral("OutQuantity")), l.out);
        // The drill-down works from the current line, which locate has just set.
        ledger->OpenDrillDown(0);
        pumpEvents();
        EXPECT_NE(host->findMdiForm(QString::fromLatin1(l.window)), nullptr);
    }
}

// The stock total adds every approved movement of a goods up to the stock before, within and after
// the period (begin + in - out = end), narrowed by store, and a row opens the goods' ledger.
TEST_P(Ledgers, TheStockTotalAddsBeginAndMovementsUpToTheEnd)
{
    grantPriceViews();  // the figures are read whole
    for (const char *module : {"846011", "846005"})
        grant(module, "01");
    exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)", {{"K1", "CK01", "总仓"}, {"K2", "CK02", "门店仓"}});
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) VALUES (?,?,?,0)",
         {{"G1", "SP001", "衬衫"}, {"G2", "SP002", "袜子"}, {"G3", "SP003", "帽子"}});
    // One moment before the month, one in it and one after it, so that each document falls clearly
    // into the begin, the movements or neither.
    const QDateTime before(monthStart.addDays(-3), QTime(9, 0)), day(monthStart, QTime(10, 0)), after(monthEnd.addDays(1), QTime(9, 0));
    // Before the period: G1 10 bought (500) into K1, G2 4 bought (40). In it: G1 5 bought (250) and 1
    // returned (50), 3 sold (150) and 1 back (50), 2 moved K1 -> K2 (100), 1 lost (50); G3 2 in by
    // another receipt (30) and 1 out by another issue (15). After it: 7 more of G1, which no figure of the period counts.
    exec("INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, CheckFlag) VALUES (?,?,'S1','K1',?,?)",
         {{"SJ00", before, 1, 1}, {"SJ01", day, 1, 1}, {"SJ02", day, 2, 1}, {"SJ03", day, 1, 0}, {"SJ04", after, 1, 1}});
    // SJ03 is unapproved and SJ04 lies after the month; their quantities of 99 and 7 would be easy
    // to spot in a wrong total.
    exec("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES (?,?,?,?,?)",
         {{"SJ00", 1, "G1", 10.0, 500.0}, {"SJ00", 2, "G2", 4.0, 40.0}, {"SJ01", 1, "G1", 5.0, 250.0}, {"SJ02", 1, "G1", 1.0, 50.0},
          {"SJ03", 1, "G1", 99.0, 99.0}, {"SJ04", 1, "G1", 7.0, 350.0}});
    // SX01 sells 3 and SX02 takes 1 back, so the sale figure is their difference of 2.
    exec("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, CheckFlag) VALUES (?,?,'C1','K1',?,1)",
         {{"SX01", day, 1}, {"SX02", day, 2}});
    exec("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES (?,1,'G1',?,?)", {{"SX01", 3.0, 150.0}, {"SX02", 1.0, 50.0}});
    // Over both stores the transfer counts once as other stock in and once as other stock out and
    // leaves the end unchanged. Narrowed to one store, only one of its sides remains.
    exec("INSERT INTO CKMove (OrderNo, OrderDate, OutStoreNo, InStoreNo, CheckFlag) VALUES ('SD01', ?, 'K1', 'K2', 1)", {{day}});
    exec("INSERT INTO CKMoveDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES ('SD01', 1, 'G1', 2, 100)");
    exec("INSERT INTO CKLose (OrderNo, OrderDate, StoreNo, CheckFlag) VALUES ('SL01', ?, 'K1', 1)", {{day}});
    exec("INSERT INTO CKLoseDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES ('SL01', 1, 'G1', 1, 50)");
    // Another receipt carries InOutFlag 0 and another issue 1, as the stock posting reads them.
    exec("INSERT INTO CKOtherInOut (OrderNo, OrderDate, StoreNo, InOutFlag, CheckFlag) VALUES (?, ?, 'K2', ?, 1)", {{"SO01", day, 0}, {"SO02", day, 1}});
    exec("INSERT INTO CKOtherInOutDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES (?, 1, 'G3', ?, ?)", {{"SO01", 2.0, 30.0}, {"SO02", 1.0, 15.0}});

    TfrmOwnQueryReport *total = open("N199", "frmQryCKTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->windowTitle(), QStringLiteral("仓库出入库汇总表"));
    EXPECT_TRUE(total->dtsReport.isEmpty()) << "nothing is read before the dates are chosen";
    auto *onlyMoved = total->findChild<QCheckBox *>(QStringLiteral("suiCheckBox1"));
    ASSERT_NE(onlyMoved, nullptr);
    EXPECT_EQ(onlyMoved->text(), QStringLiteral("只显示本期发生过业务的商品"));
    // An empty store box adds up all stores.
    auto *store = total->findChild<QLineEdit *>(QStringLiteral("suiEdtStoreName"));
    // A condition handed over by another window has no part in the own query.
    total->HandFilter(QStringLiteral(" 1=0 "), QStringLiteral("【 别处 】"));

    // Six quantities come first and then the six matching amounts in the same order. The check of
    // the sums below relies on this and steps from one half to the other by 6.
    const char *figures[] = {"BeginQuantity", "TBuyQuantity", "TNotBuyQuantity", "TSaleQuantity", "TNotSaleQuantity", "EndQuantity",
                             "BeginAmount", "TBuyAmount", "TNotBuyAmount", "TSaleAmount", "TNotSaleAmount", "EndAmount"};
    // For SP001 over both stores: 10 at the start; 5 bought less 1 returned is 4; 2 moved in; 3
    // sold less 1 back is 2; 2 moved out and 1 lost is 3; and 10 + 4 + 2 - 2 - 3 = 11. In 总仓 alone
    // the 2 moved in fall away and the end is 9, in 门店仓 only those 2 are left.
    const struct {
        const char *store;
        bool onlyMoved;
        const char *goods;
        QList<double> values;  // in the order of figures
    } cases[] = {
        {"", false, "SP001", {10, 4, 2, 2, 3, 11, 500, 200, 100, 100, 150, 550}},
        {"", false, "SP002", {4, 0, 0, 0, 0, 4, 40, 0, 0, 0, 0, 40}},
        {"", false, "SP003", {0, 0, 2, 0, 1, 1, 0, 0, 30, 0, 15, 15}},
        {"总仓", false, "SP001", {10, 4, 0, 2, 3, 9, 500, 200, 0, 100, 150, 450}},
        {"门店仓", false, "SP001", {0, 0, 2, 0, 0, 2, 0, 0, 100, 0, 0, 100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.store) + " " + c.goods);
        store->setText(QString::fromUtf8(c.store));
        onlyMoved->setChecked(c.onlyMoved);
        query(total);
        ASSERT_TRUE(total->dtsReport.locate(QStringLiteral("GoodsCode"), QString::fromLatin1(c.goods)));
        QList<double> got;
        for (const char *f : figures)
            got << total->dtsReport.toDouble(QString::fromLatin1(f));
        EXPECT_EQ(got, c.values);
        // The text handed over with the foreign condition must not appear in the explanation
        // either. That condition, 1=0, would have left the grid empty.
        EXPECT_FALSE(total->lblExplain->text().contains(QStringLiteral("别处")));
        // The first pass checks the quantities, the second the amounts; o is where each half
        // starts.
        for (int amounts = 0; amounts < 2; ++amounts) {
            const int o = amounts * 6;
            EXPECT_DOUBLE_EQ(got[o] + got[o + 1] + got[o + 2] - got[o + 3] - got[o + 4], got[o + 5]) << "begin + in - out = end";
        }
    }
    // Ticked, only the goods that moved in the period stay.
    store->clear();
    query(total);
    EXPECT_EQ(column(total->dtsReport, "GoodsCode"), (QStringList{QStringLiteral("SP001"), QStringLiteral("SP002"), QStringLiteral("SP003")}));
    // SP002 has a stock of 4 from before the month and no movement in it, so it is the one to go.
    onlyMoved->setChecked(true);
    query(total);
    EXPECT_EQ(column(total->dtsReport, "GoodsCode"), (QStringList{QStringLiteral("SP001"), QStringLiteral("SP003")}));
    // 11 of SP001 and 1 of SP003 are left; the 4 of the hidden SP002 are not in the footer.
    EXPECT_DOUBLE_EQ(total->dbgReport->footerValue(QStringLiteral("EndQuantity")).toDouble(), 12);

    // A row opens the ledger of that goods in that store for the period, already queried.
    store->setText(QStringLiteral("总仓"));
    query(total);
    ASSERT_TRUE(total->dtsReport.locate(QStringLiteral("GoodsCode"), QStringLiteral("SP001")));
    // The row of SP001 in 总仓 is current, and goods, store and period all have to reach the ledger.
    total->OpenDrillDown(total->ViewFormType());
    pumpEvents();
    auto *ledger = dynamic_cast<TfrmOwnQueryReport *>(host->findMdiForm(QStringLiteral("frmQryCKDetail")));
    ASSERT_NE(ledger, nullptr);
    EXPECT_EQ(ledger->dtBeginDate->date(), monthStart);
    EXPECT_EQ(ledger->dtEndDate->date(), monthEnd);
    EXPECT_EQ(ledger->findChild<QLineEdit *>(QStringLiteral("suiEdtStoreName"))->text(), QStringLiteral("总仓"));
    EXPECT_EQ(ledger->findChild<QLineEdit *>(QStringLiteral("suiEdtGoodsCode"))->text(), QStringLiteral("SP001"));
    QSet<QString> numbers;
    for (const QString &n : column(ledger->dtsReport, "OrderNO"))
        numbers.insert(n);
    // SJ00 belongs to the stock at the start, SJ03 is unapproved and SJ04 comes after the period,
    // so none of them is a line.
    EXPECT_EQ(numbers, (QSet<QString>{QStringLiteral("SJ01"), QStringLiteral("SJ02"), QStringLiteral("SX01"), QStringLiteral("SX02"),
                                      QStringLiteral("SD01"), QStringLiteral("SL01")}));
    double in = 0, out = 0;
    for (int r = 0; r < ledger->dtsReport.rowCount(); ++r) {
        in += ledger->dtsReport.value(r, QStringLiteral("InQuantity")).toDouble();
        out += ledger->dtsReport.value(r, QStringLiteral("OutQuantity")).toDouble();
    }
    // In 总仓 the month adds 5 - 1 bought and returned, -3 + 1 sold and taken back, -2 moved out and
    // -1 lost, together -1, which takes the stock from 10 to 9.
    EXPECT_EQ(in - out, 9 - 10) << "the ledger's lines move the total's begin to its end";
}

// Every kind of stock document, approved through the engine, and the web shop's downloaded
// deliveries, one of them reversed in red: per goods and store the stock total's begin + in - out
// = end equals the stock on hand and the ledger's lines move it there; the monthly sales count the
// shop's deliveries as sales. The partners' ledgers close on the balances of their cards, an
// opening typed on the card included.
TEST_P(Ledgers, TheReportsAddUpToTheStockAndTheCardsOverEveryKindOfDocument)
{
    // The rights for the stock total, its ledger, the monthly sales and the client total; the
    // payable total has its right from SetUp.
    for (const char *module : {"846011", "846005", "846012", "846003"})
        grant(module, "01");
    // Only what the engine posts: the fixture's hand-made documents go.
    db().execBatch(QStringLiteral("DELETE FROM CKJHCheck; DELETE FROM JHPay"));
    exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)", {{"K7", "CK07", "北仓"}, {"K8", "CK08", "南仓"}});
    // G9 is made up of one G7, as the next insert says, and is used by the assembly and the
    // disassembly.
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, CSOptions, CombineFlag, StopFlag) VALUES (?,?,?,?,0,?,0)",
         {{"G7", "SP071", "外套", 10.0, 0}, {"G8", "SP081", "围巾", 5.0, 0}, {"G9", "SP091", "套装", 0.0, 1}});
    exec("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES ('G9', 'G7', 1)");
    // The two types the other receipt and the other issue refer to below, one for each direction.
    exec("INSERT INTO JBSTInOutType (STInOutTypeNo, Name, InOutFlag) VALUES (?,?,?)", {{71, "赠品入库", 0}, {72, "样品出库", 1}});
    // Openings typed on the cards: the card's balance starts from them.
    exec("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, PreAmount, NeedPay, StopFlag) VALUES (?,?,?,?,?,0)",
         {{"S7", "GYS07", "北方布业", 200.0, 200.0}, {"S8", "GYS08", "只有期初", 50.0, 50.0}});
    // The client's B2CUserId of 77 is what ties the shop's orders below to C7. C8, like the
    // supplier S8, has an opening and no documents at all.
    exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, PreAmount, NeedRecive, B2CUserId, StopFlag) VALUES (?,?,?,?,?,?,0)",
         {{"C7", "KH07", "城北店", 3000.0, 3000.0, 77}, {"C8", "KH08", "只欠期初", 414.0, 414.0, 0}});

    documents::Session session = documents::counterSession(db(), QStringLiteral("张三"));
    // Set as in the prepayment test, so that the order of the postings is not bound by the stock
    // on hand.
    session.minusStorage = true;
    struct Line {
        const char *goods;
        double quantity, price;
    };
    // Creates, fills, saves and approves a document of the given kind. Fields that the kind does
    // not have are skipped in header and lines, so one helper serves them all and callers need not
    // know which names a kind uses.
    const auto post = [&](const documents::DocumentKind &kind, const QList<QPair<const char *, QVariant>> &header, const QList<Line> &lines) {
        documents::Document d(session, kind);
        d.newDocument();
        Dataset &h = d.header();
        for (const auto &[field, value] : header)
            if (h.hasField(QLatin1String(field)))
                h.setValue(QLatin1String(field), value);
        h.post();
        // The serial number links each goods line to its row in the colour and size table, so both
        // must carry the same one.
        int serial = 0;
        for (const Line &l : lines) {
            Dataset &ds = d.lines();
            ds.append();
            ds.setValue(QStringLiteral("SerialNo"), ++serial);
            ds.setValue(QStringLiteral("GoodsNo"), QString::fromLatin1(l.goods));
            ds.setValue(QStringLiteral("Quantity"), l.quantity);
            // The same price goes into each price field the kind has, and quantity times price
            // into each amount field, so that no amount disagrees with its price.
            for (const char *f : {"Price", "OrigPrice", "CKPrice"})
                if (ds.hasField(QLatin1String(f)))
                    ds.setValue(QLatin1String(f), l.price);
            for (const char *f : {"Amount", "BuyAmount", "SaleAmount", "CKAmount"})
                if (ds.hasField(QLatin1String(f)))
                    ds.setValue(QLatin1String(f), l.quantity * l.price);
            // A stocktaking compares a booked with a counted quantity. With 0 booked, the whole
            // quantity is the difference.
            if (ds.hasField(QStringLiteral("RealQuantity"))) {
                ds.setValue(QStringLiteral("AccountQuantity"), 0.0);
                ds.setValue(QStringLiteral("RealQuantity"), l.quantity);
            }
            ds.post();
            // Goods kept without colours and sizes move their generic cell.
            Dataset &cs = d.colorSize();
            cs.append();
            cs.setValue(QStringLiteral("SerialNo"), serial);
            cs.setValue(QStringLiteral("ColorNo"), QStringLiteral("001"));
            cs.setValue(QStringLiteral("SizeNo"), QStringLiteral("001"));
            cs.setValue(QStringLiteral("Quantity"), l.quantity);
            // The same comparison is kept per colour and size and needs the same two figures.
            if (cs.hasField(QStringLiteral("RealQuantity"))) {
                cs.setValue(QStringLiteral("AccountQuantity"), 0.0);
                cs.setValue(QStringLiteral("RealQuantity"), l.quantity);
            }
            cs.post();
        }
        // It is the approval that posts the stock and the card balances, on which the rest of this
        // test rests.
        d.save();
        d.approve();
        return d.number();
    };
    using namespace documents;
    // The opening stock comes first and gives K7 20 of G7 and 10 of G8, from which the later
    // documents draw.
    post(openingStockKind(), {{"StoreNo", "K7"}}, {{"G7", 20, 10}, {"G8", 10, 5}});
    post(warehousePurchaseKind(), {{"SupplierNo", "S7"}, {"StoreNo", "K7"}, {"InOutTypeNo", 1}, {"CollateType", 0}}, {{"G7", 10, 12}});
    post(warehousePurchaseKind(), {{"SupplierNo", "S7"}, {"StoreNo", "K7"}, {"InOutTypeNo", 2}, {"CollateType", 0}}, {{"G8", 1, 5}});
    post(salesDeliveryKind(), {{"ClientNo", "C7"}, {"StoreNo", "K7"}, {"InOutTypeNo", 1}, {"CollateType", 0}}, {{"G7", 3, 30}});
    post(salesDeliveryKind(), {{"ClientNo", "C7"}, {"StoreNo", "K7"}, {"InOutTypeNo", 2}, {"CollateType", 0}}, {{"G7", 1, 30}});
    // The transfer is what first brings G7 into K8, where the other issue takes 1 of it away
    // again.
    post(transferKind(), {{"OutStoreNo", "K7"}, {"InStoreNo", "K8"}}, {{"G7", 4, 10}});
    post(otherInOutKind(), {{"StoreNo", "K8"}, {"InOutFlag", 0}, {"InOutTypeNo", 71}}, {{"G8", 2, 5}});
    post(otherInOutKind(), {{"StoreNo", "K8"}, {"InOutFlag", 1}, {"InOutTypeNo", 72}}, {{"G7", 1, 10}});
    post(lossKind(), {{"StoreNo", "K7"}}, {{"G8", 1, 5}});
    post(stockCheckKind(), {{"StoreNo", "K7"}}, {{"G8", 1, 5}});
    // The assembly turns one G7 into one G9 and the disassembly turns it back, so both goods end
    // as if neither had happened while each has moved in and out.
    post(assemblyKind(), {{"StoreNo", "K7"}, {"GoodsNo", "G9"}, {"ColorNo", "001"}, {"SizeNo", "001"}, {"Quantity", 1.0}, {"CKPrice", 10.0}},
         {{"G7", 1, 10}});
    post(disassemblyKind(), {{"StoreNo", "K7"}, {"GoodsNo", "G9"}, {"ColorNo", "001"}, {"SizeNo", "001"}, {"Quantity", 1.0}, {"CKPrice", 10.0}},
         {{"G7", 1, 10}});
    // The shop delivers 1 of SP081 and 2 of SP071 from 南仓; the second delivery is reversed.
    db::ensureWebShopWorkTables(db());
    exec("DELETE FROM B2CSysSet");
    // The shop delivers from the store named in its settings, here K8.
    exec("INSERT INTO B2CSysSet (StoreNo) VALUES ('K8')");
    const QDateTime now = core::GetServerTime();
    // goods_sn holds the goods code and ClientNo the shop's user number, not the client's key. The
    // order_id values 701 and 702 identify the deliveries once they are downloaded.
    exec("INSERT INTO B2CTempOrder (ORderNo, SerialNo, ClientNo, add_time, goods_sn, goods_id, order_id, send_number, order_sn) "
         "VALUES (?,1,77,?,?,?,?,?,?)",
         {{"FH701", now, "SP081", 81, 701, 1.0, "WS701"}, {"FH702", now, "SP071", 71, 702, 2.0, "WS702"}});
    // The procedure turns the shop's waiting orders into delivery documents.
    db().exec(QStringLiteral("Exec P_B2CDownCKXS"));
    {
        Document d(session, webShopDeliveryKind());
        // The document has been given a number of its own, so it is found by the shop's delivery
        // id 702.
        d.load(db().scalar(QStringLiteral("SELECT OrderNo FROM B2CCKXSCheck WHERE B2CDeliveryid=702")).toString());
        d.approve();
        d.redReverse();
    }
    // The other receipt brought 2 of G8 into K8 and the shop's delivery 701 took 1. The test does
    // not approve that delivery itself, so this makes sure it has been posted before the reports
    // are compared.
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G8' AND StoreNo='K8'")).toDouble(), 1)
        << "the shop's delivery left its store";

    TfrmOwnQueryReport *total = open("N199", "frmQryCKTotal");
    ASSERT_NE(total, nullptr);
    auto *store = total->findChild<QLineEdit *>(QStringLiteral("suiEdtStoreName"));
    const char *figures[] = {"BeginQuantity", "TBuyQuantity", "TNotBuyQuantity", "TSaleQuantity", "TNotSaleQuantity", "EndQuantity"};
    // The stock on hand is the measure for the reports, store by store and goods by goods.
    const Dataset stock = db().query(QStringLiteral("SELECT s.StoreName, g.GoodsCode, c.Quantity FROM CKCurrStore c JOIN JBStore s ON s.StoreNo=c.StoreNo "
                                                    "JOIN JBGoods g ON g.GoodsNo=c.GoodsNo WHERE c.StoreNo IN ('K7','K8') ORDER BY 1, 2"));
    // K7 holds G7, G8 and G9, and K8 holds G7 and G8. G9 has its row although it was taken apart
    // again.
    ASSERT_EQ(stock.rowCount(), 5);
    for (int r = 0; r < stock.rowCount(); ++r) {
        const QString storeName = stock.value(r, 0).toString(), goods = stock.value(r, 1).toString();
        SCOPED_TRACE((storeName + QLatin1Char(' ') + goods).toStdString());
        store->setText(storeName);
        query(total);
        ASSERT_TRUE(total->dtsReport.locate(QStringLiteral("GoodsCode"), goods));
        QList<double> got;
        for (const char *f : figures)
            got << total->dtsReport.toDouble(QString::fromLatin1(f));
        EXPECT_DOUBLE_EQ(got[0] + got[1] + got[2] - got[3] - got[4], got[5]) << "begin + in - out = end";
        // The report reaches this figure by adding up documents, the stock table by the postings,
        // so a kind of document missing from the report shows here.
        EXPECT_DOUBLE_EQ(got[5], stock.value(r, 2).toDouble()) << "the total ends on the stock on hand";
        // The goods' ledger, opened from the row, moves from the begin to the end.
        total->OpenDrillDown(total->ViewFormType());
        pumpEvents();
        auto *ledger = dynamic_cast<TfrmOwnQueryReport *>(host->findMdiForm(QStringLiteral("frmQryCKDetail")));
        ASSERT_NE(ledger, nullptr);
        // Adds up the ledger's lines for this goods and store. With the begin of the total row
        // they must reach its end.
        double moved = 0;
        for (int i = 0; i < ledger->dtsReport.rowCount(); ++i)
            moved += ledger->dtsReport.value(i, QStringLiteral("InQuantity")).toDouble() - ledger->dtsReport.value(i, QStringLiteral("OutQuantity")).toDouble();
        EXPECT_DOUBLE_EQ(got[0] + moved, got[5]);
        // The ledger is closed so that the next row's drill-down is read from a new window and not
        // from this one.
        core::CloseForm(ledger);
        pumpEvents();
    }
    // Back to the store of the shop's deliveries, for the one that was reversed.
    store->setText(QStringLiteral("南仓"));
    query(total);
    ASSERT_TRUE(total->dtsReport.locate(QStringLiteral("GoodsCode"), QStringLiteral("SP071")));
    EXPECT_DOUBLE_EQ(total->dtsReport.toDouble(QStringLiteral("TSaleQuantity")), 0) << "2 delivered by the shop, 2 back by its red copy";

    // The month's sales: SP071 3 + 2 sold, 1 + 2 back; SP081 1 sold by the shop.
    TfrmOwnQueryReport *monthly = open("NReportMonthXS", "frmQryCKXSMonthTotal");
    // The monthly report has read the current month by itself on opening, so no query is run here.
    ASSERT_NE(monthly, nullptr);
    // SP071: 3 sold by the client's delivery and 2 by the shop, 1 returned and 2 reversed. Sales
    // and returns are shown apart, so the reversed delivery stays in both figures.
    for (const auto &[goods, sold, back] : {std::tuple{"SP071", 5.0, 3.0}, std::tuple{"SP081", 1.0, 0.0}}) {
        ASSERT_TRUE(monthly->dtsReport.locate(QStringLiteral("GoodsCode"), QString::fromLatin1(goods))) << goods;
        EXPECT_DOUBLE_EQ(monthly->dtsReport.toDouble(QStringLiteral("SaleQuantity")), sold) << goods;
        EXPECT_DOUBLE_EQ(monthly->dtsReport.toDouble(QStringLiteral("SaleReQuantity")), back) << goods;
        // The month is the current one, so its end stock is the stock on hand, added up over all
        // stores.
        EXPECT_DOUBLE_EQ(monthly->dtsReport.toDouble(QStringLiteral("EnQuantity")),
                         db().scalar(QStringLiteral("SELECT SUM(c.Quantity) FROM CKCurrStore c JOIN JBGoods g ON g.GoodsNo=c.GoodsNo WHERE g.GoodsCode=?"),
                                     Params{QString::fromLatin1(goods)})
                             .toDouble())
            << goods;
    }

    // Each partner's ledger closes on its card's balance; one with only an opening is listed.
    for (const auto &[command, form, code, card] :
         {std::tuple{"N206", "frmQryPayTotal", "SupplierCode", "SELECT SupplierCode, NeedPay FROM JBSupplier WHERE SupplierNo IN ('S7','S8')"},
          std::tuple{"N208", "frmQryRecTotal", "ClientCode", "SELECT ClientCode, NeedRecive FROM JBClient WHERE ClientNo IN ('C7','C8')"}}) {
        SCOPED_TRACE(form);
        TfrmOwnQueryReport *ledgerTotal = open(command, form);
        ASSERT_NE(ledgerTotal, nullptr);
        // S8 and C8 have no documents, so their end balances are the openings alone, 50 and 414.
        query(ledgerTotal);
        const Dataset cards = db().query(QString::fromLatin1(card));
        ASSERT_EQ(cards.rowCount(), 2);
        for (int r = 0; r < cards.rowCount(); ++r) {
            // A partner with nothing but an opening has to be found too, not just have its balance
            // right.
            ASSERT_TRUE(ledgerTotal->dtsReport.locate(QString::fromLatin1(code), cards.value(r, 0).toString())) << cards.value(r, 0).toString().toStdString();
            EXPECT_DOUBLE_EQ(ledgerTotal->dtsReport.toDouble(QStringLiteral("EnAmount")), cards.value(r, 1).toDouble());
        }
    }
    EXPECT_BOOKS_BALANCE(db());
}

// The monthly sales: the stock at the month's start, its sales and returns at cost, the net sale
// and the stock at its end; the month picker starts on the server's month and the report is
// read at once.
TEST_P(Ledgers, TheMonthlySalesReportAddsTheMonthToItsOpeningStock)
{
    grantPriceViews();  // the figures are read whole
    grant("846012", "01");
    // Two goods types, so that the type box has something to tell apart.
    exec("INSERT INTO JBGoodsType (GoodsTypeNo, GoodsTypeName, AutoCode) VALUES (?,?,?)", {{"T1", "上衣", "001"}, {"T2", "配饰", "002"}});
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, GoodsTypeNo, StopFlag) VALUES (?,?,?,?,0)",
         {{"G1", "SP001", "衬衫", "T1"}, {"G2", "SP002", "袜子", "T2"}});
    const QDate lastMonth = monthStart.addMonths(-1);
    // The documents are put right at the edges of the month: the last evening before it, its first
    // minute, its last minute and the first minute after it. A border that is off by one moves a
    // quantity into the wrong month.
    const QDateTime early(lastMonth, QTime(9, 0)), lateLast(monthStart.addDays(-1), QTime(23, 0)), first(monthStart, QTime(0, 0)),
        last(monthEnd, QTime(23, 59)), next(monthEnd.addDays(1), QTime(0, 0));
    exec("INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, CheckFlag) VALUES (?,?,'S1','K1',1,1)",
         {{"MJ00", early}, {"MJ01", first}});
    // G1 starts with 20 last month and gets 5 more on the first; G2 has 6 from last month.
    exec("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES (?,?,?,?,?)",
         {{"MJ00", 1, "G1", 20.0, 200.0}, {"MJ00", 2, "G2", 6.0, 12.0}, {"MJ01", 1, "G1", 5.0, 50.0}});
    // Last month 2 of G1 sold; this month 6 sold and 1 back; the next month's sale is not this month's.
    exec("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, CheckFlag) VALUES (?,?,'C1','K1',?,1)",
         {{"MX00", lateLast, 1}, {"MX01", first, 1}, {"MX02", last, 2}, {"MX03", next, 1}});
    // MX00 sells 2 last month, which leaves 20 - 2 = 18 as the opening of this one.
    exec("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES (?,1,'G1',?,?)",
         {{"MX00", 2.0, 20.0}, {"MX01", 6.0, 60.0}, {"MX02", 1.0, 10.0}, {"MX03", 4.0, 40.0}});
    // This month 2 of G2 leave by another issue (InOutFlag 1): the end stock falls, the sale stays.
    exec("INSERT INTO CKOtherInOut (OrderNo, OrderDate, StoreNo, InOutFlag, CheckFlag) VALUES ('MQ01', ?, 'K1', 1, 1)", {{first}});
    // Only goods that leave by another way than a sale show that the end stock is worked out from
    // all movements and not from the sales alone.
    exec("INSERT INTO CKOtherInOutDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKAmount) VALUES ('MQ01', 1, 'G2', 2, 4)");

    TfrmOwnQueryReport *report = open("NReportMonthXS", "frmQryCKXSMonthTotal");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(), QStringLiteral("销售月报表"));
    auto *month = report->findChild<QDateEdit *>(QStringLiteral("DBBeginDateTime"));
    ASSERT_NE(month, nullptr);
    // The picker holds the full server date, although it shows only year and month.
    EXPECT_EQ(month->date(), core::GetServerTime().date());
    EXPECT_EQ(month->displayFormat(), QStringLiteral("yyyy-MM"));
    // There are no date boxes, so the shared query helper cannot be used on this report.
    EXPECT_EQ(report->dtBeginDate, nullptr);

    // Five quantities and then the five matching amounts; the check of the net sale steps between
    // the halves by 5.
    const char *figures[] = {"BeQuantity", "SaleQuantity", "SaleReQuantity", "RealSaleQuantity", "EnQuantity",
                             "BeAmount", "SaleCKAmount", "SaleReCKAmount", "RealSaleCKAmount", "EnAmount"};
    // Reads the figures of one goods. An empty list means that the goods has no row, which is
    // different from a row of zeros.
    const auto row = [&](const char *goods) {
        QList<double> got;
        if (!report->dtsReport.locate(QStringLiteral("GoodsCode"), QString::fromLatin1(goods)))
            return got;
        for (const char *f : figures)
            got << report->dtsReport.toDouble(QString::fromLatin1(f));
        return got;
    };
    // SP001 this month: 18 at the start, 6 sold, 1 back, net 5; with the 5 bought the end is 18 +
    // 5 - 6 + 1 = 18. Last month it starts from 0 and ends on 20 - 2 = 18. A date in the middle of
    // the month picks the same month as its first day. The type name matches by a part of it, but
    // a blank typed before it counts and finds nothing.
    const struct {
        QDate month;
        const char *typeName, *goods;
        QList<double> values;  // in the order of figures; empty: no row
    } cases[] = {
        {monthStart.addDays(9), "", "SP001", {18, 6, 1, 5, 18, 180, 60, 10, 50, 180}},
        {monthStart.addDays(9), "", "SP002", {6, 0, 0, 0, 4, 12, 0, 0, 0, 8}},
        {lastMonth, "", "SP001", {0, 2, 0, 2, 18, 0, 20, 0, 20, 180}},
        {monthStart, "上衣", "SP002", {}},
        {monthStart, " 配", "SP002", {}},
        {monthStart, "配", "SP002", {6, 0, 0, 0, 4, 12, 0, 0, 0, 8}},
    };
    // Opened on the server's month, the report already shows this month.
    EXPECT_EQ(row("SP001"), cases[0].values);
    auto *typeName = report->findChild<QLineEdit *>(QStringLiteral("suiEdtGoodsTypeName"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.month.toString(Qt::ISODate).toStdString() + " " + c.typeName + " " + c.goods);
        month->setDate(c.month);
        typeName->setText(QString::fromUtf8(c.typeName));
        report->suiBtQuery->click();
        pumpEvents();
        const QList<double> got = row(c.goods);
        EXPECT_EQ(got, c.values);
        // Cases that expect no row have no figures to check. For SP001 this month it is 6 - 1 = 5
        // and, in amounts, 60 - 10 = 50.
        if (got.size() == 10)
            for (int amounts = 0; amounts < 2; ++amounts)
                EXPECT_DOUBLE_EQ(got[amounts * 5 + 1] - got[amounts * 5 + 2], got[amounts * 5 + 3]) << "net sale = sold - returned";
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// Each Type text of a ledger line opens its document window (13 windows); a stocktaking opens
// the first method's window when its number holds "PD"; a line of another type or without a
// number opens nothing.
TEST_P(Ledgers, EveryLineTypeOfTheStockLedgerOpensItsDocumentWindow)
{
    // SetUp registers the report, trade and warehouse forms; the production windows that some
    // lines open are added here.
    production::registerForms(core::formRegistry());
    db().exec(QStringLiteral("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', ModuleId, '01' FROM XTModule WHERE ModuleNo IN "
                             "('frmQryCKDetail', 'frmCKJHOrder', 'frmCKXSOrder', 'frmCKMove', 'frmCKOtherInOut', 'frmCKCombine', "
                             "'frmCKDepart', 'frmCKCheck', 'frmCKAllCheck', 'frmInitStoreGoods', 'frmReturnMaterial', "
                             "'frmSCInStoreOrder', 'frmSCTakeMaterial', 'frmCKLose')"));
    // The ledger is not queried. The test puts its own lines into it, so no documents of all these
    // kinds have to be written first.
    TfrmOwnQueryReport *ledger = open("N202", "frmQryCKDetail");
    ASSERT_NE(ledger, nullptr);
    // XPD02 shows that PD may stand anywhere in the number; QP01 and QP02 lack it and go to the
    // other stocktaking window. The type with blanks around it must still be recognised. Of the
    // last two, one has a type that is no stock movement and the other no number.
    const struct {
        const char *type, *number, *window;  // window empty: nothing opens
    } cases[] = {
        {"进货收货", "JR01", "frmCKJHOrder"},         {"进货退货", "JR02", "frmCKJHOrder"},     {"销售出货", "XC01", "frmCKXSOrder"},
        {"销售退货", "XC02", "frmCKXSOrder"},         {"调拨入库", "DB01", "frmCKMove"},        {"调拨出库", "DB01", "frmCKMove"},
        {"其他入库", "QT01", "frmCKOtherInOut"},      {"其他出库", "QT02", "frmCKOtherInOut"},  {"组装入库", "ZZ01", "frmCKCombine"},
        {"组装出库", "ZZ01", "frmCKCombine"},         {"拆分入库", "CF01", "frmCKDepart"},      {"拆分出库", "CF01", "frmCKDepart"},
        {"盘亏出库", "PD01", "frmCKCheck"},           {"盘盈入库", "XPD02", "frmCKCheck"},      {"盘亏出库", "QP01", "frmCKAllCheck"},
        {"盘盈入库", "QP02", "frmCKAllCheck"},        {"期初录入", "QC01", "frmInitStoreGoods"}, {"生产加工退料", "TL01", "frmReturnMaterial"},
        {"生产加工验收入库", "RK01", "frmSCInStoreOrder"}, {"生产加工领料", "LL01", "frmSCTakeMaterial"}, {"报损出库", "BS01", "frmCKLose"},
        {" 报损出库 ", "BS02", "frmCKLose"},          {"期初应付", "JR09", ""},                 {"进货收货", "", ""},
    };
    QSet<QString> windows;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.number);
        // A line needs no more than its number and type, the two things that choose the window.
        Dataset line;
        line.addField(QStringLiteral("OrderNO"));
        line.addField(QStringLiteral("Type"));
        line.append();
        line.setValue(QStringLiteral("OrderNO"), QString::fromLatin1(c.number));
        line.setValue(QStringLiteral("Type"), QString::fromUtf8(c.type));
        line.post();
        // The line replaces the report's rows, and first makes it the current one, from which the
        // drill-down reads.
        ledger->dtsReport = line;
        ledger->dtsReport.first();
        // Counted before the drill-down, so that a line that opens nothing can be told by an
        // unchanged number of windows.
        const int before = int(area->subWindowList().size());
        ledger->OpenDrillDown(ledger->ViewFormType());
        pumpEvents();
        if (!*c.window) {
            EXPECT_EQ(int(area->subWindowList().size()), before);
            continue;
        }
        QWidget *w = host->findMdiForm(QString::fromLatin1(c.window));
        ASSERT_NE(w, nullptr);
        windows.insert(QString::fromLatin1(c.window));
        // Several types lead to the same window. Closing it makes the next line open it again,
        // where otherwise the window of the line before would be found.
        core::CloseForm(w);
        pumpEvents();
    }
    // The set counts each window once, so the 22 lines that open something must reach 13 different
    // ones.
    EXPECT_EQ(windows.size(), 13);
}

// The TEST_P bodies above run only through this; the RunningBalance test is a plain TEST and runs
// without it.
TAVRO_INSTANTIATE_ENGINES(Ledgers);

} // namespace
