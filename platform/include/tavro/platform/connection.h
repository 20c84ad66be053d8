#pragma once

#include "tavro/platform/dberror.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace tavro {

class PackedRow;

class Dataset;
class SqlDriver;
class ProcedureCall;

// Where and how to connect. A server of "." or empty is the embedded engine (SQLite): each
// database (account set) is one file "<name>.db" in dataFolder and the registry is the file
// "msdb.db" there, attached as schema msdb. Any other server is PostgreSQL "host[:port]": one
// database (pgDatabase), each account set one schema, the registry the schema msdb.
struct ConnectParams {
    QString server;
    QString user;
    QString password;
    QString database;            // account-set database; empty or "MSDB" = registry only
    QString dataFolder;          // embedded engine only
    QString pgDatabase = QStringLiteral("tavro");
    // Embedded engine only: open this one SQLite file as the database (backup files, the till's
    // local database, upgrade packages); no registry is attached and useDatabase() is refused.
    // The file is created when missing unless mustExist is set.
    QString file;
    bool mustExist = false;
    int connectTimeoutSec = 15;
    // How long a text an operator wrote may read before it is stopped (queryGuarded).
    int readTimeoutSec = 60;

    bool isEmbedded() const;
};

// What a value must be to fit a column: a number (integer or floating types) or a text of at
// most maxLength characters (0: no limit).
struct ColumnShape {
    QString name;
    bool number = false;
    int maxLength = 0;
};

// Values bound to a statement: by position (in the order the placeholders appear) or by name
// (":Name" placeholders, name given without the colon, case-insensitive).
using Params = QVariantList;
using NamedParams = QVariantMap;

// Where a SQL text comes from. The program's own texts (shipped with it and unchanged, or composed
// by its code) are its code; a text an operator wrote or changed is not, and only reads.
enum class SqlSource { Program, Operator };

// One database connection over QtSql. Engine differences live in SqlDriver; callers never ask
// which engine they are on. Every failure throws DbError.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens the server and selects params.database. Throws DbError(Kind::Connection) on failure.
    void open(const ConnectParams &params);
    // Like open() but answers instead of throwing.
    bool tryOpen(const ConnectParams &params, QString *error = nullptr);
    void close();
    bool isOpen() const;
    // Cheap round trip; false when the server no longer answers.
    bool ping();
    const ConnectParams &params() const { return m_params; }

    const SqlDriver &driver() const;
    SqlDriver &driver();
    QSqlDatabase &db() { return m_db; }

    // Account-set databases of the server.
    void useDatabase(const QString &name);          // "MSDB" or empty: registry only
    QString currentDatabase() const { return m_currentDb; }
    bool databaseExists(const QString &name);
    void createDatabase(const QString &name);       // empty, no tables
    void dropDatabase(const QString &name);         // refused while another session uses it
    // Moves database from to the name to, replacing it when it exists, in one atomic step.
    void replaceDatabase(const QString &from, const QString &to);
    QStringList databaseNames();
    // Other sessions working in a database, and ending one (before a restore replaces it).
    QVariantList otherSessions(const QString &name);
    void endSession(const QVariant &id);

    // Tables of the current database (registry tables excluded), names as the engine stores them.
    QStringList tableNames();
    bool tableExists(const QString &table);         // letter case ignored
    // Columns of a table of the current database with their kind and text limit, in table order
    // (kept like the column names).
    QList<ColumnShape> columnShapes(const QString &table);
    QStringList columnNames(const QString &table);  // in table order; empty when no such table;
                                                    // "msdb.Table" names a registry table

    // Statements. A text of the form "Exec P_Name :a,:b" (or with literals) calls the registered
    // procedure: exec() for its effect, query() for the rows it returns (none: an empty dataset).
    // An Exec of a name no procedure is registered under is refused, naming it, and never reaches
    // the engine. exec() returns the number of rows affected. Bound texts holding a NUL character
    // and numbers that are not finite are refused (sql::requireStorable).
    int exec(const QString &sql, const Params &params = {});
    int exec(const QString &sql, const NamedParams &params);
    Dataset query(const QString &sql, const Params &params = {});
    Dataset query(const QString &sql, const NamedParams &params);
    QVariant scalar(const QString &sql, const Params &params = {});
    QVariant scalar(const QString &sql, const NamedParams &params);
    // Runs a statement and hands each row it returns to fn as the row comes, building no dataset:
    // for a write's returned rows, which a dataset would only copy.
    void eachRow(const QString &sql, const NamedParams &params, const std::function<void(const PackedRow &)> &fn);
    // The one path for every SQL text an operator wrote (report texts, module SQL texts, user-
    // defined reports): one statement beginning with SELECT or WITH that can only read the account
    // set, whatever it calls: on the server as the set's reader, a login of its own on a session of
    // its own, in a read-only transaction rolled back afterwards; on the embedded engine under the
    // engine's authorizer; stopped after guardTimeoutMs(). Refused (Kind::Refused) when it is
    // anything else or tries to write or reach beyond the set; a text that does not run is a
    // General error, the time limit a TimedOut one. Inside a transaction (a document read under
    // its action's lock) the transaction goes on as it was; the embedded engine's read sees the
    // transaction's own rows, the server's reader what is saved.
    Dataset queryGuarded(const QString &sql, const Params &params = {});
    Dataset queryGuarded(const QString &sql, const NamedParams &params);
    // Reads a text as its source asks: the program's own as query() does, an operator's through
    // queryGuarded.
    Dataset queryText(SqlSource source, const QString &sql, const Params &params = {});
    Dataset queryText(SqlSource source, const QString &sql, const NamedParams &params);
    // What queryGuarded refuses, found as a text is saved: the text runs under the guard with its
    // values empty (null) and its rows are let go; one still reading after kCheckTimeoutMs passes.
    // Throws as queryGuarded.
    static constexpr int kCheckTimeoutMs = 2000;
    void checkGuarded(const QString &sql);
    int guardTimeoutMs() const { return m_guardTimeoutMs; }
    void setGuardTimeoutMs(int ms) { m_guardTimeoutMs = ms; }
    // Makes what guarded reads of the current set run under (SqlDriver::prepareGuardedReads):
    // account-set creation and upgrades call it. Empty when done, else the statements an
    // administrator runs by hand.
    QString prepareGuardedReads();
    // Runs several statements separated by ';' in order; the first failure throws.
    void execBatch(const QString &text);
    // Runs a schema text in the portable dialect after the driver has mapped its type tokens.
    void execSchema(const QString &text);

    // A prepared statement for loops; prepare once, bind and run many times.
    class Statement {
    public:
        Statement(Connection &conn, const QString &sql);
        int exec(const Params &params);
        Dataset query(const Params &params);
        QSqlQuery &raw() { return m_q; }
    private:
        Connection &m_conn;
        QSqlQuery m_q;
        QString m_sql;
    };

    // Procedures: positional arguments; outputs and return value in the call object.
    ProcedureCall call(const QString &name, const Params &args);

    // Transactions. Nested begin() calls become savepoints.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    // Inside a transaction: no other transaction draws keys of table (largest key + 1) until this
    // one ends. Outside a transaction it does nothing.
    void lockKeyDraw(const QString &table);
    // Call first thing after the outermost begin(): every read of the transaction then sees one
    // consistent state of the database (reports over several tables).
    void useSnapshot();
    // Outside a transaction: opens one that only reads and sees one consistent state of the
    // database while other connections go on writing (backups). False, nothing opened, where the
    // engine cannot give that without keeping writers out (the embedded engine outside
    // write-ahead logging); Transaction::snapshot holds one.
    bool beginSnapshot();
    // Embedded engine: copies the database into the new file path through the engine's online
    // backup, a few hundred pages at a time, so that writers wait at most one step; a write between
    // steps starts the copy again. The copy is one consistent state.
    void copyInSteps(const QString &path);
    int transactionDepth() const { return m_depth; }

    // Makes a failed statement recoverable: runs fn under a savepoint, rolls back to it when fn
    // throws, and rethrows. Outside a transaction it simply runs fn.
    template <class Fn> auto guarded(Fn &&fn) -> decltype(fn());

    // Raw QSqlQuery on this connection with values bound; throws on failure. For the Dataset and
    // the routines that stream rows.
    QSqlQuery run(const QString &sql, const Params &params);
    QSqlQuery run(const QString &sql, const NamedParams &params);

    // Where server sessions come from. Unset, every open connects and every close disconnects.
    // Tests keep their sessions on one server database open from case to case: take hands over
    // the name of an open QtSql connection made for such parameters (empty: connect anew), and
    // give takes one back at close, answering whether it keeps it (else it is closed).
    struct SessionSource {
        std::function<QString(const ConnectParams &)> take;
        std::function<bool(const QString &connectionName)> give;
    };
    static void setSessionSource(SessionSource source);

    // Called before every statement of every connection of the process (fault injection in the
    // multi-process tests: a child stops dead after its Nth statement). Empty: nothing.
    static void setStatementHook(std::function<void()> hook);

    // Converts a value to what the engine binds (date-times to canonical text, ...).
    QVariant bindable(const QVariant &v) const;

    [[noreturn]] void raise(const QSqlError &err, const QString &sql) const;

    // Fault injection for tests: the nth statement from now (1 = the next one) fails with a
    // DbError before it reaches the engine, as a lost or refused statement would; 0 switches it
    // off. Statements are the texts run through exec/query/scalar/run and prepared statements;
    // transaction control is not counted.
    void failStatementAt(int n);
    // Statements run on this connection so far.
    int statementCount() const { return m_statements; }

    // Statements with bound values run through exec/query/scalar are prepared once per connection
    // and kept (the most recently used ones) for the next run of the same text. Statements that
    // change table shapes, batches, switching databases and closing forget them.
    static constexpr int kStatementCacheSize = 100;
    int cachedStatementCount() const { return int(m_stmtCache.size()); }
    void clearStatementCache();

private:
    struct CachedStatement;
    // Runs a bound statement through the kept prepared statements and hands the executed query to
    // consume, which must read all it needs; the result is let go of afterwards.
    template <class Consume> auto runKept(const QString &sql, const Params &params, Consume &&consume) -> decltype(consume(std::declval<QSqlQuery &>()));
    void forgetShapes(const QString &sql);
    void countStatement(const QString &sql);
    // What every statement on this connection passes before it reaches the engine: the test hook,
    // an open connection, the statement count; then as many values as the text has placeholders.
    void enterStatement(const QString &sql);
    static void checkParamCount(const QString &sql, qsizetype given, qsizetype wanted);
    void openServer();
    // The guarded read of a driver that reads on a connection of its own; false where it does not.
    bool readOnOwnConnection(const QString &sql, const QString &text, const Params &params, Dataset &rows);
    int execProcedureText(const QString &sql, const Params *pos, const NamedParams *named);
    // Calls the registered procedure of an "Exec" text; nullopt when the text names none.
    std::optional<ProcedureCall> callProcedureText(const QString &sql, const Params *pos, const NamedParams *named);
    void savepoint(const QString &name);
    void releaseSavepoint(const QString &name);
    void rollbackToSavepoint(const QString &name);

    QSqlDatabase m_db;
    QString m_connName;
    ConnectParams m_params;
    QString m_currentDb;
    std::unique_ptr<SqlDriver> m_driver;
    int m_depth = 0;
    int m_guardTimeoutMs = 60000;
    int m_statements = 0;
    int m_failAt = 0;
    QHash<QString, QStringList> m_columnCache;
    QHash<QString, QList<ColumnShape>> m_shapeCache;
    QHash<QString, std::shared_ptr<CachedStatement>> m_stmtCache;
    quint64 m_stmtTick = 0;
    qint64 m_keptSchema = 0;   // the engine's schema version the kept statements were checked against
    friend class Transaction;
    friend class SqlDriver;
};

// Steps a result to its next row. The engines report a failure met part-way through a result
// (a bad value at row 500) only when the next row is asked for: a false answer with an error is
// thrown as DbError, so a partial result never passes for a whole one. Every loop over a
// QSqlQuery's rows steps with this.
bool nextRow(QSqlQuery &q);

// Rolls back unless commit() was called. Nested inside another transaction it is a savepoint.
class Transaction {
public:
    explicit Transaction(Connection &conn);
    // A transaction of Connection::beginSnapshot; null where the engine cannot give one.
    static std::unique_ptr<Transaction> snapshot(Connection &conn);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    void rollback();
    bool active() const { return m_active; }
private:
    struct Adopt {};
    Transaction(Connection &conn, Adopt) : m_conn(conn) {}
    Connection &m_conn;
    bool m_active = true;
};

template <class Fn> auto Connection::guarded(Fn &&fn) -> decltype(fn())
{
    if (!inTransaction())
        return fn();
    Transaction sp(*this);
    if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        sp.commit();
    } else {
        auto r = fn();
        sp.commit();
        return r;
    }
}

} // namespace tavro
