#pragma once
// The launcher's command-line flags: the platform-layer choices and the scripted-run controls.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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
    /// The value of --server and --time-host that means no server.
    static constexpr const char* kNoServer = "none";

    bool headless = false;
    /// --size WxH: pixels of the off-screen surface or the window (0 x 0: the defaults).
    int width = 0, height = 0;
    /// --greyscale-shots: screenshots are written in grey.
    bool greyscaleShots = false;
    /// Where the game keeps its saves and logs; defaults to SDL's per-user folder for the app.
    std::string dataDir;
    /// True when --data-dir named the folder (a folder that cannot be written is then refused).
    bool dataDirGiven = false;
    /// False when the default data folder cannot be written: the game runs and warns the player.
    bool dataDirWritable = true;
    /// True when the folder was made for this run only (a replay without --data-dir): deleted at the end.
    bool dataDirTemporary = false;
    HostKind host = HostKind::Sim;
    Edition edition = Edition::Plain;
    /// The game server and the network-time host; empty: none, so a run reaches no server by chance
    /// (the game plays offline and reads the device clock). `make run` passes the server it starts.
    std::string server;
    std::string timeHost;
    // What the simulated phone host answers for the app's identity.
    std::string appVersion = "1.0.0";
    std::string channel = "default";
    std::string playerId = "10000001";
    std::string nickname = "微信用户";
    /// Key of the simulated WeChat's login proofs (--sim-wechat-key); empty for none.
    std::string simWechatKey;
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
    /// Development aid: the cash screens with sample values, one after another (app/CashGallery.h).
    bool cashGallery = false;
    StartScene startScene = StartScene::Main;
    /// --autoplay: the self-driven player plays the run (see AutoPlayer).
    bool autoplay = false;
    /// Games the self-driven player finishes (--autoplay-games).
    int autoplayGames = 1;
    /// Placements it makes in the game after the last finished one, then quits (--autoplay-extra-moves).
    int autoplayExtraMoves = 0;
    /// From this many placements in a game on it plays badly so that games end soon; 0 never
    /// (--autoplay-careless-after).
    int autoplayCarelessAfter = 0;
    /// How much of each server answer the log keeps; 0 for the usual cut.
    int logAnswerChars = 0;
    /// Game seconds it waits before each placement, so that a game lasts longer (--autoplay-pause).
    double autoplayPause = 0;
    /// It closes the first red-envelope video early, then watches it again (--autoplay-close-video-early).
    bool autoplayCloseVideoEarly = false;
    /// On the first revival offer it watches the video instead of giving up (--autoplay-revival watch).
    bool autoplayWatchRevival = false;
    /// Where the self-driven player writes its screenshots (--shots); empty: none.
    std::string shotsDir;
    /// Development aid (--revival-limits SCORE:SECONDS): replaces GameSettings' reliveLimit for this run,
    /// so that a short game is offered the revival.
    std::optional<std::pair<int, int>> revivalLimits;
    /// --first-frame-exit: log the time since start-up once the first frame is on screen, then quit.
    bool firstFrameExit = false;
    /// --replay FILE: the recorded game (its move log text, already read and checked) the self-driven
    /// player plays back through the board.
    std::string replayPath;
    std::string replayLog;
    /// --replay-speed X: game time runs X times as fast during a replay.
    double replaySpeed = 1;
    /// --export-best FILE: write the best recorded game of the data folder to FILE, then quit.
    std::string exportBestPath;

    /// Parses the arguments that follow the program name. Reads and checks the input script, so a bad
    /// script is refused here with its line number. Fills the data folder and seed defaults.
    static LaunchParse Parse(const std::vector<std::string>& args);
    /// The --help text.
    static std::string Usage();

    /// Creates the data folder when missing and checks that a file can be written in it. Returns the
    /// problem in words, or an empty string when the folder is usable.
    static std::string CheckDataDir(const std::string& dir);
    /// Why no window can be shown, in words, or "" when one can: a video driver chosen explicitly
    /// (SDL_VIDEODRIVER) is taken as it is; otherwise the display that DISPLAY or WAYLAND_DISPLAY names
    /// must open (SDL would else fall back to a driver that draws nowhere).
    static std::string DisplayProblem();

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
