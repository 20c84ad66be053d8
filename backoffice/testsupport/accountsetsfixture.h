#pragma once

#include "rightsfixture.h"
#include "tavro/core/accountdialogs.h"
#include "tavro/core/config.h"
#include "tavro/core/createaccount.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace tavro::coretest {

// Answers the modal dialogs shown through ShowModalForm while it is installed: each dialog is
// shown (its show handling runs), handed to the matching handler, and closed when the handler
// left it open. Records which dialogs came and the shared connection's database at that moment.
struct ModalAnswers {
    std::function<void(core::TfrmOpertorLogin &)> relogin;
    std::function<void(core::TfrmSelectDateNDisc &)> dates;
    std::function<void(core::TfrmCreateAccount &)> create;
    QStringList shown;
    QStringList databases;

    core::ModalRunner runner()
    {
        return [this](QWidget *w) {
            shown << w->objectName();
            databases << core::DMFM().PADOConnetion1.currentDatabase();
            w->show();
            if (auto *login = qobject_cast<core::TfrmOpertorLogin *>(w); login && relogin)
                relogin(*login);
            else if (auto *range = qobject_cast<core::TfrmSelectDateNDisc *>(w); range && dates)
                dates(*range);
            else if (auto *creation = qobject_cast<core::TfrmCreateAccount *>(w); creation && create)
                create(*creation);
            if (w->isVisible())
                w->close();
            return 0;
        };
    }
};

// The re-login typed as given.
inline std::function<void(core::TfrmOpertorLogin &)> reloginAs(const QString &name, const QString &password)
{
    return [=](core::TfrmOpertorLogin &d) {
        d.suicmbName->setEditText(name);
        d.suicmbPassword->setText(password);
        d.suibtLogin->click();
    };
}
inline void cancelRelogin(core::TfrmOpertorLogin &d)
{
    d.suibtCancel->click();
}

// The administrator every new account set starts with.
inline const QString AdminName = QStringLiteral("系统管理员");

// Account sets registered on the engine's server; the program's settings file names that server,
// so the routines that connect by the settings reach the test's account sets. Registry rows of
// this test process are removed at the end; the process ends through a recorded terminator.
class AccountSetsTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (IsSkipped())
            return;
        core::Login() = core::LoginState{};
        core::Login().ConfigIniPath = tavro::test::scratchFolder() + QLatin1Char('/') + dbName + QStringLiteral(".ini");
        const ConnectParams p = tavro::test::paramsFor(engine());
        core::WriteServerSettings({serverName(), p.user, p.password});
        db::ensureRegistry(db());
        m_previousTerminator = core::setProcessTerminator([this](int code) { exitCodes << code; });
        m_setUp = true;
    }

    // A case that skips itself after the set-up (an engine it does not apply to) still leaves no
    // account set registered for the next case.
    void TearDown() override
    {
        if (!m_setUp)
            return;
        core::setProcessTerminator(std::move(m_previousTerminator));
        core::Login() = core::LoginState{};
        try {
            conn->exec(QStringLiteral("DELETE FROM msdb.AccountInfo WHERE DBName LIKE ? ESCAPE '\\'"), Params{ownNamesPattern()});
        } catch (const DbError &) {
        }
        SessionTest::TearDown();
    }

    // "." for the embedded engine, host:port otherwise: what the server page is typed.
    QString serverName() const
    {
        return engine() == tavro::test::Engine::SQLite ? QStringLiteral(".") : tavro::test::paramsFor(engine()).server;
    }

    // LIKE pattern of the database names this test process makes.
    static QString ownNamesPattern()
    {
        return QStringLiteral("%\\_") + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("\\_%");
    }

    // A new account set with the current schema and its administrator (UserNo 001, code
    // "system", empty password), registered under accountName; options may adjust the row.
    QString addAccountSet(const QString &accountName, const std::function<void(db::AccountInfo &)> &options = {})
    {
        const QString name = scratchDatabaseName();
        Connection c;
        c.open(tavro::test::paramsFor(engine()));
        db::createAccountDatabase(c, name);
        db::AccountInfo info;
        info.accountName = accountName;
        info.dbName = name;
        if (options)
            options(info);
        db::registerAccountSet(c, info);
        return name;
    }

    // Registers the fixture's own database as an account set with the administrator.
    int registerOwnSet(const QString &accountName)
    {
        db().exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag, StopFlag) VALUES ('001', 'system', ?, '', 1, 0)"),
                  Params{AdminName});
        db::AccountInfo info;
        info.accountName = accountName;
        info.dbName = dbName;
        return db::registerAccountSet(db(), info);
    }

    // The login state of an administrator working in the fixture's own set.
    void loggedIntoOwnSet(int accountNo, const QString &accountName)
    {
        core::LoginState &l = core::Login();
        l.CurrentAccountNo = accountNo;
        l.CurrentAccountName = accountName;
        l.CurrentDBName = dbName;
        l.CurrentUserNo = QStringLiteral("001");
        l.CurrentUserCode = QStringLiteral("system");
        l.CurrentUserName = AdminName;
        l.OrganCode = QStringLiteral("1111");
    }

    std::unique_ptr<Connection> openSet(const QString &name)
    {
        auto c = std::make_unique<Connection>();
        c->open(tavro::test::paramsFor(engine(), name));
        return c;
    }

    void addOperator(const QString &set, const QString &no, const QString &name, const QString &storedPassword, const QVariant &stopFlag,
                     int systemFlag = 0)
    {
        openSet(set)->exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) VALUES (?,?,?,?,?,?)"),
                           Params{no, QStringLiteral("c") + no, name, storedPassword, stopFlag, systemFlag});
    }

    Dataset registryRow(const QString &name)
    {
        return conn->query(QStringLiteral("SELECT * FROM msdb.AccountInfo WHERE DBName=?"), Params{name});
    }

    QList<int> exitCodes;

private:
    core::ProcessTerminator m_previousTerminator;
    bool m_setUp = false;
};

} // namespace tavro::coretest
