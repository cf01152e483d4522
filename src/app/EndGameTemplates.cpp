/*
 * Builds the object trees of two popups, one offering a restart and one a revival for a video.
 * Registration gives the table two builder functions; a builder creates the popup component and
 * its dialog frame, adds texts, images and buttons, and stores pointers to them in the popup's
 * fields, while button handlers call back into the popup. Changing values start as placeholders
 * and some parts start inactive, so the popup has to fill and reveal them. Later siblings draw
 * over earlier ones, so creation order matters.
 */
#include "app/EndGameTemplates.h"

#include <cmath>

#include "app/UiBuild.h"
#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/TypeName.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "puzzle/screens/PassBorderUI.h"
#include "puzzle/screens/RevivalBorderUI.h"

namespace app {

using namespace engine;

namespace {

// Anchors are fractions of the parent with y pointing up, and positions are offsets from the
// anchor. Under kTop a part inside the panel therefore has a negative y, under kBottom a positive
// one.
constexpr Vec2 kCentre{0.5f, 0.5f};
constexpr Vec2 kTop{0.5f, 1};
constexpr Vec2 kBottom{0.5f, 0};
const Color kInk = Color::Hex(UiBuild::kInkBrown);
const Color kMuted = Color::Hex(UiBuild::kInkMuted);
const Color kScoreOrange = Color::Hex(0xF0641E);
const Color kCashRed = Color::Hex(0xE0303A);
const Color kOnYellow = Color::Hex(0x7A3E00);

// Panel heights of the game-over popup: with the withdrawal block (cash edition) and without it.
constexpr float kPassHeightCash = 820;
// This height fits only without the withdrawal block, which spans 475 to 645 units below the top
// edge. The button row reaches 161 units above the bottom edge: in a panel of 820 it starts at
// 659, clear of the block, but in one of 640 it starts at 479 and would cover it.
constexpr float kPassHeightPlain = 640;

/// The rays and sparks behind the final score; the first child is the rays (PassBorderUI plays them).
GameObject* ScoreBurst(RectTransform* panel, Vec2 at) {
    // The small rect is just an origin: children hang from its centre, so its size doesn't affect
    // them. Add nothing before the rays, because they are identified by being the first child.
    RectTransform* burst = UiBuild::Rect("curScorePar", &panel->transform(), kTop, at, {10, 10});
    UiBuild::AddImage(UiBuild::Rect("Rays", &burst->transform(), kCentre, {0, 0}, {380, 380}),
                      "art/ui/score_rays");
    constexpr int kSparks = 9;
    for (int i = 0; i < kSparks; ++i) {
        // Spreads the sparks evenly over an ellipse. Spark 3 gets 3 / 9 * 6.2832 + 0.3 = 2.39 rad,
        // which puts it at about (-147, 60). The float conversion is needed: in integers i /
        // kSparks would be 0 throughout and the sparks would pile up on one point.
        const float angle = float(i) / kSparks * 6.2832f + 0.3f;
        const float size = i % 3 == 0 ? 46.f : 32.f;
        RectTransform* spark = UiBuild::Rect("Spark", &burst->transform(), kCentre,
                                             {std::cos(angle) * 200, std::sin(angle) * 88}, {size, size});
        Image* image = UiBuild::AddImage(spark, "art/fx/particle_star");
        image->color = i % 2 ? Color::Hex(0xFFE27A) : Color::Hex(0xFFFFFF);
    }
    burst->gameObject().SetActive(false);
    return &burst->gameObject();
}

/// A "新纪录" tag at the card's top-right corner, hidden until a record is shown.
GameObject* RecordBadge(RectTransform* card) {
    RectTransform* badge = UiBuild::Rect("newRecordAnim", &card->transform(), {1, 1}, {-34, 0}, {124, 56});
    badge->transform().SetLocalRotation(-8);
    UiBuild::AddImage(badge, "art/ui/badge_record");
    UiBuild::AddText(UiBuild::Rect("Label", &badge->transform(), kCentre, {-3, 2}, {110, 40}), "新纪录", 24,
                     Color::White());
    badge->gameObject().SetActive(false);
    return &badge->gameObject();
}

/// A best-score card: crown and caption on top, the value below; returns the value text.
Text* ScoreCard(RectTransform* panel, const char* name, float x, const std::string& caption,
                GameObject*& badge) {
    RectTransform* card = UiBuild::Rect(name, &panel->transform(), kTop, {x, -372}, {252, 132});
    UiBuild::AddImage(card, "art/ui/card", 48);
    UiBuild::AddImage(UiBuild::Rect("Crown", &card->transform(), kTop, {-70, -38}, {40, 40}),
                      "art/ui/icon_crown");
    Text* label = UiBuild::AddText(UiBuild::Rect("Caption", &card->transform(), kTop, {14, -38}, {150, 36}),
                                   caption, 26, kMuted);
    label->alignment = TextAnchor::MiddleCenter;
    Text* value = UiBuild::AddText(UiBuild::Rect("Value", &card->transform(), kTop, {0, -90}, {230, 52}), "0",
                                   44, kInk);
    badge = RecordBadge(card);
    return value;
}

/// The withdrawal block: caption, next tier's amount, the progress bar with its per cent and the
/// red-envelope button at its end.
void WithdrawBlock(PassBorderUI* popup, RectTransform* panel) {
    RectTransform* block = UiBuild::Rect("redPackGroup", &panel->transform(), kTop, {0, -560}, {540, 170});
    UiBuild::AddImage(block, "art/ui/card", 48);
    popup->redPackGroup = &block->gameObject();

    Text* caption = UiBuild::AddText(
        UiBuild::Rect("Caption", &block->transform(), {0, 1}, {150, -38}, {240, 36}), "提现进度", 28, kInk);
    caption->alignment = TextAnchor::MiddleLeft;
    Text* next = UiBuild::AddText(UiBuild::Rect("Next", &block->transform(), {1, 1}, {-196, -38}, {140, 36}),
                                  "下一档", 24, kMuted);
    next->alignment = TextAnchor::MiddleRight;
    Text* cash =
        UiBuild::AddText(UiBuild::Rect("txtRedPackCash", &block->transform(), {1, 1}, {-74, -38}, {100, 40}),
                         "--", 32, kCashRed);
    cash->alignment = TextAnchor::MiddleLeft;
    popup->txtRedPackCash = cash;

    UiBuild::ProgressBar progress = UiBuild::AddProgressBar(
        &block->transform(), "redEnvelope", "redSliderFull", kBottom, {-44, 56}, {400, 44}, 28);
    RectTransform* bar = progress.bar;
    popup->redEnvelope = progress.slider;
    popup->redSliderFull = progress.full;

    Text* percent =
        UiBuild::AddText(UiBuild::Rect("redSliderPercent", &bar->transform(), kCentre, {0, 1}, {200, 40}),
                         "0%", 26, Color::White());
    popup->redSliderPercent = percent;

    // The art is the whole button, hence the empty, transparent label. The handler must capture
    // the pointer by value: the local variable is gone once the builder returns, before a tap can
    // come.
    Button* pack = UiBuild::AddButton(&block->transform(), "btnRedEnvelope", "art/ui/icon_redpack", 0,
                                      kBottom, {218, 62}, {92, 92}, "", 0, Color{0, 0, 0, 0},
                                      [popup] { popup->AddRedPackCash(); });
    popup->btnRedEnvelope = &pack->gameObject();
    // A grey twin at the same place and size, without a click handler, so swapping the two causes
    // no jump. If both were active, the grey one would be drawn on top.
    RectTransform* gray =
        UiBuild::Rect("btnRedEnvelopeGray", &block->transform(), kBottom, {218, 62}, {92, 92});
    UiBuild::AddImage(gray, "art/ui/icon_redpack")->color = Color{0.55f, 0.55f, 0.55f, 1};
    gray->gameObject().SetActive(false);
    popup->btnRedEnvelopeGray = &gray->gameObject();
}

GameObject* BuildPassBorder(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<PassBorderUI>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {600, kPassHeightCash}, "游戏结束");
    popup->panel = panel;
    popup->panelHeightCash = kPassHeightCash;
    popup->panelHeightPlain = kPassHeightPlain;

    UiBuild::AddText(UiBuild::Rect("ScoreCaption", &panel->transform(), kTop, {0, -118}, {300, 40}),
                     "本局得分", 30, kMuted);
    // The burst goes in before the score at the same position, which keeps its rays behind the
    // digits.
    popup->curScorePar = ScoreBurst(panel, {0, -212});
    RectTransform* score = UiBuild::Rect("txtScore", &panel->transform(), kTop, {0, -212}, {460, 130});
    popup->txtScore = UiBuild::AddText(score, "0", 112, kScoreOrange);

    GameObject* badge = nullptr;
    popup->txtTopScore = ScoreCard(panel, "TopScore", -136, "最高分", badge);
    popup->newRecordAnim = badge;
    // This call overwrites `badge`, so the first card's tag has to be stored before it.
    popup->txtWeekTopScore = ScoreCard(panel, "WeekTopScore", 136, "本周最高", badge);
    popup->newRecordAnim2 = badge;

    WithdrawBlock(popup, panel);

    // Tied to the bottom edge, so the button follows when the panel changes height. The popup
    // holds this wrapper, not the button itself, and has to activate it before a restart is
    // possible.
    RectTransform* controls = UiBuild::Rect("button", &panel->transform(), kBottom, {0, 96}, {540, 130});
    UiBuild::AddButton(&controls->transform(), "btnRestart", "art/ui/button_green", 56, kCentre, {0, 0},
                       {380, 116}, "再来一局", 46, Color::White(), [popup] { popup->Restart(); });
    popup->button = &controls->gameObject();
    controls->gameObject().SetActive(false);
    return root;
}

GameObject* BuildRevivalBorder(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<RevivalBorderUI>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {580, 780}, "复活机会");

    UiBuild::AddText(UiBuild::Rect("Headline", &panel->transform(), kTop, {0, -124}, {500, 48}),
                     "没有地方放了！", 38, kInk);
    UiBuild::AddText(UiBuild::Rect("Hint", &panel->transform(), kTop, {0, -174}, {520, 36}),
                     "看个视频换一批方块，接着挑战", 26, kMuted);

    RectTransform* dial = UiBuild::Rect("CountDown", &panel->transform(), kTop, {0, -356}, {270, 270});
    UiBuild::AddImage(dial, "art/ui/countdown_back");
    RectTransform* ring = UiBuild::Rect("imgCountDown", &dial->transform(), kCentre, {0, 0}, {270, 270});
    Image* ringImage = UiBuild::AddImage(ring, "art/ui/countdown_ring");
    // Draws the ring as an arc from the top running anticlockwise. At a fill of 0.6 it covers 216
    // degrees and the missing 144 lie clockwise from the top, so a falling fill empties the ring
    // the way a clock hand moves.
    ringImage->type = ImageType::Filled;
    ringImage->fillMethod = FillMethod::Radial360;
    ringImage->fillOrigin = kRadialOriginTop;
    ringImage->fillClockwise = false;
    popup->imgCountDown = ringImage;
    popup->txtCountDown =
        UiBuild::AddText(UiBuild::Rect("txtCountDown", &dial->transform(), kCentre, {0, 6}, {200, 150}), "5",
                         124, Color::White());

    RectTransform* tips = UiBuild::Rect("tips", &panel->transform(), kTop, {0, -530}, {520, 40});
    UiBuild::AddText(tips, "复活后继续冲高分，红包拿不停！", 28, kCashRed);
    popup->tips = &tips->gameObject();

    // Built with an empty label because an icon and a text share the face; as children of the
    // button they move with it.
    Button* video =
        UiBuild::AddButton(&panel->transform(), "btnVideoRevial", "art/ui/button_yellow", 56, kBottom,
                           {0, 110}, {420, 120}, "", 0, Color{0, 0, 0, 0}, [popup] { popup->Revival(); });
    UiBuild::AddImage(UiBuild::Rect("Icon", &video->transform(), kCentre, {-122, 6}, {76, 76}),
                      "art/ui/icon_video");
    UiBuild::AddText(UiBuild::Rect("Label", &video->transform(), kCentre, {34, 5}, {260, 80}), "看视频复活",
                     42, kOnYellow);
    popup->btnVideoRevial = &video->gameObject();

    // The negative y puts this button below the panel's lower edge, where translucent white reads
    // better than ink.
    Button* giveUp = UiBuild::AddTextButton(&panel->transform(), "btnClose", kBottom, {0, -62}, "放弃", 32,
                                            Color{1, 1, 1, 0.78f}, [popup] { popup->GiveUp(); });
    popup->btnClose = &giveUp->gameObject();
    popup->closeButton = giveUp;  // back gives up too, once the button has appeared
    // Inactive at first, so giving up is not offered here until the object kept in btnClose is
    // activated.
    giveUp->gameObject().SetActive(false);
    return root;
}

}  // namespace

void RegisterEndGameTemplates(ResourceTable& table) {
    table.RegisterTemplate(SimpleTypeName<PassBorderUI>(), BuildPassBorder);
    table.RegisterTemplate(SimpleTypeName<RevivalBorderUI>(), BuildRevivalBorder);
}

}  // namespace app
