#pragma once

// The engines a benchmark runs on: SQLite in a scratch folder of this process, and PostgreSQL
// when TAVRO_TEST_PG names a server (with TAVRO_TEST_PG_USER / _PASSWORD / _DATABASE).

#include "tavro/platform/connection.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

namespace tavro::bench {

struct Engine {
    const char *name;
    ConnectParams params;
};

inline QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

inline std::vector<Engine> engines()
{
    std::vector<Engine> out;
    ConnectParams s;
    s.server = QStringLiteral(".");
    s.dataFolder = scratch().path();
    out.push_back({"SQLite", s});
    const QString pg = qEnvironmentVariable("TAVRO_TEST_PG");
    if (!pg.isEmpty()) {
        ConnectParams p;
        p.server = pg;
        p.user = qEnvironmentVariable("TAVRO_TEST_PG_USER", QStringLiteral("postgres"));
        p.password = qEnvironmentVariable("TAVRO_TEST_PG_PASSWORD");
        p.pgDatabase = qEnvironmentVariable("TAVRO_TEST_PG_DATABASE", QStringLiteral("tavro_test"));
        out.push_back({"PostgreSQL", p});
    }
    return out;
}

// Opens c on the engine, in the database prefix_<process id> (created when missing); returns its
// name.
inline QString openScratchDatabase(Connection &c, const Engine &engine, const QString &prefix)
{
    c.open(engine.params);
    const QString db = prefix + QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
    if (!c.databaseExists(db))
        c.createDatabase(db);
    c.useDatabase(db);
    return db;
}

// Puts c on the engine's scratch database (prefix_<process id>) unless it is there already; true
// the first time an engine is used in this process, when the caller migrates and fills it.
inline bool switchScratchDatabase(Connection &c, const Engine &engine, const QString &prefix)
{
    static QString current;          // prefix/engine the connection is on
    static QSet<QString> used;       // prefix/engine pairs opened before
    const QString key = prefix + QLatin1Char('/') + QLatin1String(engine.name);
    if (current == key && c.isOpen())
        return false;
    c.close();
    openScratchDatabase(c, engine, prefix);
    current = key;
    if (used.contains(key))
        return false;
    used.insert(key);
    return true;
}

inline void dropScratchDatabase(Connection &c, const QString &db)
{
    c.useDatabase(QString());
    c.dropDatabase(db);
}

// Registers a benchmark that times its runs itself (SetIterationTime), reported in ms.
template <class Fn> benchmark::internal::Benchmark *registerManual(const std::string &name, int iterations, Fn &&fn)
{
    return benchmark::RegisterBenchmark(name.c_str(), std::forward<Fn>(fn))
        ->Iterations(iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// Runs the registered benchmarks with the command line's options.
inline int runBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tavro::bench
