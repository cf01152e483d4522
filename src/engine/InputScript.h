#pragma once
// Timed pointer and key events read from a text file, played into Input by the frame loop. Scripted runs
// (end-to-end tests, benchmarks) drive the real game with them.
//
// Format: one event per line; '#' starts a comment that runs to the end of the line; blank lines are
// skipped. Fields are separated by spaces or tabs.
//
//   <time> down <x> <y>        the pointer goes down
//   <time> move <x> <y>        the pointer moves (held or not)
//   <time> up <x> <y>          the pointer is released
//   <time> key back            the back key (Escape, Android back)
//   <time> drag <x1> <y1> <x2> <y2> <duration> [steps]
//                              down at (x1, y1), `steps` moves evenly spread over `duration` seconds
//                              ending at (x2, y2), then up there; steps default to one per 1/60 s
//
// `time` is in seconds of loop time since start and never goes back: each line starts no earlier than
// the previous line's last event (the end of a drag). x and y are pixels of the 720 × 1280 design
// screen with the origin at the top left, as a person reads a screenshot; they are scaled to the actual
// output size when played. An event is played at the first frame whose loop time reaches its time.
//
//   # pick up the first piece and drop it on the board
//   0.5  drag 180 1100 360 640 0.4
//   1.2  key back

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Math.h"

namespace engine {

/// One scripted event.
struct ScriptedInput {
    enum class Type { Down, Move, Up, Back };
    double time = 0;  ///< loop seconds
    Type type = Type::Down;
    Vec2 position;  ///< design pixels, top-left origin (unused for Back)
    int line = 0;   ///< where it was written, for messages
};

/// A parsed script and the playback position in it.
class InputScript {
public:
    /// The design screen the coordinates refer to.
    static constexpr int kDesignWidth = 720;
    static constexpr int kDesignHeight = 1280;

    InputScript() = default;
    explicit InputScript(std::vector<ScriptedInput> events) : _events(std::move(events)) {}

    /// Parses script text. On the first bad line returns false and sets `error` to
    /// "input script line N: <problem>"; `out` is left unchanged then.
    static bool Parse(std::string_view text, InputScript& out, std::string& error);
    /// Reads and parses a file; an unreadable file is an error naming the path.
    static bool Load(const std::string& path, InputScript& out, std::string& error);

    const std::vector<ScriptedInput>& events() const { return _events; }
    bool empty() const { return _events.empty(); }
    /// True when every event has been played.
    bool finished() const { return _next >= _events.size(); }

    /// Plays into Input every event not yet played whose time is at most `loopTime`, converting the
    /// positions to screen pixels (bottom-left origin) of a `screenWidth` × `screenHeight` output.
    void Play(double loopTime, int screenWidth, int screenHeight);
    /// Starts playback from the first event again.
    void Rewind() { _next = 0; }

    /// A design position (top-left origin) as screen pixels (bottom-left origin) of the given output.
    static Vec2 DesignToScreen(Vec2 design, int screenWidth, int screenHeight);

private:
    std::vector<ScriptedInput> _events;
    size_t _next = 0;
};

}  // namespace engine
