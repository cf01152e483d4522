// Demo players, their pictures and the moved clock: what a lively server is made of.
#include "server/DemoAvatar.h"
#include "server/DemoPlayers.h"
#include "server/GameService.h"
#include "server/ServerOptions.h"
#include "server/Sessions.h"
#include "server/ShiftedClock.h"
#include "server/store/SqliteStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <unistd.h>
#include <filesystem>
#include <set>
#include <string>

namespace server {
namespace {

// 2026-03-04 (a Wednesday) 10:00 in the server's zone (UTC+8).
constexpr std::int64_t kWednesdayMs = 1'772'589'600'000;
constexpr std::int64_t kDayMs = 86'400'000;

// Gives each test an empty directory of its own with a database path in it, and a clock that
// stands still until a test advances it. The file behind _db does not exist until the code under
// test makes it.
class DemoPlayersTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep test processes running side by side out
        // of each other's files. SetUp still clears the directory first, because a crashed run
        // with the same process id could have left a database that Seed would take for a populated
        // one.
        _dir = std::filesystem::temp_directory_path() /
               ("honeycomb_demo_" + std::to_string(getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        _db = (_dir / "server.db").string();
    }
    void TearDown() override { std::filesystem::remove_all(_dir); }

    // Reads the first column of the first row over a connection of its own, opened and closed
    // within the call, so no handle stays on the file between checks. SQL that fails or gives no
    // row yields -1, which matches none of the expected counts below.
    std::int64_t Count(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(_db.c_str(), &db);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        std::int64_t n = -1;
        // A failed prepare leaves s null, so it is tested before stepping. The finalize below
        // needs no such test, since SQLite takes a null statement as a no-op.
        if (s && sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    }

    // Asks without a session token, which is enough for the boards read below.
    Json Ask(GameService& service, Json request) { return service.Handle(request); }

    std::filesystem::path _dir;
    std::string _db;
    ManualClock _clock{kWednesdayMs};
};

TEST_F(DemoPlayersTest, SeedsFullBoardsAndASettledLastWeekOnce) {
    std::string error;
    DemoPlayers::Options options;
    options.count = 120;
    options.avatarBase = "http://127.0.0.1:9999";
    // Seed returns how many players it made, and the later counts rest on this number. A mismatch
    // therefore ends the test here with Seed's own error text.
    ASSERT_EQ(DemoPlayers::Seed(_db, ServerConfig::Defaults(), _clock, options, error), 120) << error;
    // A second seeding leaves a database with players alone.
    ASSERT_EQ(DemoPlayers::Seed(_db, ServerConfig::Defaults(), _clock, options, error), 0) << error;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM players"), 120);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM players WHERE openid IS NULL"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM wx_bindings"), 120);
    // Most have a picture served by the server itself, some none, a few no nickname.
    EXPECT_GT(
        Count(
            "SELECT COUNT(*) FROM players WHERE avatarurl = 'http://127.0.0.1:9999/avatar/' || id || '.png'"),
        90);
    EXPECT_GT(Count("SELECT COUNT(*) FROM players WHERE avatarurl IS NULL"), 0);
    // Withdrawn totals agree with the withdrawal records.
    EXPECT_GT(Count("SELECT COUNT(*) FROM players WHERE totalpay > 0"), 10);
    // COALESCE gives players without withdrawals a sum of 0 to compare with. With a bare SUM the
    // comparison would be NULL, the WHERE would drop those rows, and a wrong totalpay on such a
    // player would pass unnoticed.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM players p WHERE totalpay != "
                    "(SELECT COALESCE(SUM(cash), 0) FROM withdrawals w WHERE w.player_id = p.id)"),
              0);
    // Last week is settled by the server's rules: 120 places, rewards for the first 100.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM weeks_settled"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM week_results"), 120);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM week_rewards"), 100);
    // The 20 players beyond the rewarded places must have their history_index set as well, so this
    // count is 120 and not 100.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM players WHERE history_index IS NOT NULL"), 120);

    // The winner of last week holds a session (demo players get none from the seeding), made while no
    // service has the database open.
    const std::int64_t winner = Count("SELECT player_id FROM week_results WHERE rank_index = 1");
    std::string token;
    {
        // The inner block closes the connection and the store before the GameService below opens
        // the same file, while token, declared outside, outlives it.
        SqliteStore store(_db, ServerConfig::Defaults().rankUnverifiedScores);
        auto connection = store.Connect();
        ASSERT_NE(connection, nullptr) << store.error();
        // The session is written inside this transaction, so the token is of use to the service
        // only once the commit below has succeeded. A failed Issue turns into an empty string,
        // which the last check of the block catches.
        connection->Begin();
        token = SessionStore(*connection)
                    .Issue(winner, _clock.NowMs(), ServerConfig::Defaults().sessions)
                    .value_or("");
        ASSERT_TRUE(connection->Commit());
        ASSERT_FALSE(token.empty());
    }

    // The served boards: 50 entries in order on each, this week's bests on the weekly one.
    GameService service(_db, ServerConfig::Defaults(), _clock);
    for (const char* board : {"weeklyBestScore", "bestScore", "totalPay"}) {
        Json answer = Ask(service, {{"action", "rankGet"},
                                    {"playerid", 1},
                                    {"rankName", board},
                                    {"beginIndex", 1},
                                    {"length", 50},
                                    {"info", "[\"nickname\",\"avatarurl\"]"}});
        ASSERT_EQ(answer.value("ec", -1), 0) << board;
        const Json& page = answer["data"];
        ASSERT_EQ(page.size(), 50u) << board;
        // Ranks must run from 1 to 50 without a gap or a shared place, even where two players hold
        // equal values.
        for (size_t i = 0; i < page.size(); ++i) EXPECT_EQ(page[i]["rankIndex"].get<int>(), int(i) + 1);
    }
    // A demo player of last week's top ten has a claimable reward and a settlement notice.
    const Json claimable = {{"action", "getWeekRankCanWithdrawData"}, {"playerid", winner}};
    // The same request is sent twice and differs only in the token, so the refusal here can come
    // from nothing but the missing session.
    EXPECT_EQ(service.Handle(claimable)["ec"], ec::kNoSession);  // not without the winner's session
    Json rewards = service.Handle(claimable, token);
    ASSERT_EQ(rewards["data"].size(), 1u);
    EXPECT_EQ(rewards["data"][0]["rankIndex"].get<int>(), 1);
    EXPECT_EQ(rewards["data"][0]["isValid"].get<int>(), 1);
}

TEST_F(DemoPlayersTest, TheSameSeedMakesTheSamePlayers) {
    std::set<std::string> names;
    for (int n = 0; n < 200; ++n) {
        EXPECT_EQ(DemoPlayers::Nickname(1, n), DemoPlayers::Nickname(1, n));
        EXPECT_FALSE(DemoPlayers::Nickname(1, n).empty());
        names.insert(DemoPlayers::Nickname(1, n));
    }
    // Repeats are allowed within bounds: 200 draws must give at least 151 different names, so at
    // most 49 may collide.
    EXPECT_GT(names.size(), 150u);  // lively, not a handful of repeated names
    std::string error;
    DemoPlayers::Options options;
    // A count of 0 is an error and gives -1 with a text, unlike the 0 returned for a database that
    // already has players.
    options.count = 0;
    EXPECT_EQ(DemoPlayers::Seed(_db, ServerConfig::Defaults(), _clock, options, error), -1);
    EXPECT_FALSE(error.empty());
}

TEST(DemoAvatarTest, PicturesArePngsAndPathsAreChecked) {
    const std::string png = DemoAvatar::Png(42);
    // The 8 signature bytes and the 25 bytes of the IHDR chunk (length 4, type 4, data 13,
    // checksum 4) make 33, so a longer result has something after its header. The chunk's type
    // follows signature and length, at offset 8 + 4 = 12.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The picture depends on the id alone: asking again gives the same bytes, and the neighbouring
    // id gives others.
    EXPECT_EQ(png, DemoAvatar::Png(42));
    EXPECT_NE(png, DemoAvatar::Png(43));
    EXPECT_TRUE(DemoAvatar::Png(0).empty());
    EXPECT_TRUE(DemoAvatar::Png(DemoAvatar::kMaxId + 1).empty());

    // An id of 0 is the answer for a path that names no picture, which works because Png has no
    // picture for 0 either. The whole path must match: digits followed by other characters, a
    // second suffix or an id out of range all give 0.
    const std::pair<const char*, std::int64_t> paths[] = {
        {"/avatar/42.png", 42},    {"/avatar/1.png", 1},
        {"/avatar/0.png", 0},      {"/avatar/-4.png", 0},
        {"/avatar/42.png.png", 0}, {"/avatar/.png", 0},
        {"/avatar/4x2.png", 0},    {"/avatar/999999999999.png", 0},
        {"/other/42.png", 0},      {"/avatar/42.jpg", 0},
    };
    for (const auto& [path, id] : paths) EXPECT_EQ(DemoAvatar::IdOfPath(path), id) << path;
    EXPECT_EQ(DemoAvatar::IdOfPath(DemoAvatar::Path(77)), 77);
}

TEST(ShiftedClockTest, ReadsServerTimesAndRunsOnFromThem) {
    // 2026-03-09 00:30 UTC+8 is 2026-03-08 16:30 UTC.
    const std::int64_t mondayHalfPast = 1'772'987'400'000;
    // Seconds may be left out, and so may the whole time, which then means midnight, 30 minutes
    // before the first case. The fields have fixed widths and the calendar is checked: February 29
    // is refused in 2026 but read in the leap year 2028.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"2026-03-09 00:30:00", mondayHalfPast},
        {"2026-03-09 00:30", mondayHalfPast},
        {"2026-03-09", mondayHalfPast - 30 * 60'000},
        {"2026-02-29 00:00:00", std::nullopt},
        {"2028-02-29 00:00:00", 1'835'366'400'000},
        {"2026-03-09 24:00:00", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-3-9", std::nullopt},
        {"2026-03-09T00:30:00", std::nullopt},
        {"2026-03-09 00:30:00 ", std::nullopt},
        {"", std::nullopt},
    };
    // The zone is given in minutes east of UTC, so 480 is UTC+8.
    for (const auto& [text, ms] : cases) EXPECT_EQ(ShiftedClock::ParseLocal(text, 480), ms) << text;

    ManualClock base(kWednesdayMs);
    // The shifted clock reads its base on each call and adds the five days then, so a second
    // passed on the base is a second passed here too.
    ShiftedClock shifted(base, 5 * kDayMs);
    EXPECT_EQ(shifted.NowMs(), kWednesdayMs + 5 * kDayMs);
    base.Advance(1000);
    EXPECT_EQ(shifted.NowMs(), kWednesdayMs + 5 * kDayMs + 1000);
}

TEST(ServerOptionsDemoTest, DemoAndClockFlags) {
    std::string error;
    // The offset's value starts with a dash like a flag does, and must still be taken as the value
    // of the flag before it.
    auto options = ServerOptions::Parse(
        {"--demo-players", "300", "--clock-offset", "-3600", "--clock-at", "2026-03-09 00:30:00"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->demoPlayers, 300);
    EXPECT_EQ(options->clockOffsetSeconds, -3600);
    EXPECT_EQ(options->clockAt, "2026-03-09 00:30:00");
    // Each pair holds a known flag with a value that is out of range, not a whole number or not a
    // real date. The long offset would fit in 64 bits, so its refusal comes from a limit on the
    // range.
    const std::vector<std::vector<std::string>> refused = {
        {"--demo-players", "0"},
        {"--demo-players", "100001"},
        {"--demo-players", "lots"},
        {"--clock-offset", "1.5"},
        {"--clock-offset", "99999999999999"},
        {"--clock-at", "next monday"},
        {"--clock-at", "2026-02-30 00:00:00"},
    };
    for (const auto& args : refused) {
        EXPECT_FALSE(ServerOptions::Parse(args, error)) << args[0] << " " << args[1];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace server
