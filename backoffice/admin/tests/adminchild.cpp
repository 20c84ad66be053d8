// A second program for the kill tests: runs a system rebuild or a year-end carry-forward and is
// stopped dead after a given number of statements.
//   tavro_admin_test_child <command> <server> <pgDatabase> <dataFolder> <killAfterStatements> args...
//   rebuild <db>                      keep base and opening
//   carry <db> <newAccount> <newDb>
#include "rebuild/periodreset.h"

#include "tavro/database/accountdb.h"
#include "tavro/platform/connection.h"
#include "tavro/test/childparams.h"
#include "tavro/test/forkedchild.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace tavro;

namespace {

int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 7)
        return 2;
    ConnectParams p = test::childConnectParams(a.at(2), a.at(3), a.at(4));
    static int statements = 0;
    static int killAt = a.at(5).toInt();
    Connection::setStatementHook([] {
        if (++statements == killAt)
            ::kill(::getpid(), SIGKILL);
    });
    const QStringList rest = a.mid(6);
    try {
        db::init();
        p.database = rest.at(0);
        Connection conn;
        conn.open(p);
        if (a.at(1) == QLatin1String("rebuild")) {
            admin::RebuildOptions o;
            o.keepBase = o.keepOpening = true;
            admin::RebuildAccount(conn, o);
        } else if (a.at(1) == QLatin1String("carry")) {
            services::BillNumbering numbering;
            admin::CarryForwardAccount(conn, rest.at(0), {rest.at(1), rest.at(2)}, QStringLiteral("管理员"), numbering);
        } else {
            return 2;
        }
    } catch (const DbError &e) {
        std::printf("error: %s\n", e.text().toUtf8().constData());
        return 1;
    }
    std::printf("statements: %d\n", statements);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return tavro::test::childMain(argc, argv, run);
}
