#include "tavro/platform/connection.h"
#include "tavro/platform/numbertext.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/secretcolumns.h"
#include "tavro/platform/packedrow.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "sqlitepattern.h"
#include "guardvalues.h"
#include "sqliteshape.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <atomic>
#include <memory>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sqlite3.h>

namespace tavro {

namespace {

// A guarded read's time as the functions below ask it (their user data): a text can make any
// number of calls on long values between two of the engine's own checks, each inside the engine.
struct GuardClock {
    // The engine's LIKE wildcards (any run, one character, no set, case counts), where the engine
    // looks for them in a LIKE function's data: the connection's LIKE is the platform's, marked as
    // the LIKE, whose patterns the planner reads with these.
    const unsigned char likeWildcards[4] = {'%', '_', 0, 0};
    QDeadlineTimer deadline;
    bool active = false;
    bool timedOut = false;
    quint32 calls = 0;
    // The largest value a guarded read's text builds with the functions below; the engine's own
    // length limit is above it by what the read's columns hold as stored.
    qint64 builtLimit = 0;

    // True once the read's time is up.
    bool expired()
    {
        if (!active || !deadline.hasExpired())
            return false;
        timedOut = true;
        return true;
    }
    static bool expiredOf(void *self) { return static_cast<GuardClock *>(self)->expired(); }

    // Whether a call stops before it starts (told to the engine as the call's error): a call on a
    // long value asks the clock each time, others every 64th time.
    static bool stops(sqlite3_context *ctx, qint64 bytes) { return stops(ctx, static_cast<GuardClock *>(sqlite3_user_data(ctx)), bytes); }
    static bool stops(sqlite3_context *ctx, GuardClock *clock, qint64 bytes)
    {
        if (!clock || !clock->active || (bytes < kLongValue && (++clock->calls & 63) != 0) || !clock->expired())
            return false;
        sqlite3_result_error(ctx, "interrupted", -1);
        return true;
    }
    static constexpr qint64 kLongValue = 65536;

    // The longest value a call may build: the guarded read's cap, else the engine's limit.
    static qint64 builtLimitOf(sqlite3_context *ctx, const GuardClock *clock)
    {
        const qint64 engine = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
        return clock && clock->active ? std::min(engine, clock->builtLimit) : engine;
    }
    static qint64 builtLimitOf(sqlite3_context *ctx) { return builtLimitOf(ctx, static_cast<GuardClock *>(sqlite3_user_data(ctx))); }
};
static_assert(std::is_standard_layout_v<GuardClock>);

// The guarded read under way on this thread, if any: its clock, which the temporary files below ask.
thread_local GuardClock *tlGuardedRead = nullptr;

// The engine's temporary files (a sort's runs, spilled temporary tables) look at the guarded read's
// clock at each read and write: a sort of rows of megabytes merges its runs inside one step of the
// engine, where the progress handler is never asked (100 rows of 4 MB: 5.6 s). Past the read's
// time a read or write fails and so does the step. Files that are not temporary are the default
// file system's own objects, untouched. Installed as the default before any connection opens.
namespace tempfiles {

sqlite3_vfs *g_base = nullptr;
sqlite3_vfs g_vfs{};

struct File {
    sqlite3_file base{};            // its methods: the ones below
    sqlite3_file *real = nullptr;   // the default file system's file, right after this
};

sqlite3_file *realOf(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f)->real;
}

bool expired()
{
    return tlGuardedRead && tlGuardedRead->expired();
}

int xClose(sqlite3_file *f)
{
    sqlite3_file *r = realOf(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int xRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    if (expired())
        return SQLITE_IOERR_READ;
    sqlite3_file *r = realOf(f);
    return r->pMethods->xRead(r, buffer, amount, offset);
}
int xWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    if (expired())
        return SQLITE_IOERR_WRITE;
    sqlite3_file *r = realOf(f);
    return r->pMethods->xWrite(r, buffer, amount, offset);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size) { sqlite3_file *r = realOf(f); return r->pMethods->xTruncate(r, size); }
int xSync(sqlite3_file *f, int flags) { sqlite3_file *r = realOf(f); return r->pMethods->xSync(r, flags); }
int xFileSize(sqlite3_file *f, sqlite3_int64 *size) { sqlite3_file *r = realOf(f); return r->pMethods->xFileSize(r, size); }
int xLock(sqlite3_file *f, int lock) { sqlite3_file *r = realOf(f); return r->pMethods->xLock(r, lock); }
int xUnlock(sqlite3_file *f, int lock) { sqlite3_file *r = realOf(f); return r->pMethods->xUnlock(r, lock); }
int xCheckReservedLock(sqlite3_file *f, int *out) { sqlite3_file *r = realOf(f); return r->pMethods->xCheckReservedLock(r, out); }
int xFileControl(sqlite3_file *f, int op, void *arg) { sqlite3_file *r = realOf(f); return r->pMethods->xFileControl(r, op, arg); }
int xSectorSize(sqlite3_file *f) { sqlite3_file *r = realOf(f); return r->pMethods->xSectorSize(r); }
int xDeviceCharacteristics(sqlite3_file *f) { sqlite3_file *r = realOf(f); return r->pMethods->xDeviceCharacteristics(r); }
// No memory maps: every read of a temporary file goes through xRead.
int xFetch(sqlite3_file *, sqlite3_int64, int, void **pp)
{
    *pp = nullptr;
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file *, sqlite3_int64, void *) { return SQLITE_OK; }

const sqlite3_io_methods g_methods = {3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock,
                                      xFileControl, xSectorSize, xDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, xFetch, xUnfetch};

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    constexpr int kTemporary = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL;
    if (!(flags & kTemporary))
        return g_base->xOpen(g_base, name, f, flags, outFlags);
    auto *file = reinterpret_cast<File *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    file->real->pMethods = nullptr;
    const int rc = g_base->xOpen(g_base, name, file->real, flags, outFlags);
    // a file that did not open is closed by no one: it has no methods
    file->base.pMethods = rc == SQLITE_OK && file->real->pMethods ? &g_methods : nullptr;
    return rc;
}

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_base = sqlite3_vfs_find(nullptr);
        if (!g_base)
            return;
        g_vfs = *g_base;
        g_vfs.szOsFile = int(sizeof(File)) + g_base->szOsFile;
        g_vfs.zName = "tavro-guarded";
        g_vfs.pAppData = nullptr;
        g_vfs.xOpen = xOpen;
        // the base's own methods ask the base itself
        g_vfs.xDelete = [](sqlite3_vfs *, const char *name, int sync) { return g_base->xDelete(g_base, name, sync); };
        g_vfs.xAccess = [](sqlite3_vfs *, const char *name, int flags, int *out) { return g_base->xAccess(g_base, name, flags, out); };
        g_vfs.xFullPathname = [](sqlite3_vfs *, const char *name, int n, char *out) { return g_base->xFullPathname(g_base, name, n, out); };
        g_vfs.xDlOpen = [](sqlite3_vfs *, const char *name) { return g_base->xDlOpen(g_base, name); };
        g_vfs.xDlError = [](sqlite3_vfs *, int n, char *out) { g_base->xDlError(g_base, n, out); };
        g_vfs.xDlSym = [](sqlite3_vfs *, void *h, const char *sym) { return g_base->xDlSym(g_base, h, sym); };
        g_vfs.xDlClose = [](sqlite3_vfs *, void *h) { g_base->xDlClose(g_base, h); };
        g_vfs.xRandomness = [](sqlite3_vfs *, int n, char *out) { return g_base->xRandomness(g_base, n, out); };
        g_vfs.xSleep = [](sqlite3_vfs *, int us) { return g_base->xSleep(g_base, us); };
        g_vfs.xCurrentTime = [](sqlite3_vfs *, double *out) { return g_base->xCurrentTime(g_base, out); };
        g_vfs.xGetLastError = [](sqlite3_vfs *, int n, char *out) { return g_base->xGetLastError(g_base, n, out); };
        if (g_base->iVersion >= 2)
            g_vfs.xCurrentTimeInt64 = [](sqlite3_vfs *, sqlite3_int64 *out) { return g_base->xCurrentTimeInt64(g_base, out); };
        if (g_base->iVersion >= 3) {
            g_vfs.xSetSystemCall = [](sqlite3_vfs *, const char *name, sqlite3_syscall_ptr p) { return g_base->xSetSystemCall(g_base, name, p); };
            g_vfs.xGetSystemCall = [](sqlite3_vfs *, const char *name) { return g_base->xGetSystemCall(g_base, name); };
            g_vfs.xNextSystemCall = [](sqlite3_vfs *, const char *name) { return g_base->xNextSystemCall(g_base, name); };
        }
        sqlite3_vfs_register(&g_vfs, 1);
    });
}

} // namespace tempfiles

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
        const void *at = memmem(from, size_t(hay + nHay - from), needle, size_t(nNeedle));
        if (!at) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        const char *p = static_cast<const char *>(at);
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
    while (const void *at = memmem(from, size_t(end - from), pattern, size_t(nPattern))) {
        const char *p = static_cast<const char *>(at);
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

class SqliteDriver final : public SqlDriver {
public:
    QString engineName() const override { return QStringLiteral("sqlite"); }
    QString qtDriverName() const override { return QStringLiteral("QSQLITE"); }
    sql::Dialect dialect() const override { return sql::Dialect::SQLite; }

    void open(Connection &conn, QSqlDatabase &db, const ConnectParams &params) override
    {
        tempfiles::install();
        if (!params.file.isEmpty()) {
            m_singleFile = params.file;
            if (params.mustExist && !QFileInfo::exists(params.file))
                throw DbError(QStringLiteral("文件%1不存在！").arg(params.file), DbError::Kind::Connection, params.file);
            openFile(conn, db, params.file);
            return;
        }
        m_folder = params.dataFolder;
        if (m_folder.isEmpty())
            throw DbError(QStringLiteral("没有设置数据目录！"), DbError::Kind::Connection);
        if (!QDir().mkpath(m_folder))
            throw DbError(QStringLiteral("无法创建数据目录%1！").arg(m_folder), DbError::Kind::Connection);
        openFile(conn, db, QStringLiteral(":memory:"));
    }

    void registerFunctions(Connection &conn) override
    {
        sqlite3 *h = handle(conn.db());
        if (!h)
            throw DbError(QStringLiteral("无法取得数据库句柄！"), DbError::Kind::Connection);
        const int flags = SQLITE_UTF8;
        sqlite3_create_function(h, "GetDate", 0, flags, nullptr, fnGetDate, nullptr, nullptr);
        sqlite3_create_function(h, "DayDiff", 2, flags | SQLITE_DETERMINISTIC, nullptr, fnDayDiff, nullptr, nullptr);
        sqlite3_create_function(h, "IsNumeric", 1, flags | SQLITE_DETERMINISTIC, nullptr, fnIsNumeric, nullptr, nullptr);
        GuardClock *clock = &m_clock;
        sqlite3_create_function(h, "upper", 1, flags | SQLITE_DETERMINISTIC, clock, fnFoldCase<true>, nullptr, nullptr);
        sqlite3_create_function(h, "lower", 1, flags | SQLITE_DETERMINISTIC, clock, fnFoldCase<false>, nullptr, nullptr);
        sqlite3_create_function(h, "instr", 2, flags | SQLITE_DETERMINISTIC, clock, fnInstr, nullptr, nullptr);
        sqlite3_create_function(h, "replace", 3, flags | SQLITE_DETERMINISTIC, clock, fnReplace, nullptr, nullptr);
        sqlite3_create_function(h, "hex", 1, flags | SQLITE_DETERMINISTIC, clock, fnHex, nullptr, nullptr);
        for (const char *name : {"substr", "substring"})
            for (const int args : {2, 3})
                sqlite3_create_function(h, name, args, flags | SQLITE_DETERMINISTIC, clock, fnSubstr, nullptr, nullptr);
        sqlite3_create_function(h, "quote", 1, flags | SQLITE_DETERMINISTIC, &m_quoteCall, fnQuote, nullptr, nullptr);
        for (EngineCall &call : m_jsonCalls)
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

    QString mapTypes(const QString &ddl) const override
    {
        QString s = ddl;
        s.replace(QLatin1String("{IDENTITY}"), QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT"));
        s.replace(QLatin1String("{DATETIME}"), QLatin1String("DATETIME"));
        s.replace(QLatin1String("{BLOB}"), QLatin1String("BLOB"));
        s.replace(QLatin1String("{DOUBLE}"), QLatin1String("DOUBLE"));
        return s;
    }

    void useDatabase(Connection &conn, const QString &name) override
    {
        if (!m_singleFile.isEmpty()) {
            if (!name.isEmpty())
                throw DbError(QStringLiteral("单文件数据库不能切换数据库！"));
            return;
        }
        if (name.isEmpty()) {
            openFile(conn, conn.db(), QStringLiteral(":memory:"));
        } else {
            const QString path = fileOf(name);
            if (!QFileInfo::exists(path))
                throw DbError(QStringLiteral("帐套数据库“%1”不存在！").arg(name), DbError::Kind::Connection, path);
            openFile(conn, conn.db(), path);
        }
        registerFunctions(conn);
    }

    bool databaseExists(Connection &, const QString &name) override { return m_singleFile.isEmpty() && QFileInfo::exists(fileOf(name)); }

    void createDatabase(Connection &, const QString &name) override
    {
        const QString path = fileOf(name);
        if (QFileInfo::exists(path))
            throw DbError(QStringLiteral("数据库“%1”已经存在！").arg(name), DbError::Kind::DuplicateKey, path);
        sqlite3 *h = nullptr;
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA user_version=1;", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        if (rc != SQLITE_OK)
            throw DbError(QStringLiteral("无法创建数据库文件%1！").arg(path), DbError::Kind::General);
    }

    void dropDatabase(Connection &, const QString &name) override
    {
        const QString path = fileOf(name);
        if (!QFileInfo::exists(path))
            throw DbError(QStringLiteral("数据库“%1”不存在！").arg(name));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(path + suffix);
        if (QFileInfo::exists(path))
            throw DbError(QStringLiteral("无法删除数据库文件%1！").arg(path));
    }

    QStringList databaseNames(Connection &) override
    {
        QStringList out;
        const QStringList files = QDir(m_folder).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
        for (const QString &f : files) {
            const QString n = f.chopped(3);
            if (n.compare(QLatin1String("msdb"), Qt::CaseInsensitive) != 0 && sql::isIdentifier(n))
                out << n;
        }
        return out;
    }

    QStringList tableNames(Connection &conn) override
    {
        QSqlQuery q = conn.run(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name"), Params{});
        QStringList out;
        while (nextRow(q))
            out << q.value(0).toString();
        return out;
    }

    QStringList columnNames(Connection &conn, const QString &table) override
    {
        // Registry tables are reached as msdb.Table; others live in the account file or are temporary.
        QString schema = QStringLiteral("main");
        QString name = table;
        if (table.contains(QLatin1Char('.'))) {
            schema = table.section(QLatin1Char('.'), 0, 0);
            name = table.section(QLatin1Char('.'), 1);
        }
        QStringList out;
        for (const QString &s : {schema, QStringLiteral("temp")}) {
            QSqlQuery q = conn.run(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), Params{name, s});
            while (nextRow(q))
                out << q.value(0).toString();
            if (!out.isEmpty() || table.contains(QLatin1Char('.')))
                break;
        }
        return out;
    }

    QStringList columnTypes(Connection &conn, const QString &table) override
    {
        QSqlQuery q = conn.run(QStringLiteral("SELECT type FROM pragma_table_info(?, 'main') ORDER BY cid"), Params{table});
        QStringList out;
        while (nextRow(q))
            out << q.value(0).toString();
        return out;
    }

    // SQLite keeps the declared "VARCHAR(n)" without enforcing it; the limit is read from it.
    QList<int> columnSizes(Connection &conn, const QString &table) override
    {
        static const QRegularExpression sized(QStringLiteral("^\\s*(?:VAR)?CHAR\\w*\\s*\\(\\s*(\\d+)\\s*\\)"),
                                              QRegularExpression::CaseInsensitiveOption);
        QList<int> out;
        for (const QString &type : columnTypes(conn, table)) {
            const QRegularExpressionMatch m = sized.match(type);
            out << (m.hasMatch() ? m.captured(1).toInt() : 0);
        }
        return out;
    }

    void replaceDatabase(Connection &conn, const QString &from, const QString &to) override
    {
        if (conn.currentDatabase().compare(from, Qt::CaseInsensitive) == 0 || conn.currentDatabase().compare(to, Qt::CaseInsensitive) == 0)
            throw DbError(QStringLiteral("数据库“%1”正在使用，不能替换！").arg(to));
        const QString source = fileOf(from);
        const QString target = fileOf(to);
        if (!QFileInfo::exists(source))
            throw DbError(QStringLiteral("数据库“%1”不存在！").arg(from));
        // Each file is folded into itself with no log beside it, so that the rename moves the
        // whole database and the new file never meets the old one's log.
        settle(source, from);
        if (QFileInfo::exists(target))
            settle(target, to);
        if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
            throw DbError(QStringLiteral("无法替换数据库文件%1！").arg(target));
    }

    // Its upsert takes the rows one at a time.
    bool upsertMeetsRowTwice() const override { return true; }

    TextRows textRows(const QList<QStringList> &columns) const override
    {
        QJsonArray rows;
        const qsizetype n = columns.isEmpty() ? 0 : columns.first().size();
        for (qsizetype r = 0; r < n; ++r) {
            QJsonArray row;
            for (const QStringList &column : columns)
                row.append(column.at(r));
            rows.append(row);
        }
        QStringList values;
        for (qsizetype c = 0; c < columns.size(); ++c)
            values << QStringLiteral("value ->> %1 AS c%2").arg(c).arg(c + 1);
        return {QStringLiteral("(SELECT %1 FROM json_each(?)) v").arg(values.join(QStringLiteral(", "))),
                {QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))}};
    }

    qint64 schemaVersion(Connection &conn) override
    {
        sqlite3 *h = handle(conn.db());
        if (!h)
            return 0;
        sqlite3_stmt *st = nullptr;
        qint64 version = 0;
        if (sqlite3_prepare_v2(h, "PRAGMA schema_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        // The connection prepares from its own copy of the tables' shape, which only a statement
        // reading a table brings up to date: without it a statement prepared now would still be
        // shaped after the old tables.
        if (version != m_schemaSeen) {
            sqlite3_exec(h, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
            m_schemaSeen = version;
        }
        return version;
    }

    // Values as the Qt driver gives them (integers as qlonglong, reals as double, NULL as a null
    // text, text as QString, blobs as QByteArray), read from the query's statement without the
    // driver's copy of every value. Qt steps a statement once when it executes it; a statement
    // that ran is positioned on its first row while it is busy, and one that never ran is stepped
    // here first.
    RowReader rowReader(QSqlQuery &query, int columns) const override
    {
        if (!query.isForwardOnly() || !query.isSelect() || !query.result())
            return {};
        if (query.numericalPrecisionPolicy() != QSql::LowPrecisionDouble && query.numericalPrecisionPolicy() != QSql::HighPrecision)
            return {};
        const QVariant h = query.result()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
            return {};
        sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(h.constData());
        if (!stmt || sqlite3_column_count(stmt) != columns)
            return {};
        const bool ran = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0) > 0;
        enum class At { Row, BeforeRow, End };
        At at = !ran ? At::BeforeRow : sqlite3_stmt_busy(stmt) ? At::Row : At::End;
        const QString text = query.lastQuery();
        auto *self = const_cast<SqliteDriver *>(this);
        // Each value is asked of the engine once (type, then text or bytes and length), before
        // the guarded read's size count: every call takes the connection's lock.
        struct Kind {
            int type = SQLITE_NULL;
            const char *data = nullptr;
            int bytes = 0;
        };
        return [self, stmt, columns, at, text, kinds = std::vector<Kind>(size_t(columns))](PackedRowWriter &w) mutable {
            if (at == At::End)
                return false;
            if (at == At::BeforeRow) {
                const int rc = sqlite3_step(stmt);
                if (rc == SQLITE_DONE) {
                    at = At::End;
                    return false;
                }
                if (rc != SQLITE_ROW)
                    throw DbError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))),
                                  fileFailed(rc) ? DbError::Kind::Connection : DbError::Kind::General, text);
            }
            at = At::BeforeRow;
            // A guarded read's rows count against its size limit before they are kept.
            // (asking a number's length would turn it into text)
            qint64 size = 16;
            for (int i = 0; i < columns; ++i) {
                Kind &k = kinds[size_t(i)];
                k.type = sqlite3_column_type(stmt, i);
                // the text first: its length is then that of its UTF-8 form
                k.data = k.type == SQLITE_TEXT ? reinterpret_cast<const char *>(sqlite3_column_text(stmt, i))
                    : k.type == SQLITE_BLOB    ? static_cast<const char *>(sqlite3_column_blob(stmt, i))
                                               : nullptr;
                k.bytes = k.type == SQLITE_TEXT || k.type == SQLITE_BLOB ? sqlite3_column_bytes(stmt, i) : 0;
                size += 8 + k.bytes;
            }
            if (self->m_guardBytesLeft >= 0) {
                self->m_guardBytesLeft -= size;
                if (self->m_guardBytesLeft < 0) {
                    self->m_guardRefused = true;
                    self->m_guardRefusal = resultTooLarge(self->m_guardLimitBytes);
                    throw DbError(self->m_guardRefusal, DbError::Kind::Refused, text);
                }
            }
            for (int i = 0; i < columns; ++i) {
                const Kind &k = kinds[size_t(i)];
                switch (k.type) {
                case SQLITE_INTEGER:
                    w.int64(sqlite3_column_int64(stmt, i));
                    break;
                case SQLITE_FLOAT:
                    w.real(sqlite3_column_double(stmt, i));
                    break;
                case SQLITE_NULL:
                    w.null(QMetaType::fromType<QString>());
                    break;
                case SQLITE_BLOB:
                    w.variant(QByteArray(k.data, k.bytes));
                    break;
                default:
                    w.utf8(k.data, k.bytes);
                    break;
                }
            }
            return true;
        };
    }

    void beginGuardedRead(Connection &conn, const QString &sql, int timeoutMs) override
    {
        sqlite3 *h = handle(conn.db());
        if (!h)
            throw DbError(QStringLiteral("无法取得数据库句柄！"), DbError::Kind::Connection);
        m_clock.timedOut = false;
        m_guardRefused = false;
        m_guardRefusal.clear();
        m_clock.deadline = QDeadlineTimer(timeoutMs);
        m_clock.active = true;
        tlGuardedRead = &m_clock;
        m_guardLimitBytes = guardLimitBytes();
        m_guardBytesLeft = m_guardLimitBytes;
        m_readFunctions.clear();
        m_readColumns.clear();
        // No value of the read grows past the limit (a call building a huge text fails at once
        // rather than outlasting the time limit and the memory), nor does a LIKE pattern.
        m_valueLimit = m_engineLimit = kGuardedValueBytes;
        m_clock.builtLimit = m_valueLimit;
        m_savedLength = sqlite3_limit(h, SQLITE_LIMIT_LENGTH, kGuardedValueBytes);
        m_savedPattern = sqlite3_limit(h, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, kGuardedPatternBytes);
        // The engine asks before every table, function and action a statement would use, while
        // it compiles the statement: everything that is not reading is refused there.
        sqlite3_set_authorizer(h, &SqliteDriver::guardAuthorize, this);
        sqlite3_progress_handler(h, 100, &SqliteDriver::guardProgress, this);
        // Compiling is never stopped: a sub-query merged into the query around it is copied to
        // every place that names its columns, level by level (nine levels naming four times each:
        // 3.7 s for a text of 400 bytes, four times more for each level). Sub-queries stay apart.
        // Nor does the planner add the terms that follow from others (a = b and b = c give
        // a = c): over many joined tables it weighs every such term for every table (sixty-four
        // tables of five terms each, 6 KB: 4.7 s, 27 ms without).
        sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, h, kCompilingBounded);
        try {
            const QByteArray text = sql.toUtf8();
            refuseLongCompiles(h, text);
            // The engine itself says whether the text is one statement that reads rows and writes
            // nothing (transaction control counts as read-only but returns no columns).
            sqlite3_stmt *st = nullptr;
            const char *tail = nullptr;
            if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, &tail) != SQLITE_OK || !st) {
                const QString err = QString::fromUtf8(sqlite3_errmsg(h));
                sqlite3_finalize(st);
                if (m_guardRefused)
                    throw DbError(refusalText({}), DbError::Kind::Refused, err);
                throw DbError(QStringLiteral("SQL语句有语法错!"), DbError::Kind::General, err);
            }
            const bool reads = sqlite3_stmt_readonly(st) && sqlite3_column_count(st) > 0;
            sqlite3_finalize(st);
            const auto onlyQueries = [&] { return DbError(QStringLiteral("只能运行查询语句！"), DbError::Kind::Refused, sql); };
            if (!reads)
                throw onlyQueries();
            // What follows the statement is compiled without the guard's leave: it only counts.
            // A text is refused for what it is before its time is looked at, however slow the
            // machine; the text as a whole is within the compile bounds.
            sqlite3_set_authorizer(h, nullptr, nullptr);
            sqlite3_stmt *next = nullptr;
            if (tail && *tail)
                sqlite3_prepare_v2(h, tail, -1, &next, nullptr);
            const bool single = next == nullptr;
            sqlite3_finalize(next);
            sqlite3_set_authorizer(h, &SqliteDriver::guardAuthorize, this);
            if (!single)
                throw onlyQueries();
            // The text is compiled again for its steps, and once more to run: each time only if
            // the read's time is not up already, so that a long compile is not made three times.
            const auto inTime = [&] {
                if (m_clock.expired())
                    throw DbError(QStringLiteral("查询超时，已停止！"), DbError::Kind::TimedOut, sql);
            };
            inTime();
            limitValuesByWork(h, QByteArray(text.constData(), tail ? qsizetype(tail - text.constData()) : text.size()));
            inTime();
            allowStoredValues(h);
            inTime();
        } catch (...) {
            endGuardedRead(conn);
            throw;
        }
    }

    // What compiling a text takes grows with its length (about 1 ms a kilobyte, up to 2 ms where
    // a CASE has thousands of branches), with the square of its window functions (400: 0.5 s)
    // and of the tables each FROM joins (fifteen FROMs of 64 tables, 94 KB: 0.3 s) and of the
    // comparisons joining them (ten FROMs of 16 tables and 600 comparisons: 1 s), and with
    // every copy of a WITH sub-query or view the engine makes, and the engine never stops it: a
    // text past a bound of these is refused before it is compiled.
    void refuseLongCompiles(sqlite3 *h, const QByteArray &text)
    {
        if (text.size() > kMaxTextBytes)
            throw DbError(QStringLiteral("查询语句超过了%1字节的限制！请简化查询。").arg(kMaxTextBytes), DbError::Kind::Refused, QString::fromUtf8(text));
        // The views' lengths, read again only when the schema has changed (the program's own
        // statements, which the guard would refuse).
        sqlite3_set_authorizer(h, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        qint64 version = -1;
        if (sqlite3_prepare_v2(h, "PRAGMA main.schema_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        if (version != m_viewsSeen || version < 0) {
            m_views.clear();
            st = nullptr;
            if (sqlite3_prepare_v2(h, "SELECT name, length(sql) FROM main.sqlite_master WHERE type = 'view'", -1, &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW)
                    m_views.insert(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toLower(), sqlite3_column_int64(st, 1));
            }
            sqlite3_finalize(st);
            m_viewsSeen = version;
        }
        sqlite3_set_authorizer(h, &SqliteDriver::guardAuthorize, this);
        const sqliteshape::Shape shape = sqliteshape::measure(text, m_views);
        if (shape.expandedBytes > kMaxExpandedBytes)
            throw DbError(QStringLiteral("查询中的WITH子查询和视图每引用一次就展开一次，展开后的查询语句超过了%1字节的限制！请少引用几次。").arg(kMaxExpandedBytes),
                          DbError::Kind::Refused, QString::fromUtf8(text));
        if (shape.joinWeight > kMaxJoinWeight)
            throw DbError(QStringLiteral("查询连接的表过多：每个FROM中表的个数的平方相加，超过了%1的限制！请减少连接的表。").arg(kMaxJoinWeight),
                          DbError::Kind::Refused, QString::fromUtf8(text));
        if (shape.termWeight > kMaxTermWeight)
            throw DbError(QStringLiteral("查询连接表的条件过多：每个连接多个表的查询中比较的个数的平方相加，超过了%1的限制！请减少条件。").arg(kMaxTermWeight),
                          DbError::Kind::Refused, QString::fromUtf8(text));
        if (shape.windows > kMaxWindows)
            throw DbError(QStringLiteral("查询中的窗口函数（OVER）超过了%1个的限制！").arg(kMaxWindows), DbError::Kind::Refused, QString::fromUtf8(text));
    }

    // The value limit the text's work allows, once the text itself (which the engine converts
    // from Qt's UTF-16 as a value) is prepared.
    void guardedReadPrepared(Connection &conn) override
    {
        if (sqlite3 *h = handle(conn.db()); h && m_clock.active)
            sqlite3_limit(h, SQLITE_LIMIT_LENGTH, m_engineLimit);
    }

    void endGuardedRead(Connection &conn) override
    {
        m_guardBytesLeft = -1;
        m_clock.active = false;
        if (tlGuardedRead == &m_clock)
            tlGuardedRead = nullptr;
        if (sqlite3 *h = handle(conn.db())) {
            sqlite3_progress_handler(h, 0, nullptr, nullptr);
            sqlite3_set_authorizer(h, nullptr, nullptr);
            sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, h, 0);
            if (m_savedLength > 0)
                sqlite3_limit(h, SQLITE_LIMIT_LENGTH, m_savedLength);
            if (m_savedPattern > 0)
                sqlite3_limit(h, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, m_savedPattern);
            m_savedLength = m_savedPattern = -1;
        }
    }

    bool guardTimedOut(const QSqlError &) const override { return m_clock.timedOut; }
    bool guardRefused(const QSqlError &err) const override
    {
        return m_guardRefused || err.nativeErrorCode() == QLatin1String("18") || err.databaseText().contains(kPatternTooLong);
    }
    QString refusalText(const QSqlError &err) const override
    {
        if (!m_guardRefused && err.nativeErrorCode() == QLatin1String("18"))
            return m_valueLimit < kGuardedValueBytes
                ? QStringLiteral("查询结果的值超过了%1字节的限制！查询中的运算越多，每个值允许的字节数越少，请简化查询。").arg(m_valueLimit)
                : QStringLiteral("查询结果的值超过了%1字节的限制！").arg(m_valueLimit);
        // the engine's own words for a pattern over the read's limit
        if (!m_guardRefused && err.databaseText().contains(kPatternTooLong))
            return QStringLiteral("查询的LIKE或GLOB模式超过了%1字节的限制！").arg(kGuardedPatternBytes);
        return m_guardRefusal.isEmpty() ? SqlDriver::refusalText(err) : m_guardRefusal;
    }

    // Under write-ahead logging a read transaction sees the state at its first read and keeps
    // no writer out; under a rollback journal it would hold the file's read lock throughout.
    bool beginSnapshot(Connection &conn) override
    {
        QSqlQuery q(conn.db());
        if (!q.exec(QStringLiteral("PRAGMA journal_mode")) || !q.next())
            conn.raise(q.lastError(), QStringLiteral("PRAGMA journal_mode"));
        if (q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return false;
        q.finish();
        if (!q.exec(QStringLiteral("BEGIN")))
            conn.raise(q.lastError(), QStringLiteral("BEGIN"));
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) || !q.next()) {
            const QSqlError err = q.lastError();
            QSqlQuery(conn.db()).exec(QStringLiteral("ROLLBACK"));
            conn.raise(err, QStringLiteral("BEGIN"));
        }
        return true;
    }

    void copyInSteps(Connection &conn, const QString &path) override
    {
        sqlite3 *src = handle(conn.db());
        if (!src)
            throw DbError(QStringLiteral("无法取得数据库句柄！"), DbError::Kind::Connection);
        if (QFileInfo::exists(path))
            throw DbError(QStringLiteral("文件%1已经存在！").arg(path));
        sqlite3 *dst = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_backup *b = rc == SQLITE_OK ? sqlite3_backup_init(dst, "main", src, "main") : nullptr;
        if (!b) {
            const QString err = QString::fromUtf8(sqlite3_errmsg(dst));
            sqlite3_close(dst);
            QFile::remove(path);
            throw DbError(QStringLiteral("无法创建文件%1！").arg(path), DbError::Kind::General, err);
        }
        // A copy that writers keep starting again ends, after that many restarts, in one step
        // that holds the read lock for the rest.
        constexpr int kPagesPerStep = 256;
        constexpr int kRestarts = 20;
        int restarts = 0;
        int left = -1;
        do {
            rc = sqlite3_backup_step(b, restarts < kRestarts ? kPagesPerStep : -1);
            const int now = sqlite3_backup_remaining(b);
            if (left >= 0 && now > left)
                ++restarts;
            left = now;
            if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(rc == SQLITE_OK ? 1 : 10);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(b);
        const QString err = QString::fromUtf8(sqlite3_errmsg(dst));
        sqlite3_close(dst);
        if (rc != SQLITE_DONE) {
            QFile::remove(path);
            throw DbError(QStringLiteral("复制数据库失败！"), DbError::Kind::General, err);
        }
    }


    bool isDuplicateKey(const QSqlError &err) const override
    {
        const QString t = err.databaseText();
        return t.contains(QLatin1String("UNIQUE constraint failed")) || t.contains(QLatin1String("PRIMARY KEY must be unique"));
    }

    bool isConnectionLost(const QSqlError &err) const override
    {
        // Qt tells any failure while stepping rows as a connection error; only a failing file is one.
        bool coded = false;
        const int code = err.nativeErrorCode().toInt(&coded);
        return coded ? fileFailed(code) : err.type() == QSqlError::ConnectionError;
    }

    // The engine's codes that mean the file itself failed, not the statement.
    static bool fileFailed(int rc)
    {
        const int code = rc & 0xff;
        return code == SQLITE_IOERR || code == SQLITE_CORRUPT || code == SQLITE_FULL || code == SQLITE_CANTOPEN || code == SQLITE_NOTADB
            || code == SQLITE_PROTOCOL || code == SQLITE_NOLFS;
    }

    // A statement the engine could not compile fails as Qt prepares it; one that fails while it
    // runs fails as its rows are stepped.
    bool isSyntaxFault(const QSqlError &err) const override { return err.type() == QSqlError::StatementError; }

private:
    QString fileOf(const QString &name) const { return m_folder + QLatin1Char('/') + name.toLower() + QStringLiteral(".db"); }

    // Leaves the file without a write-ahead log; refused while another connection has it open.
    static void settle(const QString &path, const QString &name)
    {
        sqlite3 *h = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        QString mode;
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(h, 2000);
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(h, "PRAGMA journal_mode=DELETE", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(h);
        if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            throw DbError(QStringLiteral("帐套数据库“%1”正被其他程序使用，不能替换！").arg(name), DbError::Kind::General, path);
        for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
    }

    // Reading only: rows of the account set (not the registry attached beside it), the functions
    // on the allow-list; every write, ATTACH, pragma and other function is refused.
    static int guardAuthorize(void *self, int action, const char *a1, const char *a2, const char *database, const char *)
    {
        auto *d = static_cast<SqliteDriver *>(self);
        QString refusal;
        switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
            break;
        case SQLITE_READ:
            // Schema names as the text spells them: the engine takes them in any letter case.
            if (database && qstricmp(database, "msdb") == 0)
                refusal = QStringLiteral("查询不能读取系统登记库！");
            else if (a1 && a2 && isSecretColumn(QString::fromUtf8(a1), QString::fromUtf8(a2)))
                refusal = QStringLiteral("查询不能读取密码列%1.%2！").arg(QString::fromUtf8(a1), QString::fromUtf8(a2));
            else if (a1 && a2 && *a2)
                d->m_readColumns.insert({QByteArray(database ? database : "main"), QByteArray(a1), QByteArray(a2)});
            break;
        case SQLITE_FUNCTION:
            if (!a2 || !d->readFunctions().contains(QByteArray(a2).toLower()))
                refusal = QStringLiteral("查询不能调用函数%1！").arg(QString::fromUtf8(a2 ? a2 : ""));
            break;
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            refusal = QStringLiteral("查询不能连接其他数据库！");
            break;
        case SQLITE_PRAGMA:
            refusal = QStringLiteral("查询不能设置数据库！");
            break;
        default:
            refusal = QStringLiteral("查询只能读取数据，不能修改！");
            break;
        }
        if (refusal.isEmpty())
            return SQLITE_OK;
        // The first refusal is what the message names.
        if (!d->m_guardRefused)
            d->m_guardRefusal = refusal;
        d->m_guardRefused = true;
        return SQLITE_DENY;
    }

    // The engine's functions that only compute, and the platform's own (registered above).
    // printf() and format() are not among them: a repeat count of a conversion runs inside one
    // call for as long as the count says, past every time limit, and a text grown past the length
    // limit comes back empty without a word; they are the embedded engine's alone in any case.
    const QSet<QByteArray> &readFunctions()
    {
        if (m_readFunctions.isEmpty()) {
            static const char *const builtIn[] = {
                "abs", "avg", "ceil", "ceiling", "char", "coalesce", "concat", "concat_ws", "count", "cume_dist", "current_date",
                "current_time", "current_timestamp", "date", "datetime",
                "dense_rank", "exp", "first_value", "floor", "glob", "group_concat", "hex", "ifnull", "iif", "instr",
                "json", "json_array", "json_array_length", "json_each", "json_extract", "json_group_array", "json_group_object",
                "json_object", "json_type", "json_valid", "julianday", "lag", "last_value", "lead", "length", "like", "likelihood",
                "likely", "ln", "log", "log10", "log2", "lower", "ltrim", "max", "min", "mod", "nth_value", "ntile", "nullif",
                "octet_length", "percent_rank", "pi", "pow", "power", "quote", "rank", "replace", "round", "row_number",
                "rtrim", "sign", "sqrt", "strftime", "string_agg", "substr", "substring", "sum", "time", "timediff", "total", "trim",
                "trunc", "typeof", "unhex", "unicode", "unixepoch", "unlikely", "upper"};
            for (const char *f : builtIn)
                m_readFunctions.insert(QByteArray(f));
            for (const char *f : {"getdate", "daydiff", "isnumeric"})
                m_readFunctions.insert(QByteArray(f));
            for (const SqlFunction &fn : sqlfunctions::all())
                m_readFunctions.insert(fn.name.toUtf8().toLower());
        }
        return m_readFunctions;
    }

    // The engine asks the progress handler only where its program jumps back: one row's values
    // are worked out in a run of steps with no check between them, each step moving or comparing
    // whole values (`||`, comparisons, copies, conversions, the engine's functions; a thousand of
    // them over megabytes took minutes). A step's work grows with the values' length, so the
    // read's values may be no longer than its work budget spread over the steps of its program
    // that can touch a value; a short text keeps the full limit.
    void limitValuesByWork(sqlite3 *h, const QByteArray &statement)
    {
        sqlite3_stmt *ex = nullptr;
        if (sqlite3_prepare_v2(h, QByteArray("EXPLAIN " + statement).constData(), -1, &ex, nullptr) != SQLITE_OK || !ex) {
            sqlite3_finalize(ex);
            return;
        }
        qint64 steps = 0;
        while (sqlite3_step(ex) == SQLITE_ROW) {
            const auto *op = reinterpret_cast<const char *>(sqlite3_column_text(ex, 1));
            if (op && !valueFreeSteps().contains(QByteArray::fromRawData(op, qsizetype(strlen(op)))))
                ++steps;
        }
        sqlite3_finalize(ex);
        m_valueLimit = int(guard::valueLimitFor(steps, kWorkBytes, kGuardedValueBytes));
        m_clock.builtLimit = m_engineLimit = m_valueLimit;
    }

    // A value read as it is stored (a goods photo) is the operator's data, not work of the text:
    // the engine's own length limit, which it holds a stored value to as it reads it, is raised
    // by what the columns the text reads can hold (twice over: a sort keeps a row's values in
    // one record), while what the text builds with the functions above keeps the value cap.
    // Columns of a declared length or of numbers and dates hold short values; the others are
    // measured (under the connection's own limit), by their values' lengths alone where they are
    // blobs.
    void allowStoredValues(sqlite3 *h)
    {
        sqlite3_set_authorizer(h, nullptr, nullptr);
        sqlite3_limit(h, SQLITE_LIMIT_LENGTH, m_savedLength);
        const auto quoted = [](const QByteArray &name) { return '"' + QByteArray(name).replace('"', "\"\"") + '"'; };
        static const QRegularExpression sized(QStringLiteral("\\(\\s*\\d+\\s*\\)"));
        qint64 stored = 0;
        for (const ReadColumn &c : std::as_const(m_readColumns)) {
            const char *declared = nullptr;
            if (sqlite3_table_column_metadata(h, c.database.constData(), c.table.constData(), c.column.constData(), &declared, nullptr,
                                              nullptr, nullptr, nullptr)
                != SQLITE_OK)
                continue;
            const QString type = QString::fromUtf8(declared ? declared : "").toUpper();
            const bool textual = type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) || type.contains(QLatin1String("TEXT"));
            if (type.contains(QLatin1String("INT")) || (textual && sized.match(type).hasMatch())
                || (!textual && !type.isEmpty() && !type.contains(QLatin1String("BLOB"))))
                continue;
            const QByteArray column = quoted(c.column);
            const QByteArray text = "SELECT max(CASE typeof(" + column + ") WHEN 'blob' THEN length(" + column + ") ELSE length(CAST(" + column
                + " AS BLOB)) END) FROM " + quoted(c.database) + '.' + quoted(c.table);
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                stored += sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_set_authorizer(h, &SqliteDriver::guardAuthorize, this);
        m_engineLimit = int(std::min<qint64>(qint64(m_valueLimit) + 2 * stored, m_savedLength));
        sqlite3_limit(h, SQLITE_LIMIT_LENGTH, kGuardedValueBytes);
    }

    // The engine's steps whose work does not depend on a value's length: jumps, loops over rows,
    // cursors, integers, and values passed on by reference.
    static const QSet<QByteArray> &valueFreeSteps()
    {
        static const QSet<QByteArray> steps = [] {
            QSet<QByteArray> s;
            for (const char *op :
                 {"Init", "Goto", "Gosub", "Return", "InitCoroutine", "EndCoroutine", "Yield", "BeginSubrtn", "Once", "Halt", "Integer",
                  "Int64", "Real", "Null", "SoftNull", "String8", "String", "Blob", "Variable", "SCopy", "IntCopy", "Transaction",
                  "TableLock", "OpenRead", "OpenEphemeral", "OpenAutoindex", "OpenPseudo", "OpenDup", "SorterOpen", "Close",
                  "ColumnsUsed", "Rewind", "Last", "Next", "Prev", "NullRow", "Rowid", "SeekRowid", "NotExists", "DeferredSeek",
                  "FinishSeek", "IfPos", "IfNotZero", "DecrJumpZero", "IfNullRow", "NotNull", "IsNull", "Noop", "Explain",
                  "CursorHint", "ReleaseReg", "Sequence", "SequenceTest", "NewRowid", "ResultRow", "AddImm", "Jump", "Permutation",
                  "ZeroOrNull", "Trace", "VOpen", "VFilter", "VNext", "MaxPgcnt", "Expire", "CursorLock", "CursorUnlock"})
                s.insert(QByteArray(op));
            return s;
        }();
        return steps;
    }

    static int guardProgress(void *self)
    {
        return static_cast<SqliteDriver *>(self)->m_clock.expired() ? 1 : 0;
    }

    // A guarded read's largest value and LIKE pattern, in bytes.
    static constexpr int kGuardedValueBytes = 8'000'000;
    // What the steps of one row may move between two of the engine's checks: a step takes up to a
    // few nanoseconds a byte of its values, so this is a quarter of a second on a quiet machine,
    // and within the second past the time limit on one whose cores are shared several times over.
    static constexpr qint64 kWorkBytes = 160'000'000;
    // A LIKE or GLOB pattern: the longest search a person types (each character up to four bytes,
    // escaped, between two wildcards). The program's own LIKE and GLOB look at the read's clock
    // as they search, so that a long pattern over a long value ends at the time limit.
    static constexpr int kGuardedPatternBytes = 4 * sql::kMaxSearchText + 2;

    static constexpr QLatin1StringView kPatternTooLong{"LIKE or GLOB pattern too complex"};
    // The engine's bits of its optimizations for merging a sub-query into the query around it
    // and for the terms that follow from others.
    static constexpr int kCompilingBounded = 0x00000001 | 0x00000080;
    // A guarded text's length (the longest the program ships is 25 KB), and what it is with every
    // copy the engine makes of its WITH sub-queries and views (that one's: 80 KB), a copy costing
    // less to compile than a text of its length; its windows.
    static constexpr int kMaxTextBytes = 100'000;
    static constexpr int kMaxExpandedBytes = 400'000;
    static constexpr int kMaxWindows = 100;
    // Two FROMs of the engine's most tables (64), or 32 of 16 tables: 35 ms a compile.
    static constexpr int kMaxJoinWeight = 8192;
    // A FROM of 16 tables joined by 600 comparisons: 0.1 s a compile, four times as long for twice
    // the comparisons; 500 comparisons in all.
    static constexpr int kMaxTermWeight = 250'000;

    GuardClock m_clock;
    EngineCalls m_engineCalls;
    EngineCall m_quoteCall{&m_clock, &m_engineCalls, "quote"};
    EngineCall m_jsonCalls[7] = {{&m_clock, &m_engineCalls, "json"},        {&m_clock, &m_engineCalls, "json_array"},
                                 {&m_clock, &m_engineCalls, "json_object"}, {&m_clock, &m_engineCalls, "json_array_length"},
                                 {&m_clock, &m_engineCalls, "json_extract"}, {&m_clock, &m_engineCalls, "json_type"},
                                 {&m_clock, &m_engineCalls, "json_valid"}};
    qint64 m_guardLimitBytes = 0;    // the read's size limit, and what is left of it (-1: no guarded read)
    qint64 m_guardBytesLeft = -1;
    bool m_guardRefused = false;
    QString m_guardRefusal;          // what the first refusal of the read names
    int m_valueLimit = kGuardedValueBytes;   // the read's largest value, in bytes
    int m_engineLimit = kGuardedValueBytes;  // and the engine's, above it by the longest stored values it reads
    struct ReadColumn {
        QByteArray database, table, column;
        bool operator==(const ReadColumn &) const = default;
    };
    friend size_t qHash(const ReadColumn &c, size_t seed = 0) { return qHashMulti(seed, c.database, c.table.toLower(), c.column.toLower()); }
    QSet<ReadColumn> m_readColumns;   // the columns of tables the read names, as the engine reports them
    int m_savedLength = -1;          // the limits the read replaced, put back at its end
    int m_savedPattern = -1;
    QSet<QByteArray> m_readFunctions;

    qint64 m_schemaSeen = 0;   // the schema version the connection's copy of the shape was last brought to
    QHash<QByteArray, qint64> m_views;   // the views' texts' lengths by name in lower case, as of
    qint64 m_viewsSeen = -1;             // this schema version

    static sqlite3 *handle(QSqlDatabase &db)
    {
        QVariant v = db.driver()->handle();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
            return *static_cast<sqlite3 **>(v.data());
        return nullptr;
    }

    void openFile(Connection &conn, QSqlDatabase &db, const QString &path)
    {
        if (db.isOpen())
            db.close();
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open())
            throw DbError(QStringLiteral("无法打开数据库文件%1！").arg(path), DbError::Kind::Connection, db.lastError().text());
        QSqlQuery q(db);
        // A file that is not a database only shows itself on the first read.
        if (path != QLatin1String(":memory:")) {
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next()) {
                const QString err = q.lastError().text();
                db.close();
                throw DbError(QStringLiteral("帐套数据库文件%1已损坏或不是数据库文件！").arg(path), DbError::Kind::Connection, err);
            }
            if (m_singleFile.isEmpty())
                q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        }
        q.exec(QStringLiteral("PRAGMA case_sensitive_like=ON"));
        if (!m_singleFile.isEmpty())
            return;
        const QString registry = m_folder + QStringLiteral("/msdb.db");
        QSqlQuery a(db);
        a.prepare(QStringLiteral("ATTACH DATABASE ? AS msdb"));
        a.addBindValue(registry);
        if (!a.exec()) {
            const QString err = a.lastError().text();
            db.close();
            throw DbError(QStringLiteral("无法打开帐套登记文件%1！").arg(registry), DbError::Kind::Connection, err);
        }
        if (!q.exec(QStringLiteral("SELECT count(*) FROM msdb.sqlite_master")) || !q.next()) {
            const QString err = q.lastError().text();
            db.close();
            throw DbError(QStringLiteral("帐套登记文件%1已损坏！").arg(registry), DbError::Kind::Connection, err);
        }
        q.exec(QStringLiteral("PRAGMA msdb.journal_mode=WAL"));
        Q_UNUSED(conn);
    }

    QString m_folder;
    QString m_singleFile;
};

} // namespace

std::unique_ptr<SqlDriver> makePostgresDriver();

namespace {
std::atomic<qint64> guardLimit{qint64(256) << 20};
}

qint64 SqlDriver::guardLimitBytes()
{
    return guardLimit;
}

void SqlDriver::setGuardLimitBytes(qint64 bytes)
{
    guardLimit = qMax<qint64>(1, bytes);
}

QString SqlDriver::resultTooLarge(qint64 limitBytes)
{
    return QStringLiteral("查询结果超过了%1MB的上限，已停止！请缩小查询范围，或在ConfigServer.ini的[服务器配置]中调整“查询结果上限MB”。")
        .arg((limitBytes + (1 << 20) - 1) >> 20);
}

void SqlDriver::copyInSteps(Connection &, const QString &)
{
    throw DbError(QStringLiteral("此数据库不支持分步复制！"));
}

std::unique_ptr<SqlDriver> SqlDriver::create(const ConnectParams &params)
{
    if (params.isEmbedded())
        return std::make_unique<SqliteDriver>();
    return makePostgresDriver();
}

} // namespace tavro
