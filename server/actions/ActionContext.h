#pragma once
// What the service's actions share. An action reads its request, asks the store and writes its answer;
// the service runs it on a writer thread inside the request's savepoint of the group transaction, and
// keeps its changes only when it answers "ec" 0 (any other answer undoes them). A store failure throws
// (StoreError, or StoreConflict when the request lost a race and may run again).

#include "server/Calendar.h"
#include "server/Clock.h"
#include "server/Json.h"
#include "server/ServerConfig.h"
#include "server/boards/Boards.h"
#include "server/store/Store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace server {

class ScoreVerification;

namespace ec {
inline constexpr int kOk = 0;
inline constexpr int kMissing = -1;
inline constexpr int kNoPlayer = -2;
inline constexpr int kOpenIdMismatch = -3;
inline constexpr int kServerError = -4;
inline constexpr int kNoTier = -5;
inline constexpr int kRewardTaken = -6;
inline constexpr int kRewardExpired = -7;
inline constexpr int kNoReward = -8;
/// A login that would make a new player from a client address that has made its configured number of
/// players in the last hour or day.
inline constexpr int kTooManyAccounts = -20;
inline constexpr int kBadBody = -100;
inline constexpr int kUnknownAction = -101;
/// The action needs the named player's session and the request did not carry it (or it expired): the
/// game logs in again.
inline constexpr int kNoSession = -102;
/// An operator banned the player: it claims no reward.
inline constexpr int kBanned = -21;
}  // namespace ec

/// An answer holding only its result code.
Json Answer(int code);
/// An answer with its result code and a "reason" telling the player why the request was refused.
Json Refused(int code, const std::string& reason);

/// Nicknames, avatar addresses, channels and dates longer than this are refused.
inline constexpr size_t kMaxTextMember = 1024;
/// The one board that is settled weekly.
inline constexpr const char* kWeeklyBoard = "weeklyBestScore";

/// The service's parts every action may use; they outlive the actions and are safe across threads.
struct ServiceContext {
    const ServerConfig& config;
    const Calendar& calendar;
    const Clock& clock;
    Boards& boards;
    ScoreVerification& verification;
    /// Notes about suspicious requests and failures.
    std::function<void(const std::string&)> warn;
    /// Tells the payout worker that an order has been recorded.
    std::function<void()> wakePayouts;
};

/// One writer's current request: its connection (in the group transaction), the moment the request
/// started, and what to do once the group has committed.
struct WriteContext {
    explicit WriteContext(StoreConnection& connection) : store(connection) {}

    StoreConnection& store;
    std::int64_t now = 0;
    /// The client's address as text (empty for the server's own work and for callers that know none).
    std::string peer;
    std::vector<std::function<void()>> afterCommit;

    /// Queues the player's board values and profile for `boards`, applied after the commit; boards
    /// shared by instances also get the change noted in the store's change log, in this transaction.
    void Remember(Boards& boards, const PlayerRow& player);
    /// After the commit, once afterCommit has run: hands `boards` the rows it collected, all at once
    /// (for boards in Redis one round trip for the group instead of one per row). Whether they all
    /// reached the boards; `handed` then receives them.
    bool ApplyBoardRows(Boards& boards, std::vector<BoardRow>* handed = nullptr);

    /// The rows the group's kept requests remembered, in order (filled by afterCommit).
    std::vector<BoardRow> boardRows;
};

}  // namespace server
