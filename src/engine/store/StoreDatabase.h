#pragma once
// The one SQLite file under the save store and the preference store: opening it with its file-level
// failure paths, and the few statements the stores run. Used through SaveStore; main thread only.
//
// Opening, in order:
// - read-write (created when absent), WAL journal, full sync, a quick integrity check, the tables;
// - a file that is not a database, fails the check, or whose tables have another shape (a column gone,
//   a view or trigger of its own) is corrupt: the rows that can still be read are
//   kept, the file (with its -wal and -shm) is renamed to "<name>.corrupt-<UTC time>", and a fresh file
//   starts with the kept rows;
// - a file that cannot be written (read-only folder or file, full disk) is opened read-only, ignoring
//   the WAL files when even that fails, so the game runs with what it can read and every write fails;
// - nothing opens: every read finds nothing (or fails, when a file is there) and every write fails.
// Every failure is logged; nothing here throws.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// The string tables of the store file: records (key = record class name, value = JSON text) and
/// preferences (key, value).
enum class StoreTable { Records, Preferences };

/// How far a write is taken before it returns. Synced: the write survives a power cut (the journal is
/// flushed to the disk). Deferred: the write survives the process being killed, and becomes power-safe
/// with the next synced write; it skips the disk flush, which costs milliseconds on phone storage.
enum class Durability { Synced, Deferred };

/// A bad stored value copied aside, with why and when (Unix seconds).
struct QuarantinedRow {
    std::int64_t id = 0;
    std::string key;
    std::optional<std::string> value;  ///< absent when the stored value was SQL NULL
    std::string reason;
    std::int64_t at = 0;
};

class StoreDatabase {
public:
    enum class Mode { Closed, ReadOnly, ReadWrite };
    enum class Read { Found, Missing, Failed };

    /// Opens or creates the database file at `path` (see the overview for the failure paths).
    explicit StoreDatabase(std::string path);
    ~StoreDatabase();
    StoreDatabase(const StoreDatabase&) = delete;
    StoreDatabase& operator=(const StoreDatabase&) = delete;

    Mode mode() const { return _mode; }
    const std::string& path() const { return _path; }
    /// Where the corrupt file found at opening was moved; empty when there was none.
    const std::string& movedAsidePath() const { return _movedAside; }

    /// Reads the value of `key`; `out` is set only when Found. A value stored as SQL NULL or a blob is
    /// returned as its text (NULL as Found with `isNull`).
    Read Get(StoreTable table, std::string_view key, std::string& out, bool* isNull = nullptr);
    /// Whether `key` has a row; Failed when the read failed.
    Read Exists(StoreTable table, std::string_view key);
    /// Inserts or replaces one row, as its own transaction. False (logged) when the write failed.
    bool Put(StoreTable table, std::string_view key, std::string_view value,
             Durability durability = Durability::Synced);
    /// Deletes one row; true also when there was none.
    bool Remove(StoreTable table, std::string_view key);
    /// Deletes every row of `table` in one transaction.
    bool RemoveAll(StoreTable table);
    /// The keys of `table` in key order; nullopt when the read failed.
    std::optional<std::vector<std::string>> Keys(StoreTable table);

    /// Appends a copy of a bad value to the quarantine table; rows there are never replaced or deleted.
    bool Quarantine(std::string_view key, const std::optional<std::string>& value, std::string_view reason);
    /// Every quarantined copy, oldest first.
    std::vector<QuarantinedRow> Quarantined();

private:
    enum class OpenResult { Ok, Corrupt, Unavailable };
    struct SalvagedRows {
        std::vector<std::pair<std::string, std::string>> records;
        std::vector<std::pair<std::string, std::string>> preferences;
        std::vector<QuarantinedRow> quarantine;
    };

    void Open();
    OpenResult OpenReadWrite();
    bool OpenReadOnly();
    void Close();
    bool MoveAside();
    SalvagedRows Salvage();
    void Restore(const SalvagedRows& rows);
    bool HasTables();

    // Runs a statement without parameters or results; false (logged) on failure.
    bool Exec(const char* sql);
    // The cached prepared statement for `sql`; nullptr (logged) when it cannot be prepared.
    sqlite3_stmt* Statement(const std::string& sql);
    bool Writable(std::string_view what) const;
    void LogFailure(std::string_view what, int code) const;

    std::string _path;
    std::string _movedAside;
    sqlite3* _db = nullptr;
    Mode _mode = Mode::Closed;
    bool _fileExisted = false;
    bool _hasTables = false;
    std::unordered_map<std::string, sqlite3_stmt*> _statements;
};

}  // namespace engine
