#pragma once

#include <memory>
#include <sqlite3.h>

namespace tavro {
struct GuardClock;
}

namespace tavro::sqlitebuiltins {

// The platform's functions and collation on a connection: its own (GetDate, the registry's), and
// in place of the engine's those a guarded read's clock must be asked inside (on long values a
// call of the engine's runs past any time limit) or whose result the read's value cap holds.
class Functions {
public:
    explicit Functions(GuardClock *clock);
    ~Functions();
    Functions(const Functions &) = delete;
    Functions &operator=(const Functions &) = delete;

    void install(sqlite3 *h);

private:
    struct Engine;
    GuardClock *m_clock = nullptr;
    std::unique_ptr<Engine> m_engine;
};

} // namespace tavro::sqlitebuiltins
