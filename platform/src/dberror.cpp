/*
 * Keeps the message as a QString beside the std::runtime_error text, which for DbError also
 * carries any non-empty detail in parentheses after the message.
 */
#include "tavro/platform/dberror.h"

namespace tavro {

UserError::UserError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}

UserError::UserError(const QString &text, const std::string &what) : std::runtime_error(what), m_text(text) {}

DbError::DbError(const QString &text, Kind kind, const QString &detail)
    : UserError(text, (detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + QLatin1Char(')')).toStdString())
    , m_detail(detail)
    , m_kind(kind)
{
}

} // namespace tavro
