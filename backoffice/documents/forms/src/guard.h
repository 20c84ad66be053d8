#pragma once

#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/recovery.h"

namespace tavro::documentforms {

// The shared connection the windows work on.
inline Connection &db()
{
    return core::sharedConnection();
}

// A module SQL text restricted by a condition: in place of its "%s" when it has one, else after
// an appended " where ".
inline QString WithCondition(const QString &sqlText, const QString &condition)
{
    if (sqlText.contains(QLatin1String("%s")))
        return core::FillModuleSQL(sqlText, condition);
    return sqlText + QStringLiteral(" where ") + condition;
}

// What a window shows when a module text did not read: the guard's own message where it stopped the
// read (naming what it refused, or the time limit) or the text failed while it ran (saying what
// happened), else the window's word for a faulty text.
inline QString GuardedReadFailure(const DbError &e, const QString &otherwise)
{
    if (e.kind() == DbError::Kind::Refused || e.kind() == DbError::Kind::TimedOut || e.kind() == DbError::Kind::Faulted)
        return e.text();
    return otherwise;
}

} // namespace tavro::documentforms
