#pragma once

#include "pgservertext.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace tavro {

class Connection;

namespace pgtext {

// The steps inside the views and functions a guarded read's text names, in the set's schema and
// in public (whose functions every login may call): the server works out a view's columns and a
// function's body within the row that names them, no more looking for a cancel between those
// steps than between the text's own. Each is counted every time it is named, with what it names in
// turn. The definitions are read on the program's own connection when first named and again only
// once their rows in the catalog have changed. Those rows are asked for (an indexed look-up by
// name) at every read that names a view or function, so that one made again counts at once; a
// name found to be neither (a table's, a column's) is taken as such for a second, sparing the reads
// of tables a round trip each: a view or function made under it since counts from then on.
class NamedSteps {
public:
    NamedSteps() { m_clock.start(); }

    qint64 of(Connection &conn, const QString &sql, const QList<GuardToken> &t);

private:
    struct Body {
        int own = 0;
        QStringList names;   // what it names, each time (namesIn)
    };
    struct Object {
        QString version;     // the catalog's rows of the name, as last read
        QList<Body> bodies;  // one per overload (the costliest counts)
    };

    // The rows of the views and functions of these names (a text array) in the set and public,
    // each asked for twice: their key, an order, their version (identity and row version), and
    // what %1 and %2 add.
    static inline const QString kObjects = QStringLiteral(
        "SELECT 'v' || c.relname AS k, c.oid AS i, CAST(c.oid AS text) || ':' || CAST(r.xmin AS text) || ':' || CAST(r.ctid AS text) AS v%1 "
        "FROM pg_class c JOIN pg_rewrite r ON r.ev_class = c.oid "
        "WHERE c.relname = ANY (CAST(? AS name[])) AND c.relkind = 'v' AND c.relnamespace IN (SELECT n.oid FROM pg_namespace n WHERE n.nspname IN (?, 'public')) "
        "UNION ALL "
        "SELECT 'f' || p.proname, p.oid, CAST(p.oid AS text) || ':' || CAST(p.xmin AS text) || ':' || CAST(p.ctid AS text)%2 "
        "FROM pg_proc p WHERE p.proname = ANY (CAST(? AS name[])) AND p.pronamespace IN (SELECT n.oid FROM pg_namespace n WHERE n.nspname IN (?, 'public'))");

    // Each name a text gives a view or a function, as the catalog spells it, with what it may
    // name there: a view ("v" before it) where nothing follows it, a function ("f") where a
    // parenthesis does. Unqualified, or qualified with the set's schema or public (a name
    // qualified otherwise is the server's, or a column's).
    QStringList namesIn(const QString &sql, const QList<GuardToken> &t) const;

    // The names these name, and those the objects of them known name, in turn.
    QStringList closure(const QStringList &keys) const;

    // The definitions of the views and functions of these names, as they are now; under a
    // savepoint, so that a caller's transaction outlives a view dropped meanwhile.
    void read(Connection &conn, const QStringList &names);

    // An object's steps with those of what it names, each time (nothing for a name met again on
    // the way, which only a recursive function has).
    qint64 totalOf(const QString &key, QHash<QString, qint64> &memo, QSet<QString> &open) const;

    // How long a name found to be no view or function is taken as such, and how many such names
    // are kept before all are asked for again.
    static constexpr qint64 kNoObjectTrustedMs = 1000;
    static constexpr qsizetype kMostNamesKept = 20000;

    QString m_schema;                  // the set the objects are of
    QHash<QString, Object> m_objects;  // by kind and name
    QHash<QString, qint64> m_checked;  // each name asked for, when (m_clock)
    QElapsedTimer m_clock;
};

} // namespace pgtext
} // namespace tavro
