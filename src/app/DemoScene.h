#pragma once
// The engine demo: a hexagonal board, a hexagon to drag, a Chinese title and a button that shows a toast.
// It shows the engine's pieces working together until the game's own scenes replace it.

namespace engine {
class World;
}

namespace app {

/// Registers the demo as scene 0.
void RegisterDemoScene(engine::World& world);

}  // namespace app
