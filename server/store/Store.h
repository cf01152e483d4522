#pragma once
// Where the server keeps players, money and records, behind one seam: the actions speak to a
// `StoreConnection`, never to a database library. Two stores implement it: SQLite (one process, one
// file, the embedded default) and PostgreSQL (any number of stateless server instances sharing one
// database). Money is only ever moved inside a transaction the service opened on one connection.
//
// Transactions: the service opens a group transaction (Begin ... Commit), and every request in it runs
// inside a savepoint of its own (Mark ... Release, or Undo for a refused or failed request), so a
// refused request leaves the others of its group alone. A store where several instances write at once
// serialises what must not interleave with row locks (`LoadPlayer(..., Lock::kForUpdate)`) and the
// locks named below; a store with a single writer may treat those as no-ops.
//
// Failures: a call that cannot be carried out throws `StoreError`; one that lost a race with another
// instance (a deadlock, a serialisation failure, a unique key taken meanwhile) throws `StoreConflict`,
// after which the service undoes the request's savepoint and may run the request again.

#include "server/PayoutWorker.h"
#include "server/store/OrderStatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The request lost a race with another writer; running it again may succeed.
class StoreConflict : public StoreError {
public:
    using StoreError::StoreError;
};

/// A lock another writer holds until its transaction ends, refused at once rather than waited for: a
/// transaction that waits for it while holding rows of earlier requests could deadlock with the holder.
/// The request runs again once the transaction holds nothing of other requests (see LockTierDay).
class StoreBusy : public StoreConflict {
public:
    using StoreConflict::StoreConflict;
};

/// One player's stored values.
struct PlayerRow {
    std::int64_t id = 0;
    std::optional<std::string> openId, nickName, avatarUrl;
    std::int64_t maxLevel = 0, totalCash = 0, totalPay = 0, videoNum = 0, loginDay = 0,
                 continuousLoginDay = 0, weeklyPaid = 0;
    /// Refunds of failed payments added to the balance since the player last read it.
    std::int64_t refundUnseen = 0;
    std::optional<std::int64_t> lastLoginDay, bestScore, weeklyBest, weeklyWeek, historyWeek, historyIndex;
    /// Counts every change of the values the boards show (profile, bests, withdrawn total, binding);
    /// boards shared by several instances apply a row only over an older revision.
    std::int64_t revision = 0;
    /// Banned by an operator: the player plays on, but ranks on no board, withdraws and claims nothing.
    bool banned = false;
};

/// What the leaderboards know of one player.
struct BoardRow {
    std::int64_t id = 0;
    std::optional<std::string> nickName, avatarUrl;
    bool bound = false;  ///< bound to WeChat
    std::int64_t bestScore = 0, weeklyBest = 0, weeklyWeek = 0, totalPay = 0;
    std::int64_t revision = 0;
};

/// One tier withdrawal as its player's record lists it.
struct WithdrawalRecord {
    std::int64_t orderId = 0;
    OrderStatus status = OrderStatus::kInReview;
    std::int64_t cash = 0, insertMs = 0;
    /// Why a reviewer rejected it; empty otherwise.
    std::string reason;
};

/// A new tier withdrawal.
struct NewWithdrawal {
    std::int64_t playerId = 0, degree = 0, cash = 0;
    OrderStatus status = OrderStatus::kInReview;
    std::int64_t day = 0, insertMs = 0, dueMs = 0;
};

/// One weekly reward as its player's reward list shows it.
struct RewardListing {
    std::string rankName;
    std::int64_t rankIndex = 0, rankValue = 0, cash = 0;
    std::string recordDate;
    std::int64_t validUntilMs = 0;
    bool claimable = false;
};

/// A weekly reward found for a claim.
struct RewardClaim {
    std::int64_t rewardId = 0, rankIndex = 0, cash = 0, validUntilMs = 0;
    bool taken = false;  ///< a payment of it that has not failed exists
};

/// One weekly reward payment as its player's record lists it.
struct WeekWithdrawalRecord {
    std::int64_t orderId = 0;
    OrderStatus status = OrderStatus::kInReview;
    std::string rankName;
    std::int64_t rankIndex = 0, cash = 0;
    std::string recordDate;
    std::int64_t insertMs = 0;
};

/// The rewards of one bracket of a settled week.
struct RewardBracket {
    std::int64_t startIndex = 0, endIndex = 0, cash = 0;
};

/// A player's stored session.
struct SessionRow {
    std::string tokenHash;
    std::int64_t expiresMs = 0;
};

/// A player's uploaded, unverified bests.
struct ClaimedScores {
    std::optional<std::int64_t> bestScore, weeklyBest, weeklyWeek;
};

/// A game seed the server issued.
struct IssuedSeed {
    std::int64_t playerId = 0;
    bool used = false;
};

/// What settling one paying order changed.
struct SettledPayout {
    std::int64_t playerId = 0, cash = 0;
};

/// An operator of the console: a name, a role and an Argon2id password hash (libsodium's text form).
struct OperatorRow {
    std::string name;
    std::string role;  ///< "viewer" or "reviewer"
    std::string passwordHash;
    std::int64_t createdMs = 0;
};

/// One line of the operators' audit log: who did what to which player or order, the values before and
/// after, and when.
struct AuditEntry {
    std::int64_t id = 0, atMs = 0;
    std::string operatorName, action, subject, before, after;
};

/// A tier withdrawal waiting in review, with what a reviewer weighs.
struct ReviewItem {
    std::int64_t orderId = 0, playerId = 0, degree = 0, cash = 0, insertMs = 0, dueMs = 0;
    std::int64_t createdMs = 0, loginDay = 0, videoNum = 0, totalCash = 0, totalPay = 0;
    std::optional<std::string> openId, nickName;
    std::optional<std::int64_t> verifiedBest, claimedBest;
    /// The player's other withdrawals that have not failed.
    std::int64_t earlierWithdrawals = 0;
};

/// Today's figures for the console.
struct TodayFigures {
    std::int64_t activeToday = 0, activeThisWeek = 0, newToday = 0;
    /// Today's tier withdrawals by tier and status.
    struct Withdrawals {
        std::int64_t degree = 0;
        OrderStatus status = OrderStatus::kInReview;
        std::int64_t count = 0, cash = 0;
    };
    std::vector<Withdrawals> withdrawals;
};

/// Accounts made from one client address: in the hour asked about, and in the 24 hours ending with it.
struct NewAccountCounts {
    std::int64_t hour = 0, day = 0;
};

/// What the console's fraud page weighs of one player: where the account was made, its longest run of
/// rewarded videos at the shortest interval, refused recordings and withdrawals made the moment a tier
/// opened.
struct PlayerSignals {
    std::int64_t playerId = 0, createdMs = 0;
    std::optional<std::string> nickName;
    bool banned = false;
    /// A digest of the client address's /24 (IPv4) or /64 (IPv6) prefix at the account's creation.
    std::optional<std::string> address;
    /// The longest run of videos each counted within the quick bound of the one before: its videos and
    /// the time from its first to its last.
    std::int64_t quickRunVideos = 0, quickRunMs = 0;
    std::int64_t verifyFailures = 0;
    /// Withdrawals asked for right after the video that opened their tier, and the shortest such gap.
    std::int64_t quickWithdrawals = 0;
    std::optional<std::int64_t> quickestWithdrawalMs;
};

/// One version of the configuration operators change in the console (the difficulty table, the tiers
/// and the weekly brackets, as one JSON document in the configuration file's form).
struct ConfigVersion {
    std::int64_t version = 0;
    std::string document, operatorName;
    std::int64_t savedMs = 0;
};

/// One connection to the store, used by one thread at a time.
class StoreConnection {
public:
    enum class Lock { kNone, kForUpdate };

    virtual ~StoreConnection() = default;

    // Transactions.
    virtual void Begin() = 0;
    /// False when the commit failed (nothing of the group is stored).
    virtual bool Commit() = 0;
    virtual void Rollback() = 0;
    /// One request's savepoint inside the open transaction.
    virtual void Mark() = 0;
    virtual void Release() = 0;
    virtual void Undo() = 0;
    /// After a request's StoreBusy, once its savepoint is undone and the transaction holds nothing of
    /// other requests: waits for the lock that was busy and holds it until the transaction ends, so the
    /// request's next run takes it. A no-op where nothing is ever busy.
    virtual void AwaitBusy() = 0;
    /// Between two groups, with no transaction open: the store may do housekeeping that must not
    /// interleave with writes (SQLite empties its write-ahead log here when it has grown too long).
    virtual void Idle() {}

    // Players.
    /// A new player; its id.
    virtual std::int64_t InsertPlayer(std::int64_t createdMs, std::int64_t version,
                                      const std::string& channel) = 0;
    /// The player, or nullopt when there is none. kForUpdate holds the row until the transaction ends.
    virtual std::optional<PlayerRow> LoadPlayer(std::int64_t id, Lock lock) = 0;
    virtual void UpdateLogin(std::int64_t id, std::int64_t version, const std::string& channel,
                             std::int64_t loginDay, std::int64_t continuousLoginDay,
                             std::int64_t lastLoginDay) = 0;
    /// Writes nickname, avatar, max level, balance, best, weekly best and its week, and raises the
    /// revision by one; returns the new revision.
    virtual std::int64_t UpdateValues(const PlayerRow& player) = 0;
    virtual void MarkRefundSeen(std::int64_t id) = 0;
    /// Counts a rewarded video unless the last one counted is less than `minIntervalMs` old or the count
    /// has reached `countBelow` already (a resent event the count holds); whether it counted.
    virtual bool AddVideo(std::int64_t id, std::int64_t nowMs, std::int64_t minIntervalMs,
                          std::int64_t countBelow) = 0;
    /// Every player's board values, for filling the boards.
    virtual void ForEachBoardRow(const std::function<void(const BoardRow&)>& visit) = 0;
    /// Counts one more account made from `address` (a digest of the client's address) in `hour` (hours
    /// since the epoch) and returns the counts including it; forgets the address's older counts. The
    /// count of the hour is held until the transaction ends, so instances count one address in turn.
    virtual NewAccountCounts CountNewAccount(const std::string& address, std::int64_t hour) = 0;

    // Board change log: a player's change the boards shared by several instances must show, written in
    // the transaction of the change and forgotten once the boards have it, so that a change whose push
    // was lost (the instance died after its commit) is found and sent again.
    /// Notes that the player's board row at `revision` must reach the boards. Only appends: it waits for
    /// no other writer's note nor for a reader forgetting notes.
    virtual void NoteBoardChange(std::int64_t playerId, std::int64_t revision) = 0;
    /// The current board rows of the players with noted changes, lowest id first, at most `limit`.
    virtual std::vector<BoardRow> NotedBoardRows(std::int64_t limit) = 0;
    /// Forgets the player's noted changes up to `revision` (later ones stay).
    virtual void ForgetBoardChange(std::int64_t playerId, std::int64_t revision) = 0;

    // Server secrets kept with the data (a key every instance sharing the store must use alike).
    /// The secret named `name`; stores `fresh` under it first when there is none.
    virtual std::string KeepSecret(const std::string& name, const std::string& fresh) = 0;

    // WeChat bindings.
    virtual std::optional<std::int64_t> FindBinding(const std::string& openId) = 0;
    /// Binds the open id to the player and sets the player's open id (revision + 1); false when the open
    /// id is bound already (another instance was quicker).
    virtual bool InsertBinding(const std::string& openId, std::int64_t playerId) = 0;

    // Sessions.
    virtual std::optional<SessionRow> LoadSession(std::int64_t playerId) = 0;
    /// Replaces the player's session.
    virtual void SaveSession(std::int64_t playerId, const std::string& tokenHash, std::int64_t issuedMs,
                             std::int64_t expiresMs) = 0;

    // Tier withdrawals. Callers hold the player's row (kForUpdate) while they check and record one.
    /// The player's withdrawals of a tier that have not failed.
    virtual std::int64_t CountTierWithdrawals(std::int64_t playerId, std::int64_t degree) = 0;
    /// Locks the tier's budget of one day until the transaction ends, then returns what its withdrawals
    /// that have not failed add up to. Throws StoreBusy at once when another writer holds it.
    virtual std::int64_t LockTierDay(std::int64_t degree, std::int64_t day) = 0;
    /// Whether one of the player's withdrawals has been paid.
    virtual bool EverPaid(std::int64_t playerId) = 0;
    /// Takes `cash` from the balance into the withdrawn total (clearing refund_unseen), revision + 1;
    /// false when the balance is short.
    virtual bool PayOut(std::int64_t playerId, std::int64_t cash) = 0;
    /// Records a withdrawal; its order id.
    virtual std::int64_t InsertWithdrawal(const NewWithdrawal& withdrawal) = 0;
    /// The player's newest records first, at most `limit`.
    virtual std::vector<WithdrawalRecord> WithdrawalRecords(std::int64_t playerId, std::int64_t limit) = 0;
    /// The tiers the player has withdrawals of that have not failed.
    virtual std::vector<std::int64_t> TiersTaken(std::int64_t playerId) = 0;

    // Weeks.
    /// Locks the weekly settlement until the transaction ends (one settler at a time across instances).
    virtual void LockSettlement() = 0;
    /// Weeks before `currentWeek` with ranked bests that have not been settled, oldest first.
    virtual std::vector<std::int64_t> UnsettledWeeks(std::int64_t currentWeek) = 0;
    virtual bool IsSettled(std::int64_t week) = 0;
    /// Fixes the week's places (bound players with a best of that week, higher first, equal by lower
    /// id), writes each player's history, creates the brackets' rewards and marks the week settled.
    virtual void SettleWeek(std::int64_t week, const std::string& rankName, const std::string& recordDate,
                            std::int64_t validUntilMs, const std::vector<RewardBracket>& brackets,
                            std::int64_t nowMs) = 0;

    // Weekly rewards.
    /// The player's rewards: claimable first (soonest to end leading), then the others that ended after
    /// `listedSinceMs`; at most `limit`.
    virtual std::vector<RewardListing> ListRewards(std::int64_t playerId, std::int64_t nowMs,
                                                   std::int64_t listedSinceMs, std::int64_t limit) = 0;
    /// Locks and returns the player's reward of a board and week.
    virtual std::optional<RewardClaim> FindReward(std::int64_t playerId, const std::string& rankName,
                                                  const std::string& recordDate) = 0;
    /// Records a payment of the reward; its order id. Throws StoreConflict when a payment of it that
    /// has not failed exists already.
    virtual std::int64_t InsertWeekWithdrawal(std::int64_t rewardId, std::int64_t playerId,
                                              OrderStatus status, std::int64_t nowMs) = 0;
    /// Adds `cash` to the withdrawn total and the weekly paid total, revision + 1.
    virtual void PayReward(std::int64_t playerId, std::int64_t cash) = 0;
    virtual std::vector<WeekWithdrawalRecord> WeekWithdrawalRecords(std::int64_t playerId,
                                                                    std::int64_t limit) = 0;

    // Payouts.
    /// Moves the due orders from review to paying, and returns the paying orders this caller may ask
    /// the provider for: those it moved and those left paying (by a stopped or crashed worker) that no
    /// other worker holds. At most `limit` of each kind.
    virtual std::vector<PayoutOrder> ClaimPayouts(std::int64_t nowMs, std::int64_t limit) = 0;
    /// Paying to paid, or to failed with the amount returned (to the balance for a tier withdrawal, out
    /// of the withdrawn and weekly totals for a reward), revision + 1; nullopt when the order is no
    /// longer paying (settled before). Throws StoreError when the amount cannot be returned.
    virtual std::optional<SettledPayout> SettlePayout(const PayoutOrder& order, bool paid,
                                                      std::int64_t nowMs) = 0;

    // Verified scores.
    virtual bool IsGameVerified(const std::string& gameId) = 0;
    /// Throws StoreConflict when the game has been recorded meanwhile.
    virtual void InsertVerifiedGame(const std::string& gameId, std::int64_t playerId, std::int64_t score,
                                    std::int64_t placements, std::int64_t nowMs) = 0;
    virtual ClaimedScores LoadClaimedScores(std::int64_t playerId) = 0;
    virtual void SaveClaimedScores(std::int64_t playerId, const ClaimedScores& scores) = 0;

    // The operators' console.
    virtual std::optional<OperatorRow> LoadOperator(const std::string& name) = 0;
    /// Every operator, by name.
    virtual std::vector<OperatorRow> ListOperators() = 0;
    /// Adds the operator, or replaces its role and password.
    virtual void SaveOperator(const OperatorRow& row) = 0;
    /// False when there is no such operator.
    virtual bool RemoveOperator(const std::string& name) = 0;
    /// Appends one line to the audit log (which nothing ever changes or deletes); its id.
    virtual std::int64_t AppendAudit(const AuditEntry& entry) = 0;
    /// The newest lines first, at most `limit`.
    virtual std::vector<AuditEntry> ListAudit(std::int64_t limit) = 0;
    /// Players seen on server day `day` and since `weekFirstDay`, players made in [dayStartMs, dayEndMs),
    /// and the withdrawals of `day`.
    virtual TodayFigures Today(std::int64_t day, std::int64_t weekFirstDay, std::int64_t dayStartMs,
                               std::int64_t dayEndMs) = 0;
    /// Tier withdrawals in review, oldest first, at most `limit`.
    virtual std::vector<ReviewItem> ListReview(std::int64_t limit) = 0;
    /// Bans the player with `reason`, or lifts the ban (nullopt); revision + 1. The player as now stored,
    /// or nullopt when there is no such player.
    virtual std::optional<PlayerRow> SetBan(std::int64_t playerId, const std::optional<std::string>& reason,
                                            std::int64_t nowMs) = 0;
    /// Players whose id is `text`, whose nickname holds it, or whose open id is it; at most `limit`.
    virtual std::vector<PlayerRow> FindPlayers(const std::string& text, std::int64_t limit) = 0;
    /// An order in review becomes due at `nowMs` (the payout worker then pays it); false when it is not
    /// in review (any more).
    virtual bool ApproveWithdrawal(std::int64_t orderId, std::int64_t nowMs) = 0;
    /// An order in review becomes "manual review failed" (2) with `reason`, and its amount returns to
    /// the balance once, revision + 1; nullopt when it is not in review (any more).
    virtual std::optional<SettledPayout> RejectWithdrawal(std::int64_t orderId, const std::string& reason,
                                                          std::int64_t nowMs) = 0;
    // Fraud signals, kept beside the players (each call writes the player's own signal row only).
    /// Notes the digest of the prefix the account was made from.
    virtual void NoteAccountAddress(std::int64_t playerId, const std::string& address,
                                    std::int64_t createdMs) = 0;
    /// Notes a counted video: it extends the current quick run when it came less than `quickBelowMs`
    /// after the one before, or starts a new run.
    virtual void NoteVideoPace(std::int64_t playerId, std::int64_t nowMs, std::int64_t quickBelowMs) = 0;
    /// When the player's last counted video was, as NoteVideoPace saw it.
    virtual std::optional<std::int64_t> LastVideoMs(std::int64_t playerId) = 0;
    /// Counts one recording of the player that verification refused.
    virtual void NoteVerifyFailure(std::int64_t playerId) = 0;
    /// Counts a withdrawal asked for `gapMs` after the video that opened its tier.
    virtual void NoteQuickWithdrawal(std::int64_t playerId, std::int64_t gapMs) = 0;
    /// Players made since `sinceMs` from a noted address, and players with a quick run of at least
    /// `runMs`, at least `failures` refused recordings or a quick withdrawal; at most `limit`, newest
    /// first.
    virtual std::vector<PlayerSignals> ListSignals(std::int64_t sinceMs, std::int64_t runMs,
                                                   std::int64_t failures, std::int64_t limit) = 0;
    /// Keeps `document` as the next configuration version; its number. Throws StoreConflict when another
    /// instance took that number meanwhile.
    virtual std::int64_t SaveConfigVersion(const std::string& document, const std::string& operatorName,
                                           std::int64_t nowMs) = 0;
    /// The newest configuration version's number; 0 when none was kept.
    virtual std::int64_t LatestConfigNumber() = 0;
    /// The newest configuration version, or nullopt.
    virtual std::optional<ConfigVersion> LatestConfigVersion() = 0;
    // Issued game seeds and served difficulty tables.
    /// Issues `seed` (16 hex digits) to the player, then forgets the player's oldest unused seeds beyond
    /// `maxUnused`. Throws StoreConflict when the seed exists already.
    virtual void InsertSeed(const std::string& seed, std::int64_t playerId, std::int64_t nowMs,
                            std::int64_t maxUnused) = 0;
    /// Whom the seed was issued to and whether a game of it has been verified; nullopt when it was never
    /// issued (or forgotten).
    virtual std::optional<IssuedSeed> FindSeed(const std::string& seed) = 0;
    /// Marks the seed used; false when it was used already or is unknown.
    virtual bool UseSeed(const std::string& seed, std::int64_t nowMs) = 0;
    /// Keeps a served "gameConfig" document (its JSON text) under its table version, unless one is kept
    /// under that version already.
    virtual void KeepTable(const std::string& version, const std::string& document, std::int64_t nowMs) = 0;
    /// The document kept under a table version.
    virtual std::optional<std::string> FindTable(const std::string& version) = 0;
};

/// A store: where connections come from.
class Store {
public:
    virtual ~Store() = default;
    /// Why the store could not be opened; empty when it is open.
    virtual const std::string& error() const = 0;
    /// A new connection, or nullptr (with error() set).
    virtual std::unique_ptr<StoreConnection> Connect() = 0;
    /// How many connections may write at once: 1 for SQLite, more for PostgreSQL.
    virtual int writers() const = 0;
    /// Where the simulated payment provider keeps its ledger.
    virtual std::string PaymentLedgerPath() const = 0;
    /// Where the store's own notes (a failed background step) go; stderr until one is set. May be
    /// called while the store runs.
    virtual void SetWarningSink(std::function<void(const std::string&)> sink) { (void)sink; }
};

}  // namespace server
