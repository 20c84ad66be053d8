#pragma once

// The one guard of user operations: what a routine raises while a form runs a user's request is
// shown here, in one box, instead of escaping into Qt's event handling.

#include <QString>
#include <exception>
#include <functional>

namespace tavro {

// The message the user is shown for error: a UserError's text (data access, ini files,
// workbooks, reports and routine refusals all derive from it), else what() in UTF-8, else a
// generic text.
QString ErrorMessageOf(const std::exception &error);

// Shows error: through the installed handler (the main window's, which also brings a lost
// connection back), else in the error box ("错误！").
void ShowError(const std::exception &error);

// Replaces the handler (empty restores the error box) and returns the previous one.
using ErrorHandler = std::function<void(const std::exception &)>;
ErrorHandler setErrorHandler(ErrorHandler handler);

// One user operation: an error ends it and is shown. True when it ran through.
template <class Fn> bool RunGuarded(Fn &&fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception &error) {
        ShowError(error);
    }
    return false;
}

} // namespace tavro
