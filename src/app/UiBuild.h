#pragma once
// Small builders for the screens' UI trees: placed rectangles, images, texts (with an optional soft
// shadow), sprite buttons with a label, and the dimmed, animated frame every dialog shares. Sizes and
// positions are in canvas units of the 720 x 1280 design.

#include <functional>
#include <string>
#include <string_view>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Texture.h"
#include "engine/TypeName.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {
class Button;
class GameObject;
class Image;
class RectTransform;
class Slider;
class Text;
class Transform;
}  // namespace engine

namespace app {

class UiBuild {
public:
    /// Text colours of the shared look.
    static constexpr uint32_t kInkBrown = 0x6B3A12;  ///< body text on the cream panel
    static constexpr uint32_t kInkMuted = 0x9A7450;  ///< secondary text on the panel
    static constexpr uint32_t kLinkBlue = 0x2F7FE0;  ///< agreement links on the panel
    static constexpr uint32_t kLinkGold = 0xFFD76A;  ///< agreement links on the dark screens

    /// A rectangle under `parent`, anchored at `anchor` of the parent, pivot centred.
    static engine::RectTransform* Rect(const char* name, engine::Transform* parent, engine::Vec2 anchor,
                                       engine::Vec2 position, engine::Vec2 size);
    /// The sprite `art` with all four nine-slice borders `border` pixels (0: none).
    static engine::Sprite LoadSprite(std::string_view art, float border = 0);
    /// An Image of `art` on the rectangle's object (sliced when `border` > 0); no raycasts.
    static engine::Image* AddImage(engine::RectTransform* rt, std::string_view art, float border = 0);
    /// A centred, freely overflowing text; no raycasts.
    static engine::Text* AddText(engine::RectTransform* rt, const std::string& content, int size,
                                 engine::Color color);
    /// A child text with a darker copy `drop` units below it, for titles on busy backgrounds.
    static engine::Text* AddShadowedText(engine::Transform* parent, const char* name, engine::Vec2 position,
                                         const std::string& content, int size, engine::Color color,
                                         engine::Color shadow, float drop = 3);
    /// A pressable sprite with a centred label ("Label" child) that shrinks a little while pressed.
    /// `labelColor` alpha 0 leaves the label out.
    static engine::Button* AddButton(engine::Transform* parent, const char* name, std::string_view art,
                                     float border, engine::Vec2 anchor, engine::Vec2 position,
                                     engine::Vec2 size, const std::string& label, int labelSize,
                                     engine::Color labelColor, std::function<void()> onClick);
    /// A text that is itself the button (links).
    static engine::Button* AddTextButton(engine::Transform* parent, const char* name, engine::Vec2 anchor,
                                         engine::Vec2 position, const std::string& label, int size,
                                         engine::Color color, std::function<void()> onClick);

    /// The shared dialog frame under `root` (a popup's root object, which gets the default open and close
    /// animation): a full-screen dim that swallows touches, then the "Panel" (cream card of `size`) with
    /// a title ribbon. Returns the panel.
    static engine::RectTransform* DialogFrame(engine::GameObject& root, engine::Vec2 size,
                                              const std::string& title);
    /// A round close button at the panel's top-right corner; the popup above the panel takes it as its
    /// closeButton, so the back key presses it.
    static engine::Button* AddCloseButton(engine::RectTransform* panel, std::function<void()> onClick);

    /// A popup's root object under `parent`, named after the popup class (the resource table finds the
    /// template by that name), with the popup component `T` added; `root` is set to the object.
    template <class T>
    static T* PopupRoot(engine::Transform* parent, engine::GameObject*& root) {
        engine::RectTransform* rt = engine::RectTransform::Create(engine::SimpleTypeName<T>(), parent);
        root = &rt->gameObject();
        return root->AddComponent<T>();
    }
    /// A text of `size` at `anchor`/`position` in `parent`, aligned as `alignment` says.
    static engine::Text* AddLabel(engine::Transform* parent, const char* name, engine::Vec2 anchor,
                                  engine::Vec2 position, engine::Vec2 size, const std::string& text,
                                  int fontSize, engine::Color color,
                                  engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter);

    /// A progress bar for display only: the track `barName` at `anchor`/`position` of `size`, its fill
    /// driven by the returned slider, and over it the hidden full-bar picture `fullName`. `border` is the
    /// pictures' slice border.
    struct ProgressBar {
        engine::RectTransform* bar;
        engine::Slider* slider;
        engine::GameObject* full;
    };
    static ProgressBar AddProgressBar(engine::Transform* parent, const char* barName, const char* fullName,
                                      engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size,
                                      float border);
};

}  // namespace app
