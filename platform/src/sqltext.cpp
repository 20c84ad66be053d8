/*
 * Turns values, names and stored SQL texts into text for PostgreSQL or SQLite. One scanner,
 * tokens(), cuts a text by the dialect's rules into tokens that touch each other and cover it
 * whole. Statement splitting, placeholder numbering, the text made for Qt's prepare step and the
 * insertion of conditions walk that list, so they agree on what lies inside a literal, a quoted
 * name or a comment. Quoting and the name checks work on single values and throw DbError on what
 * they refuse. No call depends on an earlier one; the only lasting state is a constant word list
 * and one collator per thread.
 */
#include "tavro/platform/sqltext.h"
#include "tavro/platform/dberror.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace tavro::sql {

// Fractions of a second and the time zone are dropped. The fields run from year to second at fixed
// width, so comparing two such texts as strings compares the times.
QString dateTimeText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString quote(const QString &text)
{
    requireStorable(text);
    QString s = text;
    // Only the quote is doubled: O'Brien becomes 'O''Brien'. A backslash goes through unchanged,
    // which matches how the scanner reads a literal without the E prefix.
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString quote(const QVariant &value)
{
    // This comes before the type switch, so that a missing value becomes the bare keyword and not
    // a quoted empty text.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("Null");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        // Infinity and NaN have no plain numeric form in SQL, so they throw here instead of ending
        // up in the statement as words.
        requireStorable(value);
        // 17 significant digits bring any double back bit for bit; 0.1 is written as
        // 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        return quote(dateTimeText(value.toDateTime()));
    case QMetaType::QDate:
        return quote(value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    default:
        // Every type not named above goes through its string form, so its quotes are doubled and a
        // NUL is refused as in any other text.
        return quote(value.toString());
    }
}

// Puts a backslash before each LIKE wildcard and before the backslash itself: 50%_a becomes
// 50\%\_a. The result is still unquoted text, and SQLite honours the backslash only if the query
// says ESCAPE '\'.
QString escapeLike(const QString &text)
{
    // The limit counts the text as typed; escaping can make the result up to twice as long.
    if (text.size() > kMaxSearchText)
        throw DbError(QStringLiteral("查询内容不能超过%1个字符！").arg(kMaxSearchText), DbError::Kind::Refused);
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool isIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 63)
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Plain ASCII ranges, since QChar's own letter test would let accented and Chinese letters
        // in. A digit passes from the second place on: a1 is accepted, 1a is not.
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || c == QLatin1Char('_') || (i > 0 && c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!ok)
            return false;
    }
    return true;
}

// Hands back its own argument so that the check can sit inside an expression. The reference lives
// no longer than the string passed in.
const QString &requireIdentifier(const QString &name)
{
    if (!isIdentifier(name))
        throw DbError(QStringLiteral("名称“%1”不合法：只能包含字母、数字和下划线，且不能以数字开头！").arg(name));
    return name;
}

// Looks only at strings and floating-point numbers; a value of another type passes unchecked.
void requireStorable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        if (value.toString().contains(QChar(0)))
            throw DbError(QStringLiteral("输入的文字中含有空字符（\\0），不能保存，请删除后重新输入！"));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(value.toDouble()))
            throw DbError(QStringLiteral("数值无效（%1），请输入一个有限的数值！").arg(value.toString()));
        break;
    default:
        break;
    }
}

namespace {

// Words that cannot name a schema on PostgreSQL (reserved, and reserved as type or function
// names), refused on both engines.
const QStringList &reservedWords()
{
    // The words must stay in lower case, because the lookup lowers the name first. Each piece of
    // the literal except the last must end in a blank, or two words would fuse into one and
    // neither would be refused.
    static const QStringList words = QStringLiteral(
        "all analyse analyze and any array as asc asymmetric authorization binary both case cast check collate "
        "collation column concurrently constraint create cross current_catalog current_date current_role "
        "current_schema current_time current_timestamp current_user default deferrable desc distinct do else end "
        "except false fetch for foreign freeze from full grant group having ilike in initially inner intersect into "
        "is isnull join lateral leading left like limit localtime localtimestamp natural not notnull null offset on "
        "only or order outer overlaps placing primary references returning right select session_user similar some "
        "symmetric system_user table tablesample then to trailing true union unique user using variadic verbose "
        "when where window with msdb master public information_schema temp main")
                                          .split(QLatin1Char(' '));
    return words;
}

} // namespace

bool isDatabaseName(const QString &name)
{
    if (!isIdentifier(name))
        return false;
    // Lowered first, so that PG_Data is refused just as pg_data is.
    const QString lower = name.toLower();
    return !lower.startsWith(QLatin1String("pg_")) && !lower.startsWith(QLatin1String("sqlite_")) && !reservedWords().contains(lower);
}

const QString &requireDatabaseName(const QString &name)
{
    // Run first so that a malformed name gets the message about characters; past this line only a
    // reserved name can fail.
    requireIdentifier(name);
    if (!isDatabaseName(name))
        throw DbError(QStringLiteral("数据库名“%1”是系统保留的名称，请换一个名称！").arg(name));
    return name;
}

namespace {

bool isBlank(QChar c)
{
    // A fixed ASCII list and not QChar::isSpace: a no-break space lies past ASCII and so counts as
    // part of a name.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f')
        || c == QLatin1Char('\v');
}

// Both engines take every character past ASCII as part of a name, as their byte-wise readers do.
bool isNameStart(QChar c)
{
    // Works on UTF-16 units. Both halves of a surrogate pair are above 0x80, so a character
    // outside the basic plane stays within its word.
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}

bool isNameChar(QChar c)
{
    // A dollar sign may continue a name but not start one, so a$b$ is one word and opens no
    // dollar-quoted literal.
    return isNameStart(c) || (c.unicode() >= '0' && c.unicode() <= '9') || c == QLatin1Char('$');
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Where a run closed by q ends (past q), q standing doubled inside it where doubled; backslash:
// a backslash takes the character after it (an E'...' literal).
qsizetype closedBy(QStringView s, qsizetype i, QChar q, bool doubled, bool backslash = false)
{
    // The caller passes i just past the opening quote; starting on the quote itself would end the
    // run at once.
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (backslash && c == QLatin1Char('\\')) {
            // A backslash as the last character carries i past n; the loop then stops and n is
            // returned.
            i += 2;
        } else if (c == q) {
            // In 'a''b' the pair in the middle is stepped over as one, and the run ends at the
            // last quote.
            if (doubled && i + 1 < n && s.at(i + 1) == q)
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    // A run that is never closed takes the rest of the text, so nothing after it is read as SQL.
    return n;
}

// Where the comment "/*" opening at i ends: past its "*/", or at the text's end (closed then
// false). Comments nest on the server and not in the embedded engine.
qsizetype blockCommentEnd(QStringView s, qsizetype i, Dialect dialect, bool *closed = nullptr)
{
    const qsizetype n = s.size();
    int depth = 0;
    while (i < n) {
        if (i + 1 < n && s.at(i) == QLatin1Char('/') && s.at(i + 1) == QLatin1Char('*')) {
            ++depth;
            i += 2;
        } else if (i + 1 < n && s.at(i) == QLatin1Char('*') && s.at(i + 1) == QLatin1Char('/')) {
            i += 2;
            if (--depth == 0 || dialect == Dialect::SQLite) {
                // Written only on success, so the caller must set it to false beforehand.
                if (closed)
                    *closed = true;
                break;
            }
        } else {
            ++i;
        }
    }
    return std::min(i, n);
}

// The length of a $tag$ opening at i on the server, or 0: a tag is a name without '$' that does
// not begin with a digit, or nothing.
qsizetype dollarTagLength(QStringView s, qsizetype i)
{
    // Expects i to stand on a dollar sign. "$$" gives 2, "$fn$" gives 4 and "$1$" gives 0.
    const qsizetype n = s.size();
    qsizetype j = i + 1;
    if (j < n && isNameStart(s.at(j))) {
        while (j < n && isNameChar(s.at(j)) && s.at(j) != QLatin1Char('$'))
            ++j;
    }
    return j < n && s.at(j) == QLatin1Char('$') ? j - i + 1 : 0;
}

// Whether a literal opening after the tokens read so far continues one with escapes: the server
// reads a literal that follows another past blanks and "--" comments holding a line break as the
// same literal, with the first part's rules.
bool continuesEscapes(const QList<Token> &read, QStringView s)
{
    // Walks backwards from the newest token. A "--" comment token stops before its line break, so
    // the break is found in the blank that follows it.
    bool lineBreak = false;
    for (qsizetype k = read.size() - 1; k >= 0; --k) {
        const Token &t = read.at(k);
        if (t.kind == Token::Blank) {
            const QStringView blank = s.mid(t.start, t.end - t.start);
            lineBreak = lineBreak || blank.contains(QLatin1Char('\n')) || blank.contains(QLatin1Char('\r'));
        } else if (t.kind != Token::Comment || s.at(t.start) != QLatin1Char('-')) {
            // The first token that is neither blank nor "--" comment decides; a block comment
            // therefore ends the chain. A continued literal is itself marked as having escapes, so
            // a third part inherits them from the second.
            return lineBreak && t.escapes;
        }
    }
    return false;
}

bool isSemicolon(const QString &text, const Token &t)
{
    return t.kind == Token::Other && text.at(t.start) == QLatin1Char(';');
}

} // namespace

QList<Token> tokens(QStringView s, Dialect dialect)
{
    const bool server = dialect == Dialect::PostgreSQL;
    QList<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Gives a null character past the end, so the look-ahead of up to two places below needs no
    // bounds checks.
    const auto at = [&](qsizetype k) { return k < n ? s.at(k) : QChar(); };
    const auto push = [&](Token::Kind kind, qsizetype end, bool escapes = false) {
        // Each token starts where the last one ended, and moving i here is what keeps the list
        // without gaps. The end passed must lie past i, or the loop would not advance.
        out.append({kind, escapes, i, end});
        i = end;
    };
    while (i < n) {
        const QChar c = s.at(i);
        const QChar next = at(i + 1);
        if (isBlank(c)) {
            qsizetype j = i + 1;
            while (j < n && isBlank(s.at(j)))
                ++j;
            push(Token::Blank, j);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // The line break is left out of the comment and becomes part of the next blank, which
            // continuesEscapes relies on.
            const qsizetype e = s.indexOf(QLatin1Char('\n'), i);
            push(Token::Comment, e < 0 ? n : e);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            push(Token::Comment, blockCommentEnd(s, i, dialect));
        } else if (c == QLatin1Char('\'')) {
            const bool escapes = server && continuesEscapes(out, s);
            push(Token::Literal, closedBy(s, i + 1, c, true, escapes), escapes);
        } else if (c == QLatin1Char('"') || (!server && c == QLatin1Char('`'))) {
            push(Token::QuotedName, closedBy(s, i + 1, c, true));
        } else if (!server && c == QLatin1Char('[')) {
            // SQLite's bracketed name ends at the first "]", with no doubling. On the server a
            // bracket falls through to a single Other token, as in an array subscript.
            push(Token::QuotedName, closedBy(s, i + 1, QLatin1Char(']'), false));
        } else if (server && (c == QLatin1Char('E') || c == QLatin1Char('e')) && next == QLatin1Char('\'')) {
            // The prefixed literals must be tried before the word branch. Otherwise E would be
            // read as a name and the literal after it without its escapes, ending too early in
            // E'it\'s'.
            push(Token::Literal, closedBy(s, i + 2, next, true, true), true);
        } else if (server && (c == QLatin1Char('U') || c == QLatin1Char('u')) && next == QLatin1Char('&')
                   && (at(i + 2) == QLatin1Char('\'') || at(i + 2) == QLatin1Char('"'))) {
            const QChar q = at(i + 2);
            // In the U& forms a backslash introduces a code point and does not shield the closing
            // quote, so they are scanned without escapes.
            push(q == QLatin1Char('"') ? Token::QuotedName : Token::Literal, closedBy(s, i + 3, q, true));
        } else if (next == QLatin1Char('\'')
                   && (c == QLatin1Char('X') || c == QLatin1Char('x')
                       || (server && (c == QLatin1Char('B') || c == QLatin1Char('b') || c == QLatin1Char('N') || c == QLatin1Char('n'))))) {
            push(Token::Literal, closedBy(s, i + 2, next, true));
        } else if (isNameStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(s.at(j)))
                ++j;
            push(Token::Word, j);
        } else if (isDigit(c) || (c == QLatin1Char('.') && isDigit(next))) {
            qsizetype j = i;
            while (j < n && isDigit(s.at(j)))
                ++j;
            // The leading digits may be none, as in .5, because the branch condition has already
            // seen a digit after the point.
            if (j < n && s.at(j) == QLatin1Char('.')) {
                ++j;
                while (j < n && isDigit(s.at(j)))
                    ++j;
            }
            if (j < n && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E'))) {
                qsizetype k = j + 1;
                if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-')))
                    ++k;
                // The exponent is taken only if a digit follows: 1e+5 is one number, while 1e
                // gives the number 1 and the word e.
                if (k < n && isDigit(s.at(k))) {
                    while (k < n && isDigit(s.at(k)))
                        ++k;
                    j = k;
                }
            }
            push(Token::Number, j);
        } else if (server && c == QLatin1Char('$') && isDigit(next)) {
            // Tested ahead of the dollar tag; a tag cannot begin with a digit, so $1 is a
            // parameter the text already carries.
            qsizetype j = i + 1;
            while (j < n && isDigit(s.at(j)))
                ++j;
            push(Token::Parameter, j);
        } else if (server && c == QLatin1Char('$') && dollarTagLength(s, i) > 0) {
            const qsizetype length = dollarTagLength(s, i);
            // The search starts past the opening tag and looks for the very same tag, so $a$ x $b$
            // y $a$ is one literal.
            const qsizetype close = s.indexOf(s.mid(i, length), i + length);
            push(Token::Literal, close < 0 ? n : close + length);
        } else if (!server && (c == QLatin1Char('$') || c == QLatin1Char('@')) && isNameChar(next)) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(s.at(j)))
                ++j;
            push(Token::Parameter, j);
        } else if (c == QLatin1Char('?')) {
            push(Token::Placeholder, i + 1);
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            // Both colons of a cast are pushed at once, the second starting where the first ended.
            // Left to the next round, the second colon in x::int would open a placeholder named
            // int.
            push(Token::Other, i + 1);
            push(Token::Other, i + 1);
        } else if (c == QLatin1Char(':') && (next.isLetter() || next == QLatin1Char('_'))
                   && !(i > 0 && (s.at(i - 1).isLetterOrNumber() || s.at(i - 1) == QLatin1Char('_')))) {
            // A colon right after a letter, digit or underscore does not get here, so the one in
            // [1:n] stays punctuation.
            qsizetype j = i + 1;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_')))
                ++j;
            push(Token::Placeholder, j);
        } else {
            push(Token::Other, i + 1);
        }
    }
    return out;
}

QStringList splitStatements(const QString &text, Dialect dialect)
{
    QStringList out;
    QString cur;
    const auto flush = [&] {
        const QString st = cur.trimmed();
        if (!st.isEmpty())
            out << st;
        cur.clear();
    };
    // A semicolon inside a literal belongs to a larger token and does not split. A "--" comment
    // leaves a line break and a block comment a blank, so the words on either side of it stay
    // apart.
    for (const Token &t : tokens(text, dialect)) {
        if (isSemicolon(text, t))
            flush();
        else if (t.kind == Token::Comment)
            cur += text.at(t.start) == QLatin1Char('-') ? QLatin1Char('\n') : QLatin1Char(' ');
        else
            cur += QStringView(text).mid(t.start, t.end - t.start);
    }
    flush();
    return out;
}

QList<Placeholder> placeholders(const QString &sql, Dialect dialect)
{
    QList<Placeholder> out;
    for (const Token &t : tokens(sql, dialect)) {
        // The name leaves out the sign in front: :id gives id, and a plain ? gives an empty name.
        if (t.kind == Token::Placeholder)
            out.append({int(t.start), int(t.end - t.start), sql.mid(t.start + 1, t.end - t.start - 1)});
    }
    return out;
}

// Numbers every occurrence separately: on the server "a=:x or b=:x" becomes "a=$1 or b=$2", with x
// listed twice in names. The caller binds one value per entry, in that order.
QString enginePlaceholders(const QString &sql, Dialect dialect, QStringList *names)
{
    const QList<Placeholder> list = placeholders(sql, dialect);
    // Without placeholders names is not touched; with one or more it must point to a list, to
    // which the names are appended.
    if (list.isEmpty())
        return sql;
    QString out;
    out.reserve(sql.size() + 2 * list.size());
    int from = 0;
    int number = 0;
    for (const Placeholder &p : list) {
        // Copies the stretch since the last placeholder, which works because the list runs in text
        // order.
        out += QStringView(sql).mid(from, p.pos - from);
        if (dialect == Dialect::PostgreSQL)
            out += QLatin1Char('$') + QString::number(++number);
        else
            out += QLatin1Char('?');
        from = p.pos + p.len;
        names->append(p.name);
    }
    out += QStringView(sql).mid(from);
    return out;
}

namespace {

// Whether Qt's placeholder reader finds a placeholder of its own in the text: it takes quotes
// without escapes (on the embedded engine [...] too), knows no comments, and leaves a cast's "::".
bool qtFindsPlaceholder(QStringView text, Dialect dialect)
{
    const bool server = dialect == Dialect::PostgreSQL;
    // Null while outside quotes. A doubled quote closes and reopens at once, so it needs no case
    // of its own, but in E'it\'s :x' the escaped quote counts as the end and :x is then found.
    QChar closing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!closing.isNull()) {
            if (c == closing)
                closing = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            closing = c;
        } else if (!server && c == QLatin1Char('[')) {
            closing = QLatin1Char(']');
        } else if ((server && c == QLatin1Char('?'))
                   || (c == QLatin1Char(':') && i + 1 < text.size() && isNameChar(text.at(i + 1)) && (i == 0 || text.at(i - 1) != QLatin1Char(':')))) {
            return true;
        }
    }
    return false;
}

} // namespace

QString qtPreparedText(const QString &text, Dialect dialect)
{
    // Comments are always handed over as blanks, so that a closing note reads alike whatever it
    // holds; the literals are rewritten only where Qt's reader would find a placeholder in them.
    const bool comments = text.contains(QLatin1String("--")) || text.contains(QLatin1String("/*"));
    const bool server = dialect == Dialect::PostgreSQL;
    // The searches for a colon or question mark come first, to spare most texts the character
    // loop.
    const bool literals = (text.contains(QLatin1Char(':')) || (server && text.contains(QLatin1Char('?')))) && qtFindsPlaceholder(text, dialect);
    if (!comments && !literals)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const Token &t : tokens(text, dialect)) {
        const QStringView token = QStringView(text).mid(t.start, t.end - t.start);
        if (t.kind == Token::Comment) {
            // A blank is enough for a "--" comment too, since its line break follows as a token of
            // its own.
            out += QLatin1Char(' ');
        } else if (!literals) {
            out += token;
        } else if (t.kind == Token::Literal && token.startsWith(QLatin1Char('$'))) {
            // The tag's length with both dollar signs. For $$it's$$ it is 2, the body is the 4
            // characters between, and the literal comes out as 'it''s'.
            const qsizetype tag = token.indexOf(QLatin1Char('$'), 1) + 1;
            const QStringView body = token.size() >= 2 * tag ? token.mid(tag, token.size() - 2 * tag) : token.mid(tag);
            out += QLatin1Char('\'');
            for (const QChar c : body)
                out += c == QLatin1Char('\'') ? QStringLiteral("''") : QString(c);
            out += QLatin1Char('\'');
        } else if (t.kind == Token::Literal && t.escapes) {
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

namespace {

// How a stored text is read, in one pass of the scanner: where its last token ends, and where its
// condition slot (the first "%s" the engine reads outside literals, quoted names and comments)
// stands, -1 when it has none.
struct Reading {
    qsizetype end = 0;
    qsizetype slot = -1;
};

Reading readStored(const QString &text, Dialect dialect)
{
    const QList<Token> read = tokens(text, dialect);
    Reading r;
    for (const Token &t : read) {
        // Trailing blanks, comments and semicolons do not move the end: "select 1; -- x" gives 8.
        // A semicolon with a statement after it stays, because the later tokens carry the end past
        // it.
        if (t.kind != Token::Blank && t.kind != Token::Comment && !isSemicolon(text, t))
            r.end = t.end;
        if (r.slot < 0 && t.kind == Token::Other && text.at(t.start) == QLatin1Char('%') && t.start + 1 < text.size()
            && text.at(t.start + 1) == QLatin1Char('s'))
            r.slot = t.start;
    }
    // The server refuses a comment left open; what is added after it stays inside it, so that
    // the text fails as it does alone rather than run without its end.
    if (!read.isEmpty() && dialect == Dialect::PostgreSQL) {
        const Token &last = read.constLast();
        bool closed = false;
        if (last.kind == Token::Comment && text.at(last.start) == QLatin1Char('/')) {
            // The token list does not tell a closed comment from one cut off by the end of the
            // text, so the last comment is scanned again.
            blockCommentEnd(text, last.start, dialect, &closed);
            if (!closed)
                r.end = text.size();
        }
    }
    return r;
}

} // namespace

// Nothing is put between before and text, so before must bring its own blank where one is needed.
QString enclose(const QString &before, const QString &text, const QString &after, Dialect dialect)
{
    const qsizetype end = readStored(text, dialect).end;
    QString out;
    out.reserve(before.size() + end + after.size() + 1);
    out += before;
    out += QStringView(text).left(end);
    if (!after.isEmpty()) {
        // Keeps the last word of text from fusing with the first word of after.
        out += QLatin1Char('\n');
        out += after;
    }
    return out;
}

Conditioned underCondition(const QString &text, const QString &condition, NoSlot noSlot, Dialect dialect, const QString &order)
{
    const Reading r = readStored(text, dialect);
    Conditioned out;
    if (r.slot >= 0) {
        // Set off by blanks, so that "AND%s" reads as its writer meant it.
        out.text = text.left(r.slot) + QLatin1Char(' ') + condition;
        // The offset just past the condition in the new text. With "select * from t where %s" and
        // a=1 it is 26.
        out.conditionEnd = out.text.size();
        out.text += QLatin1Char(' ');
        // Skips the two characters of the slot and stops at the end found by the scanner. A later
        // %s is left as it stands.
        out.text += QStringView(text).mid(r.slot + 2, r.end - r.slot - 2);
        return out;
    }
    out.text = text.left(r.end);
    // Under any other choice the condition is dropped and the text returned without it. The added
    // order follows the condition directly, so it must begin with its own blank or line break.
    if (noSlot == NoSlot::AddWhere) {
        out.text += QStringLiteral("\n where ") + condition;
        out.conditionEnd = out.text.size();
        out.text += order;
    }
    return out;
}

// A text without a slot comes back without the condition, only trimmed at its end.
QString withCondition(const QString &text, const QString &condition, Dialect dialect)
{
    return underCondition(text, condition, NoSlot::AsItStands, dialect).text;
}

QStringList splitGoBatches(const QString &script)
{
    QStringList batches;
    QString cur;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The whole line must be GO, in either case; "GO 5" or an indented GO is ordinary text.
        // Lines are compared without the scanner, so a GO line inside a comment or literal splits
        // as well.
        if (line.toUpper() == QLatin1String("GO")) {
            // Added even when blank, unlike the rest after the last GO, so two GO lines in a row
            // yield an empty batch.
            batches << cur;
            cur.clear();
        } else {
            // Lines are joined again with CR LF, whichever ending the script came with.
            cur += line + QStringLiteral("\r\n");
        }
    }
    if (!cur.trimmed().isEmpty())
        batches << cur;
    return batches;
}

// The expression goes in as it is, so it must already be valid SQL.
QString pinyinOrder(const QString &expression)
{
    return expression + QStringLiteral(" COLLATE ") + QLatin1String(PinyinCollation);
}

namespace {

// One collator per thread: a collator is set up on first use.
const QCollator &pinyinCollator()
{
    thread_local const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // The reference belongs to the calling thread and must not be handed to another.
    return collator;
}

} // namespace

int comparePinyin(QStringView a, QStringView b)
{
    const int c = pinyinCollator().compare(a, b);
    if (c != 0)
        return c;
    // Texts the collator holds equal are told apart by their code units, so 0 means identical and
    // a sort gives the same order each time.
    return a.compare(b);
}

QCollatorSortKey pinyinSortKey(const QString &text)
{
    // The key lacks comparePinyin's tie-break: two different texts may have equal keys, and a
    // caller needing that order must then compare the texts.
    return pinyinCollator().sortKey(text);
}

} // namespace tavro::sql
