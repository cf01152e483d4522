#pragma once
// The game's one random source. Every random draw of the game goes through `Random()`, so a run
// started with the same seed (--seed) draws the same numbers. Draws are made from std::mt19937's raw
// output by our own arithmetic (not by the standard distributions, whose results differ between
// standard libraries), so a seed gives the same numbers on every platform.

#include <cstdint>
#include <random>

namespace engine {

/// A seedable source of uniform draws. Not thread-safe: the game draws on the main thread only.
class RandomSource {
public:
    explicit RandomSource(uint32_t seed = std::mt19937::default_seed);

    /// Restarts the sequence from `seed`.
    void Seed(uint32_t seed);
    /// A uniform 32-bit value.
    uint32_t NextUInt() { return uint32_t(_generator()); }
    /// A uniform integer in [min, maxExclusive). When max equals min, min; when max is below min, a
    /// uniform integer in (max, min], so min is still included and max still excluded.
    int Range(int min, int maxExclusive);
    /// A uniform float in [min, max], both ends included.
    float Range(float min, float max);
    /// A uniform float in [0, 1], both ends included.
    float Value();
    /// The generator itself, for algorithms that take one (shuffles). Draws from it advance this source.
    std::mt19937& generator() { return _generator; }

private:
    std::mt19937 _generator;
};

/// The game's source. Until SetRandomSeed is called it is seeded from the OS random device, so runs
/// without a seed differ. Main thread.
RandomSource& Random();
/// Makes every later draw reproducible from `seed`.
void SetRandomSeed(uint32_t seed);
/// Random().Range(min, maxExclusive).
int RandomRange(int min, int maxExclusive);
/// Random().Range(min, max), both ends included.
float RandomRange(float min, float max);
/// Random().Value(), in [0, 1].
float RandomValue();

}  // namespace engine
