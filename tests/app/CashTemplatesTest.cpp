/*
 * Builds the withdraw panel, its records list and its rules popup over the loaded game scene, and
 * checks their parts, their texts and the panel's layout. The tiers go into RedPackManager before
 * the panel is shown, because it makes one row for each of them. The records come from a
 * replaceable source, which the first test fills with fixed answers. The second test compares
 * screen positions, so that the rows neither overlap nor run into the buttons below.
 */
#include "app/CashTemplates.h"

#include <gtest/gtest.h>

#include "HeadlessSceneTest.h"

#include "app/GameScene.h"
#include "engine/ResourceTable.h"
#include "engine/SkeletonAnimation.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RecycledList.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "framework/PopupManager.h"
#include "puzzle/cash/RecoderItem.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/cash/RedPacketBorderUI.h"
#include "puzzle/cash/RedPacketItem.h"
#include "puzzle/cash/RedPacketRecord.h"
#include "puzzle/cash/RedPacketRule.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

// The production cash popups over the real game scene: every part bound, the buttons wired.
class CashTemplatesTest : public HeadlessSceneTest {
protected:
    void SetUp() override {
        app::RegisterCashTemplates(engine::ResourceTable::Instance());
        app::RegisterGameScene(world);
        world.LoadSceneNow(1);
        StepFor(0.5f);
    }
    // The records source is static; without the reset, the fixed answers of the first test would
    // still be served to later tests in the same process.
    void TearDown() override { RedPacketRecord::ResetSource(); }
};

TEST_F(CashTemplatesTest, ThePanelItsRowsAndTheRecordsBuildWithEveryPartBound) {
    WithdrawConfig first, second;
    first.id = "1", first.cash = 30, first.videoNumLimit = 3;
    second.id = "2", second.cash = 100, second.videoNumLimit = 15;
    RedPackManager::Instance().SetConfigs({first, second});
    // Cash is counted in hundredths of a yuan: 256 shows as 2.56, the second tier's 100 as 1.00,
    // and the 30 of the record further down as 0.30.
    UserGameDataManager::Instance().data.totalCash = 256;

    auto* popups = OrvoFramework::PopupManager::TryInstance();
    RedPacketBorderUI* panel = popups->ShowDialog<RedPacketBorderUI>();
    ASSERT_NE(panel, nullptr);
    // These are asserted, not just expected, because the lines below dereference them: a part left
    // unbound ends the test here instead of crashing it.
    ASSERT_TRUE(panel->content && panel->txtMoney && panel->txtScore && panel->getCashRig && panel->emptyTip);
    StepFor(0.6f);
    EXPECT_EQ(panel->txtMoney->text, "2.56");
    ASSERT_EQ(panel->packetItems.size(), 2u);
    for (const auto& row : panel->packetItems) {
        ASSERT_TRUE(row->btnGet && row->btnGray && row->adSlider && row->txtPercent && row->txtCount &&
                    row->imgIsGet && row->imgIsGetSlider);
        // The grey look needs a Button component of its own, not just a picture.
        EXPECT_NE(row->btnGray->GetComponent<engine::Button>(), nullptr);
    }
    EXPECT_EQ(panel->packetItems[1]->txtCount->text, "1.00");
    EXPECT_TRUE(panel->getCashRig->HasAnimation("animation"));

    // The two functions are told apart by position: the first answers for the tiers, the second
    // for the weekly records. Both answer inside the call, and they must be in place before the
    // records popup is opened.
    RedPacketRecord::source() = {
        [](RedPacketRecord::TierAnswer answer, RedPacketRecord::Failure) {
            WithdrawRecordData line;
            line.cash = 30, line.status = 4, line.insertTime = "2026-12-18 20:15:42";
            answer({line});
        },
        [](RedPacketRecord::WeeklyAnswer answer, RedPacketRecord::Failure) { answer({}); }};
    panel->OnRedPacketRecord();
    auto* records = dynamic_cast<RedPacketRecord*>(popups->Pooled("RedPacketRecord"));
    ASSERT_NE(records, nullptr);
    ASSERT_TRUE(records->content && records->nickName && records->pid && records->playerId &&
                records->emptyTip);
    StepFor(0.6f);
    // One tier record and an empty weekly answer make a single line.
    ASSERT_EQ(records->shownLines().size(), 1u);
    // Counts the rows that were really checked. Without it the loop would also pass if it skipped
    // every row.
    int bound = 0;
    for (engine::GameObject* row : records->content->rowObjects()) {
        // The list recycles its row objects, so some may stand for no line at the moment. Those
        // have a negative index and no texts worth checking.
        if (records->content->IndexOf(*row) < 0) continue;
        auto* item = row->GetComponent<RecoderItem>();
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->weeklyTag && item->tierTag && item->txtCash && item->txtStatus && item->txtTime);
        EXPECT_EQ(item->txtCash->text, "0.30元");
        EXPECT_EQ(item->txtStatus->text, "支付完成");
        bound++;
    }
    EXPECT_EQ(bound, 1);

    panel->OnRuleBtnClick();
    EXPECT_NE(popups->Pooled("RedPacketRule"), nullptr);
}

}  // namespace

namespace {

// Four tiers fit the panel's list, and its last row ends above the records and rules buttons.
TEST_F(CashTemplatesTest, FourTierRowsEndAboveTheButtons) {
    std::vector<WithdrawConfig> tiers(4);
    // Gives the ids "1" to "4" and the amounts 30, 60, 90 and 120; the other members keep their
    // defaults.
    for (int i = 0; i < 4; ++i)
        tiers[size_t(i)].id = std::to_string(i + 1), tiers[size_t(i)].cash = 30 * (i + 1);
    RedPackManager::Instance().SetConfigs(tiers);
    RedPacketBorderUI* panel = OrvoFramework::PopupManager::Instance().ShowDialog<RedPacketBorderUI>();
    ASSERT_NE(panel, nullptr);
    StepFor(0.8f);
    ASSERT_EQ(panel->packetItems.size(), 4u);
    // Corner 0 lies on the lower edge and corner 1, used by topOf, on the upper one. Screen y
    // grows upwards here, so "above" means a larger y.
    auto bottomOf = [](engine::Component& c) {
        engine::Vec2 corners[4];
        c.GetComponent<engine::RectTransform>()->GetScreenCorners(corners);
        return corners[0].y;
    };
    auto topOf = [](engine::Component& c) {
        engine::Vec2 corners[4];
        c.GetComponent<engine::RectTransform>()->GetScreenCorners(corners);
        return corners[1].y;
    };
    const float lastRowBottom = bottomOf(*panel->packetItems.back());
    for (engine::Button* button : world.FindObjectsOfType<engine::Button>()) {
        const std::string& name = button->gameObject().name();
        if (name != "btnRecord" && name != "btnRule") continue;
        // Asks for a gap of more than 4 units: with a button's top at 100, the last row has to end
        // above 104.
        EXPECT_GT(lastRowBottom, topOf(*button) + 4) << name;
    }
    // Rows are stored from top to bottom, so each must end above the top of the next. The
    // comparison is strict: rows that just touch fail. Starting at 1 keeps i - 1 in range.
    for (size_t i = 1; i < panel->packetItems.size(); ++i)
        EXPECT_GT(bottomOf(*panel->packetItems[i - 1]), topOf(*panel->packetItems[i])) << "rows apart, " << i;
}

}  // namespace
