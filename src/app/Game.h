#pragma once
// The game as the launcher starts it.

#include "app/LaunchOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace app {

/// Reads the launcher flags that follow the program name. On --help prints the usage to stdout, on a
/// bad flag the problem to stderr; either way returns nullopt with the process exit code in `exitCode`.
std::optional<LaunchOptions> ReadLaunchFlags(const std::vector<std::string>& args, int& exitCode);

/// The process-wide part of a run: random seeds, asset and data folders, language, time host. Call once,
/// before the world exists.
void PrepareGame(const LaunchOptions& options);
/// Selects the host, runs the start-up entries, registers the scenes and templates and loads the first
/// scene into `world` (what the frame loop's setup does; benchmarks call it on a world they step).
void BuildGame(const LaunchOptions& options, engine::World& world);

/// Builds the frame loop from the options, registers the scenes, runs until the game ends. Returns the
/// process exit code.
int RunGame(const LaunchOptions& options);

}  // namespace app
