// Barcode entry, the quick scan and the line imports of the goods documents, through their windows
// opened by menu command as a plain operator, on both engines.
#include "documentwindowfixture.h"

#include "tavro/core/printing.h"
#include "tavro/documentforms/quickscan.h"
#include "tavro/documents/purchasing.h"
#include "tavro/platform/xlswriter.h"
#include "tavro/trade/registerforms.h"
#include "tavro/widgets/gridexport.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace tavro;
using documentforms::TfrmQucikScan;
using documentforms::TfrmRootOrderBill;

namespace {

// Shared helpers for the scan and import tests. They feed a window through its own input boxes and
// read the result back from its two line datasets: dtsDetail with one quantity per goods line,
// dtsDetailCS with the quantities by colour and size.
class ScanImportWindow : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }
    // ASSERT macros return without a value and so cannot be used in a function that returns a
    // pointer. A null window is reported here and handed on, and callers must assert the result
    // before using it.
    TfrmRootOrderBill *newOrder()
    {
        TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NJHORder"), documents::purchaseOrderKind());
        EXPECT_NE(w, nullptr);
        if (w)
            addHeader(*w);
        return w;
    }
    // The goods lines: goods code -> line quantity, and the colour x size quantities of a line.
    static QMap<QString, double> lineQuantities(const TfrmRootOrderBill &w)
    {
        // The grid keeps free rows without a goods number, and these are skipped. Several lines of
        // the same goods are added up, so 3 on one and 2 on another read as 5. A document without
        // goods gives an empty map.
        QMap<QString, double> q;
        for (int r = 0; r < w.dtsDetail.rowCount(); ++r)
            if (!w.dtsDetail.value(r, QStringLiteral("GoodsNo")).toString().isEmpty())
                q[w.dtsDetail.value(r, QStringLiteral("GoodsCode")).toString()] += w.dtsDetail.value(r, QStringLiteral("Quantity")).toDouble();
        return q;
    }
    static double cellQuantity(const TfrmRootOrderBill &w, const QString &goodsNo, const QString &colorNo, const QString &sizeNo)
    {
        // Adds up the matching rows, so the result tells the total and not how many rows hold it.
        // No matching row gives 0.
        double q = 0;
        for (int r = 0; r < w.dtsDetailCS.rowCount(); ++r)
            if (w.dtsDetailCS.value(r, QStringLiteral("GoodsNo")).toString() == goodsNo
                && w.dtsDetailCS.value(r, QStringLiteral("ColorNo")).toString() == colorNo
                && w.dtsDetailCS.value(r, QStringLiteral("SizeNo")).toString() == sizeNo)
                q += w.dtsDetailCS.value(r, QStringLiteral("Quantity")).toDouble();
        return q;
    }
    static void scan(TfrmRootOrderBill &w, const QString &text, const QString &qty = QStringLiteral("1"))
    {
        // The quantity has to be in its box before the barcode is confirmed, since returnPressed
        // is what starts the entry. setText alone does not emit that signal, so it is emitted here
        // in place of the Enter key. An empty qty tests a missing quantity.
        w.suiEdtBarcodeQty->setText(qty);
        w.suiEdtBarcode->setText(text);
        emit w.suiEdtBarcode->returnPressed();
    }
    // A new order of supplier GYS01 into store CK01.
    static void addHeader(TfrmRootOrderBill &w)
    {
        // The document must be begun first, as the supplier and store go into the header of the
        // new one.
        w.bAdd->trigger();
        w.dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
        w.dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    }
    int count(const char *sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); }
    // GoogleTest builds a new fixture for each test, so each has its own directory, which is
    // removed with its files when the fixture goes.
    QTemporaryDir dir;
};

} // namespace

// The barcode panel: the same barcode twice adds to one colour x size row of one line, prices the
// line, trims what the scanner adds and refuses what it cannot enter.
TEST_P(ScanImportWindow, TheBarcodePanelAddsScansToTheGoodsLine)
{
    // Opened without newOrder, because the first scan has to meet a document that is not being
    // edited.
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NJHORder"), documents::purchaseOrderKind());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->N18->isVisible());
    w->N18->trigger();
    ASSERT_TRUE(w->pnlBarcodeInput->isVisible());
    messages.clear();
    scan(*w, QStringLiteral("690001C01Z02"));
    // Comparing the whole list also shows that the refused scan gave one message and no more.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("单据不是在编辑状态，不能输入货品！")});

    addHeader(*w);
    // the goods' own line takes the scans, though free lines come before it
    typeGoods(*w, 2, QStringLiteral("SP001"));
    scan(*w, QStringLiteral("690001C01Z02"));
    EXPECT_EQ(w->dtsDetail.value(2, QStringLiteral("Quantity")).toDouble(), 1);
    EXPECT_TRUE(w->dtsDetail.value(0, QStringLiteral("GoodsNo")).toString().isEmpty());
    // The scans add up to 1 + 1 + 3 = 5 on the goods line, split into 2 for C01/Z02 and 3 for
    // C02/Z03.
    scan(*w, QStringLiteral("690001C01Z02"));
    scan(*w, QStringLiteral("690001C02Z03"), QStringLiteral("3"));
    EXPECT_EQ(lineQuantities(*w), (QMap<QString, double>{{QStringLiteral("SP001"), 5}}));
    EXPECT_EQ(cellQuantity(*w, QStringLiteral("G1"), QStringLiteral("C01"), QStringLiteral("Z02")), 2);
    EXPECT_EQ(cellQuantity(*w, QStringLiteral("G1"), QStringLiteral("C02"), QStringLiteral("Z03")), 3);
    w->dtsDetail.moveTo(2);
    // Only that the line was priced is checked, not the price itself.
    EXPECT_GT(w->dtsDetail.toDouble(QStringLiteral("Amount")), 0);
    EXPECT_TRUE(w->suiEdtBarcode->text().isEmpty());

    // The organisation's scanner adds two characters before and one after.
    core::Login().OrganFirstLen = 2;
    // These settings belong to the login and not to the window, so they are set back to 0 right
    // after the scan; left in place they would cut characters off the barcodes scanned later.
    core::Login().OrganLastLen = 1;
    // The outer spaces have to go before the added characters are counted off: what is left is
    // "**690001C02Z03#", and dropping 2 in front and 1 behind gives 690001C02Z03. With the default
    // quantity of 1 the cell goes from 3 to 4.
    scan(*w, QStringLiteral(" **690001C02Z03# "));
    core::Login().OrganFirstLen = 0;
    core::Login().OrganLastLen = 0;
    EXPECT_EQ(cellQuantity(*w, QStringLiteral("G1"), QStringLiteral("C02"), QStringLiteral("Z03")), 4);

    messages.clear();
    scan(*w, QStringLiteral("NOSUCH"));
    scan(*w, QString());
    scan(*w, QStringLiteral("690001C01Z02"), QString());
    // One message for each refused scan, in the order of the scans: unknown barcode, no barcode,
    // no quantity.
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("没有找到该条形码！"), QStringLiteral("请输入条形码！"), QStringLiteral("请输入数量！")}));
    // The total is 2 + 4 = 6, so the refused scans added nothing.
    EXPECT_EQ(lineQuantities(*w), (QMap<QString, double>{{QStringLiteral("SP001"), 6}}));

    w->bSave->trigger();
    ASSERT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUM(Quantity) FROM JHOrderDetailCS WHERE OrderNo=?"), Params{w->MTableIDValue()}).toDouble(), 6);
}

// The quick-scan list: one row per scan, totals per barcode into the document, the scan file
// written and read back, the stocktaking file written.
TEST_P(ScanImportWindow, TheQuickScanListIsTotalledIntoTheDocumentAndKeptInFiles)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    // The names are given without an extension, while the files are opened below with ".txt",
    // which the export adds.
    const QString scanFile = dir.filePath(QStringLiteral("scan")), countFile = dir.filePath(QStringLiteral("count"));
    // Both exports ask for a file name through the same dialog hook, and the title tells them
    // apart.
    ScopedSaveFileDialog save([&](QWidget *, const QString &title, const QString &) {
        return title == QStringLiteral("导出扫描数据") ? scanFile : countFile;
    });
    // Counts how often the quick scan dialog came up, and so picks what is done in it. The first
    // branch tests the value before the increment, the second the value after it: showing 1 scans
    // and closes, showing 2 loads the file, showing 3 confirms an empty list.
    int shown = 0;
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *d = qobject_cast<TfrmQucikScan *>(form);
        // The hook can be handed other modal forms too; these are answered with 0 and not counted.
        if (!d)
            return 0;
        d->show();
        if (shown++ == 0) {
            for (const char *code : {"690001C01Z02", "690001C02Z03", "690001C01Z02", "WHAT"}) {
                d->suiEdtBarcode->setText(QLatin1String(code));
                emit d->suiEdtBarcode->returnPressed();
            }
            // Four codes give three rows: the repeated barcode keeps a row of its own, and the
            // unknown "WHAT" gets none, only a message.
            EXPECT_EQ(d->dtsBarCode.rowCount(), 3);
            EXPECT_EQ(d->dtsBarCode.value(0, QStringLiteral("ColorName")).toString(), QStringLiteral("红"));
            // Both files are written while the list still holds its three rows, as closing the
            // dialog enters nothing and later steps read the files back.
            d->N1->trigger();
            d->N3->trigger();
            d->suiButton2->click();   // closed: nothing is entered
        } else if (shown == 3) {
            d->suiButton1->click();   // an empty list enters nothing
        } else {
            // setOpenFileDialog returns the handler it replaces, which is put back once the file
            // is loaded.
            auto previous = core::setOpenFileDialog([&](QWidget *, const QString &, const QString &) { return scanFile + QStringLiteral(".txt"); });
            d->N2->trigger();
            core::setOpenFileDialog(previous);
            // The scan file keeps single scans and not totals, so the repeated barcode comes back
            // as two rows.
            EXPECT_EQ(d->dtsBarCode.rowCount(), 3);
            d->suiButton1->click();
        }
        d->hide();
        return d->result();
    });
    messages.clear();
    w->SpeedButton1->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("没有找到该条形码！")});
    EXPECT_TRUE(lineQuantities(*w).isEmpty());
    QFile count(countFile + QStringLiteral(".txt"));
    ASSERT_TRUE(count.open(QIODevice::ReadOnly));
    // The stocktaking file holds totals, one barcode and quantity to a line: the two scans of
    // 690001C01Z02 become one line with 2.
    EXPECT_EQ(count.readAll(), QByteArray("690001C01Z02,2\r\n690001C02Z03,1\r\n"));

    w->SpeedButton1->click();
    EXPECT_EQ(lineQuantities(*w), (QMap<QString, double>{{QStringLiteral("SP001"), 3}}));
    w->SpeedButton1->click();
    // Guards the checks around it: had the dialog not come up a third time, the unchanged
    // quantities would say nothing about confirming an empty list.
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(lineQuantities(*w), (QMap<QString, double>{{QStringLiteral("SP001"), 3}}));
    EXPECT_EQ(cellQuantity(*w, QStringLiteral("G1"), QStringLiteral("C01"), QStringLiteral("Z02")), 2);

    // The stocktaking file enters the same totals again through "导入盘点".
    auto previous = core::setOpenFileDialog([&](QWidget *, const QString &, const QString &) { return countFile + QStringLiteral(".txt"); });
    ASSERT_TRUE(w->NImportCheck->isVisible());
    w->NImportCheck->trigger();
    core::setOpenFileDialog(previous);
    // The import adds to the lines and does not replace them: 3 from the quick scan and 3 from the
    // file make 6.
    EXPECT_EQ(lineQuantities(*w), (QMap<QString, double>{{QStringLiteral("SP001"), 6}}));
}

// "导入" from a sheet: missing colours, sizes and goods are created and the lines entered; a sheet
// with a bad row changes neither the account set nor the document.
TEST_P(ScanImportWindow, TheSheetImportCreatesWhatIsMissingAndABadSheetChangesNothing)
{
    TfrmRootOrderBill *w = newOrder();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->btImport->isVisible());
    // Writes a sheet with the eight headings and the given rows. Values are matched to headings by
    // position, so a row must keep their order and may not hold more than eight.
    auto sheetFile = [&](const QString &name, const QList<QVariantList> &rows) {
        Dataset ds;
        for (const char *h : {"商品编号", "商品名称", "基本单位", "参考进价", "参考销价", "颜色", "尺码", "数量"})
            ds.addField(QString::fromUtf8(h));
        for (const QVariantList &r : rows) {
            ds.append();
            for (int c = 0; c < r.size(); ++c)
                ds.setValue(ds.fieldName(c), r.at(c));
            ds.post();
        }
        const QString path = dir.filePath(name);
        ExportDatasetToXls(path, true, ds);
        return path;
    };
    // SP001 in red exists already, while the second row brings new goods, a new colour and a new
    // size. The total row (合计) at the end must be passed over and not entered as goods.
    const QString good = sheetFile(QStringLiteral("good.xls"), {{"SP001", "男装衬衫", "件", "20", "100", "红", "M", "4"},
                                                                {"N1", "新款外套", "件", "80", "199", "蓝", "XXL", "2"},
                                                                {"合计", "", "", "", "", "", "", "6"}});
    // The first row is valid and would create goods N2 and a colour, so it shows whether anything
    // is left behind when the second row fails on "abc".
    const QString bad = sheetFile(QStringLiteral("bad.xls"), {{"N2", "另一款", "件", "80", "199", "灰", "S", "2"},
                                                              {"N2", "另一款", "件", "80", "199", "灰", "M", "abc"}});
    QString chosen;
    // The handler holds chosen by reference, so assigning another path is enough to switch the
    // file for the next import.
    core::setOpenFileDialog([&](QWidget *, const QString &, const QString &) { return chosen; });
    // Removes the handler on every way out, including an ASSERT that returns early. It is declared
    // after chosen and therefore destroyed before it, so the handler never outlives the string it
    // refers to.
    struct Restore {
        ~Restore() { core::setOpenFileDialog({}); }
    } restore;

    // The counts are taken before the first import, so the later checks do not depend on how many
    // goods and colours the test data holds.
    const int goods = count("SELECT COUNT(*) FROM JBGoods"), colours = count("SELECT COUNT(*) FROM JBColor");
    chosen = bad;
    messages.clear();
    messages.answers = {QMessageBox::No};   // the list layout
    w->btImport->click();
    const QStringList said = messages.texts();
    // The two messages are the layout question and the error. The size has to be asserted because
    // at(1) may not be called on a shorter list.
    ASSERT_EQ(said.size(), 2);
    // The row is counted as in the sheet, with the heading as row 1, so the second data row is row
    // 3.
    EXPECT_EQ(said.at(1), QStringLiteral("导入失败！原因：第3行数量“abc”不是有效的数字！"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBGoods"), goods);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBColor"), colours);
    EXPECT_TRUE(lineQuantities(*w).isEmpty());

    chosen = good;
    messages.clear();
    messages.answers = {QMessageBox::No};
    w->btImport->click();
    // Two rows are reported although the sheet has three below its heading, as the total row is
    // not counted.
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("是否选择尺码[横排]方式导入？"), QStringLiteral("导入完成：表格2行，录入2个颜色尺码。")}));
    EXPECT_EQ(lineQuantities(*w), (QMap<QString, double>{{QStringLiteral("SP001"), 4}, {QStringLiteral("N1"), 2}}));
    // One more than before both imports: N1 from the good sheet, and no N2 from the bad one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBGoods"), goods + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBColor"), colours + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBSize WHERE SizeName='XXL'"), 1);
    // The lines went into the grid's free rows, so its number of rows is unchanged.
    EXPECT_EQ(w->dtsDetail.rowCount(), documentforms::kDocumentGridRows);
    w->bSave->trigger();
    EXPECT_FALSE(w->bSave->isEnabled()) << messages.texts().join(QLatin1Char('\n')).toStdString();
    // The stored colour and size rows add up to 4 + 2 = 6, so the created goods were saved along
    // with the existing ones.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUM(Quantity) FROM JHOrderDetailCS WHERE OrderNo=?"), Params{w->MTableIDValue()}).toDouble(), 6);
}

// Every goods document of purchasing and sales offers the import and takes scans into its lines.
TEST_P(ScanImportWindow, EveryGoodsDocumentScansAndImports)
{
    const struct {
        const char *command;
        const documents::DocumentKind &kind;
    } windows[] = {
        {"NJHORder", documents::purchaseOrderKind()},  {"NCKBuyOrder", documents::warehousePurchaseKind()},
        {"NJHReORder", documents::purchaseReturnKind()}, {"NXSOrder", documents::salesOrderKind()},
        {"NCKSaleORder", documents::salesDeliveryKind()},
    };
    for (const auto &c : windows) {
        // Names the menu command in a failure message, since the same checks run for five windows.
        SCOPED_TRACE(c.command);
        TfrmRootOrderBill *w = openDocumentWindow(QLatin1String(c.command), c.kind);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->btImport->isVisible());
        EXPECT_TRUE(w->NImportCheck->isVisible());
        // No partner or store is set here: a scan has to work on a document that has just been
        // begun. The goods line is not typed beforehand either, so the scan itself must create it.
        w->bAdd->trigger();
        scan(*w, QStringLiteral("690001C02Z03"), QStringLiteral("2"));
        EXPECT_EQ(lineQuantities(*w), (QMap<QString, double>{{QStringLiteral("SP001"), 2}}));
        EXPECT_EQ(cellQuantity(*w, QStringLiteral("G1"), QStringLiteral("C02"), QStringLiteral("Z03")), 2);
        // The new document is dropped before the window is closed, so nothing of it is stored, and
        // pending events are worked off before the next window opens.
        w->bCancel->trigger();
        core::CloseForm(w);
        coretest::pumpEvents();
    }
}

// Money documents have no goods lines to scan or import into.
TEST_P(ScanImportWindow, MoneyDocumentsOfferNeitherScanNorImport)
{
    TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NCWJHExpense"), documents::purchaseExpenseKind());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->btImport->isVisible());
    EXPECT_FALSE(w->NImportCheck->isVisible());
    // N18 is the action that brings up the barcode panel in the purchase order window, so without
    // it there is no way to the panel from here.
    EXPECT_FALSE(w->N18->isVisible());
}

// Covers the TEST_P cases of this fixture together, so a new one needs no line of its own.
TAVRO_INSTANTIATE_ENGINES(ScanImportWindow);
