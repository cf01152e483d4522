/*
 * Turns the command-line words into a ServerOptions value and holds the help text. Parse walks the
 * words once from left to right, starting from the defaults in the struct, and stops at the first
 * bad one with a message in `error`. Values are checked here for form and range, while opening
 * stores, reading files and setting the clock are left to whoever receives the result. One rule
 * spans several flags, so it runs after the walk, when their order no longer matters. Usage
 * repeats the flags and defaults by hand and has to be kept in step with both.
 */
#include "server/ServerOptions.h"

#include "server/Connections.h"
#include "server/DemoPlayers.h"
#include "server/ShiftedClock.h"
#include "server/boards/OpenBoards.h"
#include "server/store/OpenStore.h"

#include <algorithm>
#include <charconv>

namespace server {

// A failed parse returns nullopt and drops the half-filled options, so a caller gets either a
// complete set or none. A flag given twice is not an error: the later value replaces the earlier
// one, and for --trusted-proxies that means the whole list.
std::optional<ServerOptions> ServerOptions::Parse(const std::vector<std::string>& args, std::string& error) {
    ServerOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // The flags without a value are handled first and leave the loop with `continue`, so the
        // value check further down does not swallow the word after them.
        if (flag == "--help" || flag == "-h") {
            options.help = true;
            continue;
        }
        if (flag == "--rebuild-boards") {
            options.rebuildBoards = true;
            continue;
        }
        // Names are checked before values, so a misspelt last flag is reported as unknown rather
        // than as lacking a value. A new flag with a value needs an entry here and its own branch
        // below: with the entry alone it would fall into the final else and be read as --port.
        if (flag != "--host" && flag != "--port" && flag != "--db" && flag != "--config" &&
            flag != "--demo-players" && flag != "--clock-offset" && flag != "--clock-at" &&
            flag != "--store" && flag != "--boards" && flag != "--payment-ledger" && flag != "--admin-port" &&
            flag != "--admin-host" && flag != "--trusted-proxies" && flag != "--web-root") {
            error = "unknown flag " + flag;
            return std::nullopt;
        }
        // An empty value counts as a missing one. Thanks to this, an empty paymentLedger or
        // webRoot after parsing can only mean that the flag was not given.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = flag + " needs a value";
            return std::nullopt;
        }
        // Steps onto the value, and the loop's own ++i then steps past it. With {"--port",
        // "9000"}, i goes from 0 to 1 here and to 2 at the end of the round.
        const std::string& value = args[++i];
        if (flag == "--host") {
            options.host = value;
        } else if (flag == "--db") {
            options.dbPath = value;
        } else if (flag == "--store") {
            // The helper gets `error` itself, so its message reaches the caller without a prefix.
            if (!IsStoreAddress(value, error)) return std::nullopt;
            options.store = value;
        } else if (flag == "--boards") {
            if (!IsBoardsAddress(value, error)) return std::nullopt;
            options.boards = value;
        } else if (flag == "--payment-ledger") {
            options.paymentLedger = value;
        } else if (flag == "--trusted-proxies") {
            std::vector<std::string> items;
            // Splits at the commas and keeps empty items, so that the range parser sees them too.
            // The `<=` matters for a trailing comma: "a," has size 2, the first round gives "a"
            // and sets start to 2, and a second round adds "". Without a further comma, find
            // returns npos, which min turns into the end of the text; start then becomes size + 1
            // and ends the loop.
            for (size_t start = 0; start <= value.size();) {
                const size_t comma = std::min(value.find(',', start), value.size());
                items.push_back(value.substr(start, comma - start));
                start = comma + 1;
            }
            std::string why;
            // Parsed here just to test the list. The ranges are thrown away and the texts are
            // stored, so whoever uses them parses them again.
            if (!AddressRanges::Parse(items, why)) {
                error =
                    "--trusted-proxies needs addresses or address/prefix ranges separated by commas: " + why;
                return std::nullopt;
            }
            options.trustedProxies = std::move(items);
        } else if (flag == "--web-root") {
            options.webRoot = value;
        } else if (flag == "--config") {
            options.configPath = value;
        } else if (flag == "--admin-host") {
            options.adminHost = value;
        } else if (flag == "--admin-port") {
            int port = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            // from_chars skips no blanks, takes no plus sign and stops at the first character that
            // does not fit, so `end` must have reached the end of the value: "80x" stops at the x
            // and is refused. The `ec` test is needed as well, because a number too large for int
            // leaves `port` at 0, which is a valid value for this flag.
            if (ec != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
                error = "--admin-port needs a number from 0 to 65535, not " + value;
                return std::nullopt;
            }
            options.adminPort = port;
        } else if (flag == "--demo-players") {
            int count = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), count);
            // The upper bound comes from DemoPlayers and is also printed in the message, so
            // changing the constant there changes both.
            if (ec != std::errc() || end != value.data() + value.size() || count < 1 ||
                count > DemoPlayers::kMaxCount) {
                error = "--demo-players needs a number from 1 to " + std::to_string(DemoPlayers::kMaxCount) +
                        ", not " + value;
                return std::nullopt;
            }
            options.demoPlayers = count;
        } else if (flag == "--clock-offset") {
            std::int64_t seconds = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            // Ten thousand years either way: far enough for any test, and no overflow in milliseconds.
            constexpr std::int64_t kLimit = 10'000LL * 366 * 86'400;
            // A minus sign is accepted, since the clock may run behind. The limit is
            // 316,224,000,000 seconds, about 3.2e14 milliseconds, far below the 9.2e18 that an
            // int64 holds.
            if (ec != std::errc() || end != value.data() + value.size() || seconds < -kLimit ||
                seconds > kLimit) {
                error = "--clock-offset needs a whole number of seconds, not " + value;
                return std::nullopt;
            }
            options.clockOffsetSeconds = seconds;
        } else if (flag == "--clock-at") {
            // Zone 0 stands in because the real one is not known yet. The moment computed here is
            // discarded and the text is kept, to be read again with the configured zone.
            if (!ShiftedClock::ParseLocal(value, 0)) {
                error = "--clock-at needs \"yyyy-MM-dd HH:mm:ss\", not " + value;
                return std::nullopt;
            }
            options.clockAt = value;
        } else {
            // What remains is --port, as every other name in the list above has its own branch.
            // Zero is refused here, unlike for --admin-port, where it asks for a free port.
            int port = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (ec != std::errc() || end != value.data() + value.size() || port < 1 || port > 65535) {
                error = "--port needs a number from 1 to 65535, not " + value;
                return std::nullopt;
            }
            options.port = port;
        }
    }
    // The ledger's default lies beside the SQLite file, which a PostgreSQL store does not use: a server
    // that pays would leave it wherever it was started. Its instances must name one ledger anyway.
    if (options.store != "sqlite" && options.paymentLedger.empty() && !options.rebuildBoards) {
        error = "--store postgresql://... needs --payment-ledger FILE (one for every instance)";
        return std::nullopt;
    }
    return options;
}

std::string ServerOptions::Usage() {
    return "usage: honeycomb-server [--host ADDR] [--port N] [--db FILE] [--config FILE]\n"
           "                         [--store ADDRESS] [--boards ADDRESS] [--payment-ledger FILE] "
           "[--rebuild-boards]\n"
           "                         [--web-root DIR]\n"
           "                         [--demo-players N] [--clock-offset SECONDS] [--clock-at TIME]\n"
           "                         [--admin-port N] [--admin-host ADDR]\n"
           "       honeycomb-server operator add NAME [--role viewer|reviewer] [--db FILE | --store "
           "ADDRESS]\n"
           "       honeycomb-server operator remove|list [NAME] [--db FILE | --store ADDRESS]\n"
           "                         [--trusted-proxies LIST]\n"
           "  --host ADDR    address to listen on (default 127.0.0.1)\n"
           "  --port N       port to listen on (default 8765)\n"
           "  --db FILE      SQLite database, created when missing (default honeycomb-server.db)\n"
           "  --store ADDRESS   sqlite (the --db file, the default) or postgresql://USER@HOST:PORT/DB\n"
           "                 (shared by several instances; the password comes from PGPASSFILE)\n"
           "  --boards ADDRESS  memory (the default) or redis://HOST:PORT[/N] (shared leaderboards)\n"
           "  --payment-ledger FILE\n"
           "                 the simulated payment provider's ledger, one for every instance of a\n"
           "                 cluster (default: beside the --db file)\n"
           "  --rebuild-boards\n"
           "                 fill the boards from the store and exit\n"
           "  --config FILE  JSON configuration (tiers, amounts, remote game configuration);\n"
           "                 documented defaults when absent\n"
           "  --demo-players N\n"
           "                 fill a database without players with N demo players (nicknames, avatars,\n"
           "                 scores on every board, withdrawals, a settled last week) before serving\n"
           "  --clock-offset SECONDS\n"
           "                 run the server's clock this many seconds ahead of the machine's (or behind)\n"
           "  --clock-at TIME\n"
           "                 start the server's clock at TIME (\"yyyy-MM-dd HH:mm:ss\", server time zone);\n"
           "                 it runs on from there. Wins over --clock-offset\n"
           "  --admin-port N the operators' console on its own listener (0 picks a free port; none by "
           "default)\n"
           "  --admin-host ADDR\n"
           "                 the console's address (default 127.0.0.1); anything but loopback exposes it\n"
           "  operator add NAME\n"
           "                 makes (or changes) an operator of the console; the password is read from\n"
           "                 the terminal or from standard input, never from the command line\n"
           "  --trusted-proxies LIST\n"
           "                 peers (addresses or ADDRESS/PREFIX, separated by commas) whose X-Forwarded-For\n"
           "                 or X-Real-IP names the client, such as a load balancer; they have no limit of\n"
           "                 connections per address. In place of the configuration's \"trustedProxies\"\n"
           "  --web-root DIR the web edition's page and files (build/web), served beside /api from\n"
           "                 the same origin; read once at start\n"
           "  --help         this text\n";
}

}  // namespace server
