// The till: a full download of 100,000 goods with 600,000 SKU barcodes into a new local database,
// an incremental download of 1,000 changed goods, on each server engine; and the till from its
// start to the cashier login dialog on the embedded engine.
#include "benchengines.h"

#include "tavro/database/accountdb.h"
#include "tavro/pos/download.h"
#include "tavro/pos/localdb.h"
#include "tavro/pos/mainwindow.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/startforms.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/widgets/messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace tavro;

namespace {

// Runs the till's own download and start-up code against a server database that is filled on first
// use and then shared by the benchmarks of that engine. Changes made by the incremental benchmark
// therefore stay visible to those that run after it. The local databases are separate files,
// deleted and created anew before use. The start-up benchmark prepares a till folder and settings,
// then answers the dialogs from code. main registers, runs and finally closes the servers while
// the application object is still alive.
constexpr int kGoods = 100000;
constexpr int kSizes = 6;
constexpr int kChanged = 1000;

// Goods, six sizes and a barcode per goods and size, written set-based.
void fillServer(Connection &c)
{
    // The tables must exist before the inserts, so the migration comes first, outside the
    // transaction.
    db::migrate(c);
    Transaction t(c);
    c.exec(QStringLiteral("INSERT INTO JBSGroup (SGroupNo, SGroupName) VALUES ('S6', '六码')"));
    for (int s = 1; s <= kSizes; ++s) {
        // The Z prefix is what the barcode insert further down filters on, so only these six sizes
        // are multiplied with the goods, whatever else JBSize holds.
        const QString no = QStringLiteral("Z%1").arg(s);
        c.exec(QStringLiteral("INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES (?, ?, ?)"), Params{no, no, QStringLiteral("%1码").arg(s)});
        c.exec(QStringLiteral("INSERT INTO JBSGroupDetail (SGroupNo, SizeNo) VALUES ('S6', ?)"), Params{no});
    }
    // DownLogNo is set to the goods' own counter, 1 to 100,000, which gives the incremental
    // benchmark a known order to pick the oldest rows by.
    c.exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, GoodsTypeNo, CGroupNo, SGroupNo, SRefPrice, CSOptions, DownLogNo) "
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "SELECT 'G' || CAST(i AS VARCHAR(10)), 'C' || CAST(i AS VARCHAR(10)), '商品' || CAST(i AS VARCHAR(10)), '01', '001', 'S6', "
                          "99.5, 2, i FROM n")
               .arg(kGoods));
    // The barcode is goods code plus size, such as C1Z1 to C1Z6 for the first goods: 100,000 x 6 =
    // 600,000 distinct codes.
    c.exec(QStringLiteral("INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo) "
                          "SELECT g.GoodsNo, g.GoodsCode || s.SizeNo, '001', s.SizeNo FROM JBGoods g CROSS JOIN JBSize s WHERE s.SizeNo LIKE 'Z%'"));
    c.exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('ST1', '001', '店仓')"));
    // S1 and ST1 are the same keys that BM_StartToLogin writes into the till's settings; change
    // them together.
    c.exec(QStringLiteral("INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo) VALUES ('S1', '01', '门店', 'ST1')"));
    c.exec(QStringLiteral("INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, Password, ShopNo) VALUES ('C1', '01', '收银', '', 'S1')"));
    t.commit();
}

struct Server {
    Connection conn;
    QString db;
};

// One filled server per engine for the whole run. Emptied by closeServers() while the application
// still exists: a connection closed by the exit handlers would reach Qt SQL after QApplication.
std::map<std::string, std::unique_ptr<Server>> &servers()
{
    static std::map<std::string, std::unique_ptr<Server>> all;
    return all;
}

// Clearing the map destroys the Server objects and with them their connections; the connections
// held by the till code are closed separately.
void closeServers()
{
    servers().clear();
    pos::closeConnections();
}

Server &serverFor(const bench::Engine &e)
{
    // operator[] creates an empty slot on first use, and the reference to it lets the code below
    // fill it in place. Later calls find the server there and return at once.
    auto &s = servers()[e.name];
    if (!s) {
        s = std::make_unique<Server>();
        db::init();
        s->db = bench::openScratchDatabase(s->conn, e, QStringLiteral("posdown"));
        // Version 0 means the schema has not been set up yet. A database that already has one is
        // used as it stands.
        if (db::schemaVersion(s->conn) == 0)
            fillServer(s->conn);
    }
    return *s;
}

// Returns a path at which no database exists. SQLite's -wal and -shm companions must go too, since
// a left-over log could otherwise be applied to the new file. Removing a file that is not there
// does no harm.
QString freshLocalFile(const char *name)
{
    const QString file = bench::scratch().path() + QStringLiteral("/%1.mdb").arg(QLatin1String(name));
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    return file;
}

void BM_FullDownload(benchmark::State &state, const bench::Engine &engine)
{
    Server &s = serverFor(engine);
    qint64 rows = 0;
    for (auto _ : state) {
        // Deleting the old file and opening the new one are not part of the download and stay off
        // the clock.
        state.PauseTiming();
        Connection local;
        pos::openLocalFile(local, freshLocalFile("full"));
        int steps = 0;
        state.ResumeTiming();
        pos::Downloader d(s.conn, local);
        d.setStep([&](const QString &) { ++steps; });   // the progress window's texts
        // Incremental mode serves for the full download as well: the local file is new, so nothing
        // in it can be skipped.
        d.DownloadBaseData(pos::DownloadMode::Incremental, true);
        rows = d.rowsFetched();
        state.PauseTiming();
        // Guards against a fast but incomplete run: exactly 600,000 barcodes must have arrived.
        if (local.scalar(QStringLiteral("SELECT COUNT(*) FROM JBClothBarCode")).toInt() != kGoods * kSizes)
            state.SkipWithError("barcodes missing");
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

void BM_IncrementalDownload(benchmark::State &state, const bench::Engine &engine)
{
    Server &s = serverFor(engine);
    Connection local;
    pos::openLocalFile(local, freshLocalFile("incremental"));
    // An untimed first download brings the local file up to date, so the loop measures only the
    // changed goods.
    pos::Downloader(s.conn, local).DownloadBaseData(pos::DownloadMode::Incremental, true);
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // 1,000 goods change in the back office.
        const qint64 next = s.conn.scalar(QStringLiteral("SELECT MAX(DownLogNo) FROM JBGoods")).toLongLong() + 1;
        // The goods with the lowest log numbers get one above the maximum. On a freshly filled
        // server the first pass moves G1 to G1000 to 100001 and the second G1001 to G2000 to
        // 100002, so each pass changes other rows.
        s.conn.exec(QStringLiteral("UPDATE JBGoods SET DownLogNo=?, SRefPrice=SRefPrice+1 WHERE GoodsNo IN "
                                   "(SELECT GoodsNo FROM JBGoods ORDER BY DownLogNo LIMIT %1)").arg(kChanged),
                    Params{next});
        state.ResumeTiming();
        pos::Downloader d(s.conn, local);
        d.DownloadBaseData(pos::DownloadMode::Incremental, true);
        rows = d.rowsFetched();
    }
    state.counters["rows"] = double(rows);
}

// From the program's start to the cashier login dialog: the work-mode choice answered at once,
// the server and the local database opened, shop and options read.
void BM_StartToLogin(benchmark::State &state)
{
    // Takes the first engine listed, while the benchmark is registered under the name SQLite, so
    // the embedded engine has to stay first in engines().
    const bench::Engine engine = bench::engines().front();
    Server &s = serverFor(engine);
    const QString home = bench::scratch().path() + QStringLiteral("/till");
    QDir().mkpath(home + QStringLiteral("/SysFile"));
    // Set before the main window is created, so that the till works in the scratch folder.
    qputenv("TAVRO_HOME", home.toUtf8());
    pos::setServerDefaults(engine.params.dataFolder, engine.params.pgDatabase);
    {
        db::ensureRegistry(s.conn);
        // The set is registered only if no entry with PosFlag 1 exists, so running this body again
        // does not add a second one.
        if (s.conn.query(QStringLiteral("SELECT AccountNo FROM msdb.AccountInfo WHERE PosFlag=1")).isEmpty()) {
            db::AccountInfo info;
            info.accountName = s.db;
            info.dbName = s.db;
            info.posFlag = 1;
            db::registerAccountSet(s.conn, info);
        }
    }
    const QString ini = home + QStringLiteral("/SysFile/QTSet.ini");
    pos::writeConnectSettings(ini, {QStringLiteral("."), QStringLiteral("sa"), QString()});
    pos::writeShop(ini, QStringLiteral("S1"), QStringLiteral("ST1"));
    RecordingScope boxes;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        double seconds = 0;
        // Called in place of a modal loop, with nobody there to click. The work-mode dialog gets
        // its network button clicked; the login dialog is shown, its pending events are processed
        // and the clock is read. If the login dialog does not appear, seconds stays 0.
        pos::ScopedModalRunner runner([&](QDialog *d) {
            if (auto *options = qobject_cast<pos::TfrmLoginOptions *>(d)) {
                options->show();
                options->btnNet->click();
            } else if (auto *login = qobject_cast<pos::TfrmConnectToServer *>(d)) {
                login->show();
                QCoreApplication::processEvents();
                seconds = clock.nsecsElapsed() / 1e9;
                login->close();
            }
            return 0;
        });
        {
            // The inner scope destroys the window before closeConnections below takes away the
            // connections, and the next pass has to open them again.
            pos::TfrmMain main;
            main.IniMain();
        }
        state.SetIterationTime(seconds);
        pos::closeConnections();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication constructor, which loads the platform plugin. A value set by
    // the user is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    for (const bench::Engine &e : bench::engines()) {
        benchmark::RegisterBenchmark((std::string("FullDownload/") + e.name).c_str(), BM_FullDownload, e)
            ->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark((std::string("IncrementalDownload1000/") + e.name).c_str(), BM_IncrementalDownload, e)
            ->Unit(benchmark::kMillisecond)->Iterations(3);
    }
    // Manual time, because only the span up to the visible dialog counts, not closing the window
    // and the connections.
    benchmark::RegisterBenchmark("StartToLoginDialog/SQLite", BM_StartToLogin)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    closeServers();
    return 0;
}
