// Template text round trips, barcodes read back by a scanner library, pictures.
#include "reportfixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

using namespace tavro;
using namespace tavro::report;
using namespace tavro::report::test;

namespace {

// A template with markup characters, quotes, variables, several object kinds and many settings, so
// that a value lost while saving or loading shows up in the XML or in the rendered page.
ReportTemplate richTemplate()
{
    ReportTemplate t;
    t.name = QStringLiteral("模板 & <样式>");
    // The four margins differ, so one read back in place of another would change the XML.
    t.page = PageSetup{148, 210, 8, 9, 10, 11, true};
    // Holds a field name and is not printed: the round trip test reads it back and passes it as
    // the sort of the data source.
    t.variables.push_back({QStringLiteral("StortStr"), QStringLiteral("GoodsCode")});
    t.variables.push_back({QStringLiteral("标题"), QStringLiteral("'商品<清单>'")});
    ReportObject title = textObject(QStringLiteral("[标题] \"引号\" & 'x'"), 0, 100, 8);
    title.bold = true;
    title.fontSize = 14;
    title.hAlign = HAlign::Center;
    title.frame = 15;
    title.fill = QColor(240, 240, 240);
    t.bands.push_back(band(BandKind::ReportTitle, {title}, {}, 12));
    ReportObject code = textObject(QStringLiteral("[GoodsCode]"), 0, 30);
    ReportObject amount;
    amount.kind = ObjectKind::Field;
    // A Field object names its field directly, here with the dataset in front, and needs no
    // bracketed expression in its text.
    amount.field = QStringLiteral("Goods.Amount");
    amount.format = QStringLiteral("#,##0.00");
    amount.x = 35;
    amount.hAlign = HAlign::Right;
    ReportObject rule;
    rule.kind = ObjectKind::Line;
    rule.y = 6;
    rule.width = 120;
    // With no height the line is horizontal; at 6 mm it lies inside the 7 mm band.
    rule.height = 0;
    ReportObject box;
    box.kind = ObjectKind::Rect;
    box.x = 125;
    box.width = 5;
    box.height = 5;
    Band data = band(BandKind::MasterData, {code, amount, rule, box}, QStringLiteral("Goods"), 7);
    data.stretch = true;
    t.bands.push_back(data);
    t.bands.push_back(band(BandKind::Summary, {textObject(QStringLiteral("合计 [SUM(Amount)]"))}));
    return t;
}

// Decodes every symbol of a PNG file with zbarimg: "TYPE:data" lines, sorted.
QStringList decode(const QString &png)
{
    QStringList lines = runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The scanner may report the symbols in any order, so they are sorted, and the list compared
    // with them has to be in sorted order too.
    lines.sort();
    return lines;
}

ReportObject barcode(const QString &kind, const QString &text, double x, double y, double w, double h)
{
    ReportObject o = makeObject(ObjectKind::Barcode, text, x, y, w, h);
    o.symbology = kind;
    return o;
}

} // namespace

TEST(ReportTemplates, SavedExportedImportedAndRenderedGiveTheSameOutput)
{
    const Dataset goods = makeDataset({QStringLiteral("GoodsCode"), QStringLiteral("Amount")},
                                      {{QStringLiteral("002"), 12.5}, {QStringLiteral("001"), 1000.0}});
    const ReportTemplate original = richTemplate();
    const QByteArray xml = original.toXml();

    // Export to a file and import it back, as the template manager does.
    const QString file = scratchFile(QStringLiteral("round.frf"));
    {
        // The inner block closes the file before it is opened again; bytes still buffered by QFile
        // might otherwise be missing when it is read.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const ReportTemplate imported = ReportTemplate::fromXml(f.readAll());
    // Writing the imported template again must give the same bytes, which covers everything toXml
    // writes without comparing member by member.
    EXPECT_EQ(imported.toXml(), xml);
    EXPECT_EQ(imported.name, original.name);
    // The lower-case name shows that variables are looked up without regard to letter case.
    EXPECT_EQ(imported.variable(QStringLiteral("stortstr")), QStringLiteral("GoodsCode"));
    EXPECT_TRUE(imported.page.landscape);

    // The variable yields "GoodsCode", so 001 is printed before 002 although the dataset holds
    // them the other way round.
    const std::vector<DataSource> sources = {{QStringLiteral("Goods"), &goods, imported.variable(QStringLiteral("StortStr"))}};
    const RenderedReport a = render(original, sources);
    const RenderedReport b = render(imported, sources);
    ASSERT_EQ(a.pageCount(), b.pageCount());
    EXPECT_EQ(a.pageTexts(0), b.pageTexts(0));
    // The line and the rectangle add no entry here. Only Amount has a format, so the rows show
    // 1,000.00 and 12.50 but the sum is a plain 1012.5.
    EXPECT_EQ(a.pageTexts(0), (QStringList{QStringLiteral("商品<清单> \"引号\" & 'x'"), QStringLiteral("001"), QStringLiteral("1,000.00"),
                                           QStringLiteral("002"), QStringLiteral("12.50"), QStringLiteral("合计 1012.5")}));
    const QString pdfA = scratchFile(QStringLiteral("a.pdf")), pdfB = scratchFile(QStringLiteral("b.pdf"));
    a.writePdf(pdfA);
    b.writePdf(pdfB);
    // The PDFs are compared by their text, as the files themselves can differ in details such as
    // the creation time. The page images below cover what text cannot show.
    EXPECT_EQ(pdfText(pdfA), pdfText(pdfB));
    EXPECT_EQ(a.pageImage(0, 72), b.pageImage(0, 72));
}

TEST(ReportTemplates, BytesThatAreNoTemplateAreRefusedWithAReason)
{
    // The cases go from no bytes through a foreign format and a foreign root element to unknown or
    // malformed parts and cut-off XML. The space after \x02 ends the hex escape; without it the b
    // of "binary" would be read as another hex digit.
    const struct {
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {QByteArray(), "模板内容为空"},
        {QByteArray("FRF\x01\x02 binary"), "不是打印模板文件"},
        {QByteArray("<Other/>"), "不是打印模板文件"},
        {QByteArray("<Report><Band type=\"Nope\"/></Report>"), "未知的区域类型“Nope”"},
        {QByteArray("<Report><Band type=\"MasterData\"><Blob/></Band></Report>"), "未知的对象类型“Blob”"},
        {QByteArray("<Report><Band type=\"MasterData\" height=\"x\"/></Report>"), "模板属性 height 的值“x”不是数字"},
        {QByteArray("<Report><Band type=\"MasterData\">"), "模板格式错误"},
    };
    for (const auto &c : cases) {
        try {
            ReportTemplate::fromXml(c.bytes);
            ADD_FAILURE() << c.bytes.constData();
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << c.bytes.constData() << ": " << e.text().toStdString();
        }
    }
}

TEST(ReportBarcodes, SymbolsDecodeBackToTheirData)
{
    // Code has 12 digits and the symbol adds the check digit: the weighted sum of 690123456789 is
    // 128, so 2 completes it to 130 and the scanner reads 6901234567892.
    const Dataset goods = makeDataset({QStringLiteral("BarCode"), QStringLiteral("Code")},
                                      {{QStringLiteral("TA0001-01-42"), QStringLiteral("690123456789")}});
    ReportTemplate t;
    // The 5 mm margins leave 170 by 80 mm, enough for the 70 mm band, so the four symbols stand on
    // one page with space between them.
    t.page = PageSetup{180, 90, 5, 5, 5, 5, false};
    t.bands.push_back(band(BandKind::MasterData,
                           {barcode(QStringLiteral("Code128"), QStringLiteral("[BarCode]"), 10, 0, 70, 20),
                            barcode(QStringLiteral("EAN13"), QStringLiteral("[Code]"), 100, 0, 50, 25),
                            barcode(QStringLiteral("QR"), QStringLiteral("https://tavro.example/g/[BarCode]"), 10, 35, 30, 30),
                            barcode(QStringLiteral("Code39"), QStringLiteral("ABC-123"), 100, 40, 60, 18)},
                           QStringLiteral("Goods"), 70));
    const RenderedReport r = render(t, {{QStringLiteral("Goods"), &goods}});
    const QStringList expected = {QStringLiteral("CODE-128:TA0001-01-42"), QStringLiteral("CODE-39:ABC-123"),
                                  QStringLiteral("EAN-13:6901234567892"),
                                  QStringLiteral("QR-Code:https://tavro.example/g/TA0001-01-42")};

    const QString png = scratchFile(QStringLiteral("barcodes.png"));
    ASSERT_TRUE(r.pageImage(0, 300).save(png));
    EXPECT_EQ(decode(png), expected);

    // The same symbols survive the PDF.
    const QString pdf = scratchFile(QStringLiteral("barcodes.pdf"));
    r.writePdf(pdf);
    // With -singlefile pdftoppm adds no page number to the name, so the picture is exactly the
    // barcodes-pdf.png that is decoded next.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                         pdf, scratchFile(QStringLiteral("barcodes-pdf"))});
    EXPECT_EQ(decode(scratchFile(QStringLiteral("barcodes-pdf.png"))), expected);
}

TEST(ReportBarcodes, DataASymbologyCannotEncodeDrawsAMarkNotACrash)
{
    const Dataset goods = makeDataset({QStringLiteral("Code")}, {{QStringLiteral("ABC")}});
    ReportTemplate t;
    // EAN-13 encodes digits only, so "ABC" cannot be drawn, and the second object names a
    // symbology that does not exist. The page must still be rendered, and the scanner must find no
    // symbol on it.
    t.bands.push_back(band(BandKind::MasterData, {barcode(QStringLiteral("EAN13"), QStringLiteral("[Code]"), 0, 0, 40, 20),
                                                  barcode(QStringLiteral("Nope"), QStringLiteral("1"), 50, 0, 40, 20)},
                           QStringLiteral("Goods"), 25));
    const RenderedReport r = render(t, {{QStringLiteral("Goods"), &goods}});
    const QImage img = r.pageImage(0, 100);
    EXPECT_FALSE(img.isNull());
    EXPECT_TRUE(decode([&] {
                    const QString png = scratchFile(QStringLiteral("bad.png"));
                    img.save(png);
                    return png;
                }()).isEmpty());
}

TEST(ReportPictures, PicturesComeFromAFieldOrAFile)
{
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray bytes;
    // Encodes the red picture as PNG bytes in memory, the form in which the Photo field carries
    // it.
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    red.save(&buf, "PNG");
    QImage blue(10, 10, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString file = scratchFile(QStringLiteral("blue.png"));
    blue.save(file);

    const Dataset goods = makeDataset({QStringLiteral("Photo")}, {{bytes}});
    ReportTemplate t;
    t.page = PageSetup{100, 60, 0, 0, 0, 0, false};
    ReportObject fromField;
    fromField.kind = ObjectKind::Picture;
    fromField.field = QStringLiteral("Photo");
    fromField.width = 40;
    fromField.height = 20;
    ReportObject fromFile = fromField;
    // The copy would otherwise still name the Photo field; clearing it leaves the file as the only
    // source.
    fromFile.field.clear();
    fromFile.file = file;
    fromFile.x = 50;
    t.bands.push_back(band(BandKind::MasterData, {fromField, fromFile}, QStringLiteral("Goods"), 20));
    const QImage page = render(t, {{QStringLiteral("Goods"), &goods}}).pageImage(0, 254);   // 10 px per mm
    // Pixel (200, 100) is 20 mm across and 10 mm down, the centre of the first box. The red
    // picture is 2:1 like its box and fills it.
    EXPECT_EQ(page.pixelColor(200, 100), QColor(Qt::red));
    // The second box runs from 50 to 90 mm. The square picture takes the middle 20 mm, from 60 to
    // 80, so 70 mm is blue and 55 mm is still blank paper.
    EXPECT_EQ(page.pixelColor(700, 100), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(550, 100), QColor(Qt::white));   // kept aspect: 20 mm square, centred
}
