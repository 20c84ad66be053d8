/*
 * Supplies a working order-bill window for tests, together with the fixture that makes it
 * openable. A document kind describes the tables, queries and sums, and the window hands it to its
 * base class while being created. The fixture adds the module row and its grants, registers the
 * window under its class name, and opens it through the form registry. Its helpers build on each
 * other: opening the window, starting a bill with supplier and store, then entering and saving two
 * lines.
 */
#include "testbill.h"

#include "tavro/core/formregistry.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tavro::documentformstest {

using documentforms::TfrmRootOrderBill;

const documents::DocumentKind &testBillKind()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid for every window that uses it.
    static const documents::DocumentKind kind = [] {
        documents::DocumentKind k;
        k.moduleNo = QStringLiteral("frmTestBill");
        k.caption = QStringLiteral("测试单据");
        k.formClass = QStringLiteral("TfrmTestBill");
        k.side = documents::DocumentKind::Side::Purchase;
        k.headerTable = QStringLiteral("JHOrder");
        k.lineTable = QStringLiteral("JHOrderDetail");
        k.csTable = QStringLiteral("JHOrderDetailCS");
        k.billName = QStringLiteral("JHOrder");
        k.mainSql = QStringLiteral("SQLJHOrder");
        k.detailSql = QStringLiteral("SQLJHOrderDetail");
        k.detailCsSql = QStringLiteral("SQLJHOrderDetailCS");
        k.footerFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount")};
        // It writes the purchase order's tables: their header shows these sums of the lines.
        k.headerSums = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                        {QStringLiteral("BuyAmount"), QStringLiteral("BuyAmount")},
                        {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")}};
        return k;
    }();
    return kind;
}

TfrmTestBill::TfrmTestBill(const core::FormCreateArgs &args) : TfrmRootOrderBill(args)
{
    setWindowTitle(QStringLiteral("测试单据"));
    suidbSupplierName = LookupEdit("suidbSupplierName", QStringLiteral("SupplierName"), 1);
    btSelectSupplier = ChooserButton("btSelectSupplier", 1);
    PlaceHeaderControls(QStringLiteral("供应商"), 1, 0, {suidbSupplierName, btSelectSupplier});
    suidbStoreName = LookupEdit("suidbStoreName", QStringLiteral("StoreName"), 3);
    btSelectStore = ChooserButton("btSelectStore", 3);
    PlaceHeaderControls(QStringLiteral("仓库"), 1, 1, {suidbStoreName, btSelectStore});
}

void TfrmTestBill::FormCreate()
{
    // The base class does its own creation step before the kind is applied.
    TfrmRootOrderBill::FormCreate();
    UseKind(testBillKind());
}

void BillWindowFixture::SetUp()
{
    DocumentWindowFixture::SetUp();
    // A skip raised in the base SetUp only returns from that function, so without this check the
    // inserts below would still run.
    if (IsSkipped())
        return;
    // The ModuleNo here is the same text as the kind's moduleNo, and the id is the one the grants
    // below use; change them together.
    exec("INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES (?,?,?,?,?)",
         {{"999001", "4100", "frmTestBill", "测试单据", 1}});
    for (const char *type : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"})
        grant("999001", type);
}

void BillWindowFixture::registerForms()
{
    core::formRegistry().registerForm(QStringLiteral("TfrmTestBill"),
                                      [](const core::FormCreateArgs &args) -> QWidget * { return new TfrmTestBill(args); });
}

TfrmRootOrderBill *BillWindowFixture::openWindow()
{
    core::formRegistry().openSingle(QStringLiteral("TfrmTestBill"), *host);
    coretest::pumpEvents();
    // The cast gives null when no window is found or it is of another type, so callers must check
    // the result.
    return qobject_cast<TfrmRootOrderBill *>(host->findMdiForm(core::formComponentName(QStringLiteral("TfrmTestBill"))));
}

TfrmRootOrderBill *BillWindowFixture::newBill()
{
    TfrmRootOrderBill *w = openWindow();
    if (!w)
        return nullptr;
    // Adding comes first so that the supplier and store go into the new bill.
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    return w;
}

TfrmRootOrderBill *BillWindowFixture::savedTwoLineBill()
{
    TfrmRootOrderBill *w = newBill();
    if (w)
        enterAndSaveTwoLines(*w);
    return w;
}

// Counts the detail CS rows belonging to one line: with SerialNo values 1, 1 and 2, serial 1 gives
// 2. An empty SerialNo converts to 0, so it would count for serial 0.
int BillWindowFixture::csRows(const TfrmRootOrderBill &w, int serial)
{
    int n = 0;
    for (int r = 0; r < w.dtsDetailCS.rowCount(); ++r)
        if (w.dtsDetailCS.value(r, QStringLiteral("SerialNo")).toInt() == serial)
            ++n;
    return n;
}

} // namespace tavro::documentformstest

#include "moc_testbill.cpp"
