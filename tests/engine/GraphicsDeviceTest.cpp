#include "engine/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

class GraphicsDeviceTest : public testing::Test {
protected:
    // A fresh device for each test, so textures and drawing state do not carry over. It may be
    // null if creation fails.
    std::unique_ptr<GraphicsDevice> device = GraphicsDevice::CreateHeadless(64, 64);

    // Rows follow each other without padding, four bytes per pixel: (20, 12) starts at (12 × 64 +
    // 20) × 4 = 3152. The coordinates are not checked and must lie inside the output.
    std::array<uint8_t, 4> Pixel(const std::vector<uint8_t>& px, int x, int y) const {
        size_t i = (size_t(y) * size_t(device->width()) + size_t(x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    // Corner order is top left, top right, bottom right, bottom left. DrawQuad maps the texture
    // rectangle to the corners in this order, so changing it would turn or mirror the picture.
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
            // Green is never written and stays at the zero the vector starts with.
            uint8_t* p = &rgba[size_t(y * 8 + x) * 4];
            p[0] = x < 4 ? 255 : 0;
            p[2] = x < 4 ? 0 : 255;
            p[3] = 255;
        }
    auto texture = device->CreateTexture(8, 8, rgba.data(), "halves");
    // The mirrored case starts at u = 1 with a width of -1, so the texture is read from right to
    // left and blue lands on the left.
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
        // The first and last columns of the rectangle, at half height. Being farthest from the
        // colour seam, they keep their pure colour even at a quarter of the size.
        auto left = Pixel(px, 0, int(c.dst.h) / 2);
        auto right = Pixel(px, int(c.dst.w) - 1, int(c.dst.h) / 2);
        EXPECT_EQ(left[0] > 200, c.redOnLeft);
        // Blue on the right goes with red on the left, so one flag serves both checks.
        EXPECT_EQ(right[2] > 200, c.redOnLeft);
        EXPECT_EQ(Pixel(px, int(c.dst.w), 0)[0] + Pixel(px, int(c.dst.w), 0)[2], 0);  // nothing beyond
    }
}

TEST_F(GraphicsDeviceTest, ReducedLevelsDoNotDarkenTransparentEdges) {
    // White texels beside fully transparent black ones: a plain average would turn the edge grey.
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; x += 2) {
            // Only columns 0 and 2 are set; columns 1 and 3 keep the zeros, black with no alpha.
            uint8_t* p = &rgba[size_t(y * 4 + x) * 4];
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    auto texture = device->CreateTexture(4, 4, rgba.data(), "stripes");
    device->Clear(Color::White());
    Vec2 corners[4];
    // Half the size, so each output pixel combines one white and one transparent column.
    Quad(corners, {0, 0, 2, 2});
    device->DrawQuad(texture.get(), corners, {0, 0, 1, 1}, Color::White());
    auto px = device->ReadPixels();
    // Averaging colour and alpha separately gives grey 128 at half alpha, which over white comes
    // to about 191. Weighting the colour by its alpha keeps it white, and the result stays at 255.
    EXPECT_GE(Pixel(px, 0, 0)[0], 250);  // half-covered white over white stays white
}

// A panel with a see-through corner: its middle may be copied without blending, its corner may not.
TEST_F(GraphicsDeviceTest, OpaqueRegionsOfAPartlyTransparentTexture) {
    constexpr int kSize = 70;  // wider than one 64-bit word of the opacity map
    std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4, 255);
    rgba[3] = 0;                                   // pixel (0, 0)
    // Only the alpha byte changes, at (70 × 5 + 66) × 4 + 3 = 1667. Any alpha below 255 counts as
    // not opaque, not just zero.
    rgba[(size_t(kSize) * 5 + 66) * 4 + 3] = 128;  // pixel (66, 5), beyond the first word
    auto panel = device->CreateTexture(kSize, kSize, rgba.data(), "panel");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->opaque());
    // The regions are chosen around the two marked pixels: (60, 0, 10, 10) contains (66, 5), while
    // (60, 6, 10, 10) starts one row below it. A region with nothing left after clipping must
    // answer false, so an empty area is not taken as opaque.
    struct Case {
        int x, y, w, h;
        bool opaque;
    } cases[] = {
        {1, 1, 60, 60, true},        {0, 0, 2, 2, false},     {60, 0, 10, 10, false},
        {60, 6, 10, 10, true},       {-5, 1, 10, 10, true},    // clipped to the texture
        {0, 0, kSize, kSize, false}, {kSize, 0, 4, 4, false},  // nothing of it inside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panel->RegionOpaque(c.x, c.y, c.w, c.h), c.opaque)
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
        // Asked twice because the first answer may be stored; the second must agree with it.
        EXPECT_EQ(panel->RegionOpaque(c.x, c.y, c.w, c.h), c.opaque) << "remembered answer";
    }
}

TEST_F(GraphicsDeviceTest, FlatColourQuadsOnTheWhiteTextureFillTheirArea) {
    device->Clear(Color::Black());
    Vec2 corners[4];
    Quad(corners, {10, 10, 20, 6});
    // A region of the 1 × 1 white texture narrower than its one texel, as a partly filled bar draws.
    device->DrawQuad(device->whiteTexture().get(), corners, {0.5f, 0, 0.5f, 1}, Color::Hex(0x00ff00));
    auto px = device->ReadPixels();
    // The rectangle covers x 10..29 and y 10..15, so (20, 12) is inside and (31, 12) is just past
    // its right edge.
    EXPECT_GT(Pixel(px, 20, 12)[1], 200);
    EXPECT_EQ(Pixel(px, 31, 12)[1], 0);
}

TEST_F(GraphicsDeviceTest, TurnedAndMirroredPicturesLandWhereTheirCornersSay) {
    // 8 × 8 texture: left half red, right half blue, drawn into quads given corner by corner (a b c d =
    // the picture's top left, top right, bottom right, bottom left), turned and mirrored.
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &rgba[size_t(y * 8 + x) * 4];
            p[0] = x < 4 ? 255 : 0;
            p[2] = x < 4 ? 0 : 255;
            p[3] = 255;
        }
    auto texture = device->CreateTexture(8, 8, rgba.data(), "halves");
    auto turned = [](float degrees, bool mirrored) {
        std::array<Vec2, 4> c;
        float rad = degrees * kPi / 180.f;
        // Half of the picture's width and height as vectors, so the quad is 24 pixels wide. At 90
        // degrees u is (0, 12) and v is (-12, 0), which puts the picture's top left at (44, 20), a
        // clockwise turn on screen.
        Vec2 u{std::cos(rad) * 12, std::sin(rad) * 12}, v{-std::sin(rad) * 12, std::cos(rad) * 12};
        // Flipping one axis changes the winding of the corners, which no rotation alone can do.
        if (mirrored) v = {-v.x, -v.y};
        Vec2 centre{32, 32};
        c[0] = {centre.x - u.x - v.x, centre.y - u.y - v.y};
        c[1] = {centre.x + u.x - v.x, centre.y + u.y - v.y};
        c[2] = {centre.x + u.x + v.x, centre.y + u.y + v.y};
        c[3] = {centre.x - u.x + v.x, centre.y - u.y + v.y};
        return c;
    };
    struct Case {
        const char* name;
        float degrees;
        bool mirrored;
    } cases[] = {
        {"upright", 0, false},
        {"quarter turn", 90, false},
        {"half turn", 180, false},
        {"three quarters", 270, false},
        {"30 degrees", 30, false},
        {"45 degrees, mirrored", 45, true},
        {"mirrored upside down", 0, true},
        {"half turn, mirrored", 180, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<Vec2, 4> corners = turned(c.degrees, c.mirrored);
        device->Clear(Color::Black());
        device->DrawQuad(texture.get(), corners.data(), {0, 0, 1, 1}, Color::White());
        auto px = device->ReadPixels();
        // A point at (s, t) across the picture (0..1 from a along a-b and along a-d).
        auto at = [&](float s, float t) {
            // Walks from the first corner along the two edges that meet there, so the same (s, t)
            // names the same spot of the picture however it is turned. Upright, (0.2, 0.5) is
            // (24.8, 32), read as pixel (24, 32).
            Vec2 p{corners[0].x + (corners[1].x - corners[0].x) * s + (corners[3].x - corners[0].x) * t,
                   corners[0].y + (corners[1].y - corners[0].y) * s + (corners[3].y - corners[0].y) * t};
            return Pixel(px, int(p.x), int(p.y));
        };
        // 0.2 and 0.8 keep clear of the seam at 0.5 and of the outer edges, where filtering may
        // mix colours.
        for (float t : {0.25f, 0.5f, 0.75f}) {
            EXPECT_GT(at(0.2f, t)[0], 200);
            EXPECT_LT(at(0.2f, t)[2], 50);
            EXPECT_GT(at(0.8f, t)[2], 200);
            EXPECT_LT(at(0.8f, t)[0], 50);
        }
        // The corners are about 17 pixels from the centre at any angle, so the quad never gets
        // nearer to the edge than about 15.
        auto corner = Pixel(px, 2, 2);
        EXPECT_EQ(corner[0] + corner[2], 0);  // nothing outside the quad
    }
}

TEST_F(GraphicsDeviceTest, AClearShowsUnlessAnOpaquePictureCoversTheWholeOutput) {
    std::vector<uint8_t> opaque(4 * 4 * 4, 255), clear(4 * 4 * 4, 0);
    for (size_t i = 0; i < opaque.size(); i += 4) opaque[i + 1] = opaque[i + 2] = 0;  // opaque red
    auto red = device->CreateTexture(4, 4, opaque.data(), "red");
    auto none = device->CreateTexture(4, 4, clear.data(), "transparent");
    ASSERT_TRUE(red->opaque());
    ASSERT_FALSE(none->opaque());
    // The first and third cases leave the corner uncovered, the fourth covers it with nothing
    // visible and the last only half. Only the second may hide the clear completely; its rectangle
    // also reaches past the output on every side.
    struct Case {
        const char* name;
        const Texture* texture;
        Rect dst;
        float alpha;
        uint8_t cornerRed;  // red of the top-left pixel afterwards; the clear colour is green
    } cases[] = {
        {"nothing drawn", nullptr, {}, 1, 0},
        {"opaque over everything", red.get(), {-2, -2, 68, 68}, 1, 255},
        {"opaque over part", red.get(), {10, 10, 20, 20}, 1, 0},
        {"transparent over everything", none.get(), {0, 0, 64, 64}, 1, 0},
        {"opaque picture faded", red.get(), {0, 0, 64, 64}, 0.5f, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->Clear(Color::Black());
        // Finishes a black frame first. If the green clear were wrongly left out, black would show
        // through instead of a leftover from the previous case.
        device->Present();
        device->Clear(Color::Hex(0x00ff00));
        if (c.texture) {
            Vec2 corners[4];
            Quad(corners, c.dst);
            device->DrawQuad(c.texture, corners, {0, 0, 1, 1}, Color{1, 1, 1, c.alpha});
        }
        auto px = device->ReadPixels();
        auto corner = Pixel(px, 0, 0);
        EXPECT_NEAR(corner[0], c.cornerRed, 2);
        // Red and green share the pixel: the faded picture leaves 128 red and 127 of the green
        // below.
        EXPECT_NEAR(corner[1], 255 - c.cornerRed, 2);
        // Below the partial rectangle, which ends at y 29, so in that case this pixel shows the
        // clear colour alone.
        auto middle = Pixel(px, 32, 60);
        EXPECT_GT(middle[0] + middle[1], 250);  // the clear colour, the picture or both: never black
    }
}

TEST_F(GraphicsDeviceTest, TexturePixelsReadBackAsTheyWereGiven) {
    // The renderer keeps the only copy of the pixels: variants and reduced levels read them back.
    const uint8_t rgba[] = {255, 0,  0,  255, 0, 255, 0, 128, 0,   0,   255, 0,
                            10,  20, 30, 255, 1, 2,   3, 4,   200, 100, 50,  255};
    auto texture = device->CreateTexture(3, 2, rgba, "mixed");
    ASSERT_TRUE(texture);
    std::vector<uint8_t> back = device->ReadTexturePixels(*texture);
    // 3 × 2 texels of four bytes, 24 in all, with no padding at the row ends.
    ASSERT_EQ(back.size(), sizeof rgba);
    for (size_t i = 0; i < back.size(); i += 4) {
        SCOPED_TRACE(i / 4);
        // Alpha must match exactly for each texel, including the partly and fully transparent
        // ones.
        EXPECT_EQ(back[i + 3], rgba[i + 3]);
        if (rgba[i + 3] != 255) continue;  // colour under partial alpha may be stored premultiplied
        for (size_t ch = 0; ch < 3; ++ch) EXPECT_EQ(back[i + ch], rgba[i + ch]);
    }
    // Reading leaves the frame and the drawing state as they were.
    device->Clear(Color::Hex(0x0000ff));
    // The result is dropped on purpose. What matters is that the blue clear from before the call
    // is still in the output afterwards.
    device->ReadTexturePixels(*texture);
    EXPECT_EQ(Pixel(device->ReadPixels(), 5, 5)[2], 255);
}

TEST_F(GraphicsDeviceTest, PicturesStoredSmallerKeepTheirDrawnSize) {
    // The process id keeps runs at the same time from writing the same file.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("honeycomb-scale-" + std::to_string(getpid()) + ".png");
    device.reset();  // one device at a time
    {
        // A device cleared to white doubles as a way to make a picture file. The inner scope ends
        // it before the fixture's device is created again.
        auto picture = GraphicsDevice::CreateHeadless(6, 4);
        picture->Clear(Color::White());
        ASSERT_TRUE(picture->SavePng(file.string()));
    }
    device = GraphicsDevice::CreateHeadless(64, 64);
    // The second argument multiplies the stored size: 6 × 4 texels count as a 12 × 8 picture.
    auto loaded = device->LoadTexture(file.string(), 2);
    // Removed before the checks, so a failed load leaves no file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width(), 12);
    EXPECT_EQ(loaded->height(), 8);
    EXPECT_EQ(loaded->texelWidth(), 6);
    EXPECT_EQ(loaded->texelHeight(), 4);
    // Drawn at its stored size it is one straight copy, filling exactly its rectangle.
    device->Clear(Color::Black());
    Vec2 corners[4];
    // Deliberately off the pixel grid. Rounding the left and right edges separately, 10.3 to 10
    // and 16.7 to 17, would fill seven columns, but the copy has to stay six wide.
    Quad(corners, {10.3f, 10.2f, 6.4f, 3.8f});
    device->DrawQuad(loaded.get(), corners, {0, 0, 1, 1}, Color::White());
    auto px = device->ReadPixels();
    int lit = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) lit += Pixel(px, x, y)[0] > 200;
    EXPECT_EQ(lit, 6 * 4);
}

TEST_F(GraphicsDeviceTest, OneColourPicturesStretchedFillTheirRectangleBlended) {
    // A 4 × 4 all-white picture at half alpha: a dimming mask, tinted and stretched.
    std::vector<uint8_t> rgba(4 * 4 * 4, 255);
    // Steps through the alpha bytes only; the colour stays white. 128 of 255 is about one half.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 128;
    auto mask = device->CreateTexture(4, 4, rgba.data(), "mask");
    // The mask's alpha halves what is drawn: red gives 128, and a further 0.5 in the tint gives
    // 64. Additive leaves the 0x40 red below and adds 128 blue. Multiply takes the tint's 0x80
    // times the colour below, 255 × 0.5 = 128, without the mask's alpha lightening it.
    struct Case {
        const char* name;
        Color tint;
        BlendMode blend;
        Color under;
        std::array<int, 3> expected;  // inside the rectangle
    } cases[] = {
        {"red at half alpha over black", Color::Hex(0xff0000), BlendMode::Alpha, Color::Black(), {128, 0, 0}},
        {"faded further", Color{1, 1, 1, 0.5f}, BlendMode::Alpha, Color::Black(), {64, 64, 64}},
        {"added", Color::Hex(0x0000ff), BlendMode::Additive, Color::Hex(0x400000), {64, 0, 128}},
        {"multiplied", Color::Hex(0x808080), BlendMode::Multiply, Color::Hex(0xffff00), {128, 128, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->Clear(c.under);
        Vec2 corners[4];
        Quad(corners, {10, 10, 30, 20});
        device->DrawQuad(mask.get(), corners, {0, 0, 1, 1}, c.tint, c.blend);
        auto px = device->ReadPixels();
        // The rectangle covers x 10..39 and y 10..29, so this is near its middle and the next
        // sample lies to its right.
        auto inside = Pixel(px, 25, 20);
        for (size_t ch = 0; ch < 3; ++ch) EXPECT_NEAR(inside[ch], c.expected[ch], 3) << ch;
        auto outside = Pixel(px, 45, 20);
        EXPECT_NEAR(outside[0], int(c.under.r * 255 + 0.5f), 1);
    }
}

TEST_F(GraphicsDeviceTest, LargePicturesGoWhenNothingHoldsThemSmallOnesStay) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("honeycomb-cache-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    device.reset();  // one device at a time
    // Each picture is made by its own device, gone at the end of the pass, while the fixture's
    // device is released.
    for (int size : {300, 4}) {
        auto picture = GraphicsDevice::CreateHeadless(size, size);
        picture->Clear(Color::White());
        ASSERT_TRUE(picture->SavePng((dir / (std::to_string(size) + ".png")).string()));
    }
    device = GraphicsDevice::CreateHeadless(64, 64);
    struct Case {
        const char* file;
        bool reloaded;
    } cases[] = {{"300.png", true}, {"4.png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = (dir / c.file).string();
        auto first = device->LoadTexture(path);
        ASSERT_TRUE(first);
        // Serials are compared instead of addresses, since a new texture could be placed where the
        // old one was.
        uint64_t serial = first->serial();
        EXPECT_EQ(device->LoadTexture(path)->serial(), serial);  // held: the same texture
        // Drops the test's only handle. The next load then shows whether the device still had the
        // picture: the same serial means it was kept, a new one that it was read again.
        first.reset();
        EXPECT_EQ(device->LoadTexture(path)->serial() != serial, c.reloaded);
        // Asked for at another scale, a file is loaded again at that scale.
        EXPECT_EQ(device->LoadTexture(path, 2)->width(), 2 * device->LoadTexture(path, 2)->texelWidth());
    }
    std::filesystem::remove_all(dir);
}

TEST_F(GraphicsDeviceTest, PicturesDecodedAheadLoadAsReadFromTheFile) {
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("honeycomb-ahead-" + std::to_string(getpid()) + ".png");
    std::filesystem::path missing = file.string() + ".missing.png";
    device.reset();  // one device at a time
    {
        auto picture = GraphicsDevice::CreateHeadless(5, 3);
        picture->Clear(Color::Hex(0x204080));
        ASSERT_TRUE(picture->SavePng(file.string()));
    }
    // Decoded before any device exists, as at start-up; a file that cannot be read is only logged when
    // it is loaded.
    GraphicsDevice::DecodeAhead(file.string());
    GraphicsDevice::DecodeAhead(missing.string());
    device = GraphicsDevice::CreateHeadless(8, 8);
    auto ahead = device->LoadTexture(file.string());
    EXPECT_FALSE(device->LoadTexture(missing.string()));
    ASSERT_TRUE(ahead);
    auto aheadPixels = device->ReadTexturePixels(*ahead);
    ahead.reset();
    device.reset();  // a new device keeps no picture: this one is read from the file
    device = GraphicsDevice::CreateHeadless(8, 8);
    auto read = device->LoadTexture(file.string());
    std::filesystem::remove(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->texelWidth(), 5);
    EXPECT_EQ(read->texelHeight(), 3);
    EXPECT_EQ(aheadPixels, device->ReadTexturePixels(*read));
    EXPECT_EQ(aheadPixels[0], 0x20);
}

TEST(HeadlessFrames, AFrameStartedFromTheSharedBeginningIsTheFrameDrawnWhole) {
    // Frames of see-through squares: a long shared beginning, then squares that move. Drawn one after
    // the other (later frames start from the pixels the shared drawings left) and each on a device of its
    // own, the frames must be the same.
    auto drawFrame = [](GraphicsDevice& device, const Texture& texture, int frame) {
        device.Clear(Color::Hex(0x203040));
        const int moved = frame == 3 ? 4 : 100;  // frame 3 differs early: its beginning is drawn again
        for (int i = 0; i < 14; ++i) {
            const float x = float(i % 7) * 8 + (i >= moved ? 1 : 0), y = float(i / 7) * 9;
            const Vec2 corners[4] = {{x, y}, {x + 12, y}, {x + 12, y + 12}, {x, y + 12}};
            device.DrawQuad(&texture, corners, {0, 0, 1, 1}, Color{1, 1, 1, 0.7f});
        }
        const float x = float(frame) * 5;
        const Vec2 corners[4] = {{x, 20}, {x + 30, 24}, {x + 26, 50}, {x - 4, 46}};
        device.DrawQuad(&texture, corners, {0, 0, 1, 1}, Color::White(), BlendMode::Additive);
    };
    auto texture = [](GraphicsDevice& device) {
        std::vector<uint8_t> rgba(8 * 8 * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = uint8_t(i * 7);
            rgba[i + 1] = uint8_t(200 - i);
            rgba[i + 2] = 90;
            rgba[i + 3] = uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : 140);
        }
        return device.CreateTexture(8, 8, rgba.data(), "squares");
    };
    constexpr int kFrames = 6;
    std::vector<std::vector<uint8_t>> inTurn;
    {
        auto device = GraphicsDevice::CreateHeadless(64, 64);
        auto t = texture(*device);
        for (int frame = 0; frame < kFrames; ++frame) {
            drawFrame(*device, *t, frame);
            inTurn.push_back(device->ReadPixels());
            device->Present();
        }
    }
    for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(frame);
        auto device = GraphicsDevice::CreateHeadless(64, 64);
        auto t = texture(*device);
        drawFrame(*device, *t, frame);
        EXPECT_EQ(device->ReadPixels(), inTurn[size_t(frame)]);
    }
}
