#pragma once

// Small helpers the production windows share.

#include "tavro/widgets/datagrid.h"

#include <QString>

namespace tavro::production {

// A grid column from UTF-8 texts, read-only unless said otherwise.
inline GridColumn ProductionColumn(const char *field, const char *title, int width, bool readOnly = true)
{
    GridColumn c;
    c.fieldName = QLatin1String(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.readOnly = readOnly;
    return c;
}

// A quantity as the labels show it: no trailing zeros.
inline QString QuantityText(double v)
{
    return QString::number(v, 'g', 15);
}

} // namespace tavro::production
