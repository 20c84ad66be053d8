// Barcode trimming, the scan and stocktaking files, the SKU lookup and the spreadsheet line import
// with its creation of missing colours, sizes, goods and barcodes, on both engines.

#include "servicestest.h"

#include "tavro/platform/usererror.h"
#include "tavro/services/lineimport.h"
#include "tavro/services/scanentry.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::services;

namespace {

// Runs the scan and import services against small hand-made inputs and compares exact results and
// exact user messages. The plain tests work on values in memory. The fixture tests first fill a
// database with one goods in use, one stopped goods and their colours and sizes, and then call the
// services on that connection. The import fixture builds on the lookup fixture, so its tests start
// from the same rows. Sheets pass through a helper and the real sheet reader before they reach the
// import, so reader and import are exercised together.
TEST(ScanTrim, CutsWhatTheScannerAddsInCharacters)
{
    // The last two cases bracket the limit: three characters less 2 + 1 leave exactly nothing, and
    // two characters are fewer than the cut asks for. Both must give an empty code.
    struct Case {
        const char *scanned;
        int first, last;
        const char *code;
    } cases[] = {
        {" XX6900010C01Z02Y ", 2, 1, "6900010C01Z02"},   // blanks first, then 3rd to 15th of 16 characters
        {"  690001C01Z02 ", 0, 0, "690001C01Z02"},     // nothing to cut: as typed, without blanks
        {"中文条码12", 2, 1, "条码1"},                    // characters, not bytes
        {"ABC", 2, 1, ""},                              // nothing left
        {"AB", 2, 1, ""},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure; the scanned text is
    // streamed so that the message names the case.
    for (const Case &c : cases)
        EXPECT_EQ(TrimScanCode(QString::fromUtf8(c.scanned), c.first, c.last), QString::fromUtf8(c.code)) << c.scanned;
}

TEST(ScanFiles, ScanFileRoundTripsAndRefusesBadLines)
{
    // The first row puts a one-character size next to a two-digit quantity, and the second has a
    // fraction that a double holds exactly, so the quantities can be compared with plain equality
    // later.
    const QList<ScanListRow> rows{{QStringLiteral("690001C01Z02"), QStringLiteral("SP001"), QStringLiteral("男装衬衫"), QStringLiteral("红"),
                                   QStringLiteral("M"), 12},
                                  {QStringLiteral("690002"), QStringLiteral("SP002"), QStringLiteral("袜子"), QStringLiteral("通用色"),
                                   QStringLiteral("通用码"), 2.5}};
    const QString text = FormatScanFile(rows);
    EXPECT_EQ(text.section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("690001C01Z02,SP001,男装衬衫,红,M,12"));
    // The last line is terminated too, not just separated from the one before it.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // Through the code page the files travel in.
    const QList<ScanListRow> back = ParseScanFile(DecodeScanText(EncodeScanText(text)));
    // ASSERT stops the test here, because the at() calls below need both rows.
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back.at(0).sizeName, QStringLiteral("M"));
    EXPECT_EQ(back.at(0).quantity, 12);   // a one-character size keeps the two-digit quantity
    EXPECT_EQ(back.at(1).quantity, 2.5);
    EXPECT_EQ(back.at(1).goodsName, QStringLiteral("袜子"));

    struct Bad {
        const char *text;
        const char *message;
    } bad[] = {
        {"A,B,C,D,E,1\r\nA,B,C,D,E,abc\r\n", "第2行数量“abc”不是有效的数字！"},
        {"A,B,C,D,E,1e20\r\n", "第1行数量“1e20”不是有效的数字！"},
        {"A,B,C,1\r\n", "第1行不是扫描数据：应有六项，以逗号分隔！"},
    };
    for (const Bad &b : bad) {
        // Reaching ADD_FAILURE means the parser accepted the bad text. The message is compared in
        // full, since the user has only that text to find the line by.
        try {
            ParseScanFile(QString::fromUtf8(b.text));
            ADD_FAILURE() << b.text;
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(b.message));
        }
    }
}

TEST(ScanFiles, TotalsAndStockTakeFile)
{
    // The two B1 rows are separated by B2, so totalling has to join equal barcodes that are not
    // neighbours: 1 + 1 gives 2, and B2 keeps 3.
    const QList<ScanListRow> rows{{QStringLiteral("B1"), {}, {}, {}, {}, 1}, {QStringLiteral("B2"), {}, {}, {}, {}, 3},
                                  {QStringLiteral("B1"), {}, {}, {}, {}, 1}};
    const QList<ScanTotal> totals = TotalScanRows(rows);
    ASSERT_EQ(totals.size(), 2);
    EXPECT_EQ(totals.at(0).barCode, QStringLiteral("B1"));
    EXPECT_EQ(totals.at(0).quantity, 2);
    EXPECT_EQ(FormatStockTakeFile(totals), QStringLiteral("B1,2\r\nB2,3\r\n"));
    EXPECT_TRUE(TotalScanRows({}).isEmpty());

    // A barcode shorter than its quantity keeps the whole quantity; lines without a quantity go.
    const QList<ScanTotal> lines = ParseStockTakeFile(QStringLiteral("B,1250\r\nB2,\r\nno comma\r\n\r\nB3, 7\n"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).barCode, QStringLiteral("B"));
    EXPECT_EQ(lines.at(0).quantity, 1250);
    EXPECT_EQ(lines.at(1).quantity, 7);
    EXPECT_EQ(lines.at(1).fileLine, 5);
    // An empty quantity drops its line, but one that is present and not a number refuses the whole
    // file.
    EXPECT_THROW(ParseStockTakeFile(QStringLiteral("B,1\r\nB2,x\r\n")), UserError);
}

// Database fixture for the lookup tests and, by inheritance, the import tests. Changing a row here
// can change the counts and keys expected in both.
class ScanLookupTest : public servicestest::ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one must check for it
        // and leave before it uses the connection.
        if (IsSkipped())
            return;
        conn->exec(QStringLiteral("INSERT INTO JBColor (ColorNo, ColorCode, ColorName, SystemFlag) VALUES ('C01', '01', '红', 0)"));
        conn->exec(QStringLiteral("INSERT INTO JBSize (SizeNo, SizeCode, SizeName, SystemFlag) VALUES ('Z01', '01', 'S', 0), ('Z02', '02', 'M', 0)"));
        conn->exec(QStringLiteral("INSERT INTO JBCGroup (CGroupNo, CGroupName) VALUES ('CG1', 'x')"));
        conn->exec(QStringLiteral("INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('CG1', 'C01')"));
        conn->exec(QStringLiteral("INSERT INTO JBSGroup (SGroupNo, SGroupName) VALUES ('SG1', 'y')"));
        conn->exec(QStringLiteral("INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('SG1', 'Z01'), ('SG1', 'Z02')"));
        // G1 is in use with its own colour and size groups; G3 is stopped and uses the generic
        // groups "001". G3's DownLogNo of 5 is the highest here, and the import test expects a new
        // goods to get a greater one.
        conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, CGroupNo, SGroupNo, StopFlag, DownLogNo) "
                                  "VALUES ('G1', 'SP001', '衬衫', '690001', 3, 'CG1', 'SG1', 0, 4), "
                                  "('G3', 'SP003', '旧款', '690003', 0, '001', '001', 1, 5)"));
        // Barcode X1 is on two SKUs of G1 on purpose: size Z01 without a BarNo and size Z02 with
        // BarNo 7. Without this clash the lookup's order of preference would not be tested.
        conn->exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo, BarNo) VALUES "
                                  "('G1', 'X1', 'C01', 'Z01', NULL), ('G1', 'X1', 'C01', 'Z02', '7'), ('G3', 'OLD', '001', '001', NULL)"));
    }
    int count(const char *sql) { return conn->scalar(QString::fromUtf8(sql)).toInt(); }
};

TEST_P(ScanLookupTest, FindsGoodsInUseExplicitBarcodesFirst)
{
    // Both X1 rows match, but one row must come back, and it is the Z02 row because that one has a
    // BarNo.
    const Dataset hit = LookupScanBarcode(*conn, QStringLiteral("X1"));
    ASSERT_EQ(hit.rowCount(), 1);
    EXPECT_EQ(hit.value(0, QStringLiteral("GoodsNo")).toString(), QStringLiteral("G1"));
    EXPECT_EQ(hit.value(0, QStringLiteral("SkuSizeNo")).toString(), QStringLiteral("Z02"));
    EXPECT_EQ(hit.value(0, QStringLiteral("SizeName")).toString(), QStringLiteral("M"));
    EXPECT_EQ(hit.value(0, QStringLiteral("GoodsCode")).toString(), QStringLiteral("SP001"));
    EXPECT_TRUE(LookupScanBarcode(*conn, QStringLiteral("OLD")).isEmpty());       // stopped goods
    // The quotes and the OR must be matched as part of the barcode, which no row has, so the
    // result is empty.
    EXPECT_TRUE(LookupScanBarcode(*conn, QStringLiteral("X1' OR '1'='1")).isEmpty());
}

// A sheet as the reader returns it: the headings, then the rows.
XlsTable sheet(const QList<QStringList> &rows)
{
    XlsTable t;
    for (const QStringList &r : rows) {
        // Every filled cell is a string, so prices and quantities reach the reader as text; an
        // empty string becomes a null value, standing for a blank cell.
        QVariantList cells;
        for (const QString &c : r)
            cells << (c.isEmpty() ? QVariant() : QVariant(c));
        t.rows << cells;
    }
    return t;
}

// The order matters: the first six headings are common to both layouts, and tests take them with
// mid(0, 6) before they add size columns. Size and quantity must therefore stay last.
const QStringList kListHead{QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("基本单位"), QStringLiteral("参考进价"),
                            QStringLiteral("参考销价"), QStringLiteral("颜色"), QStringLiteral("尺码"), QStringLiteral("数量")};

TEST(ImportSheet, ReadsBothLayoutsAndNamesBadRows)
{
    // Sheet rows count from 1 with the headings as row 1, so the first goods is row 2. The totals
    // row is dropped although it has a quantity, and so is the blank row.
    const QList<ImportRow> list = ReadImportSheet(
        sheet({kListHead, {"N1", "新款", "件", "10", "20", "蓝", "XL", "3"}, {"合计", "", "", "", "", "", "", "3"}, {"", "", "", "", "", "", "", ""}}),
        ImportLayout::List);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0).sheetRow, 2);
    EXPECT_EQ(list.at(0).sizeName, QStringLiteral("XL"));
    EXPECT_EQ(list.at(0).bRefPrice, 10);
    EXPECT_EQ(list.at(0).quantity, 3);

    // Size columns: "尺码" + separator + name, and the generic size; other columns are ignored.
    const QList<ImportRow> matrix = ReadImportSheet(
        sheet({{"商品编号", "商品名称", "基本单位", "参考进价", "参考销价", "颜色", "尺码-S", "尺码-M", "通用码", "备注"},
               {"N1", "新款", "件", "10", "20", "蓝", "2", "", "", "x"}}),
        ImportLayout::SizeColumns);
    // One sheet row becomes one import row per size column: S with 2, M with 0 and the generic
    // size with 0. Empty cells are kept as zero quantities because the import still makes those
    // sizes members of the goods' group.
    ASSERT_EQ(matrix.size(), 3);
    EXPECT_EQ(matrix.at(0).sizeName, QStringLiteral("S"));
    EXPECT_EQ(matrix.at(0).quantity, 2);
    EXPECT_EQ(matrix.at(1).sizeName, QStringLiteral("M"));
    EXPECT_EQ(matrix.at(1).quantity, 0);
    EXPECT_EQ(matrix.at(2).sizeName, QStringLiteral("通用码"));

    // The cases cover headings as well as cells. When several columns are missing, the message
    // names one of them, here the unit. A bad price names its column, and a sheet with headings
    // alone is refused as empty.
    struct Bad {
        XlsTable table;
        ImportLayout layout;
        const char *message;
    } bad[] = {
        {sheet({{"商品编号", "商品名称"}, {"N1", "x"}}), ImportLayout::List, "表格缺少“基本单位”列！"},
        {sheet({kListHead, {"N1", "新款", "件", "10", "20", "蓝", "XL", "3"}, {"N2", "x", "件", "1", "1", "蓝", "S", "abc"}}),
         ImportLayout::List, "第3行数量“abc”不是有效的数字！"},
        {sheet({kListHead, {"N1", "新款", "件", "10", "20", "蓝", "XL", "1e20"}}), ImportLayout::List, "第2行数量“1e20”不是有效的数字！"},
        {sheet({kListHead, {"N1", "新款", "件", "十", "20", "蓝", "XL", "1"}}), ImportLayout::List, "第2行“参考进价”的值“十”不是有效的数字！"},
        {sheet({kListHead.mid(0, 6), {"N1", "新款", "件", "1", "2", "蓝"}}), ImportLayout::SizeColumns,
         "表格没有尺码列（“尺码”加尺码名称，或“通用码”）！"},
        {sheet({kListHead}), ImportLayout::List, "表格没有数据！"},
    };
    for (const Bad &b : bad) {
        try {
            ReadImportSheet(b.table, b.layout);
            ADD_FAILURE() << b.message;
        } catch (const UserError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(b.message));
        }
    }
}

TEST(ImportSheet, ChecksDuplicateCodesAndEmptyValues)
{
    // The values are given by position, so this line depends on the order of the fields in
    // ImportRow.
    ImportRow a{2, QStringLiteral("N1"), QStringLiteral("新款"), QStringLiteral("件"), {}, QStringLiteral("蓝"), QStringLiteral("S"), 1, 2, 1};
    ImportRow b = a;
    b.sheetRow = 3;
    // Rows that differ only in their sheet row are no conflict, so the same goods, colour and size
    // may be repeated.
    EXPECT_TRUE(CheckImportRows({a, b}).isEmpty());
    b.goodsName = QStringLiteral("别名");
    ImportRow c = a;
    c.sheetRow = 4;
    // The new code keeps this row out of the N1 conflict, so its only fault is the empty colour.
    c.goodsCode = QStringLiteral("N2");
    c.colorName.clear();
    // Both problems come back in one text instead of an exception. A conflicting code is listed
    // once, however many rows share it, while an empty value is listed with its sheet row.
    EXPECT_EQ(CheckImportRows({a, b, c}), QStringLiteral("以下款号可能存在重复数据，请认真检查（款号相同名称、单位、价格等不同）\nN1\n"
                                                         "以下商品可能存在空值，请认真检查（款号名称、颜色、尺码是否为空）\n第4行：N2新款"));
}

class LineImportTest : public ScanLookupTest {
protected:
    // Puts the headings of the chosen layout above the given rows and reads the result as a sheet.
    // Rows need eight cells for the list layout and nine for size columns: the six common ones,
    // then S, M and XL.
    QList<ImportRow> rowsOf(const QList<QStringList> &sheetRows, ImportLayout layout = ImportLayout::List)
    {
        QList<QStringList> all{kListHead};
        if (layout == ImportLayout::SizeColumns)
            all.first() = QStringList(kListHead.mid(0, 6)) << QStringLiteral("尺码-S") << QStringLiteral("尺码-M") << QStringLiteral("尺码-XL");
        all << sheetRows;
        return ReadImportSheet(sheet(all), layout);
    }
    QString one(const QString &sql, const Params &p = {}) { return conn->scalar(sql, p).toString(); }
};

TEST_P(LineImportTest, CreatesMissingColoursSizesGoodsAndBarcodes)
{
    // Three new colours, a new size, a new goods in the size-columns layout, an existing goods with
    // a new colour, a new goods with only the generic colour and size.
    const QList<ImportRow> rows = rowsOf({{"N1", "新款", "件", "10", "20", "蓝", "3", "", "1"},
                                          {"N1", "新款", "件", "10", "20", "绿", "", "2", ""},
                                          {"SP001", "衬衫", "", "", "", "紫", "", "5", ""}},
                                         ImportLayout::SizeColumns)
                                  + rowsOf({{"N2", "围巾", "条", "5", "9", "通用色", "通用码", "4"}, {"N2", "围巾", "条", "5", "9", "通用色", "通用码", "1"}});
    const Dataset lines = ApplyImportedRows(*conn, QStringLiteral("01"), rows);

    // New colours take consecutive keys from the next free one, with the codes "C" + key.
    const Dataset colours = conn->query(QStringLiteral("SELECT ColorNo, ColorCode, ColorName FROM JBColor WHERE ColorNo LIKE '01%' ORDER BY ColorNo"));
    ASSERT_EQ(colours.rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(colours.value(r, QStringLiteral("ColorNo")).toString(), QStringLiteral("0100000%1").arg(r + 1));
        EXPECT_EQ(colours.value(r, QStringLiteral("ColorCode")).toString(), QStringLiteral("C0100000%1").arg(r + 1));
    }
    EXPECT_EQ(colours.value(0, QStringLiteral("ColorName")).toString(), QStringLiteral("蓝"));
    // S and M are found by name among the existing sizes; only XL is created.
    EXPECT_EQ(one(QStringLiteral("SELECT SizeCode FROM JBSize WHERE SizeName='XL'")), QStringLiteral("S01000001"));

    // N1: its own groups; every size column is a member, the empty cells included.
    const Dataset n1 = conn->query(QStringLiteral("SELECT GoodsNo, CGroupNo, SGroupNo, CSOptions, BarCode, BRefPrice, DownLogNo FROM JBGoods WHERE GoodsCode='N1'"));
    ASSERT_EQ(n1.rowCount(), 1);
    const QString n1No = n1.value(0, QStringLiteral("GoodsNo")).toString();
    // The tests expect 3 for a goods with its own colours and sizes, 1 with its own colours only,
    // and 0 when both are generic.
    EXPECT_EQ(n1.value(0, QStringLiteral("CSOptions")).toInt(), 3);
    // The sheet has no barcode column, so the new goods takes its code as barcode.
    EXPECT_EQ(n1.value(0, QStringLiteral("BarCode")).toString(), QStringLiteral("N1"));
    EXPECT_EQ(n1.value(0, QStringLiteral("BRefPrice")).toDouble(), 10);
    EXPECT_GT(n1.value(0, QStringLiteral("DownLogNo")).toInt(), 5);
    EXPECT_EQ(one(QStringLiteral("SELECT CGroupName FROM JBCGroup WHERE CGroupNo=?"), Params{n1.value(0, QStringLiteral("CGroupNo"))}),
              QStringLiteral("N1"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBSGroupDetail WHERE SGroupNo=?"), Params{n1.value(0, QStringLiteral("SGroupNo"))}).toInt(), 3);
    // Two colours times three sizes give six barcodes, although only three of those combinations
    // have a quantity.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBClothBarCode WHERE GoodsNo=?"), Params{n1No}).toInt(), 6);

    // N2: generic colour and size only: both groups "001" and CSOptions 0.
    const Dataset n2 = conn->query(QStringLiteral("SELECT GoodsNo, CGroupNo, SGroupNo, CSOptions FROM JBGoods WHERE GoodsCode='N2'"));
    EXPECT_EQ(n2.value(0, QStringLiteral("CGroupNo")).toString(), QStringLiteral("001"));
    EXPECT_EQ(n2.value(0, QStringLiteral("SGroupNo")).toString(), QStringLiteral("001"));
    EXPECT_EQ(n2.value(0, QStringLiteral("CSOptions")).toInt(), 0);

    // SP001 keeps its groups and gains the new colour and every size column of the sheet; its
    // explicit barcode stays.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBCGroupDetail WHERE CGroupNo='CG1'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBSGroupDetail WHERE SGroupNo='SG1'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBClothBarCode WHERE GoodsNo='G1' AND BarNo='7'"), 1);
    // The two barcodes from the fixture stay, and four are added: the old colour in XL and the new
    // colour in S, M and XL.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBClothBarCode WHERE GoodsNo='G1'"), 6);

    // The lines: one per SKU with a quantity, N2's two rows summed.
    ASSERT_EQ(lines.rowCount(), 5);
    EXPECT_EQ(lines.value(0, QStringLiteral("GoodsNo")).toString(), n1No);
    EXPECT_EQ(lines.value(0, QStringLiteral("Quantity")).toDouble(), 3);
    EXPECT_FALSE(lines.value(0, QStringLiteral("ClothBarCode")).toString().isEmpty());
    EXPECT_EQ(lines.value(3, QStringLiteral("GoodsNo")).toString(), QStringLiteral("G1"));
    EXPECT_EQ(lines.value(4, QStringLiteral("Quantity")).toDouble(), 5);
    EXPECT_EQ(lines.value(4, QStringLiteral("ColorNo")).toString(), QStringLiteral("001"));
    EXPECT_EQ(lines.value(4, QStringLiteral("GoodsName")).toString(), QStringLiteral("围巾"));
}

TEST_P(LineImportTest, AGoodsOfTheGenericGroupGetsItsOwnKeepingTheGenericColourInUse)
{
    conn->exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, CSOptions, CGroupNo, SGroupNo, StopFlag) "
                              "VALUES ('G2', 'SP002', '袜子', '690002', 0, '001', '001', 0)"));
    // Stock under the generic colour is what makes that colour one in use. If the new group left
    // it out, these 4 pieces would have a colour their goods no longer offers.
    conn->exec(QStringLiteral("INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES ('G2', 'K1', '001', '001', 4)"));
    ApplyImportedRows(*conn, QStringLiteral("01"), rowsOf({{"SP002", "袜子", "", "", "", "红", "通用码", "1"}}));
    const QString group = one(QStringLiteral("SELECT CGroupNo FROM JBGoods WHERE GoodsNo='G2'"));
    EXPECT_NE(group, QStringLiteral("001"));
    // The two members are the generic colour, kept for the stock, and the imported red.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM JBCGroupDetail WHERE CGroupNo=?"), Params{group}).toInt(), 2);
    // Only the colours became the goods' own; the size is still generic.
    EXPECT_EQ(one(QStringLiteral("SELECT CSOptions FROM JBGoods WHERE GoodsNo='G2'")).toInt(), 1);
}

TEST_P(LineImportTest, ABadRowChangesNothing)
{
    // Taken before either import, so the comparison at the end covers both refusals together.
    const int colours = count("SELECT COUNT(*) FROM JBColor"), goods = count("SELECT COUNT(*) FROM JBGoods"),
              barcodes = count("SELECT COUNT(*) FROM JBClothBarCode");
    // A stopped goods has no barcode to enter: the whole import goes back.
    EXPECT_THROW(ApplyImportedRows(*conn, QStringLiteral("01"),
                                   rowsOf({{"N9", "新款", "件", "1", "2", "棕", "S", "1"}, {"SP003", "旧款", "", "", "", "通用色", "通用码", "1"}})),
                 UserError);
    // A goods code with two names refuses before anything is created.
    EXPECT_THROW(ApplyImportedRows(*conn, QStringLiteral("01"),
                                   rowsOf({{"N9", "新款", "件", "1", "2", "棕", "S", "1"}, {"N9", "旧名", "件", "1", "2", "棕", "M", "1"}})),
                 UserError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBColor"), colours);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBGoods"), goods);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBClothBarCode"), barcodes);
}

} // namespace

// Parameterised tests run only for a suite that is instantiated, and a derived fixture is a suite
// of its own, so each of the two needs its line.
TAVRO_INSTANTIATE_ENGINES(ScanLookupTest);
TAVRO_INSTANTIATE_ENGINES(LineImportTest);
