/*
 * Tests the server transport against a real HTTP server that the fixture runs on a loopback port,
 * covering server choice, request bodies, answer rules, failures, parallel requests, scrambling,
 * session renewal and log text. A test scripts the server's answers, sends through the manager and
 * steps its World until the results have arrived. The server works on threads of its own, so
 * recorded requests, the script and captured log lines are guarded by mutexes and read as copies.
 * Start must be called inside a World and sets up the transport anew, while the fixture's records
 * carry over between the cases of a test.
 */
#include "framework/RqServerManager.h"

#include <gtest/gtest.h>

#include <httplib.h>
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/json/Json.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using engine::OrderedJson;
using OrvoFramework::RqServer;
using OrvoFramework::RqServerManager;
using OrvoFramework::RqServerSetup;

namespace {

// Start runs the transport as this package; it decides which server entry is chosen and appears in
// some request bodies.
constexpr const char* kPackage = "com.orvo.honeycomb";

// Records every listener call as one line of text, so a case states what it expects as a list.
class RecordingListener : public OrvoFramework::IRqServerListener {
public:
    std::vector<std::string> calls;
    void OnLogin(int playerId) override { calls.push_back("login " + std::to_string(playerId)); }
    void OnBindWechat(int playerId) override { calls.push_back("bind " + std::to_string(playerId)); }
    void OnPlayerData(const OrderedJson& data) override {
        calls.push_back("data " + engine::json::Write(data));
    }
    void OnWithdrawCash(int status, int balance, int totalPay, const std::string& orderId) override {
        calls.push_back("withdraw " + std::to_string(status) + " " + std::to_string(balance) + " " +
                        std::to_string(totalPay) + " " + orderId);
    }
    // The error text is dropped because it depends on what went wrong, so an expected line names
    // the action alone.
    void OnRequestFailed(const std::string& action, const std::string&) override {
        calls.push_back("failed " + action);
    }
};

// One scripted answer of the test server.
struct Reply {
    int status = 200;
    std::string body = R"({"ec":0})";
    int delayMs = 0;  // held back this long (or until the test ends)
};

// A game server on 127.0.0.1 that records each POST to /api and answers as the test's script says.
// Also captures the log, which tells when the transport has read an answer that called nothing.
class RqServerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs on the server's threads, at the same time as the test and as other requests, which
        // is why the records are written under the lock.
        _server.Post("/api", [this](const httplib::Request& req, httplib::Response& res) {
            std::function<Reply(const std::string&)> script;
            {
                std::lock_guard lock(_mutex);
                _bodies.push_back(req.body);
                _contentTypes.push_back(req.get_header_value("Content-Type"));
                _authorizations.push_back(req.get_header_value("Authorization"));
                // The script is copied under the lock but called after its release. A script may
                // itself call Authorizations(), which takes the same mutex and would deadlock, and
                // one that waits for other requests would otherwise keep them from being recorded.
                script = _script;
            }
            Reply reply = script ? script(req.body) : Reply{};
            _arrived.notify_all();
            if (reply.delayMs > 0) {
                std::unique_lock lock(_mutex);
                // Waits out the delay but wakes early once _ending is set, so an answer held back
                // for 3 s does not hold up the end of the test.
                _arrived.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return _ending; });
            }
            res.status = reply.status;
            res.set_content(reply.body, "application/json");
        });
        // Any free port will do, so runs side by side do not clash. Binding before the thread
        // starts means the port is known when Url() is built.
        _port = _server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(_port, 0);
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // A stop() that comes before the listening loop has started is lost and the join never returns.
        while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Log lines may come from another thread than the test's, so the sink has a lock of its
        // own.
        engine::log::SetSink([this](engine::LogLevel, const std::string& line) {
            std::lock_guard lock(_logMutex);
            _log.push_back(line);
        });
    }
    void TearDown() override {
        // The sink goes first because it refers to this fixture. Then _ending is set under the
        // lock, so that a waiting handler cannot miss it, and the waiters are woken before the
        // server is stopped. The join comes last, so no handler is running when the members are
        // destroyed.
        engine::log::SetSink({});
        {
            std::lock_guard lock(_mutex);
            _ending = true;
        }
        _arrived.notify_all();
        _server.stop();
        _thread.join();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/api"; }

    // Configures the transport for the running package, creates it and chooses the server. Call inside
    // the test's World.
    RqServerManager* Start(RecordingListener& listener, std::vector<RqServer> servers = {}) {
        RqServerSetup setup;
        // An empty list stands for the fixture's own server with both keys 0. A test that wants no
        // server at all therefore cannot pass an empty list and has to configure again afterwards.
        setup.servers = servers.empty() ? std::vector<RqServer>{{kPackage, Url(), 0, 0}} : std::move(servers);
        setup.packageName = kPackage;
        // Goes out as the number 105 in the bodies that carry a version.
        setup.versionName = "1.0.5";
        setup.channel = "default";
        // Both setters write into one list as "key=value", so a number and a text are compared in
        // the same way.
        setup.setCustomInt = [this](const std::string& key, int value) {
            customValues.push_back(key + "=" + std::to_string(value));
        };
        setup.setCustomText = [this](const std::string& key, const std::string& value) {
            customValues.push_back(key + "=" + value);
        };
        // The setup has to be in place before Init, which chooses the server from it.
        RqServerManager::Configure(std::move(setup));
        RqServerManager* manager = RqServerManager::TryInstance();
        manager->Init(&listener);
        return manager;
    }

    void Script(std::function<Reply(const std::string& body)> script) {
        // The new script answers requests that arrive from now on; a handler that has already
        // copied the old one finishes with that.
        std::lock_guard lock(_mutex);
        _script = std::move(script);
    }
    std::vector<std::string> Bodies() {
        std::lock_guard lock(_mutex);
        // Returns a copy, so the caller can go through it while the server adds more requests. The
        // same goes for the other lists below.
        return _bodies;
    }
    std::vector<std::string> ContentTypes() {
        std::lock_guard lock(_mutex);
        return _contentTypes;
    }
    std::vector<std::string> Authorizations() {
        std::lock_guard lock(_mutex);
        return _authorizations;
    }
    void ClearRecords() {
        std::lock_guard lock(_mutex);
        _bodies.clear();
        _contentTypes.clear();
        _authorizations.clear();
    }
    std::vector<std::string> LogLines() {
        std::lock_guard lock(_logMutex);
        return _log;
    }
    bool Logged(const std::string& part) {
        std::lock_guard lock(_logMutex);
        for (const std::string& line : _log)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    size_t CountLogged(const std::string& part) {
        std::lock_guard lock(_logMutex);
        size_t n = 0;
        // Adds one for each line that contains the part, however often it occurs within that line.
        for (const std::string& line : _log) n += line.find(part) != std::string::npos;
        return n;
    }

    // Steps the world in short frames until `done` holds; false after a few seconds of wall time.
    static bool StepUntil(engine::World& world, const std::function<bool()>& done) {
        // The deadline is in wall time because the exchange with the server takes real time,
        // whatever the world's clock says. Each pass moves the world by 0.02 s but sleeps about 2
        // ms, which gives the server's threads a chance to run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world.Step(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Steps until `count` answers of `action` have been read by the transport.
    bool StepUntilAnswered(engine::World& world, const std::string& action, size_t count = 1) {
        // The start of the line the transport logs for an answer it has read. Some answers call no
        // listener, and for those this line is the one sign that they were handled.
        const std::string mark = "action:" + action + ", data:";
        return StepUntil(world, [&] { return CountLogged(mark) >= count; });
    }

    std::vector<std::string> customValues;

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
    std::mutex _mutex;
    std::condition_variable _arrived;
    bool _ending = false;
    std::function<Reply(const std::string&)> _script;
    std::vector<std::string> _bodies;
    std::vector<std::string> _contentTypes;
    std::vector<std::string> _authorizations;
    std::mutex _logMutex;
    std::vector<std::string> _log;
};

OrderedJson Object(const char* text) {
    // The result is used without a check, so the text has to be valid JSON.
    return *engine::json::Parse(text);
}

// The scrambling as the server side computes it: byte i XOR (base + i) mod 256 in 32-bit arithmetic.
std::vector<int> Scramble(const std::string& bytes, int64_t base) {
    std::vector<int> out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The remainder of a negative number is negative in C++, so 256 is added and the remainder
        // taken again. With a base of -300, -300 % 256 is -44, which becomes 212.
        const int64_t k = ((base + int64_t(i)) % 256 + 256) % 256;
        // Without the cast, a byte above 127 could turn into a negative int and spoil the XOR.
        out.push_back(int(static_cast<unsigned char>(bytes[i]) ^ k));
    }
    return out;
}

}  // namespace

TEST_F(RqServerManagerTest, ChoosesTheEntryOfTheRunningPackageElseTheFirst) {
    // In the first list another package comes first and the running one appears twice, so both
    // taking the first entry and taking the last match would fail. The second list has no match
    // and falls back to its first entry.
    struct Case {
        std::vector<RqServer> servers;
        std::string expectedUrl;
    } cases[] = {
        {{{"com.other", "http://a/api", 0, 0},
          {kPackage, "http://b/api", 0, 0},
          {kPackage, "http://c/api", 0, 0}},
         "http://b/api"},
        {{{"com.other", "http://a/api", 0, 0}, {"com.third", "http://b/api", 0, 0}}, "http://a/api"},
    };
    for (const Case& c : cases) {
        engine::World world;
        RecordingListener listener;
        RqServerManager* manager = Start(listener, c.servers);
        ASSERT_TRUE(manager->server().has_value());
        EXPECT_EQ(manager->server()->url, c.expectedUrl);
    }
}

TEST_F(RqServerManagerTest, BuiltInActionsPostTheirMembersInOrderAsCompactUtf8) {
    // Compares whole bodies, so the order of the members counts too. "info" and "rankInfo" hold
    // JSON as text inside a string, hence the escaped quotes. An empty info asks for the built-in
    // list of fields, and the flag of the upload chooses between the two member names. The last
    // call sends two requests, so it expects two bodies.
    struct Case {
        std::function<void(RqServerManager&)> send;
        std::vector<std::string> expectedBodies;
    } cases[] = {
        {[](RqServerManager& m) { m.RequestLogin(0); },
         {R"({"action":"login","playerid":0,"version":105,"channel":"default"})"}},
        {[](RqServerManager& m) { m.RequestBindWechat(7, "ox-微信\"1\""); },
         {R"({"action":"bindWxOpenid","playerid":7,"openid":"ox-微信\"1\""})"}},
        {[](RqServerManager& m) { m.RequestPlayerData(7, ""); },
         {R"({"action":"getPlayerData","playerid":7,"info":"[\"openid\",\"totalcash\",\"totalpay\",\"loginday\",)"
          R"(\"continuousloginday\",\"videonum\",\"maxlevel\",\"withdrawalrecord\"]"})"}},
        {[](RqServerManager& m) { m.RequestPlayerData(7, R"(["nickname"])"); },
         {R"({"action":"getPlayerData","playerid":7,"info":"[\"nickname\"]"})"}},
        {[](RqServerManager& m) { m.RequestUploadPlayerData(7, R"({"maxlevel":12})", false); },
         {R"({"action":"updatePlayerData","playerid":7,"info":"{\"maxlevel\":12}"})"}},
        {[](RqServerManager& m) { m.RequestUploadPlayerData(7, R"({"bestScore":900})", true); },
         {R"({"action":"updatePlayerData","playerid":7,"rankInfo":"{\"bestScore\":900}"})"}},
        {[](RqServerManager& m) { m.RequestUploadVideoEvent(7); },
         {R"({"action":"updatePlayerData","playerid":7,"event":"videonum"})"}},
        {[](RqServerManager& m) { m.RequestWithdrawCash(7, "ox", 3); },
         {R"({"action":"withdraw","playerid":7,"type":"cash","openid":"ox","packagename":"com.orvo.honeycomb",)"
          R"("degree":3})"}},
        {[](RqServerManager& m) { m.RequestCustomData(); },
         {R"({"action":"getLate","packagename":"com.orvo.honeycomb","channel":"default","version":105})",
          R"({"action":"getAdId","packagename":"com.orvo.honeycomb","channel":"default","version":105})"}},
    };
    engine::World world;
    RecordingListener listener;
    RqServerManager* manager = Start(listener);
    // The server's list grows over all cases; `seen` marks where the bodies of the current case
    // begin.
    size_t seen = 0;
    for (const Case& c : cases) {
        c.send(*manager);
        const size_t target = seen + c.expectedBodies.size();
        // Waiting for arrival before the next case is sent keeps the bodies of different cases
        // from mixing.
        ASSERT_TRUE(StepUntil(world, [&] { return Bodies().size() >= target; }));
        std::vector<std::string> bodies = Bodies();
        std::vector<std::string> got(bodies.begin() + long(seen), bodies.end());
        // The two requests of the last case travel side by side and may arrive in either order.
        // They are swapped back before the comparison when the first one is not the expected one.
        if (got.size() == 2 && got[0] != c.expectedBodies[0]) std::swap(got[0], got[1]);  // arrival order
        EXPECT_EQ(got, c.expectedBodies);
        seen = target;
    }
    for (const std::string& type : ContentTypes()) EXPECT_EQ(type, "application/json;charset=utf-8");
}

TEST_F(RqServerManagerTest, AnswersOfTheAccountActionsReachTheListenerAsTheirRulesSay) {
    // Success needs "ec" to be the number 0: a missing one or the text "0" fails. A login without
    // "playerid" still succeeds and reports 0, but 2147483648, one more than an int holds, is a
    // failure. A withdrawal passes on its status even with an error, as with -5, except that
    // status 0 beside a non-zero "ec" becomes -11, so a refusal cannot look like a payment.
    struct Case {
        const char* action;
        std::function<void(RqServerManager&)> send;
        const char* answer;
        std::vector<std::string> expected;
    } cases[] = {
        {"login", [](RqServerManager& m) { m.RequestLogin(0); }, R"({"ec":0,"playerid":42})", {"login 42"}},
        {"login", [](RqServerManager& m) { m.RequestLogin(0); }, R"({"ec":0})", {"login 0"}},
        {"login",
         [](RqServerManager& m) { m.RequestLogin(0); },
         R"({"ec":3,"playerid":42})",
         {"failed login"}},
        {"login", [](RqServerManager& m) { m.RequestLogin(0); }, R"({"playerid":42})", {"failed login"}},
        // An id beyond an int, or no whole number, is no id: the login has not succeeded.
        {"login",
         [](RqServerManager& m) { m.RequestLogin(0); },
         R"({"ec":0,"playerid":2147483648})",
         {"failed login"}},
        {"login",
         [](RqServerManager& m) { m.RequestLogin(0); },
         R"({"ec":0,"playerid":"7"})",
         {"failed login"}},
        // The binding names the bound record even when "ec" reports an error; a null is no id.
        {"bindWxOpenid",
         [](RqServerManager& m) { m.RequestBindWechat(5, "ox"); },
         R"({"ec":-2,"oldPlayerid":9})",
         {"bind 9"}},
        {"bindWxOpenid", [](RqServerManager& m) { m.RequestBindWechat(5, "ox"); }, R"({"ec":0})", {}},
        {"bindWxOpenid",
         [](RqServerManager& m) { m.RequestBindWechat(5, "ox"); },
         R"({"ec":0,"oldPlayerid":null})",
         {}},
        {"getPlayerData",
         [](RqServerManager& m) { m.RequestPlayerData(5, ""); },
         R"({"ec":0,"data":{"totalpay":3,"nickname":"小明"}})",
         {R"(data {"totalpay":3,"nickname":"小明"})"}},
        {"getPlayerData",
         [](RqServerManager& m) { m.RequestPlayerData(5, ""); },
         R"({"ec":1,"data":{"a":1}})",
         {"failed getPlayerData"}},
        {"getPlayerData",
         [](RqServerManager& m) { m.RequestPlayerData(5, ""); },
         R"({"ec":"0","data":{"a":1}})",
         {"failed getPlayerData"}},
        {"getPlayerData",
         [](RqServerManager& m) { m.RequestPlayerData(5, ""); },
         R"({"ec":0,"data":null})",
         {"failed getPlayerData"}},
        {"withdraw",
         [](RqServerManager& m) { m.RequestWithdrawCash(5, "ox", 1); },
         R"({"ec":0,"status":0,"totalcash":150,"totalpay":50,"orderid":"o-1"})",
         {"withdraw 0 150 50 o-1"}},
        {"withdraw",
         [](RqServerManager& m) { m.RequestWithdrawCash(5, "ox", 1); },
         R"({"ec":1,"status":-5})",
         {"withdraw -5 0 0 "}},
        {"withdraw",
         [](RqServerManager& m) { m.RequestWithdrawCash(5, "ox", 1); },
         R"({"ec":2,"status":0,"totalcash":150})",
         {"withdraw -11 0 0 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        engine::World world;
        RecordingListener listener;
        RqServerManager* manager = Start(listener);
        const std::string answer = c.answer;
        Script([answer](const std::string&) { return Reply{200, answer, 0}; });
        // The captured log runs on through all cases and several share an action, so the wait is
        // for one more line than there was before.
        const size_t before = CountLogged("action:" + std::string(c.action) + ", data:");
        c.send(*manager);
        // Waits for the log line rather than the listener, because some cases expect no call at
        // all.
        ASSERT_TRUE(StepUntilAnswered(world, c.action, before + 1));
        EXPECT_EQ(listener.calls, c.expected);
    }
    // Error codes are logged with the name of the action even where the listener got no failure,
    // as with the binding and the withdrawals.
    EXPECT_TRUE(Logged("登录-ec:3"));
    EXPECT_TRUE(Logged("绑定微信-ec:-2"));
    EXPECT_TRUE(Logged("获取玩家信息-ec:1"));
    EXPECT_TRUE(Logged("提现申请ec:2"));
}

TEST_F(RqServerManagerTest, AFailedExchangeReachesOnlyTheFailCallbackAndAWithdrawalReportsMinusTen) {
    enum class Fault { TimeOut, ServerError, Refused, NoServer };
    struct Case {
        Fault fault;
        const char* name;
    } cases[] = {{Fault::TimeOut, "time-out"},
                 {Fault::ServerError, "HTTP 500"},
                 {Fault::Refused, "refused"},
                 {Fault::NoServer, "no server"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World world;
        RecordingListener listener;
        RqServerManager* manager = nullptr;
        if (c.fault == Fault::Refused) {
            // Nothing listens on this port, so the connection is refused at once instead of
            // running into the time-out.
            const std::string closed =
                "http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/api";
            manager = Start(listener, {{kPackage, closed, 0, 0}});
        } else {
            manager = Start(listener);
            if (c.fault == Fault::NoServer) {
                // Start would replace an empty list with the fixture's server, so the list is
                // cleared in the active setup, and a second Init makes the choice again and finds
                // none.
                RqServerSetup empty = RqServerManager::setup();
                empty.servers.clear();
                RqServerManager::Configure(std::move(empty));
                manager->Init(&listener);
            }
        }
        // Well below the 3 s the server holds its answer back and the 5 s StepUntil allows, so the
        // time-out is what ends the request.
        manager->SetTimeoutSeconds(0.3);
        // Both bodies would count as a success if they were used, so a failure here must come from
        // the time-out or the HTTP status. In the other two cases the script is not reached.
        Script([&c](const std::string&) {
            if (c.fault == Fault::TimeOut) return Reply{200, R"({"ec":0,"status":0})", 3000};
            return Reply{500, R"({"ec":0,"status":0})", 0};
        });

        int answers = 0;
        std::vector<std::string> errors;
        manager->Request(
            Object(R"({"action":"probe"})"), [&](const OrderedJson&) { ++answers; },
            [&](const std::string& error) { errors.push_back(error); });
        // A withdrawal reports its failure through OnWithdrawCash with -10 and not through
        // OnRequestFailed, which sets it apart from the -11 for an answer that carries an error
        // code.
        manager->RequestWithdrawCash(5, "ox", 1);
        ASSERT_TRUE(StepUntil(world, [&] { return !errors.empty() && !listener.calls.empty(); }));
        EXPECT_EQ(answers, 0);
        // The failure callback has to get some text; its wording is left open, because it differs
        // with the fault.
        EXPECT_FALSE(errors.front().empty());
        EXPECT_EQ(listener.calls, std::vector<std::string>{"withdraw -10 0 0 "});
        EXPECT_TRUE(Logged("action:probe, errorMsg:"));
    }
}

TEST_F(RqServerManagerTest, AnUnusableAnswerEndsTheRequestAsAFailureOnceWithTheActionsName) {
    // Balanced brackets 70,000 levels deep: the syntax is in order, so what is tested is that the
    // depth ends in a failure and not in an exhausted stack. It is sent both bare and inside an
    // object.
    const std::string deep = std::string(70'000, '[') + std::string(70'000, ']');
    const std::string deepInObject = R"({"ec":0,"a":)" + deep + "}";
    // The text value alone has the full permitted length, so the JSON around it takes the answer
    // over the limit.
    const std::string huge = R"({"ec":0,"a":")" + std::string(RqServerManager::kMaxAnswerBytes, 'x') + "\"}";
    const std::string gateway = "<html><body><h1>502 Bad Gateway</h1></body></html>";
    // All are sent with status 200, so the body is the sole reason to fail: an array instead of an
    // object, plain text, nothing, a cut-off object, too deep, too large, and an HTML page.
    for (const std::string& body : {std::string("[1,2,3]"), std::string("plain text"), std::string(),
                                    std::string(R"({"ec":0)"), deep, deepInObject, huge, gateway}) {
        SCOPED_TRACE(body.substr(0, 40));
        engine::World world;
        RecordingListener listener;
        RqServerManager* manager = Start(listener);
        const std::string text = body;
        Script([text](const std::string&) { return Reply{200, text, 0}; });
        int answers = 0;
        std::vector<std::string> errors;
        const size_t before = CountLogged("action:probe, errorMsg:");
        manager->Request(
            Object(R"({"action":"probe"})"), [&](const OrderedJson&) { ++answers; },
            [&](const std::string& error) { errors.push_back(error); });
        manager->RequestLogin(0);
        manager->RequestPlayerData(3, "");
        manager->RequestWithdrawCash(3, "ox", 1);
        // Four requests are under way: the probe reports to its own callback, the other three to
        // the listener.
        ASSERT_TRUE(StepUntil(world, [&] { return errors.size() == 1 && listener.calls.size() == 3; }));
        // A few more frames: nothing ends twice.
        for (int i = 0; i < 5; ++i) world.Step(0.02f);
        EXPECT_EQ(answers, 0);
        EXPECT_EQ(errors.size(), 1u);
        std::vector<std::string> calls = listener.calls;
        // The requests may finish in any order, so the calls are sorted before they are compared.
        std::sort(calls.begin(), calls.end());
        EXPECT_EQ(calls,
                  (std::vector<std::string>{"failed getPlayerData", "failed login", "withdraw -10 0 0 "}));
        EXPECT_EQ(CountLogged("action:probe, errorMsg:"), before + 1);
    }
}

TEST_F(RqServerManagerTest, FourRequestsOfOneFrameAreInFlightTogetherAndEachIsHandled) {
    engine::World world;
    RecordingListener listener;
    RqServerManager* manager = Start(listener);
    // Every answer waits until all four requests have arrived, which only happens when they travel
    // side by side; "login" waits longest, so it finishes last.
    std::mutex mutex;
    // Belongs to this test's script, with the mutex beside it; the fixture's own lock is not held
    // while a script runs.
    std::condition_variable allThere;
    int arrived = 0;
    bool sawAllFour = true;
    Script([&](const std::string& body) {
        std::unique_lock lock(mutex);
        ++arrived;
        allThere.notify_all();
        // Sent one after another, the first request would wait here alone, run into the 2 s limit
        // and clear the flag. The four are the login, the two of RequestCustomData and the game
        // configuration.
        if (!allThere.wait_for(lock, std::chrono::seconds(2), [&] { return arrived >= 4; }))
            sawAllFour = false;
        const OrderedJson request = *engine::json::Parse(body);
        const std::string action = engine::json::String(request, "action");
        if (action == "login") return Reply{200, R"({"ec":0,"playerid":42})", 150};
        // Carries an error code together with values. The values are still expected below, as
        // kNativePress=3 and kRealName=1, and the code is only logged.
        if (action == "getLate") return Reply{200, R"({"ec":5,"late":3,"realname":1})", 0};
        // "b" stands before "a" so that the stored text shows the member order being kept.
        if (action == "getAdId") return Reply{200, R"({"ec":0,"adid":{"b":1,"a":[2]}})", 0};
        return Reply{200, R"({"ec":0,"gameConfig":{}})", 0};
    });

    int configAnswers = 0;
    manager->RequestLogin(0);
    manager->RequestCustomData();
    manager->Request(Object(R"({"action":"getGameConfig"})"), [&](const OrderedJson&) { ++configAnswers; });
    ASSERT_TRUE(StepUntil(
        world, [&] { return !listener.calls.empty() && configAnswers == 1 && customValues.size() == 3; }));

    {
        // The flag is written on the server's threads, so it is read under the same lock.
        std::lock_guard lock(mutex);
        EXPECT_TRUE(sawAllFour);
    }
    EXPECT_EQ(listener.calls, std::vector<std::string>{"login 42"});
    std::sort(customValues.begin(), customValues.end());
    EXPECT_EQ(customValues,
              (std::vector<std::string>{R"(kAdConfig={"b":1,"a":[2]})", "kNativePress=3", "kRealName=1"}));
    EXPECT_TRUE(Logged("获取自定义数据-ec:5"));
}

TEST_F(RqServerManagerTest, TheScramblingSwitchChangesTheBytesOnTheWire) {
    engine::World world;
    RecordingListener listener;
    // Negative and large keys: the key stream wraps modulo 256.
    const int32_t encryptKey = -300;
    const int32_t decryptKey = 1000;
    RqServerManager* manager = Start(listener, {{kPackage, Url(), encryptKey, decryptKey}});

    // Switch off: the UTF-8 text itself, both ways.
    const std::string text = R"({"action":"login","name":"蜂巢"})";
    EXPECT_EQ(manager->Encrypt(text, false), text);
    EXPECT_EQ(manager->Decrypt("[1,2]", false), "[1,2]");
    // With the switch on, the text has to be an array of numbers; anything else gives an empty
    // string instead of a partial result.
    EXPECT_EQ(manager->Decrypt("not json", true), "");
    EXPECT_EQ(manager->Decrypt(R"([1,"x"])", true), "");

    // Switch on: the request travels scrambled, the answer comes as an array of scrambled bytes (one
    // element beyond a byte, whose low 8 bits count).
    const std::string answer = R"({"ec":0,"playerid":77})";
    std::vector<int> answerBytes = Scramble(answer, decryptKey);
    // 512 is twice 256, so the low 8 bits stay the same. The first byte, '{' or 123, is XORed with
    // 1000 % 256 = 232 to give 147 and is sent as 659, which must still decode to '{'.
    answerBytes[0] += 512;
    // Turns the vector into a JSON array, the form in which a scrambled answer is sent.
    const OrderedJson answerArray = answerBytes;
    Script([&](const std::string&) { return Reply{200, engine::json::Write(answerArray), 0}; });
    manager->SetScrambled(true);
    manager->RequestLogin(0);
    ASSERT_TRUE(StepUntil(world, [&] { return !listener.calls.empty(); }));

    const std::string plain = R"({"action":"login","playerid":0,"version":105,"channel":"default"})";
    const std::string wire = Bodies().at(0);
    std::vector<int> wireBytes(wire.begin(), wire.end());
    // A char may be signed, so bytes above 127 can arrive here as negative numbers. The mask
    // brings them back to 0 to 255, the range Scramble returns.
    for (int& b : wireBytes) b &= 0xFF;
    // The base for a request includes its length, unlike the one for the answer, which is the key
    // alone. This text has 65 bytes, so the base is 65 - 300 = -235 and the key stream starts at
    // 21; '{' goes out as 123 XOR 21 = 110.
    EXPECT_EQ(wireBytes, Scramble(plain, int64_t(plain.size()) + encryptKey));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"login 77"});
}

namespace {

// The two tokens differ in every character, so a header or a log line that holds one cannot be
// taken for the other.
const std::string kToken(64, 'e');
const std::string kRenewed(64, 'f');

}  // namespace

TEST_F(RqServerManagerTest, ARefusedSessionGetsOneFreshLoginThenTheRequestOnceMore) {
    struct Case {
        const char* what;
        bool acceptRenewed;  // the server takes the token of the fresh login
        int answers, failures;
    };
    const Case cases[] = {{"renewed session taken", true, 1, 0}, {"refused again", false, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::World world;
        RecordingListener listener;
        RqServerSetup kept;
        std::vector<std::string> stored;
        RqServerManager* manager = Start(listener);
        {
            // Start sets no session, so the active setup is copied, extended and configured again.
            // No second Init follows, yet the first request is expected to carry this token
            // already.
            RqServerSetup setup = RqServerManager::setup();
            setup.session = kToken;
            setup.storeSession = [&stored](const std::string& token) { stored.push_back(token); };
            RqServerManager::Configure(std::move(setup));
        }
        const bool accept = c.acceptRenewed;
        // A login is answered with the new token. Other requests are judged by the token they
        // carry: -102 refuses the session, and in the second case it is given for the renewed one
        // too.
        Script([accept, this](const std::string& body) {
            if (body.find(R"("action":"login")") != std::string::npos)
                return Reply{200, R"({"ec":0,"playerid":7,"session":")" + kRenewed + R"("})", 0};
            // The handler has recorded the request before it calls the script, and these requests
            // come one after another, so the last header belongs to the request being answered.
            const bool renewed = !Authorizations().empty() && Authorizations().back() == "Bearer " + kRenewed;
            return Reply{200, renewed && accept ? R"({"ec":0,"data":1})" : R"({"ec":-102})", 0};
        });
        int answers = 0, failures = 0;
        manager->Request(
            Object(R"({"action":"getPlayerData","playerid":7})"), [&](const OrderedJson&) { ++answers; },
            [&](const std::string&) { ++failures; });
        // Callbacks run once the whole exchange is over; the refusal that sets off the new login
        // is not reported to the caller.
        ASSERT_TRUE(StepUntil(world, [&] { return answers + failures > 0; }));
        for (int i = 0; i < 20; ++i) world.Step(0.02f);  // nothing more follows
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(failures, c.failures);
        const std::vector<std::string> bodies = Bodies();
        // Three in both cases: a second refusal ends in the failure callback and does not start
        // another login, which could otherwise go on without end.
        ASSERT_EQ(bodies.size(), 3u);  // the request, one fresh login as player 7, the request once more
        // The 7 can come only from the refused request, since no login has been answered in this
        // world before.
        EXPECT_NE(bodies[1].find(R"("action":"login","playerid":7)"), std::string::npos);
        const std::vector<std::string> sent = Authorizations();
        EXPECT_EQ(sent[0], "Bearer " + kToken);
        EXPECT_EQ(sent[1], "Bearer " + kToken);  // the old token goes with the login as its proof
        EXPECT_EQ(sent[2], "Bearer " + kRenewed);
        // The renewed token is handed to storeSession once, so that it can be kept for later; the
        // old one is not stored again.
        EXPECT_EQ(stored, std::vector<std::string>{kRenewed});
        EXPECT_EQ(listener.calls, std::vector<std::string>{"login 7"});
        // Neither token may appear in the log, although one is part of an answer body and both are
        // sent in headers.
        for (const std::string& line : LogLines()) {
            EXPECT_EQ(line.find(kRenewed), std::string::npos) << line;
            EXPECT_EQ(line.find(kToken), std::string::npos) << line;
        }
        // The records belong to the fixture and outlast the loop body; without this the second
        // case would count the first one's requests as well.
        ClearRecords();
    }
}

TEST(RqServerManagerLog, AnswersAreCutOnACharacterBoundaryWithTokensHidden) {
    struct Case {
        std::string text;
        size_t limit;
        std::string logged;
    };
    // The limit counts the bytes written, the note in brackets those of the original. At limit 4
    // one 3-byte character fits and a second would need 6. An escaped byte takes 4, so at limit 5
    // one of three remains. The token is hidden before the cut and even without a closing quote:
    // 5000 letters shrink to 15 bytes in all, so nothing is cut. One literal is split because
    // "\x80b" would be read as a single longer hex escape.
    const Case cases[] = {
        {R"({"ec":0})", 300, R"({"ec":0})"},
        {R"({"ec":0,"session":"abc123","playerid":5})", 300, R"({"ec":0,"session":"***","playerid":5})"},
        {std::string(1000, 'x'), 10, std::string(10, 'x') + "…(1000 bytes)"},
        {"红包红包", 4, "红…(12 bytes)"},  // 3-byte characters: the second one does not fit whole
        {R"({"session":")" + std::string(5000, 'a'), 40, R"({"session":"***)"},
        // Bytes that are no UTF-8 (a stray continuation, an overlong slash, a surrogate, a cut lead)
        // are written as hex codes, never raw.
        {"a\x80"
         "b\xC0\xAF\xED\xA0\x80\xE7\xBA",
         300, "a\\x80b\\xc0\\xaf\\xed\\xa0\\x80\\xe7\\xba"},
        {"\xFF\xFF\xFF", 5, "\\xff…(3 bytes)"},
    };
    for (const Case& c : cases) EXPECT_EQ(RqServerManager::LogText(c.text, c.limit), c.logged) << c.text;
}
