#pragma once

#include "tavro/core/xlsexport.h"

#include <QString>

namespace tavro::core {

class DataGrid;

// What the grid shows, as the spreadsheet export takes it: its dataset and its visible columns in
// display order with their titles, current widths and footer values (one footer row while the
// grid shows its footer, none otherwise).
XlsGridView GridXlsView(const DataGrid &grid);

// Exports the grid as ExportGridToXls does for any grid view: the hint "没有可导出的数据" for an
// empty grid, ".xls" appended when missing, false when the file could not be written.
bool ExportGridToXls(const DataGrid &grid, const QString &fileName);

// The grid as an export source, for routines that take any XlsGridSource.
class DataGridXlsSource : public XlsGridSource {
public:
    explicit DataGridXlsSource(const DataGrid &grid) : m_grid(grid) {}
    XlsGridView xlsView() const override { return GridXlsView(m_grid); }

private:
    const DataGrid &m_grid;
};

} // namespace tavro::core
