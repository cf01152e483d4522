// honeycomb-server: the reference game server on its own command line.

#include "server/Clock.h"
#include "server/DemoPlayers.h"
#include "server/GameServer.h"
#include "server/ServerConfig.h"
#include "server/ServerOptions.h"
#include "server/ShiftedClock.h"
#include "server/admin/ConsoleServer.h"
#include "server/admin/OperatorCommand.h"
#include "server/boards/OpenBoards.h"
#include "server/store/OpenStore.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

// Takes the process from its command line to shutdown. Configuration, clock, demo players, store
// and boards are settled in that order, because each later step takes what the earlier ones
// produced; then the boards are rebuilt and the process ends, or the server runs until a stop
// signal. The `operator` subcommand branches off before any flag is parsed. Store and boards move
// into the GameServer, and the console borrows that server's service and metrics, so it starts
// after the server and stops before it. Exit codes: 1 for failed seeding or rebuilding, 2 for bad
// input, 3 for an unusable store or boards, 4 for a failed start.
int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "operator") {
        return server::admin::RunOperatorCommand(std::vector<std::string>(argv + 2, argv + argc), std::cin,
                                                 isatty(STDIN_FILENO) != 0, stdout, stderr);
    }
    std::string error;
    auto options = server::ServerOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "honeycomb-server: %s\n%s", error.c_str(),
                     server::ServerOptions::Usage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(server::ServerOptions::Usage().c_str(), stdout);
        return 0;
    }
    auto config = options->configPath ? server::ServerConfig::Load(*options->configPath, error)
                                      : std::optional(server::ServerConfig::Defaults());
    if (!config) {
        std::fprintf(stderr, "honeycomb-server: bad configuration: %s\n", error.c_str());
        return 2;
    }
    // The flag replaces the configured proxies, it does not add to them. This has to happen before
    // `config` is moved into the GameServer.
    if (options->trustedProxies) config->connections.trustedProxies = *options->trustedProxies;
    // SIGINT and SIGTERM are taken by sigwait below, never by a handler: stopping is not signal-safe.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A thread inherits the signal mask of the one that creates it, so the block has to come
    // before the store, the server or the console starts any. A thread with these signals
    // unblocked could take one with its default action, and the process would end without the
    // stops at the bottom.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    server::GameServer::RaiseFileLimit();
    server::SystemClock systemClock;
    std::int64_t offsetMs = options->clockOffsetSeconds * 1000;
    if (options->clockAt) {
        auto at = server::ShiftedClock::ParseLocal(*options->clockAt, config->utcOffsetMinutes);
        if (!at) {
            std::fprintf(stderr, "honeycomb-server: --clock-at %s is no moment\n", options->clockAt->c_str());
            return 2;
        }
        // A fixed moment becomes an offset, so time still runs on from it: a moment of 5,000,000
        // ms with the machine at 2,000,000 ms gives 3,000,000 ms. It takes the place of
        // clockOffsetSeconds when both are set.
        offsetMs = *at - systemClock.NowMs();
    }
    server::ShiftedClock clock(systemClock, offsetMs);
    if (offsetMs != 0)
        std::fprintf(stderr, "honeycomb-server: the clock runs %lld s off the machine's\n",
                     static_cast<long long>(offsetMs / 1000));
    const bool sqlite = options->store == "sqlite";
    if (options->demoPlayers && !sqlite) {
        std::fprintf(stderr, "honeycomb-server: --demo-players needs --store sqlite\n");
        return 2;
    }
    if (options->demoPlayers) {
        server::DemoPlayers::Options demo;
        demo.count = *options->demoPlayers;
        // The wildcard address is one to listen on, not one to put in a link, so avatar links name
        // loopback instead; another host is used as given.
        const std::string host = options->host == "0.0.0.0" ? "127.0.0.1" : options->host;
        demo.avatarBase = "http://" + host + ":" + std::to_string(options->port);
        const int made = server::DemoPlayers::Seed(options->dbPath, *config, clock, demo, error);
        if (made < 0) {
            std::fprintf(stderr, "honeycomb-server: demo players: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "honeycomb-server: %d demo players added\n", made);
    }
    // Demo players are seeded above, before the store is opened: a SQLite file is this process's alone.
    const std::string storeName = sqlite ? options->dbPath : options->store;
    char hostName[256] = {};
    // One byte less than the zero-filled buffer, so the name ends in a zero even when it had to be
    // cut short.
    gethostname(hostName, sizeof hostName - 1);
    const std::string instance = std::string(hostName) + ":" + std::to_string(options->port);
    auto store = server::OpenStore(
        options->store, {options->dbPath, config->rankUnverifiedScores, options->paymentLedger, instance},
        error);
    // Boards are opened only when there is a store, so `error` still holds the reason of whichever
    // failed first. A store returned with its own error() set passes this check: the rebuild tests
    // for it itself, and serving relies on service().ok().
    auto boards = store ? server::OpenBoards(options->boards, error) : nullptr;
    if (!store || !boards) {
        std::fprintf(stderr, "honeycomb-server: %s\n", error.c_str());
        return 3;
    }
    if (options->rebuildBoards) {
        if (!store->error().empty()) {
            std::fprintf(stderr, "honeycomb-server: cannot use the store %s: %s\n", storeName.c_str(),
                         store->error().c_str());
            return 3;
        }
        auto connection = store->Connect();
        long long rows = 0;
        bool rebuilt = false;
        try {
            // The boards pull the rows through the callback while the store streams them, so the
            // players are not gathered in a list first. A StoreError on the way leaves `rebuilt`
            // false and ends in the failure exit below.
            rebuilt =
                connection && boards->Rebuild([&](const std::function<void(const server::BoardRow&)>& visit) {
                    connection->ForEachBoardRow([&](const server::BoardRow& row) {
                        ++rows;
                        visit(row);
                    });
                });
        } catch (const server::StoreError& failure) {
            std::fprintf(stderr, "honeycomb-server: the store failed: %s\n", failure.what());
        }
        if (!rebuilt) {
            std::fprintf(stderr, "honeycomb-server: the boards were not rebuilt%s%s\n",
                         boards->lastError().empty() ? "" : ": ", boards->lastError().c_str());
            return 1;
        }
        std::fprintf(stderr, "honeycomb-server: boards rebuilt from %lld players\n", rows);
        return 0;
    }
    server::GameServer gameServer(std::move(store), std::move(boards), storeName, std::move(*config), clock);
    if (!gameServer.service().ok()) {
        std::fprintf(stderr, "honeycomb-server: cannot use the %s %s: %s\n", sqlite ? "database" : "store",
                     storeName.c_str(), gameServer.service().error().c_str());
        return 3;
    }
    if (!options->webRoot.empty()) {
        std::string problem;
        auto files = server::StaticFiles::Load(options->webRoot, problem);
        if (!files) {
            std::fprintf(stderr, "honeycomb-server: %s\n", problem.c_str());
            return 2;
        }
        std::fprintf(stderr, "honeycomb-server: serving %zu files of %s at /\n", files->count(),
                     options->webRoot.c_str());
        gameServer.ServeFiles(std::move(files));
    }
    // A file-size limit makes a write fail with an error (answered -4) instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!gameServer.Start(options->host, options->port)) {
        // The message names the address and port, and asks after another server when the port is in use.
        std::fprintf(stderr, "honeycomb-server: %s\n", gameServer.error().c_str());
        return 4;
    }
    std::fprintf(stderr, "honeycomb-server: serving http://%s:%d/api (%s %s, boards %s)\n",
                 options->host.c_str(), gameServer.port(), sqlite ? "database" : "store", storeName.c_str(),
                 options->boards.c_str());
    std::unique_ptr<server::admin::ConsoleServer> console;
    if (options->adminPort) {
        const bool loopback =
            server::admin::IsLoopback(options->adminHost) || options->adminHost == "localhost";
        console = std::make_unique<server::admin::ConsoleServer>(gameServer.service(), &gameServer.metrics(),
                                                                 clock, !loopback);
        if (!console->Start(options->adminHost, *options->adminPort)) {
            std::fprintf(stderr, "honeycomb-server: %s\n", console->error().c_str());
            // The game server is already answering requests at this point, so it is stopped before
            // the process gives up.
            gameServer.Stop();
            return 4;
        }
        std::fprintf(stderr, "honeycomb-server: operators' console at http://%s:%d/%s\n",
                     options->adminHost.c_str(), console->port(),
                     loopback ? "" : " (reachable from other machines)");
    }
    int received = 0;
    // The main thread waits here for the rest of the run. A signal that came during start-up
    // stayed pending because it was blocked, and ends the wait at once.
    sigwait(&stopSignals, &received);
    if (console) console->Stop();
    gameServer.Stop();
    return 0;
}
