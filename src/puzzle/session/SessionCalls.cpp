/*
 * Passes session events on to the in-game screen, the sound player and the popup manager. Each
 * call looks its target up anew, so no pointer outlives a scene change.
 */
#include "puzzle/session/SessionCalls.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SkeletonAnimation.h"
#include "framework/PopupManager.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/PassBorderUI.h"
#include "puzzle/screens/RevivalBorderUI.h"
#include "puzzle/screens/SoundManager.h"

namespace {

// `Popup` alone selects what is opened; `name` serves only the log line, so it has to be kept in
// step with the type by hand.
template <class Popup>
bool Open(const char* name) {
    Popup* popup = OrvoFramework::PopupManager::Instance()->ShowDialog<Popup>();
    if (!popup) engine::log::Warn("session: the popup {0} could not be opened", name);
    return popup != nullptr;
}

}  // namespace

void SessionCalls::PlaySound(std::string_view key) {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(key);
}

void SessionCalls::ScreenInits() {
    if (GameUIManager* screen = GameUIManager::inst()) screen->Inits();
}

void SessionCalls::ShowOverTip() {
    if (GameUIManager* screen = GameUIManager::inst()) screen->SetShowTips(GameShowTipsType::Over);
}

void SessionCalls::StopTopScoreAnim() {
    GameUIManager* screen = GameUIManager::inst();
    // A missing screen and a screen without the animation both end as null here, so one test
    // covers them.
    engine::SkeletonAnimation* anim = screen ? screen->refreshTopAnim.Get() : nullptr;
    if (!anim) return;
    // Clearing the tracks as well as hiding the object leaves no half-played celebration to go on
    // when it is shown again.
    anim->ClearTracks();
    anim->gameObject().SetActive(false);
}

bool SessionCalls::OpenRevival() {
    return Open<RevivalBorderUI>("RevivalBorderUI");
}

bool SessionCalls::OpenPass() {
    return Open<PassBorderUI>("PassBorderUI");
}

void SessionCalls::OpenStartRedEnvelope() {
    engine::log::Info("session: start-of-game red envelope (RedEnvelopeBorder)");
}

void SessionCalls::OpenFirstRedEnvelope() {
    engine::log::Info("session: first red envelope (RedEnvelopeBorderForFirst)");
}
