/*
 * Drives the dialogs for creating an account set, setting its options, confirming an administrator
 * and picking a period, much as a user would, then compares the messages, the registry rows and
 * the databases with what is expected. The account tests run once per database engine and share
 * the fixture's connection, its message recorder and the global login state. Answers to questions
 * are put into the recorder before the click that raises them, and recorded messages are cleared
 * between steps. The progress form needs no database and is tested on its own.
 */
#include "accountsetsfixture.h"

#include "tavro/core/accountdialogs.h"
#include "tavro/core/createaccount.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/operatorpassword.h"
#include "tavro/widgets/radiogroup.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

using namespace tavro;
using namespace tavro::core;
using coretest::AdminName;

namespace {

// Removes a file of the Data folder at the end of a test.
struct DataFile {
    // The file is removed at the start too, so one left by an interrupted run cannot decide the
    // outcome. Anything a test puts at this path must therefore be written after the object is
    // constructed.
    explicit DataFile(const QString &name) : path(dataDir() + QLatin1Char('/') + name) { QFile::remove(path); }
    ~DataFile() { QFile::remove(path); }
    QString path;
};

// Adds the steps the creation tests share: open the dialog on a page, fill in the names and press
// next, and check that a refusal left nothing behind.
class CreateAccountTest : public coretest::AccountSetsTest {
protected:
    // The page is chosen before show(), so whatever the form does on being shown already finds the
    // wanted page. Page 0 takes the names of a new set, page 1 holds the options.
    std::unique_ptr<TfrmCreateAccount> dialog(int page)
    {
        auto d = std::make_unique<TfrmCreateAccount>();
        d->PageControl1->setCurrentIndex(page);
        d->show();
        return d;
    }
    // click() emits the signal before it returns, so callers can check messages and registry
    // straight afterwards. An answer to a question raised on the way must already be in
    // messages.answers.
    static void create(TfrmCreateAccount &d, const QString &accountName, const QString &dbName)
    {
        d.suiedtAccountName->setText(accountName);
        d.suiedtDBName->setText(dbName);
        d.suibtNext->click();
    }
    // Nothing of a refused creation remains.
    void expectNothingOf(const QString &name, const char *what)
    {
        // Checks both places a set exists in, its registry row and its database, since either
        // could remain without the other. Pass only a name that was free before the attempt.
        EXPECT_TRUE(registryRow(name).isEmpty()) << what;
        EXPECT_FALSE(conn->databaseExists(name)) << what;
        // Here dbName is the fixture's own database, which the shared connection must be using
        // again after the attempt; later statements on it depend on that.
        EXPECT_EQ(DMFM().PADOConnetion1.currentDatabase(), dbName) << what << ": the connection is back";
    }
};

TEST_P(CreateAccountTest, NameRulesRefuseInTheirOrder)
{
    // This set serves two cases: its account name is taken, and its database name is taken even
    // when typed in capitals.
    const QString taken = addAccountSet(QStringLiteral("已有帐套"));
    const QString orphan = scratchDatabaseName();
    conn->createDatabase(orphan);   // a database the registry does not know
    const QString fresh = scratchDatabaseName();
    auto d = dialog(0);

    // The rules are called directly with these pairs. Each row expects one message with its
    // caption; the caption of the leading digit rule, for instance, has no exclamation mark.
    const struct {
        QString account;
        QString db;
        QString message;
        QString caption;
    } cases[] = {
        {QString(), fresh, QStringLiteral("帐套名能为空"), QStringLiteral("提示！")},
        {QString(100000, QChar(0x5E10)), fresh, QStringLiteral("帐套名称不能超过100个字符！"), QStringLiteral("提示！")},
        {QStringLiteral("新帐套"), QString(), QStringLiteral("数据名能为空"), QStringLiteral("提示！")},
        {QStringLiteral("新帐套"), QStringLiteral("Demo1"), QStringLiteral("数据库名前4位不能为 Demo"), QStringLiteral("提示！")},
        {QStringLiteral("新帐套"), QStringLiteral("1shop"), QStringLiteral("数据库名的第一个字符不能为数字!  "), QStringLiteral("提示")},
        {QStringLiteral("新帐套"), QStringLiteral("帐套一"), QStringLiteral("数据库名只能由英文字母、数字和下划线组成，且不能超过63个字符"), QStringLiteral("提示！")},
        {QStringLiteral("新帐套"), QStringLiteral("a;drop"), QStringLiteral("数据库名只能由英文字母、数字和下划线组成，且不能超过63个字符"), QStringLiteral("提示！")},
        {QStringLiteral("新帐套"), QStringLiteral("MSDB"), QStringLiteral("数据库名不能为MSDB"), QStringLiteral("提示！")},
        {QStringLiteral("新帐套"), QStringLiteral("master"), QStringLiteral("数据库名不能为master"), QStringLiteral("提示！")},
        {QStringLiteral("已有帐套"), fresh, QStringLiteral("已存在相同的帐套名"), QStringLiteral("提示！")},
        {QStringLiteral("新帐套"), taken.toUpper(), QStringLiteral("已存在相同的数据名"), QStringLiteral("提示！")},
        {QStringLiteral("新帐套"), orphan, QStringLiteral("已存在相同的数据名"), QStringLiteral("提示！")},
    };
    for (const auto &c : cases) {
        messages.clear();
        EXPECT_FALSE(d->CheckAccount(c.account, c.db)) << c.db.toStdString();
        // The whole list is compared, so a second message after the first broken rule would fail
        // the case.
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.db.toStdString();
        // last() needs an entry, and the check above does not stop the test when there is none.
        if (!messages.shown.isEmpty())
            EXPECT_EQ(messages.last().caption, c.caption) << c.db.toStdString();
    }
    // Only "Demo" with its capital is reserved.
    messages.clear();
    // The reserved prefix is compared with case, unlike existing database names, where the
    // capitals of a taken name are still refused.
    EXPECT_TRUE(d->CheckAccount(QStringLiteral("新帐套"), QStringLiteral("demo") + fresh));
    EXPECT_TRUE(messages.shown.isEmpty());

    // The dialog itself stops at the first rule.
    create(*d, QStringLiteral("新帐套"), QStringLiteral("Demo") + fresh);
    // DBName receives the new database's name on success, so an empty value shows that the dialog
    // did not get that far.
    EXPECT_TRUE(d->DBName.isEmpty());
    expectNothingOf(QStringLiteral("Demo") + fresh, "refused name");
    // A name the registry cannot hold, typed into the dialog, is refused before anything is made.
    messages.clear();
    // Ctrl+A selects the account name left by the earlier attempt, so the typed text replaces it.
    // The 101 characters are one over the limit of 100; an edit that cut its input at 100 would
    // let the name through and the message would not appear.
    d->suiedtAccountName->setFocus();
    QTest::keyClick(d->suiedtAccountName, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d->suiedtAccountName, QString(101, QLatin1Char('n')));
    d->suiedtDBName->setText(fresh);
    QTest::keyClick(d->suibtNext, Qt::Key_Space);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("帐套名称不能超过100个字符！")});
    expectNothingOf(fresh, "a name too long");
    // The registry refuses it as well, in its own words.
    try {
        // Calls the registry function without the dialog, so its own length check has to throw.
        // Reaching ADD_FAILURE means that the name was accepted.
        db::AccountInfo info;
        info.accountName = QString(101, QLatin1Char('n'));
        info.dbName = fresh;
        db::registerAccountSet(*conn, info);
        ADD_FAILURE() << "registered";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("帐套名称不能超过100个字符！"));
    }
}

TEST_P(CreateAccountTest, CreatesARegisteredSetThatOpensAndReturnsTheConnection)
{
    const QString name = scratchDatabaseName();
    // Answers the question about setting the options; with No the dialog closes after the creation
    // instead of going to page 1.
    messages.answers = {QMessageBox::No};
    auto d = dialog(0);
    // The blanks around the account name and before the database name must be trimmed: " 新帐套 " is
    // stored as "新帐套".
    create(*d, QStringLiteral(" 新帐套 "), QLatin1Char(' ') + name);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("创建帐套成功！\n是否设置该帐套参数选项目？")});
    EXPECT_EQ(d->AccountName, QStringLiteral("新帐套"));
    EXPECT_EQ(d->DBName, name);
    EXPECT_FALSE(d->isVisible());

    const Dataset row = registryRow(name);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.text(QStringLiteral("AccountName")), QStringLiteral("新帐套"));
    EXPECT_EQ(row.toInt(QStringLiteral("VersionFlag")), 12);
    EXPECT_EQ(row.toInt(QStringLiteral("BirthAlarm")), 1);
    EXPECT_EQ(row.toInt(QStringLiteral("UseOA")), 0);
    EXPECT_EQ(row.text(QStringLiteral("SqlPath")), GetSqlServerDataDir());
    EXPECT_EQ(DMFM().PADOConnetion1.currentDatabase(), dbName);

    // It opens by the program's server settings, with its administrator.
    const ServerSettings s = ReadServerSettings();
    Connection opened;
    ASSERT_TRUE(ConnectServer(opened, s.server, s.admin, s.password, name));
    EXPECT_EQ(opened.scalar(QStringLiteral("SELECT UserName FROM JBUser WHERE SystemFlag=1")).toString(), AdminName);
}

TEST_P(CreateAccountTest, TheFirstSetOfAServerServesTheTills)
{
    // Being first requires an empty registry, which can only be arranged on the embedded engine.
    // Elsewhere a set with PosFlag 1 is added instead, so that the set created below is certainly
    // not the first, and only that half of the rule is checked.
    if (engine() == tavro::test::Engine::SQLite) {
        // The embedded registry belongs to this test process alone.
        conn->exec(QStringLiteral("DELETE FROM msdb.AccountInfo"));
        const QString first = scratchDatabaseName();
        messages.answers = {QMessageBox::No};
        create(*dialog(0), QStringLiteral("第一个帐套"), first);
        EXPECT_EQ(registryRow(first).toInt(QStringLiteral("PosFlag")), 1);
    } else {
        addAccountSet(QStringLiteral("前台帐套"), [](db::AccountInfo &a) { a.posFlag = 1; });
    }
    const QString second = scratchDatabaseName();
    messages.answers = {QMessageBox::No};
    create(*dialog(0), QStringLiteral("第二个帐套"), second);
    EXPECT_EQ(registryRow(second).toInt(QStringLiteral("PosFlag")), 0);
}

TEST_P(CreateAccountTest, OptionsAfterACreationAreSavedAndBecomeTheLoginState)
{
    const QString name = scratchDatabaseName();
    // Yes keeps the dialog open after the creation and moves it to the options page.
    messages.answers = {QMessageBox::Yes};
    auto d = dialog(0);
    // The first page offers the kinds of data a set starts with, and no "Vista 操作系统" box.
    EXPECT_TRUE(d->suichkDemo->isVisibleTo(d.get()));
    EXPECT_FALSE(d->suichkVista->isVisibleTo(d.get()));
    create(*d, QStringLiteral("选项帐套"), name);
    // The steps below fill in controls of page 1, so the test ends here if the dialog is on
    // another page.
    ASSERT_EQ(d->PageControl1->currentIndex(), 1);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->suidbchkBirthAlarm->isChecked());

    d->suidbchkMiStorage->setChecked(true);
    d->suidbchkUCostSale->setChecked(true);
    d->suidbchkPrintPrivew->setChecked(true);
    d->suidbeBDay->setValue(7);
    d->suiSaleGetType->setItemIndex(3);
    d->suiCPriceY->setValue(1.2);
    d->suiBuyGetType->setItemIndex(2);
    d->suiCpriceX->setValue(0.9);
    d->suicmbGetBillType->setCurrentIndex(1);
    d->suiOrderNo->setValue(6);
    d->suibtSave->click();
    EXPECT_FALSE(d->isVisible());

    const Dataset row = registryRow(name);
    // BirthAlarm and StorageCountType were not touched above; they show that saving keeps the
    // other options. Whole numbers are read as doubles too, so one table can also hold prices such
    // as 1.2.
    const struct {
        const char *column;
        double value;
    } saved[] = {{"MinusStorage", 1}, {"UnderCostSale", 1}, {"PrintPrivew", 1}, {"BirthAlarm", 1}, {"AlarmBeforeDay", 7},
                 {"SGetPriceType", 3}, {"CPriceY", 1.2},    {"BuyPriceType", 2}, {"CPriceX", 0.9},   {"GetBillType", 1},
                 {"OrderNoLength", 6}, {"StorageCountType", 0}};
    for (const auto &s : saved)
        EXPECT_DOUBLE_EQ(row.toDouble(QString::fromLatin1(s.column)), s.value) << s.column;

    // Saving also updates the global login state: the new set becomes the current one, and its
    // options apply without a new login.
    const LoginState &l = Login();
    EXPECT_EQ(l.CurrentDBName, name);
    EXPECT_EQ(l.CurrentAccountName, QStringLiteral("选项帐套"));
    EXPECT_TRUE(l.AccMinusStorage);
    EXPECT_TRUE(l.AccUnderCostSale);
    EXPECT_TRUE(l.AccPrintPreview);
    EXPECT_EQ(l.AccGetBillType, 1);
    EXPECT_EQ(l.AccOrderNoLength, 6);
    EXPECT_EQ(l.AccSGetPriceType, 3);
    EXPECT_EQ(l.AccountDataPath, row.text(QStringLiteral("SqlPath")));

    // "取消" keeps the row as it is.
    auto again = dialog(1);
    EXPECT_EQ(again->suiSaleGetType->ItemIndex(), 3);
    EXPECT_DOUBLE_EQ(again->suiCpriceX->value(), 0.9);
    again->suidbchkMiStorage->setChecked(false);
    again->suibtCancel->click();
    EXPECT_EQ(registryRow(name).toInt(QStringLiteral("MinusStorage")), 1);
}

TEST_P(CreateAccountTest, OptionsPageFromTheMenu)
{
    // Two sets are needed: the one logged into, whose options the page edits, and another that
    // already holds the till flag.
    const int ownNo = registerOwnSet(QStringLiteral("当前帐套"));
    loggedIntoOwnSet(ownNo, QStringLiteral("当前帐套"));
    const QString till = addAccountSet(QStringLiteral("前台帐套"), [](db::AccountInfo &a) { a.posFlag = 1; });
    // The menu opens the options page.
    RegisterAccountOptionsForm(formRegistry());
    // Starts at -1 so that the check fails if the callback never runs. The page is read inside the
    // callback, while the form still exists.
    int page = -1;
    {
        ScopedModalRunner runner([](QWidget *) { return 0; });
        formRegistry().runModal(QStringLiteral("TfrmCreateAccount"), nullptr, {},
                                [&](QWidget *w, int) { page = qobject_cast<TfrmCreateAccount *>(w)->PageControl1->currentIndex(); });
    }
    EXPECT_EQ(page, 1);

    auto d = dialog(1);
    ASSERT_TRUE(d->isVisible());

    // The sequential length is offered only for sequential numbers.
    for (int i : {0, 1, 2}) {
        d->suicmbGetBillType->setCurrentIndex(i);
        EXPECT_EQ(d->suiOrderNo->isVisibleTo(d.get()), i == 1) << i;
        EXPECT_EQ(d->Label7->isVisibleTo(d.get()), i == 1) << i;
    }

    // One till set per server.
    d->suidbchkPosFlag->click();
    EXPECT_FALSE(d->suidbchkPosFlag->isChecked());
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("发现服务器有一个帐套被设置为POS帐套")));
    // The flag is taken from the other set directly in the registry while the dialog stays open.
    // The next click succeeds, so the registry is asked at the click and not just when the page
    // opens.
    conn->exec(QStringLiteral("UPDATE msdb.AccountInfo SET PosFlag=0 WHERE DBName=?"), Params{till});
    messages.clear();
    d->suidbchkPosFlag->click();
    EXPECT_TRUE(d->suidbchkPosFlag->isChecked());
    EXPECT_TRUE(messages.shown.isEmpty());
    // Unticking is allowed but brings a warning, whereas the tick just before passed without a
    // message.
    d->suidbchkPosFlag->click();
    EXPECT_FALSE(d->suidbchkPosFlag->isChecked());
    EXPECT_EQ(messages.last().text, QStringLiteral("如果前台有零售店正在使用,请不要取消该POS帐套！"));
    d->close();

    // Not for operators who are no administrators.
    db().exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, SystemFlag, StopFlag) VALUES ('002','c002','张三',0,0)"));
    Login().CurrentUserCode = QStringLiteral("c002");
    messages.clear();
    auto refused = dialog(1);
    // Lets events posted while the dialog was being shown run before its message and visibility
    // are checked.
    coretest::pumpEvents();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("对不起，只有系统管理员才有该权限！")});
    EXPECT_FALSE(refused->isVisible());
}

TEST_P(CreateAccountTest, TemplateAndDemoSources)
{
    const QString source = addAccountSet(QStringLiteral("模板源"));
    // Operator 077 is a marker: a set that contains him must have been filled from a backup of
    // this source.
    addOperator(source, QStringLiteral("077"), QStringLiteral("模板标记"), QString(), 0);
    auto marked = [&](const QString &name) {
        return openSet(name)->scalar(QStringLiteral("SELECT count(*) FROM JBUser WHERE UserNo='077'")).toInt() == 1;
    };

    {
        // The installed template is restored when it is there.
        DataFile templ(TemplateBackupFile);
        db::backupAccount(*conn, source, templ.path);
        const QString name = scratchDatabaseName();
        messages.answers = {QMessageBox::No};
        create(*dialog(0), QStringLiteral("从模板"), name);
        EXPECT_TRUE(marked(name));

        // A broken template: the restore says why and nothing is registered.
        QFile broken(templ.path);
        // WriteOnly truncates the file, so the valid backup is replaced entirely by text that
        // cannot be restored.
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a backup");
        broken.close();
        const QString failed = scratchDatabaseName();
        messages.clear();
        create(*dialog(0), QStringLiteral("坏模板"), failed);
        EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("还原数据库失败！原因："))) << messages.last().text.toStdString();
        expectNothingOf(failed, "broken template");
    }
    {
        // Nothing is written to this path; the object only makes sure that no demo backup is
        // there, so the dialog has to report the missing file.
        DataFile demo(DemoBackupFile);
        const QString name = scratchDatabaseName();
        auto d = dialog(0);
        d->suichkDemo->setChecked(true);
        create(*d, QStringLiteral("演示"), name);
        EXPECT_EQ(messages.last().text, QStringLiteral("TAVR.dat文件不存在"));
        expectNothingOf(name, "no demo backup");
    }
}

TEST_P(CreateAccountTest, AFailedRegistrationLeavesNoDatabase)
{
    if (engine() != tavro::test::Engine::SQLite)
        GTEST_SKIP() << "the refusing trigger is written for the embedded engine";
    // The trigger aborts the insert for this one account name, so registration fails while other
    // inserts still work. The database of the refused set must then be gone as well.
    conn->exec(QStringLiteral("CREATE TRIGGER msdb.refuse_bad BEFORE INSERT ON AccountInfo WHEN NEW.AccountName='坏帐套' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QString name = scratchDatabaseName();
    auto d = dialog(0);
    create(*d, QStringLiteral("坏帐套"), name);
    // Dropped before the assertions, because a failing ASSERT leaves the test at once and would
    // keep the trigger in the embedded registry for later tests.
    conn->exec(QStringLiteral("DROP TRIGGER msdb.refuse_bad"));
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("创建帐套失败！原因：")));
    EXPECT_TRUE(messages.last().caption.isEmpty());
    EXPECT_EQ(messages.last().icon, QMessageBox::Critical);
    EXPECT_TRUE(d->DBName.isEmpty());
    expectNothingOf(name, "registration refused");
}

TEST_P(CreateAccountTest, ReLoginAcceptsOnlyAnActiveAdministratorWithHisPassword)
{
    // The users cover an active administrator, a stopped one without a password, and an ordinary
    // operator whose password is right but whose rank is not.
    const struct {
        const char *no, *name;
        QString password;
        int system, stop;
    } users[] = {
        {"901", "管理员", HashOperatorPassword(QStringLiteral("a1")), 1, 0},
        {"902", "老管理员", QString(), 1, 1},
        {"002", "张三", QStringLiteral("pw"), 0, 0},
        {"903", "管理员", HashOperatorPassword(QStringLiteral("x")), 0, 0},   // an operator sharing the name
    };
    for (const auto &u : users)
        db().exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag, StopFlag) VALUES (?,?,?,?,?,?)"),
                  Params{QString::fromLatin1(u.no), QStringLiteral("c") + QString::fromLatin1(u.no), QString::fromUtf8(u.name), u.password,
                         u.system, u.stop});

    TfrmOpertorLogin d;
    d.show();
    EXPECT_EQ(d.suicmbName->count(), 2);
    EXPECT_EQ(d.suicmbName->itemText(0), QStringLiteral("管理员"));
    EXPECT_EQ(d.suicmbName->currentIndex(), 0);
    // The password "x" belongs to operator 903, who shares the administrator's name, and must not
    // open the administrator's login. Quotes in a password count as plain text. " a1 " is accepted
    // because the blanks are trimmed before the comparison.
    const struct {
        const char *name;
        QString password;
        const char *message;   // nullptr: accepted
    } cases[] = {
        {"张三", QStringLiteral("pw"), "只有系统管理员才可以进行该操作！"},
        {"管理员", QStringLiteral("wrong"), "密码错误！"},
        {"管理员", QStringLiteral("x"), "密码错误！"},
        {"管理员", QStringLiteral("' OR '1'='1"), "密码错误！"},
        {"老管理员", QString(), "该用户帐号已停止！请与系统管理员联系"},
        {"管理员", QStringLiteral(" a1 "), nullptr},
    };
    for (const auto &c : cases) {
        messages.clear();
        // An accepted login hides the dialog, so it is shown again for each case. The same object
        // is reused, so Loginflag has to be right for every attempt and not left over from the
        // previous one.
        d.show();
        // The name is typed instead of picked, so names that the list does not offer can be tried
        // too.
        d.suicmbName->setEditText(QString::fromUtf8(c.name));
        d.suicmbPassword->setText(c.password);
        d.suibtLogin->click();
        EXPECT_EQ(d.Loginflag, c.message == nullptr) << c.name;
        EXPECT_EQ(messages.texts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << c.name;
        EXPECT_EQ(d.isVisible(), c.message != nullptr) << c.name;
    }
}

TEST_P(CreateAccountTest, DateAndDiscountOfANewPeriod)
{
    const QDateTime server = GetServerTime();
    TfrmSelectDateNDisc d;
    // The period runs from 1 January of the server's year to the server's current date: on 15 May
    // it would be 1 January to 15 May.
    EXPECT_EQ(d.DateTimePicker1->date(), QDate(server.date().year(), 1, 1));
    EXPECT_EQ(d.DateTimePicker2->date(), server.date());
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("0.8"));
    EXPECT_FALSE(d.blnOK);
    d.show();
    // Text that is not a number gives one message and leaves the dialog open with blnOK false, so
    // the entry can be corrected.
    d.Edit1->setText(QStringLiteral("八折"));
    d.Button1->click();
    EXPECT_FALSE(d.blnOK);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(messages.texts().size(), 1);
    d.Edit1->setText(QStringLiteral("0.75"));
    d.Button1->click();
    EXPECT_TRUE(d.blnOK);
    EXPECT_DOUBLE_EQ(d.fltDisc, 0.75);
    EXPECT_EQ(d.dtBeginDAte.date(), QDate(server.date().year(), 1, 1));
    EXPECT_FALSE(d.isVisible());

    // Leaving by the second button keeps blnOK false, which tells this apart from a confirmed
    // period.
    TfrmSelectDateNDisc quit;
    quit.show();
    quit.Button2->click();
    EXPECT_FALSE(quit.blnOK);
}

TEST(ProgressForm, CreepsOnItsTimerAndJumpsBySteps)
{
    EXPECT_EQ(WM_PROGRESSSTEP, 1026);
    TfrmProgressForm p;
    p.show();
    EXPECT_EQ(p.suiProgressBar1->maximum(), 100);
    EXPECT_EQ(p.Timer1->interval(), 100);
    EXPECT_TRUE(p.Timer1->isActive());
    // The timer slot is called by hand, so the test need not wait 100 ms for a tick. The step sets
    // 20 and the tick adds 1, giving 21.
    p.WMProgressStep(20);
    p.Timer1Timer();
    EXPECT_EQ(p.suiProgressBar1->value(), 21);
    // A step far beyond the maximum ends at 100, and the tick after it does not move the bar past
    // that.
    p.WMProgressStep(500);
    p.Timer1Timer();
    EXPECT_EQ(p.suiProgressBar1->value(), 100);
    p.close();
    // Closing must stop the timer, or it would go on ticking for a form no longer on screen.
    EXPECT_FALSE(p.Timer1->isActive());

    TfrmProgressForm custom;
    // Both values are set between construction and show(), and must be in force once the form is
    // shown. The first form gave 100 for each without them.
    custom.intProgressMax = 10;
    custom.intTimerIntervel = 40;
    custom.show();
    EXPECT_EQ(custom.suiProgressBar1->maximum(), 10);
    EXPECT_EQ(custom.Timer1->interval(), 40);
}

// Parameterised tests run only when instantiated; this line supplies the engines for the tests of
// CreateAccountTest.
TAVRO_INSTANTIATE_ENGINES(CreateAccountTest);

} // namespace
