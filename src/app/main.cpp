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
    return app::RunGame(parsed.options);
}
