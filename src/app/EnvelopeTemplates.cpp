/*
 * Builds two red-envelope popups and registers their builders in the resource table by class name.
 * EnvelopeFrame makes what they share, from the dimmed background to the big amount, and returns
 * pointers to the parts a builder may need again. The builder then adds its own hint and buttons
 * to the card, whose listeners call back into the popup. The rewarded-video envelope keeps its
 * texts in the popup so they can change later; the newcomer one is fixed once built.
 */
#include "app/EnvelopeTemplates.h"

#include "app/UiBuild.h"
#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/Tween.h"
#include "engine/TypeName.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/PopupAnimations.h"
#include "puzzle/cash/CashFormat.h"
#include "puzzle/cash/RedEnvelopeBorder.h"
#include "puzzle/cash/RedEnvelopeBorderForFirst.h"

namespace app {

using namespace engine;

namespace {

constexpr Vec2 kCentre{0.5f, 0.5f};
// The card (art/cash/envelope_card, 560 x 700 units); the seal's centre is 90 units above its centre.
constexpr Vec2 kCardSize{560, 700};
constexpr float kSealY = 90;
// Time for one full turn: 360 degrees in 24 s is 15 degrees per second.
constexpr float kRaysTurnSeconds = 24;
const Color kGold = Color::Hex(0xFFE27A);
const Color kCream = Color::Hex(0xFFE9C8);
const Color kSoft = Color::Hex(0xFFCDB4);
const Color kDeepRed = Color::Hex(0x7A0A12, 0.9f);
const Color kSealInk = Color::Hex(0xA8600A);
const Color kOnYellow = Color::Hex(0x7A3E00);

/// The darker copy under a text made by UiBuild::AddShadowedText.
Text* ShadowOf(Text* face) {
    // Face and shadow are siblings under one holder, so the shadow is found by going up and
    // looking for the name "Shadow". A null face, a missing holder or a missing child gives null.
    // Whoever changes the face's text needs this copy too, or the old text stays visible behind
    // the new.
    Transform* holder = face ? face->transform().parent() : nullptr;
    Transform* shadow = holder ? holder->Find("Shadow") : nullptr;
    return shadow ? shadow->gameObject().GetComponent<Text>() : nullptr;
}

Text* Line(Transform* parent, const char* name, Vec2 position, const std::string& content, int size,
           Color color) {
    // The box height follows the font, 1.5 times its size: 26 gives 39 units and the seal's 72
    // gives 108.
    RectTransform* rt = UiBuild::Rect(name, parent, kCentre, position, {520, float(size) * 1.5f});
    return UiBuild::AddText(rt, content, size, color);
}

// Plain pointers into the popup's object tree, owning nothing; they are of use as long as that
// tree exists.
struct EnvelopeParts {
    RectTransform* card = nullptr;
    Text* title = nullptr;
    Text* amount = nullptr;
    Text* caption = nullptr;
};

/// The dim, the "Panel" (opened and closed by the default popup animation) with golden rays behind the
/// card, the card with its title, sub-title, seal sign, caption and the big amount with its unit.
EnvelopeParts EnvelopeFrame(GameObject& root, const std::string& title, const std::string& subtitle,
                            const std::string& caption, const std::string& amount) {
    // The animation is given a name, not an object, so the rectangle created below has to keep the
    // name "Panel". The dim is its sibling, outside what is animated.
    OrvoFramework::PopupAnimations::AddDefault(root, "Panel");
    RectTransform* dim = RectTransform::Create("Mask", &root.transform());
    dim->Stretch();
    Image* dimImage = UiBuild::AddImage(dim, "art/ui/mask");
    dimImage->color = Color{0.05f, 0.01f, 0.04f, 0.72f};
    dimImage->raycastTarget = true;  // the game beneath gets no touches while the envelope is up

    RectTransform* panel = UiBuild::Rect("Panel", &root.transform(), kCentre, {0, 0}, kCardSize);
    Image* rays =
        UiBuild::AddImage(UiBuild::Rect("Rays", &panel->transform(), kCentre, {0, kSealY + 40}, {980, 980}),
                          "art/ui/score_rays");
    rays->color = Color{1, 0.92f, 0.7f, 0.85f};
    // The rays turn slowly for as long as the popup lives (real time: also while the game is paused).
    World::Current()
        .tweens()
        .Rotate(rays->transform(), 360, kRaysTurnSeconds)
        .SetEase(Ease::Linear)
        .SetLoops(-1)
        .SetUpdate(true);

    EnvelopeParts parts;
    parts.card = UiBuild::Rect("Card", &panel->transform(), kCentre, {0, 0}, kCardSize);
    UiBuild::AddImage(parts.card, "art/cash/envelope_card")->raycastTarget = true;
    Transform* c = &parts.card->transform();

    parts.title = UiBuild::AddShadowedText(c, "txtTitle", {0, 262}, title, 52, kGold, kDeepRed, 4);
    Line(c, "Subtitle", {0, 200}, subtitle, 26, kCream);
    Line(c, "Seal", {0, kSealY + 2}, "¥", 72, kSealInk);

    parts.caption = Line(c, "Caption", {0, -12}, caption, 30, kCream);
    // `amount` must come without a unit, since "元" is a separate text. The unit's place is fixed
    // and does not follow the width of the number, so a much longer amount would run into it.
    parts.amount = UiBuild::AddShadowedText(c, "txtAmount", {-22, -90}, amount, 112, kGold, kDeepRed, 5);
    UiBuild::AddShadowedText(c, "Unit", {128, -104}, "元", 46, kGold, kDeepRed, 3);
    return parts;
}

// The title and "0.00" are starting texts. The popup gets the faces and their shadows, so it can
// rewrite both layers together.
GameObject* BuildRedEnvelopeBorder(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<RedEnvelopeBorder>(parent, root);
    EnvelopeParts parts =
        EnvelopeFrame(*root, RedEnvelopeBorder::kTitleOnline, "恭喜发财 · 大吉大利", "最高可得", "0.00");
    popup->txtTitle = parts.title;
    popup->txtMaxCash = parts.amount;
    popup->txtTitleShadow = ShadowOf(parts.title);
    popup->txtMaxCashShadow = ShadowOf(parts.amount);
    Transform* c = &parts.card->transform();
    Line(c, "Hint", {0, -172}, "看完视频，红包立即存入余额", 24, kSoft);

    // The button's own caption is empty because an icon shares the space: icon and label are laid
    // out as children, left and right of the middle.
    Button* open =
        UiBuild::AddButton(c, "btnOpen", "art/ui/button_yellow", 56, kCentre, {0, -270}, {420, 108}, "", 0,
                           Color{0, 0, 0, 0}, [popup] { popup->GetRedEnvelope(); });
    UiBuild::AddImage(UiBuild::Rect("Icon", &open->transform(), kCentre, {-132, 6}, {72, 72}),
                      "art/ui/icon_video");
    UiBuild::AddText(UiBuild::Rect("Label", &open->transform(), kCentre, {30, 5}, {280, 80}), "看视频领取",
                     40, kOnYellow);

    // Anchored to the card's bottom edge and centred 72 below it, so with a height of 76 it starts
    // 34 units under the card. It is still the card's child and moves with it.
    Button* close = UiBuild::AddButton(c, "btnClose", "art/cash/close_light", 0, {0.5f, 0}, {0, -72},
                                       {76, 76}, "", 0, Color{0, 0, 0, 0}, [popup] { popup->ClickClose(); });
    popup->btnClose = &close->gameObject();
    popup->closeButton = close;  // the back key presses it once it shows
    return root;
}

// Has no close button: taking the gift through Get is the one action offered. The amount is
// formatted from kFirstCash while building, so the popup needs no pointers to the texts.
GameObject* BuildRedEnvelopeBorderForFirst(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<RedEnvelopeBorderForFirst>(parent, root);
    EnvelopeParts parts = EnvelopeFrame(*root, "新人红包", "恭喜完成新手引导", "送你一个新人红包",
                                        CashFormat::Yuan(RedEnvelopeBorderForFirst::kFirstCash));
    Transform* c = &parts.card->transform();
    Line(c, "Hint", {0, -172}, "领取后存入余额，攒够即可提现", 24, kSoft);
    UiBuild::AddButton(c, "btnGet", "art/ui/button_yellow", 56, kCentre, {0, -270}, {420, 108}, "立即领取",
                       44, kOnYellow, [popup] { popup->Get(); });
    return root;
}

}  // namespace

void RegisterEnvelopeTemplates(ResourceTable& table) {
    table.RegisterTemplate(SimpleTypeName<RedEnvelopeBorder>(), BuildRedEnvelopeBorder);
    table.RegisterTemplate(SimpleTypeName<RedEnvelopeBorderForFirst>(), BuildRedEnvelopeBorderForFirst);
}

}  // namespace app
