/*
 * Builds UI subtrees as game objects with components, on top of one placement helper, Rect. The
 * image and text helpers put a component on a rectangle that already exists and switch its
 * raycasts off, so the button and dialog builders switch them back on where touches must land.
 * Larger builders combine these: a dialog is first framed by DialogFrame, and the panel it returns
 * is then handed to AddCloseButton. The class holds no state of its own; sprites come from the
 * ResManager's table, and callers keep the returned pointers to adjust the result.
 */
#include "app/UiBuild.h"

#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "framework/PopupAnimations.h"
#include "framework/PopupBase.h"
#include "framework/ResManager.h"

namespace app {

using namespace engine;

RectTransform* UiBuild::Rect(const char* name, Transform* parent, Vec2 anchor, Vec2 position, Vec2 size) {
    RectTransform* rt = RectTransform::Create(name, parent);
    // With both anchors on one point, sizeDelta is the rectangle's real size, whatever the parent
    // measures. Callers that want it to follow the parent stretch it afterwards.
    rt->anchorMin = rt->anchorMax = anchor;
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(position);
    return rt;
}

Sprite UiBuild::LoadSprite(std::string_view art, float border) {
    Sprite sprite = OrvoFramework::ResManager::Instance().table().LoadSprite(art);
    // The borders are written to this local sprite. With 0 the sprite keeps the borders it was
    // loaded with.
    if (border > 0)
        for (float& b : sprite.border) b = border;
    return sprite;
}

Image* UiBuild::AddImage(RectTransform* rt, std::string_view art, float border) {
    auto* image = rt->gameObject().AddComponent<Image>();
    image->sprite = LoadSprite(art, border);
    image->type = border > 0 ? ImageType::Sliced : ImageType::Simple;
    image->raycastTarget = false;
    return image;
}

Text* UiBuild::AddText(RectTransform* rt, const std::string& content, int size, Color color) {
    auto* text = rt->gameObject().AddComponent<Text>();
    text->text = content;
    text->fontSize = size;
    text->color = color;
    text->alignment = TextAnchor::MiddleCenter;
    // Overflow both ways means the rectangle only positions the text: a long line neither wraps
    // nor gets cut at its edges.
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    text->verticalOverflow = VerticalWrapMode::Overflow;
    text->raycastTarget = false;
    return text;
}

Text* UiBuild::AddShadowedText(Transform* parent, const char* name, Vec2 position, const std::string& content,
                               int size, Color color, Color shadow, float drop) {
    RectTransform* holder = Rect(name, parent, {0.5f, 0.5f}, position, {600, float(size) * 1.5f});
    // The shadow is created before the face so that the face is drawn over it. The returned text
    // is the face alone; a later change to its content does not reach the Shadow child.
    RectTransform* under = Rect("Shadow", &holder->transform(), {0.5f, 0.5f}, {0, -drop}, holder->sizeDelta);
    AddText(under, content, size, shadow);
    RectTransform* face = Rect("Face", &holder->transform(), {0.5f, 0.5f}, {0, 0}, holder->sizeDelta);
    return AddText(face, content, size, color);
}

Button* UiBuild::AddButton(Transform* parent, const char* name, std::string_view art, float border,
                           Vec2 anchor, Vec2 position, Vec2 size, const std::string& label, int labelSize,
                           Color labelColor, std::function<void()> onClick) {
    RectTransform* rt = Rect(name, parent, anchor, position, size);
    Image* image = AddImage(rt, art, border);
    // The image receives the touches for the button; the label added below keeps its raycasts off.
    image->raycastTarget = true;
    auto* button = rt->gameObject().AddComponent<Button>();
    button->transition = SelectionTransition::Scale;
    button->pressedScale = 0.92f;
    if (labelColor.a > 0) {
        // The pill buttons' face sits a little above the sprite's centre (the lip shows below it).
        RectTransform* labelRect =
            Rect("Label", &rt->transform(), {0.5f, 0.5f}, {0, size.y * 0.04f}, {size.x - 20, size.y});
        // For a 200 x 100 button the label's box is 180 x 100, raised by 4 units.
        AddText(labelRect, label, labelSize, labelColor);
    }
    // An empty function is not registered, since calling one would throw.
    if (onClick) button->onClick.AddListener(std::move(onClick));
    return button;
}

Button* UiBuild::AddTextButton(Transform* parent, const char* name, Vec2 anchor, Vec2 position,
                               const std::string& label, int size, Color color,
                               std::function<void()> onClick) {
    // Wide enough for a line of full-width characters, tall enough to be an easy target.
    float width = float(size) * float(label.size()) / 3.f + 16;
    // label.size() counts bytes, and a full-width character takes three in UTF-8. Four of them at
    // size 24 give 24 * 12 / 3 + 16 = 112 wide and 48 high.
    RectTransform* rt = Rect(name, parent, anchor, position, {width, float(size) + 24});
    Text* text = AddText(rt, label, size, color);
    // There is no image here, so the text itself must take the touches.
    text->raycastTarget = true;
    auto* button = rt->gameObject().AddComponent<Button>();
    button->transition = SelectionTransition::Scale;
    button->pressedScale = 0.94f;
    if (onClick) button->onClick.AddListener(std::move(onClick));
    return button;
}

RectTransform* UiBuild::DialogFrame(GameObject& root, Vec2 size, const std::string& title) {
    // The name passed here must match the child created below as the card.
    OrvoFramework::PopupAnimations::AddDefault(root, "Panel");

    RectTransform* dim = RectTransform::Create("Mask", &root.transform());
    dim->Stretch();  // the popup's root covers the whole screen
    Image* dimImage = AddImage(dim, "art/ui/mask");
    dimImage->color = Color{0.03f, 0.02f, 0.10f, 0.66f};
    dimImage->raycastTarget = true;  // the game beneath gets no touches while a dialog is up

    RectTransform* panel = Rect("Panel", &root.transform(), {0.5f, 0.5f}, {0, 0}, size);
    Image* card = AddImage(panel, "art/ui/panel", 64);
    card->raycastTarget = true;

    // Anchored to the middle of the top edge and centred 4 units above it, so about 54 of its 101
    // units stand out over the card.
    RectTransform* ribbon = Rect("Ribbon", &panel->transform(), {0.5f, 1}, {0, 4}, {440, 101});
    AddImage(ribbon, "art/ui/title_ribbon");
    AddShadowedText(&ribbon->transform(), "Title", {0, 9}, title, 40, Color::White(), Color::Hex(0x9E2A34),
                    3);
    return panel;
}

Button* UiBuild::AddCloseButton(RectTransform* panel, std::function<void()> onClick) {
    // The 68-unit square centred 22 units inside the corner reaches 12 units beyond both edges.
    // The zero alpha skips the label.
    Button* button = AddButton(&panel->transform(), "btnClose", "art/ui/icon_close", 0, {1, 1}, {-22, -22},
                               {68, 68}, "", 0, Color{0, 0, 0, 0}, std::move(onClick));
    // The back key presses it.
    if (auto* popup = panel->gameObject().GetComponentInParent<OrvoFramework::PopupBase>())
        popup->closeButton = button;
    return button;
}

UiBuild::ProgressBar UiBuild::AddProgressBar(Transform* parent, const char* barName, const char* fullName,
                                             Vec2 anchor, Vec2 position, Vec2 size, float border) {
    RectTransform* bar = Rect(barName, parent, anchor, position, size);
    AddImage(bar, "art/ui/progress_track", border);
    RectTransform* area = Rect("FillArea", &bar->transform(), {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The 3-unit margins keep the track's rim visible: a 200 x 20 bar leaves 194 x 14 for the
    // fill.
    area->StretchWithMargins(3, 3, 3, 3);
    RectTransform* fill = Rect("Fill", &area->transform(), {0.5f, 0.5f}, {0, 0}, {0, 0});
    fill->Stretch();
    AddImage(fill, "art/ui/progress_fill", border);
    auto* slider = bar->gameObject().AddComponent<Slider>();
    slider->fillRect = fill;
    slider->interactable = false;  // a display, not a control
    RectTransform* full = Rect(fullName, &bar->transform(), {0.5f, 0.5f}, {0, 0}, {0, 0});
    full->Stretch();
    AddImage(full, "art/ui/progress_full", border);
    // Starts hidden; the caller shows it through the returned `full`.
    full->gameObject().SetActive(false);
    return {bar, slider, &full->gameObject()};
}

Text* UiBuild::AddLabel(Transform* parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size,
                        const std::string& text, int fontSize, Color color, TextAnchor alignment) {
    Text* label = AddText(Rect(name, parent, anchor, position, size), text, fontSize, color);
    // Replaces the centring that AddText has just set.
    label->alignment = alignment;
    return label;
}

}  // namespace app
