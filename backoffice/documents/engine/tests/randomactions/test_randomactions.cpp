// Random sequences of user actions over every kind keep the books balanced: a fixed set of seeds
// in every run, more through TAVRO_RANDOM_SEEDS ("40" for seeds 1..40, "7,100-120" for those).
#include "randomactions.h"

#include <QProcessEnvironment>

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
    return n > 0 ? n : 40;
}

} // namespace

TEST_P(RandomActions, EverySequenceKeepsTheBooks)
{
    bool fresh = true;
    for (unsigned seed : seeds()) {
        if (!fresh)
            restart();
        fresh = false;
        runSeed(seed, steps());
    }
}

TAVRO_INSTANTIATE_ENGINES(RandomActions);
