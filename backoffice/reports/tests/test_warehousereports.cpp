/*
 * Checks the warehouse reports at two levels. The first test compares the masking lists in the
 * standard report settings with a table and opens no window. The fixture seeds one assembly and
 * one transfer for an operator without the cost right, and the other two tests open report windows
 * on those rows. They read the grid's columns, formats and footers, then drill down until the
 * document window shows the seeded order number. The expected figures all come from the rows
 * inserted in SetUp, so a changed quantity or price there must be carried into the assertions.
 */
#include "standardfixture.h"
#include "standard/standardreport.h"

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/warehouse/registerforms.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace tavro;
using namespace tavro::reporttest;
using core::TfrmRootReport;

namespace {

// The price columns each warehouse report masks: purchase prices without BPriceView, costs
// without CostPriceView; the assembly and disassembly totals and the purchase-receipt total mask
// nothing.
TEST(WarehouseReportRows, MaskedColumns)
{
    // An empty list is an expectation too: the lists are compared for equality, so a report with
    // {} fails as soon as its settings mask a column of that kind.
    struct Case {
        const char *report;
        QStringList buy, cost;
    } cases[] = {
        {"TfrmQryCKJHCheckTotal", {}, {}},
        {"TfrmQryCKJHCheckDetail", {"Price", "BuyAmount", "Amount", "TaxAmount"}, {}},
        {"TfrmQryCKXSCheckTotal", {}, {"CKAmount"}},
        {"TfrmQryCKXSCheckDetail", {}, {"CKAmount", "CKPrice"}},
        {"TfrmQryCKMoveTotal", {}, {"CKAmount"}},
        {"TfrmQryCKMoveDetail", {}, {"CKAmount", "CKPrice"}},
        {"TfrmQryCKMoveDetailCS", {}, {"CKAmount", "CKPrice"}},
        {"TfrmQryCKOtherInOutTotal", {}, {"CKAmount"}},
        {"TfrmQryCKOtherInOutDetail", {}, {"CKAmount", "CKPrice"}},
        {"TfrmQryCKCombineTotal", {}, {}},
        {"TfrmQryCKCombineDetail", {}, {"CKAmount", "CKPrice"}},
        {"TfrmQryCKDepartTotal", {}, {}},
        {"TfrmQryCKDepartDetail", {}, {"CKAmount", "CKPrice"}},
        {"TfrmQryCKLoseTotal", {}, {"CKAmount"}},
        {"TfrmQryCKLoseDetail", {}, {"CKAmount", "CKPrice"}},
        {"TfrmQryCKCheckTotal", {}, {"CKAmount"}},
        {"TfrmQryCKCheckDetail", {}, {"CKAmount"}},
        {"TfrmQryInitStoreTotal", {}, {"CKAmount"}},
        {"TfrmQryInitStoreDetail", {}, {"CKAmount", "CKPrice"}},
        {"TfrmQrySCInStoreDetailCS", {}, {}},
    };
    // Takes its list by value, so neither the settings nor the table change. Case and order stop
    // mattering, while a column listed twice still makes a difference: {"CKPrice", "CKAmount"}
    // becomes {"ckamount", "ckprice"}.
    const auto lower = [](QStringList l) {
        for (QString &s : l)
            s = s.toLower();
        l.sort();
        return l;
    };
    for (const Case &c : cases) {
        const reports::StandardReportSettings *s = reports::FindStandardReport(QString::fromLatin1(c.report));
        // An unknown report ends the whole test here, because the next lines dereference the
        // pointer. A wrong list is only recorded, and the loop goes on to the next report.
        ASSERT_NE(s, nullptr) << c.report;
        EXPECT_EQ(lower(s->buyPriceFields), lower(c.buy)) << c.report;
        EXPECT_EQ(lower(s->costPriceFields), lower(c.cost)) << c.report;
    }
}

// An assembly of this month (two shirts from four pairs of socks) and a transfer of three shirts in
// two colour x size cells, for an operator with the reports' and the two windows' view rights but
// not the cost right.
class WarehouseDocumentReports : public StandardReportFixture {
protected:
    void SetUp() override
    {
        StandardReportFixture::SetUp();
        // A skip raised in the base SetUp returns from that function only, so it has to be tested
        // here before the database is used.
        if (IsSkipped())
            return;
        // The ids are looked up by module name, as the rights table refers to ModuleId. The count
        // of 5 catches a missing module, which would otherwise just leave one right out of the
        // loop below.
        const Dataset modules = db().query(QStringLiteral(
            "SELECT ModuleId FROM XTModule WHERE ModuleNo IN ('frmQryCKCombineTotal', 'frmQryCKCombineDetail', 'frmQryCKMoveDetailCS', "
            "'frmCKCombine', 'frmCKMove')"));
        ASSERT_EQ(modules.rowCount(), 5);
        for (int i = 0; i < modules.rowCount(); ++i)
            exec("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES ('01', ?, '01')", {{modules.value(i, QStringLiteral("ModuleId"))}});
        exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)", {{"K2", "CK02", "门店仓"}});
        exec("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES (?,?,?)", {{"C1", "01", "红色"}, {"C2", "02", "蓝色"}});
        exec("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES (?,?,?)", {{"Z1", "01", "M"}, {"Z2", "02", "L"}});
        // The assembly's cost equals that of its components: 2 at 30 and, in the detail row, 4 at
        // 15 both make 60.
        exec("INSERT INTO CKCombine (OrderNo, OrderDate, StoreNo, GoodsNo, Quantity, CKPrice, CKAmount, CheckFlag) VALUES (?,?,?,?,?,?,?,1)",
             {{"ZX0001", dateTime(serverToday), "K1", "G1", 2.0, 30.0, 60.0}});
        exec("INSERT INTO CKCombineDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) VALUES (?,?,?,?,?,?)",
             {{"ZX0001", 1, "G2", 4.0, 15.0, 60.0}});
        exec("INSERT INTO CKMove (OrderNo, OrderDate, OutStoreNo, InStoreNo, CKAmount, Amount, CheckFlag) VALUES (?,?,?,?,?,?,1)",
             {{"DB0001", dateTime(serverToday), "K1", "K2", 24.0, 30.0}});
        // One line of 3 pieces: 3 x 10 = 30 is the amount and 3 x 8 = 24 the cost, the same totals
        // as in the header row.
        exec("INSERT INTO CKMoveDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount, CKPrice, CKAmount) VALUES (?,?,?,?,?,?,?,?)",
             {{"DB0001", 1, "G1", 3.0, 10.0, 30.0, 8.0, 24.0}});
        exec("INSERT INTO CKMoveDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES (?,?,?,?,?)",
             {{"DB0001", 1, "C1", "Z1", 1.0}, {"DB0001", 1, "C2", "Z2", 2.0}});
        warehouse::registerForms(core::formRegistry());
    }

    // Finds the column by field name, ignoring case. A missing column yields a text that differs
    // from the mask, so the assertion fails with a readable value instead of passing by accident.
    QString formatOf(TfrmRootReport &r, const char *field)
    {
        for (const GridColumn &c : r.dbgReport->columns())
            if (c.fieldName.compare(QString::fromLatin1(field), Qt::CaseInsensitive) == 0)
                return c.displayFormat;
        return QStringLiteral("<no column>");
    }
};

// An operator without the cost right sees the assembly total's cost masked, as its detail masks
// the components' cost and price; the detail opens the assembly.
TEST_P(WarehouseDocumentReports, AssemblyCostsMaskedInTheTotalAsInTheDetail)
{
    TfrmRootReport *total = openReport("N129", "frmQryCKCombineTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(column(*total, "OrderNo"), QStringList{QStringLiteral("ZX0001")});
    EXPECT_EQ(formatOf(*total, "CKAmount"), QStringLiteral("******"));
    EXPECT_TRUE(isWithheld(total->dbgReport->footerValue(QStringLiteral("CKAmount"))));  // its total withheld too
    total->OpenDrillDown(total->ViewFormType());
    pumpEvents();
    TfrmRootReport *detail = report("frmQryCKCombineDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(*detail, "PartName"), QStringList{QStringLiteral("袜子")});
    // 4 is the component's quantity; the assembly's own quantity of 2 would show that the wrong
    // table was summed.
    EXPECT_DOUBLE_EQ(detail->dbgReport->footerValue(QStringLiteral("Quantity")).toDouble(), 4);
    for (const char *f : {"CKAmount", "CKPrice"})
        EXPECT_EQ(formatOf(*detail, f), QStringLiteral("******")) << f;
    detail->OpenDrillDown(detail->ViewFormType());
    pumpEvents();
    // The cast gives null both when no such window is open and when it has another type, so the
    // assertion below covers both.
    auto *doc = qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(QStringLiteral("frmCKCombine")));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->dtsMain.value(QStringLiteral("OrderNo")).toString(), QStringLiteral("ZX0001"));
}

// The colour x size transfer detail: one row per cell, its footer summing the cells' QuantityCS; the
// colour box keeps one colour's cells; a row opens the transfer.
TEST_P(WarehouseDocumentReports, TransferColourSizeCells)
{
    TfrmRootReport *r = openReport("N88", "frmQryCKMoveDetailCS");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(column(*r, "ColorName"), (QStringList{QStringLiteral("红色"), QStringLiteral("蓝色")}));
    EXPECT_DOUBLE_EQ(r->dbgReport->footerValue(QStringLiteral("QuantityCS")).toDouble(), 3);
    // The line's amount of 30 must appear once in the footer although the line spreads over two
    // cells; counted per cell it would be 60.
    EXPECT_DOUBLE_EQ(r->dbgReport->footerValue(QStringLiteral("Amount")).toDouble(), 30);
    EXPECT_EQ(formatOf(*r, "CKAmount"), QStringLiteral("******"));
    // Part of the colour name is enough: "蓝" finds "蓝色". The grid is read again only after the
    // query button is clicked, and what remains is the L cell with its quantity of 2.
    r->findChild<QLineEdit *>(QStringLiteral("suiEdit1"))->setText(QStringLiteral("蓝"));
    r->suiBtQuery->click();
    EXPECT_EQ(column(*r, "SizeName"), QStringList{QStringLiteral("L")});
    EXPECT_DOUBLE_EQ(r->dbgReport->footerValue(QStringLiteral("QuantityCS")).toDouble(), 2);
    r->OpenDrillDown(r->ViewFormType());
    pumpEvents();
    auto *doc = qobject_cast<documentforms::TfrmRootOrderBill *>(host->findMdiForm(QStringLiteral("frmCKMove")));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->dtsMain.value(QStringLiteral("OrderNo")).toString(), QStringLiteral("DB0001"));
}

// Tests written with TEST_P run only through an instantiation, so without this line the two window
// tests would not be run at all.
TAVRO_INSTANTIATE_ENGINES(WarehouseDocumentReports);

} // namespace
