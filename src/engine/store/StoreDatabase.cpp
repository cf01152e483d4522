#include "engine/store/StoreDatabase.h"

#include "engine/Log.h"
#include "engine/store/StorageSync.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

namespace {

// SQL parameters can stand for values but not for table names, so the name is spliced into the
// statement text. Only these two literals can get there; keys and values are bound.
const char* TableName(StoreTable table) {
    return table == StoreTable::Records ? "records" : "preferences";
}

// With extended result codes on, the low byte holds the primary code and the higher bits the
// detail. SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff gives 11, SQLITE_CORRUPT, so detailed
// variants are recognised too.
bool IsCorrupt(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A file: URI for `path`, percent-encoding everything but unreserved characters and '/'.
std::string FileUri(const std::string& path) {
    // When the absolute path cannot be worked out, the path is used as given.
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    std::string text = ec ? path : absolute.string();
    std::string uri = "file:";
    static const char* hex = "0123456789ABCDEF";
    // The byte must be unsigned: it is split into two table indexes below, and a negative char
    // would index outside the table. A space (0x20) becomes %20 and the byte 0xC3 becomes %C3.
    // Encoding '?' as %3F matters as well, since OpenReadOnly appends its own "?immutable=1" to
    // the result.
    for (unsigned char ch : text) {
        bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                     ch == '-' || ch == '_' || ch == '.' || ch == '~' || ch == '/';
        if (plain) {
            uri += static_cast<char>(ch);
        } else {
            uri += '%';
            uri += hex[ch >> 4];
            uri += hex[ch & 15];
        }
    }
    return uri;
}

// The stamp becomes part of a file name, so it has no colons or spaces. Its resolution is one
// second, which is why MoveAside still has to look for a name that is free.
std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof(text), "%Y%m%d-%H%M%S", &parts);
    return text;
}

// An error while checking counts as "not there", because the error code is dropped and exists()
// then returns false.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// Resets a cached statement when the call that used it returns, so the next use starts clean and no
// read transaction is left open.
class StatementUse {
public:
    // Borrows the statement: the cache in StoreDatabase owns it and Close() finalizes it, so the
    // destructor here only resets.
    explicit StatementUse(sqlite3_stmt* statement) : _statement(statement) {}
    ~StatementUse() {
        if (_statement) {
            sqlite3_reset(_statement);
            sqlite3_clear_bindings(_statement);
        }
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* _statement;
};

void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // SQLITE_STATIC: every caller steps and resets the statement before `text` goes away.
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// The text must be fetched before the size: sqlite3_column_text may convert the value, and
// sqlite3_column_bytes then counts the bytes of the converted form. Using the size keeps any NUL
// bytes inside the value. SQL NULL comes back as an empty string, so callers that must tell the
// two apart check the column type themselves.
std::string ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    int size = sqlite3_column_bytes(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

// Runs a one-off statement and returns its result code (SQLITE_OK when it completed), with the first
// column of its first row in `firstText`.
int RunOnce(sqlite3* db, const char* sql, std::string* firstText = nullptr) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return rc;
    }
    bool first = true;
    // Steps to the end even when only the first row is wanted, so an error on a later row is still
    // reported. If there are no rows, firstText keeps what it held before.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (first && firstText) *firstText = ColumnText(statement, 0);
        first = false;
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The columns of the store's tables and whatever else the schema holds, as one text to compare.
std::string SchemaShape(sqlite3* db) {
    // Each column of the three tables gives one part: the key column of records reads
    // "records:table:0:key:TEXT:1:1", that is table, type, position, column, column type, not-null
    // and primary-key rank. Views and triggers add "type:name" parts wherever they are, so one
    // extra trigger changes the shape. The parts are sorted so that the order in which tables were
    // created does not matter.
    std::string shape;
    RunOnce(db,
            "SELECT group_concat(part, ';') FROM ("
            "SELECT m.name || ':' || m.type || ':' || c.cid || ':' || c.name || ':' || c.type || ':' || "
            "c.\"notnull\" || ':' || c.pk AS part FROM sqlite_master AS m, pragma_table_info(m.name) AS c "
            "WHERE m.name IN ('records', 'preferences', 'quarantine') "
            "UNION ALL SELECT type || ':' || name FROM sqlite_master WHERE type IN ('view', 'trigger') "
            "ORDER BY part)",
            &shape);
    return shape;
}

// The shape of a fresh file made with `schema`.
template <size_t N>
const std::string& ExpectedShape(const char* const (&schema)[N]) {
    // Builds the schema in a private in-memory database and reads its shape back, so the expected
    // text follows from the CREATE statements and needs no upkeep when they change. It is computed
    // on the first call and kept; the static belongs to the array length, so a second schema of
    // the same length would get the first one's shape.
    static const std::string shape = [&schema] {
        sqlite3* db = nullptr;
        std::string text;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            for (const char* sql : schema) RunOnce(db, sql);
            text = SchemaShape(db);
        }
        sqlite3_close_v2(db);
        return text;
    }();
    return shape;
}

}  // namespace

// Every failure path ends in a mode, not an exception, so callers look at mode() to learn how the
// opening went.
StoreDatabase::StoreDatabase(std::string path) : _path(std::move(path)) {
    Open();
}

StoreDatabase::~StoreDatabase() {
    Close();
}

// Calls the opening steps in an order that matters: salvage needs the damaged connection still
// open, while the rename and each new attempt need it closed.
void StoreDatabase::Open() {
    std::error_code ec;
    fs::path folder = fs::path(_path).parent_path();
    // A bare file name has no parent folder and needs none created. A failure here is only logged,
    // as the attempts to open the file below decide the outcome.
    if (!folder.empty() && !fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec)
            log::Error("save store: cannot create the data folder {0}: {1}", folder.string(), ec.message());
    }
    // Must be noted before the read-write attempt, which may create the file. Reads on a closed
    // store use it to tell "nothing was ever saved" (Missing) from "there is data that cannot be
    // reached" (Failed).
    _fileExisted = FileExists(_path);

    OpenResult result = OpenReadWrite();
    if (result == OpenResult::Corrupt) {
        // Copies the readable rows into memory first: after Close() the damaged file is not opened
        // again.
        SalvagedRows rows = Salvage();
        Close();
        if (!MoveAside()) {
            log::Error("save store: {0} is damaged and could not be moved aside; running without a store",
                       _path);
            // The store stays closed with _fileExisted still true, so reads report Failed and not
            // Missing, and callers do not mistake the data for absent.
            return;
        }
        // Nothing is left under the path now, so if the fresh file cannot be opened either, reads
        // report Missing.
        _fileExisted = false;
        result = OpenReadWrite();
        if (result == OpenResult::Ok) {
            Restore(rows);
            log::Warn(
                "save store: started a fresh {0}; kept {1} records and {2} preferences from the damaged file",
                _path, rows.records.size(), rows.preferences.size());
        }
    }
    if (result == OpenResult::Ok) return;

    // Drops whatever handle the read-write attempt left behind, because OpenReadOnly() stores a
    // new one in _db.
    Close();
    if (OpenReadOnly()) {
        log::Warn("save store: {0} is read-only; saves will fail", _path);
        return;
    }
    Close();
    log::Error("save store: cannot open {0}; running without a store", _path);
}

// Sets _mode only at the very end, so an early return leaves the store closed to reads and writes.
// Corrupt and Unavailable returns after a successful open keep _db open on purpose: Salvage()
// still reads through it, and Open() closes it.
StoreDatabase::OpenResult StoreDatabase::OpenReadWrite() {
    int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // Logged before Close(), since the message is taken from the connection.
        LogFailure("open", rc);
        Close();
        return OpenResult::Unavailable;
    }
    sqlite3_extended_result_codes(_db, 1);
    // Waits up to 2000 ms for a lock held by another connection before a statement gives up with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(_db, 2000);
    // SQLite falls back to read-only by itself when the file is write-protected.
    if (sqlite3_db_readonly(_db, "main") == 1) return OpenResult::Unavailable;

    // Opening does not read the file yet, so a file that is not a database first shows up as an
    // error from one of the statements below. This turns such a code into Corrupt, which gets the
    // file moved aside; any other code, such as a full disk or a lock, leaves the file where it
    // is.
    auto fail = [this](const char* what, int code) {
        LogFailure(what, code);
        return IsCorrupt(code) ? OpenResult::Corrupt : OpenResult::Unavailable;
    };
    std::string mode;
    if (int code = RunOnce(_db, "PRAGMA journal_mode=WAL", &mode); code != SQLITE_OK)
        return fail("WAL journal", code);
    if (mode != "wal") {
        log::Error("save store {0}: the WAL journal is not available (journal mode {1})", _path, mode);
        return OpenResult::Unavailable;
    }
    // Any commit in WAL mode leaves the file either before or after it when the process is killed, even
    // with synchronous=NORMAL, because the written pages are already with the operating system. FULL also
    // syncs the WAL at each commit, so a save that reported success survives a power cut or an OS kill as
    // well; saves are few (pause, quit, a handful of explicit ones), so the sync costs little.
    if (int code = RunOnce(_db, "PRAGMA synchronous=FULL"); code != SQLITE_OK)
        return fail("synchronous mode", code);

    std::string check;
    if (int code = RunOnce(_db, "PRAGMA quick_check(1)", &check); code != SQLITE_OK)
        return fail("integrity check", code);
    // The check reports damage as a result row, not as an error code. The single row is "ok" or,
    // with the limit of 1, the first problem found.
    if (check != "ok") {
        log::Error("save store {0}: integrity check failed: {1}", _path, check);
        return OpenResult::Corrupt;
    }

    static const char* const kSchema[] = {
        "CREATE TABLE IF NOT EXISTS records (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)",
        ("CREATE TABLE IF NOT EXISTS quarantine (id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT NOT NULL, "
         "value TEXT, reason TEXT NOT NULL, at INTEGER NOT NULL)"),
    };
    // IF NOT EXISTS skips a name that is already taken, whatever its columns are, so success here
    // does not prove that the tables have the right form.
    for (const char* sql : kSchema) {
        if (int code = RunOnce(_db, sql); code != SQLITE_OK) return fail("create tables", code);
    }
    // A table of another shape (a column gone, a view or trigger in its place) passes the check above
    // but refuses every write for ever: the file is damaged as much as one with a bad page.
    if (std::string shape = SchemaShape(_db); shape != ExpectedShape(kSchema)) {
        log::Error("save store {0}: the tables are not the store's own: {1}", _path, shape);
        return OpenResult::Corrupt;
    }
    _hasTables = true;
    _mode = Mode::ReadWrite;
    return OpenResult::Ok;
}

bool StoreDatabase::OpenReadOnly() {
    // Opening alone proves little, because SQLite reads the file only when a statement needs it.
    // Counting the schema rows forces that first read.
    auto probe = [this] { return RunOnce(_db, "SELECT count(*) FROM sqlite_master") == SQLITE_OK; };
    int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK || !probe()) {
        Close();
        // The immutable attempt is only for a file that was there before opening began.
        if (!_fileExisted) return false;
        // A WAL file in a folder we cannot write cannot even be read normally, because its shared-memory
        // index cannot be created. Reading it as immutable works, at the price of not seeing commits
        // still in a -wal file that a killed process left behind.
        std::string uri = FileUri(_path) + "?immutable=1";
        rc = sqlite3_open_v2(uri.c_str(), &_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK || !probe()) return false;
        if (FileExists(_path + "-wal")) log::Warn("save store {0}: reading without its -wal file", _path);
    }
    sqlite3_extended_result_codes(_db, 1);
    // A read-only file may be empty or lack the tables, and they cannot be created here. Reads
    // then answer Missing without preparing a statement that would fail.
    _hasTables = HasTables();
    _mode = Mode::ReadOnly;
    return true;
}

// Statements go before their connection. The fields return to their initial closed state, so a
// further call does nothing and a new open can follow. It also releases the handle SQLite usually
// hands out when an open fails.
void StoreDatabase::Close() {
    for (auto& [sql, statement] : _statements) sqlite3_finalize(statement);
    _statements.clear();
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
    _mode = Mode::Closed;
    _hasTables = false;
}

bool StoreDatabase::HasTables() {
    sqlite3_stmt* statement = nullptr;
    const char* sql =
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('records', 'preferences')";
    if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    // Both tables must be present, so one of the two (a count of 1) is treated as none.
    bool found = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 2;
    sqlite3_finalize(statement);
    return found;
}

bool StoreDatabase::MoveAside() {
    // A second damaged file within the same second gets "-2" after the stamp, a third "-3". The
    // loop also skips a name whose -wal file exists, so an earlier copy keeps its journal.
    std::string base = _path + ".corrupt-" + UtcStamp();
    std::string target = base;
    for (int n = 2; FileExists(target) || FileExists(target + "-wal"); ++n)
        target = base + "-" + std::to_string(n);

    std::error_code ec;
    // The database file goes first: if this rename fails, nothing has been moved yet.
    fs::rename(_path, target, ec);
    if (ec) {
        log::Error("save store: cannot move {0} to {1}: {2}", _path, target, ec.message());
        return false;
    }
    // The WAL belongs to the old file: left in place it would be replayed into the fresh one.
    for (const char* suffix : {"-wal", "-shm"}) {
        if (!FileExists(_path + suffix)) continue;
        fs::rename(_path + suffix, target + suffix, ec);
        if (ec) {
            log::Error("save store: cannot move {0}{1} aside: {2}", _path, suffix, ec.message());
            return false;
        }
    }
    _movedAside = target;
    log::Error("save store: {0} is damaged; moved it to {1}", _path, target);
    return true;
}

// Works on the connection that OpenReadWrite() left open after finding damage. A table that cannot
// be prepared or breaks off midway gives the rows read so far, and the other tables are still
// tried.
StoreDatabase::SalvagedRows StoreDatabase::Salvage() {
    SalvagedRows rows;
    if (!_db) return rows;
    // Reads each table as far as it can; a damaged page ends that table's read. writable_schema lets
    // SQLite read a file shorter than its header says (it only reads here).
    RunOnce(_db, "PRAGMA writable_schema=ON");
    auto read = [this](const char* sql, auto&& take) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) take(statement);
        }
        sqlite3_finalize(statement);
    };
    auto pair = [](sqlite3_stmt* s) { return std::pair(ColumnText(s, 0), ColumnText(s, 1)); };
    read("SELECT key, value FROM records", [&](sqlite3_stmt* s) { rows.records.push_back(pair(s)); });
    read("SELECT key, value FROM preferences", [&](sqlite3_stmt* s) { rows.preferences.push_back(pair(s)); });
    read("SELECT key, value, reason, at FROM quarantine ORDER BY id", [&](sqlite3_stmt* s) {
        // The id is not carried over. Rows are read and put back in id order, so the fresh table
        // numbers them anew in the same sequence.
        QuarantinedRow row;
        row.key = ColumnText(s, 0);
        if (sqlite3_column_type(s, 1) != SQLITE_NULL) row.value = ColumnText(s, 1);
        row.reason = ColumnText(s, 2);
        row.at = sqlite3_column_int64(s, 3);
        rows.quarantine.push_back(std::move(row));
    });
    return rows;
}

// Puts the rows back in one transaction, all or none. The Put() calls join the open BEGIN instead
// of committing one by one, and after the first failure the remaining ones are skipped.
void StoreDatabase::Restore(const SalvagedRows& rows) {
    if (rows.records.empty() && rows.preferences.empty() && rows.quarantine.empty()) return;
    if (!Exec("BEGIN")) return;
    bool ok = true;
    for (const auto& [key, value] : rows.records) ok = ok && Put(StoreTable::Records, key, value);
    for (const auto& [key, value] : rows.preferences) ok = ok && Put(StoreTable::Preferences, key, value);
    for (const QuarantinedRow& row : rows.quarantine) {
        sqlite3_stmt* statement =
            Statement("INSERT INTO quarantine (key, value, reason, at) VALUES (?1, ?2, ?3, ?4)");
        if (!statement) {
            ok = false;
            break;
        }
        // Lives for one pass of the loop, so the shared statement is reset before the next row
        // binds to it and before COMMIT runs.
        StatementUse use(statement);
        BindText(statement, 1, row.key);
        // A parameter left unbound is stored as NULL, which keeps "the value was NULL" apart from
        // an empty string. It relies on StatementUse having cleared the previous row's bindings.
        if (row.value) BindText(statement, 2, *row.value);
        BindText(statement, 3, row.reason);
        sqlite3_bind_int64(statement, 4, row.at);
        ok = ok && sqlite3_step(statement) == SQLITE_DONE;
    }
    if (!ok || !Exec("COMMIT")) {
        Exec("ROLLBACK");
        log::Error("save store {0}: could not keep the rows read from the damaged file", _path);
    }
}

StoreDatabase::Read StoreDatabase::Get(StoreTable table, std::string_view key, std::string& out,
                                       bool* isNull) {
    // A closed store answers Failed when a file was there, so the caller does not take unreachable
    // data for a first launch.
    if (_mode == Mode::Closed) return _fileExisted ? Read::Failed : Read::Missing;
    if (!_hasTables) return Read::Missing;
    sqlite3_stmt* statement =
        Statement(std::string("SELECT value FROM ") + TableName(table) + " WHERE key = ?1");
    if (!statement) return Read::Failed;
    StatementUse use(statement);
    BindText(statement, 1, key);
    // One step is enough: key is the primary key, so at most one row matches.
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        bool null = sqlite3_column_type(statement, 0) == SQLITE_NULL;
        // A NULL value counts as Found with empty text, so without isNull the caller cannot tell
        // it from a stored empty string.
        if (isNull) *isNull = null;
        out = ColumnText(statement, 0);
        return Read::Found;
    }
    if (rc == SQLITE_DONE) return Read::Missing;
    LogFailure("read", rc);
    return Read::Failed;
}

StoreDatabase::Read StoreDatabase::Exists(StoreTable table, std::string_view key) {
    if (_mode == Mode::Closed) return _fileExisted ? Read::Failed : Read::Missing;
    if (!_hasTables) return Read::Missing;
    sqlite3_stmt* statement = Statement(std::string("SELECT 1 FROM ") + TableName(table) + " WHERE key = ?1");
    if (!statement) return Read::Failed;
    StatementUse use(statement);
    BindText(statement, 1, key);
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) return Read::Found;
    if (rc == SQLITE_DONE) return Read::Missing;
    LogFailure("read", rc);
    return Read::Failed;
}

bool StoreDatabase::Put(StoreTable table, std::string_view key, std::string_view value,
                        Durability durability) {
    if (!Writable("write")) return false;
    // In WAL mode synchronous=NORMAL commits without flushing the journal; the next FULL commit flushes
    // it together with every deferred commit before it.
    const bool deferred = durability == Durability::Deferred && Exec("PRAGMA synchronous=NORMAL");
    // Puts the connection back to FULL on every way out, including a failed prepare or write;
    // otherwise later synced saves would skip their flush. It is declared before the StatementUse
    // and so destroyed after it, when the statement is already reset. If the switch to NORMAL
    // failed, `deferred` is false and the write simply runs synced.
    struct RestoreSync {
        StoreDatabase* db;
        bool active;
        ~RestoreSync() {
            if (active) db->Exec("PRAGMA synchronous=FULL");
        }
    } restore{this, deferred};
    // One statement in autocommit mode is one transaction: the row is replaced whole or not at all.
    sqlite3_stmt* statement = Statement(std::string("INSERT INTO ") + TableName(table) +
                                        " (key, value) VALUES (?1, ?2) "
                                        "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    if (!statement) return false;
    StatementUse use(statement);
    BindText(statement, 1, key);
    BindText(statement, 2, value);
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) {
        StorageWritten();
        return true;
    }
    LogFailure("write", rc);
    return false;
}

bool StoreDatabase::Remove(StoreTable table, std::string_view key) {
    if (!Writable("delete")) return false;
    sqlite3_stmt* statement = Statement(std::string("DELETE FROM ") + TableName(table) + " WHERE key = ?1");
    if (!statement) return false;
    StatementUse use(statement);
    BindText(statement, 1, key);
    int rc = sqlite3_step(statement);
    // DELETE also completes when no row matched, so an absent key counts as success.
    if (rc == SQLITE_DONE) {
        StorageWritten();
        return true;
    }
    LogFailure("delete", rc);
    return false;
}

bool StoreDatabase::RemoveAll(StoreTable table) {
    if (!Writable("delete")) return false;
    sqlite3_stmt* statement = Statement(std::string("DELETE FROM ") + TableName(table));
    if (!statement) return false;
    // The DELETE is a single statement in autocommit mode, so a failure midway leaves all the rows
    // in place.
    StatementUse use(statement);
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) {
        StorageWritten();
        return true;
    }
    LogFailure("delete all", rc);
    return false;
}

std::optional<std::vector<std::string>> StoreDatabase::Keys(StoreTable table) {
    std::vector<std::string> keys;
    // An empty list means there are no keys; nullopt means they could not be listed.
    if (_mode == Mode::Closed) return _fileExisted ? std::nullopt : std::optional(keys);
    if (!_hasTables) return keys;
    sqlite3_stmt* statement = Statement(std::string("SELECT key FROM ") + TableName(table) + " ORDER BY key");
    if (!statement) return std::nullopt;
    StatementUse use(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) keys.push_back(ColumnText(statement, 0));
    if (rc == SQLITE_DONE) return keys;
    // The keys gathered before the error are dropped, so a partial list is never passed off as
    // complete.
    LogFailure("list keys", rc);
    return std::nullopt;
}

bool StoreDatabase::Quarantine(std::string_view key, const std::optional<std::string>& value,
                               std::string_view reason) {
    if (!Writable("keep a bad row aside")) return false;
    sqlite3_stmt* statement =
        Statement("INSERT INTO quarantine (key, value, reason, at) VALUES (?1, ?2, ?3, ?4)");
    if (!statement) return false;
    StatementUse use(statement);
    BindText(statement, 1, key);
    // As in Restore(), whose SQL text and therefore cached statement this shares, a missing value
    // is left unbound and stored as NULL.
    if (value) BindText(statement, 2, *value);
    BindText(statement, 3, reason);
    sqlite3_bind_int64(statement, 4, static_cast<sqlite3_int64>(std::time(nullptr)));
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return true;
    LogFailure("keep a bad row aside", rc);
    return false;
}

std::vector<QuarantinedRow> StoreDatabase::Quarantined() {
    std::vector<QuarantinedRow> rows;
    if (_mode == Mode::Closed || !_hasTables) return rows;
    sqlite3_stmt* statement = Statement("SELECT id, key, value, reason, at FROM quarantine ORDER BY id");
    if (!statement) return rows;
    StatementUse use(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QuarantinedRow row;
        row.id = sqlite3_column_int64(statement, 0);
        row.key = ColumnText(statement, 1);
        if (sqlite3_column_type(statement, 2) != SQLITE_NULL) row.value = ColumnText(statement, 2);
        row.reason = ColumnText(statement, 3);
        row.at = sqlite3_column_int64(statement, 4);
        rows.push_back(std::move(row));
    }
    // Unlike Keys(), a read that breaks off still returns the rows collected so far, and the
    // failure shows only in the log.
    if (rc != SQLITE_DONE) LogFailure("list the rows kept aside", rc);
    return rows;
}

bool StoreDatabase::Exec(const char* sql) {
    if (!_db) return false;
    int rc = RunOnce(_db, sql);
    if (rc == SQLITE_OK) return true;
    LogFailure(sql, rc);
    return false;
}

// The exact SQL text is the cache key, so each statement is prepared once per connection. The
// pointer stays owned by the cache: callers wrap it in a StatementUse and never finalize it.
// Callers check the mode first, because _db must be open here. A failed prepare is not cached and
// is tried again next time.
sqlite3_stmt* StoreDatabase::Statement(const std::string& sql) {
    auto it = _statements.find(sql);
    if (it != _statements.end()) return it->second;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v3(_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        LogFailure("prepare", rc);
        return nullptr;
    }
    _statements.emplace(sql, statement);
    return statement;
}

// The gate in front of each public write: refusing here gives a clear log line and leaves SQLite
// untouched.
bool StoreDatabase::Writable(std::string_view what) const {
    if (_mode == Mode::ReadWrite) return true;
    log::Error("save store {0}: cannot {1}: the store is {2}", _path, what,
               _mode == Mode::ReadOnly ? "read-only" : "not open");
    return false;
}

// sqlite3_errmsg describes the latest call on the connection, so this has to run before anything
// else uses _db. Without a connection only the generic text for the code is available.
void StoreDatabase::LogFailure(std::string_view what, int code) const {
    const char* message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(code);
    log::Error("save store {0}: {1} failed: {2} (code {3})", _path, what, message, code);
}

}  // namespace engine
