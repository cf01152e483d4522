#include "server/ServerOptions.h"

#include <charconv>

namespace server {

std::optional<ServerOptions> ServerOptions::Parse(const std::vector<std::string>& args, std::string& error) {
    ServerOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--help" || flag == "-h") {
            options.help = true;
            continue;
        }
        if (flag != "--host" && flag != "--port" && flag != "--db" && flag != "--config") {
            error = "unknown flag " + flag;
            return std::nullopt;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = flag + " needs a value";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (flag == "--host") {
            options.host = value;
        } else if (flag == "--db") {
            options.dbPath = value;
        } else if (flag == "--config") {
            options.configPath = value;
        } else {
            int port = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (ec != std::errc() || end != value.data() + value.size() || port < 1 || port > 65535) {
                error = "--port needs a number from 1 to 65535, not " + value;
                return std::nullopt;
            }
            options.port = port;
        }
    }
    return options;
}

std::string ServerOptions::Usage() {
    return "usage: honeycomb-server [--host ADDR] [--port N] [--db FILE] [--config FILE]\n"
           "  --host ADDR    address to listen on (default 127.0.0.1)\n"
           "  --port N       port to listen on (default 8765)\n"
           "  --db FILE      SQLite database, created when missing (default honeycomb-server.db)\n"
           "  --config FILE  JSON configuration (tiers, amounts, remote game configuration);\n"
           "                 documented defaults when absent\n"
           "  --help         this text\n";
}

}  // namespace server
