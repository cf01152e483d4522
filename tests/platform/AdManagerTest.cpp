#include "platform/AdManager.h"

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/store/SaveStore.h"
#include "engine/time/DateTime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/Framework.h"
#include "framework/SaveStoreService.h"
#include "platform/AdHelper.h"
#include "platform/AdMask.h"
#include "platform/AdType.h"
#include "platform/HostPlugin.h"
#include "platform/PlatformManager.h"
#include "platform/sim/SimHost.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// A phone host that records the calls (with their first string argument) and answers IsVideoReady from
// `videoReady`.
class RecordingHost : public HostPlugin {
public:
    std::vector<std::string> calls;
    // Runs parallel to `calls`: both get one entry per call, so the same index, or back(), refers
    // to the same call.
    std::vector<std::string> situations;
    bool videoReady = true;

    HostValue Call(const std::string&, const std::string& method,
                   const std::vector<HostValue>& args) override {
        calls.push_back(method);
        // get_if gives null when the first argument is not a string; such a call, like one without
        // arguments, is recorded with empty text to keep the two lists equally long.
        const std::string* text = args.empty() ? nullptr : std::get_if<std::string>(&args[0]);
        situations.push_back(text ? *text : "");
        if (method == "IsVideoReady") return videoReady;
        return {};
    }
    int Count(const std::string& method) const { return int(std::count(calls.begin(), calls.end(), method)); }
};

// Gives each test an empty data folder named after the test, so saved values and analytics from
// one test cannot reach another.
class AdManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = std::filesystem::temp_directory_path() /
               ("ads-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run may have left behind, since TearDown did not run
        // then.
        std::filesystem::remove_all(_dir);
        OrvoFramework::SetDataDir(_dir.string());
        OrvoFramework::SaveStoreService::Reset();
    }
    void TearDown() override {
        HostPlugin::SetCurrent(nullptr);
        engine::DateTime::SetClock({});
        OrvoFramework::SaveStoreService::Reset();
        OrvoFramework::SetDataDir(".");
        std::filesystem::remove_all(_dir);
    }
    RecordingHost* InstallHost() {
        auto host = std::make_unique<RecordingHost>();
        // Taken before the move, because `host` is null afterwards. HostPlugin owns the object, so
        // the pointer must not be used once another host, or none, is set.
        RecordingHost* raw = host.get();
        HostPlugin::SetCurrent(std::move(host));
        return raw;
    }
    std::filesystem::path _dir;
};

}  // namespace

TEST_F(AdManagerTest, OffAPhoneARewardedVideoGrantsInsideTheCall) {
    int rewards = 0, closes = 0;
    engine::World world;
    AdManager::Initialize();
    AdManager::videoCloseEvent().AddListener([&] { ++closes; });

    EXPECT_TRUE(AdManager::Instance().IsVideoReady());
    AdManager::Instance().ShowVideo("Revival", [&] { ++rewards; });
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(closes, 1);
}

TEST_F(AdManagerTest, TheLatestAcceptedRequestOwnsTheReward) {
    std::vector<std::string> rewards;
    engine::World world;
    RecordingHost* host = InstallHost();
    AdManager::Initialize();
    AdManager& ads = *AdManager::TryInstance();
    auto reward = [&](std::string name) { return [&rewards, name] { rewards.push_back(name); }; };

    // A second request while the first plays replaces the callback; only the end of a video rewards.
    ads.ShowVideo("Revival", reward("first"));
    ads.ShowVideo("RefreshBlock", reward("second"));
    EXPECT_EQ(host->Count("ShowVideo"), 2);
    world.SendMessage("AdManager", "OnAdShow", AdType::Video);
    world.Step(0.016f);
    EXPECT_TRUE(rewards.empty());
    world.SendMessage("AdManager", "OnAdShowEnd", AdType::Video);
    world.Step(0.016f);
    EXPECT_EQ(rewards, std::vector<std::string>{"second"});

    // One reward per video: a repeated end signal grants nothing again.
    world.SendMessage("AdManager", "OnAdShowEnd", AdType::Video);
    world.Step(0.016f);
    EXPECT_EQ(rewards, std::vector<std::string>{"second"});

    // No ready video: no request, and no reward for a late end signal either.
    host->videoReady = false;
    ads.ShowVideo("RedEnvelope", reward("third"));
    EXPECT_EQ(host->Count("ShowVideo"), 2);
    world.SendMessage("AdManager", "OnAdShowEnd", AdType::Video);
    world.Step(0.016f);
    EXPECT_EQ(rewards, std::vector<std::string>{"second"});
}

TEST_F(AdManagerTest, HotSplashNeedsTenSecondsAwayAndNoAdAsTheReason) {
    struct Case {
        const char* name;
        double awaySeconds;
        std::function<void(AdManager&)> reason;  // what happens while away; null: the player left
        int expectedSplashes;
    };
    const Case cases[] = {
        {"9.9 s away", 9.9, nullptr, 0},
        {"10 s away", 10.0, nullptr, 1},
        {"a minute away", 60, nullptr, 1},
        {"interstitial shown", 60, [](AdManager& a) { a.OnAdShow(AdType::Interstitial); }, 0},
        {"video shown", 60, [](AdManager& a) { a.OnAdShow(AdType::Video); }, 0},
        {"banner clicked", 60, [](AdManager& a) { a.OnAdClick(AdType::Banner); }, 0},
        {"comment page", 60, [](AdManager&) { PlatformManager::GoGameComment(); }, 0},
        {"unreadable pause time", 60,
         [](AdManager&) { OrvoFramework::SaveStoreService::Store().preferences().Set("pauseTime", "soon"); },
         0},
    };
    for (const Case& c : cases) {
        int64_t ticks = engine::DateTime::kUnixEpochTicks + 1'800'000'000LL * 10'000'000LL;
        engine::DateTime::SetClock([&ticks] { return ticks; });
        engine::World world;
        RecordingHost* host = InstallHost();
        AdManager::Initialize();
        AdManager& ads = *AdManager::TryInstance();

        // The first return after start never shows one; it arms the flag.
        world.SetPaused(true);
        ticks += 3600LL * 10'000'000LL;
        world.SetPaused(false);
        EXPECT_EQ(host->Count("ShowHotSplash"), 0) << c.name;
        EXPECT_TRUE(ads.isHotSplashValid) << c.name;

        world.SetPaused(true);
        if (c.reason) c.reason(ads);
        ticks += int64_t(c.awaySeconds * 10'000'000.0 + 0.5);
        world.SetPaused(false);
        EXPECT_EQ(host->Count("ShowHotSplash"), c.expectedSplashes) << c.name;
        HostPlugin::SetCurrent(nullptr);
    }
}

TEST_F(AdManagerTest, AnInterstitialBlocksInputUntilClosedOrClicked) {
    engine::Screen::SetSize(720, 1280);
    engine::World world;
    world.CreateObject("EventSystem")->AddComponent<engine::EventSystem>();
    // A game button in the middle of the screen.
    engine::RectTransform* gameRoot = engine::RectTransform::Create("Game", nullptr);
    gameRoot->gameObject().AddComponent<engine::Canvas>()->sortingOrder = 10;
    engine::RectTransform* button = engine::RectTransform::Create("Button", &gameRoot->transform());
    button->Stretch();
    engine::Image* buttonImage = button->gameObject().AddComponent<engine::Image>();
    InstallHost();
    AdManager::Initialize();
    AdManager& ads = *AdManager::TryInstance();
    const engine::Vec2 centre{360, 640};
    ASSERT_EQ(engine::EventSystem::current()->Raycast(centre), buttonImage);

    for (const char* type : {AdType::Interstitial, AdType::Native}) {
        for (bool click : {false, true}) {
            world.SetTimeScale(0.5f);
            ads.OnAdShow(type);
            EXPECT_TRUE(AdMask::isMasking()) << type;
            engine::Graphic* hit = engine::EventSystem::current()->Raycast(centre);
            ASSERT_NE(hit, nullptr);
            EXPECT_NE(hit, buttonImage) << type;
            EXPECT_EQ(hit->gameObject().name(), "Mask") << type;
            EXPECT_FLOAT_EQ(world.time().timeScale, 0.5f) << "an ad's mask leaves game time alone";
            if (click)
                ads.OnAdClick(type);
            else
                ads.OnAdClose(type);
            EXPECT_FALSE(AdMask::isMasking()) << type;
            EXPECT_EQ(engine::EventSystem::current()->Raycast(centre), buttonImage) << type;
        }
    }
}

TEST_F(AdManagerTest, TheVisibleMaskFreezesGameTimeAndHideRestoresIt) {
    engine::World world;
    AdMask& mask = *AdMask::TryInstance();
    // Hiding a mask never built restores the default scale.
    world.SetTimeScale(0.5f);
    mask.Hide();
    EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);

    world.SetTimeScale(0.25f);
    mask.Show();
    ASSERT_NE(mask.maskCanvas(), nullptr);
    EXPECT_EQ(mask.maskCanvas()->sortingOrder, AdMask::kSortingOrder);
    EXPECT_TRUE(mask.maskCanvas()->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(world.time().timeScale, 0.0f);
    EXPECT_TRUE(AdMask::isMasking());
    mask.Hide();
    EXPECT_FLOAT_EQ(world.time().timeScale, 0.25f);
    EXPECT_FALSE(mask.maskCanvas()->gameObject().activeSelf());
    EXPECT_FALSE(AdMask::isMasking());
}

TEST_F(AdManagerTest, WithTheSimulatedHostOnlyAVideoWatchedToTheEndRewards) {
    struct Case {
        const char* name;
        float watchSeconds;
        int expectedRewards;
    };
    const Case cases[] = {{"watched to the end", 3.5f, 1}, {"closed early", 1.0f, 0}};
    for (const Case& c : cases) {
        int rewards = 0;
        engine::World world;
        HostSettings settings;
        settings.dataDir = _dir.string();
        settings.videoSeconds = 3;
        auto owned = std::make_unique<SimHost>(settings);
        SimHost* host = owned.get();
        HostPlugin::SetCurrent(std::move(owned));
        std::filesystem::remove(_dir / SimHost::kAnalyticsFileName);
        AdManager::Initialize();
        AdHelper::Initialize();

        AdManager::Instance().ShowVideo("Revival", [&] { ++rewards; });
        ASSERT_NE(host->videoOverlay(), nullptr) << c.name;
        for (float t = 0; t < c.watchSeconds; t += 0.25f) world.Step(0.25f);
        host->videoOverlay()->closeButton()->Click();
        for (int i = 0; i < 3; ++i) world.Step(0.016f);
        EXPECT_EQ(rewards, c.expectedRewards) << c.name;
        // The ad listener counts only fully watched videos in analytics.
        std::ifstream analytics(_dir / SimHost::kAnalyticsFileName);
        int counted = 0;
        for (std::string line; std::getline(analytics, line);)
            counted += line.find("\"reward_video_times\":1") != std::string::npos;
        EXPECT_EQ(counted, c.expectedRewards) << c.name;
        HostPlugin::SetCurrent(nullptr);
    }
}

TEST_F(AdManagerTest, DelayedInterstitialAndNativeWaitRealSecondsEvenWhenGameTimeIsFrozen) {
    struct Case {
        const char* method;
        std::function<void(AdManager&)> request;
    };
    const Case cases[] = {
        {"ShowInterstitial", [](AdManager& a) { a.ShowInterstitial(2.0f, "UI_GameOver"); }},
        {"ShowNative", [](AdManager& a) { a.ShowNative(2.0f, "UI_GameOver"); }},
    };
    for (const Case& c : cases) {
        for (float timeScale : {1.0f, 0.0f}) {
            SCOPED_TRACE(engine::Format("{0}, time scale {1}", c.method, timeScale));
            engine::World world;
            RecordingHost* host = InstallHost();
            AdManager::Initialize();
            world.SetTimeScale(timeScale);
            c.request(*AdManager::TryInstance());
            EXPECT_EQ(host->Count(c.method), 0) << "nothing is sent at the request";
            for (int i = 0; i < 19; ++i) world.Step(0.1f);  // 1.9 s
            EXPECT_EQ(host->Count(c.method), 0);
            world.Step(0.1f);
            world.Step(0.1f);
            ASSERT_EQ(host->Count(c.method), 1);
            EXPECT_EQ(host->situations.back(), "UI_GameOver");
            for (int i = 0; i < 30; ++i) world.Step(0.1f);
            EXPECT_EQ(host->Count(c.method), 1) << "one request sends once";
            HostPlugin::SetCurrent(nullptr);
        }
    }
}

TEST(AdMaskTip, ReadsInTheSystemLanguage) {
    struct Case {
        const char* lang;
        const char* tip;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", "广告加载中..."},    {"zh_TW.UTF-8", "广告加载中..."},
        {"zh-Hant-HK", "广告加载中..."},     {"en_US.UTF-8", "Ad is loading..."},
        {"ja_JP.UTF-8", "Ad is loading..."}, {"C", "Ad is loading..."},
    };
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* n : names) {
        if (const char* v = std::getenv(n)) saved.emplace_back(n, v);
        unsetenv(n);
    }
    for (const Case& c : cases) {
        setenv("LANG", c.lang, 1);
        engine::World world;
        AdMask::Instance().ShowEmpty();
        ASSERT_NE(AdMask::Instance().maskCanvas(), nullptr);
        engine::Transform* tip = AdMask::Instance().maskCanvas()->transform().Find("Mask/Tip");
        ASSERT_NE(tip, nullptr);
        engine::Text* text = tip->gameObject().GetComponent<engine::Text>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, c.tip) << c.lang;
        EXPECT_EQ(text->fontSize, 45);
    }
    unsetenv("LANG");
    for (auto& [n, v] : saved) setenv(n.c_str(), v.c_str(), 1);
}

// An advert whose close the host never reports: past the bound it counts as closed (the mask goes, the
// waiting screens hear the video's close) and a reward reported later grants nothing; a close reported
// in time leaves nothing for the bound to do.
TEST_F(AdManagerTest, AnAdvertWithoutAReportedCloseIsTakenAsClosedAfterItsBound) {
    struct Case {
        const char* type;
        float bound;
        bool closedByHost;
    };
    const Case cases[] = {
        {AdType::Interstitial, AdManager::kInterstitialTimeoutSeconds, false},
        {AdType::Native, AdManager::kInterstitialTimeoutSeconds, false},
        {AdType::Video, AdManager::kVideoTimeoutSeconds, false},
        {AdType::Interstitial, AdManager::kInterstitialTimeoutSeconds, true},
        {AdType::Video, AdManager::kVideoTimeoutSeconds, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::Format("{0}, closed by the host: {1}", c.type, c.closedByHost));
        engine::World world;
        InstallHost();
        AdManager::Initialize();
        AdManager& ads = *AdManager::TryInstance();
        int rewards = 0, closes = 0;
        AdManager::videoCloseEvent().AddListener([&] { ++closes; });
        const bool video = std::string(c.type) == AdType::Video;
        if (video) ads.ShowVideo("Revival", [&] { ++rewards; });
        world.SetTimeScale(0);  // real time counts, as while the game is paused behind an advert
        world.SendMessage("AdManager", "OnAdShow", c.type);
        world.Step(0.5f);
        if (c.closedByHost) {
            if (video) world.SendMessage("AdManager", "OnAdShowEnd", c.type);
            world.SendMessage("AdManager", "OnAdClose", c.type);
            world.Step(0.5f);
        }
        const int closesBefore = closes;
        for (float t = 1; t < c.bound - 1; t += 1) world.Step(1);
        EXPECT_EQ(closes, closesBefore) << "nothing happens before the bound";
        if (!video) {
            EXPECT_EQ(AdMask::isMasking(), !c.closedByHost);
        }
        for (int i = 0; i < 3; ++i) world.Step(1);
        EXPECT_FALSE(AdMask::isMasking());
        if (video) {
            EXPECT_EQ(closes, c.closedByHost ? 2 : 1) << "the end and the close, or the bound's close";
            if (!c.closedByHost) {
                world.SendMessage("AdManager", "OnAdShowEnd", c.type);
                world.Step(0.1f);
            }
            EXPECT_EQ(rewards, c.closedByHost ? 1 : 0) << "a reward after the bound grants nothing";
        }
        HostPlugin::SetCurrent(nullptr);
    }
}
