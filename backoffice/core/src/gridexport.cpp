#include "tavro/core/gridexport.h"

#include "tavro/core/datagrid.h"

namespace tavro::core {

XlsGridView GridXlsView(const DataGrid &grid)
{
    XlsGridView view;
    view.dataset = grid.dataset();
    const bool footer = grid.footerVisible();
    for (const GridColumn &c : grid.columnsInDisplayOrder()) {
        if (!c.visible)
            continue;
        XlsGridColumn column;
        column.fieldName = c.fieldName;
        column.caption = c.title;
        column.width = c.width;
        if (footer)
            column.footers = {grid.footerValue(c.fieldName)};
        // A column the operator may not see the figures of leaves the grid as it shows there.
        if (!c.displayFormat.isEmpty() && !c.displayFormat.contains(QLatin1Char('0')) && !c.displayFormat.contains(QLatin1Char('#')))
            column.mask = c.displayFormat;
        view.columns.append(column);
    }
    return view;
}

bool ExportGridToXls(const DataGrid &grid, const QString &fileName)
{
    return ExportGridToXls(GridXlsView(grid), fileName);
}

} // namespace tavro::core
