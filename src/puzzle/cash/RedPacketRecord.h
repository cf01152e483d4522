#pragma once
// The withdrawal records popup: every tier withdrawal and weekly-leaderboard reward of the player,
// newest first, with amount, status and time, and who the player is (nickname, the host's player id,
// the game server's player id) for questions about a payment. Opened from the withdraw panel and the
// weekly reward panel through PopupManager::ShowDialog<RedPacketRecord>().
//
// Each showing asks the server for both lists at once and replaces the rows only when both have
// settled, so the rows of the previous showing stay until then. An answer that belongs to an earlier
// showing is dropped. Each list received is also kept in the save store (KnownRecords, for its player),
// so that a list whose request failed (transport or a negative "ec") settles with the last known one:
// the popup then says that it shows the last known records (kStaleTip); with none known it shows the
// network tip and says that the records cannot be read now, never that there are none. The next showing
// asks again. Logs "records: N lines" each time it lays out the rows.

#include "engine/Object.h"
#include "engine/Routine.h"
#include "framework/PopupBase.h"
#include "puzzle/cash/RecordData.h"
#include "puzzle/cash/WithdrawRecordData.h"
#include "puzzle/ranking/WeeklyWithdrawRecord.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class RecycledList;
class Text;
}  // namespace engine

/// The last lists the server gave a player, kept for a showing that cannot reach it.
struct KnownRecords {
    /// Lines kept of each list, newest as the server sent them.
    static constexpr std::size_t kMaxLines = 200;
    static constexpr const char* kKey = "KnownWithdrawRecords";
    int playerId = 0;
    bool hasTier = false, hasWeekly = false;
    std::vector<WithdrawRecordData> tier;
    std::vector<Puzzle::WeeklyWithdrawRecord> weekly;
    HONEYCOMB_RECORD(KnownRecords, playerId, hasTier, hasWeekly, tier, weekly)
};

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
    /// The tip shown when a list could not be fetched and the last known one is shown.
    static constexpr const char* kStaleTip = "网络错误！显示上次记录";
    /// The empty list's text when a list could not be fetched and none is known.
    static constexpr const char* kUnknownText = "暂时无法获取提现记录";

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

    void SetEmptyText(bool unknown);
    /// Takes out the kept lines of one list when its answer arrives after all.
    void DropKnown(bool weekly);

    std::vector<RecordData> _recordDatas;
    bool _stale = false;
    bool _tierFromKnown = false, _weeklyFromKnown = false;
    std::string _emptyText;  // the empty tip's own text, before any change
    std::vector<RecordData> _shown;
    bool _tierReceived = false, _weeklyReceived = false;
    bool _tierSettled = false, _weeklySettled = false;
    bool _failed = false;
    int _showing = 0;
    bool _listReady = false;
    engine::RoutineHandle _recordCor;
};
