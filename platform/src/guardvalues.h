#pragma once

#include <QtGlobal>
#include <algorithm>

namespace tavro::guard {

// The cap on a value a guarded read builds, on either engine: a fixed budget of work spread over
// the steps of the text that can each go through a whole value in one row (where the engine looks
// for no cancel), never above the largest. The same text gets the same cap on any machine under
// any load; only its time limit depends on the machine.
inline qint64 valueLimitFor(qint64 steps, qint64 budget, qint64 largest)
{
    return std::clamp<qint64>(budget / std::max<qint64>(1, steps), 1, largest);
}

} // namespace tavro::guard
