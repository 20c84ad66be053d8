/*
 * Exports datasets and grids to .xls files in a temporary folder and checks the result at two
 * levels: the raw records, by type and bytes, and the cells as a separate reader gives them back.
 * Small datasets are built in memory, and one test reads its rows from the database engines
 * instead. Dataset exports report failure by throwing XlsFileError, while grid exports answer
 * false. The tests also check what an export must leave alone: the dataset's position, its
 * observers, and an existing file when the export is refused.
 */
#include "tavro/platform/dataset.h"
#include "tavro/platform/xlswriter.h"
#include "tavro/test/engines.h"
#include "tavro/test/xlsreadback.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/messages.h"
#include "tavro/test/programfolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace tavro;
using tavro::test::fileBytes;
using tavro::test::le16;
using tavro::test::readXlsSheet;
using tavro::test::XlsRecord;
using tavro::test::xlsRecords;
using tavro::test::XlsSheet;

namespace {

// ---------------------------------------------------------------------------- datasets

struct Field {
    // UTF-8, as makeDataset decodes it.
    const char *name;
    QMetaType::Type type;
};

// Builds a dataset from rows whose values match the fields by position. A row may be shorter than
// the field list but not longer, because each index is used to look up a field name.
Dataset makeDataset(const QList<Field> &fields, const QList<QVariantList> &rows)
{
    Dataset ds;
    for (const Field &f : fields)
        ds.addField(QString::fromUtf8(f.name), QMetaType(f.type));
    for (const QVariantList &row : rows) {
        ds.append();
        for (int i = 0; i < row.size(); ++i)
            ds.setValue(ds.fieldName(i), row.at(i));
        ds.post();
    }
    ds.mergeChanges();
    // Appending leaves the last row current, so the dataset is moved back to its first one.
    ds.first();
    return ds;
}

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The sheet of the golden file: texts with and without Chinese, integers, floats, empty cells.
Dataset goldenDataset()
{
    // The second row's Remark is null and the first row's is an empty text; both must come back as
    // an empty text cell.
    return makeDataset({{"GoodsNo", QMetaType::QString},
                        {"GoodsName", QMetaType::QString},
                        {"Quantity", QMetaType::Int},
                        {"Price", QMetaType::Double},
                        {"Remark", QMetaType::QString}},
                       {{u("0001"), u("男装衬衫"), 7, 1234.56, u("")},
                        {u("A-02"), u("Socks"), -3, 0.5, QVariant()},
                        {u(""), u("中文ABC"), QVariant(), QVariant(), u("备注")}});
}

// One label fewer than there are fields, so the fifth column falls back to its field name, Remark.
const QStringList kGoldenLabels = {u("货号"), u("品名"), u("数量"), u("单价")};

class XlsExportTest : public testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Made anew for each test and deleted with its files afterwards, so tests can reuse file
    // names.
    QTemporaryDir m_dir;
};

// ---------------------------------------------------------------------------- dataset export

TEST_F(XlsExportTest, DatasetIsWrittenByteForByteAsTheGoldenFile)
{
    Dataset ds = goldenDataset();
    ExportDatasetToXls(path(QStringLiteral("out.xls")), true, ds, kGoldenLabels);
    const QByteArray golden = fileBytes(tavro::test::besideProgram(TAVRO_XLSEXPORT_TESTDATA "/xlsexport_golden.xls"));
    // Without this, a golden file that could not be read would equal an export that wrote nothing.
    ASSERT_FALSE(golden.isEmpty());
    // Compared as hex text, so that a difference can be read in the failure message.
    EXPECT_EQ(fileBytes(path(QStringLiteral("out.xls"))).toHex().toStdString(), golden.toHex().toStdString());
}

TEST_F(XlsExportTest, FreexlReadsTheWrittenCellsBack)
{
    Dataset ds = goldenDataset();
    ExportDatasetToXls(path(QStringLiteral("out.xls")), true, ds, kGoldenLabels);
    const XlsSheet sheet = readXlsSheet(path(QStringLiteral("out.xls")));
    const QList<QVariantList> expected = {
        {u("货号"), u("品名"), u("数量"), u("单价"), u("Remark")},
        {u("0001"), u("男装衬衫"), 7, 1234.56, u("")},
        {u("A-02"), u("Socks"), -3, 0.5, u("")},
        {u(""), u("中文ABC"), u(""), u(""), u("备注")},
    };
    EXPECT_EQ(sheet.rows, 4u);
    EXPECT_EQ(sheet.cols, 5u);
    EXPECT_EQ(sheet.cells, expected);
}

TEST_F(XlsExportTest, CellsRunRowByRowWithOrWithoutHeader)
{
    // 3 fields, 2 rows: BOF, the code page, the header in row 0 when asked for, 6 cells, EOF.
    Dataset ds = makeDataset({{"A", QMetaType::QString}, {"B", QMetaType::Int}, {"C", QMetaType::Double}},
                             {{u("x"), 1, 1.5}, {u("y"), 2, 2.5}});
    // Both rounds write the same file, so the second also replaces the first.
    for (bool header : {true, false}) {
        SCOPED_TRACE(header ? "with header" : "without header");
        const QString file = path(QStringLiteral("cells.xls"));
        // Only the first of the three fields gets a label.
        ExportDatasetToXls(file, header, ds, {u("甲")});
        const QList<XlsRecord> recs = xlsRecords(fileBytes(file));
        QList<quint16> types;
        QStringList addresses;
        for (const XlsRecord &r : recs) {
            types << r.type;
            // The start, code page and end records belong to no cell, so they have no row and
            // column to read.
            if (r.type != 0x0409 && r.type != 0x0042 && r.type != 0x000A)
                addresses << QStringLiteral("%1,%2").arg(r.row()).arg(r.col());
        }
        QList<quint16> expectedTypes = {0x0409, 0x0042};
        if (header)
            expectedTypes << 0x0204 << 0x0204 << 0x0204;
        // Each data row gives a text, an integer and a float record, in field order.
        expectedTypes << 0x0204 << 0x027E << 0x0203 << 0x0204 << 0x027E << 0x0203 << 0x000A;
        EXPECT_EQ(types, expectedTypes);
        // The header takes row 0, so the two data rows are 1 and 2 with it and 0 and 1 without it.
        const int first = header ? 1 : 0;
        QStringList expectedAddresses;
        if (header)
            expectedAddresses << u("0,0") << u("0,1") << u("0,2");
        for (int r = first; r < first + 2; ++r)
            for (int c = 0; c < 3; ++c)
                expectedAddresses << QStringLiteral("%1,%2").arg(r).arg(c);
        EXPECT_EQ(addresses, expectedAddresses);
        // The header cells follow the start and code page records, so they begin at index 2. Their
        // text begins at byte 8, after row, column, format (2 bytes each) and the 2-byte length.
        if (header) {
            // a label where one is given, the field name elsewhere
            EXPECT_EQ(recs.at(2).data.mid(8), ToGbk(u("甲")));
            EXPECT_EQ(recs.at(3).data.mid(8), QByteArray("B"));
        }
    }
}

struct CellCase {
    const char *name;
    QMetaType::Type type;
    QVariant value;
    quint16 recordType;
    QByteArray payload;  // the record's data after row, column and format
};

// An RK integer is the value times 4 plus 2, where the low two bits mark it as a whole number: 7
// becomes 30 and -3 becomes -10. Callers pass the encoded number, not the value.
QByteArray rkPayload(qint32 rk)
{
    const qint32 le = qToLittleEndian(rk);
    return QByteArray(reinterpret_cast<const char *>(&le), 4);
}

QByteArray numberPayload(double v)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);  // little-endian host, as the file
    return b;
}

// The length in front counts bytes, not characters: 中文 has a length of 4.
QByteArray labelPayload(const QByteArray &text)
{
    return le16(quint16(text.size())) + text;
}

TEST_F(XlsExportTest, EachValueBecomesTheCellRecordOfItsFieldType)
{
    const QByteArray zhong = QByteArray::fromHex("d6d0cec4");  // 中文 in GBK
    const QString longChinese(1100, QChar(0x4E2D));            // 2,200 bytes in GBK
    // 1036 characters are 2,072 bytes, which with the 8 bytes before the text make a record of
    // 2,080. With an "a" in front only 1035 fit, giving 2,071 bytes, as one more character would
    // need 2,073.
    const QByteArray cutChinese = QByteArray::fromHex("d6d0").repeated(1036);
    // The integer limits follow from RK leaving 30 bits for the value: 536870911 * 4 + 2 =
    // 2147483646 still fits 32 bits, and the next integer is written as a float. A null becomes an
    // empty text cell whatever its field type. The emoji takes two QChars but gives a single
    // question mark.
    const CellCase cases[] = {
        {"integer 7 is RK 30", QMetaType::Int, 7, 0x027E, rkPayload(30)},
        {"negative integer", QMetaType::Int, -3, 0x027E, rkPayload(-10)},
        {"64-bit integer in RK range", QMetaType::LongLong, qlonglong(536870911), 0x027E, rkPayload(536870911 * 4 + 2)},
        {"lowest RK integer", QMetaType::LongLong, qlonglong(-536870912), 0x027E, rkPayload(qint32(-536870912) * 4 + 2)},
        {"integer above RK range", QMetaType::LongLong, qlonglong(536870912), 0x0203, numberPayload(536870912.0)},
        {"integer below RK range", QMetaType::LongLong, qlonglong(-536870913), 0x0203, numberPayload(-536870913.0)},
        {"float", QMetaType::Double, 1.5, 0x0203, numberPayload(1.5)},
        {"Chinese text of 2 characters", QMetaType::QString, u("中文"), 0x0204, labelPayload(zhong)},
        {"empty text", QMetaType::QString, u(""), 0x0204, labelPayload({})},
        {"null integer is an empty cell", QMetaType::Int, QVariant(), 0x0204, labelPayload({})},
        {"null float is an empty cell", QMetaType::Double, QVariant(), 0x0204, labelPayload({})},
        {"character GBK lacks", QMetaType::QString, u("A😀B"), 0x0204, labelPayload("A?B")},
        {"date", QMetaType::QDate, QDate(2024, 3, 5), 0x0204, labelPayload("2024-03-05")},
        {"Boolean", QMetaType::Bool, true, 0x0204, labelPayload("true")},
        {"text cut to the record size", QMetaType::QString, longChinese, 0x0204, labelPayload(cutChinese)},
        {"cut never splits a character", QMetaType::QString, u("a") + longChinese, 0x0204,
         labelPayload("a" + QByteArray::fromHex("d6d0").repeated(1035))},
    };
    for (const CellCase &c : cases) {
        SCOPED_TRACE(c.name);
        Dataset ds = makeDataset({{"F", c.type}}, {{c.value}});
        const QString file = path(QStringLiteral("cell.xls"));
        ExportDatasetToXls(file, false, ds);
        const QList<XlsRecord> recs = xlsRecords(fileBytes(file));
        // Stops the case here if the cell is absent, since the checks below read the record at
        // index 2.
        ASSERT_EQ(recs.size(), 4);   // start, code page, the cell, end
        const XlsRecord &cell = recs.at(2);
        EXPECT_EQ(cell.type, c.recordType);
        EXPECT_EQ(cell.data.left(6), QByteArray(6, '\0'));  // row 0, column 0, format 0
        EXPECT_EQ(cell.data.mid(6).toHex().toStdString(), c.payload.toHex().toStdString());
    }
}

TEST_F(XlsExportTest, ExistingFileIsReplaced)
{
    const QString file = path(QStringLiteral("old.xls"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Much longer than the new file, so any old bytes left at the end would show in the size.
    old.write(QByteArray(5000, 'x'));
    old.close();
    Dataset ds = makeDataset({{"A", QMetaType::Int}}, {{1}});
    ExportDatasetToXls(file, false, ds);
    // Each record has a 4-byte head; the cell adds 6 bytes of row, column and format and 4 of RK
    // value, which makes 14, and the whole file 34.
    EXPECT_EQ(fileBytes(file).size(), 10 + 6 + 14 + 4);   // start, code page, one RK cell, end
}

TEST_F(XlsExportTest, MissingFolderRaisesFileError)
{
    Dataset ds = makeDataset({{"A", QMetaType::Int}}, {{1}});
    const QString file = path(QStringLiteral("no/such/folder/a.xls"));
    try {
        ExportDatasetToXls(file, true, ds);
        // Reached only if the export returns normally, which would otherwise pass unnoticed.
        FAIL() << "no error";
    } catch (const XlsFileError &e) {
        EXPECT_TRUE(e.text().contains(file));
    }
    EXPECT_FALSE(QFile::exists(file));
    // The failed export must leave the dataset's controls attached.
    EXPECT_FALSE(ds.controlsDisabled());
}

// Counts notifications, to show that the export's walk through the rows stays hidden from attached
// controls.
class CountingObserver : public DatasetObserver {
public:
    void datasetReset() override { ++resets; }
    void currentChanged(int) override { ++moves; }
    int resets = 0;
    int moves = 0;
};

// Holds written files below a size for the lifetime of the object, so that a write fails half-way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with an error that the export can report.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit holds for the whole process, so it is lifted as soon as the object goes. It is
        // lifted before the signal handler returns, so that no write can meet the limit with the
        // default handler in place.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST_F(XlsExportTest, WalkKeepsThePositionAndReattachesControlsEvenWhenWritingFails)
{
    QList<QVariantList> rows;
    // The integer cells alone take 20000 * 14 = 280,000 bytes, well past the 64 KiB limit set
    // below, so the second export fails part of the way through.
    for (int i = 0; i < 20000; ++i)
        rows.append({i, u("第%1行").arg(i)});
    Dataset ds = makeDataset({{"N", QMetaType::Int}, {"T", QMetaType::QString}}, rows);
    // Neither the first nor the last row, so a walk that did not return would be noticed. The
    // observer is added afterwards and does not count this move.
    ds.moveTo(7);
    CountingObserver observer;
    ds.addObserver(&observer);

    ExportDatasetToXls(path(QStringLiteral("ok.xls")), true, ds);
    EXPECT_EQ(ds.recNo(), 7);
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(observer.moves, 0);   // held back while detached
    EXPECT_EQ(observer.resets, 1);  // one reset when reattached

    const QString file = path(QStringLiteral("full.xls"));
    {
        // In a block of its own, so the limit is gone before the checks that follow.
        FileSizeLimit limit(64 * 1024);
        EXPECT_THROW(ExportDatasetToXls(file, true, ds), XlsFileError);
    }
    EXPECT_EQ(ds.recNo(), 7);
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_FALSE(QFile::exists(file));  // no half-written file left behind
    // The observer is destroyed before the dataset, so it is detached first.
    ds.removeObserver(&observer);
}

TEST_F(XlsExportTest, RowsBeyondTheSixteenBitRowNumberAreRefusedBeforeTouchingTheFile)
{
    // As many rows as a 16-bit row number can address, 0 to 65535.
    QList<QVariantList> rows(65536, QVariantList{1});
    Dataset ds = makeDataset({{"N", QMetaType::Int}}, rows);

    const QString fits = path(QStringLiteral("fits.xls"));
    ExportDatasetToXls(fits, false, ds);
    const QList<XlsRecord> recs = xlsRecords(fileBytes(fits));
    // One record for each row, plus the start, code page and end records. The last cell is
    // therefore at index 2 + 65535 = 65537.
    ASSERT_EQ(recs.size(), 65536 + 3);
    EXPECT_EQ(recs.at(65537).row(), 65535);

    const QString file = path(QStringLiteral("kept.xls"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The header pushes the last data row to number 65536, one too many.
    EXPECT_THROW(ExportDatasetToXls(file, true, ds), XlsFileError);
    // The old content shows that the rows were counted before the file was opened for writing.
    EXPECT_EQ(fileBytes(file), QByteArray("old"));
}

// ---------------------------------------------------------------------------- grid export

class FakeGrid : public XlsGridSource {
public:
    // Hands out whatever view the test has put together, so no real grid widget is needed.
    XlsGridView xlsView() const override { return view; }
    XlsGridView view;
};

TEST_F(XlsExportTest, EmptyGridGivesTheHintAndNoFile)
{
    RecordingScope messages;
    Dataset empty = makeDataset({{"A", QMetaType::Int}}, {});
    FakeGrid grid;
    // A column is given as field name, title, width in pixels and footer values.
    grid.view = {&empty, {{u("A"), u("甲"), 80, {}}}};
    EXPECT_FALSE(ExportGridToXls(grid, path(QStringLiteral("e.xls"))));
    // A view without a dataset is treated like one without rows.
    EXPECT_FALSE(ExportGridToXls(XlsGridView{}, path(QStringLiteral("e.xls"))));
    // Two identical hints, one for each call.
    EXPECT_EQ(messages.texts(), QStringList(2, u("没有可导出的数据")));
    EXPECT_EQ(messages.last().caption, u("提示！"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("e.xls"))));
}

TEST_F(XlsExportTest, GridFileNameGetsTheXlsExtension)
{
    Dataset ds = makeDataset({{"A", QMetaType::Int}}, {{1}});
    const XlsGridView grid{&ds, {{u("A"), {}, 0, {}}}};
    const struct {
        const char *given;
        const char *written;
    } cases[] = {
        {"report.XLS", "report.XLS"},
        {"report", "report.xls"},
        {"reportxls", "reportxls.xls"},
        {"report.xls.bak", "report.xls.bak.xls"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_TRUE(ExportGridToXls(grid, path(u(c.given))));
        // The whole folder is listed, which also shows that no second file was written under the
        // name as given. The case of an existing extension is kept, and "reportxls" gets one
        // because it has no dot.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u(c.written)});
        QFile::remove(path(u(c.written)));
    }
}

TEST_F(XlsExportTest, GridIsWrittenByItsVisibleColumnsWithTitlesFootersAndWidths)
{
    Dataset ds = makeDataset({{"GoodsNo", QMetaType::QString},
                              {"GoodsName", QMetaType::QString},
                              {"Qty", QMetaType::Int},
                              {"Amount", QMetaType::Double}},
                             {{u("001"), u("衬衫"), 3, 7.5}, {u("002"), u("长裤"), QVariant(), 5.0}});
    // Both rows pass this filter, so the export runs on a filtered dataset without losing a row.
    ds.setFilter(QStringLiteral("GoodsNo<>'003'"));
    ds.setFiltered(true);
    FakeGrid grid;
    grid.view.dataset = &ds;
    // Each column covers a case: width 0 writes no width record, an empty title falls back to the
    // field name, and a field the dataset lacks gives empty cells under its title. GoodsNo is not
    // listed and so is not exported.
    grid.view.columns = {{u("GoodsName"), u("品名"), 140, {u("合计")}},
                         {u("Qty"), u("数量"), 0, {3}},
                         {u("Amount"), {}, 70, {12.5}},
                         {u("NotInDataset"), u("备注"), 0, {}}};
    const QString file = path(QStringLiteral("grid.xls"));
    ASSERT_TRUE(ExportGridToXls(grid, file));

    const XlsSheet sheet = readXlsSheet(file);
    // The footers form the last row, below the data; a column without one gets an empty cell
    // there.
    const QList<QVariantList> expected = {
        {u("品名"), u("数量"), u("Amount"), u("备注")},
        {u("衬衫"), 3, 7.5, u("")},
        {u("长裤"), u(""), 5.0, u("")},
        {u("合计"), 3, 12.5, u("")},
    };
    EXPECT_EQ(sheet.cells, expected);

    QList<QByteArray> widths;
    for (const XlsRecord &r : xlsRecords(fileBytes(file)))
        if (r.type == 0x007D)
            widths << r.data;
    // first and last column, width in 1/256 character (7 pixels a character), format, options
    EXPECT_EQ(widths, (QList<QByteArray>{le16(0) + le16(0) + le16(140 * 256 / 7) + QByteArray(6, '\0'),
                                         le16(2) + le16(2) + le16(70 * 256 / 7) + QByteArray(6, '\0')}));
}

TEST_F(XlsExportTest, GridWriteFailureAnswersFalseWithoutMessage)
{
    RecordingScope messages;
    Dataset ds = makeDataset({{"A", QMetaType::Int}}, {{1}});
    // The view is valid and has a row, so the missing folder is what makes this fail. No box is
    // shown; the caller learns of it from the result.
    EXPECT_FALSE(ExportGridToXls(XlsGridView{&ds, {{u("A"), {}, 0, {}}}}, path(QStringLiteral("no/folder/a"))));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(XlsSaveDialog, AsksForANameAndAppendsTheExtension)
{
    QStringList answers = {QString(), u("/tmp/销售"), u("/tmp/b.XLS")};
    QStringList asked;
    // Replaces the file dialog while the object lives. It takes one answer for each call, so the
    // list must hold as many answers as there are calls below.
    ScopedSaveFileDialog dialog([&](QWidget *, const QString &title, const QString &filter) {
        asked << title + u("|") + filter;
        return answers.takeFirst();
    });
    EXPECT_EQ(AskXlsFileName(), QString());  // cancelled
    EXPECT_EQ(AskXlsFileName(nullptr, u("导出明细")), u("/tmp/销售.xls"));
    EXPECT_EQ(AskXlsFileName(), u("/tmp/b.XLS"));
    EXPECT_EQ(asked, (QStringList{u("导出文件|Excel Files(*.xls)"), u("导出明细|Excel Files(*.xls)"),
                                  u("导出文件|Excel Files(*.xls)")}));
}

// ---------------------------------------------------------------------------- datasets read from the engines

class XlsExportEngines : public tavro::test::EngineTest {};

TEST_P(XlsExportEngines, QueryColumnsMapToCellRecordsOnBothEngines)
{
    conn->execSchema(QStringLiteral("CREATE TABLE XlsProbe (GoodsNo varchar(20), Qty integer, Price {DOUBLE})"));
    conn->exec(QStringLiteral("INSERT INTO XlsProbe (GoodsNo, Qty, Price) VALUES (:a, :b, :c)"), {u("男001"), 4, 2.5});
    // The field types come from the query's result here, not from the test, and they decide which
    // cell records are written.
    Dataset ds = conn->query(QStringLiteral("SELECT GoodsNo, Qty, Price FROM XlsProbe"));
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/engine.xls");
    ExportDatasetToXls(file, true, ds);
    QList<quint16> types;
    for (const XlsRecord &r : xlsRecords(fileBytes(file)))
        types << r.type;
    // Start and code page, three header labels, then the row as text, integer and float, and the
    // end.
    EXPECT_EQ(types, (QList<quint16>{0x0409, 0x0042, 0x0204, 0x0204, 0x0204, 0x0204, 0x027E, 0x0203, 0x000A}));
    const XlsSheet sheet = readXlsSheet(file);
    ASSERT_EQ(sheet.cells.size(), 2);
    // Index 1, because the header is the first row read back.
    EXPECT_EQ(sheet.cells.at(1), (QVariantList{u("男001"), 4, 2.5}));
}

TAVRO_INSTANTIATE_ENGINES(XlsExportEngines);

} // namespace
