/*
 * Relays calls between the game and the host plug-in. Outgoing calls pass through two small
 * helpers to AndroidHelper, which targets the plug-in class named in ConstantSetting. Answers come
 * back as named messages to the service object, whose handlers raise the shared events. Initialize
 * has to run before a host message can be received, because it sets up that object. Callers of
 * Login subscribe to the events first.
 */
#include "platform/PlatformManager.h"

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/device/Device.h"
#include "framework/Framework.h"
#include "framework/RunLocal.h"
#include "platform/AndroidHelper.h"
#include "platform/ConstantSetting.h"

namespace {

// Kept apart from the service object and reached through static accessors, so code can subscribe
// without touching Instance().
struct Events {
    engine::UiEvent<const std::string&> login;
    engine::UiEvent<> loginCancel;
    engine::UiEvent<const std::string&> setCustomData;
    engine::UiEvent<> lunchFromGC;
    engine::UiEvent<> gameComment;
};
OrvoFramework::RunLocal<Events> g_events;

// Needs no IsMobile check in its callers: without a host AndroidHelper drops the call.
void CallPlugin(const std::string& method, const std::vector<HostValue>& args = {}) {
    AndroidHelper::CallAndroidStatic(PlatformManager::ANDROID_CLASS(), method, args);
}

// An absent result covers three cases alike: no host, a host null and an answer that is not a
// string.
std::optional<std::string> PluginString(const std::string& method) {
    return AndroidHelper::CallAndroidStaticString(PlatformManager::ANDROID_CLASS(), method);
}

}  // namespace

engine::UiEvent<const std::string&>& PlatformManager::LoginEvent() {
    return g_events->login;
}
engine::UiEvent<>& PlatformManager::LoginCancelEvent() {
    return g_events->loginCancel;
}
engine::UiEvent<const std::string&>& PlatformManager::SetCustomDataEvent() {
    return g_events->setCustomData;
}
engine::UiEvent<>& PlatformManager::LunchFromGC() {
    return g_events->lunchFromGC;
}
engine::UiEvent<>& PlatformManager::GameCommentEvent() {
    return g_events->gameComment;
}

bool PlatformManager::IsMobile() {
    return AndroidHelper::HasHost();
}

const std::string& PlatformManager::ANDROID_CLASS() {
    return ConstantSetting::Instance().ANDROID_CLASS_PLUGIN;
}

void PlatformManager::Initialize() {
    engine::Application::SetTargetFrameRate(kTargetFrameRate);
    engine::Application::SetScreenSleepAllowed(false);  // the screen never sleeps during play
    Instance().Init();
}

void PlatformManager::HideLoadingView() {
    CallPlugin("HideLoadingView");
}

// The strings are the method names the host addresses, so renaming one here alone cuts off its
// callback. The two handlers without parameters discard the message's argument.
void PlatformManager::OnAwake() {
    ListenMessage("OnLogin", [this](const std::string& id) { OnLogin(id); });
    ListenMessage("OnLoginCancel", [this](const std::string&) { OnLoginCancel(); });
    ListenMessage("OnSetCustomData", [this](const std::string& json) { OnSetCustomData(json); });
    ListenMessage("OnLaunchFromGameCenter", [this](const std::string&) { OnLaunchFromGameCenter(); });
}

// Off a phone OnLogin runs before this returns, so a listener added after the call misses the
// event. With a host the answer comes in a later frame.
void PlatformManager::Login() {
    if (!IsMobile()) {
        OnLogin(engine::Device(OrvoFramework::DataDir()).deviceId());
        return;
    }
    CallPlugin("Login");
}

void PlatformManager::Logout() {
    CallPlugin("Logout");
}

std::optional<std::string> PlatformManager::GetVersionName() {
    return PluginString("GetVersionName");
}

// Only an absent answer becomes "default"; an empty string from the host is returned unchanged.
std::string PlatformManager::GetChannel() {
    return PluginString("GetChannel").value_or("default");
}

std::optional<std::string> PlatformManager::GetPid() {
    return PluginString("GetPid");
}
std::optional<std::string> PlatformManager::GetNickName() {
    return PluginString("getNickName");
}
std::optional<std::string> PlatformManager::GetAvatarUrl() {
    return PluginString("getAvatarUrl");
}
std::optional<std::string> PlatformManager::GetWechatCode() {
    return PluginString("getWechatCode");
}

void PlatformManager::ShowWebView(const std::string& url) {
    CallPlugin("ShowWebView", {url});
}
void PlatformManager::ShowUserAgreement() {
    CallPlugin("ShowUserAgreement");
}
void PlatformManager::ShowPrivacyPolicy() {
    CallPlugin("ShowPrivacyPolicy");
}
void PlatformManager::AgreePrivacyPolicy() {
    CallPlugin("AgreePrivacyPolicy");
}
void PlatformManager::DoVibrate(int milliseconds) {
    CallPlugin("DoVibrate", {milliseconds});
}

// The overload fixes which HostValue alternative crosses the seam: ("kNativePress", 1) sends a
// string and an int, while passing "1" would send two strings.
void PlatformManager::SetCustomValue(const std::string& key, int value) {
    CallPlugin("SetCustomValue", {key, value});
}

void PlatformManager::SetCustomValue(const std::string& key, const std::string& value) {
    CallPlugin("SetCustomValue", {key, value});
}

void PlatformManager::OnBackPressed() {
    CallPlugin("OnBackPressed");
}
void PlatformManager::GoGameCenter() {
    CallPlugin("GoGameCenter");
}

void PlatformManager::GoGameComment() {
    GameCommentEvent().Invoke();
    CallPlugin("GoGameComment");
}

// An answer that is not a boolean also counts as false.
bool PlatformManager::IsRedPackVersion() {
    return AndroidHelper::CallAndroidStaticBool(ANDROID_CLASS(), "IsRedPackVersion");
}

// An empty id is still passed on, so listeners must handle it.
void PlatformManager::OnLogin(const std::string& id) {
    // The open id is the player's WeChat identity, to which withdrawals are paid: it stays out of the log.
    engine::log::Info("PlatformManager.OnLogin: {0}", id.empty() ? "no open id" : "an open id received");
    LoginEvent().Invoke(id);
}

void PlatformManager::OnLoginCancel() {
    engine::log::Info("PlatformManager.OnLoginCancel: the player refused the WeChat authorisation");
    LoginCancelEvent().Invoke();
}

// The text is forwarded unparsed; listeners have to cope with empty or malformed JSON.
void PlatformManager::OnSetCustomData(const std::string& jsonStr) {
    engine::log::Info("PlatformManager.OnSetCustomData: {0}", jsonStr);
    SetCustomDataEvent().Invoke(jsonStr);
}

void PlatformManager::OnLaunchFromGameCenter() {
    LunchFromGC().Invoke();
}
