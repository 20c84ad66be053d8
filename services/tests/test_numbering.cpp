/*
 * Checks how bill numbers, record keys and numeric codes are made and how they hold up when two
 * connections draw at once. Formatting is tried on fixed examples without a database, while
 * counters and key scans run on each engine through fixtures built on ServicesTest. The counter
 * tests store a JBBill row, draw through BillNumberer and read the row back, so a lost or doubled
 * draw shows in the totals. The key tests refill one scratch table for every case and ask for the
 * next free code. The last test scans an in-memory dataset and needs no engine.
 */
#include "servicestest.h"

#include "tavro/services/numbering.h"
#include "tavro/test/datasets.h"
#include "tavro/test/errors.h"

#include <gtest/gtest.h>
#include <QSet>
#include <thread>

using namespace tavro;
using namespace tavro::services;
using tavro::test::raisedText;

namespace {

// The expected messages hold Chinese text, so the literals are read as UTF-8. Callers test for a
// null pointer before they get here.
QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

// The length pads the counter alone, not the whole number: 42 at length 5 becomes 00042 behind
// 1111 and XS. Length 0 adds no zeros.
TEST(BillNumberFormat, SequentialPadsToTheLengthAndNeverTruncates)
{
    const struct {
        const char *organ;
        const char *preNo;
        qint64 counter;
        int length;
        const char *number;
    } cases[] = {
        {"1111", "XS", 42, 5, "1111XS00042"},
        {"1111", "JH", 1, 4, "1111JH0001"},
        {"1111", "JH", 12346, 4, "1111JH12346"},  // longer than the length: used unpadded
        {"", "", 7, 0, "7"},
        {"0111", "", 9, 3, "0111009"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatSequentialBillNumber(qs(c.organ), qs(c.preNo), c.counter, c.length), qs(c.number)) << c.number;
}

TEST(BillNumberFormat, DailyLinesPastFourDigitsStayUniqueAndShort)
{
    const QDate day(2024, 3, 15);
    const struct {
        const char *preNo;
        qint64 line;
        const char *number;
    } cases[] = {
        {"XS", 7, "XS20240315-0007"},
        {"XS", 9999, "XS20240315-9999"},
        {"XS", 10000, "XS20240315-10000"},      // 16 characters: the prefix fits
        {"XSD", 10000, "XSD20240315-10000"},    // exactly 17
        {"XSDD", 10000, "XSD20240315-10000"},   // the prefix gives way
        {"XS", 1234567, "X20240315-1234567"},
        {"XS", 12345678, "20240315-12345678"},
        {"XS", 2147483647, "20240315-2147483647"},  // never cut below the date and line
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatDailyBillNumber(qs(c.preNo), day, c.line), qs(c.number)) << c.number;
    // The same kind never repeats a number within a day, however long the line gets.
    QSet<QString> seen;
    // The values sit on both sides of each change in width, where a cut in the wrong place would
    // make two lines look alike. XSDD is long enough that the prefix is already being cut at
    // 10000.
    for (qint64 line : {1LL, 999LL, 1000LL, 9999LL, 10000LL, 10001LL, 99999LL, 100000LL, 1000000LL}) {
        const QString n = formatDailyBillNumber(QStringLiteral("XSDD"), day, line);
        EXPECT_FALSE(seen.contains(n)) << line;
        EXPECT_LE(n.size(), 20) << line;
        seen.insert(n);
    }
}

// ---- the bill counters on both engines

class BillCounterTest : public servicestest::ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to look for
        // itself before it uses the connection.
        if (IsSkipped())
            return;
        // Today is asked of the database, not of this machine, so the BillDate the tests store is
        // the engine's own day even if the two clocks differ.
        serverDay = conn->query(QStringLiteral("Select GetDate() As ServerTime")).toDateTime(QStringLiteral("ServerTime")).date();
    }

    void addKind(const QString &name, const QString &preNo, const QVariant &orderNo = {}, const QVariant &line = {},
                 const QVariant &day = {})
    {
        // New account sets come with the counters of every document kind; a test sets its own.
        conn->exec(QStringLiteral("Delete From JBBill Where BillName=?"), Params{name});
        conn->exec(QStringLiteral("Insert Into JBBill (BillName, PreNo, OrderNo, BillLine, BillDate) Values (?, ?, ?, ?, ?)"),
                   Params{name, preNo, orderNo, line, day});
    }
    // OrderNo | BillLine | BillDate (yyyy-MM-dd or empty) of a kind.
    QString counters(const QString &name)
    {
        // The three columns are joined into one string so that a single comparison covers them
        // all, such as 50|50| and the day after the parallel draws.
        const Dataset row = conn->query(QStringLiteral("Select * From JBBill Where BillName=?"), Params{name});
        const QDateTime day = row.toDateTime(QStringLiteral("BillDate"));
        return QStringLiteral("%1|%2|%3")
            .arg(row.text(QStringLiteral("OrderNo")), row.text(QStringLiteral("BillLine")),
                 day.isValid() ? day.date().toString(Qt::ISODate) : QString());
    }

    QDate serverDay;
};

// A second workstation draws and commits between the first one's read and write-back: the first
// one's write finds the counter moved, reads again and takes the following number.
TEST_P(BillCounterTest, CounterMovedBetweenReadAndWriteBackDrawsAgain)
{
    // Both counters start at 10 because the loop below runs each bill type in turn and either may
    // be the one that moves.
    addKind(QStringLiteral("XSOrder"), QStringLiteral("XS"), 10, 10, serverDay);
    auto other = openSecond();
    for (int billType : {1, 0}) {
        for (bool inTransaction : {false, true}) {
            // SQLite's BEGIN IMMEDIATE shuts the second writer out for the whole transaction, so
            // there the race only exists between autocommitted draws.
            if (inTransaction && engine() == test::Engine::SQLite)
                continue;
            const BillNumbering numbering{billType, 4, QStringLiteral("1111")};
            BillNumberer mine(*conn, numbering);
            BillNumberer theirs(*other, numbering);
            QString theirNumber;
            int interruptions = 0;
            // The hook runs inside mine.next, after the read and before the write. Only its first
            // call lets the other station draw; if it did so each time, every retry would lose
            // again. Each pass therefore makes two successful draws, one for either station.
            mine.beforeWriteBack = [&] {
                if (interruptions++ == 0)
                    theirNumber = theirs.next(QStringLiteral("XSOrder"), true);
            };
            // A call with false only previews and leaves the counter alone, so the other station,
            // drawing first, must get exactly this number.
            const QString preview = mine.next(QStringLiteral("XSOrder"), false);
            if (inTransaction)
                conn->begin();
            // Inside a transaction the other station still has to finish its draw from this same
            // thread. A row lock taken at the read would leave it waiting for a commit that cannot
            // come.
            const QString myNumber = mine.next(QStringLiteral("XSOrder"), true);
            if (inTransaction)
                conn->commit();
            EXPECT_EQ(theirNumber, preview) << billType << inTransaction;
            EXPECT_NE(myNumber, theirNumber);
            EXPECT_EQ(interruptions, 2) << "one write lost, the second attempt won";
            EXPECT_EQ(mine.next(QStringLiteral("XSOrder"), false), theirs.next(QStringLiteral("XSOrder"), false));
            // These are strings, so the comparison goes by character. It matches the numeric order
            // because prefix and padded width are the same on both sides.
            EXPECT_GT(mine.next(QStringLiteral("XSOrder"), false), myNumber);
        }
    }
}

// Two workstations drawing in their own transactions at the same time never share a number, and
// no draw is lost.
TEST_P(BillCounterTest, TwoWorkstationsDrawingAtOnceGetDifferentNumbers)
{
    addKind(QStringLiteral("CKMove"), QStringLiteral("DB"), 0, 0, serverDay);
    constexpr int kDraws = 25;
    for (int billType : {1, 0}) {
        QStringList drawn[2];
        QString failure[2];
        // Each thread opens its own connection and writes only to its own slot of drawn and
        // failure, so no lock is needed and the main thread reads them after the joins. The catch
        // is needed because an exception leaving a std::thread function ends the program.
        auto workstation = [&](int id) {
            try {
                Connection c;
                c.open(test::paramsFor(engine(), dbName));
                BillNumberer numberer(c, BillNumbering{billType, 6, QStringLiteral("1111")});
                for (int i = 0; i < kDraws; ++i) {
                    // One transaction per draw, committed before the next begins, gives the other
                    // thread a chance to come in between.
                    Transaction t(c);
                    drawn[id] << numberer.next(QStringLiteral("CKMove"), true);
                    t.commit();
                }
            } catch (const DbError &e) {
                failure[id] = e.text() + QLatin1Char(' ') + e.detail();
            }
        };
        std::thread a(workstation, 0);
        std::thread b(workstation, 1);
        a.join();
        b.join();
        ASSERT_EQ(failure[0], QString());
        ASSERT_EQ(failure[1], QString());
        const QStringList all = drawn[0] + drawn[1];
        // A set drops repeats, so 2 * 25 = 50 entries means no number was handed out twice.
        EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 2 * kDraws) << billType;
        EXPECT_FALSE(all.contains(QString()));
    }
    // Both bill types have run by now, with 50 draws each, yet each column stands at 50 and not
    // 100: a type moves its own counter and leaves the other's alone.
    EXPECT_EQ(counters(QStringLiteral("CKMove")), QStringLiteral("%1|%1|%2").arg(2 * kDraws).arg(serverDay.toString(Qt::ISODate)));
}

// ---- record keys and codes

class RecordCodeTest : public servicestest::ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (IsSkipped())
            return;
        // KeyNo and Code are text, which lets leading zeros survive.
        conn->exec(QStringLiteral("Create Table TCodes (KeyNo VARCHAR(20) NOT NULL PRIMARY KEY, Code VARCHAR(20), DownLogNo INTEGER)"));
    }
    // Writes as many rows as the longer list has. Missing keys become k0, k1 and so on, which
    // keeps the primary key unique when a test only cares about codes. DownLogNo runs 0, 10, 20.
    void fill(const QStringList &keys, const QStringList &codes = {})
    {
        conn->exec(QStringLiteral("Delete From TCodes"));
        for (int i = 0; i < qMax(keys.size(), codes.size()); ++i)
            conn->exec(QStringLiteral("Insert Into TCodes (KeyNo, Code, DownLogNo) Values (?, ?, ?)"),
                       Params{keys.value(i, QStringLiteral("k%1").arg(i)), codes.value(i), i * 10});
    }
};

// The next key is the organisation code followed by the serial, one above the highest key of the
// same total length. For 1111 and width 6 that means ten characters, so 1111000041 leads to
// 1111000042. Length alone is not enough: abcdefghij also has ten characters and is passed over
// because it is no number.
TEST_P(RecordCodeTest, NextCodeInTable)
{
    const struct {
        const char *organ;
        QStringList keys;
        int width;
        const char *code;
        // Null where no error is expected. Otherwise the call must raise this text and leave code
        // empty.
        const char *message;
    } cases[] = {
        {"1111", {}, 6, "1111000001", nullptr},
        {"1111", {"1111000041", "1111000007"}, 6, "1111000042", nullptr},
        {"1111", {"11110041", "11110009"}, 4, "11110042", nullptr},
        // Keys of another length (typed keys, legacy data) neither win nor hide the real ones.
        {"1111", {"1111000041", "99999999999", "42", "abcdefghij"}, 6, "1111000042", nullptr},
        {"1111", {"99999999999"}, 6, "1111000001", nullptr},
        // A leading zero of the organisation code survives and the serial goes on.
        {"0111", {}, 6, "0111000001", nullptr},
        {"0111", {"0111000001"}, 6, "0111000002", nullptr},
        {"0111", {"0111000041", "0111000009"}, 6, "0111000042", nullptr},
        {"", {"000041"}, 6, "000042", nullptr},
        // Keys beyond a 32-bit integer (organisation codes from 2148 up) still count.
        {"9999", {"9999000041"}, 6, "9999000042", nullptr},
        {"1111", {}, 7, "", "表序号超过6位"},
        // The serial is used up: the next key would carry organisation 1112.
        {"1111", {"1111999999"}, 6, "", "编号已用完，无法生成新编号"},
    };
    for (const auto &c : cases) {
        fill(c.keys);
        QString code;
        EXPECT_EQ(raisedText([&] { code = NextCodeInTable(*conn, qs(c.organ), QStringLiteral("TCodes"), QStringLiteral("KeyNo"), c.width); }),
                  c.message ? qs(c.message) : QString())
            << c.code;
        EXPECT_EQ(code, qs(c.code)) << c.code;
    }
    // The codes proposed can be inserted one after the other (the leading-zero case included).
    fill({});
    // Each round sees the key the round before inserted, giving 0111000001 to 0111000003.
    for (int i = 0; i < 3; ++i)
        conn->exec(QStringLiteral("Insert Into TCodes (KeyNo) Values (?)"),
                   Params{NextCodeInTable(*conn, QStringLiteral("0111"), QStringLiteral("TCodes"), QStringLiteral("KeyNo"), 6)});
    // Read as an integer, the highest key loses its leading zero.
    EXPECT_EQ(MaxIntInTable(*conn, QStringLiteral("TCodes"), QStringLiteral("KeyNo")), 111000003);
}

// Only codes of exactly the wanted width and made of digits count: X123 has four characters but is
// ignored, so 0100 leads to 0101. At 9999 there is no fifth digit to grow into, and the call
// raises an error. An empty expected code marks that case.
TEST_P(RecordCodeTest, NextNumericCode)
{
    const struct {
        QStringList codes;
        int width;
        const char *code;
    } cases[] = {
        {{}, 3, "001"},
        {{"0007", "12"}, 4, "0008"},  // "12" has another length
        {{"0099", "0100", "X123"}, 4, "0101"},
        {{"00"}, 3, "001"},
        {{"9999"}, 4, ""},
    };
    for (const auto &c : cases) {
        fill({}, c.codes);
        QString code;
        EXPECT_EQ(raisedText([&] { code = NextNumericCode(*conn, QStringLiteral("TCodes"), QStringLiteral("Code"), c.width); }),
                  *c.code ? QString() : QStringLiteral("编号已用完，无法生成新编号"))
            << c.code;
        EXPECT_EQ(code, qs(c.code)) << c.code;
    }
}

TEST_P(RecordCodeTest, MaxIntInTableAndNamesThatCannotCarrySql)
{
    fill({});
    // An empty table gives 0, not an error, and three rows then give 20, the highest of 0, 10 and
    // 20.
    EXPECT_EQ(MaxIntInTable(*conn, QStringLiteral("TCodes"), QStringLiteral("DownLogNo")), 0);
    fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(MaxIntInTable(*conn, QStringLiteral("TCodes"), QStringLiteral("DownLogNo")), 20);
    // A table may be named with its schema.
    db::ensureRegistry(*conn);
    EXPECT_NO_THROW(MaxIntInTable(*conn, QStringLiteral("msdb.AccountInfo"), QStringLiteral("AccountNo")));

    // Table and field names cannot be bound as parameters, so they become part of the SQL text and
    // are checked first. The samples are a second statement, a name followed by an alias and a
    // name of three parts; each is tried as table and as field.
    const QString bad[] = {QStringLiteral("TCodes;drop table JBBill"), QStringLiteral("TCodes t"), QStringLiteral("a.b.c")};
    for (const QString &name : bad) {
        EXPECT_THROW(MaxIntInTable(*conn, name, QStringLiteral("DownLogNo")), DbError);
        EXPECT_THROW(NextCodeInTable(*conn, QStringLiteral("1111"), name, QStringLiteral("KeyNo"), 6), DbError);
        EXPECT_THROW(NextNumericCode(*conn, name, QStringLiteral("Code"), 3), DbError);
        EXPECT_THROW(MaxIntInTable(*conn, QStringLiteral("TCodes"), name), DbError);
    }
    // Database errors reach the caller.
    EXPECT_THROW(NextCodeInTable(*conn, QStringLiteral("1111"), QStringLiteral("NoSuchTable"), QStringLiteral("KeyNo"), 6), DbError);
}

// TEST_P bodies run only for the engines named by an instantiation, so a new fixture needs its own
// line here.
TAVRO_INSTANTIATE_ENGINES(BillCounterTest);
TAVRO_INSTANTIATE_ENGINES(RecordCodeTest);

} // namespace

// The rows mix an integer, a null and a number held as text. The null is passed over, and the
// field name matches in any case. Values are compared as text, so 1 does not match 0001.
TEST(DatasetScan, MaxIntAndDuplicatesLeaveTheCurrentRowAlone)
{
    Dataset ds = test::datasetOf({QStringLiteral("SerialNo"), QStringLiteral("GoodsNo")},
                                     {{3, QStringLiteral("0001")},
                                      {QVariant(), QStringLiteral("0002")},
                                      {12, QStringLiteral("0001")},
                                      {QStringLiteral("7"), QVariant()}});
    ds.moveTo(1);
    EXPECT_EQ(MaxIntInDataset(ds, QStringLiteral("serialno")), 12);
    EXPECT_TRUE(ValueOccursTwice(ds, QStringLiteral("GoodsNo"), QStringLiteral("0001")));
    EXPECT_FALSE(ValueOccursTwice(ds, QStringLiteral("GoodsNo"), QStringLiteral("0002")));
    EXPECT_FALSE(ValueOccursTwice(ds, QStringLiteral("GoodsNo"), QStringLiteral("1")));
    EXPECT_EQ(ds.recNo(), 1);

    // Only the rows shown count.
    ds.setFilter(QStringLiteral("GoodsNo='0002'"));
    // The one row left has a null SerialNo, hence 0, and both rows with 0001 are hidden. A dataset
    // without fields also gives 0.
    ds.setFiltered(true);
    EXPECT_EQ(MaxIntInDataset(ds, QStringLiteral("SerialNo")), 0);
    EXPECT_FALSE(ValueOccursTwice(ds, QStringLiteral("GoodsNo"), QStringLiteral("0001")));
    EXPECT_EQ(MaxIntInDataset(Dataset(), QStringLiteral("SerialNo")), 0);
}
