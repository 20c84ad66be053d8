#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The text a guarded read sends the server, made from the operator's text in passes over one
// token stream (sql::tokens): each pass refuses, or marks edits that are applied together at the
// end, so that no pass reads another's output.
namespace tavro::pgtext {

// One token of a query as the guard reads it: a name (unquoted folded to lower case, quoted as it
// reads), a literal, or one other character; blanks and comments are none.
struct GuardToken {
    enum Kind { Word, Quoted, Literal, Other } kind = Other;
    qsizetype start = 0, end = 0;
    QString name;  // Word and Quoted: lower case; Other: the character
};

QList<GuardToken> guardTokens(const QString &sql);

// A text array's literal: every element quoted, so that no text reads as NULL or splits.
QString arrayLiteral(const QStringList &values);

// What can be a step over a whole value in one row: each call, each run of operator characters
// (a cast's "::" among them), each word that stands for a comparison or a cast.
int stepsOf(const QList<GuardToken> &t);

// Edits to a text at its characters: replacements, and pairs of insertions around a span that
// nest as they were made.
class Edits {
public:
    void replace(qsizetype from, qsizetype to, const QString &text);
    void wrap(qsizetype from, qsizetype to, const QString &open, const QString &close);
    QString appliedTo(const QString &sql) const;

private:
    struct Edit {
        qsizetype from, to;
        QString text;
        // a pair of insertions around a span: where the other one is, and which was made first
        qsizetype partner = -1;
        int pair = 0;
        bool opens = false;
    };
    QList<Edit> m_edits;
    int m_pairs = 0;
};

// The passes, in the order guardedServerText runs them.

// Why the text is refused, or nothing: it calls what writes outside the transaction, a function
// nobody classified (serverFunctions: the names of the server's own, pg_catalog's), names a bounded
// function with the server's schema, reaches the server's own operators or uses a syntax the server
// turns into an unbounded call without a search (TRIM(... FROM ...) with characters to trim,
// NORMALIZE, IS NORMALIZED), uses the xml type, or closes a parenthesis it never opened.
QString refusal(const QList<GuardToken> &t, const QSet<QString> &serverFunctions);
// How deep records nest in the text: how many times a quote in one can be doubled (at most 24).
int recordDepth(const QList<GuardToken> &t);
// A value cast to a text goes through tavro_guard.shown(value, depth) first.
void showCasts(const QList<GuardToken> &t, int depth, Edits &edits);
// Each argument of a call that writes its arguments out as texts goes through shown first.
void showArguments(const QList<GuardToken> &t, int depth, Edits &edits);
// What a call builds whole (an aggregate's text, concat, json) goes through tavro_guard.sized.
void sizeBuilt(const QList<GuardToken> &t, Edits &edits);
// TRIM(a, b) and POSITION(a IN b) become the calls they stand for (btrim(a, b), "position"(b, a)),
// which the search path finds bounded.
void spellOutCalls(const QList<GuardToken> &t, Edits &edits);

// The query as a guarded read sends it (t: its tokens), or nothing with *refused saying why;
// *recordDepth: recordDepth(t).
QString guardedServerText(const QString &sql, const QList<GuardToken> &t, const QSet<QString> &serverFunctions, QString *refused, int *recordDepth);

} // namespace tavro::pgtext
