/*
 * Turns filter text into a condition tree, tests rows against it, and supplies the value
 * conversion and ordering rules for sorting and comparing cells. RowFilter::parse() runs a
 * FilterParser once, which resolves field names to indexes and appends nodes that refer to each
 * other by position. After that, matches() walks the tree for each row, fetching field values
 * through the callback it is given. Filtering and sorting share the Num conversions, so integers
 * and doubles compare alike in both, but they order text differently: filters compare code units,
 * while sorts use the pinyin collation. SortColumn prepares a whole column up front so that each
 * later comparison is mostly a comparison of integers.
 */
#include "datasetfilter.h"

#include "tavro/platform/dberror.h"
#include "tavro/platform/sqltext.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QTime>
#include <QTimeZone>
#include <cmath>
#include <limits>
#include <numeric>

namespace tavro::detail {

// ------------------------------------------------------------------------------------ values

bool isNumericType(int t)
{
    // Bool and the character types count as numbers, which lets a boolean cell be compared with 1,
    // 0 or the filter words True and False.
    switch (t) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Keeps integers exact in a qint64 and uses a double just for floating types and for unsigned
// values that do not fit. The integer branches set n.i alone, so they depend on Num starting out
// with isInt true.
Num toNum(const QVariant &v)
{
    Num n;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        n.isInt = false;
        n.d = v.toDouble();
        break;
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong u = v.toULongLong();
        // One above the qint64 maximum, 9223372036854775808, would wrap to a negative number if
        // cast, so it becomes a double and keeps its sign and magnitude at the price of its low
        // digits.
        if (u > qulonglong(std::numeric_limits<qint64>::max())) {
            n.isInt = false;
            n.d = double(u);
        } else {
            n.i = qint64(u);
        }
        break;
    }
    case QMetaType::Bool:
        n.i = v.toBool() ? 1 : 0;
        break;
    default:
        n.i = v.toLongLong();
        break;
    }
    return n;
}

// Tries an exact integer first and a double second: "12" gives integer 12, "1e3" gives double
// 1000, and digits too large for qint64 also end up as a double. On failure *out is left
// untouched.
bool parseNumber(QStringView text, Num *out)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    const qint64 i = text.toLongLong(&ok);
    if (ok) {
        out->isInt = true;
        out->i = i;
        return true;
    }
    const double d = text.toDouble(&ok);
    if (ok && std::isfinite(d)) {
        out->isInt = false;
        out->d = d;
        return true;
    }
    return false;
}

// Two integers are compared without going through double, since large qint64 values that differ by
// one can round to the same double. If either side is a double, both are compared as doubles.
int compareNum(const Num &a, const Num &b)
{
    if (a.isInt && b.isInt)
        return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const double x = a.asDouble(), y = b.asDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Gives the text form used when values of different types meet, in filters, sorting and
// sameValue(). Dates are zero-padded from year down to second, so for four-digit years plain text
// order is also time order. Milliseconds are dropped, which is why the sort code compares two
// date-times by value instead.
QString valueText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QString:
        return *static_cast<const QString *>(v.constData());
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3. A float
        // carries less precision, hence the seven digits below.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Float:
        return QString::number(double(v.toFloat()), 'g', 7);
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

namespace {

// Reads 1..maxDigits decimal digits at pos.
bool readInt(QStringView s, qsizetype &pos, int maxDigits, int *out)
{
    int value = 0, digits = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give
    // nonsense, so the code must be below 128 too. The digit limit keeps value from overflowing.
    while (pos < s.size() && digits < maxDigits && s[pos].isDigit() && s[pos].unicode() < 128) {
        value = value * 10 + (s[pos].unicode() - '0');
        ++pos;
        ++digits;
    }
    *out = value;
    return digits > 0;
}

} // namespace

// Reads a date with an optional time and zone, moving pos through the text one part at a time.
// Month, day, hour, minute and second may have one or two digits, so "2024-3-5 7:05" is accepted.
// *out is written just before a successful return, so a failed call leaves it as it was.
bool parseDateTimeText(QStringView s, QDateTime *out)
{
    s = s.trimmed();
    qsizetype pos = 0;
    int y = 0, mo = 0, da = 0;
    // The year needs exactly four digits and something after it; "24-03-05" stops here with pos at
    // 2.
    if (!readInt(s, pos, 4, &y) || pos != 4 || pos >= s.size())
        return false;
    // The first separator fixes the second one, so "2024/03/05" passes and "2024-03/05" is
    // refused.
    const QChar sep = s[pos];
    if (sep != u'-' && sep != u'/')
        return false;
    ++pos;
    if (!readInt(s, pos, 2, &mo) || pos >= s.size() || s[pos] != sep)
        return false;
    ++pos;
    if (!readInt(s, pos, 2, &da))
        return false;
    const QDate date(y, mo, da);
    // QDate checks the calendar, so 2023-02-29 is rejected here although each part is in range by
    // itself.
    if (!date.isValid())
        return false;
    if (pos == s.size()) {
        *out = QDateTime(date, QTime(0, 0));
        return true;
    }
    // At least one T or space must stand between date and time; the loop that follows then skips a
    // longer run of them.
    if (s[pos] != u'T' && s[pos] != u't' && s[pos] != u' ')
        return false;
    while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'T' || s[pos] == u't'))
        ++pos;
    int h = 0, mi = 0, se = 0, ms = 0;
    if (!readInt(s, pos, 2, &h) || pos >= s.size() || s[pos] != u':')
        return false;
    ++pos;
    if (!readInt(s, pos, 2, &mi))
        return false;
    if (pos < s.size() && s[pos] == u':') {
        ++pos;
        if (!readInt(s, pos, 2, &se))
            return false;
        if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
            ++pos;
            int digits = 0;
            // Keeps the first three fraction digits and reads past the rest, so ".123456" gives
            // 123 ms, truncated rather than rounded. Counting the skipped digits as well tells the
            // padding below that nothing is missing.
            while (pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128) {
                if (digits < 3)
                    ms = ms * 10 + (s[pos].unicode() - '0');
                ++digits;
                ++pos;
            }
            if (digits == 0)
                return false;
            // Scales a short fraction to milliseconds: ".5" has ms 5 after one digit, and two
            // rounds of times ten make it 500.
            for (int k = digits; k < 3; ++k)
                ms *= 10;
        }
    }
    const QTime time(h, mi, se, ms);
    if (!time.isValid())
        return false;
    if (pos == s.size()) {
        *out = QDateTime(date, time);
        return true;
    }
    // A zone designator: Z or +hh[:mm] / -hh[:mm].
    int offset = 0;
    if (s[pos] == u'Z' || s[pos] == u'z') {
        ++pos;
    } else if (s[pos] == u'+' || s[pos] == u'-') {
        const int sign = s[pos] == u'-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!readInt(s, pos, 2, &oh))
            return false;
        // The colon is optional because readInt() stops after two digits: "-0330" reads 03 and
        // then 30.
        if (pos < s.size() && s[pos] == u':')
            ++pos;
        if (pos < s.size())
            readInt(s, pos, 2, &om);
        // "+05:30" becomes 5 * 3600 + 30 * 60 = 19800 seconds east of UTC, and "-0330" becomes
        // -12600.
        offset = sign * (oh * 3600 + om * 60);
    } else {
        return false;
    }
    // Text left after the zone makes the whole value invalid. With a zone, the result is converted
    // to local time, so it is directly comparable with values written without one.
    if (pos != s.size())
        return false;
    *out = QDateTime(date, time, QTimeZone(offset)).toLocalTime();
    return true;
}

// Null, numeric and unreadable values come back as a default, invalid QDateTime, so callers must
// test isValid() before using the result. A plain date becomes midnight of that day.
QDateTime valueDateTime(const QVariant &v)
{
    if (v.isNull())
        return QDateTime();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString: {
        const QString &s = *static_cast<const QString *>(v.constData());
        QDateTime dt;
        if (parseDateTimeText(s, &dt))
            return dt;
        // Second attempt for text the stricter reader refused, using Qt's ISO rules; if this fails
        // as well, dt is invalid.
        dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        return dt;
    }
    default:
        return QDateTime();
    }
}

namespace {

// Category for sorting: 0 null, 1 number, 2 text.
int sortCategory(const QVariant &v, bool numericField, Num *num)
{
    if (v.isNull())
        return 0;
    const int t = v.typeId();
    if (isNumericType(t)) {
        *num = toNum(v);
        return 1;
    }
    // In a field declared numeric, text such as "10" sorts among the numbers, so it comes after
    // "9". Text that does not parse falls through to category 2 and lands behind all numbers. *num
    // is meaningful just when 1 is returned.
    if (numericField && t == QMetaType::QString
        && parseNumber(*static_cast<const QString *>(v.constData()), num))
        return 1;
    return 2;
}

int sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

int compareText(const QString &a, const QString &b)
{
    // Grids order texts as SQL does under the pinyin collation.
    return sign(sql::comparePinyin(a, b));
}

// Orders by category first, so in ascending order nulls precede numbers and numbers precede text
// and dates. Within a category, numbers compare by value, two dates or two date-times
// chronologically, and mixed types by their text.
int compareForSort(const QVariant &a, const QVariant &b, bool numericField)
{
    Num na, nb;
    const int ca = sortCategory(a, numericField, &na);
    const int cb = sortCategory(b, numericField, &nb);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (ca == 0)
        return 0;
    if (ca == 1)
        return compareNum(na, nb);
    const int ta = a.typeId(), tb = b.typeId();
    if (ta == QMetaType::QString && tb == QMetaType::QString)
        return compareText(*static_cast<const QString *>(a.constData()), *static_cast<const QString *>(b.constData()));
    if (ta == QMetaType::QDateTime && tb == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (ta == QMetaType::QDate && tb == QMetaType::QDate) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // A QDate next to a QDateTime ends up here: "2024-03-05" is a prefix of "2024-03-05 00:00:00"
    // and is compared as text, with no conversion to a common type.
    return compareText(valueText(a), valueText(b));
}

// Precomputes for each cell its category and one integer, because building a collation key for
// every comparison of a sort would be costly. The QVariants pointed to must outlive this object,
// since compare() goes back to them for dates.
SortColumn::SortColumn(const std::vector<const QVariant *> &values, bool numericField) : m_values(values)
{
    m_cells.resize(values.size());
    // Each distinct text once: its key, then its place among all of them.
    QHash<QString, int> seen;
    seen.reserve(qsizetype(values.size()));
    std::vector<QString> texts;
    texts.reserve(values.size());
    // Cell::rank changes meaning on the way. For a number it is the index into m_numbers and stays
    // so; for text it is first the index into texts and is replaced by the sorted place at the end
    // of the constructor. For null it is unused.
    for (size_t i = 0; i < values.size(); ++i) {
        Cell &cell = m_cells[i];
        const QVariant &v = *values[i];
        Num num;
        cell.category = quint8(sortCategory(v, numericField, &num));
        if (cell.category == 1) {
            cell.rank = int(m_numbers.size());
            m_numbers.push_back(num);
        }
        if (cell.category != 2)
            continue;
        const int t = v.typeId();
        // Dates get a text rank like other text, for comparison with cells of another type, and
        // are flagged so that two of the same type can be compared by value.
        cell.chronological = t == QMetaType::QDateTime || t == QMetaType::QDate;
        const QString text = t == QMetaType::QString ? *static_cast<const QString *>(v.constData()) : valueText(v);
        auto it = seen.constFind(text);
        if (it == seen.cend()) {
            it = seen.insert(text, int(texts.size()));
            texts.push_back(text);
        }
        cell.rank = *it;
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString &text : texts)
        keys.push_back(sql::pinyinSortKey(text));
    // Sorts indexes rather than the texts, because the cells still refer to texts by index.
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        const int c = keys[size_t(x)].compare(keys[size_t(y)]);
        // Distinct texts can have equal collation keys; the plain comparison breaks the tie, so
        // two different texts receive different ranks and the order is the same on each run.
        return c != 0 ? c < 0 : QString::compare(texts[size_t(x)], texts[size_t(y)]) < 0;
    });
    // Inverts the sorted list. If texts holds "b" at 0 and "a" at 1, order is [1, 0], and rank[1]
    // = 0, rank[0] = 1, so cells with "a" get 0 and cells with "b" get 1.
    std::vector<int> rank(texts.size());
    for (size_t k = 0; k < order.size(); ++k)
        rank[size_t(order[k])] = int(k);
    for (Cell &cell : m_cells)
        if (cell.category == 2)
            cell.rank = rank[size_t(cell.rank)];
}

// Takes row positions in the vector given to the constructor and does no bounds check. The result
// is negative, zero or positive.
int SortColumn::compare(size_t a, size_t b) const
{
    const Cell x = m_cells[a], y = m_cells[b];
    if (x.category != y.category)
        return x.category < y.category ? -1 : 1;
    if (x.category == 0)
        return 0;
    if (x.category == 1)
        return compareNum(m_numbers[size_t(x.rank)], m_numbers[size_t(y.rank)]);
    // The rank comes from text without milliseconds, so two date-times within the same second
    // would tie. Values of the same type are therefore compared directly, while a date against a
    // date-time still uses the rank.
    if (x.chronological && y.chronological) {
        const QVariant &p = *m_values[a], &q = *m_values[b];
        const int t = p.typeId();
        if (t == q.typeId())
            return compareForSort(p, q, false);
    }
    return x.rank < y.rank ? -1 : (x.rank > y.rank ? 1 : 0);
}

// Two nulls are equal and a null differs from any non-null value. Numbers match across types, so
// integer 1, double 1.0 and true are the same; other differing types match by text, so a QDate
// equals the string "2024-03-05" for that day.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an && bn;
    const int ta = a.typeId(), tb = b.typeId();
    if (isNumericType(ta) && isNumericType(tb))
        return compareNum(toNum(a), toNum(b)) == 0;
    if (ta == tb)
        return a == b;
    return valueText(a) == valueText(b);
}

// Matches % as any run of characters, including none, and _ as exactly one. The whole text must be
// covered, so an empty pattern matches just an empty text. There is no escape character: a % in
// the pattern is a wildcard even where the text has a % too.
bool likeMatch(QStringView s, QStringView p, Qt::CaseSensitivity cs)
{
    auto same = [cs](QChar x, QChar y) {
        return cs == Qt::CaseSensitive ? x == y : x.toCaseFolded() == y.toCaseFolded();
    };
    qsizetype si = 0, pi = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == u'%') {
            starP = pi++;
            starS = si;
        } else if (pi < p.size() && (p[pi] == u'_' || same(p[pi], s[si]))) {
            ++si;
            ++pi;
        } else if (starP >= 0) {
            // On a mismatch, the most recent % takes one more character and matching resumes after
            // it. For "abab" against "%ab", the first "ab" uses up the pattern with text left, so
            // % grows to "a", then to "ab", and the final "ab" fits. Retrying the latest % is
            // enough, as an earlier one gains nothing by growing.
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // The text is used up; remaining % signs can match nothing, but anything else in the pattern
    // means failure.
    while (pi < p.size() && p[pi] == u'%')
        ++pi;
    return pi == p.size();
}

// ------------------------------------------------------------------------------------ parser

namespace {

// A token whose kind was not set is End, which advance() relies on at the end of the text. pos
// counts from 0, and fail() adds 1 when it shows it.
struct Token {
    enum Kind { End, Ident, String, Number, LParen, RParen, Comma, Op, Minus } kind = End;
    QString text;  // identifier name, string value, number text or operator
    bool quotedIdent = false;
    int pos = 0;
};

} // namespace

// Recursive-descent parser with one token of lookahead: on entry to each parse method m_tok is the
// first token not yet used, and on return it is the one after the parsed part. OR binds loosest,
// then AND, then NOT, so "not a = 1 and b = 2" means (not a = 1) and (b = 2). The text and
// callbacks are held by reference and must outlive the parser.
class FilterParser {
public:
    FilterParser(const QString &text, const std::function<int(const QString &)> &resolve,
                 const std::function<bool(int)> &numericField, RowFilter &out)
        : m_text(text), m_resolve(resolve), m_numericField(numericField), m_out(out)
    {
    }

    void run()
    {
        advance();
        m_out.m_root = parseOr();
        // parseOr() stops at the first token it cannot use, so without this check "a = 1 b = 2"
        // would be accepted with its second half ignored.
        if (m_tok.kind != Token::End)
            fail(QStringLiteral("多余的内容“%1”").arg(tokenText()),
                 QStringLiteral("unexpected '%1'").arg(tokenText()));
    }

private:
    [[noreturn]] void fail(const QString &zh, const QString &en, int pos = -1) const
    {
        // Without an explicit position the error points at the current token. Callers that have
        // already advanced pass the position they saved.
        const int at = pos >= 0 ? pos : m_tok.pos;
        throw DbError(QStringLiteral("过滤条件“%1”有误：%2").arg(m_text, zh), DbError::Kind::General,
                      QStringLiteral("filter \"%1\": %2 at position %3").arg(m_text, en).arg(at + 1));
    }

    QString tokenText() const
    {
        switch (m_tok.kind) {
        case Token::End: return QStringLiteral("<end>");
        case Token::String: return QLatin1Char('\'') + m_tok.text + QLatin1Char('\'');
        case Token::LParen: return QStringLiteral("(");
        case Token::RParen: return QStringLiteral(")");
        case Token::Comma: return QStringLiteral(",");
        case Token::Minus: return QStringLiteral("-");
        default: return m_tok.text;
        }
    }

    static bool identStart(QChar c)
    {
        // isLetter() covers all Unicode letters, so Chinese field names can be written without
        // brackets.
        return c.isLetter() || c == u'_' || c == u'#' || c == u'@' || c == u'$';
    }
    static bool identPart(QChar c) { return identStart(c) || c.isDigit(); }

    // Scans the next token from m_pos into m_tok and leaves m_pos just behind it. Malformed input
    // throws instead of yielding a token.
    void advance()
    {
        const QString &s = m_text;
        qsizetype &i = m_pos;
        while (i < s.size() && s[i].isSpace())
            ++i;
        m_tok = Token();
        m_tok.pos = int(i);
        if (i >= s.size())
            return;
        const QChar c = s[i];
        if (c == u'(') { m_tok.kind = Token::LParen; ++i; return; }
        if (c == u')') { m_tok.kind = Token::RParen; ++i; return; }
        if (c == u',') { m_tok.kind = Token::Comma; ++i; return; }
        // Minus is its own token and is joined to a number in parseOperand(); there is no
        // arithmetic, so "a-1" fails for lack of a comparison operator.
        if (c == u'-') { m_tok.kind = Token::Minus; ++i; return; }
        if (c == u'=' || c == u'<' || c == u'>' || c == u'!') {
            QString op(c);
            ++i;
            if (i < s.size()) {
                const QChar n = s[i];
                if ((c == u'<' && (n == u'>' || n == u'=')) || (c == u'>' && n == u'=')
                    || (c == u'!' && n == u'=') || (c == u'=' && n == u'=')) {
                    op += n;
                    ++i;
                }
            }
            if (op == QStringLiteral("!"))
                fail(QStringLiteral("无法识别的符号“!”"), QStringLiteral("unknown symbol '!'"), m_tok.pos);
            m_tok.kind = Token::Op;
            m_tok.text = op;
            return;
        }
        if (c == u'\'') {
            QString v;
            ++i;
            for (;;) {
                if (i >= s.size())
                    fail(QStringLiteral("字符串缺少结尾的单引号"), QStringLiteral("unterminated string"),
                         m_tok.pos);
                if (s[i] == u'\'') {
                    // A doubled quote stands for one quote inside the string, so 'it''s' yields
                    // it's. A single quote ends it.
                    if (i + 1 < s.size() && s[i + 1] == u'\'') {
                        v += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            m_tok.kind = Token::String;
            m_tok.text = v;
            return;
        }
        if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? u']' : u'"';
            const qsizetype end = s.indexOf(close, i + 1);
            if (end < 0)
                fail(QStringLiteral("字段名缺少结尾的“%1”").arg(close),
                     QStringLiteral("unterminated quoted name"), m_tok.pos);
            m_tok.kind = Token::Ident;
            // The flag keeps a quoted name from being taken as a keyword, so a field called "and"
            // can be written [and].
            m_tok.quotedIdent = true;
            m_tok.text = s.mid(i + 1, end - i - 1);
            i = end + 1;
            return;
        }
        if ((c.isDigit() && c.unicode() < 128) || (c == u'.' && i + 1 < s.size() && s[i + 1].isDigit())) {
            const qsizetype start = i;
            // Any mix of digits and dots is collected here; text such as "1.2.3" is rejected
            // later, when parseNumber() fails in parseOperand().
            while (i < s.size() && ((s[i].isDigit() && s[i].unicode() < 128) || s[i] == u'.'))
                ++i;
            if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                // The exponent is consumed just when a digit follows. In "1e" the e stays behind,
                // and the next check reports it as a malformed number, as it does for "12abc".
                if (j < s.size() && s[j].isDigit()) {
                    i = j;
                    while (i < s.size() && s[i].isDigit())
                        ++i;
                }
            }
            if (i < s.size() && identStart(s[i]))
                fail(QStringLiteral("数字“%1”后有多余的字符").arg(s.mid(start, i - start + 1)),
                     QStringLiteral("malformed number"), int(start));
            m_tok.kind = Token::Number;
            m_tok.text = s.mid(start, i - start);
            return;
        }
        if (identStart(c)) {
            const qsizetype start = i;
            while (i < s.size() && identPart(s[i]))
                ++i;
            m_tok.kind = Token::Ident;
            m_tok.text = s.mid(start, i - start);
            return;
        }
        fail(QStringLiteral("无法识别的符号“%1”").arg(c), QStringLiteral("unknown symbol '%1'").arg(c),
             m_tok.pos);
    }

    bool isKeyword(const char *kw) const
    {
        return m_tok.kind == Token::Ident && !m_tok.quotedIdent
               && m_tok.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }

    bool isReserved() const
    {
        static const char *const words[] = {"and", "or", "not", "like", "is", "null", "true", "false"};
        for (const char *w : words)
            if (isKeyword(w))
                return true;
        return false;
    }

    // Returns the node's index, which stays valid while m_nodes grows, unlike a pointer. Operands
    // are added before the node that uses them, so children have lower indexes than their parent.
    int add(RowFilter::Node n)
    {
        m_out.m_nodes.push_back(std::move(n));
        return int(m_out.m_nodes.size() - 1);
    }

    int parseOr()
    {
        int left = parseAnd();
        while (isKeyword("or")) {
            advance();
            RowFilter::Node n;
            n.kind = RowFilter::Node::Or;
            n.a = left;
            n.b = parseAnd();
            // Each result becomes the left side of the next, so "a or b or c" is grouped as (a or
            // b) or c and eval() tests the terms in written order.
            left = add(std::move(n));
        }
        return left;
    }

    int parseAnd()
    {
        int left = parseNot();
        while (isKeyword("and")) {
            advance();
            RowFilter::Node n;
            n.kind = RowFilter::Node::And;
            n.a = left;
            n.b = parseNot();
            left = add(std::move(n));
        }
        return left;
    }

    int parseNot()
    {
        if (isKeyword("not")) {
            advance();
            RowFilter::Node n;
            n.kind = RowFilter::Node::Not;
            // Recursing here rather than into parsePrimary() allows repeated negation such as "not
            // not a = 1".
            n.a = parseNot();
            return add(std::move(n));
        }
        return parsePrimary();
    }

    int parsePrimary()
    {
        // Parentheses enclose whole conditions, not values: "(a) = 1" fails because a comparison
        // is expected before the closing parenthesis.
        if (m_tok.kind == Token::LParen) {
            const int open = m_tok.pos;
            advance();
            const int inner = parseOr();
            if (m_tok.kind != Token::RParen)
                fail(QStringLiteral("括号不配对"), QStringLiteral("missing ')' for '(' at position %1").arg(open + 1));
            advance();
            return inner;
        }
        if (isKeyword("true") || isKeyword("false")) {
            // A lone True / False (not followed by a comparison) is a constant condition.
            const bool value = isKeyword("true");
            // Telling "True" from "True = a" needs a look one token further. Scanning changes just
            // m_tok and m_pos, so restoring both rewinds completely and parseComparison() starts
            // again at the word.
            const Token saved = m_tok;
            const qsizetype savedPos = m_pos;
            advance();
            if (m_tok.kind != Token::Op && !isKeyword("like") && !isKeyword("is") && !isKeyword("not")) {
                RowFilter::Node n;
                n.kind = RowFilter::Node::Const;
                n.constant = value;
                return add(std::move(n));
            }
            m_tok = saved;
            m_pos = savedPos;
        }
        return parseComparison();
    }

    RowFilter::Operand parseOperand()
    {
        RowFilter::Operand o;
        // Saved because the number branch may move past a minus sign, and the error should point
        // at the start of the operand.
        const int at = m_tok.pos;
        switch (m_tok.kind) {
        case Token::String:
            o.kind = RowFilter::Operand::Literal;
            o.text = m_tok.text;
            o.value = m_tok.text;
            // A quoted value remains text but remembers whether it reads as a number, so '10' can
            // be compared by value with a numeric side without being parsed again for each row.
            o.literalParses = parseNumber(o.text, &o.num);
            advance();
            return o;
        case Token::Minus:
        case Token::Number: {
            QString text;
            if (m_tok.kind == Token::Minus) {
                advance();
                if (m_tok.kind != Token::Number)
                    fail(QStringLiteral("“-”后应为数字"), QStringLiteral("number expected after '-'"));
                // The sign is attached before parsing, so -9223372036854775808 is still an exact
                // integer, while its digits alone would exceed qint64 and become a double.
                text = QLatin1Char('-') + m_tok.text;
            } else {
                text = m_tok.text;
            }
            if (!parseNumber(text, &o.num))
                fail(QStringLiteral("数字“%1”格式不对").arg(text), QStringLiteral("malformed number"), at);
            o.kind = RowFilter::Operand::Literal;
            o.literalIsNumber = true;
            o.text = text;
            o.value = o.num.isInt ? QVariant(o.num.i) : QVariant(o.num.d);
            advance();
            return o;
        }
        case Token::Ident:
            if (isKeyword("null")) {
                o.kind = RowFilter::Operand::NullLiteral;
                advance();
                return o;
            }
            if (isKeyword("true") || isKeyword("false")) {
                o.kind = RowFilter::Operand::Literal;
                // True and False act as the numbers 1 and 0, so they match boolean cells as well
                // as integer ones.
                o.literalIsNumber = true;
                o.num.i = isKeyword("true") ? 1 : 0;
                o.text = QString::number(o.num.i);
                o.value = o.num.i;
                advance();
                return o;
            }
            if (isReserved())
                fail(QStringLiteral("“%1”处应为字段名或值").arg(m_tok.text),
                     QStringLiteral("field or value expected, found '%1'").arg(m_tok.text));
            o.kind = RowFilter::Operand::Field;
            // Names are resolved while parsing, so an unknown field fails at once and rows are
            // later read by index. A negative index from the callback means there is no such
            // field.
            o.field = m_resolve(m_tok.text);
            if (o.field < 0)
                fail(QStringLiteral("字段“%1”不存在").arg(m_tok.text),
                     QStringLiteral("unknown field '%1'").arg(m_tok.text), at);
            o.numericField = m_numericField(o.field);
            advance();
            return o;
        case Token::End:
            fail(QStringLiteral("条件不完整"), QStringLiteral("unexpected end"));
        default:
            fail(QStringLiteral("“%1”处应为字段名或值").arg(tokenText()),
                 QStringLiteral("field or value expected, found '%1'").arg(tokenText()));
        }
    }

    // Handles the three forms that follow a left operand: IS [NOT] NULL, [NOT] LIKE and a
    // comparison operator. The left side may be a literal, so "1 = a" is valid, but a chain such
    // as "a = b = c" is left unfinished here and rejected by run().
    int parseComparison()
    {
        RowFilter::Node n;
        n.l = parseOperand();
        if (isKeyword("is")) {
            advance();
            n.kind = RowFilter::Node::IsNull;
            if (isKeyword("not")) {
                n.negate = true;
                advance();
            }
            if (!isKeyword("null"))
                fail(QStringLiteral("IS 后应为 Null"), QStringLiteral("NULL expected after IS"));
            advance();
            return add(std::move(n));
        }
        if (isKeyword("not") || isKeyword("like")) {
            // A NOT after an operand belongs to LIKE; the prefix form has already been taken by
            // parseNot().
            if (isKeyword("not")) {
                n.negate = true;
                advance();
                if (!isKeyword("like"))
                    fail(QStringLiteral("NOT 后应为 LIKE"), QStringLiteral("LIKE expected after NOT"));
            }
            advance();
            n.kind = RowFilter::Node::Like;
            n.r = parseOperand();
            return add(std::move(n));
        }
        if (m_tok.kind != Token::Op) {
            if (m_tok.kind == Token::End)
                fail(QStringLiteral("条件不完整，缺少比较符"), QStringLiteral("comparison operator expected at end"));
            fail(QStringLiteral("“%1”处应为比较符").arg(tokenText()),
                 QStringLiteral("comparison operator expected, found '%1'").arg(tokenText()));
        }
        // Copied before advance() replaces the token. The last branch can assume ">=" because
        // advance() produces no operator other than those tested above it.
        const QString op = m_tok.text;
        using Op = RowFilter::Op;
        if (op == QStringLiteral("=") || op == QStringLiteral("=="))
            n.op = Op::Eq;
        else if (op == QStringLiteral("<>") || op == QStringLiteral("!="))
            n.op = Op::Ne;
        else if (op == QStringLiteral("<"))
            n.op = Op::Lt;
        else if (op == QStringLiteral(">"))
            n.op = Op::Gt;
        else if (op == QStringLiteral("<="))
            n.op = Op::Le;
        else
            n.op = Op::Ge;
        advance();
        n.kind = RowFilter::Node::Compare;
        n.r = parseOperand();
        return add(std::move(n));
    }

    const QString &m_text;
    const std::function<int(const QString &)> &m_resolve;
    const std::function<bool(int)> &m_numericField;
    RowFilter &m_out;
    qsizetype m_pos = 0;
    Token m_tok;
};

// Throws DbError on bad text, blank text included, so the caller gets either a complete filter or
// none. Both callbacks are used during this call and not kept by the filter.
std::shared_ptr<const RowFilter> RowFilter::parse(const QString &text,
                                                  const std::function<int(const QString &)> &resolve,
                                                  const std::function<bool(int)> &numericField)
{
    auto f = std::make_shared<RowFilter>();
    FilterParser p(text, resolve, numericField, *f);
    p.run();
    return f;
}

// ------------------------------------------------------------------------------------ evaluation

bool RowFilter::matches(const FieldValues &row) const
{
    // A negative root means there is no condition and each row passes. Filters from parse() do
    // have a root, since blank text is refused there.
    return m_root < 0 || eval(m_root, row);
}

namespace {

const QVariant &nullVariant()
{
    static const QVariant v;
    return v;
}

QVariant operandValue(const RowFilter::Operand &o, const RowFilter::FieldValues &row)
{
    if (o.kind == RowFilter::Operand::Field)
        return row(o.field);
    if (o.kind == RowFilter::Operand::Literal)
        return o.value;
    return nullVariant();
}

// Number of a side when the side is a number (a numeric value, a number literal, or a text of a
// field declared numeric that parses).
bool sideIsNumber(const RowFilter::Operand &o, const QVariant &v, Num *n)
{
    // A quoted literal is not a number by itself, even if it reads as one; it becomes one through
    // sideParses() when the other side is a number.
    if (o.kind == RowFilter::Operand::Literal) {
        if (o.literalIsNumber) {
            *n = o.num;
            return true;
        }
        return false;
    }
    if (isNumericType(v.typeId())) {
        *n = toNum(v);
        return true;
    }
    if (o.numericField && v.typeId() == QMetaType::QString)
        return parseNumber(*static_cast<const QString *>(v.constData()), n);
    return false;
}

// Number of a side that is a text parsing as a number.
bool sideParses(const RowFilter::Operand &o, const QVariant &v, Num *n)
{
    if (o.kind == RowFilter::Operand::Literal) {
        if (o.literalParses) {
            *n = o.num;
            return true;
        }
        return false;
    }
    if (v.typeId() == QMetaType::QString)
        return parseNumber(*static_cast<const QString *>(v.constData()), n);
    return false;
}

QString sideText(const RowFilter::Operand &o, const QVariant &v)
{
    // Literals use the text as it was written, so the number 1.50 stays "1.50" when it has to be
    // compared as text.
    return o.kind == RowFilter::Operand::Literal ? o.text : valueText(v);
}

} // namespace

// Compares numerically if one side is a number and the other is or parses as one, and otherwise as
// case-sensitive text. A cell "10" against '9' is thus smaller as text in an ordinary field, but
// greater if the field is declared numeric; against an unquoted 9 it is greater in both.
bool RowFilter::evalCompare(const Node &n, const FieldValues &row) const
{
    // The written word Null has its own meaning: "a = Null" tests for null and "a <> Null" for not
    // null, while the ordering operators give false.
    if (n.l.kind == Operand::NullLiteral || n.r.kind == Operand::NullLiteral) {
        const Operand &other = n.l.kind == Operand::NullLiteral ? n.r : n.l;
        const bool isNull = other.kind == Operand::NullLiteral || operandValue(other, row).isNull();
        if (n.op == Op::Eq)
            return isNull;
        if (n.op == Op::Ne)
            return !isNull;
        return false;
    }
    // operandValue() returns by value; binding the result to a const reference keeps the temporary
    // alive to the end of the function.
    const QVariant &a = operandValue(n.l, row);
    const QVariant &b = operandValue(n.r, row);
    // A null cell fails every comparison with a value, <> included. The result is plain false, not
    // SQL's unknown, so for a null a "a <> 1" rejects the row while "not (a = 1)" accepts it.
    if (a.isNull() || b.isNull())
        return false;
    int c;
    Num na, nb;
    const bool aNum = sideIsNumber(n.l, a, &na);
    const bool bNum = sideIsNumber(n.r, b, &nb);
    if (aNum && bNum)
        c = compareNum(na, nb);
    else if (aNum && sideParses(n.r, b, &nb))
        c = compareNum(na, nb);
    else if (bNum && sideParses(n.l, a, &na))
        c = compareNum(na, nb);
    else
        c = QString::compare(sideText(n.l, a), sideText(n.r, b), Qt::CaseSensitive);
    switch (n.op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    }
    return false;
}

// Recurses over node indexes. AND and OR stop as soon as the left side decides, so fields on the
// right may not be fetched for that row.
bool RowFilter::eval(int index, const FieldValues &row) const
{
    const Node &n = m_nodes[size_t(index)];
    switch (n.kind) {
    case Node::And:
        return eval(n.a, row) && eval(n.b, row);
    case Node::Or:
        return eval(n.a, row) || eval(n.b, row);
    case Node::Not:
        return !eval(n.a, row);
    case Node::Const:
        return n.constant;
    case Node::IsNull: {
        const bool isNull = n.l.kind == Operand::NullLiteral || operandValue(n.l, row).isNull();
        return n.negate ? !isNull : isNull;
    }
    case Node::Like: {
        const QVariant &a = operandValue(n.l, row);
        const QVariant &b = operandValue(n.r, row);
        // A null on either side gives false before negate is applied, so neither LIKE nor NOT LIKE
        // accepts such a row.
        if (a.isNull() || b.isNull() || n.l.kind == Operand::NullLiteral || n.r.kind == Operand::NullLiteral)
            return false;
        const bool m = likeMatch(sideText(n.l, a), sideText(n.r, b), Qt::CaseSensitive);
        return n.negate ? !m : m;
    }
    case Node::Compare:
        return evalCompare(n, row);
    }
    return false;
}

} // namespace tavro::detail
