#pragma once
// The game-over popup: counts the final score up, shows the best and weekly best with their new-record
// badges, the progress towards the next cash-withdrawal tier (cash edition), lifts the in-game cash widget
// above its dim layer, requests an interstitial once the score animation has played, and offers the next
// game. Opened by the game session through PopupManager::ShowDialog<PassBorderUI>() once per lost game.
//
// Timeline of one opening: the score counts up for 1 s; at 1 s a copy of the score grows (to 1.7 in
// 0.3 s, then to 2 in 0.7 s) while fading by 0.05 every 0.05 s; when it has faded (about 2 s after opening)
// the interstitial "UI_GameOver" is requested and `button` (the next-game control) appears.

#include <optional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "framework/PopupBase.h"

namespace engine {
class RectTransform;
class Slider;
class Text;
}  // namespace engine
struct WithdrawConfig;

class PassBorderUI : public OrvoFramework::PopupBase {
public:
    /// Count-up of the final score: at most 1 s, a step every 0.022 s.
    static constexpr float kCountUpSeconds = 1.0f;
    static constexpr float kCountUpInterval = 0.022f;
    /// Seconds after opening at which the score animation starts.
    static constexpr float kScoreAnimDelay = 1.0f;
    /// The score copy fades by kFadeStep every kFadeInterval seconds until its alpha is at most kFadeFloor.
    static constexpr float kFadeStep = 0.05f;
    static constexpr float kFadeInterval = 0.05f;
    static constexpr float kFadeFloor = 0.05f;
    /// Interstitial placement requested when the score animation has ended.
    static constexpr const char* kInterSituation = "UI_GameOver";

    /// The progress bar as the withdrawal rule draws it.
    struct Progress {
        /// The tier's videos are all watched: the full image and "100%" show, the bar keeps its value.
        bool full = false;
        /// Bar value 0..1 (meaningful when not full).
        float value = 0;
        /// "100%", "0%" or the per cent with one decimal ("64.3%").
        std::string percentText;
    };

    engine::Ref<engine::Text> txtScore;
    engine::Ref<engine::Text> txtTopScore;
    engine::Ref<engine::Text> txtWeekTopScore;
    /// Progress towards the next withdrawal tier, 0..1, its per cent text and the "complete" image.
    engine::Ref<engine::Slider> redEnvelope;
    engine::Ref<engine::Text> redSliderPercent;
    engine::Ref<engine::GameObject> redSliderFull;
    engine::Ref<engine::GameObject> btnRedEnvelope;
    engine::Ref<engine::GameObject> btnRedEnvelopeGray;
    /// Amount of the next tier in yuan ("0.3", "20").
    engine::Ref<engine::Text> txtRedPackCash;
    /// The whole withdrawal block; shown only in the cash edition.
    engine::Ref<engine::GameObject> redPackGroup;
    /// Burst behind the score, played with the score animation (its children are the rays and sparks).
    engine::Ref<engine::GameObject> curScorePar;
    /// "新纪录" badges beside the best and the weekly best.
    engine::Ref<engine::GameObject> newRecordAnim;
    engine::Ref<engine::GameObject> newRecordAnim2;
    /// The controls revealed once the score animation has ended (the next-game button).
    engine::Ref<engine::GameObject> button;
    /// The panel, made taller in the cash edition to hold the withdrawal block (0: left as built).
    engine::Ref<engine::RectTransform> panel;
    float panelHeightCash = 0;
    float panelHeightPlain = 0;

    /// The next-game control: a new game starts and the popup closes.
    void Restart();
    /// The red-envelope button: opens the withdraw panel over this popup.
    void AddRedPackCash();

    /// The progress rule for a tier that needs `tierLimit` videos in total, the tier before it
    /// `previousLimit`, for a player with `videoNum` videos: the first 30 % of the tier's videos (truncated)
    /// fill the first half of the bar, the rest the second half.
    static Progress WithdrawProgress(int previousLimit, int tierLimit, int videoNum);
    /// Where the cash widget sat in its own parent before it was lifted.
    struct CashPlacement {
        engine::Vec3 localPosition;
        engine::Vec2 anchorMin, anchorMax, sizeDelta;
    };
    /// Re-parents `widget` under `parent` as its last child, at unit scale and z 0, so that it stays at the
    /// same place on screen (its anchors are joined at the parent's centre meanwhile) and returns its
    /// former placement. `parent` must lie under a canvas.
    static CashPlacement LiftTo(engine::RectTransform& widget, engine::Transform& parent);
    /// Puts `widget` back under `home` as `placement` says, unit scale, as the last child.
    static void PutBack(engine::RectTransform& widget, engine::Transform& home,
                        const CashPlacement& placement);

    /// `fen` / 100 in plain decimal form without trailing zeros: 30 → "0.3", 2000 → "20", 1234 → "12.34";
    /// a negative amount gives "0" (CashFormat's bounds).
    static std::string CashText(int fen);

    /// The enlarging score copy while it exists (nullptr otherwise).
    engine::GameObject* scoreAnim() const { return _scoreAnim.Get(); }
    /// The next tier shown, read from the current tier list; nullptr when every tier is withdrawn, none is
    /// known, or the list has been replaced by one without that tier at that index.
    const WithdrawConfig* withdrawConfig() const;

protected:
    void OnEnableProc() override;
    void OnDisableProc() override;

private:
    /// Shows the first tier not withdrawn yet, as the tier list and the player's videos stand now; run at
    /// every opening and once a second while shown.
    void FollowNextTier();
    void RefreshRedPackStatus();
    void ShowGetCashButton();
    void PutCashBack();
    engine::Routine DelayScoreAnim();
    void ShowScoreAnim();
    void PlayScoreBurst();
    engine::Routine FadeScoreAnim(engine::GameObject* target);
    void ShowBadge(engine::GameObject* badge, bool show);

    bool _isGet = false;
    // The tier shown, by index and id: the list may be replaced whole while the popup is up.
    std::optional<std::string> _tierId;
    int _id = 0;
    int _tickId = 0;
    engine::Ref<engine::GameObject> _scoreAnim;
    engine::RoutineHandle _countUp;
    engine::RoutineHandle _scoreAnimDelay;

    // The lifted cash widget and its place before (_originTransformPos among it), restored on close.
    engine::Ref<engine::RectTransform> _liftedCash;
    CashPlacement _originTransformPos;
};
