/*
 * Turns a JSON configuration document into a complete ServerConfig, or into one error text. Load
 * reads and parses the file and hands the document to FromJson, which starts from Defaults and
 * overrides what the document names. At each level the key names are checked before the values are
 * read, so a misspelt key is reported ahead of a bad value beside it. The readers share one error
 * string and the first failure ends the read, so a caller gets either a fully checked
 * configuration or nullopt.
 */
#include "server/ServerConfig.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string_view>
#include <vector>

namespace server {

namespace {

using json::ReadInt;

// Every key a configuration file may hold, at its top and in a tier or a weekly bracket. Another key
// is refused at start with its name: a misspelt limit would otherwise leave the default in force unseen.
// A key read anywhere from the file (ServerConfig::FromJson and the readers it calls) belongs here.
constexpr std::string_view kTopKeys[] = {"utcOffsetMinutes",
                                         "maxRedEnvelope",
                                         "firstGameGift",
                                         "encryptKey",
                                         "decryptKey",
                                         "late",
                                         "realname",
                                         "videoMinIntervalSeconds",
                                         "firstWithdrawalHoldSeconds",
                                         "payoutDelayMs",
                                         "payoutFailureRate",
                                         "sessionDays",
                                         "sessionRenewDays",
                                         "allowSessionless",
                                         "wechatProofKey",
                                         "scramble",
                                         "adid",
                                         "rulesDir",
                                         "rankUnverifiedScores",
                                         "gameConfig",
                                         "tiers",
                                         "weekRankValidityDays",
                                         "weekRankBrackets",
                                         "reviewMode",
                                         "manualReviewAboveFen",
                                         "newAccountsPerAddressHour",
                                         "newAccountsPerAddressDay",
                                         "verification",
                                         "maxConnections",
                                         "connectionsPerAddress",
                                         "requestTimeoutSeconds",
                                         "idleTimeoutSeconds",
                                         "eventThreads",
                                         "handlerThreads",
                                         "trustedProxies"};
constexpr std::string_view kTierKeys[] = {"id",         "cash",       "logindaylimit",   "videonumlimit",
                                          "levellimit", "countlimit", "dailyamountlimit"};
constexpr std::string_view kBracketKeys[] = {"degree", "startIndex", "endIndex", "cash", "title"};
constexpr std::string_view kVerificationKeys[] = {
    "threads", "queue", "perPlayerPerMinute", "perAddressPerMinute", "maxUnusedSeeds", "requireIssuedSeed"};

// How many single-letter edits turn one word into the other (for "did you mean").
size_t EditDistance(std::string_view a, std::string_view b) {
    // One row of the edit table is enough: after round i, row[j] is the number of edits that turn
    // the first i letters of `a` into the first j letters of `b`.
    std::vector<size_t> row(b.size() + 1);
    // Before any letter of `a` is used, reaching j letters takes j insertions.
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous round's value for column 0, which the next line overwrites and column
        // 1 still needs.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The previous round's value for this column must be saved before it is overwritten,
            // since it is the diagonal of the next column.
            const size_t above = row[j];
            // The three choices are dropping a letter of `a`, inserting a letter of `b`, and
            // replacing one, which is free when the letters match. Two swapped letters therefore
            // cost 2: "teirs" to "tiers" is two replacements.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// False (with `error` naming the key, and the known key it is closest to) when `object` holds a key
// outside `known`.
template <size_t N>
bool OnlyKnownKeys(const Json& object, const std::string_view (&known)[N], const std::string& where,
                   std::string& error) {
    for (const auto& [key, value] : object.items()) {
        (void)value;
        if (std::find(std::begin(known), std::end(known), key) != std::end(known)) continue;
        // Only the message shortens a long key, to its first 64 bytes; the distances below are
        // measured on the whole key.
        error = "unknown key \"" + (key.size() > 64 ? key.substr(0, 64) + "..." : key) + "\"" + where;
        std::string_view closest;
        // The comparison below is strict, so starting at 3 admits distances 0 to 2, and of two
        // equally close candidates the one listed first wins. "teirs" is 2 away from "tiers" and
        // gets that suggestion; a key further than 2 from all of them gets none.
        size_t best = 3;  // up to two edits count as a slip
        for (std::string_view candidate : known) {
            if (const size_t d = EditDistance(key, candidate); d < best) {
                best = d;
                closest = candidate;
            }
        }
        if (!closest.empty()) error += " (did you mean \"" + std::string(closest) + "\"?)";
        return false;
    }
    return true;
}

constexpr std::int64_t kMaxFen = 100'000'000;  // one million yuan: far above any real amount
constexpr std::int64_t kMaxBracketIndex = 100'000;

// Reads "weekRankBrackets" when present: positions from 1, ascending, not overlapping; an empty list
// turns the weekly rewards off.
bool ReadBrackets(const Json& document, std::vector<WeekRankBracket>& out, std::string& error) {
    const Json* brackets = json::Find(document, "weekRankBrackets");
    // An absent key is not an error: `out` keeps the brackets it came with, which are the defaults
    // when FromJson calls.
    if (brackets == nullptr) return true;
    if (!brackets->is_array() || brackets->size() > 100) {
        error = "\"weekRankBrackets\" must be an array of at most 100 brackets";
        return false;
    }
    // Brackets are gathered here and moved to `out` at the end, so a refused list leaves `out`
    // untouched.
    std::vector<WeekRankBracket> result;
    for (const Json& item : *brackets) {
        WeekRankBracket bracket;
        // A bracket without "degree" takes its place in the list, counted from 1.
        std::int64_t degree = static_cast<std::int64_t>(result.size()) + 1;
        if (!item.is_object()) {
            error = "every weekly bracket must be an object";
            return false;
        }
        if (!OnlyKnownKeys(item, kBracketKeys, " in a weekly bracket", error)) return false;
        if (!ReadInt(item, "degree", 0, 1000, degree, error) ||
            !ReadInt(item, "startIndex", 1, kMaxBracketIndex, bracket.startIndex, error) ||
            !ReadInt(item, "endIndex", 1, kMaxBracketIndex, bracket.endIndex, error) ||
            !ReadInt(item, "cash", 1, kMaxFen, bracket.cash, error)) {
            return false;
        }
        // ReadInt accepts a missing key and leaves the value as it was, here 0, which its range
        // check never sees. The two required keys are therefore looked up explicitly.
        if (!json::Find(item, "startIndex") || !json::Find(item, "cash")) {
            error = "every weekly bracket needs \"startIndex\" and \"cash\"";
            return false;
        }
        // A bracket without "endIndex" covers a single position. This has to precede the order
        // check, where the initial 0 would lie below any startIndex.
        if (!json::Find(item, "endIndex")) bracket.endIndex = bracket.startIndex;
        // Comparing with the last accepted bracket is enough because the list so far is already
        // ascending. After 4..10, a start of 10 is refused and 11 is accepted; so is 20, since
        // gaps are allowed.
        if (bracket.endIndex < bracket.startIndex ||
            (!result.empty() && bracket.startIndex <= result.back().endIndex)) {
            error = "weekly brackets must run in ascending positions without overlapping";
            return false;
        }
        if (const Json* title = json::Find(item, "title")) {
            if (!title->is_string()) {
                error = "a weekly bracket's \"title\" must be text";
                return false;
            }
            bracket.title = title->get<std::string>();
        }
        bracket.degree = static_cast<int>(degree);
        result.push_back(std::move(bracket));
    }
    // An empty array arrives here with an empty result and replaces the defaults, unlike an absent
    // key.
    out = std::move(result);
    return true;
}

}  // namespace

// Both lists fill their structs by position, so reordering the members of WithdrawTier or
// WeekRankBracket would shift the numbers to other meanings. The first tier reads: id 1, 30 fen, 1
// login day, 3 videos, no score needed, once per player, 20'000 fen a day, which covers 666
// payouts. The weekly sum is 2'000 + 1'000 + 500 + 7 x 200 + 40 x 100 + 50 x 50 = 11'400 fen.
ServerConfig ServerConfig::Defaults() {
    ServerConfig config;
    // A first tier of 0.30 yuan that a new player reaches on the first day after three videos, then
    // tiers whose amounts and conditions grow.
    config.tiers = {
        // The first tiers need little play, so a farm of new accounts reaches them first: each pays at
        // most a day budget across all players (200 and 300 yuan).
        {1, 30, 1, 3, 0, 1, 20'000},        {2, 100, 2, 15, 2'000, 1, 30'000},
        {3, 300, 3, 40, 10'000, 1, 0},      {4, 1'000, 7, 120, 50'000, 1, 0},
        {5, 3'000, 15, 300, 200'000, 1, 0}, {6, 5'000, 30, 600, 500'000, 1, 0},
    };
    // The weekly board pays its first hundred places, about 114 yuan a week in all.
    config.weekRankBrackets = {
        {1, 1, 1, 2'000, "冠军"},    {2, 2, 2, 1'000, "亚军"},      {3, 3, 3, 500, "季军"},
        {4, 4, 10, 200, "第4-10名"}, {5, 11, 50, 100, "第11-50名"}, {6, 51, 100, 50, "第51-100名"},
    };
    config.gameConfig = Json::object();
    config.gameConfig["version"] = "0.0.0";
#ifdef HONEYCOMB_RULES_DIR
    // Set only in builds that define the macro; in others the folder has to come from "rulesDir".
    config.rulesDir = HONEYCOMB_RULES_DIR;
#endif
    return config;
}

std::optional<ServerConfig> ServerConfig::FromJson(const Json& document, std::string& error) {
    if (!document.is_object()) {
        error = "the configuration must be a JSON object";
        return std::nullopt;
    }
    if (!OnlyKnownKeys(document, kTopKeys, "", error)) return std::nullopt;
    ServerConfig config = Defaults();
    // ReadInt fills 64-bit values, so the narrower fields go through locals. These start from the
    // defaults, so that copying them back further down keeps the default of an absent key.
    std::int64_t offset = config.utcOffsetMinutes;
    std::int64_t encryptKey = config.encryptKey, decryptKey = config.decryptKey;
    constexpr auto kI32Min = std::numeric_limits<std::int32_t>::min();
    constexpr auto kI32Max = std::numeric_limits<std::int32_t>::max();
    // The chain stops at the first failing member, whose message is the one reported. Members
    // already written to `config` do not matter then, because the local object is dropped.
    if (!ReadInt(document, "utcOffsetMinutes", -14 * 60, 14 * 60, offset, error) ||
        !ReadInt(document, "maxRedEnvelope", 0, kMaxFen, config.maxRedEnvelope, error) ||
        !ReadInt(document, "firstGameGift", 0, kMaxFen, config.firstGameGift, error) ||
        !ReadInt(document, "encryptKey", kI32Min, kI32Max, encryptKey, error) ||
        !ReadInt(document, "decryptKey", kI32Min, kI32Max, decryptKey, error) ||
        !ReadInt(document, "late", kI32Min, kI32Max, config.late, error) ||
        !ReadInt(document, "realname", kI32Min, kI32Max, config.realName, error) ||
        !ReadInt(document, "videoMinIntervalSeconds", 0, 3'600, config.videoMinIntervalSeconds, error) ||
        !ReadInt(document, "firstWithdrawalHoldSeconds", 0, 30 * 86'400, config.firstWithdrawalHoldSeconds,
                 error) ||
        !ReadInt(document, "payoutDelayMs", 0, 600'000, config.payoutDelayMs, error) ||
        !ReadInt(document, "manualReviewAboveFen", 0, kMaxFen, config.manualReviewAboveFen, error) ||
        !ReadInt(document, "newAccountsPerAddressHour", 0, 1'000'000, config.newAccountsPerAddressHour,
                 error) ||
        !ReadInt(document, "newAccountsPerAddressDay", 0, 1'000'000, config.newAccountsPerAddressDay,
                 error)) {
        return std::nullopt;
    }
    if (const Json* mode = json::Find(document, "reviewMode")) {
        // A value that is not text ends in the same refusal as an unknown word.
        const std::string text = mode->is_string() ? mode->get<std::string>() : "";
        if (text == "hold") {
            config.reviewMode = ReviewMode::kHold;
        } else if (text == "manual") {
            config.reviewMode = ReviewMode::kManual;
        } else if (text == "off") {
            config.reviewMode = ReviewMode::kOff;
        } else {
            error = "\"reviewMode\" must be \"hold\", \"manual\" or \"off\"";
            return std::nullopt;
        }
    }
    if (const Json* rate = json::Find(document, "payoutFailureRate")) {
        // The range test is written as a negated "inside", which also refuses NaN, since every
        // comparison with NaN is false.
        if (!rate->is_number() || !(rate->get<double>() >= 0.0 && rate->get<double>() <= 1.0)) {
            error = "\"payoutFailureRate\" must be a number from 0 to 1";
            return std::nullopt;
        }
        config.payoutFailureRate = rate->get<double>();
    }
    // Gets the whole document, so the session keys sit at the top level and have to be listed in
    // kTopKeys.
    if (!ReadSessionSettings(document, config.sessions, error)) return std::nullopt;
    if (const Json* verification = json::Find(document, "verification")) {
        VerificationSettings& v = config.verification;
        // Seeded from the current settings, so a "verification" object that names only some
        // members leaves the others at their defaults.
        std::int64_t threads = v.threads, queue = v.queue, perPlayer = v.perPlayerPerMinute,
                     perAddress = v.perAddressPerMinute, seeds = v.maxUnusedSeeds;
        if (!verification->is_object()) {
            error = "\"verification\" must be an object";
            return std::nullopt;
        }
        if (!OnlyKnownKeys(*verification, kVerificationKeys, " in \"verification\"", error) ||
            !ReadInt(*verification, "threads", 1, 64, threads, error) ||
            !ReadInt(*verification, "queue", 1, 4096, queue, error) ||
            !ReadInt(*verification, "perPlayerPerMinute", 1, 6000, perPlayer, error) ||
            !ReadInt(*verification, "perAddressPerMinute", 1, 600'000, perAddress, error) ||
            !ReadInt(*verification, "maxUnusedSeeds", 1, 1000, seeds, error)) {
            return std::nullopt;
        }
        if (const Json* require = json::Find(*verification, "requireIssuedSeed")) {
            if (!require->is_boolean()) {
                error = "\"requireIssuedSeed\" must be true or false";
                return std::nullopt;
            }
            v.requireIssuedSeed = require->get<bool>();
        }
        // The narrowing loses nothing: the largest bound above is 600'000. A wider range there has
        // to keep fitting an int.
        v.threads = int(threads);
        v.queue = int(queue);
        v.perPlayerPerMinute = int(perPlayer);
        v.perAddressPerMinute = int(perAddress);
        v.maxUnusedSeeds = int(seeds);
    }
    if (!ReadConnectionSettings(document, config.connections, error)) return std::nullopt;
    // The ranges checked above make these casts exact: the offset lies within 840 minutes either
    // way, and the keys within 32 bits, negative values included.
    config.utcOffsetMinutes = static_cast<int>(offset);
    config.encryptKey = static_cast<std::int32_t>(encryptKey);
    config.decryptKey = static_cast<std::int32_t>(decryptKey);
    if (const Json* scramble = json::Find(document, "scramble")) {
        if (!scramble->is_boolean()) {
            error = "\"scramble\" must be true or false";
            return std::nullopt;
        }
        config.scramble = scramble->get<bool>();
    }
    // Taken as it stands, whatever its JSON type; there is no check here.
    if (const Json* adId = json::Find(document, "adid")) config.adId = *adId;
    if (const Json* rulesDir = json::Find(document, "rulesDir")) {
        if (!rulesDir->is_string()) {
            error = "\"rulesDir\" must be a string";
            return std::nullopt;
        }
        config.rulesDir = rulesDir->get<std::string>();
    }
    if (const Json* rank = json::Find(document, "rankUnverifiedScores")) {
        if (!rank->is_boolean()) {
            error = "\"rankUnverifiedScores\" must be true or false";
            return std::nullopt;
        }
        config.rankUnverifiedScores = rank->get<bool>();
    }
    if (const Json* gameConfig = json::Find(document, "gameConfig")) {
        if (!gameConfig->is_object()) {
            error = "\"gameConfig\" must be an object";
            return std::nullopt;
        }
        // Replaces the default document as a whole instead of merging, so the default "version" is
        // gone unless the file supplies one.
        config.gameConfig = *gameConfig;
    }
    if (const Json* tiers = json::Find(document, "tiers")) {
        // Unlike the weekly brackets, an empty list is refused: leaving the key out keeps the
        // default tiers, but a file cannot remove them all.
        if (!tiers->is_array() || tiers->empty() || tiers->size() > 17) {
            error = "\"tiers\" must be an array of 1 to 17 tiers";
            return std::nullopt;
        }
        // The file's list replaces the default tiers. Clearing first also makes the default ids
        // below start at 1 and keeps the duplicate check from matching a default tier.
        config.tiers.clear();
        for (const Json& item : *tiers) {
            WithdrawTier tier;
            // A tier without "id" takes its place in the list. This can collide with an explicit
            // id: if the first tier says 2 and the second says nothing, the second also becomes 2
            // and is refused below.
            std::int64_t id = static_cast<std::int64_t>(config.tiers.size()) + 1;
            if (!item.is_object()) {
                error = "every tier must be an object";
                return std::nullopt;
            }
            if (!OnlyKnownKeys(item, kTierKeys, " in a tier", error)) return std::nullopt;
            // Limits left out keep the WithdrawTier initial values: no conditions, one withdrawal
            // per player, no daily budget. The daily budget may reach 100'000'000'000 fen, beyond
            // 32 bits, so it has to stay a 64-bit value.
            if (!ReadInt(item, "id", 1, kI32Max, id, error) ||
                !ReadInt(item, "cash", 1, kMaxFen, tier.cash, error) ||
                !ReadInt(item, "logindaylimit", 0, kI32Max, tier.loginDayLimit, error) ||
                !ReadInt(item, "videonumlimit", 0, kI32Max, tier.videoNumLimit, error) ||
                !ReadInt(item, "levellimit", 0, std::numeric_limits<std::int64_t>::max(), tier.levelLimit,
                         error) ||
                !ReadInt(item, "countlimit", 1, kI32Max, tier.countLimit, error) ||
                !ReadInt(item, "dailyamountlimit", 0, kMaxFen * 1000, tier.dailyAmountLimit, error)) {
                return std::nullopt;
            }
            // A missing "cash" passes ReadInt and would leave a tier that pays 0 fen.
            if (!json::Find(item, "cash")) {
                error = "every tier needs \"cash\"";
                return std::nullopt;
            }
            tier.id = static_cast<int>(id);
            // Must run before the push_back, or the tier would find itself. Ids have to be unique
            // because FindTier returns the first match, which would leave a second tier with that
            // id unreachable.
            if (config.FindTier(tier.id) != nullptr) {
                error = "tier id " + std::to_string(tier.id) + " appears twice";
                return std::nullopt;
            }
            config.tiers.push_back(tier);
        }
    }
    if (!ReadInt(document, "weekRankValidityDays", 1, 366, config.weekRankValidityDays, error) ||
        !ReadBrackets(document, config.weekRankBrackets, error)) {
        return std::nullopt;
    }
    return config;
}

std::optional<ServerConfig> ServerConfig::Load(const std::string& path, std::string& error) {
    // Binary mode hands the parser the file's bytes without newline translation.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << file.rdbuf();
    auto document = json::Parse(text.str());
    if (!document) {
        error = path + " is not valid JSON";
        return std::nullopt;
    }
    auto config = FromJson(*document, error);
    // FromJson does not know where its document came from, so the path is added to its message
    // here.
    if (!config) error += " (in " + path + ")";
    return config;
}

// The pointer refers into `tiers` of this object: it ends with the object and with any change that
// reallocates or clears the list. The id is compared in 64 bits, so a value beyond the int range
// matches no tier instead of wrapping onto one.
const WithdrawTier* ServerConfig::FindTier(std::int64_t id) const {
    for (const WithdrawTier& tier : tiers) {
        if (tier.id == id) return &tier;
    }
    return nullptr;
}

}  // namespace server
