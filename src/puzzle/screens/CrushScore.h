#pragma once
// The score pop-up of a clearing placement: "+points" in the piece colour's gradient, and for a clear of
// two lines or more a comment ("不错!", "太棒了!", ...) with its sound. The in-game screen creates it from
// its template, scales, holds, fades and destroys it.
//
// The gradient is drawn as three copies of the text: `scoreOutline` (a dark rim behind), `score` (the
// face, in the lower colour) and `scoreTop` (in the upper colour, clipped by a mask to the upper half of
// the face). Only `score` is required.

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SkeletonAnimation.h"
#include "engine/ui/Text.h"
#include "puzzle/board/BlockColorType.h"
#include "puzzle/screens/SoundType.h"

/// The colours of the score text for one piece colour.
struct ScoreGradient {
    engine::Color top = engine::Color::White();
    engine::Color bottom = engine::Color::White();
    engine::Color outline = engine::Color::Black();
};

class CrushScore : public engine::Component {
public:
    /// Gradient presets indexed by BlockColorType (blue 0 .. purple 4).
    std::vector<ScoreGradient> crushScoreColor;
    /// The points text (face), and its optional upper-half and outline copies.
    engine::Ref<engine::Text> score;
    engine::Ref<engine::Text> scoreTop;
    engine::Ref<engine::Text> scoreOutline;
    /// Clearing comments: entry k belongs to a clear of k + 2 lines; a count beyond the list shows the last.
    std::vector<engine::Ref<engine::SkeletonAnimation>> commentSG;

    /// Writes "+" and `tscore`, colours it by `color` (a value outside the presets keeps the template's
    /// colours), and for `crushCount` >= 2 plays that count's comment once with its sound.
    void Show(int tscore, int crushCount, Puzzle::BlockColorType color);
    /// Hides every comment.
    void CloseComments();

    /// The alpha of the points text (all its copies).
    float textAlpha() const;
    void SetTextAlpha(float alpha);

    /// The sound of a clear of `crushCount` lines at once: lotsEliminate1..4 for 2, 3, 4, 5 or more;
    /// false for fewer than 2 (no sound).
    static bool CommentSound(int crushCount, SoundType& sound);
    /// The comment entry of `crushCount` lines among `entries` comments; -1 when none is shown.
    static int CommentIndex(int crushCount, int entries);
};
