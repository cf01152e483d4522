#include "engine/SoftwareBlit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::soft;

namespace {

// A target of `width` × `height` pixels, all `fill`.
struct Target {
    int width, height;
    std::vector<uint32_t> data;
    Target(int w, int h, uint32_t fill) : width(w), height(h), data(size_t(w) * size_t(h), fill) {}
    Pixels pixels() { return {data.data(), width, height, width}; }
    uint32_t at(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
};

// One letter a pixel, row by row: '.' for `background`, else the letter itself.
std::string Letters(const Target& t, uint32_t background,
                    const std::vector<std::pair<uint32_t, char>>& names) {
    std::string out;
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            char c = t.at(x, y) == background ? '.' : '?';
            for (auto [value, name] : names)
                if (t.at(x, y) == value) c = name;
            out += c;
        }
        out += '/';
    }
    return out;
}

}  // namespace

TEST(SoftwareBlit, TexelsAndFillsLieOverWhatIsBeneathByTheirAlpha) {
    struct Case {
        uint32_t texel, beneath, expected;
    };
    const Case cases[] = {
        {0xFF123456, 0xFF0000FF, 0xFF123456},  // opaque: replaces
        {0x00FFFFFF, 0xFF0000FF, 0xFF0000FF},  // transparent: leaves
        {0x80FF0000, 0xFF0000FF, 0xFF80007F},  // half red over blue
        {0x80FF0000, 0x00000000, 0x80800000},  // over nothing: the alpha beneath grows to the texel's
        {0x40FFFFFF, 0x80000000, 0xA0404040},  // alpha 64 + 128 × 191 / 255, rounded
        {0xC0000000, 0xFFFFFFFF, 0xFF3F3F3F},
    };
    // Seven pixels: one run of four (four at a time) and three one by one.
    constexpr int kRow = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.texel << " over " << c.beneath);
        const std::vector<uint32_t> texels(kRow, c.texel);
        Target copied(kRow, 1, c.beneath), filled(kRow, 1, c.beneath);
        CopyPicture(copied.pixels(), {0, 0, kRow, 1}, 0, 0, texels.data(), kRow, {0, 0, kRow, 1},
                    Blend::Alpha);
        FillRect(filled.pixels(), {0, 0, kRow, 1}, {0, 0, kRow, 1}, c.texel, Blend::Alpha);
        for (int x = 0; x < kRow; ++x) {
            EXPECT_EQ(copied.at(x, 0), c.expected) << "copy, pixel " << x;
            EXPECT_EQ(filled.at(x, 0), c.expected) << "fill, pixel " << x;
        }
    }
    // All of them side by side: runs of four that mix opaque, transparent and see-through texels.
    std::vector<uint32_t> texels, expected;
    for (int repeat = 0; repeat < 2; ++repeat)
        for (const Case& c : cases) {
            texels.push_back(c.texel);
            expected.push_back(c.expected);
        }
    const int n = int(texels.size());
    Target mixed(n, 1, 0);
    for (int x = 0; x < n; ++x) mixed.data[size_t(x)] = cases[size_t(x) % std::size(cases)].beneath;
    CopyPicture(mixed.pixels(), {0, 0, n, 1}, 0, 0, texels.data(), n, {0, 0, n, 1}, Blend::Alpha);
    EXPECT_EQ(mixed.data, expected);
}

TEST(SoftwareBlit, CopiesAndFillsStayInsideTheClipAndTheTarget) {
    // A 3 × 2 picture: a b c over d e f, opaque; the target 5 × 4.
    const uint32_t a = 0xFF0000A0, b = 0xFF0000B0, c = 0xFF0000C0, d = 0xFF0000D0, e = 0xFF0000E0,
                   f = 0xFF0000F0, bg = 0xFF000000;
    const uint32_t picture[] = {a, b, c, d, e, f};
    const std::vector<std::pair<uint32_t, char>> names = {{a, 'a'}, {b, 'b'}, {c, 'c'},
                                                          {d, 'd'}, {e, 'e'}, {f, 'f'}};
    struct Case {
        const char* name;
        int x, y;
        IntRect clip, from;
        const char* expected;
    };
    const Case cases[] = {
        {"inside", 1, 1, {0, 0, 5, 4}, {0, 0, 3, 2}, "...../.abc./.def./...../"},
        {"past the top left", -1, -1, {0, 0, 5, 4}, {0, 0, 3, 2}, "ef.../...../...../...../"},
        {"past the bottom right", 3, 3, {0, 0, 5, 4}, {0, 0, 3, 2}, "...../...../...../...ab/"},
        {"clipped", 1, 1, {2, 0, 5, 2}, {0, 0, 3, 2}, "...../..bc./...../...../"},
        {"a clip wider than the target", 3, 0, {-9, -9, 99, 99}, {0, 0, 3, 2}, "...ab/...de/...../...../"},
        {"empty clip", 1, 1, {2, 2, 2, 4}, {0, 0, 3, 2}, "...../...../...../...../"},
        {"part of the picture", 0, 0, {0, 0, 5, 4}, {1, 1, 3, 2}, "ef.../...../...../...../"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (Blend blend : {Blend::None, Blend::Alpha}) {
            Target t(5, 4, bg);
            CopyPicture(t.pixels(), k.clip, k.x, k.y, picture, 3, k.from, blend);
            EXPECT_EQ(Letters(t, bg, names), k.expected);
        }
        // A fill of the same place and size (of the whole picture) covers the same pixels.
        if (k.from.x0 != 0) continue;
        std::string expected = k.expected;
        for (char& ch : expected)
            if (ch >= 'a' && ch <= 'f') ch = 'x';
        for (Blend blend : {Blend::None, Blend::Alpha}) {
            Target t(5, 4, bg);
            FillRect(t.pixels(), k.clip, {k.x, k.y, k.x + 3, k.y + 2}, 0xFF00FF00, blend);
            EXPECT_EQ(Letters(t, bg, {{0xFF00FF00, 'x'}}), expected);
        }
    }
}

TEST(SoftwareBlit, MirroredAndTurnedPicturesLandWhereTheirCornersSay) {
    const uint32_t a = 0xFF0000A0, b = 0xFF0000B0, c = 0xFF0000C0, d = 0xFF0000D0, e = 0xFF0000E0,
                   f = 0xFF0000F0, bg = 0xFF000000;
    const uint32_t picture[] = {a, b, c, d, e, f};
    const std::vector<std::pair<uint32_t, char>> names = {{a, 'a'}, {b, 'b'}, {c, 'c'},
                                                          {d, 'd'}, {e, 'e'}, {f, 'f'}};
    // The picture's corners a (top left), b (top right) and d (bottom left) on the target.
    struct Case {
        const char* name;
        Vec2 a, b, d;
        float u0, v0, u1, v1;
        int width, height;
        const char* expected;
    };
    const Case cases[] = {
        {"upright", {0, 0}, {3, 0}, {0, 2}, 0, 0, 3, 2, 3, 2, "abc/def/"},
        {"left to right", {0, 0}, {3, 0}, {0, 2}, 3, 0, 0, 2, 3, 2, "cba/fed/"},
        {"upside down", {0, 0}, {3, 0}, {0, 2}, 0, 2, 3, 0, 3, 2, "def/abc/"},
        {"both", {0, 0}, {3, 0}, {0, 2}, 3, 2, 0, 0, 3, 2, "fed/cba/"},
        {"a quarter turn", {2, 0}, {2, 3}, {0, 0}, 0, 0, 3, 2, 2, 3, "da/eb/fc/"},
        {"a quarter turn back", {0, 3}, {0, 0}, {2, 3}, 0, 0, 3, 2, 2, 3, "cf/be/ad/"},
    };
    for (const Case& k : cases)
        for (Blend blend : {Blend::None, Blend::Alpha}) {
            SCOPED_TRACE(k.name);
            Target t(k.width, k.height, bg);
            Draw draw;
            draw.a = k.a;
            draw.b = k.b;
            draw.d = k.d;
            draw.u0 = k.u0;
            draw.v0 = k.v0;
            draw.u1 = k.u1;
            draw.v1 = k.v1;
            draw.bounds = {0, 0, 3, 2};
            draw.blend = blend;
            EXPECT_EQ(DrawPicture(t.pixels(), {0, 0, k.width, k.height}, picture, 3, draw), 6);
            EXPECT_EQ(Letters(t, bg, names), k.expected);
        }
}

TEST(SoftwareBlit, FilteredPicturesMixNeighbouringTexelsAndHoldTheirEdges) {
    // A black and a white texel stretched over a row; past the middle of either end texel the row holds
    // its colour.
    const uint32_t picture[] = {0xFF000000, 0xFFFFFFFF};
    struct Case {
        int width;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {3, {0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF}},
        {4, {0xFF000000, 0xFF3F3F3F, 0xFFBFBFBF, 0xFFFFFFFF}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        Target t(k.width, 1, 0xFF00FF00);
        Draw draw;
        draw.a = {0, 0};
        draw.b = {float(k.width), 0};
        draw.d = {0, 1};
        draw.u1 = 2;
        draw.v1 = 1;
        draw.bounds = {0, 0, 2, 1};
        draw.blend = Blend::None;
        draw.linear = true;
        DrawPicture(t.pixels(), {0, 0, k.width, 1}, picture, 2, draw);
        EXPECT_EQ(t.data, k.expected);
    }
}

TEST(SoftwareBlit, ATintMultipliesTheTexelBeforeItIsLaidDown) {
    struct Case {
        uint32_t tint;
        Blend blend;
        uint32_t texel, beneath, expected;
    };
    const Case cases[] = {
        {0x80FFFFFF, Blend::Alpha, 0xFFFF0000, 0xFF0000FF, 0xFF80007F},  // half see-through red over blue
        {0x80FFFFFF, Blend::None, 0xFFFF0000, 0xFF0000FF, 0x80FF0000},   // replaces, alpha and all
        {0x00FFFFFF, Blend::Alpha, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF},  // invisible
        {0xFF808080, Blend::Alpha, 0xFFFFFFFF, 0xFF000000, 0xFF808080},  // grey
        {0xFFFFFFFF, Blend::Additive, 0x80404040, 0xFF102030, 0xFF304050},
    };
    // One texel stretched over five pixels: two pairs and one more.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.tint << " " << k.texel);
        Target t(5, 1, k.beneath);
        Draw draw;
        draw.a = {0, 0};
        draw.b = {5, 0};
        draw.d = {0, 1};
        draw.u1 = 1;
        draw.v1 = 1;
        draw.bounds = {0, 0, 1, 1};
        draw.tint = k.tint;
        draw.blend = k.blend;
        DrawPicture(t.pixels(), {0, 0, 5, 1}, &k.texel, 1, draw);
        EXPECT_EQ(t.data, std::vector<uint32_t>(5, k.expected));
    }
}

namespace {

// Texels of every kind: clear, solid and see-through, in long and short stretches, from a fixed seed.
std::vector<uint32_t> MixedTexels(int width, int height, uint32_t seed) {
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    for (size_t i = 0; i < out.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t colour = seed >> 8 & 0x00FFFFFF;
        const size_t stretch = (i % size_t(width)) / 10;  // ten texels of a kind, then another
        const uint32_t alpha = stretch % 4 == 0 ? 0 : stretch % 4 == 1 ? 255 : seed >> 24;
        out[i] = alpha << 24 | colour;
    }
    return out;
}

}  // namespace

TEST(SoftwareBlit, VectorStepsLayTexelsExactlyAsTheScalarFormDoes) {
    // Each draw is made whole (vector steps) and again one pixel column at a time, where every row is a
    // single pixel laid by the scalar form; both must give the same pixels.
    constexpr int kW = 37, kH = 6;
    const std::vector<uint32_t> texels = MixedTexels(kW, kH, 7);
    const std::vector<uint32_t> beneath = MixedTexels(kW * 2, kH * 2, 11);
    struct Shape {
        const char* name;
        Vec2 a, b, d;
        bool linear;
    };
    // Steps of whole or half texels, so that both ways sample the same texels.
    const Shape shapes[] = {
        {"upright", {0, 0}, {kW, 0}, {0, kH}, false},
        {"quarter turn", {kH, 0}, {kH, kW}, {0, 0}, false},
        {"twice the size, filtered", {0, 0}, {2 * kW, 0}, {0, 2 * kH}, true},
    };
    const uint32_t tints[] = {0xFFFFFFFF, 0x80FFFFFF, 0xC080FF40};
    for (const Shape& shape : shapes)
        for (Blend blend : {Blend::None, Blend::Alpha, Blend::Additive})
            for (uint32_t tint : tints) {
                SCOPED_TRACE(testing::Message()
                             << shape.name << ", blend " << int(blend) << ", tint " << std::hex << tint);
                Draw draw;
                draw.a = shape.a, draw.b = shape.b, draw.d = shape.d;
                draw.u1 = kW, draw.v1 = kH;
                draw.bounds = {0, 0, kW, kH};
                draw.tint = tint;
                draw.blend = blend;
                draw.linear = shape.linear;
                Target whole(kW * 2, kH * 2, 0), columns(kW * 2, kH * 2, 0);
                whole.data = columns.data = beneath;
                DrawPicture(whole.pixels(), {0, 0, kW * 2, kH * 2}, texels.data(), kW, draw);
                for (int x = 0; x < kW * 2; ++x)
                    DrawPicture(columns.pixels(), {x, 0, x + 1, kH * 2}, texels.data(), kW, draw);
                EXPECT_EQ(whole.data, columns.data);
            }
}

TEST(SoftwareBlit, CopiesByRunsLayTexelsAsCopiesTexelByTexel) {
    constexpr int kW = 45, kH = 4;
    const std::vector<uint32_t> texels = MixedTexels(kW, kH, 3);
    const RowRuns runs = RowRuns::Of(texels.data(), kW, kW, kH);
    // The runs cover each row once, left to right, and no clear or solid run is shorter than the least.
    for (int y = 0; y < kH; ++y) {
        int x = 0;
        for (const RowRuns::Run& run : runs.row(y)) {
            EXPECT_EQ(run.x0, x);
            if (run.kind != RowRuns::Kind::Mixed) {
                EXPECT_GE(run.x1 - run.x0, RowRuns::kShortest);
            }
            x = run.x1;
        }
        EXPECT_EQ(x, kW);
    }
    EXPECT_TRUE(runs.row(kH).empty());
    struct Case {
        const char* name;
        int x, y;
        IntRect clip, from;
    } cases[] = {
        {"whole", 2, 1, {0, 0, 60, 8}, {0, 0, kW, kH}},
        {"part of the picture", 0, 0, {0, 0, 60, 8}, {7, 1, 38, 4}},
        {"clipped in a run", 2, 0, {13, 1, 41, 3}, {0, 0, kW, kH}},
        {"past the left edge", -9, 2, {0, 0, 60, 8}, {0, 0, kW, kH}},
    };
    const std::vector<uint32_t> beneath = MixedTexels(60, 8, 5);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Target byRuns(60, 8, 0), plain(60, 8, 0), oneByOne(60, 8, 0);
        byRuns.data = plain.data = oneByOne.data = beneath;
        CopyPicture(byRuns.pixels(), k.clip, k.x, k.y, texels.data(), kW, k.from, Blend::Alpha, &runs);
        CopyPicture(plain.pixels(), k.clip, k.x, k.y, texels.data(), kW, k.from, Blend::Alpha);
        for (int x = 0; x < 60; ++x)
            CopyPicture(oneByOne.pixels(),
                        {std::max(x, k.clip.x0), k.clip.y0, std::min(x + 1, k.clip.x1), k.clip.y1}, k.x, k.y,
                        texels.data(), kW, k.from, Blend::Alpha);
        EXPECT_EQ(byRuns.data, oneByOne.data);
        EXPECT_EQ(plain.data, oneByOne.data);
    }
}
