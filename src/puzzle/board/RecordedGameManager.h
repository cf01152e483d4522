#pragma once
// Holder of the recorded best games.

#include <string>

#include "framework/DataSingleton.h"
#include "puzzle/board/RecordedGameData.h"

namespace Puzzle {

class RecordedGameManager : public OrvoFramework::DataSingleton<RecordedGameManager, RecordedGameData> {
public:
    /// Keeps `log` as the best game (`lifetime`) and/or the weekly best game (`weekly`) of `score`, and
    /// saves the record.
    void Keep(int score, const std::string& log, bool lifetime, bool weekly);

protected:
    RecordedGameData Default() override { return RecordedGameData{}; }
};

}  // namespace Puzzle
