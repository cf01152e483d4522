/*
 * Starts a game when the board scene opens and again at each restart. Inits is the common path: it
 * reports the start, clears the timer, counts the game and sets up the board and then the screen.
 * Restart first closes the running game, and its steps depend on their order, because the score
 * and the play time must be used before they are reset.
 */
#include "puzzle/session/GameManager.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "framework/AdaptationManager.h"
#include "framework/PopupManager.h"
#include "platform/PlatformManager.h"
#include "platform/TrackHelper.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/board/HexField.h"
#include "puzzle/cash/RedEnvelopeBorder.h"
#include "puzzle/cash/RedEnvelopeBorderForFirst.h"
#include "puzzle/cash/RedEnvelopeConfigService.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/GameDataManager.h"
#include "puzzle/session/TutorialManager.h"

void GameManager::OnAwake() {
    if (OrvoFramework::AdaptationManager::Exists())
        OrvoFramework::AdaptationManager::Instance().onScreenResize.Invoke();
}

void GameManager::OnStart() {
    Inits();
    if (PlatformManager::IsRedPackVersion() && !TutorialManager::IsGuiding() &&
        RedEnvelopeBorderForFirst::IsPending())
        StartRoutine(OfferOwedFirstRedPack());
}

engine::Routine GameManager::OfferOwedFirstRedPack() {
    co_await engine::WaitSeconds(TutorialManager::kFirstRedPackDelay);
    // Tested again because the envelope may have been settled during the delay.
    if (RedEnvelopeBorderForFirst::IsPending()) RedEnvelopeBorderForFirst::Offer();
}

void GameManager::Inits() {
    TrackHelper::Track(TrackHelper::kGameStart);
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound("new_game");
    step = 0;
    _curTime = 0;
    // Counted before the board is looked up, so the number rises even when the scene has none.
    ++UserGameDataManager::Instance().data.gameCount;
    if (Puzzle::HexField* field = Puzzle::HexField::inst())
        field->Init();
    else
        engine::log::Warn("GameManager: the scene has no board; no game starts");
    if (GameUIManager* screen = GameUIManager::inst()) screen->Inits();
}

void GameManager::Restart() {
    // RecordTheTop reads the score and the move log from the unfinished-game record, so it must
    // run before ResetData.
    if (GameDataManager* game = GameDataManager::inst()) game->RecordTheTop(true);
    Puzzle::GameSaveDataManager::Instance().ResetData();
    // The new-best celebration of the game that ends is stopped and hidden.
    GameUIManager* screen = GameUIManager::inst();
    if (engine::SkeletonAnimation* anim = screen ? screen->refreshTopAnim.Get() : nullptr) {
        anim->ClearTracks();
        anim->gameObject().SetActive(false);
    }
    if (PlatformManager::IsRedPackVersion() && !TutorialManager::IsGuiding() &&
        _curTime > float(RedEnvelopeConfigService::Instance().redEnvelopeConfig.startRedPackGameTime)) {
        auto* popups = OrvoFramework::PopupManager::TryInstance();
        if (RedEnvelopeBorder* popup = popups ? popups->ShowDialog<RedEnvelopeBorder>() : nullptr) {
            popup->Init(true);
            engine::log::Info("session: start-of-game red envelope offered after {0} s", int(_curTime));
        }
    }
    Inits();
}

void GameManager::Update() {
    // Runs on after a game is lost until the next Inits, so time spent at the game-over popup also
    // counts towards the envelope.
    _curTime += world().time().deltaTime;
}
