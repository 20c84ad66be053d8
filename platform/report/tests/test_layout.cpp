// Layout of bands over master and detail data: page breaks, repeated headers, groups, sums,
// columns, stretching; and the PDF written from it.
#include "reportfixture.h"

#include "tavro/report/listtemplate.h"

#include <QFile>
#include <QFontMetricsF>

using namespace tavro;
using namespace tavro::report;
using namespace tavro::report::test;

namespace {

// A sales document that repeats header, detail rows and footer for each master row. The sums have
// two scopes: in the detail footer they cover the rows of one order (1300.5, then 300), in the
// summary the rows of both orders (1600.5).
ReportTemplate documentTemplate()
{
    ReportTemplate t;
    t.name = QStringLiteral("销售单");
    t.bands.push_back(band(BandKind::ReportTitle, {textObject(QStringLiteral("销售出库单"))}, {}, 10));
    t.bands.push_back(band(BandKind::PageHeader, {textObject(QStringLiteral("第[Page#]页 共[TotalPages#]页"))}));
    t.bands.push_back(band(BandKind::MasterData, {textObject(QStringLiteral("单号：[OrderNo] 客户：[ClientName]"), 0, 120)},
                           QStringLiteral("Master")));
    t.bands.push_back(band(BandKind::DetailHeader, {textObject(QStringLiteral("商品名称")), textObject(QStringLiteral("数量"), 70, 30)}));
    Band detail = band(BandKind::DetailData,
                       {textObject(QStringLiteral("[GoodsName]")), textObject(QStringLiteral("[Qty]"), 70, 30),
                        textObject(QStringLiteral("[Amount]"), 110, 40)},
                       QStringLiteral("Detail"));
    // The left name is a field of the band's own dataset, the right one a field of the master; the
    // "bad link" case below relies on that order. Only detail rows that match the current master
    // row are printed under it.
    detail.link = QStringLiteral("OrderNo=OrderNo");
    // Index 2 is the [Amount] text, so this line depends on the order of the objects above. The
    // format belongs to that object alone: amounts print as 1,200.00, the sums without a format as
    // 1300.5.
    detail.objects[2].format = QStringLiteral("#,##0.00");
    t.bands.push_back(detail);
    t.bands.push_back(band(BandKind::DetailFooter, {textObject(QStringLiteral("小计：[SUM(Amount)] 行数：[COUNT()]"), 0, 120)}));
    t.bands.push_back(band(BandKind::Summary, {textObject(QStringLiteral("总计：[SUM(Detail.Amount)] 最大：[MAX(Qty)]"), 0, 120)}));
    return t;
}

// sources() hands out pointers to the two members, so the object has to stay alive while a render
// uses them.
struct DocumentData {
    Dataset master = makeDataset({QStringLiteral("OrderNo"), QStringLiteral("ClientName")},
                                 {{QStringLiteral("XS001"), QStringLiteral("华联")}, {QStringLiteral("XS002"), QStringLiteral("百盛")}});
    // The XS002 row comes first on purpose: the expected output has it under the second order, so
    // rows must be picked by the link and not by their position.
    Dataset detail = makeDataset({QStringLiteral("OrderNo"), QStringLiteral("GoodsName"), QStringLiteral("Qty"), QStringLiteral("Amount")},
                                 {{QStringLiteral("XS002"), QStringLiteral("皮靴"), 1, 300.0},
                                  {QStringLiteral("XS001"), QStringLiteral("布鞋"), 2, 100.5},
                                  {QStringLiteral("XS001"), QStringLiteral("凉鞋"), 3, 1200.0}});
    std::vector<DataSource> sources() const { return {{QStringLiteral("Master"), &master}, {QStringLiteral("Detail"), &detail}}; }
};

// The page's texts as one string, lines joined by '|'.
QString joined(const RenderedReport &r, int page) { return r.pageTexts(page).join(QLatin1Char('|')); }

} // namespace

TEST(ReportLayout, MasterDetailDocumentToPdf)
{
    DocumentData data;
    const RenderedReport r = render(documentTemplate(), data.sources());
    ASSERT_EQ(r.pageCount(), 1);
    // The page header stands above the report title, and its total page count is already filled in
    // although it comes first on the page. The detail header appears once for each order.
    EXPECT_EQ(joined(r, 0),
              QStringLiteral("第1页 共1页|销售出库单|单号：XS001 客户：华联|商品名称|数量|布鞋|2|100.50|凉鞋|3|1,200.00|"
                             "小计：1300.5 行数：2|单号：XS002 客户：百盛|商品名称|数量|皮靴|1|300.00|小计：300 行数：1|"
                             "总计：1600.5 最大：3"));

    const QString pdf = scratchFile(QStringLiteral("document.pdf"));
    r.writePdf(pdf);
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    for (const char *expected : {"销售出库单", "单号：XS001 客户：华联", "布鞋", "1,200.00", "小计：1300.5", "总计：1600.5", "第1页 共1页"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // 凉鞋 belongs to the first order and 皮靴 to the second, so the text of the PDF has to keep the
    // order of the page.
    EXPECT_LT(text.indexOf(QStringLiteral("凉鞋")), text.indexOf(QStringLiteral("皮靴")));
}

TEST(ReportLayout, PagesBreakWithRepeatedHeadersPageSumsAndTotals)
{
    QList<QVariantList> rows;
    // Rows G0001 to G0115 with quantities 1 to 115. At ten rows a page they fill eleven pages and
    // leave five rows for the twelfth, which also has room for the summary.
    for (int i = 1; i <= 115; ++i)
        rows << QVariantList{QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')), i};
    const Dataset list = makeDataset({QStringLiteral("GoodsCode"), QStringLiteral("Qty")}, rows);

    // 100 mm page, 10 mm margins, 10 mm footer and 10 mm repeated header: ten 6 mm rows a page.
    ReportTemplate t;
    t.page.width = 100;
    t.page.height = 100;
    Band header = band(BandKind::MasterHeader, {textObject(QStringLiteral("商品编号"))}, {}, 10);
    // Puts the header at the top of each of the 12 pages; the loop below expects it as the first
    // text of every one.
    header.repeatOnEveryPage = true;
    t.bands.push_back(header);
    t.bands.push_back(band(BandKind::MasterData, {textObject(QStringLiteral("[GoodsCode] [Qty]"))}, QStringLiteral("List")));
    // In a page footer SUM covers the rows of that page alone: page 1 holds 1 to 10 and shows 55,
    // the last holds 111 to 115 and shows 565. The summary's SUM covers the whole list.
    t.bands.push_back(band(BandKind::PageFooter, {textObject(QStringLiteral("本页[SUM(Qty)] 第[Page#]/[TotalPages#]页"))}, {}, 10));
    t.bands.push_back(band(BandKind::Summary, {textObject(QStringLiteral("合计[SUM(Qty)]"))}));

    const RenderedReport r = render(t, {{QStringLiteral("List"), &list}});
    ASSERT_EQ(r.pageCount(), 12);
    for (int p = 0; p < 12; ++p) {
        const QStringList texts = r.pageTexts(p);
        EXPECT_EQ(texts.first(), QStringLiteral("商品编号")) << p;
        // Page index p starts with row p * 10 + 1, so index 3 starts with "G0031 31". A row lost
        // or repeated at a page break would shift this text on the pages after it.
        EXPECT_EQ(texts.value(1), QStringLiteral("G%1 %2").arg(p * 10 + 1, 4, 10, QLatin1Char('0')).arg(p * 10 + 1)) << p;
        int pageSum = 0;
        // Adds up the page's quantities independently of the report; qMin ends the last page at
        // row 115.
        for (int i = p * 10 + 1; i <= qMin(115, p * 10 + 10); ++i)
            pageSum += i;
        EXPECT_EQ(texts.last(), QStringLiteral("本页%1 第%2/12页").arg(pageSum).arg(p + 1)) << p;
    }
    // 6670 is 115 * 116 / 2, the sum of all the quantities.
    EXPECT_TRUE(r.pageTexts(11).contains(QStringLiteral("合计6670")));
    // The footer sits at the bottom of the page whatever the rows above it.
    const RenderItem &footer = r.pages[11].items.back();
    // 100 mm of page less the 10 mm bottom margin and the 10 mm footer gives 80. The last page has
    // only five rows, so a footer placed right after the rows would stand higher.
    EXPECT_DOUBLE_EQ(footer.rect.top(), 80.0);

    const QString pdf = scratchFile(QStringLiteral("list.pdf"));
    r.writePdf(pdf);
    EXPECT_EQ(pdfPages(pdf), 12);
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("第12/12页")));
}

TEST(ReportLayout, GroupsSortedSourceAndGroupSums)
{
    const Dataset goods = makeDataset({QStringLiteral("TypeName"), QStringLiteral("GoodsCode"), QStringLiteral("Qty")},
                                      {{QStringLiteral("鞋"), QStringLiteral("003"), 5},
                                       {QStringLiteral("衣"), QStringLiteral("002"), 1},
                                       {QStringLiteral("鞋"), QStringLiteral("001"), 2},
                                       {QStringLiteral("衣"), QStringLiteral("004"), 4}});
    ReportTemplate t;
    Band gh = band(BandKind::GroupHeader, {textObject(QStringLiteral("类别：[TypeName]"))});
    // Rows with the same TypeName form one group. They lie mixed in the dataset, and the sort
    // given to render brings them together.
    gh.condition = QStringLiteral("TypeName");
    t.bands.push_back(gh);
    t.bands.push_back(band(BandKind::MasterData, {textObject(QStringLiteral("[Line#]. [GoodsCode] [Qty]"))}, QStringLiteral("Goods")));
    t.bands.push_back(band(BandKind::GroupFooter, {textObject(QStringLiteral("[TypeName]小计[SUM(Qty)]"))}));
    t.bands.push_back(band(BandKind::Summary, {textObject(QStringLiteral("共[COUNT()]行 平均[AVG(Qty)]"))}));

    // The third value of a source is its sort: TypeName descending puts 鞋 before 衣, then GoodsCode
    // ascends within each type. The sums start again with each group (2 + 5 = 7, 1 + 4 = 5), while
    // Line# runs on from 1 to 4 and the summary averages 12 / 4 = 3.
    const RenderedReport r = render(t, {{QStringLiteral("Goods"), &goods, QStringLiteral("TypeName DESC, GoodsCode")}});
    EXPECT_EQ(joined(r, 0), QStringLiteral("类别：鞋|1. 001 2|2. 003 5|鞋小计7|类别：衣|3. 002 1|4. 004 4|衣小计5|共4行 平均3"));
    // The dataset itself keeps its order.
    EXPECT_EQ(goods.value(0, QStringLiteral("GoodsCode")).toString(), QStringLiteral("003"));
}

TEST(ReportLayout, LabelsRunAcrossColumnsAndPages)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 7; ++i)
        rows << QVariantList{QStringLiteral("69%1").arg(i)};
    const Dataset labels = makeDataset({QStringLiteral("BarCode")}, rows);
    ReportTemplate t;
    // 5 mm margins leave 90 by 40 mm, which is exactly three columns of 30 and two rows of 20. A
    // change to the page, the band height or the column width changes the page count and the
    // positions below.
    t.page = PageSetup{100, 50, 5, 5, 5, 5, false};
    Band b = band(BandKind::MasterData, {textObject(QStringLiteral("[BarCode]"), 0, 25)}, QStringLiteral("Labels"), 20);
    b.columns = 3;
    b.columnWidth = 30;
    t.bands.push_back(b);
    t.bands.push_back(band(BandKind::Summary, {textObject(QStringLiteral("共[COUNT()]张"))}));

    const RenderedReport r = render(t, {{QStringLiteral("Labels"), &labels}});
    // 40 mm of page: two rows of three labels per page.
    ASSERT_EQ(r.pageCount(), 2);
    EXPECT_EQ(joined(r, 0), QStringLiteral("691|692|693|694|695|696"));
    const std::vector<RenderItem> &items = r.pages[0].items;
    // Labels fill a row from left to right before going down. The columns start at 5, 35 and 65,
    // and the fourth label returns to the first column one band height lower, at 5 + 20 = 25.
    EXPECT_DOUBLE_EQ(items[1].rect.left(), 35.0);
    EXPECT_DOUBLE_EQ(items[2].rect.left(), 65.0);
    EXPECT_DOUBLE_EQ(items[3].rect.top(), 25.0);
    EXPECT_EQ(joined(r, 1), QStringLiteral("697|共7张"));
    // The seventh label stands alone in its row, yet the summary starts below the full height of
    // that row (5 + 20) and not in the free column beside it.
    EXPECT_DOUBLE_EQ(r.pages[1].items[1].rect.top(), 25.0);
}

TEST(ReportLayout, NewPagePerRowAndStretchedBands)
{
    const Dataset orders = makeDataset({QStringLiteral("OrderNo"), QStringLiteral("Memo")},
                                       {{QStringLiteral("A"), QString(200, QChar(u'长'))}, {QStringLiteral("B"), QStringLiteral("短")}});
    ReportTemplate t;
    ReportObject memo = textObject(QStringLiteral("[Memo]"), 0, 40, 6);
    // Both settings matter here: wordWrap breaks the memo into lines, and stretch on the band lets
    // it grow to hold them.
    memo.wordWrap = true;
    Band b = band(BandKind::MasterData, {memo}, QStringLiteral("Orders"));
    b.stretch = true;
    // Two rows have to give two pages: the first row must not leave an empty page before it.
    b.startNewPage = true;
    t.bands.push_back(b);
    t.bands.push_back(band(BandKind::MasterFooter, {textObject(QStringLiteral("完"))}));
    const RenderedReport r = render(t, {{QStringLiteral("Orders"), &orders}});
    ASSERT_EQ(r.pageCount(), 2);
    const RenderItem &longMemo = r.pages[0].items[0];
    // Only a lower bound is checked, since the exact height depends on the font the machine
    // provides.
    EXPECT_GT(longMemo.rect.height(), 20.0);
    const RenderItem &shortMemo = r.pages[1].items[0];
    EXPECT_DOUBLE_EQ(shortMemo.rect.height(), 6.0);
    // 10 mm of margin plus the 6 mm row gives 16: the footer follows the real height of the second
    // row, and nothing of the first row's growth carries over.
    EXPECT_DOUBLE_EQ(r.pages[1].items[1].rect.top(), 16.0);
}

TEST(ReportLayout, FaultsOfTheTemplateOrDataAreReported)
{
    const Dataset master = makeDataset({QStringLiteral("OrderNo")}, {{QStringLiteral("1")}});
    const Dataset detail = makeDataset({QStringLiteral("OrderNo")}, {{QStringLiteral("1")}});
    // Each case spoils one thing in a template that is otherwise complete. std::function lets
    // lambdas of different types share one array. The margins of the last case add up to 250 mm,
    // more than the default page offers.
    const struct {
        const char *what;
        std::function<void(ReportTemplate &)> change;
        const char *message;
    } cases[] = {
        {"unknown dataset", [](ReportTemplate &t) { t.bands[0].dataset = QStringLiteral("Nope"); }, "没有名为“Nope”的数据集"},
        {"bad link", [](ReportTemplate &t) { t.bands[1].link = QStringLiteral("BillNo=OrderNo"); }, "关联字段“BillNo”不在数据集 Detail 中"},
        {"bad sum band", [](ReportTemplate &t) { t.bands[1].objects.push_back(textObject(QStringLiteral("[SUM(1, Nope)]"))); }, "合计函数的数据区域“Nope”不存在"},
        {"margins", [](ReportTemplate &t) { t.page.leftMargin = 150; t.page.rightMargin = 100; }, "页面边距超出了纸张大小"},
    };
    for (const auto &c : cases) {
        // The template is built anew for each case, so one change cannot leak into the next. The
        // lambdas address the bands by index, so the master band must stay at 0 and the detail
        // band at 1, and both must exist before change runs.
        ReportTemplate t;
        t.bands.push_back(band(BandKind::MasterData, {textObject(QStringLiteral("[OrderNo]"))}, QStringLiteral("Master")));
        t.bands.push_back(band(BandKind::DetailData, {textObject(QStringLiteral("[OrderNo]"))}, QStringLiteral("Detail")));
        t.bands[1].link = QStringLiteral("OrderNo");
        c.change(t);
        try {
            render(t, {{QStringLiteral("Master"), &master}, {QStringLiteral("Detail"), &detail}});
            ADD_FAILURE() << c.what;
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << c.what << ": " << e.text().toStdString();
        }
    }
}

// A list template made from grid columns: a long value wraps and its line grows instead of being
// cut off; a number, not a numeric-looking code, stands to the right; "合计" spans the columns
// before the first total, however narrow the first column.
TEST(ReportLayout, GeneratedListWrapsLongValuesAlignsNumbersAndFitsItsTotalCaption)
{
    const QString longName(80, QChar(u'长'));
    const Dataset rows = makeDataset({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Price"), QStringLiteral("Qty"), QStringLiteral("Memo")},
                                     {{QStringLiteral("007"), longName, 12.5, 3, QString()}, {QStringLiteral("008"), QStringLiteral("短"), 4, 2, QString()}});
    // The flag that ends each column marks it as totalled. Only Qty has it, so the total is 3 + 2
    // = 5 and its caption has the Code, Name and Price columns to spread over.
    const ReportTemplate t = makeListTemplate(QStringLiteral("清单"), {{QStringLiteral("Code"), QStringLiteral("编号"), 20, false},
                                                                    {QStringLiteral("Name"), QStringLiteral("名称"), 200, false},
                                                                    {QStringLiteral("Price"), QStringLiteral("单价"), 200, false},
                                                                    {QStringLiteral("Qty"), QStringLiteral("数量"), 200, true},
                                                                    {QStringLiteral("Memo"), QStringLiteral("备注"), 200, false}});
    const RenderedReport r = render(t, {{QStringLiteral("Master"), &rows}});
    ASSERT_EQ(r.pageCount(), 1);
    // The picture is for looking at only: it is saved when TAVRO_SCREENSHOTS names a folder, and
    // no check depends on it.
    if (const QString folder = qEnvironmentVariable("TAVRO_SCREENSHOTS"); !folder.isEmpty())
        r.pageImage(0).save(folder + QStringLiteral("/list-template.png"));
    // Returns the first item whose whole text matches, or null. The values looked up therefore
    // have to be unique on the page, and the pointer refers into r, so it is good only while r
    // lives.
    const auto find = [&](const QString &text) -> const RenderItem * {
        for (const RenderItem &i : r.pages[0].items)
            if (i.text == text)
                return &i;
        return nullptr;
    };
    const RenderItem *name = find(longName);
    ASSERT_NE(name, nullptr);
    const QFontMetricsF metrics(reportFont(t, *name->object, 10));
    // Measures the wrapped text at 10 pixels per mm, the scale also given to reportFont. The huge
    // height leaves room for any number of lines, so the result is the height the text really
    // needs.
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, name->rect.width() * 10, 1e6), Qt::TextWordWrap, longName);
    EXPECT_GE(name->rect.height() * 10, needed.height());
    EXPECT_GT(name->rect.height(), 6.0);
    const RenderItem *shortName = find(QStringLiteral("短"));
    ASSERT_NE(shortName, nullptr);
    // The short name is in the second row, which keeps the 6 mm height: only the line with the
    // long value grows.
    EXPECT_DOUBLE_EQ(shortName->rect.height(), 6.0);

    struct Case {
        const char *text;
        bool number;
    };
    // 12.5 and 4 are numbers in the dataset, while 007 is a string. The flag follows the type of
    // the value and not its look, and hAlign stays Auto, so the side is chosen for each value and
    // not fixed in the template.
    for (const Case &c : {Case{"12.5", true}, Case{"4", true}, Case{"007", false}, Case{"短", false}}) {
        const RenderItem *item = find(QString::fromUtf8(c.text));
        ASSERT_NE(item, nullptr) << c.text;
        EXPECT_EQ(item->number, c.number) << c.text;
        EXPECT_EQ(item->object->hAlign, HAlign::Auto) << c.text;
    }

    const RenderItem *caption = find(QStringLiteral("合计"));
    ASSERT_NE(caption, nullptr);
    const QFontMetricsF captionMetrics(reportFont(t, *caption->object, 10));
    // The extra 10 pixels are 1 mm at this scale, so the caption must fit with some room to spare.
    EXPECT_GT(caption->rect.width() * 10, captionMetrics.horizontalAdvance(QStringLiteral("合计")) + 10);
    const RenderItem *total = find(QStringLiteral("5"));
    ASSERT_NE(total, nullptr);
    // The caption has to end exactly where the total begins, without a gap or an overlap.
    EXPECT_DOUBLE_EQ(caption->rect.right(), total->rect.left());
}

// A cross-tab of 34 figure columns at some 7 mm each: a figure, a total or a title wider than its
// cell is printed whole, shrunk as far as it needs, never cut at its left end; the PDF's text
// holds every figure and total as one word, at the places its column's format gives.
TEST(ReportLayout, AFigureWiderThanItsColumnIsPrintedWhole)
{
    QStringList fields{QStringLiteral("Name")};
    QList<ListColumn> columns{{QStringLiteral("Name"), QStringLiteral("名称"), 90, false}};
    for (int i = 1; i <= 34; ++i) {
        fields << QStringLiteral("S%1").arg(i);
        // Field and column are added together so that their names stay in step. Odd columns get
        // the format "0.##" and even ones none, so both ways of printing a figure occur side by
        // side.
        columns.append({fields.last(), QStringLiteral("XXL%1|金额").arg(i), 70, true, i % 2 ? QStringLiteral("0.##") : QString()});
    }
    QList<QVariantList> rows;
    for (int r = 0; r < 3; ++r) {
        QVariantList row{QStringLiteral("商品%1").arg(r)};
        // Row 0 is null in every third column, row 1 holds 2603.525 + i and row 2 holds 5207.05 +
        // i. The nulls check that a total skips missing figures.
        for (int i = 1; i <= 34; ++i)
            row << (r == 0 && i % 3 == 0 ? QVariant() : QVariant(r == 2 ? 5207.05 + i : 2603.525 + i));
        rows << row;
    }
    const Dataset data = makeDataset(fields, rows);
    const ReportTemplate t = makeListTemplate(QStringLiteral("商品销售汇总表(分颜色/尺码)"), columns);
    const RenderedReport r = render(t, {{QStringLiteral("Master"), &data}});
    ASSERT_GE(r.pageCount(), 1);

    // Each text fits its box at the scale it is printed at, measured as the output measures it.
    QStringList printed;
    for (const RenderedPage &page : r.pages)
        for (const RenderItem &item : page.items) {
            // Other kinds of object and empty texts have nothing to measure.
            if (item.object->kind != ObjectKind::Text || item.text.isEmpty())
                continue;
            printed << item.text;
            // Font and box are both taken at 20 pixels per mm. fontScale is the shrinking the
            // layout chose for this item; without it the text would be measured at its full size
            // and could seem too wide.
            const QFontMetricsF fm(reportFont(t, *item.object, 20, item.fontScale));
            const QRectF box = textBox(QRectF(QPointF(0, 0), item.rect.size() * 20), 20);
            // Uses the item's own flags so that wrapping is the same as in the output. The
            // vertical alignment is masked out because a box 1e6 high has no useful middle or
            // bottom.
            const QRectF needed = fm.boundingRect(QRectF(0, 0, box.width(), 1e6), textFlags(item) & ~Qt::AlignVertical_Mask, item.text);
            EXPECT_LE(needed.width(), box.width() + 0.01) << item.text.toStdString();
            // The height matters only for text that wraps and is not a number. The allowance of 10
            // pixels is half a millimetre at this scale.
            if (item.object->wordWrap && !item.number)
                EXPECT_LE(needed.height(), box.height() + 10) << item.text.toStdString();
        }

    const QString pdf = scratchFile(QStringLiteral("crosstab.pdf"));
    r.writePdf(pdf);
    // Splitting at white space makes each figure one entry. A figure that the PDF broke into
    // pieces, or ran together with its neighbour, would not be found.
    const QStringList words = pdfText(pdf).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (int i = 1; i <= 34; ++i) {
        const QString format = i % 2 ? QStringLiteral("0.##") : QString();
        // Repeats the rule for nulls used to fill the rows. For i = 3 the total is 0 + 2606.525 +
        // 5210.05 = 7816.575.
        const double total = (i % 3 == 0 ? 0 : 2603.525 + i) + 2603.525 + i + 5207.05 + i;
        const QStringList expected{formatValue(2603.525 + i, format), formatValue(5207.05 + i, format), formatValue(total, format)};
        for (const QString &figure : expected) {
            EXPECT_TRUE(printed.contains(figure)) << figure.toStdString();
            EXPECT_TRUE(words.contains(figure)) << figure.toStdString();
        }
    }
    // Fixed figures, because the loop above gets its expectations from formatValue and would not
    // notice a mistake in it. Column 1 holds 5207.05 + 1, and 2603.525 + 1 rounded to two places;
    // column 2 holds 2603.525 + 2 in full.
    EXPECT_TRUE(words.contains(QStringLiteral("5208.05")));
    EXPECT_TRUE(words.contains(QStringLiteral("2604.53")));   // "0.##" as the window's column shows it
    EXPECT_TRUE(words.contains(QStringLiteral("2605.525")));  // no format: the figure as it is
}

// One long code in a narrow column of a list: only what does not fit its box shrinks, and no
// text that wraps is printed below 6 pt; a code wider than its column even then breaks inside
// itself over lines that grow for it, whole on the page. Every other text keeps its size.
TEST(ReportLayout, OnlyWhatDoesNotFitShrinksAndNoTextBelowAReadableSize)
{
    // 36 characters without a space, so wrapping at words alone cannot break the code.
    const QString longCode = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    const Dataset rows = makeDataset({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Qty")},
                                     {{longCode, QStringLiteral("长袖衬衫"), 3}, {QStringLiteral("B2"), QStringLiteral("短裤"), 2}, {QStringLiteral("B3"), QStringLiteral("袜子"), 1}});
    const ReportTemplate t = makeListTemplate(QStringLiteral("清单"), {{QStringLiteral("Code"), QStringLiteral("编号"), 60, false},
                                                                    {QStringLiteral("Name"), QStringLiteral("名称"), 200, false},
                                                                    {QStringLiteral("Qty"), QStringLiteral("数量"), 100, true}});
    const RenderedReport r = render(t, {{QStringLiteral("Master"), &rows}});
    ASSERT_EQ(r.pageCount(), 1);
    QStringList shrunk;
    for (const RenderItem &item : r.pages[0].items) {
        if (item.object->kind != ObjectKind::Text || item.text.isEmpty())
            continue;
        if (item.fontScale < 1)
            shrunk << item.text;
        // The size in print is the font size times the scale; 1e-9 absorbs the rounding of that
        // product.
        EXPECT_GE(item.object->fontSize * item.fontScale, 6 - 1e-9) << item.text.toStdString();
    }
    // The long code has to be broken over lines, not made smaller, so the list of shrunk texts
    // must be empty.
    EXPECT_TRUE(shrunk.isEmpty()) << shrunk.join(u' ').toStdString();
    const QString pdf = scratchFile(QStringLiteral("longcode.pdf"));
    r.writePdf(pdf);
    const QString text = pdfText(pdf);
    // Its pieces, line by line beside the other columns' texts.
    QString pieces;
    // Collects the pieces in the order the PDF gives them. The length test keeps out the
    // quantities 3, 2 and 1, which occur in the code as well; each piece of the code must
    // therefore be longer than three characters.
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (word.size() > 3 && longCode.contains(word))
            pieces += word;
    // Equality shows that no character was lost, repeated or moved where the code was broken.
    EXPECT_EQ(pieces, longCode) << text.toStdString();
    for (const char *word : {"长袖衬衫", "短裤", "袜子", "B2", "B3"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word;
}
