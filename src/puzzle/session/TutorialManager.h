#pragma once
// The first-game tutorial of the board scene. For now it carries the flag the rest of the game reads and
// logs the step and guide calls; the steps themselves come with the tutorial's own work.

#include "framework/MonoSimpleSingleton.h"

class TutorialManager : public OrvoFramework::MonoSimpleSingleton<TutorialManager> {
public:
    /// True while a tutorial step runs.
    bool isGuiding = false;

    /// Whether a tutorial exists in the scene and runs now.
    static bool IsGuiding();

    /// Sets up the current step (logged for now).
    void Init();
    /// Completes the current step after a successful drop (logged for now).
    void NextStep();
    /// Shows or hides the finger guide (logged for now).
    void SetGuideVisible(bool visible);
    /// Ends the tutorial: isGuiding false.
    void CloseTutorial() { isGuiding = false; }

    /// Calls of NextStep so far (diagnostics).
    int nextStepCount() const { return _nextStepCount; }
    /// Whether the guide was last asked to show.
    bool guideVisible() const { return _guideVisible; }

private:
    int _nextStepCount = 0;
    bool _guideVisible = false;
};
