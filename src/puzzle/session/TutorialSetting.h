#pragma once
// The configuration asset "TutorialSetting" (assets/config/TutorialSetting.json): the three steps and the
// tutorial's pieces, one per slot in slot order (of each only the shape number and colour are used).
// Step n guides the piece of slot n - 1 and offers the pieces of slots n - 1 onwards.

#include <vector>

#include "engine/store/Record.h"
#include "framework/ScriptableSingleton.h"
#include "puzzle/board/GroupSaveData.h"
#include "puzzle/session/StepData.h"

class TutorialSetting : public OrvoFramework::ScriptableSingleton<TutorialSetting> {
public:
    std::vector<StepData> stepDatas;
    std::vector<Puzzle::GroupSaveData> groups;

    /// The first step numbered `stepId`, or null.
    const StepData* FindStep(int stepId) const {
        for (const StepData& step : stepDatas)
            if (step.stepId == stepId) return &step;
        return nullptr;
    }

    HONEYCOMB_RECORD(TutorialSetting, stepDatas, groups)
};
