#include "app/Game.h"

#include "app/AssetPaths.h"
#include "app/DemoScene.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/ResourceTable.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/device/Random.h"
#include "framework/Framework.h"
#include "framework/TimeManager.h"
#include "platform/HostPlugin.h"

namespace app {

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
    OrvoFramework::TimeManager::SetTimeHost(options.timeHost);

    engine::Application application(options.ToRunOptions());
    return application.Run([&options](engine::World& world) {
        HostSettings host;
        host.dataDir = options.dataDir;
        host.redPackEdition = options.edition == Edition::Cash;
        HostPlugin::Select(options.host == HostKind::Sim ? "sim" : "none", host);
        RegisterDemoScene(world);
        world.LoadSceneNow(0);
    });
}

}  // namespace app
