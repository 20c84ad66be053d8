// The till's sale engine: a scan turned into a priced line with 100,000 goods and 20 promotions in
// force (connected and offline), saving a sale of 30 lines and of one line (to the local file and
// to the server, counting the server's statements),
// and uploading 5,000 offline sales, on each server engine.
#include "benchengines.h"

#include "tavro/database/accountdb.h"
#include "tavro/pos/download.h"
#include "tavro/pos/localdb.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/sale.h"
#include "tavro/pos/salesave.h"
#include "tavro/pos/shift.h"
#include "tavro/pos/tillconfig.h"

#include <QCoreApplication>
#include <QFile>

using namespace tavro;

namespace {

constexpr int kGoods = 100000;
constexpr int kPromotions = 20;
constexpr int kUploads = 5000;

// Goods without colours or sizes, a barcode each; 20 approved promotions of kinds 2, 5 and 9 in
// force at the till's store, 50 goods each.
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
    const QDateTime from(QDate::currentDate().addDays(-1), QTime(0, 0)), to(QDate::currentDate().addDays(30), QTime(0, 0));
    const int kinds[] = {2, 5, 9};
    for (int p = 0; p < kPromotions; ++p) {
        const QString no = QStringLiteral("CX%1").arg(p);
        c.exec(QStringLiteral("INSERT INTO QTCXOrder (OrderNo, CXFlag, CXQty, GiftQty, AddMoney, StoreNoList, BeginDate, EndDate, CheckFlag) "
                              "VALUES (?, ?, 95, 90, 80, 'ST1,ST2', ?, ?, 1)"),
               Params{no, kinds[p % 3], from, to});
        c.exec(QStringLiteral("INSERT INTO QTCXOrderDetail (OrderNo, SerialNo, GoodsNo, Discount) "
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
                              "SELECT ?, i, 'G' || CAST(i * 97 + %1 AS VARCHAR(10)), 90 FROM n")
                   .arg(p),
               Params{no});
    }
    t.commit();
}

// The till on one engine: its server connection, a local file with the downloaded goods, the
// login state and an open shift.
void openTill(const bench::Engine &engine)
{
    static std::string current;
    if (current == engine.name)
        return;
    pos::closeConnections();
    db::init();
    Connection &server = pos::DMFM().conServer;
    bench::openScratchDatabase(server, engine, QStringLiteral("possale"));
    if (db::schemaVersion(server) == 0)
        fillServer(server);
    const QString file = bench::scratch().path() + QStringLiteral("/sale-%1.mdb").arg(QString::fromStdString(engine.name));
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    pos::openLocalFile(pos::DMFM().conClient, file);
    pos::Downloader(server, pos::DMFM().conClient).DownloadBaseData(pos::DownloadMode::Incremental, true);
    pos::TillState &t = pos::Till();
    t.strShopNo = t.strShopCode = QStringLiteral("S1");
    t.strStoreNo = QStringLiteral("ST1");
    t.strCashierNo = QStringLiteral("C1");
    t.strIniFile = bench::scratch().path() + QStringLiteral("/QTSet.ini");
    pos::OpenShift(0);
    current = engine.name;
}

void BM_ScanToPricedLine(benchmark::State &state, const bench::Engine &engine, bool online)
{
    openTill(engine);
    pos::Till().blnNetMode = online;
    pos::SaleEngine sale;
    sale.NewSale();
    int i = 0;
    for (auto _ : state) {
        // Goods of the promotions and others, each a new line.
        const int g = (i * 7919) % kGoods + 1;
        ++i;
        if (!sale.AddGoods(QStringLiteral("C%1").arg(g)))
            state.SkipWithError("goods not found");
        sale.RecalcSaleTotals();
        if (sale.dtsDetail.rowCount() >= 30) {
            state.PauseTiming();
            sale.NewSale();
            state.ResumeTiming();
        }
    }
}

void ring(pos::SaleEngine &sale, int lines)
{
    sale.NewSale();
    for (int l = 1; l <= lines; ++l)
        sale.AddGoods(QStringLiteral("C%1").arg(l * 13));
    sale.RecalcSaleTotals();
    sale.dtsMain.setValue(0, QStringLiteral("CashAmount"), sale.realAmount());
}

// A sale of lines saved; connected, the till is logged in to the set as at its start, so the
// save checks the set's restore hold and count as a till's does. Counts the server's statements.
void BM_SaveSale(benchmark::State &state, const bench::Engine &engine, bool online, int lines)
{
    openTill(engine);
    pos::Till().blnNetMode = online;
    Connection &server = pos::DMFM().conServer;
    if (online)
        db::trackOpenSet(server);
    pos::SaleEngine sale;
    qint64 statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ring(sale, lines);
        const int before = server.statementCount();
        state.ResumeTiming();
        if (!pos::SaveSaleOrder(sale.dtsMain, sale.dtsDetail, true))
            state.SkipWithError("save failed");
        state.PauseTiming();
        statements += server.statementCount() - before;
        state.ResumeTiming();
    }
    state.counters["server_statements"] = benchmark::Counter(double(statements), benchmark::Counter::kAvgIterations);
}

void BM_UploadOfflineSales(benchmark::State &state, const bench::Engine &engine)
{
    openTill(engine);
    pos::SaleEngine sale;
    for (auto _ : state) {
        state.PauseTiming();
        pos::Till().blnNetMode = false;
        ring(sale, 30);
        // 5,000 offline sales of three lines each.
        sale.dtsDetail.last();
        while (sale.dtsDetail.rowCount() > 3)
            sale.dtsDetail.deleteRow();
        sale.RecalcSaleTotals();
        Connection &local = pos::DMFM().conClient;
        {
            Transaction t(local);
            for (int n = 0; n < kUploads; ++n) {
                const QString no = QStringLiteral("UP%1-%2").arg(state.iterations()).arg(n, 5, 10, QLatin1Char('0'));
                sale.dtsMain.setValue(0, QStringLiteral("OrderNo"), no);
                for (int r = 0; r < sale.dtsDetail.rowCount(); ++r)
                    sale.dtsDetail.setValue(r, QStringLiteral("OrderNo"), no);
                pos::ExecInsertForAllRows(local, pos::BuildInsertSQL(local, QStringLiteral("QTSaleORder"), sale.dtsMain.fieldNames()), sale.dtsMain);
                pos::ExecInsertForAllRows(local, pos::BuildInsertSQL(local, QStringLiteral("QTSaleORderDetail"), sale.dtsDetail.fieldNames()),
                                          sale.dtsDetail);
            }
            t.commit();
        }
        pos::Till().blnNetMode = true;
        state.ResumeTiming();
        // The offline saves of the other benchmarks go up with them.
        if (pos::UploadLocalData([](const QString &) { return true; }) < kUploads
            || pos::DMFM().conClient.scalar(QStringLiteral("SELECT COUNT(*) FROM QTSaleORder")).toInt() != 0)
            state.SkipWithError("upload incomplete");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const bench::Engine &e : bench::engines()) {
        for (const bool online : {true, false}) {
            const std::string mode = online ? "Online/" : "Offline/";
            benchmark::RegisterBenchmark(("ScanToPricedLine/" + mode + e.name).c_str(), BM_ScanToPricedLine, e, online)
                ->Unit(benchmark::kMillisecond)->Iterations(300);
            benchmark::RegisterBenchmark(("SaveThirtyLines/" + mode + e.name).c_str(), BM_SaveSale, e, online, 30)
                ->Unit(benchmark::kMillisecond)->Iterations(20);
            benchmark::RegisterBenchmark(("SaveOneLine/" + mode + e.name).c_str(), BM_SaveSale, e, online, 1)
                ->Unit(benchmark::kMillisecond)->Iterations(200);
        }
        benchmark::RegisterBenchmark((std::string("UploadOfflineSales5000/") + e.name).c_str(), BM_UploadOfflineSales, e)
            ->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    pos::closeConnections();
    return 0;
}
