// The leaderboards' small dialogs: the rules text of each edition and the tips dialog's gift.
#include "puzzle/ranking/RankExplainBorder.h"
#include "puzzle/ranking/RankTipsBorder.h"

#include "../screens/ScreenFixture.h"
#include "engine/ResourceTable.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "framework/PopupManager.h"
#include "puzzle/server/UserGameDataManager.h"

#include <gtest/gtest.h>

#include <string>

namespace Puzzle {
namespace {

// Each edition's rules promise only what it has, and say how the server orders and updates the boards.
TEST(RankRulesTest, EachEditionPromisesWhatItHas) {
    struct Case {
        bool cash;
        const char* phrase;
        bool present;
    };
    const Case cases[] = {
        {true, "提现榜", true},        {true, "现金奖励", true},
        {true, "提现到微信", true},    {true, "玩家编号较小者排名靠前", true},
        {true, "立即计入排名", true},  {true, "先达到", false},
        {false, "提现", false},        {false, "现金", false},
        {false, "奖励", false},        {false, "玩家编号较小者排名靠前", true},
        {false, "立即计入排名", true}, {false, "先达到", false},
    };
    for (const Case& c : cases) {
        const std::string rules = RankExplainBorder::RulesText(c.cash);
        EXPECT_EQ(rules.find(c.phrase) != std::string::npos, c.present)
            << (c.cash ? "cash" : "plain") << " edition, \"" << c.phrase << "\"";
    }
}

class RankTipsBorderTest : public ScreenFixture {
protected:
    RankTipsBorderTest() {
        engine::ResourceTable::Instance().RegisterTemplate("RankTipsBorder", [](engine::Transform* parent) {
            engine::RectTransform* root = engine::RectTransform::Create("RankTipsBorder", parent);
            root->gameObject().AddComponent<RankTipsBorder>();
            return &root->gameObject();
        });
    }
    engine::World world;
};

// The confirm button adds three refresh items once and closes; a second press while it closes
// adds nothing.
TEST_F(RankTipsBorderTest, ConfirmAddsThreeRefreshItemsOnce) {
    UserGameDataManager* player = UserGameDataManager::TryInstance();
    player->SetRefreshItemCount(1);
    auto* dialog = OrvoFramework::PopupManager::Instance().ShowDialog<RankTipsBorder>();
    ASSERT_NE(dialog, nullptr);
    world.Step(0.02f);
    dialog->OnClickConfirmBtn();
    dialog->OnClickConfirmBtn();
    EXPECT_EQ(player->RefreshItemCount(), 1 + RankTipsBorder::kRefreshItems);
    for (int i = 0; i < 60; ++i) world.Step(0.02f);
    EXPECT_FALSE(dialog->gameObject().activeSelf());
}

}  // namespace
}  // namespace Puzzle
