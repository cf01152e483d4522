/*
 * XORs text with a key byte that grows by one per position, so the same key applied again restores
 * it. Request bodies stay raw bytes and mix their length into the key, while answers travel as a
 * JSON array of numbers and do not.
 */
#include "server/Scrambler.h"

#include "server/Json.h"

namespace server::scrambler {

namespace {

// The key byte as the game computes it: 32-bit wrapping arithmetic, lowest 8 bits kept.
unsigned char KeyByte(std::int64_t sum) {
    // A negative sum wraps first: -1 becomes 0xFFFFFFFF, which gives key byte 255.
    return static_cast<unsigned char>(static_cast<std::uint32_t>(sum) & 0xFF);
}

}  // namespace

std::string ScrambleRequest(std::string_view bytes, std::int32_t encryptKey) {
    std::string out(bytes);
    const auto n = static_cast<std::int64_t>(bytes.size());
    for (std::int64_t i = 0; i < n; ++i) {
        out[static_cast<size_t>(i)] = static_cast<char>(
            static_cast<unsigned char>(out[static_cast<size_t>(i)]) ^ KeyByte(n + encryptKey + i));
    }
    return out;
}

std::string ScrambleAnswer(std::string_view text, std::int32_t decryptKey) {
    std::string out = "[";
    for (size_t j = 0; j < text.size(); ++j) {
        if (j > 0) out += ',';
        // `byte` is an int, so std::to_string writes a decimal number: 'A' (65) under key byte 3
        // becomes 66.
        auto byte = static_cast<unsigned char>(text[j]) ^
                    KeyByte(static_cast<std::int64_t>(decryptKey) + static_cast<std::int64_t>(j));
        out += std::to_string(byte);
    }
    out += ']';
    return out;
}

std::optional<std::string> UnscrambleAnswer(std::string_view arrayText, std::int32_t decryptKey) {
    auto array = json::Parse(arrayText);
    if (!array || !array->is_array()) return std::nullopt;
    std::string out;
    std::int64_t j = 0;
    for (const Json& element : *array) {
        if (!element.is_number_integer()) return std::nullopt;
        // Keeps the low 8 bits, so 321 reads as 65.
        auto byte = static_cast<unsigned char>(element.get<std::int64_t>() & 0xFF);
        out += static_cast<char>(byte ^ KeyByte(decryptKey + j));
        ++j;
    }
    return out;
}

}  // namespace server::scrambler
