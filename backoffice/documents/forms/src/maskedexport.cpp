#include "maskedexport.h"

#include "tavro/core/datagrid.h"
#include "tavro/core/gridexport.h"
#include "tavro/core/rights.h"

namespace tavro::documentforms {

bool ExportGridWithoutMasked(const core::DataGrid &grid, const QString &fileName)
{
    core::XlsGridView view = core::GridXlsView(grid);
    for (const core::GridColumn &c : grid.columns()) {
        if (c.displayFormat != core::PriceMaskedFormat)
            continue;
        view.columns.removeIf([&c](const core::XlsGridColumn &x) { return x.fieldName.compare(c.fieldName, Qt::CaseInsensitive) == 0; });
    }
    return core::ExportGridToXls(view, fileName);
}

} // namespace tavro::documentforms
