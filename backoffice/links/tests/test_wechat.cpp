/*
 * Checks the code that copies WeChat settings and messages to the central service by reading both
 * databases afterwards: db() for the local side, central for the other. serve(a, b) takes the
 * first host down when a is true and the second when b is true, while the rows in central stay
 * readable, so a test can fail an upload and still count what was left. The settings tests go
 * through the dialog and compare message boxes and rows; the others call the upload functions
 * directly.
 */
#include "wechatfixture.h"

#include "tavro/core/config.h"
#include "tavro/core/loginstate.h"
#include "tavro/links/centraldb.h"
#include "tavro/links/wxnews.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/scrambler.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace tavro;
using namespace tavro::links;
using tavro::linkstest::WeChatTest;

namespace {

// WriteCentralRows removes the central rows that match the key values and inserts the given ones.
// Of the three seeded rows one matches gh_1, 7, so it gives way to two new rows and the total
// becomes 4.
TEST_P(WeChatTest, CentralRowsAreReplacedPerKeyAndOnlyWhereTheBackOfficeWrites)
{
    CentralRows r;
    r.table = QStringLiteral("WXAutoReplay");
    r.keyColumns = {QStringLiteral("WXNo"), QStringLiteral("MsgID")};
    r.keyValues = {QStringLiteral("gh_1"), QStringLiteral("7")};
    r.columns = {QStringLiteral("WXNo"), QStringLiteral("MsgID"), QStringLiteral("ReciveCode")};
    // A value holding a quote and a whole statement has to arrive as plain text. The WXSysSet
    // count further down would drop to 0 if it ran as SQL.
    r.rows = {{QStringLiteral("gh_1"), QStringLiteral("7"), QStringLiteral("价格'; DELETE FROM WXSysSet; --")},
              {QStringLiteral("gh_1"), QStringLiteral("7"), QStringLiteral("库存")}};
    central->exec(QStringLiteral("INSERT INTO WXAutoReplay VALUES ('gh_1','7','旧'), ('gh_1','8','留'), ('gh_2','7','留')"));
    WriteCentralRows({r}, false);
    EXPECT_EQ(count(*central, QStringLiteral("WXAutoReplay WHERE WXNo='gh_1' AND MsgID='7'")), 2);
    EXPECT_EQ(count(*central, QStringLiteral("WXAutoReplay WHERE ReciveCode='留'")), 2);
    EXPECT_EQ(count(*central, QStringLiteral("WXAutoReplay WHERE ReciveCode='价格''; DELETE FROM WXSysSet; --'")), 1);
    EXPECT_EQ(count(*central, QStringLiteral("WXSysSet")), 1);

    struct Bad {
        const char *why;
        QString table, column;
    };
    const Bad bad[] = {{"table", QStringLiteral("JBUser"), QStringLiteral("WXNo")},
                       {"column", QStringLiteral("WXAutoReplay"), QStringLiteral("ReciveCode; DROP TABLE x")}};
    for (const Bad &b : bad) {
        CentralRows x = r;
        x.table = b.table;
        x.columns.last() = b.column;
        EXPECT_THROW(WriteCentralRows({x}, false), DbError) << b.why;
    }
    serve(true, true);
    EXPECT_THROW(WriteCentralRows({r}, false), DbError);
    // The two new rows plus the untouched gh_1, 8 and gh_2, 7. Still 4, so neither the refused
    // names nor the unreachable service got as far as deleting.
    EXPECT_EQ(count(*central, QStringLiteral("WXAutoReplay")), 4);
}

// A save checks the ID, registers centrally, and then writes locally. A failure at one step leaves
// the later ones undone, which is why the local table and the login state are both checked after
// the unreachable host.
TEST_P(WeChatTest, SettingsRegisterTheAccountSetCentrallyOrSaveNothing)
{
    grantModule("990001");
    saveSettings(QString(), false);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("微信公众ID不能为空！")});

    // The central service unreachable: nothing is kept locally either.
    messages.clear();
    serve(true, false);
    saveSettings(QStringLiteral("gh_shop"), false);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存失败")});
    EXPECT_EQ(count(db(), QStringLiteral("WXSysSet")), 0);
    EXPECT_TRUE(core::Login().WeChatPublicId.isEmpty());

    // With the second host ticked the registration goes there at once.
    messages.clear();
    saveSettings(QStringLiteral("gh_shop"), true);
    EXPECT_TRUE(messages.texts().isEmpty()) << qPrintable(messages.texts().join(QLatin1Char('|')));
    const Dataset local = db().query(QStringLiteral("SELECT WXNo, ClientServer, ClientSAPSW, Use2, QryK FROM WXSysSet"));
    ASSERT_EQ(local.rowCount(), 1);
    EXPECT_EQ(local.text(QStringLiteral("ClientServer")), QStringLiteral("srv1"));
    // The local row keeps the password scrambled, while the central row below holds it as plain
    // text. The quote in it shows that the value survives both writes.
    EXPECT_NE(local.text(QStringLiteral("ClientSAPSW")), QStringLiteral("adm'pw"));
    EXPECT_EQ(UnscrambleText(local.text(QStringLiteral("ClientSAPSW"))), QStringLiteral("adm'pw"));
    const Dataset row = central->query(QStringLiteral("SELECT ClientServer, ClientDBName, ClientSAPSW, QryK, QryS FROM WXSysSet WHERE WXNo='gh_shop'"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.text(QStringLiteral("ClientDBName")), dbName);
    EXPECT_EQ(row.text(QStringLiteral("ClientSAPSW")), QStringLiteral("adm'pw"));
    EXPECT_EQ(row.toInt(QStringLiteral("QryK")), 1);
    EXPECT_EQ(row.toInt(QStringLiteral("QryS")), 0);
    EXPECT_EQ(core::Login().WeChatPublicId, QStringLiteral("gh_shop"));
    EXPECT_EQ(core::Login().WeChatClientSAPSW, QStringLiteral("adm'pw"));
    EXPECT_TRUE(core::Login().UseSecondCentralServer);

    // A second save replaces the central row; other accounts' rows stay.
    serve(false, true);
    // Both hosts lead to the same central database here, so the row registered through the second
    // host is the one replaced now. A plain insert would leave two.
    saveSettings(QStringLiteral("gh_shop"), false);
    EXPECT_EQ(count(*central, QStringLiteral("WXSysSet WHERE WXNo='gh_shop'")), 1);
    EXPECT_EQ(count(*central, QStringLiteral("WXSysSet WHERE WXNo='gh_other'")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("WXSysSet")), 1);
}

// A local write that fails after the central registration takes the registration back: the
// central service keeps what the local settings say, none for a new account, the old values for
// a changed one.
TEST_P(WeChatTest, ALocalSaveThatFailsTakesTheCentralRegistrationBack)
{
    grantModule("990001");
    serve(false, true);
    // Saves the dialog with local statement number failAt made to fail. QryS is ticked because a
    // normal save here leaves it at 0: a 1 afterwards would betray something left behind by the
    // failed save.
    const auto saveFailingLocally = [&](int failAt) {
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            coretest::pumpEvents();
            form->findChild<QLineEdit *>(QStringLiteral("suidbWXNo"))->setText(QStringLiteral("gh_shop"));
            form->findChild<QCheckBox *>(QStringLiteral("suiDBQryS"))->setChecked(true);
            // Armed only once the dialog is open and filled, so that its loading queries do not
            // use up the count, and disarmed with 0 before the checks read db().
            db().failStatementAt(failAt);
            QTest::keyClick(form->findChild<QPushButton *>(QStringLiteral("suibtSave")), Qt::Key_Space);
            db().failStatementAt(0);
            if (form->isVisible())
                QTest::keyClick(form->findChild<QPushButton *>(QStringLiteral("suibtCancel")), Qt::Key_Space);
            return 0;
        });
        ASSERT_TRUE(menu->click(QStringLiteral("N159")));
        coretest::pumpEvents();
    };
    // Failing at the first and then the second statement also covers a save that breaks halfway.
    // gh_shop is new in both rounds, so neither database may hold a row for it.
    for (const int failAt : {1, 2}) {
        SCOPED_TRACE(failAt);
        messages.clear();
        saveFailingLocally(failAt);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存失败")});
        EXPECT_EQ(count(db(), QStringLiteral("WXSysSet")), 0);
        EXPECT_EQ(count(*central, QStringLiteral("WXSysSet WHERE WXNo='gh_shop'")), 0);
    }
    saveSettings(QStringLiteral("gh_shop"), false);
    ASSERT_EQ(count(*central, QStringLiteral("WXSysSet WHERE WXNo='gh_shop' AND QryS=0")), 1);
    messages.clear();
    saveFailingLocally(1);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存失败")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT QryS FROM WXSysSet")).toInt(), 0);
    // The whole earlier row has to be back, not just QryS. The password must be in plain form
    // again, although the local copy is scrambled.
    const Dataset row = central->query(QStringLiteral("SELECT QryK, QryS, ClientSAPSW FROM WXSysSet WHERE WXNo='gh_shop'"));
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.toInt(QStringLiteral("QryS")), 0);
    EXPECT_EQ(row.toInt(QStringLiteral("QryK")), 1);
    EXPECT_EQ(row.text(QStringLiteral("ClientSAPSW")), QStringLiteral("adm'pw"));
}

// Global because qInstallMessageHandler takes a plain function pointer, which cannot carry a
// captured list.
QStringList g_warnings;

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        g_warnings << text;
}

// A central registration that fails, or whose service does not answer, gives "保存失败" and keeps
// nothing locally; the log names the kind of failure only, as the engine's text quotes the
// statement's values, the account set's password among them.
TEST_P(WeChatTest, AFailedRegistrationSavesNothingAndLogsNoPassword)
{
    grantModule("990001");
    struct Case {
        const char *what;
        // Brings about the failure just before the save. What it sets up is still there for the
        // next case.
        std::function<void()> arrange;
        const char *logged;
    };
    const Case cases[] = {
        {"statement refused",
         [&] {
             // gh_other gets the password that gh_shop is about to register with, so the unique
             // index turns that registration into a duplicate key error.
             central->exec(QStringLiteral("UPDATE WXSysSet SET ClientSAPSW='adm''pw' WHERE WXNo='gh_other'"));
             central->exec(QStringLiteral("CREATE UNIQUE INDEX WXSysSet_pw ON WXSysSet (ClientSAPSW)"));
         },
         "not registered centrally: duplicate key"},
        {"central site silent",
         [&] {
             // The index of the first case still exists, but a silent site gives no answer, so the
             // log must name the unreached service and not the duplicate key.
             site.mode = coretest::CentralWebSite::Mode::Silent;
             IniFile(iniPath).WriteInteger(core::ini::CentralSection, core::ini::CentralTimeoutKey, 300);   // not the whole default wait
         },
         "not registered centrally: service not reached"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        messages.clear();
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        saveSettings(QStringLiteral("gh_shop"), false);
        qInstallMessageHandler(previous);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存失败")});
        EXPECT_EQ(count(db(), QStringLiteral("WXSysSet")), 0);
        EXPECT_EQ(count(*central, QStringLiteral("WXSysSet WHERE WXNo='gh_shop'")), 0);
        EXPECT_TRUE(g_warnings.join(QLatin1Char('|')).contains(QString::fromUtf8(c.logged))) << qPrintable(g_warnings.join(QLatin1Char('|')));
        for (const QString &w : g_warnings)
            EXPECT_FALSE(w.contains(QStringLiteral("adm'pw"))) << qPrintable(w);
    }
}

// Account and message number together decide what is replaced: articles 5 and 6 of gh_1 go, while
// message 000002 and gh_2's article under the same message number stay.
TEST_P(WeChatTest, AnUploadedNewsMessageReplacesItsCentralCopy)
{
    central->execBatch(QStringLiteral(
        "INSERT INTO WXMsgData (WXNo, MsgID, MsgType, Tittle) VALUES ('gh_1','000001',3,'旧'), ('gh_1','000002',1,'别的');"
        "INSERT INTO WXNews (NewsNO, MsgID, WXNo, Tittle) VALUES ('5','000001','gh_1','旧文'), ('6','000001','gh_1','旧文2'), ('7','000001','gh_2','他人')"));
    ReplyMessage m;
    m.wxNo = QStringLiteral("gh_1");
    m.msgId = QStringLiteral("000001");
    m.msgType = 3;
    m.title = QStringLiteral("新品上市");
    m.subscribe = 1;
    // Both lists describe articles 11 and 12. This one brings the texts, the next one the page and
    // picture addresses, and a row of WXNews takes columns from both.
    const QList<NewsArticle> articles = {{QStringLiteral("11"), QStringLiteral("春"), QStringLiteral("摘要'一"), {}, {}, {}},
                                         {QStringLiteral("12"), QStringLiteral("夏"), QString(), {}, {}, {}}};
    const QList<PublishedArticle> published = {{QStringLiteral("11"), QStringLiteral("http://w/wx/gh_1/000001_11.html"), QStringLiteral("http://w/c11.jpg ")},
                                               {QStringLiteral("12"), QStringLiteral("http://w/wx/gh_1/000001_12.html"), QStringLiteral("http://w/c12.jpg ")}};
    ReplaceCentralReplyMessage(m, articles, published, false);
    const Dataset news = central->query(QStringLiteral("SELECT NewsNO, URL, Description, PicUrl FROM WXNews WHERE WXNo='gh_1' ORDER BY NewsNO"));
    ASSERT_EQ(news.rowCount(), 2);
    EXPECT_EQ(news.value(0, QStringLiteral("NewsNO")).toString(), QStringLiteral("11"));
    EXPECT_EQ(news.value(0, QStringLiteral("Description")).toString(), QStringLiteral("摘要'一"));
    // The blank at the end is part of the value passed in and has to be stored unchanged.
    EXPECT_EQ(news.value(1, QStringLiteral("PicUrl")).toString(), QStringLiteral("http://w/c12.jpg "));
    EXPECT_EQ(count(*central, QStringLiteral("WXNews WHERE WXNo='gh_2'")), 1);
    EXPECT_EQ(count(*central, QStringLiteral("WXMsgData WHERE WXNo='gh_1'")), 2);
    EXPECT_EQ(central->scalar(QStringLiteral("SELECT Tittle FROM WXMsgData WHERE MsgID='000001'")).toString(), QStringLiteral("新品上市"));
    EXPECT_EQ(central->scalar(QStringLiteral("SELECT Subscribe FROM WXMsgData WHERE MsgID='000001'")).toInt(), 1);

    // A central service that is gone changes nothing there.
    serve(true, true);
    m.title = QStringLiteral("又改");
    EXPECT_THROW(ReplaceCentralReplyMessage(m, articles, published, false), DbError);
    EXPECT_EQ(central->scalar(QStringLiteral("SELECT Tittle FROM WXMsgData WHERE MsgID='000001'")).toString(), QStringLiteral("新品上市"));
}

// A TEST_P body runs only for the parameters that an instantiation supplies, so the tests above
// depend on this line.
TAVRO_INSTANTIATE_ENGINES(WeChatTest);

} // namespace
