#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/test/engines.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace tavro;
using namespace tavro::test;

namespace {

class HardeningTest : public EngineTest {
protected:
    // 1000 rows whose row-th fails while the engine computes it.
    QString failingAt(int row = 500) const
    {
        const QString bad = engine() == Engine::SQLite ? QStringLiteral("abs(-9223372036854775807 - 1)") : QStringLiteral("1 / (x - %1)").arg(row);
        return QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000) "
                              "SELECT CASE WHEN x = %2 THEN %1 ELSE x END AS v FROM n")
            .arg(bad)
            .arg(row);
    }
};

// Every way a result is read raises the error the engine reports after the first rows.
TEST_P(HardeningTest, ErrorAfterTheFirstRowsIsRaised)
{
    const QString sql = failingAt(500);
    EXPECT_THROW(conn->query(sql), DbError);
    EXPECT_THROW(conn->scalar(failingAt(1)), DbError);
    EXPECT_THROW(Connection::Statement(*conn, sql).query({}), DbError);
    QSqlQuery q = conn->run(sql, Params{});
    int rows = 0;
    EXPECT_THROW(
        {
            while (nextRow(q))
                ++rows;
        },
        DbError);
    EXPECT_LT(rows, 500);
    // The connection goes on working.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT 7")).toInt(), 7);
}

// Hostile values bound or composed into SQL: refused with the user's message before any engine
// sees them, or carried verbatim. One table for both ways into SQL.
TEST_P(HardeningTest, HostileValuesAreRefusedOrCarriedVerbatim)
{
    conn->execSchema(QStringLiteral("CREATE TABLE T (Txt VARCHAR(100), Num {DOUBLE})"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        QVariant value;
        bool refused;
    } cases[] = {
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), true},
        {QString(QChar(0)), true},
        {nan, true},
        {inf, true},
        {-inf, true},
        {QStringLiteral("back\\slash' and quote"), false},
        {QStringLiteral("\\'; DROP TABLE T; --"), false},
        {QStringLiteral("E'\\x41'"), false},
        {1.5e300, false},
    };
    for (const auto &c : cases) {
        const bool text = c.value.typeId() == QMetaType::QString;
        const QString column = text ? QStringLiteral("Txt") : QStringLiteral("Num");
        SCOPED_TRACE(c.value.toString().toStdString());
        if (c.refused) {
            EXPECT_FALSE(thrownBy([&] { sql::quote(c.value); }).text().isEmpty());
            EXPECT_FALSE(thrownBy([&] { conn->exec(QStringLiteral("INSERT INTO T (%1) VALUES (?)").arg(column), Params{c.value}); }).text().isEmpty());
            continue;
        }
        conn->exec(QStringLiteral("DELETE FROM T"));
        conn->exec(QStringLiteral("INSERT INTO T (%1) VALUES (%2)").arg(column, sql::quote(c.value)));
        conn->exec(QStringLiteral("INSERT INTO T (%1) VALUES (?)").arg(column), Params{c.value});
        const Dataset rows = conn->query(QStringLiteral("SELECT %1 FROM T").arg(column));
        ASSERT_EQ(rows.rowCount(), 2);
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(rows.value(r, column).toString(), c.value.toString());
    }
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM T")).toInt(), 2);
}

// Reserved words and names the engines keep are no account-set names on either engine; plain
// names are.
TEST_P(HardeningTest, ReservedDatabaseNamesAreRefusedAlike)
{
    conn->useDatabase(QString());
    for (const char *name : {"select", "User", "pg_shop", "PG_X", "msdb", "public", "information_schema", "order", "sqlite_x"}) {
        SCOPED_TRACE(name);
        const QString n = QString::fromLatin1(name);
        EXPECT_FALSE(sql::isDatabaseName(n));
        const DbError e = thrownBy([&] { conn->createDatabase(n); });
        EXPECT_TRUE(e.text().contains(n)) << e.text().toStdString();
    }
    for (const char *name : {"shop", "selection", "users", "pgx_shop", "Orders2026"})
        EXPECT_TRUE(sql::isDatabaseName(QString::fromLatin1(name))) << name;
}

// upper() and lower() fold every letter on both engines alike, so case-insensitive searches find
// the same rows.
TEST_P(HardeningTest, CaseFoldingOfNonAsciiLettersMatchesAcrossEngines)
{
    conn->execSchema(QStringLiteral("CREATE TABLE T (Txt VARCHAR(50))"));
    for (const char *t : {"Äpfel", "äpfel", "ÉCOLE", "Ωmega", "ωmega", "中文", "ǅ"})
        conn->exec(QStringLiteral("INSERT INTO T (Txt) VALUES (?)"), Params{QString::fromUtf8(t)});
    const struct {
        const char *pattern;
        int rows;
    } cases[] = {{"%äpfel%", 2}, {"%ÄPFEL%", 2}, {"%école%", 1}, {"%ΩMEGA%", 2}, {"%中%", 1}, {"ǆ", 1}};
    for (const auto &c : cases) {
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM T WHERE upper(Txt) LIKE upper(?)"), Params{QString::fromUtf8(c.pattern)}).toInt(), c.rows)
            << c.pattern;
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM T WHERE lower(Txt) LIKE lower(?)"), Params{QString::fromUtf8(c.pattern)}).toInt(), c.rows)
            << c.pattern;
    }
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT lower(?)"), Params{QStringLiteral("ÄÖÜ ΣΑΣ")}).toString(), QStringLiteral("äöü σασ"));
    EXPECT_TRUE(conn->scalar(QStringLiteral("SELECT upper(NULL)")).isNull());
}

// PostgreSQL reads backslashes literally on every session, whatever the server's default.
TEST_P(HardeningTest, BackslashesInQuotedTextStayLiteral)
{
    if (engine() == Engine::PostgreSQL) {
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT current_setting('standard_conforming_strings')")).toString(), QStringLiteral("on"));
        conn->exec(QStringLiteral("SET standard_conforming_strings TO off"));
        auto second = openSecond();
        EXPECT_EQ(second->scalar(QStringLiteral("SELECT ") + sql::quote(QStringLiteral("a\\'b"))).toString(), QStringLiteral("a\\'b"));
        conn = std::move(second);
    }
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT length(") + sql::quote(QStringLiteral("\\\\")) + QStringLiteral(")")).toInt(), 2);
}

// An Exec of a name no procedure is registered under is refused naming it, never sent to the
// engine (where it would only be a syntax error).
TEST_P(HardeningTest, ExecOfAnUnknownProcedureNamesIt)
{
    for (const char *text : {"Exec CreateNoSuchThing :a", "EXEC dbo.CreateNoSuchThing 1, 'x'", "execute CreateNoSuchThing"}) {
        const DbError e = thrownBy([&] { conn->exec(QString::fromLatin1(text), Params{1}); });
        EXPECT_TRUE(e.text().contains(QLatin1String("CreateNoSuchThing"))) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QLatin1String("syntax"))) << e.text().toStdString();
    }
}

// Chinese names sort in pinyin order where SQL sorts, the same on both engines; codes keep their
// plain order.
TEST_P(HardeningTest, ChineseNamesSortInPinyinOrderOnBothEngines)
{
    const QStringList pinyin = {QStringLiteral("阿明"), QStringLiteral("陈七"), QStringLiteral("李四"), QStringLiteral("王五"),
                                QStringLiteral("张三"), QStringLiteral("张三丰"), QStringLiteral("赵六")};
    // The collation itself: zh_CN order from the system's collation library.
    QStringList sorted = {QStringLiteral("赵六"), QStringLiteral("张三丰"), QStringLiteral("王五"), QStringLiteral("阿明"),
                          QStringLiteral("李四"), QStringLiteral("张三"), QStringLiteral("陈七")};
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return sql::comparePinyin(a, b) < 0; });
    ASSERT_EQ(sorted, pinyin) << "QCollator gives no pinyin order for zh_CN here (is Qt built with ICU?)";

    conn->execSchema(QStringLiteral("CREATE TABLE T (Code VARCHAR(10), Name VARCHAR(20))"));
    const QStringList names = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("阿明"),
                               QStringLiteral("赵六"), QStringLiteral("张三丰"), QStringLiteral("陈七"), QStringLiteral("Lily"),
                               QStringLiteral("lily"), QStringLiteral("7号店"), QString()};
    for (int i = 0; i < names.size(); ++i)
        conn->exec(QStringLiteral("INSERT INTO T (Code, Name) VALUES (?, ?)"),
                   Params{QStringLiteral("%1").arg(names.size() - i, 2, 10, QLatin1Char('0')), names.at(i).isNull() ? QVariant() : QVariant(names.at(i))});
    auto column = [&](const QString &sql) {
        QStringList out;
        const Dataset rows = conn->query(sql);
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, 0).toString();
        return out;
    };

    // Every text in the order of the collation; the Chinese names in pinyin order among them.
    QStringList expected = names.mid(0, names.size() - 1);
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) { return sql::comparePinyin(a, b) < 0; });
    const QStringList byName = column(QStringLiteral("SELECT Name FROM T WHERE Name IS NOT NULL ORDER BY Name COLLATE PINYIN"));
    EXPECT_EQ(byName, expected);
    QStringList chinese;
    for (const QString &n : byName) {
        if (pinyin.contains(n))
            chinese << n;
    }
    EXPECT_EQ(chinese, pinyin);
    QStringList descending = expected;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(column(QStringLiteral("SELECT Name FROM T WHERE Name IS NOT NULL ORDER BY ") + sql::pinyinOrder(QStringLiteral("Name")) + QStringLiteral(" DESC")),
              descending);
    // Alike on a second connection, and as the sort key of a grouped query.
    EXPECT_EQ(openSecond()->query(QStringLiteral("SELECT Name FROM T WHERE Name IS NOT NULL ORDER BY Name COLLATE PINYIN")).rowCount(), expected.size());
    EXPECT_EQ(column(QStringLiteral("SELECT MIN(Name) FROM T WHERE Name IS NOT NULL GROUP BY Name ORDER BY MIN(Name) COLLATE PINYIN LIMIT 1")).value(0), expected.first());
    // Codes keep the plain order.
    EXPECT_EQ(column(QStringLiteral("SELECT Code FROM T ORDER BY Code LIMIT 3")),
              (QStringList{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")}));
}

TAVRO_INSTANTIATE_ENGINES(HardeningTest);

} // namespace
