// Frame cost of the leaderboards in the real game, headless at 720 x 1280, cash edition with the simulated
// host, against the reference server in this process with 300 demo players (their pictures served by
// it): opening the rank panel (the page request, 50 rows, the pictures downloading, decoding and
// uploading) and then scrolling the weekly list down and up and through the other two tabs. Whole frames
// (update and software rendering) are timed; the counters give the median, the 99th percentile and the
// largest frame of each phase.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FreePort.h"
#include "app/Game.h"
#include "app/LaunchOptions.h"
#include "engine/ColliderRouter.h"
#include "engine/GameObject.h"
#include "engine/GraphicsDevice.h"
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/ui/RecycledList.h"
#include "engine/ui/ScrollRect.h"
#include "framework/PopupManager.h"
#include "puzzle/ranking/AvatarCache.h"
#include "puzzle/ranking/LeaderboardBase.h"
#include "puzzle/ranking/RankExplainBorder.h"
#include "puzzle/ranking/RankPanel.h"
#include "puzzle/server/UserGameDataManager.h"
#include "server/Clock.h"
#include "server/DemoPlayers.h"
#include "server/GameServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.f / 60;

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_RankPanelFrame(benchmark::State& state) {
    setenv("HONEYCOMB_ASSET_DIR", HONEYCOMB_BENCH_ASSET_DIR, 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("honeycomb-bench-rank-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
    const int port = FreePort();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    server::SystemClock clock;
    std::string error;
    server::DemoPlayers::Options demo;
    demo.count = 300;
    demo.avatarBase = base;
    if (server::DemoPlayers::Seed((dir / "server.db").string(), server::ServerConfig::Defaults(), clock, demo,
                                  error) != 300) {
        state.SkipWithError(("demo players: " + error).c_str());
        return;
    }
    server::GameServer gameServer((dir / "server.db").string(), server::ServerConfig::Defaults(), clock);
    gameServer.SetLogSink({});
    if (!gameServer.Start("127.0.0.1", port)) {
        state.SkipWithError("the server did not start");
        return;
    }
    app::LaunchParse parsed = app::LaunchOptions::Parse(
        {"--headless", "--host", "sim", "--edition", "cash", "--seed", "3", "--data-dir",
         (dir / "data").string(), "--server", base + "/api", "--time-host", base + "/"});

    std::vector<double> before, opening, rules, scrolling;
    // CPU times per phase: 0 start screen, 1 opening, 2 rules, 3 scrolling.
    std::vector<double> cpu[4];
    int phase = -1;  // the warm-up is not counted
    size_t pictures = 0;
    for (auto _ : state) {
        engine::Screen::SetSize(720, 1280);
        auto device = engine::GraphicsDevice::CreateHeadless(720, 1280);
        auto world = std::make_unique<engine::World>();
        auto router = std::make_unique<engine::ColliderRouter>();
        engine::Input::AddRouter(router.get());
        app::PrepareGame(parsed.options);
        app::BuildGame(parsed.options, *world);
        // Wall time per frame, and the main thread's own CPU time (what the frame costs on a machine shared
        // with other work, where the wall time also counts the waits for a core).
        auto frame = [&] {
            const double cpuStart = ThreadCpuMs();
            Clock::time_point start = Clock::now();
            world->BeginFrame(kFrame);
            engine::Input::BeginFrame();
            engine::Input::DispatchHeld();
            world->DeliverPosted();
            world->Update();
            world->RunRoutines();
            world->RunTweens();
            world->LateUpdate();
            engine::RenderFrame(*device);
            device->Present();
            world->EndFrame();
            if (phase >= 0) cpu[phase].push_back(ThreadCpuMs() - cpuStart);
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        };
        // The start screen and the login, then a player past the tutorial who has seen the rules.
        phase = -1;
        for (int i = 0; i < 120; ++i) frame();
        phase = 0;
        // The start screen alone, for comparison.
        for (int i = 0; i < 120; ++i) before.push_back(frame());
        phase = 1;
        UserGameData& record = UserGameDataManager::Instance().data;
        record.tutorialStep = 4;
        // The first opening: the rules show (and no advert over the panel); they are closed at once.
        record.isOpenRank = false;
        record.rankHistory.isShowSettlement = true;

        auto* panel = OrvoFramework::PopupManager::Instance().ShowDialog<Puzzle::RankPanel>();
        // The panel slides in, then the rules open over it; after a second they are closed.
        for (int i = 0; i < 90; ++i) {
            phase = i < 17 ? 1 : 2;
            (i < 17 ? opening : rules).push_back(frame());
        }
        phase = 1;
        OrvoFramework::PopupManager::Instance().CloseDialog("RankExplainBorder");
        // Opening: two seconds from the tap, page and pictures arriving meanwhile.
        for (int i = 0; i < 60; ++i) opening.push_back(frame());
        phase = 3;
        // Scrolling the weekly list to its end and back, then the other tabs.
        auto scroll = [&](Puzzle::LeaderboardBase* board) {
            engine::ScrollRect* view = board->scrollView->gameObject().GetComponent<engine::ScrollRect>();
            for (int i = 0; i <= 180; ++i) {
                view->SetVerticalNormalizedPosition(1.f - float(i) / 180);
                scrolling.push_back(frame());
            }
            for (int i = 0; i <= 60; ++i) {
                view->SetVerticalNormalizedPosition(float(i) / 60);
                scrolling.push_back(frame());
            }
        };
        scroll(panel->weeklyLeaderboard.Get());
        panel->OnClickToggle(Puzzle::RankPanel::kScore);
        for (int i = 0; i < 30; ++i) scrolling.push_back(frame());
        scroll(panel->bestLeaderboard.Get());
        panel->OnClickToggle(Puzzle::RankPanel::kCash);
        for (int i = 0; i < 30; ++i) scrolling.push_back(frame());
        scroll(panel->withdrawLeaderboard.Get());
        if (panel->weeklyLeaderboard->otherDatas.size() != 50) {
            state.SkipWithError("the weekly page did not arrive");
            break;
        }
        for (int id = 1; id <= 300; ++id)
            if (Puzzle::AvatarCache::Instance().Find(id)) ++pictures;
        world->Quit();
        world.reset();
        engine::Input::RemoveRouter(router.get());
        engine::Input::Reset();
        device.reset();
    }
    gameServer.Stop();
    std::filesystem::remove_all(dir);
    state.counters["start_screen_p50_ms"] = Percentile(before, 0.5);
    state.counters["start_screen_p99_ms"] = Percentile(before, 0.99);
    state.counters["open_p50_ms"] = Percentile(opening, 0.5);
    state.counters["open_p99_ms"] = Percentile(opening, 0.99);
    state.counters["open_max_ms"] = Percentile(opening, 1.0);
    state.counters["rules_p50_ms"] = Percentile(rules, 0.5);
    state.counters["rules_p99_ms"] = Percentile(rules, 0.99);
    state.counters["rules_max_ms"] = Percentile(rules, 1.0);
    state.counters["scroll_p50_ms"] = Percentile(scrolling, 0.5);
    state.counters["scroll_p99_ms"] = Percentile(scrolling, 0.99);
    state.counters["scroll_max_ms"] = Percentile(scrolling, 1.0);
    state.counters["open_cpu_p99_ms"] = Percentile(cpu[1], 0.99);
    state.counters["rules_cpu_p99_ms"] = Percentile(cpu[2], 0.99);
    state.counters["scroll_cpu_p99_ms"] = Percentile(cpu[3], 0.99);
    state.counters["start_screen_cpu_p99_ms"] = Percentile(cpu[0], 0.99);
    state.counters["frames"] = double(opening.size() + rules.size() + scrolling.size());
    state.counters["pictures"] = double(pictures);
}
// One run per process: the game's services live for the whole process, as in the game.
BENCHMARK(BM_RankPanelFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
