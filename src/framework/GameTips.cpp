/*
 * Builds the toast's object tree on demand and hands each message to its TipText. PopTips calls
 * Build only while the _tipText reference is empty, so later messages reuse the same objects.
 * Build gives TipText the group and the label it works on, and Show runs only after both are set.
 */
#include "framework/GameTips.h"

#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/ResManager.h"

namespace OrvoFramework {

void GameTips::PopTips(const std::string& text) {
    if (!_tipText) Build();
    if (_tipText) _tipText->Show(text);
}

void GameTips::Build() {
    // Created under this service's own transform, so the toast stays with the service instead of
    // belonging to a scene.
    engine::GameObject* canvasObject = world().CreateObject("TipCanvas", &transform());
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::CanvasRenderMode::ScreenSpaceOverlay;
    canvas->sortingOrder = kSortingOrder;
    auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {720, 1280};
    scaler->screenMatchMode = engine::ScreenMatchMode::Expand;
    _canvas = canvas;

    engine::RectTransform* tips = engine::RectTransform::Create("Tips", &canvasObject->transform());
    auto* background = tips->gameObject().AddComponent<engine::Image>();
    background->sprite = OrvoFramework::ResManager::Instance().table().LoadSprite(kBackgroundSprite);
    // Overwrites whatever border the loaded sprite came with; two opposite edges then take 2 x 36
    // = 72 pixels of the sprite.
    for (float& b : background->sprite.border) b = kBackgroundBorder;
    background->type = engine::ImageType::Sliced;
    background->raycastTarget = false;  // a toast never blocks a touch
    // Must follow the sprite assignment, because the native size is taken from the sprite.
    background->SetNativeSize();
    tips->transform().SetLocalPosition({0, 0, 0});
    tips->transform().SetLocalScale(1);
    tips->transform().SetLocalRotation(0);
    auto* group = tips->gameObject().AddComponent<engine::CanvasGroup>();
    group->blocksRaycasts = false;
    auto* tip = tips->gameObject().AddComponent<TipText>();
    tip->group = group;

    engine::RectTransform* labelRect = engine::RectTransform::Create("Label", &tips->transform());
    labelRect->Stretch();
    auto* label = labelRect->gameObject().AddComponent<engine::Text>();
    label->font = nullptr;  // the engine's default font, which has the Chinese glyphs
    label->fontSize = 45;
    label->alignment = engine::TextAnchor::MiddleCenter;
    // The background is not resized to the message, so text longer than the label's area runs past
    // it instead of wrapping.
    label->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    label->verticalOverflow = engine::VerticalWrapMode::Overflow;
    label->color = engine::Color::White();
    label->raycastTarget = false;
    tip->tipText = label;
    _tipText = tip;
}

}  // namespace OrvoFramework
