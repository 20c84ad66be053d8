/*
 * These tests drive a Connection through its public calls and check what it stores, returns or
 * throws. The parameterized ones share a fixture that creates two small tables on a ready
 * connection, and they run on SQLite and PostgreSQL; where the engines must differ, a test
 * branches on engine(). They typically write through conn and read back through scalar, query or
 * count, with a second connection where another session matters. The ConnectionFailures tests at
 * the end open their own connections, because they need broken, unreachable or file-based targets
 * that the fixture does not give.
 */
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/gridround.h"
#include "tavro/platform/packedrow.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/test/engines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

using namespace tavro;
using namespace tavro::test;

namespace {

// Builds on the connection that EngineTest provides and gives each test the tables Item and Log,
// which the tests' row counts take to be empty at the start.
class ConnectionTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so without this check
        // the schema would still be run for a test that is being skipped.
        if (IsSkipped())
            return;
        // The words in braces are not SQL; execSchema has to put a type the engine knows in their
        // place. SchemaIntrospectionIgnoresCase checks the column order, the number columns and
        // the text lengths given here, so change both together.
        conn->execSchema(QStringLiteral("CREATE TABLE Item (Code VARCHAR(20) NOT NULL PRIMARY KEY, Name VARCHAR(50), Qty {DOUBLE}, Made {DATETIME});"
                                        "CREATE TABLE Log (Id {IDENTITY}, Txt VARCHAR(50))"));
    }
    // The table name is pasted into the statement as it stands, so pass only fixed names.
    int count(const QString &table) { return conn->scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt(); }
};

TEST_P(ConnectionTest, BindsPositionalAndNamedValuesVerbatim)
{
    // The text holds a quote, a statement separator, a comment start and something that looks like
    // a placeholder. Splicing it into the SQL instead of binding it would break the statement or
    // change its meaning.
    const QString nasty = QStringLiteral("O'Brien; DROP TABLE Item; -- :Code");
    conn->exec(QStringLiteral("INSERT INTO Item (Code, Name, Qty) VALUES (?, ?, ?)"), Params{QStringLiteral("001"), nasty, 2.5});
    // The keys differ in case from the placeholders (code for :Code, QTY for :qty), so the lookup
    // by name has to ignore case.
    conn->exec(QStringLiteral("INSERT INTO Item (Code, Name, Qty) VALUES (:Code, :Name, :qty)"),
               NamedParams{{QStringLiteral("code"), QStringLiteral("002")}, {QStringLiteral("Name"), QStringLiteral("x")}, {QStringLiteral("QTY"), 1}});
    // A positional list may also fill a named placeholder; the value is taken by its place.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Name FROM Item WHERE Code=:c"), Params{QStringLiteral("001")}).toString(), nasty);
    // A colon inside a literal is not a placeholder; leading zeros of a key survive.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Code || ':x' FROM Item WHERE Qty=?"), Params{1}).toString(), QStringLiteral("002:x"));
    EXPECT_EQ(count(QStringLiteral("Item")), 2);
    EXPECT_THROW(conn->exec(QStringLiteral("INSERT INTO Item (Code) VALUES (:a)"), NamedParams{}), DbError);
}

// Rows bound as one relation come back as given, texts that mean something to an array or JSON
// literal or to SQL included, and join like a table.
TEST_P(ConnectionTest, BoundTextRowsReadBackAsGiven)
{
    // QString() compares equal to an empty string, so the list comparison below accepts that entry
    // whether it comes back null or empty.
    const QStringList codes = {QStringLiteral("a\"b"), QStringLiteral("c\\d"), QStringLiteral("{e,f}"), QStringLiteral("NULL"),
                               QString(), QStringLiteral("O'Brien"), QStringLiteral("长袖_T恤 %"), QStringLiteral("[1]")};
    // The names run from n0 to n7 and restore the input order under ORDER BY v.c2. They sort as
    // text, so with more than ten entries n10 would come before n2 and the comparison would fail.
    QStringList names;
    for (qsizetype i = 0; i < codes.size(); ++i)
        names << QStringLiteral("n%1").arg(i);
    // textRows takes columns, not rows: the first list becomes v.c1 and the second v.c2. Its SQL
    // fragment stands where a table would, and its params must be bound with it.
    const SqlDriver::TextRows rows = conn->driver().textRows({codes, names});
    const Dataset back = conn->query(QStringLiteral("SELECT v.c1, v.c2 FROM %1 ORDER BY v.c2").arg(rows.sql), rows.params);
    QStringList got;
    for (int r = 0; r < back.rowCount(); ++r)
        got << back.value(r, 0).toString();
    EXPECT_EQ(got, codes);
    // Row 3 is the four-letter text NULL, which must not turn into an SQL null on the way.
    EXPECT_FALSE(back.value(3, 0).isNull());

    conn->exec(QStringLiteral("INSERT INTO Item (Code, Name) VALUES ('O''Brien', 'old'), ('x', 'kept')"));
    // O'Brien is entry 5 of codes, so its name becomes n5. The row x matches no bound code and
    // must keep its old name.
    conn->exec(QStringLiteral("UPDATE Item SET Name=v.c2 FROM %1 WHERE Item.Code=v.c1").arg(rows.sql), rows.params);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Name FROM Item WHERE Code='O''Brien'")).toString(), QStringLiteral("n5"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Name FROM Item WHERE Code='x'")).toString(), QStringLiteral("kept"));
}

TEST_P(ConnectionTest, DateTimesStoreAndCompareAlikeOnBothEngines)
{
    // Two seconds before midnight in a leap year, so that the range and day checks below turn on
    // the exact time and on 29 February.
    const QDateTime made(QDate(2024, 2, 28), QTime(23, 59, 58));
    conn->exec(QStringLiteral("INSERT INTO Item (Code, Made) VALUES ('A', ?)"), Params{made});
    // One bound is a QDateTime and the other a text. Both must compare correctly with the stored
    // value, whatever form the engine keeps it in.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM Item WHERE Made >= ? AND Made < ?"),
                           Params{QDateTime(QDate(2024, 2, 28), QTime()), QStringLiteral("2024-02-29 00:00:00")})
                  .toInt(),
              1);
    // DayDiff counts the midnights passed, not spans of 24 hours. From 28 February 23:59:58 to 1
    // March 00:00:01 is little more than one day, yet it passes two midnights and gives 2.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT DayDiff(Made, ?) FROM Item"), Params{QStringLiteral("2024-03-01 00:00:01")}).toInt(), 2);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT DayDiff('2024-12-31', '2025-01-01')")).toInt(), 1);
    // The result is negative when the second date is the earlier one, and the time of day does not
    // count: 28 February 2024 lies 308 days before 1 January 2025.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT DayDiff('2025-01-01', '2024-02-28 10:00:00')")).toInt(), -308);
    // Cutting to 19 characters drops fractions and a zone, and replacing the T brings both
    // engines' texts to the one format that is parsed here.
    const QDateTime server = QDateTime::fromString(conn->scalar(QStringLiteral("Select GetDate() As ServerTime")).toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(server.isValid());
    // The server's time is compared with this machine's local time, so a database server with
    // another clock or time zone setting fails here.
    EXPECT_LT(qAbs(server.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_P(ConnectionTest, RegisteredFunctions)
{
    // IsNumeric judges the written form: 1e400 counts although it overflows a double, while inf,
    // nan and hexadecimal do not. Surrounding blanks and a missing digit on one side of the point
    // are allowed, but a lone sign or point is not.
    const struct {
        const char *sql;
        QVariant expected;
    } cases[] = {
        // The same answers on both engines.
        {"SELECT IsNumeric('12.5')", 1},
        {"SELECT IsNumeric('12a')", 0},
        {"SELECT IsNumeric('')", 0},
        {"SELECT IsNumeric(' -.5e-3 ')", 1},
        {"SELECT IsNumeric('5.')", 1},
        {"SELECT IsNumeric('1e400')", 1},
        {"SELECT IsNumeric('inf')", 0},
        {"SELECT IsNumeric('nan')", 0},
        {"SELECT IsNumeric('0x10')", 0},
        {"SELECT IsNumeric('1e')", 0},
        {"SELECT IsNumeric('+')", 0},
        {"SELECT IsNumeric('.')", 0},
        {"SELECT IsNumeric('1,5')", 0},
        {"SELECT substr('ABCDE', 1, 2)", QStringLiteral("AB")},
        {"SELECT substr('#Name', 2)", QStringLiteral("Name")},
        {"SELECT substr('ABCDE', length('ABCDE') - 1)", QStringLiteral("DE")},
        {"SELECT round(2.345, 2)", 2.35},
        {"SELECT COALESCE(NULL, 'x') || 'y'", QStringLiteral("xy")},
    };
    for (const auto &c : cases) {
        const QVariant v = conn->scalar(QString::fromLatin1(c.sql));
        // The type of the expected value chooses the comparison. Doubles are compared with a small
        // tolerance; the rest go by their text, so an integer 1 matches whatever its width, but a
        // boolean, which reads as true, would not.
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble()) << c.sql;
        else
            EXPECT_EQ(v.toString(), c.expected.toString()) << c.sql;
    }
}

// GridRound gives bit for bit the double the program's own RoundToPlaces gives, on both engines:
// decimal halves round as written and away from zero, binary hairs of sums vanish, zero has no
// sign, a figure past a double's whole numbers stays as it is.
TEST_P(ConnectionTest, GridRoundIsTheProgramsOwnRounding)
{
    // Some of these literals are not what they seem in binary: 2.675 is stored slightly below that
    // value, yet must give 2.68, and 0.1 + 0.2 is slightly above 0.3, yet must give exactly the
    // double 0.3.
    const struct {
        double v;
        int places;
        double expected;
    } cases[] = {
        {0.1 + 0.2, 4, 0.3},
        {33.4 + 67.3, 4, 100.7},
        {50 - 37.7, 4, 12.3},
        {-2.8e-17, 4, 0.0},
        {0.00005, 4, 0.0001},
        {-0.00005, 4, -0.0001},
        {0.000049999, 4, 0.0},
        {2.675, 2, 2.68},
        {-2.675, 2, -2.68},
        {1.005, 2, 1.01},
        {0.61725, 4, 0.6173},
        {24.999999999999996, 4, 25.0},
        {-0.3, 0, 0.0},
        {1e20, 4, 1e20},
        // Past 2^44 scaled, a figure rounds as its double stands; a figure on the grid stays.
        {12345678901.2345, 4, 12345678901.2345},
        {-98765432109.8765, 4, -98765432109.8765},
        {2251799813.68544, 4, 2251799813.6854},
        {112589990684.2624, 4, 112589990684.2624},
        // Beyond the range, up to where scaling would overflow and past it: left as it is (the
        // connection binds no figure that is not finite).
        {1125899906842624.0, 4, 1125899906842624.0},
        {1e300, 4, 1e300},
        {-1e305, 4, -1e305},
        {std::numeric_limits<double>::max(), 2, std::numeric_limits<double>::max()},
        {-std::numeric_limits<double>::max(), 4, -std::numeric_limits<double>::max()},
    };
    // Comparing the bits is stricter than ==, which takes -0.0 and 0.0 as equal. This is what
    // makes the case of -0.3 at 0 places check that the sign is gone.
    const auto bits = [](double d) {
        quint64 b;
        std::memcpy(&b, &d, sizeof b);
        return b;
    };
    for (const auto &c : cases) {
        EXPECT_EQ(bits(RoundToPlaces(c.v, c.places)), bits(c.expected)) << c.v << " at " << c.places;
        const QVariant sql = conn->scalar(QStringLiteral("SELECT GridRound(?, ?)"), Params{c.v, c.places});
        EXPECT_EQ(bits(sql.toDouble()), bits(c.expected)) << c.v << " at " << c.places;
    }
    // A null figure stays null and does not become zero.
    EXPECT_TRUE(conn->scalar(QStringLiteral("SELECT GridRound(NULL, 4)")).isNull());

    // Sums and products of typed figures, as postings make them, over many magnitudes: the engine's
    // double is the program's.
    std::mt19937 rng(20261217);
    // With a fixed seed a failure can be repeated, but uniform_int_distribution may draw other
    // figures under another standard library.
    std::uniform_int_distribution<int> digits(-999999, 999999);
    std::uniform_int_distribution<int> exponent(0, 6);
    QList<double> values;
    for (int i = 0; i < 600; ++i) {
        // This makes a decimal figure as someone might type it: digits 123456 with exponent 3
        // gives 123.456.
        const double a = digits(rng) / std::pow(10.0, exponent(rng));
        const double b = digits(rng) / std::pow(10.0, exponent(rng));
        // Three results for each of the 600 pairs make 1800 values. Dividing the product by 1000
        // keeps it below 1e9 in size.
        values << a + b << a - b << a * b / 1000;
    }
    // The code carries the index: value 0 is stored under 100000 and value 1799 under 101799,
    // which lets the loop below find the bound value again.
    for (int i = 0; i < values.size(); ++i)
        conn->exec(QStringLiteral("INSERT INTO Item (Code, Qty) VALUES (?, ?)"), Params{QString::number(100000 + i), values[i]});
    int compared = 0;
    for (const int places : {2, 4}) {
        // The query has no ORDER BY, so the rows may come in any order; they are matched by Code
        // and not by position.
        const Dataset rows = conn->query(QStringLiteral("SELECT Code, Qty, GridRound(Qty, ?) FROM Item"), Params{places});
        for (int r = 0; r < rows.rowCount(); ++r) {
            const double stored = rows.value(r, 1).toDouble();
            // Storage is checked first, because a value changed on its way in or out would
            // otherwise look like a rounding difference.
            ASSERT_EQ(bits(stored), bits(values[rows.value(r, 0).toInt() - 100000])) << "stored as bound";
            EXPECT_EQ(bits(rows.value(r, 2).toDouble()), bits(RoundToPlaces(stored, places))) << stored << " at " << places;
            ++compared;
        }
    }
    // Without this count, a query that returned no rows would pass: two place settings times 1800
    // values make 3600 comparisons.
    EXPECT_EQ(compared, 2 * values.size());
}

TEST_P(ConnectionTest, TransactionsRollBackUnlessCommitted)
{
    {
        // The block ends without commit(), so the destructor has to undo the insert.
        Transaction tx(*conn);
        conn->exec(QStringLiteral("INSERT INTO Item (Code) VALUES ('A')"));
    }
    EXPECT_EQ(count(QStringLiteral("Item")), 0);
    {
        Transaction tx(*conn);
        conn->exec(QStringLiteral("INSERT INTO Item (Code) VALUES ('A')"));
        {
            // The inner transaction also ends without commit(). Only B is undone; A stays and the
            // outer transaction can still commit.
            Transaction inner(*conn); // a savepoint
            conn->exec(QStringLiteral("INSERT INTO Item (Code) VALUES ('B')"));
        }
        tx.commit();
    }
    EXPECT_EQ(count(QStringLiteral("Item")), 1);
    EXPECT_FALSE(conn->inTransaction());
}

// A snapshot keeps reading the state it began with while another connection writes, and the
// writer does not wait for it.
TEST_P(ConnectionTest, SnapshotReadsOneStateWhileAnotherConnectionWrites)
{
    conn->exec(QStringLiteral("INSERT INTO Item (Code) VALUES ('A')"));
    auto writer = openSecond();
    {
        const std::unique_ptr<Transaction> snapshot = Transaction::snapshot(*conn);
        // A snapshot is not always to be had: beginSnapshot() returns false for a file under a
        // rollback journal, as the last test shows, so the pointer is checked before the test
        // relies on it.
        ASSERT_TRUE(snapshot);
        // A snapshot cannot be started while the connection is already in one, and the refused
        // attempt must leave the running one intact, as the counts below show.
        EXPECT_THROW(conn->beginSnapshot(), DbError);
        EXPECT_EQ(count(QStringLiteral("Item")), 1);
        Transaction w(*writer);
        writer->exec(QStringLiteral("INSERT INTO Item (Code) VALUES ('B')"));
        w.commit();
        // The writer has committed B by now, yet the count must be the same as before the write.
        // Only after the snapshot ends does this connection see both rows.
        EXPECT_EQ(count(QStringLiteral("Item")), 1);
    }
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(count(QStringLiteral("Item")), 2);
}

TEST_P(ConnectionTest, GuardedStatementLetsTheTransactionGoOn)
{
    conn->exec(QStringLiteral("INSERT INTO Item (Code) VALUES ('A')"));
    Transaction tx(*conn);
    try {
        // On PostgreSQL a failed statement makes the whole transaction refuse further work until a
        // rollback. guarded() has to confine the failure to this one statement and still pass the
        // error on.
        conn->guarded([&] { return conn->exec(QStringLiteral("INSERT INTO Item (Code) VALUES ('A')")); });
        FAIL() << "duplicate accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isDuplicateKey()) << e.what();
    }
    // This insert would throw if the duplicate had spoiled the transaction.
    conn->exec(QStringLiteral("INSERT INTO Item (Code) VALUES ('B')"));
    tx.commit();
    EXPECT_EQ(count(QStringLiteral("Item")), 2);
}

// The nth statement from the arming fails before it reaches the engine, prepared ones included;
// the others and later statements run.
// A statement's rows handed over one by one: every value of each, a write's returned rows and
// none, alike on its second run (the kept statement), values typed as a read gives them.
TEST_P(ConnectionTest, EachRowHandsEveryRowOnce)
{
    for (const char *code : {"a", "b", "c"})
        conn->exec(QStringLiteral("INSERT INTO Item (Code, Name, Qty) VALUES (?, ?, 2)"), Params{QString::fromLatin1(code), QStringLiteral("名%1").arg(code)});
    // The helper copies the values out while the callback runs, so nothing here depends on a
    // PackedRow after its callback has returned.
    const auto rows = [&](const QString &sql, const NamedParams &params) {
        QList<QVariantList> out;
        conn->eachRow(sql, params, [&](const PackedRow &r) {
            QVariantList values;
            for (int i = 0; i < r.size(); ++i)
                values << r.value(i);
            out << values;
        });
        return out;
    };
    // No insert sets Made, so its column reads as null in each row.
    const QString names = QStringLiteral("SELECT Name, Made FROM Item WHERE Qty>:q ORDER BY Code");
    const QList<QVariantList> read = rows(names, {{QStringLiteral("q"), 1}});
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read.at(1).at(0), QVariant(QStringLiteral("名b")));
    EXPECT_TRUE(read.at(2).at(1).isNull());
    // The same text with a limit above each Qty: the callback is not called, and no row of the
    // first run shows up.
    EXPECT_TRUE(rows(names, {{QStringLiteral("q"), 5}}).isEmpty());
    Transaction t(*conn);
    const QString lower = QStringLiteral("UPDATE Item SET Qty=Qty-:d WHERE Code<>'b' RETURNING Qty, Code");
    // Qty starts at 2. Taking away 1.5 leaves 0.5, and taking away 1.0 after that leaves -0.5, so
    // a second run that kept the old value of d would show.
    for (const double d : {1.5, 1.0}) {
        const QList<QVariantList> left = rows(lower, {{QStringLiteral("d"), d}});
        ASSERT_EQ(left.size(), 2);
        // RETURNING promises no row order, so the checks hold for either row.
        for (const QVariantList &r : left) {
            EXPECT_DOUBLE_EQ(r.at(0).toDouble(), d == 1.5 ? 0.5 : -0.5);
            EXPECT_NE(r.at(1).toString(), QStringLiteral("b"));
        }
    }
    t.commit();
    // The row b keeps its 2 while a and c end at -0.5 each, which makes 1. Had an update run twice
    // or not at all, the sum would differ.
    EXPECT_DOUBLE_EQ(conn->scalar(QStringLiteral("SELECT SUM(Qty) FROM Item")).toDouble(), 1);
}

TEST_P(ConnectionTest, InjectedStatementFailure)
{
    // Counting starts at the next statement: the insert of a is the first and runs, b is the
    // second and fails, and c runs again without any reset.
    conn->failStatementAt(2);
    conn->exec(QStringLiteral("INSERT INTO Item (Code) VALUES ('a')"));
    EXPECT_THROW(conn->exec(QStringLiteral("INSERT INTO Item (Code) VALUES ('b')")), DbError);
    conn->exec(QStringLiteral("INSERT INTO Item (Code) VALUES ('c')"));
    EXPECT_EQ(count(QStringLiteral("Item")), 2);

    Connection::Statement st(*conn, QStringLiteral("INSERT INTO Log (Txt) VALUES (?)"));
    const int before = conn->statementCount();
    conn->failStatementAt(1);
    EXPECT_THROW(st.exec({QStringLiteral("x")}), DbError);
    st.exec({QStringLiteral("y")});
    // The failed run counts as a statement too, so x and y together raise the count by 2, although
    // only y is stored.
    EXPECT_EQ(conn->statementCount(), before + 2);
    EXPECT_EQ(count(QStringLiteral("Log")), 1);
    conn->failStatementAt(1);
    // Arming with 0 takes back the failure armed just before, so the last insert must go through.
    conn->failStatementAt(0);
    conn->exec(QStringLiteral("INSERT INTO Item (Code) VALUES ('d')"));
}

TEST_P(ConnectionTest, BatchRunsEveryStatement)
{
    // The semicolon in 'B;C' belongs to the literal and must not split the batch. The last
    // statement needs no semicolon after it.
    conn->execBatch(QStringLiteral("INSERT INTO Item (Code) VALUES ('A'); INSERT INTO Item (Code) VALUES ('B;C');\nINSERT INTO Log (Txt) VALUES ('x')"));
    EXPECT_EQ(count(QStringLiteral("Item")), 2);
    EXPECT_EQ(count(QStringLiteral("Log")), 1);
    EXPECT_THROW(conn->execBatch(QStringLiteral("INSERT INTO Item (Code) VALUES ('D'); INSERT INTO Nowhere VALUES (1)")), DbError);
}

TEST_P(ConnectionTest, ProceduresByCallAndByExecText)
{
    // The body gets its connection as an argument and captures nothing, so the same procedure
    // serves whichever engine calls it.
    procedures::add(QStringLiteral("P_TestAdd"), [](Connection &c, ProcedureCall &call) {
        if (call.argText(0).isEmpty())
            throw DbError(QStringLiteral("编号不能为空！"), DbError::Kind::Refused);
        c.exec(QStringLiteral("INSERT INTO Item (Code, Name, Qty) VALUES (?, ?, ?)"), Params{call.arg(0), call.arg(1), call.arg(2)});
        call.outputs << call.argDouble(2) * 2;
        call.returnValue = 7;
    });
    // The name is found although its case differs. The procedure doubles its third argument, so
    // 1.5 comes back as the output 3.0, beside the return value 7.
    const ProcedureCall r = conn->call(QStringLiteral("p_testadd"), Params{QStringLiteral("A"), QStringLiteral("n"), 1.5});
    EXPECT_EQ(r.returnValue.toInt(), 7);
    EXPECT_DOUBLE_EQ(r.outputs.value(0).toDouble(), 3.0);
    conn->exec(QStringLiteral("Exec P_TestAdd :Code,:Name,:Qty"),
               NamedParams{{QStringLiteral("Code"), QStringLiteral("B")}, {QStringLiteral("Name"), QStringLiteral("it's")}, {QStringLiteral("Qty"), 2}});
    // Arguments written as literals are unquoted before the procedure sees them: 'x''y' arrives as
    // x'y.
    conn->exec(QStringLiteral("Exec P_TestAdd 'C', 'x''y', 3"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Name FROM Item WHERE Code='C'")).toString(), QStringLiteral("x'y"));
    EXPECT_EQ(count(QStringLiteral("Item")), 3);
    // A refusal inside the caller's transaction rolls back with it.
    {
        Transaction tx(*conn);
        // D is stored first and the refused call follows. The transaction is then left without
        // commit, so D must go as well and the count stays at 3.
        conn->exec(QStringLiteral("Exec P_TestAdd 'D', 'd', 1"));
        try {
            conn->exec(QStringLiteral("Exec P_TestAdd '', 'd', 1"));
            FAIL();
        } catch (const DbError &e) {
            // Both the message and the kind must pass unchanged from the procedure through exec to
            // the caller.
            EXPECT_EQ(e.text(), QStringLiteral("编号不能为空！"));
            EXPECT_EQ(e.kind(), DbError::Kind::Refused);
        }
    }
    EXPECT_EQ(count(QStringLiteral("Item")), 3);
    EXPECT_THROW(conn->call(QStringLiteral("P_Missing"), {}), DbError);
}

TEST_P(ConnectionTest, SchemaIntrospectionIgnoresCase)
{
    EXPECT_TRUE(conn->tableExists(QStringLiteral("item")));
    EXPECT_TRUE(conn->tableExists(QStringLiteral("ITEM")));
    EXPECT_FALSE(conn->tableExists(QStringLiteral("Nothing")));
    // A text that is no valid name gives false here, whereas useDatabase throws for one.
    EXPECT_FALSE(conn->tableExists(QStringLiteral("x; drop")));
    const QStringList cols = conn->columnNames(QStringLiteral("Item"));
    ASSERT_EQ(cols.size(), 4);
    EXPECT_EQ(cols[0].toLower(), QStringLiteral("code"));
    EXPECT_EQ(cols[3].toLower(), QStringLiteral("made"));
    conn->exec(QStringLiteral("CREATE VIEW ItemView AS SELECT Code FROM Item"));
    QStringList tables = conn->tableNames();
    for (QString &t : tables)
        t = t.toLower();
    // Tables only, in name order.
    EXPECT_EQ(tables, (QStringList{QStringLiteral("item"), QStringLiteral("log")}));

    // Column kinds and text lengths in column order, for a table and a view alike.
    struct Shape {
        const char *table;
        // These lists go by column position. A length of 0 stands for a column without a text
        // limit, such as Qty, Made or Id, and the view's Code keeps the 20 of its table.
        QList<bool> numbers;
        QList<int> lengths;
    };
    const Shape shapes[] = {
        {"Item", {false, false, true, false}, {20, 50, 0, 0}},
        {"LOG", {true, false}, {0, 50}},
        {"ItemView", {false}, {20}},
    };
    for (const Shape &sh : shapes) {
        SCOPED_TRACE(sh.table);
        QList<bool> numbers;
        QList<int> lengths;
        for (const ColumnShape &c : conn->columnShapes(QString::fromLatin1(sh.table))) {
            numbers << c.number;
            lengths << c.maxLength;
        }
        EXPECT_EQ(numbers, sh.numbers);
        EXPECT_EQ(lengths, sh.lengths);
    }
}

TEST_P(ConnectionTest, DatabasesAreSeparateAndGuarded)
{
    const QString other = uniqueDatabaseName(QStringLiteral("o"));
    conn->createDatabase(other);
    EXPECT_TRUE(conn->databaseExists(other));
    EXPECT_THROW(conn->createDatabase(other), DbError);
    conn->useDatabase(other);
    EXPECT_FALSE(conn->tableExists(QStringLiteral("Item")));
    // The registry is reachable as msdb.* from any database.
    conn->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS msdb.ProbeT (A INTEGER)"));
    // The current database cannot be dropped, so the test switches back to dbName before it drops
    // the other one.
    EXPECT_THROW(conn->dropDatabase(other), DbError); // in use by this connection
    conn->useDatabase(dbName);
    // The table was created while the other database was in use and is read from this one, which
    // shows that both reach the same registry.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM msdb.ProbeT")).toInt(), 0);
    // The registry outlives a switch of database, so a table left in it could be met by later
    // tests.
    conn->exec(QStringLiteral("DROP TABLE msdb.ProbeT"));
    conn->dropDatabase(other);
    EXPECT_FALSE(conn->databaseExists(other));
    // A plain EXPECT_THROW would not show the kind: a database that is gone must be reported as a
    // connection error.
    try {
        conn->useDatabase(other);
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Connection);
    }
    EXPECT_THROW(conn->useDatabase(QStringLiteral("x;drop")), DbError);
}

TEST_P(ConnectionTest, OtherSessionsOfADatabaseCanBeEnded)
{
    auto second = openSecond();
    ASSERT_TRUE(second->ping());
    conn->useDatabase(QString());
    const QVariantList sessions = conn->otherSessions(dbName);
    // SQLite runs inside the process and has no sessions to list or end, so the rest applies only
    // to the server engine.
    if (engine() == Engine::SQLite) {
        EXPECT_TRUE(sessions.isEmpty()); // no server processes
        return;
    }
    ASSERT_EQ(sessions.size(), 1);
    conn->endSession(sessions.first());
    // On a session that was ended, ping() answers false; it does not throw.
    EXPECT_FALSE(second->ping());
    EXPECT_TRUE(conn->otherSessions(dbName).isEmpty());
}

TEST_P(ConnectionTest, ColumnsFollowTableChangesAndRegistryNames)
{
    // Asking for the columns before the drop gives a remembered answer the chance to go stale,
    // which the next check would reveal.
    EXPECT_EQ(conn->columnNames(QStringLiteral("Log")).size(), 2);
    conn->exec(QStringLiteral("DROP TABLE Log"));
    EXPECT_FALSE(conn->tableExists(QStringLiteral("Log")));
    conn->exec(QStringLiteral("CREATE TABLE msdb.ProbeCols (A INTEGER, B VARCHAR(5))"));
    EXPECT_EQ(conn->columnNames(QStringLiteral("msdb.ProbeCols")).size(), 2);
    conn->exec(QStringLiteral("DROP TABLE msdb.ProbeCols"));
    // A table that is gone, like a name with too many parts, gives an empty list and not an error.
    EXPECT_TRUE(conn->columnNames(QStringLiteral("msdb.ProbeCols")).isEmpty());
    EXPECT_TRUE(conn->columnNames(QStringLiteral("a.b.c")).isEmpty());
}

// Bound statements are prepared once and kept: a kept statement must answer for the values of
// this run only, follow table changes made here or by another session, and stay bounded.
TEST_P(ConnectionTest, KeptStatementsAnswerForTheirOwnValues)
{
    for (int i = 1; i <= 3; ++i)
        conn->exec(QStringLiteral("INSERT INTO Item (Code, Name, Qty) VALUES (?, ?, ?)"), Params{QStringLiteral("00%1").arg(i), QStringLiteral("n%1").arg(i), i});
    const QString sql = QStringLiteral("SELECT Code FROM Item WHERE Qty>=? ORDER BY Code");
    // The limits are out of order on purpose: after 3 and 9 the limit 2 must bring back two rows,
    // so a value or an end position left from an earlier run would show.
    const struct {
        double from;
        QStringList codes;
    } cases[] = {{1, {"001", "002", "003"}}, {3, {"003"}}, {9, {}}, {2, {"002", "003"}}};
    for (const auto &c : cases) {
        const Dataset ds = conn->query(sql, Params{c.from});
        QStringList got;
        for (int r = 0; r < ds.rowCount(); ++r)
            got << ds.value(r, 0).toString();
        EXPECT_EQ(got, c.codes) << c.from;
    }
    // A scalar read of the first row only leaves nothing behind for the next run.
    EXPECT_EQ(conn->scalar(sql, Params{1}).toString(), QStringLiteral("001"));
    // With no matching row, scalar returns an invalid QVariant, not the value of the run before.
    EXPECT_FALSE(conn->scalar(sql, Params{9}).isValid());
    EXPECT_EQ(conn->scalar(sql, Params{2}).toString(), QStringLiteral("002"));
    // A failed run (duplicate key) leaves the statement usable.
    const QString insert = QStringLiteral("INSERT INTO Item (Code, Name) VALUES (?, ?)");
    EXPECT_THROW(conn->exec(insert, Params{QStringLiteral("001"), QStringLiteral("dup")}), DbError);
    // exec returns the number of rows written.
    EXPECT_EQ(conn->exec(insert, Params{QStringLiteral("004"), QStringLiteral("n4")}), 1);
    EXPECT_EQ(count(QStringLiteral("Item")), 4);
    // Unread rows of a kept query (the scalar reads above) hold nothing open: the table can
    // still be dropped.
    EXPECT_NO_THROW(conn->exec(QStringLiteral("DROP TABLE Item")));
    // Dropping a table must empty the store, so that no statement prepared against the old tables
    // is used again.
    EXPECT_EQ(conn->cachedStatementCount(), 0);

    // The number in the text makes each statement different, so 20 more are run than the store can
    // hold.
    for (int i = 0; i < Connection::kStatementCacheSize + 20; ++i)
        conn->scalar(QStringLiteral("SELECT %1 + ?").arg(i), Params{1});
    EXPECT_EQ(conn->cachedStatementCount(), Connection::kStatementCacheSize);
    // A statement new to the full store reads all its rows: the kept statement it replaces is let
    // go of before it runs (the server's deallocation once discarded the rows just asked for).
    for (int i = 0; i < 3; ++i) {
        const Dataset rows = conn->query(QStringLiteral("SELECT %1 AS N WHERE 1=? UNION ALL SELECT 2 WHERE 1=?").arg(i), Params{1, 1});
        EXPECT_EQ(rows.rowCount(), 2);
    }
    EXPECT_EQ(conn->cachedStatementCount(), Connection::kStatementCacheSize);
}

TEST_P(ConnectionTest, KeptStatementsFollowTableChanges)
{
    conn->exec(QStringLiteral("INSERT INTO Item (Code, Name, Qty) VALUES (?, ?, ?)"), Params{QStringLiteral("001"), QStringLiteral("a"), 1});
    const QString sql = QStringLiteral("SELECT * FROM Item WHERE Code=?");
    // SELECT * shows a stale statement at once: if the kept one still described the old table, the
    // field count would be wrong.
    auto columns = [&] { return conn->query(sql, Params{QStringLiteral("001")}).fieldCount(); };
    ASSERT_EQ(columns(), 4);
    // Changed here.
    conn->exec(QStringLiteral("ALTER TABLE Item ADD COLUMN Extra INTEGER"));
    EXPECT_EQ(columns(), 5);
    conn->exec(QStringLiteral("ALTER TABLE Item DROP COLUMN Extra"));
    EXPECT_EQ(columns(), 4);
    // Changed by another session: outside a transaction the statement is prepared afresh.
    auto second = openSecond();
    second->exec(QStringLiteral("ALTER TABLE Item ADD COLUMN Extra INTEGER"));
    EXPECT_EQ(columns(), 5);
    second->exec(QStringLiteral("ALTER TABLE Item DROP COLUMN Extra"));
    EXPECT_EQ(columns(), 4);
    const Dataset ds = conn->query(sql, Params{QStringLiteral("001")});
    ASSERT_EQ(ds.rowCount(), 1);
    EXPECT_EQ(ds.value(0, QStringLiteral("Name")).toString(), QStringLiteral("a"));

    // Inside a transaction a server that refuses the kept statement fails it, and the transaction
    // with it; nothing is written, and the next run prepares afresh.
    second->exec(QStringLiteral("ALTER TABLE Item ADD COLUMN Extra INTEGER"));
    {
        Transaction t(*conn);
        // This row marks the outcome of the transaction: it is in Log afterwards only if the
        // commit was reached.
        conn->exec(QStringLiteral("INSERT INTO Log (Txt) VALUES (?)"), Params{QStringLiteral("in")});
        try {
            EXPECT_EQ(columns(), 5);
            t.commit();
        } catch (const DbError &) {
            // Only PostgreSQL may refuse here. The Log count below also requires the refusal,
            // since it expects no row on that engine; SQLite has to go on and commit.
            EXPECT_EQ(engine(), Engine::PostgreSQL);
        }
    }
    EXPECT_EQ(columns(), 5);
    EXPECT_EQ(count(QStringLiteral("Log")), engine() == Engine::PostgreSQL ? 0 : 1);
}

TAVRO_INSTANTIATE_ENGINES(ConnectionTest);

TEST(ConnectionFailures, CorruptAccountFileIsAConnectionError)
{
    ConnectParams p = paramsFor(Engine::SQLite);
    const QString name = uniqueDatabaseName(QStringLiteral("bad"));
    // The path must be the one the connection forms from the data folder and the database name, or
    // open would not meet this file.
    QFile f(p.dataFolder + QStringLiteral("/") + name + QStringLiteral(".db"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A block of x has no SQLite header, so the file exists but cannot be read as a database.
    f.write(QByteArray(4096, 'x'));
    f.close();
    p.database = name;
    Connection c;
    QString error;
    EXPECT_FALSE(c.tryOpen(p, &error));
    // The text sought is the word for damaged: the user must learn that the file is broken, not
    // merely that opening failed.
    EXPECT_TRUE(error.contains(QStringLiteral("损坏"))) << error.toStdString();
    EXPECT_FALSE(c.isOpen());
}

TEST(ConnectionFailures, UnreachablePostgreSQLFailsWithinTheTimeout)
{
    ConnectParams p;
    // Nothing is expected to listen on port 1 of this machine, so the attempt fails without a
    // server or a network.
    p.server = QStringLiteral("127.0.0.1:1");
    p.user = QStringLiteral("nobody");
    p.connectTimeoutSec = 2;
    Connection c;
    try {
        c.open(p);
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Connection);
    }
    EXPECT_FALSE(c.isOpen());
}

TEST(ConnectionFailures, SingleFileDatabase)
{
    const QString path = scratchFolder() + QStringLiteral("/single.dat");
    ConnectParams p;
    p.server = QStringLiteral(".");
    p.file = path;
    p.mustExist = true;
    Connection c;
    // The file must not exist yet, so this relies on a scratch folder without a single.dat from an
    // earlier run.
    EXPECT_FALSE(c.tryOpen(p));
    p.mustExist = false;
    c.open(p);
    c.exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    EXPECT_TRUE(c.tableExists(QStringLiteral("t")));
    // A connection to a single file has no other databases to switch to.
    EXPECT_THROW(c.useDatabase(QStringLiteral("Other")), DbError);
    c.close();
    EXPECT_TRUE(QFile::exists(path));
}

// A file under a rollback journal gives no snapshot that lets writers in; its copy in steps
// lets a writer go on throughout and is one state the writer left.
TEST(ConnectionFailures, CopyInStepsOfAFileThatIsBeingWritten)
{
    const QString folder = scratchFolder() + QStringLiteral("/steps-") + uniqueDatabaseName(QStringLiteral("c"));
    QDir().mkpath(folder);
    ConnectParams p;
    p.server = QStringLiteral(".");
    p.file = folder + QStringLiteral("/source.db");
    Connection c;
    c.open(p);
    c.exec(QStringLiteral("CREATE TABLE Bulk (Id INTEGER PRIMARY KEY, Txt TEXT)"));
    c.exec(QStringLiteral("CREATE TABLE Saved (Id INTEGER PRIMARY KEY, Pair INTEGER)"));
    // Thousands of pages, so that the copy takes many steps.
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                          "INSERT INTO Bulk (Id, Txt) SELECT i, printf('%.1000d', i) FROM n"));
    // The rest only means something under a rollback journal; in write-ahead mode a reader does
    // not block the writer in the first place.
    ASSERT_EQ(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    // Here beginSnapshot() reports by its result that no snapshot is to be had, and it must not
    // leave a transaction open behind it.
    EXPECT_FALSE(c.beginSnapshot());
    EXPECT_FALSE(c.inTransaction());

    std::atomic<bool> stop = false;
    std::atomic<int> saved = 0;
    QString failure;
    std::thread writer([&] {
        try {
            // The writer opens its own connection inside its thread, so it competes with the copy
            // for the file's locks as another session would.
            Connection w;
            w.open(p);
            // The writer waits at most half a second for a lock. A copy that held the file longer
            // would make a save fail, and the text in failure would then fail the test.
            w.exec(QStringLiteral("PRAGMA busy_timeout = 500"));
            for (int i = 1; !stop; ++i) {
                // Two rows per save: a copy holding one without the other is no state it left.
                Transaction t(w);
                // Save i writes the ids 2i-1 and 2i, both with Pair i: save 1 gives the ids 1 and
                // 2, save 2 gives 3 and 4.
                w.exec(QStringLiteral("INSERT INTO Saved (Id, Pair) VALUES (?, ?)"), Params{2 * i - 1, i});
                w.exec(QStringLiteral("INSERT INTO Saved (Id, Pair) VALUES (?, ?)"), Params{2 * i, i});
                t.commit();
                // Set only after the commit, so the number never runs ahead of what is in the
                // file.
                saved = i;
            }
        } catch (const DbError &e) {
            failure = e.text() + QLatin1Char(' ') + e.detail();
        }
    });
    // The copy starts only when one save is in, so it must hold at least one pair. Testing failure
    // as well keeps the loop from waiting forever when the writer gives up early.
    while (saved == 0 && failure.isEmpty())
        std::this_thread::yield();
    const QString copy = folder + QStringLiteral("/copy.db");
    c.copyInSteps(copy);
    stop = true;
    // The thread has to end before failure and the final number of saves are checked.
    writer.join();
    EXPECT_EQ(failure, QString());
    // The target exists by now, and a copy must not overwrite it.
    EXPECT_THROW(c.copyInSteps(copy), DbError);

    ConnectParams cp = p;
    cp.file = copy;
    // Without this, a missing copy could be created as an empty database instead of being
    // reported.
    cp.mustExist = true;
    Connection k;
    k.open(cp);
    EXPECT_EQ(k.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(k.scalar(QStringLiteral("SELECT COUNT(*) FROM Bulk")).toInt(), 4000);
    const int pairs = k.scalar(QStringLiteral("SELECT COUNT(DISTINCT Pair) FROM Saved")).toInt();
    EXPECT_GE(pairs, 1);
    EXPECT_LE(pairs, int(saved));
    // Two rows for each pair show that no save was copied by half.
    EXPECT_EQ(k.scalar(QStringLiteral("SELECT COUNT(*) FROM Saved")).toInt(), 2 * pairs);
    // The highest pair equals the number of pairs only if none is missing: saves 1 to 5 give 5 and
    // 5, but without save 3 there would be 4 pairs and a highest of 5.
    EXPECT_EQ(k.scalar(QStringLiteral("SELECT MAX(Pair) FROM Saved")).toInt(), pairs);
}

} // namespace
