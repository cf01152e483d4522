/*
 * Produces the repeatable numbers behind a game's piece draws and stores the state as hex text.
 * Each step replaces the whole state, so saving that one value is enough to continue the sequence.
 */
#include "rules/Stream.h"

namespace rules {

namespace {
constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
}  // namespace

Stream Stream::FromSeed(std::uint64_t seed) {
    Stream s;
    // The first step moves the zero state to the increment, the seed is added, and the second step
    // mixes it in; both outputs are dropped.
    s.Next();
    s._state += seed;
    s.Next();
    return s;
}

std::optional<Stream> Stream::Load(std::string_view text) {
    auto state = ParseHex64(text);
    if (!state) return std::nullopt;
    Stream s;
    s._state = *state;
    return s;
}

std::string Stream::Save() const {
    return Hex64(_state);
}

std::uint32_t Stream::Next() {
    const std::uint64_t old = _state;
    _state = old * kMultiplier + kIncrement;
    const auto shifted = std::uint32_t(((old >> 18u) ^ old) >> 27u);
    const auto rot = std::uint32_t(old >> 59u);
    // The & 31 turns the left shift into 0 when rot is 0, where shifting by 32 would be undefined.
    return (shifted >> rot) | (shifted << ((32u - rot) & 31u));
}

std::uint64_t Stream::Below(std::uint64_t bound) {
    // Returns without stepping the stream, so a choice among one item uses no number.
    if (bound <= 1) return 0;
    if (bound <= (std::uint64_t(1) << 32)) {
        // Values below `limit` split evenly into `bound` classes.
        const std::uint64_t range = std::uint64_t(1) << 32;
        // For bound 10 the limit is 4294967290; the six values above are redrawn, or remainders 0
        // to 5 would come up more often.
        const std::uint64_t limit = range - range % bound;
        for (;;) {
            const std::uint64_t v = Next();
            if (v < limit) return v % bound;
        }
    }
    // The subtracted part is 2^64 mod bound, computed without overflow; the limit is the last
    // accepted value, hence <= below.
    const std::uint64_t limit = ~std::uint64_t(0) - (~std::uint64_t(0) % bound + 1) % bound;
    for (;;) {
        const std::uint64_t v = (std::uint64_t(Next()) << 32) | Next();
        if (v <= limit) return v % bound;
    }
}

std::string Hex64(std::uint64_t value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) text[size_t(i)] = kDigits[value & 15];
    return text;
}

std::optional<std::uint64_t> ParseHex64(std::string_view text) {
    if (text.empty() || text.size() > 16) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = (value << 4) | std::uint64_t(digit);
    }
    return value;
}

}  // namespace rules
