/*
 * Drives a SimHost through the string-named calls the game makes and checks what comes back:
 * return values, overlays and dialogs, and messages. A call such as ShowVideo puts up its overlay
 * at once, but the events it sends reach their listeners in the next world.Step, so the tests step
 * the world between an action and the check on its events. AdEventRecorder turns those events into
 * "method:type" strings that are compared with an expected list. The fixture gives a test its own
 * settings and data folder, and PressBack sends a back key to find out whether the host or the
 * game takes it.
 */
#include "platform/sim/SimHost.h"

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/GraphicsDevice.h"
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "platform/ConstantSetting.h"
#include "platform/PlatformManager.h"
#include "platform/sim/SimLoginDialog.h"
#include "platform/sim/SimWebPage.h"

#include <filesystem>
#include <fstream>

namespace {

// Stands in for the ad service: records the host's ad events in arrival order.
class AdEventRecorder : public engine::Component {
public:
    // Owned by the test and null until it is set. The tests declare the vector before the world,
    // so it is destroyed after the component that writes to it.
    std::vector<std::string>* events = nullptr;

protected:
    // The handlers read `events` when a message arrives, not when they are registered, so a test
    // may set the pointer after AddComponent has returned.
    void Awake() override {
        // `method` can be captured as a bare pointer because the names are string literals, which
        // live as long as the program.
        for (const char* method : {"OnAdLoadStart", "OnAdLoadSuccess", "OnAdLoadFailed", "OnAdShow",
                                   "OnAdShowEnd", "OnAdClose", "OnAdClick"})
            ListenMessage(method, [this, method](const std::string& type) {
                // OnAdShow arriving with the type Video is stored as "OnAdShow:Video".
                if (events) events->push_back(std::string(method) + ":" + type);
            });
    }
};

class SimHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the running test's name, so the tests of this fixture do not share
        // stored files.
        _dir =
            std::filesystem::temp_directory_path() /
            ("simhost-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run may have left. The folder is not created here, so a
        // test that writes into it before any host does has to create it.
        std::filesystem::remove_all(_dir);
        _settings.dataDir = _dir.string();
        _settings.videoSeconds = 3;
    }
    void TearDown() override { std::filesystem::remove_all(_dir); }

    HostValue CallAd(SimHost& host, const std::string& method, std::vector<HostValue> args = {}) {
        return host.Call(ConstantSetting::Instance().ANDROID_CLASS_ADMANAGER, method, args);
    }
    // Steps in quarters of a second, which a float holds exactly, so the number of frames does not
    // drift: 3.5 s makes 14 steps. A time between two quarters is rounded up to the next one.
    static void StepSeconds(engine::World& world, float seconds) {
        for (float t = 0; t < seconds; t += 0.25f) world.Step(0.25f);
    }

    std::filesystem::path _dir;
    HostSettings _settings;
};

}  // namespace

// Each run has a new world and a new host. The data folder is what they share, and the second host
// is expected to find there the id the first one stored.
TEST_F(SimHostTest, LoginAnswersWithTheSameOpenIdAcrossRunsOnOneDataFolder) {
    std::vector<std::string> ids;
    for (int run = 0; run < 2; ++run) {
        std::vector<std::string> logins;
        engine::World world;
        // SetCurrent takes ownership of the host, so the raw pointer below is valid until the
        // current plugin is replaced.
        HostPlugin::SetCurrent(std::make_unique<SimHost>(_settings));
        auto* host = static_cast<SimHost*>(HostPlugin::Current());
        PlatformManager::Initialize();
        PlatformManager::LoginEvent().AddListener([&](const std::string& id) { logins.push_back(id); });

        PlatformManager::Instance().Login();
        SimLoginDialog* dialog = host->loginDialog();
        ASSERT_NE(dialog, nullptr);
        auto* canvas = dialog->gameObject().GetComponent<engine::Canvas>();
        ASSERT_NE(canvas, nullptr);
        EXPECT_GE(canvas->sortingOrder, 32760);
        // This frame gives an answer sent too early the chance to arrive; without it the check
        // that follows would prove little.
        world.Step(0.016f);
        EXPECT_TRUE(logins.empty()) << "no answer before the player allows";

        dialog->allowButton()->Click();
        EXPECT_TRUE(logins.empty()) << "the answer is a message, delivered at the next frame";
        world.Step(0.016f);
        ASSERT_EQ(logins.size(), 1u);
        EXPECT_EQ(logins[0].size(), 28u);
        EXPECT_EQ(host->loginDialog(), nullptr) << "the dialog closes itself";
        ids.push_back(logins[0]);
        // The host goes while its world still exists, and the next run begins without a current
        // plugin.
        HostPlugin::SetCurrent(nullptr);
    }
    EXPECT_EQ(ids[0], ids[1]);
}

TEST_F(SimHostTest, DenyingTheLoginSendsNothing) {
    std::vector<std::string> logins;
    engine::World world;
    // The host is called directly in this test and is not made the current plugin.
    SimHost host(_settings);
    PlatformManager::TryInstance();
    PlatformManager::LoginEvent().AddListener([&](const std::string& id) { logins.push_back(id); });
    host.Call(ConstantSetting::Instance().ANDROID_CLASS_PLUGIN, "Login", {});
    ASSERT_NE(host.loginDialog(), nullptr);
    host.loginDialog()->denyButton()->Click();
    // Four frames, where an allowed login needs one, so that a late answer would show too.
    StepSeconds(world, 1);
    EXPECT_TRUE(logins.empty());
    EXPECT_EQ(host.loginDialog(), nullptr);
}

TEST_F(SimHostTest, AnUnreadableOpenIdFileIsReplacedAndTheNewIdKept) {
    std::filesystem::create_directories(_dir);
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // a host looks for it.
    std::ofstream(_dir / SimHost::kOpenIdFileName) << "garbage\n";
    engine::World world;
    // Both hosts are temporaries that are gone after their statement, so the second cannot take
    // the id from the memory of the first.
    std::string first = SimHost(_settings).OpenId();
    EXPECT_NE(first, "garbage");
    EXPECT_EQ(SimHost(_settings).OpenId(), first);
}

TEST_F(SimHostTest, RewardedVideoSendsItsEventsInOrderWhetherWatchedOrClosedEarly) {
    struct Case {
        const char* name;
        float watchSeconds;
        std::vector<std::string> expected;
    };
    // SetUp makes a video 3 s long. Watching for 3.5 s passes its end and adds OnAdShowEnd;
    // closing after 1 s sends OnAdClose without it. OnAdShowEnd is therefore what tells a finished
    // video from an abandoned one.
    const Case cases[] = {
        {"watched to the end", 3.5f, {"OnAdShow:Video", "OnAdShowEnd:Video", "OnAdClose:Video"}},
        {"closed early", 1.0f, {"OnAdShow:Video", "OnAdClose:Video"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> events;
        engine::World world;
        world.CreateObject("AdManager")->AddComponent<AdEventRecorder>()->events = &events;
        SimHost host(_settings);

        EXPECT_EQ(CallAd(host, "IsVideoReady"), HostValue(true));
        CallAd(host, "ShowVideo", {std::string("Revival")});
        SimAdOverlay* video = host.videoOverlay();
        ASSERT_NE(video, nullptr) << c.name;
        EXPECT_TRUE(events.empty()) << "events are messages, delivered at the next frame";

        // A second request while one plays does not start another video.
        CallAd(host, "ShowVideo", {std::string("RefreshBlock")});
        EXPECT_EQ(host.videoOverlay(), video);

        StepSeconds(world, c.watchSeconds);
        // The end of the video does not take the overlay down: after 3.5 s it is still there to be
        // closed, which is why OnAdClose comes after OnAdShowEnd.
        video->closeButton()->Click();
        world.Step(0.016f);
        EXPECT_EQ(events, c.expected) << c.name;
        EXPECT_EQ(host.videoOverlay(), nullptr) << c.name;
    }
}

TEST_F(SimHostTest, InterstitialIsClosedOrClickedNeverBoth) {
    struct Case {
        const char* name;
        bool click;
        std::vector<std::string> expected;
    };
    // A click takes the advert down just as closing does, but sends OnAdClick in place of
    // OnAdClose. Code that waits for the end of an interstitial has to listen for both.
    const Case cases[] = {
        {"closed", false, {"OnAdShow:Interstitial", "OnAdClose:Interstitial"}},
        {"clicked", true, {"OnAdShow:Interstitial", "OnAdClick:Interstitial"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> events;
        engine::World world;
        world.CreateObject("AdManager")->AddComponent<AdEventRecorder>()->events = &events;
        SimHost host(_settings);
        CallAd(host, "ShowInterstitial", {std::string("UI_GameOver")});
        SimAdOverlay* ad = host.adOverlay();
        ASSERT_NE(ad, nullptr);
        StepSeconds(world, 10);  // an interstitial waits for the player
        if (c.click)
            ad->advertButton()->Click();
        else
            ad->closeButton()->Click();
        world.Step(0.016f);
        EXPECT_EQ(events, c.expected) << c.name;
        EXPECT_EQ(host.adOverlay(), nullptr) << c.name;
    }
}

TEST_F(SimHostTest, AnswersIdentityAndEditionFromItsSettings) {
    engine::World world;
    _settings.redPackEdition = false;
    _settings.avatarUrl = "";
    SimHost host(_settings);
    const std::string& cls = ConstantSetting::Instance().ANDROID_CLASS_PLUGIN;
    EXPECT_EQ(host.Call(cls, "IsRedPackVersion", {}), HostValue(false));
    EXPECT_EQ(host.Call(cls, "GetVersionName", {}), HostValue(_settings.versionName));
    EXPECT_EQ(host.Call(cls, "GetChannel", {}), HostValue(_settings.channel));
    EXPECT_EQ(host.Call(cls, "getAvatarUrl", {}), HostValue()) << "an unset avatar is a host null";
    // The host knows this method under another class, so the class name counts in the lookup and
    // an unknown one yields an empty value.
    EXPECT_EQ(host.Call("com.example.Missing", "GetChannel", {}), HostValue());
}

TEST_F(SimHostTest, TheRewardedVideoIsDrawnAboveTheGame) {
    // The screen and the device share one size, and the 720 inside `at` is the same width: change
    // them together.
    engine::Screen::SetSize(720, 1280);
    auto device = engine::GraphicsDevice::CreateHeadless(720, 1280);
    ASSERT_NE(device, nullptr);
    engine::World world;
    SimHost host(_settings);
    CallAd(host, "ShowVideo", {std::string("Revival")});
    world.Step(0.016f);
    engine::RenderFrame(*device);
    // Setting SIMHOST_SCREENSHOT to a path keeps the drawn frame as a PNG; the checks below do not
    // depend on it.
    if (const char* shot = std::getenv("SIMHOST_SCREENSHOT")) device->SavePng(shot);

    std::vector<uint8_t> pixels = device->ReadPixels();
    auto at = [&](int x, int y) {
        // Rows follow one another at four bytes a pixel, so (120, 700) starts at byte (700 * 720 +
        // 120) * 4 = 2016480. The fourth byte is left out of the comparison.
        const uint8_t* p = &pixels[(size_t(y) * 720 + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The advert card (orange) beside its play mark, the dark backdrop at the edge.
    std::array<int, 3> card = at(120, 700), edge = at(10, 1270);
    EXPECT_GT(card[0], 200);
    EXPECT_GT(card[1], 120);
    EXPECT_LT(card[2], 120);
    // A sum below 60 means that the three channels average less than 20 of 255.
    EXPECT_LT(edge[0] + edge[1] + edge[2], 60);
}

TEST_F(SimHostTest, SplashClosesItselfAndTheBannerStaysUntilHidden) {
    std::vector<std::string> events;
    engine::World world;
    world.CreateObject("AdManager")->AddComponent<AdEventRecorder>()->events = &events;
    SimHost host(_settings);

    CallAd(host, "ShowHotSplash");
    // The half second past kSplashSeconds leaves two more frames for the splash to close and its
    // message to be delivered.
    StepSeconds(world, SimHost::kSplashSeconds + 0.5f);
    EXPECT_EQ(events, (std::vector<std::string>{"OnAdShow:Splash", "OnAdClose:Splash"}));
    EXPECT_EQ(host.adOverlay(), nullptr);

    events.clear();
    CallAd(host, "ShowBanner", {false});
    // The repeated request must not add a second OnAdShow:Banner to the list checked below.
    CallAd(host, "ShowBanner", {false});
    StepSeconds(world, 10);
    ASSERT_NE(host.bannerOverlay(), nullptr);
    host.bannerOverlay()->advertButton()->Click();
    // Hiding the banner is the game's own doing and sends no OnAdClose, so the expected list ends
    // with the click.
    CallAd(host, "HideBanner");
    world.Step(0.016f);
    EXPECT_EQ(events, (std::vector<std::string>{"OnAdShow:Banner", "OnAdClick:Banner"}));
    EXPECT_EQ(host.bannerOverlay(), nullptr);
}

namespace {

// One frame in which the back key went down, as the frame loop delivers it; true when the key went on
// past the host to the game (a handler of the scene's layer).
bool PressBack(engine::World& world) {
    bool reachesGame = false;
    // The assignment is also the handler's return value: it notes the key and claims it in one
    // expression.
    const int game =
        engine::Input::AddBackHandler(engine::BackLayer::kScene, [&] { return reachesGame = true; });
    engine::Input::BeginFrame();
    engine::Input::KeyDown(engine::Key::Back);
    // The handler refers to a local variable, so it must not outlive this call. It can go before
    // world.Step because KeyDown has already run the handlers.
    engine::Input::RemoveBackHandler(game);
    world.Step(0.02f);
    engine::Input::BeginFrame();
    return reachesGame;
}

}  // namespace

TEST_F(SimHostTest, TheAgreementPagesShowInTheWebViewAndCloseByButtonOrBack) {
    const struct {
        const char* method;
        const char* title;
        const char* mentions;  // something the page must tell the player
        bool byBack;
    } cases[] = {
        {"ShowUserAgreement", "用户协议", "提现", false},
        {"ShowPrivacyPolicy", "隐私政策", "游戏服务器", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        engine::World world;
        SimHost host(_settings);
        host.Call(ConstantSetting::Instance().ANDROID_CLASS_PLUGIN, c.method, {});
        world.Step(0.02f);
        SimWebPage* page = host.webPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->title(), c.title);
        bool mentioned = false;
        // Looks through the texts of the whole world, so the page may spread its wording over
        // several Text objects, though the phrase itself has to lie within one of them.
        for (engine::Text* text : world.FindObjectsOfType<engine::Text>())
            mentioned = mentioned || text->text.find(c.mentions) != std::string::npos;
        EXPECT_TRUE(mentioned) << "the page tells about " << c.mentions;
        if (c.byBack)
            EXPECT_FALSE(PressBack(world)) << "the page takes the back key; the game never sees it";
        else
            page->closeButton()->Click();
        world.Step(0.02f);
        EXPECT_EQ(host.webPage(), nullptr);
        // A page that left its back handler behind would swallow this press.
        EXPECT_TRUE(PressBack(world)) << "with the page gone the key is the game's again";
    }
    // The input state is static and outlives the worlds, so it is cleared for the tests that
    // follow.
    engine::Input::Reset();
}

TEST_F(SimHostTest, BackClosesAnInterstitialButNotARunningVideo) {
    engine::World world;
    SimHost host(_settings);
    CallAd(host, "ShowInterstitial", {std::string("UI_GameOver")});
    world.Step(0.02f);
    ASSERT_NE(host.adOverlay(), nullptr);
    EXPECT_FALSE(PressBack(world)) << "the advert's screen takes the key";
    world.Step(0.02f);
    EXPECT_EQ(host.adOverlay(), nullptr) << "back closes the interstitial";

    CallAd(host, "ShowVideo", {std::string("RefreshBlock")});
    world.Step(0.02f);
    ASSERT_NE(host.videoOverlay(), nullptr);
    // The video swallows the key without closing, so the press does not fall through to the game.
    // Only about 0.06 s of its 3 s is stepped here, so it is still running at the last check.
    EXPECT_FALSE(PressBack(world));
    world.Step(0.02f);
    EXPECT_NE(host.videoOverlay(), nullptr) << "a rewarded video is not closed by back";
    engine::Input::Reset();
}
