/*
 * Checks the life of a data holder: it loads its record when first asked for, keeps it in memory,
 * and writes it back when the world pauses or quits. Two holders with different records show that
 * saving covers both while clearing concerns just one. Tests write and read rows directly through
 * the store, so what is in memory and what is stored can be told apart. Each world stands for one
 * run of the program, and resetting the store makes the next access open it again.
 */
#include "framework/DataSingleton.h"

#include <gtest/gtest.h>

#include "framework/Framework.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace OrvoFramework;

namespace {

struct ScoreData : DataBase {
    int best = 0;
    std::vector<int> history;
    HONEYCOMB_RECORD(ScoreData, best, history)
};

struct FlagData : DataBase {
    bool on = false;
    HONEYCOMB_RECORD(FlagData, on)
};

// Differs from the 0 that a plain ScoreData starts with, so a test can tell that Default() was
// really used.
constexpr int kDefaultBest = 7;

class ScoreDataManager : public DataSingleton<ScoreDataManager, ScoreData> {
public:
    int starts = 0;
    int preSaves = 0;

protected:
    ScoreData Default() override {
        ScoreData d;
        d.best = kDefaultBest;
        return d;
    }
    // Changes made here must outlive the load.
    void OnAwake() override { data.history.push_back(data.best); }
    void OnStart() override { ++starts; }
    void OnPreSave() override { ++preSaves; }
};

class FlagDataManager : public DataSingleton<FlagDataManager, FlagData> {
protected:
    // Returns true where the member starts as false, for the same reason: an unused default would
    // show.
    FlagData Default() override {
        FlagData d;
        d.on = true;
        return d;
    }
};

// Each test gets its own data folder; the process-wide store is reopened there.
class DataSingletonTest : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("honeycomb_fwdata_" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        SetDataDir(dir.string());
        SaveStoreService::Reset();
    }
    void TearDown() override {
        SaveStoreService::Reset();
        SetDataDir(".");
        std::filesystem::remove_all(dir);
    }

    engine::SaveStore& Store() { return SaveStoreService::Store(); }
    // Goes around the holder, so a row can be planted or changed without touching the holder's
    // memory.
    void StoreBest(int best) {
        ScoreData d;
        d.best = best;
        ASSERT_TRUE(Store().SaveRecord("ScoreData", d));
    }
    std::optional<int> StoredBest() {
        ScoreData d;
        // Any result other than Loaded counts as no value, so a missing row and an unreadable one
        // both give nullopt.
        if (Store().LoadRecord("ScoreData", d) != engine::LoadResult::Loaded) return std::nullopt;
        return d.best;
    }

    std::filesystem::path dir;
};

}  // namespace

TEST_F(DataSingletonTest, FirstLaunchStartsFromDefaultAndTheFirstPauseWritesEveryHolder) {
    engine::World world;
    ScoreDataManager* score = ScoreDataManager::TryInstance();
    FlagDataManager* flag = FlagDataManager::TryInstance();
    EXPECT_EQ(score->loadResult(), engine::LoadResult::Missing);
    EXPECT_EQ(score->data.best, kDefaultBest);
    EXPECT_TRUE(flag->data.on);
    EXPECT_EQ(score->gameObject().name(), "ScoreDataManager");
    EXPECT_EQ(score->transform().parent(), &DataRoot::Instance().transform());
    // Starting from the default writes nothing. The row is keyed by the record type, ScoreData,
    // whereas the object is named after the manager.
    EXPECT_FALSE(Store().Has("ScoreData"));
    EXPECT_FALSE(Store().Has("FlagData"));

    world.SetPaused(true);
    EXPECT_EQ(StoredBest(), kDefaultBest);
    FlagData storedFlag;
    ASSERT_EQ(Store().LoadRecord("FlagData", storedFlag), engine::LoadResult::Loaded);
    EXPECT_TRUE(storedFlag.on);
    EXPECT_EQ(score->preSaves, 1);
}

TEST_F(DataSingletonTest, LoadsOnceKeepsOnAwakeChangesAndStartsAtTheNextFrame) {
    StoreBest(40);
    engine::World world;
    ScoreDataManager* first = ScoreDataManager::TryInstance();
    StoreBest(99);  // a second read in this frame would see it
    ScoreDataManager* second = ScoreDataManager::TryInstance();

    EXPECT_EQ(first, second);
    EXPECT_EQ(first->loadResult(), engine::LoadResult::Loaded);
    EXPECT_EQ(first->data.best, 40);
    // A single 40 proves two things: OnAwake ran once, and it ran after the load, since it copied
    // the loaded value and its change was not overwritten.
    EXPECT_EQ(first->data.history, std::vector<int>{40});
    // OnStart waits for the next frame, so code that uses the holder right after TryInstance
    // cannot count on it having run.
    EXPECT_EQ(first->starts, 0);
    world.Step(0.016f);
    EXPECT_EQ(first->starts, 1);
    EXPECT_EQ(world.FindObjectsOfType<ScoreDataManager>(true).size(), 1u);
}

TEST_F(DataSingletonTest, SurvivesSceneChangesUnderDataRoot) {
    engine::World world;
    world.RegisterScene(0, [](engine::World&) {});
    world.RegisterScene(1, [](engine::World&) {});
    world.LoadSceneNow(0);
    ScoreDataManager* holder = ScoreDataManager::TryInstance();
    world.LoadScene(1);
    world.Step(0.016f);
    // The same pointer means the holder was neither destroyed nor rebuilt; a new one would have
    // lost unsaved changes.
    EXPECT_EQ(ScoreDataManager::TryInstance(), holder);
}

// What reaches the store: the stored record starts at best 50 and the holder changes memory to 99.
TEST_F(DataSingletonTest, PauseQuitResetClearAndClearAll) {
    enum class Event { Pause, Resume, Quit, None };
    struct Case {
        const char* name;
        std::function<void(ScoreDataManager&)> act;
        Event event;
        std::optional<int> stored;  // nullopt: no row
    };
    // ResetData changes memory only, so the row stays 50 until a pause stores 7. Clear does the
    // reverse: the row goes but memory keeps 99, which the next pause writes back. ClearAll also
    // holds off the later saves, so no row returns.
    const Case cases[] = {
        {"pause saves memory", [](ScoreDataManager&) {}, Event::Pause, 99},
        {"quit saves memory", [](ScoreDataManager&) {}, Event::Quit, 99},
        {"resume writes nothing", [](ScoreDataManager&) {}, Event::Resume, 50},
        {"ResetData writes nothing by itself", [](ScoreDataManager& h) { h.ResetData(); }, Event::None, 50},
        {"ResetData then pause stores the default", [](ScoreDataManager& h) { h.ResetData(); }, Event::Pause,
         kDefaultBest},
        {"Clear deletes at once", [](ScoreDataManager& h) { h.Clear(); }, Event::None, std::nullopt},
        {"Clear then pause rewrites memory", [](ScoreDataManager& h) { h.Clear(); }, Event::Pause, 99},
        {"ClearAll then quit leaves no key", [](ScoreDataManager&) { ScoreDataManager::ClearAll(); },
         Event::Quit, std::nullopt},
        {"ClearAll then pause leaves no key", [](ScoreDataManager&) { ScoreDataManager::ClearAll(); },
         Event::Pause, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Planted again in each round, because earlier cases leave 99, 7 or no row behind.
        StoreBest(50);
        // A new world per case gives a new holder that loads the 50; a ClearAll from an earlier
        // round must not carry over.
        engine::World world;
        ScoreDataManager* holder = ScoreDataManager::TryInstance();
        ASSERT_EQ(holder->data.best, 50);
        holder->data.best = 99;
        c.act(*holder);
        if (c.event == Event::Pause) world.SetPaused(true);
        if (c.event == Event::Resume) world.SetPaused(false);
        if (c.event == Event::Quit) world.Quit();
        EXPECT_EQ(StoredBest(), c.stored);
    }
}

TEST_F(DataSingletonTest, ClearAllLastsForItsRunAndItsHolderOnly) {
    {
        engine::World world;
        ScoreDataManager::TryInstance();
        FlagDataManager::TryInstance();
        ScoreDataManager::ClearAll();
        // Both saving moments, pause and quit, are tried after ClearAll. ScoreData must stay
        // absent through them, while FlagData is written as usual.
        world.SetPaused(true);
        world.SetPaused(false);
        world.Quit();
        EXPECT_FALSE(Store().Has("ScoreData"));
        EXPECT_TRUE(Store().Has("FlagData"));
    }
    SaveStoreService::Reset();  // a new launch opens the file again
    engine::World next;
    // Asked before the new run has a holder, so the mark must have ended with the old run and not
    // wait for the next holder to clear it.
    EXPECT_FALSE(ScoreDataManager::isClearAll());
    ScoreDataManager* holder = ScoreDataManager::TryInstance();
    EXPECT_EQ(holder->loadResult(), engine::LoadResult::Missing);
    EXPECT_EQ(holder->data.best, kDefaultBest);
    next.SetPaused(true);
    EXPECT_EQ(StoredBest(), kDefaultBest);
}

TEST_F(DataSingletonTest, AGarbageRowGivesTheDefaultAndIsKeptAsideFromTheNextSave) {
    // Cut off in the middle, so it does not parse. The readable 12 must not be picked up: the
    // whole row is rejected and the default 7 is used.
    const std::string garbage = "{\"best\": 12, trunc";
    ASSERT_TRUE(Store().Save("ScoreData", garbage));
    engine::World world;
    ScoreDataManager* holder = ScoreDataManager::TryInstance();
    EXPECT_EQ(holder->loadResult(), engine::LoadResult::Quarantined);
    EXPECT_EQ(holder->data.best, kDefaultBest);

    // This save replaces the row under the same key, which would lose the old text if it had not
    // been set aside.
    world.SetPaused(true);
    EXPECT_EQ(StoredBest(), kDefaultBest);
    auto aside = Store().Quarantined();
    ASSERT_EQ(aside.size(), 1u);
    // The text is kept exactly as it was, unreadable end included.
    EXPECT_EQ(aside[0].value, std::optional<std::string>(garbage));
}
