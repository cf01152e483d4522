/*
 * Keeps the game's data in one SQLite file. The store opens the file, brings an older schema up to
 * date in a set order of steps and hands out connections; a connection runs the reads and writes
 * as prepared statements. Begin with Commit or Rollback brackets a transaction, and Mark with
 * Release or Undo nests one request inside it. Failed statements surface as exceptions through
 * Run, Check and Fail. A thread of the store copies the write-ahead log back into the database and
 * publishes the log's size in _walPages, from which Idle decides when the writer has to empty the
 * log itself.
 */
#include "server/store/SqliteStore.h"

#include "server/Statement.h"

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace server {

namespace {

// Every statement here depends on what already exists, so the script can run at each open. For the
// same reason a column added to a CREATE TABLE reaches new files only; existing ones need it in
// kAddedColumns or in a step of its own. The CHECKs make a statement that would take a total below
// zero fail instead of storing it.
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
    refund_unseen INTEGER NOT NULL DEFAULT 0 CHECK (refund_unseen >= 0),
    revision INTEGER NOT NULL DEFAULT 0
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
-- The leaderboards are ordered by the boards (in memory or in Redis); indexes on their values would
-- only make every score upload write more pages. The weekly settlement scans the table once a week.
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
CREATE TABLE IF NOT EXISTS sessions (
    player_id INTEGER PRIMARY KEY REFERENCES players(id),
    token_hash TEXT NOT NULL UNIQUE,
    issued_ms INTEGER NOT NULL,
    expires_ms INTEGER NOT NULL
);
)sql";

// Columns added after the first databases were made; added to those on open.
const char* const kAddedColumns[][3] = {
    {"players", "history_week", "INTEGER"},
    {"players", "history_index", "INTEGER"},
    {"players", "weekly_paid", "INTEGER NOT NULL DEFAULT 0 CHECK (weekly_paid >= 0)"},
    {"players", "last_video_ms", "INTEGER"},
    {"players", "refund_unseen", "INTEGER NOT NULL DEFAULT 0 CHECK (refund_unseen >= 0)"},
    {"players", "revision", "INTEGER NOT NULL DEFAULT 0"},
    {"withdrawals", "due_ms", "INTEGER"},
    {"withdrawals", "settled_ms", "INTEGER"},
    {"week_withdrawals", "due_ms", "INTEGER"},
    {"week_withdrawals", "settled_ms", "INTEGER"},
    {"withdrawals", "review_reason", "TEXT"},
    {"players", "banned_ms", "INTEGER"},
    {"players", "ban_reason", "TEXT"},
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
)sql";
// The index on disk names failed payments by their stored number, and so do the reward joins that use
// it (a bound status would make SQLite prepare them again at every run to match the index).
static_assert(Stored(OrderStatus::kFailed) == 5, "week_withdrawals_once names kFailed as 5");

// Verified games, and the uploaded bests kept as claims.
const char* const kScoreSchema = R"sql(
CREATE TABLE IF NOT EXISTS verified_games (
    game_id TEXT PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    score INTEGER NOT NULL,
    placements INTEGER NOT NULL,
    verified_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS claimed_scores (
    player_id INTEGER PRIMARY KEY REFERENCES players(id),
    best_score INTEGER,
    weekly_best INTEGER,
    weekly_week INTEGER
);
CREATE TABLE IF NOT EXISTS issued_seeds (
    seed TEXT PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id),
    issued_ms INTEGER NOT NULL,
    used_ms INTEGER
);
CREATE INDEX IF NOT EXISTS issued_seeds_unused ON issued_seeds (player_id, issued_ms) WHERE used_ms IS NULL;
CREATE TABLE IF NOT EXISTS served_tables (
    version TEXT PRIMARY KEY,
    document TEXT NOT NULL,
    first_served_ms INTEGER NOT NULL
);
)sql";

// Ranked values written before scores were verified become claims, once.
const char* const kMoveUnverified = R"sql(
INSERT OR IGNORE INTO claimed_scores (player_id, best_score, weekly_best, weekly_week)
    SELECT id, best_score, weekly_best, weekly_week FROM players
    WHERE best_score IS NOT NULL OR weekly_best IS NOT NULL;
UPDATE players SET best_score = NULL, weekly_best = NULL, weekly_week = NULL;
)sql";

// Payment keys, accounts per address, the board change log and the server's secrets. Run after every
// step above (the reopenable rewards remake week_withdrawals with the columns it knew).
const char* const kKeyedOrderColumns[][2] = {
    {"withdrawals", "order_nonce"},
    {"week_withdrawals", "order_nonce"},
};
// account_counts holds one row per address and hour, which CountNewAccount raises and trims.
// board_changes may hold several rows for one player, one for each noted revision, until
// ForgetBoardChange removes them. `seq` is the table's rowid, so SQLite fills it in when an insert
// leaves it out.
const char* const kGuardSchema = R"sql(
CREATE TABLE IF NOT EXISTS account_counts (
    address TEXT NOT NULL,
    hour INTEGER NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY (address, hour)
) WITHOUT ROWID;
-- Appended to, never updated: a writer's note takes no lock another writer or a reader of the log
-- waits for.
CREATE TABLE IF NOT EXISTS board_changes (
    seq INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL,
    revision INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS board_changes_by_player ON board_changes (player_id, revision);
CREATE TABLE IF NOT EXISTS server_secrets (
    name TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
-- Orders written before keys had a random part (order_nonce NULL) keep the key "cash-<id>" or
-- "week-<id>" they were, or may have been, asked under: the ledger may hold it, also for an order still
-- in review in a database restored from an older backup, which a new key would pay a second time.
)sql";

// Fraud signals per player, written beside the players' rows so that the game's own statements stay as
// they are: the prefix an account was made from, the run of videos at the shortest interval, refused
// recordings and withdrawals made the moment their tier opened.
const char* const kSignalSchema = R"sql(
CREATE TABLE IF NOT EXISTS player_signals (
    player_id INTEGER PRIMARY KEY,
    address TEXT,
    created_ms INTEGER,
    last_video_ms INTEGER,
    run_since_ms INTEGER,
    run_videos INTEGER NOT NULL DEFAULT 0,
    quick_run_videos INTEGER NOT NULL DEFAULT 0,
    quick_run_ms INTEGER NOT NULL DEFAULT 0,
    verify_failures INTEGER NOT NULL DEFAULT 0,
    quick_withdrawals INTEGER NOT NULL DEFAULT 0,
    quickest_withdrawal_ms INTEGER
);
CREATE INDEX IF NOT EXISTS player_signals_by_creation ON player_signals (created_ms) WHERE address IS NOT NULL;
CREATE TABLE IF NOT EXISTS config_versions (
    version INTEGER PRIMARY KEY,
    document TEXT NOT NULL,
    operator TEXT NOT NULL,
    saved_ms INTEGER NOT NULL
);
)sql";

// The operators' console: its operators and its audit log, which triggers keep append-only.
const char* const kConsoleSchema = R"sql(
CREATE TABLE IF NOT EXISTS operators (
    name TEXT PRIMARY KEY,
    role TEXT NOT NULL CHECK (role IN ('viewer', 'reviewer')),
    password_hash TEXT NOT NULL,
    created_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS audit_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at_ms INTEGER NOT NULL,
    operator TEXT NOT NULL,
    action TEXT NOT NULL,
    subject TEXT NOT NULL,
    before TEXT NOT NULL,
    after TEXT NOT NULL
);
CREATE TRIGGER IF NOT EXISTS audit_log_kept BEFORE UPDATE ON audit_log
    BEGIN SELECT RAISE(ABORT, 'the audit log is append-only'); END;
CREATE TRIGGER IF NOT EXISTS audit_log_never_deleted BEFORE DELETE ON audit_log
    BEGIN SELECT RAISE(ABORT, 'the audit log is append-only'); END;
)sql";

// The write-ahead log is copied back into the database every 200 ms, every 20 ms while it holds more
// than kBusyWalPages; past SqliteStore::kTruncateWalPages (a writer that never pauses) the writer
// itself empties it between two groups.
constexpr int kBusyWalPages = 512;
// What is left of the log file after it has been emptied.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit = 16777216";

// The server owns its database: the "unix-excl" file system keeps other processes out (a second
// server on the same file fails to start) and keeps the WAL index in this process's memory instead of
// a memory-mapped -shm file, whose loss (truncated, unwritable, disk full) would end the process with
// SIGBUS instead of an error. nullptr (the default) where it is missing.
const char* Vfs() {
    // Initialised on the first call only, and the language guards that when two threads arrive
    // together. Each open in this store asks here, so all its connections agree on where the WAL
    // index lives.
    static const char* const name = sqlite3_vfs_find("unix-excl") != nullptr ? "unix-excl" : nullptr;
    return name;
}

// The caller reports a failure once, with its context, from sqlite3_errmsg.
bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The per-connection settings: WAL with full sync (a commit is on disk before the answer leaves), no
// automatic checkpoint (the store's thread does it).
bool Configure(sqlite3* db) {
    // A lock held by another connection, such as the checkpoint thread's, is waited for up to five
    // seconds before a statement gives up with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    // Result codes then carry detail above their low byte, which is why the constraint tests
    // further down mask with 0xFF. A broken UNIQUE rule reports 2067, which is 8 * 256 + 19, and
    // 2067 & 0xFF gives 19, SQLITE_CONSTRAINT.
    sqlite3_extended_result_codes(db, 1);
    // WAL mode is remembered by the file, while the other settings belong to the connection and
    // have to be made on each one. Without foreign_keys the REFERENCES clauses may go unchecked on
    // that connection. A negative cache_size counts KiB, so -65536 allows 64 MiB per connection.
    return Exec(db, "PRAGMA journal_mode = WAL") && Exec(db, "PRAGMA synchronous = FULL") &&
           Exec(db, "PRAGMA cache_size = -65536") && Exec(db, "PRAGMA wal_autocheckpoint = 0") &&
           Exec(db, kJournalSizeLimit) && Exec(db, "PRAGMA foreign_keys = ON");
}

// A NULL column becomes nullopt, so a caller can tell a value that was never set from an empty
// text.
std::optional<std::string> Text(const Statement& s, int c) {
    return s.IsNull(c) ? std::nullopt : std::optional<std::string>(s.Text(c));
}

std::optional<std::int64_t> Number(const Statement& s, int c) {
    return s.IsNull(c) ? std::nullopt : std::optional<std::int64_t>(s.Int(c));
}

// The counterpart of Text(): nullopt is written as NULL, so an absent name stays absent when a row
// is loaded and saved again.
void BindText(Statement& s, int index, const std::optional<std::string>& v) {
    if (v) {
        s.Bind(index, *v);
    } else {
        s.BindNull(index);
    }
}

void BindNumber(Statement& s, int index, const std::optional<std::int64_t>& v) {
    if (v) {
        s.Bind(index, *v);
    } else {
        s.BindNull(index);
    }
}

}  // namespace

// One connection with every statement the actions use, prepared once.
class SqliteConnection : public StoreConnection {
public:
    // Takes ownership of `db` at once through _closer, so the handle is closed even when a
    // statement cannot be prepared. Such a failure is not thrown here; it shows in ok(), which
    // Connect asks before it hands the connection out. The statements are shared by the calls on
    // this connection, so a method has to copy out what it needs before the same statement is used
    // again.
    SqliteConnection(SqliteStore& store, sqlite3* db)
        : _store(store),
          _closer{db},
          _db(db),
          _insertPlayer(db, "INSERT INTO players (created_ms, version, channel) VALUES (?1, ?2, ?3)"),
          _selectPlayer(
              db,
              "SELECT id, openid, nickname, avatarurl, maxlevel, totalcash, totalpay, videonum, loginday, "
              "continuousloginday, last_login_day, best_score, weekly_best, weekly_week, weekly_paid, "
              "history_week, history_index, refund_unseen, revision, banned_ms IS NOT NULL FROM players "
              "WHERE id = ?1"),
          _updateLogin(
              db,
              "UPDATE players SET version = ?2, channel = ?3, loginday = ?4, continuousloginday = ?5, "
              "last_login_day = ?6 WHERE id = ?1"),
          _updateValues(db,
                        "UPDATE players SET nickname = ?2, avatarurl = ?3, maxlevel = ?4, totalcash = ?5, "
                        "best_score = ?6, weekly_best = ?7, weekly_week = ?8, revision = revision + 1 "
                        "WHERE id = ?1 RETURNING revision"),
          _refundSeen(db, "UPDATE players SET refund_unseen = 0 WHERE id = ?1"),
          _addVideo(db,
                    "UPDATE players SET videonum = videonum + 1, last_video_ms = ?2 WHERE id = ?1 AND "
                    "videonum < ?4 AND (last_video_ms IS NULL OR ?2 - last_video_ms >= ?3)"),
          _allPlayers(db,
                      "SELECT id, nickname, avatarurl, openid IS NOT NULL, "
                      "CASE WHEN banned_ms IS NULL THEN best_score END, "
                      "CASE WHEN banned_ms IS NULL THEN weekly_best END, weekly_week, "
                      "CASE WHEN banned_ms IS NULL THEN totalpay ELSE 0 END, revision FROM players"),
          _selectBinding(db, "SELECT player_id FROM wx_bindings WHERE openid = ?1"),
          _insertBinding(db, "INSERT INTO wx_bindings (openid, player_id) VALUES (?1, ?2)"),
          _setOpenId(db, "UPDATE players SET openid = ?2, revision = revision + 1 WHERE id = ?1"),
          _selectSession(db, "SELECT token_hash, expires_ms FROM sessions WHERE player_id = ?1"),
          _upsertSession(
              db,
              "INSERT INTO sessions (player_id, token_hash, issued_ms, expires_ms) VALUES (?1, ?2, ?3, ?4) "
              "ON CONFLICT (player_id) DO UPDATE SET token_hash = excluded.token_hash, "
              "issued_ms = excluded.issued_ms, expires_ms = excluded.expires_ms"),
          _countTierWithdrawals(db,
                                "SELECT COUNT(*) FROM withdrawals WHERE player_id = ?1 AND degree = ?2 AND "
                                "status NOT IN (?3, ?4)"),
          _sumTierDay(db,
                      "SELECT COALESCE(SUM(cash), 0) FROM withdrawals WHERE degree = ?1 AND day = ?2 AND "
                      "status NOT IN (?3, ?4)"),
          _everPaid(db, "SELECT 1 FROM withdrawals WHERE player_id = ?1 AND status = ?2 LIMIT 1"),
          _payOut(
              db,
              "UPDATE players SET totalcash = totalcash - ?2, totalpay = totalpay + ?2, refund_unseen = 0, "
              "revision = revision + 1 WHERE id = ?1 AND totalcash >= ?2"),
          _insertWithdrawal(db,
                            "INSERT INTO withdrawals (player_id, degree, cash, status, day, insert_ms, "
                            "due_ms, order_nonce) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, lower(hex(randomblob(16))))"),
          _selectRecords(
              db,
              "SELECT orderid, status, cash, insert_ms, COALESCE(review_reason, '') FROM withdrawals "
              "WHERE player_id = ?1 "
              "ORDER BY orderid DESC LIMIT ?2"),
          _tiersTaken(
              db, "SELECT DISTINCT degree FROM withdrawals WHERE player_id = ?1 AND status NOT IN (?2, ?3)"),
          _unsettledWeeks(
              db,
              "SELECT DISTINCT weekly_week FROM players WHERE weekly_week < ?1 AND weekly_best > 0 "
              "AND weekly_week NOT IN (SELECT week FROM weeks_settled) ORDER BY 1"),
          _isSettled(db, "SELECT 1 FROM weeks_settled WHERE week = ?1"),
          _markSettled(db, "INSERT INTO weeks_settled (week, settled_ms) VALUES (?1, ?2)"),
          _fixPositions(db,
                        "INSERT INTO week_results (week, rank_index, player_id, value) "
                        "SELECT ?1, ROW_NUMBER() OVER (ORDER BY weekly_best DESC, id), id, weekly_best "
                        "FROM players WHERE weekly_week = ?1 AND weekly_best > 0 AND openid IS NOT NULL "
                        "AND banned_ms IS NULL"),
          _writeHistory(db,
                        "UPDATE players SET history_week = r.week, history_index = r.rank_index "
                        "FROM week_results AS r WHERE r.week = ?1 AND r.player_id = players.id"),
          _createRewards(
              db,
              "INSERT INTO week_rewards (player_id, week, rank_name, rank_index, rank_value, cash, "
              "record_date, valid_until_ms) SELECT player_id, week, ?2, rank_index, value, ?3, ?4, ?5 "
              "FROM week_results WHERE week = ?1 AND rank_index BETWEEN ?6 AND ?7"),
          _listRewards(
              db,
              "SELECT r.rank_name, r.rank_index, r.rank_value, r.cash, r.record_date, r.valid_until_ms, "
              "w.orderid IS NULL AND r.valid_until_ms > ?2 AS claimable FROM week_rewards r "
              "LEFT JOIN week_withdrawals w ON w.reward_id = r.id AND w.status != 5 "
              "WHERE r.player_id = ?1 AND r.valid_until_ms > ?3 "
              "ORDER BY claimable DESC, r.valid_until_ms, r.id LIMIT ?4"),
          _findReward(db,
                      "SELECT r.id, r.rank_index, r.cash, r.valid_until_ms, w.orderid FROM week_rewards r "
                      "LEFT JOIN week_withdrawals w ON w.reward_id = r.id AND w.status != 5 "
                      "WHERE r.player_id = ?1 AND r.rank_name = ?2 AND r.record_date = ?3"),
          _insertWeekWithdrawal(
              db,
              "INSERT INTO week_withdrawals (reward_id, player_id, status, insert_ms, due_ms, order_nonce) "
              "VALUES (?1, ?2, ?3, ?4, ?4, lower(hex(randomblob(16))))"),
          _payReward(db,
                     "UPDATE players SET totalpay = totalpay + ?2, weekly_paid = weekly_paid + ?2, "
                     "revision = revision + 1 WHERE id = ?1"),
          _selectWeekRecords(db,
                             "SELECT w.orderid, w.status, r.rank_name, r.rank_index, r.cash, r.record_date, "
                             "w.insert_ms FROM week_withdrawals w JOIN week_rewards r ON r.id = w.reward_id "
                             "WHERE w.player_id = ?1 ORDER BY w.orderid DESC LIMIT ?2"),
          _startTier(db,
                     "UPDATE withdrawals SET status = ?3 WHERE orderid IN (SELECT orderid FROM withdrawals "
                     "WHERE status = ?4 AND due_ms <= ?1 ORDER BY due_ms, orderid LIMIT ?2)"),
          _startWeekly(
              db,
              "UPDATE week_withdrawals SET status = ?3 WHERE orderid IN (SELECT orderid FROM "
              "week_withdrawals WHERE status = ?4 AND due_ms <= ?1 ORDER BY due_ms, orderid LIMIT ?2)"),
          _payingTier(db,
                      "SELECT w.orderid, w.cash, COALESCE(p.openid, ''), COALESCE(w.order_nonce, '') FROM "
                      "withdrawals w "
                      "JOIN players p ON p.id = w.player_id WHERE w.status = ?1 ORDER BY w.orderid LIMIT ?2"),
          _payingWeekly(db,
                        "SELECT w.orderid, r.cash, COALESCE(p.openid, ''), COALESCE(w.order_nonce, '') "
                        "FROM week_withdrawals w "
                        "JOIN week_rewards r ON r.id = w.reward_id JOIN players p ON p.id = w.player_id "
                        "WHERE w.status = ?1 ORDER BY w.orderid LIMIT ?2"),
          _settleTier(
              db,
              "UPDATE withdrawals SET status = ?2, settled_ms = ?3 WHERE orderid = ?1 AND status = ?4 "
              "RETURNING player_id, cash"),
          _settleWeekly(db,
                        "UPDATE week_withdrawals SET status = ?2, settled_ms = ?3 WHERE orderid = ?1 AND "
                        "status = ?4 RETURNING player_id, "
                        "(SELECT cash FROM week_rewards WHERE id = week_withdrawals.reward_id)"),
          _refundTier(db,
                      "UPDATE players SET totalcash = totalcash + ?2, totalpay = totalpay - ?2, "
                      "refund_unseen = refund_unseen + ?2, revision = revision + 1 "
                      "WHERE id = ?1 AND totalpay >= ?2"),
          _refundWeekly(db,
                        "UPDATE players SET totalpay = totalpay - ?2, weekly_paid = weekly_paid - ?2, "
                        "revision = revision + 1 WHERE id = ?1 AND totalpay >= ?2 AND weekly_paid >= ?2"),
          _findGame(db, "SELECT 1 FROM verified_games WHERE game_id = ?1"),
          _insertGame(db,
                      "INSERT INTO verified_games (game_id, player_id, score, placements, verified_ms) "
                      "VALUES (?1, ?2, ?3, ?4, ?5)"),
          _findClaim(db,
                     "SELECT best_score, weekly_best, weekly_week FROM claimed_scores WHERE player_id = ?1"),
          _upsertClaim(db,
                       "INSERT INTO claimed_scores (player_id, best_score, weekly_best, weekly_week) "
                       "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (player_id) DO UPDATE SET best_score = ?2, "
                       "weekly_best = ?3, weekly_week = ?4"),
          _insertSeed(db, "INSERT INTO issued_seeds (seed, player_id, issued_ms) VALUES (?1, ?2, ?3)"),
          _trimSeeds(
              db,
              "DELETE FROM issued_seeds WHERE seed IN (SELECT seed FROM issued_seeds WHERE player_id = ?1 "
              "AND used_ms IS NULL ORDER BY issued_ms DESC, rowid DESC LIMIT -1 OFFSET ?2)"),
          _findSeed(db, "SELECT player_id, used_ms IS NOT NULL FROM issued_seeds WHERE seed = ?1"),
          _useSeed(db, "UPDATE issued_seeds SET used_ms = ?2 WHERE seed = ?1 AND used_ms IS NULL"),
          _keepTable(
              db,
              "INSERT OR IGNORE INTO served_tables (version, document, first_served_ms) VALUES (?1, ?2, ?3)"),
          _findTable(db, "SELECT document FROM served_tables WHERE version = ?1"),
          _countAccount(db,
                        "INSERT INTO account_counts (address, hour, count) VALUES (?1, ?2, 1) "
                        "ON CONFLICT (address, hour) DO UPDATE SET count = count + 1"),
          _forgetAccounts(db, "DELETE FROM account_counts WHERE address = ?1 AND hour <= ?2 - 24"),
          _sumAccounts(db,
                       "SELECT COALESCE(SUM(CASE WHEN hour = ?2 THEN count END), 0), COALESCE(SUM(count), 0) "
                       "FROM account_counts WHERE address = ?1 AND hour > ?2 - 24 AND hour <= ?2"),
          _noteChange(db, "INSERT INTO board_changes (player_id, revision) VALUES (?1, ?2)"),
          _notedRows(
              db,
              "SELECT id, nickname, avatarurl, openid IS NOT NULL, CASE WHEN banned_ms IS NULL THEN "
              "best_score END, "
              "CASE WHEN banned_ms IS NULL THEN weekly_best END, weekly_week, "
              "CASE WHEN banned_ms IS NULL THEN totalpay ELSE 0 END, revision FROM players WHERE id IN "
              "(SELECT DISTINCT player_id FROM board_changes ORDER BY player_id LIMIT ?1) ORDER BY id"),
          _forgetChange(db, "DELETE FROM board_changes WHERE player_id = ?1 AND revision <= ?2"),
          _keepSecret(
              db, "INSERT INTO server_secrets (name, value) VALUES (?1, ?2) ON CONFLICT (name) DO NOTHING"),
          _readSecret(db, "SELECT value FROM server_secrets WHERE name = ?1") {}

    // A statement added to the class has to be added to this list as well. One left out would not
    // be noticed at Connect and would fail at its first use instead.
    bool ok() const {
        for (const Statement* s : {&_insertPlayer,
                                   &_selectPlayer,
                                   &_updateLogin,
                                   &_updateValues,
                                   &_refundSeen,
                                   &_addVideo,
                                   &_allPlayers,
                                   &_selectBinding,
                                   &_insertBinding,
                                   &_setOpenId,
                                   &_selectSession,
                                   &_upsertSession,
                                   &_countTierWithdrawals,
                                   &_sumTierDay,
                                   &_everPaid,
                                   &_payOut,
                                   &_insertWithdrawal,
                                   &_selectRecords,
                                   &_tiersTaken,
                                   &_unsettledWeeks,
                                   &_isSettled,
                                   &_markSettled,
                                   &_fixPositions,
                                   &_writeHistory,
                                   &_createRewards,
                                   &_listRewards,
                                   &_findReward,
                                   &_insertWeekWithdrawal,
                                   &_payReward,
                                   &_selectWeekRecords,
                                   &_startTier,
                                   &_startWeekly,
                                   &_payingTier,
                                   &_payingWeekly,
                                   &_settleTier,
                                   &_settleWeekly,
                                   &_refundTier,
                                   &_refundWeekly,
                                   &_findGame,
                                   &_insertGame,
                                   &_findClaim,
                                   &_upsertClaim,
                                   &_insertSeed,
                                   &_trimSeeds,
                                   &_findSeed,
                                   &_useSeed,
                                   &_keepTable,
                                   &_findTable,
                                   &_countAccount,
                                   &_forgetAccounts,
                                   &_sumAccounts,
                                   &_noteChange,
                                   &_notedRows,
                                   &_forgetChange,
                                   &_keepSecret,
                                   &_readSecret}) {
            if (!s->ok()) return false;
        }
        return true;
    }

    // IMMEDIATE takes the write lock at the start, where the busy timeout can wait for it. A
    // deferred transaction would ask for the lock at its first write, and if another connection
    // had committed since its first read, SQLite would refuse it without waiting.
    void Begin() override { Exec("BEGIN IMMEDIATE"); }
    // Returns false instead of throwing. By then the transaction has been rolled back, so nothing
    // of the group is stored and the connection is ready for another Begin.
    bool Commit() override {
        if (sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        // The message is read before Rollback, because the next call on the connection replaces
        // what sqlite3_errmsg returns.
        _store.Warn(std::string("commit failed: ") + sqlite3_errmsg(_db));
        Rollback();
        return false;
    }
    // The result is ignored on purpose of the state it leaves: after some errors, a full disk
    // among them, SQLite may have rolled back by itself, and then ROLLBACK only reports that no
    // transaction is open.
    void Rollback() override { sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr); }
    // A savepoint inside the open transaction: one request can be taken back with Undo while the
    // earlier ones of the group stand.
    void Mark() override { Exec("SAVEPOINT request"); }
    void Release() override { Exec("RELEASE request"); }
    // ROLLBACK TO takes the changes back but leaves the savepoint in place. It is released too, or
    // the next Mark would nest inside it and the savepoints would pile up until the transaction
    // ends.
    void Undo() override {
        Exec("ROLLBACK TO request");
        Exec("RELEASE request");
    }

    // Needs a moment with no transaction open on this connection, since SQLite refuses a
    // checkpoint inside a write transaction. The size compared is the one the checkpoint thread
    // last stored, so the usual call costs one load and returns.
    void Idle() override {
        if (_store._walPages.load() <= SqliteStore::kTruncateWalPages) return;
        // A writer that never pauses keeps the passive checkpoint from reaching the end of the log, so
        // the log would only grow; here, between two groups, nothing writes, and emptying it costs only
        // the pages not yet copied.
        int logPages = 0, copiedPages = 0;
        const int rc =
            sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logPages, &copiedPages);
        if (rc == SQLITE_OK) {
            // Set here without waiting for the thread's next pass; otherwise the following call
            // would see the old size and empty the log again.
            _store._walPages = 0;
        } else if (rc != SQLITE_BUSY && rc != _checkpointError) {
            _store.Warn(std::string("checkpoint failed: ") + sqlite3_errstr(rc) + " (" + sqlite3_errmsg(_db) +
                        ")");
        }
        if (rc != SQLITE_BUSY) _checkpointError = rc;
    }

    // sqlite3_last_insert_rowid belongs to the connection, so an insert made on another one cannot
    // slip in between. The value is the player's id because an INTEGER PRIMARY KEY is the rowid
    // itself, and AUTOINCREMENT keeps SQLite from giving an id out twice.
    std::int64_t InsertPlayer(std::int64_t createdMs, std::int64_t version,
                              const std::string& channel) override {
        Run(_insertPlayer.Reset().Bind(1, createdMs).Bind(2, version).Bind(3, channel));
        return sqlite3_last_insert_rowid(_db);
    }

    // The lock argument is ignored: Begin already holds the file's write lock, so no other writer
    // can change the row before the commit. nullopt means that there is no such player; a failed
    // read throws from Check.
    std::optional<PlayerRow> LoadPlayer(std::int64_t id, Lock) override {
        Statement& s = _selectPlayer.Reset().Bind(1, id);
        if (!s.Step()) {
            Check(s);
            return std::nullopt;
        }
        PlayerRow player;
        // The numbers are positions in the column list of _selectPlayer, counted from 0. A column
        // inserted in the middle of that list moves all that follow it, so a new one is best added
        // at the end.
        player.id = s.Int(0);
        player.openId = Text(s, 1);
        player.nickName = Text(s, 2);
        player.avatarUrl = Text(s, 3);
        player.maxLevel = s.Int(4);
        player.totalCash = s.Int(5);
        player.totalPay = s.Int(6);
        player.videoNum = s.Int(7);
        player.loginDay = s.Int(8);
        player.continuousLoginDay = s.Int(9);
        player.lastLoginDay = Number(s, 10);
        player.bestScore = Number(s, 11);
        player.weeklyBest = Number(s, 12);
        player.weeklyWeek = Number(s, 13);
        player.weeklyPaid = s.Int(14);
        player.historyWeek = Number(s, 15);
        player.historyIndex = Number(s, 16);
        player.refundUnseen = s.Int(17);
        player.revision = s.Int(18);
        player.banned = s.Int(19) != 0;
        // Everything has been copied by now. A SELECT left standing on its row keeps a read
        // transaction open when none was begun, and that would hold back the emptying of the log.
        s.Reset();
        return player;
    }

    // Leaves `revision` as it is, because none of these columns is part of a board row. An id
    // without a player changes nothing and raises no error.
    void UpdateLogin(std::int64_t id, std::int64_t version, const std::string& channel, std::int64_t loginDay,
                     std::int64_t continuousLoginDay, std::int64_t lastLoginDay) override {
        Run(_updateLogin.Reset()
                .Bind(1, id)
                .Bind(2, version)
                .Bind(3, channel)
                .Bind(4, loginDay)
                .Bind(5, continuousLoginDay)
                .Bind(6, lastLoginDay));
    }

    // Writes whole values, not differences, so the row has to come from a LoadPlayer in the same
    // transaction; an older copy would overwrite what changed since. totalPay and refundUnseen are
    // not written, whatever the row holds: PayOut, PayReward and the refunds change those. Returns
    // the raised revision, so a player at 7 comes back as 8.
    std::int64_t UpdateValues(const PlayerRow& player) override {
        Statement& s = _updateValues.Reset();
        s.Bind(1, player.id);
        BindText(s, 2, player.nickName);
        BindText(s, 3, player.avatarUrl);
        s.Bind(4, player.maxLevel).Bind(5, player.totalCash);
        BindNumber(s, 6, player.bestScore);
        BindNumber(s, 7, player.weeklyBest);
        BindNumber(s, 8, player.weeklyWeek);
        // RETURNING gives one row for each player updated, so no row without an error means that
        // the id matched nobody.
        if (!s.Step()) {
            Check(s);
            throw StoreError("player " + std::to_string(player.id) + " is gone");
        }
        // Read before the statement is run to its end, because the column is there only while the
        // statement stands on its row.
        const std::int64_t revision = s.Int(0);
        Run(s);
        return revision;
    }

    // Clears the sum that refunded tier orders have added up; PayOut clears it as well.
    void MarkRefundSeen(std::int64_t id) override { Run(_refundSeen.Reset().Bind(1, id)); }

    // The conditions and the count are one UPDATE, so nothing can change between the test and the
    // write. With an interval of 30,000 ms and a last video at 100,000, a video at 129,999 is
    // refused and one at 130,000 counts. A first video has no earlier time to wait for. False does
    // not say which condition failed, and an unknown player gives false too.
    bool AddVideo(std::int64_t id, std::int64_t nowMs, std::int64_t minIntervalMs,
                  std::int64_t countBelow) override {
        Run(_addVideo.Reset().Bind(1, id).Bind(2, nowMs).Bind(3, minIntervalMs).Bind(4, countBelow));
        return sqlite3_changes(_db) == 1;
    }

    // Rows are handed over one by one while the statement is open, so `visit` must not start this
    // method again on the same connection: the reset would restart the scan. Banned players are
    // visited as well, with their scores as NULL and a withdrawn total of 0, so the boards learn
    // of their revision too.
    void ForEachBoardRow(const std::function<void(const BoardRow&)>& visit) override {
        Statement& s = _allPlayers.Reset();
        while (s.Step()) visit(ReadBoardRow(s));
        Check(s);
    }

    // The new account is counted before the sums are taken, so both figures include it. At hour
    // 100 the rows of hour 76 and earlier are deleted for this address, and hours 77 to 100, 24 in
    // all, make up the second figure; the first is hour 100 alone. The three statements agree only
    // when they run in one transaction.
    NewAccountCounts CountNewAccount(const std::string& address, std::int64_t hour) override {
        Run(_countAccount.Reset().Bind(1, address).Bind(2, hour));
        Run(_forgetAccounts.Reset().Bind(1, address).Bind(2, hour));
        Statement& s = _sumAccounts.Reset().Bind(1, address).Bind(2, hour);
        NewAccountCounts counts;
        if (s.Step()) counts = {s.Int(0), s.Int(1)};
        Check(s);
        return counts;
    }

    // Adds a note even when the player already has one; NotedBoardRows brings them together.
    void NoteBoardChange(std::int64_t playerId, std::int64_t revision) override {
        Run(_noteChange.Reset().Bind(1, playerId).Bind(2, revision));
    }

    // Returns the players as they are now, not as they were when noted: three notes for one player
    // give one row with the current revision. `limit` counts players, lowest id first. The notes
    // stay until ForgetBoardChange removes them, so a caller that stops halfway is given the same
    // rows again.
    std::vector<BoardRow> NotedBoardRows(std::int64_t limit) override {
        std::vector<BoardRow> rows;
        Statement& s = _notedRows.Reset().Bind(1, limit);
        while (s.Step()) rows.push_back(ReadBoardRow(s));
        Check(s);
        return rows;
    }

    // Removes the notes up to the revision given and keeps later ones. With notes at 5, 6 and 8,
    // forgetting 6 leaves 8, so a change made in the meantime still comes up in the next
    // NotedBoardRows.
    void ForgetBoardChange(std::int64_t playerId, std::int64_t revision) override {
        Run(_forgetChange.Reset().Bind(1, playerId).Bind(2, revision));
    }

    // The first value stored under a name wins. The insert does nothing when the name is taken,
    // and the value is then read back, so the caller has to use the result and not `fresh`, which
    // may have been passed over.
    std::string KeepSecret(const std::string& name, const std::string& fresh) override {
        Run(_keepSecret.Reset().Bind(1, name).Bind(2, fresh));
        Statement& s = _readSecret.Reset().Bind(1, name);
        if (!s.Step()) {
            Check(s);
            throw StoreError("the secret " + name + " was not kept");
        }
        std::string value = s.Text(0);
        s.Reset();
        return value;
    }

    std::optional<std::int64_t> FindBinding(const std::string& openId) override {
        Statement& s = _selectBinding.Reset().Bind(1, openId);
        if (!s.Step()) {
            Check(s);
            return std::nullopt;
        }
        const std::int64_t id = s.Int(0);
        s.Reset();
        return id;
    }

    // False covers every broken constraint of wx_bindings: the openid is bound already, the player
    // has a binding already, or there is no such player. Other failures throw.
    bool InsertBinding(const std::string& openId, std::int64_t playerId) override {
        if (!_insertBinding.Reset().Bind(1, openId).Bind(2, playerId).Run()) {
            if ((sqlite3_extended_errcode(_db) & 0xFF) == SQLITE_CONSTRAINT) return false;
            Fail();
        }
        // The openid is kept in the player's row as well, so that reading a player or a board row
        // needs no join. Both writes belong in one transaction, or the two places could disagree.
        // The statement also raises the revision, because a board row says whether the player is
        // bound.
        Run(_setOpenId.Reset().Bind(1, playerId).Bind(2, openId));
        return true;
    }

    // The expiry is returned as stored. Nothing here compares it with the clock, so an expired
    // session is still found.
    std::optional<SessionRow> LoadSession(std::int64_t playerId) override {
        Statement& s = _selectSession.Reset().Bind(1, playerId);
        if (!s.Step()) {
            Check(s);
            return std::nullopt;
        }
        SessionRow row{s.Text(0), s.Int(1)};
        s.Reset();
        return row;
    }

    // A player has one session row, so saving replaces the hash of the earlier token, and that
    // token no longer matches anything.
    void SaveSession(std::int64_t playerId, const std::string& tokenHash, std::int64_t issuedMs,
                     std::int64_t expiresMs) override {
        Run(_upsertSession.Reset().Bind(1, playerId).Bind(2, tokenHash).Bind(3, issuedMs).Bind(4, expiresMs));
    }

    // Failed and rejected orders are left out, because their amount has been returned: such an
    // order does not use up the tier. An order in review or being paid does count.
    std::int64_t CountTierWithdrawals(std::int64_t playerId, std::int64_t degree) override {
        return One(_countTierWithdrawals.Reset()
                       .Bind(1, playerId)
                       .Bind(2, degree)
                       .Bind(3, OrderStatus::kFailed)
                       .Bind(4, OrderStatus::kRejected));
    }

    // One writer: no lock is ever busy.
    void AwaitBusy() override {}

    // Only reads, in spite of its name: the write lock taken by Begin is what keeps another order
    // from slipping in, so the call has to come after Begin and before the order is inserted.
    // Returns the cash ordered in the tier on that day, 0 for none. A paid order of 30, one of 50
    // in review and a failed one of 100 give 80.
    std::int64_t LockTierDay(std::int64_t degree, std::int64_t day) override {
        return One(_sumTierDay.Reset()
                       .Bind(1, degree)
                       .Bind(2, day)
                       .Bind(3, OrderStatus::kFailed)
                       .Bind(4, OrderStatus::kRejected));
    }

    // Looks at tier orders alone, and only at those that reached kPaid: one still being paid is
    // not enough, and weekly payments are kept in another table. Open rewrites kPaidAtOnce to
    // kPaid, so payments stored that way count as well.
    bool EverPaid(std::int64_t playerId) override {
        Statement& s = _everPaid.Reset().Bind(1, playerId).Bind(2, OrderStatus::kPaid);
        const bool paid = s.Step();
        Check(s);
        s.Reset();
        return paid;
    }

    // Moves cash to the withdrawn total when the order is made, not when it is paid; _refundTier
    // moves it back if the order fails. The balance is tested inside the UPDATE, so an outdated
    // figure held by the caller does no harm: with 100 in the account, 120 changes nothing and
    // returns false, and 100 leaves 0.
    bool PayOut(std::int64_t playerId, std::int64_t cash) override {
        Run(_payOut.Reset().Bind(1, playerId).Bind(2, cash));
        return sqlite3_changes(_db) == 1;
    }

    // Records the order only. PayOut is what takes the cash, so the two have to share a
    // transaction, or one could be stored without the other. SQLite draws the order's nonce within
    // the insert, 16 random bytes written as 32 hex digits, and ClaimPayouts later passes it on.
    std::int64_t InsertWithdrawal(const NewWithdrawal& w) override {
        Run(_insertWithdrawal.Reset()
                .Bind(1, w.playerId)
                .Bind(2, w.degree)
                .Bind(3, w.cash)
                .Bind(4, w.status)
                .Bind(5, w.day)
                .Bind(6, w.insertMs)
                .Bind(7, w.dueMs));
        return sqlite3_last_insert_rowid(_db);
    }

    // Newest first. Only a rejection writes a review reason, so the text is empty for other
    // orders.
    std::vector<WithdrawalRecord> WithdrawalRecords(std::int64_t playerId, std::int64_t limit) override {
        std::vector<WithdrawalRecord> records;
        Statement& s = _selectRecords.Reset().Bind(1, playerId).Bind(2, limit);
        while (s.Step())
            records.push_back({s.Int(0), OrderStatusOf(s.Int(1)), s.Int(2), s.Int(3), s.Text(4)});
        Check(s);
        return records;
    }

    // Has to leave out the same two states as CountTierWithdrawals, or the two would disagree on
    // whether a tier is still open to the player.
    std::vector<std::int64_t> TiersTaken(std::int64_t playerId) override {
        std::vector<std::int64_t> tiers;
        Statement& s = _tiersTaken.Reset()
                           .Bind(1, playerId)
                           .Bind(2, OrderStatus::kFailed)
                           .Bind(3, OrderStatus::kRejected);
        while (s.Step()) tiers.push_back(s.Int(0));
        Check(s);
        return tiers;
    }

    // Nothing to take here: the write lock held since Begin already keeps a second settlement out.
    void LockSettlement() override {}

    // Lists earlier weeks that have a positive score and no settlement, oldest first. A player's
    // row holds the best of a single week, and UpdateValues overwrites it, so a week has to be
    // settled before its players store scores for a later one; otherwise their results for it are
    // gone.
    std::vector<std::int64_t> UnsettledWeeks(std::int64_t currentWeek) override {
        std::vector<std::int64_t> weeks;
        Statement& s = _unsettledWeeks.Reset().Bind(1, currentWeek);
        while (s.Step()) weeks.push_back(s.Int(0));
        Check(s);
        return weeks;
    }

    bool IsSettled(std::int64_t week) override {
        Statement& s = _isSettled.Reset().Bind(1, week);
        const bool settled = s.Step();
        Check(s);
        s.Reset();
        return settled;
    }

    // Has to run in one transaction, and once per week. The ranking is copied into week_results
    // first, and both the players' history and the rewards are drawn from that copy, so they
    // cannot disagree. A second run for the same week would fail on the primary key of
    // week_results.
    void SettleWeek(std::int64_t week, const std::string& rankName, const std::string& recordDate,
                    std::int64_t validUntilMs, const std::vector<RewardBracket>& brackets,
                    std::int64_t nowMs) override {
        // Places are numbered without gaps or shared ranks, and the lower id wins a tie. Scores of
        // 90 for player 5, 90 for player 3 and 70 for player 9 put 3 first, 5 second and 9 third.
        // Players who are banned or have no openid get no place, and those behind them move up.
        Run(_fixPositions.Reset().Bind(1, week));
        Run(_writeHistory.Reset().Bind(1, week));
        for (const RewardBracket& bracket : brackets) {
            // Both ends of a bracket are included, and places that nobody reached give no reward:
            // a bracket of 1 to 3 with two ranked players makes two rows. Brackets must not
            // overlap, because a player may hold only one reward per rank name and record date,
            // and the second insert would fail.
            Run(_createRewards.Reset()
                    .Bind(1, week)
                    .Bind(2, rankName)
                    .Bind(3, bracket.cash)
                    .Bind(4, recordDate)
                    .Bind(5, validUntilMs)
                    .Bind(6, bracket.startIndex)
                    .Bind(7, bracket.endIndex));
        }
        // Also written when no one was given a place, for example when all scorers were banned.
        // Without it UnsettledWeeks would keep returning the week.
        Run(_markSettled.Reset().Bind(1, week).Bind(2, nowMs));
    }

    // An expired reward stays in the list for a while but cannot be claimed. With nowMs 1000 and
    // listedSinceMs 400, a reward valid until 700 is shown as not claimable, and one valid until
    // 300 is left out. The join passes over failed payments, so a reward whose payment failed is
    // claimable again while it is valid. Claimable ones come first, the soonest to expire at the
    // top.
    std::vector<RewardListing> ListRewards(std::int64_t playerId, std::int64_t nowMs,
                                           std::int64_t listedSinceMs, std::int64_t limit) override {
        std::vector<RewardListing> rewards;
        Statement& s =
            _listRewards.Reset().Bind(1, playerId).Bind(2, nowMs).Bind(3, listedSinceMs).Bind(4, limit);
        while (s.Step()) {
            rewards.push_back({s.Text(0), s.Int(1), s.Int(2), s.Int(3), s.Text(4), s.Int(5), s.Int(6) != 0});
        }
        Check(s);
        return rewards;
    }

    // The three keys are those of the table's UNIQUE rule, so at most one reward matches, and
    // week_withdrawals_once allows it at most one payment that has not failed. The last field says
    // whether there is such a payment. The end of validity is returned without being judged, so
    // the caller has to compare it with the clock.
    std::optional<RewardClaim> FindReward(std::int64_t playerId, const std::string& rankName,
                                          const std::string& recordDate) override {
        Statement& s = _findReward.Reset().Bind(1, playerId).Bind(2, rankName).Bind(3, recordDate);
        if (!s.Step()) {
            Check(s);
            return std::nullopt;
        }
        RewardClaim claim{s.Int(0), s.Int(1), s.Int(2), s.Int(3), !s.IsNull(4)};
        s.Reset();
        return claim;
    }

    // The payment falls due at the moment it is written, so an order stored as kInReview is taken
    // by the next ClaimPayouts without a waiting time. The amount is not stored here; it is read
    // from the reward when needed.
    std::int64_t InsertWeekWithdrawal(std::int64_t rewardId, std::int64_t playerId, OrderStatus status,
                                      std::int64_t nowMs) override {
        if (!_insertWeekWithdrawal.Reset()
                 .Bind(1, rewardId)
                 .Bind(2, playerId)
                 .Bind(3, status)
                 .Bind(4, nowMs)
                 .Run()) {
            // The partial index week_withdrawals_once decides between two claims of one reward:
            // the second insert fails here even if both callers had found the reward unpaid. A
            // failed payment lies outside the index and does not stand in the way.
            if ((sqlite3_extended_errcode(_db) & 0xFF) == SQLITE_CONSTRAINT) {
                throw StoreConflict("reward " + std::to_string(rewardId) + " has a payment already");
            }
            Fail();
        }
        return sqlite3_last_insert_rowid(_db);
    }

    // A weekly reward does not pass through totalcash; it only raises the withdrawn total.
    // weekly_paid records how much of that total came from rewards, and a failed payment is taken
    // out of both.
    void PayReward(std::int64_t playerId, std::int64_t cash) override {
        Run(_payReward.Reset().Bind(1, playerId).Bind(2, cash));
        // An UPDATE that matches no row still succeeds, so the change count is the only sign that
        // the player does not exist.
        if (sqlite3_changes(_db) != 1) throw StoreError("player " + std::to_string(playerId) + " is gone");
    }

    // Failed payments are listed too, so a reward that was claimed again after a failure appears
    // once for each order.
    std::vector<WeekWithdrawalRecord> WeekWithdrawalRecords(std::int64_t playerId,
                                                            std::int64_t limit) override {
        std::vector<WeekWithdrawalRecord> records;
        Statement& s = _selectWeekRecords.Reset().Bind(1, playerId).Bind(2, limit);
        while (s.Step()) {
            records.push_back(
                {s.Int(0), OrderStatusOf(s.Int(1)), s.Text(2), s.Int(3), s.Int(4), s.Text(5), s.Int(6)});
        }
        Check(s);
        return records;
    }

    // Works in two steps: orders in review that are due become kPaying, then the orders in kPaying
    // are read back, whoever put them there. That is how orders left over from an earlier run are
    // taken up again. An order stays in this state until SettlePayout, so calling again before
    // that returns it again, with the same id and nonce. `limit` applies to tier and weekly orders
    // separately: 10 can give 20 orders.
    std::vector<PayoutOrder> ClaimPayouts(std::int64_t nowMs, std::int64_t limit) override {
        Run(_startTier.Reset()
                .Bind(1, nowMs)
                .Bind(2, limit)
                .Bind(3, OrderStatus::kPaying)
                .Bind(4, OrderStatus::kInReview));
        Run(_startWeekly.Reset()
                .Bind(1, nowMs)
                .Bind(2, limit)
                .Bind(3, OrderStatus::kPaying)
                .Bind(4, OrderStatus::kInReview));
        std::vector<PayoutOrder> orders;
        for (auto kind : {PayoutOrder::Kind::Tier, PayoutOrder::Kind::Weekly}) {
            Statement& s = (kind == PayoutOrder::Kind::Tier ? _payingTier : _payingWeekly).Reset();
            // Both statements return id, cash, openid and nonce in the same places, so one loop
            // reads either. A player without an openid, or an order without a nonce, comes through
            // as an empty text.
            s.Bind(1, OrderStatus::kPaying).Bind(2, limit);
            while (s.Step()) orders.push_back({kind, s.Int(0), s.Text(2), s.Int(1), s.Text(3)});
            Check(s);
        }
        return orders;
    }

    // Ends an order as paid or failed and returns whose it was and how much. RETURNING gives both
    // from the very row the update changed; a weekly order takes its amount from the reward, since
    // week_withdrawals has no cash column. The caller has to keep the call within a transaction,
    // because a failure writes the order and the player separately.
    std::optional<SettledPayout> SettlePayout(const PayoutOrder& order, bool paid,
                                              std::int64_t nowMs) override {
        const bool tier = order.kind == PayoutOrder::Kind::Tier;
        Statement& settle = (tier ? _settleTier : _settleWeekly).Reset();
        settle.Bind(1, order.orderId)
            .Bind(2, paid ? OrderStatus::kPaid : OrderStatus::kFailed)
            .Bind(3, nowMs)
            .Bind(4, OrderStatus::kPaying);
        if (!settle.Step()) {
            // Not paying any more: settled before (a repeated answer); nothing changes.
            Check(settle);
            return std::nullopt;
        }
        const SettledPayout settled{settle.Int(0), settle.Int(1)};
        Run(settle);
        // The two refunds differ. Tier cash returns to totalcash and is added to refund_unseen. A
        // weekly amount only leaves the paid totals, because its reward opens again by itself once
        // the order counts as failed.
        if (!paid) {
            // The amount goes back where it came from in this same step, so it is returned exactly once.
            Run((tier ? _refundTier : _refundWeekly).Reset().Bind(1, settled.playerId).Bind(2, settled.cash));
            // The refund requires the paid totals to cover the amount: returning 50 from a total
            // of 30 matches no row. The order has already been marked failed by then, so the
            // caller has to roll back on this exception, or the amount would be lost to the
            // player.
            if (sqlite3_changes(_db) != 1) {
                throw StoreError("player " + std::to_string(settled.playerId) +
                                 "'s withdrawn total does not allow returning " +
                                 std::to_string(settled.cash) + " fen");
            }
        }
        return settled;
    }

    bool IsGameVerified(const std::string& gameId) override {
        Statement& s = _findGame.Reset().Bind(1, gameId);
        const bool known = s.Step();
        Check(s);
        s.Reset();
        return known;
    }

    // The game id is the primary key, so a game is recorded once even if two requests both saw
    // IsGameVerified return false. The later one gets StoreConflict, which tells a repeated game
    // from a store that does not work.
    void InsertVerifiedGame(const std::string& gameId, std::int64_t playerId, std::int64_t score,
                            std::int64_t placements, std::int64_t nowMs) override {
        if (!_insertGame.Reset()
                 .Bind(1, gameId)
                 .Bind(2, playerId)
                 .Bind(3, score)
                 .Bind(4, placements)
                 .Bind(5, nowMs)
                 .Run()) {
            if ((sqlite3_extended_errcode(_db) & 0xFF) == SQLITE_CONSTRAINT) {
                throw StoreConflict("the game " + gameId + " has been recorded meanwhile");
            }
            Fail();
        }
    }

    // A player without claims gives three empty values, the same as a stored row full of NULLs.
    ClaimedScores LoadClaimedScores(std::int64_t playerId) override {
        ClaimedScores scores;
        Statement& s = _findClaim.Reset().Bind(1, playerId);
        if (s.Step()) {
            scores.bestScore = Number(s, 0);
            scores.weeklyBest = Number(s, 1);
            scores.weeklyWeek = Number(s, 2);
        }
        Check(s);
        s.Reset();
        return scores;
    }

    // Replaces all three values, so an empty one erases what was stored. To change a single value,
    // load the scores first and save them with the change made.
    void SaveClaimedScores(std::int64_t playerId, const ClaimedScores& scores) override {
        Statement& s = _upsertClaim.Reset().Bind(1, playerId);
        BindNumber(s, 2, scores.bestScore);
        BindNumber(s, 3, scores.weeklyBest);
        BindNumber(s, 4, scores.weeklyWeek);
        Run(s);
    }

    std::optional<OperatorRow> LoadOperator(const std::string& name) override {
        Statement& s = Console(kLoadOperator).Bind(1, name);
        std::optional<OperatorRow> row;
        if (s.Step()) row = OperatorRow{s.Text(0), s.Text(1), s.Text(2), s.Int(3)};
        Check(s);
        return row;
    }

    std::vector<OperatorRow> ListOperators() override {
        Statement& s = Console(kListOperators);
        std::vector<OperatorRow> rows;
        while (s.Step()) rows.push_back({s.Text(0), s.Text(1), s.Text(2), s.Int(3)});
        Check(s);
        return rows;
    }

    // Saving a name that exists changes its role and password hash but keeps the time it was first
    // created, whatever `createdMs` holds.
    void SaveOperator(const OperatorRow& row) override {
        Run(Console(kSaveOperator)
                .Bind(1, row.name)
                .Bind(2, row.role)
                .Bind(3, row.passwordHash)
                .Bind(4, row.createdMs));
    }

    bool RemoveOperator(const std::string& name) override {
        Run(Console(kRemoveOperator).Bind(1, name));
        return sqlite3_changes(_db) == 1;
    }

    // An entry cannot be corrected afterwards, since the table's triggers abort updates and
    // deletes. `before` and `after` have to be complete when they are passed in.
    std::int64_t AppendAudit(const AuditEntry& e) override {
        Run(Console(kAppendAudit)
                .Bind(1, e.atMs)
                .Bind(2, e.operatorName)
                .Bind(3, e.action)
                .Bind(4, e.subject)
                .Bind(5, e.before)
                .Bind(6, e.after));
        return sqlite3_last_insert_rowid(_db);
    }

    std::vector<AuditEntry> ListAudit(std::int64_t limit) override {
        Statement& s = Console(kListAudit).Bind(1, limit);
        std::vector<AuditEntry> rows;
        while (s.Step())
            rows.push_back({s.Int(0), s.Int(1), s.Text(2), s.Text(3), s.Text(4), s.Text(5), s.Text(6)});
        Check(s);
        return rows;
    }

    // Oldest orders first. The last column counts the player's other orders that were neither
    // failed nor rejected, and it includes newer ones. The verified best is the highest score
    // among the recorded games, the claimed best the uploaded one; either is empty when there is
    // none. An order without a due time reports 0.
    std::vector<ReviewItem> ListReview(std::int64_t limit) override {
        Statement& s = Console(kListReview)
                           .Bind(1, OrderStatus::kInReview)
                           .Bind(2, limit)
                           .Bind(3, OrderStatus::kFailed)
                           .Bind(4, OrderStatus::kRejected);
        std::vector<ReviewItem> rows;
        while (s.Step()) {
            ReviewItem item;
            item.orderId = s.Int(0);
            item.playerId = s.Int(1);
            item.degree = s.Int(2);
            item.cash = s.Int(3);
            item.insertMs = s.Int(4);
            item.dueMs = s.Int(5);
            item.createdMs = s.Int(6);
            item.loginDay = s.Int(7);
            item.videoNum = s.Int(8);
            item.totalCash = s.Int(9);
            item.totalPay = s.Int(10);
            if (!s.IsNull(11)) item.openId = s.Text(11);
            if (!s.IsNull(12)) item.nickName = s.Text(12);
            item.verifiedBest = Number(s, 13);
            item.claimedBest = Number(s, 14);
            item.earlierWithdrawals = s.Int(15);
            rows.push_back(std::move(item));
        }
        Check(s);
        return rows;
    }

    // A reason bans the player and nullopt lifts the ban, through the same statement. The scores
    // stay in the player's row and are only hidden from board rows while banned_ms is set, so
    // lifting the ban brings them back. The revision rises both ways, and the row returned already
    // carries it. nullopt as the result means that there is no such player.
    std::optional<PlayerRow> SetBan(std::int64_t playerId, const std::optional<std::string>& reason,
                                    std::int64_t nowMs) override {
        Statement& s = Console(kSetBan).Bind(1, playerId);
        if (reason) {
            s.Bind(2, nowMs).Bind(3, *reason);
        } else {
            s.BindNull(2).BindNull(3);
        }
        Run(s);
        if (sqlite3_changes(_db) != 1) return std::nullopt;
        return LoadPlayer(playerId, Lock::kNone);
    }

    // Logins and orders are matched by day number, new accounts by milliseconds, with dayEndMs
    // itself excluded; the caller has to derive both from the same day. A player's row keeps only
    // the last login day, so the active figures hold for the current day: asked about an earlier
    // one, they miss players who have returned since.
    TodayFigures Today(std::int64_t day, std::int64_t weekFirstDay, std::int64_t dayStartMs,
                       std::int64_t dayEndMs) override {
        TodayFigures figures;
        Statement& active = Console(kActivePlayers).Bind(1, day).Bind(2, weekFirstDay);
        if (active.Step()) {
            figures.activeToday = active.Int(0);
            figures.activeThisWeek = active.Int(1);
        }
        Check(active);
        figures.newToday = One(Console(kNewPlayers).Bind(1, dayStartMs).Bind(2, dayEndMs));
        Statement& s = Console(kDayWithdrawals).Bind(1, day);
        while (s.Step())
            figures.withdrawals.push_back({s.Int(0), OrderStatusOf(s.Int(1)), s.Int(2), s.Int(3)});
        Check(s);
        return figures;
    }

    // Matches an id or openid exactly, or any part of a nickname. LIKE ignores case for ASCII
    // letters by default. An empty text matches every player who has a nickname, up to the limit.
    std::vector<PlayerRow> FindPlayers(const std::string& text, std::int64_t limit) override {
        std::string pattern = "%";
        for (char c : text) {
            // Puts a backslash before the characters that LIKE would read as wildcards, and before
            // the backslash itself. A search for 50% becomes the pattern %50\%%, which finds names
            // holding 50% and not every name holding 50.
            if (c == '%' || c == '_' || c == '\\') pattern += '\\';
            pattern += c;
        }
        pattern += '%';
        Statement& s = Console(kFindPlayers).Bind(1, text).Bind(2, pattern).Bind(3, limit);
        std::vector<std::int64_t> ids;
        while (s.Step()) ids.push_back(s.Int(0));
        Check(s);
        std::vector<PlayerRow> players;
        // Only ids were collected above; LoadPlayer reads the full rows, so the column positions
        // are kept in one place. `limit` therefore also bounds the number of these reads.
        for (std::int64_t id : ids)
            if (auto player = LoadPlayer(id, Lock::kNone)) players.push_back(std::move(*player));
        return players;
    }

    // Approval only moves the due time to now. The order stays kInReview, and the next
    // ClaimPayouts finds it due and starts it. False means that the order is unknown or no longer
    // in review.
    bool ApproveWithdrawal(std::int64_t orderId, std::int64_t nowMs) override {
        Run(Console(kApprove).Bind(1, orderId).Bind(2, nowMs).Bind(3, OrderStatus::kInReview));
        return sqlite3_changes(_db) == 1;
    }

    // The status test inside the UPDATE settles the race with the payout worker: once ClaimPayouts
    // has moved the order to kPaying it cannot be rejected, and the result is nullopt. The refund
    // is a second statement, so both belong in one transaction, and an exception from here calls
    // for a rollback.
    std::optional<SettledPayout> RejectWithdrawal(std::int64_t orderId, const std::string& reason,
                                                  std::int64_t nowMs) override {
        Statement& reject = Console(kReject)
                                .Bind(1, orderId)
                                .Bind(2, OrderStatus::kRejected)
                                .Bind(3, nowMs)
                                .Bind(4, OrderStatus::kInReview)
                                .Bind(5, reason);
        if (!reject.Step()) {
            Check(reject);
            return std::nullopt;
        }
        const SettledPayout settled{reject.Int(0), reject.Int(1)};
        Run(reject);
        Run(_refundTier.Reset().Bind(1, settled.playerId).Bind(2, settled.cash));
        if (sqlite3_changes(_db) != 1) {
            throw StoreError("player " + std::to_string(settled.playerId) +
                             "'s withdrawn total does not allow returning " + std::to_string(settled.cash) +
                             " fen");
        }
        return settled;
    }

    // Issuing a seed also drops the player's oldest unused ones. With maxUnused 3 and unused seeds
    // from times 10, 20, 30 and 40, the one from 10 is deleted. For equal times the later insert
    // counts as newer. Used seeds are neither counted nor deleted. A maxUnused of 0 would delete
    // the seed just issued.
    void InsertSeed(const std::string& seed, std::int64_t playerId, std::int64_t nowMs,
                    std::int64_t maxUnused) override {
        if (!_insertSeed.Reset().Bind(1, seed).Bind(2, playerId).Bind(3, nowMs).Run()) {
            if ((sqlite3_extended_errcode(_db) & 0xFF) == SQLITE_CONSTRAINT) {
                throw StoreConflict("the seed " + seed + " has been issued before");
            }
            Fail();
        }
        Run(_trimSeeds.Reset().Bind(1, playerId).Bind(2, maxUnused));
    }

    // A used seed is still found, with its flag set. nullopt covers both a seed that was never
    // issued and one that InsertSeed has since trimmed.
    std::optional<IssuedSeed> FindSeed(const std::string& seed) override {
        Statement& s = _findSeed.Reset().Bind(1, seed);
        std::optional<IssuedSeed> found;
        if (s.Step()) found = IssuedSeed{s.Int(0), s.Int(1) != 0};
        Check(s);
        s.Reset();
        return found;
    }

    // A seed can be spent once: the UPDATE only matches while used_ms is NULL, so a second call
    // returns false, as does an unknown seed. This result is what decides, not an earlier
    // FindSeed.
    bool UseSeed(const std::string& seed, std::int64_t nowMs) override {
        Run(_useSeed.Reset().Bind(1, seed).Bind(2, nowMs));
        return sqlite3_changes(_db) == 1;
    }

    // The first document stored for a version stays. Another document under the same version is
    // passed over without an error, so changed contents need a new version to be kept.
    void KeepTable(const std::string& version, const std::string& document, std::int64_t nowMs) override {
        Run(_keepTable.Reset().Bind(1, version).Bind(2, document).Bind(3, nowMs));
    }

    std::optional<std::string> FindTable(const std::string& version) override {
        Statement& s = _findTable.Reset().Bind(1, version);
        std::optional<std::string> found;
        if (s.Step()) found = s.Text(0);
        Check(s);
        s.Reset();
        return found;
    }

    // The player's signal row may exist already, made by another signal; then only the address and
    // creation time are replaced and the counters stay.
    void NoteAccountAddress(std::int64_t playerId, const std::string& address,
                            std::int64_t createdMs) override {
        Run(Console(kNoteAddress).Bind(1, playerId).Bind(2, address).Bind(3, createdMs));
    }

    // Follows runs of videos that come less than quickBelowMs apart and keeps the longest run
    // seen. With 40,000 ms and videos at 0, 30,000, 60,000 and 200,000, the third makes a run of 3
    // videos over 60,000 ms. The fourth comes 140,000 ms later and starts a new run of 1, while
    // quick_run_videos stays 3 and quick_run_ms 60,000. In an UPDATE every expression sees the old
    // row, so all of them still compare with the previous video.
    void NoteVideoPace(std::int64_t playerId, std::int64_t nowMs, std::int64_t quickBelowMs) override {
        Run(Console(kNoteVideo).Bind(1, playerId).Bind(2, nowMs).Bind(3, quickBelowMs));
    }

    // Reads the time NoteVideoPace stored in player_signals, not the column of the same name that
    // AddVideo writes in players. nullopt means that no video has been noted, with or without a
    // signal row.
    std::optional<std::int64_t> LastVideoMs(std::int64_t playerId) override {
        Statement& s = Console(kLastVideo).Bind(1, playerId);
        std::optional<std::int64_t> found;
        if (s.Step()) found = Number(s, 0);
        Check(s);
        return found;
    }

    void NoteVerifyFailure(std::int64_t playerId) override { Run(Console(kVerifyFailure).Bind(1, playerId)); }

    // Counts the withdrawal and keeps the shortest gap: 900 followed by 1500 leaves a count of 2
    // and 900. SQLite's two-argument MIN gives NULL when either side is NULL, so the COALESCE is
    // needed for a row that another signal created.
    void NoteQuickWithdrawal(std::int64_t playerId, std::int64_t gapMs) override {
        Run(Console(kQuickWithdrawal).Bind(1, playerId).Bind(2, gapMs));
    }

    // One sign is enough to be listed: an address noted for an account created since `sinceMs`, a
    // quick run of at least `runMs`, at least `failures` refused recordings, or any quick
    // withdrawal. A threshold of 0 for runMs or failures would match every signal row. The highest
    // player ids come first, so the limit cuts off the oldest accounts.
    std::vector<PlayerSignals> ListSignals(std::int64_t sinceMs, std::int64_t runMs, std::int64_t failures,
                                           std::int64_t limit) override {
        Statement& s = Console(kListSignals).Bind(1, sinceMs).Bind(2, runMs).Bind(3, failures).Bind(4, limit);
        std::vector<PlayerSignals> rows;
        while (s.Step()) {
            rows.push_back({s.Int(0), s.Int(1), Text(s, 2), s.Int(3) != 0, Text(s, 4), s.Int(5), s.Int(6),
                            s.Int(7), s.Int(8), Number(s, 9)});
        }
        Check(s);
        return rows;
    }

    // The number is one more than the highest stored: 1 for an empty table, 5 after 4. It is
    // worked out within the insert, so no other writer can take the same number in between.
    std::int64_t SaveConfigVersion(const std::string& document, const std::string& operatorName,
                                   std::int64_t nowMs) override {
        Statement& s = Console(kSaveConfig).Bind(1, document).Bind(2, operatorName).Bind(3, nowMs);
        // MAX without GROUP BY gives one row even for an empty table, so the insert always has
        // something to return, and a missing row can only be a failure.
        if (!s.Step()) Fail();
        const std::int64_t version = s.Int(0);
        Run(s);
        return version;
    }

    // 0 means that nothing has been saved; stored numbers start at 1.
    std::int64_t LatestConfigNumber() override { return One(Console(kLatestConfigNumber)); }

    std::optional<ConfigVersion> LatestConfigVersion() override {
        Statement& s = Console(kLatestConfig);
        std::optional<ConfigVersion> found;
        if (s.Step()) found = ConfigVersion{s.Int(0), s.Text(1), s.Text(2), s.Int(3)};
        Check(s);
        return found;
    }

private:
    // These values index both kText and _console, so their order has to be that of the texts. A
    // new query needs its name and its text at the same position, and kConsoleQueries has to stay
    // last because it serves as the count.
    enum ConsoleQuery {
        kLoadOperator,
        kListOperators,
        kSaveOperator,
        kRemoveOperator,
        kAppendAudit,
        kListAudit,
        kListReview,
        kApprove,
        kReject,
        kSetBan,
        kFindPlayers,
        kActivePlayers,
        kNewPlayers,
        kDayWithdrawals,
        kNoteAddress,
        kNoteVideo,
        kLastVideo,
        kVerifyFailure,
        kQuickWithdrawal,
        kListSignals,
        kSaveConfig,
        kLatestConfigNumber,
        kLatestConfig,
        kConsoleQueries
    };

    // The console's statements, prepared when first used: the game's requests never need them.
    Statement& Console(ConsoleQuery query) {
        static const char* const kText[kConsoleQueries] = {
            "SELECT name, role, password_hash, created_ms FROM operators WHERE name = ?1",
            "SELECT name, role, password_hash, created_ms FROM operators ORDER BY name",
            "INSERT INTO operators (name, role, password_hash, created_ms) VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT (name) DO UPDATE SET role = excluded.role, password_hash = excluded.password_hash",
            "DELETE FROM operators WHERE name = ?1",
            "INSERT INTO audit_log (at_ms, operator, action, subject, before, after) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            "SELECT id, at_ms, operator, action, subject, before, after FROM audit_log "
            "ORDER BY id DESC LIMIT ?1",
            "SELECT w.orderid, w.player_id, w.degree, w.cash, w.insert_ms, COALESCE(w.due_ms, 0), "
            "p.created_ms, "
            "p.loginday, p.videonum, p.totalcash, p.totalpay, p.openid, p.nickname, "
            "(SELECT MAX(score) FROM verified_games g WHERE g.player_id = p.id), "
            "(SELECT best_score FROM claimed_scores c WHERE c.player_id = p.id), "
            "(SELECT COUNT(*) FROM withdrawals o WHERE o.player_id = p.id AND o.orderid != w.orderid "
            "AND o.status NOT IN (?3, ?4)) "
            "FROM withdrawals w JOIN players p ON p.id = w.player_id WHERE w.status = ?1 "
            "ORDER BY w.insert_ms, w.orderid LIMIT ?2",
            "UPDATE withdrawals SET due_ms = ?2 WHERE orderid = ?1 AND status = ?3",
            "UPDATE withdrawals SET status = ?2, settled_ms = ?3, review_reason = ?5 "
            "WHERE orderid = ?1 AND status = ?4 RETURNING player_id, cash",
            "UPDATE players SET banned_ms = ?2, ban_reason = ?3, revision = revision + 1 WHERE id = ?1",
            "SELECT id FROM players WHERE CAST(id AS TEXT) = ?1 OR openid = ?1 OR nickname LIKE ?2 ESCAPE "
            "'\\' "
            "ORDER BY id LIMIT ?3",
            "SELECT COUNT(*) FILTER (WHERE last_login_day = ?1), COUNT(*) FILTER (WHERE last_login_day >= "
            "?2) "
            "FROM players",
            "SELECT COUNT(*) FROM players WHERE created_ms >= ?1 AND created_ms < ?2",
            "SELECT degree, status, COUNT(*), SUM(cash) FROM withdrawals WHERE day = ?1 GROUP BY degree, "
            "status "
            "ORDER BY degree, status",
            "INSERT INTO player_signals (player_id, address, created_ms) VALUES (?1, ?2, ?3) "
            "ON CONFLICT (player_id) DO UPDATE SET address = excluded.address, created_ms = "
            "excluded.created_ms",
            "INSERT INTO player_signals (player_id, last_video_ms, run_since_ms, run_videos, "
            "quick_run_videos) "
            "VALUES (?1, ?2, ?2, 1, 1) ON CONFLICT (player_id) DO UPDATE SET "
            "run_since_ms = CASE WHEN (last_video_ms IS NOT NULL AND ?2 - last_video_ms < ?3)"
            " THEN COALESCE(run_since_ms, last_video_ms) ELSE ?2 END, "
            "run_videos = CASE WHEN (last_video_ms IS NOT NULL AND ?2 - last_video_ms < ?3)"
            " THEN run_videos + 1 ELSE 1 END, "
            "quick_run_videos = MAX(quick_run_videos, CASE WHEN (last_video_ms IS NOT NULL AND ?2 - "
            "last_video_ms < ?3)"
            " THEN run_videos + 1 ELSE 1 END), "
            "quick_run_ms = MAX(quick_run_ms, CASE WHEN (last_video_ms IS NOT NULL AND ?2 - last_video_ms < "
            "?3)"
            " THEN ?2 - COALESCE(run_since_ms, last_video_ms) ELSE 0 END), "
            "last_video_ms = ?2",
            "SELECT last_video_ms FROM player_signals WHERE player_id = ?1",
            "INSERT INTO player_signals (player_id, verify_failures) VALUES (?1, 1) "
            "ON CONFLICT (player_id) DO UPDATE SET verify_failures = verify_failures + 1",
            "INSERT INTO player_signals (player_id, quick_withdrawals, quickest_withdrawal_ms) VALUES (?1, "
            "1, ?2) "
            "ON CONFLICT (player_id) DO UPDATE SET quick_withdrawals = quick_withdrawals + 1, "
            "quickest_withdrawal_ms = MIN(COALESCE(quickest_withdrawal_ms, ?2), ?2)",
            "SELECT s.player_id, COALESCE(s.created_ms, p.created_ms), p.nickname, p.banned_ms IS NOT NULL, "
            "s.address, s.quick_run_videos, s.quick_run_ms, s.verify_failures, s.quick_withdrawals, "
            "s.quickest_withdrawal_ms FROM player_signals s JOIN players p ON p.id = s.player_id "
            "WHERE (s.address IS NOT NULL AND s.created_ms >= ?1) OR s.quick_run_ms >= ?2 OR "
            "s.verify_failures >= ?3 OR s.quick_withdrawals > 0 ORDER BY s.player_id DESC LIMIT ?4",
            "INSERT INTO config_versions (version, document, operator, saved_ms) "
            "SELECT COALESCE(MAX(version), 0) + 1, ?1, ?2, ?3 FROM config_versions RETURNING version",
            "SELECT COALESCE(MAX(version), 0) FROM config_versions",
            "SELECT version, document, operator, saved_ms FROM config_versions ORDER BY version DESC LIMIT 1",
        };
        // One slot per query and connection. Later calls return the same statement after a reset,
        // so results of an earlier call have to be read before the same query is asked for again.
        auto& statement = _console[size_t(query)];
        if (!statement) {
            statement = std::make_unique<Statement>(_db, kText[query]);
            if (!statement->ok()) {
                // The message is copied before the statement is destroyed, as that may change it.
                // The slot is emptied so that the next call prepares the statement anew instead of
                // returning one that does not work.
                const std::string error = sqlite3_errmsg(_db);
                statement.reset();
                throw StoreError(error);
            }
        }
        return statement->Reset();
    }

    // A board row from the columns id, nickname, avatar, bound, best, weekly best, its week, withdrawn
    // total, revision.
    static BoardRow ReadBoardRow(const Statement& s) {
        // Serves _allPlayers and _notedRows, so their column lists have to stay alike.
        BoardRow row;
        row.id = s.Int(0);
        row.nickName = Text(s, 1);
        row.avatarUrl = Text(s, 2);
        row.bound = s.Int(3) != 0;
        row.bestScore = s.Int(4);
        row.weeklyBest = s.Int(5);
        // A player without a weekly score gets the lowest possible number, which cannot be taken
        // for a real week; a plain 0 could be.
        row.weeklyWeek = s.IsNull(6) ? std::numeric_limits<std::int64_t>::min() : s.Int(6);
        row.totalPay = s.Int(7);
        row.revision = s.Int(8);
        return row;
    }

    // Has to be called before anything else touches the connection, because sqlite3_errmsg
    // describes the most recent call.
    [[noreturn]] void Fail() { throw StoreError(sqlite3_errmsg(_db)); }
    void Exec(const char* sql) {
        if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
    }
    void Run(Statement& s) {
        if (!s.Run()) Fail();
    }
    // After a Step() that returned false: throws when it failed instead of reaching the end.
    void Check(Statement& s) {
        // A clean end resets the statement as well, so the reading loops above need no reset of
        // their own.
        if (s.failed()) Fail();
        s.Reset();
    }
    // For queries with a single number. Those passed to it are counts, sums or a maximum with a
    // default, which give a row even when nothing matches.
    std::int64_t One(Statement& s) {
        const std::int64_t value = s.Step() ? s.Int(0) : 0;
        if (s.failed()) Fail();
        s.Reset();
        return value;
    }

    // Closes the connection after every statement member has been finalised (declared first, so
    // destroyed last).
    struct Closer {
        sqlite3* db = nullptr;
        // sqlite3_close refuses with SQLITE_BUSY while a statement is still alive and leaves the
        // connection open, hence the order of the members.
        ~Closer() { sqlite3_close(db); }
    };

    // A plain reference, used for warnings and the log size: the store has to outlive its
    // connections.
    SqliteStore& _store;
    Closer _closer;
    sqlite3* _db;
    int _checkpointError = 0;  // the last failure of the connection's own checkpoint, logged once
    Statement _insertPlayer, _selectPlayer, _updateLogin, _updateValues, _refundSeen, _addVideo, _allPlayers,
        _selectBinding, _insertBinding, _setOpenId, _selectSession, _upsertSession, _countTierWithdrawals,
        _sumTierDay, _everPaid, _payOut, _insertWithdrawal, _selectRecords, _tiersTaken, _unsettledWeeks,
        _isSettled, _markSettled, _fixPositions, _writeHistory, _createRewards, _listRewards, _findReward,
        _insertWeekWithdrawal, _payReward, _selectWeekRecords, _startTier, _startWeekly, _payingTier,
        _payingWeekly, _settleTier, _settleWeekly, _refundTier, _refundWeekly, _findGame, _insertGame,
        _findClaim, _upsertClaim, _insertSeed, _trimSeeds, _findSeed, _useSeed, _keepTable, _findTable,
        _countAccount, _forgetAccounts, _sumAccounts, _noteChange, _notedRows, _forgetChange, _keepSecret,
        _readSecret;
    // Empty until Console() fills a slot.
    std::array<std::unique_ptr<Statement>, kConsoleQueries> _console;
};

// A failed Open is not thrown: the reason stays in _error, no thread is started, and Connect then
// returns nullptr.
SqliteStore::SqliteStore(const std::string& dbPath, bool rankUnverifiedScores, std::string paymentLedger)
    : _dbPath(dbPath),
      _rankUnverifiedScores(rankUnverifiedScores),
      _paymentLedger(paymentLedger.empty() ? LedgerPathFor(dbPath) : std::move(paymentLedger)) {
    if (Open()) _checkpointer = std::thread([this] { CheckpointLoop(); });
}

SqliteStore::~SqliteStore() {
    {
        std::lock_guard lock(_mutex);
        // Set under the mutex because the loop tests the flag and begins to wait under the same
        // lock. Set without it, the change could fall between the two, and the wake-up would be
        // missed until the wait runs out.
        _stopping = true;
    }
    _signal.notify_all();
    // Not joinable when Open failed, since the thread was not started then.
    if (_checkpointer.joinable()) _checkpointer.join();
    // Still set only when Connect was not called; sqlite3_close accepts nullptr.
    sqlite3_close(_first);
}

// `game.db` gives `game.db.payments`. A database without a file of its own, in memory or with an
// empty path, gets a ledger in memory too.
std::string SqliteStore::LedgerPathFor(const std::string& dbPath) {
    if (dbPath.empty() || dbPath == ":memory:") return ":memory:";
    return dbPath + ".payments";
}

// Returns false so that Open can end with it in one statement. The message has become a string
// before the close, because the text of sqlite3_errmsg goes away with the connection.
bool SqliteStore::Fail(const std::string& error) {
    _error = error;
    sqlite3_close(_first);
    _first = nullptr;
    return false;
}

// The order of the steps matters. Missing columns come before the rebuild of week_withdrawals,
// which copies them by name; the indexes come after both; and order_nonce is added last, because
// the rebuild does not know it and would drop it. Each step tests whether it is needed or has no
// effect the second time, so it can run at every open.
bool SqliteStore::Open() {
    if (sqlite3_open_v2(_dbPath.c_str(), &_first,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        Vfs()) != SQLITE_OK) {
        // SQLite hands back a connection even when opening failed, which carries the message and
        // still has to be closed; Fail does both. Only when memory ran out is there none.
        return Fail(_first ? sqlite3_errmsg(_first) : "out of memory");
    }
    // A log file (or, without "unix-excl", a shared-memory file) left behind that this process cannot
    // write would fail the first write, or end the process with a signal on a mapping that the file
    // cannot back; it is named now instead.
    std::vector<std::string> besides = {_dbPath + "-wal"};
    if (Vfs() == nullptr) besides.push_back(_dbPath + "-shm");
    for (const std::string& path : besides) {
        if (_dbPath != ":memory:" && !_dbPath.empty() && access(path.c_str(), F_OK) == 0 &&
            access(path.c_str(), R_OK | W_OK) != 0) {
            return Fail(path + " is not writable");
        }
    }
    if (!Configure(_first) || !Exec(_first, kSchema)) return Fail(sqlite3_errmsg(_first));
    for (const auto& [table, name, type] : kAddedColumns) {
        Statement has(_first, "SELECT COUNT(*) FROM pragma_table_info(?1) WHERE name = ?2");
        if (has.ok() && has.Reset().Bind(1, std::string_view(table)).Bind(2, std::string_view(name)).Step() &&
            has.Int(0) == 0) {
            Exec(_first, (std::string("ALTER TABLE ") + table + " ADD COLUMN " + name + " " + type).c_str());
        }
    }
    bool reopen = false;
    {
        // SQLite makes an index of this name only for a UNIQUE rule inside the table's definition.
        // The current definition has none, so finding the index marks a table of the older form.
        // The block ends the query before the rebuild: a SELECT still standing on a row would make
        // DROP TABLE fail as locked.
        Statement old(_first,
                      "SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_autoindex_week_withdrawals_1'");
        reopen = old.ok() && old.Reset().Step();
    }
    // Copy, drop and rename are one transaction, so an error or a crash in between leaves the old
    // table as it was.
    if (reopen &&
        (!Exec(_first, "BEGIN IMMEDIATE") || !Exec(_first, kReopenableRewards) || !Exec(_first, "COMMIT"))) {
        // Taken before the ROLLBACK, which would replace the message.
        const std::string error = sqlite3_errmsg(_first);
        Exec(_first, "ROLLBACK");
        return Fail(error);
    }
    // After the rebuild, because dropping the old table takes its indexes along, and after the
    // added columns, because two of these indexes use due_ms.
    if (!Exec(_first, kLaterSchema)) return Fail(sqlite3_errmsg(_first));
    // Earlier servers paid at once and wrote a status of their own; those payments were made.
    for (const char* table : {"withdrawals", "week_withdrawals"}) {
        // A table name cannot be bound as a parameter, so it is put into the text from the fixed
        // pair above. The settlement time becomes the time of the order, since such a payment was
        // made at once. From here on kPaid is the one status that queries have to look for.
        Statement paid(_first, std::string("UPDATE ") + table +
                                   " SET status = ?1, settled_ms = insert_ms WHERE status = ?2");
        if (!paid.ok() || !paid.Reset().Bind(1, OrderStatus::kPaid).Bind(2, OrderStatus::kPaidAtOnce).Run()) {
            return Fail(sqlite3_errmsg(_first));
        }
    }
    bool scoresExisted = false;
    {
        Statement has(_first,
                      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'claimed_scores'");
        // Has to be asked before kScoreSchema creates the table: its absence is what marks scores
        // stored before verification. Asked afterwards, the answer would always be yes and the old
        // bests would stay ranked. It works only once, so a file first opened with
        // rankUnverifiedScores keeps its scores ranked when the setting is turned off later.
        scoresExisted = has.ok() && has.Step() && has.Int(0) > 0;
    }
    if (!Exec(_first, kConsoleSchema)) return Fail(sqlite3_errmsg(_first));
    if (!Exec(_first, kScoreSchema) ||
        (!scoresExisted && !_rankUnverifiedScores && !Exec(_first, kMoveUnverified))) {
        return Fail(sqlite3_errmsg(_first));
    }
    for (const auto& [table, name] : kKeyedOrderColumns) {
        Statement has(_first, "SELECT COUNT(*) FROM pragma_table_info(?1) WHERE name = ?2");
        if (has.ok() && has.Reset().Bind(1, std::string_view(table)).Bind(2, std::string_view(name)).Step() &&
            has.Int(0) == 0 &&
            !Exec(_first, (std::string("ALTER TABLE ") + table + " ADD COLUMN " + name + " TEXT").c_str())) {
            return Fail(sqlite3_errmsg(_first));
        }
    }
    if (!Exec(_first, kGuardSchema) || !Exec(_first, kSignalSchema)) return Fail(sqlite3_errmsg(_first));
    return true;
}

// The first caller takes over the connection that Open used; later ones open another. With
// ":memory:" only the first sees the tables, because each such connection is a database of its
// own, and a second ends with the column error below. nullptr means that error() has the reason.
std::unique_ptr<StoreConnection> SqliteStore::Connect() {
    sqlite3* db = nullptr;
    {
        std::lock_guard lock(_mutex);
        // Swapped under the mutex, so two callers at once cannot both get the first connection.
        std::swap(db, _first);
    }
    if (db == nullptr) {
        if (!_error.empty()) return nullptr;
        // Without SQLITE_OPEN_CREATE, unlike in Open: a file that has disappeared in the meantime
        // is an error here and not a new, empty database.
        if (sqlite3_open_v2(_dbPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, Vfs()) !=
                SQLITE_OK ||
            !Configure(db)) {
            _error = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            return nullptr;
        }
    }
    auto connection = std::make_unique<SqliteConnection>(*this, db);
    // Returning from here also closes `db`, because the connection object owns it by now.
    if (!connection->ok()) {
        _error = "the tables do not have the expected columns";
        return nullptr;
    }
    return connection;
}

void SqliteStore::SetWarningSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(_mutex);
    _warningSink = std::move(sink);
}

// The sink is copied under the mutex and called without it, so a slow sink holds nobody up and one
// that calls SetWarningSink does not block itself. Callers must not hold _mutex; the checkpoint
// loop releases it first.
void SqliteStore::Warn(const std::string& text) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(_mutex);
        sink = _warningSink;
    }
    if (sink) {
        sink(text);
    } else {
        std::fprintf(stderr, "honeycomb-server: %s\n", text.c_str());
    }
}

void SqliteStore::CheckpointLoop() {
    // Copying the log back into the database happens here, on a connection of its own, so that the
    // writer rarely waits for it: a passive checkpoint waits for no one. A connection learns that the
    // database is in WAL mode only when it first reads it (until then a checkpoint on it does nothing),
    // hence the first read below.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(_dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, Vfs()) != SQLITE_OK ||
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
    // The lock covers _stopping and is given up during the wait and the checkpoint, so neither
    // Connect nor Warn has to wait for a slow copy.
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        // The size found by the last pass sets the pace: 600 pages are more than 512, so the next
        // pass follows after 20 ms; 300 pages wait 200 ms. The destructor's notify ends the wait
        // early, and a wake-up without cause only makes a pass come sooner.
        _signal.wait_for(lock, std::chrono::milliseconds(logPages > kBusyWalPages ? 20 : 200));
        if (_stopping) break;
        lock.unlock();
        int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copiedPages);
        // The length of the whole log in pages, those already copied included. Idle compares it
        // with kTruncateWalPages.
        if (rc == SQLITE_OK) _walPages = logPages;
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != lastError) {
            Warn(std::string("checkpoint failed: ") + sqlite3_errstr(rc) + " (" + sqlite3_errmsg(db) + ")");
        }
        // A busy result leaves the remembered error in place, so the same failure before and after
        // it is reported once. A success clears it, and the next failure is reported again.
        lastError = rc == SQLITE_BUSY ? lastError : rc;
        lock.lock();
    }
    // Both ways out of the loop arrive here with the lock held; it is not needed for closing.
    lock.unlock();
    sqlite3_close(db);
}

}  // namespace server
