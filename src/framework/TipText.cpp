#include "framework/TipText.h"

#include <algorithm>
#include <cassert>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace OrvoFramework {

namespace {
// Room around the text inside the sliced background, canvas units.
constexpr float kPadX = 60;
constexpr float kPadY = 30;
// The widest toast: the 720-unit design less a margin each side, so no text runs off a narrow screen.
constexpr float kMaxWidth = 640;
}  // namespace

void TipText::Show(const std::string& text) {
    assert(group && "TipText needs its fading group");
    if (!group) return;
    if (tipText) tipText->text = text;
    gameObject().SetActive(true);
    // Rewinding puts the previous toast back where it started before the new one captures its start.
    if (_sequence) {
        _sequence.Rewind();
        _sequence.Kill();
    }
    group->SetAlpha(0);
    FitBackground();

    engine::TweenManager& tweens = world().tweens();
    _sequence = tweens.Sequence();
    _sequence.Append(tweens.Fade(*group, 1, kFadeInSeconds))
        .Join(tweens.LocalMove(transform(), {0, kRise, 0}, kFadeInSeconds).SetRelative())
        .AppendInterval(kHoldSeconds)
        .Append(tweens.Fade(*group, 0, kFadeOutSeconds))
        .SetUpdate(true)
        .SetTarget(group.Get())
        .SetAutoKill(false)
        .OnComplete([this] {
            _sequence.Rewind();
            gameObject().SetActive(false);
        });
}

void TipText::FitBackground() {
    // The sliced background grows with the text and never shrinks below its sprite; a text wider than
    // the widest toast wraps onto more lines, inside the padding.
    auto* image = GetComponent<engine::Image>();
    auto* rect = GetComponent<engine::RectTransform>();
    if (!image || !rect || !tipText) return;
    const engine::Vec2 native = image->nativeSize();
    const float widest = kMaxWidth - 2 * kPadX;
    engine::Vec2 text = tipText->PreferredSize();
    const bool wrap = text.x > widest;
    tipText->horizontalOverflow =
        wrap ? engine::HorizontalWrapMode::Wrap : engine::HorizontalWrapMode::Overflow;
    if (wrap) text = {widest, tipText->PreferredSize(widest).y};
    rect->sizeDelta = {std::max(native.x, text.x + 2 * kPadX), std::max(native.y, text.y + 2 * kPadY)};
    // The label keeps the padding inside the background, so wrapped lines break where measured.
    if (auto* label = tipText->GetComponent<engine::RectTransform>()) {
        label->anchorMin = {0, 0};
        label->anchorMax = {1, 1};
        label->sizeDelta = {-2 * kPadX, -2 * kPadY};
    }
}

}  // namespace OrvoFramework
