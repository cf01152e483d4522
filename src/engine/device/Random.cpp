/*
 * Turns raw 32-bit generator output into integer and float ranges. The free functions share the
 * one source in Random(), so the order and number of draws decide what each caller gets.
 */
#include "engine/device/Random.h"

#include <algorithm>

namespace engine {

RandomSource::RandomSource(uint32_t seed) : _generator(seed) {}

void RandomSource::Seed(uint32_t seed) {
    _generator.seed(seed);
}

int RandomSource::Range(int min, int maxExclusive) {
    // Returns without a draw, and keeps span from being zero in the modulo below.
    if (min == maxExclusive) return min;
    bool reversed = maxExclusive < min;
    // Widened to 64 bits because the distance between two ints can overflow int. Range(5, 2) has
    // span 3 and gives 5, 4 or 3.
    uint64_t span = reversed ? uint64_t(int64_t(min) - maxExclusive) : uint64_t(int64_t(maxExclusive) - min);
    // Rejection keeps every value equally likely: draws at or above the largest multiple of span are redrawn.
    const uint64_t range = uint64_t(1) << 32;
    // With span 6 the limit is 4294967292, so the top four draws are redrawn.
    const uint64_t limit = range - range % span;
    uint64_t draw = NextUInt();
    while (draw >= limit) draw = NextUInt();
    int64_t offset = int64_t(draw % span);
    return int(reversed ? int64_t(min) - offset : int64_t(min) + offset);
}

float RandomSource::Range(float min, float max) {
    float value = min + (max - min) * Value();
    // Rounding may step past an end; ordering the bounds lets min exceed max.
    return std::clamp(value, std::min(min, max), std::max(min, max));
}

float RandomSource::Value() {
    // Dividing by the largest draw makes 1 reachable.
    return float(double(NextUInt()) / 4294967295.0);
}

RandomSource& Random() {
    static RandomSource source{std::random_device{}()};
    return source;
}

void SetRandomSeed(uint32_t seed) {
    Random().Seed(seed);
}

int RandomRange(int min, int maxExclusive) {
    return Random().Range(min, maxExclusive);
}

float RandomRange(float min, float max) {
    return Random().Range(min, max);
}

float RandomValue() {
    return Random().Value();
}

}  // namespace engine
