#include "puzzle/session/TutorialManager.h"

#include "engine/Log.h"

bool TutorialManager::IsGuiding() {
    TutorialManager* tutorial = Instance();
    return tutorial && tutorial->isGuiding;
}

void TutorialManager::Init() {
    engine::log::Info("TutorialManager: Init");
}

void TutorialManager::NextStep() {
    ++_nextStepCount;
    engine::log::Info("TutorialManager: NextStep");
}

void TutorialManager::SetGuideVisible(bool visible) {
    _guideVisible = visible;
    engine::log::Info("TutorialManager: guide {0}", visible ? "shown" : "hidden");
}
