#pragma once

#include "tavro/widgets/messages.h"
#include "tavro/platform/dberror.h"

#include <exception>

namespace tavro::documentforms {

// One user operation of a document window: an error ends it with its text shown in the error box
// instead of escaping into Qt's event handling. True when it ran through.
template <class Fn> bool Guarded(Fn &&fn)
{
    try {
        fn();
        return true;
    } catch (const DbError &e) {
        ShowErrorBox(e.text());
    } catch (const std::exception &e) {
        ShowErrorBox(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace tavro::documentforms

#include "tavro/core/baseinfo.h"

namespace tavro::documentforms {

// A module SQL text restricted by a condition: in place of its "%s" when it has one, else after
// an appended " where ".
inline QString WithCondition(const QString &sqlText, const QString &condition)
{
    if (sqlText.contains(QLatin1String("%s")))
        return core::FillModuleSQL(sqlText, condition);
    return sqlText + QStringLiteral(" where ") + condition;
}

} // namespace tavro::documentforms
