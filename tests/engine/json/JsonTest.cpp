/*
 * Checks the JSON layer in both directions: writing must give exact bytes in insertion order, and
 * parsing must refuse bad text by returning no value. The member readers are then run on parsed
 * objects, where a missing member, a wrong type or a number out of range gives a default instead
 * of an error. The last test covers the nesting limit.
 */
#include "engine/json/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace engine;

namespace {

// One value and the exact bytes it must be written as; `name` appears in the failure message.
struct WriteCase {
    const char* name;
    OrderedJson value;
    std::string expected;
};

}  // namespace

TEST(Json, WriteGivesExactCompactBytes) {
    // The keys are not in alphabetical order, so a writer that sorted them would fail the
    // comparison.
    OrderedJson login = OrderedJson::object();
    login["action"] = "login";
    login["playerid"] = 0;
    login["version"] = 105;
    login["channel"] = "default";

    OrderedJson reversed = OrderedJson::object();
    reversed["z"] = 1;
    reversed["a"] = OrderedJson::array({1, "x", nullptr, true});
    reversed["m"] = OrderedJson::object();
    reversed["z"] = 2;  // assigning again keeps the first position

    // The control-character string is given a length of 3 because it ends in a NUL that a plain
    // literal constructor would drop. The invalid UTF-8 sample is split into two literals because
    // "\xffb" would be read as one hex escape.
    const WriteCase cases[] = {
        {"login request", login, R"({"action":"login","playerid":0,"version":105,"channel":"default"})"},
        {"insertion order, nesting, empty containers", reversed, R"({"z":2,"a":[1,"x",null,true],"m":{}})"},
        {"Chinese unchanged", "登录-ec:", "\"\xE7\x99\xBB\xE5\xBD\x95-ec:\""},
        {"emoji and accents unchanged", "é😀", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"slash not escaped", "http://x/y", R"("http://x/y")"},
        {"named control escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"other controls as \\u00XX", std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
        {"DEL is not a JSON control", "\x7f", "\"\x7f\""},
        {"invalid UTF-8 replaced",
         "a\xff"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"negative integer", -42, "-42"},
        {"int64 extremes",
         OrderedJson::array(
             {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max()}),
         "[-9223372036854775808,18446744073709551615]"},
        {"fractions shortest", OrderedJson::array({1.5, 0.1, 100.0, -0.25, 1e20}),
         "[1.5,0.1,100.0,-0.25,1e+20]"},
        {"non-finite as null", OrderedJson::array({std::nan(""), std::numeric_limits<double>::infinity()}),
         "[null,null]"},
        {"string holding JSON text", R"(["a","b"])", R"("[\"a\",\"b\"]")"},
    };
    for (const WriteCase& c : cases) EXPECT_EQ(json::Write(c.value), c.expected) << c.name;
}

TEST(Json, ParseRejectsWhatIsNotOneValueWithoutThrowing) {
    // Covers empty and blank text, unfinished values, text after the value, a trailing comma,
    // single quotes, a broken UTF-8 byte and an HTML page in place of JSON.
    const char* bad[] = {"",     "   ",     "{",        "{\"a\":1", "nul", "{\"a\":1} x",
                         "[1,]", "{'a':1}", "\"\xff\"", "<html>"};
    for (const char* text : bad) EXPECT_FALSE(json::Parse(text).has_value()) << text;

    // Blanks around the value are accepted, and "b" stays before "a" after a round trip.
    auto parsed = json::Parse(R"( {"b":1,"a":{"c":[2,3]}} )");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(json::Write(*parsed), R"({"b":1,"a":{"c":[2,3]}})");
    // An escaped character is decoded on reading and written back as its three raw UTF-8 bytes,
    // not as an escape.
    EXPECT_EQ(json::Write(*json::Parse("\"\\u767b\"")), "\"\xE7\x99\xBB\"");
}

namespace {

// One member value and what each reader makes of it.
struct ReadCase {
    const char* member;  // JSON text of the member "v"; nullptr leaves it out
    // 0 when the number does not fit an int, even if it fits the wider type.
    int asInt;
    std::int64_t asLong;
    double asDouble;
    bool asBool;
    const char* asString;
};

}  // namespace

// Readers do not convert between kinds: the string "12" is 0 as a number, and 7 is false and an
// empty string. Fractions are cut toward zero, so 3.9 gives 3 and -3.9 gives -3. A number out of
// range gives 0 instead of wrapping: 2147483648 is 0 as an int but intact as a 64-bit value, and
// 1e300 survives only as a double.
TEST(Json, ReadersFollowTheReadingRules) {
    const ReadCase cases[] = {
        {nullptr, 0, 0, 0.0, false, ""},
        {"null", 0, 0, 0.0, false, ""},
        {"7", 7, 7, 7.0, false, ""},
        {"-7", -7, -7, -7.0, false, ""},
        {"3.9", 3, 3, 3.9, false, ""},
        {"-3.9", -3, -3, -3.9, false, ""},
        {"2147483647", 2147483647, 2147483647, 2147483647.0, false, ""},
        {"2147483648", 0, 2147483648LL, 2147483648.0, false, ""},
        {"-2147483649", 0, -2147483649LL, -2147483649.0, false, ""},
        {"1e10", 0, 10000000000LL, 1e10, false, ""},
        {"1e300", 0, 0, 1e300, false, ""},
        {"18446744073709551615", 0, 0, 18446744073709551615.0, false, ""},
        {"\"12\"", 0, 0, 0.0, false, "12"},
        {"\"\"", 0, 0, 0.0, false, ""},
        {"\"true\"", 0, 0, 0.0, false, "true"},
        {"true", 0, 0, 0.0, true, ""},
        {"false", 0, 0, 0.0, false, ""},
        {"[1]", 0, 0, 0.0, false, ""},
        {"{\"x\":1}", 0, 0, 0.0, false, ""},
    };
    for (const ReadCase& c : cases) {
        // A null `member` yields "{}", which tests the absent member apart from one that is
        // present with the value null.
        std::string text = c.member ? std::string("{\"v\":") + c.member + "}" : "{}";
        // Dereferenced without a check because the table holds valid JSON texts only; a malformed
        // new row would be undefined behaviour here.
        OrderedJson object = *json::Parse(text);
        SCOPED_TRACE(text);
        EXPECT_EQ(json::Int(object, "v"), c.asInt);
        EXPECT_EQ(json::Long(object, "v"), c.asLong);
        EXPECT_DOUBLE_EQ(json::Double(object, "v"), c.asDouble);
        EXPECT_EQ(json::Bool(object, "v"), c.asBool);
        EXPECT_EQ(json::String(object, "v"), c.asString);
    }
}

TEST(Json, ContainerReadersGiveEmptyForMissingOrWrongType) {
    OrderedJson object = *json::Parse(R"({"list":[1,2],"map":{"k":"v"},"text":"[]","n":null})");
    EXPECT_EQ(json::Array(object, "list").size(), 2u);
    EXPECT_EQ(json::Object(object, "map").size(), 1u);
    // One key for each way to fail: absent, the other container, a string and null. The string
    // holds "[]" to show that text is not parsed a second time.
    for (const char* key : {"missing", "map", "text", "n"}) {
        OrderedJson array = json::Array(object, key);
        // The type is checked along with the size: callers get an empty container of the kind they
        // asked for.
        EXPECT_TRUE(array.is_array() && array.empty()) << key;
    }
    for (const char* key : {"missing", "list", "text", "n"}) {
        OrderedJson member = json::Object(object, key);
        EXPECT_TRUE(member.is_object() && member.empty()) << key;
    }
}

TEST(Json, MembersOfAnythingButAnObjectReadAsMissing) {
    for (const char* text : {"[1,2]", "\"v\"", "3", "null", "true"}) {
        OrderedJson value = *json::Parse(text);
        EXPECT_EQ(json::Find(value, "v"), nullptr) << text;
        // The key "0" must not work as an index: for "[1,2]" that would give 1, not 0.
        EXPECT_EQ(json::Int(value, "0"), 0) << text;
        EXPECT_EQ(json::String(value, "v"), "") << text;
        EXPECT_TRUE(json::Array(value, "v").empty()) << text;
    }
}

TEST(Json, NestingDeeperThanTheLimitIsRefusedBeforeParsing) {
    // Builds balanced brackets, so depth is the sole reason for a refusal: a depth of 3 gives
    // "[[[]]]".
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    struct Case {
        std::string text;
        bool parses;
    };
    // The limit itself still parses and one level more does not. Without a check up front, 200000
    // levels could exhaust the stack of a recursive parser.
    const Case cases[] = {
        {nested(engine::json::kMaxDepth), true},
        {nested(engine::json::kMaxDepth + 1), false},
        {nested(200'000), false},
        {R"({"a":{"b":[{"c":1}]}})", true},
        // Brackets inside strings, escaped quotes included, are text.
        {R"(["[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"[[[["])", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::json::Parse(c.text).has_value(), c.parses) << c.text.substr(0, 30);
    // The second argument replaces the default limit and is inclusive as well: 3 levels pass with
    // 3, 4 do not.
    EXPECT_TRUE(engine::json::Parse(nested(3), 3));
    EXPECT_FALSE(engine::json::Parse(nested(4), 3));
}
