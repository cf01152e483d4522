/*
 * Runs the game's actions against an SQLite database that one writer thread changes. Handle
 * answers questions about configuration, clock and boards on the caller's thread; the stored
 * actions become jobs that Submit queues while the caller waits. WriterLoop takes jobs in groups,
 * and RunGroup runs each group in one transaction, with a savepoint inside it for each action that
 * changes values. Updates of the in-memory boards wait in _afterCommit until the group is on disk.
 * Before each job CatchUpWeek settles ended weeks. Job code uses _now, _sql and _afterCommit
 * without a lock because it stays on the writer thread.
 */
#include "server/GameService.h"

#include "server/ScoreVerification.h"
#include "server/Statement.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

namespace server {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// Counted in bytes, so a nickname in Chinese reaches it after about a third as many characters.
// The login channel, open ids and record dates have the same limit.
constexpr size_t kMaxTextMember = 1024;  // nicknames and avatar addresses longer than this are refused

// Runs at every start, so each statement must do no harm the second time. An existing table is
// left as it is: a new column of an old table belongs in kAddedColumns, and some columns, such as
// last_video_ms, exist only through that list. Cash values are in fen, and the CHECKs make a
// change fail that would take a balance or total below zero.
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
    weekly_week INTEGER,
    history_week INTEGER,
    history_index INTEGER,
    weekly_paid INTEGER NOT NULL DEFAULT 0 CHECK (weekly_paid >= 0),
    refund_unseen INTEGER NOT NULL DEFAULT 0 CHECK (refund_unseen >= 0)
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
-- The leaderboards are ordered in memory (RankBoards); indexes on their values would only make every
-- score upload write more pages. The weekly settlement scans the table once a week instead.
DROP INDEX IF EXISTS players_by_week;
DROP INDEX IF EXISTS players_by_best;
DROP INDEX IF EXISTS players_by_pay;
CREATE TABLE IF NOT EXISTS weeks_settled (
    week INTEGER PRIMARY KEY,
    settled_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS week_results (
    week INTEGER NOT NULL,
    rank_index INTEGER NOT NULL,
    player_id INTEGER NOT NULL,
    value INTEGER NOT NULL,
    PRIMARY KEY (week, rank_index)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS week_rewards (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    player_id INTEGER NOT NULL REFERENCES players(id),
    week INTEGER NOT NULL,
    rank_name TEXT NOT NULL,
    rank_index INTEGER NOT NULL,
    rank_value INTEGER NOT NULL,
    cash INTEGER NOT NULL CHECK (cash > 0),
    record_date TEXT NOT NULL,
    valid_until_ms INTEGER NOT NULL,
    UNIQUE (player_id, rank_name, record_date)
);
CREATE TABLE IF NOT EXISTS week_withdrawals (
    orderid INTEGER PRIMARY KEY AUTOINCREMENT,
    reward_id INTEGER NOT NULL REFERENCES week_rewards(id),
    player_id INTEGER NOT NULL REFERENCES players(id),
    status INTEGER NOT NULL,
    insert_ms INTEGER NOT NULL,
    due_ms INTEGER,
    settled_ms INTEGER
);
CREATE INDEX IF NOT EXISTS week_withdrawals_by_player ON week_withdrawals (player_id, orderid);
)sql";

// Columns added after the first databases were made; added to those on open.
const char* const kAddedColumns[][3] = {
    {"players", "history_week", "INTEGER"},
    {"players", "history_index", "INTEGER"},
    {"players", "weekly_paid", "INTEGER NOT NULL DEFAULT 0 CHECK (weekly_paid >= 0)"},
    {"players", "last_video_ms", "INTEGER"},
    {"players", "refund_unseen", "INTEGER NOT NULL DEFAULT 0 CHECK (refund_unseen >= 0)"},
    {"withdrawals", "due_ms", "INTEGER"},
    {"withdrawals", "settled_ms", "INTEGER"},
    {"week_withdrawals", "due_ms", "INTEGER"},
    {"week_withdrawals", "settled_ms", "INTEGER"},
};

// Earlier databases allowed one payment record per weekly reward; now a failed payment reopens its
// reward, so only the records that have not failed are unique per reward.
const char* const kReopenableRewards = R"sql(
CREATE TABLE week_withdrawals_new (
    orderid INTEGER PRIMARY KEY AUTOINCREMENT,
    reward_id INTEGER NOT NULL REFERENCES week_rewards(id),
    player_id INTEGER NOT NULL REFERENCES players(id),
    status INTEGER NOT NULL,
    insert_ms INTEGER NOT NULL,
    due_ms INTEGER,
    settled_ms INTEGER
);
INSERT INTO week_withdrawals_new (orderid, reward_id, player_id, status, insert_ms, due_ms, settled_ms)
    SELECT orderid, reward_id, player_id, status, insert_ms, due_ms, settled_ms FROM week_withdrawals;
DROP TABLE week_withdrawals;
ALTER TABLE week_withdrawals_new RENAME TO week_withdrawals;
CREATE INDEX week_withdrawals_by_player ON week_withdrawals (player_id, orderid);
)sql";

// After the added columns: the payout worker finds its orders by status.
const char* const kLaterSchema = R"sql(
CREATE UNIQUE INDEX IF NOT EXISTS week_withdrawals_once ON week_withdrawals (reward_id) WHERE status != 5;
CREATE INDEX IF NOT EXISTS withdrawals_by_status ON withdrawals (status, due_ms);
CREATE INDEX IF NOT EXISTS week_withdrawals_by_status ON week_withdrawals (status, due_ms);
-- Earlier servers paid at once and wrote status 1; those payments were made.
UPDATE withdrawals SET status = 4, settled_ms = insert_ms WHERE status = 1;
UPDATE week_withdrawals SET status = 4, settled_ms = insert_ms WHERE status = 1;
)sql";

// The one board that is settled weekly.
constexpr const char* kWeeklyBoard = "weeklyBestScore";
// How long a reward that can no longer be claimed is still listed to its player.
constexpr std::int64_t kListEndedRewardsMs = 7 * 86'400'000LL;

// Statuses of a withdrawal record, as the game shows them: in review, paying, paid, failed. A failed
// one has had its amount returned; every other one counts against the tier's limits.
constexpr std::int64_t kRecordInReview = 0;
// A player with one such record no longer waits out the first-withdrawal hold. kLaterSchema writes
// the same number as plain text.
constexpr std::int64_t kRecordPaid = 4;
// The SQL for weekly rewards spells this value out as 5 (the unique index, the reward list and the
// reward lookup), so it cannot be changed here alone.
constexpr std::int64_t kRecordFailed = 5;

// The write-ahead log is copied back into the database every 200 ms, every 20 ms while it holds more than
// kBusyWalPages; when it has grown past kTruncateWalPages all the same (a writer that never pauses),
// the writer itself empties it between two groups.
constexpr int kBusyWalPages = 512;
// With SQLite's default page of 4096 bytes this is about 8 MB, and kBusyWalPages about 2 MB.
constexpr int kTruncateWalPages = 2048;
// What is left of the log file after it has been emptied.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit = 16777216";

// Division that rounds down for negative values too, so that moments before 1970 fall in the right
// day: FloorDiv(-1, 7) is -1, where a / b gives 0. `b` must not be 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Most leaderboard entries in one answer; a longer request is cut to this, not refused.
constexpr std::int64_t kMaxPage = 100;

// The start of an answer: an object with "ec", to which the action adds its own members.
Json Answer(int code) {
    Json answer = Json::object();
    answer["ec"] = code;
    return answer;
}

// One request's changes inside the writer's group transaction: a savepoint that is undone unless
// committed, so a refused request leaves the others of its group alone.
class Transaction {
public:
    // When the savepoint cannot be made, open() is false and the caller must stop: its changes
    // would otherwise belong to the group with nothing to undo them.
    explicit Transaction(sqlite3* db) : _db(db) {
        _open = sqlite3_exec(db, "SAVEPOINT request", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Covers the early returns and exceptions of an action: whatever it wrote before leaving is
    // undone.
    ~Transaction() {
        if (_open) Undo();
    }
    bool open() const { return _open; }
    // Makes the changes part of the group's transaction, no more: they reach the disk with the
    // group's COMMIT and are lost if that fails. _open is cleared first, so the destructor does
    // not undo a second time.
    bool Commit() {
        if (!_open) return false;
        _open = false;
        if (sqlite3_exec(_db, "RELEASE request", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        Undo();
        return false;
    }

private:
    // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; RELEASE takes it
    // off, or the next request's savepoint would be nested in this one.
    void Undo() {
        sqlite3_exec(_db, "ROLLBACK TO request", nullptr, nullptr, nullptr);
        sqlite3_exec(_db, "RELEASE request", nullptr, nullptr, nullptr);
    }

    sqlite3* _db;
    bool _open;
};

// The server owns its database: the "unix-excl" file system keeps other processes out (a second
// server on the same file fails to start) and keeps the WAL index in this process's memory instead of
// a memory-mapped -shm file, whose loss (truncated, unwritable, disk full) would end the process with
// SIGBUS instead of an error. nullptr (the default) where it is missing.
const char* Vfs() {
    // Looked up once. The writer's and the checkpoint's connections must open the file in the same
    // way, because they share the log's index in memory.
    static const char* const name = sqlite3_vfs_find("unix-excl") != nullptr ? "unix-excl" : nullptr;
    return name;
}

// Keeps NULL apart from an empty text: the first reads as null in answers, the second as "".
std::optional<std::string> ColumnText(const Statement& s, int c) {
    return s.IsNull(c) ? std::nullopt : std::optional<std::string>(s.Text(c));
}

}  // namespace

// One player's row as read within a job. Changing a member stores nothing: updateValues writes the
// names, level, balance and bests, and the other columns have statements of their own, so the copy
// must be kept in step by hand after those.
struct GameService::Player {
    std::int64_t id = 0;
    std::optional<std::string> openId, nickName, avatarUrl;
    // Money is in fen. weeklyPaid is the part of totalPay that came from weekly rewards and so was
    // never taken out of totalCash.
    std::int64_t maxLevel = 0, totalCash = 0, totalPay = 0, videoNum = 0, loginDay = 0,
                 continuousLoginDay = 0, weeklyPaid = 0;
    /// Refunds of failed payments added to the balance since the player last read it ("totalcash" of
    /// getPlayerData or of a withdrawal): a balance the game reports meanwhile cannot include them.
    std::int64_t refundUnseen = 0;
    // Days and weeks are the numbers of DayOf and WeekOf. weeklyBest means something only together
    // with weeklyWeek: once that week is over it counts as 0. The history pair is written by the
    // weekly settlement.
    std::optional<std::int64_t> lastLoginDay, bestScore, weeklyBest, weeklyWeek, historyWeek, historyIndex;
};

// The prepared statements, made once and reused by the writer's jobs. A use begins with Reset(),
// and a query's values must be read before the same statement is reset again. They have to be
// finalised before the connection closes.
struct GameService::Statements {
    // Some rules live in the SQL itself. payOut and addVideo test their condition in the WHERE
    // clause and change no row when it does not hold. In listRewards and findReward the test for
    // failed payments stands in the ON clause, so a reward whose payment failed still comes back,
    // with a NULL order id; in the WHERE clause it could drop out of the result.
    explicit Statements(sqlite3* db)
        : insertPlayer(db, "INSERT INTO players (created_ms, version, channel) VALUES (?1, ?2, ?3)"),
          selectPlayer(
              db,
              "SELECT id, openid, nickname, avatarurl, maxlevel, totalcash, totalpay, videonum, loginday, "
              "continuousloginday, last_login_day, best_score, weekly_best, weekly_week, weekly_paid, "
              "history_week, history_index, refund_unseen FROM players WHERE id = ?1"),
          updateLogin(
              db,
              "UPDATE players SET version = ?2, channel = ?3, loginday = ?4, continuousloginday = ?5, "
              "last_login_day = ?6 WHERE id = ?1"),
          updateValues(db,
                       "UPDATE players SET nickname = ?2, avatarurl = ?3, maxlevel = ?4, totalcash = ?5, "
                       "best_score = ?6, weekly_best = ?7, weekly_week = ?8 WHERE id = ?1"),
          refundSeen(db, "UPDATE players SET refund_unseen = 0 WHERE id = ?1"),
          addVideo(db,
                   "UPDATE players SET videonum = videonum + 1, last_video_ms = ?2 WHERE id = ?1 AND "
                   "(last_video_ms IS NULL OR ?2 - last_video_ms >= ?3)"),
          selectBinding(db, "SELECT player_id FROM wx_bindings WHERE openid = ?1"),
          insertBinding(db, "INSERT INTO wx_bindings (openid, player_id) VALUES (?1, ?2)"),
          setOpenId(db, "UPDATE players SET openid = ?2 WHERE id = ?1"),
          countTierWithdrawals(
              db, "SELECT COUNT(*) FROM withdrawals WHERE player_id = ?1 AND degree = ?2 AND status != ?3"),
          sumTierDay(db,
                     "SELECT COALESCE(SUM(cash), 0) FROM withdrawals WHERE degree = ?1 AND day = ?2 AND "
                     "status != ?3"),
          insertWithdrawal(
              db,
              "INSERT INTO withdrawals (player_id, degree, cash, status, day, insert_ms, due_ms) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
          everPaid(db, "SELECT 1 FROM withdrawals WHERE player_id = ?1 AND status = ?2 LIMIT 1"),
          payOut(db,
                 "UPDATE players SET totalcash = totalcash - ?2, totalpay = totalpay + ?2, refund_unseen = 0 "
                 "WHERE id = ?1 AND totalcash >= ?2"),
          selectRecords(db,
                        "SELECT orderid, status, cash, insert_ms FROM withdrawals WHERE player_id = ?1 "
                        "ORDER BY orderid DESC LIMIT 200"),
          tiersTaken(db, "SELECT DISTINCT degree FROM withdrawals WHERE player_id = ?1 AND status != ?2"),
          allPlayers(
              db,
              "SELECT id, nickname, avatarurl, openid IS NOT NULL, best_score, weekly_best, weekly_week, "
              "totalpay FROM players"),
          unsettledWeeks(
              db,
              "SELECT DISTINCT weekly_week FROM players WHERE weekly_week < ?1 AND weekly_best > 0 "
              "AND weekly_week NOT IN (SELECT week FROM weeks_settled) ORDER BY 1"),
          isSettled(db, "SELECT 1 FROM weeks_settled WHERE week = ?1"),
          markSettled(db, "INSERT INTO weeks_settled (week, settled_ms) VALUES (?1, ?2)"),
          fixPositions(db,
                       "INSERT INTO week_results (week, rank_index, player_id, value) "
                       "SELECT ?1, ROW_NUMBER() OVER (ORDER BY weekly_best DESC, id), id, weekly_best "
                       "FROM players WHERE weekly_week = ?1 AND weekly_best > 0 AND openid IS NOT NULL"),
          writeHistory(db,
                       "UPDATE players SET history_week = r.week, history_index = r.rank_index "
                       "FROM week_results AS r WHERE r.week = ?1 AND r.player_id = players.id"),
          createRewards(
              db,
              "INSERT INTO week_rewards (player_id, week, rank_name, rank_index, rank_value, cash, "
              "record_date, valid_until_ms) SELECT player_id, week, ?2, rank_index, value, ?3, ?4, ?5 "
              "FROM week_results WHERE week = ?1 AND rank_index BETWEEN ?6 AND ?7"),
          listRewards(
              db,
              "SELECT r.rank_name, r.rank_index, r.rank_value, r.cash, r.record_date, r.valid_until_ms, "
              "w.orderid IS NULL AND r.valid_until_ms > ?2 AS claimable FROM week_rewards r "
              "LEFT JOIN week_withdrawals w ON w.reward_id = r.id AND w.status != 5 "
              "WHERE r.player_id = ?1 AND r.valid_until_ms > ?3 "
              "ORDER BY claimable DESC, r.valid_until_ms, r.id LIMIT 20"),
          findReward(db,
                     "SELECT r.id, r.rank_index, r.cash, r.valid_until_ms, w.orderid FROM week_rewards r "
                     "LEFT JOIN week_withdrawals w ON w.reward_id = r.id AND w.status != 5 "
                     "WHERE r.player_id = ?1 AND r.rank_name = ?2 AND r.record_date = ?3"),
          insertWeekWithdrawal(
              db,
              "INSERT INTO week_withdrawals (reward_id, player_id, status, insert_ms, due_ms) "
              "VALUES (?1, ?2, ?3, ?4, ?4)"),
          payReward(
              db,
              "UPDATE players SET totalpay = totalpay + ?2, weekly_paid = weekly_paid + ?2 WHERE id = ?1"),
          selectWeekRecords(db,
                            "SELECT w.orderid, w.status, r.rank_name, r.rank_index, r.cash, r.record_date, "
                            "w.insert_ms FROM week_withdrawals w JOIN week_rewards r ON r.id = w.reward_id "
                            "WHERE w.player_id = ?1 ORDER BY w.orderid DESC LIMIT 200") {}

    // False when any statement could not be prepared, for instance because a column is missing. A
    // statement added to the struct must be added to this list as well, or its failure shows only
    // when it is used.
    bool ok() const {
        for (const Statement* s : {&insertPlayer,  &selectPlayer,
                                   &updateLogin,   &updateValues,
                                   &refundSeen,    &addVideo,
                                   &selectBinding, &insertBinding,
                                   &setOpenId,     &countTierWithdrawals,
                                   &sumTierDay,    &insertWithdrawal,
                                   &everPaid,      &payOut,
                                   &selectRecords, &tiersTaken,
                                   &allPlayers,    &unsettledWeeks,
                                   &isSettled,     &markSettled,
                                   &fixPositions,  &writeHistory,
                                   &createRewards, &listRewards,
                                   &findReward,    &insertWeekWithdrawal,
                                   &payReward,     &selectWeekRecords}) {
            if (!s->ok()) return false;
        }
        return true;
    }

    Statement insertPlayer, selectPlayer, updateLogin, updateValues, refundSeen, addVideo, selectBinding,
        insertBinding, setOpenId, countTierWithdrawals, sumTierDay, insertWithdrawal, everPaid, payOut,
        selectRecords, tiersTaken, allPlayers, unsettledWeeks, isSettled, markSettled, fixPositions,
        writeHistory, createRewards, listRewards, findReward, insertWeekWithdrawal, payReward,
        selectWeekRecords;
};

// Opens the database, brings its tables up to date, prepares the statements, fills the boards and
// only then starts the threads. On a failure it returns early with _db null and no thread running;
// Handle then answers well-formed actions with a server error.
GameService::GameService(const std::string& dbPath, ServerConfig config, const Clock& clock)
    : _config(std::move(config)), _clock(clock) {
    // FULLMUTEX lets SQLite itself keep calls from different threads on this connection apart.
    if (sqlite3_open_v2(dbPath.c_str(), &_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        Vfs()) != SQLITE_OK) {
        // A failed open usually still gives a handle, which holds the message and must be closed;
        // it is null only when memory ran out.
        Fail(_db ? sqlite3_errmsg(_db) : "out of memory");
        return;
    }
    // Waits up to five seconds for a lock, such as one the checkpoint's connection holds, before
    // giving up with SQLITE_BUSY.
    sqlite3_busy_timeout(_db, 5000);
    sqlite3_extended_result_codes(_db, 1);
    // A log file (or, without "unix-excl", a shared-memory file) left behind that this process cannot
    // write would fail the first write, or end the process with a signal on a mapping that the file
    // cannot back; it is named now instead.
    std::vector<std::string> besides = {dbPath + "-wal"};
    if (Vfs() == nullptr) besides.push_back(dbPath + "-shm");
    for (const std::string& path : besides) {
        // A database in memory (":memory:") or a temporary one (empty path) has no files beside
        // it. A file that does not exist is no problem either, as SQLite creates it.
        if (dbPath != ":memory:" && !dbPath.empty() && access(path.c_str(), F_OK) == 0 &&
            access(path.c_str(), R_OK | W_OK) != 0) {
            Fail(path + " is not writable");
            return;
        }
    }
    // WAL with full sync: a commit is on disk before the answer leaves.
    if (!Exec("PRAGMA journal_mode = WAL") || !Exec("PRAGMA synchronous = FULL") ||
        !Exec("PRAGMA cache_size = -65536") || !Exec("PRAGMA wal_autocheckpoint = 0") ||
        !Exec(kJournalSizeLimit) || !Exec("PRAGMA foreign_keys = ON") || !Exec(kSchema) ||
        !Exec(SessionStore::Schema())) {
        Fail(sqlite3_errmsg(_db));
        return;
    }
    // Adds each column that an older database lacks and skips those already there. The result of
    // ALTER TABLE is not tested here; a column that is still missing makes preparing the
    // statements fail below.
    for (const auto& [table, name, type] : kAddedColumns) {
        Statement has(_db, "SELECT COUNT(*) FROM pragma_table_info(?1) WHERE name = ?2");
        if (has.ok() && has.Reset().Bind(1, std::string_view(table)).Bind(2, std::string_view(name)).Step() &&
            has.Int(0) == 0) {
            // Names cannot be bound as parameters, so the statement is put together as text, from
            // the constants above only.
            Exec((std::string("ALTER TABLE ") + table + " ADD COLUMN " + name + " " + type).c_str());
        }
    }
    bool reopen = false;
    {
        // A UNIQUE column makes SQLite create an index of this name, so its presence marks a table
        // of the earlier layout. The rebuilt table has no such column and therefore no such index,
        // and the rebuild is not repeated at the next start.
        Statement old(_db, "SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_autoindex_week_withdrawals_1'");
        reopen = old.ok() && old.Reset().Step();
    }
    // Copying, dropping and renaming form one transaction: a failure in between rolls back to the
    // old table with its records.
    if (reopen && (!Exec("BEGIN IMMEDIATE") || !Exec(kReopenableRewards) || !Exec("COMMIT"))) {
        Exec("ROLLBACK");
        Fail(sqlite3_errmsg(_db));
        return;
    }
    // Must follow the added columns and the rebuild, since its indexes use due_ms and its updates
    // settled_ms.
    if (!Exec(kLaterSchema)) {
        Fail(sqlite3_errmsg(_db));
        return;
    }
    // Prepared last, because preparing checks the table and column names against the schema as it
    // then is.
    _sql = std::make_unique<Statements>(_db);
    _sessions = std::make_unique<SessionStore>(_db);
    if (!_sql->ok() || !_sessions->ok()) {
        Fail("the tables do not have the expected columns");
        return;
    }
    _verification =
        std::make_unique<ScoreVerification>(_db, _config, [this](const std::string& t) { Warn(t); });
    // Undone in the order that closing needs: what holds statements goes first, then the
    // connection.
    if (!_verification->ok()) {
        _verification.reset();
        _sql.reset();
        _sessions.reset();
        sqlite3_close(_db);
        _db = nullptr;
        return;
    }
    // No other thread runs yet, so the boards can be filled straight from the table.
    LoadBoards();
    // The payout worker's first look waits in the queue until the writer runs.
    StartPayouts(dbPath);
    // From here on jobs are answered. Started after LoadBoards, which uses the same statements as
    // the writer.
    _writer = std::thread([this] { WriterLoop(); });
    // Takes a copy of the path, as the thread outlives the constructor's argument.
    _checkpointer = std::thread([this, dbPath] { CheckpointLoop(dbPath); });
}

// Gives up opening: keeps the message and closes the connection. The statements go first because
// sqlite3_close refuses while any are left. The null _db is what Handle tests later.
bool GameService::Fail(const std::string& error) {
    _error = error;
    _sessions.reset();
    _sql.reset();
    sqlite3_close(_db);
    _db = nullptr;
    return false;
}

// Copies the log at intervals until the service stops and leaves its length in _walPages, by which
// RunGroup decides whether to empty the log itself.
void GameService::CheckpointLoop(const std::string& dbPath) {
    // Copying the log back into the database happens here, on a connection of its own, so that the
    // writer rarely waits for it: a passive checkpoint waits for no one. A connection learns that the
    // database is in WAL mode only when it first reads it (until then a checkpoint on it does nothing),
    // hence the first read below.
    sqlite3* db = nullptr;
    // Opened without the CREATE flag, since the constructor has made the file already.
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, Vfs()) != SQLITE_OK ||
        sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, kJournalSizeLimit, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Warn(std::string("the checkpoint cannot open the database: ") +
             (db ? sqlite3_errmsg(db) : "no memory"));
        sqlite3_close(db);
        return;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    int lastError = SQLITE_OK;
    int logPages = 0, copiedPages = 0;
    // Held while _stopping is read and given up by the wait, so a stop cannot slip in between
    // unseen.
    std::unique_lock lock(_queueMutex);
    while (!_stopping) {
        // Waits by the length found in the last round: 600 pages give 20 ms, 100 pages give 200
        // ms. The wait has no condition, as waking too early only means an earlier checkpoint.
        _checkpointSignal.wait_for(lock, std::chrono::milliseconds(logPages > kBusyWalPages ? 20 : 200));
        // The queue's lock is free during the copying, so that Submit and the writer are not held
        // up by the disk.
        lock.unlock();
        int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copiedPages);
        if (rc == SQLITE_OK) _walPages = logPages;
        // Busy is an ordinary result. Another error is reported once, not five or more times a
        // second, until a different result comes in between.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != lastError) {
            Warn(std::string("checkpoint failed: ") + sqlite3_errstr(rc) + " (" + sqlite3_errmsg(db) + ")");
        }
        // Busy does not count as a change, so an error that returns after a busy round is not
        // reported again.
        lastError = rc == SQLITE_BUSY ? lastError : rc;
        lock.lock();
    }
    lock.unlock();
    sqlite3_close(db);
}

// Ends the threads first and frees what they use afterwards. Jobs queued before the stop are still
// answered, as the writer leaves only when its queue is empty.
GameService::~GameService() {
    // The worker asks the writer for its steps, so it stops first.
    if (_payouts) _payouts->Stop();
    {
        std::lock_guard lock(_queueMutex);
        // Set under the lock, so a thread that has just tested it and is about to wait cannot miss
        // the signal that follows.
        _stopping = true;
    }
    _queueSignal.notify_all();
    _checkpointSignal.notify_all();
    if (_writer.joinable()) _writer.join();
    if (_checkpointer.joinable()) _checkpointer.join();
    _verification.reset();  // its statements are finalised before the connection closes
    _sql.reset();
    _payoutSql.reset();
    _sessions.reset();
    // Null when opening failed; the connection was closed then.
    if (_db != nullptr) sqlite3_close(_db);
}

void GameService::SetWarningSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(_sinkMutex);
    _warningSink = std::move(sink);
}

// Fills the boards with a row for each player at the start; later changes come one by one through
// Remember.
void GameService::LoadBoards() {
    Statement& s = _sql->allPlayers.Reset();
    while (s.Step()) {
        RankBoards::Row row;
        row.id = s.Int(0);
        row.nickName = ColumnText(s, 1);
        row.avatarUrl = ColumnText(s, 2);
        row.bound = s.Int(3) != 0;
        row.bestScore = s.Int(4);
        row.weeklyBest = s.Int(5);
        // A player without a weekly score gets the smallest number as week, which equals no real
        // week. Remember uses the same value.
        row.weeklyWeek = s.IsNull(6) ? std::numeric_limits<std::int64_t>::min() : s.Int(6);
        row.totalPay = s.Int(7);
        _boards.Put(row);
    }
    s.Reset();
}

// For code that changed a player by SQL and holds no Player: reads the row again inside the
// running transaction and queues its board update. False when there is no such player.
bool GameService::RememberPlayer(std::int64_t id) {
    Player player;
    if (!LoadPlayer(id, player)) return false;
    Remember(player);
    return true;
}

// Queues the player's new board row for after the group's commit. An action calls it only after
// its own Commit() succeeded, because undoing a savepoint does not take an entry out of
// _afterCommit.
void GameService::Remember(const Player& player) {
    RankBoards::Row row;
    row.id = player.id;
    row.nickName = player.nickName;
    row.avatarUrl = player.avatarUrl;
    row.bound = player.openId.has_value();
    row.bestScore = player.bestScore.value_or(0);
    row.weeklyBest = player.weeklyBest.value_or(0);
    row.weeklyWeek = player.weeklyWeek.value_or(std::numeric_limits<std::int64_t>::min());
    row.totalPay = player.totalPay;
    // The row is copied into the function, since the Player is gone by the time it runs.
    _afterCommit.push_back([this, row] { _boards.Put(row); });
}

// Runs one or more statements without results and stops at the first that fails. The message is
// printed here; callers that need it again read it from the connection.
bool GameService::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "honeycomb-server: %s\n", error ? error : "sqlite error");
    sqlite3_free(error);
    return false;
}

// Called from more than one thread, hence the lock. It is held while the sink runs, so a sink must
// not warn through this service itself.
void GameService::Warn(const std::string& text) {
    std::lock_guard lock(_sinkMutex);
    if (_warningSink) {
        _warningSink(text);
    } else {
        std::fprintf(stderr, "honeycomb-server: %s\n", text.c_str());
    }
}

// Number of the local day since 1970-01-01, by the configured offset and not the machine's time
// zone. With an offset of 480 minutes, 16:00 UTC on the first day is 57,600,000 + 28,800,000 =
// 86,400,000 ms, so day 1 has begun.
std::int64_t GameService::DayOf(std::int64_t ms) const {
    return FloorDiv(ms + static_cast<std::int64_t>(_config.utcOffsetMinutes) * 60'000, kMsPerDay);
}

// Adding 3 moves the change of week to Monday: day 3, a Sunday, gives 6 / 7 = 0, and day 4, a
// Monday, gives 7 / 7 = 1.
std::int64_t GameService::WeekOf(std::int64_t ms) const {
    // Day 0 (1970-01-01) was a Thursday; weeks run Monday to Sunday.
    return FloorDiv(DayOf(ms) + 3, 7);
}

// Date of the week's Monday: week 1 starts on day 1 * 7 - 3 = 4, which is 1970-01-05. The week
// number is local already, so no offset is added. Rewards are stored and looked up by this text,
// so its form must not change.
std::string GameService::WeekDate(std::int64_t week) const {
    std::time_t seconds = static_cast<std::time_t>((week * 7 - 3) * 86'400);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// The first moment after the week, in UTC: local midnight of the next Monday. For week 0 that is
// day 4, 345,600,000 ms, and with an offset of 480 minutes 28,800,000 ms less.
std::int64_t GameService::WeekEndMs(std::int64_t week) const {
    return ((week + 1) * 7 - 3) * kMsPerDay - static_cast<std::int64_t>(_config.utcOffsetMinutes) * 60'000;
}

// Local time as text. The offset is added first and the result formatted as if it were UTC, so the
// time zone of the process plays no part: 0 ms with an offset of 480 minutes gives "1970-01-01
// 08:00:00".
std::string GameService::FormatTime(std::int64_t ms) const {
    std::int64_t local = ms + static_cast<std::int64_t>(_config.utcOffsetMinutes) * 60'000;
    std::time_t seconds = static_cast<std::time_t>(FloorDiv(local, 1000));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Entry point for requests, called from several threads at once. Bad requests are refused before
// the database matters.
Json GameService::Handle(const Json& request, std::string_view bearer) {
    if (!request.is_object()) return Answer(ec::kBadBody);
    auto action = json::String(request, "action");
    if (!action) return Answer(ec::kMissing);
    if (_db == nullptr) return Answer(ec::kServerError);
    const std::string& a = *action;
    // An exception must not escape into the HTTP library's callback. Stored actions have the same
    // guard in RunGroup.
    try {
        // Answers from the configuration, the clock and the in-memory boards need no database.
        if (a == "serverTimeStamp") return ServerTimeStamp();
        if (a == "getGameConfig") return GetGameConfig();
        if (a == "getWithdrawConfig") return GetWithdrawConfig();
        if (a == "getLate") return GetLate();
        if (a == "getAdId") return GetAdId();
        if (a == "getWeekRankWithdrawConfig") return GetWeekRankWithdrawConfig(request);
        // Reads the boards in memory, but may queue an empty job of its own when a new week has
        // begun.
        if (a == "rankGet") return RankGet(request);
    } catch (const std::exception& error) {
        Warn(std::string("action failed: ") + error.what());
        return Answer(ec::kServerError);
    }
    // Must name the same actions as Dispatch: one that is missing here never reaches it, and one
    // that is only here is queued just to be answered as unknown.
    static const char* const kStored[] = {"login",
                                          "getPlayerData",
                                          "updatePlayerData",
                                          "bindWxOpenid",
                                          "withdraw",
                                          "withdrawRecord",
                                          "getWeekRankCanWithdrawData",
                                          "weekRankWithdraw",
                                          "weekRankWithdrawRecord",
                                          "verifyGame"};
    for (const char* name : kStored) {
        // Passing the request's address is enough, because Submit returns only after the job is
        // answered.
        if (a == name) return Submit(&request, bearer);
    }
    return Answer(ec::kUnknownAction);
}

// Queues a job and waits for its answer. A job carries a request, or a task to run on the writer,
// or neither, which only brings the week up to date. Must not be called on the writer thread: it
// would wait for itself.
Json GameService::Submit(const Json* request, std::string_view bearer, std::function<Json()> task) {
    Job job;
    job.request = request;
    job.bearer = std::string(bearer);
    job.task = std::move(task);
    std::future<Json> answer = job.answer.get_future();
    {
        std::lock_guard lock(_queueMutex);
        // Tested under the lock that guards the queue: once stopping, the writer may already be
        // gone and a new job would wait for ever.
        if (_stopping) return Answer(ec::kServerError);
        // The job lives on this caller's stack; the wait below keeps it alive until the writer has
        // answered.
        _queue.push_back(&job);
    }
    _queueSignal.notify_one();
    return answer.get();
}

// Jobs that arrive while one group is being committed form the next, so under load one disk sync
// serves many requests. They are taken in the order they came.
void GameService::WriterLoop() {
    std::vector<Job*> group;
    for (;;) {
        {
            std::unique_lock lock(_queueMutex);
            _queueSignal.wait(lock, [&] { return _stopping || !_queue.empty(); });
            // Tested even when stopping, so a job that was accepted is answered first.
            if (_queue.empty()) return;  // stopping with nothing left to answer
            // What exceeds kMaxGroup stays queued, and the next wait returns at once because of
            // it.
            size_t count = std::min(_queue.size(), kMaxGroup);
            group.assign(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(count));
            _queue.erase(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(count));
        }
        // Runs without the queue's lock, so callers can add jobs meanwhile.
        RunGroup(group);
    }
}

// Runs a group in one transaction and answers it only when the outcome is known. A job that fails
// is refused alone; a failed COMMIT turns the answers of the whole group into server errors.
void GameService::RunGroup(std::vector<Job*>& group) {
    std::vector<Json> answers(group.size());
    // CatchUpWeek moves _settledWeek before the group is committed, so the earlier value is needed
    // if that fails.
    const std::optional<std::int64_t> settledBefore = _settledWeek;
    _afterCommit.clear();
    bool committed = false;
    // IMMEDIATE takes the write lock at the start, so no job finds out halfway that it cannot
    // write.
    if (sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        for (size_t i = 0; i < group.size(); ++i) {
            // Read once for each job, so its checks and the rows it writes share one moment, even
            // across midnight.
            _now = _clock.NowMs();
            try {
                // No job runs while an ended week is unsettled. After a failure _settledWeek is
                // unchanged, so the next job tries again.
                if (!CatchUpWeek()) {
                    answers[i] = Answer(ec::kServerError);
                } else if (group[i]->task) {
                    answers[i] = group[i]->task();
                } else if (group[i]->request != nullptr) {
                    answers[i] = Dispatch(*group[i]->request, group[i]->bearer);
                } else {
                    answers[i] = Answer(ec::kOk);
                }
            } catch (const std::exception& error) {
                // By now the exception has destroyed the job's Transaction, which undid its
                // changes; the other jobs go on.
                Warn(std::string("action failed: ") + error.what());
                answers[i] = Answer(ec::kServerError);
            }
        }
        committed = sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!committed) {
            Warn(std::string("commit failed: ") + sqlite3_errmsg(_db));
            // Ends a transaction that a failed COMMIT may have left open; the next BEGIN would
            // fail inside it.
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    if (committed) {
        // In the order of the jobs, so the latest row of a player wins, and before the answers go
        // out, so a player told that a score was stored finds it on the board.
        for (auto& apply : _afterCommit) apply();
    } else {
        // Nothing of the group reached the disk, so none of it is answered as done.
        _settledWeek = settledBefore;
        for (Json& answer : answers) answer = Answer(ec::kServerError);
    }
    _afterCommit.clear();
    // Wakes the caller, whose stack holds the job, so the pointer must not be used after this.
    for (size_t i = 0; i < group.size(); ++i) group[i]->answer.set_value(std::move(answers[i]));
    if (_walPages.load() > kTruncateWalPages) {
        // A writer that never pauses keeps the passive checkpoint from reaching the end of the log, so
        // the log would only grow; here, between two groups, nothing writes, and emptying it costs only
        // the pages not yet copied.
        int logPages = 0, copiedPages = 0;
        const int rc =
            sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logPages, &copiedPages);
        // Zero until the checkpoint thread measures again; with the old count each following group
        // would empty the log once more.
        if (rc == SQLITE_OK) {
            _walPages = 0;
        } else if (rc != SQLITE_BUSY && rc != _checkpointError) {
            Warn(std::string("checkpoint failed: ") + sqlite3_errstr(rc) + " (" + sqlite3_errmsg(_db) + ")");
        }
        // Remembered so that the same error is reported once; success clears it.
        if (rc != SQLITE_BUSY) _checkpointError = rc;
    }
}

// Checks the session and calls the action, on the writer thread. Apart from Login the actions
// check no token themselves, so a new one on stored values must be known to
// sessions::NeedsSession.
Json GameService::Dispatch(const Json& request, const std::string& bearer) {
    const std::string a = json::String(request, "action").value_or("");
    // The one gate of every action on a player's stored values: the player's own live session.
    if (sessions::NeedsSession(a) && !(bearer.empty() && _config.sessions.allowSessionless)) {
        auto playerId = json::Int(request, "playerid");
        if (!playerId) return Answer(ec::kMissing);
        // With allowSessionless only a request without a token skips this check; a token that is
        // sent has to be live.
        if (_sessions->Check(*playerId, bearer, _now) != SessionStore::Match::kLive) {
            return Answer(ec::kNoSession);
        }
    }
    // Gets the token itself, because it decides between renewing a session and making a new
    // player.
    if (a == "login") return Login(request, bearer);
    if (a == "getPlayerData") return GetPlayerData(request);
    if (a == "updatePlayerData") return UpdatePlayerData(request);
    if (a == "bindWxOpenid") return BindWxOpenid(request);
    if (a == "withdraw") return Withdraw(request);
    if (a == "withdrawRecord") return WithdrawRecord(request);
    if (a == "getWeekRankCanWithdrawData") return GetWeekRankCanWithdrawData(request);
    if (a == "weekRankWithdraw") return WeekRankWithdraw(request);
    if (a == "weekRankWithdrawRecord") return WeekRankWithdrawRecord(request);
    if (a == "verifyGame") return VerifyGame(request);
    return Answer(ec::kUnknownAction);
}

// Settles the weeks that ended since the last job. Works in a savepoint of its own, so a
// settlement that fails halfway is undone without touching the jobs before it.
bool GameService::CatchUpWeek() {
    const std::int64_t week = WeekOf(_now);
    // The usual case: within a week already dealt with, a job pays only for this comparison.
    if (_settledWeek == week) return true;
    Transaction tx(_db);
    if (!tx.open()) return false;
    std::vector<std::int64_t> weeks;
    // Finds earlier weeks that have scores and no entry in weeks_settled; after a long pause there
    // can be several. The list is read to its end before SettleWeek updates the table it comes
    // from.
    Statement& s = _sql->unsettledWeeks.Reset().Bind(1, week);
    while (s.Step()) weeks.push_back(s.Int(0));
    // Step() is false at the end and on an error alike. Going on with a partial list would take
    // the remaining weeks for settled.
    if (s.failed()) return false;
    s.Reset();
    // Oldest first, so a player ranked in two of them keeps the later week as history.
    for (std::int64_t w : weeks) {
        if (!SettleWeek(w)) return false;
    }
    if (!tx.Commit()) return false;
    _settledWeek = week;
    // The boards change weeks only after the settlement is on disk. Until then RankGet sees the
    // old week and asks for this step.
    _afterCommit.push_back([this, week] { _boards.SetWeek(week); });
    return true;
}

// Fixes the final places of one ended week, writes them to the players and creates the rewards.
// The caller's savepoint makes it all or nothing, and the entry in weeks_settled keeps it from
// being done twice.
bool GameService::SettleWeek(std::int64_t week) {
    Statement& settled = _sql->isSettled.Reset().Bind(1, week);
    const bool done = settled.Step();
    settled.Reset();
    if (done) return true;
    // A week settled late (the server was down at its end) still gets the whole claim period.
    const std::int64_t validUntil =
        std::max(WeekEndMs(week), _now) + _config.weekRankValidityDays * kMsPerDay;
    // The Monday's date, by which the player later names the reward to be claimed.
    const std::string recordDate = WeekDate(week);
    // week_results is filled first, since history and rewards are read from it. Equal scores are
    // ordered by id: with 50, 80 and 80 for players 1, 2 and 3, player 2 is first, 3 second and 1
    // third. Only players bound to WeChat with a score above 0 get a place.
    if (!_sql->fixPositions.Reset().Bind(1, week).Run() || !_sql->writeHistory.Reset().Bind(1, week).Run()) {
        return false;
    }
    // Both ends of a bracket belong to it: 2 to 3 rewards the second and third place. Brackets
    // must not overlap, as a second reward for the same player, board and date breaks the table's
    // UNIQUE rule and the settlement fails. Places that nobody reached create nothing.
    for (const WeekRankBracket& bracket : _config.weekRankBrackets) {
        if (!_sql->createRewards.Reset()
                 .Bind(1, week)
                 .Bind(2, std::string_view(kWeeklyBoard))
                 .Bind(3, bracket.cash)
                 .Bind(4, recordDate)
                 .Bind(5, validUntil)
                 .Bind(6, bracket.startIndex)
                 .Bind(7, bracket.endIndex)
                 .Run()) {
            return false;
        }
    }
    // Written last, in the same savepoint as the rewards, so the mark cannot exist without them.
    return _sql->markSettled.Reset().Bind(1, week).Bind(2, _now).Run();
}

// Reads a player's row. The column numbers follow the order of selectPlayer's list, so the two
// must change together. False for an unknown id, and then `player` is left as it was.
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
    player.weeklyPaid = s.Int(14);
    player.historyWeek = number(15);
    player.historyIndex = number(16);
    player.refundUnseen = s.Int(17);
    // Ends the query, so the statement does not stay open on the connection.
    s.Reset();
    return true;
}

// Starts a visit: continues the player when the caller may do so, otherwise makes a new one; then
// counts the login day and hands out a session token. Player, login day and token share a
// savepoint, so none is kept without the others.
Json GameService::Login(const Json& request, const std::string& bearer) {
    auto playerId = json::Int(request, "playerid");
    auto version = json::Int(request, "version");
    auto channel = json::String(request, "channel");
    if (!playerId || !version || !channel || channel->size() > kMaxTextMember) return Answer(ec::kMissing);
    const std::int64_t now = _now;
    const std::int64_t today = DayOf(now);
    Transaction tx(_db);
    if (!tx.open()) return Answer(ec::kServerError);
    Player player;
    // A headerless login where the configuration allows it keeps the id as the protocol always did, and
    // issues nothing (such a peer cannot send a session back).
    const bool sessionless = bearer.empty() && _config.sessions.allowSessionless;
    // An id of 0 or less is never looked up and leads to a new player.
    bool known = *playerId > 0 && LoadPlayer(*playerId, player);
    if (known && !sessionless && !_sessions->CanRenew(player.id, bearer, now, _config.sessions)) {
        // A player made before sessions, never bound to WeChat, claims its first session here; any
        // other player must show its token (a bound one may come back through its WeChat proof).
        const bool unclaimed = _sessions->Check(player.id, {}, now) == SessionStore::Match::kNone;
        if (!unclaimed || player.openId) {
            Warn("login as player " + std::to_string(player.id) + " without its session: a new player");
            // The caller is not refused but becomes a new player; the existing one is not changed.
            known = false;
        }
    }
    // An unknown id (a database reset, a made-up number) gets a fresh player; ids are never handed out
    // at the client's choice.
    if (!known) {
        if (!_sql->insertPlayer.Reset().Bind(1, now).Bind(2, *version).Bind(3, *channel).Run()) {
            return Answer(ec::kServerError);
        }
        // Clears what may have been loaded of the player that the caller could not continue, so
        // that nothing of it passes to the new one.
        player = Player{};
        player.id = sqlite3_last_insert_rowid(_db);
    }
    // Only the first login of a local day counts. After a last login on day 100, a login on day
    // 101 turns a run of 4 into 5, while one on day 103 starts again at 1; loginDay grows by one
    // in both cases.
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
             .Run()) {
        return Answer(ec::kServerError);
    }
    std::optional<std::string> token;
    if (!sessionless) {
        token = _sessions->Issue(player.id, now, _config.sessions);
        // Leaving here undoes the new player and the counted day too.
        if (!token) return Answer(ec::kServerError);
    }
    if (!tx.Commit()) return Answer(ec::kServerError);
    Remember(player);
    Json answer = Answer(ec::kOk);
    // May differ from the id that was sent; the game has to go on with this one.
    answer["playerid"] = player.id;
    if (token) answer["session"] = *token;
    return answer;
}

Json GameService::ServerTimeStamp() {
    Json answer = Answer(ec::kOk);
    // Read from the clock directly: _now belongs to the writer, and this runs on the caller's
    // thread.
    answer["timestamp"] = _clock.NowMs();
    return answer;
}

// Answers the values named in "info", a JSON array sent as text. Reading the balance also has an
// effect: it marks refunds as seen, which changes how the next reported balance is judged.
Json GameService::GetPlayerData(const Json& request) {
    auto playerId = json::Int(request, "playerid");
    auto info = json::String(request, "info");
    if (!playerId || !info) return Answer(ec::kMissing);
    Json keys;
    // No keys stands for the usual set; its "openid" reads null like an unknown key.
    if (info->empty()) {
        keys = Json::array({"openid", "totalcash", "totalpay", "loginday", "continuousloginday", "videonum",
                            "maxlevel", "withdrawalrecord", "historyRankIndex"});
    } else {
        auto parsed = json::Parse(*info);
        // At most 64 keys, so one request cannot hold up the writer with a long list.
        if (!parsed || !parsed->is_array() || parsed->size() > 64) return Answer(ec::kMissing);
        keys = std::move(*parsed);
    }
    Player player;
    if (!LoadPlayer(*playerId, player)) return Answer(ec::kNoPlayer);
    const std::int64_t week = WeekOf(_now);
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
            // One flag for each configured tier, in the configuration's order: with tiers 1, 2 and
            // 3 and a withdrawal from tier 2 the list is [0, 1, 0]. A failed withdrawal leaves its
            // flag at 0.
            std::vector<std::int64_t> taken;
            Statement& s = _sql->tiersTaken.Reset().Bind(1, player.id).Bind(2, kRecordFailed);
            while (s.Step()) taken.push_back(s.Int(0));
            Json flags = Json::array();
            for (const WithdrawTier& tier : _config.tiers) {
                flags.push_back(std::find(taken.begin(), taken.end(), tier.id) != taken.end() ? 1 : 0);
            }
            data[key] = Json{{"cash", flags}};
        } else if (key == "historyRankIndex") {
            // The player's final place on the last settled weekly board they were ranked on.
            if (!player.historyWeek) {
                // Null until the player has been ranked in a settled week.
                data[key] = nullptr;
            } else {
                Json history = Json::object();
                history["date"] = WeekDate(*player.historyWeek);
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
                // A best of 900 made last week reads as 0 now, though the row keeps 900 until a
                // new score replaces it.
                data[key] = player.weeklyWeek == week ? *player.weeklyBest : 0;
            }
        } else {
            // An unknown key is no error, so one unfamiliar name does not cost the game the other
            // values.
            data[key] = nullptr;
        }
    }
    // The game now holds the refunded balance; its later reports include the refunds.
    if (readsBalance && player.refundUnseen > 0 && !_sql->refundSeen.Reset().Bind(1, player.id).Run())
        return Answer(ec::kServerError);
    Json answer = Answer(ec::kOk);
    answer["data"] = std::move(data);
    return answer;
}

// Takes over what the game reports about a player: either one event or an object of values.
// Changes are made on the loaded copy and written together at the end, so a bad value anywhere
// leaves the stored player as it was.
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

    // An event is handled alone; "info" or "rankInfo" sent with it are not read.
    if (event) {
        if (*event != "videonum") return Answer(ec::kMissing);
        // A rewarded video lasts at least the interval, so events that come sooner are not counted (the
        // answer is the same, so a script learns nothing from it).
        if (!_sql->addVideo.Reset()
                 .Bind(1, player.id)
                 .Bind(2, _now)
                 .Bind(3, _config.videoMinIntervalSeconds * 1000)
                 .Run() ||
            !tx.Commit()) {
            return Answer(ec::kServerError);
        }
        return Answer(ec::kOk);  // the boards hold no video counts
    }

    // Both members have the same form; "rankInfo" is used only when "info" is absent.
    auto values = json::Parse(info ? *info : *rankInfo);
    if (!values || !values->is_object()) return Answer(ec::kMissing);
    const std::int64_t week = WeekOf(_now);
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
        // One missing or negative number refuses the whole update, not only its key.
        auto number = json::Int(*values, key);
        if (!number || *number < 0) return Answer(ec::kMissing);
        if (key == "maxlevel") {
            // The level only rises, so a late or repeated report cannot lower it.
            player.maxLevel = std::max(player.maxLevel, *number);
        } else if (key == "bestScore" || key == "weeklyBestScore") {
            // Kept as a claim; ranked only through a verified game, unless configured otherwise.
            if (!_verification->RecordClaim(player.id, key, *number, week)) return Answer(ec::kServerError);
            // The claim has been recorded by now; the player's own bests stay as they are.
            if (!_config.rankUnverifiedScores) continue;
            if (key == "bestScore") {
                player.bestScore = std::max(player.bestScore.value_or(0), *number);
            } else {
                // A best of an earlier week counts as 0: after 900 last week, a first score of 300
                // makes this week's best 300.
                std::int64_t current = player.weeklyWeek == week ? player.weeklyBest.value_or(0) : 0;
                player.weeklyBest = std::max(current, *number);
                player.weeklyWeek = week;
            }
        } else {
            // The balance may rise only as far as the counted videos and the first-game gift explain,
            // less what has been paid out of it already (weekly rewards are paid on top, not from it).
            std::int64_t explained = player.videoNum * _config.maxRedEnvelope + _config.firstGameGift -
                                     (player.totalPay - player.weeklyPaid);
            // Until the game has read the balance again, its reports lack the refunds made since.
            std::int64_t accepted = *number + player.refundUnseen;
            // Example: 10 videos at most 30 fen each, a gift of 100 and 100 paid out of the
            // balance explain 300 + 100 - 100 = 300. With 200 stored, a report of 250 is taken as
            // it is, and one of 500 becomes 300. With 350 stored, a report of 360 stays at 350. A
            // report below the stored balance is always taken, as the game spends by reporting
            // less.
            if (accepted > player.totalCash && accepted > explained) {
                accepted = std::max(player.totalCash, explained);
                Warn("player " + std::to_string(player.id) + " claimed a balance of " +
                     std::to_string(*number) + " fen; " + std::to_string(accepted) + " accepted (" +
                     std::to_string(player.videoNum) + " videos counted)");
            }
            player.totalCash = accepted;
        }
    }
    // A value the player never had is bound as NULL, so it goes on reading as null and not as ""
    // or 0.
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
    // Writes all seven columns, changed or not. That loses no update, because the row was read in
    // this same job and jobs run one after another.
    Statement& s = _sql->updateValues.Reset();
    s.Bind(1, player.id);
    bindText(s, 2, player.nickName);
    bindText(s, 3, player.avatarUrl);
    s.Bind(4, player.maxLevel).Bind(5, player.totalCash);
    bindNumber(s, 6, player.bestScore);
    bindNumber(s, 7, player.weeklyBest);
    bindNumber(s, 8, player.weeklyWeek);
    if (!s.Run() || !tx.Commit()) return Answer(ec::kServerError);
    // Only now, since an update refused above must not reach the boards.
    Remember(player);
    return Answer(ec::kOk);
}

// Has a played game checked from its log and raises the player's bests by the result. This is the
// way onto the boards when unverified scores are not ranked.
Json GameService::VerifyGame(const Json& request) {
    auto playerId = json::Int(request, "playerid");
    auto log = json::String(request, "log");
    auto score = json::Int(request, "score");
    if (!playerId || !log || !score || *score < 0) return Answer(ec::kMissing);
    Transaction tx(_db);
    if (!tx.open()) return Answer(ec::kServerError);
    Player player;
    if (!LoadPlayer(*playerId, player)) return Answer(ec::kNoPlayer);
    const ScoreVerification::Outcome outcome = _verification->Verify(player.id, *log, *score, _now);
    if (outcome.ec != ec::kOk) {
        Json answer = Answer(outcome.ec);
        // The reason goes to the player as well as to the warnings, which also name the game.
        if (!outcome.reason.empty()) answer["reason"] = outcome.reason;
        Warn("player " + std::to_string(player.id) + ": game " + outcome.gameId +
             " not verified: " + outcome.reason);
        return answer;
    }
    const std::int64_t week = WeekOf(_now);
    // Uses the score that the verification returned, not the one in the request.
    player.bestScore = std::max(player.bestScore.value_or(0), outcome.score);
    player.weeklyBest =
        std::max(player.weeklyWeek == week ? player.weeklyBest.value_or(0) : 0, outcome.score);
    player.weeklyWeek = week;
    // Shares the statement with UpdatePlayerData, so the names, level and balance have to be bound
    // again with their loaded values, or they would be overwritten.
    Statement& s = _sql->updateValues.Reset();
    s.Bind(1, player.id);
    if (player.nickName)
        s.Bind(2, *player.nickName);
    else
        s.BindNull(2);
    if (player.avatarUrl)
        s.Bind(3, *player.avatarUrl);
    else
        s.BindNull(3);
    s.Bind(4, player.maxLevel)
        .Bind(5, player.totalCash)
        .Bind(6, *player.bestScore)
        .Bind(7, *player.weeklyBest);
    s.Bind(8, week);
    if (!s.Run() || !tx.Commit()) return Answer(ec::kServerError);
    Remember(player);
    Json answer = Answer(ec::kOk);
    // The bests may be higher than this game's score, so the answer gives all three.
    answer["score"] = outcome.score;
    answer["bestScore"] = *player.bestScore;
    answer["weeklyBestScore"] = *player.weeklyBest;
    return answer;
}

// Ties a WeChat open id to a player. An open id that is new gets bound; one already bound makes
// the answer name its player in "oldPlayerid", so that the game can continue as that one. An open
// id never moves from one player to another here.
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
    const std::string& proofKey = _config.sessions.wechatProofKey;
    auto proof = json::String(request, "wxcode");
    // Without a "wxcode" nothing is proven.
    const bool proven = proof && sessions::VerifyWechatProof(proofKey, *openId, *proof);
    Json answer = Answer(ec::kOk);
    if (boundTo) {
        // The open id belongs to an earlier player (or this one): the game continues as that player. The
        // earlier player's session goes only to a binding that proves the WeChat login; an open id alone
        // is no proof.
        answer["oldPlayerid"] = *boundTo;
        if (*boundTo != player.id) {
            if (!proven) {
                Warn("binding of an open id bound to player " + std::to_string(*boundTo) +
                     " without a WeChat proof: no session handed out");
                return answer;
            }
            auto token = _sessions->Issue(*boundTo, _now, _config.sessions);
            // Commits only the new session; neither player's binding has changed.
            if (!token || !tx.Commit()) return Answer(ec::kServerError);
            answer["session"] = *token;
        }
        return answer;
    }
    // With a proof key configured a new binding needs its proof as well.
    if (!proofKey.empty() && !proven) return Answer(ec::kOpenIdMismatch);
    // The open id is free at this point, but the player may have another one already, and that is
    // not replaced.
    if (player.openId && *player.openId != *openId) return Answer(ec::kOpenIdMismatch);
    // The binding is kept twice: wx_bindings makes sure that an open id has one player, and the
    // player's own column is what withdrawals compare. Both change in one savepoint, so they
    // cannot differ.
    if (!_sql->insertBinding.Reset().Bind(1, *openId).Bind(2, player.id).Run() ||
        !_sql->setOpenId.Reset().Bind(1, player.id).Bind(2, *openId).Run() || !tx.Commit()) {
        return Answer(ec::kServerError);
    }
    player.openId = *openId;
    Remember(player);
    // The caller's own id: no earlier player was found.
    answer["oldPlayerid"] = player.id;
    return answer;
}

Json GameService::GetGameConfig() {
    Json answer = Answer(ec::kOk);
    answer["gameConfig"] = _config.gameConfig;
    return answer;
}

// Tiers as an object keyed by the tier's id as text. The limits on count and daily amount are not
// sent; a player meets them as a status of Withdraw.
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

// Takes a tier's amount out of the balance and records an order for the payout worker. A malformed
// request or a wrong identity gives an error in "ec"; a condition not met gives "ec" of success
// with a negative "status".
Json GameService::Withdraw(const Json& request) {
    auto playerId = json::Int(request, "playerid");
    auto type = json::String(request, "type");
    auto openId = json::String(request, "openid");
    auto packageName = json::String(request, "packagename");
    auto degree = json::Int(request, "degree");
    // The package name must be present but is not used further.
    if (!playerId || !type || !openId || !packageName || !degree || *type != "cash")
        return Answer(ec::kMissing);
    const std::int64_t now = _now;
    const std::int64_t today = DayOf(now);
    Transaction tx(_db);
    if (!tx.open()) return Answer(ec::kServerError);
    Player player;
    if (!LoadPlayer(*playerId, player)) return Answer(ec::kNoPlayer);
    // Money leaves only to the WeChat identity bound to this player.
    if (!player.openId || openId->empty() || *player.openId != *openId) return Answer(ec::kOpenIdMismatch);
    const WithdrawTier* tier = _config.FindTier(*degree);
    if (tier == nullptr) return Answer(ec::kNoTier);

    // Reads the player by reference, so the figures are those at the time of the call. The success
    // answer at the end is built with it too.
    auto refuse = [&](int status) {
        Json answer = Answer(ec::kOk);
        answer["status"] = status;
        answer["totalcash"] = player.totalCash;
        answer["totalpay"] = player.totalPay;
        answer["orderid"] = "";
        return answer;
    };
    // Failed withdrawals are left out: their amount went back, so they do not use up the tier.
    Statement& count =
        _sql->countTierWithdrawals.Reset().Bind(1, player.id).Bind(2, tier->id).Bind(3, kRecordFailed);
    std::int64_t taken = count.Step() ? count.Int(0) : 0;
    count.Reset();
    // The order of the tests decides which status is shown when several limits fail: count, login
    // days, videos, level, balance and last the tier's daily amount.
    if (taken >= tier->countLimit) return refuse(-1);
    if (player.loginDay < tier->loginDayLimit) return refuse(-2);
    if (player.videoNum < tier->videoNumLimit) return refuse(-3);
    if (player.maxLevel < tier->levelLimit) return refuse(-4);
    if (player.totalCash < tier->cash) return refuse(-5);
    // 0 stands for no daily limit. The sum covers all players of the tier: with a limit of 1000
    // and an amount of 300, 700 already taken today still allows one more, and 800 gives 1100 and
    // refuses.
    if (tier->dailyAmountLimit > 0) {
        Statement& sum = _sql->sumTierDay.Reset().Bind(1, tier->id).Bind(2, today).Bind(3, kRecordFailed);
        std::int64_t paidToday = sum.Step() ? sum.Int(0) : 0;
        sum.Reset();
        if (paidToday + tier->cash > tier->dailyAmountLimit) return refuse(-6);
    }
    // The amount leaves the balance now and waits in review for the payout worker. Until one of the
    // player's withdrawals has been paid, each waits out the first-withdrawal hold.
    Statement& paidBefore = _sql->everPaid.Reset().Bind(1, player.id).Bind(2, kRecordPaid);
    const bool trusted = paidBefore.Step();
    // An error must not pass for "never paid before", which would put a known player on hold.
    if (paidBefore.failed()) return Answer(ec::kServerError);
    paidBefore.Reset();
    // The hold is given in seconds: 3600 makes the order due 3,600,000 ms from now.
    const std::int64_t due = trusted ? now : now + _config.firstWithdrawalHoldSeconds * 1000;
    // payOut tests the balance once more in its WHERE clause. The number of changed rows must be
    // read before the next statement replaces it; anything but 1 leaves here and undoes the
    // savepoint. It also clears the unseen refunds, because the answer shows the new balance.
    if (!_sql->payOut.Reset().Bind(1, player.id).Bind(2, tier->cash).Run() || sqlite3_changes(_db) != 1 ||
        !_sql->insertWithdrawal.Reset()
             .Bind(1, player.id)
             .Bind(2, tier->id)
             .Bind(3, tier->cash)
             .Bind(4, kRecordInReview)
             .Bind(5, today)
             .Bind(6, now)
             .Bind(7, due)
             .Run()) {
        return Answer(ec::kServerError);
    }
    std::int64_t orderId = sqlite3_last_insert_rowid(_db);
    if (!tx.Commit()) return Answer(ec::kServerError);
    // Waits for the group's commit, so the worker is not sent looking for an order that may still
    // be rolled back.
    _afterCommit.push_back([this] {
        if (_payouts) _payouts->Wake();
    });
    // Repeats on the copy what payOut did to the row, for the board and the answer.
    player.totalCash -= tier->cash;
    player.totalPay += tier->cash;
    Remember(player);
    // Status 0 with the figures just lowered and raised; the empty order id is then replaced.
    Json answer = refuse(0);
    answer["orderid"] = std::to_string(orderId);
    return answer;
}

// Lists the player's latest withdrawals, newest first and at most 200, failed ones included.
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
    // An error in the middle of reading must not look like a shorter list.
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

// Answers the caller's own place and, when asked, a page of a board. Runs on the caller's thread
// and reads only memory, except at the first look into a new week.
Json GameService::RankGet(const Json& request) {
    auto rankName = json::String(request, "rankName");
    auto playerId = json::Int(request, "playerid");
    auto info = json::String(request, "info");
    if (!rankName || !playerId || !info) return Answer(ec::kMissing);
    auto beginIndex = json::Int(request, "beginIndex");
    auto length = json::Int(request, "length");
    // Asks whether the members are present, not whether they are valid, so a malformed index is
    // refused instead of being taken for "no page".
    const bool wantsPage =
        json::Find(request, "beginIndex") != nullptr || json::Find(request, "length") != nullptr;
    // Places count from 1. The two members belong together: one without the other is refused.
    if (wantsPage && (!beginIndex || !length || *beginIndex < 1 || *length < 0)) return Answer(ec::kMissing);
    bool withNickName = false, withAvatar = false;
    if (!info->empty()) {
        auto keys = json::Parse(*info);
        if (!keys || !keys->is_array()) return Answer(ec::kMissing);
        for (const Json& key : *keys) {
            // Other keys are ignored; the place and the value are part of each entry anyway.
            if (key == "nickname") withNickName = true;
            if (key == "avatarurl") withAvatar = true;
        }
    }
    auto board = RankBoards::FromName(*rankName);
    if (!board) return Answer(ec::kNoTier);
    // The first look at a new week settles the last one, through the writer, before answering.
    if (_boards.week() != WeekOf(_clock.NowMs())) {
        // An empty job: CatchUpWeek runs before it, and the boards have changed weeks by the time
        // it is answered.
        Json caughtUp = Submit(nullptr);
        if (caughtUp["ec"] != ec::kOk) return caughtUp;
    }

    RankBoards::Entry mine;
    std::vector<RankBoards::Entry> entries;
    // Without a page the range is empty and no list is passed, so only the caller's own entry is
    // looked up.
    if (!_boards.Query(*board, *playerId, wantsPage ? *beginIndex : 0,
                       wantsPage ? std::min(*length, kMaxPage) : 0, mine, wantsPage ? &entries : nullptr)) {
        return Answer(ec::kNoPlayer);
    }
    // Names and pictures appear only when asked for, and as null for a player who has none.
    auto entry = [&](const RankBoards::Entry& e) {
        Json item = Json::object();
        item["playerid"] = e.playerId;
        if (withNickName) item["nickname"] = e.nickName ? Json(*e.nickName) : Json(nullptr);
        if (withAvatar) item["avatarurl"] = e.avatarUrl ? Json(*e.avatarUrl) : Json(nullptr);
        item["rankIndex"] = e.index;
        item["value"] = e.value;
        return item;
    };
    Json answer = Answer(ec::kOk);
    answer["mine"] = entry(mine);
    if (!wantsPage) return answer;
    Json page = Json::array();
    for (const RankBoards::Entry& e : entries) page.push_back(entry(e));
    answer["data"] = std::move(page);
    return answer;
}

// The player id must be there but does not matter for the answer: the brackets are the same for
// everyone.
Json GameService::GetWeekRankWithdrawConfig(const Json& request) {
    if (!json::Int(request, "playerid")) return Answer(ec::kMissing);
    Json brackets = Json::array();
    for (const WeekRankBracket& bracket : _config.weekRankBrackets) {
        Json item = Json::object();
        item["degree"] = bracket.degree;
        item["startIndex"] = bracket.startIndex;
        item["endIndex"] = bracket.endIndex;
        item["cash"] = bracket.cash;
        item["title"] = bracket.title;
        brackets.push_back(std::move(item));
    }
    Json boards = Json::object();
    boards[kWeeklyBoard] = std::move(brackets);
    Json answer = Answer(ec::kOk);
    answer["withdrawConfig"] = std::move(boards);
    return answer;
}

// Lists the player's weekly rewards, those that can still be claimed and those paid or ended
// lately, at most 20.
Json GameService::GetWeekRankCanWithdrawData(const Json& request) {
    auto playerId = json::Int(request, "playerid");
    if (!playerId) return Answer(ec::kMissing);
    Player player;
    if (!LoadPlayer(*playerId, player)) return Answer(ec::kNoPlayer);
    // Claimable rewards first, the one that ends soonest leading; then those paid or ended lately.
    Json rewards = Json::array();
    // The second moment decides what is claimable and the third what is still shown: a reward that
    // ended three days ago is listed as not valid, one that ended eight days ago is gone.
    Statement& s =
        _sql->listRewards.Reset().Bind(1, player.id).Bind(2, _now).Bind(3, _now - kListEndedRewardsMs);
    while (s.Step()) {
        Json item = Json::object();
        item["rankName"] = s.Text(0);
        item["rankIndex"] = s.Int(1);
        item["rankValue"] = s.Int(2);
        item["cash"] = s.Int(3);
        item["recordDate"] = s.Text(4);
        item["validDay"] = FormatTime(s.Int(5));
        // 1 only while the time has not run out and no payment other than a failed one exists, the
        // same conditions that WeekRankWithdraw tests.
        item["isValid"] = s.Int(6) != 0 ? 1 : 0;
        rewards.push_back(std::move(item));
    }
    if (s.failed()) return Answer(ec::kServerError);
    Json answer = Answer(ec::kOk);
    answer["data"] = std::move(rewards);
    return answer;
}

// Claims one weekly reward, named by board, date and place, and records an order for the payout
// worker. Unlike Withdraw it leaves the balance alone and has no first-payment hold: the order is
// due at once.
Json GameService::WeekRankWithdraw(const Json& request) {
    auto playerId = json::Int(request, "playerid");
    auto openId = json::String(request, "openid");
    auto packageName = json::String(request, "packagename");
    auto rankName = json::String(request, "rankName");
    auto rankIndex = json::Int(request, "rankIndex");
    auto recordDate = json::String(request, "recordDate");
    if (!playerId || !openId || !packageName || !rankName || !rankIndex || !recordDate ||
        recordDate->size() > kMaxTextMember) {
        return Answer(ec::kMissing);
    }
    Transaction tx(_db);
    if (!tx.open()) return Answer(ec::kServerError);
    Player player;
    if (!LoadPlayer(*playerId, player)) return Answer(ec::kNoPlayer);
    if (!player.openId || openId->empty() || *player.openId != *openId) return Answer(ec::kOpenIdMismatch);
    if (*rankName != kWeeklyBoard) return Answer(ec::kNoTier);

    Statement& find = _sql->findReward.Reset().Bind(1, player.id).Bind(2, *rankName).Bind(3, *recordDate);
    // No row means no such reward; a failed query must not be answered that way.
    if (!find.Step()) return Answer(find.failed() ? ec::kServerError : ec::kNoReward);
    const std::int64_t rewardId = find.Int(0), place = find.Int(1), cash = find.Int(2),
                       validUntil = find.Int(3);
    // The order id is NULL when the reward has no payment or only failed ones, so a failed payment
    // can be claimed again.
    const bool taken = !find.IsNull(4);
    find.Reset();
    // The place sent by the game has to match the stored one, although board and date already
    // identify the reward.
    if (place != *rankIndex) return Answer(ec::kNoReward);
    if (taken) return Answer(ec::kRewardTaken);
    // The end itself no longer counts, just as in listRewards, so a reward shown as valid at a
    // moment can be claimed at that moment.
    if (_now >= validUntil) return Answer(ec::kRewardExpired);
    // The reward is paid to WeChat on top of the balance: it adds to the withdrawn total only. The
    // record's unique reward id keeps a second payment out even if the checks above were wrong.
    if (!_sql->insertWeekWithdrawal.Reset()
             .Bind(1, rewardId)
             .Bind(2, player.id)
             .Bind(3, kRecordInReview)
             .Bind(4, _now)
             .Run()) {
        return Answer(ec::kServerError);
    }
    const std::int64_t orderId = sqlite3_last_insert_rowid(_db);
    // Raises the withdrawn total and its weekly part by the same amount. Their difference, which
    // UpdatePlayerData subtracts when it judges a balance, therefore stays the same.
    if (!_sql->payReward.Reset().Bind(1, player.id).Bind(2, cash).Run() || sqlite3_changes(_db) != 1 ||
        !tx.Commit()) {
        return Answer(ec::kServerError);
    }
    // After the group's commit, when the worker can find the order.
    _afterCommit.push_back([this] {
        if (_payouts) _payouts->Wake();
    });
    player.totalPay += cash;
    player.weeklyPaid += cash;
    Remember(player);
    Json answer = Answer(ec::kOk);
    answer["totalpay"] = player.totalPay;
    // A number here, while Withdraw gives its order id as text.
    answer["orderid"] = orderId;
    return answer;
}

// Lists the player's claims of weekly rewards, newest first and at most 200. Place, amount and
// date come from the reward, status and time from the payment record, so a reward claimed again
// after a failure appears twice.
Json GameService::WeekRankWithdrawRecord(const Json& request) {
    auto playerId = json::Int(request, "playerid");
    if (!playerId) return Answer(ec::kMissing);
    Player player;
    if (!LoadPlayer(*playerId, player)) return Answer(ec::kNoPlayer);
    Json records = Json::array();
    Statement& s = _sql->selectWeekRecords.Reset().Bind(1, player.id);
    while (s.Step()) {
        Json item = Json::object();
        item["orderid"] = s.Int(0);
        item["status"] = s.Int(1);
        item["rankName"] = s.Text(2);
        item["rankIndex"] = s.Int(3);
        item["cash"] = s.Int(4);
        item["recordDate"] = s.Text(5);
        item["insertTime"] = FormatTime(s.Int(6));
        records.push_back(std::move(item));
    }
    // As in WithdrawRecord, an incomplete list is answered as an error.
    if (s.failed()) return Answer(ec::kServerError);
    Json answer = Answer(ec::kOk);
    answer["data"] = std::move(records);
    return answer;
}

}  // namespace server
