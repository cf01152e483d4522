#pragma once
// The command line of honeycomb-server: --host ADDR, --port N, --db FILE, --store ADDRESS, --boards ADDRESS,
// --payment-ledger FILE, --rebuild-boards, --config FILE, --demo-players N, --clock-offset SECONDS,
// --clock-at TIME, --trusted-proxies LIST, --help.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8765;
    std::string dbPath = "honeycomb-server.db";
    /// Where players, money and records are kept: "sqlite" (the --db file) or "postgresql://…" (OpenStore).
    std::string store = "sqlite";
    /// Where the leaderboards are ranked: "memory" or "redis://…" (OpenBoards).
    std::string boards = "memory";
    /// The simulated payment provider's ledger; empty for the store's default.
    std::string paymentLedger;
    /// Fill the boards from the store, then exit instead of serving.
    bool rebuildBoards = false;
    std::optional<std::string> configPath;
    /// Fill a database without players with this many demo players before serving (DemoPlayers).
    std::optional<int> demoPlayers;
    /// Shift of the server's clock from the machine's, in seconds (either sign).
    std::int64_t clockOffsetSeconds = 0;
    /// The server's time at start-up, "yyyy-MM-dd HH:mm:ss" in the configured time zone; the clock runs
    /// on from there. Read once the configuration is known, so only its form is checked here.
    std::optional<std::string> clockAt;
    /// The operators' console's listener (ConsoleServer): none unless a port is given.
    std::optional<int> adminPort;
    std::string adminHost = "127.0.0.1";
    /// Peers whose forwarding headers name the client (ConnectionSettings::trustedProxies), from a
    /// comma-separated list; in place of the configuration's when given.
    std::optional<std::vector<std::string>> trustedProxies;
    /// The web edition's page and files to serve beside /api (--web-root); empty: none.
    std::string webRoot;
    bool help = false;

    /// Reads the arguments after the program name; nullopt with `error` set on an unknown flag, a
    /// missing value, a port outside 1..65535, or a store or boards address of no known kind.
    static std::optional<ServerOptions> Parse(const std::vector<std::string>& args, std::string& error);
    /// The text that --help prints.
    static std::string Usage();
};

}  // namespace server
