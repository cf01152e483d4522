// The game-server helper against the reference server, run in this process on a free loopback port with
// a fresh database and a clock the test moves. The helper talks to it through a recording relay, so the
// tests see every request the game sent.
#include "puzzle/server/RqServerHelper.h"

#include "../cash/CashPopupTemplates.h"
#include "engine/GraphicsDevice.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/json/Json.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/Framework.h"
#include "framework/GameTips.h"
#include "framework/PopupManager.h"
#include "framework/RqServerManager.h"
#include "framework/SaveStoreService.h"
#include "framework/TimeManager.h"
#include "platform/ConstantSetting.h"
#include "platform/HostPlugin.h"
#include "platform/sim/SimHost.h"
#include "puzzle/board/GameConfigManager.h"
#include "puzzle/cash/CashFormat.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/ranking/AvatarCache.h"
#include "puzzle/ranking/LeaderboardBase.h"
#include "puzzle/ranking/MyRankInfo.h"
#include "puzzle/ranking/MyWeeklyRewardPanel.h"
#include "puzzle/ranking/RankItem.h"
#include "puzzle/ranking/RankManager.h"
#include "puzzle/server/UserGameDataManager.h"
#include "server/GameServer.h"
#include "server/Sessions.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using engine::OrderedJson;
namespace json = engine::json;

namespace {

// 2026-03-04 (a Wednesday) 10:00 in the server's zone (UTC+8).
constexpr int64_t kStartMs = 1'772'589'600'000;
constexpr int64_t kDayMs = 86'400'000;

// A loopback HTTP server that answers POST /api through `answer` and keeps every request it answered.
class LoopbackServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };
    using Answer = std::function<Reply(const std::string& body, const std::string& authorization)>;

    explicit LoopbackServer(Answer answer) : _answer(std::move(answer)) {
        _http.Post("/api", [this](const httplib::Request& request, httplib::Response& response) {
            Reply reply = _answer(request.body, request.get_header_value("Authorization"));
            response.status = reply.status;
            response.set_content(reply.body, "application/json");
            std::lock_guard lock(_mutex);
            _requests.push_back(json::Parse(request.body).value_or(OrderedJson()));
        });
        _port = _http.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _http.listen_after_bind(); });
        // A stop() that comes before the listening loop has started is lost and the join never returns.
        while (!_http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        _http.stop();
        _thread.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/api"; }
    std::vector<OrderedJson> requests() const {
        std::lock_guard lock(_mutex);
        return _requests;
    }
    /// The answered requests of `action`, in arrival order.
    std::vector<OrderedJson> requests(const std::string& action) const {
        std::vector<OrderedJson> found;
        for (const OrderedJson& r : requests())
            if (json::String(r, "action") == action) found.push_back(r);
        return found;
    }

private:
    Answer _answer;
    httplib::Server _http;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    std::vector<OrderedJson> _requests;
};

// Answers the host's nickname query; everything else as a host that has nothing.
class NicknameHost : public HostPlugin {
public:
    explicit NicknameHost(std::string nickName) : _nickName(std::move(nickName)) {}
    HostValue Call(const std::string&, const std::string& method, const std::vector<HostValue>&) override {
        if (method == "getNickName") return _nickName;
        return {};
    }

private:
    std::string _nickName;
};

// Answers the host's WeChat proof query with the proof of `openId` under `key`.
class WechatHost : public HostPlugin {
public:
    WechatHost(std::string key, std::string openId) : _key(std::move(key)), _openId(std::move(openId)) {}
    HostValue Call(const std::string&, const std::string& method, const std::vector<HostValue>&) override {
        if (method == "getWechatCode") return server::sessions::WechatProof(_key, _openId);
        return {};
    }

private:
    std::string _key, _openId;
};

constexpr const char* kWechatKey = "test-key";

class RqServerHelperTest : public testing::Test {
protected:
    void SetUp() override {
        _dir = std::filesystem::temp_directory_path() /
               ("honeycomb_rqhelper_" + std::to_string(getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        OrvoFramework::SetDataDir(_dir.string());
        OrvoFramework::SaveStoreService::Reset();
        HostPlugin::SetCurrent(nullptr);
        engine::log::SetSink([this](engine::LogLevel, const std::string& line) {
            if (line.rfind("UploadPlayerData:", 0) == 0) _uploadsLogged++;
        });
    }

    void TearDown() override {
        world.reset();
        _relay.reset();
        _server.reset();
        engine::log::SetSink({});
        HostPlugin::SetCurrent(nullptr);
        RqServerHelper::SetNoServer();  // the next test reaches no server unless it starts one
        OrvoFramework::SaveStoreService::Reset();
        OrvoFramework::SetDataDir(".");
        std::filesystem::remove_all(_dir);
    }

    // The reference server with `config`, reached through a recording relay; then the game's world.
    void StartServer(server::ServerConfig config) {
        // A binding needs the WeChat proof: the tests' WeChat signs with this key (BindWechat).
        if (config.sessions.wechatProofKey.empty()) config.sessions.wechatProofKey = kWechatKey;
        _server =
            std::make_unique<server::GameServer>((_dir / "server.db").string(), std::move(config), _clock);
        _server->SetLogSink({});
        _server->service().SetWarningSink({});
        ASSERT_TRUE(_server->Start("127.0.0.1", 0));
        const int port = _server->port();
        _relay = std::make_unique<LoopbackServer>(
            [this, port](const std::string& body, const std::string& authorization) {
                Fault fault;
                {
                    std::lock_guard lock(_faultMutex);
                    fault = _fault;
                }
                const OrderedJson request = json::Parse(body).value_or(OrderedJson());
                const std::string action = json::String(request, "action");
                const int what = fault ? fault(request) : kPass;
                if (what == kUnreachable) return LoopbackServer::Reply{502, "<html>502 Bad Gateway</html>"};
                httplib::Client client("127.0.0.1", port);
                httplib::Headers headers;
                if (!authorization.empty()) headers.emplace("Authorization", authorization);
                auto result = client.Post("/api", headers, body, "application/json;charset=utf-8");
                if (!result) return LoopbackServer::Reply{502, ""};
                // The server has done the work; the game gets a gateway's page instead of its answer.
                if (what == kAnswerLost)
                    return LoopbackServer::Reply{200, "<html>504 Gateway Time-out</html>"};
                if (what == kAnswerLate) std::this_thread::sleep_for(std::chrono::milliseconds(400));
                return LoopbackServer::Reply{result->status, result->body};
            });
        StartWorld(_relay->url());
    }

    // What the relay does with a request: passes it, answers for an unreachable server, or passes it and
    // loses the answer.
    static constexpr int kPass = 0, kUnreachable = 1, kAnswerLost = 2, kAnswerLate = 3;
    using Fault = std::function<int(const OrderedJson& request)>;
    void SetFault(Fault fault) {
        std::lock_guard lock(_faultMutex);
        _fault = std::move(fault);
    }
    // A new run of the game on the same device: the world and the services go, the stored record stays.
    void Relaunch() {
        world.reset();
        world = std::make_unique<engine::World>();
    }
    // The server's stored value of `key` for the record's player.
    OrderedJson ServerValue(const char* key) {
        httplib::Client client("127.0.0.1", _server->port());
        OrderedJson request = OrderedJson::object();
        request["action"] = "getPlayerData";
        request["playerid"] = Record().playerId;
        request["info"] = std::string("[\"") + key + "\"]";
        httplib::Headers headers{{"Authorization", "Bearer " + OrvoFramework::RqServerManager::session()}};
        auto result = client.Post("/api", headers, json::Write(request), "application/json;charset=utf-8");
        if (!result) return OrderedJson();
        std::optional<OrderedJson> answer = json::Parse(result->body);
        if (!answer) return OrderedJson();
        const OrderedJson* data = json::Find(*answer, "data");
        const OrderedJson* value = data ? json::Find(*data, key) : nullptr;
        return value ? *value : OrderedJson();
    }

    void StartWorld(const std::string& url) {
        RqServerHelper::SetServerUrl(url);
        world = std::make_unique<engine::World>();
    }

    // Steps the world (20 ms frames) until `done`, at most `frames` frames. The short pause per frame
    // lets the loopback exchanges finish on their threads.
    bool Pump(const std::function<bool()>& done, int frames = 1500) {
        for (int i = 0; i < frames && !done(); ++i) {
            world->Step(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Steps `seconds` of real time with no pause.
    void Advance(double seconds) {
        for (double t = 0; t < seconds - 1e-6; t += 0.02) world->Step(0.02f);
    }

    // Logs in and waits for the server clock and the merged player data.
    void LogIn() {
        UserGameDataManager::isGetPlayerData() = false;
        RqServerHelper::Login();
        ASSERT_TRUE(
            Pump([] { return RqServerHelper::HasServerTime() && UserGameDataManager::isGetPlayerData(); }));
    }
    // Waits until the relay has answered every upload the transport has logged and every video event.
    void SettleUploads() {
        ASSERT_TRUE(Pump([this] {
            return int(_relay->requests("updatePlayerData").size()) >= _uploadsLogged + _videoEvents;
        }));
    }
    // One rewarded video's event, sent once the earlier uploads have arrived and a video's length after
    // the last event on the server's clock (the server counts no faster).
    void UploadVideoEvent() {
        SettleUploads();
        _clock.Advance(server::ServerConfig::Defaults().videoMinIntervalSeconds * 1000);
        RqServerHelper::UploadVideoEvent();
        _videoEvents++;
    }
    // Asks for the player data again and waits for the merge.
    void Refresh() {
        UserGameDataManager::isGetPlayerData() = false;
        RqServerHelper::GetPlayerData();
        ASSERT_TRUE(Pump([] { return UserGameDataManager::isGetPlayerData(); }));
    }
    void BindWechat(const std::string& openId) {
        bool bound = false;
        int id = RqServerHelper::bindWechatEvent().AddListener([&bound] { bound = true; });
        Record().openId = openId;
        // Without a host of the test's own, the WeChat login proves the open id under the server's key.
        if (HostPlugin::Current() == nullptr)
            HostPlugin::SetCurrent(std::make_unique<WechatHost>(kWechatKey, openId));
        UserGameDataManager::isGetPlayerData() = false;
        RqServerHelper::BindWechat();
        ASSERT_TRUE(Pump([&bound] { return bound && UserGameDataManager::isGetPlayerData(); }));
        RqServerHelper::bindWechatEvent().RemoveListener(id);
    }

    static UserGameData& Record() { return UserGameDataManager::Instance().data; }
    static std::string Tip() {
        auto* tips = OrvoFramework::GameTips::TryInstance();
        if (!tips || !tips->tipText() || !tips->tipText()->tipText) return "";
        return tips->tipText()->tipText->text;
    }
    static void ClearTip() {
        auto* tips = OrvoFramework::GameTips::TryInstance();
        if (tips && tips->tipText() && tips->tipText()->tipText) tips->tipText()->tipText->text.clear();
    }
    bool PumpUntilTip(const std::string& tip) {
        return Pump([&tip] { return Tip() == tip; });
    }
    // The rank uploads the relay answered under `key`, as their values.
    std::vector<OrderedJson> RankUploads(const std::string& key) const {
        std::vector<OrderedJson> values;
        for (const OrderedJson& r : _relay->requests("updatePlayerData")) {
            std::optional<OrderedJson> info = json::Parse(json::String(r, "rankInfo"));
            if (info && info->is_object() && json::Find(*info, key)) values.push_back((*info)[key]);
        }
        return values;
    }

    std::mutex _faultMutex;
    Fault _fault;
    std::filesystem::path _dir;
    server::ManualClock _clock{kStartMs};
    std::unique_ptr<server::GameServer> _server;
    std::unique_ptr<LoopbackServer> _relay;
    int _uploadsLogged = 0;
    int _videoEvents = 0;
    std::unique_ptr<engine::World> world;  // last: goes first, before the servers it talks to
};

TEST_F(RqServerHelperTest, FirstLoginSendsIdZeroAndTheFollowingRequestsCarryTheNewId) {
    server::ServerConfig config = server::ServerConfig::Defaults();
    config.gameConfig = {{"version", "1.0.7"}, {"videoForItemNum", 3}};
    StartServer(std::move(config));
    LogIn();
    // The requests of the login sequence travel together but may arrive in any order.
    ASSERT_TRUE(Pump([this] {
        for (const char* action :
             {"getLate", "getAdId", "getGameConfig", "getPlayerData", "getWithdrawConfig",
              "getWeekRankWithdrawConfig", "getWeekRankCanWithdrawData", "serverTimeStamp"})
            if (_relay->requests(action).empty()) return false;
        return true;
    }));

    const std::vector<OrderedJson> sent = _relay->requests();
    ASSERT_FALSE(sent.empty());
    const int playerId = Record().playerId;
    ASSERT_GT(playerId, 0);
    std::vector<OrderedJson> logins = _relay->requests("login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(json::Int(logins[0], "playerid"), 0);
    for (const char* action : {"getLate", "getAdId", "getGameConfig"})
        EXPECT_EQ(_relay->requests(action).size(), 1u) << action;
    for (const char* action : {"getPlayerData", "getWithdrawConfig", "getWeekRankWithdrawConfig",
                               "getWeekRankCanWithdrawData", "serverTimeStamp"}) {
        std::vector<OrderedJson> found = _relay->requests(action);
        ASSERT_EQ(found.size(), 1u) << action;
        EXPECT_EQ(json::Int(found[0], "playerid"), playerId) << action;
    }
    // The tiers of the server's default configuration arrived in its order.
    RedPackManager* cash = RedPackManager::TryInstance();
    ASSERT_TRUE(Pump([cash] { return !cash->configs.empty(); }));  // its answer may come after the others
    EXPECT_EQ(cash->configs[0].id, "1");
    EXPECT_EQ(cash->configs[0].cash, 30);
    // The remote game configuration was applied.
    ASSERT_TRUE(Pump([] { return Puzzle::GameConfigManager::Instance().data.version == "1.0.7"; }));
    EXPECT_EQ(Puzzle::GameConfigManager::Instance().data.videoForItemNum, 3);
}

TEST_F(RqServerHelperTest, NicknameIsPlayerAndIdWithoutAHostNameAndTheHostNameOtherwise) {
    StartServer(server::ServerConfig::Defaults());
    LogIn();
    SettleUploads();
    const std::string anonymous = "Player" + std::to_string(Record().playerId);
    EXPECT_EQ(Record().nickName, anonymous);
    auto nicknameUploads = [this] {
        int count = 0;
        for (const OrderedJson& r : _relay->requests("updatePlayerData"))
            if (json::String(r, "info").find("nickname") != std::string::npos) count++;
        return count;
    };
    EXPECT_EQ(nicknameUploads(), 0);

    // A host name the server lacks is uploaded; once the server holds it, it is only taken.
    HostPlugin::SetCurrent(std::make_unique<NicknameHost>("小蜜蜂"));
    Refresh();
    SettleUploads();
    EXPECT_EQ(Record().nickName, "小蜜蜂");
    EXPECT_EQ(nicknameUploads(), 1);
    Refresh();
    SettleUploads();
    EXPECT_EQ(Record().nickName, "小蜜蜂");
    EXPECT_EQ(nicknameUploads(), 1);
}

TEST_F(RqServerHelperTest, RankTotalPayIsUploadedWhenTheServerLacksItOrDiffers) {
    StartServer(server::ServerConfig::Defaults());
    LogIn();
    SettleUploads();
    struct Case {
        const char* data;
        int localTotalPay;
        bool uploads;
        int totalPayAfter;
    };
    const Case cases[] = {
        {R"({"totalPay":250})", 250, false, 250},
        {R"({})", 250, true, 250},
        {R"({"totalPay":null})", 250, true, 250},
        {R"({"totalPay":100})", 250, true, 250},
        // The stored total comes first and is what the leaderboard value is compared with.
        {R"({"totalpay":100,"totalPay":100})", 250, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        Record().totalPay = c.localTotalPay;
        const size_t before = RankUploads("totalPay").size();
        RqServerHelper::Instance().OnPlayerData(*json::Parse(c.data));
        SettleUploads();
        std::vector<OrderedJson> uploads = RankUploads("totalPay");
        ASSERT_EQ(uploads.size(), before + (c.uploads ? 1 : 0));
        if (c.uploads) {
            EXPECT_EQ(uploads.back(), c.localTotalPay);
        }
        EXPECT_EQ(Record().totalPay, c.totalPayAfter);
    }
}

TEST_F(RqServerHelperTest, WeeklyBestAboveTheBestRaisesTheBestWithoutUpload) {
    server::ServerConfig config = server::ServerConfig::Defaults();
    config.rankUnverifiedScores = true;  // the merge of uploaded values is what is tested here
    StartServer(std::move(config));
    LogIn();
    RqServerHelper::UploadUserData("bestScore", 700, true);
    RqServerHelper::UploadUserData("weeklyBestScore", 900, true);
    SettleUploads();
    const size_t bestUploads = RankUploads("bestScore").size();
    const size_t weeklyUploads = RankUploads("weeklyBestScore").size();
    Record().bestScore = 700;
    Record().weeklyBest = 0;

    Refresh();
    SettleUploads();
    EXPECT_EQ(Record().weeklyBest, 900);
    EXPECT_EQ(Record().bestScore, 900);
    EXPECT_EQ(RankUploads("bestScore").size(), bestUploads);
    EXPECT_EQ(RankUploads("weeklyBestScore").size(), weeklyUploads);
}

TEST_F(RqServerHelperTest, WithdrawalRefusalsShowTheirTipAndSuccessPays) {
    server::ServerConfig config = server::ServerConfig::Defaults();
    config.tiers = {
        {1, 30, 1, 2, 0, 1, 0},     // payable
        {2, 30, 2, 0, 0, 1, 0},     // two login days
        {3, 30, 1, 3, 0, 1, 0},     // three videos
        {4, 30, 1, 0, 1000, 1, 0},  // level 1000
        {5, 10000, 1, 0, 0, 1, 0},  // more than the balance
        {6, 30, 1, 0, 0, 1, 10},    // a day budget below the amount
    };
    StartServer(std::move(config));
    LogIn();
    BindWechat("wx-open-1");
    UploadVideoEvent();
    UploadVideoEvent();
    SettleUploads();
    RqServerHelper::UploadUserData("totalcash", 400, false);  // two videos and the first-game gift
    SettleUploads();
    Refresh();
    ASSERT_EQ(Record().totalCash, 400);

    int successes = 0;
    struct Refusal {
        int tier;
        const char* tip;
    };
    const Refusal refusals[] = {{2, "累计登录天数不够!"},
                                {3, "观看视频次数不够!"},
                                {4, "游戏等级不够!"},
                                {5, "余额不足!"},
                                {6, "超过该门槛提现总金额上限!"}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.tier);
        ClearTip();
        RqServerHelper::WithdrawCash(r.tier, [&successes] { successes++; });
        ASSERT_TRUE(PumpUntilTip(r.tip)) << Tip();
        EXPECT_EQ(Record().totalCash, 400);
        EXPECT_EQ(Record().totalPay, 0);
    }
    EXPECT_EQ(successes, 0);

    Record().isComment = true;  // no comment dialog in this test
    ClearTip();
    RqServerHelper::WithdrawCash(1, [&successes] { successes++; });
    ASSERT_TRUE(PumpUntilTip("提现成功!")) << Tip();
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(Record().totalCash, 370);
    EXPECT_EQ(Record().totalPay, 30);
    SettleUploads();
    ASSERT_FALSE(RankUploads("totalPay").empty());
    EXPECT_EQ(RankUploads("totalPay").back(), 30);

    ClearTip();
    RqServerHelper::WithdrawCash(1, [&successes] { successes++; });
    ASSERT_TRUE(PumpUntilTip("超过该门槛提现次数上限!")) << Tip();
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(Record().totalCash, 370);

    // The server's tier flags reach the record with the next player data.
    Refresh();
    EXPECT_EQ(Record().withdrawRecord[0], 1);
    EXPECT_EQ(Record().withdrawRecord[1], 0);
    EXPECT_EQ(Record().totalPay, 30);
    EXPECT_EQ(Record().totalCash, 370);
}

TEST_F(RqServerHelperTest, WeeklyWithdrawWithoutARewardSendsNothing) {
    StartServer(server::ServerConfig::Defaults());
    LogIn();
    ASSERT_EQ(Puzzle::RankManager::Instance().MyReward(), nullptr);
    bool succeeded = false;
    RqServerHelper::WeeklyWithdraw([&succeeded] { succeeded = true; });
    EXPECT_EQ(Tip(), "奖励不存在");
    // A request sent later than the claim would have been has arrived; the claim has not.
    bool answered = false;
    RqServerHelper::GetMyRank("bestScore",
                              [&answered](const std::optional<Puzzle::RankData>&) { answered = true; });
    ASSERT_TRUE(Pump([&answered] { return answered; }));
    Pump([] { return false; }, 10);
    EXPECT_TRUE(_relay->requests("weekRankWithdraw").empty());
    EXPECT_FALSE(succeeded);
}

TEST_F(RqServerHelperTest, ServerClockRunsOnRealTimeAndRestartsWithANewLogin) {
    StartServer(server::ServerConfig::Defaults());
    LogIn();
    const int firstId = Record().playerId;
    auto offset = [](int64_t stampMs) {
        return (RqServerHelper::Now() - OrvoFramework::TimeManager::GetTime(stampMs)).TotalSeconds();
    };
    // The stamp plus the time the answer took.
    EXPECT_GE(offset(kStartMs), 0.0);
    EXPECT_LT(offset(kStartMs), 5.0);
    const engine::DateTime before = RqServerHelper::Now();
    Advance(5.0);
    double advanced = (RqServerHelper::Now() - before).TotalSeconds();
    EXPECT_GE(advanced, 4.0);
    EXPECT_LE(advanced, 5.0);

    // Log-off: a new player, a day later on the server.
    const int tutorialStep = Record().tutorialStep;
    UserGameDataManager::Instance().ResetData();
    Record().tutorialStep = tutorialStep;
    _clock.Advance(kDayMs);
    UserGameDataManager::isGetPlayerData() = false;
    RqServerHelper::Login();
    EXPECT_FALSE(RqServerHelper::HasServerTime());
    ASSERT_TRUE(
        Pump([] { return RqServerHelper::HasServerTime() && UserGameDataManager::isGetPlayerData(); }));
    EXPECT_NE(Record().playerId, firstId);
    EXPECT_GE(offset(kStartMs + kDayMs), 0.0);
    EXPECT_LT(offset(kStartMs + kDayMs), 5.0);
    const engine::DateTime relogged = RqServerHelper::Now();
    Advance(5.0);
    advanced = (RqServerHelper::Now() - relogged).TotalSeconds();
    EXPECT_GE(advanced, 4.0);
    EXPECT_LE(advanced, 5.0);  // one clock only: the first login's routine is gone
}

TEST_F(RqServerHelperTest, ServerClockBacksOffWhileTheTimeRequestFails) {
    // A server that logs in but refuses every time request; the arrival times are the game's real time.
    std::atomic<double> realTime{0};
    std::mutex timesMutex;
    std::vector<double> attempts;
    LoopbackServer scripted([&](const std::string& body, const std::string&) {
        OrderedJson request = json::Parse(body).value_or(OrderedJson());
        const std::string action = json::String(request, "action");
        if (action == "login") return LoopbackServer::Reply{200, R"({"ec":0,"playerid":7})"};
        if (action == "serverTimeStamp") {
            std::lock_guard lock(timesMutex);
            attempts.push_back(realTime.load());
            return LoopbackServer::Reply{500, ""};
        }
        return LoopbackServer::Reply{200, R"({"ec":0})"};
    });
    StartWorld(scripted.url());
    RqServerHelper::Login();
    for (int i = 0; i < 2000; ++i) {  // 40 s
        realTime = world->time().realtimeSinceStartup;
        world->Step(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(RqServerHelper::HasServerTime());
    std::lock_guard lock(timesMutex);
    // Asked at about 0, 1, 3, 7, 15 and 31 s: never more often than the doubling back-off allows.
    ASSERT_GE(attempts.size(), 3u);
    EXPECT_LE(attempts.size(), 6u);
    for (size_t i = 1; i < attempts.size(); ++i)
        EXPECT_GE(attempts[i] - attempts[i - 1], double(1 << (i - 1)) - 0.05) << "attempt " << i;
}

TEST_F(RqServerHelperTest, AWeeklyRewardIsPaidOnceAndTheSecondClaimIsRefused) {
    server::ServerConfig config = server::ServerConfig::Defaults();
    config.weekRankBrackets = {{1, 1, 3, 500, "前三名"}};
    config.rankUnverifiedScores = true;  // the claim of a reward is what is tested here
    StartServer(std::move(config));
    LogIn();
    BindWechat("wx-open-2");
    RqServerHelper::UploadUserData("weeklyBestScore", 900, true);
    SettleUploads();

    // Next Monday 01:00: the week has ended and is settled at the next request.
    _clock.Set(kStartMs + 4 * kDayMs + 15 * 3'600'000);
    bool loaded = false;
    RqServerHelper::GetMyWeeklyRewardData([&loaded] { loaded = true; });
    ASSERT_TRUE(Pump([&loaded] { return loaded; }));
    const Puzzle::WeeklyRewardData* reward = Puzzle::RankManager::Instance().MyReward();
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->rankIndex, 1);
    EXPECT_EQ(reward->reward, 500);

    Record().isComment = true;
    int successes = 0;
    RqServerHelper::WeeklyWithdraw([&successes] { successes++; });
    ASSERT_TRUE(Pump([&successes] { return successes == 1; }));
    EXPECT_EQ(Record().totalPay, 500);

    ClearTip();
    RqServerHelper::WeeklyWithdraw([&successes] { successes++; });
    ASSERT_TRUE(PumpUntilTip("该周排行榜记录已领取")) << Tip();
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(Record().totalPay, 500);
}

// A hostile or broken server: only "ec" 0 pays. Everything else is a tip, and the money figures of a
// refusal are not applied; a failed exchange shows the network tip. Every outcome ends the exchange.
TEST_F(RqServerHelperTest, OnlyAnAnswerWithEcZeroIsAWeeklyClaimSuccess) {
    const struct {
        int status;
        const char* body;
        bool success;
        const char* tip;
    } cases[] = {
        {200, R"({"ec":0,"totalpay":700,"orderid":9})", true, ""},
        {200, R"({"ec":-6,"totalpay":99999})", false, "该周排行榜记录已领取"},
        {200, R"({"ec":-7})", false, "超过有效领取日期"},
        {200, R"({"ec":-101})", false, RqServerHelper::kWeeklyWithdrawFailedTip},
        {200, R"({"ec":-100})", false, RqServerHelper::kWeeklyWithdrawFailedTip},
        {200, R"({"ec":3,"totalpay":99999})", false, RqServerHelper::kWeeklyWithdrawFailedTip},
        {200, R"({"ec":"0","totalpay":99999})", false, RqServerHelper::kWeeklyWithdrawFailedTip},
        {200, R"({"totalpay":99999})", false, RqServerHelper::kWeeklyWithdrawFailedTip},
        {500, "", false, RqServerHelper::kNetworkErrorTip},
        // A gateway's page or a cut answer ends the claim as a failed exchange: the tip, the button free.
        {200, "<html><body>502 Bad Gateway</body></html>", false, RqServerHelper::kNetworkErrorTip},
        {200, R"({"ec":0,"totalpay":7)", false, RqServerHelper::kNetworkErrorTip},
    };
    std::atomic<size_t> current{0};
    LoopbackServer scripted([&](const std::string& body, const std::string&) {
        OrderedJson request = json::Parse(body).value_or(OrderedJson());
        const std::string action = json::String(request, "action");
        if (action == "weekRankWithdraw") {
            const auto& c = cases[current.load()];
            return LoopbackServer::Reply{c.status, c.body};
        }
        if (action == "login") return LoopbackServer::Reply{200, R"({"ec":0,"playerid":7})"};
        return LoopbackServer::Reply{200, R"({"ec":0})"};
    });
    StartWorld(scripted.url());
    RqServerHelper::Login();
    ASSERT_TRUE(Pump([] { return Record().playerId == 7; }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        current = i;
        Record().openId = "wx-claim";
        Record().totalPay = 100;
        Record().isComment = true;
        Puzzle::WeeklyRewardData reward;
        reward.isValid = true;
        reward.rankIndex = 2;
        reward.recordDate = "2026-03-02";
        Puzzle::RankManager::Instance().myRewards = {reward};
        ClearTip();
        bool succeeded = false, done = false;
        ASSERT_TRUE(
            RqServerHelper::WeeklyWithdraw([&succeeded] { succeeded = true; }, [&done] { done = true; }));
        ASSERT_TRUE(Pump([&done] { return done; })) << cases[i].body;
        Pump([] { return false; }, 3);
        EXPECT_EQ(succeeded, cases[i].success) << cases[i].body;
        EXPECT_EQ(Tip(), cases[i].tip) << cases[i].body;
        EXPECT_EQ(Record().totalPay, cases[i].success ? 700 : 100) << cases[i].body;
    }
    EXPECT_EQ(scripted.requests("weekRankWithdraw").size(), std::size(cases));
}

TEST_F(RqServerHelperTest, AWeeklyClaimNeedsABoundWeChatAccount) {
    StartServer(server::ServerConfig::Defaults());
    LogIn();
    Puzzle::WeeklyRewardData reward;
    reward.isValid = true;
    Puzzle::RankManager::Instance().myRewards = {reward};
    for (const std::optional<std::string>& openId :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        Record().openId = openId;
        ClearTip();
        EXPECT_FALSE(RqServerHelper::WeeklyWithdraw([] { ADD_FAILURE() << "paid without WeChat"; }));
        EXPECT_EQ(Tip(), "请先登录微信");
    }
    Pump([] { return false; }, 20);
    EXPECT_TRUE(_relay->requests("weekRankWithdraw").empty());
}

// The weekly reward panel against a server that keeps reporting a reward whose claim period has ended:
// one request at a time, spaced by a doubling back-off, not one per tick. A claim tap while a claim is
// out sends nothing.
TEST_F(RqServerHelperTest, TheWeeklyPanelBacksOffAndClaimsOneAtATime) {
    std::atomic<double> realTime{0};
    std::mutex timesMutex;
    std::vector<double> asked;
    LoopbackServer scripted([&](const std::string& body, const std::string&) {
        OrderedJson request = json::Parse(body).value_or(OrderedJson());
        const std::string action = json::String(request, "action");
        if (action == "login") return LoopbackServer::Reply{200, R"({"ec":0,"playerid":7})"};
        if (action == "getWeekRankCanWithdrawData") {
            std::lock_guard lock(timesMutex);
            asked.push_back(realTime.load());
            return LoopbackServer::Reply{
                200,
                R"({"ec":0,"data":[{"rankName":"weeklyBestScore","rankIndex":2,"rankValue":900,"cash":1000,)"
                R"("recordDate":"2026-03-02","validDay":"2001-01-01 00:00:00","isValid":1}]})"};
        }
        if (action == "weekRankWithdraw") {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return LoopbackServer::Reply{200, R"({"ec":0,"totalpay":1000,"orderid":1})"};
        }
        return LoopbackServer::Reply{200, R"({"ec":0})"};
    });
    StartWorld(scripted.url());
    RqServerHelper::Login();
    ASSERT_TRUE(Pump([] { return Record().playerId == 7; }));
    // The login asks for the rewards too; that request is not the panel's.
    ASSERT_TRUE(Pump([&scripted] { return !scripted.requests("getWeekRankCanWithdrawData").empty(); }));
    {
        std::lock_guard lock(timesMutex);
        asked.clear();
    }
    Puzzle::WeeklyRewardData expired;
    expired.isValid = true;
    expired.rankIndex = 2;
    expired.validDate = "2001-01-01 00:00:00";
    Puzzle::RankManager::Instance().myRewards = {expired};

    engine::GameObject* object = world->CreateObject("MyWeeklyRewardPanel");
    auto* panel = object->AddComponent<Puzzle::MyWeeklyRewardPanel>();
    const double start = world->time().realtimeSinceStartup;
    for (int i = 0; i < 2000; ++i) {  // 40 s
        realTime = world->time().realtimeSinceStartup - start;
        world->Step(0.02f);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    {
        std::lock_guard lock(timesMutex);
        // About 0, 2, 6, 14 and 30 s.
        ASSERT_GE(asked.size(), 3u);
        EXPECT_LE(asked.size(), 6u);
        for (size_t i = 1; i < asked.size(); ++i)
            EXPECT_GE(asked[i] - asked[i - 1], 2.0 * double(1 << std::min<size_t>(i - 1, 5)) - 1.1)
                << "request " << i;
    }

    // A claimable reward: two taps while the first claim is out send one claim.
    Puzzle::WeeklyRewardData valid = expired;
    valid.validDate = "2999-01-01 00:00:00";
    Puzzle::RankManager::Instance().myRewards = {valid};
    Record().openId = "wx-claim";
    Record().isComment = true;
    panel->OnClickWithdrawBtn();
    EXPECT_TRUE(panel->claiming());
    world->Step(0.02f);
    panel->OnClickWithdrawBtn();
    ASSERT_TRUE(Pump([] { return Record().totalPay == 1000; }));
    // Paid, and the rewards asked for after it not yet come: the reward still drawn sends nothing.
    panel->OnClickWithdrawBtn();
    EXPECT_EQ(scripted.requests("weekRankWithdraw").size(), 1u);
    EXPECT_EQ(Record().totalPay, 1000);
}

// Pictures on recycled rows, downloaded from the server's demo avatars: a row that moves on to another
// player never shows the earlier player's picture, a stored picture shows at once, a failed download
// keeps what the row shows.
TEST_F(RqServerHelperTest, ARecycledRowShowsOnlyItsOwnPlayersPicture) {
    auto device = engine::GraphicsDevice::CreateHeadless(64, 64);
    ASSERT_TRUE(device);
    StartServer(server::ServerConfig::Defaults());
    const std::string base = "http://127.0.0.1:" + std::to_string(_server->port());
    const uint8_t white[4] = {255, 255, 255, 255};

    engine::GameObject* object = world->CreateObject("Row");
    object->AddComponent<engine::RectTransform>();
    auto* row = object->AddComponent<Puzzle::RankItem>();
    engine::GameObject* avatarObject = world->CreateObject("avatar", &object->transform());
    avatarObject->AddComponent<engine::RectTransform>();
    row->avatar = avatarObject->AddComponent<engine::Image>();
    row->defaultAvatar = engine::Sprite::FromTexture(device->CreateTexture(1, 1, white, "default"));
    Puzzle::AvatarCache* cache = Puzzle::AvatarCache::TryInstance();
    auto entry = [&](int id, const std::string& url) {
        Puzzle::RankData data;
        data.playerId = id;
        data.nickName = "p" + std::to_string(id);
        data.index = id;
        data.value = 100;
        data.avatarUrl = url;
        return data;
    };
    auto shown = [&] { return row->avatar->sprite.texture.get(); };

    row->Init(Puzzle::RankType::WEEKLY, entry(5, base + "/avatar/5.png"));
    EXPECT_EQ(shown(), row->defaultAvatar.texture.get());
    ASSERT_TRUE(Pump([&] { return cache->Find(5) != nullptr; }));
    EXPECT_EQ(shown(), cache->Find(5)->texture.get());
    EXPECT_EQ(cache->Find(5)->texture->width(), Puzzle::AvatarCache::kSide);

    // Scrolled: the row now shows player 6, whose picture is still on its way.
    row->Init(Puzzle::RankType::WEEKLY, entry(6, base + "/avatar/6.png"));
    EXPECT_EQ(shown(), row->defaultAvatar.texture.get());
    // And on again before it arrives: 6's picture, when it comes, is stored but not shown here.
    row->Init(Puzzle::RankType::WEEKLY, entry(7, ""));
    Pump([] { return false; }, 40);
    EXPECT_EQ(shown(), row->defaultAvatar.texture.get());
    row->Init(Puzzle::RankType::WEEKLY, entry(8, base + "/avatar/8.png"));
    ASSERT_TRUE(Pump([&] { return cache->Find(8) != nullptr; }));
    EXPECT_EQ(shown(), cache->Find(8)->texture.get());

    // Back to player 5: the stored picture at once.
    row->Init(Puzzle::RankType::WEEKLY, entry(5, base + "/avatar/5.png"));
    EXPECT_EQ(shown(), cache->Find(5)->texture.get());
    EXPECT_EQ(cache->pendingCount(), 0u);

    // A download that fails keeps the row's picture and stores nothing.
    row->Init(Puzzle::RankType::WEEKLY, entry(9, base + "/avatar/0.png"));
    ASSERT_TRUE(Pump([&] { return cache->pendingCount() == 0; }));
    EXPECT_EQ(cache->Find(9), nullptr);
    EXPECT_EQ(shown(), row->defaultAvatar.texture.get());
    world.reset();  // the cache's client goes with the world, before the device
}

// The withdraw panel's rows and the records popup against the reference server: one withdrawal per click
// however often the player taps, none for a tier already withdrawn, and both kinds of record listed.
TEST_F(RqServerHelperTest, ThePanelWithdrawsATierOnceAndTheRecordsListItWithTheWeeklyReward) {
    server::ServerConfig config = server::ServerConfig::Defaults();
    config.tiers = {{1, 30, 1, 0, 0, 1, 0}, {2, 100, 1, 0, 0, 1, 0}};
    config.weekRankBrackets = {{1, 1, 3, 500, "前三名"}};
    config.rankUnverifiedScores =
        true;  // the weekly reward's record is what is tested here, not verification
    StartServer(std::move(config));
    cash_test::RegisterBareCashTemplates();
    LogIn();
    BindWechat("wx-open-3");
    RqServerHelper::UploadUserData("totalcash", 400, false);
    RqServerHelper::UploadUserData("weeklyBestScore", 900, true);
    SettleUploads();
    Refresh();
    Record().isComment = true;               // no comment dialog in this test
    const int balance = Record().totalCash;  // what the server accepted of the upload
    ASSERT_GE(balance, 30);

    RedPacketBorderUI* panel = OrvoFramework::PopupManager::Instance().ShowDialog<RedPacketBorderUI>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Pump([panel] { return panel->packetItems.size() == 2; }));
    RedPacketItem* first = panel->packetItems[0].Get();
    ClearTip();
    first->GetCash();
    first->GetCash();  // a second tap while the first is in flight
    ASSERT_TRUE(PumpUntilTip("提现成功!")) << Tip();
    EXPECT_EQ(_relay->requests("withdraw").size(), 1u);
    EXPECT_EQ(json::Int(_relay->requests("withdraw")[0], "degree"), 1);
    EXPECT_EQ(Record().withdrawRecord[0], 1);
    EXPECT_EQ(Record().totalCash, balance - 30);
    ASSERT_TRUE(panel->txtMoney);
    EXPECT_EQ(panel->txtMoney->text, CashFormat::Yuan(balance - 30)) << "the answered balance at once";
    EXPECT_TRUE(first->imgIsGet->activeSelf());
    first->GetCash();  // the tier is withdrawn
    Advance(0.5);
    EXPECT_EQ(_relay->requests("withdraw").size(), 1u);

    // The week ends; its reward is claimed.
    _clock.Set(kStartMs + 4 * kDayMs + 15 * 3'600'000);
    bool loaded = false;
    RqServerHelper::GetMyWeeklyRewardData([&loaded] { loaded = true; });
    ASSERT_TRUE(Pump([&loaded] { return loaded; }));
    bool claimed = false;
    RqServerHelper::WeeklyWithdraw([&claimed] { claimed = true; });
    ASSERT_TRUE(Pump([&claimed] { return claimed; }));

    RedPacketRecord::ResetSource();
    RedPacketRecord* records = OrvoFramework::PopupManager::Instance().ShowDialog<RedPacketRecord>();
    ASSERT_NE(records, nullptr);
    ASSERT_TRUE(Pump([records] { return records->readyCount() == 2 && records->shownLines().size() == 2; }));
    const std::vector<RecordData>& lines = records->shownLines();
    EXPECT_TRUE(lines[0].isWeekly) << "the weekly claim is the newer";
    EXPECT_EQ(lines[0].cash, 500);
    EXPECT_FALSE(lines[1].isWeekly);
    EXPECT_EQ(lines[1].cash, 30);
    for (const RecordData& line : lines) {
        EXPECT_NE(line.timeTicks, RecordData::kUnparsedTicks) << line.insertTime;
        EXPECT_FALSE(RecordData::StatusText(line.status).empty()) << line.status;
    }
    EXPECT_EQ(records->playerId->text, std::to_string(Record().playerId));
}

// With no server the records popup settles both lists as failed and tells the player.
TEST_F(RqServerHelperTest, TheRecordsPopupShowsTheNetworkTipWhenTheServerIsUnreachable) {
    StartWorld("http://127.0.0.1:1/api");
    cash_test::RegisterBareCashTemplates();
    RqServerHelper::Login();
    RedPacketRecord::ResetSource();
    ClearTip();
    RedPacketRecord* records = OrvoFramework::PopupManager::Instance().ShowDialog<RedPacketRecord>();
    ASSERT_NE(records, nullptr);
    ASSERT_TRUE(Pump([records] { return records->readyCount() == 2; }));
    EXPECT_TRUE(records->shownLines().empty());
    EXPECT_TRUE(PumpUntilTip(RedPacketRecord::kNetworkTip)) << Tip();
}

TEST_F(RqServerHelperTest, AnExpiredSessionIsRenewedByOneFreshLoginAndTheRequestGoesOnce) {
    server::ServerConfig config = server::ServerConfig::Defaults();
    config.sessions.days = 1;
    StartServer(config);
    LogIn();
    const int playerId = Record().playerId;
    const std::string first = OrvoFramework::RqServerManager::session();
    ASSERT_EQ(first.size(), 64u);
    // The token is kept in the preference store, apart from the uploaded player record.
    EXPECT_EQ(OrvoFramework::SaveStoreService::Store().preferences().Get(RqServerHelper::kSessionKey), first);

    _clock.Advance(2 * kDayMs);
    const size_t loginsBefore = _relay->requests("login").size();
    const size_t dataBefore = _relay->requests("getPlayerData").size();
    Refresh();
    EXPECT_EQ(Record().playerId, playerId);  // the same player, on a new session
    EXPECT_NE(OrvoFramework::RqServerManager::session(), first);
    EXPECT_EQ(OrvoFramework::SaveStoreService::Store().preferences().Get(RqServerHelper::kSessionKey),
              OrvoFramework::RqServerManager::session());
    Advance(0.5);
    EXPECT_EQ(_relay->requests("login").size(), loginsBefore + 1);
    // Refused once, sent once more after the login; the login's own data request comes on top.
    EXPECT_LE(_relay->requests("getPlayerData").size(), dataBefore + 3);
}

TEST_F(RqServerHelperTest, ASessionTheServerNeverTakesEndsAfterOneFreshLogin) {
    server::ServerConfig config = server::ServerConfig::Defaults();
    StartServer(config);
    LogIn();
    // Every request from now on reaches the server without a usable session (a relay that drops it).
    const int port = _server->port();
    _relay = std::make_unique<LoopbackServer>([port](const std::string& body, const std::string&) {
        httplib::Client client("127.0.0.1", port);
        auto result = client.Post("/api", body, "application/json;charset=utf-8");
        if (!result) return LoopbackServer::Reply{502, ""};
        return LoopbackServer::Reply{result->status, result->body};
    });
    RqServerHelper::SetServerUrl(_relay->url());
    RqServerHelper::Login();
    Pump([] { return false; }, 150);
    Advance(3);
    const size_t logins = _relay->requests("login").size();
    // The start-up login, then at most one fresh login for the refusals that followed it.
    EXPECT_GE(logins, 1u);
    EXPECT_LE(logins, 2u);
    Pump([] { return false; }, 100);
    EXPECT_EQ(_relay->requests("login").size(), logins);
}

TEST_F(RqServerHelperTest, MoneyFromAHostileServerNeverGoesBelowZero) {
    // A server that answers every amount negative, and one absurdly large.
    LoopbackServer scripted([](const std::string& body, const std::string&) {
        OrderedJson request = json::Parse(body).value_or(OrderedJson());
        const std::string action = json::String(request, "action");
        if (action == "login") return LoopbackServer::Reply{200, R"({"ec":0,"playerid":7})"};
        if (action == "getPlayerData")
            return LoopbackServer::Reply{200, R"({"ec":0,"data":{"totalcash":-123456,"totalpay":-5}})"};
        if (action == "getWithdrawConfig")
            return LoopbackServer::Reply{
                200, R"({"ec":0,"withdrawConfig":{"1":{"cash":-30},"2":{"cash":9000000000}}})"};
        if (action == "withdraw")
            return LoopbackServer::Reply{
                200, R"({"ec":0,"status":0,"totalcash":-1,"totalpay":-2147483648,"orderid":"9"})"};
        if (action == "withdrawRecord")
            return LoopbackServer::Reply{200, R"({"ec":0,"data":[{"orderid":1,"status":4,"cash":-300}]})"};
        return LoopbackServer::Reply{200, R"({"ec":0})"};
    });
    StartWorld(scripted.url());
    UserGameDataManager::isGetPlayerData() = false;
    RqServerHelper::Login();
    ASSERT_TRUE(Pump([] { return UserGameDataManager::isGetPlayerData(); }));
    EXPECT_EQ(Record().totalCash, 0);
    EXPECT_EQ(Record().totalPay, 0);
    RedPackManager* cash = RedPackManager::TryInstance();
    ASSERT_TRUE(Pump([cash] { return cash->configs.size() == 2; }));
    EXPECT_EQ(cash->configs[0].cash, 0);
    EXPECT_EQ(cash->configs[1].cash, 0);  // 9e9 is no int: read as missing
    Record().totalCash = 500;
    Record().openId = "wx";
    RqServerHelper::WithdrawCash(1, {});
    ASSERT_TRUE(PumpUntilTip("提现成功!"));
    EXPECT_EQ(Record().totalCash, 0);
    EXPECT_EQ(Record().totalPay, 0);
    std::vector<WithdrawRecordData> records;
    RqServerHelper::GetWithdrawRecord(
        [&records](const std::vector<WithdrawRecordData>& list) { records = list; }, {});
    ASSERT_TRUE(Pump([&records] { return !records.empty(); }));
    EXPECT_EQ(records[0].cash, 0);
}

TEST_F(RqServerHelperTest, AReinstalledGameBecomesTheBoundPlayerOnlyWithTheWechatProof) {
    server::ServerConfig config = server::ServerConfig::Defaults();
    config.sessions.wechatProofKey = "test-key";
    StartServer(config);
    HostPlugin::SetCurrent(std::make_unique<WechatHost>("test-key", "wx-owner"));
    LogIn();
    const int owner = Record().playerId;
    BindWechat("wx-owner");
    RqServerHelper::UploadUserData("totalcash", 150, false);
    SettleUploads();

    struct Case {
        const char* what;
        std::string key;  // the host signs with this key
        bool switched;
    };
    const Case cases[] = {{"a host without the right proof", "wrong-key", false},
                          {"the WeChat proof", "test-key", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh install: a new record and no session.
        OrvoFramework::SaveStoreService::Store().preferences().DeleteAll();
        UserGameDataManager::Instance().ResetData();
        HostPlugin::SetCurrent(std::make_unique<WechatHost>(c.key, "wx-owner"));
        LogIn();
        ASSERT_NE(Record().playerId, owner);
        BindWechat("wx-owner");
        Refresh();
        if (c.switched) {
            EXPECT_EQ(Record().playerId, owner);
            EXPECT_EQ(Record().totalCash, 150);  // the owner's data, read with the owner's session
        } else {
            // The answer names the owner, but without its session the one fresh login makes a new player:
            // nothing of the owner's is read or changed.
            EXPECT_NE(Record().playerId, owner);
            EXPECT_EQ(Record().totalCash, 0);
        }
    }
}

TEST_F(RqServerHelperTest, TheSimulatedWechatSignsItsLoginsAsTheServerChecksThem) {
    HostSettings settings;
    settings.dataDir = _dir.string();
    settings.wechatProofKey = "run-key";
    SimHost host(settings);
    const std::string& platform = ConstantSetting::Instance().ANDROID_CLASS_PLUGIN;
    HostValue code = host.Call(platform, "getWechatCode", {});
    ASSERT_TRUE(std::holds_alternative<std::string>(code));
    EXPECT_TRUE(server::sessions::VerifyWechatProof("run-key", host.OpenId(), std::get<std::string>(code)));
    EXPECT_FALSE(
        server::sessions::VerifyWechatProof("other-key", host.OpenId(), std::get<std::string>(code)));
    settings.wechatProofKey.clear();
    SimHost keyless(settings);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(keyless.Call(platform, "getWechatCode", {})));
}
}  // namespace

// Counts requests per action so that a fault can hit only the first (or first few) of each.
class FirstOf {
public:
    explicit FirstOf(int times = 1) : _times(times) {}
    bool operator()(const std::string& key) {
        std::lock_guard lock(_mutex);
        return ++_seen[key] <= _times;
    }

private:
    int _times;
    std::mutex _mutex;
    std::map<std::string, int> _seen;
};

// The envelope credited while the server cannot be reached is neither lost nor undone by the next
// launch's merge: it stays in the stored record and reaches the server then, once.
TEST_F(RqServerHelperTest, ACreditTheServerNeverGotReachesItAtTheNextLaunchAndIsNotUndone) {
    StartServer(server::ServerConfig::Defaults());
    LogIn();
    SettleUploads();
    SetFault([](const OrderedJson& r) {
        return json::String(r, "action") == "updatePlayerData" ? kUnreachable : kPass;
    });
    RqServerHelper::Credit(16, 1);
    Advance(4);  // a few tries, all failed
    EXPECT_GE(_relay->requests("updatePlayerData").size(), 0u);
    EXPECT_EQ(ServerValue("totalcash"), 0);
    EXPECT_EQ(ServerValue("videonum"), 0);
    EXPECT_EQ(Record().totalCash, 16);
    EXPECT_TRUE(RqServerHelper::HasUnsentCredits());

    // Killed now; the next launch reaches the server.
    Relaunch();
    SetFault({});
    EXPECT_EQ(Record().unsentCash, 16) << "the stored record keeps what is unconfirmed";
    LogIn();
    EXPECT_EQ(Record().totalCash, 16) << "the merge keeps the credit over the server's older balance";
    EXPECT_EQ(Record().videoNum, 1);
    ASSERT_TRUE(Pump([] { return !RqServerHelper::HasUnsentCredits(); }));
    EXPECT_EQ(ServerValue("totalcash"), 16);
    EXPECT_EQ(ServerValue("videonum"), 1);

    Relaunch();
    LogIn();
    EXPECT_EQ(Record().totalCash, 16);
    EXPECT_EQ(Record().videoNum, 1);
}

// A video event or balance upload whose answer is lost is sent again until confirmed, and the server
// counts the video once.
TEST_F(RqServerHelperTest, ACreditWhoseAnswerIsLostIsSentAgainAndCountedOnce) {
    StartServer(server::ServerConfig::Defaults());
    LogIn();
    SettleUploads();
    auto first = std::make_shared<FirstOf>(2);
    SetFault([first](const OrderedJson& r) {
        if (json::String(r, "action") != "updatePlayerData") return kPass;
        return (*first)(json::Find(r, "event") ? "event" : "values") ? kAnswerLost : kPass;
    });
    RqServerHelper::Credit(50, 1);
    ASSERT_TRUE(Pump([] { return !RqServerHelper::HasUnsentCredits(); }));
    EXPECT_GE(_relay->requests("updatePlayerData").size(), 6u) << "each sent three times";
    EXPECT_EQ(ServerValue("videonum"), 1);
    EXPECT_EQ(ServerValue("totalcash"), 50);
    EXPECT_EQ(Record().totalCash, 50);
    EXPECT_EQ(Record().videoNum, 1);
}

// Player data read before a credit reached the server, answered after: the credit stays.
TEST_F(RqServerHelperTest, PlayerDataThatCrossesACreditDoesNotUndoIt) {
    StartServer(server::ServerConfig::Defaults());
    LogIn();
    SettleUploads();
    SetFault([](const OrderedJson& r) {
        return json::String(r, "action") == "getPlayerData" ? kAnswerLate : kPass;
    });
    UserGameDataManager::isGetPlayerData() = false;
    RqServerHelper::GetPlayerData();
    Advance(0.1);  // on its way: the server reads the balance before the credit
    RqServerHelper::Credit(30, 0);
    ASSERT_TRUE(
        Pump([] { return UserGameDataManager::isGetPlayerData() && !RqServerHelper::HasUnsentCredits(); }));
    EXPECT_EQ(Record().totalCash, 30);
    EXPECT_EQ(ServerValue("totalcash"), 30);
    SetFault({});
    Refresh();
    EXPECT_EQ(Record().totalCash, 30);
}

// The first login and player-data requests fail (a gateway's page, an unreachable server): both are
// asked again and the game gets its player.
TEST_F(RqServerHelperTest, AFailedLoginAndPlayerDataReadAreAskedAgain) {
    StartServer(server::ServerConfig::Defaults());
    auto first = std::make_shared<FirstOf>();
    SetFault([first](const OrderedJson& r) {
        const std::string action = json::String(r, "action");
        if (action == "login" && (*first)(action)) return kAnswerLost;
        if (action == "getPlayerData" && (*first)(action)) return kUnreachable;
        return kPass;
    });
    LogIn();
    EXPECT_GT(Record().playerId, 0);
    EXPECT_EQ(_relay->requests("login").size(), 2u);
    EXPECT_GE(_relay->requests("getPlayerData").size(), 2u);
}

// A server's figures out of every sensible range are not taken: the best does not fall, an absurd
// balance is ignored, an id beyond an int is no id, and an unreadable withdrawal answer frees the button
// with its tip.
TEST_F(RqServerHelperTest, FiguresOutOfRangeFromTheServerAreNotTaken) {
    auto logins = std::make_shared<std::atomic<int>>(0);
    LoopbackServer scripted([logins](const std::string& body, const std::string&) {
        OrderedJson request = json::Parse(body).value_or(OrderedJson());
        const std::string action = json::String(request, "action");
        if (action == "login")
            return ++*logins == 1 ? LoopbackServer::Reply{200, R"({"ec":0,"playerid":4294967296})"}
                                  : LoopbackServer::Reply{200, R"({"ec":0,"playerid":8})"};
        if (action == "getPlayerData")
            return LoopbackServer::Reply{
                200,
                R"({"ec":0,"data":{"totalcash":2147483647,"totalpay":2147483647,"bestScore":1,"weeklyBestScore":-4}})"};
        if (action == "withdraw") return LoopbackServer::Reply{200, R"({"ec":7})"};
        if (action == "serverTimeStamp")
            return LoopbackServer::Reply{200, R"({"ec":0,"timestamp":1772589600000})"};
        return LoopbackServer::Reply{200, R"({"ec":0})"};
    });
    StartWorld(scripted.url());
    Record().bestScore = 4864;
    Record().weeklyBest = 300;
    Record().totalCash = 250;
    Record().totalPay = 30;
    LogIn();
    EXPECT_EQ(Record().playerId, 8);
    EXPECT_EQ(logins->load(), 2);
    EXPECT_EQ(Record().bestScore, 4864);
    EXPECT_EQ(Record().weeklyBest, 300);
    EXPECT_EQ(Record().totalCash, 250);
    EXPECT_EQ(Record().totalPay, 30);

    Record().openId = "wx";
    ClearTip();
    ASSERT_TRUE(RqServerHelper::WithdrawCash(1, {}));
    ASSERT_TRUE(PumpUntilTip(RqServerHelper::kWithdrawFailedTip)) << Tip();
    EXPECT_FALSE(RqServerHelper::IsWithdrawing()) << "the button is free at once";
}

// A leaderboard page that cannot be read leaves no dead board: the player hears why, the own row shows
// the best the game knows, and the next showing asks again and fills the list.
TEST_F(RqServerHelperTest, AFailedLeaderboardPageTellsThePlayerAndTheNextShowingAsksAgain) {
    server::ServerConfig config = server::ServerConfig::Defaults();
    config.rankUnverifiedScores = true;
    StartServer(std::move(config));
    LogIn();
    BindWechat("wx-open-9");
    RqServerHelper::UploadUserData("weeklyBestScore", 4864, true);
    SettleUploads();
    Record().weeklyBest = 4864;
    auto first = std::make_shared<FirstOf>();
    SetFault([first](const OrderedJson& r) {
        return json::String(r, "action") == "rankGet" && (*first)("rankGet") ? kAnswerLost : kPass;
    });

    engine::GameObject* own = world->CreateObject("Own");
    own->AddComponent<engine::RectTransform>();
    auto* ownRow = own->AddComponent<Puzzle::MyRankInfo>();
    for (auto [name, label] : {std::pair{"rank", &ownRow->rankLabel}, std::pair{"num", &ownRow->numLabel}}) {
        engine::GameObject* child = world->CreateObject(name, &own->transform());
        child->AddComponent<engine::RectTransform>();
        *label = child->AddComponent<engine::Text>();
    }
    engine::GameObject* object = world->CreateObject("Board");
    object->SetActive(false);
    object->AddComponent<engine::RectTransform>();
    auto* board = object->AddComponent<Puzzle::WeeklyLeaderboard>();
    board->type = Puzzle::RankType::WEEKLY;
    board->myRankInfo = ownRow;
    ClearTip();
    object->SetActive(true);
    ASSERT_TRUE(PumpUntilTip(Puzzle::LeaderboardBase::kNetworkTip)) << Tip();
    EXPECT_TRUE(board->otherDatas.empty());
    EXPECT_EQ(ownRow->rankLabel->text, "--");
    EXPECT_EQ(ownRow->numLabel->text, "4864") << "the known weekly best, not 0";

    object->SetActive(false);
    object->SetActive(true);
    ASSERT_TRUE(Pump([board] { return !board->otherDatas.empty(); }));
    EXPECT_EQ(_relay->requests("rankGet").size(), 2u);
    EXPECT_EQ(board->otherDatas[0].value, 4864);
}
