// System rebuild and year-end carry-forward on a small set: the keep options, the carried
// balances and stock, and all-or-nothing under a failure at every statement.
#include "adminfixture.h"
#include "periodfixture.h"
#include "rebuild/periodreset.h"

#include "tavro/database/accountdb.h"
#include "tavro/test/programfolder.h"

#include <QHash>
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace tavro;
using namespace tavro::admin;

using admintest::fillSet;
using admintest::snapshot;

namespace {

class PeriodReset : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        fillSet(db());
        setSeedDatabaseFile(tavro::test::scratchFolder() + QStringLiteral("/no-seed.MDB"));
    }
    void TearDown() override
    {
        setSeedDatabaseFile(QString());
        SessionTest::TearDown();
    }

    QVariant value(const char *sql) { return db().scalar(QString::fromUtf8(sql)); }
    QString stock()
    {
        const Dataset rows = db().query(QStringLiteral("SELECT StoreNo, GoodsNo, Quantity FROM CKCurrStore WHERE Quantity<>0 ORDER BY StoreNo, GoodsNo"));
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, QStringLiteral("StoreNo")).toString() + rows.value(r, QStringLiteral("GoodsNo")).toString() + QLatin1Char('=')
                       + QString::number(rows.value(r, QStringLiteral("Quantity")).toDouble());
        return out.join(QLatin1Char(' '));
    }
    // Each stock row's value, and whether every row holds its goods' cost and Quantity x cost.
    QString values()
    {
        const Dataset rows = db().query(QStringLiteral("SELECT StoreNo, GoodsNo, Amount FROM CKCurrStore WHERE Quantity<>0 ORDER BY StoreNo, GoodsNo"));
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, QStringLiteral("StoreNo")).toString() + rows.value(r, QStringLiteral("GoodsNo")).toString() + QLatin1Char('=')
                       + QString::number(rows.value(r, QStringLiteral("Amount")).toDouble(), 'f', 2);
        return out.join(QLatin1Char(' '));
    }
    int rowsOffCost()
    {
        return count(db(), QStringLiteral("CKCurrStore s WHERE ABS(COALESCE(s.Amount,0)-COALESCE(s.Quantity,0)*COALESCE(s.CostPrice,0))>0.005 "
                                          "OR ABS(COALESCE(s.CostPrice,0)-(SELECT COALESCE(g.CostPrice,0) FROM JBGoods g WHERE g.GoodsNo=s.GoodsNo))>0.00001"));
    }
    QString cells()
    {
        const Dataset rows = db().query(QStringLiteral("SELECT StoreNo, GoodsNo, ColorNo, Quantity FROM CKCurrStoreCS WHERE Quantity<>0 "
                                                       "ORDER BY StoreNo, GoodsNo, ColorNo"));
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, QStringLiteral("StoreNo")).toString() + rows.value(r, QStringLiteral("GoodsNo")).toString()
                       + rows.value(r, QStringLiteral("ColorNo")).toString() + QLatin1Char('=') + QString::number(rows.value(r, QStringLiteral("Quantity")).toDouble());
        return out.join(QLatin1Char(' '));
    }
};

TEST_P(PeriodReset, TheKeepOptionsOfTheRebuild)
{
    struct Case {
        bool base, opening, users;
        int goods, openingDocs, users_, rights;
        const char *stock, *values;
        double cost, needPay, preAmount;
    };
    const Case cases[] = {
        // Base and opening kept: stock and costs from the approved opening documents only.
        {true, true, true, 2, 3, 2, 1, "K1G1=10 K2G1=5 K2G2=2", "K1G1=60.00 K2G1=30.00 K2G2=6.00", 6.0, 100.0, 100.0},
        // Base kept, opening not: opening balances 0, opening documents gone, no stock, cost 0.
        {true, false, true, 2, 0, 2, 1, "", "", 0.0, 0.0, 0.0},
        // Base kept, users not: only the default administrator, and no rights of the old ones.
        {true, true, false, 2, 3, 1, 0, "K1G1=10 K2G1=5 K2G2=2", "K1G1=60.00 K2G1=30.00 K2G2=6.00", 6.0, 100.0, 100.0},
        // Users kept alone: every other registered table is emptied and the defaults put in.
        {false, false, true, 0, 0, 2, 1, "", "", 0.0, 0.0, 0.0},
    };
    const test::DatabaseSnapshot before = snapshot(db());
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << c.opening << c.users);
        RebuildOptions o;
        o.keepBase = c.base;
        o.keepOpening = c.opening;
        o.keepUsers = c.users;
        RebuildAccount(db(), o);
        EXPECT_EQ(count(db(), QStringLiteral("JBGoods")), c.goods);
        EXPECT_EQ(count(db(), QStringLiteral("CKInitStore")), c.openingDocs);
        EXPECT_EQ(count(db(), QStringLiteral("CKInitStoreDetailCS")) > 0, c.openingDocs > 0) << "no colour-size row outlives its document";
        EXPECT_EQ(count(db(), QStringLiteral("JBUser")), c.users_);
        EXPECT_EQ(count(db(), QStringLiteral("XTOPRight")), c.rights);
        EXPECT_EQ(count(db(), QStringLiteral("JHOrder")), 0);
        EXPECT_EQ(stock(), QString::fromLatin1(c.stock));
        // The stock is valued at the cost the opening documents give (G1 6, G2 3).
        EXPECT_EQ(values(), QString::fromLatin1(c.values));
        EXPECT_EQ(rowsOffCost(), 0);
        if (c.base) {
            // G1: 10 at 5 and 5 at 8 weigh to 6.
            EXPECT_DOUBLE_EQ(value("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G1'").toDouble(), c.cost);
            EXPECT_DOUBLE_EQ(value("SELECT NeedPay FROM JBSupplier").toDouble(), c.needPay);
            EXPECT_DOUBLE_EQ(value("SELECT PreAmount FROM JBSupplier").toDouble(), c.preAmount);
            EXPECT_DOUBLE_EQ(value("SELECT AdvanceAmount FROM JBSupplier").toDouble(), 0.0);
            EXPECT_TRUE(value("SELECT OrderNo FROM JBBill WHERE BillName='CKInitStore'").isNull());
        } else {
            EXPECT_EQ(count(db(), QStringLiteral("JBColor WHERE ColorNo='001' AND SystemFlag=1")), 1);
            EXPECT_EQ(count(db(), QStringLiteral("JBCardType")), 2);
            EXPECT_EQ(count(db(), QStringLiteral("JBAccountDetail")), 2);
        }
        if (!c.users)
            EXPECT_EQ(value("SELECT UserCode FROM JBUser").toString(), QStringLiteral("system"));
        if (c.opening)
            EXPECT_EQ(cells(), QStringLiteral("K1G1B=6 K1G1R=4 K2G1R=5 K2G2001=2"));
        // System tables are never emptied.
        EXPECT_GT(count(db(), QStringLiteral("XTModule")), 0);
        EXPECT_GT(count(db(), QStringLiteral("XTTables")), 0);
        // Back to the set of the next case.
        for (const QString &t : db().tableNames())
            db().exec(QStringLiteral("DELETE FROM ") + t);
        db::loadSystemMetadata(db());
        db::loadModuleStore(db());
        fillSet(db());
    }
    EXPECT_EQ(snapshot(db()).tableCount(), before.tableCount());
}

// A failure at any statement of the rebuild leaves the set exactly as it was.
TEST_P(PeriodReset, TheRebuildIsAllOrNothing)
{
    const test::DatabaseSnapshot before = snapshot(db());
    const int start = db().statementCount();
    RebuildOptions o;
    o.keepBase = o.keepOpening = true;
    {
        // A dry run counts its statements, then is undone by restoring the copy.
        const QString file = tavro::test::scratchFolder() + QStringLiteral("/before.dat");
        db::backupAccount(db(), dbName, file);
        RebuildAccount(db(), o);
        const int statements = db().statementCount() - start;
        ASSERT_GT(statements, 20);
        conn->open(tavro::test::paramsFor(engine()));
        db::restoreAccount(db(), file, dbName, true);
        ASSERT_TRUE(test::sameRows(before, db()));
        for (int n = 1; n <= statements; n += std::max(1, statements / 25)) {
            SCOPED_TRACE(n);
            db().failStatementAt(n);
            EXPECT_THROW(RebuildAccount(db(), o), DbError);
            db().failStatementAt(0);
            EXPECT_TRUE(test::sameRows(before, db()));
        }
    }
    // A cancel through the progress leaves it too.
    EXPECT_THROW(RebuildAccount(db(), o, [](int done, int) { return done < 5; }), DbError);
    EXPECT_TRUE(test::sameRows(before, db()));
}

// Without a seed file of its own, a rebuild that drops the base data starts the client levels and
// the customer-relations lookups from the program's own defaults, whether the program folder holds
// the demo set's file or not.
TEST_P(PeriodReset, ARebuildWithoutBaseDataSeedsTheLookupsFromTheProgramsDefaults)
{
    const auto rows = [&](const QString &table) {
        const Dataset d = db().query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY 1"));
        QString text;
        for (int r = 0; r < d.rowCount(); ++r)
            for (int f = 0; f < d.fieldCount(); ++f)
                text += d.value(r, f).toString() + u'|';
        return text;
    };
    QHash<QString, QString> first;
    for (const bool demoFile : {false, true}) {
        SCOPED_TRACE(demoFile ? "with the demo set's file" : "without it");
        const QString home = tavro::test::scratchFolder() + (demoFile ? QStringLiteral("/demohome") : QStringLiteral("/barehome"));
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Data")));
        QFile::remove(home + QStringLiteral("/Data/yszt.dat"));
        if (demoFile)
            ASSERT_TRUE(QFile::copy(tavro::test::besideProgram(TAVRO_BUILT_DEMO_DATA), home + QStringLiteral("/Data/yszt.dat")));
        const QByteArray savedHome = qgetenv("TAVRO_HOME");
        qputenv("TAVRO_HOME", home.toUtf8());
        setSeedDatabaseFile(QString());
        RebuildOptions o;
        o.keepUsers = true;
        RebuildAccount(db(), o);
        qputenv("TAVRO_HOME", savedHome);
        for (const QString &table : db::defaultLookupTables()) {
            SCOPED_TRACE(table.toStdString());
            EXPECT_GT(count(db(), table), 0);
            if (demoFile)
                EXPECT_EQ(rows(table), first.value(table));
            else
                first.insert(table, rows(table));
        }
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LevelName FROM JBClientLevel WHERE LevelCode='01'")).toString(), QStringLiteral("普通客户"));
}

TEST_P(PeriodReset, TheCarryForwardOpensTheNewSetWithTheClosingData)
{
    db::ensureRegistry(db());
    db().useDatabase(QString());
    db::AccountInfo info;
    info.accountName = QStringLiteral("本年帐套");
    info.dbName = dbName;
    db::registerAccountSet(db(), info);
    db().useDatabase(dbName);
    const test::DatabaseSnapshot before = snapshot(db());
    const QString newDb = scratchDatabaseName();
    services::BillNumbering numbering;
    numbering.getBillType = 1;
    numbering.orderNoLength = 4;
    numbering.organCode = QStringLiteral("T");
    CarryForwardAccount(db(), dbName, {QStringLiteral("下年帐套"), newDb}, QStringLiteral("管理员"), numbering);
    EXPECT_EQ(db().currentDatabase(), newDb);

    // Opening payables equal the old closing ones; advances and totals are 0.
    EXPECT_DOUBLE_EQ(value("SELECT PreAmount FROM JBSupplier WHERE SupplierNo='S1'").toDouble(), 300.0);
    EXPECT_DOUBLE_EQ(value("SELECT NeedPay FROM JBSupplier WHERE SupplierNo='S1'").toDouble(), 300.0);
    EXPECT_DOUBLE_EQ(value("SELECT AdvanceAmount FROM JBSupplier").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(value("SELECT BuyAmount FROM JBSupplier").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(value("SELECT PreAmount FROM JBClient").toDouble(), 120.0);
    EXPECT_DOUBLE_EQ(value("SELECT BeginAmount FROM JBAccountDetail WHERE AccSubjectNo='A1'").toDouble(), 1500.0);
    EXPECT_EQ(count(db(), QStringLiteral("JHOrder")), 0);
    // One approved opening document per store, numbered from the restarted counter; a store
    // without a non-zero cell keeps its document without that line.
    const Dataset docs = db().query(QStringLiteral("SELECT OrderNo, StoreNo, CheckFlag, CKAmount FROM CKInitStore ORDER BY StoreNo"));
    ASSERT_EQ(docs.rowCount(), 2);
    EXPECT_EQ(docs.value(0, QStringLiteral("OrderNo")).toString(), QStringLiteral("TQC0001"));
    EXPECT_EQ(docs.value(1, QStringLiteral("OrderNo")).toString(), QStringLiteral("TQC0002"));
    EXPECT_EQ(docs.value(0, QStringLiteral("CheckFlag")).toInt(), 1);
    EXPECT_DOUBLE_EQ(docs.value(0, QStringLiteral("CKAmount")).toDouble(), 42.0);
    EXPECT_EQ(count(db(), QStringLiteral("CKInitStoreDetail WHERE OrderNo='TQC0002'")), 1);
    EXPECT_EQ(stock(), QStringLiteral("K1G1=7 K2G1=5"));
    EXPECT_EQ(cells(), QStringLiteral("K1G1B=6 K1G1R=1 K2G1R=5"));
    // The stock carries its value: the old 7 at 6 and 5 at 8 (82) open as 12 at one cost of 82/12.
    EXPECT_DOUBLE_EQ(value("SELECT CostPrice FROM JBGoods WHERE GoodsNo='G1'").toDouble(), 82.0 / 12);
    EXPECT_EQ(values(), QStringLiteral("K1G1=47.83 K2G1=34.17"));
    EXPECT_NEAR(value("SELECT SUM(Amount) FROM CKCurrStore").toDouble(), 82.0, 1e-9);
    EXPECT_EQ(rowsOffCost(), 0);
    // The new set is registered and current; the old one is untouched.
    db().useDatabase(QString());
    bool registered = false;
    for (const db::AccountInfo &a : db::accountSets(db()))
        registered |= a.dbName == newDb && a.accountName == QStringLiteral("下年帐套");
    EXPECT_TRUE(registered);
    db().useDatabase(dbName);
    EXPECT_TRUE(test::sameRows(before, db()));
}

// A failure anywhere leaves no new set and the old set as it was.
TEST_P(PeriodReset, AFailedCarryForwardLeavesNoNewSet)
{
    db::ensureRegistry(db());
    const test::DatabaseSnapshot before = snapshot(db());
    const QString newDb = scratchDatabaseName();
    services::BillNumbering numbering;
    for (int n : {3, 40, 200, 400}) {
        SCOPED_TRACE(n);
        db().failStatementAt(n);
        try {
            CarryForwardAccount(db(), dbName, {QStringLiteral("下年帐套"), newDb}, QStringLiteral("管理员"), numbering);
        } catch (const DbError &) {
        }
        db().failStatementAt(0);
        db().useDatabase(QString());
        EXPECT_FALSE(db().databaseExists(newDb));
        for (const db::AccountInfo &a : db::accountSets(db()))
            EXPECT_NE(a.dbName, newDb);
        db().useDatabase(dbName);
        EXPECT_TRUE(test::sameRows(before, db()));
    }
}

TAVRO_INSTANTIATE_ENGINES(PeriodReset);

// The dialogs as the menu opens them: a plain operator is refused at the start, the
// administrator rebuilds.
class ResetDialogs : public admintest::AdminFixture {};

TEST_P(ResetDialogs, OnlyTheAdministratorRebuilds)
{
    grantAll("920005", {"01"});
    fillSet(db(), false);
    const auto rebuild = [&] {
        runModal(QStringLiteral("NXTClearData"), [&](QWidget *form) {
            auto *base = form->findChild<QCheckBox *>(QStringLiteral("chkKeepBase"));
            auto *first = form->findChild<QCheckBox *>(QStringLiteral("chkKeepFirst"));
            EXPECT_FALSE(first->isEnabled());
            base->click();
            EXPECT_TRUE(first->isEnabled());
            EXPECT_TRUE(first->isChecked());
            form->findChild<QCheckBox *>(QStringLiteral("chkKeepUser"))->click();
            form->findChild<QPushButton *>(QStringLiteral("suibtBegin"))->click();
        });
    };
    rebuild();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("只有系统管理员才拥有此功能！")});
    EXPECT_EQ(count(db(), QStringLiteral("JHOrder")), 1);
    logInAdministrator();
    messages.clear();
    rebuild();
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("系统重建将删除所有单据,往来帐,确实要系统重建吗?"), QStringLiteral("系统重建完毕!")}));
    EXPECT_EQ(count(db(), QStringLiteral("JHOrder")), 0);
    EXPECT_EQ(count(db(), QStringLiteral("CKCurrStore WHERE Quantity<>0")), 3);
}

TEST_P(ResetDialogs, OnlyTheAdministratorCarriesForward)
{
    grantAll("920006", {"01"});
    runModal(QStringLiteral("N54"), [&](QWidget *form) { form->findChild<QPushButton *>(QStringLiteral("suiButton1"))->click(); });
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("对不起，只有系统管理员才拥有此权限！")});
}

TAVRO_INSTANTIATE_ENGINES(ResetDialogs);

} // namespace
