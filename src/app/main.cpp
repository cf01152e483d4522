// The game's executable: reads the launcher flags and runs the game.

#include <cstdio>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/LaunchOptions.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::LaunchParse parsed = app::LaunchOptions::Parse(args);
    switch (parsed.outcome) {
        case app::LaunchParse::Outcome::Help:
            std::fputs(app::LaunchOptions::Usage().c_str(), stdout);
            return parsed.exitCode();
        case app::LaunchParse::Outcome::Error:
            std::fprintf(stderr, "honeycomb: %s (see --help)\n", parsed.message.c_str());
            return parsed.exitCode();
        case app::LaunchParse::Outcome::Run:
            break;
    }
    app::LaunchOptions& options = parsed.options;
    if (!options.headless && !app::LaunchOptions::HasDisplay()) {
        // Without a display SDL falls back to a driver that draws nowhere: the game would run unseen.
        std::fputs(
            "honeycomb: no display found (DISPLAY and WAYLAND_DISPLAY are unset); run it on a desktop, "
            "or add --headless to play off screen (see --help)\n",
            stderr);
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
    return app::RunGame(options);
}
