// honeycomb_verify_flood: honest requests beside a flood of maximal recorded games, measured from a
// second process against a built honeycomb-server on a free loopback port and a fresh database.
//
// Honest clients (--honest connections) send "updatePlayerData" (a durable write) and "rankGet" (a page
// of 50) for players of their own; the latency of each kind is reported alone, then beside --flood
// connections that send "verifyGame" with a maximal recording (48 KB: a real game, then resume marks up
// to the size limit, each of which the replay plays), --flood-rate recordings a second in all (800, the
// rate of the flood the service was first measured under; 0: each connection as fast as it is answered). The
// flood runs twice: with the server's default rates (one address: most recordings are refused by the
// address's rate before any work), and with every rate and the seed requirement lifted, so every
// recording reaches the replay pool (claiming one point more than it replays to, so it is replayed in
// full every time).
//
//     honeycomb_verify_flood [--server PATH] [--seconds S] [--honest N] [--flood N] [--flood-rate R]
//                            [--rules DIR]

#include "server/Json.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FreePort.h"
#include "MaximalRecording.h"
#include "rules/Game.h"
#include "rules/MoveLog.h"
#include "rules/assets/RuleAssets.h"

namespace {

using Clock = std::chrono::steady_clock;

// A keep-alive HTTP/1.1 client connection: one POST, its answer's body.
class Link {
public:
    // Nothing is connected here: the first Post opens the socket, and later ones use it again for
    // as long as the server keeps it open.
    explicit Link(int port) : _port(port) {}
    ~Link() {
        if (_fd >= 0) close(_fd);
    }
    // True means a whole answer was read, whatever its HTTP status or contents; callers judge the
    // body themselves. A kept connection may have been closed by the server since the last answer,
    // so a failed exchange is tried once more, whole, on a new socket. A connection that can't be
    // opened fails at once.
    bool Post(const std::string& body, const std::string& session, std::string& answer) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (_fd < 0 && !Open()) return false;
            if (Exchange(body, session, answer)) return true;
            // Exchange leaves the socket open when it fails, so it is closed here; -1 makes the
            // next attempt open a new one.
            close(_fd);
            _fd = -1;
        }
        return false;
    }

private:
    bool Open() {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(_port));
        int one = 1;
        // Without this, Nagle's algorithm could hold back the last small piece of a request, and
        // that wait would show up in the measured latencies.
        setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Bytes left over from an earlier connection would otherwise be read as the start of the
        // next answer.
        _buffer.clear();
        if (connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
        close(_fd);
        // Back to -1, so that the destructor doesn't close the descriptor a second time and the
        // next Post tries to connect again.
        _fd = -1;
        return false;
    }
    bool Exchange(const std::string& body, const std::string& session, std::string& answer) {
        const std::string request =
            "POST /api HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
            (session.empty() ? std::string() : "Authorization: Bearer " + session + "\r\n") +
            "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        // send may take only part of a large body, so the loop goes on from what was taken.
        // MSG_NOSIGNAL turns a connection closed by the server into an error return instead of a
        // SIGPIPE.
        for (size_t sent = 0; sent < request.size();) {
            const ssize_t n = send(_fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += size_t(n);
        }
        size_t end;
        while ((end = _buffer.find("\r\n\r\n")) == std::string::npos)
            if (!Receive()) return false;
        std::string header = _buffer.substr(0, end);
        // Header names may come in any case, so the search runs on a lowered copy; the body is cut
        // from _buffer, which stays as received.
        for (char& c : header) c = char(std::tolower((unsigned char)c));
        const size_t at = header.find("content-length:");
        if (at == std::string::npos) return false;
        // 15 is the length of "content-length:", and strtoul skips the space after it:
        // "content-length: 42" gives 42. An answer without this header counts as failed, since its
        // end couldn't be told on a kept connection.
        const size_t length = std::strtoul(header.c_str() + at + 15, nullptr, 10);
        // The 4 is the blank line between header and body. With the header ending at 80 and a
        // length of 42, the body starts at 84 and the buffer must hold 126 bytes.
        while (_buffer.size() < end + 4 + length)
            if (!Receive()) return false;
        answer = _buffer.substr(end + 4, length);
        // Only this answer is removed, so that the next exchange starts its search at the
        // beginning of its own header.
        _buffer.erase(0, end + 4 + length);
        // The server is about to close its end. Closing here lets the next Post open a new
        // connection straight away instead of losing its first attempt on a dead one.
        if (header.find("connection: close") != std::string::npos) {
            close(_fd);
            _fd = -1;
        }
        return true;
    }
    bool Receive() {
        char chunk[16384];
        const ssize_t n = recv(_fd, chunk, sizeof chunk, 0);
        // 0 means the server closed the connection; in the middle of an answer that is as much a
        // failure as an error.
        if (n <= 0) return false;
        _buffer.append(chunk, size_t(n));
        return true;
    }

    int _port;
    int _fd = -1;
    std::string _buffer;
};

// Keeps id 0 and an empty session when the login's answer couldn't be parsed.
struct Player {
    std::int64_t id = 0;
    std::string session;
};

struct Options {
    std::string server;
    std::string rules;
    double seconds = 5;
    int honest = 8;
    int flood = 64;
    /// Recordings a second from all flood connections together; 0: each as fast as it is answered.
    double floodRate = 800;
};

// Latencies of one kind of request in milliseconds, failed requests included, with the number that
// failed. For a flood, Honest leaves ms empty and uses `refused` for the number of recordings
// sent.
struct Figures {
    std::vector<double> ms;
    size_t refused = 0;
    double At(double q) const {
        // Needs ms sorted in ascending order. With 5 samples the median is index size_t(2.5) = 2,
        // the third; the min keeps q = 1 on the last sample.
        return ms.empty() ? 0 : ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
    }
};

// One server process, alive as long as the object. It holds a reference to the options, which must
// therefore outlive it.
class Run {
public:
    Run(const Options& options, const std::string& dir, const std::string& configText) : _options(options) {
        _port = FreePort();
        const std::string config = dir + "/config.json";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the server is started and reads it.
        std::ofstream(config) << configText;
        const std::string db = dir + "/server.db";
        _pid = fork();
        if (_pid == 0) {
            FILE* null = std::fopen("/dev/null", "w");
            // Keeps the server's log lines out of the report on the terminal.
            if (null) dup2(fileno(null), STDERR_FILENO);
            const std::string port = std::to_string(_port);
            execl(options.server.c_str(), options.server.c_str(), "--port", port.c_str(), "--db", db.c_str(),
                  "--config", config.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl failed. _exit, unlike exit, doesn't flush the stdio buffers
            // copied from the parent or run its exit handlers in the child.
            _exit(127);
        }
        Link probe(_port);
        std::string answer;
        // Waits for the server to listen: any answer ends the loop, and refused connections are
        // tried again every 50 ms, about 5 seconds in all.
        for (int i = 0; i < 100 && !probe.Post(R"({"action":"serverTimeStamp"})", "", answer); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Run() {
        kill(_pid, SIGTERM);
        // Waits until the server is gone, so that main can then remove the directory holding its
        // database.
        waitpid(_pid, nullptr, 0);
    }
    int port() const { return _port; }

    // Logs in with playerid 0 and takes the id and session from the answer; the session is then
    // sent as the bearer token of that player's requests.
    Player NewPlayer() {
        Link link(_port);
        std::string answer;
        link.Post(R"({"action":"login","playerid":0,"version":105,"channel":"bench"})", "", answer);
        auto parsed = server::json::Parse(answer);
        Player p;
        if (!parsed) return p;
        p.id = parsed->value("playerid", std::int64_t(0));
        p.session = parsed->value("session", std::string());
        // The openid is built from the id, so player 7 binds "bench-7" and no two players share
        // one.
        link.Post(
            server::json::Write(server::Json{
                {"action", "bindWxOpenid"}, {"playerid", p.id}, {"openid", "bench-" + std::to_string(p.id)}}),
            p.session, answer);
        return p;
    }

    // Honest clients for the run's time (updatePlayerData and rankGet in turn), with `flood` beside them.
    std::pair<Figures, Figures> Honest(const std::vector<Player>& players,
                                       const std::function<void(Link&, std::mt19937_64&)>& flood,
                                       Figures* floodFigures) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> floods;
        // Without a flood function the size is 0, so no flood thread starts. Otherwise each thread
        // writes only its own element, and the vector never grows while they run, so no lock is
        // needed; the counts are read after the join.
        std::vector<size_t> floodCount(size_t(flood ? _options.flood : 0), 0);
        for (size_t f = 0; f < floodCount.size(); ++f) {
            floods.emplace_back([&, f] {
                Link link(_port);
                std::mt19937_64 random(f + 1);
                // Paced: connection f sends at start + (f + k * connections) / rate.
                const double gap = _options.floodRate > 0 ? double(_options.flood) / _options.floodRate : 0;
                // The starts are spread over one gap. With 64 connections and 800 a second the gap
                // is 80 ms and connection 1 starts 1.25 ms after connection 0, so together they
                // send one recording every 1.25 ms instead of 64 at once.
                auto next = Clock::now() +
                            std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(gap * double(f) / double(_options.flood)));
                while (!stop) {
                    if (gap > 0) {
                        std::this_thread::sleep_until(next);
                        // Counted from the time the request was due, not from now: a connection
                        // held up by a slow answer sends without sleeping until it has caught up,
                        // which keeps the average rate.
                        next +=
                            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(gap));
                    }
                    flood(link, random);
                    // Counts every attempt, whether the server accepted it, refused it or didn't
                    // answer.
                    ++floodCount[f];
                }
            });
        }
        if (flood) std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the flood in full swing
        std::vector<Figures> updates(size_t(_options.honest)), pages(size_t(_options.honest));
        std::vector<std::thread> honest;
        // One end for all clients, fixed before the first starts. A request begun before it is
        // still finished and counted.
        const auto end = Clock::now() + std::chrono::duration<double>(_options.seconds);
        for (int h = 0; h < _options.honest; ++h) {
            honest.emplace_back([&, h] {
                Link link(_port);
                std::mt19937_64 random(1000 + h);
                std::string answer;
                for (std::int64_t n = 1; Clock::now() < end; ++n) {
                    // Each client has a player of its own, so `players` must hold at least as many
                    // entries as there are honest clients.
                    const Player& p = players[size_t(h)];
                    // `info` is JSON text inside a JSON string, hence the inner Write. The
                    // nickname changes with n, so each update brings a new value. The body is
                    // built before the clock starts, leaving only the exchange in the latency.
                    const std::string update = server::json::Write(server::Json{
                        {"action", "updatePlayerData"},
                        {"playerid", p.id},
                        {"info", server::json::Write(server::Json{{"nickname", "p" + std::to_string(n)}})}});
                    auto begin = Clock::now();
                    // rfind from position 0 tests the start of the answer only, so success depends
                    // on the server writing "ec" as the first field.
                    bool ok = link.Post(update, p.session, answer) && answer.rfind("{\"ec\":0", 0) == 0;
                    updates[size_t(h)].ms.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
                    if (!ok) ++updates[size_t(h)].refused;
                    const std::string page = server::json::Write(server::Json{{"action", "rankGet"},
                                                                              {"rankName", "weeklyBestScore"},
                                                                              {"playerid", p.id},
                                                                              {"beginIndex", 1},
                                                                              {"length", 50},
                                                                              {"info", "[]"}});
                    begin = Clock::now();
                    ok = link.Post(page, "", answer) && answer.rfind("{\"ec\":0", 0) == 0;
                    pages[size_t(h)].ms.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
                    if (!ok) ++pages[size_t(h)].refused;
                }
            });
        }
        for (std::thread& t : honest) t.join();
        // Set only after the honest clients have finished, so that the flood lasts until their
        // last answer. A flood thread looks at it between two requests and ends after the one it
        // is on.
        stop = true;
        for (std::thread& t : floods) t.join();
        Figures u, r;
        // The samples of all clients are put together before sorting, so that the percentiles are
        // over all requests and not averages of each client's own.
        for (int h = 0; h < _options.honest; ++h) {
            u.ms.insert(u.ms.end(), updates[size_t(h)].ms.begin(), updates[size_t(h)].ms.end());
            u.refused += updates[size_t(h)].refused;
            r.ms.insert(r.ms.end(), pages[size_t(h)].ms.begin(), pages[size_t(h)].ms.end());
            r.refused += pages[size_t(h)].refused;
        }
        std::sort(u.ms.begin(), u.ms.end());
        std::sort(r.ms.begin(), r.ms.end());
        if (floodFigures) {
            for (size_t c : floodCount) floodFigures->refused += c;
        }
        // Updates first, then rank pages: Report prints them by this order.
        return {u, r};
    }

private:
    const Options& _options;
    int _port = 0;
    pid_t _pid = -1;
};

// `seconds` serves only the flood's rate, so it must be the time the flood ran: 4400 recordings
// over 5.5 seconds print as 800/s. A floodSent of 0 leaves that column out.
void Report(const char* phase, const std::pair<Figures, Figures>& f, double seconds, size_t floodSent) {
    std::printf(
        "%-34s updatePlayerData p50 %7.3f ms p99 %7.3f ms (%zu, %zu failed) | rankGet p50 %7.3f ms p99 %7.3f "
        "ms (%zu, %zu failed)",
        phase, f.first.At(0.5), f.first.At(0.99), f.first.ms.size(), f.first.refused, f.second.At(0.5),
        f.second.At(0.99), f.second.ms.size(), f.second.refused);
    if (floodSent) std::printf(" | flood %.0f/s", double(floodSent) / seconds);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // By default the server is looked for beside this program, in the directory it was called
    // from.
    options.server = (std::filesystem::path(argv[0]).parent_path() / "honeycomb-server").string();
    options.rules = HONEYCOMB_BENCH_ASSET_DIR "/config";
    for (int i = 1; i < argc; i += 2) {
        std::string flag = argv[i];
        // An empty flag matches none of the names below, so it leads to the usage text before
        // argv[i + 1], a null pointer here, is used.
        if (i + 1 == argc) flag.clear();  // a flag without its value
        if (flag == "--server")
            options.server = argv[i + 1];
        else if (flag == "--rules")
            options.rules = argv[i + 1];
        else if (flag == "--seconds")
            options.seconds = std::atof(argv[i + 1]);
        else if (flag == "--honest")
            options.honest = std::atoi(argv[i + 1]);
        else if (flag == "--flood")
            options.flood = std::atoi(argv[i + 1]);
        else if (flag == "--flood-rate")
            options.floodRate = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr,
                         "usage: honeycomb_verify_flood [--server PATH] [--seconds S] [--honest N] [--flood "
                         "N] [--flood-rate R] [--rules DIR]\n");
            return 2;
        }
    }
    // atoi and atof give 0 for text that isn't a number, so a mistyped --honest, --flood or
    // --seconds also ends here. The comparison of seconds is negated so that NaN is refused too.
    if (options.honest < 1 || options.honest > 1000 || options.flood < 1 || options.flood > 10'000 ||
        !(options.seconds > 0) || options.floodRate < 0) {
        std::fprintf(stderr,
                     "--honest 1..1000, --flood 1..10000, --seconds above 0, --flood-rate 0 or more\n");
        return 2;
    }
    std::string error;
    auto set = rules::LoadRuleAssets(options.rules, &error);
    if (!set) {
        std::fprintf(stderr, "rules: %s\n", error.c_str());
        return 1;
    }
    // An ignored signal stays ignored across fork and exec, so the servers started below inherit
    // this as well.
    signal(SIGPIPE, SIG_IGN);
    // The process id keeps two runs at the same time apart; the phase's index is added below, so
    // each phase starts with a database of its own.
    const std::string base =
        std::filesystem::temp_directory_path() / ("honeycomb-verify-flood-" + std::to_string(getpid()));
    struct Phase {
        const char* name;
        const char* config;
    } phases[] = {
        {"default rates", "{}"},
        {"rates and seed requirement lifted",
         R"({"verification":{"perPlayerPerMinute":6000,"perAddressPerMinute":600000,"requireIssuedSeed":false}})"},
    };
    for (const Phase& phase : phases) {
        const std::string dir = base + "-" + std::to_string(&phase - phases);
        std::filesystem::create_directories(dir);
        {
            // The inner block ends the Run, and with it the server, before the directory is
            // removed.
            Run run(options, dir, phase.config);
            std::vector<Player> honest, flooders;
            for (int i = 0; i < options.honest; ++i) honest.push_back(run.NewPlayer());
            for (int i = 0; i < options.flood; ++i) flooders.push_back(run.NewPlayer());
            std::vector<std::pair<std::string, std::int64_t>> recordings;
            // One recording for each flooding player, each made from a different number, so that
            // the connections don't all send the same game.
            for (int i = 0; i < options.flood; ++i)
                recordings.push_back(MaximalRecording(*set, 0x5eed0000 + std::uint64_t(i)));
            std::printf("%s: recordings of %zu bytes\n", phase.name, recordings.front().first.size());
            // The quiet measurement comes first, on the same server and players as the one beside
            // the flood, so the two lines differ by the flood and by the data the first has left.
            Report("alone", run.Honest(honest, {}, nullptr), options.seconds, 0);
            // The bodies are made before the run, so the flood costs the client only their sending.
            std::vector<std::string> bodies;
            for (size_t i = 0; i < recordings.size(); ++i)
                bodies.push_back(server::json::Write(server::Json{{"action", "verifyGame"},
                                                                  {"playerid", flooders[i].id},
                                                                  {"log", recordings[i].first},
                                                                  {"score", recordings[i].second + 1}}));
            // Shared by all flood threads, hence atomic. The bodies are taken in turn across the
            // connections: with 64 of them, the 65th request sends body 0 again.
            std::atomic<size_t> next{0};
            auto flood = [&](Link& link, std::mt19937_64&) {
                const size_t i = next++ % bodies.size();
                std::string answer;
                // Body i names player i, so it has to go with the session of the same index.
                link.Post(bodies[i], flooders[i].session, answer);
            };
            Figures sent;
            // The flood function refers to locals of this block; that holds because Honest joins
            // its flood threads before it returns.
            auto beside = run.Honest(honest, flood, &sent);
            char name[64];
            std::snprintf(name, sizeof name, "beside %d flooding connections", options.flood);
            // The flood starts half a second before the honest clients, and what it sends in that
            // time is counted too, so its rate is taken over the longer time.
            Report(name, beside, options.seconds + 0.5, sent.refused);
        }
        std::filesystem::remove_all(dir);
    }
    return 0;
}
