#pragma once

#include <QString>
#include <QStringList>

namespace tavro {

// Columns holding credentials: the password hashes of operators, cashiers and cards, and what the
// program keeps through its scrambler to send on (the text-message gateway's and the web shop's
// passwords, the payment merchant's signing key, the WeChat client's password), and the web-shop
// members' passwords as the shop hands them over. No guarded read reaches them on either engine.
// As "table.column", in lower case as the server stores them.
QStringList secretColumns();
// Names without regard to letter case.
bool isSecretColumn(const QString &table, const QString &column);

// The stored form of a credential kept in table.column: scrambled (one the program must send on)
// or hashed (a password it only checks). Every writer of a credential goes through these, and
// they refuse a column that is not a secret one, so that nothing the program stores this way is
// left within an operator's texts' reach.
QString ScrambledSecret(const QString &table, const QString &column, const QString &plain);
QString HashedSecret(const QString &table, const QString &column, const QString &password);

} // namespace tavro
