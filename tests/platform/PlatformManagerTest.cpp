#include "platform/PlatformManager.h"

#include "engine/Application.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/device/Device.h"
#include "framework/Framework.h"
#include "platform/AndroidHelper.h"
#include "platform/ConstantSetting.h"
#include "platform/HostPlugin.h"

#include <filesystem>
#include <optional>

namespace {

// A host that records every call and answers from a table; it can also answer like a phone does, by
// sending a message to a game object.
class RecordingHost : public HostPlugin {
public:
    struct CallRecord {
        std::string className, method;
        std::vector<HostValue> args;
    };
    std::vector<CallRecord> calls;
    // Answers by method name, whatever the class. A method not listed here returns an empty
    // HostValue, as a host null would.
    std::map<std::string, HostValue> answers;

    HostValue Call(const std::string& className, const std::string& method,
                   const std::vector<HostValue>& args) override {
        calls.push_back({className, method, args});
        // Sent while the call is still running, which lets a test check that the answer is held
        // back until the next frame.
        if (method == "Login") SendToGame("PlatformManager", "OnLogin", "openid-from-host");
        auto it = answers.find(method);
        return it == answers.end() ? HostValue{} : it->second;
    }
};

// Gives each test an empty data folder of its own and removes the host afterwards, so that a test
// without a host really has none.
class PlatformManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = std::filesystem::temp_directory_path() /
               ("pm-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(_dir);
        OrvoFramework::SetDataDir(_dir.string());
    }
    void TearDown() override {
        HostPlugin::SetCurrent(nullptr);
        OrvoFramework::SetDataDir(".");
        std::filesystem::remove_all(_dir);
    }
    RecordingHost* InstallHost() {
        auto host = std::make_unique<RecordingHost>();
        // Kept for reading the records after ownership has moved to HostPlugin; valid only while
        // this host is the current one.
        RecordingHost* raw = host.get();
        HostPlugin::SetCurrent(std::move(host));
        return raw;
    }
    std::filesystem::path _dir;
};

}  // namespace

TEST_F(PlatformManagerTest, WithoutAHostEveryCallTakesItsOffAPhoneAnswer) {
    std::vector<std::string> logins;
    engine::World world;
    HostPlugin::Select("none", HostSettings{});
    ASSERT_EQ(HostPlugin::Current(), nullptr);
    engine::Application::SetTargetFrameRate(0);
    engine::Application::SetScreenSleepAllowed(true);
    PlatformManager::Initialize();
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    EXPECT_FALSE(engine::Application::screenSleepAllowed());
    PlatformManager::LoginEvent().AddListener([&](const std::string& id) { logins.push_back(id); });

    EXPECT_FALSE(PlatformManager::IsMobile());
    EXPECT_FALSE(PlatformManager::IsRedPackVersion());
    EXPECT_EQ(PlatformManager::GetChannel(), "default");
    const std::pair<const char*, std::optional<std::string> (*)()> absent[] = {
        {"GetVersionName", &PlatformManager::GetVersionName},
        {"GetPid", &PlatformManager::GetPid},
        {"GetNickName", &PlatformManager::GetNickName},
        {"GetAvatarUrl", &PlatformManager::GetAvatarUrl},
    };
    for (const auto& [name, getter] : absent) EXPECT_EQ(getter(), std::nullopt) << name;

    // Login answers synchronously, inside the call, with the device identifier.
    PlatformManager::Instance().Login();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0], engine::Device(_dir.string()).deviceId());

    // The rest do nothing and must not fail.
    PlatformManager::Instance().Logout();
    PlatformManager::HideLoadingView();
    PlatformManager::ShowWebView("https://example.com");
    PlatformManager::DoVibrate(30);
    PlatformManager::SetCustomValue("kRealName", 1);
    PlatformManager::OnBackPressed();
    int commentRaised = 0;
    PlatformManager::GameCommentEvent().AddListener([&] { ++commentRaised; });
    PlatformManager::GoGameComment();
    EXPECT_EQ(commentRaised, 1);
}

TEST_F(PlatformManagerTest, RoutesEachCallToThePlatformClassWithItsArguments) {
    engine::World world;
    RecordingHost* host = InstallHost();
    host->answers["GetVersionName"] = std::string("2.3.4");
    host->answers["GetPid"] = std::string("778899");
    host->answers["IsRedPackVersion"] = true;
    const std::string& cls = ConstantSetting::Instance().ANDROID_CLASS_PLUGIN;
    ASSERT_FALSE(cls.empty());

    struct Case {
        std::function<void()> call;
        std::string method;
        std::vector<HostValue> args;
    };
    const std::vector<Case> cases = {
        {[] { PlatformManager::HideLoadingView(); }, "HideLoadingView", {}},
        {[] { PlatformManager::Instance().Logout(); }, "Logout", {}},
        {[] { PlatformManager::ShowWebView("https://a.b/c"); },
         "ShowWebView",
         {std::string("https://a.b/c")}},
        {[] { PlatformManager::ShowUserAgreement(); }, "ShowUserAgreement", {}},
        {[] { PlatformManager::ShowPrivacyPolicy(); }, "ShowPrivacyPolicy", {}},
        {[] { PlatformManager::AgreePrivacyPolicy(); }, "AgreePrivacyPolicy", {}},
        {[] { PlatformManager::DoVibrate(40); }, "DoVibrate", {40}},
        {[] { PlatformManager::SetCustomValue("kNativePress", 3); },
         "SetCustomValue",
         {std::string("kNativePress"), 3}},
        {[] { PlatformManager::SetCustomValue("kAdConfig", std::string("{}")); },
         "SetCustomValue",
         {std::string("kAdConfig"), std::string("{}")}},
        {[] { PlatformManager::OnBackPressed(); }, "OnBackPressed", {}},
        {[] { PlatformManager::GoGameCenter(); }, "GoGameCenter", {}},
        {[] { PlatformManager::GoGameComment(); }, "GoGameComment", {}},
        {[] { EXPECT_EQ(PlatformManager::GetVersionName(), "2.3.4"); }, "GetVersionName", {}},
        {[] { EXPECT_EQ(PlatformManager::GetPid(), "778899"); }, "GetPid", {}},
        {[] { EXPECT_EQ(PlatformManager::GetNickName(), std::nullopt); }, "getNickName", {}},
        {[] { EXPECT_EQ(PlatformManager::GetAvatarUrl(), std::nullopt); }, "getAvatarUrl", {}},
        // A host null for the channel still gives a channel.
        {[] { EXPECT_EQ(PlatformManager::GetChannel(), "default"); }, "GetChannel", {}},
        {[] { EXPECT_TRUE(PlatformManager::IsRedPackVersion()); }, "IsRedPackVersion", {}},
    };
    for (const Case& c : cases) {
        host->calls.clear();
        c.call();
        ASSERT_EQ(host->calls.size(), 1u) << c.method;
        EXPECT_EQ(host->calls[0].className, cls) << c.method;
        EXPECT_EQ(host->calls[0].method, c.method);
        EXPECT_EQ(host->calls[0].args, c.args) << c.method;
    }
    EXPECT_TRUE(PlatformManager::IsMobile());
}

TEST_F(PlatformManagerTest, HostCallbacksArriveAsMessagesAtTheNextFrame) {
    std::vector<std::string> logins, customData;
    int launches = 0;
    engine::World world;
    RecordingHost* host = InstallHost();
    PlatformManager::Initialize();
    PlatformManager::LoginEvent().AddListener([&](const std::string& id) { logins.push_back(id); });
    PlatformManager::SetCustomDataEvent().AddListener(
        [&](const std::string& json) { customData.push_back(json); });
    PlatformManager::LunchFromGC().AddListener([&] { ++launches; });

    PlatformManager::Instance().Login();
    ASSERT_EQ(host->calls.size(), 1u);
    EXPECT_TRUE(logins.empty()) << "a phone answers later, never inside the call";
    HostPlugin::SendToGame("PlatformManager", "OnSetCustomData", R"({"kNickName":"小明"})");
    HostPlugin::SendToGame("PlatformManager", "OnLaunchFromGameCenter", "ignored");
    EXPECT_TRUE(customData.empty());

    std::vector<std::string> logged;
    engine::log::SetSink([&](engine::LogLevel, const std::string& line) { logged.push_back(line); });
    world.Step(0.016f);
    engine::log::SetSink({});
    EXPECT_EQ(logins, std::vector<std::string>{"openid-from-host"});
    for (const std::string& line : logged)
        EXPECT_EQ(line.find("openid-from-host"), std::string::npos) << "the open id is logged: " << line;
    EXPECT_EQ(customData, std::vector<std::string>{R"({"kNickName":"小明"})"});
    EXPECT_EQ(launches, 1);
}

// A wrong type is not converted: the text "true" does not become true, and the number 5 does not
// become "5". Each getter gives the same answer as when the host returns nothing.
TEST_F(PlatformManagerTest, AHostAnswerOfTheWrongTypeReadsAsEmpty) {
    engine::World world;
    RecordingHost* host = InstallHost();
    host->answers["IsRedPackVersion"] = std::string("true");
    host->answers["GetPid"] = 5;
    EXPECT_FALSE(PlatformManager::IsRedPackVersion());
    EXPECT_EQ(PlatformManager::GetPid(), std::nullopt);
}
