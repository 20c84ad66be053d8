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

// How an engine reads an SQL text where the two differ: the server knows E'...' escapes, U&'...'
// and U&"..." texts, $tag$ literals, $1 parameters and nested comments; the embedded engine
// `...` and [...] names, $name and @name parameters, and comments that end at the first "*/".
enum class Dialect { SQLite, PostgreSQL };

// One token of an SQL text as its engine reads it; every character of the text belongs to one.
// Every pass over a text (placeholders, statements, the guard's rewrites and measures) reads
// these tokens, so that none takes a literal's or a comment's end elsewhere than the engine does.
struct Token {
    enum Kind : quint8 {
        Blank,        // white space
        Comment,      // -- to the line's end, /* ... */
        Word,         // an unquoted name or key word
        QuotedName,   // "..." (U&"..." on the server; `...` and [...] on the embedded engine)
        Literal,      // '...', E'...', U&'...', B'...', X'...', N'...', $tag$...$tag$
        Number,       // 12, 1.5, .5e3
        Placeholder,  // the program's own: "?" or ":Name"
        Parameter,    // the engine's own: $1 on the server, $name and @name on the embedded engine
        Other,        // one other character
    };
    Kind kind = Other;
    // a literal whose backslashes escape: E'...' on the server, and each part continuing one
    bool escapes = false;
    qsizetype start = 0, end = 0;
};
QList<Token> tokens(QStringView sql, Dialect dialect);

// Splits a text holding several statements separated by ';' into single statements, without
// their comments. Empty statements are dropped.
QStringList splitStatements(const QString &text, Dialect dialect);

// Splits a script into batches at lines whose upper-cased text is exactly "GO".
QStringList splitGoBatches(const QString &script);

// A ":Name" or "?" placeholder of a statement: quoted text and comments are skipped, "::"
// is a cast, and a colon right after a word is no placeholder. name is empty for "?".
struct Placeholder {
    int pos = 0; // of the ':' or '?'
    int len = 0; // ':' and name, or 1
    QString name;
};
QList<Placeholder> placeholders(const QString &sql, Dialect dialect);

// The text with each placeholder written as the engine numbers it: "?" on the embedded engine,
// "$1", "$2", ... on the server. names receives the placeholders' names in order (empty for "?").
QString enginePlaceholders(const QString &sql, Dialect dialect, QStringList *names);

// The text, its placeholders numbered as the engine's (enginePlaceholders), as Qt is to be handed
// it: as the scanner reads it, comments as blanks, so that what Qt and the engine see of a text
// does not hang on whether a note holds a colon. Qt's own placeholder reader knows quotes without
// escapes and no comments, takes a colon before a letter or digit for a named value, and on the
// server numbers every "?": where it would find one, a $tag$ literal is written as a plain one
// and \' in a literal with escapes as ''.
QString qtPreparedText(const QString &text, Dialect dialect);

// A stored text (module SQL, a report's or an operator's text) inside a statement the program
// composes round it or after it: before + the text up to its last token + a line break + after.
// What follows that token (blanks, comments, ';') is left out, so that a closing note or ';'
// cannot swallow what is added, nor end the statement before it. A closing comment the engine
// refuses as left open (on the server) is kept, so that the text fails as it does alone. Every
// place that wraps, counts, extends or orders a stored text goes through here or underCondition.
QString enclose(const QString &before, const QString &text, const QString &after, Dialect dialect);

// The one rule by which a stored text is read under a condition, its end read as enclose reads
// it, in one pass: the condition, set off by blanks, in place of the text's first "%s" as the
// engine reads the text (not inside a literal, a quoted name or a comment). A text without one
// stays as it stands, or (AddWhere) takes " where " + condition and then order after its last
// token. conditionEnd: where the condition ends in text, -1 when the text took none.
enum class NoSlot { AsItStands, AddWhere };
struct Conditioned {
    QString text;
    qsizetype conditionEnd = -1;
};
Conditioned underCondition(const QString &text, const QString &condition, NoSlot noSlot, Dialect dialect, const QString &order = {});
// How a list or a report reads its text: underCondition's text, a text without "%s" as it stands.
QString withCondition(const QString &text, const QString &condition, Dialect dialect);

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
