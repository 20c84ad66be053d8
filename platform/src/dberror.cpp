#include "tavro/platform/dberror.h"

namespace tavro {

DbError::DbError(const QString &text, Kind kind, const QString &detail)
    : std::runtime_error((detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + QLatin1Char(')')).toStdString())
    , m_text(text)
    , m_detail(detail)
    , m_kind(kind)
{
}

} // namespace tavro
