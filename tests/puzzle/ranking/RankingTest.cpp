// The leaderboard screens' rules over plain values and small object trees: the texts a row, the
// settlement notice and the reward panel show, the week's count-down in the server's zone, the page reuse,
// the own row's login state, and the icons picked by tier.
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/net/EncodedTexture.h"
#include "engine/time/DateTime.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "puzzle/ranking/AvatarCache.h"
#include "puzzle/ranking/LeaderboardBase.h"
#include "puzzle/ranking/MyRankInfo.h"
#include "puzzle/ranking/MyWeeklyRewardPanel.h"
#include "puzzle/ranking/RankItem.h"
#include "puzzle/ranking/RankManager.h"
#include "puzzle/ranking/RankSettlementBorder.h"
#include "puzzle/ranking/WeeklyRankRewardItem.h"
#include "puzzle/screens/ScreenFixture.h"
#include "puzzle/server/UserGameDataManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace Puzzle {
namespace {

using engine::DateTime;

// Dereferences the result of TryCreate unchecked, so pass only dates and times that exist; the
// seconds may be left out.
DateTime At(int year, int month, int day, int hour, int minute, int second = 0) {
    return *DateTime::TryCreate(year, month, day, hour, minute, second);
}

// The text helpers are static, so these cases need no world, row or host.
TEST(RankTextsTest, PositionsValuesAndPlaces) {
    // A place shows only when index and value are both above zero: index 5 with value 0 gives
    // "--", and so does index 0 with value 100.
    const struct {
        int index, value;
        const char* text;
    } positions[] = {{0, 100, "--"}, {-1, 100, "--"}, {5, 0, "--"}, {5, 100, "5"}, {51, 7, "51"}};
    for (const auto& c : positions) EXPECT_EQ(RankItem::PositionText(c.index, c.value), c.text) << c.index;

    // Withdrawal values are hundredths of a yuan, so 1250 reads 12.50 and 5 keeps its leading
    // zeros as 0.05. The other boards print the bare number, so the same 1250 stays "1250".
    const struct {
        RankType type;
        int value;
        const char* text;
    } values[] = {{RankType::WITH_DRAW, 1250, "12.50元"}, {RankType::WITH_DRAW, 5, "0.05元"},
                  {RankType::WITH_DRAW, 0, "0.00元"},     {RankType::WITH_DRAW, 100000, "1000.00元"},
                  {RankType::WITH_DRAW, -250, "0.00元"},  // as every other screen writes it
                  {RankType::BEST_SCORE, 1250, "1250"},   {RankType::WEEKLY, 0, "0"}};
    for (const auto& c : values) EXPECT_EQ(RankItem::ValueText(c.type, c.value), c.text) << c.value;

    // In the settlement notice zero and negative places both read "1000+", while the reward panel
    // is told by its second argument whether the player is on the board.
    EXPECT_EQ(RankSettlementBorder::PlaceText(0), "1000+");
    EXPECT_EQ(RankSettlementBorder::PlaceText(-3), "1000+");
    EXPECT_EQ(RankSettlementBorder::PlaceText(7), "7");
    EXPECT_EQ(MyWeeklyRewardPanel::PlaceText(7, true), "第7名");
    EXPECT_EQ(MyWeeklyRewardPanel::PlaceText(-1, false), "未上榜");

    // The second and third numbers are the first and last place of a bracket. Equal ends collapse
    // to one number (1 to 1 gives "1"), otherwise both are written (4 to 10 gives "4-10"). The
    // name at the end plays no part in this text.
    WeeklyRankWithdrawConfig one{1, 1, 1, 2000, "冠军"}, range{4, 4, 10, 200, "第4-10名"};
    EXPECT_EQ(WeeklyRankRewardItem::PlacesText(one), "1");
    EXPECT_EQ(WeeklyRankRewardItem::PlacesText(range), "4-10");
}

TEST(RankTextsTest, TierIconsAreClampedAndNeverOutOfRange) {
    // With 7 children the valid icons are 0 to 6, so degree 9 gives 6 and -2 gives 0. With no
    // children there is nothing to clamp to, and -1 says that no icon can be shown.
    const struct {
        int degree, children, shown;
    } cases[] = {{0, 7, 0}, {4, 7, 4}, {9, 7, 6}, {-2, 7, 0}, {3, 1, 0}, {3, 0, -1}, {0, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(MyWeeklyRewardPanel::IconIndex(c.degree, c.children), c.shown)
            << c.degree << "/" << c.children;
}

TEST(RankClockTest, TheWeekEndsAtMidnightAfterSunday) {
    // The week runs from Monday 00:00, and that very instant counts as a full week left, not as
    // zero. For Wednesday the 4th at 10:00 it is 14 hours to midnight plus four whole days. The
    // text drops leftover seconds, so one second left already reads as zero minutes.
    const struct {
        DateTime now;
        int64_t left;
        const char* text;
    } cases[] = {
        // 2026-03-08 is a Sunday: the count-down runs to the coming midnight.
        {At(2026, 3, 8, 10, 0), 14 * 3600, "00天14时00分"},
        {At(2026, 3, 8, 23, 59, 59), 1, "00天00时00分"},
        // Monday 00:30: six days, 23 hours and 30 minutes.
        {At(2026, 3, 9, 0, 30), 6 * 86400 + 23 * 3600 + 30 * 60, "06天23时30分"},
        {At(2026, 3, 9, 0, 0), 7 * 86400, "07天00时00分"},
        {At(2026, 3, 4, 10, 0), 4 * 86400 + 14 * 3600, "04天14时00分"},
        {At(2026, 3, 7, 23, 59, 30), 86400 + 30, "01天00时00分"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RankManager::SecondsToWeekEnd(c.now), c.left) << c.now.ToString("yyyy-MM-dd HH:mm:ss");
        EXPECT_EQ(MyWeeklyRewardPanel::LeftText(c.left), c.text);
    }
    EXPECT_EQ(MyWeeklyRewardPanel::LeftText(-5), "00天00时00分");
    // 2^40 does not fit in 32 bits, and its low 32 bits are all zero, so a plain narrowing would
    // show an expired count-down. The expected text is that of the largest 32-bit value.
    EXPECT_EQ(MyWeeklyRewardPanel::LeftText(int64_t(1) << 40), MyWeeklyRewardPanel::LeftText(INT32_MAX));
}

TEST(RankClockTest, ClaimPeriodsCountInTheServersZone) {
    const DateTime now = At(2026, 3, 9, 0, 30);
    // The period's text and now are both wall times of one zone, so the result is their plain
    // difference: exactly seven days here, and -1 for a period that ended a second ago.
    EXPECT_EQ(RankManager::SecondsUntil("2026-03-16 00:30:00", now), 7 * 86400);
    EXPECT_EQ(RankManager::SecondsUntil("2026-03-09 00:29:59", now), -1);
    // A text that is no date gives nullopt, which callers can tell apart from 0 or a negative
    // count, the results for a period that has just ended or is over.
    EXPECT_EQ(RankManager::SecondsUntil("", now), std::nullopt);
    EXPECT_EQ(RankManager::SecondsUntil("soon", now), std::nullopt);

    // A device in New York: the server's clock as a device-local time still reads as Beijing wall time.
    const char* saved = std::getenv("TZ");
    // The text is copied because setenv may invalidate the storage getenv returned. After that,
    // saved is only tested for null, to remember whether the variable was set at all.
    const std::string savedZone = saved ? saved : "";
    setenv("TZ", "America/New_York", 1);
    // Needed after every change of TZ, so that the conversion to local time below works in the new
    // zone.
    DateTime::RefreshTimeZone();
    // 2026-03-08 16:30 UTC = Monday 00:30 in Beijing = Sunday 12:30 in New York (daylight time).
    const DateTime instant = DateTime::FromUnixMilliseconds(1'772'987'400'000).ToLocalTime();
    // The offset is in minutes: 480 is eight hours, which takes 16:30 UTC to 00:30 of the next
    // day.
    const DateTime zoneNow = RankManager::ToServerZone(instant, 480);
    EXPECT_EQ(zoneNow.ToString("yyyy-MM-dd HH:mm:ss"), "2026-03-09 00:30:00");
    // The two zones disagree on the weekday here. Counted from New York's Sunday 12:30, only 11
    // hours and 30 minutes would be left instead of almost seven days.
    EXPECT_EQ(RankManager::SecondsToWeekEnd(zoneNow), 6 * 86400 + 23 * 3600 + 30 * 60);
    // An unset TZ is not the same as an empty one, so each is put back in its own way. The checks
    // above are EXPECTs, which go on after a failure; an ASSERT would return early and leave New
    // York set for the tests that follow.
    if (saved)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    DateTime::RefreshTimeZone();
}

TEST(RankPageTest, APageIsReusedFor60GameSeconds) {
    // A receive time of 0 stands for a page that never arrived, so it is stale even at second 10.
    // The limit itself is excluded: a page from second 10 is fresh at 69.9 and stale at 70.
    const struct {
        float receivedAt, now;
        bool fresh;
    } cases[] = {{0, 10, false}, {10, 10, true}, {10, 69.9f, true}, {10, 70, false}, {10, 500, false}};
    for (const auto& c : cases)
        EXPECT_EQ(LeaderboardBase::PageFresh(c.receivedAt, c.now), c.fresh) << c.receivedAt << " " << c.now;
}

TEST(AvatarCacheTest, PicturesBecomeRoundSquaresOfTheStoredSize) {
    // A wide opaque red picture: centre-cropped, scaled, cut to a circle.
    engine::DecodedPicture picture;
    picture.width = 300;
    picture.height = 200;
    picture.rgba.assign(size_t(300) * 200 * 4, 0);
    // Four bytes per pixel, with red first and alpha last; green and blue keep the zero from
    // assign.
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        picture.rgba[i] = 255;
        picture.rgba[i + 3] = 255;
    }
    AvatarCache::MakeRound(picture);
    // These must be ASSERTs: the pixel lookups below compute their offsets from kSide and would
    // read outside the buffer if the size were wrong.
    ASSERT_EQ(picture.width, AvatarCache::kSide);
    ASSERT_EQ(picture.height, AvatarCache::kSide);
    ASSERT_EQ(picture.rgba.size(), size_t(AvatarCache::kSide) * AvatarCache::kSide * 4);
    auto pixel = [&](int x, int y) {
        return &picture.rgba[(size_t(y) * AvatarCache::kSide + size_t(x)) * 4];
    };
    const int mid = AvatarCache::kSide / 2;
    EXPECT_EQ(pixel(mid, mid)[0], 255);
    EXPECT_EQ(pixel(mid, mid)[3], 255);
    // Opposite corners lie outside the circle and must be fully transparent, although the source
    // was opaque everywhere.
    EXPECT_EQ(pixel(0, 0)[3], 0);
    EXPECT_EQ(pixel(AvatarCache::kSide - 1, AvatarCache::kSide - 1)[3], 0);
    // Two rows below the top edge on the middle column is still opaque, so the circle reaches
    // almost to the edge of the square and is not inset.
    EXPECT_EQ(pixel(mid, 2)[3], 255);

    engine::DecodedPicture broken;
    broken.width = 10;
    broken.height = 10;  // no pixels: left as it is
    AvatarCache::MakeRound(broken);
    EXPECT_EQ(broken.width, 10);
}

// Rows and panels on a world of their own, with the simulated host (cash edition).
class RankRowsTest : public ScreenFixture {
protected:
    engine::Text* AddText(engine::GameObject& parent, const char* name) {
        engine::GameObject* object = world.CreateObject(name, &parent.transform());
        object->AddComponent<engine::RectTransform>();
        return object->AddComponent<engine::Text>();
    }
    engine::GameObject* AddChild(engine::GameObject& parent, const char* name) {
        return world.CreateObject(name, &parent.transform());
    }
    // Builds the parts that RankItem and MyRankInfo have in common. The references are filled in
    // after the component is added, so call Init only on the returned row. MyRankInfo also needs
    // loginBtn and info, which its test adds.
    template <class Row>
    Row* MakeRow() {
        engine::GameObject* object = world.CreateObject("Row");
        object->AddComponent<engine::RectTransform>();
        Row* row = object->AddComponent<Row>();
        engine::GameObject* icon = AddChild(*object, "rankIcon");
        icon->AddComponent<engine::RectTransform>();
        row->rankIcon = icon->AddComponent<engine::Image>();
        row->rankLabel = AddText(*object, "rankLabel");
        row->playerNameLabel = AddText(*object, "playerNameLabel");
        row->numLabel = AddText(*object, "numLabel");
        row->weeklyIcon = AddChild(*object, "weeklyIcon");
        row->bestIcon = AddChild(*object, "bestIcon");
        row->redPackIcon = AddChild(*object, "redPackIcon");
        return row;
    }
    // The live player record, by reference: what a test writes here is what the own row reads at
    // its next Init.
    static UserGameData& Record() { return UserGameDataManager::Instance().data; }

    engine::World world;
};

TEST_F(RankRowsTest, MedalsForTheFirstThreeEvenWithoutAValue) {
    RankItem* row = MakeRow<RankItem>();
    // The first three places get the medal whatever the value, even 0. From the fourth place on
    // the label follows PositionText, so place 7 without a value reads "--". One row serves all
    // cases, so the step from place 3 to 4 also checks that Init hides the medal again.
    const struct {
        int index, value;
        bool medal;
        const char* label;
    } cases[] = {{1, 0, true, ""},
                 {3, 500, true, ""},
                 {4, 500, false, "4"},
                 {0, 500, false, "--"},
                 {7, 0, false, "--"}};
    for (const auto& c : cases) {
        RankData entry;
        entry.playerId = 10 + c.index;
        entry.nickName = "玩家";
        entry.index = c.index;
        entry.value = c.value;
        row->Init(RankType::WITH_DRAW, entry);
        EXPECT_EQ(row->rankIcon->gameObject().activeSelf(), c.medal) << c.index;
        EXPECT_EQ(row->rankLabel->gameObject().activeSelf(), !c.medal) << c.index;
        if (!c.medal) {
            EXPECT_EQ(row->rankLabel->text, c.label) << c.index;
        }
        EXPECT_EQ(row->numLabel->text, RankItem::ValueText(RankType::WITH_DRAW, c.value));
    }
    // The last Init in the loop was for WITH_DRAW, so of the three kind icons only the red pack is
    // on.
    EXPECT_FALSE(row->weeklyIcon->activeSelf());
    EXPECT_FALSE(row->bestIcon->activeSelf());
    EXPECT_TRUE(row->redPackIcon->activeSelf());
    // No entry: nothing changes.
    row->Init(RankType::WEEKLY, std::nullopt);
    // The call above named the weekly board, so the red pack icon still being on shows that a
    // missing entry leaves the board's kind alone too.
    EXPECT_TRUE(row->redPackIcon->activeSelf());
}

TEST_F(RankRowsTest, OnlyTheWeeklyBoardAsksForAWeChatLoginAndBeingBoundDecides) {
    MyRankInfo* own = MakeRow<MyRankInfo>();
    own->loginBtn = AddChild(own->gameObject(), "loginBtn");
    own->info = AddChild(own->gameObject(), "info");
    RankData entry;
    entry.playerId = 5;
    entry.nickName = "我";
    entry.index = 12;
    entry.value = 900;
    // The login button needs both the weekly board and a missing or empty openId; a picture
    // address alone does not count as bound.
    const struct {
        std::optional<std::string> openId, avatarUrl;
        RankType type;
        bool login;
    } cases[] = {
        {std::nullopt, std::nullopt, RankType::WEEKLY, true},
        {std::nullopt, std::nullopt, RankType::BEST_SCORE, false},
        {std::nullopt, std::nullopt, RankType::WITH_DRAW, false},
        {"", "http://a/b.png", RankType::WEEKLY, true},
        // Bound without a picture address: logged in all the same.
        {"wx-1", std::nullopt, RankType::WEEKLY, false},
        {"wx-1", "", RankType::WEEKLY, false},
    };
    for (const auto& c : cases) {
        // The record outlives a case, so both fields are written each time, also when they are
        // empty.
        Record().openId = c.openId;
        Record().avatarUrl = c.avatarUrl;
        own->Init(c.type, entry);
        EXPECT_EQ(own->loginBtn->activeSelf(), c.login) << c.openId.value_or("(none)") << " " << int(c.type);
        EXPECT_EQ(own->info->activeSelf(), !c.login);
        EXPECT_EQ(own->playerNameLabel->text, c.login ? MyRankInfo::kNotLoggedIn : "我");
    }
    // Before any entry arrives the own row still shows the player.
    Record().openId = "wx-1";
    Record().nickName = "自己";
    // Unlike RankItem, which ignores a missing entry, the own row falls back to the player record
    // for its name and shows "--" as its place.
    own->Init(RankType::BEST_SCORE, std::nullopt);
    EXPECT_EQ(own->playerNameLabel->text, "自己");
    EXPECT_EQ(own->rankLabel->text, "--");
}

TEST_F(RankRowsTest, TierIconsWithoutChildrenDoNotCrash) {
    engine::GameObject* object = world.CreateObject("Panel");
    auto* panel = object->AddComponent<MyWeeklyRewardPanel>();
    panel->rankIcons = AddChild(*object, "rankIcons");
    // With no icon children yet, both a real place and -1 must pass without touching a child.
    panel->UpdateIcon(1);
    panel->UpdateIcon(-1);
    for (int i = 0; i < 3; ++i) AddChild(*panel->rankIcons, "Icon");
    // The first number of a bracket picks the icon, the next two are its places. Place 1 gives
    // icon 2; place 4 falls in 2 to 10, whose 5 is clamped to 2, the last of three icons. Places
    // 11 and -1 match no bracket and show icon 0.
    RankManager::Instance().weeklyRankConfigs[RankManager::kWeeklyRankName] = {{2, 1, 1, 2000, ""},
                                                                               {5, 2, 10, 100, ""}};
    const struct { int position, shown; } cases[] = {{1, 2}, {4, 2}, {11, 0}, {-1, 0}};
    for (const auto& c : cases) {
        panel->UpdateIcon(c.position);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(panel->rankIcons->transform().GetChild(i)->gameObject().activeSelf(), i == c.shown)
                << c.position;
    }

    engine::GameObject* rowObject = world.CreateObject("Row");
    auto* row = rowObject->AddComponent<WeeklyRankRewardItem>();
    row->iconRoot = AddChild(*rowObject, "iconRoot");
    row->rankLabel = AddText(*rowObject, "rankLabel");
    row->rewardLabel = AddText(*rowObject, "rewardLabel");
    // iconRoot has no children here, so Init must cope with having no icon to pick and still fill
    // both texts.
    row->Init(4, {5, 11, 50, 100, ""});
    EXPECT_EQ(row->rankLabel->text, "11-50");
    EXPECT_EQ(row->rewardLabel->text, "1.00元");
}

TEST_F(RankRowsTest, ALogOffForgetsTheRewardsAndMovesTheEpoch) {
    RankManager* ranks = RankManager::TryInstance();
    WeeklyRewardData old;
    old.isValid = false;
    WeeklyRewardData first;
    first.isValid = true;
    first.rankIndex = 3;
    WeeklyRewardData second = first;
    second.rankIndex = 8;
    // The invalid reward comes first and two valid ones follow, so MyReward has to skip the first
    // and stop at place 3, not go on to 8.
    ranks->myRewards = {old, first, second};
    ASSERT_NE(ranks->MyReward(), nullptr);
    EXPECT_EQ(ranks->MyReward()->rankIndex, 3);
    // Read before ClearPlayer, since only a difference from the earlier value is promised, not a
    // certain step.
    const int epoch = ranks->playerEpoch();
    ranks->weeklyRankConfigs[RankManager::kWeeklyRankName] = {{1, 1, 3, 500, ""}};
    ranks->ClearPlayer();
    EXPECT_EQ(ranks->MyReward(), nullptr);
    EXPECT_NE(ranks->playerEpoch(), epoch);
    EXPECT_NE(ranks->GetWeeklyRankWithdrawConfig(2), nullptr);  // the brackets are everyone's
}

}  // namespace
}  // namespace Puzzle
