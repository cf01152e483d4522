#include "engine/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace engine;

namespace {

class GraphicsDeviceTest : public testing::Test {
protected:
    std::unique_ptr<GraphicsDevice> device = GraphicsDevice::CreateHeadless(64, 64);

    std::array<uint8_t, 4> Pixel(const std::vector<uint8_t>& px, int x, int y) const {
        size_t i = (size_t(y) * size_t(device->width()) + size_t(x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    static void Quad(Vec2 out[4], Rect r) {
        out[0] = {r.x, r.y};
        out[1] = {r.x + r.w, r.y};
        out[2] = {r.x + r.w, r.y + r.h};
        out[3] = {r.x, r.y + r.h};
    }
};

}  // namespace

TEST_F(GraphicsDeviceTest, RectanglesKeepOrientationAndSizeWhateverTheScale) {
    ASSERT_TRUE(device);
    // 8 × 8 texture: left half red, right half blue.
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &rgba[size_t(y * 8 + x) * 4];
            p[0] = x < 4 ? 255 : 0;
            p[2] = x < 4 ? 0 : 255;
            p[3] = 255;
        }
    auto texture = device->CreateTexture(8, 8, rgba.data(), "halves");
    struct Case {
        const char* name;
        Rect dst;
        Rect uv;
        bool redOnLeft;
    } cases[] = {
        {"same size", {0, 0, 8, 8}, {0, 0, 1, 1}, true},
        {"half size (a reduced level)", {0, 0, 4, 4}, {0, 0, 1, 1}, true},
        {"quarter size", {0, 0, 2, 2}, {0, 0, 1, 1}, true},
        {"enlarged", {0, 0, 32, 32}, {0, 0, 1, 1}, true},
        {"mirrored by its texture coordinates", {0, 0, 8, 8}, {1, 0, -1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->Clear(Color::Black());
        Vec2 corners[4];
        Quad(corners, c.dst);
        device->DrawQuad(texture.get(), corners, c.uv, Color::White());
        auto px = device->ReadPixels();
        auto left = Pixel(px, 0, int(c.dst.h) / 2);
        auto right = Pixel(px, int(c.dst.w) - 1, int(c.dst.h) / 2);
        EXPECT_EQ(left[0] > 200, c.redOnLeft);
        EXPECT_EQ(right[2] > 200, c.redOnLeft);
        EXPECT_EQ(Pixel(px, int(c.dst.w), 0)[0] + Pixel(px, int(c.dst.w), 0)[2], 0);  // nothing beyond
    }
}

TEST_F(GraphicsDeviceTest, ReducedLevelsDoNotDarkenTransparentEdges) {
    // White texels beside fully transparent black ones: a plain average would turn the edge grey.
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; x += 2) {
            uint8_t* p = &rgba[size_t(y * 4 + x) * 4];
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    auto texture = device->CreateTexture(4, 4, rgba.data(), "stripes");
    device->Clear(Color::White());
    Vec2 corners[4];
    Quad(corners, {0, 0, 2, 2});
    device->DrawQuad(texture.get(), corners, {0, 0, 1, 1}, Color::White());
    auto px = device->ReadPixels();
    EXPECT_GE(Pixel(px, 0, 0)[0], 250);  // half-covered white over white stays white
}

TEST_F(GraphicsDeviceTest, FlatColourQuadsOnTheWhiteTextureFillTheirArea) {
    device->Clear(Color::Black());
    Vec2 corners[4];
    Quad(corners, {10, 10, 20, 6});
    // A region of the 1 × 1 white texture narrower than its one texel, as a partly filled bar draws.
    device->DrawQuad(device->whiteTexture().get(), corners, {0.5f, 0, 0.5f, 1}, Color::Hex(0x00ff00));
    auto px = device->ReadPixels();
    EXPECT_GT(Pixel(px, 20, 12)[1], 200);
    EXPECT_EQ(Pixel(px, 31, 12)[1], 0);
}
