#pragma once

#include "tavro/widgets/datagrid.h"

#include <QString>
#include <QVector>

class QWidget;

namespace tavro {
class Connection;
}

namespace tavro::core {

// The grid's column settings in the module SQL store (XTSqlField).

// Display format of a figure by its kind (db::figureFormat): what a cell shows and its print prints.
QString FigureFormat(const QString &fieldName);

// Columns from XTSqlField rows in their order: field SqFieldName, title CClientName (else
// SqCFieldName, else the field name), width ClientWidth (90 below 1), visible ClientVisibleFlag
// (VisibleFlag when null), read-only ReadFlag, tag SerialNo, fixed FixFlag, key KeyFlag, display
// format FigureFormat of the field.
QVector<GridColumn> columnsFromModuleFields(const Dataset &fields);
// Lays the grid's columns out from the module's settings on the shared connection, the module's
// cost and purchase-price columns masked for an operator without the matching view right
// (ApplyPriceViews), whatever window shows them. The grid keeps the module's key in the property
// GridModuleProperty. Without settings rows, or when they cannot be read, the grid keeps its
// columns and OpenModuleFields's error is raised.
void LoadGridColumns(DataGrid &grid, const QString &dataNo);
inline constexpr char GridModuleProperty[] = "moduleSql";
// Writes the grid's column order, widths and visibility into the module's XTSqlField rows, as
// bound statements in one transaction: the columns in display order become SerialNo 1, 2, ...
// with ClientWidth and ClientVisibleFlag from the grid; every other value of a row is kept. Rows
// that no grid column shows (a tag that is no SerialNo of the module, or no tag) keep their
// values and follow in their old order, so no row is lost. False when the module has no rows; a
// failed write leaves the rows as they were and raises its error. Rights are the caller's business.
bool SaveGridLayout(const DataGrid &grid, const QString &dataNo, Connection &conn);
bool SaveGridLayout(const DataGrid &grid, const QString &dataNo);  // shared connection

// The grid command "修改模块列" of list, report, document and picker forms: the column editor on the
// module key for administrators (others get a hint), and a hint after a save. True when saved.
bool EditModuleColumns(QWidget *owner, const QString &dataNo);

} // namespace tavro::core
