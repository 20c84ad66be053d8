// The till's local database: its tables from the local migrations, the download marks, the till's
// own numbers and the clearing of a till's data, including a process killed in the middle.
#include "tavro/pos/localdb.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/pos/shift.h"
#include "tavro/platform/inifile.h"
#include "tavro/test/engines.h"
#include "tavro/test/forkedchild.h"
#include "tavro/test/programfolder.h"

#include <QDir>
#include <algorithm>
#include <QUuid>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace {

class LocalDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = test::scratchFolder() + QStringLiteral("/local-") + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(folder);
        file = folder + QStringLiteral("/Tavro.mdb");
        ini = folder + QStringLiteral("/QTSet.ini");
        openLocalFile(local, file);
    }
    int count(const QString &table) { return local.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    QString folder, file, ini;
    Connection local;
};

TEST_F(LocalDbTest, NewFileHasEveryTableWithTheSequencesAndMarks)
{
    for (const QString &t : clearedLocalTables())
        EXPECT_TRUE(local.tableExists(t)) << t.toStdString();
    for (const char *t : {"JBOrgan", "QTBill", "DownLog", "GoodsTemp", "CXTemp", "FuncKeySet"})
        EXPECT_TRUE(local.tableExists(QLatin1String(t))) << t;
    EXPECT_EQ(count(QStringLiteral("QTBill WHERE BillName IN ('SaleOrder','OnOverOrder')")), 2);
    EXPECT_EQ(GetDownLogNo(local, QStringLiteral("JBGoods")), 0);
    EXPECT_EQ(db::schemaVersion(local), latestLocalVersion());
    EXPECT_EQ(local.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));

    // Opening again applies nothing twice.
    local.close();
    openLocalFile(local, file);
    EXPECT_EQ(count(QStringLiteral("QTBill")), 2);
}

// A local migration may name one of the account set's: the till's copy then changes with the
// server's from that one text.
TEST_F(LocalDbTest, ALocalMigrationTakesTheAccountSetsTextWhereItNamesOne)
{
    const QList<db::Migration> local = localMigrations();
    const QList<db::Migration> server = db::shippedMigrations(QStringLiteral("sqlite"));
    const auto server43 = std::find_if(server.begin(), server.end(), [](const db::Migration &m) { return m.version == 43; });
    ASSERT_NE(server43, server.end());
    ASSERT_GE(local.size(), 5);
    EXPECT_TRUE(local.at(4).text.contains(server43->text));
    EXPECT_FALSE(local.at(4).text.contains(QStringLiteral("@account-set")));
    for (const char *column : {"IsExChange", "Memo"})
        EXPECT_TRUE(this->local.columnNames(QStringLiteral("QTVoucher")).contains(QLatin1String(column), Qt::CaseInsensitive)) << column;
}

TEST_F(LocalDbTest, MarksAreKeptOnlyForTablesWithARow)
{
    SetDownLogNo(local, QStringLiteral("JBGoods"), 42);
    SetDownLogNo(local, QStringLiteral("NoSuchTable"), 7);
    EXPECT_EQ(GetDownLogNo(local, QStringLiteral("JBGoods")), 42);
    EXPECT_EQ(GetDownLogNo(local, QStringLiteral("NoSuchTable")), 0);
}

TEST_F(LocalDbTest, TillNumbersCountPerDayAndSurviveAClockSetBack)
{
    const QDate d12(2024, 3, 12), d13(2024, 3, 13), d11(2024, 3, 11);
    local.exec(QStringLiteral("UPDATE QTBill SET BillDate=?, BillLine=7 WHERE BillName='SaleOrder'"), Params{QDateTime(d12, QTime(0, 0))});
    struct Case {
        QDate today;
        const char *expected;
    };
    const Case cases[] = {
        {d12, "XS012024031200007"},  // the day's next serial
        {d12, "XS012024031200008"},
        {d13, "XS012024031300001"},  // a new day starts at 00001
        {d13, "XS012024031300002"},
        {d11, "XS012024031300003"},  // clock set back: the later stored day goes on counting
        {d12, "XS012024031300004"},
        {QDate(2024, 3, 14), "XS012024031400001"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NewQTBillNumber(local, QStringLiteral("SaleOrder"), QStringLiteral("01"), c.today), QLatin1String(c.expected))
            << c.today.toString(Qt::ISODate).toStdString();

    // Each number is on disk when handed out: a new process (here: a new connection) goes on after it.
    local.close();
    openLocalFile(local, file);
    EXPECT_EQ(NewQTBillNumber(local, QStringLiteral("SaleOrder"), QStringLiteral("01"), QDate(2024, 3, 14)), QStringLiteral("XS012024031400002"));

    // The 100000th number of a day keeps all six digits; a missing sequence gives no number.
    local.exec(QStringLiteral("UPDATE QTBill SET BillLine=100000 WHERE BillName='OnOverOrder'"));
    local.exec(QStringLiteral("UPDATE QTBill SET BillDate=? WHERE BillName='OnOverOrder'"), Params{QDateTime(QDate(2024, 3, 14), QTime(0, 0))});
    EXPECT_EQ(NewQTBillNumber(local, QStringLiteral("OnOverOrder"), QStringLiteral("01"), QDate(2024, 3, 14)), QStringLiteral("JB0120240314100000"));
    EXPECT_EQ(NewQTBillNumber(local, QStringLiteral("NoSuchBill"), QStringLiteral("01"), QDate(2024, 3, 14)), QString());
}

void fillEveryLocalTable(Connection &local)
{
    for (const QString &t : clearedLocalTables()) {
        const QStringList cols = local.columnNames(t);
        QStringList values;
        for (int i = 0; i < cols.size(); ++i)
            values << QStringLiteral("'1'");
        local.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t, cols.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
    }
    local.exec(QStringLiteral("INSERT INTO JBOrgan (OrganNO, OrganCode) VALUES ('001', '1001')"));
    local.exec(QStringLiteral("INSERT INTO FuncKeySet (KeyName, KeyCaption) VALUES ('F1', '帮助')"));
    local.exec(QStringLiteral("UPDATE DownLog SET DownLogNo=9"));
}

TEST_F(LocalDbTest, ClearingKeepsOrganisationSequencesAndKeysAndResetsTheSettings)
{
    fillEveryLocalTable(local);
    IniFile f(ini);
    f.WriteString(QStringLiteral("ConnectSet"), QStringLiteral("ServerName"), QStringLiteral("db.shop"));
    f.WriteString(QStringLiteral("ConnectSet"), QStringLiteral("DBAName"), QStringLiteral("sa"));
    f.WriteString(QStringLiteral("ConnectSet"), QStringLiteral("DBAPSW"), QStringLiteral("x"));
    f.WriteString(QStringLiteral("SysSet"), QStringLiteral("ShopNo"), QStringLiteral("1001000001"));
    f.WriteString(QStringLiteral("SysSet"), QStringLiteral("OverFlag"), QStringLiteral("0"));
    f.WriteString(QStringLiteral("Options"), QStringLiteral("Header"), QStringLiteral("欢迎光临"));
    f.WriteString(QStringLiteral("HardWareSet"), QStringLiteral("HavePrinter"), QStringLiteral("Y"));

    const int keys = count(QStringLiteral("FuncKeySet"));
    ClearLocalData(local, ini);

    for (const QString &t : clearedLocalTables())
        EXPECT_EQ(count(t), 0) << t.toStdString();
    EXPECT_EQ(count(QStringLiteral("JBOrgan")), 1);
    EXPECT_EQ(count(QStringLiteral("FuncKeySet")), keys);
    EXPECT_EQ(count(QStringLiteral("QTBill")), 2);
    EXPECT_EQ(count(QStringLiteral("DownLog WHERE DownLogNo<>0")), 0);
    const struct {
        const char *section, *key, *value;
    } expected[] = {
        {"ConnectSet", "ServerName", ""}, {"ConnectSet", "DBAName", "sa"},   {"ConnectSet", "DBAPSW", ""},
        {"SysSet", "ShopNo", ""},         {"SysSet", "OverFlag", "1"},        {"SysSet", "OnverBoxAmount", "0"},
        {"Options", "Header", "欢迎光临"}, {"HardWareSet", "HavePrinter", "N"}, {"HardWareSet", "HaveCashBox", "N"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(f.ReadString(QLatin1String(e.section), QLatin1String(e.key)), QString::fromUtf8(e.value)) << e.key;
}

TEST_F(LocalDbTest, AFailedClearChangesNothing)
{
    fillEveryLocalTable(local);
    local.failStatementAt(10);
    EXPECT_THROW(ClearLocalData(local, ini), DbError);
    for (const QString &t : clearedLocalTables())
        EXPECT_EQ(count(t), 1) << t.toStdString();
    EXPECT_EQ(count(QStringLiteral("DownLog WHERE DownLogNo=9")), 8);
    EXPECT_FALSE(IniFile(ini).SectionExists(QStringLiteral("SysSet")));
}

// A till killed at any statement of the clear: the file opens whole, and the data are all there
// or all gone.
TEST_F(LocalDbTest, AClearKilledAtAnyStatementLeavesAllOrNothing)
{
    fillEveryLocalTable(local);
    local.close();
    const int statements = int(clearedLocalTables().size()) + 1;
    for (int killAt = 1; killAt <= statements + 1; ++killAt) {
        tavro::test::ForkedChild child(tavro::test::besideProgram(TAVRO_POS_CHILD));
        child.start({QStringLiteral("clear"), file, ini, QString::number(killAt)});
        ASSERT_TRUE(child.waitForFinished());
        openLocalFile(local, file);
        EXPECT_EQ(local.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        int full = 0;
        for (const QString &t : clearedLocalTables())
            full += count(t);
        const bool cleared = full == 0;
        EXPECT_TRUE(cleared || full == clearedLocalTables().size()) << "kill at " << killAt << ": " << full << " tables still full";
        EXPECT_EQ(count(QStringLiteral("DownLog WHERE DownLogNo=0")), cleared ? 8 : 0) << "kill at " << killAt;
        if (cleared) {
            local.close();
            break;
        }
        local.close();
    }
}

// One till program per home: a second is refused while the first runs; a lock left by a till
// that died is taken over.
TEST_F(LocalDbTest, OneTillProgramPerHome)
{
    const QString lock = folder + QStringLiteral("/QTTavro.lock");
    const auto other = [&](bool hold) {
        tavro::test::ForkedChild child(tavro::test::besideProgram(TAVRO_POS_CHILD));
        child.start({QStringLiteral("lock"), lock, hold ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("0")});
        EXPECT_TRUE(child.waitForFinished());
        return child.killed() ? -1 : child.exitCode();
    };
    EXPECT_EQ(other(true), -1);   // died holding it
    ASSERT_TRUE(LockTillHome(lock));
    EXPECT_TRUE(LockTillHome(lock));   // this program holds it already
    EXPECT_EQ(other(false), 3);
}

// A till killed at any point of opening or handing over a shift restarts in one state: the
// shift the till's file holds open (or none), and the configuration file says the same.
TEST_F(LocalDbTest, AShiftKilledAtAnyPointRestartsInOneState)
{
    local.close();
    for (int killAt = 1;; ++killAt) {
        ASSERT_LT(killAt, 30);
        tavro::test::ForkedChild child(tavro::test::besideProgram(TAVRO_POS_CHILD));
        child.start({QStringLiteral("shift"), file, ini, QString::number(killAt)});
        ASSERT_TRUE(child.waitForFinished());
        const bool finished = !child.killed();
        ASSERT_TRUE(!finished || child.exitCode() == 0) << child.readAllStandardOutput().toStdString();
        // The start: the configuration file as it was left, then the till's file.
        ASSERT_TRUE(OpenLocalDatabase(file));
        Till().strIniFile = ini;
        ShiftState &sh = Shift();
        sh = ShiftState();
        sh.intOverFlag = IniFile(ini).ReadInteger(QStringLiteral("SysSet"), QStringLiteral("OverFlag"), 1);
        sh.strOnOverOrderNo = IniFile(ini).ReadString(QStringLiteral("SysSet"), QStringLiteral("OnOverOrderNo"), QString());
        LoadShiftState();
        Connection &c = DMFM().conClient;
        const QString open = c.scalar(QStringLiteral("SELECT OrderNo FROM QTOnOverOrder WHERE OverFlag=0")).toString();
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM QTOnOverOrder WHERE OverFlag=0")).toInt(), open.isEmpty() ? 0 : 1);
        EXPECT_EQ(sh.shiftOpen(), !open.isEmpty()) << "kill at " << killAt;
        EXPECT_EQ(IniFile(ini).ReadInteger(QStringLiteral("SysSet"), QStringLiteral("OverFlag"), 1), open.isEmpty() ? 1 : 0) << "kill at " << killAt;
        if (!open.isEmpty()) {
            EXPECT_EQ(sh.strOnOverOrderNo, open) << "kill at " << killAt;
            EXPECT_EQ(IniFile(ini).ReadString(QStringLiteral("SysSet"), QStringLiteral("OnOverOrderNo"), QString()), open);
            // Its handover finds the shift and sums it up.
            const QStringList summary = CloseShift();
            ASSERT_EQ(summary.size(), 10) << "kill at " << killAt;
            EXPECT_EQ(summary.first().toDouble(), 100);
        }
        c.close();
        if (finished)
            break;
    }
}

} // namespace
