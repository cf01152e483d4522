#pragma once
// The small preference store: string values by key, in the save store's file (its own table). Owned by
// the SaveStore that gives it out. Main thread only, like the save store.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class StoreDatabase;

class PreferenceStore {
public:
    explicit PreferenceStore(StoreDatabase& database) : _database(database) {}
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    bool Has(std::string_view key);
    /// The value of `key`, or `fallback` when there is none or it cannot be read.
    std::string Get(std::string_view key, std::string_view fallback = {});
    /// Stores `value` under `key`; false (logged) when the write failed.
    bool Set(std::string_view key, std::string_view value);
    /// Removes `key`; true also when it was not there.
    bool Delete(std::string_view key);
    /// Removes every preference (a log-off does this); records are not touched.
    bool DeleteAll();
    /// Every key, in key order.
    std::vector<std::string> Keys();

private:
    StoreDatabase& _database;
};

}  // namespace engine
