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
#include "puzzle/board/HexField.h"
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
    engine::UiEvent<> bindWechatEvent;
    RqServerHelper::Callback withdrawSuccessCallback;
    bool withdrawing = false;  // a "withdraw" is sent and its answer not yet handled
    engine::DateTime now;
    bool hasServerTime = false;
};
OrvoFramework::RunLocal<HelperState> g_helper;

std::string& ServerUrlOverride() {
    static std::string url;
    return url;
}

bool& NoServer() {
    static bool none = false;
    return none;
}

UserGameData& Record() {
    return UserGameDataManager::Instance().data;
}

RqServerManager* Transport() {
    RqServerManager* transport = RqServerManager::TryInstance();
    if (!transport) engine::log::Error("RqServerHelper: the request transport is gone");
    return transport;
}

void Send(OrderedJson request, RqServerManager::ResponseCallback onAnswer,
          RqServerManager::FailCallback onFail = {}) {
    if (RqServerManager* transport = Transport())
        transport->Request(std::move(request), std::move(onAnswer), std::move(onFail));
}

// A request object holding "action" and, when asked, the player id.
OrderedJson NewRequest(const char* action, bool withPlayerId = true) {
    OrderedJson request = OrderedJson::object();
    request["action"] = action;
    if (withPlayerId) request["playerid"] = Record().playerId;
    return request;
}

int IntOf(const OrderedJson& value) {
    return json::AsInteger<int>(value).value_or(0);
}

// A money amount from the server, in fen: a negative or absurd figure is logged and kept inside
// 0..kMaxFen, so no screen ever shows a balance below 0.
int FenOf(int fen, const char* what) {
    if (fen >= 0 && fen <= RqServerHelper::kMaxFen) return fen;
    engine::log::Warn("RqServerHelper: the server sent {0} = {1} fen; taken as {2}", what, fen,
                      fen < 0 ? 0 : RqServerHelper::kMaxFen);
    return fen < 0 ? 0 : RqServerHelper::kMaxFen;
}
int FenOf(const OrderedJson& value, const char* what) {
    return FenOf(IntOf(value), what);
}
int FenMember(const OrderedJson& object, const char* key) {
    return FenOf(json::Int(object, key), key);
}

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
    OrvoFramework::RqServerSetup setup;
    setup.servers = ConstantSetting::Instance().servers;
    if (NoServer()) {
        setup.servers.clear();
    } else if (!ServerUrlOverride().empty()) {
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
    setup.storeSession = [](const std::string& token) {
        OrvoFramework::SaveStoreService::Store().preferences().Set(RqServerHelper::kSessionKey, token);
    };
    return setup;
}

template <class Record, class Fill>
std::vector<Record> ReadList(const OrderedJson& array, Fill fill) {
    std::vector<Record> list;
    if (!array.is_array()) return list;
    for (const OrderedJson& element : array) {
        Record record;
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

engine::DateTime RqServerHelper::Now() {
    return g_helper->now;
}

bool RqServerHelper::HasServerTime() {
    return g_helper->hasServerTime;
}

void RqServerHelper::SetServerUrl(std::string url) {
    ServerUrlOverride() = std::move(url);
    NoServer() = false;
}

void RqServerHelper::SetNoServer() {
    ServerUrlOverride().clear();
    NoServer() = true;
}

std::string RqServerHelper::PackageName() {
    return ConstantSetting::Instance().GetConstant("PACKAGE_NAME").value_or(kDefaultPackageName);
}

void RqServerHelper::OnEnable() {
    _customDataListener = PlatformManager::SetCustomDataEvent().AddListener(
        [this](const std::string& text) { OnCustomData(text); });
}

void RqServerHelper::OnDisable() {
    if (_customDataListener >= 0) PlatformManager::SetCustomDataEvent().RemoveListener(_customDataListener);
    _customDataListener = -1;
}

void RqServerHelper::ShowTip(const std::string& text) {
    if (auto* tips = OrvoFramework::GameTips::TryInstance()) tips->PopTips(text);
}

// ---- log-in sequence --------------------------------------------------------------------------------

void RqServerHelper::Login() {
    HelperState& state = g_helper.Get();
    state.now = engine::DateTime::Now();
    state.hasServerTime = false;
    RqServerHelper* helper = TryInstance();
    RqServerManager::Configure(PlatformSetup());
    RqServerManager* transport = Transport();
    if (!helper || !transport) return;
    transport->Init(helper);
    transport->RequestLogin(Record().playerId);
    transport->RequestCustomData();
    RequestGameConfig();
}

void RqServerHelper::OnLogin(int playerId) {
    // A seed issued to another player id is of no use to this one.
    if (Record().playerId != playerId) Puzzle::HexField::OfferServerSeed(std::nullopt);
    Record().playerId = playerId;
    RequestGameSeed();
    _clockRoutine.Stop();
    _clockRoutine = StartRoutine(ServerClock());
    GetPlayerData();
    GetWithdrawConfig();
    GetWeeklyRankWithdrawConfig();
    GetMyWeeklyRewardData();
}

void RqServerHelper::BindWechat() {
    if (RqServerManager* transport = Transport())
        transport->RequestBindWechat(Record().playerId, Record().openId.value_or(""),
                                     PlatformManager::GetWechatCode().value_or(""));
}

void RqServerHelper::OnBindWechat(int playerId) {
    if (Record().playerId != playerId) {
        Puzzle::HexField::OfferServerSeed(std::nullopt);
        Record().playerId = playerId;
        RequestGameSeed();
    }
    GetPlayerData();
    GetWithdrawConfig();
    GetWeeklyRankWithdrawConfig();
    bindWechatEvent().Invoke();
}

void RqServerHelper::RequestGameConfig() {
    OrderedJson request = NewRequest("getGameConfig", false);
    const OrvoFramework::RqServerSetup& setup = RqServerManager::setup();
    request["packagename"] = setup.packageName;
    request["channel"] = setup.channel;
    request["version"] = RqServerManager::VersionNumber(setup.versionName);
    Send(std::move(request), [](const OrderedJson& answer) {
        const OrderedJson* config = json::Find(answer, "gameConfig");
        if (!config) return;
        if (Puzzle::GameConfigManager* holder = Puzzle::GameConfigManager::TryInstance())
            holder->OnReceiveRemoteConfig(json::Write(*config));
    });
}

// ---- server clock -----------------------------------------------------------------------------------

void RqServerHelper::GetServerTime(std::function<void(engine::DateTime)> callback,
                                   std::function<void(const std::string&)> failCallback) {
    SendServerTimeStamp(std::move(callback), std::move(failCallback), {});
}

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
        std::optional<engine::DateTime> stamp;
        bool failed = false;
    };
    float retryDelay = kClockRetryFirstSeconds;
    for (;;) {
        const double startTime = world().time().time;
        auto exchange = std::make_shared<Exchange>();
        Exchange* slot = exchange.get();
        SendServerTimeStamp([exchange](engine::DateTime stamp) { exchange->stamp = stamp; },
                            [exchange](const std::string&) { exchange->failed = true; },
                            [exchange] { exchange->failed = true; });
        co_await engine::WaitUntil([slot] { return slot->stamp.has_value() || slot->failed; });
        if (slot->stamp) {
            // The whole wait is added to the stamp, as the answer left the server somewhere in it.
            const double waited = world().time().time - startTime;
            g_helper->now = slot->stamp->AddSeconds(waited);
            g_helper->hasServerTime = true;
            break;
        }
        engine::log::Warn("RqServerHelper: server time not received; asking again in {0} s", retryDelay);
        co_await engine::WaitRealtime(retryDelay);
        retryDelay = std::min(retryDelay * 2, kClockRetryMaxSeconds);
    }
    // Whole seconds are counted from the arrival, so frame overshoot does not add up to a slow clock.
    const engine::DateTime base = g_helper->now;
    const double arrival = world().time().realtimeSinceStartup;
    for (int64_t seconds = 1;; ++seconds) {
        const double due = arrival + double(seconds) - world().time().realtimeSinceStartup;
        if (due > 0) co_await engine::WaitRealtime(float(due));
        g_helper->now = base.AddSeconds(double(seconds));
    }
}

// ---- player data ------------------------------------------------------------------------------------

void RqServerHelper::GetPlayerData() {
    if (RqServerManager* transport = Transport())
        transport->RequestPlayerData(Record().playerId, UserDataKey::GetKeysJsonArray());
}

void RqServerHelper::OnPlayerData(const OrderedJson& data) {
    UserGameData& record = Record();
    bool sawBestScore = false, sawWeeklyBest = false, sawRankTotalPay = false;
    if (data.is_object()) {
        for (const auto& [key, value] : data.items()) {
            if (key == UserDataKey::kNickName) {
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
                record.totalCash = FenOf(value, "totalcash");
            } else if (key == UserDataKey::kTotalPay) {
                record.totalPay = FenOf(value, "totalpay");
            } else if (key == UserDataKey::kVideoNum) {
                record.videoNum = IntOf(value);
            } else if (key == UserDataKey::kWithdrawRecord) {
                const OrderedJson* flags = json::Find(value, "cash");
                if (!flags || !flags->is_array()) continue;
                const size_t kept = std::min(flags->size(), record.withdrawRecord.size());
                if (flags->size() > kept)
                    engine::log::Warn("RqServerHelper: {0} tier flags received, {1} kept", flags->size(),
                                      kept);
                for (size_t i = 0; i < kept; ++i) record.withdrawRecord[i] = IntOf((*flags)[i]);
            } else if (key == UserDataKey::kHistoryRankIndex) {
                if (!value.is_object()) continue;
                for (const auto& [rankKey, rankValue] : value.items()) {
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
                    if (date.ticks() != record.rankHistory.recordDate) {
                        record.rankHistory.recordDate = date.ticks();
                        record.rankHistory.isShowSettlement = false;
                    }
                }
            } else if (key == UserDataKey::kBestScore) {
                sawBestScore = true;
                if (value.is_null())
                    UploadUserData(UserDataKey::kBestScore, record.bestScore, true);
                else
                    record.bestScore = IntOf(value);
            } else if (key == UserDataKey::kWeeklyBestScore) {
                sawWeeklyBest = true;
                if (value.is_null()) {
                    UploadUserData(UserDataKey::kWeeklyBestScore, record.weeklyBest, true);
                } else {
                    record.weeklyBest = IntOf(value);
                    record.bestScore = std::max(record.bestScore, record.weeklyBest);
                }
            } else if (key == UserDataKey::kRankTotalPay) {
                sawRankTotalPay = true;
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
    UserGameDataManager::isGetPlayerData() = true;
}

void RqServerHelper::OnCustomData(const std::string& text) {
    std::optional<OrderedJson> parsed = json::Parse(text);
    if (!parsed || !parsed->is_object()) {
        engine::log::Warn("RqServerHelper: custom data is not a JSON object: {0}",
                          RqServerManager::LogText(text));
        return;
    }
    UserGameData& record = Record();
    for (const auto& [key, value] : parsed->items()) {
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
    OrderedJson values = OrderedJson::object();
    values[key] = value;
    if (RqServerManager* transport = Transport())
        transport->RequestUploadPlayerData(Record().playerId, json::Write(values), isRank);
}

void RqServerHelper::UploadVideoEvent() {
    if (RqServerManager* transport = Transport()) transport->RequestUploadVideoEvent(Record().playerId);
}

void RqServerHelper::VerifyGame(const std::string& log, int score) {
    OrderedJson request = NewRequest("verifyGame");
    request["log"] = log;
    request["score"] = score;
    Send(std::move(request), [score](const OrderedJson&) {
        engine::log::Info("RqServerHelper: the game of score {0} is verified", score);
    });
}

void RqServerHelper::RequestGameSeed() {
    if (!Transport() || Record().playerId <= 0) return;
    Send(NewRequest("gameSeed"), [](const OrderedJson& answer) {
        const OrderedJson* seed = json::Find(answer, "seed");
        if (!seed || !seed->is_string() || seed->get_ref<const std::string&>().size() != 16) return;
        if (auto value = rules::ParseHex64(seed->get_ref<const std::string&>()))
            Puzzle::HexField::OfferServerSeed(*value);
    });
}

// ---- withdrawals ------------------------------------------------------------------------------------

void RqServerHelper::GetWithdrawConfig() {
    OrderedJson request = NewRequest("getWithdrawConfig");
    request["packagename"] = PackageName();
    Send(std::move(request), [](const OrderedJson& answer) {
        const OrderedJson* tiers = json::Find(answer, "withdrawConfig");
        if (!tiers || !tiers->is_object()) return;
        std::vector<WithdrawConfig> configs;
        for (const auto& [id, tier] : tiers->items()) {
            WithdrawConfig config;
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
    if (g_helper->withdrawing) {
        engine::log::Info("withdraw: tier {0} not sent, a withdrawal is in flight", id);
        return false;
    }
    RqServerManager* transport = Transport();
    if (!transport) return false;
    g_helper->withdrawSuccessCallback = std::move(successCallback);
    g_helper->withdrawing = true;
    // An answer the transport does not pass on (an unexpected "ec") would leave the flag set for good:
    // it lapses a little after the exchange's own time-out.
    if (RqServerHelper* self = TryInstance()) {
        self->_withdrawGuard.Stop();
        self->_withdrawGuard = self->StartRoutine(self->WithdrawGuard(transport->timeoutSeconds() + 1));
    }
    transport->RequestWithdrawCash(Record().playerId, Record().openId.value_or(""), id);
    engine::log::Info("withdraw: sent tier {0}", id);
    return true;
}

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
        default:
            return std::nullopt;
    }
}

void RqServerHelper::OnWithdrawCash(int status, int balance, int totalPay, const std::string& orderId) {
    g_helper->withdrawing = false;
    _withdrawGuard.Stop();
    if (status != 0) {
        if (std::optional<std::string> tip = WithdrawTip(status)) ShowTip(*tip);
        return;
    }
    // Accepted, not paid: the server pays the order later, a first withdrawal after its review.
    engine::log::Info(
        "RqServerHelper: withdrawal accepted, order {0} (paid by the server, or first reviewed)", orderId);
    ShowTip("提现成功!");
    UserGameData& record = Record();
    record.totalCash = FenOf(balance, "totalcash");
    record.totalPay = FenOf(totalPay, "totalpay");
    UploadUserData(UserDataKey::kRankTotalPay, record.totalPay, true);
    // Copied first: the callback may start the next withdrawal, which replaces it.
    if (Callback success = g_helper->withdrawSuccessCallback) success();
    TrackHelper::GetCash(RedPackManager::curGetLv(), TrackHelper::kCashNormal);
    TrackHelper::CurrentCrushLv(RedPackManager::curGetLv() + 1);
    if (!Record().isComment) StartRoutine(CommentLater());
}

void RqServerHelper::GetWithdrawRecord(
    std::function<void(const std::vector<WithdrawRecordData>&)> successCall, Callback failCall) {
    Callback onTransportFailure = failCall;
    Send(
        NewRequest("withdrawRecord"),
        [successCall = std::move(successCall), failCall = std::move(failCall)](const OrderedJson& answer) {
            for (const auto& [key, value] : answer.items()) {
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
    RankData entry;
    if (!object.is_object()) return entry;
    for (const auto& [key, value] : object.items()) {
        if (key == "playerid") {
            entry.playerId = IntOf(value);
        } else if (key == "nickname") {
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
    OrderedJson request = NewRequest("rankGet", false);
    request["rankName"] = rankName;
    request["playerid"] = Record().playerId;
    request["beginIndex"] = kRankBeginIndex;
    request["length"] = kRankPageLength;
    request["info"] = UserDataKey::GetRankParam();
    Send(
        std::move(request),
        [callback = std::move(callback)](const OrderedJson& answer) {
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
    Send(std::move(request), [callback = std::move(callback)](const OrderedJson& answer) {
        std::optional<RankData> mine;
        if (const OrderedJson* own = json::Find(answer, "mine"); own && own->is_object())
            mine = GetRankData(*own);
        if (callback) callback(mine);
    });
}

// ---- weekly rewards ---------------------------------------------------------------------------------

void RqServerHelper::GetWeeklyRankWithdrawConfig() {
    Send(NewRequest("getWeekRankWithdrawConfig"), [](const OrderedJson& answer) {
        const OrderedJson* boards = json::Find(answer, "withdrawConfig");
        if (!boards || !boards->is_object()) return;
        Puzzle::RankManager* ranks = Puzzle::RankManager::TryInstance();
        if (!ranks) return;
        for (const auto& [rankName, brackets] : boards->items()) {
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
    Send(NewRequest("getWeekRankCanWithdrawData"), [listener =
                                                        std::move(listener)](const OrderedJson& answer) {
        const OrderedJson* rewards = json::Find(answer, "data");
        if (!rewards || !rewards->is_array()) return;
        Puzzle::RankManager* ranks = Puzzle::RankManager::TryInstance();
        if (!ranks) return;
        ranks->myRewards = ReadList<Puzzle::WeeklyRewardData>(*rewards, [](const OrderedJson& e, auto& r) {
            r.rankName = json::String(e, "rankName");
            r.rankIndex = json::Int(e, "rankIndex");
            r.rankValue = json::Int(e, "rankValue");
            r.reward = FenMember(e, "cash");
            r.recordDate = json::String(e, "recordDate");
            r.validDate = json::String(e, "validDay");
            r.isValid = json::Int(e, "isValid") == 1;
        });
        if (listener) listener();
    });
}

void RqServerHelper::GetWeeklyWithdrawRecord(
    std::function<void(const std::vector<Puzzle::WeeklyWithdrawRecord>&)> successCall, Callback failCall) {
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
    request["rankIndex"] = reward->rankIndex;
    request["recordDate"] = reward->recordDate;
    auto done = std::make_shared<Callback>(std::move(doneCall));
    Send(
        std::move(request),
        [successCall = std::move(successCall), done](const OrderedJson& answer) {
            if (*done) (*done)();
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
            if (code != 0) {
                engine::log::Warn("RqServerHelper: weekly claim refused: {0}", json::Write(answer));
                ShowTip(WeeklyWithdrawTip(code.value_or(0)).value_or(kWeeklyWithdrawFailedTip));
                return;
            }
            if (totalPay && *totalPay >= 0) {
                Record().totalPay = FenOf(*totalPay, "totalpay");
                UploadUserData(UserDataKey::kRankTotalPay, Record().totalPay, true);
            }
            if (successCall) successCall();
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
    co_await engine::WaitSeconds(kCommentDelaySeconds);
    GoComment();
}

void RqServerHelper::GoComment() {
    OrvoFramework::PopupManager* popups = OrvoFramework::PopupManager::TryInstance();
    if (!popups || !popups->ShowDialog<CommentBorderUI>())
        engine::log::Warn("RqServerHelper: the comment dialog could not be shown");
}
