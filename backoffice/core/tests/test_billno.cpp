#include "coretestsupport.h"

#include "tavro/core/billno.h"
#include "tavro/core/loginstate.h"
#include "tavro/test/errors.h"

#include <gtest/gtest.h>
#include <QSet>
#include <thread>

using namespace tavro;
using namespace tavro::core;
using tavro::test::raisedText;

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

// ---- the bill counters on both engines

class BillNumberTest : public coretest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        m_saved = Login();
        Login().OrganCode = QStringLiteral("1111");
        Login().AccOrderNoLength = 4;
        Login().AccGetBillType = 1;
        serverDay = GetServerTime().date();
    }
    void TearDown() override
    {
        if (!IsSkipped())
            Login() = m_saved;
        SessionTest::TearDown();
    }

    void addKind(const QString &name, const QString &preNo, const QVariant &orderNo = {}, const QVariant &line = {},
                 const QVariant &day = {})
    {
        // New account sets come with the counters of every document kind; a test sets its own.
        db().exec(QStringLiteral("Delete From JBBill Where BillName=?"), Params{name});
        db().exec(QStringLiteral("Insert Into JBBill (BillName, PreNo, OrderNo, BillLine, BillDate) Values (?, ?, ?, ?, ?)"),
                  Params{name, preNo, orderNo, line, day});
    }
    // OrderNo | BillLine | BillDate (yyyy-MM-dd or empty) of a kind, read on the test's own connection.
    QString counters(const QString &name)
    {
        const Dataset row = conn->query(QStringLiteral("Select * From JBBill Where BillName=?"), Params{name});
        const QDateTime day = row.toDateTime(QStringLiteral("BillDate"));
        return QStringLiteral("%1|%2|%3")
            .arg(row.text(QStringLiteral("OrderNo")), row.text(QStringLiteral("BillLine")),
                 day.isValid() ? day.date().toString(Qt::ISODate) : QString());
    }
    static QString dailyNumber(const QString &preNo, const QDate &day, int line)
    {
        return preNo + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-") + QString::number(line).rightJustified(4, QLatin1Char('0'));
    }

    QDate serverDay;

private:
    LoginState m_saved;
};

TEST_P(BillNumberTest, SequentialNumbersFromTheCounter)
{
    const struct {
        const char *preNo;
        QVariant orderNo;
        int length;
        const char *number;
        qint64 stored;
    } cases[] = {
        {"JH", QVariant(), 4, "1111JH0001", 1},  // no number handed out yet (Null)
        {"JH", 0, 4, "1111JH0001", 1},
        {"XS", 41, 5, "1111XS00042", 42},
        {"JH", 12345, 4, "1111JH12346", 12346},  // no truncation
    };
    int i = 0;
    for (const auto &c : cases) {
        const QString kind = QStringLiteral("Kind%1").arg(i++);
        addKind(kind, qs(c.preNo), c.orderNo);
        Login().AccOrderNoLength = c.length;
        const QString before = counters(kind);
        EXPECT_EQ(NewBillNumber(kind, false), qs(c.number)) << c.number;
        EXPECT_EQ(NewBillNumber(kind, false), qs(c.number)) << "a preview changes nothing";
        EXPECT_EQ(counters(kind), before);
        EXPECT_EQ(NewBillNumber(kind, true), qs(c.number));
        EXPECT_EQ(MaxIntInTable(QStringLiteral("JBBill"), QStringLiteral("OrderNo")), c.stored) << "only this kind counts";
        db().exec(QStringLiteral("Delete From JBBill"));
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(BillNumberTest, DailyNumbersRestartOnANewServerDay)
{
    Login().AccGetBillType = 0;
    const QDate yesterday = serverDay.addDays(-1);
    const QDate later = serverDay.addDays(3);
    const struct {
        QVariant line;
        QVariant day;
        QDate numberDay;
        int numberLine;
    } cases[] = {
        {QVariant(), QVariant(), serverDay, 1},      // never used
        {57, yesterday, serverDay, 1},               // a new day restarts even after a high line
        {57, serverDay, serverDay, 58},              // the same day goes on
        {57, later, later, 58},                      // a later stored day keeps counting under it
        {0, serverDay, serverDay, 1},
    };
    int i = 0;
    for (const auto &c : cases) {
        const QString kind = QStringLiteral("Day%1").arg(i++);
        addKind(kind, QStringLiteral("XS"), 99, c.line, c.day);
        const QString before = counters(kind);
        const QString expected = dailyNumber(QStringLiteral("XS"), c.numberDay, c.numberLine);
        EXPECT_EQ(NewBillNumber(kind, false), expected) << kind.toStdString();
        EXPECT_EQ(counters(kind), before) << "a preview changes nothing";
        EXPECT_EQ(NewBillNumber(kind, true), expected) << "no organisation prefix in daily numbers";
        EXPECT_EQ(counters(kind), QStringLiteral("99|%1|%2").arg(c.numberLine).arg(c.numberDay.toString(Qt::ISODate)))
            << kind.toStdString();
        // The next draw follows on.
        EXPECT_EQ(NewBillNumberDaily(kind, true), dailyNumber(QStringLiteral("XS"), c.numberDay, c.numberLine + 1));
    }
    // Past 9999 documents a day numbers still differ and fit the number columns.
    addKind(QStringLiteral("Busy"), QStringLiteral("XSDD"), {}, 9999, serverDay);
    const QString first = NewBillNumber(QStringLiteral("Busy"), true);
    const QString second = NewBillNumber(QStringLiteral("Busy"), true);
    EXPECT_EQ(first, QStringLiteral("XSD") + serverDay.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-10000"));
    EXPECT_NE(first, second);
    EXPECT_EQ(counters(QStringLiteral("Busy")), QStringLiteral("|10001|") + serverDay.toString(Qt::ISODate));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(BillNumberTest, ModeFollowsTheAccountSetAndTheExplicitRoutinesIgnoreIt)
{
    addKind(QStringLiteral("XSOrder"), QStringLiteral("XS"), 5, 5, serverDay);
    const struct {
        int billType;
        QString (*draw)(const QString &, bool);
        QString number;
    } cases[] = {
        {0, NewBillNumber, dailyNumber(QStringLiteral("XS"), serverDay, 6)},
        {1, NewBillNumber, QStringLiteral("1111XS0006")},
        {2, NewBillNumber, QStringLiteral("1111XS0006")},  // typed numbers: forms that still draw get sequential ones
        {0, NewBillNumberSequential, QStringLiteral("1111XS0006")},
        {1, NewBillNumberDaily, dailyNumber(QStringLiteral("XS"), serverDay, 6)},
    };
    for (const auto &c : cases) {
        Login().AccGetBillType = c.billType;
        EXPECT_EQ(c.draw(QStringLiteral("XSOrder"), false), c.number) << c.billType;
    }
}

TEST_P(BillNumberTest, UnknownKindRaisesTheUsersMessage)
{
    addKind(QStringLiteral("XSOrder"), QStringLiteral("XS"), 5);
    for (int billType : {0, 1}) {
        Login().AccGetBillType = billType;
        // The name is bound: quotes in it are just a name without a row.
        for (const QString &name : {QStringLiteral("NoSuchBill"), QStringLiteral("x' or '1'='1")}) {
            EXPECT_EQ(raisedText([&] { NewBillNumber(name, true); }), QStringLiteral("未找到该表相关单类型名"));
        }
    }
    EXPECT_EQ(counters(QStringLiteral("XSOrder")), QStringLiteral("5||"));
}

TEST_P(BillNumberTest, CommitBelongsToTheCallersTransaction)
{
    addKind(QStringLiteral("JHOrder"), QStringLiteral("JH"), 7, 3, serverDay);
    for (int billType : {1, 0}) {
        Login().AccGetBillType = billType;
        const QString before = counters(QStringLiteral("JHOrder"));
        db().begin();
        const QString drawn = NewBillNumber(QStringLiteral("JHOrder"), true);
        EXPECT_FALSE(drawn.isEmpty());
        db().rollback();
        EXPECT_EQ(counters(QStringLiteral("JHOrder")), before) << "a rolled back save gives the number back";
        EXPECT_EQ(NewBillNumber(QStringLiteral("JHOrder"), false), drawn);

        db().begin();
        EXPECT_EQ(NewBillNumber(QStringLiteral("JHOrder"), true), drawn);
        db().commit();
        EXPECT_NE(counters(QStringLiteral("JHOrder")), before);
    }
}

// A second workstation draws and commits between the first one's read and write-back: the first
// one's write finds the counter moved, reads again and takes the following number.
TEST_P(BillNumberTest, CounterMovedBetweenReadAndWriteBackDrawsAgain)
{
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
            mine.beforeWriteBack = [&] {
                if (interruptions++ == 0)
                    theirNumber = theirs.next(QStringLiteral("XSOrder"), true);
            };
            const QString preview = mine.next(QStringLiteral("XSOrder"), false);
            if (inTransaction)
                conn->begin();
            const QString myNumber = mine.next(QStringLiteral("XSOrder"), true);
            if (inTransaction)
                conn->commit();
            EXPECT_EQ(theirNumber, preview) << billType << inTransaction;
            EXPECT_NE(myNumber, theirNumber);
            EXPECT_EQ(interruptions, 2) << "one write lost, the second attempt won";
            EXPECT_EQ(mine.next(QStringLiteral("XSOrder"), false), theirs.next(QStringLiteral("XSOrder"), false));
            EXPECT_GT(mine.next(QStringLiteral("XSOrder"), false), myNumber);
        }
    }
}

// Two workstations drawing in their own transactions at the same time never share a number, and
// no draw is lost.
TEST_P(BillNumberTest, TwoWorkstationsDrawingAtOnceGetDifferentNumbers)
{
    addKind(QStringLiteral("CKMove"), QStringLiteral("DB"), 0, 0, serverDay);
    constexpr int kDraws = 25;
    for (int billType : {1, 0}) {
        QStringList drawn[2];
        QString failure[2];
        auto workstation = [&](int id) {
            try {
                Connection c;
                c.open(test::paramsFor(engine(), dbName));
                BillNumberer numberer(c, BillNumbering{billType, 6, QStringLiteral("1111")});
                for (int i = 0; i < kDraws; ++i) {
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
        EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 2 * kDraws) << billType;
        EXPECT_FALSE(all.contains(QString()));
    }
    EXPECT_EQ(counters(QStringLiteral("CKMove")), QStringLiteral("%1|%1|%2").arg(2 * kDraws).arg(serverDay.toString(Qt::ISODate)));
}

// ---- record keys and codes

class RecordCodeTest : public BillNumberTest {
protected:
    void SetUp() override
    {
        BillNumberTest::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("Create Table TCodes (KeyNo VARCHAR(20) NOT NULL PRIMARY KEY, Code VARCHAR(20), DownLogNo INTEGER)"));
    }
    void fill(const QStringList &keys, const QStringList &codes = {})
    {
        db().exec(QStringLiteral("Delete From TCodes"));
        for (int i = 0; i < qMax(keys.size(), codes.size()); ++i)
            db().exec(QStringLiteral("Insert Into TCodes (KeyNo, Code, DownLogNo) Values (?, ?, ?)"),
                      Params{keys.value(i, QStringLiteral("k%1").arg(i)), codes.value(i), i * 10});
    }
};

TEST_P(RecordCodeTest, NextCodeInTable)
{
    const struct {
        const char *organ;
        QStringList keys;
        int width;
        const char *code;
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
        Login().OrganCode = qs(c.organ);
        QString code;
        EXPECT_EQ(raisedText([&] { code = NextCodeInTable(QStringLiteral("TCodes"), QStringLiteral("KeyNo"), c.width); }),
                  c.message ? qs(c.message) : QString())
            << c.code;
        EXPECT_EQ(code, qs(c.code)) << c.code;
    }
    // The codes proposed can be inserted one after the other (the leading-zero case included).
    fill({});
    Login().OrganCode = QStringLiteral("0111");
    for (int i = 0; i < 3; ++i)
        db().exec(QStringLiteral("Insert Into TCodes (KeyNo) Values (?)"),
                  Params{NextCodeInTable(QStringLiteral("TCodes"), QStringLiteral("KeyNo"), 6)});
    EXPECT_EQ(MaxIntInTable(QStringLiteral("TCodes"), QStringLiteral("KeyNo")), 111000003);
}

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
        EXPECT_EQ(raisedText([&] { code = NextNumericCode(QStringLiteral("TCodes"), QStringLiteral("Code"), c.width); }),
                  *c.code ? QString() : QStringLiteral("编号已用完，无法生成新编号"))
            << c.code;
        EXPECT_EQ(code, qs(c.code)) << c.code;
    }
}

TEST_P(RecordCodeTest, MaxIntInTableAndNamesThatCannotCarrySql)
{
    fill({});
    EXPECT_EQ(MaxIntInTable(QStringLiteral("TCodes"), QStringLiteral("DownLogNo")), 0);
    EXPECT_EQ(NextDownLogNo(QStringLiteral("TCodes")), 1);
    fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(MaxIntInTable(QStringLiteral("TCodes"), QStringLiteral("DownLogNo")), 20);
    EXPECT_EQ(NextDownLogNo(QStringLiteral("TCodes")), 21);
    // A table may be named with its schema.
    db::ensureRegistry(*conn);
    EXPECT_NO_THROW(MaxIntInTable(*conn, QStringLiteral("msdb.AccountInfo"), QStringLiteral("AccountNo")));

    const QString bad[] = {QStringLiteral("TCodes;drop table JBBill"), QStringLiteral("TCodes t"), QStringLiteral("a.b.c")};
    for (const QString &name : bad) {
        EXPECT_THROW(MaxIntInTable(name, QStringLiteral("DownLogNo")), DbError);
        EXPECT_THROW(NextCodeInTable(name, QStringLiteral("KeyNo"), 6), DbError);
        EXPECT_THROW(NextNumericCode(name, QStringLiteral("Code"), 3), DbError);
        EXPECT_THROW(MaxIntInTable(QStringLiteral("TCodes"), name), DbError);
    }
    // Database errors reach the caller.
    EXPECT_THROW(NextCodeInTable(QStringLiteral("NoSuchTable"), QStringLiteral("KeyNo"), 6), DbError);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TAVRO_INSTANTIATE_ENGINES(BillNumberTest);
TAVRO_INSTANTIATE_ENGINES(RecordCodeTest);

} // namespace

TEST(DatasetScan, MaxIntAndDuplicatesLeaveTheCurrentRowAlone)
{
    Dataset ds = coretest::datasetOf({QStringLiteral("SerialNo"), QStringLiteral("GoodsNo")},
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
    ds.setFiltered(true);
    EXPECT_EQ(MaxIntInDataset(ds, QStringLiteral("SerialNo")), 0);
    EXPECT_FALSE(ValueOccursTwice(ds, QStringLiteral("GoodsNo"), QStringLiteral("0001")));
    EXPECT_EQ(MaxIntInDataset(Dataset(), QStringLiteral("SerialNo")), 0);
}
