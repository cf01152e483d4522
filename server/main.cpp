// honeycomb-server: the reference game server on its own command line.

#include "server/Clock.h"
#include "server/GameServer.h"
#include "server/ServerConfig.h"
#include "server/ServerOptions.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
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
        std::fprintf(stderr, "honeycomb-server: %s\n", error.c_str());
        return 2;
    }
    // SIGINT and SIGTERM are taken by sigwait below, never by a handler: stopping is not signal-safe.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    server::GameServer::RaiseFileLimit();
    server::SystemClock clock;
    server::GameServer gameServer(options->dbPath, std::move(*config), clock);
    if (!gameServer.Start(options->host, options->port)) {
        std::fprintf(stderr, "honeycomb-server: %s\n", gameServer.error().c_str());
        return 1;
    }
    std::fprintf(stderr, "honeycomb-server: serving http://%s:%d/api (database %s)\n", options->host.c_str(),
                 gameServer.port(), options->dbPath.c_str());
    int received = 0;
    sigwait(&stopSignals, &received);
    gameServer.Stop();
    return 0;
}
