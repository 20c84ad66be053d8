// The spreadsheet line import of 10,000 rows (target: under 5 s): 500 new goods in 4 colours and 5
// sizes, reading and checking the sheet, then creating the goods, their groups and barcodes and
// the lines to enter, on each engine. Each round imports into a fresh account set.
#include "benchengines.h"

#include "tavro/database/accountdb.h"
#include "tavro/services/lineimport.h"

#include <QElapsedTimer>
#include <cstdio>

using namespace tavro;
using namespace tavro::bench;

namespace {

// 500 * 4 * 5 makes the 10,000 data rows; changing one factor changes the size the target refers
// to.
constexpr int kGoods = 500, kColors = 4, kSizes = 5;

// Builds the sheet in memory, a caption row followed by one row for each goods, colour and size,
// so no combination occurs twice. Quantities run from 1 to 3: g = 7, c = 3, s = 4 gives 1 + 14 % 3
// = 3.
XlsTable tenThousandRows()
{
    XlsTable t;
    t.rows.append(QVariantList{QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("基本单位"), QStringLiteral("参考进价"),
                               QStringLiteral("参考销价"), QStringLiteral("颜色"), QStringLiteral("尺码"), QStringLiteral("数量")});
    for (int g = 0; g < kGoods; ++g)
        for (int c = 0; c < kColors; ++c)
            for (int s = 0; s < kSizes; ++s)
                t.rows.append(QVariantList{QStringLiteral("IMP%1").arg(g, 5, 10, QLatin1Char('0')), QStringLiteral("导入款%1").arg(g),
                                           QStringLiteral("件"), 50.0 + g % 7, 99.0, QStringLiteral("色%1").arg(c),
                                           QStringLiteral("码%1").arg(s), double(1 + (g + c + s) % 3)});
    return t;
}

void BM_LineImport(benchmark::State &state, Engine engine)
{
    const XlsTable sheet = tenThousandRows();
    double readMs = 0, applyMs = 0, createMs = 0;
    int rounds = 0, lines = 0;
    for (auto _ : state) {
        // Before the connection opens: it registers the SQL functions that exist then.
        db::init();
        Connection c;
        // A new set for each round keeps the goods of one round out of the next; otherwise later
        // rounds would find them already there and have less to create.
        const QString db = openScratchDatabase(c, engine, QStringLiteral("import"));
        db::migrate(c);
        QElapsedTimer t;
        t.start();
        const QList<services::ImportRow> rows = services::ReadImportSheet(sheet, services::ImportLayout::List);
        const double read = t.nsecsElapsed() / 1e6;
        t.restart();
        double created = 0;
        // The callback notes the time at which progress reaches its total, which splits the apply
        // time into creating the goods and entering the lines. If that call never came, created
        // would stay 0 and the whole time would count as lines.
        const Dataset entered = services::ApplyImportedRows(c, QStringLiteral("01"), rows, [&](int done, int total) {
            if (done == total)
                created = t.nsecsElapsed() / 1e6;
        });
        const double apply = t.nsecsElapsed() / 1e6;
        createMs += created;
        // Only reading and applying are reported; creating, migrating and dropping the account set
        // stay outside.
        state.SetIterationTime((read + apply) / 1000.0);
        readMs += read;
        applyMs += apply;
        lines = int(entered.rowCount());
        ++rounds;
        dropScratchDatabase(c, db);
    }
    state.counters["ms"] = (readMs + applyMs) / rounds;
    // The caption row is taken off the row count. Mean times of 200 ms reading, 1,000 ms applying
    // and 700 ms creating would print as 200, 700 and 300, with a total of 1,200.
    std::printf("%s: importing %lld sheet rows (%d goods, %d lines): reading and checking %.1f ms, creating colours, sizes, goods and "
                "barcodes %.1f ms, the lines %.1f ms (total %.0f ms; target < 5000 ms)\n",
                engine.name, qlonglong(sheet.rows.size() - 1), kGoods, lines, readMs / rounds, createMs / rounds, (applyMs - createMs) / rounds,
                (readMs + applyMs) / rounds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const Engine &e : engines())
        registerManual(std::string("LineImport/") + e.name, 3, [e](benchmark::State &state) { BM_LineImport(state, e); });
    return runBenchmarks(argc, argv);
}
