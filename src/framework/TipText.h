#pragma once
// The toast: a text on a background that rises and fades in, holds, then fades out, on real time.

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

namespace OrvoFramework {

/// Sits on the toast's object (GameTips builds it). Only one toast is ever visible: a new Show restarts
/// the sequence with the new text.
class TipText : public engine::Component {
public:
    /// Seconds of the fade-in and rise.
    static constexpr float kFadeInSeconds = 0.5f;
    /// Canvas units the toast rises while it fades in.
    static constexpr float kRise = 50;
    static constexpr float kHoldSeconds = 1;
    static constexpr float kFadeOutSeconds = 1;

    /// The text element.
    engine::Ref<engine::Text> tipText;
    /// The fading group of the toast.
    engine::Ref<engine::CanvasGroup> group;

    /// Shows `text`: the toast returns to its start position at alpha 0, then rises and fades in, holds
    /// and fades out, whatever the game-time scale; at the end it returns to its start and deactivates.
    void Show(const std::string& text);
    /// The text of the last Show as asked, before any line breaks were put in.
    const std::string& message() const { return _message; }
    /// True from Show until the sequence has completed.
    bool isPlaying() const { return _sequence.IsPlaying(); }

    /// `text` as a toast `width` units wide shows it: unchanged when it fits on one line (as `measure`
    /// gives widths) or holds a line break already; otherwise broken into lines only between phrases
    /// (after a Chinese comma, full stop or closing quote, before an opening one), each line taking as
    /// many phrases as fit, so no word is cut; unchanged when a phrase alone is too wide (the label then
    /// wraps it).
    static std::string BreakAtPhrase(const std::string& text, float width,
                                     const std::function<float(const std::string&)>& measure);

private:
    void FitBackground();

    engine::Tween _sequence;
    std::string _message;
};

}  // namespace OrvoFramework
