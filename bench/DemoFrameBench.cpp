// Cost of one frame of the engine demo, headless at 720 x 1280: the world's update phases alone, and
// update plus software rendering. The scene is the demo's (about 80 sprites) with 100 more UI elements
// and a particle system kept at 300 live particles.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "DemoScene.h"
#include "engine/GraphicsDevice.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderer.h"
#include "engine/ResourceTable.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/device/Random.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

// The simulated time step is the same however long a frame takes to compute, so a slow machine
// simulates the same work as a fast one.
constexpr float kFrame = 1.f / 60;

// Lays out 100 items in ten columns and ten rows, the last column as text and the other 90 as
// images sharing one sprite. Item 37 is in column 7, row 3, at x 30 + 7 * 66 = 492 and y 300 + 3 *
// 60 = 480.
void AddInterfaceLoad(World& world) {
    GameObject* canvasObject = world.CreateObject("BenchCanvas");
    canvasObject->AddComponent<RectTransform>();
    canvasObject->AddComponent<Canvas>()->sortingOrder = 2;
    canvasObject->AddComponent<CanvasScaler>();
    Sprite icon = ResourceTable::Instance().LoadSprite("art/ui/icon_settings");
    for (int i = 0; i < 100; ++i) {
        RectTransform* rt = RectTransform::Create("Item", &canvasObject->transform());
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->sizeDelta = {48, 48};
        rt->SetAnchoredPosition({30.f + float(i % 10) * 66, 300.f + float(i / 10) * 60});
        if (i % 10 == 9) {
            auto* text = rt->gameObject().AddComponent<Text>();
            text->text = "得分 " + std::to_string(i);
            text->fontSize = 20;
        } else {
            rt->gameObject().AddComponent<Image>()->sprite = icon;
        }
    }
}

void AddParticleLoad(World& world) {
    GameObject* object = world.CreateObject("BenchParticles");
    // Kept inactive while it is set up, so that the system first becomes active with its final
    // settings.
    object->SetActive(false);
    auto* fx = object->AddComponent<ParticleSystem>();
    fx->sprite = ResourceTable::Instance().LoadSprite("art/fx/particle_dot");
    fx->blendMode = BlendMode::Additive;
    fx->main.maxParticles = 300;
    // With a lifetime of exactly one second, 400 particles a second would settle at 400 alive if
    // the cap did not hold.
    fx->main.startLifetime = {1, 1};
    fx->main.startSpeed = {1, 3};
    fx->main.startSize = {0.1f, 0.3f};
    fx->emission.rateOverTime = 400;  // more than the cap, so the count stays at 300
    fx->shape.type = ParticleShapeType::Circle;
    object->SetActive(true);
}

// Owns the device and the world for one benchmark and advances them frame by frame. The destructor
// releases the world before the device.
struct DemoFrame {
    std::unique_ptr<GraphicsDevice> device = GraphicsDevice::CreateHeadless(720, 1280);
    std::unique_ptr<World> world = std::make_unique<World>();

    DemoFrame() {
        // Screen size and seeds are set before the scene loads, because building it draws the
        // random scatter of blocks.
        Screen::SetSize(720, 1280);
        SetRandomSeed(1);
        SetParticleSeed(1);
        ResourceTable::Instance().SetAssetDir(std::getenv("HONEYCOMB_ASSET_DIR"));
        app::RegisterDemoScene(*world);
        world->LoadSceneNow(0);
        AddInterfaceLoad(*world);
        AddParticleLoad(*world);
        // 90 frames are 1.5 simulated seconds; at 400 particles a second the cap of 300 is reached
        // after about 0.75. Rendering is on so that drawing is warmed up too.
        for (int i = 0; i < 90; ++i) Frame(true);  // particles reach their cap, caches fill
    }
    ~DemoFrame() {
        world.reset();
        device.reset();
    }
    // Runs the phases in a fixed order, with drawing after LateUpdate, so the picture shows this
    // frame's final positions, and before EndFrame.
    void Frame(bool render) {
        world->BeginFrame(kFrame);
        world->DeliverPosted();
        world->Update();
        world->RunRoutines();
        world->RunTweens();
        world->LateUpdate();
        if (render) {
            RenderFrame(*device);
            device->Present();
        }
        world->EndFrame();
    }
};

void BM_DemoUpdate(benchmark::State& state) {
    DemoFrame demo;
    for (auto _ : state) demo.Frame(false);
}
BENCHMARK(BM_DemoUpdate)->Unit(benchmark::kMillisecond);

// Same scene and warm-up as BM_DemoUpdate, so the difference between the two results is the cost
// of rendering and presenting.
void BM_DemoUpdateAndRender(benchmark::State& state) {
    DemoFrame demo;
    for (auto _ : state) demo.Frame(true);
}
BENCHMARK(BM_DemoUpdateAndRender)->Unit(benchmark::kMillisecond);

}  // namespace
