#pragma once
// The toast service: one floating message above everything else, used for every player-visible note.

#include <string>

#include "engine/ui/Canvas.h"
#include "framework/TipText.h"
#include "framework/VelaSingleton.h"

namespace OrvoFramework {

/// Builds the toast on the first PopTips: "TipCanvas" (an overlay canvas above every other one) with
/// "Tips" (the sliced background, fading group and TipText) and "Label" (the text) under it.
class GameTips : public VelaSingleton<GameTips> {
public:
    /// Sorting order of the toast canvas: above everything (the ad mask uses one less).
    static constexpr int kSortingOrder = 32766;
    /// The background sprite and its nine-slice border, in pixels.
    static constexpr const char* kBackgroundSprite = "art/ui/bg_tip";
    static constexpr float kBackgroundBorder = 36;

    /// Shows `text` as the toast, replacing any toast still running.
    void PopTips(const std::string& text);

    /// The toast, nullptr before the first PopTips.
    TipText* tipText() const { return _tipText.Get(); }

private:
    void Build();

    engine::Ref<engine::Canvas> _canvas;
    engine::Ref<TipText> _tipText;
};

}  // namespace OrvoFramework
