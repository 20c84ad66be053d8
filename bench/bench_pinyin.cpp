// Pinyin codes: converting 100,000 goods names, and regenerating the codes of a 100,000-row table
// in one batch on each engine (PostgreSQL when TAVRO_TEST_PG names a server). Prints the figures.
#include "benchengines.h"
#include "tavro/masterdata/pinyin.h"
#include "tavro/platform/connection.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

using namespace tavro;
using namespace tavro::masterdata;
using tavro::bench::Engine;

namespace {

// Builds one repeatable list of goods names and uses it for two measurements: PinyinCode called on
// each name in memory, and RegeneratePinyinCodes over a table holding the same names. This
// constant is both the length of the list and the number of table rows, so the indexes used in
// fillGoods stay in range. Building the list and filling the table are not timed. Each body adds
// up its own milliseconds for the printed mean, beside the time it hands to the benchmark library.
constexpr int kRows = 100000;

// Goods-like names: a style word, a material, a garment, a size and an article number.
QStringList names()
{
    // The divisors in the loop below follow from these list lengths: 8 styles, then 8 x 6 = 48
    // styles and materials. Changing a list without them would skip or repeat combinations.
    static const QStringList style = {QStringLiteral("男式"), QStringLiteral("女式"), QStringLiteral("儿童"), QStringLiteral("新款"),
                                      QStringLiteral("春季"), QStringLiteral("秋冬"), QStringLiteral("经典"), QStringLiteral("休闲")};
    static const QStringList material = {QStringLiteral("纯棉"), QStringLiteral("真丝"), QStringLiteral("羊毛"), QStringLiteral("牛仔"),
                                         QStringLiteral("亚麻"), QStringLiteral("涤纶")};
    static const QStringList garment = {QStringLiteral("T恤"), QStringLiteral("长袖衬衫"), QStringLiteral("连衣裙"), QStringLiteral("运动鞋"),
                                        QStringLiteral("羽绒服"), QStringLiteral("休闲裤"), QStringLiteral("针织开衫"), QStringLiteral("皮靴")};
    static const QStringList size = {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("XL"), QStringLiteral("均码")};
    QStringList out;
    out.reserve(kRows);
    // The style changes with every name, the material every 8 and the garment every 48. For i =
    // 12345 the indexes are 1, 1, 1 and size 0, giving 女式真丝长袖衬衫 S-012345. The words repeat after
    // 1,920 names, but the number at the end keeps each name distinct.
    for (int i = 0; i < kRows; ++i)
        out << style[i % style.size()] + material[(i / 8) % material.size()] + garment[(i / 48) % garment.size()] + QLatin1Char(' ')
                   + size[i % size.size()] + QStringLiteral("-%1").arg(i, 6, 10, QLatin1Char('0'));
    return out;
}

void BM_ConvertNames(benchmark::State &state, int flags)
{
    const QStringList all = names();
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // DoNotOptimize keeps the compiler from dropping a conversion whose result is not used.
        for (const QString &n : all)
            benchmark::DoNotOptimize(PinyinCode(n, flags));
        const double ms = t.nsecsElapsed() / 1e6;
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    // The sample name is read at index 12345, so kRows must stay above that.
    std::printf("convert %d names (e.g. %s -> %s), flags %d: %.1f ms per run\n", kRows, qPrintable(all.at(12345)),
                qPrintable(PinyinCode(all.at(12345), flags)), flags, totalMs / double(state.iterations()));
}

// Table, name column and key column; they must match the table that fillGoods creates.
const PinyinCodeTable kGoods{QStringLiteral("BenchGoods"), QStringLiteral("GoodsName"), QStringLiteral("GoodsNo")};

void fillGoods(Connection &c)
{
    c.exec(QStringLiteral("CREATE TABLE BenchGoods (GoodsNo VARCHAR(20) PRIMARY KEY, GoodsName VARCHAR(100), PinyinCode VARCHAR(255))"));
    const QStringList all = names();
    // One transaction and one prepared statement serve all the rows, which saves a commit and a
    // parse for each.
    Transaction tx(c);
    Connection::Statement insert(c, QStringLiteral("INSERT INTO BenchGoods (GoodsNo, GoodsName, PinyinCode) VALUES (?, ?, '')"));
    for (int i = 0; i < kRows; ++i)
        insert.exec(Params{QStringLiteral("G%1").arg(i, 7, 10, QLatin1Char('0')), all.at(i)});
    tx.commit();
}

// Each run switches between whole syllables and initials, so every row gets a new code.
void BM_Regenerate(benchmark::State &state, Engine engine)
{
    Connection c;
    const QString db = tavro::bench::openScratchDatabase(c, engine, QStringLiteral("benchpy"));
    fillGoods(c);
    int flags = 1;
    double totalMs = 0;
    qsizetype updated = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const PinyinBatchResult r = RegeneratePinyinCodes(c, {kGoods}, flags);
        const double ms = t.nsecsElapsed() / 1e6;
        totalMs += ms;
        // Overwritten in each pass, so the figure printed is that of the last pass and not a sum.
        updated = r.updated;
        state.SetIterationTime(ms / 1000.0);
        // Three passes run with flags 1, 2, 1. The first one replaces the empty codes written by
        // fillGoods.
        flags = flags == 1 ? 2 : 1;
    }
    state.counters["rows_updated"] = double(updated);
    std::printf("%s: regenerate %d pinyin codes in one batch: %.0f ms per run (%lld rows updated)\n", engine.name, kRows,
                totalMs / double(state.iterations()), static_cast<long long>(updated));
    tavro::bench::dropScratchDatabase(c, db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const int flags : {1, 2})
        tavro::bench::registerManual("PinyinConvert100k/flags" + std::to_string(flags), 5,
                                     [flags](benchmark::State &state) { BM_ConvertNames(state, flags); });
    for (const Engine &e : tavro::bench::engines())
        tavro::bench::registerManual(std::string("PinyinRegenerate100k/") + e.name, 3,
                                     [e](benchmark::State &state) { BM_Regenerate(state, e); });
    return tavro::bench::runBenchmarks(argc, argv);
}
