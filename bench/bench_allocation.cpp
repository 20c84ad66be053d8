// Automatic allocation of a supplier payment over 10,000 open documents (target: under 200 ms),
// the amount running out at the last one.
#include "tavro/documents/purchasing.h"

#include <benchmark/benchmark.h>

using namespace tavro;

static void BM_AllocateOverTenThousandDocuments(benchmark::State &state)
{
    Dataset lines;
    for (const char *f : {"PayOrderNo", "NeedPayAmount", "RealPayAmount", "NowCollated", "Adjust", "Amount"})
        lines.addField(QLatin1String(f));
    double open = 0;
    for (int i = 0; i < 10000; ++i) {
        // every tenth document a return-out
        const double need = i % 10 == 9 ? -20.0 : 100.0 + i % 7;
        lines.append();
        lines.setValue(QStringLiteral("PayOrderNo"), QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0')));
        lines.setValue(QStringLiteral("NeedPayAmount"), need);
        lines.setValue(QStringLiteral("RealPayAmount"), 0.0);
        lines.setValue(QStringLiteral("Adjust"), 0.0);
        lines.post();
        open += need;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(documents::AllocatePayment(lines, open));
}
BENCHMARK(BM_AllocateOverTenThousandDocuments)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
