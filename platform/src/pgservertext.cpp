#include "pgservertext.h"

#include "pgfunctions.h"
#include "tavro/platform/sqltext.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace tavro::pgtext {

namespace {

// A U&"..." name as the server reads it: escapes (\XXXX, \+XXXXXX, or another escape character
// named by a UESCAPE clause after it) give their characters.
QString unicodeName(const QString &quoted, QChar escape)
{
    QString out;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        const QChar c = quoted.at(i);
        if (c != escape) {
            out += c;
            continue;
        }
        if (i + 1 < quoted.size() && quoted.at(i + 1) == escape) {
            out += escape;
            ++i;
            continue;
        }
        const bool longForm = i + 1 < quoted.size() && quoted.at(i + 1) == QLatin1Char('+');
        const qsizetype digits = longForm ? 6 : 4;
        const qsizetype from = i + (longForm ? 2 : 1);
        bool ok = false;
        const uint code = quoted.mid(from, digits).toUInt(&ok, 16);
        if (ok && quoted.mid(from, digits).size() == digits) {
            const char32_t ch = code;
            out += QString::fromUcs4(&ch, 1);
            i = from + digits - 1;
        } else {
            out += c;
        }
    }
    return out;
}

// The tokens as the passes read them: what each is, where brackets open and close.
struct Reading {
    const QList<GuardToken> &t;

    bool is(qsizetype k, const char *text) const { return k >= 0 && k < t.size() && t.at(k).kind != GuardToken::Literal && t.at(k).name == QLatin1String(text); }
    bool isName(qsizetype k) const { return k >= 0 && k < t.size() && (t.at(k).kind == GuardToken::Word || t.at(k).kind == GuardToken::Quoted); }
    bool isWord(qsizetype k, const char *text) const { return k >= 0 && k < t.size() && t.at(k).kind == GuardToken::Word && t.at(k).name == QLatin1String(text); }

    // where the parenthesis opened at k closes
    qsizetype closing(qsizetype k) const
    {
        int depth = 0;
        for (qsizetype j = k; j < t.size(); ++j) {
            if (is(j, "(") || is(j, "["))
                ++depth;
            else if ((is(j, ")") || is(j, "]")) && --depth == 0)
                return j;
        }
        return t.size();
    }

    // where the parenthesis closed at j opened
    qsizetype opening(qsizetype j) const
    {
        int depth = 0;
        for (; j >= 0; --j) {
            if (is(j, ")") || is(j, "]"))
                ++depth;
            else if ((is(j, "(") || is(j, "[")) && --depth == 0)
                return j;
        }
        return -1;
    }

    // the tokens at the top level inside the parenthesis opened at k
    QList<qsizetype> topLevel(qsizetype k) const
    {
        QList<qsizetype> top;
        int depth = 0;
        for (qsizetype j = k + 1, close = closing(k); j < close; ++j) {
            if (depth == 0)
                top << j;
            if (is(j, "(") || is(j, "["))
                ++depth;
            else if (is(j, ")") || is(j, "]"))
                --depth;
        }
        return top;
    }

    bool topHas(qsizetype k, const char *text) const
    {
        const QList<qsizetype> top = topLevel(k);
        return std::any_of(top.cbegin(), top.cend(), [&](qsizetype j) { return is(j, text); });
    }

    // words of the syntax a bracket can follow, where a name before one would be a call's
    static bool isSyntax(const QString &word)
    {
        static const QSet<QString> syntax = {
            QStringLiteral("select"), QStringLiteral("where"),  QStringLiteral("and"),    QStringLiteral("or"),       QStringLiteral("not"),
            QStringLiteral("in"),     QStringLiteral("from"),   QStringLiteral("when"),   QStringLiteral("then"),     QStringLiteral("else"),
            QStringLiteral("on"),     QStringLiteral("by"),     QStringLiteral("as"),     QStringLiteral("is"),       QStringLiteral("having"),
            QStringLiteral("distinct"), QStringLiteral("all"),  QStringLiteral("values"), QStringLiteral("using"),    QStringLiteral("join"),
            QStringLiteral("lateral"), QStringLiteral("like"),  QStringLiteral("ilike"),  QStringLiteral("similar"),  QStringLiteral("between"),
            QStringLiteral("limit"),  QStringLiteral("offset"), QStringLiteral("union"),  QStringLiteral("except"),   QStringLiteral("intersect"),
            QStringLiteral("with"),   QStringLiteral("escape"), QStringLiteral("case"),   QStringLiteral("return"),   QStringLiteral("to")};
        return syntax.contains(word);
    }

    // The name at k follows a value's "." where the server calls it as a function of that value
    // when no column has that name: "(x).f" is f(x), and so is "t.f" of a row t.
    bool isAttribute(qsizetype k) const
    {
        return isName(k) && is(k - 1, ".") && k >= 2 && (t.at(k - 2).kind != GuardToken::Other || is(k - 2, ")") || is(k - 2, "]")) && !is(k + 1, "(");
    }
    // ... of a bracketed value
    bool isCallOfValue(qsizetype k) const { return isAttribute(k) && (is(k - 2, ")") || is(k - 2, "]")); }

    // the bracket at k opens a call's arguments
    bool isCall(qsizetype k) const { return is(k, "(") && isName(k - 1) && !(t.at(k - 1).kind == GuardToken::Word && isSyntax(t.at(k - 1).name)); }

    // A literal or a number is its own text, and a sleep's nothing (which no function takes) is none.
    bool ownText(qsizetype from, qsizetype to) const
    {
        return (from == to && (t.at(from).kind == GuardToken::Literal || t.at(from).kind == GuardToken::Other))
               || (t.at(from).kind == GuardToken::Word && t.at(from).name.startsWith(QLatin1String("pg_sleep")) && is(from + 1, "(") && closing(from + 1) == to);
    }

    static bool isTextType(const QString &name)
    {
        static const QSet<QString> texts = {QStringLiteral("text"),      QStringLiteral("varchar"), QStringLiteral("char"),
                                            QStringLiteral("character"), QStringLiteral("bpchar"),  QStringLiteral("name")};
        return texts.contains(name);
    }

    // Where the type named at p ends (its schema, modifiers, words and array brackets with it), and
    // whether it is a text's.
    qsizetype typeEnd(qsizetype p, bool *isText) const
    {
        if (isName(p) && is(p + 1, ".") && isName(p + 2))
            p += 2;
        static const QSet<QString> more = {QStringLiteral("varying"), QStringLiteral("precision"), QStringLiteral("with"),
                                           QStringLiteral("without"), QStringLiteral("time"),      QStringLiteral("zone")};
        *isText = isName(p) && t.at(p).kind == GuardToken::Word && isTextType(t.at(p).name);
        for (;;) {
            if (t.at(p).kind == GuardToken::Word && is(p + 1, "(") && p + 1 < t.size())
                p = closing(p + 1);
            else if (p + 1 < t.size() && t.at(p + 1).kind == GuardToken::Word && more.contains(t.at(p + 1).name))
                ++p;
            else
                break;
        }
        while (p < t.size() && is(p + 1, "[")) {
            *isText = false;
            p = closing(p + 1);
        }
        return p;
    }

    // A call of a name at k ("name(" or "schema.name("): its schema as written, lower case.
    QString schemaOf(qsizetype k) const { return is(k - 1, ".") && isName(k - 2) ? t.at(k - 2).name : QString(); }
    // the call's name is the server's own, unqualified or qualified with pg_catalog
    static bool servers(const QString &schema) { return schema.isEmpty() || schema == QLatin1String("pg_catalog"); }
};

void show(const Reading &r, qsizetype from, qsizetype to, int depth, Edits &edits)
{
    edits.wrap(r.t.at(from).start, r.t.at(to).end, QStringLiteral("tavro_guard.shown("), QStringLiteral(", %1)").arg(depth));
}

} // namespace

QString arrayLiteral(const QStringList &values)
{
    QString out;
    out.reserve(values.size() * 12 + 2);
    out += QLatin1Char('{');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += QLatin1Char('"');
        for (const QChar ch : values.at(i)) {
            if (ch == QLatin1Char('"') || ch == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += ch;
        }
        out += QLatin1Char('"');
    }
    out += QLatin1Char('}');
    return out;
}

QList<GuardToken> guardTokens(const QString &sql)
{
    QList<GuardToken> out;
    const QList<sql::Token> tokens = sql::tokens(sql, sql::Dialect::PostgreSQL);
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const sql::Token &t = tokens.at(k);
        switch (t.kind) {
        case sql::Token::Blank:
        case sql::Token::Comment:
            break;
        case sql::Token::Word:
            out.append({GuardToken::Word, t.start, t.end, sql.mid(t.start, t.end - t.start).toLower()});
            break;
        case sql::Token::QuotedName: {
            const bool unicode = sql.at(t.start) != QLatin1Char('"');
            const qsizetype from = t.start + (unicode ? 3 : 1);
            const bool closed = t.end - from >= 1 && sql.at(t.end - 1) == QLatin1Char('"');
            QString name = sql.mid(from, t.end - from - (closed ? 1 : 0)).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            qsizetype end = t.end;
            if (unicode) {
                // a UESCAPE clause after it names the escape character, and belongs to the name
                static const QRegularExpression uescape(QStringLiteral("^\\s*UESCAPE\\s*'(.)'"), QRegularExpression::CaseInsensitiveOption);
                const QRegularExpressionMatch m = uescape.match(QStringView(sql).mid(t.end));
                name = unicodeName(name, m.hasMatch() ? m.captured(1).at(0) : QLatin1Char('\\'));
                if (m.hasMatch()) {
                    end += m.capturedLength(0);
                    while (k + 1 < tokens.size() && tokens.at(k + 1).start < end)
                        ++k;
                }
            }
            out.append({GuardToken::Quoted, t.start, end, name.toLower()});
            break;
        }
        case sql::Token::Literal:
        case sql::Token::Number:
        case sql::Token::Parameter:
            out.append({GuardToken::Literal, t.start, t.end, {}});
            break;
        case sql::Token::Placeholder:
        case sql::Token::Other:
            // one character each; a placeholder is numbered before the guard reads the text
            for (qsizetype i = t.start; i < t.end; ++i)
                out.append({GuardToken::Other, i, i + 1, QString(sql.at(i))});
            break;
        }
    }
    return out;
}

int stepsOf(const QList<GuardToken> &t)
{
    const Reading r{t};
    int steps = 0;
    static const QString operatorChars = QStringLiteral("+-*/<>=~!@#%^&|`?:");
    for (qsizetype k = 0; k < t.size(); ++k) {
        const GuardToken &g = t.at(k);
        if (r.isCallOfValue(k))
            ++steps;
        const bool op = g.kind == GuardToken::Other && operatorChars.contains(g.name);
        const bool opBefore = k > 0 && t.at(k - 1).kind == GuardToken::Other && operatorChars.contains(t.at(k - 1).name) && t.at(k - 1).end == g.start;
        if ((op && !opBefore) || ((g.kind == GuardToken::Word || g.kind == GuardToken::Quoted) && k + 1 < t.size() && t.at(k + 1).name == QLatin1String("("))
            || (g.kind == GuardToken::Word
                && (g.name == QLatin1String("like") || g.name == QLatin1String("ilike") || g.name == QLatin1String("similar")
                    || g.name == QLatin1String("cast") || g.name == QLatin1String("between"))))
            ++steps;
    }
    return steps;
}

void Edits::replace(qsizetype from, qsizetype to, const QString &text)
{
    m_edits.append({from, to, text});
}

void Edits::wrap(qsizetype from, qsizetype to, const QString &open, const QString &close)
{
    ++m_pairs;
    m_edits.append({from, from, open, to, m_pairs, true});
    m_edits.append({to, to, close, from, m_pairs, false});
}

QString Edits::appliedTo(const QString &sql) const
{
    // applied from the end, so that each one's place still holds
    // at one place, what is inserted goes before what is replaced there
    // and spans wrapped at one place nest: a span that closes first opens last, one that opened
    // last closes first, spans alike close in the opposite order to the one they opened in
    QList<Edit> edits = m_edits;
    std::sort(edits.begin(), edits.end(), [](const Edit &x, const Edit &y) {
        if (x.from != y.from)
            return x.from < y.from;
        if ((x.to == x.from) != (y.to == y.from))
            return x.to == x.from;
        if (x.partner < 0 || y.partner < 0 || x.opens != y.opens)
            return !x.opens && y.opens;
        if (x.partner != y.partner)
            return x.partner > y.partner;
        return x.opens ? x.pair < y.pair : x.pair > y.pair;
    });
    QString out = sql;
    for (qsizetype e = edits.size() - 1; e >= 0; --e)
        out.replace(edits.at(e).from, edits.at(e).to - edits.at(e).from, edits.at(e).text);
    return out;
}

QString refusal(const QList<GuardToken> &t, const QSet<QString> &serverFunctions)
{
    const Reading r{t};
    int depthSoFar = 0;
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (r.isWord(k, "normalized"))
            return QStringLiteral("查询不能调用函数is_normalized！");
        // the type, however a value is made one (a cast, a typed literal)
        if (r.isName(k) && t.at(k).name == QLatin1String("xml"))
            return QStringLiteral("查询不能使用xml类型！");
        // A parenthesis closed that the text never opened would close the guard's own around it.
        if (r.is(k, "(") || r.is(k, "["))
            ++depthSoFar;
        else if ((r.is(k, ")") || r.is(k, "]")) && --depthSoFar < 0)
            return QStringLiteral("查询的括号不成对！");
        if (r.isAttribute(k)) {
            // looked up as an unqualified call is
            const QString &name = t.at(k).name;
            const unsigned treat = pgfunctions::treatmentOf(name);
            if ((treat & pgfunctions::Refused) || (treat == 0 && serverFunctions.contains(name)))
                return QStringLiteral("查询不能调用函数%1！").arg(name);
            // What a call of these builds or writes out is bounded where it is written as one. A
            // text type's name is a cast of a bracketed value, never of a row's ("t.name" is a column).
            if ((treat & (pgfunctions::Sized | pgfunctions::Shown)) && (r.isCallOfValue(k) || !Reading::isTextType(name)))
                return QStringLiteral("查询不能用“.%1”的写法调用函数%1，请写成%1(...)！").arg(name);
            continue;
        }
        if (!r.isName(k) || !r.is(k + 1, "("))
            continue;
        const QString &name = t.at(k).name;
        const QString schema = r.schemaOf(k);
        const bool keyword = t.at(k).kind == GuardToken::Word && schema.isEmpty() && !r.is(k - 1, ".");
        if (keyword && name == QLatin1String("operator"))
            return QStringLiteral("查询不能使用OPERATOR(...)写法！");
        // unqualified, the search path finds the server's own first
        const unsigned treat = pgfunctions::treatmentOf(name);
        const bool unclassified = treat == 0 && (schema == QLatin1String("pg_catalog") || (schema.isEmpty() && serverFunctions.contains(name)));
        if ((treat & pgfunctions::Refused) || (schema == QLatin1String("pg_catalog") && (treat & pgfunctions::Bounded)) || unclassified
            || (keyword && name == QLatin1String("normalize")))
            // the schema named only where its spelling is what is refused
            return QStringLiteral("查询不能调用函数%1！").arg(schema.isEmpty() || (treat & pgfunctions::Refused) ? name : schema + QLatin1Char('.') + name);
        if (!keyword || name != QLatin1String("trim"))
            continue;
        // characters to trim, in a syntax the server calls its own trims with
        const QList<qsizetype> top = r.topLevel(k + 1);
        qsizetype from = -1;
        for (const qsizetype j : top)
            if (from < 0 && r.isWord(j, "from"))
                from = j;
        const bool side = !top.isEmpty() && (r.is(top.first(), "both") || r.is(top.first(), "leading") || r.is(top.first(), "trailing"));
        const bool comma = std::any_of(top.cbegin(), top.cend(), [&](qsizetype j) { return r.is(j, ","); });
        if ((from >= 0 || side) && (comma || (from >= 0 && top.indexOf(from) > (side ? 1 : 0))))
            return QStringLiteral("查询不能用TRIM(... FROM ...)去除指定的字符，请改用btrim、ltrim或rtrim！");
    }
    return {};
}

int recordDepth(const QList<GuardToken> &t)
{
    // Records nest no deeper than the text makes them: ROW(...), a bracketed list, a query whose
    // rows are taken whole.
    const Reading r{t};
    qsizetype records = 1;
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (!r.is(k, "("))
            continue;
        if (r.is(k - 1, "row") || r.is(k + 1, "select") || r.is(k + 1, "with") || r.is(k + 1, "values"))
            ++records;
        else if (!r.isCall(k) && !r.is(k - 1, "in") && !r.is(k - 1, "values") && r.topHas(k, ","))
            ++records;
    }
    return int(std::min<qsizetype>(records, 24));
}

// A value cast to a text is written out whole by its type, in a loop that looks for no cancel,
// however long that text comes out (an array's NULLs, a record's doubled quotes): the value goes
// through tavro_guard.shown first, which refuses it when its text could pass the cap.
void showCasts(const QList<GuardToken> &t, int depth, Edits &edits)
{
    const Reading r{t};
    QHash<qsizetype, qsizetype> castFrom;   // where each cast's type ends: where its value begins
    for (qsizetype k = 0; k + 1 < t.size(); ++k) {
        const bool keywordCast = r.isWord(k, "cast") && r.is(k + 1, "(") && !r.is(k - 1, ".");
        const bool colons = r.is(k, ":") && r.is(k + 1, ":") && t.at(k).end == t.at(k + 1).start;
        if (keywordCast) {
            const qsizetype close = r.closing(k + 1);
            qsizetype as = -1;
            for (const qsizetype j : r.topLevel(k + 1)) {
                if (r.isWord(j, "as")) {
                    as = j;
                    break;
                }
            }
            bool isText = false;
            if (as > k + 2 && as + 1 < close && r.typeEnd(as + 1, &isText) + 1 == close && isText && !r.ownText(k + 2, as - 1))
                show(r, k + 2, as - 1, depth, edits);
            continue;
        }
        if (!colons || k + 2 >= t.size())
            continue;
        bool isText = false;
        const qsizetype end = r.typeEnd(k + 2, &isText);
        // the value cast: a name, a call, a bracket, a CASE, each with its parts, casts and subscripts
        qsizetype j = k - 1;
        for (;;) {
            if (castFrom.contains(j)) {
                j = castFrom.value(j);
            } else if (r.is(j, ")") || r.is(j, "]")) {
                j = r.opening(j);
                // a call's name or a subscript's value, not a word of the syntax around
                if (j > 0 && (r.isCall(j) || (r.is(j, "[") && r.isName(j - 1) && !Reading::isSyntax(t.at(j - 1).name)) || r.is(j - 1, ")") || r.is(j - 1, "]")))
                    --j;
                else
                    break;
                continue;
            } else if (r.isWord(j, "end")) {
                int nested = 0;
                for (; j >= 0; --j) {
                    if (r.isWord(j, "end"))
                        ++nested;
                    else if (r.isWord(j, "case") && --nested == 0)
                        break;
                }
            }
            if (j > 1 && r.is(j - 1, ".") && (r.isName(j - 2) || r.is(j - 2, ")"))) {
                j -= 2;
                continue;
            }
            // an aggregate's FILTER (...) and OVER (...) or OVER name belong to its call
            if (j > 1 && (r.isWord(j, "over") || r.isWord(j, "filter")) && r.is(j - 1, ")")) {
                --j;
                continue;
            }
            if (j > 2 && r.isName(j) && r.is(j - 1, "over") && r.is(j - 2, ")")) {
                j -= 2;
                continue;
            }
            break;
        }
        castFrom.insert(end, j);
        const bool simple = j >= 0 && r.ownText(j, k - 1);
        if (isText && j >= 0 && !simple && (r.isName(j) || r.is(j, "(") || t.at(j).kind == GuardToken::Literal))
            show(r, j, k - 1, depth, edits);
    }
}

// What writes its arguments out as texts: each goes through shown first, as a cast does (a text
// type's name called is a cast; after AS or :: it is the type of one).
void showArguments(const QList<GuardToken> &t, int depth, Edits &edits)
{
    const Reading r{t};
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (!r.isName(k) || !r.is(k + 1, "("))
            continue;
        const QString schema = r.schemaOf(k);
        const qsizetype named = schema.isEmpty() ? k : k - 2;
        if (!(pgfunctions::treatmentOf(t.at(k).name) & pgfunctions::Shown) || !Reading::servers(schema) || r.is(named - 1, "as") || r.is(named - 1, ":"))
            continue;
        const qsizetype close = r.closing(k + 1);
        if (close >= t.size())
            continue;
        QList<qsizetype> ends;   // of each argument
        for (const qsizetype j : r.topLevel(k + 1))
            if (r.is(j, ","))
                ends << j;
        ends << close;
        qsizetype from = k + 2;
        for (const qsizetype j : std::as_const(ends)) {
            if (j > from && !r.ownText(from, j - 1) && !r.isWord(from, "variadic"))
                show(r, from, j - 1, depth, edits);
            from = j + 1;
        }
    }
}

// An aggregate's text, array or json grows row by row, each row looking for a cancel, up to a
// gigabyte, and concat's (which takes any arguments, so has no bounded version) as long as all its
// arguments: what they built is held to the cap before any step goes through it, an aggregate's
// FILTER and OVER clauses with it.
void sizeBuilt(const QList<GuardToken> &t, Edits &edits)
{
    const Reading r{t};
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (!r.isName(k) || !r.is(k + 1, "("))
            continue;
        const QString schema = r.schemaOf(k);
        if (!(pgfunctions::treatmentOf(t.at(k).name) & pgfunctions::Sized) || !Reading::servers(schema))
            continue;
        qsizetype end = r.closing(k + 1);
        if (end < t.size() && r.is(end + 1, "filter") && r.is(end + 2, "("))
            end = r.closing(end + 2);
        if (end < t.size() && r.is(end + 1, "over"))
            end = r.is(end + 2, "(") ? r.closing(end + 2) : end + 2;
        if (end < t.size())
            edits.wrap(t.at(schema.isEmpty() ? k : k - 2).start, t.at(end).end, QStringLiteral("tavro_guard.sized("), QStringLiteral(")"));
    }
}

void spellOutCalls(const QList<GuardToken> &t, Edits &edits)
{
    const Reading r{t};
    for (qsizetype k = 0; k < t.size(); ++k) {
        const bool keyword = t.at(k).kind == GuardToken::Word && !r.is(k - 1, ".") && r.is(k + 1, "(");
        if (!keyword || (t.at(k).name != QLatin1String("trim") && t.at(k).name != QLatin1String("position")))
            continue;
        const qsizetype close = r.closing(k + 1);
        const QList<qsizetype> top = r.topLevel(k + 1);
        const auto topWord = [&](const char *w) {
            for (const qsizetype j : top)
                if (r.isWord(j, w))
                    return j;
            return qsizetype(-1);
        };
        if (t.at(k).name == QLatin1String("position")) {
            const qsizetype in = topWord("in");
            if (in < 0 || close >= t.size())
                continue;
            // Both parts stay where they are, so that whatever they hold is read and rewritten too.
            edits.replace(t.at(k).start, t.at(k + 1).end, QStringLiteral("(SELECT \"position\"(tavro_b, tavro_a) FROM (SELECT ("));
            edits.replace(t.at(in).start, t.at(in).end, QStringLiteral(") AS tavro_a, ("));
            edits.replace(t.at(close).start, t.at(close).end, QStringLiteral(") AS tavro_b) tavro_p)"));
            continue;
        }
        const bool side = !top.isEmpty() && (r.is(top.first(), "both") || r.is(top.first(), "leading") || r.is(top.first(), "trailing"));
        if (topWord("from") < 0 && !side)
            edits.replace(t.at(k).start, t.at(k).end, QStringLiteral("btrim"));
    }
}

QString guardedServerText(const QString &sql, const QList<GuardToken> &t, const QSet<QString> &serverFunctions, QString *refused, int *recordDepth)
{
    *recordDepth = pgtext::recordDepth(t);
    *refused = refusal(t, serverFunctions);
    if (!refused->isEmpty())
        return {};
    Edits edits;
    showCasts(t, *recordDepth, edits);
    showArguments(t, *recordDepth, edits);
    sizeBuilt(t, edits);
    spellOutCalls(t, edits);
    return edits.appliedTo(sql);
}

} // namespace tavro::pgtext
