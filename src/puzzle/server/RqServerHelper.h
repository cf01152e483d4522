#pragma once
// The game's side of the game server: the login, a clock kept by the server, the merge of the player's
// stored values into the player record, the uploads of changed values, and one operation per further
// action the game uses (remote configuration, withdrawal tiers and withdrawals, their records, the
// leaderboards, the weekly rewards and their claim). Every request goes through
// OrvoFramework::RqServerManager, whose built-in actions report back here (IRqServerListener).
//
// Every operation returns at once and reports through its callbacks on the main thread, between frames.
// Every waiter recovers from a failed exchange: the login and the player data are asked again after a
// back-off (1 s doubling to 60 s), the withdrawal and the weekly claim show their tip and free their
// button, the operations with a fail callback report to it. The player id and open id sent are those of
// the live player record.
//
// Credits: a red envelope's fen and its video are written into the record at once and stay there as
// unconfirmed (unsentCash, unsentVideos) until the server has them; they are sent, the video events
// first (each naming which video of the player it is, so a resend is counted once) and then the
// balance, until the server confirms them, also by a later run. The merge of the player data adds the
// unconfirmed part to the server's figures and ignores the balance of an answer read before a change the
// game has since made or seen confirmed (the server's revision and a local count of balance changes).
//
// Server clock: each successful login starts one routine on the service (stopping the one before) that
// asks for "serverTimeStamp" and then advances Now() by one second per second of real time. A failed or
// stampless answer is asked again after a back-off of 1 s, doubling up to 60 s, so that a server that
// refuses connections is not sent a request every frame. Until the first stamp Now() is the device's
// time taken by Login().

#include "engine/Routine.h"
#include "engine/json/Json.h"
#include "engine/time/DateTime.h"
#include "engine/ui/UiEvent.h"
#include "framework/IRqServerListener.h"
#include "framework/VelaSingleton.h"
#include "puzzle/cash/WithdrawRecordData.h"
#include "puzzle/ranking/RankData.h"
#include "puzzle/ranking/WeeklyWithdrawRecord.h"
#include "puzzle/server/UserGameDataManager.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class RqServerHelper : public OrvoFramework::VelaSingleton<RqServerHelper>,
                       public OrvoFramework::IRqServerListener {
public:
    using Callback = std::function<void()>;
    using RankCallback = std::function<void(const std::optional<Puzzle::RankData>& mine,
                                            const std::vector<Puzzle::RankData>& list)>;
    using MyRankCallback = std::function<void(const std::optional<Puzzle::RankData>& mine)>;

    /// Game seconds between a successful withdrawal or weekly claim and the comment dialog.
    static constexpr float kCommentDelaySeconds = 4;
    /// Real seconds before the clock asks again after a failed exchange; doubles up to the maximum.
    static constexpr float kClockRetryFirstSeconds = 1;
    static constexpr float kClockRetryMaxSeconds = 60;
    /// The leaderboard page asked for: from position 1, 50 entries.
    static constexpr int kRankBeginIndex = 1;
    static constexpr int kRankPageLength = 50;
    /// Sent as the app version when the host gives none.
    static constexpr const char* kDefaultVersionName = "1.0.0";
    /// The running app's id when ConstantSetting's constants have no "PACKAGE_NAME".
    static constexpr const char* kDefaultPackageName = "com.orvo.honeycomb";
    /// Name of a player whose WeChat nickname is unknown: this, then the player id.
    static constexpr const char* kAnonymousName = "Player";
    /// Largest amount in fen taken from the server (UserGameDataManager::kMaxFen); below 0 an amount is
    /// logged and taken as 0, beyond the bound it is logged and ignored (the value held stays).
    static constexpr int kMaxFen = UserGameDataManager::kMaxFen;
    /// Real seconds before a failed login, player-data read or credit upload is sent again; doubles up to
    /// the maximum.
    static constexpr float kRetryFirstSeconds = 1;
    static constexpr float kRetryMaxSeconds = 60;
    /// Preference key of the game server's session token (never part of the uploaded player record).
    static constexpr const char* kSessionKey = "serverSession";
    /// Preference key of the held seed for the next game.
    static constexpr const char* kGameSeedKey = "serverGameSeed";

    /// Raised after the server has confirmed a WeChat binding (and the data requests were sent).
    static engine::UiEvent<>& bindWechatEvent();
    /// The server clock, local time.
    static engine::DateTime Now();
    /// True once a server stamp has arrived since the last Login().
    static bool HasServerTime();

    /// Replaces the URL of every ConstantSetting server entry for this process (the launcher's --server);
    /// empty keeps the configured entries. Takes effect at the next Login().
    static void SetServerUrl(std::string url);
    /// No game server for this process (the launcher's --server none): every request fails at once and
    /// takes its failure path, so the game plays offline. SetServerUrl undoes it.
    static void SetNoServer();
    /// The running app's id (sent as "packagename").
    static std::string PackageName();

    /// Start-up and log-off entry: Now() := device time; hands the platform's values to the transport and
    /// makes this service its listener; sends "login" with the record's player id (0 for a new player),
    /// then "getLate", "getAdId" and "getGameConfig". The login answer (OnLogin) goes on.
    static void Login();
    /// Asks for every UserDataKey value; the answer is merged by OnPlayerData.
    static void GetPlayerData();
    /// Uploads `key` = `value` as a player value, or as a leaderboard value when `isRank`.
    static void UploadUserData(const std::string& key, const engine::OrderedJson& value, bool isRank);
    /// Counts one watched red-envelope video on the server (unconfirmed: Credit keeps and resends).
    static void UploadVideoEvent();
    /// Adds `fen` to the balance and `videos` to the video count of the record, saves it at once and
    /// sends both until the server confirms them (see Credits above).
    static void Credit(int fen, int videos);
    /// True while credits wait for the server's confirmation.
    static bool HasUnsentCredits();
    /// Sends the move log of a game that scored `score` ("verifyGame"); the server ranks the score once it
    /// has replayed the game. The answer is only logged.
    static void VerifyGame(const std::string& log, int score);
    /// Asks for the seed of the player's next game ("gameSeed") unless one is held; the answer is held in
    /// the preference store (kGameSeedKey) for this player id.
    static void RequestGameSeed();
    /// The held seed of this player's next game, given up (used once), and the next one asked for;
    /// nullopt when none is held (offline, or not answered yet): the game then takes a seed of its own.
    static std::optional<std::uint64_t> TakeGameSeed();
    /// Binds the open id that the host's WeChat login put into the player record.
    static void BindWechat();
    /// Asks for the server's time; `callback` gets it as local time. `failCallback` gets the error text
    /// of a failed exchange. An answer without a readable "timestamp" calls neither.
    static void GetServerTime(std::function<void(engine::DateTime)> callback,
                              std::function<void(const std::string&)> failCallback);
    /// Asks for the remote game configuration and hands it to GameConfigManager.
    static void RequestGameConfig();
    /// Refills RedPackManager's tiers from the server.
    static void GetWithdrawConfig();
    /// Withdraws tier `id` to the bound WeChat account. Shows the outcome as a tip; on success applies
    /// the new balance and withdrawn total, uploads the total and calls `successCallback` (kept until the
    /// next withdrawal, so it runs even when the screen that asked has closed). While a withdrawal is in
    /// flight (sent, its answer or transport failure not yet handled) another sends nothing: false.
    /// Logs "withdraw: sent tier N" when it sends.
    static bool WithdrawCash(int id, Callback successCallback);
    /// True between a sent withdrawal and the handling of its outcome.
    static bool IsWithdrawing();
    /// The player's tier withdrawals. `failCall` runs when the answer's "ec" is negative or the exchange
    /// fails, so that the records popup can tell the player and show what it has.
    static void GetWithdrawRecord(std::function<void(const std::vector<WithdrawRecordData>&)> successCall,
                                  Callback failCall);
    /// One leaderboard entry object as a RankData, its members read in order.
    static Puzzle::RankData GetRankData(const engine::OrderedJson& object);
    /// The first page (50 entries) of board `rankName` and the player's own entry. `failCallback` (may be
    /// empty) runs when the exchange itself fails, so a caller can ask again later.
    static void GetRank(const std::string& rankName, RankCallback callback, Callback failCallback = {});
    /// The player's own entry on board `rankName`.
    static void GetMyRank(const std::string& rankName, MyRankCallback callback);
    /// Refills RankManager's reward brackets.
    static void GetWeeklyRankWithdrawConfig();
    /// Refills RankManager's rewards of the player, then calls `listener` (may be empty). An answer
    /// without rewards changes nothing and calls nothing.
    static void GetMyWeeklyRewardData(Callback listener = {});
    /// The player's weekly-reward claims. `failCall` runs as for GetWithdrawRecord.
    static void GetWeeklyWithdrawRecord(
        std::function<void(const std::vector<Puzzle::WeeklyWithdrawRecord>&)> successCall, Callback failCall);
    /// Claims RankManager::MyReward to the bound WeChat account. Without a reward: the tip "奖励不存在";
    /// without a bound account: "请先登录微信"; either way nothing is sent and the result is false.
    /// Only an answer with "ec" 0 is a success: it applies the returned withdrawn total, calls
    /// `successCall` and later offers the comment dialog. A listed refusal shows its tip, any other
    /// answer kWeeklyWithdrawFailedTip, a failed exchange the network tip. `doneCall` (may be empty) runs
    /// once the exchange has ended, whatever its outcome, before the other callbacks.
    static bool WeeklyWithdraw(Callback successCall, Callback doneCall = {});
    /// Tip for a claim answer that is neither a success nor a listed refusal.
    static constexpr const char* kWeeklyWithdrawFailedTip = "领取失败，请稍后重试";
    /// Tip for an exchange that failed on the way.
    static constexpr const char* kNetworkErrorTip = "网络错误！请稍后重试！";
    /// Opens the comment dialog.
    void GoComment();

    // The transport's built-in actions.
    /// Stores the id, starts the server clock and asks for the player data, the tiers, the weekly
    /// brackets and the weekly rewards.
    void OnLogin(int playerId) override;
    /// Stores the id of the player bound to the WeChat identity, asks again for the player data, tiers
    /// and weekly brackets, then raises bindWechatEvent.
    void OnBindWechat(int playerId) override;
    /// Merges the server's values into the player record, in the members' order, uploading what the
    /// server lacks; then sets UserGameDataManager::isGetPlayerData.
    void OnPlayerData(const engine::OrderedJson& data) override;
    void OnWithdrawCash(int status, int balance, int totalPay, const std::string& orderId) override;
    /// A failed login or player-data read is sent again after the back-off.
    void OnRequestFailed(const std::string& action, const std::string& error) override;

    /// Tip for a withdrawal answer the game cannot read (an unlisted "ec" or status).
    static constexpr const char* kWithdrawFailedTip = "提现失败，请稍后重试";
    /// The tip for a withdrawal status (-1 to -6, -10, -11); absent for 0.
    static std::optional<std::string> WithdrawTip(int status);
    /// The tip for a weekly-claim "ec" (-1 to -8); absent for every other code.
    static std::optional<std::string> WeeklyWithdrawTip(int ec);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    static void SendServerTimeStamp(std::function<void(engine::DateTime)> callback,
                                    std::function<void(const std::string&)> failCallback,
                                    Callback noStampCallback);
    static void ShowTip(const std::string& text);
    engine::Routine ServerClock();
    /// Merges the "data" of a player-data answer read at the server's `revision` (when the answer has
    /// one), asked for when the local count of balance changes was `changes`.
    void MergePlayerData(const engine::OrderedJson& data, std::optional<int64_t> revision, int64_t changes);
    void SendCreditsSoon();
    engine::Routine SendCredits();
    /// Runs `again` after `delay` real seconds, then doubles `delay` up to kRetryMaxSeconds.
    engine::Routine AfterBackOff(float* delay, std::function<void()> again);
    engine::Routine CommentLater();
    engine::Routine WithdrawGuard(double seconds);
    void OnCustomData(const std::string& text);

    engine::RoutineHandle _clockRoutine;
    engine::RoutineHandle _withdrawGuard;
    engine::RoutineHandle _credits;
    engine::RoutineHandle _loginRetry;
    engine::RoutineHandle _dataRetry;
    engine::RoutineHandle _customRetry;
    engine::RoutineHandle _bindRetry;
    int _customDataListener = -1;
};
