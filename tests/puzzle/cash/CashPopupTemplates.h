/*
 * Builds the cash screens in code, so that tests can open them without any art. One call fills the
 * shared resource table with five factories. Each factory, when later given a parent, creates a
 * root, adds the component under test and points its element fields at freshly made children. The
 * call has to come before a test shows a screen that is looked up under one of these names.
 */
#pragma once
// Bare templates of the withdraw panel, its tier row, the records popup and its row: every element the
// classes address, no art. Registered in the resource table under the class names, as the app does.

#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/SkeletonAnimation.h"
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

namespace cash_test {

// Returns the GameObject rather than its RectTransform, because that is what the element fields
// hold and what components are added to.
inline engine::GameObject* Child(engine::RectTransform* parent, const char* name) {
    return &engine::RectTransform::Create(name, &parent->transform())->gameObject();
}
inline engine::Text* TextChild(engine::RectTransform* parent, const char* name) {
    return Child(parent, name)->AddComponent<engine::Text>();
}

// The factories capture nothing, so they stay usable after this function returns, and each
// invocation builds a separate tree.
inline void RegisterBareCashTemplates() {
    using engine::RectTransform;
    engine::ResourceTable& table = engine::ResourceTable::Instance();
    table.RegisterTemplate("RedPacketItem", [](engine::Transform* parent) {
        RectTransform* root = RectTransform::Create("RedPacketItem", parent);
        // The component exists before its fields are wired, so code in it that runs during
        // AddComponent cannot count on them.
        auto* item = root->gameObject().AddComponent<RedPacketItem>();
        item->btnGet = Child(root, "btnGet");
        item->btnGray = Child(root, "btnGray");
        item->adSlider = Child(root, "adSlider")->AddComponent<engine::Slider>();
        item->txtPercent = TextChild(root, "txtPercent");
        item->txtCount = TextChild(root, "txtCount");
        item->txtCondition = TextChild(root, "txtCondition");
        item->imgIsGet = Child(root, "imgIsGet");
        item->imgIsGetSlider = Child(root, "imgIsGetSlider");
        return &root->gameObject();
    });
    table.RegisterTemplate("RedPacketBorderUI", [](engine::Transform* parent) {
        RectTransform* root = RectTransform::Create("RedPacketBorderUI", parent);
        auto* popup = root->gameObject().AddComponent<RedPacketBorderUI>();
        // A bare RectTransform with no layout component, so nothing set up here arranges the rows
        // placed under it.
        popup->content = RectTransform::Create("Content", &root->transform());
        popup->emptyTip = Child(root, "emptyTip");
        popup->txtMoney = TextChild(root, "txtMoney");
        popup->txtScore = TextChild(root, "txtScore");
        popup->getCashRig = Child(root, "getCashRig")->AddComponent<engine::SkeletonAnimation>();
        return &root->gameObject();
    });
    table.RegisterTemplate("RedPacketRule", [](engine::Transform* parent) {
        RectTransform* root = RectTransform::Create("RedPacketRule", parent);
        root->gameObject().AddComponent<RedPacketRule>();
        return &root->gameObject();
    });
    table.RegisterTemplate("RecoderItem", [](engine::Transform* parent) {
        RectTransform* root = RectTransform::Create("RecoderItem", parent);
        auto* item = root->gameObject().AddComponent<RecoderItem>();
        item->weeklyTag = Child(root, "weeklyTag");
        item->tierTag = Child(root, "tierTag");
        item->txtCash = TextChild(root, "txtCash");
        item->txtStatus = TextChild(root, "txtStatus");
        item->txtTime = TextChild(root, "txtTime");
        item->txtReason = TextChild(root, "txtReason");
        return &root->gameObject();
    });
    table.RegisterTemplate("RedPacketRecord", [](engine::Transform* parent) {
        RectTransform* root = RectTransform::Create("RedPacketRecord", parent);
        auto* popup = root->gameObject().AddComponent<RedPacketRecord>();
        RectTransform* view = RectTransform::Create("Scroll", &root->transform());
        view->sizeDelta = {600, 2000};  // tall enough that every test row is in sight and bound
        auto* scroll = view->gameObject().AddComponent<engine::ScrollRect>();
        scroll->horizontal = false;
        scroll->content = RectTransform::Create("Content", &view->transform());
        // The list shares its object with the ScrollRect and is added last, when scroll->content
        // already points at the content.
        auto* list = view->gameObject().AddComponent<engine::RecycledList>();
        // At 100 a row, the 2000 high view spans 20 rows. A test with more rows needs a taller
        // view to keep them all bound.
        list->rowHeight = 100;
        popup->content = list;
        engine::Text* empty = TextChild(root, "emptyTip");
        // The message is set here so that a test can read it; the popup field takes the whole
        // object, not the Text.
        empty->text = "暂无提现记录";
        popup->emptyTip = &empty->gameObject();
        popup->nickName = TextChild(root, "nickName");
        popup->pid = TextChild(root, "pid");
        popup->playerId = TextChild(root, "playerId");
        return &root->gameObject();
    });
}

}  // namespace cash_test
