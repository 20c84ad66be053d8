// Random sequences of user actions over every kind keep the books balanced: a fixed set of seeds
// in every run, more through TAVRO_RANDOM_SEEDS ("40" for seeds 1..40, "7,100-120" for those).
#include "randomactions.h"

#include <QProcessEnvironment>

#include <iostream>

using namespace tavro;
using namespace tavro::randomtest;

namespace {

// The seeds of TAVRO_RANDOM_SEEDS, or the fixed set.
std::vector<unsigned> seeds()
{
    const QString text = qEnvironmentVariable("TAVRO_RANDOM_SEEDS").trimmed();
    std::vector<unsigned> out;
    if (text.isEmpty()) {
        for (unsigned s = 1; s <= 16; ++s)
            out.push_back(s);
        return out;
    }
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('-'))) {
        for (unsigned s = 1; s <= text.toUInt(); ++s)
            out.push_back(s);
        return out;
    }
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const unsigned from = part.section(QLatin1Char('-'), 0, 0).trimmed().toUInt();
        const unsigned to = part.contains(QLatin1Char('-')) ? part.section(QLatin1Char('-'), 1, 1).trimmed().toUInt() : from;
        for (unsigned s = from; s <= to; ++s)
            out.push_back(s);
    }
    return out;
}

int steps()
{
    const int n = qEnvironmentVariableIntValue("TAVRO_RANDOM_STEPS");
    return n > 0 ? n : 50;
}

} // namespace

// Each run ends with what it did, kind by kind; over the fixed seeds every kind x verb the tours
// reach is accepted at least once.
TEST_P(RandomActions, EverySequenceKeepsTheBooks)
{
    bool fresh = true;
    for (unsigned seed : seeds()) {
        if (!fresh)
            restart();
        fresh = false;
        runSeed(seed, steps());
    }
    std::cout << tally.table() << std::flush;
    if (!qEnvironmentVariableIsEmpty("TAVRO_RANDOM_SEEDS") || qEnvironmentVariableIsSet("TAVRO_RANDOM_STEPS"))
        return;
    for (const auto &[k, v] : touredPairs())
        if (tally.accepted(k, v) == 0)
            ADD_FAILURE() << name(k) << " x " << name(v) << " was never accepted over the fixed seeds";
}

// Sequences the seeds found once, as they were printed, each from a fresh set.
TEST_P(RandomActions, FoundSequencesKeepTheBooks)
{
    const std::vector<std::vector<Action>> found = {
        // a return's generated return-in reversed alone, then the return
        {{V::New, K::SalesReturn, 2, 13}, {V::Approve, K::SalesReturn, 0, 0}, {V::Red, K::Delivery, 0, 19}, {V::Red, K::SalesReturn, 3, 9}},
        // a whole take-over of an order with goods kept without colours and sizes
        {{V::New, K::PurchaseOrder, 0, 0}, {V::Approve, K::PurchaseOrder, 0, 3}, {V::TakeOver, K::Receipt, 0, 0}, {V::Approve, K::Receipt, 0, 26}},
        // a delivery's header totals
        {{V::New, K::Delivery, 0, 7}},
        // a 货款结清 return whose generated settlement was reversed alone, then the return
        {{V::New, K::PurchaseReturn, 2, 11}, {V::Approve, K::PurchaseReturn, 2, 28}, {V::Red, K::SupplierPayment, 0, 28}, {V::Red, K::PurchaseReturn, 2, 18}},
        // a 货款结清 return or order un-approved after its generated return-out or delivery was
        // reversed alone
        {{V::New, K::PurchaseReturn, 1, 3}, {V::Approve, K::PurchaseReturn, 0, 16}, {V::Red, K::Receipt, 2, 3}, {V::Unapprove, K::PurchaseReturn, 2, 10}},
        {{V::New, K::SalesOrder, 1, 23}, {V::Approve, K::SalesOrder, 0, 20}, {V::Red, K::Delivery, 2, 31}, {V::Unapprove, K::SalesOrder, 1, 16}},
        // a return beyond what was delivered
        {{V::New, K::SalesOrder, 0, 25}, {V::Approve, K::SalesOrder, 0, 8}, {V::ReturnOf, K::SalesReturn, 2, 35}, {V::Approve, K::SalesReturn, 0, 38}},
        // a web-shop delivery the download took over (its goods left the store then), edited or
        // deleted
        {{V::New, K::WebOrder, 0, 72}, {V::New, K::WebDelivery, 0, 0}, {V::Edit, K::WebDelivery, 0, 1}},
        {{V::New, K::WebOrder, 0, 72}, {V::New, K::WebDelivery, 0, 0}, {V::Delete, K::WebDelivery, 0, 0}},
        // a delivery settled with money ("结款"), then edited below what it settles
        {{V::New, K::SalesOrder, 0, 8}, {V::Approve, K::SalesOrder, 0, 0}, {V::TakeOver, K::Delivery, 0, 6, 1}, {V::Edit, K::Delivery, 0, 0},
         {V::Approve, K::Delivery, 0, 0}},
    };
    bool fresh = true;
    for (const std::vector<Action> &actions : found) {
        if (!fresh)
            restart();
        fresh = false;
        expectPlays(actions);
    }
}

TAVRO_INSTANTIATE_ENGINES(RandomActions);
