#pragma once
// The game as the launcher starts it.

#include "app/LaunchOptions.h"

namespace engine {
class World;
}

namespace app {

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
