// A turned picture on the headless software target, the size of the score pop-up's rays (240 x 240 on
// screen): drawn as one rotated copy (the device's path for quads that are turned rectangles) against
// the same quad as two triangles (the rasteriser). Arg: the turn in degrees.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/GraphicsDevice.h"
#include "engine/Math.h"

using namespace engine;

namespace {

void Draw(benchmark::State& state, bool asTriangles) {
    auto device = GraphicsDevice::CreateHeadless(720, 1280);
    // A soft round glow: translucent, as the rays are.
    std::vector<uint8_t> rgba(240 * 240 * 4);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x) {
            float d = std::hypot(float(x) - 120, float(y) - 120) / 120;
            uint8_t* p = &rgba[size_t(y * 240 + x) * 4];
            p[0] = 255, p[1] = 220, p[2] = 120, p[3] = uint8_t(255 * std::max(0.f, 1 - d));
        }
    auto texture = device->CreateTexture(240, 240, rgba.data(), "glow");
    float rad = float(state.range(0)) * kPi / 180;
    Vec2 u{std::cos(rad) * 120, std::sin(rad) * 120}, v{-std::sin(rad) * 120, std::cos(rad) * 120};
    Vec2 c{360, 640};
    Color tint{1, 1, 1, 0.8f};
    Vertex q[4] = {{{c.x - u.x - v.x, c.y - u.y - v.y}, tint, {0, 0}},
                   {{c.x + u.x - v.x, c.y + u.y - v.y}, tint, {1, 0}},
                   {{c.x + u.x + v.x, c.y + u.y + v.y}, tint, {1, 1}},
                   {{c.x - u.x + v.x, c.y - u.y + v.y}, tint, {0, 1}}};
    // (a b c)(a c d) is recognised as a quad; (a b c)(c d a) is the same area as plain triangles.
    const int quad[6] = {0, 1, 2, 0, 2, 3}, triangles[6] = {0, 1, 2, 2, 3, 0};
    for (auto _ : state) {
        device->Clear(Color::Black());
        device->DrawTriangles(texture.get(), q, 4, asTriangles ? triangles : quad, 6);
        device->Present();
    }
}

void BM_RotatedCopy(benchmark::State& state) {
    Draw(state, false);
}
void BM_RotatedTriangles(benchmark::State& state) {
    Draw(state, true);
}
BENCHMARK(BM_RotatedCopy)->Arg(0)->Arg(17)->Arg(90)->Arg(200);
BENCHMARK(BM_RotatedTriangles)->Arg(0)->Arg(17)->Arg(90)->Arg(200);

}  // namespace
