#include "app/CashTemplates.h"

#include "app/UiBuild.h"
#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/TypeName.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RecycledList.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "puzzle/cash/RecoderItem.h"
#include "puzzle/cash/RedPacketRecord.h"

namespace app {

using namespace engine;

namespace {

constexpr Vec2 kCentre{0.5f, 0.5f};
constexpr Vec2 kTop{0.5f, 1};
constexpr Vec2 kBottom{0.5f, 0};
const Color kInk = Color::Hex(UiBuild::kInkBrown);
const Color kMuted = Color::Hex(UiBuild::kInkMuted);
const Color kCashRed = Color::Hex(0xE0303A);
const Color kGold = Color::Hex(0xFFE27A);

template <class T>
T* PopupRoot(Transform* parent, GameObject*& root) {
    RectTransform* rt = RectTransform::Create(SimpleTypeName<T>(), parent);
    root = &rt->gameObject();
    return root->AddComponent<T>();
}

Text* Label(Transform* parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size,
            const std::string& text, int fontSize, Color color,
            TextAnchor alignment = TextAnchor::MiddleCenter) {
    Text* label =
        UiBuild::AddText(UiBuild::Rect(name, parent, anchor, position, size), text, fontSize, color);
    label->alignment = alignment;
    return label;
}

/// A vertical scroll view of `size` at `position` under the panel; returns the view (its content is
/// `content`).
RectTransform* ScrollView(RectTransform* panel, Vec2 position, Vec2 size, RectTransform*& content,
                          ScrollRect*& scroll) {
    RectTransform* view = UiBuild::Rect("Scroll", &panel->transform(), kTop, position, size);
    Image* hit = UiBuild::AddImage(view, "art/ui/mask");
    hit->color = Color::Clear();
    hit->raycastTarget = true;  // drags anywhere in the view scroll it
    scroll = view->gameObject().AddComponent<ScrollRect>();
    scroll->horizontal = false;
    content = RectTransform::Create("Content", &view->transform());
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 0};
    content->SetAnchoredPosition({0, 0});
    scroll->content = content;
    return view;
}

// ---- records --------------------------------------------------------------------------------------------

GameObject* BuildRecoderItem(Transform* parent) {
    RectTransform* root = UiBuild::Rect("RecoderItem", parent, kTop, {0, 0}, {580, 104});
    auto* item = root->gameObject().AddComponent<RecoderItem>();
    Transform* t = &root->transform();
    UiBuild::AddImage(root, "art/ui/card", 40);

    RectTransform* kind = UiBuild::Rect("tierTag", t, {0, 0.5f}, {86, 18}, {132, 46});
    UiBuild::AddImage(kind, "art/cash/tag_tier");
    Label(&kind->transform(), "Label", kCentre, {-6, 0}, {110, 36}, "档位提现", 22, kCashRed);
    item->tierTag = &kind->gameObject();
    RectTransform* weekly = UiBuild::Rect("weeklyTag", t, {0, 0.5f}, {86, 18}, {132, 46});
    UiBuild::AddImage(weekly, "art/cash/tag_weekly");
    Label(&weekly->transform(), "Label", kCentre, {-6, 0}, {110, 36}, "周榜奖励", 22, Color::Hex(0x7A3E00));
    weekly->gameObject().SetActive(false);
    item->weeklyTag = &weekly->gameObject();
    item->txtTime =
        Label(t, "txtTime", {0, 0.5f}, {146, -26}, {260, 30}, "", 20, kMuted, TextAnchor::MiddleLeft);

    item->txtCash = Label(t, "txtCash", kCentre, {46, 0}, {170, 44}, "0.00元", 34, kCashRed);
    item->txtStatus =
        Label(t, "txtStatus", {1, 0.5f}, {-86, 0}, {150, 40}, "", 26, kInk, TextAnchor::MiddleRight);
    return &root->gameObject();
}

GameObject* BuildRecord(Transform* parent) {
    GameObject* root = nullptr;
    auto* popup = PopupRoot<RedPacketRecord>(parent, root);
    RectTransform* panel = UiBuild::DialogFrame(*root, {640, 1040}, "提现记录");
    UiBuild::AddCloseButton(panel, [popup] { popup->ClickClose(); });
    Transform* p = &panel->transform();

    // Who the player is, for questions about a payment.
    RectTransform* card = UiBuild::Rect("Player", p, kTop, {0, -180}, {580, 150});
    UiBuild::AddImage(card, "art/cash/balance_card", 60);
    auto line = [&](const char* name, float y, const std::string& caption) {
        Label(&card->transform(), "Caption", {0, 1}, {150, y}, {220, 34}, caption, 24,
              Color{1, 0.9f, 0.8f, 1}, TextAnchor::MiddleLeft);
        return Label(&card->transform(), name, {0, 1}, {390, y}, {300, 34}, "", 26, kGold,
                     TextAnchor::MiddleLeft);
    };
    popup->nickName = line("nickName", -38, "昵称");
    popup->pid = line("pid", -76, "玩家ID");
    popup->playerId = line("playerId", -114, "账号ID");

    // Column captions over the list.
    Label(p, "ColKind", {0, 1}, {116, -288}, {160, 30}, "类型 / 时间", 22, kMuted);
    Label(p, "ColCash", kTop, {46, -288}, {160, 30}, "金额", 22, kMuted);
    Label(p, "ColStatus", {1, 1}, {-116, -288}, {160, 30}, "状态", 22, kMuted, TextAnchor::MiddleRight);

    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* view = ScrollView(panel, {0, -604}, {600, 600}, content, scroll);
    auto* list = view->gameObject().AddComponent<RecycledList>();
    list->rowHeight = 104;
    list->spacing = 12;
    list->paddingTop = 4;
    list->paddingBottom = 4;
    popup->content = list;
    RectTransform* empty = UiBuild::Rect("emptyTip", p, kTop, {0, -520}, {520, 80});
    UiBuild::AddText(empty, "暂无提现记录", 30, kMuted);
    empty->gameObject().SetActive(false);
    popup->emptyTip = &empty->gameObject();

    Label(p, "Help", kBottom, {0, 64}, {560, 60}, "到账一般需要1-3个工作日；如有疑问，请联系客服并提供以上ID",
          22, kMuted)
        ->horizontalOverflow = HorizontalWrapMode::Wrap;
    return root;
}

}  // namespace

void RegisterCashTemplates(ResourceTable& table) {
    table.RegisterTemplate(SimpleTypeName<RedPacketRecord>(), BuildRecord);
    table.RegisterTemplate(SimpleTypeName<RecoderItem>(), BuildRecoderItem);
}

}  // namespace app
