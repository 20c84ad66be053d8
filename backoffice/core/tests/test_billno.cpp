/*
 * Checks how bill numbers are drawn from the counters in JBBill, sequentially or per server day,
 * and how record keys are drawn for other tables. A test sets a kind's counters with addKind,
 * picks the mode through the shared Login() state, draws with false for a preview or true to use
 * the number up, and compares the counters read back on a separate connection. SetUp gives every
 * test the same login values, and TearDown puts the earlier ones back.
 */
#include "coretestsupport.h"

#include "tavro/core/billno.h"
#include "tavro/core/loginstate.h"
#include "tavro/test/errors.h"

#include <gtest/gtest.h>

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
        // Login() is shared by the whole program, so it is copied before the lines below change
        // it.
        m_saved = Login();
        Login().OrganCode = QStringLiteral("1111");
        Login().AccOrderNoLength = 4;
        Login().AccGetBillType = 1;
        // Taken from the server, because daily numbers carry the server's date, which may differ
        // from this machine's.
        serverDay = GetServerTime().date();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp. m_saved was not filled then, and copying it
        // back would overwrite the login with a blank one.
        if (!IsSkipped())
            Login() = m_saved;
        SessionTest::TearDown();
    }

    // Counters left out are stored as Null, the state of a kind that has not handed out a number
    // yet.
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
        // Null counters come out as empty parts, so a kind with only OrderNo 5 reads "5||".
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
    // A number is the organisation code, the prefix and the next counter, padded to the given
    // length: 41 with length 5 gives 1111XS00042. A counter longer than that is written in full.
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
        // MaxIntInTable looks at the whole table, so it is emptied to keep this round's counter
        // out of the next maximum.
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
        // The 99 is the sequential counter; daily draws must leave it alone, and the counters
        // checked after the draw still begin with it.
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
    // The fifth digit costs the prefix its last letter: XSDD with 8 date digits, a dash and 4
    // digits is 17 characters, and XSD with 5 digits is 17 again.
    EXPECT_EQ(first, QStringLiteral("XSD") + serverDay.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-10000"));
    EXPECT_NE(first, second);
    // Two draws took the line from 9999 to 10001. The first part is empty because this kind was
    // added without an OrderNo.
    EXPECT_EQ(counters(QStringLiteral("Busy")), QStringLiteral("|10001|") + serverDay.toString(Qt::ISODate));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(BillNumberTest, ModeFollowsTheAccountSetAndTheExplicitRoutinesIgnoreIt)
{
    // Both counters stand at 5, so every routine must arrive at 6 and only the form of the number
    // tells which one ran.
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
        // Only previews, so the counters stay at 5 and the cases don't depend on their order.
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
    // Four failed draws, two names in two modes, leave the existing kind as it was.
    EXPECT_EQ(counters(QStringLiteral("XSOrder")), QStringLiteral("5||"));
}

TEST_P(BillNumberTest, CommitBelongsToTheCallersTransaction)
{
    addKind(QStringLiteral("JHOrder"), QStringLiteral("JH"), 7, 3, serverDay);
    for (int billType : {1, 0}) {
        Login().AccGetBillType = billType;
        // Read again in each round, because the commit of the sequential round has already moved
        // OrderNo from 7 to 8.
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

// The shared-connection forms of the record-key routines take the login's organisation code.
TEST_P(BillNumberTest, RecordKeysOnTheSharedConnectionUseTheLoginsOrganisation)
{
    db().exec(QStringLiteral("Create Table TCodes (KeyNo VARCHAR(20) NOT NULL PRIMARY KEY, DownLogNo INTEGER)"));
    // The leading zero shows that keys are kept as text while their maximum is taken as a number.
    Login().OrganCode = QStringLiteral("0111");
    // Both values are drawn before their row is inserted, so the second round already sees the
    // first row.
    for (int i = 0; i < 2; ++i)
        db().exec(QStringLiteral("Insert Into TCodes (KeyNo, DownLogNo) Values (?, ?)"),
                  Params{NextCodeInTable(QStringLiteral("TCodes"), QStringLiteral("KeyNo"), 6), NextDownLogNo(QStringLiteral("TCodes"))});
    EXPECT_EQ(conn->query(QStringLiteral("Select KeyNo From TCodes Order By KeyNo")).rowCount(), 2);
    // The second key is 0111000002; read as a number it loses the zero and becomes 111000002.
    EXPECT_EQ(MaxIntInTable(QStringLiteral("TCodes"), QStringLiteral("KeyNo")), 111000002);
    EXPECT_EQ(NextDownLogNo(QStringLiteral("TCodes")), 3);
    // The ten-character keys already in the table don't count towards a three-digit code, so that
    // series begins at 001.
    EXPECT_EQ(NextNumericCode(QStringLiteral("TCodes"), QStringLiteral("KeyNo"), 3), QStringLiteral("001"));
}

TAVRO_INSTANTIATE_ENGINES(BillNumberTest);

} // namespace

