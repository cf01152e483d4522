#pragma once
// The save store: one row per record in a SQLite file in the data folder, key = the record class's
// simple name, value = the record as compact JSON text. Each save is one transaction in a WAL journal, so
// a process killed at any moment leaves every record either as it was or as it was last saved. The
// preference store lives in a second table of the same file (preferences()).
//
// Bad data never stops the game and good data is never replaced by a default made because a read failed:
// - a row that is not a JSON object loads as the default record after the row has been copied to the
//   quarantine table (every copy is kept) and the event logged; the caller may then save a new value;
// - a row that cannot be read at all (or whose copy cannot be kept) loads as the default too, and saves
//   under that key are refused until a later load reads the row or the key is deleted;
// - a damaged file is moved aside and a fresh one started, a file that cannot be written is read only;
//   see StoreDatabase.h.
//
// Main thread only: the store has no locks and SQLite's connection is not shared with other threads.

#include "engine/json/Json.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/Record.h"
#include "engine/store/StoreDatabase.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// How LoadRecord ended. In every case but Loaded the record given back is the default one.
enum class LoadResult {
    Loaded,       ///< the stored record, decoded (fields it lacks keep their defaults)
    Missing,      ///< no row under the key: the normal first launch
    Quarantined,  ///< the row could not be decoded; a copy of it was kept aside
    Unreadable,   ///< the row could not be read or kept aside; saves of this key are refused (see above)
};

class SaveStore {
public:
    static constexpr std::string_view kFileName = "save.db";

    /// Opens or creates `dataDir`/`fileName` (the folder is created when absent). Never fails: when the
    /// file cannot be opened the store runs empty and every save returns false.
    explicit SaveStore(const std::string& dataDir, std::string_view fileName = kFileName);
    ~SaveStore();
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    /// The database file.
    const std::string& path() const { return _database->path(); }
    /// False when the file is read-only or not open: every save, delete and preference change fails.
    bool IsWritable() const { return _database->mode() == StoreDatabase::Mode::ReadWrite; }
    /// Where a damaged file found at opening was moved; empty when there was none.
    const std::string& movedAsidePath() const { return _database->movedAsidePath(); }

    /// Whether a row exists under `key` (false, logged, when it cannot be read).
    bool Has(std::string_view key);
    /// The raw text stored under `key`; nullopt when there is none or it cannot be read.
    std::optional<std::string> Load(std::string_view key);
    /// Stores `text` under `key`, replacing any earlier value, in one transaction. False (logged) when
    /// the write failed or the key is protected (see LoadResult::Unreadable).
    bool Save(std::string_view key, std::string_view text, Durability durability = Durability::Synced);
    /// Deletes `key`; true also when it was not there.
    bool Delete(std::string_view key);
    /// Every record key, in key order.
    std::vector<std::string> Keys();

    /// Loads the record under `key` into `out`, which is first set to a default-constructed T; see
    /// LoadResult. Fields missing from the row keep their defaults, unknown members are ignored, and a
    /// field of the wrong type keeps its default (logged). Never throws.
    template <class T>
    LoadResult LoadRecord(std::string_view key, T& out) {
        out = T{};
        T decoded{};
        LoadResult result = LoadObject(key, [&decoded](const OrderedJson& object, record::Issues& issues) {
            record::Decode(object, decoded, &issues);
        });
        if (result == LoadResult::Loaded) out = std::move(decoded);
        return result;
    }

    /// Saves `value` under `key` as compact JSON with every declared field.
    template <class T>
    bool SaveRecord(std::string_view key, const T& value, Durability durability = Durability::Synced) {
        return Save(key, json::Write(record::Encode(value)), durability);
    }

    /// Every bad row kept aside, oldest first.
    std::vector<QuarantinedRow> Quarantined() { return _database->Quarantined(); }

    /// The preference store in the same file.
    PreferenceStore& preferences() { return _preferences; }

private:
    using DecodeFunction = std::function<void(const OrderedJson&, record::Issues&)>;
    LoadResult LoadObject(std::string_view key, const DecodeFunction& decode);
    // Keeps a bad row aside; on failure the key is protected instead.
    void KeepAside(std::string_view key, const std::optional<std::string>& value, std::string_view reason);
    void Protect(std::string_view key);

    std::unique_ptr<StoreDatabase> _database;
    PreferenceStore _preferences;
    // Keys whose stored row could not be read or kept aside: a save would replace data we never saw.
    std::set<std::string, std::less<>> _protected;
};

}  // namespace engine
