#include "sqliteguard.h"

#include "tavro/platform/secretcolumns.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqltext.h"
#include "guardvalues.h"
#include "sqliteshape.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cstring>

namespace tavro {

thread_local GuardClock *tlGuardedRead = nullptr;

class SqliteGuard::Read {
public:
    GuardClock &clock() { return m_clock; }

    void begin(sqlite3 *h, const QString &sql, int timeoutMs)
    {
        m_clock.timedOut = false;
        m_guardRefused = false;
        m_guardRefusal.clear();
        m_clock.deadline = QDeadlineTimer(timeoutMs);
        m_clock.active = true;
        tlGuardedRead = &m_clock;
        m_guardLimitBytes = SqlDriver::guardLimitBytes();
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
        sqlite3_set_authorizer(h, &Read::guardAuthorize, this);
        sqlite3_progress_handler(h, 100, &Read::guardProgress, this);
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
            sqlite3_set_authorizer(h, &Read::guardAuthorize, this);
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
            end(h);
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
        sqlite3_set_authorizer(h, &Read::guardAuthorize, this);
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
    void prepared(sqlite3 *h)
    {
        if (h && m_clock.active)
            sqlite3_limit(h, SQLITE_LIMIT_LENGTH, m_engineLimit);
    }

    void end(sqlite3 *h)
    {
        m_guardBytesLeft = -1;
        m_clock.active = false;
        if (tlGuardedRead == &m_clock)
            tlGuardedRead = nullptr;
        if (h) {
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

    void countRow(qint64 bytes, const QString &text)
    {
        if (m_guardBytesLeft < 0)
            return;
        m_guardBytesLeft -= bytes;
        if (m_guardBytesLeft < 0) {
            m_guardRefused = true;
            m_guardRefusal = SqlDriver::resultTooLarge(m_guardLimitBytes);
            throw DbError(m_guardRefusal, DbError::Kind::Refused, text);
        }
    }

    bool timedOut() const { return m_clock.timedOut; }
    bool refused(const QSqlError &err) const
    {
        return m_guardRefused || err.nativeErrorCode() == QLatin1String("18") || err.databaseText().contains(kPatternTooLong);
    }
    QString refusalText(const QSqlError &err) const
    {
        if (!m_guardRefused && err.nativeErrorCode() == QLatin1String("18"))
            return m_valueLimit < kGuardedValueBytes
                ? QStringLiteral("查询结果的值超过了%1字节的限制！查询中的运算越多，每个值允许的字节数越少，请简化查询。").arg(m_valueLimit)
                : QStringLiteral("查询结果的值超过了%1字节的限制！").arg(m_valueLimit);
        // the engine's own words for a pattern over the read's limit
        if (!m_guardRefused && err.databaseText().contains(kPatternTooLong))
            return QStringLiteral("查询的LIKE或GLOB模式超过了%1字节的限制！").arg(kGuardedPatternBytes);
        return m_guardRefusal;
    }

private:
    // Reading only: rows of the account set (not the registry attached beside it), the functions
    // on the allow-list; every write, ATTACH, pragma and other function is refused.
    static int guardAuthorize(void *self, int action, const char *a1, const char *a2, const char *database, const char *)
    {
        auto *d = static_cast<Read *>(self);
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

    // The engine's functions that only compute, and the platform's own.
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
            for (const char *f : {"getdate", "daydiff", "isnumeric", "gridround"})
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
        sqlite3_set_authorizer(h, &Read::guardAuthorize, this);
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
        return static_cast<Read *>(self)->m_clock.expired() ? 1 : 0;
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
    // and for the terms that follow from others. Its test interface is the only way to turn
    // them off: none of its documented limits bounds that work (the expression depth leaves the
    // copies as they are, and a limit on a program's steps refuses the text only once the copies
    // are made: eleven levels, 13 s), and the engine asks neither the progress handler nor the
    // authorizer while it makes them. The bits being internal, the guard's tests of a nested text
    // and of a wide join read within their time on the engine the program is built with.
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
    QHash<QByteArray, qint64> m_views;   // the views' texts' lengths by name in lower case, as of
    qint64 m_viewsSeen = -1;             // this schema version
};

SqliteGuard::SqliteGuard() : d(std::make_unique<Read>()) {}
SqliteGuard::~SqliteGuard() = default;
GuardClock &SqliteGuard::clock() { return d->clock(); }
void SqliteGuard::begin(sqlite3 *h, const QString &sql, int timeoutMs) { d->begin(h, sql, timeoutMs); }
void SqliteGuard::prepared(sqlite3 *h) { d->prepared(h); }
void SqliteGuard::end(sqlite3 *h) { d->end(h); }
void SqliteGuard::countRow(qint64 bytes, const QString &text) { d->countRow(bytes, text); }
bool SqliteGuard::timedOut() const { return d->timedOut(); }
bool SqliteGuard::refused(const QSqlError &err) const { return d->refused(err); }
QString SqliteGuard::refusalText(const QSqlError &err) const { return d->refusalText(err); }

} // namespace tavro
