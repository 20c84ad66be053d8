// Production planning on each engine: expanding a bill of materials of 5 levels x 10 components
// (target: under 50 ms), and the requirement consolidation's run over 1,000 sales-order lines in
// a set of 10,000 goods (target: under 3 s).
#include "benchengines.h"
#include "generator/accountgen.h"

#include "tavro/database/accountdb.h"
#include "tavro/database/production.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/platform/dataset.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

using namespace tavro;
using namespace tavro::bench;

namespace {

// Generates two kinds of planning data and times the production code on them. The bill of
// materials benchmark expands the product B000, optionally also writing the rows the browser
// needs; the consolidation benchmark marks open sales-order lines as selected and runs the
// requirement calculation over them. Each body works in a scratch database of its own, filled
// before the timed loop and dropped after it. The data follows from loop counters and today's
// date, so sizes and quantities are the same in each run.
constexpr int kLevels = 5;
constexpr int kComponents = 10;
constexpr int kGoods = 10000;
constexpr int kOrders = 100;
constexpr int kLinesPerOrder = 10;

// Level digit followed by a two-digit position: level 1, position 3 gives B103, and the product
// itself is B000. The numbers stay unambiguous while levels have one digit and positions at most
// two. B000 is also written out literally in fillBom and BM_ExpandBom.
QString bomGoods(int level, int i)
{
    return QStringLiteral("B%1%2").arg(level).arg(i, 2, 10, QLatin1Char('0'));
}

// A product over 5 levels: every goods of a level is made of the 10 goods of the next, so the
// expansion walks 10 + 100 + ... + 100,000 nodes. With onePath, only the first goods of each
// level has components (51 nodes).
void fillBom(Connection &c, bool onePath)
{
    Transaction t(c);
    // Clears the component rows so that the expansion sees only the tree built here.
    c.exec(QStringLiteral("DELETE FROM JBGoodsCombine"));
    Connection::Statement goods(c, QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CombineFlag, StopFlag) "
                                                  "VALUES (?, ?, ?, '件', 1, 0)"));
    // The goods are inserted only when the product is missing, so a second call on the same
    // database replaces the tree without meeting duplicate keys. The loop runs up to and including
    // the last level: 1 + 5 x 10 = 51 goods.
    if (!c.scalar(QStringLiteral("SELECT COUNT(*) FROM JBGoods WHERE GoodsNo='B000'")).toInt()) {
        for (int level = 0; level <= kLevels; ++level)
            for (int i = 0; i < (level == 0 ? 1 : kComponents); ++i)
                goods.exec(Params{bomGoods(level, i), bomGoods(level, i), QStringLiteral("物料%1-%2").arg(level).arg(i)});
    }
    Connection::Statement bom(c, QStringLiteral("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) VALUES (?, ?, ?, 1)"));
    // Stops one level short, because each row links a goods to one on the next level. The full
    // tree needs only 10 + 4 x 100 = 410 rows, yet expands to 111,110 nodes below the product
    // since components are shared; one path needs 50 rows. Quantities cycle through 1, 2 and 3.
    for (int level = 0; level < kLevels; ++level)
        for (int p = 0; p < (level == 0 ? 1 : (onePath ? 1 : kComponents)); ++p)
            for (int i = 0; i < kComponents; ++i)
                bom.exec(Params{bomGoods(level, p), bomGoods(level + 1, i), 1.0 + i % 3});
    t.commit();
}

// The expansion alone, or the browser's query: the expansion and its per-connection AA rows.
void BM_ExpandBom(benchmark::State &state, Engine engine, bool onePath, bool browser)
{
    Connection c;
    const QString db = openScratchDatabase(c, engine, QStringLiteral("bomexpand"));
    db::init();
    db::migrate(c);
    fillBom(c, onePath);
    double total = 0;
    qsizetype nodes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QList<db::BomNode> expansion = db::ExpandBom(c, QStringLiteral("B000"));
        // The scratch rows are written inside the timed part, so the browser variants measure both
        // steps together.
        if (browser)
            documents::FillBomScratch(c, expansion);
        // Only the count of the last pass is kept; the tree does not change between passes.
        nodes = expansion.size();
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    std::printf("%s: bill of materials %d levels x %d components (%s%s): %lld nodes in %.1f ms\n", engine.name, kLevels, kComponents,
                onePath ? "one path" : "full tree", browser ? ", with the browser's AA rows" : "", static_cast<long long>(nodes),
                total / double(state.iterations()));
    state.counters["nodes"] = double(nodes);
    dropScratchDatabase(c, db);
}

// 10,000 goods made by bills of materials, stock of every other one in a planning store, 100
// approved sales orders of 10 lines (1,000 lines over 1,000 goods) delivered over 60 days, and
// approved plans bringing in some of those goods.
void fillPlanningSet(Connection &c)
{
    Transaction t(c);
    c.exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, MrpFlag) VALUES ('ST1', '01', '成品仓', 1)"));
    c.exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientCode, ClientName) VALUES ('KH1', 'KH1', '客户')"));
    Connection::Statement goods(c, QStringLiteral("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CombineFlag, StopFlag, MinStorage) "
                                                  "VALUES (?, ?, ?, '件', 1, 0, 5)"));
    Connection::Statement stock(c, QStringLiteral("INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity) VALUES (?, 'ST1', ?)"));
    for (int i = 1; i <= kGoods; ++i) {
        goods.exec(Params{goodsNo(i), QStringLiteral("HP%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i)});
        // Even-numbered goods get 0 to 38 pieces: goods 2 has 2, below the minimum of 5, goods 38
        // has 38 and goods 40 has 0. Odd ones have no stock row at all.
        if (i % 2 == 0)
            stock.exec(Params{goodsNo(i), double(i % 40)});
    }
    const QDate today = QDate::currentDate();
    Connection::Statement order(c, QStringLiteral("INSERT INTO XSOrder (OrderNo, OrderDate, DeliveryDate, ClientNo, StoreNo, CheckFlag) "
                                                  "VALUES (?, ?, ?, 'KH1', 'ST1', 1)"));
    Connection::Statement line(c, QStringLiteral("INSERT INTO XSOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES (?, ?, ?, ?)"));
    Connection::Statement plan(c, QStringLiteral("INSERT INTO SCMPlan (OrderNo, OrderDate, GoodsNo, Quantity, ManuQuantity, FinishDate, CheckFlag) "
                                                 "VALUES (?, ?, ?, 30, 0, ?, 1)"));
    for (int o = 0; o < kOrders; ++o) {
        const QString no = QStringLiteral("XD%1").arg(o, 6, 10, QLatin1Char('0'));
        // Order 0 is due tomorrow, order 59 in 60 days, and order 60 tomorrow again.
        const QDate delivery = today.addDays(1 + o % 60);
        order.exec(Params{no, today.toString(Qt::ISODate), delivery.toString(Qt::ISODate)});
        for (int l = 0; l < kLinesPerOrder; ++l) {
            // Evaluated from left to right, so the line's running number is multiplied by 7 before
            // the remainder is taken. Running numbers 0 to 999 give goods 1, 8, 15 up to 6994,
            // which makes 1,000 different goods without wrapping round.
            const int g = 1 + (o * kLinesPerOrder + l) * 7 % kGoods;
            line.exec(Params{no, l + 1, goodsNo(g), 10.0 + l * 3});
            if (l % 4 == 0)
                plan.exec(Params{QStringLiteral("JH%1-%2").arg(o).arg(l), today.toString(Qt::ISODate), goodsNo(g),
                                 delivery.addDays(-3).toString(Qt::ISODate)});
        }
    }
    t.commit();
}

// The order lines are read and selected once, before the clock starts; each pass then runs the
// consolidation on the same dataset. The suggestions reported are the rows returned by the last
// pass.
void BM_Consolidation(benchmark::State &state, Engine engine)
{
    Connection c;
    const QString db = openScratchDatabase(c, engine, QStringLiteral("consolidation"));
    db::init();
    db::migrate(c);
    fillPlanningSet(c);
    const documents::Session s = generatorSession(c);
    const QDate today = QDate::currentDate();
    // A range far wider than the generated deliveries, which end 60 days from today, so the dates
    // exclude none of the lines.
    Dataset lines = documents::OpenSalesOrderLines(c, QDate(1899, 1, 1), today.addDays(3650));
    // Sets the selection column on each line, as a user choosing the whole list would, so that the
    // full 1,000 lines enter the calculation.
    for (int r = 0; r < lines.rowCount(); ++r)
        lines.setValue(r, QStringLiteral("btSelect"), 1);
    double total = 0;
    int suggestions = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        suggestions = documents::RunRequirementConsolidation(s, lines, true).rowCount();
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    // The line count printed comes from the dataset and not from the constants, so it shows what
    // was really consolidated.
    std::printf("%s: consolidation of %d sales-order lines among %d goods: %d suggestions in %.1f ms\n", engine.name, int(lines.rowCount()),
                kGoods, suggestions, total / double(state.iterations()));
    state.counters["suggestions"] = suggestions;
    dropScratchDatabase(c, db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const Engine &e : engines()) {
        // The two flags are onePath and browser, in that order. The full tree with the browser's
        // rows is registered with 3 runs where the other expansions have 10.
        registerManual(std::string("ExpandBom/FullTree/") + e.name, 10, [e](benchmark::State &state) { BM_ExpandBom(state, e, false, false); });
        registerManual(std::string("ExpandBom/OnePath/") + e.name, 10, [e](benchmark::State &state) { BM_ExpandBom(state, e, true, false); });
        registerManual(std::string("BrowserQuery/FullTree/") + e.name, 3, [e](benchmark::State &state) { BM_ExpandBom(state, e, false, true); });
        registerManual(std::string("BrowserQuery/OnePath/") + e.name, 10, [e](benchmark::State &state) { BM_ExpandBom(state, e, true, true); });
        registerManual(std::string("Consolidation/") + e.name, 3, [e](benchmark::State &state) { BM_Consolidation(state, e); });
    }
    return runBenchmarks(argc, argv);
}
