// The connection to the account set is lost under an open window (the server ends the session; on
// the embedded engine the handle goes away): the next action of the window brings it back once,
// the user is told that action failed, and the action after it works. When it cannot be brought
// back the program ends with its message. Every window reaches the recovery, whether it shows
// errors through the one guard or answers failures with a message of its own. When another
// program's restore cut the connection, the operator logs in again instead.
#include "plainoperatorfixture.h"
#include "typing.h"

#include "tavro/core/commandregistry.h"
#include "tavro/core/dbadmin.h"
#include "tavro/core/mainform.h"
#include "tavro/core/recovery.h"
#include "tavro/core/useaccount.h"
#include "tavro/database/accountdb.h"
#include "tavro/test/forkedchild.h"
#include "tavro/test/programfolder.h"
#include "tavro/test/waits.h"

#include <gmock/gmock.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QThread>

using namespace tavro;

namespace {

class ConnectionLossTest : public apptest::PlainOperatorTest {
protected:
    void SetUp() override
    {
        PlainOperatorTest::SetUp();
        if (IsSkipped())
            return;
        core::resetApplicationQuitRequest();
        m_quitter = core::setApplicationQuitter([this] { ++quits; });
        logIn();
        if (HasFatalFailure())
            return;
        // The main window installs the program's handler of errors (and of lost connections).
        main = std::make_unique<core::TfrmMain>();
        main->show();
    }

    void TearDown() override
    {
        if (!IsSkipped()) {
            main.reset();
            coretest::pumpEvents();
            if (!m_away.isEmpty())
                bringBack();
            core::setApplicationQuitter(std::move(m_quitter));
            core::resetApplicationQuitRequest();
        }
        PlainOperatorTest::TearDown();
    }

    Connection &shared() { return core::DMFM().PADOConnetion1; }

    // The session of the shared connection ends under the program.
    void dropSession()
    {
        if (engine() == test::Engine::SQLite) {
            shared().db().close();
            return;
        }
        const QVariant pid = shared().scalar(QStringLiteral("SELECT pg_backend_pid()"));
        ASSERT_TRUE(conn->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), Params{pid}).toBool());
        test::pollUntil([&] { return conn->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid=?"), Params{pid}).toInt() == 0; });
    }

    // The account set goes out of reach, so that the session cannot be opened again.
    void takeSetAway()
    {
        m_away = set + QStringLiteral("_away");
        if (engine() == test::Engine::SQLite)
            ASSERT_TRUE(QFile::rename(setFile(set), setFile(m_away)));
        else
            conn->exec(QStringLiteral("ALTER SCHEMA ") + set + QStringLiteral(" RENAME TO ") + m_away);
    }
    void bringBack()
    {
        if (engine() == test::Engine::SQLite)
            QFile::rename(setFile(m_away), setFile(set));
        else
            conn->exec(QStringLiteral("ALTER SCHEMA ") + m_away + QStringLiteral(" RENAME TO ") + set);
        m_away.clear();
    }
    QString setFile(const QString &name) const
    {
        return test::paramsFor(engine()).dataFolder + QLatin1Char('/') + name.toLower() + QStringLiteral(".db");
    }

    int backend() { return engine() == test::Engine::SQLite ? 0 : shared().scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt(); }

    QWidget *openMdi(const QString &command)
    {
        const qsizetype before = main->MDIClient->subWindowList().size();
        EXPECT_TRUE(main->suiMainMenu1->click(command)) << command.toStdString();
        coretest::pumpEvents();
        const QList<QMdiSubWindow *> windows = main->MDIClient->subWindowList();
        return windows.size() > before ? windows.last()->widget() : nullptr;
    }

    std::unique_ptr<core::TfrmMain> main;
    int quits = 0;

private:
    core::ApplicationQuitter m_quitter;
    QString m_away;
};

// A dialog that answers a failed save with "保存失败" of its own: a lost connection goes to the
// recovery instead, and the save after it goes through.
TEST_P(ConnectionLossTest, ADialogsOwnMessageGivesWayAndTheNextSaveWorks)
{
    int attempts = 0;
    bool closedAfterSave = false;
    core::ScopedModalRunner runner([&](QWidget *form) {
        form->show();
        coretest::pumpEvents();
        form->findChild<QLineEdit *>(QStringLiteral("suidbOrganNO"))->setText(QStringLiteral("01"));
        form->findChild<QLineEdit *>(QStringLiteral("suidbOrganCode"))->setText(QStringLiteral("1001"));
        form->findChild<QLineEdit *>(QStringLiteral("suidbOrganName"))->setText(QStringLiteral("重连公司"));
        auto *save = form->findChild<QPushButton *>(QStringLiteral("suidbSave"));
        const int before = backend();
        dropSession();
        save->click();
        ++attempts;
        EXPECT_EQ(messages.shown.size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(messages.texts().contains(QStringLiteral("保存失败")));
        EXPECT_TRUE(shared().ping()) << "connected again";
        EXPECT_EQ(shared().currentDatabase(), set);
        if (engine() == test::Engine::PostgreSQL)
            EXPECT_NE(backend(), before) << "a new session";
        EXPECT_TRUE(form->isVisible()) << "the dialog stays for the user to repeat";
        messages.clear();
        save->click();
        ++attempts;
        coretest::pumpEvents();
        closedAfterSave = !form->isVisible();
        return 0;
    });
    ASSERT_TRUE(main->suiMainMenu1->click(QStringLiteral("NJBCompany")));
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(closedAfterSave);
    EXPECT_EQ(shared().scalar(QStringLiteral("SELECT OrganName FROM JBOrgan")).toString(), QStringLiteral("重连公司"));
    EXPECT_EQ(quits, 0);
}

// A list whose query reads its fields first, and a document window whose query opens the order
// picker: the action after the loss fails once with the error shown, the next one works.
TEST_P(ConnectionLossTest, ListsAndDocumentWindowsReachTheRecoveryOnce)
{
    for (const char *command : {"NFZAffic", "NJHORder"}) {
        SCOPED_TRACE(command);
        QWidget *form = openMdi(QString::fromLatin1(command));
        ASSERT_NE(form, nullptr);
        auto *query = form->findChild<QAction *>(QStringLiteral("bQuery"));
        ASSERT_NE(query, nullptr);
        // Dialogs the query opens run their show handling and are left without a choice.
        core::ScopedModalRunner runner([](QWidget *dialog) {
            dialog->show();
            coretest::pumpEvents();
            return 0;
        });
        messages.clear();
        dropSession();
        query->trigger();
        coretest::pumpEvents();
        EXPECT_EQ(messages.shown.size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
        for (const QString &text : messages.texts())
            EXPECT_FALSE(text.contains(QStringLiteral("语法错误"))) << text.toStdString();
        EXPECT_TRUE(shared().ping());
        EXPECT_EQ(shared().currentDatabase(), set);

        messages.clear();
        query->trigger();
        coretest::pumpEvents();
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        core::CloseForm(form);
        coretest::pumpEvents();
    }
    EXPECT_EQ(quits, 0);
}

// The session ends while the order picker is open: its next 查找 says the connection was lost
// and brings it back, and the 查找 after it lists again.
TEST_P(ConnectionLossTest, AnOpenPickerSaysTheConnectionWasLostAndWorksAgain)
{
    QWidget *form = openMdi(QStringLiteral("NJHORder"));
    ASSERT_NE(form, nullptr);
    QStringList first, second;
    bool listed = false;
    core::ScopedModalRunner runner([&](QWidget *dialog) {
        dialog->show();
        coretest::pumpEvents();
        auto *find = dialog->findChild<QPushButton *>(QStringLiteral("btQuery"));
        if (!find)
            return 0;
        dropSession();
        messages.clear();
        find->click();
        coretest::pumpEvents();
        first = messages.texts();
        messages.clear();
        find->click();
        coretest::pumpEvents();
        second = messages.texts();
        listed = dialog->findChild<QComboBox *>(QStringLiteral("suicmbStatus")) != nullptr;
        return 0;
    });
    form->findChild<QAction *>(QStringLiteral("bQuery"))->trigger();
    coretest::pumpEvents();
    EXPECT_EQ(first, QStringList{core::ReconnectedMessage});
    EXPECT_TRUE(second.isEmpty()) << second.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(listed);
    EXPECT_TRUE(shared().ping());
    EXPECT_EQ(quits, 0);
    core::CloseForm(form);
    coretest::pumpEvents();
}

// The set cannot be reached again: the program says so and ends, and nothing else is shown.
TEST_P(ConnectionLossTest, AConnectionThatCannotComeBackEndsTheProgram)
{
    QWidget *form = openMdi(QStringLiteral("NFZAffic"));
    ASSERT_NE(form, nullptr);
    core::ScopedModalRunner runner([](QWidget *) { return 0; });
    messages.clear();
    dropSession();
    takeSetAway();
    form->findChild<QAction *>(QStringLiteral("bQuery"))->trigger();
    coretest::pumpEvents();
    ASSERT_EQ(messages.shown.size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages.last().text, QStringLiteral("无法连接到服务器！ 系统将退出。"));
    EXPECT_EQ(messages.last().icon, QMessageBox::Critical);
    EXPECT_EQ(quits, 1);
    // Further failures on the way out show nothing.
    form->findChild<QAction *>(QStringLiteral("bQuery"))->trigger();
    coretest::pumpEvents();
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(quits, 1);
}

// Another program restores the set while this one has the company dialog open with typed values.
// On the server the restore cuts this program off: the save writes nothing, the operator is told
// the set was restored rather than to repeat the save, the windows close, and the login comes;
// logged in again, he works in the restored set. On the embedded engine the restore is refused,
// naming this program, and the save goes through.
TEST_P(ConnectionLossTest, AnotherProgramsRestoreSendsTheOperatorToLogInAgain)
{
    core::TrackOpenSet(shared());   // as the login does
    const QString file = test::scratchFolder() + QLatin1Char('/') + set + QStringLiteral("-restored.dat");
    db::backupAccount(*conn, set, file);
    const QPointer<QWidget> list = openMdi(QStringLiteral("NFZAffic"));
    ASSERT_NE(list, nullptr);
    const QString account = core::Login().CurrentAccountName;
    const ConnectParams p = test::paramsFor(engine());

    QStringList restorer, afterSave;
    bool dialogOpenAfterSave = true;
    int logins = 0;
    core::ScopedModalRunner runner([&](QWidget *form) {
        form->show();
        coretest::pumpEvents();
        if (auto *wizard = qobject_cast<core::TfrmUseAccount *>(form)) {
            // The login again, by the wizard's account-set page.
            ++logins;
            EXPECT_EQ(wizard->pageControl->currentIndex(), 1);
            EXPECT_TRUE(wizard->dtsAccount.locate(QStringLiteral("DBName"), set));
            wizard->suibtNext->click();
            wizard->suicmbName->setCurrentText(QStringLiteral("张三"));
            wizard->suidbPassWord->setText(QStringLiteral("pw1"));
            wizard->suibtLogin->click();
            return 0;
        }
        if (!form->findChild<QLineEdit *>(QStringLiteral("suidbOrganName")))
            return 0;
        form->findChild<QLineEdit *>(QStringLiteral("suidbOrganNO"))->setText(QStringLiteral("01"));
        form->findChild<QLineEdit *>(QStringLiteral("suidbOrganCode"))->setText(QStringLiteral("1001"));
        form->findChild<QLineEdit *>(QStringLiteral("suidbOrganName"))->setText(QStringLiteral("恢复前输入"));
        test::ForkedChild other(test::besideProgram(TAVRO_TEST_CHILD));
        other.start({QStringLiteral("restore-over"), p.server, p.pgDatabase, p.dataFolder, QStringLiteral("0"), file, set, QStringLiteral("Yes")});
        EXPECT_TRUE(other.waitForFinished());
        restorer = QString::fromUtf8(other.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        messages.clear();
        form->findChild<QPushButton *>(QStringLiteral("suidbSave"))->click();
        afterSave = messages.texts();
        coretest::pumpEvents();
        dialogOpenAfterSave = form->isVisible();
        return 0;
    });
    ASSERT_TRUE(main->suiMainMenu1->click(QStringLiteral("NJBCompany")));
    coretest::pumpEvents();
    const QString restorerSaid = restorer.join(QLatin1Char('|'));

    if (engine() == test::Engine::SQLite) {
        EXPECT_TRUE(restorerSaid.contains(QStringLiteral("以下程序正在使用该帐套"))) << restorerSaid.toStdString();
        EXPECT_TRUE(restorerSaid.contains(QStringLiteral("not restored"))) << restorerSaid.toStdString();
        EXPECT_TRUE(afterSave.isEmpty()) << afterSave.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(dialogOpenAfterSave);
        EXPECT_EQ(shared().scalar(QStringLiteral("SELECT OrganName FROM JBOrgan")).toString(), QStringLiteral("恢复前输入"));
        EXPECT_EQ(logins, 0);
        EXPECT_EQ(quits, 0);
        return;
    }
    EXPECT_TRUE(restorerSaid.contains(QStringLiteral("restored"))) << restorerSaid.toStdString();
    EXPECT_FALSE(restorerSaid.contains(QStringLiteral("not restored"))) << restorerSaid.toStdString();
    EXPECT_EQ(afterSave, QStringList{core::SetRestoredMessage.arg(account)});
    EXPECT_FALSE(dialogOpenAfterSave);
    EXPECT_TRUE(!list || !list->isVisible()) << "the list opened before the restore is closed";
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(shared().currentDatabase(), set);
    // Nothing typed before the restore reached the restored set; it is the backup's set.
    EXPECT_EQ(shared().scalar(QStringLiteral("SELECT COUNT(*) FROM JBOrgan WHERE OrganName=?"), Params{QStringLiteral("恢复前输入")}).toInt(), 0);
    // The fixture's own session was cut off as well.
    conn->open(test::paramsFor(engine()));
}

// The administrator restores by 恢复数据 while another back office works in the set. On the server
// 否 changes nothing and the other program goes on; 是 cuts it off, the restore goes through and
// this program ends as it says, and the other program's next save is not written but sends its
// operator to log in again. On the embedded engine the other program is named and nothing changes.
TEST_P(ConnectionLossTest, TheRestoreDialogCutsTheOtherProgramOffOnlyAfterYes)
{
    const ConnectParams p = test::paramsFor(engine());
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "是" : "否");
        const QString file = test::scratchFolder() + QLatin1Char('/') + set + QStringLiteral("-dialog.dat");
        db::backupAccount(*conn, set, file);
        conn->useDatabase(set);
        conn->exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES ('p2', 'p2', 'p2')"));
        const QString flag = test::scratchFolder() + QStringLiteral("/step-") + set;
        test::ForkedChild other(test::besideProgram(TAVRO_TEST_CHILD));
        other.start({QStringLiteral("work"), p.server, p.pgDatabase, p.dataFolder, QStringLiteral("0"), set, flag});
        ASSERT_EQ(QString::fromUtf8(other.waitForLine()).trimmed(), QStringLiteral("ready"));

        logIn(coretest::AdminName, QString());   // a restore is the administrator's
        ASSERT_FALSE(HasFatalFailure());
        messages.clear();
        messages.answers = {QMessageBox::Yes, answer};
        bool started = false;
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            coretest::pumpEvents();
            auto *path = form->findChild<QLineEdit *>(QStringLiteral("dbeRestoreDir"));
            if (!path)
                return 0;
            path->setFocus();
            coretest::keysInto(path, file);
            auto *start = form->findChild<QPushButton *>(QStringLiteral("suibtackUp"));
            start->setFocus();
            QTest::keyClick(start, Qt::Key_Space);
            coretest::pumpEvents();
            started = true;
            return 0;
        });
        ASSERT_TRUE(main->suiMainMenu1->click(QStringLiteral("NXTRestore")));
        coretest::pumpEvents();
        ASSERT_TRUE(started);
        const QStringList said = messages.texts();
        const QStringList step = coretest::workStep(other, flag, QStringLiteral("p3"));
        const bool cut = engine() == test::Engine::PostgreSQL && answer == QMessageBox::Yes;
        // Both engines name the other program and its computer; the embedded engine's refusal and
        // 否 are the last word, neither followed by a failure that did not happen.
        ASSERT_EQ(said.size(), engine() == test::Engine::SQLite ? 2 : 3) << said.join(QLatin1Char('|')).toStdString();
        if (engine() == test::Engine::SQLite)
            EXPECT_TRUE(said.at(1).startsWith(QStringLiteral("以下程序正在使用该帐套"))) << said.at(1).toStdString();
        else
            EXPECT_TRUE(said.at(1).startsWith(QStringLiteral("有其他用户正在使用该帐套，要还原数据库必须断开，连接确实要断开吗？\n")));
        EXPECT_THAT(said.at(1).toStdString(), ::testing::HasSubstr(QStringLiteral("进程 %1").arg(other.processId()).toStdString()));
        if (engine() == test::Engine::PostgreSQL)
            EXPECT_EQ(said.last(), cut ? QStringLiteral("恢复数据完成,系统将自动退出，请重新登陆！") : core::NothingRestoredMessage);
        EXPECT_EQ(quits, cut ? 1 : 0);
        if (cut) {
            EXPECT_EQ(step, (QStringList{QStringLiteral("login"), QStringLiteral("shown: ") + core::SetRestoredMessage.arg(QString()).replace(QLatin1Char('\r'), QLatin1Char(' ')),
                                         QStringLiteral("in:")}));
            conn->open(test::paramsFor(engine(), set));
        } else {
            EXPECT_EQ(step, (QStringList{QStringLiteral("saved"), QStringLiteral("in: ") + set}));
            EXPECT_EQ(shared().currentDatabase(), set);
        }
        // The set is the backup's after 是, and as it was (with the other program's save) otherwise.
        conn->useDatabase(set);
        const Dataset users = conn->query(QStringLiteral("SELECT UserNo FROM JBUser WHERE UserNo LIKE 'p%' ORDER BY UserNo"));
        QStringList codes;
        for (int r = 0; r < users.rowCount(); ++r)
            codes << users.value(r, 0).toString();
        EXPECT_EQ(codes, cut ? QStringList() : (QStringList{QStringLiteral("p2"), QStringLiteral("p3")}));
        other.kill();
        other.waitForFinished();
        conn->exec(QStringLiteral("DELETE FROM JBUser WHERE UserNo LIKE 'p%'"));
        core::resetApplicationQuitRequest();
        quits = 0;
    }
}

// While another computer restores the set, the login does not enter it: 下一步 says so, naming
// that program and computer, and the wizard stays on its account-set page. A login already at the
// password page when the restore begins (on the server its session is ended then) is told the
// same at 确定, plainly, and stays there; once the restore is over the login goes through.
TEST_P(ConnectionLossTest, TheLoginWaitsUntilAnotherProgramsRestoreIsOver)
{
    // A restore under way on another computer, "office-2": this process holds the restore's lock
    // for it.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const auto beginRestore = [&] {
        db::holdSetForRestore(*conn, set);
        conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName='office-2', ProcessId=1, ProgramName='Tavrox' WHERE DBName=?"), Params{set.toLower()});
    };
    const auto endRestore = [&] {
        conn->exec(QStringLiteral("UPDATE msdb.SetRestores SET HostName=?, ProcessId=? WHERE DBName=?"),
                   Params{QString::fromLocal8Bit(host).left(100), QCoreApplication::applicationPid(), set.toLower()});
        db::releaseSetFromRestore(*conn, set);
    };
    const QString refusal = QStringLiteral("帐套“走查帐套”正在被Tavrox（计算机 office-2，进程 1）恢复数据，请在恢复完成后再登陆！");
    beginRestore();
    {
        core::TfrmUseAccount w;
        w.pageControl->setCurrentIndex(1);
        w.show();
        ASSERT_TRUE(w.dtsAccount.locate(QStringLiteral("DBName"), set));
        messages.clear();
        w.suibtNext->setFocus();
        QTest::keyClick(w.suibtNext, Qt::Key_Space);
        coretest::pumpEvents();
        EXPECT_EQ(messages.texts(), QStringList{refusal});
        EXPECT_EQ(w.pageControl->currentIndex(), 1);
        EXPECT_FALSE(w.Loginflag);
    }
    endRestore();

    core::TfrmUseAccount w;
    w.pageControl->setCurrentIndex(1);
    w.show();
    const auto key = [&](QPushButton *b) {
        messages.clear();
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
        coretest::pumpEvents();
    };
    const auto toPasswordPage = [&] {
        ASSERT_TRUE(w.dtsAccount.locate(QStringLiteral("DBName"), set));
        key(w.suibtNext);
        ASSERT_EQ(w.pageControl->currentIndex(), 2) << messages.texts().join(QLatin1Char('|')).toStdString();
        w.suicmbName->setCurrentText(QStringLiteral("张三"));
        w.suidbPassWord->clear();
        w.suidbPassWord->setFocus();
        QTest::keyClicks(w.suidbPassWord, QStringLiteral("pw1"));
    };
    // The restore begins while the login waits at its password page; on the server 是 ends the
    // login's session. Back on the list, 下一步 is told plainly, and the wizard stays.
    toPasswordPage();
    beginRestore();
    for (const QVariant &id : conn->otherSessions(set))
        conn->endSession(id);
    key(w.suiLgLast);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w.pageControl->currentIndex(), 1);
    ASSERT_TRUE(w.dtsAccount.locate(QStringLiteral("DBName"), set));
    key(w.suibtNext);
    EXPECT_EQ(messages.texts(), QStringList{refusal});
    EXPECT_EQ(w.pageControl->currentIndex(), 1);
    endRestore();
    // The same at the password page's 确定, which reads the hold itself.
    toPasswordPage();
    beginRestore();
    for (const QVariant &id : conn->otherSessions(set))
        conn->endSession(id);
    key(w.suibtLogin);
    EXPECT_EQ(messages.texts(), QStringList{refusal});
    EXPECT_FALSE(w.Loginflag);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.pageControl->currentIndex(), 2);
    EXPECT_EQ(quits, 0);
    endRestore();
    key(w.suibtLogin);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w.Loginflag);
    EXPECT_EQ(core::DMFM().PADOConnetion1.currentDatabase(), set);
}

// The login after a restore given up: the program ends, nothing shown besides the message.
TEST_P(ConnectionLossTest, ALoginGivenUpAfterARestoreEndsTheProgram)
{
    if (engine() == test::Engine::SQLite)
        GTEST_SKIP() << "the embedded engine cannot cut another program off (AnotherProgramsRestoreSendsTheOperator...)";
    core::TrackOpenSet(shared());
    const QString file = test::scratchFolder() + QLatin1Char('/') + set + QStringLiteral("-restored.dat");
    db::backupAccount(*conn, set, file);
    int wizards = 0;
    main->Steps.accountWizard = [&](QWidget *, int) {
        ++wizards;
        return core::AccountWizardResult{};
    };
    QWidget *form = openMdi(QStringLiteral("NFZAffic"));
    ASSERT_NE(form, nullptr);
    const ConnectParams p = test::paramsFor(engine());
    test::ForkedChild other(test::besideProgram(TAVRO_TEST_CHILD));
    other.start({QStringLiteral("restore-over"), p.server, p.pgDatabase, p.dataFolder, QStringLiteral("0"), file, set, QStringLiteral("Yes")});
    ASSERT_TRUE(other.waitForFinished());
    messages.clear();
    core::ScopedModalRunner runner([](QWidget *) { return 0; });
    form->findChild<QAction *>(QStringLiteral("bQuery"))->trigger();
    coretest::pumpEvents();
    EXPECT_EQ(messages.texts(), QStringList{core::SetRestoredMessage.arg(core::Login().CurrentAccountName)});
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(shared().currentDatabase().isEmpty()) << "the program stays out of the restored set";
    conn->open(test::paramsFor(engine()));
}

TAVRO_INSTANTIATE_ENGINES(ConnectionLossTest);

} // namespace
