#include "server/actions/AccountActions.h"

#include "server/FraudSignals.h"
#include "server/ScoreVerification.h"
#include "server/Sessions.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/random.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include <limits>
#include "rules/MoveLog.h"
#include "rules/Stream.h"

namespace server {

using Lock = StoreConnection::Lock;

Json AccountActions::Login(WriteContext& w, const Json& request, const std::string& bearer) {
    auto playerId = json::Int(request, "playerid");
    auto version = json::Int(request, "version");
    auto channel = json::String(request, "channel");
    if (!playerId || !version || !channel || channel->size() > kMaxTextMember) return Answer(ec::kMissing);
    const std::int64_t now = w.now;
    const std::int64_t today = _s.calendar.DayOf(now);
    SessionStore sessions(w.store);
    // A headerless login where the configuration allows it keeps the id as the protocol always did, and
    // issues nothing (such a peer cannot send a session back).
    const bool sessionless = bearer.empty() && _s.config.sessions.allowSessionless;
    std::optional<PlayerRow> loaded;
    if (*playerId > 0) loaded = w.store.LoadPlayer(*playerId, Lock::kForUpdate);
    bool known = loaded.has_value();
    PlayerRow player = loaded.value_or(PlayerRow{});
    if (known && !sessionless && !sessions.CanRenew(player.id, bearer, now, _s.config.sessions)) {
        // A player made before sessions, never bound to WeChat, claims its first session here; any
        // other player must show its token (a bound one may come back through its WeChat proof).
        const bool unclaimed = sessions.Check(player.id, {}, now) == SessionStore::Match::kNone;
        if (!unclaimed || player.openId) {
            _s.warn("login as player " + std::to_string(player.id) + " without its session: a new player");
            known = false;
        }
    }
    // An unknown id (a database reset, a made-up number) gets a fresh player; ids are never handed out
    // at the client's choice.
    if (!known) {
        if (!MayMakeAccount(w)) return Answer(ec::kTooManyAccounts);
        player = PlayerRow{};
        player.id = w.store.InsertPlayer(now, *version, *channel);
        if (!w.peer.empty())
            w.store.NoteAccountAddress(player.id, sessions::Hash(signals::ClusterPrefix(w.peer)), now);
    }
    if (player.lastLoginDay != today) {
        bool consecutive = player.lastLoginDay && *player.lastLoginDay == today - 1;
        player.loginDay += 1;
        player.continuousLoginDay = consecutive ? player.continuousLoginDay + 1 : 1;
    }
    w.store.UpdateLogin(player.id, *version, *channel, player.loginDay, player.continuousLoginDay, today);
    std::optional<std::string> token;
    if (!sessionless) {
        token = sessions.Issue(player.id, now, _s.config.sessions);
        if (!token) return Answer(ec::kServerError);
    }
    w.Remember(_s.boards, player);
    Json answer = Answer(ec::kOk);
    answer["playerid"] = player.id;
    if (token) answer["session"] = *token;
    return answer;
}

std::string AccountActions::AccountAddress(const std::string& peer) {
    // One IPv6 host usually holds a whole /64 and may take any address of it: the limit counts the
    // prefix. An IPv4 address mapped into IPv6 is that IPv4 address.
    in6_addr v6{};
    if (inet_pton(AF_INET6, peer.c_str(), &v6) != 1) return peer;
    char text[INET6_ADDRSTRLEN] = {};
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
        return text;
    }
    std::fill(v6.s6_addr + 8, v6.s6_addr + 16, std::uint8_t{0});
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}

bool AccountActions::MayMakeAccount(WriteContext& w) {
    const std::int64_t perHour = _s.config.newAccountsPerAddressHour;
    const std::int64_t perDay = _s.config.newAccountsPerAddressDay;
    // The server's own work and callers that know no address are not limited.
    if (w.peer.empty() || (perHour == 0 && perDay == 0)) return true;
    constexpr std::int64_t kHourMs = 3'600'000;
    // Counted before the check: a refused login is undone with its request, so it does not count.
    const std::string address = AccountAddress(w.peer);
    const NewAccountCounts counts = w.store.CountNewAccount(sessions::Hash(address), w.now / kHourMs);
    if ((perHour == 0 || counts.hour <= perHour) && (perDay == 0 || counts.day <= perDay)) return true;
    std::int64_t refused = 0;
    {
        std::lock_guard lock(_refusedMutex);
        ++_refusedSince;
        const auto now = std::chrono::steady_clock::now();
        if (now - _refusedLoggedAt >= std::chrono::seconds(10)) {
            _refusedLoggedAt = now;
            refused = std::exchange(_refusedSince, 0);
        }
    }
    if (refused > 0) {
        _s.warn("new player refused for " + address + " (" + std::to_string(counts.hour - 1) +
                " this hour, " + std::to_string(counts.day - 1) + " in 24 hours from that address; " +
                std::to_string(refused) + " refused since the last note)");
    }
    return false;
}

Json AccountActions::GetPlayerData(WriteContext& w, const Json& request) {
    auto playerId = json::Int(request, "playerid");
    auto info = json::String(request, "info");
    if (!playerId || !info) return Answer(ec::kMissing);
    Json keys;
    if (info->empty()) {
        keys = Json::array({"openid", "totalcash", "totalpay", "loginday", "continuousloginday", "videonum",
                            "maxlevel", "withdrawalrecord", "historyRankIndex"});
    } else {
        auto parsed = json::Parse(*info);
        if (!parsed || !parsed->is_array() || parsed->size() > 64) return Answer(ec::kMissing);
        keys = std::move(*parsed);
    }
    const std::optional<PlayerRow> found = w.store.LoadPlayer(*playerId, Lock::kNone);
    if (!found) return Answer(ec::kNoPlayer);
    const PlayerRow& player = *found;
    const std::int64_t week = _s.calendar.WeekOf(w.now);
    auto textOrNull = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };

    bool readsBalance = false;
    Json data = Json::object();
    for (const Json& keyValue : keys) {
        if (!keyValue.is_string()) return Answer(ec::kMissing);
        const std::string& key = keyValue.get_ref<const std::string&>();
        // The open id is never handed out: it reads null like an unknown key.
        if (key == "nickname") {
            data[key] = textOrNull(player.nickName);
        } else if (key == "avatarurl") {
            data[key] = textOrNull(player.avatarUrl);
        } else if (key == "maxlevel") {
            data[key] = player.maxLevel;
        } else if (key == "totalcash") {
            data[key] = player.totalCash;
            readsBalance = true;
        } else if (key == "totalpay" || key == "totalPay") {
            // The withdrawn total is the server's own figure, also as leaderboard value.
            data[key] = player.totalPay;
        } else if (key == "videonum") {
            data[key] = player.videoNum;
        } else if (key == "loginday") {
            data[key] = player.loginDay;
        } else if (key == "continuousloginday") {
            data[key] = player.continuousLoginDay;
        } else if (key == "withdrawalrecord") {
            const std::vector<std::int64_t> taken = w.store.TiersTaken(player.id);
            Json flags = Json::array();
            for (const WithdrawTier& tier : _s.config.tiers) {
                flags.push_back(std::find(taken.begin(), taken.end(), tier.id) != taken.end() ? 1 : 0);
            }
            data[key] = Json{{"cash", flags}};
        } else if (key == "historyRankIndex") {
            // The player's final place on the last settled weekly board they were ranked on.
            if (!player.historyWeek) {
                data[key] = nullptr;
            } else {
                Json history = Json::object();
                history["date"] = _s.calendar.WeekDate(*player.historyWeek);
                history[kWeeklyBoard] = player.historyIndex.value_or(0);
                data[key] = std::move(history);
            }
        } else if (key == "bestScore") {
            data[key] = player.bestScore ? Json(*player.bestScore) : Json(nullptr);
        } else if (key == "weeklyBestScore") {
            // A best of an earlier week reads as 0, so the game starts the new week from nothing.
            if (!player.weeklyBest) {
                data[key] = nullptr;
            } else {
                data[key] = player.weeklyWeek == week ? *player.weeklyBest : 0;
            }
        } else {
            data[key] = nullptr;
        }
    }
    // The game now holds the refunded balance; its later reports include the refunds.
    if (readsBalance && player.refundUnseen > 0) w.store.MarkRefundSeen(player.id);
    Json answer = Answer(ec::kOk);
    answer["data"] = std::move(data);
    answer["revision"] = player.revision;
    return answer;
}

Json AccountActions::UpdatePlayerData(WriteContext& w, const Json& request) {
    auto playerId = json::Int(request, "playerid");
    if (!playerId) return Answer(ec::kMissing);
    auto event = json::String(request, "event");
    auto info = json::String(request, "info");
    auto rankInfo = json::String(request, "rankInfo");
    if (!event && !info && !rankInfo) return Answer(ec::kMissing);
    std::optional<PlayerRow> found = w.store.LoadPlayer(*playerId, Lock::kForUpdate);
    if (!found) return Answer(ec::kNoPlayer);
    PlayerRow& player = *found;

    if (event) {
        if (*event != "videonum") return Answer(ec::kMissing);
        // A rewarded video lasts at least the interval, so events that come sooner are not counted (the
        // answer is the same, so a script learns nothing from it). An event may name which video of the
        // player it is ("videonum", counted from 1): it counts only while the count is below that, so a
        // game that sends it again after a lost answer is not counted twice.
        std::int64_t countBelow = std::numeric_limits<std::int64_t>::max();
        if (json::Find(request, "videonum")) {
            auto ordinal = json::Int(request, "videonum");
            if (!ordinal || *ordinal < 1) return Answer(ec::kMissing);
            countBelow = *ordinal;
        }
        const std::int64_t minIntervalMs = _s.config.videoMinIntervalSeconds * 1000;
        const bool counted = w.store.AddVideo(player.id, w.now, minIntervalMs, countBelow);
        if (counted) w.store.NoteVideoPace(player.id, w.now, signals::QuickVideoBelowMs(minIntervalMs));
        Json answer = Answer(ec::kOk);  // the boards hold no video counts
        answer["videonum"] = player.videoNum + (counted ? 1 : 0);
        answer["counted"] = counted;
        return answer;
    }

    auto values = json::Parse(info ? *info : *rankInfo);
    if (!values || !values->is_object()) return Answer(ec::kMissing);
    const std::int64_t week = _s.calendar.WeekOf(w.now);
    for (const auto& [key, value] : values->items()) {
        if (key == "nickname" || key == "avatarurl") {
            if (!value.is_string() || value.get_ref<const std::string&>().size() > kMaxTextMember) {
                return Answer(ec::kMissing);
            }
            (key == "nickname" ? player.nickName : player.avatarUrl) = value.get<std::string>();
            continue;
        }
        if (key != "maxlevel" && key != "totalcash" && key != "bestScore" && key != "weeklyBestScore") {
            // Counted and paid values ("videonum", "totalpay", "totalPay", login days) belong to the server.
            continue;
        }
        auto number = json::Int(*values, key);
        if (!number || *number < 0) return Answer(ec::kMissing);
        if (key == "maxlevel") {
            player.maxLevel = std::max(player.maxLevel, *number);
        } else if (key == "bestScore" || key == "weeklyBestScore") {
            // Kept as a claim; ranked only through a verified game, unless configured otherwise.
            ScoreVerification::RecordClaim(w.store, player.id, key, *number, week);
            if (!_s.config.rankUnverifiedScores) continue;
            if (key == "bestScore") {
                player.bestScore = std::max(player.bestScore.value_or(0), *number);
            } else {
                std::int64_t current = player.weeklyWeek == week ? player.weeklyBest.value_or(0) : 0;
                player.weeklyBest = std::max(current, *number);
                player.weeklyWeek = week;
            }
        } else {
            // The balance may rise only as far as the counted videos and the first-game gift explain,
            // less what has been paid out of it already (weekly rewards are paid on top, not from it).
            std::int64_t explained = player.videoNum * _s.config.maxRedEnvelope + _s.config.firstGameGift -
                                     (player.totalPay - player.weeklyPaid);
            // Until the game has read the balance again, its reports lack the refunds made since.
            std::int64_t accepted = *number + player.refundUnseen;
            if (accepted > player.totalCash && accepted > explained) {
                accepted = std::max(player.totalCash, explained);
                _s.warn("player " + std::to_string(player.id) + " claimed a balance of " +
                        std::to_string(*number) + " fen; " + std::to_string(accepted) + " accepted (" +
                        std::to_string(player.videoNum) + " videos counted)");
            }
            player.totalCash = accepted;
        }
    }
    player.revision = w.store.UpdateValues(player);
    w.Remember(_s.boards, player);
    // The revision orders this change against the player data the game reads.
    Json answer = Answer(ec::kOk);
    answer["revision"] = player.revision;
    answer["totalcash"] = player.totalCash;
    return answer;
}

Json AccountActions::BindWxOpenid(WriteContext& w, const Json& request) {
    auto playerId = json::Int(request, "playerid");
    auto openId = json::String(request, "openid");
    if (!playerId || !openId || openId->empty() || openId->size() > kMaxTextMember)
        return Answer(ec::kMissing);
    std::optional<PlayerRow> found = w.store.LoadPlayer(*playerId, Lock::kForUpdate);
    if (!found) return Answer(ec::kNoPlayer);
    PlayerRow& player = *found;
    const std::optional<std::int64_t> boundTo = w.store.FindBinding(*openId);
    const std::string& proofKey = _s.config.sessions.wechatProofKey;
    auto proof = json::String(request, "wxcode");
    const bool proven = proof && sessions::VerifyWechatProof(proofKey, *openId, *proof);
    Json answer = Answer(ec::kOk);
    if (boundTo) {
        // The open id belongs to an earlier player (or this one): the game continues as that player. The
        // earlier player's session goes only to a binding that proves the WeChat login; an open id alone
        // is no proof.
        answer["oldPlayerid"] = *boundTo;
        if (*boundTo != player.id) {
            if (!proven) {
                _s.warn("binding of an open id bound to player " + std::to_string(*boundTo) +
                        " without a WeChat proof: no session handed out");
                return answer;
            }
            auto token = SessionStore(w.store).Issue(*boundTo, w.now, _s.config.sessions);
            if (!token) return Answer(ec::kServerError);
            answer["session"] = *token;
        }
        return answer;
    }
    // With a proof key configured a new binding needs its proof as well.
    if (!proofKey.empty() && !proven) return Answer(ec::kOpenIdMismatch);
    if (player.openId && *player.openId != *openId) return Answer(ec::kOpenIdMismatch);
    // Bound by another writer since the look above: run again, and find it bound.
    if (!w.store.InsertBinding(*openId, player.id)) throw StoreConflict("the open id was bound meanwhile");
    player.openId = *openId;
    player.revision += 1;
    w.Remember(_s.boards, player);
    answer["oldPlayerid"] = player.id;
    return answer;
}

Json AccountActions::GameSeed(WriteContext& w, const Json& request) {
    auto playerId = json::Int(request, "playerid");
    if (!playerId) return Answer(ec::kMissing);
    if (!w.store.LoadPlayer(*playerId, Lock::kNone)) return Answer(ec::kNoPlayer);
    std::uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, 0) != ssize_t(sizeof seed)) return Answer(ec::kServerError);
    // A seed issued before (one in 2^64) throws a conflict: the request runs again with another.
    const std::string text = rules::Hex64(seed);
    w.store.InsertSeed(text, *playerId, w.now, _s.config.verification.maxUnusedSeeds);
    Json answer = Answer(ec::kOk);
    answer["seed"] = text;
    return answer;
}

Json AccountActions::CheckVerification(WriteContext& w, const Json& request) {
    auto playerId = json::Int(request, "playerid");
    auto log = json::String(request, "log");
    auto score = json::Int(request, "score");
    if (!playerId || !log || !score || *score < 0) return Answer(ec::kMissing);
    std::optional<PlayerRow> found = w.store.LoadPlayer(*playerId, Lock::kNone);
    if (!found) return Answer(ec::kNoPlayer);
    if (!_s.verification.AllowPlayer(*playerId, w.now))
        return Refused(ScoreVerification::kTooMany, "too many verifications of this player; try later");
    if (log->size() > rules::MoveLog::kMaxBytes)
        return Refused(ScoreVerification::kLogRefused,
                       "the log is longer than " + std::to_string(rules::MoveLog::kMaxBytes) + " bytes");
    const std::optional<std::string> gameId = ScoreVerification::GameIdOf(*log);
    if (!gameId) return Refused(ScoreVerification::kLogRefused, "not a move log of format hc1");
    if (w.store.IsGameVerified(*gameId))
        return Refused(ScoreVerification::kGameKnown, "the game " + *gameId + " has been verified already");
    const std::optional<IssuedSeed> seed = w.store.FindSeed(*gameId);
    if (seed && seed->playerId != *playerId)
        return Refused(ScoreVerification::kSeedNotIssued,
                       "the seed " + *gameId + " was issued to another player");
    if (!seed && _s.config.verification.requireIssuedSeed)
        return Refused(ScoreVerification::kSeedNotIssued,
                       "the seed " + *gameId + " was not issued by the server");
    // A game that cannot raise this week's verified best (never above the lasting one) cannot raise
    // either: it is not replayed.
    const std::int64_t week = _s.calendar.WeekOf(w.now);
    const std::int64_t weekly = found->weeklyWeek == week ? found->weeklyBest.value_or(0) : 0;
    if (*score <= weekly)
        return Refused(ScoreVerification::kNotBetter, "the score " + std::to_string(*score) +
                                                          " does not beat the verified best " +
                                                          std::to_string(weekly));
    return Answer(ec::kOk);
}

Json AccountActions::RecordVerification(WriteContext& w, std::int64_t playerId,
                                        const ScoreVerificationOutcome& outcome) {
    std::optional<PlayerRow> found = w.store.LoadPlayer(playerId, Lock::kForUpdate);
    if (!found) return Answer(ec::kNoPlayer);
    PlayerRow& player = *found;
    // Checked again under the player's row: another request of the same game may have won meanwhile.
    auto known = [&] {
        Json answer = Answer(ScoreVerification::kGameKnown);
        answer["reason"] = "the game " + outcome.gameId + " has been verified already";
        return answer;
    };
    if (w.store.IsGameVerified(outcome.gameId)) return known();
    const std::optional<IssuedSeed> seed = w.store.FindSeed(outcome.gameId);
    if (seed) {
        if (seed->playerId != player.id) {
            Json answer = Answer(ScoreVerification::kSeedNotIssued);
            answer["reason"] = "the seed " + outcome.gameId + " was issued to another player";
            return answer;
        }
        if (!w.store.UseSeed(outcome.gameId, w.now)) return known();
    } else if (_s.config.verification.requireIssuedSeed) {
        Json answer = Answer(ScoreVerification::kSeedNotIssued);
        answer["reason"] = "the seed " + outcome.gameId + " was not issued by the server";
        return answer;
    }
    w.store.InsertVerifiedGame(outcome.gameId, player.id, outcome.score, outcome.placements, w.now);
    const std::int64_t week = _s.calendar.WeekOf(w.now);
    player.bestScore = std::max(player.bestScore.value_or(0), outcome.score);
    player.weeklyBest =
        std::max(player.weeklyWeek == week ? player.weeklyBest.value_or(0) : 0, outcome.score);
    player.weeklyWeek = week;
    player.revision = w.store.UpdateValues(player);
    w.Remember(_s.boards, player);
    Json answer = Answer(ec::kOk);
    answer["score"] = outcome.score;
    answer["bestScore"] = *player.bestScore;
    answer["weeklyBestScore"] = *player.weeklyBest;
    return answer;
}

}  // namespace server
