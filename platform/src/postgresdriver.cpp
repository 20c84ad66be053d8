#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/packedrow.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "postgresreader.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QTimeZone>
#include <libpq-fe.h>
#include <algorithm>
#include <limits>

namespace tavro {

namespace {

// What the server refused a guarded read, in the program's words: the object a permission error
// names ("permission denied for table jbuser"), a write in the read-only transaction.
QString guardRefusalText(const QString &sqlstate, const QString &message)
{
    if (sqlstate == QLatin1String("25006"))
        return QStringLiteral("查询只能读取数据，不能修改！");
    // program_limit_exceeded: the reader's own limit on the rows (said in its words), or the server's on a value
    if (sqlstate == QLatin1String("54000"))
        return message.startsWith(QStringLiteral("查询")) ? message : QStringLiteral("查询结果的值超过了服务器的限制！");
    static const QRegularExpression denied(QStringLiteral("permission denied for (\\w+) ([^\\s]+)"));
    const QRegularExpressionMatch m = denied.match(message);
    if (!m.hasMatch())
        return QStringLiteral("查询只能读取本帐套的数据！");
    const QString what = m.captured(1), name = m.captured(2);
    if (what == QLatin1String("function") || what == QLatin1String("procedure"))
        return QStringLiteral("查询不能调用函数%1！").arg(name);
    // The server says the same whether the reader read or wrote the table.
    return QStringLiteral("查询无权使用%1！").arg(name);
}

// A text array's literal: every element quoted, so that no text reads as NULL or splits.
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

// Server functions a person's query has no business calling, named in the refusal before the
// server is asked. Most are kept from harm by the set's reader a read runs as; but a read-only
// transaction still lets everyone write the log, assign transaction ids, queue notifications and
// make large objects, and the program may not take those functions from PUBLIC (they are the
// server's, shared by every login): the read refuses them by name, however the text spells it.
bool forbiddenInGuardedRead(const QString &name)
{
    static const char *const prefixes[] = {"pg_advisory", "pg_try_advisory", "dblink", "lo_", "pg_logical_", "pg_replication_",
                                           "pg_create_", "pg_drop_", "pg_copy_", "pg_stat_reset", "pg_file_", "pg_backup_",
                                           "brin_summarize", "brin_desummarize"};
    static const char *const names[] = {"pg_terminate_backend", "pg_cancel_backend", "pg_signal_backend", "pg_reload_conf",
                                        "pg_rotate_logfile", "pg_promote", "pg_log_backend_memory_contexts", "query_to_xml",
                                        "query_to_xmlschema", "query_to_xml_and_xmlschema", "cursor_to_xml", "cursor_to_xmlschema",
                                        "ts_stat", "ts_rewrite", "pg_notify", "nextval", "setval", "txid_current", "pg_current_xact_id",
                                        "loread", "lowrite", "pg_switch_wal", "pg_start_backup", "pg_stop_backup",
                                        "gin_clean_pending_list", "pg_import_system_collations", "pg_wal_replay_pause",
                                        "pg_wal_replay_resume", "pg_nextoid",
                                        // would lift the read's cap on a value's size (tavro.value_limit)
                                        "set_config",
                                        // pads to a width in a loop that looks for no cancel
                                        "format"};
    // XML is parsed, searched and printed whole, for many seconds over a large value, deaf to a
    // cancel; and a cast to it cannot be given a bounded version.
    if (name.contains(QLatin1String("xml")) || name.startsWith(QLatin1String("xpath")))
        return true;
    for (const char *p : prefixes)
        if (name.startsWith(QLatin1String(p)))
            return true;
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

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

// One token of a query as the guard reads it: a name (unquoted folded to lower case, quoted as it
// reads), a literal, or one other character; blanks and comments are none.
struct GuardToken {
    enum Kind { Word, Quoted, Literal, Other } kind = Other;
    qsizetype start = 0, end = 0;
    QString name;  // Word and Quoted: lower case; Other: the character
};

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

// Functions the reader's search path finds bounded first (tavro_guard): named with their schema,
// the server's own would run unbounded. The names are those the functions' SQL makes.
bool boundedOnServer(const QString &name);

// What can be a step over a whole value in one row: each call, each run of operator characters
// (a cast's "::" among them), each word that stands for a comparison or a cast.
int stepsOf(const QList<GuardToken> &t)
{
    int steps = 0;
    static const QString operatorChars = QStringLiteral("+-*/<>=~!@#%^&|`?:");
    for (qsizetype k = 0; k < t.size(); ++k) {
        const GuardToken &g = t.at(k);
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

// The query as a guarded read sends it (t: its tokens): refused (*refused says why) when it calls
// what writes outside the transaction, names a bounded function with the server's schema or
// reaches the server's own operators, or uses a syntax the server turns into such a call without
// a search: TRIM(... FROM ...) with characters to trim and NORMALIZE. TRIM(a, b) and
// POSITION(a IN b) become the calls they stand for (btrim(a, b), "position"(b, a)), which the
// search path finds bounded.
QString guardedServerText(const QString &sql, const QList<GuardToken> &t, QString *refused, int *recordDepth)
{
    const auto is = [&](qsizetype k, const char *text) { return k >= 0 && k < t.size() && t.at(k).kind != GuardToken::Literal && t.at(k).name == QLatin1String(text); };
    const auto isName = [&](qsizetype k) { return k >= 0 && k < t.size() && (t.at(k).kind == GuardToken::Word || t.at(k).kind == GuardToken::Quoted); };
    // where the parenthesis opened at k closes
    const auto closing = [&](qsizetype k) {
        int depth = 0;
        for (qsizetype j = k; j < t.size(); ++j) {
            if (is(j, "(") || is(j, "["))
                ++depth;
            else if ((is(j, ")") || is(j, "]")) && --depth == 0)
                return j;
        }
        return t.size();
    };
    // the tokens at the top level inside the parenthesis opened at k
    const auto topLevel = [&](qsizetype k) {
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
    };
    struct Edit {
        qsizetype from, to;
        QString text;
        // a pair of insertions around a span: where the other one is, and which was made first
        qsizetype partner = -1;
        int pair = 0;
        bool opens = false;
    };
    QList<Edit> edits;
    int pairs = 0;
    const auto wrap = [&](qsizetype from, qsizetype to, const QString &open, const QString &close) {
        ++pairs;
        edits.append({from, from, open, to, pairs, true});
        edits.append({to, to, close, from, pairs, false});
    };
    // A value cast to a text is written out whole by its type, in a loop that looks for no cancel,
    // however long that text comes out (an array's NULLs, a record's doubled quotes): the value
    // goes through tavro_guard.shown first, which refuses it when its text could pass the cap.
    const auto typeEnd = [&](qsizetype p, bool *isText) {
        if (isName(p) && is(p + 1, ".") && isName(p + 2))
            p += 2;
        static const QSet<QString> texts = {QStringLiteral("text"),      QStringLiteral("varchar"), QStringLiteral("char"),
                                            QStringLiteral("character"), QStringLiteral("bpchar"),  QStringLiteral("name")};
        static const QSet<QString> more = {QStringLiteral("varying"), QStringLiteral("precision"), QStringLiteral("with"),
                                           QStringLiteral("without"), QStringLiteral("time"),      QStringLiteral("zone")};
        *isText = isName(p) && t.at(p).kind == GuardToken::Word && texts.contains(t.at(p).name);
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
    };
    const auto opening = [&](qsizetype j) {
        int depth = 0;
        for (; j >= 0; --j) {
            if (is(j, ")") || is(j, "]"))
                ++depth;
            else if ((is(j, "(") || is(j, "[")) && --depth == 0)
                return j;
        }
        return qsizetype(-1);
    };
    // words of the syntax a bracket can follow, where a name before one would be a call's
    static const QSet<QString> syntax = {
        QStringLiteral("select"), QStringLiteral("where"),  QStringLiteral("and"),    QStringLiteral("or"),       QStringLiteral("not"),
        QStringLiteral("in"),     QStringLiteral("from"),   QStringLiteral("when"),   QStringLiteral("then"),     QStringLiteral("else"),
        QStringLiteral("on"),     QStringLiteral("by"),     QStringLiteral("as"),     QStringLiteral("is"),       QStringLiteral("having"),
        QStringLiteral("distinct"), QStringLiteral("all"),  QStringLiteral("values"), QStringLiteral("using"),    QStringLiteral("join"),
        QStringLiteral("lateral"), QStringLiteral("like"),  QStringLiteral("ilike"),  QStringLiteral("similar"),  QStringLiteral("between"),
        QStringLiteral("limit"),  QStringLiteral("offset"), QStringLiteral("union"),  QStringLiteral("except"),   QStringLiteral("intersect"),
        QStringLiteral("with"),   QStringLiteral("escape"), QStringLiteral("case"),   QStringLiteral("return"),   QStringLiteral("to")};
    const auto isCall = [&](qsizetype k) { return is(k, "(") && isName(k - 1) && !(t.at(k - 1).kind == GuardToken::Word && syntax.contains(t.at(k - 1).name)); };
    // Records nest no deeper than the text makes them: ROW(...), a bracketed list, a query whose
    // rows are taken whole. How many times a quote in one can be doubled.
    qsizetype records = 1;
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (!is(k, "("))
            continue;
        if (is(k - 1, "row") || is(k + 1, "select") || is(k + 1, "with") || is(k + 1, "values")) {
            ++records;
        } else if (!isCall(k) && !is(k - 1, "in") && !is(k - 1, "values")) {
            const QList<qsizetype> top = topLevel(k);
            if (std::any_of(top.cbegin(), top.cend(), [&](qsizetype j) { return is(j, ","); }))
                ++records;
        }
    }
    *recordDepth = int(std::min<qsizetype>(records, 24));
    const QString shownEnd = QStringLiteral(", %1)").arg(*recordDepth);
    const auto show = [&](qsizetype from, qsizetype to) {
        wrap(t.at(from).start, t.at(to).end, QStringLiteral("tavro_guard.shown("), shownEnd);
    };
    // A literal or a number is its own text, and a sleep's nothing (which no function takes) is none.
    const auto ownText = [&](qsizetype from, qsizetype to) {
        return (from == to && (t.at(from).kind == GuardToken::Literal || t.at(from).kind == GuardToken::Other))
               || (t.at(from).kind == GuardToken::Word && t.at(from).name.startsWith(QLatin1String("pg_sleep")) && is(from + 1, "(") && closing(from + 1) == to);
    };
    QHash<qsizetype, qsizetype> castFrom;   // where each cast's type ends: where its value begins
    for (qsizetype k = 0; k + 1 < t.size(); ++k) {
        const bool keywordCast = t.at(k).kind == GuardToken::Word && t.at(k).name == QLatin1String("cast") && is(k + 1, "(") && !is(k - 1, ".");
        const bool colons = is(k, ":") && is(k + 1, ":") && t.at(k).end == t.at(k + 1).start;
        if (keywordCast) {
            const qsizetype close = closing(k + 1);
            qsizetype as = -1;
            for (const qsizetype j : topLevel(k + 1)) {
                if (t.at(j).kind == GuardToken::Word && t.at(j).name == QLatin1String("as")) {
                    as = j;
                    break;
                }
            }
            bool isText = false;
            if (as > k + 2 && as + 1 < close && typeEnd(as + 1, &isText) + 1 == close && isText && !ownText(k + 2, as - 1))
                show(k + 2, as - 1);
            continue;
        }
        if (!colons || k + 2 >= t.size())
            continue;
        bool isText = false;
        const qsizetype end = typeEnd(k + 2, &isText);
        // the value cast: a name, a call, a bracket, a CASE, each with its parts, casts and subscripts
        qsizetype j = k - 1;
        for (;;) {
            if (castFrom.contains(j)) {
                j = castFrom.value(j);
            } else if (is(j, ")") || is(j, "]")) {
                j = opening(j);
                // a call's name or a subscript's value, not a word of the syntax around
                if (j > 0 && (isCall(j) || (is(j, "[") && isName(j - 1) && !syntax.contains(t.at(j - 1).name)) || is(j - 1, ")") || is(j - 1, "]")))
                    --j;
                else
                    break;
                continue;
            } else if (j >= 0 && t.at(j).kind == GuardToken::Word && t.at(j).name == QLatin1String("end")) {
                int depth = 0;
                for (; j >= 0; --j) {
                    if (t.at(j).kind == GuardToken::Word && t.at(j).name == QLatin1String("end"))
                        ++depth;
                    else if (t.at(j).kind == GuardToken::Word && t.at(j).name == QLatin1String("case") && --depth == 0)
                        break;
                }
            }
            if (j > 1 && is(j - 1, ".") && (isName(j - 2) || is(j - 2, ")"))) {
                j -= 2;
                continue;
            }
            // an aggregate's FILTER (...) and OVER (...) or OVER name belong to its call
            if (j > 1 && t.at(j).kind == GuardToken::Word && (t.at(j).name == QLatin1String("over") || t.at(j).name == QLatin1String("filter")) && is(j - 1, ")")) {
                --j;
                continue;
            }
            if (j > 2 && isName(j) && is(j - 1, "over") && is(j - 2, ")")) {
                j -= 2;
                continue;
            }
            break;
        }
        castFrom.insert(end, j);
        const bool simple = j >= 0 && ownText(j, k - 1);
        if (isText && j >= 0 && !simple && (isName(j) || is(j, "(") || t.at(j).kind == GuardToken::Literal))
            show(j, k - 1);
    }
    int depthSoFar = 0;
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (t.at(k).kind == GuardToken::Word && t.at(k).name == QLatin1String("normalized")) {
            *refused = QStringLiteral("查询不能调用函数is_normalized！");
            return {};
        }
        // the type, however a value is made one (a cast, a typed literal)
        if (isName(k) && t.at(k).name == QLatin1String("xml")) {
            *refused = QStringLiteral("查询不能使用xml类型！");
            return {};
        }
        // A parenthesis closed that the text never opened would close the guard's own around it.
        if (is(k, "(") || is(k, "["))
            ++depthSoFar;
        else if ((is(k, ")") || is(k, "]")) && --depthSoFar < 0) {
            *refused = QStringLiteral("查询的括号不成对！");
            return {};
        }
        if (!isName(k) || !is(k + 1, "("))
            continue;
        const QString &name = t.at(k).name;
        const QString schema = is(k - 1, ".") && isName(k - 2) ? t.at(k - 2).name : QString();
        const bool keyword = t.at(k).kind == GuardToken::Word && schema.isEmpty() && !is(k - 1, ".");
        if (forbiddenInGuardedRead(name) || (schema == QLatin1String("pg_catalog") && boundedOnServer(name)) || (keyword && name == QLatin1String("normalize"))
            || (keyword && name == QLatin1String("operator"))) {
            *refused = name == QLatin1String("operator") ? QStringLiteral("查询不能使用OPERATOR(...)写法！")
                                                         // the schema named only where its spelling is what is refused
                                                         : QStringLiteral("查询不能调用函数%1！").arg(schema.isEmpty() || forbiddenInGuardedRead(name) ? name : schema + QLatin1Char('.') + name);
            return {};
        }
        // What writes its arguments out as texts: each goes through shown first, as a cast does
        // (a text type's name called is a cast; after AS or :: it is the type of one).
        static const QSet<QString> writesOut = {QStringLiteral("concat"),         QStringLiteral("concat_ws"), QStringLiteral("quote_literal"),
                                                QStringLiteral("quote_nullable"), QStringLiteral("array_to_string"), QStringLiteral("text"),
                                                QStringLiteral("varchar"),        QStringLiteral("bpchar"),    QStringLiteral("name")};
        const qsizetype named = schema.isEmpty() ? k : k - 2;
        if (writesOut.contains(name) && (schema.isEmpty() || schema == QLatin1String("pg_catalog")) && !is(named - 1, "as") && !is(named - 1, ":")) {
            const qsizetype close = closing(k + 1);
            if (close < t.size()) {
                QList<qsizetype> ends;   // of each argument
                for (const qsizetype j : topLevel(k + 1))
                    if (is(j, ","))
                        ends << j;
                ends << close;
                qsizetype from = k + 2;
                for (const qsizetype j : std::as_const(ends)) {
                    if (j > from && !ownText(from, j - 1) && !(t.at(from).kind == GuardToken::Word && t.at(from).name == QLatin1String("variadic")))
                        show(from, j - 1);
                    from = j + 1;
                }
            }
        }
        // An aggregate's text, array or json grows row by row, each row looking for a cancel, up
        // to a gigabyte, and concat's (which takes any arguments, so has no bounded version) as
        // long as all its arguments: what they built is held to the cap before any step goes
        // through it, an aggregate's FILTER and OVER clauses with it.
        static const QSet<QString> builtWhole = {QStringLiteral("string_agg"),
                                                 QStringLiteral("array_agg"),
                                                 QStringLiteral("json_agg"),
                                                 QStringLiteral("jsonb_agg"),
                                                 QStringLiteral("json_agg_strict"),
                                                 QStringLiteral("jsonb_agg_strict"),
                                                 QStringLiteral("json_object_agg"),
                                                 QStringLiteral("jsonb_object_agg"),
                                                 QStringLiteral("json_object_agg_strict"),
                                                 QStringLiteral("jsonb_object_agg_strict"),
                                                 QStringLiteral("json_object_agg_unique"),
                                                 QStringLiteral("jsonb_object_agg_unique"),
                                                 QStringLiteral("json_object_agg_unique_strict"),
                                                 QStringLiteral("jsonb_object_agg_unique_strict"),
                                                 QStringLiteral("concat"),
                                                 QStringLiteral("concat_ws"),
                                                 // what writes a value out as json or a quoted text, or builds one
                                                 // from others, a few times its inputs' size
                                                 QStringLiteral("to_json"),
                                                 QStringLiteral("to_jsonb"),
                                                 QStringLiteral("row_to_json"),
                                                 QStringLiteral("array_to_json"),
                                                 QStringLiteral("json_build_array"),
                                                 QStringLiteral("json_build_object"),
                                                 QStringLiteral("jsonb_build_array"),
                                                 QStringLiteral("jsonb_build_object"),
                                                 QStringLiteral("json_object"),
                                                 QStringLiteral("jsonb_object"),
                                                 QStringLiteral("jsonb_set"),
                                                 QStringLiteral("jsonb_set_lax"),
                                                 QStringLiteral("jsonb_insert"),
                                                 QStringLiteral("jsonb_pretty"),
                                                 QStringLiteral("jsonb_path_query_array"),
                                                 QStringLiteral("quote_literal"),
                                                 QStringLiteral("quote_nullable"),
                                                 QStringLiteral("quote_ident"),
                                                 QStringLiteral("overlay"),
                                                 QStringLiteral("array_replace"),
                                                 QStringLiteral("convert"),
                                                 QStringLiteral("convert_from"),
                                                 QStringLiteral("convert_to"),
                                                 QStringLiteral("to_tsvector"),
                                                 QStringLiteral("array_to_tsvector"),
                                                 QStringLiteral("ts_headline")};
        if (builtWhole.contains(name) && (schema.isEmpty() || schema == QLatin1String("pg_catalog"))) {
            qsizetype end = closing(k + 1);
            if (end < t.size() && is(end + 1, "filter") && is(end + 2, "("))
                end = closing(end + 2);
            if (end < t.size() && is(end + 1, "over"))
                end = is(end + 2, "(") ? closing(end + 2) : end + 2;
            if (end < t.size()) {
                wrap(t.at(schema.isEmpty() ? k : k - 2).start, t.at(end).end, QStringLiteral("tavro_guard.sized("), QStringLiteral(")"));
            }
            continue;
        }
        if (!keyword || (name != QLatin1String("trim") && name != QLatin1String("position")))
            continue;
        const qsizetype close = closing(k + 1);
        const QList<qsizetype> top = topLevel(k + 1);
        const auto topWord = [&](const char *w) {
            for (qsizetype j : top)
                if (t.at(j).kind == GuardToken::Word && t.at(j).name == QLatin1String(w))
                    return j;
            return qsizetype(-1);
        };
        if (name == QLatin1String("position")) {
            const qsizetype in = topWord("in");
            if (in < 0 || close >= t.size())
                continue;
            // Both parts stay where they are, so that whatever they hold is read and rewritten too.
            edits.append({t.at(k).start, t.at(k + 1).end, QStringLiteral("(SELECT \"position\"(tavro_b, tavro_a) FROM (SELECT (")});
            edits.append({t.at(in).start, t.at(in).end, QStringLiteral(") AS tavro_a, (")});
            edits.append({t.at(close).start, t.at(close).end, QStringLiteral(") AS tavro_b) tavro_p)")});
            continue;
        }
        const qsizetype from = topWord("from");
        const bool side = !top.isEmpty() && (is(top.first(), "both") || is(top.first(), "leading") || is(top.first(), "trailing"));
        bool comma = false;
        for (qsizetype j : top)
            comma = comma || is(j, ",");
        if (from < 0 && !side) {
            edits.append({t.at(k).start, t.at(k).end, QStringLiteral("btrim")});
        } else if (comma || (from >= 0 && top.indexOf(from) > (side ? 1 : 0))) {
            // characters to trim, in a syntax the server calls its own trims with
            *refused = QStringLiteral("查询不能用TRIM(... FROM ...)去除指定的字符，请改用btrim、ltrim或rtrim！");
            return {};
        }
    }
    // applied from the end, so that each one's place still holds
    // at one place, what is inserted goes before what is replaced there
    // and spans wrapped at one place nest: a span that closes first opens last, one that opened
    // last closes first, spans alike close in the opposite order to the one they opened in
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

    qint64 of(Connection &conn, const QString &sql, const QList<GuardToken> &t)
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
        for (int round = 0; round < 4; ++round) {
            const QStringList wanted = closure(named);
            if (round > 0 && wanted == asked)
                break;
            asked = wanted;
            const qint64 now = m_clock.elapsed();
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
                QString &v = versions[rows.value(r, 0).toString()];
                v += rows.value(r, 1).toString() + QLatin1Char(' ');
            }
            bool changed = false;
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
    QStringList namesIn(const QString &sql, const QList<GuardToken> &t) const
    {
        QStringList out;
        const auto isName = [&](qsizetype k) { return k >= 0 && k < t.size() && (t.at(k).kind == GuardToken::Word || t.at(k).kind == GuardToken::Quoted); };
        const auto isChar = [&](qsizetype k, char c) { return k >= 0 && k < t.size() && t.at(k).kind == GuardToken::Other && t.at(k).name == QLatin1Char(c); };
        for (qsizetype k = 0; k < t.size(); ++k) {
            if (!isName(k) || isChar(k + 1, '.'))
                continue;
            if (isChar(k - 1, '.') && !(isName(k - 2) && (t.at(k - 2).name == m_schema || t.at(k - 2).name == QLatin1String("public"))))
                continue;
            const GuardToken &g = t.at(k);
            // a quoted name keeps its case; U&"..." names are taken as the guard reads them
            QString name = g.name;
            if (g.kind == GuardToken::Quoted && sql.at(g.start) == QLatin1Char('"'))
                name = sql.mid(g.start + 1, g.end - g.start - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            out.append((isChar(k + 1, '(') ? QStringLiteral("f") : QStringLiteral("v")) + name);
        }
        return out;
    }

    // The names these name, and those the objects of them known name, in turn.
    QStringList closure(const QStringList &keys) const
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
        for (qsizetype i = 0; i < queue.size(); ++i)
            for (const QString &key : {QStringLiteral("v") + queue.at(i), QStringLiteral("f") + queue.at(i)})
                for (const Body &b : m_objects.value(key).bodies)
                    for (const QString &named : b.names)
                        add(named);
        QStringList out(seen.begin(), seen.end());
        out.sort();
        return out;
    }

    // The definitions of the views and functions of these names, as they are now; under a
    // savepoint, so that a caller's transaction outlives a view dropped meanwhile.
    void read(Connection &conn, const QStringList &names)
    {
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

    // An object's steps with those of what it names, each time (nothing for a name met again on
    // the way, which only a recursive function has).
    qint64 totalOf(const QString &key, QHash<QString, qint64> &memo, QSet<QString> &open) const
    {
        const auto found = m_objects.constFind(key);
        if (found == m_objects.constEnd() || open.contains(key))
            return 0;
        if (const auto known = memo.constFind(key); known != memo.constEnd())
            return *known;
        open.insert(key);
        qint64 most = 0;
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

    // How long a name found to be no view or function is taken as such, and how many such names
    // are kept before all are asked for again.
    static constexpr qint64 kNoObjectTrustedMs = 1000;
    static constexpr qsizetype kMostNamesKept = 20000;

    QString m_schema;                  // the set the objects are of
    QHash<QString, Object> m_objects;  // by kind and name
    QHash<QString, qint64> m_checked;  // each name asked for, when (m_clock)
    QElapsedTimer m_clock;
};

} // namespace

namespace {

// Functions the portable dialect relies on, created once per server database under a lock.
// Bump the version when the list changes.
const int kFunctionsVersion = 8;
const char *const kFunctionsSql = R"SQL(
CREATE SCHEMA IF NOT EXISTS msdb;
CREATE OR REPLACE FUNCTION public.getdate() RETURNS timestamp LANGUAGE sql VOLATILE AS $$ SELECT date_trunc('second', clock_timestamp())::timestamp $$;
CREATE OR REPLACE FUNCTION public.daydiff(a timestamp, b timestamp) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT (b::date - a::date) $$;
CREATE OR REPLACE FUNCTION public.isnumeric(v text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN v ~ '^\s*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?\s*$' THEN 1 ELSE 0 END $$;
CREATE OR REPLACE FUNCTION public.isnumeric(v double precision) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN v IS NULL THEN 0 ELSE 1 END $$;
CREATE OR REPLACE FUNCTION public.round(v double precision, n integer) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$ SELECT round(v::numeric, n)::double precision $$;
DO $$ BEGIN
  -- Pinyin order for Chinese texts: ICU's Chinese collation; a server built without ICU falls
  -- back to the system's zh_CN locale, else to plain order, so the SQL runs everywhere.
  IF NOT EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'pinyin' AND collnamespace = 'public'::regnamespace) THEN
    BEGIN
      CREATE COLLATION public.pinyin (provider = icu, locale = 'zh-u-co-pinyin');
    EXCEPTION WHEN OTHERS THEN
      BEGIN
        CREATE COLLATION public.pinyin (provider = libc, locale = 'zh_CN.utf8');
      EXCEPTION WHEN OTHERS THEN
        CREATE COLLATION public.pinyin FROM "C";
      END;
    END;
  END IF;
END $$;
-- Guarded reads: bounded versions of the server's functions whose work grows with the product of
-- two inputs' sizes in a loop that never looks for a cancel (a set of characters, a text searched
-- for, two arrays), first in the reader's search path. A call over the bound is refused; every
-- call first looks for a cancel (repeat does), so calls one after another in a row stop too.
CREATE SCHEMA IF NOT EXISTS tavro_guard;
-- The database's own schema, holding only wrappers of the server's functions (which every login
-- may call): every set's reader must find it, and the login that sets up a reader may not own it.
GRANT USAGE ON SCHEMA tavro_guard TO PUBLIC;
CREATE OR REPLACE FUNCTION tavro_guard.over_limit(fn text, cost bigint) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '54000', MESSAGE = '查询中的' || fn || '要处理的数据过多，已停止！';
END $$;
CREATE OR REPLACE FUNCTION tavro_guard.checked(v anyelement, cost bigint, fn text) RETURNS anyelement LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN pg_catalog.repeat('', 1 + (cost IS NULL)::int) = '' AND COALESCE(cost, 0) <= 20000000 THEN v
   WHEN tavro_guard.over_limit(fn, cost) IS NULL THEN NULL END $$;
-- A text a guarded read builds, refused past the read's cap on a value's characters (set for each
-- read, at most %2): a value of hundreds of megabytes makes every step over it (upper, a
-- comparison, a cast) one the server does not stop for a cancel. The value is named once, so that
-- the call is inlined whatever it holds: the server's own length check (an implicit cast to
-- varchar) refuses it ("value too long", 22001, which the program words). Each call looks for a
-- cancel first: repeat does, once per call.
CREATE OR REPLACE FUNCTION tavro_guard.sized(v text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT pg_catalog."varchar"(CAST(v AS pg_catalog."varchar"),
     pg_catalog.repeat(COALESCE(NULLIF(pg_catalog.current_setting('tavro.value_limit', true), ''), '%2'), 1)::integer + 4, false)::text $$;
-- Bytes aggregated (string_agg of bytea, which a guarded read's text hands to sized whatever it
-- aggregates): refused past the same cap, as a text is.
CREATE OR REPLACE FUNCTION tavro_guard.too_long() RETURNS bytea LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '22001', MESSAGE = 'value too long';
END $$;
CREATE OR REPLACE FUNCTION tavro_guard.sized(v bytea) RETURNS bytea LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN v IS NULL OR pg_catalog.octet_length(v)
     <= pg_catalog.repeat(COALESCE(NULLIF(pg_catalog.current_setting('tavro.value_limit', true), ''), '%2'), 1)::integer THEN v
   ELSE tavro_guard.too_long() END $$;
-- Arrays, json and jsonb (aggregated, or joined before they are built, from their inputs'
-- sizes): refused past the same cap, in bytes as held, each call looking for a cancel first.
CREATE OR REPLACE FUNCTION tavro_guard.fits(v anyelement, bytes bigint) RETURNS anyelement LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN COALESCE(bytes, 0) <= pg_catalog.repeat(COALESCE(NULLIF(pg_catalog.current_setting('tavro.value_limit', true), ''), '%2'), 1)::integer THEN v
   WHEN tavro_guard.too_long() IS NULL THEN NULL END $$;
-- A value's size as every step over it sees it: a stored value compressed counts as what it holds,
-- not as the fraction of it on disk (an array made of it holds it uncompressed).
DO $$ BEGIN
  IF to_regprocedure('pg_catalog.pg_column_compression("any")') IS NOT NULL THEN
    CREATE OR REPLACE FUNCTION tavro_guard.held(v anyelement) RETURNS bigint LANGUAGE sql STABLE PARALLEL SAFE AS
    $f$ SELECT CASE WHEN pg_catalog.pg_column_compression(v) IS NULL THEN pg_catalog.pg_column_size(v)::bigint
       ELSE pg_catalog.pg_column_size(ARRAY[v])::bigint END $f$;
  ELSE
    CREATE OR REPLACE FUNCTION tavro_guard.held(v anyelement) RETURNS bigint LANGUAGE sql STABLE PARALLEL SAFE AS
    $f$ SELECT pg_catalog.pg_column_size(ARRAY[v])::bigint $f$;
  END IF;
END $$;
CREATE OR REPLACE FUNCTION tavro_guard.sized(v anyelement) RETURNS anyelement LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.fits(v, tavro_guard.held(v)) $$;
-- A value about to be written out as a text (a cast, a join with a text, concat), refused before
-- its text is made when that text could pass the cap: an array's NULLs take a bit each and are
-- written as five characters, a number of four bytes as up to eleven, an element's quotes are
-- escaped; a record's quotes are doubled at each record around it, as deep as the read's text
-- nests them (depth, from the text). A text is its own text.
CREATE OR REPLACE FUNCTION tavro_guard.shown(v text, depth integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION tavro_guard.shown(v anynonarray, depth integer) RETURNS anynonarray LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.fits(v, tavro_guard.held(v)
     * CASE WHEN pg_catalog.pg_typeof(v) = 'record'::regtype THEN 1::bigint << LEAST(GREATEST(depth, 2), 24) ELSE 4 END) $$;
CREATE OR REPLACE FUNCTION tavro_guard.shown(v anyarray, depth integer) RETURNS anyarray LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.fits(v, (2 * tavro_guard.held(v) + 12 * pg_catalog.cardinality(v))
     * CASE WHEN pg_catalog.pg_typeof(v) = 'record[]'::regtype THEN 1::bigint << LEAST(GREATEST(depth, 2), 24) ELSE 1 END) $$;
-- What builds a text longer than its inputs: joined, repeated, replaced.
CREATE OR REPLACE FUNCTION tavro_guard.textcat(a text, b text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.textcat(a, b)) $$;
CREATE OR REPLACE FUNCTION tavro_guard.textanycat(a text, b anynonarray) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.textanycat(a, tavro_guard.shown(b, 24))) $$;
CREATE OR REPLACE FUNCTION tavro_guard.anytextcat(a anynonarray, b text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.anytextcat(tavro_guard.shown(a, 24), b)) $$;
-- Repeated in each row, never worked out while the text is planned: a planned value is copied
-- whole at each step of planning, none of which looks for a cancel.
CREATE OR REPLACE FUNCTION tavro_guard.repeat(s text, n integer) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.repeat(s, CASE WHEN pg_catalog.pg_backend_pid() IS NULL THEN NULL ELSE n END)) $$;
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '||' AND oprnamespace = 'tavro_guard'::regnamespace) THEN
    CREATE OPERATOR tavro_guard.|| (LEFTARG = text, RIGHTARG = text, FUNCTION = tavro_guard.textcat);
    CREATE OPERATOR tavro_guard.|| (LEFTARG = text, RIGHTARG = anynonarray, FUNCTION = tavro_guard.textanycat);
    CREATE OPERATOR tavro_guard.|| (LEFTARG = anynonarray, RIGHTARG = text, FUNCTION = tavro_guard.anytextcat);
  END IF;
END $$;
CREATE OR REPLACE FUNCTION tavro_guard.btrim(s text, x text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.btrim(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'btrim'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard.ltrim(s text, x text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.ltrim(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'ltrim'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard.rtrim(s text, x text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.rtrim(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'rtrim'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard.btrim(s bytea, x bytea) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.btrim(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'btrim'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard.translate(s text, f text, t text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.translate(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * (pg_catalog.octet_length(f) + pg_catalog.octet_length(t)), 'translate'), f, t)) $$;
CREATE OR REPLACE FUNCTION tavro_guard.strpos(s text, x text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.strpos(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'strpos'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard."position"(s text, x text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog."position"(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'position'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard.replace(s text, f text, t text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.replace(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(f), 'replace'), f, t)) $$;
CREATE OR REPLACE FUNCTION tavro_guard.split_part(s text, x text, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.split_part(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'split_part'), x, n) $$;
CREATE OR REPLACE FUNCTION tavro_guard.string_to_array(s text, x text) RETURNS text[] LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.string_to_array(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'string_to_array'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard.string_to_array(s text, x text, n text) RETURNS text[] LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.string_to_array(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * (pg_catalog.octet_length(x) + pg_catalog.octet_length(n)), 'string_to_array'), x, n) $$;
-- Padding to a length builds the whole text in one loop.
CREATE OR REPLACE FUNCTION tavro_guard.lpad(s text, n integer, x text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.lpad(tavro_guard.checked(s, n::bigint * 4, 'lpad'), n, x)) $$;
CREATE OR REPLACE FUNCTION tavro_guard.rpad(s text, n integer, x text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.rpad(tavro_guard.checked(s, n::bigint * 4, 'rpad'), n, x)) $$;
CREATE OR REPLACE FUNCTION tavro_guard.lpad(s text, n integer) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.lpad(tavro_guard.checked(s, n::bigint * 4, 'lpad'), n)) $$;
CREATE OR REPLACE FUNCTION tavro_guard.rpad(s text, n integer) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.rpad(tavro_guard.checked(s, n::bigint * 4, 'rpad'), n)) $$;
-- Arrays overlapping or containing one another: every element against every other.
CREATE OR REPLACE FUNCTION tavro_guard.arrayoverlap(a anyarray, b anyarray) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.arrayoverlap(tavro_guard.checked(a, pg_catalog.cardinality(a)::bigint * pg_catalog.cardinality(b), '&&'), b) $$;
CREATE OR REPLACE FUNCTION tavro_guard.arraycontains(a anyarray, b anyarray) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.arraycontains(tavro_guard.checked(a, pg_catalog.cardinality(a)::bigint * pg_catalog.cardinality(b), '@>'), b) $$;
CREATE OR REPLACE FUNCTION tavro_guard.arraycontained(a anyarray, b anyarray) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.arraycontained(tavro_guard.checked(a, pg_catalog.cardinality(a)::bigint * pg_catalog.cardinality(b), '<@'), b) $$;
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '&&' AND oprnamespace = 'tavro_guard'::regnamespace) THEN
    CREATE OPERATOR tavro_guard.&& (LEFTARG = anyarray, RIGHTARG = anyarray, FUNCTION = tavro_guard.arrayoverlap);
    CREATE OPERATOR tavro_guard.@> (LEFTARG = anyarray, RIGHTARG = anyarray, FUNCTION = tavro_guard.arraycontains);
    CREATE OPERATOR tavro_guard.<@ (LEFTARG = anyarray, RIGHTARG = anyarray, FUNCTION = tavro_guard.arraycontained);
  END IF;
  -- From version 14 on: trims of bytes at one end, and texts split into rows.
  IF to_regprocedure('pg_catalog.ltrim(bytea, bytea)') IS NOT NULL THEN
    EXECUTE 'CREATE OR REPLACE FUNCTION tavro_guard.ltrim(s bytea, x bytea) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE AS '
      || quote_literal('SELECT pg_catalog.ltrim(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), ''ltrim''), x)');
    EXECUTE 'CREATE OR REPLACE FUNCTION tavro_guard.rtrim(s bytea, x bytea) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE AS '
      || quote_literal('SELECT pg_catalog.rtrim(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), ''rtrim''), x)');
  END IF;
  IF to_regprocedure('pg_catalog.string_to_table(text, text)') IS NOT NULL THEN
    EXECUTE 'CREATE OR REPLACE FUNCTION tavro_guard.string_to_table(s text, x text) RETURNS SETOF text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS '
      || quote_literal('SELECT pg_catalog.string_to_table(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), ''string_to_table''), x)');
    EXECUTE 'CREATE OR REPLACE FUNCTION tavro_guard.string_to_table(s text, x text, n text) RETURNS SETOF text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS '
      || quote_literal('SELECT pg_catalog.string_to_table(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * (pg_catalog.octet_length(x) + pg_catalog.octet_length(n)), ''string_to_table''), x, n)');
  END IF;
END $$;
-- Functions that go through a large input, or through every pair of two inputs' parts, in one
-- loop that looks for no cancel: refused over the same bound, each looking for a cancel first.
-- Made after the server's own, argument for argument, so that every form a version has is bounded.
DO $$
DECLARE
  f record;
  args text;
  pass text;
BEGIN
  FOR f IN
    SELECT p.oid, p.proname, p.provolatile, c.cost, pg_get_function_result(p.oid) AS result
    FROM pg_proc p JOIN (VALUES
      ('encode', 'pg_catalog.octet_length(a1)::bigint'), ('decode', 'pg_catalog.octet_length(a1)::bigint'),
      ('regexp_replace', 'pg_catalog.octet_length(a1)::bigint'), ('regexp_matches', 'pg_catalog.octet_length(a1)::bigint'),
      ('regexp_split_to_table', 'pg_catalog.octet_length(a1)::bigint'), ('regexp_split_to_array', 'pg_catalog.octet_length(a1)::bigint'),
      ('array_to_string', 'pg_catalog.cardinality(a1)::bigint * (1 + COALESCE(pg_catalog.octet_length(a2), 0))'),
      -- elements made, each as large as the one given (in eighths of bytes)
      ('array_fill', '(SELECT COALESCE(pg_catalog.round(pg_catalog.exp(pg_catalog.sum(pg_catalog.ln(GREATEST(d, 1))))), 1)::bigint FROM pg_catalog.unnest(a2) d) * (1 + tavro_guard.held(a1) / 8)'),
      ('array_replace', 'pg_catalog.cardinality(a1)::bigint * (1 + tavro_guard.held(a3) / 8)'),
      -- elements against elements, about one in 16 bytes of each
      ('jsonb_contains', '(tavro_guard.held(a1) / 16 + 1) * (tavro_guard.held(a2) / 16 + 1)'),
      ('jsonb_contained', '(tavro_guard.held(a1) / 16 + 1) * (tavro_guard.held(a2) / 16 + 1)'),
      -- points against points, about ten simple steps a pair
      ('poly_contain', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10'),
      ('poly_contained', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10'),
      ('poly_overlap', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10'),
      ('poly_same', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10'),
      ('poly_distance', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10'),
      ('path_inter', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10'),
      ('path_distance', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10')
    ) AS c(name, cost) ON p.proname = c.name
    WHERE p.pronamespace = 'pg_catalog'::regnamespace AND p.prokind = 'f'
      AND (p.proname NOT IN ('encode', 'decode') OR p.proargtypes[0] IN ('bytea'::regtype, 'text'::regtype))
      AND (p.proname NOT LIKE 'poly%' OR p.proargtypes[1] = 'polygon'::regtype)
      AND (p.proname NOT LIKE 'path%' OR p.proargtypes[1] = 'path'::regtype)
  LOOP
    SELECT string_agg('a' || a.i || ' ' || format_type(a.t, NULL), ', ' ORDER BY a.i),
           string_agg(CASE WHEN a.i = 1 THEN 'tavro_guard.checked(a1, ' || f.cost || ', ' || quote_literal(f.proname) || ')' ELSE 'a' || a.i END, ', ' ORDER BY a.i)
      INTO args, pass
      FROM unnest((SELECT proargtypes::oid[] FROM pg_proc WHERE oid = f.oid)) WITH ORDINALITY AS a(t, i);
    -- a text they build is held to the cap on a value's size too
    EXECUTE 'CREATE OR REPLACE FUNCTION tavro_guard.' || quote_ident(f.proname) || '(' || args || ') RETURNS ' || f.result
      || ' LANGUAGE sql ' || CASE WHEN f.provolatile = 'i' AND f.result <> 'text' AND f.cost NOT LIKE '%held%' THEN 'IMMUTABLE' ELSE 'STABLE' END || ' PARALLEL SAFE AS '
      || quote_literal(CASE WHEN f.result = 'text' THEN 'SELECT tavro_guard.sized(pg_catalog.' || quote_ident(f.proname) || '(' || pass || '))'
                       ELSE 'SELECT pg_catalog.' || quote_ident(f.proname) || '(' || pass || ')' END);
  END LOOP;
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '@>' AND oprnamespace = 'tavro_guard'::regnamespace AND oprleft = 'jsonb'::regtype) THEN
    CREATE OPERATOR tavro_guard.@> (LEFTARG = jsonb, RIGHTARG = jsonb, FUNCTION = tavro_guard.jsonb_contains);
    CREATE OPERATOR tavro_guard.<@ (LEFTARG = jsonb, RIGHTARG = jsonb, FUNCTION = tavro_guard.jsonb_contained);
    CREATE OPERATOR tavro_guard.@> (LEFTARG = polygon, RIGHTARG = polygon, FUNCTION = tavro_guard.poly_contain);
    CREATE OPERATOR tavro_guard.<@ (LEFTARG = polygon, RIGHTARG = polygon, FUNCTION = tavro_guard.poly_contained);
    CREATE OPERATOR tavro_guard.&& (LEFTARG = polygon, RIGHTARG = polygon, FUNCTION = tavro_guard.poly_overlap);
    CREATE OPERATOR tavro_guard.~= (LEFTARG = polygon, RIGHTARG = polygon, FUNCTION = tavro_guard.poly_same);
    CREATE OPERATOR tavro_guard.<-> (LEFTARG = path, RIGHTARG = path, FUNCTION = tavro_guard.path_distance);
  END IF;
  IF to_regprocedure('tavro_guard.poly_distance(polygon, polygon)') IS NOT NULL
     AND NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '<->' AND oprnamespace = 'tavro_guard'::regnamespace AND oprleft = 'polygon'::regtype) THEN
    CREATE OPERATOR tavro_guard.<-> (LEFTARG = polygon, RIGHTARG = polygon, FUNCTION = tavro_guard.poly_distance);
  END IF;
END $$;
-- Bytes, arrays, jsonb, text search vectors and bit strings joined, after the server's own
-- operators, argument for argument.
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN
    SELECT o.oprleft::regtype AS l, o.oprright::regtype AS r, c.name, c.bytes, pg_get_function_result(o.oprcode) AS result
    FROM pg_operator o JOIN (VALUES
      ('byteacat', 'pg_catalog.octet_length(a)::bigint + pg_catalog.octet_length(b)'),
      ('array_cat', 'tavro_guard.held(a) + tavro_guard.held(b)'),
      ('array_append', 'tavro_guard.held(a) + tavro_guard.held(b)'),
      ('array_prepend', 'tavro_guard.held(a) + tavro_guard.held(b)'),
      ('jsonb_concat', 'tavro_guard.held(a) + tavro_guard.held(b)'),
      ('tsvector_concat', 'tavro_guard.held(a) + tavro_guard.held(b)'),
      ('bitcat', 'tavro_guard.held(a) + tavro_guard.held(b)')
    ) AS c(name, bytes) ON o.oprcode::text = c.name
    WHERE o.oprname = '||' AND o.oprnamespace = 'pg_catalog'::regnamespace
  LOOP
    EXECUTE 'CREATE OR REPLACE FUNCTION tavro_guard.' || f.name || '(a ' || f.l || ', b ' || f.r || ') RETURNS ' || f.result
      || ' LANGUAGE sql STABLE PARALLEL SAFE AS '
      || quote_literal('SELECT pg_catalog.' || f.name || '(tavro_guard.fits(a, ' || f.bytes || '), b)');
    IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '||' AND oprnamespace = 'tavro_guard'::regnamespace AND oprleft = f.l AND oprright = f.r) THEN
      EXECUTE 'CREATE OPERATOR tavro_guard.|| (LEFTARG = ' || f.l || ', RIGHTARG = ' || f.r || ', FUNCTION = tavro_guard.' || f.name || ')';
    END IF;
  END LOOP;
END $$;
-- A guarded read's size limit, named in every read: a read never runs while this schema is missing.
CREATE OR REPLACE FUNCTION tavro_guard.row_limit(bytes bigint) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT bytes $$;
CREATE OR REPLACE FUNCTION public.tavro_functions_version() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT %1 $$;
)SQL";

bool boundedOnServer(const QString &name)
{
    static const QSet<QString> names = [] {
        QSet<QString> out;
        const QString sql = QString::fromUtf8(kFunctionsSql);
        // written out (some in an EXECUTE's text) ...
        static const QRegularExpression made(QStringLiteral("FUNCTION tavro_guard\\.(\"?)(\\w+)\\1\\("));
        for (auto it = made.globalMatch(sql); it.hasNext();)
            out.insert(it.next().captured(2));
        // ... or made for every argument list of the server's own, from the rows naming them
        static const QRegularExpression generated(QStringLiteral("^\\s*\\('(\\w+)', '|\\), \\('(\\w+)', '"), QRegularExpression::MultilineOption);
        for (auto it = generated.globalMatch(sql); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out.insert(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
        }
        return out;
    }();
    return names.contains(name);
}

// The columns of one table (schema, name) as information_schema.columns lists them: relations
// and their columns this role may use, in column order. Queried from the catalog directly, since
// the view costs the server ten times as much per call.
const QString kColumnsOfTable = QStringLiteral(
    "pg_attribute a JOIN pg_class c ON c.oid=a.attrelid JOIN pg_namespace n ON n.oid=c.relnamespace JOIN pg_type t ON t.oid=a.atttypid");
const QString kColumnsOfTableWhere = QStringLiteral(
    "n.nspname=? AND c.relname=? AND c.relkind IN ('r', 'v', 'f', 'p') AND a.attnum>0 AND NOT a.attisdropped "
    "AND (pg_has_role(c.relowner, 'USAGE') OR has_column_privilege(c.oid, a.attnum, 'SELECT, INSERT, UPDATE, REFERENCES')) "
    "ORDER BY a.attnum");

class PostgresDriver final : public SqlDriver {
public:
    QString engineName() const override { return QStringLiteral("postgresql"); }
    QString qtDriverName() const override { return QStringLiteral("QPSQL"); }
    sql::Dialect dialect() const override { return sql::Dialect::PostgreSQL; }

    // The Qt driver numbers every "?" it finds outside what it takes for quotes ('...', "..." and
    // `...`, with neither escapes nor comments) as a parameter, though the placeholders are
    // numbered already: a "?" left in a comment, a $tag$ literal or after an E'...' literal's \'
    // would change the text. Those are written so that it reads them as the server does:
    // comments left out, a $tag$ literal as a plain one, \' in an E'...' literal as ''.
    QString preparedText(const QString &text) const override
    {
        const auto qtNumbersOne = [&] {
            QChar closing;
            for (const QChar c : text) {
                if (!closing.isNull()) {
                    if (c == closing)
                        closing = QChar();
                } else if (c == QLatin1Char('?')) {
                    return true;
                } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                    closing = c;
                }
            }
            return false;
        };
        if (!text.contains(QLatin1Char('?')) || !qtNumbersOne())
            return text;
        QString out;
        out.reserve(text.size() + 8);
        for (const sql::Token &t : sql::tokens(text, sql::Dialect::PostgreSQL)) {
            const QStringView token = QStringView(text).mid(t.start, t.end - t.start);
            if (t.kind == sql::Token::Comment) {
                out += QLatin1Char(' ');
            } else if (t.kind == sql::Token::Literal && token.startsWith(QLatin1Char('$'))) {
                const qsizetype tag = token.indexOf(QLatin1Char('$'), 1) + 1;
                const QStringView body = token.size() >= 2 * tag ? token.mid(tag, token.size() - 2 * tag) : token.mid(tag);
                out += QLatin1Char('\'');
                for (const QChar c : body)
                    out += c == QLatin1Char('\'') ? QStringLiteral("''") : QString(c);
                out += QLatin1Char('\'');
            } else if (t.kind == sql::Token::Literal && (token.startsWith(QLatin1Char('E')) || token.startsWith(QLatin1Char('e')))) {
                for (qsizetype i = 0; i < token.size(); ++i) {
                    if (token.at(i) == QLatin1Char('\\') && i + 1 < token.size()) {
                        out += token.at(i + 1) == QLatin1Char('\'') ? QStringLiteral("''") : token.mid(i, 2).toString();
                        ++i;
                    } else {
                        out += token.at(i);
                    }
                }
            } else {
                out += token;
            }
        }
        return out;
    }

    void open(Connection &conn, QSqlDatabase &db, const ConnectParams &params) override
    {
        sql::requireIdentifier(params.pgDatabase);
        // A session handed over by the connection's session source is open already.
        if (!db.isOpen()) {
            configure(db, params, params.pgDatabase);
            if (!db.open()) {
                const QString err = db.lastError().text();
                if (!err.contains(QLatin1String("does not exist")))
                    throw DbError(QStringLiteral("无法连接到服务器%1！").arg(params.server), DbError::Kind::Connection, err);
                createServerDatabase(params);
                if (!db.open())
                    throw DbError(QStringLiteral("无法连接到服务器%1！").arg(params.server), DbError::Kind::Connection, db.lastError().text());
            }
        }
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
        // sql::quote doubles quotes and leaves backslashes alone, which is only safe while the
        // server reads backslashes literally: pinned here, whatever the server's default.
        if (!q.exec(QStringLiteral("SET standard_conforming_strings TO on"))) {
            const QString err = q.lastError().text();
            db.close();
            throw DbError(QStringLiteral("无法设置服务器%1的连接参数！").arg(params.server), DbError::Kind::Connection, err);
        }
        // Report queries with correlated sums look expensive to the planner, which then spends
        // longer compiling them than running them; short queries gain nothing from compiling.
        q.exec(QStringLiteral("SET jit TO off"));
        const QString tz = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        if (!tz.isEmpty())
            q.exec(QStringLiteral("SET TimeZone TO ") + sql::quote(tz));
        Q_UNUSED(conn);
    }

    void registerFunctions(Connection &conn) override
    {
        QSqlQuery probe(conn.db());
        if (probe.exec(QStringLiteral("SELECT public.tavro_functions_version()")) && probe.next() && probe.value(0).toInt() >= kFunctionsVersion
            && schemaExists(conn, QStringLiteral("msdb")) && schemaExists(conn, QStringLiteral("tavro_guard")))
            return;
        // Several processes may start at once: serialise the creation.
        conn.run(QStringLiteral("SELECT pg_advisory_lock(74370001)"), Params{});
        try {
            conn.execBatch(QString::fromUtf8(kFunctionsSql).arg(kFunctionsVersion).arg(PgReader::kValueLimitChars));
        } catch (...) {
            conn.run(QStringLiteral("SELECT pg_advisory_unlock(74370001)"), Params{});
            throw;
        }
        conn.run(QStringLiteral("SELECT pg_advisory_unlock(74370001)"), Params{});
    }

    QString mapTypes(const QString &ddl) const override
    {
        QString s = ddl;
        s.replace(QLatin1String("{IDENTITY}"), QLatin1String("SERIAL PRIMARY KEY"));
        s.replace(QLatin1String("{DATETIME}"), QLatin1String("TIMESTAMP"));
        s.replace(QLatin1String("{BLOB}"), QLatin1String("BYTEA"));
        s.replace(QLatin1String("{DOUBLE}"), QLatin1String("DOUBLE PRECISION"));
        return s;
    }

    void closing() override { m_reader.close(); }

    void useDatabase(Connection &conn, const QString &name) override
    {
        m_reader.close();
        if (name.isEmpty()) {
            conn.run(QStringLiteral("SET search_path TO public"), Params{});
            conn.run(QStringLiteral("SET application_name TO 'tavro'"), Params{});
            return;
        }
        if (!schemaExists(conn, name.toLower()))
            throw DbError(QStringLiteral("帐套数据库“%1”不存在！").arg(name), DbError::Kind::Connection);
        // The application name tells other sessions which account set this one works in.
        conn.run(QStringLiteral("SET search_path TO %1, public").arg(sql::requireIdentifier(name.toLower())), Params{});
        conn.run(QStringLiteral("SET application_name TO ") + sql::quote(sessionTag(name)), Params{});
    }

    bool databaseExists(Connection &conn, const QString &name) override { return schemaExists(conn, name.toLower()); }

    void createDatabase(Connection &conn, const QString &name) override
    {
        if (schemaExists(conn, name.toLower()))
            throw DbError(QStringLiteral("数据库“%1”已经存在！").arg(name), DbError::Kind::DuplicateKey);
        conn.exec(QStringLiteral("CREATE SCHEMA ") + name.toLower());
    }

    void dropDatabase(Connection &conn, const QString &name) override
    {
        if (!schemaExists(conn, name.toLower()))
            throw DbError(QStringLiteral("数据库“%1”不存在！").arg(name));
        const QString reader = PgReader::roleOf(conn, name);
        conn.exec(QStringLiteral("DROP SCHEMA ") + name.toLower() + QStringLiteral(" CASCADE"));
        PgReader::dropRole(conn, reader);
    }

    // The program's own schemas (msdb, the bounded functions of tavro_guard) are no account sets.
    QStringList databaseNames(Connection &conn) override
    {
        QSqlQuery q = conn.run(QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname NOT LIKE 'pg!_%' ESCAPE '!' "
                                              "AND nspname NOT IN ('information_schema','public','msdb','tavro_guard') ORDER BY nspname"),
                               Params{});
        QStringList out;
        while (nextRow(q))
            out << q.value(0).toString();
        return out;
    }

    QStringList tableNames(Connection &conn) override
    {
        // The catalog read as information_schema.tables reads it ('BASE TABLE', the tables this
        // role may use), without the view's cost of a dozen joins per call.
        QSqlQuery q = conn.run(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace "
                                              "WHERE n.nspname=? AND c.relkind IN ('r', 'p') AND c.relname<>'tavro_reader_key' AND (pg_has_role(c.relowner, 'USAGE') "
                                              "OR has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') "
                                              "OR has_any_column_privilege(c.oid, 'SELECT, INSERT, UPDATE, REFERENCES')) ORDER BY c.relname"),
                               Params{currentSchema(conn)});
        QStringList out;
        while (nextRow(q))
            out << q.value(0).toString();
        return out;
    }

    QStringList columnNames(Connection &conn, const QString &table) override
    {
        QString schema = currentSchema(conn);
        QString name = table.toLower();
        if (name.contains(QLatin1Char('.'))) {
            schema = name.section(QLatin1Char('.'), 0, 0);
            name = name.section(QLatin1Char('.'), 1);
        }
        // Temporary tables of the session shadow the account tables, as they do in queries.
        QSqlQuery q = conn.run(QStringLiteral("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid=a.attrelid "
                                              "JOIN pg_namespace n ON n.oid=c.relnamespace "
                                              "WHERE c.relname=? AND (n.nspname=? OR n.oid=pg_my_temp_schema()) "
                                              "AND a.attnum>0 AND NOT a.attisdropped "
                                              "ORDER BY (n.oid=pg_my_temp_schema()) DESC, a.attnum"),
                               Params{name, schema});
        QStringList out;
        QSet<QString> seen;
        while (nextRow(q)) {
            const QString col = q.value(0).toString();
            if (!seen.contains(col)) {
                seen.insert(col);
                out << col;
            }
        }
        return out;
    }

    QStringList columnTypes(Connection &conn, const QString &table) override
    {
        // information_schema.columns' data_type, read from the catalog.
        QSqlQuery q = conn.run(QStringLiteral("SELECT CASE WHEN t.typtype='d' THEN CASE WHEN bt.typelem<>0 AND bt.typlen=-1 THEN 'ARRAY' "
                                              "WHEN nbt.nspname='pg_catalog' THEN format_type(t.typbasetype, NULL) ELSE 'USER-DEFINED' END "
                                              "ELSE CASE WHEN t.typelem<>0 AND t.typlen=-1 THEN 'ARRAY' "
                                              "WHEN nt.nspname='pg_catalog' THEN format_type(a.atttypid, NULL) ELSE 'USER-DEFINED' END END "
                                              "FROM ") + kColumnsOfTable
                                   + QStringLiteral(" JOIN pg_namespace nt ON nt.oid=t.typnamespace "
                                                    "LEFT JOIN (pg_type bt JOIN pg_namespace nbt ON nbt.oid=bt.typnamespace) ON t.typtype='d' AND bt.oid=t.typbasetype "
                                                    "WHERE ") + kColumnsOfTableWhere,
                               Params{currentSchema(conn), table.toLower()});
        QStringList out;
        while (nextRow(q))
            out << q.value(0).toString();
        return out;
    }

    QList<int> columnSizes(Connection &conn, const QString &table) override
    {
        // information_schema.columns' character_maximum_length, read from the catalog.
        QSqlQuery q = conn.run(QStringLiteral("SELECT COALESCE(information_schema._pg_char_max_length(information_schema._pg_truetypid(a.*, t.*), "
                                              "information_schema._pg_truetypmod(a.*, t.*)), 0) FROM ") + kColumnsOfTable
                                   + QStringLiteral(" WHERE ") + kColumnsOfTableWhere,
                               Params{currentSchema(conn), table.toLower()});
        QList<int> out;
        while (nextRow(q))
            out << q.value(0).toInt();
        return out;
    }

    // Schema renames are transactional: the swap commits whole or not at all.
    void replaceDatabase(Connection &conn, const QString &from, const QString &to) override
    {
        const QString source = from.toLower();
        const QString target = to.toLower();
        const QString old = (QStringLiteral("tavro_old_") + target).left(63);
        Transaction t(conn);
        const bool replacing = schemaExists(conn, target);
        if (replacing)
            conn.exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(target, old));
        conn.exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(source, target));
        const QString reader = replacing ? PgReader::roleOf(conn, old) : QString();
        if (replacing)
            conn.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(old));
        t.commit();
        PgReader::dropRole(conn, reader);
    }

    void syncIdentity(Connection &conn, const QString &table) override
    {
        const QString schema = sql::requireIdentifier(currentSchema(conn));
        const QString name = sql::requireIdentifier(table).toLower();
        QSqlQuery q = conn.run(QStringLiteral("SELECT a.attname, pg_get_serial_sequence(quote_ident(n.nspname) || '.' || quote_ident(c.relname), a.attname) "
                                              "FROM pg_attribute a JOIN pg_class c ON c.oid=a.attrelid JOIN pg_namespace n ON n.oid=c.relnamespace "
                                              "WHERE c.relname=? AND n.nspname=? AND a.attnum>0 AND NOT a.attisdropped"),
                               Params{name, schema});
        QList<QPair<QString, QString>> serials;
        while (nextRow(q)) {
            if (!q.value(1).isNull())
                serials.append({q.value(0).toString(), q.value(1).toString()});
        }
        for (const auto &[column, sequence] : serials) {
            conn.run(QStringLiteral("SELECT setval(?, COALESCE((SELECT MAX(%1) FROM %2.%3), 0) + 1, false)")
                         .arg(sql::requireIdentifier(column), schema, name),
                     Params{sequence});
        }
    }

    QVariantList otherSessions(Connection &conn, const QString &name) override
    {
        QSqlQuery q = conn.run(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname=current_database() AND application_name=? "
                                              "AND pid<>pg_backend_pid() ORDER BY pid"),
                               Params{sessionTag(name)});
        QVariantList out;
        while (nextRow(q))
            out << q.value(0);
        return out;
    }

    void endSession(Connection &conn, const QVariant &id) override
    {
        conn.run(QStringLiteral("SELECT pg_terminate_backend(?)"), Params{id.toInt()});
    }

    void lockKeyDraw(Connection &conn, const QString &table) override
    {
        QString name = table.toLower();
        if (!name.contains(QLatin1Char('.')))
            name = currentSchema(conn) + QLatin1Char('.') + name;
        // A lock that only the table's writers may take (a guarded read may not: it can only read
        // the table), that conflicts with itself and with no write or read of the rows.
        conn.run(QStringLiteral("LOCK TABLE %1 IN SHARE UPDATE EXCLUSIVE MODE").arg(sql::requireIdentifier(name.section(QLatin1Char('.'), 0, 0)) + QLatin1Char('.')
                                                                                    + sql::requireIdentifier(name.section(QLatin1Char('.'), 1))),
                 Params{});
    }

    QString lockRowsClause(const QString &of) const override
    {
        return of.isEmpty() ? QStringLiteral(" FOR UPDATE") : QStringLiteral(" FOR UPDATE OF ") + of;
    }
    QString materializedClause() const override { return QStringLiteral("MATERIALIZED "); }
    bool writesInWith() const override { return true; }
    void refreshStatistics(Connection &conn, const QStringList &tables) const override
    {
        for (const QString &t : tables)
            conn.exec(QStringLiteral("ANALYZE ") + sql::requireIdentifier(t));
    }

    TextRows textRows(const QList<QStringList> &columns) const override
    {
        TextRows rows;
        QStringList arrays, names;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            arrays << QStringLiteral("CAST(? AS TEXT[])");
            names << QStringLiteral("c%1").arg(c + 1);
            rows.params << arrayLiteral(columns.at(c));
        }
        rows.sql = QStringLiteral("unnest(%1) v (%2)").arg(arrays.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
        return rows;
    }
    QString snapshotStatement() const override { return QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"); }

    bool beginSnapshot(Connection &conn) override
    {
        QSqlQuery q(conn.db());
        if (!q.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")))
            conn.raise(q.lastError(), QStringLiteral("BEGIN"));
        return true;
    }

    // Reads each row in place from the result the Qt driver fetched for it, typed as that driver
    // types them: booleans, integers, floating and numeric values (as doubles, the queries'
    // precision), texts and dates directly; values of other kinds through the query itself.
    RowReader rowReader(QSqlQuery &query, int columns) const override
    {
        if (!query.isForwardOnly() || !query.isSelect() || !query.result() || query.at() != QSql::BeforeFirstRow)
            return {};
        if (query.numericalPrecisionPolicy() != QSql::LowPrecisionDouble)
            return {};
        std::vector<Kind> kinds;
        return [&query, columns, kinds](PackedRowWriter &w) mutable {
            if (!nextRow(query))
                return false;
            PGresult *res = currentResult(query);
            if (kinds.empty()) {
                kinds.assign(size_t(columns), Kind::Other);
                for (int i = 0; res && i < columns && i < PQnfields(res); ++i)
                    kinds[size_t(i)] = pgvalue::kindOf(PQftype(res, i));
            }
            // The row this result holds: the only one in a result per row, else the query's place.
            const int row = res && PQntuples(res) == 1 ? 0 : query.at();
            for (int i = 0; i < columns; ++i) {
                const Kind k = kinds[size_t(i)];
                if (k == Kind::Other || !res || row < 0 || row >= PQntuples(res)) {
                    w.variant(query.value(i));
                    continue;
                }
                if (PQgetisnull(res, row, i)) {
                    w.null(pgvalue::metaTypeOf(k));
                    continue;
                }
                pgvalue::write(w, k, PQgetvalue(res, row, i), PQgetlength(res, row, i));
            }
            return true;
        };
    }

    // Operator texts run on the set's reader's connection (PgReader): the connection's own
    // session is never in their reach.
    void beginGuardedRead(Connection &, const QString &, int) override {}
    void endGuardedRead(Connection &) override {}
    bool readGuarded(Connection &conn, const QString &sql, const QVariantList &params, int timeoutMs, Dataset *rows, QSqlError *error) override
    {
        // Numbered already (enginePlaceholders): a call rewritten may change the order of its arguments.
        QString refused;
        const QString &numbered = sql;
        const QList<GuardToken> tokens = guardTokens(numbered);
        int recordDepth = 1;
        const QString text = guardedServerText(numbered, tokens, &refused, &recordDepth);
        if (!refused.isEmpty())
            throw DbError(refused, DbError::Kind::Refused, sql);
        const qint64 steps = stepsOf(tokens) + m_named.of(conn, numbered, tokens);
        m_reader.read(conn, text, params, timeoutMs, PgReader::valueLimitFor(steps), recordDepth,
                      rows, error);
        return true;
    }

    // query_canceled: the statement time limit.
    bool guardTimedOut(const QSqlError &err) const override { return err.nativeErrorCode() == QLatin1String("57014"); }
    // insufficient_privilege (what the role may not) and read_only_sql_transaction.
    bool guardRefused(const QSqlError &err) const override
    {
        const QString code = err.nativeErrorCode();
        return code == QLatin1String("42501") || code == QLatin1String("25006") || code == QLatin1String("54000");
    }
    QString refusalText(const QSqlError &err) const override { return guardRefusalText(err.nativeErrorCode(), err.databaseText()); }

    QString prepareGuardedReads(Connection &conn) override { return m_reader.prepare(conn); }

    QString sharedRightsNotice(Connection &conn) override
    {
        if (conn.scalar(QStringLiteral("SELECT has_function_privilege('public', 'pg_catalog.set_config(text, text, boolean)', 'EXECUTE')")).toBool())
            return {};
        return QStringLiteral("服务器上的函数set_config已被本程序的早期版本从所有登录收回，当前登录无权交还，其他程序和其他登录的备份（pg_dump）会因此出错。"
                              "请管理员在服务器上执行：\nGRANT EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) TO PUBLIC;");
    }

    bool isDuplicateKey(const QSqlError &err) const override { return err.nativeErrorCode() == QLatin1String("23505"); }

    bool isStalePrepared(const QSqlError &err) const override
    {
        // 0A000 "cached plan must not change result type"; 26000 no such prepared statement.
        const QString code = err.nativeErrorCode();
        return (code == QLatin1String("0A000") && err.databaseText().contains(QLatin1String("cached plan"))) || code == QLatin1String("26000");
    }

    bool isConnectionLost(const QSqlError &err) const override
    {
        const QString code = err.nativeErrorCode();
        // 08: connection exceptions; 57P0x: the server ended the session (shut down, restarted,
        // or the session terminated by an administrator).
        // A statement's own fault carries its SQLSTATE: only the connection classes above are a loss.
        if (!code.isEmpty())
            return code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0"));
        return err.type() == QSqlError::ConnectionError || err.databaseText().contains(QLatin1String("server closed the connection"))
            || err.driverText().contains(QLatin1String("connection"), Qt::CaseInsensitive);
    }

    // 42: syntax error or access rule violation (unknown names, mismatched types).
    bool isSyntaxFault(const QSqlError &err) const override { return err.nativeErrorCode().startsWith(QLatin1String("42")); }

private:
    PgReader m_reader;
    NamedSteps m_named;

    using Kind = pgvalue::Kind;

    static PGresult *currentResult(QSqlQuery &query)
    {
        const QVariant h = query.result()->handle();
        if (!h.isValid() || (qstrcmp(h.typeName(), "PGresult*") != 0 && qstrcmp(h.typeName(), "pg_result*") != 0))
            return nullptr;
        PGresult *res = *static_cast<PGresult *const *>(h.constData());
        if (!res)
            return nullptr;
        const ExecStatusType status = PQresultStatus(res);
        return status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK ? res : nullptr;
    }

    static void configure(QSqlDatabase &db, const ConnectParams &params, const QString &database)
    {
        QString host = params.server.trimmed();
        int port = 5432;
        const int colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon > 0) {
            bool ok = false;
            const int p = host.mid(colon + 1).toInt(&ok);
            if (ok) {
                port = p;
                host = host.left(colon);
            }
        }
        db.setHostName(host);
        db.setPort(port);
        db.setUserName(params.user);
        db.setPassword(params.password);
        db.setDatabaseName(database);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qMax(1, params.connectTimeoutSec)));
    }

    static void createServerDatabase(const ConnectParams &params)
    {
        const QString name = QStringLiteral("tavro_admin_%1").arg(quintptr(&params));
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            configure(admin, params, QStringLiteral("postgres"));
            if (admin.open()) {
                QSqlQuery q(admin);
                // A concurrent creator may win; the reopen that follows tells.
                q.exec(QStringLiteral("CREATE DATABASE ") + params.pgDatabase + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
                admin.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    static QString sessionTag(const QString &name) { return QStringLiteral("tavro:") + name.toLower(); }

    static bool schemaExists(Connection &conn, const QString &schema)
    {
        QSqlQuery q = conn.run(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname=?"), Params{schema});
        return nextRow(q);
    }

    static QString currentSchema(Connection &conn)
    {
        const QString db = conn.currentDatabase();
        return db.isEmpty() ? QStringLiteral("public") : db.toLower();
    }
};

} // namespace

std::unique_ptr<SqlDriver> makePostgresDriver()
{
    return std::make_unique<PostgresDriver>();
}

} // namespace tavro
