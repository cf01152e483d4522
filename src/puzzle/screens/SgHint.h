#pragma once
// The cash widget's own feedback (cash edition): the added amount that fades out after an award, the
// redrawn balance, and an attention animation while some withdrawal tier can be withdrawn (checked once
// a second).

#include "engine/SkeletonAnimation.h"
#include "engine/ui/Text.h"
#include "framework/MonoSimpleSingleton.h"

class SgHint : public OrvoFramework::MonoSimpleSingleton<SgHint> {
public:
    /// Loops "animation" while a tier can be withdrawn; hidden otherwise.
    engine::Ref<engine::SkeletonAnimation> sgGetCashHint;
    /// "+0.36": the amount just added.
    engine::Ref<engine::Text> txtAddCash;
    /// The cash balance in yuan.
    engine::Ref<engine::Text> txtCash;

    /// Shows "+" and `cash` fen in yuan with two decimals, fading out over 2 s, and redraws the balance.
    void ShowAddCash(int cash);
    /// One tick of the withdrawal hint (the once-per-second tick calls it).
    void Tick();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int _tickId = 0;
};
