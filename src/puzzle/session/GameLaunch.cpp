/*
 * Announces a screen resize if the adaptation service exists, and only then asks for the Login
 * scene.
 */
#include "puzzle/session/GameLaunch.h"

#include "engine/World.h"
#include "framework/AdaptationManager.h"
#include "puzzle/session/SceneIndex.h"

void GameLaunch::Start() {
    if (OrvoFramework::AdaptationManager::Exists())
        OrvoFramework::AdaptationManager::Instance().onScreenResize.Invoke();
    world().LoadScene(int(SceneIndex::Login));
}
