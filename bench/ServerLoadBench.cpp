// honeycomb_server_load: the reference server under load, measured from a second process.
//
// It makes a temporary database, creates the server's tables through GameService, seeds it with
// players straight through SQLite (one transaction; every player bound to WeChat, with a best score,
// this week's best and a withdrawn total), starts the built honeycomb-server on a free loopback port
// and then, for each kind of request, keeps N keep-alive connections busy from N threads for a fixed
// time, one request in flight per connection. It prints requests per second and latency percentiles.
// Two more phases repeat the "rankGet" page run while hostile clients hold connections open: --idle N
// connections that never send a byte, and --drip N connections that send one header byte every second
// and never finish their request.
//
// A further phase keeps durable writes going for --wal-seconds (60 by default) and prints the largest
// size the write-ahead log (server.db-wal) reached, which the checkpoint must keep under 64 MB.
//
//     honeycomb_server_load [--players N] [--connections N] [--seconds S] [--idle N] [--drip N]
//                           [--wal-seconds S] [--server PATH] [--boards memory|redis://HOST:PORT[/N]]
//
// With --boards redis://… the server ranks in that Redis (flushed by nobody: give it an empty one).

#include "FreePort.h"
#include "server/Clock.h"
#include "server/GameService.h"
#include "server/Json.h"
#include "server/ServerConfig.h"
#include "server/Sessions.h"

#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int players = 100'000;
    int connections = 30;
    double seconds = 5;
    double walSeconds = 60;
    int idle = 10'000;
    int drip = 100;
    std::string serverPath;
    std::string boards = "memory";  ///< the server's --boards
};

// The session token of a seeded player: fixed per id, so the load threads can send it.
std::string SessionOf(std::int64_t id) {
    return server::sessions::Hash("bench-session-" + std::to_string(id));
}

// An open loopback connection to `port` from 127.0.0.2, or -1: the hostile clients come from an
// address of their own, as an attacker's would, and the server holds that address to its share of
// connections (it closes the rest as they come); the measured load comes from 127.0.0.1.
int Dial(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
        close(fd);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// One keep-alive HTTP/1.1 connection that sends a POST and reads its answer.
class Connection {
public:
    explicit Connection(int port) : _port(port) {}
    ~Connection() { Close(); }

    // The answer's body, or false when the exchange failed.
    bool Post(const std::string& body, std::string& answer, const std::string& session = {}) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (_fd < 0 && !Open()) return false;
            if (Exchange(body, session, answer)) return true;
            Close();  // the server may have closed an idle connection; one new try
        }
        return false;
    }

private:
    bool Open() {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(_port));
        int one = 1;
        setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            Close();
            return false;
        }
        _buffer.clear();
        return true;
    }

    void Close() {
        if (_fd >= 0) close(_fd);
        _fd = -1;
    }

    bool Exchange(const std::string& body, const std::string& session, std::string& answer) {
        std::string request =
            "POST /api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
            (session.empty() ? std::string() : "Authorization: Bearer " + session + "\r\n") +
            "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        for (size_t sent = 0; sent < request.size();) {
            ssize_t n = send(_fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        size_t headerEnd;
        while ((headerEnd = _buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!Receive()) return false;
        }
        std::string header = _buffer.substr(0, headerEnd);
        for (char& c : header) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t at = header.find("content-length:");
        if (header.compare(0, 12, "http/1.1 200") != 0 || at == std::string::npos) return false;
        size_t length = std::strtoul(header.c_str() + at + 15, nullptr, 10);
        while (_buffer.size() < headerEnd + 4 + length) {
            if (!Receive()) return false;
        }
        answer = _buffer.substr(headerEnd + 4, length);
        _buffer.erase(0, headerEnd + 4 + length);
        if (header.find("connection: close") != std::string::npos) Close();
        return true;
    }

    bool Receive() {
        char chunk[16384];
        ssize_t n = recv(_fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        _buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int _port;
    int _fd = -1;
    std::string _buffer;
};

// Makes the schema through the server's own code, then adds the players in one transaction.
bool Seed(const std::string& dbPath, int players) {
    server::SystemClock clock;
    std::int64_t week = 0;
    {
        server::GameService service(dbPath, server::ServerConfig::Defaults(), clock);
        if (!service.ok()) return false;
        week = service.WeekOf(clock.NowMs());
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
    sqlite3_stmt* player = nullptr;
    sqlite3_stmt* binding = nullptr;
    sqlite3_stmt* session = nullptr;
    bool ok =
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "INSERT INTO players (id, created_ms, openid, nickname, avatarurl, maxlevel, "
                           "loginday, last_login_day, best_score, weekly_best, weekly_week, totalpay) "
                           "VALUES (?1, ?2, ?3, ?4, '', ?5, 1, 0, ?6, ?7, ?8, ?9)",
                           -1, &player, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "INSERT INTO wx_bindings (openid, player_id) VALUES (?1, ?2)", -1, &binding,
                           nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "INSERT INTO sessions (player_id, token_hash, issued_ms, expires_ms) "
                           "VALUES (?1, ?2, ?3, ?4)",
                           -1, &session, nullptr) == SQLITE_OK;
    std::mt19937_64 random(42);
    for (int id = 1; ok && id <= players; ++id) {
        const std::string openId = "bench-" + std::to_string(id);
        const std::string nickName = "玩家" + std::to_string(id);
        const std::int64_t best = static_cast<std::int64_t>(random() % 200'000);
        sqlite3_bind_int64(player, 1, id);
        sqlite3_bind_int64(player, 2, clock.NowMs());
        sqlite3_bind_text(player, 3, openId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(player, 4, nickName.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(player, 5, best * 10);
        sqlite3_bind_int64(player, 6, best);
        sqlite3_bind_int64(player, 7, best / 2 + static_cast<std::int64_t>(random() % 1000));
        sqlite3_bind_int64(player, 8, week);
        sqlite3_bind_int64(player, 9, static_cast<std::int64_t>(random() % 50) * 30);
        sqlite3_bind_text(binding, 1, openId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(binding, 2, id);
        const std::string tokenHash = server::sessions::Hash(SessionOf(id));
        sqlite3_bind_int64(session, 1, id);
        sqlite3_bind_text(session, 2, tokenHash.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(session, 3, clock.NowMs());
        sqlite3_bind_int64(session, 4, clock.NowMs() + 86'400'000);
        ok = sqlite3_step(player) == SQLITE_DONE && sqlite3_step(binding) == SQLITE_DONE &&
             sqlite3_step(session) == SQLITE_DONE;
        sqlite3_reset(player);
        sqlite3_reset(binding);
        sqlite3_reset(session);
    }
    sqlite3_finalize(player);
    sqlite3_finalize(binding);
    sqlite3_finalize(session);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

pid_t StartServer(const Options& options, const std::string& dbPath, int port) {
    pid_t pid = fork();
    if (pid == 0) {
        // The server logs a line per request; the run keeps them out of the terminal.
        FILE* null = std::fopen("/dev/null", "w");
        if (null != nullptr) dup2(fileno(null), STDERR_FILENO);
        std::string portText = std::to_string(port);
        execl(options.serverPath.c_str(), options.serverPath.c_str(), "--port", portText.c_str(), "--db",
              dbPath.c_str(), "--boards", options.boards.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

struct Result {
    double seconds = 0;
    size_t requests = 0, failed = 0;
    std::vector<double> latencyMs;
};

// A request body and the session it goes with (empty for none).
struct Request {
    std::string body;
    std::string session;
};

// Runs `connections` threads against the server for `seconds`; `makeRequest` builds each request.
Result Load(int port, const Options& options, const std::function<Request(std::mt19937_64&)>& makeRequest) {
    std::vector<std::vector<double>> latencies(static_cast<size_t>(options.connections));
    std::vector<size_t> failures(static_cast<size_t>(options.connections), 0);
    std::atomic<bool> go{false};
    const auto duration = std::chrono::duration<double>(options.seconds);
    std::vector<std::thread> threads;
    for (int t = 0; t < options.connections; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937_64 random(static_cast<std::uint64_t>(t) * 7919 + 1);
            Connection connection(port);
            std::string answer;
            while (!go.load()) std::this_thread::yield();
            const auto end = Clock::now() + duration;
            for (auto now = Clock::now(); now < end;) {
                Request request = makeRequest(random);
                auto begin = Clock::now();
                bool ok = connection.Post(request.body, answer, request.session) &&
                          answer.compare(0, 7, "{\"ec\":0") == 0 && (answer[7] == ',' || answer[7] == '}');
                now = Clock::now();
                if (!ok) ++failures[static_cast<size_t>(t)];
                latencies[static_cast<size_t>(t)].push_back(
                    std::chrono::duration<double, std::milli>(now - begin).count());
            }
        });
    }
    auto start = Clock::now();
    go = true;
    for (std::thread& thread : threads) thread.join();
    Result result;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (size_t t = 0; t < latencies.size(); ++t) {
        result.latencyMs.insert(result.latencyMs.end(), latencies[t].begin(), latencies[t].end());
        result.failed += failures[t];
    }
    result.requests = result.latencyMs.size();
    std::sort(result.latencyMs.begin(), result.latencyMs.end());
    return result;
}

void Report(const char* name, const Result& r) {
    auto at = [&](double q) {
        if (r.latencyMs.empty()) return 0.0;
        return r.latencyMs[std::min(r.latencyMs.size() - 1,
                                    static_cast<size_t>(q * static_cast<double>(r.latencyMs.size())))];
    };
    std::printf("%-28s %9.0f req/s  p50 %6.3f ms  p99 %6.3f ms  max %7.3f ms  (%zu requests, %zu failed)\n",
                name, static_cast<double>(r.requests) / r.seconds, at(0.50), at(0.99),
                r.latencyMs.empty() ? 0.0 : r.latencyMs.back(), r.requests, r.failed);
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (flag == "--players") {
            options.players = std::max(1, std::atoi(value.c_str()));
        } else if (flag == "--connections") {
            options.connections = std::max(1, std::atoi(value.c_str()));
        } else if (flag == "--seconds") {
            options.seconds = std::max(0.1, std::atof(value.c_str()));
        } else if (flag == "--wal-seconds") {
            options.walSeconds = std::max(0.0, std::atof(value.c_str()));
        } else if (flag == "--idle") {
            options.idle = std::max(0, std::atoi(value.c_str()));
        } else if (flag == "--drip") {
            options.drip = std::max(0, std::atoi(value.c_str()));
        } else if (flag == "--server") {
            options.serverPath = value;
        } else if (flag == "--boards") {
            options.boards = value;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Ten thousand connections need as many descriptors, here and in the server (which raises its own).
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    // By default the server built next to this program.
    options.serverPath =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "honeycomb-server").string();
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: honeycomb_server_load [--players N] [--connections N] [--seconds S] [--idle N] "
                     "[--drip N]\n"
                     "                             [--wal-seconds S] [--server PATH] [--boards ADDRESS]\n");
        return 2;
    }
    const auto folder =
        std::filesystem::temp_directory_path() / ("honeycomb-load-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string dbPath = (folder / "server.db").string();

    auto seedStart = Clock::now();
    if (!Seed(dbPath, options.players)) {
        std::fprintf(stderr, "honeycomb_server_load: seeding %s failed\n", dbPath.c_str());
        return 1;
    }
    std::printf("seeded %d players in %.1f s\n", options.players,
                std::chrono::duration<double>(Clock::now() - seedStart).count());

    const int port = FreePort();
    pid_t server = StartServer(options, dbPath, port);
    // Ready once it answers; loading the boards from 100,000 players takes a moment.
    std::string answer;
    bool ready = false;
    for (int i = 0; i < 600 && !ready; ++i) {
        Connection probe(port);
        ready = probe.Post(R"({"action":"serverTimeStamp","playerid":0})", answer);
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int code = 0;
    if (!ready) {
        std::fprintf(stderr, "honeycomb_server_load: %s did not start on port %d\n",
                     options.serverPath.c_str(), port);
        code = 1;
    } else {
        std::printf("%d connections, %.1f s per run, server %s\n", options.connections, options.seconds,
                    options.serverPath.c_str());
        const int players = options.players;
        auto player = [players](std::mt19937_64& random) {
            return 1 + static_cast<std::int64_t>(random() % players);
        };
        const std::string info = R"(["nickname","avatarurl"])";
        auto page = [&](std::mt19937_64& random) {
            const char* boards[] = {"weeklyBestScore", "bestScore", "totalPay"};
            return Request{server::json::Write(server::Json{{"action", "rankGet"},
                                                            {"rankName", boards[random() % 3]},
                                                            {"playerid", player(random)},
                                                            {"beginIndex", 1},
                                                            {"length", 50},
                                                            {"info", info}}),
                           {}};
        };
        Report("rankGet (page of 50)", Load(port, options, page));
        Report("rankGet (own entry)", Load(port, options, [&](std::mt19937_64& random) {
                   return Request{server::json::Write(server::Json{{"action", "rankGet"},
                                                                   {"rankName", "bestScore"},
                                                                   {"playerid", player(random)},
                                                                   {"info", info}}),
                                  {}};
               }));
        std::atomic<std::int64_t> score{1'000'000};
        auto update = [&](std::mt19937_64& random) {
            // A new weekly best, so that the write moves the player on the board too.
            std::string values = server::json::Write(server::Json{{"weeklyBestScore", score.fetch_add(1)}});
            const std::int64_t id = player(random);
            return Request{server::json::Write(server::Json{
                               {"action", "updatePlayerData"}, {"playerid", id}, {"rankInfo", values}}),
                           SessionOf(id)};
        };
        Report("updatePlayerData (durable)", Load(port, options, update));

        // Hostile clients: connections that never send anything, then ones that drip a header byte a
        // second; the rankGet page run goes on beside them.
        std::vector<int> idle;
        for (int i = 0; i < options.idle; ++i) {
            int fd = Dial(port);
            if (fd < 0) break;
            idle.push_back(fd);
        }
        std::printf("%zu idle connections open\n", idle.size());
        char name[64];
        std::snprintf(name, sizeof name, "rankGet beside %zu idle", idle.size());
        Report(name, Load(port, options, page));
        // The server closes connections idle for 10 s: a fresh idle set stands beside the slow ones.
        for (int fd : idle) close(fd);
        idle.clear();
        for (int i = 0; i < options.idle; ++i) {
            int fd = Dial(port);
            if (fd < 0) break;
            idle.push_back(fd);
        }
        std::vector<int> drip;
        for (int i = 0; i < options.drip; ++i) {
            int fd = Dial(port);
            if (fd < 0) break;
            drip.push_back(fd);
        }
        std::atomic<bool> dripping{true};
        std::thread dripper([&] {
            const std::string header = "POST /api HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
            for (size_t at = 0; dripping.load(); ++at) {
                for (int fd : drip) send(fd, &header[at % header.size()], 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        });
        std::snprintf(name, sizeof name, "rankGet beside %zu+%zu slow", idle.size(), drip.size());
        Report(name, Load(port, options, page));
        dripping = false;
        dripper.join();
        for (int fd : idle) close(fd);
        for (int fd : drip) close(fd);
        if (options.walSeconds > 0) {
            // Sustained writes while the log's size is sampled.
            std::atomic<bool> sampling{true};
            std::uintmax_t largest = 0;
            std::thread sampler([&] {
                const std::string wal = dbPath + "-wal";
                while (sampling.load()) {
                    std::error_code error;
                    const std::uintmax_t size = std::filesystem::file_size(wal, error);
                    if (!error) largest = std::max(largest, size);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
            Options sustained = options;
            sustained.seconds = options.walSeconds;
            Result r = Load(port, sustained, update);
            sampling = false;
            sampler.join();
            Report("updatePlayerData (sustained)", r);
            constexpr std::uintmax_t kWalLimit = 64ull << 20;
            std::printf("largest server.db-wal over %.0f s of writes: %.1f MB (%s 64 MB)\n",
                        options.walSeconds, static_cast<double>(largest) / (1 << 20),
                        largest < kWalLimit ? "under" : "NOT under");
            if (largest >= kWalLimit) code = 1;
        }
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(folder);
    return code;
}
