#pragma once
// The game scene (scene 1) as it plays before the game session runs it: the board from its layout
// asset, the three piece slots, the score at the top, and a game that starts at once (the unfinished
// game when one is saved, else a fresh set of pieces). Every placement logs the new score.

namespace engine {
class World;
}

namespace app {

/// Registers the board's templates in the engine's resource table and the game scene as scene 1
/// (SceneIndex Game).
void RegisterGameScene(engine::World& world);

}  // namespace app
