/*
 * Assembles the overlays' UI from engine objects. Each builder creates a child under the given
 * parent, sets its rectangle, adds the component that draws it and returns a pointer; nothing is
 * kept here, so the objects live and die with the parent's tree. AddButton is made of AddPanel and
 * AddLabel, and relies on the panel's image for its graphic.
 */
#include "platform/sim/SimUi.h"

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

engine::Canvas* SimUi::CreateOverlayCanvas(const std::string& name, engine::Transform* parent,
                                           int sortingOrder) {
    engine::RectTransform* root = engine::RectTransform::Create(name, parent);
    auto* canvas = root->gameObject().AddComponent<engine::Canvas>();
    canvas->renderMode = engine::CanvasRenderMode::ScreenSpaceOverlay;
    canvas->sortingOrder = sortingOrder;
    auto* scaler = root->gameObject().AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {720, 1280};
    // Expand scales by the smaller of the two ratios, so the whole reference area stays visible: a
    // 1080 × 2400 screen gives 1.5 and 1.875, hence scale 1.5 and a canvas of 720 × 1600.
    scaler->screenMatchMode = engine::ScreenMatchMode::Expand;
    return canvas;
}

engine::RectTransform* SimUi::AddPanel(const std::string& name, engine::Transform* parent,
                                       engine::Color color, engine::Vec2 size, engine::Vec2 position) {
    engine::RectTransform* rect = engine::RectTransform::Create(name, parent);
    rect->sizeDelta = size;
    rect->SetAnchoredPosition(position);
    rect->gameObject().AddComponent<engine::Image>()->color = color;
    return rect;
}

engine::RectTransform* SimUi::AddFullPanel(const std::string& name, engine::Transform* parent,
                                           engine::Color color) {
    engine::RectTransform* rect = engine::RectTransform::Create(name, parent);
    // Tied to the parent's edges rather than sized 720 × 1280, since the canvas can be larger than
    // the reference and strips would stay uncovered.
    rect->Stretch();
    rect->gameObject().AddComponent<engine::Image>()->color = color;
    return rect;
}

engine::Text* SimUi::AddLabel(engine::Transform* parent, const std::string& text, int fontSize,
                              engine::Color color) {
    engine::RectTransform* rect = engine::RectTransform::Create("Label", parent);
    rect->Stretch();
    auto* label = rect->gameObject().AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = engine::TextAnchor::MiddleCenter;
    // Text too long for the rectangle runs past its edges instead of wrapping or vanishing, so
    // callers keep it short: at size 30, a 540-wide line holds about 18 full-width characters.
    label->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    label->verticalOverflow = engine::VerticalWrapMode::Overflow;
    // The label covers its whole parent, so it must not take the taps meant for the graphic
    // beneath.
    label->raycastTarget = false;
    return label;
}

engine::Button* SimUi::AddButton(const std::string& name, engine::Transform* parent, const std::string& label,
                                 engine::Color color, engine::Vec2 size, engine::Vec2 position,
                                 int fontSize) {
    engine::RectTransform* rect = AddPanel(name, parent, color, size, position);
    auto* button = rect->gameObject().AddComponent<engine::Button>();
    // Finds the image AddPanel has just added; the panel therefore has to come first.
    button->targetGraphic = rect->gameObject().GetComponent<engine::Image>();
    // No colour is passed, so the caption is white and the button's colour has to contrast with
    // it.
    AddLabel(&rect->transform(), label, fontSize);
    return button;
}
