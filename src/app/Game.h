#pragma once
// The game as the launcher starts it.

#include "app/LaunchOptions.h"

namespace app {

/// Builds the frame loop from the options, registers the scenes, runs until the game ends. Returns the
/// process exit code.
int RunGame(const LaunchOptions& options);

}  // namespace app
