// Label printing: the list from a goods or a document, copies, and every output: template print,
// the label store's direct print, Excel, the five text files, the handheld XML; purchase prices
// masked for operators who may not see them.
#include "baseinfofixture.h"
#include "tavro/test/xlsreadback.h"

#include "tavro/core/printing.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/masterdata/printbarcode.h"
#include "tavro/platform/connection.h"
#include "tavro/report/preview.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStringDecoder>
#include <QTest>
#include <QApplication>
#include <QXmlStreamReader>
#include "tavro/test/xvfbchild.h"
#include "tavro/test/waits.h"

using namespace tavro;
using namespace tavro::core;
using namespace tavro::masterdata;
using coretest::pumpEvents;

namespace {

// Gives each test two goods, three barcodes and a private output folder, and owns the label
// dialog. 0001 has barcodes for C1/S1 and C2/S2 but none for C1/S2, a gap the document test relies
// on.
class LabelsTest : public coretest::BaseInfoFixture {
protected:
    void SetUp() override
    {
        BaseInfoFixture::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it must be tested
        // here before the database is used.
        if (IsSkipped())
            return;
        db::loadDefaultReports(db());
        // The engine number in the name keeps the files of one engine's run from being read in
        // another's.
        home = QDir(tavro::test::scratchFolder()).filePath(QStringLiteral("home-%1").arg(int(engine())));
        QDir().mkpath(home);
        qputenv("TAVRO_HOME", home.toUtf8());
        insert("INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES (?,?,?)", {{"C1", "01", "黑色"}, {"C2", "02", "白色"}});
        insert("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES (?,?,?)", {{"S1", "38", "38"}, {"S2", "39", "39"}});
        insert("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BRefPrice, SRefPrice, StopFlag) VALUES (?,?,?,?,?,0)",
               {{"0001", "007", "短靴", 88.5, 199.9}, {"0002", "008", "凉鞋", 40.0, 99.0}});
        // Each barcode is goods code, colour code and size code joined: 007, 01 and 38 give
        // 0070138.
        insert("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) VALUES (?,?,?,?)",
               {{"0001", "0070138", "C1", "S1"}, {"0001", "0070239", "C2", "S2"}, {"0002", "0080138", "C1", "S1"}});
    }
    void TearDown() override
    {
        // The dialog is destroyed while the database and TAVRO_HOME are still there.
        m_labels.reset();
        qunsetenv("TAVRO_HOME");
        BaseInfoFixture::TearDown();
    }

    // The dialog for goods 0001 as the goods editor's "打印条码" opens it (the goods named, then
    // shown), with 3 copies of its first barcode and none of the second.
    TfrmPrintBarcode *openThreeCopies()
    {
        m_labels = std::make_unique<TfrmPrintBarcode>();
        TfrmPrintBarcode *form = m_labels.get();
        form->strGoodsNo = QStringLiteral("0001");
        form->show();
        pumpEvents();
        // EXPECT rather than ASSERT, because the fatal form needs a function returning void. The
        // two rows are the two barcodes of 0001.
        EXPECT_EQ(form->dtsBarCode.rowCount(), 2);
        form->dtsBarCode.setValue(0, QStringLiteral("Num"), 3);
        // A row with zero copies must add nothing to any output, so every result below comes from
        // the first barcode alone.
        form->dtsBarCode.setValue(1, QStringLiteral("Num"), 0);
        return form;
    }
    // Held by the fixture so the raw pointer from openThreeCopies() stays valid until TearDown or
    // the next call.
    std::unique_ptr<TfrmPrintBarcode> m_labels;

    // Decodes one exported file from GBK and requires a line break after the last line too. That
    // final break would yield an empty last piece, which SkipEmptyParts drops; blank lines in
    // between are dropped as well.
    QStringList gbkLines(const QString &file)
    {
        QFile f(QDir(home).filePath(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        QStringDecoder gbk("GBK");
        const QString text = gbk(f.readAll());
        EXPECT_TRUE(text.isEmpty() || text.endsWith(QStringLiteral("\r\n")));
        return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    QString home;
};

TEST_P(LabelsTest, ThreeCopiesGiveThreeLinesInEveryTextFileAndThreeStoredLabels)
{
    loginAdmin();
    auto *form = openThreeCopies();
    RecordingScope boxes;
    // The chosen name is any.txt, yet the files read below have fixed names in the same folder.
    ScopedSaveFileDialog saveAs([&](QWidget *, const QString &, const QString &) { return QDir(home).filePath(QStringLiteral("any.txt")); });
    form->suiButton5->click();
    EXPECT_EQ(gbkLines(QStringLiteral("Style.txt")), QStringList(3, QStringLiteral("007")));
    // The exported price is the sale price 199.9, not the purchase price 88.5.
    EXPECT_EQ(gbkLines(QStringLiteral("Price.txt")), QStringList(3, QStringLiteral("199.9")));
    EXPECT_EQ(gbkLines(QStringLiteral("Color.txt")), QStringList(3, QStringLiteral("黑色")));
    EXPECT_EQ(gbkLines(QStringLiteral("Size.txt")), QStringList(3, QStringLiteral("38")));
    EXPECT_EQ(gbkLines(QStringLiteral("BarCode.txt")), QStringList(3, QStringLiteral("0070138")));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("共导出3 个条码数据！")});

    // Direct print: three rows in the label store, printed as three labels.
    QStringList printed;
    // The replacement keeps the page texts instead of printing. It captures a local by reference,
    // so the previous printer is put back right after the click, and the preview section then runs
    // with it.
    auto previous = setDirectPrinter([&](const report::RenderedReport &r) { printed = r.pageTexts(0); });
    form->suiButton6->click();
    setDirectPrinter(previous);
    Connection store;
    ConnectParams params;
    params.file = TfrmPrintBarcode::LabelStoreFile();
    params.mustExist = true;
    store.open(params);
    const Dataset rows = store.query(QStringLiteral("SELECT 条形码, 商品名称, 颜色, 参考进价, 参考销价 FROM barcode"));
    ASSERT_EQ(rows.rowCount(), 3);
    // Looks at the last row, to show that the third copy is filled in like the first.
    EXPECT_EQ(rows.value(2, QStringLiteral("条形码")).toString(), QStringLiteral("0070138"));
    EXPECT_DOUBLE_EQ(rows.value(2, QStringLiteral("参考进价")).toDouble(), 88.5);
    // Closed before the button is clicked again below, since that print works with the same label
    // store.
    store.close();
    EXPECT_EQ(printed.count(QStringLiteral("短靴")), 3);

    // A machine without a printer opens the labels in the preview, which can save a PDF.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        // Records boxes for this section only, so the earlier export message does not count
        // against the preview.
        RecordingScope noBoxes;
        QStringList previewed;
        {
            // The callback reads the preview while it is open; the inner braces end its
            // registration before the checks.
            auto modal = runModal([&](QWidget *w) {
                if (auto *preview = qobject_cast<report::ReportPreview *>(w))
                    previewed = preview->report().pageTexts(0);
            });
            form->suiButton6->click();
            pumpEvents();
        }
        EXPECT_EQ(previewed.count(QStringLiteral("短靴")), 3);
        EXPECT_TRUE(noBoxes.shown.empty()) << noBoxes.shown.value(0).text.toStdString();
    }

    // Excel: one row per copy under the Chinese titles.
    ScopedSaveFileDialog xls([&](QWidget *, const QString &, const QString &) { return QDir(home).filePath(QStringLiteral("labels")); });
    // The dialog answers with a name that has no extension, and the file is read back as
    // labels.xls, so the export has to add it.
    form->suiButton1->click();
    const auto cells = tavro::test::readXlsBack(QDir(home).filePath(QStringLiteral("labels.xls")));
    // One title row plus three copies; cells[3] is therefore the last copy.
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0].value(0).toString(), QStringLiteral("条形码"));
    EXPECT_EQ(cells[0].value(8).toString(), QStringLiteral("参考进价"));
    EXPECT_EQ(cells[3].value(0).toString(), QStringLiteral("0070138"));
}

TEST_P(LabelsTest, ThePurchasePriceLeavesTheFormOnlyForOperatorsWhoMaySeeIt)
{
    loginOp11();   // no right on the purchase-price pseudo-module
    auto *form = openThreeCopies();
    const Dataset copies = form->LabelCopies();
    ASSERT_EQ(copies.rowCount(), 3);
    // The masked price is null, not zero, so it cannot be mistaken for a real price.
    EXPECT_TRUE(copies.isNull(QStringLiteral("BRefPrice")));
    EXPECT_DOUBLE_EQ(copies.value(0, QStringLiteral("SRefPrice")).toDouble(), 199.9);
    // Discards the pages: here only the rows written to the label store matter.
    auto previous = setDirectPrinter([](const report::RenderedReport &) {});
    form->suiButton6->click();
    setDirectPrinter(previous);
    Connection store;
    ConnectParams params;
    params.file = TfrmPrintBarcode::LabelStoreFile();
    store.open(params);
    // The store is a file of its own, so masking in the form is not enough: all three copies must
    // be stored with NULL in the price column.
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM barcode WHERE 参考进价 IS NULL")).toInt(), 3);
    store.close();

    loginAdmin();
    // The form stays open across the change of login, which shows that the right is looked up when
    // the copies are made and not once at opening.
    EXPECT_DOUBLE_EQ(form->LabelCopies().value(0, QStringLiteral("BRefPrice")).toDouble(), 88.5);
}

// The dialog is opened for goods 0001 with 3 and 0 copies, yet the export also holds the barcode
// of 0002. Neither the goods shown nor the copy counts limit it.
TEST_P(LabelsTest, TheHandheldFileHoldsEveryBarcodeOfTheDatabase)
{
    loginAdmin();
    auto *form = openThreeCopies();
    ScopedSaveFileDialog saveAs([&](QWidget *, const QString &, const QString &) { return QDir(home).filePath(QStringLiteral("pda.XML")); });
    form->suiButton7->click();
    QFile f(QDir(home).filePath(QStringLiteral("pda.XML")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    QStringList barcodes, quantities;
    // readNextStartElement() steps into a Record's children after the continue and moves to the
    // next sibling once a ReNo is finished. It returns false at the enclosing end tag, which ends
    // the loop.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"Record")
            continue;
        if (xml.name() == u"ReNo") {
            QStringList fields;
            while (xml.readNextStartElement()) {
                fields << xml.name().toString();
                // Reads up to the field's end tag, so the inner loop can go on to the next field.
                const QString text = xml.readElementText();
                if (fields.last() == u"BarCode")
                    barcodes << text;
                if (fields.last() == u"Quantity")
                    quantities << text;
            }
            // Compares names and order for each record, so a missing, extra or moved field fails.
            EXPECT_EQ(fields, (QStringList{"GoodsNo", "BarCode", "ColorNo", "SizeNo", "GoodsCode", "GoodsName", "ColorName", "SizeName", "Quantity"}));
        }
    }
    // A malformed file also ends the loops early; this tells that apart from a normal end.
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(barcodes, (QStringList{"0070138", "0070239", "0080138"}));
    EXPECT_EQ(quantities, QStringList(3, QStringLiteral("0")));
}

TEST_P(LabelsTest, ADocumentsColourSizeRowsGiveTheListAndAVariantWithoutBarcodeKeepsItsCopies)
{
    db().exec(QStringLiteral("CREATE TABLE TstBillDetail (OrderNo VARCHAR(20), SerialNo INTEGER, GoodsNo VARCHAR(20))"));
    db().exec(QStringLiteral("CREATE TABLE TstBillDetailCS (OrderNo VARCHAR(20), SerialNo INTEGER, ColorNo VARCHAR(20), SizeNo VARCHAR(20), Quantity REAL)"));
    insert("INSERT INTO TstBillDetail VALUES (?,?,?)", {{"D1", 1, "0001"}, {"D2", 1, "0002"}});
    // D1 has C1/S1 twice and C1/S2 five times; the nine pieces belong to D2 and must not appear in
    // the list.
    insert("INSERT INTO TstBillDetailCS VALUES (?,?,?,?,?)", {{"D1", 1, "C1", "S1", 2.0}, {"D1", 1, "C1", "S2", 5.0}, {"D2", 1, "C1", "S1", 9.0}});
    loginAdmin();
    TfrmPrintBarcode form;
    form.strBTableDetail = QStringLiteral("TstBillDetail");
    form.strBTableDetailCS = QStringLiteral("TstBillDetailCS");
    // All three names have to be set before show(), which fills the list from them.
    form.strBOrderNo = QStringLiteral("D1");
    form.show();
    pumpEvents();
    ASSERT_EQ(form.dtsBarCode.rowCount(), 2);
    EXPECT_EQ(form.dtsBarCode.value(0, QStringLiteral("BarCode")).toString(), QStringLiteral("0070138"));
    EXPECT_DOUBLE_EQ(form.dtsBarCode.value(0, QStringLiteral("Num")).toDouble(), 2);
    EXPECT_TRUE(form.dtsBarCode.value(1, QStringLiteral("BarCode")).isNull());
    EXPECT_DOUBLE_EQ(form.dtsBarCode.value(1, QStringLiteral("Num")).toDouble(), 5);
    // 2 + 5 = 7: the variant without a barcode is still counted in the copies.
    EXPECT_EQ(form.LabelCopies().rowCount(), 7);

    // A goods code typed into the box and Enter append its barcodes with one copy each; the box
    // keeps the focus for the next code (Enter elsewhere in the form moves to the next input).
    form.activateWindow();
    // Key focus needs an active window; without the wait, focusWidget() could be null and the
    // focus check below would fail.
    tavro::test::waitForActive(&form);
    form.suiEdtGoods->setFocus();
    QTest::keyClicks(form.suiEdtGoods, QStringLiteral("008"));
    QTest::keyClick(form.suiEdtGoods, Qt::Key_Return);
    pumpEvents();
    // The document's two rows stay and one is added: code 008 is goods 0002, which has a single
    // barcode.
    ASSERT_EQ(form.dtsBarCode.rowCount(), 3);
    EXPECT_EQ(form.dtsBarCode.value(2, QStringLiteral("BarCode")).toString(), QStringLiteral("0080138"));
    EXPECT_EQ(form.dtsBarCode.value(2, QStringLiteral("Num")).toInt(), 1);
    EXPECT_EQ(QApplication::focusWidget(), form.suiEdtGoods);

    // A table name that is no plain identifier never reaches the SQL text.
    RecordingScope boxes;
    // Only the detail table name is bad; the other two values are valid, so the refusal can come
    // from nothing else.
    TfrmPrintBarcode bad;
    bad.strBTableDetail = QStringLiteral("TstBillDetail; DROP TABLE JBGoods");
    bad.strBTableDetailCS = QStringLiteral("TstBillDetailCS");
    bad.strBOrderNo = QStringLiteral("D1");
    bad.show();
    pumpEvents();
    // Exactly one message box, and the next check shows that both goods are still there.
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBGoods")).toInt(), 2);
}

TEST_P(LabelsTest, TheDefaultTemplatePrintsOneLabelPerCopyWithItsBarcode)
{
    loginAdmin();
    // Sends the template print to the preview, where the callback can read the rendered report.
    Login().AccPrintPreview = true;
    auto *form = openThreeCopies();
    // Three copies of the first barcode plus one of the second make the four labels expected
    // below.
    form->dtsBarCode.setValue(1, QStringLiteral("Num"), 1);
    QStringList texts;
    int barcodes = 0;
    {
        auto modal = runModal([&](QWidget *w) {
            auto *preview = qobject_cast<report::ReportPreview *>(w);
            // A failed ASSERT here leaves only the callback; the counts after it then fail because
            // texts stays empty and barcodes zero.
            ASSERT_TRUE(preview);
            texts = preview->report().pageTexts(0);
            // Counts barcode objects on the first page only, so all four labels are expected to
            // fit there.
            for (const report::RenderItem &item : preview->report().pages[0].items)
                barcodes += item.object->kind == report::ObjectKind::Barcode ? 1 : 0;
        });
        QAction *item = nullptr;
        for (QAction *a : form->suiPrintMenu->actions())
            if (a->text() == QStringLiteral("商品条码标签"))
                item = a;
        ASSERT_TRUE(item);
        item->trigger();
        pumpEvents();
    }
    EXPECT_EQ(texts.count(QStringLiteral("短靴")), 4);
    EXPECT_EQ(barcodes, 4);
    // White is the colour of the second barcode, which has one copy. filter() matches part of a
    // text, whereas the count() above needs the whole text.
    EXPECT_EQ(texts.filter(QStringLiteral("白色")).size(), 1);
}

} // namespace

// Runs the five tests once for each engine the macro supplies; a TEST_P suite runs nothing until
// it is instantiated.
TAVRO_INSTANTIATE_ENGINES(LabelsTest);
