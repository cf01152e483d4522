// The bounds on the server's connections against a real server on loopback: requests that drip in are
// closed at their deadline, one client address holds no more than its share while another is served,
// the cap refuses what comes over it, and every refusal reaches the log with its count. Clients come
// from several loopback addresses (127.0.0.2 and so on) by binding their sockets before connecting.
// Then where the client's address comes from behind a proxy.
#include "server/Connections.h"
#include "server/GameServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

// A TCP connection to the server from a chosen loopback address.
class Client {
public:
    Client(const std::string& from, int port) {
        _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &source.sin_addr);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
        _connected = _fd >= 0 && bind(_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0 &&
                     connect(_fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
    }
    ~Client() {
        if (_fd >= 0) close(_fd);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return _connected; }

    bool Send(const std::string& bytes) {
        return send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // True once the server has closed the connection (an end of stream or a reset), waiting at most
    // `timeout`; answers that arrive meanwhile are read and dropped.
    bool ClosedWithin(std::chrono::milliseconds timeout) {
        const auto end = Clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            pollfd watch{_fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            const ssize_t n = recv(_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
        }
    }

    // Posts one body on this connection and reads the answer: its text, or "" when none came.
    std::string Post(const std::string& body, const std::string& headers = {}) {
        if (!Send("POST /api HTTP/1.1\r\nHost: test\r\nContent-Type: application/json\r\n" + headers +
                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)) {
            return {};
        }
        std::string answer;
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            pollfd watch{_fd, POLLIN, 0};
            if (poll(&watch, 1, 200) <= 0) continue;
            char buffer[4096];
            const ssize_t n = recv(_fd, buffer, sizeof buffer, 0);
            if (n <= 0) return answer;
            answer.append(buffer, static_cast<size_t>(n));
            const size_t headerEnd = answer.find("\r\n\r\n");
            const size_t length = answer.find("Content-Length: ");
            if (headerEnd != std::string::npos && length != std::string::npos && length < headerEnd) {
                const size_t bodyLength = std::stoul(answer.substr(length + 16));
                if (answer.size() >= headerEnd + 4 + bodyLength) return answer.substr(headerEnd + 4);
            }
        }
        return answer;
    }

private:
    int _fd = -1;
    bool _connected = false;
};

constexpr const char* kTime = R"({"action":"serverTimeStamp"})";
constexpr const char* kLogin = R"({"action":"login","playerid":0,"version":105,"channel":"default"})";

class ConnectionsTest : public testing::Test {
protected:
    void TearDown() override {
        _server.reset();
        if (_dbPath.empty()) return;
        // The database and what SQLite and the payment provider keep beside it.
        for (const char* suffix : {"", "-wal", "-shm", ".payments", ".payments-journal", ".payments-wal"})
            std::filesystem::remove(_dbPath + suffix);
    }

    void Start(ConnectionSettings settings) {
        static std::atomic<int> counter{0};
        _dbPath = (std::filesystem::temp_directory_path() /
                   ("honeycomb-connections-test-" + std::to_string(getpid()) + "-" +
                    std::to_string(counter++) + ".db"))
                      .string();
        ServerConfig config = ServerConfig::Defaults();
        config.connections = std::move(settings);
        config.connections.eventThreads = 2;
        config.connections.handlerThreads = 4;
        _server = std::make_unique<GameServer>(_dbPath, config, _clock);
        _server->SetLogSink([this](const std::string& line) {
            std::lock_guard lock(_logMutex);
            _log.push_back(line);
        });
        _server->service().SetWarningSink([](const std::string&) {});
        ASSERT_TRUE(_server->Start("127.0.0.1", 0)) << _server->error();
    }

    std::unique_ptr<Client> Connect(const std::string& from) {
        auto client = std::make_unique<Client>(from, _server->port());
        EXPECT_TRUE(client->connected()) << from;
        return client;
    }

    // The sum of the first number each log line matching `pattern` captures, once it reaches `least`
    // (waiting up to ten seconds for it), else what it came to.
    std::uint64_t Logged(const std::string& pattern, std::uint64_t least) {
        const std::regex line(pattern);
        std::uint64_t total = 0;
        for (int i = 0; i < 100; ++i) {
            total = 0;
            {
                std::lock_guard lock(_logMutex);
                for (const std::string& text : _log) {
                    std::smatch match;
                    if (std::regex_search(text, match, line)) total += std::stoull(match[1].str());
                }
            }
            if (total >= least) return total;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return total;
    }

    static ConnectionSettings Settings(std::int64_t max, std::int64_t perAddress,
                                       std::int64_t deadline = 60) {
        ConnectionSettings settings;
        settings.maxConnections = max;
        settings.connectionsPerAddress = perAddress;
        settings.requestTimeoutSeconds = deadline;
        settings.idleTimeoutSeconds = 60;
        return settings;
    }

    static bool Served(const std::string& answer) { return answer.rfind(R"({"ec":0,)", 0) == 0; }

    SystemClock _clock;
    std::string _dbPath;
    std::unique_ptr<GameServer> _server;
    std::mutex _logMutex;
    std::vector<std::string> _log;
};

TEST_F(ConnectionsTest, RequestsThatDripInAreClosedAtTheirDeadline) {
    Start(Settings(100, 100, /*deadline=*/1));
    // Each connection sends a byte of its header every 200 ms: never idle, never done.
    std::vector<std::unique_ptr<Client>> drips;
    for (int i = 0; i < 4; ++i) drips.push_back(Connect("127.0.0.2"));
    const std::string header = "POST /api HTTP/1.1\r\nHost: drip\r\nX-Padding: ";
    const auto start = Clock::now();
    size_t sent = 0;
    std::vector<bool> closed(drips.size(), false);
    while (Clock::now() - start < std::chrono::seconds(5)) {
        const auto elapsed = Clock::now() - start;
        for (size_t i = 0; i < drips.size(); ++i) {
            if (closed[i]) continue;
            closed[i] = !drips[i]->Send(std::string(1, sent < header.size() ? header[sent] : 'x')) ||
                        drips[i]->ClosedWithin(std::chrono::milliseconds(1));
            // Not before the deadline: the first 600 ms are within it however slow the machine is.
            if (elapsed < std::chrono::milliseconds(600)) {
                EXPECT_FALSE(closed[i]) << "closed before its deadline";
            }
        }
        ++sent;
        if (std::count(closed.begin(), closed.end(), true) == static_cast<long>(closed.size())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(std::count(closed.begin(), closed.end(), true), static_cast<long>(drips.size()));
    EXPECT_EQ(Logged(R"(closed (\d+) whose request ran past the 1 s deadline)", drips.size()), drips.size());

    // A request sent whole is answered, and its connection goes on serving.
    auto player = Connect("127.0.0.2");
    EXPECT_TRUE(Served(player->Post(kTime)));
    EXPECT_TRUE(Served(player->Post(kLogin)));
}

TEST_F(ConnectionsTest, OneAddressHoldsItsShareWhileAnotherIsServed) {
    // A flood from one address, as many connections as the cap; the address keeps only its share and
    // the rest of the cap is free for everyone else.
    Start(Settings(40, 8));
    std::vector<std::unique_ptr<Client>> flood;
    for (int i = 0; i < 40; ++i) flood.push_back(Connect("127.0.0.2"));
    size_t refused = 0;
    for (auto& client : flood) refused += client->ClosedWithin(std::chrono::milliseconds(300)) ? 1 : 0;
    EXPECT_EQ(refused, 32u);
    EXPECT_EQ(Logged(R"(refused (\d+) in the last)", 32), 32u);
    EXPECT_EQ(Logged(R"(, (\d+) over the share of 8 per address \(\d+ from 127\.0\.0\.2\))", 32), 32u);

    // Another address is served at once, by the event threads and by the handler threads; the flooding
    // address's held connections are served too.
    auto player = Connect("127.0.0.3");
    EXPECT_TRUE(Served(player->Post(kTime)));
    EXPECT_TRUE(Served(player->Post(kLogin)));
    for (auto& client : flood) {
        if (!client->ClosedWithin(std::chrono::milliseconds(0))) {
            EXPECT_TRUE(Served(client->Post(kTime)));
            break;
        }
    }
}

TEST_F(ConnectionsTest, TheCapRefusesWhatComesOverItAndFreesWithClosedConnections) {
    Start(Settings(6, 100));
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 6; ++i) {
        held.push_back(Connect("127.0.0." + std::to_string(2 + i)));
        EXPECT_TRUE(Served(held.back()->Post(kTime)));  // in and counted before the next one comes
    }
    auto over = Connect("127.0.0.20");
    EXPECT_TRUE(over->ClosedWithin(std::chrono::seconds(2)));
    EXPECT_EQ(Logged(R"(: (\d+) at the cap of 6 open)", 1), 1u);

    held.pop_back();  // one closes; its place is free again
    for (int attempt = 0; attempt < 50; ++attempt) {
        auto next = Connect("127.0.0.21");
        const std::string answer = next->Post(kTime);
        if (Served(answer)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "no connection was served after one of the cap closed";
}

TEST_F(ConnectionsTest, ATrustedProxyHasNoShareAndAnyOtherPeerHasOne) {
    ConnectionSettings settings = Settings(100, 2);
    settings.trustedProxies = {"127.0.0.1", "10.0.0.0/8"};
    Start(settings);
    // The balancer carries many clients: all its connections are served at once.
    std::vector<std::unique_ptr<Client>> balancer;
    for (int i = 0; i < 6; ++i) balancer.push_back(Connect("127.0.0.1"));
    for (auto& client : balancer) {
        EXPECT_TRUE(Served(client->Post(
            kLogin, "X-Forwarded-For: 198.51.100." + std::to_string(1 + &client - &balancer[0]) + "\r\n")));
    }
    // Any other peer is a client of its own, whatever it says it forwards.
    std::vector<std::unique_ptr<Client>> other;
    for (int i = 0; i < 3; ++i) other.push_back(Connect("127.0.0.2"));
    size_t refused = 0;
    for (auto& client : other) refused += client->ClosedWithin(std::chrono::milliseconds(300)) ? 1 : 0;
    EXPECT_EQ(refused, 1u);
}

TEST_F(ConnectionsTest, StoppingWhileRequestsWaitForCommitsEndsEachOfThem) {
    // Requests that wait for the store are suspended on handler threads; stopping must answer or close
    // every one of them (MHD refuses to stop with a connection suspended) and return.
    Start(Settings(100, 100));
    std::atomic<bool> going{true};
    std::atomic<int> answered{0};
    std::vector<std::thread> players;
    for (int i = 0; i < 8; ++i) {
        players.emplace_back([&, i] {
            Client client("127.0.0." + std::to_string(2 + i), _server->port());
            while (going && client.connected()) {
                if (!Served(client.Post(kLogin))) break;
                ++answered;
            }
        });
    }
    while (answered < 50) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    _server->Stop();
    going = false;
    for (std::thread& player : players) player.join();
    EXPECT_GE(answered, 50);
}

TEST(ClientAddressTest, ForwardingHeadersCountOnlyFromTrustedProxies) {
    std::string error;
    auto trusted = AddressRanges::Parse({"127.0.0.1", "10.0.0.0/8", "fd00::/8"}, error);
    ASSERT_TRUE(trusted) << error;
    struct Case {
        const char* peer;
        const char* forwardedFor;
        const char* realIp;
        const char* client;
    } cases[] = {
        {"203.0.113.9", "198.51.100.1", "198.51.100.2", "203.0.113.9"},  // not a proxy: headers ignored
        {"127.0.0.1", nullptr, nullptr, "127.0.0.1"},
        {"127.0.0.1", "198.51.100.1", nullptr, "198.51.100.1"},
        {"127.0.0.1", " 198.51.100.1 ", nullptr, "198.51.100.1"},
        // What the client wrote itself stands left of what the proxies appended.
        {"127.0.0.1", "6.6.6.6, 198.51.100.1", nullptr, "198.51.100.1"},
        {"127.0.0.1", "6.6.6.6,198.51.100.1, 10.1.2.3", nullptr, "198.51.100.1"},
        {"127.0.0.1", "10.0.0.1, 10.0.0.2", nullptr, "10.0.0.1"},  // proxies all the way
        {"127.0.0.1", "198.51.100.1, not-an-address", nullptr, "127.0.0.1"},
        {"127.0.0.1", "", nullptr, "127.0.0.1"},
        {"127.0.0.1", "198.51.100.1/24", nullptr, "127.0.0.1"},
        {"127.0.0.1", nullptr, "198.51.100.7", "198.51.100.7"},
        {"127.0.0.1", nullptr, "nonsense", "127.0.0.1"},
        {"127.0.0.1", "198.51.100.1", "198.51.100.7", "198.51.100.1"},  // the list wins
        {"127.0.0.1", "2001:db8::1", nullptr, "2001:db8::1"},
        {"127.0.0.1", "::ffff:198.51.100.1", nullptr, "198.51.100.1"},
        {"fd12::1", "198.51.100.1", nullptr, "198.51.100.1"},
        {"fe80::1", "198.51.100.1", nullptr, "fe80::1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.peer) + " / " + (c.forwardedFor ? c.forwardedFor : "-") + " / " +
                     (c.realIp ? c.realIp : "-"));
        auto peer = IpAddress::FromText(c.peer);
        ASSERT_TRUE(peer);
        EXPECT_EQ(ClientAddress(*peer, *trusted, c.forwardedFor, c.realIp), c.client);
    }
    const std::string longList(2000, '1');
    EXPECT_EQ(ClientAddress(*IpAddress::FromText("127.0.0.1"), *trusted, longList.c_str(), nullptr),
              "127.0.0.1");
    AddressRanges none;
    EXPECT_EQ(ClientAddress(*IpAddress::FromText("127.0.0.1"), none, "198.51.100.1", nullptr), "127.0.0.1");
}

TEST(ClientAddressTest, RangesReadAddressesAndPrefixes) {
    struct Case {
        const char* item;
        bool valid;
        const char* inside;
        const char* outside;
    } cases[] = {
        {"127.0.0.1", true, "127.0.0.1", "127.0.0.2"},
        {"10.0.0.0/8", true, "10.255.1.2", "11.0.0.1"},
        {"192.168.4.0/22", true, "192.168.7.255", "192.168.8.0"},
        {"0.0.0.0/0", true, "203.0.113.1", "2001:db8::1"},
        {"::1", true, "::1", "127.0.0.1"},
        {"2001:db8::/32", true, "2001:db8:ffff::1", "2001:db9::1"},
        {"10.0.0.0/33", false, nullptr, nullptr},
        {"10.0.0.0/", false, nullptr, nullptr},
        {"10.0.0.0/x", false, nullptr, nullptr},
        {"10.0.0.0/-1", false, nullptr, nullptr},
        {"::/129", false, nullptr, nullptr},
        {"balancer", false, nullptr, nullptr},
        {"", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        std::string error;
        auto ranges = AddressRanges::Parse({c.item}, error);
        ASSERT_EQ(ranges.has_value(), c.valid) << error;
        if (!c.valid) {
            EXPECT_NE(error.find(c.item), std::string::npos);
            continue;
        }
        EXPECT_TRUE(ranges->Contains(*IpAddress::FromText(c.inside)));
        EXPECT_FALSE(ranges->Contains(*IpAddress::FromText(c.outside)));
    }
}

TEST(ClientAddressTest, ConnectionSettingsAreReadAndChecked) {
    ConnectionSettings settings;
    std::string error;
    ASSERT_TRUE(ReadConnectionSettings(json::Parse(R"({"maxConnections":500,"connectionsPerAddress":20,
        "requestTimeoutSeconds":30,"idleTimeoutSeconds":5,"eventThreads":3,"handlerThreads":16,
        "trustedProxies":["127.0.0.1","10.0.0.0/8"]})")
                                           .value(),
                                       settings, error))
        << error;
    EXPECT_EQ(settings.maxConnections, 500);
    EXPECT_EQ(settings.connectionsPerAddress, 20);
    EXPECT_EQ(settings.requestTimeoutSeconds, 30);
    EXPECT_EQ(settings.idleTimeoutSeconds, 5);
    EXPECT_EQ(settings.eventThreads, 3);
    EXPECT_EQ(settings.handlerThreads, 16);
    EXPECT_EQ(settings.trustedProxies, (std::vector<std::string>{"127.0.0.1", "10.0.0.0/8"}));
    for (const char* bad :
         {R"({"maxConnections":0})", R"({"connectionsPerAddress":"many"})", R"({"requestTimeoutSeconds":0})",
          R"({"handlerThreads":0})", R"({"trustedProxies":"127.0.0.1"})", R"({"trustedProxies":[1]})",
          R"({"trustedProxies":["127.0.0.1/40"]})"}) {
        SCOPED_TRACE(bad);
        ConnectionSettings kept;
        error.clear();
        EXPECT_FALSE(ReadConnectionSettings(json::Parse(bad).value(), kept, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(kept.maxConnections, ConnectionSettings{}.maxConnections);  // nothing half read
    }
}

}  // namespace
}  // namespace server
