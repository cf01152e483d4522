// honeycomb-server: the reference game server on its own command line.

#include "server/Clock.h"
#include "server/DemoPlayers.h"
#include "server/GameServer.h"
#include "server/ServerConfig.h"
#include "server/ServerOptions.h"
#include "server/ShiftedClock.h"

#include <csignal>
#include <cstdio>

namespace {

server::GameServer* gServer = nullptr;

void OnSignal(int) {
    if (gServer != nullptr) gServer->Stop();
}

}  // namespace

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
        std::fprintf(stderr, "honeycomb-server: bad configuration: %s\n", error.c_str());
        return 2;
    }
    server::SystemClock systemClock;
    std::int64_t offsetMs = options->clockOffsetSeconds * 1000;
    if (options->clockAt) {
        auto at = server::ShiftedClock::ParseLocal(*options->clockAt, config->utcOffsetMinutes);
        if (!at) {
            std::fprintf(stderr, "honeycomb-server: --clock-at %s is no moment\n", options->clockAt->c_str());
            return 2;
        }
        offsetMs = *at - systemClock.NowMs();
    }
    server::ShiftedClock clock(systemClock, offsetMs);
    if (offsetMs != 0)
        std::fprintf(stderr, "honeycomb-server: the clock runs %lld s off the machine's\n",
                     static_cast<long long>(offsetMs / 1000));
    if (options->demoPlayers) {
        server::DemoPlayers::Options demo;
        demo.count = *options->demoPlayers;
        const std::string host = options->host == "0.0.0.0" ? "127.0.0.1" : options->host;
        demo.avatarBase = "http://" + host + ":" + std::to_string(options->port);
        const int made = server::DemoPlayers::Seed(options->dbPath, *config, clock, demo, error);
        if (made < 0) {
            std::fprintf(stderr, "honeycomb-server: demo players: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "honeycomb-server: %d demo players added\n", made);
    }
    server::GameServer gameServer(options->dbPath, std::move(*config), clock);
    if (!gameServer.service().ok()) {
        std::fprintf(stderr, "honeycomb-server: cannot use the database %s: %s\n", options->dbPath.c_str(),
                     gameServer.service().error().c_str());
        return 3;
    }
    if (!gameServer.Bind(options->host, options->port)) {
        std::fprintf(stderr,
                     "honeycomb-server: cannot listen on %s:%d (port in use, or not an address of this "
                     "machine)\n",
                     options->host.c_str(), options->port);
        return 4;
    }
    gServer = &gameServer;
    // A file-size limit makes a write fail with an error (answered -4) instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::fprintf(stderr, "honeycomb-server: serving http://%s:%d/api (database %s)\n", options->host.c_str(),
                 gameServer.port(), options->dbPath.c_str());
    if (!gameServer.Serve()) {
        std::fprintf(stderr, "honeycomb-server: stopped serving on %s:%d after an error\n",
                     options->host.c_str(), gameServer.port());
        return 4;
    }
    return 0;
}
