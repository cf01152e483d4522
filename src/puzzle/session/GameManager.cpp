#include "puzzle/session/GameManager.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "framework/AdaptationManager.h"
#include "platform/PlatformManager.h"
#include "platform/TrackHelper.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/board/HexField.h"
#include "puzzle/cash/RedEnvelopeConfigService.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/GameDataManager.h"
#include "puzzle/session/SessionCalls.h"
#include "puzzle/session/TutorialManager.h"

void GameManager::OnAwake() {
    if (OrvoFramework::AdaptationManager::Exists())
        OrvoFramework::AdaptationManager::Instance()->onScreenResize.Invoke();
}

void GameManager::OnStart() {
    Inits();
}

void GameManager::Inits() {
    TrackHelper::Track(TrackHelper::kGameStart);
    SessionCalls::PlaySound("new_game");
    step = 0;
    _curTime = 0;
    ++UserGameDataManager::Instance()->data.gameCount;
    if (Puzzle::HexField* field = Puzzle::HexField::inst())
        field->Init();
    else
        engine::log::Warn("GameManager: the scene has no board; no game starts");
    SessionCalls::ScreenInits();
}

void GameManager::Restart() {
    if (GameDataManager* game = GameDataManager::inst()) game->RecordTheTop(true);
    Puzzle::GameSaveDataManager::Instance()->ResetData();
    SessionCalls::StopTopScoreAnim();
    if (PlatformManager::IsRedPackVersion() && !TutorialManager::IsGuiding() &&
        _curTime > float(RedEnvelopeConfigService::Instance().redEnvelopeConfig.startRedPackGameTime))
        SessionCalls::OpenStartRedEnvelope();
    Inits();
}

void GameManager::Update() {
    _curTime += world().time().deltaTime;
}
