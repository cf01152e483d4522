// Frame cost of the real game, headless at 720 x 1280, played by the self-driven player from a fresh data
// folder (start screen, tutorial, games): the median and 99th percentile of the update phases and of the
// software rendering, measured apart over one minute of game time. And the time from process start to
// the first frame of the start screen, measured from outside on the game executable beside this one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/LaunchOptions.h"
#include "engine/ColliderRouter.h"
#include "engine/GraphicsDevice.h"
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "engine/Screen.h"
#include "engine/World.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.f / 60;
constexpr int kFrames = 3600;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

// An empty data folder for one benchmark, deleted when it ends.
struct FreshFolder {
    std::filesystem::path path;
    explicit FreshFolder(const std::string& name) : path(std::filesystem::temp_directory_path() / name) {
        std::error_code error;
        std::filesystem::remove_all(path, error);
        std::filesystem::create_directories(path, error);
    }
    ~FreshFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string string() const { return path.string(); }
};

void BM_GameFrame(benchmark::State& state) {
    setenv("HONEYCOMB_ASSET_DIR", HONEYCOMB_BENCH_ASSET_DIR, 0);
    FreshFolder data("honeycomb-bench-game");
    app::LaunchParse parsed = app::LaunchOptions::Parse(
        {"--headless", "--host", "none", "--seed", "3", "--data-dir", data.string(), "--autoplay",
         "--autoplay-games", "100", "--autoplay-careless-after", "20"});
    std::vector<double> update, render;
    for (auto _ : state) {
        engine::Screen::SetSize(720, 1280);
        auto device = engine::GraphicsDevice::CreateHeadless(720, 1280);
        auto world = std::make_unique<engine::World>();
        auto router = std::make_unique<engine::ColliderRouter>();
        engine::Input::AddRouter(router.get());
        app::PrepareGame(parsed.options);
        app::BuildGame(parsed.options, *world);
        // The frame of the loop, phase by phase, without its screenshots and scripted input.
        for (int i = 0; i < kFrames && !world->quitRequested(); ++i) {
            Clock::time_point start = Clock::now();
            world->BeginFrame(kFrame);
            engine::Input::BeginFrame();
            engine::Input::DispatchHeld();
            world->DeliverPosted();
            world->Update();
            world->RunRoutines();
            world->RunTweens();
            world->LateUpdate();
            Clock::time_point updated = Clock::now();
            engine::RenderFrame(*device);
            device->Present();
            Clock::time_point rendered = Clock::now();
            world->EndFrame();
            update.push_back(Ms(updated - start) + Ms(Clock::now() - rendered));
            render.push_back(Ms(rendered - updated));
        }
        world->Quit();
        world.reset();
        engine::Input::RemoveRouter(router.get());
        engine::Input::Reset();
        device.reset();
    }
    state.counters["update_p50_ms"] = Percentile(update, 0.5);
    state.counters["update_p99_ms"] = Percentile(update, 0.99);
    state.counters["render_p50_ms"] = Percentile(render, 0.5);
    state.counters["render_p99_ms"] = Percentile(render, 0.99);
    state.counters["frames"] = double(update.size());
}
// One scripted game per process: the game's services live for the whole process, as in the game.
BENCHMARK(BM_GameFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// The game executable next to this benchmark's.
std::string GameExecutable() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("honeycomb") : (self.parent_path() / "honeycomb").string();
}

void BM_FirstFrame(benchmark::State& state) {
    FreshFolder data("honeycomb-bench-start");
    std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HONEYCOMB_ASSET_DIR=" +
                          std::string(HONEYCOMB_BENCH_ASSET_DIR) + " " + GameExecutable() +
                          " --headless --host none --first-frame-exit --data-dir " + data.string() + " 2>&1";
    std::vector<double> outside, inside;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        FILE* game = popen(command.c_str(), "r");
        if (!game) {
            state.SkipWithError("the game could not be started");
            return;
        }
        char line[512];
        bool seen = false;
        while (std::fgets(line, sizeof line, game)) {
            std::string text(line);
            size_t at = text.find("start screen shown ");
            if (at == std::string::npos || seen) continue;
            seen = true;
            outside.push_back(Ms(Clock::now() - start));
            inside.push_back(std::atof(text.c_str() + at + 19));
        }
        pclose(game);
        if (!seen) {
            state.SkipWithError("the game did not report its first frame");
            return;
        }
    }
    state.counters["first_frame_p50_ms"] = Percentile(outside, 0.5);
    state.counters["first_frame_max_ms"] = Percentile(outside, 1.0);
    state.counters["first_frame_in_process_p50_ms"] = Percentile(inside, 0.5);
}
BENCHMARK(BM_FirstFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
