#include "coretestsupport.h"

#include "tavro/core/createaccount.h"
#include "tavro/core/dbadmin.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/upgrade.h"
#include "tavro/database/upgradepackage.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/test/privatepg.h"
#include "tavro/test/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::core;
using tavro::coretest::fileBytes;
using tavro::test::thrownBy;
using tavro::test::Engine;
using tavro::test::paramsFor;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

const QString kQuestion = QStringLiteral("系统检测到新版本，将升级到新版本。\n 强烈建议您升级前先备份该帐套数据！\n是否需要升级？");
const QString kMajorHint = QStringLiteral("系统为了数据的安全性，要求重建一帐套，并把现帐套数据复制到新帐套中.\n 升级后请使用新帐套！");

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList column(Connection &c, const QString &sql, const Params &params = {})
{
    QStringList out;
    QSqlQuery q = c.run(sql, params);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QString scratchFile(const QString &name)
{
    return tavro::test::scratchFolder() + QLatin1Char('/') + tavro::test::uniqueDatabaseName(QStringLiteral("f")) + name;
}

// An embedded database file as the source of packages that carry no metadata.
void openScratchFile(Connection &c)
{
    ConnectParams p;
    p.server = QStringLiteral(".");
    p.file = scratchFile(QStringLiteral(".db"));
    c.open(p);
}

// Adds text to a version's scripts on every engine.
void appendToScript(db::UpgradeScript &s, const QString &text)
{
    s.tableSql += text;
    for (QString &variant : s.engineTableSql)
        variant += text;
}

// The shipped scripts, the last two recording the order in which they run: the second only works
// after the first.
QList<db::UpgradeScript> probedScripts()
{
    QList<db::UpgradeScript> scripts = db::shippedUpgradeScripts();
    const int n = int(scripts.size());
    appendToScript(scripts[n - 2], QStringLiteral("\nCREATE TABLE UpgradeProbe (Seq {IDENTITY}, Step INTEGER);\nINSERT INTO UpgradeProbe (Step) VALUES (%1);\n")
                                       .arg(scripts[n - 2].version));
    appendToScript(scripts[n - 1], QStringLiteral("\nINSERT INTO UpgradeProbe (Step) VALUES (%1);\n").arg(scripts[n - 1].version));
    return scripts;
}

// The shipped version steps places before the latest (numbers may be skipped between them).
int shippedVersionBefore(int steps)
{
    const QList<db::UpgradeScript> scripts = db::shippedUpgradeScripts();
    return scripts.at(scripts.size() - 1 - steps).version;
}

db::UpgradeScript script(int version, const QString &tableSql = {})
{
    db::UpgradeScript s;
    s.version = version;
    s.name = QStringLiteral("%1_test.sql").arg(version, 4, 10, QLatin1Char('0'));
    s.tableSql = tableSql;
    return s;
}

// ---------------------------------------------------------------- rules and the package format

TEST(UpgradeRules, AMajorUpgradeCrossesAHundredOfMigrationNumbers)
{
    const struct {
        double current, target;
        bool major;
    } cases[] = {
        {4, 5, false},   {4, 99, false},   {99, 100, true},  {99.5, 100, true},
        {100, 199, false}, {99, 250, true}, {150, 100, false}, {0, 100, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsMajorUpgrade(c.current, c.target), c.major) << c.current << " -> " << c.target;
}

TEST(UpgradePackageFormat, ShippedScriptsAreTheMigrationsOfEveryVersion)
{
    const QList<db::UpgradeScript> scripts = db::shippedUpgradeScripts();
    ASSERT_EQ(scripts.size(), db::shippedMigrations(QStringLiteral("sqlite")).size());
    EXPECT_EQ(scripts.last().version, db::latestSchemaVersion());
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        const QList<db::Migration> migrations = db::shippedMigrations(engine);
        for (int i = 0; i < scripts.size(); ++i) {
            SCOPED_TRACE(migrations.at(i).name.toStdString());
            EXPECT_EQ(scripts.at(i).version, migrations.at(i).version);
            EXPECT_EQ(scripts.at(i).engineTableSql.value(engine, scripts.at(i).tableSql), migrations.at(i).text);
        }
    }
}

TEST(UpgradePackageFormat, TheBuiltPackageCarriesEveryVersionAndTheSystemData)
{
    db::UpgradePackage package(tavro::test::besideProgram(TAVRO_BUILT_UPGRADE_PACKAGE));
    EXPECT_EQ(package.highestVersion(), db::latestSchemaVersion());
    const QList<db::UpgradeScript> shipped = db::shippedUpgradeScripts();
    const QList<db::UpgradeScript> all = package.scriptsAfter(0, QStringLiteral("sqlite"));
    ASSERT_EQ(all.size(), shipped.size());
    for (int i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all.at(i).version, shipped.at(i).version);
        EXPECT_EQ(all.at(i).tableSql, shipped.at(i).engineTableSql.value(QStringLiteral("sqlite"), shipped.at(i).tableSql));
    }
    EXPECT_EQ(package.scriptsAfter(shippedVersionBefore(1), QStringLiteral("sqlite")).size(), 1);
    Connection &c = package.connection();
    EXPECT_GT(c.scalar(QStringLiteral("SELECT COUNT(*) FROM XTSqlData")).toInt(), 0);
    EXPECT_GT(c.scalar(QStringLiteral("SELECT COUNT(*) FROM XTTables")).toInt(), 0);
    EXPECT_FALSE(c.tableExists(QStringLiteral("JBUser")));
}

TEST(UpgradePackageFormat, AnEngineTakesItsOwnScriptWhereThePackageHasOne)
{
    Connection source;
    openScratchFile(source);
    db::UpgradeScript one = script(1, QStringLiteral("portable"));
    one.engineTableSql.insert(QStringLiteral("postgresql"), QStringLiteral("for postgresql"));
    const QString file = scratchFile(QStringLiteral(".dat"));
    db::makeUpgradePackage(source, file, {one, script(2, QStringLiteral("second"))});

    db::UpgradePackage package(file);
    EXPECT_EQ(package.highestVersion(), 2);
    const auto texts = [&](const QString &engine) {
        QStringList out;
        for (const db::UpgradeScript &s : package.scriptsAfter(0, engine))
            out << s.tableSql;
        return out;
    };
    EXPECT_EQ(texts(QStringLiteral("sqlite")), (QStringList{QStringLiteral("portable"), QStringLiteral("second")}));
    EXPECT_EQ(texts(QStringLiteral("postgresql")), (QStringList{QStringLiteral("for postgresql"), QStringLiteral("second")}));
}

// Numbers rise from 1; they may skip.
TEST(UpgradePackageFormat, ScriptsOutOfOrderAreRefusedAndAnEarlierFileStays)
{
    Connection source;
    openScratchFile(source);
    const QString file = scratchFile(QStringLiteral(".dat"));
    db::makeUpgradePackage(source, file, {script(1)});
    const QByteArray before = fileBytes(file);
    for (const QList<db::UpgradeScript> &bad : {QList<db::UpgradeScript>{}, QList<db::UpgradeScript>{script(2), script(1)},
                                                 QList<db::UpgradeScript>{script(1), script(1)}, QList<db::UpgradeScript>{script(0)}}) {
        thrownBy([&] { db::makeUpgradePackage(source, file, bad); });
        EXPECT_EQ(fileBytes(file), before);
    }
    db::makeUpgradePackage(source, file, {script(1), script(3)});
    EXPECT_EQ(db::UpgradePackage(file).highestVersion(), 3);
}

// Every byte of the file counts: the header, the digest and the database behind them.
TEST(UpgradePackageFormat, AChangedByteOrACutFileIsRefused)
{
    Connection source;
    openScratchFile(source);
    const QString good = scratchFile(QStringLiteral(".dat"));
    db::makeUpgradePackage(source, good, db::shippedUpgradeScripts());
    const QByteArray bytes = fileBytes(good);
    ASSERT_GT(bytes.size(), 1000);
    const QString notAPackage = QStringLiteral("不是升级包");
    const QString damaged = QStringLiteral("已损坏或被改动，不能用于升级！");
    const struct {
        qsizetype offset;
        QString message;
    } flips[] = {
        {0, notAPackage}, {7, notAPackage}, {10, damaged}, {12, damaged}, {43, damaged}, {44, damaged},
        {bytes.size() / 2, damaged}, {bytes.size() - 1, damaged},
    };
    const QString file = scratchFile(QStringLiteral(".dat"));
    for (const auto &f : flips) {
        QByteArray changed = bytes;
        changed[f.offset] = char(changed[f.offset] ^ 0x01);
        writeBytes(file, changed);
        EXPECT_THAT(thrownBy([&] { db::UpgradePackage p(file); }).text().toStdString(), HasSubstr(f.message.toStdString())) << "byte " << f.offset;
    }
    for (const qsizetype size : {qsizetype(0), qsizetype(20), qsizetype(44), bytes.size() - 100}) {
        writeBytes(file, bytes.left(size));
        EXPECT_FALSE(thrownBy([&] { db::UpgradePackage p(file); }).text().isEmpty()) << "cut at " << size;
    }
    writeBytes(file, bytes);
    db::UpgradePackage intact(file);
    EXPECT_EQ(intact.highestVersion(), db::latestSchemaVersion());
}

// ---------------------------------------------------------------- upgrading an account set

// The fixture's own database (conn) is the reference set the packages are made from: the latest
// schema with a module and a print template of its own. The shared connection works on an account
// set made at an older version.
class UpgradeTest : public coretest::SessionTest {
public:
    static constexpr int kVersionShards = 4;

protected:
    // The upgrade from each earlier version of one shard keeps the operator's texts, captions and
    // templates (below).
    void keepsFromEveryEarlierVersion(int shard);

    // How a major upgrade gets its new set; none by default.
    CreateAccountFn creator;
    int upgrade() { return UpdateOldAccount(creator); }

    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        latest = db::latestSchemaVersion();
        QFile::remove(UpgradePackagePath());
        setUpgradeProgress([this](const QString &text) { progress << text; });
        Login().CurrentUserCode = QStringLiteral("system");
        conn->exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataType, Name, DataSql) VALUES ('SQLPkgMarker', '基本资料', '新模块', 'select 1')"));
        conn->exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report) VALUES ('M1', 'mine', ?), ('M1', 'theirs', ?)"),
                   Params{QByteArray("package"), QByteArray("package")});
    }
    void TearDown() override
    {
        setUpgradeProgress({});
        Login().CurrentUserCode.clear();
        QFile::remove(UpgradePackagePath());
        if (conn) {
            for (int no : registered)
                db::unregisterAccountSet(*conn, no);
        }
        SessionTest::TearDown();
    }

    // A new account set at version with an administrator and a clerk, where the shared
    // connection now works; the answer is a second connection on it for checking.
    Connection &accountAt(int version)
    {
        Connection &c = otherDatabase(true);
        db::migrate(c, version);
        c.exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, SystemFlag) VALUES ('001', 'system', '系统管理员', 1), ('002', 'clerk', '店员', 0)"));
        db().open(paramsFor(engine(), c.currentDatabase()));
        return c;
    }
    void writePackage(const QList<db::UpgradeScript> &scripts) { db::makeUpgradePackage(*conn, UpgradePackagePath(), scripts); }
    int versionBefore(int n) const { return shippedVersionBefore(n); }

    // Registers a new account set the way the creation dialog does; broken makes its operator
    // table refuse the old set's rows.
    CreatedAccount createAccount(bool broken)
    {
        const QString name = scratchDatabaseName();
        Connection c;
        c.open(paramsFor(engine()));
        db::createAccountDatabase(c, name);
        if (broken)
            c.execSchema(QStringLiteral("DROP TABLE JBUser; CREATE TABLE JBUser (UserNo VARCHAR(20), UserCode VARCHAR(20), UserName VARCHAR(50), "
                                        "Password VARCHAR(200), SystemFlag SMALLINT, StopFlag SMALLINT, Memo VARCHAR(200), DownLogNo INTEGER, "
                                        "Required VARCHAR(5) NOT NULL)"));
        return registerName(name);
    }
    // The major upgrade's new set comes from createAccount(broken) and is kept in created.
    void createOnUpgrade(bool broken)
    {
        creator = [this, broken] {
            created = createAccount(broken);
            return created;
        };
    }
    CreatedAccount registerName(const QString &dbName)
    {
        db::AccountInfo info;
        info.accountName = QStringLiteral("升级帐套") + dbName;
        info.dbName = dbName;
        registered << db::registerAccountSet(*conn, info);
        return {info.accountName, dbName};
    }
    bool registryHasAccount(const QString &name)
    {
        return conn->run(QStringLiteral("SELECT 1 FROM msdb.AccountInfo WHERE AccountName=?"), Params{name}).next();
    }
    // An account set whose version reads 99, under a package that goes on to 100.
    Connection &accountBeforeAMajorRelease()
    {
        Connection &c = accountAt(latest);
        c.exec(QStringLiteral("INSERT INTO XTUpgrade (UpgradeID, CurrVersion) VALUES (99, 99)"));
        QList<db::UpgradeScript> scripts = db::shippedUpgradeScripts();
        for (int v = latest + 1; v <= 100; ++v)
            scripts << script(v);
        writePackage(scripts);
        db::ensureRegistry(*conn);
        return c;
    }

    QStringList progress;
    QList<int> registered;
    CreatedAccount created;
    int latest = 0;
};

TEST_P(UpgradeTest, WithoutAPackageThereIsNothingToUpgrade)
{
    Connection &account = accountAt(1);
    EXPECT_EQ(upgrade(), UpgradeNotDone);
    EXPECT_EQ(db::schemaVersion(account), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(progress.isEmpty());
}

TEST_P(UpgradeTest, APackageAtTheAccountsVersionAsksNothing)
{
    accountAt(latest);
    writePackage(db::shippedUpgradeScripts());
    EXPECT_EQ(upgrade(), UpgradeNotDone);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(progress.isEmpty());
}

TEST_P(UpgradeTest, MinorUpgradeRunsTheNewerVersionsInOrderThenTakesThePackagesSystemData)
{
    if (latest < 3)
        GTEST_SKIP() << "needs three schema versions";
    Connection &account = accountAt(versionBefore(2));
    account.exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataType, Name, DataSql) VALUES ('SQLDE1', '自定义报表', '我的报表', 'select 1'), "
                                "('SQLOld', '基本资料', '旧模块', 'select 2')"));
    account.exec(QStringLiteral("INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName) VALUES ('SQLDE1', 1, 'a', '甲'), ('SQLOld', 1, 'b', '乙')"));
    account.exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report) VALUES ('M1', 'mine', ?)"), Params{QByteArray("account")});
    writePackage(probedScripts());

    EXPECT_EQ(upgrade(), UpgradeCompleted);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown.first().text, kQuestion);
    EXPECT_EQ(messages.shown.first().caption, QStringLiteral("提示"));
    EXPECT_EQ(messages.shown.first().icon, QMessageBox::Question);
    EXPECT_EQ(messages.shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
    // The module the package lacks, which no build shipped as it is, goes and is named.
    EXPECT_EQ(messages.texts().last(), QStringLiteral("升级删除了以下新版本没有的模块，它们是您新增或修改过的，需要时请在SQL语句编辑器中重新新增：\n"
                                                      "模块：旧模块（SQLOld）"));
    EXPECT_EQ(progress, (QStringList{QStringLiteral("正在升级数据库的表结构、存储过程和视图......."), QStringLiteral("正在升级数据库的系统数据......"), QString()}));

    EXPECT_EQ(db::schemaVersion(account), latest);
    // The set's reader reads every table and view the upgrade left, the new ones too (but its own
    // key's table and the password columns).
    if (engine() == tavro::test::Engine::PostgreSQL)
        EXPECT_TRUE(account
                        .scalar(QStringLiteral("SELECT bool_and(has_any_column_privilege('tavro_reader_' || d.oid || '_' || c.relnamespace, c.oid, 'SELECT')) "
                                               "FROM pg_class c, pg_database d WHERE d.datname=current_database() "
                                               "AND c.relnamespace = CAST(current_schema() AS regnamespace) AND c.relkind IN ('r', 'v') "
                                               "AND c.relname<>'tavro_reader_key'"))
                        .toBool());
    EXPECT_EQ(column(account, QStringLiteral("SELECT Step FROM UpgradeProbe ORDER BY Seq")),
              (QStringList{QString::number(versionBefore(1)), QString::number(latest)}));
    const QStringList tables = account.tableNames();
    for (const QString &t : conn->tableNames())
        EXPECT_TRUE(tables.contains(t, Qt::CaseInsensitive)) << t.toStdString();
    // The system modules are the package's; the user's own report and its columns stay.
    QStringList modules = column(*conn, QStringLiteral("SELECT DataNo FROM XTSqlData"));
    modules << QStringLiteral("SQLDE1");
    modules.sort();
    EXPECT_EQ(column(account, QStringLiteral("SELECT DataNo FROM XTSqlData ORDER BY DataNo")), modules);
    EXPECT_EQ(column(account, QStringLiteral("SELECT DataNo FROM XTSqlField")), QStringList{QStringLiteral("SQLDE1")});
    EXPECT_EQ(column(account, QStringLiteral("SELECT RightTypeNo FROM XTSysRight ORDER BY RightTypeNo")),
              column(*conn, QStringLiteral("SELECT RightTypeNo FROM XTSysRight ORDER BY RightTypeNo")));
    EXPECT_EQ(column(account, QStringLiteral("SELECT TableName FROM XTTables ORDER BY TableName")),
              column(*conn, QStringLiteral("SELECT TableName FROM XTTables ORDER BY TableName")));
    // Document counters, which the package does not carry, come from the program's metadata.
    EXPECT_EQ(column(account, QStringLiteral("SELECT BillName || '=' || PreNo FROM JBBill ORDER BY BillName")),
              column(*conn, QStringLiteral("SELECT BillName || '=' || PreNo FROM JBBill ORDER BY BillName")));
    EXPECT_FALSE(column(account, QStringLiteral("SELECT BillName FROM JBBill")).isEmpty());
    // The account's templates win; the package's new one is added.
    const Dataset reports = account.query(QStringLiteral("SELECT ReportName, Report FROM XTReport ORDER BY ReportName"));
    ASSERT_EQ(reports.rowCount(), 2);
    EXPECT_EQ(reports.value(0, QStringLiteral("Report")).toByteArray(), QByteArray("account"));
    EXPECT_EQ(reports.value(1, QStringLiteral("ReportName")).toString(), QStringLiteral("theirs"));
    // The shared connection is still on the account set and free of any transaction.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().currentDatabase(), account.currentDatabase());
}

// The upgrade by its package puts the sums of money the set held a binary hair off the grid on
// it: a receipt paid whole in parts is paid whole, a card's rest is the cents it shows.
TEST_P(UpgradeTest, MinorUpgradePutsStoredMoneyOnItsGrid)
{
    if (latest < 3)
        GTEST_SKIP() << "needs three schema versions";
    Connection &account = accountAt(latest - 2);
    account.exec(QStringLiteral("INSERT INTO CKJHCheck (OrderNo, SupplierNo, InOutTypeNo, Amount, PayAmount, CheckFlag) VALUES ('J1', 'S1', 1, 100.7, ?, 1)"),
                 Params{33.4 + 67.3});
    account.exec(QStringLiteral("INSERT INTO QTCards (CardNo, CardsCode, Amount) VALUES ('V1', 'V1', ?)"), Params{50 - 37.7});
    writePackage(probedScripts());
    ASSERT_EQ(upgrade(), UpgradeCompleted) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(account.scalar(QStringLiteral("SELECT PayAmount FROM CKJHCheck WHERE OrderNo='J1'")).toDouble(), 100.7);
    EXPECT_EQ(account.scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='V1'")).toDouble(), 12.3);
}

// The till-sales reports' columns and default print templates of a set made before their payment
// kinds were named as the till names them (the vouchers captioned 储值卡, kinds missing): an
// upgrade across the version that changed them gives the set the package's columns and default
// templates of those reports; other defaults and an operator's own templates stay.
TEST_P(UpgradeTest, TheTillReportsColumnsAndDefaultTemplatesAreThePackagesAfterTheirKindsChanged)
{
    const int changed = 61;
    if (latest < changed)
        GTEST_SKIP() << "needs the version that changed the till reports' columns";
    db::loadModuleStore(*conn);
    db::loadDefaultReports(*conn);
    Connection &account = accountAt(changed - 1);
    // The shop report as the build before that version shipped it: the text the version mends, its
    // columns without the card's, the vouchers' captioned 储值卡 and WeChat pay's 微信.
    db::loadModuleStore(account);
    QString mends;
    for (const db::Migration &m : db::shippedMigrations(account.driver().engineName()))
        if (m.version == changed)
            mends = m.text;
    const QString from = QStringLiteral("WHERE DataNo='SQLQryShopSaleT' AND DataSql=\n'");
    const qsizetype start = mends.indexOf(from) + from.size();
    ASSERT_GT(start, from.size());
    const QString oldText = mends.mid(start, mends.indexOf(QStringLiteral("';"), start) - start).replace(QStringLiteral("''"), QStringLiteral("'"));
    QList<db::ModuleField> oldColumns;
    for (const db::ModuleSql &m : db::shippedModules())
        for (db::ModuleField f : m.fields)
            if (m.dataNo == QLatin1String("SQLQryShopSaleT") && f.fieldName != QLatin1String("CardAmount")) {
                if (f.fieldName == QLatin1String("CashCardAmount") || f.fieldName == QLatin1String("WXAmount"))
                    f.caption = f.fieldName == QLatin1String("WXAmount") ? QStringLiteral("微信") : QStringLiteral("储值卡");
                // Nor did that build's columns total anything.
                f.sum = false;
                f.serialNo = int(oldColumns.size()) + 1;
                oldColumns << f;
            }
    account.exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo='SQLQryShopSaleT'"), Params{oldText});
    account.exec(QStringLiteral("DELETE FROM XTSqlField WHERE DataNo='SQLQryShopSaleT'"));
    for (const db::ModuleField &f : oldColumns)
        account.exec(QStringLiteral("INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, FixFlag, KeyFlag, "
                                    "SumFlag, CClientName, ClientWidth, ClientVisibleFlag) VALUES ('SQLQryShopSaleT', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     Params{f.serialNo, f.fieldName, f.caption, f.width, int(f.readOnly), int(f.visible), int(f.fixed), int(f.key), int(f.sum), f.caption,
                            f.width, int(f.visible)});
    account.exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report, IsDefault) VALUES "
                                "('frmQryShopSaleT', '零售店销售汇总表', ?, 1), ('frmQryShopSaleT', '我的', ?, 0), "
                                "('frmQryQTXSCashierDetail', '前台收银员收款明细表', ?, 1), ('frmQryQTXSGoodsTotal', '前台按商品销售汇总表', ?, 1)"),
                Params{QByteArray("old"), QByteArray("mine"), QByteArray("old"), QByteArray("old")});
    writePackage(db::shippedUpgradeScripts());
    ASSERT_EQ(upgrade(), UpgradeCompleted) << messages.texts().join(QLatin1Char('|')).toStdString();
    const auto report = [](Connection &c, const char *module, const char *name) {
        return c.scalar(QStringLiteral("SELECT Report FROM XTReport WHERE ModuleNo=? AND ReportName=?"),
                        Params{QString::fromUtf8(module), QString::fromUtf8(name)}).toByteArray();
    };
    for (const auto &[module, name] : {std::pair("frmQryShopSaleT", "零售店销售汇总表"), std::pair("frmQryQTXSCashierDetail", "前台收银员收款明细表")}) {
        EXPECT_FALSE(report(*conn, module, name).isEmpty()) << module;
        EXPECT_EQ(report(account, module, name), report(*conn, module, name)) << module;
    }
    EXPECT_TRUE(report(*conn, "frmQryShopSaleT", "零售店销售汇总表").contains("现金券"));
    const QString fields = QStringLiteral("SELECT DataNo || ' ' || SqFieldName || ' ' || CClientName FROM XTSqlField "
                                          "WHERE DataNo IN ('SQLQryQTXSCashierDetail', 'SQLQryQTXSCashierTotal', 'SQLQryShopSaleT', "
                                          "'SqlQryQTCardTotal', 'SQLQryQTOverTotal') ORDER BY DataNo, SerialNo");
    EXPECT_EQ(column(account, fields), column(*conn, fields));
    EXPECT_TRUE(column(account, fields).contains(QStringLiteral("SQLQryShopSaleT CashCardAmount 现金券")));
    EXPECT_EQ(report(account, "frmQryShopSaleT", "我的"), QByteArray("mine"));
    EXPECT_EQ(report(account, "frmQryQTXSGoodsTotal", "前台按商品销售汇总表"), QByteArray("old"));
}

// A goods' cost an earlier build divided by a stock left a hair above zero is recomputed by the
// package's upgrade across the version that mends it, as db::migrate does.
TEST_P(UpgradeTest, ADestroyedCostIsRecomputedByThePackagesUpgrade)
{
    const int mending = 63;
    if (latest < mending)
        GTEST_SKIP() << "needs the version that mends destroyed costs";
    Connection &account = accountAt(mending - 1);
    account.exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice) VALUES ('GA', 'A', '甲', -10808639105689184)"));
    account.exec(QStringLiteral("INSERT INTO CKJHCheck (OrderNo, StoreNo, InOutTypeNo, CheckFlag) VALUES ('R1', 'K1', 1, 1), ('R2', 'K1', 2, 1)"));
    account.exec(QStringLiteral("INSERT INTO CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price) VALUES ('R1', 1, 'GA', 0.1, 10), "
                                "('R1', 2, 'GA', 0.2, 10), ('R2', 1, 'GA', 0.3, 12)"));
    writePackage(db::shippedUpgradeScripts());
    ASSERT_EQ(upgrade(), UpgradeCompleted) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("SELECT CostPrice FROM JBGoods WHERE GoodsNo='GA'")).toDouble(), 10);
}

// The next version as the package ships it: 客户资料's text and its columns (one the window
// will use) changed, 品牌资料's text and one of its captions changed.
void shipNextVersion(Connection &reference, const QString &mark)
{
    db::loadModuleStore(reference);
    reference.exec(QStringLiteral("UPDATE XTSqlData SET DataSql=DataSql || ? WHERE DataNo IN ('SQLClient', 'SQLBrand')"), Params{mark});
    reference.exec(QStringLiteral("INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, CClientName) VALUES ('SQLClient', 99, 'ClientGradeX', '等级', '等级')"));
    reference.exec(QStringLiteral("UPDATE XTSqlField SET SqCFieldName='品牌名', CClientName='品牌名' WHERE DataNo='SQLBrand' AND SqFieldName='BrandName'"));
}

// What an administrator changes in SQL语句编辑器 and 模块列设置 and the print designer: a line in
// 客户资料's text, the caption of its customer name, 颜色资料's caption of the colour name in the
// editor (which writes the column's caption as shipped too), two captions of 品牌资料 (one the next
// version changes too) and an own template.
void changeAsAnOperator(Connection &account)
{
    account.exec(QStringLiteral("UPDATE XTSqlData SET DataSql=DataSql || ? WHERE DataNo='SQLClient'"), Params{QStringLiteral("\n-- 店长改")});
    account.exec(QStringLiteral("UPDATE XTSqlField SET SqCFieldName='色名', CClientName='色名' WHERE DataNo='SQLColor' AND SqFieldName='ColorName'"));
    const QString caption = QStringLiteral("UPDATE XTSqlField SET CClientName=? WHERE DataNo=? AND SqFieldName=?");
    account.exec(caption, Params{QStringLiteral("客户全称"), QStringLiteral("SQLClient"), QStringLiteral("ClientName")});
    account.exec(caption, Params{QStringLiteral("牌子"), QStringLiteral("SQLBrand"), QStringLiteral("BrandName")});
    account.exec(caption, Params{QStringLiteral("牌号"), QStringLiteral("SQLBrand"), QStringLiteral("BrandCode")});
    account.exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report) VALUES ('M1', 'mine', ?)"), Params{QByteArray("account")});
}

const QString kKeptHint = QStringLiteral("升级保留了以下您修改过的内容，新版本发布的内容与之不同，请对照新版本检查：");
const QString kKeptText = QStringLiteral("SQL语句及列：客户资料（SQLClient），新版本的窗口要用的列ClientGradeX不在保留的语句中，该窗口可能不能正常使用");
const QString kKeptColumns = QStringLiteral("SQL语句及列：颜色资料（SQLColor）");
const QString kKeptCaption = QStringLiteral("列标题：品牌资料（SQLBrand）的BrandName保留为“牌子”，新版本为“品牌名”");

// A set made by any earlier version, its module texts as that version shipped them (the program's
// list of earlier texts knows them), keeps what the operator changed, takes the new text where it
// still held the shipped one, and says what it kept beside a shipped change, on screen and in the
// user log.
//
// One upgrade from each earlier version is the longest work of the upgrade's tests: the versions
// are dealt out to shards (the shard's own of every kVersionShards-th), each shard a suite and so
// a ctest entry of its own, which keeps every entry far from ctest's limit under the sanitizers.
void UpgradeTest::keepsFromEveryEarlierVersion(int shard)
{
    shipNextVersion(*conn, QStringLiteral("\n-- 新版本"));
    writePackage(db::shippedUpgradeScripts());
    const auto text = [](Connection &c, const char *dataNo) {
        return c.scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{QString::fromLatin1(dataNo)}).toString();
    };
    const QString captions = QStringLiteral("SELECT SqFieldName || ' ' || SqCFieldName || ' ' || CClientName FROM XTSqlField WHERE DataNo=? ORDER BY SerialNo");
    const QList<db::UpgradeScript> versions = db::shippedUpgradeScripts();
    int upgraded = 0;
    for (int i = shard; i + 1 < versions.size(); i += kVersionShards) {
        const int version = versions.at(i).version;
        SCOPED_TRACE(version);
        ++upgraded;
        messages.clear();
        Connection &account = accountAt(version);
        db::loadModuleStore(account);
        changeAsAnOperator(account);
        const QString operatorsText = text(account, "SQLClient");
        const QStringList clientColumns = column(account, captions, Params{QStringLiteral("SQLClient")});

        ASSERT_EQ(upgrade(), UpgradeCompleted) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(messages.texts(), (QStringList{kQuestion, QStringList{kKeptHint, kKeptText, kKeptColumns, kKeptCaption}.join(QLatin1Char('\n'))}));
        EXPECT_EQ(column(account, QStringLiteral("SELECT ActionContent FROM XTUserLog WHERE ModuleNo='frmMain' ORDER BY LogID")),
                  (QStringList{QStringLiteral("升级保留") + kKeptText, QStringLiteral("升级保留") + kKeptColumns, QStringLiteral("升级保留") + kKeptCaption}));
        // The changed module stays whole; the other takes the new text and keeps the captions.
        EXPECT_EQ(text(account, "SQLClient"), operatorsText);
        EXPECT_EQ(column(account, captions, Params{QStringLiteral("SQLClient")}), clientColumns);
        EXPECT_EQ(text(account, "SQLBrand"), text(*conn, "SQLBrand"));
        EXPECT_TRUE(column(account, captions, Params{QStringLiteral("SQLColor")}).contains(QStringLiteral("ColorName 色名 色名")));
        const QStringList brand = column(account, captions, Params{QStringLiteral("SQLBrand")});
        EXPECT_TRUE(brand.contains(QStringLiteral("BrandName 品牌名 牌子"))) << brand.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(brand.contains(QStringLiteral("BrandCode 品牌编号 牌号"))) << brand.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(account.scalar(QStringLiteral("SELECT Report FROM XTReport WHERE ReportName='mine'")).toByteArray(), QByteArray("account"));
        // From now on the set knows what was shipped.
        EXPECT_EQ(column(account, QStringLiteral("SELECT ShippedHash FROM XTSqlData WHERE DataNo IN ('SQLBrand', 'SQLClient') ORDER BY DataNo")),
                  (QStringList{db::storedModuleFingerprint(*conn, QStringLiteral("SQLBrand")), db::storedModuleFingerprint(*conn, QStringLiteral("SQLClient"))}));
    }
    EXPECT_GT(upgraded, 0) << "a shard without a version";
}

#define TAVRO_UPGRADE_FROM_EARLIER_VERSIONS(n)                                                      \
    class UpgradeFromEarlierVersions##n : public UpgradeTest {};                                    \
    TEST_P(UpgradeFromEarlierVersions##n, KeepTheOperatorsTextsCaptionsAndTemplates)                \
    {                                                                                               \
        keepsFromEveryEarlierVersion(n);                                                            \
    }                                                                                               \
    TAVRO_INSTANTIATE_ENGINES(UpgradeFromEarlierVersions##n)

TAVRO_UPGRADE_FROM_EARLIER_VERSIONS(0);
TAVRO_UPGRADE_FROM_EARLIER_VERSIONS(1);
TAVRO_UPGRADE_FROM_EARLIER_VERSIONS(2);
TAVRO_UPGRADE_FROM_EARLIER_VERSIONS(3);
static_assert(UpgradeTest::kVersionShards == 4, "one suite per shard above");

// The next upgrade goes by the fingerprint the last one kept: a text the last package shipped is
// replaced though no earlier build shipped it, and a text kept before is kept without a word while
// the shipped one stays as it was.
TEST_P(UpgradeTest, TheNextUpgradeGoesByTheFingerprintOfTheShippedText)
{
    Connection &account = accountAt(shippedVersionBefore(1));
    db::loadModuleStore(account);
    changeAsAnOperator(account);
    shipNextVersion(*conn, QStringLiteral("\n-- 新版本"));
    writePackage(db::shippedUpgradeScripts());
    ASSERT_EQ(upgrade(), UpgradeCompleted) << messages.texts().join(QLatin1Char('|')).toStdString();
    const QString kept = account.scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLClient'")).toString();
    ASSERT_TRUE(kept.endsWith(QStringLiteral("-- 店长改")));

    // The set goes back one version; the package after brings 品牌资料's text on once more.
    account.exec(QStringLiteral("DELETE FROM XTUpgrade WHERE UpgradeID=?"), Params{latest});
    conn->exec(QStringLiteral("UPDATE XTSqlData SET DataSql=DataSql || ? WHERE DataNo='SQLBrand'"), Params{QStringLiteral("\n-- 再新")});
    QList<db::UpgradeScript> scripts = db::shippedUpgradeScripts();
    scripts.last() = script(latest);
    writePackage(scripts);
    messages.clear();
    ASSERT_EQ(upgrade(), UpgradeCompleted);
    EXPECT_EQ(messages.texts(), QStringList{kQuestion});
    EXPECT_EQ(account.scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLClient'")).toString(), kept);
    EXPECT_TRUE(account.scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLBrand'")).toString().endsWith(QStringLiteral("-- 新版本\n-- 再新")));
}

// A module the administrator added in SQL语句编辑器 (新增), which no package ships, goes with the
// upgrade; the box names it after the kept texts, and the user log too. The box comes after the
// progress window has closed: it would stand in front of the box.
TEST_P(UpgradeTest, AnUpgradeNamesTheAdministratorsOwnModulesItRemovesOnceItsProgressWindowIsClosed)
{
    Connection &account = accountAt(shippedVersionBefore(1));
    db::loadModuleStore(account);
    changeAsAnOperator(account);
    account.exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataType, Name, DataSql) VALUES ('SQLMine', '基本资料', '我的模块', 'select 1')"));
    account.exec(QStringLiteral("INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, CClientName) VALUES ('SQLMine', 1, 'X', 'X', 'X')"));
    shipNextVersion(*conn, QStringLiteral("\n-- 新版本"));
    writePackage(db::shippedUpgradeScripts());
    // Each call of the progress window with the number of boxes shown by then.
    QList<std::pair<QString, qsizetype>> windows;
    setUpgradeProgress([&](const QString &text) { windows.append({text, messages.shown.size()}); });

    ASSERT_EQ(upgrade(), UpgradeCompleted) << messages.texts().join(QLatin1Char('|')).toStdString();
    const QString removed = QStringLiteral("模块：我的模块（SQLMine）");
    EXPECT_EQ(messages.texts(),
              (QStringList{kQuestion, QStringList{kKeptHint, kKeptText, kKeptColumns, kKeptCaption}.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
                                          + QStringLiteral("升级删除了以下新版本没有的模块，它们是您新增或修改过的，需要时请在SQL语句编辑器中重新新增：\n")
                                          + removed}));
    ASSERT_FALSE(windows.isEmpty());
    EXPECT_EQ(windows.last(), std::make_pair(QString(), qsizetype(1))) << "closed after the question, before the box";
    EXPECT_EQ(column(account, QStringLiteral("SELECT ActionContent FROM XTUserLog WHERE ModuleNo='frmMain' ORDER BY LogID")).last(),
              QStringLiteral("升级删除") + removed);
    EXPECT_EQ(account.scalar(QStringLiteral("SELECT COUNT(*) FROM XTSqlData WHERE DataNo='SQLMine'")).toInt(), 0);
    EXPECT_EQ(account.scalar(QStringLiteral("SELECT COUNT(*) FROM XTSqlField WHERE DataNo='SQLMine'")).toInt(), 0);
}

// An upgrade by a login that may not give back set_config (which an earlier release took from
// every login) completes, and then tells the administrator the GRANT to run. On a server of the
// test's own: the shared test server's functions are every other test's.
TEST_P(UpgradeTest, AnUpgradeThatCannotGiveSetConfigBackSaysHow)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the server's own function";
    tavro::test::PrivatePgServer server;
    ASSERT_TRUE(server.started()) << server.failure().toStdString();
    // The shared connection goes back to the shared test server before this one stops.
    struct Back {
        Connection &shared;
        QString set;
        Engine engine;
        ~Back() { shared.open(paramsFor(engine, set)); }
    } back{db(), db().currentDatabase(), engine()};
    {
        Connection setup;
        setup.open(server.params(tavro::test::PgLogin::Superuser, QStringLiteral("postgres")));
        setup.exec(QStringLiteral("CREATE DATABASE shopdb OWNER tavro_roles"));
    }
    Connection admin;
    admin.open(server.params(tavro::test::PgLogin::Superuser, QStringLiteral("shopdb")));
    Connection account;
    account.open(server.params(tavro::test::PgLogin::Roles, QStringLiteral("shopdb")));
    account.createDatabase(QStringLiteral("older"));
    account.useDatabase(QStringLiteral("older"));
    db::migrate(account, 56);
    account.exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, SystemFlag) VALUES ('001', 'system', '系统管理员', 1)"));
    admin.exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) FROM PUBLIC"));
    writePackage(db::shippedUpgradeScripts());
    db().open(server.params(tavro::test::PgLogin::Roles, QStringLiteral("shopdb"), QStringLiteral("older")));

    EXPECT_EQ(upgrade(), UpgradeCompleted);
    EXPECT_EQ(db::schemaVersion(account), latest);
    const QStringList shown = messages.texts();
    ASSERT_EQ(shown.size(), 2) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shown.first(), kQuestion);
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("\nGRANT EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) TO PUBLIC;")))
        << shown.last().toStdString();
    EXPECT_FALSE(admin.scalar(QStringLiteral("SELECT has_function_privilege('public', 'pg_catalog.set_config(text, text, boolean)', 'EXECUTE')")).toBool());
}

// A set that recorded an earlier build's empty placeholder for a number gets that number's
// migration from the package with the newer ones.
TEST_P(UpgradeTest, AVersionRecordedFromAnEmptyPlaceholderRunsItsMigration)
{
    const QList<db::UpgradeScript> scripts = probedScripts();
    const int n = int(scripts.size());
    if (n < 3)
        GTEST_SKIP() << "needs three schema versions";
    const int held = scripts[n - 2].version;
    Connection &account = accountAt(scripts[n - 3].version);
    account.exec(QStringLiteral("INSERT INTO XTUpgrade (UpgradeID, CurrVersion, UpgradeDate, Description) VALUES (?, ?, GetDate(), ?)"),
                 Params{held, double(held), QStringLiteral("%1_reserved.sql").arg(held, 4, 10, QLatin1Char('0'))});
    ASSERT_EQ(db::placeholderVersions(account), QList<int>{held});
    writePackage(scripts);

    EXPECT_EQ(upgrade(), UpgradeCompleted);
    EXPECT_EQ(db::schemaVersion(account), latest);
    EXPECT_EQ(column(account, QStringLiteral("SELECT Step FROM UpgradeProbe ORDER BY Seq")),
              (QStringList{QString::number(held), QString::number(latest)}));
    EXPECT_TRUE(db::placeholderVersions(account).isEmpty());
}

TEST_P(UpgradeTest, AFailingVersionUndoesEveryVersionAndTheSystemData)
{
    if (latest < 3)
        GTEST_SKIP() << "needs three schema versions";
    const QString broken = QStringLiteral("\nINSERT INTO NoSuchTable (x) VALUES (1);\n");
    const struct {
        const char *label;
        std::function<void(QList<db::UpgradeScript> &)> spoil;
        bool scriptBox;
        QString message;
    } cases[] = {
        {"table script", [&](QList<db::UpgradeScript> &s) { appendToScript(s.last(), broken); }, true,
         QStringLiteral("升级失败！失败原因：升级表结构时发生错误！")},
        {"procedure and view script", [&](QList<db::UpgradeScript> &s) { s.last().proceViewSql = broken; }, true,
         QStringLiteral("升级失败！失败原因：升级存储过程和视图时发生错误！")},
        {"version above the program's", [&](QList<db::UpgradeScript> &s) { s << script(latest + 1, QStringLiteral("CREATE TABLE Later (x INTEGER);")); },
         false,
         QStringLiteral("升级失败！失败原因：升级包的版本（第%1版）高于本程序（第%2版），请使用与本程序一同发布的升级包！").arg(latest + 1).arg(latest)},
    };
    // Each call of the progress window with the number of boxes shown by then.
    QList<std::pair<QString, qsizetype>> windows;
    setUpgradeProgress([&](const QString &text) { windows.append({text, messages.shown.size()}); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        messages.clear();
        windows.clear();
        Connection &account = accountAt(versionBefore(2));
        account.exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataType, Name) VALUES ('SQLOld', '基本资料', '旧模块')"));
        const QStringList tablesBefore = account.tableNames();
        const QStringList upgradesBefore = column(account, QStringLiteral("SELECT UpgradeID FROM XTUpgrade ORDER BY UpgradeID"));
        QList<db::UpgradeScript> scripts = probedScripts();
        c.spoil(scripts);
        writePackage(scripts);

        EXPECT_EQ(upgrade(), UpgradeFailed);
        const QStringList texts = messages.texts();
        ASSERT_EQ(texts.size(), c.scriptBox ? 3 : 2);
        EXPECT_EQ(texts.first(), kQuestion);
        if (c.scriptBox)
            EXPECT_THAT(texts.at(1).toStdString(), StartsWith("执行SQL脚本文件错误！原因："));
        EXPECT_EQ(texts.last(), c.message);
        // The progress window, where one was shown, closed before the boxes after the question.
        if (!windows.isEmpty())
            EXPECT_EQ(windows.last(), std::make_pair(QString(), qsizetype(1)));

        EXPECT_EQ(account.tableNames(), tablesBefore);
        EXPECT_EQ(column(account, QStringLiteral("SELECT UpgradeID FROM XTUpgrade ORDER BY UpgradeID")), upgradesBefore);
        EXPECT_EQ(column(account, QStringLiteral("SELECT DataNo FROM XTSqlData")), QStringList{QStringLiteral("SQLOld")});
        EXPECT_FALSE(db().inTransaction());
    }
}

// A set an earlier build kept with binary sums of typed decimals, upgraded through the package:
// its stock and fulfilled quantities land on the quantity grid and the order fulfilled to the grid
// is closed.
TEST_P(UpgradeTest, TheUpgradeMendsQuantitiesAnEarlierBuildLeftOffTheGrid)
{
    Connection &account = accountAt(63);
    account.execBatch(QStringLiteral(
        "INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) VALUES ('S1', 'G1', 0.30000000000000004, 20, 6.000000000000001);"
        "INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity) VALUES ('S1', 'G1', '001', '001', 0.30000000000000004);"
        "INSERT INTO JHOrder (OrderNo, CheckFlag, FinishFlag) VALUES ('J1', 1, 0);"
        "INSERT INTO JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity, InStoreQty) VALUES ('J1', 1, 'G1', 0.9, 0.8999999999999999)"));
    writePackage(db::shippedUpgradeScripts());
    EXPECT_EQ(upgrade(), UpgradeCompleted);
    EXPECT_EQ(messages.texts(), QStringList{kQuestion});
    EXPECT_EQ(account.scalar(QStringLiteral("SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G1'")).toDouble(), 0.3);
    EXPECT_EQ(account.scalar(QStringLiteral("SELECT Amount FROM CKCurrStore WHERE GoodsNo='G1'")).toDouble(), 0.3 * 20);
    EXPECT_EQ(account.scalar(QStringLiteral("SELECT Quantity FROM CKCurrStoreCS WHERE GoodsNo='G1'")).toDouble(), 0.3);
    EXPECT_EQ(account.scalar(QStringLiteral("SELECT InStoreQty FROM JHOrderDetail WHERE OrderNo='J1'")).toDouble(), 0.9);
    EXPECT_EQ(account.scalar(QStringLiteral("SELECT FinishFlag FROM JHOrder WHERE OrderNo='J1'")).toInt(), 1);
}

TEST_P(UpgradeTest, DecliningOrNotBeingAnAdministratorKeepsTheOldSchema)
{
    const struct {
        QMessageBox::StandardButton answer;
        QString user;
        QStringList shown;
    } cases[] = {
        {QMessageBox::No, QStringLiteral("system"), {kQuestion}},
        {QMessageBox::Yes, QStringLiteral("clerk"), {kQuestion, QStringLiteral("对不起，只有系统管理员才可以升级！")}},
        {QMessageBox::Yes, QStringLiteral("nobody"), {kQuestion, QStringLiteral("对不起，只有系统管理员才可以升级！")}},
    };
    Connection &account = accountAt(versionBefore(1));
    writePackage(db::shippedUpgradeScripts());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        messages.clear();
        messages.answers = {c.answer};
        Login().CurrentUserCode = c.user;
        EXPECT_EQ(upgrade(), UpgradeNotDone);
        EXPECT_EQ(messages.texts(), c.shown);
        EXPECT_EQ(db::schemaVersion(account), versionBefore(1));
        EXPECT_TRUE(progress.isEmpty());
    }
}

TEST_P(UpgradeTest, ADamagedPackageIsRefusedBeforeAnythingOfItRuns)
{
    Connection &account = accountAt(versionBefore(1));
    writePackage(db::shippedUpgradeScripts());
    QByteArray bytes = fileBytes(UpgradePackagePath());
    // A byte inside the last version's script.
    const qsizetype at = bytes.lastIndexOf(QByteArrayLiteral("CREATE TABLE"));
    ASSERT_GT(at, 44);
    bytes[at] = 'D';
    writeBytes(UpgradePackagePath(), bytes);

    const DbError e = thrownBy([this] { upgrade(); });
    EXPECT_EQ(e.text(), QStringLiteral("升级包%1已损坏或被改动，不能用于升级！").arg(UpgradePackagePath()));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(db::schemaVersion(account), versionBefore(1));
}

TEST_P(UpgradeTest, AnAccountSetWithoutAReadableVersionIsAnError)
{
    Connection &account = accountAt(latest);
    writePackage(db::shippedUpgradeScripts());
    account.exec(QStringLiteral("DELETE FROM XTUpgrade"));
    EXPECT_THAT(thrownBy([this] { upgrade(); }).text().toStdString(), HasSubstr("无法识别帐套数据库的版本号"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(UpgradeTest, MajorUpgradeFillsANewAccountSetAndKeepsTheOldOne)
{
    Connection &account = accountBeforeAMajorRelease();
    createOnUpgrade(false);

    EXPECT_EQ(upgrade(), UpgradeCompleted);
    EXPECT_EQ(messages.texts(), (QStringList{kQuestion, kMajorHint}));
    EXPECT_EQ(progress, (QStringList{QStringLiteral("正在升级数据库......"), QStringLiteral("正在将数据从旧帐套中导入新帐套，这可能要花几分钟时间......"), QString()}));
    ASSERT_FALSE(created.dbName.isEmpty());
    EXPECT_TRUE(registryHasAccount(created.accountName));
    Connection fresh;
    fresh.open(paramsFor(engine(), created.dbName));
    EXPECT_EQ(column(fresh, QStringLiteral("SELECT UserCode FROM JBUser ORDER BY UserCode")), (QStringList{QStringLiteral("clerk"), QStringLiteral("system")}));
    EXPECT_EQ(db::schemaVersion(fresh), latest);
    EXPECT_EQ(GetDatabaseVersion(account), QStringLiteral("99"));
    EXPECT_EQ(db().currentDatabase(), account.currentDatabase());
}

TEST_P(UpgradeTest, AFailedMajorUpgradeDropsAndUnregistersTheNewSet)
{
    Connection &account = accountBeforeAMajorRelease();
    createOnUpgrade(true);

    EXPECT_EQ(upgrade(), UpgradeFailed);
    EXPECT_EQ(messages.texts(), (QStringList{kQuestion, kMajorHint}));
    EXPECT_FALSE(conn->databaseExists(created.dbName));
    EXPECT_FALSE(registryHasAccount(created.accountName));
    EXPECT_EQ(column(account, QStringLiteral("SELECT UserCode FROM JBUser ORDER BY UserCode")), (QStringList{QStringLiteral("clerk"), QStringLiteral("system")}));
    EXPECT_EQ(progress.last(), QString());
}

TEST_P(UpgradeTest, ANewSetThatCannotBeDroppedKeepsItsRegistryRow)
{
    accountBeforeAMajorRelease();
    creator = [&] {
        created = registerName(tavro::test::uniqueDatabaseName(QStringLiteral("gone")));
        return created;
    };

    EXPECT_EQ(upgrade(), UpgradeFailed);
    EXPECT_EQ(messages.texts(), (QStringList{kQuestion, kMajorHint, QStringLiteral("删除新建升级帐套时失败！可能有人正在使用该帐套！")}));
    EXPECT_TRUE(registryHasAccount(created.accountName));
}

TEST_P(UpgradeTest, AMajorUpgradeWithoutANewSetIsAnError)
{
    Connection &account = accountBeforeAMajorRelease();
    creator = [] { return CreatedAccount{QStringLiteral("名称"), QStringLiteral("  ")}; };
    EXPECT_EQ(thrownBy([this] { upgrade(); }).text(), QStringLiteral("未创建升级帐套！"));
    // The main window's creation dialog asks, on its creation page; here it is closed at once.
    creator = CreateUpgradeAccountInDialog;
    messages.clear();
    int creationPage = -1;
    ScopedModalRunner closeAtOnce([&](QWidget *form) {
        if (auto *dialog = qobject_cast<TfrmCreateAccount *>(form))
            creationPage = dialog->PageControl1->currentIndex();
        return 0;
    });
    EXPECT_EQ(thrownBy([this] { upgrade(); }).text(), QStringLiteral("未创建升级帐套！"));
    EXPECT_EQ(creationPage, 0);
    EXPECT_EQ(messages.texts(), (QStringList{kQuestion, kMajorHint}));
    EXPECT_EQ(GetDatabaseVersion(account), QStringLiteral("99"));
}

TAVRO_INSTANTIATE_ENGINES(UpgradeTest);

// ---------------------------------------------------------------- the default account set

// A server of its own per test: the registry is what the demo set looks at, and on PostgreSQL the
// shared test database's registry also holds the rows of other test processes. The embedded
// engine gets a fresh data folder; PostgreSQL a database of this process, emptied between tests.
class DemoAccountTest : public tavro::test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        db::init();
        const QString home = tavro::test::scratchFolder() + QLatin1Char('/') + tavro::test::uniqueDatabaseName(QStringLiteral("home"));
        QDir().mkpath(home + QStringLiteral("/Data"));
        qputenv("TAVRO_HOME", home.toUtf8());
        ASSERT_TRUE(QFile::copy(tavro::test::besideProgram(TAVRO_BUILT_DEMO_BACKUP), DemoBackupPath()));

        ConnectParams p = paramsFor(engine());
        if (engine() == Engine::SQLite) {
            p.dataFolder = home + QStringLiteral("/server");
            QDir().mkpath(p.dataFolder);
        } else {
            p.pgDatabase = privateServerDatabase();
        }
        DMFM().ServerDatabase = p.pgDatabase;
        server().open(p);
        emptyServer();
        setUpgradeProgress([this](const QString &text) { progress << text; });
    }
    void TearDown() override
    {
        setUpgradeProgress({});
        if (server().isOpen() && engine() == Engine::PostgreSQL)
            emptyServer();
        server().close();
        EngineTest::TearDown();
    }
    static void TearDownTestSuite()
    {
        if (!s_serverDatabase.isEmpty())
            dropServerDatabase(s_serverDatabase);
        s_serverDatabase.clear();
    }

    static Connection &server() { return DMFM().PADOConnetion1; }
    static QString privateServerDatabase()
    {
        s_serverDatabase = QStringLiteral("tavro_test_demo_%1").arg(QCoreApplication::applicationPid());
        return s_serverDatabase;
    }
    static void dropServerDatabase(const QString &name)
    {
        const ConnectParams p = paramsFor(Engine::PostgreSQL);
        const QString connName = QStringLiteral("tavro-demo-cleanup");
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connName);
            admin.setHostName(p.server.section(QLatin1Char(':'), 0, 0));
            if (p.server.contains(QLatin1Char(':')))
                admin.setPort(p.server.section(QLatin1Char(':'), 1).toInt());
            admin.setUserName(p.user);
            admin.setPassword(p.password);
            admin.setDatabaseName(p.pgDatabase);
            if (admin.open())
                QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
            admin.close();
        }
        QSqlDatabase::removeDatabase(connName);
    }
    // No account sets and no registry.
    void emptyServer()
    {
        server().useDatabase(QString());
        for (const QString &name : server().databaseNames())
            server().dropDatabase(name);
        server().exec(QStringLiteral("DROP TABLE IF EXISTS msdb.AccountInfo"));
    }
    int registerSet(const QString &account, const QString &dbName, int versionFlag)
    {
        db::ensureRegistry(server());
        db::AccountInfo info;
        info.accountName = account;
        info.dbName = dbName;
        info.versionFlag = versionFlag;
        return db::registerAccountSet(server(), info);
    }
    QList<db::AccountInfo> registry()
    {
        db::ensureRegistry(server());
        return db::accountSets(server());
    }

    tavro::RecordingScope messages;
    QStringList progress;
    static inline QString s_serverDatabase;
};

TEST_P(DemoAccountTest, CreatesAndRegistersTheDefaultSetFromTheBuiltBackup)
{
    EXPECT_FALSE(DbObjectExists(server(), QStringLiteral("MSDB"), QStringLiteral("AccountInfo")));
    CreateDemoAccount();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(progress, (QStringList{QStringLiteral("正在创建默认帐套，请销候......"), QString()}));

    const QList<db::AccountInfo> sets = registry();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets.at(0).accountName, QStringLiteral("企业版(默认帐套)"));
    EXPECT_EQ(sets.at(0).dbName, QStringLiteral("TaDe12"));
    EXPECT_EQ(sets.at(0).versionFlag, 12);
    EXPECT_TRUE(sets.at(0).birthAlarm);
    EXPECT_EQ(sets.at(0).posFlag, 1);
    EXPECT_FALSE(sets.at(0).useOA);
    // New documents are numbered as the demo's own: in sequence, four digits after the
    // organisation's code and the kind's prefix.
    EXPECT_EQ(sets.at(0).getBillType, 1);
    EXPECT_EQ(sets.at(0).orderNoLength, 4);
    EXPECT_EQ(sets.at(0).sqlPath, GetSqlServerDataDir());
    EXPECT_TRUE(server().currentDatabase().isEmpty());

    // The backup the build wrote holds a complete account set with its administrator.
    ConnectParams p = server().params();
    p.database = DemoDatabaseName();
    Connection demo;
    demo.open(p);
    EXPECT_EQ(db::schemaVersion(demo), db::latestSchemaVersion());
    const Dataset admin = demo.query(QStringLiteral("SELECT UserCode, SystemFlag, StopFlag FROM JBUser"));
    ASSERT_EQ(admin.rowCount(), 1);
    EXPECT_EQ(admin.value(0, QStringLiteral("UserCode")).toString(), QStringLiteral("system"));
    EXPECT_EQ(admin.value(0, QStringLiteral("SystemFlag")).toInt(), 1);
    EXPECT_EQ(admin.value(0, QStringLiteral("StopFlag")).toInt(), 0);
    EXPECT_GT(demo.scalar(QStringLiteral("SELECT COUNT(*) FROM XTSqlData")).toInt(), 0);

    // Once there, it is never created again: the user's rows stay.
    demo.exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES ('002', 'clerk', '店员')"));
    progress.clear();
    CreateDemoAccount();
    EXPECT_EQ(demo.scalar(QStringLiteral("SELECT COUNT(*) FROM JBUser")).toInt(), 2);
    EXPECT_EQ(registry().size(), 1);
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(DemoAccountTest, NoDefaultSetBesideAnotherSetOfThisEditionOrItsNamesOrWithoutTheBackup)
{
    const struct {
        const char *label;
        QString account, dbName;
        int versionFlag;
    } cases[] = {
        {"a set of this edition", QStringLiteral("总店"), QStringLiteral("ShopMain"), 12},
        {"the default database name in other letters", QStringLiteral("旧版帐套"), QStringLiteral("tade12"), 8},
        {"the default account name", DemoAccountName(), QStringLiteral("OtherDb"), 8},
        {"no backup file", {}, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        int no = 0;
        if (c.account.isEmpty())
            ASSERT_TRUE(QFile::rename(DemoBackupPath(), DemoBackupPath() + QStringLiteral(".away")));
        else
            no = registerSet(c.account, c.dbName, c.versionFlag);
        const int before = int(registry().size());

        CreateDemoAccount();
        EXPECT_EQ(registry().size(), before);
        EXPECT_FALSE(server().databaseExists(DemoDatabaseName()));
        EXPECT_TRUE(messages.shown.isEmpty());
        EXPECT_TRUE(progress.isEmpty());

        if (no)
            db::unregisterAccountSet(server(), no);
        else
            QFile::rename(DemoBackupPath() + QStringLiteral(".away"), DemoBackupPath());
    }
}

TEST_P(DemoAccountTest, AFailedRestoreIsShownAndRegistersNothing)
{
    // An unregistered database of the default name is nobody's to overwrite.
    server().createDatabase(DemoDatabaseName());
    server().useDatabase(DemoDatabaseName());
    server().exec(QStringLiteral("CREATE TABLE Kept (x INTEGER)"));
    server().exec(QStringLiteral("INSERT INTO Kept (x) VALUES (7)"));
    server().useDatabase(QString());
    CreateDemoAccount();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("还原数据库失败！原因：数据库“TaDe12”已经存在！")});
    EXPECT_EQ(messages.last().icon, QMessageBox::Critical);
    EXPECT_TRUE(registry().isEmpty());
    EXPECT_TRUE(server().currentDatabase().isEmpty());
    server().useDatabase(DemoDatabaseName());
    EXPECT_EQ(server().scalar(QStringLiteral("SELECT x FROM Kept")).toInt(), 7);
    server().useDatabase(QString());
    server().dropDatabase(DemoDatabaseName());

    // A backup file that is none.
    messages.clear();
    writeBytes(DemoBackupPath(), QByteArray("not a backup"));
    CreateDemoAccount();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_THAT(messages.texts().first().toStdString(), StartsWith("还原数据库失败！原因："));
    EXPECT_TRUE(registry().isEmpty());
    EXPECT_FALSE(server().databaseExists(DemoDatabaseName()));
    EXPECT_EQ(progress.last(), QString());
}

TEST_P(DemoAccountTest, AFailedRegistrationRemovesTheRestoredSet)
{
    db::ensureRegistry(server());
    // The registry refuses every new row.
    if (engine() == Engine::SQLite) {
        server().exec(QStringLiteral("CREATE TRIGGER msdb.RefuseAccount BEFORE INSERT ON AccountInfo BEGIN SELECT RAISE(ABORT, 'registry closed'); END"));
    } else {
        server().exec(QStringLiteral("CREATE OR REPLACE FUNCTION msdb.refuse_account() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'registry closed'; END $$"));
        server().exec(QStringLiteral("CREATE TRIGGER RefuseAccount BEFORE INSERT ON msdb.AccountInfo FOR EACH ROW EXECUTE FUNCTION msdb.refuse_account()"));
    }
    CreateDemoAccount();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_THAT(messages.texts().first().toStdString(), StartsWith("创建默认帐套失败！原因："));
    EXPECT_TRUE(messages.last().caption.isEmpty());
    EXPECT_EQ(messages.last().icon, QMessageBox::Critical);
    EXPECT_FALSE(server().databaseExists(DemoDatabaseName()));
    EXPECT_TRUE(registry().isEmpty());
    EXPECT_FALSE(server().inTransaction());
}

TEST_P(DemoAccountTest, RegistrationMakesTheFirstSetOfAServerTheTillsSet)
{
    db::ensureRegistry(server());
    EXPECT_FALSE(UpdateAccountInp(QString(), QStringLiteral("SetA"), QStringLiteral("/data/")));
    EXPECT_FALSE(UpdateAccountInp(QStringLiteral("甲"), QStringLiteral("  "), QStringLiteral("/data/")));
    EXPECT_TRUE(registry().isEmpty());

    EXPECT_TRUE(UpdateAccountInp(QStringLiteral("甲"), QStringLiteral("SetA"), QStringLiteral("/data/")));
    EXPECT_TRUE(UpdateAccountInp(QStringLiteral("乙"), QStringLiteral("SetB"), QStringLiteral("/data/")));
    EXPECT_THROW(UpdateAccountInp(QStringLiteral("甲"), QStringLiteral("SetC"), QStringLiteral("/data/")), DbError);
    const QList<db::AccountInfo> sets = registry();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets.at(0).accountNo, 1);
    EXPECT_EQ(sets.at(0).posFlag, 1);
    EXPECT_EQ(sets.at(1).accountNo, 2);
    EXPECT_EQ(sets.at(1).posFlag, 0);
    for (const db::AccountInfo &a : sets) {
        EXPECT_EQ(a.versionFlag, 12);
        EXPECT_TRUE(a.birthAlarm);
        EXPECT_FALSE(a.useOA);
        EXPECT_EQ(a.sqlPath, QStringLiteral("/data/"));
    }
}

TAVRO_INSTANTIATE_ENGINES(DemoAccountTest);

} // namespace
