/*
 * Holds the withdrawal tiers and answers, by their index, which one is open, reachable or blocked
 * and why. The tier rules come as pairs: the overload without a player takes a snapshot through
 * LivePlayer and hands it to the one that does the work, so a caller can put the same question for
 * made-up counters. The tier list and the player's withdrawn flags are tied together by position
 * alone, which is why SetConfigs caps the list. The online envelope's static functions keep no
 * state here; they read and write the player record through UserGameDataManager.
 */
#include "puzzle/cash/RedPackManager.h"

#include "engine/Log.h"
#include "framework/TimeManager.h"
#include "platform/TrackHelper.h"
#include "puzzle/cash/RedEnvelopeConfigService.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserDataKey.h"
#include "puzzle/server/UserGameDataManager.h"

#include <algorithm>
#include <utility>

// LivePlayer assigns the record's flags to Player as a whole, and the tier cap counts on one flag
// per index, so both sizes must change together.
static_assert(RedPackManager::kMaxTiers == UserGameData::kWithdrawTierCount,
              "one withdrawn flag per kept tier");

namespace {
// Any flag value other than 1 counts as still open, and so does an index past the flags.
bool Withdrawn(const RedPackManager::Player& player, std::size_t index) {
    return index < player.withdrawRecord.size() && player.withdrawRecord[index] == 1;
}
}  // namespace

void RedPackManager::SetConfigs(std::vector<WithdrawConfig> tiers) {
    if (tiers.size() > std::size_t(kMaxTiers)) {
        std::string dropped;
        // The ids are gathered before the resize below destroys them: with 19 tiers sent, those at
        // positions 17 and 18 are logged and 0 to 16 stay.
        for (std::size_t i = kMaxTiers; i < tiers.size(); ++i) {
            if (!dropped.empty()) dropped += ", ";
            dropped += tiers[i].id;
        }
        engine::log::Warn("withdraw tiers: {0} sent, only the first {1} can be tracked; dropped ids: {2}",
                          tiers.size(), kMaxTiers, dropped);
        tiers.resize(kMaxTiers);
    }
    // Replacing the list invalidates pointers handed out by GetCurConfig, so callers should ask
    // again rather than keep one.
    configs = std::move(tiers);
}

// Example with previousLimit 10 and tierLimit 20: span is 10 and knee 3, so 12 videos give 2 / 3 ×
// 50 = 33.3 and 15 give 50 + 2 / 7 × 50 = 64.3.
float RedPackManager::TierProgressPercent(int previousLimit, int tierLimit, int videoNum) {
    const int span = tierLimit - previousLimit;
    const int done = videoNum - previousLimit;
    if (span <= 0) return done >= span ? 100.f : 0.f;
    const int knee = span * 3 / 10;  // 30 % truncated, in integers so 10 × 0.3 is exactly 3
    float percent = 0;
    // With a span of 3 the knee is 0: no new video gives 0, and the first one jumps straight into
    // the second half, 50 + 1 / 3 × 50 = 66.7.
    if (done <= knee)
        percent = knee > 0 ? float(done) / float(knee) * 50.f : 0.f;
    else
        percent = 50.f + float(done - knee) / float(span - knee) * 50.f;
    // A player still below the previous tier's limit has a negative done, which the clamp turns
    // into an empty bar.
    return std::clamp(percent, 0.f, 100.f);
}

int RedPackManager::FirstOpenIndex(const Player& player) const {
    for (std::size_t i = 0; i < configs.size(); ++i)
        if (!Withdrawn(player, i)) return int(i);
    return -1;
}

const WithdrawConfig* RedPackManager::GetCurConfig() const {
    return GetCurConfig(LivePlayer());
}

const WithdrawConfig* RedPackManager::GetCurConfig(const Player& player) const {
    const int index = FirstOpenIndex(player);
    return index < 0 ? nullptr : &configs[index];
}

// Compares addresses, so a copy of a tier yields 0, the same answer as the first tier.
int RedPackManager::GetWithDrawId(const WithdrawConfig& config) const {
    for (std::size_t i = 0; i < configs.size(); ++i)
        if (&configs[i] == &config) return int(i);
    return 0;
}

int RedPackManager::GetWithdrawConfigVideoLimit(int id) const {
    if (id < 0 || id >= int(configs.size())) return 0;
    return configs[id].videoNumLimit;
}

bool RedPackManager::GetCurRedPackStatus(const WithdrawConfig& config) const {
    return GetCurRedPackStatus(config, LivePlayer());
}

bool RedPackManager::GetCurRedPackStatus(const WithdrawConfig& config, const Player& player) const {
    return player.videoNum >= config.videoNumLimit;
}

bool RedPackManager::CheckExtraLimit(const WithdrawConfig& config) const {
    return CheckExtraLimit(config, LivePlayer());
}

bool RedPackManager::CheckExtraLimit(const WithdrawConfig& config, const Player& player) const {
    return player.loginDay >= config.loginDayLimit && player.totalScore >= config.totalScoreLimit;
}

std::string RedPackManager::GetLimitString(const WithdrawConfig& config) const {
    return GetLimitString(config, LivePlayer());
}

// Names one missing condition at a time, videos before login days before score: a player short of
// both days and score is told about the days first.
std::string RedPackManager::GetLimitString(const WithdrawConfig& config, const Player& player) const {
    if (player.videoNum >= config.videoNumLimit) {
        if (player.loginDay < config.loginDayLimit)
            return engine::Format("登录天数不足{0}天", config.loginDayLimit);
        if (player.totalScore < config.totalScoreLimit)
            return engine::Format("累计得分需要{0}分", config.totalScoreLimit);
    }
    return "观看红包视频次数不够";
}

bool RedPackManager::CheckGetCash() const {
    return CheckGetCash(LivePlayer());
}

// Looks past the first open tier: if tier 0 still lacks login days but tier 1 meets its limits,
// the answer is true although GetCurConfig returns tier 0.
bool RedPackManager::CheckGetCash(const Player& player) const {
    for (std::size_t i = 0; i < configs.size(); ++i) {
        if (Withdrawn(player, i)) continue;
        if (GetCurRedPackStatus(configs[i], player) && CheckExtraLimit(configs[i], player)) return true;
    }
    return false;
}

int RedPackManager::GetCurConfigId() const {
    return GetCurConfigId(LivePlayer());
}

// An answer of 0 can mean the first tier or no open tier; GetCurConfig tells the two apart by
// returning nullptr.
int RedPackManager::GetCurConfigId(const Player& player) const {
    const int index = FirstOpenIndex(player);
    return index < 0 ? 0 : index;
}

std::optional<std::string> RedPackManager::OnlineRedPackRefusal(bool inTutorial, bool onlineMax,
                                                                bool onlineValid) {
    if (inTutorial) return "请先完成引导！";
    if (onlineMax) return "今日已领取完毕，请明天再来";
    if (onlineValid) return std::nullopt;
    return "冷却中，先玩会游戏吧~";
}

std::optional<std::string> RedPackManager::OnlineRedPackRefusal(bool inTutorial) {
    // During the tutorial the answer is given without touching the player record.
    if (inTutorial) return OnlineRedPackRefusal(true, false, false);
    UserGameDataManager* user = UserGameDataManager::TryInstance();
    return OnlineRedPackRefusal(false, user->OnlineMax(), user->OnlineValid());
}

void RedPackManager::CountCreditedToday() {
    UserGameDataManager* user = UserGameDataManager::TryInstance();
    user->SetOnlineRedPackCount(user->OnlineRedPackCount() + 1);
}

// Stores the moment the cool-down ends, not a remaining time, so nothing has to count down.
void RedPackManager::StartOnlineCoolDown() {
    const int coolDown = RedEnvelopeConfigService::Instance().redEnvelopeConfig.redPacCoolDown;
    UserGameDataManager::Instance().SetOnlineRedPackTimeEnd(
        OrvoFramework::TimeManager::Now().AddSeconds(coolDown));
}

// Returns a copy, so counters that change afterwards do not show up in a snapshot already taken.
RedPackManager::Player RedPackManager::LivePlayer() {
    const UserGameData& record = UserGameDataManager::Instance().data;
    Player player;
    player.videoNum = record.videoNum;
    player.loginDay = record.loginDay;
    player.totalScore = record.totalScore;
    player.withdrawRecord = record.withdrawRecord;
    return player;
}
