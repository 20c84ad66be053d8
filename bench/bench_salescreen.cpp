// The sale screen: a key press to the updated screen with a sale of 30 lines (a scan merged into
// the current line, totals and the grid repainted), F6 to the quantity pad on the screen, and
// checkout's confirm to the written plain-text receipt, on each server engine.
#include "benchengines.h"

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
#include <QTest>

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
    for (const bench::Engine &e : bench::engines()) {
        bench::registerManual(std::string("KeyToUpdatedScreen30Lines/") + e.name, 50, [e](benchmark::State &s) { BM_KeyToScreen(s, e); });
        bench::registerManual(std::string("QuantityPadShown30Lines/") + e.name, 30, [e](benchmark::State &s) { BM_QuantityPad(s, e); });
        bench::registerManual(std::string("CheckoutConfirmToReceipt30Lines/") + e.name, 10, [e](benchmark::State &s) { BM_ConfirmToReceipt(s, e); });
    }
    const int rc = bench::runBenchmarks(argc, argv);
    pos::closeConnections();
    return rc;
}
