#pragma once
// Developer log: one line per call on stderr, with a level. A sink can be installed (tests capture lines).

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

/// Formats a .NET-style pattern: "{0}" is replaced by the first argument, "{1}" by the second, and so on.
/// "{{" and "}}" stand for literal braces. A placeholder without an argument is kept as written.
std::string FormatArgs(std::string_view pattern, const std::vector<std::string>& args);

template <class T>
std::string ToText(const T& v) {
    if constexpr (std::is_convertible_v<T, std::string_view>) {
        return std::string(std::string_view(v));
    } else {
        std::ostringstream out;
        out << v;
        return out.str();
    }
}

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    return FormatArgs(pattern, std::vector<std::string>{ToText(args)...});
}

namespace log {
using Sink = std::function<void(LogLevel, const std::string&)>;
/// Replaces where lines go; an empty sink restores stderr. Main thread only.
void SetSink(Sink sink);
void SetMinimumLevel(LogLevel level);
/// Also appends every line to the file at `path` (created when missing; one that has grown past 4 MB is
/// first moved to `path`.old), up to 16 MB a run; an empty path ends the copying. False when the file
/// cannot be opened. Main thread only.
bool CopyToFile(const std::string& path);
void Write(LogLevel level, const std::string& line);

template <class... Args>
void Debug(std::string_view pattern, const Args&... args) {
    Write(LogLevel::Debug, Format(pattern, args...));
}
template <class... Args>
void Info(std::string_view pattern, const Args&... args) {
    Write(LogLevel::Info, Format(pattern, args...));
}
template <class... Args>
void Warn(std::string_view pattern, const Args&... args) {
    Write(LogLevel::Warning, Format(pattern, args...));
}
template <class... Args>
void Error(std::string_view pattern, const Args&... args) {
    Write(LogLevel::Error, Format(pattern, args...));
}
}  // namespace log

}  // namespace engine
