/*
 * Turns ad events into analytics counts: interstitial, native and splash adverts count as soon as
 * they are shown, a rewarded video only once its end is reported.
 */
#include "platform/AdHelper.h"

#include "platform/AdManager.h"
#include "platform/AdType.h"
#include "platform/TrackHelper.h"

void AdHelper::Initialize() {
    AdManager::Instance().SetListener(std::make_shared<AdHelper>());
}

void AdHelper::OnAdShow(const std::string& type) {
    if (type == AdType::Native || type == AdType::Interstitial || type == AdType::VideoInterstitial)
        TrackHelper::InterstitialTimes(1);
    else if (type == AdType::Splash)
        TrackHelper::SplashTimes(1);
}

void AdHelper::OnAdShowEnd(const std::string& type) {
    if (type == AdType::Video) TrackHelper::RewardVideoTimes(1);
}
