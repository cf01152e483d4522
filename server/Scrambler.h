#pragma once
// The body scrambling that the game's transport can switch on: a request body is its UTF-8 bytes, each
// XOR ((length + encryptKey + i) mod 256); an answer is a JSON array of numbers, one per byte of the
// answer text, each XOR ((decryptKey + j) mod 256).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server::scrambler {

/// Scrambles a request body as the game does (the operation is its own inverse for a given length).
std::string ScrambleRequest(std::string_view bytes, std::int32_t encryptKey);
/// The plain answer text turned into the array text the game unscrambles with `decryptKey`.
std::string ScrambleAnswer(std::string_view text, std::int32_t decryptKey);
/// Reads an answer array back into its text; nullopt when `arrayText` is not an array of numbers.
std::optional<std::string> UnscrambleAnswer(std::string_view arrayText, std::int32_t decryptKey);

}  // namespace server::scrambler
