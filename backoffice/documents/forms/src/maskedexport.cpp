#include "maskedexport.h"

#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/core/rights.h"

namespace tavro::documentforms {

bool ExportGridWithoutMasked(const DataGrid &grid, const QString &fileName)
{
    XlsGridView view = GridXlsView(grid);
    for (const GridColumn &c : grid.columns()) {
        if (c.displayFormat != core::PriceMaskedFormat)
            continue;
        view.columns.removeIf([&c](const XlsGridColumn &x) { return x.fieldName.compare(c.fieldName, Qt::CaseInsensitive) == 0; });
    }
    return ExportGridToXls(view, fileName);
}

} // namespace tavro::documentforms
