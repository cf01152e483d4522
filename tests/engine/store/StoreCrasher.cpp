// Writer for the save store's crash-safety test: opens the store in the folder given as its argument,
// checks the records it finds, writes "R" on stdout, then saves the record with a growing counter under
// each key in turn until it is killed. Exit codes: 2 usage, 3 a stored record did not load, 4 one was
// incomplete, 5 a save failed, 0 it ran out of time (a guard in case nobody kills it).

#include "CrashRecord.h"

#include "engine/json/Json.h"
#include "engine/store/SaveStore.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    engine::SaveStore store(argv[1]);
    std::int64_t counter = 0;
    for (const char* key : crashtest::kKeys) {
        crashtest::CrashRecord last;
        engine::LoadResult result = store.LoadRecord(key, last);
        if (result != engine::LoadResult::Loaded && result != engine::LoadResult::Missing) return 3;
        if (result == engine::LoadResult::Loaded && !crashtest::IsComplete(last)) return 4;
        counter = std::max(counter, last.counter);
    }
    if (write(STDOUT_FILENO, "R", 1) != 1) return 2;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        ++counter;
        std::string text = engine::json::Write(engine::record::Encode(crashtest::MakeCrashRecord(counter)));
        // Every other round defers the disk flush, as saves during play do: a kill must never tell.
        auto durability = counter % 2 ? engine::Durability::Deferred : engine::Durability::Synced;
        for (const char* key : crashtest::kKeys) {
            if (!store.Save(key, text, durability)) return 5;
        }
    }
    return 0;
}
