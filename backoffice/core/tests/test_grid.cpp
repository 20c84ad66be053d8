/*
 * Exercises the data grid from the cells to the stored column settings: reading and editing a
 * dataset in place, number formats, footers, sort markers, frozen columns and layout saving. Most
 * tests use a fixture that shows one grid over a generated dataset, then drive one side and check
 * the other, since the current row, the sort and the edits have to stay in step both ways. The
 * settings tests add a scratch database and check the stored rows after a save. Expected figures
 * follow from the generated rows, for instance 210 and 525 as the totals of twenty quantities and
 * amounts.
 */
#include "coretestsupport.h"
#include "tavro/test/errors.h"

#include "tavro/core/gridlayout.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/messages.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include "tavro/test/xvfbchild.h"
#include "tavro/test/waits.h"

using namespace tavro;
using namespace tavro::core;

namespace {

// Lines of a document: GoodsCode cycles G03, G02, G01, G00; Quantity is the row number + 1;
// Amount is Quantity * 2.5.
Dataset makeLines(int n)
{
    Dataset d;
    d.addField(QStringLiteral("OrderNo"), QMetaType(QMetaType::QString));
    d.addField(QStringLiteral("SerialNo"), QMetaType(QMetaType::Int));
    d.addField(QStringLiteral("GoodsCode"), QMetaType(QMetaType::QString));
    d.addField(QStringLiteral("Quantity"), QMetaType(QMetaType::Double));
    d.addField(QStringLiteral("Amount"), QMetaType(QMetaType::Double));
    d.addField(QStringLiteral("Memo"), QMetaType(QMetaType::QString));
    for (int i = 0; i < n; ++i) {
        d.append();
        d.setValue(QStringLiteral("OrderNo"), QStringLiteral("JH0001"));
        d.setValue(QStringLiteral("SerialNo"), i + 1);
        // Row 0 gets G03, row 3 gets G00 and row 4 gets G03 again, so sorting by this column gives
        // an order that differs from the order of entry.
        d.setValue(QStringLiteral("GoodsCode"), QStringLiteral("G%1").arg(3 - i % 4, 2, 10, QLatin1Char('0')));
        d.setValue(QStringLiteral("Quantity"), double(i + 1));
        d.setValue(QStringLiteral("Amount"), (i + 1) * 2.5);
        d.setValue(QStringLiteral("Memo"), QStringLiteral("line %1").arg(i + 1));
        d.post();
    }
    // Settles the appended rows as unchanged, so a Modified status seen later must stem from the
    // test's own edit.
    d.mergeChanges();
    // Appending left the cursor on the last row; tests count on starting at row 0.
    d.first();
    return d;
}

double sumOf(const Dataset &d, const QString &field)
{
    // Adds up what the dataset exposes at the moment, filter included, as a reference reached
    // without the grid's footer code. Nulls add zero.
    double s = 0;
    for (int r = 0; r < d.rowCount(); ++r)
        s += d.value(r, field).toDouble();
    return s;
}

// One shown grid over one dataset. `SetUp` loads twenty rows; a test that needs more calls `open`
// again, which refills the same dataset object the grid already points to.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override { open(20); }

    void open(int rows)
    {
        ds = makeLines(rows);
        // A fixed size makes row visibility, scrolling and column bounds predictable in the tests
        // that measure them.
        grid.resize(700, 400);
        grid.setDataset(&ds);
        grid.show();
        // Lets the show and layout events run before a test asks for positions or sizes.
        QApplication::processEvents();
    }

    int col(const char *field) const { return grid.columnIndex(QString::fromLatin1(field)); }
    QModelIndex cell(int row, const char *field) const { return grid.model()->index(row, col(field)); }
    QString shown(int row, const char *field) const { return cell(row, field).data().toString(); }
    // Moves through the view, as a user would, so the dataset has to follow. Tests of the other
    // direction call `moveTo` on the dataset.
    void selectRow(int row) { grid.view()->setCurrentIndex(grid.model()->index(row, 0)); }

    // Declared before the grid so that it is destroyed after it; members go in reverse order. The
    // opposite order has a test of its own.
    Dataset ds;
    DataGrid grid;
};

} // namespace

// ============================================================================ model

TEST_F(GridTest, ModelReadsTheDatasetInPlace)
{
    DatasetModel *m = grid.model();
    EXPECT_EQ(m->rowCount(), 20);
    ASSERT_EQ(m->columnCount(), 6);  // no columns set: one per field
    EXPECT_EQ(m->headerData(col("GoodsCode"), Qt::Horizontal).toString(), QStringLiteral("GoodsCode"));
    EXPECT_EQ(shown(0, "Quantity"), QStringLiteral("1"));
    EXPECT_EQ(shown(1, "Amount"), QStringLiteral("5"));

    // A value set in the dataset is what the model shows: no copy in between.
    ds.setValue(3, QStringLiteral("Memo"), QStringLiteral("改过"));
    EXPECT_EQ(shown(3, "Memo"), QStringLiteral("改过"));
    ds.moveTo(5);
    // The sum is not exactly 0.3 as a double, yet the cell has to show the short form.
    ds.setValue(QStringLiteral("Quantity"), 0.1 + 0.2);  // unposted edit shows too
    EXPECT_EQ(shown(5, "Quantity"), QStringLiteral("0.3"));
    ds.post();

    // An appended row counts before it is posted, and cancelling takes it out again without a
    // refresh call.
    ds.append();
    EXPECT_EQ(m->rowCount(), 21);
    ds.cancel();
    EXPECT_EQ(m->rowCount(), 20);
    ds.setFilter(QStringLiteral("SerialNo<=4"));
    EXPECT_EQ(m->rowCount(), 4);
    ds.setFilter(QString());
    EXPECT_EQ(m->rowCount(), 20);
}

TEST_F(GridTest, ColumnsShowTheirFieldsAndMissingFieldsStayEmpty)
{
    // A column may name a field the dataset lacks. It keeps its place and title, shows nothing and
    // cannot be edited, so one bad setting does not disturb the columns after it.
    grid.setColumns({{QStringLiteral("Amount"), QStringLiteral("金额")},
                     {QStringLiteral("NoSuchField"), QStringLiteral("无")},
                     {QStringLiteral("goodscode"), QStringLiteral("商品编号")}});
    DatasetModel *m = grid.model();
    ASSERT_EQ(m->columnCount(), 3);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("金额"));
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("2.5"));
    EXPECT_EQ(m->index(0, 1).data().toString(), QString());
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("G03"));  // field names ignore case
    EXPECT_EQ(grid.columnIndex(QStringLiteral("GOODSCODE")), 2);
    // Numbers right, texts left.
    EXPECT_TRUE(m->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(m->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
}

TEST_F(GridTest, AHundredThousandRowsMakeNoWidgetsPerRow)
{
    open(100000);
    EXPECT_EQ(grid.model()->rowCount(), 100000);
    // Adds a footer so that the totals, too, are worked out over the full number of rows.
    grid.setFooterSums({QStringLiteral("GoodsCode"), QStringLiteral("Quantity")});
    const QPixmap first = grid.grab();
    EXPECT_FALSE(first.isNull());
    ds.last();
    EXPECT_EQ(grid.view()->currentIndex().row(), 99999);
    // `rowAt` gives -1 where no row lies, so this checks that rows reach down to the lower edge
    // after the jump to the end.
    EXPECT_EQ(grid.view()->rowAt(grid.view()->viewport()->height() - 2) >= 0, true);
    grid.grab();
    // The limit is far below the number of visible cells and rows in the dataset: cells are
    // painted, not built as child widgets.
    EXPECT_LT(grid.findChildren<QWidget *>().size(), 60);
    // The quantities run from 1 to n, so their total is n(n+1)/2, here 5000050000.
    EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("Quantity")).toDouble(), 100000.0 * 100001.0 / 2);
}

TEST(GridLifetime, DatasetDestroyedBeforeTheGrid)
{
    DataGrid g;
    // Held by pointer so that it can be destroyed while the grid is still shown.
    auto d = std::make_unique<Dataset>(makeLines(5));
    g.setDataset(d.get());
    g.setFooterSums({QStringLiteral("GoodsCode"), QStringLiteral("Amount")});
    g.show();
    // The owner's handlers of its dataset do not run while its members are going.
    int handled = 0;
    // Both handlers stand for an owner's code that would touch the dataset; a call during its
    // destruction would reach a half-destroyed object.
    QObject::connect(g.model(), &DatasetModel::datasetCurrentChanged, [&] { ++handled; });
    QObject::connect(g.model(), &DatasetModel::datasetRefreshed, [&] { ++handled; });
    // From here the grid must act as if it had no dataset: null pointer, no rows, no footer value,
    // and painting still works.
    d.reset();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(g.dataset(), nullptr);
    EXPECT_EQ(g.model()->rowCount(), 0);
    EXPECT_FALSE(g.footerValue(QStringLiteral("Amount")).isValid());
    EXPECT_FALSE(g.grab().isNull());
}

// ============================================================================ display texts

TEST(GridFormat, NumbersDatesAndLiteralFormats)
{
    // Sections split by semicolons apply to positive, negative and zero values in turn, and the
    // negative section supplies its own sign: -5 becomes (5.0). A value that rounds to zero loses
    // its minus, as -0.001 does. Rounding is done in one step: 14.25495 gives 14.25, where going
    // through 14.255 would have given 14.26.
    struct Case {
        double value;
        const char *format;
        const char *text;
    } cases[] = {
        {1234.5, "#,##0.00", "1,234.50"},   {1234567.891, "#,##0.##", "1,234,567.89"}, {0.5, "0.###", "0.5"},
        {2, "0.###", "2"},                  {-3.14159, "0.00", "-3.14"},               {0.3, "#.##", ".3"},
        {-0.001, "0.00", "0.00"},           {12, "******", "******"},                  {-5, "0.0;(0.0)", "(5.0)"},
        {0, "0.00;-0.00;零", "零"},          {7, "0000", "0007"},                       {2.5, "0元", "3元"},
        {0.1 + 0.2, "", "0.3"},             {1e6, "", "1000000"},                      {-0.0, "", "0"},
        // stock of 0.3 after 0.1 and 0.2 went out: a hair below zero shows as zero
        {0.3 - 0.1 - 0.2, "", "0"},         {0.3 - 0.1 - 0.2, "#,##0.####", "0"},
        // a figure's digits round as written, halves away from zero: not its binary double
        {395.325, "0.##", "395.33"},         {150 + 122.2 + 10.625 + 75 + 37.5, "#,##0.00", "395.33"},
        {10.625, "0.##", "10.63"},          {14.25495, "0.##", "14.25"},                {-2.675, "0.00", "-2.68"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumber(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.text)) << c.value << " " << c.format;

    EXPECT_EQ(displayText(QVariant()), QString());
    EXPECT_EQ(displayText(QVariant(qlonglong(42))), QStringLiteral("42"));
    // A time of exactly midnight is taken as a plain date and left out.
    EXPECT_EQ(displayText(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), QStringLiteral("2024-03-05"));
    EXPECT_EQ(displayText(QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10))), QStringLiteral("2024-03-05 08:09:10"));
    // Text that reads as a number is formatted like one; other text passes through untouched.
    EXPECT_EQ(displayText(QStringLiteral("12.5"), QStringLiteral("0.00")), QStringLiteral("12.50"));
    EXPECT_EQ(displayText(QStringLiteral("abc"), QStringLiteral("0.00")), QStringLiteral("abc"));
}

TEST_F(GridTest, ColumnFormatAppliesToCellsAndFooter)
{
    grid.setFooterSums({QStringLiteral("GoodsCode"), QStringLiteral("Amount")});
    // Set after the footer, to show that one format governs both the cells and a total that
    // already exists.
    grid.setColumnFormat(QStringLiteral("Amount"), QStringLiteral("#,##0.00"));
    EXPECT_EQ(shown(0, "Amount"), QStringLiteral("2.50"));
    EXPECT_EQ(grid.footerText(col("Amount")), QStringLiteral("525.00"));
    // The editor keeps every digit, whatever the display format.
    ds.setValue(0, QStringLiteral("Amount"), 2.125);
    // With this format the cell would show 2.13. Handing that to the editor would lose a digit as
    // soon as the user confirmed it.
    EXPECT_EQ(cell(0, "Amount").data(Qt::EditRole).toString(), QStringLiteral("2.125"));
}

// ============================================================================ editing

TEST_F(GridTest, EditsGoThroughSetValueAndPostWhenLeavingTheRow)
{
    int fired = 0;
    // Stands for a form's calculation on a field. It writes another field from inside the handler,
    // which has to show in the grid without firing the handler again.
    ds.setFieldHandler(QStringLiteral("Quantity"), [&fired](Dataset &d, const QString &) {
        ++fired;
        d.setValue(QStringLiteral("Amount"), d.toDouble(QStringLiteral("Quantity")) * 10);
    });
    DatasetModel *m = grid.model();
    selectRow(2);
    // Row 2 holds quantity 3 and amount 7.5. Typing 5 runs the handler once and leaves 50 in the
    // amount.
    ASSERT_TRUE(m->setData(cell(2, "Quantity"), QStringLiteral("5")));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_DOUBLE_EQ(ds.value(2, QStringLiteral("Amount")).toDouble(), 50.0);
    EXPECT_EQ(shown(2, "Amount"), QStringLiteral("50"));

    selectRow(4);  // leaving the row posts it
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_EQ(ds.rowStatus(2), Dataset::RowStatus::Modified);

    // An editor closed without a change is no edit.
    ASSERT_TRUE(m->setData(cell(4, "Quantity"), QStringLiteral("5")));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(ds.state(), Dataset::State::Browse);

    // Texts that are no number are refused, and the user is told; an empty number is null.
    RecordingScope refused;
    EXPECT_FALSE(m->setData(cell(4, "Quantity"), QStringLiteral("abc")));
    EXPECT_DOUBLE_EQ(ds.value(4, QStringLiteral("Quantity")).toDouble(), 5.0);
    // SerialNo is an integer field, so a fraction is refused and not cut to 1.
    EXPECT_FALSE(m->setData(cell(4, "SerialNo"), QStringLiteral("1.5")));
    // No figure is "NaN" or infinite, however the text spells it.
    for (const char *text : {"NaN", "-inf", "1e999"})
        EXPECT_FALSE(m->setData(cell(4, "Quantity"), QLatin1String(text))) << text;
    EXPECT_DOUBLE_EQ(ds.value(4, QStringLiteral("Quantity")).toDouble(), 5.0);
    // One message for each refused text: "abc", "1.5" and the three spellings in the loop.
    ASSERT_EQ(refused.texts().size(), 5);
    EXPECT_TRUE(refused.texts().first().contains(QStringLiteral("“abc”不是有效的数值"))) << refused.texts().first().toStdString();
    ASSERT_TRUE(m->setData(cell(4, "Quantity"), QString()));
    EXPECT_TRUE(ds.value(4, QStringLiteral("Quantity")).isNull());
    ASSERT_TRUE(m->setData(cell(4, "SerialNo"), QStringLiteral("77")));
    EXPECT_EQ(ds.value(4, QStringLiteral("SerialNo")).toInt(), 77);
}

TEST_F(GridTest, PostingARowThatMovesInASortedViewKeepsViewAndDatasetTogether)
{
    grid.clickTitle(col("Quantity"));
    selectRow(0);
    // Row 0 held the smallest quantity, 1. While the edit is open the row stays where it is; the
    // sort takes effect with the post.
    ASSERT_TRUE(grid.model()->setData(cell(0, "Quantity"), QStringLiteral("999")));
    selectRow(5);  // the post moves the edited row to the end
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    // The post shifts the rows under the selection just made, so no fixed row number is expected,
    // only that view and dataset agree on one.
    EXPECT_EQ(grid.view()->currentIndex().row(), ds.recNo());
    EXPECT_EQ(shown(19, "Quantity"), QStringLiteral("999"));
    // Quantity 2 was second and has moved up to the first place.
    EXPECT_EQ(shown(0, "Quantity"), QStringLiteral("2"));
}

TEST_F(GridTest, EditingThroughTheViewEditor)
{
    grid.view()->setFocus();
    grid.view()->setCurrentIndex(cell(1, "Memo"));
    grid.view()->edit(cell(1, "Memo"));
    // The open editor is a child of the viewport, not of the view itself.
    auto *editor = grid.view()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("新备注"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on a queued call; the grid writes the edit once the editor has closed.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(ds.value(1, QStringLiteral("Memo")).toString(), QStringLiteral("新备注"));
    // Return closes the editor but leaves the row in edit state. It is leaving the row, done next
    // with the Down key, that posts it.
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    QTest::keyClick(grid.view(), Qt::Key_Down);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.rowStatus(1), Dataset::RowStatus::Modified);
}

TEST_F(GridTest, ReadOnlyGridAndReadOnlyColumns)
{
    struct Case {
        bool gridReadOnly;
        bool columnReadOnly;
        bool editable;
    } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
    for (const Case &c : cases) {
        grid.setReadOnly(c.gridReadOnly);
        grid.setColumnReadOnly(QStringLiteral("Memo"), c.columnReadOnly);
        const QModelIndex i = cell(0, "Memo");
        EXPECT_EQ(bool(grid.model()->flags(i) & Qt::ItemIsEditable), c.editable);
        // The model must refuse the write itself, not just drop the editable flag, since code can
        // call `setData` directly.
        EXPECT_EQ(grid.model()->setData(i, QStringLiteral("x")), c.editable);
        EXPECT_EQ(ds.value(0, QStringLiteral("Memo")).toString() == QStringLiteral("x"), c.editable);
        // Cancelling and then writing the first text back gives the next round a cell that does
        // not hold "x". Without that, a refused write would look like an accepted one.
        ds.cancel();
        ds.setValue(0, QStringLiteral("Memo"), QStringLiteral("line 1"));
    }
}

// ============================================================================ current row

TEST_F(GridTest, CurrentRowFollowsTheDatasetBothWays)
{
    ds.moveTo(7);
    EXPECT_EQ(grid.view()->currentIndex().row(), 7);
    EXPECT_EQ(grid.frozenView()->currentIndex().row(), 7);  // one selection for both views
    selectRow(12);
    EXPECT_EQ(ds.recNo(), 12);
    ds.last();
    EXPECT_EQ(grid.view()->currentIndex().row(), 19);
    // The current row was the last one and the filter removes it, so the check is that both sides
    // settle on the same row, whichever it is.
    ds.setFilter(QStringLiteral("SerialNo<=3"));
    EXPECT_EQ(grid.view()->currentIndex().row(), ds.recNo());
    // Serial 2 is at index 1, as row numbers here start from zero; the Down key then reaches index
    // 2, the last row the filter leaves.
    ds.locate(QStringLiteral("SerialNo"), 2);
    EXPECT_EQ(grid.view()->currentIndex().row(), 1);
    QTest::keyClick(grid.view(), Qt::Key_Down);
    EXPECT_EQ(ds.recNo(), 2);
}

// ============================================================================ footer

TEST_F(GridTest, FooterSumsFollowEditsAndFilters)
{
    EXPECT_FALSE(grid.footerVisible());
    grid.setFooterSums({QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount")});
    EXPECT_TRUE(grid.footerVisible());
    // A text field in the list gets the label for the total, a numeric one its sum, and a column
    // not listed stays empty.
    EXPECT_EQ(grid.footerText(col("GoodsCode")), QStringLiteral("合计"));
    EXPECT_EQ(grid.footerText(col("Memo")), QString());
    EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("Quantity")).toDouble(), 210.0);
    EXPECT_EQ(grid.footerText(col("Amount")), QStringLiteral("525"));

    ASSERT_TRUE(grid.model()->setData(cell(0, "Quantity"), QStringLiteral("101")));  // 1 -> 101, unposted
    // The total counts the edit before it is posted: 210 - 1 + 101 = 310.
    EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("Quantity")).toDouble(), 310.0);
    ds.setFilter(QStringLiteral("SerialNo<=5"));
    EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("Quantity")).toDouble(), sumOf(ds, QStringLiteral("Quantity")));
    // The five rows left hold 101, 2, 3, 4 and 5, so the footer totals the filtered rows, 115.
    EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("Quantity")).toDouble(), 101.0 + 2 + 3 + 4 + 5);
    ds.setFiltered(false);
    ds.deleteRow();
    // Compared with a fresh sum, not a constant, since the deleted row is whichever one was
    // current after the filter went off.
    EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("Amount")).toDouble(), sumOf(ds, QStringLiteral("Amount")));
    EXPECT_FALSE(grid.grab().isNull());

    // An empty list takes the footer away together with its values.
    grid.setFooterSums({});
    EXPECT_FALSE(grid.footerVisible());
    EXPECT_FALSE(grid.footerValue(QStringLiteral("Quantity")).isValid());
}

// A total wider than its narrow column (seven digits under a column 30 pixels wide) is shown
// whole: its column widens to the total, after the rows are read and when the sums are set.
TEST_F(GridTest, AFooterTotalWiderThanItsColumnIsShownWhole)
{
    // Twenty amounts of 158608.25 come to 3172165, and the added 0 to 19 bring another 190: the
    // total is 3172355, wider than any single cell.
    for (int r = 0; r < ds.rowCount(); ++r)
        ds.setValue(r, QStringLiteral("Amount"), 158608.25 + r);
    ds.mergeChanges();
    grid.setColumnWidth(col("Amount"), 30);
    grid.setFooterSums({QStringLiteral("GoodsCode"), QStringLiteral("Amount")});
    const QString total = grid.footerText(col("Amount"));
    ASSERT_EQ(total, QStringLiteral("3172355"));
    const QFontMetrics fm(grid.font());
    // The 7 pixels beyond the text are room that the column has to leave around it, so an exact
    // fit would not do.
    EXPECT_GE(grid.view()->horizontalHeader()->sectionSize(col("Amount")), fm.horizontalAdvance(total) + 7);
    // Narrowed once more to check the second trigger: releasing the dataset's controls refreshes
    // the grid as a new read does, and the column must widen again.
    grid.setColumnWidth(col("Amount"), 30);
    ds.disableControls();
    ds.enableControls();
    QApplication::processEvents();
    EXPECT_GE(grid.view()->horizontalHeader()->sectionSize(col("Amount")), fm.horizontalAdvance(total) + 7);
    EXPECT_FALSE(grid.grab().isNull());
}

TEST_F(GridTest, FooterCountAndAverageSkipNulls)
{
    ds.setValue(0, QStringLiteral("Quantity"), QVariant());
    ds.setValue(1, QStringLiteral("Quantity"), QVariant());
    grid.setFooter(QStringLiteral("SerialNo"), FooterKind::Count);
    grid.setFooter(QStringLiteral("Quantity"), FooterKind::Avg);
    grid.setFooter(QStringLiteral("NoSuchField"), FooterKind::Sum);
    EXPECT_EQ(grid.footerValue(QStringLiteral("SerialNo")).toInt(), 20);
    // The two nulls take 1 and 2 out of the sum and two rows out of the count: 207 / 18 = 11.5.
    // Dividing by all 20 rows would give 10.35.
    EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("Quantity")).toDouble(), (210.0 - 1 - 2) / 18);
    EXPECT_FALSE(grid.footerValue(QStringLiteral("NoSuchField")).isValid());
    ds.setFilter(QStringLiteral("SerialNo<=2"));
    EXPECT_EQ(grid.footerValue(QStringLiteral("SerialNo")).toInt(), 2);
    // The filter leaves just the two rows with nulls. The average is then 0, not the result of a
    // division by zero.
    EXPECT_DOUBLE_EQ(grid.footerValue(QStringLiteral("Quantity")).toDouble(), 0.0);
}

// ============================================================================ sort markers

TEST_F(GridTest, TitleClicksMarkAndSortSeveralColumns)
{
    int changes = 0;
    // Counts the signal once for each title click; the total is checked before the markers are set
    // by code.
    QObject::connect(&grid, &DataGrid::sortMarkingChanged, [&changes] { ++changes; });
    const int goods = col("GoodsCode"), qty = col("Quantity");

    grid.clickTitle(goods);
    EXPECT_EQ(grid.sortText(), QStringLiteral("GoodsCode ASC"));
    EXPECT_EQ(ds.sort(), grid.sortText());
    EXPECT_EQ(shown(0, "GoodsCode"), QStringLiteral("G00"));

    // A plain click on the column that is already marked turns its direction round.
    grid.clickTitle(goods);
    EXPECT_EQ(grid.sortText(), QStringLiteral("GoodsCode DESC"));
    // With Ctrl the click adds a marker after the existing ones, and the order of the markers is
    // the order of the sort keys.
    grid.clickTitle(qty, Qt::ControlModifier);
    EXPECT_EQ(grid.sortText(), QStringLiteral("GoodsCode DESC,Quantity ASC"));
    EXPECT_EQ(grid.sortMarkerIndex(goods), 0);
    EXPECT_EQ(grid.sortMarkerIndex(qty), 1);
    EXPECT_EQ(grid.sortMarkerIndex(col("Memo")), -1);
    // G03 rows first (serials 1, 5, 9, ...), by quantity within.
    EXPECT_EQ(shown(0, "SerialNo"), QStringLiteral("1"));
    EXPECT_EQ(shown(1, "SerialNo"), QStringLiteral("5"));
    // Twenty rows over four codes make five G03 rows, so index 5 is the first G02 row, serial 2.
    EXPECT_EQ(shown(5, "SerialNo"), QStringLiteral("2"));

    grid.clickTitle(qty, Qt::ControlModifier);
    EXPECT_EQ(grid.sortText(), QStringLiteral("GoodsCode DESC,Quantity DESC"));
    // With quantities descending inside G03 its largest serial, 17, comes first.
    EXPECT_EQ(shown(0, "SerialNo"), QStringLiteral("17"));
    grid.clickTitle(qty, Qt::ControlModifier);  // a third Ctrl+click takes the marker away
    EXPECT_EQ(grid.sortText(), QStringLiteral("GoodsCode DESC"));

    grid.clickTitle(qty);  // a plain click starts over
    EXPECT_EQ(grid.sortText(), QStringLiteral("Quantity ASC"));
    // Six clicks were made above, and each of them changed the marking.
    EXPECT_EQ(changes, 6);

    // The second value of a marker means descending. G00 holds serials 4, 8, 12, 16 and 20, so 20
    // comes out on top.
    grid.setSortMarkers({{QStringLiteral("GoodsCode"), false}, {QStringLiteral("Quantity"), true}});
    EXPECT_EQ(grid.sortText(), QStringLiteral("GoodsCode ASC,Quantity DESC"));
    EXPECT_EQ(shown(0, "SerialNo"), QStringLiteral("20"));
    EXPECT_FALSE(grid.grab().isNull());  // markers paint
}

TEST_F(GridTest, MouseClicksOnTitlesWithAndWithoutCtrl)
{
    QHeaderView *h = grid.view()->horizontalHeader();
    auto clickAt = [h](int column, Qt::KeyboardModifiers mods) {
        // Aims at the middle of the title, because a press near its edge would start resizing the
        // column instead of sorting.
        const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, p);
    };
    clickAt(col("GoodsCode"), Qt::NoModifier);
    clickAt(col("SerialNo"), Qt::ControlModifier);
    EXPECT_EQ(grid.sortText(), QStringLiteral("GoodsCode ASC,SerialNo ASC"));
    EXPECT_EQ(ds.sort(), grid.sortText());
}

TEST_F(GridTest, MarkersFollowTheDatasetAndManualSortingIsTheFormsChoice)
{
    // The sort text is written by code and in lower case. The marker still has to find its column,
    // because field names ignore case.
    ds.setSort(QStringLiteral("quantity desc"));
    ASSERT_EQ(grid.sortMarkers().size(), 1);
    EXPECT_EQ(grid.sortMarkerIndex(col("Quantity")), 0);
    EXPECT_TRUE(grid.sortMarkers().at(0).descending);
    ds.setSort(QString());
    EXPECT_TRUE(grid.sortMarkers().isEmpty());

    // A form that sorts only in some states switches the automatic sort off and does it itself.
    grid.setAutoSort(false);
    QString asked;
    QObject::connect(&grid, &DataGrid::sortMarkingChanged, [&] { asked = grid.sortText(); });
    grid.clickTitle(col("Amount"));
    EXPECT_EQ(asked, QStringLiteral("Amount ASC"));
    // The title click has moved the marker and sent the signal, but the dataset's sort stays
    // empty: ordering the rows is now up to whoever handles the signal.
    EXPECT_EQ(ds.sort(), QString());
    EXPECT_EQ(shown(0, "SerialNo"), QStringLiteral("1"));
}

// ============================================================================ frozen columns

TEST_F(GridTest, FrozenColumnsStayInStepWithTheMainView)
{
    // Twenty rows would hardly scroll at this size; three hundred give both views a real scroll
    // range.
    open(300);
    grid.setFrozenColumns(2);
    QApplication::processEvents();
    QTableView *fixed = grid.frozenView();
    QTableView *main = grid.view();
    ASSERT_TRUE(fixed->isVisible());
    // The frozen view holds the same columns as the main one and hides those that are not fixed,
    // so column numbers mean the same in both.
    for (int c = 0; c < grid.columnCount(); ++c)
        EXPECT_EQ(fixed->isColumnHidden(c), c >= 2) << c;
    EXPECT_EQ(fixed->width(), grid.columnWidth(0) + grid.columnWidth(1));

    main->verticalScrollBar()->setValue(120);
    EXPECT_EQ(fixed->verticalScrollBar()->value(), 120);
    EXPECT_EQ(fixed->rowAt(1), main->rowAt(1));
    // The link works from either side: scrolling the frozen view moves the main one as well.
    fixed->verticalScrollBar()->setValue(40);
    EXPECT_EQ(main->verticalScrollBar()->value(), 40);
    ds.moveTo(250);
    EXPECT_EQ(fixed->rowAt(1), main->rowAt(1));
    EXPECT_LE(main->rowAt(1), 250);

    // The fixed columns are the first visible ones in display order.
    grid.moveColumn(col("Amount"), 0);
    EXPECT_FALSE(fixed->isColumnHidden(col("Amount")));
    EXPECT_FALSE(fixed->isColumnHidden(col("OrderNo")));
    EXPECT_TRUE(fixed->isColumnHidden(col("SerialNo")));
    // A hidden column does not use up a fixed place: with Amount gone, SerialNo moves back in
    // beside OrderNo.
    grid.setColumnVisible(col("Amount"), false);
    EXPECT_FALSE(fixed->isColumnHidden(col("SerialNo")));
    grid.setColumnWidth(col("OrderNo"), 130);
    EXPECT_EQ(fixed->columnWidth(col("OrderNo")), 130);
    // The frozen view is as wide as its visible columns, so a new width on one of them has to
    // change the view's width too.
    EXPECT_EQ(fixed->width(), 130 + grid.columnWidth(col("SerialNo")));
    EXPECT_FALSE(grid.grab().isNull());

    grid.setFrozenColumns(0);
    EXPECT_FALSE(fixed->isVisible());
}

// ============================================================================ titles, row numbers

TEST_F(GridTest, MultiLineTitlesAndTheRowNumberColumn)
{
    // Measured before the titles change, as the height of a one-line header to compare with.
    const int singleLine = grid.view()->horizontalHeader()->sizeHint().height();
    grid.setColumns({{QStringLiteral("GoodsCode"), QStringLiteral("商品|编号")},
                     {QStringLiteral("Quantity"), QStringLiteral("尺码\n数量")},
                     {QStringLiteral("Amount"), QStringLiteral("金额")}});
    // A bar in a stored title marks a line break and a real line break is kept, so both come out
    // as two lines.
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("商品\n编号"));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("尺码\n数量"));
    EXPECT_GT(grid.view()->horizontalHeader()->sizeHint().height(), singleLine);

    // Row numbers count from 1, while model rows count from 0.
    EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(grid.model()->headerData(19, Qt::Vertical).toString(), QStringLiteral("20"));
    EXPECT_EQ(DataGrid::rowNumberTitle(), QStringLiteral("序号"));
    EXPECT_TRUE(grid.rowNumbersVisible());
    grid.setTitleColor(QColor(57, 115, 196));
    // The casts give the list a single element type, since a braced list cannot mix view header
    // classes. The frozen view's header is included so that both halves of the title row get the
    // same colour.
    for (QWidget *w : {static_cast<QWidget *>(grid.view()->horizontalHeader()), static_cast<QWidget *>(grid.view()->verticalHeader()),
                       static_cast<QWidget *>(grid.frozenView()->horizontalHeader())})
        EXPECT_EQ(w->palette().color(QPalette::Button), QColor(57, 115, 196));
    grid.setRowNumbersVisible(false);
    EXPECT_FALSE(grid.rowNumbersVisible());
}

// ============================================================================ column settings

namespace {

// XTSqlField rows as the store holds them (the columns the grid reads).
Dataset moduleFieldRows()
{
    Dataset d;
    for (const char *f : {"DataNo", "SerialNo", "SqFieldName", "SqCFieldName", "CClientName", "ClientWidth", "ClientVisibleFlag",
                          "VisibleFlag", "ReadFlag", "FixFlag", "KeyFlag"})
        d.addField(QString::fromLatin1(f));
    // Stands for a database null, which the column settings treat differently from zero or an
    // empty text.
    const QVariant null;
    const QVariantList rows[] = {
        // SerialNo, field, default caption, caption, width, client visible, visible, read, fix, key
        {1, "OrderNo", "单号", "单据编号", 120, 1, 1, 1, 1, 1},
        {2, "GoodsCode", "商品编号", "", 0, 1, 1, 0, 0, 0},
        {3, "Memo", "备注", null, -4, 0, 1, 0, 0, 0},
        {4, "Quantity", null, null, null, null, 0, 0, 0, 0},
        {5, "Amount", "金额", "金额", 75, null, null, 0, 0, 0},
    };
    for (const QVariantList &r : rows) {
        d.append();
        d.setValue(QStringLiteral("DataNo"), QStringLiteral("SQLTestGrid"));
        // The rows start at SerialNo, so index i belongs to field i + 1; field 0, DataNo, has been
        // set just before.
        for (int i = 0; i < r.size(); ++i)
            d.setValue(d.fieldName(i + 1), r.at(i).typeId() == QMetaType::Char || r.at(i).typeId() == QMetaType::QByteArray
                                                ? QVariant(QString::fromUtf8(r.at(i).toByteArray()))
                                                : r.at(i));
        d.post();
    }
    return d;
}

} // namespace

TEST(GridColumns, FromModuleFieldRows)
{
    // Each setting falls back step by step. The title goes from the caption to the default caption
    // to the field name, so Quantity, with neither, is titled by its field. A width that is null
    // or below 1 becomes 90. Visibility takes the client flag, then VisibleFlag, and with both
    // null the column is shown. The tag keeps SerialNo, which ties the column to its stored row.
    const QVector<GridColumn> cols = columnsFromModuleFields(moduleFieldRows());
    ASSERT_EQ(cols.size(), 5);
    struct Expect {
        const char *field;
        const char *title;
        int width;
        bool visible;
        bool readOnly;
        int tag;
        bool fixed;
        bool key;
    } expected[] = {
        {"OrderNo", "单据编号", 120, true, true, 1, true, true},
        {"GoodsCode", "商品编号", 90, true, false, 2, false, false},   // no caption: the default one
        {"Memo", "备注", 90, false, false, 3, false, false},           // below 1: 90
        {"Quantity", "Quantity", 90, false, false, 4, false, false},   // null visibility: VisibleFlag
        {"Amount", "金额", 75, true, false, 5, false, false},          // both null: shown
    };
    for (int i = 0; i < 5; ++i) {
        const Expect &e = expected[i];
        EXPECT_EQ(cols[i].fieldName, QString::fromUtf8(e.field)) << i;
        EXPECT_EQ(cols[i].title, QString::fromUtf8(e.title)) << i;
        EXPECT_EQ(cols[i].width, e.width) << i;
        EXPECT_EQ(cols[i].visible, e.visible) << i;
        EXPECT_EQ(cols[i].readOnly, e.readOnly) << i;
        EXPECT_EQ(cols[i].tag, e.tag) << i;
        EXPECT_EQ(cols[i].fixed, e.fixed) << i;
        EXPECT_EQ(cols[i].key, e.key) << i;
    }

    // Applies the same columns to a real grid, to see that width, visibility and the read flag
    // reach the view and the model and are not merely held in the list.
    Dataset lines = makeLines(3);
    DataGrid g;
    g.setDataset(&lines);
    g.setColumns(cols);
    EXPECT_EQ(g.columnWidth(1), 90);
    EXPECT_FALSE(g.isColumnVisible(2));
    EXPECT_TRUE(g.view()->isColumnHidden(2));
    EXPECT_FALSE(g.model()->flags(g.model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(g.model()->flags(g.model()->index(0, 1)) & Qt::ItemIsEditable);
}

// ============================================================================ store round trip

namespace {

// Keeps one module's column settings in the scratch database, with a four-row dataset to show.
// Tests call `addModule` first, load a grid, and then compare the rows through `stored`.
class GridStoreTest : public tavro::coretest::SessionTest {
protected:
    void addField(int serial, const QString &field, const QString &caption, int width, int visible, int key = 0)
    {
        // The general width of 80 and the visible flag of 1 are the same in all rows and differ
        // from most client values, so code that read or saved the wrong one of the two would stand
        // out.
        db().exec(QStringLiteral("INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, "
                                 "VisibleFlag, FixFlag, KeyFlag, CClientName, ClientWidth, ClientVisibleFlag) "
                                 "VALUES (?, ?, ?, ?, 80, 0, 1, 0, ?, ?, ?, ?)"),
                  Params{kModule, serial, field, caption, key, caption, width, visible});
    }

    void addModule()
    {
        // The widths differ from one another on purpose: the failure test puts a unique index over
        // them. GoodsCode is stored as 0, which loads as 90, and Memo starts hidden.
        addField(1, QStringLiteral("OrderNo"), QStringLiteral("单号"), 110, 1, 1);
        addField(2, QStringLiteral("GoodsCode"), QStringLiteral("商品编号"), 0, 1);
        addField(3, QStringLiteral("Quantity"), QStringLiteral("数量"), 60, 1);
        addField(4, QStringLiteral("Amount"), QStringLiteral("金额"), 70, 1);
        addField(5, QStringLiteral("Memo"), QStringLiteral("备注"), 150, 0);
    }

    // SqFieldName, ClientWidth, ClientVisibleFlag, KeyFlag, SqCFieldName of the module in SerialNo order.
    QStringList stored()
    {
        const Dataset rows = db().query(QStringLiteral("SELECT SerialNo, SqFieldName, ClientWidth, ClientVisibleFlag, KeyFlag, SqCFieldName "
                                                       "FROM XTSqlField WHERE DataNo=? ORDER BY SerialNo"),
                                        Params{kModule});
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList v;
            for (int f = 0; f < rows.fieldCount(); ++f)
                v << rows.value(r, f).toString();
            // One text per row makes a whole module comparable at once, for example
            // "1/OrderNo/110/1/1/单号".
            out << v.join(QLatin1Char('/'));
        }
        return out;
    }

    const QString kModule = QStringLiteral("SQLTestGrid");
    Dataset lines = makeLines(4);
};

} // namespace

TEST_P(GridStoreTest, LoadsColumnsFromTheStore)
{
    addModule();
    DataGrid g;
    g.setDataset(&lines);
    LoadGridColumns(g, kModule);
    const QVector<GridColumn> cols = g.columnsInDisplayOrder();
    ASSERT_EQ(cols.size(), 5);
    EXPECT_EQ(cols[0].title, QStringLiteral("单号"));
    // The tag carries the stored serial number; saving uses it to find the row again.
    EXPECT_EQ(cols[0].tag, 1);
    EXPECT_TRUE(cols[0].key);
    EXPECT_EQ(cols[1].width, 90);
    EXPECT_FALSE(cols[4].visible);
    EXPECT_EQ(g.model()->index(0, 1).data().toString(), QStringLiteral("G03"));
    EXPECT_TRUE(messages.shown.isEmpty());

    // A module without rows: the store says so and the grid keeps its columns.
    EXPECT_EQ(test::raisedText([&] { LoadGridColumns(g, QStringLiteral("SQLNoSuchModule")); }), QStringLiteral("该模块没有SQL语句！"));
    EXPECT_TRUE(messages.shown.isEmpty());
    // The error comes before the grid is touched, so the five columns loaded earlier are still
    // there.
    EXPECT_EQ(g.columnCount(), 5);
}

TEST_P(GridStoreTest, SaveGridLayoutRoundTrip)
{
    addModule();
    DataGrid g;
    g.setDataset(&lines);
    LoadGridColumns(g, kModule);
    // From here on the grid differs from the store in order, widths and visibility, so the save
    // can be checked for what it takes over and what it leaves alone.
    g.moveColumn(g.columnIndex(QStringLiteral("Amount")), 0);
    g.setColumnWidth(g.columnIndex(QStringLiteral("GoodsCode")), 140);
    g.setColumnVisible(g.columnIndex(QStringLiteral("Quantity")), false);
    g.setColumnVisible(g.columnIndex(QStringLiteral("Memo")), true);
    g.setColumnWidth(g.columnIndex(QStringLiteral("Memo")), 155);

    ASSERT_TRUE(SaveGridLayout(g, kModule));
    // The serial numbers are dealt out anew in display order, which puts Amount at 1. Widths come
    // from the grid, while the visibility, the key flag and the caption stay as stored: Memo keeps
    // 0 although the grid shows it.
    EXPECT_EQ(stored(), (QStringList{
                            QStringLiteral("1/Amount/70/1/0/金额"),
                            QStringLiteral("2/OrderNo/110/1/1/单号"),
                            QStringLiteral("3/GoodsCode/140/1/0/商品编号"),
                            QStringLiteral("4/Quantity/60/1/0/数量"),  // shown or hidden is not the grid's to save
                            QStringLiteral("5/Memo/155/0/0/备注"),
                        }));

    // Opening again shows the saved order and widths, and the visibility the store holds.
    DataGrid again;
    again.setDataset(&lines);
    LoadGridColumns(again, kModule);
    const QVector<GridColumn> a = g.columnsInDisplayOrder(), b = again.columnsInDisplayOrder();
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].fieldName, b[i].fieldName) << i;
        EXPECT_EQ(a[i].width, b[i].width) << i;
        // Differs from the first grid on purpose: there Quantity was hidden and Memo shown, and
        // neither change was stored.
        EXPECT_EQ(b[i].visible, b[i].fieldName != QLatin1String("Memo")) << i;
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(GridStoreTest, SaveGridLayoutKeepsRowsNoColumnShows)
{
    addModule();
    DataGrid g;
    g.setDataset(&lines);
    // The form's own columns: no Quantity, one column without a settings row, a tag twice.
    GridColumn memo{QStringLiteral("Memo"), QStringLiteral("备注"), 100};
    // The tag names the stored row by its serial number, here row 5. A column whose tag finds no
    // row, such as `extra` or `stray`, has nothing to be saved to.
    memo.tag = 5;
    GridColumn extra{QStringLiteral("SerialNo"), QStringLiteral("行号"), 50};
    GridColumn goods{QStringLiteral("GoodsCode"), QStringLiteral("商品"), 95};
    goods.tag = 2;
    GridColumn again = goods;
    // Shares tag 2 with `goods` but has another width, which shows that the first column with a
    // tag wins: 95 is stored, not 33.
    again.width = 33;
    GridColumn stray{QStringLiteral("Amount"), QStringLiteral("金额"), 66};
    stray.tag = 99;
    g.setColumns({memo, extra, goods, again, stray});

    ASSERT_TRUE(SaveGridLayout(g, kModule));
    // Rows claimed by a column come first, in display order, and the others follow in their old
    // order with nothing lost. Amount keeps its 70 although a column for that field is 66 wide,
    // because rows are matched by tag and not by field name. The caption 商品 is not stored either.
    EXPECT_EQ(stored(), (QStringList{
                            QStringLiteral("1/Memo/100/0/0/备注"),   // still hidden: the editor's to change
                            QStringLiteral("2/GoodsCode/95/1/0/商品编号"),
                            QStringLiteral("3/OrderNo/110/1/1/单号"),
                            QStringLiteral("4/Quantity/60/1/0/数量"),
                            QStringLiteral("5/Amount/70/1/0/金额"),
                        }));

    // Nothing to save for a module without rows.
    EXPECT_FALSE(SaveGridLayout(g, QStringLiteral("SQLNoSuchModule")));
    // The refused save has not created rows for the unknown module.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM XTSqlField WHERE DataNo='SQLNoSuchModule'")).toInt(), 0);
}

TEST_P(GridStoreTest, SaveGridLayoutFailureIsRaisedAndWritesNothing)
{
    // All five stored widths differ, so the unique index can be created over them and is broken
    // only by the save below.
    addModule();
    // A rule the rewrite breaks only after its deletes ran: two rows of one width.
    db().exec(QStringLiteral("CREATE UNIQUE INDEX ux_test_width ON XTSqlField (DataNo, ClientWidth)"));
    DataGrid g;
    g.setDataset(&lines);
    LoadGridColumns(g, kModule);
    g.moveColumn(0, 4);
    // Quantity already has width 60, so the save would write two rows with the same width and run
    // into the index.
    g.setColumnWidth(g.columnIndex(QStringLiteral("GoodsCode")), 60);
    const QStringList before = stored();
    EXPECT_THROW(SaveGridLayout(g, kModule), DbError);
    // The old rows are deleted before the new ones go in, so finding them unchanged shows that the
    // whole rewrite was undone as one.
    EXPECT_EQ(stored(), before);
}

// Runs the three settings tests on the engines; the tests on `GridTest` need no database and run
// once.
TAVRO_INSTANTIATE_ENGINES(GridStoreTest);

// A long text widens its column only to a share of the grid: a 10,000-character memo pasted into
// a cell by keys, then the list read again, leaves every other column on screen; the cell shows the start
// of the text and its tooltip the whole. A 100,000-character value read with the rows does the same.
TEST_F(GridTest, ALongTextWidensItsColumnOnlyToAShareOfTheGrid)
{
    QTableView *view = grid.view();
    grid.activateWindow();
    // Key presses and the focus lookup below need the window to be active, which may take a moment
    // after the request.
    tavro::test::waitForActive(&grid);
    const QString memo = QString(10000, QLatin1Char('m'));
    view->setCurrentIndex(cell(1, "Memo"));
    QTest::keyClick(view, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Selects the old text so that the paste replaces it; otherwise the cell would not equal the
    // memo and the wait would not be met.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(memo);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits on a queued call, so the value arrives some time after the key press.
    tavro::test::waitUntil([&] { return ds.value(1, QStringLiteral("Memo")).toString() == memo; });

    const auto checkBounds = [&](const QString &whole) {
        const int width = view->viewport()->width();
        // The limit is two fifths of the grid's width, 280 of 700 pixels, unless the minimum for
        // the widest column is larger.
        EXPECT_LE(view->columnWidth(col("Memo")), qMax(DataGrid::kMinWidestColumn, grid.width() * 2 / 5));
        EXPECT_GT(view->columnWidth(col("Memo")), 150) << "the memo column did not widen at all";
        // A column is on screen when its right edge lies within the viewport, so a Memo column
        // that pushed others out would fail here.
        for (const char *other : {"OrderNo", "GoodsCode", "Quantity", "Amount"})
            EXPECT_LE(view->columnViewportPosition(col(other)) + view->columnWidth(col(other)), width) << other << " is off screen";
        // A shortened text is the permitted length plus one closing mark. The next check cuts that
        // mark off before comparing with the start of the whole text.
        EXPECT_LE(shown(1, "Memo").size(), DatasetModel::kShownTextLength + 1);
        EXPECT_TRUE(whole.startsWith(shown(1, "Memo").chopped(1)));
        EXPECT_EQ(cell(1, "Memo").data(Qt::ToolTipRole).toString(), whole);
    };
    // Read again, as a list is after its save or its query.
    grid.setDataset(nullptr);
    grid.setDataset(&ds);
    QApplication::processEvents();
    checkBounds(memo);

    // Ten times longer than the memo and made of one wide character, so the limit is tested with
    // more text and broader letters.
    const QString paragraph = QString(100000, QChar(0x5B57));
    ds.setValue(2, QStringLiteral("Memo"), paragraph);
    ds.mergeChanges();
    grid.setDataset(nullptr);
    grid.setDataset(&ds);
    QApplication::processEvents();
    // Row 1 still holds the memo, so its checks repeat unchanged while the longer text in row 2
    // now bears on the column's width.
    checkBounds(memo);
    EXPECT_EQ(cell(2, "Memo").data(Qt::ToolTipRole).toString(), paragraph);
    EXPECT_EQ(shown(2, "Memo").size(), DatasetModel::kShownTextLength + 1);
}
