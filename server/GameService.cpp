#include "server/GameService.h"

#include "server/Statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace server {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr size_t kMaxTextMember = 1024;  // nicknames and avatar addresses longer than this are refused

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_ms INTEGER NOT NULL,
    version INTEGER NOT NULL DEFAULT 0,
    channel TEXT NOT NULL DEFAULT '',
    openid TEXT,
    nickname TEXT,
    avatarurl TEXT,
    maxlevel INTEGER NOT NULL DEFAULT 0,
    totalcash INTEGER NOT NULL DEFAULT 0 CHECK (totalcash >= 0),
    totalpay INTEGER NOT NULL DEFAULT 0 CHECK (totalpay >= 0),
    videonum INTEGER NOT NULL DEFAULT 0,
    loginday INTEGER NOT NULL DEFAULT 0,
    continuousloginday INTEGER NOT NULL DEFAULT 0,
    last_login_day INTEGER,
    best_score INTEGER,
    weekly_best INTEGER,
    weekly_week INTEGER
);
CREATE TABLE IF NOT EXISTS wx_bindings (
    openid TEXT PRIMARY KEY,
    player_id INTEGER NOT NULL UNIQUE REFERENCES players(id)
);
CREATE TABLE IF NOT EXISTS withdrawals (
    orderid INTEGER PRIMARY KEY AUTOINCREMENT,
    player_id INTEGER NOT NULL REFERENCES players(id),
    degree INTEGER NOT NULL,
    cash INTEGER NOT NULL CHECK (cash > 0),
    status INTEGER NOT NULL,
    day INTEGER NOT NULL,
    insert_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS withdrawals_by_player ON withdrawals (player_id, degree);
CREATE INDEX IF NOT EXISTS withdrawals_by_day ON withdrawals (degree, day);
CREATE INDEX IF NOT EXISTS players_by_week ON players (weekly_week, weekly_best DESC, id);
CREATE INDEX IF NOT EXISTS players_by_best ON players (best_score DESC, id);
CREATE INDEX IF NOT EXISTS players_by_pay ON players (totalpay DESC, id);
)sql";

// Status of a paid withdrawal record.
constexpr std::int64_t kRecordPaid = 1;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Weeks run Monday to Sunday; day 0 (1970-01-01) was a Thursday.
std::int64_t WeekOf(std::int64_t day) {
    return FloorDiv(day + 3, 7);
}

constexpr std::int64_t kMaxPage = 100;

// The three leaderboards: the value column and which players take part. ?1 is the current week.
struct BoardSql {
    const char* name;
    const char* page;
    const char* ahead;
};

const BoardSql kBoards[] = {
    {"weeklyBestScore",
     "SELECT id, nickname, avatarurl, weekly_best FROM players WHERE weekly_week = ?1 AND weekly_best > 0 "
     "AND openid IS NOT NULL ORDER BY weekly_best DESC, id LIMIT ?2 OFFSET ?3",
     "SELECT COUNT(*) FROM players WHERE weekly_week = ?1 AND weekly_best > 0 AND openid IS NOT NULL "
     "AND (weekly_best > ?2 OR (weekly_best = ?2 AND id < ?3))"},
    {"bestScore",
     "SELECT id, nickname, avatarurl, best_score FROM players WHERE ?1 = ?1 AND best_score > 0 "
     "ORDER BY best_score DESC, id LIMIT ?2 OFFSET ?3",
     "SELECT COUNT(*) FROM players WHERE ?1 = ?1 AND best_score > 0 "
     "AND (best_score > ?2 OR (best_score = ?2 AND id < ?3))"},
    {"totalPay",
     "SELECT id, nickname, avatarurl, totalpay FROM players WHERE ?1 = ?1 AND totalpay > 0 "
     "ORDER BY totalpay DESC, id LIMIT ?2 OFFSET ?3",
     "SELECT COUNT(*) FROM players WHERE ?1 = ?1 AND totalpay > 0 "
     "AND (totalpay > ?2 OR (totalpay = ?2 AND id < ?3))"},
};

Json Answer(int code) {
    Json answer = Json::object();
    answer["ec"] = code;
    return answer;
}

// Scoped transaction: rolls back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : _db(db) {
        _open = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Transaction() {
        if (_open) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool open() const { return _open; }
    bool Commit() {
        if (!_open) return false;
        _open = false;
        if (sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

private:
    sqlite3* _db;
    bool _open;
};

}  // namespace

struct GameService::Player {
    std::int64_t id = 0;
    std::optional<std::string> openId, nickName, avatarUrl;
    std::int64_t maxLevel = 0, totalCash = 0, totalPay = 0, videoNum = 0, loginDay = 0,
                 continuousLoginDay = 0;
    std::optional<std::int64_t> lastLoginDay, bestScore, weeklyBest, weeklyWeek;
};

struct GameService::Statements {
    explicit Statements(sqlite3* db)
        : insertPlayer(db, "INSERT INTO players (created_ms, version, channel) VALUES (?1, ?2, ?3)"),
          selectPlayer(
              db,
              "SELECT id, openid, nickname, avatarurl, maxlevel, totalcash, totalpay, videonum, loginday, "
              "continuousloginday, last_login_day, best_score, weekly_best, weekly_week "
              "FROM players WHERE id = ?1"),
          updateLogin(
              db,
              "UPDATE players SET version = ?2, channel = ?3, loginday = ?4, continuousloginday = ?5, "
              "last_login_day = ?6 WHERE id = ?1"),
          updateValues(db,
                       "UPDATE players SET nickname = ?2, avatarurl = ?3, maxlevel = ?4, totalcash = ?5, "
                       "best_score = ?6, weekly_best = ?7, weekly_week = ?8 WHERE id = ?1"),
          addVideo(db, "UPDATE players SET videonum = videonum + 1 WHERE id = ?1"),
          selectBinding(db, "SELECT player_id FROM wx_bindings WHERE openid = ?1"),
          insertBinding(db, "INSERT INTO wx_bindings (openid, player_id) VALUES (?1, ?2)"),
          setOpenId(db, "UPDATE players SET openid = ?2 WHERE id = ?1"),
          countTierWithdrawals(
              db, "SELECT COUNT(*) FROM withdrawals WHERE player_id = ?1 AND degree = ?2 AND status = ?3"),
          sumTierDay(db,
                     "SELECT COALESCE(SUM(cash), 0) FROM withdrawals WHERE degree = ?1 AND day = ?2 AND "
                     "status = ?3"),
          insertWithdrawal(db,
                           "INSERT INTO withdrawals (player_id, degree, cash, status, day, insert_ms) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          payOut(db,
                 "UPDATE players SET totalcash = totalcash - ?2, totalpay = totalpay + ?2 "
                 "WHERE id = ?1 AND totalcash >= ?2"),
          selectRecords(db,
                        "SELECT orderid, status, cash, insert_ms FROM withdrawals WHERE player_id = ?1 "
                        "ORDER BY orderid DESC LIMIT 200"),
          tiersTaken(db, "SELECT DISTINCT degree FROM withdrawals WHERE player_id = ?1 AND status = ?2") {
        for (const BoardSql& board : kBoards) {
            boardPage.push_back(std::make_unique<Statement>(db, board.page));
            boardAhead.push_back(std::make_unique<Statement>(db, board.ahead));
        }
    }

    bool ok() const {
        for (const Statement* s : {&insertPlayer, &selectPlayer, &updateLogin, &updateValues, &addVideo,
                                   &selectBinding, &insertBinding, &setOpenId, &countTierWithdrawals,
                                   &sumTierDay, &insertWithdrawal, &payOut, &selectRecords, &tiersTaken}) {
            if (!s->ok()) return false;
        }
        for (size_t i = 0; i < boardPage.size(); ++i) {
            if (!boardPage[i]->ok() || !boardAhead[i]->ok()) return false;
        }
        return true;
    }

    Statement insertPlayer, selectPlayer, updateLogin, updateValues, addVideo, selectBinding, insertBinding,
        setOpenId, countTierWithdrawals, sumTierDay, insertWithdrawal, payOut, selectRecords, tiersTaken;
    std::vector<std::unique_ptr<Statement>> boardPage, boardAhead;  // in the order of kBoards
};

GameService::GameService(const std::string& dbPath, ServerConfig config, const Clock& clock)
    : _config(std::move(config)), _clock(clock) {
    if (sqlite3_open_v2(dbPath.c_str(), &_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "honeycomb-server: cannot open %s: %s\n", dbPath.c_str(),
                     _db ? sqlite3_errmsg(_db) : "out of memory");
        sqlite3_close(_db);
        _db = nullptr;
        return;
    }
    sqlite3_busy_timeout(_db, 5000);
    // WAL with full sync: a commit is on disk before the answer leaves.
    if (!Exec("PRAGMA journal_mode = WAL") || !Exec("PRAGMA synchronous = FULL") ||
        !Exec("PRAGMA foreign_keys = ON") || !Exec(kSchema)) {
        sqlite3_close(_db);
        _db = nullptr;
        return;
    }
    _sql = std::make_unique<Statements>(_db);
    if (!_sql->ok()) {
        _sql.reset();
        sqlite3_close(_db);
        _db = nullptr;
    }
}

GameService::~GameService() {
    _sql.reset();
    if (_db != nullptr) sqlite3_close(_db);
}

void GameService::SetWarningSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(_mutex);
    _warningSink = std::move(sink);
}

bool GameService::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "honeycomb-server: %s\n", error ? error : "sqlite error");
    sqlite3_free(error);
    return false;
}

void GameService::Warn(const std::string& text) {
    if (_warningSink) {
        _warningSink(text);
    } else {
        std::fprintf(stderr, "honeycomb-server: %s\n", text.c_str());
    }
}

std::int64_t GameService::DayOf(std::int64_t ms) const {
    return FloorDiv(ms + static_cast<std::int64_t>(_config.utcOffsetMinutes) * 60'000, kMsPerDay);
}

std::string GameService::FormatTime(std::int64_t ms) const {
    std::int64_t local = ms + static_cast<std::int64_t>(_config.utcOffsetMinutes) * 60'000;
    std::time_t seconds = static_cast<std::time_t>(FloorDiv(local, 1000));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

Json GameService::Handle(const Json& request) {
    if (!request.is_object()) return Answer(ec::kBadBody);
    auto action = json::String(request, "action");
    if (!action) return Answer(ec::kMissing);
    if (_db == nullptr) return Answer(ec::kServerError);
    std::lock_guard lock(_mutex);
    try {
        const std::string& a = *action;
        if (a == "login") return Login(request);
        if (a == "serverTimeStamp") return ServerTimeStamp();
        if (a == "getPlayerData") return GetPlayerData(request);
        if (a == "updatePlayerData") return UpdatePlayerData(request);
        if (a == "bindWxOpenid") return BindWxOpenid(request);
        if (a == "getGameConfig") return GetGameConfig();
        if (a == "getWithdrawConfig") return GetWithdrawConfig();
        if (a == "withdraw") return Withdraw(request);
        if (a == "withdrawRecord") return WithdrawRecord(request);
        if (a == "getLate") return GetLate();
        if (a == "getAdId") return GetAdId();
        if (a == "rankGet") return RankGet(request);
    } catch (const std::exception& error) {
        Warn(std::string("action failed: ") + error.what());
        return Answer(ec::kServerError);
    }
    return Answer(ec::kUnknownAction);
}

bool GameService::LoadPlayer(std::int64_t id, Player& player) {
    Statement& s = _sql->selectPlayer.Reset().Bind(1, id);
    if (!s.Step()) return false;
    auto text = [&](int c) { return s.IsNull(c) ? std::nullopt : std::optional<std::string>(s.Text(c)); };
    auto number = [&](int c) { return s.IsNull(c) ? std::nullopt : std::optional<std::int64_t>(s.Int(c)); };
    player.id = s.Int(0);
    player.openId = text(1);
    player.nickName = text(2);
    player.avatarUrl = text(3);
    player.maxLevel = s.Int(4);
    player.totalCash = s.Int(5);
    player.totalPay = s.Int(6);
    player.videoNum = s.Int(7);
    player.loginDay = s.Int(8);
    player.continuousLoginDay = s.Int(9);
    player.lastLoginDay = number(10);
    player.bestScore = number(11);
    player.weeklyBest = number(12);
    player.weeklyWeek = number(13);
    s.Reset();
    return true;
}

Json GameService::Login(const Json& request) {
    auto playerId = json::Int(request, "playerid");
    auto version = json::Int(request, "version");
    auto channel = json::String(request, "channel");
    if (!playerId || !version || !channel || channel->size() > kMaxTextMember) return Answer(ec::kMissing);
    const std::int64_t now = _clock.NowMs();
    const std::int64_t today = DayOf(now);
    Transaction tx(_db);
    if (!tx.open()) return Answer(ec::kServerError);
    Player player;
    // An unknown id (a database reset, a made-up number) gets a fresh player; ids are never handed out
    // at the client's choice.
    if (*playerId <= 0 || !LoadPlayer(*playerId, player)) {
        if (!_sql->insertPlayer.Reset().Bind(1, now).Bind(2, *version).Bind(3, *channel).Run()) {
            return Answer(ec::kServerError);
        }
        player = Player{};
        player.id = sqlite3_last_insert_rowid(_db);
    }
    if (player.lastLoginDay != today) {
        bool consecutive = player.lastLoginDay && *player.lastLoginDay == today - 1;
        player.loginDay += 1;
        player.continuousLoginDay = consecutive ? player.continuousLoginDay + 1 : 1;
    }
    if (!_sql->updateLogin.Reset()
             .Bind(1, player.id)
             .Bind(2, *version)
             .Bind(3, *channel)
             .Bind(4, player.loginDay)
             .Bind(5, player.continuousLoginDay)
             .Bind(6, today)
             .Run() ||
        !tx.Commit()) {
        return Answer(ec::kServerError);
    }
    Json answer = Answer(ec::kOk);
    answer["playerid"] = player.id;
    return answer;
}

Json GameService::ServerTimeStamp() {
    Json answer = Answer(ec::kOk);
    answer["timestamp"] = _clock.NowMs();
    return answer;
}

Json GameService::GetPlayerData(const Json& request) {
    auto playerId = json::Int(request, "playerid");
    auto info = json::String(request, "info");
    if (!playerId || !info) return Answer(ec::kMissing);
    Json keys;
    if (info->empty()) {
        keys = Json::array({"openid", "totalcash", "totalpay", "loginday", "continuousloginday", "videonum",
                            "maxlevel", "withdrawalrecord"});
    } else {
        auto parsed = json::Parse(*info);
        if (!parsed || !parsed->is_array() || parsed->size() > 64) return Answer(ec::kMissing);
        keys = std::move(*parsed);
    }
    Player player;
    if (!LoadPlayer(*playerId, player)) return Answer(ec::kNoPlayer);
    const std::int64_t week = WeekOf(DayOf(_clock.NowMs()));
    auto textOrNull = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };

    Json data = Json::object();
    for (const Json& keyValue : keys) {
        if (!keyValue.is_string()) return Answer(ec::kMissing);
        const std::string& key = keyValue.get_ref<const std::string&>();
        if (key == "openid") {
            data[key] = textOrNull(player.openId);
        } else if (key == "nickname") {
            data[key] = textOrNull(player.nickName);
        } else if (key == "avatarurl") {
            data[key] = textOrNull(player.avatarUrl);
        } else if (key == "maxlevel") {
            data[key] = player.maxLevel;
        } else if (key == "totalcash") {
            data[key] = player.totalCash;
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
            std::vector<std::int64_t> taken;
            Statement& s = _sql->tiersTaken.Reset().Bind(1, player.id).Bind(2, kRecordPaid);
            while (s.Step()) taken.push_back(s.Int(0));
            Json flags = Json::array();
            for (const WithdrawTier& tier : _config.tiers) {
                flags.push_back(std::find(taken.begin(), taken.end(), tier.id) != taken.end() ? 1 : 0);
            }
            data[key] = Json{{"cash", flags}};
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
    Json answer = Answer(ec::kOk);
    answer["data"] = std::move(data);
    return answer;
}

Json GameService::UpdatePlayerData(const Json& request) {
    auto playerId = json::Int(request, "playerid");
    if (!playerId) return Answer(ec::kMissing);
    auto event = json::String(request, "event");
    auto info = json::String(request, "info");
    auto rankInfo = json::String(request, "rankInfo");
    if (!event && !info && !rankInfo) return Answer(ec::kMissing);
    Transaction tx(_db);
    if (!tx.open()) return Answer(ec::kServerError);
    Player player;
    if (!LoadPlayer(*playerId, player)) return Answer(ec::kNoPlayer);

    if (event) {
        if (*event != "videonum") return Answer(ec::kMissing);
        if (!_sql->addVideo.Reset().Bind(1, player.id).Run() || !tx.Commit()) return Answer(ec::kServerError);
        return Answer(ec::kOk);
    }

    auto values = json::Parse(info ? *info : *rankInfo);
    if (!values || !values->is_object()) return Answer(ec::kMissing);
    const std::int64_t week = WeekOf(DayOf(_clock.NowMs()));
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
        } else if (key == "bestScore") {
            player.bestScore = std::max(player.bestScore.value_or(0), *number);
        } else if (key == "weeklyBestScore") {
            std::int64_t current = player.weeklyWeek == week ? player.weeklyBest.value_or(0) : 0;
            player.weeklyBest = std::max(current, *number);
            player.weeklyWeek = week;
        } else {
            // The balance may rise only as far as the counted videos and the first-game gift explain,
            // less what has been paid out already.
            std::int64_t explained =
                player.videoNum * _config.maxRedEnvelope + _config.firstGameGift - player.totalPay;
            std::int64_t accepted = *number;
            if (accepted > player.totalCash && accepted > explained) {
                accepted = std::max(player.totalCash, explained);
                Warn("player " + std::to_string(player.id) + " claimed a balance of " +
                     std::to_string(*number) + " fen; " + std::to_string(accepted) + " accepted (" +
                     std::to_string(player.videoNum) + " videos counted)");
            }
            player.totalCash = accepted;
        }
    }
    auto bindText = [](Statement& s, int index, const std::optional<std::string>& v) {
        if (v) {
            s.Bind(index, *v);
        } else {
            s.BindNull(index);
        }
    };
    auto bindNumber = [](Statement& s, int index, const std::optional<std::int64_t>& v) {
        if (v) {
            s.Bind(index, *v);
        } else {
            s.BindNull(index);
        }
    };
    Statement& s = _sql->updateValues.Reset();
    s.Bind(1, player.id);
    bindText(s, 2, player.nickName);
    bindText(s, 3, player.avatarUrl);
    s.Bind(4, player.maxLevel).Bind(5, player.totalCash);
    bindNumber(s, 6, player.bestScore);
    bindNumber(s, 7, player.weeklyBest);
    bindNumber(s, 8, player.weeklyWeek);
    if (!s.Run() || !tx.Commit()) return Answer(ec::kServerError);
    return Answer(ec::kOk);
}

Json GameService::BindWxOpenid(const Json& request) {
    auto playerId = json::Int(request, "playerid");
    auto openId = json::String(request, "openid");
    if (!playerId || !openId || openId->empty() || openId->size() > kMaxTextMember)
        return Answer(ec::kMissing);
    Transaction tx(_db);
    if (!tx.open()) return Answer(ec::kServerError);
    Player player;
    if (!LoadPlayer(*playerId, player)) return Answer(ec::kNoPlayer);
    Statement& find = _sql->selectBinding.Reset().Bind(1, *openId);
    std::optional<std::int64_t> boundTo;
    if (find.Step()) boundTo = find.Int(0);
    find.Reset();
    Json answer = Answer(ec::kOk);
    if (boundTo) {
        // The open id belongs to an earlier player (or this one): the game continues as that player.
        answer["oldPlayerid"] = *boundTo;
        return answer;
    }
    if (player.openId && *player.openId != *openId) return Answer(ec::kOpenIdMismatch);
    if (!_sql->insertBinding.Reset().Bind(1, *openId).Bind(2, player.id).Run() ||
        !_sql->setOpenId.Reset().Bind(1, player.id).Bind(2, *openId).Run() || !tx.Commit()) {
        return Answer(ec::kServerError);
    }
    answer["oldPlayerid"] = player.id;
    return answer;
}

Json GameService::GetGameConfig() {
    Json answer = Answer(ec::kOk);
    answer["gameConfig"] = _config.gameConfig;
    return answer;
}

Json GameService::GetWithdrawConfig() {
    Json tiers = Json::object();
    for (const WithdrawTier& tier : _config.tiers) {
        Json item = Json::object();
        item["cash"] = tier.cash;
        item["logindaylimit"] = tier.loginDayLimit;
        item["videonumlimit"] = tier.videoNumLimit;
        item["levellimit"] = tier.levelLimit;
        tiers[std::to_string(tier.id)] = std::move(item);
    }
    Json answer = Answer(ec::kOk);
    answer["withdrawConfig"] = std::move(tiers);
    return answer;
}

Json GameService::Withdraw(const Json& request) {
    auto playerId = json::Int(request, "playerid");
    auto type = json::String(request, "type");
    auto openId = json::String(request, "openid");
    auto packageName = json::String(request, "packagename");
    auto degree = json::Int(request, "degree");
    if (!playerId || !type || !openId || !packageName || !degree || *type != "cash")
        return Answer(ec::kMissing);
    const std::int64_t now = _clock.NowMs();
    const std::int64_t today = DayOf(now);
    Transaction tx(_db);
    if (!tx.open()) return Answer(ec::kServerError);
    Player player;
    if (!LoadPlayer(*playerId, player)) return Answer(ec::kNoPlayer);
    // Money leaves only to the WeChat identity bound to this player.
    if (!player.openId || openId->empty() || *player.openId != *openId) return Answer(ec::kOpenIdMismatch);
    const WithdrawTier* tier = _config.FindTier(*degree);
    if (tier == nullptr) return Answer(ec::kNoTier);

    auto refuse = [&](int status) {
        Json answer = Answer(ec::kOk);
        answer["status"] = status;
        answer["totalcash"] = player.totalCash;
        answer["totalpay"] = player.totalPay;
        answer["orderid"] = "";
        return answer;
    };
    Statement& count =
        _sql->countTierWithdrawals.Reset().Bind(1, player.id).Bind(2, tier->id).Bind(3, kRecordPaid);
    std::int64_t taken = count.Step() ? count.Int(0) : 0;
    count.Reset();
    if (taken >= tier->countLimit) return refuse(-1);
    if (player.loginDay < tier->loginDayLimit) return refuse(-2);
    if (player.videoNum < tier->videoNumLimit) return refuse(-3);
    if (player.maxLevel < tier->levelLimit) return refuse(-4);
    if (player.totalCash < tier->cash) return refuse(-5);
    if (tier->dailyAmountLimit > 0) {
        Statement& sum = _sql->sumTierDay.Reset().Bind(1, tier->id).Bind(2, today).Bind(3, kRecordPaid);
        std::int64_t paidToday = sum.Step() ? sum.Int(0) : 0;
        sum.Reset();
        if (paidToday + tier->cash > tier->dailyAmountLimit) return refuse(-6);
    }
    if (!_sql->payOut.Reset().Bind(1, player.id).Bind(2, tier->cash).Run() || sqlite3_changes(_db) != 1 ||
        !_sql->insertWithdrawal.Reset()
             .Bind(1, player.id)
             .Bind(2, tier->id)
             .Bind(3, tier->cash)
             .Bind(4, kRecordPaid)
             .Bind(5, today)
             .Bind(6, now)
             .Run()) {
        return Answer(ec::kServerError);
    }
    std::int64_t orderId = sqlite3_last_insert_rowid(_db);
    if (!tx.Commit()) return Answer(ec::kServerError);
    player.totalCash -= tier->cash;
    player.totalPay += tier->cash;
    Json answer = refuse(0);
    answer["orderid"] = std::to_string(orderId);
    return answer;
}

Json GameService::WithdrawRecord(const Json& request) {
    auto playerId = json::Int(request, "playerid");
    if (!playerId) return Answer(ec::kMissing);
    Player player;
    if (!LoadPlayer(*playerId, player)) return Answer(ec::kNoPlayer);
    Json records = Json::array();
    Statement& s = _sql->selectRecords.Reset().Bind(1, player.id);
    while (s.Step()) {
        Json item = Json::object();
        item["orderid"] = s.Int(0);
        item["status"] = s.Int(1);
        item["cash"] = s.Int(2);
        item["insertTime"] = FormatTime(s.Int(3));
        records.push_back(std::move(item));
    }
    if (s.failed()) return Answer(ec::kServerError);
    Json answer = Answer(ec::kOk);
    answer["data"] = std::move(records);
    return answer;
}

Json GameService::GetLate() {
    Json answer = Answer(ec::kOk);
    answer["late"] = _config.late;
    answer["realname"] = _config.realName;
    return answer;
}

Json GameService::GetAdId() {
    Json answer = Answer(ec::kOk);
    answer["adid"] = _config.adId;
    return answer;
}

Json GameService::RankGet(const Json& request) {
    auto rankName = json::String(request, "rankName");
    auto playerId = json::Int(request, "playerid");
    auto info = json::String(request, "info");
    if (!rankName || !playerId || !info) return Answer(ec::kMissing);
    auto beginIndex = json::Int(request, "beginIndex");
    auto length = json::Int(request, "length");
    const bool wantsPage =
        json::Find(request, "beginIndex") != nullptr || json::Find(request, "length") != nullptr;
    if (wantsPage && (!beginIndex || !length || *beginIndex < 1 || *length < 0)) return Answer(ec::kMissing);
    bool withNickName = false, withAvatar = false;
    if (!info->empty()) {
        auto keys = json::Parse(*info);
        if (!keys || !keys->is_array()) return Answer(ec::kMissing);
        for (const Json& key : *keys) {
            if (key == "nickname") withNickName = true;
            if (key == "avatarurl") withAvatar = true;
        }
    }
    size_t board = 0;
    while (board < std::size(kBoards) && *rankName != kBoards[board].name) ++board;
    if (board == std::size(kBoards)) return Answer(ec::kNoTier);
    Player player;
    if (!LoadPlayer(*playerId, player)) return Answer(ec::kNoPlayer);
    const std::int64_t week = WeekOf(DayOf(_clock.NowMs()));

    auto entry = [&](std::int64_t id, const std::optional<std::string>& nickName,
                     const std::optional<std::string>& avatarUrl, std::int64_t index, std::int64_t value) {
        Json item = Json::object();
        item["playerid"] = id;
        if (withNickName) item["nickname"] = nickName ? Json(*nickName) : Json(nullptr);
        if (withAvatar) item["avatarurl"] = avatarUrl ? Json(*avatarUrl) : Json(nullptr);
        item["rankIndex"] = index;
        item["value"] = value;
        return item;
    };

    std::int64_t myValue = 0;
    if (board == 0) {
        myValue = player.openId && player.weeklyWeek == week ? player.weeklyBest.value_or(0) : 0;
    } else if (board == 1) {
        myValue = player.bestScore.value_or(0);
    } else {
        myValue = player.totalPay;
    }
    std::int64_t myIndex = 0;
    if (myValue > 0) {
        Statement& ahead = _sql->boardAhead[board]->Reset();
        ahead.Bind(1, week).Bind(2, myValue).Bind(3, player.id);
        if (!ahead.Step()) return Answer(ec::kServerError);
        myIndex = ahead.Int(0) + 1;
        ahead.Reset();
    }
    Json answer = Answer(ec::kOk);
    answer["mine"] = entry(player.id, player.nickName, player.avatarUrl, myIndex, myValue);
    if (!wantsPage) return answer;

    Json page = Json::array();
    Statement& s = _sql->boardPage[board]->Reset();
    s.Bind(1, week).Bind(2, std::min(*length, kMaxPage)).Bind(3, *beginIndex - 1);
    std::int64_t index = *beginIndex;
    while (s.Step()) {
        auto text = [&](int c) { return s.IsNull(c) ? std::nullopt : std::optional<std::string>(s.Text(c)); };
        page.push_back(entry(s.Int(0), text(1), text(2), index++, s.Int(3)));
    }
    if (s.failed()) return Answer(ec::kServerError);
    answer["data"] = std::move(page);
    return answer;
}

}  // namespace server
