/*
 * Fills an empty player database with made-up players in two transactions and has GameService
 * settle a week between them. Seed opens GameService first so that the tables exist, then writes
 * players, WeChat bindings and withdrawals over its own SQLite connection, with last week's score
 * in the weekly columns. Once that is committed, a rankGet request makes the service settle last
 * week, and a second pass overwrites the weekly columns with this week's scores. Scores and counts
 * are drawn from one Random stream, while Nickname builds a generator of its own from the seed and
 * the player's number.
 */
#include "server/DemoPlayers.h"

#include "server/DemoAvatar.h"
#include "server/GameService.h"
#include "server/Statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace server {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// A small seeded generator (splitmix64): the same seed gives the same players everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : _state(seed) {}
    std::uint64_t Next() {
        // Unsigned arithmetic wraps, so the sum may overflow freely. The state advances by the
        // constant alone; the shifts and multiplications below mix a copy of it.
        std::uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// 0 <= value < 1.
    double Unit() { return double(Next() >> 11) / double(1ull << 53); }
    // `n` must be above 0: zero would divide by zero, and a negative value would become a huge
    // unsigned one. Below(4) gives 0 to 3.
    int Below(int n) { return int(Next() % std::uint64_t(n)); }

private:
    std::uint64_t _state;
};

constexpr std::array<const char*, 24> kFirst = {
    "快乐的",   "安静的", "爱笑的", "勇敢的", "会飞的",   "晒太阳的", "迷路的", "认真的",
    "不睡觉的", "甜甜的", "酷酷的", "闪亮的", "慢吞吞的", "元气",     "夏日",   "深夜",
    "周末",     "橘色",   "蓝色",   "小小",   "无敌",     "佛系",     "幸运",   "暴走"};
constexpr std::array<const char*, 24> kSecond = {
    "小蜜蜂", "橘子", "星星", "熊猫", "柠檬", "仙人掌", "咸鱼", "兔子", "奶茶", "西瓜", "猫咪", "海豚",
    "蘑菇",   "月亮", "土豆", "小鹿", "气球", "饺子",   "考拉", "企鹅", "松鼠", "汤圆", "云朵", "蜂王"};
constexpr std::array<const char*, 10> kLatin = {"Lucky", "Honey", "Momo", "Kiki", "Sunny",
                                                "Coco",  "Leo",   "Ivy",  "Max",  "Yoyo"};

// The withdrawal tiers' amounts as the server's defaults know them; a demo player withdraws the first
// `k` of the configured tiers.
std::int64_t PaidThroughTier(const ServerConfig& config, int tiers) {
    std::int64_t sum = 0;
    // Stops at the shorter of the two lengths. With tiers paying 30, 50 and 100, `tiers` = 2 gives
    // 80 and `tiers` = 5 gives 180.
    for (int i = 0; i < tiers && i < int(config.tiers.size()); ++i) sum += config.tiers[size_t(i)].cash;
    return sum;
}

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    // sqlite3_exec allocates the message and the caller must free it. It may stay null on a
    // failure, hence the fallback text; sqlite3_free accepts null.
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : "sqlite error";
    sqlite3_free(message);
    return false;
}

}  // namespace

std::string DemoPlayers::Nickname(std::uint64_t seed, int n) {
    // The factor is larger than kMaxCount, so neighbouring seeds share no generator state: seed 1
    // starts at 1,000,003 and seed 2 at 2,000,006.
    Random random(seed * 1'000'003u + std::uint64_t(n));
    random.Next();
    // Seven names in ten join two Chinese words, two are a Latin name with a number from 100 to
    // 999, and one is the fixed word with a number from 1000 to 9999.
    const int kind = random.Below(10);
    if (kind < 7)
        return std::string(kFirst[size_t(random.Below(int(kFirst.size())))]) +
               kSecond[size_t(random.Below(int(kSecond.size())))];
    if (kind < 9)
        return std::string(kLatin[size_t(random.Below(int(kLatin.size())))]) + "_" +
               std::to_string(100 + random.Below(900));
    return std::string("蜂巢玩家") + std::to_string(1000 + random.Below(9000));
}

int DemoPlayers::Seed(const std::string& dbPath, const ServerConfig& config, const Clock& clock,
                      const Options& options, std::string& error) {
    if (options.count < 1 || options.count > kMaxCount) {
        error = "the demo player count must be 1 to " + std::to_string(kMaxCount);
        return -1;
    }
    // Read once, so that the week, the creation times and the login days of all rows agree even if
    // midnight passes during the seeding.
    const std::int64_t now = clock.NowMs();
    std::int64_t week = 0, lastWeek = 0;
    {
        // Opening the service makes the tables; it is closed again before the rows go in.
        GameService service(dbPath, config, clock);
        if (!service.ok()) {
            error = "cannot open " + dbPath;
            return -1;
        }
        week = service.WeekOf(now);
        lastWeek = week - 1;
    }

    sqlite3* db = nullptr;
    // Opened without the create flag, since the service has just made the file. A failed open can
    // still leave a handle that holds the error text and must be closed; sqlite3_close ignores
    // null.
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return -1;
    }
    sqlite3_busy_timeout(db, 5000);
    // Declared before the statements, so on every return below it runs after their destructors.
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};
    {
        Statement count(db, "SELECT COUNT(*) FROM players");
        if (!count.ok() || !count.Step()) {
            error = sqlite3_errmsg(db);
            return -1;
        }
        if (count.Int(0) > 0) {
            // Seeded before, perhaps on another port: the demo pictures follow the server's address now.
            Statement moved(
                db,
                "UPDATE players SET avatarurl = ?1 || substr(avatarurl, instr(avatarurl, '/avatar/')) "
                "WHERE channel = 'demo' AND instr(avatarurl, '/avatar/') > 0");
            // Keeps the tail from "/avatar/" on and puts the new base before it. Players without a
            // picture hold NULL, for which the condition is not true, so they stay without one.
            if (!moved.ok() || !moved.Reset().Bind(1, std::string_view(options.avatarBase)).Run()) {
                error = sqlite3_errmsg(db);
                return -1;
            }
            return 0;
        }
    }

    // Every draw moves this stream on. Adding, removing or reordering one changes the players that
    // follow for the same seed.
    Random random(options.seed);
    struct Made {
        std::int64_t id;
        std::int64_t best;
    };
    std::vector<Made> made;
    // One transaction for all rows: an early return closes the connection, which rolls back
    // whatever was not committed.
    if (!Exec(db, "BEGIN IMMEDIATE", error)) return -1;
    {
        Statement player(db,
                         "INSERT INTO players (created_ms, version, channel, openid, nickname, avatarurl, "
                         "maxlevel, totalcash, totalpay, videonum, loginday, continuousloginday, "
                         "last_login_day, best_score, weekly_best, weekly_week) VALUES "
                         "(?1, 100, 'demo', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
        Statement avatar(db, "UPDATE players SET avatarurl = ?2 WHERE id = ?1");
        Statement binding(db, "INSERT INTO wx_bindings (openid, player_id) VALUES (?1, ?2)");
        Statement withdrawal(db,
                             "INSERT INTO withdrawals (player_id, degree, cash, status, day, insert_ms) "
                             "VALUES (?1, ?2, ?3, ?6, ?4, ?5)");
        for (int n = 0; n < options.count; ++n) {
            // Scores spread like a real board's: a few strong players, a long tail of casual ones.
            const double skill = std::pow(random.Unit(), 2.2);
            // The power pushes most draws down: 0.5 becomes about 0.2176, which gives 7834, cut to
            // 7830, so a best of 8130. The range is 300 to 36,290, in tens.
            const std::int64_t best = 300 + std::int64_t(skill * 36'000) / 10 * 10;
            // Between 45 and 95 percent of the best, cut to tens, so last week never beats the
            // all-time score. A best of 8130 and a draw of 0.5 give 5690.
            const std::int64_t lastWeekBest = std::max<std::int64_t>(
                120, std::int64_t(double(best) * (0.45 + 0.5 * random.Unit())) / 10 * 10);
            const int days = 1 + random.Below(120);
            // Six players in ten draw 0 to 3 tiers, the others have none. The draw may exceed the
            // configured tiers, so both uses of it also check their number.
            const int tiers = random.Below(10) < 6 ? random.Below(4) : 0;
            const std::int64_t paid = PaidThroughTier(config, tiers);
            const std::string openId =
                "demo-openid-" + std::to_string(options.seed) + "-" + std::to_string(n);
            const bool hasName = random.Below(30) != 0;
            const bool hasAvatar = random.Below(10) != 0;
            const std::int64_t created = now - std::int64_t(days) * kMsPerDay;
            // Day number in the server's time zone. With an offset of 480 minutes, 20:00 UTC on
            // day 100 already counts as day 101.
            const std::int64_t today = (now + std::int64_t(config.utcOffsetMinutes) * 60'000) / kMsPerDay;

            player.Reset().Bind(1, created).Bind(2, std::string_view(openId));
            if (hasName)
                player.Bind(3, Nickname(options.seed, n));
            else
                player.BindNull(3);
            // The picture's address contains the row id, which exists only after the insert, so it
            // starts as NULL. Further down, the login streak is drawn from 1 to `days` and so
            // cannot exceed the number of login days.
            player.BindNull(4)
                .Bind(5, best * (3 + random.Below(20)))
                .Bind(6, std::int64_t(random.Below(300)))
                .Bind(7, paid)
                .Bind(8, std::int64_t(10 + random.Below(400)))
                .Bind(9, std::int64_t(days))
                .Bind(10, std::int64_t(1 + random.Below(days)))
                .Bind(11, today - random.Below(3))
                .Bind(12, best)
                .Bind(13, lastWeekBest)
                .Bind(14, lastWeek);
            if (!player.Run()) {
                error = sqlite3_errmsg(db);
                return -1;
            }
            // Must be read before the next insert on this connection, as the binding's row would
            // replace the value.
            const std::int64_t id = sqlite3_last_insert_rowid(db);
            if (hasAvatar &&
                !avatar.Reset().Bind(1, id).Bind(2, options.avatarBase + DemoAvatar::Path(id)).Run()) {
                error = sqlite3_errmsg(db);
                return -1;
            }
            if (!binding.Reset().Bind(1, std::string_view(openId)).Bind(2, id).Run()) {
                error = sqlite3_errmsg(db);
                return -1;
            }
            for (int t = 0; t < tiers && t < int(config.tiers.size()); ++t) {
                // Withdrawals lie half a day apart, counted from the creation: 12, 24 and 36 hours
                // after it for three tiers.
                const std::int64_t at = created + std::int64_t(t + 1) * kMsPerDay / 2;
                if (!withdrawal.Reset()
                         .Bind(1, id)
                         .Bind(2, std::int64_t(config.tiers[size_t(t)].id))
                         .Bind(3, config.tiers[size_t(t)].cash)
                         .Bind(4, (at + std::int64_t(config.utcOffsetMinutes) * 60'000) / kMsPerDay)
                         .Bind(5, at)
                         .Bind(6, OrderStatus::kPaidAtOnce)
                         .Run()) {
                    error = sqlite3_errmsg(db);
                    return -1;
                }
            }
            made.push_back({id, best});
        }
    }
    if (!Exec(db, "COMMIT", error)) return -1;

    {
        // The server settles last week by its own rules at its first look at this week's board (a public
        // request: the demo players hold no sessions).
        GameService service(dbPath, config, clock);
        // Any player's request would do; the first exists because the count is at least 1. The
        // rows had to be committed before this, or the service could not see them.
        Json request = Json::object();
        request["action"] = "rankGet";
        request["rankName"] = "weeklyBestScore";
        request["playerid"] = made.front().id;
        request["info"] = "[]";
        if (!service.ok() || service.Handle(request).value("ec", -1) != ec::kOk) {
            error = "the demo week could not be settled";
            return -1;
        }
    }

    // This week's bests, written once last week is settled.
    if (!Exec(db, "BEGIN IMMEDIATE", error)) return -1;
    {
        Statement thisWeek(db, "UPDATE players SET weekly_best = ?2, weekly_week = ?3 WHERE id = ?1");
        for (const Made& player : made) {
            // Between 30 and 100 percent of the best, cut to tens and at least 100: a best of 300
            // with a draw of 0 gives 90, raised to 100. Written any earlier, it would replace the
            // score that last week is settled by.
            const std::int64_t weekly = std::max<std::int64_t>(
                100, std::int64_t(double(player.best) * (0.3 + 0.7 * random.Unit())) / 10 * 10);
            if (!thisWeek.Reset().Bind(1, player.id).Bind(2, weekly).Bind(3, week).Run()) {
                error = sqlite3_errmsg(db);
                return -1;
            }
        }
    }
    if (!Exec(db, "COMMIT", error)) return -1;
    return int(made.size());
}

}  // namespace server
