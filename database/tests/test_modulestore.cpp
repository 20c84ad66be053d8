/*
 * Checks module SQL from file to stored row: parsing the .msql text, running the texts against
 * account sets, and what reloads and upgrades do to rows already in the store. The parser tests
 * work on strings and need no database. The database tests build an account set first, then read
 * through the fixture's connection or through connections opened for one login. Those that run the
 * shipped texts share one walker, which fills in the condition, prepares null parameters and hands
 * each text to a callback. The reload and upgrade tests damage or replace stored rows, run the
 * loader or one migration's SQL, and read the rows back.
 */
#include "accounttest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/test/programfolder.h"
#include "tavro/test/sqlparams.h"

#include <gmock/gmock.h>
#include <QHash>
#include <functional>
#include <QPair>

using namespace tavro;
using namespace tavro::test;
using ::testing::HasSubstr;

namespace {

TEST(ModuleFile, ParsesHeaderSqlAndColumns)
{
    // The text puts the tolerated irregularities into one file: a # line with no known key,
    // trailing blanks before a CRLF, blank lines before and inside the SQL and between columns, a
    // column without flags, and flags in lower case without spaces.
    const QString text = QStringLiteral(
        "# caption: 操作员\n"
        "# type: 基本资料\n"
        "# clientuse: 0\n"
        "# a remark that is not a header\n"
        "\n"
        "SELECT a.UserNo, a.UserName   \r\n"
        "\n"
        "FROM JBUser a WHERE %s\n"
        "@columns\n"
        "# field | caption | width | flags\n"
        "UserNo | 编号 | 80 | K R H\n"
        "\n"
        "UserName | 名称 | 120\n"
        "Amount | 金额 | 0 | fs\n");
    // The text holds no key of its own: the key comes from the file name, so SQLUser.msql gives
    // SQLUser.
    const db::ModuleSql m = db::parseModuleFile(text, QStringLiteral("SQLUser.msql"));
    EXPECT_EQ(m.dataNo, QStringLiteral("SQLUser"));
    EXPECT_EQ(m.caption, QStringLiteral("操作员"));
    EXPECT_EQ(m.dataType, QStringLiteral("基本资料"));
    EXPECT_FALSE(m.clientUse);
    // The blank line before SELECT and the blanks and CR at a line's end are dropped. The blank
    // line inside the statement stays, and so does %s, which is filled in only when the text is
    // run.
    EXPECT_EQ(m.sql, QStringLiteral("SELECT a.UserNo, a.UserName\n\nFROM JBUser a WHERE %s"));
    ASSERT_EQ(m.fields.size(), 3);

    // K sets key and R sets readOnly, while H works the other way round and clears visible.
    const db::ModuleField &key = m.fields.at(0);
    // Serial numbers start at 1 and count columns, not lines: the # line and the blank line
    // between columns are passed over, so UserName gets 2.
    EXPECT_EQ(key.serialNo, 1);
    EXPECT_EQ(key.fieldName, QStringLiteral("UserNo"));
    EXPECT_EQ(key.caption, QStringLiteral("编号"));
    EXPECT_EQ(key.width, 80);
    EXPECT_TRUE(key.key && key.readOnly && !key.visible && !key.fixed && !key.sum);

    // A line that stops after the width is complete: the column is visible and has none of the
    // other flags.
    const db::ModuleField &plain = m.fields.at(1);
    EXPECT_EQ(plain.serialNo, 2);
    EXPECT_TRUE(!plain.key && !plain.readOnly && plain.visible && !plain.fixed && !plain.sum);

    // "fs" reads as the two flags F and S, so neither the case nor the spacing of the letters
    // matters. A width of 0 is accepted, while the malformed cases below show a negative one
    // refused.
    const db::ModuleField &sum = m.fields.at(2);
    EXPECT_EQ(sum.width, 0);
    EXPECT_TRUE(sum.fixed && sum.sum && !sum.key);
}

TEST(ModuleFile, RejectsMalformedTextNamingTheLine)
{
    // The expected part is a fragment of the message, so its other wording can change without
    // breaking the case.
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"SELECT 1 FROM JBUser WHERE %s\n", "没有列定义"},
        {"# caption: x\n@columns\nUserNo | a | 80\n", "没有SQL语句"},
        {"SELECT 1 WHERE %s\n@columns\nUserNo | a | wide\n", "第3行"},
        {"SELECT 1 WHERE %s\n@columns\nUserNo | a | -5\n", "列宽"},
        {"SELECT 1 WHERE %s\n@columns\nUserNo | a | 80 | KX\n", "未知的列标志"},
        {"SELECT 1 WHERE %s\n@columns\nUserNo | a | 80 | K\nUserName | b | 80 | K\n", "第4行"},
        {"SELECT 1 WHERE %s AND %s\n@columns\nUserNo | a | 80\n", "只能有一个%s"},
        {"SELECT 1 WHERE %s\n@columns\nUserNo | a | 80\nuserno | b | 80\n", "重复"},
        {"SELECT 1 WHERE %s\n@columns\nUser No | a | 80\n", "字段名"},
        {"SELECT 1 WHERE %s\n@columns\nUserNo | a\n", "第3行"},
        {"SELECT 1 WHERE %s\n@columns\nUserNo | a | 80\n@columns\n", "重复的@columns"},
        {"# clientuse: yes\nSELECT 1 WHERE %s\n@columns\nUserNo | a | 80\n", "clientuse"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The file name is passed in separately from the text, and each message has to carry it.
        const std::string text = thrownBy([&] { db::parseModuleFile(QString::fromUtf8(c.text), QStringLiteral("SQLBad.msql")); }).text().toStdString();
        EXPECT_THAT(text, HasSubstr("SQLBad.msql"));
        EXPECT_THAT(text, HasSubstr(c.expected));
    }
}

TEST(ModuleFile, ShippedModulesHaveOneConditionAndOneKey)
{
    const QList<db::ModuleSql> modules = db::shippedModules();
    QStringList keys;
    for (const db::ModuleSql &m : modules)
        keys << m.dataNo;
    // These keys are required by name; the loop below checks the form of whatever else is shipped.
    for (const char *required : {"SQLXTUserLog", "SQLUser", "SQLXTReport", "SQLXTTables"})
        EXPECT_TRUE(keys.contains(QString::fromLatin1(required))) << required;
    for (const db::ModuleSql &m : modules) {
        SCOPED_TRACE(m.dataNo.toStdString());
        // Keys keep the spelling their forms use ("SqlSetWarn", "SqyQryJHReOrderFinish",
        // "SelectSQLCKLose", "SelectSCTakeMaterial", "QryTakeReMaterialTotal", "KH_SQLContact").
        EXPECT_TRUE(m.dataNo.startsWith(QLatin1String("Sq"), Qt::CaseInsensitive) || m.dataNo.startsWith(QLatin1String("Select"))
                    || m.dataNo.startsWith(QLatin1String("Qry")) || m.dataNo.startsWith(QLatin1String("KH_SQL")));
        EXPECT_FALSE(m.caption.isEmpty());
        // A report that runs its own query takes named parameters in place of the condition.
        EXPECT_EQ(m.sql.count(QLatin1String("%s")), namedParameters(m.sql).isEmpty() ? 1 : 0);
        // The parser already refuses a second K, but this count also fails for a file that marks
        // no key column.
        EXPECT_EQ(std::count_if(m.fields.cbegin(), m.fields.cend(), [](const db::ModuleField &f) { return f.key; }), 1);
    }
}

// Adds nothing to the account fixture; it gives these parameterised tests a suite name of their
// own.
class ModuleStoreTest : public AccountTest {};

// Reads every shipped text as its window first opens it (every row, no value bound), each under
// its key's name; a failure is the test's.
void forEveryShippedText(const std::function<void(const db::ModuleSql &m, const QString &sql, const NamedParams &nulls)> &read)
{
    for (const db::ModuleSql &m : db::shippedModules()) {
        SCOPED_TRACE(m.dataNo.toStdString());
        // Works on a copy because the replacement changes the string in place. 1=1 lets every row
        // through; a text that takes named parameters has no %s and stays as shipped.
        QString sql = m.sql;
        sql.replace(QLatin1String("%s"), QLatin1String("1=1"));
        // Catching the error here keeps one bad text from ending the walk, so a single run reports
        // all the texts that fail, each under its key.
        try {
            read(m, sql, nullParameters(sql));
        } catch (const DbError &e) {
            ADD_FAILURE() << e.text().toStdString() << " / " << e.detail().toStdString();
        }
    }
}

// Every shipped text runs on a fresh account set, on the guarded path the windows read module SQL
// through (as the set's reader on the server), and returns every column its grid names.
void expectEveryModuleRuns(Connection &c)
{
    forEveryShippedText([&](const db::ModuleSql &m, const QString &sql, const NamedParams &nulls) {
        const Dataset ds = nulls.isEmpty() ? c.queryGuarded(sql) : c.queryGuarded(sql, nulls);
        // Looks at the result's column names and not at values, so it also works for texts that
        // return no rows on a fresh set.
        for (const db::ModuleField &f : m.fields)
            EXPECT_TRUE(ds.hasField(f.fieldName)) << f.fieldName.toStdString();
    });
}

TEST_P(ModuleStoreTest, EveryShippedModuleRuns)
{
    // The returned string is a notice of what an administrator still has to do; empty means the
    // set is ready for the guarded reads that follow on the same connection.
    EXPECT_EQ(db::createAccountDatabase(*conn, track(uniqueDatabaseName(QStringLiteral("acc")))), QString()) << "the superuser login makes the role itself";
    expectEveryModuleRuns(*conn);
}

// Every shipped text reads the same rows through the guard as the program's own reads give, over
// the demo set's business: the guard's rewrites and bounds change nothing an ordinary text reads.
TEST_P(ModuleStoreTest, EveryShippedModuleReadsTheSameGuardedAndPlain)
{
    EXPECT_EQ(db::createAccountDatabase(*conn, track(uniqueDatabaseName(QStringLiteral("acc")))), QString());
    db::loadDemoData(*conn);
    // Turns a result into lines, with the column names first and one line for each row. Comparing
    // two such lists therefore also checks the names and order of the columns, not just the data.
    const auto textOf = [](const Dataset &ds) {
        QStringList out{ds.fieldNames().join(QLatin1Char('|'))};
        for (int r = 0; r < ds.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < ds.fieldNames().size(); ++c)
                row << ds.value(r, c).toString();
            out << row.join(QLatin1Char('|'));
        }
        // a text without an order may give its rows in any
        std::sort(out.begin() + 1, out.end());
        // The sort above starts at the second line so that the column names stay first; with no
        // rows that range is simply empty.
        return out;
    };
    // Two empty results would match without showing anything, so this counts the texts that
    // returned rows. Size is compared with 1 because the first line holds the column names. The
    // division below is whole: 100 modules would give 33, and at least 34 would need rows.
    int withRows = 0;
    forEveryShippedText([&](const db::ModuleSql &, const QString &sql, const NamedParams &nulls) {
        // The unguarded read is the reference; both reads get the same text and the same nulls, so
        // the guard is the one difference between them.
        const QStringList plain = textOf(conn->query(sql, nulls));
        EXPECT_EQ(textOf(conn->queryGuarded(sql, nulls)), plain);
        withRows += plain.size() > 1 ? 1 : 0;
    });
    // the demo set gives most texts rows to compare
    EXPECT_GT(withRows, int(db::shippedModules().size()) / 3);
}

// The same through the reader of every login a shop's server may give, each in a server database
// of its own: one that may make roles makes the reader as the set is created; one that may only
// create databases waits for the administrator's statements. The password columns stay out of
// every reader's reach.
TEST_P(ModuleStoreTest, EveryShippedModuleRunsForEveryLogin)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "logins are the server's";
    for (const PgLogin login : {PgLogin::Superuser, PgLogin::Roles, PgLogin::Owner}) {
        // On a developer's machine a login that is not set up is passed over; under CI it counts
        // as a failure, so the coverage cannot shrink unnoticed.
        if (!pgLoginGiven(login)) {
            // The test command makes the logins.
            if (qEnvironmentVariableIsSet("CI"))
                ADD_FAILURE() << "no login for case " << int(login);
            continue;
        }
        // The process id and the login's number keep runs side by side apart: process 4321 with
        // login 1 uses tavro_ms_4321_1.
        const QString serverDb = QStringLiteral("tavro_ms_%1_%2").arg(QCoreApplication::applicationPid()).arg(int(login));
        // Clears a database left by an interrupted run that had the same process id. FORCE ends
        // sessions still connected to it, which would otherwise block the drop.
        conn->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(serverDb));
        {
            // The inner block closes both the creating and the administrator's connection before
            // the set is opened again for reading.
            Connection c;
            c.open(pgLoginParams(login, serverDb));
            const QString notice = db::createAccountDatabase(c, QStringLiteral("shop"));
            // A notice is expected for the Owner login and for no other, since that login may not
            // make the reader role itself.
            EXPECT_EQ(notice.isEmpty(), login != PgLogin::Owner) << notice.toStdString();
            if (!notice.isEmpty()) {
                Connection admin;
                admin.open(pgLoginParams(PgLogin::Superuser, serverDb));
                // The notice's first line is not part of the batch: section from 1 drops it, and
                // the remaining lines are run as the superuser's statements.
                admin.execBatch(notice.section(QLatin1Char('\n'), 1));
            }
        }
        Connection c;
        // Opens the set by name on a new connection, so the reads depend on what creation and the
        // administrator's statements left in the database, not on the state of the creating
        // session.
        c.open(pgLoginParams(login, serverDb, QStringLiteral("shop")));
        expectEveryModuleRuns(c);
        // Shows that the reader still gets at the table's ordinary columns and sees its rows, so
        // the refusals below are about the password columns and not about JBUser as a whole.
        EXPECT_EQ(c.queryGuarded(QStringLiteral("SELECT count(UserName) AS n FROM JBUser")).value(0, 0).toInt(),
                  c.scalar(QStringLiteral("SELECT count(*) FROM JBUser")).toInt());
        // The password is asked for directly, through * and inside an aggregate; each way must
        // give the Refused kind, not just some error.
        for (const char *secret : {"SELECT Password FROM JBUser", "SELECT * FROM JBUser", "SELECT max(Password) AS p FROM QTCashier",
                                   "SELECT Password FROM QTCards", "SELECT CmpPassword FROM SMSet"})
            EXPECT_EQ(thrownBy([&] { c.queryGuarded(QString::fromLatin1(secret)); }).kind(), DbError::Kind::Refused) << secret;
        // The drop goes through the fixture's connection, because PostgreSQL does not let a
        // session drop the database it is connected to.
        c.close();
        conn->exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(serverDb));
    }
}

TEST_P(ModuleStoreTest, StoredRowsMatchTheFiles)
{
    createAccount();
    // Copied by value, since the list it is taken from is a temporary that is gone after this
    // statement.
    const db::ModuleSql m = db::shippedModules().first();
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{m.dataNo}).toString(), m.sql);
    Dataset fields = conn->query(QStringLiteral("SELECT * FROM XTSqlField WHERE DataNo=? ORDER BY SerialNo"), Params{m.dataNo});
    ASSERT_EQ(fields.rowCount(), m.fields.size());
    for (const db::ModuleField &f : m.fields) {
        // Serial numbers start at 1 and dataset rows at 0, so serial 1 is row 0. This relies on
        // the ORDER BY SerialNo above and on the row count having been checked first.
        fields.moveTo(f.serialNo - 1);
        EXPECT_EQ(fields.text(QStringLiteral("SqFieldName")), f.fieldName);
        EXPECT_EQ(fields.text(QStringLiteral("CClientName")), f.caption);
        EXPECT_EQ(fields.toInt(QStringLiteral("ClientWidth")), f.width);
        EXPECT_EQ(fields.toBool(QStringLiteral("KeyFlag")), f.key);
        EXPECT_EQ(fields.toBool(QStringLiteral("ClientVisibleFlag")), f.visible);
        EXPECT_EQ(fields.toBool(QStringLiteral("ReadFlag")), f.readOnly);
    }
}

// Reloading restores the shipped texts but keeps user-defined reports and users' column settings.
TEST_P(ModuleStoreTest, ReloadKeepsOtherKeysAndUserSettings)
{
    createAccount();
    // SQLDE1 stands for a report the user defined: no shipped file has that key, so the reload
    // must leave both its text and its column row alone.
    conn->exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataType, Name, DataSql) VALUES ('SQLDE1', '自定义报表', '我的报表', 'SELECT 1')"));
    conn->exec(QStringLiteral("INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName) VALUES ('SQLDE1', 1, 'X')"));
    // Three kinds of change to shipped keys follow: a text to be put back, a caption and width
    // that must survive, and a deleted column row that must return.
    conn->exec(QStringLiteral("UPDATE XTSqlData SET DataSql='broken' WHERE DataNo='SQLUser'"));
    conn->exec(QStringLiteral("UPDATE XTSqlField SET CClientName='我的名称', ClientWidth=300 WHERE DataNo='SQLUser' AND SqFieldName='UserName'"));
    conn->exec(QStringLiteral("DELETE FROM XTSqlField WHERE DataNo='SQLXTTables' AND SerialNo=2"));

    db::loadModuleStore(*conn);

    const QList<db::ModuleSql> modules = db::shippedModules();
    // The one extra row is SQLDE1; a higher count would mean that the reload added copies instead
    // of updating.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM XTSqlData")).toInt(), modules.size() + 1);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM XTSqlField WHERE DataNo='SQLDE1'")).toInt(), 1);
    EXPECT_NE(conn->scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLUser'")).toString(), QStringLiteral("broken"));
    Dataset user = conn->query(QStringLiteral("SELECT * FROM XTSqlField WHERE DataNo='SQLUser' AND SqFieldName='UserName'"));
    ASSERT_EQ(user.rowCount(), 1);
    EXPECT_EQ(user.text(QStringLiteral("CClientName")), QStringLiteral("我的名称"));
    EXPECT_EQ(user.toInt(QStringLiteral("ClientWidth")), 300);
    // Matching counts show that the deleted row of SQLXTTables is back and that no module ended up
    // with doubled column rows.
    for (const db::ModuleSql &m : modules) {
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM XTSqlField WHERE DataNo=?"), Params{m.dataNo}).toInt(), m.fields.size())
            << m.dataNo.toStdString();
    }
}

// The client list once read every column of JBClient, the members' web-shop passwords among them;
// an upgrade gives a set still holding that text the one shipped now, and leaves a text an
// operator changed as it is.
TEST_P(ModuleStoreTest, AnUpgradeGivesTheClientListItsColumnsUnlessAnOperatorChangedIt)
{
    createAccount();
    const QString key = QStringLiteral("SQLClient");
    QString shipped;
    for (const db::ModuleSql &m : db::shippedModules())
        if (m.dataNo == key)
            shipped = m.sql;
    // Checks the premise first: if the shipped text still read every column or named the password
    // column, the cases below would prove nothing.
    ASSERT_FALSE(shipped.contains(QLatin1String("a.*")));
    ASSERT_FALSE(shipped.contains(QLatin1String("B2CUserPSW"), Qt::CaseInsensitive));
    // Rebuilds the older text from the shipped one by replacing everything from the leading SELECT
    // to the last b.TypeName. The dot has to match line ends too, as the column list may run over
    // several lines.
    const QString before = QString(shipped).replace(
        QRegularExpression(QStringLiteral("^SELECT .*b\\.TypeName"), QRegularExpression::DotMatchesEverythingOption), QStringLiteral("SELECT a.*, b.TypeName"));
    // If the pattern had matched nothing, both texts would be equal and the upgrade case would
    // pass without testing anything.
    ASSERT_NE(before, shipped);
    QString upgrade;
    // The migration is found by a part of its name among those for the current engine, so a new
    // version number does not break the test, but a rename does.
    for (const db::Migration &m : db::shippedMigrations(conn->driver().engineName()))
        if (m.name.contains(QLatin1String("client_list_columns")))
            upgrade = m.text;
    ASSERT_FALSE(upgrade.isEmpty());
    // The older text is replaced only on an exact match: one added blank at the end, or another
    // sort column, marks it as the operator's and keeps it. The last case shows that a set already
    // holding the new text is left unchanged.
    const struct {
        QString stored, upgraded;
    } cases[] = {
        {before, shipped},
        {before + QStringLiteral(" "), before + QStringLiteral(" ")},
        {QString(before).replace(QStringLiteral("ORDER BY a.ClientCode"), QStringLiteral("ORDER BY a.ClientName")),
         QString(before).replace(QStringLiteral("ORDER BY a.ClientCode"), QStringLiteral("ORDER BY a.ClientName"))},
        {shipped, shipped},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        conn->exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo=?"), Params{c.stored, key});
        // Runs the migration's SQL directly, so it takes effect in each case whatever schema
        // version the set has recorded.
        conn->execSchema(upgrade);
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{key}).toString(), c.upgraded);
    }
}

// The till-sales reports' texts as an earlier release shipped them (tests/data), which lacked
// payment kinds: an upgrade gives a set still holding one the text shipped now, and leaves a text
// an operator changed as it is.
TEST_P(ModuleStoreTest, AnUpgradeGivesTheTillReportsTheirPaymentKindsUnlessAnOperatorChangedTheText)
{
    createAccount();
    const QString folder = tavro::test::besideProgram(TAVRO_DATABASE_TEST_DATA "/till_payment_modules");
    QHash<QString, QString> shipped;
    for (const db::ModuleSql &m : db::shippedModules())
        shipped.insert(m.dataNo, m.sql);
    QString upgrade;
    for (const db::Migration &m : db::shippedMigrations(conn->driver().engineName()))
        if (m.name.contains(QLatin1String("till_payment_columns")))
            upgrade = m.text;
    ASSERT_FALSE(upgrade.isEmpty());
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.msql")}, QDir::Files, QDir::Name);
    // A fixed count keeps a missing or half-copied folder from passing, as the loop would then
    // have too little or nothing to check.
    ASSERT_EQ(files.size(), 5);
    for (const QString &file : files) {
        QFile f(folder + QLatin1Char('/') + file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        // The old files go through the same parser as the shipped ones, so line ends and trailing
        // blanks are treated alike; the migration compares the text word for word.
        const db::ModuleSql before = db::parseModuleFile(QString::fromUtf8(f.readAll()), file);
        // A key that is no longer shipped gives an empty string here, which the next line turns
        // into a failure.
        const QString now = shipped.value(before.dataNo);
        ASSERT_FALSE(now.isEmpty()) << file.toStdString();
        // Plays the operator's edit by putting 1 in front of each sort list. The check below makes
        // sure the text had an ORDER BY to change.
        const QString own = QString(before.sql).replace(QStringLiteral("ORDER BY "), QStringLiteral("ORDER BY 1, "));
        ASSERT_NE(own, before.sql);
        const struct {
            QString stored, upgraded;
        } cases[] = {
            {before.sql, now},
            {own, own},
            {now, now},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(before.dataNo.toStdString() + ": " + c.stored.toStdString());
            conn->exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo=?"), Params{c.stored, before.dataNo});
            conn->execSchema(upgrade);
            EXPECT_EQ(conn->scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{before.dataNo}).toString(), c.upgraded);
        }
    }
}

// Loading the shipped print templates again puts back each module's default of each name, once,
// and leaves the users' own templates and defaults of other names.
TEST_P(ModuleStoreTest, ReloadingTheDefaultTemplatesReplacesOnlyTheShippedDefaults)
{
    createAccount();
    const QList<db::ShippedReport> shipped = db::shippedReports();
    // With fewer than two reports, first and last would be the same one, and the changed and the
    // removed default could not be told apart.
    ASSERT_GE(shipped.size(), 2);
    // Keyed by module and name together, because a name identifies a template only within its
    // module.
    QHash<QPair<QString, QString>, QByteArray> want;
    for (const db::ShippedReport &r : shipped)
        want.insert({r.moduleNo, r.reportName}, r.report);
    const db::ShippedReport &changed = shipped.first();
    const db::ShippedReport &removed = shipped.last();
    // Sets up four situations: a shipped default overwritten, another deleted, a user's template
    // sharing a shipped name but not marked default, and a user's default under a name that is not
    // shipped.
    conn->exec(QStringLiteral("UPDATE XTReport SET Report=? WHERE ModuleNo=? AND ReportName=? AND IsDefault=1"),
               Params{QByteArray("changed"), changed.moduleNo, changed.reportName});
    conn->exec(QStringLiteral("DELETE FROM XTReport WHERE ModuleNo=? AND ReportName=? AND IsDefault=1"), Params{removed.moduleNo, removed.reportName});
    conn->exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report, IsDefault) VALUES (?, ?, ?, 0)"),
               Params{changed.moduleNo, changed.reportName, QByteArray("mine")});
    conn->exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report, IsDefault) VALUES (?, '我的默认', ?, 1)"),
               Params{changed.moduleNo, QByteArray("other")});

    // Loaded twice on purpose: a loader that only inserted would leave two defaults of one name,
    // which the counts below would catch.
    db::loadDefaultReports(*conn);
    db::loadDefaultReports(*conn);

    // The extra one is the user's own default 我的默认, which must still be there beside the shipped
    // ones.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM XTReport WHERE IsDefault=1")).toInt(), want.size() + 1);
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        const Dataset rows = conn->query(QStringLiteral("SELECT Report FROM XTReport WHERE ModuleNo=? AND ReportName=? AND IsDefault=1"),
                                         Params{it.key().first, it.key().second});
        ASSERT_EQ(rows.rowCount(), 1) << it.key().first.toStdString() << " " << it.key().second.toStdString();
        EXPECT_EQ(rows.value(0, 0).toByteArray(), it.value()) << it.key().first.toStdString() << " " << it.key().second.toStdString();
    }
    // Same module and name as the overwritten default, so this shows that the reload goes by
    // IsDefault as well and not by the name alone.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Report FROM XTReport WHERE ModuleNo=? AND ReportName=? AND IsDefault=0"),
                           Params{changed.moduleNo, changed.reportName}).toByteArray(), QByteArray("mine"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Report FROM XTReport WHERE ModuleNo=? AND ReportName='我的默认'"), Params{changed.moduleNo})
                  .toByteArray(), QByteArray("other"));
}

// The TEST_P bodies above run only through this instantiation.
TAVRO_INSTANTIATE_ENGINES(ModuleStoreTest);

} // namespace
