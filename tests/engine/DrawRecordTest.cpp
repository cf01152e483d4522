/*
 * Checks how a frame is compared with the one on screen, where the two differ, and which drawings
 * can be left out. The fixture gives each test a 64 × 64 headless device that holds a frame back
 * until Present, whose result tells whether the frame was shown. The first tests draw through the
 * device; the later ones mostly fill DrawRecord objects by hand and ask them directly, from tables
 * of cases. Drawing, reading and presenting have to come in the order given, since reading the
 * pixels already draws the frame and so changes what Present answers.
 */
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
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a null
        // device.
        ASSERT_TRUE(device);
        device->SetSkipUnchangedFrames(true);
        std::vector<uint8_t> red(4 * 4 * 4, 255), blue(4 * 4 * 4, 255);
        // Both pictures start as opaque white. Clearing two of the three colour bytes leaves plain
        // red and plain blue with alpha still 255.
        for (size_t i = 0; i < red.size(); i += 4) {
            red[i + 1] = red[i + 2] = 0;
            blue[i] = blue[i + 1] = 0;
        }
        redTexture = device->CreateTexture(4, 4, red.data(), "red");
        blueTexture = device->CreateTexture(4, 4, blue.data(), "blue");
    }

    // Gives the red, green, blue and alpha bytes of one pixel. At width 64, (15, 15) starts at
    // byte (15 × 64 + 15) × 4 = 3900. The whole output is read for each call, and what is recorded
    // so far gets drawn by it.
    std::array<uint8_t, 4> Pixel(int x, int y) const {
        std::vector<uint8_t> px = device->ReadPixels();
        size_t i = (size_t(y) * size_t(device->width()) + size_t(x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    // A black frame with a square at (x, y).
    void Frame(float x, float y = 10, const Texture* texture = nullptr, Color tint = Color::White()) {
        device->Clear(Color::Black());
        // The square is 20 wide, so at (10, 10) it reaches to (30, 30) and holds the pixel (15,
        // 15) that the tests look at.
        Vec2 corners[4] = {{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}};
        device->DrawQuad(texture ? texture : redTexture.get(), corners, {0, 0, 1, 1}, tint);
    }

    // Members are destroyed in reverse order, so the fixture lets go of its pictures while the
    // device still exists.
    std::unique_ptr<GraphicsDevice> device = GraphicsDevice::CreateHeadless(64, 64);
    std::shared_ptr<Texture> redTexture, blueTexture;
};

}  // namespace

TEST_F(UnchangedFramesTest, OnlyAFrameThatLooksDifferentIsShown) {
    // The picture and tint cases also run with a tolerance of 0.5, which shows that it forgives
    // motion only: nothing moves in them, and still they have to be shown.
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
             // 254 / 255 lowers the red byte by exactly one, the smallest change an 8-bit colour
             // can hold.
             t.Frame(10, 10, nullptr, Color{254 / 255.f, 1, 1, 1});
         },
         true},
        {"a tint too small to change a byte", 0,
         [](UnchangedFramesTest& t) {
             // 0.9999 × 255 is 254.97, which rounds to 255, so the tint gives the same bytes as
             // white.
             t.Frame(10, 10, nullptr, Color{1 - 0.0001f, 1, 1, 1});
         },
         false},
        {"another clear colour", 0,
         [](UnchangedFramesTest& t) {
             // Written out because Frame clears to black itself; the square is the one Frame(10)
             // draws.
             t.device->Clear(Color::White());
             Vec2 corners[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
             t.device->DrawQuad(t.redTexture.get(), corners, {0, 0, 1, 1}, Color::White());
         },
         true},
        {"drawn under a clip", 0,
         [](UnchangedFramesTest& t) {
             // The clip ends at y = 20 and the square spans 10 to 30, so half of it is cut off.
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
             // The picture is one plain red, so its right half gives the same pixels as the whole.
             // The frame still counts as changed, because the recorded drawings are compared and
             // not the pixels they make.
             t.device->DrawQuad(t.redTexture.get(), corners, {0.5f, 0, 0.5f, 1}, Color::White());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the base frame show whatever the last case left on screen. After a case that left
        // Frame(10) there, Present would otherwise return false and end the test.
        device->Invalidate();
        Frame(10);
        ASSERT_TRUE(device->Present());
        // Set only once the base frame is shown, and put back to 0 below, so that no case inherits
        // another's tolerance.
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
        // The first frame shows at 10. At 10.3 it is 0.3 away and held back; at 10.6 it is 0.6
        // away, past 0.5, so it shows and becomes the new place to measure from. The next two
        // steps repeat this, hence the alternating answers.
        Frame(10 + 0.3f * float(step));
        shown.push_back(device->Present());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false, true, false, true}));
}

// Four equal frames: the first shows because nothing was shown before, the second is skipped, the
// third shows because of Invalidate, and the fourth is skipped again. One call therefore forces
// one frame, not all that follow.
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
    // The old square's place has gone black, so the recorded clear was drawn as well as the new
    // square.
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
    // This drops the test's only handle while the drawing is still waiting for Present, so the
    // recorded frame itself has to keep the picture alive.
    texture.reset();
    EXPECT_TRUE(device->Present());
    EXPECT_EQ(Pixel(15, 15)[1], 255);
}

TEST_F(UnchangedFramesTest, TurnedOffTheDeviceDrawsAndShowsEveryFrame) {
    device->SetSkipUnchangedFrames(false);
    // With skipping on, the second and third of these equal frames would return false.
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
    // Makes a drawing of a 10 × 10 square to be run later, so everything is captured by value. A
    // null texture becomes the fixture's red one only when the drawing runs.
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
    // Puts the clear in front of the drawings. The last case leaves this wrapper out on purpose,
    // to have a record that does not begin with a clear.
    auto frame = [](Color clear, std::vector<Draw> draws) {
        return [=](DrawRecord& r, const UnchangedFramesTest& t) {
            r.Clear(clear);
            for (const Draw& d : draws) d(r, t);
        };
    };
    const Color black = Color::Black();
    // The common starting frame: one square from 4 to 14 and one from 40 to 50 on both axes.
    const Draw still = frame(black, {square(4, 4), square(40, 40)});
    // For the square moved by a pixel, the old place spans x 40 to 50 and the new one 41 to 51.
    // They overlap, so one rectangle has to hold both 40.5 and 50.5. For the jump to x = 4 the
    // places lie apart: two rectangles come out, and (25, 45) between them stays untouched.
    struct Case {
        const char* name;
        Draw shown, next;
        bool partial;
        // How many rectangles to expect; not looked at when partial is false.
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
                   // Nothing is drawn under either clip. The width alone, 32 here and 33 in the
                   // next record, rules out a partial answer.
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
        // The list starts with a stray rectangle, so Damage has to replace what it is given: the
        // first case expects an empty list.
        std::vector<Rect> rects{{1, 2, 3, 4}};
        ASSERT_EQ(next.Damage(shown, 64, 64, rects), c.partial);
        if (!c.partial) continue;
        EXPECT_EQ(rects.size(), c.rects);
        // The edges at the smaller x and y count as inside and the opposite ones do not, so
        // touching rectangles share no point.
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
    // One triangle more than the list holds. They are 2 wide and start 6 apart, so none overlap
    // and it is their number that forces the merge. The last starts at 6 × kMaxDamage, which has
    // to stay below 64 to lie on the output.
    for (int i = 0; i < int(DrawRecord::kMaxDamage) + 1; ++i) {
        float x = float(i) * 6;
        Vertex a[3] = {{{x, 0}, Color::White(), {0, 0}},
                       {{x + 2, 0}, Color::White(), {1, 0}},
                       {{x, 2}, Color::White(), {0, 1}}};
        shown.Triangles(*redTexture, a, 3, indices, 3, BlendMode::Alpha);
        // Only one corner's colour changes between the records; the places stay the same.
        a[0].color = Color::Black();
        next.Triangles(*redTexture, a, 3, indices, 3, BlendMode::Alpha);
    }
    std::vector<Rect> rects;
    ASSERT_TRUE(next.Damage(shown, 64, 64, rects));
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_LE(rects[0].x, 0);
    EXPECT_GE(rects[0].x + rects[0].w, float(DrawRecord::kMaxDamage) * 6 + 2);
}

// Where a quad paints every pixel whatever lies beneath: an upright, evenly and fully opaque rectangle
// blended by alpha, upright in its picture, shrunk to whole pixels inside its edges and its clip.
TEST(DrawRecordCover, OnlyAnOpaqueUprightRectangleCovers) {
    const Rect all{0, 0, 256, 256};
    // Takes the corners in order round the shape and gives each the matching corner of uv. Turned
    // shapes are made by passing other corners, as in the quarter turn, where the edges are
    // upright but the picture is not.
    auto quad = [](Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color tint = Color::White(), Rect uv = {0, 0, 1, 1}) {
        return std::array<Vertex, 4>{Vertex{a, tint, {uv.x, uv.y}}, Vertex{b, tint, {uv.x + uv.w, uv.y}},
                                     Vertex{c, tint, {uv.x + uv.w, uv.y + uv.h}},
                                     Vertex{d, tint, {uv.x, uv.y + uv.h}}};
    };
    auto rect = [&](float x0, float y0, float x1, float y1, Color tint = Color::White(),
                    Rect uv = {0, 0, 1, 1}) {
        return quad({x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, tint, uv);
    };
    // The corner stays opaque, so this case fails to cover for its uneven colour alone.
    auto redCorner = [](std::array<Vertex, 4> q) {
        q[2].color = Color{1, 0, 0, 1};
        return q;
    };
    const std::optional<Rect> none;
    // The expected covers round each edge inward to a whole pixel and then give up two more. An
    // edge at 10.3 goes to 11 and then 13, one at 100.5 to 100 and then 98, which leaves a width
    // of 85. Clip edges lose the same: 50.5 to 70.5 becomes 53 to 68. A panel from 10 to 14
    // shrinks to 12 on both sides, so nothing is left.
    struct Case {
        const char* name;
        std::array<Vertex, 4> q;
        BlendMode blend;
        Rect clip;
        std::optional<Rect> cover;
    } cases[] = {
        {"an opaque panel", rect(10.3f, 20.6f, 100.5f, 200.2f), BlendMode::Alpha, all, Rect{13, 23, 85, 175}},
        {"mirrored in the picture", rect(10, 20, 100, 200, Color::White(), {1, 0, -1, 1}), BlendMode::Alpha,
         all, Rect{12, 22, 86, 176}},
        {"tinted, still opaque", rect(10, 20, 100, 200, Color{0.5f, 0.2f, 1, 1}), BlendMode::Alpha, all,
         Rect{12, 22, 86, 176}},
        {"under a clip", rect(10, 20, 100, 200), BlendMode::Alpha, {50.5f, 50, 20, 20}, Rect{53, 52, 15, 16}},
        {"a hair see-through", rect(10, 20, 100, 200, Color{1, 1, 1, 0.999f}), BlendMode::Alpha, all, none},
        {"added light", rect(10, 20, 100, 200), BlendMode::Additive, all, none},
        {"multiplied", rect(10, 20, 100, 200), BlendMode::Multiply, all, none},
        {"a corner of another colour", redCorner(rect(10, 20, 100, 200)), BlendMode::Alpha, all, none},
        {"turned a little", quad({10, 20}, {100, 25}, {95, 205}, {5, 200}), BlendMode::Alpha, all, none},
        {"a quarter turn", quad({100, 20}, {100, 200}, {10, 200}, {10, 20}), BlendMode::Alpha, all, none},
        {"thinner than its margins", rect(10, 20, 14, 200), BlendMode::Alpha, all, none},
        {"clipped away", rect(10, 20, 100, 200), BlendMode::Alpha, {120, 0, 50, 50}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Rect> got = DrawRecord::Cover(c.q[0], c.q[1], c.q[2], c.q[3], c.blend, c.clip);
        // Ends the test on a mismatch, so that neither optional is read while empty below.
        ASSERT_EQ(got.has_value(), c.cover.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.cover);
        }
    }
    // Inside a cover: every edge of the bounds within it, touching allowed.
    EXPECT_TRUE(DrawRecord::Hides({10, 10, 50, 50}, {10, 10, 50, 50}));
    EXPECT_TRUE(DrawRecord::Hides({10, 10, 50, 50}, {20, 30, 5, 5}));
    // The cover spans 10 to 60. This rectangle starts at 9, one pixel before it; the next ends at
    // 56 + 5 = 61, one pixel past it.
    EXPECT_FALSE(DrawRecord::Hides({10, 10, 50, 50}, {9, 30, 5, 5}));
    EXPECT_FALSE(DrawRecord::Hides({10, 10, 50, 50}, {20, 56, 5, 5}));
}

// Which drawings of a frame a later opaque panel hides: those wholly inside it, not those that stick
// out, that come after it, or that lie under a see-through, small or clipped panel, or under an opaque
// part of a picture next to a see-through one (a filtered copy blends the two at the edge); and
// replaying the frame without them gives the same pixels.
TEST_F(UnchangedFramesTest, DrawingsUnderAnOpaquePanelAreHidden) {
    std::vector<uint8_t> veil(4 * 4 * 4, 255);
    // Sets each alpha byte to 128, so the picture is evenly see-through.
    for (size_t i = 3; i < veil.size(); i += 4) veil[i] = 128;
    auto seeThrough = device->CreateTexture(4, 4, veil.data(), "veil");
    // 8 × 8, opaque but for a see-through rim a texel wide.
    std::vector<uint8_t> framed(8 * 8 * 4, 255);
    for (int i = 0; i < 64; ++i)
        if (i % 8 == 0 || i % 8 == 7 || i / 8 == 0 || i / 8 == 7) framed[size_t(i) * 4 + 3] = 0;
    auto frame = device->CreateTexture(8, 8, framed.data(), "framed");
    using Draw = std::function<void(DrawRecord&)>;
    // One pair, uv0 and uv1, serves both axes. In the 8 × 8 framed picture, 1/8 to 7/8 is just the
    // opaque middle, whose edge samples can still mix in the rim; 2/8 to 6/8 keeps a whole opaque
    // texel between and may hide what lies beneath.
    auto square = [this](float x, float y, float size = 10, const Texture* texture = nullptr, float uv0 = 0,
                         float uv1 = 1) {
        return [=, this](DrawRecord& r) {
            Vertex v[4] = {{{x, y}, Color::White(), {uv0, uv0}},
                           {{x + size, y}, Color::White(), {uv1, uv0}},
                           {{x + size, y + size}, Color::White(), {uv1, uv1}},
                           {{x, y + size}, Color::White(), {uv0, uv1}}};
            const int indices[6] = {0, 1, 2, 0, 2, 3};
            r.Triangles(texture ? *texture : *blueTexture, v, 4, indices, 6, BlendMode::Alpha);
        };
    };
    // The panel: (4, 4) to (60, 60), red; it covers (6, 6) to (58, 58).
    const Draw panel = square(4, 4, 56, redTexture.get());
    const Draw clear = [](DrawRecord& r) { r.Clear(Color::Black()); };
    // Cut at y = 32, the panel still hides the square that ends at y = 20, but not the one that
    // ends at 30, which is too near the cut.
    const Draw clipTop = [](DrawRecord& r) { r.PushClip({0, 0, 64, 32}); };
    const Draw pop = [](DrawRecord& r) { r.PopClip(); };
    struct Case {
        const char* name;
        std::vector<Draw> draws;
        // One entry for each command in the record, clears and clips included, so the positions
        // match those in draws; 1 means hidden.
        std::vector<uint8_t> hidden;
    } cases[] = {
        {"inside the panel", {clear, square(20, 20), square(45, 8), panel}, {0, 1, 1, 0}},
        {"sticking out by a pixel", {clear, square(2, 30), square(20, 51), panel}, {0, 0, 0, 0}},
        {"drawn after the panel", {clear, panel, square(20, 20)}, {0, 0, 0}},
        {"under a see-through panel", {clear, square(20, 20), square(4, 4, 56, seeThrough.get())}, {0, 0, 0}},
        {"under the opaque middle of a picture, the rim beside it",
         {clear, square(20, 20), square(4, 4, 56, frame.get(), 1 / 8.f, 7 / 8.f)},
         {0, 0, 0}},
        {"under the opaque middle of a picture, clear of the rim",
         {clear, square(20, 20), square(4, 4, 56, frame.get(), 2 / 8.f, 6 / 8.f)},
         {0, 1, 0}},
        {"under a panel too small to look for",
         {clear, square(20, 20, 4), square(18, 18, 8, redTexture.get())},
         {0, 0, 0}},
        {"under a clipped panel",
         {clear, square(20, 20), square(20, 10), clipTop, panel, pop},
         {0, 0, 1, 0, 0, 0}},
        {"under one of two panels", {clear, square(20, 20), panel, square(70, 0), panel}, {0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawRecord r;
        for (const Draw& d : c.draws) d(r);
        std::vector<uint8_t> hidden;
        r.FindHidden(0, r.size(), 64, 64, hidden);
        EXPECT_EQ(hidden, c.hidden);
        // Drawn without the hidden ones and drawn one by one, the frame looks the same.
        r.Replay(*device, 0, r.size());
        std::vector<uint8_t> culled = device->ReadPixels();
        // Ends the first frame, so that the one drawn command by command starts anew.
        device->Present();
        for (size_t i = 0; i < r.size(); ++i) {
            // Each range holds a single command, with no later panel to hide it, and reading the
            // pixels draws it before the next is added. Nothing can be left out this way, which
            // makes it the picture to compare with.
            r.Replay(*device, i, i + 1);
            device->ReadPixels();
        }
        EXPECT_EQ(device->ReadPixels(), culled);
        device->Present();
    }
}

TEST_F(UnchangedFramesTest, SamePrefixCountsTheSharedBeginningOutsideClips) {
    // Commands: 'c' clear, 'r' / 'b' a red / blue square at its place in the list, 'm' a red one moved,
    // '(' and ')' a clip pushed and popped.
    auto record = [this](const std::string& commands) {
        DrawRecord r;
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        for (size_t i = 0; i < commands.size(); ++i) {
            // The place follows from the position in the list, so the same letter at the same
            // position gives the same drawing. At position 2 an 'r' starts at x = 6 and an 'm' at
            // 7, which is enough to make them differ.
            const float x = float(i) * 3 + (commands[i] == 'm' ? 1 : 0);
            const Vertex v[4] = {{{x, 0}, Color::White(), {0, 0}},
                                 {{x + 5, 0}, Color::White(), {1, 0}},
                                 {{x + 5, 5}, Color::White(), {1, 1}},
                                 {{x, 5}, Color::White(), {0, 1}}};
            switch (commands[i]) {
                case 'c':
                    r.Clear(Color::Black());
                    break;
                case '(':
                    r.PushClip({0, 0, 30, 30});
                    break;
                case ')':
                    r.PopClip();
                    break;
                // Takes in 'r' and 'm', which are both red and differ only in the place worked out
                // above.
                default:
                    r.Triangles(commands[i] == 'b' ? *blueTexture : *redTexture, v, 4, indices, 6,
                                BlendMode::Alpha);
            }
        }
        return r;
    };
    // The count may end only where no clip is open. "c(rrm)" and "c(rrr)" agree on four commands,
    // but the fourth lies inside the clip, so the answer falls back to 1, just before the push. In
    // "c(r)rm" the clip is closed again before the difference, and all 5 count. Commands that
    // match after the first difference add nothing: "crmr" gives 2.
    struct Case {
        const char* frame;
        const char* shown;
        size_t same;
    } cases[] = {
        {"crrr", "crrr", 4},     {"crmr", "crrr", 2},     {"crrb", "crrr", 3}, {"crr", "crrrr", 3},
        {"c(r)rm", "c(r)rr", 5}, {"c(rrm)", "c(rrr)", 1}, {"crrr", "", 0},     {"rrr", "crrr", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.frame << " after " << k.shown);
        EXPECT_EQ(record(k.frame).SamePrefix(record(k.shown)), k.same);
    }
}
