// Fuzz target: the game's handling of what a server answers. One input is one answer text; its first
// byte picks the handler: the transport's built-in actions (login, binding, player data, withdrawal,
// custom data), the player-data merge and a leaderboard entry straight from parsed JSON, or the remote
// game configuration. Nothing may crash, hang or grow without bound whatever the server sends.

#include "engine/World.h"
#include "engine/json/Json.h"
#include "framework/Framework.h"
#include "framework/RqServerManager.h"
#include "framework/SaveStoreService.h"
#include "platform/HostPlugin.h"
#include "puzzle/board/GameConfigManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserGameDataManager.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

engine::World& World() {
    static engine::World* world = [] {
        // In the temporary folder scripts/fuzz.sh gives (TMPDIR) and deletes after the run.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "honeycomb-fuzz-game-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        OrvoFramework::SetDataDir(made ? made : "/tmp");
        HostPlugin::SetCurrent(nullptr);
        auto* w = new engine::World();
        OrvoFramework::RqServerManager::Instance()->Init(RqServerHelper::Instance());
        return w;
    }();
    return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    engine::World& world = World();
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const char* const kBuiltIn[] = {"login", "bindWxOpenid", "getPlayerData", "withdraw", "getLate"};
    const unsigned pick = data[0] % 8;
    if (pick < 5) {
        OrvoFramework::RqServerManager::Instance()->HandleBuiltInAnswer(kBuiltIn[pick], text);
    } else if (pick == 5) {
        if (auto parsed = engine::json::Parse(text)) RqServerHelper::Instance()->OnPlayerData(*parsed);
    } else if (pick == 6) {
        if (auto parsed = engine::json::Parse(text)) RqServerHelper::GetRankData(*parsed);
    } else {
        Puzzle::GameConfigManager::Instance()->OnReceiveRemoteConfig(text);
    }
    // The uploads a merge starts find no server; one frame lets their routines end.
    world.Step(0.02f);
    return 0;
}
