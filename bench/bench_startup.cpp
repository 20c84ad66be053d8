// Time from the start of the back office to its account-set wizard on the embedded engine, the
// splash's fixed 2-second pause left out: a first start (which creates the demo account set from
// Data/Tavr.dat) and a later start (the set exists). The wizard is shown offscreen with its list
// filled, then closed; the figure is printed.
#include "tavro/core/formregistry.h"
#include "tavro/core/mainform.h"
#include "tavro/widgets/messages.h"
#include "tavro/test/programfolder.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace tavro;
using namespace tavro::core;

namespace {

QString g_home;

double startOnce()
{
    QElapsedTimer t;
    t.start();
    double toWizard = -1;
    ScopedModalRunner runner([&](QWidget *form) {
        form->show();
        QApplication::processEvents();
        toWizard = t.nsecsElapsed() / 1e6;
        form->hide();
        return 0;
    });
    RecordingScope messages; // no box may block the run
    TfrmMain main;
    main.Steps.wait = [](int) {};
    main.IniMain();
    return toWizard;
}

void BM_StartToWizard(benchmark::State &state)
{
    double first = 0, later = 0;
    int n = 0;
    for (auto _ : state) {
        QDir(g_home + QStringLiteral("/Data")).removeRecursively();
        QDir().mkpath(g_home + QStringLiteral("/Data"));
        QFile::copy(tavro::test::besideProgram("Data/Tavr.dat"), g_home + QStringLiteral("/Data/Tavr.dat"));
        first += startOnce();
        later += startOnce();
        ++n;
        state.SetIterationTime((first + later) / 1000.0 / n);
    }
    state.counters["first_start_ms"] = first / n;
    state.counters["later_start_ms"] = later / n;
    std::printf("start to wizard (splash pause excluded): first start %.0f ms, later start %.0f ms (target < 1000 ms)\n", first / n, later / n);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    g_home = home.path();
    qputenv("TAVRO_HOME", g_home.toUtf8());
    QFile::copy(tavro::test::besideProgram("Upgrade.dat"), g_home + QStringLiteral("/Upgrade.dat"));
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("StartToWizard/SQLite", BM_StartToWizard)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
