#pragma once

#include "tavro/platform/dberror.h"

namespace tavro::documents {

// A refusal of an action: the text is the user's message, and nothing of the action stays.
[[noreturn]] inline void refuse(const QString &text)
{
    throw DbError(text, DbError::Kind::Refused);
}

} // namespace tavro::documents
