/*
 * Fills the score pop-up and picks its comment and sound from the number of lines cleared. Show
 * writes the text, then the colours, then starts the comment and its sound. The two static helpers
 * share the threshold of two lines but cap separately: the sound at its fourth step, the comment
 * at the length of the list.
 */
#include "puzzle/screens/CrushScore.h"

#include <algorithm>
#include <string>

#include "engine/GameObject.h"
#include "puzzle/screens/SoundManager.h"

bool CrushScore::CommentSound(int crushCount, SoundType& sound) {
    if (crushCount < 2) return false;
    switch (crushCount) {
        case 2:
            sound = SoundType::lotsEliminate1;
            break;
        case 3:
            sound = SoundType::lotsEliminate2;
            break;
        case 4:
            sound = SoundType::lotsEliminate3;
            break;
        default:
            sound = SoundType::lotsEliminate4;
            break;
    }
    return true;
}

// With 3 entries, 2 lines give 0, 4 lines give 2, and 7 lines are capped at 2.
int CrushScore::CommentIndex(int crushCount, int entries) {
    if (crushCount < 2 || entries <= 0) return -1;
    return std::min(crushCount - 2, entries - 1);
}

void CrushScore::Show(int tscore, int crushCount, Puzzle::BlockColorType color) {
    const std::string text = "+" + std::to_string(tscore);
    for (engine::Text* layer : {score.Get(), scoreTop.Get(), scoreOutline.Get()})
        if (layer) layer->text = text;

    const int index = int(color);
    // Checked against the vector's size as well, since it may hold fewer presets than there are
    // colours.
    if (index >= 0 && index < Puzzle::kBlockColorCount && index < int(crushScoreColor.size())) {
        const ScoreGradient& gradient = crushScoreColor[size_t(index)];
        if (score) score->color = gradient.bottom;
        if (scoreTop) scoreTop->color = gradient.top;
        if (scoreOutline) scoreOutline->color = gradient.outline;
    }

    const int comment = CommentIndex(crushCount, int(commentSG.size()));
    if (comment >= 0) {
        if (engine::SkeletonAnimation* animation = commentSG[size_t(comment)].Get()) {
            animation->gameObject().SetActive(true);
            animation->SetAnimation(0, "animation", false);
        }
    }
    // Has no value until CommentSound returns true, so it is read only then.
    SoundType sound;
    if (CommentSound(crushCount, sound))
        if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(sound);
}

void CrushScore::CloseComments() {
    for (auto& comment : commentSG)
        if (comment) comment->gameObject().SetActive(false);
}

// Zero without a face text, which the in-game screen's fade takes as finished.
float CrushScore::textAlpha() const {
    return score ? score->color.a : 0;
}

void CrushScore::SetTextAlpha(float alpha) {
    // The copies keep their own opacity relative to the face (the rim is drawn a little lighter).
    if (score) score->color.a = alpha;
    if (scoreTop) scoreTop->color.a = alpha;
    if (scoreOutline) scoreOutline->color.a = alpha * 0.85f;
}
