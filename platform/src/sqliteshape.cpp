#include "sqliteshape.h"

#include "tavro/platform/sqltext.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavro::sqliteshape {

namespace {

enum class Kind { Word, Quoted, Open, Close, Comma, Dot, Other };

struct Token {
    Kind kind = Kind::Other;
    qsizetype begin = 0, end = 0;   // bytes, in the text
    char first = 0;                 // its first character, where it is ASCII
    std::string key;                // a word or quoted name, in lower case, without its quotes
};

// The engine's tokens (sql::tokens) as far as names and parentheses go: comments and blanks left
// out, a string one token, a number or a parameter one word.
std::vector<Token> tokens(QByteArrayView utf8)
{
    const QString text = QString::fromUtf8(utf8);
    // where each character begins in the text's bytes
    std::vector<qsizetype> bytes(size_t(text.size()) + 1, 0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        const qsizetype width = u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isHighSurrogate(u) ? 4 : QChar::isLowSurrogate(u) ? 0 : 3;
        bytes[size_t(i + 1)] = bytes[size_t(i)] + width;
    }
    std::vector<Token> out;
    for (const sql::Token &t : sql::tokens(text, sql::Dialect::SQLite)) {
        const QChar c = text.at(t.start);
        Token k{Kind::Other, bytes[size_t(t.start)], bytes[size_t(t.end)], c.unicode() < 0x80 ? char(c.unicode()) : char(0), {}};
        switch (t.kind) {
        case sql::Token::Blank:
        case sql::Token::Comment:
            continue;
        case sql::Token::Word:
        case sql::Token::Number:
        case sql::Token::Parameter:
            k.kind = Kind::Word;
            k.key = text.mid(t.start, t.end - t.start).toUtf8().toLower().toStdString();
            break;
        case sql::Token::QuotedName:
            k.kind = Kind::Quoted;
            k.key = text.mid(t.start + 1, std::max<qsizetype>(0, t.end - t.start - 2)).toUtf8().toLower().toStdString();
            break;
        case sql::Token::Other:
            k.kind = c == QLatin1Char('(') ? Kind::Open : c == QLatin1Char(')') ? Kind::Close : c == QLatin1Char(',') ? Kind::Comma
                : c == QLatin1Char('.')                                         ? Kind::Dot
                                                                                : Kind::Other;
            break;
        default:
            break;
        }
        out.push_back(std::move(k));
    }
    return out;
}

constexpr qint64 kHuge = qint64(1) << 50;

qint64 added(qint64 a, qint64 b)
{
    return std::min(kHuge, a + b);
}

} // namespace

Shape measure(QByteArrayView text, const QHash<QByteArray, qint64> &views)
{
    // Names are compared in lower case, as the engine compares them.
    const std::vector<Token> t = tokens(text);
    const size_t n = t.size();
    const auto is = [&](size_t i, Kind k) { return i < n && t[i].kind == k; };
    const auto isWord = [&](size_t i, std::string_view w) { return is(i, Kind::Word) && t[i].key == w; };

    // Each parenthesis's partner (n: none).
    std::vector<size_t> partner(n, n);
    std::vector<size_t> open;
    for (size_t i = 0; i < n; ++i) {
        if (t[i].kind == Kind::Open) {
            open.push_back(i);
        } else if (t[i].kind == Kind::Close && !open.empty()) {
            partner[open.back()] = i;
            partner[i] = open.back();
            open.pop_back();
        }
    }

    Shape shape;
    // What each FROM joins: the commas and JOINs at its own depth, up to what ends the clause.
    std::vector<int> depth(n, 0);
    for (size_t i = 1; i < n; ++i)
        depth[i] = depth[i - 1] + (t[i - 1].kind == Kind::Open ? 1 : 0) - (t[i - 1].kind == Kind::Close ? 1 : 0);
    static constexpr std::string_view kClauseEnds[] = {"where", "group", "having", "order", "limit", "window", "union", "except", "intersect"};
    for (size_t i = 0; i < n; ++i) {
        if (!isWord(i, "from"))
            continue;
        qint64 joined = 1;
        for (size_t j = i + 1; j < n && depth[j] >= depth[i]; ++j) {
            if (depth[j] > depth[i])
                continue;
            if (t[j].kind == Kind::Close || (t[j].kind == Kind::Other && t[j].first == ';') ||
                (t[j].kind == Kind::Word && std::find(std::begin(kClauseEnds), std::end(kClauseEnds), t[j].key) != std::end(kClauseEnds)))
                break;
            if (t[j].kind == Kind::Comma || isWord(j, "join"))
                ++joined;
        }
        shape.joinWeight = added(shape.joinWeight, joined * joined);
        if (joined < 2)
            continue;
        // The comparisons in its ON and WHERE, in parentheses too but not in a sub-query's.
        static constexpr std::string_view kSelectEnds[] = {"group", "order", "limit", "window", "union", "except", "intersect"};
        static constexpr std::string_view kComparing[] = {"in", "is", "like", "glob", "between", "match", "regexp"};
        qint64 terms = 0;
        for (size_t j = i + 1; j < n && depth[j] >= depth[i]; ++j) {
            if (depth[j] == depth[i] &&
                (t[j].kind == Kind::Close || (t[j].kind == Kind::Other && t[j].first == ';') ||
                 (t[j].kind == Kind::Word && std::find(std::begin(kSelectEnds), std::end(kSelectEnds), t[j].key) != std::end(kSelectEnds))))
                break;
            if (t[j].kind == Kind::Open && partner[j] < n && (isWord(j + 1, "select") || isWord(j + 1, "with") || isWord(j + 1, "values")))
                j = partner[j];
            else if (t[j].kind == Kind::Other && (t[j].first == '=' || t[j].first == '<' || t[j].first == '>'))
                ++terms;
            else if (t[j].kind == Kind::Word && std::find(std::begin(kComparing), std::end(kComparing), t[j].key) != std::end(kComparing))
                ++terms;
        }
        shape.termWeight = added(shape.termWeight, terms * terms);
    }
    // WITH sub-queries: a name after WITH, RECURSIVE or the comma that follows another's body,
    // its columns if any, AS, [NOT] MATERIALIZED, then its body in parentheses.
    struct Definition {
        size_t name = 0, open = 0, close = 0;
    };
    std::vector<Definition> definitions;
    std::vector<bool> definesName(n, false);
    for (size_t i = 0; i < n; ++i) {
        if (isWord(i, "over"))
            ++shape.windows;
        if (!is(i, Kind::Word) && !is(i, Kind::Quoted))
            continue;
        const bool listed = i > 0 && (isWord(i - 1, "with") || isWord(i - 1, "recursive") || (is(i - 1, Kind::Comma) && i > 1 && is(i - 2, Kind::Close)));
        if (!listed)
            continue;
        size_t j = i + 1;
        if (is(j, Kind::Open) && partner[j] < n)
            j = partner[j] + 1;
        if (!isWord(j, "as"))
            continue;
        ++j;
        if (isWord(j, "not"))
            ++j;
        if (isWord(j, "materialized"))
            ++j;
        if (!is(j, Kind::Open) || partner[j] >= n)
            continue;
        definitions.push_back({i, j, partner[j]});
        definesName[i] = true;
    }

    std::unordered_map<std::string_view, qint64> weight;
    for (auto it = views.constBegin(); it != views.constEnd(); ++it)
        weight[std::string_view(it.key().constData(), size_t(it.key().size()))] = it.value();
    // A name that reads a sub-query: not one being defined, qualified, qualifying or called.
    const auto reads = [&](size_t i) -> qint64 {
        if ((!is(i, Kind::Word) && !is(i, Kind::Quoted)) || definesName[i] || (i > 0 && is(i - 1, Kind::Dot)) || is(i + 1, Kind::Dot) ||
            is(i + 1, Kind::Open))
            return 0;
        const auto w = weight.find(t[i].key);
        return w == weight.end() ? 0 : w->second;
    };
    // Inner and earlier sub-queries first: each counts its own bytes and all it names.
    std::sort(definitions.begin(), definitions.end(), [](const Definition &a, const Definition &b) { return a.close < b.close; });
    std::vector<int> inside(n + 1, 0);
    for (const Definition &d : definitions) {
        qint64 w = t[d.close].end - t[d.open].begin;
        for (size_t i = d.open + 1; i < d.close; ++i)
            w = added(w, reads(i));
        qint64 &known = weight[std::string_view(t[d.name].key)];
        known = std::max(known, w);
        ++inside[d.open + 1];
        --inside[d.close];
    }
    shape.expandedBytes = text.size();
    int within = 0;
    for (size_t i = 0; i < n; ++i) {
        within += inside[i];
        if (within == 0)
            shape.expandedBytes = added(shape.expandedBytes, reads(i));
    }
    return shape;
}

} // namespace tavro::sqliteshape
