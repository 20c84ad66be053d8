// An operator's text through the guarded read against the same text read plainly, on each engine,
// in an account set of 20,000 goods:
// - the goods list (the shipped list text, every goods); target: guarded at most 1.15 x plain;
// - one goods by its key; target: at most 0.3 ms added.
// With the server on this machine, its CPU time per read is shown too.
// On the server the guarded read goes to the set's reader on a connection of its own, kept open
// between reads, the text prepared there on its first read: one round trip per read.
#include "benchengines.h"
#include "generator/accountgen.h"

#include "tavro/database/accountdb.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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

// A server process of this machine's (pid 0 where the server runs elsewhere or is no server).
qint64 localServerPid(qint64 pid)
{
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return pid > 0 && cmd.open(QIODevice::ReadOnly) && cmd.readAll().startsWith("postgres") ? pid : 0;
}

// The CPU time the server process pid has had, in milliseconds; -1 when not known.
double serverCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    return stat.readAll().split(' ').value(0).toDouble() / 1e6;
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

// Plain and guarded reads taken in turns, so that a load that comes and goes weighs on both alike;
// in five rounds, each on new sessions: on the server the plain and the guarded read each have a
// server process of their own, and where the machine happens to run either moves it by up to a
// third, as much as the guard's own cost.
void run(benchmark::State &state, const bench::Engine &engine, bool list)
{
    Prepared &p = prepared(engine);
    const QString text = list ? p.list : QStringLiteral("SELECT GoodsNo, GoodsCode, GoodsName, SRefPrice FROM JBGoods WHERE GoodsNo=?");
    const Params params = list ? Params{} : Params{bench::goodsNo(kGoods / 2)};
    const int expected = list ? kGoods : 1;
    const qint64 perRound = std::max<qint64>(1, state.max_iterations / 5);
    std::unique_ptr<Connection> conn;
    qint64 serverPid[2] = {0, 0};
    std::vector<double> times[2], cpu[2], server[2];
    qint64 done = 0;
    for (auto _ : state) {
        if (done++ % perRound == 0) {
            conn.reset();
            conn = std::make_unique<Connection>();
            bench::openScratchDatabase(*conn, engine, QStringLiteral("reader"));
            conn->prepareGuardedReads();
            // The reader's session is made before the first timed read, as a workstation's first read does.
            conn->queryGuarded(text, params);
            conn->query(text, params);
            // The server's processes of either read, when the server runs on this machine: its CPU
            // per read, which a load on the machine moves far less than the wall clock.
            if (conn->driver().engineName() == QLatin1String("postgresql")) {
                serverPid[0] = localServerPid(conn->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong());
                serverPid[1] = localServerPid(conn->queryGuarded(QStringLiteral("SELECT pg_backend_pid() AS p")).value(0, 0).toLongLong());
            }
        }
        for (const bool guarded : {false, true}) {
            const double serverFrom = serverCpuMs(serverPid[guarded]);
            QElapsedTimer clock;
            clock.start();
            const double cpuFrom = cpuMs();
            const Dataset rows = guarded ? conn->queryGuarded(text, params) : conn->query(text, params);
            cpu[guarded].push_back(cpuMs() - cpuFrom);
            times[guarded].push_back(clock.nsecsElapsed() / 1e6);
            if (serverFrom >= 0)
                server[guarded].push_back(serverCpuMs(serverPid[guarded]) - serverFrom);
            if (rows.rowCount() != expected)
                state.SkipWithError("wrong row count");
        }
    }
    for (const bool guarded : {false, true}) {
        const std::string key = std::string(engine.name) + (list ? "/list/" : "/row/") + (guarded ? "guarded" : "plain");
        state.counters[guarded ? "guarded_ms" : "plain_ms"] = medians()[key] = median(times[guarded]);
        state.counters[guarded ? "guarded_cpu_ms" : "plain_cpu_ms"] = medians()[key + "/cpu"] = median(cpu[guarded]);
        if (!server[guarded].empty())
            state.counters[guarded ? "guarded_server_ms" : "plain_server_ms"] = medians()[key + "/server"] = median(server[guarded]);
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
        if (m.count(e + "/list/guarded/server") && m.count(e + "/row/guarded/server")) {
            const double lps = m.at(e + "/list/plain/server"), lgs = m.at(e + "/list/guarded/server");
            std::printf("%s: the server's CPU: goods list %.2f / %.2f ms (%.2fx); one goods %+.3f ms\n", engine.name, lps, lgs, lgs / lps,
                        m.at(e + "/row/guarded/server") - m.at(e + "/row/plain/server"));
        }
    }
    benchmark::Shutdown();
    // The connections go while the application still lives.
    preparedSets().clear();
    return 0;
}
