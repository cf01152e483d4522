#pragma once
// The configuration asset holding the default game configuration: config/GameConfigDefault.json,
// {"data": {...GameConfig fields...}}.

#include "framework/DataDefault.h"
#include "puzzle/board/GameConfig.h"

namespace Puzzle {

class GameConfigDefault : public OrvoFramework::DataDefault<GameConfigDefault, GameConfig> {};

}  // namespace Puzzle
