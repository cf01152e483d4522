#pragma once
// The launcher's command-line flags: the platform-layer choices and the scripted-run controls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/InputScript.h"
#include "platform/HostPlugin.h"

namespace app {

enum class HostKind { Sim, None };
enum class Edition { Plain, Cash };
/// The scene a run opens with: the start screen, or straight into the board (tests, benchmarks).
enum class StartScene { Main, Game };

struct LaunchParse;

/// What the launcher was asked for. Defaults are those of a plain desktop run.
struct LaunchOptions {
    bool headless = false;
    /// Where the game keeps its saves and logs; defaults to SDL's per-user folder for the app.
    std::string dataDir;
    HostKind host = HostKind::Sim;
    Edition edition = Edition::Plain;
    std::string server = "http://127.0.0.1:8765/api";
    std::string timeHost = "http://127.0.0.1:8765/";
    // What the simulated phone host answers for the app's identity.
    std::string appVersion = "1.0.0";
    std::string channel = "default";
    std::string playerId = "10000001";
    std::string nickname = "微信用户";
    std::string avatarUrl;  ///< empty: the host has no avatar (answers null)
    uint64_t seed = 0;
    /// False when the seed was taken from the clock (the run is then not reproducible).
    bool seedGiven = false;
    double fixedDt = 0;  ///< seconds per frame; 0 runs in real time
    std::string inputScriptPath;
    engine::InputScript inputScript;  ///< already read and checked
    std::vector<engine::ScheduledScreenshot> screenshots;
    std::optional<double> quitAfter;
    /// Development aid: at this loop time the launcher asks for a rewarded video (placement "Debug") the
    /// way a game screen does, and logs when its reward is granted.
    std::optional<double> debugVideoAt;
    StartScene startScene = StartScene::Main;

    /// Parses the arguments that follow the program name. Reads and checks the input script, so a bad
    /// script is refused here with its line number. Fills the data folder and seed defaults.
    static LaunchParse Parse(const std::vector<std::string>& args);
    /// The --help text.
    static std::string Usage();

    /// The frame loop's part of the options.
    engine::RunOptions ToRunOptions() const;
    /// The simulated host's part: data folder, edition and identity.
    HostSettings ToHostSettings() const;
};

/// The outcome of parsing the command line.
struct LaunchParse {
    enum class Outcome { Run, Help, Error };
    Outcome outcome = Outcome::Run;
    LaunchOptions options;
    /// For errors: what is wrong, naming the flag or the script line.
    std::string message;

    /// 0 for Run and Help, 2 for a refused command line.
    int exitCode() const { return outcome == Outcome::Error ? 2 : 0; }
};

}  // namespace app
