#include "sqliteshape.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavro::sqliteshape {

namespace {

enum class Kind { Word, Quoted, Open, Close, Comma, Dot, Other };

struct Token {
    Kind kind = Kind::Other;
    qsizetype begin = 0, end = 0;   // in the text
    std::string_view key;           // a word or quoted name, in lower case, without its quotes
};

bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c >= 0x80;
}

// The engine's tokens as far as names and parentheses go: comments and blanks left out, a string
// one token, a number one word.
std::vector<Token> tokens(std::string_view s)
{
    std::vector<Token> out;
    const qsizetype n = qsizetype(s.size());
    qsizetype i = 0;
    // the end of a run closed by q, which stands doubled inside it
    const auto closedBy = [&](qsizetype from, char q) {
        for (qsizetype j = from; j < n; ++j) {
            if (s[size_t(j)] != q)
                continue;
            if (q != ']' && j + 1 < n && s[size_t(j + 1)] == q) {
                ++j;
                continue;
            }
            return j + 1;
        }
        return n;
    };
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[size_t(i)]);
        if (c <= ' ') {
            ++i;
        } else if (c == '-' && i + 1 < n && s[size_t(i + 1)] == '-') {
            const size_t e = s.find('\n', size_t(i));
            i = e == std::string_view::npos ? n : qsizetype(e);
        } else if (c == '/' && i + 1 < n && s[size_t(i + 1)] == '*') {
            const size_t e = s.find("*/", size_t(i + 2));
            i = e == std::string_view::npos ? n : qsizetype(e) + 2;
        } else if (c == '\'') {
            const qsizetype e = closedBy(i + 1, '\'');
            out.push_back({Kind::Other, i, e, {}});
            i = e;
        } else if (c == '"' || c == '`' || c == '[') {
            const char q = c == '[' ? ']' : char(c);
            const qsizetype e = closedBy(i + 1, q);
            out.push_back({Kind::Quoted, i, e, s.substr(size_t(i + 1), size_t(std::max<qsizetype>(0, e - i - 2)))});
            i = e;
        } else if (isWordByte(c)) {
            qsizetype e = i + 1;
            while (e < n && isWordByte(static_cast<unsigned char>(s[size_t(e)])))
                ++e;
            out.push_back({Kind::Word, i, e, s.substr(size_t(i), size_t(e - i))});
            i = e;
        } else {
            const Kind k = c == '(' ? Kind::Open : c == ')' ? Kind::Close : c == ',' ? Kind::Comma : c == '.' ? Kind::Dot : Kind::Other;
            out.push_back({k, i, i + 1, {}});
            ++i;
        }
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
    const QByteArray lower = text.toByteArray().toLower();
    const std::string_view s(lower.constData(), size_t(lower.size()));
    const std::vector<Token> t = tokens(s);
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
            if (t[j].kind == Kind::Close || (t[j].kind == Kind::Other && s[size_t(t[j].begin)] == ';') ||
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
                (t[j].kind == Kind::Close || (t[j].kind == Kind::Other && s[size_t(t[j].begin)] == ';') ||
                 (t[j].kind == Kind::Word && std::find(std::begin(kSelectEnds), std::end(kSelectEnds), t[j].key) != std::end(kSelectEnds))))
                break;
            if (t[j].kind == Kind::Open && partner[j] < n && (isWord(j + 1, "select") || isWord(j + 1, "with") || isWord(j + 1, "values")))
                j = partner[j];
            else if (t[j].kind == Kind::Other && (s[size_t(t[j].begin)] == '=' || s[size_t(t[j].begin)] == '<' || s[size_t(t[j].begin)] == '>'))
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
        qint64 &known = weight[t[d.name].key];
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
