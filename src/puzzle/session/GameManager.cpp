#include "puzzle/session/GameManager.h"

#include "engine/Time.h"
#include "engine/World.h"

void GameManager::Update() {
    _curTime += world().time().deltaTime;
}
