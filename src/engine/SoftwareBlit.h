#pragma once
// Drawing of turned, scaled, mirrored and tinted pictures straight into 32-bit ARGB pixels, for the software
// renderer. SDL's software path for such a copy makes a scaled copy of the picture, then a turned copy, then
// blends that with its generic modulating blitter: three passes and two allocations per draw. This is one
// pass over the pixels the picture covers. Plain pixel buffers in, no SDL: testable on its own.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/Math.h"

namespace engine::soft {

/// 32-bit pixels, 0xAARRGGBB in a uint32_t (SDL's ARGB8888), with straight (not premultiplied) alpha.
/// `pitch` is in pixels.
struct Pixels {
    uint32_t* data = nullptr;
    int width = 0, height = 0, pitch = 0;
};

/// How a drawn pixel meets the one beneath, as SDL's blend modes of the same names.
enum class Blend {
    None,      ///< replaces it
    Alpha,     ///< over it by the drawn alpha; the alpha beneath grows to cover
    Additive,  ///< adds the drawn colour times its alpha; the alpha beneath stays
};

/// Pixel rectangle, half open: x0 <= x < x1, y0 <= y < y1.
struct IntRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// One picture to draw: the source texels from (u0, v0) to (u1, v1) (texel units, u1 < u0 mirrors) laid on
/// the parallelogram of the target with corner `a` (where (u0, v0) lands), `b` (where (u1, v0) lands) and `d`
/// (where (u0, v1) lands), in target pixels. Texels are read only inside `bounds`, so neighbouring parts of a
/// texture never bleed in.
struct Draw {
    Vec2 a, b, d;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    IntRect bounds;
    /// Multiplies each texel's channels: 0xAARRGGBB, 0xFFFFFFFF for none.
    uint32_t tint = 0xFFFFFFFF;
    Blend blend = Blend::Alpha;
    /// Bilinear filtering (for pictures drawn larger than stored); otherwise the nearest texel.
    bool linear = false;
};

/// Draws `draw` of `source` onto `target`, only inside `clip` (clamped to the target). A pixel is drawn when
/// its centre lies inside the parallelogram. Returns the number of pixels drawn over (for benchmarks).
int64_t DrawPicture(const Pixels& target, IntRect clip, const uint32_t* source, int sourcePitch,
                    const Draw& draw);

/// Where the rows of a picture are clear (alpha 0), solid (alpha 255) or neither, as runs of texels: a copy
/// by alpha skips the clear runs, copies the solid ones straight and blends only the rest. Clear and solid
/// stretches shorter than kShortest texels are counted in with the blended ones around them, which lay
/// them down the same.
class RowRuns {
public:
    enum class Kind : uint8_t { Clear, Solid, Mixed };
    struct Run {
        int32_t x0 = 0, x1 = 0;  ///< texels x0 <= x < x1 of the row
        Kind kind = Kind::Mixed;
    };
    static constexpr int kShortest = 8;

    /// The runs of the `width` × `height` texels at `texels` (`pitch` texels a row).
    static RowRuns Of(const uint32_t* texels, int pitch, int width, int height);
    /// Row `y`'s runs, left to right, covering the whole row; empty when y is outside the picture.
    std::span<const Run> row(int y) const {
        if (y < 0 || size_t(y) + 1 >= _rowStart.size()) return {};
        return {_runs.data() + _rowStart[size_t(y)], _runs.data() + _rowStart[size_t(y) + 1]};
    }
    size_t bytes() const { return _runs.size() * sizeof(Run) + _rowStart.size() * sizeof(uint32_t); }

private:
    std::vector<Run> _runs;
    std::vector<uint32_t> _rowStart;  // per row its first run, and one past the last row's
};

/// Copies the texels `from` of `source` upright and unscaled with their top left corner at (x, y) of
/// `target`, only inside `clip` (clamped to the target), laid down as `blend` says (None or Alpha). With
/// `runs` (RowRuns::Of the whole of `source`), a copy by alpha goes by them. Returns the number of pixels
/// drawn over.
int64_t CopyPicture(const Pixels& target, IntRect clip, int x, int y, const uint32_t* source, int sourcePitch,
                    IntRect from, Blend blend, const RowRuns* runs = nullptr);

/// Fills `rect` (inside `clip`, clamped to the target) with one colour, 0xAARRGGBB, laid down as `blend`
/// says.
void FillRect(const Pixels& target, IntRect clip, IntRect rect, uint32_t argb, Blend blend);

}  // namespace engine::soft
