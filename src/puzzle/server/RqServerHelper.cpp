/*
 * Keeps the local player record and the game server in step: log-in, player data, credits,
 * withdrawals, leaderboards and weekly rewards. Login configures the transport and asks for a
 * player id; OnLogin stores the id and starts the clock, the reads and the sending of credits.
 * Requests go out through Send, or through SendRetrying where a repeat is harmless, and their
 * answers are written into the player record or handed to the managers that hold such data. What
 * is earned counts in the record at once and stays marked as unsent until SendCredits has it
 * confirmed. MergePlayerData and SendCredits share the change counter, the revision and the
 * in-flight flag in HelperState, which keep an old answer from overwriting a newer balance.
 */
#include "puzzle/server/RqServerHelper.h"

#include "engine/Log.h"
#include "framework/GameTips.h"
#include "framework/PopupManager.h"
#include "framework/RqServerManager.h"
#include "framework/RunLocal.h"
#include "framework/SaveStoreService.h"
#include "framework/TimeManager.h"
#include "platform/ConstantSetting.h"
#include "platform/PlatformManager.h"
#include "platform/TrackHelper.h"
#include "puzzle/board/GameConfigManager.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/ranking/RankManager.h"
#include "puzzle/screens/CommentBorderUI.h"
#include "puzzle/server/UserDataKey.h"
#include "puzzle/server/UserGameDataManager.h"
#include "rules/Stream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <utility>

namespace json = engine::json;
using engine::OrderedJson;
using OrvoFramework::RqServerManager;
using Puzzle::RankData;
using Puzzle::UserDataKey;

namespace {

// What the service keeps for the run, also while it does not exist.
struct HelperState {
    // Invoked as the last step of OnBindWechat, when the record already holds the bound player's
    // id.
    engine::UiEvent<> bindWechatEvent;
    // Replaced by each withdrawal that is sent and called only when one is accepted; it stays
    // stored after that.
    RqServerHelper::Callback withdrawSuccessCallback;
    bool withdrawing = false;  // a "withdraw" is sent and its answer not yet handled
    // Device time from Login until the first server stamp arrives, then moved on in whole seconds
    // by ServerClock. `hasServerTime` tells the two apart.
    engine::DateTime now;
    bool hasServerTime = false;
    bool loggedIn = false;        // a login of this run has been answered
    // -1 stands for none yet, so no revision from 0 upwards can be judged older. SendCredits
    // raises it with each confirmed balance whose answer carries a revision.
    int64_t revision = -1;        // the newest revision of the player the server confirmed a change at
    // Only compared for equality: a getPlayerData request remembers the count at sending, and a
    // different count at the answer means the balance in it is out of date.
    int64_t balanceChanges = 0;   // local changes of the balance or video count (credits, withdrawals)
    bool creditInFlight = false;  // a credit is sent and not answered: a read may or may not hold it
    // Each delay is the wait before the next repeat of its own request kind. AfterBackOff doubles
    // it up to kRetryMaxSeconds, and a success sets it back to the first value.
    float loginRetryDelay = RqServerHelper::kRetryFirstSeconds;
    float dataRetryDelay = RqServerHelper::kRetryFirstSeconds;
    float customRetryDelay = RqServerHelper::kRetryFirstSeconds;
    float bindRetryDelay = RqServerHelper::kRetryFirstSeconds;
};
OrvoFramework::RunLocal<HelperState> g_helper;

// An empty text means no override. It is kept outside HelperState, as it is set apart from a
// log-in and read when PlatformSetup runs.
std::string& ServerUrlOverride() {
    static std::string url;
    return url;
}

// Takes precedence over the override: PlatformSetup then clears the server list, and the retry
// code stops asking because the transport has no server.
bool& NoServer() {
    static bool none = false;
    return none;
}

// Refers to the live record, not to a copy. Code that waits fetches it again afterwards instead of
// holding on to the reference.
UserGameData& Record() {
    return UserGameDataManager::Instance().data;
}

// For callers that expect a transport: its absence is logged here, so they need only test the
// pointer.
RqServerManager* Transport() {
    RqServerManager* transport = RqServerManager::TryInstance();
    if (!transport) engine::log::Error("RqServerHelper: the request transport is gone");
    return transport;
}

// One attempt only. Without a transport nothing is sent and neither callback runs, just the error
// of Transport is logged.
void Send(OrderedJson request, RqServerManager::ResponseCallback onAnswer,
          RqServerManager::FailCallback onFail = {}) {
    if (RqServerManager* transport = Transport())
        transport->Request(std::move(request), std::move(onAnswer), std::move(onFail));
}

// Sends `request`, and again after a back-off (1 s doubling) while the exchange fails or its answer is
// unusable, at most kMaxTries times in all: for reads and uploads of absolute values, where a repeat
// changes nothing. `onAnswer` runs once, with the first usable answer.
constexpr int kMaxTries = 6;
// Declared ahead because it and SendRetrying call each other: a failure starts the wait, and the
// wait ends in the next attempt with the count raised by one.
engine::Routine WaitThenSend(float delay, OrderedJson request, RqServerManager::ResponseCallback onAnswer,
                             int tries);
void SendRetrying(OrderedJson request, RqServerManager::ResponseCallback onAnswer, int tries = 1) {
    // Copied before the original is moved into Send, as a failed attempt needs the whole request
    // again. The repeat therefore keeps the player id it was built with, even if the record's id
    // has changed since.
    OrderedJson again = request;
    // `onAnswer` is copied both here and into the failure handler, since only one of the two will
    // run and either needs it. What the answer handler thinks of the content does not matter: an
    // answer it ignores is not asked for again.
    Send(std::move(request), onAnswer,
         [again = std::move(again), onAnswer, tries](const std::string& error) mutable {
             // Read before `again` is moved into the next attempt, because the log lines below
             // still need the name.
             const std::string action = json::String(again, "action");
             // Looked up when the failure arrives, not when the request is sent: the helper or the
             // transport may have gone in between.
             RqServerHelper* helper = RqServerHelper::TryInstance();
             RqServerManager* transport = RqServerManager::TryInstance();
             if (!transport || !transport->server()) return;  // the offline game: nothing to reach
             if (tries >= kMaxTries || !helper) {
                 engine::log::Warn("RqServerHelper: {0} failed {1} times ({2}); given up", action, tries,
                                   RqServerManager::LogText(error));
                 return;
             }
             // The factor is 1, 2, 4, 8, 16 for tries 1 to 5, so with a first wait of 1 s the
             // waits are 1, 2, 4, 8 and 16 s unless kRetryMaxSeconds cuts them short. The sixth
             // failure ends in the branch above, with no further wait.
             const float delay = std::min(RqServerHelper::kRetryFirstSeconds * float(1 << (tries - 1)),
                                          RqServerHelper::kRetryMaxSeconds);
             engine::log::Warn("RqServerHelper: {0} failed; asking again in {1} s", action, delay);
             helper->StartRoutine(WaitThenSend(delay, std::move(again), std::move(onAnswer), tries + 1));
         });
}
// The parameters are taken by value on purpose: they live in the routine's own frame and so
// outlast the caller, which has returned long before the wait is over.
engine::Routine WaitThenSend(float delay, OrderedJson request, RqServerManager::ResponseCallback onAnswer,
                             int tries) {
    co_await engine::WaitRealtime(delay);
    SendRetrying(std::move(request), std::move(onAnswer), tries);
}

// A request object holding "action" and, when asked, the player id.
OrderedJson NewRequest(const char* action, bool withPlayerId = true) {
    // The player id is read at this moment. A handler that changes the id must therefore store it
    // in the record before it builds the requests that follow, as OnLogin and OnBindWechat do.
    OrderedJson request = OrderedJson::object();
    request["action"] = action;
    if (withPlayerId) request["playerid"] = Record().playerId;
    return request;
}

// Whatever AsInteger does not yield as an int, such as a null or a text, counts as 0. Callers that
// must tell that apart from a real 0 use AsInteger themselves.
int IntOf(const OrderedJson& value) {
    return json::AsInteger<int>(value).value_or(0);
}

// A money amount from the server, in fen: a negative figure is logged and taken as 0, so no screen ever
// shows a balance below 0; one beyond kMaxFen is logged and ignored, keeping `held`.
int FenOf(int64_t fen, const char* what, int held = 0) {
    // With `held` at 300, a figure of 250 is returned as it is, -5 becomes 0 and one above kMaxFen
    // becomes 300. `held` is clamped too, as callers pass a difference such as the balance less
    // its unsent part.
    if (fen >= 0 && fen <= RqServerHelper::kMaxFen) return int(fen);
    const int kept = fen < 0 ? 0 : std::clamp(held, 0, RqServerHelper::kMaxFen);
    engine::log::Warn("RqServerHelper: the server sent {0} = {1} fen; taken as {2}", what, fen, kept);
    return kept;
}
// A value that is no integer is read as 0 before the range check; `held` serves only for figures
// that are too large.
int FenOf(const OrderedJson& value, const char* what, int held = 0) {
    return FenOf(json::AsInteger<int64_t>(value).value_or(0), what, held);
}
int FenMember(const OrderedJson& object, const char* key) {
    return FenOf(json::Int(object, key), key);
}

// A value that is not a text gives an empty string, so a null needs no test of its own at the
// callers.
std::string TextOf(const OrderedJson& value) {
    const std::string* text = json::AsString(value);
    return text ? *text : std::string();
}

// Whether `member` carries a text equal to `host`.
bool SameText(const OrderedJson& member, const std::string& host) {
    const std::string* text = json::AsString(member);
    return text && *text == host;
}

// The "timestamp" member as milliseconds: a JSON integer, or a text of a decimal integer.
std::optional<int64_t> ReadStamp(const OrderedJson& value) {
    // The number 1500 and the text "1500" both give 1500. A text must be used up to its end:
    // "1500x", " 1500", an empty text and one too large for 64 bits all give no value.
    if (std::optional<int64_t> number = json::AsInteger<int64_t>(value)) return number;
    const std::string* text = json::AsString(value);
    if (!text) return std::nullopt;
    int64_t ms = 0;
    const char* end = text->data() + text->size();
    auto [ptr, error] = std::from_chars(text->data(), end, ms);
    if (error != std::errc() || ptr != end) return std::nullopt;
    return ms;
}

// The request-wide values the transport takes from the platform.
OrvoFramework::RqServerSetup PlatformSetup() {
    // Built anew at each Login, so a server override or a stored session counts from the next
    // log-in on.
    OrvoFramework::RqServerSetup setup;
    setup.servers = ConstantSetting::Instance().servers;
    if (NoServer()) {
        setup.servers.clear();
    } else if (!ServerUrlOverride().empty()) {
        // With no server configured, an empty entry is added so that the loop below has one to put
        // the override in. Otherwise all configured entries stay and only their address is
        // replaced.
        if (setup.servers.empty()) setup.servers.push_back(OrvoFramework::RqServer{});
        for (OrvoFramework::RqServer& server : setup.servers) server.url = ServerUrlOverride();
    }
    setup.packageName = RqServerHelper::PackageName();
    setup.versionName = PlatformManager::GetVersionName().value_or(RqServerHelper::kDefaultVersionName);
    setup.channel = PlatformManager::GetChannel();
    setup.setCustomInt = [](const std::string& key, int value) {
        PlatformManager::SetCustomValue(key, value);
    };
    setup.setCustomText = [](const std::string& key, const std::string& value) {
        PlatformManager::SetCustomValue(key, value);
    };
    // The session lives in the preference store, apart from the player record that is uploaded; a
    // log-off clears the preferences and with them the session.
    setup.session = OrvoFramework::SaveStoreService::Store().preferences().Get(RqServerHelper::kSessionKey);
    // Counterpart of the read above: a token handed over here is written under the same key and is
    // found again by the next Login, also in a later run.
    setup.storeSession = [](const std::string& token) {
        OrvoFramework::SaveStoreService::Store().preferences().Set(RqServerHelper::kSessionKey, token);
    };
    return setup;
}

// Inside this template `Record` is the element type and hides the function Record() of this file,
// so a fill function that needs the player record has to be written outside it, as the callers'
// lambdas are.
template <class Record, class Fill>
std::vector<Record> ReadList(const OrderedJson& array, Fill fill) {
    std::vector<Record> list;
    if (!array.is_array()) return list;
    for (const OrderedJson& element : array) {
        Record record;
        // An element that is no object still adds a default entry, so the list is as long as the
        // array and the positions agree. Anything but an array gives an empty list.
        if (element.is_object()) fill(element, record);
        list.push_back(std::move(record));
    }
    return list;
}

}  // namespace

// ---- state ------------------------------------------------------------------------------------------

engine::UiEvent<>& RqServerHelper::bindWechatEvent() {
    return g_helper->bindWechatEvent;
}

// Usable before any server answer, but it is then only the device's time as Login took it, and it
// does not move. Callers for whom that matters ask HasServerTime first.
engine::DateTime RqServerHelper::Now() {
    return g_helper->now;
}

bool RqServerHelper::HasServerTime() {
    return g_helper->hasServerTime;
}

// Undoes SetNoServer as well, since that flag would win over the address. Only the stored choice
// changes here; the transport learns of it when Login configures it.
void RqServerHelper::SetServerUrl(std::string url) {
    ServerUrlOverride() = std::move(url);
    NoServer() = false;
}

// Clears the override too, so a later look at the two settings finds one choice and not both.
void RqServerHelper::SetNoServer() {
    ServerUrlOverride().clear();
    NoServer() = true;
}

std::string RqServerHelper::PackageName() {
    return ConstantSetting::Instance().GetConstant("PACKAGE_NAME").value_or(kDefaultPackageName);
}

// The listener captures this object, so it must be removed before the object goes; OnDisable does
// that with the id kept here.
void RqServerHelper::OnEnable() {
    _customDataListener = PlatformManager::SetCustomDataEvent().AddListener(
        [this](const std::string& text) { OnCustomData(text); });
}

void RqServerHelper::OnDisable() {
    // Ids from 0 up are real ones and -1 means none, so a second OnDisable without an OnEnable
    // between them removes nothing.
    if (_customDataListener >= 0) PlatformManager::SetCustomDataEvent().RemoveListener(_customDataListener);
    _customDataListener = -1;
}

void RqServerHelper::ShowTip(const std::string& text) {
    // Without a GameTips instance the tip is dropped silently; no caller depends on it having been
    // shown.
    if (auto* tips = OrvoFramework::GameTips::TryInstance()) tips->PopTips(text);
}

// ---- log-in sequence --------------------------------------------------------------------------------

void RqServerHelper::Login() {
    // Can run again in the same run, so it first returns to the state before a log-in: device
    // time, not logged in, first retry delays. With `loggedIn` false, SendCreditsSoon starts
    // nothing and a running SendCredits ends at its next loop test.
    HelperState& state = g_helper.Get();
    state.now = engine::DateTime::Now();
    state.hasServerTime = false;
    state.loggedIn = false;
    state.loginRetryDelay = state.dataRetryDelay = state.customRetryDelay = kRetryFirstSeconds;
    RqServerHelper* helper = TryInstance();
    if (helper) {
        // Repeats still waiting from an earlier log-in are stopped, or they would send their
        // requests a second time beside the new ones.
        helper->_loginRetry.Stop();
        helper->_dataRetry.Stop();
        helper->_customRetry.Stop();
    }
    // Comes before Init and the requests, which rely on this setup; RequestGameConfig reads
    // package, channel and version back from it.
    RqServerManager::Configure(PlatformSetup());
    RqServerManager* transport = Transport();
    if (!helper || !transport) return;
    transport->Init(helper);
    // The answer arrives in OnLogin, a failure in OnRequestFailed. The custom data and the
    // configuration are asked for without waiting for it; the configuration request carries no
    // player id.
    transport->RequestLogin(Record().playerId);
    transport->RequestCustomData();
    RequestGameConfig();
}

void RqServerHelper::OnLogin(int playerId) {
    // Stored first, because every request below is built with the id in the record.
    Record().playerId = playerId;
    RequestGameSeed();  // unless one for this player is held (a seed of another player id is of no use)
    // Must be set before SendCreditsSoon at the end, which returns at once while it is false.
    // Credits earned before the log-in are sent from there.
    g_helper->loggedIn = true;
    g_helper->loginRetryDelay = kRetryFirstSeconds;
    _loginRetry.Stop();
    // A second log-in would otherwise leave two clock routines writing the same time.
    _clockRoutine.Stop();
    _clockRoutine = StartRoutine(ServerClock());
    GetPlayerData();
    GetWithdrawConfig();
    GetWeeklyRankWithdrawConfig();
    GetMyWeeklyRewardData();
    SendCreditsSoon();
}

void RqServerHelper::OnRequestFailed(const std::string& action, const std::string& error) {
    HelperState& state = g_helper.Get();
    // Without a game server (the offline game) there is nothing to ask again.
    if (RqServerManager* transport = Transport(); !transport || !transport->server()) return;
    if (action == "login") {
        // One waiting repeat is enough; further failures in the meantime neither start another nor
        // lengthen the delay. The log-in has no limit on its tries and is repeated at the capped
        // delay for as long as it fails.
        if (_loginRetry.IsRunning()) return;
        engine::log::Warn("RqServerHelper: login failed ({0}); asking again in {1} s",
                          RqServerManager::LogText(error), state.loginRetryDelay);
        _loginRetry = StartRoutine(AfterBackOff(&state.loginRetryDelay, [] {
            if (RqServerManager* transport = Transport()) transport->RequestLogin(Record().playerId);
        }));
    } else if (action == "getLate" || action == "getAdId") {
        // Both are asked again together, once per back-off.
        if (_customRetry.IsRunning() || state.customRetryDelay > kRetryMaxSeconds) return;
        engine::log::Warn("RqServerHelper: {0} failed; custom data asked again in {1} s", action,
                          state.customRetryDelay);
        // Unlike the log-in, these repeats end. Twice the maximum is a mark and not a wait: the
        // test at the top of the branch turns away failures while the delay is above the maximum,
        // until Login sets it back.
        _customRetry = StartRoutine(AfterBackOff(&state.customRetryDelay, [] {
            if (RqServerManager* transport = Transport()) transport->RequestCustomData();
        }));
        // Past the maximum the custom data is given up for this run.
        if (state.customRetryDelay >= kRetryMaxSeconds) state.customRetryDelay = kRetryMaxSeconds * 2;
    } else if (action == "bindWxOpenid") {
        // A binding is asked again: the server answers a repeat with the same bound player.
        if (_bindRetry.IsRunning() || state.bindRetryDelay > kRetryMaxSeconds) return;
        engine::log::Warn("RqServerHelper: the WeChat binding failed; asking again in {0} s",
                          state.bindRetryDelay);
        _bindRetry = StartRoutine(AfterBackOff(&state.bindRetryDelay, [] { BindWechat(); }));
        // The same mark as for the custom data, but here it is OnBindWechat that sets the delay
        // back, when a binding has succeeded after all.
        if (state.bindRetryDelay >= kRetryMaxSeconds) state.bindRetryDelay = kRetryMaxSeconds * 2;
    } else if (action == "getPlayerData") {
        // Reached both from a failed exchange and from GetPlayerData itself when the answer holds
        // a result code other than 0 or no data. Like the log-in, it is repeated without a limit.
        if (_dataRetry.IsRunning()) return;
        engine::log::Warn("RqServerHelper: player data not received ({0}); asking again in {1} s",
                          RqServerManager::LogText(error), state.dataRetryDelay);
        _dataRetry = StartRoutine(AfterBackOff(&state.dataRetryDelay, [] { GetPlayerData(); }));
    }
}

engine::Routine RqServerHelper::AfterBackOff(float* delay, std::function<void()> again) {
    // The wait is copied before the shared delay is doubled: with 4 s in it, this repeat waits 4 s
    // and the next one 8 s, if the maximum allows. The pointer is not used after the wait, and
    // `again` is held by value so that it lasts through it.
    const float wait = *delay;
    *delay = std::min(*delay * 2, kRetryMaxSeconds);
    co_await engine::WaitRealtime(wait);
    again();
}

// An open id or WeChat code that is absent is sent as an empty text. The outcome comes back
// through OnBindWechat or, as "bindWxOpenid", through OnRequestFailed.
void RqServerHelper::BindWechat() {
    if (RqServerManager* transport = Transport())
        transport->RequestBindWechat(Record().playerId, Record().openId.value_or(""),
                                     PlatformManager::GetWechatCode().value_or(""));
}

void RqServerHelper::OnBindWechat(int playerId) {
    // Ends the back-off of an earlier failure, and with it a repeat that is still waiting and
    // would bind once more.
    g_helper->bindRetryDelay = kRetryFirstSeconds;
    _bindRetry.Stop();
    UserGameData& record = Record();
    // Applies only when one real player replaces another. From id 0, which is no player yet, the
    // unsent credits are kept and go to the new id.
    if (record.playerId != 0 && playerId != record.playerId &&
        (record.unsentCash > 0 || record.unsentVideos > 0)) {
        // The game goes on as an earlier player: what this one earned stays with this one's record on the
        // server as far as it arrived, and is not sent as the other's.
        engine::log::Warn(
            "RqServerHelper: player {0} becomes {1}; {2} fen and {3} videos unconfirmed are dropped",
            record.playerId, playerId, record.unsentCash, record.unsentVideos);
        // Leaves the confirmed part: of 500 fen with 120 unsent, 380 remain. They stand until the
        // new player's data arrive and replace them. The amounts and their unsent parts must
        // change together, as the confirmed part is always taken as their difference.
        record.totalCash -= record.unsentCash;
        record.videoNum -= record.unsentVideos;
        record.unsentCash = record.unsentVideos = 0;
    }
    // Makes an answer still on its way for the former player stale, so its balance is not taken
    // for this one's. It has to come before GetPlayerData below, which remembers the count for its
    // own answer.
    if (playerId != record.playerId) ++g_helper->balanceChanges;
    record.playerId = playerId;
    // A seed held for the former id no longer counts, because HeldGameSeed compares the id stored
    // with it.
    RequestGameSeed();
    GetPlayerData();
    GetWithdrawConfig();
    GetWeeklyRankWithdrawConfig();
    bindWechatEvent().Invoke();
}

void RqServerHelper::RequestGameConfig() {
    // Built without the player id, so it can go out before a log-in is answered.
    OrderedJson request = NewRequest("getGameConfig", false);
    const OrvoFramework::RqServerSetup& setup = RqServerManager::setup();
    request["packagename"] = setup.packageName;
    request["channel"] = setup.channel;
    request["version"] = RqServerManager::VersionNumber(setup.versionName);
    SendRetrying(std::move(request), [](const OrderedJson& answer) {
        // An answer without "gameConfig" leaves the present configuration in use. Otherwise the
        // member is written back to text, the form the holder takes it in.
        const OrderedJson* config = json::Find(answer, "gameConfig");
        if (!config) return;
        if (Puzzle::GameConfigManager* holder = Puzzle::GameConfigManager::TryInstance())
            holder->OnReceiveRemoteConfig(json::Write(*config));
    });
}

// ---- server clock -----------------------------------------------------------------------------------

void RqServerHelper::GetServerTime(std::function<void(engine::DateTime)> callback,
                                   std::function<void(const std::string&)> failCallback) {
    // With the third callback left empty, an answer that holds no readable stamp calls neither of
    // the two given here; a caller must not count on one of them running.
    SendServerTimeStamp(std::move(callback), std::move(failCallback), {});
}

// Exactly one callback belongs to each outcome: a readable stamp, an answer without one, or a
// failed exchange. ServerClock passes all three, because it waits until one has run.
void RqServerHelper::SendServerTimeStamp(std::function<void(engine::DateTime)> callback,
                                         std::function<void(const std::string&)> failCallback,
                                         Callback noStampCallback) {
    Send(
        NewRequest("serverTimeStamp"),
        [callback = std::move(callback), noStampCallback](const OrderedJson& answer) {
            const OrderedJson* member = json::Find(answer, "timestamp");
            std::optional<int64_t> ms;
            if (member) {
                engine::log::Info(
                    "timestamp:{0}",
                    RqServerManager::LogText(member->is_string() ? TextOf(*member) : json::Write(*member)));
                ms = ReadStamp(*member);
                if (!ms)
                    engine::log::Warn("RqServerHelper: unreadable timestamp {0}",
                                      RqServerManager::LogText(json::Write(*member)));
            }
            if (!ms) {
                // Covers both a missing member and an unreadable one; only the second is logged
                // above.
                if (noStampCallback) noStampCallback();
                return;
            }
            if (callback) callback(OrvoFramework::TimeManager::GetTime(*ms));
        },
        [failCallback = std::move(failCallback)](const std::string& error) {
            if (failCallback) failCallback(error);
        });
}

engine::Routine RqServerHelper::ServerClock() {
    // The answer slot is shared with the callbacks, which may run after this routine was stopped; the
    // waits capture a plain pointer only.
    struct Exchange {
        // Either member ends the wait below. `failed` stands for a failed exchange and for an
        // answer without a stamp alike, since both lead to the same repeat.
        std::optional<engine::DateTime> stamp;
        bool failed = false;
    };
    float retryDelay = kClockRetryFirstSeconds;
    for (;;) {
        const double startTime = world().time().time;
        // A new slot for each attempt, so a late answer to an earlier request cannot pass for the
        // answer to this one.
        auto exchange = std::make_shared<Exchange>();
        // The shared pointer in this routine's frame keeps the slot alive while the plain pointer
        // is in use.
        Exchange* slot = exchange.get();
        SendServerTimeStamp([exchange](engine::DateTime stamp) { exchange->stamp = stamp; },
                            [exchange](const std::string&) { exchange->failed = true; },
                            [exchange] { exchange->failed = true; });
        co_await engine::WaitUntil([slot] { return slot->stamp.has_value() || slot->failed; });
        if (slot->stamp) {
            // The whole wait is added to the stamp, as the answer left the server somewhere in it.
            const double waited = world().time().time - startTime;
            // With the request sent at 10.0 s and the answer seen at 10.8 s, 0.8 s is added to the
            // stamp. The clock may thus be ahead by the time the stamp took to arrive less than
            // the whole wait, but not behind by it.
            g_helper->now = slot->stamp->AddSeconds(waited);
            g_helper->hasServerTime = true;
            break;
        }
        engine::log::Warn("RqServerHelper: server time not received; asking again in {0} s", retryDelay);
        co_await engine::WaitRealtime(retryDelay);
        // The repeats have no limit, only the delay has; the loop is left by a stamp alone.
        retryDelay = std::min(retryDelay * 2, kClockRetryMaxSeconds);
    }
    // Whole seconds are counted from the arrival, so frame overshoot does not add up to a slow clock.
    const engine::DateTime base = g_helper->now;
    // From here on the clock runs on real time from this fixed point, and `base` is not changed
    // again.
    const double arrival = world().time().realtimeSinceStartup;
    for (int64_t seconds = 1;; ++seconds) {
        // For arrival at 100 s, second 3 is due at 103 s; if the loop gets here at 102.05 s it
        // waits 0.95 s, so the lateness of one wait shortens the next. After a long stall `due` is
        // not positive for several rounds, and the clock catches up without waiting.
        const double due = arrival + double(seconds) - world().time().realtimeSinceStartup;
        if (due > 0) co_await engine::WaitRealtime(float(due));
        g_helper->now = base.AddSeconds(double(seconds));
    }
}

// ---- player data ------------------------------------------------------------------------------------

void RqServerHelper::GetPlayerData() {
    OrderedJson request = NewRequest("getPlayerData");
    request["info"] = UserDataKey::GetKeysJsonArray();
    // Taken at sending and compared in MergePlayerData. Taken in the answer handler it would
    // always be equal, and a credit made in between would be lost from the balance.
    const int64_t changes = g_helper->balanceChanges;
    // Serves both the transport's failure and an unusable answer, so the two share one back-off in
    // OnRequestFailed.
    auto failed = [](const std::string& error) {
        if (RqServerHelper* helper = TryInstance()) helper->OnRequestFailed("getPlayerData", error);
    };
    Send(
        std::move(request),
        [changes, failed](const OrderedJson& answer) {
            const OrderedJson* code = json::Find(answer, "ec");
            const std::optional<int> ec = code ? json::AsInteger<int>(*code) : std::nullopt;
            const OrderedJson* data = json::Find(answer, "data");
            // Compared as an optional: a missing or unreadable code is unequal to 0 and counts as
            // a failure as well.
            if (ec != 0 || !data || data->is_null()) {
                if (ec && *ec != 0) engine::log::Warn("获取玩家信息-ec:{0}", *ec);
                failed(ec ? "ec " + std::to_string(*ec) : std::string("no result code"));
                return;
            }
            std::optional<int64_t> revision;
            if (const OrderedJson* member = json::Find(answer, "revision"))
                revision = json::AsInteger<int64_t>(*member);
            RqServerHelper* helper = TryInstance();
            if (!helper) return;
            // Set back only for usable data, so answers with an error code keep lengthening the
            // delay.
            g_helper->dataRetryDelay = kRetryFirstSeconds;
            helper->MergePlayerData(*data, revision, changes);
        },
        failed);
}

void RqServerHelper::OnPlayerData(const OrderedJson& data) {
    // Data that come this way have no revision and no moment of sending to compare, so the present
    // count is passed; only a credit in flight can then make them stale.
    MergePlayerData(data, std::nullopt, g_helper->balanceChanges);
}

void RqServerHelper::MergePlayerData(const OrderedJson& data, std::optional<int64_t> revision,
                                     int64_t changes) {
    // Goes through the answer member by member and settles each against the record and the
    // platform. Being stale holds back only the balance and the video count; all other members are
    // still taken.
    UserGameData& record = Record();
    // An answer read before a change made here since (a credit, a withdrawal) or before a change the
    // server has confirmed since holds an old balance: the record's is newer. One read while a credit is
    // on its way cannot tell whether it holds it: the credit's own answer settles the balance.
    const bool stale = changes != g_helper->balanceChanges || (revision && *revision < g_helper->revision) ||
                       g_helper->creditInFlight;
    if (stale)
        engine::log::Info(
            "RqServerHelper: the player data crossed a change of the balance; the record's kept");
    // Tell a member that is missing from one that is there. A null one is dealt with inside the
    // loop, a missing one after it, and both end in an upload of the record's value.
    bool sawBestScore = false, sawWeeklyBest = false, sawRankTotalPay = false;
    // Data that are no object skip the loop but not what follows: the three uploads, the arrival
    // flag and the credits.
    if (data.is_object()) {
        for (const auto& [key, value] : data.items()) {
            if (key == UserDataKey::kNickName) {
                // The platform's name wins over the server's and is uploaded when the two differ.
                // Without one the record gets the anonymous name followed by the player id, and
                // the server's name is not used.
                const std::string host = PlatformManager::GetNickName().value_or("");
                if (!host.empty() && SameText(value, host)) {
                    record.nickName = host;
                } else if (host.empty()) {
                    record.nickName = kAnonymousName + std::to_string(record.playerId);
                } else {
                    UploadUserData(UserDataKey::kNickName, host, false);
                    record.nickName = host;
                }
            } else if (key == UserDataKey::kAvatarUrl) {
                // As with the name, the platform's picture wins and is uploaded when it differs.
                // Without one the record's own address stays as it is.
                const std::string host = PlatformManager::GetAvatarUrl().value_or("");
                if (!host.empty() && SameText(value, host)) {
                    record.avatarUrl = host;
                } else if (!host.empty()) {
                    record.avatarUrl = host;
                    UploadUserData(UserDataKey::kAvatarUrl, host, false);
                }
            } else if (key == UserDataKey::kTotalScore) {
                record.totalScore = IntOf(value);
            } else if (key == UserDataKey::kLoginDay) {
                record.loginDay = IntOf(value);
            } else if (key == UserDataKey::kContinuousLoginDay) {
                record.continuousLoginDay = IntOf(value);
            } else if (key == UserDataKey::kTotalCash) {
                // The server's confirmed balance plus what it has not confirmed yet.
                if (!stale) {
                    // The figure held for an oversized answer is the confirmed part, not the whole
                    // balance, since the unsent part is added in the next line. A server figure of
                    // 1000 fen with 50 unsent gives 1050.
                    const int confirmed = FenOf(value, "totalcash", record.totalCash - record.unsentCash);
                    record.totalCash = std::min(confirmed + record.unsentCash, kMaxFen);
                }
            } else if (key == UserDataKey::kTotalPay) {
                record.totalPay = FenOf(value, "totalpay", record.totalPay);
            } else if (key == UserDataKey::kVideoNum) {
                // Read here and not with IntOf, so that an unreadable count leaves the record's
                // alone instead of setting it to 0. The upper bound is lowered by the unsent
                // videos so that the sum stays within kMaxCount.
                const std::optional<int> counted = json::AsInteger<int>(value);
                if (!stale && counted && *counted >= 0 &&
                    *counted <= UserGameDataManager::kMaxCount - record.unsentVideos)
                    record.videoNum = *counted + record.unsentVideos;
            } else if (key == UserDataKey::kWithdrawRecord) {
                const OrderedJson* flags = json::Find(value, "cash");
                // Passes over this member only; the loop goes on, and the arrival flag after it is
                // still reached.
                if (!flags || !flags->is_array()) continue;
                // The record's list keeps its own length: surplus flags are dropped, and entries
                // for which the server sent none keep their value.
                const size_t kept = std::min(flags->size(), record.withdrawRecord.size());
                if (flags->size() > kept)
                    engine::log::Warn("RqServerHelper: {0} tier flags received, {1} kept", flags->size(),
                                      kept);
                for (size_t i = 0; i < kept; ++i) record.withdrawRecord[i] = IntOf((*flags)[i]);
            } else if (key == UserDataKey::kHistoryRankIndex) {
                if (!value.is_object()) continue;
                for (const auto& [rankKey, rankValue] : value.items()) {
                    // The object mixes two things: "date" is the week's date, and any other key is
                    // a leaderboard's name with the player's place as its value. So a key with the
                    // value 7 sets that name and index 7.
                    if (rankKey != "date") {
                        record.rankHistory.rankName = rankKey;
                        record.rankHistory.index = IntOf(rankValue);
                        continue;
                    }
                    engine::DateTime date;
                    if (!engine::DateTime::TryParse(TextOf(rankValue), date)) {
                        // Skipped rather than ending the merge: the arrival flag must still be set.
                        engine::log::Warn("RqServerHelper: unreadable settlement date {0}",
                                          json::Write(rankValue));
                        continue;
                    }
                    // Ticks are compared so that the same ranking, received again at a later
                    // log-in, does not bring back a notice already shown. Only a different date
                    // clears the flag.
                    if (date.ticks() != record.rankHistory.recordDate) {
                        record.rankHistory.recordDate = date.ticks();
                        record.rankHistory.isShowSettlement = false;
                    }
                }
            } else if (key == UserDataKey::kBestScore) {
                sawBestScore = true;
                // The best never falls: a lower figure from the server is not a reason to forget one.
                if (value.is_null())
                    UploadUserData(UserDataKey::kBestScore, record.bestScore, true);
                else
                    record.bestScore =
                        std::clamp(IntOf(value), record.bestScore, UserGameDataManager::kMaxCount);
            } else if (key == UserDataKey::kWeeklyBestScore) {
                sawWeeklyBest = true;
                if (value.is_null()) {
                    UploadUserData(UserDataKey::kWeeklyBestScore, record.weeklyBest, true);
                } else {
                    // The server reads 0 in a new week; a figure out of range is ignored.
                    const int weekly = IntOf(value);
                    // A lower weekly figure is accepted, unlike for the best score, and the best
                    // is then raised to it if need be. A weekly 800 against a best of 700 makes
                    // both 800.
                    if (weekly >= 0 && weekly <= UserGameDataManager::kMaxCount) record.weeklyBest = weekly;
                    record.bestScore = std::max(record.bestScore, record.weeklyBest);
                }
            } else if (key == UserDataKey::kRankTotalPay) {
                sawRankTotalPay = true;
                // The leaderboard's copy of the total paid follows the record, never the other way
                // round; an unreadable value is replaced like a differing one.
                std::optional<int> server = json::AsInteger<int>(value);
                if (!server || *server != record.totalPay)
                    UploadUserData(UserDataKey::kRankTotalPay, record.totalPay, true);
            }
        }
    }
    // A leaderboard value the server does not hold at all is uploaded as for a null one.
    if (!sawBestScore) UploadUserData(UserDataKey::kBestScore, record.bestScore, true);
    if (!sawWeeklyBest) UploadUserData(UserDataKey::kWeeklyBestScore, record.weeklyBest, true);
    if (!sawRankTotalPay) UploadUserData(UserDataKey::kRankTotalPay, record.totalPay, true);
    // Set after the members are merged, so code that sees the flag finds the received values in
    // the record.
    UserGameDataManager::isGetPlayerData() = true;
    SendCreditsSoon();
}

// ---- credits ----------------------------------------------------------------------------------------

void RqServerHelper::Credit(int fen, int videos) {
    UserGameDataManager* holder = UserGameDataManager::TryInstance();
    UserGameData& record = holder->data;
    // Negative amounts become 0, and the sum stops at the cap: with 100 fen left below kMaxFen, a
    // credit of 250 adds 100. Only what was really added goes into the unsent part, so the
    // difference of the two stays the confirmed balance.
    fen = std::clamp(fen, 0, kMaxFen - record.totalCash);
    videos = std::clamp(videos, 0, UserGameDataManager::kMaxCount - record.videoNum);
    record.totalCash += fen;
    record.unsentCash += fen;
    record.videoNum += videos;
    record.unsentVideos += videos;
    // Marks a player data request already under way as stale, since its answer was asked for
    // before this credit.
    ++g_helper->balanceChanges;
    // Written down at once: a crash or a killed app must not lose a credit, nor its sending.
    holder->Save();
    if (RqServerHelper* helper = TryInstance()) helper->SendCreditsSoon();
}

// The one test for work left, used to start the sender and to keep its loop going.
bool RqServerHelper::HasUnsentCredits() {
    const UserGameData& record = Record();
    return record.unsentCash > 0 || record.unsentVideos > 0;
}

void RqServerHelper::SendCreditsSoon() {
    // At most one sender runs. A credit made while it is busy needs no second one, as its loop
    // looks at the record again after each exchange.
    if (!g_helper->loggedIn || !HasUnsentCredits() || _credits.IsRunning()) return;
    g_helper->creditInFlight = false;  // no sender runs: none of its credits is on its way
    _credits = StartRoutine(SendCredits());
}

engine::Routine RqServerHelper::SendCredits() {
    // The outcome slot is shared with the callbacks, which may run after this routine was stopped.
    struct Outcome {
        // `done` ends the wait for either result; `ok` is set only by an answer with code 0. The
        // optionals stay empty for members the server left out.
        bool done = false;
        bool ok = false;
        std::optional<bool> counted;
        std::optional<int64_t> count, revision, balance;
    };
    float delay = kRetryFirstSeconds;
    while (g_helper->loggedIn && HasUnsentCredits()) {
        UserGameData& record = Record();
        // Videos go first and one per request; the balance is sent when none is left.
        const bool video = record.unsentVideos > 0;
        // Which video of the player this is, counted from 1: the server counts it once.
        const int ordinal = record.videoNum - record.unsentVideos + 1;
        // The whole balance is reported, not the increase, so a repeat after a lost answer cannot
        // add it twice.
        const int sentCash = record.totalCash;
        // Remembered because more may be earned during the wait: with 50 fen unsent at sending and
        // 30 more since, confirming takes 50 off the 80 and leaves 30 for the next round.
        const int sentPart = record.unsentCash;
        OrderedJson request = NewRequest("updatePlayerData");
        if (video) {
            request["event"] = "videonum";
            request["videonum"] = ordinal;
        } else {
            OrderedJson values = OrderedJson::object();
            values[UserDataKey::kTotalCash] = sentCash;
            request["info"] = json::Write(values);
            engine::log::Info("UploadPlayerData:{0}", json::Write(values));
        }
        auto outcome = std::make_shared<Outcome>();
        Outcome* slot = outcome.get();
        // Set before the request leaves and cleared as soon as its outcome is known. In between,
        // MergePlayerData takes no balance or video count from the server.
        g_helper->creditInFlight = true;
        Send(
            std::move(request),
            [outcome](const OrderedJson& answer) {
                outcome->done = true;
                const OrderedJson* code = json::Find(answer, "ec");
                outcome->ok = code && json::AsInteger<int>(*code) == 0;
                if (const OrderedJson* m = json::Find(answer, "counted"); m && m->is_boolean())
                    outcome->counted = m->get<bool>();
                for (auto [key, target] :
                     {std::pair{"videonum", &outcome->count}, std::pair{"revision", &outcome->revision},
                      std::pair{"totalcash", &outcome->balance}})
                    if (const OrderedJson* m = json::Find(answer, key))
                        *target = json::AsInteger<int64_t>(*m);
            },
            [outcome](const std::string&) { outcome->done = true; });
        co_await engine::WaitUntil([slot] { return slot->done; });
        g_helper->creditInFlight = false;
        // The record is fetched again after the wait. Here `now` is the player record, not the
        // server clock.
        UserGameData& now = Record();
        // A missing "counted" is taken as yes. A "counted" of false still confirms video 10 if the
        // server's count has reached 10: an earlier try was counted and only its answer was lost.
        const bool held =
            slot->ok && (!video || slot->counted.value_or(true) || slot->count.value_or(0) >= ordinal);
        if (held && video) {
            now.unsentVideos = std::max(0, now.unsentVideos - 1);
            // A read begun before this confirmation may not hold the video, while the record now
            // treats it as confirmed; the count makes such an answer stale.
            ++g_helper->balanceChanges;
            engine::log::Info("RqServerHelper: video {0} confirmed", ordinal);
        } else if (held) {
            // Only ever raised, so an older answer cannot lower it and let data read before this
            // balance through.
            if (slot->revision) g_helper->revision = std::max(g_helper->revision, *slot->revision);
            now.unsentCash = std::max(0, now.unsentCash - sentPart);
            // Without a "totalcash" in the answer the reported balance counts as accepted in full,
            // and an oversized one also falls back to it.
            const int accepted = slot->balance ? FenOf(*slot->balance, "totalcash", sentCash) : sentCash;
            if (accepted != sentCash) {
                // The server is the judge of the balance: it took less than reported.
                engine::log::Warn("RqServerHelper: balance {0} fen reported, {1} accepted", sentCash,
                                  accepted);
                // What was earned during the wait is kept on top: 1000 fen reported, 800 accepted
                // and 30 earned since give 830.
                now.totalCash = std::min(accepted + now.unsentCash, kMaxFen);
            }
            ++g_helper->balanceChanges;
            engine::log::Info("RqServerHelper: balance {0} fen confirmed", accepted);
        }
        if (held) {
            // Saved after each confirmation, so that the next run does not send again what the
            // server already holds.
            if (UserGameDataManager* holder = UserGameDataManager::TryInstance()) holder->Save();
            delay = kRetryFirstSeconds;
            // Skips the back-off: the next video or the balance follows at once, and the loop ends
            // when nothing is unsent.
            continue;
        }
        engine::log::Warn("RqServerHelper: {0} not confirmed; sent again in {1} s",
                          video ? "video " + std::to_string(ordinal) : std::string("balance"), delay);
        // Nothing in the record was changed, so the next round builds the request afresh. A video
        // keeps its ordinal, and the balance is sent with whatever has been earned by then.
        co_await engine::WaitRealtime(delay);
        delay = std::min(delay * 2, kRetryMaxSeconds);
    }
}

void RqServerHelper::OnCustomData(const std::string& text) {
    // Text that cannot be parsed, or that holds something other than an object, changes nothing
    // and is only logged.
    std::optional<OrderedJson> parsed = json::Parse(text);
    if (!parsed || !parsed->is_object()) {
        engine::log::Warn("RqServerHelper: custom data is not a JSON object: {0}",
                          RqServerManager::LogText(text));
        return;
    }
    UserGameData& record = Record();
    for (const auto& [key, value] : parsed->items()) {
        // These names are the platform's and are written out here; the upload uses the server's
        // key for the same value. Members with other names are passed over.
        if (key == "kNickName") {
            record.nickName = TextOf(value);
            UploadUserData(UserDataKey::kNickName, value, false);
        } else if (key == "kAvatarUrl") {
            record.avatarUrl = TextOf(value);
            UploadUserData(UserDataKey::kAvatarUrl, value, false);
        }
    }
}

void RqServerHelper::UploadUserData(const std::string& key, const OrderedJson& value, bool isRank) {
    // The value goes out as JSON inside a text member: one object with this single key, written to
    // a string.
    OrderedJson values = OrderedJson::object();
    values[key] = value;
    const std::string text = json::Write(values);
    engine::log::Info("UploadPlayerData:{0}", RqServerManager::LogText(text));
    // Absolute values (a name, a best, a total): sending one again changes nothing.
    OrderedJson request = NewRequest("updatePlayerData");
    // The member decides how the server treats the value: leaderboard values travel under
    // "rankInfo", plain player data under "info".
    request[isRank ? "rankInfo" : "info"] = text;
    SendRetrying(std::move(request), [](const OrderedJson&) {});
}

void RqServerHelper::UploadVideoEvent() {
    if (RqServerManager* transport = Transport()) transport->RequestUploadVideoEvent(Record().playerId);
}

// The result is only logged. A refusal is an answer like any other to SendRetrying and is
// therefore not sent again; only a failed exchange is.
void RqServerHelper::VerifyGame(const std::string& log, int score) {
    OrderedJson request = NewRequest("verifyGame");
    request["log"] = log;
    request["score"] = score;
    // Sent again when lost: the server verifies a game once and refuses a repeat.
    SendRetrying(std::move(request), [score](const OrderedJson& answer) {
        const OrderedJson* code = json::Find(answer, "ec");
        if (code && json::AsInteger<int>(*code) == 0)
            engine::log::Info("RqServerHelper: the game of score {0} is verified", score);
        else
            engine::log::Warn("RqServerHelper: the game of score {0} is not verified: {1}", score,
                              RqServerManager::LogText(json::Write(answer)));
    });
}

namespace {
// The held seed in the preference store: "<player id> <16 hex digits>", so that it outlives the run and
// the first game of the next one is ranked too.
std::optional<std::uint64_t> HeldGameSeed() {
    const std::string held =
        OrvoFramework::SaveStoreService::Store().preferences().Get(RqServerHelper::kGameSeedKey);
    // For player 42 the text "42 00000000000000ff" is split at index 2, the id matches, 19 - 2 - 1
    // gives the 16 digits needed, and the result is 255. An empty text, another id or another
    // length gives no seed.
    const size_t space = held.find(' ');
    if (space == std::string::npos || held.substr(0, space) != std::to_string(Record().playerId) ||
        held.size() - space - 1 != 16)
        return std::nullopt;
    return rules::ParseHex64(std::string_view(held).substr(space + 1));
}
}  // namespace

void RqServerHelper::RequestGameSeed() {
    // Does nothing while a seed for this player is held or there is no player yet, so it can be
    // called freely at log-in, after a binding and whenever a seed is taken.
    if (!Transport() || Record().playerId <= 0 || HeldGameSeed()) return;
    // Remembered for the answer: if the player has changed by then, the seed belongs to the former
    // one and is dropped.
    const int playerId = Record().playerId;
    // Asked again when lost: a seed more issued to the player is only forgotten by the server later.
    SendRetrying(NewRequest("gameSeed"), [playerId](const OrderedJson& answer) {
        const OrderedJson* seed = json::Find(answer, "seed");
        // Exactly 16 characters are asked for, as HeldGameSeed would refuse any other length when
        // reading it back.
        if (!seed || !seed->is_string() || seed->get_ref<const std::string&>().size() != 16) return;
        if (!rules::ParseHex64(seed->get_ref<const std::string&>()) || Record().playerId != playerId) return;
        OrvoFramework::SaveStoreService::Store().preferences().Set(
            kGameSeedKey, std::to_string(playerId) + " " + seed->get_ref<const std::string&>());
    });
}

std::optional<std::uint64_t> RqServerHelper::TakeGameSeed() {
    std::optional<std::uint64_t> seed = HeldGameSeed();
    // Deleted before the next one is requested, for two reasons: a seed is handed out once, and
    // RequestGameSeed would return at once if it still found this one.
    if (seed) OrvoFramework::SaveStoreService::Store().preferences().Delete(kGameSeedKey);
    RequestGameSeed();
    // Empty when none was held; the request just made then serves a later call, not this one.
    return seed;
}

// ---- withdrawals ------------------------------------------------------------------------------------

void RqServerHelper::GetWithdrawConfig() {
    OrderedJson request = NewRequest("getWithdrawConfig");
    request["packagename"] = PackageName();
    SendRetrying(std::move(request), [](const OrderedJson& answer) {
        const OrderedJson* tiers = json::Find(answer, "withdrawConfig");
        if (!tiers || !tiers->is_object()) return;
        // Collected completely and then handed over in one piece, so the manager gets the whole
        // set of tiers and not a partly filled one.
        std::vector<WithdrawConfig> configs;
        for (const auto& [id, tier] : tiers->items()) {
            WithdrawConfig config;
            // The tier's id is the member's name in the object, not a value inside it.
            config.id = id;
            config.cash = FenMember(tier, "cash");
            config.loginDayLimit = json::Int(tier, "logindaylimit");
            config.videoNumLimit = json::Int(tier, "videonumlimit");
            config.totalScoreLimit = json::Int(tier, "levellimit");
            configs.push_back(std::move(config));
        }
        if (RedPackManager* cash = RedPackManager::TryInstance()) cash->SetConfigs(std::move(configs));
    });
}

bool RqServerHelper::WithdrawCash(int id, Callback successCallback) {
    // One withdrawal at a time. A refused call leaves the stored callback alone, which still
    // belongs to the withdrawal under way.
    if (g_helper->withdrawing) {
        engine::log::Info("withdraw: tier {0} not sent, a withdrawal is in flight", id);
        return false;
    }
    RqServerManager* transport = Transport();
    if (!transport) return false;
    // Callback and flag are in place before the request goes out, so that the outcome finds them.
    g_helper->withdrawSuccessCallback = std::move(successCallback);
    g_helper->withdrawing = true;
    // An answer the transport does not pass on (an unexpected "ec") would leave the flag set for good:
    // it lapses a little after the exchange's own time-out.
    if (RqServerHelper* self = TryInstance()) {
        // A guard left from an earlier withdrawal would clear the flag in the middle of this one.
        self->_withdrawGuard.Stop();
        self->_withdrawGuard = self->StartRoutine(self->WithdrawGuard(transport->timeoutSeconds() + 1));
    }
    transport->RequestWithdrawCash(Record().playerId, Record().openId.value_or(""), id);
    engine::log::Info("withdraw: sent tier {0}", id);
    // Means sent, not accepted: the outcome comes through OnWithdrawCash.
    return true;
}

// Waits one second longer than the transport's time-out, so an ordinary time-out is reported first
// and stops this routine. If it does run to its end, only the flag is cleared; the stored callback
// is not called.
engine::Routine RqServerHelper::WithdrawGuard(double seconds) {
    co_await engine::WaitRealtime(float(seconds));
    if (g_helper->withdrawing)
        engine::log::Warn("withdraw: no outcome arrived, a new withdrawal may be sent");
    g_helper->withdrawing = false;
}

bool RqServerHelper::IsWithdrawing() {
    return g_helper->withdrawing;
}

std::optional<std::string> RqServerHelper::WithdrawTip(int status) {
    // Only status 0 has no tip. A status not listed gets the general failure text, so a refusal
    // always tells the player something.
    switch (status) {
        case -1:
            return "超过该门槛提现次数上限!";
        case -2:
            return "累计登录天数不够!";
        case -3:
            return "观看视频次数不够!";
        case -4:
            return "游戏等级不够!";
        case -5:
            return "余额不足!";
        case -6:
            return "超过该门槛提现总金额上限!";
        case RqServerManager::kTransportFailureStatus:
            return "网络错误！请稍后重试！";
        case 0:
            return std::nullopt;
        default:
            return kWithdrawFailedTip;
    }
}

void RqServerHelper::OnWithdrawCash(int status, int balance, int totalPay, const std::string& orderId) {
    // Cleared first, so that the success callback below can start another withdrawal without being
    // turned away.
    g_helper->withdrawing = false;
    _withdrawGuard.Stop();
    // A failed exchange comes here too, as kTransportFailureStatus; in either case the record is
    // left as it was.
    if (status != 0) {
        engine::log::Warn("withdraw: refused, status {0}", status);
        if (std::optional<std::string> tip = WithdrawTip(status)) ShowTip(*tip);
        return;
    }
    // Accepted, not paid: the server pays the order later, a first withdrawal after its review.
    engine::log::Info(
        "RqServerHelper: withdrawal accepted, order {0} (paid by the server, or first reviewed)", orderId);
    ShowTip("提现成功!");
    UserGameData& record = Record();
    // The answer's balance lacks the credits the server has not confirmed yet.
    record.totalCash = std::min(
        FenOf(balance, "totalcash", record.totalCash - record.unsentCash) + record.unsentCash, kMaxFen);
    // An oversized total keeps the present one. The value stored here is the one uploaded to the
    // leaderboard just below, so the order matters.
    record.totalPay = FenOf(totalPay, "totalpay", record.totalPay);
    // The balance has just fallen; a read asked for earlier would bring the old, higher one back.
    ++g_helper->balanceChanges;
    UploadUserData(UserDataKey::kRankTotalPay, record.totalPay, true);
    // Copied first: the callback may start the next withdrawal, which replaces it.
    if (Callback success = g_helper->withdrawSuccessCallback) success();
    TrackHelper::GetCash(RedPackManager::curGetLv(), TrackHelper::kCashNormal);
    TrackHelper::CurrentCrushLv(RedPackManager::curGetLv() + 1);
    if (!Record().isComment) StartRoutine(CommentLater());
}

void RqServerHelper::GetWithdrawRecord(
    std::function<void(const std::vector<WithdrawRecordData>&)> successCall, Callback failCall) {
    // Copied before `failCall` is moved into the answer handler, since the failure handler needs
    // it too.
    Callback onTransportFailure = failCall;
    Send(
        NewRequest("withdrawRecord"),
        [successCall = std::move(successCall), failCall = std::move(failCall)](const OrderedJson& answer) {
            for (const auto& [key, value] : answer.items()) {
                // A list under "data" means success and a negative "ec" a refusal by the server.
                // An answer with neither calls nobody.
                if (key == "data" && value.is_array()) {
                    auto list =
                        ReadList<WithdrawRecordData>(value, [](const OrderedJson& e, WithdrawRecordData& r) {
                            r.orderId = json::Int(e, "orderid");
                            r.status = json::Int(e, "status");
                            r.cash = FenMember(e, "cash");
                            r.insertTime = json::String(e, "insertTime");
                        });
                    if (successCall) successCall(list);
                } else if (key == "ec" && IntOf(value) < 0) {
                    if (failCall) failCall();
                }
            }
        },
        [onTransportFailure](const std::string&) {
            if (onTransportFailure) onTransportFailure();
        });
}

// ---- leaderboards -----------------------------------------------------------------------------------

RankData RqServerHelper::GetRankData(const OrderedJson& object) {
    // A value that is no object gives a default entry, so a page keeps its length and its order.
    RankData entry;
    if (!object.is_object()) return entry;
    for (const auto& [key, value] : object.items()) {
        if (key == "playerid") {
            entry.playerId = IntOf(value);
        } else if (key == "nickname") {
            // The substitute name uses the id read so far, so "playerid" has to come before
            // "nickname" in the object for it to carry the right number.
            entry.nickName =
                value.is_null() ? kAnonymousName + std::to_string(entry.playerId) : TextOf(value);
        } else if (key == "avatarurl") {
            entry.avatarUrl = TextOf(value);
        } else if (key == "rankIndex") {
            entry.index = IntOf(value);
        } else if (key == "value") {
            entry.value = IntOf(value);
        }
    }
    return entry;
}

void RqServerHelper::GetRank(const std::string& rankName, RankCallback callback, Callback failCallback) {
    // The player id is left out here because it is added by hand below. The page is given by its
    // first index and length; GetMyRank omits both.
    OrderedJson request = NewRequest("rankGet", false);
    request["rankName"] = rankName;
    request["playerid"] = Record().playerId;
    request["beginIndex"] = kRankBeginIndex;
    request["length"] = kRankPageLength;
    request["info"] = UserDataKey::GetRankParam();
    Send(
        std::move(request),
        [callback = std::move(callback)](const OrderedJson& answer) {
            // Stays empty when the answer has no "mine" object, which tells the callback that
            // there is no own entry, as opposed to one filled with defaults.
            std::optional<RankData> mine;
            std::vector<RankData> list;
            if (const OrderedJson* own = json::Find(answer, "mine"); own && own->is_object())
                mine = GetRankData(*own);
            if (const OrderedJson* page = json::Find(answer, "data"); page && page->is_array())
                for (const OrderedJson& element : *page) list.push_back(GetRankData(element));
            if (callback) callback(mine, list);
        },
        [failCallback = std::move(failCallback)](const std::string&) {
            if (failCallback) failCallback();
        });
}

void RqServerHelper::GetMyRank(const std::string& rankName, MyRankCallback callback) {
    OrderedJson request = NewRequest("rankGet", false);
    request["rankName"] = rankName;
    request["playerid"] = Record().playerId;
    request["info"] = UserDataKey::GetRankParam();
    // The own entry alone (the rank button's line) is a read: asked again when lost.
    SendRetrying(std::move(request), [callback = std::move(callback)](const OrderedJson& answer) {
        std::optional<RankData> mine;
        if (const OrderedJson* own = json::Find(answer, "mine"); own && own->is_object())
            mine = GetRankData(*own);
        if (callback) callback(mine);
    });
}

// ---- weekly rewards ---------------------------------------------------------------------------------

void RqServerHelper::GetWeeklyRankWithdrawConfig() {
    SendRetrying(NewRequest("getWeekRankWithdrawConfig"), [](const OrderedJson& answer) {
        const OrderedJson* boards = json::Find(answer, "withdrawConfig");
        if (!boards || !boards->is_object()) return;
        // Looked up when the answer arrives, as the manager may have gone since the request.
        Puzzle::RankManager* ranks = Puzzle::RankManager::TryInstance();
        if (!ranks) return;
        for (const auto& [rankName, brackets] : boards->items()) {
            // Replaces the brackets of each leaderboard named in the answer; the ones it does not
            // name keep theirs.
            ranks->weeklyRankConfigs[rankName] =
                ReadList<Puzzle::WeeklyRankWithdrawConfig>(brackets, [](const OrderedJson& e, auto& r) {
                    r.degree = json::Int(e, "degree");
                    r.startIndex = json::Int(e, "startIndex");
                    r.endIndex = json::Int(e, "endIndex");
                    r.cash = FenMember(e, "cash");
                    r.title = json::String(e, "title");
                });
        }
    });
}

void RqServerHelper::GetMyWeeklyRewardData(Callback listener) {
    SendRetrying(NewRequest("getWeekRankCanWithdrawData"),
                 [listener = std::move(listener)](const OrderedJson& answer) {
                     const OrderedJson* rewards = json::Find(answer, "data");
                     if (!rewards || !rewards->is_array()) return;
                     Puzzle::RankManager* ranks = Puzzle::RankManager::TryInstance();
                     if (!ranks) return;
                     // Replaced as a whole, an empty list included, so rewards the server no
                     // longer lists disappear.
                     ranks->myRewards =
                         ReadList<Puzzle::WeeklyRewardData>(*rewards, [](const OrderedJson& e, auto& r) {
                             r.rankName = json::String(e, "rankName");
                             r.rankIndex = json::Int(e, "rankIndex");
                             r.rankValue = json::Int(e, "rankValue");
                             r.reward = FenMember(e, "cash");
                             r.recordDate = json::String(e, "recordDate");
                             r.validDate = json::String(e, "validDay");
                             r.isValid = json::Int(e, "isValid") == 1;
                         });
                     // Runs after the list is replaced, so a listener can read the new rewards. It
                     // is not called when no usable answer arrives.
                     if (listener) listener();
                 });
}

void RqServerHelper::GetWeeklyWithdrawRecord(
    std::function<void(const std::vector<Puzzle::WeeklyWithdrawRecord>&)> successCall, Callback failCall) {
    // Same arrangement as in GetWithdrawRecord: the copy is for the failure handler, the original
    // goes to the answer handler.
    Callback onTransportFailure = failCall;
    Send(
        NewRequest("weekRankWithdrawRecord"),
        [successCall = std::move(successCall), failCall = std::move(failCall)](const OrderedJson& answer) {
            for (const auto& [key, value] : answer.items()) {
                if (key == "data" && value.is_array()) {
                    auto list =
                        ReadList<Puzzle::WeeklyWithdrawRecord>(value, [](const OrderedJson& e, auto& r) {
                            r.orderId = json::Int(e, "orderid");
                            r.status = json::Int(e, "status");
                            r.rankName = json::String(e, "rankName");
                            r.rankIndex = json::Int(e, "rankIndex");
                            r.cash = FenMember(e, "cash");
                            r.recordDate = json::String(e, "recordDate");
                            r.insertTime = json::String(e, "insertTime");
                        });
                    if (successCall) successCall(list);
                } else if (key == "ec" && IntOf(value) < 0) {
                    if (failCall) failCall();
                }
            }
        },
        [onTransportFailure](const std::string&) {
            if (onTransportFailure) onTransportFailure();
        });
}

std::optional<std::string> RqServerHelper::WeeklyWithdrawTip(int ec) {
    // Unlike WithdrawTip, a code not listed gives no text, and WeeklyWithdraw puts in the general
    // one.
    switch (ec) {
        case -1:
            return "缺少参数";
        case -2:
            return "该玩家不存在";
        case -3:
            return "微信openid与绑定的openid不符合";
        case -4:
            return "服务器出错";
        case -5:
            return "该排行榜不存在";
        case -6:
            return "该周排行榜记录已领取";
        case -7:
            return "超过有效领取日期";
        case -8:
            return "没有该周排行榜记录";
        default:
            return std::nullopt;
    }
}

bool RqServerHelper::WeeklyWithdraw(Callback successCall, Callback doneCall) {
    // Both checks run before anything is sent. When they fail, the player sees a tip, false is
    // returned and neither callback runs.
    Puzzle::RankManager* ranks = Puzzle::RankManager::TryInstance();
    const Puzzle::WeeklyRewardData* reward = ranks ? ranks->MyReward() : nullptr;
    if (!reward) {
        ShowTip("奖励不存在");
        return false;
    }
    // The reward is paid to WeChat: without a bound account there is no one to pay.
    if (!UserGameDataManager::Instance().IsLogin()) {
        ShowTip("请先登录微信");
        return false;
    }
    OrderedJson request = NewRequest("weekRankWithdraw");
    request["openid"] = Record().openId.value_or("");
    request["packagename"] = PackageName();
    request["rankName"] = Puzzle::RankManager::kWeeklyRankName;
    // The reward's fields are copied into the request here, so the pointer is not needed once the
    // request is on its way.
    request["rankIndex"] = reward->rankIndex;
    request["recordDate"] = reward->recordDate;
    // Shared by the answer and the failure handler, of which one runs; `doneCall` therefore
    // reports the end of the claim whatever its outcome.
    auto done = std::make_shared<Callback>(std::move(doneCall));
    // Goes through Send and not SendRetrying: a claim pays out money, so each call makes one
    // attempt and a new one is left to the player.
    Send(
        std::move(request),
        [successCall = std::move(successCall), done](const OrderedJson& answer) {
            // Called before the outcome is looked at, so it also runs for a refusal that returns
            // early below.
            if (*done) (*done)();
            // Both are gathered in the loop and judged after it, so the order of the members in
            // the answer does not matter.
            std::optional<int> code;
            std::optional<int> totalPay;
            for (const auto& [key, value] : answer.items()) {
                if (key == "ec") {
                    code = json::AsInteger<int>(value);
                } else if (key == "totalpay") {
                    totalPay = json::AsInteger<int>(value);
                } else if (key == "orderid") {
                    engine::log::Info("RqServerHelper: weekly reward paid, order {0}", IntOf(value));
                }
            }
            // A missing or unreadable code is unequal to 0 and counts as a refusal; it becomes 0
            // for the tip, which has no text of its own and so yields the general one.
            if (code != 0) {
                engine::log::Warn("RqServerHelper: weekly claim refused: {0}", json::Write(answer));
                ShowTip(WeeklyWithdrawTip(code.value_or(0)).value_or(kWeeklyWithdrawFailedTip));
                return;
            }
            // A missing or negative total leaves the record and the leaderboard as they are, while
            // the claim still counts as successful.
            if (totalPay && *totalPay >= 0) {
                Record().totalPay = FenOf(*totalPay, "totalpay", Record().totalPay);
                UploadUserData(UserDataKey::kRankTotalPay, Record().totalPay, true);
            }
            if (successCall) successCall();
            // The handler holds no pointer to the helper and looks it up here, as it may have gone
            // while the claim was under way.
            RqServerHelper* helper = TryInstance();
            if (helper && !Record().isComment) helper->StartRoutine(helper->CommentLater());
        },
        [done](const std::string& error) {
            engine::log::Warn("RqServerHelper: weekly claim failed: {0}", error);
            if (*done) (*done)();
            ShowTip(kNetworkErrorTip);
        });
    return true;
}

// ---- comment ----------------------------------------------------------------------------------------

engine::Routine RqServerHelper::CommentLater() {
    // Started after an accepted withdrawal or weekly claim while `isComment` is not set. The wait
    // leaves the success tip and the caller's own reaction on screen before the dialog opens.
    co_await engine::WaitSeconds(kCommentDelaySeconds);
    GoComment();
}

void RqServerHelper::GoComment() {
    // A missing manager and a dialog that could not be shown are treated alike: a warning is
    // logged and the game goes on.
    OrvoFramework::PopupManager* popups = OrvoFramework::PopupManager::TryInstance();
    if (!popups || !popups->ShowDialog<CommentBorderUI>())
        engine::log::Warn("RqServerHelper: the comment dialog could not be shown");
}
