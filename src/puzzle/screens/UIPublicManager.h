#pragma once
// The cash-award overlay of the game scene (cash edition only): an opening red envelope counts the award
// up in yuan, then seven small red packets fly into the in-game cash widget, which shows the added amount
// and the new balance (SgHint). Templates by name: "RedEnvelope" (a SkeletonAnimation whose first child
// carries a Text) and "RedPack" (a small red-packet picture).
//
// The count-up and the envelope wait run on this component; the fly runs on the in-game screen, so it
// needs the game scene.

#include <string>

#include "engine/Routine.h"
#include "engine/SkeletonAnimation.h"
#include "engine/ui/Text.h"
#include "framework/MonoSimpleSingleton.h"

class UIPublicManager : public OrvoFramework::MonoSimpleSingleton<UIPublicManager> {
public:
    static constexpr const char* kEnvelopeTemplate = "RedEnvelope";
    static constexpr const char* kRedPackTemplate = "RedPack";
    /// Red packets sent to the cash widget, and the time between two.
    static constexpr int kRedPackCount = 7;
    static constexpr float kRedPackInterval = 0.05f;
    /// Longest time of the amount count-up, and the time between its steps (seconds).
    static constexpr float kCountDuration = 0.6f;
    static constexpr float kCountInterval = 0.05f;

    /// The award being shown, in fen; a second award during the effect replaces it.
    int cashCount = 0;

    /// The award overlay for `cashCount` fen under `parent` (the crediting popup's parent); while a
    /// rewarded video still covers the screen, once it has closed. Nothing outside the cash edition.
    void ShowRedPackEffect(engine::Transform* parent, int cashCount);

    /// Count-up of `txt` from `start` to `target` yuan, in the device culture's currency format, one step
    /// every kCountInterval s: steps of 0.01, or of (target - start) / (duration / kCountInterval) when that
    /// is larger, the last one capped at the target.
    static engine::Routine FloatAdd(engine::Text* txt, double start, double target, float duration);
    /// The step FloatAdd uses.
    static double FloatAddStep(double start, double target, float duration);

private:
    // Routines take plain pointers and make checked references in their bodies, and wait in loops rather
    // than on capturing predicates: the compiler in use destroys by-value class parameters and
    // temporaries of a co_await expression twice.
    static engine::Routine AwaitEnvelope(engine::GameObject* envelope, engine::SkeletonAnimation* animation,
                                         UIPublicManager* overlay);
    static engine::Routine FlyToCash(UIPublicManager* overlay, int cash);
    static engine::Routine AfterVideo(engine::GameObject* parent, int amount, UIPublicManager* overlay);
    void PlayRedPackEffect(engine::Transform* parent, int amount);
};
