// A pick dialog over a 100,000-row master-data table (code, name and pinyin code indexed) on each
// engine: keyword searches by name and by code and a pinyin-code search, each as the user runs it
// (the dialog's keyword query: SQL, dataset and grid), and the dialog opening for a lookup that
// found nothing (code, name or pinyin code containing the typed text, module SQL and columns read,
// grid laid out). The dialog searches for "contains", so no index can serve it: the figures are
// what a full scan costs; letter case is ignored, which costs an upper() per row only when the
// text has Latin letters. The supplier and client pickers run the same searches over 100,000
// suppliers and 100,000 clients of the shipped tables, module SQL and pick dialogs, and their
// lookups find a typed code directly. Prints the times and the rows found; the target is under
// 100 ms.
#include "benchengines.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/select.h"
#include "tavro/database/accountdb.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/platform/connection.h"
#include "tavro/widgets/messages.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>

using namespace tavro;
using namespace tavro::core;
using tavro::bench::Engine;

namespace {

constexpr int kRows = 100000;

// Names are two words of a garment vocabulary and a serial; the pinyin code is the words' initials
// and the serial, as the organisation's "简码" would give. Each pair of words names about 66 rows.
const char *const kWords[][2] = {
    {"红色", "HS"}, {"蓝色", "LS"}, {"绿色", "LS"}, {"黑色", "HS"}, {"白色", "BS"}, {"灰色", "HS"}, {"黄色", "HS"},
    {"紫色", "ZS"}, {"粉色", "FS"}, {"米色", "MS"}, {"棕色", "ZS"}, {"橙色", "CS"}, {"卡其", "KQ"}, {"藏青", "CQ"},
    {"酒红", "JH"}, {"天蓝", "TL"}, {"墨绿", "MH"}, {"浅灰", "QH"}, {"深灰", "SH"}, {"奶白", "NB"}, {"杏色", "XS"},
    {"驼色", "TS"}, {"银色", "YS"}, {"金色", "JS"}, {"花色", "HS"}, {"条纹", "TW"}, {"格子", "GZ"}, {"波点", "BD"},
    {"纯色", "CS"}, {"印花", "YH"}, {"刺绣", "CX"}, {"拼色", "PS"}, {"渐变", "JB"}, {"迷彩", "MC"}, {"复古", "FG"},
    {"时尚", "SS"}, {"经典", "JD"},
};
const char *const kGarments[][2] = {
    {"衬衫", "CS"}, {"长裤", "CK"}, {"短裤", "DK"}, {"外套", "WT"}, {"夹克", "JK"}, {"风衣", "FY"}, {"毛衣", "MY"},
    {"卫衣", "WY"}, {"T恤", "TX"},  {"背心", "BX"}, {"裙子", "QZ"}, {"连衣裙", "LYQ"}, {"西装", "XZ"}, {"马甲", "MJ"},
    {"大衣", "DY"}, {"羽绒服", "YRF"}, {"棉服", "MF"}, {"皮衣", "PY"}, {"牛仔裤", "NZK"}, {"休闲裤", "XXK"}, {"运动裤", "YDK"},
    {"打底衫", "DDS"}, {"针织衫", "ZZS"}, {"雪纺衫", "XFS"}, {"吊带", "DD"}, {"睡衣", "SY"}, {"泳衣", "YY"}, {"围巾", "WJ"},
    {"帽子", "MZ"}, {"手套", "ST"}, {"袜子", "WZ"}, {"腰带", "YD"}, {"领带", "LD"}, {"丝巾", "SJ"}, {"披肩", "PJ"},
    {"斗篷", "DP"}, {"套装", "TZ"}, {"工装", "GZ"}, {"制服", "ZF"}, {"童装", "TZ"}, {"鞋子", "XZ"},
};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);
constexpr int kGarmentCount = sizeof(kGarments) / sizeof(kGarments[0]);

void createTable(Connection &c)
{
    c.execSchema(QStringLiteral("CREATE TABLE BenchGoods (GoodsNo VARCHAR(20) NOT NULL PRIMARY KEY, GoodsCode VARCHAR(30), "
                                "GoodsName VARCHAR(100), PinyinCode VARCHAR(100), StopFlag SMALLINT DEFAULT 0, AutoCode VARCHAR(80))"));
    c.exec(QStringLiteral("CREATE INDEX IX_BenchGoods_Code ON BenchGoods (GoodsCode)"));
    c.exec(QStringLiteral("CREATE INDEX IX_BenchGoods_Name ON BenchGoods (GoodsName)"));
    c.exec(QStringLiteral("CREATE INDEX IX_BenchGoods_Pinyin ON BenchGoods (PinyinCode)"));
    Transaction tx(c);
    Connection::Statement ins(c, QStringLiteral("INSERT INTO BenchGoods (GoodsNo, GoodsCode, GoodsName, PinyinCode, StopFlag, AutoCode) "
                                                "VALUES (?,?,?,?,?,?)"));
    for (int i = 0; i < kRows; ++i) {
        const auto &w = kWords[i % kWordCount];
        const auto &g = kGarments[(i / kWordCount) % kGarmentCount];
        const QString serial = QString::number(i / (kWordCount * kGarmentCount));
        ins.exec(Params{QStringLiteral("0001%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')),
                        QString::fromUtf8(w[0]) + QString::fromUtf8(g[0]) + serial,
                        QString::fromLatin1(w[1]) + QString::fromLatin1(g[1]) + serial, i % 50 == 0 ? 1 : 0,
                        QStringLiteral("1000000%1").arg(i % 9 + 1)});
    }
    c.exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataType, Name, DataSql, ClientUseFlag) VALUES (?,?,?,?,1)"),
           Params{QStringLiteral("SQLSelectBenchGoods"), QStringLiteral("基本资料"), QStringLiteral("选择商品"),
                  QStringLiteral("SELECT a.GoodsNo, a.GoodsCode, a.GoodsName, a.PinyinCode FROM BenchGoods a WHERE %s ORDER BY a.GoodsCode")});
    const char *const columns[] = {"GoodsNo", "GoodsCode", "GoodsName", "PinyinCode"};
    for (int i = 0; i < 4; ++i)
        c.exec(QStringLiteral("INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, CClientName, KeyFlag, ClientWidth) "
                              "VALUES (?,?,?,?,?,?,100)"),
               Params{QStringLiteral("SQLSelectBenchGoods"), i + 1, QString::fromLatin1(columns[i]), QString::fromLatin1(columns[i]),
                      QString::fromLatin1(columns[i]), i == 0 ? 1 : 0});
    tx.commit();
    c.exec(QStringLiteral("ANALYZE"));
}

// Suppliers or clients named like the goods, with a type each, in the shipped tables.
void fillPartners(Connection &c, const QString &table, const QString &prefix)
{
    const bool supplier = table == QLatin1String("JBSupplier");
    const QString typeTable = supplier ? QStringLiteral("JBSupplierType") : QStringLiteral("JBClientType");
    Transaction tx(c);
    Connection::Statement type(c, QStringLiteral("INSERT INTO %1 VALUES (?,?,?,'0',?)").arg(typeTable));
    for (int t = 1; t <= 9; ++t)
        type.exec(Params{QStringLiteral("1000000%1").arg(t), QStringLiteral("0%1").arg(t), QStringLiteral("类别%1").arg(t),
                         QStringLiteral("1000000%1").arg(t)});
    Connection::Statement ins(c, QStringLiteral("INSERT INTO %1 (%2No, %2Code, %2Name, PinyinCode, StopFlag, %3) VALUES (?,?,?,?,?,?)")
                                     .arg(table, supplier ? QStringLiteral("Supplier") : QStringLiteral("Client"),
                                          supplier ? QStringLiteral("SupplierTypeNo") : QStringLiteral("TypeNo")));
    for (int i = 0; i < kRows; ++i) {
        const auto &w = kWords[i % kWordCount];
        const auto &g = kGarments[(i / kWordCount) % kGarmentCount];
        const QString serial = QString::number(i / (kWordCount * kGarmentCount));
        ins.exec(Params{QStringLiteral("0001%1").arg(i, 6, 10, QLatin1Char('0')), prefix + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                        QString::fromUtf8(w[0]) + QString::fromUtf8(g[0]) + serial,
                        QString::fromLatin1(w[1]) + QString::fromLatin1(g[1]) + serial, i % 50 == 0 ? 1 : 0,
                        QStringLiteral("1000000%1").arg(i % 9 + 1)});
    }
    tx.commit();
}

struct Search {
    const char *label;
    int kind;            // search kind of the dialog; -1: the first list of a lookup (presets)
    const char *text;
};

void useEngine(const Engine &e);

// picker: the class of a shipped pick dialog, or empty for the bench goods table.
void BM_Select(benchmark::State &state, Engine engine, Search search, const char *picker = "")
{
    useEngine(engine);
    double sum = 0;
    int n = 0, rows = 0;
    for (auto _ : state) {
        std::unique_ptr<TfrmSelect> owned;
        if (*picker) {
            owned = masterdata::CreatePicker(*masterdata::FindPickerDesc(QString::fromLatin1(picker)));
        } else {
            owned = std::make_unique<TfrmSelect>();
            owned->setMDataSQL(QStringLiteral("SQLSelectBenchGoods"));
            owned->strCodeFieldName = QStringLiteral("GoodsCode");
            owned->strNameFieldName = QStringLiteral("GoodsName");
            owned->AddPinyinSearchKind();
        }
        TfrmSelect &form = *owned;
        form.strWhereSelect = QStringLiteral(" 1=1  And a.StopFlag=0 ");
        form.resize(900, 600);
        QElapsedTimer t;
        if (search.kind < 0) {
            // A lookup that found nothing: the dialog opens on code, name or pinyin code containing
            // the typed text (module SQL and columns read, list opened, grid laid out).
            form.strCodeFieldValue = form.strNameFieldValue = QString::fromUtf8(search.text);
            t.start();
            form.show();
        } else {
            form.strCodeFieldValue = QStringLiteral("no such code");   // an empty first list
            form.show();
            form.suicmbSelectType->setCurrentIndex(search.kind);
            form.suiCodeWhere->setText(QString::fromUtf8(search.text));
            t.start();
            form.siobtQueryClick();
        }
        QApplication::processEvents();   // the grid follows
        const double ms = t.nsecsElapsed() / 1e6;
        rows = form.dtsSelect.rowCount();
        sum += ms;
        ++n;
        state.SetIterationTime(ms / 1000.0);
        form.hide();
    }
    state.counters["ms"] = sum / n;
    state.counters["rows"] = rows;
    std::printf("%s, %d rows%s%s: %s \"%s\" %.1f ms, %d rows found (target < 100 ms)\n", engine.name, kRows, *picker ? ", " : "", picker,
                search.label, search.text, sum / n, rows);
}

// A lookup whose typed code names an active row: found without a dialog.
void BM_Lookup(benchmark::State &state, Engine engine, bool supplier, const char *code)
{
    useEngine(engine);
    double sum = 0;
    int n = 0;
    for (auto _ : state) {
        Dataset ds;
        QElapsedTimer t;
        t.start();
        const bool found = supplier ? masterdata::LookupOrSelectSupplier(QStringLiteral("SupplierCode"), QString::fromLatin1(code), {}, ds)
                                    : masterdata::LookupOrSelectClient(QStringLiteral("ClientCode"), QString::fromLatin1(code), {}, ds);
        const double ms = t.nsecsElapsed() / 1e6;
        if (!found)
            state.SkipWithError("not found");
        sum += ms;
        ++n;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms"] = sum / n;
    std::printf("%s, %d rows: %s lookup by code \"%s\" %.2f ms (target < 100 ms)\n", engine.name, kRows, supplier ? "supplier" : "client",
                code, sum / n);
}

// Points the shared connection at the engine's bench database, filling it on first use.
void useEngine(const Engine &e)
{
    Connection &c = DMFM().PADOConnetion1;
    if (!bench::switchScratchDatabase(c, e, QStringLiteral("bench_select")))
        return;
    db::migrate(c);
    QElapsedTimer t;
    t.start();
    createTable(c);
    db::loadModuleStore(c);
    fillPartners(c, QStringLiteral("JBSupplier"), QStringLiteral("S"));
    fillPartners(c, QStringLiteral("JBClient"), QStringLiteral("C"));
    c.exec(QStringLiteral("ANALYZE"));
    std::printf("%s: %d goods written and indexed in %.1f s\n", e.name, kRows, t.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RecordingScope messages;   // no message box may stop the run
    db::init();
    Login().OrganPinyinFlag = 2;
    static const Search searches[] = {{"keyword by name", 1, "红色衬衫"},
                                      {"keyword by code", 0, "G01234"},
                                      {"pinyin code", 2, "hscs"},
                                      {"lookup's first list (code, name or pinyin)", -1, "hscs1"},
                                      {"lookup's first list (code, name or pinyin)", -1, "红色衬衫"}};
    const std::vector<Engine> list = bench::engines();
    static const Search partnerSearches[] = {{"keyword by name", 1, "红色衬衫"},
                                             {"keyword by code", 0, "01234"},
                                             {"pinyin code", 2, "hscs"},
                                             {"lookup's first list (code, name or pinyin)", -1, "红色衬衫"}};
    for (const Engine &e : list) {
        for (const Search &s : searches)
            bench::registerManual(std::string("Select/") + e.name + "/" + s.label + "/" + s.text, 20,
                                  [e, s](benchmark::State &state) { BM_Select(state, e, s); });
        for (const char *picker : {"TfrmSelectSupplier", "TfrmSelectClient"}) {
            for (const Search &s : partnerSearches)
                bench::registerManual(std::string("Select/") + e.name + "/" + picker + "/" + s.label + "/" + s.text, 20,
                                      [e, s, picker](benchmark::State &state) { BM_Select(state, e, s, picker); });
        }
        bench::registerManual(std::string("Lookup/") + e.name + "/supplier", 50, [e](benchmark::State &state) { BM_Lookup(state, e, true, "S054321"); });
        bench::registerManual(std::string("Lookup/") + e.name + "/client", 50, [e](benchmark::State &state) { BM_Lookup(state, e, false, "C054321"); });
    }
    bench::runBenchmarks(argc, argv);
    Connection &c = DMFM().PADOConnetion1;
    for (const Engine &e : list) {
        c.close();
        bench::dropScratchDatabase(c, bench::openScratchDatabase(c, e, QStringLiteral("bench_select")));
    }
    c.close();
    if (!messages.shown.isEmpty())
        std::printf("messages shown: %s\n", qPrintable(messages.texts().join(QLatin1Char('|'))));
    return 0;
}
