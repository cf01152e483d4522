#pragma once
// The catalogue of sound keys; a member's name is its key.

#include <string_view>

enum class SoundType : int {
    btn = 0,
    btn_negative = 1,
    btn_start = 2,
    BGM_win = 3,
    BGM = 4,
    BGM_gaming = 5,
    game_over = 6,
    game_continue = 7,
    common_getItem = 8,
    game_puzzlesCatch = 9,
    game_puzzlesPut = 10,
    game_eliminate1 = 11,
    game_eliminate2 = 12,
    game_eliminate3 = 13,
    game_extraScore = 14,
    game_blockChange = 15,
    beginBorder = 16,
    game_eliminateSingle = 17,
    lotsEliminate1 = 18,
    lotsEliminate2 = 19,
    lotsEliminate3 = 20,
    lotsEliminate4 = 21,
    refreshTopScore = 22,
    redFly = 23,
    getRed = 24,
    score_add = 25,
    new_game = 26,
    combo0 = 27,
    combo1 = 28,
    combo2 = 29,
    combo3 = 30,
    combo4 = 31,
    combo5 = 32,
    combo6 = 33,
    combo7 = 34,
    combo8 = 35,
    combo9 = 36,
};

/// The key of `type` (its member name); empty for a value outside the catalogue.
std::string_view SoundTypeName(SoundType type);
