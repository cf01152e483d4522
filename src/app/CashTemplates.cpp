/*
 * Builds the object trees of the withdraw panel, the rules popup, the records popup and the two
 * kinds of list row entirely in code. Each builder creates a root with its component, hangs
 * images, labels and buttons under it, and stores in the component's fields the parts that change
 * at run time; texts such as "0.00" only stand there until then. Buttons call back into the
 * component of their own tree. The builders run when the resource table is asked for a template,
 * not at registration, and they share the scroll view helper, the anchors and the colours below.
 */
#include "app/CashTemplates.h"

#include "app/UiBuild.h"
#include "engine/AnimationClip.h"
#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/SkeletonAnimation.h"
#include "engine/TypeName.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RecycledList.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "puzzle/cash/RecoderItem.h"
#include "puzzle/cash/RedPacketBorderUI.h"
#include "puzzle/cash/RedPacketItem.h"
#include "puzzle/cash/RedPacketRecord.h"
#include "puzzle/cash/RedPacketRule.h"

#include <cmath>

namespace app {

using namespace engine;

// The header's extern declaration gives this constant external linkage; without that include a
// const at namespace scope would be private to this file. BuildRule shows the text in a box of
// fixed size that does not scroll, so a longer text has to be checked against that box.
const char* const kWithdrawRulesText =
    "1. 观看红包视频即可领取现金红包，每看一次红包视频，正在进行的档位进度就会增加，前一半涨得更快；"
    "看够该档要求的视频次数，进度即达到100%。\n"
    "2. 提现分为多个档位，金额由低到高，每一档只能提现一次。部分档位还要求累计登录天数和累计得分"
    "（游戏等级），条件不足时点击提现会提示还差什么。\n"
    "3. 首次提现需要先授权绑定微信，提现金额将转入绑定的微信账户。\n"
    "4. 提交提现后进入审核，审核通过后开始支付，一般1-3个工作日内到账。进度可在“提现记录”中查看："
    "审核中、支付中、支付完成；支付失败时金额会退回余额。\n"
    "5. 如发现刷量、作弊等违规行为，平台有权取消提现资格。";

namespace {

// Anchors are fractions of the parent with y pointing up, and positions are offsets of the
// element's centre from the anchor. Under kTop a negative y therefore goes down into the panel,
// and under kBottom a positive y goes up.
constexpr Vec2 kCentre{0.5f, 0.5f};
constexpr Vec2 kTop{0.5f, 1};
constexpr Vec2 kBottom{0.5f, 0};
const Color kInk = Color::Hex(UiBuild::kInkBrown);
const Color kMuted = Color::Hex(UiBuild::kInkMuted);
const Color kCashRed = Color::Hex(0xE0303A);
const Color kGold = Color::Hex(0xFFE27A);
const Color kOnGold = Color::Hex(0x8A3A00);

/// A vertical scroll view of `size` at `position` under the panel; returns the view (its content is
/// `content`).
RectTransform* ScrollView(RectTransform* panel, Vec2 position, Vec2 size, RectTransform*& content,
                          ScrollRect*& scroll) {
    RectTransform* view = UiBuild::Rect("Scroll", &panel->transform(), kTop, position, size);
    Image* hit = UiBuild::AddImage(view, "art/ui/mask");
    // The image is there only to receive pointer hits, so it is fully transparent.
    hit->color = Color::Clear();
    hit->raycastTarget = true;  // drags anywhere in the view scroll it
    scroll = view->gameObject().AddComponent<ScrollRect>();
    scroll->horizontal = false;
    // The anchors span the view's whole width, so a width delta of 0 means exactly as wide as the
    // view. The height starts at 0 and must be set by whoever fills the list; with the pivot on
    // the top edge the content then grows downwards and its first row stays in place.
    content = RectTransform::Create("Content", &view->transform());
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 0};
    content->SetAnchoredPosition({0, 0});
    scroll->content = content;
    return view;
}

/// The coin burst played over the balance card after a withdrawal.
SkeletonAnimation* CashBurst(RectTransform* parent) {
    RectTransform* burst = UiBuild::Rect("getCashRig", &parent->transform(), kCentre, {0, 0}, {10, 10});
    burst->gameObject().AddComponent<CanvasGroup>();
    // Created before the coins so that the rays are drawn behind them.
    UiBuild::AddImage(UiBuild::Rect("Rays", &burst->transform(), kCentre, {0, 0}, {420, 420}),
                      "art/ui/score_rays")
        ->color = Color{1, 0.92f, 0.6f, 0.9f};
    constexpr int kCoins = 8;
    // Spreads the coins over a flat ellipse, turned by 0.4 rad so that none sits exactly on an
    // axis, with large and small ones alternating. Coin 0 lands at about (175, 31) with size 58,
    // coin 1 at about (71, 74) with size 44. The cast to float matters: an integer i / kCoins
    // would be 0 for each coin and stack them all on one spot.
    for (int i = 0; i < kCoins; ++i) {
        const float angle = float(i) / kCoins * 6.2832f + 0.4f;
        const float size = i % 2 ? 44.f : 58.f;
        UiBuild::AddImage(UiBuild::Rect("Coin", &burst->transform(), kCentre,
                                        {std::cos(angle) * 190, std::sin(angle) * 80}, {size, size}),
                          "art/cash/coin");
    }
    auto* player = burst->gameObject().AddComponent<SkeletonAnimation>();
    AnimationClip clip("animation");
    // The empty path addresses the burst object itself, so rays and coins move as one. It pops up
    // from 0.3 to 1.15 by 0.25 s, settles to 1 at 0.5 s and swells slightly while it fades between
    // 1.0 s and 1.4 s. All three curves end at 1.4 s; a change of length has to be made in each of
    // them.
    clip.AddCurve(
        "", AnimatedProperty::Scale,
        AnimationCurve({{0, 0.3f}, {0.25f, 1.15f}, {0.5f, 1}, {1.4f, 1.1f}}, CurveInterpolation::SmoothStep));
    clip.AddCurve("", AnimatedProperty::Alpha,
                  AnimationCurve({{0, 0}, {0.12f, 1}, {1.0f, 1}, {1.4f, 0}}, CurveInterpolation::SmoothStep));
    clip.AddCurve("", AnimatedProperty::Rotation,
                  AnimationCurve({{0, 0}, {1.4f, 20}}, CurveInterpolation::SmoothStep));
    player->AddClip(std::move(clip));
    // Built inactive, so the burst stays out of sight on the balance card until it is activated.
    burst->gameObject().SetActive(false);
    return player;
}

// ---- withdraw panel -----------------------------------------------------------------------------------

GameObject* BuildPacketItem(Transform* parent) {
    // The row is 128 high and the panel places rows 138 apart, which leaves a gap of 10; a taller
    // row needs a larger rowPitch there. The condition and the per cent share one rectangle,
    // aligned left and right, so a long condition text would run into the number.
    RectTransform* root = UiBuild::Rect("RedPacketItem", parent, kTop, {0, 0}, {580, 128});
    auto* item = root->gameObject().AddComponent<RedPacketItem>();
    Transform* t = &root->transform();
    UiBuild::AddImage(root, "art/ui/card", 48);

    // The amount, red on a coin-gold plate at the left.
    UiBuild::AddImage(UiBuild::Rect("Coin", t, {0, 0.5f}, {62, 14}, {64, 64}), "art/cash/coin");
    item->txtCount = UiBuild::AddLabel(t, "txtCount", {0, 0.5f}, {62, -38}, {120, 40}, "0.00", 32, kCashRed);
    UiBuild::AddLabel(t, "Unit", {0, 0.5f}, {118, -40}, {30, 30}, "元", 20, kCashRed);

    // Conditions and the video progress in the middle.
    item->txtCondition = UiBuild::AddLabel(t, "txtCondition", {0, 0.5f}, {304, 36}, {290, 30}, "", 24, kInk,
                                           TextAnchor::MiddleLeft);
    item->txtExtraCondition = UiBuild::AddLabel(t, "txtExtraCondition", {0, 0.5f}, {304, -38}, {290, 26}, "",
                                                20, kMuted, TextAnchor::MiddleLeft);
    UiBuild::ProgressBar progress =
        UiBuild::AddProgressBar(t, "adSlider", "imgIsGetSlider", {0, 0.5f}, {304, 0}, {290, 32}, 17);
    item->adSlider = progress.slider;
    item->imgIsGetSlider = progress.full;
    // The per cent beside the condition, where it reads on the card whatever the bar's colour.
    item->txtPercent = UiBuild::AddLabel(t, "txtPercent", {0, 0.5f}, {304, 36}, {290, 30}, "0%", 24, kCashRed,
                                         TextAnchor::MiddleRight);

    // The button, or the withdrawn stamp, at the right.
    RedPacketItem* self = item;
    // The gold button, the gray button and the stamp all occupy the same spot, so just one of them
    // may be active at a time. Only the stamp is switched off here; the two buttons are left
    // active and the choice between them has to be made when the row is filled. Both buttons call
    // GetCash, so a press on the gray one is handled as well and GetCash must cope with a tier
    // whose conditions are not met.
    Button* get = UiBuild::AddButton(t, "btnGet", "art/cash/button_gold", 56, {1, 0.5f}, {-78, 0}, {128, 70},
                                     "提现", 30, kOnGold, [self] { self->GetCash(); });
    item->btnGet = &get->gameObject();
    Button* gray = UiBuild::AddButton(t, "btnGray", "art/cash/button_gray", 56, {1, 0.5f}, {-78, 0},
                                      {128, 70}, "提现", 30, Color::White(), [self] { self->GetCash(); });
    item->btnGray = &gray->gameObject();
    RectTransform* stamp = UiBuild::Rect("imgIsGet", t, {1, 0.5f}, {-78, 0}, {112, 112});
    UiBuild::AddImage(stamp, "art/cash/stamp_done");
    Text* done =
        UiBuild::AddLabel(&stamp->transform(), "Label", kCentre, {0, 2}, {100, 30}, "已提现", 24, kCashRed);
    done->gameObject().transform().SetLocalRotation(14);
    stamp->gameObject().SetActive(false);
    item->imgIsGet = &stamp->gameObject();
    return &root->gameObject();
}

GameObject* BuildWithdrawPanel(Transform* parent) {
    // PopupRoot fills in `root` through its reference and returns the popup component. The frame
    // is built on the root, while the button callbacks keep the component's pointer, which stays
    // valid as long as the tree they belong to.
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<RedPacketBorderUI>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {640, 1040}, "提现");
    UiBuild::AddCloseButton(panel, [popup] { popup->ClickClose(); });
    Transform* p = &panel->transform();

    // The balance on a red envelope card.
    RectTransform* card = UiBuild::Rect("Balance", p, kTop, {0, -196}, {580, 190});
    UiBuild::AddImage(card, "art/cash/balance_card", 60);
    UiBuild::AddLabel(&card->transform(), "Caption", kTop, {0, -38}, {300, 36}, "我的余额（元）", 26,
                      Color{1, 0.9f, 0.8f, 1});
    popup->txtMoney =
        UiBuild::AddLabel(&card->transform(), "txtMoney", kCentre, {0, 4}, {500, 100}, "0.00", 72, kGold);
    UiBuild::AddLabel(&card->transform(), "ScoreCaption", kBottom, {-56, 30}, {200, 30}, "累计得分", 22,
                      Color{1, 0.9f, 0.8f, 1}, TextAnchor::MiddleRight);
    popup->txtScore = UiBuild::AddLabel(&card->transform(), "txtScore", kBottom, {156, 30}, {200, 30}, "0",
                                        24, kGold, TextAnchor::MiddleLeft);
    // Made after the balance texts so that it is drawn over them, and centred on the card because
    // it is the card's child.
    popup->getCashRig = CashBurst(card);

    UiBuild::AddLabel(p, "ListCaption", kTop, {0, -322}, {560, 34}, "— 看视频攒进度，满100%即可提现 —", 24,
                      kMuted);

    // The tier rows.
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
    // Four rows fill the view, which ends clear of the buttons below it.
    ScrollView(panel, {0, -626}, {600, 556}, content, scroll);
    // The view reaches from 348 to 904 below the panel's top, and the buttons start at 918. Four
    // rows at a pitch of 138 take 552 of its 556, so a larger pitch cuts off the fourth row.
    popup->content = content;
    popup->rowPitch = 138;
    // Starts visible, since the tiers have yet to arrive when the panel is built. It hangs on the
    // panel and not on the scroll content, so it neither scrolls nor counts as a row.
    RectTransform* empty = UiBuild::Rect("emptyTip", p, kTop, {0, -560}, {520, 80});
    UiBuild::AddText(empty, "正在获取提现档位…", 28, kMuted);
    popup->emptyTip = &empty->gameObject();

    // The ways to the records and the rules.
    UiBuild::AddButton(p, "btnRecord", "art/ui/button_red", 56, kBottom, {-132, 76}, {240, 92}, "提现记录",
                       32, Color::White(), [popup] { popup->OnRedPacketRecord(); });
    UiBuild::AddButton(p, "btnRule", "art/ui/button_yellow", 56, kBottom, {132, 76}, {240, 92}, "提现规则",
                       32, Color::Hex(0x7A3E00), [popup] { popup->OnRuleBtnClick(); });
    return root;
}

// ---- rules ----------------------------------------------------------------------------------------------

GameObject* BuildRule(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<RedPacketRule>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {620, 960}, "提现规则");
    UiBuild::AddCloseButton(panel, [popup] { popup->ClickClose(); });
    RectTransform* sheet = UiBuild::Rect("Sheet", &panel->transform(), kTop, {0, -450}, {560, 700});
    UiBuild::AddImage(sheet, "art/ui/card", 48);
    // The body leaves a margin of 30 at the sides and 25 above and below within the sheet. Lines
    // wrap at its width of 500, and there is no scroll view here, so font size, line spacing and
    // text length together have to stay within 650.
    RectTransform* body = UiBuild::Rect("Body", &sheet->transform(), kCentre, {0, 0}, {500, 650});
    Text* text = UiBuild::AddText(body, kWithdrawRulesText, 26, kInk);
    text->alignment = TextAnchor::UpperLeft;
    text->horizontalOverflow = HorizontalWrapMode::Wrap;
    text->lineSpacing = 1.3f;
    UiBuild::AddButton(&panel->transform(), "btnOk", "art/cash/button_gold", 56, kBottom, {0, 76}, {300, 96},
                       "我知道了", 34, kOnGold, [popup] { popup->ClickClose(); });
    return root;
}

// ---- records --------------------------------------------------------------------------------------------

GameObject* BuildRecoderItem(Transform* parent) {
    RectTransform* root = UiBuild::Rect("RecoderItem", parent, kTop, {0, 0}, {580, 104});
    auto* item = root->gameObject().AddComponent<RecoderItem>();
    Transform* t = &root->transform();
    UiBuild::AddImage(root, "art/ui/card", 40);

    // The tier tag and the weekly tag lie on the same spot, and the tier tag is the one shown at
    // first. Code that fills a row has to set both, because the list reuses rows and the previous
    // record may have been of the other kind.
    RectTransform* kind = UiBuild::Rect("tierTag", t, {0, 0.5f}, {86, 18}, {132, 46});
    UiBuild::AddImage(kind, "art/cash/tag_tier");
    UiBuild::AddLabel(&kind->transform(), "Label", kCentre, {-6, 0}, {110, 36}, "档位提现", 22, kCashRed);
    item->tierTag = &kind->gameObject();
    RectTransform* weekly = UiBuild::Rect("weeklyTag", t, {0, 0.5f}, {86, 18}, {132, 46});
    UiBuild::AddImage(weekly, "art/cash/tag_weekly");
    UiBuild::AddLabel(&weekly->transform(), "Label", kCentre, {-6, 0}, {110, 36}, "周榜奖励", 22,
                      Color::Hex(0x7A3E00));
    weekly->gameObject().SetActive(false);
    item->weeklyTag = &weekly->gameObject();
    item->txtTime = UiBuild::AddLabel(t, "txtTime", {0, 0.5f}, {146, -26}, {260, 30}, "", 20, kMuted,
                                      TextAnchor::MiddleLeft);

    item->txtCash = UiBuild::AddLabel(t, "txtCash", kCentre, {46, 0}, {170, 44}, "0.00元", 34, kCashRed);
    item->txtStatus = UiBuild::AddLabel(t, "txtStatus", {1, 0.5f}, {-96, 0}, {160, 40}, "", 24, kInk,
                                        TextAnchor::MiddleRight);
    // Status and reason both end 16 from the row's right edge (-96 + 80 and -146 + 130), so they
    // line up although their widths differ. The reason starts at 304 from the left, clear of the
    // time, whose box ends at 276.
    item->txtReason = UiBuild::AddLabel(t, "txtReason", {1, 0.5f}, {-146, -32}, {260, 28}, "", 18, kInk,
                                        TextAnchor::MiddleRight);
    return &root->gameObject();
}

GameObject* BuildRecord(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = UiBuild::PopupRoot<RedPacketRecord>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {640, 1040}, "提现记录");
    UiBuild::AddCloseButton(panel, [popup] { popup->ClickClose(); });
    Transform* p = &panel->transform();

    // Who the player is, for questions about a payment.
    RectTransform* card = UiBuild::Rect("Player", p, kTop, {0, -180}, {580, 150});
    UiBuild::AddImage(card, "art/cash/balance_card", 60);
    // Adds one caption and value pair and returns only the value label, since the caption never
    // changes. The left edges are at 40 and 240 on the card, and the callers step y by 38.
    auto line = [&](const char* name, float y, const std::string& caption) {
        UiBuild::AddLabel(&card->transform(), "Caption", {0, 1}, {150, y}, {220, 34}, caption, 24,
                          Color{1, 0.9f, 0.8f, 1}, TextAnchor::MiddleLeft);
        return UiBuild::AddLabel(&card->transform(), name, {0, 1}, {390, y}, {300, 34}, "", 26, kGold,
                                 TextAnchor::MiddleLeft);
    };
    popup->nickName = line("nickName", -38, "昵称");
    popup->pid = line("pid", -76, "玩家ID");
    popup->playerId = line("playerId", -114, "账号ID");

    // Column captions over the list.
    UiBuild::AddLabel(p, "ColKind", {0, 1}, {116, -288}, {160, 30}, "类型 / 时间", 22, kMuted);
    // The offset of 46 from the middle is the same as that of txtCash in the row, which keeps the
    // caption above the amounts.
    UiBuild::AddLabel(p, "ColCash", kTop, {46, -288}, {160, 30}, "金额", 22, kMuted);
    UiBuild::AddLabel(p, "ColStatus", {1, 1}, {-116, -288}, {160, 30}, "状态", 22, kMuted,
                      TextAnchor::MiddleRight);

    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* view = ScrollView(panel, {0, -604}, {576, 600}, content, scroll);
    // The list component sits on the view itself, beside the ScrollRect, which is why this caller
    // needs the returned view.
    auto* list = view->gameObject().AddComponent<RecycledList>();
    // Must equal the height of 104 that BuildRecoderItem gives its root, or rows overlap or drift
    // apart. With the spacing a row takes 116, so five whole rows end at 572 in the 600 high view
    // and the sixth starts at 584.
    list->rowHeight = 104;
    list->spacing = 12;
    list->paddingTop = 4;
    list->paddingBottom = 4;
    popup->content = list;
    RectTransform* empty = UiBuild::Rect("emptyTip", p, kTop, {0, -520}, {520, 80});
    UiBuild::AddText(empty, "暂无提现记录", 30, kMuted);
    // Hidden at first, unlike the tip of the withdraw panel: the list is also empty while the
    // records are still being fetched, and the tip would then wrongly say that there are none.
    empty->gameObject().SetActive(false);
    popup->emptyTip = &empty->gameObject();

    // At size 22 the 26 full-width characters alone need about 572, more than the 560 of the box,
    // so the text has to wrap onto the second line that the height of 60 allows.
    UiBuild::AddLabel(p, "Help", kBottom, {0, 64}, {560, 60},
                      "到账一般需要1-3个工作日；如有疑问，请联系客服并提供以上ID", 22, kMuted)
        ->horizontalOverflow = HorizontalWrapMode::Wrap;
    return root;
}

}  // namespace

void RegisterCashTemplates(ResourceTable& table) {
    // The key is the class name, so renaming a class also changes its key, and any place that
    // spells the name as a string has to follow. The rows have templates of their own so that they
    // can be built apart from their popup, as many as a list needs.
    table.RegisterTemplate(SimpleTypeName<RedPacketBorderUI>(), BuildWithdrawPanel);
    table.RegisterTemplate(SimpleTypeName<RedPacketItem>(), BuildPacketItem);
    table.RegisterTemplate(SimpleTypeName<RedPacketRule>(), BuildRule);
    table.RegisterTemplate(SimpleTypeName<RedPacketRecord>(), BuildRecord);
    table.RegisterTemplate(SimpleTypeName<RecoderItem>(), BuildRecoderItem);
}

}  // namespace app
