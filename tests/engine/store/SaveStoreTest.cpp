/*
 * Runs SaveStore against real files in a temporary folder and checks what survives reopening,
 * undecodable rows, damaged or altered database files, refused writes and a killed writer process.
 * The usual path is to write through one store, let its scope close it, sometimes change the file
 * or folder behind its back, then open a new store on the same folder and compare. Tests share the
 * fixture's folder paths and its list of captured log lines, which also serves as evidence: an
 * ordinary run must log nothing, a repaired or refused one must say so. The last test starts a
 * separate program that saves without pause, kills it and inspects the file it leaves.
 */
#include "engine/store/SaveStore.h"

#include "CrashRecord.h"
#include "engine/Log.h"
#include "engine/store/TimeValue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A record nested in Progress both directly and in a vector, so the tests cover decoding below the
// top level, down to paths such as current.cells[1].
struct Round {
    int score = 0;
    std::vector<int> cells;
    bool operator==(const Round&) const = default;
    HONEYCOMB_RECORD(Round, score, cells)
};

// The sample record of these tests. Some defaults are deliberately not zero or empty (level 1, a
// name, sound on), so a load that falls back to Progress{} can be told apart from one that merely
// clears the fields.
struct Progress {
    int level = 1;
    std::string name = "新玩家";
    bool isSoundOn = true;
    Round current;
    std::vector<Round> rounds;
    std::map<std::string, std::string> notes;
    TimeValue<int> dailyCount;
    bool operator==(const Progress&) const = default;
    HONEYCOMB_RECORD(Progress, level, name, isSoundOn, current, rounds, notes, dailyCount)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Progress. A failed comparison then prints both records as JSON.
void PrintTo(const Progress& p, std::ostream* out) {
    *out << json::Write(record::Encode(p));
}

// Sets each field to something other than its default, so a field lost in a round trip breaks the
// equality check. The values include quotes to escape, non-ASCII text, an empty vector inside a
// round and an empty string in the map.
Progress FullProgress() {
    Progress p;
    p.level = 12;
    p.name = "蜂巢 \"quoted\"";
    p.isSoundOn = false;
    p.current = {300, {1, 2, 3}};
    p.rounds = {{10, {}}, {20, {4, 5}}};
    p.notes = {{"a", "x"}, {"b", ""}};
    p.dailyCount = {3, 638400000000000000LL};
    return p;
}

// Gives the bytes unchanged, as binary mode does no translation. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so bytes shorter than the existing file leave no tail of the old one behind
// them.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// While alive, file permissions apply to the test even when it runs as root: the effective user becomes
// "nobody" and goes back to root at the end (the saved user id keeps root allowed).
class AsUnprivilegedUser {
public:
    AsUnprivilegedUser() {
        // Any other user is already bound by file permissions, so nothing is switched and the
        // destructor has nothing to undo.
        if (geteuid() != 0) return;
        // The group goes first: once the effective user is no longer root, changing the group
        // would be refused.
        _switched = setegid(65534) == 0 && seteuid(65534) == 0;
        EXPECT_TRUE(_switched) << "cannot take the effective user id of nobody";
    }
    ~AsUnprivilegedUser() {
        if (!_switched) return;
        // Restores in the opposite order, because the group can be set back only after the
        // effective user is root again.
        EXPECT_EQ(seteuid(0), 0);
        EXPECT_EQ(setegid(0), 0);
    }
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

private:
    bool _switched = false;
};

// A data folder under a fresh temporary directory, and every log line written during the test.
class SaveStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/honeycomb-store-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _root = pattern;
        chmod(_root.c_str(), 0755);  // reachable by the unprivileged user of the read-only cases
        // One level below the temporary directory and not created here: opening a store creates
        // it. Tests can therefore delete it or make it read-only without touching the root folder.
        dataDir = _root + "/data";
        dbPath = dataDir + "/save.db";
        log::SetSink([this](LogLevel, const std::string& line) { lines.push_back(line); });
    }

    void TearDown() override {
        // The sink captures this fixture, so it is removed before the fixture goes away.
        log::SetSink({});
        std::error_code ec;
        // A test that stopped while the folder was read-only would otherwise keep remove_all from
        // deleting its contents. The error code keeps a folder that was never created from
        // throwing.
        fs::permissions(dataDir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(_root, ec);
    }

    // Looks for the text inside any line captured since the list was last cleared, so tests with
    // several cases clear it before each one.
    bool Logged(std::string_view part) const {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    std::string dataDir;
    std::string dbPath;
    std::vector<std::string> lines;

private:
    std::string _root;
};

}  // namespace

TEST_F(SaveStoreTest, RowsPersistAcrossReopening) {
    {
        SaveStore store(dataDir);
        EXPECT_TRUE(store.IsWritable());
        EXPECT_EQ(store.path(), dbPath);
        EXPECT_FALSE(store.Has("A"));
        EXPECT_FALSE(store.Load("A").has_value());
        EXPECT_TRUE(store.Save("B", "{\"v\":1}"));
        EXPECT_TRUE(store.Save("A", "first"));
        EXPECT_TRUE(store.Save("A", "second"));
        EXPECT_TRUE(store.Save("C", "gone soon"));
        EXPECT_TRUE(store.Delete("C"));
        // Deleting a key that does not exist counts as success; false is for a write that was
        // refused.
        EXPECT_TRUE(store.Delete("never there"));
        // Uses a key that is also a record's key, to show that preferences and records do not
        // share a key space.
        EXPECT_TRUE(store.preferences().Set("A", "a preference, not a record"));
    }
    SaveStore store(dataDir);
    // Keys come back sorted, not in the order of saving: B was saved before A.
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(store.Has("A"));
    EXPECT_EQ(store.Load("A"), "second");
    EXPECT_EQ(store.Load("B"), "{\"v\":1}");
    EXPECT_FALSE(store.Has("C"));
    EXPECT_EQ(store.preferences().Get("A"), "a preference, not a record");
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(SaveStoreTest, RecordRoundTripsThroughTheFileAsCompactJson) {
    {
        SaveStore store(dataDir);
        ASSERT_TRUE(store.SaveRecord("Progress", FullProgress()));
    }
    SaveStore store(dataDir);
    EXPECT_EQ(store.Load("Progress"), json::Write(record::Encode(FullProgress())));
    Progress loaded;
    loaded.level = 99;
    EXPECT_EQ(store.LoadRecord("Progress", loaded), LoadResult::Loaded);
    EXPECT_EQ(loaded, FullProgress());

    // The variable still holds the full record from the load above, so the next check shows that a
    // missing row resets the target to defaults rather than leaving it alone.
    EXPECT_EQ(store.LoadRecord("Absent", loaded), LoadResult::Missing);
    EXPECT_EQ(loaded, Progress{});
}

TEST_F(SaveStoreTest, RowsOfAnotherVersionLoadWithTheFieldsTheyHave) {
    struct Case {
        const char* stored;
        const char* expected;  // decoded into a default record
        const char* logged;    // a part of the expected log line, or nullptr for none
    };
    // Absent fields keep their defaults and unknown ones are dropped, both without a log line. A
    // value of the wrong type falls back to its default and is logged by path: level "five" loads
    // as 1, and cells [1,"x"] becomes [1,0], the bad element keeping its place so that later ones
    // do not shift.
    const Case cases[] = {
        {R"({"level":3})", R"({"level":3})", nullptr},
        {R"({"level":4,"removedField":[1],"current":{"score":5,"combo":2}})",
         R"({"level":4,"current":{"score":5}})", nullptr},
        {R"({"level":"five","name":"n"})", R"({"name":"n"})", "level"},
        {R"({"current":{"cells":[1,"x"]},"dailyCount":{"value":true,"key":9}})",
         R"({"current":{"cells":[1,0]},"dailyCount":{"key":9}})", "current.cells[1], dailyCount.value"},
        {R"({})", R"({})", nullptr},
    };
    SaveStore store(dataDir);
    for (const Case& c : cases) {
        lines.clear();
        ASSERT_TRUE(store.Save("Progress", c.stored));
        Progress loaded, expected;
        EXPECT_EQ(store.LoadRecord("Progress", loaded), LoadResult::Loaded) << c.stored;
        // Builds the expected record by decoding only the fields that should survive into a fresh
        // Progress, so everything else is compared with the defaults.
        ASSERT_TRUE(record::Decode(*json::Parse(c.expected), expected));
        EXPECT_EQ(loaded, expected) << c.stored;
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged)) << c.stored;
        } else {
            EXPECT_TRUE(lines.empty()) << c.stored;
        }
    }
    // A row with some unusable fields is still a loaded row; only text that is not a record at all
    // is set aside.
    EXPECT_TRUE(store.Quarantined().empty());
}

TEST_F(SaveStoreTest, UndecodableRowLoadsAsDefaultAfterItIsKeptAside) {
    // Covers empty and truncated text, valid JSON that is not an object, and two objects in one
    // row. Save takes any text, so such rows can be planted through the store itself.
    const std::string garbage[] = {"", "not json", "{\"level\":", "[1,2]", "\"text\"", "42", "null", "{} {}"};
    SaveStore store(dataDir);
    for (const std::string& text : garbage) {
        lines.clear();
        ASSERT_TRUE(store.Save("Progress", text));
        // Starts from a full record, so that equality with the default afterwards proves the load
        // reset it.
        Progress loaded = FullProgress();
        EXPECT_EQ(store.LoadRecord("Progress", loaded), LoadResult::Quarantined) << text;
        EXPECT_EQ(loaded, Progress{}) << text;
        EXPECT_TRUE(Logged("Progress")) << text;

        std::vector<QuarantinedRow> kept = store.Quarantined();
        ASSERT_FALSE(kept.empty());
        // Quarantined rows are listed oldest first, so the last one belongs to this pass of the
        // loop.
        EXPECT_EQ(kept.back().key, "Progress");
        EXPECT_EQ(kept.back().value, text);
        EXPECT_FALSE(kept.back().reason.empty());
        EXPECT_GT(kept.back().at, 0);

        // The caller may now store a new value.
        EXPECT_TRUE(store.SaveRecord("Progress", FullProgress()));
        EXPECT_EQ(store.LoadRecord("Progress", loaded), LoadResult::Loaded);
    }
    // Every bad copy is still there, in order, none overwritten by a later one.
    std::vector<QuarantinedRow> kept = store.Quarantined();
    ASSERT_EQ(kept.size(), std::size(garbage));
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].value, garbage[i]);
}

// Tables of another shape pass SQLite's own check but refuse every write: such a file is salvaged like a
// damaged one, keeping the rows that can still be read, and saves work again.
TEST_F(SaveStoreTest, ATableOfAnotherShapeIsSalvagedIntoAFreshFile) {
    struct Case {
        const char* name;
        const char* damage;
        bool keepsEarly;
    } cases[] = {
        {"records without their value column",
         "DROP TABLE records; CREATE TABLE records (key TEXT PRIMARY KEY NOT NULL)", false},
        {"a trigger that refuses every save",
         "CREATE TRIGGER refuse BEFORE INSERT ON records BEGIN SELECT RAISE(ABORT, 'no'); END", true},
        {"records as a view", "DROP TABLE records; CREATE VIEW records AS SELECT 'Early' AS key, 1 AS value",
         true},  // what it shows is read as rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a new database; otherwise the rows and altered tables of the previous
        // case would carry over.
        fs::remove_all(dataDir);
        {
            SaveStore store(dataDir);
            ASSERT_TRUE(store.Save("Early", "{\"level\":7}"));
            ASSERT_TRUE(store.preferences().Set("pauseTime", "2024-06-11 10:00:00"));
        }
        // Opened with plain SQLite after the store has closed. The SQL changes only the schema
        // around the records, so the file remains a valid database.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.damage, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        {
            SaveStore store(dataDir);
            EXPECT_FALSE(store.movedAsidePath().empty()) << "the file is moved aside";
            EXPECT_TRUE(store.IsWritable());
            // Dropping the table loses the row, the trigger leaves it in place, and the view
            // supplies one row named Early itself. Preferences are untouched in all three cases,
            // so they must survive each time.
            EXPECT_EQ(store.Has("Early"), c.keepsEarly);
            EXPECT_EQ(store.preferences().Get("pauseTime"), "2024-06-11 10:00:00");
            EXPECT_TRUE(store.SaveRecord("Progress", FullProgress())) << "saves work again";
        }
        SaveStore reopened(dataDir);
        EXPECT_TRUE(reopened.movedAsidePath().empty());
        Progress loaded;
        EXPECT_EQ(reopened.LoadRecord("Progress", loaded), LoadResult::Loaded);
    }
}

TEST_F(SaveStoreTest, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
    // A good file with a small record first and a large one after it, so that cutting the file short
    // damages only the large one.
    std::string goodFile;
    {
        {
            SaveStore store(dataDir);
            ASSERT_TRUE(store.Save("Early", "{\"level\":7}"));
            ASSERT_TRUE(store.Save("Large", "\"" + std::string(200000, 'x') + "\""));
            ASSERT_TRUE(store.preferences().Set("pauseTime", "2024-06-11 10:00:00"));
        }
        // Read after the store has closed, when SQLite has folded any write-ahead log into the
        // main file; a copy taken earlier could lack rows.
        goodFile = ReadFile(dbPath);
        ASSERT_GT(goodFile.size(), 150000u);
        fs::remove(dbPath);
    }
    struct Case {
        const char* name;
        std::string bytes;
        bool keepsEarly;  // the small record can still be read from the damaged file
    };
    // Overwrites just the 100-byte SQLite file header. The pages holding Early are intact, yet
    // without the header SQLite does not accept the file as a database, so nothing is kept.
    std::string header = goodFile;
    std::fill(header.begin(), header.begin() + 100, '\x5a');
    const Case cases[] = {
        {"random bytes", std::string(5000, '\x17') + "not a database", false},
        {"cut short", goodFile.substr(0, goodFile.size() * 6 / 10), true},
        {"header overwritten", header, false},
        {"cut short again, same second", goodFile.substr(0, goodFile.size() / 2), true},
    };
    // Collected over all cases and compared after the loop, so a later move that reused an earlier
    // name and overwrote that file would be noticed.
    std::vector<std::pair<std::string, std::string>> movedFiles;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        WriteFile(dbPath, c.bytes);
        {
            SaveStore store(dataDir);
            ASSERT_FALSE(store.movedAsidePath().empty());
            // rfind with position 0 can match only at the start, which makes this a prefix check.
            EXPECT_EQ(store.movedAsidePath().rfind(dbPath + ".corrupt-", 0), 0u) << store.movedAsidePath();
            EXPECT_TRUE(Logged("damaged"));
            movedFiles.emplace_back(store.movedAsidePath(), c.bytes);

            EXPECT_TRUE(store.IsWritable());
            EXPECT_EQ(store.Has("Early"), c.keepsEarly);
            if (c.keepsEarly) {
                Progress early;
                EXPECT_EQ(store.LoadRecord("Early", early), LoadResult::Loaded);
                EXPECT_EQ(early.level, 7);
            }
            EXPECT_FALSE(store.Has("Large"));
            EXPECT_TRUE(store.SaveRecord("Progress", FullProgress()));
        }
        SaveStore reopened(dataDir);
        EXPECT_TRUE(reopened.movedAsidePath().empty());
        Progress loaded;
        EXPECT_EQ(reopened.LoadRecord("Progress", loaded), LoadResult::Loaded);
        EXPECT_EQ(loaded, FullProgress());
    }
    // Every damaged file is kept whole under its own name.
    for (const auto& [path, bytes] : movedFiles) EXPECT_EQ(ReadFile(path), bytes) << path;
}

TEST_F(SaveStoreTest, ReadOnlyFolderKeepsWhatItCanReadAndRefusesSaves) {
    {
        SaveStore store(dataDir);
        ASSERT_TRUE(store.SaveRecord("Progress", FullProgress()));
        // Not valid JSON, but saved as it stands; it is needed below as a row that cannot be
        // decoded in a folder that cannot be written.
        ASSERT_TRUE(store.Save("Broken", "{oops"));
        ASSERT_TRUE(store.preferences().Set("pauseTime", "noon"));
    }
    const std::string before = ReadFile(dbPath);
    // Denies creating files in the folder. Root would ignore this, which is why the stores below
    // are opened under AsUnprivilegedUser.
    ASSERT_EQ(chmod(dataDir.c_str(), 0555), 0);
    {
        // Declared before the store so that it is destroyed after it: the store also closes
        // without root's rights.
        AsUnprivilegedUser user;
        SaveStore store(dataDir);
        EXPECT_FALSE(store.IsWritable());
        EXPECT_TRUE(Logged("read-only"));

        Progress loaded;
        EXPECT_EQ(store.LoadRecord("Progress", loaded), LoadResult::Loaded);
        EXPECT_EQ(loaded, FullProgress());
        EXPECT_EQ(store.preferences().Get("pauseTime"), "noon");
        // The bad row cannot be copied aside here, so it must not be replaced either.
        EXPECT_EQ(store.LoadRecord("Broken", loaded), LoadResult::Unreadable);
        EXPECT_EQ(loaded, Progress{});

        lines.clear();
        EXPECT_FALSE(store.SaveRecord("Progress", Progress{}));
        EXPECT_FALSE(store.Save("New", "{}"));
        EXPECT_FALSE(store.Delete("Progress"));
        EXPECT_FALSE(store.preferences().Set("pauseTime", "later"));
        EXPECT_FALSE(store.preferences().DeleteAll());
        // Five refused writes, one log line each: neither silent nor repeated.
        EXPECT_EQ(lines.size(), 5u);
    }
    {
        AsUnprivilegedUser user;
        // The subfolder cannot be created here, so there is no file at all. The store still
        // constructs, reports rows as missing and refuses saves.
        SaveStore store(dataDir + "/missing-subfolder");
        Progress loaded;
        EXPECT_EQ(store.LoadRecord("Progress", loaded), LoadResult::Missing);
        EXPECT_FALSE(store.SaveRecord("Progress", FullProgress()));
        EXPECT_FALSE(store.IsWritable());
    }
    ASSERT_EQ(chmod(dataDir.c_str(), 0755), 0);
    EXPECT_EQ(ReadFile(dbPath), before);
    SaveStore store(dataDir);
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"Broken", "Progress"}));
}

TEST_F(SaveStoreTest, FailedWriteLikeAFullDiskKeepsTheOldRecordAndTheStoreRunning) {
    SaveStore store(dataDir);
    ASSERT_TRUE(store.SaveRecord("Progress", FullProgress()));

    // Cap the size of any file this process writes, which fails SQLite's writes the way a full disk does.
    auto size = [](const std::string& path) {
        std::error_code ec;
        auto bytes = fs::file_size(path, ec);
        return ec ? 0 : bytes;
    };
    // The limit applies to each file separately, so it is set above the larger of the two. With a
    // largest file of 32768 bytes the cap is 49152: small writes still fit, while the big record,
    // 3000 rounds of about 38 bytes of JSON or some 114000 bytes, does not.
    auto largest = std::max(size(dbPath), size(dbPath + "-wal"));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit capped = old;
    // Only the soft limit is lowered; an ordinary user may raise it again up to the unchanged hard
    // limit.
    capped.rlim_cur = largest + 16384;
    // By default this signal ends the process. When it is ignored, the oversized write returns an
    // error instead, which is what the store has to handle.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    Progress big = FullProgress();
    big.rounds.assign(3000, Round{1, {1, 2, 3, 4, 5, 6, 7, 8}});
    // Results are kept and checked only after the limit and the signal handler are restored, so a
    // failing check cannot leave the cap on for the rest of the run.
    bool savedBig = store.SaveRecord("Progress", big);
    bool savedOther = store.Save("Other", std::string(100000, 'y'));
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(savedBig);
    EXPECT_FALSE(savedOther);
    EXPECT_TRUE(Logged("write failed"));
    Progress loaded;
    EXPECT_EQ(store.LoadRecord("Progress", loaded), LoadResult::Loaded);
    EXPECT_EQ(loaded, FullProgress());
    EXPECT_FALSE(store.Has("Other"));

    // With room again, saving works without reopening.
    EXPECT_TRUE(store.SaveRecord("Progress", big));
    EXPECT_EQ(store.LoadRecord("Progress", loaded), LoadResult::Loaded);
    EXPECT_EQ(loaded, big);
}

TEST_F(SaveStoreTest, PreferencesDeleteAllLeavesTheRecords) {
    {
        SaveStore store(dataDir);
        PreferenceStore& prefs = store.preferences();
        EXPECT_EQ(prefs.Get("pauseTime", "none"), "none");
        EXPECT_TRUE(prefs.Set("pauseTime", "2024/6/11 10:00:00"));
        EXPECT_TRUE(prefs.Set("deviceLanguage", "zh"));
        EXPECT_TRUE(prefs.Set("empty", ""));
        EXPECT_TRUE(prefs.Has("empty"));
        // A stored empty string is a value: the fallback applies only to a key that is absent.
        EXPECT_EQ(prefs.Get("empty", "fallback"), "");
        EXPECT_TRUE(prefs.Delete("deviceLanguage"));
        EXPECT_EQ(prefs.Keys(), (std::vector<std::string>{"empty", "pauseTime"}));
        ASSERT_TRUE(store.SaveRecord("Progress", FullProgress()));
        EXPECT_TRUE(prefs.DeleteAll());
        EXPECT_TRUE(prefs.Keys().empty());
        // Clearing empties the preferences but leaves them usable, and this key must be the only
        // one after reopening.
        EXPECT_TRUE(prefs.Set("afterwards", "1"));
    }
    SaveStore store(dataDir);
    EXPECT_EQ(store.preferences().Keys(), (std::vector<std::string>{"afterwards"}));
    EXPECT_FALSE(store.preferences().Has("pauseTime"));
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"Progress"}));
}

namespace {

// Starts the crash writer on `dataDir` and waits until it has opened the store. Returns its pid and the
// read end of its stdout, or -1.
pid_t StartCrasher(const std::string& dataDir, int& output) {
    // On success the caller owns the read end and the child process. On failure both are already
    // cleaned up here, so the caller has nothing to close or wait for.
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that stopped halfway
        // The writer's "R" goes to its stdout, so the pipe takes that place before the original
        // descriptors are closed.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(HONEYCOMB_STORE_CRASHER, HONEYCOMB_STORE_CRASHER, dataDir.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and buffered output that the
        // child inherited from the test process.
        _exit(127);
    }
    // With the parent's copy of the write end closed, a child that dies early ends the stream and
    // poll returns at once; otherwise it would wait the full 20 seconds.
    close(fds[1]);
    output = fds[0];
    if (pid < 0) {
        close(output);
        return -1;
    }
    pollfd ready{output, POLLIN, 0};
    char byte = 0;
    // The writer sends "R" only after it has checked the stored records, so an incomplete one from
    // an earlier round also ends up here: the child exits, read returns 0 and the start counts as
    // failed.
    if (poll(&ready, 1, 20000) != 1 || read(output, &byte, 1) != 1 || byte != 'R') {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(output);
        return -1;
    }
    return pid;
}

}  // namespace

TEST_F(SaveStoreTest, WriterKilledAtRandomMomentsAlwaysLeavesACompleteRecord) {
    // A fixed seed repeats the same delays on each run, though where in a save the kill lands
    // still depends on timing.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMs(5, 60);
    std::vector<std::int64_t> lastCounters(std::size(crashtest::kKeys), 0);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int output = -1;
        pid_t pid = StartCrasher(dataDir, output);
        ASSERT_GT(pid, 0) << "the writer did not start or found a broken record";
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the writer is really gone, so that its file locks are released before this
        // process opens the store.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        close(output);
        // Proves that the kill ended the writer. Had it stopped by itself, for example with code 5
        // after a failed save, the round would say nothing about crashes.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself with code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

        // Every key holds a complete record, no counter goes back, and since each writer saves the keys
        // in list order with counters above any stored one, the counters never grow along the list.
        SaveStore store(dataDir);
        std::vector<std::int64_t> counters;
        for (const char* key : crashtest::kKeys) {
            crashtest::CrashRecord record;
            LoadResult result = store.LoadRecord(key, record);
            ASSERT_TRUE(result == LoadResult::Loaded || result == LoadResult::Missing) << key;
            ASSERT_TRUE(result == LoadResult::Missing || crashtest::IsComplete(record))
                << key << " counter " << record.counter;
            counters.push_back(record.counter);  // 0 when killed before this key's first save
        }
        for (size_t i = 0; i < counters.size(); ++i) {
            // Compared key by key with the round before, since all rounds share one folder: a
            // smaller counter would mean that a save already seen has been lost.
            ASSERT_GE(counters[i], lastCounters[i]) << crashtest::kKeys[i];
            if (i > 0) {
                // Killed in save 42 after three keys, the list reads 42, 42, 42, 41, 41, 41. The
                // next writer starts from the highest, so a kill after its first key gives 43, 42,
                // 42, 41, 41, 41, still without a rise.
                ASSERT_LE(counters[i], counters[i - 1]) << crashtest::kKeys[i];
            }
        }
        lastCounters = counters;
        ASSERT_TRUE(store.Quarantined().empty());
    }
    // The last key has the lowest counter of the list, so this bound holds for the other keys too.
    EXPECT_GT(lastCounters.back(), 100) << "the writer should have saved many times between kills";
    EXPECT_TRUE(lines.empty()) << lines.front();
}
