#pragma once

#include <QString>

namespace tavro {
class DataGrid;
}

namespace tavro::documentforms {

// Exports what the grid shows except the columns whose prices the operator may not see (masked
// by the price-view rights): their values never leave the grid.
bool ExportGridWithoutMasked(const DataGrid &grid, const QString &fileName);

} // namespace tavro::documentforms
