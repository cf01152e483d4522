#include "engine/SoftwareBlit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine::soft {

namespace {

// x × y / 255, rounded, for x and y in 0..255 (and sums of two such products).
inline uint32_t Div255(uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// Channels a and b mixed by w / 256 (w in 0..256), two channels at a time in 16-bit lanes.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t k = 256 - w;
    uint32_t rb = (((a & 0x00FF00FF) * k + (b & 0x00FF00FF) * w) >> 8) & 0x00FF00FF;
    uint32_t ag = (((a >> 8) & 0x00FF00FF) * k + ((b >> 8) & 0x00FF00FF) * w) & 0xFF00FF00;
    return rb | ag;
}

// How a texel's channels are multiplied before it is laid down.
enum class Tint {
    None,    // white and opaque
    Alpha,   // white, see-through: alpha only
    Colour,  // every channel
};

// Lays texel `c` (tinted as `kTint` says by `tint`) on `out` as `kBlend` says. Two channels at a time, in
// 16-bit lanes.
template <Blend kBlend, Tint kTint>
inline void Put(uint32_t& out, uint32_t c, uint32_t tint) {
    uint32_t a = c >> 24;
    if constexpr (kBlend != Blend::None)
        if (a == 0) return;
    if constexpr (kTint == Tint::Alpha) a = Div255(a * (tint >> 24));
    if constexpr (kTint == Tint::Colour) {
        a = Div255(a * (tint >> 24));
        c = Div255(((c >> 16) & 0xFF) * ((tint >> 16) & 0xFF)) << 16 |
            Div255(((c >> 8) & 0xFF) * ((tint >> 8) & 0xFF)) << 8 | Div255((c & 0xFF) * (tint & 0xFF));
    }
    if constexpr (kBlend == Blend::None) {
        out = a << 24 | (c & 0x00FFFFFF);
        return;
    }
    if (a == 0) return;
    const uint32_t d = out;
    if constexpr (kBlend == Blend::Additive) {
        uint32_t r = std::min(255u, ((d >> 16) & 0xFF) + Div255(((c >> 16) & 0xFF) * a));
        uint32_t g = std::min(255u, ((d >> 8) & 0xFF) + Div255(((c >> 8) & 0xFF) * a));
        uint32_t b = std::min(255u, (d & 0xFF) + Div255((c & 0xFF) * a));
        out = (d & 0xFF000000) | r << 16 | g << 8 | b;
        return;
    }
    if (a == 255) {
        out = 0xFF000000 | c;
        return;
    }
    const uint32_t k = 255 - a;
    // Red and blue in one word; green and, in place of alpha, 255 in the other, so that the alpha beneath
    // becomes a + alpha × (1 - a).
    uint32_t rb = (c & 0x00FF00FF) * a + (d & 0x00FF00FF) * k + 0x00800080;
    uint32_t ag = (0x00FF0000 | ((c >> 8) & 0xFF)) * a + ((d >> 8) & 0x00FF00FF) * k + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
    out = rb | ag;
}

// Two pixels at a time, a channel to each 16-bit lane (GCC and Clang vector extensions: SSE2 on x86, NEON on
// ARM). Little-endian: a pixel's bytes are blue, green, red, alpha.
static_assert(std::endian::native == std::endian::little);
using Lanes = uint16_t __attribute__((vector_size(16)));
using Bytes = uint8_t __attribute__((vector_size(8)));

inline Lanes Load2(const uint32_t* p) {
    Bytes b;
    std::memcpy(&b, p, sizeof b);
    return __builtin_convertvector(b, Lanes);
}

inline void Store2(uint32_t* p, Lanes v) {
    const Bytes b = __builtin_convertvector(v, Bytes);
    std::memcpy(p, &b, sizeof b);
}

// x / 255 rounded in each lane, for x up to 255 × 255 (as Div255).
inline Lanes Div255(Lanes v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// Two texels `s` (tinted as `kTint` says by `tint`) laid on two pixels as `kBlend` says, exactly as Put lays
// each. With their alpha lane counted as 255, the over formula also gives the texel for alpha 255 and the
// pixel beneath for alpha 0: no case of its own.
template <Blend kBlend, Tint kTint>
inline void PutTwo(uint32_t* out, Lanes s, uint32_t tint) {
    constexpr Lanes kAlpha{0, 0, 0, 0xFFFF, 0, 0, 0, 0xFFFF};
    // Each channel times the tint's, rounded as Put rounds it.
    if constexpr (kTint == Tint::Colour) {
        const Lanes t = Load2(std::array<uint32_t, 2>{tint, tint}.data());
        s = Div255(s * t);
    }
    Lanes a = __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7);
    if constexpr (kTint == Tint::Alpha) a = Div255(a * uint16_t(tint >> 24));
    if constexpr (kBlend == Blend::None) {
        Store2(out, (s & ~kAlpha) | (a & kAlpha));
    } else if constexpr (kBlend == Blend::Additive) {
        // The colour times its alpha added to the pixel's, at most 255; the alpha beneath stays.
        const Lanes sum = Load2(out) + (Div255(s * a) & ~kAlpha);
        const auto over = Lanes(sum > 255);
        Store2(out, (sum & ~over) | (over & 255));
    } else {
        Store2(out, Div255((s | (kAlpha & 255)) * a + Load2(out) * (255 - a)));
    }
}

// Four pixels at a time, a channel to each 16-bit lane: two SSE2 registers, or one where the row functions
// below are built for AVX2 as well.
using Lanes4 = uint16_t __attribute__((vector_size(32)));
using Bytes4 = uint8_t __attribute__((vector_size(16)));

// Four texels laid over four pixels by their alpha, exactly as Put<Blend::Alpha, Tint::None> lays each.
// (Written in one piece: a 32-byte vector passed between functions would depend on whether AVX is on.)
inline void Over4(uint32_t* out, const uint32_t* in) {
    Bytes4 sb, db;
    std::memcpy(&sb, in, sizeof sb);
    std::memcpy(&db, out, sizeof db);
    const Lanes4 s = __builtin_convertvector(sb, Lanes4), d = __builtin_convertvector(db, Lanes4);
    const Lanes4 a = __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    const Lanes4 c = s | Lanes4{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    Lanes4 v = c * a + d * (255 - a) + 128;
    v = (v + (v >> 8)) >> 8;
    const Bytes4 result = __builtin_convertvector(v, Bytes4);
    std::memcpy(out, &result, sizeof result);
}

// The row functions that blend are also built for AVX2 on x86-64 (chosen when the program starts, by the
// processor), where a step of Over4 is one instruction each instead of two.
#if defined(__x86_64__) && defined(__linux__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define HONEYCOMB_WIDE_ROWS __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef HONEYCOMB_WIDE_ROWS
#define HONEYCOMB_WIDE_ROWS
#endif

// Texels laid over pixels by their alpha, four at a time, the last few one by one (Put, the scalar form
// every vector step matches).
HONEYCOMB_WIDE_ROWS void OverSpan(uint32_t* out, const uint32_t* in, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) Over4(out + i, in + i);
    for (; i < count; ++i) Put<Blend::Alpha, Tint::None>(out[i], in[i], 0xFFFFFFFF);
}

// A row of texels laid over a row of pixels by their alpha, for pictures without RowRuns. Runs of four
// opaque texels are copied and runs of four transparent ones skipped without reading the pixels beneath.
HONEYCOMB_WIDE_ROWS void OverRow(uint32_t* out, const uint32_t* in, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint32_t all = in[i] & in[i + 1] & in[i + 2] & in[i + 3];
        const uint32_t any = in[i] | in[i + 1] | in[i + 2] | in[i + 3];
        if (all >> 24 == 255)
            std::memcpy(out + i, in + i, 4 * sizeof(uint32_t));
        else if (any >> 24 != 0)
            Over4(out + i, in + i);
    }
    for (; i < count; ++i) Put<Blend::Alpha, Tint::None>(out[i], in[i], 0xFFFFFFFF);
}

// Texels [sx0, sx1) of a picture's row laid over `out` (which takes texel sx0) by their alpha, run by run.
void OverRuns(uint32_t* out, const uint32_t* in, int sx0, int sx1, std::span<const RowRuns::Run> runs) {
    for (const RowRuns::Run& run : runs) {
        const int a = std::max(run.x0, sx0), b = std::min(run.x1, sx1);
        if (a >= b) continue;
        if (run.kind == RowRuns::Kind::Solid)
            std::memcpy(out + (a - sx0), in + a, size_t(b - a) * sizeof(uint32_t));
        else if (run.kind == RowRuns::Kind::Mixed)
            OverSpan(out + (a - sx0), in + a, b - a);
    }
}

struct Source {
    const uint32_t* texels;
    int pitch;
    int x0, y0, x1, y1;  // inclusive texel bounds
    int RowIndex(int y) const { return std::clamp(y, y0, y1); }
    const uint32_t* RowAt(int y) const { return texels + size_t(RowIndex(y)) * size_t(pitch); }
};

// One target row of a turned picture: u and v (16.16 texels) both change along it. Nearest texel.
template <Blend kBlend, Tint kTint>
void TurnedRow(uint32_t* out, int count, int32_t u, int32_t v, int32_t du, int32_t dv, const Source& src,
               uint32_t tint) {
    const Source local = src;
    auto texel = [&local](int32_t tu, int32_t tv) {
        return local.RowAt(tv >> 16)[std::clamp(tu >> 16, local.x0, local.x1)];
    };
    int i = 0;
    for (; i + 2 <= count; i += 2, u += 2 * du, v += 2 * dv) {
        const uint32_t two[2] = {texel(u, v), texel(u + du, v + dv)};
        if constexpr (kBlend != Blend::None)
            if ((two[0] | two[1]) >> 24 == 0) continue;  // both transparent
        PutTwo<kBlend, kTint>(out + i, Load2(two), tint);
    }
    if (i < count) Put<kBlend, kTint>(out[i], texel(u, v), tint);
}

// One target row of an upright picture: v is the same all along it.
template <Blend kBlend, Tint kTint, bool kLinear>
void UprightRow(uint32_t* out, int count, int32_t u, int32_t v, int32_t du, const Source& src, uint32_t tint,
                std::vector<uint32_t>& scratch) {
    const int x0 = src.x0, x1 = src.x1;
    if constexpr (!kLinear) {
        const int y = src.RowIndex(v >> 16);
        const uint32_t* row = src.texels + size_t(y) * size_t(src.pitch);
        int i = 0;
        for (; i + 2 <= count; i += 2, u += 2 * du) {
            const uint32_t two[2] = {row[std::clamp(u >> 16, x0, x1)],
                                     row[std::clamp((u + du) >> 16, x0, x1)]};
            if constexpr (kBlend != Blend::None)
                if ((two[0] | two[1]) >> 24 == 0) continue;  // both transparent
            PutTwo<kBlend, kTint>(out + i, Load2(two), tint);
        }
        if (i < count) Put<kBlend, kTint>(out[i], row[std::clamp(u >> 16, x0, x1)], tint);
    } else {
        // The two source rows mixed once per texel column, then each pixel mixes two neighbouring columns.
        // The columns are padded with a copy of the first and of the last, so that a pixel past either end
        // mixes the end column with itself.
        u -= 0x8000;
        v -= 0x8000;
        const uint32_t* ra = src.RowAt(v >> 16);
        const uint32_t* rb = src.RowAt((v >> 16) + 1);
        const auto wy = uint16_t((uint32_t(v) >> 8) & 0xFF);
        const int32_t last = u + du * (count - 1);
        const int c0 = std::clamp(std::min(u, last) >> 16, x0, x1);
        const int c1 = std::clamp((std::max(u, last) >> 16) + 1, x0, x1);
        scratch.resize(size_t(c1 - c0 + 4));
        uint32_t* column = scratch.data() + 1 - c0;  // column[c0 - 1] .. column[c1 + 1]
        int x = c0;
        for (; x + 2 <= c1 + 1; x += 2)
            Store2(column + x, (Load2(ra + x) * uint16_t(256 - wy) + Load2(rb + x) * wy) >> 8);
        for (; x <= c1; ++x) column[x] = Lerp(ra[x], rb[x], wy);
        column[c0 - 1] = column[c0];
        column[c1 + 1] = column[c1];
        auto mix = [&](int32_t at) {
            const int xa = std::clamp(at >> 16, c0 - 1, c1);
            const auto wx = uint16_t((uint32_t(at) >> 8) & 0xFF);
            return Load2(column + xa) * Lanes{uint16_t(256 - wx),
                                              uint16_t(256 - wx),
                                              uint16_t(256 - wx),
                                              uint16_t(256 - wx),
                                              wx,
                                              wx,
                                              wx,
                                              wx};
        };
        int i = 0;
        for (; i + 2 <= count; i += 2, u += 2 * du) {
            const Lanes p = mix(u), q = mix(u + du);
            const Lanes mixed = (__builtin_shufflevector(p, q, 0, 1, 2, 3, 8, 9, 10, 11) +
                                 __builtin_shufflevector(p, q, 4, 5, 6, 7, 12, 13, 14, 15)) >>
                                8;
            PutTwo<kBlend, kTint>(out + i, mixed, tint);
        }
        if (i < count) {
            const int xa = u >> 16;
            const uint32_t wx = (uint32_t(u) >> 8) & 0xFF;
            Put<kBlend, kTint>(
                out[i], Lerp(column[std::clamp(xa, c0, c1)], column[std::clamp(xa + 1, c0, c1)], wx), tint);
        }
    }
}

struct Rows {
    void (*turned)(uint32_t*, int, int32_t, int32_t, int32_t, int32_t, const Source&, uint32_t);
    void (*upright)(uint32_t*, int, int32_t, int32_t, int32_t, const Source&, uint32_t,
                    std::vector<uint32_t>&);
};

template <Blend kBlend, Tint kTint>
Rows RowsFor(bool linear) {
    return {TurnedRow<kBlend, kTint>,
            linear ? UprightRow<kBlend, kTint, true> : UprightRow<kBlend, kTint, false>};
}

template <Blend kBlend>
Rows RowsFor(Tint tint, bool linear) {
    switch (tint) {
        case Tint::None:
            return RowsFor<kBlend, Tint::None>(linear);
        case Tint::Alpha:
            return RowsFor<kBlend, Tint::Alpha>(linear);
        case Tint::Colour:
            break;
    }
    return RowsFor<kBlend, Tint::Colour>(linear);
}

// The x range [lo, hi) of a row where value + x * slope lies in [0, 1).
void Narrow(double value, double slope, double& lo, double& hi) {
    if (slope == 0) {
        if (value < 0 || value >= 1) hi = lo;
        return;
    }
    double first = -value / slope, last = (1 - value) / slope;
    if (slope < 0) std::swap(first, last);
    lo = std::max(lo, first);
    hi = std::min(hi, last);
}

}  // namespace

int64_t DrawPicture(const Pixels& target, IntRect clip, const uint32_t* texels, int sourcePitch,
                    const Draw& draw) {
    clip.x0 = std::max(clip.x0, 0);
    clip.y0 = std::max(clip.y0, 0);
    clip.x1 = std::min(clip.x1, target.width);
    clip.y1 = std::min(clip.y1, target.height);
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1 || !texels) return 0;
    if (draw.bounds.x0 >= draw.bounds.x1 || draw.bounds.y0 >= draw.bounds.y1) return 0;
    const double abx = double(draw.b.x) - draw.a.x, aby = double(draw.b.y) - draw.a.y;
    const double adx = double(draw.d.x) - draw.a.x, ady = double(draw.d.y) - draw.a.y;
    const double det = abx * ady - aby * adx;
    if (std::abs(det) < 1e-9) return 0;
    // s along a-b and t along a-d, both 0..1 over the picture, as functions of the pixel centre.
    const double dsdx = ady / det, dtdx = -aby / det;
    const double dsdy = -adx / det, dtdy = abx / det;
    const double du = double(draw.u1) - draw.u0, dv = double(draw.v1) - draw.v0;

    const float cx = draw.b.x + draw.d.x - draw.a.x, cy = draw.b.y + draw.d.y - draw.a.y;
    const float minY = std::min({draw.a.y, draw.b.y, draw.d.y, cy});
    const float maxY = std::max({draw.a.y, draw.b.y, draw.d.y, cy});
    const float minX = std::min({draw.a.x, draw.b.x, draw.d.x, cx});
    const float maxX = std::max({draw.a.x, draw.b.x, draw.d.x, cx});
    const int y0 = std::max(clip.y0, int(std::floor(minY))), y1 = std::min(clip.y1, int(std::ceil(maxY)));
    const int xMin = std::max(clip.x0, int(std::floor(minX))), xMax = std::min(clip.x1, int(std::ceil(maxX)));

    const Source source{texels,         sourcePitch,        draw.bounds.x0,
                        draw.bounds.y0, draw.bounds.x1 - 1, draw.bounds.y1 - 1};
    const Tint tint = draw.tint == 0xFFFFFFFF                  ? Tint::None
                      : (draw.tint & 0x00FFFFFF) == 0x00FFFFFF ? Tint::Alpha
                                                               : Tint::Colour;
    const Rows rows = draw.blend == Blend::None       ? RowsFor<Blend::None>(tint, draw.linear)
                      : draw.blend == Blend::Additive ? RowsFor<Blend::Additive>(tint, draw.linear)
                                                      : RowsFor<Blend::Alpha>(tint, draw.linear);
    // Upright: v changes only from row to row. Turned pictures take the nearest texel.
    const bool upright = std::abs(dtdx * dv) < 1e-9;
    static thread_local std::vector<uint32_t> scratch;
    constexpr double kFixed = 65536;
    const auto stepU = int32_t(std::lround(dsdx * du * kFixed)),
               stepV = int32_t(std::lround(dtdx * dv * kFixed));
    int64_t drawn = 0;
    for (int y = y0; y < y1; ++y) {
        // s and t at the centre of pixel (0, y).
        const double py = y + 0.5 - draw.a.y, px = 0.5 - draw.a.x;
        const double s0 = px * dsdx + py * dsdy, t0 = px * dtdx + py * dtdy;
        double lo = xMin, hi = xMax;
        Narrow(s0, dsdx, lo, hi);
        Narrow(t0, dtdx, lo, hi);
        const int xs = std::max(xMin, int(std::ceil(lo))), xe = std::min(xMax, int(std::ceil(hi)));
        if (xs >= xe) continue;
        const double s = s0 + xs * dsdx, t = t0 + xs * dtdx;
        const auto u = int32_t(std::lround((draw.u0 + s * du) * kFixed));
        const auto v = int32_t(std::lround((draw.v0 + t * dv) * kFixed));
        uint32_t* out = target.data + size_t(y) * size_t(target.pitch) + size_t(xs);
        if (upright)
            rows.upright(out, xe - xs, u, v, stepU, source, draw.tint, scratch);
        else
            rows.turned(out, xe - xs, u, v, stepU, stepV, source, draw.tint);
        drawn += xe - xs;
    }
    return drawn;
}

RowRuns RowRuns::Of(const uint32_t* texels, int pitch, int width, int height) {
    RowRuns out;
    out._rowStart.reserve(size_t(std::max(height, 0)) + 1);
    auto kindOf = [](uint32_t texel) {
        const uint32_t a = texel >> 24;
        return a == 0 ? Kind::Clear : a == 255 ? Kind::Solid : Kind::Mixed;
    };
    for (int y = 0; y < height; ++y) {
        out._rowStart.push_back(uint32_t(out._runs.size()));
        const uint32_t* row = texels + size_t(y) * size_t(pitch);
        const size_t first = out._runs.size();
        // Runs of one kind, then short clear and solid runs merged into the blended ones about them.
        for (int x = 0; x < width;) {
            const Kind kind = kindOf(row[x]);
            int end = x + 1;
            while (end < width && kindOf(row[end]) == kind) ++end;
            Run run{x, end, kind};
            if (kind != Kind::Mixed && end - x < kShortest) run.kind = Kind::Mixed;
            if (out._runs.size() > first && out._runs.back().kind == run.kind)
                out._runs.back().x1 = end;
            else
                out._runs.push_back(run);
            x = end;
        }
    }
    out._rowStart.push_back(uint32_t(out._runs.size()));
    out._runs.shrink_to_fit();
    return out;
}

int64_t CopyPicture(const Pixels& target, IntRect clip, int x, int y, const uint32_t* source, int sourcePitch,
                    IntRect from, Blend blend, const RowRuns* runs) {
    const int x0 = std::max({clip.x0, x, 0}), x1 = std::min({clip.x1, x + from.x1 - from.x0, target.width});
    const int y0 = std::max({clip.y0, y, 0}), y1 = std::min({clip.y1, y + from.y1 - from.y0, target.height});
    if (x0 >= x1 || y0 >= y1 || !source) return 0;
    const int sx0 = from.x0 + x0 - x, sx1 = sx0 + (x1 - x0);
    for (int row = y0; row < y1; ++row) {
        uint32_t* out = target.data + size_t(row) * size_t(target.pitch) + size_t(x0);
        const int sy = from.y0 + row - y;
        const uint32_t* in = source + size_t(sy) * size_t(sourcePitch);
        if (blend == Blend::None)
            std::memcpy(out, in + sx0, size_t(x1 - x0) * sizeof(uint32_t));
        else if (runs)
            OverRuns(out, in, sx0, sx1, runs->row(sy));
        else
            OverRow(out, in + sx0, x1 - x0);
    }
    return int64_t(x1 - x0) * (y1 - y0);
}

void FillRect(const Pixels& target, IntRect clip, IntRect rect, uint32_t argb, Blend blend) {
    const int x0 = std::max({clip.x0, rect.x0, 0}), x1 = std::min({clip.x1, rect.x1, target.width});
    const int y0 = std::max({clip.y0, rect.y0, 0}), y1 = std::min({clip.y1, rect.y1, target.height});
    if (x0 >= x1 || y0 >= y1) return;
    const uint32_t a = argb >> 24;
    if (blend == Blend::None || (blend == Blend::Alpha && a == 255)) {
        const uint32_t value = blend == Blend::None ? argb : argb | 0xFF000000;
        for (int y = y0; y < y1; ++y)
            std::fill_n(target.data + size_t(y) * size_t(target.pitch) + x0, x1 - x0, value);
        return;
    }
    if (a == 0) return;
    if (blend == Blend::Additive) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = target.data + size_t(y) * size_t(target.pitch);
            for (int x = x0; x < x1; ++x) Put<Blend::Additive, Tint::None>(row[x], argb, 0xFFFFFFFF);
        }
        return;
    }
    // The colour's share is the same for every pixel: worked out once, two pixels at a time.
    const Lanes c = Load2(std::array<uint32_t, 2>{argb | 0xFF000000, argb | 0xFF000000}.data());
    const Lanes share = c * uint16_t(a) + 128;
    const auto k = uint16_t(255 - a);
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = target.data + size_t(y) * size_t(target.pitch);
        int x = x0;
        for (; x + 2 <= x1; x += 2) {
            Lanes v = Load2(row + x) * k + share;
            Store2(row + x, (v + (v >> 8)) >> 8);
        }
        if (x < x1) Put<Blend::Alpha, Tint::None>(row[x], argb, 0xFFFFFFFF);
    }
}

}  // namespace engine::soft
