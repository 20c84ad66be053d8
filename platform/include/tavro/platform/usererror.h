#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace tavro {

// An error whose text() is the message the user is shown. Routines raise it (or one of the
// errors derived from it: data access, ini files, workbooks, reports) instead of showing a box;
// the form that called them shows the text through the one guard (tavro/widgets/guard.h).
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString &text);
    // what() carries more than the user is shown (an engine message for logs).
    UserError(const QString &text, const std::string &what);

    const QString &text() const { return m_text; }

private:
    QString m_text;
};

} // namespace tavro
