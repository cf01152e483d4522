#pragma once
// The main scene (scene 0): the start screen with the game's title, the start button, WeChat login and
// log-off (cash edition), the agreement check box with its links and the version label.

namespace engine {
class World;
}

namespace app {

/// Registers the main scene as scene 0, and the dialog templates it and the game scene open.
void RegisterMainScene(engine::World& world);

}  // namespace app
