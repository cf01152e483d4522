#pragma once
// A game's own random stream (PCG32: 64-bit state, 32-bit output). The piece supply of one game draws
// from it and from nothing else, so the same seed and the same moves give the same pieces on every
// machine, and a game resumed from its saved state continues the very same sequence. Cosmetic
// randomness (effects, red-envelope amounts) never draws from it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rules {

class Stream {
public:
    /// The stream of a game started with `seed`.
    static Stream FromSeed(std::uint64_t seed);
    /// The stream saved by Save(), or nullopt for a text that is not one.
    static std::optional<Stream> Load(std::string_view text);
    /// The state as 16 lowercase hex digits.
    std::string Save() const;

    /// A uniform 32-bit value.
    std::uint32_t Next();
    /// A uniform integer in [0, bound); 0 when bound is 0. Unbiased (rejection).
    std::uint64_t Below(std::uint64_t bound);

    bool operator==(const Stream&) const = default;

private:
    std::uint64_t _state = 0;
};

/// 16 lowercase hex digits of `value`, and back (nullopt unless exactly 1 to 16 hex digits).
std::string Hex64(std::uint64_t value);
std::optional<std::uint64_t> ParseHex64(std::string_view text);

}  // namespace rules
