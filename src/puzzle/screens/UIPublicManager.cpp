/*
 * Plays the cash award in stages, each started by the one before: an optional wait for a video to
 * close, the envelope with its count-up, then the flight of small packets and the balance
 * feedback. The stages are routines that can outlive the objects they were given, so they hold
 * checked references and test them again after waiting. The amount is shared through cashCount
 * until the flight starts, which then carries its own copy. Amounts are in fen and become yuan
 * only for the count-up text.
 */
#include "puzzle/screens/UIPublicManager.h"
#include "framework/ResManager.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/SkeletonAnimation.h"
#include "engine/World.h"
#include "engine/device/Device.h"
#include "engine/device/NumberFormat.h"
#include "engine/ui/RectTransform.h"
#include "platform/AdManager.h"
#include "platform/PlatformManager.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/SgHint.h"
#include "puzzle/screens/SoundManager.h"

using namespace engine;

// The gap in fen is compared with the number of steps that fit into `duration`. Over 0.6 s about
// 12 steps fit: 0.36 yuan is 36 fen, more than 12, so each step is 0.03; 0.05 yuan is only 5 fen,
// so it goes up by 0.01 and finishes after 5 steps.
double UIPublicManager::FloatAddStep(double start, double target, float duration) {
    const double steps = double(duration) / kCountInterval;
    return (target - start) * 100 > steps ? (target - start) / steps : 0.01;
}

Routine UIPublicManager::FloatAdd(Text* txt, double start, double target, float duration) {
    Ref<Text> text(txt);
    const double step = FloatAddStep(start, target, duration);
    // The balance is always in yuan: the sign follows the currency, not the device's language.
    constexpr std::string_view culture = "zh-CN";
    // A hair of tolerance, so that sums of 0.01 that land a rounding error short do not take one more step.
    constexpr double kTolerance = 1e-9;
    double value = start;
    // The first text written is start plus one step, not start itself. A target at or below start
    // writes nothing, and a text destroyed during a wait ends the loop.
    while (text && value < target - kTolerance) {
        value = std::min(value + step, target);
        text->text = NumberFormat::Currency(value, culture);
        co_await WaitSeconds(kCountInterval);
    }
}

void UIPublicManager::ShowRedPackEffect(Transform* parent, int amount) {
    if (!PlatformManager::IsRedPackVersion()) return;
    // A video's reward arrives while the video still covers the screen: the award waits for its close,
    // so the player sees it whole.
    if (AdManager* ads = AdManager::TryInstance(); ads && ads->isVideoShowing() && parent) {
        // The wait gets the parent's game object because the popup may be destroyed before the
        // video closes; with no parent there is nothing to watch and the effect plays at once.
        StartRoutine(AfterVideo(&parent->gameObject(), amount, this));
        return;
    }
    PlayRedPackEffect(parent, amount);
}

// Polls once per frame until no video is showing or the ad manager is gone. If the parent or this
// overlay has been destroyed by then, the effect is dropped.
Routine UIPublicManager::AfterVideo(GameObject* parentObject, int amount, UIPublicManager* self) {
    Ref<GameObject> parent(parentObject);
    Ref<UIPublicManager> overlay(self);
    for (;;) {
        AdManager* ads = AdManager::TryInstance();
        if (!ads || !ads->isVideoShowing()) break;
        co_await NextFrame();
    }
    if (overlay && parent) overlay->PlayRedPackEffect(&parent->transform(), amount);
}

void UIPublicManager::PlayRedPackEffect(Transform* parent, int amount) {
    cashCount = amount;
    GameObject* envelope =
        OrvoFramework::ResManager::Instance().table().Instantiate(kEnvelopeTemplate, parent);
    // Without the envelope template the effect ends here: no packets fly and the cash widget is
    // not told of the award.
    if (!envelope) return;
    envelope->transform().SetLocalPosition({0, 0, 0});
    envelope->transform().SetLocalScale(1);
    envelope->SetActive(true);
    auto* animation = envelope->GetComponent<SkeletonAnimation>();
    if (animation) animation->SetAnimation(0, "animation", false);

    StartRoutine(AwaitEnvelope(envelope, animation, this));

    Transform* first = envelope->transform().childCount() > 0 ? envelope->transform().GetChild(0) : nullptr;
    Text* amountText = first ? first->gameObject().GetComponent<Text>() : nullptr;
    // Dividing by 100.0 keeps the fraction: 36 fen gives 0.36 yuan, where integer division would
    // give 0.
    if (amountText) StartRoutine(FloatAdd(amountText, 0, amount / 100.0, kCountDuration));
}

Routine UIPublicManager::AwaitEnvelope(GameObject* envelopeObject, SkeletonAnimation* envelopeAnimation,
                                       UIPublicManager* self) {
    // Checked references made in the body: the routine runs to its first wait as it starts, while the
    // pointers are still good.
    Ref<GameObject> envelope(envelopeObject);
    Ref<SkeletonAnimation> animation(envelopeAnimation);
    Ref<UIPublicManager> overlay(self);
    while (animation && animation->IsPlaying()) co_await NextFrame();
    if (envelope) World::Current().Destroy(envelope.Get());
    if (!overlay) co_return;
    // cashCount is read only now, so an award that arrived while the envelope was playing has
    // already replaced the amount. Without the in-game screen no flight starts.
    if (GameUIManager* screen = GameUIManager::inst())
        screen->StartRoutine(FlyToCash(overlay.Get(), overlay->cashCount));
}

Routine UIPublicManager::FlyToCash(UIPublicManager* self, int cash) {
    Ref<UIPublicManager> overlay(self);
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::redFly);
    // Seven packets leave 0.05 s apart, so the widget's feedback comes after about 0.35 s, before
    // the first packet ends its 0.5 s flight. The landing place is looked up anew each round
    // because the screen may change during the wait.
    for (int i = 0; i < kRedPackCount && overlay; ++i) {
        GameUIManager* screen = GameUIManager::inst();
        Transform* landing =
            screen && screen->cash ? screen->cash->transform().Find("imgRedPacket") : nullptr;
        auto* landingRt = landing ? landing->gameObject().GetComponent<RectTransform>() : nullptr;
        GameObject* pack = OrvoFramework::ResManager::Instance().table().Instantiate(
            kRedPackTemplate, overlay->transform().parent());
        if (pack && landingRt) {
            pack->transform().SetLocalPosition({0, 0, 0});
            auto* rt = pack->GetComponent<RectTransform>();
            TweenManager& tweens = World::Current().tweens();
            tweens.Scale(pack->transform(), 0.5f, 0.5f);
            // The tween's callbacks run on later frames, when the packet may already be gone, so
            // they hold checked references instead of the raw pointers.
            Ref<RectTransform> packRt(rt);
            Ref<GameObject> packRef(pack);
            tweens
                .To(
                    pack, [packRt] { return packRt ? packRt->worldPosition() : Vec3{}; },
                    [packRt](Vec3 v) {
                        if (packRt) packRt->SetWorldPosition(v);
                    },
                    landingRt->worldPosition(), 0.5f)
                .OnComplete([packRef] {
                    if (packRef) World::Current().Destroy(packRef.Get());
                });
        } else if (pack) {
            // With no place to land, the packet is removed at once, but the rounds go on and the
            // amount is still shown at the end.
            World::Current().Destroy(pack);
        }
        co_await WaitSeconds(kRedPackInterval);
    }
    if (SgHint* hint = SgHint::TryInstance()) hint->ShowAddCash(cash);
}
