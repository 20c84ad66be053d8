#pragma once

// What the approval benchmarks share: numbers drawn by the hand-written SQL, timing, and the
// engine and hand-written means with their ratios.
#include "benchengines.h"
#include "generator/accountgen.h"

#include "tavro/database/accountdb.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace tavro::bench {

inline QString drawNumber(Connection &c, const QString &bill, const QString &prefix)
{
    c.exec(QStringLiteral("UPDATE JBBill SET OrderNo=COALESCE(OrderNo,0)+1 WHERE BillName=?"), Params{bill});
    return prefix + QStringLiteral("%1").arg(c.scalar(QStringLiteral("SELECT OrderNo FROM JBBill WHERE BillName=?"), Params{bill}).toInt(), 6, 10,
                                             QLatin1Char('0'));
}

// A scratch account set holding the generator's master data, 2,000 goods in colors x sizes; returns
// the database to drop afterwards.
inline QString openGeneratedSet(Connection &c, const Engine &engine, const QString &prefix, int colors, int sizes)
{
    const QString db = openScratchDatabase(c, engine, prefix);
    db::init();
    db::migrate(c);
    GenerationSize size;
    size.goods = 2000;
    size.colors = colors;
    size.sizes = sizes;
    generateMasterData(c, size);
    return db;
}

// The goods totals of the document's store moved by its lines (sign "+" or "-") on the quantity
// grid, with their stock value at the goods' cost as it now stands, as the engine keeps every
// stock row's value; where the posting moved the cost (costMoved), the goods' rows in other stores
// are restated at it where they differ.
inline void postGoodsTotals(Connection &c, const QString &sign, const QString &lines, const QString &header, const QString &no, const NamedParams &np,
                            bool costMoved)
{
    c.exec(QStringLiteral("UPDATE CKCurrStore SET Quantity=GridRound(CKCurrStore.Quantity%1x.Q, 4), CostPrice=x.C, "
                          "Amount=GridRound(CKCurrStore.Quantity%1x.Q, 4)*x.C FROM (SELECT h.StoreNo, d.GoodsNo, SUM(d.Quantity) AS Q, "
                          "MIN(g.CostPrice) AS C FROM %2 d JOIN %3 h ON h.OrderNo=d.OrderNo JOIN JBGoods g ON g.GoodsNo=d.GoodsNo "
                          "WHERE d.OrderNo=%4 GROUP BY h.StoreNo, d.GoodsNo) x WHERE CKCurrStore.StoreNo=x.StoreNo AND CKCurrStore.GoodsNo=x.GoodsNo")
               .arg(sign, lines, header, no),
           np);
    if (!costMoved)
        return;
    c.exec(QStringLiteral("UPDATE CKCurrStore SET CostPrice=g.CostPrice, Amount=CKCurrStore.Quantity*g.CostPrice FROM JBGoods g "
                          "WHERE g.GoodsNo=CKCurrStore.GoodsNo AND CKCurrStore.GoodsNo IN (SELECT GoodsNo FROM %1 WHERE OrderNo=%3) "
                          "AND CKCurrStore.StoreNo<>(SELECT StoreNo FROM %2 WHERE OrderNo=%3) "
                          "AND (CKCurrStore.CostPrice<>g.CostPrice OR CKCurrStore.Amount<>CKCurrStore.Quantity*g.CostPrice)")
               .arg(lines, header, no),
           np);
}

template <class Fn> double timed(Fn &&fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

// The embedded engine's log is folded into the database before each timed step, so that no step
// pays for folding in what the steps before it wrote (which step crossed the log's limit decided
// who paid for all of them).
inline void settleLog(Connection &c, const Engine &engine)
{
    if (engine.params.isEmbedded())
        c.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

// Engine and hand-written times of approvals and un-approvals, per round. On a shared, busy
// machine a round that met a burst of load says little: the figures are the medians of the rounds.
struct ApprovalTimes {
    std::vector<double> engApprove, engUnapprove, handApprove, handUnapprove;
    int rounds = 0;

    static double median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    void add(benchmark::State &state, double ea, double ha, double hu, double eu)
    {
        engApprove.push_back(ea);
        engUnapprove.push_back(eu);
        handApprove.push_back(ha);
        handUnapprove.push_back(hu);
        ++rounds;
        state.SetIterationTime((ea + eu) / 1000.0);
    }

    // One round: the engine's and the hand-written approval, then both un-approvals, each timed
    // after the log is settled. Who goes first changes from round to round: a step that follows
    // another's writes to the same rows pays for what they left behind (on the server, the row
    // versions the other step made dead), and alternating shares that between the two sides.
    template <class Settle, class EA, class HA, class HU, class EU>
    void timeRound(benchmark::State &state, Settle &&settle, EA &&engineApprove, HA &&approveByHand, HU &&unapproveByHand, EU &&engineUnapprove)
    {
        const auto step = [&](auto &&fn) {
            settle();
            return timed(fn);
        };
        double ea = 0, ha = 0, hu = 0, eu = 0;
        if (rounds % 2 == 0) {
            ea = step(engineApprove);
            ha = step(approveByHand);
            hu = step(unapproveByHand);
            eu = step(engineUnapprove);
        } else {
            ha = step(approveByHand);
            ea = step(engineApprove);
            eu = step(engineUnapprove);
            hu = step(unapproveByHand);
        }
        add(state, ea, ha, hu, eu);
    }

    // Counters of the run and one line of figures ("<engine>: <what>: approve ... "), medians of the rounds.
    void report(benchmark::State &state, const char *engine, const QString &what, const QString &extra = {}) const
    {
        const double ea = median(engApprove), eu = median(engUnapprove), ha = median(handApprove), hu = median(handUnapprove);
        state.counters["approve_ms"] = ea;
        state.counters["unapprove_ms"] = eu;
        state.counters["approve_ratio"] = ea / ha;
        state.counters["unapprove_ratio"] = eu / hu;
        std::printf("%s: %s: approve %.1f ms (hand-written %.1f ms, ratio %.2f); un-approve %.1f ms (hand-written %.1f ms, ratio %.2f)%s\n",
                    engine, qPrintable(what), ea, ha, ea / ha, eu, hu, eu / hu, qPrintable(extra));
    }
};

} // namespace tavro::bench
