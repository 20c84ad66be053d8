// The customer receipt window's "选单" on each engine: from the click to the open-receivables
// dialog shown with its grid filled, over 10,000 open warehouse sales documents of the receipt's
// client (the dialog created through the form registry, its rights, grid columns, module SQL with
// the receipt's fixed condition and date range, and the grid laid out offscreen). Prints the figure;
// the target is under 300 ms.
#include "windowbench.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/database/accountdb.h"
#include "tavro/documentforms/rootorderbill.h"
#include "tavro/trade/registerforms.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/messages.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QTableView>
#include <QAction>
#include <cstdio>

using namespace tavro;
using namespace tavro::core;
using tavro::bench::Engine;

namespace {

constexpr int kDocuments = 10000;

void fill(Connection &c)
{
    Transaction tx(c);
    c.exec(QStringLiteral("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('900', 'admin', '基准', '', 1)"));
    c.exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, StopFlag) VALUES ('KH1', 'KH01', '基准客户', 0)"));
    c.exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('ST1', '01', '基准仓', 0)"));
    // Approved deliveries of the last days, partly paid, each still open.
    Connection::Statement st(c, QStringLiteral("INSERT INTO CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, Amount, PayAmount, "
                                               "AdjustAmount, CheckFlag, CheckMan, Operator) VALUES (?, ?, 'KH1', 'ST1', 1, ?, ?, 0, 1, '基准', '基准')"));
    const QDate today = QDate::currentDate();
    for (int i = 1; i <= kDocuments; ++i)
        st.exec(Params{QStringLiteral("XC%1").arg(i, 8, 10, QLatin1Char('0')), today.addDays(-(i % 10)).toString(QStringLiteral("yyyy-MM-dd 10:00:00")),
                       100.0 + i % 50, double(i % 3 * 10)});
    tx.commit();
    // The statistics of a set in use, as the server's own upkeep keeps them.
    c.exec(QStringLiteral("ANALYZE"));
}

void useEngine(const Engine &e)
{
    Connection &c = DMFM().PADOConnetion1;
    if (!bench::switchScratchDatabase(c, e, QStringLiteral("bench_receivablesdialog")))
        return;
    db::migrate(c);
    db::loadModuleStore(c);
    fill(c);
}

void BM_OpenReceivablesDialog(benchmark::State &state, Engine engine, MdiHost *host)
{
    useEngine(engine);
    // The receipt window as its menu command opens it, a new receipt of the client.
    auto *w = qobject_cast<documentforms::TfrmRootOrderBill *>(formRegistry().openSingle(QStringLiteral("TfrmXSPay"), *host, nullptr, QString()).form);
    if (!w) {
        state.SkipWithError("the receipt window did not open");
        return;
    }
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("ClientName"), QStringLiteral("KH01"));
    auto *choose = w->findChild<QAction *>(QStringLiteral("btBB"));
    double sum = 0;
    int n = 0, rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        double ms = 0;
        // The dialog is shown, its grid painted, and left without a choice.
        ScopedModalRunner runner([&](QWidget *dialog) {
            dialog->show();
            QApplication::processEvents();
            ms = t.nsecsElapsed() / 1e6;
            const auto *grid = dialog->findChild<DataGrid *>(QStringLiteral("dbgMain"));
            rows = grid && grid->view()->model() ? grid->view()->model()->rowCount() : 0;
            return 0;
        });
        t.start();
        choose->trigger();
        state.SetIterationTime(ms / 1000.0);
        sum += ms;
        ++n;
    }
    bench::closeWindow(w);
    state.counters["ms"] = sum / n;
    state.counters["rows"] = rows;
    std::printf("%s: the open-receivables dialog over %d open documents: %.1f ms to the filled grid (%d rows; target < 300 ms)\n", engine.name,
                kDocuments, sum / n, rows);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RecordingScope messages;
    db::init();
    trade::registerForms(formRegistry());
    bench::loginBenchOperator();
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    MdiAreaHost host(&area);
    const std::vector<Engine> list = bench::engines();
    for (const Engine &e : list)
        bench::registerManual(std::string("ReceivablesDialog/") + e.name, 10,
                              [e, &host](benchmark::State &state) { BM_OpenReceivablesDialog(state, e, &host); });
    bench::runBenchmarks(argc, argv);
    bench::dropWindowScratch(list, QStringLiteral("bench_receivablesdialog"));
    return 0;
}
