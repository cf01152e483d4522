#pragma once
// State of the game being played; pieces respond to the pointer only in Gameing.

#include <cstdint>

enum class GameProcess : std::int32_t {
    OutOfGame = 0,
    Gameing = 1,
    Revival = 2,
    Over = 3,
};
