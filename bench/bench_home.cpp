// Time from the main window's creation (after login) to the home page and the dashboard shown and
// filled, on each engine: on an account set made from the demo data with a few dozen deliveries,
// and on one with 2,000,000 warehouse-delivery lines spread over a year. Where the account set has
// no delivery tables yet, the bench creates them with the columns the dashboard reads.
#include "benchengines.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/guidform.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/maindock.h"
#include "tavro/core/mainform.h"
#include "tavro/widgets/messages.h"
#include "tavro/database/accountdb.h"
#include "tavro/test/programfolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <cstdio>

using namespace tavro;
using namespace tavro::core;

namespace {

// Below this many delivery lines the set is the demo data with a few dozen deliveries.
constexpr int kDemoSized = 1000;

// Headers of 10 lines each, dated over the year before today; every tenth is a return, every
// seventh unapproved.
void generateDeliveries(Connection &c, int lines)
{
    if (!c.tableExists(QStringLiteral("CKXSCheck")))
        c.execSchema(QStringLiteral("CREATE TABLE CKXSCheck (OrderNo VARCHAR(20) NOT NULL PRIMARY KEY, OrderDate {DATETIME}, "
                                    "InOutTypeNo SMALLINT, Amount {DOUBLE}, CheckFlag SMALLINT);"
                                    "CREATE INDEX IX_CKXSCheck_OrderDate ON CKXSCheck (OrderDate)"));
    if (!c.tableExists(QStringLiteral("CKXSCheckDetail")))
        c.execSchema(QStringLiteral("CREATE TABLE CKXSCheckDetail (OrderNo VARCHAR(20) NOT NULL, SerialNo INTEGER NOT NULL, "
                                    "Quantity {DOUBLE}, Amount {DOUBLE}, PRIMARY KEY (OrderNo, SerialNo))"));
    const int headers = lines / 10;
    const QDateTime now = QDateTime::currentDateTime();
    // Statements of a few headers, prepared once: binding costs the embedded engine's driver time
    // that grows with the square of the values one statement holds.
    const int batch = 10;
    auto values = [](const QString &row, int n) { return QStringList(n, row).join(QLatin1Char(',')); };
    const QString headSql = QStringLiteral("INSERT INTO CKXSCheck (OrderNo, OrderDate, InOutTypeNo, Amount, CheckFlag) VALUES ");
    const QString lineSql = QStringLiteral("INSERT INTO CKXSCheckDetail (OrderNo, SerialNo, Quantity, Amount) VALUES ");
    Connection::Statement fullHeads(c, headSql + values(QStringLiteral("(?,?,?,?,?)"), batch));
    Connection::Statement fullLines(c, lineSql + values(QStringLiteral("(?,?,?,?)"), batch * 10));
    Transaction t(c);
    for (int start = 0; start < headers; start += batch) {
        const int n = std::min(headers, start + batch) - start;
        Params hp, dp;
        for (int i = start; i < start + n; ++i) {
            const QString no = QStringLiteral("B%1").arg(i, 9, 10, QLatin1Char('0'));
            hp << no << now.addSecs(-qint64(i % 365) * 86400 - i % 3600) << (i % 10 == 0 ? 2 : 1) << 100.0 + i % 50 << (i % 7 == 0 ? 0 : 1);
            for (int s = 1; s <= 10; ++s)
                dp << no << s << double(1 + s % 3) << 10.0 + s;
        }
        if (n == batch) {
            fullHeads.exec(hp);
            fullLines.exec(dp);
        } else {
            c.exec(headSql + values(QStringLiteral("(?,?,?,?,?)"), n), hp);
            c.exec(lineSql + values(QStringLiteral("(?,?,?,?)"), n * 10), dp);
        }
    }
    t.commit();
}

double showHome()
{
    RecordingScope messages;
    QElapsedTimer t;
    t.start();
    TfrmMain main;
    main.resize(1280, 800);
    main.show();
    QApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    auto *dock = main.findChild<TfrmMainDock *>(QStringLiteral("frmMainDock"));
    const bool home = main.findChild<TfrmGuidForm *>(QStringLiteral("frmGuidForm")) != nullptr;
    if (!home || !dock || dock->cxListView5->topLevelItemCount() == 0 || dock->dxLayoutGroup2->isHidden())
        std::fprintf(stderr, "home page %s, dashboard %s, turnover chart %s, business overview rows %d; messages: %s\n", home ? "shown" : "missing",
                     dock ? "shown" : "missing", dock && !dock->dxLayoutGroup2->isHidden() ? "shown" : "hidden",
                     dock ? dock->cxListView5->topLevelItemCount() : 0, qPrintable(messages.texts().join(QLatin1Char('|'))));
    return ms;
}

void run(benchmark::State &state, const bench::Engine &engine, int lines)
{
    Connection &c = DMFM().PADOConnetion1;
    c.open(engine.params);
    const QString db = QStringLiteral("home%1_%2").arg(lines).arg(QCoreApplication::applicationPid());
    if (c.databaseExists(db))
        c.dropDatabase(db);
    // The account set as the program creates it: without its administrator the operator has
    // none of the dashboard's rights, and the chart and the business overview stay empty.
    db::createAccountDatabase(c, db);
    if (lines < kDemoSized)
        db::loadDemoData(c);
    DMFM().ServerDatabase = engine.params.pgDatabase;
    generateDeliveries(c, lines);
    LoginState &login = Login();
    login = LoginState{};
    login.CurrentUserNo = QStringLiteral("001");
    login.CurrentUserCode = QStringLiteral("system");
    login.CurrentUserName = QStringLiteral("系统管理员");
    login.CurrentDBName = db;
    login.AccPosFlag = true;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const double ms = showHome();
        total += ms;
        ++n;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["home_ms"] = total / n;
    std::printf("%s, %d delivery lines: main window to home page and filled dashboard %.0f ms (target < 1000 ms)\n", engine.name, lines,
                total / n);
    bench::dropScratchDatabase(c, db);
    c.close();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("TAVRO_HOME", home.path().toUtf8());
    QFile::link(tavro::test::besideProgram("Image"), home.path() + QStringLiteral("/Image"));
    QApplication app(argc, argv);
    db::init();
    registerHomeForms(formRegistry());
    for (const bench::Engine &e : bench::engines())
        for (int lines : {400, 2000000})
            bench::registerManual(std::string("HomePage/") + e.name + "/" + std::to_string(lines), 3,
                                  [e, lines](benchmark::State &s) { run(s, e, lines); });
    return bench::runBenchmarks(argc, argv);
}
