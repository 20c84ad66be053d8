/*
 * Finds the grid columns that carry the price mask as their display format, and leaves them out of
 * an export or withholds them from a dataset copy.
 */
#include "maskedexport.h"

#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/core/rights.h"

namespace tavro::documentforms {

QStringList MaskedFields(const DataGrid &grid)
{
    QStringList out;
    for (const GridColumn &c : grid.columns())
        if (c.displayFormat == core::PriceMaskedFormat)
            out << c.fieldName;
    return out;
}

bool ExportGridWithoutMasked(const DataGrid &grid, const QString &fileName)
{
    XlsGridView view = GridXlsView(grid);
    view.skipBlankRows = true;   // the grid's padding lines are no rows of the document
    // Matching ignores case; the columns are dropped from the view built for the export, so the
    // grid itself keeps them.
    for (const QString &field : MaskedFields(grid))
        view.columns.removeIf([&field](const XlsGridColumn &x) { return x.fieldName.compare(field, Qt::CaseInsensitive) == 0; });
    return ExportGridToXls(view, fileName);
}

Dataset MaskedCopy(const Dataset &rows, const QStringList &fields)
{
    Dataset copy(rows);
    copy.withhold(fields);
    return copy;
}

} // namespace tavro::documentforms
