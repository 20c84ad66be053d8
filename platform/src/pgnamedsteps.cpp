/*
 * Adds up the steps hidden in the views and functions a query names. The names are taken from its
 * tokens, widened through the definitions already cached, and checked against the catalog; where a
 * version differs the definitions are read again, and the sum is then made from the cache. The
 * cached objects and the times of checking belong to one schema and last between calls, while the
 * sums are worked out afresh each time. The cache has to be settled before summing, since a key it
 * lacks counts as nothing.
 */
#include "pgnamedsteps.h"

#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <algorithm>

namespace tavro::pgtext {

qint64 NamedSteps::of(Connection &conn, const QString &sql, const QList<GuardToken> &t)
{
    const QString schema = conn.currentDatabase().toLower();
    if (schema != m_schema || m_checked.size() > kMostNamesKept) {
        m_objects.clear();
        m_checked.clear();
        m_schema = schema;
    }
    const QStringList named = namesIn(sql, t);
    // A definition read anew may name objects not asked for yet: asked for again, a few times at most.
    QStringList asked;
    // Say view a names view b and nothing is cached: round 0 asks for a and reads it, round 1 asks
    // for b as well, and round 2 stops if b's definition brought no new name.
    for (int round = 0; round < 4; ++round) {
        const QStringList wanted = closure(named);
        if (round > 0 && wanted == asked)
            break;
        asked = wanted;
        const qint64 now = m_clock.elapsed();
        // The catalog is skipped only if each wanted name was asked for within kNoObjectTrustedMs
        // and is cached as neither view nor function; an empty list passes too. Later rounds
        // follow a read, so they go without this test.
        if (round == 0 && std::none_of(wanted.cbegin(), wanted.cend(), [&](const QString &name) {
                const auto checked = m_checked.constFind(name);
                return checked == m_checked.constEnd() || now - *checked > kNoObjectTrustedMs || m_objects.contains(QStringLiteral("v") + name)
                    || m_objects.contains(QStringLiteral("f") + name);
            }))
            break;
        for (const QString &name : wanted)
            m_checked.insert(name, now);
        QHash<QString, QString> versions;
        const QString names = arrayLiteral(wanted);
        static const QString check = QStringLiteral("SELECT o.k, o.v FROM (%1) o ORDER BY o.k, o.i").arg(kObjects.arg(QString(), QString()));
        const Dataset rows = conn.query(check, Params{names, m_schema, names, m_schema});
        for (int r = 0; r < rows.rowCount(); ++r) {
            // Overloads share a key, so their versions are strung together in the query's order;
            // read() must build the same string, or each check would look like a change.
            QString &v = versions[rows.value(r, 0).toString()];
            v += rows.value(r, 1).toString() + QLatin1Char(' ');
        }
        bool changed = false;
        // A dropped object has an empty version against the stored one and so counts as changed; a
        // name absent on both sides compares equal.
        for (const QString &name : wanted)
            for (const QString &key : {QStringLiteral("v") + name, QStringLiteral("f") + name})
                changed = changed || versions.value(key) != (m_objects.contains(key) ? m_objects.value(key).version : QString());
        if (!changed)
            break;
        read(conn, wanted);
    }
    QHash<QString, qint64> memo;
    QSet<QString> open;
    qint64 steps = 0;
    for (const QString &key : named)
        steps += totalOf(key, memo, open);
    return steps;
}

QStringList NamedSteps::namesIn(const QString &sql, const QList<GuardToken> &t) const
{
    QStringList out;
    const auto isName = [&](qsizetype k) { return k >= 0 && k < t.size() && (t.at(k).kind == GuardToken::Word || t.at(k).kind == GuardToken::Quoted); };
    const auto isChar = [&](qsizetype k, char c) { return k >= 0 && k < t.size() && t.at(k).kind == GuardToken::Other && t.at(k).name == QLatin1Char(c); };
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (!isName(k) || isChar(k + 1, '.'))
            continue;
        // "(x).f" calls f(x)
        const bool ofValue = isChar(k - 1, '.') && (isChar(k - 2, ')') || isChar(k - 2, ']'));
        if (isChar(k - 1, '.') && !ofValue && !(isName(k - 2) && (t.at(k - 2).name == m_schema || t.at(k - 2).name == QLatin1String("public"))))
            continue;
        const GuardToken &g = t.at(k);
        // a quoted name keeps its case; U&"..." names are taken as the guard reads them
        QString name = g.name;
        // The token's name is in lower case, so the exact spelling is cut from the text again:
        // "Ab""c" gives Ab"c.
        if (g.kind == GuardToken::Quoted && sql.at(g.start) == QLatin1Char('"'))
            name = sql.mid(g.start + 1, g.end - g.start - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        // Columns and syntax words become keys too; with no object behind them they add nothing in
        // totalOf().
        out.append((isChar(k + 1, '(') || ofValue ? QStringLiteral("f") : QStringLiteral("v")) + name);
    }
    return out;
}

QStringList NamedSteps::closure(const QStringList &keys) const
{
    QSet<QString> seen;
    QList<QString> queue;
    const auto add = [&](const QString &key) {
        const QString name = key.mid(1);
        if (!seen.contains(name)) {
            seen.insert(name);
            queue.append(name);
        }
    };
    for (const QString &key : keys)
        add(key);
    // The queue grows while it is walked, and the seen set keeps names that refer to each other
    // from looping.
    for (qsizetype i = 0; i < queue.size(); ++i)
        for (const QString &key : {QStringLiteral("v") + queue.at(i), QStringLiteral("f") + queue.at(i)})
            for (const Body &b : m_objects.value(key).bodies)
                for (const QString &named : b.names)
                    add(named);
    QStringList out(seen.begin(), seen.end());
    // A set has no fixed order, and of() compares two of these lists to see whether anything new
    // came up.
    out.sort();
    return out;
}

void NamedSteps::read(Connection &conn, const QStringList &names)
{
    // Removed first because the loop below appends to what it finds; objects that no longer exist
    // are forgotten this way as well.
    for (const QString &name : names) {
        m_objects.remove(QStringLiteral("v") + name);
        m_objects.remove(QStringLiteral("f") + name);
    }
    const Dataset rows = conn.guarded([&] {
        return conn.query(QStringLiteral("SELECT o.k, o.v, o.d FROM (%1) o ORDER BY o.k, o.i")
                              .arg(kObjects.arg(QStringLiteral(", pg_get_viewdef(c.oid) AS d"),
                                                // a function's body: its source, or the standard body the server keeps parsed
                                                QStringLiteral(", COALESCE(NULLIF(p.prosrc, ''), pg_get_functiondef(p.oid))"))),
                          Params{arrayLiteral(names), m_schema, arrayLiteral(names), m_schema});
    });
    for (int r = 0; r < rows.rowCount(); ++r) {
        Object &o = m_objects[rows.value(r, 0).toString()];
        o.version += rows.value(r, 1).toString() + QLatin1Char(' ');
        const QString definition = rows.value(r, 2).toString();
        const QList<GuardToken> t = guardTokens(definition);
        o.bodies.append({stepsOf(t), namesIn(definition, t)});
    }
}

qint64 NamedSteps::totalOf(const QString &key, QHash<QString, qint64> &memo, QSet<QString> &open) const
{
    const auto found = m_objects.constFind(key);
    if (found == m_objects.constEnd() || open.contains(key))
        return 0;
    if (const auto known = memo.constFind(key); known != memo.constEnd())
        return *known;
    open.insert(key);
    qint64 most = 0;
    // A body with 3 steps of its own that names a view of 2 steps twice comes to 3 + 2 + 2 = 7;
    // beside an overload of 5, the 7 is kept.
    for (const Body &b : found->bodies) {
        qint64 steps = b.own;
        for (const QString &name : b.names)
            steps += totalOf(name, memo, open);
        most = std::max(most, steps);
    }
    open.remove(key);
    memo.insert(key, most);
    return most;
}

} // namespace tavro::pgtext
