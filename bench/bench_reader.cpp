// An operator's text through the guarded read against the same text read plainly, on each engine,
// in an account set of 20,000 goods:
// - the goods list (the shipped list text, every goods); target: guarded at most 1.15 x plain;
// - one goods by its key; target: at most 0.3 ms added.
// On the server the guarded read goes to the set's reader on a connection of its own, kept open
// between reads: one round trip per read.
#include "benchengines.h"
#include "generator/accountgen.h"

#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

using namespace tavro;

namespace {

constexpr int kGoods = 20000;

struct Prepared {
    Connection conn;
    QString list;
};

std::map<std::string, std::unique_ptr<Prepared>> &preparedSets()
{
    static std::map<std::string, std::unique_ptr<Prepared>> sets;
    return sets;
}

Prepared &prepared(const bench::Engine &engine)
{
    auto &p = preparedSets()[engine.name];
    if (!p) {
        p = std::make_unique<Prepared>();
        bench::openScratchDatabase(p->conn, engine, QStringLiteral("reader"));
        db::migrate(p->conn);
        db::loadModuleStore(p->conn);
        if (p->conn.scalar(QStringLiteral("SELECT count(*) FROM JBGoods")).toInt() < kGoods) {
            bench::GenerationSize size;
            size.goods = kGoods;
            size.colors = 1;
            size.sizes = 1;
            bench::generateMasterData(p->conn, size);
            p->conn.exec(QStringLiteral("ANALYZE"));
        }
        const QString notice = p->conn.prepareGuardedReads();
        if (!notice.isEmpty())
            std::printf("%s: %s\n", engine.name, qPrintable(notice));
        p->list = p->conn.scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo='SQLGoods'")).toString().replace(QStringLiteral("%s"),
                                                                                                                             QStringLiteral("1=1"));
    }
    return *p;
}

// This thread's CPU time in milliseconds: on a loaded machine it moves far less than the wall
// clock, which counts the time other processes take the core.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    return t.empty() ? 0 : t[t.size() / 2];
}

// Medians in milliseconds by "engine/case/plain|guarded" (wall clock) and ".../cpu" (this thread's CPU).
std::map<std::string, double> &medians()
{
    static std::map<std::string, double> m;
    return m;
}

// Plain and guarded reads taken in turns, so that a load that comes and goes weighs on both alike.
void run(benchmark::State &state, const bench::Engine &engine, bool list)
{
    Prepared &p = prepared(engine);
    const QString text = list ? p.list : QStringLiteral("SELECT GoodsNo, GoodsCode, GoodsName, SRefPrice FROM JBGoods WHERE GoodsNo=?");
    const Params params = list ? Params{} : Params{bench::goodsNo(kGoods / 2)};
    const int expected = list ? kGoods : 1;
    // The reader's session is made before the first timed read, as a workstation's first read does.
    p.conn.queryGuarded(text, params);
    p.conn.query(text, params);
    std::vector<double> times[2], cpu[2];
    for (auto _ : state) {
        for (const bool guarded : {false, true}) {
            QElapsedTimer clock;
            clock.start();
            const double cpuFrom = cpuMs();
            const Dataset rows = guarded ? p.conn.queryGuarded(text, params) : p.conn.query(text, params);
            cpu[guarded].push_back(cpuMs() - cpuFrom);
            times[guarded].push_back(clock.nsecsElapsed() / 1e6);
            if (rows.rowCount() != expected)
                state.SkipWithError("wrong row count");
        }
    }
    for (const bool guarded : {false, true}) {
        const std::string key = std::string(engine.name) + (list ? "/list/" : "/row/") + (guarded ? "guarded" : "plain");
        state.counters[guarded ? "guarded_ms" : "plain_ms"] = medians()[key] = median(times[guarded]);
        state.counters[guarded ? "guarded_cpu_ms" : "plain_cpu_ms"] = medians()[key + "/cpu"] = median(cpu[guarded]);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const bench::Engine &engine : bench::engines()) {
        for (const bool list : {true, false}) {
            const std::string name = std::string(engine.name) + (list ? "/GoodsList20000" : "/OneGoods");
            benchmark::RegisterBenchmark(name.c_str(), [engine, list](benchmark::State &s) { run(s, engine, list); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(list ? 40 : 3000);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    for (const bench::Engine &engine : bench::engines()) {
        const std::string e = engine.name;
        const auto &m = medians();
        if (!m.count(e + "/list/plain") || !m.count(e + "/row/plain"))
            continue;
        const double lp = m.at(e + "/list/plain"), lg = m.at(e + "/list/guarded");
        const double rp = m.at(e + "/row/plain"), rg = m.at(e + "/row/guarded");
        const double lpc = m.at(e + "/list/plain/cpu"), lgc = m.at(e + "/list/guarded/cpu");
        const double rpc = m.at(e + "/row/plain/cpu"), rgc = m.at(e + "/row/guarded/cpu");
        std::printf("%s: goods list of %d: plain %.2f ms, guarded %.2f ms (%.2fx, target <= 1.15x); CPU %.2f / %.2f ms (%.2fx)\n", engine.name,
                    kGoods, lp, lg, lg / lp, lpc, lgc, lgc / lpc);
        std::printf("%s: one goods: plain %.3f ms, guarded %.3f ms (%+.3f ms, target <= 0.3 ms); CPU %+.3f ms\n", engine.name, rp, rg, rg - rp,
                    rgc - rpc);
    }
    benchmark::Shutdown();
    // The connections go while the application still lives.
    preparedSets().clear();
    return 0;
}
