#pragma once

#include <QString>
#include <QStringList>
#include <QList>
#include <QVariant>

namespace tavro::sql {

// The one routine that turns a value into an SQL literal, for the few texts that must be composed
// (module-SQL "%s" conditions, the condition dialog). Strings are single-quoted with embedded quotes
// doubled; null becomes Null; numbers are written plainly; dates as 'yyyy-MM-dd HH:mm:ss'.
QString quote(const QVariant &value);
QString quote(const QString &text);

// Escapes % and _ (and the escape character itself) for a LIKE pattern; use with " ESCAPE '\'".
QString escapeLike(const QString &text);

// True for a plain identifier (letters, digits, underscore, not starting with a digit). Names that
// cannot be bound (tables, schemas, account-set databases) must pass this before entering SQL.
bool isIdentifier(const QString &name);
// Throws DbError when name is not a plain identifier; returns it otherwise.
const QString &requireIdentifier(const QString &name);

// Splits a text holding several statements separated by ';' into single statements, respecting
// quoted strings, quoted identifiers and comments. Empty statements are dropped.
QStringList splitStatements(const QString &text);

// Splits a script into batches at lines whose upper-cased text is exactly "GO".
QStringList splitGoBatches(const QString &script);

// A ":Name" or "?" placeholder of a statement: quoted text and "--" comments are skipped, "::"
// is a cast, and a colon right after a word is no placeholder. name is empty for "?".
struct Placeholder {
    int pos = 0; // of the ':' or '?'
    int len = 0; // ':' and name, or 1
    QString name;
};
QList<Placeholder> placeholders(const QString &sql);

// Canonical text of a date-time as stored and compared by both engines.
QString dateTimeText(const QDateTime &dt);

} // namespace tavro::sql
