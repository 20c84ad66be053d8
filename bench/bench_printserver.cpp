// The handhelds' print server taking 100 requests sent at the same moment from 100 connections;
// prints the mean time until every request has reached the window, and any refused.
#include "benchengines.h"

#include "tavro/links/pdaprint.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <cstdio>
#include <memory>

using namespace tavro;
using namespace tavro::links;

namespace {

// Opens many client sockets on the loopback address and counts what the server signals back. The
// sockets live on the event loop of the benchmark's own thread, so connecting and sending go ahead
// only while processEvents is called. Server and signal handlers are set up once; the counters are
// reset and the sockets made anew in each round.
constexpr int kClients = 100;

void BM_HundredHandhelds(benchmark::State &state)
{
    links::PdaPrintServer server;
    // Port 0 lets the system pick a free port, which the clients read back through serverPort.
    if (!server.listen(QStringLiteral("127.0.0.1"), 0)) {
        state.SkipWithError("cannot listen on 127.0.0.1");
        return;
    }
    int got = 0, refused = 0;
    QObject::connect(&server, &PdaPrintServer::requestReceived, [&](const PdaRequest &, const QString &) { ++got; });
    QObject::connect(&server, &PdaPrintServer::requestRefused, [&](const QString &, const QString &) { ++refused; });
    double total = 0;
    int rounds = 0;
    for (auto _ : state) {
        got = refused = 0;
        QElapsedTimer t;
        t.start();
        // Declared inside the round, so the sockets stay open until the time is taken and are
        // destroyed before the next round.
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < kClients; ++i) {
            auto *s = new QTcpSocket;
            // connectToHost returns before the connection stands, so the request is written from
            // the connected signal.
            QObject::connect(s, &QTcpSocket::connected, s, [s, i] { s->write("1XS" + QByteArray::number(i) + "\r\n"); });
            s->connectToHost(QHostAddress::LocalHost, server.serverPort());
            clients.emplace_back(s);
        }
        QDeadlineTimer deadline(30000);
        // A refused request counts as answered. One that gets neither signal would keep the loop
        // waiting, hence the 30 second limit.
        while (got + refused < kClients && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        total += ms;
        ++rounds;
        if (got != kClients)
            std::printf("round %d: %d taken, %d refused\n", rounds, got, refused);
    }
    std::printf("print server: %d concurrent requests %.1f ms, %d taken, %d refused in the last round\n", kClients, total / rounds, got,
                refused);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::registerManual("PrintServer/HundredHandhelds", 20, [](benchmark::State &state) { BM_HundredHandhelds(state); });
    return bench::runBenchmarks(argc, argv);
}
