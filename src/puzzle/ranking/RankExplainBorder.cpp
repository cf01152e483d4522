#include "puzzle/ranking/RankExplainBorder.h"

#include "engine/ui/Toggle.h"
#include "puzzle/screens/SoundManager.h"

namespace Puzzle {

const char* RankExplainBorder::RulesText(bool cashEdition) {
    // Equal scores are ordered by player number on the server; a score counts at once there, and an
    // open list asks again at most once a minute (LeaderboardBase).
    if (cashEdition)
        return "1. 排行榜分为周榜、最高分榜和提现榜，每个榜单展示前50名玩家。\n"
               "2. 周榜按本周（周一00:00至周日24:00，北京时间）单局最高分排名，登录微信后参与。\n"
               "3. 每周日24:00结算周榜，进入奖励名次的玩家可在结算后7天内领取现金奖励，奖励直接提现到微信。\n"
               "4. 分数相同时，玩家编号较小者排名靠前。\n"
               "5. 成绩提交后立即计入排名，打开的榜单每分钟更新一次。\n"
               "6. 作弊等违规行为一经发现，取消排名及奖励资格。";
    return "1. 排行榜分为周榜和最高分榜，每个榜单展示前50名玩家。\n"
           "2. 周榜按本周（周一00:00至周日24:00，北京时间）单局最高分排名，登录微信后参与。\n"
           "3. 分数相同时，玩家编号较小者排名靠前。\n"
           "4. 成绩提交后立即计入排名，打开的榜单每分钟更新一次。\n"
           "5. 作弊等违规行为一经发现，取消排名资格。";
}

void RankExplainBorder::OnEnableProc() {
    Select(kRules);
}

void RankExplainBorder::OnClickToggle(Tab tab) {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    Select(tab);
}

void RankExplainBorder::OnClickClose() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    Close();
}

void RankExplainBorder::Select(Tab tab) {
    _selected = tab;
    // Set without notifying, so that moving the toggles from code does not raise their change
    // events and come back here as another press.
    if (ruleToggle) ruleToggle->SetIsOnWithoutNotify(tab == kRules);
    if (rewardToggle) rewardToggle->SetIsOnWithoutNotify(tab == kRewards);
    if (rulePage) rulePage->SetActive(tab == kRules);
    if (rewardPage) rewardPage->SetActive(tab == kRewards);
}

}  // namespace Puzzle
