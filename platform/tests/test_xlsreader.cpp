// Reading Excel 97 workbooks for the imports.

#include "tavro/platform/dberror.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/xlsreader.h"
#include "tavro/platform/xlswriter.h"
#include "tavro/test/programfolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <limits>

using namespace tavro;

namespace {

QString dataFile(const char *name)
{
    return tavro::test::besideProgram(TAVRO_TEST_DATA) + QLatin1Char('/') + QString::fromLatin1(name);
}

TEST(XlsReader, ReadsSheetsByPositionWithTextsNumbersAndEmptyCells)
{
    const QString path = dataFile("skubarcodes.xls");
    EXPECT_EQ(XlsSheetNames(path), (QStringList{QStringLiteral("条码"), QStringLiteral("另一页"), QStringLiteral("填充")}));

    // With no index given the first sheet is read; indexes count from 0, so 1 below is the second
    // sheet.
    const XlsTable first = ReadXlsSheet(path);
    EXPECT_EQ(first.sheetName, QStringLiteral("条码"));
    // ASSERT rather than EXPECT for the sizes, since at() on a missing row or column would abort
    // the whole test program.
    ASSERT_EQ(first.rows.size(), 9);
    ASSERT_EQ(first.rows.at(0).size(), 7);
    EXPECT_EQ(first.rows.at(0).at(0).toString(), QStringLiteral("条形码"));
    EXPECT_EQ(first.rows.at(1).at(4).toString(), QStringLiteral("红"));
    EXPECT_EQ(XlsCellText(first.rows.at(2).at(0)), QStringLiteral("690002"));   // a number cell
    EXPECT_EQ(first.rows.at(5).at(1).toString(), QStringLiteral("K'1%"));
    // An empty cell inside the used range keeps its place as a null QVariant, so the columns after
    // it don't shift.
    EXPECT_TRUE(first.rows.at(6).at(0).isNull());

    const XlsTable second = ReadXlsSheet(path, 1);
    EXPECT_EQ(second.sheetName, QStringLiteral("另一页"));
    EXPECT_EQ(second.rows.at(1).at(3).toString(), QStringLiteral("WRONGSHEET"));
}

TEST(XlsReader, CellTextWritesNumbersAsTyped)
{
    // A 13-digit barcode held as a double must come out with all its digits, without exponent or
    // decimal point.
    EXPECT_EQ(XlsCellText(QVariant(6901234567890.0)), QStringLiteral("6901234567890"));
    EXPECT_EQ(XlsCellText(QVariant(1.5)), QStringLiteral("1.5"));
    EXPECT_EQ(XlsCellText(QVariant(qint64(38))), QStringLiteral("38"));
    EXPECT_EQ(XlsCellText(QVariant(QStringLiteral(" A1 "))), QStringLiteral("A1"));
    EXPECT_EQ(XlsCellText(QVariant()), QString());
    // Beyond the whole-number range the figure is written as a number, never converted.
    const struct {
        // The limit lies between 999999999999999, still written digit by digit, and 1e15, written
        // with an exponent. Infinity and NaN are in the list because converting them to an integer
        // type is undefined in C++.
        double value;
        const char *text;
    } large[] = {{1e20, "1e+20"}, {-1e20, "-1e+20"}, {1e15, "1e+15"}, {999999999999999.0, "999999999999999"},
                 {std::numeric_limits<double>::infinity(), "inf"}, {std::numeric_limits<double>::quiet_NaN(), "nan"}};
    for (const auto &c : large)
        EXPECT_EQ(XlsCellText(QVariant(c.value)), QString::fromLatin1(c.text)) << c.value;
}

TEST(XlsReader, UnreadableFilesAndMissingSheetsRaiseAMessage)
{
    QTemporaryDir dir;
    const QString notXls = dir.filePath(QStringLiteral("plain.xls"));
    QFile f(notXls);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Comma separated text under an .xls name: the content has to be judged, not the extension.
    f.write("商品编号,条形码\nK1,690001\n");
    f.close();
    // A file that is no workbook and a file that doesn't exist must both raise a DbError with the
    // same opening words.
    for (const QString &path : {notXls, dir.filePath(QStringLiteral("missing.xls"))}) {
        try {
            ReadXlsSheet(path);
            // Reached only when nothing was thrown. It records the failure without ending the
            // test, so the second path is still tried.
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("无法读取Excel文件"))) << e.text().toStdString();
        }
    }
    // The workbook has three sheets, 0 to 2, so 3 is the first index past the end.
    EXPECT_THROW(ReadXlsSheet(dataFile("skubarcodes.xls"), 3), DbError);
}

// What the program exports it reads back as it is: Chinese texts, numbers and empty cells,
// no rows beyond the data.
TEST(XlsReader, ReadsTheProgramsOwnExport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.xls"));
    Dataset ds;
    ds.addField(QStringLiteral("GoodsCode"), QMetaType::fromType<QString>());
    ds.addField(QStringLiteral("Quantity"), QMetaType::fromType<double>());
    ds.append();
    ds.setValue(QStringLiteral("GoodsCode"), QStringLiteral("衬衫K1"));
    ds.setValue(QStringLiteral("Quantity"), 2.5);
    ds.post();
    // Quantity is left unset in this record, which gives the export an empty cell to write.
    ds.append();
    ds.setValue(QStringLiteral("GoodsCode"), QStringLiteral("裤子"));
    ds.post();
    ExportDatasetToXls(path, true, ds, {QStringLiteral("商品编号"), QStringLiteral("数量")});
    const XlsTable t = ReadXlsSheet(path);
    // One heading row plus the two posted records.
    ASSERT_EQ(t.rows.size(), 3);
    EXPECT_EQ(t.rows.at(0).at(0).toString(), QStringLiteral("商品编号"));
    EXPECT_EQ(t.rows.at(1).at(0).toString(), QStringLiteral("衬衫K1"));
    EXPECT_EQ(t.rows.at(1).at(1).toDouble(), 2.5);
    EXPECT_EQ(t.rows.at(2).at(0).toString(), QStringLiteral("裤子"));
    // Either form of an empty cell is accepted, a null or an empty text.
    EXPECT_TRUE(t.rows.at(2).at(1).isNull() || t.rows.at(2).at(1).toString().isEmpty());
}

} // namespace
