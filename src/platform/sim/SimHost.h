#pragma once
// The simulated phone host for the desktop: answers every host call of the game as the phone's host app
// would, with overlays drawn above the game where the phone shows something (adverts, the WeChat
// authorisation dialog), and sends the host's callbacks as messages to "PlatformManager" and "AdManager".
//
// - Login: the authorisation dialog; allowing answers OnLogin with an open id kept in
//   <dataDir>/sim-wechat-openid (the same id on every run), then OnSetCustomData with nickname and avatar;
//   refusing answers OnLoginCancel.
// - The agreement pages: the phone's web view (SimWebPage) with the texts of the asset "SimWebPages".
//   Other web pages: opened with xdg-open when a desktop is reachable, otherwise logged. Vibration: logged.
// - Back key: OnBackPressed asks "退出游戏？" as the phone's system does; yes quits the run. While one of
//   the host's own screens is up (that question, a web page, an advert, the login) the key is the host's: it
//   dismisses the question, closes the page or an interstitial, and never reaches the game.
// - Identity queries and IsRedPackVersion: from HostSettings.
// - Ads: always ready. A rewarded video runs `videoSeconds` and can be closed at any time; interstitial,
//   native and video-interstitial adverts wait for close or a click; the optimized interstitial shows at
//   most once per kOptimizedInterGap seconds; splash and hot splash are short timed adverts; the banner
//   is a strip at the bottom (or top) until hidden.
// - Analytics ("track", "userSet", "userAdd"): appended as JSON lines to <dataDir>/analytics.jsonl.
//
// Overlays live under one object "SimHost" that survives scene loads; a new world gets a new one.

#include "engine/Object.h"
#include "platform/HostPlugin.h"
#include "platform/sim/SimAdOverlay.h"

#include <map>
#include <string>

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
class SimLoginDialog;
class SimQuestion;
class SimWebPage;

class SimHost : public HostPlugin {
public:
    static constexpr const char* kOpenIdFileName = "sim-wechat-openid";
    static constexpr const char* kAnalyticsFileName = "analytics.jsonl";
    /// Real seconds between two optimized interstitials; calls in between are skipped.
    static constexpr double kOptimizedInterGap = 30;
    /// Real seconds a splash advert stays up unless skipped.
    static constexpr float kSplashSeconds = 3;

    explicit SimHost(HostSettings settings);
    ~SimHost() override;

    HostValue Call(const std::string& className, const std::string& method,
                   const std::vector<HostValue>& args) override;

    /// The WeChat open id of this data folder: read from its file, or made and written there.
    std::string OpenId();
    /// The simulated WeChat's proof of this open id: lowercase hex HMAC-SHA256 of it under the settings'
    /// wechatProofKey, as the reference server checks it; empty without a key.
    std::string WechatCode();

    // What is showing now (tests, diagnostics); nullptr when nothing.
    SimAdOverlay* videoOverlay() const { return _video.Get(); }
    SimAdOverlay* adOverlay() const { return _ad.Get(); }
    SimAdOverlay* bannerOverlay() const { return _banner.Get(); }
    SimLoginDialog* loginDialog() const { return _login.Get(); }
    SimQuestion* quitQuestion() const { return _quit.Get(); }
    SimWebPage* webPage() const { return _page.Get(); }
    /// Values the game handed over with SetCustomValue, as text.
    const std::map<std::string, std::string>& customValues() const { return _customValues; }

private:
    HostValue CallPlatform(const std::string& method, const std::vector<HostValue>& args);
    HostValue CallAd(const std::string& method, const std::vector<HostValue>& args);
    HostValue CallTrack(const std::string& method, const std::vector<HostValue>& args);
    engine::Transform* Root();
    void ShowAd(SimAdOverlay::Kind kind, const std::string& adType, const std::string& situation,
                float seconds);
    void ShowLogin();
    void AskQuit();
    /// The agreement page of host method `method` in the web view, else the old way (OpenPage of `url`).
    void ShowPage(const std::string& method, const std::string& url);
    /// The back key's first handler (BackLayer::kHostOverlay): takes it while a screen of the host is up.
    bool OnBackKey();
    void OpenPage(const std::string& url);
    void AppendAnalytics(const std::string& method, const std::string& text);

    HostSettings _settings;
    std::string _openId;
    engine::Ref<engine::GameObject> _root;
    engine::Ref<SimAdOverlay> _video;
    engine::Ref<SimAdOverlay> _ad;
    engine::Ref<SimAdOverlay> _banner;
    engine::Ref<SimLoginDialog> _login;
    engine::Ref<SimQuestion> _quit;
    engine::Ref<SimWebPage> _page;
    int _backHandler = -1;
    double _lastOptimizedInter = -1e9;
    std::map<std::string, std::string> _customValues;
};
