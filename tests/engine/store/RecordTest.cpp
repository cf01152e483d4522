/*
 * Takes records through encoding to JSON text and back, and checks what decoding does with values
 * that do not fit. Player has one field of each kind under test, and FullPlayer gives every field
 * a value other than its default, so a field lost on either way shows up in a comparison. Decode
 * is lenient: a bad value leaves the default in place and its path goes into Issues. SetField is
 * strict and refuses the whole value instead.
 */
#include "engine/store/Record.h"

#include "engine/store/TimeValue.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The values skip 2, so Pink is stored as 3, which is its number and not its position in the list.
enum class Shade { Blue = 0, Green = 1, Pink = 3 };

struct History {
    std::string rankName;
    int index = 0;
    std::int64_t recordDate = 0;
    bool isShowSettlement = true;
    bool operator==(const History&) const = default;
    HONEYCOMB_RECORD(History, rankName, index, recordDate, isShowSettlement)
};

struct Row {
    int maxScore = 0;
    std::string ratio;
    bool operator==(const Row&) const = default;
    HONEYCOMB_RECORD(Row, maxScore, ratio)
};

// Shaped like the player record: scalars, an absent-able string, a nested record, lists of scalars and
// of records, a fixed array, a map and day-stamped values.
struct Player {
    int playerId = 0;
    // An empty optional is still written, as null, and null reads back without an issue. For a
    // plain field such as playerId a stored null is reported.
    std::optional<std::string> openId;
    bool isMusicOn = true;
    int tutorialStep = -1;
    float volume = 1.0f;
    double ratio = 0.5;
    Shade shade = Shade::Green;
    History rankHistory;
    // The braces zero the four elements. Without them the comparison of two default players would
    // read indeterminate values.
    std::array<int, 4> withdrawRecord{};
    std::vector<Row> diffCtrl;
    std::vector<std::string> tags;
    std::map<std::string, int> counters;
    // Encoded as an object with "value" and "key"; each half is decoded separately, so a bad value
    // does not lose the key.
    TimeValue<int> onlineRedPackCount;
    TimeValue<std::vector<int>> history;
    std::int64_t timeEnd = 0;
    bool operator==(const Player&) const = default;
    HONEYCOMB_RECORD(Player, playerId, openId, isMusicOn, tutorialStep, volume, ratio, shade, rankHistory,
                     withdrawRecord, diffCtrl, tags, counters, onlineRedPackCount, history, timeEnd)
};

Player FullPlayer() {
    Player p;
    p.playerId = 4242;
    p.openId = "oXy-微信";
    p.isMusicOn = false;
    p.tutorialStep = 3;
    // Widened to double, 0.3f is about 0.3000000119, yet the encoding test expects the text 0.3,
    // so floats have to be written at float precision.
    p.volume = 0.3f;
    p.ratio = -2.25;
    p.shade = Shade::Pink;
    p.rankHistory = {"weeklyBestScore", 7, 638400000000000000LL, false};
    p.withdrawRecord = {1, 0, 1, 1};
    p.diffCtrl = {{100, "5,0,3"}, {900, "1,1"}};
    p.tags = {"a", "", "\"q\""};
    p.counters = {{"x", 1}, {"y", -2}};
    p.onlineRedPackCount = {9, 638400864000000000LL};
    p.history = {{1, 2, 3}, 5};
    p.timeEnd = 638400900000000000LL;
    return p;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Player. Failed comparisons then print JSON instead of raw bytes.
void PrintTo(const Player& p, std::ostream* out) {
    *out << json::Write(record::Encode(p));
}

// A parse failure is recorded but does not stop the test: the caller goes on with a default
// OrderedJson, which is null.
OrderedJson ParseOrDie(const char* text) {
    auto parsed = json::Parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(OrderedJson());
}

}  // namespace

TEST(Record, EncodeWritesEveryFieldByNameInDeclarationOrder) {
    EXPECT_EQ(
        json::Write(record::Encode(FullPlayer())),
        "{\"playerId\":4242,\"openId\":\"oXy-\xE5\xBE\xAE\xE4\xBF\xA1\",\"isMusicOn\":false,\"tutorialStep\":"
        "3,"
        "\"volume\":0.3,\"ratio\":-2.25,\"shade\":3,"
        "\"rankHistory\":{\"rankName\":\"weeklyBestScore\",\"index\":7,\"recordDate\":638400000000000000,"
        "\"isShowSettlement\":false},"
        "\"withdrawRecord\":[1,0,1,1],"
        "\"diffCtrl\":[{\"maxScore\":100,\"ratio\":\"5,0,3\"},{\"maxScore\":900,\"ratio\":\"1,1\"}],"
        "\"tags\":[\"a\",\"\",\"\\\"q\\\"\"],\"counters\":{\"x\":1,\"y\":-2},"
        "\"onlineRedPackCount\":{\"value\":9,\"key\":638400864000000000},"
        "\"history\":{\"value\":[1,2,3],\"key\":5},\"timeEnd\":638400900000000000}");
    // The commas on both sides show that the null sits between its neighbours and is not left out.
    EXPECT_NE(json::Write(record::Encode(Player{})).find(",\"openId\":null,"), std::string::npos);
}

TEST(Record, RoundTripGivesTheSameRecord) {
    // The default player matters as well: its empty lists, empty map and null openId must decode
    // without a single issue.
    for (const Player& original : {FullPlayer(), Player{}}) {
        auto text = json::Write(record::Encode(original));
        Player decoded;
        decoded.tags = {"stale"};  // a decoded list replaces what was there
        record::Issues issues;
        ASSERT_TRUE(record::Decode(*json::Parse(text), decoded, &issues));
        EXPECT_TRUE(issues.empty());
        EXPECT_EQ(decoded, original) << text;
    }
}

TEST(Record, MissingFieldsKeepDefaultsAndUnknownOnesAreIgnored) {
    Player decoded;
    record::Issues issues;
    // Unknown names are skipped at both levels, "future" in the player and "old" in the nested
    // record, and neither counts as an issue.
    ASSERT_TRUE(
        record::Decode(ParseOrDie(R"({"playerId":5,"future":{"x":1},"rankHistory":{"index":2,"old":1}})"),
                       decoded, &issues));
    Player expected;
    expected.playerId = 5;
    expected.rankHistory.index = 2;
    EXPECT_EQ(decoded, expected);
    EXPECT_TRUE(issues.empty());

    // Fewer stored elements than a fixed array holds: the rest keep their values.
    Player partial = FullPlayer();
    // Six elements are stored for an array of four, so 11 and 13 are dropped.
    ASSERT_TRUE(record::Decode(ParseOrDie(R"({"withdrawRecord":[0,5,7,9,11,13]})"), partial));
    EXPECT_EQ(partial.withdrawRecord, (std::array<int, 4>{0, 5, 7, 9}));
    // Only the first slot changes. The 5, 7 and 9 come from the decode just before, not from the
    // defaults.
    ASSERT_TRUE(record::Decode(ParseOrDie(R"({"withdrawRecord":[4]})"), partial));
    EXPECT_EQ(partial.withdrawRecord, (std::array<int, 4>{4, 5, 7, 9}));
}

TEST(Record, WrongTypedValuesKeepTheDefaultAndAreReported) {
    // Each case holds one bad value and must give exactly one issue, while Decode still returns
    // true because the outermost value is an object.
    struct Case {
        const char* stored;
        const char* issue;
        const char* decoded = "{}";  // the fields that end up off their defaults
    };
    // Issue paths join nested fields with a dot and put a list index or map key in brackets. In
    // the case for counters[x], the string "1" is refused for an int, but the entry x stays in the
    // map with 0 and y still gets 2. The value 1e12 is a number, but no int can hold it.
    const Case cases[] = {
        {R"({"playerId":"12"})", "playerId"},
        {R"({"playerId":true})", "playerId"},
        {R"({"playerId":1e12})", "playerId"},
        {R"({"playerId":null})", "playerId"},
        {R"({"openId":5})", "openId"},
        {R"({"isMusicOn":0})", "isMusicOn"},
        {R"({"volume":"loud"})", "volume"},
        {R"({"shade":"Pink"})", "shade"},
        {R"({"rankHistory":[]})", "rankHistory"},
        {R"({"rankHistory":{"index":"first","rankName":"w"}})", "rankHistory.index",
         R"({"rankHistory":{"rankName":"w"}})"},
        {R"({"withdrawRecord":{"0":1}})", "withdrawRecord"},
        {R"({"diffCtrl":"none"})", "diffCtrl"},
        {R"({"tags":[1]})", "tags[0]", R"({"tags":[""]})"},
        {R"({"counters":[1,2]})", "counters"},
        {R"({"counters":{"x":"1","y":2}})", "counters[x]", R"({"counters":{"x":0,"y":2}})"},
        {R"({"onlineRedPackCount":7})", "onlineRedPackCount"},
        {R"({"onlineRedPackCount":{"value":1.5e30,"key":3}})", "onlineRedPackCount.value",
         R"({"onlineRedPackCount":{"key":3}})"},
        {R"({"history":{"value":[1,"two",3]}})", "history.value[1]", R"({"history":{"value":[1,0,3]}})"},
    };
    for (const Case& c : cases) {
        Player decoded;
        record::Issues issues;
        EXPECT_TRUE(record::Decode(ParseOrDie(c.stored), decoded, &issues)) << c.stored;
        EXPECT_EQ(issues, (record::Issues{c.issue})) << c.stored;
        Player expected;
        // The expected player is built by decoding well-typed JSON over the defaults, so a case
        // only has to list the fields that change.
        ASSERT_TRUE(record::Decode(ParseOrDie(c.decoded), expected));
        EXPECT_EQ(decoded, expected) << c.stored;
    }
}

TEST(Record, ListElementsOfTheWrongTypeBecomeDefaultsInPlace) {
    Player decoded;
    record::Issues issues;
    ASSERT_TRUE(record::Decode(
        ParseOrDie(
            R"({"diffCtrl":[{"maxScore":10,"ratio":"1"},3,{"maxScore":"x","ratio":"2"}],"tags":["a",null,"c"]})"),
        decoded, &issues));
    // A bad element keeps its place, so later ones do not shift: the 3 becomes a default Row at
    // index 1, and the third row loses only its maxScore and keeps the ratio "2".
    EXPECT_EQ(decoded.diffCtrl, (std::vector<Row>{{10, "1"}, {}, {0, "2"}}));
    EXPECT_EQ(decoded.tags, (std::vector<std::string>{"a", "", "c"}));
    EXPECT_EQ(issues, (record::Issues{"diffCtrl[1]", "diffCtrl[2].maxScore", "tags[1]"}));
}

TEST(Record, DecodeOfAValueThatIsNotAnObjectLeavesTheRecordAlone) {
    // The third text is a JSON string that contains braces; it is not parsed a second time as an
    // object.
    for (const char* text : {"[]", "3", "\"{}\"", "null"}) {
        Player decoded = FullPlayer();
        EXPECT_FALSE(record::Decode(ParseOrDie(text), decoded)) << text;
        EXPECT_EQ(decoded, FullPlayer()) << text;
    }
}

TEST(Record, FieldsByName) {
    EXPECT_EQ(record::FieldNames<History>(),
              (std::vector<std::string>{"rankName", "index", "recordDate", "isShowSettlement"}));

    Player p = FullPlayer();
    EXPECT_EQ(record::GetField(p, "tutorialStep"), OrderedJson(3));
    EXPECT_EQ(
        json::Write(*record::GetField(p, "rankHistory")),
        R"({"rankName":"weeklyBestScore","index":7,"recordDate":638400000000000000,"isShowSettlement":false})");
    EXPECT_FALSE(record::GetField(p, "nope").has_value());
    EXPECT_FALSE(record::GetField(p, "rankName").has_value());  // nested fields are not top-level names

    EXPECT_TRUE(record::SetField(p, "tutorialStep", 9));
    EXPECT_EQ(p.tutorialStep, 9);
    EXPECT_TRUE(record::SetField(p, "openId", nullptr));
    EXPECT_FALSE(p.openId.has_value());
    EXPECT_TRUE(record::SetField(p, "onlineRedPackCount", ParseOrDie(R"({"value":2,"key":8})")));
    EXPECT_EQ(p.onlineRedPackCount, (TimeValue<int>{2, 8}));

    // A wrong-typed value, also one deep inside, is refused whole and the field keeps its value.
    EXPECT_FALSE(record::SetField(p, "tutorialStep", "10"));
    // A lenient decode would have taken "new" as rankName and reported only the index. Here
    // nothing is taken over, which the comparison of rankHistory below confirms.
    EXPECT_FALSE(record::SetField(p, "rankHistory", ParseOrDie(R"({"index":"x","rankName":"new"})")));
    EXPECT_FALSE(record::SetField(p, "nope", 1));
    EXPECT_EQ(p.tutorialStep, 9);
    EXPECT_EQ(p.rankHistory, FullPlayer().rankHistory);

    // Stays 0 if the visitor is not called or gets another type, becomes 1 for the right float and
    // -1 for a wrong one.
    int seen = 0;
    EXPECT_TRUE(record::VisitField(p, "volume", [&seen](auto& field) {
        // The lambda is compiled for the type of every field, and the comparison with 0.3f would
        // not compile for a string or a list, hence if constexpr.
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, float>) seen = field == 0.3f ? 1 : -1;
    }));
    EXPECT_EQ(seen, 1);
}

TEST(Record, CloneSharesNothingWithTheSource) {
    Player source = FullPlayer();
    Player copy = record::Clone(source);
    EXPECT_EQ(copy, source);
    // Changes a list and a nested record, the places where a shallow copy would show through in
    // the source.
    copy.diffCtrl.clear();
    copy.rankHistory.index = 99;
    EXPECT_EQ(source, FullPlayer());
}

TEST(Record, WorksThroughNlohmannConversions) {
    OrderedJson ordered = FullPlayer();
    // OrderedJson keeps insertion order, so the first key is the first declared field. The plain
    // json below sorts its keys, so only the round trip is checked there.
    EXPECT_EQ(ordered.begin().key(), "playerId");
    EXPECT_EQ(ordered.get<Player>(), FullPlayer());

    nlohmann::json plain = FullPlayer();
    EXPECT_EQ(plain.get<Player>(), FullPlayer());
    plain["playerId"] = "wrong";
    EXPECT_EQ(plain.get<Player>().playerId, 0);  // lenient here too: no exception
}
