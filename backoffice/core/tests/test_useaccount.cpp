#include "accountsetsfixture.h"
#include "centralwebsite.h"

#include "tavro/core/config.h"
#include "tavro/core/dbadmin.h"
#include "tavro/core/operatorpassword.h"
#include "tavro/core/rights.h"
#include "tavro/core/useaccount.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/procedures.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <optional>
#include "tavro/test/privatepg.h"
#include "tavro/test/xvfbchild.h"
#include "tavro/test/waits.h"

using namespace tavro;
using namespace tavro::core;
using coretest::AdminName;
using coretest::cancelRelogin;
using coretest::ModalAnswers;
using coretest::reloginAs;

namespace {

// ---- passwords

TEST(OperatorPasswordHash, Pbkdf2GivesTheStandardValues)
{
    // The length is in bytes and the expected text in hex, so 32 bytes give 64 digits. SHA-256
    // yields 32 bytes a block, so the 40-byte case takes the whole first block and 8 bytes of a
    // second. The last case feeds UTF-8 bytes, which fixes how a non-ASCII password is encoded.
    const struct {
        QByteArray password, salt;
        int iterations, length;
        const char *hex;
    } cases[] = {
        {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        // two blocks
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {QStringLiteral("密码").toUtf8(), "salt", 2, 32, "2cf1906c440f6382fc545b0575fea20feb4b142c72b214b23ba05f99afaa593c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Pbkdf2Sha256(c.password, c.salt, c.iterations, c.length).toHex(), QByteArray(c.hex)) << c.iterations;
}

// The stored form has four parts split by "$": the scheme, the iteration count, the salt and the
// hash. Verification has to read count and salt from the stored text, because two hashes of one
// password differ and both must still verify.
TEST(OperatorPasswordHash, StoredFormIsSaltedAndOnlyTheRightPasswordVerifies)
{
    const QString password = QStringLiteral("秘密 pw1");
    const QString a = HashOperatorPassword(password);
    const QString b = HashOperatorPassword(password);
    EXPECT_NE(a, b) << "every hash has its own salt";
    EXPECT_FALSE(a.contains(password));
    EXPECT_TRUE(IsHashedOperatorPassword(a));
    EXPECT_EQ(a.split(QLatin1Char('$')).size(), 4);
    EXPECT_TRUE(VerifyOperatorPassword(a, password));
    EXPECT_TRUE(VerifyOperatorPassword(b, password));
    // The wrong values differ in letter case or by one missing character, or are empty. The last
    // is the stored text itself: a hashed entry must never fall back to the plain-text comparison
    // that older entries get, or whoever reads the stored text could log in with it.
    for (const QString &wrong : {QStringLiteral("秘密 PW1"), QStringLiteral("秘密 pw"), QString(), a})
        EXPECT_FALSE(VerifyOperatorPassword(a, wrong)) << wrong.toStdString();

    // No password stays no password: the administrator of a new account set logs in with none.
    EXPECT_EQ(HashOperatorPassword(QString()), QString());
    EXPECT_TRUE(VerifyOperatorPassword(QString(), QString()));
    EXPECT_FALSE(VerifyOperatorPassword(QString(), QStringLiteral("x")));

    // An older plain-text password still works, exactly.
    EXPECT_TRUE(VerifyOperatorPassword(QStringLiteral("old"), QStringLiteral("old")));
    // The plain-text comparison is case-sensitive, so "Old" does not match "old".
    EXPECT_FALSE(VerifyOperatorPassword(QStringLiteral("old"), QStringLiteral("Old")));
    EXPECT_FALSE(IsHashedOperatorPassword(QStringLiteral("old")));

    // Doctored or broken stored texts accept nothing (and a huge count is not computed).
    const QString hash = a.section(QLatin1Char('$'), 3);
    // Sections count from 0, so 2 is the salt and 3 the hash. Reusing the valid parts means that
    // several of the texts below are wrong in just one place.
    const QString salt = a.section(QLatin1Char('$'), 2, 2);
    // In order: the scheme alone, an empty salt and hash, a count of 0, a count of 999999999, a
    // salt that is not valid text, and a fifth part after a complete entry. The right password is
    // tried on each, so a parser that skipped the broken part would be noticed.
    for (const QString &bad : {QStringLiteral("pbkdf2$"), QStringLiteral("pbkdf2$1$$"), QStringLiteral("pbkdf2$0$") + salt + QLatin1Char('$') + hash,
                               QStringLiteral("pbkdf2$999999999$") + salt + QLatin1Char('$') + hash,
                               QStringLiteral("pbkdf2$100000$!!$") + hash, a + QStringLiteral("$x")}) {
        EXPECT_FALSE(VerifyOperatorPassword(bad, password)) << bad.toStdString();
        // The empty password is tried too, because a broken entry must not be taken for "no
        // password set", which does accept the empty one.
        EXPECT_FALSE(VerifyOperatorPassword(bad, QString())) << bad.toStdString();
    }
}

// ---- the wizard

class UseAccountTest : public coretest::AccountSetsTest {
protected:
    void SetUp() override
    {
        AccountSetsTest::SetUp();
        // A copy of the hooks as they stood, taken before a test replaces any of them.
        m_services = useAccountServices();
    }
    void TearDown() override
    {
        // The hooks the tests install capture local variables by reference. They must be gone
        // before the next test runs, or a later wizard would call into variables that no longer
        // exist.
        useAccountServices() = m_services;
        AccountSetsTest::TearDown();
    }

    // Opens the wizard directly on a page, without the work the earlier pages would have done.
    // Page 2 therefore needs the shared connection to be in a set already. The form is shown
    // because the tests check visibility and send keys to it.
    std::unique_ptr<TfrmUseAccount> wizard(int page)
    {
        auto w = std::make_unique<TfrmUseAccount>();
        w->pageControl->setCurrentIndex(page);
        w->show();
        return w;
    }
    // The server page with a login's server, name and password typed in, the stored settings
    // another server's.
    std::unique_ptr<TfrmUseAccount> serverPage(const ConnectParams &login)
    {
        // Written before the wizard is built. bothRefuse looks for this same name afterwards, so a
        // refused login that had saved its settings would be noticed.
        IniFile(configIniPath()).WriteString(ini::ServerSection, ini::ServerNameKey, QStringLiteral("unchanged"));
        auto w = wizard(0);
        w->suiSerName->setText(login.server);
        w->suiSaName->setText(login.user);
        w->suiSAPasssword->setText(login.password);
        return w;
    }
    // 测试连接 and 下一步 each say told; the page stays and the stored settings too.
    void bothRefuse(TfrmUseAccount &w, const QString &told)
    {
        w.suibtCheckSave->click();
        EXPECT_EQ(messages.last().text, told);
        w.suiButton5->click();
        EXPECT_EQ(messages.last().text, told);
        EXPECT_EQ(w.pageControl->currentIndex(), 0);
        EXPECT_EQ(ReadServerSettings().server, QStringLiteral("unchanged"));
    }
    // Moves the list's current row to the set, which the buttons and hidden keys then act on. It
    // returns false when the set is not listed, so the tests also use it to ask whether a set is
    // visible.
    static bool select(TfrmUseAccount &w, const QString &dbName) { return w.dtsAccount.locate(QStringLiteral("DBName"), dbName); }
    static QStringList operators(const TfrmUseAccount &w)
    {
        QStringList names;
        for (int i = 0; i < w.suicmbName->count(); ++i)
            names << w.suicmbName->itemText(i);
        return names;
    }
    // Goes through the page's own controls, so the outcome has to be read from Loginflag or the
    // messages.
    static void login(TfrmUseAccount &w, const QString &name, const QString &password)
    {
        w.suicmbName->setCurrentText(name);
        w.suidbPassWord->setText(password);
        w.suibtLogin->click();
    }
    // The default is the full Ctrl+Alt+Shift combination of the hidden keys.
    static void press(TfrmUseAccount &w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)
    {
        // Keys go to the focused widget when it belongs to this wizard, as real typing would, and
        // otherwise to the form itself. Focus held by some other window is ignored.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && w.isAncestorOf(focus) ? focus : &w, key, mods);
    }
    // The program's own connection, which the wizard moves between the registry and the sets. An
    // empty currentDatabase() means it is on the registry.
    Connection &shared() { return DMFM().PADOConnetion1; }
    int hideFlag(const QString &name) { return registryRow(name).toInt(QStringLiteral("HideFlag")); }

private:
    UseAccountServices m_services;
};

TEST_P(UseAccountTest, ServerPageTestsAndSavesTheServerSettings)
{
    const QString set = addAccountSet(QStringLiteral("甲帐套"));
    // The hook counts its calls and creates the registry on the shared connection, which the list
    // page needs to show the set. The count stays 0 through the refused attempts and must be
    // exactly 1 after the one that succeeds.
    int demoChecks = 0;
    useAccountServices().CreateDemoAccount = [&] {
        ++demoChecks;
        db::ensureRegistry(shared());
    };
    IniFile(configIniPath()).WriteString(ini::ServerSection, ini::ServerNameKey, QStringLiteral("unchanged"));
    // The page opens with its own defaults, "." and "sa", although a different server name is
    // stored.
    auto w = wizard(0);
    EXPECT_EQ(w->suiSerName->text(), QStringLiteral("."));
    EXPECT_EQ(w->suiSaName->text(), QStringLiteral("sa"));

    // A server that does not answer: refused, nothing saved.
    w->suiSerName->setText(QStringLiteral("127.0.0.1:1"));
    w->suibtCheckSave->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("连接失败！请确认输入是否正确"));
    w->suiButton5->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("连接失败！请确认输入是否正确"));
    EXPECT_EQ(w->pageControl->currentIndex(), 0);
    EXPECT_EQ(ReadServerSettings().server, QStringLiteral("unchanged"));

    // The login the test engine really accepts, so that the second attempt gets through.
    const ConnectParams p = tavro::test::paramsFor(engine());
    // The embedded engine takes no password; one is typed anyway to see it stored scrambled.
    const QString password = p.password.isEmpty() ? QStringLiteral("secret1") : p.password;
    // The name is typed with a blank on both sides. The connection must work all the same, and the
    // saved name must equal serverName() without the blanks.
    w->suiSerName->setText(QLatin1Char(' ') + serverName() + QLatin1Char(' '));
    w->suiSaName->setText(p.user);
    w->suiSAPasssword->setText(password);
    w->suibtCheckSave->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("连接成功，你可以进行下一步操作"));
    EXPECT_EQ(messages.last().caption, QStringLiteral("提示！"));

    // The next step tests the login again by itself, then saves it, runs the demo hook and turns
    // the page.
    w->suiButton5->click();
    EXPECT_EQ(w->pageControl->currentIndex(), 1);
    EXPECT_EQ(demoChecks, 1);
    // ReadServerSettings undoes the scrambling, so the password comes back as typed, while the raw
    // ini value read below must differ from it.
    const ServerSettings saved = ReadServerSettings();
    EXPECT_EQ(saved.server, serverName());
    EXPECT_EQ(saved.admin, p.user);
    EXPECT_EQ(saved.password, password);
    EXPECT_NE(IniFile(configIniPath()).ReadString(ini::ServerSection, ini::AdminPasswordKey), password) << "stored scrambled";
    EXPECT_TRUE(shared().isOpen());
    EXPECT_TRUE(shared().currentDatabase().isEmpty()) << "on the registry";
    EXPECT_TRUE(select(*w, set));
}

// A login that may not put a new build's server functions in (another login owns them) is told
// whom to connect as, by the test and by the next step, and nothing is saved. On a server of the
// test's own: the shared test server's functions are every other test's.
TEST_P(UseAccountTest, ALoginThatMayNotUpdateTheServersFunctionsIsToldWhomToConnectAs)
{
    if (engine() != tavro::test::Engine::PostgreSQL)
        GTEST_SKIP() << "the server's functions";
    tavro::test::PrivatePgServer server;
    ASSERT_TRUE(server.started()) << server.failure().toStdString();
    {
        // PostgreSQL requires ownership of a function to replace it. The superuser puts in a
        // version function that returns 1, so the wizard's login finds functions it would have to
        // update but may not.
        Connection owner;
        owner.open(server.params(tavro::test::PgLogin::Superuser, QStringLiteral("shopdb")));
        // as an earlier build left them
        owner.exec(QStringLiteral("CREATE OR REPLACE FUNCTION public.tavro_functions_version() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT 1 $$"));
    }
    // The wizard takes the database to connect to from this global. The guard puts the old value
    // back however the test ends, and because the saved copy is declared before the guard, it
    // still exists when the guard runs.
    const QString serverDatabase = DMFM().ServerDatabase;
    DMFM().ServerDatabase = QStringLiteral("shopdb");
    const auto back = qScopeGuard([&] { DMFM().ServerDatabase = serverDatabase; });
    auto w = serverPage(server.params(tavro::test::PgLogin::Owner, QStringLiteral("shopdb")));
    bothRefuse(*w, QStringLiteral("连接失败！本程序要更新服务器数据库“shopdb”中的程序函数，登录名“tavro_owner”无权更新它们。"
                                  "请先用拥有该数据库的登录名“tavro”连接一次，之后即可用“tavro_owner”连接。"));
    // The wait cursor set during the connection attempt must be taken off on the failure path too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A server whose sessions are all taken refuses the login: the test and the next step say that
// the server is full, not that the settings are wrong, and nothing is saved. On a server of the
// test's own with one session for logins that are no superuser's, which a program holds.
TEST_P(UseAccountTest, ALoginAFullServerRefusesSaysTheServerIsFull)
{
    if (engine() != tavro::test::Engine::PostgreSQL)
        GTEST_SKIP() << "a server's session limit";
    // Four connections less three reserved for superusers leaves 4 - 3 = 1 for an ordinary login.
    tavro::test::PrivatePgServer server({QStringLiteral("-c max_connections=4 -c superuser_reserved_connections=3")});
    ASSERT_TRUE(server.started()) << server.failure().toStdString();
    const ConnectParams other = server.params(tavro::test::PgLogin::Owner, QStringLiteral("shopdb"));
    // Takes that single session with the same login the wizard will use. The settings are
    // therefore known to be right, and only the session limit can refuse the wizard.
    Connection program;
    program.open(other);
    const QString serverDatabase = DMFM().ServerDatabase;
    DMFM().ServerDatabase = QStringLiteral("shopdb");
    const auto back = qScopeGuard([&] { DMFM().ServerDatabase = serverDatabase; });
    // Needed for the last click only: once the login succeeds, the list page expects a registry on
    // this server.
    useAccountServices().CreateDemoAccount = [&] { db::ensureRegistry(shared()); };
    auto w = serverPage(other);
    bothRefuse(*w, QStringLiteral("连接失败！服务器%1的连接数已满，拒绝了这次登录（每个后台和收银台程序各占两个连接）。"
                                  "请关闭不用的程序后再登录，或请服务器管理员调大最大连接数。")
                       .arg(other.server));

    // A session let go, the same login goes on.
    program.close();
    // The fields still hold the typed login, so a refusal must not clear them, and one more click
    // is enough.
    w->suiButton5->click();
    EXPECT_EQ(w->pageControl->currentIndex(), 1);
}

// A hosted server name whose central-parameter file cannot be read: the test and the next step
// say why, and nothing is saved.
TEST_P(UseAccountTest, AHostedNameWhoseDirectoryCannotBeReadSaysWhy)
{
    // A local web site that answers the directory request with status 404. It also counts the
    // requests it gets.
    coretest::CentralWebSite site;
    site.status = 404;
    IniFile(configIniPath()).WriteString(ini::CentralSection, ini::CentralSiteAKey, site.url());
    IniFile(configIniPath()).WriteString(ini::ServerSection, ini::ServerNameKey, QStringLiteral("unchanged"));
    // Installs the program's own resolver, which turns a hosted name into a server through the
    // central site entered above.
    setHostedServerResolver(hostedServerResolver());
    auto w = wizard(0);
    w->suiSerName->setText(QStringLiteral("tavro.shop1"));
    w->suibtCheckSave->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("连接失败！读取中心参数失败：服务器应答 HTTP 404"));
    w->suiButton5->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("连接失败！读取中心参数失败：服务器应答 HTTP 404"));
    // The resolver was installed outside the wizard and would outlive it, so it is taken out again
    // for the tests that follow.
    setHostedServerResolver({});
    // One request for each of the two clicks: the failure of the first is not remembered, and
    // neither click asks twice.
    EXPECT_EQ(site.requests, 2);
    EXPECT_EQ(w->pageControl->currentIndex(), 0);
    EXPECT_EQ(ReadServerSettings().server, QStringLiteral("unchanged"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_P(UseAccountTest, CancelOnTheServerPageEndsTheProgramAndHelpIsAskedFirst)
{
    int assists = 0;
    useAccountServices().StartRemoteAssistance = [&] { ++assists; };
    auto w = wizard(0);
    // The answers are used up in order. The first click gets No and starts nothing, the second
    // gets Yes, so the count ends at 1.
    messages.answers = {QMessageBox::No, QMessageBox::Yes};
    w->Label9Click();
    w->Label9Click();
    EXPECT_EQ(assists, 1);
    EXPECT_EQ(messages.last().icon, QMessageBox::Question);

    w->suiButton6->click();
    // The fixture records the exit code instead of letting the program end. Cancel on this page
    // must ask for exit once, with code 100.
    EXPECT_EQ(exitCodes, QList<int>{100});
}

TEST_P(UseAccountTest, ListShowsTheVisibleSetsOfThisEditionAndOnlyTheHostedOne)
{
    const QString shown = addAccountSet(QStringLiteral("甲帐套"));
    const QString other = addAccountSet(QStringLiteral("乙帐套"));
    // The callback changes the account's data before it is registered. This set is left out for
    // its hide flag, the next one for a version flag of another edition.
    const QString hidden = addAccountSet(QStringLiteral("隐藏帐套"), [](db::AccountInfo &a) { a.hideFlag = 1; });
    const QString older = addAccountSet(QStringLiteral("旧版帐套"), [](db::AccountInfo &a) { a.versionFlag = 11; });
    auto w = wizard(1);
    EXPECT_TRUE(select(*w, shown));
    EXPECT_TRUE(select(*w, other));
    EXPECT_FALSE(select(*w, hidden));
    EXPECT_FALSE(select(*w, older));
    EXPECT_TRUE(w->suibtCreateAccount->isVisible());
    EXPECT_FALSE(w->suibtNew->isVisible());

    ModalAnswers answers;
    ScopedModalRunner runner(answers.runner());
    // With a hosted database name set, going back to the list fills it again, now with that one
    // set only, and takes away the buttons that create and delete sets.
    Login().HostedDBName = shown;
    w->suiLgLastClick();
    EXPECT_EQ(w->dtsAccount.rowCount(), 1);
    EXPECT_EQ(w->dtsAccount.text(QStringLiteral("DBName")), shown);
    EXPECT_FALSE(w->suibtCreateAccount->isVisible());
    EXPECT_FALSE(w->suibtDeleteAccount->isVisible());
    // A hosted customer manages no other sets of the server.
    press(*w, Qt::Key_X);
    press(*w, Qt::Key_Y);
    // Not even the administrator's re-login may appear. The keys have to be dropped before the
    // first question.
    EXPECT_TRUE(answers.shown.isEmpty());
    EXPECT_EQ(hideFlag(shown), 0);
}

// A set the wizard entered for a login and left without one is held no longer: the program stays
// named only where it works, so a restore of that set finds nobody in it.
TEST_P(UseAccountTest, ASetTheWizardEnteredAndLeftIsHeldNoLonger)
{
    const QString set = addAccountSet(QStringLiteral("丙帐套"), [](db::AccountInfo &) {});
    // Counts the rows that tie this process to the set. The name is lowered because OpenSets keeps
    // it in lower case; a mixed-case name would find nothing.
    const auto recorded = [&] {
        return shared().scalar(QStringLiteral("SELECT COUNT(*) FROM msdb.OpenSets WHERE DBName=? AND ProcessId=?"),
                               Params{set.toLower(), QCoreApplication::applicationPid()})
            .toInt();
    };
    auto w = wizard(1);
    ASSERT_TRUE(select(*w, set));
    // Opening the set enters the row, before anybody has logged in.
    QTest::mouseClick(w->suibtNext, Qt::LeftButton);
    ASSERT_EQ(w->pageControl->currentIndex(), 2);
    EXPECT_EQ(recorded(), 1);
    // Leaving through Cancel must remove the row again. If it stayed, a restore of this set would
    // report a program that is no longer in it.
    QTest::mouseClick(w->suiLgCancel, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(recorded(), 0);
}

TEST_P(UseAccountTest, OpeningASetPreparesItAndTheLoginMakesItTheProgramsState)
{
    // The values are chosen to be recognisable, such as an order number length of 6 and the organ
    // code 1234, so that the login state read at the end must have come from this set.
    const QString set = addAccountSet(QStringLiteral("乙帐套"), [](db::AccountInfo &a) {
        a.getBillType = 1;
        a.orderNoLength = 6;
        a.minusStorage = true;
        a.birthAlarm = true;
        a.orgDptNo = QStringLiteral("1234");
        a.posFlag = 1;
        a.sGetPriceType = 2;
    });
    // The last argument is the stop flag: 0 for an active operator, 1 for a stopped one, and a
    // null QVariant for an operator whose flag was never filled in.
    addOperator(set, QStringLiteral("002"), QStringLiteral("张三"), HashOperatorPassword(QStringLiteral("pw 1")), 0);
    addOperator(set, QStringLiteral("003"), QStringLiteral("停用"), QString(), 1);
    addOperator(set, QStringLiteral("004"), QStringLiteral("未定"), QString(), QVariant());
    IniFile(configIniPath()).WriteString(ini::SelectSection, QStringLiteral("StoreNo"), QStringLiteral("S01"));

    auto w = wizard(1);
    ASSERT_TRUE(select(*w, set));
    // Enter in the list opens the set.
    w->activateWindow();
    // Qt reports a focus widget only while the window is active, so the focus check below would
    // fail if it ran before the window system had activated the form.
    tavro::test::waitForActive(w.get());
    w->dbgAccount->view()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(w->dbgAccount->view()));
    QTest::keyClick(w->dbgAccount->view(), Qt::Key_Return);
    ASSERT_EQ(w->pageControl->currentIndex(), 2);
    // Waiting at its password page, the wizard is among the programs that have the set open,
    // where a restore's question looks.
    EXPECT_EQ(shared().scalar(QStringLiteral("SELECT COUNT(*) FROM msdb.OpenSets WHERE DBName=? AND ProcessId=?"),
                              Params{set.toLower(), QCoreApplication::applicationPid()})
                  .toInt(),
              1);
    // The login page has the password box focused: a second Enter is that box's, not a button's.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(w->suidbPassWord));
    EXPECT_TRUE(w->SelectAccountFlag);
    // The connection is in the new set already, but Login() is still empty. This is the state in
    // which the wizard can be left without the program having changed sets.
    EXPECT_EQ(shared().currentDatabase(), set);
    // The box offers every operator of the set, stopped ones included. They are turned away only
    // when they try to log in.
    EXPECT_EQ(operators(*w), (QStringList{AdminName, QStringLiteral("张三"), QStringLiteral("停用"), QStringLiteral("未定")}));
    // Nothing of the program's state changes before the login.
    EXPECT_TRUE(Login().CurrentDBName.isEmpty());
    EXPECT_TRUE(Login().DefaultStoreNo.isEmpty());

    // An operator who is unknown or not active gets the user name message whatever the password;
    // an active one gets the password message. The text with quotes must count as an ordinary
    // wrong password, and the administrator without a password accepts only the empty one.
    const struct {
        const char *name;
        QString password;
        const char *message;
    } refused[] = {
        {"nobody", QString(), "用户名错误！"},
        {"停用", QString(), "用户名错误！"},
        {"未定", QString(), "用户名错误！"},   // an empty StopFlag is not "active"
        {"张三", QStringLiteral("pw 2"), "密码错误！"},
        {"张三", QString(), "密码错误！"},
        {"张三", QStringLiteral("' OR '1'='1"), "密码错误！"},
        {"系统管理员", QStringLiteral("x"), "密码错误！"},
    };
    for (const auto &c : refused) {
        messages.clear();
        // Called directly, so that each refusal can be checked for exactly one message. The full
        // path through the login button follows below.
        EXPECT_FALSE(w->CheckOPerator(QString::fromUtf8(c.name), c.password)) << c.name;
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.message)}) << c.name;
        EXPECT_EQ(messages.last().caption, QStringLiteral("错误！"));
    }
    login(*w, QStringLiteral("张三"), QStringLiteral("wrong"));
    EXPECT_FALSE(w->Loginflag);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(Login().CurrentUserName.isEmpty());

    // Enter in the password logs in.
    w->suicmbName->setCurrentText(QStringLiteral("张三"));
    // The blanks around the password are dropped and the one inside is kept: " pw 1 " matches the
    // stored hash of "pw 1".
    w->suidbPassWord->setText(QStringLiteral(" pw 1 "));
    w->suidbPassWord->setFocus();
    QTest::keyClick(w->suidbPassWord, Qt::Key_Return);
    EXPECT_TRUE(w->Loginflag);
    EXPECT_FALSE(w->isVisible());
    const LoginState &l = Login();
    EXPECT_EQ(l.CurrentDBName, set);
    EXPECT_EQ(l.CurrentAccountName, QStringLiteral("乙帐套"));
    EXPECT_EQ(l.CurrentAccountNo, registryRow(set).toInt(QStringLiteral("AccountNo")));
    EXPECT_EQ(l.AccGetBillType, 1);
    EXPECT_EQ(l.AccOrderNoLength, 6);
    EXPECT_TRUE(l.AccMinusStorage);
    EXPECT_TRUE(l.AccHideColorSizeGroups);
    EXPECT_TRUE(l.AccPosFlag);
    EXPECT_EQ(l.AccSGetPriceType, 2);
    EXPECT_EQ(l.OrganCode, QStringLiteral("1234"));
    EXPECT_EQ(l.AccountDataPath, GetSqlServerDataDir());
    EXPECT_EQ(l.DefaultStoreNo, QStringLiteral("S01"));
    EXPECT_EQ(l.CurrentUserNo, QStringLiteral("002"));
    EXPECT_EQ(l.CurrentUserCode, QStringLiteral("c002"));
    EXPECT_EQ(l.CurrentUserName, QStringLiteral("张三"));
    EXPECT_EQ(l.UserClientWhere, ClientVisibilityFilter(QStringLiteral("002"), QStringLiteral("c002")));
    EXPECT_EQ(shared().currentDatabase(), set);
    // The failed attempts above wrote no such entry, so exactly one is found, in the set itself,
    // with the operator's name in the UserNo column.
    EXPECT_EQ(shared().scalar(QStringLiteral("SELECT count(*) FROM XTUserLog WHERE UserNo=? AND ActionContent=?"),
                              Params{QStringLiteral("张三"), QStringLiteral("登陆系统")})
                  .toInt(),
              1);
}

TEST_P(UseAccountTest, AnEmptyAdministratorPasswordAndOlderPlainPasswordsStillLogIn)
{
    const QString set = addAccountSet(QStringLiteral("演示帐套"));
    addOperator(set, QStringLiteral("005"), QStringLiteral("老王"), QStringLiteral("plain"), 0);

    // A new wizard for each operator, because a successful login closes the form. The
    // administrator of a new set has no password, and the other operator's is stored as plain
    // text.
    for (const auto &[name, password] : {std::pair{AdminName, QString()}, std::pair{QStringLiteral("老王"), QStringLiteral("plain")}}) {
        auto w = wizard(1);
        ASSERT_TRUE(select(*w, set));
        w->suibtNext->click();
        login(*w, name, password);
        EXPECT_TRUE(w->Loginflag) << name.toStdString();
        EXPECT_EQ(Login().CurrentUserName, name);
    }
    // The plain-text password was replaced by its hash on the way.
    const QString stored = shared().scalar(QStringLiteral("SELECT Password FROM JBUser WHERE UserNo='005'")).toString();
    // The connection stays in the set after a login, so the shared connection reads that set's
    // operators here. The hash must still accept the old password.
    EXPECT_TRUE(IsHashedOperatorPassword(stored));
    EXPECT_TRUE(CheckOperatorPassword(QStringLiteral("005"), QStringLiteral("plain")));

    // Once the administrator has a password, the empty one no longer opens the set.
    SetOperatorPassword(QStringLiteral("001"), QStringLiteral(" admin pw "));
    const QString adminStored = shared().scalar(QStringLiteral("SELECT Password FROM JBUser WHERE UserNo='001'")).toString();
    EXPECT_TRUE(IsHashedOperatorPassword(adminStored));
    EXPECT_FALSE(adminStored.contains(QStringLiteral("admin pw")));
    // Blanks around a new password are dropped when it is stored, just as they are at login, so
    // the two forms agree.
    EXPECT_TRUE(CheckOperatorPassword(QStringLiteral("001"), QStringLiteral("admin pw")));
    EXPECT_FALSE(CheckOperatorPassword(QStringLiteral("001"), QString()));
    EXPECT_FALSE(CheckOperatorPassword(QStringLiteral("nobody"), QString()));
    // Checking an unknown operator just answers false, while setting a password for one throws, so
    // a caller cannot believe that it was stored.
    EXPECT_THROW(SetOperatorPassword(QStringLiteral("nobody"), QStringLiteral("x")), DbError);
    // Starts on the login page with no set chosen. This works because the shared connection is
    // still in the set from the last login.
    auto w = wizard(2);
    login(*w, AdminName, QString());
    EXPECT_FALSE(w->Loginflag);
    EXPECT_EQ(messages.last().text, QStringLiteral("密码错误！"));
    login(*w, AdminName, QStringLiteral("admin pw"));
    EXPECT_TRUE(w->Loginflag);
}

TEST_P(UseAccountTest, SwitchingKeepsTheProgramInItsSetUntilALoginSucceeds)
{
    // Registers the fixture's own database as a set and marks the program as logged into it, the
    // state of a user who opens the wizard to change sets.
    const int ownNo = registerOwnSet(QStringLiteral("当前帐套"));
    loggedIntoOwnSet(ownNo, QStringLiteral("当前帐套"));
    const QString target = addAccountSet(QStringLiteral("新帐套"), [](db::AccountInfo &a) { a.orgDptNo = QStringLiteral("1888"); });
    // Registered, but its database is gone.
    const QString ghost = scratchDatabaseName();
    db::AccountInfo info;
    info.accountName = QStringLiteral("失踪帐套");
    info.dbName = ghost;
    db::registerAccountSet(*conn, info);

    // Checks both halves of the program's state, the Login() values and the connection's database.
    // They have to agree, or the program would show one set while writing to another. The
    // connection must also still answer.
    auto stillInOwnSet = [&](const char *step) {
        EXPECT_EQ(Login().CurrentDBName, dbName) << step;
        EXPECT_EQ(Login().CurrentAccountNo, ownNo) << step;
        EXPECT_EQ(Login().CurrentUserName, AdminName) << step;
        EXPECT_EQ(Login().OrganCode, QStringLiteral("1111")) << step;
        EXPECT_EQ(shared().currentDatabase(), dbName) << step;
        EXPECT_TRUE(ConnectionAlive(shared())) << step;
    };

    {
        // A set that does not open: the wizard stays on the list, silently, on the old set.
        auto w = wizard(1);
        ASSERT_TRUE(select(*w, ghost));
        // The move to a missing database fails after the wizard has tried to leave the old set, so
        // the connection has to be brought back as well.
        w->suibtNext->click();
        EXPECT_EQ(w->pageControl->currentIndex(), 1);
        EXPECT_FALSE(w->SelectAccountFlag);
        EXPECT_TRUE(messages.shown.isEmpty());
        stillInOwnSet("failed open");

        // Opened, back to the list, then cancelled.
        ASSERT_TRUE(select(*w, target));
        w->suibtNext->click();
        ASSERT_EQ(w->pageControl->currentIndex(), 2);
        EXPECT_EQ(shared().currentDatabase(), target);
        EXPECT_EQ(Login().CurrentDBName, dbName) << "nothing changes before the login";
        // Going back to the list does not undo the opening by itself as far as this test asks; the
        // old set is checked after Cancel.
        w->suiLgLastClick();
        EXPECT_EQ(w->pageControl->currentIndex(), 1);
        w->suibtCancel->click();
        EXPECT_FALSE(w->Loginflag);
        EXPECT_FALSE(w->SelectAccountFlag);
        stillInOwnSet("cancelled");
    }
    {
        // A failed login, then closing the wizard.
        auto w = wizard(1);
        ASSERT_TRUE(select(*w, target));
        w->suibtNext->click();
        login(*w, AdminName, QStringLiteral("wrong"));
        // Closing the window has to restore the old set just as the Cancel button does, even after
        // a refused password.
        w->close();
        stillInOwnSet("failed login");
    }
    {
        auto w = wizard(1);
        ASSERT_TRUE(select(*w, target));
        w->suibtNext->click();
        // The target is a new set, so its administrator logs in with an empty password. Only now
        // may the state checked below change.
        login(*w, AdminName, QString());
        EXPECT_TRUE(w->Loginflag);
        EXPECT_TRUE(w->SelectAccountFlag);
    }
    EXPECT_EQ(Login().CurrentDBName, target);
    EXPECT_EQ(Login().CurrentAccountName, QStringLiteral("新帐套"));
    EXPECT_EQ(Login().OrganCode, QStringLiteral("1888"));
    EXPECT_EQ(shared().currentDatabase(), target);
}

TEST_P(UseAccountTest, DeletingASetNeedsItsAdministratorAndACancelLeavesEverything)
{
    const QString victim = addAccountSet(QStringLiteral("待删除"));
    addOperator(victim, QStringLiteral("002"), QStringLiteral("张三"), HashOperatorPassword(QStringLiteral("pw")), 0);
    ASSERT_TRUE(UseDatabase(shared(), QStringLiteral("MSDB")));   // as at start-up
    ModalAnswers answers;
    ScopedModalRunner runner(answers.runner());
    auto w = wizard(1);

    const QString question = QStringLiteral("警告：删除后该帐套的数据将全部丢失\n      确实要删除该帐套吗？");
    // The rows follow the order of the gates: the question, the re-login, the operator's role, the
    // password. The messages must stop at the gate that refuses.
    const struct {
        const char *what;
        QMessageBox::StandardButton answer;
        std::function<void(TfrmOpertorLogin &)> relogin;
        QStringList messages;
        bool deleted;
    } cases[] = {
        {"declined", QMessageBox::No, {}, {question}, false},
        {"re-login cancelled", QMessageBox::Yes, cancelRelogin, {question}, false},
        {"not an administrator", QMessageBox::Yes, reloginAs(QStringLiteral("张三"), QStringLiteral("pw")),
         {question, QStringLiteral("只有系统管理员才可以进行该操作！")}, false},
        {"wrong password", QMessageBox::Yes, reloginAs(AdminName, QStringLiteral("x")), {question, QStringLiteral("密码错误！")}, false},
        {"administrator", QMessageBox::Yes, reloginAs(AdminName, QString()), {question}, true},
    };
    // All rows work on the same set, so the one that really deletes it has to come last; the
    // earlier ones must leave it in place for the next.
    for (const auto &c : cases) {
        messages.clear();
        messages.answers = {c.answer};
        answers.shown.clear();
        // Emptied for each row, so that the databases recorded belong to this row's re-login
        // alone.
        answers.databases.clear();
        answers.relogin = c.relogin;
        ASSERT_TRUE(select(*w, victim)) << c.what;
        w->suibtDeleteAccount->click();
        EXPECT_EQ(messages.texts(), c.messages) << c.what;
        // After No there is no re-login, so there is no database to compare.
        if (c.answer == QMessageBox::Yes)
            EXPECT_EQ(answers.databases, QStringList{victim}) << c.what << ": the set's own administrators are asked";
        EXPECT_TRUE(shared().currentDatabase().isEmpty()) << c.what << ": back on the registry";
        // Three places must agree: the registry row, the database itself and the wizard's list. A
        // refusal keeps all three, and the deletion removes all three.
        EXPECT_EQ(registryRow(victim).isEmpty(), c.deleted) << c.what;
        EXPECT_EQ(conn->databaseExists(victim), !c.deleted) << c.what;
        EXPECT_EQ(select(*w, victim), !c.deleted) << c.what;
    }
}

TEST_P(UseAccountTest, TheSetTheProgramWorksInCannotBeDeleted)
{
    const int ownNo = registerOwnSet(QStringLiteral("当前帐套"));
    loggedIntoOwnSet(ownNo, QStringLiteral("当前帐套"));
    ModalAnswers answers;
    ScopedModalRunner runner(answers.runner());
    // The re-login would succeed if it were asked for. The refusal must therefore come from the
    // set being in use, before any dialog opens, which the empty list of shown dialogs proves.
    answers.relogin = reloginAs(AdminName, QString());
    messages.answers = {QMessageBox::Yes};
    auto w = wizard(1);
    ASSERT_TRUE(select(*w, dbName));
    w->suibtDeleteAccount->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("删除帐套失败！可能有人正在使用该帐套"));
    EXPECT_TRUE(answers.shown.isEmpty());
    EXPECT_FALSE(registryRow(dbName).isEmpty());
}

TEST_P(UseAccountTest, HiddenKeysNeedAnAdministratorReLoginFirst)
{
    const QString first = addAccountSet(QStringLiteral("甲帐套"));
    const QString second = addAccountSet(QStringLiteral("乙帐套"));
    ModalAnswers answers;
    ScopedModalRunner runner(answers.runner());
    auto w = wizard(1);

    // Hide: refused re-login asks nothing and changes nothing.
    answers.relogin = cancelRelogin;
    ASSERT_TRUE(select(*w, first));
    press(*w, Qt::Key_Y);
    EXPECT_EQ(answers.shown, QStringList{QStringLiteral("frmOpertorLogin")});
    // The re-login is checked against the selected set's operators and not against those of the
    // set the program works in.
    EXPECT_EQ(answers.databases, QStringList{first});
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(hideFlag(first), 0);

    answers.relogin = reloginAs(AdminName, QString());
    messages.answers = {QMessageBox::Yes};
    // The row is selected again, because the keys act on the list's current row and the re-login
    // may have moved it.
    ASSERT_TRUE(select(*w, first));
    press(*w, Qt::Key_Y);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("您真的要设置〖甲帐套〗为隐藏状态吗？")});
    EXPECT_EQ(hideFlag(first), 1);
    EXPECT_FALSE(select(*w, first));
    EXPECT_TRUE(select(*w, second));

    // Show all: the same gate.
    messages.clear();
    answers.relogin = cancelRelogin;
    // This key acts on every set at once, so the re-login has to come before its question too. A
    // cancelled one leaves the first set hidden.
    press(*w, Qt::Key_X);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(hideFlag(first), 1);
    answers.relogin = reloginAs(AdminName, QString());
    messages.answers = {QMessageBox::Yes};
    press(*w, Qt::Key_X);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("您真的要设置所有帐套为可见状态吗？")});
    EXPECT_EQ(hideFlag(first), 0);
    EXPECT_TRUE(select(*w, first));

    // New period: nothing is backed up without the re-login.
    QFile::remove(NewPeriodBackupPath());
    answers.shown.clear();
    answers.relogin = cancelRelogin;
    press(*w, Qt::Key_Z);
    EXPECT_EQ(answers.shown, QStringList{QStringLiteral("frmOpertorLogin")});
    EXPECT_FALSE(QFileInfo::exists(NewPeriodBackupPath()));

    // Other modifier combinations are ordinary keys.
    answers.shown.clear();
    // The modifiers must match exactly: the first press lacks Alt, the second adds Meta, and
    // neither may open the re-login.
    press(*w, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    press(*w, Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    EXPECT_TRUE(answers.shown.isEmpty());
    EXPECT_TRUE(shared().currentDatabase() == dbName) << "back home after every re-login";
}

class NewPeriodTest : public UseAccountTest {
protected:
    void SetUp() override
    {
        UseAccountTest::SetUp();
        // A skip in the base SetUp only returns from that function. Without this check the lines
        // below would run without a usable database.
        if (IsSkipped())
            return;
        // The carry-forward itself belongs to the account database; here it leaves a mark. The
        // stand-in lasts as long as this test: ShippedNewPeriodTest runs the shipped procedure in
        // this process afterwards.
        m_standIn.emplace(QStringLiteral("CreateNewAccount"), [this](Connection &c, ProcedureCall &call) {
            carried << call.args;
            c.exec(QStringLiteral("UPDATE JBUser SET Memo='carried' WHERE UserNo='001'"));
        });
        // Sets of other programs on a shared server are shown again afterwards.
        const Dataset visible = conn->query(QStringLiteral("SELECT AccountNo FROM msdb.AccountInfo WHERE COALESCE(HideFlag,0)=0"));
        for (int i = 0; i < visible.rowCount(); ++i)
            m_visible << visible.value(i, QStringLiteral("AccountNo"));
        QFile::remove(NewPeriodBackupPath());
    }
    void TearDown() override
    {
        // TearDown also runs for a skipped test, where there are no noted sets to show again.
        if (!IsSkipped()) {
            for (const QVariant &no : m_visible)
                conn->exec(QStringLiteral("UPDATE msdb.AccountInfo SET HideFlag=0 WHERE AccountNo=?"), Params{no});
        }
        m_standIn.reset();
        UseAccountTest::TearDown();
    }
    // The arguments of each call to the procedure, one list per call. An empty list means the
    // carry-forward never ran.
    QList<QVariantList> carried;

private:
    // Puts a procedure in place of the registered one and brings the registered one back.
    class ScopedProcedure {
    public:
        ScopedProcedure(const QString &name, ProcedureFn standIn) : m_name(name)
        {
            db::init(); // the shipped registration exists before it is saved
            // The registered function is copied and not kept as a pointer, because add replaces
            // the entry under the same name.
            if (const ProcedureFn *shipped = procedures::find(name))
                m_shipped = *shipped;
            procedures::add(name, std::move(standIn));
        }
        ~ScopedProcedure() { procedures::add(m_name, m_shipped); }
        // A copy would put the shipped procedure back a second time, and possibly too early.
        ScopedProcedure(const ScopedProcedure &) = delete;
        ScopedProcedure &operator=(const ScopedProcedure &) = delete;

    private:
        QString m_name;
        ProcedureFn m_shipped;
    };
    QVariantList m_visible;
    // Optional, so that its life runs from SetUp to TearDown and the order against the base
    // fixture's steps stays under control.
    std::optional<ScopedProcedure> m_standIn;
};

TEST_P(NewPeriodTest, StartsAFreshSetFromTheSelectedOneAndHidesTheOthers)
{
    // The retail flag is what makes the run include a day close; the test expects exactly one.
    const QString source = addAccountSet(QStringLiteral("本期帐套"), [](db::AccountInfo &a) { a.posFlag = 1; });
    addOperator(source, QStringLiteral("009"), QStringLiteral("标记"), QString(), 0);
    const QString other = addAccountSet(QStringLiteral("别的帐套"));
    const QString fresh = scratchDatabaseName();

    int dayCloses = 0;
    // The run changes the silent mode and the minus-stock switch as it goes and resets them at the
    // end, so the hooks note the values at the moment they are called. The start value of -1 shows
    // a hook that was never reached.
    int silentInDayClose = -1;
    bool minusInDayClose = false;
    useAccountServices().RetailDayClose = [&] {
        ++dayCloses;
        silentInDayClose = Login().SilentRunMode;
        minusInDayClose = Login().AccMinusStorage;
    };
    int timerStops = 0;
    useAccountServices().StopOfficeMessageTimer = [&] { ++timerStops; };
    int silentInCreate = -1;
    ModalAnswers answers;
    answers.relogin = reloginAs(AdminName, QString());
    answers.dates = [](TfrmSelectDateNDisc &d) {
        d.Edit1->setText(QStringLiteral("0.75"));
        d.Button1->click();
    };
    answers.create = [&](TfrmCreateAccount &d) {
        silentInCreate = Login().SilentRunMode;
        d.suiedtAccountName->setText(QStringLiteral("下期帐套"));
        d.suiedtDBName->setText(fresh);
        d.suibtNext->click();
    };
    // Answers the one question raised in this run, whether to set options for the new set.
    messages.answers = {QMessageBox::No};   // no options for the new set now
    ScopedModalRunner runner(answers.runner());
    auto w = wizard(1);
    const QString home = shared().currentDatabase();
    ASSERT_TRUE(select(*w, source));
    press(*w, Qt::Key_Z);

    // The order is part of the rule: the re-login first, then the dates, and the creation of the
    // set last.
    EXPECT_EQ(answers.shown, (QStringList{QStringLiteral("frmOpertorLogin"), QStringLiteral("frmSelectDateNDisc"), QStringLiteral("frmCreateAccount")}));
    EXPECT_EQ(silentInCreate, 2);
    EXPECT_EQ(Login().SilentRunMode, 0);
    EXPECT_TRUE(QFileInfo::exists(NewPeriodBackupPath()));
    ASSERT_EQ(carried.size(), 1);
    // Argument 2 is the discount typed into the dates dialog as the text 0.75, which must arrive
    // as a number.
    EXPECT_DOUBLE_EQ(carried.first().value(2).toDouble(), 0.75);
    EXPECT_EQ(messages.last().text, QStringLiteral("数据处理完成！"));

    const Dataset row = registryRow(fresh);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.toInt(QStringLiteral("Statues")), 1);
    EXPECT_EQ(row.toInt(QStringLiteral("HideFlag")), 0);
    // The source and the unrelated set are both hidden, so the fresh one is what the list offers
    // afterwards.
    EXPECT_EQ(hideFlag(source), 1);
    EXPECT_EQ(hideFlag(other), 1);
    EXPECT_TRUE(select(*w, fresh));
    EXPECT_FALSE(select(*w, source));

    auto freshSet = openSet(fresh);
    EXPECT_EQ(freshSet->scalar(QStringLiteral("SELECT count(*) FROM JBUser WHERE UserNo='009'")).toInt(), 1) << "a copy of the source";
    EXPECT_EQ(freshSet->scalar(QStringLiteral("SELECT Memo FROM JBUser WHERE UserNo='001'")).toString(), QStringLiteral("carried"));
    EXPECT_EQ(dayCloses, 1) << "the source served the tills";
    EXPECT_EQ(silentInDayClose, 1);
    // Minus stock is allowed during the day close only, and the switch is off again after the run.
    EXPECT_TRUE(minusInDayClose);
    EXPECT_FALSE(Login().AccMinusStorage);
    EXPECT_EQ(timerStops, 1);
    // The run works in other databases on the shared connection and has to return to the one it
    // started from.
    EXPECT_EQ(shared().currentDatabase(), home);
}

TEST_P(NewPeriodTest, NothingIsCarriedWhenADialogIsCancelled)
{
    const QString source = addAccountSet(QStringLiteral("本期帐套"));
    const QString other = addAccountSet(QStringLiteral("别的帐套"));
    const QString fresh = scratchDatabaseName();
    // The creation dialog comes after the dates, so the first case never reaches it and its create
    // value has no effect. The second confirms the dates and cancels one step later.
    const struct {
        const char *what;
        bool confirmDates;
        bool create;
    } cases[] = {{"dates cancelled", false, true}, {"creation cancelled", true, false}};
    for (const auto &c : cases) {
        ModalAnswers answers;
        answers.relogin = reloginAs(AdminName, QString());
        answers.dates = [&](TfrmSelectDateNDisc &d) { (c.confirmDates ? d.Button1 : d.Button2)->click(); };
        answers.create = [&](TfrmCreateAccount &d) {
            d.suiedtAccountName->setText(QStringLiteral("下期帐套"));
            d.suiedtDBName->setText(fresh);
            (c.create ? d.suibtNext : d.suibtCCancel)->click();
        };
        ScopedModalRunner runner(answers.runner());
        auto w = wizard(1);
        ASSERT_TRUE(select(*w, source));
        w->suibtNewClick();
        // Cancelling at either step must leave no call, no registry row and no hidden set, and the
        // silent mode back at 0.
        EXPECT_TRUE(carried.isEmpty()) << c.what;
        EXPECT_TRUE(registryRow(fresh).isEmpty()) << c.what;
        EXPECT_EQ(hideFlag(source), 0) << c.what;
        EXPECT_EQ(hideFlag(other), 0) << c.what;
        EXPECT_EQ(Login().SilentRunMode, 0) << c.what;
    }
}

// The shipped program's procedure, no stand-in: the new period runs end to end; a period it
// refuses shows the procedure's own message and leaves no half-made set behind.
class ShippedNewPeriodTest : public UseAccountTest {};

TEST_P(ShippedNewPeriodTest, RunsEndToEndOrLeavesNoHalfMadeSet)
{
    const QString source = addAccountSet(QStringLiteral("本期帐套"));
    // The period begins on 2027-01-01. An offset of 30 ends it on 2027-01-31, and -1 ends it on
    // 2026-12-31, a day before it begins, which the procedure refuses.
    const struct {
        const char *what;
        int endOffsetDays;
        bool made;
    } cases[] = {{"a valid period", 30, true}, {"the end before the beginning", -1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new database name for each case, and the account name is built from it, so the set
        // left by the first case cannot clash with the second.
        const QString fresh = scratchDatabaseName();
        ModalAnswers answers;
        answers.relogin = reloginAs(AdminName, QString());
        answers.dates = [&](TfrmSelectDateNDisc &d) {
            d.DateTimePicker1->setDateTime(QDateTime(QDate(2027, 1, 1), QTime()));
            d.DateTimePicker2->setDateTime(QDateTime(QDate(2027, 1, 1).addDays(c.endOffsetDays), QTime()));
            d.Edit1->setText(QStringLiteral("0.9"));
            d.Button1->click();
        };
        answers.create = [&](TfrmCreateAccount &d) {
            d.suiedtAccountName->setText(QStringLiteral("下期帐套") + fresh);
            d.suiedtDBName->setText(fresh);
            d.suibtNext->click();
        };
        messages.answers = {QMessageBox::No};
        ScopedModalRunner runner(answers.runner());
        auto w = wizard(1);
        ASSERT_TRUE(select(*w, source));
        w->suibtNewClick();
        EXPECT_EQ(messages.last().text, c.made ? QStringLiteral("数据处理完成！") : QStringLiteral("新期间的开始日期不能晚于结束日期！"));
        for (const auto &m : messages.shown)
            EXPECT_FALSE(m.text.contains(QLatin1String("syntax"))) << m.text.toStdString();
        // The refusal comes from the procedure, after the set was to be created, so both the
        // registry row and the database have to be cleared away again.
        EXPECT_EQ(!registryRow(fresh).isEmpty(), c.made);
        EXPECT_EQ(shared().databaseExists(fresh), c.made);
        if (c.made) {
            auto set = openSet(fresh);
            // The shipped procedure logs its run once in the new set, which tells a real
            // carry-forward from a mere copy of the source.
            EXPECT_EQ(set->scalar(QStringLiteral("SELECT count(*) FROM XTUserLog WHERE ModuleNo='CreateNewAccount'")).toInt(), 1);
        }
        // A successful run hides the source as well. Without this line the second case could not
        // select it in the list.
        shared().exec(QStringLiteral("UPDATE msdb.AccountInfo SET HideFlag=0"));
    }
}

// The tests take the database engine as a parameter and run only for suites instantiated here. A
// derived fixture inherits the helpers but not the tests, so each of the three needs its own line.
TAVRO_INSTANTIATE_ENGINES(UseAccountTest);
TAVRO_INSTANTIATE_ENGINES(NewPeriodTest);
TAVRO_INSTANTIATE_ENGINES(ShippedNewPeriodTest);

} // namespace
