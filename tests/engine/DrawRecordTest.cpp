#include "engine/DrawRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/GraphicsDevice.h"

using namespace engine;

namespace {

// A device that keeps frames until Present and shows only those that differ from the one shown.
class UnchangedFramesTest : public testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(device);
        device->SetSkipUnchangedFrames(true);
        std::vector<uint8_t> red(4 * 4 * 4, 255), blue(4 * 4 * 4, 255);
        for (size_t i = 0; i < red.size(); i += 4) {
            red[i + 1] = red[i + 2] = 0;
            blue[i] = blue[i + 1] = 0;
        }
        redTexture = device->CreateTexture(4, 4, red.data(), "red");
        blueTexture = device->CreateTexture(4, 4, blue.data(), "blue");
    }

    std::array<uint8_t, 4> Pixel(int x, int y) const {
        std::vector<uint8_t> px = device->ReadPixels();
        size_t i = (size_t(y) * size_t(device->width()) + size_t(x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    // A black frame with a square at (x, y).
    void Frame(float x, float y = 10, const Texture* texture = nullptr, Color tint = Color::White()) {
        device->Clear(Color::Black());
        Vec2 corners[4] = {{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}};
        device->DrawQuad(texture ? texture : redTexture.get(), corners, {0, 0, 1, 1}, tint);
    }

    std::unique_ptr<GraphicsDevice> device = GraphicsDevice::CreateHeadless(64, 64);
    std::shared_ptr<Texture> redTexture, blueTexture;
};

}  // namespace

TEST_F(UnchangedFramesTest, OnlyAFrameThatLooksDifferentIsShown) {
    struct Case {
        const char* name;
        float tolerance;
        std::function<void(UnchangedFramesTest&)> draw;  // drawn after the frame Frame(10) was shown
        bool shown;
    } cases[] = {
        {"the same frame", 0, [](UnchangedFramesTest& t) { t.Frame(10); }, false},
        {"moved a third of a pixel", 0, [](UnchangedFramesTest& t) { t.Frame(10.3f); }, true},
        {"moved a third of a pixel, half a pixel allowed", 0.5f,
         [](UnchangedFramesTest& t) { t.Frame(10.3f); }, false},
        {"moved a pixel, half a pixel allowed", 0.5f, [](UnchangedFramesTest& t) { t.Frame(11); }, true},
        {"another picture in the same place", 0.5f,
         [](UnchangedFramesTest& t) { t.Frame(10, 10, t.blueTexture.get()); }, true},
        {"tinted one step darker", 0.5f,
         [](UnchangedFramesTest& t) {
             t.Frame(10, 10, nullptr, Color{254 / 255.f, 1, 1, 1});
         },
         true},
        {"a tint too small to change a byte", 0,
         [](UnchangedFramesTest& t) {
             t.Frame(10, 10, nullptr, Color{1 - 0.0001f, 1, 1, 1});
         },
         false},
        {"another clear colour", 0,
         [](UnchangedFramesTest& t) {
             t.device->Clear(Color::White());
             Vec2 corners[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
             t.device->DrawQuad(t.redTexture.get(), corners, {0, 0, 1, 1}, Color::White());
         },
         true},
        {"drawn under a clip", 0,
         [](UnchangedFramesTest& t) {
             t.device->PushClip({0, 0, 64, 20});
             t.Frame(10);
             t.device->PopClip();
         },
         true},
        {"one more picture", 0,
         [](UnchangedFramesTest& t) {
             t.Frame(10);
             Vec2 corners[4] = {{40, 40}, {50, 40}, {50, 50}, {40, 50}};
             t.device->DrawQuad(t.blueTexture.get(), corners, {0, 0, 1, 1}, Color::White());
         },
         true},
        {"the other half of the picture", 0,
         [](UnchangedFramesTest& t) {
             t.device->Clear(Color::Black());
             Vec2 corners[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
             t.device->DrawQuad(t.redTexture.get(), corners, {0.5f, 0, 0.5f, 1}, Color::White());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->Invalidate();
        Frame(10);
        ASSERT_TRUE(device->Present());
        device->SetMotionTolerance(c.tolerance);
        c.draw(*this);
        EXPECT_EQ(device->Present(), c.shown);
        device->SetMotionTolerance(0);
        if (!c.shown) {
            EXPECT_EQ(Pixel(15, 15)[0], 255) << "the output keeps the frame shown";
        }
    }
}

// Slow motion is compared with the frame on screen, not with the frame before: small steps add up and
// show once together they pass the tolerance, so what the screen shows never lags further behind.
TEST_F(UnchangedFramesTest, SmallStepsAddUpToAShownFrame) {
    device->SetMotionTolerance(0.5f);
    std::vector<bool> shown;
    for (int step = 0; step < 7; ++step) {
        Frame(10 + 0.3f * float(step));
        shown.push_back(device->Present());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false, true, false, true}));
}

TEST_F(UnchangedFramesTest, InvalidateShowsTheNextFrameWhateverItDraws) {
    Frame(10);
    ASSERT_TRUE(device->Present());
    Frame(10);
    EXPECT_FALSE(device->Present());
    device->Invalidate();
    Frame(10);
    EXPECT_TRUE(device->Present());
    Frame(10);
    EXPECT_FALSE(device->Present());
}

// Reading the pixels draws what the frame has recorded so far; the frame is then shown at Present.
TEST_F(UnchangedFramesTest, ReadingPixelsDrawsTheRecordedFrame) {
    Frame(10);
    ASSERT_TRUE(device->Present());
    Frame(40, 40, blueTexture.get());
    EXPECT_EQ(Pixel(45, 45)[2], 255);
    EXPECT_EQ(Pixel(15, 15)[0], 0);
    EXPECT_TRUE(device->Present());
    // The same frame again, read before Present: drawn because it was read, so shown.
    Frame(40, 40, blueTexture.get());
    EXPECT_EQ(Pixel(45, 45)[2], 255);
    EXPECT_TRUE(device->Present());
}

// A picture let go of after it was drawn, before the frame is drawn, is still drawn.
TEST_F(UnchangedFramesTest, APictureDroppedInTheFrameIsStillDrawn) {
    std::vector<uint8_t> green(4 * 4 * 4, 255);
    for (size_t i = 0; i < green.size(); i += 4) green[i] = green[i + 2] = 0;
    auto texture = device->CreateTexture(4, 4, green.data(), "green");
    Frame(10, 10, texture.get());
    texture.reset();
    EXPECT_TRUE(device->Present());
    EXPECT_EQ(Pixel(15, 15)[1], 255);
}

TEST_F(UnchangedFramesTest, TurnedOffTheDeviceDrawsAndShowsEveryFrame) {
    device->SetSkipUnchangedFrames(false);
    for (int i = 0; i < 3; ++i) {
        Frame(10);
        EXPECT_TRUE(device->Present());
    }
    EXPECT_EQ(Pixel(15, 15)[0], 255);
}
