#pragma once
// The heads-up layer of the game scene: current and best score with their count-ups, the new-best and
// new-weekly-best celebrations (at most one per game) and the record badge, the streak indicator, the
// combo and score pop-ups at the piece that cleared lines, the game-over tip, the refresh-item button with
// its counter and hint, the cash balance (cash edition only) and the screen's buttons.
//
// One per game scene, on the canvas object; it registers itself when created and is reached as
// GameUIManager::inst(). The board and the game session drive it; the only rule it changes is the use of
// a refresh item. The scene sets the references below (null ones are skipped). Pop-ups and celebrations
// are built from templates of the resource table, by name.
//
// Other parts also host timed routines on this component (so they outlive the popup that started them).

#include <string>

#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Tween.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/MonoSimpleSingleton.h"
#include "puzzle/board/BlockColorType.h"

namespace Puzzle {
class HexField;
}

/// The tips the game session may ask for; only Over shows anything.
enum class GameShowTipsType : int {
    None = 1,
    Eliminate2 = 2,
    Eliminate3 = 3,
    EliminateMany = 4,
    Revival = 5,
    Over = 6,
};

class GameUIManager : public OrvoFramework::MonoSimpleSingleton<GameUIManager> {
public:
    /// Toasts of refused presses.
    static constexpr const char* kTutorialRefusal = "请先完成引导！";
    static constexpr const char* kItemLimitRefusal = "本局已达使用上限！";
    /// Child of `eliminateTrans` that is the game-over tip.
    static constexpr int kOverTipIndex = 4;
    /// Pop-ups stay within this distance of the screen's centre line (world units).
    static constexpr float kPopupMaxX = 1.8f;
    /// Local position of the celebrations and of the badge before it settles (canvas units).
    static constexpr engine::Vec3 kCelebrationPosition{0, 50, 0};
    /// Where the record badge settles, from the best score's parent (world units).
    static constexpr engine::Vec3 kBadgeOffset{-0.7f, -0.2f, 0};

    /// The screen of the loaded game scene, or null.
    static GameUIManager* inst() { return TryInstance(); }

    // Scene references ------------------------------------------------------------------------------
    /// Played once ("animation") when a game starts, then hidden.
    engine::Ref<engine::SkeletonAnimation> startAnim;
    /// Template names of the new-best and new-weekly-best celebrations.
    std::string refreshTopAnimPrefab = "RefreshTopAnim";
    std::string refreshWeeklyTopAnimPrefab = "RefreshWeeklyTopAnim";
    /// The record badge that settles beside the best score ("start", then looping "animation").
    engine::Ref<engine::SkeletonAnimation> refreshTopNew;
    /// Hint beside the refresh button.
    engine::Ref<engine::SkeletonAnimation> refreshHint;
    /// The celebration instances, made on first use and kept for later games of the scene.
    engine::Ref<engine::SkeletonAnimation> refreshTopAnim;
    engine::Ref<engine::SkeletonAnimation> refreshWeeklyTopAnim;
    /// Streak indicator (loops "idle" while a streak runs) and the flash shown with a combo ("combo").
    engine::Ref<engine::SkeletonAnimation> sgComboIdle;
    engine::Ref<engine::SkeletonAnimation> sgComboEffect;
    /// Best score and current score (the current score's text is `curScore` in the screen's data model).
    engine::Ref<engine::Text> topScore;
    engine::Ref<engine::Text> curScoreText;
    /// Refresh items the player owns.
    engine::Ref<engine::Text> rotateItem;
    /// Burst played ("animation") when a refresh item is used.
    engine::Ref<engine::SkeletonAnimation> refreshPar;
    /// The refresh button (target of the fly-in icon) and its "+" marker (shown with no items).
    engine::Ref<engine::RectTransform> refreshButton;
    engine::Ref<engine::RectTransform> refreshImgAdd;
    /// Template name of the icon that flies to the refresh button after a video reward.
    std::string refreshIcon = "RefreshIcon";
    /// The cash widget (its child "imgRedPacket" is where red packets land) and the top bar, its parent.
    engine::Ref<engine::RectTransform> cash;
    engine::Ref<engine::RectTransform> topInfo;
    /// Parent of the tip animations, by child index (kOverTipIndex: the game-over tip).
    engine::Ref<engine::RectTransform> eliminateTrans;
    /// Cash balance in yuan.
    engine::Ref<engine::Text> txtCash;
    /// Template names of the combo and score pop-ups (CrushCombo, CrushScore at their roots).
    std::string crushCombo = "CrushCombo";
    std::string crushScore = "CrushScore";
    /// The tutorial's instruction line (its text child is `tutorialHintText`) and the short "教程完成"
    /// moment played once ("animation") when the tutorial ends.
    engine::Ref<engine::RectTransform> tutorialHint;
    engine::Ref<engine::Text> tutorialHintText;
    engine::Ref<engine::SkeletonAnimation> tutorialDone;
    /// The online red-envelope button (cash edition only).
    engine::Ref<engine::GameObject> redEnvelope;

    // State -------------------------------------------------------------------------------------------
    /// The new-best / new-weekly-best celebrations have run in this game.
    bool isShowTopScoreAnim = false;
    bool isShowWeeklyTopScoreAnim = false;
    /// The running tip-hiding timer (stays set after it ends).
    engine::RoutineHandle tempCoroutineSeries;
    /// Seconds since the refresh-item counter was last redrawn; the first frame redraws it.
    float refreshTime = 1;

    // Operations --------------------------------------------------------------------------------------
    /// Redraws the screen for a new or resumed game (scores, celebration flags and badge, start
    /// animation, counter, streak indicator). Called by the game session at every game start.
    void Inits();
    /// After a placement: `score` is the new current score, `addScore` this placement's points. Pulse,
    /// count-ups and the new-best celebrations; nothing while the tutorial runs.
    void SetCurScore(int score, int addScore);
    /// The combo and score pop-ups of a clearing placement worth `score` points, `crushCount` lines, at
    /// the piece's world position `putPos`, in its colour.
    void ShowScore(int score, int crushCount, engine::Vec3 putPos, Puzzle::BlockColorType color);
    /// Shows / hides the refresh hint.
    void RefreshHint();
    void CloseRefreshHint();
    /// The game-over tip for Over (shown 2 s); other types do nothing.
    void SetShowTips(GameShowTipsType type);
    /// Redraws the refresh-item counter and its "+" marker.
    void RefreshItem();
    /// Redraws the cash balance (totalCash / 100, two decimals).
    void RefreshCash();
    /// Shows the streak indicator while a streak runs; the colour is not used.
    void ShowUIAfterCrush(Puzzle::BlockColorType color);
    /// Shows `text` as the tutorial's instruction; empty hides it.
    void ShowTutorialHint(const std::string& text);
    /// The end-of-tutorial moment.
    void ShowTutorialDone();
    /// Shows or hides the refresh button.
    void SetRefreshButton(bool visible);
    /// Ends the game as if no offered piece fitted.
    void ForceFail();

    /// Count-up of `txt` from `startValue` to `targetValue` in steps of at least 1, proportional to the time
    /// since the last step, every `interval` s of game time, ending on the target after `maxDuration` s
    /// (at once for an empty or negative range); the value shown never passes the target. Run it with
    /// StartRoutine on any component.
    static engine::Routine NumAdd(engine::Text* txt, int startValue, int targetValue, float maxDuration,
                                  float interval);
    /// The pop-up position of a piece at `putPos`: x clamped to ±kPopupMaxX.
    static engine::Vec3 PopupPosition(engine::Vec3 putPos);

    // Buttons -----------------------------------------------------------------------------------------
    /// Settings dialog (refused during the tutorial).
    void OnSetting();
    /// Withdraw panel (refused during the tutorial).
    void GetCash();
    /// The online red envelope.
    void RedEnvelope();
    /// Uses a refresh item, or with none offers the rewarded video for more.
    void RefreshBlock();

    /// Diagnostics: the arguments of the last ShowScore and SetCurScore calls (heard even while the
    /// tutorial runs), how many ShowScore calls came, score pop-ups shown, the refresh hint's state.
    struct ShowScoreCall {
        int score = 0;
        int crushCount = 0;
        engine::Vec3 putPos;
        Puzzle::BlockColorType color = Puzzle::BlockColorType::blue;
    };
    const ShowScoreCall& lastShowScore() const { return _lastShowScore; }
    int showScoreCount() const { return _showScoreCount; }
    int curScore() const { return _lastScore; }
    int lastAddScore() const { return _lastAddScore; }
    int scorePopupCount() const { return _scorePopupCount; }
    bool isRefreshHintShown() const { return _refreshHintShown; }

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void RefreshScoreEffect();
    engine::Routine RefreshCashWhenPlayerDataArrives();
    void StartBadge();
    /// Puts the badge at once where the badge routine leaves it, looping "animation".
    void SettleBadge();
    /// The best score, or the current game's score once it has passed the best.
    void RedrawTopScore();
    engine::Routine BadgeRoutine();
    engine::Routine HideTipsAfter(float seconds);
    engine::Routine FadeOutScore(engine::GameObject* popup);
    void ShowCrushScore(int score, int crushCount, engine::Vec3 position, Puzzle::BlockColorType color);
    void FlyRefreshIcon();
    void PopInPieces(Puzzle::HexField& field);
    /// The celebration of `prefab` (made into `slot` on first use), shown and played once.
    engine::SkeletonAnimation* PlayCelebration(engine::Ref<engine::SkeletonAnimation>& slot,
                                               const std::string& prefab);
    void HideAllTips();

    engine::Tween _pulse;
    int _backHandler = -1;
    /// The running count-ups of the two scores; a new placement replaces them.
    engine::RoutineHandle _curCount;
    engine::RoutineHandle _topCount;
    engine::RoutineHandle _badgeRun;
    bool _tipTimerStarted = false;
    int _scorePopupCount = 0;
    ShowScoreCall _lastShowScore;
    int _showScoreCount = 0;
    int _lastScore = 0;
    int _lastAddScore = 0;
    bool _refreshHintShown = false;
};
