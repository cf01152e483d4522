#pragma once
// The withdrawal records popup: every tier withdrawal and weekly-leaderboard reward of the player,
// newest first, with amount, status and time, and who the player is (nickname, the host's player id,
// the game server's player id) for questions about a payment. Opened from the withdraw panel and the
// weekly reward panel through PopupManager::ShowDialog<RedPacketRecord>().
//
// Each showing asks the server for both lists at once and replaces the rows only when both have
// settled, so the rows of the previous showing stay until then. An answer that belongs to an earlier
// showing is dropped. A list whose request failed (transport or a negative "ec") settles empty and the
// popup shows the network tip once, with whatever the other list brought. Logs "records: N lines" each
// time it lays out the rows.

#include "engine/Object.h"
#include "engine/Routine.h"
#include "framework/PopupBase.h"
#include "puzzle/cash/RecordData.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class RecycledList;
class Text;
}  // namespace engine

class RedPacketRecord : public OrvoFramework::PopupBase {
public:
    using TierAnswer = std::function<void(const std::vector<WithdrawRecordData>&)>;
    using WeeklyAnswer = std::function<void(const std::vector<Puzzle::WeeklyWithdrawRecord>&)>;
    using Failure = std::function<void()>;
    /// Where the two lists come from: RqServerHelper's "withdrawRecord" and "weekRankWithdrawRecord"
    /// unless replaced (tests and the screenshot gallery answer from canned lists). Each request calls
    /// its answer, its failure, or both (an answer with data and a negative "ec").
    struct Source {
        std::function<void(TierAnswer, Failure)> tier;
        std::function<void(WeeklyAnswer, Failure)> weekly;
    };
    static Source& source();
    /// Puts back the server as the source.
    static void ResetSource();

    /// The tip shown when a list could not be fetched.
    static constexpr const char* kNetworkTip = "网络错误！请稍后重试！";

    /// Name of the row template (a RecoderItem) in the resource table.
    std::string recoderItem = "RecoderItem";
    /// The rows' scroll list; its rows are made from `recoderItem`.
    engine::Ref<engine::RecycledList> content;
    /// Shown when the lists have settled with no line.
    engine::Ref<engine::GameObject> emptyTip;
    engine::Ref<engine::Text> nickName;
    engine::Ref<engine::Text> pid;
    engine::Ref<engine::Text> playerId;

    /// Starts a new showing: forgets the lines gathered so far and asks for both lists.
    void RequestRecord();
    /// Answer receivers of the current showing.
    void OnWithdrawRecord(const std::vector<WithdrawRecordData>& records);
    void OnWeeklyWithdrawRecord(const std::vector<Puzzle::WeeklyWithdrawRecord>& records);

    /// The lines the rows show now, in row order.
    const std::vector<RecordData>& shownLines() const { return _shown; }
    /// Answers settled in the current showing, 0 to 2.
    int readyCount() const { return int(_tierSettled) + int(_weeklySettled); }

protected:
    void StartProc() override;
    void OnEnableProc() override;

private:
    void RefreshPlayer();
    void EnsureList();
    void OnTierFailed();
    void OnWeeklyFailed();
    void ShowLines();
    engine::Routine BuildList();

    std::vector<RecordData> _recordDatas;
    std::vector<RecordData> _shown;
    bool _tierReceived = false, _weeklyReceived = false;
    bool _tierSettled = false, _weeklySettled = false;
    bool _failed = false;
    int _showing = 0;
    bool _listReady = false;
    engine::RoutineHandle _recordCor;
};
