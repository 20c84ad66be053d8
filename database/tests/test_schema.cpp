#include "accounttest.h"

#include "tavro/database/money.h"
#include "tavro/database/points.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/secretcolumns.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/test/privatepg.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gmock/gmock.h>

using namespace tavro;
using namespace tavro::test;
using ::testing::HasSubstr;

namespace {

class SchemaTest : public AccountTest {};

int upgradeRows(Connection &c)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM XTUpgrade")).toInt();
}

int shippedCount(Connection &c)
{
    return int(db::shippedMigrations(c.driver().engineName()).size());
}

TEST_P(SchemaTest, MigratesFromEmptyOnceAndIsIdempotent)
{
    ASSERT_GE(db::latestSchemaVersion(), 1);
    EXPECT_EQ(db::schemaVersion(*conn), 0);
    db::migrate(*conn);
    EXPECT_EQ(db::schemaVersion(*conn), db::latestSchemaVersion());
    EXPECT_EQ(upgradeRows(*conn), shippedCount(*conn));
    for (const char *table : {"XTSqlData", "XTSqlField", "XTUserLog", "XTUpgrade", "XTTables", "XTReport", "JBUser"})
        EXPECT_TRUE(conn->tableExists(QString::fromLatin1(table))) << table;

    db::migrate(*conn);
    EXPECT_EQ(db::schemaVersion(*conn), db::latestSchemaVersion());
    EXPECT_EQ(upgradeRows(*conn), shippedCount(*conn));
}

// The folder holds migrations only; numbers may be skipped. A set that recorded an empty
// placeholder of an earlier build gets the migration of that number at its next upgrade, and one
// whose placeholder number has no migration any more upgrades past it, keeping its row.
TEST_P(SchemaTest, NumbersMaySkipAndARecordedPlaceholderStillUpgrades)
{
    const QList<db::Migration> shipped = db::shippedMigrations(conn->driver().engineName());
    for (int i = 0; i < shipped.size(); ++i) {
        EXPECT_FALSE(shipped[i].name.contains(QLatin1String("reserved"))) << shipped[i].name.toStdString();
        if (i > 0)
            EXPECT_GT(shipped[i].version, shipped[i - 1].version);
    }
    db::migrate(*conn);
    const int latest = db::latestSchemaVersion();
    auto migration = [](int version, const char *name, const char *text) {
        return db::Migration{version, QString::fromLatin1(name), QString::fromLatin1(text)};
    };
    // An earlier build: two numbers held by placeholders, one migration after them.
    QList<db::Migration> earlier = shipped;
    earlier << migration(latest + 1, "9001_reserved.sql", "SELECT 1;") << migration(latest + 2, "9002_reserved.sql", "SELECT 1;")
            << migration(latest + 3, "9003_extra_c.sql", "CREATE TABLE TExtraC (Code VARCHAR(10))");
    db::applyMigrations(*conn, earlier, -1);
    EXPECT_EQ(db::placeholderVersions(*conn), (QList<int>{latest + 1, latest + 2}));

    // This build: the first number is a migration now, the second was never used.
    QList<db::Migration> now = shipped;
    now << migration(latest + 1, "9001_extra_a.sql", "CREATE TABLE TExtraA (Code VARCHAR(10))")
        << migration(latest + 3, "9003_extra_c.sql", "CREATE TABLE TExtraC (Code VARCHAR(10))")
        << migration(latest + 5, "9005_extra_e.sql", "CREATE TABLE TExtraE (Code VARCHAR(10))");
    db::applyMigrations(*conn, now, -1);
    EXPECT_TRUE(conn->tableExists(QStringLiteral("TExtraA")));
    EXPECT_TRUE(conn->tableExists(QStringLiteral("TExtraE")));
    EXPECT_EQ(db::schemaVersion(*conn), latest + 5);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Description FROM XTUpgrade WHERE UpgradeID=?"), Params{latest + 1}).toString(),
              QStringLiteral("9001_extra_a.sql"));
    EXPECT_EQ(db::placeholderVersions(*conn), QList<int>{latest + 2});
    EXPECT_EQ(upgradeRows(*conn), int(shipped.size()) + 4);

    // Run again, nothing runs twice.
    EXPECT_NO_THROW(db::applyMigrations(*conn, now, -1));
    EXPECT_EQ(upgradeRows(*conn), int(shipped.size()) + 4);
}

TEST_P(SchemaTest, EveryTableIsRegisteredInXTTables)
{
    db::migrate(*conn);
    QStringList registered;
    Dataset ds = conn->query(QStringLiteral("SELECT TableName FROM XTTables"));
    for (ds.first(); !ds.eof(); ds.next())
        registered << ds.text(QStringLiteral("TableName")).toLower();
    QStringList tables;
    for (const QString &t : conn->tableNames())
        tables << t.toLower();
    registered.sort();
    tables.sort();
    EXPECT_EQ(registered.join(QLatin1Char(',')).toStdString(), tables.join(QLatin1Char(',')).toStdString())
        << "the migration that creates a table also inserts its XTTables row";
}

// A column the set keeps a credential in is named for it; each such column of the latest schema
// is a secret one, out of every guarded read's reach, whoever writes it (the program through its
// scrambler, or the web shop handing its members' passwords over as they are).
TEST_P(SchemaTest, EveryColumnNamedForACredentialIsASecretColumn)
{
    db::migrate(*conn);
    static const QRegularExpression credential(QStringLiteral("password|passwd|psw|pwd|secret|token|(?:partner|sign|app|api|private)key"),
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QString &table : conn->tableNames()) {
        for (const QString &column : conn->columnNames(table)) {
            if (!credential.match(column).hasMatch())
                continue;
            found << (table + QLatin1Char('.') + column).toLower();
            EXPECT_TRUE(isSecretColumn(table, column)) << table.toStdString() << "." << column.toStdString() << " is not a secret column";
        }
    }
    // The scan sees them: the operators', the cashiers', the cards', the gateway's, the merchant's,
    // the web shop's, its members' and the WeChat client's.
    for (const QString &secret : secretColumns())
        EXPECT_TRUE(found.contains(secret)) << secret.toStdString();
}

TEST_P(SchemaTest, StopsAtRequestedVersionAndRefusesUnknownOnes)
{
    QList<db::Migration> list = db::shippedMigrations(conn->driver().engineName());
    const int latest = list.last().version;
    list.append({latest + 1, QStringLiteral("extra_a.sql"), QStringLiteral("CREATE TABLE TExtraA (Code VARCHAR(10))")});
    list.append({latest + 2, QStringLiteral("extra_b.sql"), QStringLiteral("CREATE TABLE TExtraB (Code VARCHAR(10))")});

    db::applyMigrations(*conn, list, latest + 1);
    EXPECT_EQ(db::schemaVersion(*conn), latest + 1);
    EXPECT_TRUE(conn->tableExists(QStringLiteral("TExtraA")));
    EXPECT_FALSE(conn->tableExists(QStringLiteral("TExtraB")));

    EXPECT_THROW(db::applyMigrations(*conn, list, latest + 3), DbError);
    EXPECT_FALSE(conn->tableExists(QStringLiteral("TExtraB")));

    db::applyMigrations(*conn, list, -1);
    EXPECT_EQ(db::schemaVersion(*conn), latest + 2);
    EXPECT_TRUE(conn->tableExists(QStringLiteral("TExtraB")));
}

// A failing migration leaves nothing of itself behind and keeps the versions a set had before
// the run; the versions the same run applied before it go back with it.
TEST_P(SchemaTest, FailingMigrationLeavesNothing)
{
    {
        QList<db::Migration> list = db::shippedMigrations(conn->driver().engineName());
        const int latest = list.last().version;
        db::migrate(*conn, 2);
        list.append({latest + 1, QStringLiteral("bad.sql"), QStringLiteral("INSERT INTO TNoSuchTable VALUES (1)")});
        EXPECT_THAT(thrownBy([&] { db::applyMigrations(*conn, list, -1); }).text().toStdString(), HasSubstr("bad.sql"));
        EXPECT_EQ(db::schemaVersion(*conn), 2);
        EXPECT_EQ(upgradeRows(*conn), 2);
        EXPECT_TRUE(conn->tableExists(QStringLiteral("JBBill")));
        EXPECT_FALSE(conn->tableExists(QStringLiteral("JBOrgan")));
    }
    struct Case {
        const char *name;
        const char *text;
    };
    const Case cases[] = {
        {"first statement fails", "CREATE TABLE (broken; CREATE TABLE TBad (Code VARCHAR(10))"},
        {"later statement fails", "CREATE TABLE TBad (Code VARCHAR(10)); INSERT INTO TBad (Code) VALUES ('a'); INSERT INTO TNoSuchTable VALUES (1)"},
    };
    db::migrate(*conn);
    const int latest = db::latestSchemaVersion();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<db::Migration> list = db::shippedMigrations(conn->driver().engineName());
        list.append({latest + 1, QStringLiteral("bad.sql"), QString::fromUtf8(c.text)});
        EXPECT_THAT(thrownBy([&] { db::applyMigrations(*conn, list, -1); }).text().toStdString(), HasSubstr("bad.sql"));
        EXPECT_EQ(db::schemaVersion(*conn), latest);
        EXPECT_EQ(upgradeRows(*conn), shippedCount(*conn));
        EXPECT_FALSE(conn->tableExists(QStringLiteral("TBad")));
    }
}

// An earlier release took EXECUTE on the server's set_config from every login but its own, which
// broke other programs and other logins' dumps. A login that may give it back does so at the
// upgrade; one that may not is shown the statement after it creates, upgrades or restores a set,
// until an administrator has run it. On a server of the test's own: the shared test server's
// functions are every other test's.
TEST(SharedRightsOnPostgreSQL, SetConfigIsGivenBackOrTheAdministratorIsShownHow)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/postgresql")))
        GTEST_SKIP() << "no PostgreSQL server here";
    db::init();
    PrivatePgServer server;
    ASSERT_TRUE(server.started()) << server.failure().toStdString();
    const QString setConfig = QStringLiteral("pg_catalog.set_config(text, text, boolean)");
    const QString grant = QStringLiteral("GRANT EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) TO PUBLIC;");
    // The server's functions are each database's own: the administrator works in the shop's.
    Connection setup;
    setup.open(server.params(PgLogin::Superuser, QStringLiteral("postgres")));
    setup.exec(QStringLiteral("CREATE DATABASE shopdb OWNER tavro_roles"));
    // The shop's programs log in as the lesser login and made the registry, which a restore holds.
    Connection c;
    c.open(server.params(PgLogin::Roles, QStringLiteral("shopdb")));
    db::ensureRegistry(c);
    Connection admin;
    admin.open(server.params(PgLogin::Superuser, QStringLiteral("shopdb")));
    const auto everyone = [&] { return admin.scalar(QStringLiteral("SELECT has_function_privilege('public', ?, 'EXECUTE')"), Params{setConfig}).toBool(); };
    const auto takeIt = [&] { admin.exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(setConfig)); };
    const auto setAt56 = [](Connection &c, const QString &name) {
        c.createDatabase(name);
        c.useDatabase(name);
        db::migrate(c, 56);
    };

    // The login that took it (a superuser here) gives it back; run again, the upgrade changes nothing.
    setAt56(admin, QStringLiteral("byadmin"));
    takeIt();
    ASSERT_FALSE(everyone());
    db::migrate(admin);
    EXPECT_TRUE(everyone());
    db::migrate(admin);
    EXPECT_TRUE(everyone());

    // A login that may make roles but not give the server's functions away.
    takeIt();
    const QString created = db::createAccountDatabase(c, QStringLiteral("shop"));
    EXPECT_TRUE(created.contains(grant)) << created.toStdString();
    EXPECT_FALSE(created.contains(QLatin1String("CREATE ROLE"))) << "it makes the reader itself";
    c.useDatabase(QString());
    setAt56(c, QStringLiteral("older"));
    db::migrate(c);
    EXPECT_EQ(db::schemaVersion(c), db::latestSchemaVersion());
    EXPECT_FALSE(everyone()) << "only the server's warning at the upgrade";
    const QString upgraded = db::prepareReadOnlyRole(c);
    EXPECT_TRUE(upgraded.contains(grant)) << upgraded.toStdString();
    const QString file = scratchFolder() + QStringLiteral("/shop.bak");
    db::backupAccount(c, QStringLiteral("shop"), file);
    const QString restored = db::restoreAccount(c, file, QStringLiteral("shop2"));
    EXPECT_TRUE(restored.contains(grant)) << restored.toStdString();

    // The administrator runs the statement shown; nothing is shown any more.
    admin.execBatch(restored.section(QLatin1Char('\n'), -1));
    EXPECT_TRUE(everyone());
    EXPECT_EQ(db::prepareReadOnlyRole(c), QString());
    EXPECT_EQ(db::restoreAccount(c, file, QStringLiteral("shop3")), QString());
}

// A set an earlier build kept with binary sums of typed decimals, brought up to date: every stored
// sum of quantities lands on the quantity grid (a stock row's value following), the approved
// orders and returns fulfilled to the grid are closed, one still open stays open and one closed by
// hand stays closed; the stock cells report takes the text that judges zero at the grid. A
// second run changes nothing.
TEST_P(SchemaTest, TheUpgradeMendsQuantitiesLeftOffTheGrid)
{
    db::migrate(*conn, 63);
    const QString zpcs = [] {
        for (const db::ModuleSql &m : db::shippedModules())
            if (m.dataNo == QLatin1String("SQLQryCKCurrStoreZPCS"))
                return m.sql;
        return QString();
    }();
    ASSERT_TRUE(zpcs.contains(QLatin1String("ABS(a.Quantity) > 0.00005")));
    QString earlier = zpcs;
    earlier.replace(QLatin1String("ABS(a.Quantity) > 0.00005"), QLatin1String("a.Quantity <> 0"));
    conn->exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataType, Name, DataSql, ClientUseFlag) VALUES ('SQLQryCKCurrStoreZPCS', '报表', "
                              "'库存数量明细表(颜色尺码竖排)', ?, 1)"),
               Params{earlier});
    conn->execBatch(QStringLiteral(
        "INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty) VALUES ('S1', 'G1', 0.30000000000000004, 20, 6.000000000000001, 0);"
        "INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) VALUES ('S1', 'G2', -2.7755575615628914e-17, 5, 0);"
        "INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity) VALUES ('S1', 'G1', '001', '001', 0.30000000000000004);"
        "INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity) VALUES ('S1', 'G2', '001', '001', -2.7755575615628914e-17);"
        "INSERT INTO JHOrder (OrderNo, CheckFlag, FinishFlag) VALUES ('J1', 1, 0);"
        "INSERT INTO JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, InStoreQty) VALUES ('J1', 1, 'G1', 0.9, 0.8999999999999999);"
        "INSERT INTO JHOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity, InStoreQty) VALUES ('J1', 1, '001', '001', 0.9, 0.8999999999999999);"
        "INSERT INTO XSOrder (OrderNo, CheckFlag, FinishFlag) VALUES ('X1', 1, 0);"
        "INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, OutStoreQty) VALUES ('X1', 1, 'G1', 0.9, 0.30000000000000004);"
        "INSERT INTO XSOrder (OrderNo, CheckFlag, FinishFlag) VALUES ('X2', 1, 1);"
        "INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, OutStoreQty) VALUES ('X2', 1, 'G1', 2, 1);"
        "INSERT INTO XSReOrder (OrderNo, CheckFlag, FinishFlag) VALUES ('R1', 1, 0);"
        "INSERT INTO XSReOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, InStoreQty) VALUES ('R1', 1, 'G1', 14.47, 14.469999999999999);"
        "INSERT INTO SCMPlan (OrderNo, Quantity, ManuQuantity) VALUES ('P1', 1, 0.30000000000000004)"));
    db::migrate(*conn);
    const auto value = [&](const char *sql) { return conn->scalar(QString::fromUtf8(sql)); };
    EXPECT_EQ(value("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G1'").toDouble(), 0.3);
    EXPECT_EQ(value("SELECT Amount FROM CKCurrStore WHERE GoodsNo='G1'").toDouble(), 0.3 * 20);
    EXPECT_EQ(value("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G2'").toDouble(), 0);
    EXPECT_EQ(value("SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo='G1'").toDouble(), 0.3);
    EXPECT_EQ(value("SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo='G2'").toDouble(), 0);
    EXPECT_EQ(value("SELECT InStoreQty FROM JHOrderDetail WHERE OrderNo='J1'").toDouble(), 0.9);
    EXPECT_EQ(value("SELECT InStoreQty FROM JHOrderDetailCS WHERE OrderNo='J1'").toDouble(), 0.9);
    EXPECT_EQ(value("SELECT OutStoreQty FROM XSOrderDetail WHERE OrderNo='X1'").toDouble(), 0.3);
    EXPECT_EQ(value("SELECT InStoreQty FROM XSReOrderDetail WHERE OrderNo='R1'").toDouble(), 14.47);
    EXPECT_EQ(value("SELECT ManuQuantity FROM SCMPlan WHERE OrderNo='P1'").toDouble(), 0.3);
    EXPECT_EQ(value("SELECT FinishFlag FROM JHOrder WHERE OrderNo='J1'").toInt(), 1);
    EXPECT_EQ(value("SELECT FinishFlag FROM XSReOrder WHERE OrderNo='R1'").toInt(), 1);
    EXPECT_EQ(value("SELECT FinishFlag FROM XSOrder WHERE OrderNo='X1'").toInt(), 0);
    EXPECT_EQ(value("SELECT FinishFlag FROM XSOrder WHERE OrderNo='X2'").toInt(), 1);
    EXPECT_EQ(value("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLQryCKCurrStoreZPCS'").toString(), zpcs);

    conn->exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=0.30000000000000004 WHERE GoodsNo='G1'"));
    db::migrate(*conn);
    EXPECT_EQ(value("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G1'").toDouble(), 0.30000000000000004) << "the step runs once";
}

TEST_P(SchemaTest, CreatesAccountSetWithSystemRows)
{
    const QString name = createAccount();
    EXPECT_EQ(conn->currentDatabase(), name);
    EXPECT_EQ(db::schemaVersion(*conn), db::latestSchemaVersion());
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM XTSqlData")).toInt(), db::shippedModules().size());

    Dataset users = conn->query(QStringLiteral("SELECT * FROM JBUser"));
    ASSERT_EQ(users.rowCount(), 1);
    EXPECT_EQ(users.text(QStringLiteral("UserNo")), QStringLiteral("001"));
    EXPECT_EQ(users.text(QStringLiteral("UserCode")), QStringLiteral("system"));
    EXPECT_EQ(users.text(QStringLiteral("UserName")), QStringLiteral("系统管理员"));
    EXPECT_EQ(users.text(QStringLiteral("Password")), QString());
    EXPECT_FALSE(users.isNull(QStringLiteral("Password")));
    EXPECT_EQ(users.toInt(QStringLiteral("SystemFlag")), 1);
    EXPECT_EQ(users.toInt(QStringLiteral("StopFlag")), 0);

    // The client levels and customer-relations lookups start from the program's defaults.
    const QStringList lookups = db::defaultLookupTables();
    EXPECT_EQ(lookups.size(), 10);
    for (const QString &table : lookups)
        EXPECT_GT(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), 0) << table.toStdString();
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT KHSoureceName FROM KHBSourece WHERE KHSoureceCode='01'")).toString(), QStringLiteral("展会"));
}

TEST_P(SchemaTest, CreationRefusalsChangeNothing)
{
    const QString existing = createAccount();
    conn->exec(QStringLiteral("INSERT INTO XTUserLog (UserNo, ActionContent) VALUES ('x', 'keep')"));

    EXPECT_TRUE(thrownBy([&] { db::createAccountDatabase(*conn, existing); }).isDuplicateKey());
    EXPECT_THROW(db::createAccountDatabase(*conn, QStringLiteral("bad name;")), DbError);
    {
        Transaction t(*conn);
        const QString inTx = track(uniqueDatabaseName(QStringLiteral("acc")));
        EXPECT_THROW(db::createAccountDatabase(*conn, inTx), DbError);
        t.rollback();
        EXPECT_FALSE(conn->databaseExists(inTx));
    }
    conn->useDatabase(existing);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM XTUserLog WHERE ActionContent='keep'")).toInt(), 1);
}

// The money grid in SQL gives what it gives in C++, on either engine: the stored figure of a sum
// of typed amounts, and "zero" and "reaches" at half the last place.
TEST_P(SchemaTest, TheMoneyGridInSqlAgreesWithItsCppForm)
{
    const double sums[] = {33.4 + 67.3, 50 - 37.7, 0.3 - 0.1, 50 - 4.98, 10.00 + 58.98 + 31.02, -(0.1 + 0.2), 2.00005, -2.00005, 1e-17};
    for (double v : sums) {
        SCOPED_TRACE(v);
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT ") + db::moneyOnGridSql(QStringLiteral("CAST(? AS DOUBLE PRECISION)")), Params{v}).toDouble(),
                  db::OnMoneyGrid(v));
    }
    const struct {
        double done, target;
        bool reaches;
    } cases[] = {{33.4 + 67.3, 100.7, true}, {50 - 37.7, 12.3, true}, {12.2999, 12.3, false}, {0.3, 0.1 + 0.2, true}, {99.99994, 100, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.done);
        EXPECT_EQ(db::MoneyReaches(c.done, c.target), c.reaches);
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END")
                                   .arg(db::moneyReachesSql(QStringLiteral("CAST(? AS DOUBLE PRECISION)"), QStringLiteral("CAST(? AS DOUBLE PRECISION)"))),
                               Params{c.done, c.target})
                      .toInt(),
                  c.reaches ? 1 : 0);
        EXPECT_EQ(db::MoneyIsZero(c.done - c.target), c.reaches && db::MoneyReaches(c.target, c.done));
    }
}

// Points compare at their hair in SQL as in C++, on either engine: a total the divisions leave a
// hair short of a figure reaches it, one a ten-thousandth short does not, and a large total's
// hair grows with it.
TEST_P(SchemaTest, PointsCompareAtTheirHairInSqlAsInCpp)
{
    double sixFours = 0;
    for (int i = 0; i < 6; ++i)
        sixFours += 4.0 / 3;
    const struct {
        double points, figure;
        bool reaches, atMost;
    } cases[] = {
        {sixFours, 8, true, true},   {7.9999, 8, false, true},          {8, 8, true, true},
        {8.0001, 8, true, false},    {1e12 - 1e-4, 1e12, true, true},   {1e12 - 1000, 1e12, false, true},
        {5e-11, 0, true, true},       {-3.5e-15, 0, true, true},         {0.001, 0, true, false},
        {-0.001, 0, false, true},
    };
    const QString p = QStringLiteral("CAST(? AS DOUBLE PRECISION)");
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " against " << c.figure);
        EXPECT_EQ(db::PointsReach(c.points, c.figure), c.reaches);
        EXPECT_EQ(db::PointsAtMost(c.points, c.figure), c.atMost);
        EXPECT_EQ(db::PointsAreNone(c.points), c.figure == 0 && c.atMost);
        const Dataset sql = conn->query(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END AS R, CASE WHEN %2 THEN 1 ELSE 0 END AS M "
                                                       "FROM (SELECT %3 AS P, %3 AS F) x")
                                            .arg(db::pointsReachSql(QStringLiteral("x.P"), QStringLiteral("x.F")),
                                                 db::pointsAtMostSql(QStringLiteral("x.P"), QStringLiteral("x.F")), p),
                                        Params{c.points, c.figure});
        EXPECT_EQ(sql.toInt(QStringLiteral("R")), c.reaches ? 1 : 0);
        EXPECT_EQ(sql.toInt(QStringLiteral("M")), c.atMost ? 1 : 0);
    }
}

// An upgraded set that holds sums of money a binary hair off the grid has them put on it once:
// a document paid whole in parts is closed, a card's rest and a partner's balance are the
// figures typed, a document line's amounts the ones its header posted; figures already on the grid
// (a price too) are left as they are, and so are a card's points,
// which are no money: three sales of 10 at 3 a point and six of 4 keep what the divisions gave.
TEST_P(SchemaTest, AnUpgradePutsStoredMoneyOnItsGrid)
{
    const int latest = db::latestSchemaVersion();
    db::migrate(*conn, latest - 1);
    conn->exec(QStringLiteral("INSERT INTO CKJHCheck (OrderNo, SupplierNo, InOutTypeNo, Amount, PayAmount, AdjustAmount, CheckFlag) "
                              "VALUES ('J1', 'S1', 1, 100.7, ?, 0, 1), ('J2', 'S1', 1, 5.5, 2.25, 0, 1)"),
               Params{33.4 + 67.3});
    conn->exec(QStringLiteral("INSERT INTO JBSupplier (SupplierNo, SupplierName, NeedPay, AdvanceAmount) VALUES ('S1', 'S', ?, 0.7)"),
               Params{0.1 + 0.2});
    const auto quotients = [](double amount, double perPoint, int sales) {
        double points = 0;
        for (int i = 0; i < sales; ++i)
            points += amount / perPoint;
        return points;
    };
    const double tenThrice = quotients(10, 3, 3), fourSixTimes = quotients(4, 3, 6);
    ASSERT_LT(fourSixTimes, 8.0);   // the hair the division leaves
    conn->exec(QStringLiteral("INSERT INTO QTCards (CardNo, CardsCode, Amount, PointTotal) VALUES ('V1', 'V1', ?, ?), ('V2', 'V2', 0, ?), ('V3', 'V3', 0, ?)"),
               Params{50 - 37.7, 50 - 4.98, tenThrice, fourSixTimes});
    // a line worked out unrounded by an earlier program: 1.5 x 8.41 taxed 13%; its header as posted
    conn->exec(QStringLiteral("INSERT INTO CKXSCheck (OrderNo, ClientNo, Amount, CheckFlag) VALUES ('X1', 'C1', 14.255, 1)"));
    conn->exec(QStringLiteral("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, Quantity, Price, SaleAmount, TaxRate, TaxAmount, Amount) "
                              "VALUES ('X1', 1, 1.5, 8.41, ?, 13, ?, ?)"),
               Params{1.5 * 8.41, 1.5 * 8.41 * 0.13, 1.5 * 8.41 * 1.13});
    ASSERT_NE(conn->scalar(QStringLiteral("SELECT PayAmount FROM CKJHCheck WHERE OrderNo='J1'")).toDouble(), 100.7);
    db::migrate(*conn);
    EXPECT_EQ(db::schemaVersion(*conn), latest);
    const struct {
        const char *sql;
        double expected;
    } figures[] = {
        {"SELECT PointTotal FROM QTCards WHERE CardsCode='V2'", tenThrice}, {"SELECT PointTotal FROM QTCards WHERE CardsCode='V3'", fourSixTimes},
        {"SELECT PayAmount FROM CKJHCheck WHERE OrderNo='J1'", 100.7}, {"SELECT PayAmount FROM CKJHCheck WHERE OrderNo='J2'", 2.25},
        {"SELECT NeedPay FROM JBSupplier WHERE SupplierNo='S1'", 0.3},  {"SELECT AdvanceAmount FROM JBSupplier WHERE SupplierNo='S1'", 0.7},
        {"SELECT Amount FROM QTCards WHERE CardsCode='V1'", 12.3},      {"SELECT PointTotal FROM QTCards WHERE CardsCode='V1'", 50 - 4.98},
        {"SELECT SaleAmount FROM CKXSCheckDetail WHERE OrderNo='X1'", 12.615}, {"SELECT TaxAmount FROM CKXSCheckDetail WHERE OrderNo='X1'", 1.64},
        {"SELECT Amount FROM CKXSCheckDetail WHERE OrderNo='X1'", 14.255},     {"SELECT Amount FROM CKXSCheck WHERE OrderNo='X1'", 14.255},
        {"SELECT Price FROM CKXSCheckDetail WHERE OrderNo='X1'", 8.41},
    };
    for (const auto &f : figures)
        EXPECT_EQ(conn->scalar(QString::fromLatin1(f.sql)).toDouble(), f.expected) << f.sql;
    // paid whole: no longer short of what it owes
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CKJHCheck WHERE PayAmount<Amount AND OrderNo='J1'")).toInt(), 0);
}

TAVRO_INSTANTIATE_ENGINES(SchemaTest);

} // namespace
