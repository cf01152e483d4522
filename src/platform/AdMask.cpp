/*
 * Builds a canvas, a dark touch-catching image and a centred tip once, then reuses them by
 * switching the canvas object on and off. Show and ShowEmpty differ in the group's alpha and in
 * whether game time stops, and Hide undoes either. The masking flag changes along with them.
 */
#include "platform/AdMask.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/device/Device.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/RunLocal.h"

namespace {

// Lives outside the component, so isMasking() can be asked without creating the mask object.
OrvoFramework::RunLocal<bool> g_isMasking;

constexpr engine::Color kMaskColor{0, 0, 0, 0.78f};
constexpr int kTipFontSize = 45;

const char* TipText() {
    switch (engine::Device::Language()) {
        case engine::SystemLanguage::ChineseSimplified:
        case engine::SystemLanguage::ChineseTraditional:
            return "广告加载中...";
        default:
            return "Ad is loading...";
    }
}

}  // namespace

bool AdMask::isMasking() {
    return g_isMasking.Get();
}

void AdMask::Build() {
    // The reference empties itself if the canvas is deleted, so the next show builds a new one
    // instead of using a dead pointer.
    if (_maskCanvas) return;
    engine::RectTransform* root = engine::RectTransform::Create("Canvas", &transform());
    auto* canvas = root->gameObject().AddComponent<engine::Canvas>();
    canvas->renderMode = engine::CanvasRenderMode::ScreenSpaceOverlay;
    canvas->sortingOrder = kSortingOrder;
    auto* scaler = root->gameObject().AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {720, 1280};
    scaler->screenMatchMode = engine::ScreenMatchMode::Expand;
    // The canvas's graphics are hit by the event system's raycast, so no separate raycaster is needed.

    engine::RectTransform* mask = engine::RectTransform::Create("Mask", &root->transform());
    mask->Stretch();
    mask->pivot = {0.5f, 0.5f};
    auto* image = mask->gameObject().AddComponent<engine::Image>();
    image->color = kMaskColor;
    image->raycastTarget = true;  // catches every touch so nothing beneath can be pressed
    auto* group = mask->gameObject().AddComponent<engine::CanvasGroup>();
    group->SetAlpha(1);

    engine::RectTransform* tipRect = engine::RectTransform::Create("Tip", &mask->transform());
    tipRect->Stretch();
    auto* tip = tipRect->gameObject().AddComponent<engine::Text>();
    // Chosen once at build time; a later language change does not alter the tip while this canvas
    // lives.
    tip->text = TipText();
    tip->fontSize = kTipFontSize;  // the default font stands in for the built-in Arial
    tip->alignment = engine::TextAnchor::MiddleCenter;
    tip->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    tip->verticalOverflow = engine::VerticalWrapMode::Overflow;
    tip->color = engine::Color{1, 1, 1, 1};
    // Leaves touches to the image beneath, which covers the whole screen.
    tip->raycastTarget = false;

    _maskCanvas = canvas;
    _canvasGroup = group;
}

void AdMask::Show() {
    Build();
    // Needed on every call, since an earlier ShowEmpty leaves the group at alpha 0.
    _canvasGroup->SetAlpha(1);
    _maskCanvas->gameObject().SetActive(true);
    // Must be read before the next line sets the scale to 0, or Hide would have no running speed
    // to restore.
    _timeScale = world().time().timeScale;
    world().SetTimeScale(0);
    g_isMasking.Get() = true;
}

void AdMask::ShowEmpty() {
    Build();
    _canvasGroup->SetAlpha(0);  // invisible, yet it still blocks input
    _maskCanvas->gameObject().SetActive(true);
    g_isMasking.Get() = true;
}

void AdMask::Hide() {
    g_isMasking.Get() = false;
    world().SetTimeScale(_timeScale);
    // The canvas is still null when Hide comes before any show, for example after a failed video
    // load.
    if (_maskCanvas) _maskCanvas->gameObject().SetActive(false);
}
