#include "tavro/services/lineunitsql.h"

#include "tavro/platform/numbertext.h"

namespace tavro::services {

namespace {

QString withUnit(const QString &row)
{
    return QStringLiteral("COALESCE(%1.Unit,'')<>''").arg(row);
}

// The line's quantity in its unit; a missing quantity counts 0, as in the window, and a unit
// written without its rate is the base unit a line is filled with, at rate 1.
QString inUnit(const QString &quantity, const QString &row)
{
    return QStringLiteral("COALESCE(%1,0)*COALESCE(%2.UnitRate,1)").arg(quantity, row);
}

} // namespace

QString unitQuantitySql(const QString &quantity, const QString &row)
{
    return QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3.UnitQuantity END").arg(withUnit(row), inUnit(quantity, row), row);
}

QString mixUnitSql(const QString &quantity, const QString &row)
{
    return QStringLiteral("CASE WHEN %1 THEN %2 || %3.Unit ELSE %3.MixUnit END").arg(withUnit(row), numberToTextSql(inUnit(quantity, row)), row);
}

} // namespace tavro::services
