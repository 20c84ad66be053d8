/*
 * Checks two report totals that keep to documents entered by the mobile client, and the drill-down
 * from each total to its warehouse detail. The fixture seeds pairs of same-day documents entered
 * by different operators, so a lost operator filter shows up as a second order number and a larger
 * sum. The tests open a report by command, read its grid and footer, then follow its row.
 */
#include "standardfixture.h"

#include "tavro/widgets/datagrid.h"

#include <QPointer>

using namespace tavro;
using namespace tavro::reporttest;
using core::TfrmRootReport;

namespace {

// A purchase receipt and a sales delivery of this month from the mobile client, and one of each
// entered in the back office by 张三; the operator may view the mobile totals and the warehouse
// details, not cost prices.
class MobileReports : public StandardReportFixture {
protected:
    void SetUp() override
    {
        StandardReportFixture::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be asked
        // for here before the inserts run.
        if (IsSkipped())
            return;
        for (const char *module : {"970003", "970004", "810010", "820014"})
            exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', ?, '01')", {{module}});
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES (?,?,?,0)", {{"C1", "KH01", "东城店"}});
        const QDateTime today = dateTime(serverToday);
        // Both purchases share date and store, so neither can tell them apart. Were the operator
        // ignored, the BuyAmount footer would be 140 instead of 100.
        exec("INSERT INTO CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, BuyAmount, TaxAmount, Amount, Operator, CheckFlag) "
             "VALUES (?,?,?,?,?,?,?,?,0)",
             {{"JH0001", today, "S1", "K1", 100.0, 0.0, 100.0, "手机端用户"}, {"JH0002", today, "S2", "K1", 40.0, 0.0, 40.0, "张三"}});
        exec("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount) VALUES (?,?,?,?,?,?)",
             {{"JH0001", 1, "G1", 2.0, 50.0, 100.0}, {"JH0002", 1, "G2", 4.0, 10.0, 40.0}});
        // Sales are paired the same way: the SaleAmount footer is 300 for XS0001 alone and would
        // be 380 with XS0002.
        exec("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, SaleAmount, CKAmount, TaxAmount, Amount, Operator, "
             "CheckFlag) VALUES (?,?,?,?,?,?,?,?,?,0)",
             {{"XS0001", today, "C1", "K1", 300.0, 123.0, 0.0, 300.0, "手机端用户"},
              {"XS0002", today, "C1", "K1", 80.0, 20.0, 0.0, 80.0, "张三"}});
        exec("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount) VALUES (?,?,?,?,?,?)",
             {{"XS0001", 1, "G1", 3.0, 100.0, 300.0}, {"XS0002", 1, "G2", 8.0, 10.0, 80.0}});
    }

    // The first column whose name matches, ignoring case, wins. The fallback text differs from the
    // mask, so a missing cost column fails the masking check.
    static QString formatOf(TfrmRootReport &r, const QString &field)
    {
        for (const GridColumn &c : r.dbgReport->columns())
            if (c.fieldName.compare(field, Qt::CaseInsensitive) == 0)
                return c.displayFormat;
        return QStringLiteral("<no column>");
    }
};

} // namespace

// Each total shows only the mobile client's document; its row opens the warehouse detail with
// that document's lines, the operator condition left behind.
TEST_P(MobileReports, TotalsShowOnlyTheMobileClientsDocuments)
{
    struct Case {
        const char *command, *form, *caption, *mobileNo, *detailForm, *sum;
        double sumValue;
    } cases[] = {
        {"N86", "frmMBQryJHTotal", "手机端采购汇总", "JH0001", "frmQryCKJHCheckDetail", "BuyAmount", 100},
        {"N87", "frmQryMBSaleTotal", "手机端销售汇总表", "XS0001", "frmQryCKXSCheckDetail", "SaleAmount", 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        TfrmRootReport *total = openReport(c.command, c.form);
        ASSERT_NE(total, nullptr);
        EXPECT_EQ(total->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(column(*total, "OrderNo"), QStringList{QString::fromLatin1(c.mobileNo)});
        EXPECT_DOUBLE_EQ(total->dbgReport->footerValue(QString::fromLatin1(c.sum)).toDouble(), c.sumValue);
        total->OpenDrillDown(total->ViewFormType());
        pumpEvents();
        QPointer<TfrmRootReport> detail = report(c.detailForm);
        ASSERT_FALSE(detail.isNull());
        EXPECT_EQ(column(*detail, "OrderNo"), QStringList{QString::fromLatin1(c.mobileNo)});
        // Both forms are closed before the next case, so its lookups do not meet windows left over
        // from this one.
        core::CloseForm(detail);
        core::CloseForm(total);
        pumpEvents();
    }
}

// Masking is read from the column's display format, not from cell values.
TEST_P(MobileReports, CostOfTheSalesTotalIsMaskedWithoutTheRight)
{
    TfrmRootReport *total = openReport("N87", "frmQryMBSaleTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(formatOf(*total, QStringLiteral("CKAmount")), QStringLiteral("******"));
    EXPECT_NE(formatOf(*total, QStringLiteral("SaleAmount")), QStringLiteral("******"));
}

TAVRO_INSTANTIATE_ENGINES(MobileReports);
