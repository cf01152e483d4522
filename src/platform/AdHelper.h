#pragma once
// The game's ad listener: counts shown interstitials, splashes and fully watched rewarded videos as
// analytics user properties ("interstitial_times", "splash_times", "reward_video_times").

#include "platform/IAdListener.h"

class AdHelper : public IAdListener {
public:
    /// Start-up entry: installs a new AdHelper as the listener of the ad service.
    static void Initialize();

    void OnAdLoadStart(const std::string&) override {}
    void OnAdLoadSuccess(const std::string&) override {}
    void OnAdLoadFailed(const std::string&) override {}
    /// Native, interstitial and video interstitial add 1 to "interstitial_times"; splash to "splash_times".
    void OnAdShow(const std::string& type) override;
    /// A rewarded video watched to the end adds 1 to "reward_video_times".
    void OnAdShowEnd(const std::string& type) override;
    void OnAdClose(const std::string&) override {}
    void OnAdClick(const std::string&) override {}
};
