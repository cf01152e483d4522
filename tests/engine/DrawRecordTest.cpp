#include "engine/DrawRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

// Where a frame differs from the one on screen: the places of every drawing that moved or changed, old
// and new, merged where they overlap; none for what lies off the output; the whole frame (false) when
// the commands, clear colours or clips differ.
TEST_F(UnchangedFramesTest, DamageCoversWhatChanged) {
    using Draw = std::function<void(DrawRecord&, const UnchangedFramesTest&)>;
    auto square = [](float x, float y, const Texture* texture = nullptr, Color tint = Color::White()) {
        return [=](DrawRecord& r, const UnchangedFramesTest& t) {
            const Texture* tex = texture ? texture : t.redTexture.get();
            Vertex v[4] = {{{x, y}, tint, {0, 0}},
                           {{x + 10, y}, tint, {1, 0}},
                           {{x + 10, y + 10}, tint, {1, 1}},
                           {{x, y + 10}, tint, {0, 1}}};
            const int indices[6] = {0, 1, 2, 0, 2, 3};
            r.Triangles(*tex, v, 4, indices, 6, BlendMode::Alpha);
        };
    };
    auto frame = [](Color clear, std::vector<Draw> draws) {
        return [=](DrawRecord& r, const UnchangedFramesTest& t) {
            r.Clear(clear);
            for (const Draw& d : draws) d(r, t);
        };
    };
    const Color black = Color::Black();
    const Draw still = frame(black, {square(4, 4), square(40, 40)});
    struct Case {
        const char* name;
        Draw shown, next;
        bool partial;
        size_t rects;
        std::vector<Vec2> covered, clear;  // points inside some rectangle, points outside all
    } cases[] = {
        {"the same frame", still, still, true, 0, {}, {{8, 8}, {45, 45}}},
        {"one square moved a pixel",
         still,
         frame(black, {square(4, 4), square(41, 40)}),
         true,
         1,
         {{40.5f, 45}, {50.5f, 45}},
         {{8, 8}, {20, 20}}},
        {"both moved apart",
         still,
         frame(black, {square(5, 4), square(41, 40)}),
         true,
         2,
         {{9, 8}, {45, 45}},
         {{30, 30}}},
        {"one square jumped: its old and new places",
         still,
         frame(black, {square(4, 4), square(4, 40)}),
         true,
         2,
         {{8, 45}, {45, 45}},
         {{8, 8}, {25, 45}}},
        {"another picture",
         still,
         frame(black, {square(4, 4), square(40, 40, blueTexture.get())}),
         true,
         1,
         {{45, 45}},
         {{8, 8}}},
        {"another tint",
         still,
         frame(black, {square(4, 4, nullptr, Color{1, 1, 1, 0.5f}), square(40, 40)}),
         true,
         1,
         {{8, 8}},
         {{45, 45}}},
        {"moved off the output",
         frame(black, {square(4, 4), square(100, 100)}),
         frame(black, {square(4, 4), square(110, 100)}),
         true,
         0,
         {},
         {{8, 8}}},
        {"another clear colour",
         still,
         frame(Color::White(), {square(4, 4), square(40, 40)}),
         false,
         0,
         {},
         {}},
        {"one more drawing",
         still,
         frame(black, {square(4, 4), square(40, 40), square(20, 20)}),
         false,
         0,
         {},
         {}},
        {"another clip",
         frame(black, {[](DrawRecord& r, const UnchangedFramesTest&) {
                   r.PushClip({0, 0, 32, 32});
               }}),
         frame(black, {[](DrawRecord& r, const UnchangedFramesTest&) {
                   r.PushClip({0, 0, 33, 32});
               }}),
         false,
         0,
         {},
         {}},
        {"no clear first", square(4, 4), square(5, 4), false, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawRecord shown, next;
        c.shown(shown, *this);
        c.next(next, *this);
        std::vector<Rect> rects{{1, 2, 3, 4}};
        ASSERT_EQ(next.Damage(shown, 64, 64, rects), c.partial);
        if (!c.partial) continue;
        EXPECT_EQ(rects.size(), c.rects);
        auto inside = [&rects](Vec2 p) {
            for (const Rect& r : rects)
                if (p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h) return true;
            return false;
        };
        for (Vec2 p : c.covered) EXPECT_TRUE(inside(p)) << p.x << "," << p.y;
        for (Vec2 p : c.clear) EXPECT_FALSE(inside(p)) << p.x << "," << p.y;
    }
}

// Changes in more places than the list holds come out as one rectangle around them all.
TEST_F(UnchangedFramesTest, ManyChangesMergeIntoOneRectangle) {
    DrawRecord shown, next;
    shown.Clear(Color::Black());
    next.Clear(Color::Black());
    const int indices[3] = {0, 1, 2};
    for (int i = 0; i < int(DrawRecord::kMaxDamage) + 1; ++i) {
        float x = float(i) * 6;
        Vertex a[3] = {{{x, 0}, Color::White(), {0, 0}},
                       {{x + 2, 0}, Color::White(), {1, 0}},
                       {{x, 2}, Color::White(), {0, 1}}};
        shown.Triangles(*redTexture, a, 3, indices, 3, BlendMode::Alpha);
        a[0].color = Color::Black();
        next.Triangles(*redTexture, a, 3, indices, 3, BlendMode::Alpha);
    }
    std::vector<Rect> rects;
    ASSERT_TRUE(next.Damage(shown, 64, 64, rects));
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_LE(rects[0].x, 0);
    EXPECT_GE(rects[0].x + rects[0].w, float(DrawRecord::kMaxDamage) * 6 + 2);
}
