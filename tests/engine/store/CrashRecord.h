#pragma once
// The record that the crash-safety writer (StoreCrasher.cpp) saves over and over and the test checks
// after every kill: each entry repeats the record's counter, so a record put together from two saves,
// or cut short, does not pass IsComplete. Each round saves the same record under every key of kKeys in
// turn, so most of the writer's time is spent inside the store's writes rather than in encoding.

#include "engine/store/Record.h"

#include <cstdint>
#include <string>
#include <vector>

namespace crashtest {

inline constexpr const char* kKeys[] = {"CrashRecord0", "CrashRecord1", "CrashRecord2",
                                        "CrashRecord3", "CrashRecord4", "CrashRecord5"};
inline constexpr int kEntries = 10;

struct CrashEntry {
    std::int64_t counter = 0;
    std::string text;
    HONEYCOMB_RECORD(CrashEntry, counter, text)
};

struct CrashRecord {
    std::int64_t counter = 0;
    std::vector<CrashEntry> entries;
    std::int64_t entryCount = 0;
    HONEYCOMB_RECORD(CrashRecord, counter, entries, entryCount)
};

inline std::string EntryText(std::int64_t counter, int index) {
    std::string text = "entry " + std::to_string(index) + " of save " + std::to_string(counter) + " 蜂巢 ";
    text.resize(4000, static_cast<char>('a' + (counter + index) % 26));
    return text;
}

// About 40 KB of JSON, in few long strings, so that saving costs more than encoding.
inline CrashRecord MakeCrashRecord(std::int64_t counter) {
    CrashRecord record;
    record.counter = counter;
    for (int i = 0; i < kEntries; ++i) record.entries.push_back({counter, EntryText(counter, i)});
    record.entryCount = kEntries;
    return record;
}

inline bool IsComplete(const CrashRecord& record) {
    if (record.entryCount != kEntries || record.entries.size() != static_cast<size_t>(kEntries)) return false;
    for (int i = 0; i < kEntries; ++i) {
        const CrashEntry& entry = record.entries[static_cast<size_t>(i)];
        if (entry.counter != record.counter || entry.text != EntryText(record.counter, i)) return false;
    }
    return true;
}

}  // namespace crashtest
