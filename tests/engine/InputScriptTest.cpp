#include "engine/InputScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/Input.h"

using namespace engine;
using Type = ScriptedInput::Type;

namespace {

// EXPECT_TRUE is used because a gtest ASSERT needs a function returning void. A failed parse
// therefore still returns a list, so callers assert its size before they index it.
std::vector<ScriptedInput> ParseOk(const std::string& text) {
    InputScript script;
    std::string error;
    EXPECT_TRUE(InputScript::Parse(text, script, error)) << error;
    return script.events();
}

// Records what Input hands to the router that owns the press.
class Recorder : public PointerRouter {
public:
    int priority() const override { return 0; }
    bool PointerDown(const PointerEvent& e) override {
        log.push_back("down " + Where(e.position));
        // Taking the press is what makes the later move and up arrive here; a declined press would
        // leave only the down in the log.
        return true;
    }
    void PointerMove(const PointerEvent& e) override { log.push_back("move " + Where(e.position)); }
    void PointerUp(const PointerEvent& e) override { log.push_back("up " + Where(e.position)); }
    std::vector<std::string> log;

private:
    // The int casts drop any fraction, so expectations are written in whole pixels.
    static std::string Where(Vec2 p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }
};

}  // namespace

TEST(InputScript, ParsesEveryKindOfLine) {
    auto events = ParseOk(
        "# a scripted tap and a back press\n"
        "\n"
        "0     down 10 20\r\n"
        "0.25\tmove 11.5 21   # trailing comment\n"
        "0.25  up 12 22\n"
        "   \t\n"
        "1 key back\n");
    // Seven lines give four events: the comment, the empty line and the line of blanks produce
    // none, and the "\r" before a newline is tolerated.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, Type::Down);
    EXPECT_EQ(events[0].position, (Vec2{10, 20}));
    EXPECT_EQ(events[0].line, 3);
    EXPECT_EQ(events[1].type, Type::Move);
    EXPECT_EQ(events[1].position, (Vec2{11.5f, 21}));
    EXPECT_DOUBLE_EQ(events[1].time, 0.25);
    EXPECT_EQ(events[2].type, Type::Up);
    EXPECT_EQ(events[3].type, Type::Back);
    EXPECT_EQ(events[3].line, 7);
}

TEST(InputScript, DragExpandsToDownEvenMovesAndUp) {
    auto events = ParseOk("1 drag 100 200 300 600 0.5 4\n");
    // Four steps plus the down and the up make six events.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].type, Type::Down);
    EXPECT_EQ(events[0].position, (Vec2{100, 200}));
    EXPECT_DOUBLE_EQ(events[0].time, 1);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(events[i].type, Type::Move);
        // Step i comes at 1 + 0.5 * i / 4, so the fourth move is at 1.5, already on the end point
        // and at the same time as the up.
        EXPECT_DOUBLE_EQ(events[i].time, 1 + 0.125 * i);
        EXPECT_EQ(events[i].position, (Vec2{100 + 50.f * i, 200 + 100.f * i}));
    }
    EXPECT_EQ(events[5].type, Type::Up);
    EXPECT_EQ(events[5].position, (Vec2{300, 600}));
    EXPECT_DOUBLE_EQ(events[5].time, 1.5);

    // 0.5 s at 60 moves per second is 30, plus the down and the up.
    EXPECT_EQ(ParseOk("0 drag 0 0 10 10 0.5\n").size(), 2u + 30u) << "one move per 1/60 s by default";
    EXPECT_EQ(ParseOk("0 drag 0 0 10 10 0\n").size(), 3u) << "an instant drag still moves once";
    // One step gives down, move and up; the fourth event is the next line, which parses without a
    // final newline.
    EXPECT_EQ(ParseOk("0 drag 0 0 10 10 0.5 1\n2 down 0 0").size(), 4u);
}

TEST(InputScript, ErrorsNameTheLineAndTheProblem) {
    // Each row pairs a script with its full message. A drag counts to its end when order is
    // checked: one starting at 0 and lasting 2 makes a following line at time 1 too early.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"0 down 1 2\n\n# fine so far\n0.5 jump 1 2\n",
         "input script line 4: expected 'down', 'move', 'up', 'key' or 'drag', got 'jump'"},
        {"0.5\n", "input script line 1: expected 'down', 'move', 'up', 'key' or 'drag' after the time"},
        {"soon down 1 2\n", "input script line 1: expected a time in seconds, got 'soon'"},
        {"-1 down 1 2\n", "input script line 1: time must not be negative, got '-1'"},
        {"nan down 1 2\n", "input script line 1: expected a time in seconds, got 'nan'"},
        {"1 down 1 2\n0.5 up 1 2\n", "input script line 2: time 0.5 is before the previous event at 1"},
        {"0 drag 0 0 1 1 2\n1 up 1 1\n", "input script line 2: time 1 is before the previous event at 2"},
        {"0 down 1\n", "input script line 1: 'down' takes <x> <y>"},
        {"0 up 1 2 3\n", "input script line 1: 'up' takes <x> <y>"},
        {"0 move 1 y\n", "input script line 1: 'y' is not a number"},
        {"0 key\n", "input script line 1: 'key' takes one key name: back"},
        {"0 key enter\n", "input script line 1: unknown key 'enter' (known: back)"},
        {"0 drag 0 0 1 1\n", "input script line 1: 'drag' takes <x1> <y1> <x2> <y2> <duration> [steps]"},
        {"0 drag 0 0 1 1 -0.5\n", "input script line 1: drag duration must not be negative, got '-0.5'"},
        {"0 drag 0 0 1 1 0.5 0\n",
         "input script line 1: drag steps must be a whole number from 1 to 100000, got '0'"},
        {"0 drag 0 0 1 1 0.5 2.5\n",
         "input script line 1: drag steps must be a whole number from 1 to 100000, got '2.5'"},
    };
    for (const Case& c : cases) {
        // The target starts with one event, so across the rows a failed parse that emptied it or
        // added to it would change the count.
        InputScript script({{7, Type::Up, {}, 1}});
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, script, error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
        EXPECT_EQ(script.events().size(), 1u) << "a refused script leaves the target as it was";
    }
}

TEST(InputScript, LoadReadsAFileAndNamesAMissingOne) {
    std::string path = ::testing::TempDir() + "input-script-test.txt";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("0 down 1 2\n0 bogus\n", f);
        // Closing flushes the buffered text to disk before Load opens the file.
        std::fclose(f);
    }
    InputScript script;
    std::string error;
    EXPECT_FALSE(InputScript::Load(path, script, error));
    EXPECT_EQ(error, "input script line 2: expected 'down', 'move', 'up', 'key' or 'drag', got 'bogus'");
    // Deleting the file turns the same path into the missing-file case, whose message names the
    // path instead of a line.
    std::remove(path.c_str());

    EXPECT_FALSE(InputScript::Load(path, script, error));
    EXPECT_EQ(error, "input script " + path + ": cannot be read");
}

TEST(InputScript, PlaysEachEventAtTheFirstFrameThatReachesItsTimeScaledToTheScreen) {
    Input::Reset();
    Recorder recorder;
    Input::AddRouter(&recorder);
    int backFrame = 0, frame = 0;
    Input::AddBackHandler(BackLayer::kScene, [&] {
        EXPECT_EQ(backFrame, 0) << "the key goes down once";
        backFrame = frame;
        return true;
    });
    InputScript script;
    std::string error;
    ASSERT_TRUE(
        InputScript::Parse("0.1 down 0 0\n0.1 move 720 1280\n0.3 up 360 320\n0.3 key back\n", script, error))
        << error;

    // A 360 × 640 output: half the design size; y turns over to the bottom-left origin.
    const double dt = 0.1 / 3;
    std::vector<size_t> logSizeByFrame;
    for (frame = 1; frame <= 10; ++frame) {
        Input::BeginFrame();
        script.Play(frame * dt, 360, 640);
        logSizeByFrame.push_back(recorder.log.size());
    }
    EXPECT_EQ(backFrame, 9);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"down 0,640", "move 360,0", "up 180,480"}));
    EXPECT_EQ(logSizeByFrame, (std::vector<size_t>{0, 0, 2, 2, 2, 2, 2, 2, 3, 3}))
        << "3 × (0.1 / 3) reaches 0.1 despite rounding";
    EXPECT_TRUE(script.finished());
    Input::Reset();
}
