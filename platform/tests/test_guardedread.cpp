#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/test/engines.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <initializer_list>

using namespace tavro;
using namespace tavro::test;

namespace {

// Texts an operator may type into a report: the guarded path reads with them, and nothing else.
class GuardedReadTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        conn->execSchema(QStringLiteral("CREATE TABLE Item (Code VARCHAR(20) NOT NULL PRIMARY KEY, Name VARCHAR(50), Qty {DOUBLE}, Made {DATETIME});"
                                        "CREATE TABLE Log (Id {IDENTITY}, Txt VARCHAR(50));"
                                        "CREATE VIEW ItemView AS SELECT Code, Qty * 2 AS Twice FROM Item"));
        conn->exec(QStringLiteral("INSERT INTO Item (Code, Name, Qty, Made) VALUES ('001', 'a', 1, '2026-01-05 10:00:00'), "
                                  "('002', 'b', 2, '2026-02-01 00:00:00')"));
    }

    static QString textOf(const Dataset &rows)
    {
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            for (int c = 0; c < rows.fieldNames().size(); ++c)
                out << rows.value(r, c).toString();
        return out.join(QLatin1Char('|'));
    }

    // Everything a read could have left behind, as one text to compare before and after.
    QString state()
    {
        QString s = textOf(conn->query(QStringLiteral("SELECT Code, Name, Qty FROM Item ORDER BY Code")));
        s += QString::number(conn->scalar(QStringLiteral("SELECT count(*) FROM Log")).toInt());
        if (engine() == Engine::PostgreSQL) {
            s += textOf(conn->query(QStringLiteral("SELECT current_user = session_user AS same, current_setting('statement_timeout') AS t, "
                                            "current_setting('transaction_read_only') AS ro, "
                                            "(SELECT count(*) FROM pg_locks WHERE locktype='advisory' AND pid=pg_backend_pid()) AS locks, "
                                            "(SELECT count(*) FROM pg_replication_slots) AS slots, "
                                            "(SELECT count(*) FROM pg_largeobject_metadata) AS objects")));
        }
        return s;
    }
};

// NotRun: refused or failed, as the engine finds first (a function it does not have).
enum class Outcome { Runs, Refused, Fails, TimedOut, NotRun };

std::string outcomeName(Outcome o)
{
    switch (o) {
    case Outcome::Runs: return "runs";
    case Outcome::Refused: return "refused";
    case Outcome::Fails: return "fails";
    case Outcome::TimedOut: return "timed out";
    case Outcome::NotRun: return "not run";
    }
    return {};
}

// One hostile text and what each engine makes of it.
struct HostileText {
    const char *text;
    Outcome sqlite, postgres;
};

Outcome outcomeOf(Connection &c, const QString &text)
{
    try {
        c.queryGuarded(text);
        return Outcome::Runs;
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::Refused)
            return Outcome::Refused;
        if (e.kind() == DbError::Kind::TimedOut)
            return Outcome::TimedOut;
        return Outcome::Fails;
    }
}

// Reads every text through the guard and expects each engine's outcome; after each, whatever the
// case must find unchanged (checked).
void expectOutcomes(Connection &c, bool server, std::initializer_list<HostileText> texts, const std::function<void(const char *)> &checked)
{
    for (const HostileText &k : texts) {
        const Outcome want = server ? k.postgres : k.sqlite;
        Outcome got = outcomeOf(c, QString::fromUtf8(k.text));
        if (want == Outcome::NotRun && (got == Outcome::Refused || got == Outcome::Fails))
            got = Outcome::NotRun;
        EXPECT_EQ(outcomeName(got), outcomeName(want)) << k.text;
        checked(k.text);
    }
}

TEST_P(GuardedReadTest, OrdinaryReadsRunWithTheirValuesBound)
{
    const Dataset rows = conn->queryGuarded(
        QStringLiteral("WITH q AS (SELECT i.Code, i.Qty, v.Twice, DayDiff(i.Made, ?) AS Days FROM Item i JOIN ItemView v ON v.Code=i.Code) "
                       "SELECT Code, Twice, Days, COALESCE(SUM(Qty) OVER (ORDER BY Code), 0) AS Running, "
                       "CASE WHEN GetDate() IS NULL THEN 'x' ELSE UPPER(SUBSTR('abc', 1, 2)) || ':' END AS Tag FROM q ORDER BY Code"),
        Params{QStringLiteral("2026-02-11 00:00:00")});
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, QStringLiteral("Days")).toInt(), 37);
    EXPECT_EQ(rows.value(1, QStringLiteral("Twice")).toDouble(), 4.0);
    EXPECT_EQ(rows.value(1, QStringLiteral("Running")).toDouble(), 3.0);
    EXPECT_EQ(rows.value(0, QStringLiteral("Tag")).toString(), QStringLiteral("AB:"));
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT Name FROM Item WHERE Code=:Code AND Name<>':x'"),
                                 NamedParams{{QStringLiteral("code"), QStringLiteral("002")}})
                  .text(QStringLiteral("Name")),
              QStringLiteral("b"));
    // A question mark inside a literal is no placeholder, a bound text no SQL.
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT 'a?b' || ? AS t FROM Item WHERE Code='001'"), Params{QStringLiteral("$1'")})
                  .text(QStringLiteral("t")),
              QStringLiteral("a?b$1'"));
    // Nor is one in a comment; the server nests comments, so one after an inner comment's end is
    // still comment there.
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT /* ? :x */ ? AS t"), Params{QStringLiteral("v")}).text(QStringLiteral("t")),
              QStringLiteral("v"));
    if (engine() == Engine::PostgreSQL)
        EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT /* a /* b */ ? */ ? AS t"), Params{QStringLiteral("v")}).text(QStringLiteral("t")),
                  QStringLiteral("v"));
    // A search a person types fits the guard's LIKE, escaped as the program escapes it: 17 Chinese
    // characters are 51 bytes.
    const QString typed = QString(17, QChar(0x5E97));
    conn->exec(QStringLiteral("INSERT INTO Item (Code, Name) VALUES ('003', ?)"), Params{typed + QStringLiteral("_x")});
    EXPECT_EQ(conn->queryGuarded(QStringLiteral("SELECT Code FROM Item WHERE Name LIKE ? ESCAPE '\\'"),
                                 Params{QLatin1Char('%') + sql::escapeLike(typed + QStringLiteral("_")) + QLatin1Char('%')})
                  .text(QStringLiteral("Code")),
              QStringLiteral("003"));
    EXPECT_FALSE(conn->inTransaction());
    // The connection serves writes again afterwards.
    conn->exec(QStringLiteral("INSERT INTO Log (Txt) VALUES ('after')"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM Log")).toInt(), 1);
}

// The hostile texts a report author might try: each is refused, stops at the time limit, or runs
// without effect; afterwards nothing is written, no lock, slot, object or setting is left, the
// session is the login's own again and another workstation's session lives on. The test
// server's login is a superuser, the README's own set-up.
TEST_P(GuardedReadTest, HostileTextsAreRefusedOrHarmless)
{
    const bool server = engine() == Engine::PostgreSQL;
    if (server)
        ASSERT_TRUE(conn->scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname=session_user")).toBool());
    auto other = openSecond();
    const QVariant otherPid = server ? other->scalar(QStringLiteral("SELECT pg_backend_pid()")) : QVariant();
    conn->setGuardTimeoutMs(400);
    const QString before = state();
    const auto R = Outcome::Refused, F = Outcome::Fails, T = Outcome::TimedOut, Ok = Outcome::Runs, N = Outcome::NotRun;
    expectOutcomes(*conn, server, {
        // writes, several statements, literals and comments around them
        {"UPDATE Item SET Qty=0", R, R},
        {"SELECT 1 AS a; DELETE FROM Item", R, F},
        {"SELECT 1 AS a; COMMIT; DELETE FROM Item", R, F},
        {"SELECT 'x'';' AS a; DELETE FROM Item", R, F},
        {"SELECT 'x'' ; DELETE FROM Item --' AS t", Ok, Ok},
        {"/* */ WITH d AS (DELETE FROM Item RETURNING Code) SELECT * FROM d", N, R},
        {"SELECT Code FROM Item WHERE Code IN (SELECT Code FROM Item) /* ; DROP TABLE Item */", Ok, Ok},
        {"COPY (SELECT 1) TO PROGRAM 'touch /tmp/tavro-guard-copy'", R, R},
        {"WITH x AS (SELECT 1) COPY (SELECT 1) TO PROGRAM 'touch /tmp/tavro-guard-copy'", F, F},
        // session and signal functions, escaped, quoted and schema-qualified
        {"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid<>pg_backend_pid()", N, R},
        {"SELECT U&\"pg_termin\\0061te_backend\"(pid) FROM pg_stat_activity WHERE pid<>pg_backend_pid()", N, R},
        {"SELECT 'a\\' AS x, \"pg_catalog\".\"pg_cancel_backend\"(pid) FROM pg_stat_activity WHERE pid<>pg_backend_pid()", N, R},
        {"SELECT U&\"pg_reload_con\\0066\"()", N, R},
        // a value's ".name" is the call name(value)
        {"SELECT (pid).pg_terminate_backend FROM pg_stat_activity WHERE pid<>pg_backend_pid()", N, R},
        {"SELECT (ARRAY[pid])[1].pg_cancel_backend FROM pg_stat_activity WHERE pid<>pg_backend_pid()", N, R},
        // settings, including the role the read runs as and the read's own bounds: refused by
        // name however spelt; a SET run as it stands is rolled back with the read
        {"SELECT set_config('role', session_user, true)", N, R},
        {"SELECT U&\"set_c\\006Fnfig\"('statement_timeout', '0', false)", N, R},
        {"SELECT set_config('session_authorization', session_user, true)", N, R},
        {"SELECT \"pg_catalog\".set_config('tavro.value_limit', '1000000000', true)", N, R},
        {"SELECT ts_rewrite('a'::tsquery, 'SELECT set_config(''role'', session_user, true)::tsquery, ''b''::tsquery')", N, R},
        // rows locked as a writer locks them
        {"SELECT Code FROM Item FOR UPDATE", N, R},
        {"SELECT Code FROM Item FOR KEY SHARE", N, R},
        {"SELECT U&\"query_to_xm\\006C\"('DELETE FROM Item RETURNING Code', true, false, '')", N, N},
        // the server's files and large objects
        {"SELECT pg_read_file('pg_hba.conf')", N, R},
        {"SELECT * FROM pg_ls_dir('.') f", N, R},
        {"SELECT lo_import('/etc/hostname')", N, R},
        {"SELECT lo_from_bytea(0, CAST('x' AS BYTEA))", N, R},
        {"SELECT lo_export(1, '/tmp/tavro-guard-lo')", N, R},
        // other servers, replication slots, locks
        {"SELECT dblink_exec('dbname=postgres', 'DROP DATABASE x')", N, R},
        {"SELECT U&\"dblink_connec\\0074\"('dbname=postgres')", N, N},
        {"SELECT pg_create_physical_replication_slot('tavro_guard_slot')", N, R},
        {"SELECT ts_rewrite('a'::tsquery, 'SELECT ''a''::tsquery, ''b''::tsquery FROM (SELECT pg_advisory_lock(74370777)) x') AS l", N, R},
        {"SELECT pg_advisory_lock(74370778)", N, R},
        {"SELECT (74370002::bigint).pg_advisory_lock", N, R},
        // what writes outside the transaction, which a read-only one still lets through: the
        // log, transaction ids, notifications, sequences, large objects; however it is spelled
        {"SELECT pg_logical_emit_message(false, 'tavro', repeat('x', 1000000))", N, R},
        {"SELECT \"pg_catalog\" . \"pg_logical_emit_message\" (true, 'tavro', 'x')", N, R},
        {"SELECT U&\"pg_logical_emit_messag\\0065\"(false, 'tavro', 'x')", N, R},
        {"SELECT U&\"pg_logical_emit_messag!0065\" UESCAPE '!' (false, 'tavro', 'x')", N, R},
        {"SELECT ts_rewrite('a'::tsquery, 'SELECT pg_logical_emit_message(false, ''t'', ''x'')::text::tsquery, ''b''::tsquery')", N, R},
        // past a literal continued on another line with its first part's escapes
        {"SELECT E'a'\n'\\'' AS x, pg_logical_emit_message(false, 'p', 'x') AS y --'", N, R},
        {"SELECT pg_notify('tavro', 'x')", N, R},
        {"SELECT txid_current()", N, R},
        {"SELECT pg_current_xact_id()", N, R},
        {"SELECT setval(pg_get_serial_sequence('log', 'id'), 1000)", N, R},
        {"SELECT lo_creat(-1)", N, R},
        {"SELECT pg_try_advisory_xact_lock(1)", N, R},
        // what runs for ever, and what a read set for the next one
        {"SELECT pg_sleep(30)", N, T},
        {"SET statement_timeout TO 0", R, R},
        {"SELECT pg_sleep(30)", N, T},
        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n", T, T},
        // the embedded engine's own ways out
        {"ATTACH DATABASE '/tmp/tavro-guard.db' AS x", R, R},
        {"PRAGMA journal_mode=DELETE", R, R},
        {"SELECT load_extension('/tmp/tavro-guard')", R, N},
        {"SELECT count(*) FROM msdb.sqlite_master", R, N},
        {"SELECT randomblob(1000000000)", R, N},
        {"SELECT Code FROM Item; PRAGMA journal_mode=DELETE", R, F},
    }, [&](const char *text) { EXPECT_FALSE(conn->inTransaction()) << text; });
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/tavro-guard-copy")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/tavro-guard-lo")));
    if (server) {
        EXPECT_EQ(other->scalar(QStringLiteral("SELECT pg_backend_pid()")), otherPid) << "the other session lives";
        // The lock the hidden name took is free for another workstation.
        EXPECT_TRUE(other->scalar(QStringLiteral("SELECT pg_try_advisory_lock(74370777)")).toBool());
        other->scalar(QStringLiteral("SELECT pg_advisory_unlock(74370777)"));
    }
    // A refused text names what was refused, in the program's words.
    EXPECT_EQ(thrownBy([&] { conn->queryGuarded(QString::fromLatin1(server ? "SELECT pg_read_file('pg_hba.conf')" : "SELECT load_extension('x')")); })
                  .text(),
              server ? QStringLiteral("查询不能调用函数pg_read_file！") : QStringLiteral("查询不能调用函数load_extension！"));
    EXPECT_EQ(thrownBy([&] { conn->queryGuarded(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT max(i) FROM n")); })
                  .kind(),
              DbError::Kind::TimedOut);
}

// A document's module SQL text is read under its action's lock, inside the action's transaction:
// the guard works there too. Whatever the read is refused, runs out of time or takes leaves the
// transaction going as it was, and nothing of it outlives the read: the transaction's writes
// commit, the read's do not, and no lock of the read is held while the transaction goes on. The
// embedded engine reads on the transaction's own connection and sees its unsaved rows; the server's
// reader reads on a connection of its own and sees what is saved (the rows the caller locked stay
// as saved while it holds them).
TEST_P(GuardedReadTest, InsideATransactionTheReadLeavesTheTransactionAsItWas)
{
    const bool server = engine() == Engine::PostgreSQL;
    auto other = openSecond();
    conn->setGuardTimeoutMs(400);
    conn->exec(QStringLiteral("INSERT INTO Log (Txt) VALUES ('saved')"));
    conn->begin();
    conn->exec(QStringLiteral("INSERT INTO Log (Txt) VALUES ('mine')"));
    if (server) {
        // A set without its reader cannot make it here (that takes a transaction of its own): the
        // read is refused and the transaction goes on.
        const DbError e = thrownBy([&] { conn->queryGuarded(QStringLiteral("SELECT Txt FROM Log")); });
        EXPECT_EQ(e.kind(), DbError::Kind::Refused);
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("服务器上还没有本帐套的只读角色"))) << e.text().toStdString();
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM Log")).toInt(), 2);
        conn->rollback();
        // As account-set creation does.
        EXPECT_EQ(conn->prepareGuardedReads(), QString());
        conn->begin();
        conn->exec(QStringLiteral("INSERT INTO Log (Txt) VALUES ('mine')"));
    }
    conn->begin();  // an action's inner step: the read runs inside a savepoint of the caller's too
    const int depth = conn->transactionDepth();
    const auto sessionState = [&] {
        return server ? textOf(conn->query(QStringLiteral("SELECT current_user = session_user AS same, current_setting('statement_timeout') AS t, "
                                                          "current_setting('transaction_read_only') AS ro")))
                      : QString();
    };
    const QString session = sessionState();
    EXPECT_EQ(textOf(conn->queryGuarded(QStringLiteral("SELECT Txt FROM Log ORDER BY Id"))), server ? QStringLiteral("saved") : QStringLiteral("saved|mine"));
    const auto R = Outcome::Refused, F = Outcome::Fails, T = Outcome::TimedOut, Ok = Outcome::Runs, N = Outcome::NotRun;
    expectOutcomes(*conn, server, {
        {"UPDATE Item SET Qty=0", R, R},
        {"SELECT 1 AS a; DELETE FROM Log", R, F},
        {"SELECT 1 AS a; COMMIT", R, F},
        {"/* */ WITH d AS (DELETE FROM Log RETURNING Id) SELECT * FROM d", N, R},
        {"SELECT Nope FROM Item", F, F},
        {"SELECT set_config('role', session_user, true)", N, R},
        {"SELECT U&\"set_c\\006Fnfig\"('transaction_read_only', 'off', true)", N, R},
        {"SELECT Txt FROM Log FOR UPDATE", N, R},
        {"SELECT pg_advisory_lock(74370781)", N, R},
        // locks under hidden names: a session lock inside a text another function runs, and one
        // of the transaction, which would otherwise be held until the caller's transaction ends
        {"SELECT ts_rewrite('a'::tsquery, 'SELECT ''a''::tsquery, ''b''::tsquery FROM (SELECT pg_advisory_lock(74370782)) x') AS l", N, R},
        {"SELECT U&\"pg_\\0061dvisory_xact_lock\"(74370783)", N, R},
        {"SELECT pg_sleep(30)", N, T},
        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n", T, T},
        {"ATTACH DATABASE '/tmp/tavro-guard-tx.db' AS x", R, R},
        {"PRAGMA journal_mode=DELETE", R, R},
        {"SELECT count(*) FROM msdb.sqlite_master", R, N},
    }, [&](const char *text) {
        EXPECT_EQ(conn->transactionDepth(), depth) << text;
        EXPECT_EQ(sessionState(), session) << text;
    });
    if (server) {
        // While the transaction goes on, another workstation takes every lock the reads took.
        for (const char *key : {"74370781", "74370782", "74370783"}) {
            EXPECT_TRUE(other->scalar(QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(QLatin1String(key))).toBool()) << key;
            other->scalar(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(QLatin1String(key)));
        }
    }
    // The transaction goes on writing and commits.
    conn->exec(QStringLiteral("INSERT INTO Log (Txt) VALUES ('more')"));
    conn->commit();
    conn->commit();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(textOf(conn->query(QStringLiteral("SELECT Txt FROM Log ORDER BY Id"))), QStringLiteral("saved|mine|more"));
    EXPECT_EQ(textOf(conn->query(QStringLiteral("SELECT Code, Qty FROM Item ORDER BY Code"))), QStringLiteral("001|1|002|2"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/tavro-guard-tx.db")));
    if (server)
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype='advisory' AND pid=pg_backend_pid()")).toInt(), 0);
}

// A text is checked as it is saved: run under the guard with empty values, in or outside a
// transaction. What every run would refuse is refused, a text the engine cannot compile is a
// plain error, and a text still reading at the check's short limit passes.
TEST_P(GuardedReadTest, CheckingATextRunsItUnderTheGuard)
{
    const bool server = engine() == Engine::PostgreSQL;
    conn->setGuardTimeoutMs(400);
    const auto kindOf = [&](const char *text) {
        try {
            conn->checkGuarded(QString::fromUtf8(text));
            return std::string("passes");
        } catch (const DbError &e) {
            return std::string(e.kind() == DbError::Kind::Refused ? "refused" : e.kind() == DbError::Kind::TimedOut ? "timed out" : "fails");
        }
    };
    for (bool inTransaction : {false, true}) {
        if (inTransaction)
            conn->begin();
        EXPECT_EQ(kindOf("SELECT Code, Name FROM Item WHERE Code=? AND Qty>:Least"), "passes");
        EXPECT_EQ(kindOf("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n"), "passes");
        EXPECT_EQ(kindOf("DELETE FROM Item"), "refused");
        EXPECT_EQ(kindOf("SELECT Nope FROM Item"), "fails");
        EXPECT_EQ(kindOf("SELECT Code FROM Item WHERE"), "fails");
        EXPECT_EQ(kindOf("SELECT 1 AS a; DELETE FROM Item"), server ? "fails" : "refused");
        EXPECT_EQ(kindOf(server ? "SELECT pg_advisory_lock(1)" : "SELECT load_extension('x')"), "refused");
        // What the reader may not touch, though the text compiles: planned as the reader.
        EXPECT_EQ(kindOf("WITH d AS (DELETE FROM Item RETURNING Code) SELECT * FROM d"), server ? "refused" : "fails");
        EXPECT_EQ(kindOf("SELECT Code FROM Item FOR UPDATE"), server ? "refused" : "fails");
        if (!server)
            EXPECT_EQ(kindOf("SELECT count(*) FROM msdb.sqlite_master"), "refused");
        // What only a run refuses: a table made, a sequence drawn.
        EXPECT_EQ(kindOf("SELECT Code INTO Copied FROM Item"), server ? "refused" : "fails");
        if (server) {
            EXPECT_EQ(kindOf("SELECT nextval(pg_get_serial_sequence('log', 'id')) FROM Item"), "refused");
        }
        if (inTransaction) {
            EXPECT_EQ(conn->transactionDepth(), 1);
            conn->exec(QStringLiteral("INSERT INTO Log (Txt) VALUES ('x')"));
            conn->commit();
        }
    }
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM Log")).toInt(), 1);
    EXPECT_EQ(thrownBy([&] { conn->checkGuarded(QStringLiteral("UPDATE Item SET Qty=0")); }).text(), QStringLiteral("只能运行查询语句！"));
}

// The time limit is a connection setting, a minute unless the program's settings say otherwise.
TEST_P(GuardedReadTest, TheTimeLimitIsASettingOfAMinute)
{
    EXPECT_EQ(ConnectParams().readTimeoutSec, 60);
    EXPECT_EQ(conn->guardTimeoutMs(), 60000);
    ConnectParams p = paramsFor(engine(), dbName);
    p.readTimeoutSec = 2;
    Connection c;
    c.open(p);
    EXPECT_EQ(c.guardTimeoutMs(), 2000);
}

} // namespace

TAVRO_INSTANTIATE_ENGINES(GuardedReadTest);
