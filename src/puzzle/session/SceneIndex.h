#pragma once
// Scene numbers: the main scene with the start screen, and the board scene.

#include <cstdint>

enum class SceneIndex : std::int32_t {
    Login = 0,
    Game = 1,
};
