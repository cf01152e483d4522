#pragma once
// A full-screen overlay that blocks every touch while a host advert is up: a dark layer with a loading tip
// on its own overlay canvas above everything else, built on first need under the "AdMask" object. Show()
// also freezes game time and Hide() restores it; ShowEmpty() only blocks, invisibly.

#include "engine/Object.h"
#include "framework/VelaSingleton.h"

namespace engine {
class Canvas;
class CanvasGroup;
}  // namespace engine

class AdMask : public OrvoFramework::VelaSingleton<AdMask> {
public:
    /// Sorting order of the mask's canvas: above every other canvas of the game.
    static constexpr int kSortingOrder = 32765;

    /// Visible mask; remembers the game-time scale and sets it to 0.
    void Show();
    /// Invisible mask (alpha 0) that still blocks input; the game-time scale is left alone.
    void ShowEmpty();
    /// Lowers the mask and sets the game-time scale back to the one Show() saved (1 by default).
    void Hide();

    /// True while the mask is up; a dragged piece goes back to its slot then.
    static bool isMasking();

    /// The mask's canvas, nullptr until first shown.
    engine::Canvas* maskCanvas() const { return _maskCanvas.Get(); }

private:
    void Build();

    engine::Ref<engine::Canvas> _maskCanvas;
    engine::Ref<engine::CanvasGroup> _canvasGroup;
    float _timeScale = 1.0f;
};
