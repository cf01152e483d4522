// Player sessions through the server's HTTP face, tried as an attacker would: a real server on a free
// loopback port, a fresh database per test, a clock the test moves.
#include "server/GameServer.h"
#include "server/Sessions.h"

#include "support/TestStores.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {
namespace {

// 24 * 3,600,000 ms. The tests move the clock in whole days of this length, so that 30 * kDayMs
// lands exactly on the session life set in Config().
constexpr std::int64_t kDayMs = 86'400'000;
// A Wednesday. The recordDate "2026-03-02" in the requests below is the Monday of this same week,
// so moving the start means moving that date too.
constexpr std::int64_t kStartMs = 1'772'589'600'000;  // 2026-03-04 10:00 UTC+8
// Bind() makes its default proof with this key. A server knows the key only when a test puts it
// into sessions.wechatProofKey, because Config() leaves it unset.
constexpr const char* kProofKey = "test-wechat-proof-key";

// What a client keeps after a login: the player it was given and the token to send back in the
// Authorization header. Both have to come from the same answer.
struct Login {
    std::int64_t id = 0;
    std::string session;
};

// The parameter is a store name, so each TEST_P runs once per store. Start() makes the store once
// and a server over it. A test can then call Start() again with another configuration and find its
// players and sessions still there.
class SessionsTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { Start(Config()); }

    // The server works over the store, so it has to be gone before the store is.
    void TearDown() override {
        _server.reset();
        _store.reset();
    }

    // Sessions live 30 days and can be renewed for 10 more. There is one withdrawal tier, the one
    // Withdraw() names as degree 1: it takes 30 from a balance and pays a player once, so 150
    // becomes 120 and a second request is refused.
    static ServerConfig Config() {
        ServerConfig config = ServerConfig::Defaults();
        config.tiers = {{1, 30, 1, 0, 0, 1, 0}};
        config.sessions.days = 30;
        config.sessions.renewDays = 10;
        return config;
    }

    // Replaces the running server. The path and the store are made in the first call only, so a
    // second call keeps the database and changes just the configuration. It returns void because
    // the ASSERT macros need that. A failed one leaves this function but not the test that called
    // it.
    void Start(ServerConfig config) {
        // Shared by the tests of this process. Together with the process id it keeps database
        // files apart, both between tests and between test programs running side by side.
        static std::atomic<int> counter{0};
        // The old server lets go of the store before a new one is made over it.
        _server.reset();
        if (_dbPath.empty()) {
            _dbPath = (std::filesystem::temp_directory_path() /
                       ("honeycomb-sessions-test-" + std::to_string(getpid()) + "-" +
                        std::to_string(counter++) + ".db"))
                          .string();
            _store = std::make_unique<testsupport::TestStore>(GetParam(), _dbPath);
        }
        // The server reads time from _clock, so a test can expire a session without waiting.
        _server = _store->Server(std::move(config), _clock);
        ASSERT_NE(_server, nullptr);
        _server->SetLogSink({});
        _server->service().SetWarningSink([](const std::string&) {});
        // Port 0 lets the system pick a free port. Post() asks the server which one it got.
        ASSERT_TRUE(_server->Start("127.0.0.1", 0));
    }

    // Sends one request over a connection of its own. No response and a body that is not JSON both
    // come back as a null value. The HTTP status is not looked at, so tests judge by the fields of
    // the answer.
    Json Post(const Json& request, const std::string& session, const std::string& scheme = "Bearer ") {
        httplib::Client client("127.0.0.1", _server->port());
        client.set_read_timeout(10, 0);
        httplib::Headers headers;
        // An empty session sends no Authorization header at all. That differs from a header with
        // an unknown token, and the server may treat the two differently when sessionless peers
        // are allowed.
        if (!session.empty()) headers.emplace("Authorization", scheme + session);
        auto result = client.Post("/api", headers, json::Write(request), "application/json;charset=utf-8");
        if (!result) return nullptr;
        return json::Parse(result->body).value_or(nullptr);
    }

    // With the defaults this asks for a new player. A given id is only a wish: the server may
    // answer with another one, so callers must go on with the returned id rather than the one they
    // passed.
    Login LogIn(std::int64_t playerId = 0, const std::string& session = {}) {
        Json answer =
            Post({{"action", "login"}, {"playerid", playerId}, {"version", 105}, {"channel", "c"}}, session);
        EXPECT_EQ(answer["ec"], 0);
        Login login;
        login.id = answer.value("playerid", std::int64_t{0});
        login.session = answer.value("session", std::string());
        return login;
    }

    /// A binding with the WeChat proof of `openId` (the game's own binding), or with `proof` instead.
    static Json Bind(std::int64_t id, const std::string& openId, std::optional<std::string> proof = {}) {
        Json request = {{"action", "bindWxOpenid"}, {"playerid", id}, {"openid", openId}};
        // `proof` has three states. Absent means the right proof is computed here, an empty string
        // leaves wxcode out of the request, and other text is sent as it stands.
        if (!proof) proof = sessions::WechatProof(kProofKey, openId);
        if (!proof->empty()) request["wxcode"] = *proof;
        return request;
    }

    // Degree 1 is the only tier Config() sets up.
    static Json Withdraw(std::int64_t id, const std::string& openId) {
        return {{"action", "withdraw"}, {"playerid", id},     {"type", "cash"},
                {"openid", openId},     {"packagename", "p"}, {"degree", 1}};
    }

    // Sets the balance to `cash` rather than adding to it. The `info` field is JSON written into a
    // string, such as "{\"totalcash\":150}", and not a nested object.
    static Json SetCash(std::int64_t id, std::int64_t cash) {
        return {{"action", "updatePlayerData"},
                {"playerid", id},
                {"info", json::Write(Json{{"totalcash", cash}})}};
    }

    // Reads the balance with the player's own session, so it also shows that this session still
    // holds. A missing field gives -1, which cannot be taken for an empty balance.
    std::int64_t Cash(const Login& player) {
        Json answer =
            Post({{"action", "getPlayerData"}, {"playerid", player.id}, {"info", R"(["totalcash"])"}},
                 player.session);
        EXPECT_EQ(answer["ec"], 0);
        return answer["data"].value("totalcash", std::int64_t{-1});
    }

    // A player with 150 fen (inside the first-game gift) and no WeChat binding.
    Login Victim() {
        Login victim = LogIn();
        EXPECT_EQ(Post(SetCash(victim.id, 150), victim.session)["ec"], 0);
        // Reading the balance back proves that the write took effect, so a later 150 means the
        // balance was left alone.
        EXPECT_EQ(Cash(victim), 150);
        return victim;
    }

    // Declared before the store and the server, so it is destroyed after them: the server uses
    // this clock while it lives.
    ManualClock _clock{kStartMs};
    // Empty until the first Start(), which takes that as the sign to make the store.
    std::string _dbPath;
    std::unique_ptr<testsupport::TestStore> _store;
    std::unique_ptr<GameServer> _server;
};

// Checks the token helpers directly, with no server or store, and so runs once rather than per
// store.
TEST(SessionTokens, BearerHeaderReadsOnlyOurTokens) {
    const std::string token(64, 'a');
    struct Case {
        std::string header, token;
    };
    const Case cases[] = {
        {"Bearer " + token, token},
        {"Bearer 0123abcd", "0123abcd"},
        {"bearer " + token, ""},                  // the scheme is case-sensitive as we send it
        {"Basic " + token, ""},                   //
        {"Bearer ", ""},                          //
        {"Bearer  " + token, ""},                 // a second space is part of no token
        {"Bearer ABCDEF", ""},                    // tokens are lowercase hex
        {"Bearer " + token + "'--", ""},          //
        {"Bearer " + std::string(129, 'a'), ""},  // longer than any token
        {"", ""},
    };
    // A header that is refused gives an empty token, the same result as no header. The reason is
    // not reported here.
    for (const Case& c : cases) EXPECT_EQ(sessions::BearerToken(c.header), c.token) << c.header;

    auto first = sessions::NewToken(), second = sessions::NewToken();
    // Both are optionals, so this has to stop the test before they are dereferenced below.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 64u);
    EXPECT_NE(*first, *second);
    // The published SHA-256 example for "abc", in lowercase hex. A change of the function or of
    // its text form shows up here.
    EXPECT_EQ(sessions::Hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_TRUE(sessions::VerifyWechatProof("k", "wx", sessions::WechatProof("k", "wx")));
    EXPECT_FALSE(sessions::VerifyWechatProof("k", "wx", sessions::WechatProof("k", "wy")));
    EXPECT_FALSE(sessions::VerifyWechatProof("", "wx", ""));
}

// Compares the service's own action table with the requests below in both directions. A new action
// that needs a session fails the test until a request for it is added, and so does one listed here
// that needs none.
TEST_P(SessionsTest, EveryActionOnAPlayersDataNeedsThatPlayersSession) {
    Login owner = LogIn(), other = LogIn();
    ASSERT_EQ(owner.session.size(), 64u);
    // Well formed, but no login ever handed it out, so it gets past the header's syntax check and
    // has to fail at the lookup.
    const std::string forged = *sessions::NewToken();
    // The owner's requests: at least one of every action the service's table marks as needing a session.
    const std::map<std::string_view, std::vector<Json>> requests = {
        {"getPlayerData",
         {{{"action", "getPlayerData"}, {"playerid", owner.id}, {"info", R"(["totalcash"])"}}}},
        {"updatePlayerData",
         {SetCash(owner.id, 0),
          {{"action", "updatePlayerData"}, {"playerid", owner.id}, {"event", "videonum"}}}},
        {"bindWxOpenid", {Bind(owner.id, "wx-attacker")}},
        {"gameSeed", {{{"action", "gameSeed"}, {"playerid", owner.id}}}},
        {"withdraw", {Withdraw(owner.id, "wx-attacker")}},
        {"withdrawRecord", {{{"action", "withdrawRecord"}, {"playerid", owner.id}}}},
        {"getWeekRankCanWithdrawData", {{{"action", "getWeekRankCanWithdrawData"}, {"playerid", owner.id}}}},
        {"weekRankWithdraw",
         {{{"action", "weekRankWithdraw"},
           {"playerid", owner.id},
           {"openid", "wx"},
           {"packagename", "p"},
           {"rankName", "weeklyBestScore"},
           {"rankIndex", 1},
           {"recordDate", "2026-03-02"}}}},
        {"weekRankWithdrawRecord", {{{"action", "weekRankWithdrawRecord"}, {"playerid", owner.id}}}},
        {"verifyGame", {{{"action", "verifyGame"}, {"playerid", owner.id}, {"log", "x"}, {"score", 1}}}},
    };
    int gated = 0;
    for (const GameService::Action& action : GameService::Actions()) {
        const auto found = requests.find(action.name);
        if (!action.needsSession) {
            EXPECT_EQ(found, requests.end()) << action.name << " is listed here but needs no session";
            // Without any session it is not refused for one.
            const Json bare = {{"action", std::string(action.name)}, {"playerid", owner.id}};
            // The request lacks most of the action's fields, so another error code is fine. Only
            // the refusal for a missing session is ruled out.
            EXPECT_NE(Post(bare, "")["ec"], ec::kNoSession) << action.name;
            continue;
        }
        ASSERT_NE(found, requests.end()) << action.name << " needs a session and has no request here";
        ++gated;
        for (const Json& request : found->second) {
            // Catches a request filed under the wrong name, which would leave the named action
            // untested.
            ASSERT_EQ(request["action"], action.name);
            EXPECT_EQ(Post(request, "")["ec"], ec::kNoSession) << action.name << " without a session";
            EXPECT_EQ(Post(request, other.session)["ec"], ec::kNoSession) << action.name << " with another's";
            EXPECT_EQ(Post(request, forged)["ec"], ec::kNoSession) << action.name << " with a forged session";
            // The token is the right one. Only the scheme in front of it differs.
            EXPECT_EQ(Post(request, owner.session, "Basic ")["ec"], ec::kNoSession)
                << action.name << " not as bearer";
        }
    }
    // A name in the map that the service no longer has is not visited by the loop. The count would
    // then fall short of the map's size.
    EXPECT_EQ(gated, int(requests.size()));
    // The owner's own session passes the gate (the answers are the actions' own).
    for (const auto& [name, list] : requests) {
        // This comes after the refusals because these requests do change the player, for example
        // by binding an open id.
        for (const Json& request : list)
            EXPECT_NE(Post(request, owner.session)["ec"], ec::kNoSession) << name;
    }
}

TEST_P(SessionsTest, AnotherPlayersBalanceCanNeitherBeReadNorDestroyed) {
    Login victim = Victim(), attacker = LogIn();
    EXPECT_EQ(Post(SetCash(victim.id, 0), attacker.session)["ec"], ec::kNoSession);
    Json read =
        Post({{"action", "getPlayerData"}, {"playerid", victim.id}, {"info", R"(["openid","totalcash"])"}},
             attacker.session);
    // Compares the whole answer, so a refusal that carried any data next to the code would fail
    // too.
    EXPECT_EQ(read, Json({{"ec", ec::kNoSession}}));
    // The refused request asked for a balance of 0.
    EXPECT_EQ(Cash(victim), 150);
    // Even the owner never reads an open id back.
    ASSERT_EQ(Post(Bind(victim.id, "wx-victim"), victim.session)["oldPlayerid"], victim.id);
    Json own = Post({{"action", "getPlayerData"}, {"playerid", victim.id}, {"info", R"(["openid"])"}},
                    victim.session);
    EXPECT_EQ(own["data"]["openid"], nullptr);
}

TEST_P(SessionsTest, HijackedBindingOfAnUnboundVictimFails) {
    Login victim = Victim(), attacker = LogIn();
    // Straight at the victim with the attacker's own session.
    EXPECT_EQ(Post(Bind(victim.id, "wx-attacker"), attacker.session)["ec"], ec::kNoSession);
    // A login naming the victim's id without its token becomes a different, new player.
    Login posing = LogIn(victim.id);
    // Without a token the id in the login request is not honoured, so a new player is made.
    EXPECT_NE(posing.id, victim.id);
    // The new player is an ordinary account and may bind an open id, but the binding lands on its
    // own id.
    EXPECT_EQ(Post(Bind(posing.id, "wx-attacker"), posing.session)["oldPlayerid"], posing.id);
    EXPECT_EQ(Post(Withdraw(victim.id, "wx-attacker"), posing.session)["ec"], ec::kNoSession);
    // The victim still binds its own WeChat and keeps its balance.
    EXPECT_EQ(Post(Bind(victim.id, "wx-victim"), victim.session)["oldPlayerid"], victim.id);
    EXPECT_EQ(Cash(victim), 150);
}

TEST_P(SessionsTest, KnowingABoundOpenIdGivesNoSessionWithoutTheWechatProof) {
    ServerConfig config = Config();
    config.sessions.wechatProofKey = kProofKey;
    // The server from SetUp() had no proof key. This one asks for proofs, over the same database.
    Start(config);
    const std::string openId = "wx-owner";
    Login owner = Victim();
    ASSERT_EQ(Post(Bind(owner.id, openId, ""), owner.session)["ec"],
              ec::kOpenIdMismatch);  // a binding needs proof
    ASSERT_EQ(
        Post(Bind(owner.id, openId, sessions::WechatProof(kProofKey, openId)), owner.session)["oldPlayerid"],
        owner.id);

    Login attacker = LogIn();
    struct Case {
        const char* what;
        std::string proof;
        bool session;
    };
    const Case cases[] = {
        {"no proof", "", false},
        {"a proof under another key", sessions::WechatProof("guess", openId), false},
        {"the proof of another open id", sessions::WechatProof(kProofKey, "wx-attacker"), false},
        {"garbage", "00ff", false},
        {"the WeChat proof", sessions::WechatProof(kProofKey, openId), true},
    };
    // The order matters. The proven case comes last because it replaces the owner's session, and
    // the refusals before it are made while that session is still valid.
    for (const Case& c : cases) {
        Json answer = Post(Bind(attacker.id, openId, c.proof), attacker.session);
        EXPECT_EQ(answer["oldPlayerid"], owner.id) << c.what;  // the protocol's answer stays
        // Fatal, because the token in the answer is read just below.
        ASSERT_EQ(answer.contains("session"), c.session) << c.what;
        if (!c.session) continue;
        // The proven device continues as the owner; the owner's earlier session is replaced.
        Login switched{owner.id, answer["session"]};
        EXPECT_EQ(Cash(switched), 150);
        EXPECT_EQ(Post(SetCash(owner.id, 100), owner.session)["ec"], ec::kNoSession);
    }
}

TEST_P(SessionsTest, ExpiredSessionIsRefusedUntilALoginRenewsIt) {
    Login player = Victim();
    // Exactly the configured life, and the session is refused already: it ends at 30 days, not
    // after them.
    _clock.Advance(30 * kDayMs);
    EXPECT_EQ(Post(SetCash(player.id, 100), player.session)["ec"], ec::kNoSession);
    // The expired token still renews within the renewal window: same player, a new token.
    Login renewed = LogIn(player.id, player.session);
    EXPECT_EQ(renewed.id, player.id);
    EXPECT_NE(renewed.session, player.session);
    EXPECT_EQ(Cash(renewed), 150);
    EXPECT_EQ(Post(SetCash(player.id, 100), player.session)["ec"], ec::kNoSession);  // the old one is gone
    // The replaced token cannot renew either, although its own renewal window is still open. The
    // login gives a different player.
    EXPECT_EQ(LogIn(player.id, player.session).id == player.id, false);

    // Past the renewal window the token proves nothing any more.
    _clock.Advance(41 * kDayMs);
    // The renewed token lived 30 days and could be renewed for 10 more, so day 41 is past both.
    EXPECT_NE(LogIn(player.id, renewed.session).id, player.id);
}

TEST_P(SessionsTest, ReplayedWithdrawalWithAnotherPlayersSessionPaysNothing) {
    Login owner = Victim(), attacker = LogIn();
    ASSERT_EQ(Post(Bind(owner.id, "wx-owner"), owner.session)["oldPlayerid"], owner.id);
    Json paid = Post(Withdraw(owner.id, "wx-owner"), owner.session);
    ASSERT_EQ(paid["status"], 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Post(Withdraw(owner.id, "wx-owner"), attacker.session)["ec"], ec::kNoSession);
    }
    // The owner is let through the session check and refused by the tier instead, so the answer
    // carries a status and not a session error.
    EXPECT_EQ(Post(Withdraw(owner.id, "wx-owner"), owner.session)["status"],
              -1);  // the tier's one payout is used
    // 150 - 30: one payment out of five requests.
    EXPECT_EQ(Cash(owner), 120);
}

TEST_P(SessionsTest, SessionlessPeersOnlyWhenConfiguredAndNeverWithABadHeader) {
    Login player = Victim();
    ServerConfig config = Config();
    config.sessions.allowSessionless = true;
    // The same database under a new configuration, so the player and its session from the first
    // server still exist.
    Start(config);
    EXPECT_EQ(Post(SetCash(player.id, 100), "")["ec"], 0);
    // A header that is present has to be valid. Sending a wrong token is refused here although
    // sending none is accepted, and the balance stays at 100.
    EXPECT_EQ(Post(SetCash(player.id, 90), *sessions::NewToken())["ec"], ec::kNoSession);
    Json login = Post({{"action", "login"}, {"playerid", player.id}, {"version", 1}, {"channel", "c"}}, "");
    // With sessionless peers allowed, a login without a token keeps the id it names. Under the
    // default configuration the same login makes a new player.
    EXPECT_EQ(login["playerid"], player.id);
    EXPECT_FALSE(login.contains("session"));  // nothing to hand a peer that cannot send it back
    EXPECT_EQ(Cash(player), 100);             // and the player's own session still holds
}

INSTANTIATE_TEST_SUITE_P(Stores, SessionsTest, testing::ValuesIn(testsupport::StoreNames()),
                         testsupport::StoreTestName);

}  // namespace
}  // namespace server
