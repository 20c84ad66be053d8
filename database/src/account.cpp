#include "tavro/database/accountdb.h"

#include "internal.h"
#include "tavro/database/stock.h"
#include "tavro/database/customers.h"
#include "tavro/database/webshop.h"
#include "tavro/database/till.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <QSet>
#include <algorithm>
#include <mutex>

namespace tavro::db {

void registerGoodsRoutines(); // goods.cpp

namespace {

// P_InsertUserLog (@Caption 200, @ModuleNo 50, @UserNo 50, @Computer 100): the opening of a
// module in the user log, stamped with the server time. Runs in the caller's transaction.
void insertUserLog(Connection &conn, ProcedureCall &call)
{
    const QString caption = call.argText(0).left(200);
    writeUserLog(conn, call.argText(2), call.argText(3), QStringLiteral(" 进入") + caption + QStringLiteral(" 模块"), call.argText(1));
}

// CreateNewAccount (:BeginDatetime, :EndDatetime, :DisCount float): prepares the set just made
// from the old period's backup for the new period, in the caller's transaction. The set has no
// business documents yet to carry forward, so it checks the period and records its opening in
// the user log; the steps of later subsystems join here.
void createNewAccount(Connection &conn, ProcedureCall &call)
{
    const QDateTime begin = call.arg(0).toDateTime();
    const QDateTime end = call.arg(1).toDateTime();
    const double discount = call.argDouble(2);
    if (!begin.isValid() || !end.isValid())
        throw DbError(QStringLiteral("新期间的开始日期和结束日期不能为空！"), DbError::Kind::Refused);
    if (begin.date() > end.date())
        throw DbError(QStringLiteral("新期间的开始日期不能晚于结束日期！"), DbError::Kind::Refused);
    if (!(discount >= 0))
        throw DbError(QStringLiteral("折扣不能为负数！"), DbError::Kind::Refused);
    writeUserLog(conn, QString(), QString(),
                 QStringLiteral("开始新期间 %1 至 %2，折扣 %3").arg(begin.date().toString(Qt::ISODate), end.date().toString(Qt::ISODate)).arg(discount),
                 QStringLiteral("CreateNewAccount"));
}

// Rows every account set starts with: the administrator, who logs in with an empty password.
void insertSystemRows(Connection &conn)
{
    conn.exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag, StopFlag) "
                             "VALUES ('001', 'system', '系统管理员', '', 1, 0)"));
}

} // namespace

void writeUserLog(Connection &conn, const QString &userNo, const QString &computer, const QString &text, const QString &moduleNo)
{
    conn.exec(QStringLiteral("INSERT INTO XTUserLog (UserNo, ActionDate, Computer, ActionContent, ModuleNo) VALUES (?, GetDate(), ?, ?, ?)"),
              Params{userNo.left(50), computer.left(100), text.left(500), moduleNo.left(50)});
}

void init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        procedures::add(QStringLiteral("P_InsertUserLog"), insertUserLog);
        procedures::add(QStringLiteral("CreateNewAccount"), createNewAccount);
        registerDocumentProcedures();
        registerWarehouseProcedures();
        registerOverviewProcedures();
        registerGoodsRoutines();
        registerTillProcedures();
        registerProductionProcedures();
        registerCustomerProcedures();
        registerSalesTotalProcedures();
        registerWebShopProcedures();
    });
}

QString prepareReadOnlyRole(Connection &conn)
{
    const QString statements = conn.prepareGuardedReads();
    QStringList notices;
    if (!statements.isEmpty())
        notices << QStringLiteral("当前登录不能在服务器上建立本帐套的只读角色，建立之前不能运行自己编写的查询（自定义报表、报表语句）。"
                                  "请管理员在服务器上执行：\n")
                + statements;
    if (const QString shared = conn.driver().sharedRightsNotice(conn); !shared.isEmpty())
        notices << shared;
    return notices.join(QStringLiteral("\n\n"));
}

QString createAccountDatabase(Connection &conn, const QString &dbName)
{
    sql::requireDatabaseName(dbName);
    if (conn.inTransaction())
        throw DbError(QStringLiteral("事务进行中，不能创建帐套！"));
    const QString previous = conn.currentDatabase();
    conn.useDatabase(QString());
    if (conn.databaseExists(dbName) && !isUnfinishedLeftover(conn, dbName))
        throw DbError(QStringLiteral("数据库“%1”已经存在！").arg(dbName), DbError::Kind::DuplicateKey);
    const QString staging = (QStringLiteral("tavro_create_") + dbName.toLower()).left(63);
    if (conn.databaseExists(staging))
        conn.dropDatabase(staging);
    conn.createDatabase(staging);
    try {
        conn.useDatabase(staging);
        markUnfinished(conn);
        Transaction t(conn);
        migrate(conn);
        loadModuleStore(conn);
        loadDefaultReports(conn);
        insertSystemRows(conn);
        insertDefaultLookups(conn);
        t.commit();
        conn.useDatabase(QString());
        conn.replaceDatabase(staging, dbName);
        conn.useDatabase(dbName);
    } catch (...) {
        detail::dropQuietly(conn, staging, previous);
        throw;
    }
    return prepareReadOnlyRole(conn);
}

namespace {

// Besides the document's own dates, the times it schedules (a broadcast's send time, a promotion's
// or production order's period, a count's start, a plan's finish) keep their distance to it, or a
// fresh demo set would show them months stale.
const QStringList kDocumentDateColumns{QStringLiteral("OrderDate"),    QStringLiteral("DeliveryDate"), QStringLiteral("CheckDate"),
                                       QStringLiteral("RedDate"),      QStringLiteral("Pay_time"),     QStringLiteral("Shipping_time"),
                                       QStringLiteral("TimingDate"),   QStringLiteral("BeginDate"),    QStringLiteral("EndDate"),
                                       QStringLiteral("BeginTime"),    QStringLiteral("FinishDate"),   QStringLiteral("OnTime"),
                                       QStringLiteral("OverTime")};

// Till sales and shifts carry the day they were made in their numbers: a prefix, the day as
// yyyyMMdd, five digits; so do the web shop's orders and deliveries, without a prefix. Moved by days, a number that still names the old day names the new one;
// the sale's lines and the sales naming a shift follow. Numbers move from the far end first, so a
// new number never meets one still to move.
void renumberTillDays(Connection &conn, qint64 days)
{
    const auto renumber = [&](const QString &table, const QString &dateColumn, const QList<QPair<QString, QString>> &references) {
        Dataset rows = conn.query(QStringLiteral("SELECT OrderNo, %1 AS D FROM %2").arg(dateColumn, table));
        QList<QPair<QString, QString>> moves;
        for (int r = 0; r < rows.rowCount(); ++r) {
            rows.moveTo(r);
            const QString number = rows.text(QStringLiteral("OrderNo"));
            const QDate day = rows.toDateTime(QStringLiteral("D")).date();
            if (number.size() < 13 || !day.isValid())
                continue;
            const qsizetype at = number.size() - 13;
            const QDate named = QDate::fromString(number.mid(at, 8), QStringLiteral("yyyyMMdd"));
            if (!named.isValid() || named.addDays(days) != day)
                continue;
            moves.append({number, number.left(at) + day.toString(QStringLiteral("yyyyMMdd")) + number.right(5)});
        }
        std::sort(moves.begin(), moves.end(), [days](const auto &a, const auto &b) { return days > 0 ? a.second > b.second : a.second < b.second; });
        Connection::Statement head(conn, QStringLiteral("UPDATE %1 SET OrderNo=? WHERE OrderNo=?").arg(table));
        for (const auto &[from, to] : moves) {
            head.exec(Params{to, from});
            for (const auto &[refTable, refColumn] : references)
                conn.exec(QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(refTable, refColumn), Params{to, from});
        }
    };
    if (conn.tableExists(QStringLiteral("QTOnOverOrder")))
        renumber(QStringLiteral("QTOnOverOrder"), QStringLiteral("OnTime"), {{QStringLiteral("QTSaleOrder"), QStringLiteral("OnOverOrderNo")}});
    if (conn.tableExists(QStringLiteral("QTSaleOrder")))
        renumber(QStringLiteral("QTSaleOrder"), QStringLiteral("OrderDate"), {{QStringLiteral("QTSaleOrderDetail"), QStringLiteral("OrderNo")}});
    // The web shop's orders and deliveries are numbered by their day too (yyyyMMdd and five digits).
    if (conn.tableExists(QStringLiteral("B2COrder")))
        renumber(QStringLiteral("B2COrder"), QStringLiteral("OrderDate"),
                 {{QStringLiteral("B2COrderDetail"), QStringLiteral("OrderNo")},
                  {QStringLiteral("B2COrderDetailCS"), QStringLiteral("OrderNo")},
                  {QStringLiteral("B2CCKXSCheck"), QStringLiteral("B2COrdeNo")}});
    if (conn.tableExists(QStringLiteral("B2CCKXSCheck")))
        renumber(QStringLiteral("B2CCKXSCheck"), QStringLiteral("OrderDate"),
                 {{QStringLiteral("B2CCKXSCheckDetail"), QStringLiteral("OrderNo")},
                  {QStringLiteral("B2CCKXSCheckDetailCS"), QStringLiteral("OrderNo")}});
}

} // namespace

void renumberDayNamedDocuments(Connection &conn, qint64 days)
{
    Transaction t(conn);
    renumberTillDays(conn, days);
    t.commit();
}

QList<QPair<QString, QString>> documentDateColumns(Connection &conn)
{
    QList<QPair<QString, QString>> out;
    for (const QString &table : conn.tableNames()) {
        if (!sql::isIdentifier(table))
            continue;
        const QStringList columns = conn.columnNames(table);
        // Headers, and lines of a document that carry their own dates (each recipient's send time).
        if (!columns.contains(QStringLiteral("OrderDate"), Qt::CaseInsensitive) && !columns.contains(QStringLiteral("OrderNo"), Qt::CaseInsensitive))
            continue;
        for (const QString &c : kDocumentDateColumns)
            if (columns.contains(c, Qt::CaseInsensitive))
                out.append({table, c});
    }
    // Customer follow-ups (contacts, sales chances, visits) are dated like the business they lead to.
    static const QList<QPair<QString, QStringList>> kFollowUps{
        {QStringLiteral("KHContact"), {QStringLiteral("ContactDate"), QStringLiteral("NextDdate")}},
        {QStringLiteral("KHSaleChance"), {QStringLiteral("CreateDate"), QStringLiteral("PreDate")}},
        {QStringLiteral("KHInterview"), {QStringLiteral("InterviewDate")}}};
    for (const auto &[table, columns] : kFollowUps)
        if (conn.tableExists(table))
            for (const QString &c : columns)
                out.append({table, c});
    return out;
}

void moveDocumentDates(Connection &conn, const QMap<QDateTime, QDateTime> &moves)
{
    if (moves.isEmpty())
        return;
    // Every value moves the same way; taking them from the far end first, a moved value never
    // meets one still to move.
    const bool later = moves.cbegin().value() > moves.cbegin().key();
    Transaction t(conn);
    for (const auto &[table, column] : documentDateColumns(conn)) {
        Dataset values = conn.query(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL ORDER BY %1 %3")
                                        .arg(column, table, later ? QStringLiteral("DESC") : QStringLiteral("ASC")));
        Connection::Statement move(conn, QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(table, column));
        for (int r = 0; r < values.rowCount(); ++r) {
            values.moveTo(r);
            const auto it = moves.constFind(values.toDateTime(column));
            if (it != moves.cend())
                move.exec(Params{it.value(), values.value(r, 0)});
        }
    }
    t.commit();
}

void dateDocumentsToToday(Connection &conn, const QDate &today)
{
    dateDocumentsToNow(conn, QDateTime(today, QTime(23, 59, 59)));
}

void dateDocumentsToNow(Connection &conn, const QDateTime &now)
{
    const QDate today = now.date();
    QDate latest;
    for (const QString &table : conn.tableNames()) {
        if (!sql::isIdentifier(table) || !conn.columnNames(table).contains(QStringLiteral("OrderDate"), Qt::CaseInsensitive))
            continue;
        Dataset last = conn.query(QStringLiteral("SELECT MAX(OrderDate) AS OrderDate FROM %1").arg(table));
        const QDate lastDate = last.isEmpty() ? QDate() : last.toDateTime(QStringLiteral("OrderDate")).date();
        if (lastDate.isValid() && (!latest.isValid() || lastDate > latest))
            latest = lastDate;
    }
    const qint64 days = latest.isValid() ? latest.daysTo(today) : 0;
    if (days <= 0)
        return;
    QMap<QDateTime, QDateTime> moves;
    for (const auto &[table, column] : documentDateColumns(conn)) {
        Dataset values = conn.query(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL").arg(column, table));
        for (int r = 0; r < values.rowCount(); ++r) {
            values.moveTo(r);
            const QDateTime from = values.toDateTime(column);
            if (from.isValid())
                moves.insert(from, from.addDays(days));
        }
    }
    // Moved by whole days, the latest day keeps its hours: those still to come today would read as
    // business not yet done. They are drawn together before now, in their order, from the day's
    // first hour on (from midnight when even that is still to come). Dates without a time stay.
    QTime first, last;
    for (const QDateTime &to : std::as_const(moves)) {
        if (to.date() != today || to.time() == QTime(0, 0))
            continue;
        first = first.isValid() ? qMin(first, to.time()) : to.time();
        last = last.isValid() ? qMax(last, to.time()) : to.time();
    }
    if (last.isValid() && last > now.time()) {
        const int from = first < now.time() ? first.msecsSinceStartOfDay() : 0;
        const double scale = double(now.time().msecsSinceStartOfDay() - from) / double(last.msecsSinceStartOfDay() - from);
        for (QDateTime &to : moves) {
            if (to.date() != today || to.time() == QTime(0, 0))
                continue;
            const qint64 second = qRound64((from + (to.time().msecsSinceStartOfDay() - from) * scale) / 1000.0);
            to = QDateTime(today, QTime::fromMSecsSinceStartOfDay(int(second * 1000)));
        }
    }
    Transaction t(conn);
    moveDocumentDates(conn, moves);
    renumberTillDays(conn, days);
    t.commit();
}

void moveTillDays(Connection &conn, qint64 days)
{
    if (days == 0)
        return;
    Transaction t(conn);
    QSet<QDate> tillDays;
    Dataset sales = conn.query(QStringLiteral("SELECT OrderNo, OrderDate FROM QTSaleOrder WHERE COALESCE(TotalFlag,0)=0"));
    Connection::Statement sale(conn, QStringLiteral("UPDATE QTSaleOrder SET OrderDate=? WHERE OrderNo=?"));
    for (int r = 0; r < sales.rowCount(); ++r) {
        sales.moveTo(r);
        const QDateTime when = sales.toDateTime(QStringLiteral("OrderDate"));
        tillDays.insert(when.date());
        sale.exec(Params{when.addDays(days), sales.value(r, 0)});
    }
    Dataset shifts = conn.query(QStringLiteral("SELECT OrderNo, OnTime, OverTime FROM QTOnOverOrder"));
    Connection::Statement shift(conn, QStringLiteral("UPDATE QTOnOverOrder SET OnTime=?, OverTime=? WHERE OrderNo=?"));
    for (int r = 0; r < shifts.rowCount(); ++r) {
        shifts.moveTo(r);
        const QDateTime on = shifts.toDateTime(QStringLiteral("OnTime")), over = shifts.toDateTime(QStringLiteral("OverTime"));
        if (!tillDays.contains(on.date()))
            continue;
        shift.exec(Params{on.addDays(days), over.isValid() ? QVariant(over.addDays(days)) : QVariant(), shifts.value(r, 0)});
    }
    renumberTillDays(conn, days);
    t.commit();
}

QStringList defaultLookupTables()
{
    QStringList tables;
    for (const QString &name : detail::resourceFiles(detail::kResourceRoot + QStringLiteral("/seeds"), QStringLiteral(".sql")))
        tables << name.chopped(4);
    return tables;
}

void insertDefaultLookups(Connection &conn)
{
    const QString folder = detail::kResourceRoot + QStringLiteral("/seeds");
    Transaction t(conn);
    for (const QString &table : defaultLookupTables()) {
        if (!conn.tableExists(table) || conn.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + sql::requireIdentifier(table)).toInt() > 0)
            continue;
        conn.execSchema(detail::readResource(folder + QLatin1Char('/') + table + QStringLiteral(".sql")));
    }
    t.commit();
}

void loadDemoData(Connection &conn)
{
    const QString folder = detail::kResourceRoot + QStringLiteral("/demo");
    Transaction t(conn);
    // The demo's records choose from a new set's short lists.
    insertDefaultLookups(conn);
    for (const QString &name : detail::resourceFiles(folder, QStringLiteral(".sql"))) {
        try {
            conn.execSchema(detail::readResource(folder + QLatin1Char('/') + name));
        } catch (const DbError &e) {
            throw DbError(QStringLiteral("演示数据%1无法载入：%2").arg(name, e.text()), e.kind(), e.detail());
        }
    }
    t.commit();
}

} // namespace tavro::db
