// The real honeycomb-server executable in a child process: killed with SIGKILL in the middle of a
// payment and started again on the same database, started with bad arguments, and run while its
// storage fails under it. Each test has its own folder, database and free loopback port.
#include "server/GameService.h"
#include "server/Json.h"
#include "server/ServerConfig.h"
#include "support/PostgresTestSchema.h"
#include "support/SessionBook.h"
#include "support/WechatProof.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

namespace server {
namespace {

namespace fs = std::filesystem;

// Binding to port 0 lets the kernel pick an unused port, which getsockname then reads back. The
// socket is closed so that the server can bind the port itself. Returns 0 if either call fails.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One child honeycomb-server; its stderr goes to a file.
class ServerProcess {
public:
    ServerProcess(std::vector<std::string> args, fs::path log, std::function<void()> inChild = {},
                  std::string program = HONEYCOMB_SERVER_BIN)
        : _log(std::move(log)) {
        args.insert(args.begin(), std::move(program));
        _pid = fork();
        if (_pid == 0) {
            int fd = open(_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, STDERR_FILENO);
            dup2(fd, STDOUT_FILENO);
            if (inChild) inChild();
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~ServerProcess() {
        if (_pid > 0 && !_exited) {
            kill(_pid, SIGKILL);
            Wait();
        }
    }

    /// The exit status as the shell shows it (128 + signal for a signal), waiting for the end.
    int Wait() {
        // A child can be reaped only once. The flag lets later calls return the stored status,
        // including one collected by Alive.
        if (!_exited) {
            waitpid(_pid, &_status, 0);
            _exited = true;
        }
        // A child ended by SIGKILL, signal 9, gives 137.
        return WIFSIGNALED(_status) ? 128 + WTERMSIG(_status) : WEXITSTATUS(_status);
    }
    bool Alive() {
        if (_exited) return false;
        // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended. That
        // second case reaps it, so the status is kept for Wait.
        if (waitpid(_pid, &_status, WNOHANG) == _pid) _exited = true;
        return !_exited;
    }
    // Only sends the signal; call Wait afterwards to be sure the process has ended.
    void Signal(int signal) { kill(_pid, signal); }
    std::string Log() const { return ReadFile(_log); }

private:
    fs::path _log;
    pid_t _pid = -1;
    // Holds a real status only once _exited is true.
    int _status = 0;
    bool _exited = false;
};

class ServerProcessTest : public testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        _dir = fs::temp_directory_path() /
               ("honeycomb-process-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(_dir);
        _db = (_dir / "server.db").string();
    }
    void TearDown() override {
        // The server is stopped before its folder is deleted.
        _server.reset();
        fs::remove_all(_dir);
    }

    // Starts the server on a fresh port (or the last one, with _samePort) with `config` and waits until
    // it answers.
    void Start(const Json& config, std::function<void()> inChild = {}) {
        _server.reset();
        const fs::path configPath = _dir / "config.json";
        std::ofstream(configPath) << json::Write(config);
        if (!_samePort || _port == 0) _port = FreePort();
        std::vector<std::string> args = {"--port",   std::to_string(_port), "--db", _db,
                                         "--config", configPath.string()};
        args.insert(args.end(), _extraArgs.begin(), _extraArgs.end());
        _server = std::make_unique<ServerProcess>(
            args, _dir / ("server-" + std::to_string(++_starts) + ".log"), std::move(inChild));
        for (int i = 0; i < 500; ++i) {
            if (Post({{"action", "serverTimeStamp"}, {"playerid", 0}}).is_object()) return;
            ASSERT_TRUE(_server->Alive()) << _server->Log();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the server did not answer: " << _server->Log();
    }

    // Posts `request` with the session last issued to its "playerid" (sessions are kept in the database,
    // so they outlive a restart), as the game sends it.
    Json Post(const Json& request) {
        // A new client for each request, so no connection is carried over from a server that has
        // since been killed.
        httplib::Client client("127.0.0.1", _port);
        client.set_connection_timeout(1, 0);
        client.set_read_timeout(10, 0);
        httplib::Headers headers;
        // A request without a player id counts as player 0, and when no session is known the
        // header is left out.
        if (std::string session = _sessionBook.Of(request.value("playerid", std::int64_t{0}));
            !session.empty())
            headers.emplace("Authorization", "Bearer " + session);
        auto result = client.Post("/api", headers, json::Write(request), "application/json");
        // No reply and a reply that is not JSON both come back as null, which is how Start tells
        // that the server is not up yet.
        if (!result) return nullptr;
        Json answer = json::Parse(result->body).value_or(nullptr);
        // Sessions issued in an answer are picked up here, so later requests for that player carry
        // them.
        _sessionBook.Remember(answer);
        return answer;
    }

    // A player bound to "wx-<id>" with three counted videos and `balance` fen.
    std::int64_t Player(std::int64_t balance) {
        const std::int64_t id =
            Post({{"action", "login"}, {"playerid", 0}, {"version", 1}, {"channel", "c"}})["playerid"]
                .get<std::int64_t>();
        EXPECT_EQ(Post(testsupport::BindRequest(id, "wx-" + std::to_string(id)))["ec"], 0);
        for (int i = 0; i < 3; ++i)
            Post({{"action", "updatePlayerData"}, {"playerid", id}, {"event", "videonum"}});
        Post({{"action", "updatePlayerData"},
              {"playerid", id},
              {"info", json::Write(Json{{"totalcash", balance}})}});
        return id;
    }

    Json Values(std::int64_t id) {
        return Post(
            {{"action", "getPlayerData"}, {"playerid", id}, {"info", R"(["totalcash","totalpay"])"}})["data"];
    }

    // The server of the payment tests: one tier of 30 fen, paid at once or after `delayMs`, failing at
    // `failureRate`.
    static Json PayoutConfig(double failureRate, int delayMs) {
        return {{"firstWithdrawalHoldSeconds", 0},
                {"videoMinIntervalSeconds", 0},
                {"payoutDelayMs", delayMs},
                {"payoutFailureRate", failureRate},
                {"tiers", Json::array({Json{{"cash", 30}}})},
                {"wechatProofKey", testsupport::kWechatKey}};
    }

    // The player's withdrawal of the first tier to its own WeChat id.
    Json WithdrawFirstTier(std::int64_t id) {
        return Post({{"action", "withdraw"},
                     {"playerid", id},
                     {"type", "cash"},
                     {"openid", "wx-" + std::to_string(id)},
                     {"packagename", "p"},
                     {"degree", 1}});
    }

    // Waits up to 5 s for the provider's decision on the order `key` in the ledger at `ledger`; the
    // decision (1 paid, 0 failed) or -1 when none came.
    static std::int64_t LedgerDecision(const std::string& ledger, const std::string& key) {
        const std::string decided = "SELECT paid FROM payments WHERE order_key LIKE ?1 || '-%'";
        for (int i = 0; i < 500 && Query(ledger, decided, key) < 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Query(ledger, decided, key);
    }

    // The player's withdrawal records once the only one has left "paying" (3), waiting up to 5 s.
    Json SettledRecords(std::int64_t id) {
        Json records;
        for (int i = 0; i < 500; ++i) {
            records = Post({{"action", "withdrawRecord"}, {"playerid", id}})["data"];
            if (records.size() == 1 && records[0]["status"] != 3) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return records;
    }

    // One value from an SQLite file, read while no server holds it; -1 when there is no such row.
    // Runs `sql` on the SQLite file at `path` (the server stopped); whether it ran.
    static bool Exec(const std::string& path, const std::string& sql) {
        sqlite3* db = nullptr;
        const bool ran = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                         sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ran;
    }

    // The one text `sql` reads from the SQLite file at `path`; empty when it reads none.
    static std::string Text(const std::string& path, const std::string& sql) {
        sqlite3* db = nullptr;
        std::string value;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0) != nullptr) {
                value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return value;
    }

    // The player's `count` withdrawal records once the newest has been paid or has failed, waiting up to
    // 5 s.
    Json DecidedRecords(std::int64_t id, size_t count) {
        Json records;
        for (int i = 0; i < 500; ++i) {
            records = Post({{"action", "withdrawRecord"}, {"playerid", id}})["data"];
            if (records.size() == count && (records[0]["status"] == 4 || records[0]["status"] == 5)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return records;
    }

    // Stops the server with SIGTERM and waits for its clean end.
    void Stop() {
        _server->Signal(SIGTERM);
        ASSERT_EQ(_server->Wait(), 0) << _server->Log();
    }

    // One value from an SQLite file, read while no server holds it; -1 when there is no such row.
    static std::int64_t Query(const std::string& path, const std::string& sql, const std::string& key) {
        sqlite3* db = nullptr;
        std::int64_t value = -1;
        // Read-only, so looking at a file that does not exist yet fails instead of creating it. A
        // missing file or table also gives -1, which the wait for the payment ledger relies on.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
                // The statement must contain ?1, which receives the key.
                sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(s) == SQLITE_ROW) value = sqlite3_column_int64(s, 0);
            }
            // Finalizing must come before the close, which refuses while a statement is open; on a
            // null statement it does nothing. The handle is closed even after a failed open,
            // because SQLite may still have allocated it.
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return value;
    }

    fs::path _dir;
    std::string _db;
    std::vector<std::string> _extraArgs;  ///< after the port, the database and the configuration
    bool _samePort = false;               ///< a restart keeps the port (the same instance again)
    int _port = 0;
    int _starts = 0;
    std::unique_ptr<ServerProcess> _server;
    SessionBook _sessionBook;
};

TEST_F(ServerProcessTest, APaymentCutByAKillIsSettledOnceAfterTheRestart) {
    // The provider's first decision stands even when the restarted server's provider would decide
    // otherwise: a failed payment returns the amount once, a paid one is never paid again.
    struct Case {
        double failureRate, restartFailureRate;
        int status;
        std::int64_t totalCash, totalPay;
    };
    const Case cases[] = {{1.0, 0.0, 5, 300, 0}, {0.0, 1.0, 4, 270, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        Json config = PayoutConfig(c.failureRate, 60'000);  // the answer is on its way when the kill comes
        Start(config);
        const std::int64_t id = Player(300);
        Json answer = WithdrawFirstTier(id);
        ASSERT_EQ(answer["status"], 0) << answer;
        const std::string key = "cash-" + answer["orderid"].get<std::string>();
        const std::string ledger = GameService::PaymentLedgerPath(_db);
        ASSERT_EQ(LedgerDecision(ledger, key), c.failureRate == 0 ? 1 : 0);
        _server->Signal(SIGKILL);
        ASSERT_EQ(_server->Wait(), 128 + SIGKILL);
        ASSERT_EQ(Query(_db, "SELECT status FROM withdrawals WHERE 'cash-' || orderid = ?1", key), 3);

        config["payoutDelayMs"] = 0;
        config["payoutFailureRate"] = c.restartFailureRate;
        Start(config);
        Json records = SettledRecords(id);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]["status"], c.status);
        Json values = Values(id);
        EXPECT_EQ(values["totalcash"], c.totalCash);
        EXPECT_EQ(values["totalpay"], c.totalPay);
        // A third start finds nothing left to do.
        _server->Signal(SIGKILL);
        _server->Wait();
        EXPECT_EQ(Query(ledger, "SELECT COUNT(*) FROM payments WHERE order_key LIKE ?1 || '-%'", key), 1);
        Start(config);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(Values(id), values);
        EXPECT_EQ(Query(ledger, "SELECT COUNT(*) FROM payments WHERE order_key LIKE ?1 || '-%'", key), 1);
        _server.reset();
    }
}

TEST_F(ServerProcessTest, APaymentCutByAKillIsSettledOnceAfterTheRestartOnPostgres) {
    // The same as on SQLite, with the store in PostgreSQL: the instance started again on its port
    // resumes the order it left paying, and the provider's first decision stands.
    struct Case {
        double failureRate, restartFailureRate;
        int status;
        std::int64_t totalCash, totalPay;
    };
    const Case cases[] = {{1.0, 0.0, 5, 300, 0}, {0.0, 1.0, 4, 270, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        testsupport::PostgresSchema schema;
        ASSERT_FALSE(schema.url().empty());
        const std::string ledger = (_dir / ("ledger-" + std::to_string(c.status) + ".payments")).string();
        _extraArgs = {"--store", schema.url(), "--payment-ledger", ledger};
        _samePort = true;
        _port = 0;
        Json config = PayoutConfig(c.failureRate, 60'000);
        Start(config);
        const std::int64_t id = Player(300);
        Json answer = WithdrawFirstTier(id);
        ASSERT_EQ(answer["status"], 0) << answer;
        const std::string order = answer["orderid"].get<std::string>();
        const std::string key = "cash-" + order;
        ASSERT_EQ(LedgerDecision(ledger, key), c.failureRate == 0 ? 1 : 0);
        _server->Signal(SIGKILL);
        ASSERT_EQ(_server->Wait(), 128 + SIGKILL);
        ASSERT_EQ(
            schema.Value("SELECT status FROM " + schema.name() + ".withdrawals WHERE orderid = " + order),
            "3");

        config["payoutDelayMs"] = 0;
        config["payoutFailureRate"] = c.restartFailureRate;
        Start(config);
        Json records = SettledRecords(id);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]["status"], c.status);
        Json values = Values(id);
        EXPECT_EQ(values["totalcash"], c.totalCash);
        EXPECT_EQ(values["totalpay"], c.totalPay);
        EXPECT_EQ(Query(ledger, "SELECT COUNT(*) FROM payments WHERE order_key LIKE ?1 || '-%'", key), 1);
        _server.reset();
    }
}

TEST_F(ServerProcessTest, StartUpErrorsNameTheirCauseAndExitNonZero) {
    std::ofstream(_dir / "garbage.db") << std::string(8192, 'x');
    std::ofstream(_dir / "bad.json") << "{\"tiers\": 7}";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string missing = (_dir / "no-such-folder" / "server.db").string();
    const Case cases[] = {
        {{"--db", missing}, "cannot use the database " + missing},
        {{"--db", _dir.string()}, "cannot use the database " + _dir.string()},
        {{"--db", (_dir / "garbage.db").string()}, "file is not a database"},
        {{"--config", (_dir / "bad.json").string()}, "bad configuration: \"tiers\" must be an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--port", std::to_string(FreePort())});
        if (std::find(args.begin(), args.end(), "--db") == args.end()) {
            args.insert(args.end(), {"--db", _db});
        }
        ServerProcess process(args, _dir / "start.log");
        const int status = process.Wait();
        const std::string log = process.Log();
        EXPECT_NE(status, 0) << log;
        EXPECT_LT(status, 128) << log;  // an exit, not a signal
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(log.find(c.message), log.rfind(c.message)) << "said more than once:\n" << log;
        EXPECT_EQ(log.find("serving"), std::string::npos) << log;
    }
}

TEST_F(ServerProcessTest, FilesBesideTheDatabaseThatCannotBeWrittenAtTheStart) {
    // The server runs as an unprivileged user, for whom a read-only file is really read-only.
    auto unprivileged = [] {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    };
    fs::permissions(_dir, fs::perms::all);
    // That user may not reach the build (a checkout below a home folder of mode 0700): the server and
    // its rules run from copies in the test's folder.
    const fs::path program = _dir / "honeycomb-server";
    fs::copy_file(HONEYCOMB_SERVER_BIN, program);
    fs::copy(ServerConfig::Defaults().rulesDir, _dir / "rules", fs::copy_options::recursive);
    std::ofstream(_dir / "config.json") << Json{{"rulesDir", (_dir / "rules").string()}}.dump();
    struct Case {
        const char* suffix;
        bool starts;  // the WAL index lives in memory, so a read-only -shm file is no obstacle
    };
    const Case cases[] = {{"-wal", false}, {"-shm", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        for (const char* s : {"", "-wal", "-shm", ".payments"}) fs::remove(_db + s);
        std::ofstream(_db + c.suffix) << "left by someone else";
        fs::permissions(_db + c.suffix,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        ServerProcess process(
            {"--port", std::to_string(FreePort()), "--db", _db, "--config", (_dir / "config.json").string()},
            _dir / "start.log", unprivileged, program.string());
        if (c.starts) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_TRUE(process.Alive()) << process.Log();
            EXPECT_NE(process.Log().find("serving"), std::string::npos) << process.Log();
            process.Signal(SIGTERM);
            EXPECT_EQ(process.Wait(), 0) << process.Log();
        } else {
            EXPECT_EQ(process.Wait(), 3) << process.Log();
            EXPECT_NE(process.Log().find(_db + c.suffix + " is not writable"), std::string::npos)
                << process.Log();
            EXPECT_EQ(process.Log().find("serving"), std::string::npos) << process.Log();
        }
    }
}

TEST_F(ServerProcessTest, StorageThatFailsUnderTheServerGetsErrorAnswersNotASignal) {
    // The shared-memory file cut to nothing and made read-only while the server runs.
    Start(Json::object());
    for (int i = 0; i < 5; ++i)
        Post({{"action", "login"}, {"playerid", 0}, {"version", 1}, {"channel", "c"}});
    // Truncating keeps the same file, so a process that had it mapped would get SIGBUS on touching
    // a page past its end. The logins below must succeed regardless.
    std::ofstream(_db + "-shm", std::ios::trunc).close();  // cut to nothing in place (or made)
    fs::permissions(_db + "-shm", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (int i = 0; i < 20; ++i) {
        Json answer = Post({{"action", "login"}, {"playerid", 0}, {"version", 1}, {"channel", "c"}});
        ASSERT_TRUE(answer.is_object()) << _server->Log();
        EXPECT_EQ(answer["ec"], 0);
    }
    ASSERT_TRUE(_server->Alive());
    // The second half needs a new database and a new server, as the limit can only be set in the
    // child before it starts.
    _server.reset();
    fs::remove_all(_dir);
    fs::create_directories(_dir);

    // Files that may not grow past 512 KB: the database fills, writes fail, and the server answers
    // -4 with a log line and goes on answering.
    Start(Json::object(), [] {
        // The limit covers every file the server writes. Going past it raises SIGXFSZ, which ends
        // a process by default, so staying alive is part of what is tested.
        rlimit limit{512 * 1024, 512 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // At 1000 characters a player, roughly 525 uploads exceed the 524,288 bytes allowed, well
    // within the 2000 rounds below.
    const std::string name(1000, 'n');
    int failed = 0;
    for (int i = 0; i < 2000 && failed < 5; ++i) {
        Json login = Post({{"action", "login"}, {"playerid", 0}, {"version", 1}, {"channel", "c"}});
        ASSERT_TRUE(login.is_object()) << _server->Log();
        // A failed login gives no player to upload for, so the round ends here. Either request may
        // be the one that hits the limit, and both count as failures.
        if (login["ec"] != 0) {
            EXPECT_EQ(login["ec"], ec::kServerError);
            ++failed;
            continue;
        }
        Json info = {{"nickname", name}};
        Json upload = Post(
            {{"action", "updatePlayerData"}, {"playerid", login["playerid"]}, {"info", json::Write(info)}});
        ASSERT_TRUE(upload.is_object()) << _server->Log();
        if (upload["ec"] != 0) {
            EXPECT_EQ(upload["ec"], ec::kServerError);
            ++failed;
        }
    }
    // Five failures, not one, show that the server kept answering after its first failed write.
    EXPECT_GE(failed, 5);
    // A request that stores nothing must still succeed on the full database.
    EXPECT_EQ(Post({{"action", "serverTimeStamp"}, {"playerid", 0}})["ec"], 0);
    ASSERT_TRUE(_server->Alive());
    EXPECT_NE(_server->Log().find("commit failed"), std::string::npos) << _server->Log().substr(0, 2000);
}

TEST_F(ServerProcessTest, ARestoredBackupPaysEachOrderUnderItsOwnKeyAndRefusesAKeyOfAnotherPayee) {
    const Json config = PayoutConfig(0.0, 0);
    const std::string ledger = GameService::PaymentLedgerPath(_db);
    Start(config);
    const std::int64_t first = Player(300);
    Stop();
    const fs::path backup = _dir / "backup.db";
    fs::copy_file(_db, backup);

    // Order 1 goes to the first player and is paid.
    Start(config);
    ASSERT_EQ(WithdrawFirstTier(first)["orderid"], "1");
    ASSERT_EQ(DecidedRecords(first, 1)[0]["status"], 4);
    Stop();

    // The database comes back from the backup, which knows nothing of order 1: the next order takes id 1
    // again, for another player, and is paid to that player under a key of its own.
    fs::copy_file(backup, _db, fs::copy_options::overwrite_existing);
    fs::remove(_db + "-wal");
    Start(config);
    const std::int64_t second = Player(300);
    ASSERT_EQ(WithdrawFirstTier(second)["orderid"], "1");
    Json records = DecidedRecords(second, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["status"], 4);
    EXPECT_EQ(Values(second)["totalpay"], 30);
    const std::string bothPaid =
        "SELECT COUNT(DISTINCT order_key) FROM payments WHERE order_key LIKE 'cash-1-%' AND paid = 1 AND "
        "openid IN ('wx-" +
        std::to_string(first) + "', ?1)";
    EXPECT_EQ(Query(ledger, bothPaid, "wx-" + std::to_string(second)), 2);
    Stop();

    // A database from before orders had keys of their own, restored from a backup older than the
    // ledger: its order 7 is paying under the key "cash-7", which the ledger holds for another open id.
    // The provider refuses it, the order fails, its amount returns to the balance and the log says why.
    ASSERT_TRUE(Exec(ledger,
                     "INSERT INTO payments (order_key, openid, cash, paid, decided_ms) "
                     "VALUES ('cash-7', 'wx-someone-else', 30, 1, 0)"));
    const std::string id = std::to_string(second);
    ASSERT_TRUE(
        Exec(_db, "UPDATE players SET totalcash = totalcash - 30, totalpay = totalpay + 30 WHERE id = " + id +
                      "; INSERT INTO withdrawals (orderid, player_id, degree, cash, status, day, insert_ms, "
                      "due_ms) VALUES (7, " +
                      id + ", 1, 30, 3, 0, 0, 0)"));
    Start(config);
    Json refused = DecidedRecords(second, 2);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0]["orderid"], 7);
    EXPECT_EQ(refused[0]["status"], 5);
    EXPECT_EQ(Values(second)["totalcash"], 270) << "the refused order's 30 fen are back";
    EXPECT_EQ(Values(second)["totalpay"], 30);
    EXPECT_EQ(
        Query(ledger, "SELECT COUNT(*) FROM payments WHERE order_key = ?1 AND openid = 'wx-someone-else'",
              "cash-7"),
        1);
    EXPECT_EQ(Query(ledger, "SELECT COUNT(*) FROM payments WHERE openid = ?1", "wx-" + id), 1);
    EXPECT_NE(_server->Log().find("payment cash-7 of 30 fen to player " + id +
                                  " failed (the provider holds its key for another payee or amount"),
              std::string::npos)
        << _server->Log();
}

TEST_F(ServerProcessTest, WithoutAConfiguredKeyABindingStillNeedsItsWechatProof) {
    // No wechatProofKey: the server makes one at its first start and keeps it in its database.
    const Json config = {{"videoMinIntervalSeconds", 0}};
    Start(config);
    const std::int64_t squatter =
        Post({{"action", "login"}, {"playerid", 0}, {"version", 1}, {"channel", "c"}})["playerid"]
            .get<std::int64_t>();
    struct Case {
        const char* what;
        Json proof;
    };
    const Case cases[] = {
        {"no proof", nullptr},
        {"a proof under an empty key", ""},
        {"a proof under a guessed key", sessions::WechatProof("guess", "wx-victim")},
    };
    for (const Case& c : cases) {
        Json bind = {{"action", "bindWxOpenid"}, {"playerid", squatter}, {"openid", "wx-victim"}};
        if (!c.proof.is_null()) bind["wxcode"] = c.proof;
        EXPECT_EQ(Post(bind)["ec"], ec::kOpenIdMismatch) << c.what;
    }
    Stop();
    const std::string key = Text(_db, "SELECT value FROM server_secrets WHERE name = 'wechatProofKey'");
    ASSERT_EQ(key.size(), 64u);
    EXPECT_EQ(_server->Log().find(key), std::string::npos) << "the key is never logged";

    // The same key after a restart: the open id nobody took is bound with its proof by its owner.
    Start(config);
    const std::int64_t owner =
        Post({{"action", "login"}, {"playerid", 0}, {"version", 1}, {"channel", "c"}})["playerid"]
            .get<std::int64_t>();
    Json bind = {{"action", "bindWxOpenid"},
                 {"playerid", owner},
                 {"openid", "wx-victim"},
                 {"wxcode", sessions::WechatProof(key, "wx-victim")}};
    EXPECT_EQ(Post(bind)["oldPlayerid"], owner);
    Stop();
    EXPECT_EQ(Text(_db, "SELECT value FROM server_secrets WHERE name = 'wechatProofKey'"), key);
    EXPECT_EQ(_server->Log().find(key), std::string::npos);
}

}  // namespace
}  // namespace server
