/*
 * Runs the program's SQL over one Qt database connection, leaving what differs between engines to
 * a driver object. A text has its placeholders numbered, passes a hook and a statement counter,
 * and is then bound by position and run; engine failures surface as DbError. Parameterised
 * statements are kept prepared and reused, guarded queries take a separate path with a time limit,
 * and texts beginning with exec go to registered C++ procedures. The transaction depth is shared
 * state: it decides between BEGIN and savepoints, blocks database switches and forbids retries.
 */
#include "tavro/platform/connection.h"
#include "tavro/platform/packedrow.h"
#include "tavro/platform/commithook.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <QAtomicInt>
#include <algorithm>
#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>

namespace tavro {

namespace {

// One source shared by all connections, built on first use. Until setSessionSource fills it, its
// functions are empty, which is why open() and close() test them before calling.
Connection::SessionSource &sessionSource()
{
    static Connection::SessionSource source;
    return source;
}

// Qt looks connections up by name, and adding one under a name in use replaces the earlier one, so
// names must differ across threads too. The counter gives tavro_conn_0, tavro_conn_1 and so on;
// relaxed order is enough, as only uniqueness matters.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("tavro_conn_%1").arg(counter.fetchAndAddRelaxed(1));
}

// isLetterOrNumber covers all of Unicode, so Chinese names count as identifiers as well.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The text with its ":Name" and "?" placeholders as the engine numbers them, so that both
// engines bind by position. names receives the placeholder names in order of appearance (empty
// for "?").
QString rewritePlaceholders(const SqlDriver &driver, const QString &sql, QStringList *names)
{
    return sql::enginePlaceholders(sql, driver.dialect(), names);
}

// Matches names without regard to case, and a leading colon on a key is optional: ":ID" serves a
// placeholder named Id. A name that occurs twice in the text yields its value twice, keys the text
// never asks for are ignored, and a name without a value throws.
QVariantList orderNamed(const QStringList &names, const NamedParams &params)
{
    QHash<QString, QVariant> lower;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QString k = it.key();
        if (k.startsWith(QLatin1Char(':')))
            k.remove(0, 1);
        lower.insert(k.toLower(), it.value());
    }
    QVariantList out;
    out.reserve(names.size());
    for (const QString &name : names) {
        auto it = lower.constFind(name.toLower());
        if (it == lower.constEnd())
            throw DbError(QStringLiteral("SQL语句参数%1没有赋值！").arg(name));
        out << it.value();
    }
    return out;
}

// "Exec P_Name :a, 'x', 5" -> name and argument tokens
bool parseExecText(const QString &sql, sql::Dialect dialect, QString *name, QStringList *args)
{
    const QString s = sql.trimmed();
    if (!s.startsWith(QLatin1String("exec"), Qt::CaseInsensitive))
        return false;
    int i = 4;
    if (s.startsWith(QLatin1String("execute"), Qt::CaseInsensitive))
        i = 7;
    // Space must follow the keyword, so "exec_log" and "executor" are not taken for calls, nor is
    // a bare "exec".
    if (i >= s.size() || !s.at(i).isSpace())
        return false;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    int j = i;
    while (j < s.size() && (isIdentChar(s.at(j)) || s.at(j) == QLatin1Char('.')))
        ++j;
    *name = s.mid(i, j - i);
    // Only the part after the last dot is kept: "dbo.P_Stock" calls P_Stock.
    if (name->contains(QLatin1Char('.')))
        *name = name->section(QLatin1Char('.'), -1);
    QString cur;
    const QString rest = s.mid(j);
    // Splitting by tokens keeps a comma inside a quoted string within its argument: "'a,b', 5"
    // gives two arguments, not three.
    for (const sql::Token &t : sql::tokens(rest, dialect)) {
        if (t.kind == sql::Token::Other && rest.at(t.start) == QLatin1Char(',')) {
            args->append(cur.trimmed());
            cur.clear();
        } else {
            cur += QStringView(rest).mid(t.start, t.end - t.start);
        }
    }
    // A call without arguments leaves the list empty, while a trailing comma still counts as a
    // last, empty argument: "1," gives "1" and "".
    if (!cur.trimmed().isEmpty() || !args->isEmpty())
        args->append(cur.trimmed());
    return !name->isEmpty();
}

// Statements after which what the connection knows about table shapes may be wrong.
bool changesShape(const QString &sql)
{
    const QStringView s = QStringView(sql).trimmed();
    for (const char *word : {"create", "drop", "alter", "truncate"}) {
        const QLatin1String w(word);
        // The word must end there or be followed by something that cannot continue an identifier,
        // so "DROP TABLE x" matches and "dropped" does not.
        if (s.size() >= w.size() && s.left(w.size()).compare(w, Qt::CaseInsensitive) == 0 && (s.size() == w.size() || !isIdentChar(s.at(w.size()))))
            return true;
    }
    return false;
}

QVariant literalValue(const QString &token)
{
    if (token.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return QVariant();
    if (token.size() >= 2 && token.startsWith(QLatin1Char('\'')) && token.endsWith(QLatin1Char('\''))) {
        QString s = token.mid(1, token.size() - 2);
        s.replace(QStringLiteral("''"), QStringLiteral("'"));
        return s;
    }
    bool ok = false;
    const qlonglong l = token.toLongLong(&ok);
    if (ok)
        return l;
    const double d = token.toDouble(&ok);
    if (ok)
        return d;
    return token;
}

// Named values in the order the text's placeholders ask for them.
QVariantList orderedParams(const SqlDriver &driver, const QString &sql, const NamedParams &params)
{
    QStringList names;
    rewritePlaceholders(driver, sql, &names);
    return orderNamed(names, params);
}

} // namespace

// An empty server, "." or "(local)" selects the embedded engine. Such connections are never taken
// from or given to the session source.
bool ConnectParams::isEmbedded() const
{
    const QString s = server.trimmed();
    return s.isEmpty() || s == QLatin1String(".") || s.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0;
}

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

// Opens a session, or takes over a kept one when the source offers its name. The driver and
// connection name are set before the try block because close(), which cleans up after a failure,
// needs both.
void Connection::open(const ConnectParams &params)
{
    close();
    m_params = params;
    // A timeout of zero or less becomes one second, so guarded reads always have a limit.
    m_guardTimeoutMs = qMax(1, params.readTimeoutSec) * 1000;
    m_driver = SqlDriver::create(params);
    const QString kept = !params.isEmbedded() && sessionSource().take ? sessionSource().take(params) : QString();
    m_connName = kept.isEmpty() ? nextConnectionName() : kept;
    // A kept session is already registered with Qt under its name; false tells Qt not to open it
    // on lookup, since the driver's open() follows either way.
    m_db = kept.isEmpty() ? QSqlDatabase::addDatabase(m_driver->qtDriverName(), m_connName) : QSqlDatabase::database(m_connName, false);
    try {
        m_driver->open(*this, m_db, params);
        m_driver->registerFunctions(*this);
        m_currentDb.clear();
        useDatabase(params.database);
    } catch (...) {
        // Leaves nothing half open: the name is unregistered or handed back and the depth is reset
        // before the caller sees the error.
        close();
        throw;
    }
}

// Only a DbError becomes a false result; any other exception passes through.
bool Connection::tryOpen(const ConnectParams &params, QString *error)
{
    try {
        open(params);
        return true;
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
}

// May be called repeatedly, as an empty connection name marks the closed state. m_params and the
// driver stay in place, so a closed connection is recognised by isOpen(), not by a missing driver.
void Connection::close()
{
    if (m_connName.isEmpty())
        return;
    // Kept statements belong to this session; let them go while it still answers.
    clearStatementCache();
    if (m_driver)
        m_driver->closing();
    // When the source accepts the session, it stays open and registered under its name for a later
    // open() to take. Otherwise it is closed and unregistered below.
    const bool kept = m_db.isOpen() && !m_params.isEmbedded() && sessionSource().give && sessionSource().give(m_connName);
    if (!kept && m_db.isOpen())
        m_db.close();
    // Qt wants no QSqlDatabase copy left when a connection is removed, so the member is emptied
    // first.
    m_db = QSqlDatabase();
    if (!kept)
        QSqlDatabase::removeDatabase(m_connName);
    m_connName.clear();
    m_depth = 0;
    m_columnCache.clear();
    m_shapeCache.clear();
    m_currentDb.clear();
}

bool Connection::isOpen() const
{
    return !m_connName.isEmpty() && m_db.isOpen();
}

// Makes a real round trip, unlike isOpen(), and uses its own query, so neither the hook nor the
// statement count notices it.
bool Connection::ping()
{
    if (!isOpen())
        return false;
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("SELECT 1")) && q.next();
}

const SqlDriver &Connection::driver() const
{
    if (!m_driver)
        throw DbError(QStringLiteral("数据库连接未打开！"), DbError::Kind::Connection);
    return *m_driver;
}

SqlDriver &Connection::driver()
{
    if (!m_driver)
        throw DbError(QStringLiteral("数据库连接未打开！"), DbError::Kind::Connection);
    return *m_driver;
}

void Connection::useDatabase(const QString &name)
{
    QString n = name.trimmed();
    // These two server names stand for no particular database, so the driver is handed an empty
    // name.
    if (n.compare(QLatin1String("msdb"), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0)
        n.clear();
    if (!n.isEmpty())
        sql::requireIdentifier(n);
    if (m_depth > 0)
        throw DbError(QStringLiteral("事务进行中，不能切换数据库！"));
    // Before the switch: the embedded engine reopens its file, ending every prepared statement.
    clearStatementCache();
    driver().useDatabase(*this, n);
    m_currentDb = n;
    // Kept past close(), so that a reconnection comes back to the set the program works in.
    m_params.database = n;
    m_columnCache.clear();
    m_shapeCache.clear();
}

bool Connection::databaseExists(const QString &name)
{
    // A name that is no identifier cannot exist here and gives false, where dropDatabase throws
    // for the same name.
    if (!sql::isIdentifier(name))
        return false;
    return driver().databaseExists(*this, name);
}

void Connection::createDatabase(const QString &name)
{
    clearStatementCache();
    driver().createDatabase(*this, sql::requireDatabaseName(name));
}

void Connection::dropDatabase(const QString &name)
{
    sql::requireIdentifier(name);
    // Compared without case, so "SHOP" is refused while "Shop" is in use.
    if (name.compare(m_currentDb, Qt::CaseInsensitive) == 0)
        throw DbError(QStringLiteral("数据库“%1”正在使用，不能删除！").arg(name));
    clearStatementCache();
    driver().dropDatabase(*this, name);
}

void Connection::replaceDatabase(const QString &from, const QString &to)
{
    sql::requireIdentifier(from);
    sql::requireDatabaseName(to);
    if (m_depth > 0)
        throw DbError(QStringLiteral("事务进行中，不能替换数据库！"));
    clearStatementCache();
    driver().replaceDatabase(*this, from, to);
    // The same table names may now have other columns, so nothing learnt before the replacement
    // may be answered from memory.
    m_columnCache.clear();
    m_shapeCache.clear();
}

QStringList Connection::databaseNames()
{
    return driver().databaseNames(*this);
}

QVariantList Connection::otherSessions(const QString &name)
{
    return driver().otherSessions(*this, sql::requireIdentifier(name));
}

void Connection::endSession(const QVariant &id)
{
    driver().endSession(*this, id);
}

QStringList Connection::tableNames()
{
    return driver().tableNames(*this);
}

bool Connection::tableExists(const QString &table)
{
    return !columnNames(table).isEmpty();
}

// Cached by lower-case name. An empty answer is not cached, so a table created later is still
// found; tableExists() relies on this.
QStringList Connection::columnNames(const QString &table)
{
    const QString key = table.toLower();
    auto it = m_columnCache.constFind(key);
    if (it != m_columnCache.constEnd())
        return it.value();
    // Allows a plain name or one qualifier, as in "dbo.Goods". Three parts, or a part that is not
    // an identifier, give an empty list without asking the engine.
    const QStringList parts = table.split(QLatin1Char('.'));
    if (parts.size() > 2 || !std::all_of(parts.cbegin(), parts.cend(), [](const QString &p) { return sql::isIdentifier(p); }))
        return {};
    const QStringList cols = driver().columnNames(*this, table);
    if (!cols.isEmpty())
        m_columnCache.insert(key, cols);
    return cols;
}

QList<ColumnShape> Connection::columnShapes(const QString &table)
{
    const QString key = table.toLower();
    auto it = m_shapeCache.constFind(key);
    if (it != m_shapeCache.constEnd())
        return it.value();
    const QStringList names = columnNames(table);
    if (names.isEmpty())
        return {};
    const QStringList types = driver().columnTypes(*this, table);
    const QList<int> lengths = driver().columnSizes(*this, table);
    QList<ColumnShape> out;
    // Names, types and sizes are matched by position. value(i) yields an empty type or a size of 0
    // if the driver's list is shorter, so the column then counts as not numeric.
    for (int i = 0; i < names.size(); ++i) {
        const QString type = types.value(i).toUpper();
        ColumnShape c;
        c.name = names.at(i);
        // Tests for fragments, so that variants match too: BIGINT through INT, DOUBLE PRECISION
        // through DOUB.
        c.number = type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("DOUB"))
                   || type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("NUMERIC")) || type.contains(QLatin1String("DECIMAL"));
        c.maxLength = lengths.value(i);
        out << c;
    }
    m_shapeCache.insert(key, out);
    return out;
}

// next() returns false both at the end of the rows and on a failure, and only lastError() tells
// them apart. Without this check a read broken off midway would pass for a complete one.
bool nextRow(QSqlQuery &q)
{
    if (q.next())
        return true;
    const QSqlError err = q.lastError();
    if (err.isValid()) {
        QString text = err.databaseText().trimmed();
        if (text.isEmpty())
            text = err.driverText().trimmed();
        throw DbError(text.isEmpty() ? QStringLiteral("读取数据时发生错误！") : text,
                      err.type() == QSqlError::ConnectionError ? DbError::Kind::Connection : DbError::Kind::General, q.lastQuery());
    }
    return false;
}

// Converts a value into a form that is bound alike for both engines. A typed null keeps its type
// and an invalid variant becomes a null string, so the engine always receives a typed null.
QVariant Connection::bindable(const QVariant &v) const
{
    sql::requireStorable(v);
    if (!v.isValid() || v.isNull())
        return v.isValid() ? QVariant(v.metaType()) : QVariant(QMetaType::fromType<QString>());
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return sql::dateTimeText(v.toDateTime());
    case QMetaType::QDate:
        // A date gains a midnight time, for example "2024-03-05 00:00:00", so it is stored as a
        // point in time like other timestamps.
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

// Always throws, and callers rely on that by carrying on without a return after it. The duplicate
// key is tested first, then the lost connection; anything else is General.
void Connection::raise(const QSqlError &err, const QString &sql) const
{
    DbError::Kind kind = DbError::Kind::General;
    if (m_driver && m_driver->isDuplicateKey(err))
        kind = DbError::Kind::DuplicateKey;
    else if (m_driver && m_driver->isConnectionLost(err))
        kind = DbError::Kind::Connection;
    QString text = err.databaseText().trimmed();
    if (text.isEmpty())
        text = err.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("存取数据库错误！");
    throw DbError(text, kind, sql);
}

namespace {
// Shared by the whole process, not kept per connection; the commit hook below works the same way.
std::function<void()> &statementHook()
{
    static std::function<void()> hook;
    return hook;
}
std::function<void()> &commitHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void Connection::setSessionSource(SessionSource source)
{
    sessionSource() = std::move(source);
}

void Connection::setStatementHook(std::function<void()> hook)
{
    statementHook() = std::move(hook);
}

void setCommitHook(std::function<void()> hook)
{
    commitHook() = std::move(hook);
}

// Counts from the next statement: with 7 already run, n = 2 makes the ninth fail. Zero or a
// negative n disarms it.
void Connection::failStatementAt(int n)
{
    m_failAt = n > 0 ? m_statements + n : 0;
}

void Connection::countStatement(const QString &sql)
{
    ++m_statements;
    if (m_failAt != 0 && m_statements == m_failAt) {
        // Disarmed before throwing, so the failure happens once and clean-up or a retry runs
        // normally.
        m_failAt = 0;
        throw DbError(QStringLiteral("存取数据库错误！"), DbError::Kind::General, QStringLiteral("injected failure: ") + sql);
    }
}

// The common entry of run(), runKept() and queryGuarded(). The hook comes first, even on a closed
// connection, while only statements that find the connection open are counted.
void Connection::enterStatement(const QString &sql)
{
    if (const auto &hook = statementHook())
        hook();
    if (!isOpen())
        throw DbError(QStringLiteral("数据库连接未打开！"), DbError::Kind::Connection);
    countStatement(sql);
}

void Connection::checkParamCount(const QString &sql, qsizetype given, qsizetype wanted)
{
    if (given != wanted)
        throw DbError(QStringLiteral("SQL语句参数个数不符（需要%1个，提供%2个）！").arg(wanted).arg(given), DbError::Kind::General, sql);
}

// Runs a text once, outside the statement cache, and hands the live query to the caller. Text
// without placeholders is executed directly; the rest is prepared and bound by position.
QSqlQuery Connection::run(const QString &sql, const Params &params)
{
    enterStatement(sql);
    QSqlQuery q(m_db);
    // Qt requires this before the statement runs; it spares the driver from keeping rows already
    // read.
    q.setForwardOnly(true);
    forgetShapes(sql);
    QStringList names;
    const QString text = rewritePlaceholders(driver(), sql, &names);
    if (names.isEmpty()) {
        if (!q.exec(text))
            raise(q.lastError(), sql);
        return q;
    }
    checkParamCount(sql, params.size(), names.size());
    if (!q.prepare(driver().preparedText(text)))
        raise(q.lastError(), sql);
    for (const QVariant &v : params)
        q.addBindValue(bindable(v));
    if (!q.exec())
        raise(q.lastError(), sql);
    return q;
}

// Called before the statement runs, so its effect on tables never meets an old column list or a
// kept statement.
void Connection::forgetShapes(const QString &sql)
{
    if (!changesShape(sql))
        return;
    m_columnCache.clear();
    m_shapeCache.clear();
    clearStatementCache();
}

// ---- kept prepared statements

struct Connection::CachedStatement {
    explicit CachedStatement(const QSqlDatabase &db)
        : q(db)
    {
    }
    QSqlQuery q;
    // The value of m_stmtTick at the last successful run; the lowest one is the least recently
    // used.
    quint64 used = 0;
    // Set while the rows are being read. A busy statement is neither reused nor evicted, as either
    // would cut off its reader.
    bool busy = false;
};

void Connection::clearStatementCache()
{
    m_stmtCache.clear();
}

// Runs a parameterised text on a kept prepared statement and passes the live query to consume,
// whose result it returns. Consume must take all it needs before returning, because the rows are
// released right after.
template <class Consume>
auto Connection::runKept(const QString &sql, const Params &params, Consume &&consume) -> decltype(consume(std::declval<QSqlQuery &>()))
{
    QStringList names;
    const QString text = rewritePlaceholders(driver(), sql, &names);
    // These go through run() instead, which does its own entry and counting, so the statement is
    // not counted twice.
    if (names.isEmpty() || changesShape(sql)) {
        QSqlQuery q = run(sql, params);
        return consume(q);
    }
    enterStatement(sql);
    checkParamCount(sql, params.size(), names.size());

    auto prepare = [&] {
        // Shared ownership lets consume run other statements that clear or evict from the cache
        // while this one is still being read.
        auto st = std::make_shared<CachedStatement>(m_db);
        st->q.setForwardOnly(true);
        if (!st->q.prepare(m_driver->preparedText(text)))
            raise(st->q.lastError(), sql);
        return st;
    };
    auto found = m_stmtCache.constFind(text);
    // Another session may have changed a table since the kept statements were prepared.
    if (found != m_stmtCache.constEnd()) {
        // Asked only when a kept statement was found. One changed version drops the whole cache,
        // not just this text, so the lookup is repeated and the statement is then prepared afresh.
        if (const qint64 schema = m_driver->schemaVersion(*this); schema != m_keptSchema) {
            clearStatementCache();
            m_keptSchema = schema;
            found = m_stmtCache.constFind(text);
        }
    }
    // There are three cases: an unknown text is prepared and kept, an idle kept one is reused, and
    // a busy one is left alone while a temporary statement does the work.
    const bool reused = found != m_stmtCache.constEnd() && !found.value()->busy;
    // The same text asked for again while its kept statement is still being read runs on its own.
    const bool keep = found == m_stmtCache.constEnd() || reused;
    // Room for a new statement is made before it runs: letting go of a kept statement talks to
    // the server (PostgreSQL deallocates it), which would discard the rows of one already run.
    if (keep && !reused && m_stmtCache.size() >= kStatementCacheSize) {
        // Looks for the idle statement with the lowest tick; a busy starting candidate gives way
        // to the first idle one. If all are busy nothing is evicted, and the cache grows past its
        // size for a while.
        auto oldest = m_stmtCache.begin();
        for (auto it = m_stmtCache.begin(); it != m_stmtCache.end(); ++it)
            if (!it.value()->busy && (oldest.value()->busy || it.value()->used < oldest.value()->used))
                oldest = it;
        if (!oldest.value()->busy)
            m_stmtCache.erase(oldest);
    }
    std::shared_ptr<CachedStatement> st = reused ? found.value() : prepare();
    auto bindAndRun = [&] {
        for (int i = 0; i < params.size(); ++i)
            st->q.bindValue(i, bindable(params.at(i)));
        return st->q.exec();
    };
    if (!bindAndRun()) {
        const QSqlError err = st->q.lastError();
        // A statement that failed is not offered again. If the retry below succeeds, the fresh one
        // takes its place in the cache.
        if (keep)
            m_stmtCache.remove(text);
        // Inside a transaction the failure has already spoilt it (PostgreSQL): no second try there.
        if (!reused || m_depth > 0 || !m_driver->isStalePrepared(err))
            raise(err, sql);
        // Reached only for a reused statement the engine calls stale, outside a transaction. It
        // gets one fresh attempt, and a second failure is raised.
        st = prepare();
        if (!bindAndRun())
            raise(st->q.lastError(), sql);
    }
    if (keep) {
        st->used = ++m_stmtTick;
        if (!m_stmtCache.contains(text))
            m_stmtCache.insert(text, st);
    }
    // Let go of the result before the statement is kept for its next run, so that it never hands
    // back rows of this one and holds no read open on the embedded engine.
    struct Release {
        CachedStatement &s;
        ~Release()
        {
            s.q.finish();
            s.busy = false;
        }
    } release{*st};
    // Set only after the run succeeded and the release object exists, so every way out of consume
    // clears it again.
    st->busy = true;
    try {
        return consume(st->q);
    } catch (...) {
        // A failure while reading also costs the statement its place in the cache; st keeps it
        // alive until the function ends.
        if (keep)
            m_stmtCache.remove(text);
        throw;
    }
}

QSqlQuery Connection::run(const QString &sql, const NamedParams &params)
{
    return run(sql, orderedParams(driver(), sql, params));
}

// Gives nullopt when the text is no exec call, so the caller can send it to the engine. An exec
// naming an unknown procedure throws and never reaches the engine.
std::optional<ProcedureCall> Connection::callProcedureText(const QString &sql, const Params *pos, const NamedParams *named)
{
    QString name;
    QStringList tokens;
    if (!parseExecText(sql, driver().dialect(), &name, &tokens))
        return std::nullopt;
    if (!procedures::find(name))
        throw DbError(QStringLiteral("找不到存储过程%1！").arg(name), DbError::Kind::General, sql);
    QVariantList args;
    int next = 0;
    for (const QString &tok : tokens) {
        QString t = tok;
        // Drops a parameter label: "@Qty = 5" becomes "5". Arguments therefore count by position,
        // whatever label they carry.
        if (t.startsWith(QLatin1Char('@')) && t.contains(QLatin1Char('=')))
            t = t.section(QLatin1Char('='), 1).trimmed();
        // Named values are looked up by name. Positional ones are used up in order, so the same
        // placeholder written twice takes two values.
        if (t.startsWith(QLatin1Char(':'))) {
            const QString pname = t.mid(1);
            if (named) {
                args << orderNamed({pname}, *named).first();
            } else {
                if (!pos || next >= pos->size())
                    throw DbError(QStringLiteral("SQL语句参数%1没有赋值！").arg(pname), DbError::Kind::General, sql);
                args << pos->at(next++);
            }
        } else {
            args << literalValue(t);
        }
    }
    return call(name, args);
}

int Connection::execProcedureText(const QString &sql, const Params *pos, const NamedParams *named)
{
    callProcedureText(sql, pos, named);
    // A procedure reports no affected rows, so exec() returns 0 for it.
    return 0;
}

int Connection::exec(const QString &sql, const Params &params)
{
    QString name;
    QStringList tokens;
    if (parseExecText(sql, driver().dialect(), &name, &tokens))
        return execProcedureText(sql, &params, nullptr);
    return runKept(sql, params, [](QSqlQuery &q) { return q.numRowsAffected(); });
}

int Connection::exec(const QString &sql, const NamedParams &params)
{
    QString name;
    QStringList tokens;
    if (parseExecText(sql, driver().dialect(), &name, &tokens))
        return execProcedureText(sql, nullptr, &params);
    return exec(sql, orderedParams(driver(), sql, params));
}

namespace {

// The first word of a statement, past blanks, comments and opening brackets, in upper case.
QString leadingWord(const QString &sql, sql::Dialect dialect)
{
    for (const sql::Token &t : sql::tokens(sql, dialect)) {
        if (t.kind == sql::Token::Blank || t.kind == sql::Token::Comment || (t.kind == sql::Token::Other && sql.at(t.start) == QLatin1Char('(')))
            continue;
        if (t.kind != sql::Token::Word)
            return {};
        qsizetype j = t.start;
        while (j < t.end && (sql.at(j).isLetter() || sql.at(j) == QLatin1Char('_')))
            ++j;
        return sql.mid(t.start, j - t.start).toUpper();
    }
    return {};
}

// What the guard stopped says so in the program's words, naming what it refused; the engine's
// text stays the detail.
void raiseIfGuardStopped(const SqlDriver &driver, const QSqlError &err, const QString &detail)
{
    // Returns quietly when the guard was not the cause, leaving the caller to explain the error
    // some other way.
    if (driver.guardTimedOut(err))
        throw DbError(QStringLiteral("查询超时，已停止！"), DbError::Kind::TimedOut, detail);
    if (driver.guardRefused(err))
        throw DbError(driver.refusalText(err), DbError::Kind::Refused, detail);
}

// A guarded text the engine could not compile is the text's fault, told in the program's words (the
// engine's own stays the detail); a lost connection stays one; a fault met while the text ran (a
// division by zero, an overflow, malformed data given to a function) is told as what it is, and as
// the message to show, since nothing the operator wrote is misspelt.
[[noreturn]] void raiseTextFault(const SqlDriver &driver, const QSqlError &err, const QString &sql)
{
    QString detail = err.databaseText().trimmed();
    if (detail.isEmpty())
        detail = err.driverText().trimmed();
    if (driver.isConnectionLost(err))
        throw DbError(detail.isEmpty() ? QStringLiteral("存取数据库错误！") : detail, DbError::Kind::Connection, sql);
    // Without any engine text there is nothing to show, so such a fault falls through to the
    // general message below.
    if (!driver.isSyntaxFault(err) && !detail.isEmpty())
        throw DbError(QStringLiteral("查询执行出错：") + detail, DbError::Kind::Faulted, sql);
    throw DbError(QStringLiteral("SQL语句有语法错!"), DbError::Kind::General, detail + QLatin1Char('\n') + sql);
}

// What a guarded read may be at all: one statement that begins as a query does.
void requireQueryText(const QString &sql, sql::Dialect dialect)
{
    const QString word = leadingWord(sql, dialect);
    if (word != QLatin1String("SELECT") && word != QLatin1String("WITH"))
        throw DbError(QStringLiteral("只能运行查询语句！"), DbError::Kind::Refused, sql);
}

} // namespace

// Reads operator-written SQL under the driver's guard and a time limit. The driver may do it on a
// connection of its own; otherwise the read is bracketed by beginGuardedRead and endGuardedRead on
// this one.
Dataset Connection::queryGuarded(const QString &sql, const Params &params)
{
    // Checked before the statement is entered, so a refused text or a wrong parameter count is
    // neither counted nor sent.
    requireQueryText(sql, driver().dialect());
    QStringList names;
    const QString text = rewritePlaceholders(driver(), sql, &names);
    checkParamCount(sql, params.size(), names.size());
    enterStatement(sql);
    const auto fail = [&](const QSqlError &err, const QString &detail) { raiseIfGuardStopped(driver(), err, detail); };
    if (Dataset rows; readOnOwnConnection(sql, text, params, rows))
        return rows;
    // Stays outside the try block: if the guard cannot be set up, there is none to end.
    driver().beginGuardedRead(*this, text, m_guardTimeoutMs);
    // Declared before the guard's end, so that the statement is let go after the roll-back (a
    // server in an aborted transaction would refuse to free it).
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    try {
        // Prepared, so that the engine takes exactly one statement.
        bool ok = q.prepare(driver().preparedText(text));
        if (ok) {
            // Tells the driver that compiling is over, before any value is bound or row read.
            driver().guardedReadPrepared(*this);
            for (const QVariant &v : params)
                q.addBindValue(bindable(v));
            ok = q.exec();
        }
        if (!ok) {
            const QSqlError err = q.lastError();
            fail(err, err.text());
            raiseTextFault(driver(), err, sql);
        }
        Dataset rows;
        try {
            // Rows are fetched here, so a timeout or fault can still strike after exec()
            // succeeded. The guard's own verdict is examined first, then the engine's error, then
            // the reader's.
            rows = Dataset::fromQuery(q, &driver());
        } catch (const DbError &e) {
            const QSqlError err = q.lastError();
            fail(err, e.detail());
            // The rows' reader calls every failure to step a lost connection; the driver knows better.
            if (err.isValid() && e.kind() != DbError::Kind::Refused)
                raiseTextFault(driver(), err, sql);
            // A later row the driver stepped itself failed while the text ran.
            if (e.kind() == DbError::Kind::General)
                throw DbError(QStringLiteral("查询执行出错：") + e.text(), DbError::Kind::Faulted, sql);
            throw;
        }
        // The result is let go before the guard ends; on the failure path the guard ends first and
        // the query is destroyed after it.
        q.finish();
        driver().endGuardedRead(*this);
        return rows;
    } catch (...) {
        driver().endGuardedRead(*this);
        throw;
    }
}

// False means the driver offers no separate reader and the caller must read on this connection.
// True means rows holds the answer; failures of the reader are thrown.
bool Connection::readOnOwnConnection(const QString &sql, const QString &text, const Params &params, Dataset &rows)
{
    QVariantList values;
    for (const QVariant &v : params)
        values << bindable(v);
    QSqlError err;
    if (!driver().readGuarded(*this, text, values, m_guardTimeoutMs, &rows, &err))
        return false;
    if (err.isValid()) {
        // A reader's session that failed is the driver's own to tell, in its words.
        if (err.nativeErrorCode().isEmpty())
            throw DbError(err.databaseText(), DbError::Kind::Unavailable, err.driverText());
        raiseIfGuardStopped(driver(), err, err.text());
        raiseTextFault(driver(), err, sql);
    }
    return true;
}

Dataset Connection::queryGuarded(const QString &sql, const NamedParams &params)
{
    return queryGuarded(sql, orderedParams(driver(), sql, params));
}

// Only texts marked as the program's own run unguarded; every other source goes through the guard.
Dataset Connection::queryText(SqlSource source, const QString &sql, const Params &params)
{
    return source == SqlSource::Program ? query(sql, params) : queryGuarded(sql, params);
}

Dataset Connection::queryText(SqlSource source, const QString &sql, const NamedParams &params)
{
    return source == SqlSource::Program ? query(sql, params) : queryGuarded(sql, params);
}

void Connection::checkGuarded(const QString &sql)
{
    // Compiling and planning alone let through what only a run refuses (SELECT ... INTO, a
    // sequence drawn, a call the reader may not make): the text runs under the guard as every run
    // would, with its values empty, and its rows are let go.
    // A text still reading when the check's short limit passes has passed everything the guard
    // refuses up front; whether a run finishes in time depends on its values and rows.
    QStringList names;
    rewritePlaceholders(driver(), sql, &names);
    const int limit = m_guardTimeoutMs;
    // The minimum keeps a configured limit that is already shorter than the check's. The old value
    // is put back below, whether the text passes or is refused.
    m_guardTimeoutMs = qMin(limit, kCheckTimeoutMs);
    try {
        // Supplies as many empty values as the text has placeholders, so the count check passes;
        // each is bound as a null.
        queryGuarded(sql, Params(names.size()));
    } catch (const DbError &e) {
        m_guardTimeoutMs = limit;
        if (e.kind() != DbError::Kind::TimedOut)
            throw;
    }
    m_guardTimeoutMs = limit;
}

QString Connection::prepareGuardedReads()
{
    if (m_depth > 0)
        throw DbError(QStringLiteral("事务进行中，不能设置只读查询！"), DbError::Kind::Refused);
    return driver().prepareGuardedReads(*this);
}

Dataset Connection::query(const QString &sql, const Params &params)
{
    // A procedure's rows are returned as the result, or an empty dataset when it produced none.
    if (std::optional<ProcedureCall> c = callProcedureText(sql, &params, nullptr))
        return c->rows ? *c->rows : Dataset();
    return runKept(sql, params, [this](QSqlQuery &q) { return Dataset::fromQuery(q, &driver()); });
}

Dataset Connection::query(const QString &sql, const NamedParams &params)
{
    if (std::optional<ProcedureCall> c = callProcedureText(sql, nullptr, &params))
        return c->rows ? *c->rows : Dataset();
    return runKept(sql, orderedParams(driver(), sql, params), [this](QSqlQuery &q) { return Dataset::fromQuery(q, &driver()); });
}

// Gives the first column of the first row, or an invalid variant when there is no row. A failed
// read throws instead of looking like an empty result.
QVariant Connection::scalar(const QString &sql, const Params &params)
{
    return runKept(sql, params, [](QSqlQuery &q) { return nextRow(q) ? q.value(0) : QVariant(); });
}

QVariant Connection::scalar(const QString &sql, const NamedParams &params)
{
    return scalar(sql, orderedParams(driver(), sql, params));
}

// Hands rows to fn one at a time while the statement stays open. If fn asks for the same text
// again, runKept() sees it busy and uses a separate statement.
void Connection::eachRow(const QString &sql, const NamedParams &params, const std::function<void(const PackedRow &)> &fn)
{
    runKept(sql, orderedParams(driver(), sql, params), [this, &fn](QSqlQuery &q) {
        // Read from the engine itself where the driver can (as a dataset is), row by row into
        // one store.
        const int columns = q.record().count();
        // A statement without a result set has no columns, so there is nothing to read.
        if (columns == 0)
            return 0;
        const SqlDriver::RowReader read = readRows(q, columns, &driver());
        PackedStore store;
        PackedRowWriter row;
        for (;;) {
            row.begin(columns);
            if (!read(row))
                break;
            fn(row.finish(store));
        }
        return 0;
    });
}

void Connection::execBatch(const QString &text)
{
    const QStringList statements = sql::splitStatements(text, driver().dialect());
    // A script may reshape tables in ways a statement's head does not tell.
    clearStatementCache();
    // Each statement goes through exec(), so exec lines in a script reach the procedures too. No
    // transaction is opened here: without one from the caller, statements before a failing one
    // stay done.
    for (const QString &s : statements)
        exec(s);
    clearStatementCache();
}

void Connection::execSchema(const QString &text)
{
    execBatch(driver().mapTypes(text));
}

// The call object carries the arguments in and the procedure's rows out, where query() picks them
// up.
ProcedureCall Connection::call(const QString &name, const Params &args)
{
    const ProcedureFn *fn = procedures::find(name);
    if (!fn)
        throw DbError(QStringLiteral("找不到存储过程%1！").arg(name));
    ProcedureCall c;
    c.name = name;
    c.args = args;
    (*fn)(*this, c);
    return c;
}

// ---- transactions

void Connection::begin()
{
    // The outermost begin opens a real transaction and deeper ones set savepoints: from depth 1 it
    // sets tavro_sp1 and the depth becomes 2. On SQLite, IMMEDIATE takes the write lock at once,
    // so a competing writer is met here and not halfway through.
    if (m_depth == 0) {
        QSqlQuery q(m_db);
        if (!q.exec(m_driver->qtDriverName() == QLatin1String("QSQLITE") ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")))
            raise(q.lastError(), QStringLiteral("BEGIN"));
    } else {
        savepoint(QStringLiteral("tavro_sp%1").arg(m_depth));
    }
    // Raised only after success, so a failed begin leaves the depth as it was.
    ++m_depth;
}

void Connection::lockKeyDraw(const QString &table)
{
    if (m_depth > 0)
        driver().lockKeyDraw(*this, table);
}

void Connection::useSnapshot()
{
    // Must be the outermost transaction, so a nested one is refused as well as none at all.
    if (m_depth != 1)
        throw DbError(QStringLiteral("一致读取只能在事务开始时设置！"));
    const QString stmt = driver().snapshotStatement();
    if (!stmt.isEmpty())
        run(stmt, Params{});
}

bool Connection::beginSnapshot()
{
    if (m_depth != 0)
        throw DbError(QStringLiteral("一致读取只能在事务开始时设置！"));
    if (!driver().beginSnapshot(*this))
        return false;
    // The driver has already opened the transaction, so the depth is set by hand; begin() would
    // try to open another.
    m_depth = 1;
    return true;
}

void Connection::copyInSteps(const QString &path)
{
    driver().copyInSteps(*this, path);
}

void Connection::commit()
{
    if (m_depth <= 0)
        throw DbError(QStringLiteral("没有进行中的事务！"));
    if (m_depth == 1) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("COMMIT"))) {
            // Copied before the rollback, so the error raised is the one that stopped the commit.
            // The depth returns to 0 because the transaction is gone either way.
            const QSqlError err = q.lastError();
            QSqlQuery r(m_db);
            r.exec(QStringLiteral("ROLLBACK"));
            m_depth = 0;
            raise(err, QStringLiteral("COMMIT"));
        }
        // Cleared before the hook, so the hook finds no transaction open. Inner commits never call
        // it, since an outer rollback could still undo them.
        m_depth = 0;
        if (const auto &hook = commitHook())
            hook();
        return;
    } else {
        // The savepoint was named after the depth before begin() raised it, hence minus one: at
        // depth 2 it is tavro_sp1.
        releaseSavepoint(QStringLiteral("tavro_sp%1").arg(m_depth - 1));
    }
    --m_depth;
}

// Does nothing without a transaction and ignores engine errors, which suits clean-up after another
// failure.
void Connection::rollback()
{
    if (m_depth <= 0)
        return;
    if (m_depth == 1) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        rollbackToSavepoint(QStringLiteral("tavro_sp%1").arg(m_depth - 1));
    }
    --m_depth;
}

void Connection::savepoint(const QString &name)
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SAVEPOINT ") + name))
        raise(q.lastError(), QStringLiteral("SAVEPOINT"));
}

void Connection::releaseSavepoint(const QString &name)
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("RELEASE SAVEPOINT ") + name))
        raise(q.lastError(), QStringLiteral("RELEASE SAVEPOINT"));
}

void Connection::rollbackToSavepoint(const QString &name)
{
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
    // Rolling back to a savepoint leaves the savepoint itself in place, so it is released as well
    // and the next begin() at this depth starts fresh.
    q.exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

// ---- prepared statements

Connection::Statement::Statement(Connection &conn, const QString &sql)
    : m_conn(conn)
    , m_q(conn.db())
    , m_sql(sql)
{
    // Prepared once for the object's lifetime and held outside the statement cache, so clearing
    // the cache does not touch it.
    QStringList names;
    const QString text = rewritePlaceholders(conn.driver(), sql, &names);
    if (!m_q.prepare(conn.driver().preparedText(text)))
        conn.raise(m_q.lastError(), sql);
}

int Connection::Statement::exec(const Params &params)
{
    // Repeats the hook and the count of enterStatement(), so prepared runs are seen and can be
    // made to fail like other statements.
    if (const auto &hook = statementHook())
        hook();
    m_conn.countStatement(m_sql);
    for (int i = 0; i < params.size(); ++i)
        m_q.bindValue(i, m_conn.bindable(params.at(i)));
    if (!m_q.exec())
        m_conn.raise(m_q.lastError(), m_sql);
    return m_q.numRowsAffected();
}

Dataset Connection::Statement::query(const Params &params)
{
    // Has to be set before exec() runs the statement.
    m_q.setForwardOnly(true);
    exec(params);
    return Dataset::fromQuery(m_q, &m_conn.driver());
}

// ---- Transaction

Transaction::Transaction(Connection &conn)
    : m_conn(conn)
{
    // If this throws, the object never comes to exist and its destructor does not run, so nothing
    // is rolled back that was not begun.
    m_conn.begin();
}

std::unique_ptr<Transaction> Transaction::snapshot(Connection &conn)
{
    // Null tells the caller that the driver started no snapshot. Otherwise the transaction is
    // already open and is adopted, not begun again.
    if (!conn.beginSnapshot())
        return nullptr;
    return std::unique_ptr<Transaction>(new Transaction(conn, Adopt{}));
}

Transaction::~Transaction()
{
    if (m_active) {
        // An exception leaving a destructor would end the program, particularly while another one
        // is unwinding the stack.
        try {
            m_conn.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (!m_active)
        return;
    // Cleared first because a failed outermost commit has already been rolled back by the
    // connection; the destructor must not try again.
    m_active = false;
    m_conn.commit();
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_conn.rollback();
}

} // namespace tavro
