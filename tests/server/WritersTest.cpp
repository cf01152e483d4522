// The service's writers over the store seam, with a store that fails on cue: a request that lost a race
// runs again and is kept once, one that keeps losing is answered -4 and keeps nothing, a store failure
// costs only its own request, and a refused request keeps nothing it wrote.
#include "server/GameService.h"
#include "server/boards/RankBoards.h"
#include "server/store/SqliteStore.h"
#include "support/SessionBook.h"
#include "support/WechatProof.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server {
namespace {

constexpr std::int64_t kStartMs = 1'772'589'600'000;  // 2026-03-04 10:00 UTC+8

// Before each call a test names, the plan may throw (a lost race, a broken store).
struct Faults {
    // Guards the four fields below. The service may call the store from several threads while a
    // test thread sets the plan or reads the counts, so each access goes through this lock.
    std::mutex mutex;
    std::string call;                 // the call that fails, e.g. "InsertWithdrawal"
    // Counts down by one with each failure thrown; at 0 the named call goes through again. With 2
    // here, the first two calls of that name throw and the third reaches the database.
    int failures = 0;                 // how many of its calls fail from now on
    bool conflict = true;             // StoreConflict, else StoreError
    // Failed calls count too, and the numbers add up over the whole test, so a test takes the
    // difference between two readings rather than the number itself.
    std::map<std::string, int> seen;  // calls made, by name

    // Counts the call, then throws if it is the planned one and failures remain. The exception
    // leaves while the lock is held, and lock_guard releases it on the way out, so the next call
    // does not hang.
    void Before(const char* name) {
        std::lock_guard lock(mutex);
        // Counted before the early return, so Seen also reports calls that no plan names.
        ++seen[name];
        if (call != name || failures == 0) return;
        // Taken off before the throw, since nothing after it runs. Otherwise the plan would fail
        // the same call forever and no retry could succeed.
        --failures;
        if (conflict) throw StoreConflict(std::string(name) + " lost a race");
        throw StoreError(std::string(name) + " failed");
    }
    // Reading a name that was never called adds it with a count of 0, so this changes the map and
    // needs the lock just as Before does.
    int Seen(const std::string& name) {
        std::lock_guard lock(mutex);
        return seen[name];
    }
};

// Every call to the real connection, after the plan has had its say.
class FaultyConnection : public StoreConnection {
public:
    // Takes ownership of the real connection but only refers to the plan, which must outlive the
    // connection.
    FaultyConnection(std::unique_ptr<StoreConnection> real, Faults& faults)
        : _real(std::move(real)), _faults(faults) {}

    // Transaction control is passed on without asking the plan, so the rollback after a planned
    // failure reaches the real database. Naming one of these calls in Fail has no effect.
    void Begin() override { _real->Begin(); }
    bool Commit() override { return _real->Commit(); }
    void Rollback() override { _real->Rollback(); }
    void Mark() override { _real->Mark(); }
    void Release() override { _real->Release(); }
    void Undo() override { _real->Undo(); }
    void Idle() override { _real->Idle(); }
    std::int64_t InsertPlayer(std::int64_t createdMs, std::int64_t version,
                              const std::string& channel) override {
        // The plan is asked before the real call, so a planned failure means this call wrote
        // nothing. What then has to be undone is what earlier calls of the same request wrote.
        _faults.Before("InsertPlayer");
        return _real->InsertPlayer(createdMs, version, channel);
    }
    std::optional<PlayerRow> LoadPlayer(std::int64_t id, Lock lock) override {
        _faults.Before("LoadPlayer");
        return _real->LoadPlayer(id, lock);
    }
    void UpdateLogin(std::int64_t id, std::int64_t version, const std::string& channel, std::int64_t loginDay,
                     std::int64_t continuousLoginDay, std::int64_t lastLoginDay) override {
        _faults.Before("UpdateLogin");
        _real->UpdateLogin(id, version, channel, loginDay, continuousLoginDay, lastLoginDay);
    }
    std::int64_t UpdateValues(const PlayerRow& player) override {
        _faults.Before("UpdateValues");
        return _real->UpdateValues(player);
    }
    // A method that does not call Before is neither counted nor able to fail. A test that needs
    // either must add the Before line here first, with the name spelled exactly as the test gives
    // it to Fail or Seen.
    void MarkRefundSeen(std::int64_t id) override { _real->MarkRefundSeen(id); }
    bool AddVideo(std::int64_t id, std::int64_t nowMs, std::int64_t minIntervalMs,
                  std::int64_t countBelow) override {
        _faults.Before("AddVideo");
        return _real->AddVideo(id, nowMs, minIntervalMs, countBelow);
    }
    void ForEachBoardRow(const std::function<void(const BoardRow&)>& visit) override {
        _real->ForEachBoardRow(visit);
    }
    NewAccountCounts CountNewAccount(const std::string& address, std::int64_t hour) override {
        return _real->CountNewAccount(address, hour);
    }
    void NoteBoardChange(std::int64_t playerId, std::int64_t revision) override {
        _real->NoteBoardChange(playerId, revision);
    }
    std::vector<BoardRow> NotedBoardRows(std::int64_t limit) override { return _real->NotedBoardRows(limit); }
    void ForgetBoardChange(std::int64_t playerId, std::int64_t revision) override {
        _real->ForgetBoardChange(playerId, revision);
    }
    std::string KeepSecret(const std::string& name, const std::string& fresh) override {
        return _real->KeepSecret(name, fresh);
    }
    std::optional<std::int64_t> FindBinding(const std::string& openId) override {
        return _real->FindBinding(openId);
    }
    bool InsertBinding(const std::string& openId, std::int64_t playerId) override {
        _faults.Before("InsertBinding");
        return _real->InsertBinding(openId, playerId);
    }
    std::optional<SessionRow> LoadSession(std::int64_t playerId) override {
        return _real->LoadSession(playerId);
    }
    void SaveSession(std::int64_t playerId, const std::string& tokenHash, std::int64_t issuedMs,
                     std::int64_t expiresMs) override {
        _real->SaveSession(playerId, tokenHash, issuedMs, expiresMs);
    }
    std::int64_t CountTierWithdrawals(std::int64_t playerId, std::int64_t degree) override {
        return _real->CountTierWithdrawals(playerId, degree);
    }
    std::int64_t LockTierDay(std::int64_t degree, std::int64_t day) override {
        return _real->LockTierDay(degree, day);
    }
    void AwaitBusy() override { _real->AwaitBusy(); }
    bool EverPaid(std::int64_t playerId) override { return _real->EverPaid(playerId); }
    bool PayOut(std::int64_t playerId, std::int64_t cash) override {
        // The race test counts these calls to learn how often a withdrawal ran, because the debit
        // comes before the insert that it makes fail.
        _faults.Before("PayOut");
        return _real->PayOut(playerId, cash);
    }
    std::int64_t InsertWithdrawal(const NewWithdrawal& withdrawal) override {
        // A throw here leaves the debit of PayOut already made in the open transaction, which is
        // the state the race test wants the service to recover from.
        _faults.Before("InsertWithdrawal");
        return _real->InsertWithdrawal(withdrawal);
    }
    std::vector<WithdrawalRecord> WithdrawalRecords(std::int64_t playerId, std::int64_t limit) override {
        return _real->WithdrawalRecords(playerId, limit);
    }
    std::vector<std::int64_t> TiersTaken(std::int64_t playerId) override {
        return _real->TiersTaken(playerId);
    }
    void LockSettlement() override { _real->LockSettlement(); }
    std::vector<std::int64_t> UnsettledWeeks(std::int64_t currentWeek) override {
        return _real->UnsettledWeeks(currentWeek);
    }
    bool IsSettled(std::int64_t week) override { return _real->IsSettled(week); }
    void SettleWeek(std::int64_t week, const std::string& rankName, const std::string& recordDate,
                    std::int64_t validUntilMs, const std::vector<RewardBracket>& brackets,
                    std::int64_t nowMs) override {
        _real->SettleWeek(week, rankName, recordDate, validUntilMs, brackets, nowMs);
    }
    std::vector<RewardListing> ListRewards(std::int64_t playerId, std::int64_t nowMs,
                                           std::int64_t listedSinceMs, std::int64_t limit) override {
        return _real->ListRewards(playerId, nowMs, listedSinceMs, limit);
    }
    std::optional<RewardClaim> FindReward(std::int64_t playerId, const std::string& rankName,
                                          const std::string& recordDate) override {
        return _real->FindReward(playerId, rankName, recordDate);
    }
    std::int64_t InsertWeekWithdrawal(std::int64_t rewardId, std::int64_t playerId, OrderStatus status,
                                      std::int64_t nowMs) override {
        return _real->InsertWeekWithdrawal(rewardId, playerId, status, nowMs);
    }
    void PayReward(std::int64_t playerId, std::int64_t cash) override { _real->PayReward(playerId, cash); }
    std::vector<WeekWithdrawalRecord> WeekWithdrawalRecords(std::int64_t playerId,
                                                            std::int64_t limit) override {
        return _real->WeekWithdrawalRecords(playerId, limit);
    }
    std::vector<PayoutOrder> ClaimPayouts(std::int64_t nowMs, std::int64_t limit) override {
        return _real->ClaimPayouts(nowMs, limit);
    }
    std::optional<SettledPayout> SettlePayout(const PayoutOrder& order, bool paid,
                                              std::int64_t nowMs) override {
        return _real->SettlePayout(order, paid, nowMs);
    }
    bool IsGameVerified(const std::string& gameId) override { return _real->IsGameVerified(gameId); }
    void InsertVerifiedGame(const std::string& gameId, std::int64_t playerId, std::int64_t score,
                            std::int64_t placements, std::int64_t nowMs) override {
        _real->InsertVerifiedGame(gameId, playerId, score, placements, nowMs);
    }
    ClaimedScores LoadClaimedScores(std::int64_t playerId) override {
        return _real->LoadClaimedScores(playerId);
    }
    void SaveClaimedScores(std::int64_t playerId, const ClaimedScores& scores) override {
        // Counted so that the refusal test can prove the write was reached before the request was
        // turned down.
        _faults.Before("SaveClaimedScores");
        _real->SaveClaimedScores(playerId, scores);
    }
    std::optional<OperatorRow> LoadOperator(const std::string& name) override {
        return _real->LoadOperator(name);
    }
    std::vector<OperatorRow> ListOperators() override { return _real->ListOperators(); }
    void SaveOperator(const OperatorRow& row) override { _real->SaveOperator(row); }
    bool RemoveOperator(const std::string& name) override { return _real->RemoveOperator(name); }
    std::int64_t AppendAudit(const AuditEntry& entry) override { return _real->AppendAudit(entry); }
    std::vector<AuditEntry> ListAudit(std::int64_t limit) override { return _real->ListAudit(limit); }
    std::vector<ReviewItem> ListReview(std::int64_t limit) override { return _real->ListReview(limit); }
    std::optional<PlayerRow> SetBan(std::int64_t playerId, const std::optional<std::string>& reason,
                                    std::int64_t nowMs) override {
        return _real->SetBan(playerId, reason, nowMs);
    }
    std::vector<PlayerRow> FindPlayers(const std::string& text, std::int64_t limit) override {
        return _real->FindPlayers(text, limit);
    }
    TodayFigures Today(std::int64_t day, std::int64_t weekFirstDay, std::int64_t dayStartMs,
                       std::int64_t dayEndMs) override {
        return _real->Today(day, weekFirstDay, dayStartMs, dayEndMs);
    }
    bool ApproveWithdrawal(std::int64_t orderId, std::int64_t nowMs) override {
        return _real->ApproveWithdrawal(orderId, nowMs);
    }
    std::optional<SettledPayout> RejectWithdrawal(std::int64_t orderId, const std::string& reason,
                                                  std::int64_t nowMs) override {
        return _real->RejectWithdrawal(orderId, reason, nowMs);
    }
    void InsertSeed(const std::string& seed, std::int64_t playerId, std::int64_t nowMs,
                    std::int64_t maxUnused) override {
        _faults.Before("InsertSeed");
        _real->InsertSeed(seed, playerId, nowMs, maxUnused);
    }
    std::optional<IssuedSeed> FindSeed(const std::string& seed) override { return _real->FindSeed(seed); }
    bool UseSeed(const std::string& seed, std::int64_t nowMs) override {
        _faults.Before("UseSeed");
        return _real->UseSeed(seed, nowMs);
    }
    void KeepTable(const std::string& version, const std::string& document, std::int64_t nowMs) override {
        _real->KeepTable(version, document, nowMs);
    }
    std::optional<std::string> FindTable(const std::string& version) override {
        return _real->FindTable(version);
    }
    void NoteAccountAddress(std::int64_t playerId, const std::string& address,
                            std::int64_t createdMs) override {
        _real->NoteAccountAddress(playerId, address, createdMs);
    }
    void NoteVideoPace(std::int64_t playerId, std::int64_t nowMs, std::int64_t quickBelowMs) override {
        _real->NoteVideoPace(playerId, nowMs, quickBelowMs);
    }
    std::optional<std::int64_t> LastVideoMs(std::int64_t playerId) override {
        return _real->LastVideoMs(playerId);
    }
    void NoteVerifyFailure(std::int64_t playerId) override { _real->NoteVerifyFailure(playerId); }
    void NoteQuickWithdrawal(std::int64_t playerId, std::int64_t gapMs) override {
        _real->NoteQuickWithdrawal(playerId, gapMs);
    }
    std::int64_t SaveConfigVersion(const std::string& document, const std::string& operatorName,
                                   std::int64_t nowMs) override {
        return _real->SaveConfigVersion(document, operatorName, nowMs);
    }
    std::int64_t LatestConfigNumber() override { return _real->LatestConfigNumber(); }
    std::optional<ConfigVersion> LatestConfigVersion() override { return _real->LatestConfigVersion(); }
    std::vector<PlayerSignals> ListSignals(std::int64_t sinceMs, std::int64_t runMs, std::int64_t failures,
                                           std::int64_t limit) override {
        return _real->ListSignals(sinceMs, runMs, failures, limit);
    }

private:
    std::unique_ptr<StoreConnection> _real;
    // Shared by the connections of one store, so the failures are one common budget: with one
    // failure planned, just one call on one connection fails, whichever thread gets there first.
    Faults& _faults;
};

// Stands in for the real store so that the connections the service opens ask the plan first. The
// service needs no knowledge of it.
class FaultyStore : public Store {
public:
    FaultyStore(std::unique_ptr<Store> real, Faults& faults) : _real(std::move(real)), _faults(faults) {}
    const std::string& error() const override { return _real->error(); }
    std::unique_ptr<StoreConnection> Connect() override {
        auto real = _real->Connect();
        // A failed connect stays null for the caller to see. Wrapping it would hand out a
        // connection that looks usable and crashes on its first call.
        if (!real) return nullptr;
        return std::make_unique<FaultyConnection>(std::move(real), _faults);
    }
    // Passed on unchanged, so the service sees the same number of writers as with the bare store.
    int writers() const override { return _real->writers(); }
    std::string PaymentLedgerPath() const override { return _real->PaymentLedgerPath(); }

private:
    std::unique_ptr<Store> _real;
    Faults& _faults;
};

// Gives each test its own database file, service and fault plan, plus short helpers that speak to
// the service through requests, as a client would.
class WritersTest : public testing::Test {
protected:
    void SetUp() override {
        // Together with the process id this makes the file name unique: the counter separates
        // tests within one process, the id separates test processes running side by side.
        static std::atomic<int> counter{0};
        _dbPath =
            (std::filesystem::temp_directory_path() /
             ("honeycomb-writers-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".db"))
                .string();
        ServerConfig config = ServerConfig::Defaults();
        // The one tier, which Withdraw asks for as degree 1. Its 30 is the amount the race test
        // expects to move: 100 becomes 70, and 30 is withdrawn.
        config.tiers = {{1, 30, 0, 0, 0, 5, 0}};
        config.firstWithdrawalHoldSeconds = 3600;  // the orders stay in review: nothing else changes them
        // The clock stands still, so the three videos Player reports are 0 ms apart; with no
        // minimum interval that gap is no obstacle.
        config.videoMinIntervalSeconds = 0;
        // The faults sit between the service and a real SQLite file, so rollbacks and commits are
        // those of the database and not of a mock.
        _service = std::make_unique<GameService>(
            std::make_unique<FaultyStore>(std::make_unique<SqliteStore>(_dbPath, false), _faults),
            std::make_unique<RankBoards>(), testsupport::WithWechatKey(config), _clock);
        // Warnings are dropped, since the failures these tests cause are intended.
        _service->SetWarningSink([](const std::string&) {});
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // service that did not start.
        ASSERT_TRUE(_service->ok()) << _service->error();
    }

    void TearDown() override {
        // The service goes first, so the files are not removed while it still works on them. After
        // a test that already reset it, this does nothing.
        _service.reset();
        // Includes the side files SQLite keeps next to a database. Removing a file that does not
        // exist returns false and does not throw, so it does not matter which of them a test
        // produced.
        for (const char* suffix : {"", "-wal", "-shm", ".payments", ".payments-journal"})
            std::filesystem::remove(_dbPath + suffix);
    }

    Json Call(const Json& request) { return _sessions.Call(*_service, request); }

    // A player bound to WeChat with a balance of 100 fen.
    std::int64_t Player() {
        // Logs in with id 0 and takes the id to use from the answer, so each call yields a new
        // player.
        Json login = Call({{"action", "login"}, {"playerid", 0}, {"version", 105}, {"channel", "default"}});
        const std::int64_t id = login["playerid"].get<std::int64_t>();
        // EXPECT and not ASSERT, because gtest's fatal checks return without a value and so do not
        // compile in a function that returns an id.
        EXPECT_EQ(Call(testsupport::BindRequest(id, "wx-" + std::to_string(id)))["ec"], 0);
        for (int i = 0; i < 3; ++i)
            Call({{"action", "updatePlayerData"}, {"playerid", id}, {"event", "videonum"}});
        // The value of info is a string that holds JSON, not a nested object. This upload sets the
        // 100 that the race test counts from.
        EXPECT_EQ(
            Call({{"action", "updatePlayerData"}, {"playerid", id}, {"info", R"({"totalcash":100})"}})["ec"],
            0);
        return id;
    }

    // The openid must be built the same way as in Player, which bound exactly this one. Returns
    // the whole answer, so the caller can check both ec and status.
    Json Withdraw(std::int64_t id) {
        return Call({{"action", "withdraw"},
                     {"playerid", id},
                     {"type", "cash"},
                     {"openid", "wx-" + std::to_string(id)},
                     {"packagename", "com.example.honeycomb"},
                     {"degree", 1}});
    }

    // Asks the service, not the file, so the request passes through the fault plan as well. Clear
    // a plan that could still fire before reading.
    Json Values(std::int64_t id) {
        return Call(
            {{"action", "getPlayerData"}, {"playerid", id}, {"info", R"(["totalcash","totalpay"])"}})["data"];
    }

    size_t Records(std::int64_t id) {
        return Call({{"action", "withdrawRecord"}, {"playerid", id}})["data"].size();
    }

    // The player's own value on the totalPay board, to check that the board agrees with the stored
    // totals.
    std::int64_t BoardValue(std::int64_t id) {
        return Call({{"action", "rankGet"},
                     {"playerid", id},
                     {"rankName", "totalPay"},
                     {"info", ""}})["mine"]["value"];
    }

    // Replaces the whole plan under one lock, so a store call on another thread sees either the
    // old plan or the new one, never a mix. Unused failures of the old plan are dropped; the
    // counts in seen stay.
    void Fail(const std::string& call, int times, bool conflict) {
        std::lock_guard lock(_faults.mutex);
        _faults.call = call;
        _faults.failures = times;
        _faults.conflict = conflict;
    }

    // Declared before the service because the store and its connections refer to it: members are
    // destroyed in reverse order, so the plan outlives them even without TearDown.
    Faults _faults;
    // No test moves it, so all requests of a test happen at the same instant.
    ManualClock _clock{kStartMs};
    // Kept for TearDown, and for the refusal test, which opens the file a second time.
    std::string _dbPath;
    std::unique_ptr<GameService> _service;
    SessionBook _sessions;
};

TEST_F(WritersTest, ALostRaceRunsAgainAndIsKeptOnce) {
    // The race is lost after the balance was debited: the run again must not debit it twice.
    struct Case {
        int losses;
        int expectedStatus;  // status of the answer, or ec -4 when it gave up
        std::int64_t balance, withdrawn;
        size_t records;
    };
    // The rows sit on both sides of the limit. With as many losses as there are retries, the last
    // permitted run succeeds; with one more, that run fails too and the service gives up, so the
    // player keeps 100 and has no record.
    const Case cases[] = {
        {1, 0, 70, 30, 1},
        {GameService::kConflictRetries, 0, 70, 30, 1},
        {GameService::kConflictRetries + 1, ec::kServerError, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.losses);
        // A new player for each case, so each starts from 100 whatever the case before did.
        const std::int64_t id = Player();
        const int runsBefore = _faults.Seen("PayOut");
        // Set only after Player has finished, so its setup requests run without planned failures.
        Fail("InsertWithdrawal", c.losses, true);
        Json answer = Withdraw(id);
        if (c.expectedStatus == ec::kServerError) {
            EXPECT_EQ(answer["ec"], ec::kServerError);
        } else {
            ASSERT_EQ(answer["ec"], ec::kOk);
            EXPECT_EQ(answer["status"], c.expectedStatus);
        }
        // One first run plus one for each retry. One loss gives 2 runs. With R retries, R losses
        // give R + 1 runs, and R + 1 losses also give R + 1, because the service stops there;
        // hence the min.
        EXPECT_EQ(_faults.Seen("PayOut") - runsBefore, std::min(c.losses, GameService::kConflictRetries) + 1);
        // Zero failures switches the plan off, so the readings below cannot be disturbed by it.
        Fail("", 0, true);
        const Json values = Values(id);
        // Balance, total, records and board are checked together, because a half-kept request
        // would show as a disagreement: 70 and 30, or 100 and 0, but never 70 and 0. A second
        // debit would show as 40.
        EXPECT_EQ(values["totalcash"], c.balance);
        EXPECT_EQ(values["totalpay"], c.withdrawn);
        EXPECT_EQ(Records(id), c.records);
        EXPECT_EQ(BoardValue(id), c.withdrawn);
    }
}

TEST_F(WritersTest, AStoreFailureCostsOnlyItsOwnRequest) {
    // Uploads of many players at once share groups; the one whose write fails is answered -4 and
    // undone, every other one is kept.
    std::vector<std::int64_t> players;
    for (int i = 0; i < 8; ++i) players.push_back(Player());
    // Set after the players exist, so their setup cannot use up the single failure. It is a
    // StoreError, not a lost race: if the service ran the request again, the second run would
    // succeed and no answer would be -4.
    Fail("UpdateValues", 1, false);
    // Sized before the threads start. Each thread writes only its own element, so no lock is
    // needed and the vector never reallocates under them.
    std::vector<int> codes(players.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < players.size(); ++i) {
        // The index is copied because the loop goes on changing it; the rest is captured by
        // reference and lives until the threads are joined.
        threads.emplace_back([&, i] {
            codes[i] = Call({{"action", "updatePlayerData"},
                             {"playerid", players[i]},
                             {"info", R"({"maxlevel":7})"}})["ec"];
        });
    }
    // The codes may be read only after the join, which also makes the writes of the threads
    // visible here.
    for (std::thread& t : threads) t.join();
    int failed = 0;
    for (size_t i = 0; i < players.size(); ++i) {
        const Json level = Call({{"action", "getPlayerData"},
                                 {"playerid", players[i]},
                                 {"info", R"(["maxlevel"])"}})["data"]["maxlevel"];
        // Which player is hit depends on thread timing, so the check follows the answer: a refused
        // upload must have left the level at 0, an accepted one must have stored 7.
        if (codes[i] == ec::kServerError) {
            ++failed;
            EXPECT_EQ(level, 0);
        } else {
            EXPECT_EQ(codes[i], ec::kOk);
            EXPECT_EQ(level, 7);
        }
    }
    // Exactly one. A 0 would mean the failure was hidden from its player, and more than one that
    // it spread to requests in the same group.
    EXPECT_EQ(failed, 1);
}

TEST_F(WritersTest, ARefusedRequestKeepsNothingItWrote) {
    const std::int64_t id = Player();
    // The claimed best is written before the bad nickname refuses the upload.
    const int claimsBefore = _faults.Seen("SaveClaimedScores");
    // The score is valid but the nickname is a number, not a string, so the request as a whole is
    // refused.
    EXPECT_EQ(Call({{"action", "updatePlayerData"},
                    {"playerid", id},
                    {"info", R"({"bestScore":500,"nickname":5})"}})["ec"],
              ec::kMissing);
    // Proves that the score really was written once before the refusal. Without this, the last
    // check would also pass if the service had refused the request before writing anything.
    EXPECT_EQ(_faults.Seen("SaveClaimedScores"), claimsBefore + 1);
    // The service is destroyed first, so what is read next comes from the database file and not
    // from anything the service still held.
    _service.reset();
    // Opened directly, without the fault plan around it.
    SqliteStore store(_dbPath, false);
    auto connection = store.Connect();
    // Fatal, because the next line uses the pointer.
    ASSERT_NE(connection, nullptr) << store.error();
    // The claimed best must be absent: the 500 was undone along with the refused request.
    EXPECT_FALSE(connection->LoadClaimedScores(id).bestScore);
}

}  // namespace
}  // namespace server
