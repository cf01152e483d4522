// The game's entry in the browser: the page hands over the launcher flags (from its address) as the
// arguments; the assets and the font are in the preloaded file system, the save store in /save (the
// page mounts it on IndexedDB and loads it before main runs). main returns once the game has started;
// the page's animation frames run it from then on.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/LaunchOptions.h"

int main(int argc, char** argv) {
    setenv("HONEYCOMB_ASSET_DIR", "/assets", 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    bool dataDirGiven = false;
    for (const std::string& arg : args) dataDirGiven = dataDirGiven || arg.rfind("--data-dir", 0) == 0;
    if (!dataDirGiven) args.insert(args.begin(), "--data-dir=/save");
    int exitCode = 0;
    std::optional<app::LaunchOptions> read = app::ReadLaunchFlags(args, exitCode);
    if (!read) return exitCode;
    app::LaunchOptions& options = *read;
    if (std::string problem = app::LaunchOptions::CheckDataDir(options.dataDir); !problem.empty()) {
        std::fprintf(stderr, "honeycomb: warning: %s\n", problem.c_str());
        options.dataDirWritable = false;
    }
    return app::RunGame(options);
}
