#pragma once

// The frame of the kill tests' second programs: runs one piece of till work, counting the
// statements and commits from the moment the work arms the counter, and kills the process dead at
// the given one, as a till losing power would stop. A run that goes through prints
// "statements: N"; a refusal prints "error: " and its text.

#include "tavro/platform/commithook.h"
#include "tavro/platform/connection.h"
#include "tavro/pos/posdata.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace tavro::test {

// body gets the arguments and the switch that starts the count; it returns the exit code.
inline int runKillableChild(int argc, char **argv, int killAtArg, const std::function<int(const QStringList &, bool &armed)> &body)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() <= killAtArg)
        return 2;
    static bool armed = false;
    static int statements = 0;
    static int killAt = a.at(killAtArg).toInt();
    // Every statement and every commit is a point to stop at, so a run can also end between the
    // commits of the server and the till's file.
    const auto point = [] {
        if (armed && ++statements == killAt)
            ::kill(::getpid(), SIGKILL);
    };
    Connection::setStatementHook(point);
    setCommitHook(point);
    int rc = 0;
    try {
        rc = body(a, armed);
        if (rc == 0)
            std::printf("statements: %d\n", statements);
    } catch (const UserError &e) {
        std::printf("error: %s\n", e.text().toUtf8().constData());
        rc = 1;
    }
    std::fflush(stdout);
    // The till's connections are program-wide: closed here, before the drivers go.
    pos::DMFM().conServer.close();
    pos::DMFM().conClient.close();
    return rc;
}

} // namespace tavro::test
