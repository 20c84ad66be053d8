#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/test/engines.h"
#include "../src/pgservertext.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace tavro;
using namespace tavro::test;

namespace {

using SqlScanTest = EngineTest;

// What the engine itself makes of a text: how many parameters and statements it finds.
struct EngineReading {
    int parameters = -1, statements = -1;
};

// The embedded engine's own reading: each statement prepared in turn.
EngineReading sqliteReading(Connection &c, const QString &text)
{
    const QVariant h = c.db().driver()->handle();
    sqlite3 *db = h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(h.data()) : nullptr;
    if (!db)
        return {};
    const QByteArray utf8 = text.toUtf8();
    const char *tail = utf8.constData();
    EngineReading r{0, 0};
    while (tail && *tail) {
        sqlite3_stmt *st = nullptr;
        const char *next = nullptr;
        if (sqlite3_prepare_v2(db, tail, -1, &st, &next) != SQLITE_OK) {
            sqlite3_finalize(st);
            return {};
        }
        if (st) {
            ++r.statements;
            r.parameters += sqlite3_bind_parameter_count(st);
        }
        sqlite3_finalize(st);
        tail = next;
    }
    return r;
}

// The server's own reading: the parameters of the text prepared with its placeholders numbered,
// and the statements of the text sent whole with each placeholder a NULL.
EngineReading serverReading(Connection &c, const QString &text)
{
    EngineReading r;
    QStringList names;
    const QString numbered = sql::enginePlaceholders(text, sql::Dialect::PostgreSQL, &names);
    QSqlQuery q(c.db());
    if (q.exec(QStringLiteral("PREPARE tavro_scan AS ") + numbered)
        && q.exec(QStringLiteral("SELECT cardinality(parameter_types) FROM pg_prepared_statements WHERE name = 'tavro_scan'")) && q.next())
        r.parameters = q.value(0).toInt();
    q.exec(QStringLiteral("DEALLOCATE tavro_scan"));
    QString nulls;
    qsizetype from = 0;
    for (const sql::Placeholder &p : sql::placeholders(text, sql::Dialect::PostgreSQL)) {
        nulls += text.mid(from, p.pos - from) + QStringLiteral("NULL");
        from = p.pos + p.len;
    }
    nulls += text.mid(from);
    const QVariant h = c.db().driver()->handle();
    PGconn *pg = h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0) ? *static_cast<PGconn *const *>(h.data()) : nullptr;
    if (!pg || !PQsendQuery(pg, nulls.toUtf8().constData()))
        return r;
    r.statements = 0;
    while (PGresult *res = PQgetResult(pg)) {
        if (PQresultStatus(res) == PGRES_TUPLES_OK)
            ++r.statements;
        else
            r.statements = -1000;
        PQclear(res);
    }
    return r;
}

enum ScanEngines { OnSQLite = 1, OnServer = 2, OnBoth = 3 };

// Each lexical case once, read by the scanner and by the engine, which must agree.
TEST_P(SqlScanTest, TheScannerReadsEachTextAsTheEngineDoes)
{
    const struct {
        const char *text;
        int engines;
        int placeholders, statements;
    } cases[] = {
        {"SELECT 'a?b' AS a, ? AS b", OnBoth, 1, 1},
        {"SELECT 'it''s ?' AS a, ? AS b", OnBoth, 1, 1},
        {"SELECT \"a?\" FROM (SELECT 1 AS \"a?\") x WHERE ? = 'x'", OnBoth, 1, 1},
        {"SELECT 1 -- ? ; it's\n AS a, ? AS b", OnBoth, 1, 1},
        {"SELECT /* ? ; it's */ ? AS b", OnBoth, 1, 1},
        {"SELECT :Code AS a, ':x' AS b, ? AS c, 2 AS d", OnBoth, 2, 1},
        {"SELECT 1 AS a; SELECT ';' AS b; -- c;\n SELECT 2 AS d;", OnBoth, 0, 3},
        {"SELECT CAST(? AS INTEGER) AS a, 1.5e3 AS b, .5 AS c", OnBoth, 1, 1},
        {"SELECT x'3f' AS a, ? AS b", OnBoth, 1, 1},
        {"SELECT 1 AS \"a;\"; SELECT 2", OnBoth, 0, 2},
        // the server's own forms
        {"SELECT E'it\\'s ?' AS a, ? AS b", OnServer, 1, 1},
        {"SELECT e'\\\\' AS a, ? AS b", OnServer, 1, 1},
        {"SELECT $q$ ? ' $q$ AS a, ? AS b", OnServer, 1, 1},
        {"SELECT $$ ; ' $$ AS a; SELECT 1", OnServer, 0, 2},
        {"SELECT /* a /* ? */ ? ' */ ? AS b", OnServer, 1, 1},
        {"SELECT U&'d\\0061t?' AS a, U&\"a?\" FROM (SELECT 1 AS \"a?\") x WHERE ? = 'x'", OnServer, 1, 1},
        {"SELECT ?::text AS a, 2::int AS b, B'101' AS c, N'?' AS d", OnServer, 1, 1},
        {"SELECT a$b FROM (SELECT 1 AS a$b) x WHERE ? = 'x'", OnServer, 1, 1},
        // a literal continued on another line keeps its first part's rules
        {"SELECT E'a'\n'\\'' AS x, ? AS y -- '", OnServer, 1, 1},
        {"SELECT E'a' -- it's\n\n  'b'\n'\\'' AS x, ? AS y -- '", OnServer, 1, 1},
        {"SELECT 'a'\n'\\' AS x, ? AS y", OnServer, 1, 1},
        // the embedded engine's own forms
        {"SELECT [a?] FROM (SELECT 1 AS [a?]) WHERE ? = 'x'", OnSQLite, 1, 1},
        {"SELECT `a?` FROM (SELECT 1 AS `a?`) WHERE ? = 'x'", OnSQLite, 1, 1},
        {"SELECT /* a /* */ ? AS b", OnSQLite, 1, 1},
        {"SELECT 'a\\' AS a, ? AS b", OnSQLite, 1, 1},
    };
    const bool server = engine() == Engine::PostgreSQL;
    const sql::Dialect dialect = conn->driver().dialect();
    EXPECT_EQ(dialect, server ? sql::Dialect::PostgreSQL : sql::Dialect::SQLite);
    for (const auto &c : cases) {
        if (!(c.engines & (server ? OnServer : OnSQLite)))
            continue;
        const QString text = QString::fromUtf8(c.text);
        const int placeholders = int(sql::placeholders(text, dialect).size());
        const int statements = int(sql::splitStatements(text, dialect).size());
        EXPECT_EQ(placeholders, c.placeholders) << c.text;
        EXPECT_EQ(statements, c.statements) << c.text;
        const EngineReading engineReads = server ? serverReading(*conn, text) : sqliteReading(*conn, text);
        if (c.statements == 1)
            EXPECT_EQ(engineReads.parameters, placeholders) << c.text;
        EXPECT_EQ(engineReads.statements, statements) << c.text;
    }
}

// A value bound after a literal whose end only the engine's own rules find, on the program's
// path and the guarded one alike.
TEST_P(SqlScanTest, AValueBindsAfterEveryKindOfLiteral)
{
    const bool server = engine() == Engine::PostgreSQL;
    const struct {
        const char *text;
        const char *a;
    } cases[] = {
        {"SELECT 'it''s ?' AS a, ? AS b", "it's ?"},
        {"SELECT /* it's ? */ 'x' AS a, ? AS b", "x"},
        {"SELECT 'x' AS a /* ? */, ? AS b", "x"},
        {"SELECT 'x' AS a, -- it's ?\n ? AS b", "x"},
        {server ? "SELECT E'it\\'s' AS a, ? AS b" : "SELECT 'it''s' AS a, ? AS b", "it's"},
        {server ? "SELECT $q$ ? $q$ AS a, ? AS b" : "SELECT ' ? ' AS a, ? AS b", " ? "},
        {server ? "SELECT E'a\\'?' AS a, ? AS b" : "SELECT 'a''?' AS a, ? AS b", "a'?"},
        {server ? "SELECT $q$ it's ? $q$ AS a, ? AS b" : "SELECT ' it''s ? ' AS a, ? AS b", " it's ? "},
        {server ? "SELECT E'a'\n'\\'?' AS a, ? AS b" : "SELECT 'a''?' AS a, ? AS b", "a'?"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        for (const bool guarded : {false, true}) {
            try {
                const Dataset rows = guarded ? conn->queryGuarded(text, Params{QStringLiteral("v")}) : conn->query(text, Params{QStringLiteral("v")});
                ASSERT_EQ(rows.rowCount(), 1) << c.text;
                EXPECT_EQ(rows.text(QStringLiteral("a")), QString::fromUtf8(c.a)) << c.text << (guarded ? " guarded" : "");
                EXPECT_EQ(rows.text(QStringLiteral("b")), QStringLiteral("v")) << c.text << (guarded ? " guarded" : "");
            } catch (const DbError &e) {
                ADD_FAILURE() << c.text << (guarded ? " guarded: " : ": ") << e.text().toStdString() << " " << e.detail().toStdString();
            }
        }
    }
    // A kept statement and one prepared for many runs read the text alike.
    const QString text = QString::fromUtf8(server ? "SELECT $q$ ? $q$ || ? AS a" : "SELECT ' ? ' || ? AS a");
    Connection::Statement st(*conn, text);
    EXPECT_EQ(st.query(Params{QStringLiteral("v")}).text(QStringLiteral("a")), QStringLiteral(" ? v"));
    EXPECT_EQ(conn->scalar(text, Params{QStringLiteral("w")}).toString(), QStringLiteral(" ? w"));
}

// A comment is a comment wherever a text is read: what it holds (a time, a colon before a word,
// a placeholder's or parameter's spelling, an apostrophe) changes nothing, guarded or plain, nor
// in the check of a text before it is saved.
TEST_P(SqlScanTest, ACommentReadsAsACommentGuardedAndPlain)
{
    const struct {
        const char *text;
        int values;
        const char *row;
    } cases[] = {
        {"SELECT a /* 截至18:00的数据 */ FROM (SELECT 'x' AS a) t ORDER BY a", 0, "x"},
        {"SELECT a FROM (SELECT 'x' AS a) t -- note:sorted by code\nORDER BY a", 0, "x"},
        {"/* 2026-12-17 14:30 加入品牌列 */ SELECT ? AS a", 1, "v"},
        {"SELECT ? AS a -- it's done\n, ':00' AS b, ? AS c", 2, "v|:00|v"},
        {"SELECT :Code AS a /* :Code, ?, $1 at 9:30 */ , 'y' AS b -- :Name's ? $1\n", 1, "v|y"},
        {"SELECT 'x' AS a -- isn't\n, ? AS b /* don't :b */", 1, "x|v"},
    };
    const auto rowOf = [](const Dataset &rows) {
        QStringList values;
        for (int c = 0; c < rows.fieldNames().size(); ++c)
            values << rows.value(0, c).toString();
        return values.join(QLatin1Char('|'));
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const Params values(c.values, QStringLiteral("v"));
        try {
            const Dataset plain = conn->query(text, values);
            const Dataset guarded = conn->queryGuarded(text, values);
            ASSERT_EQ(plain.rowCount(), 1) << c.text;
            ASSERT_EQ(guarded.rowCount(), 1) << c.text;
            EXPECT_EQ(rowOf(plain), QString::fromUtf8(c.row)) << c.text;
            EXPECT_EQ(rowOf(guarded), QString::fromUtf8(c.row)) << c.text;
            conn->checkGuarded(text);
        } catch (const DbError &e) {
            ADD_FAILURE() << c.text << ": " << e.text().toStdString() << " " << e.detail().toStdString();
        }
    }
}

// The server calls a function where the text names it past a literal continued on another line
// with its first part's escapes, and after a value's "." ("(x).f" is f(x)): the guard finds each
// of those calls as the server's own plan does, and refuses them, naming the function.
TEST_P(SqlScanTest, TheGuardFindsTheCallsTheServerMakes)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the server's own spellings";
    const struct {
        const char *text;
        const char *called;
    } cases[] = {
        {"SELECT E'a'\n'\\'' AS x, pg_logical_emit_message(false, 'p', 'x') AS y --'", "pg_logical_emit_message"},
        {"SELECT E'a' -- c\n'\\'' AS x, pg_logical_emit_message(false, 'p', 'x') AS y --'", "pg_logical_emit_message"},
        {"SELECT (pid).pg_terminate_backend FROM pg_stat_activity", "pg_terminate_backend"},
        {"SELECT (74370002::bigint).pg_advisory_lock", "pg_advisory_lock"},
        {"SELECT (ARRAY[pid])[1].\"pg_cancel_backend\" FROM pg_stat_activity", "pg_cancel_backend"},
        // what the guard bounds only where it is written as a call
        {"SELECT (a).concat FROM (SELECT 'x'::text AS a) s", "concat"},
        {"SELECT s.to_json FROM (SELECT 1 AS a) s", "to_json"},
        {"SELECT s.array_agg FROM (SELECT 1 AS a) s", "array_agg"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString called = QString::fromUtf8(c.called);
        // planned, never run
        QSqlQuery q(conn->db());
        ASSERT_TRUE(q.exec(QStringLiteral("EXPLAIN (VERBOSE, COSTS OFF) ") + text)) << c.text << q.lastError().text().toStdString();
        QString plan;
        while (q.next())
            plan += q.value(0).toString() + QLatin1Char('\n');
        EXPECT_TRUE(plan.contains(called + QLatin1Char('('))) << c.text << "\n" << plan.toStdString();
        const QString refused = pgtext::refusal(pgtext::guardTokens(text), {});
        EXPECT_TRUE(refused.startsWith(QStringLiteral("查询不能")) && refused.contains(called)) << c.text << " " << refused.toStdString();
    }
}


// A stored text with what a person leaves at its end (a change note, a ';', both, a block
// comment, blanks) still takes what the program adds round it or after it: the key condition of a
// record editor, a count, an order. Each text gives two rows, the first with a = the case's value;
// the engine says what the text and the composed statements read, plain and guarded.
TEST_P(SqlScanTest, WhatATextEndsWithSwallowsNothingAddedToIt)
{
    const struct {
        const char *text;
        int engines;
        const char *first; // nullptr: the engine refuses the text alone and composed alike
    } cases[] = {
        {"SELECT 'x' AS a UNION ALL SELECT 'y'\n-- 2026-12-17 14:30 改：加条码", OnBoth, "x"},
        {"SELECT 'x' AS a UNION ALL SELECT 'y';", OnBoth, "x"},
        {"SELECT 'x' AS a UNION ALL SELECT 'y';\n-- 2026-12-17 14:30 改：加条码\n", OnBoth, "x"},
        {"SELECT 'x' AS a UNION ALL SELECT 'y' /* 改：加条码 */", OnBoth, "x"},
        {"SELECT 'x' AS a UNION ALL SELECT 'y' -- it's ? :Code $1 ;", OnBoth, "x"},
        {"SELECT 'x' AS a UNION ALL SELECT 'y' ; ; -- a\n /* b */ ;\n\t \n", OnBoth, "x"},
        {"SELECT '--' AS a UNION ALL SELECT 'y' -- note", OnBoth, "--"},
        {"SELECT 'x;' AS a UNION ALL SELECT 'y' ;", OnBoth, "x;"},
        {"SELECT 'x' AS a UNION ALL SELECT 'y' ORDER BY a -- 按编号", OnBoth, "x"},
        {"SELECT \"a\" FROM (SELECT 'x' AS a UNION ALL SELECT 'y') t -- \"a\" ;", OnBoth, "x"},
        // comments as each engine closes them
        {"SELECT 'x' AS a UNION ALL SELECT 'y' /* a /* b */ c */", OnServer, "x"},
        {"SELECT 'x' AS a UNION ALL SELECT 'y' /* a /* b */", OnSQLite, "x"},
        {"SELECT 'x' AS a UNION ALL SELECT 'y' /* a /* b */", OnServer, nullptr},
        {"SELECT 'x' AS a UNION ALL SELECT 'y' /* left open", OnSQLite, "x"},
        {"SELECT 'x' AS a UNION ALL SELECT 'y' /* left open", OnServer, nullptr},
        // the server's own literals
        {"SELECT $q$x;--$q$ AS a UNION ALL SELECT 'y'; -- note", OnServer, "x;--"},
        {"SELECT E'x\\';' AS a UNION ALL SELECT 'y' -- note", OnServer, "x';"},
    };
    const bool server = engine() == Engine::PostgreSQL;
    const sql::Dialect dialect = conn->driver().dialect();
    for (const auto &c : cases) {
        if (!(c.engines & (server ? OnServer : OnSQLite)))
            continue;
        const QString text = QString::fromUtf8(c.text);
        const QString keyed = sql::enclose(QStringLiteral("SELECT * FROM ("), text, QStringLiteral(") q WHERE q.a=?"), dialect);
        const QString counted = sql::enclose(QStringLiteral("SELECT COUNT(*) AS n FROM ("), text, QStringLiteral(") t"), dialect);
        const QString ordered = sql::enclose(QString(), text, QStringLiteral(" ORDER BY 1 DESC"), dialect);
        const Params key{QString::fromUtf8(c.first ? c.first : "x")};
        for (const bool guarded : {false, true}) {
            const auto read = [&](const QString &sql, const Params &params = {}) {
                return guarded ? conn->queryGuarded(sql, params) : conn->query(sql, params);
            };
            const std::string where = std::string(c.text) + (guarded ? " guarded" : " plain");
            if (!c.first) {
                EXPECT_THROW(read(text), DbError) << where;
                EXPECT_THROW(read(keyed, key), DbError) << where;
                EXPECT_THROW(read(counted), DbError) << where;
                continue;
            }
            try {
                const Dataset rows = read(keyed, key);
                ASSERT_EQ(rows.rowCount(), 1) << where;
                EXPECT_EQ(rows.text(QStringLiteral("a")), key.at(0).toString()) << where;
                EXPECT_EQ(read(counted).value(0, 0).toInt(), 2) << where;
                if (!text.contains(QLatin1String("ORDER BY")))
                    EXPECT_EQ(read(ordered).value(0, 0).toString(), QStringLiteral("y")) << where;
            } catch (const DbError &e) {
                ADD_FAILURE() << where << ": " << e.text().toStdString() << " " << e.detail().toStdString();
            }
        }
    }
}

// The routine's own reading where no engine is needed: what it keeps of a text, and where the
// condition of a list's text goes.
TEST(SqlText, EncloseKeepsTheTextToItsLastTokenAndConditionsGoWhereTheEngineReadsThem)
{
    using sql::Dialect;
    const struct {
        const char *text;
        Dialect dialect;
        const char *kept;
    } ends[] = {
        {"SELECT 1 -- note", Dialect::SQLite, "SELECT 1"},
        {"SELECT 1;\n-- note\n", Dialect::PostgreSQL, "SELECT 1"},
        {"SELECT '--;' AS a ; /* x */", Dialect::SQLite, "SELECT '--;' AS a"},
        {"SELECT 1 /* a /* b */ c */ ;", Dialect::PostgreSQL, "SELECT 1"},
        {"SELECT 1 /* left open", Dialect::SQLite, "SELECT 1"},
        {"SELECT 1 /* left open", Dialect::PostgreSQL, "SELECT 1 /* left open"},
        {"SELECT 1 /* a /* b */", Dialect::PostgreSQL, "SELECT 1 /* a /* b */"},
        {"SELECT $t$ ; -- $t$ ;", Dialect::PostgreSQL, "SELECT $t$ ; -- $t$"},
        {"SELECT 'open ; -- ", Dialect::SQLite, "SELECT 'open ; -- "},
        {" \n-- only a note", Dialect::SQLite, ""},
    };
    for (const auto &e : ends)
        EXPECT_EQ(sql::enclose(QStringLiteral("("), QString::fromUtf8(e.text), QStringLiteral(")"), e.dialect),
                  QStringLiteral("(") + QString::fromUtf8(e.kept) + QStringLiteral("\n)"))
            << e.text;
    EXPECT_EQ(sql::enclose(QString(), QStringLiteral("SELECT 1 -- n"), QString(), Dialect::SQLite), QStringLiteral("SELECT 1"));

    // The condition stands off by blanks in the first "%s" the engine reads, and the text ends at
    // its last token, as enclose reads it.
    const struct {
        const char *text;
        Dialect dialect;
        const char *filled;
    } fills[] = {
        {"SELECT * FROM T WHERE %s ORDER BY A", Dialect::SQLite, "SELECT * FROM T WHERE  c='%s'  ORDER BY A"},
        {"-- 改：条件%s\nSELECT * FROM T WHERE %s", Dialect::PostgreSQL, "-- 改：条件%s\nSELECT * FROM T WHERE  c='%s' "},
        {"SELECT '%s' AS a, \"%s\" FROM T /* %s */ WHERE %s", Dialect::SQLite, "SELECT '%s' AS a, \"%s\" FROM T /* %s */ WHERE  c='%s' "},
        {"SELECT $$%s$$ AS a FROM T WHERE %s", Dialect::PostgreSQL, "SELECT $$%s$$ AS a FROM T WHERE  c='%s' "},
        {"SELECT * FROM T WHERE A=1 AND%s", Dialect::SQLite, "SELECT * FROM T WHERE A=1 AND c='%s' "},
        {"SELECT * FROM T WHERE %s ; -- 14:30 改", Dialect::SQLite, "SELECT * FROM T WHERE  c='%s' "},
        {"SELECT * FROM T WHERE %s ;;", Dialect::PostgreSQL, "SELECT * FROM T WHERE  c='%s' "},
        {"SELECT * FROM T WHERE %s /* %s */", Dialect::PostgreSQL, "SELECT * FROM T WHERE  c='%s' "},
        {"SELECT * FROM T WHERE %s /* left open", Dialect::PostgreSQL, "SELECT * FROM T WHERE  c='%s'  /* left open"},
        {"SELECT Name LIKE '%sale%' FROM T", Dialect::SQLite, "SELECT Name LIKE '%sale%' FROM T"},
        {"SELECT 1 -- %s", Dialect::SQLite, "SELECT 1"},
        {"SELECT 1;\n-- 改", Dialect::PostgreSQL, "SELECT 1"},
    };
    for (const auto &f : fills)
        EXPECT_EQ(sql::withCondition(QString::fromUtf8(f.text), QStringLiteral("c='%s'"), f.dialect), QString::fromUtf8(f.filled)) << f.text;

    // A document's or a picker's read: a text without "%s" takes a WHERE and then the order; one
    // with it keeps its own order. conditionEnd is where a later condition can follow.
    const struct {
        const char *text;
        const char *read;
        qsizetype conditionEnd;
    } wheres[] = {
        {"SELECT * FROM T WHERE %s ORDER BY A ; -- 改", "SELECT * FROM T WHERE  k=?  ORDER BY A", 26},
        {"SELECT * FROM T ; -- 改", "SELECT * FROM T\n where k=? ORDER BY S", 26},
        {"SELECT * FROM T /* 改 */;;", "SELECT * FROM T\n where k=? ORDER BY S", 26},
    };
    for (const Dialect dialect : {Dialect::SQLite, Dialect::PostgreSQL}) {
        for (const auto &w : wheres) {
            const sql::Conditioned read =
                sql::underCondition(QString::fromUtf8(w.text), QStringLiteral("k=?"), sql::NoSlot::AddWhere, dialect, QStringLiteral(" ORDER BY S"));
            EXPECT_EQ(read.text, QString::fromUtf8(w.read)) << w.text;
            EXPECT_EQ(read.conditionEnd, w.conditionEnd) << w.text;
        }
        const sql::Conditioned asItStands = sql::underCondition(QStringLiteral("SELECT * FROM T WHERE A=1; -- 改"), QStringLiteral("k=?"),
                                                                sql::NoSlot::AsItStands, dialect, QStringLiteral(" ORDER BY S"));
        EXPECT_EQ(asItStands.text, QStringLiteral("SELECT * FROM T WHERE A=1"));
        EXPECT_EQ(asItStands.conditionEnd, -1);
    }
}

// Qt is handed a text as the scanner reads it whether or not a note holds a colon: a closing
// note after ';' is a blank, so the embedded engine does not take it for a second statement.
TEST(SqlText, QtIsHandedCommentsAsBlanksWhateverTheyHold)
{
    for (const sql::Dialect dialect : {sql::Dialect::SQLite, sql::Dialect::PostgreSQL}) {
        EXPECT_EQ(sql::qtPreparedText(QStringLiteral("SELECT 1; -- 改"), dialect), QStringLiteral("SELECT 1;  "));
        EXPECT_EQ(sql::qtPreparedText(QStringLiteral("SELECT 1; -- 14:30 改"), dialect), QStringLiteral("SELECT 1;  "));
        EXPECT_EQ(sql::qtPreparedText(QStringLiteral("SELECT '--' /* x */ AS a"), dialect), QStringLiteral("SELECT '--'   AS a"));
        EXPECT_EQ(sql::qtPreparedText(QStringLiteral("SELECT 'a:b' AS a"), dialect), QStringLiteral("SELECT 'a:b' AS a"));
    }
}

} // namespace

TAVRO_INSTANTIATE_ENGINES(SqlScanTest);
