// One frame's cost of the framework's per-frame services: the once-per-second tick with the handlers a
// busy screen registers, and the pool holding 500 objects (half in use, half parked). The frame after a
// tick runs the handlers; the others only advance the timers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/ResourceTable.h"
#include "engine/World.h"
#include "framework/PoolManager.h"
#include "framework/PoolObject.h"
#include "framework/UpdateManager.h"

using namespace OrvoFramework;

namespace {

constexpr float kFrame = 1.f / 60;

void BM_TickAndPoolFrame(benchmark::State& state) {
    auto world = std::make_unique<engine::World>();
    engine::ResourceTable::Instance().RegisterTemplate("BenchPooled", [](engine::Transform* parent) {
        engine::GameObject* object = engine::GameObject::Create("BenchPooled", parent);
        object->AddComponent<PoolObject>()->poolName = "Bench";
        return object;
    });
    PoolManager* pool = PoolManager::TryInstance();
    std::vector<engine::GameObject*> inUse;
    for (int i = 0; i < 500; ++i) inUse.push_back(pool->CreateObject("BenchPooled"));
    for (int i = 0; i < 250; ++i) pool->Recycle(inUse[size_t(i)]->GetComponent<PoolObject>());
    long counter = 0;
    for (int i = 0; i < 30; ++i) UpdateManager::Instance().AddEvent([&counter] { ++counter; });
    world->Step(kFrame);

    for (auto _ : state) world->Step(kFrame);
    benchmark::DoNotOptimize(counter);
    world.reset();
}
BENCHMARK(BM_TickAndPoolFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
