#pragma once
// The game's only way to show advertisements. Forwards each request to the host's ad class
// (ConstantSetting::ANDROID_CLASS_ADMANAGER), receives the host's ad events as messages to its service
// object "AdManager", turns the end of a rewarded video into the caller's reward callback, blocks input
// while an interstitial or native advert is up (AdMask), shows a hot splash when the player comes back
// after at least kHotSplashSeconds away, and passes every ad event on to one listener (IAdListener).
//
// Off a phone (no host) a rewarded video counts as watched at once, inside ShowVideo; the other requests
// send nothing. Main thread only.

#include "engine/Routine.h"
#include "engine/ui/UiEvent.h"
#include "framework/VelaSingleton.h"
#include "platform/IAdListener.h"

#include <functional>
#include <memory>
#include <string>

class AdManager : public OrvoFramework::VelaSingleton<AdManager> {
public:
    /// Preference-store key of the local date-time the app was last paused.
    static constexpr const char* kPauseTime = "pauseTime";
    /// Seconds away from the app from which a return may show a hot splash (exactly this counts).
    static constexpr double kHotSplashSeconds = 10.0;
    /// Height of the host's banner in canvas units of the 720 x 1280 design; the screens keep it free.
    static constexpr float kBannerHeight = 120;
    /// Seconds of real time an interstitial or native advert may stay up without the host reporting its
    /// close or a click, and a rewarded video from its start without its close: past them the advert is
    /// taken as closed (logged), so no input mask or waiting screen stays up for good. A video's reward
    /// reported after that grants nothing.
    static constexpr float kInterstitialTimeoutSeconds = 120;
    static constexpr float kVideoTimeoutSeconds = 180;

    /// Raised when a rewarded video starts playing (the host's OnAdShow "Video").
    static engine::UiEvent<>& videoStartEvent();
    /// Raised when a rewarded video is finished (after its reward) and again when it closes.
    static engine::UiEvent<>& videoCloseEvent();

    /// The host's ad class name.
    static const std::string& ANDROID_CLASS();

    /// Start-up entry: creates the service object so that host events have a receiver.
    static void Initialize();

    /// Replaces the listener that receives every ad event (nullptr: none).
    void SetListener(std::shared_ptr<IAdListener> listener);
    IAdListener* listener() const { return _adListener.get(); }

    /// True off a phone; otherwise the host's answer.
    bool IsVideoReady() const;
    /// The host's answer (false off a phone).
    bool IsBannerReady() const;

    /// Rewarded video for placement `situation`. With no ready video nothing happens. Otherwise `callback`
    /// replaces any earlier one and runs once, when the video is watched to the end (off a phone: at
    /// once); a repeated end signal finds no callback.
    void ShowVideo(const std::string& situation, std::function<void()> callback);
    /// Shows the banner once; later calls send nothing while it shows.
    void ShowBanner(bool isTop);
    void HideBanner();
    void ShowOptimizedInter(const std::string& situation);
    void ShowInterstitial(const std::string& situation);
    void ShowNative(const std::string& situation);
    /// The same after `dt` seconds of real time (not slowed by the game-time scale).
    void ShowInterstitial(float dt, const std::string& situation);
    void ShowNative(float dt, const std::string& situation);
    void ShowSplash();
    void ShowHotSplash();
    void LoadVideo();
    void ShowVideoInterstitial();

    // Host events, delivered as messages of the same names with the ad type.
    void OnAdLoadStart(const std::string& type);
    void OnAdLoadSuccess(const std::string& type);
    void OnAdLoadFailed(const std::string& type);
    void OnAdShow(const std::string& type);
    void OnAdShowEnd(const std::string& type);
    void OnAdClose(const std::string& type);
    void OnAdClick(const std::string& type);

    /// Whether the next return to the app may show a hot splash: set on each resume, cleared by a video
    /// or interstitial showing, a video ending, any ad click and the store's comment page.
    bool isHotSplashValid = false;
    bool isBannerShowing() const { return _isBannerShowing; }
    /// A rewarded video covers the screen: from the host's start report until its close (or load
    /// failure, or the close bound).
    bool isVideoShowing() const { return _isVideoShowing; }

protected:
    void OnAwake() override;
    void OnDestroy() override;
    /// Pause stores the moment under kPauseTime; resume checks it for a hot splash.
    void OnApplicationPause(bool paused) override;

private:
    void OnVideoFinished();
    void OnResume();
    /// After `seconds` of real time: handles `type` as closed, the host having said nothing.
    engine::Routine CloseUnreported(std::string type, float seconds);

    std::shared_ptr<IAdListener> _adListener;
    std::function<void()> _videoCallback;
    bool _isBannerShowing = false;
    bool _isVideoShowing = false;
    bool _isBannerTop = false;
    int _gameCommentListener = -1;
    // The wait for the close of the video, and of the interstitial or native advert, shown now.
    engine::RoutineHandle _videoCloseWait;
    engine::RoutineHandle _interCloseWait;
};
