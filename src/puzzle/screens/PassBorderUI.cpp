/*
 * Drives one showing of the game-over popup from data owned elsewhere: the saved score, the player
 * record, the tier list and the in-game screen. OnEnableProc starts two independent strands. One
 * is the chain DelayScoreAnim, ShowScoreAnim, FadeScoreAnim, whose last step asks for the
 * interstitial and reveals `button`. The other is FollowNextTier, run at once and then on a
 * repeating tick, which stores the tier's index and id for RefreshRedPackStatus to draw. The cash
 * widget is only borrowed: LiftTo records its placement and the close listener hands it back
 * through PutBack.
 */
#include "puzzle/screens/PassBorderUI.h"

#include <cstdio>

#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "framework/PopupManager.h"
#include "framework/UpdateManager.h"
#include "platform/AdManager.h"
#include "platform/PlatformManager.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/cash/CashFormat.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/cash/RedPacketBorderUI.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/GameManager.h"

using engine::GameObject;
using engine::RectTransform;
using engine::Text;

// Completion is decided on the video counts, before any percentage is computed, so rounding cannot
// affect it. With a previous limit of 10 and a tier limit of 20, the 20th video compares 10 with
// 10 and returns full; the 19th compares 9 with 10 and goes on to the percentage.
PassBorderUI::Progress PassBorderUI::WithdrawProgress(int previousLimit, int tierLimit, int videoNum) {
    Progress progress;
    if (videoNum - previousLimit >= tierLimit - previousLimit) {
        progress.full = true;
        progress.value = 1;
        progress.percentText = "100%";
        return progress;
    }
    const float p = RedPackManager::TierProgressPercent(previousLimit, tierLimit, videoNum);
    // At zero or below, the value keeps its default 0 and the text is a bare "0%" instead of
    // "0.0%". Above it, bar and text come from the same number: 64.3 gives 0.643 and "64.3%".
    if (p <= 0) {
        progress.percentText = "0%";
        return progress;
    }
    progress.value = p / 100.f;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f%%", double(p));
    progress.percentText = buffer;
    return progress;
}

// Stripping stops at the first character that is not a zero, and the point is one. So "20.00"
// becomes "20." and then "20", keeping the zero before the point, while "12.34" loses nothing.
std::string PassBorderUI::CashText(int fen) {
    // The shared cash helper's bounds: a negative tier amount from the server shows as 0.
    std::string text = CashFormat::Yuan(fen);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

void PassBorderUI::OnEnableProc() {
    // Hidden at every opening; FadeScoreAnim shows it again as its last step.
    if (button) button->SetActive(false);

    const int curScore = Puzzle::GameSaveDataManager::Instance().data.curScore;
    if (txtScore) {
        txtScore->text = "0";
        // The popup can be enabled again with routines left from an earlier showing. Stopping them
        // first keeps two count-ups from writing the same text and two delays from each starting a
        // score animation.
        _countUp.Stop();
        _countUp = StartRoutine(
            GameUIManager::NumAdd(txtScore.Get(), 0, curScore, kCountUpSeconds, kCountUpInterval));
    }
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound("score_add");
    _scoreAnimDelay.Stop();
    _scoreAnimDelay = StartRoutine(DelayScoreAnim());

    const UserGameData& user = UserGameDataManager::Instance().data;
    if (txtTopScore) txtTopScore->text = std::to_string(user.bestScore);
    if (txtWeekTopScore) txtWeekTopScore->text = std::to_string(user.weeklyBest);
    // The celebrations of this game are the in-game screen's; without it there are none.
    GameUIManager* screen = GameUIManager::inst();
    ShowBadge(newRecordAnim.Get(), screen && screen->isShowTopScoreAnim);
    ShowBadge(newRecordAnim2.Get(), screen && screen->isShowWeeklyTopScoreAnim);
    if (curScorePar) curScorePar->SetActive(false);

    const bool cashEdition = PlatformManager::IsRedPackVersion();
    if (redPackGroup) redPackGroup->SetActive(cashEdition);
    if (const float height = cashEdition ? panelHeightCash : panelHeightPlain; panel && height > 0)
        panel->sizeDelta.y = height;
    if (btnRedEnvelope) btnRedEnvelope->SetActive(true);
    if (btnRedEnvelopeGray) btnRedEnvelopeGray->SetActive(false);
    _isGet = false;
    FollowNextTier();
    // A withdrawal from the panel opened over this popup, or a credited video, moves the next tier.
    if (_tickId == 0)
        if (auto* updates = OrvoFramework::UpdateManager::TryInstance())
            _tickId = updates->AddEvent([this] { FollowNextTier(); });

    ShowGetCashButton();
}

void PassBorderUI::FollowNextTier() {
    RedPackManager* redPacks = RedPackManager::TryInstance();
    const WithdrawConfig* next = redPacks->GetCurConfig();
    _id = next ? redPacks->GetWithDrawId(*next) : 0;
    // The id is copied, so it outlives the list it came from. An empty _tierId is what marks that
    // no tier is next; _id cannot do so, since 0 is also the index of the first tier.
    _tierId = next ? std::optional<std::string>(next->id) : std::nullopt;
    RefreshRedPackStatus();
}

void PassBorderUI::OnDisableProc() {
    // The tick's callback captures this popup, so it is removed as soon as the popup is disabled.
    // The zero afterwards lets the next opening register a new one.
    if (_tickId != 0)
        if (auto* updates = OrvoFramework::UpdateManager::TryInstance()) updates->RemoveEvent(_tickId);
    _tickId = 0;
    // Taking the copy away also ends a fade still running in FadeScoreAnim, whose loop lasts only
    // as long as the copy exists.
    if (_scoreAnim) world().Destroy(_scoreAnim.Get());
    _scoreAnim = {};
}

const WithdrawConfig* PassBorderUI::withdrawConfig() const {
    const std::vector<WithdrawConfig>& tiers = RedPackManager::Instance().configs;
    // The index is checked for range before it is used, then the id confirms that the same tier
    // still sits there. If index 2 was shown and the new list holds two tiers, 2 >= 2 gives
    // nullptr and the display falls back to "--". The returned pointer points into the list, so it
    // must not be kept across a change of that list.
    if (!_tierId || _id < 0 || _id >= int(tiers.size()) || tiers[std::size_t(_id)].id != *_tierId)
        return nullptr;
    return &tiers[std::size_t(_id)];
}

void PassBorderUI::RefreshRedPackStatus() {
    if (const WithdrawConfig* tier = withdrawConfig()) {
        const RedPackManager* redPacks = RedPackManager::TryInstance();
        const int previous = redPacks->GetWithdrawConfigVideoLimit(_id - 1);
        const Progress progress =
            WithdrawProgress(previous, tier->videoNumLimit, UserGameDataManager::Instance().data.videoNum);
        if (txtRedPackCash) txtRedPackCash->text = CashText(tier->cash) + "元";
        // A full bar shows its own image over the bar, which keeps the reset value.
        if (redSliderFull) redSliderFull->SetActive(progress.full);
        if (redEnvelope) redEnvelope->SetValueWithoutNotify(progress.full ? 0 : progress.value);
        if (redSliderPercent) redSliderPercent->text = progress.percentText;
    } else {
        // Every tier withdrawn (or none known): nothing is next.
        if (txtRedPackCash) txtRedPackCash->text = "--";
        if (redSliderFull) redSliderFull->SetActive(false);
        if (redEnvelope) redEnvelope->SetValueWithoutNotify(0);
        if (redSliderPercent) redSliderPercent->text = "0%";
    }
    if (btnRedEnvelope) btnRedEnvelope->SetActive(!_isGet);
    if (btnRedEnvelopeGray) btnRedEnvelopeGray->SetActive(_isGet);
}

void PassBorderUI::ShowGetCashButton() {
    // Registered before the early return below, which is harmless: with nothing lifted,
    // PutCashBack finds an empty reference and leaves.
    SetCloseListener([this] { PutCashBack(); });
    GameUIManager* screen = GameUIManager::inst();
    RectTransform* cash = screen ? screen->cash.Get() : nullptr;
    engine::Transform* parent = transform().parent();
    // A widget that is already lifted must not be lifted again, because the second call would
    // record the lifted placement as the original and the true one would be lost.
    if (!cash || !parent || _liftedCash || !engine::Canvas::RootCanvasOf(parent->gameObject())) return;
    _originTransformPos = LiftTo(*cash, *parent);
    _liftedCash = cash;
}

void PassBorderUI::PutCashBack() {
    RectTransform* cash = _liftedCash.Get();
    // Cleared before the widget is moved, so a repeated call does nothing and the next opening can
    // lift it again.
    _liftedCash = {};
    if (!cash) return;
    GameUIManager* screen = GameUIManager::inst();
    if (RectTransform* topInfo = screen ? screen->topInfo.Get() : nullptr) {
        PutBack(*cash, topInfo->transform(), _originTransformPos);
        return;
    }
    // The game scene is gone: the widget has no screen to go back to.
    world().Destroy(&cash->gameObject());
}

PassBorderUI::CashPlacement PassBorderUI::LiftTo(RectTransform& widget, engine::Transform& parent) {
    const CashPlacement origin{widget.transform().localPosition(), widget.anchorMin, widget.anchorMax,
                               widget.sizeDelta};
    // Size and screen position are taken while the widget still hangs under its old parent; once
    // re-parented, both would be worked out against the new one.
    const engine::Rect rect = widget.rect();
    // The widget's pivot on screen, then as a point of the new parent.
    const engine::Vec2 screen = widget.LocalToScreen().Apply({0, 0});
    engine::Vec2 local;
    auto* parentRect = parent.gameObject().GetComponent<RectTransform>();
    if (!parentRect || !parentRect->ScreenToLocal(screen, local)) {
        engine::Canvas* canvas = engine::Canvas::RootCanvasOf(parent.gameObject());
        local = canvas ? canvas->CanvasToScreen().Inverse().Apply(screen) : engine::Vec2{};
    }
    widget.transform().SetParent(&parent, false);
    widget.anchorMin = widget.anchorMax = {0.5f, 0.5f};
    // With joined anchors nothing stretches the widget any more, so sizeDelta has to carry the
    // whole size. A stretched widget may have a sizeDelta of -100 and yet be 300 wide; 300 is what
    // it needs here.
    widget.sizeDelta = {rect.w, rect.h};
    // Joined anchors at the centre: the anchored position is the offset from the parent's centre.
    engine::Vec2 centreOffset{0, 0};
    // The point found above is relative to the parent's own origin, the position set below to its
    // centre, and the two differ when the pivot is off centre. For a parent area from 0 to 200 the
    // centre is 100, so a point at 150 becomes position 50. A parent that carries the canvas
    // itself keeps a zero offset.
    if (parentRect && parent.gameObject().GetComponent<engine::Canvas>() == nullptr) {
        const engine::Rect parentArea = parentRect->rect();
        centreOffset = {parentArea.x + parentArea.w * 0.5f, parentArea.y + parentArea.h * 0.5f};
    }
    widget.transform().SetLocalPosition({local.x - centreOffset.x, local.y - centreOffset.y, 0});
    widget.transform().SetLocalScale(1);
    widget.transform().SetAsLastSibling();
    return origin;
}

// Restores everything LiftTo changed. The position is meaningful only together with the anchors it
// was recorded with, so a placement must be put back as a whole and under the parent it came from.
void PassBorderUI::PutBack(RectTransform& widget, engine::Transform& home, const CashPlacement& placement) {
    widget.transform().SetParent(&home, false);
    widget.anchorMin = placement.anchorMin;
    widget.anchorMax = placement.anchorMax;
    widget.sizeDelta = placement.sizeDelta;
    widget.transform().SetLocalPosition(placement.localPosition);
    widget.transform().SetLocalScale(1);
    widget.transform().SetAsLastSibling();
}

engine::Routine PassBorderUI::DelayScoreAnim() {
    co_await engine::WaitSeconds(kScoreAnimDelay);
    ShowScoreAnim();
}

void PassBorderUI::ShowScoreAnim() {
    PlayScoreBurst();
    if (!txtScore) return;

    RectTransform* source = txtScore->rectTransform();
    RectTransform* copyRect = RectTransform::Create("ScoreAnim", &txtScore->transform());
    copyRect->sizeDelta = {source->rect().w, source->rect().h};
    copyRect->transform().SetLocalPosition({0, 0, 0});
    copyRect->transform().SetLocalScale(1);
    auto* copy = copyRect->gameObject().AddComponent<Text>();
    // Taken from the saved score and not from txtScore, because the count-up lasts as long as the
    // delay before this animation and may not have written its last number yet.
    copy->text = std::to_string(Puzzle::GameSaveDataManager::Instance().data.curScore);
    copy->fontSize = txtScore->fontSize;
    copy->font = txtScore->font;
    copy->color = txtScore->color;
    copy->alignment = txtScore->alignment;
    copy->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    copy->verticalOverflow = engine::VerticalWrapMode::Overflow;
    copy->raycastTarget = false;
    _scoreAnim = &copyRect->gameObject();

    // Hosted by the in-game screen, so the fade (and with it the interstitial and the controls) still
    // completes when this popup closes first.
    engine::Component* host = GameUIManager::inst();
    (host ? host : static_cast<engine::Component*>(this))->StartRoutine(FadeScoreAnim(_scoreAnim.Get()));

    engine::TweenManager& tweens = world().tweens();
    tweens.Sequence()
        .Append(tweens.Scale(copyRect->transform(), 1.7f, 0.3f))
        .Append(tweens.Scale(copyRect->transform(), 2.0f, 0.7f))
        .SetTarget(&copyRect->gameObject());
}

// Each way out of the loop, whether the copy has faded, lost its text or been destroyed, leads on
// to the interstitial request and then to `button`. From full alpha the fade needs about 20 steps,
// a second or a little more, since waits end on frame boundaries.
engine::Routine PassBorderUI::FadeScoreAnim(GameObject* target) {
    // A plain pointer parameter and a local Ref: GCC 12 may destroy a by-value class parameter of a
    // coroutine twice.
    engine::Ref<GameObject> copy(target);
    while (copy) {
        Text* text = copy->GetComponent<Text>();
        if (!text || text->color.a <= kFadeFloor) break;
        text->color.a -= kFadeStep;
        co_await engine::WaitSeconds(kFadeInterval);
    }
    if (copy) world().Destroy(copy.Get());
    if (AdManager* ads = AdManager::TryInstance()) ads->ShowOptimizedInter(kInterSituation);
    if (button) button->SetActive(true);
}

void PassBorderUI::PlayScoreBurst() {
    GameObject* burst = curScorePar.Get();
    if (!burst) return;
    burst->SetActive(true);
    engine::TweenManager& tweens = world().tweens();
    engine::Transform& root = burst->transform();
    for (int i = 0; i < root.childCount(); ++i) {
        engine::Transform& part = *root.GetChild(i);
        // Completed first, so a burst cut short last time leaves its parts at their resting places.
        tweens.KillTweensOf(&part.gameObject(), true);
        auto* graphic = part.gameObject().GetComponent<engine::Graphic>();
        if (!graphic) continue;
        // Each part starts small at its resting place's direction and flies out while it fades; the
        // first child (the rays) only spins and fades.
        graphic->color.a = 1;
        if (i == 0) {
            part.SetLocalScale(0.6f);
            tweens.Scale(part, 1.25f, 0.5f).SetEase(engine::Ease::OutQuad).SetTarget(&part.gameObject());
            tweens.Rotate(part, part.localRotation() + 90, 1.6f).SetTarget(&part.gameObject());
            tweens.Fade(*graphic, 0, 1.6f, &part.gameObject()).SetEase(engine::Ease::InQuad);
            continue;
        }
        // Read after the old tweens were completed, so this is the true resting place and not a
        // point in mid-flight, which would pull the spark further in with every replay. A spark
        // resting at x 100 starts at 20. Its fade waits 0.6 s, exactly the length of the flight,
        // so it arrives fully visible.
        const engine::Vec3 rest = part.localPosition();
        part.SetLocalPosition({rest.x * 0.2f, rest.y * 0.2f, 0});
        part.SetLocalScale(0.3f);
        tweens.LocalMove(part, rest, 0.6f).SetEase(engine::Ease::OutCubic).SetTarget(&part.gameObject());
        tweens.Scale(part, 1.0f, 0.35f).SetEase(engine::Ease::OutBack).SetTarget(&part.gameObject());
        tweens.Fade(*graphic, 0, 0.5f, &part.gameObject()).SetDelay(0.6f);
    }
}

void PassBorderUI::ShowBadge(GameObject* badge, bool show) {
    if (!badge) return;
    badge->SetActive(show);
    if (!show) return;
    engine::TweenManager& tweens = world().tweens();
    // The pulse below loops without end, so one left from an earlier opening must be killed before
    // the badge is shrunk, or both would drive its scale. The pop-in waits 0.35 s and takes 0.35
    // s; the pulse therefore starts 0.7 s after showing.
    tweens.KillTweensOf(badge);
    badge->transform().SetLocalScale(0.2f);
    // The completion callback runs later, when the badge may be gone; the reference lets it notice
    // that.
    engine::Ref<GameObject> target = badge;
    tweens.Scale(badge->transform(), 1.0f, 0.35f)
        .SetDelay(0.35f)
        .SetEase(engine::Ease::OutBack)
        .SetTarget(badge)
        .OnComplete([target] {
            if (!target) return;
            // A gentle breathing pulse while the badge shows.
            target->world()
                .tweens()
                .Scale(target->transform(), 1.08f, 0.5f)
                .SetLoops(-1, engine::LoopType::Yoyo)
                .SetEase(engine::Ease::InOutQuad)
                .SetTarget(target.Get());
        });
}

void PassBorderUI::Restart() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound("btn");
    if (GameManager* game = GameManager::inst()) game->Restart();
    // A score animation still waiting to start belongs to the finished game. Stopping it here also
    // means that its interstitial is not requested during the new one.
    _scoreAnimDelay.Stop();
    if (curScorePar) curScorePar->SetActive(false);
    Close();
}

void PassBorderUI::AddRedPackCash() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound("btn");
    // The envelope at the end of the withdrawal progress opens the withdraw panel, over this popup.
    if (auto* popups = OrvoFramework::PopupManager::TryInstance()) popups->ShowDialog<RedPacketBorderUI>();
}
