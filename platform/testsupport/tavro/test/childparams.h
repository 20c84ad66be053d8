#pragma once

// The connection settings a test's second program is started with: the engine's server, the
// server's database and the embedded engine's data folder as arguments; the server's login from
// the test environment.

#include "tavro/platform/connection.h"

namespace tavro::test {

inline ConnectParams childConnectParams(const QString &server, const QString &pgDatabase, const QString &dataFolder)
{
    ConnectParams p;
    p.server = server;
    p.pgDatabase = pgDatabase;
    p.dataFolder = dataFolder;
    p.user = qEnvironmentVariable("TAVRO_TEST_PG_USER", QStringLiteral("postgres"));
    p.password = qEnvironmentVariable("TAVRO_TEST_PG_PASSWORD");
    return p;
}

} // namespace tavro::test
