/*
 * Maps a sound type to its text key by using the enum value as an index into a fixed table.
 */
#include "puzzle/screens/SoundType.h"

#include <array>

std::string_view SoundTypeName(SoundType type) {
    // The order must follow the enum values: combo0 is 27 and stands at index 27. A new member
    // needs its name at the same position and a larger array size.
    static constexpr std::array<std::string_view, 37> kNames = {
        "btn",
        "btn_negative",
        "btn_start",
        "BGM_win",
        "BGM",
        "BGM_gaming",
        "game_over",
        "game_continue",
        "common_getItem",
        "game_puzzlesCatch",
        "game_puzzlesPut",
        "game_eliminate1",
        "game_eliminate2",
        "game_eliminate3",
        "game_extraScore",
        "game_blockChange",
        "beginBorder",
        "game_eliminateSingle",
        "lotsEliminate1",
        "lotsEliminate2",
        "lotsEliminate3",
        "lotsEliminate4",
        "refreshTopScore",
        "redFly",
        "getRed",
        "score_add",
        "new_game",
        "combo0",
        "combo1",
        "combo2",
        "combo3",
        "combo4",
        "combo5",
        "combo6",
        "combo7",
        "combo8",
        "combo9",
    };
    int index = int(type);
    // Guards against integers cast to the enum, such as -1 or 37.
    if (index < 0 || index >= int(kNames.size())) return {};
    return kNames[size_t(index)];
}
