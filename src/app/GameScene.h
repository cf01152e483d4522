#pragma once
// The game scene (scene 1): the board from its layout asset, the three piece slots, the heads-up screen,
// and the game session, which starts the first game at the scene's first frame (the tutorial step for a
// new player, else the unfinished game when one is saved, else a fresh set of pieces).

namespace engine {
class World;
}

namespace app {

/// Registers the board's templates in the engine's resource table and the game scene as scene 1
/// (SceneIndex Game).
void RegisterGameScene(engine::World& world);

}  // namespace app
