/*
 * Sends ad requests to the host through CallAd and handles the host's answers, which come back
 * later as the messages registered in OnAwake. A rewarded video runs from ShowVideo, which keeps
 * the callback, through OnAdShow, which starts a close timeout, and OnAdShowEnd, which pays the
 * reward, to OnAdClose. If no close arrives, CloseUnreported enters OnAdClose itself, so both
 * cases share one clean-up. The ad handlers update their own state first and tell the listener
 * last. Ad events and pause/resume meet in isHotSplashValid, which decides whether a return to the
 * app may show a splash.
 */
#include "platform/AdManager.h"

#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/World.h"
#include "engine/store/SaveStore.h"
#include "engine/time/DateTime.h"
#include "framework/DesignArea.h"
#include "framework/RunLocal.h"
#include "framework/SaveStoreService.h"
#include "platform/AdMask.h"
#include "platform/AdType.h"
#include "platform/AndroidHelper.h"
#include "platform/ConstantSetting.h"
#include "platform/PlatformManager.h"

namespace {

struct Events {
    engine::UiEvent<> videoStart;
    engine::UiEvent<> videoClose;
};
OrvoFramework::RunLocal<Events> g_events;

// The pause moment keeps its fraction of a second so that the away time is measured to the tick, and
// the text reads back with DateTime::TryParse.
constexpr const char* kPauseTimeFormat = "yyyy-MM-dd HH:mm:ss.fffffff";

bool Is(const std::string& type, const char* name) {
    return type == name;
}

void CallAd(const std::string& method, const std::vector<HostValue>& args = {}) {
    AndroidHelper::CallAndroidStatic(AdManager::ANDROID_CLASS(), method, args);
}

engine::Routine CallAfterRealtime(float seconds, std::function<void()> call) {
    co_await engine::WaitRealtime(seconds);
    call();
}

}  // namespace

engine::UiEvent<>& AdManager::videoStartEvent() {
    return g_events->videoStart;
}
engine::UiEvent<>& AdManager::videoCloseEvent() {
    return g_events->videoClose;
}

const std::string& AdManager::ANDROID_CLASS() {
    return ConstantSetting::Instance().ANDROID_CLASS_ADMANAGER;
}

void AdManager::Initialize() {
    Instance().Init();
}

void AdManager::OnAwake() {
    ListenMessage("OnAdLoadStart", [this](const std::string& t) { OnAdLoadStart(t); });
    ListenMessage("OnAdLoadSuccess", [this](const std::string& t) { OnAdLoadSuccess(t); });
    ListenMessage("OnAdLoadFailed", [this](const std::string& t) { OnAdLoadFailed(t); });
    ListenMessage("OnAdShow", [this](const std::string& t) { OnAdShow(t); });
    ListenMessage("OnAdShowEnd", [this](const std::string& t) { OnAdShowEnd(t); });
    ListenMessage("OnAdClose", [this](const std::string& t) { OnAdClose(t); });
    ListenMessage("OnAdClick", [this](const std::string& t) { OnAdClick(t); });
    // Coming back from the store's comment page shows no hot splash.
    _gameCommentListener =
        PlatformManager::GameCommentEvent().AddListener([this] { isHotSplashValid = false; });
}

void AdManager::OnDestroy() {
    // The registered lambda holds `this`, so it must be gone from the event before this object is.
    // -1 means nothing is registered.
    if (_gameCommentListener >= 0) PlatformManager::GameCommentEvent().RemoveListener(_gameCommentListener);
    _gameCommentListener = -1;
}

void AdManager::SetListener(std::shared_ptr<IAdListener> listener) {
    _adListener = std::move(listener);
}

bool AdManager::IsVideoReady() const {
    // Answering true here lets ShowVideo go on to its immediate reward where there is no host to
    // ask.
    if (!PlatformManager::IsMobile()) return true;
    return AndroidHelper::CallAndroidStaticBool(ANDROID_CLASS(), "IsVideoReady");
}

bool AdManager::IsBannerReady() const {
    return AndroidHelper::CallAndroidStaticBool(ANDROID_CLASS(), "IsBannerReady");
}

void AdManager::ShowVideo(const std::string& situation, std::function<void()> callback) {
    if (!IsVideoReady()) return;  // dropped silently
    // Stored before the request goes out, so the callback is in place whenever the end message
    // arrives.
    _videoCallback = std::move(callback);
    if (!PlatformManager::IsMobile()) {
        // This path skips the host messages: the reward runs before ShowVideo returns and
        // videoCloseEvent follows, but videoStartEvent is not raised and the listener hears
        // nothing.
        OnVideoFinished();
        return;
    }
    CallAd("ShowVideo", {situation});
}

void AdManager::OnVideoFinished() {
    // One reward per video: the callback is taken before it runs (it may start another video and so set
    // a new one), and a repeated end signal finds none.
    std::function<void()> callback = std::move(_videoCallback);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly. Doing this
    // after the call would erase a callback that the reward itself had just set through ShowVideo.
    _videoCallback = nullptr;
    if (callback) callback();
    videoCloseEvent().Invoke();
}

void AdManager::ShowBanner(bool isTop) {
    if (_isBannerShowing) return;
    // Set on request, not on the host's report. OnAdShow reads this flag and the position below
    // when the banner really appears, and only then reserves the space.
    _isBannerShowing = true;
    _isBannerTop = isTop;
    CallAd("ShowBanner", {isTop});
}

void AdManager::HideBanner() {
    // With the flag cleared, a show report that arrives late no longer reserves space for a banner
    // that was already hidden.
    _isBannerShowing = false;
    OrvoFramework::DesignArea::SetInsets(0, 0);
    CallAd("HideBanner");
}

void AdManager::ShowOptimizedInter(const std::string& situation) {
    CallAd("ShowOptimizedInter", {situation});
}
void AdManager::ShowInterstitial(const std::string& situation) {
    CallAd("ShowInterstitial", {situation});
}
void AdManager::ShowNative(const std::string& situation) {
    CallAd("ShowNative", {situation});
}

void AdManager::ShowInterstitial(float dt, const std::string& situation) {
    // `situation` is captured by copy, since the caller's string may be gone when the delay ends.
    StartRoutine(CallAfterRealtime(dt, [this, situation] { ShowInterstitial(situation); }));
}
void AdManager::ShowNative(float dt, const std::string& situation) {
    StartRoutine(CallAfterRealtime(dt, [this, situation] { ShowNative(situation); }));
}

void AdManager::ShowSplash() {
    CallAd("ShowSplash");
}
void AdManager::ShowHotSplash() {
    CallAd("ShowHotSplash");
}
void AdManager::LoadVideo() {
    CallAd("LoadVideo");
}
void AdManager::ShowVideoInterstitial() {
    CallAd("ShowVideoInterstitial");
}

void AdManager::OnAdLoadStart(const std::string& type) {
    if (_adListener) _adListener->OnAdLoadStart(type);
}

void AdManager::OnAdLoadSuccess(const std::string& type) {
    if (_adListener) _adListener->OnAdLoadSuccess(type);
}

engine::Routine AdManager::CloseUnreported(std::string type, float seconds) {
    // `type` is a by-value parameter because it is still needed after this wait, long after the
    // handler that started the routine has returned.
    co_await engine::WaitRealtime(seconds);
    engine::log::Warn("AdManager: the host reported no close of the {0} ad within {1} s; taken as closed",
                      type, seconds);
    // This routine ends here: its handle is let go rather than stopped from inside.
    (Is(type, AdType::Video) ? _videoCloseWait : _interCloseWait) = {};
    // Dropped before OnAdClose raises videoCloseEvent: a late end signal then finds no reward to
    // pay, while a callback set by a handler that starts a new video is kept.
    if (Is(type, AdType::Video)) _videoCallback = nullptr;
    // From here on it is an ordinary close: the flag or the mask is reset and the listener is
    // told.
    OnAdClose(type);
}

void AdManager::OnAdLoadFailed(const std::string& type) {
    if (Is(type, AdType::Video)) {
        _videoCloseWait.Stop();
        _isVideoShowing = false;
        AdMask::Instance().Hide();
    }
    if (_adListener) _adListener->OnAdLoadFailed(type);
}

void AdManager::OnAdShow(const std::string& type) {
    if (Is(type, AdType::Video) || Is(type, AdType::Interstitial) || Is(type, AdType::VideoInterstitial))
        isHotSplashValid = false;
    if (Is(type, AdType::Video)) {
        // Without this stop the earlier timeout would go on running against the new video: for
        // shows reported at 0 s and 100 s, it would declare the second closed at 180 s, only 80 s
        // after its start.
        _videoCloseWait.Stop();
        _videoCloseWait = StartRoutine(CloseUnreported(type, kVideoTimeoutSeconds));
        // Set before the event, so that handlers of videoStartEvent already see isVideoShowing()
        // as true.
        _isVideoShowing = true;
        videoStartEvent().Invoke();
    }
    // Native and interstitial adverts share one wait and one mask, so showing either replaces the
    // timeout of the other.
    if (Is(type, AdType::Native) || Is(type, AdType::Interstitial)) {
        _interCloseWait.Stop();
        _interCloseWait = StartRoutine(CloseUnreported(type, kInterstitialTimeoutSeconds));
        AdMask::Instance().ShowEmpty();
    }
    // The screens keep their layout clear of the banner from the moment the host shows it.
    if (Is(type, AdType::Banner) && _isBannerShowing)
        OrvoFramework::DesignArea::SetInsets(_isBannerTop ? 0 : kBannerHeight,
                                             _isBannerTop ? kBannerHeight : 0);
    if (_adListener) _adListener->OnAdShow(type);
}

void AdManager::OnAdShowEnd(const std::string& type) {
    // The reward is paid here and not on close, so a video closed without an end report grants
    // nothing. The close timeout keeps running, as the video counts as showing until OnAdClose.
    if (Is(type, AdType::Video)) {
        isHotSplashValid = false;
        OnVideoFinished();
    }
    if (_adListener) _adListener->OnAdShowEnd(type);
}

void AdManager::OnAdClose(const std::string& type) {
    if (Is(type, AdType::Video)) {
        // The wait is stopped first, so a reported close is not followed by a second one from the
        // timeout. When CloseUnreported is the caller, it has already emptied this handle.
        _videoCloseWait.Stop();
        _isVideoShowing = false;
        videoCloseEvent().Invoke();
    }
    if (Is(type, AdType::Native) || Is(type, AdType::Interstitial)) {
        _interCloseWait.Stop();
        AdMask::Instance().Hide();
    }
    if (_adListener) _adListener->OnAdClose(type);
}

void AdManager::OnAdClick(const std::string& type) {
    isHotSplashValid = false;
    // A click ends the wait and lifts the mask without waiting for a close report; the listener
    // gets only the click.
    if (Is(type, AdType::Native) || Is(type, AdType::Interstitial)) {
        _interCloseWait.Stop();
        AdMask::Instance().Hide();
    }
    if (_adListener) _adListener->OnAdClick(type);
}

void AdManager::OnApplicationPause(bool paused) {
    if (paused) {
        OrvoFramework::SaveStoreService::Store().preferences().Set(
            kPauseTime, engine::DateTime::Now().ToString(kPauseTimeFormat));
        return;
    }
    OnResume();
}

void AdManager::OnResume() {
    const engine::DateTime now = engine::DateTime::Now();
    // With no stored moment the current time is used, so the time away comes out as 0 s and no
    // splash is shown.
    const std::string text = OrvoFramework::SaveStoreService::Store().preferences().Get(
        kPauseTime, now.ToString(kPauseTimeFormat));
    engine::DateTime pausedAt;
    if (!engine::DateTime::TryParse(text, pausedAt)) {
        engine::log::Warn("AdManager: unreadable {0} \"{1}\"; no hot splash", kPauseTime, text);
        return;  // the flag is not re-armed either
    }
    // Both conditions must hold: 10.0 s away is enough, 9.9 s is not, and an advert or click that
    // cleared the flag suppresses the splash however long the absence was.
    if (isHotSplashValid && (now - pausedAt).TotalSeconds() >= kHotSplashSeconds) ShowHotSplash();
    // Re-armed only after the check, so a cleared flag costs one return and the next is eligible
    // again. As the flag starts false, the first resume only arms it.
    isHotSplashValid = true;
}
