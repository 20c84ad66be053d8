/*
 * Connects to the web shop's MySQL database and copies rows between it and SQL Server.
 * WebShopConnection wraps one named Qt connection: open or tryOpen comes first, then run, which
 * exec and query build on, optionally between begin and commit or rollback. The batch functions
 * take an insert template with named values, match the names to the columns of a Dataset, and send
 * the rows with bound values. Failures mostly surface as DbError.
 */
#include "tavro/links/webshop.h"

#include "tavro/core/config.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/usererror.h"
#include "tavro/services/numbering.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace tavro::links {

namespace {

// Numbers the connection names. It is atomic because connections are also created on the sync
// thread, and two with the same name would replace one another in Qt's registry.
QAtomicInt g_connections;

// The message of a failed statement of the shop: the server's text, never the statement's values.
[[noreturn]] void raise(const QSqlError &err, const QString &what)
{
    // The driver's own text is used only when the server gave none, as when it was not reached.
    QString text = err.databaseText();
    if (text.isEmpty())
        text = err.text();
    throw DbError(QStringLiteral("网店数据库错误（%1）：%2").arg(what, text),
                  err.type() == QSqlError::ConnectionError ? DbError::Kind::Connection : DbError::Kind::General);
}

QString statementName(const QString &sql)
{
    // Cuts the statement to one line of at most 40 characters for the error message; bound values
    // appear there only as question marks.
    return sql.simplified().left(40);
}

} // namespace

// Fills params from the central settings. A database name already set by the caller is kept, while
// server, user, password and port are overwritten.
void ReadB2CMySqlParams(WebShopParams &params)
{
    const core::CentralParams p = core::ReadCentralParams(core::CentralSite::B);
    params.server = p.mysqlip;
    if (params.database.isEmpty())
        params.database = p.mysqldbname;
    params.user = p.mysqlsa;
    params.password = p.mysqlpsw;
    bool ok = false;
    const int port = p.mysqlport.toInt(&ok);
    // An empty, non-numeric or out-of-range port falls back to 3306; 70000 does so too, being
    // above 65535.
    params.port = ok && port > 0 && port < 65536 ? port : 3306;
}

WebShopConnection::WebShopConnection()
    : m_name(QStringLiteral("tavro-webshop-%1").arg(g_connections.fetchAndAddRelaxed(1)))
{
}

WebShopConnection::~WebShopConnection()
{
    close();
}

void WebShopConnection::open(const WebShopParams &params)
{
    QString error;
    if (!tryOpen(params, &error))
        throw DbError(QStringLiteral("连接网店数据库失败：") + error, DbError::Kind::Connection);
}

bool WebShopConnection::tryOpen(const WebShopParams &params, QString *error)
{
    // Any earlier connection of this object goes first, with its open transaction rolled back,
    // because the same name is registered again below.
    close();
    m_params = params;
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
    if (!m_db.isValid()) {
        if (error)
            *error = QStringLiteral("没有 MySQL 数据库驱动");
        return false;
    }
    m_db.setHostName(params.server);
    m_db.setPort(params.port);
    m_db.setUserName(params.user);
    m_db.setPassword(params.password);
    m_db.setDatabaseName(params.database);
    // A server that does not answer gives up within the timeout; long procedure runs may read
    // for longer.
    const int t = params.timeoutSec > 0 ? params.timeoutSec : 10;
    // The read and write limits share %2. With the default of 10 seconds, connecting gets 10 and
    // reading 600; a timeout of 900 gives 900 for all three. The options count only when set
    // before open.
    m_db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%2")
                               .arg(t)
                               .arg(std::max(t, 600)));
    if (!m_db.open()) {
        if (error)
            *error = m_db.lastError().databaseText().isEmpty() ? m_db.lastError().text() : m_db.lastError().databaseText();
        close();
        return false;
    }
    QSqlQuery q(m_db);
    // Both settings belong to the session, so they are sent after each opening. Strict mode makes
    // the server reject a value that does not fit instead of shortening it.
    q.exec(QStringLiteral("SET NAMES utf8mb4"));
    q.exec(QStringLiteral("SET SESSION sql_mode='STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION'"));
    return true;
}

void WebShopConnection::close()
{
    if (m_db.isValid()) {
        if (m_inTransaction)
            m_db.rollback();
        m_db.close();
    }
    m_inTransaction = false;
    // The member must let go of the connection before removeDatabase, which otherwise warns that
    // it is still in use.
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

bool WebShopConnection::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

QSqlQuery WebShopConnection::run(const QString &sql, const QVariantList &values)
{
    if (!isOpen())
        throw DbError(QStringLiteral("网店数据库未连接！"), DbError::Kind::Connection);
    QSqlQuery q(m_db);
    // Rows can be read once, from first to last; this must be set before the statement runs.
    q.setForwardOnly(true);
    // Texts without values (procedure calls among them) run as plain text: a procedure's result
    // does not come back through a prepared statement.
    if (values.isEmpty()) {
        if (!q.exec(sql))
            raise(q.lastError(), statementName(sql));
        return q;
    }
    if (!q.prepare(sql))
        raise(q.lastError(), statementName(sql));
    // Values are bound by position, so their order must match the question marks.
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        raise(q.lastError(), statementName(sql));
    return q;
}

int WebShopConnection::exec(const QString &sql, const QVariantList &values)
{
    return run(sql, values).numRowsAffected();
}

Dataset WebShopConnection::query(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = run(sql, values);
    // The rows are copied out before the loop moves on, since nextResult discards the current
    // result.
    Dataset rows = Dataset::fromQuery(q);
    // A procedure's call leaves a status result behind; the connection must be free for the next.
    while (q.nextResult()) {
    }
    return rows;
}

void WebShopConnection::begin()
{
    if (!isOpen())
        throw DbError(QStringLiteral("网店数据库未连接！"), DbError::Kind::Connection);
    if (!m_db.transaction())
        raise(m_db.lastError(), QStringLiteral("begin"));
    m_inTransaction = true;
}

void WebShopConnection::commit()
{
    // When the commit fails, the flag stays set, so a later rollback or close still rolls the
    // transaction back.
    if (!m_db.commit())
        raise(m_db.lastError(), QStringLiteral("commit"));
    m_inTransaction = false;
}

void WebShopConnection::rollback()
{
    // Without an open transaction nothing is sent, so this may be called after any failure.
    if (m_inTransaction && m_db.isValid())
        m_db.rollback();
    m_inTransaction = false;
}

WebShopConnection &B2CMYSQLConnection()
{
    static WebShopConnection shared;
    return shared;
}

bool ConnectB2CMySql(WebShopConnection &conn, const QString &databaseName)
{
    // The name goes in before the settings are read, because ReadB2CMySqlParams fills only an
    // empty one. A failed connection is logged and reported as false rather than thrown.
    WebShopParams p;
    p.database = databaseName;
    ReadB2CMySqlParams(p);
    conn.close();
    QString error;
    if (conn.tryOpen(p, &error))
        return true;
    qWarning("web shop connection failed: %s", qUtf8Printable(error));
    return false;
}

QString GetB2CMySqlDbName(const QString &accountName, const QString &accountPassword, bool useSecondServer)
{
    Connection central;
    core::ConnectHostedDirectory(central, useSecondServer);
    const Dataset row = central.query(
        QStringLiteral("Select MySQLDBName From B2CUser Where B2CAccountName=? And B2CAccountPSW=?"), {accountName, accountPassword});
    // No matching account gives an empty name.
    return row.isEmpty() ? QString() : row.text(QStringLiteral("MySQLDBName")).trimmed();
}

// ---------------------------------------------------------------- templates

InsertTemplate ParseInsertTemplate(const QString &text)
{
    // Captures the table, the column list and the value list. Neither list may contain a closing
    // parenthesis, so a function call among the values makes the template invalid.
    static const QRegularExpression re(
        QStringLiteral("^\\s*insert\\s+into\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\(([^)]*)\\)\\s*values\\s*\\(([^)]*)\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        throw DbError(QStringLiteral("语句模板格式错误：") + text.left(60));
    InsertTemplate t;
    t.table = m.captured(1);
    const QStringList columns = m.captured(2).split(QLatin1Char(','));
    for (const QString &p : m.captured(3).split(QLatin1Char(','))) {
        const QString name = p.trimmed();
        // Each value must be a colon and a name; a literal such as 0 is refused.
        if (!name.startsWith(QLatin1Char(':')) || name.size() < 2)
            throw DbError(QStringLiteral("语句模板格式错误：") + p);
        t.fields << name.mid(1);
    }
    // Equal counts let the later code pair field i with column i by position alone.
    if (columns.size() != t.fields.size())
        throw DbError(QStringLiteral("语句模板的字段数与值数不符：") + t.table);
    QStringList cols;
    for (const QString &c : columns)
        cols << c.trimmed();
    // "insert into T (A, B) values (:x, :y)" gives the head "Insert Into T(A,B) Values" and the
    // fields x and y.
    t.head = QStringLiteral("Insert Into %1(%2) Values").arg(t.table, cols.join(QLatin1Char(',')));
    return t;
}

namespace {

QString questionMarks(int n)
{
    QString s = QStringLiteral("(");
    for (int i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s + QLatin1Char(')');
}

// Finds each template field's column in the rows, once for the whole batch. Only keyField may be
// missing and then gets -1, which cell turns into a null value; with an empty keyField a missing
// column always throws.
QList<int> fieldColumns(const InsertTemplate &t, const Dataset &rows, const QString &keyField)
{
    QList<int> out;
    for (const QString &f : t.fields) {
        const int i = rows.fieldIndex(f);
        if (i < 0 && f != keyField)
            throw DbError(QStringLiteral("数据中没有字段 %1（%2）").arg(f, t.table));
        out << i;
    }
    return out;
}

QVariant cell(const Dataset &rows, int row, int column)
{
    return column < 0 ? QVariant() : rows.value(row, column);
}

} // namespace

FilledStatement FillSqlTemplate(const QString &text, const Dataset &rows, int row, const QString &keyField, const QString &keyValue)
{
    const InsertTemplate t = ParseInsertTemplate(text);
    const QList<int> columns = fieldColumns(t, rows, keyField);
    FilledStatement s;
    s.sql = t.head + questionMarks(int(t.fields.size()));
    // The key field takes keyValue even when the rows have a column of that name.
    for (int i = 0; i < t.fields.size(); ++i)
        s.values << (!keyField.isEmpty() && t.fields.at(i) == keyField ? QVariant(keyValue) : cell(rows, row, columns.at(i)));
    return s;
}

// Sends the rows in chunks that hold about 4000 values each. With 8 fields a chunk is 500 rows, so
// 1200 rows go as 500, 500 and 200; above 4000 fields it is one row at a time.
void ExecMySqlBatch(WebShopConnection &conn, const QString &text, const Dataset &rows)
{
    if (rows.isEmpty())
        return;
    const InsertTemplate t = ParseInsertTemplate(text);
    const QList<int> columns = fieldColumns(t, rows, {});
    const int width = int(t.fields.size());
    // Many rows per statement: one round trip per chunk, well inside the server's packet size.
    const int chunk = std::max(1, 4000 / std::max(1, width));
    const QString one = questionMarks(width);
    auto statementFor = [&](int n) {
        QString sql = t.head;
        for (int i = 0; i < n; ++i)
            sql += i ? QLatin1Char(',') + one : one;
        return sql;
    };
    QSqlQuery full(conn.db());
    bool fullPrepared = false;
    for (int start = 0; start < rows.rowCount(); start += chunk) {
        const int n = std::min(chunk, rows.rowCount() - start);
        QVariantList values;
        values.reserve(n * width);
        for (int r = start; r < start + n; ++r)
            for (int c : columns)
                values << cell(rows, r, c);
        if (n == chunk) {
            // Full chunks share one statement text, so it is prepared once; a shorter last chunk
            // needs its own and goes through conn.exec.
            if (!fullPrepared) {
                if (!full.prepare(statementFor(chunk)))
                    throw DbError(QStringLiteral("网店数据库错误（%1）：%2").arg(t.table, full.lastError().text()));
                fullPrepared = true;
            }
            // Binding by index replaces the previous chunk's values in the reused statement.
            for (int i = 0; i < values.size(); ++i)
                full.bindValue(i, values.at(i));
            if (!full.exec())
                throw DbError(QStringLiteral("网店数据库错误（%1）：%2").arg(t.table, full.lastError().databaseText()));
        } else {
            conn.exec(statementFor(n), values);
        }
    }
}

// Inserts row by row and opens no transaction itself: when a row fails, those before it have
// already been executed, and undoing them is up to the caller.
void ExecSqlServerBatch(Connection &conn, const QString &text, const Dataset &rows, const QString &keyField, const QString &organCode)
{
    if (rows.isEmpty())
        return;
    const InsertTemplate t = ParseInsertTemplate(text);
    const QList<int> columns = fieldColumns(t, rows, keyField);
    const QString head = t.head;
    // What the target's columns take; a text column of no stated length (work tables) takes short texts.
    QHash<QString, int> limits;
    // Names are stored in lower case for the lookup below. Numbers get -1, which switches the
    // length test off.
    for (const ColumnShape &s : conn.columnShapes(t.table))
        limits.insert(s.name.toLower(), s.number ? -1 : s.maxLength);
    // Takes the column names back out of the head: "Insert Into T(A,B) Values" gives A and B, in
    // field order.
    const QStringList targetColumns = head.mid(head.indexOf(QLatin1Char('(')) + 1).section(QLatin1Char(')'), 0, 0).split(QLatin1Char(','));
    constexpr int kWorkTableText = 250;

    QString code;
    const bool numberClients = keyField == QLatin1String("ClientNo");
    // The client code is drawn once, then counted up here for each row without asking the table
    // again.
    if (numberClients)
        code = services::NextCodeInTable(conn, organCode, QStringLiteral("JBClient"), QStringLiteral("ClientNo"), 6);

    Connection::Statement insert(conn, head + questionMarks(int(t.fields.size())));
    for (int r = 0; r < rows.rowCount(); ++r) {
        // For example, 0100012 becomes 100013 as a number and is padded back to 0100013.
        if (numberClients) {
            // Kept at its width, so an organisation prefix with a leading zero survives.
            code = QString::number(code.toLongLong() + 1).rightJustified(code.size(), QLatin1Char('0'));
        }
        Params values;
        for (int i = 0; i < t.fields.size(); ++i) {
            QVariant v = numberClients && t.fields.at(i) == keyField ? QVariant(code) : cell(rows, r, columns.at(i));
            if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
                const QString column = targetColumns.value(i).trimmed();
                const int shaped = limits.value(column.toLower(), 0);
                // A length of 0 means none is stated or the column was not found, and the limit of
                // 250 applies.
                const int limit = shaped != 0 ? shaped : kWorkTableText;
                const qsizetype length = v.toString().size();
                // Tested before the row is sent, so the message can name the row, counted from 1,
                // the column and both lengths.
                if (limit > 0 && length > limit)
                    throw UserError(QStringLiteral("网店数据第 %1 行的 %2 过长（%3 个字符，最多 %4 个），未导入！")
                                        .arg(r + 1)
                                        .arg(column)
                                        .arg(length)
                                        .arg(limit));
            }
            values << v;
        }
        insert.exec(values);
    }
}

} // namespace tavro::links
