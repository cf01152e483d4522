#include "framework/PopupAnimations.h"

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/ui/CanvasGroup.h"

#include <map>

namespace OrvoFramework {

namespace {
std::shared_ptr<const engine::AnimatorController> Build(const std::string& panelPath) {
    using engine::AnimatedProperty;
    using engine::AnimationCurve;
    using engine::CurveInterpolation;
    constexpr float T = PopupAnimations::kOpenSeconds;
    constexpr float C = PopupAnimations::kCloseSeconds;

    auto open = std::make_shared<engine::AnimationClip>("PopupOpen");
    // A slight overshoot past full size reads as a spring without looking bouncy.
    open->AddCurve(
        panelPath, AnimatedProperty::Scale,
        AnimationCurve({{0, 0.85f}, {T * 0.65f, 1.04f}, {T, 1.0f}}, CurveInterpolation::SmoothStep));
    open->AddCurve("", AnimatedProperty::Alpha, AnimationCurve::Line(0, 0, T * 0.7f, 1));
    open->SetLength(T);

    auto close = std::make_shared<engine::AnimationClip>("PopupClose");
    close->AddCurve(panelPath, AnimatedProperty::Scale,
                    AnimationCurve::Line(0, 1, C, 0.9f, CurveInterpolation::SmoothStep));
    close->AddCurve("", AnimatedProperty::Alpha, AnimationCurve::Line(0, 1, C, 0));
    close->SetLength(C);

    auto controller = std::make_shared<engine::AnimatorController>();
    controller->AddBool("IsOpen", true);
    controller->AddState("Open", open);
    controller->AddState("Close", close);
    controller->AddTransition(
        {.from = "Open", .to = "Close", .conditions = {{"IsOpen", engine::AnimatorConditionMode::IfNot}}});
    controller->AddTransition(
        {.from = "Close", .to = "Open", .conditions = {{"IsOpen", engine::AnimatorConditionMode::If}}});
    return controller;
}
}  // namespace

std::shared_ptr<const engine::AnimatorController> PopupAnimations::DefaultController(
    const std::string& panelPath) {
    // Immutable data shared by every popup with the same panel path; it refers to no scene object, so
    // it may outlive a world.
    static std::map<std::string, std::shared_ptr<const engine::AnimatorController>> cache;
    auto& slot = cache[panelPath];
    if (!slot) slot = Build(panelPath);
    return slot;
}

engine::Animator* PopupAnimations::AddDefault(engine::GameObject& popup, const std::string& panelPath) {
    popup.GetOrAddComponent<engine::CanvasGroup>();
    auto* animator = popup.GetOrAddComponent<engine::Animator>();
    animator->useUnscaledTime = true;  // dialogs also open and close while the game is paused
    animator->SetController(DefaultController(panelPath));
    return animator;
}

}  // namespace OrvoFramework
