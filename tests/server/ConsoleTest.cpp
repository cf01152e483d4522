// The operators' console, through ConsoleServer::Handle over a real service and store (both stores), with
// a clock the test moves; its listener and the game listener over HTTP; the operator sub-command.
#include "server/admin/ConsolePages.h"
#include "server/admin/ConsoleServer.h"
#include "server/admin/OperatorCommand.h"
#include "server/admin/OperatorPassword.h"

#include "server/GameServer.h"
#include "server/GameService.h"
#include "server/LiveConfig.h"
#include "support/SessionBook.h"
#include "support/TestStores.h"
#include "support/WechatProof.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace server {
namespace {

using admin::ConsoleServer;

// 10:00 at UTC+8 on a Wednesday, which is 02:00 UTC. Starting midweek, a step of seven days
// crosses exactly one week boundary, which the weekly settlement test relies on.
constexpr std::int64_t kStartMs = 1'772'589'600'000;  // 2026-03-04 10:00 in the server's zone
constexpr std::int64_t kMinuteMs = 60'000;

// Manual review keeps a withdrawal at status 0 until a reviewer decides it, so the tests can look
// at an order in the queue without racing the payout worker.
ServerConfig ManualReviewConfig() {
    ServerConfig config = ServerConfig::Defaults();
    // The only tier: degree 1, paying 30 fen. The fourth number is how many videos open it: 0
    // here, 5 where the farm test replaces the tier.
    config.tiers = {{1, 30, 0, 0, 0, 5, 0}};
    // WithdrawingPlayer sends five videos without moving the clock, so a minimum interval would
    // get in its way.
    config.videoMinIntervalSeconds = 0;
    // The clock stands still while a test waits for a payout, so an order held back by a delay
    // would not come due.
    config.payoutDelayMs = 0;
    config.reviewMode = ServerConfig::ReviewMode::kManual;
    return config;
}

// The parameter names the store, and the whole suite runs once for each. Requests go straight into
// ConsoleServer::Handle with no listener. Time-outs follow the manual clock, which moves only when
// a test advances it, but the service's workers run on threads in real time, so waiting for them
// takes real sleeps.
class ConsoleTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart, and the counter does so
        // for the tests within one process.
        static std::atomic<int> counter{0};
        _dbPath =
            (std::filesystem::temp_directory_path() /
             ("honeycomb-console-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".db"))
                .string();
        _store = std::make_unique<testsupport::TestStore>(GetParam(), _dbPath);
        _service = _store->Service(ManualReviewConfig(), _clock);
        ASSERT_NE(_service, nullptr);
        ASSERT_TRUE(_service->ok()) << _service->error();
        // The null stands where the listener test passes a game server's metrics; here there is a
        // service but no game server.
        _console = std::make_unique<ConsoleServer>(*_service, nullptr, _clock);
        // The two roles the tests compare: a reviewer may decide, ban and change the
        // configuration, while a viewer may only read.
        AddOperator("rita", "reviewer");
        AddOperator("vic", "viewer");
    }

    // Reverse order of construction: the console was built on the service and the service on the
    // store, so each goes before what it uses. Tests that rebuild the service must drop the
    // console first for the same reason.
    void TearDown() override {
        _console.reset();
        _service.reset();
        _store.reset();
    }

    // Writes the operator straight to the store, with the password hashed as sign-in expects it. A
    // failed ASSERT leaves only this helper, not the SetUp that called it.
    void AddOperator(const std::string& name, const std::string& role) {
        ASSERT_TRUE(_service->RunConsoleTask([&](WriteContext& w) {
            w.store.SaveOperator({name, role, *admin::HashPassword(Password(name)), kStartMs});
            return true;
        }));
    }
    // "rita" gives "rita-long-password". SignIn pastes this into a form body as it is, so names
    // must hold no character that needs percent-encoding.
    static std::string Password(const std::string& name) { return name + "-long-password"; }

    // Builds the request a listener would hand over. The body must already be form-encoded. The
    // peer defaults to loopback because other addresses are refused by default.
    ConsoleServer::Reply Send(const std::string& method, const std::string& path,
                              const std::string& body = {}, const std::string& cookie = {},
                              const std::string& peer = "127.0.0.1") {
        ConsoleServer::Request request;
        request.method = method;
        request.path = path;
        // "/players?q=cheat" becomes the path "/players" and the parsed form of "q=cheat"; a path
        // without a question mark leaves the query empty.
        const size_t query = path.find('?');
        if (query != std::string::npos) {
            request.path = path.substr(0, query);
            request.query = admin::ParseForm(path.substr(query + 1));
        }
        request.body = body;
        request.cookie = cookie;
        request.peer = peer;
        return _console->Handle(request);
    }

    // Takes the first header of exactly this name, case included. A missing header gives an empty
    // string, so a search in the result finds nothing instead of failing.
    static std::string Header(const ConsoleServer::Reply& reply, const std::string& name) {
        for (const auto& [key, value] : reply.headers)
            if (key == name) return value;
        return {};
    }

    // What a browser would hold after signing in: the cookie goes with every request, and the
    // token goes into the body of each form that changes something. Both end with the session, so
    // a test that moves the clock far must sign in again.
    struct SignedIn {
        std::string cookie, csrf;
    };
    // Signs in and reads the session's CSRF token off a page.
    SignedIn SignIn(const std::string& name) {
        ConsoleServer::Reply reply = Send("POST", "/signin", "name=" + name + "&password=" + Password(name));
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // 303 is the redirect after success; a wrong password gives 403 and a throttled attempt
        // 429.
        EXPECT_EQ(reply.status, 303u) << reply.body;
        const std::string set = Header(reply, "Set-Cookie");
        SignedIn result;
        // Keeps only the "name=value" pair, as a browser sends it back; the attributes after the
        // first semicolon are not part of a Cookie header.
        result.cookie = set.substr(0, set.find(';'));
        const std::string page = Send("GET", "/review", {}, result.cookie).body;
        const std::string marker = "name=\"csrf\" value=\"";
        const size_t at = page.find(marker);
        EXPECT_NE(at, std::string::npos);
        // The token is 64 characters long. The forged tokens in the tests have the same length, so
        // they are refused for their value and not for their shape.
        if (at != std::string::npos) result.csrf = page.substr(at + marker.size(), 64);
        return result;
    }

    // A player bound to WeChat with `balance` fen who asks for the 0.30 yuan tier: the order id.
    std::int64_t WithdrawingPlayer(const std::string& nickname, std::int64_t balance,
                                   std::int64_t& playerId) {
        // Player id 0 asks for a new account; the answer carries the id given, and the session
        // book keeps the session for later calls.
        Json login = Call({{"action", "login"}, {"playerid", 0}, {"version", 105}, {"channel", "default"}});
        playerId = login["playerid"].get<std::int64_t>();
        const std::string openId = "wx-" + std::to_string(playerId);
        // The binding comes before the withdrawal, which names the same open id.
        EXPECT_EQ(Call(testsupport::BindRequest(playerId, openId))["ec"], 0);
        for (int i = 0; i < 5; ++i)
            Call({{"action", "updatePlayerData"}, {"playerid", playerId}, {"event", "videonum"}});
        // The info field is JSON text inside the JSON request, so the object is written out to a
        // string first.
        Json info = {{"totalcash", balance}, {"nickname", nickname}};
        EXPECT_EQ(
            Call({{"action", "updatePlayerData"}, {"playerid", playerId}, {"info", json::Write(info)}})["ec"],
            0);
        Json answer = Call({{"action", "withdraw"},
                            {"playerid", playerId},
                            {"type", "cash"},
                            {"openid", openId},
                            {"packagename", "com.example.honeycomb"},
                            {"degree", 1}});
        // Status 0 means the order was accepted, not that it was paid. The 30 fen leave the
        // balance here, so a player given 100 holds 70 while the order waits.
        EXPECT_EQ(answer["status"], 0) << answer.dump();
        return std::stoll(answer["orderid"].get<std::string>());
    }

    // Sends the request with the session remembered for its player. Tests that need a chosen peer
    // address or someone else's session call the service's Handle directly.
    Json Call(const Json& request) { return _sessions.Call(*_service, request); }

    // The player's record statuses, newest first.
    std::vector<int> Statuses(std::int64_t playerId) {
        // The values the tests meet: 0 is waiting, 2 is rejected in review and 4 is paid.
        std::vector<int> statuses;
        Json answer = Call({{"action", "withdrawRecord"}, {"playerid", playerId}});
        EXPECT_EQ(answer["ec"], 0) << answer.dump();
        for (const Json& r : answer["data"]) statuses.push_back(r["status"].get<int>());
        return statuses;
    }

    // Members are destroyed in reverse order, so the clock and the store outlive the service and
    // the console even without TearDown.
    ManualClock _clock{kStartMs};
    std::string _dbPath;
    std::unique_ptr<testsupport::TestStore> _store;
    std::unique_ptr<GameService> _service;
    std::unique_ptr<ConsoleServer> _console;
    SessionBook _sessions;
};

TEST_P(ConsoleTest, OnlyASignedInLiveSessionSeesPages) {
    EXPECT_EQ(Send("GET", "/").status, 303u) << "no cookie: to the sign-in page";
    EXPECT_EQ(Send("POST", "/signin", "name=rita&password=wrong-password").status, 403u);
    // Another operator's valid password under an unknown name gets the same status as a wrong
    // password, so the status does not tell which names exist.
    EXPECT_EQ(Send("POST", "/signin", "name=nobody&password=" + Password("rita")).status, 403u);
    const SignedIn rita = SignIn("rita");
    EXPECT_EQ(Send("GET", "/", {}, rita.cookie).status, 200u);
    // The right cookie name with a value that no sign-in issued.
    const std::string guessed = std::string(ConsoleServer::kCookie) + "=" + std::string(64, 'a');
    EXPECT_EQ(Send("GET", "/audit", {}, guessed).status, 303u) << "a guessed cookie";
    _clock.Advance(31 * kMinuteMs);
    EXPECT_EQ(Send("GET", "/", {}, rita.cookie).status, 303u) << "idle past its time-out";
    const SignedIn again = SignIn("rita");
    // Signing out needs the token like any other form. Its redirect has the same status a visitor
    // without a session gets, so the next request is what shows that the old cookie has ended.
    EXPECT_EQ(Send("POST", "/signout", "csrf=" + again.csrf, again.cookie).status, 303u);
    EXPECT_EQ(Send("GET", "/", {}, again.cookie).status, 303u) << "signed out";
    // The address is checked even for a page that needs no session.
    EXPECT_EQ(Send("GET", "/healthz", {}, {}, "10.1.2.3").status, 403u) << "loopback only by default";
}

// Takes two orders through the whole review: held, refused to those without the right, decided
// once, then paid or refunded, and recorded in the audit log.
TEST_P(ConsoleTest, AReviewerApprovesOneWithdrawalAndRejectsAnotherWhichRefunds) {
    std::int64_t paidPlayer = 0, refusedPlayer = 0;
    const std::int64_t paidOrder = WithdrawingPlayer("甲", 100, paidPlayer);
    const std::int64_t refusedOrder = WithdrawingPlayer("<script>alert(1)</script>", 100, refusedPlayer);
    // Both kinds of time pass: ten minutes on the manual clock, so that no delay explains the
    // waiting, and 100 ms of real time, so that the payout worker gets its chance to run.
    _clock.Advance(10 * kMinuteMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Statuses(paidPlayer), std::vector<int>{0}) << "manual review holds a first withdrawal";

    const SignedIn rita = SignIn("rita"), vic = SignIn("vic");
    const std::string queue = Send("GET", "/review", {}, rita.cookie).body;
    // The nickname must be there in escaped form, and the raw tag nowhere on the page. The first
    // check shows that the second does not pass merely because the player is missing.
    EXPECT_NE(queue.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(queue.find("<script>"), std::string::npos) << "a nickname is shown as text";

    const std::string approve = "order=" + std::to_string(paidOrder);
    EXPECT_EQ(Send("POST", "/review/approve", approve, rita.cookie).status, 403u) << "no CSRF token";
    EXPECT_EQ(Send("POST", "/review/approve", approve + "&csrf=" + std::string(64, '0'), rita.cookie).status,
              403u);
    // The viewer's token is valid for the viewer's own session, so only the role can be the reason
    // for this refusal.
    EXPECT_EQ(Send("POST", "/review/approve", approve + "&csrf=" + vic.csrf, vic.cookie).status, 403u)
        << "a viewer approves nothing";
    // The three refused requests left the order as it was.
    EXPECT_EQ(Statuses(paidPlayer), std::vector<int>{0});

    // Success and failure both redirect, so the tests read the outcome from the Location:
    // "notice=" when the order was decided, "error=" when it was not.
    EXPECT_EQ(
        Header(Send("POST", "/review/approve", approve + "&csrf=" + rita.csrf, rita.cookie), "Location"),
        "/review?notice=approved+" + std::to_string(paidOrder));
    // The reason is percent-encoded UTF-8 for 刷单 and must come back decoded in the player's record
    // and in the audit log.
    EXPECT_EQ(
        Header(Send("POST", "/review/reject",
                    "order=" + std::to_string(refusedOrder) + "&reason=%E5%88%B7%E5%8D%95&csrf=" + rita.csrf,
                    rita.cookie),
               "Location"),
        "/review?notice=rejected+" + std::to_string(refusedOrder));
    // Approval only releases the order; the worker pays it on its own thread. This polls up to 500
    // times with 10 ms between, about five seconds, and stops as soon as the status is 4.
    for (int i = 0; i < 500 && Statuses(paidPlayer) != std::vector<int>{4}; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Statuses(paidPlayer), std::vector<int>{4}) << "paid through the payout worker";
    EXPECT_EQ(Statuses(refusedPlayer), std::vector<int>{2}) << "manual review failed";
    EXPECT_EQ(Call({{"action", "withdrawRecord"}, {"playerid", refusedPlayer}})["data"][0]["reason"], "刷单");
    Json balance =
        Call({{"action", "getPlayerData"}, {"playerid", refusedPlayer}, {"info", "[\"totalcash\"]"}});
    // 100 less the 30 withdrawn is 70, and the rejection returns the 30.
    EXPECT_EQ(balance["data"]["totalcash"], 100) << "the rejected amount is back on the balance";
    EXPECT_NE(Header(Send("POST", "/review/approve", approve + "&csrf=" + rita.csrf, rita.cookie), "Location")
                  .find("error="),
              std::string::npos)
        << "an order decided once is not decided again";

    // A viewer may read the audit log, though not act.
    const std::string audit = Send("GET", "/audit", {}, vic.cookie).body;
    EXPECT_NE(audit.find("approve"), std::string::npos);
    EXPECT_NE(audit.find("刷单"), std::string::npos) << "the reason is in the log";
    EXPECT_EQ(Send("GET", "/review", {}, rita.cookie).body.find("<td>" + std::to_string(paidOrder) + "</td>"),
              std::string::npos);
}

TEST_P(ConsoleTest, WrongPasswordsAreSlowedThenLockTheAccountEvenForTheRightOne) {
    int refusedAtOnce = 0, checked = 0;
    // A hundred guesses 200 ms apart cover 20 seconds of clock time. 429 means the guess was
    // refused without checking the password; any other status counts as checked.
    for (int i = 0; i < 100; ++i) {
        const unsigned status =
            Send("POST", "/signin", "name=rita&password=guess-" + std::to_string(i)).status;
        (status == 429u ? refusedAtOnce : checked) += 1;
        _clock.Advance(200);
    }
    EXPECT_LE(checked, admin::SignInThrottle::kLockFailures) << "most guesses are refused before any check";
    EXPECT_GT(refusedAtOnce, 80);
    // Spaced out as the throttle asks, the guesses lock the account.
    for (int i = 0; i < admin::SignInThrottle::kLockFailures; ++i) {
        _clock.Advance(61'000);
        Send("POST", "/signin", "name=rita&password=spaced-guess", {}, "127.0.0." + std::to_string(2 + i));
    }
    // Steps past the ordinary wait once more, so that the 429 for the right password comes from
    // the lock and not from the spacing.
    _clock.Advance(61'000);
    EXPECT_EQ(Send("POST", "/signin", "name=rita&password=" + Password("rita"), {}, "127.0.0.99").status,
              429u)
        << "locked";
    _clock.Advance(admin::SignInThrottle::kLockMs);
    EXPECT_EQ(Send("POST", "/signin", "name=rita&password=" + Password("rita"), {}, "127.0.0.99").status,
              303u);
}

TEST_P(ConsoleTest, ABannedPlayerLeavesTheBoardsAtOnceWithdrawsNothingAndIsPassedOverByTheWeek) {
    // Replaces the service with one under another configuration. The store stays, so the operators
    // saved in SetUp are still there.
    _console.reset();
    _service.reset();
    ServerConfig config = ManualReviewConfig();
    // The scores below are only reported through updatePlayerData, with no game log to verify
    // them, and have to reach the boards all the same.
    config.rankUnverifiedScores = true;
    _service = _store->Service(config, _clock);
    ASSERT_TRUE(_service && _service->ok());
    _console = std::make_unique<ConsoleServer>(*_service, nullptr, _clock);
    std::int64_t honest = 0, cheat = 0;
    WithdrawingPlayer("honest", 500, honest);
    WithdrawingPlayer("cheat", 500, cheat);
    for (auto [id, score] : {std::pair{honest, 300}, std::pair{cheat, 900}}) {
        Json info = {{"bestScore", score}, {"weeklyBestScore", score}};
        ASSERT_EQ(Call({{"action", "updatePlayerData"}, {"playerid", id}, {"info", json::Write(info)}})["ec"],
                  0);
    }
    // The player's own place on a board, counted from 1; 0 means not on it.
    auto place = [&](std::int64_t id, const char* board) {
        Json answer = Call({{"action", "rankGet"}, {"playerid", id}, {"rankName", board}, {"info", ""}});
        return answer["mine"]["rankIndex"].get<int>();
    };
    ASSERT_EQ(place(cheat, "bestScore"), 1);

    const SignedIn rita = SignIn("rita"), vic = SignIn("vic");
    // Ends in "csrf=" so that either operator's token can be appended to the same form.
    const std::string ban = "id=" + std::to_string(cheat) + "&reason=farm&csrf=";
    EXPECT_EQ(Send("POST", "/player/ban", ban + vic.csrf, vic.cookie).status, 403u) << "a viewer bans nobody";
    EXPECT_EQ(Send("POST", "/player/ban", ban + rita.csrf, rita.cookie).status, 303u);
    EXPECT_EQ(place(cheat, "bestScore"), 0) << "off the board at once";
    EXPECT_EQ(place(cheat, "weeklyBestScore"), 0);
    EXPECT_EQ(place(honest, "bestScore"), 1);
    Json info = {{"bestScore", 950}};
    Call({{"action", "updatePlayerData"}, {"playerid", cheat}, {"info", json::Write(info)}});
    EXPECT_EQ(place(cheat, "bestScore"), 0) << "a new best after the ban ranks nowhere either";
    // The balance still covers the tier, since 500 less the first 30 leaves 470, so lack of money
    // does not explain the refusal.
    Json refused = Call({{"action", "withdraw"},
                         {"playerid", cheat},
                         {"type", "cash"},
                         {"openid", "wx-" + std::to_string(cheat)},
                         {"packagename", "com.example.honeycomb"},
                         {"degree", 1}});
    EXPECT_EQ(refused["status"], -7);
    EXPECT_NE(Send("GET", "/players?q=cheat", {}, vic.cookie).body.find("已封禁"), std::string::npos);

    // Seven days on, the week in which both players scored has closed and its rewards can be asked
    // for.
    _clock.Advance(7 * 24 * 60 * kMinuteMs);
    auto rewards = [&](std::int64_t id) {
        return Call({{"action", "getWeekRankCanWithdrawData"}, {"playerid", id}})["data"].size();
    };
    EXPECT_EQ(rewards(cheat), 0u) << "the settlement passes over a banned player";
    EXPECT_EQ(rewards(honest), 1u) << "and the honest player takes first place";
    const SignedIn later = SignIn("rita");  // the earlier sessions have ended meanwhile
    EXPECT_EQ(
        Send("POST", "/player/unban", "id=" + std::to_string(cheat) + "&csrf=" + later.csrf, later.cookie)
            .status,
        303u);
    // The all-time board is not cleared with the week, and the player's best, 900 or more, still
    // beats 300.
    EXPECT_EQ(place(cheat, "bestScore"), 1) << "unbanned, the player ranks again";
    EXPECT_NE(Send("GET", "/audit", {}, later.cookie).body.find("banned: farm"), std::string::npos);
}

// Builds one example of each pattern the fraud page looks for, next to a player who comes close
// without matching, then bans the whole group in one request.
TEST_P(ConsoleTest, AScriptedFarmShowsAsClustersThatAReviewerBansTogether) {
    _console.reset();
    _service.reset();
    ServerConfig config = ManualReviewConfig();
    config.tiers = {{1, 30, 0, 5, 0, 5, 0}};  // opens at 5 videos
    config.videoMinIntervalSeconds = 30;
    _service = _store->Service(config, _clock);
    ASSERT_TRUE(_service && _service->ok());
    _console = std::make_unique<ConsoleServer>(*_service, nullptr, _clock);
    // Calls the service directly because the peer address has to be chosen for each login.
    // Remembering the answer lets later requests go through Call with the right session.
    auto loginFrom = [&](const std::string& peer) {
        Json answer = _service->Handle(
            {{"action", "login"}, {"playerid", 0}, {"version", 105}, {"channel", "default"}}, {}, peer);
        _sessions.Remember(answer);
        return answer["playerid"].get<std::int64_t>();
    };
    auto video = [&](std::int64_t id) {
        Call({{"action", "updatePlayerData"}, {"playerid", id}, {"event", "videonum"}});
    };
    auto withdraw = [&](std::int64_t id) {
        const std::string openId = "wx-" + std::to_string(id);
        EXPECT_EQ(Call(testsupport::BindRequest(id, openId))["ec"], 0);
        Json info = {{"totalcash", 100}};
        Call({{"action", "updatePlayerData"}, {"playerid", id}, {"info", json::Write(info)}});
        return Call({{"action", "withdraw"},
                     {"playerid", id},
                     {"type", "cash"},
                     {"openid", openId},
                     {"packagename", "com.example.honeycomb"},
                     {"degree", 1}})["status"];
    };
    // Six accounts from one /24 (one of them over IPv6-mapped IPv4), two from elsewhere.
    std::vector<std::int64_t> farm;
    for (const char* peer :
         {"203.0.113.1", "203.0.113.9", "203.0.113.77", "::ffff:203.0.113.5", "203.0.113.200", "203.0.113.3"})
        farm.push_back(loginFrom(peer));
    const std::int64_t honest = loginFrom("198.51.100.7"), other = loginFrom("2001:db8::1");
    // farm[0] sends a video every 31 s for 70 minutes; the honest player watches as often, but stops.
    for (int i = 0; i < 136; ++i) {
        video(farm[0]);
        if (i < 20) video(honest);
        _clock.Advance(31'000);
    }
    // farm[1] withdraws seconds after its fifth video; `other` ten minutes later.
    for (int i = 0; i < 5; ++i) {
        video(farm[1]);
        video(other);
        _clock.Advance(40'000);
    }
    // The loop ended 40 s after the fifth video; going back 35 s puts this withdrawal 5 s after
    // it. The other player's then falls at 605 s.
    _clock.Advance(-35'000);
    EXPECT_EQ(withdraw(farm[1]), 0);
    _clock.Advance(10 * kMinuteMs);
    EXPECT_EQ(withdraw(other), 0);
    // farm[2] uploads junk three times; another player's session cannot count against it.
    for (int i = 0; i < 3; ++i)
        Call({{"action", "verifyGame"}, {"playerid", farm[2]}, {"log", "junk"}, {"score", 10}});
    _service->Handle({{"action", "verifyGame"}, {"playerid", honest}, {"log", "junk"}, {"score", 10}},
                     _sessions.Of(farm[3]));

    const SignedIn rita = SignIn("rita"), vic = SignIn("vic");
    const std::string page = Send("GET", "/fraud", {}, vic.cookie).body;
    // Cuts one kind's section out of the page, so that a player listed under another kind does not
    // count. A kind with no section gives an empty string, in which nobody is listed.
    auto section = [&](const std::string& kind) {
        const size_t at = page.find("data-kind=\"" + kind + "\"");
        if (at == std::string::npos) return std::string();
        return page.substr(at, page.find("</section>", at) - at);
    };
    // The closing quote is part of the search, so player 1 is not found in a link to player 12.
    auto lists = [](const std::string& text, std::int64_t id) {
        return text.find("/player?id=" + std::to_string(id) + "\"") != std::string::npos;
    };
    const std::string prefix = section("prefix"), videos = section("videos"), verify = section("verify"),
                      quick = section("withdraw");
    for (std::int64_t id : farm) EXPECT_TRUE(lists(prefix, id)) << id;
    EXPECT_FALSE(lists(prefix, honest));
    EXPECT_FALSE(lists(prefix, other));
    EXPECT_TRUE(lists(videos, farm[0]));
    EXPECT_FALSE(lists(videos, honest)) << "ten minutes of quick videos are no script";
    EXPECT_TRUE(lists(verify, farm[2]));
    EXPECT_FALSE(lists(verify, honest)) << "counted only with the player's own session";
    EXPECT_TRUE(lists(quick, farm[1]));
    EXPECT_FALSE(lists(quick, other));
    EXPECT_EQ(page.find("action=\"/fraud/ban\""), std::string::npos) << "a viewer sees no ban form";

    // Joins the ids with an encoded comma, as in "3%2C4%2C5".
    std::string ids;
    for (std::int64_t id : farm) ids += (ids.empty() ? "" : "%2C") + std::to_string(id);
    const std::string ban = "cluster=farm&reason=scripted&ids=" + ids + "&csrf=";
    EXPECT_EQ(Send("POST", "/fraud/ban", ban + vic.csrf, vic.cookie).status, 403u);
    EXPECT_EQ(Send("POST", "/fraud/ban", ban + std::string(64, '0'), rita.cookie).status, 403u);
    // One unreadable id refuses the whole request, even with a readable one before it.
    EXPECT_EQ(
        Send("POST", "/fraud/ban", "cluster=farm&reason=x&ids=1%2Cx&csrf=" + rita.csrf, rita.cookie).status,
        400u);
    EXPECT_NE(Send("GET", "/fraud", {}, rita.cookie).body.find("action=\"/fraud/ban\""), std::string::npos);
    const ConsoleServer::Reply banned = Send("POST", "/fraud/ban", ban + rita.csrf, rita.cookie);
    EXPECT_EQ(banned.status, 303u);
    EXPECT_NE(Header(banned, "Location").find("banned+6+players"), std::string::npos);
    std::vector<AuditEntry> audit;
    // Reads the ban flags from the store itself and not from a page, and checks that the player
    // outside the list was left alone.
    ASSERT_TRUE(_service->RunConsoleTask([&](WriteContext& w) {
        for (std::int64_t id : farm)
            EXPECT_TRUE(w.store.LoadPlayer(id, StoreConnection::Lock::kNone)->banned);
        EXPECT_FALSE(w.store.LoadPlayer(honest, StoreConnection::Lock::kNone)->banned);
        audit = w.store.ListAudit(100);
        return true;
    }));
    // One audit entry for each player banned, not one for the group.
    EXPECT_EQ(
        std::count_if(audit.begin(), audit.end(), [](const AuditEntry& e) { return e.action == "ban"; }), 6);
    EXPECT_NE(Send("GET", "/fraud", {}, rita.cookie).body.find("已封禁 6 / 6"), std::string::npos);
    EXPECT_NE(Header(Send("POST", "/fraud/ban", ban + rita.csrf, rita.cookie), "Location").find("banned+0"),
              std::string::npos)
        << "banning again changes nobody";
}

TEST_P(ConsoleTest, AReviewerChangesTheConfigurationAsANewVersionCheckedAsTheFileIsAndAuditedBeforeAndAfter) {
    const SignedIn rita = SignIn("rita"), vic = SignIn("vic");
    const std::string page = Send("GET", "/config", {}, vic.cookie).body;
    EXPECT_NE(page.find("启动时的配置文件"), std::string::npos);
    EXPECT_EQ(page.find("<textarea"), std::string::npos) << "a viewer only reads";
    // Encodes every byte, so quotes, braces and ampersands in the JSON cannot break the form. The
    // byte must be unsigned: a negative char would widen and print more than two digits. The
    // buffer holds the percent sign, two digits and the terminator.
    auto form = [](const Json& document, const std::string& csrf) {
        std::string text = json::Write(document), encoded;
        for (unsigned char c : text) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            encoded += hex;
        }
        return "document=" + encoded + "&csrf=" + csrf;
    };
    // Starts from the document being served and changes two parts of it. The bad documents below
    // are copies with one flaw each, so each refusal has a single cause.
    Json document = _service->LiveDocument();
    document["gameConfig"] = {{"version", "spring"}};
    document["tiers"][0]["cash"] = 50;
    EXPECT_EQ(Send("POST", "/config", form(document, vic.csrf), vic.cookie).status, 403u);
    EXPECT_EQ(Send("POST", "/config", form(document, std::string(64, 'a')), rita.cookie).status, 403u);
    Json negative = document;
    negative["tiers"][0]["cash"] = -1;
    Json overlapping = document;
    // The first bracket covers places 1 to 3 and the second starts at 2, so both claim place 2.
    overlapping["weekRankBrackets"] =
        Json::array({{{"startIndex", 1}, {"endIndex", 3}, {"cash", 100}}, {{"startIndex", 2}, {"cash", 50}}});
    Json unknownKey = document;
    // A real setting, but one that the live document does not carry.
    unknownKey["payoutDelayMs"] = 0;
    Json noVersion = document;
    noVersion["gameConfig"] = Json::object();
    Json oldVersionNewTable = document;
    // "0.0.0" is the version served at the start, so a changed table must come under a new name.
    oldVersionNewTable["gameConfig"] = {{"version", "0.0.0"}, {"rows", 3}};
    for (const auto& [what, bad] : {std::pair{"a negative amount", negative},
                                    {"overlapping brackets", overlapping},
                                    {"a key not changed here", unknownKey},
                                    {"a table without a version", noVersion},
                                    {"a changed table under a served version", oldVersionNewTable}}) {
        SCOPED_TRACE(what);
        const ConsoleServer::Reply reply = Send("POST", "/config", form(bad, rita.csrf), rita.cookie);
        EXPECT_EQ(reply.status, 400u);
        EXPECT_NE(reply.body.find("未保存"), std::string::npos);
        // 0 is the configuration the service started with; a refused document must not use up a
        // version number.
        EXPECT_EQ(_service->liveVersion(), 0);
    }
    EXPECT_EQ(Send("POST", "/config", "document=%7Bnot+json&csrf=" + rita.csrf, rita.cookie).status, 400u);

    EXPECT_EQ(Send("POST", "/config", form(document, rita.csrf), rita.cookie).status, 303u);
    EXPECT_EQ(_service->liveVersion(), 1);
    EXPECT_EQ(Call({{"action", "getGameConfig"}})["gameConfig"]["version"], "spring");
    EXPECT_EQ(Call({{"action", "getWithdrawConfig"}})["withdrawConfig"]["1"]["cash"], 50);
    std::vector<AuditEntry> audit;
    ASSERT_TRUE(_service->RunConsoleTask([&](WriteContext& w) {
        // Asks for one entry, the newest, which must be the change just made.
        audit = w.store.ListAudit(1);
        return true;
    }));
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].action, "config");
    // The entry holds the document on both sides of the change, so the old version stands in one
    // and the new in the other.
    EXPECT_NE(audit[0].before.find("\"0.0.0\""), std::string::npos);
    EXPECT_NE(audit[0].after.find("\"spring\""), std::string::npos);
    EXPECT_NE(Send("GET", "/config", {}, vic.cookie).body.find("第 1 版"), std::string::npos);

    // Another instance over the same store serves the new version once it looks again.
    if (GetParam() == "postgresql") {
        std::unique_ptr<GameService> other = _store->Service(ManualReviewConfig(), _clock);
        ASSERT_TRUE(other && other->ok());
        EXPECT_EQ(other->liveVersion(), 1) << "read at its start";
        EXPECT_EQ(other->Handle({{"action", "getGameConfig"}})["gameConfig"]["version"], "spring");
        document["gameConfig"] = {{"version", "summer"}};
        ASSERT_EQ(_service->ChangeLive(document, "rita"), "");
        // The second instance keeps serving what it last read until kRefreshMs has passed on the
        // shared clock, so a change made elsewhere shows there with a delay.
        EXPECT_EQ(other->Handle({{"action", "getGameConfig"}})["gameConfig"]["version"], "spring");
        _clock.Advance(live::kRefreshMs);
        EXPECT_EQ(other->Handle({{"action", "getGameConfig"}})["gameConfig"]["version"], "summer");
    }
}

// The writer gives table and tier matching numbers, version "v7" with cash 37, so a reader can
// tell which version each answer came from.
TEST_P(ConsoleTest, VersionsAppliedWhileRequestsFlowAreServedWholeAndInOrder) {
    // Readers on the request threads see each version whole and in order: the tiers read after a table
    // are of its version or a later one, and the versions served only move forward; nothing deadlocks
    // with the writers' groups.
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, backwards{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            int last = 0;
            while (!done) {
                Json game = _service->Handle({{"action", "getGameConfig"}});
                Json tiers = _service->Handle({{"action", "getWithdrawConfig"}});
                const std::string name = game["gameConfig"].value("version", std::string());
                // "v7" gives 7; the starting version has no "v" in front and counts as 0.
                const int served = name.rfind("v", 0) == 0 ? std::stoi(name.substr(1)) : 0;
                if (served < last) ++backwards;
                last = served;
                const int cash = tiers["withdrawConfig"]["1"]["cash"].get<int>();
                // Read after the table: its version or a later one.
                if (cash - 30 < served || cash > 30 + 20) ++torn;
                // A login creates a player, so store writes from the readers mix with those of the
                // configuration changes.
                Call({{"action", "login"}, {"playerid", 0}, {"version", 105}, {"channel", "default"}});
            }
        });
    }
    Json document = _service->LiveDocument();
    for (int v = 1; v <= 20; ++v) {
        document["gameConfig"] = {{"version", "v" + std::to_string(v)}};
        document["tiers"][0]["cash"] = 30 + v;
        ASSERT_EQ(_service->ChangeLive(document, "rita"), "");
    }
    // Set before the joins, since the readers loop until they see it.
    done = true;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(_service->liveVersion(), 20);
    EXPECT_EQ(_service->Handle({{"action", "getWithdrawConfig"}})["withdrawConfig"]["1"]["cash"], 50);
}

TEST_P(ConsoleTest, MonitoringAnswersWithoutASession) {
    EXPECT_EQ(Send("GET", "/healthz").status, 200u);
    EXPECT_EQ(Send("GET", "/readyz").status, 200u);
    std::int64_t player = 0;
    WithdrawingPlayer("m", 100, player);
    const ConsoleServer::Reply metrics = Send("GET", "/metrics");
    EXPECT_EQ(metrics.status, 200u);
    // The one withdrawal waits for manual review. The line break is part of the search, so a depth
    // of 10 would not match.
    EXPECT_NE(metrics.body.find("honeycomb_review_queue_depth 1\n"), std::string::npos) << metrics.body;
    const ConsoleServer::Reply today = Send("GET", "/", {}, SignIn("vic").cookie);
    EXPECT_EQ(today.status, 200u);
    EXPECT_NE(today.body.find("今日新玩家<b>1</b>"), std::string::npos) << today.body;
}

// Runs each TEST_P above once for every store name, with StoreTestName making the readable suffix.
INSTANTIATE_TEST_SUITE_P(Stores, ConsoleTest, testing::ValuesIn(testsupport::StoreNames()),
                         testsupport::StoreTestName);

// The two listeners over HTTP: each answers only its own.
TEST(ConsoleListenerTest, TheGameAndTheConsoleListenersServeOnlyTheirOwn) {
    const std::string dbPath = (std::filesystem::temp_directory_path() /
                                ("honeycomb-console-http-" + std::to_string(getpid()) + ".db"))
                                   .string();
    testsupport::TestStore store("sqlite", dbPath);
    ManualClock clock(kStartMs);
    auto game = store.Server(ServerConfig::Defaults(), clock);
    ASSERT_NE(game, nullptr);
    game->SetLogSink({});
    // Port 0 lets the system choose a free port, which port() then reports; the console below does
    // the same.
    ASSERT_TRUE(game->Start("127.0.0.1", 0)) << game->error();
    ConsoleServer console(game->service(), &game->metrics(), clock);
    ASSERT_TRUE(console.Start("127.0.0.1", 0)) << console.error();

    httplib::Client toGame("127.0.0.1", game->port()), toConsole("127.0.0.1", console.port());
    auto page = toGame.Get("/signin");
    ASSERT_TRUE(page);
    // Looks for the console's title in the body and not at the status, so the test does not depend
    // on how the game listener answers an unknown path.
    EXPECT_EQ(page->body.find("运营后台"), std::string::npos) << "the game listener serves no console page";
    auto action = toConsole.Post("/api", R"({"action":"serverTimeStamp"})", "application/json");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->status, 404) << "the console answers no game action";
    auto signin = toConsole.Get("/signin");
    ASSERT_TRUE(signin);
    EXPECT_EQ(signin->status, 200);
    EXPECT_EQ(signin->get_header_value("X-Frame-Options"), "DENY");
    EXPECT_NE(signin->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"),
              std::string::npos);
    EXPECT_TRUE(toGame.Post("/api", R"({"action":"serverTimeStamp"})", "application/json"));
    auto metrics = toConsole.Get("/metrics");
    ASSERT_TRUE(metrics);
    // Exactly 1: the same action posted to the console earlier must not have been counted as a
    // game request.
    EXPECT_NE(metrics->body.find("honeycomb_requests_total{action=\"serverTimeStamp\",ec=\"0\"} 1"),
              std::string::npos)
        << metrics->body;
    // The console uses the game's service and metrics, so it stops first.
    console.Stop();
    game->Stop();
}

TEST(OperatorCommandTest, PasswordsComeFromStandardInputNeverFromTheCommandLine) {
    const std::string dbPath =
        (std::filesystem::temp_directory_path() / ("honeycomb-operator-" + std::to_string(getpid()) + ".db"))
            .string();
    testsupport::TestStore store("sqlite", dbPath);
    // Runs the sub-command in process on the same database, with the given text as standard input.
    // Its output goes to a temporary file that is dropped, since only the exit code is checked.
    auto run = [&](std::vector<std::string> args, const std::string& input) {
        args.insert(args.end(), {"--db", dbPath});
        std::istringstream in(input);
        std::FILE* sink = std::tmpfile();
        const int code = admin::RunOperatorCommand(args, in, false, sink, sink);
        std::fclose(sink);
        return code;
    };
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int code;
    };
    // The cases run in order on one database, so removing ann works only after the add that
    // succeeded. The codes are 0 for done, 1 for an operator who does not exist, and 2 for
    // arguments or a password that are not accepted.
    const Case cases[] = {
        {{"add", "ann", "--password", "a-long-enough-password"}, "", 2},
        {{"add", "ann", "--password=a-long-enough-password"}, "", 2},
        {{"add", "ann"}, "short\n", 2},
        {{"add", "ann"}, "", 2},
        {{"add", "a n n"}, "a-long-enough-password\n", 2},
        {{"add", "ann", "--role", "owner"}, "a-long-enough-password\n", 2},
        {{"add", "ann", "--role", "reviewer"}, "a-long-enough-password\n", 0},
        {{"remove", "bob"}, "", 1},
        {{"remove", "ann"}, "", 0},
    };
    for (const Case& c : cases) {
        std::string line;
        // Joins the arguments so that a failure names the command that caused it.
        for (const std::string& a : c.args) line += a + " ";
        EXPECT_EQ(run(c.args, c.input), c.code) << line;
    }
}

}  // namespace
}  // namespace server
