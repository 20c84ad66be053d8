/*
 * Matches LIKE and GLOB patterns against UTF-8 text without recursion. Each call turns its pattern
 * into one common token form, so the two syntaxes differ only in their parsers and share a single
 * matcher. The matcher pins the tokens before the first any-run wildcard to the text's start,
 * places the middle segments left to right, and pins the last segment to the text's end. Pattern
 * and text are decoded by the same character reader, so malformed bytes compare alike on both
 * sides. Nothing is kept between calls.
 */
#include "sqlitepattern.h"

#include <cstring>
#include <vector>

namespace tavro::sqlitepattern {

namespace {

using Byte = unsigned char;

} // namespace

// The caller must ensure p < end, since the first byte is read unchecked. A byte below 0xC0 comes
// back as its own value, even a continuation byte with no lead before it.
char32_t readChar(const unsigned char *&p, const unsigned char *end)
{
    char32_t c = *p++;
    if (c < 0xC0)
        return c;
    static const Byte kLead[64] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c,
                                   0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                                   0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                   0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x00, 0x01, 0x02, 0x03,
                                   0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00};
    c = kLead[c - 0xC0];
    // Takes however many continuation bytes follow: for 0xC3 0xA9 the lead gives 3, and (3 << 6) +
    // 0x29 = 0xE9.
    while (p < end && (*p & 0xC0) == 0x80)
        c = (c << 6) + (*p++ & 0x3F);
    // An overlong form such as 0xC1 0x81 would decode to 0x41; replacing it keeps it from passing
    // for an ASCII character or a wildcard.
    if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
        c = 0xFFFD;
    return c;
}

namespace {

struct Token {
    enum Type : quint8 { Char, One, Set, Any } type = Char;
    char32_t c = 0;
    bool invert = false;
    // Indexes into Pattern::ranges, last excluded.
    int first = 0, last = 0;   // a set's ranges
};

// Both ends belong to the range; a single character is stored with low equal to high.
struct Range {
    char32_t low, high;
};

struct Pattern {
    std::vector<Token> tokens;
    std::vector<Range> ranges;
    bool never = false;   // an escape or a set left open: the engine matches nothing
};

const Byte *bytes(const char *p)
{
    return reinterpret_cast<const Byte *>(p);
}

// Up to the first NUL, as the engine reads both texts.
const Byte *endOf(const char *p, qsizetype n)
{
    // A zero or negative length gives an empty text, without p being read.
    return bytes(p) + (n > 0 ? qsizetype(strnlen(p, size_t(n))) : 0);
}

Pattern parseLike(const Byte *p, const Byte *end, const char32_t *escape)
{
    Pattern out;
    // An escape character that is one of the wildcards is only the escape.
    const bool percent = !escape || *escape != U'%';
    const bool underscore = !escape || *escape != U'_';
    while (p < end) {
        const char32_t c = readChar(p, end);
        if (c == U'%' && percent) {
            out.tokens.push_back({Token::Any});
        } else if (c == U'_' && underscore) {
            // The character after the escape is taken literally: with '\' as escape, 50\% becomes
            // the Chars 5, 0 and %.
            out.tokens.push_back({Token::One});
        } else if (escape && c == *escape) {
            if (p == end) {
                out.never = true;
                return out;
            }
            out.tokens.push_back({Token::Char, readChar(p, end)});
        } else {
            out.tokens.push_back({Token::Char, c});
        }
    }
    return out;
}

Pattern parseGlob(const Byte *p, const Byte *end)
{
    Pattern out;
    while (p < end) {
        const char32_t c = readChar(p, end);
        if (c == U'*') {
            out.tokens.push_back({Token::Any});
        } else if (c == U'?') {
            out.tokens.push_back({Token::One});
        } else if (c == U'[') {
            Token set{Token::Set};
            set.first = int(out.ranges.size());
            if (p == end) {
                out.never = true;
                return out;
            }
            char32_t item = readChar(p, end);
            if (item == U'^') {
                set.invert = true;
                if (p == end) {
                    out.never = true;
                    return out;
                }
                item = readChar(p, end);
            }
            // a ']' first is one of the set
            if (item == U']') {
                out.ranges.push_back({U']', U']'});
                if (p == end) {
                    out.never = true;
                    return out;
                }
                item = readChar(p, end);
            }
            // No character is available yet to start a range, so a '-' here stands for itself.
            char32_t prior = 0;
            while (item != U']') {
                // A '-' makes a range only between two characters; before the closing ']' it is
                // literal. [a-c] stores a-a, then a-c.
                if (item == U'-' && p < end && *p != ']' && prior > 0) {
                    out.ranges.push_back({prior, readChar(p, end)});
                    // The end of one range cannot start another: in [a-c-e] the second '-' is
                    // literal.
                    prior = 0;
                } else {
                    out.ranges.push_back({item, item});
                    prior = item;
                }
                if (p == end) {
                    out.never = true;
                    return out;
                }
                item = readChar(p, end);
            }
            set.last = int(out.ranges.size());
            out.tokens.push_back(set);
        } else {
            out.tokens.push_back({Token::Char, c});
        }
    }
    return out;
}

// Must not be given an Any token, which would fall through to the set test. A range whose low is
// above its high holds nothing.
bool accepts(const Pattern &pattern, const Token &t, char32_t c)
{
    if (t.type == Token::Char)
        return c == t.c;
    if (t.type == Token::One)
        return true;
    bool seen = false;
    for (int i = t.first; i < t.last && !seen; ++i)
        seen = c >= pattern.ranges[size_t(i)].low && c <= pattern.ranges[size_t(i)].high;
    return seen != t.invert;
}

// Tokens [from, to), none of them Any, at p; p moves past them when they match.
bool matchHere(const Pattern &pattern, size_t from, size_t to, const Byte *&p, const Byte *end)
{
    const Byte *q = p;
    for (size_t i = from; i < to; ++i) {
        // The end test must come first, as readChar needs a byte to read.
        if (q == end || !accepts(pattern, pattern.tokens[i], readChar(q, end)))
            return false;
    }
    // Written only on success, so a failed attempt leaves the caller's position as it was.
    p = q;
    return true;
}

Match run(const Pattern &pattern, const Byte *p, const Byte *end, const Budget &budget)
{
    if (pattern.never)
        return Match::No;
    const std::vector<Token> &tokens = pattern.tokens;
    const size_t n = tokens.size();
    const auto segmentEnd = [&](size_t i) {
        while (i < n && tokens[i].type != Token::Any)
            ++i;
        return i;
    };
    size_t i = 0;
    size_t j = segmentEnd(0);
    if (!matchHere(pattern, 0, j, p, end))
        return Match::No;
    // With no any-run wildcard in the pattern, the match has to use up the whole text.
    if (j == n)
        return p == end ? Match::Yes : Match::No;
    quint32 tries = 0;
    for (i = j;;) {
        while (i < n && tokens[i].type == Token::Any)
            ++i;
        // The pattern ends in an any-run wildcard, which takes whatever text is left.
        if (i == n)
            return Match::Yes;
        j = segmentEnd(i);
        if (j == n)
            break;
        // The leftmost place of a segment between two runs leaves the most for the rest.
        const bool byByte = tokens[i].type == Token::Char && tokens[i].c < 0x80;
        // An ASCII byte is never taken as a continuation byte, so memchr can jump straight to
        // candidates and still land on a character's start. For %ab%c on aabxc, ab fails at the
        // first a, matches at the second, and p moves on to x.
        for (const Byte *start = p;;) {
            if (byByte) {
                start = static_cast<const Byte *>(memchr(start, int(tokens[i].c), size_t(end - start)));
                if (!start)
                    return Match::No;
            }
            const Byte *q = start;
            if (matchHere(pattern, i, j, q, end)) {
                p = q;
                break;
            }
            // The segment holds at least one token, so it cannot match at the end of the text.
            if (start == end)
                return Match::No;
            readChar(start, end);
            // Failed starts are counted across all segments, and the budget is asked at every
            // 4096th.
            if ((++tries & 0xFFF) == 0 && budget.expired && budget.expired(budget.self))
                return Match::Stopped;
        }
        i = j;
    }
    // The last segment ends at the text's end.
    qsizetype left = 0;
    for (const Byte *q = p; q < end; ++left)
        readChar(q, end);
    // Each remaining token takes exactly one character, so the segment's only possible place is
    // known. For a%bc on aXbcbc, five characters are left and two needed: three are skipped and bc
    // is compared once.
    const auto need = qsizetype(n - i);
    // Keeps the tail from overlapping text already matched: ab%bc does not match abc, where one
    // character is left for two tokens.
    if (left < need)
        return Match::No;
    for (qsizetype k = 0; k < left - need; ++k)
        readChar(p, end);
    return matchHere(pattern, i, n, p, end) ? Match::Yes : Match::No;
}

} // namespace

// A null escape means the pattern has none. The pattern is parsed anew on each call, and the
// budget is asked only while matching.
Match like(const char *pattern, qsizetype patternBytes, const char *text, qsizetype textBytes, const char32_t *escape, const Budget &budget)
{
    return run(parseLike(bytes(pattern), endOf(pattern, patternBytes), escape), bytes(text), endOf(text, textBytes), budget);
}

Match glob(const char *pattern, qsizetype patternBytes, const char *text, qsizetype textBytes, const Budget &budget)
{
    return run(parseGlob(bytes(pattern), endOf(pattern, patternBytes)), bytes(text), endOf(text, textBytes), budget);
}

} // namespace tavro::sqlitepattern
