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

} // namespace tavro::documentforms
