#include "puzzle/ranking/LeaderboardBase.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/RecycledList.h"
#include "framework/GameTips.h"
#include "platform/PlatformManager.h"
#include "puzzle/ranking/MyRankInfo.h"
#include "puzzle/ranking/RankItem.h"
#include "puzzle/ranking/RankManager.h"
#include "puzzle/server/RqServerHelper.h"

#include <algorithm>

namespace Puzzle {

bool LeaderboardBase::PageFresh(float receivedAt, float now) {
    return receivedAt != 0 && now - receivedAt < kPageReuseSeconds;
}

void LeaderboardBase::ApplyPage(const std::optional<RankData>& mine, std::vector<RankData> list, float now,
                                bool redrawOwnRow) {
    // Game time is 0 only in the very first frame; a page taken then still counts as received.
    _time = now > 0 ? now : 1e-6f;
    myData = mine;
    if (redrawOwnRow && myRankInfo) myRankInfo->Init(type, myData);
    std::stable_sort(list.begin(), list.end(),
                     [](const RankData& a, const RankData& b) { return a.index < b.index; });
    otherDatas = std::move(list);
    if (scrollView) scrollView->SetCount(int(otherDatas.size()));
    if (emptyTip) emptyTip->SetActive(otherDatas.empty());
}

void LeaderboardBase::Start() {
    if (!scrollView) return;
    scrollView->bindRow = [this](engine::GameObject& row, int index) {
        if (index < 0 || size_t(index) >= otherDatas.size()) return;
        row.SetActive(true);
        if (RankItem* item = row.GetComponent<RankItem>()) item->Init(type, otherDatas[size_t(index)]);
    };
    scrollView->SetCount(int(otherDatas.size()));
}

void LeaderboardBase::OnEnable() {
    if (RankManager* ranks = RankManager::TryInstance(); ranks && ranks->playerEpoch() != _epoch) {
        // Another player since the page came: nothing of it is theirs.
        _epoch = ranks->playerEpoch();
        _time = 0;
        myData.reset();
        otherDatas.clear();
        if (scrollView) scrollView->SetCount(0);
        if (emptyTip) emptyTip->SetActive(false);
    }
    _bindListener = RqServerHelper::bindWechatEvent().AddListener([this] {
        // A new binding changes the weekly board (the player joins it) and the own entries.
        _time = 0;
        RequestPage();
    });
    if (scrollView && !otherDatas.empty()) scrollView->ScrollTo(0);
    if (myRankInfo) myRankInfo->Init(type, myData);
    if (!PageFresh(_time, float(world().time().time))) RequestPage();
}

void LeaderboardBase::OnDisable() {
    if (_bindListener >= 0) RqServerHelper::bindWechatEvent().RemoveListener(_bindListener);
    _bindListener = -1;
}

void LeaderboardBase::RequestPage() {
    if (_requesting) return;
    _requesting = true;
    engine::Ref<LeaderboardBase> self(this);
    const int epoch = _epoch;
    RqServerHelper::GetRank(
        RankManager::GetRankName(type),
        [self, epoch](const std::optional<RankData>& mine, const std::vector<RankData>& list) {
            LeaderboardBase* board = self.Get();
            if (!board) return;
            board->_requesting = false;
            // A page asked for before a log-off belongs to the player who left.
            if (board->_epoch != epoch) return;
            // The own row is shared by the tabs: it is redrawn only for the tab on show.
            const bool shown = board->gameObject().activeInHierarchy();
            board->ApplyPage(mine, list, float(board->world().time().time), shown);
        },
        [self, epoch] {
            LeaderboardBase* board = self.Get();
            if (!board) return;
            // Nothing changes on show (the last page stays); the next showing asks again. The player
            // hears why the board is empty or old.
            board->_requesting = false;
            engine::log::Warn("leaderboard: page {0} not received", RankManager::GetRankName(board->type));
            if (board->_epoch != epoch || !board->gameObject().activeInHierarchy()) return;
            if (auto* tips = OrvoFramework::GameTips::TryInstance()) tips->PopTips(kNetworkTip);
            if (board->myRankInfo) board->myRankInfo->Init(board->type, board->myData);
        });
}

void WeeklyLeaderboard::OnEnable() {
    if (rewardInfo) rewardInfo->SetActive(PlatformManager::IsRedPackVersion());
    LeaderboardBase::OnEnable();
}

}  // namespace Puzzle
