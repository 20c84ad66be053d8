#include "sqlitebuiltins.h"

#include "tavro/platform/gridround.h"
#include "tavro/platform/numbertext.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqltext.h"
#include "sqliteguard.h"
#include "sqlitepattern.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <QVariant>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tavro::sqlitebuiltins {

namespace {

sqlitepattern::Budget budgetOf(sqlite3_context *ctx)
{
    auto *clock = static_cast<GuardClock *>(sqlite3_user_data(ctx));
    return clock && clock->active ? sqlitepattern::Budget{&GuardClock::expiredOf, clock} : sqlitepattern::Budget{};
}

QString textArg(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
}

QDate parseDay(sqlite3_value *v)
{
    // Stored dates start "yyyy-MM-dd": read the digits directly, as report conditions call this
    // for every row they scan; anything else goes through the general parser.
    const auto *p = reinterpret_cast<const unsigned char *>(sqlite3_value_text(v));
    if (p && sqlite3_value_bytes(v) >= 10 && p[4] == '-' && p[7] == '-') {
        int digits[8];
        const int at[8] = {0, 1, 2, 3, 5, 6, 8, 9};
        bool ok = true;
        for (int i = 0; i < 8 && ok; ++i) {
            ok = p[at[i]] >= '0' && p[at[i]] <= '9';
            digits[i] = p[at[i]] - '0';
        }
        if (ok && (sqlite3_value_bytes(v) == 10 || p[10] == ' ' || p[10] == 'T'))
            return QDate(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3], digits[4] * 10 + digits[5],
                         digits[6] * 10 + digits[7]);
    }
    const QString s = textArg(v).trimmed();
    return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
}

void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, sql::dateTimeText(QDateTime::currentDateTime()));
}

// GridRound(x, n): x rounded to n decimal places, the double C++ gives for it (RoundToPlaces).
void fnGridRound(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, RoundToPlaces(sqlite3_value_double(argv[0]), sqlite3_value_int(argv[1])));
}

// DayDiff(a, b): whole days from the date of a to the date of b.
void fnDayDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDate a = parseDay(argv[0]);
    const QDate b = parseDay(argv[1]);
    if (!a.isValid() || !b.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, a.daysTo(b));
}

void fnIsNumeric(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    if (t == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    sqlite3_result_int(ctx, isNumberText(textArg(argv[0])) ? 1 : 0);
}

// upper() and lower() of the embedded engine fold ASCII only; these fold every letter one code
// point at a time (simple case mapping), as PostgreSQL does, so case-insensitive searches find
// the same rows on both engines.
template <bool Upper> void fnFoldCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Searches fold every row's code and name: ASCII is folded byte by byte and the CJK blocks
    // U+3000..U+9FFF (three-byte sequences led by 0xE3..0xE9), which have no case, are copied,
    // without a round trip through QString. Any other text takes the code-point mapping below.
    const auto *bytes = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    if (GuardClock::stops(ctx, n))
        return;
    std::string fast;
    fast.reserve(size_t(n));
    bool plain = true;
    for (int i = 0; i < n && plain;) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            fast += char(Upper ? (b >= 'a' && b <= 'z' ? b - 32 : b) : (b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++i;
        } else if (b >= 0xE3 && b <= 0xE9 && i + 2 < n) {
            fast.append(reinterpret_cast<const char *>(bytes + i), 3);
            i += 3;
        } else {
            plain = false;
        }
    }
    if (plain) {
        sqlite3_result_text(ctx, fast.data(), int(fast.size()), SQLITE_TRANSIENT);
        return;
    }
    const QList<uint> in = textArg(argv[0]).toUcs4();
    std::u32string out;
    out.reserve(size_t(in.size()));
    for (const uint c : in)
        out += Upper ? char32_t(QChar::toUpper(c)) : char32_t(QChar::toLower(c));
    resultText(ctx, QString::fromUcs4(out.data(), qsizetype(out.size())));
}

QVariant valueOf(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default:
        return textArg(v);
    }
}

QVariant columnOf(sqlite3_stmt *st, int i)
{
    return valueOf(sqlite3_column_value(st, i));
}

void bindArg(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (v.isNull()) {
        sqlite3_bind_null(st, i);
    } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        sqlite3_bind_int64(st, i, v.toLongLong());
    } else if (v.typeId() == QMetaType::Double) {
        sqlite3_bind_double(st, i, v.toDouble());
    } else {
        const QByteArray b = v.toString().toUtf8();
        sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
    }
}

// instr() and replace() as the engine's own give them, but searching in linear time (memmem):
// the engine's compare every position with the whole pattern, which takes minutes over texts of
// a few megabytes, inside one call, where nothing can stop a read at its time limit.

// memmem over windows that grow from twice the pattern: a checked memmem (the address sanitizer)
// looks at the whole range it is given, and one call over the rest of a long text per match made
// a replace of many matches take the square of the text's length.
const char *findIn(const char *from, const char *end, const char *pattern, size_t nPattern)
{
    size_t window = std::max<size_t>(2 * nPattern, 256);
    while (size_t(end - from) >= nPattern) {
        const size_t len = std::min(window, size_t(end - from));
        if (const void *at = memmem(from, len, pattern, nPattern))
            return static_cast<const char *>(at);
        if (len == size_t(end - from))
            return nullptr;
        from += len - nPattern + 1;   // a match not wholly in this window starts past its last start
        window *= 2;
    }
    return nullptr;
}

void fnInstr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int typeHaystack = sqlite3_value_type(argv[0]);
    const int typeNeedle = sqlite3_value_type(argv[1]);
    if (typeHaystack == SQLITE_NULL || typeNeedle == SQLITE_NULL)
        return;
    // Both blobs: bytes; otherwise characters of the texts.
    const bool bytes = typeHaystack == SQLITE_BLOB && typeNeedle == SQLITE_BLOB;
    const char *hay = bytes ? static_cast<const char *>(sqlite3_value_blob(argv[0])) : reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const qsizetype nHay = sqlite3_value_bytes(argv[0]);
    const char *needle = bytes ? static_cast<const char *>(sqlite3_value_blob(argv[1])) : reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const qsizetype nNeedle = sqlite3_value_bytes(argv[1]);
    if (GuardClock::stops(ctx, nHay))
        return;
    if (nNeedle == 0) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    if (!hay || !needle) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const char *from = hay;
    for (;;) {
        const char *p = findIn(from, hay + nHay, needle, size_t(nNeedle));
        if (!p) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        // A text matches at a character's start only.
        if (!bytes && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) {
            from = p + 1;
            continue;
        }
        qint64 n = 1;
        for (const char *q = hay; q < p; ++q)
            if (bytes || (static_cast<unsigned char>(*q) & 0xC0) != 0x80)
                ++n;
        sqlite3_result_int64(ctx, n);
        return;
    }
}

void fnReplace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const char *str = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    if (!str)
        return;
    const qsizetype nStr = sqlite3_value_bytes(argv[0]);
    if (GuardClock::stops(ctx, nStr))
        return;
    const char *pattern = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    if (!pattern)
        return;
    if (!*pattern) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const qsizetype nPattern = sqlite3_value_bytes(argv[1]);
    const char *rep = reinterpret_cast<const char *>(sqlite3_value_text(argv[2]));
    if (!rep)
        return;
    const qsizetype nRep = sqlite3_value_bytes(argv[2]);
    const qint64 limit = GuardClock::builtLimitOf(ctx);
    std::string out;
    const char *from = str;
    const char *end = str + nStr;
    while (const char *p = findIn(from, end, pattern, size_t(nPattern))) {
        out.append(from, size_t(p - from));
        out.append(rep, size_t(nRep));
        from = p + nPattern;
        if (qint64(out.size()) > limit) {
            sqlite3_result_error_toobig(ctx);
            return;
        }
    }
    out.append(from, size_t(end - from));
    if (qint64(out.size()) > limit) {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// LIKE (case-sensitive, as the connection sets it) and GLOB as the engine's own, searching in
// steps that ask the guarded read's clock; the engine's own cannot be stopped inside one call,
// nor between calls that follow one another with no loop between them.
void fnPattern(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool glob)
{
    const int nPattern = sqlite3_value_bytes(argv[0]);
    if (nPattern > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    char32_t escape = 0;
    if (argc == 3) {
        const auto *e = reinterpret_cast<const char *>(sqlite3_value_text(argv[2]));
        if (!e)
            return;
        // exactly one character, as the engine reads characters
        const auto *z = reinterpret_cast<const unsigned char *>(e);
        const unsigned char *end = z + strlen(e);
        escape = z < end ? sqlitepattern::readChar(z, end) : 0;
        if (z != end || end == reinterpret_cast<const unsigned char *>(e)) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    const auto *pattern = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    if (!pattern || !text)
        return;
    const qsizetype nText = sqlite3_value_bytes(argv[1]);
    if (GuardClock::stops(ctx, nText))
        return;
    const sqlitepattern::Budget budget = budgetOf(ctx);
    const sqlitepattern::Match m = glob ? sqlitepattern::glob(pattern, nPattern, text, nText, budget)
                                        : sqlitepattern::like(pattern, nPattern, text, nText, argc == 3 ? &escape : nullptr, budget);
    if (m == sqlitepattern::Match::Stopped)
        sqlite3_result_error(ctx, "interrupted", -1);
    else
        sqlite3_result_int(ctx, m == sqlitepattern::Match::Yes ? 1 : 0);
}

void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    fnPattern(ctx, argc, argv, false);
}

void fnGlob(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    fnPattern(ctx, argc, argv, true);
}

// trim(), ltrim() and rtrim() of a set of characters as the engine's own, looking each character
// up in the set: the engine's compare every character with the whole set, which over a set of a
// few megabytes takes hours inside one call. Sides: 1 the start, 2 the end, 3 both.
template <int Sides> void fnTrimSet(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    const auto *in = sqlite3_value_text(argv[0]);
    if (!in)
        return;
    qsizetype nIn = sqlite3_value_bytes(argv[0]);
    const auto *set = sqlite3_value_text(argv[1]);
    if (!set)
        return;
    if (GuardClock::stops(ctx, nIn + sqlite3_value_bytes(argv[1])))
        return;
    // The set's characters (a lead byte and its continuation bytes), each at its first place: where
    // characters of different lengths match, the one first in the set is taken, as the engine does.
    std::unordered_map<std::string_view, int> first;
    std::vector<int> lengths;
    int index = 0;
    for (const unsigned char *z = set; *z; ++index) {
        const unsigned char *from = z;
        if (*z++ >= 0xC0)
            while ((*z & 0xC0) == 0x80)
                ++z;
        const int len = int(quint8(z - from));
        first.try_emplace(std::string_view(reinterpret_cast<const char *>(from), size_t(len)), index);
        if (std::find(lengths.begin(), lengths.end(), len) == lengths.end())
            lengths.push_back(len);
    }
    // The length of the set's character at a place (0: none); at(len) is where one of len bytes
    // would begin.
    const auto matchAt = [&](auto at) {
        int best = -1, bestLength = 0;
        for (const int len : lengths) {
            if (len > nIn)
                continue;
            const auto found = first.find(std::string_view(reinterpret_cast<const char *>(at(len)), size_t(len)));
            if (found != first.end() && (best < 0 || found->second < best)) {
                best = found->second;
                bestLength = len;
            }
        }
        return bestLength;
    };
    if (Sides & 1) {
        while (int len = nIn > 0 ? matchAt([&](int) { return in; }) : 0) {
            in += len;
            nIn -= len;
        }
    }
    if (Sides & 2) {
        while (int len = nIn > 0 ? matchAt([&](int l) { return in + nIn - l; }) : 0)
            nIn -= len;
    }
    sqlite3_result_text64(ctx, reinterpret_cast<const char *>(in), sqlite3_uint64(nIn), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// A function of the registry (SqlFunction): its lookup row read on the calling connection, then
// the C++ body.
void fnRegistered(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto *fn = static_cast<const SqlFunction *>(sqlite3_user_data(ctx));
    QVariantList args;
    for (int i = 0; i < argc; ++i)
        args << valueOf(argv[i]);
    QVariantList row;
    if (!fn->lookupSql.isEmpty()) {
        sqlite3 *h = sqlite3_context_db_handle(ctx);
        sqlite3_stmt *st = nullptr;
        const QByteArray text = fn->lookupSql.toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), text.size(), &st, nullptr) != SQLITE_OK) {
            sqlite3_result_error(ctx, sqlite3_errmsg(h), -1);
            sqlite3_finalize(st);
            return;
        }
        for (int i = 0; i < args.size() && i < sqlite3_bind_parameter_count(st); ++i)
            bindArg(st, i + 1, args.at(i));
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << columnOf(st, i);
        } else if (rc != SQLITE_DONE) {
            sqlite3_result_error(ctx, sqlite3_errmsg(h), -1);
            sqlite3_finalize(st);
            return;
        }
        sqlite3_finalize(st);
    }
    QVariant result;
    try {
        result = fn->compute(args, row);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
        return;
    }
    if (result.isNull())
        sqlite3_result_null(ctx);
    else if (result.typeId() == QMetaType::LongLong || result.typeId() == QMetaType::Int)
        sqlite3_result_int64(ctx, result.toLongLong());
    else if (result.typeId() == QMetaType::Double)
        sqlite3_result_double(ctx, result.toDouble());
    else
        resultText(ctx, result.toString());
}

// hex(), quote() and substr() as the engine's own give them, looking at a guarded read's clock
// first: over a value of megabytes each takes milliseconds inside the engine, where nothing stops a
// read, and a text can make thousands of such calls in one row. They are the platform's on every
// read (a function of the engine, once replaced on a connection, cannot be had back there).
void fnHex(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const auto *in = static_cast<const unsigned char *>(sqlite3_value_blob(argv[0]));
    const qsizetype n = sqlite3_value_bytes(argv[0]);
    if (GuardClock::stops(ctx, n))
        return;
    if (2 * qint64(n) > GuardClock::builtLimitOf(ctx)) {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out(size_t(n) * 2, '\0');
    for (qsizetype i = 0; i < n; ++i) {
        out[size_t(i) * 2] = kDigits[in[i] >> 4];
        out[size_t(i) * 2 + 1] = kDigits[in[i] & 15];
    }
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// substr(X, start[, length]): characters of a text, bytes of a blob; a start below 1 counts from
// the end, a negative length takes the characters before the start (the engine's arithmetic,
// its counts read as 32-bit integers).
void fnSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || (argc == 3 && sqlite3_value_type(argv[2]) == SQLITE_NULL))
        return;
    const int type = sqlite3_value_type(argv[0]);
    qint64 p1 = sqlite3_value_int(argv[1]);
    const unsigned char *z = nullptr;
    qint64 len = 0;
    const auto skipChar = [](const unsigned char *&q) {
        if (*q++ >= 0xC0)
            while ((*q & 0xC0) == 0x80)
                ++q;
    };
    if (type == SQLITE_BLOB) {
        z = static_cast<const unsigned char *>(sqlite3_value_blob(argv[0]));
        len = sqlite3_value_bytes(argv[0]);
        if (!z)
            return;
    } else {
        z = sqlite3_value_text(argv[0]);
        if (!z)
            return;
    }
    if (GuardClock::stops(ctx, sqlite3_value_bytes(argv[0])))
        return;
    if (type != SQLITE_BLOB && p1 < 0)
        for (const unsigned char *q = z; *q; ++len)
            skipChar(q);
    qint64 p2 = 0;
    bool negative = false;
    if (argc == 3) {
        p2 = sqlite3_value_int(argv[2]);
        if (p2 < 0) {
            p2 = -p2;
            negative = true;
        }
    } else {
        p2 = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
    }
    if (p1 < 0) {
        p1 += len;
        if (p1 < 0) {
            p2 = std::max<qint64>(0, p2 + p1);
            p1 = 0;
        }
    } else if (p1 > 0) {
        --p1;
    } else if (p2 > 0) {
        --p2;
    }
    if (negative) {
        p1 -= p2;
        if (p1 < 0) {
            p2 += p1;
            p1 = 0;
        }
    }
    if (type != SQLITE_BLOB) {
        for (; *z && p1; --p1)
            skipChar(z);
        const unsigned char *end = z;
        for (; *end && p2; --p2)
            skipChar(end);
        sqlite3_result_text64(ctx, reinterpret_cast<const char *>(z), sqlite3_uint64(end - z), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
        if (p1 + p2 > len)
            p2 = std::max<qint64>(0, len - p1);
        sqlite3_result_blob64(ctx, p2 > 0 ? z + p1 : z, sqlite3_uint64(p2), SQLITE_TRANSIENT);
    }
}

// The engine's own functions, run on a private connection that has nothing but the engine's
// built-ins, for those the platform gives in place of the engine's where it does not compute
// them itself (the JSON functions, quote() of a real number), so that they answer as the engine's.
class EngineCalls {
public:
    EngineCalls() = default;
    EngineCalls(const EngineCalls &) = delete;
    EngineCalls &operator=(const EngineCalls &) = delete;
    ~EngineCalls()
    {
        for (auto &[key, st] : m_statements)
            sqlite3_finalize(st);
        sqlite3_close(m_db);
    }

    void run(sqlite3_context *ctx, const GuardClock *clock, const char *name, int argc, sqlite3_value **argv)
    {
        if (!m_db && sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            sqlite3_result_error(ctx, sqlite3_errmsg(m_db), -1);
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        // A JSON value stays JSON for the function it is given to (the engine marks it so).
        std::string key(name);
        key += '/';
        for (int i = 0; i < argc; ++i)
            key += sqlite3_value_subtype(argv[i]) == kJsonSubtype ? 'j' : 'v';
        sqlite3_stmt *&st = m_statements[key];
        if (!st) {
            QByteArray text = QByteArray("SELECT ") + name + '(';
            for (int i = 0; i < argc; ++i) {
                const QByteArray arg = '?' + QByteArray::number(i + 1);
                text += (i ? ", " : "") + (key[strlen(name) + 1 + size_t(i)] == 'j' ? "json(" + arg + ')' : arg);
            }
            text += ')';
            if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
                sqlite3_result_error(ctx, sqlite3_errmsg(m_db), -1);
                sqlite3_finalize(st);
                m_statements.erase(key);
                return;
            }
        }
        // the caller's cap on built values holds here too
        sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, int(GuardClock::builtLimitOf(ctx, clock)));
        // The values are the caller's for the length of the call: bound where they lie.
        for (int i = 0; i < argc; ++i) {
            sqlite3_value *v = argv[i];
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER:
                sqlite3_bind_int64(st, i + 1, sqlite3_value_int64(v));
                break;
            case SQLITE_FLOAT:
                sqlite3_bind_double(st, i + 1, sqlite3_value_double(v));
                break;
            case SQLITE_TEXT:
                sqlite3_bind_text64(st, i + 1, reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_uint64(sqlite3_value_bytes(v)),
                                    SQLITE_STATIC, SQLITE_UTF8);
                break;
            case SQLITE_BLOB: {
                const void *p = sqlite3_value_blob(v);
                sqlite3_bind_blob64(st, i + 1, p ? p : "", sqlite3_uint64(sqlite3_value_bytes(v)), SQLITE_STATIC);
                break;
            }
            default:
                sqlite3_bind_null(st, i + 1);
                break;
            }
        }
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
        else if (rc == SQLITE_TOOBIG)
            sqlite3_result_error_toobig(ctx);
        else if (rc == SQLITE_NOMEM)
            sqlite3_result_error_nomem(ctx);
        else
            sqlite3_result_error(ctx, sqlite3_errmsg(m_db), -1);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }

private:
    static constexpr unsigned kJsonSubtype = 'J';
    sqlite3 *m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt *> m_statements;
};

// What the functions given through the engine's own get: the guarded read's clock and the private
// connection.
struct EngineCall {
    GuardClock *clock = nullptr;
    EngineCalls *engine = nullptr;
    const char *name = nullptr;
};

// The JSON functions: the clock, then the engine's own.
void fnThroughEngine(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *call = static_cast<EngineCall *>(sqlite3_user_data(ctx));
    qint64 bytes = 0;
    for (int i = 0; i < argc; ++i)
        bytes += sqlite3_value_bytes(argv[i]);
    if (!GuardClock::stops(ctx, call->clock, bytes))
        call->engine->run(ctx, call->clock, call->name, argc, argv);
}

// quote(): an SQL literal of the value; a real number as the engine writes it.
void fnQuote(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *call = static_cast<EngineCall *>(sqlite3_user_data(ctx));
    sqlite3_value *v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_text(ctx, "NULL", 4, SQLITE_STATIC);
        return;
    case SQLITE_INTEGER: {
        const std::string s = std::to_string(sqlite3_value_int64(v));
        sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
        return;
    }
    case SQLITE_FLOAT:
        call->engine->run(ctx, call->clock, "quote", 1, argv);
        return;
    default:
        break;
    }
    const bool blob = sqlite3_value_type(v) == SQLITE_BLOB;
    const auto *in = blob ? static_cast<const unsigned char *>(sqlite3_value_blob(v)) : sqlite3_value_text(v);
    // a text ends at its first NUL, as the engine reads it
    const qsizetype n = !in ? 0 : blob ? sqlite3_value_bytes(v) : qsizetype(strnlen(reinterpret_cast<const char *>(in), size_t(sqlite3_value_bytes(v))));
    if (GuardClock::stops(ctx, call->clock, n))
        return;
    std::string out;
    if (blob) {
        static const char kDigits[] = "0123456789ABCDEF";
        out.reserve(size_t(n) * 2 + 3);
        out += "X'";
        for (qsizetype i = 0; i < n; ++i) {
            out += kDigits[in[i] >> 4];
            out += kDigits[in[i] & 15];
        }
    } else {
        out.reserve(size_t(n) + 2);
        out += '\'';
        for (qsizetype i = 0; i < n; ++i) {
            out += char(in[i]);
            if (in[i] == '\'')
                out += '\'';
        }
    }
    out += '\'';
    if (qint64(out.size()) > GuardClock::builtLimitOf(ctx, call->clock)) {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// concat(X, ...) and concat_ws(SEP, X, ...) as newer engines give them (the texts of the values
// that are not NULL, joined; concat_ws NULL when its separator is), on every engine version:
// otherwise a newer engine's own would join values of megabytes, thousands of times in one row,
// with no check of the read's time.
template <bool WithSeparator> void fnConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < (WithSeparator ? 2 : 1)) {
        sqlite3_result_error(ctx, WithSeparator ? "wrong number of arguments to function concat_ws()" : "wrong number of arguments to function concat()", -1);
        return;
    }
    std::string_view separator;
    if (WithSeparator) {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return;
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        separator = std::string_view(p ? p : "", size_t(sqlite3_value_bytes(argv[0])));
    }
    qint64 bytes = 0;
    for (int i = 0; i < argc; ++i)
        bytes += sqlite3_value_bytes(argv[i]);
    if (GuardClock::stops(ctx, bytes))
        return;
    const qint64 limit = GuardClock::builtLimitOf(ctx);
    std::string out;
    bool first = true;
    for (int i = WithSeparator ? 1 : 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            continue;
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[i]));
        if (!p) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        if (!first)
            out.append(separator);
        first = false;
        out.append(p, size_t(sqlite3_value_bytes(argv[i])));
        if (qint64(out.size()) > limit) {
            sqlite3_result_error_toobig(ctx);
            return;
        }
    }
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// unhex(X[, Y]) as newer engines give it: the blob that the pairs of hexadecimal digits of X
// spell, the characters of Y that are not digits allowed between pairs; NULL for anything else.
void fnUnhex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc == 2 && sqlite3_value_type(argv[1]) == SQLITE_NULL))
        return;
    const auto *in = sqlite3_value_text(argv[0]);
    const qsizetype n = sqlite3_value_bytes(argv[0]);
    if (!in || GuardClock::stops(ctx, n + (argc == 2 ? sqlite3_value_bytes(argv[1]) : 0)))
        return;
    std::unordered_set<char32_t> ignored;
    if (argc == 2) {
        const auto *z = sqlite3_value_text(argv[1]);
        const unsigned char *end = z + sqlite3_value_bytes(argv[1]);
        while (z && z < end)
            ignored.insert(sqlitepattern::readChar(z, end));
    }
    const auto digit = [](unsigned char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string out;
    out.reserve(size_t(n / 2));
    const unsigned char *z = in;
    const unsigned char *end = in + n;
    while (z < end) {
        const int high = digit(*z);
        if (high < 0) {
            if (!ignored.count(sqlitepattern::readChar(z, end)))
                return;
            continue;
        }
        const int low = z + 1 < end ? digit(z[1]) : -1;
        if (low < 0)
            return;
        out += char(high * 16 + low);
        z += 2;
    }
    sqlite3_result_blob64(ctx, out.data(), out.size(), SQLITE_TRANSIENT);
}

// The pinyin collation (lengths in bytes). A sort held in memory compares its rows inside one step
// of the engine, where nothing asks the clock. The order takes the engine's UTF-8 as it stands (a collation in UTF-16 has the engine
// convert and allocate both sides at every comparison: 30,000 rows of fifty empty keys took
// 1.2 s in that one step), and past a guarded read's time it is the plain order of the bytes,
// which costs next to nothing, until the read stops at its next look at the clock.
int collatePinyin(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    const QByteArrayView ua(static_cast<const char *>(a), lengthA), ub(static_cast<const char *>(b), lengthB);
    if (GuardClock *clock = tlGuardedRead; clock && (clock->timedOut || ((++clock->calls & 63) == 0 && clock->expired())))
        return ua.compare(ub);
    // UTF-16 never takes more units than UTF-8 takes bytes
    QVarLengthArray<QChar, 128> wa(lengthA), wb(lengthB);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QChar *endA = decoder.appendToBuffer(wa.data(), ua);
    const QChar *endB = decoder.appendToBuffer(wb.data(), ub);
    return sql::comparePinyin(QStringView(wa.data(), endA), QStringView(wb.data(), endB));
}

} // namespace

struct Functions::Engine {
    explicit Engine(GuardClock *clock) : quote{clock, &calls, "quote"}, json{{clock, &calls, "json"},        {clock, &calls, "json_array"},
                                                                               {clock, &calls, "json_object"}, {clock, &calls, "json_array_length"},
                                                                               {clock, &calls, "json_extract"}, {clock, &calls, "json_type"},
                                                                               {clock, &calls, "json_valid"}} {}
    EngineCalls calls;
    EngineCall quote;
    EngineCall json[7];
};

Functions::Functions(GuardClock *clock) : m_clock(clock), m_engine(std::make_unique<Engine>(clock)) {}
Functions::~Functions() = default;

void Functions::install(sqlite3 *h)
{
    const int flags = SQLITE_UTF8;
    sqlite3_create_function(h, "GetDate", 0, flags, nullptr, fnGetDate, nullptr, nullptr);
    sqlite3_create_function(h, "DayDiff", 2, flags | SQLITE_DETERMINISTIC, nullptr, fnDayDiff, nullptr, nullptr);
    sqlite3_create_function(h, "IsNumeric", 1, flags | SQLITE_DETERMINISTIC, nullptr, fnIsNumeric, nullptr, nullptr);
    sqlite3_create_function(h, "GridRound", 2, flags | SQLITE_DETERMINISTIC, nullptr, fnGridRound, nullptr, nullptr);
    GuardClock *clock = m_clock;
    sqlite3_create_function(h, "upper", 1, flags | SQLITE_DETERMINISTIC, clock, fnFoldCase<true>, nullptr, nullptr);
    sqlite3_create_function(h, "lower", 1, flags | SQLITE_DETERMINISTIC, clock, fnFoldCase<false>, nullptr, nullptr);
    sqlite3_create_function(h, "instr", 2, flags | SQLITE_DETERMINISTIC, clock, fnInstr, nullptr, nullptr);
    sqlite3_create_function(h, "replace", 3, flags | SQLITE_DETERMINISTIC, clock, fnReplace, nullptr, nullptr);
    sqlite3_create_function(h, "hex", 1, flags | SQLITE_DETERMINISTIC, clock, fnHex, nullptr, nullptr);
    for (const char *name : {"substr", "substring"})
        for (const int args : {2, 3})
            sqlite3_create_function(h, name, args, flags | SQLITE_DETERMINISTIC, clock, fnSubstr, nullptr, nullptr);
    sqlite3_create_function(h, "quote", 1, flags | SQLITE_DETERMINISTIC, &m_engine->quote, fnQuote, nullptr, nullptr);
    for (EngineCall &call : m_engine->json)
        sqlite3_create_function(h, call.name, -1, flags | SQLITE_DETERMINISTIC, &call, fnThroughEngine, nullptr, nullptr);
    sqlite3_create_function(h, "trim", 2, flags | SQLITE_DETERMINISTIC, clock, fnTrimSet<3>, nullptr, nullptr);
    sqlite3_create_function(h, "ltrim", 2, flags | SQLITE_DETERMINISTIC, clock, fnTrimSet<1>, nullptr, nullptr);
    sqlite3_create_function(h, "rtrim", 2, flags | SQLITE_DETERMINISTIC, clock, fnTrimSet<2>, nullptr, nullptr);
    sqlite3_create_function(h, "glob", 2, flags | SQLITE_DETERMINISTIC, clock, fnGlob, nullptr, nullptr);
    sqlite3_create_function(h, "concat", -1, flags | SQLITE_DETERMINISTIC, clock, fnConcat<false>, nullptr, nullptr);
    sqlite3_create_function(h, "concat_ws", -1, flags | SQLITE_DETERMINISTIC, clock, fnConcat<true>, nullptr, nullptr);
    for (const int args : {1, 2})
        sqlite3_create_function(h, "unhex", args, flags | SQLITE_DETERMINISTIC, clock, fnUnhex, nullptr, nullptr);
    // LIKE is the platform's on every read: the engine's could not be put in place of the
    // guard's for a read begun while another statement of the connection is running. The
    // pragma that makes the engine's LIKE only marks the one in place as the LIKE while a
    // statement runs, so that a pattern with a fixed start still reads through an index.
    for (const int args : {2, 3})
        sqlite3_create_function(h, "like", args, flags | SQLITE_DETERMINISTIC, clock, fnLike, nullptr, nullptr);
    sqlite3_stmt *running = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT 1", -1, &running, nullptr) == SQLITE_OK && sqlite3_step(running) == SQLITE_ROW)
        sqlite3_exec(h, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
    sqlite3_finalize(running);
    sqlite3_create_collation(h, sql::PinyinCollation, SQLITE_UTF8, nullptr, collatePinyin);
    for (const SqlFunction &fn : sqlfunctions::all()) {
        const QByteArray name = fn.name.toUtf8();
        sqlite3_create_function_v2(h, name.constData(), fn.argCount, flags, new SqlFunction(fn), fnRegistered, nullptr, nullptr,
                                   [](void *p) { delete static_cast<SqlFunction *>(p); });
    }
}

} // namespace tavro::sqlitebuiltins
