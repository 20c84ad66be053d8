// The till's data layer against both server engines: finding the POS account set, the work-mode
// switch, cashier login and rights, the generic routines and generated inserts.
#include "postest.h"

#include "tavro/database/accountdb.h"

#include "tavro/pos/download.h"
#include "tavro/pos/localdb.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/passwordhash.h"
#include "tavro/platform/scrambler.h"
#include "tavro/platform/inifile.h"
#include "tavro/test/forkedchild.h"
#include "tavro/test/programfolder.h"
#include "tavro/test/waits.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

struct Told {
    QStringList texts;
    Told()
    {
        setMessageSink([this](MessageKind, const QString &, const QString &text) { texts << text; });
    }
};

class PosDataTest : public PosTest {};

TEST_P(PosDataTest, ConnectsToTheSetMarkedForTills)
{
    ASSERT_TRUE(connectTill());
    EXPECT_TRUE(Till().blnNetMode);
    EXPECT_FALSE(Till().blnDemoAccount);
    // conServer works in the POS set: the schema's tables answer there.
    EXPECT_NO_THROW(server().query(QStringLiteral("SELECT ShopNo FROM QTShop")));
    // The password is kept scrambled in the settings file, never in clear.
    const QString stored = IniReadString(iniFile, QStringLiteral("ConnectSet"), QStringLiteral("DBAPSW"));
    EXPECT_EQ(UnscrambleText(stored), paramsFor(engine()).password);
    if (!paramsFor(engine()).password.isEmpty())
        EXPECT_NE(stored, paramsFor(engine()).password);
}

TEST_P(PosDataTest, NoSetMarkedForTillsLeavesTheTillOffline)
{
    db::setAccountOptions(*conn, accountNo, {{QStringLiteral("PosFlag"), 0}});
    Told told;
    EXPECT_FALSE(connectTill());
    EXPECT_FALSE(Till().blnNetMode);
    EXPECT_EQ(told.texts, (QStringList{QStringLiteral("没有找到相关POS帐套！请在服务器设置一个POS帐套。"), QStringLiteral("无法取得帐套信息！")}));
}

// A set another computer restores is not sold into: the till's login says so, naming the program
// and computer restoring, and stays offline; once the restore is over it connects, and the till
// is among the programs that have the set open, where a restore looks.
TEST_P(PosDataTest, TheTillsLoginWaitsForARestoreOnAnotherComputerAndRecordsItself)
{
    const QString set = dbName.toLower();
    // The set named as the back office's account list names it.
    const QString account = QStringLiteral("企业版(默认帐套)");
    conn->exec(QStringLiteral("UPDATE msdb.AccountInfo SET AccountName=? WHERE AccountNo=?"), Params{account, accountNo});
    // This process holds the restore's lock for the other computer, "office-2".
    db::holdSetForRestore(*conn, set);
    conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName='office-2', ProcessId=1, ProgramName='Tavrox' WHERE DBName=?"), Params{set});
    {
        Told told;
        EXPECT_FALSE(connectTill());
        EXPECT_FALSE(Till().blnNetMode);
        EXPECT_EQ(told.texts, QStringList{QStringLiteral("帐套“%1”正在被Tavrox（计算机 office-2，进程 1）恢复数据，请在恢复完成后再进行【连网销售】！")
                                              .arg(account)});
    }
    conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName=NULL, ProcessId=NULL WHERE DBName=?"), Params{set});
    db::releaseSetFromRestore(*conn, set);
    ASSERT_TRUE(connectTill());
    EXPECT_TRUE(Till().blnNetMode);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM msdb.OpenSets WHERE DBName=? AND ProcessId=?"), Params{set, QCoreApplication::applicationPid()}).toInt(), 1);
    db::withdrawOpenSet(*conn, set);
}

// A program on another computer that has the set open (a till, a login wizard) is named where a
// restore looks while it lives, and no longer from the moment it dies, its lock gone with it, not
// when its record would have grown stale two minutes later; on the embedded engine as well.
TEST_P(PosDataTest, AProgramOnAnotherComputerHoldsTheSetOnlyWhileItsLockLives)
{
    const ConnectParams p = paramsFor(engine());
    const QString set = dbName.toLower();
    ForkedChild other(besideProgram(TAVRO_POS_CHILD));
    other.start({QStringLiteral("announce"), p.server, p.pgDatabase, p.dataFolder, dbName, QStringLiteral("0")});
    ASSERT_EQ(QString::fromUtf8(other.waitForLine()).trimmed(), QStringLiteral("announced"));
    // Its record as the program on the other computer, "office-2", writes it.
    conn->exec(QStringLiteral("UPDATE msdb.OpenSets SET HostName='office-2' WHERE DBName=? AND ProcessId<>?"), Params{set, QCoreApplication::applicationPid()});
    const QList<db::OpenSetUser> using_ = db::otherOpenSetUsers(*conn, set);
    ASSERT_EQ(using_.size(), 1);
    EXPECT_EQ(using_.first().hostName, QStringLiteral("office-2"));
    // The server session holding its lock (none on the embedded engine, whose lock the system
    // drops as the process ends).
    const QVariant lockKey = conn->scalar(QStringLiteral("SELECT LockKey FROM msdb.OpenSets WHERE DBName=?"), Params{set});
    const QVariant holder = engine() == Engine::PostgreSQL
                                ? conn->scalar(QStringLiteral("SELECT pid FROM pg_locks WHERE locktype='advisory' AND objsubid=2 AND granted AND objid::bigint=?"),
                                               Params{qint64(quint32(lockKey.toInt()))})
                                : QVariant();
    other.kill();
    EXPECT_TRUE(other.waitForFinished());
    if (!holder.isNull())
        tavro::test::waitUntil([&] {
            return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid=?"), Params{holder}).toInt() == 0;
        });
    EXPECT_TRUE(db::otherOpenSetUsers(*conn, set).isEmpty());
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM msdb.OpenSets WHERE DBName=?"), Params{set}).toInt(), 0);
}

TEST_P(PosDataTest, ToggleWorkModeGoesOfflineAndBackWhenTheServerAnswers)
{
    ASSERT_TRUE(connectTill());
    EXPECT_TRUE(ToggleWorkMode());
    EXPECT_FALSE(Till().blnNetMode);
    EXPECT_TRUE(ToggleWorkMode());
    EXPECT_TRUE(Till().blnNetMode);

    // A server that no longer answers: the till stays offline and says why.
    EXPECT_TRUE(ToggleWorkMode());
    IniWriteString(iniFile, QStringLiteral("ConnectSet"), QStringLiteral("ServerName"), QStringLiteral("127.0.0.1:1"));
    Told told;
    EXPECT_FALSE(ToggleWorkMode());
    EXPECT_FALSE(Till().blnNetMode);
    ASSERT_EQ(told.texts.size(), 1);
    EXPECT_EQ(told.texts.first(), QStringLiteral(" 切换到【连网销售】模式失败，原因：无法与服务器建立连接！。"));
}

TEST_P(PosDataTest, ShopSettingNeedsShopAndStoreAndConnectedTheShopOnTheServer)
{
    addShop(QStringLiteral("S1"), QStringLiteral("01"), QStringLiteral("ST1"));
    ASSERT_TRUE(connectTill());
    struct Case {
        const char *shop, *store;
        bool net, expected;
    };
    const Case cases[] = {
        {"", "ST1", true, false}, {"S1", "", true, false}, {"S1", "ST1", true, true},
        {"S9", "ST1", true, false}, {"S9", "ST1", false, true},
    };
    for (const Case &c : cases) {
        writeShop(iniFile, QLatin1String(c.shop), QLatin1String(c.store));
        Till().blnNetMode = c.net;
        EXPECT_EQ(CheckShopSetting(), c.expected) << c.shop << "/" << c.store << " net " << c.net;
    }
}

// The same cashier code in two shops: only the cashier of the till's shop logs in, with his values.
TEST_P(PosDataTest, CashierLoginIsPerShopAndChecksThePasswordHash)
{
    addShop(QStringLiteral("S1"), QStringLiteral("01"), QStringLiteral("ST1"));
    addShop(QStringLiteral("S2"), QStringLiteral("02"), QStringLiteral("ST2"));
    addCashier(QStringLiteral("C1"), QStringLiteral("01"), QStringLiteral("S1"), QStringLiteral("one"), 0, {1, 3});
    addCashier(QStringLiteral("C2"), QStringLiteral("01"), QStringLiteral("S2"), QStringLiteral("two"), 85, {2});
    conn->exec(QStringLiteral("INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, Password, ShopNo) VALUES ('C3', '03', '老收银', 'plain', 'S1')"));
    ASSERT_TRUE(connectTill());
    Till().strShopNo = QStringLiteral("S1");
    struct Case {
        const char *code, *password;
        const char *cashierNo;   // nullptr: refused
    };
    const Case cases[] = {
        {"01", "one", "C1"}, {"01", "two", nullptr}, {"01", "", nullptr}, {"01 ", "one", nullptr},
        {"02", "one", nullptr}, {"03", "plain", "C3"},
    };
    const auto check = [&](const char *mode) {
        for (const Case &c : cases) {
            Till().resetLogin();
            const bool ok = CheckCashierLogin(QLatin1String(c.code), QLatin1String(c.password));
            EXPECT_EQ(ok, c.cashierNo != nullptr) << mode << " " << c.code << "/" << c.password;
            EXPECT_EQ(Till().strCashierNo, c.cashierNo ? QLatin1String(c.cashierNo) : QString()) << mode << " " << c.code;
        }
    };
    check("connected");
    // The older plain-text password was stored hashed at its first login.
    EXPECT_TRUE(IsHashedPassword(conn->scalar(QStringLiteral("SELECT Password FROM QTCashier WHERE CashierNo='C3'")).toString()));
    ASSERT_TRUE(CheckCashierLogin(QStringLiteral("01"), QStringLiteral("one")));
    EXPECT_EQ(Till().fltMinDiscount, 100.0);   // a stored 0 means no limit
    EXPECT_EQ(Till().strCashierName, QStringLiteral("收银C1"));
    EXPECT_TRUE(HasCashierRight(RightOpenShift));
    EXPECT_TRUE(HasCashierRight(RightSale));
    EXPECT_FALSE(HasCashierRight(RightCloseShift));

    // Offline the local copies answer the same.
    openLocal();
    DownloadBaseData(DownloadMode::Incremental, false);
    Till().blnNetMode = false;
    check("offline");
    Till().strShopNo = QStringLiteral("S2");
    ASSERT_TRUE(CheckCashierLogin(QStringLiteral("01"), QStringLiteral("two")));
    EXPECT_EQ(Till().fltMinDiscount, 85.0);
    EXPECT_TRUE(HasCashierRight(RightCloseShift));
    EXPECT_FALSE(HasCashierRight(RightSale));
}

TEST_P(PosDataTest, PasswordChangeChecksTheOldAndStoresAHashOnServerAndTill)
{
    addShop(QStringLiteral("S1"), QStringLiteral("01"), QStringLiteral("ST1"));
    addCashier(QStringLiteral("C1"), QStringLiteral("01"), QStringLiteral("S1"), QStringLiteral("old"), 0, {5});
    ASSERT_TRUE(connectTill());
    openLocal();
    DownloadBaseData(DownloadMode::Incremental, false);
    Till().strShopNo = QStringLiteral("S1");
    ASSERT_TRUE(CheckCashierLogin(QStringLiteral("01"), QStringLiteral("old")));
    Told told;
    EXPECT_FALSE(ChangeCashierPassword(QStringLiteral("wrong"), QStringLiteral("n"), QStringLiteral("n")));
    EXPECT_FALSE(ChangeCashierPassword(QStringLiteral("old"), QStringLiteral("n1"), QStringLiteral("n2")));
    EXPECT_EQ(told.texts, (QStringList{QStringLiteral("您输入的旧密码不正确！"), QStringLiteral("您输入的新密码输入不一致！")}));
    ASSERT_TRUE(ChangeCashierPassword(QStringLiteral("old"), QStringLiteral("新's"), QStringLiteral("新's")));
    for (Connection *c : {&server(), &local()}) {
        const QString stored = c->scalar(QStringLiteral("SELECT Password FROM QTCashier WHERE CashierNo='C1'")).toString();
        EXPECT_TRUE(IsHashedPassword(stored));
        EXPECT_TRUE(VerifyPassword(stored, QStringLiteral("新's")));
    }
    Till().resetLogin();
    EXPECT_TRUE(CheckCashierLogin(QStringLiteral("01"), QStringLiteral("新's")));
}

TEST_P(PosDataTest, GenericRoutinesBindValuesAndRefuseForeignNames)
{
    ASSERT_TRUE(connectTill());
    QString code;
    NextCodeInTable(QStringLiteral("QTShopTem"), QStringLiteral("ShopTemNo"), 4, code);
    EXPECT_EQ(code, QStringLiteral("0001"));
    conn->exec(QStringLiteral("INSERT INTO QTShopTem (ShopTemNo, ShopTemCode, ShopTemName, DownLogNo) VALUES (?, 'a', ?, 4)"),
               Params{code, QStringLiteral("O'Brien柜")});
    NextCodeInTable(QStringLiteral("QTShopTem"), QStringLiteral("ShopTemNo"), 4, code);
    EXPECT_EQ(code, QStringLiteral("2"));
    // Codes that are not whole numbers are passed over, on both engines.
    int n = 0;
    for (const char *other : {"A001", "1.5", "2e3", "12345678901234567890"})
        conn->exec(QStringLiteral("INSERT INTO QTShopTem (ShopTemNo, ShopTemCode, ShopTemName) VALUES (?, ?, 'x')"),
                   Params{QString::fromLatin1(other), QStringLiteral("x%1").arg(++n)});
    NextCodeInTable(QStringLiteral("QTShopTem"), QStringLiteral("ShopTemNo"), 4, code);
    EXPECT_EQ(code, QStringLiteral("2"));
    conn->exec(QStringLiteral("DELETE FROM QTShopTem WHERE ShopTemName='x'"));
    {
        Told told;
        NextCodeInTable(QStringLiteral("QTShopTem"), QStringLiteral("ShopTemNo"), 7, code);
        EXPECT_TRUE(code.isEmpty());
        EXPECT_EQ(told.texts, QStringList{QStringLiteral("表序号超过6位")});
    }
    EXPECT_EQ(MaxIntInTable(QStringLiteral("QTShopTem"), QStringLiteral("DownLogNo")), 4);
    EXPECT_EQ(MaxIntInTable(QStringLiteral("QTShop"), QStringLiteral("DownLogNo")), 0);

    QString name;
    LookupField(QStringLiteral("QTShopTem"), QStringLiteral("ShopTemNo"), QStringLiteral("0001"), name, true, QStringLiteral("ShopTemName"));
    EXPECT_EQ(name, QStringLiteral("O'Brien柜"));
    LookupField(QStringLiteral("QTShopTem"), QStringLiteral("ShopTemNo"), QStringLiteral("' OR '1'='1"), name, true, QStringLiteral("ShopTemName"));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(RecordExists(QStringLiteral("QTShopTem"), QStringLiteral("ShopTemNo"), QStringLiteral("0001"), true));
    DeleteByKey(QStringLiteral("QTShopTem"), QStringLiteral("ShopTemNo"), QStringLiteral("0001"), true);
    EXPECT_FALSE(RecordExists(QStringLiteral("QTShopTem"), QStringLiteral("ShopTemNo"), QStringLiteral("0001"), true));
    EXPECT_THROW(RecordExists(QStringLiteral("QTShopTem; DROP TABLE QTShop"), QStringLiteral("ShopTemNo"), QString(), true), DbError);
    EXPECT_THROW(LookupField(QStringLiteral("QTShop"), QStringLiteral("ShopNo"), QString(), name, true, QStringLiteral("1 FROM JBUser --")), DbError);
}

TEST_P(PosDataTest, GeneratedInsertsTakeTheColumnsBothSidesHave)
{
    ASSERT_TRUE(connectTill());
    Dataset src = server().query(QStringLiteral("SELECT 'T1' AS ShopTemNo, 'c' AS ShopTemCode, 'x' AS NotAColumn"));
    QString sql;
    BuildInsertSQL(QStringLiteral("QTShopTem"), src, true, sql);
    // Column names as the engine spells them (PostgreSQL folds them to lower case).
    EXPECT_EQ(sql.toLower(), QStringLiteral("insert into qtshoptem(shoptemno,shoptemcode) values(:shoptemno,:shoptemcode)"));
    ExecInsertForAllRows(true, sql, src);
    EXPECT_TRUE(RecordExists(QStringLiteral("QTShopTem"), QStringLiteral("ShopTemNo"), QStringLiteral("T1"), true));

    const Dataset none = server().query(QStringLiteral("SELECT 1 AS Unmatched"));
    BuildInsertSQL(QStringLiteral("QTShopTem"), none, true, sql);
    EXPECT_TRUE(sql.isEmpty());
}

// An account set whose database name begins with "Demo" (exactly so) is a demonstration set.
TEST_P(PosDataTest, ADemoPrefixMarksTheTillsSetAsDemonstration)
{
    for (const QString &prefix : {QStringLiteral("Demo"), QStringLiteral("demo")}) {
        const QString name = prefix + uniqueDatabaseName(QStringLiteral("x"));
        conn->createDatabase(track(name));
        const int no = switchTillsSet(name);
        Till().blnDemoAccount = false;
        EXPECT_TRUE(connectTill());
        EXPECT_EQ(Till().blnDemoAccount, prefix == QLatin1String("Demo")) << prefix.toStdString();
        switchTillsSetBack(no);
    }
}

// The demo account set the program ships: its shop and cashiers let a newcomer log in at the till.
TEST_P(PosDataTest, ACashierOfTheShippedDemoSetLogsIn)
{
    const QString name = track(uniqueDatabaseName(QStringLiteral("demo")));
    conn->useDatabase(QString());
    db::restoreAccount(*conn, tavro::test::besideProgram(TAVRO_DEMO_DATA), name);
    const int no = switchTillsSet(name);
    ASSERT_TRUE(connectTill());
    const Dataset shops = server().query(QStringLiteral("SELECT ShopNo, StoreNo FROM QTShop WHERE COALESCE(IsRegist,0)=0"));
    ASSERT_FALSE(shops.isEmpty());
    writeShop(iniFile, shops.text(QStringLiteral("ShopNo")), shops.text(QStringLiteral("StoreNo")));
    InitShopInfo();
    EXPECT_FALSE(Till().strShopName.isEmpty());
    EXPECT_TRUE(CheckCashierLogin(QStringLiteral("01"), QStringLiteral("1")));
    for (int r = 1; r <= kCashierRightCount; ++r)
        EXPECT_TRUE(HasCashierRight(r)) << r;
    InitShopSysSet();
    EXPECT_EQ(IniReadString(iniFile, QStringLiteral("Options"), QStringLiteral("Header")), QStringLiteral("演示服饰天河店"));
    EXPECT_EQ(Options().AmountPoint, 2);
    openLocal();
    DownloadBaseData(DownloadMode::Incremental, true);
    Till().blnNetMode = false;
    Till().resetLogin();
    EXPECT_TRUE(CheckCashierLogin(QStringLiteral("02"), QStringLiteral("1")));
    conn->useDatabase(dbName);
    switchTillsSetBack(no);
}

// Each till draws its own number from the account set once, on its first connected start, and
// its sale and shift numbers carry it: two tills of one shop on one day never make one number.
TEST_P(PosDataTest, TwoTillsOfOneShopNeverMakeOneNumber)
{
    ASSERT_TRUE(connectTill());
    openLocal();
    Connection other;
    openLocalFile(other, home + QStringLiteral("/other.db"));
    const QDate day(2026, 12, 14);
    EXPECT_EQ(NewQTBillNumber(local(), QStringLiteral("SaleOrder"), QStringLiteral("01"), day), QStringLiteral("XS012026121400001"));
    InitShopSysSet();   // the connected start draws the till's number
    EXPECT_EQ(local().scalar(QStringLiteral("SELECT PreNo FROM QTBill WHERE BillName='SaleOrder'")).toString(), QStringLiteral("XS01"));
    EXPECT_EQ(ClaimTillNumber(server(), other, QStringLiteral("01")), 2);
    EXPECT_EQ(ClaimTillNumber(server(), local(), QStringLiteral("01")), 1);   // kept, not drawn again
    EXPECT_EQ(NewQTBillNumber(local(), QStringLiteral("SaleOrder"), QStringLiteral("01"), day), QStringLiteral("XS01012026121400002"));
    EXPECT_EQ(NewQTBillNumber(other, QStringLiteral("SaleOrder"), QStringLiteral("01"), day), QStringLiteral("XS02012026121400001"));
    EXPECT_EQ(NewQTBillNumber(other, QStringLiteral("OnOverOrder"), QStringLiteral("01"), day), QStringLiteral("JB02012026121400001"));
    // Clearing the till's data keeps its number.
    ClearLocalData(other, iniFile);
    EXPECT_EQ(ClaimTillNumber(server(), other, QStringLiteral("01")), 2);
    Connection third;
    openLocalFile(third, home + QStringLiteral("/third.db"));
    EXPECT_EQ(ClaimTillNumber(server(), third, QStringLiteral("01")), 3);
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT COUNT(*) FROM QTPos")).toInt(), 3);
}

// The till's file repeats the account set's tables it copies. Its copies may keep fewer columns,
// but every column they keep is the server's, of the server's type; and the server's columns that
// must be given (NOT NULL without default) are in the tables the till writes and uploads.
TEST_P(PosDataTest, TheLocalCopiesKeepTheServersColumnsAndTypes)
{
    ASSERT_TRUE(connectTill());
    openLocal();
    const QStringList tillWritten{QStringLiteral("QTSaleORder"), QStringLiteral("QTSaleORderDetail"), QStringLiteral("QTOnOverOrder")};
    const bool sqliteServer = engine() == Engine::SQLite;
    struct Column {
        QString type;
        bool mustBeGiven = false;
    };
    const auto columns = [](Connection &c, const QString &table) {
        QMap<QString, Column> out;
        const Dataset info = c.query(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        for (int r = 0; r < info.rowCount(); ++r)
            out.insert(info.value(r, QStringLiteral("name")).toString().toLower(),
                       {info.value(r, QStringLiteral("type")).toString().toUpper(),
                        info.value(r, QStringLiteral("notnull")).toInt() == 1 && info.value(r, QStringLiteral("dflt_value")).isNull()
                            && info.value(r, QStringLiteral("pk")).toInt() == 0});
        return out;
    };
    int compared = 0;
    for (const QString &table : local().tableNames()) {
        const QStringList serverColumns = server().columnNames(table);
        if (serverColumns.isEmpty())
            continue;   // the till's own tables
        ++compared;
        const bool written = tillWritten.contains(table, Qt::CaseInsensitive);
        for (const QString &c : local().columnNames(table)) {
            if (!written)
                EXPECT_TRUE(serverColumns.contains(c, Qt::CaseInsensitive)) << table.toStdString() << "." << c.toStdString();
        }
        if (!sqliteServer)
            continue;
        const QMap<QString, Column> here = columns(local(), table), there = columns(server(), table);
        for (auto it = here.begin(); it != here.end(); ++it) {
            if (there.contains(it.key()))
                EXPECT_EQ(it->type, there.value(it.key()).type) << table.toStdString() << "." << it.key().toStdString();
        }
        if (written) {
            for (auto it = there.begin(); it != there.end(); ++it)
                EXPECT_TRUE(!it->mustBeGiven || here.contains(it.key())) << table.toStdString() << "." << it.key().toStdString();
        }
    }
    EXPECT_GE(compared, 20);
}

TAVRO_INSTANTIATE_ENGINES(PosDataTest);

} // namespace
} // namespace tavro::test

