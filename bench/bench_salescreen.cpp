// The sale screen: a key press to the updated screen with a sale of 30 lines (a scan merged into
// the current line, totals and the grid repainted), F6 to the quantity pad on the screen, and
// checkout's confirm to the written plain-text receipt, on each server engine. F6 and F12 (the
// checkout) are also timed on a real X server of its own (Xvfb, bare and under openbox), typed
// through XTest, up to the pad or the checkout as the server shows it.
#include "benchengines.h"
#include "tavro/test/xvfbserver.h"

#include "tavro/database/accountdb.h"
#include "tavro/pos/checkoutforms.h"
#include "tavro/pos/download.h"
#include "tavro/pos/localdb.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/saleforms.h"
#include "tavro/pos/shift.h"
#include "tavro/platform/inifile.h"
#include "tavro/widgets/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace tavro;

namespace {

constexpr int kGoods = 10000;

void fillServer(Connection &c)
{
    db::migrate(c);
    Transaction t(c);
    c.exec(QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, SRefPrice, CostPrice, CSOptions, DownLogNo) "
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "SELECT 'G' || CAST(i AS VARCHAR(10)), 'C' || CAST(i AS VARCHAR(10)), '商品' || CAST(i AS VARCHAR(10)), "
                          "'69' || CAST(1000000 + i AS VARCHAR(10)), 120, 60, 0, i FROM n")
               .arg(kGoods));
    c.exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('ST1', '001', '店仓')"));
    c.exec(QStringLiteral("INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo) VALUES ('S1', '01', '门店', 'ST1')"));
    c.exec(QStringLiteral("INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, Password, ShopNo) VALUES ('C1', '01', '收银', '', 'S1')"));
    for (int r = 1; r <= 18; ++r)
        c.exec(QStringLiteral("INSERT INTO QTCashierRight (CashierNo, RightID) VALUES ('C1', ?)"), Params{r});
    t.commit();
}

void openTill(const bench::Engine &engine)
{
    static std::string current;
    if (current == engine.name)
        return;
    pos::closeConnections();
    db::init();
    Connection &server = pos::DMFM().conServer;
    bench::openScratchDatabase(server, engine, QStringLiteral("posscreen"));
    if (db::schemaVersion(server) == 0)
        fillServer(server);
    const QString file = bench::scratch().path() + QStringLiteral("/screen-%1.mdb").arg(QString::fromStdString(engine.name));
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    pos::openLocalFile(pos::DMFM().conClient, file);
    pos::Downloader(server, pos::DMFM().conClient).DownloadBaseData(pos::DownloadMode::Incremental, true);
    pos::TillState &t = pos::Till();
    t.blnNetMode = true;
    t.strShopNo = t.strShopCode = QStringLiteral("S1");
    t.strStoreNo = QStringLiteral("ST1");
    t.strCashierNo = QStringLiteral("C1");
    t.strIniFile = bench::scratch().path() + QStringLiteral("/QTSet-%1.ini").arg(QString::fromStdString(engine.name));
    pos::OpenShift(0);
    current = engine.name;
}

void scan(pos::TfrmQTSale &screen, const QString &code)
{
    screen.suiEdtGoods->setText(code);
    QTest::keyClick(screen.suiEdtGoods, Qt::Key_Return);
}

void ringThirty(pos::TfrmQTSale &screen)
{
    for (int l = 1; l <= 30; ++l)
        scan(screen, QStringLiteral("C%1").arg(l * 13));
}

void BM_KeyToScreen(benchmark::State &state, const bench::Engine &engine)
{
    openTill(engine);
    RecordingScope boxes;
    pos::TfrmQTSale screen;
    screen.show();
    QApplication::processEvents();
    ringThirty(screen);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        scan(screen, QStringLiteral("C390"));   // the current line's goods: merged, totals and grid repainted
        screen.repaint();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    if (screen.sale.dtsDetail.rowCount() != 30)
        state.SkipWithError("lines");
}

// F6 on the current line of a 30-line sale to the quantity pad painted on the screen.
void BM_QuantityPad(benchmark::State &state, const bench::Engine &engine)
{
    openTill(engine);
    RecordingScope boxes;
    pos::TfrmQTSale screen;
    screen.show();
    QApplication::processEvents();
    ringThirty(screen);
    for (auto _ : state) {
        QElapsedTimer clock;
        double seconds = 0;
        pos::ScopedModalRunner runner([&](QDialog *d) {
            d->show();
            // On the screen: exposed by the window system and painted.
            if (QTest::qWaitForWindowExposed(d, 5000))
                d->repaint();
            seconds = clock.nsecsElapsed() / 1e9;
            d->close();
            return 0;
        });
        clock.start();
        QTest::keyClick(screen.suiEdtGoods, Qt::Key_F6);
        state.SetIterationTime(seconds);
        if (seconds == 0)
            state.SkipWithError("no pad");
    }
}

// ---- F6 on a real X server

constexpr int kPadPresses = 20;
const char *const kPadChild = "TAVRO_BENCH_PAD_ON_X";   // the key pressed, in the child that runs the sale screen

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

template <class Ready> bool waitUntil(Ready ready, int ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!ready()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// In the child, on the server: the sale screen with 30 lines has the keyboard; a thread of its
// own, on its own connection to the server, presses the key (F6, F12) through XTest and times the
// pad or checkout, which comes within the sale screen's window: until the program has it shown,
// and until the server shows its OK key as on a form left to settle (painted and flushed). Esc closes it each time, and the server
// shows the screen under it again before the next press. Prints one line of figures in ms per measure.
int padOnXChild(const char *key)
{
    openTill(bench::engines().front());
    RecordingScope boxes;
    pos::TfrmQTSale screen;
    screen.show();
    screen.activateWindow();
    ringThirty(screen);
    using test::XDisplay;
    const test::XWindowId screenWin = screen.winId();
    std::vector<double> shown, painted;
    QString error;
    std::atomic<bool> finished{false};
    std::thread presser([&] {
        XDisplay x;
        const auto fail = [&](const QString &why) {
            error = why;
            finished = true;
        };
        const auto keyboardOnScreen = [&] { return waitUntil([&] { return x.focused(screenWin); }, 10000); };
        // Whether the pad is up, and where its OK key is in the screen's window.
        QRect ok;
        const auto padUp = [&] {
            bool up = false;
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    QWidget *p = pos::ActiveModalForm();
                    auto *button = p && p != &screen ? p->findChild<QPushButton *>(QStringLiteral("btnOK")) : nullptr;
                    if (button && p->isVisible()) {
                        up = true;
                        ok = QRect(button->mapTo(p->window(), QPoint()), button->size());
                    }
                },
                Qt::BlockingQueuedConnection);
            return up;
        };
        if (!x || !keyboardOnScreen())
            return fail(QStringLiteral("the sale screen never had the keyboard"));
        // The pad shown the first time and again, left to settle: how its OK key looks.
        QByteArray settled;
        const auto closed = [&] {
            x.key("Escape");
            return waitUntil([&] { return !padUp() && x.pixels(screenWin, ok) != settled; }, 10000) && keyboardOnScreen();
        };
        for (int i = 0; i < 2; ++i) {
            x.key(key);
            if (!waitUntil(padUp, 10000))
                return fail(QStringLiteral("no pad"));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            settled = x.pixels(screenWin, ok);
            if (!closed())
                return fail(QStringLiteral("the pad did not close"));
        }
        for (int i = 0; i < kPadPresses; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));   // the screen idle, as between a cashier's keys
            const Clock::time_point pressed = Clock::now();
            x.key(key);
            if (!waitUntil(padUp, 10000))
                return fail(QStringLiteral("the pad was not shown"));
            shown.push_back(msSince(pressed));
            if (!waitUntil([&] { return x.pixels(screenWin, ok) == settled; }, 10000))
                return fail(QStringLiteral("the pad was not painted as it settles"));
            painted.push_back(msSince(pressed));
            if (!closed())
                return fail(QStringLiteral("the pad did not close, or the keyboard did not come back to the sale screen"));
        }
        finished = true;
    });
    // Ends once the presser is done and no pad is left open (one left by a failure is closed).
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (!finished)
            return;
        if (QWidget *open = pos::ActiveModalForm())
            open->close();
        else
            QCoreApplication::quit();
    });
    done.start(50);
    QApplication::exec();
    presser.join();
    pos::closeConnections();
    if (!error.isEmpty()) {
        std::fprintf(stdout, "error: %s\n", qPrintable(error));
        return 1;
    }
    const auto line = [](const char *what, const std::vector<double> &v) {
        std::fprintf(stdout, "%s:", what);
        for (double ms : v)
            std::fprintf(stdout, " %.3f", ms);
        std::fprintf(stdout, "\n");
    };
    line("shown", shown);
    line("painted", painted);
    return 0;
}

std::vector<double> figures(const QString &output, const QString &what)
{
    std::vector<double> out;
    for (const QString &l : output.split(u'\n')) {
        if (!l.startsWith(what + u':'))
            continue;
        for (const QString &v : l.mid(what.size() + 1).split(u' ', Qt::SkipEmptyParts))
            out.push_back(v.toDouble());
    }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The key to its form painted on a private Xvfb server (1024 x 768), bare or under openbox;
// skipped on a machine without them. Each iteration is one press.
void BM_FormOnX(benchmark::State &state, test::WindowManager wm, const char *key)
{
    const test::XvfbServer server({QStringLiteral("1024x768x24")}, wm);
    std::string why;   // kept while the state holds it
    if (!server.skipped.isEmpty()) {
        why = "skipped: " + server.skipped.toStdString();
        return state.SkipWithError(why.c_str());
    }
    if (!server.failure.isEmpty()) {
        why = server.failure.toStdString();
        return state.SkipWithError(why.c_str());
    }
    QProcessEnvironment env = server.environment();
    env.insert(QString::fromLatin1(kPadChild), QString::fromLatin1(key));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(180000))
        child.kill();
    const QString output = QString::fromLocal8Bit(child.readAll());
    const std::vector<double> shown = figures(output, QStringLiteral("shown")), painted = figures(output, QStringLiteral("painted"));
    if (painted.size() != size_t(kPadPresses)) {
        why = output.right(2000).toStdString();
        return state.SkipWithError(why.c_str());
    }
    size_t i = 0;
    for (auto _ : state)
        state.SetIterationTime(painted.at(i++) / 1000);
    state.counters["median_ms"] = median(painted);
    state.counters["max_ms"] = *std::max_element(painted.begin(), painted.end());
    state.counters["shown_median_ms"] = median(shown);
    state.counters["shown_max_ms"] = *std::max_element(shown.begin(), shown.end());
}

void BM_ConfirmToReceipt(benchmark::State &state, const bench::Engine &engine)
{
    openTill(engine);
    const QString receipt = bench::scratch().path() + QStringLiteral("/receipt.txt");
    const QString ini = pos::Till().strIniFile;
    IniWriteString(ini, QStringLiteral("HardWareSet"), QStringLiteral("HavePrinter"), QStringLiteral("Y"));
    IniWriteString(ini, QStringLiteral("HardWareSet"), QStringLiteral("PrintModel"), QStringLiteral("0"));
    IniWriteString(ini, QStringLiteral("HardWareSet"), QStringLiteral("PaperType"), QStringLiteral("0"));
    IniWriteString(ini, QStringLiteral("HardWareSet"), QStringLiteral("PrintPort"), receipt);
    RecordingScope boxes;
    pos::TfrmQTSale screen;
    screen.show();
    QApplication::processEvents();
    for (auto _ : state) {
        ringThirty(screen);
        QFile::remove(receipt);
        double seconds = 0;
        pos::ScopedModalRunner runner([&](QDialog *d) {
            auto *pay = qobject_cast<pos::TfrmQTXSPay *>(d);
            if (!pay)
                return 0;
            pay->show();
            pay->suiEdtReciveAmount->setText(pay->suiEdtAmount->text().trimmed());
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(pay, Qt::Key_F12);
            seconds = clock.nsecsElapsed() / 1e9;
            return 0;
        });
        QTest::keyClick(screen.suiEdtGoods, Qt::Key_F12);
        state.SetIterationTime(seconds);
        if (!QFile::exists(receipt))
            state.SkipWithError("no receipt");
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty(kPadChild))
        return padOnXChild(qgetenv(kPadChild).constData());
    for (const test::WindowManager wm : {test::WindowManager::Bare, test::WindowManager::Openbox}) {
        const std::string on = test::wmName(wm).toStdString() + "/SQLite";
        bench::registerManual("QuantityPadShownOnX30Lines/" + on, kPadPresses, [wm](benchmark::State &s) { BM_FormOnX(s, wm, "F6"); });
        bench::registerManual("CheckoutShownOnX30Lines/" + on, kPadPresses, [wm](benchmark::State &s) { BM_FormOnX(s, wm, "F12"); });
    }
    for (const bench::Engine &e : bench::engines()) {
        bench::registerManual(std::string("KeyToUpdatedScreen30Lines/") + e.name, 50, [e](benchmark::State &s) { BM_KeyToScreen(s, e); });
        bench::registerManual(std::string("QuantityPadShown30Lines/") + e.name, 30, [e](benchmark::State &s) { BM_QuantityPad(s, e); });
        bench::registerManual(std::string("CheckoutConfirmToReceipt30Lines/") + e.name, 10, [e](benchmark::State &s) { BM_ConfirmToReceipt(s, e); });
    }
    const int rc = bench::runBenchmarks(argc, argv);
    pos::closeConnections();
    return rc;
}
