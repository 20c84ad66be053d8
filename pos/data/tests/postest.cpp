/*
 * Gives the till's test cases a known starting point and a way to simulate losing the server.
 * Setup copies a migrated account set, registers it as the tills' set, and points the till at a
 * settings file and local file in a folder of its own. Connecting goes through that settings file,
 * so pointTillAt has to run before connectTillTo. The till's state is program-wide, so it is reset
 * both before and after each case.
 */
#include "postest.h"

#include "tavro/pos/shift.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/platform/passwordhash.h"
#include "tavro/test/waits.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>
#include <QUuid>

namespace tavro::test {

void resetTill()
{
    pos::closeConnections();
    pos::TillState &t = pos::Till();
    t.blnNetMode = false;
    t.blnDemoAccount = false;
    t.blnDownloading = false;
    t.strShopNo.clear();
    t.strShopCode.clear();
    t.strShopName.clear();
    t.strStoreNo.clear();
    t.strStoreName.clear();
    t.HostedDBName.clear();
    t.FirstLen = t.LastLen = t.PinyinFlag = 0;
    t.resetLogin();
    pos::Options() = pos::TillOptions();
    pos::Shift() = pos::ShiftState();
    // An empty callback replaces whatever a case installed, so nothing captured by that case is
    // called after it ends.
    pos::setMessageSink({});
    pos::setConnectNotice({});
}

int registerTillsSet(Connection &conn, const QString &dbName)
{
    db::ensureRegistry(conn);
    db::AccountInfo info;
    info.accountName = dbName;
    info.dbName = dbName;
    info.posFlag = 1;
    return db::registerAccountSet(conn, info);
}

void pointTillAt(Engine engine, const QString &iniFile)
{
    pos::Till().strIniFile = iniFile;
    const ConnectParams p = paramsFor(engine);
    pos::setServerDefaults(p.dataFolder, p.pgDatabase);
}

bool connectTillTo(Engine engine)
{
    const ConnectParams p = paramsFor(engine);
    const QString iniFile = pos::Till().strIniFile;
    // An empty server or user is written as "." or "sa"; the password goes in unchanged. The
    // values are then read back, so the connection uses what the file yields rather than the
    // parameters directly.
    pos::writeConnectSettings(iniFile, {p.server.isEmpty() ? QStringLiteral(".") : p.server, p.user.isEmpty() ? QStringLiteral("sa") : p.user, p.password});
    const pos::ConnectSettings s = pos::readConnectSettings(iniFile);
    return pos::ConnectPosAccount(s.serverName, s.dbaName, s.password);
}

bool openTillShift(const QString &shop, const QString &store, const QString &cashier, const QString &cashierName)
{
    pos::TillState &t = pos::Till();
    t.strShopNo = t.strShopCode = shop;
    t.strStoreNo = store;
    t.strCashierNo = cashier;
    t.strCashierName = cashierName;
    return pos::OpenShift(0);
}

void PosTest::SetUp()
{
    db::init();
    // Cases start from a copy of one migrated set.
    SetUpPrepared(QStringLiteral("migrated"), [](Connection &c) { db::migrate(c); });
    // A skip raised inside SetUpPrepared returns only from that call, so it has to be checked
    // here; accountNo then stays 0 and TearDown unregisters nothing.
    if (IsSkipped())
        return;
    resetTill();
    accountNo = registerTillsSet(*conn, dbName);

    home = scratchFolder() + QStringLiteral("/till-") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(home + QStringLiteral("/SysFile"));
    iniFile = home + QStringLiteral("/SysFile/QTSet.ini");
    localFile = home + QStringLiteral("/SysFile/Tavro.mdb");
    pointTillAt(engine(), iniFile);
}

void PosTest::TearDown()
{
    resetTill();
    // Runs before the cleanup below, so that it finds the set under its usual name again.
    if (conn)
        serverBack();
    if (conn && accountNo) {
        try {
            db::unregisterAccountSet(*conn, accountNo);
        } catch (const DbError &) {
        }
        for (const QString &name : extraDatabases) {
            // Each database has its own try, so one that fails to drop does not keep the rest, or
            // the base TearDown, from running.
            try {
                conn->useDatabase(QString());
                if (conn->databaseExists(name))
                    conn->dropDatabase(name);
            } catch (const DbError &) {
            }
        }
    }
    EngineTest::TearDown();
}

int PosTest::switchTillsSet(const QString &name)
{
    // The test's own set gives up the flag before the other is registered with it, so the two are
    // not marked together. The returned number is what switchTillsSetBack needs.
    db::setAccountOptions(*conn, accountNo, {{QStringLiteral("PosFlag"), 0}});
    db::AccountInfo info;
    info.accountName = name;
    info.dbName = name;
    info.posFlag = 1;
    return db::registerAccountSet(*conn, info);
}

void PosTest::switchTillsSetBack(int registered)
{
    pos::closeConnections();
    db::unregisterAccountSet(*conn, registered);
    db::setAccountOptions(*conn, accountNo, {{QStringLiteral("PosFlag"), 1}});
}

namespace {

QString setFile(Engine engine, const QString &name)
{
    return paramsFor(engine).dataFolder + QLatin1Char('/') + name.toLower() + QStringLiteral(".db");
}

} // namespace

void PosTest::loseServer()
{
    if (engine() == Engine::SQLite) {
        // Closed before the rename: an open handle would go on reading the moved file on Unix, and
        // would block the rename on Windows.
        server().close();
        ASSERT_TRUE(QFile::rename(setFile(engine(), dbName), setFile(engine(), dbName) + QStringLiteral(".away")));
    } else {
        // Asked on the till's own connection, because the process id must be that of its session;
        // the termination is sent from conn, which survives it.
        const QVariant pid = server().scalar(QStringLiteral("SELECT pg_backend_pid()"));
        ASSERT_TRUE(conn->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), Params{pid}).toBool());
        // pg_terminate_backend returns true once the signal is sent, not once the session has
        // ended, hence the wait until its row is gone.
        tavro::test::pollUntil([&] { return conn->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid=?"), Params{pid}).toInt() == 0; });
        conn->exec(QStringLiteral("ALTER SCHEMA ") + dbName.toLower() + QStringLiteral(" RENAME TO ") + dbName.toLower() + QStringLiteral("_away"));
    }
    // Reached only if the steps above succeeded, since a failed ASSERT returns early; serverBack
    // then has nothing to undo.
    serverAway = true;
}

void PosTest::serverBack()
{
    // Lets TearDown call this again after a case has already brought the server back.
    if (!serverAway)
        return;
    if (engine() == Engine::SQLite)
        QFile::rename(setFile(engine(), dbName) + QStringLiteral(".away"), setFile(engine(), dbName));
    else
        conn->exec(QStringLiteral("ALTER SCHEMA ") + dbName.toLower() + QStringLiteral("_away RENAME TO ") + dbName.toLower());
    serverAway = false;
}

bool PosTest::connectTill()
{
    return connectTillTo(engine());
}

void PosTest::openLocal()
{
    ASSERT_TRUE(pos::OpenLocalDatabase(localFile));
}

void PosTest::addShop(const QString &shopNo, const QString &shopCode, const QString &storeNo)
{
    // The code is the last three characters of the number: "1001" gives "001", and "ST1" stays
    // whole.
    conn->exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES (?, ?, ?)"),
               Params{storeNo, storeNo.right(3), QStringLiteral("店仓") + storeNo});
    conn->exec(QStringLiteral("INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo, IsRegist) VALUES (?, ?, ?, ?, 0)"),
               Params{shopNo, shopCode, QStringLiteral("门店") + shopCode, storeNo});
}

void PosTest::addCashier(const QString &cashierNo, const QString &code, const QString &shopNo, const QString &password,
                         double premiumRate, const QList<int> &rights)
{
    // Each password is hashed once per process: the hash is slow on purpose, most cases add a
    // cashier, and the stored form of a password serves any row (the logins still check it).
    static QHash<QString, QString> stored;
    auto hash = stored.constFind(password);
    if (hash == stored.constEnd())
        hash = stored.insert(password, HashPassword(password));
    conn->exec(QStringLiteral("INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, Password, ShopNo, PremiumRate) VALUES (?, ?, ?, ?, ?, ?)"),
               Params{cashierNo, code, QStringLiteral("收银") + cashierNo, hash.value(), shopNo, premiumRate});
    for (int r : rights)
        conn->exec(QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES (?, ?)"), Params{cashierNo, r});
}

} // namespace tavro::test
