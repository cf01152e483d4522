#include "app/GameHud.h"

#include <memory>
#include <string>
#include <vector>

#include "app/RankTemplates.h"
#include "app/UiBuild.h"
#include "engine/AnimationClip.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/SkeletonAnimation.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/DesignArea.h"
#include "framework/ResManager.h"
#include "platform/PlatformManager.h"
#include "puzzle/cash/RedEnvelope.h"
#include "puzzle/screens/CloseOnAnimEnd.h"
#include "puzzle/screens/CrushCombo.h"
#include "puzzle/screens/CrushScore.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/SgHint.h"
#include "puzzle/screens/UIPublicManager.h"

namespace app {

using namespace engine;

namespace {

// Above the board's blocks and clearing effects (sorting orders up to about 40).
constexpr int kHudOrder = 100;
constexpr Color kGold = Color::Hex(0xFFD66B);
constexpr Color kCream = Color::Hex(0xFFF3C4);
constexpr Color kInk = Color::Hex(0x140C38, 0.8f);
constexpr Color kNone{0, 0, 0, 0};

/// Keeps a shadow copy of a text in step with it: same string, same scale, its alpha scaled.
class TextEcho : public Component {
public:
    Ref<Text> source;
    Ref<Text> echo;
    float alphaScale = 1;

protected:
    void LateUpdate() override {
        if (!source || !echo) return;
        echo->text = source->text;
        echo->color.a = source->color.a * alphaScale;
        echo->transform().SetLocalScale(source->transform().localScale());
    }
};

Text* Label(Transform* parent, const char* name, Vec2 anchor, Vec2 position, const std::string& content,
            int size, Color color) {
    RectTransform* rt = UiBuild::Rect(name, parent, anchor, position, {float(size) * 8, float(size) * 1.5f});
    return UiBuild::AddText(rt, content, size, color);
}

// A text over a darker copy of itself `drop` units lower; the copy follows the face's string and scale.
Text* ShadowLabel(Transform* parent, const char* name, Vec2 anchor, Vec2 position, const std::string& content,
                  int size, Color color, Color shadow, float drop = 4) {
    Text* under = Label(parent, "Shadow", anchor, {position.x, position.y - drop}, content, size, shadow);
    Text* face = Label(parent, name, anchor, position, content, size, color);
    auto* echo = under->gameObject().AddComponent<TextEcho>();
    echo->source = face;
    echo->echo = under;
    echo->alphaScale = shadow.a;
    return face;
}

RectTransform* Picture(Transform* parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size,
                       std::string_view art, Color tint = Color::White()) {
    RectTransform* rt = UiBuild::Rect(name, parent, anchor, position, size);
    UiBuild::AddImage(rt, art)->color = tint;
    return rt;
}

struct Curve {
    std::string path;
    AnimatedProperty property;
    std::vector<Keyframe> keys;
};

SkeletonAnimation* AddAnimations(GameObject& object,
                                 std::vector<std::pair<std::string, std::vector<Curve>>> clips) {
    auto* player = object.AddComponent<SkeletonAnimation>();
    for (auto& [name, curves] : clips) {
        AnimationClip clip(name);
        for (auto& curve : curves)
            clip.AddCurve(curve.path, curve.property,
                          AnimationCurve(std::move(curve.keys), CurveInterpolation::SmoothStep));
        player->AddClip(std::move(clip));
    }
    return player;
}

// A pop in: from small to a little too large to its size, with the alpha of its group.
std::vector<Curve> PopIn(float hold, float fadeTime) {
    return {
        {"", AnimatedProperty::Scale, {{0, 0.3f}, {0.16f, 1.18f}, {0.3f, 1}}},
        {"", AnimatedProperty::Alpha, {{0, 0}, {0.1f, 1}, {0.3f + hold, 1}, {0.3f + hold + fadeTime, 0}}},
    };
}

// ---- templates --------------------------------------------------------------------------------------

GameObject* BuildCrushCombo(Transform* parent) {
    RectTransform* root = UiBuild::Rect("CrushCombo", parent, {0.5f, 0.5f}, {0, 0}, {320, 160});
    auto* combo = root->gameObject().AddComponent<CrushCombo>();
    RectTransform* body = UiBuild::Rect("combo", &root->transform(), {0.5f, 0.5f}, {0, 0}, {320, 160});
    Transform* b = &body->transform();

    RectTransform* burst = Picture(b, "Burst", {0.5f, 0.5f}, {0, 0}, {300, 300}, "art/ui/score_rays");
    // A dark pill under the words keeps them readable over a flashing line clear.
    UiBuild::AddImage(UiBuild::Rect("Plate", b, {0.5f, 0.5f}, {0, -2}, {290, 100}), "art/ui/bg_tip", 36)
        ->color = Color{1, 1, 1, 0.9f};
    burst->gameObject().AddComponent<CanvasGroup>();
    combo->sgCombo =
        AddAnimations(burst->gameObject(),
                      {{"animation",
                        {{"", AnimatedProperty::Scale, {{0, 0.3f}, {0.2f, 1.15f}, {1.4f, 1.25f}}},
                         {"", AnimatedProperty::Rotation, {{0, 0}, {1.4f, 50}}},
                         {"", AnimatedProperty::Alpha, {{0, 0}, {0.1f, 1}, {0.6f, 0.8f}, {1.4f, 0}}}}}});

    ShadowLabel(b, "Title", {0.5f, 0.5f}, {-62, 2}, "连击", 46, Color::Hex(0xFFE27A),
                Color::Hex(0x7A2A00, 0.9f));
    ShadowLabel(b, "Times", {0.5f, 0.5f}, {6, -4}, "x", 42, Color::White(), Color::Hex(0x7A2A00, 0.9f), 3);
    combo->txtCombo =
        ShadowLabel(b, "txtCombo", {0.5f, 0.5f}, {58, 4}, "2", 76, kCream, Color::Hex(0x8A3A00, 0.95f), 5);
    return &root->gameObject();
}

GameObject* BuildCrushScore(Transform* parent) {
    RectTransform* root = UiBuild::Rect("CrushScore", parent, {0.5f, 0.5f}, {0, 0}, {320, 100});
    auto* popup = root->gameObject().AddComponent<CrushScore>();
    popup->crushScoreColor = {
        {Color::Hex(0xCBEBFF), Color::Hex(0x3A9CF5), Color::Hex(0x0F3D7A)},
        {Color::Hex(0xDDFFE8), Color::Hex(0x2FD06C), Color::Hex(0x0E5A2E)},
        {Color::Hex(0xFFEAB0), Color::Hex(0xF5891E), Color::Hex(0x7A3A06)},
        {Color::Hex(0xFFD6E8), Color::Hex(0xF23C8C), Color::Hex(0x7A0F3E)},
        {Color::Hex(0xEAD4FF), Color::Hex(0x9A42F0), Color::Hex(0x3D0F73)},
    };
    Transform* r = &root->transform();
    constexpr int kSize = 66;
    popup->scoreOutline = Label(r, "Outline", {0.5f, 0.5f}, {0, -5}, "+0", kSize, Color::Hex(0x3A2A10));
    popup->score = Label(r, "Face", {0.5f, 0.5f}, {0, 0}, "+0", kSize, Color::White());
    // The upper half of the face in the lighter colour: the same text, clipped by a mask.
    RectTransform* mask = UiBuild::Rect("TopMask", r, {0.5f, 0.5f}, {0, -3}, {kSize * 8.f, 60});
    mask->pivot = {0.5f, 0};
    mask->gameObject().AddComponent<RectMask>();
    RectTransform* top =
        UiBuild::Rect("Top", &mask->transform(), {0.5f, 0}, {0, 3}, {kSize * 8.f, kSize * 1.5f});
    popup->scoreTop = UiBuild::AddText(top, "+0", kSize, Color::White());

    struct Comment {
        const char* text;
        uint32_t color;
        uint32_t shadow;
    };
    const Comment comments[] = {
        {"不错!", 0xFFE27A, 0x7A3A00}, {"太棒了!", 0xFFB347, 0x7A2A00}, {"完美!", 0xFF7BA8, 0x6E0F3A},
        {"无敌!", 0xC6A2FF, 0x35105E}, {"超神!", 0x7FE8FF, 0x0C3E5E},
    };
    int index = 0;
    for (const Comment& c : comments) {
        std::string name = "Comment" + std::to_string(index + 2);
        RectTransform* holder = UiBuild::Rect(name.c_str(), r, {0.5f, 0.5f}, {0, 86}, {360, 90});
        holder->gameObject().AddComponent<CanvasGroup>();
        ShadowLabel(&holder->transform(), "Text", {0.5f, 0.5f}, {0, 0}, c.text, 52, Color::Hex(c.color),
                    Color::Hex(c.shadow, 0.95f), 4);
        Picture(&holder->transform(), "StarL", {0.5f, 0.5f}, {-112, 18}, {40, 40}, "art/fx/particle_star",
                kCream);
        Picture(&holder->transform(), "StarR", {0.5f, 0.5f}, {112, -10}, {30, 30}, "art/fx/particle_star",
                kCream);
        auto clips = PopIn(0.75f, 0.3f);
        clips.push_back({"StarL", AnimatedProperty::Rotation, {{0, 0}, {1.35f, 180}}});
        clips.push_back({"StarR", AnimatedProperty::Rotation, {{0, 0}, {1.35f, -160}}});
        popup->commentSG.push_back(AddAnimations(holder->gameObject(), {{"animation", clips}}));
        holder->gameObject().SetActive(false);
        ++index;
    }
    return &root->gameObject();
}

GameObject* BuildCelebration(Transform* parent, const char* name, const std::string& badge,
                             const std::string& title) {
    RectTransform* root = UiBuild::Rect(name, parent, {0.5f, 0.5f}, {0, 0}, {600, 420});
    root->gameObject().AddComponent<CanvasGroup>();
    Transform* r = &root->transform();
    Picture(r, "Rays", {0.5f, 0.5f}, {0, 10}, {560, 560}, "art/ui/score_rays");
    Picture(r, "Crown", {0.5f, 0.5f}, {0, 96}, {120, 120}, "art/ui/icon_crown");
    RectTransform* ribbon = Picture(r, "Badge", {0.5f, 0.5f}, {0, 8}, {300, 136}, "art/ui/badge_record");
    Label(&ribbon->transform(), "Text", {0.5f, 0.5f}, {0, 6}, badge, 44, Color::White());
    ShadowLabel(r, "Title", {0.5f, 0.5f}, {0, -104}, title, 58, kGold, Color::Hex(0x5A1E00, 0.9f), 5);
    AddAnimations(root->gameObject(),
                  {{"animation",
                    {{"", AnimatedProperty::Scale, {{0, 0.3f}, {0.22f, 1.12f}, {0.4f, 1}}},
                     {"", AnimatedProperty::Alpha, {{0, 0}, {0.12f, 1}, {1.5f, 1}, {1.9f, 0}}},
                     {"Rays", AnimatedProperty::Rotation, {{0, 0}, {1.9f, 70}}},
                     {"Rays", AnimatedProperty::Scale, {{0, 0.6f}, {0.4f, 1.1f}, {1.9f, 1.2f}}}}}});
    root->gameObject().AddComponent<CloseOnAnimEnd>()->closeType = CloseType::Hide;
    return &root->gameObject();
}

GameObject* BuildRedEnvelope(Transform* parent) {
    RectTransform* root = UiBuild::Rect("RedEnvelope", parent, {0.5f, 0.5f}, {0, 0}, {360, 450});
    UiBuild::AddImage(root, "art/hud/envelope");
    root->gameObject().AddComponent<CanvasGroup>();
    // First child: the amount, on the pill of the art (y 400 of 600 px).
    Label(&root->transform(), "Amount", {0.5f, 0.5f}, {0, -75}, "¥0.00", 50, Color::Hex(0xFFE9A8));
    Label(&root->transform(), "Caption", {0.5f, 0.5f}, {0, -140}, "恭喜获得红包", 28, Color::Hex(0xFFD6C2));
    AddAnimations(
        root->gameObject(),
        {{"animation",
          {{"", AnimatedProperty::Scale, {{0, 0.2f}, {0.25f, 1.08f}, {0.4f, 1}, {1.4f, 1}, {1.7f, 0.4f}}},
           {"", AnimatedProperty::Alpha, {{0, 0}, {0.12f, 1}, {1.45f, 1}, {1.7f, 0}}}}}});
    return &root->gameObject();
}

// ---- scene content ----------------------------------------------------------------------------------

void BuildTopBar(GameUIManager& ui, Transform* root) {
    RectTransform* top = UiBuild::Rect("TopInfo", root, {0.5f, 1}, {0, -70}, {720, 110});
    Transform* t = &top->transform();
    ui.topInfo = top;

    UiBuild::AddButton(t, "btnSetting", "art/ui/icon_settings", 0, {0, 0.5f}, {62, 0}, {84, 84}, "", 0, kNone,
                       [&ui] { ui.OnSetting(); });

    // Best score: crown, caption and number on a pill whose pivot is its left end.
    // Centred in the plain edition; left of centre when the cash widget shares the bar.
    const bool cashEdition = PlatformManager::IsRedPackVersion();
    RectTransform* best =
        UiBuild::Rect("BestScore", t, {0.5f, 0.5f}, {cashEdition ? -72.f : -115.f, 0}, {230, 62});
    best->pivot = {0, 0.5f};
    UiBuild::AddImage(best, "art/hud/pill", 44);
    Picture(&best->transform(), "Crown", {0, 0.5f}, {16, 14}, {62, 62}, "art/ui/icon_crown");
    Label(&best->transform(), "Caption", {0, 0.5f}, {84, 0}, "最高分", 22, kGold);
    ui.topScore =
        ShadowLabel(&best->transform(), "topScore", {0, 0.5f}, {170, 0}, "0", 32, Color::White(), kInk, 2);
    // The number keeps to the pill right of its caption: up to four digits at full size, longer ones
    // smaller (a six-digit best at about 27 units).
    for (Transform* part : {best->transform().Find("topScore"), best->transform().Find("Shadow")}) {
        Text* number = part ? part->gameObject().GetComponent<Text>() : nullptr;
        if (!number) continue;
        number->rectTransform()->sizeDelta = {92, 48};
        number->horizontalOverflow = HorizontalWrapMode::Overflow;
        number->resizeTextForBestFit = true;
        number->resizeTextMinSize = 18;
        number->resizeTextMaxSize = 32;
    }

    // Cash widget (cash edition): red packet, balance, the amount just added, the withdrawal hint.
    RectTransform* cash = UiBuild::Rect("Cash", t, {1, 0.5f}, {-104, 0}, {176, 62});
    Image* pill = UiBuild::AddImage(cash, "art/hud/pill", 44);
    pill->raycastTarget = true;
    auto* cashButton = cash->gameObject().AddComponent<Button>();
    cashButton->transition = SelectionTransition::Scale;
    cashButton->pressedScale = 0.94f;
    cashButton->onClick.AddListener([&ui] { ui.GetCash(); });
    Picture(&cash->transform(), "imgRedPacket", {0, 0.5f}, {20, 4}, {66, 66}, "art/ui/icon_redpack");
    ui.txtCash = Label(&cash->transform(), "txtCash", {0.5f, 0.5f}, {18, 0}, "0.00", 28, Color::White());
    Label(&cash->transform(), "Unit", {1, 0.5f}, {-20, -2}, "元", 20, kGold);
    auto* hint = cash->gameObject().AddComponent<SgHint>();
    hint->txtCash = ui.txtCash;
    hint->txtAddCash = Label(&cash->transform(), "txtAddCash", {0.5f, 0.5f}, {18, 46}, "", 28, kGold);
    hint->txtAddCash->color.a = 0;
    RectTransform* tag = Picture(&cash->transform(), "GetCashHint", {0.5f, 0.5f}, {10, -46}, {120, 40},
                                 "art/hud/pill", Color::Hex(0xFF5A5A));
    tag->gameObject().GetComponent<Image>()->type = ImageType::Sliced;
    tag->gameObject().GetComponent<Image>()->sprite = UiBuild::LoadSprite("art/hud/pill", 44);
    Label(&tag->transform(), "Text", {0.5f, 0.5f}, {0, 0}, "可提现", 22, Color::White());
    hint->sgGetCashHint =
        AddAnimations(tag->gameObject(),
                      {{"animation", {{"", AnimatedProperty::Scale, {{0, 1}, {0.25f, 1.12f}, {0.5f, 1}}}}}});
    hint->sgGetCashHint->hint = true;
    tag->gameObject().SetActive(false);
    ui.cash = cash;

    // The online red envelope, under the cash widget (cash edition): a glow behind it while it can be
    // opened, the icon (grey while it cannot), sparkles that twinkle while it can, the cool-down's seconds
    // on a dark tag over its lower half.
    Button* envelope = UiBuild::AddButton(root, "btnRedEnvelope", "art/ui/mask", 0, {1, 1}, {-62, -178},
                                          {92, 92}, "", 0, kNone, [&ui] { ui.RedEnvelope(); });
    envelope->gameObject().GetComponent<Image>()->color = kNone;  // a touch area only
    Transform* e = &envelope->transform();
    auto* icon = envelope->gameObject().AddComponent<RedEnvelope>();
    RectTransform* glow = UiBuild::Rect("effIdle", e, {0.5f, 0.5f}, {0, 2}, {170, 170});
    UiBuild::AddImage(glow, "art/fx/particle_dot")->color = Color::Hex(0xFFC94A, 0.75f);
    Picture(&glow->transform(), "Rays", {0.5f, 0.5f}, {0, 0}, {150, 150}, "art/ui/score_rays");
    icon->effIdle = &glow->gameObject();
    icon->btnRedEnvelope = Picture(e, "Icon", {0.5f, 0.5f}, {0, 0}, {92, 92}, "art/ui/icon_redpack")
                               ->gameObject()
                               .GetComponent<Image>();
    RectTransform* sparkle = UiBuild::Rect("sgHint", e, {0.5f, 0.5f}, {0, 0}, {92, 92});
    Picture(&sparkle->transform(), "StarA", {0.5f, 0.5f}, {34, 34}, {36, 36}, "art/fx/particle_star", kCream);
    Picture(&sparkle->transform(), "StarB", {0.5f, 0.5f}, {-36, -16}, {26, 26}, "art/fx/particle_star",
            kGold);
    icon->sgHint = AddAnimations(sparkle->gameObject(),
                                 {{"animation",
                                   {{"StarA", AnimatedProperty::Scale, {{0, 0.4f}, {0.5f, 1.2f}, {1, 0.4f}}},
                                    {"StarA", AnimatedProperty::Rotation, {{0, 0}, {1, 90}}},
                                    {"StarB", AnimatedProperty::Scale, {{0, 1.1f}, {0.5f, 0.3f}, {1, 1.1f}}},
                                    {"StarB", AnimatedProperty::Rotation, {{0, 0}, {1, -90}}}}}});
    icon->sgHint->hint = true;
    ShadowLabel(e, "Label", {0.5f, 0.5f}, {0, -52}, "红包", 22, kCream, kInk, 2);
    RectTransform* timer = UiBuild::Rect("CountDown", e, {0.5f, 0.5f}, {0, -14}, {76, 34});
    UiBuild::AddImage(timer, "art/ui/bg_tip", 16)->color = Color{1, 1, 1, 0.92f};
    icon->countDown = Label(&timer->transform(), "countDown", {0.5f, 0.5f}, {0, 1}, "", 22, Color::White());
    icon->countDownGroup = &timer->gameObject();
    timer->gameObject().SetActive(false);
    ui.redEnvelope = &envelope->gameObject();
}

void BuildScore(GameUIManager& ui, Transform* root) {
    RectTransform* score = UiBuild::Rect("Score", root, {0.5f, 1}, {0, -172}, {280, 100});
    Transform* s = &score->transform();

    // Streak glow: golden rays turning slowly behind the plaque while a streak runs, and a tag beside
    // the plaque, left of it, where the clearing pop-ups (kept below the plaque by
    // GameUIManager::kPopupMaxY) never reach and clear of the top bar and the cash edition's envelope
    // button on the right. Only the rays breathe; the tag stays opaque so it reads.
    RectTransform* glow = UiBuild::Rect("ComboIdle", s, {0.5f, 0.5f}, {0, 0}, {280, 100});
    glow->gameObject().AddComponent<CanvasGroup>();
    Picture(&glow->transform(), "Rays", {0.5f, 0.5f}, {0, 0}, {300, 300}, "art/ui/score_rays");
    RectTransform* flame = UiBuild::Rect("Tag", &glow->transform(), {0.5f, 0.5f}, {-210, 0}, {116, 36});
    UiBuild::AddImage(flame, "art/hud/pill", 44)->color = Color::Hex(0xFF7A3A);
    ShadowLabel(&flame->transform(), "Text", {0.5f, 0.5f}, {0, 1}, "连击中", 21, Color::White(),
                Color::Hex(0x7A2A00, 0.8f), 2);
    ui.sgComboIdle = AddAnimations(
        glow->gameObject(),
        {{"idle",
          {{"Rays", AnimatedProperty::Rotation, {{0, 0}, {4, -90}}},
           {"Rays", AnimatedProperty::Alpha, {{0, 0.45f}, {2, 0.7f}, {4, 0.45f}}},
           {"Tag", AnimatedProperty::Scale, {{0, 1}, {1, 1.06f}, {2, 1}, {3, 1.06f}, {4, 1}}}}}});
    ui.sgComboIdle->hint = true;  // decoration: rests with the other hints on a quiet board
    glow->gameObject().SetActive(false);

    RectTransform* plate = UiBuild::Rect("Plate", s, {0.5f, 0.5f}, {0, 0}, {280, 100});
    UiBuild::AddImage(plate, "art/ui/score_plate");
    ui.curScoreText =
        ShadowLabel(&plate->transform(), "curScore", {0.5f, 0.5f}, {0, 3}, "0", 62, Color::White(), kInk, 4);

    // The flash of a combo, over the plaque.
    RectTransform* flash = Picture(s, "ComboEffect", {0.5f, 0.5f}, {0, 0}, {260, 260}, "art/fx/ring", kGold);
    flash->gameObject().AddComponent<CanvasGroup>();
    ui.sgComboEffect =
        AddAnimations(flash->gameObject(), {{"combo",
                                             {{"", AnimatedProperty::Scale, {{0, 0.5f}, {0.5f, 1.7f}}},
                                              {"", AnimatedProperty::Alpha, {{0, 1}, {0.5f, 0}}}}}});
    flash->gameObject().AddComponent<CloseOnAnimEnd>()->closeType = CloseType::Hide;
    flash->gameObject().SetActive(false);

    // The record badge: shown beside the best score once this game beats it.
    RectTransform* badge =
        Picture(root, "RefreshTopNew", {0.5f, 0.5f}, {0, 50}, {112, 51}, "art/ui/badge_record");
    Label(&badge->transform(), "Text", {0.5f, 0.5f}, {0, 2}, "新纪录", 20, Color::White());
    ui.refreshTopNew = AddAnimations(
        badge->gameObject(),
        {{"start",
          {{"", AnimatedProperty::Scale, {{0, 0}, {0.25f, 2.4f}, {0.45f, 2}, {0.8f, 2}, {1.2f, 1}}}}},
         {"animation", {{"", AnimatedProperty::Scale, {{0, 1}, {0.6f, 1.1f}, {1.2f, 1}}}}}});
    ui.refreshTopNew->hint = true;  // its endless pulse rests too
    badge->gameObject().SetActive(false);
}

void BuildRefresh(GameUIManager& ui, Transform* root) {
    // In the free corner right of the board's lower tip, clear of its rim and above the third slot. Placed
    // from the centre of the design area, where the board is, so it stays beside the board on every screen
    // shape (the bottom strip belongs to the banner advertisement).
    Button* button = UiBuild::AddButton(root, "btnRefresh", "art/ui/icon_refresh", 0, {1, 0.5f}, {-54, -158},
                                        {88, 88}, "", 0, kNone, [&ui] { ui.RefreshBlock(); });
    Transform* b = &button->transform();
    ui.refreshButton = button->gameObject().GetComponent<RectTransform>();
    // The leaderboards mirror it left of the board's lower tip.
    AddRankButton(root, {0, 0.5f}, {58, -170});
    ShadowLabel(b, "Caption", {0.5f, 0.5f}, {0, -62}, "换一批", 24, kCream, kInk, 2);

    RectTransform* count = Picture(b, "Count", {1, 1}, {-8, -10}, {44, 44}, "art/hud/badge_count");
    ui.rotateItem = Label(&count->transform(), "rotateItem", {0.5f, 0.5f}, {0, 1}, "0", 24, Color::White());
    ui.refreshImgAdd = Picture(b, "refreshImgAdd", {1, 1}, {-8, -10}, {46, 46}, "art/hud/badge_plus");

    RectTransform* burst =
        Picture(b, "refreshPar", {0.5f, 0.5f}, {0, 0}, {220, 220}, "art/fx/ring", Color::Hex(0xFFB347));
    burst->gameObject().AddComponent<CanvasGroup>();
    ui.refreshPar =
        AddAnimations(burst->gameObject(), {{"animation",
                                             {{"", AnimatedProperty::Scale, {{0, 0.4f}, {0.45f, 1.6f}}},
                                              {"", AnimatedProperty::Alpha, {{0, 1}, {0.45f, 0}}}}}});
    burst->gameObject().AddComponent<CloseOnAnimEnd>()->closeType = CloseType::Hide;
    burst->gameObject().SetActive(false);

    // Hint: a finger tapping the button while only one offered piece still fits.
    RectTransform* hint = UiBuild::Rect("refreshHint", b, {0.5f, 0.5f}, {-74, -46}, {64, 80});
    RectTransform* finger =
        Picture(&hint->transform(), "Finger", {0.5f, 0.5f}, {0, 0}, {64, 80}, "art/ui/icon_finger");
    finger->transform().SetLocalRotation(-40);
    ui.refreshHint = AddAnimations(
        hint->gameObject(), {{"animation",
                              {{"Finger", AnimatedProperty::PositionX, {{0, 0}, {0.35f, 12}, {0.7f, 0}}},
                               {"Finger", AnimatedProperty::PositionY, {{0, 0}, {0.35f, 10}, {0.7f, 0}}}}}});
    ui.refreshHint->hint = true;  // rests with the other hints on a quiet board
    hint->gameObject().SetActive(false);
}

void BuildTips(GameUIManager& ui, Transform* root) {
    RectTransform* tips = UiBuild::Rect("EliminateTips", root, {0.5f, 0.5f}, {0, 110}, {600, 200});
    ui.eliminateTrans = tips;
    const char* texts[] = {"双消!", "三消!", "多消!", "复活!", "无处可放"};
    for (const char* text : texts) {
        RectTransform* tip = UiBuild::Rect("Tip", &tips->transform(), {0.5f, 0.5f}, {0, 0}, {520, 150});
        tip->gameObject().AddComponent<CanvasGroup>();
        UiBuild::AddImage(tip, "art/ui/bg_tip", 36)->color = Color{1, 1, 1, 0.95f};
        ShadowLabel(&tip->transform(), "Text", {0.5f, 0.5f}, {0, 14}, text, 60, kGold,
                    Color::Hex(0x2A0A00, 0.9f), 5);
        Label(&tip->transform(), "Sub", {0.5f, 0.5f}, {0, -42}, "没有能放下的方块了", 24,
              Color::Hex(0xE9E2FF));
        AddAnimations(tip->gameObject(), {{"animation", PopIn(1.3f, 0.3f)}});
        tip->gameObject().SetActive(false);
    }
}

void BuildStartBanner(GameUIManager& ui, Transform* root) {
    RectTransform* banner = UiBuild::Rect("StartAnim", root, {0.5f, 0.5f}, {0, 110}, {600, 160});
    banner->gameObject().AddComponent<CanvasGroup>();
    ShadowLabel(&banner->transform(), "Text", {0.5f, 0.5f}, {0, 0}, "开始挑战!", 72, kGold,
                Color::Hex(0x2A0A00, 0.9f), 6);
    ui.startAnim = AddAnimations(banner->gameObject(), {{"animation", PopIn(0.5f, 0.35f)}});
    banner->gameObject().SetActive(false);
}

void BuildTutorialTexts(GameUIManager& ui, Transform* root) {
    // The instruction line, between the board's lower tip and the slots, on a dark pill so it reads over
    // the board's glow; centred between the rank and refresh buttons, clear of both captions.
    RectTransform* hint = UiBuild::Rect("TutorialHint", root, {0.5f, 0.5f}, {0, -236}, {520, 52});
    UiBuild::AddImage(hint, "art/ui/bg_tip", 26)->color = Color{1, 1, 1, 0.92f};
    ui.tutorialHint = hint;
    ui.tutorialHintText = Label(&hint->transform(), "Text", {0.5f, 0.5f}, {0, 1}, "", 28, kCream);
    hint->gameObject().SetActive(false);

    // "教程完成": a gold title with a line beneath, over the lower half of the emptied board (the last
    // step's combo pop-up is still up in the upper half), before the first real game.
    RectTransform* done = UiBuild::Rect("TutorialDone", root, {0.5f, 0.5f}, {0, -120}, {600, 220});
    done->gameObject().AddComponent<CanvasGroup>();
    UiBuild::AddImage(UiBuild::Rect("Plate", &done->transform(), {0.5f, 0.5f}, {0, -4}, {520, 190}),
                      "art/ui/bg_tip", 36)
        ->color = Color{1, 1, 1, 0.95f};
    ShadowLabel(&done->transform(), "Title", {0.5f, 0.5f}, {0, 24}, "教程完成!", 66, kGold,
                Color::Hex(0x2A0A00, 0.9f), 5);
    Label(&done->transform(), "Sub", {0.5f, 0.5f}, {0, -46}, "正式挑战开始，冲击最高分吧", 26,
          Color::Hex(0xE9E2FF));
    ui.tutorialDone = AddAnimations(done->gameObject(), {{"animation", PopIn(0.9f, 0.3f)}});
    done->gameObject().AddComponent<CloseOnAnimEnd>()->closeType = CloseType::Hide;
    done->gameObject().SetActive(false);
}

}  // namespace

void RegisterHudTemplates(ResourceTable& table) {
    table.RegisterTemplate("CrushCombo", BuildCrushCombo);
    table.RegisterTemplate("CrushScore", BuildCrushScore);
    table.RegisterTemplate("RefreshTopAnim", [](Transform* parent) {
        return BuildCelebration(parent, "RefreshTopAnim", "新纪录", "刷新最高分!");
    });
    table.RegisterTemplate("RefreshWeeklyTopAnim", [](Transform* parent) {
        return BuildCelebration(parent, "RefreshWeeklyTopAnim", "本周最佳", "本周新高!");
    });
    table.RegisterTemplate("RefreshIcon", [](Transform* parent) {
        return &Picture(parent, "RefreshIcon", {0.5f, 0.5f}, {0, 0}, {108, 108}, "art/ui/icon_refresh")
                    ->gameObject();
    });
    table.RegisterTemplate("RedEnvelope", BuildRedEnvelope);
    table.RegisterTemplate("RedPack", [](Transform* parent) {
        return &Picture(parent, "RedPack", {0.5f, 0.5f}, {0, 0}, {64, 64}, "art/ui/icon_redpack")
                    ->gameObject();
    });
}

GameUIManager* BuildGameHud(World& world) {
    RegisterHudTemplates(OrvoFramework::ResManager::Instance().table());

    GameObject* canvasObject = world.CreateObject("Canvas");
    canvasObject->AddComponent<RectTransform>();
    // Drawn by the scene's camera above the board, so pop-ups placed at world positions land on the
    // pieces, and the popup camera's dialogs and the toast still come out on top.
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->renderMode = CanvasRenderMode::ScreenSpaceCamera;
    canvas->worldCamera = Camera::main();
    canvas->planeDistance = 5;
    canvas->sortingOrder = kHudOrder;
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {720, 1280};
    scaler->screenMatchMode = ScreenMatchMode::Expand;
    auto* ui = canvasObject->AddComponent<GameUIManager>();
    Transform* root = &canvasObject->transform();
    // The screen's elements live in the design area: beside the board on wide windows. It keeps the full
    // height: the elements are placed around the board, which the banner does not move, and the bottom
    // strip under the slots is left to the banner.
    RectTransform* area = RectTransform::Create("DesignArea", root);
    auto* designArea = area->gameObject().AddComponent<OrvoFramework::DesignArea>();
    designArea->keepsClearOfBanner = false;
    designArea->Apply();
    Transform* design = &area->transform();

    BuildTopBar(*ui, design);
    BuildScore(*ui, design);
    BuildRefresh(*ui, design);
    BuildTips(*ui, design);
    BuildStartBanner(*ui, design);
    BuildTutorialTexts(*ui, design);

    RectTransform* overlay = UiBuild::Rect("UIPublic", root, {0.5f, 0.5f}, {0, 0}, {720, 1280});
    overlay->gameObject().AddComponent<UIPublicManager>();
    return ui;
}

}  // namespace app
