/*
 * Exports a small goods grid to .xls files and reads them back, checking that the sheet shows what
 * the grid shows. Each test starts from three goods rows and five columns, changes the grid's
 * layout, footer, format or filter, then exports and compares cells, column widths or messages.
 * The grid works on the fixture's dataset through a pointer, so a filter set on the dataset also
 * decides which rows are exported and summed.
 */
#include "coretestsupport.h"
#include "tavro/test/xlsreadback.h"

#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/messages.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

using namespace tavro;
using namespace tavro::core;
using namespace tavro::coretest;
using namespace tavro::test;

namespace {

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

Dataset goods()
{
    Dataset ds;
    ds.addField(utf8("GoodsNo"), QMetaType(QMetaType::QString));
    ds.addField(utf8("GoodsName"), QMetaType(QMetaType::QString));
    ds.addField(utf8("Qty"), QMetaType(QMetaType::Int));
    ds.addField(utf8("Amount"), QMetaType(QMetaType::Double));
    ds.addField(utf8("Memo"), QMetaType(QMetaType::QString));
    const QList<QVariantList> rows = {{utf8("001"), utf8("衬衫"), 3, 7.5, utf8("a")},
                                      {utf8("002"), utf8("长裤"), 2, 5.25, utf8("b")},
                                      {utf8("003"), utf8("袜子"), 10, 1.0, utf8("c")}};
    for (const QVariantList &r : rows) {
        ds.append();
        for (int i = 0; i < r.size(); ++i)
            ds.setValue(i == 0 ? utf8("GoodsNo") : ds.fieldName(i), r.at(i));
        ds.post();
    }
    ds.mergeChanges();
    ds.first();
    return ds;
}

// Column widths as the sheet's column records hold them: column, width in pixels (the test widths
// are multiples of 7 pixels, a character, so they come back whole).
QList<QPair<int, int>> columnWidths(const QString &file)
{
    QList<QPair<int, int>> out;
    // Type 0x007D is the column record: its first column is at byte 0 and its width, in 1/256ths
    // of a character, at byte 4. A 12-character column holds 3072, and 3072 * 7 / 256 gives 84
    // pixels. A record spanning several columns would yield one entry, for its first column.
    for (const XlsRecord &r : xlsRecords(fileBytes(file)))
        if (r.type == 0x007D)
            out.append({u16(r.data, 0), u16(r.data, 4) * 7 / 256});
    return out;
}

class GridExportTest : public testing::Test {
protected:
    void SetUp() override
    {
        grid.setDataset(&ds);
        grid.setColumns({{utf8("GoodsNo"), utf8("货号"), 84},
                         {utf8("GoodsName"), utf8("品名"), 140},
                         {utf8("Qty"), utf8("数量"), 63},
                         {utf8("Amount"), utf8("金额"), 70},
                         {utf8("Memo"), utf8("备注"), 100}});
    }
    // Looks the index up on each call, because moving a column shifts the positions of others; an
    // index kept from before a move could name the wrong column.
    int col(const char *field) const { return grid.columnIndex(utf8(field)); }
    QString file(const char *name) const { return dir.filePath(utf8(name)); }

    QTemporaryDir dir;
    // Declared before the grid, so it is destroyed after it: the grid holds this dataset's
    // address.
    Dataset ds = goods();
    DataGrid grid;
};

TEST_F(GridExportTest, VisibleColumnsInDisplayOrderWithTitlesWidthsAndFooter)
{
    grid.moveColumn(col("Amount"), 1);
    grid.setColumnVisible(col("Memo"), false);
    grid.setColumnWidth(col("GoodsName"), 154);
    // The footer cell of GoodsNo, a text column, is expected to read 合计 rather than a figure.
    grid.setFooterSums({utf8("GoodsNo"), utf8("Qty"), utf8("Amount")});
    // Drops row 003 from the footer as well as the rows: 7.5 + 5.25 = 12.75 and 3 + 2 = 5.
    ds.setFilter(utf8("GoodsNo<>'003'"));
    ds.setFiltered(true);

    ASSERT_TRUE(ExportGridToXls(grid, file("grid.xls")));
    const XlsCells expected = {
        {utf8("货号"), utf8("金额"), utf8("品名"), utf8("数量")},
        {utf8("001"), 7.5, utf8("衬衫"), 3},
        {utf8("002"), 5.25, utf8("长裤"), 2},
        {utf8("合计"), 12.75, utf8(""), 5.0},
    };
    EXPECT_EQ(readXlsBack(file("grid.xls")), expected);
    EXPECT_EQ(columnWidths(file("grid.xls")), (QList<QPair<int, int>>{{0, 84}, {1, 70}, {2, 154}, {3, 63}}));
}

TEST_F(GridExportTest, HiddenFooterGivesNoFooterRowAndTheSourceAdapterExportsTheSame)
{
    grid.setFooter(utf8("Qty"), FooterKind::Sum);
    grid.setFooterVisible(false);
    const XlsGridView view = GridXlsView(grid);
    ASSERT_EQ(view.columns.size(), 5);
    EXPECT_EQ(view.dataset, &ds);
    for (const XlsGridColumn &c : view.columns)
        EXPECT_TRUE(c.footers.isEmpty()) << c.fieldName.toStdString();

    // The name has no extension here; the export is expected to add .xls, under which the file is
    // read back.
    ASSERT_TRUE(ExportGridToXls(DataGridXlsSource(grid), file("plain")));
    const XlsCells cells = readXlsBack(file("plain.xls"));
    // One title row and three goods rows; a footer would make five.
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells.last(), (QVariantList{utf8("003"), utf8("袜子"), 10, 1.0, utf8("c")}));
}

// A price column masked for the operator leaves the grid as it shows there: the file holds the
// mask, never the figures, footer included.
TEST_F(GridExportTest, MaskedColumnsExportTheMask)
{
    // Hiding Memo leaves four columns, with Amount last at index 3.
    grid.setColumnVisible(col("Memo"), false);
    grid.setFooterSums({utf8("Amount")});
    grid.setColumnFormat(utf8("Amount"), utf8("******"));
    ASSERT_TRUE(ExportGridToXls(grid, file("masked.xls")));
    const XlsCells cells = readXlsBack(file("masked.xls"));
    ASSERT_EQ(cells.size(), 5);
    // Starts below the title row and runs through the footer, so the sum must be masked too.
    for (int r = 1; r < cells.size(); ++r)
        EXPECT_EQ(cells.at(r).value(3), QVariant(utf8("******"))) << r;
    EXPECT_EQ(cells.at(1).value(2), QVariant(3));
}

TEST_F(GridExportTest, EmptyGridGivesTheHintAndNoFile)
{
    // Must exist before the export so that it records the hint.
    RecordingScope messages;
    ds.setFilter(utf8("GoodsNo='none'"));
    ds.setFiltered(true);
    EXPECT_FALSE(ExportGridToXls(grid, file("empty.xls")));
    EXPECT_EQ(messages.texts(), QStringList{utf8("没有可导出的数据")});
    EXPECT_FALSE(QFile::exists(file("empty.xls")));
}

} // namespace
