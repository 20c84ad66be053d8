#pragma once

#include "tavro/platform/dberror.h"

#include <QString>

namespace tavro::documents {

// What a failure inside an action's transaction shows, naming the action ("保存", "审核", "反审核",
// "冲红"): "单据审核失败！失败原因：" + reason; a duplicate key on saving gives the duplicate-number
// reason.
QString orderActionErrorText(const QString &action, const DbError &e);
// Whether a text is one of the above, a failure inside an action rather than a refusal before it.
bool isOrderActionFailure(const QString &text);

} // namespace tavro::documents
