// A second program for the till's kill tests: clears a till's local data, or downloads into it,
// and kills itself dead after a given number of statements, as a till losing power would stop.
//   tavro_pos_test_child clear <localFile> <iniFile> <killAfter>
//   tavro_pos_test_child download <server> <pgDatabase> <dataFolder> <database> <localFile> <mode> <killAfter>
//   tavro_pos_test_child shift <localFile> <iniFile> <killAfter>: opens a shift and hands it over
//   tavro_pos_test_child lock <lockFile> <hold> <killAfter>: takes the till's lock (exit 3 when
//   refused); with hold 1 it dies holding it
//   tavro_pos_test_child restore <server> <pgDatabase> <dataFolder> <backupFile> <database> <flagFile> <killAfter>:
//   a back office's restore over the set: holds it, ends the sessions in it as 是 to the question
//   does, says "held", and once the flag file appears restores the backup over it
//   tavro_pos_test_child announce <server> <pgDatabase> <dataFolder> <database> <killAfter>: records
//   itself among the programs that have the set open, says "announced", and stays until killed
//   tavro_pos_test_child ask <same as restore>: the same with its question on screen: holds the set,
//   says "held", and ends the sessions only once the flag file appears (是), then restores
#include "tavro/database/accountdb.h"
#include "tavro/pos/download.h"
#include "tavro/pos/localdb.h"
#include "tavro/pos/shift.h"
#include "tavro/pos/tillconfig.h"
#include "killchild.h"
#include "tavro/test/childparams.h"
#include "tavro/test/forkedchild.h"

#include <QFile>
#include <QThread>
#include <unistd.h>

using namespace tavro;

namespace {

int run(int argc, char **argv)
{
    return test::runKillableChild(argc, argv, argc - 1, [](const QStringList &a, bool &armed) {
        if (a.size() < 5)
            return 2;
        armed = true;
        db::init();
        if (a.at(1) == QLatin1String("clear")) {
            Connection local;
            pos::openLocalFile(local, a.at(2));
            pos::ClearLocalData(local, a.at(3));
        } else if (a.at(1) == QLatin1String("download") && a.size() >= 9) {
            ConnectParams p = test::childConnectParams(a.at(2), a.at(3), a.at(4));
            p.database = a.at(5);
            Connection server;
            server.open(p);
            Connection local;
            pos::openLocalFile(local, a.at(6));
            pos::Downloader d(server, local);
            d.DownloadBaseData(a.at(7) == QLatin1String("2") ? pos::DownloadMode::Whole : pos::DownloadMode::Incremental, true);
        } else if ((a.at(1) == QLatin1String("restore") || a.at(1) == QLatin1String("ask")) && a.size() >= 9) {
            Connection conn;
            conn.open(test::childConnectParams(a.at(2), a.at(3), a.at(4)));
            const QString set = a.at(6);
            db::SetRestoreHold hold(conn, set);
            const auto answerYes = [&] {
                const QVariantList sessions = conn.otherSessions(set);
                for (const QVariant &id : sessions)
                    conn.endSession(id);
                if (!sessions.isEmpty())
                    db::forgetOtherOpenSets(conn, set);
            };
            const bool asking = a.at(1) == QLatin1String("ask");
            if (!asking)
                answerYes();
            std::printf("held\n");
            std::fflush(stdout);
            while (!QFile::exists(a.at(7)))
                QThread::msleep(20);
            if (asking)
                answerYes();
            db::restoreAccount(conn, a.at(5), set, true);
            std::printf("restored\n");
        } else if (a.at(1) == QLatin1String("announce") && a.size() >= 7) {
            ConnectParams p = test::childConnectParams(a.at(2), a.at(3), a.at(4));
            p.database = a.at(5);
            Connection conn;
            conn.open(p);
            if (!db::announceOpenSet(conn, a.at(5)))
                return 1;
            std::printf("announced\n");
            std::fflush(stdout);
            // Until the test kills it: its lock and record live as long as it does.
            for (;;)
                ::pause();
        } else if (a.at(1) == QLatin1String("lock")) {
            if (!pos::LockTillHome(a.at(2)))
                return 3;
            if (a.at(3) == QLatin1String("1"))
                ::kill(::getpid(), SIGKILL);
        } else if (a.at(1) == QLatin1String("shift")) {
            if (!pos::OpenLocalDatabase(a.at(2)))
                return 1;
            pos::Till().strIniFile = a.at(3);
            pos::Till().strShopCode = QStringLiteral("01");
            pos::Till().strCashierNo = QStringLiteral("C1");
            pos::LoadShiftState();
            if (!pos::OpenShift(100))
                return 1;
            pos::CloseShift();
        } else {
            return 2;
        }
        return 0;
    });
}

} // namespace

int main(int argc, char **argv)
{
    return tavro::test::childMain(argc, argv, run);
}
