/*
 * Builds two object trees in code, the touch effect and the finger guide, and registers their
 * builder functions under the names callers ask for. The touch effect pairs UI images with a clip
 * whose curves address them by child name, so the names in TouchClip and BuildTouchEffect have to
 * agree. The guide uses sprite renderers instead and hands its parts to a GuideMove component.
 * Both builders switch the root off before assembling it and on again at the end, so nothing runs
 * half built.
 */
#include "puzzle/session/SessionTemplates.h"
#include "framework/ResManager.h"

#include <cmath>
#include <string>

#include "engine/AnimationClip.h"
#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/SkeletonAnimation.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "framework/PoolObject.h"
#include "puzzle/session/GuideMove.h"
#include "puzzle/session/UserOperationManager.h"

namespace Puzzle {

using namespace engine;

namespace {

constexpr float kTouchSeconds = 0.45f;
constexpr int kSparkCount = 6;
constexpr float kSparkReach = 56;  // canvas units the sparkles fly out

// Anchors the image at the centre of its parent, so the clip's position curves read as offsets
// from the touched point.
Image* AddImage(Transform* parent, const std::string& name, std::string_view art, Vec2 size, Color color) {
    RectTransform* rt = RectTransform::Create(name, parent);
    rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    rt->sizeDelta = size;
    auto* image = rt->gameObject().AddComponent<Image>();
    image->sprite = OrvoFramework::ResManager::Instance().table().LoadSprite(art);
    image->color = color;
    image->raycastTarget = false;  // the effect never takes a touch
    return image;
}

AnimationClip TouchClip() {
    AnimationClip clip(UserOperationManager::kAnimationName);
    const auto smooth = CurveInterpolation::SmoothStep;
    // The ring image is 100 units wide, so these scales take it from 35 to 150 units while it
    // fades.
    clip.AddCurve("Ring", AnimatedProperty::Scale,
                  AnimationCurve({{0, 0.35f}, {kTouchSeconds, 1.5f}}, smooth));
    clip.AddCurve("Ring", AnimatedProperty::Alpha,
                  AnimationCurve({{0, 0.95f}, {0.15f, 0.8f}, {kTouchSeconds, 0}}, smooth));
    // The core peaks at 0.12 s and is gone by 0.3 s, leaving the rest of the clip to the ring and
    // the sparkles.
    clip.AddCurve("Core", AnimatedProperty::Scale,
                  AnimationCurve({{0, 0.6f}, {0.12f, 1.0f}, {0.3f, 0.4f}}, smooth));
    clip.AddCurve("Core", AnimatedProperty::Alpha, AnimationCurve({{0, 0.9f}, {0.3f, 0}}, smooth));
    for (int i = 0; i < kSparkCount; ++i) {
        // The half step turns the fan off the horizontal axis: six sparkles fly at 30, 90, 150,
        // 210, 270 and 330 degrees.
        const float angle = (float(i) + 0.5f) * 6.2831853f / float(kSparkCount);
        const std::string path = "Spark" + std::to_string(i);
        // 0.45 * 0.9 = 0.405 s, so the sparkles vanish just before the ring does.
        const float end = kTouchSeconds * 0.9f;
        // A sparkle starts 10 units from the centre, not on it. Spark0, at 30 degrees, moves in x
        // from about 8.7 to 48.5 and in y from 5 to 28.
        clip.AddCurve(
            path, AnimatedProperty::PositionX,
            AnimationCurve::Line(0, std::cos(angle) * 10, end, std::cos(angle) * kSparkReach, smooth));
        clip.AddCurve(
            path, AnimatedProperty::PositionY,
            AnimationCurve::Line(0, std::sin(angle) * 10, end, std::sin(angle) * kSparkReach, smooth));
        clip.AddCurve(path, AnimatedProperty::Scale,
                      AnimationCurve({{0, 0.4f}, {0.12f, 1}, {end, 0.2f}}, smooth));
        clip.AddCurve(path, AnimatedProperty::Alpha, AnimationCurve({{0, 0}, {0.06f, 1}, {end, 0}}, smooth));
    }
    clip.SetLength(kTouchSeconds);
    return clip;
}

GameObject* BuildTouchEffect(Transform* parent) {
    RectTransform* root = RectTransform::Create(UserOperationManager::kTemplateName, parent);
    GameObject* object = &root->gameObject();
    object->SetActive(false);
    // A root of zero size is a bare point: placing it at the touch centres the whole effect there.
    root->sizeDelta = {0, 0};
    object->AddComponent<OrvoFramework::PoolObject>();
    Transform* t = &object->transform();
    AddImage(t, "Core", "art/fx/ring", {40, 40}, Color::Hex(0xFFF4C2, 0.9f));
    AddImage(t, "Ring", "art/fx/ring", {100, 100}, Color::Hex(0xFFFFFF, 0.95f));
    for (int i = 0; i < kSparkCount; ++i)
        AddImage(t, "Spark" + std::to_string(i), "art/fx/particle_star", {22, 22},
                 i % 2 ? Color::Hex(0xFFE07A) : Color::Hex(0xFFFFFF));
    auto* anim = object->AddComponent<SkeletonAnimation>();
    anim->useUnscaledTime = true;  // feedback keeps its pace under a slowed or paused game
    anim->AddClip(TouchClip());
    // The resting pose is invisible until a touch plays the animation.
    for (int i = 0; i < t->childCount(); ++i)
        if (auto* image = t->GetChild(i)->gameObject().GetComponent<Image>()) image->color.a = 0;
    object->SetActive(true);
    return object;
}

GameObject* BuildGuide(Transform* parent) {
    GameObject* object = GameObject::Create("GuideMove", parent);
    object->SetActive(false);
    ResourceTable& table = OrvoFramework::ResManager::Instance().table();

    GameObject* tap = GameObject::Create("ClickEffect", &object->transform());
    auto* tapSprite = tap->AddComponent<SpriteRenderer>();
    tapSprite->sprite = table.LoadSprite("art/fx/ring");
    tapSprite->color = Color::Hex(0xFFF1A8, 0.85f);
    tapSprite->sortingOrder = GuideMove::kFingerOrder - 1;

    GameObject* finger = GameObject::Create("Finger", &object->transform());
    // A child of the finger, so the carried piece follows the finger without being moved itself.
    GameObject* attachment = GameObject::Create("AttachmentRoot", &finger->transform());
    GameObject* hand = GameObject::Create("Hand", &finger->transform());
    auto* handSprite = hand->AddComponent<SpriteRenderer>();
    handSprite->sprite = table.LoadSprite("art/ui/icon_finger");
    // Puts the origin of the hand sprite on its fingertip, so a position given to the finger node
    // is the point it touches.
    handSprite->sprite.pivot = {0.344f, 0.95f};  // the index fingertip
    handSprite->sortingOrder = GuideMove::kFingerOrder;

    // The three parts are set while the object is still inactive, so GuideMove has them before it
    // is first shown.
    auto* guide = object->AddComponent<GuideMove>();
    guide->clickEffect = tap;
    guide->finger = &finger->transform();
    guide->attachmentRoot = &attachment->transform();
    object->SetActive(true);
    return object;
}

}  // namespace

// ShowTouch and TutorialManager::Guide ask for these two names; a name changed here has to change
// there too.
void RegisterSessionTemplates(ResourceTable& table) {
    table.RegisterTemplate(UserOperationManager::kTemplateName, BuildTouchEffect);
    table.RegisterTemplate("GuideMove", BuildGuide);
}

}  // namespace Puzzle
