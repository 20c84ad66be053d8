/*
 * Checks the SQL side of datasets against a database: building insert templates, replacing
 * placeholders with literals, writing all rows, running statement lists and script files, and
 * copying tables between two connections. An insert template made from table and dataset is the
 * starting point for most writes; its placeholders are then either bound or replaced by text. A
 * recurring rule is all or nothing: when one row, statement or batch fails, the earlier ones are
 * undone. The later fixture builds on the first and adds reports and users for merging and copying
 * base data.
 */
#include "coretestsupport.h"
#include "tavro/test/errors.h"
#include "tavro/platform/sqltext.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace tavro;
using namespace tavro::core;

namespace {

// Holds what breaks careless SQL building: a quote, a semicolon, a comment start, something that
// looks like the placeholder :Qty, and quoted text.
const QString kNasty = QStringLiteral("O'Brien; -- :Qty 'x'");

Dataset lines(const QList<QVariantList> &rows, const QStringList &fields = {QStringLiteral("OrderNo"), QStringLiteral("SerialNo"),
                                                                          QStringLiteral("GoodsName"), QStringLiteral("Qty")})
{
    return coretest::datasetOf(fields, rows);
}

class DatasetSqlTest : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        // The type names in braces are not SQL, so the statement goes through execSchema and not
        // exec. The primary key is what later tests use to make an insert fail.
        db().execSchema(QStringLiteral("CREATE TABLE TstLine (OrderNo VARCHAR(20) NOT NULL, SerialNo INTEGER NOT NULL, "
                                       "GoodsName VARCHAR(50), Qty {DOUBLE}, Made {DATETIME}, PRIMARY KEY (OrderNo, SerialNo))"));
    }
    QString insertTemplate(const Dataset &ds) { return BuildInsertSQL(QStringLiteral("TstLine"), ds); }
    QString nameOf(int serial)
    {
        // Searches by SerialNo alone, so it suits tests in which the wanted number occurs once.
        return db().scalar(QStringLiteral("SELECT GoodsName FROM TstLine WHERE SerialNo=?"), Params{serial}).toString();
    }
    QString writeScript(const QString &text)
    {
        // The name comes from the test's database, so a second call in the same test overwrites
        // the first script.
        const QString path = tavro::test::scratchFolder() + QLatin1Char('/') + dbName + QStringLiteral(".sql");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Opened without text mode, so line ends reach the file as written. The file is closed
        // when f goes out of scope, before the caller can run the script.
        f.write(text.toUtf8());
        return path;
    }
};

TEST_P(DatasetSqlTest, BuildInsertSqlCoversTheColumnsBothHaveInTableOrder)
{
    // Extra is not in the table and GoodsName is not in the dataset, so both drop out. The order
    // is that of the table, although the dataset starts with qty.
    const Dataset ds = lines({}, {QStringLiteral("qty"), QStringLiteral("Extra"), QStringLiteral("OrderNo"), QStringLiteral("SerialNo")});
    EXPECT_EQ(insertTemplate(ds).toLower(), QStringLiteral("insert into tstline(orderno,serialno,qty) values(:orderno,:serialno,:qty)"));
    EXPECT_EQ(insertTemplate(lines({}, {QStringLiteral("Nothing")})), QString());
    EXPECT_EQ(BuildInsertSQL(QStringLiteral("NoSuchTable"), ds), QString());
    // An unknown table or one without common columns gives an empty template, but a name that is
    // more than an identifier is refused with an error.
    EXPECT_THROW(BuildInsertSQL(QStringLiteral("TstLine t"), ds), DbError);
}

TEST_P(DatasetSqlTest, SubstituteFieldParamsWritesLiteralsThatRunAsValidSql)
{
    const struct {
        QVariant value;
        const char *literal;
    } cases[] = {
        {QVariant(), "Null"},
        {QStringLiteral("AB"), "'AB'"},
        {5, "5"},
        {2.5, "2.5"},
        {true, "1"},
        {QStringLiteral("O'Brien"), "'O''Brien'"},
        {QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "'2024-03-05 00:00:00'"},
    };
    for (const auto &c : cases) {
        // Qty is left out of the row; just GoodsName matters for the template used here.
        Dataset ds = lines({{QStringLiteral("A1"), 1, c.value}});
        EXPECT_EQ(SubstituteFieldParams(QStringLiteral("values(:GoodsName)"), ds), QStringLiteral("values(%1)").arg(QString::fromUtf8(c.literal)));
    }
    // Placeholders are found without regard to letter case; a placed literal is not searched again,
    // and a colon inside quoted text is no placeholder.
    Dataset ds = lines({{QStringLiteral("A1"), 1, kNasty, 3}});
    // Three cases in one: ':Qty' in quotes stays, :goodsname becomes the quoted text, and the :Qty
    // inside that text is not replaced by 3. Only the last :QTY is.
    EXPECT_EQ(SubstituteFieldParams(QStringLiteral("select ':Qty', :goodsname, :QTY"), ds),
              QStringLiteral("select ':Qty', 'O''Brien; -- :Qty ''x''', 3"));
    // The same text goes through the whole path, from template to literal to table, and must come
    // back unchanged.
    const QString sql = SubstituteFieldParams(insertTemplate(ds), ds);
    db().exec(sql);
    EXPECT_EQ(nameOf(1), kNasty);
    EXPECT_THROW(SubstituteFieldParams(QStringLiteral(":Missing"), ds), DbError);
    // Binary data has no literal form here, so it raises an error just as an unknown field does.
    Dataset blob = lines({{QByteArray("\x01\x02", 2)}}, {QStringLiteral("Data")});
    EXPECT_THROW(SubstituteFieldParams(QStringLiteral(":Data"), blob), DbError);
}

TEST_P(DatasetSqlTest, ExecInsertForAllRowsBindsEveryRowInOneTransaction)
{
    Dataset ds = lines({{QStringLiteral("A1"), 1, kNasty, 2.5}, {QStringLiteral("A1"), 2, QVariant(), QVariant()}, {QStringLiteral("A1"), 3, QStringLiteral("AB"), 5}});
    EXPECT_EQ(ExecInsertForAllRows(insertTemplate(ds), ds), 3);
    EXPECT_EQ(nameOf(1), kNasty);
    // A null in the dataset must arrive as a real null, not as empty text.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT GoodsName FROM TstLine WHERE SerialNo=2")).isNull());
    // 2.5 + 5; sum() passes over the null of row 2.
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT sum(Qty) FROM TstLine")).toDouble(), 7.5);

    // A failing row (duplicate key) leaves none of the dataset's rows.
    Dataset dup = lines({{QStringLiteral("B1"), 1, QStringLiteral("x")}, {QStringLiteral("A1"), 1, QStringLiteral("y")}});
    EXPECT_THROW(ExecInsertForAllRows(insertTemplate(dup), dup), DbError);
    EXPECT_EQ(count(db(), QStringLiteral("TstLine")), 3);

    // Only the rows a filter shows are written; an empty dataset writes nothing.
    Dataset filtered = lines({{QStringLiteral("C1"), 1, QStringLiteral("keep")}, {QStringLiteral("C1"), 2, QStringLiteral("skip")}});
    SetDatasetFilter(filtered, QStringLiteral("GoodsName='keep'"));
    EXPECT_EQ(ExecInsertForAllRows(insertTemplate(filtered), filtered), 1);
    EXPECT_EQ(ExecInsertForAllRows(insertTemplate(filtered), lines({})), 0);
    // The 3 rows from above plus the one the filter let through.
    EXPECT_EQ(count(db(), QStringLiteral("TstLine")), 4);
}

TEST_P(DatasetSqlTest, ExecSqlBatchRunsAllOrNothingAndClearsTheList)
{
    // The second entry holds two statements separated by a semicolon, and both must run.
    QStringList batch{QStringLiteral("INSERT INTO TstLine (OrderNo, SerialNo, GoodsName) VALUES ('A1', 1, 'O''Brien')"),
                      QStringLiteral("UPDATE TstLine SET Qty=2 WHERE SerialNo=1; INSERT INTO TstLine (OrderNo, SerialNo) VALUES ('A1', 2)")};
    ExecSQLBatch(batch);
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_EQ(count(db(), QStringLiteral("TstLine")), 2);
    EXPECT_EQ(nameOf(1), QStringLiteral("O'Brien"));

    QStringList failing{QStringLiteral("INSERT INTO TstLine (OrderNo, SerialNo) VALUES ('B1', 1)"),
                        QStringLiteral("INSERT INTO TstLine (OrderNo, SerialNo) VALUES ('A1', 1)")};
    EXPECT_THROW(ExecSQLBatch(failing), DbError);
    // Only success clears the list; after an error the caller still has all its statements.
    EXPECT_EQ(failing.size(), 2);
    EXPECT_EQ(count(db(), QStringLiteral("TstLine")), 2);

    // Inside the caller's transaction the list goes with the caller's rollback.
    QStringList inner{QStringLiteral("INSERT INTO TstLine (OrderNo, SerialNo) VALUES ('C1', 1)")};
    db().begin();
    ExecSQLBatch(inner);
    db().rollback();
    EXPECT_EQ(count(db(), QStringLiteral("TstLine")), 2);
}

TEST_P(DatasetSqlTest, ScriptFilesRunBatchByBatch)
{
    // A line with GO ends a batch, in either letter case, and a batch without text is skipped. In
    // the first script the last batch has no GO after it and holds two statements, giving 1 + 2 =
    // 3 rows.
    const struct {
        const char *name;
        const char *script;
        int rows;
    } cases[] = {
        {"last batch without GO", "INSERT INTO TstLine (OrderNo, SerialNo) VALUES ('A', 1)\r\nGO\r\n"
                                  "INSERT INTO TstLine (OrderNo, SerialNo) VALUES ('A', 2);\nINSERT INTO TstLine (OrderNo, SerialNo) VALUES ('A', 3)", 3},
        {"lower-case go and empty batches", "go\nGO\nINSERT INTO TstLine (OrderNo, SerialNo, GoodsName) VALUES ('A', 1, 'a:b')\ngo\n", 1},
    };
    for (const auto &c : cases) {
        db().exec(QStringLiteral("DELETE FROM TstLine"));
        EXPECT_NO_THROW(ExecSqlScriptFile(db(), writeScript(QString::fromUtf8(c.script)))) << c.name;
        EXPECT_EQ(count(db(), QStringLiteral("TstLine")), c.rows) << c.name;
    }
    // The colon is ordinary text in a script; no parameter is looked for.
    EXPECT_EQ(nameOf(1), QStringLiteral("a:b"));

    // A line " GO" with a leading blank is no separator: here it is part of a text literal.
    db().exec(QStringLiteral("DELETE FROM TstLine"));
    ExecSqlScriptFile(db(), writeScript(QStringLiteral("INSERT INTO TstLine (OrderNo, SerialNo, GoodsName) VALUES ('A', 1, 'x\n GO\ny')\nGO\n")));
    // The script was written with plain line feeds but the stored text has carriage returns as
    // well: the lines of a batch are joined again with CR LF.
    EXPECT_EQ(nameOf(1), QStringLiteral("x\r\n GO\r\ny"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(DatasetSqlTest, AScriptWhoseThirdBatchFailsLeavesNothingOfTheFirstTwo)
{
    // The first batch creates a table, so the check below also proves that schema changes are
    // undone along with the rows.
    const QString script = QStringLiteral("CREATE TABLE TstMade (a INTEGER)\nGO\n"
                                          "INSERT INTO TstLine (OrderNo, SerialNo) VALUES ('A', 1)\nGO\n"
                                          "INSERT INTO NoSuchTable VALUES (1)\nGO\n"
                                          "INSERT INTO TstLine (OrderNo, SerialNo) VALUES ('A', 2)\n");
    // Only the start is compared, because what follows depends on the cause of the failure.
    EXPECT_TRUE(tavro::test::raisedText([&] { ExecSqlScriptFile(db(), writeScript(script)); })
                    .startsWith(QStringLiteral("执行SQL脚本文件错误！原因：")));
    EXPECT_EQ(count(db(), QStringLiteral("TstLine")), 0);
    EXPECT_FALSE(TableExists(db(), QStringLiteral("TstMade")));

    const QString missing = tavro::test::scratchFolder() + QStringLiteral("/none.sql");
    EXPECT_EQ(tavro::test::raisedText([&] { ExecSqlScriptFile(db(), missing); }), QStringLiteral("文件%1不存在!").arg(missing));
    // Failures are raised to the caller; the helper itself shows no message.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(DatasetSqlTest, DeleteFromTableAndTableExists)
{
    Dataset ds = lines({{QStringLiteral("A"), 1}, {QStringLiteral("A"), 2}, {QStringLiteral("B"), 1}});
    ExecInsertForAllRows(insertTemplate(ds), ds);
    // Two of the three rows belong to order A. The next call has no condition and removes all that
    // is left, which is 1.
    EXPECT_EQ(DeleteFromTable(db(), QStringLiteral("TstLine"), QStringLiteral("OrderNo=") + sql::quote(QStringLiteral("A"))), 2);
    EXPECT_EQ(DeleteFromTable(db(), QStringLiteral("TstLine")), 1);
    // The table name becomes part of the statement, so anything beyond a plain name is refused.
    EXPECT_THROW(DeleteFromTable(db(), QStringLiteral("TstLine; DROP TABLE JBUser")), DbError);

    db().exec(QStringLiteral("CREATE VIEW V_Tst AS SELECT OrderNo FROM TstLine"));
    // Names are matched without regard to letter case, and a view does not count as a table.
    EXPECT_TRUE(TableExists(db(), QStringLiteral("tstline")));
    EXPECT_TRUE(TableExists(db(), QStringLiteral("XTREPORT")));
    EXPECT_FALSE(TableExists(db(), QStringLiteral("V_Tst")));
    EXPECT_FALSE(TableExists(db(), QStringLiteral("NoSuchTable")));
}

TEST_P(DatasetSqlTest, CopyTableRowsBetweenConnections)
{
    Connection &dst = otherDatabase();
    // Differs from the source on purpose: Qty is missing, Other is extra, and there is no primary
    // key. Copying therefore has to keep to the common columns, and order A can be written twice.
    dst.execSchema(QStringLiteral("CREATE TABLE TstLine (OrderNo VARCHAR(20), SerialNo INTEGER, GoodsName VARCHAR(50), Other VARCHAR(10))"));
    Dataset ds = lines({{QStringLiteral("A"), 1, kNasty, 1}, {QStringLiteral("B"), 1, QStringLiteral("b"), 2}});
    ExecInsertForAllRows(insertTemplate(ds), ds);

    // A destination table that does not exist means zero rows copied, not an error.
    EXPECT_EQ(CopyTableRows(db(), dst, QStringLiteral("TstLine"), QStringLiteral("NoSuchTable")), 0);
    EXPECT_EQ(CopyTableRows(db(), dst, QStringLiteral("TstLine"), QStringLiteral("TstLine"), QStringLiteral("OrderNo=") + sql::quote(QStringLiteral("A"))), 1);
    EXPECT_EQ(dst.scalar(QStringLiteral("SELECT GoodsName FROM TstLine")).toString(), kNasty);
    EXPECT_EQ(CopyTableRows(db(), dst, QStringLiteral("TstLine"), QStringLiteral("TstLine")), 2);
    // 1 row from the filtered copy and 2 from the full one; copying adds to what is there and does
    // not clear the table first.
    EXPECT_EQ(count(dst, QStringLiteral("TstLine")), 3);
}

// Adds the rows for tests that work with two databases, so each helper takes the connection it
// writes to or reads from.
class BaseDataTest : public DatasetSqlTest {
protected:
    void addReport(Connection &c, const QString &module, const QString &name, const QByteArray &body)
    {
        // ReportNo is not given, so the database has to number the template itself; the merge test
        // depends on that. The body is bound as bytes, which keeps zero bytes in it.
        c.exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report) VALUES (?, ?, ?)"), Params{module, name, body});
    }
    QByteArray report(Connection &c, const QString &module, const QString &name)
    {
        return c.scalar(QStringLiteral("SELECT Report FROM XTReport WHERE ModuleNo=? AND ReportName=?"), Params{module, name}).toByteArray();
    }
    void addUser(Connection &c, const QString &no, const QString &name)
    {
        c.exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES (?, ?, ?)"), Params{no, no, name});
    }
};

TEST_P(BaseDataTest, MergeReportTemplatesKeepsTheDestinationsOwnAndAddsTheRest)
{
    Connection &dst = otherDatabase();
    addReport(dst, QStringLiteral("M"), QStringLiteral("A"), "dst A");
    addReport(db(), QStringLiteral("M"), QStringLiteral("A"), "src A");
    // The length is given because the body contains a zero byte: s, r, c, zero and B make 5, while
    // a plain literal would end after 3.
    addReport(db(), QStringLiteral("M"), QStringLiteral("B"), QByteArray("src\0B", 5));
    addReport(db(), QStringLiteral("N"), QStringLiteral("A"), "src N A");
    addReport(db(), QStringLiteral("M"), QStringLiteral("XA"), "src XA");  // one letter more than A: no clash

    MergeReportTemplates(db(), dst);
    // The destination's own M/A plus M/B, N/A and M/XA. A clash needs both module and name to be
    // equal, so N/A is added although the name A is taken in M.
    EXPECT_EQ(count(dst, QStringLiteral("XTReport")), 4);
    EXPECT_EQ(report(dst, QStringLiteral("M"), QStringLiteral("A")), QByteArray("dst A"));
    EXPECT_EQ(report(dst, QStringLiteral("M"), QStringLiteral("B")), QByteArray("src\0B", 5));
    EXPECT_EQ(report(dst, QStringLiteral("N"), QStringLiteral("A")), QByteArray("src N A"));
    // Both databases number their templates by themselves, so numbers taken over from the source
    // could collide. Four different ones show that this did not happen.
    EXPECT_EQ(dst.scalar(QStringLiteral("SELECT count(DISTINCT ReportNo) FROM XTReport")).toInt(), 4);

    // Merging again adds nothing; the destination keeps numbering new templates itself.
    MergeReportTemplates(db(), dst);
    EXPECT_EQ(count(dst, QStringLiteral("XTReport")), 4);
    addReport(dst, QStringLiteral("M"), QStringLiteral("C"), "dst C");
    // The template added after the merge must get a number that none of the merged ones uses.
    EXPECT_EQ(dst.scalar(QStringLiteral("SELECT count(DISTINCT ReportNo) FROM XTReport")).toInt(), 5);
}

TEST_P(BaseDataTest, CopyAccountBaseDataReplacesTheBaseTablesFromTheRegistry)
{
    Connection &dst = otherDatabase();
    // User 900 and the log entry exist only in the destination. The user has to give way to the
    // source's two, and the log has to end up empty.
    addUser(dst, QStringLiteral("900"), QStringLiteral("old"));
    dst.exec(QStringLiteral("INSERT INTO XTUserLog (UserNo, ActionContent) VALUES ('900', 'old log')"));
    addUser(db(), QStringLiteral("001"), QStringLiteral("O'Brien"));
    addUser(db(), QStringLiteral("002"), QStringLiteral("Li"));
    addReport(db(), QStringLiteral("M"), QStringLiteral("B"), "src B");
    // XTUpgrade is never copied, even when the registry lets it; a listed table this schema
    // lacks is passed over.
    db().exec(QStringLiteral("UPDATE XTTables SET SysDefault=0 WHERE TableName='XTUpgrade'"));
    db().exec(QStringLiteral("INSERT INTO XTTables (TableName, TType, TLevel, SysDefault) VALUES ('JBNotYet', 1, 2, 0)"));
    // Taken before the copy, because the number of version rows depends on the schema and only has
    // to stay the same.
    const int versions = count(dst, QStringLiteral("XTUpgrade"));

    CopyAccountBaseData(db(), dst);
    EXPECT_EQ(dst.scalar(QStringLiteral("SELECT UserName FROM JBUser WHERE UserNo='001'")).toString(), QStringLiteral("O'Brien"));
    EXPECT_EQ(count(dst, QStringLiteral("JBUser")), 2);
    EXPECT_EQ(count(dst, QStringLiteral("XTUserLog")), 0);
    EXPECT_EQ(count(dst, QStringLiteral("XTUpgrade")), versions);
    EXPECT_EQ(report(dst, QStringLiteral("M"), QStringLiteral("B")), QByteArray("src B"));
}

TEST_P(BaseDataTest, CopyAccountBaseDataLeavesNothingWhenACopyFails)
{
    Connection &dst = otherDatabase();
    addUser(dst, QStringLiteral("900"), QStringLiteral("old"));
    addUser(db(), QStringLiteral("001"), QStringLiteral("new"));
    // A listed table whose rows clash with the destination's own makes the copy fail late.
    for (Connection *c : {&db(), &dst}) {
        c->exec(QStringLiteral("CREATE TABLE TstKey (k VARCHAR(10) PRIMARY KEY)"));
        c->exec(QStringLiteral("INSERT INTO TstKey VALUES ('1')"));
    }
    db().exec(QStringLiteral("INSERT INTO XTTables (TableName, TType, TLevel, SysDefault) VALUES ('TstKey', 1, 8, 0)"));

    EXPECT_THROW(CopyAccountBaseData(db(), dst), DbError);
    // The transaction must be closed on the error path as well, or later work on this connection
    // would become part of it.
    EXPECT_FALSE(dst.inTransaction());
    // The old user was replaced before the failure and must be back. The query has no condition,
    // so it relies on this being the only row, which the count below confirms.
    EXPECT_EQ(dst.scalar(QStringLiteral("SELECT UserName FROM JBUser")).toString(), QStringLiteral("old"));
    EXPECT_EQ(count(dst, QStringLiteral("JBUser")), 1);
}

TAVRO_INSTANTIATE_ENGINES(DatasetSqlTest);
// gtest instantiates by suite name, so the derived fixture needs its own line; the base fixture's
// tests are not run a second time through it.
TAVRO_INSTANTIATE_ENGINES(BaseDataTest);

TEST(TableNameFromSql, TheWordAfterTheFirstFrom)
{
    // The result is in lower case. Line breaks separate words like blanks do, FromDate is not
    // taken for from, a comma ends the name, and a statement without from gives an empty text.
    const struct {
        const char *sql;
        const char *table;
    } cases[] = {
        {"Select a.*, b.GoodsName From JHOrder a left join JBGoods b on a.GoodsNo=b.GoodsNo Where %s", "jhorder"},
        {"select *\r\nfrom\r\nJBGoods\r\nwhere 1=1", "jbgoods"},
        {"select * from XTUserLog", "xtuserlog"},
        {"select FromDate, ToDate from CKCheck where %s", "ckcheck"},
        {"select * from JBColor,JBSize", "jbcolor"},
        {"select 1", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TableNameFromSQL(QString::fromLatin1(c.sql)), QString::fromLatin1(c.table)) << c.sql;
}

} // namespace
