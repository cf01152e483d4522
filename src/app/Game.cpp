#include "app/Game.h"

#include "app/AssetPaths.h"
#include "app/AutoPlayer.h"
#include "app/CashGallery.h"
#include "app/CashTemplates.h"
#include "app/EndGameTemplates.h"
#include "app/EnvelopeTemplates.h"
#include "app/GameScene.h"
#include "app/MainScene.h"
#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/GraphicsDevice.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/ResourceTable.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/device/Localization.h"
#include "engine/device/Random.h"
#include "framework/Framework.h"
#include "framework/ResManager.h"
#include "framework/RqServerManager.h"
#include "framework/TimeManager.h"
#include "platform/AdHelper.h"
#include "platform/AdManager.h"
#include "platform/HostPlugin.h"
#include "platform/PlatformManager.h"
#include "puzzle/board/HexField.h"
#include "puzzle/board/RecordedGameManager.h"
#include "puzzle/screens/GameSettings.h"
#include "puzzle/screens/MainUIManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/session/GameLaunch.h"
#include "puzzle/session/SceneIndex.h"
#include "puzzle/session/SessionTemplates.h"
#include "puzzle/session/UserOperationManager.h"
#include "rules/MoveLog.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <utility>

namespace app {

namespace {

// Taken while the program is being loaded, before main: the start of the run as near as the game sees it.
const auto kProcessStart = std::chrono::steady_clock::now();

// Start-up entries, called once before the first scene loads: the services that receive host callbacks
// exist from here on, and network time starts polling.
void RunStartupEntries() {
    AdManager::Initialize();
    PlatformManager::Initialize();
    OrvoFramework::TimeManager::Initialize();
    AdHelper::Initialize();
}

// Called once right after the first scene has loaded: the loading view goes, the touch feedback starts,
// then the game-server login (which fetches the player data, tiers and remote configuration in the
// background).
void OnFirstSceneLoaded() {
    PlatformManager::HideLoadingView();
    UserOperationManager::Initialize();
    RqServerHelper::Login();
}

// The launch scene: only the launch component, which opens the main scene at its first frame.
constexpr int kLaunchScene = -1;

void BuildLaunchScene(engine::World& world) {
    world.CreateObject("GameLaunch")->AddComponent<GameLaunch>();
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
        AdManager::Instance().ShowVideo("Debug", [] { engine::log::Info("debug video: reward granted"); });
    }

private:
    bool _done = false;
};

// --first-frame-exit: once the start screen has been drawn and shown, logs the time since start-up and
// ends the run. The quit asked for in the frame that draws it ends the loop right after that frame is
// presented; the time is taken then, as the run quits.
class FirstFrameReporter : public engine::Component {
protected:
    void Update() override {
        if (_drawn || !MainUIManager::TryInstance()) return;
        _drawn = true;  // this frame draws the start screen for the first time
        world().RequestQuit();
    }
    void OnApplicationQuit() override {
        if (!_drawn) return;
        auto elapsed = std::chrono::steady_clock::now() - kProcessStart;
        engine::log::Info("first frame: start screen shown {0} ms after start-up",
                          std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / 1000.0);
    }

private:
    bool _drawn = false;
};

}  // namespace

void PrepareGame(const LaunchOptions& options) {
    engine::log::Info("seed {0}{1}, data in {2}", options.seed, options.seedGiven ? "" : " (from the clock)",
                      options.dataDir);
    // Every random draw of the run comes from sources seeded here, so a seeded headless run repeats exactly.
    auto seed = uint32_t(options.seed);
    engine::SetRandomSeed(seed);
    engine::SetTweenSeed(seed);
    engine::SetParticleSeed(seed);
    OrvoFramework::ResManager::Instance().table().SetAssetDir(AssetDir());
    OrvoFramework::SetDataDir(options.dataDir);
    OrvoFramework::SetDataDirWritable(options.dataDirWritable);
    // Every screen is written in Chinese, so terms read in Chinese whatever the desktop's language is.
    engine::Localization::Current().SetLanguage("zh");
    OrvoFramework::TimeManager::SetTimeHost(options.timeHost);
    engine::log::Info("game server: {0}; time host: {1}",
                      options.server.empty() ? "none (offline; --server URL to play online)" : options.server,
                      options.timeHost.empty() ? "none (the device clock)" : options.timeHost);
}

void BuildGame(const LaunchOptions& options, engine::World& world) {
    // The host comes first: the start-up entries ask it whether a phone host runs.
    HostPlugin::Select(options.host == HostKind::Sim ? "sim" : "none", options.ToHostSettings());
    RunStartupEntries();
    if (options.logAnswerChars > 0)
        OrvoFramework::RqServerManager::SetLogAnswerChars(size_t(options.logAnswerChars));
    if (options.server.empty())
        RqServerHelper::SetNoServer();
    else
        RqServerHelper::SetServerUrl(options.server);
    RegisterMainScene(world);
    RegisterGameScene(world);
    RegisterEndGameTemplates(OrvoFramework::ResManager::Instance().table());
    RegisterEnvelopeTemplates(OrvoFramework::ResManager::Instance().table());
    RegisterCashTemplates(OrvoFramework::ResManager::Instance().table());
    Puzzle::RegisterSessionTemplates(OrvoFramework::ResManager::Instance().table());
    world.RegisterScene(kLaunchScene, BuildLaunchScene);
    if (options.revivalLimits) {
        GameSettings::Instance().reliveLimit.score = options.revivalLimits->first;
        GameSettings::Instance().reliveLimit.gameTime = options.revivalLimits->second;
        engine::log::Info("revival limits for this run: score {0}, {1} s", options.revivalLimits->first,
                          options.revivalLimits->second);
    }
    // The launch scene opens the main scene; a run asked to start in the game scene goes there at once.
    world.LoadSceneNow(options.startScene == StartScene::Game ? int(SceneIndex::Game) : kLaunchScene);
    OnFirstSceneLoaded();
    if (options.autoplay) {
        AutoPlaySettings play;
        play.games = options.autoplayGames;
        play.extraMoves = options.autoplayExtraMoves;
        play.carelessAfter = options.autoplayCarelessAfter;
        play.watchRevival = options.autoplayWatchRevival;
        play.pauseSeconds = float(options.autoplayPause);
        play.closeVideoEarly = options.autoplayCloseVideoEarly;
        play.shotsDir = options.shotsDir;
        play.replayLog = options.replayLog;
        if (!options.replayLog.empty()) {
            if (auto log = rules::MoveLog::Parse(options.replayLog))
                Puzzle::HexField::SetNextGameSeed(log->seed);
            // The revival is offered whenever the pieces stop fitting: the log says whether it was taken.
            GameSettings::Instance().reliveLimit.score = 0;
            GameSettings::Instance().reliveLimit.gameTime = 0;
            world.SetTimeScale(float(options.replaySpeed));
        }
        AutoPlayer::Create(world, play);
    }
    if (options.firstFrameExit) {
        engine::GameObject* reporter = world.CreateObject("FirstFrameReporter");
        reporter->AddComponent<FirstFrameReporter>();
        world.DontDestroyOnLoad(reporter);
    }
    if (options.cashGallery) AddCashGallery(world);
    if (options.debugVideoAt) {
        engine::GameObject* trigger = world.CreateObject("DebugVideoTrigger");
        trigger->AddComponent<DebugVideoTrigger>()->at = *options.debugVideoAt;
        world.DontDestroyOnLoad(trigger);
    }
}

int ExportBestGame(const LaunchOptions& options) {
    PrepareGame(options);
    engine::World world;
    const Puzzle::RecordedGameData& games = Puzzle::RecordedGameManager::Instance().data;
    if (games.bestLog.empty()) {
        std::fprintf(stderr, "honeycomb: no recorded best game in %s\n", options.dataDir.c_str());
        return 1;
    }
    std::ofstream out(options.exportBestPath, std::ios::binary | std::ios::trunc);
    out << games.bestLog << '\n';
    if (!out.flush()) {
        std::fprintf(stderr, "honeycomb: cannot write %s\n", options.exportBestPath.c_str());
        return 1;
    }
    std::printf("honeycomb: best game (score %d) written to %s\n", games.bestScore,
                options.exportBestPath.c_str());
    return 0;
}

std::optional<LaunchOptions> ReadLaunchFlags(const std::vector<std::string>& args, int& exitCode) {
    LaunchParse parsed = LaunchOptions::Parse(args);
    exitCode = parsed.exitCode();
    switch (parsed.outcome) {
        case LaunchParse::Outcome::Help:
            std::fputs(LaunchOptions::Usage().c_str(), stdout);
            return std::nullopt;
        case LaunchParse::Outcome::Error:
            std::fprintf(stderr, "honeycomb: %s (see --help)\n", parsed.message.c_str());
            return std::nullopt;
        case LaunchParse::Outcome::Run:
            break;
    }
    return std::move(parsed.options);
}

int RunGame(const LaunchOptions& options) {
    if (!options.exportBestPath.empty()) return ExportBestGame(options);
    PrepareGame(options);
    if (options.startScene != StartScene::Game) {
        // The start screen's pictures decode on a few threads while the window, its renderer and the
        // scene are made; the largest first.
        std::vector<std::string> pictures;
        for (const char* picture :
             {"art/ui/bg_main.png", "art/ui/title_logo.png", "art/ui/button_yellow.png",
              "art/ui/button_green.png", "art/ui/button_blue.png", "art/ui/checkbox_on.png",
              "art/ui/checkbox_off.png", "art/ui/icon_wechat.png", "art/ui/icon_rank.png",
              "art/ui/icon_finger.png", "art/hud/badge_count.png", "art/board/cell_selected.png",
              "art/block/block_blue.png", "art/block/block_green.png", "art/block/block_orange.png",
              "art/block/block_pink.png", "art/block/block_purple.png"})
            pictures.push_back(engine::ResourceTable::Instance().AssetPath(picture));
        engine::GraphicsDevice::DecodeAhead(pictures);
    }
    if constexpr (engine::Application::kRunReturnsAtStart) {
        // In the browser Run returns while the game goes on in the page's frames: the application and
        // the options the game reads stay for the page's life.
        static const LaunchOptions kept = options;
        auto* application = new engine::Application(kept.ToRunOptions());
        return application->Run([](engine::World& world) { BuildGame(kept, world); });
    }
    engine::Application application(options.ToRunOptions());
    return application.Run([&options](engine::World& world) { BuildGame(options, world); });
}

}  // namespace app
