#pragma once

#include "tavro/database/accountdb.h"
#include "tavro/test/engines.h"

namespace tavro::servicestest {

// An account set with the real schema and its seed rows on the engine under test (conn).
class ServicesTest : public tavro::test::EngineTest {
protected:
    void SetUp() override
    {
        // Before the connection opens: it registers the SQL functions that exist then.
        db::init();
        // Cases start from a copy of one migrated set.
        SetUpPrepared(QStringLiteral("migrated"), [](Connection &c) { db::migrate(c); });
    }
};

} // namespace tavro::servicestest
