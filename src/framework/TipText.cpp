#include "framework/TipText.h"

#include <algorithm>
#include <cassert>
#include <vector>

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

std::string TipText::BreakAtPhrase(const std::string& text, float width,
                                   const std::function<float(const std::string&)>& measure) {
    if (text.find('\n') != std::string::npos || measure(text) <= width) return text;
    // Byte offsets where a line may break between phrases.
    static const std::u32string kAfter = U"，。、；：！？）》」";
    static const std::u32string kBefore = U"（《「";
    std::vector<std::size_t> breaks;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (kBefore.find(code) != std::u32string::npos && i > 0) breaks.push_back(i);
        if (kAfter.find(code) != std::u32string::npos && i + length < text.size())
            breaks.push_back(i + length);
        i += length;
    }
    // Phrases fill each line in turn; a phrase too wide for a line leaves the text to the label's wrap.
    std::string shown, line;
    std::size_t start = 0;
    breaks.push_back(text.size());
    for (std::size_t at : breaks) {
        const std::string phrase = text.substr(start, at - start);
        start = at;
        if (measure(line + phrase) <= width) {
            line += phrase;
            continue;
        }
        if (line.empty() || measure(phrase) > width) return text;
        shown += line + "\n";
        line = phrase;
    }
    return shown + line;
}

void TipText::Show(const std::string& text) {
    assert(group && "TipText needs its fading group");
    if (!group) return;
    _message = text;
    if (tipText) {
        // Long toasts break between phrases rather than inside a word.
        engine::Text* label = tipText.Get();
        label->text = BreakAtPhrase(text, kMaxWidth - 2 * kPadX, [label](const std::string& line) {
            label->text = line;
            return label->PreferredSize().x;
        });
    }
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
