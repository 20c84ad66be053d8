#pragma once

#include "guardvalues.h"

#include <QByteArrayView>
#include <QHash>
#include <QDeadlineTimer>
#include <QMetaType>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <libpq-fe.h>
#include <algorithm>

namespace tavro {

class Connection;
class Dataset;
class PackedRowWriter;

namespace pgvalue {

// Column kinds by type oid, as the Qt driver maps them.
enum class Kind { Bool, Int, Int64, Double, Text, Date, Other };
Kind kindOf(Oid type);
QMetaType metaTypeOf(Kind k);
// As the Qt driver reads a floating or numeric value: a text that is no number is no value.
void writeDouble(PackedRowWriter &w, QByteArrayView text);
// A value of a kind but Other, from the server's text.
void write(PackedRowWriter &w, Kind k, const char *v, int len);

} // namespace pgvalue

// The set's reader: a login role of its own per server database and account set
// ("tavro_reader_<database oid>_<schema oid>"), with USAGE on the set's schema and SELECT on its
// tables and views but their password columns, and nothing else. Operator texts run on a
// connection of its own as that role, read-only, under a statement time limit set for every read,
// each read rolled back. Its password is generated, given to the server only as its SCRAM-SHA-256
// verifier, and kept in the set's table kKeyTable, which only the set's owner may read.
class PgReader {
public:
    static const QString kKeyTable;

    PgReader() = default;
    ~PgReader();
    PgReader(const PgReader &) = delete;
    PgReader &operator=(const PgReader &) = delete;

    // Makes, or brings up to date, the current set's reader (SqlDriver::prepareGuardedReads).
    // Empty when done; else what an administrator runs because this login may not.
    QString prepare(Connection &conn) { return prepare(conn, false); }
    // SqlDriver::readGuarded: the read on the reader's connection, no value it builds longer than
    // valueLimit characters.
    // recordDepth: how deep the text can nest records, each level of which may double a quote
    // in a record's text.
    void read(Connection &conn, const QString &sql, const QVariantList &params, int timeoutMs, int valueLimit, int recordDepth, Dataset *rows,
              QSqlError *error);
    // The server looks for a cancel only where its program loops, not between the steps that work
    // out one row, each of which goes through whole values (upper over 8,000,000 Chinese characters
    // took half a second): a read's values may be no longer than its work budget spread over the
    // steps its text can take in a row; a short text keeps the full cap.
    static constexpr int kValueLimitChars = 8'000'000;
    static constexpr qint64 kWorkChars = 16'000'000;
    static int valueLimitFor(qint64 steps) { return int(guard::valueLimitFor(steps, kWorkChars, kValueLimitChars)); }
    // Lets the reader's connection go (another set, the connection closing).
    void close();
    // The reader of schema's set, to drop with it (dropRole after the schema has gone).
    static QString roleOf(Connection &conn, const QString &schema);
    static void dropRole(Connection &conn, const QString &role);

private:
    struct Identity;
    QString prepare(Connection &conn, bool newPassword);
    Identity identity(Connection &conn);
    void connect(Connection &conn, int timeoutMs);
    bool openSession(Connection &conn, const Identity &id, const QString &secret, int timeoutMs, QString *failure, bool *passwordRefused);
    [[noreturn]] void refuseMissing(const QString &statements);
    // A text read on the session is prepared there once, in the form its columns call for, so that
    // later reads of it skip the compile (and the plan, where it takes no parameters). The server
    // refuses to run a prepared statement whose columns' types have changed since.
    struct Statement {
        QByteArray name;
        QByteArray text;     // the measured form, prepared with the read that first needs it
        bool ready = false;  // prepared on the server
    };
    // The text's statement on this session, prepared and described on its first read; null where
    // the text does not stand as a sub-query, or with *error where it failed otherwise (the session
    // given up where it failed: a broken connection, the time run out).
    Statement *statementFor(const QString &text, qint64 limitBytes, int recordDepth, QSqlError *error);
    void forget(const QString &key);
    QByteArray nextStatementName() { return QByteArray("tavro_read_") + QByteArray::number(++m_statementCount); }
    // Sends the read (statement, or prepared's) with its guard in one round trip and checks every
    // result; answered tells whether the server ran the read at all.
    QSqlError runRead(const QByteArray &statement, Statement *prepared, const QVariantList &params, int timeoutMs, int valueLimit,
                      qint64 limitBytes, Dataset *rows, bool *answered);
    static constexpr int kMaxStatements = 64;
    // The next result of the session, or null once the read's deadline has passed (m_lateAnswer).
    PGresult *nextResult();

    // How long past its limit a read waits for the server's own answer before giving it up.
    static constexpr int kAnswerGraceMs = 200;

    PGconn *m_pg = nullptr;
    QString m_schema;            // the set the connection reads
    QString m_preparedSchema;    // the set prepare() ran for on first use, at most once
    QString m_statements;        // what an administrator runs, shown with the first refusal only
    bool m_shown = false;
    QDeadlineTimer m_deadline;   // when the current read is given up
    bool m_lateAnswer = false;   // it was
    qint64 m_wireFrom = -1;      // what the session had received when the read began (-1: not known)
    qint64 m_wireAllowance = 0;  // what the read may receive
    bool m_overSize = false;     // it received more
    int m_sessionTimeoutMs = 0;  // the session's statement_timeout and tavro.value_limit, set as it opened
    int m_sessionValueLimit = 0;
    QDeadlineTimer m_readDeadline;                // the whole read's, its description included
    QHash<QString, Statement> m_prepared;         // by the limit and the text
    QList<QByteArray> m_unused;                   // statements to let go with the next read
    int m_statementCount = 0;                     // names given on the session
};

} // namespace tavro
