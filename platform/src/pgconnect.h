#pragma once

#include <QString>

namespace tavro::pgconnect {

// Of a failed login's message, worded verbosely (the SQLSTATE after the severity): whether the
// server refused the password itself (invalid_password), in whatever language it speaks, and the
// message as shown, without the server's source location.
bool passwordRefused(const QString &verboseMessage);
QString shownText(const QString &verboseMessage);

} // namespace tavro::pgconnect
