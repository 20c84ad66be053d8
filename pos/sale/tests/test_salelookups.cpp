// The sale's look-ups: cards and their passwords, sales assistants, vouchers and the earlier
// sales a return may be tied to.
#include "saletest.h"

#include "tavro/platform/passwordhash.h"
#include "tavro/pos/cardissue.h"
#include "tavro/pos/salelookups.h"
#include "tavro/services/passwords.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/tillconfig.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

// Runs the look-ups against two databases, server() for the account set and local() for the till's
// own file, with Till().blnNetMode choosing which one a look-up answers from. The tests put rows
// straight into either side, call the look-up, then compare what it returned with what each side
// now holds. Till() and Options() are shared state, so a test that switches the mode, the store or
// an option switches it back before its next step relies on it.
class SaleLookupTest : public SaleTest {};

// Connected, a card looked up becomes the till's copy: offline the till then offers what the
// server said, also of a card another till spent from meanwhile, and knows a card new to it.
TEST_P(SaleLookupTest, ACardLookedUpConnectedRefreshesTheTillsCopy)
{
    ASSERT_TRUE(Till().blnNetMode);
    addCard(QStringLiteral("V1"), QStringLiteral("固定折扣"), 90, 10, 330);
    addCard(QStringLiteral("V1"), QStringLiteral("固定折扣"), 90, 10, 330, &local());
    // V2 exists on the server only, so the connected look-up has to add a row to the till's copy,
    // where V1 needs an existing row overwritten.
    addCard(QStringLiteral("V2"), QStringLiteral("固定折扣"), 90, 0, 5);
    // spent at another till
    otherTillsSale(server(), QStringLiteral("T2-1"), QStringLiteral("V1"), 50);
    // The card's totals are set by hand to fit the other till's sale of 50: 330 - 50 = 280 stored
    // value and 10 + 50 = 60 points. The till's copy still says 330 and 10 until FindCard runs.
    server().exec(QStringLiteral("UPDATE QTCards SET Amount=280, PointTotal=60 WHERE CardsCode='V1'"));
    // Queries afresh on each call, so every expectation sees the till's row as the latest step
    // left it.
    const auto copy = [&](const char *code) { return local().query(QStringLiteral("SELECT * FROM QTCards WHERE CardsCode=?"), Params{QString::fromLatin1(code)}); };
    Dataset card;
    ASSERT_TRUE(FindCard(QStringLiteral("V1"), card));
    ASSERT_TRUE(FindCard(QStringLiteral("V2"), card));
    ASSERT_EQ(copy("V1").rowCount(), 1);
    EXPECT_DOUBLE_EQ(copy("V1").toDouble(QStringLiteral("Amount")), 280);
    EXPECT_DOUBLE_EQ(copy("V1").toDouble(QStringLiteral("PointTotal")), 60);
    EXPECT_DOUBLE_EQ(copy("V2").toDouble(QStringLiteral("Amount")), 5);
    // Offline the look-up reads the copy, whatever the server holds by now.
    otherTillsSale(server(), QStringLiteral("T2-2"), QStringLiteral("V1"), 279);
    // The server now holds 280 - 279 = 1 while the copy keeps 280, so the amount read offline
    // shows which side answered.
    server().exec(QStringLiteral("UPDATE QTCards SET Amount=1 WHERE CardsCode='V1'"));
    Till().blnNetMode = false;
    ASSERT_TRUE(FindCard(QStringLiteral("V1"), card));
    EXPECT_DOUBLE_EQ(card.toDouble(QStringLiteral("Amount")), 280);
    EXPECT_EQ(local().scalar(QStringLiteral("SELECT COUNT(*) FROM QTCards")).toInt(), 2);
    // A top-up leaves the copy as the server holds the card, not the old copy plus the credit.
    Till().blnNetMode = true;
    // The 280 passed in is the balance the till last saw, but the server holds 1. The credit of
    // 100 must be added to the server's figure, giving 101 on both sides; 380 would mean the stale
    // copy had been used.
    ASSERT_TRUE(TopUpCard(QStringLiteral("V1"), 280, 100, 0));
    EXPECT_DOUBLE_EQ(copy("V1").toDouble(QStringLiteral("Amount")), 101);
    EXPECT_DOUBLE_EQ(server().scalar(QStringLiteral("SELECT Amount FROM QTCards WHERE CardsCode='V1'")).toDouble(), 101);
}

TEST_P(SaleLookupTest, CardsByNumberOrTelephoneAndTheirRefusals)
{
    const QDate today = GetServerTime().date();
    addCard(QStringLiteral("V1"), QStringLiteral("固定折扣"), 90);
    addCard(QStringLiteral("V2"), QStringLiteral("固定折扣"), 90);
    addCard(QStringLiteral("V3"), QStringLiteral("固定折扣"), 90);
    // V1 and V2 share a telephone on purpose: a look-up by 138 must still settle on one card, V1,
    // while 139 leads to V3 alone.
    server().exec(QStringLiteral("UPDATE QTCards SET Telephone='138' WHERE CardsCode IN ('V1','V2')"));
    server().exec(QStringLiteral("UPDATE QTCards SET Telephone='139' WHERE CardsCode='V3'"));
    services::SetStoredPassword(server(), QStringLiteral("QTCards"), QStringLiteral("CardsCode"), QStringLiteral("V3"), QStringLiteral("secret"));
    Dataset card;
    ASSERT_TRUE(FindCard(QStringLiteral("V3"), card));
    EXPECT_EQ(card.text(QStringLiteral("CardsCode")), QStringLiteral("V3"));
    ASSERT_TRUE(FindCard(QStringLiteral("138"), card));
    EXPECT_EQ(card.text(QStringLiteral("CardsCode")), QStringLiteral("V1"));
    // The quotes belong to the text searched for. Were it pasted into the statement, the condition
    // would hold for every row and some card would be found.
    EXPECT_FALSE(FindCard(QStringLiteral("V1' OR '1'='1"), card));

    EXPECT_TRUE(CheckCardPassword(QStringLiteral("V3"), QStringLiteral("secret")));
    // The password check takes a telephone in place of the card number, as FindCard does.
    EXPECT_TRUE(CheckCardPassword(QStringLiteral("139"), QStringLiteral("secret")));
    EXPECT_FALSE(CheckCardPassword(QStringLiteral("V3"), QStringLiteral("' OR '1'='1")));

    // Despite its name, beginDate works as the card's last valid day: none means no limit, today
    // still passes and yesterday is expired. An empty refusal means the card is accepted.
    struct Case {
        QVariant beginDate;
        int stop;
        const char *refusal;
    };
    const Case cases[] = {
        {QVariant(), 0, ""},
        {QDateTime(today, QTime(0, 0)), 0, ""},
        {QDateTime(today.addDays(-1), QTime(0, 0)), 0, "对不起，您的卡号已过期！"},
        {QVariant(), 1, "对不起，您的卡号已经被停止使用了！"},
    };
    for (const Case &c : cases) {
        // Both columns are rewritten for each case, so the expired date of one case cannot leak
        // into the stopped card of the next.
        server().exec(QStringLiteral("UPDATE QTCards SET BeginDate=?, StopFlag=? WHERE CardsCode='V1'"), Params{c.beginDate, c.stop});
        // An expired or stopped card is still found; turning it away is left to CardRefusal, which
        // judges the row against the day it is given.
        ASSERT_TRUE(FindCard(QStringLiteral("V1"), card));
        EXPECT_EQ(CardRefusal(card, today), QString::fromUtf8(c.refusal)) << c.beginDate.toString().toStdString();
    }
}

// A card's password is one hash wherever it is set and checked: issued at the till with a password,
// the card is accepted connected and, from the till's copy, offline; the till's change stores one
// new hash in both copies with a new change number, so other tills fetch it.
TEST_P(SaleLookupTest, ACardsPasswordIsItsHashConnectedAndOffline)
{
    // A quote, a space and a non-Latin character in one password show that it survives both the
    // SQL and the text encoding unchanged.
    const QString password = QStringLiteral("p'1 密");
    // The condition is never true, so this yields an empty dataset that still has all the card's
    // columns, ready for the one new row.
    Dataset issue = server().query(QStringLiteral("SELECT * FROM QTCards WHERE 1=2"));
    issue.append();
    for (const auto &[field, value] : {std::pair{"CardsCode", "P1"}, {"CardType", "会员卡"}, {"SalesType", "会员价消费"}, {"Telephone", "137"}})
        issue.setValue(QLatin1String(field), QString::fromUtf8(value));
    IssueCard(issue, password);
    const auto stored = [](Connection &c) { return c.scalar(QStringLiteral("SELECT Password FROM QTCards WHERE CardsCode='P1'")).toString(); };
    const QString hash = stored(server());
    EXPECT_TRUE(IsHashedPassword(hash));
    Dataset card;
    ASSERT_TRUE(FindCard(QStringLiteral("P1"), card));
    EXPECT_EQ(stored(local()), hash);   // the till's copy carries the hash
    // Tries one password four ways and returns two pairs, connected then offline; in each pair the
    // first digit is by card number and the second by telephone. "11 11" is accepted everywhere,
    // "00 00" nowhere. The till is left connected.
    const auto accepts = [&](const QString &typed) {
        QStringList modes;
        for (bool net : {true, false}) {
            Till().blnNetMode = net;
            modes << QString::number(CheckCardPassword(QStringLiteral("P1"), typed)) + QString::number(CheckCardPassword(QStringLiteral("137"), typed));
        }
        Till().blnNetMode = true;
        return modes.join(QLatin1Char(' '));
    };
    EXPECT_EQ(accepts(password), QStringLiteral("11 11"));
    // The stored hash is among the wrong entries: knowing what the database holds must not serve
    // as typing the password.
    for (const QString &wrong : {QStringLiteral("p'1"), QString(), hash, QStringLiteral("' OR '1'='1")})
        EXPECT_EQ(accepts(wrong), QStringLiteral("00 00")) << wrong.toStdString();

    const qint64 logNo = server().scalar(QStringLiteral("SELECT DownLogNo FROM QTCards WHERE CardsCode='P1'")).toLongLong();
    // The hash is refused as the old password too, and the refusal must leave the password alone,
    // since the next change still starts from the original one.
    EXPECT_EQ(ChangeCardPassword(QStringLiteral("P1"), hash, QStringLiteral("n"), QStringLiteral("n")), PasswordChange::Refused);
    ASSERT_EQ(ChangeCardPassword(QStringLiteral("P1"), password, QStringLiteral("新 1"), QStringLiteral("新 1")), PasswordChange::Changed);
    EXPECT_TRUE(IsHashedPassword(stored(server())));
    EXPECT_EQ(stored(local()), stored(server()));
    EXPECT_GT(server().scalar(QStringLiteral("SELECT DownLogNo FROM QTCards WHERE CardsCode='P1'")).toLongLong(), logNo);
    EXPECT_EQ(accepts(QStringLiteral("新 1")), QStringLiteral("11 11"));
    EXPECT_EQ(accepts(password), QStringLiteral("00 00"));
}

// A plain-text password an older version left in the account set or in a till's copy is accepted
// once, then stored hashed in each copy that held it.
TEST_P(SaleLookupTest, AnOlderPlainCardPasswordIsAcceptedOnceThenHashed)
{
    addCard(QStringLiteral("L1"), QStringLiteral("固定折扣"), 90);
    addCard(QStringLiteral("L1"), QStringLiteral("固定折扣"), 90, 0, 0, &local());
    // L2 is in the till's copy only, so its password can be accepted and hashed from there alone.
    addCard(QStringLiteral("L2"), QStringLiteral("固定折扣"), 90, 0, 0, &local());
    // Writes the text straight into the column, past the hashing that the normal routines do.
    const auto olderPlain = [](Connection &c, const char *card, const char *text) {
        c.exec(QStringLiteral("UPDATE QTCards SET Password=? WHERE CardsCode=?"), Params{QString::fromUtf8(text), QString::fromLatin1(card)});
    };
    const auto stored = [](Connection &c, const char *card) {
        return c.scalar(QStringLiteral("SELECT Password FROM QTCards WHERE CardsCode=?"), Params{QString::fromLatin1(card)}).toString();
    };
    olderPlain(server(), "L1", "旧1");
    olderPlain(local(), "L1", "旧1");
    olderPlain(local(), "L2", "旧2");
    // Connected: the account set and the till's copy both take the hash.
    EXPECT_FALSE(CheckCardPassword(QStringLiteral("L1"), QStringLiteral("旧")));
    // A wrong attempt must not convert anything: the plain text stays until the right password is
    // given.
    EXPECT_EQ(stored(server(), "L1"), QStringLiteral("旧1"));
    EXPECT_TRUE(CheckCardPassword(QStringLiteral("L1"), QStringLiteral("旧1")));
    for (Connection *c : {&server(), &local()}) {
        EXPECT_TRUE(IsHashedPassword(stored(*c, "L1")));
        EXPECT_TRUE(VerifyPassword(stored(*c, "L1"), QStringLiteral("旧1")));
    }
    // The second check runs against the hash, so the conversion must not have locked the customer
    // out.
    EXPECT_TRUE(CheckCardPassword(QStringLiteral("L1"), QStringLiteral("旧1")));
    // Offline: the copy takes it.
    Till().blnNetMode = false;
    EXPECT_TRUE(CheckCardPassword(QStringLiteral("L2"), QStringLiteral("旧2")));
    EXPECT_TRUE(IsHashedPassword(stored(local(), "L2")));
    EXPECT_TRUE(CheckCardPassword(QStringLiteral("L2"), QStringLiteral("旧2")));
    EXPECT_FALSE(CheckCardPassword(QStringLiteral("L2"), QStringLiteral("旧1")));
    Till().blnNetMode = true;
}

TEST_P(SaleLookupTest, AssistantsAndVouchers)
{
    // Each of e2 and e3 misses one condition: e2 is an assistant but stopped, e3 is active but not
    // flagged as an assistant. Only e1 meets both.
    server().exec(QStringLiteral("INSERT INTO JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, QTEmployeeFlag, StopFlag) VALUES "
                                 "('E1','e1','导购甲',1,0), ('E2','e2','停用',1,1), ('E3','e3','仓管',0,0)"));
    EXPECT_EQ(OpenSalesAssistant(QStringLiteral("EmployeeCode"), QStringLiteral("e1")).text(QStringLiteral("EmployeeNo")), QStringLiteral("E1"));
    EXPECT_TRUE(OpenSalesAssistant(QStringLiteral("EmployeeCode"), QStringLiteral("e2")).isEmpty());
    EXPECT_TRUE(OpenSalesAssistant(QStringLiteral("EmployeeCode"), QStringLiteral("e3")).isEmpty());

    // Midnight, as the vouchers' dates are stored. A voucher ending today must therefore be
    // compared by day, or it would lapse as soon as the day began.
    const QDateTime today(GetServerTime().date(), QTime(0, 0));
    const auto voucher = [&](const char *code, const QDateTime &begin, const QDateTime &end, const char *isBack) {
        server().exec(QStringLiteral("INSERT INTO QTVoucher (VoucherNo, VoucherCode, Amount, BeginDate, EndDate, IsBack) VALUES (?, ?, 50, ?, ?, ?)"),
                      Params{QString::fromLatin1(code), QString::fromLatin1(code), begin, end, QString::fromLatin1(isBack)});
    };
    voucher("Q-TODAY", today.addDays(-3), today, "0");
    voucher("Q-OLD", today.addDays(-3), today.addDays(-1), "0");
    voucher("Q-LATER", today.addDays(1), today.addDays(5), "0");
    voucher("Q-BACK", today, today, "1");
    Dataset v;
    EXPECT_TRUE(FindVoucher(QStringLiteral("Q-TODAY"), v));
    EXPECT_DOUBLE_EQ(v.toDouble(QStringLiteral("Amount")), 50);
    EXPECT_FALSE(FindVoucher(QStringLiteral("Q-OLD"), v));
    EXPECT_FALSE(FindVoucher(QStringLiteral("Q-LATER"), v));
    EXPECT_FALSE(FindVoucher(QStringLiteral("Q-BACK"), v));
    // With this option on, a voucher already taken in is found again; Q-BACK is valid today, so
    // IsBack alone had kept it out.
    Options().pCanExChangeVoucher = true;
    EXPECT_TRUE(FindVoucher(QStringLiteral("Q-BACK"), v));
    Options().pCanExChangeVoucher = false;
}

TEST_P(SaleLookupTest, ReturnCandidatesAndTheReturnPeriod)
{
    addGoods(QStringLiteral("A"), 10);
    addGoods(QStringLiteral("B"), 20);
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("A")));
    ASSERT_TRUE(sale.AddGoods(QStringLiteral("B")));
    sale.RecalcSaleTotals();
    // paid in cash
    sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), sale.realAmount());
    ASSERT_TRUE(SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true));
    const QString number = sale.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    const QDate today = GetServerTime().date();

    // Both end days count, so a sale made today is inside the range. The fields left empty do not
    // narrow the search.
    ReturnFilter f{today.addDays(-7), today, {}, {}, {}, {}, {}};
    // Candidates are sale lines, not sales: the one order with goods A and B gives two rows.
    EXPECT_EQ(ReturnCandidates(f).rowCount(), 2);
    f.goodsNo = QStringLiteral("B");
    const Dataset b = ReturnCandidates(f);
    ASSERT_EQ(b.rowCount(), 1);
    EXPECT_EQ(b.text(QStringLiteral("GoodsCode")), QStringLiteral("B"));
    f.goodsNo.clear();
    // The last five characters of the order number are enough to find it.
    f.orderNo = number.right(5);
    EXPECT_EQ(ReturnCandidates(f).rowCount(), 2);
    f.orderNo = QStringLiteral("%' OR '1'='1");
    EXPECT_EQ(ReturnCandidates(f).rowCount(), 0);
    f.orderNo.clear();
    // The range now ends yesterday, which leaves out today's sale.
    f.begin = f.end = today.addDays(-1);
    EXPECT_EQ(ReturnCandidates(f).rowCount(), 0);
    // Another store's sales are not offered.
    Till().strStoreNo = QStringLiteral("S02");
    f.begin = today.addDays(-7);
    f.end = today;
    EXPECT_EQ(ReturnCandidates(f).rowCount(), 0);
    Till().strStoreNo = QStringLiteral("S01");

    // A fixed moment makes the limit exact to the second: with 7 days, 7 December 10:00:00 is
    // still within the period and 09:59:59 is not. A period of 0 accepts only the same moment
    // here, not a refusal of every return.
    const QDateTime now(QDate(2026, 12, 14), QTime(10, 0, 0));
    EXPECT_TRUE(WithinReturnPeriod(now.addDays(-7), now, 7));
    EXPECT_FALSE(WithinReturnPeriod(now.addDays(-7).addSecs(-1), now, 7));
    EXPECT_TRUE(WithinReturnPeriod(now, now, 0));
}

// The TEST_P bodies above are only patterns; this line creates the runnable tests, once for each
// engine.
TAVRO_INSTANTIATE_ENGINES(SaleLookupTest);

} // namespace
} // namespace tavro::test
