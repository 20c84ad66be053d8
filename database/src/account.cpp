#include "tavro/database/accountdb.h"

#include "internal.h"
#include "tavro/database/stock.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqltext.h"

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
        registerDocumentProcedures();
        registerOverviewProcedures();
        registerGoodsRoutines();
    });
}

void createAccountDatabase(Connection &conn, const QString &dbName)
{
    sql::requireIdentifier(dbName);
    if (conn.inTransaction())
        throw DbError(QStringLiteral("事务进行中，不能创建帐套！"));
    const QString previous = conn.currentDatabase();
    conn.createDatabase(dbName);
    try {
        conn.useDatabase(dbName);
        Transaction t(conn);
        migrate(conn);
        loadModuleStore(conn);
        loadDefaultReports(conn);
        insertSystemRows(conn);
        t.commit();
    } catch (...) {
        detail::dropQuietly(conn, dbName, previous);
        throw;
    }
}

void loadDemoData(Connection &conn)
{
    const QString folder = detail::kResourceRoot + QStringLiteral("/demo");
    Transaction t(conn);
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
