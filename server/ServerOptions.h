#pragma once
// The command line of honeycomb-server: --host ADDR, --port N, --db FILE, --config FILE, --help.

#include <optional>
#include <string>
#include <vector>

namespace server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8765;
    std::string dbPath = "honeycomb-server.db";
    std::optional<std::string> configPath;
    bool help = false;

    /// Reads the arguments after the program name; nullopt with `error` set on an unknown flag, a
    /// missing value or a port outside 1..65535.
    static std::optional<ServerOptions> Parse(const std::vector<std::string>& args, std::string& error);
    /// The text that --help prints.
    static std::string Usage();
};

}  // namespace server
