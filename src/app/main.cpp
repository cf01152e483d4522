// The game's executable: reads the launcher flags and runs the game.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/LaunchOptions.h"
#include "engine/Log.h"

#if defined(__SANITIZE_ADDRESS__)
// Under LeakSanitizer: the system's D-Bus library keeps a buffer for good when SDL, probing for a display
// that cannot be opened, asks it about the session; that is not the game's memory.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int exitCode = 0;
    std::optional<app::LaunchOptions> read = app::ReadLaunchFlags(args, exitCode);
    if (!read) return exitCode;
    app::LaunchOptions& options = *read;
    // Writing out the best game opens no window.
    const bool window = !options.headless && options.exportBestPath.empty();
    if (std::string problem = window ? app::LaunchOptions::DisplayProblem() : ""; !problem.empty()) {
        // Without a display SDL falls back to a driver that draws nowhere: the game would run unseen.
        std::fprintf(
            stderr, "honeycomb: %s; run it on a desktop, or add --headless to play off screen (see --help)\n",
            problem.c_str());
        return 2;
    }
    if (std::string problem = app::LaunchOptions::CheckDataDir(options.dataDir); !problem.empty()) {
        if (options.dataDirGiven) {
            std::fprintf(stderr, "honeycomb: %s; choose another --data-dir\n", problem.c_str());
            return 2;
        }
        // The default folder: play anyway, and the start screen tells the player nothing is kept.
        std::fprintf(stderr, "honeycomb: warning: %s\n", problem.c_str());
        options.dataDirWritable = false;
    }
    // The log goes to stderr and, beside the saves, to honeycomb.log.
    if (options.dataDirWritable) engine::log::CopyToFile(options.dataDir + "/honeycomb.log");
    const int status = app::RunGame(options);
    if (options.dataDirTemporary) {
        engine::log::CopyToFile("");
        std::error_code ignored;
        std::filesystem::remove_all(options.dataDir, ignored);
    }
    return status;
}
