// The till's settings file: defaults of a file without [Options], the flags that count as on,
// the options copied from the back office at a connected start.
#include "postest.h"

#include "tavro/pos/tillconfig.h"
#include "tavro/platform/inifile.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::pos;

namespace tavro::test {
namespace {

// Checks how the till's options travel between its ini file, the in-memory records Options(),
// Shift() and Till(), and the server's tables. Tests write keys with set(), run InitShopInfo to
// load them into memory or InitShopSysSet to copy the server's row, then compare memory with what
// get() finds in the file. The two sides can differ on purpose, so both are checked. A written key
// reaches memory only at the next load, which fixes the order of calls in each test.
class TillConfigTest : public PosTest {
protected:
    void set(const char *section, const char *key, const QString &value)
    {
        IniWriteString(iniFile, QLatin1String(section), QLatin1String(key), value);
    }
    QString get(const char *section, const char *key) { return IniReadString(iniFile, QLatin1String(section), QLatin1String(key)); }
};

TEST_P(TillConfigTest, AFileWithoutOptionsGivesTheDefaults)
{
    addShop(QStringLiteral("S1"), QStringLiteral("01"), QStringLiteral("ST1"));
    // FirstLen and LastLen differ so that reading one for the other would fail the checks at the
    // end.
    conn->exec(QStringLiteral("INSERT INTO JBOrgan (OrganNO, OrganCode, FirstLen, LastLen, PinyinFlag) VALUES ('001', '1001', 2, 3, 1)"));
    writeShop(iniFile, QStringLiteral("S1"), QStringLiteral("ST1"));
    ASSERT_TRUE(connectTill());
    InitShopInfo();
    const TillOptions &o = Options();
    // A missing key gives 3, whereas a copy from an empty settings table gives 0.
    EXPECT_EQ(o.AmountPoint, 3);
    EXPECT_EQ(o.BackDays, 7);
    EXPECT_EQ(o.PerJFAmount, 1.0);
    EXPECT_TRUE(o.SPNotDiscount);    // special-price and member-price lines earn no points
    EXPECT_TRUE(o.VIPNotDiscount);
    EXPECT_FALSE(o.DiscountAdd);
    EXPECT_EQ(o.intWXBarShow, 0);
    EXPECT_EQ(Shift().intOverFlag, 1);
    EXPECT_FALSE(Shift().shiftOpen());
    EXPECT_TRUE(Shift().dtOnDate.isValid());
    EXPECT_EQ(Till().strShopCode, QStringLiteral("01"));
    EXPECT_EQ(Till().strShopName, QStringLiteral("门店01"));
    EXPECT_EQ(Till().strStoreName, QStringLiteral("店仓ST1"));
    EXPECT_EQ(Till().FirstLen, 2);
    EXPECT_EQ(Till().LastLen, 3);
    EXPECT_EQ(Till().PinyinFlag, 1);
}

TEST_P(TillConfigTest, OnlyTheExactTextsSwitchFlags)
{
    struct Case {
        const char *value;
        bool spNoPoints;   // SPNotDiscount in memory: on unless "0", as its box ticked
        bool printTwo;  // an ordinary flag: true only for "1"
    };
    // The open shift is looked up in the local database, where a row is inserted further down.
    openLocal();
    // The text " 1" shows both rules: it is not "0", so SPNotDiscount is on, and it is not exactly
    // "1", so PrintTwo stays off.
    const Case cases[] = {{"0", false, false}, {"1", true, true}, {"", true, false}, {"Y", true, false}, {" 1", true, false}};
    for (const Case &c : cases) {
        set("Options", "SPNotDiscount", QLatin1String(c.value));
        set("Options", "PrintTwo", QLatin1String(c.value));
        // Options() keeps the values of the last load, so each case has to load again.
        InitShopInfo();
        EXPECT_EQ(Options().SPNotDiscount, c.spNoPoints) << '"' << c.value << '"';
        EXPECT_EQ(Options().blnPrintTwo, c.printTwo) << '"' << c.value << '"';
    }
    set("Options", "wxbarshow", QStringLiteral("x"));
    set("SysSet", "OverFlag", QStringLiteral("0"));
    set("SysSet", "OnDate", QStringLiteral("2024-03-12 08:30:00"));
    // The ini file now claims a shift open since 08:30, with no row in the local database to back
    // it.
    InitShopInfo();
    // A text that is no number counts as 0 here, while AmountPoint raises an error for one.
    EXPECT_EQ(Options().intWXBarShow, 0);
    // The till's file holds no open shift: it is the truth, and the file's copy follows it.
    EXPECT_FALSE(Shift().shiftOpen());
    EXPECT_EQ(IniReadString(iniFile, QStringLiteral("SysSet"), QStringLiteral("OverFlag")), QStringLiteral("1"));
    // OverFlag 0 marks the shift as open. The next load takes its number and start time from this
    // row and turns the file's flag from 1 back to 0.
    local().exec(QStringLiteral("INSERT INTO QTOnOverOrder (OrderNo, CashierNo, OnTime, OverFlag) VALUES ('JB1', 'C1', ?, 0)"),
                 Params{QDateTime(QDate(2024, 3, 12), QTime(8, 30))});
    InitShopInfo();
    EXPECT_TRUE(Shift().shiftOpen());
    EXPECT_EQ(Shift().strOnOverOrderNo, QStringLiteral("JB1"));
    EXPECT_EQ(Shift().dtOnDate, QDateTime(QDate(2024, 3, 12), QTime(8, 30)));
    EXPECT_EQ(IniReadString(iniFile, QStringLiteral("SysSet"), QStringLiteral("OverFlag")), QStringLiteral("0"));

    set("Options", "AmountPoint", QStringLiteral("two"));
    // Caught by hand rather than with EXPECT_THROW because the message must also name the
    // offending key.
    try {
        InitShopInfo();
        FAIL() << "no error for a non-numeric AmountPoint";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.text().contains(QLatin1String("AmountPoint")));
    }
}

TEST_P(TillConfigTest, ConnectedStartCopiesTheBackOfficeSettings)
{
    ASSERT_TRUE(connectTill());
    // An empty settings table: every number 0, every flag off, empty values written.
    set("Options", "Header", QStringLiteral("本店标题"));
    InitShopSysSet();
    EXPECT_EQ(Options().AmountPoint, 0);
    EXPECT_FALSE(Options().HasGuid);
    EXPECT_EQ(get("Options", "PrintContent"), QString());
    // Looks for the key in the file itself, as Options() shows only what is in memory.
    EXPECT_TRUE(IniFile(iniFile).ValueExists(QStringLiteral("Options"), QStringLiteral("AmountPoint")));

    conn->exec(QStringLiteral("INSERT INTO QTSysSet (SysSetNo, Header, Footer, PrintContent, PrintDiscount, AmountPoint, PerJFAmount, "
                              "SPNotDiscount, HasGuid, BackDays, CanPointVoucher, CanExChangeVoucher) "
                              "VALUES ('001', '后台标题', '谢谢惠顾', '代码+数量+单价+金额', 1, 2, 10, 1, 1, 15, 1, 0)"));
    set("SysSet", "OverFlag", QString());
    set("Options", "SPNotDiscount", QStringLiteral("0"));
    // Loads the file's SPNotDiscount "0" into memory before the server's 1 is copied. Without this
    // load the check that memory keeps the old value would prove nothing.
    InitShopInfo();
    InitShopSysSet();
    EXPECT_EQ(Options().AmountPoint, 2);
    EXPECT_EQ(Options().PerJFAmount, 10.0);
    EXPECT_TRUE(Options().HasGuid);
    EXPECT_EQ(Options().BackDays, 15);
    EXPECT_TRUE(Options().pCanPointVoucher);
    EXPECT_FALSE(Options().SPNotDiscount);   // kept from the file until the next start
    EXPECT_EQ(get("Options", "Header"), QStringLiteral("本店标题"));  // typed at the till: kept
    EXPECT_EQ(get("Options", "Footer"), QStringLiteral("谢谢惠顾"));
    EXPECT_EQ(get("Options", "PrintContent"), QStringLiteral("代码+数量+单价+金额"));
    EXPECT_EQ(get("Options", "PrintDiscount"), QStringLiteral("1"));
    // The file already has the server's 1 while memory still holds false; the next InitShopInfo
    // brings them together.
    EXPECT_EQ(get("Options", "SPNotDiscount"), QStringLiteral("1"));
    EXPECT_EQ(get("Options", "pCanPointVoucher"), QStringLiteral("1"));
    EXPECT_EQ(get("Options", "pCanExChangeVoucher"), QStringLiteral("0"));
    // The voucher columns are stored under keys with a leading "p", so the bare column name must
    // not appear as a key.
    EXPECT_FALSE(IniFile(iniFile).ValueExists(QStringLiteral("Options"), QStringLiteral("CanPointVoucher")));

    // Offline nothing is copied.
    Till().blnNetMode = false;
    set("Options", "PrintDiscount", QStringLiteral("0"));
    // The server's row still has PrintDiscount 1, so a "0" that survives this call shows that the
    // file was left alone.
    InitShopSysSet();
    EXPECT_EQ(get("Options", "PrintDiscount"), QStringLiteral("0"));
}

TEST_P(TillConfigTest, TheServerPasswordIsStoredScrambledInAnOwnerOnlyFile)
{
    writeConnectSettings(iniFile, {QStringLiteral("db.shop"), QStringLiteral("sa"), QStringLiteral("s3cret")});
    EXPECT_NE(get("ConnectSet", "DBAPSW"), QStringLiteral("s3cret"));
    EXPECT_EQ(readConnectSettings(iniFile).password, QStringLiteral("s3cret"));
    QFile f(iniFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Searches the whole file, so a clear copy under any other key would fail too.
    EXPECT_FALSE(f.readAll().contains("s3cret"));
    // The mask drops the owner's bits; read access for the group or for others would leave a
    // non-empty set.
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// TEST_P bodies run only once their suite is instantiated with parameters, here the engines.
TAVRO_INSTANTIATE_ENGINES(TillConfigTest);

} // namespace
} // namespace tavro::test
