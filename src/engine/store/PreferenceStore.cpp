/*
 * Forwards preference calls to the Preferences table of a shared StoreDatabase and folds its
 * three-way read results into plain values, so a failed read looks the same to callers as an
 * absent key.
 */
#include "engine/store/PreferenceStore.h"

#include "engine/store/StoreDatabase.h"

namespace engine {

bool PreferenceStore::Has(std::string_view key) {
    return _database.Exists(StoreTable::Preferences, key) == StoreDatabase::Read::Found;
}

std::string PreferenceStore::Get(std::string_view key, std::string_view fallback) {
    std::string value;
    bool isNull = false;
    // A row holding NULL counts as Found, so it needs its own test to reach the fallback.
    if (_database.Get(StoreTable::Preferences, key, value, &isNull) != StoreDatabase::Read::Found || isNull) {
        return std::string(fallback);
    }
    return value;
}

bool PreferenceStore::Set(std::string_view key, std::string_view value) {
    return _database.Put(StoreTable::Preferences, key, value);
}

bool PreferenceStore::Delete(std::string_view key) {
    return _database.Remove(StoreTable::Preferences, key);
}

bool PreferenceStore::DeleteAll() {
    return _database.RemoveAll(StoreTable::Preferences);
}

std::vector<std::string> PreferenceStore::Keys() {
    return _database.Keys(StoreTable::Preferences).value_or(std::vector<std::string>{});
}

}  // namespace engine
