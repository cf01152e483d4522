/*
 * Runs the in-game screen: score counters, record celebrations, score and combo pop-ups, tips, the
 * refresh item and the buttons. Inits sets the screen up from the saved game, including the flags
 * that limit celebrations; SetCurScore then follows each new score and writes those flags to both
 * the screen and the save. A clearing placement enters through ShowScore, which puts the combo of
 * a streak before the score pop-up. Effects that take time are routines and tweens, and they hold
 * checked references because their targets may be destroyed meanwhile.
 */
#include "puzzle/screens/GameUIManager.h"
#include "framework/ResManager.h"

#include <algorithm>
#include <string>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/ResourceTable.h"
#include "engine/World.h"
#include "framework/GameTips.h"
#include "framework/PopupManager.h"
#include "platform/AdManager.h"
#include "platform/PlatformManager.h"
#include "puzzle/board/GameConfigManager.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/board/HexField.h"
#include "puzzle/board/HexGroup.h"
#include "puzzle/cash/CashFormat.h"
#include "puzzle/cash/RedEnvelope.h"
#include "puzzle/cash/RedPacketBorderUI.h"
#include "puzzle/screens/BackKey.h"
#include "puzzle/screens/CrushCombo.h"
#include "puzzle/screens/CrushScore.h"
#include "puzzle/screens/SettingBorderUI.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/GameDataManager.h"
#include "puzzle/session/TutorialManager.h"

using namespace engine;

namespace {

// The game canvas spans the 12.8-unit-high camera view with 1280 canvas units.
constexpr float kCanvasUnitsPerWorldUnit = 100;

// A reference into the live save record: SetCurScore and RefreshBlock write through it.
Puzzle::GameSaveData& SaveData() {
    return Puzzle::GameSaveDataManager::Instance().data;
}

UserGameData& Player() {
    return UserGameDataManager::Instance().data;
}

void PlaySound(SoundType type) {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(type);
}

void PopTips(const char* text) {
    if (auto* tips = OrvoFramework::GameTips::TryInstance()) tips->PopTips(text);
}

// Accepts null, so callers can pass optional widgets without a test of their own.
void SetShown(Component* component, bool shown) {
    if (component) component->gameObject().SetActive(shown);
}

// Reparents a UI element and keeps it where it is on screen (anchored positions are not plain offsets).
void ReparentInPlace(RectTransform& rt, Transform* parent) {
    const Vec3 at = rt.worldPosition();
    rt.transform().SetParent(parent, false);
    rt.SetWorldPosition(at);
}

// A world-space move of a UI element (it sits on a camera canvas, so world is the camera's world).
Tween MoveUi(RectTransform& rt, Vec3 end, float duration) {
    // Getter and setter both go through this checked reference, so an element destroyed during the
    // move is skipped.
    Ref<RectTransform> target(&rt);
    return World::Current().tweens().To(
        &rt, [target] { return target ? target->worldPosition() : Vec3{}; },
        [target](Vec3 v) {
            if (target) target->SetWorldPosition(v);
        },
        end, duration);
}

}  // namespace

// ---- lifecycle --------------------------------------------------------------------------------------

void GameUIManager::OnStart() {
    const bool cashEdition = PlatformManager::IsRedPackVersion();
    if (redEnvelope) redEnvelope->SetActive(cashEdition);
    SetShown(cash.Get(), cashEdition);
    RqServerHelper::GetPlayerData();
    // Shows what the record holds now; the routine started next draws it again once the player
    // data is reported as received.
    RefreshCash();
    StartRoutine(RefreshCashWhenPlayerDataArrives());
}

// A best-score count-up in progress is left alone, as it writes its own target when it ends.
Routine GameUIManager::RefreshCashWhenPlayerDataArrives() {
    co_await WaitUntil([] { return UserGameDataManager::isGetPlayerData(); });
    RefreshCash();
    // The server's record may raise the best score after the game was set up.
    if (!_topCount.IsRunning()) RedrawTopScore();
}

// With a best of 500 and a current score of 620, the label shows 620.
void GameUIManager::RedrawTopScore() {
    // The best is raised only when a game ends, so a running game that has passed it (a resumed one
    // included) shows its own score as the best, as the count-up left it.
    if (topScore) topScore->text = std::to_string(std::max(Player().bestScore, SaveData().curScore));
}

void GameUIManager::OnEnable() {
    // The handle is kept so that OnDisable can withdraw exactly this handler and a disabled screen
    // stops answering the key.
    _backHandler = Input::AddBackHandler(engine::BackLayer::kScene, &BackKey::AskToQuit);
}

void GameUIManager::OnDisable() {
    Input::RemoveBackHandler(_backHandler);
    _backHandler = -1;
}

void GameUIManager::Update() {
    // Polls about once a second, so an item count changed by other code appears without that code
    // having to notify the screen.
    refreshTime += world().time().deltaTime;
    if (refreshTime >= 1) {
        refreshTime = 0;
        RefreshItem();
    }
}

void GameUIManager::Inits() {
    const Puzzle::GameSaveData& save = SaveData();
    // Stopped before the labels are written, or a count-up left from the previous game would
    // overwrite the new scores.
    _topCount.Stop();
    _curCount.Stop();
    RedrawTopScore();
    if (curScoreText) curScoreText->text = std::to_string(save.curScore);

    // Taken from the save, so a resumed game does not celebrate again a record it has already
    // passed.
    isShowTopScoreAnim = save.isShowTopScoreAnim;
    isShowWeeklyTopScoreAnim = save.isShowWeeklyTopScoreAnim;
    if (refreshTopNew) {
        // A badge run still in its wait would otherwise show and move the badge after it is reset
        // here.
        _badgeRun.Stop();
        refreshTopNew->gameObject().SetActive(isShowTopScoreAnim);
        // A resumed game that had beaten the best shows the badge where it settled, not where it starts.
        if (isShowTopScoreAnim) SettleBadge();
    }

    // No banner over the game-over tip of a game that ended as it was set up.
    // Nor over the end-of-tutorial moment, which starts this first game already.
    const bool tutorialEnding = tutorialDone && tutorialDone->gameObject().activeSelf();
    if (startAnim && !tempCoroutineSeries.IsRunning() && !tutorialEnding) {
        startAnim->gameObject().SetActive(true);
        auto entry = startAnim->SetAnimation(0, "animation", false);
        Ref<SkeletonAnimation> anim = startAnim;
        // Each listener hides the banner only for the play it was added with. Comparing track
        // entries keeps an older listener from reacting to a later play, and the weak pointer does
        // not keep the entry alive.
        std::weak_ptr<TrackEntry> played = entry;
        startAnim->onComplete.push_back([anim, played](TrackEntry& done) {
            if (anim && played.lock().get() == &done) anim->gameObject().SetActive(false);
        });
    }
    RefreshItem();
    RefreshScoreEffect();
}

// ---- scores -----------------------------------------------------------------------------------------

Routine GameUIManager::NumAdd(Text* txt, int startValue, int targetValue, float maxDuration, float interval) {
    Ref<Text> text(txt);
    World& world = World::Current();
    const double start = world.time().time;
    double previous = start;
    double cur = startValue;
    // Ends when the text is destroyed, the time is up or the target is reached. A start at or
    // above the target shows the target on the first pass.
    while (text) {
        const double now = world.time().time;
        // Tested before the division below, so a maxDuration of zero shows the target at once and
        // never divides by zero.
        if (now - start >= maxDuration || cur >= targetValue) {
            text->text = std::to_string(targetValue);
            co_return;
        }
        // Progress follows elapsed time, not the number of passes: from 100 to 160 in 0.6 s, a
        // pass 0.05 s after the last one adds 5.
        double step = (now - previous) / maxDuration * (targetValue - startValue);
        // Steps smaller than a point become a whole point, so small gains still move. The first
        // pass, with no time elapsed, also adds 1.
        if (step >= -1 && step <= 1) step = step < 0 ? -1 : 1;
        previous = now;
        // Capped, so a last step taken just before the time is up never shows more than the target.
        cur = std::min(cur + step, double(targetValue));
        // The fraction is dropped only for display; cur keeps it, so the loss does not build up
        // over the passes.
        text->text = std::to_string(int(cur));
        co_await WaitSeconds(interval);
    }
}

// Takes the new total and the points just gained. Their difference is where the count-up starts: a
// score of 120 with 20 added counts from 100 to 120.
void GameUIManager::SetCurScore(int score, int addScore) {
    _lastScore = score;
    _lastAddScore = addScore;
    log::Info("GameUIManager: score {0} (+{1})", score, addScore);
    // While the tutorial guides, the values are noted above but the counters, celebrations and
    // saved flags stay as they are.
    if (TutorialManager::IsGuiding()) return;
    RefreshScoreEffect();

    constexpr float kCountTime = 0.6f, kCountStep = 0.05f;
    if (curScoreText) {
        // The running pulse is killed and the scale reset first; otherwise two sequences would
        // drive the same scale when placements follow quickly.
        _pulse.Kill();
        TweenManager& tweens = world().tweens();
        Transform& t = curScoreText->transform();
        t.SetLocalScale(1);
        _pulse = tweens.Sequence()
                     .Append(tweens.Scale(t, 1.5f, 0.1f).SetEase(Ease::Linear))
                     .Append(tweens.Scale(t, 1.0f, 0.1f).SetEase(Ease::Linear))
                     .SetUpdate(true)
                     .SetTarget(&curScoreText->gameObject());
        // One count-up per label, since two running together would write competing numbers.
        _curCount.Stop();
        _curCount = StartRoutine(NumAdd(curScoreText.Get(), score - addScore, score, kCountTime, kCountStep));
    }

    UserGameData& player = Player();
    Puzzle::GameSaveData& save = SaveData();
    // bestScore is not raised here, so this stays true for later gains in the same game. The label
    // therefore keeps counting, while isShowTopScoreAnim limits the celebration to once.
    if (player.bestScore < score) {
        if (topScore) {
            _topCount.Stop();
            _topCount = StartRoutine(NumAdd(topScore.Get(), score - addScore, score, kCountTime, kCountStep));
        }
        if (!isShowTopScoreAnim) {
            // Without an earlier best there is no record to beat, so the badge appears with no
            // sound or celebration.
            if (player.bestScore > 0) {
                PlaySound(SoundType::refreshTopScore);
                // Read before PlayCelebration fills the slot. The instance is reused, so adding
                // the listener at every play would start the badge several times from one
                // completion.
                const bool first = !refreshTopAnim;
                if (SkeletonAnimation* anim = PlayCelebration(refreshTopAnim, refreshTopAnimPrefab);
                    anim && first) {
                    Ref<GameUIManager> self(this);
                    anim->onComplete.push_back([self](TrackEntry& entry) {
                        if (self && !entry.loop) self->StartBadge();
                    });
                }
            } else {
                StartBadge();
            }
            // A new all-time best also uses up the weekly celebration, so that one does not follow
            // on a later placement. The save gets the same values for a resumed game.
            isShowTopScoreAnim = isShowWeeklyTopScoreAnim = true;
            save.isShowTopScoreAnim = save.isShowWeeklyTopScoreAnim = true;
            return;
        }
    }

    // Needs an earlier weekly score above zero, so the first score of a week is not celebrated as
    // a record.
    if (player.weeklyBest > 0 && score > player.weeklyBest && !isShowWeeklyTopScoreAnim) {
        PlaySound(SoundType::refreshTopScore);
        PlayCelebration(refreshWeeklyTopAnim, refreshWeeklyTopAnimPrefab);
        isShowWeeklyTopScoreAnim = true;
        save.isShowWeeklyTopScoreAnim = true;
    }
}

// Creates the animation on first use and keeps it in `slot` for later plays. Returns null when the
// template cannot be created or has no SkeletonAnimation, so callers must test the result.
SkeletonAnimation* GameUIManager::PlayCelebration(Ref<SkeletonAnimation>& slot, const std::string& prefab) {
    if (!slot) {
        GameObject* made = OrvoFramework::ResManager::Instance().table().Instantiate(prefab, &transform());
        if (!made) return nullptr;
        made->transform().SetLocalPosition(kCelebrationPosition);
        made->transform().SetLocalScale(1);
        slot = made->GetComponent<SkeletonAnimation>();
        if (!slot) {
            log::Warn("GameUIManager: template {0} has no SkeletonAnimation", prefab);
            return nullptr;
        }
    }
    // Beneath the rest of the screen, so the pop-ups of the same placement stay readable over it.
    slot->transform().SetAsFirstSibling();
    slot->gameObject().SetActive(true);
    slot->SetAnimation(0, "animation", false);
    return slot.Get();
}

void GameUIManager::StartBadge() {
    // Stops a run in progress first, so two routines never handle the one badge.
    _badgeRun.Stop();
    _badgeRun = StartRoutine(BadgeRoutine());
}

// Puts the badge directly where BadgeRoutine would bring it: under the parent of the best-score
// label, shifted by kBadgeOffset and looping. Without such a parent it loops where it is.
void GameUIManager::SettleBadge() {
    Ref<SkeletonAnimation> badge = refreshTopNew;
    auto* rt = badge ? badge->GetComponent<RectTransform>() : nullptr;
    Transform* home = topScore ? topScore->transform().parent() : nullptr;
    auto* homeRt = home ? home->gameObject().GetComponent<RectTransform>() : nullptr;
    if (!rt) return;
    if (homeRt) {
        rt->transform().SetParent(home, false);
        rt->SetWorldPosition(homeRt->worldPosition() + kBadgeOffset);
    }
    badge->transform().SetLocalScale(1);
    badge->SetAnimation(0, "animation", true);
}

// Shows the badge at the celebration position, gives "start" 0.8 s, then flies it to the best
// score in 0.4 s and loops it there.
Routine GameUIManager::BadgeRoutine() {
    Ref<SkeletonAnimation> badge = refreshTopNew;
    if (!badge) co_return;
    // An earlier run or SettleBadge may have left the badge under the score's parent, where the
    // local position set next would mean a different place.
    badge->transform().SetParent(&transform(), false);
    badge->transform().SetLocalPosition(kCelebrationPosition);
    badge->gameObject().SetActive(true);
    badge->SetAnimation(0, "start", false);

    co_await WaitSeconds(0.8f);
    if (!badge) co_return;
    badge->gameObject().SetActive(true);
    // Looked up only after the wait, because objects found before it could have been destroyed in
    // the meantime.
    auto* rt = badge->GetComponent<RectTransform>();
    Transform* home = topScore ? topScore->transform().parent() : nullptr;
    auto* homeRt = home ? home->gameObject().GetComponent<RectTransform>() : nullptr;
    if (!rt || !homeRt) co_return;
    const Vec3 target = homeRt->worldPosition() + kBadgeOffset;
    Ref<GameObject> homeRef(&home->gameObject());
    // The badge joins the score's parent only on arrival and flies under the screen until then.
    // Either object may be gone by that time, so both are checked.
    MoveUi(*rt, target, 0.4f).OnComplete([badge, homeRef] {
        if (!badge || !homeRef) return;
        if (auto* badgeRt = badge->GetComponent<RectTransform>())
            ReparentInPlace(*badgeRt, &homeRef->transform());
        badge->SetAnimation(0, "animation", true);
    });
}

void GameUIManager::RefreshScoreEffect() {
    if (!sgComboIdle) return;
    const bool streak = SaveData().continueCrush > 0;
    sgComboIdle->gameObject().SetActive(streak);
    if (streak) {
        // Setting the animation again would restart the loop at every score, so it is set only
        // when "idle" is not already current.
        auto current = sgComboIdle->GetCurrent(0);
        if (!current || current->animationName != "idle") sgComboIdle->SetAnimation(0, "idle", true);
    }
}

void GameUIManager::ShowUIAfterCrush(Puzzle::BlockColorType) {
    RefreshScoreEffect();
}

// ---- pop-ups ----------------------------------------------------------------------------------------

Vec3 GameUIManager::PopupPosition(Vec3 putPos) {
    // Limits only the sideways position: x beyond kPopupMaxX on either side is pulled back to it,
    // while y and z pass unchanged.
    putPos.x = std::clamp(putPos.x, -kPopupMaxX, kPopupMaxX);
    return putPos;
}

// Without a streak the score pop-up appears at once. With one, the combo comes first and the score
// follows after 0.15 + 0.15 + 1.1 = 1.4 s. While the tutorial guides, only the combo can appear.
void GameUIManager::ShowScore(int score, int crushCount, Vec3 putPos, Puzzle::BlockColorType color) {
    _lastShowScore = {score, crushCount, putPos, color};
    ++_showScoreCount;
    const bool guiding = TutorialManager::IsGuiding();
    const Vec3 position = PopupPosition(putPos);
    const int streak = SaveData().continueCrush;
    if (streak <= 0) {
        if (!guiding) ShowCrushScore(score, crushCount, position, color);
        return;
    }

    GameObject* popup = OrvoFramework::ResManager::Instance().table().Instantiate(crushCombo, &transform());
    // If the combo cannot be created, the score is still shown, just without the delay.
    if (!popup) {
        if (!guiding) ShowCrushScore(score, crushCount, position, color);
        return;
    }
    popup->transform().SetLocalScale(1);
    if (auto* rt = popup->GetComponent<RectTransform>()) rt->SetWorldPosition(position);
    if (auto* combo = popup->GetComponent<CrushCombo>()) combo->Show(streak);

    // The movement is applied to the child named "combo", leaving the root at the placement's
    // position; a template without that child moves as a whole.
    Transform* body = popup->transform().Find("combo");
    if (!body) body = &popup->transform();
    TweenManager& tweens = world().tweens();
    // Added and then subtracted by the two relative moves, so the body goes 100 canvas units to
    // the right and ends where it began.
    const Vec3 lurch{kCanvasUnitsPerWorldUnit, 0, 0};
    Ref<GameUIManager> self(this);
    Ref<GameObject> popupRef(popup);
    tweens.Sequence()
        .Append(tweens.LocalMove(*body, lurch, 0.15f).SetRelative())
        .Join(tweens.Scale(*body, 1.5f, 0.15f))
        .Append(tweens.LocalMove(*body, Vec3{} - lurch, 0.15f).SetRelative())
        .Join(tweens.Scale(*body, 1.0f, 0.15f))
        .AppendInterval(1.1f)
        .AppendCallback([self, popupRef, guiding, score, crushCount, position, color] {
            // Uses the tutorial state captured at the placement, so a tutorial that ends during
            // the combo does not bring up a late score.
            if (self && !guiding) self->ShowCrushScore(score, crushCount, position, color);
            if (popupRef) World::Current().Destroy(popupRef.Get());
        })
        .SetTarget(popup);

    if (!guiding && sgComboEffect) {
        sgComboEffect->gameObject().SetActive(true);
        sgComboEffect->SetAnimation(0, "combo", false);
        sgComboEffect->Advance(0.01f);
    }
}

// Grows and settles in 2 x 0.133 s and holds for 0.75 s, so FadeOutScore takes over about 1.02 s
// after creation.
void GameUIManager::ShowCrushScore(int score, int crushCount, Vec3 position, Puzzle::BlockColorType color) {
    GameObject* popup = OrvoFramework::ResManager::Instance().table().Instantiate(crushScore, &transform());
    if (!popup) return;
    ++_scorePopupCount;
    popup->transform().SetLocalPosition({0, 0, 0});
    popup->transform().SetLocalScale(1);
    if (auto* rt = popup->GetComponent<RectTransform>()) rt->SetWorldPosition(position);
    if (auto* text = popup->GetComponent<CrushScore>()) text->Show(score, crushCount, color);

    TweenManager& tweens = world().tweens();
    Transform& t = popup->transform();
    Ref<GameUIManager> self(this);
    Ref<GameObject> popupRef(popup);
    tweens.Sequence()
        .Append(tweens.Scale(t, 1.5f, 0.133f))
        .Append(tweens.Scale(t, 1.0f, 0.133f))
        .AppendInterval(0.75f)
        .AppendCallback([self, popupRef] {
            // The routine runs on the screen, not on the pop-up, because its last act is to
            // destroy the pop-up.
            if (self && popupRef) self->StartRoutine(self->FadeOutScore(popupRef.Get()));
        })
        .SetTarget(popup);
}

// Takes 0.1 off the alpha every 0.05 s: from full opacity that is about nine steps, or 0.45 s,
// before the pop-up is destroyed.
Routine GameUIManager::FadeOutScore(GameObject* popupObject) {
    Ref<GameObject> popup(popupObject);
    while (popup) {
        auto* text = popup->GetComponent<CrushScore>();
        // An object without CrushScore counts as fully faded, so it is destroyed on the first pass
        // and `text` is not used below.
        const float alpha = text ? text->textAlpha() : 0;
        if (alpha <= 0.1f) {
            world().Destroy(popup.Get());
            co_return;
        }
        text->SetTextAlpha(alpha - 0.1f);
        co_await WaitSeconds(0.05f);
    }
}

// ---- tips -------------------------------------------------------------------------------------------

void GameUIManager::HideAllTips() {
    if (!eliminateTrans) return;
    Transform& tips = eliminateTrans->transform();
    for (int i = 0; i < tips.childCount(); ++i) tips.GetChild(i)->gameObject().SetActive(false);
}

void GameUIManager::SetShowTips(GameShowTipsType type) {
    // Over is the one type with a tip here; other types change nothing.
    if (type != GameShowTipsType::Over || !eliminateTrans) return;
    Transform& tips = eliminateTrans->transform();
    // From the second tip on, the old timer is stopped so that it cannot hide the new tip early,
    // and the tips are reset and hidden before one is shown.
    if (_tipTimerStarted) {
        tempCoroutineSeries.Stop();
        for (int i = 0; i < tips.childCount(); ++i) {
            GameObject& child = tips.GetChild(i)->gameObject();
            if (auto* anim = child.GetComponent<SkeletonAnimation>()) {
                if (anim->HasAnimation("animation")) {
                    // Advancing by zero applies the first frame before the tracks are cleared, so
                    // a tip shown again does not begin with the pose it ended in.
                    anim->SetAnimation(0, "animation", false);
                    anim->Advance(0);
                }
                anim->ClearTracks();
            }
            child.SetActive(false);
        }
    }
    // A game that ends as it starts (a resumed board with no move) shows the tip, not the start banner.
    SetShown(startAnim.Get(), false);
    if (kOverTipIndex < tips.childCount()) {
        GameObject& over = tips.GetChild(kOverTipIndex)->gameObject();
        over.SetActive(true);
        if (auto* anim = over.GetComponent<SkeletonAnimation>()) anim->SetAnimation(0, "animation", false);
    }
    _tipTimerStarted = true;
    // Inits also reads this routine: while it runs, an end-of-game tip is up and the start banner
    // is left out.
    tempCoroutineSeries = StartRoutine(HideTipsAfter(2));
}

Routine GameUIManager::HideTipsAfter(float seconds) {
    co_await WaitSeconds(seconds);
    HideAllTips();
}

void GameUIManager::RefreshHint() {
    _refreshHintShown = true;
    SetShown(refreshHint.Get(), true);
    if (refreshHint) {
        // Started only when no track is playing, so repeated requests do not restart the loop.
        auto current = refreshHint->GetCurrent(0);
        if (!current && refreshHint->HasAnimation("animation"))
            refreshHint->SetAnimation(0, "animation", true);
    }
}

void GameUIManager::CloseRefreshHint() {
    _refreshHintShown = false;
    SetShown(refreshHint.Get(), false);
}

// ---- counters ---------------------------------------------------------------------------------------

void GameUIManager::RefreshItem() {
    const int count = UserGameDataManager::Instance().RefreshItemCount();
    // The plus offers a video for an item: only while this game may still use one.
    const bool usable =
        SaveData().refreshItem < Puzzle::GameConfigManager::Instance().data.useItemLimitPerGame;
    // Needs both an empty stock and a game still below its limit; in other cases only the number
    // is shown.
    SetShown(refreshImgAdd.Get(), count == 0 && usable);
    if (rotateItem) rotateItem->text = std::to_string(count);
}

void GameUIManager::RefreshCash() {
    if (!txtCash) return;
    txtCash->text = CashFormat::Yuan(Player().totalCash);
}

void GameUIManager::ShowTutorialHint(const std::string& text) {
    if (tutorialHintText) tutorialHintText->text = text;
    if (!tutorialHint) return;
    GameObject& hint = tutorialHint->gameObject();
    // An empty text is the way to hide the hint.
    const bool show = !text.empty();
    // The pop runs only if the hint was hidden; a text that replaces a visible one changes in
    // place.
    if (show && !hint.activeSelf()) {
        // Each step's line pops in, so a new instruction is noticed.
        Transform& t = tutorialHint->transform();
        t.SetLocalScale(0.6f);
        world().tweens().Scale(t, 1.f, 0.25f).SetEase(Ease::OutBack).SetTarget(&hint);
    }
    hint.SetActive(show);
}

void GameUIManager::ShowTutorialDone() {
    if (!tutorialDone) return;
    // The start banner gives way, and Inits does not bring it back as long as the object activated
    // next stays active.
    SetShown(startAnim.Get(), false);
    tutorialDone->gameObject().SetActive(true);
    tutorialDone->SetAnimation(0, "animation", false);
    PlaySound(SoundType::game_extraScore);
}

void GameUIManager::SetRefreshButton(bool visible) {
    SetShown(refreshButton.Get(), visible);
}

void GameUIManager::ForceFail() {
    if (GameDataManager* session = GameDataManager::inst()) session->CheckOver(false, false);
}

// ---- buttons ----------------------------------------------------------------------------------------

void GameUIManager::OnSetting() {
    // The click sounds before the tutorial test, so a refused press is still heard and is answered
    // with a tip.
    PlaySound(SoundType::btn);
    if (TutorialManager::IsGuiding()) {
        PopTips(kTutorialRefusal);
        return;
    }
    if (auto* popups = OrvoFramework::PopupManager::TryInstance()) popups->ShowDialog<SettingBorderUI>();
}

void GameUIManager::GetCash() {
    PlaySound(SoundType::btn);
    if (TutorialManager::IsGuiding()) {
        PopTips(kTutorialRefusal);
        return;
    }
    if (auto* popups = OrvoFramework::PopupManager::TryInstance()) popups->ShowDialog<RedPacketBorderUI>();
}

void GameUIManager::RedEnvelope() {
    PlaySound(SoundType::btn);
    // The leading :: selects the global class; inside this class the plain name means this method.
    if (::RedEnvelope* envelope = redEnvelope ? redEnvelope->GetComponent<::RedEnvelope>() : nullptr)
        envelope->GetRedEnvelope();
}

// Tests the tutorial first, then this game's limit, then the stock. With an empty stock the press
// offers a video, whose reward only adds items; using one takes another press.
void GameUIManager::RefreshBlock() {
    PlaySound(SoundType::btn);
    if (TutorialManager::IsGuiding()) {
        PopTips(kTutorialRefusal);
        return;
    }
    // At the game's limit no refresh can be used, so none is offered for a video either.
    Puzzle::GameSaveData& save = SaveData();
    if (save.refreshItem >= Puzzle::GameConfigManager::Instance().data.useItemLimitPerGame) {
        PopTips(kItemLimitRefusal);
        return;
    }
    UserGameDataManager* player = UserGameDataManager::TryInstance();
    if (player->RefreshItemCount() <= 0) {
        // The video's callback may run after the screen has gone, hence the checked reference
        // instead of a bare `this`.
        Ref<GameUIManager> self(this);
        AdManager::Instance().ShowVideo("RefreshBlock", [self] {
            if (!self) return;
            PlaySound(SoundType::common_getItem);
            UserGameDataManager* holder = UserGameDataManager::TryInstance();
            holder->SetRefreshItemCount(holder->RefreshItemCount() +
                                        Puzzle::GameConfigManager::Instance().data.videoForItemNum);
            self->RefreshItem();
            self->FlyRefreshIcon();
        });
        return;
    }
    CloseRefreshHint();
    // One more use counted for this game and one fewer item in stock, both settled before
    // RefreshItem redraws from them.
    ++save.refreshItem;
    player->SetRefreshItemCount(player->RefreshItemCount() - 1);
    player->Save();
    if (Puzzle::HexField* field = Puzzle::HexField::inst()) {
        field->RefreshBlock();
        // Must follow the field's RefreshBlock, because it animates whatever pieces hexGroups
        // holds at that moment.
        PopInPieces(*field);
    }
    RefreshItem();
    if (refreshPar) {
        refreshPar->gameObject().SetActive(true);
        refreshPar->SetAnimation(0, "animation", false);
    }
}

void GameUIManager::PopInPieces(Puzzle::HexField& field) {
    // The new set grows into the slots one after another, so the swap reads as a swap.
    TweenManager& tweens = world().tweens();
    // Three pieces start at 0, 0.06 and 0.12 s; an empty slot is skipped and adds no delay.
    float delay = 0;
    for (const Ref<Puzzle::HexGroup>& group : field.hexGroups) {
        if (!group) continue;
        Transform& t = group->transform();
        // Read before the scale is set to zero, since it is the value the tween must return to.
        // The x scale stands for all axes.
        const float resting = t.localScale().x;
        t.SetLocalScale(0);
        tweens.Scale(t, resting, 0.28f)
            .SetEase(Ease::OutBack)
            .SetDelay(delay)
            .SetTarget(&group->gameObject());
        delay += 0.06f;
    }
}

// Plays the reward of a watched video: the icon appears on the screen, swells and then travels to
// the refresh button.
void GameUIManager::FlyRefreshIcon() {
    GameObject* icon = OrvoFramework::ResManager::Instance().table().Instantiate(refreshIcon, &transform());
    if (!icon) return;
    Transform& t = icon->transform();
    t.SetLocalPosition({0, -170, 0});
    t.SetLocalScale(1);
    TweenManager& tweens = world().tweens();
    Tween sequence = tweens.Sequence()
                         .Append(tweens.Scale(t, 1.3f, 0.2f))
                         .Append(tweens.Scale(t, 1.0f, 0.4f))
                         .Append(tweens.Scale(t, 1.01f, 0.8f))
                         .Append(tweens.Scale(t, 0.8f, 0.8f));
    auto* rt = icon->GetComponent<RectTransform>();
    // Join runs the move beside the last scale step, so the icon waits 0.2 + 0.4 + 0.8 = 1.4 s and
    // then flies while it shrinks. Without a button it only scales.
    if (rt && refreshButton) sequence.Join(MoveUi(*rt, refreshButton->worldPosition(), 0.8f));
    Ref<GameObject> iconRef(icon);
    // Appended after the move has been joined, so the icon is destroyed at the end of the flight,
    // 2.2 s after it appeared.
    sequence
        .AppendCallback([iconRef] {
            if (iconRef) World::Current().Destroy(iconRef.Get());
        })
        .SetTarget(icon);
}
