// The preview window and the designer, driven headless.
#include "reportfixture.h"
#include "tavro/report/designer.h"
#include "tavro/report/preview.h"
#include "tavro/test/screenshot.h"

#include <QAction>
#include <QCoreApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPrinter>
#include <QSpinBox>
#include <QTreeWidget>

using namespace tavro;
using namespace tavro::report;
using namespace tavro::report::test;

namespace {

// A one-band list under a page header that prints the page number, so a test can tell from the
// text alone which page it is looking at. The page is small enough that 20 rows already fill four
// of them.
ReportTemplate listTemplate()
{
    ReportTemplate t;
    t.name = QStringLiteral("商品清单");
    t.page = PageSetup{100, 60, 10, 10, 10, 10, false};
    t.bands.push_back(band(BandKind::PageHeader, {textObject(QStringLiteral("第[Page#]页"))}));
    t.bands.push_back(band(BandKind::MasterData, {textObject(QStringLiteral("[GoodsCode]"))}, QStringLiteral("Goods")));
    return t;
}

// Rows run from G1 with quantity 1 up to Gn with quantity n. Qty is the second column, and the
// designer test picks it from the field tree by that position.
Dataset goodsRows(int n)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QVariantList{QStringLiteral("G%1").arg(i), i};
    return makeDataset({QStringLiteral("GoodsCode"), QStringLiteral("Qty")}, rows);
}

} // namespace

// Drives the window through its named actions and widgets. The choosers and the message presenter
// are process-wide functions returned by reference, so each is copied, replaced for one step and
// put back. The replacements capture locals of this test and must not outlive it.
TEST(ReportPreviewWindow, NavigatesZoomsExportsAndPrints)
{
    const Dataset goods = goodsRows(20);   // 34 mm of rows a page: five rows, four pages
    ReportPreview preview(render(listTemplate(), {{QStringLiteral("Goods"), &goods}}));
    preview.show();
    ASSERT_EQ(preview.pageCount(), 4);
    auto *pageBox = preview.findChild<QSpinBox *>(QStringLiteral("spnPage"));
    ASSERT_TRUE(pageBox);
    preview.findChild<QAction *>(QStringLiteral("actLast"))->trigger();
    // Pages count from 0 in currentPage() and from 1 in the spin box, so the last of four pages is
    // 3 here and 4 there.
    EXPECT_EQ(preview.currentPage(), 3);
    EXPECT_EQ(pageBox->value(), 4);
    // On the last page Next has nowhere to go, and the page must stay at 3 instead of running past
    // the end.
    preview.findChild<QAction *>(QStringLiteral("actNext"))->trigger();
    EXPECT_EQ(preview.currentPage(), 3);
    preview.findChild<QAction *>(QStringLiteral("actPrior"))->trigger();
    EXPECT_EQ(preview.currentPage(), 2);
    pageBox->setValue(1);
    EXPECT_EQ(preview.currentPage(), 0);

    auto *zoom = preview.findChild<QComboBox *>(QStringLiteral("cmbZoom"));
    zoom->setCurrentIndex(4);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the signal is
    // sent by hand. The entry at index 4 stands for a zoom of 2.0.
    emit zoom->activated(4);
    EXPECT_DOUBLE_EQ(preview.zoom(), 2.0);
    tavro::test::saveScreenshot(&preview, QStringLiteral("report-preview"));

    // Export asks for a file name and appends the ending when it is missing.
    const QString base = scratchFile(QStringLiteral("preview-export"));
    auto savedChooser = ReportPreview::pdfFileChooser();
    ReportPreview::pdfFileChooser() = [&](QWidget *, const QString &suggested) {
        EXPECT_EQ(suggested, QStringLiteral("商品清单.pdf"));
        // The answer carries no ending, yet the file looked for below is the same path with ".pdf"
        // added.
        return base;
    };
    preview.findChild<QAction *>(QStringLiteral("actExportPdf"))->trigger();
    ReportPreview::pdfFileChooser() = savedChooser;
    EXPECT_EQ(pdfPages(base + QStringLiteral(".pdf")), 4);

    // Printing honours the chosen page range.
    const QString printed = scratchFile(QStringLiteral("printed.pdf"));
    auto savedPrinter = ReportPreview::printerChooser();
    ReportPreview::printerChooser() = [&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        printer.setPrintRange(QPrinter::PageRange);
        // Printer pages count from 1 and both ends are included: 2 to 3 gives two pages, with the
        // second page's header in the text and the first page's absent.
        printer.setFromTo(2, 3);
        return true;
    };
    preview.findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
    ReportPreview::printerChooser() = savedPrinter;
    EXPECT_EQ(pdfPages(printed), 2);
    EXPECT_TRUE(pdfText(printed).contains(QStringLiteral("第2页")));
    EXPECT_FALSE(pdfText(printed).contains(QStringLiteral("第1页")));

    // A file that cannot be written is reported, not thrown.
    QString shown;
    auto savedPresenter = reportMessagePresenter();
    reportMessagePresenter() = [&](QWidget *, const QString &text) { shown = text; };
    EXPECT_FALSE(preview.exportPdf(QStringLiteral("/nonexistent-folder/x.pdf")));
    reportMessagePresenter() = savedPresenter;
    EXPECT_TRUE(shown.contains(QStringLiteral("无法写入文件"))) << shown.toStdString();
}

// A title with a "/" ("分颜色/尺码") proposes one whole file name, the "/" no folder.
TEST(ReportPreviewWindow, ATitleWithASlashProposesAWholeFileName)
{
    const Dataset goods = goodsRows(1);
    ReportTemplate t = listTemplate();
    // Each title goes through a fresh preview, since the proposed name comes from the report that
    // was rendered.
    for (const char *title : {"库存数量明细表(分颜色/尺码)", "费用/收入项目列表"}) {
        t.name = QString::fromUtf8(title);
        ReportPreview preview(render(t, {{QStringLiteral("Goods"), &goods}}));
        QString proposed;
        auto savedChooser = ReportPreview::pdfFileChooser();
        ReportPreview::pdfFileChooser() = [&](QWidget *, const QString &suggested) {
            proposed = suggested;
            // An empty answer names no file; only the proposal captured above matters to this
            // test.
            return QString();
        };
        preview.findChild<QAction *>(QStringLiteral("actExportPdf"))->trigger();
        ReportPreview::pdfFileChooser() = savedChooser;
        // For example, "费用/收入项目列表" must be proposed as "费用-收入项目列表.pdf".
        EXPECT_EQ(proposed, QString(t.name).replace(QLatin1Char('/'), QLatin1Char('-')) + QStringLiteral(".pdf"));
        // fileName() cuts everything up to the last separator, so it equals the whole proposal
        // only if no separator is left in it.
        EXPECT_EQ(QFileInfo(proposed).fileName(), proposed);
    }
}

// Walks one template through the designer: bands, a field, properties, moves, a save and a refused
// save. Band and object numbers are positions in the current template, so they shift whenever a
// band is added or moved.
TEST(ReportDesignerWindow, PlacesBandsAndFieldsEditsPropertiesAndSaves)
{
    const Dataset goods = goodsRows(3);
    ReportTemplate t;
    t.name = QStringLiteral("新模板");
    ReportDesigner designer(t, {{QStringLiteral("Goods"), &goods}});
    designer.show();

    // The title, data and header bands are added in this order but end up at 0, 2 and 1. The
    // indices returned here may be outdated by a later insertion, so the test goes on with fixed
    // positions.
    const int title = designer.addBand(BandKind::ReportTitle);
    const int data = designer.addBand(BandKind::MasterData);
    const int header = designer.addBand(BandKind::PageHeader);
    // Bands keep print order whatever the order they were added in.
    ASSERT_EQ(designer.reportTemplate().bands.size(), 3u);
    EXPECT_EQ(designer.reportTemplate().bands[0].kind, BandKind::ReportTitle);
    EXPECT_EQ(designer.reportTemplate().bands[1].kind, BandKind::PageHeader);
    EXPECT_EQ(designer.reportTemplate().bands[2].kind, BandKind::MasterData);
    // No dataset was named when the band was added; the designer bound it to the only one it was
    // given.
    EXPECT_EQ(designer.reportTemplate().bands[2].dataset, QStringLiteral("Goods"));
    Q_UNUSED(title);
    Q_UNUSED(data);
    Q_UNUSED(header);

    // A field picked from the list lands in the selected band.
    designer.select(2);
    auto *fields = designer.findChild<QTreeWidget *>(QStringLiteral("tvFields"));
    ASSERT_TRUE(fields);
    // The tree's top level holds the datasets and their children the columns, so child 1 of item 0
    // is the second column of Goods.
    QTreeWidgetItem *qty = fields->topLevelItem(0)->child(1);
    ASSERT_EQ(qty->text(0), QStringLiteral("Qty"));
    emit fields->itemDoubleClicked(qty, 0);
    ASSERT_EQ(designer.reportTemplate().bands[2].objects.size(), 1u);
    EXPECT_EQ(designer.reportTemplate().bands[2].objects[0].field, QStringLiteral("Goods.Qty"));

    // Properties edit the selected object.
    auto *format = designer.findChild<QLineEdit *>(QStringLiteral("edtFormat"));
    ASSERT_TRUE(format);
    format->setText(QStringLiteral("0.00"));
    // setText does not emit textEdited, which Qt keeps for typing, so the edit is signalled by
    // hand. setValue on the spin box below emits its own change signal.
    emit format->textEdited(format->text());
    auto *width = designer.findChild<QDoubleSpinBox *>(QStringLiteral("spnWidth"));
    width->setValue(44);
    designer.moveObject(2, 0, 12.5, 100);   // kept inside the band
    // This refers into the live template, so it is read before the addObject calls below, which
    // may move the objects in memory.
    const ReportObject &placed = designer.reportTemplate().bands[2].objects[0];
    EXPECT_EQ(placed.format, QStringLiteral("0.00"));
    EXPECT_DOUBLE_EQ(placed.width, 44);
    EXPECT_DOUBLE_EQ(placed.x, 12.5);
    // The y of 100 asked for is pulled back until the object's lower edge meets the band's, while
    // x fits and stays at 12.5.
    EXPECT_DOUBLE_EQ(placed.y, designer.reportTemplate().bands[2].height - placed.height);

    const int text = designer.addObject(0, ObjectKind::Text);
    designer.object(0, text)->text = QStringLiteral("清单 [Page#]");
    designer.addObject(2, ObjectKind::Barcode);
    // Moves the page header from position 1 to 0, which pushes the title, with the text just
    // added, down to 1.
    designer.moveBand(1, -1);
    EXPECT_EQ(designer.reportTemplate().bands[0].kind, BandKind::PageHeader);
    EXPECT_TRUE(designer.isModified());
    designer.select(2, 1);
    // Lets pending layout and paint events run, so that the picture shows the selection just made.
    QCoreApplication::processEvents();
    tavro::test::saveScreenshot(&designer, QStringLiteral("report-designer"));

    // Saving hands the template to the caller's save path.
    QByteArray saved;
    designer.setSaveHandler([&](const ReportTemplate &tmpl) { saved = tmpl.toXml(); });
    ASSERT_TRUE(designer.save());
    EXPECT_FALSE(designer.isModified());
    // Reading the saved XML back and rendering it shows that the bands, the field, its format and
    // the text all survive the round trip.
    const ReportTemplate back = ReportTemplate::fromXml(saved);
    const RenderedReport r = render(back, {{QStringLiteral("Goods"), &goods}});
    // The title gives "清单 1" with the page number filled in, and the three quantities follow in
    // the 0.00 format. The barcode adds no entry to the page's texts.
    EXPECT_EQ(r.pageTexts(0), (QStringList{QStringLiteral("清单 1"), QStringLiteral("1.00"), QStringLiteral("2.00"), QStringLiteral("3.00")}));

    // A refusing save path shows its reason and keeps the designer dirty.
    designer.removeObject(2, 1);
    QString shown;
    auto savedPresenter = reportMessagePresenter();
    reportMessagePresenter() = [&](QWidget *, const QString &msg) { shown = msg; };
    // The exception thrown here must not leave save(); it comes back as a false result and its
    // text goes to the presenter.
    designer.setSaveHandler([](const ReportTemplate &) { throw ReportError(QStringLiteral("没有权限")); });
    EXPECT_FALSE(designer.save());
    reportMessagePresenter() = savedPresenter;
    EXPECT_EQ(shown, QStringLiteral("没有权限"));
    EXPECT_TRUE(designer.isModified());
    designer.setSaveHandler({});
}
