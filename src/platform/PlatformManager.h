#pragma once
// The game's door to the host platform for everything but advertising and analytics: WeChat login and
// logout, the app's identity (version, channel, player id, WeChat nickname and avatar), agreement pages,
// vibration, values handed to the host, the back key, the store's comment page, the host's loading view,
// and whether this build is the cash-reward edition. Its service object is named "PlatformManager", the
// name the host's callbacks address; it spreads them to the game as events.
//
// Every call goes through AndroidHelper to the host class ConstantSetting::ANDROID_CLASS_PLUGIN. Without a
// host (IsMobile false) each call takes its "off a phone" answer, listed per member. Main thread only.

#include "engine/ui/UiEvent.h"
#include "framework/VelaSingleton.h"

#include <optional>
#include <string>

class PlatformManager : public OrvoFramework::VelaSingleton<PlatformManager> {
public:
    /// Frame-rate target set at start-up (frames per second).
    static constexpr int kTargetFrameRate = 60;

    /// Raised with the WeChat open id when the host reports a login (off a phone: inside Login()).
    static engine::UiEvent<const std::string&>& LoginEvent();
    /// Raised when the host reports that the player refused the WeChat authorisation ("OnLoginCancel";
    /// a host that does not report refusals never raises it).
    static engine::UiEvent<>& LoginCancelEvent();
    /// Raised with the JSON text of the host's custom data ("kNickName", "kAvatarUrl").
    static engine::UiEvent<const std::string&>& SetCustomDataEvent();
    /// Raised when the host launched the game from its game centre.
    static engine::UiEvent<>& LunchFromGC();

    /// Whether a phone host runs (Android, or the simulated phone host on the desktop).
    static bool IsMobile();
    /// The host's platform class name, from ConstantSetting.
    static const std::string& ANDROID_CLASS();

    /// Start-up entry (once, before the first scene): frame-rate target, screen sleep, and the service
    /// object so that host callbacks have a receiver.
    static void Initialize();
    /// Start-up entry after the first scene: hides the host's loading view. Off a phone: nothing.
    static void HideLoadingView();

    /// Asks the host for a WeChat login; the answer arrives later as OnLogin. Off a phone: OnLogin at
    /// once with the device identifier.
    void Login();
    /// Off a phone: nothing.
    void Logout();

    /// Absent off a phone or when the host has none.
    static std::optional<std::string> GetVersionName();
    /// Never absent: a missing answer, and every answer off a phone, is "default".
    static std::string GetChannel();
    /// The player id shown to the user; absent off a phone.
    static std::optional<std::string> GetPid();
    static std::optional<std::string> GetNickName();
    static std::optional<std::string> GetAvatarUrl();
    /// The proof of the last WeChat login that the game server checks at a binding (WeChat's login
    /// code); absent when the host gives none.
    static std::optional<std::string> GetWechatCode();

    static void ShowWebView(const std::string& url);
    static void ShowUserAgreement();
    static void ShowPrivacyPolicy();
    static void AgreePrivacyPolicy();
    static void DoVibrate(int milliseconds);
    /// "kNativePress" and "kRealName" carry integers, "kAdConfig" a string.
    static void SetCustomValue(const std::string& key, int value);
    static void SetCustomValue(const std::string& key, const std::string& value);
    /// Call in every frame in which the back key went down.
    static void OnBackPressed();
    static void GoGameCenter();
    /// Raises GameCommentEvent (the ad service clears its hot-splash flag there, so the return from the
    /// store page shows no splash), then opens the store's comment page.
    static void GoGameComment();
    /// Raised by GoGameComment before the host call, on and off a phone.
    static engine::UiEvent<>& GameCommentEvent();
    /// Whether the cash-reward edition runs; false off a phone.
    static bool IsRedPackVersion();

    // Host callbacks, delivered as messages of the same names.
    void OnLogin(const std::string& id);
    void OnLoginCancel();
    void OnSetCustomData(const std::string& jsonStr);
    void OnLaunchFromGameCenter();

protected:
    void OnAwake() override;
};
