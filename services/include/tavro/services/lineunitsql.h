#pragma once

#include <QString>

namespace tavro::services {

// The unit columns of a line that a statement makes (a line generated at approval, a red copy),
// kept as SyncUnitQuantity keeps those of a line in a window: the SQL form of UnitQuantityOf
// (UnitQuantity = quantity x UnitRate) and MixUnitText (that figure as numberToText writes it,
// followed by Unit), so that rows made without passing through C++ read alike. quantity is the SQL
// expression of the new line's quantity; row is the alias of the row the line takes its Unit and
// UnitRate from (a unit without a rate counts 1, as the base unit a line is filled with). A row
// without a unit keeps its own UnitQuantity and MixUnit, as the window leaves them.
QString unitQuantitySql(const QString &quantity, const QString &row);
QString mixUnitSql(const QString &quantity, const QString &row);

} // namespace tavro::services
