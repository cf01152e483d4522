#pragma once
// One tutorial step: the cells filled before it starts, the cells where its piece must go, and an index
// kept with the data (no rule reads it).

#include <vector>

#include "engine/store/Record.h"
#include "puzzle/board/GridSaveData.h"

struct StepData {
    /// The step number, 1 to 3.
    int stepId = 0;
    /// Cells filled before the step starts: a cell number and a colour each.
    std::vector<Puzzle::GridSaveData> blocks;
    /// The only cells that accept blocks during the step.
    std::vector<int> targetGrids;
    int groupIndex = 0;

    HONEYCOMB_RECORD(StepData, stepId, blocks, targetGrids, groupIndex)
};
