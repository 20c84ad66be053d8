/*
 * Turns an exception into text for the user and passes it to a replaceable handler, or to an error
 * box when none is set.
 */
#include "tavro/widgets/guard.h"

#include "tavro/platform/usererror.h"
#include "tavro/widgets/messages.h"

#include <utility>

namespace tavro {

namespace {

ErrorHandler &currentHandler()
{
    static ErrorHandler handler;
    return handler;
}

} // namespace

// A UserError supplies its own text; otherwise what() is read as UTF-8, with a fixed message if
// empty.
QString ErrorMessageOf(const std::exception &error)
{
    if (const auto *user = dynamic_cast<const UserError *>(&error))
        return user->text();
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("发生未知错误！") : text;
}

void ShowError(const std::exception &error)
{
    // A copy: the handler may replace itself while it runs.
    const ErrorHandler handler = currentHandler();
    if (handler)
        handler(error);
    else
        ShowErrorBox(ErrorMessageOf(error));
}

ErrorHandler setErrorHandler(ErrorHandler handler)
{
    return std::exchange(currentHandler(), std::move(handler));
}

} // namespace tavro
