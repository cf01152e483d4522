#pragma once
// The first-game tutorial of the board scene: three guided steps. A step shows a prepared board, offers
// the tutorial's pieces, accepts blocks only on its target cells and shows the finger guide carrying a
// copy of the piece to use onto them. A drop on the targets completes the step; after the third the
// normal game starts on an empty board. Progress is the player record's tutorialStep (-1 new, 1 to 3 the
// step, above 3 done), so leaving the app mid-step restarts that step.

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "framework/MonoSimpleSingleton.h"

class GuideMove;
struct StepData;

namespace engine {
class GameObject;
}

namespace Puzzle {
class HexGroup;
}

class TutorialManager : public OrvoFramework::MonoSimpleSingleton<TutorialManager> {
public:
    /// Number of steps; a tutorialStep above it means the tutorial is done.
    static constexpr int kStepCount = 3;
    /// Seconds between a completed step and the next board, and before the first red envelope.
    static constexpr float kNextStepDelay = 1.0f;
    static constexpr float kFirstRedPackDelay = 0.5f;
    /// Seconds the pre-filled blocks take to grow in; the guide's move time.
    static constexpr float kBlockGrowSeconds = 0.3f;
    static constexpr float kFingerMoveSeconds = 1.0f;

    /// True while a tutorial step runs.
    bool isGuiding = false;
    /// The finger guide (built from the template "GuideMove" on the first step when not set).
    engine::Ref<GuideMove> guideRoot;

    /// Whether a tutorial exists in the scene and runs now.
    static bool IsGuiding();

    /// Sets up the current step (the record's step clamped to 1..3 and written back): valid cells are
    /// exactly the targets, the pre-filled blocks grow in, the slots from step - 1 on get the tutorial's
    /// pieces, and the guide carries a copy of the piece of slot step - 1 to the targets.
    void Init();
    /// Completes the current step after a drop on its targets (starts CompleteStep).
    void NextStep();
    /// Shows or hides the finger guide.
    void SetGuideVisible(bool visible);
    /// Ends the tutorial: isGuiding false.
    void CloseTutorial() { isGuiding = false; }

    /// The step shown now (1..3), or 0 before the first Init.
    int currentStep() const { return _step; }
    /// The point the guided piece must reach (centre of the targets' bounding rectangle, world).
    engine::Vec3 targetPoint() const { return _targetPoint; }
    /// Whether the guide was last asked to show.
    bool guideVisible() const;
    /// The instruction shown under the board during `step` (1 to 3): what to drag where, and what a full
    /// line does. Empty for other steps.
    static const char* StepHint(int step);
    /// Completed drops so far (NextStep calls).
    int nextStepCount() const { return _nextStepCount; }

    /// The step's completion: analytics, tutorialStep + 1 (past the last: the tutorial ends, the
    /// unfinished-game record is reset, the bottom banner shows), the board emptied, 1 s, HexField::Init;
    /// in the cash edition after the last step the first red envelope 0.5 s later.
    engine::Routine CompleteStep();

private:
    GuideMove* Guide();
    /// A translucent, collider-free copy of `group` at scale 1, far off-screen.
    engine::GameObject* MakeCopy(const Puzzle::HexGroup& group);
    /// Centre of the rectangle the blocks of `group` span, in the group's own coordinates.
    static engine::Vec3 BlocksCentre(const Puzzle::HexGroup& group);

    int _step = 0;
    int _nextStepCount = 0;
    bool _guideVisible = false;
    engine::Vec3 _targetPoint{0, 0, 0};
};
