#pragma once

#include "tavro/platform/dataset.h"

#include <QString>
#include <QStringList>

namespace tavro {
class DataGrid;
}

namespace tavro::documentforms {

// Exports what the grid shows except the columns whose prices the operator may not see (masked
// by the price-view rights): their values never leave the grid.
bool ExportGridWithoutMasked(const DataGrid &grid, const QString &fileName);

// The grid's columns masked by the price-view rights.
QStringList MaskedFields(const DataGrid &grid);
// A copy of rows with the listed fields withheld (Dataset::withhold): what leaves the window when
// the operator may not see their prices.
Dataset MaskedCopy(const Dataset &rows, const QStringList &fields);

} // namespace tavro::documentforms
