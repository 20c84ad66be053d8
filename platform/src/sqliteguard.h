#pragma once

#include <QDeadlineTimer>
#include <QSqlError>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <type_traits>

namespace tavro {

// A guarded read's time as the platform's functions ask it (their user data): a text can make any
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

// The guarded read under way on this thread, if any: its clock, which the temporary files and the
// collation ask.
extern thread_local GuardClock *tlGuardedRead;

// The guard of a connection's reads of operator SQL: what a text may name and call (the engine's
// authorizer), how long compiling may take (its shape), the cap on the values it builds, its time
// (the progress handler and the clock above) and the size of its rows.
class SqliteGuard {
public:
    SqliteGuard();
    ~SqliteGuard();
    SqliteGuard(const SqliteGuard &) = delete;
    SqliteGuard &operator=(const SqliteGuard &) = delete;

    GuardClock &clock();
    // Refuses what the text may not do or would compile too long; leaves the connection under
    // the guard for its run otherwise (ended by end(), also when this throws).
    void begin(sqlite3 *h, const QString &sql, int timeoutMs);
    // The text itself is prepared: its values are held to the read's limits from now on.
    void prepared(sqlite3 *h);
    void end(sqlite3 *h);
    // A row read, of so many bytes, counted against the read's size limit; throws past it.
    void countRow(qint64 bytes, const QString &text);
    bool timedOut() const;
    bool refused(const QSqlError &err) const;
    // What the operator is told of a refusal; empty where the guard has no words of its own.
    QString refusalText(const QSqlError &err) const;

private:
    class Read;
    std::unique_ptr<Read> d;
};

} // namespace tavro
