/*
 * Stores records as text in the Records table and keeps a set of protected keys, so that a save
 * cannot replace a row that was never read. Has, Load and LoadObject add a key when the database
 * reports a failed read, and Save checks the set before it writes. LoadObject reads, parses and
 * decodes in turn, and hands a row that fails after the read to KeepAside. A successful LoadObject
 * or Delete takes the key out of the set again.
 */
#include "engine/store/SaveStore.h"

#include "engine/Log.h"

#include <filesystem>

namespace engine {

// _preferences holds a reference to *_database, so _database must stay declared before it: members
// are built in declaration order and destroyed in reverse.
SaveStore::SaveStore(const std::string& dataDir, std::string_view fileName)
    : _database(std::make_unique<StoreDatabase>((std::filesystem::path(dataDir) / fileName).string())),
      _preferences(*_database) {}

SaveStore::~SaveStore() = default;

bool SaveStore::Has(std::string_view key) {
    StoreDatabase::Read read = _database->Exists(StoreTable::Records, key);
    // Failed and Missing both return false, but only Failed blocks later saves, because a row may
    // still be there.
    if (read == StoreDatabase::Read::Failed) Protect(key);
    return read == StoreDatabase::Read::Found;
}

std::optional<std::string> SaveStore::Load(std::string_view key) {
    std::string text;
    bool isNull = false;
    StoreDatabase::Read read = _database->Get(StoreTable::Records, key, text, &isNull);
    if (read == StoreDatabase::Read::Failed) Protect(key);
    if (read != StoreDatabase::Read::Found || isNull) return std::nullopt;
    return text;
}

bool SaveStore::Save(std::string_view key, std::string_view text, Durability durability) {
    if (_protected.find(key) != _protected.end()) {
        log::Error(
            "save store: not saving {0}: its stored row could not be read or kept aside, and this save "
            "would replace it",
            key);
        return false;
    }
    return _database->Put(StoreTable::Records, key, text, durability);
}

bool SaveStore::Delete(std::string_view key) {
    // A failed delete leaves the row in place, so the protection is lifted only after the removal
    // succeeds.
    if (!_database->Remove(StoreTable::Records, key)) return false;
    if (auto it = _protected.find(key); it != _protected.end()) _protected.erase(it);
    return true;
}

std::vector<std::string> SaveStore::Keys() {
    return _database->Keys(StoreTable::Records).value_or(std::vector<std::string>{});
}

LoadResult SaveStore::LoadObject(std::string_view key, const DecodeFunction& decode) {
    std::string text;
    bool isNull = false;
    StoreDatabase::Read read = _database->Get(StoreTable::Records, key, text, &isNull);
    if (read == StoreDatabase::Read::Missing) return LoadResult::Missing;
    if (read == StoreDatabase::Read::Failed) {
        Protect(key);
        log::Error("save store: cannot read {0}; using the default record, which will not be saved over it",
                   key);
        return LoadResult::Unreadable;
    }

    std::optional<OrderedJson> parsed;
    // Doubles as the failure flag: it stays empty only when every step below passes.
    std::string reason;
    if (isNull) {
        reason = "the value is NULL";
    } else if (parsed = json::Parse(text); !parsed) {
        reason = "not JSON";
    } else if (!parsed->is_object()) {
        reason = std::string("not a JSON object but ") + parsed->type_name();
    } else {
        // An exception from decode becomes a reason, so such a row is treated like bad JSON.
        // LoadRecord decodes into a separate object, so a half-filled one does not reach its
        // caller.
        try {
            record::Issues issues;
            decode(*parsed, issues);
            if (!issues.empty()) {
                std::string fields;
                for (const std::string& field : issues) fields += (fields.empty() ? "" : ", ") + field;
                log::Warn("save store: {0}: fields of the wrong type kept their defaults: {1}", key, fields);
            }
        } catch (const std::exception& e) {
            reason = std::string("decoding failed: ") + e.what();
        }
    }
    if (reason.empty()) {
        if (auto it = _protected.find(key); it != _protected.end()) _protected.erase(it);
        return LoadResult::Loaded;
    }

    log::Error("save store: the row of {0} cannot be decoded ({1}); using the default record", key, reason);
    KeepAside(key, isNull ? std::nullopt : std::optional(text), reason);
    return _protected.find(key) != _protected.end() ? LoadResult::Unreadable : LoadResult::Quarantined;
}

void SaveStore::KeepAside(std::string_view key, const std::optional<std::string>& value,
                          std::string_view reason) {
    if (_database->Quarantine(key, value, reason)) {
        log::Warn("save store: kept a copy of the bad row of {0} in the quarantine table", key);
        return;
    }
    Protect(key);
}

void SaveStore::Protect(std::string_view key) {
    // emplace reports an insertion only when the key was not in the set, so repeated failures log
    // one warning.
    if (_protected.emplace(key).second) {
        log::Warn("save store: {0} is protected for this session: saves under it are refused", key);
    }
}

}  // namespace engine
