#include "standardfixture.h"
#include "standard/standardreport.h"

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/messages.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>

using namespace tavro;
using namespace tavro::reporttest;
using core::TfrmRootReport;

namespace {

// The windows the finance reports' rows open, by the shipped rows themselves: the number's prefix
// first, compared exactly; numbers of the account set's own prefixes by the row's kind; money taken
// with a delivery opens the delivery, every other receipt row the customer receipt.
TEST(FinanceReportRows, DocumentWindowOfARow)
{
    struct Case {
        const char *report, *orderNo, *type, *window;
    } cases[] = {
        {"TfrmQrySupplierTotal", "PK0001", "", "TfrmCKJHOrder"},
        {"TfrmQrySupplierTotal", "CY0001", "", "TfrmJHExpense"},
        {"TfrmQrySupplierTotal", "CY0002", "采购收货入库单", "TfrmJHExpense"},
        {"TfrmQrySupplierTotal", "pk0001", "", ""},
        {"TfrmQrySupplierTotal", "ZZ0001", "", ""},
        {"TfrmQrySupplierTotal", "1001JR0001", "采购退货出库单", "TfrmCKJHOrder"},
        {"TfrmQrySupplierTotal", "1001JF0001", "采购费用单", "TfrmJHExpense"},
        {"TfrmQryClientTotal", "XJ0001", "", "TfrmCKXSOrder"},
        {"TfrmQryClientTotal", "XS0001", "", "TfrmXSExpense"},
        {"TfrmQryClientTotal", "xj0001", "", ""},
        {"TfrmQryClientTotal", "1001XC0001", "销售发货出库单", "TfrmCKXSOrder"},
        {"TfrmQryExpenseDetail", "XF0001", "", "TfrmXSExpense"},
        {"TfrmQryExpenseDetail", "FY0001", "", "TfrmCWExpense"},
        {"TfrmQryExpenseDetail", "CY0001", "", "TfrmJHExpense"},
        {"TfrmQryExpenseDetail", "QQ0001", "", ""},
        {"TfrmQryExpenseDetail", "1001QZ0001", "其他费用单", "TfrmCWExpense"},
        {"TfrmQryClientPayTotalALl", "XC0001", "销售出库直接收款", "TfrmCKXSOrder"},
        {"TfrmQryClientPayTotalALl", "SK0001", "销售收款单", "TfrmXSPay"},
        {"TfrmQryClientPayTotalALl", "SK0002", "", "TfrmXSPay"},
        {"TfrmQryClientPayTotalALl", "", "销售出库直接收款", ""},
        {"TfrmQryExpenseTotal", "FY0001", "", ""},
        {"TfrmQryInComeDetail", "QS0001", "", "TfrmCWIncome"},
        {"TfrmQryJHExpenseDetail", "JF0001", "", "TfrmJHExpense"},
    };
    for (const Case &c : cases) {
        const reports::StandardReportSettings *s = reports::FindStandardReport(QString::fromLatin1(c.report));
        ASSERT_NE(s, nullptr) << c.report;
        EXPECT_EQ(reports::DocumentClassFor(*s, QString::fromUtf8(c.orderNo), QString::fromUtf8(c.type)), QString::fromLatin1(c.window))
            << c.report << " " << c.orderNo << " " << c.type;
    }
}

// Arrears, receipts and expenses of a small set of documents whose figures are known, for an
// operator holding the finance reports' and the documents' view rights.
class FinanceReports : public StandardReportFixture {
protected:
    void SetUp() override
    {
        StandardReportFixture::SetUp();
        if (IsSkipped())
            return;
        for (const Dataset &rows : {db().query(QStringLiteral("SELECT ModuleId FROM XTModule WHERE GroupNo='8400'")),
                                    db().query(QStringLiteral("SELECT ModuleId FROM XTModule WHERE ModuleNo IN ('frmCKJHOrder', "
                                                              "'frmJHExpense', 'frmCKXSOrder', 'frmXSPay', 'frmCWExpense', 'frmXSExpense')"))})
            for (int i = 0; i < rows.rowCount(); ++i)
                exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', ?, '01')", {{rows.value(i, QStringLiteral("ModuleId"))}});
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES (?,?,?,0)", {{"C1", "KH01", "O'Brien百货"}});
        exec("INSERT INTO JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) VALUES (?,?,?)",
             {{"D1", "01", "行政部"}, {"D2", "02", "销售部"}});
        exec("INSERT INTO JBExpense (ExpenseNo, ExpenseCode, ExpenseName) VALUES (?,?,?)", {{"E1", "F01", "房租"}, {"E2", "F02", "运费"}});
        const auto daysAgo = [&](int n) { return dateTime(serverToday.addDays(-n)); };
        // Owed to the suppliers (listed by supplier, then age): 700 of PK0001 (40 days), -200 of a return (10 days), 100 of pk0004
        // (today), 80 advanced by the supplier (30 days) and -50 advanced by us; settled, unapproved,
        // reversed and plain expenses are no arrears.
        exec("INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, Amount, PayAmount, AdjustAmount, CheckFlag, HasRed) "
             "VALUES (?,?,?,?,?,?,?,?,?,?)",
             {{"PK0001", daysAgo(40), "S1", "K1", 1, 1000.0, 300.0, 0.0, 1, 0},
              {"JR0002", daysAgo(40), "S1", "K1", 1, 500.0, 450.0, 50.0, 1, 0},
              {"JR0003", daysAgo(10), "S2", "K1", 2, 200.0, 0.0, 0.0, 1, 0},
              {"pk0004", daysAgo(0), "S2", "K1", 1, 100.0, 0.0, 0.0, 1, 0},
              {"JR0005", daysAgo(60), "S1", "K1", 1, 900.0, 0.0, 0.0, 0, 0},
              {"JR0006", daysAgo(60), "S1", "K1", 1, 900.0, 0.0, 0.0, 1, 1}});
        exec("INSERT INTO JHExpense (OrderNo, OrderDate, SupplierNo, ExpenseType, Amount, PayAmount, AdjustAmount, DepartmentNo, CheckFlag) "
             "VALUES (?,?,?,?,?,?,?,?,?)",
             {{"CY0001", daysAgo(30), "S1", "对方垫付", 80.0, 0.0, 0.0, "D1", 1},
              {"JF0002", daysAgo(29), "S2", "我方垫付", 50.0, 0.0, 0.0, "D1", 1},
              {"JF0003", daysAgo(29), "S2", "", 70.0, 0.0, 0.0, "D1", 1}});
        exec("INSERT INTO JHExpenseDetail (OrderNo, SerialNo, ExpenseNo, Amount) VALUES (?,?,?,?)",
             {{"CY0001", 1, "E2", 80.0}, {"JF0002", 1, "E2", 50.0}, {"JF0003", 1, "E1", 70.0}});
        exec("INSERT INTO XSExpense (OrderNo, OrderDate, ClientNo, ExpenseType, Amount, DepartmentNo, CheckFlag) VALUES (?,?,?,?,?,?,1)",
             {{"XF0001", daysAgo(0), "C1", "", 30.0, "D2"}});
        exec("INSERT INTO XSExpenseDetail (OrderNo, SerialNo, ExpenseNo, Amount) VALUES (?,?,?,?)", {{"XF0001", 1, "E2", 30.0}});
        exec("INSERT INTO CWExpense (OrderNo, OrderDate, DepartmentNo, RePayType, Amount, CheckFlag) VALUES (?,?,?,?,?,1)",
             {{"FY0001", daysAgo(0), "D1", "001", 2000.0}});
        exec("INSERT INTO CWExpenseDetail (OrderNo, SerialNo, ExpenseNo, Amount) VALUES (?,?,?,?)", {{"FY0001", 1, "E1", 2000.0}});
        // From the client: a delivery paid 100 at once with 14 still owed, and a receipt of 60.
        exec("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, Amount, PayAmount, AdjustAmount, ThisPayAmount, "
             "ThisAdjAmount, CheckFlag) VALUES (?,?,?,?,?,?,?,?,?,?,1)",
             {{"XC0001", daysAgo(5), "C1", "K1", 1, 174.0, 160.0, 0.0, 100.0, 0.0}});
        exec("INSERT INTO XSReceive (OrderNo, OrderDate, ClientNo, Amount, AdjustAmount, CheckFlag) VALUES (?,?,?,?,?,1)",
             {{"SK0001", daysAgo(2), "C1", 60.0, 0.0}});
        exec("INSERT INTO XSReceiveDetail (OrderNo, SerialNo, PayOrderNo, TableType, NowCollated, Adjust, Amount) VALUES (?,?,?,?,?,?,?)",
             {{"SK0001", 1, "XC0001", 1, 60.0, 0.0, 74.0}});
    }

    // Opens a report by its command over the last hundred days.
    TfrmRootReport *openOverPeriod(const char *command, const char *form)
    {
        TfrmRootReport *r = openReport(command, form);
        if (r) {
            r->dtBeginDate->setDate(serverToday.addDays(-100));
            r->dtEndDate->setDate(serverToday);
            r->suiBtQuery->click();
        }
        return r;
    }

    // Each row of the given numbers opens its document in the given window.
    void opensTheirDocuments(TfrmRootReport &r, std::initializer_list<std::pair<const char *, const char *>> rows)
    {
        for (const auto &[orderNo, form] : rows) {
            ASSERT_TRUE(moveTo(r, "OrderNo", QString::fromLatin1(orderNo)));
            r.OpenDrillDown(r.ViewFormType());
            pumpEvents();
            auto *doc = qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(QString::fromLatin1(form)));
            ASSERT_NE(doc, nullptr) << form;
            EXPECT_EQ(doc->dtsMain.value(QStringLiteral("OrderNo")).toString(), QString::fromLatin1(orderNo));
        }
    }

    double footer(TfrmRootReport &r, const char *field) { return r.dbgReport->footerValue(QString::fromLatin1(field)).toDouble(); }
    QLineEdit *edit(QWidget &w, const char *name) { return w.findChild<QLineEdit *>(QString::fromLatin1(name)); }
};

// The supplier arrears list what is still owed, signed, with its age; "欠款天数" 30 keeps the
// documents at least 30 days old; a row opens the document of its kind.
TEST_P(FinanceReports, SupplierArrearsAndTheirAge)
{
    TfrmRootReport *r = openOverPeriod("N253", "frmQrySupplierTotal");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(column(*r, "OrderNo"), (QStringList{QStringLiteral("PK0001"), QStringLiteral("CY0001"), QStringLiteral("JF0002"),
                                                  QStringLiteral("JR0003"), QStringLiteral("pk0004")}));
    EXPECT_DOUBLE_EQ(footer(*r, "FKAmount"), 630);
    EXPECT_DOUBLE_EQ(footer(*r, "Amount"), 930);
    EXPECT_DOUBLE_EQ(footer(*r, "PayAmount"), 300);
    ASSERT_TRUE(moveTo(*r, "OrderNo", QStringLiteral("PK0001")));
    EXPECT_EQ(r->dtsReport.value(r->dtsReport.recNo(), QStringLiteral("OverDays")).toInt(), 40);

    edit(*r, "suiEdtDay")->setText(QStringLiteral("30"));
    r->suiBtQuery->click();
    EXPECT_EQ(column(*r, "OrderNo"), (QStringList{QStringLiteral("PK0001"), QStringLiteral("CY0001")}));
    EXPECT_DOUBLE_EQ(footer(*r, "FKAmount"), 780);

    opensTheirDocuments(*r, {{"PK0001", "frmCKJHOrder"}, {"CY0001", "frmJHExpense"}});
}

// The client arrears and the receipts summary: 14 still owed on the delivery; the delivery's money
// taken at once and the receipt, each opening its own document.
TEST_P(FinanceReports, ClientArrearsAndReceipts)
{
    TfrmRootReport *arrears = openOverPeriod("N252", "frmQryClientTotal");
    ASSERT_NE(arrears, nullptr);
    EXPECT_EQ(column(*arrears, "OrderNo"), QStringList{QStringLiteral("XC0001")});
    EXPECT_DOUBLE_EQ(footer(*arrears, "QKAmount"), 14);

    TfrmRootReport *r = openOverPeriod("N197", "frmQryClientPayTotalALl");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(column(*r, "OrderNo"), (QStringList{QStringLiteral("XC0001"), QStringLiteral("SK0001")}));
    EXPECT_EQ(column(*r, "CWType"), (QStringList{QStringLiteral("销售出库直接收款"), QStringLiteral("销售收款单")}));
    EXPECT_DOUBLE_EQ(footer(*r, "ThisPayAmount"), 160);
    EXPECT_DOUBLE_EQ(footer(*r, "PatchAmount"), 248);
    opensTheirDocuments(*r, {{"XC0001", "frmCKXSOrder"}, {"SK0001", "frmXSPay"}});
}

// Expenses by item over every kind of expense: the item's detail is selected by its code, shows the
// item's name in its box and receives the total's department; each line opens its own kind.
TEST_P(FinanceReports, ExpensesByItemAndTheirDetail)
{
    TfrmRootReport *total = openOverPeriod("N4", "frmQryExpenseTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(column(*total, "ExpenseCode"), (QStringList{QStringLiteral("F01"), QStringLiteral("F02")}));
    EXPECT_EQ(column(*total, "Amount"), (QStringList{QStringLiteral("2070"), QStringLiteral("160")}));
    EXPECT_DOUBLE_EQ(footer(*total, "Amount"), 2230);

    ASSERT_TRUE(moveTo(*total, "ExpenseCode", QStringLiteral("F02")));
    total->OpenDrillDown(total->ViewFormType());
    pumpEvents();
    QPointer<TfrmRootReport> detail = report("frmQryExpenseDetail");
    ASSERT_FALSE(detail.isNull());
    EXPECT_EQ(column(*detail, "OrderNo"), (QStringList{QStringLiteral("CY0001"), QStringLiteral("JF0002"), QStringLiteral("XF0001")}));
    EXPECT_EQ(edit(*detail, "suiedtExpense")->text(), QStringLiteral("运费"));

    edit(*total, "suiEdtDepartment")->setText(QStringLiteral("销售部"));
    total->suiBtQuery->click();
    ASSERT_EQ(column(*total, "Amount"), QStringList{QStringLiteral("30")});
    total->OpenDrillDown(total->ViewFormType());
    pumpEvents();
    detail = report("frmQryExpenseDetail");
    ASSERT_FALSE(detail.isNull());
    EXPECT_EQ(column(*detail, "OrderNo"), QStringList{QStringLiteral("XF0001")});
    EXPECT_EQ(edit(*detail, "frmQryExpenseDetail")->text(), QStringLiteral("销售部"));
    detail->OpenDrillDown(detail->ViewFormType());
    pumpEvents();
    auto *doc = qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(QStringLiteral("frmXSExpense")));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->dtsMain.value(QStringLiteral("OrderNo")).toString(), QStringLiteral("XF0001"));
}

// A total whose last query had no condition of its own (an empty panel leaves none) still opens
// its detail by the row's key.
TEST_P(FinanceReports, DrillDownAfterAnEmptyPanel)
{
    TfrmRootReport *total = openOverPeriod("N4", "frmQryExpenseTotal");
    ASSERT_NE(total, nullptr);
    total->setQuerystr(QString());
    ASSERT_TRUE(moveTo(*total, "ExpenseCode", QStringLiteral("F01")));
    RecordingPresenter messages;
    ScopedMessagePresenter scope(&messages);
    total->OpenDrillDown(total->ViewFormType());
    pumpEvents();
    EXPECT_EQ(messages.texts(), QStringList{});
    TfrmRootReport *detail = report("frmQryExpenseDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(*detail, "OrderNo"), (QStringList{QStringLiteral("JF0003"), QStringLiteral("FY0001")}));
}

TAVRO_INSTANTIATE_ENGINES(FinanceReports);

} // namespace
