#pragma once

#include <QByteArray>
#include <QString>

namespace tavro {

// ---- stored passwords (operators, cashiers, member cards)
//
// A password is stored as "pbkdf2$<iterations>$<salt>$<hash>": PBKDF2-HMAC-SHA256 over the
// password's UTF-8 bytes with a random salt, salt and hash in base64. The empty password is
// stored as the empty text. Any other stored text that is not in this form is an older plain-text
// password; it is still accepted (compared in constant time) so that callers can replace it by
// its hash at the next successful check. The back office and the till share this one routine.

// PBKDF2-HMAC-SHA256 (RFC 8018) of password and salt, length bytes.
QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);

// The stored form of a password: a fresh salt each time, so two hashes of one password differ.
QString HashPassword(const QString &password);
// True when typed is the password of the stored text. Hashes are compared in constant time.
bool VerifyPassword(const QString &stored, const QString &typed);
// True when the stored text is a hash (not empty, not plain text).
bool IsHashedPassword(const QString &stored);

} // namespace tavro
