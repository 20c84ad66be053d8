#include "accounttest.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/test/programfolder.h"

#include <QFile>
#include <QRegularExpression>
#include <gmock/gmock.h>

using namespace tavro;
using namespace tavro::test;
using ::testing::HasSubstr;

namespace {

TEST(MetadataFile, ParsesQuotedEmptyNullAndCommentedLines)
{
    const QString text = QStringLiteral("# a comment\r\n"
                                        "\n"
                                        "[XTFCondition] ModuleNo, FieldsName, CFieldName\r\n"
                                        "frmA,  a.Code , 编号\n"
                                        "  # indented comment\n"
                                        "frmA, \"COALESCE(a.Name, '')\", \" 名称 \"\n"
                                        "frmA, \"say \"\"hi\"\"\", NULL\n"
                                        "frmA, \"NULL\", \n"
                                        "[JBBill] BillName, PreNo\n"
                                        "XSOrder, \"\"\n");
    const QList<db::MetadataSection> s = db::parseMetadataFile(text, QStringLiteral("a.meta"));
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].table, QStringLiteral("XTFCondition"));
    EXPECT_EQ(s[0].line, 3);
    EXPECT_EQ(s[0].columns, (QStringList{QStringLiteral("ModuleNo"), QStringLiteral("FieldsName"), QStringLiteral("CFieldName")}));
    ASSERT_EQ(s[0].rows.size(), 4);
    EXPECT_EQ(s[0].rowLines, (QList<int>{4, 6, 7, 8}));
    EXPECT_EQ(s[0].rows[0], (QVariantList{QStringLiteral("frmA"), QStringLiteral("a.Code"), QStringLiteral("编号")}));
    EXPECT_EQ(s[0].rows[1].at(1).toString(), QStringLiteral("COALESCE(a.Name, '')"));
    EXPECT_EQ(s[0].rows[1].at(2).toString(), QStringLiteral(" 名称 "));
    EXPECT_EQ(s[0].rows[2].at(1).toString(), QStringLiteral("say \"hi\""));
    EXPECT_TRUE(s[0].rows[2].at(2).isNull());
    EXPECT_EQ(s[0].rows[3].at(1).toString(), QStringLiteral("NULL"));
    EXPECT_FALSE(s[0].rows[3].at(2).isNull());
    EXPECT_EQ(s[0].rows[3].at(2).toString(), QString());
    EXPECT_EQ(s[1].table, QStringLiteral("JBBill"));
    EXPECT_FALSE(s[1].rows[0].at(1).isNull());
    EXPECT_EQ(s[1].rows[0].at(1).toString(), QString());
}

TEST(MetadataFile, RefusesMalformedTextNamingFileAndLine)
{
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"410001, 4100\n", "a.meta第1行：数据行之前应有表头"},
        {"[XTModule ModuleId\n", "a.meta第1行：表头应为"},
        {"[JBUser] UserNo\n", "表JBUser不是可由系统数据文件填写的表"},
        {"[XTModule] ModuleId, Module-No\n", "字段名“Module-No”无效"},
        {"[XTModule] ModuleId, moduleid\n", "字段“moduleid”重复"},
        {"[XTModule] ModuleId, GroupNo\n1\n", "a.meta第2行：有1个值，表头有2个字段"},
        {"[XTModule] ModuleId, GroupNo\n\n1, 2, 3\n", "a.meta第3行：有3个值，表头有2个字段"},
        {"[XTModule] ModuleId, GroupNo\n1, \"2\n", "引号没有结束"},
        {"[XTModule] ModuleId, GroupNo\n1, \"2\" x\n", "引号后应为逗号"},
        {"[XTModule] ModuleId, GroupNo\n1, a\"b\n", "含引号的值须整个用引号括起"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const DbError e = thrownBy([&] { db::parseMetadataFile(QString::fromUtf8(c.text), QStringLiteral("a.meta")); });
        EXPECT_THAT(e.text().toStdString(), HasSubstr(c.message));
    }
}

// Every shipped file parses and every table the loader fills has shipped rows; no migration writes
// rows into these tables or the module SQL store.
TEST(MetadataFile, ShippedFilesFillTheMetadataTablesAndMigrationsOnlyTheirSchema)
{
    const QList<db::MetadataSection> sections = db::shippedMetadata();
    QSet<QString> tables;
    for (const db::MetadataSection &s : sections)
        tables.insert(s.table);
    for (const QString &t : db::metadataTables())
        EXPECT_TRUE(tables.contains(t)) << "no file ships rows of " << t.toStdString();

    // The module SQL store's tables are filled by their own files.
    const QStringList names = db::metadataTables() << QStringLiteral("XTSqlData") << QStringLiteral("XTSqlField");
    const QRegularExpression write(QStringLiteral("\\b(INSERT\\s+INTO|UPDATE|DELETE\\s+FROM)\\s+(%1)\\b").arg(names.join(QLatin1Char('|'))),
                                   QRegularExpression::CaseInsensitiveOption);
    // The one write a migration may make there: a module's text replaced where the set still holds
    // the text shipped before it, word for word (the store is loaded only at creation, and an
    // operator's own text is theirs).
    const QRegularExpression oldShippedText(QStringLiteral("UPDATE\\s+XTSqlData\\s+SET\\s+DataSql\\s*=\\s*'(?:[^']|'')*'\\s*"
                                                           "WHERE\\s+DataNo\\s*=\\s*'[^']+'\\s+AND\\s+DataSql\\s*=\\s*'(?:[^']|'')*'\\s*;"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
        for (const db::Migration &m : db::shippedMigrations(engine)) {
            for (auto it = write.globalMatch(m.text); it.hasNext();) {
                const QRegularExpressionMatch w = it.next();
                const bool allowed = oldShippedText.match(m.text, w.capturedStart(), QRegularExpression::NormalMatch,
                                                          QRegularExpression::AnchorAtOffsetMatchOption)
                                         .hasMatch();
                EXPECT_TRUE(allowed) << m.name.toStdString() << " writes metadata rows: " << w.captured(0).toStdString();
            }
        }
    }
}

class MetadataTest : public AccountTest {
protected:
    // A table's rows as text lines in a stable order; the identity column of the query fields is
    // left out (its values differ between sets) but gives the order within a module.
    static QStringList rowsOf(Connection &c, const QString &table)
    {
        const bool conditions = table.compare(QLatin1String("XTFCondition"), Qt::CaseInsensitive) == 0;
        QStringList columns = c.columnNames(table);
        if (conditions)
            columns.removeIf([](const QString &n) { return n.compare(QLatin1String("FilterID"), Qt::CaseInsensitive) == 0; });
        const QString order = conditions ? QStringLiteral(" ORDER BY ModuleNo, FilterID") : QStringLiteral(" ORDER BY ") + columns.first();
        Dataset ds = c.query(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table) + order);
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r) {
            QStringList values;
            for (const QString &col : columns) {
                const QVariant v = ds.value(r, col);
                values << col.toLower() + QLatin1Char('=') + (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            out << values.join(QLatin1Char('|'));
        }
        if (!conditions)
            out.sort();
        return out;
    }

    static QMap<QString, QStringList> metadataOf(Connection &c)
    {
        QMap<QString, QStringList> out;
        for (const QString &t : db::metadataTables())
            out.insert(t, rowsOf(c, t));
        return out;
    }

    void expectSameMetadata(const QMap<QString, QStringList> &actual, const QMap<QString, QStringList> &expected)
    {
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(actual.value(it.key()).join(QLatin1Char('\n')).toStdString(), it.value().join(QLatin1Char('\n')).toStdString()) << it.key().toStdString();
    }

    // A new empty database; conn is left on it.
    QString emptyDatabase(const QString &prefix)
    {
        const QString name = track(uniqueDatabaseName(prefix));
        conn->useDatabase(QString());
        conn->createDatabase(name);
        conn->useDatabase(name);
        return name;
    }

    int count(const QString &sql, const Params &params = {}) { return conn->scalar(sql, params).toInt(); }
};

// The migrations as programs before the metadata files shipped them: each version's own schema
// plus the rows it then wrote into the metadata tables (tests/data/legacy_metadata.sql, one
// "-- @version N" block per version).
QList<db::Migration> legacyMigrations(const QString &engine)
{
    QFile f(tavro::test::besideProgram(TAVRO_DATABASE_TEST_DATA "/legacy_metadata.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("cannot read ") + f.fileName());
    QMap<int, QString> rows;
    int version = 0;
    static const QRegularExpression marker(QStringLiteral("^-- @version (\\d+)$"));
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const auto m = marker.match(line);
        if (m.hasMatch())
            version = m.captured(1).toInt();
        else
            rows[version] += line + QLatin1Char('\n');
    }
    QList<db::Migration> out = db::shippedMigrations(engine);
    for (db::Migration &m : out)
        m.text += QLatin1Char('\n') + rows.value(m.version);
    return out;
}

// A set made at any earlier version (with the rows that version's program wrote) holds no row
// the files have dropped or changed, and upgraded it ends with the metadata rows of a new set,
// keeping its document counters.
TEST_P(MetadataTest, SetsOfEveryEarlierVersionUpgradeToTheRowsOfANewSet)
{
    createAccount();
    const QMap<QString, QStringList> fresh = metadataOf(*conn);
    ASSERT_GT(fresh.value(QStringLiteral("XTModule")).size(), 0);
    ASSERT_GT(fresh.value(QStringLiteral("XTFCondition")).size(), 0);

    const QList<db::Migration> legacy = legacyMigrations(conn->driver().engineName());
    const int latest = db::latestSchemaVersion();
    // One set climbs the versions as that program left them, one at a time; at each it is
    // upgraded and compared under a savepoint, then rolled back to that version for the next.
    emptyDatabase(QStringLiteral("v"));
    Transaction climb(*conn);
    for (int step = 0; step < legacy.size() && legacy[step].version < latest; ++step) {
        const int version = legacy[step].version;
        SCOPED_TRACE(version);
        db::applyMigrations(*conn, legacy, version);
        ASSERT_EQ(db::schemaVersion(*conn), version);
        ASSERT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM XTUpgrade")).toInt(), step + 1);
        Transaction upgrade(*conn);
        // Groups written before the rights editor existed hid themselves from it (VisableFlag 1);
        // the files show them now, and the upgrade takes that over.
        if (conn->tableExists(QStringLiteral("XTModuleGroup")))
            conn->exec(QStringLiteral("UPDATE XTModuleGroup SET VisableFlag=0"));
        // What that version's program wrote is all still shipped, with the same values.
        for (const QString &table : db::metadataTables()) {
            if (!conn->tableExists(table))
                continue;
            for (const QString &row : rowsOf(*conn, table))
                EXPECT_TRUE(fresh.value(table).contains(row)) << table.toStdString() << " row no longer shipped: " << row.toStdString();
        }
        const bool counters = conn->tableExists(QStringLiteral("JBBill")) && count(QStringLiteral("SELECT COUNT(*) FROM JBBill")) > 0;
        if (counters)
            conn->exec(QStringLiteral("UPDATE JBBill SET OrderNo=7 WHERE BillName='JHOrder'"));

        db::migrate(*conn);
        EXPECT_EQ(db::schemaVersion(*conn), latest);
        QMap<QString, QStringList> upgraded = metadataOf(*conn);
        if (counters) {
            EXPECT_EQ(count(QStringLiteral("SELECT OrderNo FROM JBBill WHERE BillName='JHOrder'")), 7);
            conn->exec(QStringLiteral("UPDATE JBBill SET OrderNo=0 WHERE BillName='JHOrder'"));
            upgraded = metadataOf(*conn);
        }
        expectSameMetadata(upgraded, fresh);
        if (HasFailure())
            return;
        upgrade.rollback();
    }
}

// Loading again puts back what was changed, removed or added by hand, keeps the query fields'
// order, rewrites nothing that is as shipped, and leaves the document counters to the set.
TEST_P(MetadataTest, LoadingAgainRestoresShippedRowsAndKeepsCounters)
{
    db::migrate(*conn);
    const QMap<QString, QStringList> shipped = metadataOf(*conn);
    const auto filterIds = [&](const QString &module) {
        QStringList ids;
        Dataset ds = conn->query(QStringLiteral("SELECT FilterID FROM XTFCondition WHERE ModuleNo=? ORDER BY FilterID"), Params{module});
        for (int r = 0; r < ds.rowCount(); ++r)
            ids << ds.value(r, QStringLiteral("FilterID")).toString();
        return ids;
    };
    const QStringList untouchedIds = filterIds(QStringLiteral("frmGoodsInfo"));
    ASSERT_FALSE(untouchedIds.isEmpty());

    conn->exec(QStringLiteral("UPDATE XTModule SET ModuleName='改过', GroupNo='9999' WHERE ModuleNo='frmBuyOrder'"));
    conn->exec(QStringLiteral("DELETE FROM XTGroupRight WHERE GroupNo='4100' AND RightTypeNo='07'"));
    conn->exec(QStringLiteral("INSERT INTO XTModule (ModuleId, GroupNo, ModuleNo, ModuleName, IsMain) VALUES ('999999', '4100', 'frmGone', '旧模块', 1)"));
    conn->exec(QStringLiteral("INSERT INTO XTModuleGroup (GroupNo, GropName) VALUES ('9999', '旧组')"));
    conn->exec(QStringLiteral("UPDATE XTTables SET TLevel=5 WHERE TableName='JHOrderDetail'"));
    conn->exec(QStringLiteral("UPDATE XTSysRight SET SysFlag=NULL WHERE RightTypeNo='01'"));
    // The picker's first field taken out and put back: it would now come last.
    conn->exec(QStringLiteral("DELETE FROM XTFCondition WHERE ModuleNo='frmSelectBOrder' AND FieldsName='a.OrderNo'"));
    conn->exec(QStringLiteral("INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) VALUES ('frmSelectBOrder', 'a.OrderNo', '单据编号', 1, 1, 0)"));
    conn->exec(QStringLiteral("INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName) VALUES ('frmGone', 'a.X', 'x')"));
    conn->exec(QStringLiteral("UPDATE JBBill SET OrderNo=12, PreNo='ZZ' WHERE BillName='JHOrder'"));
    conn->exec(QStringLiteral("DELETE FROM JBBill WHERE BillName='XSOrder'"));

    db::loadSystemMetadata(*conn);
    QMap<QString, QStringList> now = metadataOf(*conn);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT PreNo FROM JBBill WHERE BillName='JHOrder'")).toString(), QStringLiteral("ZZ"));
    EXPECT_EQ(count(QStringLiteral("SELECT OrderNo FROM JBBill WHERE BillName='JHOrder'")), 12);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM JBBill WHERE BillName='XSOrder'")), 1);
    conn->exec(QStringLiteral("UPDATE JBBill SET OrderNo=0, PreNo='JD' WHERE BillName='JHOrder'"));
    now = metadataOf(*conn);
    expectSameMetadata(now, shipped);
    EXPECT_EQ(filterIds(QStringLiteral("frmGoodsInfo")), untouchedIds);

    db::loadSystemMetadata(*conn);
    expectSameMetadata(metadataOf(*conn), shipped);
    EXPECT_EQ(filterIds(QStringLiteral("frmGoodsInfo")), untouchedIds);
}

// A row that leaves the files leaves the sets; a changed value reaches them; bad values and
// keys shipped twice are refused before anything changes.
TEST_P(MetadataTest, FollowsTheFilesAndRefusesBadRows)
{
    db::migrate(*conn);
    QList<db::MetadataSection> sections = db::shippedMetadata();
    for (db::MetadataSection &s : sections) {
        if (s.table != QLatin1String("XTModule"))
            continue;
        for (int r = int(s.rows.size()) - 1; r >= 0; --r) {
            const QString moduleNo = s.rows[r].at(s.columns.indexOf(QStringLiteral("ModuleNo"))).toString();
            if (moduleNo == QLatin1String("frmBuyOrder"))
                s.rows[r][s.columns.indexOf(QStringLiteral("ModuleName"))] = QStringLiteral("进货订单");
            if (moduleNo == QLatin1String("frmSetColumns")) {
                s.rows.removeAt(r);
                s.rowLines.removeAt(r);
            }
        }
    }
    db::loadSystemMetadata(*conn, sections);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT ModuleName FROM XTModule WHERE ModuleNo='frmBuyOrder'")).toString(), QStringLiteral("进货订单"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM XTModule WHERE ModuleNo='frmSetColumns'")), 0);

    const QMap<QString, QStringList> before = metadataOf(*conn);
    const auto withExtra = [&](const char *text) {
        QList<db::MetadataSection> more = sections;
        more << db::parseMetadataFile(QString::fromUtf8(text), QStringLiteral("extra.meta"));
        return more;
    };
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"[XTModule] ModuleId, GroupNo, ModuleNo\n410001, 4100, frmTwice\n", "extra.meta第2行：表XTModule的这一行与purchase_order.meta第"},
        {"[XTModule] GroupNo, ModuleNo\n4100, frmNoKey\n", "extra.meta第1行：表XTModule的行须给出主键字段ModuleId"},
        {"[XTModule] ModuleId, NoSuchColumn\n1, 2\n", "extra.meta第1行：表XTModule没有字段“NoSuchColumn”"},
        {"[XTModule] ModuleId, IsMain\n990001, yes\n", "系统数据表XTModule字段IsMain的值“yes”不是数字"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const DbError e = thrownBy([&] { db::loadSystemMetadata(*conn, withExtra(c.text)); });
        EXPECT_THAT(e.text().toStdString(), HasSubstr(c.message));
        expectSameMetadata(metadataOf(*conn), before);
    }
}

TAVRO_INSTANTIATE_ENGINES(MetadataTest);

} // namespace
