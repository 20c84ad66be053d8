#pragma once

#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/recovery.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

namespace tavro::documentforms {

// The shared connection the windows work on.
inline Connection &db()
{
    return core::sharedConnection();
}

// A module SQL text restricted by a condition: in place of its "%s" when it has one, else after
// an appended " where " (after the text's last token: a closing note or ';' swallows nothing).
// A text without "%s" takes extra (an order) after the condition.
inline QString WithCondition(const QString &sqlText, const QString &condition, const QString &extra = {})
{
    return sql::underCondition(sqlText, condition, sql::NoSlot::AddWhere, db().driver().dialect(), extra).text;
}

// What a window shows when a module text did not read: what happened where the read says so (the
// guard's refusal or time limit, a cancel, a reader that could not connect, a fault as it ran),
// else the window's word for a faulty text.
inline QString GuardedReadFailure(const DbError &e, const QString &otherwise)
{
    return e.saysWhatHappened() ? e.text() : otherwise;
}

} // namespace tavro::documentforms
