#pragma once

// What the approval benchmarks share: numbers drawn by the hand-written SQL, timing, and the
// engine and hand-written means with their ratios.
#include "benchengines.h"
#include "generator/accountgen.h"

#include "tavro/database/accountdb.h"

#include <QElapsedTimer>
#include <cstdio>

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

// Engine and hand-written times of approvals and un-approvals, summed over the rounds.
struct ApprovalTimes {
    double engApprove = 0, engUnapprove = 0, handApprove = 0, handUnapprove = 0;
    int rounds = 0;

    void add(benchmark::State &state, double ea, double ha, double hu, double eu)
    {
        engApprove += ea;
        engUnapprove += eu;
        handApprove += ha;
        handUnapprove += hu;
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

    // Counters of the run and one line of figures ("<engine>: <what>: approve ... ").
    void report(benchmark::State &state, const char *engine, const QString &what, const QString &extra = {}) const
    {
        const int n = rounds ? rounds : 1;
        state.counters["approve_ms"] = engApprove / n;
        state.counters["unapprove_ms"] = engUnapprove / n;
        state.counters["approve_ratio"] = engApprove / handApprove;
        state.counters["unapprove_ratio"] = engUnapprove / handUnapprove;
        std::printf("%s: %s: approve %.1f ms (hand-written %.1f ms, ratio %.2f); un-approve %.1f ms (hand-written %.1f ms, ratio %.2f)%s\n",
                    engine, qPrintable(what), engApprove / n, handApprove / n, engApprove / handApprove, engUnapprove / n, handUnapprove / n,
                    engUnapprove / handUnapprove, qPrintable(extra));
    }
};

} // namespace tavro::bench
