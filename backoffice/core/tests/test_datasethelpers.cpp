/*
 * Checks the helpers that change a whole dataset in memory: removing blank rows, padding,
 * clearing, flagging and copying rows between datasets. Each test builds a small dataset, calls a
 * helper and then looks at the rows, the current record, the edit state and the pending deletes.
 * Where a grid would be attached, a counting observer shows how many notices it would get.
 */
#include "coretestsupport.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::core;

namespace {

// A dataset read from the database: its rows are unchanged, not pending inserts.
Dataset goods(const QList<QVariantList> &rows)
{
    // Rows may be shorter than the field list; several tests give just the leading values.
    return coretest::datasetOf({QStringLiteral("GoodsNo"), QStringLiteral("Qty"), QStringLiteral("Flag")}, rows, true);
}

QStringList column(const Dataset &ds, const QString &field)
{
    // Reads by row index from a const dataset, so the current record, which some tests check
    // afterwards, is not moved.
    QStringList out;
    for (int row = 0; row < ds.rowCount(); ++row)
        out << ds.value(row, field).toString();
    return out;
}

// Takes the place of a grid: one reset in place of a notice per row means the helper kept the grid
// detached while it worked.
class ResetCounter : public DatasetObserver {
public:
    void datasetReset() override { ++resets; }
    void rowChanged(int) override { ++changes; }
    int resets = 0;
    int changes = 0;
};

TEST(DatasetHelpers, DeleteBlankRowsAlsoRemovesRowsAnEarlierFilterHid)
{
    // Null and empty text both count as blank, so rows 2, 3 and 5 go. Row 5 has Qty 5 and is
    // hidden by the filter Qty<5, so the helper must drop the filter to reach it.
    Dataset ds = goods({{QStringLiteral("A"), 1}, {QVariant(), 2}, {QString(""), 3}, {QStringLiteral("B"), 4}, {QVariant(), 5}});
    SetDatasetFilter(ds, QStringLiteral("Qty<5"));
    DeleteBlankRows(ds, QStringLiteral("GoodsNo"));
    EXPECT_FALSE(ds.filtered());
    EXPECT_EQ(column(ds, QStringLiteral("GoodsNo")), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(ds.recNo(), 0);
    // The rows count as read from the database, so their deletion stays pending until it is saved.
    EXPECT_EQ(ds.pendingDeletes(), 3);
}

TEST(DatasetHelpers, PadDatasetRowsFillsUpToTheGridsLineCount)
{
    Dataset ds = goods({{QStringLiteral("A")}, {QStringLiteral("B")}});
    // Moves off the first row, so that recNo 0 below proves the helper went back to it.
    ds.last();
    PadDatasetRows(ds, 5);
    EXPECT_EQ(ds.rowCount(), 5);
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    // The number is a total, not an addition: 2 rows were filled up to 5, and asking for 3 neither
    // adds nor removes any.
    PadDatasetRows(ds, 3);
    EXPECT_EQ(ds.rowCount(), 5);
}

TEST(DatasetHelpers, ClearDatasetDeletesEveryRowWithTheGridDetached)
{
    Dataset ds = goods({{QStringLiteral("A")}, {QStringLiteral("B")}, {QStringLiteral("C")}});
    ResetCounter grid;
    ds.addObserver(&grid);
    ClearDataset(ds);
    ds.removeObserver(&grid);
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.pendingDeletes(), 3);
    EXPECT_EQ(grid.resets, 1);
    EXPECT_EQ(grid.changes, 0);
}

TEST(DatasetHelpers, SetFlagOnAllRowsReachesEveryVisibleRowEvenWhenFilteredOnTheFlag)
{
    Dataset ds = goods({{QStringLiteral("A"), 1, 0}, {QStringLiteral("B"), 2, 0}, {QStringLiteral("C"), 3, 1}, {QStringLiteral("D"), 4, 0}});
    SetFlagOnAllRows(ds, false, QStringLiteral("Flag"));
    EXPECT_EQ(column(ds, QStringLiteral("Flag")), (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
    // Shows A, B and C. Setting A's flag to 1 takes it out of this filter, so a plain walk over
    // the visible rows would shift and miss B. D with Qty 4 is hidden and keeps 0.
    SetDatasetFilter(ds, QStringLiteral("Flag=0 and Qty<4"));
    ResetCounter grid;
    ds.addObserver(&grid);
    SetFlagOnAllRows(ds, true, QStringLiteral("Flag"));
    ds.removeObserver(&grid);
    EXPECT_EQ(grid.resets, 1);
    ds.setFiltered(false);
    EXPECT_EQ(column(ds, QStringLiteral("Flag")), (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")}));
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
}

TEST(DatasetHelpers, CopyingRowsBetweenDatasetsBySameNamedFields)
{
    const Dataset src = coretest::datasetOf({QStringLiteral("goodsno"), QStringLiteral("Price"), QStringLiteral("Qty")},
                                            {{QStringLiteral("A"), 9.5, 1}, {QStringLiteral("B"), 8.0, 2}});

    // Into the current record: only while editing; the last source row's values remain.
    Dataset dst = goods({{QStringLiteral("X"), 7, 1}});
    // The destination is only browsing, so nothing is written and X stays.
    CopyRowsIntoCurrent(src, dst);
    EXPECT_EQ(dst.value(QStringLiteral("GoodsNo")).toString(), QStringLiteral("X"));
    dst.edit();
    CopyRowsIntoCurrent(src, dst);
    EXPECT_EQ(dst.value(QStringLiteral("GoodsNo")).toString(), QStringLiteral("B"));
    EXPECT_EQ(dst.value(QStringLiteral("Qty")).toInt(), 2);
    // The source has no Flag field, so the old value survives.
    EXPECT_EQ(dst.value(QStringLiteral("Flag")).toInt(), 1);
    dst.post();

    // Appending: one row per source row, the last left in insert state.
    AppendRowsFrom(src, dst);
    EXPECT_EQ(dst.rowCount(), 3);
    EXPECT_EQ(dst.state(), Dataset::State::Insert);
    // The edited row B comes first, followed by the two appended ones.
    EXPECT_EQ(column(dst, QStringLiteral("GoodsNo")), (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B")}));
    dst.post();

    // The current row: an empty destination gets a new row, a browsing one is edited.
    Dataset empty = goods({});
    CopyCurrentRow(src, empty);
    EXPECT_EQ(empty.state(), Dataset::State::Insert);
    EXPECT_EQ(empty.value(QStringLiteral("GoodsNo")).toString(), QStringLiteral("A"));
    dst.first();
    // The source still stands on its first row, so Qty goes from 2 to 1.
    CopyCurrentRow(src, dst);
    EXPECT_EQ(dst.state(), Dataset::State::Edit);
    EXPECT_EQ(dst.value(QStringLiteral("Qty")).toInt(), 1);
}

} // namespace
