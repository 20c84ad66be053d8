#pragma once

#include "tavro/platform/sqltext.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

namespace tavro {

class Connection;
class Dataset;
class PackedRowWriter;
struct ConnectParams;

// Everything that differs between the engines: connecting, type tokens of the schema dialect,
// registered SQL functions, administration of account-set databases, error classification.
// Schema texts use these type tokens, mapped per engine:
//   {IDENTITY}  generated integer primary key
//   {DATETIME}  date and time
//   {BLOB}      binary data
//   {DOUBLE}    quantities and amounts (IEEE double on both engines)
class SqlDriver {
public:
    virtual ~SqlDriver() = default;

    static std::unique_ptr<SqlDriver> create(const ConnectParams &params);

    virtual QString engineName() const = 0;
    virtual QString qtDriverName() const = 0;
    // How the engine reads a text's literals, names, comments and parameters.
    virtual sql::Dialect dialect() const = 0;
    // The text, its placeholders numbered as the engine's (sql::enginePlaceholders), as the Qt
    // driver is to prepare it: read as the engine reads it (sql::qtPreparedText).
    QString preparedText(const QString &text) const { return sql::qtPreparedText(text, dialect()); }

    // Configures db (name, host, user, ...) and opens it; called by Connection::open.
    virtual void open(Connection &conn, QSqlDatabase &db, const ConnectParams &params) = 0;
    // Registers the portable SQL functions (GetDate, DayDiff, ...) for this session or database.
    virtual void registerFunctions(Connection &conn) = 0;
    // The connection is closing: what the driver opened beside it goes too.
    virtual void closing() {}

    virtual QString mapTypes(const QString &ddl) const = 0;

    virtual void useDatabase(Connection &conn, const QString &name) = 0;
    virtual bool databaseExists(Connection &conn, const QString &name) = 0;
    virtual void createDatabase(Connection &conn, const QString &name) = 0;
    virtual void dropDatabase(Connection &conn, const QString &name) = 0;
    virtual QStringList databaseNames(Connection &conn) = 0;
    virtual QStringList tableNames(Connection &conn) = 0;
    virtual QStringList columnNames(Connection &conn, const QString &table) = 0;
    // Declared types of a table of the current database, in column order, as the engine names
    // them ("INTEGER", "double precision", "" for none).
    virtual QStringList columnTypes(Connection &conn, const QString &table) = 0;
    // Character limits of a table's text columns in column order (0: a number, a date or a text
    // without limit), so that inputs refuse what the column cannot hold on either engine.
    virtual QList<int> columnSizes(Connection &conn, const QString &table) = 0;
    // Moves database from to the name to, replacing a database of that name, in one step: at
    // every instant `to` is either the old database or the new one. Sessions must have left both.
    virtual void replaceDatabase(Connection &conn, const QString &from, const QString &to) = 0;

    // After rows were inserted into table with explicit values in its generated-key column (row
    // copies, restores): moves the key generator past the largest value so that later inserts do
    // not collide. The embedded engine does this by itself.
    virtual void syncIdentity(Connection &conn, const QString &table) { (void)conn; (void)table; }

    // Other sessions of the server working in database name (ids for endSession); none on the
    // embedded engine, which has no server processes.
    virtual QVariantList otherSessions(Connection &, const QString &) { return {}; }
    virtual void endSession(Connection &, const QVariant &) {}

    // A lock of this session on key that the server drops with the session, however it ends (its
    // process killed, its computer gone), so that other computers can tell a live holder from a
    // dead one. Taking it again while holding it is no error. False when another session holds
    // it; true, and nothing held, where the engine has no sessions of its own (the embedded one).
    // The session taking it turns off the server's idle and statement limits for itself.
    virtual bool takeSessionLock(Connection &, int key) { (void)key; return true; }
    virtual void releaseSessionLock(Connection &, int key) { (void)key; }
    // Whether some session holds the lock on key now; nullopt where the engine cannot tell.
    virtual std::optional<bool> sessionLockHeld(Connection &, int key) { (void)key; return std::nullopt; }

    // Makes the current transaction the only one drawing new keys of table until it ends, so that a
    // key read as the largest plus one is still free when the row is written. The embedded
    // engine's writers are serialised by their immediate transactions already.
    virtual void lockKeyDraw(Connection &, const QString &) {}

    // Statement that makes a just-begun transaction read one consistent snapshot; empty where a
    // transaction already does (the embedded engine).
    virtual QString snapshotStatement() const { return {}; }
    // Begins the read-only transaction of Connection::beginSnapshot; false, nothing begun, where
    // it would keep writers out.
    virtual bool beginSnapshot(Connection &conn) = 0;
    // Connection::copyInSteps; refused where the engine has no such copy.
    virtual void copyInSteps(Connection &conn, const QString &path);

    // Clause that ends a SELECT to lock the rows it reads (of the table or alias named, else of
    // every table it reads) until the transaction ends (" FOR UPDATE [OF t]"); empty where the
    // transaction already holds the whole database for writing (the embedded engine's immediate
    // transactions).
    virtual QString lockRowsClause(const QString &of = {}) const { (void)of; return {}; }

    // Word after "WITH name AS" that makes the engine run the query once on its own before the
    // statement reads it ("MATERIALIZED"): the server plans joins of freshly written rows it has no
    // statistics of the slow way round otherwise. Empty where the query is better read in place
    // (the embedded engine, which would copy it into a temporary table).
    virtual QString materializedClause() const { return {}; }

    // A write may stand in the WITH clause of a SELECT and hand on the rows it wrote ("WITH w AS
    // (INSERT ... RETURNING ...) SELECT ... FROM w"): one round trip writes rows and reads what it
    // wrote. False where it cannot (the embedded engine, whose statements cost no round trip).
    virtual bool writesInWith() const { return false; }
    // An INSERT ... ON CONFLICT DO UPDATE whose rows name one key twice adds them one after the
    // other; else such rows must be summed per key first.
    virtual bool upsertMeetsRowTwice() const { return false; }

    // Brings the planner's statistics of tables up to date before a statement joins many rows
    // just written to them (the server's "ANALYZE"), inside the caller's transaction. Nothing where
    // the engine plans without them.
    virtual void refreshStatistics(Connection &conn, const QStringList &tables) const { (void)conn; (void)tables; }

    // Rows given column by column as one relation for a statement's FROM clause, so that one
    // statement takes any number of rows whatever the engine's limit of bound values: `sql` reads
    // as "(...) v" with text columns c1..cn, `params` bind it in the statement's order. The server
    // binds one array per column; the embedded engine one JSON text of the rows.
    struct TextRows {
        QString sql;
        QVariantList params;
    };
    virtual TextRows textRows(const QList<QStringList> &columns) const = 0;

    // A number that changes whenever any session changes the shape of the database's tables (the
    // embedded engine's schema cookie): kept statements prepared under another number are prepared
    // afresh before they run. The embedded engine would prepare such a statement again inside its
    // first step, after the Qt driver sized the row for the old columns. 0 where the engine refuses
    // a stale statement itself (the server).
    virtual qint64 schemaVersion(Connection &conn) { (void)conn; return 0; }

    // Reads the rows of an executed forward-only SELECT: each call writes the next row into the
    // writer (one value per column, typed as the Qt driver types them) and answers true, or
    // answers false after the last row. An empty function: read through the query (the default).
    // An engine may read its statement directly, which saves a copy of every value of a large read.
    using RowReader = std::function<bool(PackedRowWriter &row)>;
    // Which result columns of an executed SELECT have a declared type; empty where every column
    // has one (the server types each). The embedded engine types only a column read straight
    // from a table: its Qt driver gives any other (a sum, a CASE) the type of the first row's value.
    virtual QList<bool> declaredColumns(QSqlQuery &query, int columns) const
    {
        (void)query;
        (void)columns;
        return {};
    }
    virtual RowReader rowReader(QSqlQuery &query, int columns) const
    {
        (void)query;
        (void)columns;
        return {};
    }

    // A text an operator wrote (report texts, module SQL texts, user-defined reports) read so that
    // it can only read the account set, by the engine's own means rather than by names found in
    // the text: beginGuardedRead refuses what the engine would not run as one statement that reads
    // rows and starts the guard (on the embedded engine an authorizer that lets only reads
    // through, stopping the read after timeoutMs); endGuardedRead ends it, whatever happened in
    // between. Inside an open transaction the guard leaves the transaction going, with nothing of
    // the read kept. The server reads on its reader's own session instead (readGuarded). guardTimedOut tells
    // whether an error of the read was the time limit, guardRefused whether the guard stopped it.
    virtual void beginGuardedRead(Connection &conn, const QString &sql, int timeoutMs) = 0;
    // An engine that reads such texts on a connection of its own does the whole read here and
    // answers true: rows gets the rows, or error what the engine said (no code: the driver's own
    // words); false: the connection reads between beginGuardedRead and endGuardedRead. params are
    // bindable values.
    virtual bool readGuarded(Connection &conn, const QString &sql, const QVariantList &params, int timeoutMs, Dataset *rows,
                             QSqlError *error)
    {
        (void)conn, (void)sql, (void)params, (void)timeoutMs, (void)rows, (void)error;
        return false;
    }
    // The text is prepared and not yet run: limits that would refuse the text itself hold from here.
    virtual void guardedReadPrepared(Connection &conn) { (void)conn; }
    virtual void endGuardedRead(Connection &conn) = 0;
    virtual bool guardTimedOut(const QSqlError &err) const = 0;
    virtual bool guardRefused(const QSqlError &err) const = 0;
    // What the guard refused, in the program's words, naming it where the engine says what it was.
    virtual QString refusalText(const QSqlError &err) const
    {
        (void)err;
        return QStringLiteral("查询只能读取本帐套的数据！");
    }
    // The size limit of a guarded read's rows, in bytes of their values: the program's setting
    // ("查询结果上限MB", 256 MB unless set), one for every connection of the process.
    static qint64 guardLimitBytes();
    static void setGuardLimitBytes(qint64 bytes);
    // What a guarded read that grew past its size limit is told, naming the setting.
    static QString resultTooLarge(qint64 limitBytes);
    // Makes, or brings up to date, what guarded reads of the current account set run under (on the
    // server the set's reader and its grants). Outside a transaction. Empty when done;
    // else the statements an administrator runs by hand because this login may not.
    virtual QString prepareGuardedReads(Connection &conn)
    {
        (void)conn;
        return {};
    }

    // What an earlier release of the program took from every login on the server and this login
    // could not give back (an upgrade only warned): the administrator's notice, empty when nothing.
    virtual QString sharedRightsNotice(Connection &conn)
    {
        (void)conn;
        return {};
    }

    virtual bool isDuplicateKey(const QSqlError &err) const = 0;
    virtual bool isConnectionLost(const QSqlError &err) const = 0;
    // The engine could not compile the text (its words, names or types), as opposed to a fault
    // met while it ran (a division by zero, an overflow, malformed data given to a function).
    virtual bool isSyntaxFault(const QSqlError &err) const = 0;
    // A kept prepared statement the server can no longer run as prepared (its result shape
    // changed under it, or the server forgot it): prepare it afresh.
    virtual bool isStalePrepared(const QSqlError &err) const { (void)err; return false; }

    // Name under which the registry tables are reached ("msdb" on both).
    QString registrySchema() const { return QStringLiteral("msdb"); }
};

// The rows of an executed forward-only query, read by the driver's own reader where it has one,
// else through the query.
SqlDriver::RowReader readRows(QSqlQuery &query, int columns, const SqlDriver *driver);

} // namespace tavro
