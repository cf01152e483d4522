#include "app/Game.h"

#include "app/AssetPaths.h"
#include "app/EndGameTemplates.h"
#include "app/GameScene.h"
#include "app/MainScene.h"
#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/ResourceTable.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/device/Localization.h"
#include "engine/device/Random.h"
#include "framework/Framework.h"
#include "framework/TimeManager.h"
#include "platform/AdHelper.h"
#include "platform/AdManager.h"
#include "platform/HostPlugin.h"
#include "platform/PlatformManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/session/SceneIndex.h"

namespace app {

namespace {

// Start-up entries, called once before the first scene loads: the services that receive host callbacks
// exist from here on, and network time starts polling.
void RunStartupEntries() {
    AdManager::Initialize();
    PlatformManager::Initialize();
    OrvoFramework::TimeManager::Initialize();
    AdHelper::Initialize();
}

// Called once right after the first scene has loaded: the loading view goes, then the game-server login
// (which fetches the player data, tiers and remote configuration in the background). The touch feedback
// (UserOperationManager::Initialize) belongs here too.
void OnFirstSceneLoaded() {
    PlatformManager::HideLoadingView();
    RqServerHelper::Login();
}

// --debug-video-at: asks for one rewarded video at a given loop time, the way a game screen does, so the
// advert path can be driven from the command line. Lives across scene loads.
class DebugVideoTrigger : public engine::Component {
public:
    double at = 0;

protected:
    void Update() override {
        if (_done || world().time().realtimeSinceStartup < at) return;
        _done = true;
        engine::log::Info("debug video: requested");
        AdManager::Instance()->ShowVideo("Debug", [] { engine::log::Info("debug video: reward granted"); });
    }

private:
    bool _done = false;
};

}  // namespace

int RunGame(const LaunchOptions& options) {
    engine::log::Info("seed {0}{1}, data in {2}", options.seed, options.seedGiven ? "" : " (from the clock)",
                      options.dataDir);
    // Every random draw of the run comes from sources seeded here, so a seeded headless run repeats exactly.
    auto seed = uint32_t(options.seed);
    engine::SetRandomSeed(seed);
    engine::SetTweenSeed(seed);
    engine::SetParticleSeed(seed);
    engine::ResourceTable::Instance().SetAssetDir(AssetDir());
    OrvoFramework::SetDataDir(options.dataDir);
    // Every screen is written in Chinese, so terms read in Chinese whatever the desktop's language is.
    engine::Localization::Current().SetLanguage("zh");
    OrvoFramework::TimeManager::SetTimeHost(options.timeHost);

    engine::Application application(options.ToRunOptions());
    return application.Run([&options](engine::World& world) {
        // The host comes first: the start-up entries ask it whether a phone host runs.
        HostPlugin::Select(options.host == HostKind::Sim ? "sim" : "none", options.ToHostSettings());
        RunStartupEntries();
        RqServerHelper::SetServerUrl(options.server);
        RegisterMainScene(world);
        RegisterGameScene(world);
        RegisterEndGameTemplates(engine::ResourceTable::Instance());
        world.LoadSceneNow(int(options.startScene == StartScene::Game ? SceneIndex::Game : SceneIndex::Login));
        OnFirstSceneLoaded();
        if (options.debugVideoAt) {
            engine::GameObject* trigger = world.CreateObject("DebugVideoTrigger");
            trigger->AddComponent<DebugVideoTrigger>()->at = *options.debugVideoAt;
            world.DontDestroyOnLoad(trigger);
        }
    });
}

}  // namespace app
