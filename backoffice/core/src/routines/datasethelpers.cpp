/*
 * Routines that delete, pad, flag and copy many rows through a Dataset's cursor. The copying ones
 * share copySameNamedFields, which matches fields by name and skips those the target lacks; the
 * deleting ones share deleteVisibleRows, which reaches only rows the active filter lets through.
 */
#include "tavro/core/datasetsql.h"

#include <QVector>

namespace tavro::core {

namespace {

// Keeps the grids off a dataset while a routine walks many rows; they get one reset at the end.
class ControlsDetached {
public:
    explicit ControlsDetached(Dataset &ds) : m_ds(ds) { m_ds.disableControls(); }
    ~ControlsDetached() { m_ds.enableControls(); }
    ControlsDetached(const ControlsDetached &) = delete;
    ControlsDetached &operator=(const ControlsDetached &) = delete;

private:
    Dataset &m_ds;
};

void copySameNamedFields(const Dataset &src, int srcRow, Dataset &dst)
{
    for (int i = 0; i < src.fieldCount(); ++i) {
        const QString name = src.fieldName(i);
        if (dst.hasField(name))
            dst.setValue(name, src.value(srcRow, i));
    }
}

void deleteVisibleRows(Dataset &ds)
{
    ds.first();
    while (ds.rowCount() > 0) {
        const int before = ds.rowCount();
        ds.first();
        ds.deleteRow();
        // A deletion that does not lower the count ends the loop, which would otherwise never
        // finish.
        if (ds.rowCount() >= before)
            break;
    }
}

} // namespace

void SetDatasetFilter(Dataset &ds, const QString &filter)
{
    ds.setFiltered(false);
    ds.setFilter(filter);
    ds.setFiltered(true);
}

void DeleteBlankRows(Dataset &ds, const QString &field)
{
    // Narrows the view to null and empty values, so the deletion below touches only those rows.
    // The caller's own filter is replaced and not restored.
    SetDatasetFilter(ds, field + QStringLiteral("=Null or ") + field + QStringLiteral("=''"));
    deleteVisibleRows(ds);
    ds.setFilter(QString());
    ds.first();
}

void PadDatasetRows(Dataset &ds, int rows)
{
    ds.post();
    while (ds.rowCount() < rows) {
        const int before = ds.rowCount();
        ds.append();
        ds.post();
        if (ds.rowCount() <= before)  // a filter hides blank rows: padding cannot succeed
            break;
    }
    ds.first();
}

void ClearDataset(Dataset &ds)
{
    ControlsDetached detached(ds);
    deleteVisibleRows(ds);
}

void SetFlagOnAllRows(Dataset &ds, bool on, const QString &field)
{
    ControlsDetached detached(ds);
    ds.post();
    const int current = ds.recNo();
    const Dataset::Bookmark keep = current >= 0 ? ds.bookmark() : 0;
    // Bookmarks, so that a filter on the field itself cannot make the walk skip rows.
    QVector<Dataset::Bookmark> marks;
    for (int row = 0; row < ds.rowCount(); ++row) {
        ds.moveTo(row);
        marks << ds.bookmark();
    }
    for (Dataset::Bookmark b : std::as_const(marks)) {
        if (!ds.gotoBookmark(b))
            continue;
        ds.setValue(field, on ? 1 : 0);
        ds.post();
    }
    // The walk moved the cursor, so the earlier row is sought again by bookmark; keep is
    // meaningful only when there was a current row.
    if (current < 0 || !ds.gotoBookmark(keep))
        ds.first();
}

// Does nothing unless the target row is being edited. All source rows go into that same row, so
// for a shared field the last one wins.
void CopyRowsIntoCurrent(const Dataset &src, Dataset &dst)
{
    if (dst.state() == Dataset::State::Browse)
        return;
    for (int row = 0; row < src.rowCount(); ++row)
        copySameNamedFields(src, row, dst);
}

void AppendRowsFrom(const Dataset &src, Dataset &dst)
{
    for (int row = 0; row < src.rowCount(); ++row) {
        dst.append();
        copySameNamedFields(src, row, dst);
    }
}

// Opens the current row for editing when needed and leaves posting to the caller.
void CopyCurrentRow(const Dataset &src, Dataset &dst)
{
    if (dst.state() == Dataset::State::Browse)
        dst.edit();
    if (src.recNo() >= 0)
        copySameNamedFields(src, src.recNo(), dst);
}

} // namespace tavro::core
