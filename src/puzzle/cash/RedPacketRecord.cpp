/*
 * Fetches the tier withdrawals and the weekly rewards through a replaceable source and lays them
 * out as one sorted list. RequestRecord resets the flags, numbers the showing and sends both
 * requests; the answer and failure receivers gather lines in _recordDatas and mark their list
 * settled. BuildList waits until both are settled, then ShowLines copies the lines to _shown,
 * which the row binder reads. Answers also update the KnownRecords in the save store, and the
 * failure receivers fall back on them.
 */
#include "puzzle/cash/RedPacketRecord.h"
#include "framework/ResManager.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ResourceTable.h"
#include "engine/ui/RecycledList.h"
#include "engine/ui/Text.h"
#include "framework/GameTips.h"
#include "framework/SaveStoreService.h"
#include "platform/PlatformManager.h"
#include "puzzle/cash/CashFormat.h"
#include "puzzle/cash/RecoderItem.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserGameDataManager.h"

#include <algorithm>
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

// The lists kept for the record's player; empty ones for any other.
KnownRecords LoadKnown() {
    KnownRecords known;
    OrvoFramework::SaveStoreService::Store().LoadRecord(KnownRecords::kKey, known);
    // After a change of player both has-flags come back false, so a failed request finds nothing
    // to fall back on and does not show the lines of the player before.
    if (known.playerId != UserGameDataManager::Instance().data.playerId) return KnownRecords{};
    return known;
}

// Replaces the kept lines with the front of the list, at most kMaxLines: of 250 lines the first
// 200 stay, of 30 all 30. The min keeps the end iterator within a shorter list.
template <class T>
void Keep(std::vector<T>& kept, const std::vector<T>& list) {
    kept.assign(list.begin(), list.begin() + std::ptrdiff_t(std::min(list.size(), KnownRecords::kMaxLines)));
}

// Stamps the current player id before saving. LoadKnown hands out a record with id 0 when the
// stored one was another player's; unstamped, it would not match at the next load.
void StoreKnown(KnownRecords known) {
    known.playerId = UserGameDataManager::Instance().data.playerId;
    OrvoFramework::SaveStoreService::Store().SaveRecord(KnownRecords::kKey, known,
                                                        engine::Durability::Deferred);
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
    // Only the gathering list is emptied; _shown keeps the previous rows, and the row binder goes
    // on reading them until ShowLines.
    _recordDatas.clear();
    _tierReceived = _weeklyReceived = false;
    _tierSettled = _weeklySettled = false;
    _failed = false;
    _stale = _tierFromKnown = _weeklyFromKnown = false;
    // A wait left from the previous showing reads the same flags and would lay out the rows a
    // second time.
    _recordCor.Stop();

    // Each answer is taken only by the showing that asked for it.
    engine::Ref<RedPacketRecord> self(this);
    const int showing = _showing;
    // Gives the popup only while it exists, is active and has the same number: an answer to
    // showing 3 that comes in showing 4, or while the popup is hidden, is dropped and does not
    // reach the save store either.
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
    // Tests received, not settled, so an answer that follows a failure is still taken; a second
    // answer is ignored, which keeps lines from doubling.
    if (_tierReceived) return;
    DropKnown(false);  // a failure code came first: the answer's own lines replace the kept ones
    _tierReceived = _tierSettled = true;
    for (const WithdrawRecordData& record : records) _recordDatas.push_back(RecordData::FromTier(record));
    // Loaded afresh and saved whole, so that the weekly half of the same player's record survives.
    // hasTier tells an empty list that was received from none received yet.
    KnownRecords known = LoadKnown();
    known.hasTier = true;
    Keep(known.tier, records);
    StoreKnown(std::move(known));
}

void RedPacketRecord::OnWeeklyWithdrawRecord(const std::vector<Puzzle::WeeklyWithdrawRecord>& records) {
    if (_weeklyReceived) return;
    DropKnown(true);
    _weeklyReceived = _weeklySettled = true;
    for (const auto& record : records) _recordDatas.push_back(RecordData::FromWeekly(record));
    KnownRecords known = LoadKnown();
    known.hasWeekly = true;
    Keep(known.weekly, records);
    StoreKnown(std::move(known));
}

void RedPacketRecord::OnTierFailed() {
    // A failure after the answer ends here: the list is settled, _failed stays as it was and no
    // kept lines are added to the received ones.
    if (_tierSettled) return;
    engine::log::Warn("records: the withdrawal list could not be fetched");
    _failed = true;
    _tierSettled = true;
    if (_tierReceived) return;  // an answer with data and a negative "ec": its lines are in
    const KnownRecords known = LoadKnown();
    if (!known.hasTier) return;
    // An empty kept list sets _stale too: the last known answer was that there are no records, so
    // the empty tip keeps its own text.
    _stale = _tierFromKnown = true;
    for (const WithdrawRecordData& record : known.tier) _recordDatas.push_back(RecordData::FromTier(record));
}

void RedPacketRecord::OnWeeklyFailed() {
    if (_weeklySettled) return;
    engine::log::Warn("records: the weekly reward list could not be fetched");
    _failed = true;
    _weeklySettled = true;
    if (_weeklyReceived) return;
    const KnownRecords known = LoadKnown();
    if (!known.hasWeekly) return;
    _stale = _weeklyFromKnown = true;
    for (const auto& record : known.weekly) _recordDatas.push_back(RecordData::FromWeekly(record));
}

engine::Routine RedPacketRecord::BuildList() {
    co_await engine::WaitUntil([this] { return readyCount() == 2; });
    ShowLines();
}

void RedPacketRecord::EnsureList() {
    if (_listReady || !content) return;
    _listReady = true;
    // The name is copied here, and this point is reached once, so a later change of recoderItem
    // does not affect the rows.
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
    SetEmptyText(_failed && !_stale);
    if (emptyTip) emptyTip->SetActive(_shown.empty());
    engine::log::Info("records: {0} lines{1}", _shown.size(), _stale ? " (last known)" : "");
    for (std::size_t i = 0; i < _shown.size(); ++i) {
        const RecordData& line = _shown[i];
        engine::log::Info("records: line {0}: {1} {2} status {3} {4}", i + 1,
                          line.isWeekly ? "weekly" : "tier", CashFormat::YuanWithUnit(line.cash), line.status,
                          RecordData::StatusText(line.status));
    }
    if (_failed)
        if (auto* tips = OrvoFramework::GameTips::TryInstance())
            tips->PopTips(_stale ? kStaleTip : kNetworkTip);
}

void RedPacketRecord::DropKnown(bool weekly) {
    bool& fromKnown = weekly ? _weeklyFromKnown : _tierFromKnown;
    if (!fromKnown) return;
    fromKnown = false;
    std::erase_if(_recordDatas, [weekly](const RecordData& line) { return line.isWeekly == weekly; });
    // Worked out again from both flags: if both lists came from the store and the tier answer
    // arrives, the tier lines go, the weekly ones stay and _stale remains true.
    _stale = _tierFromKnown || _weeklyFromKnown;
}

void RedPacketRecord::SetEmptyText(bool unknown) {
    engine::Text* text = emptyTip ? emptyTip->GetComponent<engine::Text>() : nullptr;
    if (!text) return;
    if (_emptyText.empty()) _emptyText = text->text;
    text->text = unknown ? std::string(kUnknownText) : _emptyText;
}
