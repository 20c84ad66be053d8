/*
 * Opens five client reports by their menu commands over a small set of seeded rows and checks what
 * the operator sees: rows, footer sums, the client box and the drill-down on a double click. The
 * fixture's SetUp grants the view rights and writes the rows, and the expected lists and sums in
 * both tests are worked out from those rows, so the two change together. Each test walks a table
 * of cases, opening a report, querying or double-clicking it, reading its grid through column, and
 * closing windows before the next case.
 */
#include "standardfixture.h"

#include "tavro/widgets/messages.h"

#include <QLineEdit>
#include <QToolButton>

using namespace tavro;
using namespace tavro::reporttest;
using core::TfrmRootReport;

namespace {

// The sale-chance, contact and follow-up reports for an operator holding their view rights: two
// clients, one with a quote in its name; three sale chances with their goods, three contact
// records and a follow-up visit.
class ClientRecordReports : public StandardReportFixture {
protected:
    void SetUp() override
    {
        StandardReportFixture::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it is asked for
        // again here before the database is touched.
        if (IsSkipped())
            return;
        // The rights are selected by module number, so a number missing from XTModule grants
        // nothing and shows up later as a failed OpNoViewRight check.
        exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) SELECT '01', ModuleId, '01' FROM XTModule "
             "WHERE ModuleNo IN ('frmQryClientChanceTotal','frmQryClientChanceDetail','frmQryClientLinkTotal','frmQryClientLinkDetail',"
             "'frmQryClientInterview')");
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES (?,?,?,0)",
             {{"C1", "KH01", "O'Brien百货"}, {"C2", "KH02", "专卖店"}});
        exec("INSERT INTO KHContactMan (LinkManNo, ClientNo, LinkManCode, LinkManName) VALUES (?,?,?,?)", {{"M1", "C1", "01", "张总"}});
        // PreAmount adds up to 1000 + 400 + 300 = 1700, the footer of the total report. JH03 has
        // no contact person and must still be listed.
        exec("INSERT INTO KHSaleChance (SaleChanceNo, ClientNo, Theme, CreateDate, PreAmount, DiffAmount, FinishFlag, LinkManNo) "
             "VALUES (?,?,?,?,?,?,0,?)",
             {{"JH01", "C1", "春季订货", dateTime(monthStart), 1000.0, 50.0, "M1"},
              {"JH02", "C1", "夏季订货", dateTime(serverToday), 400.0, 20.0, "M1"},
              {"JH03", "C2", "秋季订货", dateTime(serverToday), 300.0, 0.0, QVariant()}});
        // JH01 has two goods lines and so appears twice in the detail. ClientAmount adds up to 570
        // + 380 + 380 + 300 = 1630.
        exec("INSERT INTO KHSaleChanceDetail (SaleChanceNo, GoodsNo, Quantity, CPrice, CAmount, WePrice, WeAmount, ClientPrice, ClientAmount, "
             "DiffAmount) VALUES (?,?,?,?,?,?,?,?,?,?)",
             {{"JH01", "G1", 10.0, 30.0, 300.0, 60.0, 600.0, 57.0, 570.0, 30.0},
              {"JH01", "G2", 20.0, 5.0, 100.0, 20.0, 400.0, 19.0, 380.0, 20.0},
              {"JH02", "G1", 5.0, 30.0, 150.0, 80.0, 400.0, 76.0, 380.0, 20.0},
              {"JH03", "G2", 30.0, 5.0, 150.0, 10.0, 300.0, 10.0, 300.0, 0.0}});
        // Two records for C1 and one for C2 give the contact quantities 2 and 1; LX03 has neither
        // a next date nor a contact person.
        exec("INSERT INTO KHContact (ContactNo, ClientNo, ContactDate, Content, NextDdate, LinkManNo) VALUES (?,?,?,?,?,?)",
             {{"LX01", "C1", dateTime(monthStart), "介绍新款", dateTime(serverToday), "M1"},
              {"LX02", "C1", dateTime(serverToday), "看样衣", QVariant(), "M1"},
              {"LX03", "C2", dateTime(serverToday), "报价", QVariant(), QVariant()}});
        exec("INSERT INTO KHInterview (InteviewNo, ClientNo, InterviewDate, InterviewContent, UserNo, LinkManNo) VALUES (?,?,?,?,?,?)",
             {{"HF01", "C1", dateTime(serverToday), "到货满意", "01", "M1"}});
    }

    // Finds the box by its object name; the box must exist on the form.
    static QString text(TfrmRootReport &r, const char *box) { return r.findChild<QLineEdit *>(QString::fromLatin1(box))->text(); }
};

// Each report opens from its menu command on every record, with "合计" under the client code and
// the sums its footer names; no period, so no date-range menu.
TEST_P(ClientRecordReports, OpenOnEveryRecordWithTheirFooters)
{
    // A null sumField means that no sum is checked for that report.
    const struct {
        const char *command, *form, *caption, *column;
        QStringList values;
        const char *sumField;
        double sum;
    } cases[] = {
        {"N302", "frmQryClientChanceTotal", "客户销售机会分析汇总", "SaleChanceNo", {"JH01", "JH02", "JH03"}, "PreAmount", 1700},
        {"N303", "frmQryClientChanceDetail", "客户销售机会分析明细", "SaleChanceNo", {"JH01", "JH01", "JH02", "JH03"}, "ClientAMount", 1630},
        {"N307", "frmQryClientLinkTotal", "客户跟踪汇总分析", "ContactQty", {"2", "1"}, nullptr, 0},
        {"N308", "frmQryClientLinkDetail", "客户跟踪分析明细", "Content", {"介绍新款", "看样衣", "报价"}, nullptr, 0},
        {"N305", "frmQryClientInterview", "客户回访信息分析", "LinkManName", {"张总"}, nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        TfrmRootReport *r = openReport(c.command, c.form);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->OpNoViewRight);
        EXPECT_EQ(r->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(r->dtBeginDate, nullptr);
        EXPECT_TRUE(r->bbtCC->isHidden());
        EXPECT_EQ(column(*r, c.column), c.values);
        EXPECT_EQ(r->dbgReport->footerValue(QStringLiteral("clientCode")).toString(), QStringLiteral("合计"));
        if (c.sumField)
            EXPECT_DOUBLE_EQ(r->dbgReport->footerValue(QString::fromLatin1(c.sumField)).toDouble(), c.sum);
        // The boxes narrow by the client; a quote in the name is the name's own.
        r->findChild<QLineEdit *>(QStringLiteral("suiEdtClient"))->setText(QStringLiteral("O'Brien百货"));
        // The loop below would pass on an empty grid, so the check after it makes sure the quoted
        // name did find rows.
        r->suiBtQuery->click();
        for (const QString &code : column(*r, "clientCode"))
            EXPECT_EQ(code, QStringLiteral("KH01"));
        EXPECT_FALSE(column(*r, "clientCode").isEmpty());
        core::CloseForm(r);
        pumpEvents();
    }
}

// A total row opens its detail on that key alone, the row's client written into the detail's
// boxes; the details and the follow-up report open nothing.
TEST_P(ClientRecordReports, TotalsOpenTheirDetailsAndDetailsOpenNothing)
{
    // JH02 shares its client with JH01, so a detail opened on the client instead of the chance
    // would show three lines, not the single 400.
    const struct {
        const char *command, *total, *keyColumn, *keyValue, *detail, *detailColumn;
        QStringList detailValues;
        const char *sumField;
        double sum;
    } cases[] = {
        {"N302", "frmQryClientChanceTotal", "SaleChanceNo", "JH02", "frmQryClientChanceDetail", "WeAmount", {"400"}, "DiffAmount", 20},
        {"N307", "frmQryClientLinkTotal", "clientcode", "KH01", "frmQryClientLinkDetail", "Content", {"介绍新款", "看样衣"}, nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        TfrmRootReport *total = openReport(c.command, c.total);
        ASSERT_NE(total, nullptr);
        EXPECT_FALSE(total->tbB->isHidden());
        // The current row decides which key the double click hands to the detail.
        ASSERT_TRUE(moveTo(*total, c.keyColumn, QString::fromLatin1(c.keyValue)));
        total->dbgReportDblClick();
        pumpEvents();
        TfrmRootReport *detail = report(c.detail);
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(column(*detail, c.detailColumn), c.detailValues);
        if (c.sumField)
            EXPECT_DOUBLE_EQ(detail->dbgReport->footerValue(QString::fromLatin1(c.sumField)).toDouble(), c.sum);
        EXPECT_EQ(text(*detail, "suiEdtclientCode"), QStringLiteral("KH01"));
        EXPECT_EQ(text(*detail, "suiEdtClient"), QStringLiteral("O'Brien百货"));
        // Its own query then runs on the client written into it.
        detail->suiBtQuery->click();
        for (const QString &code : column(*detail, "clientCode"))
            EXPECT_EQ(code, QStringLiteral("KH01"));
        // Queried by client alone, the detail may widen: JH02 opened one line, while KH01 has
        // three over JH01 and JH02.
        EXPECT_GE(detail->dtsReport.rowCount(), c.detailValues.size());
        core::CloseForm(total);
        pumpEvents();
    }
    for (const auto &[command, form] : {std::pair{"N303", "frmQryClientChanceDetail"}, std::pair{"N308", "frmQryClientLinkDetail"},
                                        std::pair{"N305", "frmQryClientInterview"}}) {
        SCOPED_TRACE(form);
        TfrmRootReport *r = openReport(command, form);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->tbB->isHidden());
        EXPECT_TRUE(r->tbC->isHidden());
        // Counted after the report itself is open, so a window added by the double click would
        // show.
        const qsizetype windows = area->subWindowList().size();
        r->dtsReport.moveTo(0);
        r->dbgReportDblClick();
        pumpEvents();
        EXPECT_EQ(area->subWindowList().size(), windows);
        core::CloseForm(r);
        pumpEvents();
    }
}

// The TEST_P bodies run only for the parameters their suite is instantiated with.
TAVRO_INSTANTIATE_ENGINES(ClientRecordReports);

} // namespace
