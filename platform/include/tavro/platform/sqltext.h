#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>
#include <QList>
#include <QVariant>

namespace tavro::sql {

// The one routine that turns a value into an SQL literal, for the few texts that must be composed
// (module-SQL "%s" conditions, the condition dialog). Strings are single-quoted with embedded quotes
// doubled; null becomes Null; numbers are written plainly; dates as 'yyyy-MM-dd HH:mm:ss'.
// Text holding a NUL character and numbers that are not finite are refused (DbError): neither
// survives the trip through SQL alike on both engines.
QString quote(const QVariant &value);
QString quote(const QString &text);

// Escapes % and _ (and the escape character itself) for a LIKE pattern; use with " ESCAPE '\'".
// A search text longer than kMaxSearchText characters is refused (DbError "查询内容不能超过1000个
// 字符！"): no one types it, and SQLite refuses such patterns with an engine message.
constexpr int kMaxSearchText = 1000;
QString escapeLike(const QString &text);

// True for a plain identifier (letters, digits, underscore, not starting with a digit). Names that
// cannot be bound (tables, schemas, account-set databases) must pass this before entering SQL.
bool isIdentifier(const QString &name);
// Throws DbError when name is not a plain identifier; returns it otherwise.
const QString &requireIdentifier(const QString &name);

// Refuses (DbError) what no statement may carry: text with a NUL character, a number that is not
// finite. Every bound and every quoted value passes here.
void requireStorable(const QVariant &value);

// An account-set database name: a plain identifier that is neither an SQL reserved word nor a
// name the engines keep for themselves (msdb, master, public, information_schema, pg_...). Both
// engines refuse the same names, so a set can always move between them.
bool isDatabaseName(const QString &name);
// Throws DbError with the user's message when name is no database name; returns it otherwise.
const QString &requireDatabaseName(const QString &name);

// Splits a text holding several statements separated by ';' into single statements, respecting
// quoted strings, quoted identifiers and comments. Empty statements are dropped.
QStringList splitStatements(const QString &text);

// Splits a script into batches at lines whose upper-cased text is exactly "GO".
QStringList splitGoBatches(const QString &script);

// Where the comment "/*" opening at i ends: past its "*/", or at the text's end. Comments nest
// on the server; a text the embedded engine reads the same way runs alike on both.
qsizetype blockCommentEnd(const QString &sql, qsizetype i);

// A ":Name" or "?" placeholder of a statement: quoted text and comments are skipped, "::"
// is a cast, and a colon right after a word is no placeholder. name is empty for "?".
struct Placeholder {
    int pos = 0; // of the ':' or '?'
    int len = 0; // ':' and name, or 1
    QString name;
};
QList<Placeholder> placeholders(const QString &sql);

// The collation that puts Chinese texts in pinyin order, alike on both engines: registered on
// every embedded connection, created once on a server. SQL texts write it as is:
// "ORDER BY s.StoreName COLLATE PINYIN". Codes and numbers keep the plain order.
inline constexpr char PinyinCollation[] = "PINYIN";
// expression followed by the pinyin collation, for an ORDER BY composed in code.
QString pinyinOrder(const QString &expression);
// Compares two texts as the pinyin collation does (<0, 0, >0): zh_CN order, and texts that order
// holds equal by their characters, so that only equal texts compare equal.
int comparePinyin(QStringView a, QStringView b);
// The key of a text under that order before the tie on characters: two keys compare as
// comparePinyin's first step does. Sorting many texts computes each key once.
QCollatorSortKey pinyinSortKey(const QString &text);

// Canonical text of a date-time as stored and compared by both engines.
QString dateTimeText(const QDateTime &dt);

} // namespace tavro::sql
