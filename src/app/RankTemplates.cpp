/*
 * Builds the leaderboard popups and the button that leads to them, entirely in code. Registration
 * hands each builder to the resource table under its popup's type name, and a builder later
 * returns a finished object tree. Each builder creates the popup component first, then captures it
 * in the button callbacks and fills its public fields with the widgets it will drive. Rows,
 * scrolling lists, tabs and the slide animation come from shared helpers, so sizes passed between
 * them have to agree. The edition flag is read while building, so a popup keeps the layout it was
 * built with.
 */
#include "app/RankTemplates.h"

#include "app/UiBuild.h"
#include "engine/AnimationClip.h"
#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Tween.h"
#include "engine/TypeName.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RecycledList.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "platform/PlatformManager.h"
#include "puzzle/ranking/LeaderboardBase.h"
#include "puzzle/ranking/MyRankInfo.h"
#include "puzzle/ranking/MyWeeklyRewardPanel.h"
#include "puzzle/ranking/RankButton.h"
#include "puzzle/ranking/RankExplainBorder.h"
#include "puzzle/ranking/RankItem.h"
#include "puzzle/ranking/RankPanel.h"
#include "puzzle/ranking/RankSettlementBorder.h"
#include "puzzle/ranking/RankTipsBorder.h"
#include "puzzle/ranking/WeeklyRankRewardItem.h"
#include "puzzle/ranking/WeeklyRankRewardPanel.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace app {

using namespace engine;
using namespace Puzzle;

namespace {

// Used both as anchor and as "middle of the parent". The offsets in this code are worked out for
// the centre of a box, so a box of height h hanging from a top edge sits at -h/2.
constexpr Vec2 kCentre{0.5f, 0.5f};
const Color kInk = Color::Hex(UiBuild::kInkBrown);
const Color kMuted = Color::Hex(UiBuild::kInkMuted);
const Color kGold = Color::Hex(0xE0761A);
const Color kRed = Color::Hex(0xE8453C);
// Fully transparent. Used for a picture that must catch touches without being seen, and for a
// button caption that has no text.
const Color kNone{0, 0, 0, 0};

// The tier colours of the reward badges (tier 0: no reward), and the medals of places 1 to 3.
const Color kTierColours[] = {Color::Hex(0xB9AFA4), Color::Hex(0xF2A81D), Color::Hex(0x9AA7B8),
                              Color::Hex(0xD9803A), Color::Hex(0x4C8EE8), Color::Hex(0x3DBF6E),
                              Color::Hex(0x8A5BE8)};
// Indexed by place minus one: place or tier 1 is entry 0. The tier colours above are indexed by
// the tier itself, so the two arrays are offset by one in the loops that use both.
const char* const kMedals[] = {"art/rank/medal_1", "art/rank/medal_2", "art/rank/medal_3"};

/// A tab: the sand pill, the orange pill shown while selected, and the caption over both.
Toggle* Tab(Transform* parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size,
            const std::string& caption, std::function<void()> onPress) {
    RectTransform* rt = UiBuild::Rect(name, parent, anchor, position, size);
    Image* back = UiBuild::AddImage(rt, "art/rank/tab_off", 40);
    // The sand pill catches the press because it stays visible in both states, while the orange
    // one comes and goes with the selection.
    back->raycastTarget = true;
    RectTransform* on = UiBuild::Rect("On", &rt->transform(), kCentre, {0, 0}, size);
    Image* onImage = UiBuild::AddImage(on, "art/rank/tab_on", 40);
    UiBuild::AddLabel(&rt->transform(), "Label", kCentre, {0, 2}, size, caption, 30, Color::Hex(0x7A3E00));
    auto* toggle = rt->gameObject().AddComponent<Toggle>();
    // The toggle shows and hides this picture with its state. With the transition set to none
    // below, that is the only visual change, so no tint is laid over the pill.
    toggle->graphic = onImage;
    toggle->transition = SelectionTransition::None;
    // The new value is dropped, so the handler cannot tell from the call whether the tab went on
    // or off. It has to work from the index its caller captured, or from the toggle itself.
    toggle->onValueChanged.AddListener([onPress = std::move(onPress)](bool) { onPress(); });
    return toggle;
}

/// The pieces every leaderboard row has, filled into `item` (a RankItem or the own row).
void RowContent(RankItem& item, Transform* row, float width) {
    // Entry 0 is the medal of first place. The medal picture and the place number built next are
    // both centred at x = 52, so a row is meant to show one or the other; "--" stands there until
    // a place is filled in.
    for (int i = 0; i < 3; ++i) item.rankSprites[size_t(i)] = UiBuild::LoadSprite(kMedals[i]);
    RectTransform* medal = UiBuild::Rect("rankIcon", row, {0, 0.5f}, {52, 2}, {64, 64});
    item.rankIcon = UiBuild::AddImage(medal, kMedals[0]);
    item.rankLabel = UiBuild::AddLabel(row, "rankLabel", {0, 0.5f}, {52, 0}, {80, 50}, "--", 32, kMuted);

    item.defaultAvatar = UiBuild::LoadSprite("art/rank/avatar_default");
    RectTransform* avatar = UiBuild::Rect("avatar", row, {0, 0.5f}, {134, 0}, {72, 72});
    item.avatar = UiBuild::AddImage(avatar, "art/rank/avatar_default");
    UiBuild::AddImage(UiBuild::Rect("Ring", &avatar->transform(), kCentre, {0, 0}, {80, 80}),
                      "art/rank/avatar_ring");

    // The label's centre is written as left edge plus half its width: 190 + 130 puts a 260 wide
    // box at 190 to 450. The avatar ring ends at 134 + 40 = 174, which leaves 16 units between
    // them.
    item.playerNameLabel = UiBuild::AddLabel(row, "playerNameLabel", {0, 0.5f}, {190 + 130, 0}, {260, 50}, "",
                                             28, kInk, TextAnchor::MiddleLeft);
    // Measured from the right edge: a 160 wide box centred at -104 ends 24 units inside the row.
    // Its left side is at -184, and the markers below, 36 wide around -210, end at -192, just
    // clear of it.
    item.numLabel = UiBuild::AddLabel(row, "numLabel", {1, 0.5f}, {-24 - 80, 0}, {160, 50}, "", 30, kGold,
                                      TextAnchor::MiddleRight);
    auto marker = [&](const char* name, const char* art) {
        RectTransform* rt = UiBuild::Rect(name, row, {1, 0.5f}, {-210, 0}, {36, 36});
        UiBuild::AddImage(rt, art);
        return &rt->gameObject();
    };
    // The three markers share one spot, so a row can sensibly show only one of them. They are
    // stored as objects, not images, so that they can be switched on and off whole.
    item.weeklyIcon = marker("weeklyIcon", "art/ui/icon_star");
    item.bestIcon = marker("bestIcon", "art/ui/icon_crown");
    item.redPackIcon = marker("redPackIcon", "art/ui/icon_cash");
    (void)width;
}

// Row factory for the three leaderboards. The height of 96 set here has to match the row height
// that Leaderboard passes to ListIn, otherwise rows would overlap or drift apart. The width of 0
// leaves the width to the anchors.
GameObject* BuildRow(Transform& content) {
    RectTransform* row = RectTransform::Create("RankItem", &content);
    row->sizeDelta = {0, 96};
    UiBuild::AddImage(row, "art/rank/row", 48);
    auto* item = row->gameObject().AddComponent<RankItem>();
    RowContent(*item, &row->transform(), 620);
    return &row->gameObject();
}

/// A vertical recycled list filling `area` (its scroll view and content), rows from `factory`.
RecycledList* ListIn(RectTransform* area, float rowHeight, float spacing,
                     std::function<GameObject*(Transform&)> factory) {
    // The scroll view and the recycled list live on the same object, and only the content is a
    // child. Callers keep the returned list and need no separate handle to the scroll view.
    auto* scroll = area->gameObject().AddComponent<ScrollRect>();
    scroll->horizontal = false;
    RectTransform* content = RectTransform::Create("Content", &area->transform());
    // Both anchors lie on the top edge and span its full width, and the pivot is at the top as
    // well. The content therefore grows downwards from the top of the view when its height is set,
    // and row 0 stays at the top. Its height starts at 0 because there are no rows yet.
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 0};
    scroll->content = content;
    // Touches anywhere in the view drag it, between rows too.
    Image* catcher = UiBuild::AddImage(area, "art/ui/mask");
    catcher->color = kNone;
    catcher->raycastTarget = true;
    auto* list = area->gameObject().AddComponent<RecycledList>();
    // The list is told the height and does not measure it, so the rows made by the factory must
    // really be this tall. With 96 and a spacing of 8, one row starts every 104 units.
    list->rowHeight = rowHeight;
    list->spacing = spacing;
    list->paddingTop = 4;
    list->paddingBottom = 8;
    list->rowFactory = std::move(factory);
    return list;
}

/// One leaderboard of the panel: a full-area object holding its list (below `listTop`).
template <class Board>
Board* Leaderboard(Transform* parent, const char* name, RankType type, float listTop, float height,
                   MyRankInfo* own) {
    // Board must offer the fields type, myRankInfo, scrollView and emptyTip, which are set below.
    // Half the height as offset makes the area start at the parent's top edge.
    RectTransform* area = UiBuild::Rect(name, parent, {0.5f, 1}, {0, -height / 2}, {640, height});
    auto* board = area->gameObject().AddComponent<Board>();
    board->type = type;
    board->myRankInfo = own;
    // Takes what is left below listTop. With a height of 780 and a listTop of 212, the view is 568
    // tall and centred at -212 - 284 = -496, so it runs from -212 to -780 and ends level with the
    // area.
    RectTransform* view = UiBuild::Rect("ScrollView", &area->transform(), {0.5f, 1},
                                        {0, -listTop - (height - listTop) / 2}, {640, height - listTop});
    board->scrollView = ListIn(view, 96, 8, BuildRow);
    Text* empty = UiBuild::AddLabel(&view->transform(), "emptyTip", kCentre, {0, 40}, {560, 120},
                                    "榜单虚位以待\n快去玩一局冲榜吧！", 30, kMuted);
    empty->lineSpacing = 1.4f;
    // Starts hidden, so the message does not flash up before the board knows whether it has
    // entries.
    board->emptyTip = &empty->gameObject();
    empty->gameObject().SetActive(false);
    return board;
}

// Clip helpers for the claim celebration.
struct Curve {
    std::string path;
    AnimatedProperty property;
    std::vector<Keyframe> keys;
};

// Adds a single clip of 1.4 seconds: the object pops from 0.2 to 1.15 of its size, settles at 1 by
// 0.45 s and swells slightly to 1.05, while its alpha rises within 0.12 s, holds until 1.0 s and
// fades out. Both curves end at the same time, so the object is invisible when it is switched off.
SkeletonAnimation* AddClaimAnimation(GameObject& object) {
    auto* player = object.AddComponent<SkeletonAnimation>();
    AnimationClip clip("animation");
    std::vector<Curve> curves = {
        {"", AnimatedProperty::Scale, {{0, 0.2f}, {0.25f, 1.15f}, {0.45f, 1}, {1.4f, 1.05f}}},
        {"", AnimatedProperty::Alpha, {{0, 0}, {0.12f, 1}, {1.0f, 1}, {1.4f, 0}}},
    };
    // The keys are moved out of the local list, which leaves it empty of keys. It must not be read
    // after this loop.
    for (auto& curve : curves)
        clip.AddCurve(curve.path, curve.property,
                      AnimationCurve(std::move(curve.keys), CurveInterpolation::SmoothStep));
    player->AddClip(std::move(clip));
    // Hidden again once it has played, so the panel beneath reads clearly.
    Ref<GameObject> self(&object);
    // The callback holds a reference that can come back null, not a raw pointer, and checks it
    // before use in case the object has gone by the time the clip completes.
    player->onComplete.push_back([self](TrackEntry&) {
        if (GameObject* shown = self.Get()) shown->SetActive(false);
    });
    return player;
}

/// The weekly reward element above the weekly list (cash-reward edition).
RectTransform* BuildWeeklyReward(Transform* parent) {
    // The card is 196 tall and centred at -100, so it ends at -198. The weekly list has to start
    // below that, which is why BuildRankPanel passes a listTop of 212 along with this card.
    RectTransform* card = UiBuild::Rect("rewardInfo", parent, {0.5f, 1}, {0, -100}, {640, 196});
    UiBuild::AddImage(card, "art/ui/card", 48)->color = Color::Hex(0xFFF1D2);
    auto* panel = card->gameObject().AddComponent<MyWeeklyRewardPanel>();
    Transform* c = &card->transform();

    RectTransform* icons = UiBuild::Rect("rankIcons", c, {0, 0.5f}, {78, 8}, {100, 100});
    // One icon per tier, stacked on the same spot and created in tier order. They share one name
    // and the panel receives only their parent, so the child order is what tells the tiers apart;
    // do not reorder them or insert other children.
    for (int tier = 0; tier < 7; ++tier) {
        RectTransform* icon = UiBuild::Rect("Tier", &icons->transform(), kCentre, {0, 0}, {100, 100});
        if (tier >= 1 && tier <= 3) {
            UiBuild::AddImage(icon, kMedals[tier - 1]);
        } else {
            UiBuild::AddImage(icon, "art/rank/tier_badge")->color = kTierColours[tier];
        }
        // Tier 0, no reward, is the one showing at first, in line with the "not ranked" and
        // zero-reward texts of the labels below.
        icon->gameObject().SetActive(tier == 0);
    }
    panel->rankIcons = &icons->gameObject();

    panel->rankLabel = UiBuild::AddLabel(c, "rankLabel", {0, 1}, {150 + 80, -84}, {160, 50}, "未上榜", 38,
                                         kInk, TextAnchor::MiddleLeft);
    panel->rewardLabel = UiBuild::AddLabel(c, "rewardLabel", {0, 1}, {320 + 80, -84}, {160, 50}, "0元", 38,
                                           kRed, TextAnchor::MiddleLeft);

    // With a claimable reward of last week: its heading and the time left to claim.
    RectTransform* claim = UiBuild::Rect("preWeekRewardTip", c, {0, 1}, {150 + 160, -36}, {320, 40});
    UiBuild::AddLabel(&claim->transform(), "Heading", kCentre, {0, 0}, {320, 40}, "上周排名奖励，快来领取！",
                      24, kGold, TextAnchor::MiddleLeft);
    // The time line is a child of the heading, 96 units beneath it, with the rank and reward
    // labels between the two. Switching the heading object on or off takes the time line with it.
    // The other heading, built below on the same spot, works alike, so the two are alternatives.
    RectTransform* claimTime = UiBuild::Rect("ClaimTime", &claim->transform(), kCentre, {0, -96}, {320, 36});
    UiBuild::AddLabel(&claimTime->transform(), "Caption", kCentre, {0, 0}, {320, 36}, "领取剩余", 22, kMuted,
                      TextAnchor::MiddleLeft);
    panel->rewardTimeLabel = UiBuild::AddLabel(&claimTime->transform(), "rewardTimeLabel", kCentre, {100, 0},
                                               {220, 36}, "", 22, kInk, TextAnchor::MiddleLeft);
    panel->preWeekRewardTip = &claim->gameObject();

    // Without one: this week's standing and the time left in the week.
    RectTransform* desc = UiBuild::Rect("descLabel", c, {0, 1}, {150 + 160, -36}, {320, 40});
    UiBuild::AddLabel(&desc->transform(), "Heading", kCentre, {0, 0}, {320, 40}, "本周排名 · 预计奖励", 24,
                      kMuted, TextAnchor::MiddleLeft);
    RectTransform* weekTime = UiBuild::Rect("WeekTime", &desc->transform(), kCentre, {0, -96}, {320, 36});
    UiBuild::AddLabel(&weekTime->transform(), "Caption", kCentre, {0, 0}, {320, 36}, "距结算", 22, kMuted,
                      TextAnchor::MiddleLeft);
    panel->timeLabel = UiBuild::AddLabel(&weekTime->transform(), "timeLabel", kCentre, {76, 0}, {240, 36}, "",
                                         22, kInk, TextAnchor::MiddleLeft);
    panel->descLabel = &desc->gameObject();

    Button* get = UiBuild::AddButton(c, "getBtn", "art/ui/button_red", 56, {1, 0.5f}, {-92, 22}, {150, 76},
                                     "领取", 32, Color::White(), [panel] { panel->OnClickWithdrawBtn(); });
    panel->getBtn = &get->gameObject();
    UiBuild::AddTextButton(c, "btnRule", {1, 0}, {-128, 34}, "规则", 24, Color::Hex(UiBuild::kLinkBlue),
                           [panel] { panel->OnClickRuleBtn(); });
    UiBuild::AddTextButton(c, "btnRecord", {1, 0}, {-56, 34}, "记录", 24, Color::Hex(UiBuild::kLinkBlue),
                           [panel] { panel->OnClickRecordBtn(); });

    // Created last so that it draws over the rest of the card. It starts hidden and its clip hides
    // it again at the end, so the object has to be switched on for each play.
    RectTransform* burst = UiBuild::Rect("ClaimAnimation", c, kCentre, {0, 0}, {360, 360});
    // The group first: the clip's alpha drives the first fadeable part, and the words fade with the rays.
    burst->gameObject().AddComponent<CanvasGroup>();
    UiBuild::AddImage(burst, "art/rank/claim_rays");
    UiBuild::AddLabel(&burst->transform(), "Text", kCentre, {0, 0}, {360, 60}, "领取成功", 44,
                      Color::Hex(0xB8470A));
    panel->claimAnimation = AddClaimAnimation(burst->gameObject());
    burst->gameObject().SetActive(false);
    return card;
}

// Rest height of the rank panel's centre. On a canvas 1280 units high the 1090 tall panel then
// ends at 35 - 545 = -510, which is 130 units above the bottom edge at -640.
constexpr float kRankPanelY = 35;

/// The rank panel's opening and closing: "Panel" slides in from below the screen and out again, with the
/// popup animation contract ("IsOpen", states "Open" and "Close").
std::shared_ptr<const AnimatorController> BuildSlide(float kRankPanelY) {
    {
        // The parameter hides the file constant of the same name, so all positions here follow the
        // argument. For 35 the panel starts at -1245, overshoots to 47 at 0.224 s and settles at
        // 35 at 0.28 s. Closing takes 0.2 s and has no overshoot.
        constexpr float kOpen = 0.28f, kClose = 0.2f;
        const float kBelow = kRankPanelY - 1280;
        auto open = std::make_shared<AnimationClip>("RankPanelOpen");
        // The curves find their target by the name "Panel", so the dialog frame under the animated
        // root must carry that name or nothing moves.
        open->AddCurve("Panel", AnimatedProperty::PositionY,
                       AnimationCurve({{0, kBelow}, {kOpen * 0.8f, kRankPanelY + 12}, {kOpen, kRankPanelY}},
                                      CurveInterpolation::SmoothStep));
        open->SetLength(kOpen);
        auto close = std::make_shared<AnimationClip>("RankPanelClose");
        close->AddCurve("Panel", AnimatedProperty::PositionY,
                        AnimationCurve::Line(0, kRankPanelY, kClose, kBelow, CurveInterpolation::SmoothStep));
        close->SetLength(kClose);
        auto controller = std::make_shared<AnimatorController>();
        controller->AddBool("IsOpen", true);
        controller->AddState("Open", open);
        controller->AddState("Close", close);
        // The two transitions test the same flag in opposite senses, so from either state only a
        // change of the flag leads to the other one. A popup reopened while closing can thus turn
        // back.
        controller->AddTransition(
            {.from = "Open", .to = "Close", .conditions = {{"IsOpen", AnimatorConditionMode::IfNot}}});
        controller->AddTransition(
            {.from = "Close", .to = "Open", .conditions = {{"IsOpen", AnimatorConditionMode::If}}});
        return controller;
    }
}

/// The slide for a panel resting at `y`; shared by the popups that rest there.
std::shared_ptr<const AnimatorController> SlideController(float y = kRankPanelY) {
    // One controller per rest height, built on first request and kept for the rest of the run. The
    // popups here use two, 35 and 0. The key is compared exactly, so pass the same constant and
    // not a computed height. The controller is const because several popups hold it.
    static std::map<float, std::shared_ptr<const AnimatorController>> shared;
    auto& slot = shared[y];
    if (!slot) slot = BuildSlide(y);
    return slot;
}

// Builds the whole panel with the weekly board showing. PopupRoot sets root, and the code relies
// on it having added an Animator there, whose controller is then replaced.
GameObject* BuildRankPanel(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<RankPanel>(parent, root);
    // Clear of the banner advertisement along the bottom of the screen (120 units), ribbon included.
    RectTransform* panel = UiBuild::DialogFrame(*root, {680, 1090}, "排行榜");
    panel->SetAnchoredPosition({0, kRankPanelY});
    // The tall panel slides up from the bottom instead of the shared zoom and fade: moved pictures are
    // copied pixel for pixel, where a scaled or faded screenful costs the software renderer a frame.
    root->GetComponent<Animator>()->SetController(SlideController());
    UiBuild::AddCloseButton(panel, [popup] { popup->ClickClose(); });
    Transform* p = &panel->transform();
    const bool cash = PlatformManager::IsRedPackVersion();

    // Tabs under the ribbon; two share the width when the withdrawn board is not offered.
    const float tabWidth = cash ? 196 : 290;
    const float gap = 10;
    // Centre of tab i in a row of count tabs, symmetric about the middle. Three tabs of 196 stand
    // at -206, 0 and 206; two tabs of 290 stand at -150 and 150. Both rows fit the 680 wide panel.
    auto tabX = [&](int i, int count) { return (float(i) - float(count - 1) / 2) * (tabWidth + gap); };
    const int tabs = cash ? 3 : 2;
    popup->weeklyToggle = Tab(p, "weeklyToggle", {0.5f, 1}, {tabX(0, tabs), -112}, {tabWidth, 72}, "周榜",
                              [popup] { popup->OnClickToggle(RankPanel::kWeekly); });
    popup->scoreToggle = Tab(p, "scoreToggle", {0.5f, 1}, {tabX(1, tabs), -112}, {tabWidth, 72}, "最高分",
                             [popup] { popup->OnClickToggle(RankPanel::kScore); });
    popup->cashToggle = Tab(p, "cashToggle", {0.5f, 1}, {tabX(2, 3), -112}, {tabWidth, 72}, "提现榜",
                            [popup] { popup->OnClickToggle(RankPanel::kCash); });

    // The own row at the bottom, shared by the lists.
    RectTransform* own = UiBuild::Rect("myRankInfo", p, {0.5f, 0}, {0, 86}, {640, 112});
    UiBuild::AddImage(own, "art/ui/card", 48)->color = Color::Hex(0xFFE2A8);
    // Must exist before the boards are built, since all three receive this same pointer.
    auto* mine = own->gameObject().AddComponent<MyRankInfo>();
    RectTransform* info = UiBuild::Rect("info", &own->transform(), kCentre, {0, 0}, {640, 112});
    // Stretched over the whole own row, so a local position means the same place in either object.
    // The moves out of it below depend on that.
    info->Stretch();
    RowContent(*mine, &info->transform(), 640);
    // The name stays visible with the login button, so it sits outside `info`.
    mine->playerNameLabel->transform().SetParent(&own->transform(), false);
    // Passing false keeps the local placement, so the avatar, with its ring as child, stays where
    // RowContent put it. What remains in info can be hidden as a whole when the login button takes
    // the place of the score.
    mine->avatar->transform().SetParent(&own->transform(), false);
    mine->info = &info->gameObject();
    Button* login =
        UiBuild::AddButton(&own->transform(), "loginBtn", "art/ui/button_green", 56, {1, 0.5f}, {-94, 4},
                           {160, 72}, "微信登录", 26, Color::White(), [mine] { mine->OnClickLoginBtn(); });
    mine->loginBtn = &login->gameObject();
    mine->playerNameLabel->fontSize = 26;
    // The button covers the score at the right end of the row, so it starts hidden and should not
    // show together with info.
    login->gameObject().SetActive(false);
    popup->myRankInfo = mine;

    // The lists fill the space between the tabs and the own row.
    const float height = 780;
    // The lists run from -160 to -940. The tabs end at -148 above them, and the own row begins at
    // -948, counted from the top of the 1090 tall panel. Changing one of these heights means
    // moving its neighbours.
    RectTransform* lists = UiBuild::Rect("Lists", p, {0.5f, 1}, {0, -160 - height / 2}, {640, height});
    Transform* l = &lists->transform();
    auto* weekly = Leaderboard<WeeklyLeaderboard>(l, "weeklyLeaderboard", RankType::WEEKLY, cash ? 212 : 0,
                                                  height, mine);
    // The card is a child of the weekly board, so it disappears with that board when another tab
    // is chosen. Without cash rewards no card is built, and the list starts at the very top.
    if (cash) weekly->rewardInfo = &BuildWeeklyReward(&weekly->transform())->gameObject();
    popup->weeklyLeaderboard = weekly;
    popup->bestLeaderboard =
        Leaderboard<ScoreLeaderboard>(l, "bestLeaderboard", RankType::BEST_SCORE, 0, height, mine);
    popup->withdrawLeaderboard =
        Leaderboard<WithdrawLeaderboard>(l, "withdrawLeaderboard", RankType::WITH_DRAW, 0, height, mine);
    // All boards occupy the same area, so only the first tab's board is left active.
    popup->bestLeaderboard->gameObject().SetActive(false);
    popup->withdrawLeaderboard->gameObject().SetActive(false);
    return root;
}

/// The rules text of the leaderboards.
GameObject* BuildBracketRow(Transform& content) {
    // Row factory for the weekly reward brackets. Its height of 84 has to match the value given to
    // ListIn in BuildRankExplain.
    RectTransform* row = RectTransform::Create("WeeklyRankRewardItem", &content);
    row->sizeDelta = {0, 84};
    UiBuild::AddImage(row, "art/rank/row", 48);
    auto* item = row->gameObject().AddComponent<WeeklyRankRewardItem>();
    Transform* r = &row->transform();
    RectTransform* icons = UiBuild::Rect("iconRoot", r, {0, 0.5f}, {58, 0}, {60, 60});
    // Six icons for tiers 1 to 6, without the "no reward" tier. Index i stands for tier i + 1: i =
    // 2 takes the third medal, i = 3 the badge in the colour of tier 4. As in the reward card, the
    // child order identifies the tier.
    for (int i = 0; i < 6; ++i) {
        RectTransform* icon = UiBuild::Rect("Icon", &icons->transform(), kCentre, {0, 0}, {60, 60});
        if (i < 3)
            UiBuild::AddImage(icon, kMedals[i]);
        else
            UiBuild::AddImage(icon, "art/rank/tier_badge")->color = kTierColours[i + 1];
    }
    item->iconRoot = &icons->gameObject();
    item->rankLabel = UiBuild::AddLabel(r, "rankLabel", {0, 0.5f}, {230, 0}, {200, 50}, "", 30, kInk);
    item->rewardLabel = UiBuild::AddLabel(r, "rewardLabel", {1, 0.5f}, {-130, 0}, {200, 50}, "", 30, kRed);
    return &row->gameObject();
}

GameObject* BuildRankExplain(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<RankExplainBorder>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {620, 880}, "排行榜说明");
    root->GetComponent<Animator>()->SetController(SlideController(0));
    UiBuild::AddCloseButton(panel, [popup] { popup->OnClickClose(); });
    Transform* p = &panel->transform();
    const bool cash = PlatformManager::IsRedPackVersion();
    // The plain edition has no weekly rewards: its rules stand alone under a single tab.
    popup->ruleToggle = Tab(p, "ruleToggle", {0.5f, 1}, {cash ? -128.f : 0.f, -112}, {240, 72}, "规则说明",
                            [popup] { popup->OnClickToggle(RankExplainBorder::kRules); });
    // Built in both editions so that the popup's pointer is always set, then hidden where there
    // are no rewards. With both showing, the 240 wide tabs at -128 and 128 leave a gap of 16.
    popup->rewardToggle = Tab(p, "rewardToggle", {0.5f, 1}, {128, -112}, {240, 72}, "周榜奖励",
                              [popup] { popup->OnClickToggle(RankExplainBorder::kRewards); });
    popup->rewardToggle->gameObject().SetActive(cash);

    RectTransform* rules = UiBuild::Rect("rulePage", p, {0.5f, 1}, {0, -180 - 270}, {540, 540});
    Text* text = UiBuild::AddText(rules, RankExplainBorder::RulesText(cash), 27, kInk);
    text->alignment = TextAnchor::UpperLeft;
    text->horizontalOverflow = HorizontalWrapMode::Wrap;
    text->lineSpacing = 1.35f;
    popup->rulePage = &rules->gameObject();

    // Both pages start 180 below the panel's top and share the space under the tabs. The rules
    // page is the one left active.
    RectTransform* rewards = UiBuild::Rect("rewardPage", p, {0.5f, 1}, {0, -180 - 275}, {560, 550});
    Transform* w = &rewards->transform();
    UiBuild::AddLabel(w, "PlaceHeading", {0, 1}, {230, -20}, {200, 40}, "名次", 26, kMuted);
    UiBuild::AddLabel(w, "RewardHeading", {1, 1}, {-130, -20}, {200, 40}, "奖励", 26, kMuted);
    // The view begins 44 below the page's top, under the headings, and its 506 units fill the page
    // exactly: 44 + 506 = 550.
    RectTransform* view = UiBuild::Rect("ScrollView", w, {0.5f, 1}, {0, -44 - 253}, {560, 506});
    auto* brackets = rewards->gameObject().AddComponent<WeeklyRankRewardPanel>();
    brackets->scrollView = ListIn(view, 84, 8, BuildBracketRow);
    popup->rewardPage = &rewards->gameObject();
    rewards->gameObject().SetActive(false);

    UiBuild::AddButton(p, "btnOk", "art/ui/button_yellow", 56, {0.5f, 0}, {0, 80}, {260, 96}, "我知道了", 34,
                       Color::Hex(0x7A3E00), [popup] { popup->OnClickClose(); });
    return root;
}

GameObject* BuildRankSettlement(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<RankSettlementBorder>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {600, 700}, "上周周榜结算");
    root->GetComponent<Animator>()->SetController(SlideController(0));
    Transform* p = &panel->transform();
    UiBuild::AddLabel(p, "Caption", {0.5f, 1}, {0, -110}, {520, 40}, "你在上周周榜中的最终名次", 28, kMuted);

    RectTransform* rays = UiBuild::Rect("Rays", p, {0.5f, 1}, {0, -250}, {300, 300});
    UiBuild::AddImage(rays, "art/rank/claim_rays")->color = Color{1, 1, 1, 0.7f};
    for (int i = 0; i < 3; ++i) popup->iconSprites[size_t(i)] = UiBuild::LoadSprite(kMedals[i]);
    popup->icon = UiBuild::AddImage(UiBuild::Rect("icon", p, {0.5f, 1}, {0, -250}, {160, 160}), kMedals[0]);
    // Same centre as the medal, so the popup shows either a medal or a number. The text is empty
    // until the popup fills it in.
    popup->rankLabel = UiBuild::AddLabel(p, "rankLabel", {0.5f, 1}, {0, -250}, {400, 100}, "", 80, kGold);

    RectTransform* line = UiBuild::Rect("rewardLine", p, {0.5f, 1}, {0, -400}, {520, 60});
    UiBuild::AddLabel(&line->transform(), "Caption", kCentre, {-108, 0}, {200, 60}, "获得奖励", 32, kInk,
                      TextAnchor::MiddleRight);
    popup->rewardLabel = UiBuild::AddLabel(&line->transform(), "rewardLabel", kCentre, {128, 0}, {240, 60},
                                           "", 44, kRed, TextAnchor::MiddleLeft);
    popup->rewardLine = &line->gameObject();
    // Stands on the same spot as the reward line: one of the two is to be shown, depending on
    // whether the place earned anything.
    popup->noRewardLabel = &UiBuild::AddLabel(p, "noRewardLabel", {0.5f, 1}, {0, -400}, {520, 60},
                                              "本周未进入奖励名次", 32, kInk)
                                ->gameObject();

    const char* const encourage[] = {"恭喜夺得周冠军！奖励已可在排行榜领取",
                                     "奖励已可在排行榜领取，继续冲击更高名次吧！",
                                     "再接再厉，下周冲进前100名赢现金奖励！"};
    // The three messages lie on top of each other, and the array index names the case: 0 for the
    // champion, 1 for another rewarded place, 2 for no reward. Keep the texts in this order.
    for (int i = 0; i < 3; ++i)
        popup->encourageLabels[size_t(i)] =
            &UiBuild::AddLabel(p, "encourageLabel", {0.5f, 1}, {0, -470}, {540, 40}, encourage[i], 24, kMuted)
                 ->gameObject();

    UiBuild::AddButton(p, "btnConfirm", "art/ui/button_yellow", 56, {0.5f, 0}, {0, 84}, {260, 96}, "确定", 36,
                       Color::Hex(0x7A3E00), [popup] { popup->OnClickConfirmBtn(); });
    return root;
}

GameObject* BuildRankTips(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<RankTipsBorder>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {560, 500}, "温馨提示");
    root->GetComponent<Animator>()->SetController(SlideController(0));
    Transform* p = &panel->transform();
    UiBuild::AddImage(UiBuild::Rect("icon", p, {0.5f, 1}, {0, -170}, {110, 110}), "art/ui/icon_refresh");
    // The number comes from the popup's own constant, so the text follows when the size of the
    // gift changes.
    UiBuild::AddLabel(p, "tipsLabel", {0.5f, 1}, {0, -268}, {480, 44},
                      "送你" + std::to_string(RankTipsBorder::kRefreshItems) + "个刷新道具", 32, kInk);
    UiBuild::AddLabel(p, "hintLabel", {0.5f, 1}, {0, -318}, {480, 36}, "没有合适的方块时，点换一批使用", 24,
                      kMuted);
    Button* confirm =
        UiBuild::AddButton(p, "btnConfirm", "art/ui/button_yellow", 56, {0.5f, 0}, {0, 84}, {260, 96}, "领取",
                           36, Color::Hex(0x7A3E00), [popup] { popup->OnClickConfirmBtn(); });
    popup->closeButton = confirm;  // the back key takes the gift too
    return root;
}

}  // namespace

// Builds into the world that is current at the time of the call, so one must exist. The holder
// carries the component and the button is its child, which lets the red dot and the finger sit
// beside the button without being part of it.
void AddRankButton(Transform* parent, Vec2 anchor, Vec2 position) {
    RectTransform* holder = UiBuild::Rect("RankButton", parent, anchor, position, {104, 130});
    auto* rank = holder->gameObject().AddComponent<RankButton>();
    Button* button = UiBuild::AddButton(&holder->transform(), "btnRank", "art/ui/icon_rank", 0, kCentre,
                                        {0, 12}, {96, 96}, "", 0, kNone, [rank] { rank->OnClick(); });
    // The button's own caption is left empty; this label hangs below the icon as the button's
    // child and moves with it.
    Text* caption = UiBuild::AddLabel(&button->transform(), "Caption", kCentre, {0, -66}, {140, 36}, "排行榜",
                                      24, Color::Hex(0xFFF6D8));
    (void)caption;
    RectTransform* dot = UiBuild::Rect("redTip", &holder->transform(), kCentre, {34, 48}, {28, 28});
    UiBuild::AddImage(dot, "art/hud/badge_count");
    rank->redTip = &dot->gameObject();
    // Beside the button on the screen's inner side, pointing up at it, clear of the caption beneath.
    const float side = anchor.x < 0.5f ? 1.f : -1.f;
    // For a button anchored at the right, such as {1, 1}, side is -1 and the finger stands 80
    // units to the left; for one on the left half it stands to the right.
    RectTransform* finger = UiBuild::Rect("finger", &holder->transform(), kCentre, {side * 80, -4}, {64, 64});
    UiBuild::AddImage(finger, "art/ui/icon_finger");
    // Swings 10 units towards the button and 12 up, then back, without end. The tween is set up
    // once here, although the finger is still hidden, so showing it takes no more than activating
    // the object.
    World::Current()
        .tweens()
        .LocalMove(finger->transform(), {side * 70, 8, 0}, 0.6f)
        .SetEase(Ease::InOutSine)
        .SetLoops(-1, LoopType::Yoyo)
        .SetHint();
    rank->finger = &finger->gameObject();
    finger->gameObject().SetActive(false);
    dot->gameObject().SetActive(false);
}

// Stores the builders without running them. The key is derived from the popup's class, so each
// builder must create that same class through PopupRoot, and renaming a class changes its key.
// This has to run before one of these popups is opened.
void RegisterRankTemplates(ResourceTable& table) {
    table.RegisterTemplate(SimpleTypeName<RankPanel>(), BuildRankPanel);
    table.RegisterTemplate(SimpleTypeName<RankExplainBorder>(), BuildRankExplain);
    table.RegisterTemplate(SimpleTypeName<RankSettlementBorder>(), BuildRankSettlement);
    table.RegisterTemplate(SimpleTypeName<RankTipsBorder>(), BuildRankTips);
}

}  // namespace app
