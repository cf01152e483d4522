#pragma once
// The engine demo scene, kept as the fixed load of the engine frame benchmark (DemoFrameBench.cpp): a
// hexagonal board, a hexagon to drag, a Chinese title and a button that shows a toast.

namespace engine {
class World;
}

namespace app {

/// Registers the demo as scene 0.
void RegisterDemoScene(engine::World& world);

}  // namespace app
