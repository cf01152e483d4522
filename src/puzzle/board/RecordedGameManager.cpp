/*
 * Stores a score and its log in the lifetime slot, the weekly slot or both, then saves once.
 * Scores are not compared here; the caller's flags decide.
 */
#include "puzzle/board/RecordedGameManager.h"

namespace Puzzle {

void RecordedGameManager::Keep(int score, const std::string& log, bool lifetime, bool weekly) {
    if (lifetime) {
        data.bestScore = score;
        data.bestLog = log;
    }
    if (weekly) {
        data.weeklyBestScore = score;
        data.weeklyBestLog = log;
    }
    if (lifetime || weekly) Save();
}

}  // namespace Puzzle
