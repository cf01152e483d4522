#include "puzzle/cash/RedPacketRecord.h"
#include "framework/ResManager.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ResourceTable.h"
#include "engine/ui/RecycledList.h"
#include "engine/ui/Text.h"
#include "framework/GameTips.h"
#include "platform/PlatformManager.h"
#include "puzzle/cash/CashFormat.h"
#include "puzzle/cash/RecoderItem.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserGameDataManager.h"

#include <string>
#include <utility>

namespace {

RedPacketRecord::Source ServerSource() {
    return {[](RedPacketRecord::TierAnswer answer, RedPacketRecord::Failure failure) {
                RqServerHelper::GetWithdrawRecord(std::move(answer), std::move(failure));
            },
            [](RedPacketRecord::WeeklyAnswer answer, RedPacketRecord::Failure failure) {
                RqServerHelper::GetWeeklyWithdrawRecord(std::move(answer), std::move(failure));
            }};
}

}  // namespace

RedPacketRecord::Source& RedPacketRecord::source() {
    static Source current = ServerSource();
    return current;
}

void RedPacketRecord::ResetSource() {
    source() = ServerSource();
}

void RedPacketRecord::StartProc() {
    RefreshPlayer();
}

void RedPacketRecord::OnEnableProc() {
    // Refreshed at every showing: a WeChat binding or a new login changes them while the popup is hidden.
    RefreshPlayer();
    RequestRecord();
}

void RedPacketRecord::RefreshPlayer() {
    const UserGameData& record = UserGameDataManager::Instance().data;
    if (nickName) nickName->text = record.nickName.value_or("");
    if (pid) pid->text = PlatformManager::GetPid().value_or("-");
    if (playerId) playerId->text = std::to_string(record.playerId);
}

void RedPacketRecord::RequestRecord() {
    ++_showing;
    _recordDatas.clear();
    _tierReceived = _weeklyReceived = false;
    _tierSettled = _weeklySettled = false;
    _failed = false;
    _recordCor.Stop();

    // Each answer is taken only by the showing that asked for it.
    engine::Ref<RedPacketRecord> self(this);
    const int showing = _showing;
    auto current = [self, showing]() -> RedPacketRecord* {
        RedPacketRecord* popup = self.Get();
        if (popup && popup->_showing == showing && popup->gameObject().activeInHierarchy()) return popup;
        engine::log::Info("records: an answer of an earlier showing is dropped");
        return nullptr;
    };
    Source& from = source();
    if (from.tier)
        from.tier(
            [current](const std::vector<WithdrawRecordData>& records) {
                if (RedPacketRecord* popup = current()) popup->OnWithdrawRecord(records);
            },
            [current] {
                if (RedPacketRecord* popup = current()) popup->OnTierFailed();
            });
    if (from.weekly)
        from.weekly(
            [current](const std::vector<Puzzle::WeeklyWithdrawRecord>& records) {
                if (RedPacketRecord* popup = current()) popup->OnWeeklyWithdrawRecord(records);
            },
            [current] {
                if (RedPacketRecord* popup = current()) popup->OnWeeklyFailed();
            });
    _recordCor = StartRoutine(BuildList());
}

void RedPacketRecord::OnWithdrawRecord(const std::vector<WithdrawRecordData>& records) {
    if (_tierReceived) return;
    _tierReceived = _tierSettled = true;
    for (const WithdrawRecordData& record : records) _recordDatas.push_back(RecordData::FromTier(record));
}

void RedPacketRecord::OnWeeklyWithdrawRecord(const std::vector<Puzzle::WeeklyWithdrawRecord>& records) {
    if (_weeklyReceived) return;
    _weeklyReceived = _weeklySettled = true;
    for (const auto& record : records) _recordDatas.push_back(RecordData::FromWeekly(record));
}

void RedPacketRecord::OnTierFailed() {
    engine::log::Warn("records: the withdrawal list could not be fetched");
    _failed = true;
    _tierSettled = true;
}

void RedPacketRecord::OnWeeklyFailed() {
    engine::log::Warn("records: the weekly reward list could not be fetched");
    _failed = true;
    _weeklySettled = true;
}

engine::Routine RedPacketRecord::BuildList() {
    co_await engine::WaitUntil([this] { return readyCount() == 2; });
    ShowLines();
}

void RedPacketRecord::EnsureList() {
    if (_listReady || !content) return;
    _listReady = true;
    content->rowFactory = [name = recoderItem](engine::Transform& parent) {
        return OrvoFramework::ResManager::Instance().table().Instantiate(name, &parent);
    };
    engine::Ref<RedPacketRecord> self(this);
    content->bindRow = [self](engine::GameObject& row, int index) {
        RedPacketRecord* popup = self.Get();
        auto* item = row.GetComponent<RecoderItem>();
        if (!popup || !item || index < 0 || index >= int(popup->_shown.size())) return;
        item->Inits(popup->_shown[std::size_t(index)]);
    };
}

void RedPacketRecord::ShowLines() {
    _shown = _recordDatas;
    RecordData::SortNewestFirst(_shown);
    EnsureList();
    if (content) {
        content->SetCount(int(_shown.size()));
        content->Refresh();
        content->ScrollTo(0);
    }
    if (emptyTip) emptyTip->SetActive(_shown.empty());
    engine::log::Info("records: {0} lines", _shown.size());
    for (std::size_t i = 0; i < _shown.size(); ++i) {
        const RecordData& line = _shown[i];
        engine::log::Info("records: line {0}: {1} {2} status {3} {4}", i + 1,
                          line.isWeekly ? "weekly" : "tier", CashFormat::YuanWithUnit(line.cash), line.status,
                          RecordData::StatusText(line.status));
    }
    if (_failed)
        if (auto* tips = OrvoFramework::GameTips::TryInstance()) tips->PopTips(kNetworkTip);
}
