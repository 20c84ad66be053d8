#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents::kinds {

// A refusal of a step: the whole action rolls back and the user reads text.
[[noreturn]] inline void refuse(const QString &text)
{
    throw DbError(text, DbError::Kind::Refused);
}

// A number drawn from the bill counter inside the action's transaction.
inline QString newNumber(const Session &s, const QString &billName)
{
    const QString no = s.newNumber(billName, true);
    if (no.isEmpty())
        refuse(QStringLiteral("取单号失败！"));
    return no;
}

// True when the first row of ds has no text in field (or no such column).
inline bool isBlank(const Dataset &ds, const QString &field)
{
    return ds.isEmpty() || !ds.hasField(field) || ds.value(0, field).toString().trimmed().isEmpty();
}

} // namespace tavro::documents::kinds
