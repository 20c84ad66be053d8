// A second program for the multi-process tests: draws keys and document numbers as one more
// workstation, or runs a restore, a creation or a first start that is killed after a given
// number of statements, or holds an account set open until it is killed, or works in one as the
// back office does (its lost connection goes to the program's recovery), a step at a time.
//   tavro_test_child <command> <server> <pgDatabase> <dataFolder> <killAfterStatements> args...
#include "tavro/core/billno.h"
#include "tavro/core/dbadmin.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/recovery.h"
#include "tavro/core/upgrade.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/connection.h"
#include "tavro/test/childparams.h"
#include "tavro/test/forkedchild.h"
#include "tavro/widgets/messages.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace tavro;

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 6)
        return 2;
    const QString command = a.at(1);
    ConnectParams p = test::childConnectParams(a.at(2), a.at(3), a.at(4));
    const int killAfter = a.at(5).toInt();
    const QStringList rest = a.mid(6);
    static int statements = 0;
    static int killAt = killAfter;
    Connection::setStatementHook([] {
        if (++statements == killAt)
            ::kill(::getpid(), SIGKILL);
    });
    const auto done = [] {
        say(QStringLiteral("statements: %1").arg(statements));
        return 0;
    };
    try {
        db::init();
        if (command == QLatin1String("billno")) {
            // billno <db> <count>: numbers drawn outside any transaction, one per line.
            p.database = rest.at(0);
            Connection conn;
            conn.open(p);
            core::BillNumberer numberer(conn, core::BillNumbering{1, 6, QStringLiteral("01")});
            for (int i = 0; i < rest.at(1).toInt(); ++i)
                say(numberer.next(QStringLiteral("XSOrder"), true));
            return done();
        }
        if (command == QLatin1String("keys")) {
            // keys <db> <count>: rows saved with keys drawn inside the saving transaction.
            p.database = rest.at(0);
            Connection conn;
            conn.open(p);
            for (int i = 0; i < rest.at(1).toInt(); ++i) {
                Transaction t(conn);
                const QString key = core::NextCodeInTable(conn, QStringLiteral("01"), QStringLiteral("JBUser"), QStringLiteral("UserNo"), 6);
                conn.exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES (?, ?, ?)"), Params{key, key, key});
                t.commit();
                say(key);
            }
            return done();
        }
        if (command == QLatin1String("restore")) {
            // restore <file> <db> <replace>
            Connection conn;
            conn.open(p);
            db::restoreAccount(conn, rest.at(0), rest.at(1), rest.at(2) == QLatin1String("1"));
            return done();
        }
        if (command == QLatin1String("create")) {
            // create <db>
            Connection conn;
            conn.open(p);
            db::createAccountDatabase(conn, rest.at(0));
            return done();
        }
        if (command == QLatin1String("firststart")) {
            // The default set of the first start, from TAVRO_HOME's Data folder.
            core::DMFM().ServerDatabase = p.pgDatabase;
            core::DMFM().PADOConnetion1.open(p);
            core::CreateDemoAccount();
            return done();
        }
        if (command == QLatin1String("work")) {
            // work <db> <flag file>: logs in to the set as the back office does; each time the
            // flag file appears it saves one typed user (<flag file>'s text) in one transaction,
            // an error going to the program's recovery, and reports what the operator was shown.
            p.database = rest.at(0);
            Connection &conn = core::DMFM().PADOConnetion1;
            conn.open(p);
            core::TrackOpenSet(conn);
            RecordingPresenter shown;
            ScopedMessagePresenter scope(&shown);
            core::setApplicationQuitter([] { say(QStringLiteral("login")); });
            say(QStringLiteral("ready"));
            for (;;) {
                QThread::msleep(50);
                QFile flag(rest.at(1));
                if (!flag.open(QIODevice::ReadOnly))
                    continue;
                const QString code = QString::fromUtf8(flag.readAll()).trimmed();
                flag.close();
                flag.remove();
                shown.clear();
                try {
                    Transaction t(conn);
                    conn.exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName) VALUES (?, ?, ?)"), Params{code, code, code});
                    t.commit();
                    say(QStringLiteral("saved"));
                } catch (const std::exception &e) {
                    core::ApplicationEvents1Exception(e);
                }
                for (const QString &text : shown.texts())
                    say(QStringLiteral("shown: ") + QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')));
                say(QStringLiteral("in: ") + conn.currentDatabase());
                say(QStringLiteral("done"));
            }
        }
        if (command == QLatin1String("restore-over")) {
            // restore-over <file> <db> <answer Yes|No>: the restore dialog's steps over a set
            // other programs may work in, the question answered as given.
            Connection &conn = core::DMFM().PADOConnetion1;
            conn.open(p);
            RecordingPresenter shown;
            shown.fallback = rest.at(2) == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No;
            ScopedMessagePresenter scope(&shown);
            const bool restored = core::KillDatabaseSessions(conn, rest.at(1)) && core::RestoreDatabase(rest.at(0), rest.at(1), QString());
            for (const QString &text : shown.texts())
                say(QStringLiteral("shown: ") + text);
            say(restored ? QStringLiteral("restored") : QStringLiteral("not restored"));
            return done();
        }
        if (command == QLatin1String("hold")) {
            // hold <db>: works in the set like a running program until killed.
            p.database = rest.at(0);
            Connection conn;
            conn.open(p);
            db::announceOpenSet(conn, rest.at(0));
            say(QStringLiteral("ready"));
            for (;;)
                QThread::sleep(1);
        }
    } catch (const DbError &e) {
        say(QStringLiteral("error: ") + e.text() + QLatin1Char(' ') + e.detail());
        return 1;
    }
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    return tavro::test::childMain(argc, argv, run);
}
