/*
 * Turns script text into a flat list of timed pointer and key events and replays it against the
 * loop's clock. Load hands a file's whole text to Parse, which splits it into lines and tokens and
 * has ParseLine check them and append the events. A drag is expanded there into a down, its moves
 * and an up, so Play meets only simple events. Play walks forward from _next and stops at the
 * first event not yet due, so it depends on the time order that ParseLine enforces between lines.
 */
#include "engine/InputScript.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/CharConv.h"
#include "engine/Input.h"
#include "engine/Log.h"

namespace engine {

namespace {

constexpr const char* kVerbs = "expected 'down', 'move', 'up', 'key' or 'drag'";
constexpr double kDefaultDragRate = 60;  // moves per second of a drag without a step count

// The tokens are views into the text given to Parse, so they must not outlive it.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole token has to be consumed, so "12px" fails; a NaN let through would pass the range
// checks below, as every comparison with it is false.
bool ToNumber(std::string_view token, double& value) {
    const char* end = token.data() + token.size();
    auto [ptr, ec] = engine::FromChars(token.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Parses one non-empty line into `out`; returns the problem, or an empty string.
std::string ParseLine(const std::vector<std::string_view>& t, int line, double earliest,
                      std::vector<ScriptedInput>& out) {
    double time = 0;
    if (!ToNumber(t[0], time)) return Format("expected a time in seconds, got '{0}'", t[0]);
    if (time < 0) return Format("time must not be negative, got '{0}'", t[0]);
    if (time < earliest) return Format("time {0} is before the previous event at {1}", t[0], earliest);
    if (t.size() < 2) return Format("{0} after the time", kVerbs);

    std::string_view verb = t[1];
    std::vector<double> args;
    for (size_t i = 2; i < t.size(); ++i) {
        double v = 0;
        // A key's name is not a number: it leaves a 0 in args and is read from t[2] instead.
        if (verb != "key" && !ToNumber(t[i], v)) return Format("'{0}' is not a number", t[i]);
        args.push_back(v);
    }
    using Type = ScriptedInput::Type;
    auto push = [&](double at, Type type, Vec2 p) { out.push_back({at, type, p, line}); };

    if (verb == "down" || verb == "move" || verb == "up") {
        if (args.size() != 2) return Format("'{0}' takes <x> <y>", verb);
        Type type = verb == "down" ? Type::Down : verb == "move" ? Type::Move : Type::Up;
        push(time, type, {float(args[0]), float(args[1])});
        return {};
    }
    if (verb == "key") {
        if (t.size() != 3) return "'key' takes one key name: back";
        if (t[2] != "back") return Format("unknown key '{0}' (known: back)", t[2]);
        push(time, Type::Back, {});
        return {};
    }
    if (verb == "drag") {
        if (args.size() != 5 && args.size() != 6)
            return "'drag' takes <x1> <y1> <x2> <y2> <duration> [steps]";
        double duration = args[4];
        if (duration < 0) return Format("drag duration must not be negative, got '{0}'", t[6]);
        // A duration of 0.4 gives 24 moves and 0.41 gives 25 (24.6 rounded up). The 1e-9 keeps a
        // product a rounding error above 24 from becoming 25, and max gives a zero duration its
        // one move.
        int steps = std::max(1, int(std::ceil(duration * kDefaultDragRate - 1e-9)));
        if (args.size() == 6) {
            double s = args[5];
            // Checked while still a double, because converting one that does not fit an int is
            // undefined.
            if (s < 1 || s != std::floor(s) || s > 100000)
                return Format("drag steps must be a whole number from 1 to 100000, got '{0}'", t[7]);
            steps = int(s);
        }
        Vec2 from{float(args[0]), float(args[1])}, to{float(args[2]), float(args[3])};
        push(time, Type::Down, from);
        // Starts at 1 because the down already stands at `from`; f ends at exactly 1. With 0.5 as
        // time, 0.4 as duration and 24 steps, move 12 comes at 0.7, halfway along.
        for (int i = 1; i <= steps; ++i) {
            float f = float(i) / float(steps);
            push(time + duration * i / steps, Type::Move, Lerp(from, to, f));
        }
        push(time + duration, Type::Up, to);
        return {};
    }
    return Format("{0}, got '{1}'", kVerbs, verb);
}

}  // namespace

bool InputScript::Parse(std::string_view text, InputScript& out, std::string& error) {
    std::vector<ScriptedInput> events;
    int lineNumber = 0;
    size_t pos = 0;
    // With <=, empty text or text ending in a newline yields one last empty line, which is
    // skipped; pos then passes the size and ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        // Without this a CRLF file would leave '\r' on the last token, and "640\r" is not a
        // number.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto tokens = Tokens(line);
        if (tokens.empty()) continue;
        double earliest = events.empty() ? 0 : events.back().time;
        std::string problem = ParseLine(tokens, lineNumber, earliest, events);
        if (!problem.empty()) {
            error = Format("input script line {0}: {1}", lineNumber, problem);
            return false;
        }
    }
    // Reached only when every line parsed; the new script starts with _next at 0.
    out = InputScript(std::move(events));
    return true;
}

bool InputScript::Load(const std::string& path, InputScript& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = Format("input script {0}: cannot be read", path);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error = Format("input script {0}: read error", path);
        return false;
    }
    return Parse(text.str(), out, error);
}

// Each axis scales on its own, and y is flipped after scaling: on a 1440 × 2560 output (180, 1100)
// becomes (360, 360).
Vec2 InputScript::DesignToScreen(Vec2 design, int screenWidth, int screenHeight) {
    float sx = float(screenWidth) / kDesignWidth, sy = float(screenHeight) / kDesignHeight;
    return {design.x * sx, float(screenHeight) - design.y * sy};
}

void InputScript::Play(double loopTime, int screenWidth, int screenHeight) {
    // A small tolerance so that a time reached by summing fixed steps is not missed by rounding.
    constexpr double kEpsilon = 1e-9;
    // One call plays all events that are due, in script order, so a slow frame delays events but
    // drops none.
    while (_next < _events.size() && _events[_next].time <= loopTime + kEpsilon) {
        const ScriptedInput& e = _events[_next++];
        Vec2 p = DesignToScreen(e.position, screenWidth, screenHeight);
        switch (e.type) {
            case ScriptedInput::Type::Down:
                Input::PointerDown(p);
                break;
            case ScriptedInput::Type::Move:
                Input::PointerMove(p);
                break;
            case ScriptedInput::Type::Up:
                Input::PointerUp(p);
                break;
            case ScriptedInput::Type::Back:
                Input::KeyDown(Key::Back);
                break;
        }
    }
}

}  // namespace engine
